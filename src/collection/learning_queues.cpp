// The learning queues of the open collection, each a TQueue bound to its file in the
// `info` folder (the subset-file layout: raw 32-bit element numbers):
//
//   repetitions.dat        the schedule: position n holds element n's next repetition day
//   intact.dat             the pending queue: elements still to be memorized, in order
//   drill.dat              the final drill queue
//   priority.sub           the priority queue (its rules: scheduling/priority_queue.h)
//   Outstanding.sub, OutstandingItems.sub, OutstandingTopics.sub   today's due elements
//
// The first four save after every insertion or removal; the outstanding queues are
// written when the queues are saved. A commit takes an element out of the middle of an
// outstanding queue, so their files keep removals as holes (zeros, dropped when the files
// are read) and are written whole, without them, when the collection closes: a commit
// then writes a few bytes of each, however many elements are due. In read access no
// queue file is written.
//
// Beside them `workload.dat` counts, per collection day, the items and the other elements
// whose next repetition falls on it. Scheduling keeps the three in step with the element
// records: for a memorized element n the schedule holds last repetition + interval, and
// that day's workload counts n once. Collecting today's outstanding elements reads the
// schedule from memory and the element records only of the elements due, in blocks of
// the element file, so that it stays fast in collections of a million elements.
#include "collection/learning_queues.h"

#include "collection/collection_days.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "collection/subset_learn_rec.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/collection_parts.h"
#include "collection/database.h"
#include "collection/element_steps.h"
#include "collection/outstanding_batch.h"
#include "collection/statistics_faults.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/file_prefetch.h"
#include "foundation/message_boxes.h"
#include "foundation/parallel_parts.h"
#include "foundation/progress_box.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "scheduling/priority_queue.h"
#include "foundation/settings.h"
#include "platform/contained_files.h"

namespace qv {

namespace {

TLearningStage gLearningStage = lsNone;
std::uint8_t gLearningMode = lmNotLearning;

// Element records read at a time while the outstanding elements are collected.
constexpr std::int64_t kBlockRecords = 4096;
// The outstanding elements of this many elements (or more) are collected on a thread of
// their own, on no more than this many threads.
int gElementsPerPart = 4096;
constexpr int kCollectingThreads = 4;
// An element file this large (or larger) is read ahead of the collecting threads on reads
// of its own. A smaller one (a million elements is 47 MB) comes as fast through the
// collecting threads' own reads, and the reads ahead, with their threads and their looks
// at what the system's cache holds, cost a warm open more than they save a cold one.
constexpr std::uint64_t kCollectReadAheadBytes = std::uint64_t{128} << 20;
// A final drill file up to this size is kept while it is young; a longer one goes at once.
constexpr std::uint64_t kLongDrillBytes = 2000;
constexpr double kOldDrillDays = 3.0;
// Below this many memorized elements learning goes on to new material and into the final
// drill without a question.
constexpr std::int32_t kQuestionsFromMemorized = 100;
constexpr int kRandomDraws = 200;

std::string Num(long long n) { return std::to_string(n); }

std::string ShortDate(const TDatabase& db, std::int32_t day) {
  return FormatDateTime(ShortDateFormat(), db.DayToDate(day));
}

// Reads element records for a walk in increasing element order, a block of the element
// file at a time.
class TElementBlockReader {
 public:
  // The writes waiting for the operation's commit are made first: the reads find them.
  // `writesMade`: they were made for an earlier reader of the file.
  explicit TElementBlockReader(const std::string& path, bool writesMade = false)
      : fd_(writesMade || StoreWritesBeforeRead(path) ? OpenCollectionFile(path, O_RDONLY | O_CLOEXEC) : -1) {
    // A block is read in one go; nothing around it is read ahead (the element records
    // a grade writes back then lie in small pages).
    if (fd_ >= 0) ReadWithoutReadAhead(fd_);
    block_.reserve(static_cast<std::size_t>(kBlockRecords) * sizeof(TItemInfo));
  }
  ~TElementBlockReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  TElementBlockReader(const TElementBlockReader&) = delete;
  TElementBlockReader& operator=(const TElementBlockReader&) = delete;

  // False when the record is not in the file (or the file cannot be read).
  bool Read(std::int32_t n, TItemInfo& record) {
    const std::int64_t index = std::int64_t{n} - 1;
    if (fd_ < 0 || index < 0) return false;
    if (index < first_ || index >= first_ + count_) {
      if (!Load(index)) return false;
    }
    std::memcpy(&record, block_.data() + (index - first_) * sizeof(TItemInfo), sizeof(TItemInfo));
    return true;
  }

