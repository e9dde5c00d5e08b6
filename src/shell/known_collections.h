// The list of known collections (up to 30) that the user keeps himself, in the settings
// file or in the open collection's options file: section "Collections", keys
// "Collection #1" to "Collection #30", each a header file path. In memory the list is
// sorted and holds no entry twice, both compared in upper case; each path keeps its own
// letter case, since the file system tells cases apart. The collection chooser shows it with a
// one-key shortcut per entry and lets the user browse for another collection, which is
// then added.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

class TIniFile;
class TDatabase;

constexpr int kKnownCollections = 30;

// The stored entries, sorted, without duplicates; empty keys skipped.
std::vector<std::string> ReadKnownCollections(TIniFile& ini);
// Erases the section and writes the entries in order under "Collection #1" .. "#30".
void StoreKnownCollections(TIniFile& ini, const std::vector<std::string>& list);
// Adds the path unless the list holds it in any letter case, keeping the list sorted.
void AddKnownCollection(std::vector<std::string>& list, const std::string& path);

// The name shown for an entry: the file name without extension, lower case with the
// first letter upper case.
std::string ChooserName(const std::string& path);
// The shortcut keys of the names, in order: each the first character of the name (lower
// case) still in the pool a..z, 0..9, else the first character left in the pool; the pool
// is filled again when it runs empty.
std::string ChooserKeys(const std::vector<std::string>& names);
// The two list widths in percent: each clamped to 10..80; when they add up to more than
// 75 both are scaled to add up to 75 (rounded).
void ClampChooserSplits(int& split1, int& split2);

// The chooser dialog's rows and what the user does with them.
class TCollectionChooser {
 public:
  TCollectionChooser(TIniFile& ini, std::vector<std::string> list) : ini_(ini), list_(std::move(list)) { Fill(); }
  const std::vector<std::string>& List() const { return list_; }
  // "k. Name" and the folder (lower case) of each row.
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<std::string>& Folders() const { return folders_; }
  // The row whose key is the character (lower case); -1 when none.
  int RowOfKey(char key) const;
  // Removes the row and stores the list; the row to select afterwards (-1 when empty).
  int DeleteRow(int row);
  // Stores the list (which is sorted) and fills the rows again.
  void Sort();
  void Store() { StoreKnownCollections(ini_, list_); }

 private:
  void Fill();
  TIniFile& ini_;
  std::vector<std::string> list_;
  std::vector<std::string> names_;
  std::vector<std::string> folders_;
};

// The chooser's answer.
struct TChooserAnswer {
  enum Kind { Cancelled, Chosen, ChooseAnother } kind = Cancelled;
  int row = -1;
};
// The dialog, installed by the windows; without one every choice goes straight to
// browsing.
using TChooserDialog = std::function<TChooserAnswer(TCollectionChooser& chooser)>;
void InstallCollectionChooserDialog(TChooserDialog dialog);

// The chosen collection's header path ("" when cancelled): from the list in the settings
// file (`settingsFile`) or in the open collection's options; with an empty list, or when
// the user chooses another, a collection file is browsed for and added to the list.
std::string ChooseCollection(TDatabase& db, bool settingsFile);

}  // namespace qv
