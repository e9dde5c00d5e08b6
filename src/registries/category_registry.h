// The category and tasklist registries (kinds 16 and 17). Their members' names live in
// the usual registry files; each member also has a fixed-size record in a file of its
// own in the collection's registry folder, `category.dat` (43 bytes) or `tasklist.dat`
// (29 bytes), member n at record n-1. The record file is opened and closed together
// with the registry files, and opening it appends default records until it holds one
// per member, so a member added by any path has a record once the files open again.
//
// A category is a branch of the knowledge tree with defaults for the elements added to
// it; a tasklist is a named list of tasks whose tasks live in the files <name>.dat,
// <name>.ptr (and perhaps <name>.txt) of the collection's tasks folder. Tasklist names
// therefore become file names: a name that is empty, holds a path separator or a control
// character, or is "." or "..", is refused.
//
// What these registries need of the collection (references of elements, the knowledge
// tree, the held tasklist) and of the main window (its category and tasklist boxes) goes
// through TCategoryServices, which the collection installs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "registries/registry.h"
#include "registries/registry_file.h"

namespace qv {

#pragma pack(push, 1)

// One record of category.dat.
struct TCategoryRecord {
  std::int32_t Root;             // 0: the element at the top of the category's branch
  std::int32_t Hook;             // 4: the element under which new elements are added
  std::int32_t ItemTemplate;     // 8: template member for new items (0 = none)
  std::int32_t TopicTemplate;    // 12: template member for new topics
  std::int32_t TaskTemplate;     // 16: template member for new tasks
  std::int32_t Category;         // 20: written 0; compared by the collection when it adds elements
  std::uint8_t AutoApply;        // 24: 0 off, 1 undecided, 2 on
  std::uint8_t ForgettingIndex;  // 25: percent; 0 = the collection's default
  double Ordinal;                // 26: ordinal of new elements; 0 = none
  std::uint8_t Reserved[9];      // 34: not interpreted; zero in new records
};
static_assert(sizeof(TCategoryRecord) == 43, "TCategoryRecord is 43 bytes");

// One record of tasklist.dat.
struct TTasklistRecord {
  std::int32_t Category;         // 0: category member of the tasklist's task elements
  std::int32_t ArchiveCategory;  // 4: category member to which dismissed tasks move
  double Value;                  // 8: default value of a new task
  double Time;                   // 16: default time of a new task
  std::int32_t Reserved;         // 24: written 0; not interpreted
  std::uint8_t AutoEvaluate;     // 28
};
static_assert(sizeof(TTasklistRecord) == 29, "TTasklistRecord is 29 bytes");

#pragma pack(pop)

// The standard templates that a new category gives its elements.
constexpr std::int32_t kStandardItemTemplate = 13;   // "Item"
constexpr std::int32_t kStandardTopicTemplate = 11;  // "Article"
constexpr std::int32_t kStandardTaskTemplate = 6;    // "Task"

// Root 1, hook 1, templates 13, 11 and 6, Auto-Apply 1 (undecided), everything else 0.
void InitCategoryRecord(TCategoryRecord& record);
// The name a category shows for one of its templates: the template member's short text,
// "Classic" for none.
std::string CategoryTemplateName(TRegistry* templates, std::int32_t member);
// Category and archive category: the current category; value 100, time 1; the rest 0.
void InitTasklistRecord(TTasklistRecord& record);

// The cached records that the collection keeps beside its current category and current
// tasklist (their member numbers are the collection's options "Current Category" and
// "Current Tasklist"): the current category's record, and the category of the current
// tasklist with its record. WriteCategory keeps them up to date.
struct TCategoryCache {
  TCategoryRecord currentCategory{};
  std::int32_t tasklistCategory = 0;
  TCategoryRecord tasklistCategoryRecord{};
};
TCategoryCache& CategoryCache();

// What the category and tasklist registries ask of the collection and the main window.
// The defaults do the least: no element refers to anything, and the knowledge tree is
// the root alone.
class TCategoryServices {
 public:
  virtual ~TCategoryServices() = default;
  // The collection's name (UTF-8): by default the last part of the collection folder.
  virtual std::string CollectionName();
  // Whether the element lies in the branch (true for the branch's own root and for
  // every element in the branch of element 1).
  virtual bool IsDescendant(std::int32_t element, std::int32_t branch);
  // Clear the category, or the tasklist's tasks, of every element that refers to it,
  // under a progress box "Removing <name> category references" (tasklist references).
  virtual void RemoveCategoryReferences(std::int32_t category) {}
  virtual void RemoveTasklistReferences(std::int32_t tasklist) {}
  // Refill the main window's category box (the current category selected) and its
  // tasklist box (the current tasklist selected).
  virtual void FillCategoryCombo() {}
  virtual void FillTasklistCombo() {}
  // Release the tasklist object that the collection holds for its current tasklist, and
  // validate the current tasklist and open its object again.
  virtual void ReleaseCurrentTasklist() {}
  virtual void CheckCurrentTasklist() {}
};

TCategoryServices& CategoryServices();
// Installs `services` (not owned; nullptr restores the defaults); returns the previous.
TCategoryServices* InstallCategoryServices(TCategoryServices* services);

// A registry whose members each have a fixed-size record in a file of the registry
// folder (member n at record n-1): the category and tasklist registries.
class TMemberRecordRegistry : public TRegistry {
 public:
  ~TMemberRecordRegistry() override;

  // The base open, then the record file's open when the base opened the files.
  void OpenFiles(bool& wasClosed) override;
  // The base close, then the record file's close when the files were to be closed.
  void CloseFiles(bool close) override;

