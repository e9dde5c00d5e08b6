// The records of compon.dat, one per element and per template, at any byte position P:
//
//   0  unsigned 16-bit  marker 54321 (0xD431)
//   2  unsigned 16-bit  N, the number of payload bytes that follow
//   4  N bytes          payload: element number (32-bit, 0 for a template), component
//                       count C (byte), parameter size S (16-bit, 39), the S parameter
//                       bytes, then per component its type byte, its record size
//                       (16-bit) and its record bytes.
//
// The element record keeps P and the allotment (the bytes set aside for the payload);
// a template member keeps them in its slot and slot data. A record is rewritten in place
// while it fits its allotment and its place holds the marker; otherwise it is appended.
// The file only grows; the repair reclaims what moved records left behind.
//
// TComponentBuffer holds the byte image of one payload while it is written or read. The
// storage operations of TComponentData themselves are declared in component_data.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "collection/records.h"

namespace qv {

class TDatabase;

// The word that begins every record (the empty record of a new file included).
constexpr std::uint16_t kComponentMarker = kComponentFileSignature;
// The buffer every store and load asks for; no record comes near it (the largest a
// writer makes is 46 + 100 x 66 = 6,646 payload bytes).
constexpr std::uint16_t kComponentBufferCapacity = 40400;
// The file of the collection's records, in its info folder.
inline constexpr const char* kComponentFile = "info/compon.dat";

class TComponentBuffer {
 public:
  // The element number is used in messages only.
  TComponentBuffer(TDatabase& collection, std::uint16_t capacity, std::int32_t element);
  TComponentBuffer(const TComponentBuffer&) = delete;
  TComponentBuffer& operator=(const TComponentBuffer&) = delete;

  // Copies the bytes to the cursor and advances it; past the capacity the write is
  // refused and reported ("Error writing to component buffer: ").
  bool Write(const void* bytes, std::size_t count);
  // Copies bytes from the cursor and advances it; false (nothing copied) when they reach
  // past the payload that was loaded.
  bool Read(void* destination, std::size_t count);
  // The cursor's distance from the start.
  std::uint16_t Length() const { return static_cast<std::uint16_t>(cursor_); }
  std::uint16_t Capacity() const { return capacity_; }
  const std::uint8_t* Data() const { return block_.get(); }

  // Reads the record at `position` of the file (the collection's compon.dat when the name
  // is empty) into the block and puts the cursor at its start; the payload's length. A
  // position of -1 reads nothing. A record that is damaged (no marker, a length beyond
  // the buffer or the file) is reported and gives 0, and its position becomes -1; a
  // record that could not be read for another reason keeps its position.
  std::uint16_t Load(const std::string& fileName, std::int32_t& position);
  // Writes the record of the payload before the cursor at `position` (appended when it
  // is below 0, or when no record begins there) into the file, created when missing
  // unless it is the collection's own.
  // On success position becomes the place written and the allotment at least the
  // payload's length; a failure is reported and leaves both as they were.
  bool Save(const std::string& fileName, std::int32_t& position, std::uint16_t& allotment);

  // The file a name stands for: the collection's compon.dat for an empty name.
  std::string FilePath(const std::string& fileName) const;

 private:
  TDatabase& collection_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::uint16_t capacity_;
  std::size_t cursor_ = 0;
  std::size_t loaded_ = 0;
  std::int32_t element_;
};

}  // namespace qv
