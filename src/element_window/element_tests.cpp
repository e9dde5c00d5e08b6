// The element window's scripts and the tests that grade an item without the grade
// buttons: multiple-choice responses, the hit test and the drag-and-match exercise.
#include <exception>
#include "element_window/image_zoom.h"

#include "element_window/element_scripts.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/translation.h"
#include "foundation/cp1252.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/registry.h"
#include "registries/unique_names.h"

namespace qv {

// ---- Scripts --------------------------------------------------------------------------------------

void TElWind::InstallScripts() {
  // Must run before the other script calls: Scripts(), ActivateComponent and the mouse tests use
  // scripts_ without a null check. The services below look it up through the window at each call.
  scripts_ = std::make_unique<TElementScripts>(*this, view_);
  services_.terminateScripts = [this] { scripts_->StopAllScripts(); };
  services_.runScriptSlot = [this](std::int32_t slot) { return scripts_->RunSlot(slot); };
  services_.resumeScriptAfterGrade = [this] { scripts_->Interpreter().GradeShown(); };
  services_.startComponent = [this](int n) {
    if (n >= 1 && n <= componentData_->ComponentCount() && componentData_->GetComponentType(n) == ctScript)
      scripts_->LaunchScript(n);
  };
}

TElementScripts& TElWind::Scripts() { return *scripts_; }

void TElWind::ScriptsElementChanged() { scripts_->ElementChanged(); }

void TElWind::ActivateComponent(int n) {
  // A script component goes to ToggleScript directly, since the startComponent service can only
  // launch: through it a second click would restart the script and not stop it.
  if (n >= 1 && n <= componentData_->ComponentCount() && componentData_->GetComponentType(n) == ctScript)
    scripts_->ToggleScript(n);
  else if (services_.startComponent)
    services_.startComponent(n);
}

bool TElWind::TakeImageClick(int n, TMouseButtonCode button, int x, int y, std::uint8_t shift) {
  return displayed_ != 0 && button == mbLeft && imageZoom_->TakeClick(n, x, y, shift);
}

bool TElWind::TakeComponentClick(int n, TMouseButtonCode button, int x, int y, std::uint8_t shift) {
  // True means the click is used up. The order decides who gets it: translation by the middle
  // button, image zoom, multiple choice, then the hit test and label dragging. The last two take
  // the left button only.
  if (displayed_ == 0) return false;
  if (components_->GetComponentState(n) > emDragging) {
    if (translation_->MiddleClickTranslate(button, n)) return true;
    const std::uint8_t type = componentData_->GetComponentType(n);
    // Bringing back the component's own text does not use up the click; it goes on to the tests
    // below.
    if ((type == ctText || type == ctSound) && IsShowingAlternative(n)) translation_->RestoreComponentText(n, true);
  }
  if (TakeImageClick(n, button, x, y, shift)) return true;
  if (button != mbLeft) return false;
  if (EvaluateMCTest(n)) return true;
  // MouseDownTest takes y before x.
  return MouseDownTest(n, componentData_->GetComponentType(n), y, x);
}

// ---- Multiple-choice tests --------------------------------------------------------------------------

std::uint8_t TElWind::GetMCTestMark(int n) {
  // A number out of range reads as 0, the same as a component without a mark.
  return n >= 1 && n <= componentData_->ComponentCount() ? componentData_->GetMCTMark(n) : 0;
}

void TElWind::SetMCTestMark(int n, std::uint8_t mark) {
  if (n < 1 || n > componentData_->ComponentCount()) return;
  {
    // The mark reaches the element's stored components at once, with whatever else the
    // window holds changed: one store operation.
    TStoreOperation operation;
    componentData_->SetMCTMark(n, mark);
    SetModified(kModifiedOwn);
    SaveElement();
  }
  // Runs the evaluation that a click on the component would run. The store operation above has
  // closed by now, so any grading falls outside it.
  if (mark == 1 || mark == 2) {
    EvaluateMCTest(n);
  } else {
    components_->SetFrameMarker(n, 0);
    // The component takes its own colour again, and nothing of it is stored: an HTML
    // view's is the background its document shows, any other's the stored one.
    TComponentControl* control = components_->Control(n);
    if (componentData_->GetComponentType(n) != ctHTML)
      components_->ApplyComponentColor(n);
    else if (control)
      control->SetColor(control->HtmlBackgroundColor());
    view_.RepaintScrollBox();
  }
}

// Mark 1 is a wrong choice and fails the item at once; mark 2 is a right one, and the item passes
// when the last of them is chosen. With components 2 and 4 marked 2, a click on 2 only frames it
// and a click on 4 then grades good. After an error the click still counts as used.
bool TElWind::EvaluateMCTest(int n) {
  try {
    const std::uint8_t mark = GetMCTestMark(n);
    if (n == 0 || mark == 0) return false;
    if (mark == 1) {
      GradeTypedAnswer(kExerciseFail);
      return true;
    }
    // Must precede AllCorrectChosen, which takes a component's frame marker as the sign that it
    // was chosen.
    RevealMCTestMark(n);
    if (TComponentControl* control = components_->Control(n)) control->Repaint();
    if (AllCorrectChosen()) GradeTypedAnswer(kExerciseGood);
    return true;
  } catch (const std::exception& e) {
    ReportError(std::string("Error evaluating multiple choice test\n") + e.what());
    return true;
  }
}

// An unchosen right answer is one with mark 2 and frame marker 0. With no mark 2 at all the result
// would be true, but the caller asks only after revealing one.
bool TElWind::AllCorrectChosen() {
  for (int n = 1; n <= componentData_->ComponentCount(); ++n)
    if (GetMCTestMark(n) == 2 && components_->FrameMarker(n) == 0) return false;
  return true;
}

void TElWind::RevealMCTestMark(int n) {
  components_->RequestReload(false);
  const std::uint8_t mark = GetMCTestMark(n);
  if (mark == 0) return;
  components_->SetFrameMarker(n, mark == 1 ? kFrameMarkerRed : kFrameMarkerBlue);
  view_.RepaintScrollBox();
}

// ---- Hit test and drag-and-match -------------------------------------------------------------------

bool TElWind::MouseDownTest(int n, std::uint8_t type, int y, int x) {
  TExerciseState& exercise = scripts_->Exercise();
  try {
    // A text component goes to label dragging while that exercise is on; everything else can only
    // be the hit test, which wants a left click on the one image it was set for.
    if (exercise.dragMatchMode == 0 || type != ctText) {
      if (n == 0 || n != exercise.hitTestComponent || type != ctImage) return false;
      const std::uint8_t grade = TestHitArea(exercise, x, y);
      exercise.hitTestComponent = 0;  // one click per test
      GradeTypedAnswer(grade);
      return true;
    }
    view_.SetTopicStatus("");
    // Only a component listed as a label starts to move, yet a click on any text component is used
    // up while the exercise is on.
    for (int i = 0; i < exercise.labelCount; ++i)
      if (exercise.labels[i] == n) {
        if (startLabelDrag) startLabelDrag(n, x, y);
        break;
      }
    return true;
  } catch (const std::exception&) {
    ReportError("Error executing mouse down test");
    return true;
  }
}

bool TElWind::PointOnComponent(int x, int y, int n) {
  try {
    if (n < 1 || n > componentData_->ComponentCount() || componentData_->GetComponentType(n) != ctImage) return false;
    TComponentControl* control = components_->Control(n);
    if (control == nullptr) return false;
    const TComponentRect r = control->Bounds();
    // Both edges count as inside: Left 10 with Width 5 accepts x from 10 to 15. The point must be
    // in the same coordinates as the control's bounds.
    return r.Left <= x && x <= r.Left + r.Width && r.Top <= y && y <= r.Top + r.Height;
  } catch (const std::exception&) {
    ReportError("Cannot match image coordinates");
    return false;
  }
}

void TElWind::SetComponentTransparent(int n, bool on) {
  if (n < 1 || n > componentData_->ComponentCount()) return;
  const std::uint8_t type = componentData_->GetComponentType(n);
  if (type != ctText && type != ctImage) return;
  // Changes the control alone; the component's stored data is not touched.
  if (TComponentControl* control = components_->Control(n)) control->SetTransparent(on);
}

void TElWind::DropLabel(int label, int x, int y) {
  TExerciseState& exercise = scripts_->Exercise();
  try {
    if (exercise.dragMatchMode == 0 || label == 0) return;
    view_.SetTopicStatus("");
    // The label stays where it was dropped, also once the drops grade the item.
    components_->KeepWhereDropped(label);
    if (exercise.dragTextMode) SetComponentTransparent(label, true);
    std::uint8_t grade = kExerciseNoGrade;
    // Mode 1 has a single picture and judges the drop point against that picture's top left
    // corner, taken as 0,0 when it has no control. Any other mode asks which of the pictures lies
    // under the point.
    if (exercise.dragMatchMode == 1) {
      TComponentControl* picture = components_->Control(exercise.pictures[0]);
      const TComponentRect r = picture ? picture->Bounds() : TComponentRect{};
      grade = MatchLabelOnPicture(exercise, x, y, label, r.Left, r.Top);
    } else {
      grade = MatchLabelOnPictures(exercise, label,
                                   [&](int i) { return PointOnComponent(x, y, exercise.pictures[i]); });
    }
    // An undecided drop leaves the mode on, so the learner can go on dropping labels. Once a grade
    // is given the mode goes to 0, and later drops end at the first check.
    if (grade == kExerciseNoGrade) return;
    GradeTypedAnswer(grade);
    exercise.dragMatchMode = 0;
    components_->RequestReload(false);
  } catch (const std::exception& e) {
    ReportException("Error testing for dragging match", &e);
  }
}

}  // namespace qv

