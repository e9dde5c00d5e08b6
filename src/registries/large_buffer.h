// A growable block of bytes for the big in-memory copies of registry files and indexes.
// Blocks of some megabytes are placed on 2 MB boundaries and marked for large pages:
// member records and names are read at random places, and with small pages most such
// reads would first miss the processor's address cache.
#pragma once

#include <cstddef>

namespace qv {

class TLargeBuffer {
 public:
  TLargeBuffer() = default;
  ~TLargeBuffer();
  TLargeBuffer(const TLargeBuffer&) = delete;
  TLargeBuffer& operator=(const TLargeBuffer&) = delete;
  TLargeBuffer(TLargeBuffer&& other) noexcept;
  TLargeBuffer& operator=(TLargeBuffer&& other) noexcept;

  char* Data() { return data_; }
  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // Grows or shrinks to `size` bytes; bytes added are zero. Throws std::bad_alloc.
  void Resize(std::size_t size);
  // Size 0, memory released.
  void Release();

 private:
  void Reserve(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // Bytes from here to the capacity were never written since the mapping was made.
  std::size_t touched_ = 0;
  // The mapping that holds data_ (data_ lies on a 2 MB boundary inside it).
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
};

}  // namespace qv
