/*
 * Ties a fixed-size binary record to each member of a name registry: member n owns the n-th record
 * of one file beside the registry's folder. The shared base opens that file together with the
 * registry's files, tops it up with default records and copies whole structs in and out;
 * categories and tasklists add their defaults, naming rules and default member. Deleting and
 * renaming also call the installed services, which stand between the registries and the rest of
 * the program. For tasklists the files named after the member are moved or removed too. The
 * current category and tasklist live in the collection options, with copies of category records in
 * a cache that writes must keep in step.
 */
#include "registries/category_registry.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/member_index.h"
#include "registries/registry_internal.h"
#include "registries/unique_names.h"
#include "platform/contained_files.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TSubsetBracket;

namespace {

// Not owned. While it is null, CategoryServices falls back to a built-in default object.
TCategoryServices* gInstalledServices = nullptr;

// The struct's memory image is the file format, so a change to a record's fields, their order or
// their padding changes what existing files mean.
template <class TRecord>
std::string RecordBytes(const TRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof(TRecord));
}

}  // namespace

// ---- Records and program-wide state -------------------------------------------------------

std::string CategoryTemplateName(TRegistry* templates, std::int32_t member) {
  if (member == 0 || templates == nullptr) return "Classic";
  std::int32_t m = member;
  return templates->GetMemberShortText(m);
}

void InitCategoryRecord(TCategoryRecord& record) {
  // Clearing the whole struct first also zeroes fields not named below and the padding, so no
  // stray memory reaches the record file.
  std::memset(&record, 0, sizeof(record));
  record.Root = 1;
  record.Hook = 1;
  record.ItemTemplate = kStandardItemTemplate;
  record.TopicTemplate = kStandardTopicTemplate;
  record.TaskTemplate = kStandardTaskTemplate;
  record.Category = 0;
  record.AutoApply = 1;
  record.ForgettingIndex = 0;
  record.Ordinal = 0.0;
}

void InitTasklistRecord(TTasklistRecord& record) {
  std::memset(&record, 0, sizeof(record));
  // The default depends on the moment: a tasklist record filled in later takes whatever category
  // is current then.
  record.Category = CollectionOptions().currentCategory;
  record.ArchiveCategory = CollectionOptions().currentCategory;
  record.Value = 100.0;
  record.Time = 1.0;
  record.Reserved = 0;
  record.AutoEvaluate = 0;
}

// Built on first use, with both records set to category defaults rather than zeros, so a reader
// that comes before any category is loaded still finds a root of 1 and the standard templates.
TCategoryCache& CategoryCache() {
  static TCategoryCache cache = [] {
    TCategoryCache initial;
    InitCategoryRecord(initial.currentCategory);
    InitCategoryRecord(initial.tasklistCategoryRecord);
    return initial;
  }();
  return cache;
}