namespace qv {

bool TElWind::AddNewSlot(std::uint8_t kind, std::int32_t& member) {
  const std::string kindName = kind == 1 ? "HTML" : kind == 7 ? "Script" : kind == 8 ? "Stylesheet" : kind == 15 ? "OLE" : "Unknown";
  try {
    // The caller must pass member as 0; another value is taken as a slot already present and is
    // reported, so that it is not overwritten.
    if (member != 0) {
      ReportError("AddNewSlot called with Posit=" + std::to_string(member));
      return false;
    }
    // The registry keeps the name as UTF-8, as typed.
    std::u16string title = db_.GetTitleText(displayed_).substr(0, 25);
    // The name offered is made of the title's first 25 characters, the element and the component:
    // "Capitals: 12.3", or "Script: 12.3" for kind 7 without a title. Cancelling the dialog leaves
    // nothing behind, as the slot is allocated only afterwards.
    std::string name = title.empty() ? kindName : WideToUtf8(title);
    name += ": " + std::to_string(displayed_) + "." + std::to_string(currentComponent_);
    if (!MessageBoxes().InputQuery(kindName + " name", "Input name:", name, TTextForm::Utf8)) return false;
    TRegistry* registry = db_.GetRegistry(static_cast<TRegistryKind>(kind));
    if (registry == nullptr) throw std::runtime_error("No registry");
    // The member and its slot: one store operation.
    TStoreOperation operation;
    // A name that another member has already gets the registry's unique ending: that
    // member would otherwise be taken over, its file slot replaced by the new one.
    MakeUniqueName(*registry, name);
    const std::int32_t slot = db_.AllocateSlot(true);
    if (slot <= 0) throw std::runtime_error("No slot");
    member = registry->AddMemberWithSlot(name, slot);
    // A slot without a member would stay taken with nothing pointing to it, so it is given back.
    if (member <= 0) db_.FreeSlot(slot);
    return member > 0;
  } catch (const std::exception& e) {
    ReportException("Cannot add new slot: " + kindName, &e);
    return false;
  }
}

}  // namespace qv