  // Opens the record file unless open: creates it when missing and appends default
  // records until it holds one per member (nothing is created or appended in read
  // access). Failure: "Cannot open \registry\<file>"; the file then stays closed.
  void OpenRecordFile();
  // Failure: "Cannot close \registry\<file>".
  void CloseRecordFile();
  // Creates an empty record file when none exists (not in read access).
  // Failure: "Cannot create <word> file" + CR LF + the path.
  void CreateRecordFile();
  bool RecordFileOpen() const { return recordFileOpen_; }
  std::string RecordFilePath() const;
  // Records in the file (the file must be open; 0 otherwise).
  std::int64_t RecordCount() const;

 protected:
  // `fileName` e.g. "category.dat"; `word` e.g. "category", for the messages.
  TMemberRecordRegistry(TRegistryKind kind, const std::string& baseName, std::string fileName, std::string word,
                        std::size_t recordSize);
  // The bytes of the record that new members get.
  virtual std::string DefaultRecordBytes() const = 0;

  // Adds a member named `name` (Windows-1252, already made unique) holding the record; 0
  // and the report "Cannot add <word>: " + name when it could not be added.
  std::int32_t AddRecordMember(const std::string& name, const void* record);
  std::int32_t AddRecordMember(const std::u16string& name, const void* record);
  // Reads the member's record into `record` (left as the caller initialised it when the
  // file holds none). A deleted member reports "<Word> #n has been deleted" and n
  // becomes 0; a failure reports "Cannot get <word> n".
  void ReadMemberRecord(std::int32_t& n, void* record);

  // Copies record n-1 into `record` (recordSize bytes); false when the file is not open
  // or holds no such record. Throws on a read failure.
  bool ReadRecordBytes(std::int32_t n, void* record) const;
  // Writes record n-1, appending default records first up to it. Throws when the file is
  // not open or the write fails.
  void WriteRecordBytes(std::int32_t n, const void* record);

  // The registry's own rename, which the overrides of RenameMember build on.
  std::int32_t RenameMemberEntry(std::int32_t n, const std::string& text, bool unique);

 private:

  TRegistryFile records_;
  bool recordFileOpen_ = false;
  std::string fileName_;
  std::string word_;
  std::size_t recordSize_;
};

class TCategoryRegistry : public TMemberRecordRegistry {
 public:
  // Kind 16, "category"; a new registry (main index empty, not rebuilding, full access)
  // gets the default category.
  TCategoryRegistry();

  // Adds a member of the name (made unique; with `ask` the user may edit it first) with
  // the record; 0 when the name was refused or the member could not be added
  // ("Cannot add category: " + name).
  std::int32_t AddCategory(const TCategoryRecord& record, const std::string& name, bool ask);
  // The member's record; the defaults for 0, for a number out of range (reported, n := 0)
  // and for a deleted member ("Category #n has been deleted", n := 0).
  void ReadCategory(std::int32_t& n, TCategoryRecord& record);
  // Writes the record (nothing for 0, nothing in read access) and refreshes the cached
  // records of the current category and of the current tasklist's category.
  void WriteCategory(std::int32_t n, const TCategoryRecord& record);
  // True when the element is the category's root or lies in its branch.
  bool ContainsElement(std::int32_t element, std::int32_t category);
  // Adds the category named after the collection (Auto-Apply off), which becomes the
  // current category, its record the cached current category record.
  void CreateDefaultCategory();

  // Refuses to delete the only category ("Cannot delete the default category"); else
  // clears the category of its elements, deletes the member and refills the category box.
  void DeleteMember(std::int32_t n, bool ask) override;
  // The registry's rename with a unique name, then the category box refilled.
  std::int32_t RenameMember(std::int32_t n, const std::string& name, bool unique) override;

 protected:
  std::string DefaultRecordBytes() const override;
};

class TTasklistRegistry : public TMemberRecordRegistry {
 public:
  // Kind 17, "tasklist"; a new registry (main index empty, not rebuilding, full access)
  // gets the default tasklist "Tasks".
  TTasklistRegistry();

  // As AddCategory ("Cannot add tasklist: " + name); a name unfit for a file name is
  // refused with a message.
  std::int32_t AddTasklist(const TTasklistRecord& record, const std::string& name, bool ask);
  // As ReadCategory ("Tasklist #n has been deleted").
  void ReadTasklist(std::int32_t& n, TTasklistRecord& record);
  // Nothing for 0 and in read access. Failure: "Cannot write tasklist " + n.
  void WriteTasklist(std::int32_t n, const TTasklistRecord& record);
  // Adds the tasklist "Tasks", which becomes the current tasklist.
  void CreateDefaultTasklist();
  // Deletes <name>.ptr, <name>.dat and <name>.txt in the collection's tasks folder;
  // failures are ignored, and a name unfit for a file name touches no file.
  void DeleteTasklistFiles(std::int32_t n);

  // Refuses to delete the current tasklist ("Cannot delete current tasklist"); else
  // clears the tasks of its elements, deletes the member, then its files, and refills
  // the tasklist box.
  void DeleteMember(std::int32_t n, bool ask) override;
  // Renames to the name with only its first letter upper case (made unique), moves the
  // tasklist's .dat and .ptr files to the new name and has the collection reopen its
  // current tasklist. A name unfit for a file name is refused with a message (result 0).
  std::int32_t RenameMember(std::int32_t n, const std::string& name, bool unique) override;

 protected:
  std::string DefaultRecordBytes() const override;
};

// The path of a tasklist's files without extension: the collection's tasks folder and
// the name.
std::string TasklistFileBase(const std::string& name);
// True for a tasklist name that can be a file name; otherwise reports
// "Invalid tasklist name: " with the name and why, and gives false.
bool CheckTasklistName(const std::string& name);

}  // namespace qv
