// References, citations and mail of the element window (references.h).
#include "element_window/references.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <stdexcept>
#include <utility>
#include <vector>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/element_window.h"
#include "element_window/reading.h"
#include "element_window/text_commands.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "foundation/text_search.h"
#include "foundation/version.h"
#include "exchange/html_export.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry_kinds.h"
#include "foundation/settings.h"

namespace qv {

namespace {

constexpr const char* kCrLf = "\r\n";

void Inform(const std::string& text) { MessageBoxes().MsgDialogInformation(text); }

std::string TrimBlanks(const std::string& text) { return TrimChars(text, " \t\r\n"); }

// Removes every part in square brackets and in angle brackets.
std::string WithoutBrackets(const std::string& text) {
  std::string out;
  int square = 0, angle = 0;
  for (char c : text) {
    if (c == '[') ++square;
    else if (c == ']' && square > 0) --square;
    else if (c == '<') ++angle;
    else if (c == '>' && angle > 0) --angle;
    else if (square == 0 && angle == 0) out += c;
  }
  return TrimBlanks(out);
}

// The address after "[mailto:" up to "]" or a blank, or after "Reply-To: <" up to ">".
std::string AddressIn(const std::string& text) {
  std::string address;
  std::size_t at = FindTextFrom(text, "[MAILTO:");
  if (at != std::string::npos) {
    at += 8;
    std::size_t end = at;
    while (end < text.size() && text[end] != ']' && text[end] != ' ') ++end;
    address = text.substr(at, end - at);
  }
  at = FindTextFrom(text, "Reply-To: <");
  if (at != std::string::npos) {
    at += 11;
    const std::size_t end = text.find('>', at);
    if (end != std::string::npos) address = text.substr(at, end - at);
  }
  return TrimBlanks(address);
}

// Every tag that ends a line in the HTML view (a line break, and the start or the end of a
// paragraph, a division, a list item, a heading and the other blocks) made CR LF: the HTML
// view stores a line typed with Enter as a block of its own.
std::string BlockEndsToLineEnds(const std::string& html) {
  const auto endsLine = [](const std::string& name) {
    return IsHtmlLineBlock(name) || name == "br" || name == "p" || name == "td" || name == "th";
  };
  std::string out;
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] == '<') {
      std::size_t name = i + 1;
      if (name < html.size() && html[name] == '/') ++name;
      std::size_t end = name;
      while (end < html.size() && std::isalnum(static_cast<unsigned char>(html[end]))) ++end;
      const std::size_t close = html.find('>', end);
      if (end > name && close != std::string::npos && endsLine(LowerCase(html.substr(name, end - name)))) {
        out += kCrLf;
        i = close + 1;
        continue;
      }
    }
    out += html[i++];
  }
  return out;
}

// The value of `tag` in the text, else in the member's text.
std::string TagIn(const std::string& text, const std::string& member, const std::string& tag, bool utf8) {
  std::string value = GetTagValue(text, tag, utf8);
  if (value.empty()) value = GetTagValue(member, tag, utf8);
  return value;
}

// The text after `opener` up to `closer` (exact case, the first occurrence), trimmed.
std::string Between(const std::string& text, const std::string& opener, const std::string& closer) {
  const std::size_t at = text.find(opener);
  if (at == std::string::npos) return {};
  const std::size_t from = at + opener.size();
  const std::size_t end = text.find(closer, from);
  return TrimBlanks(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
}

// The element's title in a line of the HTML reference text: as the user gave it, labels
// and all, written as HTML text (escaped, letters beyond ASCII as references). The title
// is plain text: a "<" in it is a letter, never the start of a tag.
std::string HtmlTitleOf(TDatabase& db, std::int32_t n) { return WideToHtmlEntities(EscapeHtmlText(db.GetTitleText(n))); }

// The first year 1900..1999 or 2000..2098 in the text.
std::string FirstYear(const std::string& text) {
  for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
    if (i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1]))) continue;
    bool digits = true;
    for (std::size_t k = 0; k < 4; ++k) digits = digits && std::isdigit(static_cast<unsigned char>(text[i + k]));
    if (!digits || (i + 4 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 4])))) continue;
    const int year = std::stoi(text.substr(i, 4));
    if (year >= 1900 && year <= 2098) return text.substr(i, 4);
  }
  return {};
}

// A UTF-8 text shortened as ShortenString does, never inside a letter.
std::string ShortenUtf8(const std::string& text, int maxLength) {
  return WideToUtf8(ShortenString(Utf8ToWide(text), maxLength));
}

int Current(TElWind& w) { return w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0; }

std::uint8_t TypeOf(TElWind& w, int n) {
  return n >= 1 && n <= w.ComponentData().ComponentCount() ? w.ComponentData().GetComponentType(n) : std::uint8_t{ctNone};
}

bool IsReadingText(std::uint8_t t) { return t == ctText || t == ctRTF || t == ctHTML; }

// The component's text as HTML, every letter in UTF-8: the document of an HTML component,
// else its plain text escaped (the labels are read from it as from HTML: a "<" or "&" of
// the text stays a letter of the values).
std::string StoredText(TElWind& w, int n) {
  if (TypeOf(w, n) == ctHTML) return GetComponentHTML(w.ComponentData(), n);
  std::string text = WideToUtf8(w.GetComponentText(n));
  HtmlEscape(text);
  return text;
}

