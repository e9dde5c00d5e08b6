/*
 * Fills an in-memory list of element numbers according to its kind and then draws from it, sorts
 * it or spreads it over days. FillOut keeps the parameters and picks the source: a copy of a
 * queue, a subset file, a range of numbers, or a scan that puts each undeleted record to Matches.
 * The result lands in elements_, which the random draws and Reschedule read by 1-based position.
 * Filling errors are reported rather than thrown, so callers must expect a partial set. The
 * database members at the end hold the random test and the default answers to two service calls.
 */
#include "collection/element_sets.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "collection/element_filter.h"
#include "collection/database.h"
#include "collection/records.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "platform/ini_file.h"

namespace qv {

namespace {

constexpr int kScanStep = 2000;
constexpr int kRangeStep = 1000;
// Records read from the element file at a time by the scan.
constexpr std::int32_t kScanBlock = 4096;

// Zero is tested first, so IsDeleted is not asked about position results that name no element.
bool IsDeletedOrNone(TDatabase& db, std::int32_t n) { return n == 0 || db.IsDeleted(n); }

std::string DayText(TDatabase& db, std::int32_t day) { return FormatDateTime("ddddd", db.DayToDate(day)); }

}  // namespace

const TBrowserParameters& DefaultBrowserParameters() {
  static const TBrowserParameters parameters;
  return parameters;
}

TItems::TItems(TDatabase& db, std::uint8_t kind) : db_(db), kind_(kind) {}

// A queue the database does not have leaves the set as it was. The queue copy clears the set
// before filling it, while the scan and the range add to what is already there.
void TItems::FillOut(const TBrowserParameters& parameters) {
  parameters_ = parameters;
  try {
    switch (kind_) {
      case bkPending:
        if (const TQueue* q = db_.PendingQueue()) FillOutFromQueue(*q);
        break;
      case bkDrill:
        if (const TQueue* q = db_.DrillQueue()) FillOutFromQueue(*q);
        break;
      case bkPriority:
        if (const TQueue* q = db_.PriorityQueue()) FillOutFromQueue(*q);
        break;
      case bkOutstanding: FillOutstanding(); break;
      case bkSubset: FillOutFromFile(parameters_.subsetFile); break;
      case bkRange: FillRange(); break;
      case bkHistory: {
        TQueue history;
        db_.HistoryList(history);
        FillOutFromQueue(history);
        break;
      }
      case bkElements:
      case bkTopics:
      case bkItems:
      case bkTasks:
      case bkDismissed:
      case bkMemorized:
      case bkFiltered:
      case bkLeeches:
      case bkSemiLeeches: ScanRecords(); break;
      default: break;  // filled by the callers
    }
  } catch (const std::exception& e) {
    ReportException("Error filling out element array", &e);
  }
}

// Judges one record for the scan kinds. ScanRecords has already dropped deleted records, so kind 0
// can accept everything. Leeches and semi-leeches share one filter and differ only in the last
// argument. A kind that is not scanned matches nothing.
bool TItems::Matches(std::int32_t n, const TItemInfo& record) {
  switch (kind_) {
    case bkElements: return true;
    case bkTopics: return record.Type == etTopic;
    case bkItems: return record.Type == etItem;
    case bkTasks: return record.Type == etTask;
    case bkDismissed: return record.Status == esDismissed;
    case bkMemorized: return record.Status == esMemorized;
    case bkFiltered: return ElementQualifies(db_, n, record, CurrentFilter(), false);
    case bkLeeches: return ElementQualifies(db_, n, record, LeechFilter(), false);
    case bkSemiLeeches: return ElementQualifies(db_, n, record, LeechFilter(), true);
    default: return false;
  }
}

// Reads the element file from its start in consecutive blocks, so record 1 must lie at byte 0 and
// TItemInfo must have exactly the layout of the file. A cancel or a short file keeps the elements
// found so far.
void TItems::ScanRecords() {
  try {
    const std::int32_t count = db_.GetElementCount();
    TProgressBox box;
    box.Start("Collecting elements", count);
    TElementFileScope scope(db_);
    // The records are read in blocks straight from the element file, which the scope keeps
    // open: one read per record would cost a system call each on a large collection.
    std::ifstream file(db_.ElementFile().Path(), std::ios::binary);
    if (!file) throw std::runtime_error("Cannot open " + db_.ElementFile().Path());
    std::vector<TItemInfo> block(kScanBlock);
    for (std::int32_t first = 1; first <= count; first += kScanBlock) {
      // The last block is cut to what remains: with 5000 elements the first block takes 4096
      // records and the second, starting at 4097, takes 904.
      const std::int32_t take = std::min(kScanBlock, count - first + 1);
      file.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(take) * sizeof(TItemInfo));
      const std::int32_t got = static_cast<std::int32_t>(file.gcount() / static_cast<std::streamsize>(sizeof(TItemInfo)));
      // Only whole records count. If the block starting at 4097 yields 100 of them, the last
      // record named is 4196.
      if (got < take) throw std::runtime_error("The element file ends at record " + std::to_string(first + got - 1));
      for (std::int32_t i = 0; i < take; ++i) {
        const std::int32_t n = first + i;
        const TItemInfo& record = block[static_cast<std::size_t>(i)];
        if (record.Status != esDeleted && Matches(n, record)) elements_.AddElement(n, true);
        if (n % kScanStep == 0) {
          box.ShowDone(n);
          box.ShowCount("Found:", elements_.Count());
          if (box.Break()) {
            box.Finish();
            return;
          }
        }
      }
    }
    box.Finish();
  } catch (const std::exception& e) {
    ReportException("Cannot fill out element collection from ElINFO.DAT", &e);
  }
}

