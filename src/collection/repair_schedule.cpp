// The repair of the priority queue, the workload schedule, the pending queue, the
// header's distributions and its last day of repetitions.
#include <cstring>
#include <exception>
#include <vector>

#include "collection/repair.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

std::string Num(long long n) { return std::to_string(n); }

// Days outside the vector count as 0. The vector reaches only as far as the latest day an element
// was counted on, so with 5 entries it covers days 0 to 4, and day 7 gives 0 instead of a read
// past the end.
std::int32_t PerDay(const std::vector<std::int32_t>& perDay, std::int32_t day) {
  return day >= 0 && static_cast<std::size_t>(day) < perDay.size() ? perDay[static_cast<std::size_t>(day)] : 0;
}

// A distribution table of the header as the repair checks it.
struct TDistributionTable {
  // The counts made afresh by the element check, shown as found.
  std::uint16_t* header;
  // The counts the header held before the repair emptied it, shown as reported.
  std::uint16_t* saved;
  int length;
  // The category number is appended straight to this text, so it ends in a space.
  const char* text;
  bool topics;
};

}  // namespace

// The seven tables of the header with their places in the save area.
template <typename TVisit>
void ForEachDistribution(DataRecord& h, TVisit visit) {
  // The position is counted in 16-bit slots and the size in bytes. The size is passed along
  // because the table reaches the visitor as a bare pointer. Each position is the one before plus
  // the length of the table before: the item intervals at 80 take 13 slots, so the topic intervals
  // start at 93. The positions must agree with the named fields of the save area, which
  // VerifyDistributions reads directly.
  visit(h.ItemAFactorDistribution, 0, sizeof h.ItemAFactorDistribution);
  visit(h.TopicAFactorDistribution, 20, sizeof h.TopicAFactorDistribution);
  visit(h.ItemRepetitionsDistribution, 40, sizeof h.ItemRepetitionsDistribution);
  visit(h.TopicRepetitionsDistribution, 60, sizeof h.TopicRepetitionsDistribution);
  visit(h.ItemIntervalDistribution, 80, sizeof h.ItemIntervalDistribution);
  visit(h.TopicIntervalDistribution, 93, sizeof h.TopicIntervalDistribution);
  visit(h.ItemLapsesDistribution, 106, sizeof h.ItemLapsesDistribution);
}

// Moves the tables out of the header and leaves zeros, so that the element check can count into
// them from nothing. A second call before the tables are restored or compared would replace the
// saved counts with whatever the header holds by then.
void TRDatabase::SaveDistributions() {
  auto* area = reinterpret_cast<std::uint16_t*>(&saved_);
  ForEachDistribution(Header(), [area](std::uint16_t* table, int at, std::size_t bytes) {
    std::memcpy(area + at, table, bytes);
    std::memset(table, 0, bytes);
  });
}

// Puts the saved counts back over whatever has been counted since SaveDistributions, so it is of
// use only after that call.
void TRDatabase::RestoreDistributions() {
  const auto* area = reinterpret_cast<const std::uint16_t*>(&saved_);
  ForEachDistribution(Header(), [area](std::uint16_t* table, int at, std::size_t bytes) {
    std::memcpy(table, area + at, bytes);
  });
}

