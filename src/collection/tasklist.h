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
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
  // member holding the text (with both its uses, the task's and, when its data names the
  // task, its data's), the element's title becomes the text and the record keeps the
  // member, which is returned (0 on failure: "Cannot write task description: ").
  std::int32_t SetTaskDescription(std::int32_t task, const std::u16string& text);
  // The element of the task at the head of the order list; 0 for an empty list.
  std::int32_t GetFirstTask();
  // Whether the element's stored data names this tasklist's task (it then counts a use of
  // the task's description of its own).
  bool ElementDataNamesTask(std::int32_t element, std::int32_t task);

  // ---- Priorities, edits from text, import, export (tasklist_tools.cpp) ----------------------

  // The task's record with its deadline fields fitted to its deadline type.
  bool ReadTaskFields(std::int32_t task, TTaskRecord& record);
  // The task's priority; a priority of 0 counts as the highest.
  double TaskPriorityAt(std::int32_t task);
  // Sorts the order list by priority, highest first, and saves it.
  void SortByPriority();
  // Sorts, then the element of the first task; 0 for an empty list.
  std::int32_t TopTaskElement();
  // Edits from a typed text (a number, "," read as "."); true when something was written.
  // A new value keeps the stored deadline fields; a new priority scales the value.
  bool SetTaskValue(std::int32_t task, const std::string& text);
  bool SetTaskTime(std::int32_t task, const std::string& text);
  bool SetTaskPriority(std::int32_t task, const std::string& text);

  // Export detail of the HTML form.
  enum TExportDetail : std::uint8_t { edDescriptions = 0, edPriorities = 1, edFull = 2 };
  // Writes the list in order to the file (an existing one is first copied to ".bak"): a
  // line per task (priority, value, time, description), or an HTML page with the detail;
  // UTF-8 in both forms.
  bool ExportTasklist(const std::string& file, bool html, TExportDetail detail);
  // Creates a task element for a description read from an import; its task number or 0.
  using TNewTaskFromText = std::function<std::int32_t(const std::u16string& description, double value, double time)>;
  // Reads the lines "priority value time description" of the file (".txt" tried when it
  // is missing): a description of a task of this list replaces its value and time and
  // clears its deadline, any other becomes a new task through `newTask`. A file that is
  // UTF-8 throughout is read as UTF-8, any other in the 8-bit code page. False when the
  // file cannot be read.
  bool ImportText(const std::string& file, const TNewTaskFromText& newTask, std::int32_t& processed,
                  std::int32_t& created);
  // Compares every task with its element's own task data and reports each that does not
  // match (a deleted element, another tasklist, another task number) to the report file
  // "taskrecov". A task number mismatch is resolved: the task whose element does not name
  // it is deleted. The number of tasks deleted.
  std::int32_t Verify();

 private:
  bool ReadRecord(std::int32_t task, TTaskRecord& record);
  bool WriteRecord(std::int32_t task, const TTaskRecord& record);

  TDatabase& collection_;
  std::string baseName_;
  std::unique_ptr<TQueue> order_;
  TRecordFile file_{sizeof(TTaskRecord)};
};

// One line of a tasklist text, "priority value time description": the first token is
// skipped, the second is the value and the third the time (0 when unreadable); the
// description is the rest of the line trimmed, or the longest token when nothing is left.
void ReadTaskLine(std::string_view line, double& value, double& time, std::string& description);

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
