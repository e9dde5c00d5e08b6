#include "foundation/huge_array.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "platform/contained_files.h"

namespace qv {

namespace {

constexpr int kGrowthStep = 10000;
// A removal that would move more slots than this (on the shorter side) marks its slot
// gone instead.
constexpr int kMostMoved = 4096;
// A block keeps room past its end for one entry taken from its front per this many slots.
constexpr int kFrontRoomShare = 64;

std::system_error LastSystemError() { return std::system_error(errno, std::generic_category()); }

// Replaces the file with `count` values: written to a temporary file beside it, forced to
// the disk and renamed over it, so a crash or a power loss leaves the old or the new file,
// never half of one.
void WriteValuesReplacing(const std::string& fileName, const std::int32_t* values, std::size_t count) {
  // A file that may not be written stays as it is, as it would when written in place.
  if (::access(fileName.c_str(), F_OK) == 0 && ::access(fileName.c_str(), W_OK) != 0) throw LastSystemError();
  std::string failure;
  if (!ReplaceWholeFile(fileName, std::string(reinterpret_cast<const char*>(values), count * sizeof(std::int32_t)), failure))
    throw std::system_error(errno ? errno : EIO, std::generic_category());
}

// std::lower_bound over values in increasing order, found by interpolation: in a long list
// whose values are spread evenly (the priority queue of a collection whose priorities
// follow the elements' numbers) the place guessed from the first and the last value is at
// or next to the answer, where halving reads some twenty slots scattered over megabytes
// first. From the guess the search steps out by doubling strides to a range holding the
// answer, and halves that.
std::size_t InterpolatedLowerBound(const std::int32_t* values, std::size_t count, std::int32_t value) {
  constexpr std::size_t kShort = 64;
  if (count < kShort || value <= values[0]) return static_cast<std::size_t>(std::lower_bound(values, values + count, value) - values);
  const std::int32_t last = values[count - 1];
  if (value > last) return count;
  // values[0] < value <= last: the answer lies in 1 .. count - 1.
  const double share = (static_cast<double>(value) - values[0]) / (static_cast<double>(last) - values[0]);
  const std::size_t guess = std::min(count - 1, static_cast<std::size_t>(share * static_cast<double>(count - 1)));
  std::size_t from = 0, to = count;  // the answer is in [from, to]
  if (values[guess] < value) {
    from = guess + 1;
    for (std::size_t stride = 1;; stride *= 2) {
      const std::size_t probe = guess + stride;
      if (probe >= count) break;
      if (values[probe] >= value) {
        to = probe;
        break;
      }
      from = probe + 1;
    }
  } else {
    to = guess;
    for (std::size_t stride = 1;; stride *= 2) {
      if (stride > guess) break;
      const std::size_t probe = guess - stride;
      if (values[probe] < value) {
        from = probe + 1;
        break;
      }
      to = probe;
    }
  }
  return static_cast<std::size_t>(std::lower_bound(values + from, values + to, value) - values);
}

}  // namespace

void* AllocateZeroed(std::size_t bytes) {
  void* p = std::calloc(bytes ? bytes : 1, 1);
  if (!p) throw std::bad_alloc();
  // Blocks of megabytes come from the system as fresh pages; large pages make touching
  // them for the first time far cheaper.
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (bytes >= 2 * kLargePage) {
    const auto from = (reinterpret_cast<std::uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kLargePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  return p;
}

void FreeZeroed(void* p) noexcept { std::free(p); }

THugeArray::THugeArray(int capacity) {
  if (capacity < 1) capacity = 1;
  try {
    // Fresh slots read as zeros without being written. Room is kept past the end for the
    // entries taken from the front (DeleteItem): untouched, it costs no memory, and the
    // first removals after the open copy nothing.
    buf_.reserve(static_cast<std::size_t>(capacity) + static_cast<std::size_t>(capacity / kFrontRoomShare));
    buf_.resize(static_cast<std::size_t>(capacity));
    capacity_ = capacity;
  } catch (const std::exception&) {
    ReportError("Out of memory!\r\nAllocating " + std::to_string(std::int64_t{capacity} * 4) + " bytes");
    buf_.assign(1, 0);
    capacity_ = 1;
  }
}

std::int32_t THugeArray::GetItem(int index) const {
  if (index < 1) return 0;
  if (index > capacity_) {
    FatalError("Reading from beyond HugeArray allocation");
    return 0;
  }
  return Item(index);
}

std::int32_t THugeArray::Item(int index) const {
  if (gone_ == 0 || index > goneEnd_) return Raw()[index - 1];
  if (index > goneEnd_ - gone_) return 0;
  return Raw()[KeptSlot(index)];
}

int THugeArray::LowerBound(std::int32_t value, int count) const {
  if (count <= 0) return 1;
  if (gone_ > 0 && count == goneEnd_ - gone_) {
    // By halves over the entries as they read (the gone slots' values are of no order).
    int low = 1, high = count + 1;
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (Raw()[KeptSlot(middle)] < value)
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  }
  return static_cast<int>(InterpolatedLowerBound(Slots(), static_cast<std::size_t>(count), value)) + 1;
}

void THugeArray::CopyItems(int index, int n, std::int32_t* out) const {
  if (n <= 0) return;
  const std::int32_t* raw = Raw();
  if (gone_ == 0 || index > goneEnd_) {
    std::copy(raw + index - 1, raw + index - 1 + n, out);
    return;
  }
  const int kept = goneEnd_ - gone_;
  int k = index;
  // The kept slots in order, one word of bits at a time.
  if (k <= kept) {
    int slot = KeptSlot(k);
    std::size_t word = static_cast<std::size_t>(slot) >> 6;
    std::uint64_t bits = kept_[word] & (~std::uint64_t{0} << (slot & 63));
    for (; k <= kept && n > 0; ++k, --n) {
      while (bits == 0) bits = kept_[++word];
      *out++ = raw[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))];
      bits &= bits - 1;
    }
  }
  for (; n > 0; ++k, --n) *out++ = k <= goneEnd_ ? 0 : raw[k - 1];
}

int THugeArray::KeptUpTo(int slot) const {
  if (slot < 0) return 0;
  const std::size_t word = static_cast<std::size_t>(slot) >> 6;
  int total = 0;
  for (std::size_t i = word; i > 0; i -= i & (~i + 1)) total += keptTree_[i];
  const int bit = slot & 63;
  const std::uint64_t mask = bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bit + 1)) - 1;
  return total + std::popcount(kept_[word] & mask);
}

