/*
 * Keeps per-day counts of repetitions in two files of fixed-size records, day d at index d - 1:
 * one counts a repetition under the day it was made, the other under the day of the repetition
 * before it. RecordRepetition appends to the element's history and then raises both counts;
 * RebuildRetentionRecords makes the same counts again from the stored histories. The operations
 * share two global file variables through TRetentionScope, so an inner operation works on whatever
 * file an outer one holds open. The day queries read single records, while CollectRepetitionsOfDay
 * works from element records and histories instead.
 */
#include "scheduling/retention_records.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "collection/database.h"
#include "collection/history_measures.h"
#include "collection/history_validation.h"
#include "foundation/access_mode.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

constexpr const char* kRetFileName = "Ret.dat";
constexpr const char* kBackRetFileName = "BackRet.dat";

// The pair of file variables shared by the operations on retention records.
TRecordFile gRetFile{sizeof(TRetentionRecord)};
TRecordFile gBackRetFile{sizeof(TRetentionRecord)};

// `back` selects the file that counts under the previous repetition's day; otherwise the one that
// counts under the day of the repetition itself.
TRecordFile& SharedFile(bool back) { return back ? gBackRetFile : gRetFile; }

std::string Num(long long n) { return std::to_string(n); }

// The files of one operation: each is opened when first needed, unless an outer
// operation holds it open already, and closed at the end only when opened here.
class TRetentionScope {
 public:
  explicit TRetentionScope(TDatabase& db) : db_(db) {}
  // Closes only what this scope opened, so a nested scope leaves the outer operation's files open.
  ~TRetentionScope() {
    if (openedRet_) gRetFile.Close();
    if (openedBack_) gBackRetFile.Close();
  }
  TRetentionScope(const TRetentionScope&) = delete;
  TRetentionScope& operator=(const TRetentionScope&) = delete;

  // True when the file is open already or exists to be opened.
  bool Available(bool back) const {
    // The error code overload makes a path that cannot be examined count as unavailable instead of
    // throwing.
    std::error_code ec;
    return SharedFile(back).IsOpen() || std::filesystem::is_regular_file(RetentionFilePath(db_, back), ec);
  }
  TRecordFile& File(bool back) {
    TRecordFile& file = SharedFile(back);
    if (!file.IsOpen()) {
      // A file that is open already is used as it is, whatever its path; VerifyRetentionData
      // relies on this to send the counts to temporary files. A failed open throws, and the
      // callers here catch and report it.
      if (!file.Open(RetentionFilePath(db_, back), db_.RecordFilesReadOnly()))
        throw std::runtime_error(file.LastError() + ": " + RetentionFilePath(db_, back));
      (back ? openedBack_ : openedRet_) = true;
    }
    return file;
  }

 private:
  TDatabase& db_;
  bool openedRet_ = false;
  bool openedBack_ = false;
};

// A progress box that is the program's current one while it exists.
class TCurrentBox {
 public:
  TCurrentBox(const std::string& caption, std::int64_t total)
      : previous_(CurrentProgressBox()), box_(std::make_unique<TProgressBox>()) {
    SetCurrentProgressBox(box_.get());
    box_->Start(caption, total);
  }
  ~TCurrentBox() {
    // The box that was current before is put back last, so that these boxes can be nested.
    box_->Finish();
    box_.reset();
    SetCurrentProgressBox(previous_);
  }
  TCurrentBox(const TCurrentBox&) = delete;
  TCurrentBox& operator=(const TCurrentBox&) = delete;
  TProgressBox& Box() { return *box_; }

 private:
  TProgressReceiver* previous_;
  std::unique_ptr<TProgressBox> box_;
};

void Increment(std::uint16_t& count) {
  // A full count stays at 65535 instead of wrapping round to 0.
  if (count < std::numeric_limits<std::uint16_t>::max()) ++count;
}

