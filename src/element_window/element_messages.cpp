// The element window's posted messages and its own keys. A message names the element it
// was posted for; its handler acts only while that element is still the displayed one,
// because another may have been entered between posting and handling. A component number
// is checked against the component count.
#include <exception>
#include <stdexcept>
#include <string>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/learning_queues.h"
#include "element_window/element_window.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/virtual_keys.h"
#include "registries/element_names.h"
#include "registries/registry.h"

namespace qv {

namespace {

// The keypad's digit keys follow the virtual key numbering of the letters and digits.
constexpr std::uint16_t kNumpad0 = 0x60;

// EditFirstComponent prefers these types when it looks for a component to edit.
// EditAllTextComponents does not use this test: its own list takes sounds in and leaves ctSpell
// out.
bool IsTextLike(std::uint8_t type) { return type == ctText || type == ctSpell || type == ctRTF || type == ctHTML; }

}  // namespace

// ---- Messages ------------------------------------------------------------------------------------------------

bool TElWind::HandleMessage(TElWindMessage message, std::int32_t wParam, std::int32_t lParam) {
  // An lParam of 0 never counts as displayed, even while displayed_ is 0 too; that case is let
  // through by the next test alone, and only when components are on screen.
  const bool displayed = lParam != 0 && lParam == displayed_;
  // The components the message is about are still shown (a template window's: element 0).
  const bool shown = displayed || (lParam == 0 && displayed_ == 0 && ShowsComponents());
  // Evaluated at each call and not once up front, so a case that first runs pending messages tests
  // wParam against the components shown after them. ShowsComponents() comes first because
  // componentData_ is read only when it holds. With 3 components, 1 to 3 pass, while 0 and 4 are
  // refused.
  const auto component = [&] { return ShowsComponents() && wParam >= 1 && wParam <= componentData_->ComponentCount(); };
  try {
    switch (message) {
      case UM_STARTCOMPONENT:
        // The number is checked against the components shown once the pending messages ran
        // (they may have shown another element).
        view_.ProcessPendingMessages();
        if (component() && services_.startComponent)
          services_.startComponent(wParam);
        break;
      case UM_AUTOPLAY:
        if (!deactivationLock_ && displayed && services_.enableAutoplay) services_.enableAutoplay();
        break;
      // Here lParam is the element to go to, not the one the message was posted for, so it is not
      // compared with displayed_.
      case UM_GOTOELEMENT: GoToElement(lParam); break;
      case UM_REPETITIONFEEDBACK:
        if (displayed) HandleRepetitionFeedback();
        break;
      case UM_UNTRANSLATE:
        if (services_.enableUntranslate) services_.enableUntranslate();
        break;
      case UM_RUNSCRIPT:
        if (services_.runScriptSlot && !services_.runScriptSlot(lParam)) ReportWarning("Cannot load script");
        break;
      case UM_REGISTRYLINK: OpenRegistryLink(static_cast<std::uint8_t>(wParam), lParam); break;
      case UM_TRANSLITERATEWORD:
        if (component() && services_.transliterateNextWords) services_.transliterateNextWords(wParam);
        break;
      case UM_STARTLEARNING: StartLearning(lsOutstanding); break;
      case UM_DISMISSELEMENT: DismissDisplayed(); break;
      case UM_LASTCHILDMOVED: LastChildMoved(lParam); break;
      case UM_ACTIVATEOLE:
        if (component() && componentData_->GetComponentType(wParam) == ctOLE && components_->HasDisplayControl(wParam) &&
            services_.activateOle && !services_.activateOle(wParam))
          ReportError("Problems with activating OLE server");
        break;
      case UM_LEECHFORGET: HandleLeechForget(wParam == 1); break;
      case UM_EDITINGMODE: MIEditingmodeClick(); break;
      case UM_DELETEELEMENT:
        DeleteElement(true);
        // Runs after DeleteElement has returned; an exception from the deletion skips it and goes
        // to the handler below.
        RestoreSavedLearningMode();
        break;
      case UM_GOTOREADPOINT:
        // A request that comes while a message box is open, or while the window is not active and
        // visible, is dropped and not posted again.
        if (displayed && !view_.MessageBoxOpen() && view_.IsActiveAndVisible() && services_.selectReadPoint)
          services_.selectReadPoint();
        break;
      case UM_LEECHPOSTPONE: HandleLeechPostpone(wParam == 1); break;
      case UM_LEECHALERT: ShowLeechAlert(); break;  // drawn with the window's drawing unfrozen
      case UM_PLAN:
        if (services_.showPlan) services_.showPlan();
        break;
      case UM_VIEWSOURCE:
        if (services_.viewSource) services_.viewSource();
        break;
      case UM_FILTERSOURCE: {
        // Repeated requests waiting behind this one are dropped, each with a beep.
        const int dropped = view_.RemovePendingMessages(UM_FILTERSOURCE);
        // RemovePendingMessages gives the number dropped: with two more requests waiting, there
        // are two beeps and the source is filtered once.
        for (int i = 0; i < dropped; ++i) view_.Beep(false);
        if (services_.filterSource) services_.filterSource();
        break;
      }
      case UM_SETDEFAULTFOCUS:
        // An open message box keeps the focus: it is brought forward and the window's own default
        // focus is not set.
        if (view_.MessageBoxOpen()) {
          view_.BringMessageBoxToFront();
        } else {
          SetDefaultFocus();
          if (services_.tiledBackground && services_.tiledBackground()) view_.RepaintScrollBox();
        }
        break;
      case UM_CONTINUEREPETITIONS: ContinueRepetitions(); break;
      case UM_HTMLMODIFIED:
        // Uses the wider test, so an edit in a template window, which has element 0, is marked as
        // well. A wParam other than 1 changes nothing.
        if (shown && wParam == 1) SetModified(kModifiedOwn);
        break;
      case UM_DONE:
        if (displayed && services_.done) services_.done();
        break;
      case UM_OPENCOMPONENTFILE:
        if (component()) OpenComponentFile(wParam);
        break;
      case UM_EXECUTEREPETITION: HandleExecuteRepetition(lParam); break;
      case UM_GOBACK: BackButtonClick(); break;
      case UM_GOFORWARD: ForwardButtonClick(); break;
      case UM_GOTOPARENT: NavigationButtonClick(TNavigationMove::Parent); break;
      case UM_SLOTLINK: OpenSlotLink(lParam); break;
      case UM_MARKMAIL:
        if (!displayed)
          ReportError("The element changed before mail marking");
        else if (wParam != currentComponent_)
          ReportError("The component changed before mail marking");
        else if (services_.markMail)
          services_.markMail(wParam);
        break;
      case UM_SELECTNEXTCOMPONENT: Tab1Click(); break;
      case UM_ESCAPE: ExecuteEscProcedure(); break;
      case UM_LATERTODAY: MILaterTodayClick(); break;
      // False means only that the message number is not one of these. A known message whose
      // conditions fail still gives true, as does one whose handler threw.
      default: return false;
    }
  } catch (const std::exception& e) {
    ReportException("Error handling message #" + std::to_string(message) + " of the element window", &e);
  }
  return true;
}

// Goes to element n and then warns. The order matters: a waiting continue message has to be taken
// out before the pending messages are run, or it would be handled there, ahead of the warning.
void TElWind::LastChildMoved(std::int32_t n) {
  BringWindowToFront();
  // A waiting "Continue repetitions?" is held back until the warning has been read.
  const bool continuePending = view_.RemovePendingMessages(UM_CONTINUEREPETITIONS) > 0;
  view_.ProcessPendingMessages();
  GoToElement(n);
  view_.ProcessPendingMessages();
  ReportWarning("Warning! The last child of the displayed element has been moved or deleted");
  // Posted once however many were removed, and with displayed_ read after the move, so it names
  // the element shown now and not the one shown before.
  if (continuePending) view_.Post(UM_CONTINUEREPETITIONS, displayed_);
}

// A member with a file is opened through the shell; for one without, its short text is shown in a
// message box. An unknown registry or a member number of 0 or below is thrown and reported in the
// handler below.
void TElWind::OpenRegistryLink(std::uint8_t kind, std::int32_t member) {
  try {
    TRegistry* registry = db_.GetRegistry(kind);
    if (!registry || member <= 0) throw std::runtime_error("No such registry member");
    std::string path;
    // Zero means that path has been filled in; any other result falls through to the message box.
    if (MemberFile(db_, *registry, member, stSearch, path) == 0) {
      ShellOpenFile(path);
      return;
    }
    std::int32_t shown = member;
    MessageBoxes().MsgDialogInformation("Registry reference:\r\n\"" + registry->GetMemberShortText(shown) + "\"");
  } catch (const std::exception& e) {
    ReportException("Cannot process Quelvaron registry hyperlink", &e);
  }
}

// ProcessInternalHyperlink reads the target and calls one of the overrides below, which only post.
// The jump or opening therefore happens later, in HandleMessage, after this call has returned its
// result.
bool TElWind::FollowInternalLink(const std::string& target) {
  // Each internal link becomes the message the window answers when it comes.
  class TPostedTargets final : public TInternalLinkTargets {
   public:
    explicit TPostedTargets(TElementWindowView& view) : view_(view) {}
    void GoToElement(std::int32_t element) override { view_.PostMessage(UM_GOTOELEMENT, 0, element); }
    void OpenRegistryMember(std::uint8_t kind, std::int32_t member) override {
      // The kind travels in wParam and the member in lParam; HandleMessage unpacks them in the
      // same places and narrows the kind back to one byte.
      view_.PostMessage(UM_REGISTRYLINK, kind, member);
    }
    void OpenSlotFile(std::int32_t slot) override { view_.PostMessage(UM_SLOTLINK, 0, slot); }

   private:
    TElementWindowView& view_;
  } targets(view_);
  return ProcessInternalHyperlink(target, db_.GetRegistry(rkText), targets);
}

void TElWind::OpenSlotLink(std::int32_t slot) {
  try {
    if (slot <= 0) throw std::runtime_error("No such filespace slot");
    const std::string file = GetSlotFileName(db_, slot, stSearch);
    // The extension is compared in upper case and without a dot, so "scr" and "Scr" count as
    // scripts too. A script is posted as UM_RUNSCRIPT with its slot number and returns before the
    // shell could open the file.
    if (UpperCase(ExtractExtension(file)) == "SCR") {
      view_.PostMessage(UM_RUNSCRIPT, 0, slot);
      return;
    }
    ShellOpenFile(file);
  } catch (const std::exception& e) {
    ReportException("Cannot process Quelvaron filespace slot", &e);
  }
}

// A component that yields no path is passed over silently. Exceptions are not caught here; when
// called for UM_OPENCOMPONENTFILE they are reported by HandleMessage.
void TElWind::OpenComponentFile(int n) {
  std::string path;
  std::string name;
  components_->GetComponentFile(n, false, path, name);
  if (!path.empty()) ShellOpenFile(path);
}

// ---- Keys -------------------------------------------------------------------------------------------------------

bool TElWind::KeyDown(std::uint16_t key, std::uint8_t shift) {
  // Alt combinations are left to MenuKeyDown. The result tells whether the key was used up here;
  // false leaves it to the caller.
  if (shift & skAlt) return false;
  const bool ctrl = (shift & skCtrl) != 0;
  const bool shifted = (shift & skShift) != 0;
  try {
    switch (key) {
      case vkTab: Tab1Click(); return true;
      // Home and End alone: held with Ctrl or Shift they are no keys of the window.
      case vkHome:
      case vkEnd:
        if (ctrl || shifted) return false;
        NavigationButtonClick(key == vkHome ? TNavigationMove::First : TNavigationMove::Last);
        return true;
      // The element menu's Go to keys, heard while that menu is closed too.
      case vkNext:
      case vkPrior:
        if (ctrl || shifted) return false;
        NavigationButtonClick(key == vkNext ? TNavigationMove::Next : TNavigationMove::Previous);
        return true;
      case vkUp:
        if (!ctrl || shifted) return false;
        NavigationButtonClick(TNavigationMove::Parent);
        return true;
      case vkInsert:
        if (shifted && !ctrl) {
          if (services_.pasteFromClipboard) services_.pasteFromClipboard();
          return true;
        }
        if (ctrl && !shifted) {
          if (services_.copyAllTexts) services_.copyAllTexts();
          return true;
        }
        return false;
      case vkDelete:
        if (ctrl || shifted) return false;
        DeleteElement(true);
        return true;
      default: break;
    }
    // Past this block Ctrl is known to be up, so the letters and digits below need no test for it:
    // Ctrl+E ends here with false. Shift is not tested below, so Shift+E still starts editing.
    if (ctrl) {
      if (shifted) return false;
      if (key == 'V') {
        if (services_.pasteFromClipboard) services_.pasteFromClipboard();
        return true;
      }
      if (key == 'C') {
        if (services_.copyComponent) services_.copyComponent();
        return true;
      }
      return false;
    }
    switch (key) {
      case 'E':
        EditAllTextComponents();
        return true;
      case 'Q':
      case 'A':
        EditFirstComponent(key == 'A');
        return true;
      default: break;
    }
    // Both digit rows map to 0 to 5: '3' gives 3, and so does keypad code 0x63, as 0x63 - 0x60.
    // The digits 6 to 9 leave -1. Off the grade page a digit is not used up and the method returns
    // false.
    int digit = -1;
    if (key >= '0' && key <= '5') digit = key - '0';
    if (key >= kNumpad0 && key <= kNumpad0 + 5) digit = key - kNumpad0;
    if (digit >= 0 && page_ == TLearningBarPage::Grade) {
      GradeClick(static_cast<std::uint8_t>(digit));
      return true;
    }
  } catch (const std::exception& e) {
    ReportException("Error processing a key of the element window", &e);
    return true;
  }
  return false;
}

bool TElWind::MenuKeyDown(std::uint16_t key, std::uint8_t shift) {
  // Masking drops other shift bits, and the exact comparisons below then refuse extra modifiers:
  // Alt+Shift+Home matches no branch and gives false.
  const std::uint8_t mods = shift & (skAlt | skCtrl | skShift);
  try {
    if (mods == skAlt) {
      if (key == 'C') {
        ContentsClick();
        return true;
      }
      // Has no initial value: every case that leaves the switch by break must set it, and the
      // others must return.
      TNavigationMove move;
      switch (key) {
        case vkNext: move = TNavigationMove::Next; break;
        case vkPrior: move = TNavigationMove::Previous; break;
        case vkHome: move = TNavigationMove::First; break;
        case vkEnd: move = TNavigationMove::Last; break;
        case vkLeft:
        case vkRight:
          // The items of the "Go to" submenu, which is offered only with an element shown.
          if (displayed_ == 0) return true;
          if (key == vkLeft)
            BackButtonClick();
          else
            ForwardButtonClick();
          return true;
        default: return false;
      }
      // With no element shown nothing moves, yet the key still counts as used.
      if (displayed_ != 0) NavigationButtonClick(move);
      return true;
    }
    if (mods == (skCtrl | skShift) && key == 'A') {
      MIPathClick();
      return true;
    }
    if (mods == skCtrl && key == vkReturn) {
      MIBrowseBranchClick();
      return true;
    }
  } catch (const std::exception& e) {
    ReportException("Error processing a key of the element window", &e);
    return true;
  }
  return false;
}

// Needs full access and components on screen. With an OLE object as 1, HTML as 2 and text as 3,
// the loop sets 3 and then 2 to editing, and 2 becomes current.
void TElWind::EditAllTextComponents() {
  if (AccessMode() != amFull || !ShowsComponents()) return;
  int last = 0;
  // From the last to the first, so that the first in order ends current.
  for (int n = componentData_->ComponentCount(); n >= 1; --n) {
    const std::uint8_t type = componentData_->GetComponentType(n);
    if (type != ctText && type != ctSound && type != ctRTF && type != ctHTML) continue;
    components_->SetComponentState(n, emEditing);
    last = n;
  }
  // Zero means no component qualified, and the current component and the focus stay as they were.
  if (last != 0) {
    currentComponent_ = static_cast<std::uint8_t>(last);
    components_->FocusCurrentComponent();
  }
}

// Picks one component from the question side (Q) or the answer side (A) in two passes: the first
// visible text-like one, or failing that the first visible one of any type. With a picture as 1
// and HTML as 2 on the same side, 2 is chosen.
void TElWind::EditFirstComponent(bool answer) {
  if (AccessMode() != amFull || !ShowsComponents()) return;
  const int count = componentData_->ComponentCount();
  auto wanted = [&](int n) {
    return componentData_->IsComponentVisible(n) && componentData_->IsAnswerComponent(n) == answer;
  };
  int chosen = 0;
  for (int n = 1; n <= count && chosen == 0; ++n)
    if (wanted(n) && IsTextLike(componentData_->GetComponentType(n))) chosen = n;
  // Runs only while chosen is still 0, so a text-like component found above is never replaced.
  for (int n = 1; n <= count && chosen == 0; ++n)
    if (wanted(n)) chosen = n;
  if (chosen == 0) return;
  components_->SetComponentState(chosen, emEditing);
  currentComponent_ = static_cast<std::uint8_t>(chosen);
  components_->FocusCurrentComponent();
}

}  // namespace qv
