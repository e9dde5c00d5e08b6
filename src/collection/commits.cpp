// Commits of repetitions and changes of an element's learning state. Every operation keeps
// the element record, the schedule and workload, the queues, the header's statistics, the
// optimization record and the repetition history in step. A memorized element is always
// scheduled exactly once: it leaves its old day with its old values before its record
// changes and is scheduled again with the new ones. When an operation fails between
// the two, the element is scheduled again with what its record holds, so that a failure
// never leaves a memorized element out of the schedule.
#include "collection/commits.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection/repetition_history.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "scheduling/item_repetition.h"
#include "scheduling/priority_queue.h"
#include "scheduling/retention_records.h"
#include "scheduling/topic_intervals.h"

namespace qv {

namespace {

// Writes the queues a commit changed: the schedule, and today's outstanding queues in the
// order the user left them. The outstanding queues are written without the journal, a few
// bytes of each (the entries a commit takes out stay as holes until the close), and cost
// the commit no sync: the collection collects them again after a use that did not end with
// a close (see ExcludeFromStoreJournal), so their files keep nothing a kill or a power loss
// could not make again.
void SaveQueuesOfCommit(TDatabase& db) { db.SaveQueues(); }

// Stands in while nothing is installed, so CommitServices() has an object to return and callers
// need no null check. Its functions do nothing, and DisplayedElement answers 0.
TCommitServices gDefaultCommitServices;
TCommitServices* gCommitServices = nullptr;
// While set, dismissing, undismissing and resetting skip the change notice for the single element,
// and resetting also skips saving the queues. Whoever sets it does that work once at the end.
bool gBulkUpdate = false;
TCommitFaultProbe gFaultProbe;

// Recorded in the history as the expected forgetting index of repetitions that have none computed:
// topic reviews, forced repetitions and dismissals.
constexpr std::uint8_t kTopicForgettingIndex = 10;
// The repetition count in a topic's record stops here, below the 255 that NextCount allows in the
// history records.
constexpr std::uint8_t kMaxTopicRepetitions = 250;
// Applied in CommitTopicRepetition only after the A-Factor, priority and U-Factor were worked out
// from the uncapped interval. It also keeps the interval inside the 16 bits of the record.
constexpr std::int32_t kMaxTopicInterval = 50000;
// In thousandths, as the record stores it: an A-Factor of 3.0.
constexpr std::uint16_t kItemStartAFactor = 3000;
// The grade whose outcome memorizing an item without a grade gives it.
constexpr std::uint8_t kMemorizingGrade = 4;
constexpr std::uint8_t kPresentationMode = 2;

std::string Num(long long n) { return std::to_string(n); }

// Called with the name of the step just finished. A probe that throws takes
// CommitItemOptimizationData down the same path as a real failure at that point, including the
// rescheduling by the guard.
void Probe(const char* step) {
  if (gFaultProbe) gFaultProbe(step);
}

// Thousandths rounded to the nearest, a half to the even neighbour.
std::uint16_t Thousandths(double value) {
  const double rounded = std::nearbyint(value * 1000.0);
  // The test is written as a negation so that NaN, for which both comparisons are false, is
  // refused too. The largest factor that fits is 65.535.
  if (!(rounded >= 0 && rounded <= 65535)) throw std::range_error("Factor out of range");
  return static_cast<std::uint16_t>(rounded);
}

// Stops at 255 instead of wrapping to 0, which would make a much repeated element look like one
// with no repetitions.
std::uint8_t NextCount(std::uint8_t count) { return count == 255 ? 255 : static_cast<std::uint8_t>(count + 1); }

// Throws instead of cutting the value to 16 bits. Callers convert before they write the record, so
// a bad interval leaves the stored record as it was.
std::uint16_t DayInterval(std::int64_t days) {
  if (days < 0 || days > 65535) throw std::range_error("Interval out of range");
  return static_cast<std::uint16_t>(days);
}

// Day numbers are signed 16-bit in the record. Negative ones are accepted, since a date before the
// collection's first day gives them.
std::int16_t DayValue(std::int64_t day) {
  if (day < -32768 || day > 32767) throw std::range_error("Day out of range");
  return static_cast<std::int16_t>(day);
}

// The hooks may offer no counter, hence the null test.
void ChangeCounter(std::int32_t* counter, int change) {
  if (counter) *counter += change;
}

// Tracks whether a memorized element has left the schedule and not come back; if so when
// the operation ends, it is scheduled again with the values its record holds.
class TScheduleGuard {
 public:
  TScheduleGuard(TDatabase& db, std::int32_t n) : db_(db), n_(n) {}
  ~TScheduleGuard() {
    // Nothing to repair: the element was not taken out, or it is already back.
    if (!out_) return;
    // The record is read afresh because the failure may have come before or after its new values
    // were written; what it holds now decides the day. A last repetition on day 100 with interval
    // 7 gives day 107, and the day is kept at 1 or later. An element no longer memorized stays off
    // the schedule.
    TItemInfo record{};
    if (db_.ReadElementData(n_, record) && record.Status == esMemorized)
      db_.ScheduleRepetition(n_, std::max(1, record.LastRepetition + record.Interval));
  }
  // A copy would run the destructor a second time and schedule the element twice.
  TScheduleGuard(const TScheduleGuard&) = delete;
  TScheduleGuard& operator=(const TScheduleGuard&) = delete;
  // To be called straight after RemoveFromSchedule, and Scheduled() straight after
  // ScheduleRepetition. A throwing step placed between either pair would leave the guard with the
  // wrong idea of the schedule.
  void Removed() { out_ = true; }
  void Scheduled() { out_ = false; }