 private:
  bool Load(std::int64_t index) {
    block_.resize(static_cast<std::size_t>(kBlockRecords) * sizeof(TItemInfo));
    const off_t offset = static_cast<off_t>(index * static_cast<std::int64_t>(sizeof(TItemInfo)));
    std::size_t got = 0;
    while (got < block_.size()) {
      const ssize_t n = ::pread(fd_, block_.data() + got, block_.size() - got, offset + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    first_ = index;
    count_ = static_cast<std::int64_t>(got / sizeof(TItemInfo));
    return count_ > 0;
  }

  int fd_;
  std::vector<char> block_;
  std::int64_t first_ = 0;
  std::int64_t count_ = 0;
};

// The whole workload file: day d at index d-1.
std::vector<TWorkloadRecord> ReadWorkloadDays(const TDatabase& db) {
  const std::string bytes = ReadTextFile(db.CollectionFile("info/workload.dat"));
  std::vector<TWorkloadRecord> days(bytes.size() / sizeof(TWorkloadRecord));
  if (!days.empty()) std::memcpy(days.data(), bytes.data(), days.size() * sizeof(TWorkloadRecord));
  return days;
}

// The day's total from the whole workload file; -1 for a day not in it.
std::int32_t DayTotal(const std::vector<TWorkloadRecord>& days, std::int64_t day) {
  if (day < 1 || day > static_cast<std::int64_t>(days.size())) return -1;
  const TWorkloadRecord& record = days[static_cast<std::size_t>(day) - 1];
  return std::int32_t{record.Items} + record.Topics;
}

// Loads a queue from its bound file; a missing file is an empty queue.
void LoadQueue(TQueue& queue) {
  if (FileFound(queue.FileName()))
    queue.Reload();
  else
    queue.Clear(false);
}

}  // namespace

// ---- Program-wide learning state -----------------------------------------------------------

TLearningStage LearningStage() { return gLearningStage; }
void SetLearningStage(TLearningStage stage) { gLearningStage = stage; }
std::uint8_t LearningMode() { return gLearningMode; }
void SetLearningMode(std::uint8_t mode) { gLearningMode = mode; }

bool UsesTranslatedInterface() {
  const std::string& language = Settings().interfaceLanguage;
  return Settings().level <= 1 && !language.empty() && !SameText(language, "None") && !SameText(language, "English");
}

// ---- What the queues ask of the rest of the program: the defaults ---------------------------

void TDatabaseServices::CloseBrowsers(TDatabase&) {}

// ---- The queues -------------------------------------------------------------------------------

std::string TDatabase::GetPriorityQueuePath() const { return CollectionFile("info/priority.sub"); }

void TDatabase::CreateQueues() {
  TCollectionParts& p = *parts_;
  auto info = [this](const char* name) { return CollectionFile(std::string("info/") + name); };
  // The pending and priority queues keep removals as holes in their files while the
  // collection is open (foundation/queue.h): memorizing, resetting and the priority
  // changes of a commit then write a few bytes, whatever the queues' length.
  p.priority = std::make_unique<TQueue>(GetPriorityQueuePath(), true, true);
  // Every commit looks up the element's priority: the priority queue's index is worked
  // out on a thread of its own while the other queues are read (it touches nothing but
  // that queue, which nothing else uses until it is done).
  std::future<void> indexed;
  try {
    indexed = std::async(std::launch::async, [queue = p.priority.get()] { queue->PrepareSearches(); });
  } catch (const std::system_error&) {
    p.priority->PrepareSearches();
  }
  p.schedule = std::make_unique<TQueue>(info("repetitions.dat"), true);
  p.pending = std::make_unique<TQueue>(info("intact.dat"), true, true);
  p.drill = std::make_unique<TQueue>(info("drill.dat"), true);
  // Today's outstanding queues are read or collected anew when the open collects them.
  p.outstanding = std::make_unique<TQueue>(info("Outstanding.sub"), false, true, false);
  p.outstandingItems = std::make_unique<TQueue>(info("OutstandingItems.sub"), false, true, false);
  p.outstandingTopics = std::make_unique<TQueue>(info("OutstandingTopics.sub"), false, true, false);
  if (indexed.valid()) indexed.get();
  TPriorityQueueBinding binding;
  binding.queue = p.priority.get();
  binding.database = this;
  AttachPriorityQueue(binding);
  p.priorityAttached = true;
}

void TDatabase::SaveQueues() {
  TCollectionParts& p = *parts_;
  for (TQueue* queue : {p.outstanding.get(), p.outstandingItems.get(), p.outstandingTopics.get(), p.schedule.get()})
    if (queue) queue->Save();
}

void TDatabase::FreeQueues() {
  TCollectionParts& p = *parts_;
  // The queues with holes leave their files as plain lists.
  for (TQueue* queue : {p.outstanding.get(), p.outstandingItems.get(), p.outstandingTopics.get(), p.pending.get(),
                        p.priority.get()})
    if (queue) queue->SaveWithoutHoles();
  SaveQueues();
  if (p.priorityAttached) {
    DetachPriorityQueue();
    p.priorityAttached = false;
  }
  // Each queue with auto-save writes its file as it goes.
  p.schedule.reset();
  p.pending.reset();
  p.drill.reset();
  p.priority.reset();
  p.outstanding.reset();
  p.outstandingItems.reset();
  p.outstandingTopics.reset();
}

TQueue* TDatabase::Schedule() { return parts_->schedule.get(); }
TQueue* TDatabase::PendingQueue() { return parts_->pending.get(); }
TQueue* TDatabase::DrillQueue() { return parts_->drill.get(); }
TQueue* TDatabase::PriorityQueue() { return parts_->priority.get(); }
TQueue* TDatabase::OutstandingQueue() { return parts_->outstanding.get(); }
TQueue* TDatabase::OutstandingItems() { return parts_->outstandingItems.get(); }
TQueue* TDatabase::OutstandingTopics() { return parts_->outstandingTopics.get(); }

// ---- Scheduling -----------------------------------------------------------------------------

void TDatabase::ScheduleRepetition(std::int32_t n, std::int32_t day) {
  try {
    if (day < 1 || day > 65535) throw std::range_error("Day out of range");
    TQueue* schedule = Schedule();
    if (!schedule) throw std::runtime_error("No schedule");
    TItemInfo copy{};
    if (!ReadElementData(n, copy)) throw std::runtime_error("No element record");
    if (copy.LastRepetition + copy.Interval != day) {
      // The workload counts the element on the day asked for; its record keeps its interval.
      const std::int32_t interval = day - copy.LastRepetition;
      ReportError("Repetition date vs. interval discrepancy!\r\nChanging interval from: " + Num(copy.Interval) +
                  "\r\n" + "To: " + Num(interval) + " days" + "\r\n" + "Element=" + Num(n));
      if (interval < 0 || interval > 65535) throw std::range_error("Interval out of range");
      copy.Interval = static_cast<std::uint16_t>(interval);
    }
    schedule->SetElement(n, day);
    UpdateDistributions(copy, +1);
    if (Today() >= day) {
      if (TOutstandingBatch* batch = TOutstandingBatch::Running(*this)) {
        batch->MoveToFront(n, copy.Type == etItem);
      } else {
        if (TQueue* outstanding = OutstandingQueue()) outstanding->MoveTo(n, 1);
        if (TQueue* part = copy.Type == etItem ? OutstandingItems() : OutstandingTopics()) part->MoveTo(n, 1);
      }
    }
  } catch (...) {
    ReportError("Cannot schedule item " + Num(n) + " on day " + Num(day));
    return;
  }
  if (day < data_.LastDayOfRepetitions) data_.LastDayOfRepetitions = static_cast<std::uint16_t>(day);
}

void TDatabase::UnscheduleRepetition(std::int32_t day, std::int32_t n) {
  bool opened = false;
  try {
    OpenWorkloadFile(opened);
    if (!workloadFile_.IsOpen()) throw std::runtime_error("Cannot open workload.dat");
    TWorkloadRecord workload{};
    if (!workloadFile_.ReadRecord(std::int64_t{day} - 1, workload)) throw std::runtime_error(workloadFile_.LastError());
    if (workload.Items == 0 && workload.Topics == 0) {
      ReportDataLossRisk("No elements scheduled on " + ShortDate(*this, day) + " (Day #" + Num(day) + ")" + "\r\n   " +
                         "Not found: " + DescribeElement(n));
    } else {
      TQueue* schedule = Schedule();
      if (!schedule) throw std::runtime_error("No schedule");
      if (schedule->GetElement(n) == day) {
        TItemInfo record{};
        if (!ReadElementData(n, record)) throw std::runtime_error("No element record");
        schedule->SetElement(n, 0);
        UpdateDistributions(record, -1);
      } else {
        ReportDataLossRisk("Missing element in the repetition schedule on " + ShortDate(*this, day) + "\r\n" +
                           "Not found: " + DescribeElement(n));
      }
    }
  } catch (const std::exception& e) {
    ReportException("Cannot remove element " + Num(n) + " from " + RepetitionDayToText(*this, day), &e);
  }
  CloseWorkloadFile(opened);
}

void TDatabase::RemoveFromSchedule(std::int32_t n) {
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("No element record");
    std::int32_t next = record.LastRepetition + record.Interval;
    if (Today() >= next) {
      // Both parts are searched, so that an element whose type changed meanwhile goes too.
      if (TOutstandingBatch* batch = TOutstandingBatch::Running(*this))
        batch->Remove(n);
      else
        for (TQueue* queue : {OutstandingQueue(), OutstandingItems(), OutstandingTopics()})
          if (queue) queue->RemoveElement(n);
    }
    RemoveFromSubsetLearning(n, record.Type);
    if (next <= 0) next = 1;
    UnscheduleRepetition(next, n);
  } catch (const std::exception& e) {
    ReportException("Cannot remove item " + Num(n) + " from schedule", &e);
  }
}

void TDatabase::RemoveFromPendingQueue(std::int32_t n, TElementType type) {
  if (TElementSteps* steps = TElementSteps::Holding(*this))
    steps->LeavePending(n);
  else if (TQueue* pending = PendingQueue())
    pending->RemoveElement(n);
  RemoveFromSubsetLearning(n, type);
}

// ---- The workload file ------------------------------------------------------------------------

void TDatabase::UpdateWorkload(const TItemInfo& record, int change) {
  const std::int32_t day = record.LastRepetition + record.Interval;
  // A day the batch of a run over millions of elements holds is counted in place there.
  if (day >= 1 && day <= workloadFile_.BatchCount()) {
    // The count alone is read and written (the record is packed).
    const std::size_t offset = record.Type == etItem ? offsetof(TWorkloadRecord, Items) : offsetof(TWorkloadRecord, Topics);
    std::uint16_t field = 0;
    std::memcpy(&field, workloadFile_.BatchRecords() + static_cast<std::size_t>(day - 1) * sizeof(TWorkloadRecord) + offset,
                sizeof field);
    // A full count stands for that many or more: it stays full both ways.
    if (field == 65535) return;
    const int value = field + change;
    if (value < 0) {
      ReportStatisticsFault("Cannot upldate workload statistics for day " + Num(day));
      return;
    }
    field = static_cast<std::uint16_t>(std::min(value, 65535));
    std::memcpy(workloadFile_.BatchRecordToChange(day - 1) + offset, &field, sizeof field);
    return;
  }
  bool opened = false;
  try {
    if (day < 1) throw std::range_error("No repetition day");
    OpenWorkloadFile(opened);
    TRecordFile& file = workloadFile_;
    if (!file.IsOpen()) throw std::runtime_error("Cannot open workload.dat");
    std::int64_t count = file.RecordCount();
    if (count < 0) throw std::runtime_error(file.LastError());
    const TWorkloadRecord empty{};
    for (; count < day; ++count)
      if (!file.WriteRecord(count, empty)) throw std::runtime_error(file.LastError());
    TWorkloadRecord workload{};
    if (!file.ReadRecord(day - 1, workload)) throw std::runtime_error(file.LastError());
    std::uint16_t& field = record.Type == etItem ? workload.Items : workload.Topics;
    // A full count stands for that many or more: it stays full both ways.
    if (field == 65535) {
      CloseWorkloadFile(opened);
      return;
    }
    const int value = field + change;
    if (value < 0) throw std::range_error("Workload count out of range");
    field = static_cast<std::uint16_t>(std::min(value, 65535));
    if (!file.WriteRecord(day - 1, workload)) throw std::runtime_error(file.LastError());
  } catch (...) {
    ReportStatisticsFault("Cannot upldate workload statistics for day " + Num(day));
  }
  CloseWorkloadFile(opened);
}

std::int32_t TDatabase::GetWorkload(std::int32_t day, std::int32_t& items, std::int32_t& topics) {
  items = 0;
  topics = 0;
  if (day <= 0) return -1;
  std::int32_t result = -1;
  bool opened = false;
  try {
    OpenWorkloadFile(opened);
    if (!workloadFile_.IsOpen()) throw std::runtime_error("Cannot open workload.dat");
    const std::int64_t count = workloadFile_.RecordCount();
    if (count < 0) throw std::runtime_error(workloadFile_.LastError());
    if (count >= day) {
      TWorkloadRecord workload{};
      if (!workloadFile_.ReadRecord(day - 1, workload)) throw std::runtime_error(workloadFile_.LastError());
      items = workload.Items;
      topics = workload.Topics;
      result = items + topics;
    }
  } catch (const std::exception& e) {
    items = 0;
    topics = 0;
    result = -1;
    ReportException("Cannot determine workload for day " + Num(day), &e);
  }
  CloseWorkloadFile(opened);
  return result;
}

std::uint16_t TDatabase::GetLastWorkloadDay() {
  const std::vector<TWorkloadRecord> days = ReadWorkloadDays(*this);
  for (std::int64_t day = std::min<std::int64_t>(static_cast<std::int64_t>(days.size()), 65535); day >= 1; --day)
    if (DayTotal(days, day) > 0) return static_cast<std::uint16_t>(day);
  return 1;
}

std::int32_t TDatabase::GetMonthlyWorkload(int year, int month, std::int32_t& items, std::int32_t& topics,
                                           std::uint8_t& days) {
  items = 0;
  topics = 0;
  days = 0;
  std::int32_t total = 0;
  try {
    const int length = DaysInMonth(year, month);
    if (length <= 0) throw std::range_error("No such month");
    days = static_cast<std::uint8_t>(length);
    const std::int32_t first = EncodeDay(year, month, 1);
    const std::int32_t last = first + length - 1;
    const std::vector<TWorkloadRecord> workload = ReadWorkloadDays(*this);
    for (std::int32_t day = std::max(first, 1); day <= last; ++day) {
      if (DayTotal(workload, day) <= 0) continue;
      const TWorkloadRecord& record = workload[static_cast<std::size_t>(day) - 1];
      total += record.Items + record.Topics;
      items += record.Items;
      topics += record.Topics;
    }
  } catch (...) {
    ReportError("Cannot get monthly workload for " + Num(month) + "." + Num(year));
  }
  return total;
}

// ---- Today's outstanding elements -------------------------------------------------------------

void SetOutstandingElementsPerThread(int elements) { gElementsPerPart = std::max(elements, 1); }

bool TDatabase::CollectOutstanding(TQueue* all, TQueue& items, TQueue& topics, std::int32_t first,
                                   std::int32_t last) {
  bool elementsOpened = false;
  bool workloadOpened = false;
  // The elements due are gathered first and join the queues in one step each (what was
  // gathered before a failure too).
  std::vector<std::int32_t> dueItems, dueTopics;
  const auto flush = [&] {
    items.AppendElements(dueItems.data(), static_cast<int>(dueItems.size()));
    topics.AppendElements(dueTopics.data(), static_cast<int>(dueTopics.size()));
    dueItems.clear();
    dueTopics.clear();
  };
  try {
    OpenElementFile(elementsOpened);
    OpenWorkloadFile(workloadOpened);
    // Days without repetitions up to today need no look any more.
    const std::vector<TWorkloadRecord> workload = ReadWorkloadDays(*this);
    const std::int32_t today = Today();
    while (DayTotal(workload, data_.LastDayOfRepetitions) <= 0 && data_.LastDayOfRepetitions < today)
      ++data_.LastDayOfRepetitions;

    if (all) all->Clear(false);
    items.Clear(false);
    topics.Clear(false);

    TQueue* schedule = Schedule();
    if (!schedule) throw std::runtime_error("No schedule");
    const std::int32_t* days = schedule->Array().Slots();
    const int count = schedule->Count();
    // 0 is no day: an element that is not scheduled is never due.
    const auto isDue = [first, last](std::int32_t day) { return day != 0 && day >= first && day <= last; };
    // The records of the elements due are read on a few threads at once when they are
    // many, each over its own stretch of the element file; what a record says is kept
    // in the order of the elements, and only those that need a closer look (a record
    // that cannot be read, or a day the record does not give) are looked at again below,
    // in order, as every element would be one by one.
    const int parts = std::clamp(count / gElementsPerPart, 1, kCollectingThreads);
    const auto partStart = [count, parts](int p) { return static_cast<int>(std::int64_t{count} * p / parts); };
    std::vector<std::int64_t> dueBefore(static_cast<std::size_t>(parts) + 1, 0);
    for (int p = 0; p < parts; ++p)
      dueBefore[p + 1] = dueBefore[p] + std::count_if(days + partStart(p), days + partStart(p + 1), isDue);
    // When the elements due are many, their records lie all over the element file: a large
    // one comes from the disk on several reads at once, ahead of the reads below.
    std::optional<TFilePrefetch> prefetch;
    if (dueBefore[parts] > count / 64)
      prefetch.emplace(std::vector{CollectionFile("info/elinfo.dat")}, kCollectReadAheadBytes);
    const std::string path = CollectionFile("info/elinfo.dat");
    TElementBlockReader reader(path);
    enum : std::uint8_t { kItemDue, kTopicDue, kLookAgain };
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(dueBefore[parts]), kLookAgain);
    std::vector<std::unique_ptr<TElementBlockReader>> readers;
    for (int p = 1; p < parts; ++p) readers.push_back(std::make_unique<TElementBlockReader>(path, true));
    const bool noneMemorized = data_.Memorized == 0;
    const auto readPart = [&](int p) {
      TElementBlockReader& partReader = p == 0 ? reader : *readers[static_cast<std::size_t>(p) - 1];
      std::int64_t k = dueBefore[p];
      for (int n = partStart(p) + 1; n <= partStart(p + 1); ++n) {
        const std::int32_t day = days[n - 1];
        if (!isDue(day)) continue;
        TItemInfo record{};
        if (partReader.Read(n, record)) {
          if (noneMemorized && record.Status != esMemorized) record.LastRepetition = 0;
          if (record.LastRepetition + record.Interval == day)
            kinds[static_cast<std::size_t>(k)] = record.Type == etItem ? kItemDue : kTopicDue;
        }
        ++k;
      }
    };
    RunParts(parts, readPart);
    std::int64_t k = 0;
    for (int n = 1; n <= count; ++n) {
      const std::int32_t day = days[n - 1];
      if (!isDue(day)) continue;
      const std::uint8_t kind = kinds[static_cast<std::size_t>(k++)];
      if (kind != kLookAgain) {
        (kind == kItemDue ? dueItems : dueTopics).push_back(n);
        continue;
      }
      TItemInfo record{};
      if (reader.Read(n, record)) {
        if (noneMemorized && record.Status != esMemorized) record.LastRepetition = 0;
      } else if (!ReadElementData(n, record)) {
        continue;  // reported by the read
      }
      const std::int32_t next = record.LastRepetition + record.Interval;
      if (next == day) {
        (record.Type == etItem ? dueItems : dueTopics).push_back(n);
      } else {
        ReportDataLossRisk("Repetition date mismatch at " + DescribeElement(n) + "\r\n" + "Expected: " +
                           ShortDate(*this, next) + "\r\n" + "Found: " + ShortDate(*this, day));
      }
    }
    flush();
    if (all) {
      all->AppendElements(items.Array().Slots(), items.Count());
      all->AppendElements(topics.Array().Slots(), topics.Count());
    }
  } catch (const std::exception& e) {
    flush();
    ReportException("Error collecting outstanding items", &e);
  }
  CloseWorkloadFile(workloadOpened);
  CloseElementFile(elementsOpened);
  return true;
}

void TDatabase::CollectTodaysOutstanding(bool force) {
  TWaitCursor cursor;
  try {
    TCollectionParts& p = *parts_;
    if (!p.outstanding || !p.outstandingItems || !p.outstandingTopics) throw std::runtime_error("No queues");
    const std::int32_t today = Today();
    std::int32_t collected = 0;
    if (!force && CollectionIni()) collected = CollectionIni()->ReadInteger("Learning", "Outstanding day", 0);
    if (!FileFound(CollectionFile("info/Outstanding.sub"))) collected = 0;
    if (collected == today) {
      LoadQueue(*p.outstanding);
      LoadQueue(*p.outstandingItems);
      LoadQueue(*p.outstandingTopics);
    } else {
      CollectOutstanding(p.outstanding.get(), *p.outstandingItems, *p.outstandingTopics, data_.LastDayOfRepetitions,
                         today);
      // The queues are written before the day they were collected on: a program killed
      // between the two collects them again at the next open.
      SaveQueues();
      if (AccessMode() != amRead && CollectionIni())
        CollectionIni()->WriteInteger("Learning", "Outstanding day", today);
    }
  } catch (const std::exception& e) {
    ReportException("Error collecting outstanding elements", &e);
  }
}

std::int32_t TDatabase::GetOutstandingCount(bool preview) {
  try {
    const TQueue* outstanding = OutstandingQueue();
    std::int32_t count = outstanding ? outstanding->Count() : 0;
    if (preview) count += preview_.outstandingItems + preview_.outstandingTopics;
    return count;
  } catch (...) {
    ReportError("Error updating Outstanding parameter");
  }
  return 0;
}

bool TDatabase::CanLearn() {
  const TQueue* drill = DrillQueue();
  const TQueue* pending = PendingQueue();
  return GetOutstandingCount(false) >= 1 || (drill && drill->Count() >= 1) || (pending && pending->Count() >= 1);
}

bool TDatabase::IsOutstanding(std::int32_t n) {
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("No element record");
    return DueBy(record, Today());
  } catch (...) {
    ReportError("Cannot determine the outstanding status of " + DescribeElement(n));
  }
  return false;
}

