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
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "collection/database_services.h"
#include "collection/records.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"
#include "platform/ini_file.h"

namespace qv {

// The collection opened when no path is given: the introductory collection, made in the
// program's "systems" folder at the first start. It is the only sample collection.
inline constexpr const char* kDefaultCollectionName = "ABC of Quelvaron 2006";

class TDatabase;
class TProgressBox;
class TQueue;
class TRegistry;
class TTwinRegistries;
class TComponentData;
struct TCollectionParts;
struct TDismissalQueues;
struct TRandomTest;
struct TOptimizationRecord;
class TTasklist;
struct TWorkloadMonth;
struct TItemOptimizationData;
struct TCategoryRecord;
struct TTasklistRecord;
struct TTaskRecord;

// Memory for a whole record file held at once (a batch's image, the kept read blocks).
// Large requests are mapped on their own and made present at once: a pass over a large
// file then does not stop at every page it touches first. Elements are left
// uninitialized until they are written.
void* AllocateBulkMemory(std::size_t bytes);
void FreeBulkMemory(void* memory, std::size_t bytes);
template <typename T>
struct TBulkAllocator {
  using value_type = T;
  TBulkAllocator() = default;
  template <typename U>
  TBulkAllocator(const TBulkAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateBulkMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { FreeBulkMemory(p, n * sizeof(T)); }
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const TBulkAllocator<U>&) const {
    return true;
  }
};
using TBulkBytes = std::vector<char, TBulkAllocator<char>>;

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
  // A number that changes with every write through this object, and with every open,
  // close, batch begun and batch flushed: a record read is as the file holds it while the
  // number stays.
  std::uint64_t Writes() const { return writes_; }

  // Batched writing, for an operation that rewrites records all over the file: the file
  // is read into memory once, reads and writes go to that copy, and FlushBatch writes
  // the changed records back in few large journaled writes (neighbouring changes and the
  // unchanged records between them as one range). Nothing reaches the file before the
  // flush, so the caller flushes inside the same store operation; Close flushes too.
  // False when the file cannot be read (writing then goes on record by record).
  bool BeginBatch();
  bool FlushBatch();
  bool Batching() const { return batching_; }
  // The batch's records, record i at i x record size, for reads on several threads while
  // nothing is written; nullptr outside a batch.
  const char* BatchRecords() const { return batching_ ? image_.data() : nullptr; }
  std::int64_t BatchCount() const { return batching_ ? static_cast<std::int64_t>(dirty_.size()) : 0; }
  // Record `index` of the batch, for the caller to change in place there (a count moved
  // by one, millions of times in a run): marked changed and counted as a write. nullptr
  // outside a batch or beyond its records.
  char* BatchRecordToChange(std::int64_t index);
  // A hint that record `index` is read soon: in a batch its bytes are brought into the
  // processor's cache meanwhile, so that a pass over millions of records in an order of
  // its own does not wait on memory at each one. Nothing otherwise.
  void Prefetch(std::int64_t index) const;

  // Cached writing, for an operation that reads and writes many scattered records (a
  // branch deleted, children arranged in folders): the records read are kept, the
  // records written wait in memory, and FlushCache writes the changed ones, each run of
  // neighbouring records in one journaled write. Nothing reaches the file before a flush,
  // so the changes are flushed inside the store operation that made them: at the end of
  // the outermost operation, at the end of the outermost cache, and at Close. Caches
  // nest; a dense batch under way takes precedence.
  void BeginCache();
  bool EndCache();
  bool FlushCache();
  bool Caching() const { return cacheDepth_ > 0; }

  // Block reads, for a pass over much of the file (a walk of the tree, a check of every
  // record): a record is read with the block of its neighbours, and the blocks read are
  // kept (the least recently used let go beyond a bound), so that the pass costs a read
  // per block instead of one per record. A record the kept block does not hold whole (at
  // a short or damaged end of the file) is read on its own, as without blocks. Writes
  // through this object keep the blocks as the file is; a change made to the file in any
  // other way is followed by DropBlocks. Nests; the blocks go at the outermost end.
  void BeginBlockReads();
  void EndBlockReads();
  void DropBlocks();
  bool BlockReading() const { return blockDepth_ > 0; }

  // Reads through a read-only mapping of the file, for a pass that reads most of a large
  // file and writes none of it (the walk of a branch holding most of the tree): records
  // are read where the system's cache holds them, with no blocks copied out first. False
  // (and nothing changed) where it cannot be had: no batch or cache may be under way.
  // Ends at EndMappedReads, and before anything is written through this object.
  bool BeginMappedReads();
  void EndMappedReads();
  // The mapping's records (record i at i x record size) and their number, for reads on
  // several threads; nullptr and 0 without mapped reads.
  const char* MappedRecords() const { return map_; }
  std::int64_t MappedCount() const { return mappedCount_; }

  // Runs of records read straight from the file, for a pass that reads it on several
  // threads at once (positional reads share no state). BeginRunReads makes the file what
  // the reads must find (the writes waiting for the operation's commit are made); false
  // while a cache is under way, whose records the file may not have yet. ReadRun may then
  // be called from any thread until the next write through this object; in a batch it
  // reads the batch's records. False for a run that passes the end of the file.
  bool BeginRunReads();
  bool ReadRun(std::int64_t index, std::int64_t count, void* out) const;

 private:
  bool Fail(const std::string& error);
  bool FailErrno();
  // The cached record at the index; nullptr when the cache does not hold it.
  char* CachedRecord(std::int64_t index);
  // Holds the record in the cache, as changed or as read.
  void Keep(std::int64_t index, const void* record, bool changed);
  void DropCache();

  std::size_t recordSize_;
  int fd_ = -1;
  std::uint64_t writes_ = 0;
  std::string path_;
  std::string error_;
  // The batch: the file's records in memory and which of them changed.
  bool batching_ = false;
  TBulkBytes image_;
  std::vector<bool> dirty_;
  // The cache: the records met, by index, in slots of `cached_`; the indexes of the
  // changed ones; the file's record count as it will be after the flush.
  int cacheDepth_ = 0;
  std::unordered_map<std::int64_t, std::size_t> slots_;
  std::string cached_;
  std::vector<bool> cachedDirty_;
  std::vector<std::int64_t> changed_;
  std::int64_t cachedCount_ = 0;
  // The blocks: block b holds the records from b x BlockRecords(), `count` of them whole.
  // The bytes of a block lie in `blockBytes_` at its slot.
  struct TReadBlock {
    std::int64_t number = -1;
    std::int64_t count = 0;
    std::uint64_t used = 0;
  };
  char* BlockData(std::size_t slot);
  std::int64_t BlockRecords() const;
  // The kept block with the record, read when it is not kept; nullptr on a read failure.
  TReadBlock* BlockOf(std::int64_t index);
  bool ReadFromBlock(std::int64_t index, void* record);
  // A record written to the file: the kept block that holds it follows.
  void WrittenToBlock(std::int64_t index, const void* record);
  int blockDepth_ = 0;
  std::vector<TReadBlock> blocks_;
  TBulkBytes blockBytes_;
  std::size_t blockSlotsMade_ = 0;
  std::unordered_map<std::int64_t, std::size_t> blockSlots_;
  std::size_t lastBlock_ = 0;
  std::uint64_t blockClock_ = 0;
  // The record count while block reads are on; -1 until it is looked up.
  std::int64_t knownCount_ = -1;
  // The mapping of the mapped reads: the first `mappedCount_` records.
  const char* map_ = nullptr;
  std::size_t mapLength_ = 0;
  std::int64_t mappedCount_ = 0;
};

