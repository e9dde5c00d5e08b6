// The section of a sound or video that a component plays: the numbers typed into the
// extract dialog, the position it shows, and "&Extract section", which closes the
// element's players while the dialog holds the file and stores the section it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class TElWind;

// A position typed into the dialog's Start or End field: true when the whole text is a
// whole number; otherwise `value` is the number read up to the first wrong character
// (0 when there is none).
bool ReadPositionField(const std::string& text, std::int32_t& value);
// The dialog's position line: "Time: " and the position in seconds (device units are
// milliseconds) with up to three decimals, then " sec.".
std::string ExtractTimeText(std::int64_t position);
// The scroll bar's maximum for a file of that length (at most 32000).
int ExtractScrollMaximum(std::int64_t length);

// What the dialog is given and gives back: the file, whether it is a video, and the
// section (start and end; 0 and 0 the whole file). True when closed with OK.
using TExtractDialog =
    std::function<bool(const std::string& file, bool video, std::int32_t& start, std::int32_t& end)>;

// "&Extract section" on component n: nothing unless its player is open; the element's
// players close and its scripts stop while the dialog runs; afterwards the players open
// again and, unless the dialog was cancelled, the section becomes n's extract.
void ExtractSection(TElWind& w, int n, const TExtractDialog& dialog);

}  // namespace qv