// ---- The final drill ----------------------------------------------------------------------------

void TDatabase::CheckFinalDrill() {
  if (AccessMode() == amRead) return;
  try {
    const std::string path = CollectionFile("info/drill.dat");
    if (!FileFound(path)) return;
    const std::uint64_t size = FileSizeOf(path);
    if (size == 0) return;
    const std::string head = "Warning! Final drill in " + collectionName_ + " is ";
    const std::string tail = std::string("\r\n") + "Quelvaron will now delete the final drill queue";
    if (size <= kLongDrillBytes) {
      TDateTime stamp = 0;
      if (!FileDateTime(path, stamp)) throw std::runtime_error("Cannot read the date of " + path);
      const double age = Now() - stamp;
      if (age <= kOldDrillDays) return;
      if (data_.Memorized > 200 && !UsesTranslatedInterface())
        ReportWarning(head + Num(static_cast<long long>(std::nearbyint(age))) + " days old!" + tail);
    } else if (data_.Memorized > 150 && !UsesTranslatedInterface()) {
      ReportWarning(head + Num(static_cast<long long>(size / 4)) + " items long!" + tail);
    }
    CutDrills();
  } catch (...) {
    ReportError("Error inspecting final drill validity");
  }
}

void TDatabase::CutDrills() {
  try {
    TCollectionParts& p = *parts_;
    if (!p.drill) {
      ReportBug("Drill=nil at CutDrills");
      return;
    }
    if (AccessMode() == amRead) {
      // A collection open for reading keeps its files: the drill ends in memory only.
      p.drill->Clear(false);
    } else {
      const std::string path = p.drill->FileName();
      p.drill.reset();
      const bool removed = !FileFound(path) || RemoveFile(path);
      p.drill = std::make_unique<TQueue>(path, true);
      if (!removed) throw std::runtime_error("Cannot delete " + path);
    }
    Hooks().RefreshStatistics(*this);
  } catch (...) {
    ReportError("Cannot delete drill file");
  }
}