// Batched writing of the element and workload files for the life of the object (see
// TRecordFile::BeginBatch); the files stay open. Made inside a store operation.
class TRecordBatch {
 public:
  explicit TRecordBatch(TDatabase& db);
  ~TRecordBatch();
  TRecordBatch(const TRecordBatch&) = delete;
  TRecordBatch& operator=(const TRecordBatch&) = delete;

 private:
  TDatabase& db_;
  bool elementOpened_ = false;
  bool workloadOpened_ = false;
};

// While one exists, an open of a collection that has no memorized element keeps the
// header's first day instead of making today its first day: a collection opened to take
// in elements transferred from another (whose learning data are dated already) is not
// started anew by the transfer. Scopes nest.
class TKeepFirstDay {
 public:
  TKeepFirstDay() { ++depth_; }
  ~TKeepFirstDay() { --depth_; }
  TKeepFirstDay(const TKeepFirstDay&) = delete;
  TKeepFirstDay& operator=(const TKeepFirstDay&) = delete;
  static bool Holds() { return depth_ > 0; }

 private:
  static inline int depth_ = 0;
};

// Block reads of one open record file for the life of the object.
class TBlockReadScope {
 public:
  explicit TBlockReadScope(TRecordFile& file) : file_(file) { file_.BeginBlockReads(); }
  ~TBlockReadScope() { file_.EndBlockReads(); }
  TBlockReadScope(const TBlockReadScope&) = delete;
  TBlockReadScope& operator=(const TBlockReadScope&) = delete;

 private:
  TRecordFile& file_;
};

// Block reads of the element and tree files for the life of the object (see
// TRecordFile::BeginBlockReads); the files stay open.
class TBlockReads {
 public:
  explicit TBlockReads(TDatabase& db);
  ~TBlockReads();
  TBlockReads(const TBlockReads&) = delete;
  TBlockReads& operator=(const TBlockReads&) = delete;

 private:
  TDatabase& db_;
  bool elementOpened_ = false;
  bool contentsOpened_ = false;
};

// Cached writing of the element, tree and workload files for the life of the object
// (see TRecordFile::BeginCache); the files stay open. Made inside a store operation, or
// around store operations that all end inside it.
class TRecordCache {
 public:
  explicit TRecordCache(TDatabase& db);
  ~TRecordCache();
  TRecordCache(const TRecordCache&) = delete;
  TRecordCache& operator=(const TRecordCache&) = delete;
  // Writes what changed so far (inside the store operation that changed it).
  void Flush();

 private:
  TDatabase& db_;
  bool elementOpened_ = false;
  bool contentsOpened_ = false;
  bool workloadOpened_ = false;
};

// The repetition preview: what the grade shown in the element window will change once it
// is committed. The element window sets it before the commit; the statistics add it to
// what they show, GetOutstandingCount adds the two outstanding changes and
// UpdateForgettingIndex takes the forgetting-index change from it.
struct TRepetitionPreview {
  std::int8_t memorizedItems = 0;
  std::int8_t pending = 0;
  std::int8_t outstandingItems = 0;
  std::int8_t outstandingTopics = 0;
  std::int8_t drill = 0;
  double forgettingIndexChange = 0;  // percent
  double burdenChange = 0;
  double lapsesAverageChange = 0;
};

// The size from which a branch is walked on several threads (tests make it small).
std::int64_t& BranchWalkOnThreads();
// The fewest elements a thread takes in a pass over the records of many elements held in
// memory (tests make it small), and the number of parts, up to eight, that a pass over
// `count` elements is cut into.
std::size_t& RecordPassPart();
int RecordPassParts(std::size_t count);

class TDatabase {
  // The repair swaps the collection's registries with the ones it rebuilt.
  friend class TRDatabase;

 public:
  TDatabase();
  virtual ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // ---- Services, names and the header ----------------------------------------------------

  // Installs the services (not owned; nullptr removes them).
  void InstallServices(TDatabaseServices* services) { services_ = services; }
  TDatabaseServices* InstalledServices() const { return services_; }
  // After a write to the collection's files failed: the collection is closed (writing
  // nothing) and opened again, read-only, from its files, which the open puts back as
  // they were before the command that failed (or as it left them, once it was stored);
  // then the failure is said, once, with its reason.
  void ReopenAfterWriteFailure();
  // The failure said, once, the open collection left read-only (the second half of
  // ReopenAfterWriteFailure, for a caller that opened the collection again itself).
  void SayWriteFailure();
  // The message that says the failure.
  std::string WriteFailureText() const;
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
  // The element's record as a batch of the element file holds it, for passes on several
  // threads while nothing is written: false outside a batch, beyond the file, and for a
  // record no element has (left to ReadElementData, which says so).
  bool BatchedElementRecord(std::int32_t n, TItemInfo& record) const;
  // A hint that a bulk run reads element n's record and its day in the schedule soon
  // (see TRecordFile::Prefetch).
  void PrefetchElement(std::int32_t n);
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
  // The day-start hour changed: today is computed again, learning stops, today's
  // outstanding elements are collected again, the use statistics and the statistics
  // window follow.
  void RestartDay();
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

  // ---- Knowledge tree (knowledge_tree.cpp) ------------------------------------------------
  // The elements form one ordered tree rooted at element 1; tree order is pre-order. Every
  // operation brackets its file access with the open/close pairs, so a caller may hold the
  // files open around a sequence of them. Damage met on the way (circular links, counts
  // above the header's Total) is reported, ending "Use File : Repair collection", and the
  // walk stops without repairing.

  // Writes node n (n may be one past the last node); false when it could not be written.
  bool WriteNode(std::int32_t n, const TContentsNode& node);

  // Navigation. A failure is reported and gives the neutral value noted.
  std::int32_t GetParent(std::int32_t n);             // failure: 1
  std::int32_t GetFirstChild(std::int32_t n);         // failure: 1
  std::int32_t GetNextSibling(std::int32_t n);        // 0 none; failure: 0
  std::int32_t GetPreviousSibling(std::int32_t n);    // 0 none; failure: 0
  bool HasChildren(std::int32_t n);                   // failure: false
  std::int32_t GetChildrenCount(std::int32_t n);      // failure: 1
  std::int32_t GetDescendantCount(std::int32_t n);    // failure: 0
  // The next element in tree order; 0 after the last.
  std::int32_t GetNextElement(std::int32_t n);
  // The previous element in tree order; 0 for the root.
  std::int32_t GetPreviousElement(std::int32_t n);
  // The deepest last descendant (n itself when childless); on failure the deepest reached.
  std::int32_t GetLastDescendant(std::int32_t n);
  // The element after the branch in tree order (a childless element other than the root
  // stands for its parent's branch); 1 when none.
  std::int32_t GetBranchEnd(std::int32_t n);

  // The queue gets the element and its ancestors up to the root (empty when the element
  // does not exist).
  void GetAncestorPath(std::int32_t n, TQueue& queue);
  // True when the ancestor lies on the child's parent chain; every element descends from
  // the root, no element from itself.
  bool IsDescendant(std::int32_t child, std::int32_t ancestor);
  // The deepest element on both ancestor paths (an element counts as its own ancestor);
  // 1 when they share nothing below the root.
  std::int32_t GetCommonAncestor(std::int32_t a, std::int32_t b);
  // Appends the children in sibling order.
  void CollectChildren(std::int32_t n, TQueue& queue);
  // The queue gets the element and its descendants in tree order; false when cancelled.
  // A branch of at least BranchWalkOnThreads() elements holding most of the tree is
  // walked on several threads when its links and counts agree.
  bool CollectBranch(std::int32_t n, TQueue& queue);

