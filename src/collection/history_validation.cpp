/*
 * Checks the repetition history of an element, corrects records that are foreign, doubled or out
 * of order, and rebuilds the history file without the records no element reaches. Validation works
 * on a history in memory, earliest record first, and repeats its passes until one changes nothing.
 * The checked reader puts it behind each read and decides whether the correction is saved. The
 * rebuild reads the elements through that reader, gathers new chains in memory, exports strays and
 * replaces the file; the new heads must follow the replacement, because they are positions in the
 * new file.
 */
#include "collection/history_validation.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/damage_reports.h"
#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/history_text.h"
#include "collection/repair.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/binary_records.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

constexpr int kMaxValidationPasses = 100;

bool Ungraded(std::uint8_t grade) { return grade == kNoGrade || grade == kTopicReviewGrade; }

// The time of the record in days: its day plus the hour when the hour is known.
double RecordTime(const TRepetitionRecord& r) {
  // A record without a known hour counts as the start of its day.
  double t = r.Day;
  if (r.Hour != kUnknownHour) t += HourCodeToHours(r.Hour) / 24;
  return t;
}

}  // namespace

void DeleteHistoryRecord(TElementHistory& history, std::size_t position) {
  if (position >= history.size()) return;
  history.erase(history.begin() + static_cast<std::ptrdiff_t>(position));
}

// Rates from 0 to 1 how well x follows y as the next repetition, from time order, interval,
// repetition number and lapses, weighted 3, 2, 6 and 1 out of 12. Day 40, Rep 3, Int 12 after day
// 28, Rep 2, with equal lapses and unknown hours, has 1.0 in each part and so scores 1. A null y
// means that x opens the history.
double SuccessionScore(const TRepetitionRecord* x, const TRepetitionRecord* y) {
  if (x == nullptr) return 1.0;
  if (y == nullptr) return x->Laps != 0 || x->Rep != 0 ? 0.5 : 1.0;
  const double diff = RecordTime(*x) - RecordTime(*y);
  const int t = int{x->Rep} - int{y->Rep};
  const int xLaps = x->Laps;
  const int yLaps = y->Laps;

  double s1 = 1.0;
  if (diff < -2) s1 = 0;
  else if (diff < -1) s1 = 0.5;
  else if (diff < 0) s1 = 0.7;
  else if (diff < 1) s1 = 0.85;

  // Compares the stored interval with the days that really passed: up to 1 day apart gives full
  // marks, up to 2 gives 0.8. A first repetition without lapses gets 0.5 whatever its interval
  // says.
  double s2 = 1.0;
  if (x->Int > 0) {
    const double e = std::fabs(x->Int - diff);
    if (e > 2) s2 = 0;
    if (e <= 2) s2 = 0.8;
    if (e <= 1) s2 = 1.0;
  }
  if (x->Rep == 1 && xLaps == 0) s2 = 0.5;

  // Later tests overwrite earlier ones, so their order matters. A lapse from Rep 5, Laps 0 to Rep
  // 1, Laps 1 has t = -4: it first gets 0.6 and then 1.0 from the next test.
  double s3 = 0;
  if (t == 1 && xLaps == yLaps) s3 = 1.0;
  if (t > 1) s3 = 0.1;
  if (t < 0 && xLaps > yLaps) s3 = 0.6;
  if (t < 0 && xLaps == yLaps + 1 && x->Rep == 1) s3 = 1.0;
  if (t <= 0 && xLaps == 0 && x->Rep == 1) s3 = 0.65;
  if (t == 0 && xLaps == yLaps + 1) s3 = 1.0;

  double s4 = 0;
  if (xLaps == yLaps + 1) s4 = x->Rep == 1 ? 1.0 : 0.5;
  if (xLaps == yLaps) s4 = t == 1 ? 1.0 : 0.7;

  return (3 * s1 + 2 * s2 + 6 * s3 + 1 * s4) / 12;
}

bool ShouldSwapRecords(TDatabase& db, const TElementHistory& history, std::size_t j) {
  try {
    if (j + 1 >= history.size()) return false;
    const TRepetitionRecord* a = &history[j];
    const TRepetitionRecord* b = &history[j + 1];
    const TRepetitionRecord* before = j >= 1 ? &history[j - 1] : nullptr;
    const TRepetitionRecord* after = j + 2 < history.size() ? &history[j + 2] : nullptr;
    // Swapping touches three links, the pair itself and its ties to both neighbours, so all three
    // are summed for each order. A tie keeps the present order, which stops equal records from
    // being swapped back and forth.
    const double current = SuccessionScore(b, a) + SuccessionScore(a, before) + SuccessionScore(after, b);
    const double swapped = SuccessionScore(a, b) + SuccessionScore(b, before) + SuccessionScore(after, a);
    return swapped > current;
  } catch (const std::exception& e) {
    ReportException("Error sorting repetition history\r\n" + db.DescribeElement(history[j].ElNo), &e);
  }
  return false;
}

