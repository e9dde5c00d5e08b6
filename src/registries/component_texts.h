// The texts of an element's components read and written through the text registry, and
// the element's question, answer and other texts picked from its components by their
// display masks: for the clipboard, the question-and-answer export, the element window's
// text commands and title handling, and the statistics of text sizes.
//
// Texts are 8-bit (Windows-1252) unless a function says wide.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TComponentData;
class TRegistry;

// The text of component n's text member; empty for no component or no member. When the
// member was redirected, the component takes the member the redirection ends at.
std::u16string GetComponentText(TComponentData& data, int n);
// The member of the text registry that holds exactly the plain text: a member of that
// name is shared only when it is a plain text itself; one that holds a formatted document
// (RTF or HTML) named by the same text is left to its users and a new member is added.
// 0 for an empty text.
std::int32_t AddPlainTextMember(TRegistry& texts, const std::u16string& text);
// The text becomes component n's text member: an HTML member when it holds markup,
// else a plain one found or added.
void SetComponentText(TComponentData& data, int n, const std::u16string& text);
// The text, a document (with or without markup of its own), becomes component n's text
// member as an HTML member.
void SetComponentHtml(TComponentData& data, int n, const std::u16string& html);
// Stores the text as component n's plain text: a "<" or "&" in it is a letter, never markup.
void SetComponentPlainText(TComponentData& data, int n, const std::u16string& text);
// The collection's text filter: while one is alive (an export that filters what it writes
// turns it on for its run), the texts that component data hands out for the export pass
// through its filter, which reports its own replacements. Off by default; the scopes
// nest, the inner one in force.
class TComponentTextFilter {
 public:
  using TFilter = std::function<void(std::string& text)>;
  explicit TComponentTextFilter(TFilter filter);
  ~TComponentTextFilter();
  TComponentTextFilter(const TComponentTextFilter&) = delete;
  TComponentTextFilter& operator=(const TComponentTextFilter&) = delete;
  // Passes the text through the filter in force; nothing while none is.
  static void Apply(std::string& text);

 private:
  TFilter filter_;
  TComponentTextFilter* previous_;
};

// The member's text as HTML: an HTML member's file when present, else its text; through
// the collection's text filter when it is on.
std::string GetComponentHTML(TComponentData& data, int n);
// The member's text as plain text: an HTML member's file without reference blocks,
// turned into text; through the collection's text filter when it is on.
std::string GetComponentPlainText(TComponentData& data, int n);
// The plain texts of all Text, Spell, RTF and HTML components, each followed by CR LF, a
// line of 30 underscores before every text but the first.
std::string ExtractElementTexts(TComponentData& data);
// The question (first Text, RTF or HTML question component) and the answer (first Text,
// Spell, RTF or HTML answer component, any Spell component, or the correct choice); plain
// or, `asHtml`, HTML with line breaks of plain texts as "<br>".
void ExtractQuestionAndAnswer(TComponentData& data, bool asHtml, std::string& question, std::string& answer);
// Writes the two texts where ExtractQuestionAndAnswer reads them.
void SetQuestionAndAnswer(TComponentData& data, const std::string& question, const std::string& answer);
// The same two in wide text, so that no character outside the code page is lost: the
// question and answer as HTML (an HTML member's document read in the code page), and
// the two texts written back.
void ExtractQuestionAndAnswer(TComponentData& data, std::u16string& question, std::u16string& answer);
void SetQuestionAndAnswer(TComponentData& data, const std::u16string& question, const std::u16string& answer);
// "Q: "/"A: " lines (both texts needed) or, with `allTexts`, the element's texts as one
// entry; with `withNumber` an "E: " line with the element number goes first when there
// are lines.
std::vector<std::string> ComponentsToTexts(TComponentData& data, bool allTexts, bool asHtml, bool withNumber);
// The plain lines of ComponentsToTexts in UTF-8: letters outside the code page stay whole.
std::vector<std::string> ComponentsToUtf8Texts(TComponentData& data, bool allTexts);
// The characters of the member texts of all Text, Spell, Sound, RTF and HTML components.
std::int64_t ComponentTextSize(TComponentData& data);
// The first Text, Sound, RTF or HTML component whose text on one line equals the element's
// title (a default title without its "Child: " kind of lead); 0 when none.
int FindTitleComponent(TComponentData& data);

}  // namespace qv
