// The file of a list whose removals leave holes. Removing an entry from the middle of a
// list file would move every later entry; instead the entry's 4 bytes are overwritten
// with 0 (no element has number 0), and an insertion goes into a hole where one stands
// at the right place, or onto the file's end; failing that, the entries between the place
// and the nearest hole (at most kMaxShift slots away) move one slot towards it, and where
// no hole is that near, the entries of the smallest stretch of the file around the place
// that still has enough holes are spread evenly through it (the stretches double in size,
// and a larger one must be left with more holes, so that a place where many insertions
// fall finds holes again after a bounded amount of moving). Only when the whole file is
// short of holes is it laid out again with spare holes spread through it (SpreadHoles)
// and written whole. The live entries stay in list order, so reading the file and
// dropping its zeros gives the list; a commit then writes a few bytes whatever the list's
// length, and the slots stay known however the insertions fall. The file is written whole
// again when the list changes in any other way, and without holes when the collection
// closes.
//
// The slots also serve the list's searches: each element's slot is kept, and its position
// is the number of live slots up to it (a Fenwick tree over the slots). Which slot holds
// which element is worked out from the list only when a search or an insertion first asks
// (EnsureIndex): reading a list, removing entries by position and writing the changes
// need only the live slots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/huge_array.h"

namespace qv {

class TListFileSlots {
 public:
  TListFileSlots() = default;
  ~TListFileSlots();
  TListFileSlots(const TListFileSlots&) = delete;
  TListFileSlots& operator=(const TListFileSlots&) = delete;

  // The file now holds exactly these values, zeros being holes. False, and the slots stay
  // unknown, when an element stands twice (looked for only with `checkTwice`) or memory
  // runs out. Without the check, an element standing twice is found by the first
  // EnsureIndex, which then leaves the slots unknown: a list read from its file is taken
  // from and patched without a look at every element, which most lists never need.
  bool Assign(const std::int32_t* values, int count, bool checkTwice = true);
  // Works out which slot holds which element, when not known yet, from `list`, the list
  // as the slots hold it (with, when `skipPosition` is not 0, an entry at that position
  // that the slots do not hold yet). False, and the slots become unknown, when an element
  // stands twice or memory runs out.
  bool EnsureIndex(const std::int32_t* list, int skipPosition = 0);
  bool Indexed() const { return indexed_; }
  // A number that orders the elements as their positions do (the slot + 1); 0 for an
  // element not in the list. Only while valid and indexed.
  std::int32_t OrderKey(std::int32_t element) const { return SlotOf(element) + 1; }
  // Replaces each of the `count` elements by its OrderKey.
  void ToOrderKeys(std::int32_t* elements, int count) const;
  // The file is no longer known: the next save writes it whole.
  void Invalidate();
  bool Valid() const { return valid_; }
  // Whether the file holds holes (or changes not yet written).
  bool HasHoles() const { return valid_ && (slots_ != live_ || dirty_ || whole_); }

  // 1-based position of the element in the list; 0 when absent. Only while valid and
  // indexed.
  int Position(std::int32_t element) const;

  // The entry at `position`, which holds `element`, left the list.
  void Remove(int position, std::int32_t element);
  // `element` joined the list as entry `position`; `list` is the list after the insertion
  // (list[0] the first entry), whose entries near the place may move slots. `absent`:
  // the caller knows the element stood nowhere else in the list.
  void Insert(int position, std::int32_t element, const std::int32_t* list, bool absent = false);

  // The farthest an insertion moves entries one slot to reach a hole, in slots.
  static constexpr int kMaxShift = 1024;
  // A list written whole gets one spare hole after every this many entries.
  static constexpr int kHoleSpacing = 16;
  // The file image of the list with the spare holes spread through it (the list itself
  // when it is shorter than the spacing).
  static std::vector<std::int32_t> SpreadHoles(const std::int32_t* list, int count);