 private:
  TDatabase& db_;
  std::int32_t n_;
  bool out_ = false;
};

// The record files a commit reads and writes again and again stay open through it,
// instead of being opened by path for each record.
class TCommitFiles {
 public:
  explicit TCommitFiles(TDatabase& db) : elements_(db), workload_(db), history_(db) {}

 private:
  TElementFileScope elements_;
  TWorkloadFileScope workload_;
  THistoryScope history_;
};

// Writes the header and the optimization record of a repetition. Nothing reads them but
// through memory until the operation commits: their writes wait for its commit record and
// share its sync, with no old bytes of their own to force before.
void WriteHeaderAtCommit(TDatabase& db) {
  TStoreWriteGroup group(true);
  db.WriteDataRecord(true);
  group.End();
}

// Whether the last CommitItemOptimizationData wrote everything.
bool gItemCommitFailed = false;

// The learning data of a memorized element as forgetting leaves them: pending, with no
// repetitions, lapses or interval, its last repetition today.
void ForgetLearningData(TItemInfo& record, std::int32_t today) {
  // Changes just the copy in memory; the caller writes it, or drops it as
  // ComputeFreshRepetitionResults does. The history head, ordinal and forgetting index are left as
  // they are.
  record.Status = esPending;
  record.Repetitions = 0;
  record.Lapses = 0;
  record.Interval = 0;
  record.LastRepetition = DayValue(today);
  record.UFactor = 0;
  record.Postpones = 0;
  // Topics keep the A-Factor they have reached.
  if (record.Type == etItem) record.AFactor = kItemStartAFactor;
  record.FirstGrade = kNoGrade;
}

}  // namespace

// ---- Services and program-wide state ---------------------------------------------------------

void TCommitServices::ShowItemRepetitionData(const TItemOptimizationData&) {}
void TCommitServices::ClearRepetitionData() {}
void TCommitServices::StopLearning(bool) {}
void TCommitServices::SetElementMode(std::uint8_t) {}
std::int32_t TCommitServices::DisplayedElement() { return 0; }
void TCommitServices::RefreshElement() {}
void TCommitServices::UpdateContentsCaption() {}
void TCommitServices::RefreshBrowsers() {}

// Returns the services replaced so that the caller can put them back. Null brings back the
// defaults. The pointer is not owned here, so the object must outlive its installation.
TCommitServices* InstallCommitServices(TCommitServices* services) {
  TCommitServices* previous = gCommitServices;
  gCommitServices = services;
  return previous;
}

TCommitServices& CommitServices() { return gCommitServices ? *gCommitServices : gDefaultCommitServices; }

bool BulkUpdateFlag() { return gBulkUpdate; }
void SetBulkUpdateFlag(bool on) { gBulkUpdate = on; }

// An empty probe turns probing off.
void InstallCommitFaultProbe(TCommitFaultProbe probe) { gFaultProbe = std::move(probe); }

std::string ElementTypeName(std::uint8_t type) {
  switch (type) {
    case 0: return "Topic";
    case 1: return "Item";
    case 2: return "Task";
    case 3: return "Neutral";
    default: return "Unknown";
  }
}

// The switch has no default, so a compiler can warn when a status is added without a name. A value
// outside the enumeration, as a damaged record may hold, falls through to "Unknown".
std::string ElementStatusName(TElementStatus status) {
  switch (status) {
    case esPending: return "Pending";
    case esMemorized: return "Memorized";
    case esDismissed: return "Dismissed";
    case esDeleted: return "Deleted";
  }
  return "Unknown";
}

void CommitItemGrade(TDatabase& db, std::int32_t n, std::uint8_t grade) {
  // The records the grade changes wait in memory and are written together, at its end,
  // with the commit (the cache outlives the operation).
  TRepetitionCommit commit(db);
  // Declared after the commit and so destroyed before it: the file scopes end first, then the
  // commit finishes.
  TCommitFiles files(db);
  TItemOptimizationData data;
  db.ComputeRepetitionResults(n, grade, false, data);
  db.CommitItemOptimizationData(n, data, false);
  // A grade of 3 puts the item in the final drill, a grade of 4 does not.
  if (grade < 4 && !CollectionOptions().skipDrill)
    if (TQueue* drill = db.DrillQueue()) drill->AddElement(n, false);
}

// Replaces the grade that CommitElement assumed with the one the user gave, without counting
// another repetition. It corrects the history record and the A-Factor and leaves the interval and
// the schedule alone. False means the item does not qualify or the change failed, and the grade
// has not been taken as its first.
bool TakeFirstGrade(TDatabase& db, std::int32_t n, std::uint8_t grade) {
  if (grade > 5) return false;
  TStoreOperation storeOperation;
  try {
    TItemInfo record{};
    if (!db.ReadElementData(n, record)) return false;
    // Memorized today with the grade assumed and waiting in the final drill, where
    // memorizing puts it: an item whose first repetition the user graded enters the drill
    // only with a grade below 4.
    const TQueue* drill = db.DrillQueue();
    // One repetition, no lapses and a last repetition today describe an item memorized today.
    // Presence in the drill tells that its real grade is still to come.
    if (record.Type != etItem || record.Status != esMemorized || record.Repetitions != 1 || record.Lapses != 0 ||
        record.LastRepetition != db.Today() || record.HistoryHead <= 0 || !drill || !drill->Contains(n))
      return false;
    // Keeps the history file open for the read and the write that follow.
    THistoryScope history(db);
    TRecordFile& file = db.HistoryFile();
    TRepetitionRecord first{};
    // History heads count from 1 and file records from 0, so head 1 is record 0, and head 0 means
    // no history.
    if (!file.IsOpen() || record.HistoryHead > file.RecordCount() || !file.ReadRecord(record.HistoryHead - 1, first))
      return false;
    // The history record must tell the same story as the element record. A head that points at
    // another element's repetition, or a first grade other than the assumed one, ends the attempt
    // before anything is written.
    if (first.ElNo != n || first.Rep != 1 || first.Laps != 0 || first.Day != record.LastRepetition ||
        first.Grade != kMemorizingGrade)
      return false;
    // Memorizing gives an A-Factor linear in the grade: the grade given moves it from the
    // one the assumed grade gave by the difference the algorithm makes between the two.
    TItemOptimizationData given{}, assumed{};
    // Both computations start from the same A-Factor and differ in the grade alone, so their
    // difference is the effect of the grade.
    given.AFactor = assumed.AFactor = record.AFactor / 1000.0;
    given.Grade = grade;
    assumed.Grade = kMemorizingGrade;
    // For example, if the stored value is 3.4 and the algorithm gives 3.1 for the given grade and
    // 3.3 for the assumed one, the result is 3.4 + 3.1 - 3.3 = 3.2.
    const double aFactor = record.AFactor / 1000.0 + ComputeNewAFactor(given) - ComputeNewAFactor(assumed);
    first.Grade = grade;
    // The conversion throws on a value out of range, before either file has been touched.
    first.AFactor = Thousandths(aFactor);
    if (!file.WriteRecord(record.HistoryHead - 1, first)) throw std::runtime_error(file.LastError());
    // Uses the rounded thousandths just written, not aFactor, so that the history and the element
    // record agree exactly.
    db.SetAFactor(n, first.AFactor / 1000.0);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot record the first grade of " + db.DescribeElement(n), &e);
  }
  return false;
}

// Shows what a grade would give if the item were learned from scratch. It works on a copy of the
// record and writes nothing to the element file. On failure the exception is reported and the data
// may be incomplete.
void ComputeFreshRepetitionResults(TDatabase& db, std::int32_t n, std::uint8_t grade, TItemOptimizationData& data) {
  data = TItemOptimizationData{};
  try {
    TItemInfo record{};
    if (!db.ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    const std::int32_t today = std::max<std::int32_t>(db.Today(), 1);
    // Pending and dismissed records are taken as they stand. A memorized one becomes pending in
    // the copy, which also makes the used interval 0 in ItemOptimizationDataOf.
    if (record.Status == esMemorized) ForgetLearningData(record, today);
    db.ItemOptimizationDataOf(n, record, today, data);
    data.Grade = grade;
    ComputeRepetitionParameters(data);
    CommitServices().ShowItemRepetitionData(data);
  } catch (const std::exception& e) {
    ReportException("Cannot compute repetition results", &e);
  }
}

// ---- Memorizing ----------------------------------------------------------------------------------

bool TDatabase::CommitElement(std::int32_t n, std::int32_t firstInterval, bool batch) {
  TStoreOperation storeOperation;
  if (n == 0) {
    ReportError("ElementNo=0 at CommitElement");
    return false;
  }
  TItemInfo record{};
  ReadElementData(n, record);
  // This leaves pending and dismissed elements. A memorized one would otherwise be counted and
  // scheduled a second time.
  if (record.Status == esMemorized || record.Status == esDeleted) {
    ReportError("Memorizing " + ElementStatusName(record.Status) + " " + DescribeElement(n));
    return false;
  }
  try {
    // Taken before the tasklist question. A task, whether it turns into a topic or stays a task,
    // goes through the topic branch below, which serves whatever is not an item.
    const TElementType type = record.Type;
    // No question during bulk work, where a box for each element would halt the run.
    if (type == etTask && !(BulkUpdateFlag() || Hooks().BulkUpdate())) {
      // No and Cancel both leave the task in its tasklist, and memorizing goes on.
      if (AskYesNoCancel("Remove from tasklist?\r\n" + DescribeElement(n)) == idYes) {
        DeleteElementTask(n);
        // Read again after the deletion, so that the change of type is written over the current
        // record and not over the copy read at the start.
        ReadElementData(n, record);
        record.Type = etTopic;
        if (!WriteElementData(n, record)) throw std::runtime_error("Cannot write the element record");
      }
    }
    if (type == etItem) {
      TItemOptimizationData data;
      // The outcome of a first grade of 4, none being given: the first grade the user
      // gives the item today, in the final drill, takes its place (TakeFirstGrade).
      ComputeRepetitionResults(n, kMemorizingGrade, false, data);
      // A negative interval keeps the one computed for a first grade of 4.
      if (firstInterval > 0) {
        // An interval of 12 gives a U-Factor of 12, as there is no earlier interval to divide by.
        // SetOptimizationData later limits the stored U-Factor to 60.
        data.NewInterval = std::min(firstInterval, 65535);
        data.NewUFactor = data.NewInterval;
      } else if (firstInterval == 0) {
        // Zero makes an item due tomorrow. For a topic, CommitTopicRepetition makes zero mean due
        // today.
        data.NewInterval = 1;
        data.NewUFactor = 1.0;
      }
      CommitItemOptimizationData(n, data, batch);
      // CommitItemOptimizationData reports its errors and returns normally, so this flag is how a
      // failure is known here. Without the test a failed item would enter the drill and be
      // counted.
      if (gItemCommitFailed) return false;
      if (!CollectionOptions().skipDrill)
        if (TQueue* drill = DrillQueue()) drill->AddElement(n, false);
    } else {
      CommitTopicRepetition(n, firstInterval, record, batch);
    }
    ++CollectionOptions().maxOutstanding;
    ChangeCounter(Hooks().ChangeCounter(), +1);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot memorize " + DescribeElement(n), &e);
  }
  return false;
}

// ---- Item repetitions ------------------------------------------------------------------------------

void TDatabase::ComputeRepetitionResults(std::int32_t n, std::uint8_t grade, bool skip, TItemOptimizationData& data) {
  // Skipping leaves the caller's data untouched.
  if (skip) return;
  try {
    GetItemOptimizationData(n, data);
    data.Grade = grade;
    ComputeRepetitionParameters(data);
    CommitServices().ShowItemRepetitionData(data);
  } catch (const std::exception& e) {
    ReportException("Cannot compute repetition results", &e);
  }
}

void TDatabase::GetItemOptimizationData(std::int32_t n, TItemOptimizationData& data) {
  // Cleared first, so that a failed read cannot leave the values of an element fetched earlier.
  data = TItemOptimizationData{};
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    std::int32_t today = Today();
    // The clock stands before the collection's first day. The user is told, and the computation
    // goes on as if it were day 1.
    if (today <= 0) {
      today = 1;
      ReportError("Date before the first day:\r\nToday: " + FormatDateTime("c", Now()) + "\r\n" +
                  "First day: " + FormatDateTime("c", DayToDate(1)));
    }
    ItemOptimizationDataOf(n, record, today, data);
  } catch (...) {
    ReportError("Error fetching optimization data for " + DescribeElement(n));
  }
}

// Takes the record from the caller instead of reading it, so that ComputeFreshRepetitionResults
// can pass an altered copy.
void TDatabase::ItemOptimizationDataOf(std::int32_t n, const TItemInfo& record, std::int32_t today,
                                       TItemOptimizationData& data) const {
  data.ElementNo = n;
  data.Today = static_cast<std::uint16_t>(today);
  data.FirstGrade = record.FirstGrade;
  data.LastRepetition = record.LastRepetition;
  data.Interval = record.Interval;
  data.Repetitions = record.Repetitions;
  data.Lapses = record.Lapses;
  data.AFactor = record.AFactor / 1000.0;
  data.UFactor = record.UFactor / 1000.0;
  data.Ordinal = Real48ToDouble(record.Ordinal);
  data.HistoryHead = record.HistoryHead;
  // Zero in the record means that the element has no index of its own and follows the collection's
  // default.
  data.ForgettingIndex = record.ForgettingIndex != 0 ? record.ForgettingIndex : data_.DefaultForgettingIndex;
  data.UsedInterval = 0;
  // An element that is not memorized has no interval in use, whatever its last repetition day
  // says.
  if (record.Status == esMemorized) data.UsedInterval = GetRepetitionData(n, data.Today, record.LastRepetition);
  // The value -1 marks what the record cannot supply and the repetition algorithm has yet to work
  // out.
  data.OptimumInterval = -1;
  data.OldRFactor = data.NewRFactor = data.OldOFactor = data.NewOFactor = -1.0;
  data.EstimatedFI = data.ExpectedFI = data.NormalizedGrade = -1.0;
  data.Cases = 0;
}

void TDatabase::CommitItemOptimizationData(std::int32_t n, TItemOptimizationData& data, bool batch) {
  TStoreOperation storeOperation;
  // Set before the checks, so that each early return and each exception counts as a failure. Only
  // the last line of the try block clears it.
  gItemCommitFailed = true;
  // An A-Factor this close to zero means the data was never filled in, for instance after a failed
  // fetch.
  if (data.AFactor < 0.00001) {
    ReportError("CommitItemOptimizationData on uninitialized data");
    return;
  }
  if (IsDeleted(n)) {
    ReportError("Repetition of a deleted item #" + Num(n));
    return;
  }
  TCommitFiles files(*this);
  // Declared after the file scopes, so its destructor, which may read the record and schedule the
  // element, runs while they are still in force.
  TScheduleGuard guard(*this, n);
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    // Batch work has no grade from the user, so none is recorded.
    if (batch) data.Grade = kNoGrade;
    // Comes before AcceptRepetitionResults because the history record takes the new counts
    // together with the U-Factor from before this repetition. The history head passed here is the
    // one SetOptimizationData stores in the element record.
    RecordRepetition(*this, n, data.NewRepetitions, data.NewLapses, batch, data.HistoryHead, data.UFactor,
                     data.ExpectedFI, data.NewAFactor, data.Grade, data.Today,
                     static_cast<std::uint16_t>(std::clamp(data.UsedInterval, 0, 65535)));
    Probe("history");
    // A memorized element is on the schedule whatever its repetition count says; an element
    // not memorized is not, and leaves the pending queue instead.
    if (record.Status == esMemorized) {
      // Has to come before the record changes, since the element leaves its old day with its old
      // values.
      RemoveFromSchedule(n);
      guard.Removed();
      UpdateForgettingIndex(n);
    } else if (TQueue* pending = PendingQueue(); pending && pending->Contains(n)) {
      RemoveFromPendingQueue(n, etItem);
    }
    Probe("unschedule");
    // SetOptimizationData stores the plain fields such as Interval and Repetitions, so the New
    // values have to be accepted before it is called.
    AcceptRepetitionResults(data);
    Probe("accept");
    SetOptimizationData(n, data);
    // SetOptimizationData reports its errors without passing them on, so the record is read back
    // to learn whether the write took place. If it did not, the throw keeps the new day off the
    // schedule and lets the guard restore the old one.
    TItemInfo written{};
    if (!ReadElementData(n, written) || written.Status != esMemorized || written.LastRepetition != data.Today)
      throw std::runtime_error("The element record was not written");
    Probe("record");
    // A repetition on day 500 with a new interval of 12 falls due on day 512.
    ScheduleRepetition(n, data.Today + data.NewInterval);
    guard.Scheduled();
    Probe("schedule");
    WriteHeaderAtCommit(*this);
    Probe("header");
    // In a batch, saving the queues and announcing the changes is left to the caller, which can do
    // it once for the whole run.
    if (!batch) {
      SaveQueuesOfCommit(*this);
      Hooks().ElementChanged(*this, n);
    }
    gItemCommitFailed = false;
  } catch (...) {
    ReportError("Error commiting element optimization data");
  }
}

