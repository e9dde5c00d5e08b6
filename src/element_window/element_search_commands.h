// Commands of the element window that the navigation bar's Find button and the main
// menu's shortcut items run on the displayed element: finding text in the article,
// searching the web for a selection, editing a component's file and the hyperlink key.
#pragma once

#include <string>

namespace qv {

class TElWind;

// Find (navigation bar): the text search on the current component when it is a text,
// RTF or HTML component, else on the first such component after it (wrapping round).
// Without one: "This element does not contain texts that can be searched".
void FindTextInArticle(TElWind& w);

// The text a web search starts from: blanks, "+", ",", "-", "." and ";" trimmed at both ends.
std::u16string TrimSearchText(const std::u16string& text);
// Web search (Ctrl+F3): the selected text, else the current component's text, else the
// first text component's (which becomes current), edited in "Searching" and handed to
// the search tools.
void WebSearchClick(TElWind& w);

// Edit file (Ctrl+F9): the current component's file opened for editing by the desktop.
void EditFileClick(TElWind& w);

// Ctrl+K: an HTML component being edited gets a web link at its selection; any other
// current component links to an element picked in the contents window.
void HyperlinkKeyClick(TElWind& w);

}  // namespace qv