// The references of component n with every letter of their values, in UTF-8.
void ParseStoredReferences(TElWind& w, int n, TReference& r) { ParseReferences(r, StoredText(w, n), "", "", 0, 0, true); }

// The citation of the references as HTML: the values are text, shown as typed.
std::string CitationHtml(TReference r) {
  for (std::string* value : {&r.Author, &r.Title, &r.Source, &r.Link})
    *value = WideToUtf8(EscapeHtmlText(Utf8ToWide(*value)));
  return FormatCitation(r, true);
}

}  // namespace

void ClearReference(TReference& reference) { reference = TReference{}; }

bool IsMailText(const std::string& text) {
  const std::string up = UpperCase(text);
  const auto has = [&](const char* s) { return up.find(s) != std::string::npos; };
  return has("FROM:") && (has("TO:") || has("SUBJECT:")) && (has("SENT:") || has("DATE:"));
}

std::string GetTagValue(const std::string& text, const std::string& tag, bool utf8) {
  try {
    const std::size_t at = text.find(tag);
    if (at == std::string::npos || tag.empty()) return {};
    std::string rest = BlockEndsToLineEnds(text.substr(at + tag.size()));
    std::size_t first = rest.find_first_not_of(" \r\n");
    rest = first == std::string::npos ? std::string() : rest.substr(first);
    const std::size_t end = rest.find_first_of("\r\n");
    if (end != std::string::npos) rest.resize(end);
    std::string value;
    if (tag == "#Image:") {
      const std::string img = ExtractImgTag(rest);
      const std::size_t src = FindTextFrom(img, "src=");
      value = src == std::string::npos ? std::string() : TrimChars(img.substr(src + 4), " \"'>");
    } else {
      value = utf8 ? ShortenUtf8(HtmlToTextUtf8(rest), 300) : ShortenAnsiString(HtmlToText(rest), 300);
    }
    return TrimBlanks(value);
  } catch (const std::exception& e) {
    ReportException("Error extracting reference tag", &e);
    return {};
  }
}

std::string StripReferenceTags(const std::string& text, bool utf8) {
  std::string out = text;
  for (const char* tag : {"#Title:", "#Author:", "#Date:", "#Source:", "#Link:", "#E-mail:"})
    ReplaceAllEx(out, tag, "", false);
  return utf8 ? ShortenUtf8(out, 300) : ShortenAnsiString(out, 300);
}

std::string ReferenceSender(const TReference& r) {
  for (const std::string* s : {&r.From, &r.Author, &r.FromEmail, &r.AuthorEmail}) {
    if (s->empty()) continue;
    const std::string bare = WithoutBrackets(*s);
    return bare.empty() ? TrimBlanks(*s) : bare;
  }
  return {};
}

void ParseReferences(TReference& r, const std::string& text, const std::string& member,
                     const std::string& defaultTitle, std::int32_t element, std::int32_t article, bool utf8) {
  ClearReference(r);
  const bool mail = IsMailText(member.empty() ? text : member);
  const auto tag = [&](const char* t) { return TagIn(text, member, t, utf8); };
  // A value read between marks of the text is text too: an HTML text names its letters by
  // references there ("[mailto:&#322;...]").
  const auto between = [&](const std::string& in, const char* opener, const char* closer) {
    return TrimBlanks(utf8 ? HtmlToTextUtf8(Between(in, opener, closer)) : HtmlToText(Between(in, opener, closer)));
  };
  if (mail) r.From = tag("From:");
  if (r.From.empty()) r.From = tag("#From:");
  if (r.From.empty()) r.From = tag("#Author:");
  if (r.From.empty()) r.From = tag("Reply-To:");
  r.Author = tag("#Author:");
  if (r.Author.empty()) r.Author = r.From;
  if (mail && r.Author.empty()) r.Author = tag("From:");
  if (r.Author.empty()) r.Author = between(text, "From: \"", "\"");
  r.FromEmail = ExtractMailAddress(r.From);
  r.From = TrimBlanks(r.From);
  if (r.FromEmail.empty()) r.FromEmail = between(text + member, "[mailto:", "]");
  if (r.FromEmail.empty()) r.FromEmail = Between(text + member, "Reply-To: <", ">");
  if (r.FromEmail.empty()) r.FromEmail = between(text + member, "Reply-To: &lt;", "&gt;");
  r.AuthorEmail = AddressIn(r.Author);
  r.Author = WithoutBrackets(r.Author);
  if (r.AuthorEmail.empty()) r.AuthorEmail = tag("#E-mail:");
  r.To = tag("#To:");
  if (mail) {
    const std::string to = tag("To:");
    if (!to.empty()) r.To = to;
  }
  r.To = TrimBlanks(r.To);
  r.ToEmail = AddressIn(r.To);
  r.To = WithoutBrackets(r.To);
  if (r.ToEmail.empty() && r.To.find('@') != std::string::npos) r.ToEmail = r.To;
  if (r.To.empty()) r.To = r.ToEmail;
  r.Date = tag("#Date:");
  if (mail && r.Date.empty()) r.Date = tag("Sent:");
  if (mail && r.Date.empty()) r.Date = tag("Date:");
  if (mail) r.CC = tag("Cc:");
  if (r.From.empty() && r.FromEmail.find('@') == std::string::npos) GuessEmailAddress(r.From, r.FromEmail);
  r.Title = StripReferenceTags(tag("#Title:"), utf8);
  if (mail && r.Title.empty()) r.Title = StripReferenceTags(tag("Subject:"), utf8);
  if (r.Title.empty()) r.Title = defaultTitle;
  r.Source = tag("#Source:");
  r.Link = tag("#Link:");
  if (text.find("#Image") != std::string::npos || member.find("#Image:") != std::string::npos)
    r.Image = GetTagValue(member.empty() ? text : member, "#Image:");
  r.Element = element;
  r.Article = article;
  r.From = ReferenceSender(r);
}