  // Adds a new element of the type at the position (0 last child of the anchor, 1 last
  // child of the anchor's parent, 2 just before the anchor) with the category (-1: the
  // anchor's); its number, 0 when it could not be added.
  std::int32_t AddElement(std::int32_t category, std::int32_t anchor, TElementType type, std::uint8_t position);
  // Writes the record of a new element and gives its number (0 when none could be made).
  void NewItemRecord(std::int32_t& n, TElementType type, std::int32_t category);
  // A deleted record to reuse, drawn at random (5 draws), else one past the last record.
  std::int32_t FindFreeElementNumber();
  // Links the new node n at the position relative to the anchor; false when the place was
  // refused (nothing written) or a node could not be read or written.
  bool AddNode(std::int32_t n, std::int32_t anchor, std::uint8_t position);
  // Node n's children count follows the sign of the change and its descendants count,
  // and those of its ancestors, grow by the change.
  void AdjustNodeCounts(std::int32_t n, std::int32_t change);
  // Moves the element with its branch (position 0 last child of the target, 1 just before
  // the target); true when the tree changed.
  bool MoveElement(std::int32_t a, std::int32_t target, std::uint8_t position);

  // Deletes a childless element with its node; an element with children stays in the
  // tree, emptied: a dismissed topic without components. Always true.
  bool DeleteElement(std::int32_t n);
  // Deletes the element's whole branch, bottom-up, with a progress box for more than one.
  void DeleteBranch(std::int32_t n);
  // The deletion of the branch's nodes and records, always from its deepest last
  // descendant; the box (may be nullptr) carries the cancel request.
  void DeleteBranchNodes(std::int32_t n, TProgressBox* box);
  // Unlinks a leaf node from the tree and marks it deleted (it keeps its old links).
  void DeleteNode(std::int32_t n);
  // Deletes the element's record and its components, takes it out of the queues.
  void DeleteElementRecord(std::int32_t n);
  // Takes the element out of its history, queues and registry user lists and makes its
  // record fresh; marked deleted, it leaves the header's counts.
  void RemoveElementRecord(std::int32_t n, bool markDeleted);
  // Removes the element's components (its record then has none).
  void ClearElementComponents(std::int32_t n);

  // ---- Collection options (collection_options.cpp) ------------------------------------------
  // The options file "collection.ini" of the collection folder, open while the collection
  // is open; the options live in CollectionOptions() (collection_options.h).

  // Opens the options file, carrying over an older option file, and reads the options.
  void OpenCollectionIni();
  // Reads every option from the file; a value out of its range ends the reading.
  void ReadCollectionOptions(TIniFile& ini);
  // Writes the options back (nothing in read access), the day's statistics as they stand:
  // the day's maximum outstanding count is set to 0 by the close alone, when nothing is
  // left outstanding, never by a write of the options in the middle of the day.
  void WriteCollectionOptions();
  // Writes the day's statistics ([Stats]) alone, as each repetition changes them; the last
  // folder of each kind of file ([Path]) alone, as a file chooser changes it.
  void WriteDayStatistics();
  void WriteLastFolders();
  // Reads the options from "ks.ini" or "system.ini" and replaces that file by
  // "collection.ini".
  void ReadOldOptionFiles();
  void ReadRegistryWindowPlacement(TIniFile& ini);
  void WriteRegistryWindowPlacement(TIniFile& ini);
  // Writes one group of the collection's options in one write of its options file.
  void WriteOptionGroup(void (*group)(TIniFile&));
  // The open options file; nullptr when none.
  TIniFile* CollectionIni() { return collectionIni_.get(); }
  // Frees the options file object (the collection closes).
  void CloseCollectionIni() { collectionIni_.reset(); }

  // ---- Filespace (filespace.cpp, filespace.h) ------------------------------------------------
  // Failures are reported where they happen; the operations then give neutral results.

  // Takes a slot (from the end of the empty-slot list, else a new one from the header's
  // slot counter) and makes its folders. With `commit` the list file, or the header when
  // the counter grew, is written at once. 0 when no slot could be had.
  std::int32_t AllocateSlot(bool commit);
  // Allocates with commit and copies the file into the slot; the slot, or 0 when the copy
  // failed (the slot then goes back to the list).
  std::int32_t StoreInFilespace(const std::string& source);
  // Copies the file into the slot (0: a slot is allocated first) as n + its extension
  // ("JPEG" becomes "jpg", "MPEG" "mpg", "HTML" "htm"); true when copied.
  bool CopyToFilespace(const std::string& source, std::int32_t slot);
  // Makes every folder on the slot's path in primary storage; true when they all exist.
  bool MakeSlotFolder(std::int32_t slot);
  // Full path of the slot's file with the extension (no dot; may be empty) in the storage
  // (0 or 1 primary, 2 search, 3 secondary); "" for slot 0 or another storage value.
  std::string GetSlotPath(std::int32_t slot, const std::string& extension, std::uint8_t storage);
  // The primary root is the collection folder; the secondary root the secondary storage
  // folder of the options, the collection folder when none is set.
  std::string PrimaryStorageFolder() const { return collectionPath_; }
  std::string SecondaryStorageFolder() const;
  // True when the slot is on the empty-slot list or above the slot counter.
  bool IsSlotFree(std::int32_t slot);
  // Puts a slot that has no file left in either storage (not even a .del marker) at the
  // end of the empty-slot list.
  void FreeSlot(std::int32_t slot);
  // Keeps the empty-slot list from becoming empty: an empty list gets the next new slot.
  void FillOutEmptySlots();
  // Recreates emptyslots.dat from the slot files on disk; no list is held afterwards.
  void RebuildEmptySlots();
  // Binds the empty-slot list (auto-save on) when the collection opens, rebuilding the
  // file first when it is missing.
  void ReadEmptySlots();
  // The empty-slot list; nullptr when none is held.
  TQueue* EmptySlots() { return emptySlots_.get(); }
  // Rewrites the slot and element links of the HTML files an import brought in, through
  // the import's renumbering lists.
  void RelinkImportedHtml();
  // Rewrites the links of one HTML file of the collection's elements folder; a file
  // elsewhere is left alone.
  void RelinkHtmlFile(const std::string& path);
  // The registry's size of files in secondary storage, through the installed services.
  std::int64_t RegistrySecondaryStorageSize(std::uint8_t registryKind) {
    return Hooks().RegistrySecondaryStorageSize(*this, registryKind);
  }

  // ---- Repetition history (repetition_history.cpp, repetition_history.h) --------------------

  // The pair of `info/RepetitionHist.dat`, in the style of the other record files: open
  // gives true only when this call opened the file (an empty file is made when it is
  // missing; a failure is reported and the file stays closed); close closes it only for
  // that answer.
  bool OpenHistoryFile();
  void CloseHistoryFile(bool opened);
  TRecordFile& HistoryFile() { return historyFile_; }
  // Deletes the element's history: its head is cleared in the element record first, then
  // the chain is zeroed, so a failure never leaves the record pointing at freed records.
  void DeleteElementHistory(std::int32_t n);
  // Clears the history head of every element and then erases the file, under a progress
  // box; a cancel leaves the file and the heads not yet cleared as they were.
  void ResetRepetitionHistory();

  // ---- The collection: create, open, close (collection_object.cpp) -------------------------
  // The open takes the header file (locked for the whole time the collection is open),
  // the header, the missing files, the queues, the options, the registries and the checks;
  // the close writes back the header, the options and the queues and releases the lock.
  // Every failure is reported; a failed open leaves the object closed and unlocked.