// ---- The pending queue, random elements --------------------------------------------------------

void TDatabase::SortPendingByContents(bool confirm) {
  if (confirm && AskYesNo("Are you sure you want to overwrite the pending queue?") != idYes) return;
  bool contentsOpened = false;
  bool elementsOpened = false;
  try {
    TCollectionParts& p = *parts_;
    if (!p.pending) throw std::runtime_error("No pending queue");
    Hooks().CloseBrowsers(*this);
    TWaitCursor cursor;
    TProgressBox box;
    box.Start("Sorting pending queue by Contents", p.pending->Count());
    OpenContentsFile(contentsOpened);
    OpenElementFile(elementsOpened);
    // The new order is built beside the old queue, which a damaged tree leaves as it was.
    TQueue sorted;
    bool circular = false;
    const std::int64_t nodes = GetNodeCount();
    std::int64_t visited = 0;
    for (std::int32_t n = 1; n != 0; n = GetNextElement(n)) {
      // A walk longer than the tree runs in a circle, whether or not it meets a pending
      // element twice.
      if (++visited > nodes || sorted.Contains(n)) {
        circular = true;
        break;
      }
      if (!IsPending(n)) continue;
      sorted.AddElement(n, true);
      box.ShowDone(sorted.Count());
    }
    CloseElementFile(elementsOpened);
    CloseContentsFile(contentsOpened);
    elementsOpened = contentsOpened = false;
    box.Finish();
    if (circular) {
      ReportError("Circular links in the knowledge hierarchy! Use Recover");
      return;
    }
    const std::string path = p.pending->FileName();
    p.pending.reset();
    if (FileFound(path)) RemoveFile(path);
    p.pending = std::make_unique<TQueue>(path, true, true);
    p.pending->AddQueue(sorted, true);  // written once
    ReportWarning("Sorting completed");
  } catch (...) {
    ReportError("Cannot generate pending queue");
  }
  CloseElementFile(elementsOpened);
  CloseContentsFile(contentsOpened);
}

