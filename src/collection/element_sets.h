// Element sets: the elements that one browser shows, that a random test goes through or
// that a rescheduling spreads over a period. A set is an in-memory list of element
// numbers (duplicates allowed) of one browser kind; FillOut fills it from the
// collection's queues, a subset file, a range of element numbers, the visit history or
// a scan of every element record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/queue.h"

namespace qv {

class TDatabase;

// The kinds of set that FillOut fills itself; the others (7, 8, 9, 11, 20 and above) are
// filled by their callers.
enum TBrowserKind : std::uint8_t {
  bkElements = 0,
  bkPending = 1,
  bkDrill = 2,
  bkPriority = 3,
  bkOutstanding = 4,
  bkTopics = 5,
  bkItems = 6,
  bkTasks = 10,
  bkDismissed = 12,
  bkMemorized = 13,
  bkFiltered = 14,
  bkLeeches = 15,
  bkSemiLeeches = 16,
  bkSubset = 17,
  bkRange = 18,
  bkHistory = 19,
};

// Which elements a set of a kind holds: the day range and outstanding kind (0 all,
// 1 items, 2 topics) of kind 4, the element range of kind 18, the file of kind 17.
struct TBrowserParameters {
  std::uint16_t dayFrom = 0;
  std::uint16_t dayTo = 0;
  std::uint8_t outstandingKind = 0;
  std::int32_t firstElement = 0;
  std::int32_t lastElement = 0;
  std::string subsetFile;
};

// The program-wide parameters with every field zero or empty, for sets that need none.
const TBrowserParameters& DefaultBrowserParameters();

class TItems {
 public:
  TItems(TDatabase& db, std::uint8_t kind);
  TItems(const TItems&) = delete;
  TItems& operator=(const TItems&) = delete;

  std::uint8_t Kind() const { return kind_; }
  const TBrowserParameters& Parameters() const { return parameters_; }
  TQueue& Elements() { return elements_; }
  const TQueue& Elements() const { return elements_; }

  // Copies the parameters and fills the set by its kind; "Error filling out element array"
  // on a failure (the set keeps what was filled).
  void FillOut(const TBrowserParameters& parameters);
  int Count() const { return elements_.Count(); }
  // The element at a 1-based position (0 outside the set).
  std::int32_t GetElement(int position) const { return elements_.GetElement(position); }
  void SetElement(int position, std::int32_t element) { elements_.SetElement(position, element); }
  // The first position of the element; 0 when absent.
  int IndexOfElement(std::int32_t element) const { return elements_.GetPosition(element); }
  // Sorts the set by the parallel keys, largest key first.
  void SortBy(TQueue& keys);
  // A random position whose element is not deleted and that is not `excluded`; 0 for an
  // empty set or after 200 vain draws.
  int RandomPosition(int excluded);
  // A random element other than `excluded` (taken out of the set with `remove`); 0 after
  // 50 vain draws.
  std::int32_t RandomElement(std::int32_t excluded, bool remove);
  // The set becomes a copy of the list / the subset file's elements.
  void FillOutFromQueue(const TQueue& list);
  void FillOutFromFile(const std::string& subsetFile);
  // Spreads the set over the target days (collection days), after asking; the elements
  // moved before a cancel stay moved.
  void Reschedule(std::uint16_t fromFirst, std::uint16_t fromLast, std::uint16_t toFirst, std::uint16_t toLast);

 private:
  void ScanRecords();
  void FillRange();
  void FillOutstanding();
  bool Matches(std::int32_t n, const struct TItemInfo& record);

  TDatabase& db_;
  std::uint8_t kind_;
  TBrowserParameters parameters_;
  TQueue elements_;
};

// The collection's random test: at most one set, with its caption and element count,
// kept until the next random test or until ClearRandomTest.
struct TRandomTest {
  std::unique_ptr<TItems> set;
  std::string caption;
  std::int32_t count = 0;
};

}  // namespace qv