void TDatabase::SetOptimizationData(std::int32_t n, const TItemOptimizationData& data) {
  try {
    TItemInfo record{};
    // The record is read and then changed, so that fields the optimization data does not carry,
    // such as the ordinal and the type, keep their values.
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    record.Repetitions = data.Repetitions;
    record.FirstGrade = data.FirstGrade;
    record.Interval = DayInterval(data.Interval);
    record.LastRepetition = DayValue(data.LastRepetition);
    record.Lapses = data.Lapses;
    if (record.Type == etItem) record.AFactor = Thousandths(data.AFactor);
    // The limit of 60 becomes 60000 thousandths, which fits the 16-bit field. Without it a long
    // first interval would make Thousandths throw.
    record.UFactor = Thousandths(std::min(data.UFactor, 60.0));
    record.Status = esMemorized;
    record.Postpones = 0;
    record.HistoryHead = data.HistoryHead;
    if (!WriteElementData(n, record)) throw std::runtime_error("Cannot write the element record");
  } catch (...) {
    ReportError("Error setting optimization data");
  }
}

// ---- Topic repetitions and forced repetitions ---------------------------------------------------

void TDatabase::CommitTopicRepetition(std::int32_t n, std::int32_t newInterval, const TItemInfo& element, bool batch) {
  TStoreOperation storeOperation;
  if (IsDeleted(n)) {
    ReportError("Reviewing deleted topic #" + Num(n));
    return;
  }
  TScheduleGuard guard(*this, n);
  try {
    // Handed to RecordRepetition and put into the element record further down, once the other new
    // values are ready.
    std::int32_t head = element.HistoryHead;
    const std::int32_t today = Today();
    // Days really elapsed, which may differ from the scheduled interval: last repeated on day 100
    // and reviewed on day 120 gives 20. A clock set back would make it negative, so 1 is recorded
    // instead.
    std::int32_t actual = today - element.LastRepetition;
    if (today < element.LastRepetition) {
      ReportError(
          "Interval<1 at committing topic repetition\r\nCheck if your date setting is and has been correct");
      actual = 1;
    }
    std::int32_t day = today;
    if (today <= 0) {
      ReportError(
          "Negative date at committing topic repetition\r\nCheck if your date setting is and has been correct");
      day = 1;
    }
    const double aFactor = element.AFactor / 1000.0;
    RecordRepetition(*this, n, NextCount(element.Repetitions), element.Lapses, batch, head, aFactor,
                     kTopicForgettingIndex, aFactor, kTopicReviewGrade, day, DayInterval(actual));
    // A negative interval asks for the computed one; zero and above are taken as given.
    std::int32_t q = newInterval < 0 ? ComputeTopicInterval(element, LearningMode()) : newInterval;

    TItemInfo record{};
    // The status comes from the record as it is now, because the element passed in was read
    // earlier by the caller.
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    if (record.Status == esMemorized) {
      RemoveFromSchedule(n);
      guard.Removed();
    } else if (TQueue* pending = PendingQueue(); pending && pending->Contains(n)) {
      RemoveFromPendingQueue(n, etTopic);
    }
    if (TQueue* drill = DrillQueue()) drill->RemoveElement(n);

    // Read once more after the removals, so that the write below starts from the stored record.
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    const std::int32_t oldInterval = record.Interval;
    if (record.Repetitions < kMaxTopicRepetitions) ++record.Repetitions;
    std::int32_t last = today;
    // An interval of zero or less makes the topic due today while the stored interval stays at
    // least 1. On day 200 the last repetition becomes 199, and 199 + 1 is 200.
    if (q <= 0) {
      q = 1;
      last = today - 1;
    }
    record.LastRepetition = DayValue(last);
    record.Status = esMemorized;
    double af = record.AFactor / 1000.0;
    // Like ScalePriority below, it compares the old interval with the new one, so the old one was
    // saved before the record is overwritten.
    AdjustTopicAFactor(af, oldInterval, q, batch);
    record.AFactor = Thousandths(af);
    ScalePriority(n, oldInterval, q, batch, false);
    // Growth from 10 to 30 days gives 3.0. On a first repetition, or with an old interval of 0,
    // there is nothing to divide by and the interval itself is used. The clamp below brings the
    // result into 1 to 60.
    double uFactor = (record.Repetitions != 1 && oldInterval != 0) ? static_cast<double>(q) / oldInterval : q;
    record.UFactor = Thousandths(std::clamp(uFactor, 1.0, 60.0));
    q = std::min(q, kMaxTopicInterval);
    record.Interval = DayInterval(q);
    // Batch work keeps the count of postponements; a repetition made by the user starts it again.
    if (!batch) record.Postpones = 0;
    record.HistoryHead = head;
    if (!WriteElementData(n, record)) throw std::runtime_error("Cannot write the element record");
    // Uses last and not today, so that the day on the schedule equals the record's last repetition
    // plus its interval, the sum TScheduleGuard relies on.
    ScheduleRepetition(n, last + q);
    guard.Scheduled();
    WriteHeaderAtCommit(*this);
    if (!batch) {
      SaveQueuesOfCommit(*this);
      Hooks().ElementChanged(*this, n);
    }
  } catch (const std::exception& e) {
    ReportException("Error commiting topic repetition data", &e);
  }
}

