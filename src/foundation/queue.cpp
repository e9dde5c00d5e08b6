#include "foundation/queue.h"


#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "foundation/access_mode.h"
#include "foundation/damage_reports.h"
#include "foundation/file_ops.h"
#include "foundation/heap_sort.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/system_info.h"

namespace qv {

namespace {

constexpr int kGrowthStep = 10000;
// Up to this many entries are re-pointed one by one when an insertion or removal moves
// part of the list; beyond it the first positions are recomputed when next asked for.
constexpr int kIncrementalLimit = 1024;

const TQueue* gPriorityQueue = nullptr;

// Slots from+1..to of a block were just set to 0 through its slots: when no slot above
// `to` held a value (its high water), none above `from` does, and removals at the front
// of the list then move nothing more.
void MarkZeroed(int& highWater, int from, int to) {
  if (highWater > from && highWater <= to) highWater = from;
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

bool SamePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  std::error_code ec1, ec2;
  const auto ca = std::filesystem::weakly_canonical(a, ec1);
  const auto cb = std::filesystem::weakly_canonical(b, ec2);
  return !ec1 && !ec2 && ca == cb;
}

// Sorts the values by their keys, largest key first, when no two keys are equal: any sort
// then gives the one order the heap sort gives, and a radix sort gives it in a few passes
// over the list. False, changing nothing, when two keys are equal, when the list is short
// or when memory runs short.
bool SortByDistinctKeys(std::int32_t* values, std::int32_t* keys, int n) {
  if (n < 1024) return false;
  // The user sees this sort as the heap sort: the hourglass (left for the program's next
  // wait to put back) and the "Sorting" hint while it runs.
  SetHourglassCursor();
  ShowPleaseWait("Sorting");
  struct TClearHint {
    ~TClearHint() { ShowPleaseWait(""); }
  } clearHint;
  const auto [lo, hi] = std::minmax_element(keys, keys + n);
  const std::int64_t highest = *hi;
  const std::uint64_t range = static_cast<std::uint64_t>(highest - *lo);
  if (range + 1 < static_cast<std::uint64_t>(n)) return false;  // two keys must be equal
  try {
    // Each entry as (highest - key) << 32 | value: increasing order is decreasing keys.
    TZeroedVector<std::uint64_t> entries(static_cast<std::size_t>(n)), other(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      entries[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(highest - keys[i]) << 32 |
                                             static_cast<std::uint32_t>(values[i]);
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    const int width = std::bit_width(range);
    for (int shift = 32; shift < 32 + width; shift += kBits) {
      std::vector<std::size_t> start(kBuckets + 1, 0);
      for (const std::uint64_t e : entries) ++start[((e >> shift) & (kBuckets - 1)) + 1];
      for (std::size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
      for (const std::uint64_t e : entries) other[start[(e >> shift) & (kBuckets - 1)]++] = e;
      entries.swap(other);
    }
    for (std::size_t i = 1; i < entries.size(); ++i)
      if ((entries[i] >> 32) == (entries[i - 1] >> 32)) return false;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t e = entries[static_cast<std::size_t>(i)];
      values[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(e));
      keys[i] = static_cast<std::int32_t>(highest - static_cast<std::int64_t>(e >> 32));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void SetPriorityQueue(const TQueue* queue) { gPriorityQueue = queue; }
const TQueue* PriorityQueue() { return gPriorityQueue; }

// ---- Creation, loading, saving -------------------------------------------------------

TQueue::TQueue(const std::string& fileName, bool autoSave, bool holes, bool load)
    : holes_(holes), fileName_(fileName) {
  if (!load) {
    unread_ = !fileName_.empty();
    array_ = std::make_unique<THugeArray>(1);
    autoSave_ = autoSave;
    return;
  }
  try {
    int count = 0;
    if (!fileName_.empty() && FileFound(fileName_)) {
      const std::uint64_t entries = FileSizeOf(fileName_) / 4;
      if (entries > std::uint64_t(INT32_MAX - kGrowthStep)) throw std::length_error("The file is too large for a list");
      count = static_cast<int>(entries);
    }
    array_ = std::make_unique<THugeArray>(count + kGrowthStep);
    if (array_->Capacity() != count + kGrowthStep) throw std::bad_alloc();
    if (count > 0) LoadEntries(fileName_);
    autoSave_ = autoSave;
  } catch (const std::exception& e) {
    loadFailed_ = true;
    count_ = 0;
    if (!array_) array_ = std::make_unique<THugeArray>(1);
    // Not said again in a collection whose damage was said.
    if (FirstStoreFault(fileName_)) ReportException("Error creating queue:\r\n" + fileName_, &e);
  }
}

TQueue::~TQueue() {
  try {
    if (autoSave_) AutoSave();
  } catch (...) {
  }
}

bool TQueue::GrowToHold(int count) {
  const int capacity = array_->Capacity();
  if (count <= capacity) return true;
  const std::int64_t steps = (std::int64_t{count} - capacity + kGrowthStep - 1) / kGrowthStep;
  const std::int64_t target = capacity + steps * kGrowthStep;
  if (target > INT32_MAX) {
    ReportError("Cannot resize HugeArray from " + std::to_string(std::int64_t{capacity} * 4) + " to " +
                std::to_string(target * 4) + " bytes");
    return false;
  }
  return array_->Enlarge(static_cast<int>(target), false);
}

// Reads the file into the array and sets the count; throws on a file error, leaving the
// entries as they were. The array is first made large enough for the whole file, so a
// list is never cut short (which a later save would make permanent).
void TQueue::LoadEntries(const std::string& fileName) {
  const std::uint64_t size = FileSizeOf(fileName);
  if (size / 4 > std::uint64_t(INT32_MAX)) throw std::length_error("The file is too large for a list");
  if (!GrowToHold(static_cast<int>(size / 4))) throw std::bad_alloc();
  count_ = array_->ReadFile(fileName);
  if (fileName == fileName_) unread_ = false;
  ascending_ = -1;
  DropIndex();
  if (!holes_) return;
  // The file's zeros are holes: the slots learn where the entries stand, the list drops
  // them. The file is as the slots describe it, so nothing is left to write.
  if (fileName == fileName_) {
    fileSlots_.Assign(array_->Slots(), count_, false);
  } else {
    fileSlots_.Invalidate();
  }
  std::int32_t* slots = array_->Slots();
  const int loaded = count_;
  count_ = static_cast<int>(std::remove(slots, slots + loaded, 0) - slots);
  std::fill(slots + count_, slots + loaded, 0);
  MarkZeroed(array_->used_, count_, loaded);
  array_->SetModified(fileName != fileName_ || !fileSlots_.Valid());
}

void TQueue::Reload() {
  if (fileName_.empty()) return;
  LoadFromFile(fileName_);
}

void TQueue::LoadFromFile(const std::string& fileName) {
  try {
    LoadEntries(fileName);
  } catch (const std::exception& e) {
    FatalError("Cannot reload HugeArray from " + fileName, &e);
  }
}

void TQueue::WriteBoundFile(bool force, bool spread) {
  if (!force && !autoSave_) return;
  if (unread_) return;
  if (fileName_.empty() || AccessMode() == amRead) return;
  // The list is rewritten and cut, or removed, in one store operation (the command's
  // own when one runs): never left half rewritten.
  TStoreOperation operation;
  if (count_ == 0 && PathExists(fileName_)) {
    // The absent file is the empty list: once it is gone the list is saved.
    fileSlots_.Invalidate();
    if (JournalBeforeReplace(fileName_) && RemoveFile(fileName_)) array_->SetModified(false);
    return;
  }
  if (!holes_) {
    array_->SaveArray(fileName_, count_);
    return;
  }
  if (!array_->Modified()) return;
  if (count_ > 0 && fileSlots_.Flush(fileName_, *array_)) {
    array_->SetModified(false);
    return;
  }
  if (count_ > 0 && fileSlots_.Valid()) {
    // Laid out anew (or the file changed behind the queue's back): the file is written
    // whole as the slots have it.
    if (array_->SaveImage(fileName_, fileSlots_.WholeImage(array_->Slots()))) {
      fileSlots_.WholeWritten();
    } else {
      fileSlots_.Invalidate();
    }
    return;
  }
  fileSlots_.Invalidate();
  array_->SetModified(true);
  // Written whole. While the collection works on the list, spare holes are spread through
  // the file so that the insertions to come find one near their place; a list holding a
  // 0 (which would read back as a hole) is written as it is.
  const std::int32_t* slots = array_->Slots();
  if (spread && count_ >= TListFileSlots::kHoleSpacing && std::find(slots, slots + count_, 0) == slots + count_) {
    // Only a list the slots can follow (no element twice) gets them.
    const std::vector<std::int32_t> image = TListFileSlots::SpreadHoles(slots, count_);
    if (fileSlots_.Assign(image.data(), static_cast<int>(image.size()))) {
      if (!array_->SaveImage(fileName_, image)) fileSlots_.Invalidate();
      return;
    }
  }
  if (array_->SaveArray(fileName_, count_)) AssignFileSlots();
}

// After a whole write. A 0 entry would read back as a hole: such a list is written whole
// each time.
void TQueue::AssignFileSlots() {
  if (!holes_) return;
  const std::int32_t* slots = array_->Slots();
  if (std::find(slots, slots + count_, 0) != slots + count_) {
    fileSlots_.Invalidate();
    return;
  }
  fileSlots_.Assign(slots, count_);
}

void TQueue::Save() { WriteBoundFile(true); }

void TQueue::AutoSave() { WriteBoundFile(false); }

void TQueue::SaveWithoutHoles() {
  if (fileSlots_.HasHoles()) {
    fileSlots_.Invalidate();
    array_->SetModified(true);
  }
  WriteBoundFile(true, false);
}

// Any change but an insertion or a removal of one entry: the file is written whole.
void TQueue::ListChanged() {
  fileSlots_.Invalidate();
  ascending_ = -1;
}

void TQueue::SaveToFile(const std::string& fileName) {
  if (fileName.empty()) {
    ReportError("Empty filename in TQueue.SaveToFile");
    return;
  }
  // Writing a copy elsewhere must not make the bound file look saved.
  const bool boundFile = SamePath(fileName, fileName_);
  if (boundFile && unread_) return;
  const bool wasModified = array_->Modified();
  if (boundFile) ListChanged();
  if (count_ == 0 && PathExists(fileName)) {
    if (JournalBeforeReplace(fileName) && RemoveFile(fileName) && boundFile) array_->SetModified(false);
    return;
  }
  array_->SetModified(true);
  const bool written = array_->SaveArray(fileName, count_);
  if (boundFile && written) AssignFileSlots();
  if (!boundFile) array_->SetModified(wasModified);
  else if (!written) array_->SetModified(true);
}

// ---- Reading -------------------------------------------------------------------------

std::int32_t TQueue::GetElement(int position) const {
  if (position < 1 || position > count_) return 0;
  return array_->Item(position);
}

int TQueue::ScanFrom(std::int32_t element, int from) const {
  if (from < 1) from = 1;
  if (from > count_) return 0;
  const std::int32_t* slots = array_->Slots();
  const std::int32_t* end = slots + count_;
  const std::int32_t* found = std::find(slots + from - 1, end, element);
  return found == end ? 0 : static_cast<int>(found - slots) + 1;
}

// The slots hold no element twice, so the first entry found is the only one: the head of
// the list is looked at first (learning takes its elements from there), a list in
// increasing order is searched by halves, and only then is the slots' index used, worked
// out from the list when first needed. -1 when the slots turn out unable to serve.
int TQueue::SlotsPosition(std::int32_t element) const {
  // Entries removed from the middle of the list may not have left the array yet: the
  // reads here step over them rather than squeeze them out (THugeArray).
  constexpr int kHeadScan = 8;
  std::int32_t head[kHeadScan];
  const int heads = std::min(count_, kHeadScan);
  array_->CopyItems(1, heads, head);
  for (int q = 0; q < heads; ++q)
    if (head[q] == element) return q + 1;
  if (count_ <= kHeadScan) return 0;
  if (ascending_ < 0) {
    const std::int32_t* slots = array_->Slots();
    ascending_ = std::is_sorted(slots, slots + count_) ? 1 : 0;
  }
  if (ascending_ == 1) {
    const int found = array_->LowerBound(element, count_);
    return found <= count_ && array_->Item(found) == element ? found : 0;
  }
  if (!EnsureSlotsIndex()) {
    // The file is written whole at the next save.
    array_->SetModified(true);
    return -1;
  }
  return fileSlots_.Position(element);
}

int TQueue::GetPosition(std::int32_t element) const {
  if (SearchesFileSlots())
    if (const int position = SlotsPosition(element); position >= 0) return position;
  if (indexed_) {
    const std::int32_t first = index_.Get(element);
    if (first == TElementMap::kAbsent) return 0;
    if (firstValid_) return static_cast<int>(first - shift_);
  }
  const int position = ScanFrom(element, 1);
  NoteScan(position ? position : count_);
  return position;
}

bool TQueue::Contains(std::int32_t element) const {
  try {
    if (SearchesFileSlots())
      if (const int position = SlotsPosition(element); position >= 0) return position != 0;
    if (indexed_) return index_.Get(element) != TElementMap::kAbsent;
    const int position = ScanFrom(element, 1);
    NoteScan(position ? position : count_);
    return position != 0;
  } catch (const std::exception&) {
    ReportError("Error inspecting the queue at #" + std::to_string(element));
    return false;
  }
}

bool TQueue::EnsureSlotsIndex() const {
  // The list is asked for only when the index is to be worked out from it.
  return fileSlots_.Indexed() || fileSlots_.EnsureIndex(array_->Slots());
}

// ---- Insertion and removal -----------------------------------------------------------

void TQueue::InsertAt(int position, std::int32_t element, bool absent) {
  const int before = count_;
  array_->InsertBlock(position, 1, count_);
  if (count_ == before) return;  // reported by the array
  array_->SetItem(position, element);
  if (ascending_ == 1 && ((position > 1 && array_->Item(position - 1) > element) ||
                          (position < count_ && array_->Item(position + 1) < element)))
    ascending_ = 0;
  // The file's slots read the list whole (which squeezes out slots gone from the array).
  if (fileSlots_.Valid()) fileSlots_.Insert(position, element, array_->Slots(), absent);
  if (indexed_) {
    ShiftTail(position, position + 1, +1);
    IndexAdd(element, position);
  }
}

void TQueue::RemoveAt(int position) {
  const std::int32_t element = GetElement(position);
  const bool wasFirst = IsFirstAt(element, position);
  const int before = count_;
  array_->DeleteItem(position, count_);
  if (count_ == before) return;  // reported by the array
  fileSlots_.Remove(position, element);
  if (indexed_) {
    ShiftTail(position, position, -1);
    IndexRemove(element, position, wasFirst);
  }
}

std::int32_t TQueue::TakeFirst() {
  if (count_ == 0) return 0;
  const std::int32_t element = GetElement(1);
  RemoveAt(1);
  AutoSave();
  return element;
}

std::int32_t TQueue::TakeLast() {
  if (count_ == 0) return 0;
  const std::int32_t element = GetElement(count_);
  RemoveAt(count_);
  return element;
}

void TQueue::AddElement(std::int32_t element, bool allowDuplicates) {
  if (!allowDuplicates && Contains(element)) return;
  InsertAt(count_ + 1, element, !allowDuplicates);
  AutoSave();
}

void TQueue::AddQueue(const TQueue& other, bool allowDuplicates) {
  // One write at the end gives the same file as a write after every addition.
  const int n = other.Count();
  bool added = false;
  for (int i = 1; i <= n; ++i) {
    const std::int32_t element = other.GetElement(i);
    if (!allowDuplicates && Contains(element)) continue;
    InsertAt(count_ + 1, element, !allowDuplicates);
    added = true;
  }
  if (added) AutoSave();
}

void TQueue::AppendElements(const std::int32_t* elements, int n) {
  if (n <= 0) return;
  const int old = count_;
  if (std::int64_t{old} + n > INT32_MAX - kGrowthStep || !GrowToHold(old + n)) {
    ReportError("Cannot append " + std::to_string(n) + " entries to a list of " + std::to_string(old));
    return;
  }
  std::int32_t* slots = array_->Slots();
  // Elements collected in increasing order keep an increasing list so, searched by halves.
  const bool ascending =
      ascending_ == 1 && (old == 0 || slots[old - 1] <= elements[0]) && std::is_sorted(elements, elements + n);
  std::memcpy(slots + old, elements, sizeof(std::int32_t) * static_cast<std::size_t>(n));
  count_ = old + n;
  array_->MarkWritten(count_);
  ListChanged();
  if (ascending) ascending_ = 1;
  if (indexed_) IndexAppended(old + 1, count_);
}

void TQueue::PutFirst(std::int32_t element) {
  const int position = GetPosition(element);
  if (position > 0) RemoveAt(position);
  InsertAt(1, element, true);
  AutoSave();
}

void TQueue::MoveTo(std::int32_t element, int position) {
  const int old = GetPosition(element);
  if (old > 0 && !indexed_) {
    // Only the entries between the two places move (the index, when there is one, is
    // kept by the removal and insertion below).
    const int target = position > count_ - 1 ? count_ : std::max(position, 1);
    if (target == old) return;
    std::int32_t* slots = array_->Slots();
    if (old < target) {
      std::memmove(slots + old - 1, slots + old, sizeof(std::int32_t) * static_cast<std::size_t>(target - old));
    } else {
      std::memmove(slots + target, slots + target - 1, sizeof(std::int32_t) * static_cast<std::size_t>(old - target));
    }
    slots[target - 1] = element;
    array_->Touch(std::min(old, target) - 1, std::max(old, target));
    array_->modified_ = true;
    ascending_ = -1;
    fileSlots_.Remove(old, element);
    fileSlots_.Insert(target, element, slots, true);
    AutoSave();
    return;
  }
  if (old > 0) RemoveAt(old);
  if (position > count_) {
    InsertAt(count_ + 1, element, true);
  } else {
    InsertAt(std::max(position, 1), element, true);
  }
  AutoSave();
}

bool TQueue::RemoveElement(std::int32_t element) {
  try {
    const int position = GetPosition(element);
    if (position == 0) return false;
    if (position > count_) {
      ReportError("Cannot locate item " + std::to_string(element) + " in item queue");
      return false;
    }
    RemoveAt(position);
    AutoSave();
    return true;
  } catch (const std::exception&) {
    ReportError("Error removing the queue element #" + std::to_string(element));
    return false;
  }
}

int TQueue::RemoveElements(const std::vector<std::int32_t>& elements) {
  if (count_ == 0 || elements.empty()) return 0;
  std::int32_t* slots = array_->Slots();
  // The positions of every occurrence, in order: from the file's slots when they serve the
  // searches (no element stands twice there), else by one scan against marks by number
  // (a sorted list for numbers too large to mark).
  std::vector<int> positions;
  if (SearchesFileSlots() && EnsureSlotsIndex()) {
    for (const std::int32_t e : elements)
      if (const int p = fileSlots_.Position(e)) positions.push_back(p);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  } else {
    std::int32_t largest = 0;
    std::int32_t smallest = 0;
    for (const std::int32_t e : elements) {
      largest = std::max(largest, e);
      smallest = std::min(smallest, e);
    }
    if (smallest >= 0 && largest < 4 * std::max(count_, 1 << 20)) {
      std::vector<std::uint8_t> marks(static_cast<std::size_t>(largest) + 1, 0);
      for (const std::int32_t e : elements) marks[static_cast<std::size_t>(e)] = 1;
      for (int q = 0; q < count_; ++q)
        if (slots[q] >= 0 && slots[q] <= largest && marks[static_cast<std::size_t>(slots[q])]) positions.push_back(q + 1);
    } else {
      std::vector<std::int32_t> sorted(elements);
      std::sort(sorted.begin(), sorted.end());
      for (int q = 0; q < count_; ++q)
        if (std::binary_search(sorted.begin(), sorted.end(), slots[q])) positions.push_back(q + 1);
    }
  }
  if (positions.empty()) return 0;
  // The file's slots let the entries go from the back, so that every position before
  // the one removed is still the one they know.
  for (auto p = positions.rbegin(); p != positions.rend(); ++p) fileSlots_.Remove(*p, slots[*p - 1]);
  // The entries between the removed ones move down, a run at a time.
  int kept = positions.front() - 1;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const int from = positions[k];  // 1-based; the run after it ends before the next
    const int to = k + 1 < positions.size() ? positions[k + 1] - 1 : count_;
    const int run = to - from;
    if (run > 0) std::memmove(slots + kept, slots + from, sizeof(std::int32_t) * static_cast<std::size_t>(run));
    kept += run;
  }
  const int removed = count_ - kept;
  std::fill(slots + kept, slots + count_, 0);
  MarkZeroed(array_->used_, kept, count_);
  array_->Touch(positions.front() - 1, count_);
  array_->modified_ = true;
  count_ = kept;
  // Rebuilt when next searched.
  if (indexed_) DropIndex();
  AutoSave();
  return removed;
}

void TQueue::DeleteAt(int position) {
  if (position <= 0) return;
  if (position > count_) {
    ReportError("Removing from beyond the queue's end at position #" + std::to_string(position));
    return;
  }
  RemoveAt(position);
  AutoSave();
}

void TQueue::RemoveZeros() {
  if (count_ == 0) return;
  std::int32_t* slots = array_->Slots();
  int kept = 0;
  for (int i = 0; i < count_; ++i) {
    if (slots[i] != 0) slots[kept++] = slots[i];
  }
  if (kept == count_) return;
  const int zeros = count_ - kept;
  std::fill(slots + kept, slots + count_, 0);
  MarkZeroed(array_->used_, kept, count_);
  count_ = kept;
  array_->MarkWritten(count_);
  ListChanged();
  if (indexed_) {
    index_.Erase(0);
    duplicates_ -= zeros - 1;
    InvalidateFirsts();
  }
}

void TQueue::SetCount(int newCount) {
  if (newCount < 0) newCount = 0;
  if (!GrowToHold(newCount)) return;
  const int old = count_;
  if (newCount != old) ListChanged();
  if (indexed_ && newCount > old) {
    IndexAppended(old + 1, newCount);
  } else if (indexed_ && newCount < old) {
    // Rare enough to index again when next searched.
    DropIndex();
  }
  count_ = newCount;
  array_->SetModified(true);
}

void TQueue::Clear(bool zero) {
  if (count_ > 0) ListChanged();
  count_ = 0;
  ascending_ = 1;
  unread_ = false;
  if (zero) array_->Reset();
  // The list that follows may be of other numbers: its index is built for it when needed.
  if (indexed_) DropIndex();
}

void TQueue::ZeroArray() {
  array_->Reset();
  // The zeros are a change the next save must write.
  array_->SetModified(true);
  ListChanged();
  if (indexed_) {
    DropIndex();
    BuildIndex();
  }
}

void TQueue::SetElement(int position, std::int32_t element) {
  if (position > count_) {
    // Only the slots the list grows by are new to its file: a list written in place
    // (the schedule, one value per element) stays so when an element joins at its end.
    const int old = count_;
    if (!GrowToHold(position)) return;
    ListChanged();
    if (indexed_) IndexAppended(old + 1, position);
    count_ = position;
    array_->Touch(old, position);
    array_->modified_ = true;
  }
  if (position < 1 || position > count_) {
    if (position < 1) array_->SetItem(position, element);  // reported by the array
    return;
  }
  const std::int32_t old = GetElement(position);
  const bool wasFirst = IsFirstAt(old, position);
  array_->SetItem(position, element);
  if (old != element) ListChanged();
  if (indexed_ && old != element) {
    IndexRemove(old, position + 1, wasFirst);
    IndexAdd(element, position);
  }
}

// ---- Order ---------------------------------------------------------------------------

void TQueue::Reverse() {
  if (count_ < 2) return;
  std::int32_t* slots = array_->Slots();
  std::reverse(slots, slots + count_);
  array_->MarkWritten(count_);
  ListChanged();
  if (indexed_) InvalidateFirsts();
}

void TQueue::Shuffle() {
  if (count_ < 2) return;
  std::int32_t* slots = array_->Slots();
  bool swapped = false;
  for (int i = 1; i <= count_; ++i) {
    const int j = RandomSource().Random(count_) + 1;
    if (j == i || j < 1 || j > count_) continue;
    std::swap(slots[i - 1], slots[j - 1]);
    swapped = true;
  }
  if (!swapped) return;
  array_->MarkWritten(count_);
  ListChanged();
  if (indexed_) InvalidateFirsts();
}

void TQueue::SortQueue(TQueue& keys) {
  if (count_ != keys.count_) {
    ReportError("Size mismatch at TQueue.SortQueue\r\nQueue size: " + std::to_string(count_) + "\r\n" +
                "Ordinal queue size: " + std::to_string(keys.count_));
    return;
  }
  if (!SortByDistinctKeys(array_->Slots(), keys.array_->Slots(), count_))
    HeapSortArrays(array_->Slots(), keys.array_->Slots(), count_);
  // Below two entries the sort moves nothing.
  if (count_ < 2) return;
  array_->MarkWritten(count_);
  keys.array_->MarkWritten(keys.count_);
  ListChanged();
  keys.ListChanged();
  if (indexed_) InvalidateFirsts();
  if (keys.indexed_) keys.InvalidateFirsts();
}

void TQueue::SortByPriority() {
  TQueue keys;
  keys.SetCount(count_);
  if (keys.Count() != count_) return;  // reported
  const TQueue* priority = PriorityQueue();
  std::int32_t* keySlots = keys.array_->Slots();
  if (priority && count_ > 1 && priority->SearchesFileSlots() && priority->EnsureSlotsIndex()) {
    // The slots of the priority queue's file stand in the order of its positions: they
    // sort alike (0 for an element not in it), and cost one read each.
    for (int i = 1; i <= count_; ++i) keySlots[i - 1] = GetElement(i);
    priority->fileSlots_.ToOrderKeys(keySlots, count_);
  } else {
    if (priority && count_ > 1) priority->PrepareSearches();
    for (int i = 1; i <= count_; ++i) keySlots[i - 1] = priority ? priority->GetPosition(GetElement(i)) : 0;
  }
  keys.array_->MarkWritten(count_);
  SortQueue(keys);
}

// ---- The index -----------------------------------------------------------------------
//
// index_ maps each element present to its first position plus shift_, while firstValid_
// (without it, only to its presence). Changing shift_ moves every first position at once,
// which is how taking the first entry re-points the whole list in constant time.
// duplicates_ counts the entries beyond the first of each element: while it is 0, an
// element removed is gone from the list without a look at the rest.

namespace {

// The shift stays well inside the range of the stored positions.
constexpr std::int64_t kMaxShift = std::int64_t{1} << 29;

}  // namespace

void TQueue::DropIndex() const {
  index_ = TElementMap();
  indexed_ = false;
  firstValid_ = false;
  shift_ = 0;
  scanWork_ = 0;
  duplicates_ = 0;
}

void TQueue::PrepareSearches() const {
  if (SearchesFileSlots() && EnsureSlotsIndex()) return;
  if (!indexed_ && !SearchesFileSlots()) BuildIndex();
}

void TQueue::BuildIndex() const {
  try {
    const std::int32_t* slots = array_->Slots();
    std::int32_t largest = 0;
    for (int q = 0; q < count_; ++q) largest = std::max(largest, slots[q]);
    index_.Reset(largest, count_);
    duplicates_ = 0;
    for (int q = 1; q <= count_; ++q)
      if (!index_.Add(slots[q - 1], q)) ++duplicates_;
    indexed_ = true;
    firstValid_ = true;
    shift_ = 0;
    scanWork_ = 0;
  } catch (...) {
    DropIndex();
  }
}

void TQueue::InvalidateFirsts() const {
  firstValid_ = false;
  scanWork_ = 0;
}

void TQueue::RebuildFirsts() const {
  const std::int32_t* slots = array_->Slots();
  for (int q = count_; q >= 1; --q) {
    if (index_.Get(slots[q - 1]) != TElementMap::kAbsent) index_.Set(slots[q - 1], q);
  }
  shift_ = 0;
  firstValid_ = true;
  scanWork_ = 0;
}

// Scans are cheap per entry but add up; once they have cost well more than building the
// index, it is built.
void TQueue::NoteScan(int length) const {
  scanWork_ += length;
  if (scanWork_ <= 16 * std::int64_t{count_} + 1024) return;
  if (indexed_) {
    RebuildFirsts();
  } else {
    BuildIndex();
  }
}

bool TQueue::IsFirstAt(std::int32_t element, int position) const {
  if (!indexed_ || !firstValid_) return false;
  const std::int32_t first = index_.Get(element);
  return first != TElementMap::kAbsent && first - shift_ == position;
}

// An occurrence of the element now stands at the position (the rest already re-pointed).
void TQueue::IndexAdd(std::int32_t element, int position) {
  if (!indexed_) return;
  try {
    const std::int32_t first = index_.Get(element);
    if (first != TElementMap::kAbsent) {
      ++duplicates_;
      if (!firstValid_ || first - shift_ <= position) return;
    }
    index_.Set(element, static_cast<std::int32_t>(position + shift_));
  } catch (...) {
    DropIndex();
  }
}

// An occurrence of the element is gone (the list already without it); when it was the
// first one, the next one is looked for from `searchFrom` on.
void TQueue::IndexRemove(std::int32_t element, int searchFrom, bool wasFirst) {
  if (!indexed_) return;
  if (index_.Get(element) == TElementMap::kAbsent) return;
  if (duplicates_ == 0) {
    index_.Erase(element);
    return;
  }
  if (firstValid_ && !wasFirst) {
    // The first occurrence stands elsewhere.
    --duplicates_;
    return;
  }
  const int next = ScanFrom(element, firstValid_ ? searchFrom : 1);
  if (next == 0) {
    index_.Erase(element);
    return;
  }
  --duplicates_;
  if (firstValid_) index_.Set(element, static_cast<std::int32_t>(next + shift_));
}

// After an insertion or removal at `position`: entries 1..position-1 stayed, entries
// tailFrom..count moved by `delta`. Re-points whichever side is shorter (the other one
// through shift_); the entry at the position itself is the caller's.
void TQueue::ShiftTail(int position, int tailFrom, int delta) {
  if (!indexed_ || !firstValid_) return;
  const int tailLength = count_ - tailFrom + 1;
  if (tailLength <= 0) return;
  const int headLength = position - 1;
  if (std::min(headLength, tailLength) > kIncrementalLimit || std::abs(shift_ - delta) > kMaxShift) {
    InvalidateFirsts();
    return;
  }
  const std::int32_t* slots = array_->Slots();
  // The order of the loops keeps a re-pointed entry from matching a later duplicate.
  auto repoint = [&](int q, std::int64_t oldStored, std::int64_t newStored) {
    const std::int32_t stored = index_.Get(slots[q - 1]);
    if (stored != TElementMap::kAbsent && stored == oldStored)
      index_.Set(slots[q - 1], static_cast<std::int32_t>(newStored));
  };
  if (tailLength <= headLength) {
    if (delta > 0) {
      for (int q = count_; q >= tailFrom; --q) repoint(q, q - delta + shift_, q + shift_);
    } else {
      for (int q = tailFrom; q <= count_; ++q) repoint(q, q - delta + shift_, q + shift_);
    }
  } else {
    const std::int64_t newShift = shift_ - delta;
    if (delta > 0) {
      for (int q = 1; q < position; ++q) repoint(q, q + shift_, q + newShift);
    } else {
      for (int q = position - 1; q >= 1; --q) repoint(q, q + shift_, q + newShift);
    }
    shift_ = newShift;
  }
}

// Entries from..to join the list at its end.
void TQueue::IndexAppended(int from, int to) {
  if (!indexed_) return;
  const std::int32_t* slots = array_->Slots();
  for (int q = from; q <= to; ++q) {
    IndexAdd(slots[q - 1], q);
    if (!indexed_) return;
  }
}

}  // namespace qv
