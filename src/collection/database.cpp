#include "collection/database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/parallel_parts.h"
#include "foundation/folders.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/contained_files.h"
#include "collection/damage_checks.h"
#include "foundation/damage_reports.h"

namespace qv {

namespace {

// The help page shown with the message about a collection locked by another program.
const char* const kLockedHelpAddress = "https://quelvaron.org/help/locked.htm";

const char* const kElementFileName = "elinfo.dat";
const char* const kContentsFileName = "contents.dat";
const char* const kWorkloadFileName = "workload.dat";
const char* const kComponentFileName = "compon.dat";

std::string ErrnoText(int error) { return std::strerror(error); }

// Replaces the whole file with the bytes (written beside it and renamed into place), so
// that the file is either missing (or old) or complete.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& failure) {
  return ReplaceWholeFile(path, bytes, failure, false);
}

}  // namespace

// ---- Bulk memory ------------------------------------------------------------------------------

namespace {
// Requests from this size on are mapped on their own.
constexpr std::size_t kBulkMapped = 1 << 20;
}  // namespace

void* AllocateBulkMemory(std::size_t bytes) {
  if (bytes < kBulkMapped) return ::operator new(bytes);
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  // A hint: a system without it makes the pages present on first use. (Huge pages are
  // not asked for: making room for them can stall far longer than the faults they save.)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
  ::madvise(memory, bytes, MADV_POPULATE_WRITE);
  return memory;
}

namespace {

// Unmaps the mapping. Letting go of one of a whole element file (hundreds of megabytes)
// takes tens of milliseconds: a thread of its own does it, and the command that let go of
// it returns. The pages go first, which holds up no other change of the program's
// mappings meanwhile, then the emptied mapping.
void Unmap(const void* memory, std::size_t bytes) {
  constexpr std::size_t kUnmappedAside = std::size_t{64} << 20;
  void* const mapping = const_cast<void*>(memory);
  if (bytes >= kUnmappedAside) {
    try {
      std::thread([mapping, bytes] {
        ::madvise(mapping, bytes, MADV_DONTNEED);
        ::munmap(mapping, bytes);
      }).detach();
      return;
    } catch (const std::system_error&) {
      // No thread to be had: unmapped here.
    }
  }
  ::munmap(mapping, bytes);
}

}  // namespace

void FreeBulkMemory(void* memory, std::size_t bytes) {
  if (memory == nullptr) return;
  if (bytes < kBulkMapped) {
    ::operator delete(memory);
    return;
  }
  Unmap(memory, bytes);
}

// ---- TRecordFile -------------------------------------------------------------------------------

TRecordFile::~TRecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TRecordFile::Fail(const std::string& error) {
  error_ = error;
  return false;
}

bool TRecordFile::FailErrno() { return Fail(ErrnoText(errno)); }

bool TRecordFile::Open(const std::string& path, bool readOnly) {
  ++writes_;
  if (fd_ >= 0) Close();
  DropBlocks();
  path_ = path;
  error_.clear();
  int fd = OpenCollectionFile(path, readOnly ? O_RDONLY : O_RDWR);
  // A file that may no longer be written (its mode or its file system changed while the
  // collection is open) is the collection's write failure, noted by the open itself: from
  // then on nothing of it is written, and the file is read as before.
  if (fd < 0 && !readOnly && (errno == EACCES || errno == EPERM || errno == EROFS) &&
      StoreWriteFailure().error != 0)
    fd = OpenCollectionFile(path, O_RDONLY);
  if (fd < 0) return FailErrno();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail("Not a file");
  }
  // Records are read one or a block at a time where they are needed and written back in
  // place: the file is read as asked, so that a record written costs a small page.
  ReadWithoutReadAhead(fd);
  fd_ = fd;
  return true;
}

bool TRecordFile::Close() {
  ++writes_;
  if (fd_ < 0) return true;
  EndMappedReads();
  FlushBatch();
  FlushCache();
  DropCache();
  DropBlocks();
  cacheDepth_ = 0;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 ? true : FailErrno();
}

std::int64_t TRecordFile::RecordCount() {
  if (fd_ < 0) {
    Fail("File not open");
    return -1;
  }
  if (batching_) return static_cast<std::int64_t>(dirty_.size());
  if (cacheDepth_ > 0) return cachedCount_;
  // Block reads know the count from the first look on, as the writes change it.
  if (blockDepth_ > 0 && knownCount_ >= 0) return knownCount_;
  if (!StoreWritesBeforeRead(path_)) {
    FailErrno();
    return -1;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    FailErrno();
    return -1;
  }
  const std::int64_t count = static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(recordSize_);
  if (blockDepth_ > 0) knownCount_ = count;
  return count;
}

bool TRecordFile::BeginBatch() {
  if (fd_ < 0 || batching_) return batching_;
  ++writes_;
  EndMappedReads();
  // The batch reads the file: what the cache holds goes there first.
  if (!FlushCache()) return false;
  DropCache();
  DropBlocks();
  const std::int64_t count = RecordCount();
  if (count < 0) return false;
  if (!StoreWritesBeforeRead(path_)) return false;
  image_.clear();
  image_.resize(static_cast<std::size_t>(count) * recordSize_);
  // A file of hundreds of megabytes is read in parts on several threads at once: copying
  // it out of the system's cache (or fetching it from the disk) takes that much less.
  constexpr std::size_t kPartBytes = std::size_t{32} << 20;
  constexpr std::size_t kMostThreads = 4;
  const int parts = static_cast<int>(std::clamp<std::size_t>(image_.size() / kPartBytes, 1, kMostThreads));
  const auto partStart = [this, parts](int k) {
    return k == parts ? image_.size() : image_.size() / static_cast<std::size_t>(parts) * static_cast<std::size_t>(k);
  };
  std::vector<char> read(static_cast<std::size_t>(parts), 0);
  RunParts(parts, [&](int k) {
    read[static_cast<std::size_t>(k)] =
        ReadAllAt(fd_, image_.data() + partStart(k), partStart(k + 1) - partStart(k), static_cast<std::int64_t>(partStart(k)));
  });
  if (std::find(read.begin(), read.end(), 0) != read.end()) {
    image_.clear();
    return false;
  }
  dirty_.assign(static_cast<std::size_t>(count), false);
  batching_ = true;
  return true;
}

