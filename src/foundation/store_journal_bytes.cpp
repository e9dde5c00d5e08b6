#include "foundation/store_journal_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace qv::journal {

// The checksum of the entries of journals from the version of several ranges on: eight
// bytes at a time, mixed both ways at each step, several times faster than one byte at a
// time over the megabytes a bulk command logs.
std::uint32_t WideChecksum(const char* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037u;
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    hash ^= hash >> 32;
  };
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(&word, data + at, 8);
    else
      word = LoadLE<std::uint64_t>(data + at);
    mix(word);
  }
  std::uint64_t last = size;
  for (std::size_t k = 0; at + k < size; ++k)
    last ^= std::uint64_t{static_cast<unsigned char>(data[at + k])} << (8 * (k + 1));
  mix(last);
  return static_cast<std::uint32_t>(hash);
}

// WideChecksum of the bytes of `first` followed by those of `second`, as of one run of
// them, without joining them: an entry of megabytes is checksummed where its bytes lie.
std::uint32_t WideChecksum(const char* first, std::size_t firstSize, const char* second, std::size_t secondSize) {
  std::uint64_t hash = 14695981039346656037u;
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    hash ^= hash >> 32;
  };
  const auto word = [](const char* bytes) {
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(&value, bytes, 8);
    else
      value = LoadLE<std::uint64_t>(bytes);
    return value;
  };
  const std::size_t size = firstSize + secondSize;
  const auto byteAt = [&](std::size_t i) { return i < firstSize ? first[i] : second[i - firstSize]; };
  std::size_t at = 0;
  for (; at + 8 <= firstSize; at += 8) mix(word(first + at));
  if (at < firstSize && at + 8 <= size) {
    char across[8];
    for (std::size_t k = 0; k < 8; ++k) across[k] = byteAt(at + k);
    mix(word(across));
    at += 8;
  }
  for (; at + 8 <= size; at += 8) mix(word(second + (at - firstSize)));
  std::uint64_t last = size;
  for (std::size_t k = 0; at + k < size; ++k)
    last ^= std::uint64_t{static_cast<unsigned char>(byteAt(at + k))} << (8 * (k + 1));
  mix(last);
  return static_cast<std::uint32_t>(hash);
}

// The checksum of the entries of earlier journals (FNV-1a, a byte at a time).
std::uint32_t Checksum(const char* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 16777619u;
  }
  return hash;
}


// Reads up to `size` bytes at the offset (fewer at the end of the file).
bool ReadUpTo(int fd, std::string& out, std::size_t size, std::int64_t at) {
  out.assign(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return true;
}

// The whole file; `exists` false (and true given) for a missing file.
bool ReadWhole(const std::string& path, std::string& out, bool& exists) {
  out.clear();
  struct stat st {};
  exists = ::stat(path.c_str(), &st) == 0;
  if (!exists) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = ReadUpTo(fd, out, static_cast<std::size_t>(st.st_size), 0);
  ::close(fd);
  return read;
}

}  // namespace qv::journal
