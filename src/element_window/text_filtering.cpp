// The element window's Filter command (the RTF and HTML filters on a component, with
// their option dialogs) and the stylesheets of HTML components.
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/learning_queues.h"
#include "element_window/command_store.h"
#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/reading.h"
#include "element_window/text_commands.h"
#include "exchange/article_cleanup.h"
#include "foundation/access_mode.h"
#include "foundation/code_filters.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/component_geometry.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// The captions of the RTF filter letters "TWBASHRD" and of the HTML filter letters
// "TOFPCYBSIX", in the order of the letters.
constexpr const char* kRtfCaptions[] = {"Tables", "White font",      "Bullets",            "Tabs",
                                        "Multiple spaces", "Hyperlinks", "All angle brackets!", "Display size gain"};
constexpr const char* kHtmlCaptions[] = {"Remove Tables", "Bulletize Tables", "Fonts",   "Spacing", "Comments",
                                         "Styles",        "Buttons",          "Scripts", "Frames",  "XML"};

// Letters as a check list (upper case checked) and back.
std::vector<bool> ChecksOf(const std::string& letters) {
  std::vector<bool> checks;
  for (char c : letters) checks.push_back(std::isupper(static_cast<unsigned char>(c)) != 0);
  return checks;
}
std::string LettersOf(const std::string& letters, const std::vector<bool>& checks) {
  std::string result = letters;
  for (std::size_t k = 0; k < result.size() && k < checks.size(); ++k)
    result[k] = static_cast<char>(checks[k] ? std::toupper(static_cast<unsigned char>(result[k]))
                                            : std::tolower(static_cast<unsigned char>(result[k])));
  return result;
}

}  // namespace

void TElWind::FilterSource() {
  // The editors, the filtered text and the element's link to it: one store operation.
  TCommandStore store(*this);
  try {
    if (AccessMode() != amFull) return;
    TComponentData& data = ComponentData();
    int n = currentComponent_;
    const auto typeOf = [&](int k) { return k > 0 && k <= components_->GetComponentNo() ? data.GetComponentType(k) : 0; };
    if (typeOf(n) != ctRTF && typeOf(n) != ctHTML) {
      n = components_->FindTextComponent(1, 1u << ctHTML);
      if (n == 0) return;
      components_->SetCurrentComponent(n);
    }
    const int dropped = view_.RemovePendingMessages(UM_FILTERSOURCE);
    for (int i = 0; i < dropped; ++i) view_.Beep(false);
    components_->SaveEditors();
    TRegistry* texts = db_.GetRegistry(rkText);
    const std::int32_t member = data.GetTextMember(n);
    const std::uint8_t format = texts && member > 0 ? texts->GetMemberFormat(member) : 0;
    if (format == mfRtf) {
      if (typeOf(n) == ctRTF) FilterRTFComponent(n);
      else MessageBoxes().MsgDialogInformation("Cannot filter RTF texts in non-RTF components");
    } else if (format == mfHtml) {
      if (typeOf(n) == ctHTML) FilterHTMLComponent(n);
      else MessageBoxes().MsgDialogInformation("Cannot filter HTML texts in non-HTML components");
    }
    SetDefaultFocus();
  } catch (const std::exception& e) {
    ReportException("Cannot filter the source file", &e);
  }
}

bool TElWind::ChooseRTFFilterOptions() {
  std::string& letters = Settings().rtfFilter;
  if (letters.size() != 8) letters = std::string(kDefaultRtfFilterLetters);
  std::vector<bool> checks = ChecksOf(letters);
  if (!MessageBoxes().Checklist("Select RTF codes to be filtered:",
                                          std::vector<std::string>(std::begin(kRtfCaptions), std::end(kRtfCaptions)),
                                          checks))
    return false;
  letters = LettersOf(letters, checks);
  return true;
}

bool TElWind::ChooseHTMLFilterOptions() {
  std::vector<bool> checks = ChecksOf(std::string(kHtmlFilterDialogLetters));
  if (!MessageBoxes().Checklist("Select HTML codes to be filtered:",
                                          std::vector<std::string>(std::begin(kHtmlCaptions), std::end(kHtmlCaptions)),
                                          checks))
    return false;
  const std::string letters = LettersOf(std::string(kHtmlFilterDialogLetters), checks);
  THtmlFilterOptions& options = HtmlFilterOptions();
  if (letters.find('O') != std::string::npos) {
    std::vector<bool> tableChecks = {true, false};
    if (!MessageBoxes().Checklist("Choose bulletted table options:",
                                            {"Use the first row for column headers", "Add column bullets"},
                                            tableChecks))
      return false;
    options.tableHeaderRow = tableChecks.size() > 0 && tableChecks[0];
    options.tableColumnBullets = tableChecks.size() > 1 && tableChecks[1];
  }
  options.letters = letters;
  return true;
}