namespace {

// Reads the byte so that its cache line and page are at hand afterwards. A load and not a
// prefetch instruction: a processor may drop a prefetch whose page its address cache does
// not hold, as it holds few of the pages of a file of millions of records. The loads of
// a row of calls do not wait on each other.
void Touch(const void* byte) {
  const char value = *static_cast<const volatile char*>(byte);
  asm volatile("" : : "r"(value));
}

}  // namespace

void TRecordFile::Prefetch(std::int64_t index) const {
  if (!batching_ || index < 0 || index >= static_cast<std::int64_t>(dirty_.size())) return;
  const char* first = image_.data() + static_cast<std::size_t>(index) * recordSize_;
  Touch(first);
  Touch(first + recordSize_ - 1);
}

char* TRecordFile::BatchRecordToChange(std::int64_t index) {
  if (!batching_ || index < 0 || index >= static_cast<std::int64_t>(dirty_.size())) return nullptr;
  ++writes_;
  dirty_[static_cast<std::size_t>(index)] = true;
  return image_.data() + static_cast<std::size_t>(index) * recordSize_;
}

namespace {

// The bytes of a record that differ from the record as the file holds it: [from, to)
// within it, empty (from == to) when none does. Eight bytes are compared at a time.
void DifferingBytes(const char* now, const char* was, std::size_t size, std::size_t& from, std::size_t& to) {
  from = 0;
  for (; from + 8 <= size; from += 8) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, now + from, 8);
    std::memcpy(&b, was + from, 8);
    if (a != b) {
      from += static_cast<std::size_t>(std::countr_zero(a ^ b)) / 8;
      break;
    }
  }
  while (from < size && now[from] == was[from]) ++from;
  to = size;
  if (from == size) {
    to = from;
    return;
  }
  for (; to >= from + 8; to -= 8) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, now + to - 8, 8);
    std::memcpy(&b, was + to - 8, 8);
    if (a != b) {
      to -= static_cast<std::size_t>(std::countl_zero(a ^ b)) / 8;
      return;
    }
  }
  while (to > from && now[to - 1] == was[to - 1]) --to;
}

}  // namespace

bool TRecordFile::FlushBatch() {
  if (!batching_) return true;
  ++writes_;
  batching_ = false;
  // Changed records closer than this many unchanged bytes go out as one range.
  constexpr std::size_t kGap = 64 * 1024;
  constexpr std::size_t kMaxRange = 4 * 1024 * 1024;
  const std::size_t gapRecords = std::max<std::size_t>(1, kGap / recordSize_);
  const std::size_t maxRecords = std::max<std::size_t>(1, kMaxRange / recordSize_);
  // Within a range, changed bytes this close go into the journal together (the header of
  // a part costs as much as the bytes between them).
  constexpr std::size_t kJoinBytes = 12;
  bool ok = true;
  const std::size_t count = dirty_.size();
  DropBlocks();
  // The image goes with the writes: inside an operation they wait for its commit, and
  // only the changed bytes are journaled (the rest of each range is the file's own).
  const auto image = std::make_shared<const TBulkBytes>(std::move(image_));
  image_ = TBulkBytes();
  // The records as the file holds them (nothing reaches it during the batch), read where
  // the system's cache holds them: a record rewritten with a few fields changed has only
  // those bytes journaled. Without the mapping, every changed record is journaled whole.
  const char* before = nullptr;
  std::size_t mappedBytes = 0;
  if (struct stat st {}; ::fstat(fd_, &st) == 0 && st.st_size > 0) {
    void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd_, 0);
    if (map != MAP_FAILED) {
      before = static_cast<const char*>(map);
      mappedBytes = static_cast<std::size_t>(st.st_size);
    }
  }
  const std::size_t fileRecords = mappedBytes / recordSize_;
  // The ranges to write: each from a changed record to the last changed one that follows
  // close enough, within the longest range; with the bytes of each that changed, and what
  // the journal takes of them. The file is cut into spans of the longest range, which
  // several threads take one after the other (the comparisons read the records of both
  // copies from memory); no range crosses from one span into the next.
  struct TRange {
    std::size_t first = 0;
    std::size_t last = 0;
    std::vector<TChangedBytes> changed;
    std::string entry;
  };
  const std::size_t spans = (count + maxRecords - 1) / maxRecords;
  std::vector<std::vector<TRange>> ranges(spans);
  std::atomic<std::size_t> nextSpan{0};
  RunParts(PartsFor(static_cast<std::int64_t>(spans), 4), [&](int) {
    for (std::size_t span = nextSpan++; span < spans; span = nextSpan++) {
      const std::size_t end = std::min(count, (span + 1) * maxRecords);
      for (std::size_t i = span * maxRecords; i < end;) {
        if (!dirty_[i]) {
          ++i;
          continue;
        }
        TRange range{i, i, {}, {}};
        for (std::size_t j = i + 1; j < end && j - range.last <= gapRecords; ++j)
          if (dirty_[j]) range.last = j;
        i = range.last + 1;
        std::vector<TChangedBytes>& changed = range.changed;
        for (std::size_t k = range.first; k <= range.last; ++k) {
          if (!dirty_[k]) continue;
          std::size_t begin = 0, stop = recordSize_;
          if (k < fileRecords) {
            DifferingBytes(image->data() + k * recordSize_, before + k * recordSize_, recordSize_, begin, stop);
            if (begin == stop) continue;
          }
          const std::size_t at = (k - range.first) * recordSize_ + begin;
          if (!changed.empty() && at - (changed.back().from + changed.back().length) <= kJoinBytes)
            changed.back().length = at + (stop - begin) - changed.back().from;
          else
            changed.push_back({at, stop - begin});
        }
        // Records written back as the file holds them need no write.
        if (changed.empty()) continue;
        range.entry = ChangedBytesEntry(image->data() + range.first * recordSize_,
                                        (range.last - range.first + 1) * recordSize_,
                                        static_cast<std::int64_t>(range.first * recordSize_), changed);
        ranges[span].push_back(std::move(range));
      }
    }
  });
  if (before) Unmap(before, mappedBytes);
  TStoreWriteGroup group(true);
  for (std::vector<TRange>& spanRanges : ranges) {
    for (TRange& range : spanRanges) {
      const std::size_t bytes = (range.last - range.first + 1) * recordSize_;
      if (ok && !StoreWriteChangedAt(path_, fd_, image, image->data() + range.first * recordSize_, bytes,
                                     static_cast<std::int64_t>(range.first * recordSize_), range.changed, range.entry))
        ok = FailErrno();
      // Made part of the journal's own record: not kept twice.
      std::string().swap(range.entry);
    }
  }
  if (!group.End()) ok = FailErrno();
  // A cache under the batch goes on with the file as the batch left it.
  if (cacheDepth_ > 0) cachedCount_ = static_cast<std::int64_t>(count);
  dirty_.clear();
  dirty_.shrink_to_fit();
  return ok;
}

