// The collection's own category, task and template services for a test's collection:
// Install() puts them in place, Restore() brings back the ones that were there before.
#pragma once

#include "collection/categories.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/template_registry.h"

namespace qv::test {

class TCollectionServicesInstall {
 public:
  explicit TCollectionServicesInstall(TDatabase& db) : categories_{db}, templates_{db} {}

  void Install() {
    previousCategories_ = InstallCategoryServices(&categories_);
    previousTasks_ = InstallTaskHooks(&tasks_);
    previousTemplates_ = InstallTemplateServices(&templates_);
  }
  void Restore() {
    InstallTemplateServices(previousTemplates_);
    InstallTaskHooks(previousTasks_);
    InstallCategoryServices(previousCategories_);
  }

 private:
  TCollectionCategoryServices categories_;
  TCollectionTaskHooks tasks_;
  TCollectionTemplateServices templates_;
  TCategoryServices* previousCategories_ = nullptr;
  TTaskHooks* previousTasks_ = nullptr;
  TTemplateServices* previousTemplates_ = nullptr;
};

}  // namespace qv::test