  // Creates the header file (950 bytes of a new header) and the optimization record of a
  // new collection; the other files follow at the first open. A file or a collection in
  // the way is replaced only when the user agrees. True on success.
  bool CreateCollection(const std::string& path);
  // Opens the collection of the header file path (an empty path: the default collection;
  // the path may change to where the collection was found). `verify` checks the
  // essential files first. CollectionOpen() tells the outcome.
  void OpenCollection(std::string& path, bool verify);
  // Writes back and closes the open collection; nothing when none is open.
  void CloseCollection();
  bool CollectionOpen() const { return collectionOpen_; }

  // Finds (or, asking unless the silent-create flag is set, creates) the collection and
  // opens its header file, locked. True when it is open.
  bool OpenKnoFile(std::string& path, bool verify);
  // True when a collection now exists at the path; `created` when it was created here.
  bool CreateAbsent(std::string& path, bool ask, bool& created);
  // True when an existing collection was found; the path becomes where it was found.
  bool ConfirmCollectionPath(std::string& path);
  // True when the path now names an existing header file (see collection_object.cpp for
  // the candidates tried).
  bool GuessCollectionPath(std::string& path);
  // True when the collection folder, a non-empty info/compon.dat and a non-empty
  // registry/text.reg are there.
  bool VerifyCollectionFiles(const std::string& path);
  // Reads and accepts the header of the open header file.
  bool ReadDataRecord(const std::string& path);
  // The registry of the kind (1 to 17); nullptr for any other kind and for a registry the
  // collection does not have (translation, phonetic pair).
  TRegistry* GetRegistry(std::uint8_t kind);
  // The phonetic pair the collection names; nullptr without one.
  TTwinRegistries* PhoneticPair();
  void UpdateApplicationTitle();
  // Shows a problem found in the collection (as information); the repair collects them.
  virtual void ReportProblem(const std::string& msg);
  // The component data object of this collection object (made with it).
  TComponentData& ComponentData();

  // Set by the start-up: a missing collection is created without a question (until the
  // end of the first open).
  void SetSilentCreate(bool on) { silentCreate_ = on; }
  bool SilentCreate() const { return silentCreate_; }
  // The final drill was shuffled today.
  bool DrillShuffled() const { return drillShuffled_; }
  void SetDrillShuffled(bool on) { drillShuffled_ = on; }
  // The header's format version is older than the current one.
  bool OldFormat() const { return oldFormat_; }
  // The last open failed because the user refused the upgrade of an older format (No to
  // the question, Quit at the backup offer) or its backup copy failed. Reading a
  // collection never ends the program: the program ends itself on this answer.
  bool UpgradeRefused() const { return upgradeRefused_; }
  // Branches are being arranged in folders.
  bool BranchArrangement() const { return branchArrangement_; }
  void SetBranchArrangement(bool on) { branchArrangement_ = on; }
  // Modification time of the header file when it was opened.
  TDateTime KnoTime() const { return knoTime_; }

  // ---- Optimization record file (optimization_file.cpp) ----------------------------------------

  // The collection's optimization record (18,876 bytes, zero until a collection is read).
  TOptimizationRecord& OptimizationRecord();
  // Reads info/qv8opt.dat into the record (initial values where the file is missing or
  // short).
  void ReadOptimizationRecord();
  // Writes the record into path + "/info/qv8opt.dat" (nothing in read access); with
  // `create` the folder is made. False only when the folder could not be made.
  bool WriteOptimizationRecord(const std::string& path, bool create);
  void CheckOptimizationRecordSize(std::size_t bytesRead);
  // Initial values, written with the header at once (not in read access).
  void ResetOptimizationRecord();

  // ---- Older formats (format_upgrade.cpp) ---------------------------------------------------------

  // Sets the old-format flag; false when a current header does not have its size.
  bool CheckDataRecordSize(std::size_t bytesRead);
  // True when the collection cannot be opened: an older format in read access, a format
  // newer than the program's, a conversion that failed, an upgrade the user refused. An
  // older format is converted after the user agreed and was offered a backup; any other
  // answer leaves every file as it was and sets UpgradeRefused (the program then ends).
  bool UpgradeCollection();
  // Offers a backup copy ("-OldFormat") before the upgrade; true when the user quits or
  // the copy failed (both set UpgradeRefused).
  bool OfferUpgradeBackup();
  // The converters of the upgrade (they throw on failure; the old file then stays):
  // info/burden.dat to workload.dat, reps.dat to RepHist.dat, RepHist.dat to
  // RepetitionHist.dat (a copy of the old file kept in temp/OldRepHist.dat).
  void ConvertBurdenFile();
  void ConvertRepsFile();
  void ConvertRepHistFile();
  // The categories of info/appnodes.dat become members of the category registry, every
  // element of a category's branch a user of it; the old file goes.
  void ConvertAppendNodes();
  void AddBranchToCategory(std::int32_t member, std::int32_t root);
  // The title registry's texts move into the text registry (one line of at most 90
  // characters each), the elements' titles follow; the title registry's files go.
  void TransferTitleRegistry();
  // Builds info/repetitions.dat from the element records when it is missing and
  // elements are memorized.
  void CreateRepetitionsSchedule();

  // ---- Learning queues and the schedule (learning_queues.cpp, learning_queues.h) ---------------
  // The schedule (position n: element n's next repetition day, 0 none) and workload.dat
  // (items and topics due per day) agree with the element records of the memorized
  // elements; every operation reports its own failure and leaves the files as they were.

  // The seven queues on their files in `info`: the schedule, pending, final drill and
  // priority queues save after every change, today's outstanding queues when saved.
  void CreateQueues();
  // Saves the queues and frees them.
  void FreeQueues();
  // Writes the outstanding queues and the schedule.
  void SaveQueues();
  std::string GetPriorityQueuePath() const;
  // nullptr while no collection is open.
  TQueue* Schedule();
  TQueue* PendingQueue();
  TQueue* DrillQueue();
  TQueue* PriorityQueue();
  TQueue* OutstandingQueue();
  TQueue* OutstandingItems();
  TQueue* OutstandingTopics();

  // Schedules the element's next repetition on the day: statistics and workload take the
  // element in, and a day not after today puts it first in today's outstanding queues.
  void ScheduleRepetition(std::int32_t n, std::int32_t day);
  // Takes the element out of the day's schedule, statistics and workload.
  void UnscheduleRepetition(std::int32_t day, std::int32_t n);
  // Takes a memorized element out of its scheduled day and today's outstanding queues.
  void RemoveFromSchedule(std::int32_t n);
  // Takes a pending element out of the pending queue and of subset learning.
  void RemoveFromPendingQueue(std::int32_t n, TElementType type);
  // Adds the change (+1, -1) to the item or topic count of the record's next-repetition day.
  void UpdateWorkload(const TItemInfo& record, int change);
  // The day's item and topic counts and their sum; -1 (counts 0) for a day not in the file.
  std::int32_t GetWorkload(std::int32_t day, std::int32_t& items, std::int32_t& topics);
  // The last day with repetitions scheduled; 1 when none.
  std::uint16_t GetLastWorkloadDay();
  // The repetitions scheduled in a calendar month, and its number of days.
  std::int32_t GetMonthlyWorkload(int year, int month, std::int32_t& items, std::int32_t& topics,
                                  std::uint8_t& days);
  // Fills the queues with the elements due from the first to the last day: items in element
  // order, then the others; `all` (may be nullptr) gets the items followed by the topics.
  // The header's last day of repetitions moves forward over empty days up to today.
  bool CollectOutstanding(TQueue* all, TQueue& items, TQueue& topics, std::int32_t first, std::int32_t last);
  // Makes today's outstanding queues current: loaded from their files when they were
  // collected today, collected otherwise (and always with `force`).
  void CollectTodaysOutstanding(bool force);
  // The outstanding queue's length; with `preview` the repetition preview's changes added.
  std::int32_t GetOutstandingCount(bool preview);
  // Anything outstanding, in the final drill or pending.
  bool CanLearn();
  // A memorized element due today or earlier.
  bool IsOutstanding(std::int32_t n);
  // After an open: deletes a final drill left from an earlier day when it is old or long.
  void CheckFinalDrill();
  // Empties the final drill queue.
  void CutDrills();
  // Rebuilds the pending queue in knowledge-tree order.
  void SortPendingByContents(bool confirm);
  // A random element that is not deleted and is not `except`; 0 after 200 vain draws.
  std::int32_t GetRandomElement(std::int32_t except);
  // Whether learning goes on to new material: 6 Yes, 7 No, 2 Cancel.
  int AskEnterPending();
  // Enters the final drill stage (asking the experienced user first) when the drill queue
  // holds elements; false otherwise.
  bool StartFinalDrill();
  // The next element of outstanding learning by the learning stage; 0 when learning ends.
  // A deleted element is never handed out: it is reported and taken out of its queue.
  std::int32_t GetNextRepetition();