bool TRecordFile::BeginMappedReads() {
  if (fd_ < 0 || batching_ || cacheDepth_ > 0 || map_ != nullptr) return false;
  if (!StoreWritesBeforeRead(path_)) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  const std::int64_t count = static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(recordSize_);
  if (count <= 0) return false;
  const std::size_t length = static_cast<std::size_t>(count) * recordSize_;
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, 0);
  if (map == MAP_FAILED) return false;
  map_ = static_cast<const char*>(map);
  mapLength_ = length;
  mappedCount_ = count;
  return true;
}

void TRecordFile::EndMappedReads() {
  if (map_ == nullptr) return;
  Unmap(map_, mapLength_);
  map_ = nullptr;
  mapLength_ = 0;
  mappedCount_ = 0;
}

void TRecordFile::BeginCache() {
  if (fd_ < 0) return;
  EndMappedReads();
  if (cacheDepth_ == 0) {
    DropCache();
    cachedCount_ = 0;
    const std::int64_t count = RecordCount();
    if (count < 0) return;
    cachedCount_ = count;
  }
  ++cacheDepth_;
}

bool TRecordFile::EndCache() {
  if (cacheDepth_ == 0) return true;
  if (--cacheDepth_ > 0) return true;
  const bool ok = FlushCache();
  DropCache();
  return ok;
}

void TRecordFile::DropCache() {
  slots_.clear();
  cached_.clear();
  cached_.shrink_to_fit();
  cachedDirty_.clear();
  changed_.clear();
}

char* TRecordFile::CachedRecord(std::int64_t index) {
  const auto found = slots_.find(index);
  return found == slots_.end() ? nullptr : cached_.data() + found->second * recordSize_;
}

bool TRecordFile::FlushCache() {
  if (changed_.empty()) return true;
  DropBlocks();
  std::sort(changed_.begin(), changed_.end());
  // Changed records closer than this many records, with only records the cache holds
  // between them, go out as one write.
  const std::int64_t gap = std::max<std::int64_t>(1, 4096 / static_cast<std::int64_t>(recordSize_));
  bool ok = true;
  // The runs wait in memory until all of them are journaled: one sync of the journal.
  std::vector<std::string> runs;
  runs.reserve(changed_.size());
  TStoreWriteGroup group;
  for (std::size_t i = 0; i < changed_.size() && ok;) {
    std::string& run = runs.emplace_back();
    const std::int64_t first = changed_[i];
    std::int64_t last = first;
    run.assign(CachedRecord(first), recordSize_);
    std::size_t j = i + 1;
    for (; j < changed_.size(); ++j) {
      const std::int64_t next = changed_[j];
      if (next - last > gap) break;
      std::string between;
      bool held = true;
      for (std::int64_t k = last + 1; k < next && held; ++k) {
        const char* record = CachedRecord(k);
        if (record) between.append(record, recordSize_);
        else held = false;
      }
      if (!held) break;
      run += between;
      run.append(CachedRecord(next), recordSize_);
      last = next;
    }
    if (!StoreWriteAt(path_, fd_, run.data(), run.size(), first * static_cast<std::int64_t>(recordSize_)))
      ok = FailErrno();
    i = j;
  }
  if (!group.End()) ok = FailErrno();
  for (const std::int64_t index : changed_) cachedDirty_[slots_[index]] = false;
  changed_.clear();
  // A cache grown large is let go once it is written: the operation goes on reading.
  constexpr std::size_t kKeptRecords = 1 << 16;
  if (slots_.size() > kKeptRecords) DropCache();
  return ok;
}

bool TRecordFile::BeginRunReads() {
  if (fd_ < 0 || cacheDepth_ > 0) return false;
  return batching_ || StoreWritesBeforeRead(path_) || FailErrno();
}

bool TRecordFile::ReadRun(std::int64_t index, std::int64_t count, void* out) const {
  if (fd_ < 0 || index < 0 || count < 0) return false;
  const std::size_t from = static_cast<std::size_t>(index) * recordSize_;
  const std::size_t length = static_cast<std::size_t>(count) * recordSize_;
  if (batching_) {
    if (index + count > static_cast<std::int64_t>(dirty_.size())) return false;
    std::memcpy(out, image_.data() + from, length);
    return true;
  }
  return ReadAllAt(fd_, out, length, static_cast<std::int64_t>(from));
}

