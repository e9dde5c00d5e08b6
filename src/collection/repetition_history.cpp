#include "collection/repetition_history.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "collection/damage_checks.h"
#include "collection/database.h"
#include "collection/history_validation.h"
#include "foundation/clock.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/priority_queue.h"
#include "scheduling/topic_intervals.h"
#include "foundation/settings.h"
#include "platform/contained_files.h"

namespace qv {

namespace {

THistoryCounts gCounts;
std::vector<std::uint8_t> gUsedMarks;

std::string Num(long long n) { return std::to_string(n); }

// The open history file; a closed one is a failure.
TRecordFile& OpenFile(TDatabase& db) {
  TRecordFile& file = db.HistoryFile();
  if (!file.IsOpen()) throw std::runtime_error("RepetitionHist.dat is not open");
  return file;
}

std::int64_t RecordCount(TRecordFile& file) {
  const std::int64_t count = file.RecordCount();
  if (count < 0) throw std::runtime_error(file.LastError());
  return count;
}

void ReadAt(TRecordFile& file, std::int64_t position, TRepetitionRecord& record) {
  if (!file.ReadRecord(position - 1, record)) throw std::runtime_error(file.LastError());
}

void WriteAt(TRecordFile& file, std::int64_t position, const TRepetitionRecord& record) {
  if (!file.WriteRecord(position - 1, record)) throw std::runtime_error(file.LastError());
}

// Appends the record and only then sets the head to it, so a failed write never leaves
// a head pointing at a record that is not there.
void AppendRecord(TDatabase& db, const TRepetitionRecord& record, std::int32_t& head) {
  THistoryScope scope(db);
  TRecordFile& file = OpenFile(db);
  const std::int64_t position = RecordCount(file) + 1;
  if (position > std::numeric_limits<std::int32_t>::max()) throw std::runtime_error("Repetition history full");
  WriteAt(file, position, record);
  head = static_cast<std::int32_t>(position);
}

// The priority-queue position of the element; 0 when it is not there (or no queue).
std::int32_t PriorityPosition(std::int32_t element) {
  const TQueue* queue = CollectionPriorityQueue();
  return queue ? queue->GetPosition(element) : 0;
}

// A rounded value that must fit the unsigned 16-bit field.
std::uint16_t Thousandths(double value, const char* name) {
  const double scaled = value * 1000;
  if (!std::isfinite(scaled)) throw std::runtime_error(std::string(name) + " out of range");
  const std::int64_t rounded = RoundHalfEven(scaled);
  if (rounded < 0 || rounded > 65535) throw std::runtime_error(std::string(name) + " out of range");
  return static_cast<std::uint16_t>(rounded);
}

// The record of the element's last repetition as its element record states it.
TRepetitionRecord LastRepetitionRecord(std::int32_t element, const TItemInfo& info) {
  if (info.ForgettingIndex > 127) throw std::runtime_error("Forgetting index out of range");
  TRepetitionRecord r{};
  r.ElNo = element;
  r.Rep = info.Repetitions;
  r.Laps = info.Lapses;
  r.Int = ComputePreviousInterval(info);
  r.Day = info.LastRepetition;
  r.Hour = kUnknownHour;
  r.AFactor = info.AFactor;
  r.FI = info.ForgettingIndex;
  return r;
}

// The throwing core of RecordLastRepetition.
void AppendLastRepetition(TDatabase& db, std::int32_t element, TItemInfo& info) {
  if (info.Repetitions == 0) return;
  TRepetitionRecord r = LastRepetitionRecord(element, info);
  r.Grade = kNoGrade;
  r.Prior = -1;
  r.UFactor = 0;
  // Callers record the last repetition of an element without history, so the head is
  // 0 and the record starts the chain; were it not, the chain behind it is kept.
  r.PrevRecord = info.HistoryHead;
  AppendRecord(db, r, info.HistoryHead);
}

}  // namespace

// ---- State ---------------------------------------------------------------------------

THistoryCounts& HistoryCounts() { return gCounts; }

std::vector<std::uint8_t>& HistoryUsedMarks() { return gUsedMarks; }

// ---- The file --------------------------------------------------------------------------------------

std::string RepetitionHistoryPath(const TDatabase& db) {
  return db.CollectionFile(std::string("info/") + kRepetitionHistoryFileName);
}

bool TDatabase::OpenHistoryFile() {
  if (historyFile_.IsOpen()) return false;
  const std::string path = RepetitionHistoryPath(*this);
  std::string failure;
  if (path.empty()) {
    failure = "No collection";
  } else {
    // A missing file starts empty; an existing one is never truncated.
    const int fd = OpenCollectionFile(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
    if (!historyFile_.Open(path, recordFilesReadOnly_)) failure = historyFile_.LastError();
  }
  if (!failure.empty()) {
    ReportException("Cannot open RepetitionHist.dat", failure);
    return false;
  }
  return true;
}

void TDatabase::CloseHistoryFile(bool opened) {
  if (!opened || !historyFile_.IsOpen()) return;
  if (!historyFile_.Close()) ReportException("Cannot close RepetitionHist.dat", historyFile_.LastError());
}

bool OpenRepetitionHistory(TDatabase& db) { return db.OpenHistoryFile(); }

void CloseRepetitionHistory(TDatabase& db, bool opened) { db.CloseHistoryFile(opened); }

void EraseRepetitionHistory(TDatabase& db) {
  // An open file would live on unlinked and take the writes meant for the new one.
  db.HistoryFile().Close();
  const std::string path = RepetitionHistoryPath(db);
  if (path.empty()) return;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    ReportException("Cannot erase RepetitionHist.dat file", std::string(std::strerror(errno)));
}

// ---- Writing repetitions ------------------------------------------------------------------------

bool AppendHistoryRecord(TDatabase& db, const TRepetitionRecord& record, std::int32_t& head) {
  try {
    AppendRecord(db, record, head);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot access repetition history data", &e);
  } catch (...) {
    ReportException("Cannot access repetition history data");
  }
  return false;
}

void AppendRepetitionRecord(TDatabase& db, std::int32_t element, std::uint8_t rep, std::uint8_t laps,
                            std::int32_t& head, double uFactor, double forgettingIndex, double aFactor,
                            std::uint8_t grade, std::int32_t priorityPosition, std::int32_t day,
                            std::uint16_t interval) {
  try {
    // Built first, so that values out of range end the call before anything is written.
    TRepetitionRecord r{};
    r.ElNo = element;
    r.Rep = rep;
    r.Laps = laps;
    r.Int = interval;
    if (day < std::numeric_limits<std::int16_t>::min() || day > std::numeric_limits<std::int16_t>::max())
      throw std::runtime_error("Day out of range");
    r.Day = static_cast<std::int16_t>(day);
    r.Grade = grade;
    r.AFactor = Thousandths(aFactor, "A-Factor");
    r.UFactor = Thousandths(std::min(uFactor, 60.0), "U-Factor");
    const double fi = std::isfinite(forgettingIndex) ? static_cast<double>(RoundHalfEven(forgettingIndex)) : 0;
    r.FI = fi < 1 || fi > 95 ? 0 : static_cast<std::uint8_t>(fi);
    r.Prior = priorityPosition;
    r.Hour = day == db.Today() ? CurrentHourCode() : kUnknownHour;

    if (head == 0 && (rep > 1 || laps > 0)) {
      // The element has repetitions the history lacks: its stored record describes the
      // last of them.
      TItemInfo info{};
      if (!db.ReadElementData(element, info)) return;
      AppendLastRepetition(db, element, info);
      head = info.HistoryHead;
    }
    r.PrevRecord = head;
    AppendRecord(db, r, head);
  } catch (const std::exception& e) {
    ReportException("Cannot access repetition history data", &e);
  } catch (...) {
    ReportException("Cannot access repetition history data");
  }
}

void RecordLastRepetition(TDatabase& db, std::int32_t element, TItemInfo& record) {
  try {
    AppendLastRepetition(db, element, record);
  } catch (const std::exception& e) {
    ReportException("Cannot add last repetition history record", &e);
  } catch (...) {
    ReportException("Cannot add last repetition history record");
  }
}

// ---- Reading ------------------------------------------------------------------------------------------

bool InsertHistoryRecord(TElementHistory& history, std::size_t position, const TRepetitionRecord& record) {
  for (TRepetitionRecord& present : history) {
    if (present.Rep == record.Rep && present.Laps == record.Laps && std::abs(present.Day - record.Day) <= 1) {
      if (present.Grade >= 128) present.Grade = record.Grade;
      return true;
    }
  }
  if (history.size() >= kMaxHistoryLength) return false;
  if (position < 1) position = 1;
  if (position > history.size() + 1) position = history.size() + 1;
  history.insert(history.begin() + static_cast<std::ptrdiff_t>(position - 1), record);
  return true;
}

bool AddCurrentStateRecord(TElementHistory& history, std::int32_t element, const TItemInfo& record) {
  if (record.Status != esMemorized) return true;
  if (record.ForgettingIndex > 127) return false;
  TRepetitionRecord r = LastRepetitionRecord(element, record);
  r.Grade = record.Repetitions == 1 && record.Lapses == 0 ? record.FirstGrade : kNoGrade;
  r.UFactor = record.UFactor;
  r.Prior = PriorityPosition(element);
  return InsertHistoryRecord(history, history.size() + 1, r);
}

void ReadElementHistory(TDatabase& db, std::int32_t element, TElementHistory& history) {
  history.clear();
  try {
    TItemInfo info{};
    if (!db.ReadElementData(element, info)) return;  // reported
    TRecordFile& file = OpenFile(db);
    const std::int64_t count = RecordCount(file);
    std::int64_t position = info.HistoryHead;
    if (position > count) {
      if (!db.OldFormat())
        if (TProgressReceiver* box = CurrentProgressBox())
          box->ReportMessage("Records beyond file end at " + db.DescribeElement(element), true);
      position = 0;
    }
    // A record that holds values no repetition has is damage the open's checks did not
    // reach (they read the ends of the file): said once, and the history read as none,
    // so that nothing built on it is written back. The repair reads it as it is.
    const bool checked = !RepairRunning();
    // At most 500 records: a chain that loops back on itself ends there too.
    for (int read = 0; position > 0 && read < kHistoryReadLimit; ++read) {
      TRepetitionRecord r{};
      ReadAt(file, position, r);
      if (checked && HistoryRecordDamaged(r)) {
        ReportDamageMet(db, "info/" + std::string(kRepetitionHistoryFileName) + ": repetition record " + Num(position) +
                                " holds values no repetition has");
        history.clear();
        return;
      }
      if (static_cast<std::uint64_t>(position) <= gUsedMarks.size()) gUsedMarks[position - 1] = 1;
      ++gCounts.read;
      if (!InsertHistoryRecord(history, 1, r)) throw std::runtime_error("History too long");
      const std::int64_t at = position;
      position = r.PrevRecord;
      if (position > count) {
        // A link beyond the file is damage too: the question that offers the repair, where
        // it can be asked (not in a repair, nor once the collection's damage was said).
        if (checked) {
          ReportDamageMet(db, "info/" + std::string(kRepetitionHistoryFileName) + ": repetition record " +
                                  Num(at) + " of " + db.DescribeElement(element) + " links to record " +
                                  Num(position) + " of " + Num(count));
          return;
        }
        ReportError("Repetition history pointer beyond the file size\r\n" + db.DescribeElement(element) + "\r\n" +
                    "Pointer=" + Num(position) + "\r\n" + "File size=" + Num(count));
        return;
      }
    }
    if (!AddCurrentStateRecord(history, element, info)) throw std::runtime_error("Cannot add current state record");
  } catch (const std::exception& e) {
    ReportException("Error collecting history of repetitions for " + db.DescribeElement(element), &e);
  } catch (...) {
    ReportException("Error collecting history of repetitions for " + db.DescribeElement(element));
  }
}

// ---- Saving ----------------------------------------------------------------------------------------------

namespace {

// Whether the chain of `owner`, read from its head as a read of its history does, passes
// the position: a record there is then one of its repetitions.
bool ChainReaches(TDatabase& db, TRecordFile& file, std::int32_t owner, std::int64_t position, std::int64_t count) {
  if (owner < 1 || owner > db.GetElementCount()) return false;
  TItemInfo info{};
  if (!db.ReadElementData(owner, info)) return false;  // reported
  std::unordered_set<std::int64_t> met;
  std::int64_t p = info.HistoryHead;
  for (int read = 0; p > 0 && p <= count && read < kHistoryReadLimit && met.insert(p).second; ++read) {
    if (p == position) return true;
    TRepetitionRecord r{};
    ReadAt(file, p, r);
    p = r.PrevRecord;
  }
  return false;
}

}  // namespace

void SaveElementHistory(TDatabase& db, TElementHistory& history) {
  if (history.empty()) {
    ReportError("Cannot save empty element history");
    return;
  }
  const std::int32_t element = history.front().ElNo;
  if (element == 0) {
    ReportError("ElementNo=0 in SaveElementHistory");
    return;
  }
  try {
    ValidateElementHistory(db, history, element);
    // A history the checks emptied leaves the chain on disk as it is.
    if (history.empty()) return;
    if (history.size() > kMaxHistoryLength)
      history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(kMaxHistoryLength));
    TItemInfo info{};
    if (!db.ReadElementData(element, info)) return;  // reported
    TRecordFile& file = OpenFile(db);
    const std::int64_t count = RecordCount(file);
    const std::size_t length = history.size();

    // The positions of the old chain, latest first: the first `length` of them take the
    // new records, the rest are freed. The walk ends at a position it has met before (a
    // chain that loops back). A record of another element met on the way is said and
    // overwritten like the element's own, the walk going on from its link; one that its
    // element's own chain still reaches is that element's repetition and is left alone,
    // the walk ending there.
    std::vector<std::int64_t> positions;
    std::vector<TRepetitionRecord> excess;
    std::vector<std::int64_t> excessPositions;
    std::unordered_set<std::int64_t> met;
    for (std::int64_t p = info.HistoryHead; p > 0 && p <= count && met.insert(p).second;) {
      TRepetitionRecord old{};
      ReadAt(file, p, old);
      if (old.ElNo != element) {
        if (!db.OldFormat())
          ReportError("Erroneous repetition history record found\r\n   Writing " + db.DescribeElement(element) +
                      "\r\n   " + "Overwriting " + db.DescribeElement(old.ElNo));
        if (ChainReaches(db, file, old.ElNo, p, count)) break;
      }
      if (positions.size() < length) {
        positions.push_back(p);
      } else {
        excess.push_back(old);
        excessPositions.push_back(p);
      }
      p = old.PrevRecord;
    }
    const std::size_t reused = positions.size();
    for (std::int64_t end = count + 1; positions.size() < length; ++end) positions.push_back(end);
    if (positions.back() > std::numeric_limits<std::int32_t>::max())
      throw std::runtime_error("Repetition history full");

    // positions[i] takes the i-th record from the end of the array, linked to the next
    // older position.
    const auto writeRecord = [&](std::size_t i) {
      TRepetitionRecord r = history[length - 1 - i];
      r.PrevRecord = i + 1 < length ? static_cast<std::int32_t>(positions[i + 1]) : 0;
      WriteAt(file, positions[i], r);
      ++gCounts.written;
    };
    // New positions first, in file order: until an old record links to them they are
    // reached by no chain.
    for (std::size_t i = reused; i < length; ++i) writeRecord(i);
    // Then the old positions from the earliest: each one written links only to records
    // already in place, so the chain from the head stays whole.
    for (std::size_t i = reused; i-- > 0;) writeRecord(i);
    // The excess records are reached by nothing now; freed.
    for (std::size_t i = 0; i < excess.size(); ++i) {
      excess[i].ElNo = 0;
      excess[i].PrevRecord = 0;
      WriteAt(file, excessPositions[i], excess[i]);
      ++gCounts.written;
    }
    const auto head = static_cast<std::int32_t>(positions.front());
    if (info.HistoryHead != head) {
      info.HistoryHead = head;
      if (!db.WriteElementData(element, info)) throw std::runtime_error("Cannot write item information");
    }
  } catch (const std::exception& e) {
    ReportException("Error saving repetition history\r\n" + db.DescribeElement(element), &e);
  } catch (...) {
    ReportException("Error saving repetition history\r\n" + db.DescribeElement(element));
  }
}

// ---- Deleting -----------------------------------------------------------------------------------------------

void DeleteHistoryChain(TDatabase& db, std::int32_t element, std::int32_t& head) {
  try {
    THistoryScope scope(db);
    TRecordFile& file = OpenFile(db);
    const std::int64_t count = RecordCount(file);
    std::unordered_set<std::int64_t> met;
    while (head > 0 && head <= count) {
      if (!met.insert(head).second) {
        // The chain looped back to a record zeroed in this walk: it ends here.
        head = 0;
        break;
      }
      TRepetitionRecord r{};
      ReadAt(file, head, r);
      if (r.ElNo != element) {
        if (!db.OldFormat())
          ReportError("Wrong repetition history record found\r\n   Writing " + db.DescribeElement(element) +
                      "\r\n   " + "Overwriting " + db.DescribeElement(r.ElNo));
        break;
      }
      const TRepetitionRecord zero{};
      WriteAt(file, head, zero);
      head = r.PrevRecord;
    }
    if (head <= 0 || head > count) head = 0;
  } catch (const std::exception& e) {
    ReportException("Error deleting repetition history of " + db.DescribeElement(element), &e);
  } catch (...) {
    ReportException("Error deleting repetition history of " + db.DescribeElement(element));
  }
}

void TDatabase::DeleteElementHistory(std::int32_t n) {
  TItemInfo info{};
  if (!ReadElementData(n, info)) return;  // reported
  if (info.Status == esDeleted || info.HistoryHead == 0) return;
  std::int32_t head = info.HistoryHead;
  // The element lets go of its chain before the chain is zeroed: should the zeroing
  // fail, the records left behind are strays that no chain reaches.
  info.HistoryHead = 0;
  if (!WriteElementData(n, info)) return;  // reported
  DeleteHistoryChain(*this, n, head);
  if (std::int32_t* counter = Hooks().ChangeCounter()) ++*counter;
}

void TDatabase::ResetRepetitionHistory() {
  TProgressReceiver* previous = CurrentProgressBox();
  auto box = std::make_unique<TProgressBox>();
  SetCurrentProgressBox(box.get());
  const std::int32_t count = GetElementCount();
  box->Start("Resetting repetition history", count);
  bool cancelled = false;
  {
    // Every head is cleared before the file goes: a head left behind by a cancel would
    // otherwise point into the records that later repetitions append to a new file.
    TElementFileScope scope(*this);
    for (std::int32_t n = 1; n <= count; ++n) {
      if (n % 200 == 0) {
        box->ShowDone(n);
        if (box->Break()) {
          cancelled = true;
          break;
        }
      }
      TItemInfo info{};
      if (!ReadElementData(n, info)) continue;  // reported
      if (info.Status == esDeleted || info.HistoryHead == 0) continue;
      info.HistoryHead = 0;
      WriteElementData(n, info);
    }
  }
  if (!cancelled) EraseRepetitionHistory(*this);
  box->Finish();
  SetCurrentProgressBox(previous);
}

// ---- Renumbering ------------------------------------------------------------------------------------------

void RenumberElementHistory(TElementHistory& history, std::int32_t oldNumber, std::int32_t newNumber) {
  if (history.empty() || oldNumber == newNumber) return;
  try {
    for (TRepetitionRecord& r : history) {
      if (r.ElNo != oldNumber) {
        ReportError("Wrong repetition history\r\nElement expected: " + Num(oldNumber) + "\r\n" +
                    "Element found: " + Num(r.ElNo) + "\r\n" + "Renumbering to: " + Num(newNumber));
        return;
      }
      r.ElNo = newNumber;
    }
  } catch (...) {
    ReportError("Error renumbering repetition history");
  }
}

// ---- Hour codes -------------------------------------------------------------------------------------------------

std::uint8_t HourCodeOf(double hoursOfDay, std::uint8_t dayStartHour) {
  // Whole seconds first, so that 01:30 is not read as 01:29:59.999.
  auto seconds = static_cast<std::int64_t>(std::floor(hoursOfDay * 3600 + 0.5));
  if (std::int64_t{dayStartHour} * 3600 > seconds) seconds += 24 * 3600;
  const std::int64_t code = seconds / 600;
  return code < 0 || code >= kUnknownHour ? kUnknownHour : static_cast<std::uint8_t>(code);
}

std::uint8_t CurrentHourCode() {
  const TDateTime now = Now();
  return HourCodeOf((now - std::floor(now)) * 24, MidnightShift());
}

double HourCodeToHours(std::uint8_t code) { return code == kUnknownHour ? 0 : code / 6.0; }

}  // namespace qv