  // ---- Subset and branch learning (subset_learning.cpp) -----------------------------------------
  // A run learns a subset file's or a branch's elements from its own due and pending lists,
  // kept in the program-wide SubsetLearnRec() (collection/subset_learn_rec.h). Every
  // operation reports its own failure and then gives a neutral result.

  // Starts a run of the kind over the subset file's elements; true when something is to
  // be learned (otherwise the user is told so and no run is left).
  bool StartSubsetLearning(std::uint8_t kind, const std::string& name, const std::string& subsetFile);
  // Starts a run over the branch (the root and its descendants in tree order), keeping
  // the record's kind; true when something is to be learned.
  bool StartBranchLearning(std::int32_t root);
  // Splits the elements into the pending list (keys: minus the position in the pending
  // queue; sorted by them) and the due list (counted in the record's items and topics),
  // by the record's kind.
  void PrepareSubsetRepetitions(const TQueue& all, TQueue& pending, TQueue& keys, TQueue& due);
  // The run's next element by the learning stage; 0 when none (a run that ran out is
  // freed). A run kept in the record without its lists is rebuilt first.
  std::int32_t GetNextSubsetRepetition();
  bool IsSubsetLearningActive();
  // The run is active and holds the element in one of its lists.
  bool InSubsetLearning(std::int32_t n);
  // An element forgotten during the run leaves the due list for the end of the pending list.
  void MoveToSubsetPending(std::int32_t n, TElementType type);
  // The element (committed, dismissed, out of the schedule) leaves the run's lists.
  void RemoveFromSubsetLearning(std::int32_t n, TElementType type);
  // Ends the run: frees the lists and clears the record.
  void FreeBranchLearning();

  // ---- Commits of repetitions and learning-state changes (commits.cpp, commits.h) -----------
  // Each keeps the element record, schedule, workload, queues, header statistics, the
  // optimization record and the repetition history in step, and reports its own failure.

  // Memorizes a pending or dismissed element with the first interval (0: the shortest);
  // true when memorized.
  bool CommitElement(std::int32_t n, std::int32_t firstInterval, bool batch);
  // The algorithm's outcome of grading the item (nothing when `skip`).
  void ComputeRepetitionResults(std::int32_t n, std::uint8_t grade, bool skip, TItemOptimizationData& data);
  // The repetition data of the item as its record and today give it.
  void GetItemOptimizationData(std::int32_t n, TItemOptimizationData& data);
  // The same from the record as read, for `today` (1 or later) and a record whose last
  // repetition is no later than the day after it: then nothing is reported, and nothing is
  // read or changed, so that several threads may ask at once.
  void ItemOptimizationDataOf(std::int32_t n, const TItemInfo& record, std::int32_t today,
                              TItemOptimizationData& data) const;
  // Commits a computed item repetition to every store, in order.
  void CommitItemOptimizationData(std::int32_t n, TItemOptimizationData& data, bool batch);
  // Writes the accepted values of the data into the element record (status Memorized).
  void SetOptimizationData(std::int32_t n, const TItemOptimizationData& data);
  // Commits a topic review; a negative interval is computed.
  void CommitTopicRepetition(std::int32_t n, std::int32_t newInterval, const TItemInfo& record, bool batch);
  // A repetition now with the chosen next interval.
  void ForceRepetition(std::int32_t n, std::int32_t newInterval, bool batch);
  // Moves the next repetition to the day (memorizes an element that is not memorized).
  void RescheduleElement(std::int32_t n, std::int32_t day);
  // Postpones a memorized element by the factor; false (not reported) when the last
  // repetition lies after today or the new interval exceeds 65535 days: the caller reports.
  bool PostponeElement(std::int32_t n, double factor);
  bool DismissElement(std::int32_t n);
  // Dismisses each element as DismissElement does, in steps: each step is one store
  // operation whose records are written together, and the pending and priority queues
  // change once a step, in one pass each. A step cut short by a crash is undone whole.
  void DismissElements(const std::vector<std::int32_t>& elements);
  void UndismissElement(std::int32_t n);
  // Makes a memorized element pending again, at the position of the pending queue (0: last).
  bool ResetElement(std::int32_t n, std::int32_t position);
  // Starts the learning process of the whole collection afresh.
  void ResetCollection();
  void ResetRepetitionTime();

  // ---- Distributions, burden and the forgetting index (distributions.cpp, distributions.h) -----

  // Adds (+1) or removes (-1) a memorized element's record in the header's statistics and
  // in the workload file. While a repair counts them anew (RecountingStatistics), removals
  // are ignored and the workload file is left to the repair's own count.
  void UpdateDistributions(const TItemInfo& record, int change);
  // True while the repair's basic checkup counts the header's statistics and the workload
  // from the element records; an ordinary collection never does. What a repair changes
  // before or after that count (an element it dismisses, say) updates them as any
  // command does, or the next repair would find them wrong.
  virtual bool RecountingStatistics() const { return false; }
  // The record's categories in the distributions.
  void UpdateElementDistributions(const TItemInfo& record, int change);
  // Moves an average over the memorized elements (their count already changed) by one value.
  void ChangeAverage(Real48& average, int change, double value);
  // Between these (see TSummedAverages), UpdateDistributions leaves the header's averages
  // and burdens as they are and sums what it adds and removes; the outermost end moves
  // each of them once, from the sums. Begin and end nest.
  void BeginAverageSums();
  void EndAverageSums();
  // 1/new - 1/old, an interval of 0 counting 0.
  double GetBurdenChange(std::uint16_t oldInterval, std::uint16_t newInterval) const;
  // After an item repetition of outstanding or subset learning: the measured forgetting
  // index takes the previewed change, and the element's priority level counts the repetition.
  void UpdateForgettingIndex(std::int32_t n);
  void ClearMeasuredForgettingIndex();
  // (new - old) / memorized elements; 0 without memorized elements.
  double GetLapsesAverageChange(int oldLapses, int newLapses) const;
  // The month's retention sums up to today; `days` the days counted.
  void GetMonthlyRetention(int year, int month, TWorkloadMonth& record, std::uint8_t& days);
  TRepetitionPreview& RepetitionPreview() { return preview_; }

