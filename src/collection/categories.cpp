// Categories and tasklists in the collection, and the folder titles and transplanting that
// new category hooks use.
#include "collection/categories.h"
#include "collection/element_release.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "collection/category_moves.h"
#include "collection/tasklist.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/titles.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/registry.h"

namespace qv {

namespace {

std::string Num(long long value) { return std::to_string(value); }

std::string Ansi(const std::u16string& text) { return WideToCp1252(text); }

TCategoryRegistry& Categories(TDatabase& db) {
  TRegistry* registry = db.GetRegistry(rkCategory);
  if (!registry) throw std::runtime_error("No category registry");
  return static_cast<TCategoryRegistry&>(*registry);
}

TTasklistRegistry& Tasklists(TDatabase& db) {
  TRegistry* registry = db.GetRegistry(rkTasklist);
  if (!registry) throw std::runtime_error("No tasklist registry");
  return static_cast<TTasklistRegistry&>(*registry);
}

// A member number that names a live member (checked before the registry is asked, so that
// a stale number is not reported as an access beyond its members).
bool LiveMember(TRegistry& registry, std::int32_t n) {
  return n >= 1 && n <= registry.GetMemberCount() && !registry.IsDeleted(n);
}

// The member's text; empty for a number that names no live member.
std::u16string MemberName(TRegistry& registry, std::int32_t n) {
  if (!LiveMember(registry, n)) return u"";
  return registry.GetMemberText(n);
}

// The first member of the registry's main index; 0 when it has none.
std::int32_t FirstMember(TRegistry& registry) {
  registry.SetSubset(0);
  return registry.SubsetSize(0) > 0 ? registry.GetSubsetMember(1) : 0;
}

// The elements that may refer to a member: its users while it has fewer than 500 uses
// (all of them are then on its user list), else every element of the collection.
class TReferringElements {
 public:
  TReferringElements(TDatabase& db, TRegistry& registry, std::int32_t member)
      : uses_(registry.GetReferenceCount(member)), count_(db.GetElementCount()) {
    scanAll_ = uses_ >= kMaxUsers;
    if (uses_ > 0 && !scanAll_) registry.GetNoOfUser(member, users_, false);
  }
  std::int32_t Uses() const { return uses_; }
  std::int32_t Total() const { return scanAll_ ? count_ : users_.Count(); }
  // Element i of the visit; 0 for one that is not an element of the collection.
  std::int32_t Element(std::int32_t i) const {
    const std::int32_t n = scanAll_ ? i : users_.GetElement(i);
    return n >= 1 && n <= count_ ? n : 0;
  }

