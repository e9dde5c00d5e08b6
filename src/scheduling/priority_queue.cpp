#include "scheduling/priority_queue.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/records.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

TPriorityQueueBinding gBinding;

std::string Describe(std::int32_t element) {
  if (gBinding.database) return gBinding.database->DescribeElement(element);
  return "Element #" + std::to_string(element);
}

// Any percent, NaN included, as one of 0..100.
double ClampPercent(double p) {
  if (!(p >= 0)) return 0;
  return std::min(p, 100.0);
}

// The key that orders an element when the queue is built from the element records:
// larger keys come first.
std::int32_t GenerationKey(const TItemInfo& r, std::uint8_t defaultForgettingIndex) {
  const double fi = r.ForgettingIndex == 0 ? defaultForgettingIndex : r.ForgettingIndex;
  const double interval = r.Interval == 0 ? 10000 : r.Interval;
  const double aFactor = r.AFactor / 1000.0;
  const bool item = r.Type == etItem;
  double p = 0;
  if (item) {
    p = (fi - 3) / 17;
    p *= p;
  } else {
    // A damaged A-Factor below the lowest one counts as the lowest.
    p = std::sqrt(std::max(0.0, (aFactor - 1.01) / 0.99));
  }
  double key = 100000 - 100000 * p + r.Postpones + 15.0 * r.Repetitions;
  key += item ? interval : -2 * interval;
  if (r.Status != esMemorized) key -= 200000;
  if (!item) key -= 3200;
  key = std::clamp(key, double(std::numeric_limits<std::int32_t>::min()),
                   double(std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int32_t>(RoundHalfEven(key));
}

}  // namespace

void AttachPriorityQueue(const TPriorityQueueBinding& binding) {
  gBinding = binding;
  SetPriorityQueue(binding.queue);
}

void DetachPriorityQueue() {
  gBinding = TPriorityQueueBinding{};
  SetPriorityQueue(nullptr);
}

TQueue* CollectionPriorityQueue() { return gBinding.queue; }

std::string PriorityQueueFile(const TDatabase& db) { return db.CollectionFile("info/priority.sub"); }

double GetPriority(std::int32_t element) {
  TQueue* queue = gBinding.queue;
  if (!queue) return 0;
  const int n = queue->Count();
  if (n < 2) return 0;
  const int k = element > 0 ? queue->GetPosition(element) : 0;
  if (k == 0) {
    if (element <= 0) return 0;
    // Elements that do not exist are kept out of the queue rather than put first.
    if (gBinding.database && !gBinding.database->ElementExists(element)) return 0;
    ReportError("Element missing from the priority queue\r\n" + Describe(element) +
                "\r\n\r\nSetting the maximum priority!");
    SetPriority(element, 0);
    return 0;
  }
  return double(k - 1) / double(n - 1) * 100;
}

void SetPriority(std::int32_t element, double percent) {
  TQueue* queue = gBinding.queue;
  if (!queue || element <= 0) return;
  const double p = ClampPercent(percent);
  // The count once the element has left the queue.
  const int n = queue->Count() - (queue->Contains(element) ? 1 : 0);
  const int position = p == 100 ? n + 1 : static_cast<int>(RoundHalfEven(p / 100 * n)) + 1;
  queue->MoveTo(element, position);
  if (gBinding.changeCounter) ++*gBinding.changeCounter;
}

void SetLowestPriority(const std::vector<std::int32_t>& elements) {
  TQueue* queue = gBinding.queue;
  if (!queue || elements.empty()) return;
  // Each element ends up behind every other; one moved twice stands where its last move
  // put it.
  std::vector<std::int32_t> order;
  order.reserve(elements.size());
  std::vector<std::int32_t> seen(elements);
  std::sort(seen.begin(), seen.end());
  std::vector<bool> placed(seen.size(), false);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (*it <= 0) continue;
    const auto at = static_cast<std::size_t>(std::lower_bound(seen.begin(), seen.end(), *it) - seen.begin());
    if (placed[at]) continue;
    placed[at] = true;
    order.push_back(*it);
  }
  std::reverse(order.begin(), order.end());
  const bool autoSave = queue->IsAutoSave();
  queue->SetAutoSave(false);
  queue->RemoveElements(order);
  for (const std::int32_t element : order) {
    queue->AddElement(element, true);
    if (gBinding.changeCounter) ++*gBinding.changeCounter;
  }
  queue->SetAutoSave(autoSave);
  queue->AutoSave();
}

