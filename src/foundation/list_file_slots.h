// The file of a list whose removals leave holes. Removing an entry from the middle of a
// list file would move every later entry; instead the entry's 4 bytes are overwritten
// with 0 (no element has number 0), and an insertion goes into a hole where one stands
// at the right place, or onto the file's end; failing that, the entries between the place
// and the nearest hole (at most kMaxShift slots away) move one slot towards it. The live
// entries stay in list order, so reading the file and dropping its zeros gives the list;
// a commit then writes a few bytes whatever the list's length. The file is written whole
// again when the list changes in any other way (with spare holes spread through it, see
// SpreadHoles, so that later insertions find one near), and without holes when the
// collection closes.
//
// The slots also serve the list's searches: each element's slot is kept, and its position
// is the number of live slots up to it (a Fenwick tree over the slots).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TListFileSlots {
 public:
  TListFileSlots() = default;
  ~TListFileSlots();
  TListFileSlots(const TListFileSlots&) = delete;
  TListFileSlots& operator=(const TListFileSlots&) = delete;

  // The file now holds exactly these values, zeros being holes. False, and the slots stay
  // unknown, when an element stands twice or memory runs out.
  bool Assign(const std::int32_t* values, int count);
  // The file is no longer known: the next save writes it whole.
  void Invalidate();
  bool Valid() const { return valid_; }
  // Whether the file holds holes (or changes not yet written).
  bool HasHoles() const { return valid_ && (slots_ != live_ || !writes_.empty()); }

  // 1-based position of the element in the list; 0 when absent. Only while valid.
  int Position(std::int32_t element) const;
  bool Contains(std::int32_t element) const { return Position(element) != 0; }

  // The entry at `position`, which holds `element`, left the list.
  void Remove(int position, std::int32_t element);
  // `element` joined the list as entry `position`; `list` is the list after the insertion
  // (list[0] the first entry), whose entries next to the place may move slots.
  void Insert(int position, std::int32_t element, const std::int32_t* list);

  // The farthest an insertion moves entries to reach a hole, in slots.
  static constexpr int kMaxShift = 1024;
  // A list written whole gets one spare hole after every this many entries.
  static constexpr int kHoleSpacing = 256;
  // The file image of the list with the spare holes spread through it (the list itself
  // when it is shorter than the spacing).
  static std::vector<std::int32_t> SpreadHoles(const std::int32_t* list, int count);

  // Writes the changes since the last write into the file in place: the new entries
  // first, then the holes, so that an interruption leaves an entry twice rather than
  // lose it. False when the file is not the one the slots describe or a write fails;
  // the caller then writes the file whole.
  bool Flush(const std::string& fileName);

 private:
  struct TSlotOf {
    std::int32_t element;
    std::int32_t slot;  // -1 while the element is not in the list
  };

  static void SortByElement(std::vector<TSlotOf>& entries);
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
  // Live slots among slots 0..slot.
  int LiveUpTo(int slot) const;
  void Count(int slot, int delta);
  bool Reserve(int slots);
  void RebuildTree();

  bool valid_ = false;
  int slots_ = 0;      // slots of the file once the pending writes are made
  int fileSlots_ = 0;  // slots of the file as last written
  int live_ = 0;
  // Live slots as bits, 64 a word, and a Fenwick tree of the words' counts (1-based):
  // a position costs two lookups and a fraction of a byte a slot.
  std::vector<std::uint64_t> bits_;
  std::vector<std::int32_t> tree_;
  // The slot of each element: indexed by the element number while the numbers are dense
  // (those of a whole collection's queue), else sorted by element.
  bool dense_ = false;
  std::vector<std::int32_t> slotByElement_;
  std::vector<TSlotOf> slotOf_;
  std::vector<std::pair<int, std::int32_t>> writes_;  // (slot, value) in order
  int fd_ = -1;
};

}  // namespace qv
