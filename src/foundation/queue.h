// An ordered list of element numbers with 1-based positions, optionally bound to a subset
// file (raw 32-bit element numbers, no header) that it loads when created. With auto-save
// on it rewrites the file after each insertion or removal, never in the read access mode.
//
// The searches by element number (GetPosition, Contains, and the operations built on
// them) give the first position, as a scan from the front would, but are served from an
// index once a queue is searched often (or asked to keep one), so that long lists stay
// fast to build and query. The index of a list of element numbers is an array indexed by
// the element number, 4 bytes an element.
//
// A queue created with `holes` keeps its removals in its file as holes (list_file_slots.h):
// its file then holds the list with zeros where entries left it (and spare ones spread
// through it when it was last written whole), and loading drops them. Insertions and
// removals then write a bounded number of bytes. Its searches are served by the file's
// slots. SaveWithoutHoles leaves a plain list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/element_map.h"
#include "foundation/huge_array.h"
#include "foundation/list_file_slots.h"

namespace qv {

class TQueue {
 public:
  // Binds the file (empty: an in-memory list) and loads it when found. The auto-save flag
  // is taken only after a successful load, so a file that could not be read is never
  // overwritten by the auto-save.
  // With `holes` the bound file may hold zeros where entries were removed (above).
  // Without `load` the file is bound but not read: the list starts empty and the file is
  // left as it is (never written) until the list is loaded (Reload) or cleared.
  explicit TQueue(const std::string& fileName = std::string(), bool autoSave = false, bool holes = false,
                  bool load = true);
  // Runs the auto-save when it is on.
  ~TQueue();
  TQueue(const TQueue&) = delete;
  TQueue& operator=(const TQueue&) = delete;

  int Count() const { return count_; }
  int Capacity() const { return array_->Capacity(); }
  const std::string& FileName() const { return fileName_; }
  bool IsAutoSave() const { return autoSave_; }
  void SetAutoSave(bool on) { autoSave_ = on; }
  // True when the bound file was found but could not be read at creation.
  bool LoadFailed() const { return loadFailed_; }
  const THugeArray& Array() const { return *array_; }
  bool Modified() const { return array_->Modified(); }

  // Entry at the position; 0 above the count or below 1.
  std::int32_t GetElement(int position) const;
  // Stores the element; above the count the count is first extended. No auto-save.
  void SetElement(int position, std::int32_t element);
  // First position holding the element; 0 when absent.
  int GetPosition(std::int32_t element) const;
  bool Contains(std::int32_t element) const;
  std::int32_t PeekFirst() const { return GetElement(1); }
  // Removes and returns the first entry (auto-save); 0 when empty.
  std::int32_t TakeFirst();
  // Removes and returns the last entry without auto-save; 0 when empty.
  std::int32_t TakeLast();
  // Appends the element (auto-save); without `allowDuplicates` an element already present
  // stays where it is and nothing changes.
  void AddElement(std::int32_t element, bool allowDuplicates);
  // AddElement of each entry of the other queue in its order.
  void AddQueue(const TQueue& other, bool allowDuplicates);
  // Appends the elements in their order (an element may then stand twice), in one step.
  // No auto-save; the next save writes the file whole.
  void AppendElements(const std::int32_t* elements, int n);
  // Removes the element wherever it stands and inserts it at position 1 (auto-save).
  void PutFirst(std::int32_t element);
  // Removes the element wherever it stands; a position above the new count appends it,
  // else it is inserted at the position (auto-save).
  void MoveTo(std::int32_t element, int position);
  // Removes the first occurrence (auto-save); false, silently, when absent.
  bool RemoveElement(std::int32_t element);
  // Removes every occurrence of each of the elements in one pass over the list, then
  // auto-saves once; the entries left keep their order. The number of entries removed.
  int RemoveElements(const std::vector<std::int32_t>& elements);
  // Removes the entry at the position (auto-save); position 0 does nothing.
  void DeleteAt(int position);
  // Deletes every entry that is 0. No auto-save.
  void RemoveZeros();
  // Grows the array in steps of 10000 slots until it holds the count; sets the count and
  // marks the array modified.
  void SetCount(int newCount);
  // Count 0; with `zero` every slot is zeroed too, else the old values stay in the slots.
  void Clear(bool zero);
  // Zeroes every slot; the count stays.
  void ZeroArray();
  void Reverse();
  // Random order, each position swapped with one drawn from the program's generator.
  void Shuffle();
  // Sorts by the keys at the same positions of `keys` (largest key first), permuting both.
  void SortQueue(TQueue& keys);
  // Sorts by the positions in the collection's priority queue: lowest priority first.
  void SortByPriority();
  // Writes the entries to the named file (an empty list deletes it); any access mode.
  void SaveToFile(const std::string& fileName);
  // Writes the bound file even when auto-save is off.
  void Save();
  // Writes the bound file when auto-save is on.
  void AutoSave();
  // Writes the bound file whole, without holes, when it holds any (or any change).
  void SaveWithoutHoles();
  // Builds the index now, so that the searches to come are fast from the first one.
  void PrepareSearches() const;
  // Makes room for `count` entries at once, ahead of appending that many.
  void Reserve(int count) { GrowToHold(count); }
  // Reloads the entries from the bound file; count = file size div 4.
  void Reload();
  // Loads the entries from the named file; count = file size div 4.
  void LoadFromFile(const std::string& fileName);

