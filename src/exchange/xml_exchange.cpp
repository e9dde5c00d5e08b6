// The XML element format's export and import (see xml_exchange.h).
#include "exchange/xml_exchange.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "collection/database.h"
#include "collection/history_measures.h"
#include "collection/repetition_history.h"
#include "exchange/element_transfer.h"
#include "exchange/filter_files.h"
#include "exchange/qa_text.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "collection/element_steps.h"

namespace qv {

namespace {

// ---- A streaming writer: every text goes through one escape ----------------------------------

class TXmlWriter {
 public:
  // Keeps a reference to the stream, which must outlive the writer. Start and End keep the stack
  // of open nodes in step with the tags, and that stack gives both the indentation and the names
  // of the end tags.
  explicit TXmlWriter(std::ostream& out) : out_(out) {}
  void Start(const char* name) {
    Indent();
    out_ << '<' << name << ">\r\n";
    // The pointer itself is kept until the matching End, so a name must live that long; the
    // callers here pass string literals. Pushing after Indent puts the start tag at its parent's
    // depth plus one level, where End writes the end tag as well.
    open_.push_back(name);
  }
  void End() {
    // Needs an open node: back() on an empty stack is undefined, so the callers pair each End with
    // a Start or ask Depth first.
    const char* name = open_.back();
    open_.pop_back();
    Indent();
    out_ << "</" << name << ">\r\n";
  }
  // Only the text is escaped; the name goes out as it is and must already be a legal XML name.
  void Element(const char* name, const std::string& text) {
    Indent();
    out_ << '<' << name << '>' << Escape(text) << "</" << name << ">\r\n";
  }
  std::size_t Depth() const { return open_.size(); }

  // Valid UTF-8 (a text that is not is read in the code page), markup characters as
  // references, control characters that XML cannot carry dropped.
  static std::string Escape(const std::string& text) {
    const std::string utf8 = WideToUtf8(Utf8ToWide(text));
    std::string out;
    out.reserve(utf8.size());
    // Going byte by byte is right for UTF-8, because the characters singled out here are all ASCII
    // and the bytes of a longer character are all 0x80 or above.
    for (char c : utf8) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // An XML parser turns a plain carriage return into a line feed when it reads the file;
        // written as a reference it survives the round trip.
        case '\r': out += "&#13;"; break;
        default:
          // Without the cast, a signed char would make the bytes of letters beyond ASCII negative
          // and they would be dropped with the control characters.
          if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
      }
    }
    return out;
  }

 private:
  void Indent() { out_ << std::string(open_.size() * 2, ' '); }
  std::ostream& out_;
  std::vector<const char*> open_;
};

// The factors are stored as whole thousandths, so 1300 is written as 1.3 with three decimals;
// ReadLearningData multiplies by 1000 again.
std::string Thousandths(std::uint16_t value) { return FormatFloat("0.000", value / 1000.0); }

// Day 0 means no date and is written as "0". DayOf finds no three numbers in that text and returns
// 0, so the value comes back unchanged.
std::string DateOf(TDatabase& db, std::int32_t day) {
  return day == 0 ? std::string("0") : FormatDateTime("dd.mm.yyyy", db.DayToDate(day));
}