void TDatabase::ForceRepetition(std::int32_t n, std::int32_t newInterval, bool batch) {
  TStoreOperation storeOperation;
  if (IsDeleted(n)) {
    ReportError("Cannot force repetition of deleted element #" + Num(n));
    return;
  }
  TScheduleGuard guard(*this, n);
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    // A dismissed element has to be memorized first. The record is then read again because
    // CommitElement has rewritten it.
    if (record.Status == esDismissed) {
      CommitElement(n, 1, batch);
      if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    }
    const std::int32_t today = Today();
    // An element already repeated today, including one memorized just above, is left as it is, so
    // the day gets no second repetition.
    if (record.LastRepetition == today) return;
    const std::int32_t i = std::clamp(newInterval, 0, 65535);
    std::int32_t head = record.HistoryHead;
    const double aFactor = record.AFactor / 1000.0;
    // Records the scheduled interval, where CommitTopicRepetition records the days elapsed.
    RecordRepetition(*this, n, NextCount(record.Repetitions), record.Lapses, batch, head, aFactor,
                     kTopicForgettingIndex, aFactor, kTopicReviewGrade, today, record.Interval);
    if (record.Status == esMemorized) {
      RemoveFromSchedule(n);
      guard.Removed();
    } else if (TQueue* pending = PendingQueue(); pending && pending->Contains(n)) {
      RemoveFromPendingQueue(n, record.Type);
    }
    if (TQueue* drill = DrillQueue()) drill->RemoveElement(n);

    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    const std::int32_t old = record.Interval;
    // A count of 255 stays 255: the element is still scheduled.
    record.Repetitions = NextCount(record.Repetitions);
    record.LastRepetition = DayValue(today);
    record.Status = esMemorized;
    // From 20 days to 50 gives 2.5. An interval of 0 gives 0, which the clamp below raises to 1.
    const double uFactor = (record.Repetitions == 1 || old == 0) ? i : static_cast<double>(i) / old;
    record.UFactor = Thousandths(std::clamp(uFactor, 1.0, 60.0));
    record.Interval = DayInterval(i);
    if (!batch) record.Postpones = 0;
    record.HistoryHead = head;
    double af = record.AFactor / 1000.0;
    AdjustTopicAFactor(af, old, i, batch);
    ScalePriority(n, old, i, batch, false);
    record.AFactor = Thousandths(af);
    if (!WriteElementData(n, record)) throw std::runtime_error("Cannot write the element record");
    // An interval of 0 is kept here and puts the element on today's schedule.
    ScheduleRepetition(n, today + i);
    guard.Scheduled();
    WriteHeaderAtCommit(*this);
    if (!batch) {
      SaveQueuesOfCommit(*this);
      Hooks().ElementChanged(*this, n);
    }
  } catch (const std::exception& e) {
    ReportException("Error forcing topic repetition", &e);
  }
}

