// What the element data window shows, without the window: the learning data of one
// element in 12 named rows, the preview of the repetition in progress in a second table,
// the three rows the user may edit, the row hints, the cell colours and the difficulty
// report. Rows are found by name, so the user may drag them into any order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "statistics/statistics_rows.h"

namespace qv {

class TDatabase;
struct TItemInfo;
struct TItemOptimizationData;

// The 12 rows of the element data grid in their first order.
const std::vector<std::string>& ElementDataRowNames();
// The description of a row of either grid (a name without one is its own hint; an empty
// name gives the window's own description).
std::string ElementDataRowHint(const std::string& name);
// The background of a value cell (0xRRGGBB); none for default drawing.
std::optional<std::uint32_t> ElementDataCellColour(const std::string& name, const std::string& value);
// The text of the difficulty report, or "Element not memorized".
std::string ElementDifficultyText(TDatabase& db, std::int32_t element);

// What the rows ask of the element window.
struct TElementDataServices {
  // The element window shows this element with its learning page "Next Repetition"
  // active (the preview then stays).
  std::function<bool(std::int32_t)> previewShown;
  // Its date panel shows the text (empty clears it).
  std::function<void(const std::string&)> setDatePanel;
  // Changes the displayed element's type (0 topic, 1 item, 2 task).
  std::function<void(std::uint8_t)> setElementType;
  // Opens the element parameters dialog for the displayed element.
  std::function<void()> editElementParameters;
};

class TElementData {
 public:
  explicit TElementData(TDatabase& db);

  TStatisticsTable& Table() { return table_; }
  TStatisticsTable& Preview() { return preview_; }
  TElementDataServices& Services() { return services_; }
  TDatabase& Database() { return db_; }
  std::int32_t Shown() const { return shown_; }
  const std::string& Caption() const { return caption_; }

  // Fills the caption and the rows; element 0 leaves the rows as they are.
  void ShowElementData(std::int32_t n, bool minimized);
  void ShowItemRepetitionData(const TItemOptimizationData& data);
  // A topic's previewed review: its record and the new interval.
  void ShowTopicRepetitionData(const TItemInfo& record, std::int32_t newInterval);
  void ClearRepetitionData();
  // Commits the value typed into the named row (A-Factor, Forgetting index, Type);
  // values that do not parse or lie out of range are ignored.
  void EditElementData(const std::string& rowName, const std::string& value);

 private:
  void Put(const char* row, const std::string& value) { table_.SetValue(row, value); }
  std::string NextRepetitionText(std::int32_t day);

  TDatabase& db_;
  TStatisticsTable table_;
  TStatisticsTable preview_;
  TElementDataServices services_;
  std::int32_t shown_ = 0;
  std::string caption_ = "Element data";
};

}  // namespace qv
