// The decoded names of registry members as the name search last read them, so that a
// search through a large index does not read and decode the member record and the pool
// entry of every member it passes. An entry holds a short name in itself and a longer one
// in a shared store. The registry forgets a member's entry whenever that member's record
// or pool entry is written, and every entry when the pool is written where other entries
// may lie or when its files are read anew; only members whose name is read without
// redirection or report are kept.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "registries/large_buffer.h"

namespace qv {

class TNameCache {
 public:
  // Forgets every entry.
  void Clear();
  // Forgets the member's entry.
  void Forget(std::int32_t member);
  // The member's name when held.
  bool Lookup(std::int32_t member, std::u16string_view& name) const;
  void Store(std::int32_t member, std::u16string_view name);
  // A hint that the member's entry is needed soon.
  void Prefetch(std::int32_t member) const;

 private:
  static constexpr std::size_t kInline = 12;
  struct TEntry {
    std::uint32_t epoch;  // valid while equal to the cache's epoch
    std::uint32_t length;
    union {
      char16_t text[kInline];
      std::uint64_t offset;  // into the store, for longer names
    };
  };
  static_assert(sizeof(TEntry) == 32);

  TLargeBuffer entries_;  // TEntry per member, member n at n-1
  std::vector<char16_t> store_;
  std::uint32_t epoch_ = 1;
  std::size_t liveStored_ = 0;
};

}  // namespace qv