int THugeArray::KeptSlot(int k) const {
  const std::size_t words = kept_.size();
  std::size_t step = std::bit_floor(words);
  std::size_t at = 0;
  for (; step > 0; step /= 2) {
    if (at + step <= words && keptTree_[at + step] < k) {
      at += step;
      k -= keptTree_[at];
    }
  }
  std::uint64_t word = kept_[at];
  for (int skip = 1; skip < k; ++skip) word &= word - 1;
  return static_cast<int>(at * 64) + std::countr_zero(word);
}

int THugeArray::NextGone(int slot) const {
  if (slot >= goneEnd_) return goneEnd_;
  std::size_t word = static_cast<std::size_t>(slot) >> 6;
  std::uint64_t bits = ~kept_[word] & (~std::uint64_t{0} << (slot & 63));
  while (bits == 0) {
    if (++word == kept_.size()) return goneEnd_;
    bits = ~kept_[word];
  }
  return std::min(goneEnd_, static_cast<int>(word * 64) + std::countr_zero(bits));
}

int THugeArray::NextKept(int slot) const {
  if (slot >= goneEnd_) return goneEnd_;
  std::size_t word = static_cast<std::size_t>(slot) >> 6;
  std::uint64_t bits = kept_[word] & (~std::uint64_t{0} << (slot & 63));
  while (bits == 0) {
    if (++word == kept_.size()) return goneEnd_;
    bits = kept_[word];
  }
  return std::min(goneEnd_, static_cast<int>(word * 64) + std::countr_zero(bits));
}