// ---- Rescheduling and postponing -----------------------------------------------------------------

void TDatabase::RescheduleElement(std::int32_t n, std::int32_t day) {
  TStoreOperation storeOperation;
  // The flags passed to the open calls go back to the matching close calls at the end, so that a
  // file the caller already had open is not closed under it.
  bool elementOpened = false;
  bool workloadOpened = false;
  OpenElementFile(elementOpened);
  OpenWorkloadFile(workloadOpened);
  {
    // The inner block ends the guard before the files are closed, so a rescue after a failure
    // still finds them open.
    TScheduleGuard guard(*this, n);
    try {
      if (IsMemorized(n)) {
        RemoveFromSchedule(n);
        guard.Removed();
        TItemInfo record{};
        if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
        std::int32_t old = record.Interval;
        // Replaced by 1 because the interval is a divisor below.
        if (old == 0) {
          ReportError("Wrong interval at element rescheduling\r\nInterval=0");
          old = 1;
        }
        const double u = record.UFactor / 1000.0;
        std::int32_t k = 1;
        double uFactor = 1.0;
        // The last repetition stays and the interval stretches or shrinks to reach the day. With
        // last repetition 100, interval 10, U-Factor 2.0 and day 115, the interval becomes 15 and
        // the U-Factor 15 / 10 * 2.0 = 3.0.
        if (record.LastRepetition < day) {
          k = day - record.LastRepetition;
          uFactor = std::clamp(static_cast<double>(k) / old * u, 1.0, 60.0);
        } else {
          // A day on or before the last repetition cannot be reached with a positive interval. The
          // count restarts at 1 and the last repetition moves to the day before, so that last plus
          // interval still gives the day: for day 98 that is 97 + 1.
          record.Repetitions = 1;
          record.LastRepetition = DayValue(std::int64_t{day} - 1);
        }
        record.Interval = DayInterval(k);
        // Only a longer interval counts as a postponement, and the count stops at 255.
        if (old < k && record.Postpones < 255) ++record.Postpones;
        record.UFactor = Thousandths(uFactor);
        if (!WriteElementData(n, record)) throw std::runtime_error("Cannot write the element record");
        ScheduleRepetition(n, day);
        guard.Scheduled();
      } else {
        // An element not memorized yet is memorized to fall due on that day; a day already past
        // gives an interval of 0.
        CommitElement(n, std::max(0, day - Today()), true);
      }
    } catch (const std::exception& e) {
      ReportException("Error rescheduling the repetition of " + DescribeElement(n), &e);
    }
  }
  CloseWorkloadFile(workloadOpened);
  CloseElementFile(elementOpened);
}

