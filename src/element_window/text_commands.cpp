// The text commands of the element window (text_commands.h).
#include "element_window/text_commands.h"

#include <algorithm>
#include <stdexcept>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/reading.h"
#include "element_window/text_commands_internal.h"
#include "element_window/translation.h"
#include "registries/component_copies.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/fonts.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "foundation/text_search.h"
#include "browsing/element_search.h"
#include "foundation/unit_conversion.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "registries/registry_records.h"
#include "registries/rich_members.h"
#include "foundation/store_journal.h"

namespace qv {

using namespace text_detail;

TTextCommandWindows& TextCommandWindows() {
  static TTextCommandWindows windows;
  return windows;
}

namespace {

// The processed-text kind of converted units and speeds.
constexpr int kProcessedUnits = 8;

// The text's 8-bit bytes, when every letter of it has one: a text holding a letter
// outside the 8-bit set is no byte string misread, and no reading of it as bytes is made.
bool AsBytes(const std::u16string& text, std::string& bytes) {
  bytes = Ansi(text);
  return Cp1252ToWide(bytes) == text;
}

// The text read as UTF-8 bytes; the text itself when it is not such bytes.
std::u16string DecodedUtf8(const std::u16string& text) {
  std::string bytes;
  std::u16string decoded;
  if (!AsBytes(text, bytes) || !DecodeUtf8(bytes, decoded)) return text;
  return decoded;
}

std::uint8_t StateOf(TElWind& w, int n) { return w.Components().GetComponentState(n); }
bool IsMemoType(std::uint8_t t) { return t == ctText || t == ctSpell || t == ctSound; }

// The memo in which component n is edited; nullptr when it has none.
TComponentControl* Memo(TElWind& w, int n) {
  TComponentEditor* editor = w.Components().Editor(n);
  return editor && StateOf(w, n) == emEditing ? editor->Memo() : nullptr;
}

// The control that holds component n's selection: its memo, its rich edit or its view.
TComponentControl* SelectionControl(TElWind& w, int n) {
  const std::uint8_t t = TypeOf(w, n);
  if (IsMemoType(t)) return Memo(w, n);
  if (t == ctRTF || t == ctHTML) return w.Components().Control(n);
  return nullptr;
}

// Remembers component n's state, puts it into editing and sets the state back at the end.
class TTemporaryEditing {
 public:
  TTemporaryEditing(TElWind& w, int n) : w_(w), n_(n), state_(StateOf(w, n)) {
    if (state_ != emEditing) w_.SetComponentState(n_, emEditing);
  }
  ~TTemporaryEditing() {
    if (state_ != emEditing && n_ <= w_.ComponentData().ComponentCount()) w_.SetComponentState(n_, state_);
  }
  TTemporaryEditing(const TTemporaryEditing&) = delete;
  TTemporaryEditing& operator=(const TTemporaryEditing&) = delete;

