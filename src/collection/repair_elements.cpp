// The repair of element records and of the header's counters: every record is checked
// field by field, the learning queues follow the record, and the header's counts,
// burdens, averages and distributions of memorized elements are rebuilt from zero.
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "collection/repair.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

namespace qv {

namespace {

// Checks the element records, puts impossible field values back within bounds, and brings the
// tree's nodes, the schedule and the learning queues into line with each record. RecoverElements
// drives the pass: it zeroes the status counters, keeps a copy of the header, clears the values
// listed in kRebuiltValues and loads the queue marks, then has RecoverElement check the elements
// unless RecoverElementsInRuns has already done so. RecoverElement adds to the counters, which
// VerifyCounters compares with the header and the queue sizes afterwards. A cancelled pass skips
// that comparison and puts the kept header values back; otherwise the differences between the kept
// and the present values are reported.
std::string Num(long long n) { return std::to_string(n); }

// A factor in thousandths as a text with three decimals.
std::string Factor(std::uint16_t thousandths) { return FormatFloat("0.000", thousandths / 1000.0); }

// The header's values that the element check rebuilds, with their labels.
struct THeaderValue {
  const char* label;
  // Integer and Real48 fields alike are read as double, so that ReportCorrection can compare and
  // print them in one way.
  double (*get)(const DataRecord&);
  void (*clear)(DataRecord&);
  // Copies the stored field from one header to the other without passing through double, so a
  // restored value is exactly the one that was kept.
  void (*restore)(DataRecord&, const DataRecord&);
};

// A macro because the member's name has to be pasted into each lambda. The lambdas capture
// nothing, which is what lets them convert to the plain function pointers of THeaderValue.
#define QV_REAL_VALUE(label, field)                                                         \
  THeaderValue {                                                                            \
    label, [](const DataRecord& d) { return Real48ToDouble(d.field); },                    \
        [](DataRecord& d) { d.field = Real48{}; },                                          \
        [](DataRecord& d, const DataRecord& s) { d.field = s.field; }                       \
  }
#define QV_INT_VALUE(label, field)                                                          \
  THeaderValue {                                                                            \
    label, [](const DataRecord& d) { return static_cast<double>(d.field); },               \
        [](DataRecord& d) { d.field = 0; }, [](DataRecord& d, const DataRecord& s) { d.field = s.field; } \
  }

// RecoverElements walks this list to clear the values, then to restore or report them, so an entry
// added here takes part in all three. The order is also the order of the correction lines in the
// report.
const THeaderValue kRebuiltValues[] = {
    QV_INT_VALUE("Memorized", Memorized),
    QV_INT_VALUE("Memorized items", MemorizedItems),
    QV_REAL_VALUE("Item Burden", ItemBurden),
    QV_REAL_VALUE("Topic Burden", TopicBurden),
    QV_REAL_VALUE("Avg Reps", AverageRepetitions),
    QV_REAL_VALUE("Avg Laps", AverageLapses),
    QV_REAL_VALUE("Avg Interval", AverageInterval),
    QV_REAL_VALUE("Avg Last Rep", AverageLastRepetition),
    QV_REAL_VALUE("Avg A-Factor", AverageAFactor),
    QV_REAL_VALUE("Avg FI", AverageForgettingIndex),
};

#undef QV_REAL_VALUE
#undef QV_INT_VALUE

}  // namespace

// The vector grows on demand and is indexed by the day itself: day 5 on an empty vector makes six
// entries, 0 to 5, and sets the last to 1. Negative days are ignored, as they would turn into huge
// indexes.
void CountOnDay(std::vector<std::int32_t>& perDay, std::int32_t day) {
  if (day < 0) return;
  if (static_cast<std::size_t>(day) >= perDay.size()) perDay.resize(static_cast<std::size_t>(day) + 1, 0);
  ++perDay[static_cast<std::size_t>(day)];
}

// Reads the queue once into one flag per element, so that later membership tests need no search.
// Flags are indexed by element number, with entry 0 unused.
void TRDatabase::TQueueMarks::Mark(TQueue* queue, std::int32_t elements) {
  queue_ = queue;
  marked_ = false;
  in_.assign(static_cast<std::size_t>(std::max(elements, 0)) + 1, false);
  if (!queue) return;
  for (int j = 1; j <= queue->Count(); ++j) {
    const std::int32_t n = queue->GetElement(j);
    // One flag cannot stand for two entries or for a number outside the range. Such a queue is
    // left unmarked, and Contains, Add and Remove then work on the queue alone.
    if (n < 1 || n > elements || in_[static_cast<std::size_t>(n)]) {
      in_.clear();
      return;
    }
    in_[static_cast<std::size_t>(n)] = true;
  }
  // Set only after the whole queue has been read, so a half-filled set of flags is never
  // consulted.
  marked_ = true;
}

void TRDatabase::TQueueMarks::Clear() {
  queue_ = nullptr;
  marked_ = false;
  in_.clear();
  in_.shrink_to_fit();
}

// The flags answer when they are valid and cover n; otherwise the queue itself is asked. Without a
// queue the answer is false.
bool TRDatabase::TQueueMarks::Contains(std::int32_t n) const {
  if (marked_ && n >= 1 && static_cast<std::size_t>(n) < in_.size()) return in_[static_cast<std::size_t>(n)];
  return queue_ && queue_->Contains(n);
}

// Queue and flag change together; an element added to the queue directly would leave Contains
// answering from a stale flag.
void TRDatabase::TQueueMarks::Add(std::int32_t n) {
  if (!queue_) return;
  queue_->AddElement(n, false);
  if (marked_ && n >= 1 && static_cast<std::size_t>(n) < in_.size()) in_[static_cast<std::size_t>(n)] = true;
}

// The counterpart of Add: the flag has to fall with the queue entry, or a later Contains would
// still find n.
void TRDatabase::TQueueMarks::Remove(std::int32_t n) {
  if (!queue_) return;
  queue_->RemoveElement(n);
  if (marked_ && n >= 1 && static_cast<std::size_t>(n) < in_.size()) in_[static_cast<std::size_t>(n)] = false;
}

void TRDatabase::RecoverElements() {
  try {
    pendingCount_ = memorizedCount_ = itemCount_ = memorizedItemCount_ = dismissedCount_ = deletedCount_ = 0;
    // The copy must be taken before the next line clears the values, since both the restoring
    // after a cancel and the correction report depend on it.
    keptHeader_ = Header();
    for (const THeaderValue& v : kRebuiltValues) v.clear(Header());
    TElementFileScope elements(*this);
    TContentsFileScope contents(*this);
    ShowText("Verifying integrity of element data (" + Num(GetElementCount()) + " elements in elinfo.dat)");
    // The loop below runs to elementCount_, and numbers above this record count are the ones whose
    // records have to be added.
    const std::int32_t records = GetElementCount();
    // A record cut short at the end of the file holds nothing that can be trusted.
    if (const std::uintmax_t whole = std::uintmax_t{sizeof(TItemInfo)} * records;
        std::filesystem::file_size(ElementFile().Path()) > whole) {
      ReportProblem("Incomplete last record removed from elinfo.dat\r\n   Element: " + Num(records + 1));
      std::filesystem::resize_file(ElementFile().Path(), whole);
      // The file was shortened through its path and not through ElementFile(), so the blocks held
      // there have to go before records are read again.
      ElementFile().DropBlocks();
    }
    // The four sets of marks are sized for elementCount_ and must be ready before the first
    // RecoverElement, which tests and changes the queues through them.
    pendingMarks_.Mark(PendingQueue(), elementCount_);
    outstandingMarks_.Mark(OutstandingQueue(), elementCount_);
    outstandingItemMarks_.Mark(OutstandingItems(), elementCount_);
    outstandingTopicMarks_.Mark(OutstandingTopics(), elementCount_);
    // When this returns true the loop below does not run at all, because its condition tests
    // inRuns before the first element.
    const bool inRuns = RecoverElementsInRuns();
    for (std::int32_t n = 1; n <= elementCount_ && !inRuns; ++n) {
      ++progressPosition_;
      // The display and the cancel request are looked at every 50th element only; a break leaves
      // the remaining records unchecked.
      if (n % 50 == 0) {
        ShowPosition();
        if (PollCancel()) break;
      }
      if (n > records) {
        ReportProblem("Adding missing element " + Num(n));
        TItemInfo record{};
        NewElementRecord(record, etTopic);
        record.Status = esDismissed;
        if (TRegistry* text = GetRegistry(rkText)) record.Title = text->FindOrAddText(u"Recovered #" + Utf8ToWide(Num(n)), n);
        // The new record must be stored first, because RecoverElement begins by reading element n
        // back.
        WriteElementData(n, record);
        ++dismissedCount_;
      }
      RecoverElement(n);
    }
    // Dates of next repetitions kept for elements whose records are gone (an element file
    // cut short) would be taken over by the next element added at that number.
    if (TQueue* schedule = Schedule(); schedule && !cancelled_ && schedule->Count() > elementCount_) {
      const int size = schedule->Count();
      bool dated = false;
      // Surplus slots that all hold 0 carry no date, so they cause neither a report nor a change.
      for (int k = elementCount_ + 1; k <= size && !dated; ++k) dated = schedule->GetElement(k) != 0;
      if (dated) {
        ReportProblem("Repetition dates of elements without records removed\r\n   Schedule size: " + Num(size) +
                      "\r\n   " + "Element number: " + Num(elementCount_));
        // The surplus dates are zeroed before the schedule is cut. With 100 elements and 120
        // slots, slots 101 to 120 are set to 0 and the count then becomes 100.
        for (int k = elementCount_ + 1; k <= size; ++k) schedule->SetElement(k, 0);
        schedule->SetCount(elementCount_);
        schedule->Save();
      }
    }
  } catch (const std::exception& e) {
    ReportException("Cannot proceed with elinfo.dat recovery", &e);
  }
  // Placed after the catch, so the marks are released and their queue pointers dropped even when
  // the pass ended in an exception.
  for (TQueueMarks* marks : {&pendingMarks_, &outstandingMarks_, &outstandingItemMarks_, &outstandingTopicMarks_})
    marks->Clear();
  // After a cancel the counters cover only part of the elements, and comparing them would report
  // and store false totals.
  if (!cancelled_) VerifyCounters();
  if (cancelled_) {
    for (const THeaderValue& v : kRebuiltValues) v.restore(Header(), keptHeader_);
  } else {
    for (const THeaderValue& v : kRebuiltValues) ReportCorrection(v.label, v.get(keptHeader_), v.get(Header()));
  }
}

// The node is read first so that its other fields survive the write.
void TRDatabase::MarkNodeDeleted(std::int32_t n) {
  TContentsNode node{};
  ReadNode(n, node);
  node.Deleted = 1;
  WriteNode(n, node);
}

// Corrections are made in the local copy r and written back near the end only if problemCount_ has
// moved since the start. A new correction therefore needs its own ReportProblem, or it would be
// lost. The order matters too: status first, then repetition data, then the queues and counters
// that depend on both.
void TRDatabase::RecoverElement(std::int32_t n) {
  try {
    TItemInfo r{};
    ReadElementData(n, r);
    {
      TContentsFileScope contents(*this);
      TContentsNode empty{};
      // Fills the tree file up to node n before it is read: with 7 nodes and n = 10, empty nodes
      // 8, 9 and 10 are written. A failed write ends the loop, which would otherwise never finish.
      while (GetNodeCount() < n && WriteNode(GetNodeCount() + 1, empty)) {
      }
    }
    TContentsNode node{};
    ReadNode(n, node);
    // Taken before the first check; it decides later whether the record is written.
    const std::int32_t problemsBefore = problemCount_;
    const std::int16_t today = Today();

    if (r.Type > etTask) {
      ReportProblem("Unknown item type " + Num(r.Type));
      r.Type = etTopic;
    }
    if (r.Status > esDeleted) {
      ReportProblem("Unknown item status " + Num(r.Status));
      // As a pending element it then goes through the checks for pending ones below: its
      // repetition data is cleared and it joins the pending queue.
      r.Status = esPending;
    }
    // The root holds the whole tree and is never deleted: a root record marked deleted
    // becomes again what a new collection's root is, a dismissed topic.
    if (n == 1 && r.Status == esDeleted) {
      ReportProblem("Root element marked as deleted #1\r\n   The root becomes a dismissed topic");
      r.Status = esDismissed;
    }
    // Comes after the root's status has been mended, so a root marked deleted in both places gets
    // its node cleared here as well.
    if (r.Status != esDeleted && node.Deleted != 0) {
      ReportProblem("Element is marked as deleted in the hierarchy #" + Num(n));
      node.Deleted = 0;
      WriteNode(n, node);
    }
    // For a deleted element the record decides and the node follows, the same direction as in the
    // check above.
    if (r.Status == esDeleted) {
      if (node.Deleted == 0) {
        ReportProblem("Removing deleted element that makes part of the hierarchy #" + Num(n));
        node.Deleted = 1;
        WriteNode(n, node);
      }
      if (r.Title != -1) {
        ReportProblem("Non-zero title in a deleted item #" + Num(n));
        r.Title = -1;
      }
      if (r.Interval != 0 || r.Repetitions != 0 || r.Lapses != 0 || r.LastRepetition != 0 || r.FirstGrade != kNoGrade) {
        ReportProblem("Non-zero parameters in a deleted item #" + Num(n));
        r.Interval = 0;
        r.Repetitions = r.Lapses = 0;
        r.LastRepetition = 0;
        r.FirstGrade = kNoGrade;
      }
    }
    // LastRepetition is neither tested nor cleared here, unlike for deleted elements.
    if ((r.Status == esPending || r.Status == esDismissed) &&
        (r.Interval != 0 || r.Repetitions != 0 || r.Lapses != 0 || r.FirstGrade != kNoGrade)) {
      ReportProblem(std::string("Non-zero parameters in a ") + (r.Status == esPending ? "pending" : "dismissed") +
                    " item #" + Num(n));
      r.Interval = 0;
      r.Repetitions = r.Lapses = 0;
      r.FirstGrade = kNoGrade;
    }

    TQueue* schedule = Schedule();
    // Works on r by reference, so each call reflects the corrections made so far. A last
    // repetition on day 1000 with an interval of 20 gives day 1020.
    auto nextDay = [&] { return std::int32_t{r.LastRepetition} + r.Interval; };
    auto checkSchedule = [&](bool memorized) {
      const std::int32_t found = schedule ? schedule->GetElement(n) : 0;
      const std::int32_t expected = nextDay();
      // A memorized element must have exactly the expected date. For the others an empty slot is
      // always accepted, and a date that is rejected is replaced by 0.
      if (found != expected && (memorized || found != 0)) {
        ReportProblem("Wrong date of the next repetition at item #" + Num(n) + "\r\n   " + "Expected: " +
                      DateText(expected) + "\r\n   " + "Found: " + DateText(found));
        if (schedule) schedule->SetElement(n, memorized ? expected : 0);
      }
    };
    checkSchedule(r.Status == esMemorized);

    if (r.Status == esMemorized) {
      // A memorized element needs at least one repetition and an interval of a day or more.
      // Without them it starts again as pending, skips the memorized checks below and is put into
      // the pending queue by the switch.
      if (r.Interval == 0 || r.Repetitions == 0) {
        ReportProblem("Resetting item #" + Num(n) + " with wrong repetition data");
        r.Status = esPending;
        r.Interval = 0;
        r.Repetitions = r.Lapses = 0;
        r.LastRepetition = 0;
        r.FirstGrade = kNoGrade;
        // checkSchedule may just have stored a date for this element while it still counted as
        // memorized, so the slot is emptied again.
        if (schedule && schedule->GetElement(n) != 0) schedule->SetElement(n, 0);
      }
    }
    // The plausibility of the repetition data, before the element is counted on its day.
    if (r.Lapses != 0 && r.Type != etItem) {
      ReportProblem("Non-zero lapses in non-item element\r\n   Element: " + Num(n) + "\r\n   " + "Lapses: " + Num(r.Lapses));
      r.Lapses = 0;
    }
    if (Header().Memorized > 0 && r.LastRepetition > today + 1) {
      ReportProblem("Wrong last repetition date\r\n   Item:  " + Num(n) + "\r\n   " + "Date:  " +
                    DateText(r.LastRepetition) + "\r\n   " + "Today: " + DateText(today));
      r.LastRepetition = today;
    }
    if (r.Interval > 21900) {
      ReportProblem("Too long interval of " + Num(r.Interval) + " days in item " + Num(n));
      r.Interval = 10;
    }
    // Catches what the interval limit lets through: an interval of 20000 after day 20000 passes
    // the test above, but the sum of 40000 is too late, so the element is set to 10 days from
    // today.
    if (nextDay() > 36500) {
      ReportProblem("Too long interval (" + Num(r.Interval) + ")before the next repetition on " + DateText(nextDay()) +
                    " for item #" + Num(n));
      r.LastRepetition = today;
      r.Interval = 10;
    }
    // Factors are in thousandths. An item at 1150 is below its minimum of 1.200 and goes to 1.300,
    // not to the minimum; a topic at 1005 goes to its minimum of 1.010. Tasks are not tested.
    if (r.Type == etItem && r.AFactor < 1200) {
      ReportProblem("Wrong A-Factor: " + Factor(r.AFactor) + " at Item #" + Num(n));
      r.AFactor = 1300;
    } else if (r.Type == etTopic && r.AFactor < 1010) {
      ReportProblem("Wrong A-Factor: " + Factor(r.AFactor) + " at Topic #" + Num(n));
      r.AFactor = 1010;
    }
    if (r.Status == esMemorized) {
      if (r.UFactor < 1000) {
        ReportProblem("U-Factor less than 1.00: " + Factor(r.UFactor) + " at " + Describe(n));
        r.UFactor = 1400;
      } else if (r.UFactor > 60000) {
        ReportProblem("U-Factor above 60: " + Factor(r.UFactor) + " at " + Describe(n));
        r.UFactor = 60000;
      }
      // Tested after the bounds, on the factor they leave: one pass leaves nothing for the next.
      if (r.Repetitions == 1 && r.Interval <= 60 && r.UFactor != r.Interval * 1000) {
        ReportProblem("Interval vs. U-Factor mismatch: " + Factor(r.UFactor) + " at " + Describe(n));
        r.UFactor = static_cast<std::uint16_t>(r.Interval * 1000);
      }
      // The schedule follows the corrected repetition data.
      if (schedule && schedule->GetElement(n) != nextDay()) {
        // When a correction above has been reported, the moved date is only its consequence and
        // gets no line of its own.
        if (problemCount_ == problemsBefore)
          ReportProblem("Wrong date of the next repetition at item #" + Num(n) + "\r\n   " + "Expected: " +
                        DateText(nextDay()) + "\r\n   " + "Found: " + DateText(schedule->GetElement(n)));
        schedule->SetElement(n, nextDay());
      }
      // Computed after all corrections to the interval and the last repetition, so that the day
      // count and the outstanding queues use the final date.
      const std::int32_t d = nextDay();
      CountOnDay(r.Type == etItem ? itemsPerDay_ : topicsPerDay_, d);
      const bool item = r.Type == etItem;
      // Tests before changing, so an element already in its place causes no report and no second
      // entry; an absent queue is passed over.
      auto ensure = [&](TQueueMarks& q, const std::string& who) {
        if (q.Present() && !q.Contains(n)) {
          ReportProblem(who + " #" + Num(n) + " missing from the outstanding queue");
          q.Add(n);
        }
      };
      auto drop = [&](TQueueMarks& q, const std::string& who) {
        if (q.Present() && q.Contains(n)) {
          ReportProblem(who + " #" + Num(n) + " misplaced in the outstanding queue");
          q.Remove(n);
        }
      };
      // Tasks share the topics' queue, as they do the topics' day counts.
      TQueueMarks& part = item ? outstandingItemMarks_ : outstandingTopicMarks_;
      // Due today or overdue means outstanding: with today at 5000, day 5000 belongs in both
      // queues and day 5001 in neither.
      if (today >= d) {
        ensure(outstandingMarks_, "Element");
        ensure(part, item ? "Item" : "Topic");
      } else {
        drop(outstandingMarks_, "Element");
        drop(part, item ? "Item" : "Topic");
      }
    }

    if (TRegistry* text = GetRegistry(rkText); text && (r.Title > text->GetMemberCount() || r.Title < -1)) {
      // The description reads the title: the record holds the mended pointer first, so that
      // the one fault gives one line, not also the registry's failure to read the title.
      const std::int32_t found = r.Title;
      r.Title = 0;
      WriteElementData(n, r);
      ReportProblem("Wrong title pointer at " + Describe(n) + "\r\n   " + "Value=" + Num(found));
    }
    if (r.ComponentPosition >= 0 && r.ComponentPosition > GetComponentFileSize())
      ReportProblem("Wrong component pointer " + Num(r.ComponentPosition));
    if (r.ComponentLength > 40400) {
      ReportProblem("Wrong size of topic components " + Num(r.ComponentLength));
      // Not 0, because the next check would take a zero length with a valid position for a broken
      // empty element and discard the position. With position -1 the next check resets both
      // fields.
      r.ComponentLength = 1;
    }
    // An element without components has length 0 and position -1 together; one without the other
    // resets both. Deleted elements are exempt.
    if (r.Status != esDeleted &&
        ((r.ComponentLength == 0 && r.ComponentPosition != -1) || (r.ComponentPosition == -1 && r.ComponentLength != 0))) {
      ReportProblem("Empty element #" + Num(n) + " contains non-empty component pointers");
      r.ComponentLength = 0;
      r.ComponentPosition = -1;
    }

    // The counts, flags and queues by the final status.
    const bool problems = problemCount_ != problemsBefore;
    // Runs on the mended status, so each element is counted and flagged by what it has become, not
    // by what was read.
    switch (r.Status) {
      case esMemorized:
        SetElementFlag(n, rfMemorized);
        ++memorizedCount_;
        break;
      case esDismissed:
        SetElementFlag(n, rfDismissed);
        ++dismissedCount_;
        break;
      case esDeleted:
        SetElementFlag(n, rfDeleted);
        ++deletedCount_;
        break;
      // Unknown statuses were turned into pending at the top, so they are counted here too.
      default:
        SetElementFlag(n, rfPending);
        ++pendingCount_;
        if (pendingMarks_.Present() && !pendingMarks_.Contains(n)) {
          ReportProblem("Element missing from the pending queue: #" + Describe(n));
          pendingMarks_.Add(n);
        }
        break;
    }
    // Deleted items are left out, since the result is compared with the header's Items.
    if (r.Status != esDeleted && r.Type == etItem) {
      ++itemCount_;
      if (r.Status == esMemorized) ++memorizedItemCount_;
    }
    if (problems || problemCount_ != problemsBefore) {
      // A deleted record with any fault is replaced as a whole by a fresh topic record with title
      // -1, so nothing of the old contents is written back.
      if (r.Status == esDeleted) {
        TItemInfo neutral{};
        NewElementRecord(neutral, etTopic);
        neutral.Status = esDeleted;
        neutral.Title = -1;
        r = neutral;
      }
      WriteElementData(n, r);
    }
    if (r.Status == esMemorized) {
      UpdateDistributions(r, -1);
      UpdateDistributions(r, +1);
    }
  } catch (const std::exception& e) {
    // The exception ends the work on this element only; the caller goes on with the next number.
    ReportException("Error recovering iteminfo data #" + Num(n), &e);
  }
}

// In the messages, "Expected" is what the header or a queue says and "Found" is what the pass
// counted. The count wins: header fields that disagree are overwritten, while queue sizes are only
// reported.
void TRDatabase::VerifyCounters() {
  try {
    auto wrong = [&](const std::string& what, long long expected, long long found) {
      ReportProblem("Wrong " + what + "\r\n   Expected: " + Num(expected) + "\r\n   " + "Found:    " + Num(found));
    };
    const std::int32_t pendingSize = PendingQueue() ? PendingQueue()->Count() : 0;
    if (pendingCount_ != pendingSize) wrong("pending element count", pendingSize, pendingCount_);
    DataRecord& h = Header();
    if (memorizedCount_ != h.Memorized) {
      wrong("memorized element count", h.Memorized, memorizedCount_);
      h.Memorized = memorizedCount_;
    }
    if (memorizedItemCount_ != h.MemorizedItems) {
      wrong("memorized items count", h.MemorizedItems, memorizedItemCount_);
      h.MemorizedItems = memorizedItemCount_;
    }
    if (itemCount_ != h.Items) {
      wrong("item count", h.Items, itemCount_);
      h.Items = itemCount_;
    }
    // The header stores no deleted count, so it is derived: 100 elements with a Total of 95 imply
    // 5 deleted. If 7 were counted, Total becomes 93.
    if (deletedCount_ != elementCount_ - h.Total) {
      ReportProblem("Wrong deleted element count\r\n   Expected: " + Num(elementCount_ - h.Total) + "\r\n   " +
                    "Found:    " + Num(deletedCount_) + "\r\n   " + "Last no:  " + Num(elementCount_) + "\r\n   " +
                    "Total:    " + Num(h.Total));
      h.Total = elementCount_ - deletedCount_;
    }
    const std::int32_t sum = pendingCount_ + memorizedCount_ + dismissedCount_;
    // Tested after Total has been brought into line with the deleted count, and only reported.
    if (h.Total != sum) wrong("element count", h.Total, sum);
    const std::int32_t prioritySize = PriorityQueue() ? PriorityQueue()->Count() : 0;
    // The priority queue is expected to hold one entry for each element that is not deleted; a
    // missing queue counts as size 0.
    if (prioritySize != elementCount_ - deletedCount_)
      ReportProblem("Wrong priority queue size\r\n   Expected: " + Num(elementCount_ - deletedCount_) + "\r\n   " +
                    "Found: " + Num(prioritySize));
  } catch (...) {
    ReportError("Error verifying item count");
  }
}

// Only reports; neither value is changed.
void TRDatabase::ReportCorrection(const std::string& label, double oldValue, double newValue) {
  if (oldValue == newValue) return;
  const char* format = DebuggingOption() ? "0.00000" : "0.0000";
  const std::string oldText = FormatFloat(format, oldValue);
  const std::string newText = FormatFloat(format, newValue);
  // The texts are compared as well, so a difference too small to print gives no line: 1.00001
  // against 1.00002 is silent with four decimals and reported with the five of the debugging
  // option.
  if (oldText != newText) ReportProblem(label + " has been corrected from " + oldText + " to " + newText);
}

}  // namespace qv
