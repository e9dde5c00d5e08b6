/*
 * Turns one element's stored history into rows of display text, walking the records from newest to
 * oldest. TGridFiller remembers the repetition and lapse numbers of the row above; comparing them
 * with the next older record decides whether a marker row goes between the two. Row numbers are
 * filled in only after the last row exists, because they count upwards from the bottom.
 */
#include "collection/history_grid.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "collection/database.h"
#include "collection/history_validation.h"
#include "foundation/dates.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

// The values index THistoryGridRow, so their order has to match the captions and widths below; the
// numbering step reads cNo as plain 0.
enum TColumn { cNo, cRep, cDate, cHour, cGrade, cInterval, cPrior, cAFactor, cUFactor, cFI };

std::string FactorText(std::uint16_t thousandths) {
  return thousandths == 0 ? "???" : FormatFloat("0.00", thousandths / 1000.0);
}

// Fills the rows as the window's grid: each record in the row after the last one used.
class TGridFiller {
 public:
  TGridFiller(TDatabase& db, std::vector<THistoryGridRow>& grid, bool notAnItem, std::int32_t queueLength)
      : db_(db), grid_(grid), notAnItem_(notAnItem), queueLength_(queueLength) {}

  void Marker(const char* text) { NextRow()[cDate] = text; }

  void Record(const TRepetitionRecord& r) {
    // A row that cannot be made is said and the rows after it are still made.
    try {
      bool reset = false;
      // The row above is newer. If it is a first repetition without lapses and an older record
      // still follows, the element was started over between the two.
      if (shown_ && lastRep_ == 1 && lastLaps_ == 0 && r.Rep >= 1) {
        Marker("Reset");
        reset = true;
      }
      // Going down, the repetition number should fall by one, or the row above should have one
      // lapse more. Repetition 5 above 3 with equal lapses gives the marker; a row above with
      // repetition 0 or 1 never does.
      if (!reset && shown_ && lastRep_ != r.Rep + 1 && lastRep_ != 0 && lastRep_ != 1 && lastLaps_ != r.Laps + 1)
        Marker("... missing data ...");
      // Taken only after the markers are in, since adding a row can move the vector's storage and
      // invalidate the reference.
      THistoryGridRow& row = NextRow();
      // A temporary flag for a failing grade; the numbering step replaces it with the row number
      // and "(f)".
      if (r.Grade <= 2) row[cNo] = "*";
      // Padding keeps the colons aligned: repetition 3 with 1 lapse becomes " 3:1 ".
      std::string laps = std::to_string(r.Laps);
      if (laps.size() < 2) laps += ' ';
      std::string rep = std::to_string(r.Rep);
      if (rep.size() < 2) rep = ' ' + rep;
      row[cRep] = rep + ":" + laps;
      row[cDate] = FormatDateTime(ShortDateFormat(), db_.DayToDate(r.Day));
      row[cHour] = HourCodeText(r.Hour);
      row[cGrade] = r.Grade <= 5 ? std::to_string(r.Grade) : notAnItem_ ? "-" : "?";
      row[cInterval] = r.Int == 0 ? "-" : std::to_string(r.Int);
      row[cPrior] = FormatPriorityPosition(r.Prior, queueLength_);
      row[cAFactor] = FactorText(r.AFactor);
      row[cUFactor] = FactorText(r.UFactor);
      row[cFI] = r.FI == 0 ? "?" : std::to_string(r.FI);
      // Set last, so after a row that failed midway the next record is compared with the last
      // complete one.
      lastRep_ = r.Rep;
      lastLaps_ = r.Laps;
      shown_ = true;
    } catch (const std::exception& e) {
      ReportException("Cannot update repetetition history row " + std::to_string(grid_.size() - 1), &e);
    }
  }

  bool EndsWithFirstMemorization() const { return !shown_ || (lastRep_ == 1 && lastLaps_ == 0); }

 private:
  THistoryGridRow& NextRow() {
    grid_.emplace_back();
    return grid_.back();
  }

  TDatabase& db_;
  std::vector<THistoryGridRow>& grid_;
  bool notAnItem_;
  std::int32_t queueLength_;
  bool shown_ = false;
  int lastRep_ = 0;
  int lastLaps_ = 0;
};

}  // namespace