 private:
  TElWind& w_;
  int n_;
  std::uint8_t state_;
};

// Stores HTML component n's "Full HTML" option and marks its view's text changed; with
// `updateView` the view shows the border of the option at once: none for a whole document,
// that of an HTML text without it.
void SetFullHtml(TElWind& w, int n, bool on, bool updateView) {
  try {
    w.ComponentData().SetFullHTML(n, on);
    TComponentControl* view = w.Components().Control(n);
    if (!view) return;
    view->SetModified(true);
    if (updateView) view->SetHtmlBorderState(on ? 0 : 1);
  } catch (const std::exception& e) {
    ReportException("Cannot set Full HTML attribute", &e);
  }
}

bool Qualifies(TElWind& w, int n) {
  const std::uint8_t t = TypeOf(w, n);
  if (IsMemoType(t)) return Memo(w, n) != nullptr;
  if (t == ctRTF) return StateOf(w, n) == emEditing;
  return t == ctHTML && w.Components().Control(n) != nullptr;
}

std::u16string SelectedOf(TElWind& w, int n, bool html) {
  TComponentControl* control = SelectionControl(w, n);
  if (!control) return {};
  if (TypeOf(w, n) == ctHTML) return html ? control->HtmlSelectedHtml() : control->HtmlSelectedText();
  int start = 0, length = 0;
  control->TextSelection(start, length);
  const std::u16string text = control->Text();
  if (start < 0 || start >= static_cast<int>(text.size()) || length <= 0) return {};
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

std::u16string ClipboardHtml() {
  auto& windows = TextCommandWindows();
  return windows.clipboardHtml ? windows.clipboardHtml() : std::u16string();
}
void SetClipboardText(const std::u16string& text) {
  if (auto& set = TextCommandWindows().setClipboardText) set(text);
}

// "Component #2 (HTML): "text" ", in UTF-8 as the element's description it goes with.
std::string DescribeForSearch(TElWind& w, int n) {
  std::string type;
  ComponentTypeName(TypeOf(w, n), type);
  return "Component #" + std::to_string(n) + " (" + type + "): \"" +
         WideToUtf8(OneLineWideText(w.GetComponentText(n))) + "\" ";
}

bool CheckFormatted(TElWind& w, int n, const std::string& word) {
  const std::uint8_t t = TypeOf(w, n);
  if (t == ctRTF || t == ctHTML) return true;
  Inform("This component type does not support " + word + " text");
  return false;
}

// The component's text stored as its text member (full access, no translation shown);
// false when refused.
bool StoreComponentText(TElWind& w, int n, const std::u16string& text) {
  if (AccessMode() != amFull || n < 1 || n > w.ComponentData().ComponentCount() || w.IsShowingAlternative(n))
    return false;
  TCommandStore store(w);
  TComponentData& data = w.ComponentData();
  const std::int32_t before = data.GetTextMember(n);
  SetComponentText(data, n, text);
  const std::int32_t after = data.GetTextMember(n);
  if (after != before) w.SetModified(data.GetTExtMark(n) ? kModifiedOwn | kModifiedOwnDetach : kModifiedOwn);
  w.Components().ReloadComponent(n);
  return true;
}

std::u16string Shortened(const std::u16string& text) { return OneLineWideText(text); }

}  // namespace

namespace text_detail {

std::string Ansi(const std::u16string& text) { return WideToCp1252(text); }

std::u16string Wide(const std::string& text) { return Cp1252ToWide(text); }

void Inform(const std::string& text) { MessageBoxes().MsgDialogInformation(text); }

std::uint8_t TypeOf(TElWind& w, int n) {
  return n >= 1 && n <= w.ComponentData().ComponentCount() ? w.ComponentData().GetComponentType(n) : std::uint8_t{ctNone};
}

int Current(TElWind& w) { return w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0; }

void ToEditing(TElWind& w, int n) {
  if (StateOf(w, n) != emEditing) w.SetComponentState(n, emEditing);
}

std::u16string ClipboardText() {
  auto& windows = TextCommandWindows();
  return windows.clipboardText ? windows.clipboardText() : std::u16string();
}

}  // namespace text_detail

// ---- Selection primitives ------------------------------------------------------------------

int SelectionComponent(TElWind& w) {
  const int current = Current(w);
  if (current != 0 && Qualifies(w, current)) return current;
  for (int n = 1; n <= w.ComponentData().ComponentCount(); ++n)
    if (Qualifies(w, n)) return n;
  return 0;
}

std::u16string GetSelectedText(TElWind& w) { return SelectedOf(w, SelectionComponent(w), false); }
std::u16string GetSelectedHTML(TElWind& w) { return SelectedOf(w, SelectionComponent(w), true); }

void GetTextSelection(TElWind& w, int n, int& start, int& length) {
  start = 0;
  length = 0;
  try {
    TComponentControl* control = SelectionControl(w, n);
    if (!control) return;
    if (TypeOf(w, n) == ctHTML)
      control->HtmlSelection(start, length);
    else
      control->TextSelection(start, length);
  } catch (const std::exception& e) {
    ReportException("Error getting text selection", &e);
  }
}

void SelectText(TElWind& w, int n, int start, int length) {
  try {
    const std::uint8_t t = TypeOf(w, n);
    if (t != ctText && t != ctSpell && t != ctSound && t != ctRTF && t != ctHTML) return;
    ToEditing(w, n);
    TComponentControl* control = SelectionControl(w, n);
    if (!control) return;
    if (t == ctHTML)
      control->SetHtmlSelection(start, length);
    else
      control->SetTextSelection(start, length);
  } catch (const std::exception& e) {
    ReportException("Cannot restore text selection", &e);
  }
}

void ReplaceSelectedText(TElWind& w, int n, const std::u16string& text) {
  const std::uint8_t t = TypeOf(w, n);
  if (t != ctText && t != ctSpell && t != ctSound && t != ctRTF && t != ctHTML) return;
  ToEditing(w, n);
  TComponentControl* control = SelectionControl(w, n);
  if (!control) return;
  if (t == ctHTML) {
    control->HtmlCommand(THtmlCommand::PasteHtml, text);
    // The inserted text ends selected: it stands before the caret.
    const std::u16string plain = Wide(HtmlToText(Ansi(text)));
    int length = 0;
    for (char16_t c : plain)
      if (c != u'\r' && c != u'\n') ++length;
    int start = 0, ignored = 0;
    if (control->HtmlSelection(start, ignored)) control->SetHtmlSelection(std::max(0, start - length), length);
    return;
  }
  control->ReplaceTextSelection(text);
  int start = 0, length = 0;
  control->TextSelection(start, length);
  control->SetTextSelection(start - static_cast<int>(text.size()), static_cast<int>(text.size()));
}

void SetSelectedText(TElWind& w, int n, const std::u16string& text) {
  TCommandStore store(w);
  ReplaceSelectedText(w, n, text);
  // What the editor now holds is stored with the command; it stays open as it is.
  w.Components().SaveComponentEditor(n);
}

// ---- Clipboard and editing -----------------------------------------------------------------

void CopyComponentText(TElWind& w) {
  const int n = Current(w);
  const std::uint8_t t = TypeOf(w, n);
  if (n == 0 || !(IsMemoType(t) || t == ctRTF || t == ctHTML || t == ctImage)) return;
  try {
    SetClipboardText(u"");
    if (t == ctImage) return;  // the window puts the picture shown on the clipboard
    TTemporaryEditing editing(w, n);
    TComponentControl* control = SelectionControl(w, n);
    if (!control) return;
    if (t == ctHTML) {
      control->CopyHtmlToClipboard();
      return;
    }
    std::u16string selected = SelectedOf(w, n, false);
    // Nothing selected: the whole text, as the editor shows it when typed into and not yet stored.
    if (selected.empty()) selected = control->IsModified() ? control->Text() : w.GetComponentText(n);
    SetClipboardText(selected);
  } catch (const std::exception& e) {
    ReportException("Cannot copy to clipboard", &e);
  }
}

void DeleteComponentText(TElWind& w) {
  const int n = Current(w);
  const std::uint8_t t = TypeOf(w, n);
  if (n == 0) return;
  if (t == ctImage) {
    w.Components().MIDeleteLinkClick();
    return;
  }
  if (!(IsMemoType(t) || t == ctRTF || t == ctHTML)) return;
  // The text left and the component that holds it reach the disk together.
  TCommandStore store(w);
  TTemporaryEditing editing(w, n);
  TComponentControl* control = SelectionControl(w, n);
  if (!control) return;
  if (t == ctHTML)
    control->HtmlCommand(THtmlCommand::Delete);
  else
    control->ReplaceTextSelection(u"");
  w.Components().SaveComponentEditor(n);
}

void CutComponentText(TElWind& w) {
  CopyComponentText(w);
  DeleteComponentText(w);
}

void UndoComponentText(TElWind& w) {
  const int n = Current(w);
  const std::uint8_t t = TypeOf(w, n);
  if (n == 0 || !(IsMemoType(t) || t == ctRTF || t == ctHTML)) return;
  TCommandStore store(w);
  TTemporaryEditing editing(w, n);
  TComponentControl* control = SelectionControl(w, n);
  if (!control) return;
  // The memo, the rich edit and the HTML view each undo their own last change.
  control->HtmlCommand(THtmlCommand::Undo);
  // The text undone goes back to the component, as a deletion's does.
  if (t != ctHTML) w.Components().SaveComponentEditor(n);
}

void UndoFromMainForm(TElWind& w) {
  const int n = Current(w);
  const std::uint8_t t = TypeOf(w, n);
  // A text undoes only while it is being edited: outside its editor there is nothing to undo.
  if (n == 0 || !((t == ctText && StateOf(w, n) == emEditing) || t == ctRTF || t == ctHTML)) return;
  TComponentControl* control = SelectionControl(w, n);
  if (!control) return;
  control->HtmlCommand(THtmlCommand::Undo);
  if (t != ctHTML) {
    w.Components().SaveComponentEditor(n);
    return;
  }
  w.BringWindowToFront();
  control->SetFocus();
}

void SelectAllComponentText(TElWind& w) {
  const int n = Current(w);
  const std::uint8_t t = TypeOf(w, n);
  if (!(IsMemoType(t) || t == ctRTF || t == ctHTML)) return;
  try {
    ToEditing(w, n);
    TComponentControl* control = SelectionControl(w, n);
    if (!control) return;
    if (t == ctHTML)
      control->HtmlCommand(THtmlCommand::SelectAll);
    else
      control->SetTextSelection(0, static_cast<int>(control->Text().size()));
  } catch (const std::exception& e) {
    ReportException("Cannot select text", &e);
  }
}

void PasteComponentText(TElWind& w) {
  int n = Current(w);
  std::uint8_t t = TypeOf(w, n);
  // A passage copied from a web page may come as HTML alone: its text is what the plain
  // texts take.
  const std::u16string html = ClipboardHtml();
  std::u16string text = ClipboardText();
  if (text.empty() && !html.empty()) text = Utf8ToWide(HtmlToTextUtf8(WideToUtf8(html)));
  if (text.empty()) return;
  // Without a text-holding component the text goes into a new HTML component, when the
  // user wants one.
  if (t != ctText && t != ctRTF && t != ctHTML) {
    if (w.DisplayedElement() == 0 || AccessMode() != amFull) return;
    if (AskYesNoCancel("Create new text component?") != idYes) return;
    TCommandStore store(w);
    if (!w.Components().AddComponent(ctHTML, emPresentation, 0.6)) return;
    n = w.ComponentData().ComponentCount();
    w.StoreCurrentComponent(static_cast<std::uint8_t>(n));
    // The new component's view has no document yet that a paste could reach: the text
    // becomes its text at once, and the view shows it.
    SetComponentText(w.ComponentData(), n, EscapeHtmlText(text));
    w.SetModified(kModifiedOwn);
    w.Components().ReloadComponent(n);
    return;
  }
  if (t == ctHTML) {
    // The paste is in the view and stored when the command returns: the view takes the
    // clipboard's HTML (or its text) at its caret, once it is editable, and is saved.
    TCommandStore store(w);
    ToEditing(w, n);
    if (TComponentControl* control = SelectionControl(w, n))
      control->HtmlCommand(THtmlCommand::Paste, html.empty() ? EscapeHtmlText(text) : html);
    w.SaveEditors();
    return;
  }
  if (t == ctText) {
    TCommandStore store(w);
    TTemporaryEditing editing(w, n);
    if (TComponentControl* control = SelectionControl(w, n)) control->ReplaceTextSelection(text);
    w.Components().SaveComponentEditor(n);
    return;
  }
  // A rich text stays in editing after the paste, the caret at the beginning of its text.
  TCommandStore store(w);
  ToEditing(w, n);
  TComponentControl* control = SelectionControl(w, n);
  if (!control) return;
  control->ReplaceTextSelection(text);
  control->SetTextSelection(0, 0);
  w.Components().SaveComponentEditor(n);
}

void PasteHtml(TElWind& w) {
  const int n = Current(w);
  if (TypeOf(w, n) != ctHTML) return;
  ToEditing(w, n);
  if (TComponentControl* control = SelectionControl(w, n)) {
    TCommandStore store(w);
    control->HtmlCommand(THtmlCommand::PasteHtml, ClipboardText());
    // The pasted text is stored as the command returns.
    w.Components().SaveComponentEditor(n);
  }
}

// ---- Conversions ---------------------------------------------------------------------------

std::u16string ConvertCase(const std::u16string& text, int mode) {
  std::u16string out = text;
  const auto lower = [](char16_t& c) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  };
  const auto upper = [](char16_t& c) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  };
  if (mode == 0) std::for_each(out.begin(), out.end(), upper);
  if (mode == 1 || mode == 2) std::for_each(out.begin(), out.end(), lower);
  if (mode == 2 && !out.empty()) upper(out[0]);
  return out;
}

