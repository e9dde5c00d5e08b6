// The two passes of the basic checkup that look at every record, over runs of records on
// several threads: in a collection of millions nearly every record is whole, and checking
// it costs a few comparisons, where the record-by-record checks cost a call per field and
// a random read per link. Only what the record-by-record checks would find fault with is
// left to them, in the order they would have met it; what they would have counted is
// counted here, so the report, the records and the header come out as theirs do.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "collection/collection_options.h"
#include "collection/repair.h"
#include "foundation/folders.h"
#include "foundation/parallel_parts.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "scheduling/optimization_record.h"

namespace qv {

TRepairRuns& RepairRuns() {
  static TRepairRuns runs;
  return runs;
}

namespace {

// Records read at once by a thread.
constexpr std::int32_t kPiece = 4096;
// A thread for each so many elements, up to eight.
int ThreadsFor(std::int64_t elements) { return PartsFor(elements, RepairRuns().elementsPerThread); }

// What the element check counts of the records it finds whole.
struct TWholeRecords {
  std::int32_t pending = 0;
  std::int32_t memorized = 0;
  std::int32_t memorizedItems = 0;
  std::int32_t dismissed = 0;
  std::int32_t deleted = 0;
  std::int32_t items = 0;
  std::int32_t firstMemorized = INT32_MAX;
  // Sums of the memorized elements' values that the header keeps averages of.
  double itemBurden = 0;
  double topicBurden = 0;
  double repetitions = 0;
  double interval = 0;
  double lastRepetition = 0;
  double lapses = 0;
  double aFactor = 0;
  double forgettingIndex = 0;
  std::int64_t itemAFactor[20]{};
  std::int64_t topicAFactor[20]{};
  std::int64_t itemRepetitions[20]{};
  std::int64_t topicRepetitions[20]{};
  std::int64_t itemInterval[13]{};
  std::int64_t topicInterval[13]{};
  std::int64_t itemLapses[15]{};
  // Memorized elements by the day of their next repetition.
  std::vector<std::int32_t> itemsPerDay;
  std::vector<std::int32_t> topicsPerDay;
  // The records left to the record-by-record check, in order, and the first record of
  // the run at hand that was not read.
  std::vector<std::int32_t> others;
  std::int32_t reached = 0;
};

// What the check of a record compares it with.
struct TRecordContext {
  std::int16_t today = 0;
  std::int32_t textMembers = -1;  // -1: no text registry
  std::int64_t componentFileSize = 0;
  const std::int32_t* schedule = nullptr;  // the date of element n at n - 1
  std::int32_t scheduleCount = 0;
  const std::vector<bool>* pending = nullptr;  // nullptr: no such queue
  const std::vector<bool>* outstanding = nullptr;
  const std::vector<bool>* outstandingItems = nullptr;
  const std::vector<bool>* outstandingTopics = nullptr;
  std::uint8_t defaultForgettingIndex = 0;
};

// Counts the record when RecoverElement would find nothing in it to say or mend, and
// gives its flag; 0 (nothing counted) otherwise. The checks are RecoverElement's, in
// the form they take for a record that passes them; the date of the last repetition
// is left to it whenever it lies after tomorrow, whatever came before.
std::int32_t CountWholeRecord(const TRecordContext& c, std::int32_t n, const TItemInfo& r, std::uint8_t nodeDeleted,
                              TWholeRecords& w) {
  if (r.Type > etTask || r.Status > esDeleted) return 0;
  const bool deleted = r.Status == esDeleted;
  const bool memorized = r.Status == esMemorized;
  if (deleted && n == 1) return 0;
  if ((nodeDeleted != 0) != deleted) return 0;
  if (deleted && (r.Title != -1 || r.Interval != 0 || r.Repetitions != 0 || r.Lapses != 0 || r.LastRepetition != 0 ||
                  r.FirstGrade != kNoGrade))
    return 0;
  if ((r.Status == esPending || r.Status == esDismissed) &&
      (r.Interval != 0 || r.Repetitions != 0 || r.Lapses != 0 || r.FirstGrade != kNoGrade))
    return 0;
  const std::int32_t next = std::int32_t{r.LastRepetition} + r.Interval;
  const std::int32_t found = n <= c.scheduleCount ? c.schedule[n - 1] : 0;
  if (found != next && (memorized || found != 0)) return 0;
  // Until an element before it is counted as memorized, the record of one that is not
  // reads with no last repetition: the date it is compared with is then 0.
  if (!memorized && r.LastRepetition != 0 && found != 0) return 0;
  if (memorized && (r.Interval == 0 || r.Repetitions == 0)) return 0;
  if (r.Lapses != 0 && r.Type != etItem) return 0;
  if (r.LastRepetition > c.today + 1) return 0;
  if (r.Interval > 21900 || next > 36500) return 0;
  if (r.Type == etItem && r.AFactor < 1200) return 0;
  if (r.Type == etTopic && r.AFactor < 1010) return 0;
  const bool item = r.Type == etItem;
  if (memorized) {
    if (r.UFactor < 1000 || r.UFactor > 60000) return 0;
    if (r.Repetitions == 1 && r.Interval <= 60 && r.UFactor != r.Interval * 1000) return 0;
    // The A-Factor distribution refuses a factor below 1.
    if (r.AFactor < 1000) return 0;
    const bool due = c.today >= next;
    if (c.outstanding != nullptr && (*c.outstanding)[static_cast<std::size_t>(n)] != due) return 0;
    const std::vector<bool>* part = item ? c.outstandingItems : c.outstandingTopics;
    if (part != nullptr && (*part)[static_cast<std::size_t>(n)] != due) return 0;
  }
  if (c.textMembers >= 0 && (r.Title > c.textMembers || r.Title < -1)) return 0;
  if (r.ComponentPosition >= 0 && r.ComponentPosition > c.componentFileSize) return 0;
  if (r.ComponentLength > 40400) return 0;
  if (!deleted && ((r.ComponentLength == 0 && r.ComponentPosition != -1) ||
                   (r.ComponentPosition == -1 && r.ComponentLength != 0)))
    return 0;
  if (r.Status == esPending && c.pending != nullptr && !(*c.pending)[static_cast<std::size_t>(n)]) return 0;

  if (!deleted && item) ++w.items;
  switch (r.Status) {
    case esMemorized:
      break;
    case esDismissed:
      ++w.dismissed;
      return rfDismissed;
    case esDeleted:
      ++w.deleted;
      return rfDeleted;
    default:
      ++w.pending;
      return rfPending;
  }
  ++w.memorized;
  if (item) ++w.memorizedItems;
  w.firstMemorized = std::min(w.firstMemorized, n);
  CountOnDay(item ? w.itemsPerDay : w.topicsPerDay, next);
  (item ? w.itemBurden : w.topicBurden) += 1.0 / r.Interval;
  w.repetitions += r.Repetitions;
  w.interval += r.Interval;
  w.lastRepetition += r.LastRepetition;
  if (item) {
    w.lapses += r.Lapses;
    w.aFactor += r.AFactor / 1000.0;
    w.forgettingIndex += r.ForgettingIndex != 0 ? r.ForgettingIndex : c.defaultForgettingIndex;
  } else {
    // A topic counts as an element that never lapses, at A-Factor 3.0 and 10 percent.
    w.aFactor += 3.0;
    w.forgettingIndex += 10;
  }
  ++(item ? w.itemAFactor : w.topicAFactor)[AFactorCategory(item ? 1 : 0, r.AFactor / 1000.0) - 1];
  ++(item ? w.itemInterval : w.topicInterval)[ComputeIntervalCategory(r.Interval) - 1];
  const int repetitions = r.Repetitions;
  const int lapses = r.Lapses;
  ++(item ? w.itemRepetitions : w.topicRepetitions)[(repetitions < 20 ? repetitions : 20) - 1];
  if (item) ++w.itemLapses[lapses < 14 ? lapses : 14];
  return rfMemorized;
}

// Adds the counts to a distribution of the header (packed 16-bit counts); a count stays
// at 65535 once there, as one element at a time would leave it.
void AddToDistribution(DataRecord& h, std::size_t offset, const std::int64_t* counts, int categories) {
  auto* slots = reinterpret_cast<unsigned char*>(&h) + offset;
  for (int k = 0; k < categories; ++k) {
    std::uint16_t count = 0;
    std::memcpy(&count, slots + 2 * k, sizeof count);
    count = static_cast<std::uint16_t>(std::min<std::int64_t>(std::int64_t{count} + counts[k], 65535));
    std::memcpy(slots + 2 * k, &count, sizeof count);
  }
}

void AddPerDay(std::vector<std::int32_t>& into, const std::vector<std::int32_t>& from) {
  std::size_t used = from.size();
  while (used > 0 && from[used - 1] == 0) --used;
  if (used > into.size()) into.resize(used, 0);
  for (std::size_t d = 0; d < used; ++d) into[d] += from[d];
}

}  // namespace

bool TRDatabase::RecoverElementsInRuns() {
  if (!RepairRuns().allowed || !RepairRunning()) return false;
  if (GetElementCount() < elementCount_ || GetNodeCount() < elementCount_) return false;
  TRecordContext c;
  for (auto [marks, into] : {std::pair{&pendingMarks_, &c.pending}, std::pair{&outstandingMarks_, &c.outstanding},
                             std::pair{&outstandingItemMarks_, &c.outstandingItems},
                             std::pair{&outstandingTopicMarks_, &c.outstandingTopics}}) {
    if (!marks->Present()) continue;
    *into = marks->Marks();
    if (*into == nullptr) return false;
  }
  if (!ElementFile().BeginRunReads() || !ContentsFile().BeginRunReads()) return false;
  c.today = Today();
  if (TRegistry* text = GetRegistry(rkText)) c.textMembers = text->GetMemberCount();
  c.componentFileSize = GetComponentFileSize();
  c.defaultForgettingIndex = Header().DefaultForgettingIndex;

  const int parts = ThreadsFor(elementCount_);
  std::vector<TWholeRecords> whole(static_cast<std::size_t>(parts));
  TQueue* schedule = Schedule();
  // What the runs counted joins the header and the counts of the records checked one by
  // one. The header's averages are kept over the number of memorized elements counted,
  // whatever their order, so this may come at any time; but the check of a record looks
  // at whether any element before it is counted as memorized (the header's count not 0),
  // so it comes before the first record checked on its own that follows an element
  // counted memorized here, and at the end.
  std::int32_t firstMemorized = INT32_MAX;
  bool unfolded = false;
  const auto fold = [&] {
    unfolded = false;
    DataRecord& h = Header();
    for (TWholeRecords& w : whole) {
      pendingCount_ += w.pending;
      memorizedCount_ += w.memorized;
      memorizedItemCount_ += w.memorizedItems;
      dismissedCount_ += w.dismissed;
      deletedCount_ += w.deleted;
      itemCount_ += w.items;
      AddPerDay(itemsPerDay_, w.itemsPerDay);
      AddPerDay(topicsPerDay_, w.topicsPerDay);
      if (w.memorized > 0) {
        try {
          const double before = h.Memorized;
          const double all = before + w.memorized;
          const auto join = [&](Real48& average, double total) {
            if (!StoreReal48(average, (Real48ToDouble(average) * before + total) / all))
              throw std::range_error("Value out of range");
          };
          join(h.AverageRepetitions, w.repetitions);
          join(h.AverageInterval, w.interval);
          join(h.AverageLastRepetition, w.lastRepetition);
          join(h.AverageLapses, w.lapses);
          join(h.AverageAFactor, w.aFactor);
          join(h.AverageForgettingIndex, w.forgettingIndex);
          if (!StoreReal48(h.ItemBurden, Real48ToDouble(h.ItemBurden) + w.itemBurden) ||
              !StoreReal48(h.TopicBurden, Real48ToDouble(h.TopicBurden) + w.topicBurden))
            throw std::range_error("Value out of range");
        } catch (const std::exception& e) {
          ReportException("Error updating learning parameters", &e);
        }
        AdjustHeaderCount(h.Memorized, w.memorized);
        AdjustHeaderCount(h.MemorizedItems, w.memorizedItems);
        AddToDistribution(h, offsetof(DataRecord, ItemAFactorDistribution), w.itemAFactor, 20);
        AddToDistribution(h, offsetof(DataRecord, TopicAFactorDistribution), w.topicAFactor, 20);
        AddToDistribution(h, offsetof(DataRecord, ItemRepetitionsDistribution), w.itemRepetitions, 20);
        AddToDistribution(h, offsetof(DataRecord, TopicRepetitionsDistribution), w.topicRepetitions, 20);
        AddToDistribution(h, offsetof(DataRecord, ItemIntervalDistribution), w.itemInterval, 13);
        AddToDistribution(h, offsetof(DataRecord, TopicIntervalDistribution), w.topicInterval, 13);
        AddToDistribution(h, offsetof(DataRecord, ItemLapsesDistribution), w.itemLapses, 15);
      }
      // Counted now: the part starts again from nothing (its list of records to check
      // and how far its reads came stay).
      std::vector<std::int32_t> others = std::move(w.others);
      const std::int32_t reached = w.reached;
      w = TWholeRecords{};
      w.others = std::move(others);
      w.reached = reached;
    }
  };
  const std::int32_t runElements = std::max(RepairRuns().runElements, 1);
  for (std::int32_t first = 1; first <= elementCount_ && !cancelled_; first += runElements) {
    const std::int32_t last = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{first} + runElements - 1, elementCount_));
    // The schedule's slots are looked up afresh: the checks of the run before may have
    // grown it.
    c.schedule = schedule != nullptr ? schedule->Array().Slots() : nullptr;
    c.scheduleCount = schedule != nullptr ? schedule->Count() : 0;
    const std::int64_t span = std::int64_t{last} - first + 1;
    RunParts(parts, [&](int k) {
      TWholeRecords& w = whole[static_cast<std::size_t>(k)];
      w.others.clear();
      const std::int32_t from = static_cast<std::int32_t>(first + span * k / parts);
      const std::int32_t to = static_cast<std::int32_t>(first + span * (k + 1) / parts);
      w.reached = from;
      std::vector<TItemInfo> records(kPiece);
      std::vector<TContentsNode> nodes(kPiece);
      for (std::int32_t n = from; n < to; n += kPiece) {
        const std::int32_t count = std::min(kPiece, to - n);
        if (!ElementFile().ReadRun(n - 1, count, records.data()) || !ContentsFile().ReadRun(n - 1, count, nodes.data()))
          return;
        for (std::int32_t i = 0; i < count; ++i) {
          const std::int32_t flag = CountWholeRecord(c, n + i, records[static_cast<std::size_t>(i)],
                                                     nodes[static_cast<std::size_t>(i)].Deleted, w);
          if (flag != 0)
            flags_[static_cast<std::size_t>(n + i - 1)] |= flag;
          else
            w.others.push_back(n + i);
        }
        w.reached = n + count;
      }
    });
    unfolded = true;
    for (int k = 0; k < parts && !cancelled_; ++k) {
      const TWholeRecords& w = whole[static_cast<std::size_t>(k)];
      firstMemorized = std::min(firstMemorized, w.firstMemorized);
      const auto check = [&](std::int32_t n) {
        if (unfolded && firstMemorized < n) fold();
        RecoverElement(n);
      };
      for (std::size_t i = 0; i < w.others.size() && !(i % 50 == 49 && PollCancel()); ++i) check(w.others[i]);
      // A run that could not be read is checked record by record from where its reads
      // stopped, where the failure is reported as it comes.
      const std::int32_t to = static_cast<std::int32_t>(first + span * (k + 1) / parts);
      for (std::int32_t n = w.reached; n < to && !cancelled_; ++n) {
        if ((n - w.reached) % 50 == 49 && PollCancel()) break;
        check(n);
      }
    }
    progressPosition_ += span;
    ShowPosition();
    PollCancel();
  }
  fold();
  return true;
}