 private:
  void WriteBoundFile(bool force, bool spread = true);
  void LoadEntries(const std::string& fileName);
  bool GrowToHold(int count);
  // `absent`: the element is known to stand nowhere in the list.
  void InsertAt(int position, std::int32_t element, bool absent = false);
  int SlotsPosition(std::int32_t element) const;
  void RemoveAt(int position);

  // The index: built on demand once scans have cost more than building it would.
  void DropIndex() const;
  void BuildIndex() const;
  void InvalidateFirsts() const;
  void RebuildFirsts() const;
  void NoteScan(int length) const;
  int ScanFrom(std::int32_t element, int from) const;
  void IndexAdd(std::int32_t element, int position);
  void IndexRemove(std::int32_t element, int position, bool wasFirst);
  bool IsFirstAt(std::int32_t element, int position) const;
  void ShiftTail(int position, int tailFrom, int delta);
  void IndexAppended(int from, int to);
  void ListChanged();
  void AssignFileSlots();
  bool SearchesFileSlots() const { return holes_ && fileSlots_.Valid(); }
  // The file's slots' index, worked out now when not known yet; false when they cannot
  // serve.
  bool EnsureSlotsIndex() const;

  bool autoSave_ = false;
  bool holes_ = false;
  bool loadFailed_ = false;
  // The bound file was not read and the list not replaced since.
  bool unread_ = false;
  int count_ = 0;
  std::unique_ptr<THugeArray> array_;
  std::string fileName_;

  // Its index is worked out when a search first needs it.
  mutable TListFileSlots fileSlots_;
  // Whether the entries stand in increasing order: 1 yes, 0 no, -1 not known yet.
  mutable std::int8_t ascending_ = -1;

  // The index maps each element present to its first position + shift_ (while
  // firstValid_); duplicates_ counts the entries beyond the first of each element.
  mutable bool indexed_ = false;
  mutable bool firstValid_ = false;
  mutable std::int64_t shift_ = 0;
  mutable std::int64_t scanWork_ = 0;
  mutable std::int64_t duplicates_ = 0;
  mutable TElementMap index_;
};

// The open collection's priority queue (element numbers, highest priority first), set by
// the collection when it opens; nullptr when none is open.
void SetPriorityQueue(const TQueue* queue);
const TQueue* PriorityQueue();

}  // namespace qv
