// What the HTML view does to a document's text outside the engine: the search highlight
// spans it marks occurrences with and takes out again, and the text as it is saved.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// One marked occurrence: the opening tag, the occurrence's HTML, the end marker.
inline constexpr std::string_view kHighlightOpening =
    "<span class=SearchHighlight style=\"color: black; background-color: yellow\">";
inline constexpr std::string_view kHighlightEnd = "</span><!--EndHighlight-->";
inline constexpr std::string_view kHighlightClass = "SearchHighlight";

// The text without its search highlights: each span from a highlight's opening tag (in
// any attribute quoting) to its end marker gives back the occurrence's HTML; opening
// tags left over are removed.
std::string StripHighlights(std::string_view html);

// The document's text as it is written to its file: highlights stripped, scripts and
// frames filtered out when something was pasted into it, then simplified. (A text left
// without any markup is stored as plain text by the caller.)
std::string HtmlTextToSave(std::string_view html, bool contentPasted);

// A short whole document's text as its name: the plain text of the body's HTML (8-bit,
// characters above 127 as numeric references) with its sub- and superscripts marked
// "[sub]...[/sub]" and "[sup]...[/sup]" and its first picture as "[img " and the
// picture's source "]", so that documents that differ only in those keep apart.
inline constexpr std::size_t kMarkedTextLimit = 1500;  // plain texts this long or longer are not marked
std::u16string MarkedDocumentText(std::string_view bodyHtml);
// A marked name that follows its document from where it was read (`before`) to where it is
// stored (`after`, whose pictures may lie in another folder): the mark of the first
// picture of `before` becomes that of `after`. The name as it is when it holds no such
// mark or the picture's source stayed.
std::u16string FollowPictureMark(const std::u16string& name, std::string_view before, std::string_view after);
// The letters of a marked text: its "[sub]", "[/sub]", "[sup]", "[/sup]" and "[img ...]"
// marks taken out, the end trimmed.
std::u16string UnmarkedText(std::u16string_view marked);

// ---- Waiting for a document ---------------------------------------------------------------

// While a view waits for its document it lets the program process its events. Meanwhile
// the program's own posted messages are held back, so that no command runs in the middle
// of a load, and the element window displays no other element. The waits nest; when the
// outermost ends, the held messages are posted again in their order, and when the element
// window then displays another element than at its start, "Element changed while loading
// HTML" is reported.
class THtmlLoadWait {
 public:
  THtmlLoadWait();
  ~THtmlLoadWait();
  THtmlLoadWait(const THtmlLoadWait&) = delete;
  THtmlLoadWait& operator=(const THtmlLoadWait&) = delete;

 private:
  std::int32_t displayed_ = 0;
};
// While a command waits for a view's answer to a script (its selection, its text, an
// edit), the program's own posted messages are held back as during a load: a message
// posted meanwhile (a jump to the read-point when the window is activated again after a
// dialog) waits until the command has ended instead of moving the selection it works on.
class THtmlScriptWait {
 public:
  THtmlScriptWait();
  ~THtmlScriptWait();
  THtmlScriptWait(const THtmlScriptWait&) = delete;
  THtmlScriptWait& operator=(const THtmlScriptWait&) = delete;
};
// While the program waits for a window of its own to be painted (the status bar shown a
// moment ago, whose hint is to be seen), its own posted messages are held back in the
// same way.
using TWindowPaintWait = THtmlScriptWait;
// A view is waiting for its document.
bool HtmlLoadWaiting();
// While a view waits for its document or a script's answer, or a window for its painting:
// keeps the message back (`post` posts it again when the wait ends) and gives true;
// otherwise false, and the message is handled now.
bool HoldPostedMessage(std::function<void()> post);
// The element window's displayed element and its description, for the check after a
// wait; installed by the program's element window (none: no check).
struct THtmlLoadWatch {
  std::function<std::int32_t()> displayed;
  std::function<std::string(std::int32_t)> describe;
};
THtmlLoadWatch& HtmlLoadWatch();

}  // namespace qv