bool THugeArray::MarkGone(int index, int count) {
  if (gone_ == 0) {
    const std::size_t words = (static_cast<std::size_t>(count) + 63) / 64;
    try {
      kept_.assign(words, ~std::uint64_t{0});
      keptTree_.assign(words + 1, 0);
    } catch (const std::bad_alloc&) {
      ForgetGone();
      return false;
    }
    if (count % 64 != 0) kept_.back() = (std::uint64_t{1} << (count % 64)) - 1;
    for (std::size_t i = 1; i <= words; ++i) {
      keptTree_[i] += std::popcount(kept_[i - 1]);
      const std::size_t parent = i + (i & (~i + 1));
      if (parent <= words) keptTree_[parent] += keptTree_[i];
    }
    goneEnd_ = count;
  } else if (count != goneEnd_ - gone_) {
    return false;
  }
  const int slot = KeptSlot(index);
  const std::size_t word = static_cast<std::size_t>(slot) >> 6;
  kept_[word] &= ~(std::uint64_t{1} << (slot & 63));
  for (std::size_t i = word + 1; i < keptTree_.size(); i += i & (~i + 1)) --keptTree_[i];
  ++gone_;
  return true;
}

bool THugeArray::FillGone(int index) {
  const std::int32_t gap = Item(index);
  const int prev = index > 1 ? KeptSlot(index - 1) : -1;
  const int next = index <= goneEnd_ - gone_ ? KeptSlot(index) : goneEnd_;
  std::int32_t* raw = Raw();
  int slot;
  if (next > prev + 1) {
    slot = next - 1;  // gone, as every slot between the two is
    MarkKept(slot);
  } else {
    const int below = PrevGone(prev, next - kMostMoved);
    const int above = NextGone(next);
    if (above < goneEnd_ && above - next <= kMostMoved && (below < 0 || above - next < next - below)) {
      std::memmove(raw + next + 1, raw + next, sizeof(std::int32_t) * static_cast<std::size_t>(above - next));
      slot = next;
      MarkKept(above);
    } else if (below >= 0) {
      std::memmove(raw + below, raw + below + 1, sizeof(std::int32_t) * static_cast<std::size_t>(next - 1 - below));
      slot = next - 1;
      MarkKept(below);
    } else {
      return false;
    }
  }
  raw[slot] = gap;
  if (--gone_ == 0) ForgetGone();
  return true;
}

void THugeArray::MarkKept(int slot) {
  const std::size_t word = static_cast<std::size_t>(slot) >> 6;
  kept_[word] |= std::uint64_t{1} << (slot & 63);
  for (std::size_t i = word + 1; i < keptTree_.size(); i += i & (~i + 1)) ++keptTree_[i];
}

int THugeArray::PrevGone(int slot, int lowest) const {
  if (slot < 0 || slot < lowest) return -1;
  std::size_t word = static_cast<std::size_t>(slot) >> 6;
  const int bit = slot & 63;
  std::uint64_t bits = ~kept_[word] & (bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bit + 1)) - 1);
  while (bits == 0) {
    if (word == 0 || static_cast<std::int64_t>(word) * 64 - 1 < lowest) return -1;
    bits = ~kept_[--word];
  }
  const int found = static_cast<int>(word * 64) + 63 - std::countl_zero(bits);
  return found >= lowest ? found : -1;
}

void THugeArray::ForgetGone() const {
  gone_ = 0;
  goneEnd_ = 0;
  std::vector<std::uint64_t>().swap(kept_);
  std::vector<std::int32_t>().swap(keptTree_);
}