std::int32_t TDatabase::GetRandomElement(std::int32_t except) {
  bool opened = false;
  std::int32_t result = 0;
  try {
    OpenElementFile(opened);
    const std::int32_t count = GetElementCount();
    for (int draw = 0; draw < kRandomDraws && count > 0; ++draw) {
      const std::int32_t n = 1 + static_cast<std::int32_t>(RandomSource().RandomReal() * count);
      if (n != except && n <= count && !IsDeleted(n)) {
        result = n;
        break;
      }
    }
  } catch (...) {
    ReportError("Error fetching random element");
    result = 0;
  }
  CloseElementFile(opened);
  return result;
}

// ---- Where learning takes its next element ------------------------------------------------------

int TDatabase::AskEnterPending() {
  int result = idNo;
  try {
    const bool subset = LearningMode() == lmSubset;
    bool empty = true;
    std::int32_t branch = 0;
    std::string name;
    if (subset) {
      const TSubsetLearnRec& run = SubsetLearnRec();
      empty = !run.pendingList || run.pendingList->Count() == 0;
      branch = run.branch;
      name = run.name;
    } else {
      const TQueue* pending = PendingQueue();
      empty = !pending || pending->Count() == 0;
    }
    if (empty) return idNo;
    if (data_.Memorized < kQuestionsFromMemorized) return idYes;
    std::string question = Hooks().LocalizedCaption(39);
    if (subset)
      question += branch != 0 ? "\r\nBranch: " + Hooks().ElementTitle(*this, branch) : "\r\nSubset: " + name;
    result = AskYesNoCancel(question);
  } catch (...) {
    ReportError("Error on entering pending repetitions");
  }
  return result;
}

