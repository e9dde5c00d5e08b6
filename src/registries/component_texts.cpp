// Component texts, questions and answers (component_texts.h).
#include "registries/component_texts.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/html_text.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/rich_members.h"

namespace qv {

namespace {

TRegistry* Texts(TComponentData& data) { return data.Collection().GetRegistry(rkText); }

bool InRange(const TComponentData& data, int n) { return n >= 1 && n <= data.ComponentCount(); }

// The file of an HTML member, "" when the member is not one or its file is missing.
std::string HtmlMemberFile(TComponentData& data, std::int32_t member) {
  TRegistry* texts = Texts(data);
  if (!texts || member <= 0 || texts->GetMemberFormat(member) != mfHtml) return {};
  std::string path;
  if (MemberFile(data.Collection(), *texts, member, 0, path) != 0) return {};
  return path;
}

// An HTML member's document in the code page's 8 bits: a document in UTF-8 (an imported
// page, a question-and-answer import) or in another character set it declares (a page in
// windows-1250) has its letters beyond ASCII written as character references, so that
// they survive whatever charset the document declares; any other document is taken as it
// stands.
std::string ReadHtmlMemberFile(const std::string& file) {
  std::string bytes = ReadTextFile(file);
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
  std::u16string wide;
  if (!ascii && (DecodeUtf8(bytes, wide) || ReadInDeclaredCharset(bytes, wide))) return WideToHtmlEntities(wide);
  return bytes;
}

bool IsTextOrSpell(std::uint8_t t) { return t == ctText || t == ctSpell || t == ctRTF || t == ctHTML; }
bool IsQuestionType(std::uint8_t t) { return t == ctText || t == ctRTF || t == ctHTML; }

// The components ExtractQuestionAndAnswer reads.
void FindQuestionAndAnswer(const TComponentData& data, int& question, int& answer) {
  question = 0;
  answer = 0;
  for (int k = 1; k <= data.ComponentCount(); ++k) {
    const std::uint8_t t = data.GetComponentType(k);
    if (question == 0 && IsQuestionType(t) && data.IsQuestionComponent(k)) question = k;
    if (answer == 0 && IsTextOrSpell(t) &&
        (data.IsAnswerComponent(k) || t == ctSpell || data.GetMCTMark(k) == kMctCorrect))
      answer = k;
  }
}

// Line breaks (CR LF, CR or LF) become "<br>"; for 8-bit and wide texts alike.
template <typename String>
String LineBreaksAsHtml(const String& text) {
  using Char = typename String::value_type;
  const Char br[] = {'<', 'b', 'r', '>', 0};
  String html;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == Char('\r') || text[i] == Char('\n')) {
      html += br;
      if (text[i] == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) ++i;
    } else {
      html += text[i];
    }
  }
  return html;
}

std::string QuestionOrAnswerText(TComponentData& data, int n, bool asHtml) {
  if (n == 0) return {};
  if (!asHtml) return GetComponentPlainText(data, n);
  std::string html = GetComponentHTML(data, n);
  if (!HasHtmlMarkup(html)) html = LineBreaksAsHtml(html);
  RemoveReferenceTags(html);
  return html;
}

}  // namespace

std::int32_t AddPlainTextMember(TRegistry& texts, const std::u16string& text) {
  if (text.empty()) return 0;
  const std::string utf8 = WideToUtf8(text);
  std::int32_t found = 0;
  if (texts.FindMember(utf8, found) && found > 0) {
    const std::uint8_t format = texts.GetMemberFormat(found);
    if (format == mfRtf || format == mfHtml) {
      std::int32_t index = 1;
      texts.SearchSubset(utf8, index);
      return texts.AddItem(index, utf8, 0);
    }
  }
  return texts.AddText(text);
}

std::u16string GetComponentText(TComponentData& data, int n) {
  try {
    TRegistry* texts = Texts(data);
    if (!InRange(data, n) || !texts) return {};
    const std::int32_t held = data.GetTextMember(n);
    if (held <= 0) return {};
    std::int32_t member = held;
    std::u16string text = texts->GetMemberText(member);
    if (member != held && member > 0) data.SetTextMember(n, member, false);
    return text;
  } catch (const std::exception& e) {
    ReportException("Cannot get text for " + data.DescribeComponent(n), &e);
    return {};
  }
}