void THugeArray::Settle() const {
  if (gone_ == 0) return;
  std::int32_t* raw = Raw();
  // Only the slots from the first gone one on move, a run of kept ones at a time.
  int to = NextGone(0);
  for (int from = to; from < goneEnd_;) {
    const int start = NextKept(from);
    if (start == goneEnd_) break;
    const int end = std::min(goneEnd_, NextGone(start));
    std::memmove(raw + to, raw + start, sizeof(std::int32_t) * static_cast<std::size_t>(end - start));
    to += end - start;
    from = end;
  }
  std::fill(raw + to, raw + goneEnd_, 0);
  ForgetGone();
}

void THugeArray::SetItem(int index, std::int32_t value) {
  if (index > capacity_) {
    FatalError("Writing beyond HugeArray allocation\r\nIndex=" + std::to_string(index) + "\r\n" + "Value=" +
               std::to_string(value));
    return;
  }
  if (index < 1) {
    FatalError("Writing below HugeArray allocation\r\nIndex=" + std::to_string(index) + "\r\n" + "Value=" +
               std::to_string(value));
    return;
  }
  if (gone_ > 0 && index <= goneEnd_ - gone_) {
    Raw()[KeptSlot(index)] = value;
  } else {
    if (index <= goneEnd_) Settle();
    Raw()[index - 1] = value;
  }
  if (value != 0 && index > used_) used_ = index;
  Touch(index - 1, index);
  modified_ = true;
}

int THugeArray::Locate(std::int32_t value, int count) const {
  if (count == -1) count = capacity_;
  if (count <= 0) return 0;
  if (count > capacity_) {
    ReportException("Cannot locate a value in huge array block\r\nItemNo=" + std::to_string(value) + "\r\n" +
                        "Size=" + std::to_string(count),
                    "Range beyond the allocation");
    return 0;
  }
  const std::int32_t* first = Slots();
  const std::int32_t* found = std::find(first, first + count, value);
  return found == first + count ? 0 : static_cast<int>(found - first) + 1;
}

void THugeArray::InsertBlock(int index, std::uint16_t blockSize, int& count) {
  if (index < 1) index = 1;
  try {
    if (gone_ > 0 && blockSize == 1 && count == goneEnd_ - gone_ && index <= count + 1 && FillGone(index)) {
      ++count;
      Touch(index - 1, count);
      used_ = std::max(used_, std::min(count, capacity_));
      modified_ = true;
      return;
    }
    Settle();
    if (count < 0 || count > capacity_) throw std::out_of_range("count outside the allocation");
    const std::int64_t needed = std::int64_t{count} + blockSize;
    if (needed > capacity_) {
      // One step of growth is enough for the callers, who insert one slot at a time;
      // more steps are taken when a larger block would not fit.
      std::int64_t capacity = std::int64_t{capacity_} + kGrowthStep;
      while (capacity < needed) capacity += kGrowthStep;
      if (capacity > INT32_MAX || !Enlarge(static_cast<int>(capacity), false)) throw std::bad_alloc();
    }
    if (index + std::int64_t{blockSize} - 1 > capacity_) throw std::out_of_range("gap beyond the allocation");
    std::int32_t* slots = Raw();
    if (index == 1 && blockSize == 1 && offset_ > 0 && used_ <= count && count > kMostMoved) {
      // The room that entries taken from the front left there takes the new one: the
      // block moves down by one slot instead of every entry up. Its last slot, above the
      // count and so 0 like every slot there, goes.
      --offset_;
      buf_.pop_back();
      slots = Raw();
      slots[0] = slots[1];
    } else if (index <= count) {
      std::memmove(slots + index - 1 + blockSize, slots + index - 1, sizeof(std::int32_t) * (count - index + 1));
    }
    count += blockSize;
    Touch(index - 1, std::max(count, index - 1 + int{blockSize}));
    // Slots above the old count did not move; the moved ones now reach the new count.
    used_ = std::max(used_, std::min(count, capacity_));
    modified_ = true;
  } catch (const std::exception& e) {
    FatalError("Cannot insert HugeArray block at " + std::to_string(index) + " (size=" + std::to_string(blockSize) + ")",
               &e);
  }
}