bool TDatabase::PostponeElement(std::int32_t n, double factor) {
  TStoreOperation storeOperation;
  TItemInfo record{};
  ReadElementData(n, record);
  // There is nothing to postpone, which counts as success.
  if (record.Status != esMemorized) return true;
  const std::int32_t today = Today();
  // A last repetition in the future would make the elapsed time negative.
  if (record.LastRepetition > today) return false;
  const std::int64_t elapsed = today - record.LastRepetition;
  // An overdue element is postponed from the time really waited. With last repetition 100,
  // interval 10 and today 130 the base is 30, and a factor of 1.5 gives 45, so day 145.
  const std::int64_t base = std::max<std::int64_t>(elapsed, record.Interval);
  const double scaled = std::nearbyint(static_cast<double>(base) * factor);
  // The cut at 70000 keeps the conversion from a huge double within range and still lies above
  // 65535, so such a request is refused below.
  std::int64_t k = scaled > 70000.0 ? 70000 : scaled < 0 ? 0 : static_cast<std::int64_t>(scaled);
  // Moves the element at least one day beyond the base even when the factor is 1 or less. As the
  // base covers the days elapsed, the new day falls after today.
  if (k <= base) k = base + 1;
  if (k > 65535) return false;
  RescheduleElement(n, static_cast<std::int32_t>(record.LastRepetition + k));
  return true;
}

