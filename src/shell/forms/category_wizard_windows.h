// Add > Create category and Create tasklist: the category and tasklist wizard on the
// contents window's tree, its templates picked in the template registry window.
#pragma once

namespace qv {

class TProgramMainForm;

void InstallCategoryWizardWindows(TProgramMainForm& main);

}  // namespace qv