void THugeArray::DeleteItem(int index, int& count) {
  if (index == 0) {
    ReportError("Deleting at Index=0 from HugeArray");
    return;
  }
  try {
    if (index < 0 || index > count || count > capacity_) throw std::out_of_range("index outside the count");
    Touch(index - 1, count);
    // Slots above the count that may still hold values (a list that shrank keeps them).
    const int stale = used_ > count ? used_ - count : 0;
    bool gone = gone_ > 0 && MarkGone(index, count);
    if (!gone) {
      // A record of gone slots that is not of this list goes first.
      Settle();
      gone = std::min(index - 1 + stale, count - index) > kMostMoved && MarkGone(index, count);
    }
    if (gone) {
      --count;
      modified_ = true;
      return;
    }
    if (index - 1 + stale < count - index) {
      // Moving the slots before the index up by one, dropping the first slot and adding a
      // zeroed one at the end gives the same block as moving everything after it down,
      // once the slots above the count are put back in their places: the shorter side
      // moves.
      std::int32_t* slots = Slots();
      if (index > 1) std::memmove(slots + 1, slots, sizeof(std::int32_t) * (index - 1));
      // With no room left past the end, the dropped slots at the front make it (one move
      // of the block) instead of a block twice as large being allocated and copied.
      if (buf_.size() == buf_.capacity() && offset_ > 0) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(offset_));
        offset_ = 0;
      }
      buf_.push_back(0);
      ++offset_;
      if (offset_ >= static_cast<std::size_t>(capacity_)) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(offset_));
        offset_ = 0;
      }
      if (stale > 0) {
        slots = Slots();
        std::memmove(slots + count, slots + count - 1, sizeof(std::int32_t) * static_cast<std::size_t>(stale));
        slots[count - 1] = 0;
      } else if (used_ > 0) {
        --used_;
      }
    } else {
      std::int32_t* slots = Slots();
      std::memmove(slots + index - 1, slots + index, sizeof(std::int32_t) * (count - index));
      slots[count - 1] = 0;
    }
    --count;
    modified_ = true;
  } catch (const std::exception&) {
    ReportError("Cannot delete HugeArray item at index " + std::to_string(index));
  }
}

bool THugeArray::Enlarge(int capacity, bool markModified) {
  if (capacity <= capacity_) return true;
  Settle();
  try {
    if (static_cast<std::size_t>(capacity) > buf_.capacity()) {
      // A fresh block (twice the old one, so that growing step by step copies little, and
      // with the room for entries taken from the front) reads as zeros: only the slots kept
      // are written.
      TZeroedVector<std::int32_t> bigger;
      bigger.reserve(std::max(static_cast<std::size_t>(capacity) + static_cast<std::size_t>(capacity / kFrontRoomShare),
                              2 * buf_.capacity()));
      bigger.resize(static_cast<std::size_t>(capacity));
      std::copy(buf_.begin() + static_cast<std::ptrdiff_t>(offset_),
                buf_.begin() + static_cast<std::ptrdiff_t>(offset_) + capacity_, bigger.begin());
      buf_.swap(bigger);
      offset_ = 0;
    } else {
      if (offset_ > 0) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(offset_));
        offset_ = 0;
      }
      buf_.resize(static_cast<std::size_t>(capacity), 0);
    }
  } catch (const std::exception&) {
    ReportError("Cannot resize HugeArray from " + std::to_string(std::int64_t{capacity_} * 4) + " to " +
                std::to_string(std::int64_t{capacity} * 4) + " bytes");
    buf_.resize(offset_ + static_cast<std::size_t>(capacity_));
    return false;
  }
  capacity_ = capacity;
  if (markModified) SetModified(true);
  return true;
}

