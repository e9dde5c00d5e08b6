// The current category and tasklist of the Tools toolbar (category_selection.h).
#include "shell/category_selection.h"

#include <exception>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "foundation/cp1252.h"
#include "foundation/reporting.h"
#include "registries/category_registry.h"
#include "registries/registry_kinds.h"

namespace qv {

namespace {

// The range is tested before IsDeleted, so a number outside the registry, such as 0 for no choice,
// gives false without the registry being asked about it.
bool Live(TRegistry& registry, std::int32_t n) {
  return n >= 1 && n <= registry.GetMemberCount() && !registry.IsDeleted(n);
}

std::string NameOf(TRegistry& registry, std::int32_t n) {
  std::int32_t member = n;
  return WideToCp1252(registry.GetMemberText(member));
}

// Reads the category's record, lets the collection check it and writes it back when the
// check had to mend it.
TCategoryRecord VerifiedCategory(TDatabase& db, TCategoryRegistry& categories, std::int32_t n) {
  TCategoryRecord record{};
  std::int32_t member = n;
  categories.ReadCategory(member, record);
  // The check works on the record in memory. A false answer means the stored record no longer
  // matches it, so it goes back to the registry before the caller uses it.
  if (!db.VerifyCategory(record, false)) categories.WriteCategory(n, record);
  return record;
}

}  // namespace

TRegistryChoices CategoryChoices(TDatabase& db, std::int32_t member) {
  TRegistryChoices choices;
  try {
    auto* categories = dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
    const std::int32_t current = CollectionOptions().currentCategory;
    // The cached record is reset before the loop and filled again at the current category's turn.
    // If that category has been deleted, the cache is left with a freshly initialised record, not
    // the former one.
    if (member == current) InitCategoryRecord(CategoryCache().currentCategory);
    if (categories != nullptr) {
      TRegistryFilesScope scope(categories);
      for (std::int32_t n = 1; n <= categories->GetMemberCount(); ++n) {
        if (categories->IsDeleted(n)) continue;
        const TCategoryRecord record = VerifiedCategory(db, *categories, n);
        choices.items.push_back({NameOf(*categories, n), n});
        if (n == member) {
          choices.shown = choices.items.back().text;
          choices.selected = n;
        }
        if (n == current) CategoryCache().currentCategory = record;
      }
    }
    // Reached with selected 0 when no live category has the number: member 7 after its deletion
    // shows "#deleted category# (Pos=7)", while 0 shows "None".
    if (choices.selected == 0)
      choices.shown = member != 0 ? "#deleted category# (Pos=" + std::to_string(member) + ")" : "None";
  } catch (const std::exception& e) {
    ReportException("Error setting category combo", &e);
  }
  return choices;
}

TRegistryChoices TasklistChoices(TDatabase& db) {
  TRegistryChoices choices;
  TRegistry* tasklists = db.GetRegistry(rkTasklist);
  if (tasklists == nullptr) return choices;
  // If the current tasklist is no longer live, the list is still filled, but the shown text stays
  // empty and selected stays 0.
  const std::int32_t current = CollectionOptions().currentTasklist;
  TRegistryFilesScope scope(tasklists);
  for (std::int32_t n = 1; n <= tasklists->GetMemberCount(); ++n) {
    if (tasklists->IsDeleted(n)) continue;
    choices.items.push_back({NameOf(*tasklists, n), n});
    if (n == current) {
      choices.shown = choices.items.back().text;
      choices.selected = n;
    }
  }
  return choices;
}

std::int32_t SelectCategory(TDatabase& db, std::int32_t member) {
  auto* categories = dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
  if (categories == nullptr || !Live(*categories, member)) return 0;
  CollectionOptions().currentCategory = member;
  const TCategoryRecord record = VerifiedCategory(db, *categories, member);
  // The option and the cached record are set together, so both describe the same category. The
  // hook below is read from the checked record, after any mending.
  CategoryCache().currentCategory = record;
  return db.GetLastDescendant(record.Hook);
}

bool SelectTasklist(TDatabase& db, std::int32_t member) {
  TRegistry* tasklists = db.GetRegistry(rkTasklist);
  if (tasklists == nullptr || !Live(*tasklists, member)) return false;
  std::int32_t tasklist = member;
  // The check gets a local copy, and the option takes the number as it stands after the check.
  db.CheckCurrentTasklist(tasklist, false);
  CollectionOptions().currentTasklist = tasklist;
  return true;
}

}  // namespace qv