// Counts an item grade: 5, 4 and 3 each their own, below 3 as failed; others nothing.
void CountGrade(TRetentionRecord& record, std::uint8_t grade) {
  switch (grade) {
    case 5: Increment(record.Grade5); break;
    case 4: Increment(record.Grade4); break;
    case 3: Increment(record.Grade3); break;
    default:
      if (grade < 3) Increment(record.Failed);
      break;
  }
}

TRetentionRecord ReadDay(TRecordFile& file, std::int32_t day) {
  TRetentionRecord record{};
  if (day <= 0) return record;
  const std::int64_t count = file.RecordCount();
  if (count < 0) throw std::runtime_error(file.LastError());
  // A day past the end of the file is no error: it reads as a record of zeros, as does a day below
  // 1. Only a failed count or read throws.
  if (count >= day && !file.ReadRecord(std::int64_t{day} - 1, record)) {
    const std::string failure = file.LastError();
    record = TRetentionRecord{};
    throw std::runtime_error(failure);
  }
  return record;
}

void WriteDay(TRecordFile& file, std::int32_t day, const TRetentionRecord& record) {
  if (day <= 0) return;
  std::int64_t count = file.RecordCount();
  if (count < 0) throw std::runtime_error(file.LastError());
  const TRetentionRecord zero{};
  // The gap up to the day is filled with zero records, so that the index keeps standing for the
  // day. With 10 records in the file and day 14, indexes 10 to 12 get zeros and the record goes to
  // index 13.
  for (; count < std::int64_t{day} - 1; ++count)
    if (!file.WriteRecord(count, zero)) throw std::runtime_error(file.LastError());
  if (!file.WriteRecord(std::int64_t{day} - 1, record)) throw std::runtime_error(file.LastError());
}

// Adds one to the day's record of one file through `change`.
template <class F>
void ChangeDay(TRecordFile& file, std::int32_t day, F change) {
  // A day not yet in the file starts from zeros here, and WriteDay then extends the file to hold
  // it.
  TRetentionRecord record = ReadDay(file, day);
  change(record);
  WriteDay(file, day, record);
}

}  // namespace

std::string RetentionFilePath(const TDatabase& db, bool back) {
  return db.CollectionFile(std::string("info/") + (back ? kBackRetFileName : kRetFileName));
}

// ---- Recording ------------------------------------------------------------------------------------

namespace {

// Does the recording for RecordRepetition and lets no exception out, so that the caller still
// reaches the end of its caches and write group. When the history record cannot be appended with
// an exception, the retention counts are not raised either.
void RecordRepetitionRecords(TDatabase& db, std::int32_t element, std::uint8_t repetitions, std::uint8_t lapses,
                             bool skipRetention, std::int32_t& head, double uFactor, double forgettingIndex,
                             double aFactor, std::uint8_t grade, std::int32_t day, std::uint16_t interval) {
  try {
    const TQueue* priority = CollectionPriorityQueue();
    // The place in the priority queue at this moment goes into the history; 0 stands for no queue.
    const std::int32_t position = priority ? priority->GetPosition(element) : 0;
    AppendRepetitionRecord(db, element, repetitions, lapses, head, uFactor, forgettingIndex, aFactor, grade,
                           position, day, interval);
    if (skipRetention) return;
    // The 0x80 bit of the grade sends the repetition to the topic count, which has no grades. The
    // previous day follows from the interval: day 500 with interval 20 gives 480.
    if (grade & 0x80)
      RecordTopicRetention(db, day, day - interval);
    else
      RecordItemRetention(db, day, day - interval, repetitions == 1 && lapses == 0, grade);
  } catch (const std::exception& e) {
    ReportException("Error updating repetition history", &e);
  } catch (...) {
    ReportException("Error updating repetition history");
  }
}

}  // namespace