// Relies on rfInPriorityQueue being clear for every element on entry: the flag marks the first
// good copy met, and a later copy is known by it. The deleted flags must already be set by the
// element check.
void TRDatabase::VerifyPriorityQueue() {
  TQueue* queue = PriorityQueue();
  if (queue == nullptr) return;
  try {
    ShowText("Verifying the priority queue of " + Num(queue->Count()) + " elements");
    bool changed = false;
    for (int position = 1; position <= queue->Count(); ++position) {
      const std::int32_t n = queue->GetElement(position);
      std::string problem;
      // The range is tested first, so that flags are asked for only with a number from 1 to
      // elementCount_.
      if (n < 1 || n > elementCount_)
        problem = "Wrong element in the priority queue: #" + Num(n);
      else if (TestElementFlag(n, rfInPriorityQueue))
        problem = "Extra copy of Element #" + Num(n) + " found in the priority queue";
      else if (TestElementFlag(n, rfDeleted))
        problem = "Deleted Element #" + Num(n) + " found in the priority queue";
      if (problem.empty()) {
        SetElementFlag(n, rfInPriorityQueue);
        continue;
      }
      ReportProblem(problem);
      // The slot is only zeroed here, so the positions still to be visited do not shift;
      // RemoveZeros closes the gaps after the walk.
      queue->SetElement(position, 0);
      changed = true;
    }
    if (changed) queue->RemoveZeros();
    std::vector<std::int32_t> missing;
    for (std::int32_t n = 1; n <= elementCount_; ++n)
      if (!TestElementFlag(n, rfInPriorityQueue) && !TestElementFlag(n, rfDeleted)) {
        ReportProblem("Element #" + Num(n) + " missing from the priority queue");
        missing.push_back(n);
      }
    // Each goes to the head, the one found last first of all, as one insertion after the other.
    if (!missing.empty()) {
      const int old = queue->Count();
      // Room is made once for all the missing elements, and the old entries move from the last to
      // the first, so none is overwritten before it is copied. With 5, 2 in the queue and 3, 7
      // missing, the result is 7, 3, 5, 2.
      queue->SetCount(old + static_cast<int>(missing.size()));
      for (int position = old; position >= 1; --position)
        queue->SetElement(position + static_cast<int>(missing.size()), queue->GetElement(position));
      for (std::size_t k = 0; k < missing.size(); ++k)
        queue->SetElement(static_cast<int>(k) + 1, missing[missing.size() - 1 - k]);
      changed = true;
    }
    if (changed) queue->Save();
  } catch (const std::exception& e) {
    ReportException("Error verifying the priority queue", &e);
  }
}

void TRDatabase::RecoverSchedule() {
  try {
    // Held over both checks; VerifyWorkload opens a scope of its own inside it.
    TWorkloadFileScope workload(*this);
    VerifyWorkload();
    if (!cancelled_) VerifyPendingQueue();
  } catch (...) {
    // Both checks report standard exceptions themselves, so this is reached by a failure of the
    // scope or by an exception of another type.
    ReportError("Error recovering the schedule");
  }
}

// Compares each day's record with the days the element check counted in itemsPerDay_ and
// topicsPerDay_, and writes the counted numbers where they differ. It therefore has to run after
// that check. Day d is kept in record d - 1.
void TRDatabase::VerifyWorkload() {
  try {
    progressPosition_ += scheduleWeight_;
    TWorkloadFileScope scope(*this);
    TRecordFile& file = WorkloadFile();
    ShowText("Verifying repetition schedule (Workload.dat and ElInfo.dat)");
    std::int32_t last = Header().LastDayOfRepetitions;
    if (last == 0) last = 1;
    const std::int64_t records = file.RecordCount();
    if (records < 0) throw std::runtime_error(file.LastError());
    // The file must reach at least the day before the last day. With a last day of 10, 9 records
    // are enough; 8 are reported, and today, or day 1 if later, is taken instead.
    if (records < last - 1) {
      ReportProblem("Wrong Last Day value: " + Num(last) + "\r\n   " + "Furthest day recorded in Workload.dat is " +
                    Num(records));
      last = Today() > 1 ? Today() : 1;
    }
    for (std::int32_t d = 1; d < last && d <= records; ++d) {
      TWorkloadRecord r{};
      if (!file.ReadRecord(d - 1, r)) throw std::runtime_error(file.LastError());
      if (r.Items + r.Topics != 0) {
        ReportProblem("Non-zero burden before last repetition date\r\n   Date: " + DateText(d) + "\r\n   " + "Last: " +
                      DateText(last) + "\r\n   " + "Elements: " + Num(r.Items + r.Topics));
        // The earliest day with a burden becomes the last day: with 100 in the header and 3 items
        // on day 40, it is 40.
        last = d;
        break;
      }
    }
    Header().LastDayOfRepetitions = static_cast<std::uint16_t>(last);
    workloadDays_ = static_cast<std::int32_t>(records);
    // Days before the last day keep no repetitions: an element scheduled there is overdue
    // and counted on its own day, which the last day then reaches.
    for (std::int32_t d = 1; d <= workloadDays_; ++d) {
      if (d % 1000 == 0 && PollCancel()) break;
      TWorkloadRecord r{};
      if (!file.ReadRecord(d - 1, r)) throw std::runtime_error(file.LastError());
      const std::int32_t items = PerDay(itemsPerDay_, d);
      const std::int32_t topics = PerDay(topicsPerDay_, d);
      // Nothing is recorded and nothing was counted, so there is nothing to compare or write.
      if (d < last && items + topics == 0 && r.Items + r.Topics == 0) continue;
      if (r.Items != items)
        ReportProblem("Wrong item count on " + DateText(d) + " (Day #" + Num(d) + ")" + "\r\n   " + "Expected: " +
                      Num(r.Items) + "\r\n   " + "Found: " + Num(items));
      if (r.Topics != topics)
        ReportProblem("Wrong topic count on " + DateText(d) + " (Day #" + Num(d) + ")" + "\r\n   " + "Expected: " +
                      Num(r.Topics) + "\r\n   " + "Found: " + Num(topics));
      // A record keeps 16-bit counts, so a larger number would wrap when stored. The exception
      // ends the check at this day; corrections already written for earlier days stay.
      if (items > 65535 || topics > 65535) throw std::runtime_error("Too many repetitions on day " + Num(d));
      if (r.Items != items || r.Topics != topics) {
        r.Items = static_cast<std::uint16_t>(items);
        r.Topics = static_cast<std::uint16_t>(topics);
        if (!file.WriteRecord(d - 1, r)) throw std::runtime_error(file.LastError());
      }
    }
  } catch (const std::exception& e) {
    ReportException("Error verifying scheduled elements", &e);
  }
}

