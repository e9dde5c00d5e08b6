// A map from element numbers (or any 32-bit values) to one 32-bit value each, for the
// indexes of the element lists. Values of a list of element numbers are dense: while the
// largest is no more than a small multiple of the list's length (plus a fixed margin),
// the map is an array indexed by the value, 4 bytes a slot; a list of few, scattered or
// negative values moves it to a hash table.
#pragma once

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace qv {

class TElementMap {
 public:
  static constexpr std::int32_t kAbsent = std::numeric_limits<std::int32_t>::min();

  // Empties the map for a list of `count` entries whose largest value is `largest`, so
  // that it starts in the form that fits them.
  void Reset(std::int32_t largest, int count);
  // The stored value; kAbsent when the key has none.
  std::int32_t Get(std::int32_t key) const {
    if (!sparse_) return key >= 0 && static_cast<std::size_t>(key) < dense_.size() ? dense_[key] : kAbsent;
    const auto it = hash_.find(key);
    return it == hash_.end() ? kAbsent : it->second;
  }
  // Stores the value (never kAbsent) for the key; throws std::bad_alloc.
  void Set(std::int32_t key, std::int32_t value);
  // Stores the value when the key has none; false, changing nothing, when it has one.
  bool Add(std::int32_t key, std::int32_t value) {
    if (!sparse_ && key >= 0 && static_cast<std::size_t>(key) < dense_.size()) {
      if (dense_[key] != kAbsent) return false;
      dense_[key] = value;
      ++size_;
      return true;
    }
    if (Get(key) != kAbsent) return false;
    Set(key, value);
    return true;
  }
  void Erase(std::int32_t key);
  // Number of keys with a value.
  int Size() const { return size_; }
  bool IsDense() const { return !sparse_; }

 private:
  bool FitsDense(std::int64_t key) const;
  void MakeSparse();

  bool sparse_ = false;
  int size_ = 0;
  int expected_ = 0;
  std::vector<std::int32_t> dense_;
  std::unordered_map<std::int32_t, std::int32_t> hash_;
};

}  // namespace qv