std::string FormatReferences(const TReference& given, int mode, TDatabase* db) {
  std::string out;
  try {
    // The HTML form shows each value as the text it is: its marks are escaped.
    TReference r = given;
    if (mode == 0) {
      for (std::string* value : {&r.Title, &r.From, &r.FromEmail, &r.Author, &r.AuthorEmail, &r.To, &r.ToEmail,
                                 &r.CC, &r.Date, &r.Source, &r.Link}) {
        HtmlEscape(*value);
        ReplaceAll(*value, "\"", "&quot;");
      }
    }
    const auto line = [&out](const std::string& s) { out += s + kCrLf; };
    if (!r.Title.empty()) line((mode == 0 ? "#Title: " : "#Subject: ") + r.Title);
    std::string sender = r.From != r.FromEmail ? r.From : r.Author;
    if (!r.FromEmail.empty()) sender += " [mailto:" + r.FromEmail + "]";
    std::string author = r.Author;
    if (!r.AuthorEmail.empty())
      author += " [mailto:" + r.AuthorEmail + "]";
    else if (!r.FromEmail.empty() && r.Author == r.From)
      author += " [mailto:" + r.FromEmail + "]";
    const std::string first = mode == 0 ? author : sender;
    const std::string second = mode == 0 ? sender : author;
    const std::string who = TrimBlanks(first).empty() ? second : first;
    if (!TrimBlanks(who).empty()) line("#Author: " + TrimBlanks(who));
    if (!r.To.empty()) line("#To: " + r.To + (r.ToEmail.empty() ? "" : " [mailto:" + r.ToEmail + "]"));
    if (!r.CC.empty()) line("#CC: " + r.CC);
    if (!r.Date.empty()) line("#Date: " + r.Date);
    if (!r.Source.empty()) line("#Source: " + r.Source);
    if (!r.Link.empty())
      line(mode == 0 ? "#Link: <a href=\"" + r.Link + "\">" + r.Link + "</a>" : "#Link: " + r.Link);
    if (mode == 0 && !r.AuthorEmail.empty())
      line("#E-mail: <a href=\"mailto:" + r.AuthorEmail + "\">" + r.AuthorEmail + "</a>");
    if (r.Element != 0 && !out.empty() && db != nullptr && db->ElementExists(r.Element)) {
      const std::string n = std::to_string(r.Element);
      const std::string label = r.FromEmail.empty() ? "#Element: " : "#Message: ";
      const bool article = r.Article != 0 && r.Article != r.Element && db->ElementExists(r.Article);
      const std::string a = std::to_string(r.Article);
      if (mode == 0) {
        line(label + "<a href=\"QuelvaronElementNo=(" + n + ")\">" + n + "</a>: " + HtmlTitleOf(*db, r.Element));
        if (article)
          line("#Article: <a href=\"QuelvaronElementNo=(" + a + ")\">" + a + "</a>: " +
               HtmlTitleOf(*db, r.Article));
      } else {
        line(label + "#" + n + " of " + db->CollectionName() + ".Kno");
        if (article) line("#Article: #" + a + ": " + WideToUtf8(db->GetTitleText(r.Article)));
      }
    }
    if (mode == 0 && !r.Image.empty()) line("#Image: <br>" + r.Image);
    if (mode == 1 && !out.empty()) {
      line("#Generated: " + FormatDateTime("dddddd, tt", Now()));
      line("#Software: " + GetVersionText());
      out = kCrLf + CharString(50, '=') + kCrLf + out;
    }
  } catch (const std::exception& e) {
    ReportException("Error formatting references", &e);
  }
  return out;
}

std::string FormatCitation(const TReference& r, bool html) {
  try {
    const std::string year = FirstYear(r.Date);
    std::string text = r.Author + (year.empty() ? " " : " (" + year + ") ");
    text += html && !r.Link.empty() ? "<a href=\"" + r.Link + "\">" + r.Title + "</a>" : r.Title;
    if (!r.Source.empty()) text += html ? ". <i>" + r.Source + "</i>." : ". " + r.Source + ".";
    return text;
  } catch (const std::exception& e) {
    ReportException("Error formatting citation", &e);
    return {};
  }
}

std::string ReferenceHtmlText(const TReference& reference, TDatabase* db) {
  std::string text = FormatReferences(reference, 0, db);
  ReplaceAll(text, "\n", "");
  ReplaceAll(text, "\r", "<br>\r\n");
  return text;
}

std::string ReferenceBlock(const std::string& referenceText) {
  return "<p>" + std::string(kReferenceOpener) + "<FONT class=reference>" + referenceText + "</FONT>" +
         std::string(kReferenceCloser);
}

// ---- Commands ----------------------------------------------------------------------------------------

