// The list of recently used collections: section "Systems" of the settings file, keys
// "System1" (newest) to "System11", each a collection path without its extension. The
// open collection heads the list on disk from the moment it opens (so that the start
// after a crash opens it again), but the File menu does not offer it; closing it puts it
// at the head once more.
//
// The list is always kept newest first, without gaps and without an entry twice
// (compared in upper case), at most 11 entries. Nothing changes while the settings file
// is read-only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

constexpr int kPickListSize = 11;

// The entries as stored, newest first; empty keys are skipped.
std::vector<std::string> ReadPickList();
// The path (its extension removed) becomes the newest entry; any other entry naming the
// same collection goes. Reports "Error adding to file pick-list" on failure.
void AddToPickList(const std::string& path);
// Removes the newest entry (the collection just opened, which AddToPickList put there).
// Reports "Cannot delete last system used from file pick-list" on failure.
void DropFirstPickListEntry();
// AddToPickList followed by DropFirstPickListEntry: the collection leaves the list.
void RemoveFromPickList(const std::string& path);

// One of the File menu's items MI1 .. MI11.
struct TPickListItem {
  bool visible = false;
  std::string caption;  // " &1 name \t folder/" ... "1&0 name \t folder/"
  std::string hint;     // "Open collection " + path + ".kno"
};
// The menu items for the list, the open collection left out (the list on disk keeps it at
// its head for the next start); every item is hidden at level Beginner (0).
std::vector<TPickListItem> PickListMenuItems(int level);
// The collection now open ("" when none), which the menu does not offer; the menu is
// refreshed.
void SetPickListOpenCollection(const std::string& path);
// The path a menu item stands for: the folder and name of its caption, or, when no
// collection lies there (a part was shortened), the offered entry of the item's number.
std::string PickListPathFromCaption(const std::string& caption);

// The File menu shows the items: installed by the main window, called after every change
// of the list (nullptr removes it). The items follow Settings().level.
using TPickListMenu = std::function<void(const std::vector<TPickListItem>&)>;
void InstallPickListMenu(TPickListMenu menu);
// Refreshes the installed menu from the list.
void UpdatePickListMenu();

// True when a collection header file lies at the path (with or without its ".Kno";
// the extension's case does not matter).
bool CollectionHeaderExists(const std::string& path);

}  // namespace qv
