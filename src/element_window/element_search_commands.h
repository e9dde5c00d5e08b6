// Commands of the element window that the main menu's shortcut items run on the
// displayed element: searching the web for a selection, editing a component's file and
// the hyperlink key.
#pragma once

#include <string>

namespace qv {

class TElWind;


// The text a web search starts from: blanks, "+", ",", "-", "." and ";" trimmed at both ends.
std::u16string TrimSearchText(const std::u16string& text);
// Web search (Ctrl+F3): the selected text, else the current component's text, else the
// first text component's (which becomes current), edited in "Searching" and handed to
// the search tools.
void WebSearchClick(TElWind& w);

// Edit file (Ctrl+F9), full access only: a script component opens the script editor; an
// image, sound, video, RTF or HTML component's file opens in the desktop's editor (its
// players closed first), the component shown and reloaded when the user comes back.
void EditFileClick(TElWind& w);

// Ctrl+K: an HTML component being edited gets a web link at its selection; any other
// current component links to an element picked in the contents window.
void HyperlinkKeyClick(TElWind& w);

}  // namespace qv