void ChangeCase(TElWind& w, int mode) {
  try {
    const int n = SelectionComponent(w);
    const std::u16string text = GetSelectedHTML(w);
    if (text.empty()) {
      Inform("Selection is empty");
      return;
    }
    SetSelectedText(w, n, ConvertCase(text, mode));
  } catch (const std::exception& e) {
    ReportException("Cannot change case", &e);
  }
}

void ConvertToPlainText(TElWind& w, int n, bool ask) {
  try {
    const std::uint8_t t = TypeOf(w, n);
    if (t != ctText && t != ctRTF && t != ctHTML) return;
    w.SaveEditors();
    TComponentData& data = w.ComponentData();
    TRegistry* texts = w.Database().GetRegistry(rkText);
    std::int32_t member = data.GetTextMember(n);
    if (!texts || member <= 0) return;
    const std::uint8_t format = texts->GetMemberFormat(member);
    if (ask && (format == mfAnsiText || format == mfUtf8Text)) {
      Inform("This text contains no formatting");
      return;
    }
    const std::u16string text = w.GetComponentText(n);
    if (ask && AskYesNo("Convert formatted text to plain text?\r\n" + Ansi(Shortened(text))) != idYes) return;
    TCommandStore store(w);
    // The read-point marks a place in the formatted text, which the plain one does not keep.
    ClearReadPoint(data);
    w.SetModified(kModifiedOwn);
    if (format == mfHtml) {
      ConvertHTMLToText(w.Database(), *texts, member);
    } else if (format == mfRtf) {
      texts->SetFilespaceSlot(member, 0);
      texts->SetSlotData(member, 0);
      texts->SetMemberFormat(member, mfUtf8Text);
    }
    w.SetComponentState(n, emEditing);
    StoreComponentText(w, n, text);
    w.SetComponentState(n, emPresentation);
    w.SetDefaultFocus();
  } catch (const std::exception& e) {
    ReportException("Cannot convert to plain text", &e);
  }
}

