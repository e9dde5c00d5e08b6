// Single learning parameters of an element (A-Factor, forgetting index, ordinal), the
// priority changes that go with them, and the measures derived from an element record:
// delay, difficulty, tree ordinal and the sort keys of the browsers.
#include "collection/learning_parameters.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "collection/database.h"
#include "collection/element_filter.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "scheduling/optimization_record.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

// The lowest A-Factor of a topic, in thousandths.
constexpr std::uint16_t kLowestAFactor = 1010;
// The tree ordinal of the root; earlier elements in tree order get larger ordinals.
constexpr long double kTreeOrdinalScale = 1000000000.0L;

// A key within the 32-bit range (NaN as 0).
std::int32_t KeyOf(double value) {
  if (!(value == value)) return 0;
  const double clamped = std::clamp(value, double(std::numeric_limits<std::int32_t>::min()),
                                    double(std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int32_t>(RoundHalfEven(clamped));
}

// The image of an element in the tree and list views, by its type and status.
std::uint8_t ElementImage(std::uint8_t type, std::uint8_t status) {
  switch (status) {
    case esPending: {
      static const std::uint8_t pending[] = {5, 4, 6, 2};
      return type <= etNeutral ? pending[type] : 2;
    }
    case esMemorized: {
      static const std::uint8_t memorized[] = {2, 1, 3, 2};
      return type <= etNeutral ? memorized[type] : 2;
    }
    case esDismissed: return 7;
    default: return 2;
  }
}

void RaiseChangeCounter(std::int32_t* counter) {
  if (counter) ++*counter;
}

// Writes the changed record in place of the old one, the header's statistics taking a
// memorized element out with its old values and back in with its new ones. When the write
// fails they get the old values back, so that they keep describing what the file holds.
void ReplaceRecord(TDatabase& db, std::int32_t n, const TItemInfo& old, const TItemInfo& changed) {
  db.UpdateDistributions(old, -1);
  db.UpdateDistributions(changed, +1);
  if (db.WriteElementData(n, changed)) return;
  db.UpdateDistributions(changed, -1);
  db.UpdateDistributions(old, +1);
  throw std::runtime_error("Cannot write the element record");
}

}  // namespace

// ---- What the element parameters ask of the rest of the program: the defaults -------------------

bool TDatabaseServices::ElementQualifies(TDatabase& db, std::int32_t n, const TItemInfo& record, bool semi) {
  return qv::ElementQualifies(db, n, record, LeechFilter(), semi);
}
void TDatabaseServices::ShowElementData(TDatabase&, std::int32_t) {}

// ---- A-Factor, forgetting index, ordinal -----------------------------------------------------------

void TDatabase::SetAFactor(std::int32_t n, double aFactor) {
  TStoreOperation storeOperation;
  try {
    if (!(aFactor * 1000 >= 0 && aFactor * 1000 <= 65535)) throw std::out_of_range("A-Factor out of range");
    // Repetitions are planned with A-Factors from 1.01 to 10 (the open takes a record
    // beyond them for damage): a scaled or given one beyond them is brought within them.
    const double thousandths = std::clamp(aFactor, 1.01, 10.0) * 1000;
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    TItemInfo changed = record;
    if (record.AFactor / 1000.0 != aFactor) {
      changed.AFactor = static_cast<std::uint16_t>(RoundHalfEven(thousandths));
      RaiseChangeCounter(Hooks().ChangeCounter());
    }
    ReplaceRecord(*this, n, record, changed);
  } catch (...) {
    ReportError("Error setting A-Factor at " + DescribeElement(n));
  }
}

double TDatabase::GetAFactor(std::int32_t n) {
  TItemInfo record{};
  ReadElementData(n, record);
  return record.AFactor / 1000.0;
}

void TDatabase::ScaleAFactor(std::int32_t n, double factor) {
  SetAFactor(n, (GetAFactor(n) - 1.01) * factor + 1.01);
}

void TDatabase::SetForgettingIndex(std::int32_t n, std::uint8_t forgettingIndex) {
  TStoreOperation storeOperation;
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    TItemInfo changed = record;
    if (record.ForgettingIndex != forgettingIndex) {
      changed.ForgettingIndex = forgettingIndex;
      RaiseChangeCounter(Hooks().ChangeCounter());
    }
    ReplaceRecord(*this, n, record, changed);
  } catch (...) {
    ReportError("Error setting forgetting index at " + DescribeElement(n));
  }
}