const THistoryGridRow& HistoryGridCaptions() {
  static const THistoryGridRow captions = {"No", "Rep", "Date", "Hour", "Grd", "Intrv", "Prior", "AF", "UF", "eFI"};
  return captions;
}

const std::array<int, kHistoryGridColumns>& HistoryGridWidths() {
  static const std::array<int, kHistoryGridColumns> widths = {40, 50, 95, 60, 40, 55, 60, 50, 50, 50};
  return widths;
}

// Position 2500 in a queue of 10000 gives "25%"; without a queue length the plain position is
// shown, which also avoids dividing by zero.
std::string FormatPriorityPosition(std::int32_t position, std::int32_t queueLength) {
  if (position <= 0) return "?";
  if (position < 1000 || queueLength <= 0) return std::to_string(position);
  const double q = static_cast<double>(position) / queueLength * 100;
  return FormatFloat(q >= 10 ? "0.#" : "0.##", q) + "%";
}

// The code counts sixths of an hour: 75 is 12.5 hours, "12:30", and 150 is 25 hours, shown as
// "01:00+".
std::string HourCodeText(std::uint8_t code) {
  if (code == kUnknownHour) return "?";
  double hours = code / 6.0;
  std::string plus;
  if (hours > 24) {
    hours -= 24;
    plus = "+";
  }
  return FormatDateTime("hh:nn", hours / 24) + plus;
}

std::vector<THistoryGridRow> RepetitionHistoryGrid(TDatabase& db, std::int32_t element) {
  std::vector<THistoryGridRow> grid{HistoryGridCaptions()};
  try {
    THistoryScope scope(db);
    TItemInfo info{};
    if (!db.ReadElementData(element, info)) return grid;  // reported
    TElementHistory history;
    std::int32_t head = info.HistoryHead;
    ReadCheckedElementHistory(db, element, history, head);
    // Read again so that the rows below use the element's data as it stands after the checked
    // read.
    db.ReadElementData(element, info);
    const bool memorized = info.Status == esMemorized;
    const TQueue* queue = CollectionPriorityQueue();
    TGridFiller fill(db, grid, info.Type != etItem, queue ? queue->Count() : 0);
    if (!history.empty() && !memorized) fill.Marker("Reset");
    if (memorized) {
      TRepetitionRecord next{};
      next.ElNo = element;
      // One above the current count, so the newest stored record follows without a gap marker.
      next.Rep = static_cast<std::uint8_t>(info.Repetitions + 1);
      next.Laps = info.Lapses;
      next.Int = info.Interval;
      next.Day = static_cast<std::int16_t>(info.LastRepetition + info.Interval);
      next.Grade = kNoGrade;
      next.AFactor = info.AFactor;
      next.UFactor = info.UFactor;
      next.FI = info.ForgettingIndex;
      next.Prior = queue ? queue->GetPosition(element) : 0;
      next.Hour = kUnknownHour;
      fill.Record(next);
    }
    for (auto r = history.rbegin(); r != history.rend(); ++r) fill.Record(*r);
    // A complete history ends at repetition 1 with no lapses; any other oldest record means
    // earlier ones are absent.
    if (!fill.EndsWithFirstMemorization()) fill.Marker("... missing data ...");
    const std::size_t rows = grid.size();
    // Marker rows are numbered too. With four rows including the captions, rows 1 to 3 get 3, 2
    // and 1.
    for (std::size_t r = 1; r < rows; ++r) {
      const bool failed = grid[r][0] == "*";
      grid[r][0] = std::to_string(rows - r) + (failed ? " (f)" : "");
    }
    if (memorized && rows > 1) grid[1][0] = "Next";
  } catch (const std::exception& e) {
    ReportException("Cannot display repetition history", &e);
  }
  return grid;
}

std::string HistoryGridText(const std::vector<THistoryGridRow>& grid) {
  std::string text;
  for (const THistoryGridRow& row : grid) {
    for (const std::string& cell : row) text += cell + " ";
    text += "\r\n";
  }
  return text;
}

}  // namespace qv
