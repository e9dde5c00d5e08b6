/*
 * Keeps one value per key, either in an array indexed by the key or in a hash table. Reset picks
 * the form from the expected list; Set moves to the hash table once a key lies too far out for the
 * number of keys, and only Reset moves back. In the array, kAbsent marks a free slot.
 */
#include "foundation/element_map.h"

#include <algorithm>

namespace qv {

namespace {

// An array is kept while it has no more than this many slots per key, plus the margin.
constexpr std::int64_t kSlotsPerKey = 16;
constexpr std::int64_t kDenseMargin = 65536;

}  // namespace

// size_ + 1 counts the key about to be added. With 10,000 keys expected the limit is 16 * 10,000 +
// 65,536 = 225,536; negative keys never fit.
bool TElementMap::FitsDense(std::int64_t key) const {
  return key >= 0 && key < kSlotsPerKey * std::max(size_ + 1, expected_) + kDenseMargin;
}

void TElementMap::Reset(std::int32_t largest, int count) {
  size_ = 0;
  expected_ = std::max(count, 0);
  hash_.clear();
  sparse_ = !FitsDense(largest);
  if (sparse_) {
    std::vector<std::int32_t>().swap(dense_);
    hash_.reserve(static_cast<std::size_t>(expected_));
  } else {
    dense_.assign(static_cast<std::size_t>(std::max(largest, 0)) + 1, kAbsent);
  }
}

void TElementMap::Set(std::int32_t key, std::int32_t value) {
  if (!sparse_ && !FitsDense(key)) MakeSparse();
  if (sparse_) {
    const auto [it, added] = hash_.try_emplace(key, value);
    if (added)
      ++size_;
    else
      it->second = value;
    return;
  }
  const auto slot = static_cast<std::size_t>(key);
  if (slot >= dense_.size()) dense_.resize(std::max(slot + 1, dense_.size() + dense_.size() / 2), kAbsent);
  if (dense_[slot] == kAbsent) ++size_;
  dense_[slot] = value;
}

void TElementMap::Erase(std::int32_t key) {
  if (sparse_) {
    size_ -= static_cast<int>(hash_.erase(key));
    return;
  }
  if (key < 0 || static_cast<std::size_t>(key) >= dense_.size() || dense_[key] == kAbsent) return;
  dense_[key] = kAbsent;
  --size_;
}

// Fills a local table first, so a failed allocation leaves the map as it was.
void TElementMap::MakeSparse() {
  std::unordered_map<std::int32_t, std::int32_t> hash;
  hash.reserve(static_cast<std::size_t>(size_));
  for (std::size_t key = 0; key < dense_.size(); ++key)
    if (dense_[key] != kAbsent) hash.emplace(static_cast<std::int32_t>(key), dense_[key]);
  hash_.swap(hash);
  std::vector<std::int32_t>().swap(dense_);
  sparse_ = true;
}

}  // namespace qv
