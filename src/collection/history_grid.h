// What the repetition history window shows: one element's history as a grid of texts,
// latest repetition first, with a first row for the next repetition of a memorized
// element and marker rows where the history shows a reset or a gap. The window only
// displays the grid.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "collection/repetition_history.h"

namespace qv {

constexpr int kHistoryGridColumns = 10;
using THistoryGridRow = std::array<std::string, kHistoryGridColumns>;

// Column captions and widths in pixels: "No", "Rep", "Date", "Hour", "Grd", "Intrv",
// "Prior", "AF", "UF", "eFI".
const THistoryGridRow& HistoryGridCaptions();
const std::array<int, kHistoryGridColumns>& HistoryGridWidths();

// The grid of the element (row 0 the captions). Reads and validates the history (a
// corrected history is written back, as every checked read does). A failure reports
// "Cannot display repetition history" and leaves the rows made so far.
std::vector<THistoryGridRow> RepetitionHistoryGrid(TDatabase& db, std::int32_t element);

// The grid as text: every cell followed by a blank, every row by CR LF.
std::string HistoryGridText(const std::vector<THistoryGridRow>& grid);

// "?" at 0 or below; the position below 1000; above, the share of the priority queue's
// length in percent ("25%", "5%", "0.05%").
std::string FormatPriorityPosition(std::int32_t position, std::int32_t queueLength);
// "hh:mm" of an hour code, "+" after it for a time past midnight; "?" when not known.
std::string HourCodeText(std::uint8_t code);

}  // namespace qv