void THugeArray::Grow(std::uint16_t slots, bool markModified) {
  const std::int64_t capacity = std::int64_t{capacity_} + slots;
  if (capacity > INT32_MAX) {
    ReportError("Cannot resize HugeArray from " + std::to_string(std::int64_t{capacity_} * 4) + " to " +
                std::to_string(capacity * 4) + " bytes");
    return;
  }
  Enlarge(static_cast<int>(capacity), markModified);
}

void THugeArray::Reset() {
  ForgetGone();
  std::fill(buf_.begin(), buf_.end(), 0);
  used_ = 0;
  TouchAll();
}

void THugeArray::Clear(int& count) {
  try {
    TZeroedVector<std::int32_t>(1, 0).swap(buf_);
  } catch (const std::exception&) {
    ReportError("Cannot clear HugeArray");
    return;
  }
  ForgetGone();
  offset_ = 0;
  capacity_ = 1;
  used_ = 0;
  count = 0;
  SetModified(true);
}

void THugeArray::MarkWritten(int highestSlot) {
  used_ = std::max(used_, std::min(highestSlot, capacity_));
  SetModified(true);
}

void THugeArray::SetModified(bool modified) {
  modified_ = modified;
  if (modified) {
    TouchAll();
  } else {
    allTouched_ = false;
    touchedFrom_ = touchedTo_ = 0;
  }
}

void THugeArray::Touch(int from, int to) {
  if (allTouched_ || to <= from) return;
  if (touchedTo_ <= touchedFrom_) {
    touchedFrom_ = from;
    touchedTo_ = to;
  } else {
    touchedFrom_ = std::min(touchedFrom_, from);
    touchedTo_ = std::max(touchedTo_, to);
  }
}

void THugeArray::TouchAll() { allTouched_ = true; }

void THugeArray::MarkSaved(const std::string& fileName, int count) {
  savedFile_ = fileName;
  savedCount_ = count;
  allTouched_ = false;
  touchedFrom_ = touchedTo_ = 0;
}

bool THugeArray::PatchFile(const std::string& fileName, int count) {
  // Where the journal does not keep the writes, larger changes replace the file, so that a
  // crash cannot leave a long write half done. Where it does, a patch of any size is
  // logged with its new bytes alone and made after the commit, which costs less than a
  // replacement (the old contents logged, the new forced).
  constexpr std::int64_t kPatchLimit = std::int64_t{1} << 20;
  if (allTouched_ || savedCount_ < 0 || fileName != savedFile_) return false;
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != std::uint64_t(savedCount_) * 4)
    return false;
  int from = touchedTo_ > touchedFrom_ ? touchedFrom_ : count;
  int to = touchedTo_ > touchedFrom_ ? touchedTo_ : 0;
  if (count > savedCount_) {
    // Values past the file's old end are new to it.
    from = std::min(from, savedCount_);
    to = std::max(to, count);
  }
  to = std::min(to, count);
  from = std::max(from, 0);
  if (std::int64_t{to - from} * 4 > kPatchLimit && !StoreWritesJournaled(fileName)) return false;
  // Read and write: the journal keeps the bytes a patch overwrites.
  const int fd = OpenCollectionFile(fileName, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const std::size_t length = to > from ? static_cast<std::size_t>(to - from) * 4 : 0;
  // The patch goes out with the operation's commit: the file is read only when it is loaded.
  TStoreWriteGroup group(true);
  bool ok = length == 0 || StoreWriteAt(fileName, fd, Slots() + from, length, std::int64_t{from} * 4);
  if (ok && count < savedCount_) ok = StoreTruncate(fileName, fd, std::int64_t{count} * 4);
  if (!group.End()) ok = false;
  if (::close(fd) != 0) ok = false;
  // A patch that failed part way leaves the file unknown: the next save replaces it whole.
  if (!ok) savedCount_ = -1;
  return ok;
}