// The last part of the collection folder's path: "/data/French" gives "French", and a path without
// a slash is returned whole.
std::string TCategoryServices::CollectionName() {
  const std::string folder = RemoveTrailingBackslash(RegistryHost().CollectionFolder());
  const std::size_t slash = folder.find_last_of('/');
  return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// Without an installed element tree only two facts are known: element 1 is above everything, and
// an element belongs to its own branch. So (7, 1) and (7, 7) are true and (7, 5) is false.
bool TCategoryServices::IsDescendant(std::int32_t element, std::int32_t branch) {
  return branch == 1 || element == branch;
}

TCategoryServices& CategoryServices() {
  static TCategoryServices defaults;
  return gInstalledServices ? *gInstalledServices : defaults;
}

// Returns the earlier services so that a caller can put them back. Nothing is deleted here: the
// installed object must outlive its installation, and null brings back the defaults.
TCategoryServices* InstallCategoryServices(TCategoryServices* services) {
  TCategoryServices* previous = gInstalledServices;
  gInstalledServices = services;
  return previous;
}

std::string TasklistFileBase(const std::string& name) {
  // Only the folder is matched to its spelling on disk; the name is appended as given, without an
  // extension. Callers add the extension and look up the file's own case themselves.
  return ExistingFileCase(RegistryHost().CollectionFolder() + "/tasks") + "/" + name;
}

// Reports the refusal itself, so callers just give up on false.
bool CheckTasklistName(const std::string& name) {
  if (IsValidFileName(name)) return true;
  ReportError("Invalid tasklist name: \"" + name + "\"\r\n" +
              "A tasklist name may not be empty nor contain path separators, \"..\" or control characters");
  return false;
}

// ---- The record file ------------------------------------------------------------------------

TMemberRecordRegistry::TMemberRecordRegistry(TRegistryKind kind, const std::string& baseName, std::string fileName,
                                             std::string word, std::size_t recordSize)
    : TRegistry(kind, baseName), fileName_(std::move(fileName)), word_(std::move(word)), recordSize_(recordSize) {}

TMemberRecordRegistry::~TMemberRecordRegistry() { CloseRecordFile(); }

void TMemberRecordRegistry::OpenFiles(bool& wasClosed) {
  TRegistry::OpenFiles(wasClosed);
  // The record file is opened only on the change from closed to open; nested openings find it open
  // already.
  if (wasClosed) OpenRecordFile();
}

void TMemberRecordRegistry::CloseFiles(bool close) {
  // The member's record goes with the registry's files: one store operation.
  TStoreOperation operation;
  TRegistry::CloseFiles(close);
  if (close) CloseRecordFile();
}

std::string TMemberRecordRegistry::RecordFilePath() const {
  // The record file lies one level above the registry's own folder, beside it rather than in it.
  const std::string folder = std::filesystem::path(RegistryFolder(*this)).parent_path().string();
  return ExistingFileCase(folder + "/" + fileName_);
}

void TMemberRecordRegistry::CreateRecordFile() {
  if (AccessMode() == amRead || !HasFiles()) return;
  const std::string path = RecordFilePath();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return;
  // There is no O_TRUNC, so a file that appears between the test above and this call keeps its
  // contents.
  const int fd = OpenCollectionFile(path, O_WRONLY | O_CREAT, 0666);
  if (fd < 0 || ::close(fd) != 0) ReportRegistryError(*this, "Cannot create " + word_ + " file\r\n" + path);
}

void TMemberRecordRegistry::OpenRecordFile() {
  if (recordFileOpen_ || !HasFiles()) return;
  try {
    const std::string path = RecordFilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      // In read access nothing may be created: the records read as defaults.
      if (AccessMode() == amRead) return;
      CreateRecordFile();
    }
    records_.SetPath(RecordFilePath());
    records_.Open(false);
    if (AccessMode() != amRead) {
      const std::string defaults = DefaultRecordBytes();
      // Tops the file up to one record per member. With 3 records and 5 members, indexes 3 and 4
      // are written, for members 4 and 5. The division drops an incomplete record at the end,
      // which is then overwritten by a whole one.
      for (auto count = static_cast<std::int64_t>(records_.Size() / recordSize_); count < GetMemberCount(); ++count) {
        records_.Write(static_cast<std::size_t>(count) * recordSize_, defaults);
      }
    }
    recordFileOpen_ = true;
  } catch (const std::exception&) {
    // Discarding may throw as well, and that must not hide the report below. The open flag is
    // still false, so later reads find no record and writes throw.
    try {
      records_.Discard();
    } catch (const std::exception&) {
    }
    ReportRegistryError(*this, "Cannot open \\registry\\" + fileName_);
  }
}

void TMemberRecordRegistry::CloseRecordFile() {
  if (!recordFileOpen_) return;
  // Cleared before closing, so a close that fails is reported once and not tried again by the
  // destructor.
  recordFileOpen_ = false;
  try {
    records_.Close();
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot close \\registry\\" + fileName_);
  }
}

std::int64_t TMemberRecordRegistry::RecordCount() const {
  return recordFileOpen_ ? static_cast<std::int64_t>(records_.Size() / recordSize_) : 0;
}

