// The optimization record file `info/qv8opt.dat`: the collection's optimization record
// byte for byte, nothing else. Read when the collection opens, written with the header
// after every committed repetition and when a collection is created. A commit changes a
// few values of the record, so once the file's bytes are known only the span from the
// first changed byte to the last is written, in place, with one write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/damage_reports.h"
#include "foundation/access_mode.h"
#include "collection/collection_parts.h"
#include "collection/database.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "scheduling/optimization_record.h"
#include "platform/contained_files.h"

namespace qv {

namespace {

const char* const kOptimizationFile = "info/qv8opt.dat";

// The first format version whose collections keep the optimization record in its file.
constexpr std::uint8_t kOptimizationFileVersion = 6;

// Reads at most `size` bytes from the start of the file into `target`; the number read.
std::size_t ReadFileStart(const std::string& path, void* target, std::size_t size) {
  const int fd = OpenCollectionFile(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::strerror(errno));
  auto* bytes = static_cast<char*>(target);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw std::runtime_error(std::strerror(error));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done;
}

// The initial values of a new collection. The algorithm's initialisation leaves a few
// slots as they were, so the record is cleared first: nothing of a collection open before
// in the same object survives.
void InitialOptimizationRecord(TOptimizationRecord& record) {
  record = TOptimizationRecord{};
  CreateOptimizationRecord(record);
}

// Writes the bytes of `record` that differ from `onDisk`, the file's known content, in
// place: each run of changed bytes as one write, runs closer than a journal entry costs
// joined, so that a commit that moves a few counters and matrix cells writes (and
// journals) a few hundred bytes, not the whole record; `onDisk` then takes the new bytes.
// Equal stretches are passed over 64 bytes at a time. False when the file is not as
// known (then nothing is written) or a write fails.
bool PatchOptimizationFile(const std::string& file, std::string& onDisk, const char* record, std::size_t size) {
  if (onDisk.size() != size) return false;
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kJoinGap = 64;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // [from, to)
  for (std::size_t block = 0; block < size; block += kBlock) {
    const std::size_t length = std::min(kBlock, size - block);
    if (std::memcmp(record + block, onDisk.data() + block, length) == 0) continue;
    std::size_t from = block, to = block + length;
    while (record[from] == onDisk[from]) ++from;
    while (record[to - 1] == onDisk[to - 1]) --to;
    if (!spans.empty() && from - spans.back().second < kJoinGap)
      spans.back().second = to;
    else
      spans.emplace_back(from, to);
  }
  // Nothing changed: the file is still to be there (one removed meanwhile is made again).
  if (spans.empty()) return FileFound(file);
  const int fd = OpenCollectionFile(file, O_RDWR | O_CLOEXEC);  // read too: the journal keeps the old bytes
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == size;
  // Every span with the operation's commit (the file is read only at the open), the
  // stretch from the first to the last in one write whose spans are one journal entry.
  TStoreWriteGroup group(true);
  const std::size_t first = spans.front().first;
  const auto stretch = std::make_shared<std::string>(record + first, spans.back().second - first);
  std::vector<TChangedBytes> changed;
  for (const auto& [from, to] : spans) changed.push_back({from - first, to - from});
  ok = ok && StoreWriteChangedAt(file, fd, stretch, stretch->data(), stretch->size(), static_cast<std::int64_t>(first),
                                 changed);
  ok = group.End() && ok;
  if (::close(fd) != 0) ok = false;
  if (ok)
    for (const auto& [from, to] : spans) std::memcpy(onDisk.data() + from, record + from, to - from);
  return ok;
}

}  // namespace

TOptimizationRecord& TDatabase::OptimizationRecord() { return parts_->optimization; }

void TDatabase::ReadOptimizationRecord() {
  const std::string path = CollectionFile(kOptimizationFile);
  TOptimizationRecord& record = OptimizationRecord();
  // Whatever the file does not give keeps the initial values, never those of the
  // collection that was open before.
  InitialOptimizationRecord(record);
  parts_->optimizationFile.clear();
  parts_->optimizationOnDisk.clear();
  try {
    if (FileFound(path)) {
      if (AccessMode() == amRead || ClearReadOnly(path)) {
        const std::size_t read = ReadFileStart(path, &record, OptimizationRecordSize());
        CheckOptimizationRecordSize(read);
        if (read == OptimizationRecordSize() && FileSizeOf(path) == read) {
          parts_->optimizationFile = path;
          parts_->optimizationOnDisk.assign(reinterpret_cast<const char*>(&record), read);
        }
      } else {
        ReportError("Optimization record is set as read-only\r\n" + path);
      }
    } else if (data_.FormatVersion >= kOptimizationFileVersion) {
      ReportError("Cannot find optimization file\r\n" + path);
    }
  } catch (const std::exception& e) {
    if (FirstDamageReport()) ReportException("Cannot read the optimization record", &e);
  } catch (...) {
    if (FirstDamageReport()) ReportException("Cannot read the optimization record");
  }
}

void TDatabase::CheckOptimizationRecordSize(std::size_t bytesRead) {
  if (data_.FormatVersion != kCurrentFormatVersion || bytesRead == OptimizationRecordSize()) return;
  ReportError("Wrong size of the optimization record\r\nExpected=" + IntToStr(OptimizationRecordSize()) + "\r\n" +
              "Found=" + IntToStr(static_cast<long long>(bytesRead)));
}

bool TDatabase::WriteOptimizationRecord(const std::string& path, bool create) {
  const std::string file = path + "/" + kOptimizationFile;
  if (AccessMode() == amRead) return true;
  try {
    TCollectionParts& p = *parts_;
    const char* record = reinterpret_cast<const char*>(&OptimizationRecord());
    if (!create && file == p.optimizationFile &&
        PatchOptimizationFile(file, p.optimizationOnDisk, record, OptimizationRecordSize()))
      return true;
    const std::string bytes(record, OptimizationRecordSize());
    p.optimizationFile.clear();
    p.optimizationOnDisk.clear();
    if (create) {
      const std::string folder = ParentDirectory(file);
      if (!CreateDirectoryPath(folder) || !DirectoryFound(folder)) {
        ReportError("Cannot write to optimization record\r\n" + file);
        return false;
      }
    } else if (!FileFound(file)) {
      ReportWarning("Warning! Cannot find optimization file " + file);
    }
    // A file not known replaces the old one whole, so that a crash leaves the old record
    // or the new one. Every commit of a grade writes it, so it is not forced to the disk
    // each time (the header beside it is written in place without waiting either).
    std::string failure;
    if (ReplaceWholeFile(file, bytes, failure, false)) {
      p.optimizationFile = file;
      p.optimizationOnDisk = bytes;
    } else {
      ReportException("Cannot write the optimization record\r\n" + file, failure);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot write the optimization record\r\n" + file, &e);
  } catch (...) {
    ReportException("Cannot write the optimization record\r\n" + file);
  }
  return true;
}

void TDatabase::ResetOptimizationRecord() {
  TStoreOperation operation;
  if (AccessMode() == amRead) return;
  // The initial values over the record as it is: the grade-versus-forgetting-index slots
  // past 18 have no initial value and keep what was learned there.
  CreateOptimizationRecord(OptimizationRecord());
  // The algorithm's working copy starts again from the reset record; a later commit would
  // otherwise bring the old values back.
  if (CommittedOptimizationRecord() == &OptimizationRecord()) SetTemporaryOptimizationRecord();
  WriteDataRecord(true);
}

}  // namespace qv
