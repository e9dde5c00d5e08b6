// The open collection: its header file `<name>.Kno`, the collection folder of the same
// name beside it, the record files in its `info` folder and the collection days.
//
// The header file stays open and locked (flock, exclusive) for the whole time a
// collection is open; that lock is what keeps a second program out. The record files
// `elinfo.dat`, `contents.dat` and `workload.dat` are open only for the span of an
// operation, through open/close pairs that nest: an open reports whether it opened the
// file, and only the close given that answer closes it, so an inner pair leaves the
// file of an outer operation open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "collection/records.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"

namespace qv {

class TDatabase;

// A file of fixed-size records, like a typed file: record i lies at i x record size.
// Every operation tells whether it succeeded; the reason of a failure is in LastError().
class TRecordFile {
 public:
  explicit TRecordFile(std::size_t recordSize) : recordSize_(recordSize) {}
  ~TRecordFile();
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;

  // Opens an existing file, for reading only or for reading and writing.
  bool Open(const std::string& path, bool readOnly);
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  std::size_t RecordSize() const { return recordSize_; }
  // Number of whole records in the file; -1 on failure.
  std::int64_t RecordCount();
  // Reads record `index` (0-based) whole; a record beyond the end is a failure.
  bool Read(std::int64_t index, void* record);
  // Writes record `index`; index = RecordCount() appends. Writing further out would
  // leave a gap of invented records, so it is refused.
  bool Write(std::int64_t index, const void* record);
  template <PackedRecord T>
  bool ReadRecord(std::int64_t index, T& record) {
    return sizeof(T) == recordSize_ ? Read(index, &record) : Fail("Wrong record size");
  }
  template <PackedRecord T>
  bool WriteRecord(std::int64_t index, const T& record) {
    return sizeof(T) == recordSize_ ? Write(index, &record) : Fail("Wrong record size");
  }
  const std::string& LastError() const { return error_; }

 private:
  bool Fail(const std::string& error);
  bool FailErrno();

  std::size_t recordSize_;
  int fd_ = -1;
  std::string path_;
  std::string error_;
};

// What the record layer asks of the parts of the program that are built on top of it:
// the description of an element in messages (its type word and title come from the text
// registry) and the optimization record, written together with the header. Without
// installed services an element is described as "Element #" + n and no optimization
// record is written.
class TDatabaseServices {
 public:
  virtual ~TDatabaseServices() = default;
  // "Element #" + n, or the type's word + " #" + n + ": " + the title.
  virtual std::string DescribeElement(TDatabase& db, std::int32_t n) = 0;
  // Writes the optimization record into `path` + "/info"; false when its folder could
  // not be made.
  virtual bool WriteOptimizationRecord(TDatabase& db, const std::string& path, bool create) = 0;
};

class TDatabase {
 public:
  TDatabase();
  virtual ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // ---- Services, names and the header ----------------------------------------------------

  // Installs the services (not owned; nullptr removes them).
  void InstallServices(TDatabaseServices* services) { services_ = services; }
  // The element's description for messages.
  std::string DescribeElement(std::int32_t n);

  // The collection path: the header file's path without its extension, which is also
  // the path of the collection folder. The collection name is its last component.
  void SetCollectionPath(const std::string& pathWithoutExtension);
  const std::string& CollectionPath() const { return collectionPath_; }
  const std::string& CollectionName() const { return collectionName_; }
  // The header file: the one opened by OpenKnoHandle, else the collection path + ".Kno".
  std::string KnoPath() const;
  // Path of a file or folder inside the collection folder ("" without a collection);
  // when the exact name is missing, an existing one that differs only in the case of
  // its letters is taken.
  std::string CollectionFile(const std::string& relative) const;

  // The in-memory header: read at open, written at close and after every commit.
  DataRecord& Header() { return data_; }
  const DataRecord& Header() const { return data_; }

  // Opens the header file and locks it exclusively: for reading only when it carries
  // the read-only attribute. When it cannot be opened or another program holds the lock,
  // shows "Access denied!" and gives false.
  bool OpenKnoHandle(const std::string& path);
  // Closes the header file and releases its lock.
  void CloseKnoFile();
  int KnoHandle() const { return knoHandle_; }

  // Fills the in-memory header for a new collection; the first day is today.
  void InitDataRecord();
  // Writes the in-memory header into the header file (and first the optimization
  // record when asked). Nothing is written in read access. True when written.
  bool WriteDataRecord(bool withOptimizationRecord);
  // True when the header file carries the read-only attribute.
  bool IsReadOnly() const;

  // ---- Record files -----------------------------------------------------------------------

  // The collection folder + "/info" (only the path; nothing is made).
  std::string GetInfoFolder() const;

  // The record files open read-only (a read-only collection) or for reading and writing.
  void SetRecordFilesReadOnly(bool readOnly) { recordFilesReadOnly_ = readOnly; }
  bool RecordFilesReadOnly() const { return recordFilesReadOnly_; }
  // Closes whatever record file is still open, so that the next open starts afresh.
  void ClearFileFlags();

