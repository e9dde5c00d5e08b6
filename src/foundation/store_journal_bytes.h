// The byte-level pieces of the store's journal: the checksums of its entries, the
// little-endian fields they are made of, whole reads of a file and the byte ranges the
// journal keeps of each file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>

#include "foundation/binary_records.h"

namespace qv::journal {

// The checksum of the entries of journals from the version of several ranges on.
std::uint32_t WideChecksum(const char* data, std::size_t size);
// WideChecksum of the bytes of `first` followed by those of `second`, as of one run of them.
std::uint32_t WideChecksum(const char* first, std::size_t firstSize, const char* second, std::size_t secondSize);
// The checksum of the entries of earlier journals (FNV-1a, a byte at a time).
std::uint32_t Checksum(const char* data, std::size_t size);

// Appends the value in little-endian order.
template <typename T>
inline void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  StoreLE<T>(bytes, value);
  out.append(bytes, sizeof(T));
}

// Reads up to `size` bytes at the offset (fewer at the end of the file).
bool ReadUpTo(int fd, std::string& out, std::size_t size, std::int64_t at);
// The whole file; `exists` false (and true given) for a missing file.
bool ReadWhole(const std::string& path, std::string& out, bool& exists);

// Byte ranges of a file, [from, to), kept disjoint and apart.
class TRanges {
 public:
  void Add(std::int64_t from, std::int64_t to) {
    if (from >= to) return;
    auto it = ranges_.upper_bound(from);
    if (it != ranges_.begin() && std::prev(it)->second >= from) --it;
    while (it != ranges_.end() && it->first <= to) {
      from = std::min(from, it->first);
      to = std::max(to, it->second);
      it = ranges_.erase(it);
    }
    ranges_.emplace(from, to);
  }
  // Whether [from, to) lies in the ranges and in `other`'s together.
  bool Hold(std::int64_t from, std::int64_t to, const TRanges& other) const {
    while (from < to) {
      const std::int64_t reach = std::max(Reach(from), other.Reach(from));
      if (reach <= from) return false;
      from = reach;
    }
    return true;
  }
  void AddAll(const TRanges& other) {
    for (const auto& [from, to] : other.ranges_) Add(from, to);
  }
  void Clear() { ranges_.clear(); }

 private:
  // The end of the range holding the offset; the offset itself when none does.
  std::int64_t Reach(std::int64_t at) const {
    auto it = ranges_.upper_bound(at);
    if (it == ranges_.begin()) return at;
    --it;
    return it->second > at ? it->second : at;
  }
  std::map<std::int64_t, std::int64_t> ranges_;
};

}  // namespace qv::journal
