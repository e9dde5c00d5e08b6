#include "scheduling/outstanding_sort.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <string>

#include "foundation/access_mode.h"
#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "platform/ini_file.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

// The entries of a list sorted by priority that are still to be drawn, as a Fenwick tree
// of ones: the k-th remaining entry is found and taken out in logarithmic time, so that
// drawing from a long list stays fast (deleting from the middle of an array would move
// the whole tail at every draw).
class TRemainingEntries {
 public:
  explicit TRemainingEntries(int n) : tree_(static_cast<std::size_t>(n) + 1) {
    for (int i = 1; i <= n; ++i) tree_[i] = i & -i;
    top_ = 1;
    while (top_ * 2 <= n) top_ *= 2;
  }

  // Takes the k-th remaining entry (1-based among those remaining); its 0-based index in
  // the original list.
  int Take(int k) {
    const int n = static_cast<int>(tree_.size()) - 1;
    int position = 0;
    for (int step = top_; step > 0; step /= 2) {
      const int next = position + step;
      if (next <= n && tree_[next] < k) {
        position = next;
        k -= tree_[next];
      }
    }
    for (int i = position + 1; i <= n; i += i & -i) --tree_[i];
    return position;
  }

 private:
  std::vector<int> tree_;
  int top_ = 1;
};

std::vector<std::int32_t> Entries(const TQueue& queue) {
  std::vector<std::int32_t> entries;
  entries.reserve(static_cast<std::size_t>(queue.Count()));
  for (int i = 1; i <= queue.Count(); ++i) entries.push_back(queue.GetElement(i));
  return entries;
}

}  // namespace

std::vector<std::int32_t> RandomizedDraw(const std::vector<std::int32_t>& sorted, double randomization) {
  const int n = static_cast<int>(sorted.size());
  std::vector<std::int32_t> drawn;
  drawn.reserve(sorted.size());
  if (n == 0) return drawn;
  TRemainingEntries remaining(n);
  TRandomSource& random = RandomSource();
  const double exponent = 1.0 / randomization;
  for (int j = 1; j <= n; ++j) {
    const int left = n - j + 1;
    // The chance of a random pick grows with the share of the list already drawn; the
    // first draw always takes the head.
    const double threshold = SafePower(static_cast<double>(j - 1) / n, exponent);
    int position = 1;
    const double u = random.RandomReal();
    if (u < threshold) {
      const double v = random.RandomReal();
      const double reach = SafePower(v, exponent);
      const double w = random.RandomReal();
      // Within 1..left whatever the exponent, so that no entry is ever lost or repeated.
      position = std::clamp(static_cast<int>(w * left * reach) + 1, 1, left);
    }
    drawn.push_back(sorted[static_cast<std::size_t>(remaining.Take(position))]);
  }
  return drawn;
}

std::vector<std::int32_t> InterleaveTopics(const std::vector<std::int32_t>& items,
                                           const std::vector<std::int32_t>& topics, double topicsPercent) {
  std::vector<std::int32_t> sequence;
  const std::size_t n = items.size() + topics.size();
  sequence.reserve(n);
  const double itemShare = 1 - topicsPercent / 100;
  std::size_t i = 0;
  std::size_t k = 0;
  while (sequence.size() < n) {
    bool takeItem = static_cast<double>(i) / static_cast<double>(i + k + 1) < itemShare;
    if (takeItem && i >= items.size()) takeItem = false;
    if (!takeItem && k >= topics.size()) takeItem = true;
    sequence.push_back(takeItem ? items[i++] : topics[k++]);
  }
  return sequence;
}