// The lists of elements that the collection keeps beside the pending and priority queues
// lose every element that has no record any more (an element file cut short) or that is
// deleted: an element added later at such a number would otherwise be drilled, shown as
// outstanding or gone back to as if it were the removed one.
void TRDatabase::VerifyElementLists() {
  // `deletedToo`: a deleted element does not belong in the list either.
  const auto verify = [&](TQueue& list, const std::string& name, bool deletedToo = true) {
    bool changed = false;
    for (int position = 1; position <= list.Count(); ++position) {
      const std::int32_t n = list.GetElement(position);
      // A number in range is kept unless its element is deleted and the list does not allow that.
      // Zero is out of range and is reported too.
      if (n >= 1 && n <= elementCount_ && !(deletedToo && TestElementFlag(n, rfDeleted))) continue;
      ReportProblem(n < 1 || n > elementCount_ ? "Wrong element in " + name + ": #" + Num(n)
                                               : "Deleted Element #" + Num(n) + " found in " + name);
      list.SetElement(position, 0);
      changed = true;
    }
    if (!changed) return;
    list.RemoveZeros();
    list.Save();
  };
  try {
    ShowText("Verifying the final drill and the outstanding queues");
    if (TQueue* drill = DrillQueue()) verify(*drill, "the final drill");
    if (TQueue* outstanding = OutstandingQueue()) verify(*outstanding, "the outstanding queue");
    if (TQueue* items = OutstandingItems()) verify(*items, "the outstanding items");
    if (TQueue* topics = OutstandingTopics()) verify(*topics, "the outstanding topics");
    // The element window's history of visited elements, read again at the next open. It
    // keeps the elements deleted since they were visited (going back passes over them).
    const std::string historyFile = CollectionFile("info/history.sub");
    if (FileFound(historyFile)) {
      TQueue history(historyFile);
      // A history that did not load is left alone, so its file is not saved over from an
      // incomplete list.
      if (!history.LoadFailed()) verify(history, "the element history", false);
    }
  } catch (const std::exception& e) {
    ReportException("Error verifying the lists of elements", &e);
  }
}

