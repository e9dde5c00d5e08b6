/*
 * Keeps a 1-based list of 32-bit numbers in blocks and turns an index into a block and offset
 * through a table of block starts. Edits change one block, split it when it grows too large or
 * drop it when it empties, then bring the starts back into step. Each edit also discards the read
 * caches, which hold a flat copy and a pointer into the block read last. Reads fill those caches
 * even on a const list. Loading and saving pass the whole list through a byte string.
 */
#include "registries/member_index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "platform/contained_files.h"

namespace qv {

namespace {

constexpr std::size_t kBlockTarget = 1024;
// A split starts only above twice the target, so each part still holds at least 1024 entries.
constexpr std::size_t kBlockLimit = 2 * kBlockTarget;
constexpr int kCapacityStep = 10000;

// The caller passes errno as an argument, so it is read before the message strings are joined
// here.
[[noreturn]] void FileFailure(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

}  // namespace

TMemberIndex::TMemberIndex(int capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

void TMemberIndex::RebuildStarts() {
  starts_.resize(blocks_.size() + 1);
  int start = 1;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    starts_[b] = start;
    start += static_cast<int>(blocks_[b].size());
  }
  // The extra last element is the index one past the end, so an empty list has the single start 1.
  starts_[blocks_.size()] = start;
}

void TMemberIndex::ShiftStarts(std::size_t afterBlock, int delta) {
  // The loop runs through the closing element too, which keeps it at count + 1.
  for (std::size_t b = afterBlock + 1; b < starts_.size(); ++b) starts_[b] += delta;
}

// Needs an index within 1..count, hence at least one block. The guess may be off after uneven
// edits, and the two loops correct it. With blocks of 1024, 1024 and 952 entries, index 1020
// guesses block 1, whose start 1025 is too high, so it steps back to block 0, offset 1019.
void TMemberIndex::Find(int index, std::size_t& block, int& offset) const {
  // Blocks hold between one and two thousand entries: a guess from the average block
  // size lands on or near the right one.
  const std::size_t blocks = blocks_.size();
  std::size_t b = static_cast<std::size_t>(static_cast<double>(index - 1) * blocksPerEntry_);
  if (b >= blocks) b = blocks - 1;
  while (b > 0 && starts_[b] > index) --b;
  while (b + 1 < blocks && starts_[b + 1] <= index) ++b;
  block = b;
  offset = index - starts_[b];
}

void TMemberIndex::Changed() {
  flatValid_ = false;
  readsSinceChange_ = 0;
  // The pointer goes into a block's own storage, which an insertion or a split can move. The empty
  // range 0..0 matches no index from 1 up.
  lastEntries_ = nullptr;
  lastFirst_ = lastEnd_ = 0;
  blocksPerEntry_ = count_ > 0 ? static_cast<double>(blocks_.size()) / count_ : 0;
}

std::int32_t TMemberIndex::PeekItem(int index) const {
  if (index < 1 || index > count_) return 0;
  if (flatValid_) return flat_[static_cast<std::size_t>(index - 1)];
  if (index >= lastFirst_ && index < lastEnd_) return lastEntries_[index - lastFirst_];
  std::size_t block;
  int offset;
  Find(index, block, offset);
  const auto& entries = blocks_[block];
  lastEntries_ = entries.data();
  lastFirst_ = index - offset;
  lastEnd_ = lastFirst_ + static_cast<int>(entries.size());
  return entries[static_cast<std::size_t>(offset)];
}

std::int32_t TMemberIndex::GetItem(int index) const {
  if (index == 0) return 0;
  if (index < 0 || index > capacity_) {
    FatalError("Reading from beyond HugeArray allocation");
    return 0;
  }
  if (index > count_) return 0;
  if (flatValid_) return flat_[static_cast<std::size_t>(index - 1)];
  // The flat copy costs a pass over the list, so it waits for enough reads since the last change.
  // With 1000 entries the limit is 314, and read 315 builds it. Reads through PeekItem use the
  // copy but don't count towards it.
  if (++readsSinceChange_ > count_ / 4 + 64) {
    flat_ = Entries();
    flatValid_ = true;
  }
  return PeekItem(index);
}

void TMemberIndex::SetItem(int index, std::int32_t value) {
  if (index < 1 || index > capacity_) return;
  // The index is within the capacity already, so this growth never raises the capacity.
  if (index > count_) InsertBlock(count_ + 1, index - count_);
  std::size_t block;
  int offset;
  Find(index, block, offset);
  blocks_[block][static_cast<std::size_t>(offset)] = value;
  modified_ = true;
  Changed();
}

int TMemberIndex::Locate(std::int32_t value, int count) const {
  const int limit = count < 0 ? capacity_ : std::min(count, capacity_);
  int index = 0;
  for (const auto& block : blocks_) {
    for (const std::int32_t entry : block) {
      if (++index > limit) return 0;
      if (entry == value) return index;
    }
  }
  // The spare entries past the count hold 0.
  if (value == 0 && count_ < limit) return count_ + 1;
  return 0;
}

void TMemberIndex::InsertBlock(int index, int n) {
  if (n <= 0) return;
  if (index < 1) index = 1;
  if (index > count_ + 1) {
    // Zeros first fill the space between the end and the index. With 5 entries and index 9, three
    // go in at 6 to 8, and the gap then opens at the new end.
    const int pad = index - count_ - 1;
    InsertBlock(count_ + 1, pad);
  }
  while (count_ + n > capacity_) capacity_ += kCapacityStep;
  std::size_t block;
  int offset;
  if (blocks_.empty()) {
    blocks_.emplace_back();
    RebuildStarts();
    block = 0;
    offset = 0;
  } else if (index == count_ + 1) {
    // Find accepts existing entries only, so an insertion at the end goes straight to the last
    // block.
    block = blocks_.size() - 1;
    offset = static_cast<int>(blocks_[block].size());
  } else {
    Find(index, block, offset);
  }
  auto& entries = blocks_[block];
  entries.insert(entries.begin() + offset, static_cast<std::size_t>(n), 0);
  count_ += n;
  modified_ = true;
  // Must follow the new count, from which the blocks-per-entry ratio is computed.
  Changed();
  if (entries.size() > kBlockLimit) {
    // Splits the block into blocks of about the target size.
    std::vector<std::vector<std::int32_t>> parts;
    // Whole division gives the number of parts, and the rounded bounds spread the remainder. 2049
    // entries give two parts, of 1024 and 1025.
    const std::size_t count = entries.size() / kBlockTarget;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t from = entries.size() * k / count, to = entries.size() * (k + 1) / count;
      parts.emplace_back(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.begin() + static_cast<std::ptrdiff_t>(to));
    }
    // The parts are copies made beforehand, because this erase ends the life of the block that
    // entries refers to.
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block), parts.begin(), parts.end());
    RebuildStarts();
  } else {
    ShiftStarts(block, n);
  }
}