void TElWind::FilterRTFComponent(int n) {
  try {
    TComponentControl* control = components_->Control(n);
    const std::size_t before = control ? control->Text().size() : 0;
    int selectionStart = 0, selectionLength = 0;
    GetTextSelection(*this, n, selectionStart, selectionLength);
    // The read-point in this text is taken where the user stands before the text changes.
    if (ComponentData().Parameters().ReadPointComponent == n) SetReadPoint(*this);
    const std::uint8_t state = ComponentData().GetDisplayState(n);
    if (!ChooseRTFFilterOptions()) return;
    TWaitCursor cursor;
    TRegistry* texts = db_.GetRegistry(rkText);
    const std::int32_t member = ComponentData().GetTextMember(n);
    if (!texts || member <= 0) return;
    // The document goes out to the element's temp file, a copy of it beside as it was.
    const std::string file = components_->TempTextFile(n, ".rtf");
    if (!ExtractRTFFile(RtfPoolFile(*texts), texts->GetFilespaceSlot(member), file, texts->GetSlotData(member)))
      return;
    std::string folder;
    GetTempFolder(db_, folder);
    CopyOneFile(file, folder + "/unfiltered.rtf");
    FilterFileInPlace(file, 1, Settings().rtfFilter);
    // Reloading takes the filtered file back as the member's document.
    components_->ReloadComponent(n);
    SelectText(*this, n, selectionStart, selectionLength);
    components_->SetComponentState(n, state);
    const std::size_t after = control && components_->Control(n) == control ? control->Text().size() : before;
    if (Settings().rtfFilter.find('D') != std::string::npos && before >= after)
      MessageBoxes().MsgDialogInformation("File size reduced by " + std::to_string(before - after) + " bytes");
  } catch (const std::exception& e) {
    ReportException("Error filtering RTF file", &e);
  }
}

void TElWind::FilterHTMLComponent(int n) {
  try {
    const std::uint8_t state = ComponentData().GetDisplayState(n);
    int selectionStart = 0, selectionLength = 0;
    if (state == emEditing) GetTextSelection(*this, n, selectionStart, selectionLength);
    if (ComponentData().Parameters().ReadPointComponent == n) SetReadPoint(*this);
    // The edited text gets its selection back when the filtered text is shown again.
    const auto restore = [&] {
      components_->SetComponentState(n, state);
      if (state == emEditing) SelectText(*this, n, selectionStart, selectionLength);
    };
    // An encyclopedia article gets its own clean-up when the user wants it.
    if (GetComponentText(n).find(Cp1252ToWide(std::string(kEncyclopediaMark))) != std::u16string::npos &&
        AskYesNo("Apply Wikipedia filter?") == idYes) {
      TComponentControl* view = components_->Control(n);
      if (!view) return;
      const std::string cleaned = CleanWikipediaArticleHTML(view->HtmlText(true));
      components_->SetComponentState(n, emEditing);
      view->LoadHtmlText(Cp1252ToWide(cleaned));
      view->SetModified(true);
      components_->SaveEditors();
      restore();
      return;
    }
    if (!ChooseHTMLFilterOptions()) {
      SetDefaultFocus();
      return;
    }
    FilterHTMLFile(n);
    restore();
  } catch (const std::exception& e) {
    ReportException("Error filtering HTML file", &e);
  }
}

void TElWind::FilterHTMLFile(int n) {
  try {
    TWaitCursor cursor;
    TRegistry* texts = db_.GetRegistry(rkText);
    std::string path;
    if (!texts || MemberFile(db_, *texts, ComponentData().GetTextMember(n), stSearch, path) != 0) return;
    FilterFileInPlace(path, 2);
    components_->ReloadComponent(n);
  } catch (const std::exception& e) {
    ReportException("Cannot filter HTML text", &e);
  }
}

// ---- Stylesheets ------------------------------------------------------------------------------------

std::int32_t TElWind::GetComponentStyle(int n) {
  TComponentData& data = ComponentData();
  if (n <= 0 || n > components_->GetComponentNo() || data.GetComponentType(n) != ctHTML) return 0;
  return data.GetStyleMember(n);
}

void TElWind::SetComponentStyle(int n, std::int32_t member) {
  TComponentData& data = ComponentData();
  if (n <= 0 || n > components_->GetComponentNo() || data.GetComponentType(n) != ctHTML) return;
  if (data.SetStyleMember(n, member)) SetModified(6);
}