  // The pairs. Open sets `opened` to true only when this call opened the file; a failed
  // open is a fatal error. The result tells whether the file is open now. Close closes
  // the file only when `opened` is true.
  bool OpenElementFile(bool& opened);
  void CloseElementFile(bool opened);
  bool OpenContentsFile(bool& opened);
  void CloseContentsFile(bool opened);
  bool OpenWorkloadFile(bool& opened);
  void CloseWorkloadFile(bool opened);
  // The file variables, for the operations that work inside a pair.
  TRecordFile& ElementFile() { return elementFile_; }
  TRecordFile& ContentsFile() { return contentsFile_; }
  TRecordFile& WorkloadFile() { return workloadFile_; }

  // The empty files of a new collection, each written whole (a temporary file renamed
  // into place). Failures are fatal errors; the callers go on.
  void CreateElementFile();
  void CreateContentsFile();
  void CreateComponentFile();
  void CreateWorkloadFile();

  // ---- Element records and tree nodes -------------------------------------------------------

  // Reads element n's record. A record that cannot be read comes back as a fresh
  // deleted item record (after a fatal-error report); the result tells which.
  bool ReadElementData(std::int32_t n, TItemInfo& record);
  // Writes element n's record; n may be one past the last record (a new element).
  bool WriteElementData(std::int32_t n, const TItemInfo& record);
  // A fresh record of the type: ordinal = the header's Total, the type's A-Factor, the
  // default forgetting index, no grade, no components.
  void NewElementRecord(TItemInfo& record, TElementType type) const;
  // Reads node n; false (node all zero) when it cannot be read. The caller reports.
  bool ReadNode(std::int32_t n, TContentsNode& node);
  static void ClearNode(TContentsNode& node);

  std::int32_t GetElementCount();
  std::int32_t GetNodeCount();
  // Size of `compon.dat` in bytes.
  std::int64_t GetComponentFileSize() const;
  // True for element 1, and for an element within the element count that is not Deleted.
  bool ElementExists(std::int32_t n);

  // ---- Status and type ----------------------------------------------------------------------

  TElementStatus GetElementStatus(std::int32_t n);
  bool HasStatus(std::int32_t n, TElementStatus s);
  TElementType GetElementType(std::int32_t n);
  bool HasType(std::int32_t n, TElementType t);
  bool IsDeleted(std::int32_t n);
  bool IsDismissed(std::int32_t n);
  bool IsPending(std::int32_t n);
  bool IsMemorized(std::int32_t n);
  bool IsTopic(std::int32_t n);
  bool IsItem(std::int32_t n);
  bool IsTask(std::int32_t n);
  // Changes the status byte only (queues and statistics are the callers' business).
  bool SetElementStatus(std::int32_t n, TElementStatus s);
  bool SetDismissedStatus(std::int32_t n);
  bool SetPendingStatus(std::int32_t n);

  // ---- Collection days (collection_days.cpp) -------------------------------------------------

  // Collection day of a date: whole days since the base date - first day + 1.
  std::int32_t WordDate(TDateTime date);
  // Today's collection day, counted from the day-start hour ("Midnight shift"), cached.
  std::int16_t Today();
  // Forgets the cached today, so that the next Today() computes it again.
  void ClearTodayCache() { todayCache_ = 0; }
  // Makes today's calendar date the first day.
  void SetFirstDay();
  std::int32_t EncodeDay(int year, int month, int day) const;
  // Collection day of a date; no value when it lies outside 0..65535.
  std::optional<std::uint16_t> DateToDay(TDateTime date) const;
  // Collection day of the date written in free form in the text.
  std::int32_t TextToDay(const std::string& text);
  TDateTime DayToDate(std::int32_t day) const;
  void DecodeDay(std::int32_t day, int& year, int& month, int& dayOfMonth) const;
  // Month number counted from the first day's month (month 1); 0 before it.
  std::uint16_t GetMonthNumber(int year, int month);
  void MonthToDate(std::uint16_t monthNumber, int& month, int& year);

  // ---- Collection folders (collection_days.cpp) ------------------------------------------------

  // Total size of the files under `temp`, `html`, `reports` and `subsets`.
  std::uint64_t GetDisposableFilesSize() const;

 private:
  bool OpenRecordFile(TRecordFile& file, const std::string& name, const std::string& failure, bool& opened);
  void CloseRecordFile(TRecordFile& file, const std::string& failure, bool opened);
  std::int32_t CountRecords(TRecordFile& file, const std::string& name);
  bool EnsureInfoFolder();

  TDatabaseServices* services_ = nullptr;
  std::string collectionPath_;
  std::string collectionName_;
  std::string knoPath_;
  int knoHandle_ = -1;
  DataRecord data_{};
  bool recordFilesReadOnly_ = false;
  TRecordFile elementFile_{sizeof(TItemInfo)};
  TRecordFile contentsFile_{sizeof(TContentsNode)};
  TRecordFile workloadFile_{sizeof(TWorkloadRecord)};
  std::int32_t todayCache_ = 0;
};

}  // namespace qv
