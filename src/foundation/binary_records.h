// Reading and writing the packed little-endian records of the program's files: whole
// records from and to byte buffers and streams, little-endian integers at any offset,
// and the length-prefixed short strings (a length byte followed by N bytes).
//
// Record types are #pragma pack(push, 1) structs with a static_assert on their size; the
// build refuses big-endian hosts, so a record's bytes are copied as they are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv {

template <class T>
concept PackedRecord = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>;

// Copies the record found at `offset` of the buffer; false (record untouched) when the
// buffer is too short.
template <PackedRecord T>
bool ReadRecord(std::string_view buffer, std::size_t offset, T& record) {
  if (offset > buffer.size() || buffer.size() - offset < sizeof(T)) return false;
  std::memcpy(&record, buffer.data() + offset, sizeof(T));
  return true;
}

// Puts the record at `offset` of the buffer, growing the buffer (with zero bytes) when
// it is too short.
template <PackedRecord T>
void WriteRecord(std::string& buffer, std::size_t offset, const T& record) {
  if (buffer.size() < offset + sizeof(T)) buffer.resize(offset + sizeof(T), '\0');
  std::memcpy(buffer.data() + offset, &record, sizeof(T));
}

template <PackedRecord T>
void AppendRecord(std::string& buffer, const T& record) {
  WriteRecord(buffer, buffer.size(), record);
}

// Reads one whole record from the stream; false when fewer bytes arrive (the record is
// then left untouched).
template <PackedRecord T>
bool ReadRecord(std::istream& in, T& record) {
  char bytes[sizeof(T)];
  if (!in.read(bytes, sizeof(T))) return false;
  std::memcpy(&record, bytes, sizeof(T));
  return true;
}

template <PackedRecord T>
bool WriteRecord(std::ostream& out, const T& record) {
  return static_cast<bool>(out.write(reinterpret_cast<const char*>(&record), sizeof(T)));
}

// Little-endian integers at a byte address, independent of the host's byte order.
template <class T>
  requires std::is_integral_v<T>
T LoadLE(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<std::make_unsigned_t<T>>((v << 8) | p[i]);
  return static_cast<T>(v);
}

template <class T>
  requires std::is_integral_v<T>
void StoreLE(void* at, T value) {
  auto* p = static_cast<unsigned char*>(at);
  auto v = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    p[i] = static_cast<unsigned char>(v & 0xFF);
    v = static_cast<std::make_unsigned_t<T>>(v >> 8);
  }
}

// The text of a short string of capacity `capacity` stored at `at` (length byte first).
// A length byte above the capacity, as found in a damaged record, is read as the
// capacity, so the text never reaches past the field.
inline std::string ShortStringText(const void* at, std::size_t capacity) {
  const auto* p = static_cast<const unsigned char*>(at);
  const std::size_t length = std::min<std::size_t>(p[0], capacity);
  return std::string(reinterpret_cast<const char*>(p + 1), length);
}

// Stores the text as a short string of capacity `capacity` at `at`: the text is cut to
// the capacity and the unused bytes are zero.
inline void StoreShortString(void* at, std::size_t capacity, std::string_view text) {
  auto* p = static_cast<unsigned char*>(at);
  const std::size_t length = std::min<std::size_t>({text.size(), capacity, 255});
  p[0] = static_cast<unsigned char>(length);
  std::memcpy(p + 1, text.data(), length);
  std::memset(p + 1 + length, 0, capacity - length);
}

// A short string field of a packed record: `string[N]` is ShortString<N>, N + 1 bytes.
template <std::size_t N>
  requires(N >= 1 && N <= 255)
struct ShortString {
  std::uint8_t length = 0;
  char text[N] = {};

  std::string Str() const { return ShortStringText(reinterpret_cast<const unsigned char*>(this), N); }
  void Assign(std::string_view s) { StoreShortString(reinterpret_cast<unsigned char*>(this), N, s); }
  static ShortString From(std::string_view s) {
    ShortString r;
    r.Assign(s);
    return r;
  }
};

}  // namespace qv
