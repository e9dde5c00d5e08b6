// New articles and tasks made by the element window: an HTML file imported as an article
// or a task, the clipboard's text as a task, and a new empty task of the current
// tasklist.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TElWind;

// categorySource 0: the current category, 1: the current tasklist's; type 0 topic, 2 task.
// The new element, 0 when nothing was imported.
std::int32_t ImportHTMLArticle(TElWind& w, std::uint8_t categorySource, std::uint8_t type);
// The displayed element's task in the current tasklist with the description, value and
// time; the Element parameters dialog follows; false when cancelled there.
bool GiveDisplayedElementTask(TElWind& w, const std::u16string& description, double value, double time);
// The clipboard's text as a task of the current tasklist.
std::int32_t AddTextTask(TElWind& w);
// A mail copied from the mail program, as an article (type 0, with the category source)
// or as a task of the current tasklist (type 2): the clipboard's text as for any new
// article, then cleaned: a rich text made plain, an HTML text filtered (fonts, spacing
// and the mail header), the title made from the mail's subject, no text left selected.
std::int32_t AddArticleFromClipboard(TElWind& w, std::uint8_t type, std::uint8_t categorySource);
// A new task of the current tasklist (Add a new task); `cancelled` tells whether its
// parameters dialog was cancelled.
std::int32_t AddNewTask(TElWind& w, bool* cancelled = nullptr);
// The description of a task made from a text: a mail's subject and sender, else the
// text's first line (at most 90 characters).
std::u16string MailTaskDescription(const std::u16string& text);
// The displayed article's text for an article import: component 1's HTML document, or
// its text when it is a plain or rich text; empty otherwise, and empty (reported as
// "Cannot retrieve article text") when it cannot be read.
std::string GetArticleText(TElWind& w);

}  // namespace qv
