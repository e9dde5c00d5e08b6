/*
 * Caches member names by number, short ones inside their entry and longer ones in a shared store.
 * An entry counts only while its epoch equals the current one, so clearing need not touch the
 * entries. Views from Lookup point into this storage and must not be kept across a Store or Clear.
 */
#include "registries/name_cache.h"

#include <cstring>

namespace qv {

namespace {

// The store is emptied when mostly dead.
constexpr std::size_t kStoreSlack = 1u << 20;

}  // namespace

void TNameCache::Clear() {
  // Epoch 0 marks a forgotten entry, so it must never become the current one.
  if (++epoch_ == 0) {
    // After 2^32 clears the old epochs come back: start from clean entries.
    entries_.Release();
    epoch_ = 1;
  }
  store_.clear();
  liveStored_ = 0;
}

void TNameCache::Forget(std::int32_t member) {
  if (member < 1 || static_cast<std::size_t>(member) * sizeof(TEntry) > entries_.Size()) return;
  auto* entry = reinterpret_cast<TEntry*>(entries_.Data()) + (member - 1);
  // Only the live total shrinks; the characters stay in the store as dead space.
  if (entry->epoch == epoch_ && entry->length > kInline) liveStored_ -= entry->length;
  entry->epoch = 0;
}

bool TNameCache::Lookup(std::int32_t member, std::u16string_view& name) const {
  if (member < 1 || static_cast<std::size_t>(member) * sizeof(TEntry) > entries_.Size()) return false;
  const auto* entry = reinterpret_cast<const TEntry*>(entries_.Data()) + (member - 1);
  if (entry->epoch != epoch_) return false;
  name = entry->length <= kInline ? std::u16string_view(entry->text, entry->length)
                                  : std::u16string_view(store_.data() + entry->offset, entry->length);
  return true;
}

void TNameCache::Store(std::int32_t member, std::u16string_view name) {
  if (member < 1 || name.size() > 0xFFFFFFFFu) return;
  const std::size_t needed = static_cast<std::size_t>(member) * sizeof(TEntry);
  if (entries_.Size() < needed) entries_.Resize(std::max(needed, entries_.Size() * 3 / 2));
  Forget(member);
  auto* entry = reinterpret_cast<TEntry*>(entries_.Data()) + (member - 1);
  entry->length = static_cast<std::uint32_t>(name.size());
  if (name.size() <= kInline) {
    std::memcpy(entry->text, name.data(), name.size() * sizeof(char16_t));
  } else {
    // With 1,000,000 live characters, the store is emptied once it holds more than 3,048,576. This
    // drops all names, short ones too.
    if (store_.size() > 2 * liveStored_ + kStoreSlack) Clear();
    entry->offset = store_.size();
    store_.insert(store_.end(), name.begin(), name.end());
    liveStored_ += name.size();
  }
  // Stamped last, since Clear may have moved the epoch on.
  entry->epoch = epoch_;
}

void TNameCache::Prefetch(std::int32_t member) const {
  if (member < 1 || static_cast<std::size_t>(member) * sizeof(TEntry) > entries_.Size()) return;
  __builtin_prefetch(entries_.Data() + static_cast<std::size_t>(member - 1) * sizeof(TEntry));
}

}  // namespace qv
