// One tasklist's files in the collection's `tasks` folder: B.dat, a file of 57-byte task
// records (task n is record n-1), and B.ptr, the order of the list (a subset file of task
// numbers, first the most important). A task number missing from the order list is not
// part of the list. Records are never removed: a deleted task keeps its place with
// element and description 0, so task numbers stay stable.
//
// The collection holds one TTasklist for its current tasklist and opens others for the
// span of one operation. The base name B is the collection folder + "/tasks/" + the
// tasklist's name; whoever builds it checks the name first (CheckTasklistName), since the
// name becomes a file name.
//
// Every operation opens the task file for its duration unless it is open already, so
// operations nest. Reading, writing and checking whole records and opening the file are
// fatal errors on failure; the other operations report and give a neutral result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "collection/database.h"
#include "foundation/binary_records.h"

namespace qv {

class TQueue;

#pragma pack(push, 1)

struct TTaskRecord {
  std::int32_t Element;       // 0: the task element; 0 for a deleted task
  std::int32_t Description;   // 4: text registry member; 0 for a deleted task
  double Added;               // 8: date and time the task was added
  double Reserved;            // 16: written 0, carried along when a record is copied
  double Value;               // 24
  double Time;                // 32: in the unit of the tasklist's default time
  double Deadline;            // 40: 0 none
  std::uint8_t DeadlineType;  // 48: 0 None, 1 Standard, 2 Post-Date, 3 Decline, 4 Post-Decline
  double HalfTime;            // 49: 0 none
};

#pragma pack(pop)

static_assert(sizeof(TTaskRecord) == 57);
static_assert(offsetof(TTaskRecord, Value) == 24 && offsetof(TTaskRecord, DeadlineType) == 48 &&
              offsetof(TTaskRecord, HalfTime) == 49);
static_assert(PackedRecord<TTaskRecord>);

class TTasklist {
 public:
  // Binds the tasklist with base name B of the collection: creates B.dat and B.ptr (and
  // their folder) when B.dat is missing (not in read access), and binds the order list to
  // B.ptr with auto-save. Failure: "Error creating tasklist files:\r\n" + B.
  TTasklist(TDatabase& collection, const std::string& baseName);
  // Saves the order list.
  ~TTasklist();
  TTasklist(const TTasklist&) = delete;
  TTasklist& operator=(const TTasklist&) = delete;

  const std::string& BaseName() const { return baseName_; }
  TDatabase& Collection() const { return collection_; }
  // The order list: task numbers, first the most important.
  TQueue& Order() { return *order_; }

  // Opens B.dat unless open; true when this call opened it. A failure is fatal:
  // "Cannot open files " + B + ".*".
  bool OpenFile();
  // Closes the file when `opened` (the matching open opened it).
  void CloseFile(bool opened);

  // Number of task records (B.dat's size / 57); 0 when it cannot be had.
  std::int32_t RecordCount();
  // True (reported) for task 0 and for a task beyond the last record.
  bool IsInvalidPosition(std::int32_t task);

  // Appends record count + 1 for the element (added now, value, time, the rest 0), puts
  // it at the end of the order list and gives it the description; the new task number,
  // 0 on failure ("Error adding new task\r\n" + description).
  std::int32_t AddTask(std::int32_t element, const std::u16string& description, double value, double time);
  // Takes the task out of the order list and its element off the description member's
  // users, and writes element 0 and description 0 into its record.
  void DeleteTask(std::int32_t task);
  // The whole record; false after a fatal error report (the record then zero).
  bool ReadTask(std::int32_t task, TTaskRecord& record);
  bool WriteTask(std::int32_t task, const TTaskRecord& record);
  // True when the record exists and names an element. Failure (fatal): "Cannot verify task #".
  bool TaskExists(std::int32_t task);
  // The description member of the task; 0 for an invalid position.
  std::int32_t GetDescriptionMember(std::int32_t task);
  // The description's text; "Task" by default. Failure: "Cannot read task description of
  // task #" + task.
  std::u16string GetTaskDescription(std::int32_t task);
  // Gives the task the description (an empty text becomes "-"): the element moves to the
  // member holding the text, the element's title becomes the text and the record keeps
  // the member, which is returned (0 on failure: "Cannot write task description: ").
  std::int32_t SetTaskDescription(std::int32_t task, const std::u16string& text);
  // The element of the task at the head of the order list; 0 for an empty list.
  std::int32_t GetFirstTask();

 private:
  bool ReadRecord(std::int32_t task, TTaskRecord& record);
  bool WriteRecord(std::int32_t task, const TTaskRecord& record);

  TDatabase& collection_;
  std::string baseName_;
  std::unique_ptr<TQueue> order_;
  TRecordFile file_{sizeof(TTaskRecord)};
};

// A tasklist opened for one operation: the current tasklist's object or a temporary one.
class TTasklistUse {
 public:
  TTasklistUse(TDatabase& db, std::int32_t tasklist) : db_(db), list_(db.OpenTasklist(tasklist)) {}
  ~TTasklistUse() { db_.CloseTasklist(list_); }
  TTasklistUse(const TTasklistUse&) = delete;
  TTasklistUse& operator=(const TTasklistUse&) = delete;
  TTasklist& operator*() const {
    if (!list_) throw std::runtime_error("The tasklist cannot be opened");
    return *list_;
  }
  TTasklist* operator->() const { return &**this; }

 private:
  TDatabase& db_;
  TTasklist* list_;
};

}  // namespace qv