// ---- Dismissing, undismissing and resetting ------------------------------------------------------

// The queue changes of a step of dismissals, made together at its end: the elements
// leaving the pending queue, and those going to the end of the priority queue, in order.
struct TDismissalQueues {
  std::vector<std::int32_t> pending;
  std::vector<std::int32_t> lowest;
};

bool TDatabase::DismissElement(std::int32_t n) { return DismissOne(n, nullptr); }

void TDatabase::DismissElements(const std::vector<std::int32_t>& elements) {
  // A step stays below the number of in-place changes a queue file takes before it is
  // written whole.
  constexpr std::size_t kStep = 1500;
  // The caller may already be in bulk mode, so the flag's earlier value is restored on both ways
  // out.
  const bool bulk = BulkUpdateFlag();
  SetBulkUpdateFlag(true);
  try {
    // Each step is a store operation of its own: 4000 elements go as 1500, 1500 and 1000.
    for (std::size_t at = 0; at < elements.size(); at += kStep) {
      const std::size_t end = std::min(elements.size(), at + kStep);
      TStoreOperation storeOperation;
      TDismissalQueues queues;
      for (std::size_t k = at; k < end; ++k) DismissOne(elements[k], &queues);
      // Done inside the step's store operation, so that the queues change together with the
      // records of the same elements.
      if (TQueue* pending = PendingQueue()) pending->RemoveElements(queues.pending);
      SetLowestPriority(queues.lowest);
    }
  } catch (...) {
    SetBulkUpdateFlag(bulk);
    throw;
  }
  SetBulkUpdateFlag(bulk);
  // A caller in bulk mode saves and announces for itself. Otherwise the notices that DismissOne
  // held back because of the flag are sent now.
  if (!(bulk || Hooks().BulkUpdate())) {
    SaveQueuesOfCommit(*this);
    for (const std::int32_t n : elements) Hooks().ElementChanged(*this, n);
  }
}

bool TDatabase::DismissOne(std::int32_t n, TDismissalQueues* queues) {
  TStoreOperation storeOperation;
  // With a list to fill, the removal waits for the end of the step; without one it happens at
  // once.
  const auto leavePending = [&] {
    if (queues != nullptr) {
      queues->pending.push_back(n);
    } else if (TQueue* pending = PendingQueue()) {
      pending->RemoveElement(n);
    }
  };
  if (IsDeleted(n)) {
    ReportError("Dismissing deleted element #" + Num(n));
    return false;
  }
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    const std::int32_t today = Today();
    // An element not repeated today gets two history entries, one for its last repetition and one
    // for the dismissal. With a count of 4 they carry 4 and 5; a count of 0 is taken as 1, giving
    // 1 and 2.
    if (record.LastRepetition != today) {
      const std::uint8_t r = record.Repetitions == 0 ? 1 : record.Repetitions;
      std::int32_t head = record.HistoryHead;
      const double aFactor = record.AFactor / 1000.0;
      RecordRepetition(*this, n, r, record.Lapses, true, head, 1.0, kTopicForgettingIndex, aFactor, 3,
                       record.LastRepetition, 1);
      RecordRepetition(*this, n, NextCount(r), record.Lapses, true, head, 1.0, kTopicForgettingIndex, aFactor, 3,
                       today, 1);
      record.HistoryHead = head;
    }
    // Written before ResetElement, which reads the record itself and needs the new history head.
    // With a head of 0 it would record the last repetition again.
    if (!WriteElementData(n, record)) throw std::runtime_error("Cannot write the element record");
    if (record.Status == esPending) {
      leavePending();
    } else if (record.Status == esMemorized) {
      // The reset takes the element off the schedule and out of the drill but leaves it in the
      // pending queue, which is why leavePending follows.
      ResetElement(n, 0);
      // Takes back the change that ResetElement counted, so that one dismissal adds one.
      ChangeCounter(Hooks().ChangeCounter(), -1);
      leavePending();
      if (data_.Memorized == 0)
        ReportWarning(
            "Warning! Dismissing the last memorized element!\r\nThis will affect the setting of the first day of the "
            "learning process!");
    }
    RemoveFromSubsetLearning(n, record.Type);
    // ResetElement has rewritten the record, so the copy from before it would bring back the old
    // learning data.
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    record.Status = esDismissed;
    record.LastRepetition = DayValue(today);
    record.UFactor = 0;
    if (!WriteElementData(n, record)) throw std::runtime_error("Cannot write the element record");
    if (!(BulkUpdateFlag() || Hooks().BulkUpdate())) Hooks().ElementChanged(*this, n);
    ChangeCounter(Hooks().ChangeCounter(), +1);
    // The element goes to the end of the priority queue, at the end of the step when dismissals
    // are gathered and right away otherwise.
    if (queues != nullptr)
      queues->lowest.push_back(n);
    else
      SetPriority(n, 100);
    return true;
  } catch (...) {
    ReportError("Cannot dismiss item #" + Num(n));
  }
  return false;
}