namespace {
// Stores the text as component n's text member, an HTML member when `html` is set.
void StoreComponentText(TComponentData& data, int n, const std::u16string& text, bool html) {
  TRegistry* texts = Texts(data);
  if (!InRange(data, n) || !texts) return;
  TStoreOperation operation;
  std::string bytes = WideToCp1252(text);
  std::int32_t member = 0;
  if (html) {
    // The document is stored in the code page: characters it lacks go in as references.
    if (Cp1252ToWide(bytes) != text) bytes = WideToHtmlEntities(text);
    // The member is named by the document's plain text and holds the document as its file:
    // a member of that text holding another document is left to the elements that use it.
    // The name keeps every letter of the text, as the view shows it.
    const std::u16string name = TRegistry::TrimMemberText(Utf8ToWide(HtmlToTextUtf8(WideToUtf8(Cp1252ToWide(bytes)))));
    if (!name.empty() && (member = SaveHTMLAsMember(data.Collection(), *texts, name, bytes)) <= 0) return;
  } else {
    member = AddPlainTextMember(*texts, text);
  }
  // The component counts its element as the member's user when it takes the member.
  data.SetTextMember(n, member, false);
}
}  // namespace

void SetComponentText(TComponentData& data, int n, const std::u16string& text) {
  StoreComponentText(data, n, text, HasHtmlMarkup(WideToCp1252(text)));
}

void SetComponentPlainText(TComponentData& data, int n, const std::u16string& text) {
  StoreComponentText(data, n, text, false);
}

void SetComponentHtml(TComponentData& data, int n, const std::u16string& html) {
  StoreComponentText(data, n, html, true);
}

namespace {
TComponentTextFilter* gTextFilter = nullptr;
}  // namespace

TComponentTextFilter::TComponentTextFilter(TFilter filter) : filter_(std::move(filter)), previous_(gTextFilter) {
  gTextFilter = this;
}

TComponentTextFilter::~TComponentTextFilter() { gTextFilter = previous_; }

void TComponentTextFilter::Apply(std::string& text) {
  if (gTextFilter != nullptr && gTextFilter->filter_) gTextFilter->filter_(text);
}

std::string GetComponentHTML(TComponentData& data, int n) {
  TRegistry* texts = Texts(data);
  if (!InRange(data, n) || !texts) return {};
  std::int32_t member = data.GetTextMember(n);
  if (member <= 0) return {};
  const std::string file = HtmlMemberFile(data, member);
  std::string html = file.empty() ? WideToCp1252(texts->GetMemberText(member)) : ReadHtmlMemberFile(file);
  TComponentTextFilter::Apply(html);
  return html;
}

namespace {
// Component n's plain text, in the code page or, with `utf8`, in UTF-8 with every letter whole.
std::string PlainTextOf(TComponentData& data, int n, bool utf8) {
  TRegistry* texts = Texts(data);
  if (!InRange(data, n) || !texts) return {};
  std::int32_t member = data.GetTextMember(n);
  if (member <= 0) return {};
  const std::string file = HtmlMemberFile(data, member);
  std::string text;
  if (file.empty()) {
    const std::u16string wide = texts->GetMemberText(member);
    text = utf8 ? WideToUtf8(wide) : WideToCp1252(wide);
  } else {
    std::string html = ReadHtmlMemberFile(file);
    RemoveReferenceTags(html);
    // The document is read in the code page; its references decode to UTF-8 in a UTF-8 text.
    text = utf8 ? HtmlToTextUtf8(WideToUtf8(Cp1252ToWide(html))) : HtmlToText(html);
  }
  if (!utf8) TComponentTextFilter::Apply(text);
  return text;
}

std::string ElementTextsOf(TComponentData& data, bool utf8) {
  std::string all;
  try {
    bool first = true;
    for (int k = 1; k <= data.ComponentCount(); ++k) {
      if (!IsTextOrSpell(data.GetComponentType(k))) continue;
      if (!first) all += std::string(30, '_') + "\r\n";
      all += PlainTextOf(data, k, utf8) + "\r\n";
      first = false;
    }
  } catch (const std::exception& e) {
    ReportException("Error extracting element texts", &e);
  }
  return all;
}
}  // namespace

std::string GetComponentPlainText(TComponentData& data, int n) { return PlainTextOf(data, n, false); }

std::string ExtractElementTexts(TComponentData& data) { return ElementTextsOf(data, false); }

void ExtractQuestionAndAnswer(TComponentData& data, bool asHtml, std::string& question, std::string& answer) {
  question.clear();
  answer.clear();
  try {
    int q = 0, a = 0;
    FindQuestionAndAnswer(data, q, a);
    question = QuestionOrAnswerText(data, q, asHtml);
    answer = QuestionOrAnswerText(data, a, asHtml);
  } catch (const std::exception& e) {
    ReportException("Error extracting question and answer", &e);
  }
}