std::string GetReferenceText(TElWind& w, int n) {
  try {
    const std::uint8_t t = TypeOf(w, n);
    if (!IsReadingText(t) && t != ctSpell) return {};
    const std::string text = StoredText(w, n);
    // Only labelled texts and mail carry a reference; a bare title is none. The values come
    // with every letter, written back as character references.
    TReference r;
    ParseReferences(r, "", text, "", w.DisplayedElement(), w.ComponentData().Parameters().Hyperlink, true);
    if (r.Title.empty() && r.From.empty() && r.Date.empty() && r.Source.empty() && r.Link.empty()) return {};
    return WideToHtmlEntities(Utf8ToWide(ReferenceHtmlText(r, &w.Database())));
  } catch (const std::exception& e) {
    ReportException("Error generating reference tag", &e);
    return {};
  }
}

std::string ExtractReferences(TElWind& w) {
  try {
    w.SaveEditors();
    for (int n = 1; n <= w.ComponentData().ComponentCount(); ++n) {
      if (!IsReadingText(TypeOf(w, n))) continue;
      const std::string text = GetReferenceText(w, n);
      if (!text.empty()) return text;
    }
  } catch (const std::exception& e) {
    ReportException("Error extracting references", &e);
  }
  return {};
}

namespace {
std::string WindowReferenceText(TElWind& w) {
  w.SaveEditors();
  std::string text = w.ReferenceText();
  if (text.empty()) text = GetReferenceText(w, Current(w));
  return text;
}
}  // namespace

void CopyReferenceClick(TElWind& w) {
  std::string text = WindowReferenceText(w);
  if (text.empty()) {
    Inform("No reference labels found");
    return;
  }
  text = std::string(kReferenceOpener) + "<FONT class=reference>" + kCrLf + text + kCrLf + "</FONT>" +
         std::string(kReferenceCloser);
  ReplaceAll(text, kCrLf, "<br>");
  if (auto& set = TextCommandWindows().setClipboardText) set(Utf8ToWide(text));
}

void ShowReferenceClick(TElWind& w) {
  std::string text = WindowReferenceText(w);
  if (text.empty()) text = ExtractReferences(w);
  if (text.empty()) text = WideToHtmlEntities(w.Caption());
  // Each "<br>" of the reference text ends a line; every letter is shown.
  Inform(HtmlToTextUtf8(text));
}

void ShowCitationClick(TElWind& w) {
  w.SaveEditors();
  TReference r;
  ParseStoredReferences(w, Current(w), r);
  if (r.Title.empty() && r.Author.empty() && r.From.empty()) {
    Inform("No fields marked with reference labels");
    return;
  }
  Inform(FormatCitation(r, false));
}

void InsertCitationClick(TElWind& w) {
  const int n = Current(w);
  if (TypeOf(w, n) != ctHTML || AccessMode() != amFull) return;
  TCommandStore store(w);
  w.SaveEditors();
  if (w.Components().GetComponentState(n) != emEditing) w.SetComponentState(n, emEditing);
  TReference r;
  ParseStoredReferences(w, n, r);
  if (r.Title.empty()) {
    ReportError("Subject not specified");
    return;
  }
  TComponentControl* control = w.Components().Control(n);
  if (control == nullptr) return;
  // The citation stands as a paragraph of its own at the caret, stored with the command.
  control->HtmlCommand(THtmlCommand::PasteParagraph, Utf8ToWide("<p>" + CitationHtml(r) + "</p>"));
  w.Components().SaveComponentEditor(n);
}

std::string CleanLabelValue(const std::string& label, const std::string& selection) {
  std::string value = selection;
  ReplaceAllEx(value, "<br>", ", ", false);
  ReplaceAllEx(value, "<p>", ", ", false);
  value = HtmlToTextUtf8(value);
  ReplaceAllEx(value, "#" + label + ": ", "", false);
  const char* trim = " \r\n\",";
  value = TrimChars(value, trim);
  ReplaceAll(value, "\r\n", " ");
  ReplaceAll(value, "\n", " ");
  ReplaceAll(value, "\r", " ");
  for (bool again = true; again;) {
    again = false;
    for (const auto& [find, by] : {std::pair{"  ", " "}, {",,", ","}, {" , ", ", "}, {", , ", ", "}})
      if (ReplaceAll(value, find, by) > 0) again = true;
  }
  const auto dropLeading = [&value](const char* prefix) {
    const std::size_t length = std::string_view(prefix).size();
    if (value.size() >= length && SameText(value.substr(0, length), prefix)) {
      value.erase(0, length);
      return true;
    }
    return false;
  };
  if (label == "Author") {
    for (const char* prefix : {"BY ", "BY: ", "AUTHOR ", "AUTHOR: ", "AUTHORS ", "AUTHORS: ", "FROM: ", "FROM "})
      if (dropLeading(prefix)) break;
  } else if (label == "Date") {
    dropLeading("DATE: ");
  } else if (label == "Title") {
    dropLeading("SUBJECT: ");
  }
  return TrimChars(value, trim);
}

std::string ChooseReferenceValue(const std::string& old, const std::string& value) {
  const auto caption = [](char digit, const std::string& text) {
    return std::string("&") + digit + " \"" + DoubleAmpersands(text) + "\"";
  };
  const std::vector<TChoice> choices = {
      {'J', caption('1', ShortenUtf8(old, 40) + " : " + ShortenUtf8(value, 40))},
      {'N', caption('2', ShortenUtf8(value, 75))},
      {'O', caption('3', ShortenUtf8(old, 75))},
      {'R', caption('4', ShortenUtf8(value, 40) + " : " + ShortenUtf8(old, 40))},
      {'C', "Cancel"}};
  switch (ChoicesCentered("Which reference should be used?", choices)) {
    case 'J': return old + " : " + value;
    case 'O': return old;
    case 'R': return value + " : " + old;
    default: return value;
  }
}

