// One of a registry's main files (.mem, .reg, .lst) held in memory.
//
// The bytes are read once and kept while the registry lives; reads are served from
// memory, writes change memory and are written to the file in blocks: when enough has
// changed, and always when the file is closed. So a loop over many members costs
// memory work per member and a few large writes, while the file on disk holds every
// change once the outermost operation has closed it. When the file changed on disk
// since it was last read or written (another object wrote it), the next open reads it
// again.
//
// Failures throw std::runtime_error with a text naming the file and the system's reason;
// the registry operations catch them and report their own messages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "registries/large_buffer.h"

namespace qv {

class TRegistryFile {
 public:
  TRegistryFile() = default;
  ~TRegistryFile();
  TRegistryFile(const TRegistryFile&) = delete;
  TRegistryFile& operator=(const TRegistryFile&) = delete;

  void SetPath(std::string path) { path_ = std::move(path); }
  const std::string& Path() const { return path_; }

  // Opens the file for reading and writing (for reading only when writing is refused),
  // creating it empty when missing and `create` is set; reads its bytes when they are
  // not held yet or changed on disk.
  void Open(bool create);
  // Writes what changed and closes the file; the bytes stay held.
  void Close();
  // Replaces the file by an empty one (created when missing) and leaves it closed.
  void Create();
  // Closes without writing what changed and forgets the held bytes.
  void Discard();
  bool IsOpen() const { return fd_ >= 0; }
  // The bytes are held (the file was read or created).
  bool Loaded() const { return loaded_; }
  // Changes whenever the held bytes are read anew, created or forgotten.
  std::uint64_t Generation() const { return generation_; }

  // Size of the file in bytes, as the writes so far make it.
  std::size_t Size() const { return bytes_.Size(); }
  // The held bytes, for looking ahead (prefetching) only.
  const char* Data() const { return bytes_.Data(); }
  // The bytes at offset; throws when the file is not open or the range lies beyond its end.
  std::string_view Read(std::size_t offset, std::size_t count) const;
  // Puts the bytes at offset, extending the file when they reach beyond its end (a gap
  // before offset is filled with zero bytes).
  void Write(std::size_t offset, std::string_view bytes);
  void Append(std::string_view bytes) { Write(bytes_.Size(), bytes); }

  template <class T>
  void ReadRecord(std::size_t index, T& record) const {
    const auto bytes = Read(index * sizeof(T), sizeof(T));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(&record));
  }
  template <class T>
  void WriteRecord(std::size_t index, const T& record) {
    Write(index * sizeof(T), std::string_view(reinterpret_cast<const char*>(&record), sizeof(T)));
  }
  template <class T>
  std::size_t RecordCount() const {
    return bytes_.Size() / sizeof(T);
  }

  // Writes the changed bytes to the file now (those of the files named by FlushFirst
  // before them).
  void Flush();
  // Files whose changes are written before this file's: the member file names positions
  // in the pool and the user list, so those reach the disk first.
  void FlushFirst(std::vector<TRegistryFile*> files) { flushFirst_ = std::move(files); }

 private:
  [[noreturn]] void Fail(const std::string& what, int error) const;
  void Load();
  void NoteDiskState();
  bool DiskChanged() const;

  std::string path_;
  int fd_ = -1;
  bool loaded_ = false;
  std::uint64_t generation_ = 0;
  TLargeBuffer bytes_;
  // The size, modification time and inode of the file when it was last read or written
  // (a file replaced by another one has a new inode).
  std::int64_t diskSize_ = -1;
  std::int64_t diskTime_ = 0;
  std::uint64_t diskInode_ = 0;
  // Changed ranges (offset, length) not yet written.
  std::vector<std::pair<std::size_t, std::size_t>> dirty_;
  std::size_t dirtyBytes_ = 0;
  std::vector<TRegistryFile*> flushFirst_;
};

// The path of an existing file: the path itself when it exists, else an entry of its
// folder whose name differs only in the letter case of a to z (collections copied from
// a disk that ignores case), else the path as given.
std::string ExistingFileCase(const std::string& path);

}  // namespace qv