void TMemberIndex::DeleteItem(int index) {
  if (index < 1 || index > count_) return;
  std::size_t block;
  int offset;
  Find(index, block, offset);
  auto& entries = blocks_[block];
  entries.erase(entries.begin() + offset);
  --count_;
  modified_ = true;
  Changed();
  // Blocks that shrink are not merged, but an empty one is removed, so each block keeps at least
  // one entry.
  if (entries.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
    RebuildStarts();
  } else {
    ShiftStarts(block, -1);
  }
}

void TMemberIndex::Clear() {
  blocks_.clear();
  starts_.clear();
  count_ = 0;
  modified_ = true;
  Changed();
}

std::vector<std::int32_t> TMemberIndex::Entries() const {
  std::vector<std::int32_t> all;
  all.reserve(static_cast<std::size_t>(count_));
  for (const auto& block : blocks_) all.insert(all.end(), block.begin(), block.end());
  return all;
}

// The capacity grows in steps to fit the entries but never shrinks, even for a shorter list.
void TMemberIndex::Assign(const std::vector<std::int32_t>& entries) {
  blocks_.clear();
  for (std::size_t from = 0; from < entries.size(); from += kBlockTarget) {
    const std::size_t to = std::min(entries.size(), from + kBlockTarget);
    blocks_.emplace_back(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.begin() + static_cast<std::ptrdiff_t>(to));
  }
  count_ = static_cast<int>(entries.size());
  while (count_ > capacity_) capacity_ += kCapacityStep;
  RebuildStarts();
  modified_ = true;
  Changed();
}

void TMemberIndex::LoadFile(const std::string& path, int maxCount) {
  std::vector<std::int32_t> entries;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) FileFailure("Cannot read", path, errno);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) FileFailure("Cannot read", path, errno);
    // One to three odd bytes at the end of the file are ignored. A negative maxCount sets no
    // limit.
    std::size_t n = bytes.size() / 4;
    if (maxCount >= 0) n = std::min(n, static_cast<std::size_t>(maxCount));
    entries.resize(n);
    if (n > 0) std::memcpy(entries.data(), bytes.data(), n * 4);
  }
  // The file is read completely first, so a failed read throws with the old list still in place.
  Assign(entries);
  modified_ = false;
}

void TMemberIndex::SaveFile(const std::string& path, int count) {
  const int n = std::clamp(count, 0, count_);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(n) * 4);
  for (const auto& block : blocks_) {
    // Room is what is left of the n entries. For n = 1500 and blocks of 1024, the first gives 1024
    // and the second 476, which ends the loop.
    const std::size_t room = static_cast<std::size_t>(n) - bytes.size() / 4;
    const std::size_t take = std::min(room, block.size());
    bytes.append(reinterpret_cast<const char*>(block.data()), take * 4);
    if (take < block.size()) break;
  }
  // Written beside the index and renamed over it, forced to the disk on the way.
  std::string failure;
  if (!ReplaceWholeFile(path, bytes, failure)) FileFailure("Cannot replace", path, errno);
  // Reached only after the replacement succeeded, so a failed save leaves the flag as it was.
  modified_ = false;
}

}  // namespace qv