 private:
  std::int32_t uses_;
  std::int32_t count_;
  bool scanAll_ = false;
  TQueue users_;
};

}  // namespace

// ---- Names -------------------------------------------------------------------------------------------

std::string GetCurrentCategoryName(TDatabase& db) { return db.GetCategoryName(0); }

std::string GetCurrentTasklistName(TDatabase& db) { return db.GetTasklistName(CollectionOptions().currentTasklist); }

std::u16string TDatabase::CategoryTitle(std::int32_t category) {
  try {
    if (category == 0) category = CollectionOptions().currentCategory;
    return MemberName(Categories(*this), category);
  } catch (const std::exception& e) {
    ReportException("Error checking category name", &e);
    return u"";
  }
}

std::u16string TDatabase::TasklistTitle(std::int32_t tasklist) {
  try {
    if (tasklist == 0) return Utf8ToWide(CollectionName());
    return MemberName(Tasklists(*this), tasklist);
  } catch (const std::exception& e) {
    ReportException("Error checking tasklist name", &e);
    return u"";
  }
}

std::string TDatabase::GetCategoryName(std::int32_t category) { return Ansi(CategoryTitle(category)); }

std::string TDatabase::GetTasklistName(std::int32_t tasklist) { return Ansi(TasklistTitle(tasklist)); }

// ---- An element's category -----------------------------------------------------------------------------

std::int32_t TDatabase::GetCategory(std::int32_t n) {
  TComponentData& data = ComponentData();
  try {
    TDisposeOnExit dispose(data);
    return data.LoadElement(n) ? data.Parameters().Category : 0;
  } catch (const std::exception& e) {
    ReportException("Error getting category data\r\n" + DescribeElement(n), &e);
    return 0;
  }
}

void TDatabase::SetCategory(std::int32_t n, std::int32_t category) {
  TStoreOperation storeOperation;
  TComponentData& data = ComponentData();
  try {
    TDisposeOnExit dispose(data);
    data.LoadElement(n);
    qv::SetCategory(data, category, true);
    if (TComponentData* shown = Hooks().DisplayedComponentData(*this, n)) qv::SetCategory(*shown, category, false);
    data.Save(n);
  } catch (const std::exception& e) {
    ReportException("Error setting category data\r\n" + DescribeElement(n), &e);
  }
}

bool TDatabase::GetCategoryDefaults(std::int32_t category, std::uint8_t& forgettingIndex, double& ordinal) {
  // The defaults are those of the cached record of the current category, and only for a
  // category that the record names as its own.
  const TCategoryRecord& record = CategoryCache().currentCategory;
  if (category == 0 || category != CollectionOptions().currentCategory || record.Category != category) return false;
  forgettingIndex = record.ForgettingIndex;
  ordinal = record.Ordinal;
  return true;
}

void TDatabase::RemoveCategoryReferences(std::int32_t category) {
  try {
    TCategoryRegistry& categories = Categories(*this);
    const TReferringElements elements(*this, categories, category);
    if (elements.Uses() <= 0) return;
    TCurrentProgress progress("Removing " + WideToUtf8(CategoryTitle(category)) + " category references", elements.Total());
    for (std::int32_t i = 1; i <= elements.Total(); ++i) {
      if (i % 100 == 0) progress.Box().ShowDone(i);
      const std::int32_t n = elements.Element(i);
      if (n == 0 || IsDeleted(n) || GetCategory(n) != category) continue;
      SetCategory(n, 0);
    }
  } catch (const std::exception& e) {
    ReportException("Error removing category references", &e);
  }
}

// ---- Checking a category -----------------------------------------------------------------------------

bool TDatabase::HookExists(std::int32_t n, bool report) {
  try {
    if (n > 0 && n <= GetElementCount() && !IsDeleted(n)) return true;
    if (report) ReportError("Hook does not exist #" + Num(n));
    return false;
  } catch (const std::exception& e) {
    ReportException("Error verifying hook at " + DescribeElement(n), &e);
    return false;
  }
}

std::int32_t TDatabase::GetLastChild(std::int32_t n) {
  TContentsNode node{};
  if (ReadNode(n, node)) return node.LastChild;
  ReportError("Cannot locate last child");
  return 1;
}

bool TDatabase::VerifyCategory(TCategoryRecord& record, bool report) {
  std::string note;
  const bool rootExists = HookExists(record.Root, false);
  const bool hookExists = HookExists(record.Hook, false);
  if (!rootExists && !hookExists) {
    record.Root = 1;
    record.Hook = 1;
    note = "Root and hook have been deleted";
  } else if (!rootExists) {
    record.Root = record.Hook == 1 ? 1 : GetParent(record.Hook);
    note = "Root does not exist";
  } else if (!hookExists) {
    const std::int32_t last = GetLastChild(record.Root);
    record.Hook = last > 0 ? last : record.Root;
    note = "Hook does not exist";
  }
  if (record.Hook != record.Root && !IsDescendant(record.Hook, record.Root)) {
    record.Hook = record.Root;
    note = "Hook not a child of root";
  }
  std::int32_t taskTemplate = record.TaskTemplate;
  std::int32_t topicTemplate = record.TopicTemplate;
  std::int32_t itemTemplate = record.ItemTemplate;
  CheckTemplateName(taskTemplate, kStandardTaskTemplate, note, "task");
  CheckTemplateName(topicTemplate, kStandardTopicTemplate, note, "topic");
  CheckTemplateName(itemTemplate, kStandardItemTemplate, note, "item");
  record.TaskTemplate = taskTemplate;
  record.TopicTemplate = topicTemplate;
  record.ItemTemplate = itemTemplate;
  if (note.empty()) return true;
  if (report && !RepairRunning() && !OldFormat()) {
    ReportWarning("Category verification:\r\n" + note + "!" + "\r\n\r\n" + "New category settings:" + "\r\n" +
                  "Category: " + WideToUtf8(CategoryTitle(record.Category)) + "\r\n" + "Root: " + DescribeElement(record.Root) +
                  "\r\n" + "Hook: " + DescribeElement(record.Hook));
  }
  return false;
}

// ---- A new hook when the hook is full ---------------------------------------------------------------------

namespace {

// The category that new folders of the record take: the member the record names as its
// own, else the category of the element they are added under.
std::int32_t FolderCategory(const TCategoryRecord& record) { return record.Category != 0 ? record.Category : -1; }

}  // namespace

bool TDatabase::StartNewCategoryHook(TCategoryRecord& record) {
  try {
    const std::int32_t limit = CollectionOptions().childrenLimit;
    if (GetChildrenCount(record.Hook) < limit) return false;
    // The records of the folders added, moved and titled wait in memory and reach the
    // files together (in the caller's operation).
    TRecordCache records(*this);
    // Up from the hook to the first element with room, at most to the root.
    std::int32_t x = record.Hook;
    std::int32_t depth = 0;
    bool room = false;
    const std::int32_t bound = GetElementCount();
    while (true) {
      if (GetChildrenCount(x) < limit) {
        room = true;
        break;
      }
      if (x == record.Root || x <= 1 || depth > bound) break;
      x = GetParent(x);
      ++depth;
    }
    if (room) {
      FillHookLevels(record, x, depth - 1);
      return true;
    }

    // The root itself is full: its first children move into a new folder, and a second
    // folder with a chain as deep as the old hook becomes the hook.
    const std::int32_t root = x;
    const std::u16string name = CategoryTitle(record.Category);
    std::string path;
    Hooks().CollapseContentsNode(*this, root);
    const std::int32_t first = AddElement(FolderCategory(record), root, etTopic, 0);
    if (first == 0) throw std::runtime_error("No folder added");
    Hooks().DismissElement(*this, first);
    Transplant(root, first, limit, false);
    TitleFolder(root, first, path, name);
    RenameFolders(root, first, name);
    std::int32_t last = AddElement(FolderCategory(record), root, etTopic, 0);
    if (last == 0) throw std::runtime_error("No folder added");
    Hooks().DismissElement(*this, last);
    TitleFolder(root, last, path, name);
    for (std::int32_t i = 0; i < depth; ++i) {
      const std::int32_t folder = AddElement(FolderCategory(record), last, etTopic, 0);
      if (folder == 0) throw std::runtime_error("No folder added");
      Hooks().DismissElement(*this, folder);
      TitleFolder(root, folder, path, name);
      last = folder;
    }
    record.Hook = last;
    Hooks().RebuildContentsChildren(*this, root);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot open a new category hook at " + DescribeElement(record.Hook), &e);
    return false;
  }
}

void TDatabase::FillHookLevels(TCategoryRecord& record, std::int32_t folder, std::int32_t depth) {
  Hooks().CollapseContentsNode(*this, folder);
  const std::u16string name = CategoryTitle(record.Category);
  std::string path;
  std::int32_t last = folder;
  for (std::int32_t i = 0; i <= depth; ++i) {
    const std::int32_t added = AddElement(FolderCategory(record), last, etTopic, 0);
    if (added == 0) break;
    Hooks().DismissElement(*this, added);
    TitleFolder(record.Root, added, path, name);
    last = added;
  }
  if (last != folder) record.Hook = last;
  Hooks().RebuildContentsChildren(*this, folder);
}

void TDatabase::UpdateCategoryRecord(std::int32_t category, TCategoryRecord& record) {
  // A new hook can title thousands of folders anew (every folder of a full root's branch):
  // with the text registry members the new titles name and the category's record, it is
  // one operation, which completes or leaves the old titles.
  TStoreOperation storeOperation;
  try {
    const bool sound = VerifyCategory(record, true);
    const bool renewed = StartNewCategoryHook(record);
    if ((renewed || !sound) && category != 0) Categories(*this).WriteCategory(category, record);
  } catch (const std::exception& e) {
    ReportException("Error updating category", &e);
  }
}

// ---- The current tasklist ----------------------------------------------------------------------------------

void TDatabase::CheckCurrentTasklist(std::int32_t& tasklist, bool refresh) {
  try {
    currentTasklist_.reset();
    CollectionOptions().currentTasklist = tasklist;
    TTasklistRegistry& tasklists = Tasklists(*this);
    if (!LiveMember(tasklists, tasklist)) {
      const std::int32_t first = FirstMember(tasklists);
      if (first == 0) return;
      tasklist = first;
      CollectionOptions().currentTasklist = first;
      ReportError("Current tasklist is marked as deleted\r\nChoosing new tasklist: \r\n\"" + WideToUtf8(TasklistTitle(first)) +
                  "\"");
    }

    // The name becomes the files' name: one that cannot is replaced.
    std::int32_t member = tasklist;
    std::string fileName = tasklists.GetMemberRawText(member);
    if (!IsValidFileName(fileName)) {
      // A collection opened for reading only is not renamed: it goes without a current
      // tasklist until it is opened with full access.
      if (AccessMode() == amRead) return;
      const std::string oldName = WideToUtf8(TasklistTitle(tasklist));
      SetAccessMode(amFull);
      // The registry's own rename: the tasklist's files cannot follow an unfit name, and
      // the tasklist is being made current here already.
      tasklists.TMemberRecordRegistry::RenameMember(tasklist, "Invalid Name", true);
      member = tasklist;
      fileName = tasklists.GetMemberRawText(member);
      ReportError("Tasklist registry renamed\r\nOld name: \"" + oldName + "\"" + "\r\n" + "New name: \"" +
                  WideToUtf8(TasklistTitle(tasklist)) + "\"");
      if (!IsValidFileName(fileName)) throw std::runtime_error("The tasklist cannot be renamed");
    }

    TTasklistRecord record{};
    member = tasklist;
    tasklists.ReadTasklist(member, record);
    VerifyTasklistCategories(tasklist, record);

    TCategoryCache& cache = CategoryCache();
    std::int32_t category = record.Category;
    TCategoryRecord categoryRecord{};
    Categories(*this).ReadCategory(category, categoryRecord);
    cache.tasklistCategory = category;
    cache.tasklistCategoryRecord = categoryRecord;

    currentTasklist_ = std::make_shared<TTasklist>(*this, CollectionFile("tasks/" + fileName));
    if (refresh) Hooks().FillTasklistCombo(*this);
  } catch (const std::exception& e) {
    ReportException("Cannot check current tasklist #" + Num(tasklist), &e);
  }
}

void TDatabase::CreateTasklist(const std::string& name) {
  try {
    TTasklistRecord record{};
    InitTasklistRecord(record);
    std::int32_t tasklist = Tasklists(*this).AddTasklist(record, name, false);
    if (tasklist == 0) throw std::runtime_error("No tasklist added");
    CheckCurrentTasklist(tasklist, false);
    Hooks().FillTasklistCombo(*this);
  } catch (const std::exception& e) {
    ReportException("Error creating new tasklist: " + name, &e);
  }
}

void TDatabase::ReadCurrentTasklistRecord(TTasklistRecord& record) {
  try {
    std::int32_t member = CollectionOptions().currentTasklist;
    Tasklists(*this).ReadTasklist(member, record);
  } catch (const std::exception& e) {
    InitTasklistRecord(record);
    ReportException("Cannot read current tasklist record", &e);
  }
}

void TDatabase::VerifyTasklistCategories(std::int32_t tasklist, TTasklistRecord& record) {
  try {
    TCategoryRegistry& categories = Categories(*this);
    const bool categoryGone = record.Category != 0 && !LiveMember(categories, record.Category);
    const bool archiveGone = record.ArchiveCategory != 0 && !LiveMember(categories, record.ArchiveCategory);
    if (categoryGone) record.Category = 0;
    if (archiveGone) record.ArchiveCategory = 0;
    if (categoryGone || archiveGone) Tasklists(*this).WriteTasklist(tasklist, record);
  } catch (const std::exception& e) {
    ReportException("Cannot verify categories of tasklist #" + Num(tasklist), &e);
  }
}

std::string TDatabase::TasklistBaseName(std::int32_t tasklist) {
  TTasklistRegistry& tasklists = Tasklists(*this);
  if (!LiveMember(tasklists, tasklist)) throw std::runtime_error("No tasklist #" + Num(tasklist));
  std::int32_t member = tasklist;
  const std::string fileName = tasklists.GetMemberRawText(member);
  if (!CheckTasklistName(fileName)) return "";
  return CollectionFile("tasks/" + fileName);
}

TTasklist* TDatabase::OpenTasklist(std::int32_t tasklist) {
  if (currentTasklist_ && tasklist == CollectionOptions().currentTasklist) return currentTasklist_.get();
  try {
    const std::string base = TasklistBaseName(tasklist);
    if (base.empty()) return nullptr;
    return new TTasklist(*this, base);
  } catch (const std::exception& e) {
    ReportException("Error opening a temporary tasklist", &e);
    return nullptr;
  }
}

void TDatabase::CloseTasklist(TTasklist* list) {
  try {
    if (list && list != currentTasklist_.get()) delete list;
  } catch (const std::exception& e) {
    ReportException("Error freeing a temporary tasklist", &e);
  }
}

// ---- One operation on a task -------------------------------------------------------------------------

namespace {

std::string TaskLines(TDatabase& db, std::int32_t tasklist, std::int32_t task) {
  return "\r\nTasklist=" + WideToUtf8(db.TasklistTitle(tasklist)) + "\r\n" + "Task=#" + Num(task);
}

}  // namespace

bool TDatabase::ReadTask(std::int32_t tasklist, std::int32_t task, TTaskRecord& record) {
  record = TTaskRecord{};
  try {
    TTasklistUse list(*this, tasklist);
    return list->ReadTask(task, record);
  } catch (const std::exception& e) {
    ReportException("Error reading task info" + TaskLines(*this, tasklist, task), &e);
    return false;
  }
}

bool TDatabase::TaskExists(std::int32_t tasklist, std::int32_t task) {
  try {
    TTasklistUse list(*this, tasklist);
    return list->TaskExists(task);
  } catch (const std::exception& e) {
    ReportException("Error locating task" + TaskLines(*this, tasklist, task), &e);
    return false;
  }
}

bool TDatabase::EnsureTaskListed(std::int32_t tasklist, std::int32_t task) {
  try {
    TTasklistUse list(*this, tasklist);
    if (list->Order().GetPosition(task) > 0) return true;
    list->Order().AddElement(task, false);
    return false;
  } catch (const std::exception& e) {
    ReportException("Error locating task" + TaskLines(*this, tasklist, task), &e);
    return false;
  }
}

void TDatabase::DeleteTask(std::int32_t tasklist, std::int32_t task) {
  try {
    TTasklistUse list(*this, tasklist);
    list->DeleteTask(task);
  } catch (const std::exception& e) {
    ReportException("Error deleting task" + TaskLines(*this, tasklist, task), &e);
  }
}

std::int32_t TDatabase::GetTaskDescriptionMember(std::int32_t tasklist, std::int32_t task) {
  if (tasklist == 0 || task == 0) return 0;
  try {
    std::int32_t member = 0;
    {
      TTasklistUse list(*this, tasklist);
      member = list->GetDescriptionMember(task);
    }
    TRegistry* texts = GetRegistry(rkText);
    return texts && LiveMember(*texts, member) ? member : 0;
  } catch (const std::exception& e) {
    ReportException("Cannot get task description\r\nTasklist=#" + Num(tasklist) + "\r\n" + "Task=#" + Num(task), &e);
    return 0;
  }
}

std::u16string TDatabase::GetTaskDescription(std::int32_t tasklist, std::int32_t task) {
  std::u16string text = u"#Wrong description#";
  try {
    std::int32_t member = GetTaskDescriptionMember(tasklist, task);
    TRegistry* texts = GetRegistry(rkText);
    if (member > 0 && texts) text = texts->GetMemberText(member);
  } catch (const std::exception& e) {
    ReportException("Cannot get task description", &e);
  }
  return text;
}

std::int32_t TDatabase::AddTaskForElement(std::int32_t n, std::int32_t tasklist) {
  try {
    TTasklistUse list(*this, tasklist);
    const std::int32_t task = list->AddTask(n, GetTitleText(n), 0.1, 0);
    if (task == 0) throw std::runtime_error("No task added");
    return task;
  } catch (const std::exception& e) {
    ReportException("Error adding task\r\nTasklist=" + WideToUtf8(TasklistTitle(tasklist)), &e);
    return 0;
  }
}

// ---- An element's task -----------------------------------------------------------------------------------

void TDatabase::GetTaskData(std::int32_t n, std::int32_t& task, std::int32_t& tasklist) {
  task = 0;
  tasklist = 0;
  TComponentData& data = ComponentData();
  try {
    TDisposeOnExit dispose(data);
    if (!data.LoadElement(n)) return;
    task = data.Parameters().Task;
    tasklist = data.Parameters().Tasklist;
  } catch (const std::exception& e) {
    ReportException("Error getting task data\r\n" + DescribeElement(n), &e);
  }
}

void TDatabase::SetElementTask(std::int32_t n, std::int32_t task, std::int32_t tasklist) {
  TStoreOperation storeOperation;
  TComponentData& data = ComponentData();
  try {
    TDisposeOnExit dispose(data);
    data.LoadElement(n);
    qv::SetTask(data, task, tasklist, true);
    if (TComponentData* shown = Hooks().DisplayedComponentData(*this, n)) qv::SetTask(*shown, task, tasklist, false);
    data.Save(n);
  } catch (const std::exception& e) {
    ReportException("Error setting task data\r\n" + DescribeElement(n), &e);
  }
}

std::int32_t TDatabase::AddElementToTasklist(std::int32_t n, std::int32_t tasklist) {
  TStoreOperation storeOperation;
  TComponentData& data = ComponentData();
  try {
    TDisposeOnExit dispose(data);
    // An element without component data gets its first record with the task.
    data.LoadElement(n);
    const std::int32_t task = qv::AddTask(data, tasklist, true);
    if (task == 0) return 0;
    if (TComponentData* shown = Hooks().DisplayedComponentData(*this, n)) qv::SetTask(*shown, task, tasklist, false);
    data.Save(n);
    return task;
  } catch (const std::exception& e) {
    ReportException("Error adding task to tasklist\r\n" + DescribeElement(n), &e);
    return 0;
  }
}

void TDatabase::DeleteElementTask(std::int32_t n) {
  TStoreOperation storeOperation;
  TComponentData& data = ComponentData();
  try {
    TDisposeOnExit dispose(data);
    if (!data.LoadElement(n)) return;
    qv::ClearTask(data, true);
    if (TComponentData* shown = Hooks().DisplayedComponentData(*this, n)) qv::SetTask(*shown, 0, 0, false);
    data.Save(n);
  } catch (const std::exception& e) {
    ReportException("Error deleting associated task\r\n" + DescribeElement(n), &e);
  }
}

void ReleaseElementComponents(TDatabase& db, std::int32_t n) {
  TStoreOperation storeOperation;
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  if (!data.LoadElement(n)) return;
  // The task first: its description text is found through the task while it exists.
  qv::ClearTask(data, true);
  qv::UnregisterUsers(data);
}

void TDatabase::CompleteElementTask(std::int32_t n, std::int32_t tasklist, std::int32_t task) {
  TStoreOperation storeOperation;
  try {
    DeleteElementTask(n);
    Hooks().DismissElement(*this, n);
    SetElementType(n, etTopic, false, true);
  } catch (const std::exception& e) {
    ReportException("Error deleting task\r\n" + DescribeElement(n) + TaskLines(*this, tasklist, task), &e);
  }
}

bool TDatabase::ChangeTasklistAffiliation(std::int32_t n, std::int32_t oldTasklist, std::int32_t& task,
                                          std::int32_t newTasklist) {
  TStoreOperation storeOperation;
  try {
    const std::int32_t remembered = CollectionOptions().currentTasklist;
    std::int32_t current = oldTasklist;
    CheckCurrentTasklist(current, false);

    TTaskRecord record{};
    if (!ReadTask(oldTasklist, task, record)) throw std::runtime_error("The task cannot be read");
    std::u16string description;
    if (TRegistry* texts = GetRegistry(rkText); texts && LiveMember(*texts, record.Description)) {
      std::int32_t member = record.Description;
      description = texts->GetMemberText(member);
    }
    // The element's data lets go of the old task while it still exists, so that the task's
    // description loses the element's use through the data as well as through the file.
    SetElementTask(n, 0, 0);
    DeleteTask(oldTasklist, task);

    current = newTasklist;
    CheckCurrentTasklist(current, false);
    std::int32_t moved = 0;
    {
      TTasklistUse list(*this, newTasklist);
      moved = list->AddTask(n, description, 1, 1);
      if (moved == 0) throw std::runtime_error("No task added");
      // The task's own record moves with it; only the description member is the new one.
      TTaskRecord added{};
      if (!list->ReadTask(moved, added)) throw std::runtime_error("The new task cannot be read");
      record.Description = added.Description;
      if (!list->WriteTask(moved, record)) throw std::runtime_error("The task cannot be written");
    }
    task = moved;
    SetElementTask(n, moved, newTasklist);

    TTasklistRecord tasklistRecord{};
    std::int32_t member = newTasklist;
    Tasklists(*this).ReadTasklist(member, tasklistRecord);
    if (tasklistRecord.Category != 0) {
      Hooks().MoveElementToCategory(*this, n, tasklistRecord.Category);
      SetCategory(n, tasklistRecord.Category);
    }

    if (CollectionOptions().currentTasklist != remembered) {
      current = remembered;
      CheckCurrentTasklist(current, false);
    }
    return true;
  } catch (const std::exception& e) {
    ReportException("Error changing tasklist affiliation", &e);
    return false;
  }
}

void TDatabase::RemoveTasklistReferences(std::int32_t tasklist) {
  try {
    TTasklistRegistry& tasklists = Tasklists(*this);
    const TReferringElements elements(*this, tasklists, tasklist);
    if (elements.Uses() <= 0) return;
    TCurrentProgress progress("Removing " + WideToUtf8(TasklistTitle(tasklist)) + " tasklist references", elements.Total());
    for (std::int32_t i = 1; i <= elements.Total(); ++i) {
      if (i % 20 == 0) progress.Box().ShowDone(i);
      const std::int32_t n = elements.Element(i);
      if (n == 0 || IsDeleted(n)) continue;
      std::int32_t task = 0;
      std::int32_t owner = 0;
      GetTaskData(n, task, owner);
      if (owner == tasklist) CompleteElementTask(n, tasklist, task);
    }
  } catch (const std::exception& e) {
    ReportException("Error removing tasklist references", &e);
  }
}

// ---- Folder titles and transplanting -----------------------------------------------------------------------

std::int32_t TDatabase::GetSiblingPosition(std::int32_t n) {
  const std::int32_t parent = GetParent(n);
  if (parent == 0) return 1;
  const std::int32_t children = GetChildrenCount(parent);
  std::int32_t position = 1;
  for (std::int32_t x = GetFirstChild(parent); x != n && x != 0 && position <= children; x = GetNextSibling(x)) {
    ++position;
  }
  return position;
}

void TDatabase::TitleFolder(std::int32_t root, std::int32_t folder, std::string& path, const std::u16string& name) {
  path = Num(GetSiblingPosition(folder));
  std::int32_t x = folder;
  const std::int32_t bound = GetElementCount();
  for (std::int32_t depth = 0; depth < bound; ++depth) {
    const std::int32_t parent = GetParent(x);
    if (parent == root || parent <= 1) break;
    path = Num(GetSiblingPosition(parent)) + "." + path;
    x = parent;
  }
  if (IsDefaultTitle(folder, GetTitleText(folder))) SetTitleText(folder, u"[" + Cp1252ToWide(path) + u"] " + name);
}

namespace {

struct TFolderRenaming {
  TDatabase& db;
  std::int32_t root;
  const std::u16string& name;
  TProgressBox* box;
  std::int64_t visited = 0;

