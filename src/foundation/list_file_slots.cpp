#include "foundation/list_file_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <new>

#include "foundation/file_ops.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// Past this many pending writes a whole write is as cheap, and memory stays bounded.
constexpr std::size_t kMaxPendingWrites = 4096;

}  // namespace

// By element number, in linear time: three passes of 11 bits each (a list file is
// written whole at every change of order, so this runs at every such write).
void TListFileSlots::SortByElement(std::vector<TSlotOf>& entries) {
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  std::vector<TSlotOf> other(entries.size());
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
  valid_ = false;
  writes_.clear();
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

bool TListFileSlots::Assign(const std::int32_t* values, int count) {
  Close();
  valid_ = false;
  writes_.clear();
  slots_ = fileSlots_ = live_ = 0;
  try {
    std::vector<std::uint64_t>().swap(bits_);
    std::vector<std::int32_t>().swap(tree_);
    std::vector<std::int32_t>().swap(slotByElement_);
    std::vector<TSlotOf>().swap(slotOf_);
    std::int64_t largest = 0, smallest = 1, entries = 0;
    for (int i = 0; i < count; ++i) {
      if (values[i] == 0) continue;
      largest = std::max<std::int64_t>(largest, values[i]);
      smallest = std::min<std::int64_t>(smallest, values[i]);
      ++entries;
    }
    dense_ = smallest > 0 && largest <= 2 * entries + 65536;
    if (dense_) {
      slotByElement_.assign(static_cast<std::size_t>(largest) + 1, -1);
      for (int i = 0; i < count; ++i) {
        if (values[i] == 0) continue;
        std::int32_t& slot = slotByElement_[static_cast<std::size_t>(values[i])];
        if (slot >= 0) return false;  // an element twice
        slot = i;
      }
    } else {
      slotOf_.reserve(static_cast<std::size_t>(entries));
      for (int i = 0; i < count; ++i)
        if (values[i] != 0) slotOf_.push_back(TSlotOf{values[i], i});
      SortByElement(slotOf_);
      for (std::size_t i = 1; i < slotOf_.size(); ++i)
        if (slotOf_[i].element == slotOf_[i - 1].element) return false;
    }
    live_ = static_cast<int>(entries);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!Reserve(count + 1)) return false;
  for (int i = 0; i < count; ++i)
    if (values[i] != 0) bits_[static_cast<std::size_t>(i) >> 6] |= std::uint64_t{1} << (i & 63);
  RebuildTree();
  slots_ = fileSlots_ = count;
  valid_ = true;
  return true;
}

std::int32_t TListFileSlots::SlotOf(std::int32_t element) const {
  if (dense_)
    return element > 0 && static_cast<std::size_t>(element) < slotByElement_.size()
               ? slotByElement_[static_cast<std::size_t>(element)]
               : -1;
  const auto it = std::lower_bound(slotOf_.begin(), slotOf_.end(), element,
                                   [](const TSlotOf& entry, std::int32_t e) { return entry.element < e; });
  return it != slotOf_.end() && it->element == element ? it->slot : -1;
}

bool TListFileSlots::SetSlotOf(std::int32_t element, std::int32_t slot) {
  try {
    if (dense_) {
      if (element <= 0) return false;
      const std::size_t at = static_cast<std::size_t>(element);
      if (at >= slotByElement_.size()) {
        // New elements are numbered on from the last: the array grows with them.
        if (std::int64_t{element} > 2 * std::int64_t{live_ + 1} + 65536) return false;
        slotByElement_.resize(std::max(at + 1, slotByElement_.size() + slotByElement_.size() / 8), -1);
      }
      slotByElement_[at] = slot;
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
  const std::int32_t slot = SlotOf(element);
  if (position < 1 || position > live_ || slot < 0 || FindLive(position) != slot) {
    // The list and the slots disagree: the file is written whole.
    Invalidate();
    return;
  }
  Count(slot, -1);
  writes_.emplace_back(slot, 0);
  SetSlotOf(element, -1);
  if (writes_.size() > kMaxPendingWrites) Invalidate();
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
    if (SlotOf(value) != slot || !SetSlotOf(value, slot + delta)) {
      Invalidate();
      return;
    }
    writes_.emplace_back(slot + delta, value);
  }
}

void TListFileSlots::Insert(int position, std::int32_t element, const std::int32_t* list) {
  if (!valid_) return;
  if (element == 0 || position < 1 || position > live_ + 1) {
    Invalidate();
    return;
  }
  if (SlotOf(element) >= 0) {
    // An element twice in the list has no single slot.
    Invalidate();
    return;
  }
  const int before = position > 1 ? FindLive(position - 1) : -1;
  const int after = position <= live_ ? FindLive(position) : slots_;
  int slot;
  int filled;  // the slot that turns from a hole into an entry
  if (after - before > 1) {
    slot = filled = after - 1;  // a hole between the neighbours
  } else if (after == slots_) {
    slot = filled = slots_;  // onto the end of the file
    if (!Reserve(slots_ + 2)) return;
    ++slots_;
  } else {
    // The neighbours stand in adjacent slots: the entries between the place and the
    // nearest hole move one slot towards it (the file's end counts as a hole).
    const int below = before >= 0 ? HoleBelow(before + 1) : -1;
    int above = HoleAbove(after);
    if (above < 0 && slots_ - after <= kMaxShift) above = slots_;
    if (below < 0 && above < 0) {
      Invalidate();
      return;
    }
    const bool up = above >= 0 && (below < 0 || above - after <= before - below);
    if (up) {
      if (above == slots_) {
        if (!Reserve(slots_ + 2)) return;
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
    if (!valid_) return;
  }
  if (!SetSlotOf(element, slot)) {
    Invalidate();
    return;
  }
  Count(filled, +1);
  writes_.emplace_back(slot, element);
  if (writes_.size() > kMaxPendingWrites) Invalidate();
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

bool TListFileSlots::Flush(const std::string& fileName) {
  if (!valid_) return false;
  if (writes_.empty() && slots_ == fileSlots_) return true;
  // Read too: the collection's undo journal keeps the bytes each write overwrites.
  if (fd_ < 0) fd_ = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
  struct stat st {};
  // A file that was removed, replaced or changed in length since is not patched.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0 ||
      static_cast<std::uint64_t>(st.st_size) != std::uint64_t(fileSlots_) * 4) {
    Close();
    return false;
  }
  // The last value written to each slot, entries before holes.
  std::stable_sort(writes_.begin(), writes_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<int, std::int32_t>> last;
  for (std::size_t i = 0; i < writes_.size(); ++i)
    if (i + 1 == writes_.size() || writes_[i + 1].first != writes_[i].first) last.push_back(writes_[i]);
  // Runs of adjacent slots go out as one write each.
  bool ok = true;
  std::vector<std::int32_t> run;
  for (const bool entries : {true, false}) {
    for (std::size_t i = 0; i < last.size() && ok;) {
      if ((last[i].second != 0) != entries) {
        ++i;
        continue;
      }
      const int first = last[i].first;
      run.clear();
      while (i < last.size() && (last[i].second != 0) == entries &&
             last[i].first == first + static_cast<int>(run.size())) {
        run.push_back(last[i].second);
        ++i;
      }
      ok = StoreWriteAt(fileName, fd_, run.data(), run.size() * sizeof(std::int32_t), std::int64_t{first} * 4);
    }
  }
  writes_.clear();
  if (!ok) {
    Close();
    Invalidate();
    return false;
  }
  fileSlots_ = slots_;
  return true;
}

}  // namespace qv