bool THugeArray::SaveArray(const std::string& fileName, int count) {
  if (!modified_) return true;
  if (count > capacity_) {
    ReportError("Saving request beyond memory allocation at THugeArray.SaveArray\r\nFile=" + fileName);
    count = capacity_;
  }
  if (count < 0) count = 0;
  if (PatchFile(fileName, count)) {
    MarkSaved(fileName, count);
    modified_ = false;
    return true;
  }
  try {
    WriteValuesReplacing(fileName, Slots(), static_cast<std::size_t>(count));
  } catch (const std::exception& e) {
    FatalError("Cannot swap HugeArray memory to disk\r\n" + fileName, &e);
    return false;
  }
  MarkSaved(fileName, count);
  modified_ = false;
  return true;
}

bool THugeArray::SaveImage(const std::string& fileName, const std::vector<std::int32_t>& image) {
  try {
    WriteValuesReplacing(fileName, image.data(), image.size());
  } catch (const std::exception& e) {
    FatalError("Cannot swap HugeArray memory to disk\r\n" + fileName, &e);
    return false;
  }
  MarkSaved(std::string(), -1);
  modified_ = false;
  return true;
}

int THugeArray::ReadFile(const std::string& fileName) {
  Settle();
  // A list read inside an operation holds the writes waiting for its commit.
  if (!StoreWritesBeforeRead(fileName)) throw LastSystemError();
  // The file is opened (or made) beneath the collection's folder: a link that leads out of
  // it is refused, never read nor made at its far end.
  const int fd = OpenCollectionFile(fileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (AccessMode() == amRead) return 0;
    const int created = OpenCollectionFile(fileName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (created < 0) throw LastSystemError();
    ::close(created);
    return 0;
  }
  if (fd < 0) throw LastSystemError();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw std::system_error(err, std::generic_category());
  }
  // Read without read-ahead: the few bytes of it a commit changes in place later cost the
  // work of a small page.
  ReadWithoutReadAhead(fd);
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (size > std::uint64_t(capacity_) * 4)
    ReportError("Size of memory image does not match the allocation\r\nFile: " + fileName);
  // A trailing remainder of fewer than 4 bytes is no value and is not read.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size / 4, std::uint64_t(capacity_)));
  // A block that holds nothing yet (a list being loaded) takes the values straight in, and
  // is zeroed again when the read fails; one that holds values keeps them until the whole
  // file has been read.
  const bool direct = used_ == 0;
  TZeroedVector<std::int32_t> values;
  try {
    if (!direct) values.resize(n);
  } catch (...) {
    ::close(fd);
    throw;
  }
  char* target = reinterpret_cast<char*>(direct ? Slots() : values.data());
  const std::size_t want = n * sizeof(std::int32_t);
  std::size_t got = 0;
  int err = 0;
  while (got < want) {
    // Large reads: a system call costs more than the copy of a few megabytes.
    const std::size_t chunk = std::min<std::size_t>(want - got, std::size_t{1} << 26);
    const ssize_t r = ::pread(fd, target + got, chunk, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) err = errno;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  if (got != want) {
    if (direct) std::memset(Slots(), 0, got);
    if (err) throw std::system_error(err, std::generic_category());
    throw std::runtime_error("The file ended before its size");
  }
  if (!direct) std::copy(values.begin(), values.end(), Slots());
  used_ = std::max(used_, static_cast<int>(n));
  // The first n slots now hold the file.
  MarkSaved(fileName, static_cast<int>(n));
  return static_cast<int>(n);
}

bool THugeArray::LoadArray(const std::string& fileName) {
  try {
    ReadFile(fileName);
    return true;
  } catch (const std::exception& e) {
    FatalError("Cannot reload HugeArray from " + fileName, &e);
    return false;
  }
}

}  // namespace qv
