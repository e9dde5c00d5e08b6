#include "foundation/list_file_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <new>

#include "foundation/file_ops.h"
#include "foundation/store_journal.h"
#include "platform/contained_files.h"

namespace qv {

namespace {

// The smallest stretch of the file that an insertion without a hole in reach spreads, and
// the share of holes a stretch must have to be spread: 1/256 for the smallest (a hole
// every 256 slots is well within reach of every insertion), rising with the stretch's
// size to 1/24 for the whole file (laid out anew, it has 1/17). A larger stretch left
// with more holes gives its parts room for many insertions before it is spread again.
constexpr int kSmallestStretch = 4096;
constexpr double kSmallestShare = 1.0 / 256;
constexpr double kWholeShare = 1.0 / 24;
// Unchanged slots between two changed ones that are written with them rather than
// split the write in two.
constexpr int kJoinGap = 1024;

}  // namespace

// By element number, in linear time: three passes of 11 bits each (a list file is
// written whole at every change of order, so this runs at every such write).
void TListFileSlots::SortByElement(TZeroedVector<TSlotOf>& entries) {
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  TZeroedVector<TSlotOf> other(entries.size());
  const auto key = [](const TSlotOf& entry) { return static_cast<std::uint32_t>(entry.element) ^ 0x80000000u; };
  for (int shift = 0; shift < 32; shift += kBits) {
    std::vector<std::size_t> start(kBuckets + 1, 0);
    for (const TSlotOf& entry : entries) ++start[((key(entry) >> shift) & (kBuckets - 1)) + 1];
    for (std::size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
    for (const TSlotOf& entry : entries) other[start[(key(entry) >> shift) & (kBuckets - 1)]++] = entry;
    entries.swap(other);
  }
}

TListFileSlots::~TListFileSlots() { Close(); }

void TListFileSlots::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TListFileSlots::Invalidate() {
  // A list changed again and again (the schedule of a run over millions of elements) has
  // nothing left to let go after the first change.
  if (!valid_ && !indexed_ && !dirty_ && !whole_ && slotByElement_.capacity() == 0 && slotOf_.capacity() == 0 &&
      dirtyPages_.capacity() == 0)
    return;
  valid_ = false;
  // The index goes with the slots it described.
  indexed_ = false;
  TZeroedVector<std::int32_t>().swap(slotByElement_);
  TZeroedVector<TSlotOf>().swap(slotOf_);
  dirty_ = false;
  whole_ = false;
  std::vector<std::uint64_t>().swap(dirtyPages_);
}

void TListFileSlots::MarkDirty(int from, int to) {
  if (to <= from) return;
  const std::size_t first = static_cast<std::size_t>(from) / kPageSlots;
  const std::size_t last = static_cast<std::size_t>(to - 1) / kPageSlots;
  if (last / 64 >= dirtyPages_.size()) dirtyPages_.resize(last / 64 + 1 + dirtyPages_.size() / 4, 0);
  for (std::size_t page = first; page <= last; ++page) dirtyPages_[page / 64] |= std::uint64_t{1} << (page % 64);
  dirty_ = true;
}

void TListFileSlots::RebuildTree() {
  const std::size_t words = bits_.size();
  std::fill(tree_.begin(), tree_.end(), 0);
  for (std::size_t i = 1; i <= words; ++i) {
    tree_[i] += std::popcount(bits_[i - 1]);
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= words) tree_[parent] += tree_[i];
  }
}

bool TListFileSlots::Reserve(int slots) {
  const std::size_t words = (static_cast<std::size_t>(slots) + 63) / 64;
  if (words <= bits_.size()) return true;
  std::size_t capacity = std::max<std::size_t>(bits_.size(), 16);
  while (capacity < words) capacity *= 2;
  try {
    bits_.resize(capacity, 0);
    tree_.assign(capacity + 1, 0);
  } catch (const std::bad_alloc&) {
    Invalidate();
    return false;
  }
  RebuildTree();
  return true;
}

namespace {

// Whether a value other than 0 stands twice among the values: positive numbers of modest
// size are checked against a mark a number, others in a sorted copy.
bool HoldsAValueTwice(const std::int32_t* values, int count, std::int32_t smallest, std::int32_t largest) {
  if (smallest > 0 && std::int64_t{largest} <= 64 * std::int64_t{count} + (std::int64_t{1} << 22)) {
    TZeroedVector<std::uint64_t> seen(static_cast<std::size_t>(largest) / 64 + 1);
    for (int i = 0; i < count; ++i) {
      const std::int32_t e = values[i];
      if (e == 0) continue;
      std::uint64_t& word = seen[static_cast<std::size_t>(e) >> 6];
      const std::uint64_t bit = std::uint64_t{1} << (e & 63);
      if (word & bit) return true;
      word |= bit;
    }
    return false;
  }
  std::vector<std::int32_t> sorted;
  sorted.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    if (values[i] != 0) sorted.push_back(values[i]);
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

}  // namespace

bool TListFileSlots::Assign(const std::int32_t* values, int count, bool checkTwice) {
  Close();
  Invalidate();
  slots_ = fileSlots_ = live_ = 0;
  std::vector<std::uint64_t>().swap(bits_);
  std::vector<std::int32_t>().swap(tree_);
  if (!Reserve(count + 1)) return false;
  // One pass: the live slots, 64 to a word, and the range of the numbers.
  std::int64_t entries = 0;
  std::int32_t largest = 0, smallest = 1;
  for (int from = 0; from < count; from += 64) {
    const int to = std::min(count, from + 64);
    std::uint64_t word = 0;
    for (int i = from; i < to; ++i) {
      const std::int32_t e = values[i];
      word |= std::uint64_t{e != 0} << (i - from);
      largest = std::max(largest, e);
      smallest = std::min(smallest, e == 0 ? 1 : e);
    }
    bits_[static_cast<std::size_t>(from) >> 6] = word;
    entries += std::popcount(word);
  }
  try {
    if (checkTwice && HoldsAValueTwice(values, count, smallest, largest)) {
      Invalidate();
      return false;
    }
  } catch (const std::bad_alloc&) {
    Invalidate();
    return false;
  }
  RebuildTree();
  dense_ = smallest > 0 && largest <= 2 * entries + 65536;
  slots_ = fileSlots_ = count;
  live_ = static_cast<int>(entries);
  valid_ = true;
  return true;
}

bool TListFileSlots::EnsureIndex(const std::int32_t* list, int skipPosition) {
  if (!valid_) return false;
  if (indexed_) return true;
  // The k-th live slot holds entry k of the list (k + 1 from the skipped position on).
  std::vector<std::int32_t> order;
  try {
    if (skipPosition == 0) return BuildIndex(list);
    order.reserve(static_cast<std::size_t>(live_));
    for (int k = 1; k <= live_; ++k) order.push_back(list[(k < skipPosition ? k : k + 1) - 1]);
  } catch (const std::bad_alloc&) {
    Invalidate();
    return false;
  }
  return BuildIndex(order.data());
}

// `list`: entry k (0-based) stands in the k-th live slot.
bool TListFileSlots::BuildIndex(const std::int32_t* list) {
  // Calls f(slot, k) for each live slot in order, k counting them from 0.
  const auto forEachLive = [&](auto&& f) {
    int k = 0;
    for (std::size_t w = 0; w < bits_.size(); ++w)
      for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1) {
        const int slot = static_cast<int>(w * 64) + std::countr_zero(word);
        if (slot >= slots_ || k >= live_) return;
        f(slot, k++);
      }
  };
  try {
    if (dense_) {
      const auto [smallest, largest] = std::minmax_element(list, list + live_);
      if (live_ > 0 && *smallest <= 0) {
        Invalidate();
        return false;
      }
      slotByElement_.resize(live_ > 0 ? static_cast<std::size_t>(*largest) + 1 : 1);
      std::int32_t* index = slotByElement_.data();
      // The elements of a list in any order land all over the index: each is fetched
      // entries ahead (as many as a fetch from memory takes steps of this loop), so that
      // the fetches overlap instead of waiting one after another.
      constexpr int kAhead = 64;
      bool twice = false;
      forEachLive([&](int slot, int k) {
        if (k + kAhead < live_) __builtin_prefetch(index + list[k + kAhead], 1);
        std::int32_t& stored = index[list[k]];
        twice = twice || stored != 0;
        stored = slot + 1;
      });
      if (twice) {
        Invalidate();
        return false;
      }
    } else {
      slotOf_.reserve(static_cast<std::size_t>(live_));
      forEachLive([&](int slot, int k) { slotOf_.push_back(TSlotOf{list[k], slot}); });
      SortByElement(slotOf_);
      for (std::size_t i = 1; i < slotOf_.size(); ++i)
        if (slotOf_[i].element == slotOf_[i - 1].element) {
          Invalidate();
          return false;
        }
    }
  } catch (const std::bad_alloc&) {
    Invalidate();
    return false;
  }
  indexed_ = true;
  return true;
}

std::int32_t TListFileSlots::SlotOf(std::int32_t element) const {
  if (dense_)
    return element > 0 && static_cast<std::size_t>(element) < slotByElement_.size()
               ? slotByElement_[static_cast<std::size_t>(element)] - 1
               : -1;
  const auto it = std::lower_bound(slotOf_.begin(), slotOf_.end(), element,
                                   [](const TSlotOf& entry, std::int32_t e) { return entry.element < e; });
  return it != slotOf_.end() && it->element == element ? it->slot : -1;
}

void TListFileSlots::ToOrderKeys(std::int32_t* elements, int count) const {
  // Elements in any order look all over the index: each is fetched a few entries ahead,
  // so that the fetches overlap instead of waiting one after another.
  constexpr int kAhead = 16;
  const std::size_t size = slotByElement_.size();
  for (int i = 0; i < count; ++i) {
    if (dense_ && i + kAhead < count) {
      const std::int32_t ahead = elements[i + kAhead];
      if (ahead > 0 && static_cast<std::size_t>(ahead) < size) __builtin_prefetch(slotByElement_.data() + ahead);
    }
    elements[i] = OrderKey(elements[i]);
  }
}

bool TListFileSlots::SetSlotOf(std::int32_t element, std::int32_t slot) {
  try {
    if (dense_) {
      if (element <= 0) return false;
      const std::size_t at = static_cast<std::size_t>(element);
      if (at >= slotByElement_.size()) {
        // New elements are numbered on from the last: the array grows with them.
        if (std::int64_t{element} > 2 * std::int64_t{live_ + 1} + 65536) return false;
        slotByElement_.resize(std::max(at + 1, slotByElement_.size() + slotByElement_.size() / 8), 0);
      }
      slotByElement_[at] = slot + 1;
      return true;
    }
    const auto it = std::lower_bound(slotOf_.begin(), slotOf_.end(), element,
                                     [](const TSlotOf& entry, std::int32_t e) { return entry.element < e; });
    if (it != slotOf_.end() && it->element == element) {
      it->slot = slot;
    } else {
      slotOf_.insert(it, TSlotOf{element, slot});
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int TListFileSlots::LiveUpTo(int slot) const {
  if (slot < 0) return 0;
  const std::size_t word = static_cast<std::size_t>(slot) >> 6;
  int total = 0;
  for (std::size_t i = word; i > 0; i -= i & (~i + 1)) total += tree_[i];
  const int bit = slot & 63;
  const std::uint64_t mask = bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bit + 1)) - 1;
  return total + std::popcount(bits_[word] & mask);
}

int TListFileSlots::FindLive(int k) const {
  const std::size_t words = bits_.size();
  std::size_t step = 1;
  while (step * 2 <= words) step *= 2;
  std::size_t at = 0;
  for (; step > 0; step /= 2) {
    if (at + step <= words && tree_[at + step] < k) {
      at += step;
      k -= tree_[at];
    }
  }
  // The k-th set bit of word `at`.
  std::uint64_t word = bits_[at];
  for (int skip = 1; skip < k; ++skip) word &= word - 1;
  return static_cast<int>(at * 64) + std::countr_zero(word);
}

void TListFileSlots::Count(int slot, int delta) {
  const std::size_t word = static_cast<std::size_t>(slot) >> 6;
  const std::uint64_t bit = std::uint64_t{1} << (slot & 63);
  if (delta > 0) {
    bits_[word] |= bit;
  } else {
    bits_[word] &= ~bit;
  }
  for (std::size_t i = word + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  live_ += delta;
}

int TListFileSlots::Position(std::int32_t element) const {
  const std::int32_t slot = SlotOf(element);
  return slot >= 0 ? LiveUpTo(slot) : 0;
}

void TListFileSlots::Remove(int position, std::int32_t element) {
  if (!valid_) return;
  if (position < 1 || position > live_) {
    Invalidate();
    return;
  }
  const int slot = FindLive(position);
  if (indexed_ && SlotOf(element) != slot) {
    // The list and the slots disagree: the file is written whole.
    Invalidate();
    return;
  }
  Count(slot, -1);
  MarkDirty(slot, slot + 1);
  if (indexed_) SetSlotOf(element, -1);
}

int TListFileSlots::HoleBelow(int slot) const {
  for (int s = slot - 1; s >= 0 && slot - s <= kMaxShift; --s)
    if (!Used(s)) return s;
  return -1;
}

int TListFileSlots::HoleAbove(int slot) const {
  for (int s = slot; s < slots_ && s - slot <= kMaxShift; ++s)
    if (!Used(s)) return s;
  return -1;
}

void TListFileSlots::ShiftSlots(int from, int to, int delta, const std::int32_t* list, int firstPosition) {
  // Upwards the last entry moves first, downwards the first, so no slot is overwritten
  // before its entry has moved.
  const int count = to - from + 1;
  for (int i = 0; i < count; ++i) {
    const int k = delta > 0 ? count - 1 - i : i;
    const int slot = from + k;
    const std::int32_t value = list[firstPosition + k - 1];
    if (!indexed_) continue;
    if (SlotOf(value) != slot || !SetSlotOf(value, slot + delta)) {
      Invalidate();
      return;
    }
  }
  MarkDirty(std::min(from, from + delta), std::max(to, to + delta) + 1);
}

void TListFileSlots::Insert(int position, std::int32_t element, const std::int32_t* list, bool absent) {
  if (!valid_) return;
  if (element == 0 || position < 1 || position > live_ + 1) {
    Invalidate();
    return;
  }
  if (!absent && !EnsureIndex(list, position)) return;
  if (indexed_ && SlotOf(element) >= 0) {
    // An element twice in the list has no single slot.
    Invalidate();
    return;
  }
  if (Place(position, element, list) || !valid_) return;
  const int near = position <= live_ ? FindLive(position) : slots_ - 1;
  if (!MakeRoom(std::max(near, 0), position, list)) return;
  // The stretch spread has a hole well within reach of every slot.
  if (!Place(position, element, list) && valid_) Invalidate();
}

bool TListFileSlots::Place(int position, std::int32_t element, const std::int32_t* list) {
  const int before = position > 1 ? FindLive(position - 1) : -1;
  const int after = position <= live_ ? FindLive(position) : slots_;
  int slot;
  int filled;  // the slot that turns from a hole into an entry
  if (after - before > 1) {
    slot = filled = after - 1;  // a hole between the neighbours
  } else if (after == slots_) {
    if (!Reserve(slots_ + 2)) return false;
    slot = filled = slots_;  // onto the end of the file
    ++slots_;
  } else {
    // The neighbours stand in adjacent slots: the entries between the place and the
    // nearest hole move one slot towards it (the file's end counts as a hole).
    const int below = before >= 0 ? HoleBelow(before + 1) : -1;
    int above = HoleAbove(after);
    if (above < 0 && slots_ - after <= kMaxShift) above = slots_;
    if (below < 0 && above < 0) return false;
    const bool up = above >= 0 && (below < 0 || above - after <= before - below);
    if (up) {
      if (above == slots_) {
        if (!Reserve(slots_ + 2)) return false;
        ++slots_;
      }
      // Slots after..above-1 hold the entries from `position` on, now one position later.
      ShiftSlots(after, above - 1, +1, list, position + 1);
      slot = after;
      filled = above;
    } else {
      // Slots below+1..before hold the entries just ahead of `position`.
      ShiftSlots(below + 1, before, -1, list, position - (before - below));
      slot = before;
      filled = below;
    }
    if (!valid_) return false;
  }
  if (indexed_ && !SetSlotOf(element, slot)) {
    Invalidate();
    return false;
  }
  Count(filled, +1);
  MarkDirty(slot, slot + 1);
  return true;
}

bool TListFileSlots::MakeRoom(int slot, int position, const std::int32_t* list) {
  int levels = 0;
  while ((std::int64_t{kSmallestStretch} << levels) < slots_) ++levels;
  for (int level = 0; level < levels; ++level) {
    const int width = kSmallestStretch << level;
    int from = slot / width * width;
    const int to = std::min(from + width, slots_);
    from = std::max(0, to - width);
    const int holes = (to - from) - (LiveUpTo(to - 1) - LiveUpTo(from - 1));
    const double share = kSmallestShare + (kWholeShare - kSmallestShare) * level / levels;
    if (holes >= std::max(4.0, std::ceil(share * (to - from)))) return SpreadStretch(from, to, position, list);
  }
  if (slots_ - live_ >= std::max(4.0, std::ceil(kWholeShare * slots_))) return SpreadStretch(0, slots_, position, list);
  return LayOutAnew(position, list);
}

bool TListFileSlots::SpreadStretch(int from, int to, int position, const std::int32_t* list) {
  const int first = LiveUpTo(from - 1) + 1;
  const int live = LiveUpTo(to - 1) - (first - 1);
  if (live == 0) return true;
  // Entry k of the slots (which do not hold the new entry yet) is entry k of the list
  // before `position` and entry k + 1 from it on.
  const auto entry = [&](int k) { return list[(k < position ? k : k + 1) - 1]; };
  const std::size_t firstWord = static_cast<std::size_t>(from) >> 6;
  const std::size_t lastWord = static_cast<std::size_t>(to - 1) >> 6;
  std::vector<int> counts;
  try {
    counts.resize(lastWord - firstWord + 1);
  } catch (const std::bad_alloc&) {
    Invalidate();
    return false;
  }
  for (std::size_t w = firstWord; w <= lastWord; ++w) counts[w - firstWord] = std::popcount(bits_[w]);
  for (int s = from; s < to; ++s) bits_[static_cast<std::size_t>(s) >> 6] &= ~(std::uint64_t{1} << (s & 63));
  const std::int64_t span = to - from;
  for (int j = 0; j < live; ++j) {
    const int s = from + static_cast<int>((2 * std::int64_t{j} + 1) * span / (2 * std::int64_t{live}));
    if (indexed_ && !SetSlotOf(entry(first + j), s)) {
      Invalidate();
      return false;
    }
    bits_[static_cast<std::size_t>(s) >> 6] |= std::uint64_t{1} << (s & 63);
  }
  for (std::size_t w = firstWord; w <= lastWord; ++w) {
    const int delta = std::popcount(bits_[w]) - counts[w - firstWord];
    if (delta != 0)
      for (std::size_t i = w + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  MarkDirty(from, to);
  return true;
}

bool TListFileSlots::LayOutAnew(int position, const std::int32_t* list) {
  const int count = live_;
  const int slots = count > 0 ? count + (count - 1) / kHoleSpacing : 0;
  if (!Reserve(slots + 2)) return false;
  std::fill(bits_.begin(), bits_.end(), 0);
  const auto entry = [&](int k) { return list[(k < position ? k : k + 1) - 1]; };
  // As SpreadHoles lays the list out: a hole after every kHoleSpacing entries.
  for (int i = 0; i < count; ++i) {
    const int s = i + i / kHoleSpacing;
    if (indexed_ && !SetSlotOf(entry(i + 1), s)) {
      Invalidate();
      return false;
    }
    bits_[static_cast<std::size_t>(s) >> 6] |= std::uint64_t{1} << (s & 63);
  }
  RebuildTree();
  slots_ = slots;
  std::vector<std::uint64_t>().swap(dirtyPages_);
  dirty_ = false;
  whole_ = true;
  return true;
}

std::vector<std::int32_t> TListFileSlots::SpreadHoles(const std::int32_t* list, int count) {
  std::vector<std::int32_t> image;
  image.reserve(static_cast<std::size_t>(count) + static_cast<std::size_t>(count / kHoleSpacing));
  for (int i = 0; i < count; ++i) {
    image.push_back(list[i]);
    if ((i + 1) % kHoleSpacing == 0 && i + 1 < count) image.push_back(0);
  }
  return image;
}

std::vector<std::int32_t> TListFileSlots::WholeImage(const std::int32_t* list) const {
  std::vector<std::int32_t> image(static_cast<std::size_t>(slots_), 0);
  int next = 0;
  for (int s = 0; s < slots_; ++s)
    if (Used(s)) image[static_cast<std::size_t>(s)] = list[next++];
  return image;
}

void TListFileSlots::WholeWritten() {
  Close();
  fileSlots_ = slots_;
  std::vector<std::uint64_t>().swap(dirtyPages_);
  dirty_ = false;
  whole_ = false;
}

bool TListFileSlots::Flush(const std::string& fileName, const THugeArray& list) {
  if (!valid_ || whole_) return false;
  if (!dirty_ && slots_ == fileSlots_) return true;
  // The slots added since the last write are new to the file, written or not.
  MarkDirty(fileSlots_, slots_);
  // Read too: the old values tell what changed, and the collection's undo journal keeps
  // the bytes each write overwrites.
  if (fd_ < 0) {
    fd_ = OpenCollectionFile(fileName, O_RDWR | O_CLOEXEC);
    // Only the dirty pages are read: nothing around them is read ahead into large pages.
    if (fd_ >= 0) ReadWithoutReadAhead(fd_);
  }
  struct stat st {};
  // A file that was removed, replaced or changed in length since is not patched.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0 ||
      static_cast<std::uint64_t>(st.st_size) != std::uint64_t(fileSlots_) * 4) {
    Close();
    return false;
  }
  // Each run of dirty pages: the values the slots give, against those of the file.
  struct TWrite {
    int slot;
    std::vector<std::int32_t> values;
  };
  std::vector<TWrite> entries, holes;
  std::vector<std::int32_t> now, old, entriesNow;
  bool ok = true;
  const std::size_t pages = (static_cast<std::size_t>(slots_) + kPageSlots - 1) / kPageSlots;
  const auto isDirty = [&](std::size_t page) {
    return page / 64 < dirtyPages_.size() && ((dirtyPages_[page / 64] >> (page % 64)) & 1u);
  };
  // The next dirty page from `page` on (`pages` when none), 64 pages a step: a commit
  // dirties a page or two of a file of thousands.
  const auto nextDirty = [&](std::size_t page) {
    for (std::size_t word = page / 64; word < dirtyPages_.size(); ++word) {
      const std::uint64_t bits = dirtyPages_[word] & (word == page / 64 ? ~std::uint64_t{0} << (page % 64) : ~std::uint64_t{0});
      if (bits != 0) return std::min(pages, word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }
    return pages;
  };
  for (std::size_t page = nextDirty(0); page < pages && ok; page = nextDirty(page)) {
    std::size_t end = page;
    while (end < pages && isDirty(end)) ++end;
    const int from = static_cast<int>(page * kPageSlots);
    const int to = std::min(slots_, static_cast<int>(end * kPageSlots));
    page = end;
    now.assign(static_cast<std::size_t>(to - from), 0);
    const int before = LiveUpTo(from - 1);
    entriesNow.resize(static_cast<std::size_t>(LiveUpTo(to - 1) - before));
    list.CopyItems(before + 1, static_cast<int>(entriesNow.size()), entriesNow.data());
    std::size_t next = 0;
    for (int s = from; s < to; ++s)
      if (Used(s)) now[static_cast<std::size_t>(s - from)] = entriesNow[next++];
    // The slots beyond the file's end are always written.
    const int inFile = std::max(0, std::min(to, fileSlots_) - from);
    old.assign(static_cast<std::size_t>(inFile), 0);
    std::size_t done = 0;
    const std::size_t want = static_cast<std::size_t>(inFile) * 4;
    while (done < want) {
      const ssize_t n = ::pread(fd_, reinterpret_cast<char*>(old.data()) + done, want - done,
                                static_cast<off_t>(std::int64_t{from} * 4 + static_cast<std::int64_t>(done)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != want) {
      ok = false;
      break;
    }
    // Each stretch of changed slots (unchanged ones between them go along when few) is
    // written twice at most: first with the new entries and the old values where holes
    // come, then, when a hole replaces an entry, as it ends up.
    const int length = to - from;
    const auto changed = [&](int k) {
      return k >= inFile || old[static_cast<std::size_t>(k)] != now[static_cast<std::size_t>(k)];
    };
    for (int k = 0; k < length;) {
      if (!changed(k)) {
        ++k;
        continue;
      }
      int last = k;
      for (int j = k + 1; j < length && j - last <= kJoinGap; ++j)
        if (changed(j)) last = j;
      TWrite first{from + k, std::vector<std::int32_t>(now.begin() + k, now.begin() + last + 1)};
      bool holed = false;
      for (int j = k; j <= last && j < inFile; ++j) {
        const std::size_t at = static_cast<std::size_t>(j);
        if (now[at] == 0 && old[at] != 0) {
          first.values[static_cast<std::size_t>(j - k)] = old[at];
          holed = true;
        }
      }
      if (holed) holes.push_back(TWrite{from + k, std::vector<std::int32_t>(now.begin() + k, now.begin() + last + 1)});
      entries.push_back(std::move(first));
      k = last + 1;
    }
  }
  TStoreWriteGroup group;
  for (const std::vector<TWrite>* writes : {&entries, &holes})
    for (const TWrite& w : *writes) {
      if (!ok) break;
      ok = StoreWriteAt(fileName, fd_, w.values.data(), w.values.size() * sizeof(std::int32_t), std::int64_t{w.slot} * 4);
    }
  ok = group.End() && ok;
  if (!ok) {
    Close();
    Invalidate();
    return false;
  }
  std::fill(dirtyPages_.begin(), dirtyPages_.end(), 0);
  dirty_ = false;
  fileSlots_ = slots_;
  return true;
}

}  // namespace qv