  // Writes the changes since the last write into the file in place, given the list as it
  // is now: the slots that turn into entries first, then those that turn into holes, so
  // that an interruption between the writes leaves an entry twice rather than lose it.
  // False when the file is not the one the slots describe, when the slots were laid out
  // anew (WholeImage then gives the file to write), or when a write fails (the slots are
  // then unknown); the caller then writes the file whole.
  bool Flush(const std::string& fileName, const THugeArray& list);
  // The whole file as the slots lay out the list (while valid).
  std::vector<std::int32_t> WholeImage(const std::int32_t* list) const;
  // The file was just written whole as WholeImage gave it.
  void WholeWritten();

 private:
  struct TSlotOf {
    std::int32_t element;
    std::int32_t slot;  // -1 while the element is not in the list
  };

  static void SortByElement(TZeroedVector<TSlotOf>& entries);
  // Builds the index from the list as the slots hold it; false, and the slots become
  // unknown, when an element stands twice or memory runs out.
  bool BuildIndex(const std::int32_t* list);
  void Close();
  // The element's slot; -1 when it is not in the list.
  std::int32_t SlotOf(std::int32_t element) const;
  // Records the element's slot (-1: gone); false when the element cannot be recorded
  // (memory, or a number the dense form cannot hold), the caller then invalidates.
  bool SetSlotOf(std::int32_t element, std::int32_t slot);
  // Moves the entries of slots [from, to] one slot up (+1) or down (-1); `list` gives
  // them, entry `firstPosition` standing in slot `from`.
  void ShiftSlots(int from, int to, int delta, const std::int32_t* list, int firstPosition);
  // The nearest hole below `slot` and the nearest at or above `slot` within kMaxShift;
  // -1 when none.
  int HoleBelow(int slot) const;
  int HoleAbove(int slot) const;
  bool Used(int slot) const { return (bits_[static_cast<std::size_t>(slot) >> 6] >> (slot & 63)) & 1u; }
  // 0-based slot of the k-th live slot (1-based k).
  int FindLive(int k) const;
  // Live slots among slots 0..slot (0 for a slot below 0).
  int LiveUpTo(int slot) const;
  void Count(int slot, int delta);
  bool Reserve(int slots);
  void RebuildTree();
  // Places `element`, entry `position` of `list` (the list after the insertion), into a
  // slot without spreading; false when no hole is within reach.
  bool Place(int position, std::int32_t element, const std::int32_t* list);
  // Makes holes near `slot` for the insertion of entry `position` of `list`: spreads the
  // entries of the smallest stretch around the slot that has enough holes, or lays the
  // whole file out anew. False when the slots became unknown.
  bool MakeRoom(int slot, int position, const std::int32_t* list);
  // Spreads the live entries of slots [from, to) evenly through them.
  bool SpreadStretch(int from, int to, int position, const std::int32_t* list);
  // Lays the list out anew with spare holes (written whole by the next save).
  bool LayOutAnew(int position, const std::int32_t* list);
  // Slots [from, to) differ from the file.
  void MarkDirty(int from, int to);

  // A file page, for the record of what differs from the file: this many slots.
  static constexpr int kPageSlots = 256;

  bool valid_ = false;
  int slots_ = 0;      // slots of the file once the pending writes are made
  int fileSlots_ = 0;  // slots of the file as last written
  int live_ = 0;
  // Live slots as bits, 64 a word, and a Fenwick tree of the words' counts (1-based):
  // a position costs two lookups and a fraction of a byte a slot.
  std::vector<std::uint64_t> bits_;
  std::vector<std::int32_t> tree_;
  // The slot of each element (once indexed_): indexed by the element number while the
  // numbers are dense (those of a whole collection's queue), holding the slot + 1 (0 for
  // none), else sorted by element.
  bool indexed_ = false;
  bool dense_ = false;
  TZeroedVector<std::int32_t> slotByElement_;
  TZeroedVector<TSlotOf> slotOf_;
  // The pages whose slots may differ from the file, one bit a page; `whole_` when the
  // slots were laid out anew and the file is to be written whole.
  std::vector<std::uint64_t> dirtyPages_;
  bool dirty_ = false;
  bool whole_ = false;
  int fd_ = -1;
};

}  // namespace qv
