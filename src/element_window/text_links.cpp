// The hyperlinks of the element window's components (text_commands.h): links in an HTML
// text to a web address, an element, a registry member or a file, and the hyperlink of a
// component to an element.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "collection/database.h"
#include "collection/filespace.h"
#include "element_window/command_store.h"
#include "element_window/component_windows.h"
#include "element_window/element_history.h"
#include "element_window/element_window.h"
#include "element_window/text_commands.h"
#include "element_window/text_commands_internal.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/element_names.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

namespace qv {

using namespace text_detail;

std::u16string HyperlinkAnchor(const std::u16string& address, const std::u16string& text) {
  // The anchor shows the selected text as it stands ("<" and "&" are letters of it); a
  // quote in the address, which would end the attribute, is written as the address
  // escape that means it.
  std::u16string shown = text;
  HtmlEscapeWide(shown);
  std::u16string href = address;
  WideReplaceAllEx(href, u"\"", u"%22", frMatchCase);
  return u"<a href=\"" + href + u"\">" + shown + u"</a>";
}

void InsertHyperlink(TElWind& w, int n, const std::u16string& address) {
  if (TypeOf(w, n) != ctHTML) return;
  ToEditing(w, n);
  TComponentControl* view = w.Components().Control(n);
  if (!view) return;
  std::u16string text = view->HtmlSelectedText();
  if (text.empty()) text = u"Link";
  TCommandStore store(w);
  view->HtmlCommand(THtmlCommand::PasteHtml, HyperlinkAnchor(address, text));
  // The text with its new link is stored as the command returns.
  w.Components().SaveComponentEditor(n);
}

std::u16string ElementLinkAddress(std::int32_t element) {
  return u"QuelvaronElementNo=(" + Wide(std::to_string(element)) + u")";
}

namespace {

// The typed address as one of the program's own internal addresses ("QuelvaronElementNo=(2)"),
// its key in the letter case the program writes, when it is one, also behind "http://" (which
// would send it to the web); "" when it is none. The web engine would take "http://" and the
// key for a host and lower-case it: such a link could lead nowhere.
std::u16string InternalAddressOf(const std::u16string& typed) {
  std::u16string address = Utf8ToWide(Trim(WideToUtf8(typed)));
  const std::u16string web = u"HTTP://";
  if (ConvertCase(address.substr(0, web.size()), 0) == web) address.erase(0, web.size());
  const std::u16string upper = ConvertCase(address, 0);
  for (const char* key : {kElementNoKey, kElementTitleKey, kRegistryMemberKey, kSlotFileKey}) {
    const std::u16string wide = Utf8ToWide(key);
    if (upper.compare(0, wide.size(), ConvertCase(wide, 0)) == 0) return wide + address.substr(wide.size());
  }
  return {};
}

}  // namespace

std::u16string WebAddressOf(const std::u16string& typed) {
  if (std::u16string internal = InternalAddressOf(typed); !internal.empty()) return internal;
  if (ConvertCase(typed, 0).find(u"HTTP:/") != std::u16string::npos) return typed;
  // An address that names its own scheme ("https://", "ftp://", "mailto:") stays as it is:
  // "http://" in front of it would make a link that leads nowhere.
  // A scheme is a letter, then letters, digits, "+", "-" or ".".
  const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  const auto schemeChar = [&](char16_t c) {
    return letter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
  };
  std::size_t end = 0;
  if (!typed.empty() && letter(typed[0]))
    while (end < typed.size() && schemeChar(typed[end])) ++end;
  if (end > 0 && end < typed.size() && typed[end] == u':' &&
      (typed.compare(end, 3, u"://") == 0 || ConvertCase(typed.substr(0, end), 0) == u"MAILTO"))
    return typed;
  return u"http://" + typed;
}

void LinkToUrlClick(TElWind& w) {
  std::string address = kHomeAddress;
  if (!MessageBoxes().InputQuery("World Wide Web Address", "Input URL", address, TTextForm::Utf8)) return;
  InsertHyperlink(w, Current(w), WebAddressOf(Utf8ToWide(address)));
}

void LinkToElementNoClick(TElWind& w) {
  const int n = Current(w);
  std::int32_t proposal = TextToInt(Ansi(GetSelectedText(w)));
  if (proposal == 0) proposal = TextToInt(Ansi(ClipboardText()));
  // The back list is newest first: its first entry is the element visited last.
  if (proposal == 0 && w.History() && w.History()->BackCount() > 0) proposal = w.History()->BackAt(1);
  if (proposal == 0) proposal = 1;
  const auto& ask = TextCommandWindows().askElementNumber;
  const std::int32_t chosen = ask ? ask(proposal) : 0;
  if (chosen <= 0) return;
  InsertHyperlink(w, n, ElementLinkAddress(chosen));
}

void InsertElementLinkClick(TElWind& w) {
  const int n = Current(w);
  const std::int32_t element = w.DisplayedElement();
  auto& pick = TextCommandWindows().pickElement;
  if (!pick || n == 0) return;
  TElWind* window = &w;
  pick(12, 0, [window, n, element](std::int32_t picked) {
    try {
      TElWind& w = *window;
      if (w.DisplayedElement() != element) {
        Inform("The element has changed:\r\nExpected: " + w.Database().DescribeElement(element) + "\r\n" +
               "Found:    " + w.Database().DescribeElement(w.DisplayedElement()));
        return;
      }
      w.BringWindowToFront();
      InsertHyperlink(w, n, ElementLinkAddress(picked));
      w.KeepSelectionAtReturn();
    } catch (const std::exception& e) {
      ReportException("Cannot set a new text hyperlink", &e);
    }
  });
}

namespace {

// The registry window of the kind asks for a member; the accepted member is put into
// the current component (the element shown again when it changed).
void RequestRegistryMember(TElWind& w, std::uint8_t kind, std::function<void(TElWind&, int, std::int32_t)> insert) {
  const int n = Current(w);
  const std::int32_t element = w.DisplayedElement();
  auto& request = TextCommandWindows().requestMember;
  if (!request || n == 0) return;
  TElWind* window = &w;
  request(kind, [window, n, element, insert](std::int32_t member) {
    TElWind& w = *window;
    if (w.DisplayedElement() != element) {
      Inform("The linking element has changed:\r\nExpected: " + w.Database().DescribeElement(element) + "\r\n" +
             "Found:    " + w.Database().DescribeElement(w.DisplayedElement()));
      w.GoToElement(element);
    }
    insert(w, n, member);
    w.KeepSelectionAtReturn();
  });
}

// The same with an anchor made of the accepted member.
void RequestRegistryLink(TElWind& w, std::uint8_t kind,
                         std::function<std::u16string(TElWind&, std::int32_t)> address) {
  RequestRegistryMember(w, kind, [address](TElWind& w, int n, std::int32_t member) {
    const std::u16string target = address(w, member);
    if (!target.empty()) InsertHyperlink(w, n, target);
  });
}

}  // namespace

void LinkToTextRegistryClick(TElWind& w) {
  RequestRegistryLink(w, rkText, [](TElWind&, std::int32_t member) {
    return u"QuelvaronRegistryMember=(" + Wide(std::to_string(member)) + u",text)";
  });
}

void LinkToRegistryScriptClick(TElWind& w) {
  RequestRegistryLink(w, rkScript, [](TElWind& w, std::int32_t member) -> std::u16string {
    TRegistry* scripts = w.Database().GetRegistry(rkScript);
    const std::int32_t slot = scripts ? scripts->GetFilespaceSlot(member) : 0;
    if (slot <= 0) {
      ReportError("This script has no file");
      return {};
    }
    return u"QuelvaronSlotFile=(" + Wide(std::to_string(slot)) + u")";
  });
}

void LinkToRegistryImageClick(TElWind& w) {
  RequestRegistryMember(w, rkImage, [](TElWind& w, int n, std::int32_t member) { InsertHtmlImageLink(w, n, member); });
}

void InsertHtmlImageLink(TElWind& w, int n, std::int32_t member) {
  TCommandStore store(w);
  static constexpr std::string_view kMarker = "<b>QuelvaronInsertHTMLImageLink</b>";
  try {
    if (TypeOf(w, n) != ctHTML || member <= 0) return;
    TDatabase& db = w.Database();
    TRegistry* texts = db.GetRegistry(rkText);
    TRegistry* images = db.GetRegistry(rkImage);
    if (!texts || !images || images->IsDeleted(member)) return;
    ToEditing(w, n);
    TComponentControl* view = w.Components().Control(n);
    if (!view) return;
    view->HtmlCommand(THtmlCommand::PasteHtml, Wide(std::string(kMarker)));
    w.SaveEditors();
    // The picture's file as seen from the folder of the text's HTML file.
    std::int32_t text = w.ComponentData().GetTextMember(n);
    std::string file;
    if (text <= 0 || GetMemberFile(db, *texts, text, fmSearch, file, false) != mfsFound) {
      ReportError("The HTML text has no file");
      return;
    }
    const std::string source = FileSpaceRelativePath(texts->GetFilespaceSlot(text), images->GetFilespaceSlot(member)) +
                               "." + MemberFileExtension(rkImage, images->GetMemberFormat(member));
    std::string html = ReadTextFile(file);
    const std::string tag = "<img src=\"" + source + "\">";
    const std::string upper = UpperCase(html);
    const std::string marker = UpperCase(std::string(kMarker));
    std::string linked;
    std::size_t from = 0;
    for (std::size_t at = upper.find(marker); at != std::string::npos; at = upper.find(marker, from)) {
      linked += html.substr(from, at - from) + tag;
      from = at + marker.size();
    }
    linked += html.substr(from);
    if (linked != html && !WriteStringToTextFile(file, linked)) return;
    // The text's member was named while the marker stood in the text: its name, and the
    // title that follows it, take the picture in the marker's place (its mark in a name
    // that marks its first picture, nothing in a plain one).
    std::int32_t named = text;
    std::u16string name = texts->GetMemberText(named);
    const std::u16string word = u"QuelvaronInsertHTMLImageLink";
    const bool marks = w.ComponentData().IsFullHTML(n) && name.find(u"[img ") == std::u16string::npos;
    bool renamed = false;
    for (std::size_t at = name.find(word); at != std::u16string::npos; at = name.find(word, at)) {
      const std::u16string mark = marks && !renamed ? Utf8ToWide("[img " + source + "]") : u"";
      name.replace(at, word.size(), mark);
      at += mark.size();
      renamed = true;
    }
    if (renamed) {
      texts->RenameMember(text, WideToUtf8(name), false);
      w.AdjustTitle();
    }
    w.Components().ReloadComponent(n);
  } catch (const std::exception& e) {
    ReportException("Cannot link the registry image", &e);
  }
}

void LinkToHtmlFileClick(TElWind& w) {
  auto& choose = TextCommandWindows().chooseHtmlFile;
  if (!choose) return;
  const std::string file = choose();
  // A cancelled choice leaves the text alone.
  if (file.empty()) return;
  InsertHyperlink(w, Current(w), Wide(file));
}

void SetHyperlink(TElWind& w, int n, std::int32_t element) {
  TComponentData& data = w.ComponentData();
  if (n < 1 || n > data.ComponentCount()) return;
  if (data.GetHyperlink(n) == element) return;
  TCommandStore store(w);
  data.SetHyperlink(n, element);
  w.SetModified(kModifiedOwn);
  w.Components().SetComponentCursor(n);
}

void SetNewHyperlink(TElWind& w, std::int32_t element, int n, std::int32_t target) {
  try {
    if (w.DisplayedElement() != element) w.GoToElement(element);
    SetHyperlink(w, n, target);
    w.SetComponentState(n, emPresentation);
    w.BringWindowToFront();
  } catch (const std::exception& e) {
    ReportException("Cannot set a new hyperlink", &e);
  }
}

void HyperlinkClick(TElWind& w) {
  const int n = Current(w);
  auto& pick = TextCommandWindows().pickElement;
  if (n == 0 || !pick) return;
  const std::int32_t element = w.DisplayedElement();
  TElWind* window = &w;
  // Leaving the contents window afterwards goes back to the layout that stood before it.
  if (auto& push = w.Services().pushLayoutName) push("Contents");
  pick(6, w.ComponentData().GetHyperlink(n),
       [window, element, n](std::int32_t target) { SetNewHyperlink(*window, element, n, target); });
}

void HyperlinkNumberClick(TElWind& w) {
  const int n = Current(w);
  if (n == 0) return;
  int value = 0;
  const std::string selected = TrimChars(Ansi(GetSelectedText(w)), " #");
  if (std::optional<std::int32_t> number = WholeNumberOf(selected)) value = *number;
  if (value == 0) value = w.ComponentData().GetHyperlink(n);
  for (;;) {
    if (!GetIntValue("Input hyperlink", value, 0, w.Database().GetElementCount())) return;
    if (value != 0 && w.Database().IsDeleted(value)) {
      Inform("Element #" + std::to_string(value) + " has been deleted");
      continue;
    }
    break;
  }
  SetHyperlink(w, n, value);
  w.SetComponentState(n, emPresentation);
}

void DeleteHyperlinkClick(TElWind& w) {
  const int n = Current(w);
  if (n == 0) return;
  const std::int32_t h = w.ComponentData().GetHyperlink(n);
  if (h == 0) return;
  if (AskYesNo("Delete hyperlink?\r\nComponent: " + w.Components().DescribeComponent(n) + "\r\nHyperlink: " +
               WideToUtf8(w.Database().GetTitleText(h))) != idYes)
    return;
  SetHyperlink(w, n, 0);
  w.SetComponentState(n, emPresentation);
}

}  // namespace qv