bool ClearTextSelections(TElWind& w) {
  bool had = false;
  try {
    for (int n = 1; n <= w.ComponentData().ComponentCount(); ++n) {
      const std::uint8_t t = TypeOf(w, n);
      TComponentControl* control = t == ctRTF || t == ctHTML ? w.Components().Control(n) : nullptr;
      if (!control) continue;
      int start = 0, length = 0;
      if (t == ctRTF) {
        control->TextSelection(start, length);
        control->SetTextSelection(0, 0);
      } else {
        if (!control->HtmlSelection(start, length)) length = 0;
        control->SetHtmlSelection(0, 0);
      }
      had = had || length > 0;
    }
  } catch (const std::exception& e) {
    ReportException("Error removing text selections", &e);
    return false;
  }
  return had;
}

void PlainTextClick(TElWind& w) {
  int n = Current(w);
  const std::uint8_t t = TypeOf(w, n);
  if (t != ctText && t != ctRTF && t != ctHTML) {
    n = 0;
    for (int k = 1; k <= w.ComponentData().ComponentCount() && n == 0; ++k) {
      const std::uint8_t kt = TypeOf(w, k);
      if ((kt == ctText || kt == ctSound || kt == ctRTF || kt == ctHTML) && !w.GetComponentText(k).empty()) n = k;
    }
    if (n == 0) return;
    w.StoreCurrentComponent(static_cast<std::uint8_t>(n));
  }
  ConvertToPlainText(w, n, true);
}

void DeHtmlize(TElWind& w) {
  const int n = Current(w);
  if (TypeOf(w, n) != ctHTML || StateOf(w, n) != emEditing) return;
  TComponentControl* view = w.Components().Control(n);
  if (!view) return;
  // A selection's plain text replaces it as HTML; with nothing selected, the letters "SP"
  // (any case) typed just before the caret become the split mark (which only full access
  // inserts). The view reads the selection and changes it in one go.
  view->HtmlDeHtmlize(AccessMode() == amFull ? u"SP" : u"", Wide(kSplitMark));
}

// "Do you want to convert?" with the text before and after, each shortened; Yes goes on.
static bool ConfirmConversion(const std::u16string& from, const std::u16string& to) {
  return AskYesNo("Do you want to convert?\r\nFrom: " + WideToUtf8(Shortened(from)) + "\r\nTo: " +
                  WideToUtf8(Shortened(to)) + "\r\n") == idYes;
}

