// A growable block of 32-bit values with 1-based indexes that can write itself to a file
// and read itself back (raw little-endian values, no header). It keeps no count of used
// slots: the operations that need one take the caller's count and update it.
//
// A removal far from both ends of a long list does not move the slots after it at once:
// the entry's slot is marked gone and the reads step over it, so a removal costs the same
// whatever the list's length; an insertion near a gone slot takes it, moving only the
// slots between. The gone slots are squeezed out (one pass over the slots after the first
// of them) when the block is next used in any other way: through Slots(), an insertion
// far from them, a save, a load or a change of size. Values read the same either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TQueue;

// Hands out memory that reads as zeros without having been written: large blocks come
// from the system untouched (and in large pages where the system offers them), so a
// block of millions of slots costs nothing until its slots are used. A vector with this
// allocator leaves the slots it adds without a value (zeros from the allocator) unless it
// is given one; slots it reuses after shrinking keep their old values.
template <class T>
struct TZeroedAllocator {
  using value_type = T;
  TZeroedAllocator() = default;
  template <class U>
  TZeroedAllocator(const TZeroedAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t) noexcept;
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TZeroedAllocator<U>&) const { return true; }
};

// The untyped part of TZeroedAllocator: `bytes` zeroed bytes; throws std::bad_alloc.
void* AllocateZeroed(std::size_t bytes);
void FreeZeroed(void* p) noexcept;

template <class T>
T* TZeroedAllocator<T>::allocate(std::size_t n) {
  if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
  return static_cast<T*>(AllocateZeroed(n * sizeof(T)));
}

template <class T>
void TZeroedAllocator<T>::deallocate(T* p, std::size_t) noexcept {
  FreeZeroed(p);
}

template <class T>
using TZeroedVector = std::vector<T, TZeroedAllocator<T>>;

class THugeArray {
 public:
  // Allocates `capacity` zeroed slots (0 or less is taken as 1); not modified. The slots
  // are not written until used, so a large block costs little until it is filled.
  explicit THugeArray(int capacity);
  THugeArray(const THugeArray&) = delete;
  THugeArray& operator=(const THugeArray&) = delete;

  int Capacity() const { return capacity_; }
  bool Modified() const { return modified_; }
  // Setting the flag makes the next save write every value; clearing it declares the block
  // equal to what was last saved.
  void SetModified(bool modified);

  // Value of slot `index`; 0 below 1 (and, after a fatal report, above the capacity).
  std::int32_t GetItem(int index) const;
  // GetItem without its checks, for reads in a loop: `index` in 1..capacity.
  std::int32_t Item(int index) const;
  // The first `count` slots hold values in increasing order: the index of the first of
  // them not below `value`, count + 1 when none is.
  int LowerBound(std::int32_t value, int count) const;
  // Copies the values of slots index..index+n-1 (within the capacity) to `out`.
  void CopyItems(int index, int n, std::int32_t* out) const;
  // Stores the value and sets modified; outside 1..capacity nothing is stored.
  void SetItem(int index, std::int32_t value);
  // 1-based index of the first of the first `count` slots holding `value` (count -1: the
  // whole capacity); 0 when none or when count is 0.
  int Locate(std::int32_t value, int count) const;
  // Opens a gap of `blockSize` slots at `index` (0 is taken as 1) by moving slots
  // index..count up, adds the block size to `count`; the gap keeps its old contents.
  void InsertBlock(int index, std::uint16_t blockSize, int& count);
  // Moves slots index+1..count down by one, zeroes slot count, subtracts 1 from `count`.
  void DeleteItem(int index, int& count);
  // Enlarges the block by `slots` zeroed slots; sets modified only when asked.
  void Grow(std::uint16_t slots, bool markModified);
  // Enlarges the block to `capacity` zeroed-at-the-end slots in one step (the queues use it
  // for growth beyond what one Grow can add); false after a reported failure.
  bool Enlarge(int capacity, bool markModified);
  // Zeroes every slot; capacity and modified flag stay.
  void Reset();
  // Releases the block down to one zeroed slot; count becomes 0; modified on.
  void Clear(int& count);
  // When modified: writes slots 1..count to the file and clears modified. When the file is
  // the one last saved or loaded and still has the size it was left with, only the slots
  // changed since then are written in place (a commit changes a few values of files of
  // megabytes); otherwise the file is replaced whole. False after a reported failure.
  bool SaveArray(const std::string& fileName, int count);
  // Replaces the file with `image`, another form of the block's values (a list file with
  // holes), and clears modified; the next SaveArray writes the file whole. False after a
  // reported failure.
  bool SaveImage(const std::string& fileName, const std::vector<std::int32_t>& image);
  // Reads the file's values into the block from slot 1 on, at most the capacity; slots
  // beyond the file's end keep their contents. False after a reported failure (the block
  // is then unchanged).
  bool LoadArray(const std::string& fileName);