void TDatabase::SetOrdinal(std::int32_t n, double ordinal) {
  TStoreOperation storeOperation;
  bool opened = false;
  OpenElementFile(opened);
  try {
    const std::optional<Real48> stored = Real48FromDouble(ordinal);
    if (!stored) throw std::out_of_range("The ordinal cannot be stored");
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    if (Real48ToDouble(record.Ordinal) != ordinal) {
      record.Ordinal = *stored;
      RaiseChangeCounter(Hooks().ChangeCounter());
      if (!WriteElementData(n, record)) throw std::runtime_error("Cannot write the element record");
    }
  } catch (const std::exception& e) {
    ReportException("Error setting ordinal at " + DescribeElement(n), &e);
  }
  CloseElementFile(opened);
}

double TDatabase::GetOrdinal(std::int32_t n) {
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    return Real48ToDouble(record.Ordinal);
  } catch (...) {
    ReportError("Cannot access ordinal for element " + std::to_string(n));
  }
  return 0;
}

void SetForgettingIndexText(TDatabase& db, std::int32_t n, const std::string& text) {
  double v = 0;
  if (!TextToFloat(text, v) || !std::isfinite(v)) v = 0;
  if (v != 0 && (v < 3 || v > 20)) {
    v = std::clamp(v, 3.0, 20.0);
    ReportError("Wrong forgetting index: " + text + "\r\n" + "Changed to: " + FormatFloat("0.#", v));
  }
  db.SetForgettingIndex(n, static_cast<std::uint8_t>(RoundHalfEven(v)));
}

void SetAFactorText(TDatabase& db, std::int32_t n, const std::string& text) {
  double v = 0;
  const bool number = TextToFloat(text, v) && std::isfinite(v);
  if (!number) v = 0;
  if (v == 1.0 || v == 0) v = 1.01;
  if (!number || v < 1.01 || v > 4.0) {
    if (v < 1.01) v = 1.01;
    if (v > 6.5) v = 2.0;
    ReportError("Wrong A-Factor: " + text + "\r\n" + "Changed to: " + FormatFloat("0.###", v));
  }
  db.SetAFactor(n, v);
}

void SetOrdinalText(TDatabase& db, std::int32_t n, const std::string& text) {
  double v = 0;
  if (TextToFloat(text, v) && v >= 0 && v <= 1000000) {
    db.SetOrdinal(n, v);
    return;
  }
  ReportError("Wrong Ordinal " + text);
}

// ---- Priority ------------------------------------------------------------------------------------------

void TDatabase::ChangePriority(std::int32_t n, int direction) {
  TStoreOperation storeOperation;
  try {
    TItemInfo original{};
    if (!ReadElementData(n, original)) throw std::runtime_error("Cannot read the element record");
    TItemInfo record = original;
    double p = GetPriority(n);
    const std::uint8_t defaultIndex = data_.DefaultForgettingIndex;
    int f = record.ForgettingIndex == 0 ? defaultIndex : record.ForgettingIndex;
    if (record.Type == etItem) {
      // A lower forgetting index asks for more repetitions: a higher priority.
      const int changed = std::clamp(direction > 0 ? f - 1 : f + 1, 3, 20);
      if (f != 0) p = p * changed / f;
      f = changed;
    } else if (record.Type == etTopic || record.Type == etTask) {
      const int a = record.AFactor;
      int changed = a;
      if (direction > 0 && a > kLowestAFactor) {
        changed = std::max<int>(kLowestAFactor, static_cast<int>(RoundHalfEven(a * 0.99)));
      } else if (direction < 0) {
        if (a == kLowestAFactor)
          changed = kLowestAFactor + 1;
        else if (a < 3000)
          changed = static_cast<int>(RoundHalfEven(a * 1.01));
      }
      if (a != 0) p = p * changed / a;
      record.AFactor = static_cast<std::uint16_t>(changed);
    }
    record.ForgettingIndex = f == defaultIndex ? 0 : static_cast<std::uint8_t>(f);
    ReplaceRecord(*this, n, original, record);
    SetPriority(n, std::clamp(p, 0.0, 100.0));
    Hooks().RefreshStatistics(*this);
    Hooks().ShowElementData(*this, n);
  } catch (...) {
    ReportError("Error changing element priority");
  }
}