// The path from the root down to the element.
std::vector<std::int32_t> RootPath(TDatabase& db, std::int32_t n) {
  // The queue counts from 1. The path is turned round only when it starts with the element itself,
  // so the result runs root first whichever end the queue began with; a path of one entry needs no
  // turning.
  TQueue queue;
  db.GetAncestorPath(n, queue);
  std::vector<std::int32_t> path;
  for (int i = 1; i <= queue.Count(); ++i) path.push_back(queue.GetElement(i));
  if (!path.empty() && path.front() == n && path.size() > 1) std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

// Filters first, then converts. With code page 0 the text keeps its HTML; with another one it is
// reduced to plain text, so the markup is lost, and its bytes in the program's code page are read
// again as the chosen one. The count of replacements goes into the options passed in.
std::string XmlExportText(std::string text, TXmlExportOptions& options) {
  if (options.filter != nullptr) FilterAndReportString(*options.filter, text, false, options.replaced);
  if (options.codePage == 0) return text;
  // The plain text's characters through the program's code page, read in the chosen one.
  const std::string plain = TrimChars(HtmlToTextUtf8(text), " \r\n");
  static TCodePageDecoder decoder;
  return WideToHtmlEntities(decoder.Decode(WideToCp1252(Utf8ToWide(plain)), options.codePage));
}

// Writes the elements as nested nodes, with the ancestors needed to hold them. Returns false only
// when the file cannot be opened or written: a user's break or a reported exception ends the loop,
// but what was collected until then is still closed properly and saved.
bool WriteXmlCollection(TDatabase& db, const TQueue& list, const std::string& file, TProgressBox* box,
                        TXmlExportOptions* options) {
  // Opening comes before the long work, so a path that cannot be written is reported at once. It
  // also empties an existing file at this point.
  std::ofstream written(file, std::ios::binary | std::ios::trunc);
  if (!written) {
    ReportError("Error exporting XML\r\nCannot write " + file);
    return false;
  }
  if (options != nullptr) options->exported = 0;
  if (box) box->Start("Exporting to " + file, list.Count());
  // Tree order: the place of every element in a walk of the whole tree.
  const std::int32_t total = db.GetElementCount();
  // Indexed by element number, with entry 0 unused. A place of 0 marks an element the walk did not
  // reach, and such elements are left out of the export.
  std::vector<std::int32_t> place(static_cast<std::size_t>(total) + 1, 0);
  {
    TQueue order;
    db.CollectBranch(1, order);
    for (int i = 1; i <= order.Count(); ++i)
      if (const std::int32_t n = order.GetElement(i); n >= 1 && n <= total) place[n] = i;
  }
  std::vector<std::int32_t> elements;
  elements.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 1; i <= list.Count(); ++i)
    if (const std::int32_t n = list.GetElement(i); n >= 1 && n <= total && place[n] > 0) elements.push_back(n);
  // Places are unique, so a number listed twice ends up next to itself after sorting, which is
  // what unique needs. A list 7, 3, 7 with element 3 earlier in the tree becomes 3, 7.
  std::sort(elements.begin(), elements.end(), [&](std::int32_t a, std::int32_t b) { return place[a] < place[b]; });
  elements.erase(std::unique(elements.begin(), elements.end()), elements.end());

  // The nodes are written first: the count that comes before them is known at the end.
  std::ostringstream out;
  TXmlWriter w(out);
  w.Start("QuelvaronCollection");
  std::int64_t nodes = 0;
  // Mirrors the element nodes on the writer's stack. The writer also holds the collection node
  // below them, so each entry removed here needs exactly one End.
  std::vector<std::int32_t> open;  // the elements whose nodes are open, root first
  TCollectionFilesScope files(db);
  // With a filter the texts are filtered as the components hand them out, each change
  // reported and counted; what is written of them then is only their code page's.
  std::optional<TComponentTextFilter> filterOn;
  TXmlExportOptions textOptions;
  if (options != nullptr) {
    textOptions = *options;
    // The components already filter the texts through filterOn; leaving the filter in this copy
    // would make XmlExportText run it a second time.
    textOptions.filter = nullptr;
    // The callback captures the caller's options pointer, not the copy, so the replacements are
    // counted where the caller can read them.
    if (const TReplaceFilter* filter = options->filter)
      filterOn.emplace([filter, options, box](std::string& text) {
        FilterAndReportString(*filter, text, false, options->replaced, box);
      });
  }
  try {
    std::int64_t done = 0;
    for (const std::int32_t n : elements) {
      // The box is asked on every fifth element only. A break still leads through the closing code
      // below, so the file is a complete, shorter document.
      if (box && done % 5 == 0) {
        box->ShowDone(done);
        if (box->Break()) break;
      }
      ++done;
      if (db.IsDeleted(n)) continue;
      TComponentData own(db), templ(db), merged(db);
      TDisposeOnExit a(own), b(templ), c(merged);
      db.MergeComponentData(n, own, templ, merged);
      // An element without components gets no entry for itself, though it can still appear as an
      // ancestor of one that has them.
      if (merged.ComponentCount() == 0) continue;
      std::string question, answer;
      QuestionAndAnswerOf(db, merged, true, true, question, answer);
      if (options != nullptr) {
        // Must come before the letter references are decoded, since the code page step itself
        // produces such references.
        question = XmlExportText(std::move(question), textOptions);
        answer = XmlExportText(std::move(answer), textOptions);
      }
      // The texts hold their letters, not references to them: the XML escapes a text
      // once, and any reader of the file sees the letters.
      question = DecodeLetterReferencesUtf8(question);
      answer = DecodeLetterReferencesUtf8(answer);
      const std::vector<std::int32_t> path = RootPath(db, n);
      if (path.empty()) continue;
      // Finds how much of the open path the new element shares. With 1, 5, 9 open and a path of 1,
      // 5, 12, two entries match: node 9 is closed and only 12 is opened, inside 5. This relies on
      // the walk putting a parent before its children, so that a parent's own content is written
      // before their nodes.
      std::size_t common = 0;
      while (common < open.size() && common < path.size() && open[common] == path[common]) ++common;
      // The root node stays open for the whole document.
      if (common == 0 && !open.empty()) common = 1;
      while (open.size() > common) {
        w.End();
        open.pop_back();
      }
      for (std::size_t k = open.size(); k < path.size(); ++k) {
        w.Start("QuelvaronElement");
        // Ancestors opened only to hold an exported element count too, so the Count node can be
        // higher than options->exported.
        ++nodes;
        w.Element("ID", IntToStr(path[k]));
        // Every node carries its element's title, an exported element's too: a title
        // of its own (not the start of its text) comes back with the import.
        w.Element("Title", WideToUtf8(db.GetTitleText(path[k])));
        // Only the ancestors get their type here. The last entry is the exported element itself,
        // whose Type follows after the loop.
        if (k + 1 < path.size()) {
          TItemInfo r{};
          db.ReadElementData(path[k], r);
          w.Element("Type", ElementTypeName(r.Type));
        }
        open.push_back(path[k]);
      }
      TItemInfo r{};
      db.ReadElementData(n, r);
      // Any type but an item goes out as "Topic"; the import makes the same two-way choice.
      w.Element("Type", r.Type == etItem ? "Item" : "Topic");
      w.Start("Content");
      w.Element("Question", question);
      w.Element("Answer", answer);
      w.End();
      if (options != nullptr) ++options->exported;
      // With both texts empty no learning data is written, and the import takes a missing
      // LearningData node as nothing to update.
      if (!question.empty() || !answer.empty()) {
        w.Start("LearningData");
        w.Element("Interval", IntToStr(r.Interval));
        w.Element("Repetitions", IntToStr(r.Repetitions));
        w.Element("Lapses", IntToStr(r.Lapses));
        w.Element("LastRepetition", DateOf(db, r.LastRepetition));
        w.Element("AFactor", Thousandths(r.AFactor));
        w.Element("UFactor", Thousandths(r.UFactor));
        w.End();
      }
    }
  } catch (const std::exception& e) {
    // The exception stops the loop but not the export: the nodes finished so far are closed and
    // written below.
    ReportException("Error exporting XML", &e);
  }
  while (w.Depth() > 0) w.End();
  // The root's start line, then its first child, the count, then the nodes.
  const std::string body = out.str();
  // The position just after the first line feed. "<QuelvaronCollection>" has 21 characters, so the
  // line feed is at 22 and the rest starts at 23. The root is started before the try block, so the
  // line is there even when no element was written.
  const std::size_t rootEnd = body.find('\n') + 1;
  written << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" << body.substr(0, rootEnd) << "  <Count>"
        << IntToStr(nodes) << "</Count>\r\n" << body.substr(rootEnd);
  // Forces buffered bytes out, so that a full disk shows in the stream's state before it is tested
  // below.
  written.flush();
  if (box) box->Finish();
  if (!written) {
    ReportError("Error exporting XML\r\nCannot write " + file);
    return false;
  }
  return true;
}

// ---- Text similarity ------------------------------------------------------------------------

namespace {

// Letters, digits, the underscore, 127 and all bytes from 128 up belong to words. The last group
// keeps UTF-8 letters beyond ASCII inside their words instead of splitting them.
bool WordSeparator(unsigned char c) {
  return c <= 47 || (c >= 58 && c <= 64) || (c >= 91 && c <= 96 && c != 95) || (c >= 123 && c <= 126);
}

// Breaks are removed without a space in their place, so the words on both sides join. Both
// compared texts go through this, which makes a difference in breaks alone count for nothing.
std::string NoLineBreaks(const std::string& text) { return ReplaceLineBreaks(text, ""); }

}  // namespace

// The share of b's pieces of n bytes that occur anywhere in a; it is directed, so swapping the
// arguments can change the result. For a "abcd", b "bcde" and n 2, the pieces "bc" and "cd" are
// found and "de" is not, giving 2/3.
double NGramShare(const std::string& a, const std::string& b, int n) {
  if (a == b) return 1.0;
  // Too short a b has no piece of n bytes. It scores a fixed 0.8 when it contains a non-empty a,
  // as "cats" contains "cat" with n 5, and otherwise 0.
  if (static_cast<int>(b.size()) < n) return !a.empty() && b.find(a) != std::string::npos ? 0.8 : 0.0;
  const std::size_t pieces = b.size() - static_cast<std::size_t>(n) + 1;
  std::size_t found = 0;
  for (std::size_t i = 0; i < pieces; ++i)
    if (a.find(std::string_view(b).substr(i, static_cast<std::size_t>(n))) != std::string::npos) ++found;
  return static_cast<double>(found) / static_cast<double>(pieces);
}