void TDatabase::UndismissElement(std::int32_t n) {
  TStoreOperation storeOperation;
  try {
    // Only a dismissed element may go back to pending. A memorized one would otherwise lose its
    // status while still on the schedule.
    const TElementStatus status = GetElementStatus(n);
    if (status != esDismissed) {
      ReportBug("Undismissing " + ElementStatusName(status) + " element #" + Num(n));
      return;
    }
    // The status is written first; if that fails, the element does not enter the pending queue.
    if (!SetPendingStatus(n)) throw std::runtime_error("Cannot write the element record");
    if (TQueue* pending = PendingQueue()) pending->AddElement(n, true);
    if (!(BulkUpdateFlag() || Hooks().BulkUpdate())) Hooks().ElementChanged(*this, n);
    ChangeCounter(Hooks().ChangeCounter(), +1);
  } catch (...) {
    ReportError("Cannot undismiss item #" + Num(n));
  }
}

bool TDatabase::ResetElement(std::int32_t n, std::int32_t position) {
  TStoreOperation storeOperation;
  const TElementStatus status = GetElementStatus(n);
  // Returns an element to pending from memorized only; the other statuses have no place on the
  // schedule to give up.
  if (status != esMemorized) {
    ReportError("Resetting " + ElementStatusName(status) + " Element #" + Num(n));
    return false;
  }
  bool opened = false;
  OpenElementFile(opened);
  bool done = false;
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    // With no history yet, the last repetition is recorded now, before ForgetLearningData wipes
    // the values it is made from.
    if (record.HistoryHead == 0) RecordLastRepetition(*this, n, record);
    // Before the record is written, because the removal works from the old day and values.
    RemoveFromSchedule(n);
    if (TQueue* drill = DrillQueue()) drill->RemoveElement(n);
    ForgetLearningData(record, Today());
    if (!WriteElementData(n, record)) throw std::runtime_error("Cannot write the element record");
    // A position other than 0 names the place in the pending queue; 0 just adds the element.
    if (TQueue* pending = PendingQueue()) {
      if (position != 0)
        pending->MoveTo(n, position);
      else
        pending->AddElement(n, false);
    }
    if (!(BulkUpdateFlag() || Hooks().BulkUpdate())) {
      Hooks().ElementChanged(*this, n);
      SaveQueuesOfCommit(*this);
    }
    ChangeCounter(Hooks().ChangeCounter(), +1);
    done = true;
  } catch (...) {
    ReportError("Cannot reset item " + Num(n));
  }
  CloseElementFile(opened);
  return done;
}

void TDatabase::ResetCollection() {
  TStoreOperation operation;
  if (AccessMode() == amRead) return;
  CutDrills();
  bool elementOpened = false;
  bool contentsOpened = false;
  OpenElementFile(elementOpened);
  OpenContentsFile(contentsOpened);
  CommitServices().StopLearning(true);

  // The box in use is remembered and put back at the end, as this operation may run inside another
  // that shows its own.
  TProgressReceiver* previous = CurrentProgressBox();
  auto box = std::make_unique<TProgressBox>();
  SetCurrentProgressBox(box.get());
  box->Start("Resetting collection", GetElementCount());
  // Holds back the notice and the queue save that ResetElement would otherwise make for each
  // element.
  SetBulkUpdateFlag(true);
  bool cancelled = false;
  std::int64_t count = 0;
  // Walks from element 1 until GetNextElement answers 0.
  for (std::int32_t n = 1; n != 0; n = GetNextElement(n)) {
    TItemInfo record{};
    if (ReadElementData(n, record)) {
      if (record.Status == esMemorized) {
        ResetElement(n, 0);
        // The history goes after the reset, which may itself have added an entry for the last
        // repetition. The record is then read again, since both steps can change it.
        DeleteElementHistory(n);
        ReadElementData(n, record);
      }
      // Applies to pending and dismissed elements as well; their status stays as it is.
      record.FirstGrade = kNoGrade;
      record.HistoryHead = 0;
      record.LastRepetition = 0;
      if (record.Type == etItem) record.AFactor = kItemStartAFactor;
      WriteElementData(n, record);
    }
    ++count;
    // The progress box is updated, and a request to stop noticed, at every tenth element.
    if (count % 10 == 0) {
      box->ShowDone(count);
      if (box->Break()) {
        cancelled = true;
        break;
      }
    }
    if (count % 50 == 0) Hooks().RefreshStatistics(*this);
  }
  SetBulkUpdateFlag(false);
  CommitServices().UpdateContentsCaption();
  CommitServices().RefreshBrowsers();
  CloseContentsFile(contentsOpened);
  CloseElementFile(elementOpened);

  // Needed after a cancelled run too, since the elements reset so far have left the schedule.
  CollectTodaysOutstanding(true);
  CollectionOptions().maxOutstanding = GetOutstandingCount(false);
  // After a cancelled run the elements already reset stay reset, but the statistics, the history
  // file, the optimization record and the first day are kept for those still memorized.
  if (!cancelled) {
    data_.LastDayOfRepetitions = 1;
    data_.RepetitionsEstimate = 0;
    data_.TimeEstimate = 0;
    data_.ItemBurden = Real48{};
    data_.TopicBurden = Real48{};
    ResetRepetitionTime();
    EraseRepetitionHistory(*this);
    ResetOptimizationRecord();
    SetFirstDay();
    ClearMeasuredForgettingIndex();
    DeleteDirectoryTree(CollectionFile("stats"), false);
  }
  box->Finish();
  SetCurrentProgressBox(previous);
  Hooks().RefreshStatistics(*this);
  Hooks().ShowElementData(*this, CommitServices().DisplayedElement());
  CommitServices().ClearRepetitionData();
  CommitServices().SetElementMode(kPresentationMode);
}

void TDatabase::ResetRepetitionTime() {
  // Starts the average at 5.0 with no repetitions counted. If the conversion to Real48 yields no
  // value, a default Real48 is stored.
  data_.AverageRepetitionTime = Real48FromDouble(5.0).value_or(Real48{});
  data_.RepetitionCounter = 0;
}

}  // namespace qv