// Finds neighbours with the same Rep and Laps one day apart and picks the one on the later day. On
// success k + 1 is the index to delete: days 40, 41 leave k alone, days 41, 40 lower it by one.
// For the first pair that makes k -1, hence the signed type.
bool DetectBackwardReschedule(TDatabase& db, const TElementHistory& history, std::ptrdiff_t& k) {
  if (k < 0 || static_cast<std::size_t>(k) + 1 >= history.size()) return false;
  const TRepetitionRecord& a = history[static_cast<std::size_t>(k)];
  const TRepetitionRecord& b = history[static_cast<std::size_t>(k) + 1];
  if (a.Rep != b.Rep || a.Laps != b.Laps) return false;
  std::int32_t d = 0;
  if (b.Day == a.Day + 1) {
    d = a.Day;
  } else if (a.Day == b.Day + 1) {
    d = b.Day;
    --k;
  } else {
    return false;
  }
  ReportWarning("Ignoring record of backwardly rescheduled repetition\r\nFrom " + RepetitionDayToText(db, d + 1) +
                " to " + RepetitionDayToText(db, d) + "\r\n" + db.DescribeElement(a.ElNo));
  return true;
}

// Corrects the pair at j and j + 1, which must both exist. The result is 0 for no change, 1 for a
// swap, 2 or 3 for the first or second record deleted, and 4 when just the interval was filled in.
int ClassifyRecordPair(TDatabase& db, TElementHistory& history, std::size_t j) {
  int r = 0;
  try {
    TRepetitionRecord& a = history[j];
    TRepetitionRecord& b = history[j + 1];
    // A later repetition needs an interval, so a zero is replaced by the days since the record
    // before: days 28 and 40 give 12, a negative distance gives 1. Two records on one day keep 0,
    // and this does not count as a change, or the passes would not come to an end.
    if (b.Int == 0 && (b.Rep >= 2 || b.Laps != 0)) {
      std::int32_t n = std::int32_t{b.Day} - a.Day;
      if (n < 0) n = 1;
      b.Int = static_cast<std::uint16_t>(n);
      if (n != 0) {
        ReportWarning("Interval changed from zero to " + std::to_string(n) + "\r\n" + "Repetition date=" +
                      RepetitionDayToText(db, b.Day));
        r = 4;
      }
    }
    // A second record two or more days after the first is accepted as it stands. One more than a
    // day before it is swapped at once; closer pairs are doubles if Rep and Laps agree, and
    // otherwise the scores decide.
    if (a.Day >= b.Day - 1) {
      if (b.Day + 1 < a.Day)
        r = 1;
      else if (a.Rep == b.Rep && a.Laps == b.Laps)
        r = Ungraded(a.Grade) ? 2 : 3;
      else if (ShouldSwapRecords(db, history, j))
        r = 1;
    }
    // The history is changed last, because a and b refer to places in it and a deletion moves its
    // records.
    if (r == 1) std::swap(history[j], history[j + 1]);
    else if (r == 2) DeleteHistoryRecord(history, j);
    else if (r == 3) DeleteHistoryRecord(history, j + 1);
  } catch (const std::exception& e) {
    ReportException("Error swaping repetition records", &e);
  }
  return r;
}

bool ValidateElementHistory(TDatabase& db, TElementHistory& history, std::int32_t element) {
  bool error = false;
  if (history.empty()) return false;
  try {
    int passes = 0;
    bool clean = false;
    while (!clean) {
      clean = true;
      for (std::size_t j = 0; j < history.size(); ++j) {
        if (history[j].ElNo != element) {
          // In a collection whose damage was said, this is that damage again.
          if (!db.OldFormat() && FirstDamageReport())
            ReportError("Wrong element in repetition history\r\nFound: " + db.DescribeElement(history[j].ElNo) +
                        "\r\n" + "Expected: " + db.DescribeElement(element));
          // The next record moves into place j and is passed over by the loop's step; clearing
          // clean brings another pass that looks at it.
          DeleteHistoryRecord(history, j);
          clean = false;
          error = true;
          continue;
        }
        if (j + 1 == history.size()) break;
        std::ptrdiff_t k = static_cast<std::ptrdiff_t>(j);
        if (DetectBackwardReschedule(db, history, k)) {
          DeleteHistoryRecord(history, static_cast<std::size_t>(k + 1));
          error = true;
          // The deletion may have left j as the last record, and ClassifyRecordPair needs one
          // after it.
          if (history.size() <= j + 1) break;
        }
        if (ClassifyRecordPair(db, history, j) != 0) {
          clean = false;
          error = true;
        }
      }
      if (++passes > kMaxValidationPasses && !clean) {
        // Swaps that keep undoing each other: the history stays as it now stands.
        ReportError("Circular repetition history validation! Please report this as a bug!");
        break;
      }
    }
  } catch (const std::exception& e) {
    ReportException("Cannot correct repetition history", &e);
    error = true;
  }
  return error;
}