// ---- Delay and difficulty -----------------------------------------------------------------------------

double TDatabase::ComputeDelay(const TItemInfo& record, std::int32_t& days, double& recall) {
  days = 0;
  recall = 0;
  if (record.Status != esMemorized) return 1.0;
  recall = 1.0;
  const double factor = record.Type == etItem ? GetItemDelay(record, recall) : GetTopicDelay(record);
  // The previous interval times the part of the factor beyond 1.
  if (record.UFactor != 0)
    days = KeyOf(record.Interval / (record.UFactor / 1000.0) * (factor - 1));
  return factor;
}

double TDatabase::GetItemDelay(const TItemInfo& record, double& recall) {
  double factor = 1.0;
  try {
    const int r = std::min<int>(record.Repetitions, kFactorCategories);
    if (r < 1) throw std::out_of_range("No repetition");
    // The cell that scheduled the current interval: after the first repetition (memorizing
    // or a lapse) the first interval of the item's lapse count, later the ratio of the
    // item's A-Factor category for its repetition number.
    const int c = r == 1 ? std::min<int>(record.Lapses, kFactorCategories - 1) + 1
                         : AFactorCategory(1, record.AFactor / 1000.0);
    if (c < 1 || c > kFactorCategories) throw std::out_of_range("No A-Factor category");
    const std::uint16_t o = OptimizationRecord().OFMatrix[c - 1][r - 1];
    if (o == 0) throw std::domain_error("O-Factor 0");
    factor = static_cast<double>(record.UFactor) / o;
    recall = std::pow(0.9, factor);
  } catch (...) {
    ReportError("Error computing item delay\r\nRepetitions: " + std::to_string(record.Repetitions) + "\r\n" +
                "AFactor: " + FormatFloat("0.###", record.AFactor / 1000.0));
  }
  return factor;
}

double TDatabase::GetTopicDelay(const TItemInfo& record) {
  // Without an A-Factor the ratio has no meaning: no delay.
  if (record.AFactor == 0) return 1.0;
  return static_cast<double>(record.UFactor) / record.AFactor / 20;
}

double TDatabase::EstimateDifficultyComponents(const TItemInfo& record, double& grade, double& repetitions,
                                               double& lapses, double& interval, double& aFactor) {
  grade = repetitions = lapses = interval = aFactor = 0;
  if (record.Status != esMemorized) return 0.9;
  try {
    const double g = 6.0 - (record.FirstGrade == kNoGrade ? 3 : record.FirstGrade);
    const double h = std::max(0, 20 - static_cast<int>(record.Repetitions));
    const double l = record.Lapses;
    const double t = std::max(0, 3000 - static_cast<int>(record.Interval));
    const double v = 10 - record.AFactor / 1000.0;
    grade = g / (g + 3);
    repetitions = h / (h + 15);
    lapses = l / (l + 2);
    interval = t / (t + 2800);
    aFactor = v / (v + 7);
    const double result = (1 * grade + 6 * repetitions + 8 * lapses + 8 * interval + 5 * aFactor) / 28;
    if (!std::isfinite(result)) throw std::domain_error("Difficulty out of range");
    return result;
  } catch (...) {
    ReportError("Cannot estimate element difficulty");
  }
  return 1.0;
}

double TDatabase::EstimateDifficulty(const TItemInfo& record) {
  double c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0;
  return EstimateDifficultyComponents(record, c1, c2, c3, c4, c5);
}

// ---- Tree ordinal --------------------------------------------------------------------------------------

namespace {

// The places of nodes among their siblings, collected once per parent: the walk up from
// many elements of a sort reads each family of siblings once.
class TSiblingPlaces {
 public:
  explicit TSiblingPlaces(TDatabase& db) : db_(db) {}

  // The node's 1-based place among its parent's children and their number.
  void Find(std::int32_t parent, std::int32_t node, int& place, int& children) {
    auto found = families_.find(parent);
    if (found == families_.end()) {
      TFamily family;
      family.children = db_.GetChildrenCount(parent);
      TQueue list;
      db_.CollectChildren(parent, list);
      for (int i = 1; i <= list.Count(); ++i) family.places.emplace(list.GetElement(i), i);
      found = families_.emplace(parent, std::move(family)).first;
    }
    const auto it = found->second.places.find(node);
    if (it == found->second.places.end()) throw std::runtime_error("The element is not among its parent's children");
    place = it->second;
    children = found->second.children;
  }