void RecordRepetition(TDatabase& db, std::int32_t element, std::uint8_t repetitions, std::uint8_t lapses,
                      bool skipRetention, std::int32_t& head, double uFactor, double forgettingIndex,
                      double aFactor, std::uint8_t grade, std::int32_t day, std::uint16_t interval) {
  // The history records and the day's retention records are written together, after the
  // operation's commit: their entries need no old bytes then, so that a grade costs the
  // journal no sync of its own even where it changes a day's record for the first time
  // since the last checkpoint (a read of the files before the commit makes the writes
  // first). The files are held in their caches meanwhile (the history may take two
  // records, and the writes must not point at records gone by the time they are made),
  // and written out into the group at the end.
  THistoryScope history(db);
  // Both scopes are declared ahead of the write group, so the files they opened are closed only
  // after the caches and the group have ended.
  TRetentionScope retention(db);
  std::vector<TRecordFile*> cached;
  bool every = db.HistoryFile().IsOpen();
  if (every) cached.push_back(&db.HistoryFile());
  if (!skipRetention)
    for (const bool back : {false, true}) {
      // A file that is not there is left out of the caching without giving up the group for the
      // others.
      if (!retention.Available(back)) continue;
      try {
        cached.push_back(&retention.File(back));
      } catch (const std::exception&) {
        every = false;  // the recording reports it
      }
    }
  // A file that could not be opened leaves the writes as they were: one at a time.
  std::optional<TStoreWriteGroup> group;
  if (every) {
    group.emplace(true);
    for (TRecordFile* file : cached) file->BeginCache();
  }
  // The scopes opened further down find the files open already and neither reopen nor close them,
  // so the writes stay in the caches started above.
  RecordRepetitionRecords(db, element, repetitions, lapses, skipRetention, head, uFactor, forgettingIndex, aFactor,
                          grade, day, interval);
  if (!group) return;
  // Caches must be emptied before the group ends, or their writes would miss it. Each file is
  // ended even when another fails, and each failure is reported by itself.
  for (TRecordFile* file : cached)
    if (!file->EndCache()) ReportError("Cannot write " + file->Path() + ": " + file->LastError());
  if (!group->End()) ReportError("Cannot write the repetition history: " + std::string(std::strerror(errno)));
}

// Counts one item repetition twice: in the file by day under `day`, and in the back file under
// `previousDay`. A first memorization goes to FirstMemorized instead of a grade in the former, so
// it does not affect that day's retention. Grades with the 0x80 bit are ignored. An exception at
// the first file leaves the second unchanged.
void RecordItemRetention(TDatabase& db, std::int32_t day, std::int32_t previousDay, bool first, std::uint8_t grade) {
  if (grade & 0x80) return;
  try {
    TRetentionScope files(db);
    if (day > 0)
      ChangeDay(files.File(false), day, [&](TRetentionRecord& r) {
        if (first)
          Increment(r.FirstMemorized);
        else
          CountGrade(r, grade);
      });
    // An interval of 0 makes both days equal, and then there is no earlier day to count under. Day
    // 120 with previous day 100 adds the grade to day 100 of the back file.
    if (previousDay != day && previousDay > 0)
      ChangeDay(files.File(true), previousDay, [&](TRetentionRecord& r) { CountGrade(r, grade); });
  } catch (const std::exception& e) {
    ReportException("Error updating retention record", &e);
  } catch (...) {
    ReportException("Error updating retention record");
  }
}

// Works as RecordItemRetention does, but with the one Topics count in both files.
void RecordTopicRetention(TDatabase& db, std::int32_t day, std::int32_t previousDay) {
  try {
    TRetentionScope files(db);
    if (day > 0) ChangeDay(files.File(false), day, [](TRetentionRecord& r) { Increment(r.Topics); });
    if (previousDay != day && previousDay > 0)
      ChangeDay(files.File(true), previousDay, [](TRetentionRecord& r) { Increment(r.Topics); });
  } catch (const std::exception& e) {
    ReportException("Error updating retention record", &e);
  } catch (...) {
    ReportException("Error updating retention record");
  }
}

