// Reading large files ahead of their use: a few threads of its own read the parts of the
// files that the system does not hold in its cache yet, a megabyte at a time and in the
// order given, while the caller goes on with other work (or reads the same files
// behind them). Several reads under way at once fetch a file from the disk several times
// faster than one sequential read does; what the cache already holds is not read again.
// Nothing read is kept: the caller's own reads then find the data in the system's cache.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace qv {

class TFilePrefetch {
 public:
  // Starts reading the files (files of the open collection, opened beneath its folder;
  // missing ones are passed over). Nothing starts when together they are smaller than
  // `threshold` bytes.
  explicit TFilePrefetch(const std::vector<std::string>& paths, std::uint64_t threshold = kThreshold);
  // Stops the reading at the next megabyte and waits for the threads.
  ~TFilePrefetch();
  TFilePrefetch(const TFilePrefetch&) = delete;
  TFilePrefetch& operator=(const TFilePrefetch&) = delete;

  // Bytes read so far (those the cache held are not counted).
  std::uint64_t BytesRead() const { return read_.load(); }

  static constexpr std::uint64_t kThreshold = std::uint64_t{32} << 20;
  static constexpr std::size_t kChunk = std::size_t{1} << 20;
  static constexpr int kThreads = 4;

 private:
  struct TFile {
    int fd = -1;
    std::uint64_t size = 0;
    const unsigned char* map = nullptr;  // for the cache's residency only, never read
  };
  struct TChunk {
    std::size_t file;
    std::uint64_t offset;
    std::size_t length;
  };
  void Run();
  bool Cached(const TChunk& chunk, std::vector<unsigned char>& residency) const;

  std::vector<TFile> files_;
  std::vector<TChunk> chunks_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> read_{0};
  std::vector<std::thread> threads_;
};

}  // namespace qv
