// Component windows: loading the displayed element's components, their states, the
// editors, reloads and the accessors.
#include "element_window/component_windows.h"
#include "element_window/text_commands.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/component_layout.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/component_copies.h"
#include "registries/registry.h"
#include "registries/rich_members.h"

namespace qv {

namespace {

bool IsTextType(std::uint8_t type) { return type == ctText || type == ctRTF || type == ctHTML; }

}  // namespace

TComponentWindows::TComponentWindows(TComponentHost& host) : host_(host) {}

TComponentWindows::~TComponentWindows() {
  // An editor may still host a control, which it hands back when it goes: the editors go
  // first, while the controls they host still exist.
  for (auto& editor : editors_) editor.reset();
}

// ---- Loading and destroying ----------------------------------------------------------------------

void TComponentWindows::LoadElementComponents() {
  const std::int32_t element = host_.DisplayedElement();
  TDatabase& db = Data().Collection();
  try {
    if (element != lastLoaded_) {
      host_.SetCaption(element > 0 ? db.GetTitleText(element) : std::u16string());
      DestroyComponents();
      lastLoaded_ = element;
      SetTemplate(element > 0 ? db.GetTemplate(element) : 0);
      TComponentData& data = Data();
      if (host_.InSourceView()) {
        data.LoadElement(element);
      } else {
        TComponentData own(db);
        TComponentData templateData(db);
        db.MergeComponentData(element, own, templateData, data);
        own.DisposeComponents();
        templateData.DisposeComponents();
      }
      ApplyElementParameters(data, false);
      host_.SetModified(0);
      // A member number that lies beyond its registry is said once and dropped before the
      // components are built; the element stores the mended components when it is left.
      if (data.DropMissingMembers()) host_.SetModified(4);
      CreateComponents();
      FindTitleComponent();
      reloadRequested_ = false;
    } else if (reloadRequested_) {
      ReloadComponents(false);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot load components for " + db.DescribeElement(element), &e);
  }
}

void TComponentWindows::DestroyComponents() {
  try {
    lastLoaded_ = 0;
    host_.HideTranslationWindow();
    host_.SetDefaultFocus();
    TComponentData& data = Data();
    if (data.ComponentCount() > 0) {
      // An editor gives back the control it hosts when it goes: it goes first, while
      // that control still exists.
      for (int n = 1; n <= data.ComponentCount(); ++n) {
        FreeEditor(n);
        FreeDisplayControl(n);
      }
      data.DisposeComponents();
      host_.SetShadow({}, false);
      host_.SetComponentMenuOn(false);
    }
    frameMarkers_.fill(0);
    titleComponent_ = 0;
  } catch (const std::exception& e) {
    ReportException("Error destroying components", &e);
  }
}

void TComponentWindows::FreeDisplayControl(int n) {
  try {
    if (n >= 0 && n <= kMaxComponents) keptWhereDropped_[static_cast<std::size_t>(n)] = false;
    controls_[n].reset();
    if (Data().GetSlot(n)) Data().SetHasDisplayControl(n, false);
  } catch (const std::exception& e) {
    ReportException("Error freeing component #" + std::to_string(n), &e);
  }
}

void TComponentWindows::FreeEditor(int n) {
  placedEditors_.erase(editors_[n].get());
  editors_[n].reset();
  if (Data().GetSlot(n)) {
    Data().SetHasEditor(n, false);
    Data().SetEditorShown(n, false);
  }
}

void TComponentWindows::CreateComponents() {
  try {
    host_.StoreCurrentComponent(0);
    const int count = GetComponentNo();
    for (int n = 1; n <= count; ++n) SetComponentState(n, host_.ElementMode());
    if (count > 0) host_.StoreCurrentComponent(1);
    host_.SetComponentMenuOn(count > 0);
  } catch (const std::exception& e) {
    ReportException("Cannot create components", &e);
  }
}

void TComponentWindows::ApplyElementParameters(TComponentData& data, bool reset) {
  try {
    if (reset) data.ResetParameters(false);
    const std::int32_t color = data.GetElementColor();
    host_.SetScrollBoxColor(color == -1 || color == -16 ? kSystemButtonFace : color);
    if (!host_.ApplyBackgroundImage()) host_.RepaintScrollBox();
  } catch (const std::exception& e) {
    ReportException("Cannot determine element parameters", &e);
  }
}

void TComponentWindows::FindTitleComponent() {
  titleComponent_ = 0;
  try {
    TComponentData& data = Data();
    const std::int32_t element = host_.DisplayedElement();
    if (element <= 0) return;
    std::u16string title = data.Collection().GetTitleText(element);
    const std::size_t colon = title.find(u": ");
    if (colon != std::u16string::npos) title.erase(0, colon + 2);
    TRegistry* texts = data.Collection().GetRegistry(rkText);
    if (!texts || title.empty()) return;
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      std::int32_t member = data.GetTextMember(n);
      if (member <= 0) continue;
      if (texts->GetMemberText(member) == title) {
        titleComponent_ = static_cast<std::uint8_t>(n);
        return;
      }
    }
  } catch (const std::exception& e) {
    ReportException("Cannot locate the title component", &e);
  }
}

// ---- States ----------------------------------------------------------------------------------------

void TComponentWindows::SetComponentState(int n, std::uint8_t state) {
  try {
    if (!ValidNumber(n)) throw std::out_of_range("No such component");
    TComponentData& data = Data();
    if (data.GetComponentType(n) == ctHTML && !host_.CheckBrowserVersion(state)) return;
    // An editor left (Esc, another component chosen, the element's mode changed) stores
    // the element: what the window and the tree show of the edit is on the disk.
    const bool leavesEditor = state >= 2 && data.GetDisplayState(n) < 2 && data.IsEditorShown(n);
    // The editor's text and the element that takes it: one store operation.
    TStoreOperation operation;
    TUpdateLockScope lock(*this);
    // A spell pad that comes into a repetition (3 to 6, before the grade) from outside one
    // (graded, browsed, edited) starts a new answer: the last one, typed or filled in at
    // grading, goes. An item without an answer component starts its repetition at 4 (or
    // 6), its pad being all there is to answer. Only a grade taken back (graded to answer
    // shown again) returns to the same repetition.
    const auto repeating = [](std::uint8_t s) { return s >= 3 && s <= 6; };
    const std::uint8_t from = data.GetDisplayState(n);
    const bool newAnswer = data.GetComponentType(n) == ctSpell && repeating(state) && !repeating(from) &&
                           !(from == 7 && state == 6);
    data.SetDisplayState(n, state);
    if (!data.HasDisplayControl(n)) CreateDisplayControl(n);
    if (!data.IsContentLoaded(n)) LoadComponentContent(n);
    if (newAnswer)
      if (TComponentControl* pad = Control(n)) pad->SetText(std::u16string());
    if (state >= 2) {
      if (data.IsEditorShown(n)) {
        HideEditor(n);
        SetEditorShown(n, false);
      }
      ShowComponent(n, true);
    } else {
      if (!data.HasEditor(n)) CreateEditor(n);
      if (!data.IsEditorShown(n)) {
        SetEditorShown(n, true);
      } else if (TComponentControl* control = Control(n)) {
        // Between editing and dragging the control inside the editor follows its
        // Display At bit too; the arrival actions (a sound's play) are not repeated.
        const std::uint8_t t = data.GetComponentType(n);
        if (t != ctText && t != ctSpell && t != ctSound) control->SetVisible(data.IsComponentVisible(n));
      }
      ShowEditor(n);
    }
    // An HTML view is edited in place exactly in the editing state.
    if (data.GetComponentType(n) == ctHTML)
      if (TComponentControl* view = Control(n)) view->SetHtmlEditing(state == 0 && !data.GetReadOnly(n));
    if (state == 0) RequestOleActivation(n);
    if (leavesEditor) host_.SaveElement();
  } catch (const std::exception& e) {
    ReportException("Error setting the state of component #" + std::to_string(n), &e);
  }
}

std::uint8_t TComponentWindows::GetComponentState(int n) const { return Data().GetDisplayState(n); }

void TComponentWindows::RequestOleActivation(int n) {
  if (n < 1 || n > GetComponentNo() || Data().GetComponentType(n) != ctOLE || Data().GetDisplayState(n) != 0) return;
  // A member whose file is gone leaves the container empty.
  std::string path, name;
  GetComponentFile(n, false, path, name);
  if (!path.empty() && FileFound(path)) host_.RequestOleActivation(n);
}

void TComponentWindows::CreateDisplayControl(int n) {
  try {
    TComponentData& data = Data();
    const std::uint8_t type = data.GetComponentType(n);
    std::unique_ptr<TComponentControl> control = ControlFactory().CreateControl(type, n);
    if (!control) {
      if (type == ctSound) throw std::runtime_error("Cannot create sound component");
      if (type == ctVideo) throw std::runtime_error("Cannot create video component");
      throw std::runtime_error("No control for the component type");
    }
    // Every control starts hidden; the visibility rule shows it.
    control->SetVisible(false);
    control->SetTag(n);
    controls_[n] = std::move(control);
    data.SetHasDisplayControl(n, true);
    PlaceControl(n);
  } catch (const std::exception& e) {
    ReportException("Error creating object associated with component #" + std::to_string(n), &e);
  }
}

void TComponentWindows::CreateEditor(int n) {
  try {
    TComponentData& data = Data();
    const std::uint8_t type = data.GetComponentType(n);
    std::unique_ptr<TComponentEditor> editor = ControlFactory().CreateEditor(type, n);
    if (!editor) throw std::runtime_error("No editor window");
    editor->SetComponentNumber(n);
    try {
      editor->SetComponentType(type);
    } catch (const std::exception& e) {
      ReportException("Error setting the component type", &e);
    }
    editors_[n] = std::move(editor);
    data.SetHasEditor(n, true);
    PlaceEditor(n);
  } catch (const std::exception& e) {
    ReportException("Cannot create component #" + std::to_string(n) + " editor", &e);
  }
}

void TComponentWindows::ShowComponent(int n, bool show) {
  try {
    TComponentData& data = Data();
    const std::uint8_t type = data.GetComponentType(n);
    if (type == ctHTML && !host_.CheckBrowserVersion(2)) return;
    const std::uint8_t state = data.GetDisplayState(n);
    TComponentControl* control = Control(n);
    const bool wanted = show && data.IsComponentVisible(n);
    if (control && control->IsVisible() != wanted) {
      if (wanted) ShowObject(n);
      control->SetVisible(wanted);
    }
    switch (type) {
      case ctSpell:
        // Graded: an empty pad shows the expected answer; the learner's own text stays.
        if (state == 7 && control && control->Text().empty()) {
          std::int32_t member = data.GetTextMember(n);
          TRegistry* texts = data.Collection().GetRegistry(rkText);
          if (member > 0 && texts) control->SetText(texts->GetMemberText(member));
        }
        break;
      case ctSound:
        if (state <= 7 && (data.GetPlayAt(n) >> state) & 1) host_.PlayComponent(n, false);
        break;
      case ctRTF:
        // An empty document still writes its frame as rich text: the letters tell.
        if (control && control->Text().empty()) {
          control->SetSelectionFont(GetComponentFont(n));
          if (control->Focused()) host_.FocusDefaultButton();
        }
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    ReportException("Error showing component", &e);
  }
}

void TComponentWindows::ShowObject(int n) {
  try {
    TComponentControl* control = Control(n);
    if (!control) return;
    control->BringToFront();
    KeepVideosInFront(n);
    ApplyComponentColor(n);
    host_.StoreCurrentComponent(static_cast<std::uint8_t>(n));
  } catch (const std::exception& e) {
    ReportException("Error showing object #" + std::to_string(n), &e);
  }
}

void TComponentWindows::SetEditorShown(int n, bool shown) {
  try {
    if (shown)
      ShowComponent(n, true);
    else
      SaveComponentEditor(n);
    Data().SetEditorShown(n, shown);
    if (host_.IsShowingAlternative(n)) {
      host_.ClearAlternative(n);
      ReloadComponent(n);
    }
    TransferComponent(n, shown);
    if (!shown) {
      PlaceControl(n);
      ApplyComponentColor(n);
    }
    SetComponentCursor(n);
  } catch (const std::exception& e) {
    ReportException("Cannot change the object display status", &e);
  }
}

void TComponentWindows::ShowEditor(int n) {
  try {
    TComponentEditor* editor = Editor(n);
    if (!editor) return;
    ApplyEditorState(n);
    editor->SetVisible(true);
    if (n == host_.CurrentComponent()) FocusCurrentComponent();
  } catch (const std::exception& e) {
    ReportException("Cannot show the editor #" + std::to_string(n), &e);
  }
}

void TComponentWindows::HideEditor(int n) {
  try {
    TComponentEditor* editor = Editor(n);
    if (!editor) return;
    const std::uint8_t type = GetType(n);
    if (type == ctText || type == ctSpell || type == ctHTML) SaveComponentEditor(n);
    if (n == host_.CurrentComponent()) host_.SetShadow({}, false);
    ApplyEditorState(n);
    editor->SetVisible(false);
    host_.ShowStatusText("");
  } catch (const std::exception& e) {
    ReportException("Error changing editor #" + std::to_string(n) + " display status", &e);
  }
}

bool EditorMemoReadOnly(std::uint8_t type, std::uint8_t state, bool fullAccess, bool hyperlink, bool editOnClick) {
  if (type == ctSpell) return false;
  if (!fullAccess) return true;
  switch (state) {
    case 0: return false;
    case 1: return true;
    default: return hyperlink || !editOnClick;
  }
}

std::string EditorStateFailure(std::uint8_t type, int n) {
  switch (type) {
    case ctText: return "Cannot set the state of the text component";
    case ctSpell: return "Cannot set the state of the spell-pad component";
    case ctImage: return "Cannot set the state of the image component";
    case ctSound: return "Cannot set state of the sound component";
    case ctVideo: return "Cannot set the state of the video component";
    case ctEllipse:
    case ctRect:
    case ctRRect: return "Cannot set the state of the shape component";
    case ctRTF: return "Cannot set the state of the RTF component";
    case ctHTML: return "Cannot set the state of the HTML editor";
    case ctOLE: return "Cannot set the state of the OLE component";
    default: return "Cannot set the state of component #" + std::to_string(n);
  }
}

void TComponentWindows::ApplyEditorState(int n) {
  TComponentEditor* editor = Editor(n);
  if (!editor) return;
  if (editor->ComponentNumber() == 0) {
    ReportError("State cannot be changed on an uninitialized Editor #0");
    return;
  }
  const std::uint8_t type = GetType(n);
  try {
    TComponentData& data = Data();
    std::uint8_t state = 0;
    try {
      state = GetComponentState(n);
    } catch (const std::exception& e) {
      ReportException("Error getting the component state", &e);
    }
    const bool full = AccessMode() == amFull;
    // A text's memo, a rich text and a video's panel show the component's colour (the
    // editor shows the shadow over it while the component is dragged).
    const std::int32_t color = GetComponentColor(n);
    if (TComponentControl* memo = editor->Memo()) memo->SetColor(color);
    if (type == ctVideo || type == ctRTF)
      if (TComponentControl* control = Control(n)) control->SetColor(color);
    editor->ApplyState(state);
    // A picture is drawn transparent while it is dragged, else as the component says.
    if (type == ctImage)
      if (TComponentControl* image = editor->Hosted()) image->SetTransparent(state == 1 || GetTransparent(n));
    // A spell pad's answer is shown only outside editing and dragging.
    if (type == ctSpell && state <= 1 && TextCommandWindows().hideSpellResult) TextCommandWindows().hideSpellResult();
    if (TComponentControl* memo = editor->Memo())
      memo->SetReadOnly(
          EditorMemoReadOnly(type, state, full, data.GetHyperlink(n) != 0, CollectionOptions().editOnClick));
    if (type == ctRTF)
      if (TComponentControl* rich = Control(n)) rich->SetReadOnly(RichEditReadOnly(n));
  } catch (const std::exception& e) {
    ReportException(EditorStateFailure(type, n), &e);
  }
}

bool TComponentWindows::RichEditReadOnly(int n) const {
  return GetComponentState(n) != 0 || AccessMode() != amFull || Data().GetReadOnly(n);
}

void TComponentWindows::SaveComponentEditor(int n) {
  TComponentData& data = Data();
  if (!ValidNumber(n) || !data.IsEditorShown(n) || !Editor(n)) return;
  TStoreOperation operation;
  SaveEditorCoordinates(n);
  const std::uint8_t type = data.GetComponentType(n);
  TRegistry* texts = data.Collection().GetRegistry(rkText);
  if (!texts) return;
  if (type == ctText || type == ctSpell || type == ctSound) {
    TComponentControl* memo = Editor(n)->Memo();
    if (memo && memo->IsModified() && !host_.IsShowingAlternative(n)) {
      SetTextMember(n, texts->AddText(memo->Text()), false);
      memo->SetModified(false);
      DropUneditedCopies(n);
      host_.AdjustTitle(n);
    }
  } else if (type == ctHTML) {
    SaveHTMLComponent(n);
  } else if (type == ctRTF) {
    TComponentControl* edit = Control(n);
    if (edit && edit->IsModified() && !host_.IsShowingAlternative(n)) {
      const std::u16string text = edit->Text();
      const std::int32_t member = text.empty() ? 0 : RichTextMember(n, text, edit->RichText());
      // A document that could not be stored stays to be saved; the failure was said.
      if (!text.empty() && member <= 0) return;
      SetTextMember(n, member, false);
      edit->SetModified(false);
      DropUneditedCopies(n);
      host_.AdjustTitle(n);
    }
  }
}

std::int32_t TComponentWindows::RichTextMember(int n, const std::u16string& text, const std::string& rtf) {
  TComponentData& data = Data();
  TDatabase& db = data.Collection();
  TRegistry* texts = db.GetRegistry(rkText);
  if (!texts) return 0;
  // A member is shared only by components whose texts are the same rich document. The
  // words alone do not make a member this document's: an HTML or plain text of the same
  // words, or another rich document of them, keeps its own for the components showing it.
  const auto holdsDocument = [&](std::int32_t member) {
    return texts->GetMemberFormat(member) == mfRtf &&
           texts->GetSlotData(member) == static_cast<std::int64_t>(rtf.size()) && ReadMemberRTF(*texts, member) == rtf;
  };
  // The rich text shown takes the edit when nothing else shows it: no other component of
  // this element, no component of another element.
  const std::int32_t held = data.GetTextMember(n);
  // A rich text shown from an HTML member of its words goes back into that member once the
  // user agrees to its formatting becoming RTF; No leaves the member HTML with its file,
  // and the component showing it. Either way no second member of the words is made.
  if (held > 0 && !texts->IsDeleted(held) && texts->GetMemberFormat(held) == mfHtml) {
    std::int32_t named = held;
    if (texts->GetMemberText(named) == text) {
      SaveRTFFromRichEdit(db, *texts, held, rtf);
      return held;
    }
  }
  bool heldOwn = held > 0 && !texts->IsDeleted(held) && texts->GetMemberFormat(held) == mfRtf &&
                 OnlyDocumentUserOfMember(db, *texts, held, data.ElementNumber());
  for (int k = 1; heldOwn && k <= data.ComponentCount(); ++k)
    if (k != n && data.GetTextMember(k) == held) heldOwn = false;
  if (heldOwn) {
    std::int32_t named = held;
    if (texts->GetMemberText(named) == text) {
      if (holdsDocument(held)) return held;
      return IntegrateRTFText(db, *texts, held, rtf, false) ? held : 0;
    }
  }
  // Else the member of the words that holds this very document, else a new one.
  for (const std::int32_t member : texts->MembersNamed(text))
    if (holdsDocument(member)) return member;
  const std::int32_t added = texts->AddNewText(text);
  if (added <= 0) return 0;
  if (!IntegrateRTFText(db, *texts, added, rtf, false)) {
    // The member was made for the document alone: it goes with it.
    texts->DeleteMember(added, false);
    return 0;
  }
  return added;
}

void TComponentWindows::SaveEditors() {
  try {
    for (int n = 1; n <= GetComponentNo(); ++n) SaveComponentEditor(n);
  } catch (const std::exception& e) {
    ReportException("Error saving editors", &e);
  }
}

void TComponentWindows::HideComponent(int n) {
  if (!ValidNumber(n)) {
    ReportBug("Wrong CompNo at HideComponent: " + std::to_string(n));
    return;
  }
  if (TComponentEditor* editor = Editor(n)) editor->SetVisible(false);
  if (TComponentControl* control = Control(n)) control->SetVisible(false);
}

// ---- Reloads -----------------------------------------------------------------------------------------

void TComponentWindows::RequestReload(bool forget) {
  reloadRequested_ = true;
  if (forget) lastLoaded_ = 0;
}

void TComponentWindows::ReloadComponents(bool force) {
  if (!reloadRequested_ && !force) return;
  // One reload at a time. A reload asked for while one runs (a warning waiting for the
  // user lets the window's events in) comes after it, once: run inside it, it would take
  // an outside editor's copy in a second time before the first had deleted it.
  if (reloading_) {
    reloadAgain_ = true;
    return;
  }
  reloading_ = true;
  reloadRequested_ = false;
  try {
    bool again = true;
    for (int pass = 0; pass < 2 && again; ++pass) {
      reloadAgain_ = false;
      for (int n = 1; n <= GetComponentNo(); ++n) ReloadComponent(n);
      again = reloadAgain_;
    }
  } catch (const std::exception& e) {
    reloadRequested_ = true;
    ReportException("Cannot reload components", &e);
  }
  reloading_ = false;
  reloadAgain_ = false;
}

void TComponentWindows::ReloadComponent(int n) {
  try {
    switch (GetType(n)) {
      case ctText:
      case ctSpell:
        ReloadNewMember(n, rkText);
        ReloadNewMember(n, rkFont);
        break;
      case ctImage:
        ReloadNewMember(n, rkImage);
        break;
      case ctSound:
        ReloadNewMember(n, rkSound);
        ReloadNewMember(n, rkText);
        ReloadNewMember(n, rkFont);
        break;
      case ctVideo:
        ReloadNewMember(n, rkVideo);
        break;
      case ctRTF:
      case ctHTML:
        ReloadNewMember(n, rkText);
        break;
      case ctOLE:
        ReloadNewMember(n, rkOLE);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    ReportException("Error reloading a component", &e);
  }
}

void TComponentWindows::ReloadNewMember(int n, std::uint8_t kind) {
  std::int32_t member = 0;
  try {
    TComponentData& data = Data();
    member = data.GetComponentMember(n, kind);
    if (kind == rkSound || kind == rkVideo) host_.StopPlayers();
    const std::uint8_t type = data.GetComponentType(n);
    if (!ComponentHoldsKind(type, kind)) return;
    if (kind == rkText) {
      // The component shows its own text again: no translation or transcription stands
      // in for it any more.
      host_.ClearAlternative(n);
      TakeBackTemporaryText(n, member);
      member = data.GetComponentMember(n, kind);
    }
    // A sound's editor shows its caption in a memo as a text's does.
    if (Editor(n) && (type == ctText || type == ctSpell || type == ctSound || type == ctHTML))
      ReloadEditorMember(n, member, true, kind);
    if (Control(n)) {
      ReloadControlMember(n, member, true, kind);
      // A text, spell pad or sound being edited is edited in its editor's memo: its control
      // stays hidden under the editor.
      const bool memoEdited = data.IsEditorShown(n) && (type == ctText || type == ctSpell || type == ctSound);
      ShowComponent(n, !memoEdited);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot reload new member at position #" + std::to_string(member), &e);
  }
}

void TComponentWindows::ReloadOtherUsers(int n, std::uint8_t kind) {
  std::int32_t member = 0;
  try {
    member = Data().GetComponentMember(n, kind);
    if (member == 0) return;
    if (kind == rkSound || kind == rkVideo) host_.StopPlayers();
    for (int k = 1; k <= GetComponentNo(); ++k)
      if (k != n && Data().GetComponentMember(k, kind) == member) ReloadNewMember(k, kind);
  } catch (const std::exception& e) {
    ReportException("Cannot reload new member at position #" + std::to_string(member), &e);
  }
}

// ---- Queries ------------------------------------------------------------------------------------------

std::uint8_t TComponentWindows::GetType(int n) const {
  if (n == 0) return ctNone;
  if (n < 0 || n > GetComponentNo()) {
    ReportError("CompNo>ComponentNo in ElWind.GetType\r\nCompNo=" + std::to_string(n) +
                "\r\nComponentNo=" + std::to_string(GetComponentNo()));
    return ctNone;
  }
  return Data().GetComponentType(n);
}

int TComponentWindows::GetComponentNo() const { return Data().ComponentCount(); }

bool TComponentWindows::HasCurrentComponent() {
  const int current = host_.CurrentComponent();
  if (current >= 1 && current <= GetComponentNo()) return true;
  host_.StoreCurrentComponent(0);
  return false;
}

bool TComponentWindows::IsEditable(int n) const {
  try {
    if (n == 0 || !ValidNumber(n)) return false;
    return IsTextType(Data().GetComponentType(n)) && Data().GetDisplayState(n) == 0;
  } catch (const std::exception& e) {
    ReportException("Cannot verify the editing status of component #" + std::to_string(n), &e);
    return false;
  }
}

bool TComponentWindows::FindOtherAnswerComponent(int except, int& found) const {
  found = 0;
  try {
    const TComponentData& data = Data();
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      if (n == except) continue;
      const std::uint8_t type = data.GetComponentType(n);
      if ((IsTextType(type) && data.IsAnswerComponent(n)) || type == ctSpell) {
        found = n;
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot locate answer component", &e);
    return true;
  }
}

int TComponentWindows::FindTextComponent(int start, std::uint32_t typeSet) const {
  try {
    const int count = GetComponentNo();
    if (start <= 0 || start > count) start = 1;
    auto inSet = [&](int n) { return ((typeSet >> Data().GetComponentType(n)) & 1u) != 0; };
    for (int n = start; n <= count; ++n)
      if (inSet(n)) return n;
    for (int n = 1; n < start; ++n)
      if (inSet(n)) return n;
    return 0;
  } catch (const std::exception& e) {
    ReportException("Error fetching the first component", &e);
    return 0;
  }
}

bool TComponentWindows::HasEditor(int n) const { return Data().HasEditor(n); }
bool TComponentWindows::HasDisplayControl(int n) const { return Data().HasDisplayControl(n); }

TComponentControl* TComponentWindows::Control(int n) const {
  return n >= 1 && n <= kMaxComponents ? controls_[n].get() : nullptr;
}

TComponentEditor* TComponentWindows::Editor(int n) const {
  return n >= 1 && n <= kMaxComponents ? editors_[n].get() : nullptr;
}

TRegistryKind TComponentWindows::GetComponentRegistryKind(int n) const { return Data().GetComponentRegistryKind(n); }
std::int32_t TComponentWindows::GetComponentMember(int n, std::uint8_t kind) const {
  return Data().GetComponentMember(n, kind);
}
int TComponentWindows::GetComponentLeft(int n) const { return GetLeft(Data(), n); }
int TComponentWindows::GetComponentTop(int n) const { return GetTop(Data(), n); }
int TComponentWindows::GetComponentWidth(int n) const { return GetWidth(Data(), n); }
int TComponentWindows::GetComponentHeight(int n) const { return GetHeight(Data(), n); }

std::string TComponentWindows::GetRegisteredName(int n, bool full) const {
  try {
    return Data().GetRegisteredName(n, full);
  } catch (const std::exception& e) {
    ReportException("Cannot get registered name of component #" + std::to_string(n), &e);
    return "";
  }
}

std::int32_t TComponentWindows::GetHyperlink(int n) const { return Data().GetHyperlink(n); }

std::int32_t TComponentWindows::GetComponentColor(int n) const {
  const std::int32_t color = Data().GetComponentColor(n);
  return color == kComponentNoColor ? host_.ScrollBoxColor() : color;
}

bool TComponentWindows::GetTransparent(int n) const { return Data().GetTransparent(n); }
bool TComponentWindows::IsAnswerComponent(int n) const { return Data().IsAnswerComponent(n); }
std::uint8_t TComponentWindows::GetDisplayAt(int n) const { return Data().GetDisplayAt(n); }
std::uint8_t TComponentWindows::GetMCTestMark(int n) const { return Data().GetMCTMark(n); }
std::uint8_t TComponentWindows::GetPlayOnClick(int n) const { return Data().GetClickPlay(n); }
std::int32_t TComponentWindows::GetVideoMember(int n) const { return Data().GetVideoMember(n); }
std::int32_t TComponentWindows::GetBinaryMember(int n) const { return Data().GetBinaryMember(n); }
bool TComponentWindows::IsScaled() const { return Data().Parameters().Scaled != 0; }

// ---- Placement ----------------------------------------------------------------------------------------

void TComponentWindows::SetComponentTag(int n) {
  try {
    if (TComponentControl* control = Control(n)) control->SetTag(n);
    if (TComponentEditor* editor = Editor(n)) editor->SetComponentNumber(n);
  } catch (const std::exception& e) {
    ReportException("Error setting component tag #" + std::to_string(n), &e);
  }
}

bool TComponentWindows::PlaceControl(int n) {
  TComponentControl* control = Control(n);
  if (!control) return false;
  // The editor fits the control it hosts to its own frame: canvas coordinates would put
  // it outside the frame, out of sight.
  if (const TComponentEditor* editor = Editor(n); editor && editor->Hosted() == control) return false;
  if (keptWhereDropped_[static_cast<std::size_t>(n)]) return false;
  TComponentRect r = GetComponentRect(Data(), n);
  r.Left -= host_.ScrollX();
  r.Top -= host_.ScrollY();
  if (control->Bounds() == r) return false;
  control->SetBounds(r);
  return true;
}

void TComponentWindows::KeepWhereDropped(int n) {
  if (ValidNumber(n) && Control(n)) keptWhereDropped_[static_cast<std::size_t>(n)] = true;
}

void TComponentWindows::FrameInset(int& d1, int& d2) const { ControlFactory().FrameInset(d1, d2); }

void TComponentWindows::PlaceEditor(int n) {
  TComponentEditor* editor = Editor(n);
  if (!editor) return;
  int d1 = 0, d2 = 0;
  FrameInset(d1, d2);
  editor->SetBounds(EditorRectAround(GetComponentRect(Data(), n), d1, d2, host_.ScrollX(), host_.ScrollY()));
  placedEditors_[editor] = editor->Bounds();
}

TComponentRect TComponentWindows::EditorComponentRect(int n) const {
  int d1 = 0, d2 = 0;
  FrameInset(d1, d2);
  return ComponentRectInEditor(Editor(n)->Bounds(), d1, d2, host_.ScrollX(), host_.ScrollY());
}

void TComponentWindows::SaveEditorCoordinates(int n) {
  try {
    if (!Editor(n) || !ValidNumber(n)) return;
    TComponentData& data = Data();
    // An editor that stands where it was placed, or where the stored rectangle puts it,
    // was not moved: storing its pixels again would change a scaled element's stored
    // values by their rounding (or by a scroll bar that came or went meanwhile) and mark
    // the element modified by a mere selection, mouse move or a round of editing.
    if (const auto placed = placedEditors_.find(Editor(n)); placed != placedEditors_.end() &&
                                                            placed->second == Editor(n)->Bounds())
      return;
    const TComponentRect r = EditorComponentRect(n);
    if (r == GetComponentRect(data, n)) return;
    if (SetComponentRect(data, n, r)) {
      host_.SetModified(2);
      const std::uint8_t type = data.GetComponentType(n);
      if (data.GetTExtMark(n) && (IsShapeType(type) || IsLineType(type))) host_.SetModified(8);
    }
  } catch (const std::exception& e) {
    ReportException("Error saving editor coordinates", &e);
  }
}

void TComponentWindows::EditorMoveEnded(int n) {
  TCommandStore store(host_);
  SaveEditorCoordinates(n);
}

bool TComponentWindows::SetComponentBounds(int n, int left, int top, int width, int height) {
  const bool changed = SetComponentRect(Data(), n, left, top, width, height);
  if (Editor(n)) PlaceEditor(n);
  return changed;
}

void TComponentWindows::LockWindowUpdates(bool lock, bool& changed) {
  changed = false;
  if (host_.IsTemplateWindow()) return;
  if (lock && !updateLock_) {
    updateLock_ = true;
    changed = true;
    host_.FreezeDrawing(true);
  } else if (!lock && updateLock_) {
    updateLock_ = false;
    changed = true;
    host_.FreezeDrawing(false);
  }
}

void TComponentWindows::RestoreWindowUpdates(bool changed) {
  if (!changed || host_.IsTemplateWindow()) return;
  // Back to the state before the call that changed it (an unlock is undone too).
  updateLock_ = !updateLock_;
  host_.FreezeDrawing(updateLock_);
}

}  // namespace qv
