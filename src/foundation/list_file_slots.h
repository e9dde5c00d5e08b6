// The file of a list whose removals leave holes. Removing an entry from the middle of a
// list file would move every later entry; instead the entry's 4 bytes are overwritten
// with 0 (no element has number 0), and an insertion goes into a hole where one stands
// at the right place, or onto the file's end. The live entries stay in list order, so
// reading the file and dropping its zeros gives the list; a commit then writes a few
// bytes whatever the list's length. The file is written whole again, without holes, when
// the list changes in any other way and when the collection closes.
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
  // `element` joined the list as entry `position`.
  void Insert(int position, std::int32_t element);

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
  // 0-based slot of the k-th live slot (1-based k).
  int FindLive(int k) const;
  // Live slots among slots 0..slot.
  int LiveUpTo(int slot) const;
  void Count(int slot, int delta);
  bool Reserve(int slots);
  void RebuildTree();
  TSlotOf* Find(std::int32_t element);
  const TSlotOf* Find(std::int32_t element) const;

  bool valid_ = false;
  int slots_ = 0;      // slots of the file once the pending writes are made
  int fileSlots_ = 0;  // slots of the file as last written
  int live_ = 0;
  std::vector<std::int32_t> tree_;   // Fenwick tree over the slots, 1-based
  std::vector<std::uint8_t> used_;   // 1 for a live slot
  std::vector<TSlotOf> slotOf_;      // by element number
  std::vector<std::pair<int, std::int32_t>> writes_;  // (slot, value) in order
  int fd_ = -1;
};

}  // namespace qv