bool ReadRetentionRecord(TRecordFile& file, std::int32_t day, TRetentionRecord& record) {
  // Cleared first, so that a failure leaves zeros and not the caller's old values. True with zeros
  // is also the answer for a day the file does not reach.
  record = TRetentionRecord{};
  try {
    record = ReadDay(file, day);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error reading retention record of day #" + Num(day), &e);
  } catch (...) {
    ReportException("Error reading retention record of day #" + Num(day));
  }
  return false;
}

bool WriteRetentionRecord(TRecordFile& file, std::int32_t day, const TRetentionRecord& record) {
  try {
    // A day below 1 writes nothing and still returns true.
    WriteDay(file, day, record);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error writing retention record", &e);
  } catch (...) {
    ReportException("Error writing retention record");
  }
  return false;
}

// ---- Queries ------------------------------------------------------------------------------------------

void GetRetentionOfDay(TDatabase& db, bool back, std::int32_t day, double& retention, std::int32_t& itemRepetitions,
                       std::int32_t& allRepetitions) {
  if (day < 1) {
    retention = -1;
    itemRepetitions = 0;
    allRepetitions = 0;
    return;
  }
  try {
    TRetentionScope files(db);
    // Without the file, and likewise after a failed read, the three outputs keep what the caller
    // put in them, so they need values beforehand.
    if (!files.Available(back)) return;
    const TRetentionRecord r = ReadDay(files.File(back), day);
    // Summed in 32 bits, since three full 16-bit counts would not fit in one.
    const std::int32_t passes = std::int32_t{r.Grade5} + r.Grade4 + r.Grade3;
    itemRepetitions = passes + r.Failed;
    // The result is a fraction, not a percent: 18 passes and 2 failures give 0.9. A day without
    // item repetitions gives -0.01, which tells it from a day on which all failed (0) and from an
    // invalid day (-1).
    retention = itemRepetitions > 0 ? static_cast<double>(passes) / itemRepetitions : -0.01;
    allRepetitions = r.FirstMemorized + itemRepetitions + r.Topics;
  } catch (const std::exception& e) {
    ReportException("Cannot compute retention for day #" + Num(day), &e);
  } catch (...) {
    ReportException("Cannot compute retention for day #" + Num(day));
  }
}

// Returns 0 also when the file is missing or cannot be read, so 0 does not prove that the day had
// no new items.
std::uint16_t GetNewItemsOfDay(TDatabase& db, std::int32_t day) {
  if (day <= 0) return 0;
  try {
    TRetentionScope files(db);
    if (!files.Available(false)) return 0;
    return ReadDay(files.File(false), day).FirstMemorized;
  } catch (const std::exception& e) {
    ReportException("Cannot get new items from day #" + Num(day), &e);
  } catch (...) {
    ReportException("Cannot get new items from day #" + Num(day));
  }
  return 0;
}

void DeleteRetentionOfDay(TDatabase& db, bool back, std::int32_t day) {
  if (day <= 0) return;
  try {
    TRetentionScope files(db);
    TRecordFile& file = files.File(back);
    const std::int64_t count = file.RecordCount();
    if (count < 0) throw std::runtime_error(file.LastError());
    // The record is overwritten with zeros rather than removed, since the later days are found by
    // their index. A day past the end is left alone, because WriteDay would extend the file to
    // reach it.
    if (count >= day) WriteDay(file, day, TRetentionRecord{});
  } catch (const std::exception& e) {
    ReportException("Error deleting retention data", &e);
  } catch (...) {
    ReportException("Error deleting retention data");
  }
}

// ---- Rebuild ----------------------------------------------------------------------------------------------