bool TRecordFile::Read(std::int64_t index, void* record) {
  if (fd_ < 0) return Fail("File not open");
  if (index < 0) return Fail("Negative seek offset");
  // A batch holds the records in memory: an index within it needs no check of its offset.
  if (batching_) {
    if (index >= static_cast<std::int64_t>(dirty_.size())) return Fail("Read beyond end of file");
    std::memcpy(record, image_.data() + static_cast<std::size_t>(index) * recordSize_, recordSize_);
    return true;
  }
  if (index > std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(recordSize_) - 1)
    return Fail("Read beyond end of file");
  if (cacheDepth_ > 0) {
    if (index >= cachedCount_) return Fail("Read beyond end of file");
    if (const char* cached = CachedRecord(index)) {
      std::memcpy(record, cached, recordSize_);
      return true;
    }
  }
  if (map_ != nullptr && index < mappedCount_) {
    std::memcpy(record, map_ + static_cast<std::size_t>(index) * recordSize_, recordSize_);
    return true;
  }
  if (blockDepth_ > 0 && ReadFromBlock(index, record)) {
    if (cacheDepth_ > 0) Keep(index, record, false);
    return true;
  }
  if (!StoreWritesBeforeRead(path_)) return FailErrno();
  const off_t offset = static_cast<off_t>(index * static_cast<std::int64_t>(recordSize_));
  auto* bytes = static_cast<char*>(record);
  std::size_t done = 0;
  while (done < recordSize_) {
    const ssize_t n = ::pread(fd_, bytes + done, recordSize_ - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailErrno();
    if (n == 0) return Fail("Read beyond end of file");
    done += static_cast<std::size_t>(n);
  }
  if (cacheDepth_ > 0) Keep(index, record, false);
  return true;
}

void TRecordFile::Keep(std::int64_t index, const void* record, bool changed) {
  const auto [found, added] = slots_.try_emplace(index, cachedDirty_.size());
  if (added) {
    cached_.append(static_cast<const char*>(record), recordSize_);
    cachedDirty_.push_back(false);
  } else {
    std::memcpy(cached_.data() + found->second * recordSize_, record, recordSize_);
  }
  if (changed && !cachedDirty_[found->second]) {
    cachedDirty_[found->second] = true;
    changed_.push_back(index);
  }
}

bool TRecordFile::Write(std::int64_t index, const void* record) {
  ++writes_;
  if (fd_ < 0) return Fail("File not open");
  EndMappedReads();
  if (index < 0) return Fail("Negative seek offset");
  const std::int64_t count = RecordCount();
  if (count < 0) return false;
  if (index > count) return Fail("Write beyond end of file");
  if (batching_) {
    if (index == count) {
      image_.resize(image_.size() + recordSize_);
      dirty_.push_back(false);
    }
    std::memcpy(image_.data() + static_cast<std::size_t>(index) * recordSize_, record, recordSize_);
    dirty_[static_cast<std::size_t>(index)] = true;
    return true;
  }
  if (cacheDepth_ > 0) {
    Keep(index, record, true);
    if (index == count) ++cachedCount_;
    return true;
  }
  // Every record written goes through the collection's journal, so that an operation
  // that writes several records and files is undone whole when it was cut short.
  if (!StoreWriteAt(path_, fd_, record, recordSize_, index * static_cast<std::int64_t>(recordSize_))) {
    // What reached the file is not known: the blocks are read again.
    const int error = errno;
    DropBlocks();
    return Fail(ErrnoText(error));
  }
  if (index == knownCount_) ++knownCount_;
  WrittenToBlock(index, record);
  return true;
}

// ---- Block reads ----------------------------------------------------------------------------------

namespace {
// A block of the file read at once, and how many blocks are kept at most.
constexpr std::size_t kReadBlockBytes = 128 * 1024;
constexpr std::size_t kKeptReadBlocks = 64;
}  // namespace

void TRecordFile::BeginBlockReads() { ++blockDepth_; }

void TRecordFile::EndBlockReads() {
  if (blockDepth_ == 0) return;
  if (--blockDepth_ == 0) DropBlocks();
}

void TRecordFile::DropBlocks() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  blockBytes_.clear();
  blockBytes_.shrink_to_fit();
  blockSlotsMade_ = 0;
  blockSlots_.clear();
  lastBlock_ = 0;
  knownCount_ = -1;
}

std::int64_t TRecordFile::BlockRecords() const {
  return static_cast<std::int64_t>(std::max<std::size_t>(1, kReadBlockBytes / recordSize_));
}

char* TRecordFile::BlockData(std::size_t slot) {
  return blockBytes_.data() + slot * static_cast<std::size_t>(BlockRecords()) * recordSize_;
}

TRecordFile::TReadBlock* TRecordFile::BlockOf(std::int64_t index) {
  const std::int64_t per = BlockRecords();
  const std::int64_t number = index / per;
  if (lastBlock_ < blocks_.size() && blocks_[lastBlock_].number == number) return &blocks_[lastBlock_];
  if (const auto found = blockSlots_.find(number); found != blockSlots_.end()) {
    lastBlock_ = found->second;
    return &blocks_[lastBlock_];
  }
  // The room for the blocks, made at the first: as many as the file has, up to the bound
  // (a file that grows meanwhile has its later blocks read in place of the least used).
  if (blockSlotsMade_ == 0) {
    const std::int64_t records = std::max<std::int64_t>(RecordCount(), 0);
    blockSlotsMade_ = std::clamp<std::size_t>(static_cast<std::size_t>((records + per - 1) / per), 1, kKeptReadBlocks);
    blockBytes_.resize(blockSlotsMade_ * static_cast<std::size_t>(per) * recordSize_);
    blocks_.reserve(blockSlotsMade_);
  }
  // A slot for the block: a new one below the bound, else the least recently used.
  std::size_t slot = blocks_.size();
  if (slot < blockSlotsMade_) {
    blocks_.emplace_back();
  } else {
    slot = 0;
    for (std::size_t k = 1; k < blocks_.size(); ++k)
      if (blocks_[k].used < blocks_[slot].used) slot = k;
    blockSlots_.erase(blocks_[slot].number);
  }
  TReadBlock& block = blocks_[slot];
  block.number = -1;
  block.count = 0;
  if (!StoreWritesBeforeRead(path_)) return nullptr;
  char* bytes = BlockData(slot);
  const std::size_t size = static_cast<std::size_t>(per) * recordSize_;
  const off_t offset = static_cast<off_t>(number * per * static_cast<std::int64_t>(recordSize_));
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd_, bytes + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // A failed read leaves the slot empty: the record is read on its own and its
    // failure told from there.
    if (n < 0) return nullptr;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  block.number = number;
  block.count = static_cast<std::int64_t>(got / recordSize_);
  blockSlots_[number] = slot;
  lastBlock_ = slot;
  return &block;
}

