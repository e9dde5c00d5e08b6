#include "foundation/file_prefetch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "foundation/file_ops.h"
#include "platform/contained_files.h"

namespace qv {

TFilePrefetch::TFilePrefetch(const std::vector<std::string>& paths, std::uint64_t threshold) {
  std::uint64_t total = 0;
  for (const std::string& path : paths) {
    TFile file;
    file.fd = OpenCollectionFile(path, O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) continue;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
      ::close(file.fd);
      continue;
    }
    file.size = static_cast<std::uint64_t>(st.st_size);
    // Read as asked, as the program's own reads of its files are: the pages the file is
    // read into stay small.
    ReadWithoutReadAhead(file.fd);
    total += file.size;
    files_.push_back(file);
  }
  if (total < threshold) return;
  for (std::size_t f = 0; f < files_.size(); ++f) {
    TFile& file = files_[f];
    // A mapping that is never touched tells which pages the cache holds (mincore) without
    // reading any; without it every chunk is read.
    void* map = ::mmap(nullptr, file.size, PROT_READ, MAP_SHARED, file.fd, 0);
    if (map != MAP_FAILED) file.map = static_cast<const unsigned char*>(map);
    for (std::uint64_t offset = 0; offset < file.size; offset += kChunk)
      chunks_.push_back(TChunk{f, offset, static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file.size - offset))});
  }
  try {
    for (int t = 0; t < kThreads; ++t) threads_.emplace_back([this] { Run(); });
  } catch (...) {
    // Fewer threads (or none) read less ahead; the caller's reads do the rest.
  }
}

TFilePrefetch::~TFilePrefetch() {
  stop_ = true;
  for (std::thread& thread : threads_) thread.join();
  for (const TFile& file : files_) {
    if (file.map) ::munmap(const_cast<unsigned char*>(file.map), file.size);
    ::close(file.fd);
  }
}

bool TFilePrefetch::Cached(const TChunk& chunk, std::vector<unsigned char>& residency) const {
  const TFile& file = files_[chunk.file];
  if (!file.map) return false;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  residency.resize((chunk.length + page - 1) / page);
  // The chunks start at multiples of a megabyte, so on a page.
  if (::mincore(const_cast<unsigned char*>(file.map) + chunk.offset, chunk.length, residency.data()) != 0) return false;
  return std::all_of(residency.begin(), residency.end(), [](unsigned char r) { return (r & 1u) != 0; });
}

void TFilePrefetch::Run() {
  // The buffer is the system's own pages, given back when the thread ends: nothing of it
  // stays with the program's heap.
  void* mapped = ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  const std::unique_ptr<char, void (*)(char*)> buffer(static_cast<char*>(mapped),
                                                       [](char* p) { ::munmap(p, kChunk); });
  std::vector<unsigned char> residency;
  while (!stop_) {
    const std::size_t i = next_++;
    if (i >= chunks_.size()) return;
    const TChunk& chunk = chunks_[i];
    if (Cached(chunk, residency)) continue;
    const int fd = files_[chunk.file].fd;
    std::size_t done = 0;
    while (done < chunk.length && !stop_) {
      const ssize_t n = ::pread(fd, buffer.get(), chunk.length - done, static_cast<off_t>(chunk.offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    read_ += done;
  }
}

}  // namespace qv