// Gives the caller the corrected history even where nothing is saved, as during a repair or in
// read mode. head changes just when the correction is written, so it keeps matching the stored
// chain.
void ReadCheckedElementHistory(TDatabase& db, std::int32_t element, TElementHistory& history, std::int32_t& head) {
  ReadElementHistory(db, element, history);
  if (!ValidateElementHistory(db, history, element)) return;
  // A collection whose damage was said is read as it is, with nothing more said or written.
  if (!FirstDamageReport()) return;
  if (RepairRunning()) {
    ReportError("Errors found in repetition history\r\n   " + db.DescribeElement(element));
    return;
  }
  ReportWarning("Updating erroneous repetition history\r\n   " + db.DescribeElement(element));
  // A collection opened for reading keeps its files as they are; the caller still gets
  // the corrected history.
  if (AccessMode() == amRead) return;
  if (!history.empty()) {
    SaveElementHistory(db, history);
    TItemInfo info{};
    if (db.ReadElementData(element, info)) head = info.HistoryHead;
  } else {
    db.DeleteElementHistory(element);
    head = 0;
  }
}

// ---- The rebuild ----------------------------------------------------------------------------------

namespace {

// The state of one rebuild: the new file's records, made in memory (the file goes in
// whole when they are all there), and their count.
struct TRebuild {
  std::string bytes;
  std::int64_t count = 0;
};

// Appends the history to the new file as one chain; the position of its latest record.
std::int32_t WriteHistoryToNewFile(TRebuild& rebuild, const TElementHistory& history) {
  // Position 0 ends a chain, so an empty history gives head 0. With 10 records already in the new
  // file, three more get PrevRecord 0, 11 and 12, and the result is 13.
  std::int32_t previous = 0;
  for (TRepetitionRecord r : history) {
    if (rebuild.count >= std::numeric_limits<std::int32_t>::max()) throw std::runtime_error("Repetition history full");
    r.PrevRecord = previous;
    AppendRecord(rebuild.bytes, r);
    previous = static_cast<std::int32_t>(++rebuild.count);
  }
  return previous;
}

std::int32_t RebuildElementHistory(TDatabase& db, TRebuild& rebuild, std::int32_t n) {
  TItemInfo info{};
  if (!db.ReadElementData(n, info) || info.HistoryHead == 0) return 0;
  TElementHistory history;
  std::int32_t head = info.HistoryHead;
  ReadCheckedElementHistory(db, n, history, head);
  return WriteHistoryToNewFile(rebuild, history);
}

void ExportStrayRecords(TDatabase& db, TProgressBox& box) {
  TRecordFile& file = db.HistoryFile();
  const std::vector<std::uint8_t>& marks = HistoryUsedMarks();
  std::string text;
  bool created = false;
  std::string path;
  // Must run after the chains were read, because a mark still 0 is what makes a record a stray.
  // The text is begun at the first stray, so without one no file is written.
  for (std::size_t p = 1; p <= marks.size(); ++p) {
    if (marks[p - 1] != 0) continue;
    TRepetitionRecord r{};
    if (!file.ReadRecord(static_cast<std::int64_t>(p) - 1, r)) throw std::runtime_error(file.LastError());
    if (r.ElNo == 0) continue;
    TItemInfo info{};
    const bool known = r.ElNo > 0 && r.ElNo <= db.GetElementCount() && db.ReadElementData(r.ElNo, info);
    if (!known || info.Status == esDeleted) {
      ReportError("Non-empty repetition history of " + db.DescribeElement(r.ElNo));
      continue;
    }
    if (!created) {
      created = true;
      text = RepetitionBackupHeader(db) + "\r\n" + StrayRepetitionsBanner() + "\r\n\r\n";
    }
    const std::string line = HistoryRecordToText(db, r);
    box.ReportMessage("Stray repetition history record\r\n   " + db.DescribeElement(r.ElNo) + "\r\n   " + line, true);
    text += "Stray " + db.DescribeElement(r.ElNo) + "\r\n" + line + "\r\n";
  }
  if (!created) return;
  std::string reports;
  if (!GetReportsFolder(db, reports)) throw std::runtime_error("No reports folder");
  path = reports + "/StrayRepetitions.txt";
  std::string failure;
  if (!ReplaceWholeFile(path, text, failure)) throw std::runtime_error(failure);
  box.ReportMessage("Storing stray repetition history records in: " + path, false);
}

}  // namespace