bool TRecordFile::ReadFromBlock(std::int64_t index, void* record) {
  TReadBlock* block = BlockOf(index);
  if (!block) return false;
  block->used = ++blockClock_;
  const std::int64_t at = index - block->number * BlockRecords();
  if (at >= block->count) return false;
  std::memcpy(record, BlockData(static_cast<std::size_t>(block - blocks_.data())) + static_cast<std::size_t>(at) * recordSize_,
              recordSize_);
  return true;
}

void TRecordFile::WrittenToBlock(std::int64_t index, const void* record) {
  if (blocks_.empty()) return;
  const std::int64_t per = BlockRecords();
  const auto found = blockSlots_.find(index / per);
  if (found == blockSlots_.end()) return;
  TReadBlock& block = blocks_[found->second];
  const std::int64_t at = index - block.number * per;
  if (at > block.count) {
    // The file grew past the block some other way: it is read again when needed.
    blockSlots_.erase(found);
    block.number = -1;
    block.count = 0;
    return;
  }
  std::memcpy(BlockData(found->second) + static_cast<std::size_t>(at) * recordSize_, record, recordSize_);
  if (at == block.count) ++block.count;
}

TRecordBatch::TRecordBatch(TDatabase& db) : db_(db) {
  db_.OpenElementFile(elementOpened_);
  db_.OpenWorkloadFile(workloadOpened_);
  db_.ElementFile().BeginBatch();
  db_.WorkloadFile().BeginBatch();
}

TRecordBatch::~TRecordBatch() {
  if (!db_.ElementFile().FlushBatch()) ReportError("Cannot write item information");
  if (!db_.WorkloadFile().FlushBatch()) ReportError("Cannot write the workload file");
  db_.CloseWorkloadFile(workloadOpened_);
  db_.CloseElementFile(elementOpened_);
}

TBlockReads::TBlockReads(TDatabase& db) : db_(db) {
  db_.OpenElementFile(elementOpened_);
  db_.OpenContentsFile(contentsOpened_);
  db_.ElementFile().BeginBlockReads();
  db_.ContentsFile().BeginBlockReads();
}

TBlockReads::~TBlockReads() {
  db_.ContentsFile().EndBlockReads();
  db_.ElementFile().EndBlockReads();
  db_.CloseContentsFile(contentsOpened_);
  db_.CloseElementFile(elementOpened_);
}

TRecordCache::TRecordCache(TDatabase& db) : db_(db) {
  db_.OpenElementFile(elementOpened_);
  db_.OpenContentsFile(contentsOpened_);
  db_.OpenWorkloadFile(workloadOpened_);
  for (TRecordFile* file : {&db_.ElementFile(), &db_.ContentsFile(), &db_.WorkloadFile()}) file->BeginCache();
}

TRecordCache::~TRecordCache() {
  {
    TStoreWriteGroup group;  // the three files' records with one sync of the journal
    for (TRecordFile* file : {&db_.ElementFile(), &db_.ContentsFile(), &db_.WorkloadFile()})
      if (!file->EndCache()) ReportError("Cannot write " + file->Path());
    if (!group.End()) ReportError("Cannot write the collection's records");
  }
  db_.CloseWorkloadFile(workloadOpened_);
  db_.CloseContentsFile(contentsOpened_);
  db_.CloseElementFile(elementOpened_);
}

void TRecordCache::Flush() {
  for (TRecordFile* file : {&db_.ElementFile(), &db_.ContentsFile(), &db_.WorkloadFile()})
    if (!file->FlushCache()) ReportError("Cannot write " + file->Path());
}

// ---- TDatabase: names, header --------------------------------------------------------------------

TDatabase::TDatabase() {
  ClearFileFlags();
  InitCollectionObject();
}

TDatabase::~TDatabase() {
  ClearFileFlags();
  // The collection's objects may still write their files: they go while the header is
  // still locked.
  parts_.reset();
  // The journal's end hook names this object: it goes with it, the stores on the disk,
  // as at a close (a collection still open when the program's objects go).
  if (!collectionPath_.empty() && BoundStoreJournal() == JournalPath(collectionPath_)) UnbindStoreJournal();
  CloseKnoFile();
}

std::string TDatabase::DescribeElement(std::int32_t n) {
  const std::string plain = "Element #" + std::to_string(n);
  if (!services_) return plain;
  try {
    return services_->DescribeElement(*this, n);
  } catch (...) {
    return plain;
  }
}

void TDatabase::SetCollectionPath(const std::string& pathWithoutExtension) {
  collectionPath_ = pathWithoutExtension;
  const auto slash = collectionPath_.find_last_of('/');
  collectionName_ = slash == std::string::npos ? collectionPath_ : collectionPath_.substr(slash + 1);
}

std::string TDatabase::KnoPath() const {
  if (!knoPath_.empty()) return knoPath_;
  if (collectionName_.empty()) return "";
  const std::string folder = collectionPath_.substr(0, collectionPath_.size() - collectionName_.size());
  return ResolvePathCase(folder, collectionName_ + ".Kno");
}

std::string TDatabase::CollectionFile(const std::string& relative) const {
  if (collectionPath_.empty()) return "";
  return ResolvePathCase(collectionPath_, relative);
}