void TItems::FillRange() {
  try {
    const std::int32_t first = parameters_.firstElement;
    const std::int32_t last = std::min(parameters_.lastElement, db_.GetElementCount());
    TProgressBox box;
    // Computed in 64 bits, because a range from 0 to the largest 32-bit number has one element
    // more than that type can hold. A reversed range gives 0.
    box.Start("Collecting elements", std::max<std::int64_t>(0, std::int64_t{parameters_.lastElement} - first + 1));
    TElementFileScope scope(db_);
    // Both ends are clamped to existing elements: a range of 0 to 10 in a collection of 7 visits 1
    // to 7.
    for (std::int32_t n = std::max(first, 1); n <= last; ++n) {
      if (!db_.IsDeleted(n)) elements_.AddElement(n, false);
      if (n % kRangeStep == 0) {
        box.ShowDone(n - first + 1);
        if (box.Break()) break;
      }
    }
    box.Finish();
  } catch (const std::exception& e) {
    ReportException("Cannot fill out element collection from ElINFO.DAT", &e);
  }
}

void TItems::FillOutstanding() {
  TQueue all;
  TQueue items;
  TQueue topics;
  const TQueue* outstanding = db_.OutstandingQueue();
  // The stored queues serve only when the period ends today and their day is not before its start.
  // Any other period, and an empty stored queue, goes to CollectOutstanding below.
  if (outstanding && db_.OutstandingDay() >= parameters_.dayFrom && db_.Today() == parameters_.dayTo) {
    all.AddQueue(*outstanding, true);
    if (const TQueue* q = db_.OutstandingItems()) items.AddQueue(*q, true);
    if (const TQueue* q = db_.OutstandingTopics()) topics.AddQueue(*q, true);
  }
  if (all.Count() == 0) db_.CollectOutstanding(&all, items, topics, parameters_.dayFrom, parameters_.dayTo);
  switch (parameters_.outstandingKind) {
    case 0: elements_.AddQueue(all, true); break;
    case 1: elements_.AddQueue(items, true); break;
    case 2: elements_.AddQueue(topics, true); break;
    default: break;
  }
}

// The list must not be this set's own queue, which is cleared before the list is read. Sizing the
// set first lets each element keep its position, so order and duplicates survive. Short lists are
// copied without a progress box.
void TItems::FillOutFromQueue(const TQueue& list) {
  try {
    std::unique_ptr<TProgressBox> box;
    if (list.Count() > kScanStep) {
      box = std::make_unique<TProgressBox>();
      box->Start("Collecting elements", list.Count());
    }
    elements_.Clear(true);
    elements_.SetCount(list.Count());
    for (int i = 1; i <= list.Count(); ++i) {
      elements_.SetElement(i, list.GetElement(i));
      if (box && i % kScanStep == 0) {
        box->ShowDone(i);
        if (box->Break()) break;
      }
    }
    if (box) box->Finish();
  } catch (const std::exception& e) {
    ReportException("Cannot fill out element collection from element queue\r\n" + list.FileName(), &e);
  }
}

void TItems::FillOutFromFile(const std::string& subsetFile) {
  if (subsetFile.empty()) {
    ReportBug("SubsetFile='' empty in FillOutFromFile");
    return;
  }
  try {
    // A set that was never written, or was emptied (its file removed), holds nothing.
    if (!FileFound(subsetFile)) {
      elements_.Clear(true);
      return;
    }
    elements_.LoadFromFile(subsetFile);
  } catch (const std::exception& e) {
    ReportException("Cannot load element collection from file " + subsetFile, &e);
  }
}

void TItems::SortBy(TQueue& keys) { elements_.SortQueue(keys); }