void DecodeUtf8Click(TElWind& w) {
  const int n = Current(w);
  if (n == 0) return;
  try {
    const std::u16string text = w.GetComponentText(n);
    if (text.empty()) return;
    const std::u16string decoded = DecodedUtf8(text);
    if (decoded == text) {
      Inform("UTF-8 decoding yields no change\r\nText: " + WideToUtf8(Shortened(text)));
      return;
    }
    if (!ConfirmConversion(text, decoded)) return;
    if (StoreComponentText(w, n, decoded)) return;
    // Refused: the member that holds the old text gets the decoded one.
    TComponentData& data = w.ComponentData();
    TRegistry* texts = w.Database().GetRegistry(rkText);
    std::int32_t member = data.GetTextMember(n);
    if (texts && member > 0 && AccessMode() == amFull) {
      texts->RenameMember(member, texts->StoredNameForMember(member, WideToUtf8(decoded)), false);
      w.Components().ReloadComponent(n);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot decode UTF-8", &e);
  }
}

void UnicodeConversionClick(TElWind& w) {
  const int n = Current(w);
  if (n == 0) return;
  if (TypeOf(w, n) != ctHTML) {
    Inform("Unicode conversions are only possible in HTML components");
    return;
  }
  try {
    int codePage = 1252;
    if (!GetIntValue("Provide Code Page for Unicode conversions", codePage, 37, 65001)) return;
    const std::u16string text = w.GetComponentText(n);
    const std::u16string decoded = DecodedUtf8(text);
    // An unknown code page reads nothing, and a text that is no byte string has nothing
    // to read: that candidate is the text itself.
    const auto read = [codePage](const std::u16string& t) {
      std::string bytes;
      if (!AsBytes(t, bytes)) return t;
      std::u16string wide = AnsiToWideCodePage(bytes, codePage);
      return wide.empty() ? t : wide;
    };
    const std::vector<std::pair<char, std::u16string>> candidates = {
        {'N', text}, {'U', read(text)}, {'D', decoded}, {'B', read(decoded)}};
    const char* const labels[] = {"No change: ", "Unicode: ", "Decoded UTF-8: ", "Both conversions: "};
    std::vector<TChoice> choices;
    for (std::size_t k = 0; k < candidates.size(); ++k)
      // The candidates are texts: an "&" in them shows as typed, no key letter.
      choices.push_back(
          {candidates[k].first, labels[k] + DoubleAmpersands(WideToUtf8(Shortened(candidates[k].second)))});
    const char chosen = MessageBoxes().Choices("Choose the correct conversion:", choices);
    const auto it = std::find_if(candidates.begin(), candidates.end(), [chosen](const auto& c) { return c.first == chosen; });
    if (it == candidates.end()) return;
    if (!ConfirmConversion(text, it->second)) return;
    ToEditing(w, n);
    TComponentControl* view = w.Components().Control(n);
    if (!view) return;
    view->SetHtmlBorderState(0);
    view->HtmlCommand(THtmlCommand::SelectAll);
    view->HtmlCommand(THtmlCommand::PasteHtml, it->second);
    w.SetComponentState(n, emPresentation);
  } catch (const std::exception& e) {
    ReportException("Cannot convert to Unicode", &e);
  }
}

void EncodeUtf8Click(TElWind& w) {
  const int n = Current(w);
  if (n == 0) return;
  try {
    const std::u16string text = w.GetComponentText(n);
    if (text.empty()) return;
    const std::u16string encoded = Wide(WideToUtf8(text));
    if (encoded == text) {
      Inform("UTF-8 encoding yields no change");
      return;
    }
    if (!ConfirmConversion(text, encoded)) return;
    ConvertToPlainText(w, n, false);
    StoreComponentText(w, n, encoded);
  } catch (const std::exception& e) {
    ReportException("Cannot encode UTF-8", &e);
  }
}

// ---- Layout of the text ------------------------------------------------------------------

void SetAlignment(TElWind& w, std::uint8_t code) {
  const int n = Current(w);
  const std::uint8_t t = TypeOf(w, n);
  if (n == 0) return;
  try {
    if (t == ctText || t == ctSound) {
      TCommandStore store(w);
      TComponentData& data = w.ComponentData();
      data.SetAlignment(n, code);
      if (TComponentControl* memo = Memo(w, n)) memo->SetAlignment(code);
      if (TComponentControl* control = w.Components().Control(n)) control->SetAlignment(code);
      SetCollectionOption(w.Database(), CollectionOptions().textAlign, code);
      w.SetModified(kModifiedOwn);
      return;
    }
    if (!CheckFormatted(w, n, "aligned")) return;
    TCommandStore store(w);
    if (t == ctRTF) {
      ToEditing(w, n);
      if (TComponentControl* control = w.Components().Control(n))
        control->HtmlCommand(code == 0 ? THtmlCommand::AlignLeft
                             : code == 1 ? THtmlCommand::AlignRight
                                         : THtmlCommand::AlignCenter);
    } else if (t == ctHTML) {
      TComponentControl* view = SelectionControl(w, n);
      if (!view) return;
      const THtmlCommand command =
          code == 0 ? THtmlCommand::AlignLeft : code == 1 ? THtmlCommand::AlignRight : THtmlCommand::AlignCenter;
      // A text only shown is edited for the command alone and shown again after it; the
      // place the user selected in it stays the place aligned.
      int start = 0, length = 0;
      const bool keepSelection = StateOf(w, n) != emEditing && view->HtmlSelection(start, length);
      TTemporaryEditing editing(w, n);
      if (keepSelection) view->SetHtmlSelection(start, length);
      view->HtmlCommand(command);
      if (code != 2 && CollectionOptions().useRtl) {
        SetFullHtml(w, n, true, true);
        view->SetHtmlTextDirection(code == 0 ? "ltr" : "rtl");
      }
    }
    w.SetModified(kModifiedTemplate);
  } catch (const std::exception& e) {
    ReportException("Cannot set alignment", &e);
  }
}

bool IsRtlText(TElWind& w, int n) {
  if (TypeOf(w, n) != ctHTML) return false;
  TComponentControl* view = w.Components().Control(n);
  return view && ConvertCase(Wide(view->HtmlTextDirection()), 0) == u"RTL";
}

void RtlTextClick(TElWind& w) {
  const int n = Current(w);
  if (TypeOf(w, n) != ctHTML) return;
  TCommandStore store(w);
  TTemporaryEditing editing(w, n);
  TComponentControl* view = w.Components().Control(n);
  if (!view) return;
  const bool rtl = IsRtlText(w, n);
  SetFullHtml(w, n, true, true);
  view->SetHtmlTextDirection(rtl ? "ltr" : "rtl");
  view->SetModified(true);
  w.SetModified(kModifiedOwn);
}

void ToggleUseRtl(TElWind& w) { SetCollectionOption(w.Database(), CollectionOptions().useRtl, !CollectionOptions().useRtl); }

void ToggleFullHtml(TElWind& w) {
  const int n = Current(w);
  if (TypeOf(w, n) != ctHTML) return;
  TCommandStore store(w);
  SetFullHtml(w, n, !w.ComponentData().IsFullHTML(n), true);
  w.SetModified(kModifiedTemplate | kModifiedOwn);
}

namespace {

// Puts component n into editing and formats its text; the formatted text is stored as
// the command returns (the component stays in editing).
void FormatText(TElWind& w, int n, THtmlCommand command) {
  TCommandStore store(w);
  ToEditing(w, n);
  TComponentControl* control = SelectionControl(w, n);
  if (!control) return;
  control->HtmlCommand(command);
  w.Components().SaveComponentEditor(n);
}

}  // namespace

void ToggleBullets(TElWind& w, int n) {
  if (n == 0 || !CheckFormatted(w, n, "bulleted")) return;
  FormatText(w, n, THtmlCommand::Bullets);
}

void ToggleNumbering(TElWind& w, int n) {
  if (n == 0 || !CheckFormatted(w, n, "numbered")) return;
  FormatText(w, n, THtmlCommand::Numbering);
}

void IndentText(TElWind& w, int n, bool indent) {
  if (n == 0) return;
  if (TypeOf(w, n) != ctHTML) {
    ReportError("Only HTML components support indent commands");
    return;
  }
  FormatText(w, n, indent ? THtmlCommand::Indent : THtmlCommand::Outdent);
}

void SetScript(TElWind& w, bool superscript) {
  const int n = Current(w);
  if (TypeOf(w, n) != ctHTML) return;
  FormatText(w, n, superscript ? THtmlCommand::Superscript : THtmlCommand::Subscript);
}

// ---- Files and texts ------------------------------------------------------------------------

void ViewSource(TElWind& w) {
  const int n = Current(w);
  if (AccessMode() != amFull || n == 0) return;
  std::string path;
  try {
    const std::uint8_t t = TypeOf(w, n);
    if (t == ctScript) {
      if (auto& edit = TextCommandWindows().editScript) edit(n);
      return;
    }
    if (t != ctText && t != ctRTF && t != ctHTML) return;
    w.SetComponentState(n, emPresentation);
    std::string name;
    w.Components().GetComponentFile(n, true, path, name);
    if (path.empty()) {
      if (t == ctHTML) Inform("No file has been linked or imported");
      return;
    }
    // The edited copy comes back at the next reload of the component.
    w.SetPendingReload();
    w.RequestReload(false);
    int result = Desktop().EditDocument(path);
    if (result == kShellNoAssociation) result = Desktop().OpenDocument(path);
    if (result <= 32) throw std::runtime_error("The text editor could not be started");
  } catch (const std::exception& e) {
    ReportException("Cannot view the source file " + path, &e);
  }
}

void CopyPath(TElWind& w) {
  const int n = Current(w);
  const std::uint8_t t = TypeOf(w, n);
  if (!(t == ctImage || t == ctSound || t == ctVideo || t == ctScript || t == ctBinary || t == ctHTML || t == ctOLE))
    return;
  try {
    std::string path;
    std::string name;
    if (t == ctOLE) {
      TRegistry* registry = w.ComponentData().GetComponentRegistry(n);
      const std::int32_t member = w.ComponentData().GetOLEMember(n);
      if (registry && member > 0) MemberFile(w.Database(), *registry, member, 2, path);
    } else {
      TRegistry* texts = w.Database().GetRegistry(rkText);
      const std::int32_t member = w.ComponentData().GetTextMember(n);
      // A text member without a file of its own has no path: nothing is written for it.
      if (t != ctHTML || (texts && member > 0 && texts->GetMemberFormat(member) == mfHtml))
        w.Components().GetComponentFile(n, false, path, name);
    }
    SetClipboardText(Utf8ToWide(path));  // paths are UTF-8 bytes
  } catch (const std::exception& e) {
    ReportException("Cannot copy the path", &e);
  }
}

namespace {
// The element's texts, in UTF-8; the clipboard's copy ends with the closing line.
std::string ElementTexts(TElWind& w, bool qaOnly, bool closingLine) {
  w.SaveEditors();
  TComponentData& data = w.ComponentData();
  bool answerText = false;
  for (int k = 1; k <= data.ComponentCount(); ++k) {
    const std::uint8_t t = data.GetComponentType(k);
    if ((IsMemoType(t) || t == ctRTF || t == ctHTML) && data.IsAnswerComponent(k)) answerText = true;
  }
  const bool all = !(qaOnly && answerText);
  const std::vector<std::string> lines = ComponentsToUtf8Texts(data, all);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  if (!closingLine) return text;
  return text + std::string(25, '=') + "ElNo=" + std::to_string(w.DisplayedElement()) + std::string(25, '=') + "\r\n";
}
}  // namespace

std::string ElementTextsForClipboard(TElWind& w, bool qaOnly) { return ElementTexts(w, qaOnly, true); }
std::string GetElementTexts(TElWind& w, bool qaOnly) { return ElementTexts(w, qaOnly, false); }

void CopyTextsToClipboard(TElWind& w, bool qaOnly) {
  try {
    // Built in UTF-8 to the end: the clipboard carries every letter whole.
    SetClipboardText(Utf8ToWide(ElementTextsForClipboard(w, qaOnly)));
  } catch (const std::exception& e) {
    ReportException("Error copying element texts to clipboard", &e);
  }
}

bool HasPhoneticWords(TElWind& w) {
  TTwinRegistries* pair = w.Database().PhoneticPair();
  return pair && pair->Source() && pair->Source()->GetMemberCount() > 0;
}

void CopyTranscription(TElWind& w) {
  TTwinRegistries* pair = w.Database().PhoneticPair();
  if (!pair) {
    ReportError("MICopyTranscriptionClick called with PhoneticRegistry=nil");
    return;
  }
  const int n = Current(w);
  if (n == 0) return;
  try {
    TWaitCursor wait;
    // The component's own text comes back in place of a translation or transcription
    // shown, and what its editor holds is stored, before the text is transcribed.
    w.Translation().RestoreComponentText(n, true);
    w.Components().SaveComponentEditor(n);
    bool closedSource = false, closedTranscription = false;
    pair->OpenFiles(closedSource, closedTranscription);
    const std::string transcription = pair->TranscribeText(Ansi(w.GetComponentText(n)));
    pair->CloseFiles(closedSource, closedTranscription);
    SetClipboardText(Wide(transcription));
  } catch (const std::exception& e) {
    ReportException("Cannot copy the transcription", &e);
  }
}

// ---- Units ------------------------------------------------------------------------------------

void ConvertUnits(TElWind& w, std::uint8_t code) {
  try {
    const int n = SelectionComponent(w);
    const std::u16string selected = GetSelectedText(w);
    if (selected.empty()) {
      Inform("Selection is empty");
      return;
    }
    std::string result, error;
    if (!ConvertUnitText(code, Ansi(selected), result, error)) {
      ReportError(error);
      return;
    }
    InsertProcessedText(w, n, Wide(result), kProcessedUnits);
  } catch (const std::exception& e) {
    ReportException("Cannot convert units", &e);
  }
}

void TimeToSpeed(TElWind& w) {
  try {
    const int n = SelectionComponent(w);
    const std::u16string selected = GetSelectedText(w);
    double hours = 0;
    if (!TimeTextToHours(Ansi(selected), hours) || hours <= 0) {
      ReportError(WrongTimeMessage(Ansi(selected)));
      return;
    }
    double distance = 1;
    if (!GetValue("Distance covered in " + FormatFloat("0", hours) + " hours", distance, 5, 0, 1000000)) return;
    if (TypeOf(w, n) == ctHTML) {
      // In HTML the text follows the selected time; elsewhere it takes the time's place.
      int start = 0, length = 0;
      GetTextSelection(w, n, start, length);
      SelectText(w, n, start + length, 0);
    }
    InsertProcessedText(w, n, Wide(SpeedText(distance, hours)), kProcessedUnits);
  } catch (const std::exception& e) {
    ReportException("Cannot compute the speed", &e);
  }
}

// ---- Spelling -------------------------------------------------------------------------------------

std::vector<std::pair<int, int>> SpellingWords(const std::u16string& text, const std::vector<int>& breaks) {
  const auto wordChar = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 127;
  };
  const auto isBreak = [&breaks](int at) { return std::find(breaks.begin(), breaks.end(), at) != breaks.end(); };
  std::vector<std::pair<int, int>> words;
  const int size = static_cast<int>(text.size());
  for (int i = 0; i < size;) {
    if (!wordChar(text[static_cast<std::size_t>(i)])) {
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < size && wordChar(text[static_cast<std::size_t>(end)]) && !isBreak(end)) ++end;
    words.emplace_back(i, end - i);
    i = end;
  }
  return words;
}

