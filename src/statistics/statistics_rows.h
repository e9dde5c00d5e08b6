// The figures of the statistics window: the 34 named rows, their values computed from
// the open collection, their hints and colours, and the table that holds them in the
// order the user arranged.
//
// A row is known by its name alone. Every routine that fills, hints, colours or edits a
// row finds it by comparing the name with the row's literal name (exact, case-sensitive),
// so the user may drag the rows into any order without a value landing in the wrong row.
//
// While a grade is previewed but not yet committed, the values already count it: the
// repetition preview of the collection (collection/pending_repetition.h) is added where
// the figure depends on it, so that the commit leaves those rows as they were.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/clock.h"

namespace qv {

class TDatabase;

inline constexpr int kStatisticsRowCount = 34;
// The longest row name.
inline constexpr std::size_t kStatisticsRowNameLength = 16;

// The row names in their first display order.
extern const std::array<const char*, kStatisticsRowCount> StatisticsRowNames;

// The rows that UpdateTimeStatistics fills (the one-second tick).
inline constexpr const char* kDateRow = "Date";
inline constexpr const char* kAlarmRow = "Alarm";
inline constexpr const char* kTimeRow = "Time";

// ---- The grid's rows ---------------------------------------------------------------------------

// The two columns of the grid: row names and their values. Rows start in the order of
// StatisticsRowNames; a moved row takes its value with it.
class TStatisticsTable {
 public:
  TStatisticsTable();
  // A table of the named rows, in this order (the element data window's grid).
  explicit TStatisticsTable(const std::vector<std::string>& names);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Name and value of the row at the (0-based) position; empty beyond the table.
  std::string Name(int row) const;
  std::string Value(int row) const;
  void SetValueAt(int row, const std::string& value);
  void SetRowAt(int row, const std::string& name, const std::string& value);
  // The position of the row of the name; -1 when no row has it.
  int Find(std::string_view name) const;
  // The value of the named row; empty when there is none.
  std::string ValueOf(std::string_view name) const;
  // Gives the named row its value; false when no row has the name.
  bool SetValue(std::string_view name, const std::string& value);
  // Moves the row at `from` to `to`, the rows between shifting by one.
  void MoveRow(int from, int to);

 private:
  std::vector<std::pair<std::string, std::string>> rows_;
};

// ---- What the figures are made of ---------------------------------------------------------------

// The previewed grade's changes of the figures (all 0 while nothing is previewed).
struct TStatisticsAdjustments {
  int memorized = 0;
  int pending = 0;
  int outstandingItems = 0;
  int outstandingTopics = 0;
  int newElements = 0;
  int drill = 0;
  double measuredForgettingIndex = 0;
  double itemBurden = 0;
  double topicBurden = 0;
  double averageLapses = 0;
  int todayLapse = 0;        // 0 or 1
  int todayRepetition = 0;   // 0 or 1
};

// The list that a browser or a random test prepared for list learning (learning modes 6
// and 7): whether there is one, its length now and when it was prepared.
struct TListLearningState {
  bool exists = false;
  std::int32_t count = 0;
  std::int32_t startCount = 0;
};

// Everything the rows show, read from the collection at one moment.
struct TStatisticsSnapshot {
  // The header.
  std::int32_t total = 0;
  std::int32_t memorized = 0;
  std::int32_t items = 0;
  std::int32_t memorizedItems = 0;
  std::uint16_t firstDay = 0;  // day number of collection day 1
  std::uint8_t defaultForgettingIndex = 0;
  double measuredForgettingIndex = 0;
  double itemBurden = 0;
  double topicBurden = 0;
  double averageForgettingIndex = 0;
  double averageRepetitions = 0;
  double averageLapses = 0;
  double averageInterval = 0;
  double averageLastRepetition = 0;
  double averageAFactor = 0;
  double averageResponseTime = 0;  // seconds
  double totalRepetitionTime = 0;  // days
  std::int32_t repetitionCount = 0;
  // The queues and today's collection day (at least 1).
  std::int32_t pendingCount = 0;
  std::int32_t drillCount = 0;
  std::int32_t outstandingItems = 0;
  std::int32_t outstandingTopics = 0;
  std::int32_t today = 1;
  // The day counters of the collection's options.
  double startItemBurden = 0;
  double startTopicBurden = 0;
  std::int32_t todayRepetitions = 0;
  std::int32_t todayLapses = 0;
  // Days to memorize the pending elements at the speed so far (-1 never).
  double completionDays = 0;
  TDateTime now = 0;
  std::string subsetText = "-";
  TStatisticsAdjustments adjustments;
};

// The preview of the open collection as row adjustments.
TStatisticsAdjustments ReadStatisticsAdjustments(const TDatabase& db);
// Reads the figures of the open collection; the Subset row's text is made by
// SubsetLearningText with the element window's learning mode and list.
TStatisticsSnapshot ReadStatisticsSnapshot(TDatabase& db, std::uint8_t learningMode, const TListLearningState& list);

// The value of a row that UpdateStatistics fills; no value for the time rows (Date,
// Alarm, Time) and for names that are no row.
std::optional<std::string> StatisticsRowValue(const TStatisticsSnapshot& s, std::string_view name);
// Fills every row of the table that has a value in StatisticsRowValue. A failure reports
// "Error displaying process statistics" with its text; rows filled so far keep their new
// values, the others their old ones.
void FillStatisticsRows(TStatisticsTable& table, const TStatisticsSnapshot& s);

// The Subset row: "-"; the prepared list's length now "/" at the start " el."; while
// subset or branch learning runs, its due items, due topics and pending elements with
// the previewed changes, and its title in parentheses.
std::string SubsetLearningText(TDatabase& db, std::uint8_t learningMode, const TListLearningState& list);

// ---- Texts the rows share with other windows ----------------------------------------------------

// A number with exactly `decimals` decimals after a full stop, no grouping ("-0.000" is
// never written: a value that rounds to zero has no sign).
std::string FixedText(double value, int decimals);
// A number with one decimal, a trailing ".0" dropped.
std::string OneDecimalText(double value);
// The date of a collection day of the collection whose day 1 is the day number, in the
// short date format; "-" (reported as "Wrong repetition day ") for a day past 65535 or
// before day number 0 (a day before the first day is shown: element records keep them).
std::string RepetitionDayToText(std::uint16_t firstDay, std::int32_t day);
// Outstanding items "+" outstanding topics, then "+" and the final drill when it holds
// anything, each with the previewed change.
std::string OutstandingCountText(std::int32_t items, std::int32_t topics, std::int32_t drill,
                                 const TStatisticsAdjustments& a);
// The open collection's OutstandingCountText; "Error" (reported as "Error updating the
// outstanding count") when the queues cannot be read.
std::string OutstandingCountText(TDatabase& db);

// ---- Hints and colours --------------------------------------------------------------------------

// The row's description; empty for a name without one.
std::string StatisticsRowDescription(std::string_view name);
// The hint of a row: its description (else its name), ": " and its value; for a row
// without a name the window's own description.
std::string StatisticsRowHint(std::string_view name, std::string_view value);

// How a value cell is painted: the grid's default, a fixed colour pair, or the system's
// window colours.
enum class TCellPaint : std::uint8_t { Default, Colours, SystemWindow };
struct TCellStyle {
  TCellPaint paint = TCellPaint::Default;
  std::uint32_t background = 0;  // 0xRRGGBB
  std::uint32_t text = 0;        // 0xRRGGBB
  bool bold = false;
};
TCellStyle StatisticsCellStyle(std::string_view name, std::string_view value);

}  // namespace qv