  // ---- Use statistics (use_statistics.cpp, use_statistics.h) ----------------------------------
  // One series per measure in the `stats` folder: one 32-bit value per collection day.

  // Writes today's value of every series (at open, at close and when the day restarts).
  void UpdateUseStatistics();
  // Stores today's value of the series: with `keepMaximum` when it is larger than the
  // stored one, else when none (0) is stored yet; with `fill` a stored value also fills
  // the days since the last day that had one.
  void UpdateStatisticsSeries(const std::string& name, std::int32_t value, bool keepMaximum, bool fill);
  // The days between the last day before `day` that has a value and `day` take its value.
  void FillStatisticsGaps(TQueue& series, std::int32_t day);
  // Days needed to memorize the pending queue at the rate of memorizing so far; 0 when
  // nothing is pending, -1 when nothing was memorized yet.
  double GetCompletionPeriod();
  // Today's date, with "Night" before it while the day-start hour has not come.
  void GetTodayText(std::string& text);
  // One line per day from today + first to today + last: day, date, items and topics.
  void GetWorkloadText(std::int32_t first, std::int32_t last, std::string& text);

  // ---- Element learning parameters and derived measures (learning_parameters.cpp, .h) --------
  // A setter takes a memorized element out of the header's statistics and puts it back
  // with its new values; each reports its own failure and then leaves the record unwritten.

  void SetAFactor(std::int32_t n, double aFactor);
  double GetAFactor(std::int32_t n);
  // A-Factor = (A-Factor - 1.01) x factor + 1.01.
  void ScaleAFactor(std::int32_t n, double factor);
  // 0 is the collection's default.
  void SetForgettingIndex(std::int32_t n, std::uint8_t forgettingIndex);
  void SetOrdinal(std::int32_t n, double ordinal);
  double GetOrdinal(std::int32_t n);
  // Raises (direction > 0) or lowers the priority with the forgetting index of an item or
  // the A-Factor of a topic or task.
  void ChangePriority(std::int32_t n, int direction);
  // The delay factor of a memorized element (1.0 for others): how far it is past its
  // optimal interval; `days` the delay in days, `recall` the expected recall.
  double ComputeDelay(const TItemInfo& record, std::int32_t& days, double& recall);
  double GetItemDelay(const TItemInfo& record, double& recall);
  double GetTopicDelay(const TItemInfo& record);
  // Estimated difficulty, 0 to 1 (0.9 for an element not memorized), and its parts.
  double EstimateDifficulty(const TItemInfo& record);
  double EstimateDifficultyComponents(const TItemInfo& record, double& grade, double& repetitions, double& lapses,
                                      double& interval, double& aFactor);
  // One key per element of the queue, at the same positions, for the criterion
  // (TSortCriterion, learning_parameters.h). With a progress box the done count shows and
  // a cancel request stops the work: false then, and the keys are incomplete.
  bool ComputeSortKeys(const TQueue& elements, TQueue& keys, std::uint8_t criterion,
                       TProgressBox* progress = nullptr);
  // The element's place in tree order as a key: 1,000,000,000 for the root, less for
  // later elements.
  std::int32_t GetTreeOrdinal(std::int32_t n);
  bool PassesElementFilter(std::int32_t n, bool semiLeech);

  // ---- Element sets and the random test (element_sets.cpp, element_sets.h) ------------------

  // The collection day for which today's outstanding queues were collected; 0 when unknown.
  std::int32_t OutstandingDay();
  // The visit history, newest first (empty without an element window).
  void HistoryList(TQueue& list) { Hooks().HistoryList(*this, list); }
  // A grade that the element window still holds is committed.
  void CommitPendingRepetition() { Hooks().CommitPendingRepetition(*this); }
  void RefreshStatisticsWindow() { Hooks().RefreshStatistics(*this); }
  void ShowElementData(std::int32_t n) { Hooks().ShowElementData(*this, n); }
  // The random test's set, caption and count (no set until a random test starts).
  TRandomTest& RandomTestSet();
  // Frees the random test's set and refreshes the statistics window.
  void ClearRandomTest();

  // ---- Files, registries and checks at open (open_checks.cpp) --------------------------------

  // Makes the missing files of the collection.
  void CreateCollectionFiles();
  // Element records past the last tree node (an addition cut short) become deleted
  // records with deleted nodes; the user is told which.
  void MendRecordsWithoutNodes();
  // Creates the registry objects in their order; FreeRegistries frees them in theirs.
  void CreateRegistries();
  void CreateTranslationRegistry();
  void CreatePhoneticRegistries();
  void FreeRegistries();
  // Checks the header's counters against each other (fatal errors the user may pass).
  void VerifyDataRecord();
  // Reminds the user of the disc of a secondary storage on a CD-ROM.
  void VerifySecondaryStorage();
  // Offers each font file of the folder (ending in '/') for installation, once.
  void InstallCollectionFonts(const std::string& folder);
  void InitCollectionVariables();
  // A deleted current category gives way to the first category of the registry.
  void SelectCurrentCategory(std::int32_t& category, bool update);
  // A statistics series longer than today + 1 days was written with a later clock date:
  // asks (once a run) whether to cut it to today.
  void CheckLastOpenDate(TQueue& series, const std::string& name, std::int32_t today);

  // ---- Titles, comments, templates and element types (titles.cpp, titles.h) -----------------
  // Titles are members of the text registry, comments of the comment registry and
  // templates of the template registry, each with the element among its users. Every
  // operation reports its own failure; its result is then 0, empty or false.

  // Element n's title member: -1 for a deleted element; 0 for element 0 (reported).
  std::int32_t GetTitle(std::int32_t n);
  // Gives the element the title member (nothing for a deleted element or the same title).
  void SetTitle(std::int32_t n, std::int32_t title);
  // The title on one line: ".. (deleted) .." for a deleted element; the default title for
  // an element without one (the root then keeps the collection's name as its title).
  std::u16string GetTitleText(std::int32_t n);
  // Stores the text, made one line, as the title; the title member now held (0 on failure).
  std::int32_t SetTitleText(std::int32_t n, const std::u16string& text);
  // The titles of the list's elements, in its order.
  void GetTitleTexts(const TQueue& list, std::vector<std::u16string>& titles);
  // The collection's name for element 1; "#" + n + " (" + name + ")" for any other.
  std::u16string DefaultTitleText(std::int32_t n, const std::u16string& name);
  // The first title of a new element: "Child: " + its parent's title, or the default title
  // when the parent's title is a placeholder. The title member now held.
  std::int32_t AssignDefaultTitle(std::int32_t n, const std::u16string& name);
  // A title that a better one may replace: empty, beginning "Template:", "Duplicate:",
  // "New:" or "Child:", or a placeholder title.
  bool IsDefaultTitle(std::int32_t n, const std::u16string& title);
  // A folder title ("[12] ...", "[1.2.3] ...") or element n's default title ("#n (...)").
  bool IsPlaceholderTitle(std::int32_t n, const std::u16string& title);
  // Appends the text as a new line of the element's comment, unless the comment holds it.
  void AddComment(std::int32_t n, const std::u16string& text);
  // The element's comment; empty when it has none.
  std::u16string GetCommentText(std::int32_t n);
  // The element's comment becomes the text (its old comment member keeps its other users).
  void SetCommentText(std::int32_t n, const std::u16string& text);

