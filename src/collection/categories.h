// Categories and tasklists in the collection: the current category and tasklist and their
// names, an element's category and task, the check of a category's root and hook, a new
// hook when the hook is full, switching and creating tasklists, moving a task to another
// tasklist, and clearing the references to a category or tasklist that is deleted. The
// operations are members of TDatabase (database.h, section "Categories and tasklists");
// this header holds the names of the current ones and the adapters through which the
// registries reach the collection.
#pragma once

#include <cstdint>
#include <string>

#include "collection/database.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"

namespace qv {

// The names of the current category and the current tasklist.
std::string GetCurrentCategoryName(TDatabase& db);
std::string GetCurrentTasklistName(TDatabase& db);

// What the category and tasklist registries ask of the collection, answered by it (the
// main window's boxes are reached through the collection's window hooks).
class TCollectionCategoryServices final : public TCategoryServices {
 public:
  explicit TCollectionCategoryServices(TDatabase& db) : db_(db) {}
  std::string CollectionName() override;
  bool IsDescendant(std::int32_t element, std::int32_t branch) override;
  void RemoveCategoryReferences(std::int32_t category) override { db_.RemoveCategoryReferences(category); }
  void RemoveTasklistReferences(std::int32_t tasklist) override { db_.RemoveTasklistReferences(tasklist); }
  void ReleaseCurrentTasklist() override { db_.FreeCurrentTasklist(); }
  void CheckCurrentTasklist() override;
  // The main window's boxes, through the collection's window hooks.
  void FillCategoryCombo() override;
  void FillTasklistCombo() override;

 private:
  TDatabase& db_;
};

// What an element's component data asks of the tasklist files, answered by the collection.
class TCollectionTaskHooks final : public TTaskHooks {
 public:
  std::int32_t AddTask(TDatabase& collection, std::int32_t element, std::int32_t tasklist) override {
    return collection.AddTaskForElement(element, tasklist);
  }
  void DeleteTask(TDatabase& collection, std::int32_t tasklist, std::int32_t task) override {
    collection.DeleteTask(tasklist, task);
  }
  std::int32_t GetTaskDescriptionMember(TDatabase& collection, std::int32_t tasklist, std::int32_t task) override {
    return collection.GetTaskDescriptionMember(tasklist, task);
  }
};

}  // namespace qv