  // Direct access for bulk work of the queues: slot 1 at [0]. The pointer is valid until
  // the next operation that changes the size or removes a slot; writes through it must be
  // followed by MarkWritten with the highest slot written.
  std::int32_t* Slots() {
    Settle();
    return Raw();
  }
  const std::int32_t* Slots() const {
    Settle();
    return Raw();
  }
  void MarkWritten(int highestSlot);
  // No slot above this one holds anything but 0.
  int HighWater() const { return used_; }

 private:
  friend class TQueue;
  // The body of LoadArray: throws on a file error instead of reporting it; returns the
  // number of values read.
  int ReadFile(const std::string& fileName);
  // Records that slots [from, to) (0-based) may differ from the last saved file.
  void Touch(int from, int to);
  // Records that any slot may differ: the next save writes the whole file.
  void TouchAll();
  void MarkSaved(const std::string& fileName, int count);
  // Writes the changed slots and the new length into the file in place; false when the
  // file is not the one the block knows or when the change is too large to patch.
  bool PatchFile(const std::string& fileName, int count);

  std::int32_t* Raw() const { return buf_.data() + offset_; }
  // Gone slots (above): while there are any, slots [0, goneEnd_) (0-based) hold the
  // entries of the list that was `goneEnd_` long when the first of them went, each gone
  // one still with its value; the list is the kept ones in order, then zeros up to
  // goneEnd_, then the slots above as they stand.
  bool AnyGone() const { return gone_ > 0; }
  // Marks the slot of entry `index` of a list of `count` entries gone, starting the record
  // when there is none; false, changing nothing, when the list is not the one recorded.
  bool MarkGone(int index, int count);
  // Inserts a slot at `index` (1..kept + 1) of the list recorded with gone slots by
  // taking a gone slot near the place, moving at most a few thousand slots; the new slot
  // holds what slot `index` held. False, changing nothing, when none is near.
  bool FillGone(int index);
  void MarkKept(int slot);
  // The nearest gone slot at or below `slot` and not below `lowest`; -1 when none.
  int PrevGone(int slot, int lowest) const;
  // Squeezes the gone slots out: the block then holds the list as it reads.
  void Settle() const;
  // The slot (0-based) of the k-th kept entry (1-based), of those that kept entries
  // up to and including a slot, and the first kept slot at or after a slot (goneEnd_ when
  // none).
  int KeptSlot(int k) const;
  int KeptUpTo(int slot) const;
  int NextKept(int slot) const;
  int NextGone(int slot) const;
  void ForgetGone() const;

  // The block is buf_[offset_ .. offset_+capacity_-1]; slots dropped from the front by
  // DeleteItem stay below offset_ until compacted, so removing an entry near the front of
  // a long list moves only the entries before it.
  // Mutable: squeezing the gone slots out changes how the block holds its values, never
  // the values it reads.
  mutable TZeroedVector<std::int32_t> buf_;
  std::size_t offset_ = 0;
  int capacity_ = 1;
  int used_ = 0;
  bool modified_ = false;

  // The kept slots of [0, goneEnd_) as bits, 64 a word, and a Fenwick tree (1-based) of
  // the words' counts of them.
  mutable std::vector<std::uint64_t> kept_;
  mutable std::vector<std::int32_t> keptTree_;
  mutable int goneEnd_ = 0;
  mutable int gone_ = 0;

  // What the block knows of the file it was last saved to or loaded from: its name, the
  // number of values it holds, and the range of slots changed since.
  std::string savedFile_;
  int savedCount_ = -1;
  bool allTouched_ = true;
  int touchedFrom_ = 0;
  int touchedTo_ = 0;
};

}  // namespace qv