void TitleClick(TElWind& w) {
  const int n = Current(w);
  if (n != 0 && TypeOf(w, n) == ctHTML && w.Components().GetComponentState(n) == emEditing) {
    TComponentControl* control = w.Components().Control(n);
    if (control != nullptr && control->HtmlHasSelection()) {
      MarkReferenceLabel(w, "Title");
      return;
    }
  }
  w.ChooseTitle();
}

void SetMailTitle(TElWind& w, int n) {
  try {
    const std::uint8_t t = TypeOf(w, n);
    if (!IsReadingText(t) || AccessMode() == amRead) return;
    // The headers are read from the text as UTF-8, so that a subject in any script keeps
    // its letters; an HTML text is read as its plain text.
    TRegistry* texts = w.Database().GetRegistry(rkText);
    const std::int32_t member = w.ComponentData().GetTextMember(n);
    const bool html = texts != nullptr && member > 0 && texts->GetMemberFormat(member) == mfHtml;
    const std::string text =
        html ? HtmlToTextUtf8(GetComponentHTML(w.ComponentData(), n)) : WideToUtf8(w.GetComponentText(n));
    TReference r;
    ParseReferences(r, text, "", "");
    std::string title = r.Title;
    // A subject cut to its length limit may end inside a letter: the broken end goes.
    std::u16string wide;
    for (int k = 0; k < 4 && !title.empty() && !DecodeUtf8(title, wide); ++k) title.pop_back();
    if (title.empty() || !DecodeUtf8(title, wide)) return;
    w.SetTitleComponent(0);
    w.SetElementTitle(wide);
  } catch (const std::exception& e) {
    ReportException("Error generating e-mail tag", &e);
  }
}

void MarkReferenceLabel(TElWind& w, const std::string& label) {
  const int n = Current(w);
  if (n == 0 || AccessMode() != amFull) return;
  if (TypeOf(w, n) != ctHTML) return;
  // The component is edited with its selection as it stands: that is the value marked.
  if (w.ComponentData().GetDisplayState(n) != emEditing) w.SetComponentState(n, emEditing);
  try {
    TComponentControl* control = w.Components().Control(n);
    if (!control) return;
    // The selection takes in no line end around its letters: the label pasted over it
    // leaves the lines before and after it apart, and the value stays on its own line.
    control->FitHtmlSelectionToLetters();
    // The value, the title and the choice carry every letter as UTF-8.
    std::string value = CleanLabelValue(label, WideToUtf8(control->HtmlSelectedHtml()));
    if (label == "Date" && value.empty()) value = FormatDateTime("mmm dd, yyyy - hh:mm", Now());
    if (value.empty()) {
      Inform("The selection is empty");
      return;
    }
    if (label == "Title" || label == "Source" || label == "Author" || label == "Date") {
      // The value already marked is read from the document as the view holds it: nothing
      // is stored before the choice.
      const std::string old = GetTagValue(control->HtmlText(false), "#" + label + ":", true);
      if (!old.empty() && old != value) value = ChooseReferenceValue(old, value);
    }
    {
      // The label, the title and the text are one store operation.
      TStoreOperation operation;
      if (label == "Title") {
        // A title marked in the text is the user's own: it no longer follows a component.
        w.SetTitleComponent(0);
        w.SetElementTitle(Utf8ToWide(value));
      }
      std::string shown = value;
      if (label == "E-mail") shown = "<a href=\"mailto:" + value + "\">" + value + "</a>";
      // The new label goes in under a marker; then every other label of its kind goes and
      // the marker becomes the label, so that each label stands once in a text. All of it
      // happens in the view, and only the text as it ends is stored.
      const std::u16string labelText = Utf8ToWide("#" + label + ": ");
      const std::u16string marker = Utf8ToWide("#" + label + "kkk: ");
      // The value is HTML text: its own "<" and "&" are letters.
      std::string escaped = shown;
      if (label != "E-mail") HtmlEscape(escaped);
      const std::string html =
          "<b><font face=\"Arial\" size=\"3\" color=\"black\"><span style=\"background-color: #86C2FF\">" +
          WideToUtf8(marker) + "</span></b><span style=\"background-color: #DDEEFF\"> " + escaped + "</span></font>";
      // Pasted over the selection itself (the same words may stand elsewhere in the text).
      control->HtmlCommand(THtmlCommand::PasteHtml, Utf8ToWide(html));
      // A paste the view refused (reported) leaves the labels there as they were.
      if (control->HtmlText(false).find(WideToUtf8(marker)) != std::string::npos) {
        control->HtmlReplaceText(labelText, u"");
        control->HtmlReplaceText(marker, labelText);
      }
      w.SaveEditors();
      // Shown again for editing (the element stored with its text on the way), with the
      // caret after the value marked (the label stands once, so it is found from the
      // top) and the focus in the text.
      w.SetComponentState(n, emPresentation);
      w.SetComponentState(n, emEditing);
    }
    if (TComponentControl* edited = w.Components().Control(n)) {
      edited->SetHtmlSelection(0, 0);
      if (edited->FindNextHtmlText(Utf8ToWide("#" + label + ":")) && edited->FindNextHtmlText(Utf8ToWide(value))) {
        int start = 0, length = 0;
        if (edited->HtmlSelection(start, length)) edited->SetHtmlSelection(start + length, 0);
      }
      edited->SetFocus();
    }
    w.SetReferenceText(ExtractReferences(w));
    RenewSourceLinkHint(w);
  } catch (const std::exception& e) {
    ReportException("Error chaining references", &e);
  }
}

