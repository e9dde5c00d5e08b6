/*
 * Combines and sorts lists of element numbers kept in files. Each routine loads both inputs into
 * queues, checks that the loads succeeded, builds its outcome in memory and saves it as the last
 * step. Exceptions on that path end in the routine's own catch block, which reports an error, so
 * callers get no failure value back. Queue positions count from 1.
 */
#include "foundation/subset_files.h"

#include <stdexcept>
#include <unordered_map>

#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// An input list that could not be read ends the routine before anything is written.
void RequireLoaded(const TQueue& queue) {
  // A failed load is a flag on the queue, not an exception; throwing here brings it to the
  // caller's catch block.
  if (queue.LoadFailed()) throw std::runtime_error("Cannot read " + queue.FileName());
}

}  // namespace

void SortSubsetFile(const std::string& subsetFile, const std::string& keyFile) {
  try {
    if (FileSizeOf(subsetFile) != FileSizeOf(keyFile)) ReportBug("Ordinal and Subset filesize mismatch in SortSubsetFile");
    TQueue subset(subsetFile, false);
    TQueue keyList(keyFile, false);
    RequireLoaded(subset);
    RequireLoaded(keyList);
    // Keys at the subset's positions; a position beyond the key list reads key 0.
    TQueue keys;
    // The keys are copied into a list of exactly the subset's length, since the key file may be
    // longer or shorter.
    keys.SetCount(subset.Count());
    for (int i = 1; i <= subset.Count(); ++i) keys.SetElement(i, keyList.GetElement(i));
    subset.SortQueue(keys);
    subset.SaveToFile(subsetFile);
  } catch (const std::exception&) {
    ReportError("Cannot sort subset");
  }
}

void SubtractSubsetFiles(const std::string& first, const std::string& second, const std::string& result) {
  try {
    TQueue a(first, false);
    TQueue b(second, false);
    RequireLoaded(a);
    RequireLoaded(b);
    // Each occurrence in the second list takes away the earliest remaining occurrence in
    // the first, as removing them one by one would; done in one pass.
    std::unordered_map<std::int32_t, int> toRemove;
    for (int i = 1; i <= b.Count(); ++i) ++toRemove[b.GetElement(i)];
    TQueue list;
    for (int i = 1; i <= a.Count(); ++i) {
      const std::int32_t element = a.GetElement(i);
      const auto it = toRemove.find(element);
      // The count says how many occurrences are still to be dropped. With 1 2 1 3 1 minus 1 1, the
      // first two 1s use up the count and 2 3 1 remains; duplicates in the first list are kept.
      if (it != toRemove.end() && it->second > 0) {
        --it->second;
        continue;
      }
      list.AddElement(element, true);
    }
    list.SaveToFile(result);
  } catch (const std::exception&) {
    ReportError("Cannot substract subsets");
  }
}

void IntersectSubsetFiles(const std::string& first, const std::string& second, const std::string& result) {
  try {
    TQueue a(first, false);
    TQueue b(second, false);
    RequireLoaded(a);
    RequireLoaded(b);
    TQueue list;
    // Walking the second list gives the result its order; the false flag leaves out an element
    // that is already there.
    for (int i = 1; i <= b.Count(); ++i) {
      const std::int32_t element = b.GetElement(i);
      if (a.Contains(element)) list.AddElement(element, false);
    }
    list.SaveToFile(result);
  } catch (const std::exception&) {
    ReportError("Cannot intersect subsets");
  }
}

void AddSubsetFiles(const std::string& first, const std::string& second, const std::string& result) {
  try {
    TQueue a(first, false);
    TQueue b(second, false);
    RequireLoaded(a);
    RequireLoaded(b);
    // The first queue itself becomes the result: 1 2 and 2 3 give 1 2 3.
    a.AddQueue(b, false);
    a.SaveToFile(result);
  } catch (const std::exception&) {
    ReportError("Cannot add subsets");
  }
}

void IntersperseSubsetFiles(const std::string& first, const std::string& second, const std::string& result,
                            double ratio) {
  try {
    TQueue a(first, false);
    TQueue b(second, false);
    RequireLoaded(a);
    RequireLoaded(b);
    TQueue list;
    // This equals 1 / (ratio + 1). A ratio of 3 gives 0.25, so a draw above it, three times in
    // four, takes from the first list.
    const double threshold = 1 - ratio / (ratio + 1);
    int i = 1;
    int j = 1;
    while (i <= a.Count() && j <= b.Count()) {
      const double u = RandomSource().RandomReal();
      // Just the chosen list's index advances, which keeps each list in its own order.
      list.AddElement(u > threshold ? a.GetElement(i++) : b.GetElement(j++), false);
    }
    // At most one list has elements left here, and they follow without further draws.
    for (; i <= a.Count(); ++i) list.AddElement(a.GetElement(i), false);
    for (; j <= b.Count(); ++j) list.AddElement(b.GetElement(j), false);
    list.SaveToFile(result);
  } catch (const std::exception&) {
    ReportError("Cannot intersperse a subset");
  }
}

}  // namespace qv
