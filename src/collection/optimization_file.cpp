// The optimization record file `info/qv8opt.dat`: the collection's optimization record
// byte for byte, nothing else. Read when the collection opens, written with the header
// after every committed repetition and when a collection is created.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "foundation/access_mode.h"
#include "collection/collection_parts.h"
#include "collection/database.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/optimization_record.h"

namespace qv {

namespace {

const char* const kOptimizationFile = "info/qv8opt.dat";

// The first format version whose collections keep the optimization record in its file.
constexpr std::uint8_t kOptimizationFileVersion = 6;

// Reads at most `size` bytes from the start of the file into `target`; the number read.
std::size_t ReadFileStart(const std::string& path, void* target, std::size_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

}  // namespace

TOptimizationRecord& TDatabase::OptimizationRecord() { return parts_->optimization; }

void TDatabase::ReadOptimizationRecord() {
  const std::string path = CollectionFile(kOptimizationFile);
  TOptimizationRecord& record = OptimizationRecord();
  // Whatever the file does not give keeps the initial values, never those of the
  // collection that was open before.
  InitialOptimizationRecord(record);
  try {
    if (FileFound(path)) {
      if (AccessMode() == amRead || ClearReadOnly(path)) {
        const std::size_t read = ReadFileStart(path, &record, OptimizationRecordSize());
        CheckOptimizationRecordSize(read);
      } else {
        ReportError("Optimization record is set as read-only\r\n" + path);
      }
    } else if (data_.FormatVersion >= kOptimizationFileVersion) {
      ReportError("Cannot find optimization file\r\n" + path);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot read the optimization record", &e);
  } catch (...) {
    ReportException("Cannot read the optimization record");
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
    if (create) {
      const std::string folder = ParentDirectory(file);
      if (!CreateDirectoryPath(folder) || !DirectoryFound(folder)) {
        ReportError("Cannot write to optimization record\r\n" + file);
        return false;
      }
    } else if (!FileFound(file)) {
      ReportWarning("Warning! Cannot find optimization file " + file);
    }
    // The record replaces the file whole, so that a crash leaves the old record or the
    // new one. Every commit of a grade writes it, so it is not forced to the disk each
    // time (the header beside it is written in place without waiting either).
    const auto* bytes = reinterpret_cast<const char*>(&OptimizationRecord());
    std::string failure;
    if (!ReplaceWholeFile(file, std::string(bytes, OptimizationRecordSize()), failure, false))
      ReportException("Cannot write the optimization record\r\n" + file, failure);
  } catch (const std::exception& e) {
    ReportException("Cannot write the optimization record\r\n" + file, &e);
  } catch (...) {
    ReportException("Cannot write the optimization record\r\n" + file);
  }
  return true;
}

void TDatabase::ResetOptimizationRecord() {
  if (AccessMode() == amRead) return;
  InitialOptimizationRecord(OptimizationRecord());
  // The algorithm's working copy starts again from the reset record; a later commit would
  // otherwise bring the old values back.
  if (CommittedOptimizationRecord() == &OptimizationRecord()) SetTemporaryOptimizationRecord();
  WriteDataRecord(true);
}

}  // namespace qv