bool TRDatabase::TreeFoundWhole() {
  const char* image = ContentsFile().BatchRecords();
  const std::int32_t count = elementCount_;
  if (!RepairRuns().allowed || image == nullptr || count < 1 || GetNodeCount() != count) return false;
  if (static_cast<std::int64_t>(flags_.size()) < count || PollCancel()) return false;
  // The root is never deleted; a root the element check could not bring back is the walk's.
  if ((flags_[0] & rfDeleted) != 0) return false;
  // A list longer than this is reported by the walk (as a list too long to follow, or
  // as a branch with many children).
  const std::int32_t mostChildren = std::min<std::int32_t>(kMostChildren, CollectionOptions().childrenLimit);
  const auto node = [image](std::int32_t n) {
    TContentsNode x;
    std::memcpy(&x, image + std::size_t{sizeof(TContentsNode)} * static_cast<std::size_t>(n - 1), sizeof x);
    return x;
  };
  const auto deleted = [this](std::int32_t n) { return (flags_[static_cast<std::size_t>(n - 1)] & rfDeleted) != 0; };
  const auto link = [count](std::int32_t l, std::int32_t n) { return l >= 0 && l <= count && l != n; };
  // Each node that is not deleted: its links in range, its children list followed from
  // the first child to the last with every child pointing back at it and at the child
  // before, and its counts those of the list. Then every node but the root lies in one
  // list (the lists hold as many as there are such nodes, and a node lies in no list but
  // its parent's), and the counts leave no room for a cycle: the tree is whole.
  struct TPart {
    std::int64_t live = 0;
    std::int64_t listed = 0;
    bool whole = true;
  };
  const int parts = ThreadsFor(count);
  std::vector<TPart> found(static_cast<std::size_t>(parts));
  RunParts(parts, [&](int k) {
    TPart& part = found[static_cast<std::size_t>(k)];
    const std::int32_t from = static_cast<std::int32_t>(1 + std::int64_t{count} * k / parts);
    const std::int32_t to = static_cast<std::int32_t>(1 + std::int64_t{count} * (k + 1) / parts);
    for (std::int32_t n = from; n < to && part.whole; ++n) {
      const TContentsNode x = node(n);
      if ((x.Deleted != 0) != deleted(n)) {
        part.whole = false;
        break;
      }
      if (x.Deleted != 0) continue;
      ++part.live;
      const bool root = n == 1;
      if (!link(x.Parent, n) || !link(x.FirstChild, n) || !link(x.LastChild, n) || !link(x.PreviousSibling, n) ||
          !link(x.NextSibling, n) || (root ? x.Parent != 0 || x.PreviousSibling != 0 || x.NextSibling != 0 : x.Parent == 0) ||
          x.Children < 0 || x.Children > mostChildren || x.Descendants < 0 || (x.FirstChild == 0) != (x.Children == 0) ||
          (x.LastChild == 0) != (x.Children == 0)) {
        part.whole = false;
        break;
      }
      part.listed += x.Children;
      std::int32_t k = 0;
      std::int32_t previous = 0;
      std::int64_t descendants = 0;
      for (std::int32_t c = x.FirstChild; c != 0 && part.whole;) {
        if (++k > x.Children || !link(c, n) || c == 0 || deleted(c)) {
          part.whole = false;
          break;
        }
        const TContentsNode child = node(c);
        if (child.Deleted != 0 || child.Parent != n || child.PreviousSibling != previous) part.whole = false;
        descendants += std::int64_t{child.Descendants} + 1;
        previous = c;
        c = child.NextSibling;
      }
      if (!part.whole || k != x.Children || previous != x.LastChild || descendants != x.Descendants) {
        part.whole = false;
        break;
      }
    }
  });
  std::int64_t live = 0;
  std::int64_t listed = 0;
  bool whole = true;
  for (const TPart& part : found) {
    live += part.live;
    listed += part.listed;
    whole = whole && part.whole;
  }
  whole = whole && listed == live - 1;
  // Every node that is not deleted is reached, as the walk would have flagged it (here,
  // once the threads are done: they read the flags of each other's nodes).
  if (whole)
    for (std::int32_t n = 1; n <= count; ++n)
      if (!deleted(n)) flags_[static_cast<std::size_t>(n - 1)] |= rfVisited;
  return whole;
}

}  // namespace qv
