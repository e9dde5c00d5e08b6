/*
 * Keeps a resizable byte block in an anonymous memory mapping instead of on the heap, so that
 * growth can remap pages. Resize is the way in: it calls Reserve when the capacity is too small,
 * zeroes reused bytes and moves the size. The block start data_ may lie inside the mapping, so
 * mapping_ and mappingSize_ are kept apart for remapping and unmapping. Growth may move the block,
 * which makes pointers taken from Data() earlier invalid.
 */
#include "registries/large_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace qv {

namespace {

constexpr std::size_t kLargePage = 2u << 20;
constexpr std::size_t kSmallPage = 4096;

std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

TLargeBuffer::~TLargeBuffer() { Release(); }

// The members start out empty by their initializers, so the assignment has nothing to release and
// leaves the other buffer empty.
TLargeBuffer::TLargeBuffer(TLargeBuffer&& other) noexcept { *this = std::move(other); }

TLargeBuffer& TLargeBuffer::operator=(TLargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(touched_, other.touched_);
    std::swap(mapping_, other.mapping_);
    std::swap(mappingSize_, other.mappingSize_);
  }
  return *this;
}

void TLargeBuffer::Release() {
  if (mapping_) ::munmap(mapping_, mappingSize_);
  data_ = nullptr;
  mapping_ = nullptr;
  size_ = capacity_ = mappingSize_ = touched_ = 0;
}

void TLargeBuffer::Reserve(std::size_t capacity) {
  // Blocks from 4 MB up count as large. A request for 5,000,000 bytes is rounded up to 6,291,456,
  // three large pages.
  const bool large = capacity >= 2 * kLargePage;
  capacity = RoundUp(capacity, large ? kLargePage : kSmallPage);
  if (mapping_) {
    // Grows the mapping in place or moves its pages: nothing is copied.
    const std::size_t offset = static_cast<std::size_t>(data_ - static_cast<char*>(mapping_));
    const std::size_t mappingSize = offset + capacity;
    void* mapping = ::mremap(mapping_, mappingSize_, mappingSize, MREMAP_MAYMOVE);
    // A failed mremap leaves the old mapping in place, and no field has changed yet, so the buffer
    // is still usable after the throw.
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    mapping_ = mapping;
    mappingSize_ = mappingSize;
    data_ = static_cast<char*>(mapping) + offset;
    capacity_ = capacity;
    if (large) ::madvise(mapping_, mappingSize_, MADV_HUGEPAGE);
    return;
  }
  // One extra large page leaves room to move the start up to a 2 MB boundary with the whole
  // capacity still behind it.
  const std::size_t mappingSize = capacity + (large ? kLargePage : 0);
  void* mapping = ::mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  auto address = reinterpret_cast<std::uintptr_t>(mapping);
  if (large) {
    address = RoundUp(address, kLargePage);
    ::madvise(reinterpret_cast<void*>(address), capacity, MADV_HUGEPAGE);
  }
  data_ = reinterpret_cast<char*>(address);
  touched_ = 0;
  capacity_ = capacity;
  mapping_ = mapping;
  mappingSize_ = mappingSize;
}

void TLargeBuffer::Resize(std::size_t size) {
  // Doubling keeps the number of remaps low when a buffer grows in small steps.
  if (size > capacity_) Reserve(std::max(size, 2 * capacity_));
  // Fresh pages are zero; bytes given up by an earlier shrink are zeroed again.
  if (size > size_ && touched_ > size_) std::memset(data_ + size_, 0, std::min(size, touched_) - size_);
  size_ = size;
  // touched_ is a high-water mark and does not fall on a shrink. After sizes 10000, 4000 and 6000
  // it is still 10000, so growing to 12000 clears bytes 6000 to 9999 and leaves the rest, which
  // are fresh.
  touched_ = std::max(touched_, size_);
}

}  // namespace qv
