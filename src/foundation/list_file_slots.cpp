#include "foundation/list_file_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "foundation/file_ops.h"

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
  const std::size_t capacity = used_.size();
  std::fill(tree_.begin(), tree_.end(), 0);
  for (std::size_t i = 1; i <= capacity; ++i) {
    tree_[i] += used_[i - 1];
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= capacity) tree_[parent] += tree_[i];
  }
}

bool TListFileSlots::Reserve(int slots) {
  if (static_cast<std::size_t>(slots) <= used_.size()) return true;
  std::size_t capacity = std::max<std::size_t>(used_.size(), 1024);
  while (capacity < static_cast<std::size_t>(slots)) capacity *= 2;
  try {
    used_.resize(capacity, 0);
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
    std::vector<std::uint8_t>().swap(used_);
    std::vector<std::int32_t>().swap(tree_);
    slotOf_.clear();
    slotOf_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      if (values[i] != 0) slotOf_.push_back(TSlotOf{values[i], i});
    SortByElement(slotOf_);
    for (std::size_t i = 1; i < slotOf_.size(); ++i)
      if (slotOf_[i].element == slotOf_[i - 1].element) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!Reserve(count + 1)) return false;
  for (int i = 0; i < count; ++i) used_[static_cast<std::size_t>(i)] = values[i] != 0;
  RebuildTree();
  slots_ = fileSlots_ = count;
  live_ = static_cast<int>(slotOf_.size());
  valid_ = true;
  return true;
}

TListFileSlots::TSlotOf* TListFileSlots::Find(std::int32_t element) {
  const auto it = std::lower_bound(slotOf_.begin(), slotOf_.end(), element,
                                   [](const TSlotOf& entry, std::int32_t e) { return entry.element < e; });
  return it != slotOf_.end() && it->element == element ? &*it : nullptr;
}

const TListFileSlots::TSlotOf* TListFileSlots::Find(std::int32_t element) const {
  return const_cast<TListFileSlots*>(this)->Find(element);
}

int TListFileSlots::LiveUpTo(int slot) const {
  int total = 0;
  for (std::size_t i = static_cast<std::size_t>(slot) + 1; i > 0; i -= i & (~i + 1)) total += tree_[i];
  return total;
}

int TListFileSlots::FindLive(int k) const {
  const std::size_t capacity = used_.size();
  std::size_t step = 1;
  while (step * 2 <= capacity) step *= 2;
  std::size_t at = 0;
  for (; step > 0; step /= 2) {
    if (at + step <= capacity && tree_[at + step] < k) {
      at += step;
      k -= tree_[at];
    }
  }
  return static_cast<int>(at);  // tree index at+1 holds the k-th: slot at
}

void TListFileSlots::Count(int slot, int delta) {
  used_[static_cast<std::size_t>(slot)] = delta > 0;
  for (std::size_t i = static_cast<std::size_t>(slot) + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  live_ += delta;
}

int TListFileSlots::Position(std::int32_t element) const {
  const TSlotOf* entry = Find(element);
  return entry && entry->slot >= 0 ? LiveUpTo(entry->slot) : 0;
}

void TListFileSlots::Remove(int position, std::int32_t element) {
  if (!valid_) return;
  TSlotOf* entry = Find(element);
  if (position < 1 || position > live_ || !entry || entry->slot < 0 || FindLive(position) != entry->slot) {
    // The list and the slots disagree: the file is written whole.
    Invalidate();
    return;
  }
  Count(entry->slot, -1);
  writes_.emplace_back(entry->slot, 0);
  entry->slot = -1;
  if (writes_.size() > kMaxPendingWrites) Invalidate();
}

void TListFileSlots::Insert(int position, std::int32_t element) {
  if (!valid_) return;
  if (element == 0 || position < 1 || position > live_ + 1) {
    Invalidate();
    return;
  }
  TSlotOf* entry = Find(element);
  if (entry && entry->slot >= 0) {
    // An element twice in the list has no single slot.
    Invalidate();
    return;
  }
  const int before = position > 1 ? FindLive(position - 1) : -1;
  const int after = position <= live_ ? FindLive(position) : slots_;
  int slot;
  if (after - before > 1) {
    slot = after - 1;  // a hole between the neighbours
  } else if (after == slots_) {
    slot = slots_;  // onto the end of the file
    if (!Reserve(slots_ + 2)) return;
    ++slots_;
  } else {
    Invalidate();
    return;
  }
  try {
    if (!entry) {
      const auto it = std::lower_bound(slotOf_.begin(), slotOf_.end(), element,
                                       [](const TSlotOf& e, std::int32_t value) { return e.element < value; });
      entry = &*slotOf_.insert(it, TSlotOf{element, -1});
    }
  } catch (const std::bad_alloc&) {
    Invalidate();
    return;
  }
  entry->slot = slot;
  Count(slot, +1);
  writes_.emplace_back(slot, element);
  if (writes_.size() > kMaxPendingWrites) Invalidate();
}

bool TListFileSlots::Flush(const std::string& fileName) {
  if (!valid_) return false;
  if (writes_.empty() && slots_ == fileSlots_) return true;
  if (fd_ < 0) fd_ = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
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
  bool ok = true;
  for (const bool entries : {true, false}) {
    for (const auto& [slot, value] : last) {
      if ((value != 0) != entries) continue;
      if (!WriteAllAt(fd_, &value, sizeof value, std::int64_t{slot} * 4)) ok = false;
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