// Records count from 1: with a record size of 16, record 3 starts at byte 32. The caller's buffer
// must hold recordSize_ bytes; it is left untouched when the result is false.
bool TMemberRecordRegistry::ReadRecordBytes(std::int32_t n, void* record) const {
  if (!recordFileOpen_ || n < 1 || n > RecordCount()) return false;
  const auto bytes = records_.Read(static_cast<std::size_t>(n - 1) * recordSize_, recordSize_);
  std::memcpy(record, bytes.data(), recordSize_);
  return true;
}

void TMemberRecordRegistry::WriteRecordBytes(std::int32_t n, const void* record) {
  // Throws instead of reporting: the callers catch it and name the member concerned in their own
  // message.
  if (!recordFileOpen_) throw std::runtime_error("The record file is not open");
  if (n < 1) throw std::out_of_range("Record " + Num(n));
  // Members between the end of the file and this one get the default record, never
  // zero bytes.
  const std::string defaults = DefaultRecordBytes();
  // With 2 records in the file and n = 5, indexes 2 and 3 get defaults, and the record itself then
  // goes to index 4. Records thus stay aligned with member numbers.
  for (std::int64_t count = RecordCount(); count < n - 1; ++count) {
    records_.Write(static_cast<std::size_t>(count) * recordSize_, defaults);
  }
  records_.Write(static_cast<std::size_t>(n - 1) * recordSize_,
                 std::string_view(static_cast<const char*>(record), recordSize_));
}

// ---- Renaming -------------------------------------------------------------------------------

std::int32_t TMemberRecordRegistry::RenameMemberEntry(std::int32_t n, const std::string& text, bool unique) {
  // The qualified call is needed: the derived classes override RenameMember and call this method,
  // so a virtual call would come back here without end.
  return TRegistry::RenameMember(n, text, unique);
}

// ---- Categories -----------------------------------------------------------------------------

TCategoryRegistry::TCategoryRegistry()
    : TMemberRecordRegistry(rkCategory, "category", "category.dat", "category", sizeof(TCategoryRecord)) {
  // Below full access no member can be added.
  if (HasFiles() && !Rebuilding() && SubsetSize(0) == 0 && AccessMode() == amFull) CreateDefaultCategory();
}

std::string TCategoryRegistry::DefaultRecordBytes() const {
  TCategoryRecord record;
  InitCategoryRecord(record);
  return RecordBytes(record);
}

std::int32_t TMemberRecordRegistry::AddRecordMember(const std::string& name, const void* record) {
  return AddRecordMember(Cp1252ToWide(name), record);
}

// Returns the new member's number, or 0 after reporting a failure. The name goes in first because
// its number decides where the record is written, and one bracket spans both steps since the write
// needs the record file open.
std::int32_t TMemberRecordRegistry::AddRecordMember(const std::u16string& name, const void* record) {
  try {
    TFilesBracket files(*this);
    const std::int32_t m = AddText(name);
    if (m == 0) throw std::runtime_error("No member added");
    WriteRecordBytes(m, record);
    return m;
  } catch (const std::exception&) {
    ReportError("Cannot add " + word_ + ": " + WideToUtf8(name));
    return 0;
  }
}

// Changes n to 0 when the member is deleted, so callers must pass a variable they can afford to
// lose. The caller fills the record with defaults beforehand; they stand when there is no record
// to read.
void TMemberRecordRegistry::ReadMemberRecord(std::int32_t& n, void* record) {
  if (CheckPosition(n)) return;
  if (IsDeleted(n)) {
    ReportError(CapitalizeFirst(word_) + " #" + Num(n) + " has been deleted");
    n = 0;
    return;
  }
  try {
    TFilesBracket files(*this);
    // Read into a buffer of its own first, so a failed read cannot leave the caller with a
    // half-changed record.
    std::string read(recordSize_, '\0');
    if (ReadRecordBytes(n, read.data())) std::memcpy(record, read.data(), recordSize_);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot get " + word_ + " " + Num(n));
  }
}