  // Counts a visit; false once the user cancelled.
  bool Visit() {
    ++visited;
    if (!box) return true;
    if (visited % 15 == 0) box->ShowDone(visited);
    return !box->Break();
  }

  // Titles the children of the folder and, first, the levels below each; false when
  // cancelled.
  bool RenameLevel(std::int32_t folder) {
    if (!db.HasChildren(folder)) return true;
    std::int32_t child = db.GetFirstChild(folder);
    std::string path;
    db.TitleFolder(root, child, path, name);
    const std::string prefix = path.substr(0, path.size() - 1);
    const std::int32_t children = db.GetChildrenCount(folder);
    for (std::int32_t i = 1; child != 0 && i <= children; ++i) {
      if (!Visit()) return false;
      if (db.HasChildren(child) && !RenameLevel(child)) return false;
      child = db.GetNextSibling(child);
      if (child == 0) break;
      const std::u16string title = db.GetTitleText(child);
      if (!Visit()) return false;
      if (db.IsDefaultTitle(child, title)) {
        db.SetTitleText(child, u"[" + Cp1252ToWide(prefix + Num(i + 1)) + u"] " + name);
        if (box) box->ShowText(WideToUtf8(title));
      }
    }
    return true;
  }
};

}  // namespace

void TDatabase::RenameFolders(std::int32_t root, std::int32_t folder, const std::u16string& name) {
  try {
    TRegistryFilesScope texts(GetRegistry(rkText));
    bool elementsOpened = false;
    bool contentsOpened = false;
    OpenElementFile(elementsOpened);
    OpenContentsFile(contentsOpened);
    std::unique_ptr<TProgressBox> box;
    if (GetDescendantCount(folder) > 50) {
      box = std::make_unique<TProgressBox>();
      box->Start("Renaming folders", GetDescendantCount(folder));
    }
    TFolderRenaming renaming{*this, root, name, box.get()};
    renaming.RenameLevel(folder);
    if (box) box->Finish();
    CloseContentsFile(contentsOpened);
    CloseElementFile(elementsOpened);
  } catch (const std::exception& e) {
    ReportException("Error renaming folders", &e);
  }
}

void TDatabase::Transplant(std::int32_t source, std::int32_t target, std::int32_t most, bool progress) {
  try {
    TQueue children;
    CollectChildren(source, children);
    const std::int32_t count = std::min<std::int32_t>(children.Count(), most);
    std::unique_ptr<TCurrentProgress> box;
    if (progress) box = std::make_unique<TCurrentProgress>("Transplanting elements", count);
    for (std::int32_t i = 1; i <= count; ++i) {
      const std::int32_t n = children.GetElement(i);
      MoveElement(n, target, 0);
      FixCategoryAfterMove(n, 0);
      if (box) box->Box().ShowDone(i);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot transplant items", &e);
  }
}

void TDatabase::FixCategoryAfterMove(std::int32_t n, std::int32_t category) {
  try {
    const std::int32_t own = GetCategory(n);
    if (own == 0) return;
    TCategoryRegistry& categories = Categories(*this);
    if (LiveMember(categories, own)) {
      std::int32_t member = own;
      TCategoryRecord record{};
      categories.ReadCategory(member, record);
      if (n == record.Root || IsDescendant(n, record.Root)) return;
    }
    if (category == 0) {
      const TCategoryRecord& current = CategoryCache().currentCategory;
      if (IsDescendant(n, current.Root)) category = CollectionOptions().currentCategory;
    }
    SetCategory(n, category);
  } catch (const std::exception& e) {
    ReportException("Cannot fix the category of " + DescribeElement(n), &e);
  }
}

// ---- The registries' questions, answered by the collection --------------------------------------------------

std::string TCollectionCategoryServices::CollectionName() { return db_.CollectionName(); }

bool TCollectionCategoryServices::IsDescendant(std::int32_t element, std::int32_t branch) {
  return element == branch || db_.IsDescendant(element, branch);
}

void TCollectionCategoryServices::FillCategoryCombo() {
  if (TDatabaseServices* hooks = db_.InstalledServices()) hooks->ShowCurrentCategory(db_, CollectionOptions().currentCategory);
}

void TCollectionCategoryServices::FillTasklistCombo() {
  if (TDatabaseServices* hooks = db_.InstalledServices()) hooks->FillTasklistCombo(db_);
}

void TCollectionCategoryServices::CheckCurrentTasklist() {
  std::int32_t tasklist = CollectionOptions().currentTasklist;
  db_.CheckCurrentTasklist(tasklist, true);
}

// ---- What categories and tasklists ask of the rest of the program: the defaults ---------------------------

void TDatabaseServices::CollapseContentsNode(TDatabase&, std::int32_t) {}
void TDatabaseServices::RebuildContentsChildren(TDatabase&, std::int32_t) {}
// The element goes into the category's branch (as the last child of its hook) and takes
// the category; the move tells the windows as every move of an element does.
void TDatabaseServices::MoveElementToCategory(TDatabase& db, std::int32_t n, std::int32_t category) {
  qv::MoveElementToCategory(db, n, category, 0, false);
}
void TDatabaseServices::FillTasklistCombo(TDatabase&) {}

}  // namespace qv