// The share of b's words found in a, as substrings and not as whole words: for a "the party" and b
// "art is", "art" is found inside "party" and "is" is not, giving 0.5. A b without any word gives
// 0 unless the texts are equal.
double WordShare(const std::string& a, const std::string& b) {
  if (a == b) return 1.0;
  std::size_t words = 0, found = 0;
  std::size_t i = 0;
  while (i < b.size()) {
    while (i < b.size() && WordSeparator(static_cast<unsigned char>(b[i]))) ++i;
    std::size_t j = i;
    while (j < b.size() && !WordSeparator(static_cast<unsigned char>(b[j]))) ++j;
    if (j > i) {
      ++words;
      if (a.find(std::string_view(b).substr(i, j - i)) != std::string::npos) ++found;
    }
    i = j;
  }
  return words == 0 ? 0.0 : static_cast<double>(found) / static_cast<double>(words);
}

// Weighs how much of b is found in a. Only the first share looks at the HTML as it is; the others
// use the plain text, so a change of markup costs little.
double DirectedSimilarity(const std::string& a, const std::string& b) {
  const std::string ra = NoLineBreaks(a), rb = NoLineBreaks(b);
  const double s1 = NGramShare(ra, rb, 5);
  const std::string pa = NoLineBreaks(HtmlToTextUtf8(a)), pb = NoLineBreaks(HtmlToTextUtf8(b));
  const double s2 = WordShare(pa, pb);
  const double s3 = NGramShare(pa, pb, 2), s4 = NGramShare(pa, pb, 3), s5 = NGramShare(pa, pb, 4),
               s6 = NGramShare(pa, pb, 5);
  // The weights add up to 2.2, so the result stays within 0 to 1. Equal plain texts whose markup
  // shares nothing still reach 1.75 / 2.2, about 0.8.
  return (0.45 * s1 + 0.65 * s2 + 0.1 * s3 + 0.2 * s4 + 0.35 * s5 + 0.45 * s6) / 2.2;
}

double StringSimilarity(const std::string& a, const std::string& b) {
  if (a == b) return 1.0;
  // Multiplying both directions makes the result symmetric and pulls it down when a short text
  // merely sits inside a long one: 0.8 one way and 0.5 the other give 0.4.
  return DirectedSimilarity(a, b) * DirectedSimilarity(b, a);
}

// ---- Import ---------------------------------------------------------------------------------

namespace {

class TXmlImport {
 public:
  // One object serves one import, because the mapping of file IDs to elements builds up from node
  // to node. The counts are updated in the caller's record while the import runs; the box and the
  // callback may be empty.
  TXmlImport(TDatabase& db, bool learning, TXmlTextUpdate mode, std::int32_t hook, TXmlImportCounts& counts,
             TProgressBox* box, const std::function<void(std::int32_t)>& showElement)
      : db_(db), learning_(learning), mode_(mode), hook_(hook), counts_(counts), box_(box), showElement_(showElement) {}

  void SetLayout(const TQAImportChoices& layout) {
    layout_ = layout;
    // pugixml hands out its texts as UTF-8, so this is set again whatever the dialog's choices
    // hold.
    layout_.utf8Texts = true;
  }

  // Takes one element node: either a new element is made, or the existing one with the same number
  // has its learning data and texts compared and updated. Nodes must come in document order, since
  // a child finds its new parent through the mapping its parent's node left behind.
  void Node(pugi::xml_node node, int position) {
    std::int64_t id = 1;
    const pugi::xml_node idNode = node.child("ID");
    if (!idNode || !ParseId(idNode.child_value(), id)) {
      Report("Element does not have an ID number\r\n" + std::string(idNode ? idNode.child_value() : ""), true);
      id = 1;
    }
    bool isItem = false;
    // When a node has several Type children the last one decides; a node without any is a topic.
    for (pugi::xml_node t = node.child("Type"); t; t = t.next_sibling("Type")) isItem = std::string(t.child_value()) == "Item";
    const pugi::xml_node content = node.child("Content");
    // pugixml answers a missing child with an empty node whose value is an empty string, so absent
    // Content, Question or Answer nodes need no test.
    const std::string question = content.child("Question").child_value();
    const std::string answer = content.child("Answer").child_value();
    // Without a title of its own the element is named by the plain text of its question.
    const pugi::xml_node titleNode = node.child("Title");
    const std::string title = titleNode ? std::string(titleNode.child_value()) : HtmlToTextUtf8(question);
    const pugi::xml_node learningData = node.child("LearningData");
    // Stays 0 for a top node and for a child whose parent node was passed over without entering
    // the mapping; AddElement then uses the hook.
    std::int32_t parent = 0;
    if (const pugi::xml_node up = node.parent(); std::string(up.name()) == "QuelvaronElement") {
      std::int64_t parentId = 0;
      if (ParseId(up.child("ID").child_value(), parentId))
        if (auto found = map_.find(parentId); found != map_.end()) parent = found->second;
    }
    // The match is by number alone. The texts play no part here; how similar they are is weighed
    // later.
    const bool exists = id >= 1 && id <= db_.GetElementCount() && !db_.IsDeleted(static_cast<std::int32_t>(id));
    std::int32_t n = exists ? static_cast<std::int32_t>(id) : 0;
    // Without learning every node becomes a new element, even when its number is already in use
    // here.
    if (!learning_ || !exists) {
      // In a learning update, an unknown node without texts is taken as mere structure and gets no
      // element.
      if (learning_ && question.empty() && answer.empty()) return;
      n = AddElement(parent, isItem, title, bool(titleNode), learningData, answer, question);
      if (n == 0) return;
      if (learning_) Report("Adding a new element " + Describe(n), false);
      // Maps the file's ID to the number the collection gave, for example 12 to 3400, so that
      // children naming 12 as their parent go under 3400.
      map_[id] = n;
      return;
    }
    map_[id] = n;
    std::string oldQuestion, oldAnswer;
    TextsOf(n, oldQuestion, oldAnswer);
    double similarity = 1.0;
    std::string report;
    // The new texts are decoded the same way TextsOf decodes the old ones, or equal texts would
    // look changed. The new answer comes before the new question in this call, an order the
    // compiler cannot check since both are strings.
    CompareItemTexts(n, oldQuestion, oldAnswer, report, similarity, DecodeLetterReferencesUtf8(answer),
                     DecodeLetterReferencesUtf8(question));
    // Has to run after the comparison, whose similarity it needs, and before the text update,
    // which in the xtuRecent mode depends on whether the learning data was taken.
    const bool taken = ReadLearningData(n, learningData, similarity);
    ApplyTextUpdate(n, report, question, similarity, taken, answer);
    (void)position;
  }

  bool Cancelled() const { return cancelled_; }

