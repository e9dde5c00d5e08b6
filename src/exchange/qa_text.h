// The question-and-answer text format: "Q: " question lines, each followed by one "A: "
// answer line (a question-and-answer item) or by answer and choice lines "A1: " to
// "A6: " (a multiple-choice item). The export writes the question and answer, or all
// texts, of a list of elements; the import appends one item per question under the
// current category's hook, laid out by default or from a template.
//
// A text with line breaks stays on one line: a CR is written as the character with code
// 2 and LF is dropped; reading turns code 2 back into CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TReplaceFilter;

class TDatabase;
class TComponentData;
class TQueue;
class TProgressBox;

// The texts of one item: the question and seven answers (0 from "A:" lines, 1..6 from
// the choice lines), 8-bit; `count` is the number of non-empty answers after Normalize.
struct TQAItemTexts {
  std::string question;
  std::array<std::string, 7> answers;
  std::uint8_t count = 0;
  // Trims CR and LF at both ends of every text, moves the non-empty answers to the
  // front in their order and counts them.
  void Normalize();
  bool operator==(const TQAItemTexts&) const = default;
};

// Reads the lines of a question-and-answer text one at a time.
class TQATextReader {
 public:
  // With `decodeUtf8` each line is read as UTF-8 (Windows-1252 when it is not valid
  // UTF-8) and every character from 128 up is written as "&#" code ";". With
  // `unicodeLines` the lines are characters already (a UTF-16 file), not bytes.
  explicit TQATextReader(bool decodeUtf8, bool unicodeLines = false)
      : decodeUtf8_(decodeUtf8), unicodeLines_(unicodeLines) {}
  // One line as read (a code-2 character already a CR LF); true when it completed the
  // previous item, which is moved into `item`.
  bool AddLine(const std::u16string& line, TQAItemTexts& item);
  // After the last line: true when an item was pending.
  bool Finish(TQAItemTexts& item);

 private:
  bool decodeUtf8_;
  bool unicodeLines_;
  bool pending_ = false;
  bool firstLine_ = true;
  TQAItemTexts texts_;
};

// The items of a whole file's bytes (encoding told by its byte-order mark). A file that
// declares itself UTF-8 or UTF-16 is decoded whatever `decodeUtf8` says: its letters
// beyond the code page would be lost otherwise. Lines that are neither question nor
// answer lines are passed over.
std::vector<TQAItemTexts> ReadQAText(std::string_view bytes, bool decodeUtf8);
// Whether the bytes are a text: no NUL character (in the encoding its byte-order mark
// tells) and hardly any other control character. A picture or a program is not.
bool IsQATextContent(std::string_view bytes);

// One written line: the prefix, then the text trimmed of blanks, CR and LF at both ends,
// its CR as code 2 and its LF dropped; then CR LF.
std::string QATextLine(std::string_view prefix, std::string_view text);

// ---- Import and export on a collection ---------------------------------------------------------------

// The layout choices of the import: 0 the default layout, 2 the components of an element
// (the current element) with its question, answer and choice components.
struct TQAImportChoices {
  std::uint8_t qaChoice = 0;
  std::uint8_t mctChoice = 0;
  std::int32_t qaLayout = 0;  // the element whose components lay out new items (0 none)
  std::int32_t mctLayout = 0;
  // The template-registry members chosen as layouts ("Choose from template registry");
  // the items made from one get it as their template.
  std::int32_t qaTemplate = 0;
  std::int32_t mctTemplate = 0;
  int questionComponent = 1;
  int answerComponent = 2;
  bool decodeUtf8 = true;
  // The texts are UTF-8 (else the code page).
  bool utf8Texts = false;
};

// Adds one item for the texts as the hook's last child, in no category of its own: a
// question-and-answer item (fewer than two answers) or a multiple-choice item whose
// correct answer lands at a random place. The new element, 0 when none was added (a hook
// that is gone: "Import append hook does not exists").
std::int32_t AddQAItem(TDatabase& db, std::int32_t hook, TQAItemTexts texts, const TQAImportChoices& choices);

// Gives element n (a topic without components) an article's layout holding the text, or,
// with an answer, a question and an answer: a text with markup becomes an HTML document,
// any other stays plain. The texts are UTF-8 when `utf8`, else the code page.
void LayOutTopicTexts(TDatabase& db, std::int32_t n, const std::string& text, const std::string& answer, bool utf8);

// Imports the file: the items are added under the current category's hook as their
// lines are read. The number of items added. A file that is not a text is refused with
// a message before anything is added. With a progress box it shows "Importing " and the
// file, the bytes read out of the file's size and the line just read; a cancel there
// ends the import: the items read before it (the one under way included) stay.
int ImportQAText(TDatabase& db, const std::string& file, const TQAImportChoices& choices,
                 TProgressBox* box = nullptr);

// The "Q: "/"A: " lines (mode 0) or the one line of all texts (mode 1) of element n's
// components, in UTF-8; none when it has no question or answer. A multiple-choice item
// gives its question and its correct choice as the answer. Texts are plain unless
// `allowHtml`, and then an HTML document gives what its body holds; with `ids` an "E: "
// line goes first.
std::vector<std::string> ComponentsToTexts(TDatabase& db, std::int32_t n, std::uint8_t mode, bool allowHtml, bool ids);
// The question (the first text, RTF or HTML question component) and the answer (the
// first answer text component) of merged component data: HTML when allowed (plain
// texts with "<br>" for line breaks), else plain; UTF-8 when asked, else the code page.
void QuestionAndAnswerOf(TDatabase& db, const TComponentData& merged, bool allowHtml, bool utf8, std::string& question,
                         std::string& answer);
// Writes the lines of the listed elements to the file (with the titles when asked),
// each element's lines followed by an empty line; the file is UTF-8 with its
// byte-order mark, and HTML texts in it write their letters as letters, not as
// character references. False when the file cannot be written.
// With a filter every line (and title) is filtered first, each change reported and
// counted in `replaced`. `exported` counts the elements that gave lines. With a progress
// box it shows "Exporting to " and the file over the list, every 50th element the count,
// and a cancel there ends the list: the lines of the elements before it are written.
bool ExportQA(TDatabase& db, const TQueue& list, std::uint8_t mode, bool allowHtml, bool titles, bool ids,
              const std::string& file, const TReplaceFilter* filter = nullptr, std::int32_t* replaced = nullptr,
              std::int32_t* exported = nullptr, TProgressBox* box = nullptr);

}  // namespace qv

namespace qv {

// "Use the current element as template": the element becomes the layout of the kinds
// chosen so when it has a valid layout (a question and an answer; a question and more
// than one choice), kept as the template "Q&A import" or "MCT import" that the new items
// take; else that kind falls back to the default layout with a message.
void ResolveLayoutChoices(TDatabase& db, std::int32_t current, TQAImportChoices& choices);

}  // namespace qv