void SpellCheckComponent(TElWind& w, int n) {
  const std::uint8_t t = TypeOf(w, n);
  if (!(IsMemoType(t) || t == ctRTF || t == ctHTML)) return;
  TTextCommandWindows& windows = TextCommandWindows();
  try {
    // The progress box shows how far the check has come and takes a cancel between words;
    // it is up while the engine is opened.
    TProgressBox progress;
    progress.Start("Spell-checking", static_cast<std::int64_t>(w.GetComponentText(n).size()));
    progress.ShowText("Connecting to MS Office Spellchecker");
    std::string error;
    const std::string language = CollectionOptions().spellingLanguage;
    std::unique_ptr<TSpellEngine> engine =
        windows.openSpellEngine ? windows.openSpellEngine(language, error) : OpenHunspell(language, error);
    if (!engine) {
      progress.Finish();
      ReportException("Cannot connected to MS Word", error);
      return;
    }
    SelectText(w, n, 0, 0);
    TComponentControl* control = SelectionControl(w, n);
    if (!control) return;
    const bool html = t == ctHTML;
    // The text in the positions in which the control selects; an HTML text's words end
    // where its paragraphs and lines do.
    std::u16string text;
    std::vector<int> breaks;
    const auto read = [&] {
      if (html) return control->HtmlWordText(text, breaks);
      text = control->Text();
      breaks.clear();
      return true;
    };
    if (!read()) return;
    progress.SetTotal(static_cast<std::int64_t>(text.size()));
    std::vector<std::pair<int, int>> words = SpellingWords(text, breaks);
    TSpellAnswer last = TSpellAnswer::Ignore;
    for (std::size_t next = 0; next < words.size();) {
      const auto [start, length] = words[next++];
      progress.ShowDone(start);
      if (progress.Break()) break;
      const std::u16string word = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
      progress.ShowText(Ansi(word));
      if (engine->Correct(word)) continue;
      // The word is selected where the scan found it, never at another place that has
      // the same letters.
      if (html)
        control->SetHtmlSelection(start, length);
      else
        control->SetTextSelection(start, length);
      TSpellQuery query;
      query.word = word;
      query.suggestions = engine->Suggestions(word);
      if (!query.suggestions.empty()) query.replacement = query.suggestions.front();
      // The box makes way for the spelling dialog and comes back for the rest of the text.
      progress.SetHidden(true);
      last = windows.spellDialog ? windows.spellDialog(query) : TSpellAnswer::Cancel;
      progress.SetHidden(false);
      if (last == TSpellAnswer::Cancel) break;
      if (last == TSpellAnswer::Change && !query.replacement.empty()) {
        // The replacement is text: in an HTML document its characters stand for themselves.
        SetSelectedText(w, n, html ? EscapeHtmlText(query.replacement) : query.replacement);
        // The scan goes on after the replacement, in the text as it now stands.
        control = SelectionControl(w, n);
        if (!control || !read()) break;
        words = SpellingWords(text, breaks);
        const int resume = start + static_cast<int>(query.replacement.size());
        next = 0;
        while (next < words.size() && words[next].first < resume) ++next;
        progress.SetTotal(static_cast<std::int64_t>(text.size()));
      }
    }
    SelectText(w, n, 0, 0);
    progress.Finish();
    if (last != TSpellAnswer::Cancel) Inform("Spelling check complete");
    w.SetComponentState(n, emPresentation);
  } catch (const std::exception& e) {
    ReportException("Error checking spelling", &e);
  }
}

