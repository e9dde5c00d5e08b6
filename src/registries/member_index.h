// The member numbers of one registry subset, in memory: a 1-based list with room for
// a number of entries (its capacity, kept at the loaded size plus 10000 spare entries and
// grown by 10000 when full), read from and written to the subset's file (raw 32-bit
// little-endian values, no header).
//
// The entries are kept in blocks of one to two thousand, with the index of each block's
// first entry, so that reading the entry at an index costs a few steps, and inserting
// or deleting costs work proportional to a block and the number of blocks, not to the
// length of the list: building a sorted index of a million names by insertion stays fast.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TMemberIndex {
 public:
  explicit TMemberIndex(int capacity);

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // The entry at a 1-based index: 0 for index 0 and for the spare entries past the count;
  // past the capacity the fatal error "Reading from beyond HugeArray allocation" and 0.
  std::int32_t GetItem(int index) const;
  // The entry at an index within 1..count, 0 elsewhere, without any report: for looking
  // ahead.
  std::int32_t PeekItem(int index) const;
  // Reads are served from a flat copy (no change since many reads).
  bool Flat() const { return flatValid_; }
  // Stores the value (marks the list modified); past the count the list first grows by
  // zero entries; outside 1..capacity nothing is stored.
  void SetItem(int index, std::int32_t value);
  // Index of the first of the first `count` entries holding the value (count -1: the
  // whole capacity, whose spare entries hold 0); 0 when none.
  int Locate(std::int32_t value, int count) const;
  // Opens a gap of `n` zero entries at the index (0 is taken as 1; past the count the
  // list first grows to it); grows the capacity by 10000 when needed.
  void InsertBlock(int index, int n);
  // Removes the entry at the index (1..count); the rest move down by one.
  void DeleteItem(int index);
  // Count 0; modified.
  void Clear();

  // Replaces the entries by the file's values, at most `maxCount` of them; a missing file
  // counts as empty. Not modified afterwards. Throws std::runtime_error on failure.
  void LoadFile(const std::string& path, int maxCount);
  // Writes the first `count` entries to the file (replacing it through a temporary file
  // in the same folder) and clears the modified flag. Throws on failure.
  void SaveFile(const std::string& path, int count);

  // All entries, in order.
  std::vector<std::int32_t> Entries() const;
  void Assign(const std::vector<std::int32_t>& entries);

 private:
  // Block and offset of a 1-based index within 1..count.
  void Find(int index, std::size_t& block, int& offset) const;
  void RebuildStarts();
  void ShiftStarts(std::size_t afterBlock, int delta);
  // Forgets the flat copy and the remembered block after a change.
  void Changed();

  std::vector<std::vector<std::int32_t>> blocks_;
  // starts_[b]: the 1-based index of block b's first entry; starts_[blocks] = count + 1.
  std::vector<int> starts_;
  // Blocks per entry, for the first guess of an entry's block.
  double blocksPerEntry_ = 0;
  // Reading at many places without changes in between (a run of searches) is served
  // from a flat copy of the entries, made once enough reads have paid for it.
  mutable std::vector<std::int32_t> flat_;
  mutable bool flatValid_ = false;
  mutable std::int64_t readsSinceChange_ = 0;
  // The block read last, as the indexes of its first entry and past its last: the probes
  // at the end of a search fall into one block.
  mutable const std::int32_t* lastEntries_ = nullptr;
  mutable int lastFirst_ = 0;
  mutable int lastEnd_ = 0;
  int count_ = 0;
  int capacity_ = 1;
  bool modified_ = false;
};

}  // namespace qv