 private:
  struct TFamily {
    int children = 0;
    std::unordered_map<std::int32_t, int> places;
  };
  TDatabase& db_;
  std::unordered_map<std::int32_t, TFamily> families_;
};

std::int32_t TreeOrdinal(TDatabase& db, std::int32_t n, TSiblingPlaces& places) {
  bool opened = false;
  db.OpenContentsFile(opened);
  try {
    long double x = 0;
    std::int32_t node = n;
    // A parent chain longer than the tree is a circle.
    std::int64_t steps = std::int64_t{db.GetNodeCount()} + 1;
    while (node != 1) {
      if (node < 1 || --steps < 0) throw std::runtime_error("Broken parent chain");
      const std::int32_t parent = db.GetParent(node);
      int i = 0;
      int k = 0;
      places.Find(parent, node, i, k);
      const long double low = static_cast<long double>(i) / (k + 1);
      const long double high = static_cast<long double>(i + 1) / (k + 1);
      x = low + (high - low) * x;
      node = parent;
    }
    db.CloseContentsFile(opened);
    return static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(kTreeOrdinalScale - x * kTreeOrdinalScale)));
  } catch (const std::exception& e) {
    db.CloseContentsFile(opened);
    ReportException("Cannot get tree ordinal\r\n" + db.DescribeElement(n), &e);
  }
  return 0;
}

}  // namespace

std::int32_t TDatabase::GetTreeOrdinal(std::int32_t n) {
  TSiblingPlaces places(*this);
  return TreeOrdinal(*this, n, places);
}

// ---- Sort keys and the element filter ------------------------------------------------------------------