void SelectReferenceClick(TElWind& w) {
  const std::vector<TChoice> choices = {{'T', "&Title"}, {'D', "&Date"},  {'A', "&Author"}, {'S', "&Source"},
                                        {'E', "&E-mail"}, {'L', "&Link"}, {'C', "&Cancel"}};
  const char c = Choices("Select the reference label", choices);
  const char* label = c == 'T' ? "Title" : c == 'D' ? "Date" : c == 'A' ? "Author" : c == 'S' ? "Source"
                      : c == 'E' ? "E-mail" : c == 'L' ? "Link" : nullptr;
  if (label) MarkReferenceLabel(w, label);
}

void SelectReferenceFromKey(TElWind& w) {
  const int n = Current(w);
  if (n != 0 && TypeOf(w, n) == ctHTML && w.Components().GetComponentState(n) == emEditing) SelectReferenceClick(w);
}

namespace {

// The reference text of a reference block as plain lines.
// Every letter of the reference is kept: the hint and the messages show UTF-8.
std::string PlainReferenceText(std::string html) {
  return HtmlToTextUtf8(html);
}

// The element forgets the article it was extracted from.
void ClearSourceLink(TElWind& w) {
  TComponentData& data = w.ComponentData();
  TElementParameters p = data.Parameters();
  p.Hyperlink = 0;
  data.SetParameters(p);
  w.SetModified(kModifiedOwn);
  w.SaveElement();
}

}  // namespace

std::string SourceLinkHint(TElWind& w) {
  const std::int32_t source = w.DisplayedElement() == 0 ? 0 : w.ComponentData().Parameters().Hyperlink;
  TDatabase& db = w.Database();
  const bool exists = source != 0 && db.ElementExists(source) && !db.IsDeleted(source);
  std::string hint = "Go to the source: " + (exists ? db.DescribeElement(source) : "[none]");
  const std::string reference = PlainReferenceText(w.ReferenceText());
  if (!reference.empty()) hint += std::string(kCrLf) + kCrLf + "CURRENT REFERENCE DATA:" + kCrLf + reference;
  return hint + kCrLf + kCrLf + "To reset this link Ctrl+Shift+click the reference button";
}

void RenewSourceLinkHint(TElWind& w) {
  if (w.DisplayedElement() != 0 && w.ReferenceText().empty()) w.SetReferenceText(ExtractReferences(w));
  w.SetSourceLinkButton(SourceLinkHint(w), w.DisplayedElement() != 0 && w.ComponentData().Parameters().Hyperlink != 0);
}

void GoToSourceArticle(TElWind& w, bool clear) {
  if (w.DisplayedElement() == 0) return;
  TComponentData& data = w.ComponentData();
  TElementParameters p = data.Parameters();
  if (clear) {
    if (AccessMode() != amFull) return;
    ClearSourceLink(w);
    RenewSourceLinkHint(w);
    return;
  }
  if (w.ReferenceText().empty()) w.SetReferenceText(ExtractReferences(w));
  const std::int32_t source = p.Hyperlink;
  if (source == 0) return;
  TDatabase& db = w.Database();
  if (db.ElementExists(source) && !db.IsDeleted(source)) {
    w.GoToElement(source);
    return;
  }
  const std::string reference = w.ReferenceText();
  if (AccessMode() == amFull) ClearSourceLink(w);
  Inform("The element #" + std::to_string(source) + " has already been deleted" + kCrLf + kCrLf +
         PlainReferenceText(reference));
  RenewSourceLinkHint(w);
}

// ---- Mail -------------------------------------------------------------------------------------------

void AddMailComment(TDatabase& db, std::int32_t element, const std::string& address, const std::string& subject,
                    const std::string& text) {
  try {
    // Every letter of the comment, the address, the subject and the text stays whole (UTF-8).
    std::string comment = WideToUtf8(db.GetCommentText(element));
    if (!comment.empty()) comment += "\r\n\r\n\r\n";
    std::string line = ReplaceLineBreaks(ShortenUtf8(text, 90), " ");
    while (ReplaceAll(line, "  ", " ") > 0) {
    }
    comment += "Mail sent on " + FormatDateTime("mmm dd, yyyy, hh:mm", Now()) + kCrLf + "    To: " + address +
               kCrLf + "    Subject: " + subject + kCrLf + "    Text: " + ShortenUtf8(line, 100);
    db.SetCommentText(element, Utf8ToWide(comment));
  } catch (const std::exception& e) {
    ReportException("Error adding forward comment", &e);
  }
}

TMailState& MailState() {
  static TMailState state;
  return state;
}

TMailWindows& MailWindows() {
  static TMailWindows windows;
  return windows;
}

bool HandMailToDesktop(const std::string& address, const std::string& subject, const std::string& body,
                       const std::vector<std::string>& attachments) {
  // The address, the subject, the body and the files' paths are UTF-8 already.
  const std::string to = !address.empty() && address[0] == '-' ? std::string() : address;
  const int code = Desktop().SendMail(to, subject, body, attachments);
  if (code <= 32) {
    ReportShellError(static_cast<unsigned char>(code), "xdg-email");
    return false;
  }
  if (!to.empty()) Settings().addressee = to;
  return true;
}