void VerifyRetentionData(TDatabase& db) {
  const std::string ret = RetentionFilePath(db, false);
  const std::string back = RetentionFilePath(db, true);
  std::error_code ec;
  if (std::filesystem::is_regular_file(ret, ec) && std::filesystem::is_regular_file(back, ec)) return;
  // A collection opened for reading only gets no files: the retention data are made again
  // at the next open that may write.
  if (AccessMode() == amRead) return;
  // The data are built under temporary names and renamed when complete. Should the program stop
  // before both renames are done, one of the two files is still missing and the next call builds
  // both again.
  const std::string retTemp = ret + ".tmp";
  const std::string backTemp = back + ".tmp";
  try {
    std::unique_ptr<TCurrentBox> box;
    const std::int32_t count = db.GetElementCount();
    if (count > 5000) {
      box = std::make_unique<TCurrentBox>("Collecting retention data", count);
      box->Box().ShowText("Retention data errors can be ignored");
    }
    // Both temporary files start empty. The rebuild adds to what it finds, so leftovers of an
    // earlier attempt would be counted again.
    for (const std::string* path : {&retTemp, &backTemp}) {
      std::string failure;
      if (!ReplaceWholeFile(*path, "", failure)) throw std::runtime_error(failure + ": " + *path);
    }
    // The shared variables are pointed at the temporary files. The rebuild's scopes then see them
    // as open and count into them without knowing of the other paths.
    gRetFile.Close();
    gBackRetFile.Close();
    if (!gRetFile.Open(retTemp, false)) throw std::runtime_error(gRetFile.LastError());
    if (!gBackRetFile.Open(backTemp, false)) throw std::runtime_error(gBackRetFile.LastError());
    RebuildRetentionRecords(db, box ? &box->Box() : nullptr);
    // The single & closes both files even when the first close fails; && would skip the second.
    const bool closed = gRetFile.Close() & gBackRetFile.Close();
    if (!closed) throw std::runtime_error("Cannot close retention files");
    std::filesystem::rename(retTemp, ret);
    std::filesystem::rename(backTemp, back);
    return;
  } catch (const std::exception& e) {
    ReportException("Error verifying retention data file", &e);
  } catch (...) {
    ReportException("Error verifying retention data file");
  }
  // Reached only after a failure. The files are closed before they are removed, as some systems
  // refuse to delete an open file, and errors of the removal are ignored.
  gRetFile.Close();
  gBackRetFile.Close();
  std::filesystem::remove(retTemp, ec);
  std::filesystem::remove(backTemp, ec);
}

// Adds every readable, undeleted element's history to the counts already in the files without
// clearing them first, so the caller must supply empty files. `box` may be null, and then there is
// neither progress nor cancelling.
void RebuildRetentionRecords(TDatabase& db, TProgressBox* box) {
  THistoryScope history(db);
  TElementFileScope elements(db);
  TRetentionScope files(db);
  try {
    // Opened here once, not once per repetition counted.
    files.File(false);
    files.File(true);
  } catch (const std::exception& e) {
    ReportException("Error updating retention record", &e);
    return;
  }
  const std::int32_t count = db.GetElementCount();
  for (std::int32_t n = 1; n <= count; ++n) {
    if (box && n % 500 == 0) {
      box->ShowDone(n);
      if (box->Break()) break;
    }
    TItemInfo info{};
    if (!db.ReadElementData(n, info) || info.Status == esDeleted) continue;
    TElementHistory records;
    // Passed as a local copy: nothing here writes a changed head back to the element.
    std::int32_t head = info.HistoryHead;
    ReadCheckedElementHistory(db, n, records, head);
    CollectElementRetention(db, n, records, info.Type);
  }
}

// Replays one element's history through the same counting routines as a live repetition. It stops
// at the first record that belongs to another element or reaches back before day 1, and keeps what
// was counted up to there. Collections with a format version below 15 stop in the same way but
// without a message.
void CollectElementRetention(TDatabase& db, std::int32_t element, const TElementHistory& history,
                             TElementType type) {
  const bool olderFormat = db.Header().FormatVersion < 15;
  for (std::size_t i = 0; i < history.size(); ++i) {
    const TRepetitionRecord& r = history[i];
    if (r.ElNo != element) {
      if (!olderFormat)
        ReportError("Element number mismatch in repetition history\r\nHistory of " + db.DescribeElement(element) +
                    "\r\nRecord of " + db.DescribeElement(r.ElNo));
      return;
    }
    const std::int32_t day = r.Day;
    // Day 30 with an interval of 45 gives -15, which ends the collection for this element.
    const std::int32_t previousDay = day - r.Int;
    if (previousDay < 1) {
      if (!olderFormat)
        ReportWarning("Date from before the first day found\r\n   " + db.DescribeElement(element) + "\r\n   " +
                      FormatDateTime("ddddd", db.DayToDate(previousDay)));
      return;
    }
    if (type == etItem) {
      // RecordItemRetention ignores grades with the 0x80 bit, so for an item such a record gets a
      // pass or fail grade worked out from its history.
      const std::uint8_t grade = r.Grade & 0x80 ? HistoryGradeKind(history, i) : r.Grade;
      RecordItemRetention(db, day, previousDay, r.Rep == 1 && r.Laps == 0, grade);
    } else {
      RecordTopicRetention(db, day, previousDay);
    }
  }
}