bool TDatabase::OpenKnoHandle(const std::string& path) {
  CloseKnoFile();
  int fd = -1;
  bool locked = false;
  std::string failure;
  try {
    const bool readOnly = FileIsReadOnly(path);
    // The header file itself, never a symlink standing in its place.
    fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) failure = std::strerror(errno);
    // The lock is what keeps every other program (and every other open of this one)
    // out of the collection while it is open here.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      locked = errno == EWOULDBLOCK;
      if (!locked) failure = std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  } catch (const std::exception& e) {
    if (fd >= 0) ::close(fd);
    fd = -1;
    failure = e.what();
  }
  if (fd >= 0) {
    knoHandle_ = fd;
    knoPath_ = path;
    // From now on the collection's files are opened beneath its folder.
    AddContainedFolder(RemoveExtension(path));
    return true;
  }
  // Only a lock held elsewhere is "locked by another"; a file this program cannot open
  // says why.
  if (locked)
    ReportErrorWithLink("Access denied!\r\nSystem locked by another Quelvaron: " + path, kLockedHelpAddress);
  else
    ReportError("Cannot open collection\r\n" + path + "\r\n" + failure);
  return false;
}

void TDatabase::CloseKnoFile() {
  if (knoHandle_ < 0) return;
  const int result = ::close(knoHandle_);
  knoHandle_ = -1;
  RemoveContainedFolder(RemoveExtension(knoPath_));
  knoPath_.clear();
  if (result != 0) ReportError("Error closing kno file");
}

void TDatabase::InitDataRecord() {
  data_ = DataRecord{};
  data_.Total = 1;
  data_.FormatVersion = kCurrentFormatVersion;
  SetFirstDay();
  data_.LastDayOfRepetitions = 1;
  data_.DefaultForgettingIndex = 10;
  data_.AverageRepetitionTime = *Real48FromDouble(5.0);
  data_.SecondReal = *Real48FromDouble(4.0);
}

namespace {

// Writes the header to the header file; false with errno set. `written` is the header as
// last read from or written to it.
bool WriteHeaderBytes(const std::string& path, int fd, const DataRecord& header, const DataRecord& written) {
  // The header is written whole; where it waits for the operation's commit, the journal
  // takes only the runs of bytes that differ from the header as last read or written (a
  // grade changes a few counters of it), runs fewer than 16 bytes apart joined. A header
  // shorter in the file than its record is written and logged whole.
  struct stat st {};
  if (StoreOperationSerial() == 0 || ::fstat(fd, &st) != 0 ||
      static_cast<std::uint64_t>(st.st_size) < sizeof(DataRecord))
    return StoreWriteAt(path, fd, &header, sizeof(DataRecord), 0);
  const auto image = std::make_shared<DataRecord>(header);
  const auto* now = reinterpret_cast<const char*>(image.get());
  const auto* was = reinterpret_cast<const char*>(&written);
  constexpr std::size_t kJoinGap = 16;
  std::vector<TChangedBytes> changed;
  for (std::size_t i = 0; i < sizeof(DataRecord); ++i) {
    if (now[i] == was[i]) continue;
    if (!changed.empty() && i - (changed.back().from + changed.back().length) < kJoinGap)
      changed.back().length = i + 1 - changed.back().from;
    else
      changed.push_back({i, 1});
  }
  if (changed.empty()) return StoreWriteAt(path, fd, image.get(), sizeof(DataRecord), 0);
  TStoreWriteGroup group;
  const bool made = StoreWriteChangedAt(path, fd, image, now, sizeof(DataRecord), 0, changed);
  return group.End() && made;
}

}  // namespace

bool TDatabase::WriteDataRecord(bool withOptimizationRecord) {
  if (AccessMode() == amRead) return false;
  if (knoHandle_ < 0) {
    ReportError("Negative KNO file handle");
    return false;
  }
  const std::string failure = "Cannot write to KNO file:\r\n   " + collectionPath_ + ".Kno";
  try {
    if (withOptimizationRecord) WriteOptimizationRecord(collectionPath_, false);
    data_.FormatVersion = kCurrentFormatVersion;
    if (!WriteHeaderBytes(knoPath_, knoHandle_, data_, writtenHeader_)) {
      ReportException(failure, ErrnoText(errno));
      return false;
    }
    writtenHeader_ = data_;
    return true;
  } catch (const std::exception& e) {
    ReportException(failure, &e);
  } catch (...) {
    ReportException(failure);
  }
  return false;
}

bool TDatabase::IsReadOnly() const { return !ReadOnlyStore(*this).empty(); }

// ---- Record files -------------------------------------------------------------------------------

std::string TDatabase::GetInfoFolder() const {
  if (collectionPath_.empty()) return "";
  return CollectionFile("info");
}

void TDatabase::ClearFileFlags() {
  elementFile_.Close();
  contentsFile_.Close();
  workloadFile_.Close();
  historyFile_.Close();
}

// The element and tree files are opened and closed around every single read. The names
// and messages are plain texts, so that when a file is held open already nothing else is
// done (not even a message made). A failure without a message of its own names the path.
bool TDatabase::OpenRecordFile(TRecordFile& file, const char* name, const char* failure, bool& opened) {
  opened = false;
  if (file.IsOpen()) return true;
  const std::string path = CollectionFile(std::string("info/") + name);
  if (!file.Open(path, recordFilesReadOnly_)) {
    // Said once per command, and not in a collection whose damage was said.
    if (FirstStoreFault(path)) FatalError(failure != nullptr ? std::string(failure) : "Cannot open file: " + path);
    return false;
  }
  opened = true;
  return true;
}

void TDatabase::CloseRecordFile(TRecordFile& file, const char* failure, bool opened) {
  if (!opened || !file.IsOpen()) return;
  if (!file.Close()) ReportError(failure);
}

bool TDatabase::OpenElementFile(bool& opened) {
  return OpenRecordFile(elementFile_, kElementFileName, "Cannot open elinfo.dat", opened);
}

void TDatabase::CloseElementFile(bool opened) { CloseRecordFile(elementFile_, "Cannot close elinfo.dat", opened); }

bool TDatabase::OpenContentsFile(bool& opened) {
  return OpenRecordFile(contentsFile_, kContentsFileName, "Cannot open contents.dat file", opened);
}

void TDatabase::CloseContentsFile(bool opened) {
  CloseRecordFile(contentsFile_, "Cannot close hierarchy file", opened);
}

bool TDatabase::OpenWorkloadFile(bool& opened) {
  return OpenRecordFile(workloadFile_, kWorkloadFileName, nullptr, opened);
}