// Makes the queue agree with the flags of the element check. Wrong entries are gathered and
// removed by number after the walk, while extra copies are zeroed in place, since removal by
// number could not tell a copy from the entry to be kept.
void TRDatabase::VerifyPendingQueue() {
  TQueue* pending = PendingQueue();
  if (pending == nullptr) return;
  try {
    ShowText("Verifying pending queue (intact.dat)");
    TElementFileScope elements(*this);
    std::vector<std::int32_t> removals;
    for (int position = 1; position <= pending->Count(); ++position) {
      const std::int32_t n = pending->GetElement(position);
      if (n > elementCount_ || n <= 0) {
        ReportProblem("Wrong element in the pending queue: " + Num(n));
        removals.push_back(n);
        continue;
      }
      if (!TestElementFlag(n, rfPending)) {
        TItemInfo r{};
        ReadElementData(n, r);
        // The queue is believed over the record here: a dismissed element found in it is made
        // pending and keeps its place. Its new flag makes a second copy count as an extra one.
        if (r.Status == esDismissed) {
          r.Status = esPending;
          WriteElementData(n, r);
          --dismissedCount_;
          SetElementFlag(n, rfPending);
        } else {
          ReportProblem("Deleted/Memorized element #" + Num(n) + " in the pending queue");
          removals.push_back(n);
        }
      } else if (TestElementFlag(n, rfInPendingQueue)) {
        ReportProblem("Extra copy of Element #" + Num(n) + " found in the pending queue");
        // With 4, 4, 9 in the queue, the first 4 sets the flag, the second is zeroed, and 4, 9
        // remain.
        pending->SetElement(position, 0);
      }
      SetElementFlag(n, rfInPendingQueue);
    }
    pending->RemoveZeros();
    if (!removals.empty()) {
      ReportProblem(Num(static_cast<long long>(removals.size())) + " wrong elements in the pending queue");
      for (std::int32_t n : removals) {
        ReportProblem("Removing element #" + Num(n) + " from the pending queue");
        pending->RemoveElement(n);
      }
    }
    pending->Save();
  } catch (const std::exception& e) {
    ReportException("Error verifying pending queue", &e);
  }
}

// Only reports: the header keeps the fresh counts. It needs SaveDistributions before the element
// check and the finished count after it.
void TRDatabase::VerifyDistributions() {
  ShowText("Verifying A-Factor, Lapses and Repetitions distributions");
  DataRecord& h = Header();
  const TDistributionTable tables[] = {
      {h.ItemAFactorDistribution, saved_.itemAFactor, 20, "A-Factor distribution discrepancy in category ", false},
      {h.TopicAFactorDistribution, saved_.topicAFactor, 20, "Topic A-Factor distribution discrepancy in category ", true},
      {h.ItemIntervalDistribution, saved_.itemInterval, 13, "Item interval distribution discrepancy in category ", false},
      {h.TopicIntervalDistribution, saved_.topicInterval, 13, "Topic interval distribution discrepancy in category ", true},
      {h.ItemRepetitionsDistribution, saved_.itemRepetitions, 20, "Repetition distribution discrepancy in category ", false},
      {h.TopicRepetitionsDistribution, saved_.topicRepetitions, 20, "Topic review distribution discrepancy in category ",
       true},
      {h.ItemLapsesDistribution, saved_.itemLapses, 15, "Lapses distribution discrepancy in category ", false},
  };
  // Categories are numbered from 1 in the messages. For repetitions, category 1 is one repetition
  // and category 20 is 20 or more; for lapses, category 1 is no lapses and category 15 is 14 or
  // more.
  for (const TDistributionTable& t : tables)
    for (int c = 0; c < t.length; ++c)
      if (t.header[c] != t.saved[c])
        ReportProblem(t.text + Num(c + 1) + "\r\n   " + (t.topics ? "Topics reported: " : "Items reported: ") +
                      Num(t.saved[c]) + "\r\n   " + (t.topics ? "Topics found:    " : "Items found:    ") +
                      Num(t.header[c]));
}

// Takes the first day with any repetitions in the workload file as the last day, so it depends on
// the counts VerifyWorkload has corrected. If no day has any, the header keeps its value.
void TRDatabase::VerifyLastDay() {
  try {
    TWorkloadFileScope scope(*this);
    TRecordFile& file = WorkloadFile();
    const std::int64_t records = file.RecordCount();
    const std::int32_t last = Header().LastDayOfRepetitions;
    for (std::int64_t d = 1; d <= records; ++d) {
      TWorkloadRecord r{};
      if (!file.ReadRecord(d - 1, r)) break;
      if (r.Items + r.Topics == 0) continue;
      // Only an earlier day is reported; a later one is stored without a message.
      if (d < last)
        ReportProblem("Wrong date of the last day of repetitions\r\n   Expected: " + DateText(last) + "\r\n   " +
                      "Found:    " + DateText(static_cast<std::int32_t>(d)));
      Header().LastDayOfRepetitions = static_cast<std::uint16_t>(d);
      break;
    }
  } catch (...) {
    ReportError("Error verifying the last day of repetitions");
  }
}

}  // namespace qv