std::uint8_t HistoryGradeKind(const TElementHistory& history, std::size_t index) {
  if (index >= history.size()) return 4;
  const TRepetitionRecord& r = history[index];
  return r.Rep < 2 && r.Laps > 0 ? 2 : 4;
}

// ---- Elements repeated on a day ------------------------------------------------------------------------

namespace {

// Kinds 0, 3 and 4 take every element type, 5 only items whose repetition was the first; an
// unknown kind matches nothing.
bool KindMatches(std::uint8_t kind, TElementType type, bool first) {
  switch (kind) {
    case 0:
    case 3:
    case 4: return true;
    case 1: return type == etItem;
    case 2: return type == etTopic;
    case 5: return type == etItem && first;
    default: return false;
  }
}

}  // namespace

// Writes the numbers of the matching elements to `path` in ascending order, 4 bytes each. `path`
// is also an output, since cancelling changes it.
void CollectRepetitionsOfDay(TDatabase& db, std::int32_t day, std::string& path, std::uint8_t kind) {
  const std::int32_t count = db.GetElementCount();
  TCurrentBox box("Searching for repetitions", count);
  std::string bytes;
  bool cancelled = false;
  {
    THistoryScope history(db);
    TElementFileScope elements(db);
    for (std::int32_t n = 1; n <= count; ++n) {
      if (n % 800 == 0) {
        box.Box().ShowDone(n);
        if (box.Box().Break()) {
          cancelled = true;
          break;
        }
      }
      TItemInfo info{};
      if (!db.ReadElementData(n, info) || info.Status == esDeleted) continue;
      // For day 100, an element last repeated on day 90 cannot match. One last repeated on day 100
      // is settled by its element record alone, and one last repeated on day 130 needs its history
      // searched, so it is skipped when it has none.
      if (info.LastRepetition < day || (info.LastRepetition > day && info.HistoryHead == 0)) continue;
      bool first = false;
      bool repeated = false;
      if (info.LastRepetition == day) {
        repeated = true;
        first = info.Repetitions == 1 && info.Lapses == 0;
      } else {
        TElementHistory records;
        std::int32_t head = info.HistoryHead;
        ReadCheckedElementHistory(db, n, records, head);
        // `first`: the repetition of the day was the element's first one, or the day was
        // that of its memorization.
        int found = 0;
        if (const TRepetitionRecord* r = HistoryRepetitionOnDay(records, day, found)) {
          repeated = true;
          first = r->Laps == 0 && r->Rep == (found == 1 ? 1 : 2);
        }
      }
      if (repeated && KindMatches(kind, info.Type, first)) {
        char number[4];
        // A fixed little-endian order keeps the file the same whatever the machine's byte order.
        StoreLE<std::int32_t>(number, n);
        bytes.append(number, sizeof number);
      }
    }
  }
  // A partial result goes to a .tmp name, so it does not replace the file asked for; the caller
  // finds the new name in `path`.
  if (cancelled) path = RemoveExtension(path) + ".tmp";
  std::string failure;
  if (!ReplaceWholeFile(path, bytes, failure)) ReportException("Cannot write " + path, failure);
}

}  // namespace qv