bool TDatabase::StartFinalDrill() {
  SetLearningStage(lsNone);
  TQueue* drill = DrillQueue();
  if (!drill || drill->Count() == 0) return false;
  if (Settings().level > 0 && data_.Memorized > kQuestionsFromMemorized &&
      AskYesNoCancel(Hooks().LocalizedCaption(40)) != idYes)
    return false;
  SetLearningStage(lsFinalDrill);
  if (CollectionOptions().randomizeDrill && !drillShuffled_) {
    drill->Shuffle();
    drillShuffled_ = true;
  }
  return true;
}

std::int32_t TDatabase::GetNextRepetition() {
  // A deleted element at the head of a queue is reported and taken out; the next one is
  // looked at instead, so that learning never shows a deleted element.
  auto deletedHead = [this](TQueue& queue, const std::string& where) {
    const std::int32_t n = queue.PeekFirst();
    if (!IsDeleted(n)) return false;
    ReportDataLossRisk("Deleted item in the " + where + "\r\n" + DescribeElement(n));
    queue.DeleteAt(1);
    return true;
  };
  TQueue* outstanding = OutstandingQueue();
  TQueue* pending = PendingQueue();
  TQueue* drill = DrillQueue();
  while (true) {
    if (LearningStage() == lsOutstanding && outstanding && outstanding->Count() > 0) {
      const std::int32_t n = outstanding->PeekFirst();
      if (!IsDeleted(n)) return n;
      ReportDataLossRisk("Deleted item in the outstanding queue\r\n" + DescribeElement(n));
      for (TQueue* queue : {outstanding, OutstandingItems(), OutstandingTopics()})
        if (queue) queue->RemoveElement(n);
      continue;
    }
    if (pending && pending->Count() > 0) {
      if (LearningStage() == lsOutstanding) {
        const int answer = AskEnterPending();
        if (answer == idCancel) return 0;
        if (answer == idYes) SetLearningStage(lsNewMaterial);
      }
      if (LearningStage() == lsNewMaterial) {
        if (deletedHead(*pending, "pending queue")) continue;
        return pending->PeekFirst();
      }
    }
    if (LearningStage() != lsFinalDrill && StartFinalDrill()) SetLearningStage(lsFinalDrill);
    if (LearningStage() == lsFinalDrill) {
      if (!drill || drill->Count() == 0) return 0;
      if (deletedHead(*drill, "final drill")) continue;
      return drill->PeekFirst();
    }
    return 0;
  }
}

}  // namespace qv
