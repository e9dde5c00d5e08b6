// The question-and-answer text format (see qa_text.h).
#include "exchange/qa_text.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "exchange/category_hook.h"
#include "exchange/filter_files.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "registries/template_registry.h"
#include "registries/templates.h"

namespace qv {

namespace {

// Blanks, CR, LF and code 2 at both ends.
template <class TString>
TString TrimQA(const TString& text) {
  const auto edge = [](auto c) { return c == ' ' || c == '\r' || c == '\n' || c == 2; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && edge(text[first])) ++first;
  while (last > first && edge(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string TrimLineBreaks(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && (text[first] == '\r' || text[first] == '\n')) ++first;
  while (last > first && (text[last - 1] == '\r' || text[last - 1] == '\n')) --last;
  return text.substr(first, last - first);
}

constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

void TQAItemTexts::Normalize() {
  question = TrimLineBreaks(question);
  std::array<std::string, 7> kept;
  int k = 0;
  for (const std::string& answer : answers) {
    std::string trimmed = TrimLineBreaks(answer);
    if (!trimmed.empty()) kept[static_cast<std::size_t>(k++)] = std::move(trimmed);
  }
  answers = std::move(kept);
  count = static_cast<std::uint8_t>(k);
}

bool TQATextReader::AddLine(const std::u16string& read, TQAItemTexts& item) {
  std::u16string line = read;
  if (firstLine_ && !line.empty() && line[0] == 0xFEFF) line.erase(0, 1);
  firstLine_ = false;
  if (line.empty()) return false;
  // The line's text as the items keep it.
  const auto text = [&](std::size_t drop) {
    const std::u16string rest = TrimQA(line.size() > drop ? line.substr(drop) : std::u16string());
    if (!decodeUtf8_) return WideToCp1252(rest);
    if (unicodeLines_) return WideToHtmlEntities(rest);
    return WideToHtmlEntities(Utf8ToWide(WideToCp1252(rest)));
  };
  const char16_t first = Upper(line[0]);
  bool completed = false;
  if (first == u'Q' && ((line.size() > 1 && line[1] == u':') || (line.size() > 2 && line[2] == u':'))) {
    if (pending_) {
      item = std::move(texts_);
      texts_ = TQAItemTexts{};
      pending_ = false;
      completed = true;
    }
    texts_.question += text(2) + "\r\n";
    return completed;
  }
  if (first == u'A') {
    pending_ = true;
    const char16_t target = line.size() > 1 ? line[1] : 0;
    // The text starts after the colon: "A:text" keeps its first letter as "A: text" does.
    if (target == u':')
      texts_.answers[0] += text(2) + "\r\n";
    else if (target >= u'1' && target <= u'6')
      texts_.answers[static_cast<std::size_t>(target - u'0')] += text(3) + "\r\n";
  }
  // Every other line ("T: " and "E: " included) gives nothing.
  return false;
}

bool TQATextReader::Finish(TQAItemTexts& item) {
  if (!pending_) return false;
  item = std::move(texts_);
  texts_ = TQAItemTexts{};
  pending_ = false;
  return true;
}

namespace {

std::uint8_t EncodingOf(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return teUtf8;
  if (bytes.substr(0, 2) == "\xFF\xFE") return teUtf16LE;
  if (bytes.substr(0, 2) == "\xFE\xFF") return teUtf16BE;
  return teAnsi;
}

// Reads the bytes line by line into items: `line` gets each line's byte count and its
// text (8-bit lines as their bytes, UTF-16 lines as UTF-8) and returns false to stop;
// `item` gets each item as it is complete, the one pending at the end included.
void ReadQALines(std::string_view bytes, bool decodeUtf8,
                 const std::function<bool(std::int32_t bytes, const std::string& text)>& line,
                 const std::function<void(TQAItemTexts&)>& item) {
  const std::uint8_t encoding = EncodingOf(bytes);
  std::istringstream in{std::string(bytes)};
  const bool unicode = encoding == teUtf16LE || encoding == teUtf16BE;
  if (unicode) in.seekg(2);
  TQATextReader reader(decodeUtf8 || unicode || encoding == teUtf8, unicode);
  TQAItemTexts texts;
  std::u16string read;
  // The byte-order mark of a UTF-16 file counts with its first line.
  std::int32_t mark = unicode ? 2 : 0;
  std::int32_t count = 0;
  while (in.peek() != std::char_traits<char>::eof()) {
    ReadEncodedLine(in, encoding, count, read);
    if (count == 0) break;
    if (!line(count + mark, unicode ? WideToUtf8(read) : WideToCp1252(read))) break;
    mark = 0;
    if (reader.AddLine(read, texts)) item(texts);
  }
  if (reader.Finish(texts)) item(texts);
}

}  // namespace

std::vector<TQAItemTexts> ReadQAText(std::string_view bytes, bool decodeUtf8) {
  std::vector<TQAItemTexts> items;
  ReadQALines(bytes, decodeUtf8, [](std::int32_t, const std::string&) { return true; },
              [&items](TQAItemTexts& item) { items.push_back(std::move(item)); });
  return items;
}

bool IsQATextContent(std::string_view bytes) {
  const std::uint8_t encoding = EncodingOf(bytes);
  std::size_t controls = 0;
  std::size_t characters = 0;
  const auto count = [&](std::uint32_t c) {
    ++characters;
    // Tab, line feed, form feed, CR and code 2 (a line break inside a line) belong in a text.
    if (c < 32 && c != 2 && c != 9 && c != 10 && c != 12 && c != 13) ++controls;
    return c != 0;
  };
  if (encoding == teUtf16LE || encoding == teUtf16BE) {
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(bytes[i]);
      const auto b = static_cast<unsigned char>(bytes[i + 1]);
      if (!count(encoding == teUtf16LE ? a | (b << 8) : (a << 8) | b)) return false;
    }
  } else {
    for (char c : bytes)
      if (!count(static_cast<unsigned char>(c))) return false;
  }
  // A stray control character here and there does not make a text something else.
  return controls * 100 <= characters;
}

std::string QATextLine(std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  for (char c : TrimQA(std::string(text))) {
    if (c == '\r') line += '\x02';
    else if (c != '\n') line += c;
  }
  return line + "\r\n";
}

// ---- Adding items ---------------------------------------------------------------------------------

namespace {

// Loads the components of the element that serves as the layout; false when it has none.
bool LoadLayout(std::int32_t element, TComponentData& data) {
  if (element <= 0) return false;
  return data.LoadElement(element) && data.ComponentCount() > 0;
}

// Loads the components of the template member; false when it has none.
bool LoadTemplateLayout(TDatabase& db, std::int32_t member, TComponentData& data) {
  TRegistry* templates = db.GetRegistry(rkTemplate);
  if (member <= 0 || templates == nullptr || member > templates->GetMemberCount() || templates->IsDeleted(member))
    return false;
  TRegistryFilesScope scope(templates);
  std::int32_t position = templates->GetFilespaceSlot(member);
  if (position <= 0) return false;
  data.LoadComponentData(0, "", position);
  return position != -1 && data.ComponentCount() > 0;
}

// The layout of the choice: the template chosen from the registry, else the element.
bool LoadChosenLayout(TDatabase& db, std::int32_t templateMember, std::int32_t element, TComponentData& data) {
  return templateMember > 0 ? LoadTemplateLayout(db, templateMember, data) : LoadLayout(element, data);
}

// The text read for component n: HTML goes into an HTML component as its document, the
// member named by its plain text (as the element window stores an edited document);
// another component, or a text without markup, takes the plain text with character
// references turned into the letters they stand for. The component's user is counted
// once, when it takes the member.
void SetComponentText(TDatabase& db, TComponentData& data, int n, const std::string& text, bool utf8) {
  TRegistry* texts = db.GetRegistry(rkText);
  if (texts == nullptr || n < 1 || n > data.ComponentCount()) return;
  const std::string utf8Text = utf8 ? text : Cp1252ToUtf8(text);
  const bool markup = HasHtmlMarkup(utf8Text);
  std::int32_t member = 0;
  if (markup && data.GetComponentType(n) == ctHTML) {
    std::u16string name = TRegistry::TrimMemberText(Utf8ToWide(HtmlToTextUtf8(utf8Text)));
    // A document without text (a picture only) is named by its code.
    if (name.empty()) name = TRegistry::TrimMemberText(Utf8ToWide(utf8Text));
    // A member of that text holding another document is left to the elements that use it.
    member = SaveHTMLAsMember(db, *texts, name, utf8Text);
    if (member <= 0) return;
  } else {
    const std::string plain = markup ? HtmlToTextUtf8(utf8Text) : DecodeCharEntities(utf8Text, true);
    member = texts->AddText(Utf8ToWide(plain));
  }
  data.SetTextMember(n, member, false);
}

}  // namespace

void LayOutTopicTexts(TDatabase& db, std::int32_t n, const std::string& text, const std::string& answer, bool utf8) {
  if (text.empty() && answer.empty()) return;
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  // An article; with an answer, a question and an answer.
  SetStandardLayout(data, answer.empty() ? 11 : 13);
  if (data.ComponentCount() == 0) return;
  data.SetElementNumber(n);
  RegisterUsers(data);
  SetComponentText(db, data, 1, text, utf8);
  if (!answer.empty() && data.ComponentCount() >= 2) SetComponentText(db, data, 2, answer, utf8);
  data.SetModified();
  data.Save(n);
}

std::int32_t AddQAItem(TDatabase& db, std::int32_t hook, TQAItemTexts texts, const TQAImportChoices& choices) {
  std::int32_t n = 0;
  try {
    // The item goes under the hook it is given, with no category of its own; a hook that
    // is gone takes nothing.
    if (!db.ElementExists(hook)) {
      ReportError("Import append hook does not exists\r\n" + IntToStr(hook));
      return 0;
    }
    n = db.AddElement(0, hook, etItem, 0);
    if (n == 0) return 0;
    if (TQueue* pending = db.PendingQueue()) pending->AddElement(n, false);
  } catch (const std::exception& e) {
    ReportException("Error adding Q&A item", &e);
    return 0;
  }
  try {
    texts.Normalize();
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    // The layout's components become the new item's: their members count it as a user,
    // once; a text put in later replaces its component's member and moves the count.
    const auto adopt = [&] {
      data.SetElementNumber(n);
      RegisterUsers(data);
    };
    int question = choices.questionComponent;
    std::int32_t templateMember = 0;
    if (texts.count < 2) {
      int answer = choices.answerComponent;
      if (choices.qaChoice != 0 &&
          (!LoadChosenLayout(db, choices.qaTemplate, choices.qaLayout, data) || !CheckQATemplate(data, question, answer)))
        data.DisposeComponents();
      if (data.ComponentCount() == 0) {
        SetStandardLayout(data, 13);  // question and answer, the answer shown with the answer only
        question = 1;
        answer = 2;
      } else if (choices.qaChoice == 1) {
        templateMember = choices.qaTemplate;
      }
      adopt();
      SetComponentText(db, data, answer, texts.answers[0], choices.utf8Texts);
    } else {
      const int count = texts.count;
      int choiceCount = 0;
      if (choices.mctChoice != 0) LoadChosenLayout(db, choices.mctTemplate, choices.mctLayout, data);
      if (data.ComponentCount() == 0 || !CheckMCTTemplate(data, question, choiceCount) || choiceCount < count) {
        data.DisposeComponents();
        MakeMultipleChoiceLayout(data, count);
        question = 1;
      } else if (choices.mctChoice == 1) {
        templateMember = choices.mctTemplate;
      }
      adopt();
      const int r = RandomSource().Random(count);
      std::swap(texts.answers[0], texts.answers[static_cast<std::size_t>(r)]);
      for (int i = 0; i < count; ++i) {
        SetComponentText(db, data, question + 1 + i, texts.answers[static_cast<std::size_t>(i)], choices.utf8Texts);
        data.SetMCTMark(question + 1 + i, kMctWrong);
      }
      data.SetMCTMark(question + 1 + r, kMctCorrect);
    }
    SetComponentText(db, data, question, texts.question, choices.utf8Texts);
    data.SetModified();
    data.Save(n);
    if (templateMember > 0) db.SetTemplate(n, templateMember);
    // The title in full: character references become the letters they stand for.
    db.SetTitleText(n, Utf8ToWide(HtmlToTextUtf8(choices.utf8Texts ? texts.question : Cp1252ToUtf8(texts.question))));
  } catch (const std::exception& e) {
    ReportException("Error loading component data from import texts", &e);
  }
  return n;
}

int ImportQAText(TDatabase& db, const std::string& file, const TQAImportChoices& choices, TProgressBox* box) {
  int added = 0;
  int found = 0;
  try {
    const std::string bytes = ReadTextFile(file);
    if (!IsQATextContent(bytes)) {
      // A picture or a program read as lines gives nothing but garbage: nothing is added.
      ReportError("Cannot import Q&A texts: this is not a text file\r\nFile: " + file);
      return 0;
    }
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (box) box->Start("Importing " + file, size);
    // The hook is looked at for every item: a full one is renewed on the way. The import is
    // one operation: a write that fails on the way leaves none of its items, as a command
    // cut short leaves nothing of it.
    {
      TStoreOperation import;
      // Each registry's index is written once, when the last item is in.
      TRegistryIndexBatch indexes;
      std::int64_t read = 0;
      ReadQALines(
          bytes, choices.decodeUtf8,
          [&](std::int32_t count, const std::string& line) {
            read += count;
            if (box == nullptr) return true;
            if (read < size) {
              box->ShowDone(read);
              box->ShowText(line);
            }
            return !box->Break();
          },
          [&](TQAItemTexts& item) {
            ++found;
            // Each item, with its components and title, is one step of the import.
            TStoreOperation step;
            if (AddQAItem(db, CurrentCategoryHook(db), item, choices) != 0) ++added;
          });
    }
    if (box) box->Finish();
    if (found == 0 && !(box && box->Cancelled())) {
      // Nothing to add is said, not passed over in silence.
      MessageBoxes().MsgDialogInformation("No questions with answers found\r\nFile: " + file);
    }
  } catch (const std::exception& e) {
    ReportException("Error importing Q&A texts", &e);
  }
  return added;
}

// ---- Export -----------------------------------------------------------------------------------------

namespace {

// The stored text of component n: HTML when allowed, else plain text; in UTF-8 when
// asked, else in the code page.
std::string StoredComponentText(TDatabase& db, const TComponentData& data, int n, bool allowHtml, bool utf8) {
  TRegistry* texts = db.GetRegistry(rkText);
  std::int32_t member = data.GetTextMember(n);
  if (texts == nullptr || member <= 0) return {};
  const std::u16string wide = texts->GetMemberText(member);
  std::string text = utf8 ? WideToUtf8(wide) : WideToCp1252(wide);
  if (texts->GetMemberFormat(member) == mfHtml) {
    std::string path;
    if (MemberFile(db, *texts, member, 0, path) == 0) {
      std::string html = ReadTextFile(path);
      if (utf8) {
        // A document of an older collection may be in the code page.
        std::u16string wideHtml;
        if (!DecodeUtf8(html, wideHtml)) html = Cp1252ToUtf8(html);
        // A UTF-8 file writes a letter as the letter itself: a document that holds it as a
        // character reference ("&#321;") gives the letter; references to markup stay.
        text = allowHtml ? DecodeLetterReferencesUtf8(HtmlBodyContent(html)) : HtmlToTextUtf8(html);
      } else {
        text = allowHtml ? HtmlBodyContent(html) : HtmlToText(html);
      }
    }
    return text;
  }
  if (allowHtml) {
    // A plain text as HTML: its markup characters escaped, so that "<" and "&" are read
    // as the letters they are, and its line breaks as "<br>".
    std::string html;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        html += "<br>";
        ++i;
      } else if (text[i] == '\n' || text[i] == '\r') {
        html += "<br>";
      } else if (text[i] == '&') {
        html += "&amp;";
      } else if (text[i] == '<') {
        html += "&lt;";
      } else if (text[i] == '>') {
        html += "&gt;";
      } else {
        html += text[i];
      }
    }
    return html;
  }
  return text;
}

// The text of component n as the export hands it out: the stored text through the
// collection's text filter when an export has turned it on.
std::string ComponentText(TDatabase& db, const TComponentData& data, int n, bool allowHtml, bool utf8 = false) {
  std::string text = StoredComponentText(db, data, n, allowHtml, utf8);
  TComponentTextFilter::Apply(text);
  return text;
}

bool IsTextType(std::uint8_t type) { return type == ctText || type == ctSpell || type == ctRTF || type == ctHTML; }

}  // namespace

void QuestionAndAnswerOf(TDatabase& db, const TComponentData& merged, bool allowHtml, bool utf8, std::string& question,
                         std::string& answer) {
  int q = 0;
  int a = 0;
  for (int k = 1; k <= merged.ComponentCount(); ++k) {
    const std::uint8_t type = merged.GetComponentType(k);
    if (q == 0 && (type == ctText || type == ctRTF || type == ctHTML) && merged.IsQuestionComponent(k)) q = k;
    if (a == 0 && IsTextType(type) &&
        (merged.IsAnswerComponent(k) || type == ctSpell || merged.GetMCTMark(k) == kMctCorrect) && k != q)
      a = k;
  }
  question = q ? ComponentText(db, merged, q, allowHtml, utf8) : std::string();
  answer = a ? ComponentText(db, merged, a, allowHtml, utf8) : std::string();
}

std::vector<std::string> ComponentsToTexts(TDatabase& db, std::int32_t n, std::uint8_t mode, bool allowHtml, bool ids) {
  std::vector<std::string> lines;
  TComponentData own(db), templ(db), merged(db);
  TDisposeOnExit a(own), b(templ), c(merged);
  db.MergeComponentData(n, own, templ, merged);
  const int count = merged.ComponentCount();
  if (count == 0) return lines;
  if (mode == 1) {
    std::string all;
    for (int k = 1; k <= count; ++k) {
      if (!IsTextType(merged.GetComponentType(k))) continue;
      if (!all.empty()) all += "\r\n" + std::string(30, '_') + "\r\n";
      all += ComponentText(db, merged, k, allowHtml, true);
    }
    if (!all.empty()) lines.push_back(all);
  } else {
    // A multiple-choice item gives its question and its correct choice.
    std::string q, ans;
    QuestionAndAnswerOf(db, merged, allowHtml, true, q, ans);
    if (!q.empty() && !ans.empty()) {
      lines.push_back("Q: " + q);
      lines.push_back("A: " + ans);
    }
  }
  if (ids && !lines.empty()) lines.insert(lines.begin(), "E: " + IntToStr(n));
  return lines;
}

bool ExportQA(TDatabase& db, const TQueue& list, std::uint8_t mode, bool allowHtml, bool titles, bool ids,
              const std::string& file, const TReplaceFilter* filter, std::int32_t* replaced,
              std::int32_t* exported, TProgressBox* box) {
  std::string out;
  std::int32_t count = 0;
  std::int32_t elements = 0;
  if (box) box->Start("Exporting to " + file, list.Count());
  for (int i = 1; i <= list.Count(); ++i) {
    if (box && i % 50 == 0) {
      box->ShowDone(i);
      if (box->Break()) break;
    }
    const std::int32_t n = list.GetElement(i);
    if (n <= 0 || n > db.GetElementCount() || db.IsDeleted(n)) continue;
    if (titles) {
      std::string title = WideToUtf8(db.GetTitleText(n));
      if (filter) FilterAndReportString(*filter, title, false, count);
      out += "\r\n" + QATextLine("T: ", title);
    }
    std::vector<std::string> lines = ComponentsToTexts(db, n, mode, allowHtml, ids);
    if (lines.empty()) continue;
    ++elements;
    if (filter)
      for (std::string& line : lines) FilterAndReportString(*filter, line, false, count);
    for (const std::string& line : lines) {
      // Only the text after the prefix is trimmed; the prefix keeps its blank.
      const bool prefixed = mode == 0 || line.rfind("E: ", 0) == 0;
      const std::size_t prefix = !prefixed ? 0 : line.find(": ") + 2;
      out += QATextLine(line.substr(0, prefix), line.substr(prefix));
    }
    out += "\r\n";
  }
  if (box) box->Finish();
  if (replaced) *replaced = count;
  if (exported) *exported = elements;
  // UTF-8 with its byte-order mark: every text keeps every letter, and the import (here
  // or elsewhere) knows how to read it.
  return WriteStringToTextFile(file, kUtf8Mark + out);
}

}  // namespace qv