namespace {

// The files of the displayed element's components that go with a mail (texts kept as
// ".txt" files travel in the body), and the list of their names for the footer.
std::vector<std::string> AttachmentFiles(TElWind& w, std::string& list) {
  std::vector<std::string> files;
  TComponentData& data = w.ComponentData();
  std::string temp;
  GetTempFolder(w.Database(), temp);
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    std::string path, name;
    w.Components().GetComponentFile(n, false, path, name);
    if (path.empty()) continue;
    if (SameText(std::filesystem::path(path).extension().string(), ".TXT")) {
      // A text travels in the body: its temporary copy goes at once. (Attached copies
      // stay: the mail program reads them after it has taken the mail.)
      std::error_code error;
      if (!temp.empty() && std::filesystem::path(path).parent_path() == std::filesystem::path(temp))
        std::filesystem::remove(path, error);
      continue;
    }
    // A rich text's copy is attached under a name of its own: under the component's work
    // name a later reload would take it back over the text as an outside edit.
    if (!temp.empty() && std::filesystem::path(path).parent_path() == std::filesystem::path(temp)) {
      const std::filesystem::path attached =
          std::filesystem::path(temp) / ("Mail-" + std::filesystem::path(path).filename().string());
      std::error_code error;
      std::filesystem::rename(path, attached, error);
      if (!error) path = attached.string();
    }
    files.push_back(path);
    list += (name.empty() ? std::filesystem::path(path).filename().string() : name) + kCrLf;
  }
  return files;
}

// True when a component holds a plain text (a memo or spell pad with text).
bool HasPlainText(TElWind& w) {
  TComponentData& data = w.ComponentData();
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    const std::uint8_t t = data.GetComponentType(n);
    if ((t == ctText || t == ctSpell) && !w.GetComponentText(n).empty()) return true;
  }
  return false;
}

// The texts of the body ends inserted after the selection of component n, marked.
void InsertMarked(TElWind& w, int n, const std::string& text, int kind) {
  int start = 0, length = 0;
  GetTextSelection(w, n, start, length);
  SelectText(w, n, start + length, 0);
  InsertProcessedText(w, n, Utf8ToWide(text), kind);
}

}  // namespace

void SendElementMail(TElWind& w, int mode) {
  const std::int32_t element = w.DisplayedElement();
  TComponentData& data = w.ComponentData();
  if (element == 0 || data.ComponentCount() == 0) return;
  try {
    bool hasText = false;
    for (int n = 1; n <= data.ComponentCount(); ++n) hasText = hasText || IsReadingText(data.GetComponentType(n));
    if (mode == 2 && !hasText) mode = 0;
    w.SaveEditors();
    std::string selection;
    if (mode < 4) {
      // The selection with every letter (UTF-8), without the line ends of a block it closes.
      selection = WideToUtf8(GetSelectedText(w));
      while (!selection.empty() && (selection.back() == '\r' || selection.back() == '\n')) selection.pop_back();
      if (selection.empty() && mode == 2) mode = 0;
      if (selection.empty() && mode == 3) selection = "Question";
      if (!selection.empty() && mode == 0) mode = 2;
    }
    std::string attachmentList;
    std::vector<std::string> attachments;
    if (mode == 0 || mode == 1) {
      attachments = AttachmentFiles(w, attachmentList);
      if (mode == 1 && attachments.empty()) mode = 0;
    }
    if (mode == 0 && !attachments.empty() && !HasPlainText(w)) {
      bool html = false;
      for (int n = 1; n <= data.ComponentCount(); ++n) html = html || data.GetComponentType(n) == ctHTML;
      if (html) {
        const int answer = MessageBoxes().MsgDialogYesNoCancelDefaultNo("Include unformatted texts in the body of the message?");
        if (answer == idCancel) return;
        if (answer == idNo) mode = 1;
      }
    }
    std::string texts;
    if (mode == 0 || mode == 5 || mode == 6)
      texts = GetElementTexts(w, mode == 5 || (mode == 0 && data.FindAnswerComponent() != 0));
    // The selection and the texts are plain: the labels are read from them as from HTML, so
    // a "<" or "&" in them is escaped first and stays a letter of the values.
    std::string source = selection.empty() ? texts : selection;
    HtmlEscape(source);
    if (source.empty()) source = w.ReferenceText();
    if (source.empty()) source = ExtractReferences(w);
    const int current = Current(w);
    TReference r;
    ParseReferences(r, source, current ? StoredText(w, current) : std::string(), WideToUtf8(w.Caption()), element,
                    data.Parameters().Hyperlink, true);
    if (r.Title.empty()) r.Title = WideToUtf8(w.Caption());
    const std::string subject = r.Title + " [Quelvaron #" + std::to_string(element) + "]";
    TMailState& state = MailState();
    state.markAfterSending = mode == 2 || mode == 3;
    std::string footer;
    if (!attachments.empty()) footer = "Attachments:" + std::string(kCrLf) + attachmentList + kCrLf;
    footer += std::string(kCrLf) + "Sender ID: " + state.responder + kCrLf + FormatReferences(r, 1, &w.Database());
    std::string body;
    if (mode == 2) {
      std::string quoted = selection;
      if (state.quoteSelection) {
        quoted = ">>>" + quoted;
        ReplaceAll(quoted, "\n", "\n>>>");
      }
      body = quoted + kCrLf + kCrLf + footer;
    } else {
      body = texts + (texts.empty() ? "" : kCrLf) + footer;
    }
    std::string address = !r.FromEmail.empty() ? r.FromEmail : r.AuthorEmail;
    // The mail's texts, its comment and the remembered addressee are UTF-8.
    if (mode != 3 && !MessageBoxes().InputQuery("Sending mail", "Address:", address, TTextForm::Utf8)) return;
    if (address != r.From) {
      r.FromEmail = address;
      r.Author = r.From;
      r.From.clear();
    }
    state.reference = r;
    const int component = current;
    if (mode == 3) {
      // The dialog sends the answer itself; only an answer that went out is recorded, under
      // the element's own subject and with the address it went to.
      auto& open = MailWindows().openFaqDialog;
      TSentMail sent;
      if (!open || !open(w, selection, state.reference, sent)) return;
      AddMailComment(w.Database(), element, sent.address, subject, selection);
      HandleMarkMail(w, component, element);
      return;
    }
    if (!HandMailToDesktop(address, subject, body, attachments)) return;
    AddMailComment(w.Database(), element, address, subject, body);
    // A mailed fragment is marked once the mail program has taken the mail (HandleMarkMail
    // checks that the element and component are still the same).
    Settings().addressee = address.empty() ? r.From : address;
    if (state.markAfterSending) HandleMarkMail(w, component, element);
  } catch (const std::exception& e) {
    ReportException("Error generating e-mail tag", &e);
  }
}