void TDatabase::CloseWorkloadFile(bool opened) { CloseRecordFile(workloadFile_, "Cannot close Workload.dat", opened); }

bool TDatabase::EnsureInfoFolder() {
  if (collectionPath_.empty()) return false;
  const std::string info = GetInfoFolder();
  return DirectoryFound(info) || CreateDirectoryPath(info);
}

void TDatabase::CreateElementFile() {
  if (!EnsureInfoFolder()) return;
  TItemInfo root{};
  NewElementRecord(root, etTopic);
  root.Status = esDismissed;
  root.Ordinal = Real48{};
  root.Title = 0;
  std::string bytes;
  AppendRecord(bytes, root);
  std::string failure;
  if (!WriteWholeFile(CollectionFile(std::string("info/") + kElementFileName), bytes, failure)) {
    const std::runtime_error error(failure);
    FatalError("Cannot create item information file elinfo.dat", &error);
  }
}

void TDatabase::CreateContentsFile() {
  EnsureInfoFolder();
  TContentsNode root{};
  ClearNode(root);
  std::string bytes;
  AppendRecord(bytes, root);
  std::string failure = "No collection path";
  if (collectionPath_.empty() ||
      !WriteWholeFile(CollectionFile(std::string("info/") + kContentsFileName), bytes, failure)) {
    const std::runtime_error error(failure);
    FatalError("Cannot create contents.dat file", &error);
  }
}

void TDatabase::CreateComponentFile() {
  const std::string path = CollectionFile(std::string("info/") + kComponentFileName);
  std::string bytes(4, '\0');
  StoreLE<std::uint16_t>(bytes.data(), kComponentFileSignature);
  StoreLE<std::uint16_t>(bytes.data() + 2, 0);
  std::string failure = "No collection path";
  if (collectionPath_.empty() || !WriteWholeFile(path, bytes, failure)) {
    const std::runtime_error error(failure);
    FatalError("Cannot create component file\r\n" + path, &error);
  }
}

void TDatabase::CreateWorkloadFile() {
  EnsureInfoFolder();
  std::string failure = "No collection path";
  if (collectionPath_.empty() ||
      !WriteWholeFile(CollectionFile(std::string("info/") + kWorkloadFileName), "", failure)) {
    const std::runtime_error error(failure);
    FatalError("Cannot create Workload.dat file", &error);
  }
}

// ---- Element records and nodes ---------------------------------------------------------------

void TDatabase::PrefetchElement(std::int32_t n) {
  elementFile_.Prefetch(std::int64_t{n} - 1);
  if (const TQueue* schedule = Schedule(); schedule && n >= 1 && n <= schedule->Count())
    Touch(schedule->Array().Slots() + (n - 1));
}

bool TDatabase::ReadElementData(std::int32_t n, TItemInfo& record) {
  // A run over a batch reads one record several times over as it moves the element: the
  // record last read or written whole is kept until the next write to the file.
  if (elementFile_.Batching() && lastRecord_.n == n && lastRecord_.writes == elementFile_.Writes()) {
    // Copied straight into the caller's record: a run moving millions of elements reads
    // it here several times each.
    record = lastRecord_.record;
    if (data_.Memorized == 0 && record.Status != esMemorized) record.LastRepetition = 0;
    return true;
  }
  TItemInfo read{};
  bool opened = false;
  OpenElementFile(opened);
  bool ok = elementFile_.ReadRecord(std::int64_t{n} - 1, read);
  // A record that holds values no element has is damage that the open's checks did not
  // reach: said once, and read as no element.
  const bool damaged = ok && ElementRecordDamaged(read, n, false);
  if (damaged && !RepairRunning()) {
    ReportDamageMet(*this, "info/elinfo.dat: element record #" + std::to_string(n) + " holds values no element has");
    ok = false;
  }
  if (ok && !damaged) KeepLastRecord(n, read);
  if (ok) {
    // Without memorized elements no element has a meaningful last repetition.
    if (data_.Memorized == 0 && read.Status != esMemorized) read.LastRepetition = 0;
    record = read;
  } else {
    NewElementRecord(record, etItem);
    record.Status = esDeleted;
    // Said once per open: a damaged file fails at element after element, and the message
    // is made only when it is said. In a collection whose damage the open said already,
    // it is that damage again: not said twice.
    const bool damaged = !DamageFound(*this).empty();
    if (!damaged && FirstUnreadableElement(*this)) {
      const std::runtime_error error(elementFile_.LastError());
      std::int64_t count = elementFile_.IsOpen() ? elementFile_.RecordCount() : 0;
      if (count < 0) count = 0;
      FatalError("Cannot read data for element #" + std::to_string(n) + "\r\n" + "Records accessible=" +
                     std::to_string(count),
                 &error);
    }
  }
  CloseElementFile(opened);
  return ok;
}

bool TDatabase::BatchedElementRecord(std::int32_t n, TItemInfo& record) const {
  const char* image = elementFile_.BatchRecords();
  if (image == nullptr || n < 1 || n > elementFile_.BatchCount()) return false;
  std::memcpy(&record, image + static_cast<std::size_t>(n - 1) * sizeof record, sizeof record);
  return !ElementRecordDamaged(record, n, false);
}

void TDatabase::KeepLastRecord(std::int32_t n, const TItemInfo& record) {
  if (!elementFile_.Batching()) return;
  lastRecord_.n = n;
  lastRecord_.writes = elementFile_.Writes();
  lastRecord_.record = record;
}

bool TDatabase::WriteElementData(std::int32_t n, const TItemInfo& record) {
  bool opened = false;
  OpenElementFile(opened);
  const bool ok = elementFile_.WriteRecord(std::int64_t{n} - 1, record);
  // In a collection whose damage was said, nothing is written: that is the damage again.
  if (!ok && DamageFound(*this).empty()) ReportError("Cannot write item information");
  else if (!ElementRecordDamaged(record, n, false)) KeepLastRecord(n, record);
  CloseElementFile(opened);
  return ok;
}