namespace qv {

void ResolveLayoutChoices(TDatabase& db, std::int32_t current, TQAImportChoices& choices) {
  choices.questionComponent = 1;
  choices.answerComponent = 2;
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  const bool loaded = current > 0 && data.LoadElement(current);
  // The current element's layout is kept as a named template, which the new items take.
  const auto saveAsTemplate = [&](const char* name) -> std::int32_t {
    auto* templates = dynamic_cast<TTemplateRegistry*>(db.GetRegistry(rkTemplate));
    if (templates == nullptr) return 0;
    TComponentData copy(db);
    TDisposeOnExit disposeCopy(copy);
    if (!copy.LoadElement(current)) return 0;
    TStoreOperation operation;
    return templates->AddTemplate(name, current, false, copy);
  };
  if (choices.qaChoice == 2) {
    int question = 0;
    int answer = 0;
    if (loaded && CheckQATemplate(data, question, answer)) {
      choices.qaLayout = current;
      choices.questionComponent = question;
      choices.answerComponent = answer;
      if (const std::int32_t member = saveAsTemplate("Q&A import"); member > 0) {
        choices.qaChoice = 1;
        choices.qaTemplate = member;
      }
    } else {
      choices.qaChoice = 0;
      ReportWarning("Current template is not a valid Q&A template!\r\nDefault classic template will be used instead");
    }
  }
  if (choices.mctChoice == 2) {
    int question = 0;
    int count = 0;
    if (loaded && CheckMCTTemplate(data, question, count)) {
      choices.mctLayout = current;
      if (const std::int32_t member = saveAsTemplate("MCT import"); member > 0) {
        choices.mctChoice = 1;
        choices.mctTemplate = member;
      }
    } else {
      choices.mctChoice = 0;
      ReportWarning("Current template is not a valid MCT template!\r\nDefault MCT template will be used instead");
    }
  }
}

}  // namespace qv