bool TDatabase::ComputeSortKeys(const TQueue& elements, TQueue& keys, std::uint8_t criterion,
                                TProgressBox* progress) {
  bool cancelled = false;
  SetHourglassCursor();
  const int count = elements.Count();
  keys.Clear(true);
  keys.SetCount(count);
  bool opened = false;
  OpenElementFile(opened);
  try {
    const std::int32_t elementCount = GetElementCount();
    // The titles' places in the text registry's name order, read once, by member number.
    std::vector<std::int32_t> titlePlaces;
    std::int32_t titleCount = 0;
    if (criterion == scTitle) {
      if (TRegistry* text = GetRegistry(rkText)) {
        const int previous = text->CurrentSubsetNo();
        text->SetSubset(0);
        titleCount = text->SubsetSize(0);
        titlePlaces.assign(static_cast<std::size_t>(std::max(text->GetMemberCount(), 0)) + 1, 0);
        for (std::int32_t i = titleCount; i >= 1; --i) {
          const std::int32_t member = text->GetSubsetMember(i);
          if (member >= 1 && static_cast<std::size_t>(member) < titlePlaces.size())
            titlePlaces[static_cast<std::size_t>(member)] = i;
        }
        if (previous != 0 && previous >= 1 && previous <= 5) text->SetSubset(previous);
      }
    }
    // A long list reads the element file whole, in blocks, instead of one record at a time.
    std::vector<TItemInfo> records;
    if (count > 2000 && criterion >= scOrdinal && criterion <= scUFactor) {
      records.resize(static_cast<std::size_t>(std::max(elementCount, 0)));
      std::ifstream file(elementFile_.Path(), std::ios::binary);
      file.read(reinterpret_cast<char*>(records.data()),
                static_cast<std::streamsize>(records.size() * sizeof(TItemInfo)));
      records.resize(static_cast<std::size_t>(file.gcount()) / sizeof(TItemInfo));
      // As ReadElementData gives them: no meaningful last repetition without memorized ones.
      if (data_.Memorized == 0)
        for (TItemInfo& r : records)
          if (r.Status != esMemorized) r.LastRepetition = 0;
    }
    // A long list in tree order: every element's place in a walk of the whole tree (root
    // first, children after their parent in sibling order), larger keys earlier, which
    // orders as the tree ordinals do without walking up from every element.
    std::vector<std::int32_t> treePlaces;
    if (criterion == scTreeOrder && count > 2000) {
      std::vector<TContentsNode> nodes(static_cast<std::size_t>(std::max(elementCount, 0)));
      std::ifstream file(contentsFile_.Path(), std::ios::binary);
      file.read(reinterpret_cast<char*>(nodes.data()),
                static_cast<std::streamsize>(nodes.size() * sizeof(TContentsNode)));
      nodes.resize(static_cast<std::size_t>(file.gcount()) / sizeof(TContentsNode));
      treePlaces.assign(nodes.size() + 1, 0);
      std::int32_t place = static_cast<std::int32_t>(nodes.size());
      std::vector<std::int32_t> stack{1};
      while (!stack.empty() && place > 0) {
        const std::int32_t n = stack.back();
        stack.pop_back();
        if (n < 1 || static_cast<std::size_t>(n) > nodes.size() || treePlaces[static_cast<std::size_t>(n)] != 0)
          continue;
        treePlaces[static_cast<std::size_t>(n)] = place--;
        // The children pushed last first, so that the first child comes out next.
        std::vector<std::int32_t> children;
        for (std::int32_t c = nodes[static_cast<std::size_t>(n) - 1].FirstChild;
             c >= 1 && static_cast<std::size_t>(c) <= nodes.size() && children.size() < nodes.size();
             c = nodes[static_cast<std::size_t>(c) - 1].NextSibling)
          children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
      }
    }
    auto read = [&](std::int32_t n, TItemInfo& r) {
      if (static_cast<std::size_t>(n) <= records.size()) {
        r = records[static_cast<std::size_t>(n) - 1];
        return true;
      }
      return ReadElementData(n, r);
    };
    const TQueue* priority = PriorityQueue();
    if (priority && criterion == scPriority && count > 1) priority->PrepareSearches();
    TSiblingPlaces places(*this);
    for (int j = 1; j <= count; ++j) {
      const std::int32_t n = elements.GetElement(j);
      std::int32_t key = 0;
      TItemInfo r{};
      if (n >= 1 && n <= elementCount && criterion >= scOrdinal && criterion <= scUFactor && read(n, r)) {
        switch (criterion) {
          case scOrdinal: key = KeyOf(std::min(Real48ToDouble(r.Ordinal), 1000000.0) * 100); break;
          case scInterval: key = r.Interval; break;
          case scRepetitions: key = r.Repetitions; break;
          case scLapses: key = r.Lapses; break;
          case scLastRepetition: key = r.LastRepetition; break;
          case scNextRepetition: key = std::int32_t{r.LastRepetition} + r.Interval; break;
          case scTitle: {
            const std::int32_t place = r.Title >= 1 && static_cast<std::size_t>(r.Title) < titlePlaces.size()
                                           ? titlePlaces[static_cast<std::size_t>(r.Title)]
                                           : 0;
            key = titleCount - place;
            break;
          }
          case scDifficulty: key = KeyOf(EstimateDifficulty(r) * 100); break;
          case scPriority: key = 200000 - (priority ? priority->GetPosition(n) : 0); break;
          case scForgettingIndex:
            key = r.ForgettingIndex == 0 ? data_.DefaultForgettingIndex : r.ForgettingIndex;
            break;
          case scPostpones: key = r.Postpones; break;
          case scDelay: {
            std::int32_t days = 0;
            double recall = 0;
            key = KeyOf(ComputeDelay(r, days, recall) * 100);
            break;
          }
          case scImage: key = ElementImage(r.Type, r.Status); break;
          case scTreeOrder:
            if (treePlaces.empty()) key = TreeOrdinal(*this, n, places);
            else if (static_cast<std::size_t>(n) < treePlaces.size()) key = treePlaces[static_cast<std::size_t>(n)];
            break;
          case scAFactor: key = r.AFactor; break;
          case scUFactor: key = r.UFactor; break;
          default: break;
        }
      }
      keys.SetElement(j, key);
      if (progress != nullptr && j % 1024 == 0) {
        progress->ShowDone(j);
        if (progress->Break()) {
          cancelled = true;
          break;
        }
      }
    }
  } catch (const std::exception& e) {
    ReportException("Error computing sort keys", &e);
  }
  CloseElementFile(opened);
  SetArrowCursor();
  return !cancelled;
}

bool TDatabase::PassesElementFilter(std::int32_t n, bool semiLeech) {
  TItemInfo record{};
  ReadElementData(n, record);
  return Hooks().ElementQualifies(*this, n, record, semiLeech);
}

}  // namespace qv