void HandleMarkMail(TElWind& w, int component, std::int32_t element) {
  if (w.DisplayedElement() != element) {
    Inform("The element changed before mail marking");
    return;
  }
  if (Current(w) != component) {
    Inform("The component changed before mail marking");
    return;
  }
  MarkMail(w, MailState().reference);
}

void MarkMail(TElWind& w, const TReference& reference) {
  const int n = Current(w);
  if (n == 0 || AccessMode() != amFull) return;
  try {
    const std::uint8_t t = TypeOf(w, n);
    SetReadPoint(w);
    if (t == ctRTF || t == ctHTML) SetProcessedFont(w, n, 5);
    std::string address = Settings().addressee;
    if (!MessageBoxes().InputQuery("Mail has been sent to:", "Addressee", address, TTextForm::Utf8)) return;
    const std::string rule = CharString(50, '_');
    // The pieces written after the passage, one after the other, each with its kind.
    std::vector<std::pair<std::string, int>> pieces;
    if (!reference.Answer.empty()) pieces.emplace_back(rule + kCrLf + reference.Answer + kCrLf + rule + kCrLf, 7);
    if (!reference.Question.empty()) pieces.emplace_back(kCrLf + rule + kCrLf + reference.Question + kCrLf, 6);
    pieces.emplace_back("---[mailto:" + address + "](" + FormatDateTime("dddddd, tt", Now()) + ")", 3);
    // In the HTML view the end of an inserted piece is the end of its last letters, before
    // a line break that closes it, so the next piece would go in front of that break: there
    // a piece's closing line breaks open the next piece instead (the same text in the end).
    if (t == ctHTML) {
      for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
        std::string& piece = pieces[k].first;
        while (piece.size() >= 2 && piece.compare(piece.size() - 2, 2, kCrLf) == 0) {
          piece.resize(piece.size() - 2);
          pieces[k + 1].first.insert(0, kCrLf);
        }
      }
    }
    for (const auto& [text, kind] : pieces) InsertMarked(w, n, text, kind);
    int start = 0, length = 0;
    GetTextSelection(w, n, start, length);
    SelectText(w, n, start + length, 0);
    if (TComponentControl* control = w.Components().Control(n)) control->SetFocus();
  } catch (const std::exception& e) {
    ReportException("Cannot mark processed e-mail fragment", &e);
  }
}

void SendElementAsHtml(TElWind& w) {
  const std::int32_t element = w.DisplayedElement();
  if (element == 0) return;
  try {
    w.SaveEditors();
    TDatabase& db = w.Database();
    TReference r;
    ParseReferences(r, GetElementTexts(w, false), "", WideToUtf8(w.Caption()), element,
                    w.ComponentData().Parameters().Hyperlink, true);
    const std::string subject =
        (r.Title.empty() ? WideToUtf8(w.Caption()) : r.Title) + " [Quelvaron HTML Element #" + std::to_string(element) + "]";
    std::string temp;
    if (!GetTempFolder(db, temp)) throw std::runtime_error("No temp folder");
    const std::string file = temp + "/" + std::to_string(element) + ".htm";
    if (!WriteSingleElementPage(db, element, file)) throw std::runtime_error("Cannot write " + file);
    const int answer = AskYesNoCancel("Preview HTML file?");
    if (answer == idCancel) return;
    if (answer == idYes) Desktop().OpenDocument(file);
    std::string address = !r.FromEmail.empty() ? r.FromEmail : r.AuthorEmail;
    if (address.empty() && r.From.find('@') != std::string::npos) address = r.From;
    HandMailToDesktop(address, subject,
                      "The attachment contains an HTML Quelvaron element\r\n\r\n" + FormatReferences(r, 1, &db), {file});
  } catch (const std::exception& e) {
    ReportException("Error sending element template via e-mail", &e);
  }
}

}  // namespace qv
