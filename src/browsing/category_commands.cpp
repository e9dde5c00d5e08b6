/*
 * Changes the hook or root of the current category, or turns a branch into a new category that
 * becomes the current one. The two changes share one path: read the record, stop if the element
 * already has that role, ask, then write the whole record back. Both keep the hook at the root or
 * below it. Exceptions are reported here and reach the caller as false or 0.
 */
#include "browsing/category_commands.h"

#include <exception>
#include <stdexcept>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/registry_records.h"

namespace qv {

namespace {

// Throws when the registry is absent, so callers need no null check but must call it inside their
// try block. The cast relies on rkCategory naming a TCategoryRegistry.
TCategoryRegistry& Categories(TDatabase& db) {
  TRegistry* registry = db.GetRegistry(rkCategory);
  if (!registry) throw std::runtime_error("No category registry");
  return static_cast<TCategoryRegistry&>(*registry);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A title or a category's name as the questions name them, whole (UTF-8).
std::string TitleOf(TDatabase& db, std::int32_t n) { return WideToUtf8(db.GetTitleText(n)); }
std::string CategoryOf(TDatabase& db, std::int32_t category) { return WideToUtf8(db.CategoryTitle(category)); }

}  // namespace

bool MakeCategoryHook(TDatabase& db, std::int32_t element) {
  try {
    TCategoryRegistry& categories = Categories(db);
    std::int32_t category = CollectionOptions().currentCategory;
    TCategoryRecord record{};
    categories.ReadCategory(category, record);
    if (record.Hook == element) {
      MessageBoxes().MsgDialogInformation("No change");
      return false;
    }
    // The root stays when the new hook is the root itself or lies under it; otherwise the hook's
    // element becomes the root too. With root 10, a hook 25 below it keeps root 10, while a hook
    // 40 in another branch makes the root 40.
    const std::int32_t root =
        element == record.Root || db.IsDescendant(element, record.Root) ? record.Root : element;
    const std::string question = "Change hook?\r\nBranch: " + Quoted(CategoryOf(db, category)) +
                                 "\r\nOld Hook: " + Quoted(TitleOf(db, record.Hook)) +
                                 "\r\nNew Hook: " + Quoted(TitleOf(db, element)) + "\r\nRoot: " + TitleOf(db, root);
    if (AskYesNo(question) != idYes) return false;
    record.Root = root;
    record.Hook = element;
    categories.WriteCategory(category, record);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot change the category hook", &e);
  }
  return false;
}

bool MakeCategoryRoot(TDatabase& db, std::int32_t element) {
  try {
    TCategoryRegistry& categories = Categories(db);
    std::int32_t category = CollectionOptions().currentCategory;
    TCategoryRecord record{};
    categories.ReadCategory(category, record);
    if (record.Root == element) {
      MessageBoxes().MsgDialogInformation("OK");
      return false;
    }
    const std::string question = "Change the root of the default Contents category?\r\nBranch: " +
                                 Quoted(CategoryOf(db, category)) + "\r\nFrom: " +
                                 Quoted(TitleOf(db, record.Root)) + "\r\nTo: " + Quoted(TitleOf(db, element));
    if (AskYesNo(question) != idYes) return false;
    record.Root = element;
    // A hook outside the new root's branch moves to the root. With hook 25, a new root 20 above it
    // leaves the hook alone; a new root 40 elsewhere sets it to 40.
    if (record.Hook != element && !db.IsDescendant(record.Hook, element)) record.Hook = element;
    categories.WriteCategory(category, record);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot change the category root", &e);
  }
  return false;
}

// Gives the new category's number, or 0 after a cancel, a blank name, a failed add or a reported
// exception. The element serves as both root and hook.
std::int32_t ConvertToCategory(TDatabase& db, std::int32_t element) {
  try {
    // Category names are read and shown in the Windows code page (the category lists,
    // the element's category, the tasklists named after them). The box offers the
    // branch's title whole; letters the code page lacks are named and the name asked
    // again, never stored as "?".
    std::string typed = WideToUtf8(ShortenString(db.GetTitleText(element), 50));
    do {
      if (!MessageBoxes().InputLine("New Category", "Input name", typed)) return 0;
    } while (!CodePageKeeps(typed));
    // Trimming comes before the empty test, so a name of blanks ends here with nothing changed.
    std::string name = Trim(Utf8ToCp1252(typed));
    if (name.empty()) return 0;
    if (db.GetTitleText(element).empty()) db.SetTitleText(element, Cp1252ToWide(name));
    TCategoryRecord record{};
    InitCategoryRecord(record);
    record.Root = element;
    record.Hook = element;
    record.ItemTemplate = 13;
    record.TopicTemplate = 11;
    record.TaskTemplate = 11;
    std::string report;
    db.CheckTemplateName(record.ItemTemplate, kStandardItemTemplate, report, "item");
    db.CheckTemplateName(record.TopicTemplate, kStandardTopicTemplate, report, "topic");
    db.CheckTemplateName(record.TaskTemplate, kStandardTaskTemplate, report, "task");
    record.AutoApply = 1;
    record.ForgettingIndex = 10;
    record.Ordinal = 100;
    TCategoryRegistry& categories = Categories(db);
    const std::int32_t category = categories.AddCategory(record, name, false);
    if (category == 0) return 0;
    // The option holds the number and the cache the record, so both are set together to describe
    // the same category.
    CollectionOptions().currentCategory = category;
    CategoryCache().currentCategory = record;
    db.SetCategory(element, category);
    TItemInfo info{};
    // Dismissing is skipped when the element's data cannot be read or its status is already
    // dismissed.
    if (db.ReadElementData(element, info) && info.Status != esDismissed) db.DismissElement(element);
    db.UpdateCategoryRecord(category, record);
    // The combo is refilled last, when the category is already added and current.
    CategoryServices().FillCategoryCombo();
    return category;
  } catch (const std::exception& e) {
    ReportException("Cannot convert the branch into a category", &e);
  }
  return 0;
}

}  // namespace qv