// Sets cancelled to true on a break but does not reset it, so the caller must pass it in as false;
// otherwise the new file would not be put in place.
void RebuildRepetitionHistory(TDatabase& db, bool& cancelled) {
  TProgressReceiver* previous = CurrentProgressBox();
  const std::int32_t count = db.GetElementCount();
  // Inside a repair the repair's box goes on: one report, one header, one summary. Alone,
  // the rebuild has a box of its own.
  TProgressBox* running = dynamic_cast<TProgressBox*>(previous);
  std::unique_ptr<TProgressBox> own;
  if (running == nullptr) {
    own = std::make_unique<TProgressBox>();
    SetCurrentProgressBox(own.get());
    own->Start("Recovering repetition history", count);
  }
  TProgressBox* const box = running != nullptr ? running : own.get();
  box->ReportMessage("Verifying repetition history", false);
  // The file a rebuild cut short left behind.
  const std::string newPath = db.CollectionFile("info/NewRepHist.dat");
  // Indexed by element number, with entry 0 unused. Deleted elements are skipped below and keep 0,
  // so the last loop clears their heads.
  std::vector<std::int32_t> heads(static_cast<std::size_t>(count) + 1, 0);
  std::vector<std::uint8_t>& marks = HistoryUsedMarks();
  TRebuild rebuild;
  bool done = false;
  // The element records are read (and the heads changed) in memory, and go back to the
  // file together at the end: written one by one, each would have its old bytes forced to
  // the journal before it.
  std::optional<TRecordBatch> elementRecords(std::in_place, db);
  try {
    THistoryScope history(db);
    TElementFileScope elements(db);
    const std::int64_t records = db.HistoryFile().RecordCount();
    if (records < 0) throw std::runtime_error(db.HistoryFile().LastError());
    // One mark per record of the old file, zeroed before the first chain is read.
    marks.assign(static_cast<std::size_t>(records), 0);
    // The histories are read along their chains, mostly from records near each other: a
    // block of them at a time.
    TBlockReadScope historyBlocks(db.HistoryFile());
    box->ShowText("Reviewing repetition history");
    for (std::int32_t n = 1; n <= count; ++n) {
      if (n % 300 == 0) {
        box->AddDone(21000);
        if (box->Break()) {
          cancelled = true;
          break;
        }
      }
      TItemInfo info{};
      if (!db.ReadElementData(n, info) || info.Status == esDeleted) continue;
      heads[static_cast<std::size_t>(n)] = RebuildElementHistory(db, rebuild, n);
    }
    if (!cancelled) {
      box->ShowText("Exporting stray repetition records");
      ExportStrayRecords(db, *box);
    }
    marks.clear();
    done = !cancelled;
  } catch (const std::exception& e) {
    ReportException("Cannot rebuild repetition history", &e);
  }
  marks.clear();
  if (done) {
    const std::uint64_t oldSize = FileSizeOf(RepetitionHistoryPath(db));
    const std::uint64_t newSize = rebuild.bytes.size();
    ReportWarning("Repetition history compressed from " + FormatByteSize(oldSize) + " to " + FormatByteSize(newSize));
    // The new file goes in whole by a rename, so that a crash leaves the old file or the
    // new one; the heads follow.
    std::string failure;
    if (!ReplaceWholeFile(RepetitionHistoryPath(db), rebuild.bytes, failure)) {
      ReportException("Cannot replace RepetitionHist.dat", failure);
      // The old file is still in place, so the heads must keep pointing into it.
      done = false;
    }
  }
  rebuild.bytes.clear();
  rebuild.bytes.shrink_to_fit();
  RemoveWrittenFile(newPath);
  if (done) {
    box->ShowText("Updating ItemInfo with new repetition history pointers");
    TElementFileScope elements(db);
    for (std::int32_t n = 1; n <= count; ++n) {
      TItemInfo info{};
      if (!db.ReadElementData(n, info) || info.HistoryHead == heads[static_cast<std::size_t>(n)]) continue;
      info.HistoryHead = heads[static_cast<std::size_t>(n)];
      db.WriteElementData(n, info);
    }
  }
  // Ends the batch after the last head was changed, so that the changes go out together.
  elementRecords.reset();
  if (own) {
    own->Finish();
    SetCurrentProgressBox(previous);
  }
}

}  // namespace qv
