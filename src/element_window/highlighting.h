// The highlighter of the Read toolbar: the selection of an HTML text is wrapped in the
// stylesheet's Highlight class; a Text, Spell or Sound component takes the collection's
// highlight font, and an RTF selection the highlight font as its format. Highlighting a
// text that is not HTML also moves the element's read-point to the selection.
#pragma once

#include <string>

namespace qv {

class TElWind;

// The selection's HTML as it is pasted back highlighted: its own font tags are renamed
// so that they no longer act ("<font" and "</font" in any case become "<fontzzz" and
// "</fontzzz"), and the whole is wrapped in a span of class Highlight.
std::u16string HighlightHtmlFragment(const std::u16string& html);

// Apply highlighter: on the current text component.
void HighlightText(TElWind& w);
// The current HTML component: outside the editing state it only goes into editing (a
// second use highlights); in editing its selection is highlighted, and an empty
// selection leaves the text as it is.
void HighlightHTMLSelection(TElWind& w);

}  // namespace qv