std::int32_t TCategoryRegistry::AddCategory(const TCategoryRecord& record, const std::string& name, bool ask) {
  // A copy, because the uniqueness check may change the name; a false result ends the call with no
  // member added.
  std::string unique = name;
  if (!AskUniqueName(*this, unique, ask)) return 0;
  return AddRecordMember(unique, &record);
}

void TCategoryRegistry::ReadCategory(std::int32_t& n, TCategoryRecord& record) {
  InitCategoryRecord(record);
  ReadMemberRecord(n, &record);
}

void TCategoryRegistry::WriteCategory(std::int32_t n, const TCategoryRecord& record) {
  if (n == 0 || AccessMode() == amRead) return;
  try {
    TFilesBracket files(*this);
    WriteRecordBytes(n, &record);
  } catch (const std::exception&) {
    ReportError("Error writing category\r\nPosition=" + Num(n) +
                "\r\nHook=" + RegistryHost().DescribeElement(record.Hook));
    return;
  }
  // Reached only after a successful write, so the cached copies never run ahead of the file. One
  // category can be both the current one and the tasklist's, hence two separate tests.
  TCategoryCache& cache = CategoryCache();
  if (n == CollectionOptions().currentCategory) cache.currentCategory = record;
  if (n == cache.tasklistCategory) cache.tasklistCategoryRecord = record;
}

bool TCategoryRegistry::ContainsElement(std::int32_t element, std::int32_t category) {
  try {
    TFilesBracket files(*this);
    TCategoryRecord record;
    std::int32_t n = category;
    ReadCategory(n, record);
    // The root itself counts as inside its category, whatever the installed services answer for an
    // element compared with itself.
    return element == record.Root || CategoryServices().IsDescendant(element, record.Root);
  } catch (const std::exception&) {
    ReportError("Error inspecting " + DescribeMember(category));
    return false;
  }
}

void TCategoryRegistry::CreateDefaultCategory() {
  TCategoryRecord record;
  InitCategoryRecord(record);
  // Differs from other new categories, whose default is 1.
  record.AutoApply = 0;
  // Named after the collection with all its letters: the registry keeps names whole.
  std::string name = CategoryServices().CollectionName();
  MakeUniqueName(*this, name);
  // The name is UTF-8 here, so it is widened first; the narrow overload would read its bytes as
  // Windows-1252 and garble accented letters.
  CollectionOptions().currentCategory = AddRecordMember(Utf8ToWide(name), &record);
  CategoryCache().currentCategory = record;
}

void TCategoryRegistry::DeleteMember(std::int32_t n, bool ask) {
  // Below full access nothing is deleted, so no element may lose its category either.
  if (AccessMode() != amFull) return;
  if (CheckPosition(n)) return;
  // The last category left is kept, whichever it is, so a collection always has one to assign.
  if (SubsetSize(0) == 1) {
    ReportError("Cannot delete the default category");
    return;
  }
  // Comes before the deletion, while the member still exists; the combo is filled after it, so
  // that it shows the new state.
  CategoryServices().RemoveCategoryReferences(n);
  TRegistry::DeleteMember(n, ask);
  CategoryServices().FillCategoryCombo();
}

// The caller's flag is ignored: category names are always made unique.
std::int32_t TCategoryRegistry::RenameMember(std::int32_t n, const std::string& name, bool) {
  const std::int32_t result = RenameMemberEntry(n, name, true);
  CategoryServices().FillCategoryCombo();
  return result;
}

// ---- Tasklists ------------------------------------------------------------------------------

namespace {

// Deletes the files of the tasklist of the name; failures are ignored.
void DeleteTasklistFilesNamed(const std::string& name) {
  // The name becomes part of a path, and one with separators or ".." could lead to files outside
  // the tasks folder.
  if (!IsValidFileName(name)) return;
  const std::string base = TasklistFileBase(name);
  for (const char* extension : {".ptr", ".dat", ".txt"}) {
    std::error_code ec;
    std::filesystem::remove(ExistingFileCase(base + extension), ec);
  }
}

}  // namespace