int TItems::RandomPosition(int excluded) {
  const int count = Count();
  if (count == 0) return 0;
  for (int attempt = 0; attempt < 200; ++attempt) {
    // A draw of 0.5 from 10 elements gives position 6. A position outside the set would read as
    // element 0 and be refused by the next test.
    const int j = static_cast<int>(count * RandomSource().RandomReal()) + 1;
    if (j != excluded && !IsDeletedOrNone(db_, GetElement(j))) return j;
  }
  return 0;
}

std::int32_t TItems::RandomElement(std::int32_t excluded, bool remove) {
  int previous = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    // The position just refused is passed on as the excluded one, so the next attempt does not
    // draw it again at once. A result of 0 lifts that exclusion.
    previous = RandomPosition(previous);
    const std::int32_t element = GetElement(previous);
    if (previous != 0 && element != excluded) {
      // Removal goes by element number, not by the position drawn, which matters in a set with
      // duplicates.
      if (remove) elements_.RemoveElement(element);
      return element;
    }
  }
  return 0;
}

void TItems::Reschedule(std::uint16_t fromFirst, std::uint16_t fromLast, std::uint16_t toFirst, std::uint16_t toLast) {
  // The 16-bit days widen to int before the subtraction, so a reversed period gives zero or less
  // instead of wrapping. The source period serves only this check and the question.
  const int fromDays = fromLast - fromFirst + 1;
  const int toDays = toLast - toFirst + 1;
  if (fromDays == 0) {
    ReportError("Cannot reschedule from the period of zero days");
    return;
  }
  if (toDays < 1) return;  // no day to put anything on
  // Done before the question, so it takes effect even when the user declines.
  db_.CommitPendingRepetition();
  std::string question = "Do you want to reschedule elements?\r\n";
  if (fromFirst != 0)
    question += "From period: " + DayText(db_, fromFirst) + " to " + DayText(db_, fromLast) +
                " (Days: " + std::to_string(fromDays) + ")" + "\r\n";
  question += "To period: " + DayText(db_, toFirst) + " to " + DayText(db_, toLast) + " (Days: " +
              std::to_string(toDays) + ")";
  if (AskYesNoCancel(question) != idYes) return;
  const int count = Count();
  // Rounded up so that the days can hold the whole set: 10 elements over 4 days give 3 a day, and
  // the last day gets only position 10. An empty set gives 0 and the loop below does not run.
  const int perDay = (count + toDays - 1) / toDays;
  TProgressBox box;
  box.Start("Rescheduling", std::int64_t{toDays} * perDay);
  {
    TElementFileScope elements(db_);
    TWorkloadFileScope workload(db_);
    int moved = 0;
    bool cancelled = false;
    for (int d = toFirst; d <= toLast && !cancelled && moved < count; ++d) {
      // With 3 a day, the second target day takes positions 4 to 6, handled from 6 down to 4.
      // Positions past the end are skipped.
      const int blockFirst = (d - toFirst) * perDay + 1;
      const int blockLast = (d - toFirst + 1) * perDay;
      for (int position = blockLast; position >= blockFirst; --position) {
        if (position <= count) {
          const std::int32_t n = GetElement(position);
          if (!IsDeletedOrNone(db_, n)) {
            db_.RescheduleElement(n, d);
            if (++moved >= count) break;
          }
        }
        if (position % 5 == 0) {
          box.ShowDone(moved);
          if (box.Break()) {
            cancelled = true;
            break;
          }
        }
      }
    }
  }
  // Runs after both file scopes have closed, and after a cancel too, since some elements may
  // already have moved.
  db_.RefreshStatisticsWindow();
  db_.SaveQueues();
  box.Finish();
}

// Adds nothing, so a history set comes out empty unless the service is answered otherwise.
void TDatabaseServices::HistoryList(TDatabase&, TQueue&) {}
void TDatabaseServices::CommitPendingRepetition(TDatabase&) {}

std::int32_t TDatabase::OutstandingDay() {
  // Without the collection's ini file the day is 0, which FillOutstanding accepts only for a
  // period starting at day 0.
  return CollectionIni() ? CollectionIni()->ReadInteger("Learning", "Outstanding day", 0) : 0;
}

TRandomTest& TDatabase::RandomTestSet() {
  // Created on first use. ClearRandomTest empties this object but does not replace it, so a
  // reference handed out here outlives the clearing.
  if (!randomTest_) randomTest_ = std::make_shared<TRandomTest>();
  return *randomTest_;
}

void TDatabase::ClearRandomTest() {
  try {
    // With no set there is nothing to clear, and the statistics are not refreshed.
    if (!randomTest_ || !randomTest_->set) return;
    randomTest_->set.reset();
    randomTest_->caption.clear();
    randomTest_->count = 0;
    Hooks().RefreshStatistics(*this);
  } catch (const std::exception& e) {
    ReportException("Cannot clean the random test", &e);
  }
}

}  // namespace qv