 private:
  // Accepts one to ten digits and nothing else, so signs and decimals fail. Ten digits may exceed
  // 32 bits but fit in 64, so stoll cannot overflow. Int uses it for the counts as well.
  static bool ParseId(const char* text, std::int64_t& value) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 10) return false;
    for (char c : t)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = std::stoll(t);
    return true;
  }

  void Report(const std::string& text, bool error) {
    if (box_) box_->ReportMessage(text, error);
    else WriteReportLine(text);
  }

  std::string Describe(std::int32_t n) { return "#" + IntToStr(n) + ": " + WideToUtf8(db_.GetTitleText(n)); }

  // The element's texts as the export writes them (what its body holds, line breaks as
  // "<br>", letters as letters), so that a node exported from the element compares equal.
  void TextsOf(std::int32_t n, std::string& question, std::string& answer) {
    // Cleared first, so an element without components compares as one with empty texts.
    question.clear();
    answer.clear();
    TComponentData own(db_), templ(db_), merged(db_);
    TDisposeOnExit a(own), b(templ), c(merged);
    db_.MergeComponentData(n, own, templ, merged);
    if (merged.ComponentCount() == 0) return;
    QuestionAndAnswerOf(db_, merged, true, true, question, answer);
    question = DecodeLetterReferencesUtf8(question);
    answer = DecodeLetterReferencesUtf8(answer);
  }

  // Makes the element under the parent, or under the hook when the parent is 0, and then gives it
  // the node's learning data. Returns 0 when no element was made.
  std::int32_t AddElement(std::int32_t parent, bool isItem, const std::string& title, bool ownTitle,
                          pugi::xml_node learningData, const std::string& answer, const std::string& question) {
    if (parent <= 0) parent = hook_;
    if (parent <= 0 || parent > db_.GetElementCount() || db_.IsDeleted(parent)) {
      Report("Import append hook does not exists", true);
      // With no usable parent or hook the element goes under element 1 rather than being lost.
      parent = 1;
    }
    std::int32_t n = 0;
    try {
      if (isItem) {
        TQAItemTexts texts;
        // An item without question text shows its title there.
        texts.question = question.empty() ? title : question;
        texts.answers[0] = answer;
        n = AddQAItem(db_, parent, texts, layout_);
        // The item is named by its question, unless the node gives it a title.
        if (n > 0 && ownTitle) db_.SetTitleText(n, Utf8ToWide(title));
      } else {
        n = db_.AddElement(0, parent, etTopic, 0);
        if (n > 0) {
          // A new topic starts outside the learning process; learning data with an interval other
          // than 0 can bring it back in below.
          db_.DismissElement(n);
          // The topic's text (an article, a mail, a page, a file) is its component.
          LayOutTopicTexts(db_, n, question, answer, true);
          db_.SetTitleText(n, Utf8ToWide(title));
        }
      }
    } catch (const std::exception& e) {
      // If the exception came after the element was made, n is already set, and the element is
      // kept, given its learning data and counted.
      ReportException("Error adding a new XML element", &e);
    }
    if (n == 0) return 0;
    // A new element has no old text to differ from, so the similarity is passed as 1. The other
    // tests, such as the limit of 62 days, still hold.
    ReadLearningData(n, learningData, 1.0);
    ++counts_.added;
    return n;
  }

  // An empty report afterwards means the texts are equal, and ApplyTextUpdate relies on that to do
  // nothing.
  void CompareItemTexts(std::int32_t n, const std::string& oldQ, const std::string& oldA, std::string& report,
                        double& similarity, const std::string& newA, const std::string& newQ) {
    report.clear();
    similarity = 1.0;
    if (oldQ == newQ && oldA == newA) return;
    report = "Element #" + IntToStr(n);
    double q = 1.0, a = 1.0;
    if (oldQ != newQ) {
      q = StringSimilarity(newQ, oldQ);
      report += "\r\nOld Q: " + oldQ + "\r\nNew Q: " + newQ + "\r\nQuestion similarity: " + FormatFloat("0.####", q * 100) + "%";
    }
    if (oldA != newA) {
      a = StringSimilarity(newA, oldA);
      report += "\r\nOld A: " + oldA + "\r\nNew A: " + newA + "\r\nAnswer similarity: " + FormatFloat("0.####", a * 100) + "%";
    }
    // The question weighs most: with q 0 the result is 0 whatever the answer. An unchanged
    // question with a wholly new answer gives the root of 1/3, about 0.58, well above the limits
    // of 0.08 and 0.15 used later. With q 0.5 and a 1 it is about 0.65.
    similarity = std::sqrt(std::max(0.0, q * (2 * a + q) / 3));
    report += "\r\nSIMILARITY: " + FormatFloat("0.###", similarity * 100) + "%";
  }

  // Reads day, month and year; text of another form or with a number out of range gives 0, the
  // value for no date. The result is held to 16 bits because the record's LastRepetition is that
  // wide.
  std::int32_t DayOf(const std::string& text) {
    int d = 0, m = 0, y = 0;
    if (std::sscanf(text.c_str(), "%d.%d.%d", &d, &m, &y) != 3 || m < 1 || m > 12 || d < 1 || d > 31 || y < 1900 ||
        y > 2200)
      return 0;
    return std::clamp(db_.EncodeDay(y, m, d), -32768, 32767);
  }

  static std::int32_t Int(pugi::xml_node node, std::int32_t fallback) {
    std::int64_t v = 0;
    // Capped at 65535, the most the record's 16-bit interval can hold: "70000" becomes 65535.
    // Missing or non-numeric text, a minus sign included, gives the fallback.
    return node && ParseId(node.child_value(), v) ? static_cast<std::int32_t>(std::min<std::int64_t>(v, 65535)) : fallback;
  }

  static double Real(pugi::xml_node node, double fallback) {
    double v = 0;
    // Infinity and NaN are refused because the callers scale and round the value, which has no
    // defined result for them.
    if (!node || !TextToFloat(Trim(node.child_value()), v) || !std::isfinite(v)) return fallback;
    return v;
  }

  // Compares the node's learning data with the element's and takes it over when it passes every
  // test. True only when the element was updated. In this and the methods below, c is the
  // element's present record and nr the one proposed.
  bool ReadLearningData(std::int32_t n, pugi::xml_node node, double similarity) {
    if (!node) return false;
    try {
      const std::int32_t today = db_.Today();
      std::int32_t last = DayOf(node.child("LastRepetition").child_value());
      if (last > today) {
        Report("Last repetition executed in the future!\r\nChanging from: " + DateOf(db_, last) + "\r\nTo: " +
                   DateOf(db_, today) + " (today)\r\n" + Describe(n),
               true);
        last = today;
      }
      TItemInfo c{};
      db_.ReadElementData(n, c);
      // The same day of last repetition means nothing happened elsewhere that is unknown here.
      // This also ends the case of a node without a date and an element never repeated.
      if (last == c.LastRepetition) return false;
      // A repetition made here today takes precedence over whatever the file says.
      if (c.LastRepetition == today && c.Repetitions > 0) {
        Report("Ignoring element repeated today " + Describe(n), false);
        return false;
      }
      if (last < today - 62) {
        Report("Ignoring repetitions older than 2 months " + Describe(n), false);
        return false;
      }
      if (similarity < 0.08) {
        Report("Learning data update skipped due to low text similarity " + Describe(n), false);
        return false;
      }
      const std::int32_t interval = Int(node.child("Interval"), 0);
      const std::int32_t lapses = Int(node.child("Lapses"), 0);
      const std::int32_t repetitions = Int(node.child("Repetitions"), 0);
      if (repetitions == c.Repetitions && lapses == c.Lapses) return false;
      const double aFactor = Real(node.child("AFactor"), 1.3);
      double uFactor = Real(node.child("UFactor"), 0);
      // A missing or zero U-Factor gets a neutral value: 1.0 up to the first repetition, 1.1 after
      // it.
      if (uFactor == 0) uFactor = repetitions <= 1 ? 1.0 : 1.1;
      // Starts as a copy so that the fields the file does not carry, such as the type and the
      // history head, keep the element's values.
      TItemInfo nr = c;
      nr.Repetitions = static_cast<std::uint8_t>(std::clamp(repetitions, 0, 255));
      nr.Lapses = static_cast<std::uint8_t>(std::clamp(lapses, 0, 255));
      nr.Interval = static_cast<std::uint16_t>(interval);
      nr.LastRepetition = static_cast<std::int16_t>(last);
      // An A-Factor the collection can plan repetitions with, from 1.01 to 10.
      nr.AFactor = static_cast<std::uint16_t>(std::clamp(std::lround(aFactor * 1000), 1010L, 10000L));
      nr.UFactor = static_cast<std::uint16_t>(std::clamp(std::lround(uFactor * 1000), 0L, 65535L));
      // An interval of 0 leaves the status alone; RecommendLearningUpdate turns such a record
      // down.
      if (interval != 0) {
        nr.Status = esMemorized;
        // A memorized element has been repeated.
        if (nr.Repetitions == 0) nr.Repetitions = 1;
      }
      if (IntegrateLearningData(n, c, nr)) {
        ++counts_.learning;
        return true;
      }
    } catch (const std::exception& e) {
      ReportException("Error processing XML learning data of " + Describe(n), &e);
    }
    return false;
  }

  // Decides whether the proposed record is worth taking. The clear cases are settled first, and
  // what remains gets a score. nr is passed by reference because a record accepted by score is
  // also adjusted.
  bool RecommendLearningUpdate(std::int32_t n, const TItemInfo& c, TItemInfo& nr) {
    const std::int32_t today = db_.Today();
    if (nr.Interval == 0) {
      Report("Warning! Igoring element not in the process " + Describe(n), false);
      return false;
    }
    // The plain case: repeated later, at least once more, no new lapse, and an interval less than
    // 30 days below the present one. Against a present 100 days, 75 passes (100 < 105) and 70 does
    // not.
    if (nr.LastRepetition > c.LastRepetition && nr.Repetitions >= c.Repetitions + 1 && nr.Lapses == c.Lapses &&
        c.Interval < nr.Interval + 30)
      return true;
    // More lapses and a low count fit an element that was forgotten elsewhere and started again.
    if (nr.LastRepetition > c.LastRepetition && nr.Repetitions < 4 && nr.Lapses > c.Lapses) return true;
    if (c.Interval == 0) return true;
    // Here the collection is exactly one repetition or one lapse ahead of the file, so the file
    // holds the older state.
    if (c.LastRepetition > nr.LastRepetition &&
        ((c.Repetitions == nr.Repetitions + 1 && c.Lapses == nr.Lapses) ||
         (c.Lapses == nr.Lapses + 1 && c.Repetitions == 1)))
      return false;
    if (today - c.LastRepetition < 6 && today - nr.LastRepetition < 6) {
      Report("Repetition guess not attempted for short-interval mismatch " + Describe(n), false);
      return false;
    }
    const double d = nr.LastRepetition - c.LastRepetition;
    // Runs from 0 to 1 with 0.5 for the same day: a node 30 days later gives 0.75, one 30 days
    // earlier 0.25.
    const double recency = d > 0 ? 0.5 + 0.5 * d / (d + 30) : 0.5 - 0.5 * (-d) / (-d + 30);
    const double ci = c.Interval + 10.0, ni = nr.Interval + 10.0;
    // Zero for equal intervals and growing with their ratio, the same in both directions. The 10
    // days added to each keep short intervals from dominating: 90 and 40 days become 100 and 50,
    // giving 2 + 0.5 - 2 = 0.5.
    const double b = ci / ni + ni / ci - 2;
    const double boost = nr.Interval <= c.Interval ? b / (b + 1.3) : 1 - b / (b + 1.5);
    const int l = nr.Lapses - c.Lapses, r = nr.Repetitions - c.Repetitions, reps = nr.Repetitions;
    double sequence = 0;
    // One more repetition without a new lapse scores 1, three more score 0.5. Without any progress
    // the score is at most 0.35 for a count of one or more; with differing lapses a low count
    // scores high, as after a restart.
    if (l == 0 && r > 0) sequence = 1 - (r - 1.0) / (r + 1.0);
    else if (l == 0) sequence = 0.35 * (1 - (reps - 1.0) / (reps + 1.0));
    else sequence = 1 - (reps - 1.0) / (reps + 3.0);
    // Example: a node 30 days later, with three more repetitions and an interval of 40 days
    // against 90, has 0.75, 0.28 and 0.5. The sum is 0.26 + 0.07 + 0.2, about 0.53, which is just
    // enough.
    const double advice = 0.35 * recency + 0.25 * boost + 0.4 * sequence;
    if (advice < 0.5) return false;
    // Only records accepted by score are adjusted; the clear cases above return before this with
    // nr untouched.
    AdjustForDuplicatedRepetition(c, nr);
    Report("SPECIAL REPETITION CASE CONSIDERED\r\n   Recency=" + FormatFloat("0.#", recency * 100) +
               "%\r\n   Interval Boost=" + FormatFloat("0.#", boost * 100) + "%\r\n   Repetition Sequence=" +
               FormatFloat("0.#", sequence * 100) + "%\r\n   Advice=" + FormatFloat("0.##", advice * 100) +
               "%\r\n   UPDATE RECOMMENDED",
           false);
    return true;
  }

  // Tones down a doubtful record so that it adds about one step to what the element already has,
  // instead of replacing its course.
  void AdjustForDuplicatedRepetition(const TItemInfo& c, TItemInfo& nr) {
    const bool repeated =
        c.Type != etItem || (nr.Lapses == c.Lapses && (nr.Repetitions > c.Repetitions || nr.Interval > c.Interval));
    if (repeated) {
      nr.Repetitions = static_cast<std::uint8_t>(std::min(255, c.Repetitions + 1));
      // The interval may grow to 1.7 times the present one at most, and a shorter one is moved
      // halfway back. From 10 days, 30 becomes 17; from 90 days, 40 becomes 65. One that rounds to
      // the present value gets a day more: 9 against 10 gives 9.5, rounds to 10 and becomes 11.
      double interval = nr.Interval;
      if (1.7 * c.Interval < interval) interval = 1.7 * c.Interval;
      if (interval < c.Interval) interval = (interval + c.Interval) / 2;
      if (std::lround(interval) == c.Interval) interval = c.Interval + 1;
      nr.Interval = static_cast<std::uint16_t>(std::clamp(std::lround(interval), 1L, 65535L));
    } else {
      // Treated as a lapse: a count above 3 starts again at 1, the lapses end above the present
      // number, short of the cap of 255, and only a fifth of any growth is kept, so 30 days
      // against 10 become 14.
      if (nr.Repetitions > 3) nr.Repetitions = 1;
      if (nr.Lapses <= c.Lapses) nr.Lapses = static_cast<std::uint8_t>(std::min(255, c.Lapses + 1));
      if (nr.Interval > c.Interval)
        nr.Interval = static_cast<std::uint16_t>(c.Interval + std::lround(0.2 * (nr.Interval - c.Interval)));
    }
    // GuessRepetitionHistory accepts only a record later than the element's, so one that is not
    // later is dated today.
    if (c.LastRepetition >= nr.LastRepetition) nr.LastRepetition = db_.Today();
  }

  std::string DescribeLearningChange(std::int32_t n, const TItemInfo& c, const TItemInfo& nr) {
    auto line = [](const char* caption, const std::string& a, const std::string& b) {
      return std::string("\r\n   ") + caption + a + "->" + b;
    };
    return Describe(n) + line("Reps: ", IntToStr(c.Repetitions), IntToStr(nr.Repetitions)) +
           line("Lapses: ", IntToStr(c.Lapses), IntToStr(nr.Lapses)) +
           line("Interval: ", IntToStr(c.Interval), IntToStr(nr.Interval)) +
           line("Last rep: ", DateOf(db_, c.LastRepetition), DateOf(db_, nr.LastRepetition)) +
           line("Next rep: ", DateOf(db_, c.LastRepetition + c.Interval), DateOf(db_, nr.LastRepetition + nr.Interval)) +
           line("UF: ", FormatFloat("0.###", c.UFactor / 1000.0), FormatFloat("0.###", nr.UFactor / 1000.0)) +
           line("AF: ", FormatFloat("0.###", c.AFactor / 1000.0), FormatFloat("0.###", nr.AFactor / 1000.0));
  }

  // Records the repetition the new record describes and writes the record into the element.
  bool RecordAndWrite(std::int32_t n, TItemInfo nr, std::uint8_t grade, double uFactor) {
    // Read afresh, because the appended history record changes the head. nr was copied earlier and
    // still has the old head, so the new one is stored through c before nr is integrated.
    TItemInfo c{};
    db_.ReadElementData(n, c);
    if (nr.LastRepetition != 0) {
      THistoryScope history(db_);
      std::int32_t head = c.HistoryHead;
      AppendRepetitionRecord(db_, n, nr.Repetitions, nr.Lapses, head, std::min(uFactor, 60.0), 10, nr.AFactor / 1000.0,
                             grade, 0, nr.LastRepetition, nr.Interval);
      c.HistoryHead = head;
      db_.WriteElementData(n, c);
    }
    return IntegrateElementData(db_, n, nr, nr.LastRepetition);
  }

  // Rebuilds the repetitions made elsewhere between the element's last repetition and the
  // node's: a growing sequence of intervals fitted into the days between them, lapses
  // first, each repetition recorded in the history; then the node's learning data is
  // written into the element.
  bool GuessRepetitionHistory(std::int32_t n, const TItemInfo& c, TItemInfo nr) {
    // There must be days between the two repetitions to fit the missing ones into.
    if (c.LastRepetition >= nr.LastRepetition) return false;
    try {
      std::int32_t interval = std::max<std::int32_t>(1, nr.Interval), lastInterval = 0, firstInterval = 0;
      double factor = 1;
      if (!GuessRepetitionSequence(c.LastRepetition, nr.LastRepetition, c.Repetitions, interval, lastInterval,
                                   firstInterval, factor, nr.Lapses, c.Lapses, nr.Repetitions)) {
        Report("Cannot guess the correct repetition history " + Describe(n), true);
        return false;
      }
      const bool item = c.Type == etItem;
      const std::int32_t gap = nr.LastRepetition - c.LastRepetition;
      firstInterval = std::max<std::int32_t>(1, firstInterval);
      // Without new lapses the sequence goes on from the last interval; with them it starts again
      // from the first interval.
      std::int32_t step = nr.Lapses == c.Lapses && lastInterval > 0 ? lastInterval : firstInterval;
      // With exactly one repetition missing, its interval is known: it is the number of days
      // between the two dates, whatever the sequence suggests.
      if (nr.Repetitions == c.Repetitions + 1 && nr.Lapses == c.Lapses && gap != step) {
        Report("Interval discrepancy\r\nFound: " + IntToStr(gap) + "\r\nExpected: " + IntToStr(step) + "\r\n" +
                   Describe(n),
               false);
        step = gap;
      }
      // Dividing the present interval by its U-Factor gives the interval before it. With 20 days
      // and a factor of 2 that is 10, and a step of 15 days then gives 1.5. Before any repetition
      // the factor is the step itself.
      const double previous = c.UFactor > 0 ? c.Interval / (c.UFactor / 1000.0) : 0;
      double uFactor = c.Repetitions == 0 || previous <= 0 ? step : step / previous;
      uFactor = std::clamp(uFactor, 1.0, 60.0);
      std::int32_t day = c.LastRepetition;
      int reps = c.Repetitions, lapses = c.Lapses;
      std::uint8_t grade = 4;
      std::int32_t lastStep = step;
      THistoryScope history(db_);
      TItemInfo record{};
      db_.ReadElementData(n, record);
      std::int32_t head = record.HistoryHead;
      // The missing repetitions: the lapses first (each restarting the count), then the
      // repetitions up to the node's count. The last one lands on the node's day.
      const auto missing = [&] { return (item && lapses < nr.Lapses) || reps < nr.Repetitions; };
      // The guard bounds the loop without cutting it short: both counts fit in 8 bits, and the
      // lapses come first, so fewer than 512 rounds are needed.
      for (int guard = 0; missing() && guard < 512; ++guard) {
        // Lapses count only for items; for a topic only the number of repetitions is brought up.
        const bool lapse = item && lapses < nr.Lapses;
        grade = !item ? kTopicReviewGrade : lapse ? 2 : 4;
        if (day + step > nr.LastRepetition) {
          Report("Warning! This interval seems excessively long\r\nInterval: " + IntToStr(step) +
                     "\r\nNew last repetition: " + DateOf(db_, nr.LastRepetition) + "\r\nRepetition date: " +
                     DateOf(db_, day + step) + "\r\nMaximum: " + IntToStr(nr.LastRepetition - day) + "\r\n" +
                     Describe(n),
                 false);
          // Shortened so as not to pass the node's day. When that day is already reached the step
          // is 0, and several repetitions may share it.
          step = nr.LastRepetition - day;
        }
        std::int32_t next = 0;
        if (lapse) {
          ++lapses;
          reps = 1;
          next = firstInterval;
        } else {
          ++reps;
          // Grows by the factor but by a day at least: a step of 1 with factor 1.2 would round
          // back to 1, so 2 is taken.
          next = std::max<std::int32_t>(static_cast<std::int32_t>(std::lround(step * factor)), step + 1);
        }
        std::int32_t repetitionDay = day + step;
        // The counts have just been raised, so this recognizes the final repetition, which must
        // fall on the node's day for the history to agree with the record written at the end.
        if (!missing() && repetitionDay != nr.LastRepetition) {
          Report("Last repetition mismatch at " + Describe(n) + "\r\nEF derived date: " + DateOf(db_, repetitionDay) +
                     "\r\nActual date: " + DateOf(db_, nr.LastRepetition),
                 false);
          repetitionDay = nr.LastRepetition;
        }
        lastStep = repetitionDay - day;
        day = repetitionDay;
        AppendRepetitionRecord(db_, n, static_cast<std::uint8_t>(std::min(reps, 255)),
                               static_cast<std::uint8_t>(std::min(lapses, 255)), head, uFactor, 10,
                               nr.AFactor / 1000.0, grade, 0, day,
                               static_cast<std::uint16_t>(std::clamp<std::int32_t>(lastStep, 0, 65535)));
        // The factor the next record will carry. The step can be 0 after shortening, hence the
        // lower limit of 1 in the division.
        uFactor = std::clamp(static_cast<double>(next) / std::max<std::int32_t>(1, step), 1.0, 60.0);
        step = next;
      }
      // head has moved on with each appended record; it is stored in a freshly read record before
      // the learning data is integrated.
      db_.ReadElementData(n, record);
      record.HistoryHead = head;
      db_.WriteElementData(n, record);
      std::int32_t newInterval = nr.Interval;
      double newUFactor = nr.UFactor / 1000.0;
      CheckGuessedInterval(n, lastStep, c.Interval, newInterval, 10, grade, reps, newUFactor);
      nr.Interval = static_cast<std::uint16_t>(std::clamp<std::int32_t>(newInterval, 1, 65535));
      nr.UFactor = static_cast<std::uint16_t>(std::clamp(std::lround(newUFactor * 1000), 0L, 65535L));
      return IntegrateElementData(db_, n, nr, nr.LastRepetition);
    } catch (const std::exception& e) {
      ReportException("Error processing repetitions for " + Describe(n), &e);
    }
    return false;
  }

  // Keeps a guessed interval from growing faster than the history allows.
  void CheckGuessedInterval(std::int32_t n, std::int32_t lastStep, std::int32_t oldInterval, std::int32_t& interval,
                            double forgettingIndex, std::uint8_t grade, int repetitions, double& uFactor) {
    // After a first repetition there is no earlier interval to compare with, so the factor is the
    // interval itself, up to 60, and the interval is left alone.
    if (repetitions <= 1) {
      uFactor = std::clamp<double>(interval, 1.0, 60.0);
      return;
    }
    // A lapse, graded 2 by the caller, keeps the interval the node gave, as does a last step of 0,
    // by which nothing can be divided.
    if (!((grade >= 3 && grade <= 5) || grade == kTopicReviewGrade) || lastStep <= 0) return;
    const std::int32_t before = interval;
    // Shortens the interval for a stricter forgetting index: at 5 the ratio of the logarithms is
    // about 0.49, so 100 days become 49. At 10 the ratio would be 1, and the step is skipped.
    if (forgettingIndex < 10 && grade >= 3 && grade <= 5)
      interval = static_cast<std::int32_t>(std::lround(interval * std::log(1 - forgettingIndex / 100) / std::log(0.9)));
    uFactor = static_cast<double>(interval) / lastStep;
    // With a last step of 10 days, an interval of 30 is a factor of 3 and is cut to 17 days.
    if (uFactor > 1.7) {
      uFactor = 1.7;
      interval = static_cast<std::int32_t>(std::lround(1.7 * lastStep));
    }
    if (uFactor < 1.03) Report("Warning! Very low U-Factor: " + FormatFloat("0.###", uFactor) + " " + Describe(n), false);
    // Averaging follows the cap, so the final factor can exceed 1.7: 17 days against an old
    // interval of 20 give 19, and over a step of 10 the factor becomes 1.9.
    if (interval < oldInterval) interval = static_cast<std::int32_t>(std::lround((interval + oldInterval) / 2.0));
    if (interval < lastStep) interval = lastStep + 1;
    uFactor = std::min(60.0, static_cast<double>(interval) / lastStep);
    if (interval != before)
      Report("Interval protectively changed from: " + IntToStr(before) + " to " + IntToStr(interval) + " " + Describe(n),
             false);
  }

  // Takes nr by value, because RecommendLearningUpdate may adjust it and the caller's record
  // should stay as read. True only when the element was written.
  bool IntegrateLearningData(std::int32_t n, const TItemInfo& c, TItemInfo nr) {
    if (!RecommendLearningUpdate(n, c, nr)) return false;
    if (nr.Type != c.Type) {
      Report("Update skipped due to a change in the element type at " + Describe(n), true);
      return false;
    }
    if (nr.Status != esMemorized) {
      Report("Element no longer memorized at " + Describe(n), true);
      return false;
    }
    const std::uint8_t topicGrade = c.Type == etItem ? 0 : kTopicReviewGrade;
    // An element never repeated here has no course to continue, so a single history record is
    // enough. A first repetition uses its interval as the U-Factor and, for an item with lapses,
    // the failing grade 2.
    if (c.Repetitions == 0 && nr.Repetitions > 0) {
      const bool first = nr.Repetitions <= 1;
      const double uFactor = first ? std::max<double>(1, nr.Interval) : nr.UFactor / 1000.0;
      const std::uint8_t grade = topicGrade ? topicGrade : (first && nr.Lapses > 0 ? 2 : 4);
      Report("Adding: " + DescribeLearningChange(n, c, nr), false);
      return RecordAndWrite(n, nr, grade, uFactor);
    }
    if (nr.Lapses > c.Lapses || nr.Repetitions > c.Repetitions) {
      const bool ok = GuessRepetitionHistory(n, c, nr);
      // Counts the attempts, failed ones too, so the numbers in the report can skip.
      ++updates_;
      Report((ok ? "INTEGRATING {" + IntToStr(updates_) + "}: " : std::string("CANNOT INTEGRATE: ")) +
                 DescribeLearningChange(n, c, nr),
             !ok);
      return ok;
    }
    // Neither count is higher than the element's, so there is no repetition to add.
    return false;
  }

  // Decides by the mode whether the file's texts replace the element's, and reports the outcome
  // with its reason. The question and answer passed in are the file's own, not the decoded ones
  // used for the comparison.
  void ApplyTextUpdate(std::int32_t n, const std::string& report, const std::string& question, double similarity,
                       bool taken, const std::string& answer) {
    if (report.empty()) return;
    bool update = false;
    switch (mode_) {
      case xtuRecent: update = taken; break;
      case xtuAll: update = similarity > 0.08; break;
      case xtuDecide: {
        // The user sees the element the texts belong to, not the box over it.
        if (showElement_) showElement_(n);
        if (box_) box_->SetHidden(true);
        const int answerCode = AskYesNoCancel("Do you want to update element texts?\r\n" + report);
        // Cancel leaves these texts alone and ends the import after this node; learning data
        // already taken for it stays.
        if (answerCode == idCancel) cancelled_ = true;
        update = answerCode == idYes;
        break;
      }
      default: break;
    }
    // Agreeing to a text with less than 15% similarity takes a second confirmation. The other
    // modes have nobody to ask and skip such a text below.
    if (update && similarity < 0.15 && mode_ == xtuDecide)
      update = AskYesNo("LOW SIMILARITY!!!\r\n" + report + "\r\nAre you sure you want to change?") == idYes;
    // Shown again only now, so that the box does not cover the second question either.
    if (mode_ == xtuDecide && box_) box_->SetHidden(false);
    if (update && similarity < 0.15 && mode_ != xtuDecide) {
      Report("TEXT UPDATE SKIPPED due to low similarity\r\n" + report, true);
      return;
    }
    if (update) {
      db_.SetQuestionAndAnswer(n, Utf8ToWide(question), Utf8ToWide(answer));
      ++counts_.texts;
      Report("TEXT UPDATED {" + IntToStr(counts_.texts) + "}\r\n" + report, false);
      return;
    }
    // In this mode differences are passed over without a line in the report.
    if (mode_ == xtuNever) return;
    std::string reason = mode_ == xtuRecent   ? "Editing not accompanied by a repetition"
                         : mode_ == xtuDecide ? "User decision"
                         : mode_ == xtuSuggest ? "Only suggestions requested"
                                               : "Undefined";
    if (similarity < 0.08) reason = "Low similarity";
    Report("NO UPDATE\r\n" + report + "\r\nReason: " + reason, false);
  }

  std::string DateOf(TDatabase& db, std::int32_t day) {
    return day == 0 ? std::string("0") : FormatDateTime("dd.mm.yyyy", db.DayToDate(day));
  }

  TDatabase& db_;
  bool learning_;
  TXmlTextUpdate mode_;
  std::int32_t hook_;
  TXmlImportCounts& counts_;
  TProgressBox* box_;
  std::function<void(std::int32_t)> showElement_;
  // How new items are laid out: the default layouts unless the import dialog chose.
  TQAImportChoices layout_ = [] {
    TQAImportChoices choices;
    choices.utf8Texts = true;
    return choices;
  }();
  // File ID to element number, for each node that was added or matched; children look up their
  // parents in it.
  std::unordered_map<std::int64_t, std::int32_t> map_;
  int updates_ = 0;
  // Set by the user's Cancel and read by ImportXmlCollection after each node.
  bool cancelled_ = false;
};