  // The template member; 0 for a deleted element.
  std::int32_t GetTemplate(std::int32_t n);
  void SetTemplate(std::int32_t n, std::int32_t templateMember);
  // Operation 22 imposes the template (0: the element's own) on the element's data and
  // detaches it, 23 detaches it, 24 merges it into the data, 25 appends its components.
  void ApplyTemplateOperation(std::int32_t n, std::int32_t templateMember, std::uint8_t operation);
  // Imposes the template on, or detaches it from, every element that uses it.
  void ImposeOrDetachTemplate(std::int32_t templateMember, bool impose);
  // What the element window shows: the element's own components, its template's, and
  // the two merged.
  void MergeComponentData(std::int32_t n, TComponentData& own, TComponentData& templateData,
                          TComponentData& merged);
  // The question and answer of element n as HTML, from its own and its template's
  // components; both empty for an element beyond the collection, deleted or without
  // components (question_answer.cpp).
  void GetQuestionAndAnswer(std::int32_t n, std::u16string& question, std::u16string& answer);
  // Writes the two texts into element n's question and answer components and saves them;
  // the element window, when it shows n, saves its edits first and shows the new texts.
  void SetQuestionAndAnswer(std::int32_t n, const std::u16string& question, const std::u16string& answer);
  // Replaces a template reference that is missing or deleted by the standard template of
  // the number (or by 0), adding a line to the report; true when it added one.
  bool CheckTemplateName(std::int32_t& templateMember, std::int32_t standard, std::string& report,
                         const std::string& name);
  // Gives the element the template (0: the category's template for the element's type),
  // asking first when the category's Auto-Apply says so.
  void ApplyCategoryTemplate(std::int32_t n, std::int32_t templateMember, const TCategoryRecord& category);
  // Changes the element's type together with its task, statistics and outstanding queues.
  void SetElementType(std::int32_t n, TElementType type, bool ask, bool notify);
  void MakeItem(std::int32_t n);
  void MakeTopic(std::int32_t n);
  void MakeTask(std::int32_t n);
  // Gives the destination a copy of the source's component data (a duplicate).
  void CopyComponentData(std::int32_t source, std::int32_t destination, bool copyTask);
  // The element's hyperlink parameter; 0 without component data.
  std::int32_t GetReference(std::int32_t n);
  // A topic or task without a hyperlink.
  bool IsArticle(std::int32_t n);
  // The characters of the element's own texts, counted into `item` for type Item and
  // into `other` for any other type.
  void GetTextSizes(std::int32_t n, TElementType type, std::int64_t& other, std::int64_t& item);
  // The element's component record holds components (it is longer than 46 bytes).
  bool HasComponents(std::int32_t n);

  // ---- Categories and tasklists (categories.cpp, categories.h) ------------------------------
  // The current category and tasklist are the options "Current Category" and "Current
  // Tasklist" (CollectionOptions()); their records are cached in CategoryCache(). The
  // collection holds the current tasklist's TTasklist; any other tasklist is opened for
  // one operation.

  // The member's name in Windows-1252; category 0 means the current category.
  std::string GetCategoryName(std::int32_t category);
  // The member's name in Windows-1252; tasklist 0 gives the collection's name.
  std::string GetTasklistName(std::int32_t tasklist);
  // The same names whole, as windows and titles show them: the registries keep names
  // that Windows-1252 cannot hold (a collection named in Japanese names its first
  // category after itself).
  std::u16string CategoryTitle(std::int32_t category);
  std::u16string TasklistTitle(std::int32_t tasklist);
  // The element's category member; 0 without component data.
  std::int32_t GetCategory(std::int32_t n);
  // Gives the element the category (0 none), moving it between the user lists.
  void SetCategory(std::int32_t n, std::int32_t category);
  // The forgetting index and ordinal that new elements of the category take; false when
  // its record cannot be had.
  bool GetCategoryDefaults(std::int32_t category, std::uint8_t& forgettingIndex, double& ordinal);
  // Takes the category (being deleted) from every element that has it.
  void RemoveCategoryReferences(std::int32_t category);
  // True when the element is above 0, within the element count and not deleted.
  bool HookExists(std::int32_t n, bool report);
  // The last child in element n's tree node (0 none); 1 when the node cannot be read.
  std::int32_t GetLastChild(std::int32_t n);
  // Mends a category whose root or hook is gone or misplaced or whose templates are
  // missing; true when nothing had to be mended.
  bool VerifyCategory(TCategoryRecord& record, bool report);
  // When the hook holds "Children Limit" children, makes a new hook at the same depth
  // below the root; true when the hook was full.
  bool StartNewCategoryHook(TCategoryRecord& record);
  // Adds depth + 1 nested folders below the folder; the last becomes the hook.
  void FillHookLevels(TCategoryRecord& record, std::int32_t folder, std::int32_t depth);
  // The check and the new hook, with the record written back when either changed it.
  void UpdateCategoryRecord(std::int32_t category, TCategoryRecord& record);

  // Makes the tasklist current and holds its TTasklist (a deleted one gives way to the
  // first tasklist; a name unfit for a file name is renamed).
  void CheckCurrentTasklist(std::int32_t& tasklist, bool refresh);
  // Adds a tasklist of the name and makes it current.
  void CreateTasklist(const std::string& name);
  void ReadCurrentTasklistRecord(TTasklistRecord& record);
  // Clears the record's categories that are deleted, writing a changed record back.
  void VerifyTasklistCategories(std::int32_t tasklist, TTasklistRecord& record);
  // The held TTasklist of the current tasklist; nullptr when none.
  TTasklist* CurrentTasklist() { return currentTasklist_.get(); }
  // Frees the held TTasklist (the collection closes).
  void FreeCurrentTasklist() { currentTasklist_.reset(); }
  // The current tasklist's object, or a temporary one for another tasklist (nullptr on
  // failure); CloseTasklist frees a temporary one only.
  TTasklist* OpenTasklist(std::int32_t tasklist);
  void CloseTasklist(TTasklist* list);
  // The base name of the tasklist's files (see TTasklist); "" for a name unfit for a file
  // name (reported). A tasklist that is not there throws.
  std::string TasklistBaseName(std::int32_t tasklist);
  // The element's task and tasklist (0 and 0 without component data).
  void GetTaskData(std::int32_t n, std::int32_t& task, std::int32_t& tasklist);
  void SetElementTask(std::int32_t n, std::int32_t task, std::int32_t tasklist);
  // A new task for the element in the tasklist; its number (0 on failure).
  std::int32_t AddElementToTasklist(std::int32_t n, std::int32_t tasklist);
  void DeleteElementTask(std::int32_t n);
  // Deletes the element's task, dismisses the element and makes it a topic.
  void CompleteElementTask(std::int32_t n, std::int32_t tasklist, std::int32_t task);
  // Adds a task for the element to the tasklist, its title the description; the task.
  std::int32_t AddTaskForElement(std::int32_t n, std::int32_t tasklist);
  // Moves the element's task with its record to the new tasklist and the element into
  // that tasklist's category; true on success.
  bool ChangeTasklistAffiliation(std::int32_t n, std::int32_t oldTasklist, std::int32_t& task,
                                 std::int32_t newTasklist);
  // Completes the task of every element whose task belongs to the tasklist (being deleted).
  void RemoveTasklistReferences(std::int32_t tasklist);
  // One operation on a task of a tasklist.
  bool ReadTask(std::int32_t tasklist, std::int32_t task, TTaskRecord& record);
  bool TaskExists(std::int32_t tasklist, std::int32_t task);
  // True when the task was in the list's order; appended to it otherwise.
  bool EnsureTaskListed(std::int32_t tasklist, std::int32_t task);
  void DeleteTask(std::int32_t tasklist, std::int32_t task);
  // The task's description member; 0 for tasklist or task 0 and for a deleted member.
  std::int32_t GetTaskDescriptionMember(std::int32_t tasklist, std::int32_t task);
  std::u16string GetTaskDescription(std::int32_t tasklist, std::int32_t task);