// ---- The spell pad ---------------------------------------------------------------------------------

bool SpellPadMatches(const std::u16string& typed, const std::u16string& stored, bool caseSensitive) {
  const std::u16string a = caseSensitive ? typed : ConvertCase(typed, 0);
  const std::u16string b = caseSensitive ? stored : ConvertCase(stored, 0);
  return SameTextNormalized(WideToUtf8(a), WideToUtf8(b));
}

bool SpellPadEnter(TElWind& w, int n) {
  if (TypeOf(w, n) != ctSpell || StateOf(w, n) <= emDragging) return false;
  try {
    TComponentControl* control = w.Components().Control(n);
    if (!control) return false;
    const std::u16string typed = control->Text();
    control->SetTextSelection(0, 0);
    if (typed.empty()) return true;
    TTextCommandWindows& windows = TextCommandWindows();
    // A second Enter hides the shown answer.
    if (windows.spellResultShown && windows.spellResultShown()) {
      if (windows.hideSpellResult) windows.hideSpellResult();
      return true;
    }
    const std::u16string stored = w.GetComponentText(n);
    const bool match = SpellPadMatches(typed, stored, w.ComponentData().GetCaseSensitive(n));
    // A default colour is what the pad shows for it (the window's text on the window's
    // colour), taken before the swap: swapped defaults would leave the answer unreadable.
    const auto shown = [](std::int32_t c) { return IsValidColor(c) && c != kColorNone && c != kColorDefault; };
    std::int32_t color = control->Font().Color();
    std::int32_t background = control->Color();
    if (!shown(color)) color = kSystemWindowText;
    if (!shown(background)) background = kSystemWindow;
    if (!match) std::swap(color, background);
    // Graded first: the graded mode hides the answer box of the last answer, not this one.
    w.GradeTypedAnswer(match ? 4 : 2);
    if (windows.showSpellResult) windows.showSpellResult(n, stored, color, background);
    control->SetText(Utf8ToWide(TrimChars(WideToUtf8(typed), "\r\n ")));
  } catch (const std::exception& e) {
    ReportException("Error checking the typed answer", &e);
  }
  return true;
}