void TElWind::NewStyle() {
  std::int32_t member = 0;
  {
    // The text typed, the style member and the component's new style reach the disk
    // together, before the stylesheet is edited.
    TCommandStore store(*this);
    try {
      const int n = currentComponent_;
      TRegistry* styles = db_.GetRegistry(rkStyle);
      if (n == 0 || !styles || AccessMode() != amFull) return;
      // The name offered, 25 characters of: the component's text (as typed: the editors
      // are stored first); else the element's title unless it is still a default one; else
      // the first text of the element.
      components_->SaveEditors();
      std::u16string proposal = GetComponentText(n);
      if (proposal.empty() && !db_.IsDefaultTitle(displayed_, caption_)) proposal = caption_;
      std::uint8_t first = 0;
      if (proposal.empty()) proposal = FirstTitleText(first);
      std::string name = WideToUtf8(proposal.substr(0, 25));
      if (name.empty()) name = "Stylesheet";
      name += ": " + std::to_string(displayed_) + "." + std::to_string(n);
      if (!MessageBoxes().InputQuery("Stylesheet name", "Input name:", name, TTextForm::Utf8)) return;
      name = Trim(name);
      if (name.empty()) return;
      const std::int32_t slot = db_.AllocateSlot(true);
      if (slot <= 0) return;
      member = styles->AddText(Utf8ToWide(name));
      if (member <= 0) {
        db_.FreeSlot(slot);
        return;
      }
      if (styles->GetFilespaceSlot(member) <= 0) styles->SetFilespaceSlot(member, slot);
      else db_.FreeSlot(slot);
      SetComponentStyle(n, member);
    } catch (const std::exception& e) {
      ReportException("Cannot create a stylesheet", &e);
      return;
    }
  }
  EditStylesheet(member);
}

void TElWind::EditStyle() {
  const int n = currentComponent_;
  if (n == 0) return;
  const std::int32_t member = GetComponentStyle(n);
  if (member > 0) {
    EditStylesheet(member);
    return;
  }
  switch (MessageBoxes().Choices("No stylesheet associated with this component\r\nDo you want to create one?",
                                 {{'D', "Use the default stylesheet"}, {'N', "Create a new stylesheet"}, {'C', "Cancel"}})) {
    case 'D': EditStylesheet(0); break;
    case 'N': NewStyle(); break;
    default: break;
  }
}

void TElWind::DefaultStyle() {
  if (currentComponent_ != 0) {
    // The style registry's use and the element's data (with its template) reach the disk
    // together: a program killed in between leaves no use the component does not have.
    TCommandStore store(*this);
    SetComponentStyle(currentComponent_, 0);
  }
  RefreshElement();
}

void TElWind::LinkStyle() {
  const int n = currentComponent_;
  auto& request = TextCommandWindows().requestMember;
  auto& linked = TextCommandWindows().requestLinkedMember;
  // Linking changes the element's data: a command of full access.
  if ((!request && !linked) || n == 0 || AccessMode() != amFull || ComponentData().GetComponentType(n) != ctHTML)
    return;
  // The style registry starts on the component's style; the one accepted is linked and
  // the element shown again.
  const std::int32_t initial = ComponentData().GetStyleMember(n);
  if (linked)
    linked(rkStyle, initial, ComponentLinkAnswer(*this, n, rkStyle, initial));
  else
    request(rkStyle, ComponentLinkAnswer(*this, n, rkStyle, initial));
}

void TElWind::EditStylesheet(std::int32_t member) {
  try {
    const std::string file = GetStylesheetFile(db_, member);
    TRegistry* styles = db_.GetRegistry(rkStyle);
    std::int32_t shown = member;
    const std::string name = member > 0 && styles ? styles->GetMemberShortText(shown) : "Default stylesheet";
    if (services_.editStylesheet) services_.editStylesheet(name, file);
    RefreshElement();
  } catch (const std::exception& e) {
    ReportException("Cannot edit stylesheet", &e);
  }
}

void TElWind::ShowComponentMenu(int n, int x, int y) {
  try {
    // The component menu is a tool of full access, and not of the simplified translated
    // interface of the first two levels.
    if (AccessMode() != amFull || UsesTranslatedInterface()) return;
    if (n < 1 || n > componentData_->ComponentCount()) {
      MessageBoxes().MsgDialogInformation("To add new compontents use Edit : Component");
      view_.SetComponentMenuOn(false);
      return;
    }
    currentComponent_ = static_cast<std::uint8_t>(n);
    // Without a point (a key, a button) the menu opens at the component's corner.
    if (x == 0 && y == 0) {
      const TComponentRect r = GetComponentRect(*componentData_, n);
      x = r.Left;
      y = r.Top;
    }
    view_.PopupComponentMenu(n, x, y);
  } catch (const std::exception& e) {
    ReportException("Error opening component pop-up menu", &e);
  }
}

}  // namespace qv