  // ---- Folder titles and transplanting (categories.cpp) ---------------------------------------
  // The part of the arrangement of branches in folders that category hooks use.

  // 1 + the number of siblings before the element.
  std::int32_t GetSiblingPosition(std::int32_t n);
  // The folder's position path below the root ("3.2"); a folder with a default title is
  // titled "[" + path + "] " + name.
  void TitleFolder(std::int32_t root, std::int32_t folder, std::string& path, const std::u16string& name);
  // Titles every folder with a default title in the folder's branch by its position.
  void RenameFolders(std::int32_t root, std::int32_t folder, const std::u16string& name);
  // Moves the first `most` children of the source to the end of the target's children.
  void Transplant(std::int32_t source, std::int32_t target, std::int32_t most, bool progress);
  // An element moved out of its category's branch takes the category (0: the current
  // category when it lies below its root, else none).
  void FixCategoryAfterMove(std::int32_t n, std::int32_t category);

  // ---- Arranging a branch in folders (folder_arrangement.cpp) ---------------------------------
  // Spreads the branch's elements over a balanced tree of new dismissed folders with at most
  // `perFolder` children each, titled by position ("[2.3] <root title>"). Folders of an
  // earlier arrangement are emptied and deleted. With `wholeBranches` a moved element keeps
  // its subtree; without, its descendants are moved one by one (the branch is flattened).
  void ArrangeInFolders(std::int32_t root, std::int32_t perFolder, bool wholeBranches);
  // The list's dismissed elements with placeholder titles (folders of earlier arrangements).
  void CollectDispensableFolders(const TQueue& list, TQueue& dispensable);
  void DeleteDispensableFolders(const TQueue& list);
  // Deletes the folder while it has no children, then its parent in turn (never element 1).
  void DeleteEmptyFolders(std::int32_t folder);

 private:
  // DismissElement with the queue changes left to the caller's batch when there is one.
  bool DismissOne(std::int32_t n, TDismissalQueues* queues);
  TDatabaseServices& Hooks();

  bool OpenRecordFile(TRecordFile& file, const char* name, const char* failure, bool& opened);
  void CloseRecordFile(TRecordFile& file, const char* failure, bool opened);
  std::int32_t CountRecords(TRecordFile& file, const std::string& name);
  bool EnsureInfoFolder();

  TDatabaseServices* services_ = nullptr;
  std::string collectionPath_;
  std::string collectionName_;
  std::string knoPath_;
  int knoHandle_ = -1;
  DataRecord data_{};
  // The element record last read or written whole in a batch of the element file, and the
  // file's Writes() then (see ReadElementData).
  struct TLastRecord {
    std::int32_t n = 0;
    std::uint64_t writes = 0;
    TItemInfo record{};
  };
  TLastRecord lastRecord_;
  void KeepLastRecord(std::int32_t n, const TItemInfo& record);
  // The sums of the averages and burdens while BeginAverageSums holds: the count of
  // memorized elements at the outermost begin, and for each average the values added less
  // those removed (in the order of kSummedAverages), for each burden its changes.
  struct TAverageSums {
    int depth = 0;
    double memorized = 0;
    std::array<double, 6> averages{};
    double itemBurden = 0;
    double topicBurden = 0;
  };
  TAverageSums averageSums_;
  // The header as last written to or read from the header file: an operation that
  // changed the in-memory header writes it at its end (FinishStoreOperation).
  DataRecord writtenHeader_{};
  // The day's total of scheduled repetitions as last written to or read from collection.ini:
  // an operation that raised it (memorizing) writes the day's counters at its end.
  std::int32_t writtenMaxOutstanding_ = 0;
  bool recordFilesReadOnly_ = false;
  TRecordFile elementFile_{sizeof(TItemInfo)};
  TRecordFile contentsFile_{sizeof(TContentsNode)};
  TRecordFile workloadFile_{sizeof(TWorkloadRecord)};
  std::int32_t todayCache_ = 0;
  TRecordFile historyFile_{25};  // RepetitionHist.dat: 25-byte repetition records
  std::unique_ptr<TIniFile> collectionIni_;
  // The empty-slot list (a shared_ptr, so that the list is freed with the collection
  // object without the record layer knowing the queue type).
  std::shared_ptr<TQueue> emptySlots_;
  // The current tasklist's files (categories.cpp).
  std::shared_ptr<TTasklist> currentTasklist_;

  // The collection's own objects (queues, registries, optimization record), freed
  // with the object (collection_object.cpp).
  void InitCollectionObject();
  // Frees what an open made and releases the header file and its lock, writing nothing.
  void ReleaseCollection();
  // The journal of the collection's stores (store_journal.h) in `info`: undone at the
  // open when a killed program left it full, then bound for the open collection.
  std::string JournalPath(const std::string& pathWithoutExtension) const;
  bool RecoverJournal(const std::string& pathWithoutExtension);
  // The journal was found at the open: the last use of the collection did not close it.
  bool lastUseInterrupted_ = false;
  void BindJournal();
  // At the end of every operation: writes the queues and the in-memory header that the
  // operation changed.
  void FinishStoreOperation();
  // A write to the collection's files failed: nothing more is written (see
  // ReopenAfterWriteFailure).
  void WriteFailed();
  struct TPartsDeleter {
    void operator()(TCollectionParts* parts) const;
  };
  std::unique_ptr<TCollectionParts, TPartsDeleter> parts_;
  // Shared only so that this header needs no complete type.
  std::shared_ptr<TRandomTest> randomTest_;
  bool collectionOpen_ = false;
  bool silentCreate_ = false;
  // The open being run made the collection's files.
  bool justCreated_ = false;
  bool drillShuffled_ = false;
  TRepetitionPreview preview_;
  bool oldFormat_ = false;
  bool upgradeRefused_ = false;
  bool branchArrangement_ = false;
  TDateTime knoTime_ = 0;
};

// The nesting open/close pairs of the record files as scopes: the file stays open for
// the span of a run of reads and writes, and is closed at the end only when this scope
// opened it.
template <bool (TDatabase::*Open)(bool&), void (TDatabase::*Close)(bool)>
class TRecordFileScope {
 public:
  explicit TRecordFileScope(TDatabase& db) : db_(db) { (db_.*Open)(opened_); }
  ~TRecordFileScope() { (db_.*Close)(opened_); }
  TRecordFileScope(const TRecordFileScope&) = delete;
  TRecordFileScope& operator=(const TRecordFileScope&) = delete;

 private:
  TDatabase& db_;
  bool opened_ = false;
};
using TElementFileScope = TRecordFileScope<&TDatabase::OpenElementFile, &TDatabase::CloseElementFile>;
using TContentsFileScope = TRecordFileScope<&TDatabase::OpenContentsFile, &TDatabase::CloseContentsFile>;
using TWorkloadFileScope = TRecordFileScope<&TDatabase::OpenWorkloadFile, &TDatabase::CloseWorkloadFile>;

// The repetition history file open for a scope (the same rule).
class THistoryScope {
 public:
  explicit THistoryScope(TDatabase& db) : db_(db), opened_(db.OpenHistoryFile()) {}
  ~THistoryScope() { db_.CloseHistoryFile(opened_); }
  THistoryScope(const THistoryScope&) = delete;
  THistoryScope& operator=(const THistoryScope&) = delete;

 private:
  TDatabase& db_;
  bool opened_;
};

}  // namespace qv