void SortByRandomizedPriority(TQueue& list, const std::function<bool(std::int32_t)>& isItem, double randomization,
                              double topicsPercent) {
  const int n = list.Count();
  if (n < 2) return;
  TQueue items;
  TQueue itemKeys;
  TQueue topics;
  TQueue topicKeys;
  for (int j = 1; j <= n; ++j) {
    const std::int32_t e = list.GetElement(j);
    // The highest priority (0 percent) gets 1,000,000, the lowest 0.
    const auto key = static_cast<std::int32_t>(RoundHalfEven((100 - GetPriority(e)) * 10000));
    if (isItem(e)) {
      items.AddElement(e, true);
      itemKeys.AddElement(key, true);
    } else {
      topics.AddElement(e, true);
      topicKeys.AddElement(key, true);
    }
  }
  if (items.Count() >= 2) items.SortQueue(itemKeys);
  if (topics.Count() >= 2) topics.SortQueue(topicKeys);
  const std::vector<std::int32_t> sequence = InterleaveTopics(
      RandomizedDraw(Entries(items), randomization), RandomizedDraw(Entries(topics), randomization), topicsPercent);
  // The list changes only now that the new order is complete: a failure on the way
  // leaves it as it was.
  list.Clear(true);
  for (std::size_t j = 0; j < sequence.size(); ++j) list.SetElement(static_cast<int>(j) + 1, sequence[j]);
}

void SortOutstanding(TDatabase& db, bool outstanding, double randomization, double topicsPercent) {
  try {
    if (outstanding) {
      TQueue* list = db.OutstandingQueue();
      const TQueue* items = db.OutstandingItems();
      if (!list || list->Count() < 2) return;
      SetHourglassCursor();
      SortByRandomizedPriority(
          *list, [items](std::int32_t e) { return items && items->Contains(e); }, randomization, topicsPercent);
      db.SaveQueues();
      TCollectionOptions& options = CollectionOptions();
      options.lastAutoSort = static_cast<std::uint16_t>(db.Today());
      if (AccessMode() != amRead)
        if (TIniFile* ini = db.CollectionIni()) ini->WriteInteger("Learning", "Last Auto-sort", options.lastAutoSort);
      return;
    }
    std::string folder;
    if (!GetSubsetsFolder(db, folder)) return;
    TQueue list(folder + "/review.sub", false);
    if (list.Count() < 2) return;
    SetHourglassCursor();
    {
      TElementFileScope scope(db);
      const std::int32_t count = db.GetElementCount();
      // An element beyond the collection has no record: it is sorted with the topics.
      SortByRandomizedPriority(
          list, [&db, count](std::int32_t e) { return e >= 1 && e <= count && db.GetElementType(e) == etItem; },
          randomization, topicsPercent);
    }
    list.Save();
  } catch (const std::exception& e) {
    ReportException("Error sorting repetitions", &e);
  } catch (...) {
    ReportException("Error sorting repetitions");
  }
}

void AutoSortRepetitions(TDatabase& db) {
  try {
    const TCollectionOptions& options = CollectionOptions();
    if (!options.autoSort) return;
    const TQueue* list = db.OutstandingQueue();
    if (!list || list->Count() == 0 || options.lastAutoSort == db.Today()) return;
    ShowPleaseWait("Auto sorting repetitions");
    SortOutstanding(db, true, options.zSorting, options.tSorting);
    // The sort at the open saved today's queue again: as the open's own files, it is on
    // the disk before the user's first command syncs.
    WaitForBackgroundForces();
    ShowPleaseWait("");
  } catch (const std::exception& e) {
    ReportException("Error auto-sorting repetitions", &e);
  } catch (...) {
    ReportException("Error auto-sorting repetitions");
  }
}

double PositionToRandomization(int position) {
  if (position >= 100) return 1000.0;
  if (position <= 0) return 0.001;
  const double s = std::sqrt(position / 100.0);
  return s > 0.5 ? (s - 0.5) * 19 * 2 + 1 : s + 0.5;
}

int RandomizationToPosition(double randomization) {
  if (randomization >= 20) return 100;
  if (!(randomization > 0.5)) return 0;
  const double s = randomization > 1 ? (randomization - 1) / 38 + 0.5 : randomization - 0.5;
  return static_cast<int>(RoundHalfEven(s * s * 100));
}

}  // namespace qv