double ScalePriority(std::int32_t element, std::int32_t oldInterval, std::int32_t newInterval, bool gentle,
                     bool dry) {
  double p = 0;
  try {
    p = GetPriority(element);
    // An old interval of 0 counts as 1 day. Intervals are never negative; should one
    // be, it counts as the shortest, so the change stays within its bounds.
    const double a = std::max<std::int32_t>(oldInterval, 1);
    const double b = std::max<std::int32_t>(newInterval, 0);
    if (a == b) return p;
    // The change in percent of the priority: at most 40, or 8 when gentle.
    double change = (1 - std::min(a, b) / std::max(a, b)) * 40;
    if (gentle) change /= 5;
    if (b < a) {
      p = p * (100 - change) / 100;
    } else {
      p = p / ((100 - change) / 100);
    }
    // The result is the priority the element gets, which never passes 100.
    p = ClampPercent(p);
    if (!dry) SetPriority(element, p);
    return p;
  } catch (const std::exception&) {
    ReportError("Error modying priority at " + Describe(element));
    return p;
  }
}

double StepPriority(std::int32_t length, double parentPriority) {
  try {
    const double k = double(length) - 280;
    const double p = parentPriority;
    double lo = 0.5 * p + 0.9;
    const double mid = 0.75 * p + 1.3;
    double hi = 1.15 * p + 2;
    lo *= 0.9 + 0.1 * RandomSource().RandomReal();
    hi *= 1 + 0.1 * RandomSource().RandomReal();
    lo = std::min(lo, mid);
    hi = std::max(hi, mid);
    double result = k >= 0 ? mid + (hi - mid) * k / (k + 800) : mid - (mid - lo) * (-k) / (-k + 20);
    return ClampPercent(result);
  } catch (const std::exception&) {
    ReportError("Error modifying priority: " + FormatFloat("0.000", parentPriority));
    return parentPriority;
  }
}

std::uint8_t PriorityToLevel(double percent) {
  if (!(percent >= 0.0001)) return 1;
  const double level = std::min(20 * std::pow(percent / 100, 0.25), 20.0);
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(RoundHalfEven(level), 1, 20));
}

double LevelToPriority(std::uint8_t level) { return 100 * std::pow(level / 20.0, 4); }

void GeneratePriorityQueue(TDatabase& db) {
  const std::string path = PriorityQueueFile(db);
  if (path.empty() || FileFound(path)) return;
  try {
    const std::int32_t count = db.GetElementCount();
    const std::uint8_t defaultForgettingIndex = db.Header().DefaultForgettingIndex;
    TProgressBox box;
    box.Start("Upgrading to Quelvaron 2006: Generating Priority Queue", count);
    // The keys go into a queue of their own bound to temp/priority.ord without auto-save
    // (in memory only when the temp folder cannot be made); an older file there is not read.
    std::string temp;
    const std::string keysPath = GetTempFolder(db, temp) ? temp + "/priority.ord" : std::string();
    {
      TQueue queue(path, true);
      TQueue keys(keysPath, false, false, false);
      keys.Clear(false);
      bool opened = false;
      db.OpenElementFile(opened);
      for (std::int32_t i = 1; i <= count; ++i) {
        if (box.Break()) break;
        if (i % 100 == 0) box.ShowDone(i);
        TItemInfo record{};
        db.ReadElementData(i, record);
        if (record.Status == esDeleted) {
          queue.SetElement(i, 0);
          keys.SetElement(i, -1000000);
        } else {
          queue.SetElement(i, i);
          keys.SetElement(i, GenerationKey(record, defaultForgettingIndex));
        }
      }
      db.CloseElementFile(opened);
      queue.SortQueue(keys);
      queue.RemoveZeros();
      // Both queues are freed: the keys' queue writes its file, and the auto-save of the
      // other writes priority.sub.
      keys.Save();
    }
    box.Finish();
  } catch (const std::exception& e) {
    ReportException("Error generating priority queue", &e);
  }
}

}  // namespace qv