// Reads the document and its element nodes in document order; false (reported) when the
// file is no document or holds no element node.
bool ReadElementNodes(const std::string& file, pugi::xml_document& document, std::vector<pugi::xml_node>& nodes) {
  // No DTD is read and no entity but the five predefined ones and character references
  // is expanded; nothing is fetched.
  const pugi::xml_parse_result result = document.load_file(file.c_str(), pugi::parse_default);
  if (!result) {
    ReportError("This file does not form a correct QuelvaronElement tree structure\r\nPlease inspect the file for "
                "damaged content\r\n" +
                std::string(result.description()) + " at offset " + IntToStr(result.offset));
    return false;
  }
  // The element nodes in document order (without recursion: nesting may be deep).
  std::vector<pugi::xml_node> stack{document};
  // Visits each element node of the document, so the ones looked for are found at any depth and
  // under any root.
  while (!stack.empty()) {
    const pugi::xml_node node = stack.back();
    stack.pop_back();
    if (std::string(node.name()) == "QuelvaronElement") nodes.push_back(node);
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element) children.push_back(child);
    // Pushed in reverse, so the first child is on top and is taken next; this gives document
    // order, with parents before their children, which TXmlImport::Node depends on.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  if (nodes.empty()) {
    ReportError("This file does not form a correct QuelvaronElement tree structure\r\nPlease inspect the file for "
                "damaged content");
    return false;
  }
  return true;
}

}  // namespace