// ---- Search ---------------------------------------------------------------------------------------------

namespace {

// The element window's search state: the text last searched, the options of the dialog
// for texts and RTF, the component being searched.
struct TTextSearch {
  std::u16string last;
  std::uint16_t options = frDown;
  int component = 0;
};
TTextSearch& TextSearch() {
  static TTextSearch search;
  return search;
}

constexpr std::uint32_t kSearchableTypes = (1u << ctText) | (1u << ctRTF) | (1u << ctHTML);

}  // namespace

void SearchClick(TElWind& w) {
  const int n = Current(w);
  if (n == 0) return;
  const std::uint8_t t = TypeOf(w, n);
  if (t != ctText && t != ctRTF && t != ctHTML) {
    w.EditAllTextComponents();
    return;
  }
  try {
    if (t != ctHTML) ToEditing(w, n);
    OpenTextSearch(w, n);
  } catch (const std::exception& e) {
    ReportException("Error searching text", &e);
  }
}

void OpenTextSearch(TElWind& w, int n) {
  const std::uint8_t t = TypeOf(w, n);
  if (t != ctText && t != ctRTF && t != ctHTML) return;
  w.SetTextSearchFlag(true);
  TTextSearch& search = TextSearch();
  if (t == ctHTML) {
    TComponentControl* view = w.Components().Control(n);
    // The highlights of the last search are stepped through, one per search; past the
    // last one they go and the dialog asks again.
    if (view && view->HtmlHighlighted()) {
      if (StateOf(w, n) == emEditing && view->FindNextHtmlText(search.last)) return;
      view->RemoveHtmlHighlights();
    }
  }
  ToEditing(w, n);
  search.component = n;
  SearchState().searchKind = t == ctHTML ? skComponentHtml : skComponentText;
  TTextCommandWindows& windows = TextCommandWindows();
  if (!windows.openSearchDialog) return;
  TElWind* window = &w;
  const std::int32_t element = w.DisplayedElement();
  windows.openSearchDialog(search.last, search.options, t != ctHTML,
                           [window, element, n](const std::u16string& text, std::uint16_t options) {
                             // The dialog may outlive the element it was opened on.
                             if (window->DisplayedElement() != element) {
                               CloseTextSearch(*window);
                               return;
                             }
                             TextSearchFind(*window, n, text, options);
                           });
}

bool CloseTextSearch(TElWind& w) {
  TTextCommandWindows& windows = TextCommandWindows();
  if (!windows.closeSearchDialog || !windows.closeSearchDialog()) return false;
  w.SetDefaultFocus();
  return true;
}

void FindTextInArticle(TElWind& w) {
  if (w.DisplayedElement() == 0) return;
  const int n = w.Components().FindTextComponent(Current(w), kSearchableTypes);
  if (n == 0) {
    Inform("This element does not contain texts that can be searched");
    return;
  }
  OpenTextSearch(w, n);
}

void TextSearchFind(TElWind& w, int n, const std::u16string& text, std::uint16_t options) {
  try {
    const std::uint8_t t = TypeOf(w, n);
    if (text.empty() || (t != ctText && t != ctRTF && t != ctHTML)) return;
    TTextSearch& search = TextSearch();
    search.last = text;
    SearchState().wideSearchText = text;
    ToEditing(w, n);
    TComponentControl* control = SelectionControl(w, n);
    if (!control) return;
    bool found = false;
    if (t == ctHTML) {
      found = control->HighlightHtmlText(text, false);
      if (found) {
        // The dialog goes; the search runs again from the start of the text and selects
        // the first highlight.
        control->SetHtmlSelection(0, 0);
        CloseTextSearch(w);
        FindTextInArticle(w);
        return;
      }
    } else {
      search.options = options;
      int start = 0, length = 0;
      control->TextSelection(start, length);
      found = FindNextInText(control->Text(), text, options, start, length);
      if (found) control->SetTextSelection(start, length);
    }
    if (!found) {
      Inform("Search string not found: \"" + WideToUtf8(text) + "\"\r\n\r\n" + DescribeForSearch(w, n) + "\r\n" +
             w.Database().DescribeElement(w.DisplayedElement()));
      w.SetDefaultFocus();
    }
  } catch (const std::exception& e) {
    ReportException("Error searching text", &e);
  }
}

bool FindNextInText(const std::u16string& text, const std::u16string& find, std::uint16_t options, int& selStart,
                    int& selLength) {
  // A hit never overlaps the selection: down it begins at or after the selection's end, up
  // it ends at or before the selection's start. From a caret, "aa" is found one place on
  // inside "aaa". With whole word, down passes over a word that begins at the caret.
  const auto n = static_cast<std::int64_t>(text.size());
  const auto isWord = [&](std::int64_t k) {
    const char16_t c = text[static_cast<std::size_t>(k)];
    return c >= 127 || IsWordCharacter(static_cast<char>(c));
  };
  // The letters are compared here; the walk decides what counts as a whole word.
  const auto matchesAt = [&](std::int64_t k) {
    return OccursAt(text, find, static_cast<TFindOptions>(options & ~frWholeWord), static_cast<std::size_t>(k));
  };
  const std::int64_t at = WalkTextSearch(n, std::max(selStart, 0), std::max(selLength, 0),
                                         static_cast<std::int64_t>(find.size()), options, isWord, matchesAt);
  if (at < 0) return false;
  selStart = static_cast<int>(at);
  selLength = static_cast<int>(find.size());
  return true;
}

}  // namespace qv