TTasklistRegistry::TTasklistRegistry()
    : TMemberRecordRegistry(rkTasklist, "tasklist", "tasklist.dat", "tasklist", sizeof(TTasklistRecord)) {
  if (HasFiles() && !Rebuilding() && SubsetSize(0) == 0 && AccessMode() == amFull) CreateDefaultTasklist();
}

std::string TTasklistRegistry::DefaultRecordBytes() const {
  TTasklistRecord record;
  InitTasklistRecord(record);
  return RecordBytes(record);
}

std::int32_t TTasklistRegistry::AddTasklist(const TTasklistRecord& record, const std::string& name, bool ask) {
  std::string unique = name;
  if (!AskUniqueName(*this, unique, ask)) return 0;
  // Checked after the uniqueness step, because that step may have changed the name, and the final
  // name is the one that forms file names.
  if (!CheckTasklistName(unique)) return 0;
  return AddRecordMember(unique, &record);
}

void TTasklistRegistry::ReadTasklist(std::int32_t& n, TTasklistRecord& record) {
  InitTasklistRecord(record);
  ReadMemberRecord(n, &record);
}

void TTasklistRegistry::WriteTasklist(std::int32_t n, const TTasklistRecord& record) {
  if (n == 0 || AccessMode() == amRead) return;
  try {
    TFilesBracket files(*this);
    WriteRecordBytes(n, &record);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot write tasklist " + Num(n));
  }
}

// Adds the name only. Its record is the default one that OpenRecordFile writes for members beyond
// the end of the file.
void TTasklistRegistry::CreateDefaultTasklist() { CollectionOptions().currentTasklist = AddText(u"Tasks"); }

void TTasklistRegistry::DeleteTasklistFiles(std::int32_t n) {
  std::int32_t member = n;
  DeleteTasklistFilesNamed(GetMemberRawText(member));
}

void TTasklistRegistry::DeleteMember(std::int32_t n, bool ask) {
  if (AccessMode() != amFull) return;
  if (CheckPosition(n)) return;
  if (n == CollectionOptions().currentTasklist) {
    ReportWarning("Cannot delete current tasklist");
    return;
  }
  std::int32_t member = n;
  // Fetched before the deletion, since the files are found by name and are removed only
  // afterwards.
  const std::string name = GetMemberRawText(member);
  CategoryServices().RemoveTasklistReferences(n);
  TRegistry::DeleteMember(n, ask);
  // The tasks go only with the member: a deletion that was refused keeps them.
  if (IsDeleted(n)) DeleteTasklistFilesNamed(name);
  CategoryServices().FillTasklistCombo();
}

std::int32_t TTasklistRegistry::RenameMember(std::int32_t n, const std::string& name, bool) {
  if (AccessMode() != amFull) return 0;
  if (CheckPosition(n)) return 0;
  const std::string wanted = CapitalizeFirst(TrimMemberName(name));
  if (!CheckTasklistName(wanted)) return 0;
  std::int32_t member = n;
  const std::string oldName = GetMemberRawText(member);
  const std::int32_t result = RenameMemberEntry(n, wanted, true);
  member = n;
  // Read back from the registry rather than taken from the wanted text: making the name unique may
  // have altered it, and the files must follow the name that was stored.
  const std::string newName = GetMemberRawText(member);
  // Must come before the moves, so that the current tasklist is let go while its files change
  // names; CheckCurrentTasklist follows once they are in place.
  CategoryServices().ReleaseCurrentTasklist();
  if (oldName != newName && IsValidFileName(oldName) && IsValidFileName(newName)) {
    for (const char* extension : {".dat", ".ptr"}) {
      const std::string source = ExistingFileCase(TasklistFileBase(oldName) + extension);
      // A tasklist may have no such file yet; then there is nothing to move.
      if (!FileFound(source)) continue;
      // Each file is tried on its own: a failed move is reported, the other file still gets its
      // turn, and the member keeps its new name.
      try {
        MoveOneFile(source, TasklistFileBase(newName) + extension);
      } catch (const std::exception& e) {
        ReportError(e.what());
      }
    }
  }
  CategoryServices().CheckCurrentTasklist();
  return result;
}

}  // namespace qv
