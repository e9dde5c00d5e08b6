/*
 * Makes a category out of an element that already exists. The two small functions settle and check
 * typed names; the last one titles the element, fills the record around it, adds the member, makes
 * it current and only then dismisses the element and adds the tasklist. An exception on the way is
 * reported and ends in the result 0.
 */
#include "browsing/category_wizard.h"

#include <exception>
#include <stdexcept>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

// Text of nothing but blanks counts as empty too, since it is trimmed first.
std::string WizardCategoryName(const std::string& typed) {
  const std::string name = Trim(typed);
  return name.empty() ? "New category" : name;
}

bool CheckWizardTasklistName(const std::string& name) {
  if (IsValidFileName(name)) return true;
  MessageBoxes().MsgDialogInformation("Tasklist name must be a valid filename\r\nWrong name: " + name);
  return false;
}

std::int32_t CreateWizardCategory(TDatabase& db, std::int32_t root, const std::string& name, TCategoryRecord record,
                                  bool createTasklist, const std::u16string& title) {
  try {
    auto* categories = static_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
    if (categories == nullptr) throw std::runtime_error("No category registry");
    db.SetTitleText(root, title.empty() ? Cp1252ToWide(name) : title);
    record.Root = root;
    record.Hook = root;
    std::string report;
    db.CheckTemplateName(record.ItemTemplate, kStandardItemTemplate, report, "item");
    db.CheckTemplateName(record.TopicTemplate, kStandardTopicTemplate, report, "topic");
    // Tasks are checked against the standard topic template; they have no standard name of their
    // own here.
    db.CheckTemplateName(record.TaskTemplate, kStandardTopicTemplate, report, "task");
    record.Ordinal = 100;
    const std::int32_t category = categories->AddCategory(record, name, false);
    // Leaving here keeps the current category and the element's own category as they were.
    if (category == 0) return 0;
    CollectionOptions().currentCategory = category;
    CategoryCache().currentCategory = record;
    db.SetCategory(root, category);
    db.UpdateCategoryRecord(category, record);
    CategoryServices().FillCategoryCombo();
    // The category's root is a folder, never learned.
    TItemInfo info{};
    // A root that is dismissed already is not dismissed a second time.
    if (db.ReadElementData(root, info) && info.Status != esDismissed) db.DismissElement(root);
    if (createTasklist) db.CreateTasklist(name);
    return category;
  } catch (const std::exception& e) {
    ReportException("Error adding a category", &e);
  }
  return 0;
}

}  // namespace qv