void SetQuestionAndAnswer(TComponentData& data, const std::string& question, const std::string& answer) {
  SetQuestionAndAnswer(data, Cp1252ToWide(question), Cp1252ToWide(answer));
}

void ExtractQuestionAndAnswer(TComponentData& data, std::u16string& question, std::u16string& answer) {
  question.clear();
  answer.clear();
  // A plain member keeps its wide text; an HTML member's document is read in the code page.
  const auto htmlOf = [&data](int k) -> std::u16string {
    if (k == 0) return {};
    if (!HtmlMemberFile(data, data.GetTextMember(k)).empty()) return Cp1252ToWide(QuestionOrAnswerText(data, k, true));
    const std::u16string text = GetComponentText(data, k);
    return HasHtmlMarkup(WideToCp1252(text)) ? text : LineBreaksAsHtml(text);
  };
  try {
    int q = 0, a = 0;
    FindQuestionAndAnswer(data, q, a);
    question = htmlOf(q);
    answer = htmlOf(a);
  } catch (const std::exception& e) {
    ReportException("Error extracting question and answer", &e);
  }
}

void SetQuestionAndAnswer(TComponentData& data, const std::u16string& question, const std::u16string& answer) {
  try {
    if (data.ComponentCount() == 0) return;
    int q = 0, a = 0;
    FindQuestionAndAnswer(data, q, a);
    if (q != 0) SetComponentText(data, q, question);
    if (a != 0) SetComponentText(data, a, answer);
  } catch (const std::exception& e) {
    ReportException("Error setting question and answer", &e);
  }
}

std::vector<std::string> ComponentsToTexts(TComponentData& data, bool allTexts, bool asHtml, bool withNumber) {
  std::vector<std::string> lines;
  try {
    if (!allTexts) {
      std::string question, answer;
      ExtractQuestionAndAnswer(data, asHtml, question, answer);
      if (!question.empty() && !answer.empty()) {
        lines.push_back("Q: " + question);
        lines.push_back("A: " + answer);
      }
    } else {
      std::string texts = ExtractElementTexts(data);
      // Plain texts already: their lines stay lines.
      if (!asHtml) texts = HtmlToText(LineBreaksAsHtml(texts));
      if (!texts.empty()) lines.push_back(texts);
    }
    if (withNumber && !lines.empty()) lines.insert(lines.begin(), "E: " + IntToStr(data.ElementNumber()));
  } catch (const std::exception& e) {
    ReportException("Error converting components to texts", &e);
  }
  return lines;
}

std::vector<std::string> ComponentsToUtf8Texts(TComponentData& data, bool allTexts) {
  std::vector<std::string> lines;
  try {
    if (!allTexts) {
      int q = 0, a = 0;
      FindQuestionAndAnswer(data, q, a);
      const std::string question = q == 0 ? std::string() : PlainTextOf(data, q, true);
      const std::string answer = a == 0 ? std::string() : PlainTextOf(data, a, true);
      if (!question.empty() && !answer.empty()) {
        lines.push_back("Q: " + question);
        lines.push_back("A: " + answer);
      }
    } else {
      const std::string texts = HtmlToTextUtf8(LineBreaksAsHtml(ElementTextsOf(data, true)));
      if (!texts.empty()) lines.push_back(texts);
    }
  } catch (const std::exception& e) {
    ReportException("Error converting components to texts", &e);
  }
  return lines;
}

std::int64_t ComponentTextSize(TComponentData& data) {
  std::int64_t size = 0;
  try {
    for (int k = 1; k <= data.ComponentCount(); ++k) {
      const std::uint8_t t = data.GetComponentType(k);
      if (IsTextOrSpell(t) || t == ctSound) size += static_cast<std::int64_t>(GetComponentText(data, k).size());
    }
  } catch (const std::exception& e) {
    ReportException("Error computing the size of component texts", &e);
  }
  return size;
}

int FindTitleComponent(TComponentData& data) {
  try {
    TDatabase& db = data.Collection();
    const std::int32_t element = data.ElementNumber();
    if (element <= 0) return 0;
    std::u16string title = db.GetTitleText(element);
    if (db.IsDefaultTitle(element, title)) {
      const std::size_t cut = title.find(u": ");
      if (cut != std::u16string::npos) title = title.substr(cut + 2);
    }
    for (int k = 1; k <= data.ComponentCount(); ++k) {
      const std::uint8_t t = data.GetComponentType(k);
      if (t != ctText && t != ctSound && t != ctRTF && t != ctHTML) continue;
      if (OneLineWideText(GetComponentText(data, k)) == title) return k;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot locate the title component", &e);
  }
  return 0;
}

}  // namespace qv
