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
#include <memory>
#include <optional>
#include <string>

#include "collection/records.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"
#include "platform/ini_file.h"

namespace qv {

class TDatabase;
class TProgressBox;
class TQueue;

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

  // ---- What the knowledge tree asks of the rest of the program ----------------------------
  // Each default does the least, so that the tree works on the record files alone.

  // The element's title on one line (Windows-1252); "" by default.
  virtual std::string ElementTitle(TDatabase& db, std::int32_t n);
  // Puts the element at the position of the percent in the priority queue.
  virtual void SetPriority(TDatabase& db, std::int32_t n, double percent);
  // Takes the element out of the priority queue; false when it was not there.
  virtual bool RemoveFromPriorityQueue(TDatabase& db, std::int32_t n);
  // The element's category member (0 none), and setting it (moving the element between
  // the categories' user lists).
  virtual std::int32_t GetCategory(TDatabase& db, std::int32_t n);
  virtual void SetCategory(TDatabase& db, std::int32_t n, std::int32_t category);
  // The forgetting index and ordinal (0 = none) that new elements of the category take;
  // false when the category's record cannot be had.
  virtual bool GetCategoryDefaults(TDatabase& db, std::int32_t category, std::uint8_t& forgettingIndex,
                                   double& ordinal);
  // Registers the moment in the activity timeline.
  virtual void UpdateActivityBlock(TDateTime moment);
  // Dismisses the element with everything that goes with it (queues, statistics). By
  // default only its status becomes Dismissed.
  virtual void DismissElement(TDatabase& db, std::int32_t n);
  // Turns the element into a topic. By default its type byte becomes Topic and the
  // header's items count follows.
  virtual void MakeTopic(TDatabase& db, std::int32_t n);
  // For an element with component data: clears its task entry, unregisters it from the
  // registry members its components use and disposes of the components.
  virtual void ReleaseComponents(TDatabase& db, std::int32_t n);
  // Deletes the element's repetition history.
  virtual void DeleteElementHistory(TDatabase& db, std::int32_t n);
  // Takes the element out of the final drill queue.
  virtual void RemoveFromFinalDrill(TDatabase& db, std::int32_t n);
  // Takes a pending element out of the pending queue and the subset learning state.
  virtual void RemoveFromPendingQueue(TDatabase& db, std::int32_t n);
  // Takes a memorized element out of its scheduled day and today's outstanding queues.
  virtual void RemoveFromSchedule(TDatabase& db, std::int32_t n);
  // Takes the element off the users of the member of the registry kind (1 text,
  // 10 template); member 0 is none.
  virtual void RemoveMemberUser(TDatabase& db, std::uint8_t registryKind, std::int32_t member, std::int32_t n);
  // The program-wide change counter of the element operations; nullptr when none.
  virtual std::int32_t* ChangeCounter();
  // The program-wide flags: branches are being arranged in folders; the whole
  // collection is being processed (element operations ask and announce nothing).
  virtual bool ArrangingBranches();
  virtual bool BulkUpdate();
  // Saves the learning queues.
  virtual void SaveQueues(TDatabase& db);
  // Tells the main window that the element changed.
  virtual void ElementChanged(TDatabase& db, std::int32_t n);
  // Refreshes the statistics window.
  virtual void RefreshStatistics(TDatabase& db);

  // ---- What the options file asks of the rest of the program -------------------------------

  // The collection still has to complete its upgrade from an older format.
  virtual bool OldFormat(TDatabase& db);
  // Outstanding elements or final-drill items remain today.
  virtual bool OutstandingOrDrillRemain(TDatabase& db);
  // The main window applies the options it depends on, after they were read.
  virtual void ApplyCollectionOptions(TDatabase& db);
  // A collection whose options were just made: the window layout chosen for new
  // collections becomes its default layout, and the choice is cleared.
  virtual void AdoptLayoutForNewCollection(TDatabase& db);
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
  // Writes the options back (nothing in read access).
  void WriteCollectionOptions();
  // Reads the options from "ks.ini" or "system.ini" and replaces that file by
  // "collection.ini".
  void ReadOldOptionFiles();
  void ReadRegistryWindowPlacement(TIniFile& ini);
  void WriteRegistryWindowPlacement(TIniFile& ini);
  // The open options file; nullptr when none.
  TIniFile* CollectionIni() { return collectionIni_.get(); }
  // Frees the options file object (the collection closes).
  void CloseCollectionIni() { collectionIni_.reset(); }

 private:
  TDatabaseServices& Hooks();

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
  std::unique_ptr<TIniFile> collectionIni_;
};

}  // namespace qv
