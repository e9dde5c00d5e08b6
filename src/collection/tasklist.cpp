/*
 * Keeps a tasklist as two files, fixed-size task records and an order list of task numbers, with
 * the description texts held in the collection's text registry. Each operation that touches
 * records opens the record file through a scope guard, so nested calls share the outermost
 * opening. A new task is written as a record, queued, and only then described, because describing
 * reads the record back. Changing a description also moves the element's registry uses and its
 * title, so those must stay in step with the record. Position checks report a bad task number
 * before the whole-record calls would treat it as fatal.
 */
#include "collection/tasklist.h"

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "platform/contained_files.h"

namespace qv {

namespace {

std::string Num(long long value) { return std::to_string(value); }

// Opens the task file for a scope and closes it again when this scope opened it.
class TTaskFileScope {
 public:
  // OpenFile gives true only to the call that really opened the file. An inner scope therefore
  // holds false, and its destructor leaves the file open for the outer one.
  explicit TTaskFileScope(TTasklist& list) : list_(list), opened_(list.OpenFile()) {}
  ~TTaskFileScope() { list_.CloseFile(opened_); }
  TTaskFileScope(const TTaskFileScope&) = delete;
  TTaskFileScope& operator=(const TTaskFileScope&) = delete;

 private:
  TTasklist& list_;
  bool opened_;
};

bool MakeEmptyFile(const std::string& path) {
  // O_TRUNC empties a file that already exists, so call this only where the old content may go.
  const int fd = OpenCollectionFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  return fd >= 0 && ::close(fd) == 0;
}

}  // namespace

TTasklist::TTasklist(TDatabase& collection, const std::string& baseName)
    : collection_(collection), baseName_(baseName) {
  // Only the record file is tested, but both are made: an order list left without its records
  // would hold numbers that name nothing. In read access neither is created.
  if (!FileFound(baseName_ + ".dat") && AccessMode() != amRead) {
    try {
      const std::string folder = std::filesystem::path(baseName_).parent_path().string();
      if (!CreateDirectoryPath(folder)) throw std::runtime_error("Cannot make " + folder);
      if (!MakeEmptyFile(baseName_ + ".dat") || !MakeEmptyFile(baseName_ + ".ptr")) {
        throw std::runtime_error("Cannot create the files");
      }
    } catch (const std::exception& e) {
      ReportException("Error creating tasklist files:\r\n" + baseName_, &e);
    }
  }
  // Bound after the creation step, and also when that step failed and was reported, so order_ is
  // set for the other methods.
  order_ = std::make_unique<TQueue>(baseName_ + ".ptr", true);
}

TTasklist::~TTasklist() {
  if (file_.IsOpen()) file_.Close();
  if (order_ && order_->IsAutoSave()) order_->Save();
}

bool TTasklist::OpenFile() {
  // False means either "already open" or "could not open", so callers test file_.IsOpen()
  // afterwards instead of this result.
  if (file_.IsOpen()) return false;
  const bool readOnly = AccessMode() == amRead || collection_.RecordFilesReadOnly();
  if (file_.Open(baseName_ + ".dat", readOnly)) return true;
  FatalError("Cannot open files " + baseName_ + ".*\r\n" + file_.LastError());
  return false;
}

void TTasklist::CloseFile(bool opened) {
  if (!opened || !file_.IsOpen()) return;
  if (!file_.Close()) ReportError("Cannot close files " + baseName_ + ".*");
}

std::int32_t TTasklist::RecordCount() {
  TTaskFileScope scope(*this);
  if (!file_.IsOpen()) return 0;
  const std::int64_t count = file_.RecordCount();
  // A negative count signals failure. Turned into 0, it makes IsInvalidPosition reject every task
  // number.
  return count < 0 ? 0 : static_cast<std::int32_t>(count);
}

bool TTasklist::IsInvalidPosition(std::int32_t task) {
  if (task == 0) {
    ReportError("Cannot access task at position #0");
    return true;
  }
  // Valid numbers run from 1 to the record count: with 12 records, 12 passes and 13 is reported.
  const std::int32_t count = RecordCount();
  if (task < 0 || task > count) {
    ReportError("Task position beyond the end of taskinfo file\r\nPosition: #" + Num(task) + "\r\n" +
                "File size: " + Num(count));
    return true;
  }
  return false;
}

bool TTasklist::ReadRecord(std::int32_t task, TTaskRecord& record) {
  record = TTaskRecord{};
  TTaskFileScope scope(*this);
  // Task numbers start at 1 and file records at 0, so task 1 is record 0. The subtraction is done
  // in 64 bits so that it cannot overflow.
  return file_.IsOpen() && file_.ReadRecord(std::int64_t{task} - 1, record);
}

bool TTasklist::WriteRecord(std::int32_t task, const TTaskRecord& record) {
  TTaskFileScope scope(*this);
  return file_.IsOpen() && file_.WriteRecord(std::int64_t{task} - 1, record);
}

bool TTasklist::ReadTask(std::int32_t task, TTaskRecord& record) {
  if (ReadRecord(task, record)) return true;
  // Zeroed again, since a failed read may have filled part of the record and callers go on to test
  // its fields.
  record = TTaskRecord{};
  FatalError("Cannot read task #" + Num(task) + " of " + baseName_ + "\r\n" + file_.LastError());
  return false;
}

bool TTasklist::WriteTask(std::int32_t task, const TTaskRecord& record) {
  TStoreOperation operation;
  // The test on the task number keeps 0 from becoming record index -1.
  if (task >= 1 && WriteRecord(task, record)) return true;
  FatalError("Cannot write task #" + Num(task) + " of " + baseName_ + "\r\n" + file_.LastError());
  return false;
}

bool TTasklist::TaskExists(std::int32_t task) {
  TTaskFileScope scope(*this);
  if (!file_.IsOpen()) return false;
  const std::int64_t count = file_.RecordCount();
  TTaskRecord record{};
  // A number outside the file is no error here and simply gives false. The record is read only
  // when the number is in range, and only a failed count or read is fatal.
  if (count < 0 || (task >= 1 && task <= count && !file_.ReadRecord(std::int64_t{task} - 1, record))) {
    FatalError("Cannot verify task #" + Num(task) + "\r\n" + file_.LastError());
    return false;
  }
  return task >= 1 && task <= count && record.Element != 0;
}

std::int32_t TTasklist::AddTask(std::int32_t element, const std::u16string& description, double value, double time) {
  try {
    // The task's record, its place in the order and its description: one store operation.
    TStoreOperation operation;
    TTaskFileScope scope(*this);
    if (!file_.IsOpen()) throw std::runtime_error("The task file is not open");
    const std::int64_t count = file_.RecordCount();
    if (count < 0) throw std::runtime_error(file_.LastError());
    // With 12 records the new task is number 13, written at index 12. The guard above keeps the
    // file open from the count to the write.
    const auto task = static_cast<std::int32_t>(count + 1);
    TTaskRecord record{};
    record.Element = element;
    record.Added = Now();
    record.Value = value;
    record.Time = time;
    // Must come before the two calls below: SetTaskDescription checks the position against the
    // record count and reads this record. A failed write throws before the number enters the order
    // list.
    if (!file_.WriteRecord(count, record)) throw std::runtime_error(file_.LastError());
    order_->AddElement(task, false);
    SetTaskDescription(task, description);
    return task;
  } catch (const std::exception& e) {
    ReportException("Error adding new task\r\n" + WideToUtf8(description), &e);
    return 0;
  }
}

void TTasklist::DeleteTask(std::int32_t task) {
  if (IsInvalidPosition(task)) return;
  TStoreOperation operation;
  TTaskFileScope scope(*this);
  TTaskRecord record{};
  if (!ReadTask(task, record)) return;
  order_->RemoveElement(task);
  if (TRegistry* texts = collection_.GetRegistry(rkText)) {
    // The registry call gets a copy, so the record's own field stays as read.
    std::int32_t member = record.Description;
    texts->RemoveMemberUser(member, record.Element);
  }
  // Cleared only now because the registry call above needs the old element and description. An
  // element of 0 is also what makes TaskExists answer false.
  record.Element = 0;
  record.Description = 0;
  WriteTask(task, record);
}

std::int32_t TTasklist::GetDescriptionMember(std::int32_t task) {
  // Checked first so that a bad number is reported and gives 0 instead of reaching the fatal error
  // in ReadTask.
  if (IsInvalidPosition(task)) return 0;
  TTaskRecord record{};
  return ReadTask(task, record) ? record.Description : 0;
}

std::u16string TTasklist::GetTaskDescription(std::int32_t task) {
  // The answer for every early return below, and also when reading the member's text throws.
  std::u16string text = u"Task";
  try {
    if (IsInvalidPosition(task)) return text;
    TTaskFileScope scope(*this);
    TTaskRecord record{};
    if (!ReadTask(task, record)) return text;
    TRegistry* texts = collection_.GetRegistry(rkText);
    if (!texts || record.Description == 0) return text;
    std::int32_t member = record.Description;
    // The call may change `member`; comparing it with the record's number shows whether the
    // description has moved.
    text = texts->GetMemberText(member);
    // A description that was merged into another member follows it; the record follows
    // too where the collection may be written (in read access the task file is read-only,
    // and a failed write would be a fatal error for a mere reading).
    if (member != record.Description && AccessMode() != amRead && !collection_.RecordFilesReadOnly()) {
      record.Description = member;
      WriteTask(task, record);
      ReportWarning("Modifying task description\r\nNew description: " + WideToUtf8(text) + "\r\n" +
                    "New description pointer: " + Num(member));
    }
  } catch (const std::exception& e) {
    ReportException("Cannot read task description of task #" + Num(task), &e);
  }
  return text;
}

std::int32_t TTasklist::SetTaskDescription(std::int32_t task, const std::u16string& text) {
  const std::u16string description = text.empty() ? u"-" : text;
  try {
    if (IsInvalidPosition(task)) return 0;
    TStoreOperation operation;
    TTaskFileScope scope(*this);
    TTaskRecord record{};
    if (!ReadTask(task, record)) return 0;
    TRegistry* texts = collection_.GetRegistry(rkText);
    if (!texts) throw std::runtime_error("No text registry");
    const std::int32_t old = record.Description;
    // Moves one use of the element from the old member to the one holding the text. The old number
    // was saved first, as the second use below still has to leave it.
    record.Description = texts->ChangeUserText(old, description, record.Element);
    // The element is a user of the description twice: on the task's account (moved above)
    // and on its own data's, which names the task. That use moves in the same operation,
    // joining the new member before it leaves the old one.
    if (record.Description != old && ElementDataNamesTask(record.Element, task)) {
      std::int32_t joined = record.Description;
      texts->AddMemberUser(joined, record.Element);
      std::int32_t left = old;
      texts->RemoveMemberUser(left, record.Element);
    }
    // Compared in one-line form, so a title that already matches is not written again.
    if (record.Element > 0 && collection_.GetTitleText(record.Element) != OneLineWideText(description)) {
      collection_.SetTitleText(record.Element, description);
    }
    // Written last, so an exception in the registry or title calls leaves the stored record naming
    // its old member.
    if (!WriteTask(task, record)) return 0;
    return record.Description;
  } catch (const std::exception& e) {
    ReportException("Cannot write task description: " + WideToUtf8(description), &e);
    return 0;
  }
}

bool TTasklist::ElementDataNamesTask(std::int32_t element, std::int32_t task) {
  if (element <= 0) return false;
  // A data object of its own: the collection's shared one may be in use by the caller
  // (a task being added is given its description while that data is loaded).
  TComponentData data(collection_);
  // Releases the data on every way out, including the early returns.
  TDisposeOnExit dispose(data);
  if (!data.LoadElement(element)) return false;
  const TElementParameters& p = data.Parameters();
  // The number alone is not enough, since each tasklist counts its tasks from 1; the base name
  // below settles which list is meant.
  if (p.Task != task || p.Tasklist <= 0) return false;
  try {
    return collection_.TasklistBaseName(p.Tasklist) == baseName_;
  } catch (const std::exception&) {
    // A tasklist that is gone names no task of this one.
    return false;
  }
}

std::int32_t TTasklist::GetFirstTask() {
  const std::int32_t task = order_->PeekFirst();
  // An empty order list ends here, before the position check could report an error for it.
  if (task < 1) return 0;
  TTaskRecord record{};
  // The order list is a separate file, so its head is checked against the record count before it
  // is read.
  if (IsInvalidPosition(task) || !ReadTask(task, record)) return 0;
  return record.Element;
}

}  // namespace qv