void TDatabase::NewElementRecord(TItemInfo& record, TElementType type) const {
  record = TItemInfo{};
  record.Type = type;
  record.Ordinal = Real48FromDouble(data_.Total).value_or(Real48{});
  record.AFactor = type == etTopic ? 1300 : 3000;
  record.ForgettingIndex = data_.DefaultForgettingIndex;
  record.FirstGrade = kNoGrade;
  record.ComponentPosition = -1;
}

namespace {

// The largest element a node links to.
std::int32_t LargestLink(const TContentsNode& node) {
  return std::max({node.Parent, node.FirstChild, node.LastChild, node.PreviousSibling, node.NextSibling});
}

}  // namespace

bool TDatabase::ReadNode(std::int32_t n, TContentsNode& node) {
  bool opened = false;
  OpenContentsFile(opened);
  bool ok = contentsFile_.ReadRecord(std::int64_t{n} - 1, node);
  // A node that holds values no node has (a deleted flag other than 0 and 1, a link below
  // 0 or beyond the tree) is damage that the open's checks did not reach (they read the
  // first and the last): said once, and read as no node, so that no walk follows its links.
  // Its counts are checked where they are used. The repair reads it as it is.
  if (ok && !RepairRunning()) {
    bool damaged = node.Deleted > 1 || node.Parent < 0 || node.FirstChild < 0 || node.LastChild < 0 ||
                   node.PreviousSibling < 0 || node.NextSibling < 0;
    // The tree holds a node for every element in use (and the deleted ones): the file's
    // size is asked only when the node links beyond the header's count of those.
    if (!damaged && LargestLink(node) > data_.Total) {
      const std::int64_t nodes = contentsFile_.RecordCount();
      damaged = nodes >= 0 && LargestLink(node) > nodes;
    }
    if (damaged) {
      ReportDamageMet(*this, "info/contents.dat: tree node #" + std::to_string(n) + " holds links no tree node has");
      ok = false;
    }
  }
  if (!ok) ClearNode(node);
  CloseContentsFile(opened);
  return ok;
}

void TDatabase::ClearNode(TContentsNode& node) { std::memset(&node, 0, sizeof node); }

std::int32_t TDatabase::CountRecords(TRecordFile& file, const std::string& name) {
  std::int64_t count = 0;
  if (file.IsOpen()) {
    count = file.RecordCount();
    if (count < 0) {
      ReportException("Cannot size " + name + " file", file.LastError());
      return 0;
    }
  } else {
    count = static_cast<std::int64_t>(FileSizeOf(CollectionFile("info/" + name)) / file.RecordSize());
  }
  return count > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                          : static_cast<std::int32_t>(count);
}

std::int32_t TDatabase::GetElementCount() { return CountRecords(elementFile_, kElementFileName); }

std::int32_t TDatabase::GetNodeCount() { return CountRecords(contentsFile_, kContentsFileName); }

std::int64_t TDatabase::GetComponentFileSize() const {
  if (collectionPath_.empty()) return 0;
  return static_cast<std::int64_t>(FileSizeOf(CollectionFile(std::string("info/") + kComponentFileName)));
}

bool TDatabase::ElementExists(std::int32_t n) {
  if (n == 1) return true;
  if (n <= 0 || n > GetElementCount()) return false;
  return !IsDeleted(n);
}

// ---- Status and type -------------------------------------------------------------------------------

TElementStatus TDatabase::GetElementStatus(std::int32_t n) {
  // Element 0 is none: it counts as deleted without a look at the file.
  if (n == 0) return esDeleted;
  try {
    TItemInfo record{};
    ReadElementData(n, record);
    return record.Status;
  } catch (...) {
    ReportError("Cannot access status data for " + DescribeElement(n));
    return esPending;
  }
}

bool TDatabase::HasStatus(std::int32_t n, TElementStatus s) { return GetElementStatus(n) == s; }

TElementType TDatabase::GetElementType(std::int32_t n) {
  if (n == 0) return etNeutral;
  try {
    TItemInfo record{};
    ReadElementData(n, record);
    return record.Type;
  } catch (...) {
    ReportError("Cannot access status data for " + DescribeElement(n));
    return etNeutral;
  }
}

bool TDatabase::HasType(std::int32_t n, TElementType t) {
  if (n == 0) return t == etNeutral;
  try {
    TItemInfo record{};
    ReadElementData(n, record);
    return record.Type == t;
  } catch (...) {
    ReportError("Cannot access type data for " + DescribeElement(n));
    return false;
  }
}

bool TDatabase::IsDeleted(std::int32_t n) { return n == 0 || HasStatus(n, esDeleted); }
bool TDatabase::IsDismissed(std::int32_t n) { return HasStatus(n, esDismissed); }
bool TDatabase::IsPending(std::int32_t n) { return HasStatus(n, esPending); }
bool TDatabase::IsMemorized(std::int32_t n) { return HasStatus(n, esMemorized); }
bool TDatabase::IsTopic(std::int32_t n) { return HasType(n, etTopic); }
bool TDatabase::IsItem(std::int32_t n) { return HasType(n, etItem); }
bool TDatabase::IsTask(std::int32_t n) { return HasType(n, etTask); }

bool TDatabase::SetElementStatus(std::int32_t n, TElementStatus s) {
  TStoreOperation operation;
  bool opened = false;
  OpenElementFile(opened);
  bool ok = false;
  try {
    TItemInfo record{};
    // A record that cannot be read is not written: writing the stand-in would turn a
    // missing element into a new one.
    if (ReadElementData(n, record)) {
      record.Status = s;
      ok = WriteElementData(n, record);
    } else {
      ReportError("Cannot write item status at #" + std::to_string(n));
    }
  } catch (...) {
    ReportError("Cannot write item status at #" + std::to_string(n));
  }
  CloseElementFile(opened);
  return ok;
}

bool TDatabase::SetDismissedStatus(std::int32_t n) { return SetElementStatus(n, esDismissed); }
bool TDatabase::SetPendingStatus(std::int32_t n) { return SetElementStatus(n, esPending); }

}  // namespace qv
