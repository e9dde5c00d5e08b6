// The browsers and the find dialogs of the running program: the main window's opening of
// browsers (one window at a time; the same kind reuses its window), the subset-file
// browsers, the element filter before the filtered and leech browsers, the find dialogs
// and the dispatch of a search by its kind, and the View and Search menu commands that
// open them.
#pragma once

#include <cstdint>
#include <string>

#include "collection/element_sets.h"

namespace qv {

class TBrowser;
class TRegistryForm;
class TQVMain;

// Installs the menu commands and the browser services on the main window.
void InstallBrowserWindows(TQVMain& main);
// Closes the browser and the find dialogs and takes the commands' state away.
void RemoveBrowserWindows();

// Opens a browser of the kind: the filter dialog first for kinds 14 to 16, the choice of
// a subset file for kind 17 without one, the element range for kind 18; a cancel there
// opens nothing. The open browser, nullptr when none opened.
TBrowser* OpenBrowser(std::uint8_t kind, const TBrowserParameters& parameters);
// A browser of kind 17 on the file ("" lets the user choose).
TBrowser* OpenSubsetBrowser(const std::string& file);
// The open browser; nullptr when none.
TBrowser* CurrentBrowser();
// Closes the open browser and the search dialogs.
void CloseBrowsers();
// Closes the open find dialog (the element search or the plain one); false when none was
// open.
bool CloseSearchDialog();
// Whether a find dialog that CloseSearchDialog closes is shown.
bool SearchDialogShown();
// Hides the find dialog of the title searches (contents, branch, browser) when it is open;
// false when it was not.
bool CloseTitleSearchDialog();
// Refills the open browser from its list (mode 0).
void RefreshBrowsers();
// Runs the search of the search state's kind and shows its result.
void RepeatSearch();
// Opens the find dialog of the search kind (3 elements, 5 and 6 the browser's titles).
void OpenSearchDialog(std::uint8_t kind);
// Opens the find dialog for the registry window: kind 0 (Find) or 1 (Find first); its
// Find runs the window's search.
void OpenRegistrySearchDialog(TRegistryForm* form, std::uint8_t kind);

}  // namespace qv
