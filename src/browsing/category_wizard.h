// What the category and tasklist wizard does when it is finished: the new category's
// record (root and hook its new root element, the templates checked against the standard
// ones, ordinal 100), the category member made current and given to the root element,
// which is dismissed so that it is never learned, and optionally a tasklist of the same
// name. The wizard window (browsing/forms/category_wizard.h) makes the root element in
// the knowledge tree and calls this.
#pragma once

#include <cstdint>
#include <string>

#include "registries/category_registry.h"

namespace qv {

class TDatabase;

// The name the wizard gives the category: the typed name, "New category" when empty.
std::string WizardCategoryName(const std::string& typed);
// A tasklist is named like a file of the tasks folder: an unfit name is refused with
// "Tasklist name must be a valid filename" and "Wrong name: " + the name.
bool CheckWizardTasklistName(const std::string& name);
// Makes the category from the working record with the element as its root; the root is
// titled with the title (the name as typed, every letter kept; the name when empty). The
// new category's member, 0 when it could not be added.
std::int32_t CreateWizardCategory(TDatabase& db, std::int32_t root, const std::string& name, TCategoryRecord record,
                                  bool createTasklist, const std::u16string& title = std::u16string());

}  // namespace qv