// Gives -1 for a file that cannot be read or holds no element node; the user has then already been
// told.
std::int64_t CountXmlElementNodes(const std::string& file) {
  pugi::xml_document document;
  std::vector<pugi::xml_node> nodes;
  return ReadElementNodes(file, document, nodes) ? static_cast<std::int64_t>(nodes.size()) : -1;
}

// Returns false only before anything was imported: on xtuCancel in a learning import, or for an
// unusable file. Once the nodes are being processed it returns true, even after a break, a cancel
// or nodes that failed; the counts tell what was done.
bool ImportXmlCollection(TDatabase& db, const std::string& file, bool learning, TXmlTextUpdate textUpdate,
                         std::int32_t appendHook, TXmlImportCounts& counts, TProgressBox* box,
                         const std::function<void(std::int32_t)>& showElement, const TQAImportChoices* layout) {
  counts = TXmlImportCounts{};
  if (learning && textUpdate == xtuCancel) return false;
  // The nodes are only handles into this document, so it has to live as long as they are used.
  pugi::xml_document document;
  std::vector<pugi::xml_node> nodes;
  {
    // The document is read before the import starts: a progress box waiting to start
    // shows nothing, so a file that is no such document is said to the user directly.
    TProgressReceiver* waiting = CurrentProgressBox();
    SetCurrentProgressBox(nullptr);
    // A destructor puts the box back, so it returns on the early return and on an exception as
    // well.
    const struct TRestore {
      TProgressReceiver* box;
      ~TRestore() { SetCurrentProgressBox(box); }
    } restore{waiting};
    if (!ReadElementNodes(file, document, nodes)) return false;
  }
  // Opened after the document was read, so a refused file starts no import report.
  OpenReportFile("XML Import", false);
  if (box) box->Start("Importing from " + file, static_cast<std::int64_t>(nodes.size()));
  TXmlImport import(db, learning, textUpdate, appendHook, counts, box, showElement);
  if (layout) import.SetLayout(*layout);
  // The elements come in steps of one store operation each.
  TElementSteps steps(db, 1000, false);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    steps.Next();
    // Caught per node: one failing node is reported and the rest still go in. It is counted in
    // counts.nodes all the same.
    try {
      import.Node(nodes[i], static_cast<int>(i) + 1);
    } catch (const std::exception& e) {
      ReportException("Error in QuelvaronCollection at node #" + IntToStr(static_cast<long long>(i) + 1), &e);
    }
    ++counts.nodes;
    if (box) {
      box->ShowCount("Changes", counts.added + counts.learning + counts.texts);
      // Progress and the break button are looked at on every twentieth node, starting with the
      // first.
      if (i % 20 == 0) {
        box->ShowDone(static_cast<std::int64_t>(i));
        if (box->Break()) break;
      }
    }
    if (import.Cancelled()) break;
  }
  // Reached after a break or a cancel too, so the report ends with the figures of what was really
  // done.
  const std::string statistics = "XML UPDATE STATISTICS:\r\n   New elements added: " + IntToStr(counts.added) +
                                 "\r\n   Learning updated: " + IntToStr(counts.learning) +
                                 "\r\n   Texts updated: " + IntToStr(counts.texts);
  if (box) box->ReportMessage(statistics, false);
  else WriteReportLine(statistics);
  if (box) box->Finish();
  CloseReportFile(true);
  return true;
}

}  // namespace qv
