// The list of known collections and the collection chooser's state.
#include "shell/known_collections.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "collection/database.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"

namespace qv {

namespace {

// Keeps the user's collection paths sorted in an ini section and turns them into the rows of a
// chooser. Reading passes the stored entries through AddKnownCollection, so order and uniqueness
// hold whatever the section contains. ChooseCollection drives the rest: it picks the ini file,
// lets the installed dialog work on a TCollectionChooser, and otherwise browses for a file, whose
// path joins the list before the list is stored.
const char* const kSection = "Collections";
// Empty until InstallCollectionChooserDialog fills it; ChooseCollection tests it before the call.
TChooserDialog& Dialog() {
  static TChooserDialog dialog;
  return dialog;
}

}  // namespace

std::vector<std::string> ReadKnownCollections(TIniFile& ini) {
  std::vector<std::string> list;
  for (int i = 1; i <= kKnownCollections; ++i) {
    const std::string entry = ini.ReadString(kSection, "Collection #" + std::to_string(i), "");
    if (!entry.empty()) AddKnownCollection(list, entry);
  }
  return list;
}

void StoreKnownCollections(TIniFile& ini, const std::vector<std::string>& list) {
  ini.BeginUpdate();
  // The old keys go first, since a shorter list would otherwise leave its former last entries
  // behind.
  ini.EraseSection(kSection);
  for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(kKnownCollections); ++i)
    ini.WriteString(kSection, "Collection #" + std::to_string(i + 1), list[i]);
  ini.EndUpdate();
}

void AddKnownCollection(std::vector<std::string>& list, const std::string& path) {
  // Sorted and compared in upper case; the path keeps its own letters, which a file
  // system that tells cases apart needs to find it.
  const std::string upper = UpperCase(path);
  const auto at = std::lower_bound(list.begin(), list.end(), upper,
                                   [](const std::string& entry, const std::string& key) { return UpperCase(entry) < key; });
  // The search gives the one place where an equal entry could stand, so a single comparison finds
  // a duplicate; a new path goes in there and the order holds.
  if (at == list.end() || UpperCase(*at) != upper) list.insert(at, path);
}

std::string ChooserName(const std::string& path) {
  std::string name = LowerCase(FileNameWithoutExtension(path));
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

std::string ChooserKeys(const std::vector<std::string>& names) {
  static const std::string kAll = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string pool;
  std::string keys;
  for (const std::string& name : names) {
    // Refilling starts with the 37th name, so 36 names or fewer get different keys: "Alpha" takes
    // a, and "Atlas" after it takes t.
    if (pool.empty()) pool = kAll;
    char key = 0;
    for (char c : LowerCase(name)) {
      const std::size_t at = pool.find(c);
      if (at != std::string::npos) {
        key = c;
        pool.erase(at, 1);
        break;
      }
    }
    if (key == 0) {
      key = pool.front();
      pool.erase(0, 1);
    }
    keys += key;
  }
  return keys;
}

void ClampChooserSplits(int& split1, int& split2) {
  split1 = std::clamp(split1, 10, 80);
  split2 = std::clamp(split2, 10, 80);
  const int sum = split1 + split2;
  if (sum > 75) {
    // Splits of 60 and 40 add up to 100 and become 45 and 30; the sum is taken before either
    // changes, so both shrink by the same factor.
    split1 = static_cast<int>(std::lround(split1 * 75.0 / sum));
    split2 = static_cast<int>(std::lround(split2 * 75.0 / sum));
  }
}

void TCollectionChooser::Fill() {
  names_.clear();
  folders_.clear();
  std::vector<std::string> names;
  for (const auto& entry : list_) names.push_back(ChooserName(entry));
  const std::string keys = ChooserKeys(names);
  for (std::size_t i = 0; i < list_.size(); ++i) {
    names_.push_back(std::string(1, keys[i]) + ". " + names[i]);
    folders_.push_back(LowerCase(AddTrailingBackslash(ParentDirectory(list_[i]))));
  }
}

int TCollectionChooser::RowOfKey(char key) const {
  key = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (!names_[i].empty() && names_[i][0] == key) return static_cast<int>(i);
  return -1;
}

int TCollectionChooser::DeleteRow(int row) {
  if (row < 0 || row >= static_cast<int>(list_.size())) return row;
  list_.erase(list_.begin() + row);
  names_.erase(names_.begin() + row);
  folders_.erase(folders_.begin() + row);
  // The remaining rows keep their shortcut keys; Sort deals them out anew.
  Store();
  if (list_.empty()) return -1;
  // The row that moved up takes the selection; after deleting the last row it is the new last one:
  // row 4 of five gives 3.
  return std::min(row, static_cast<int>(list_.size()) - 1);
}

void TCollectionChooser::Sort() {
  Store();
  Fill();
}

void InstallCollectionChooserDialog(TChooserDialog dialog) { Dialog() = std::move(dialog); }

std::string ChooseCollection(TDatabase& db, bool settingsFile) {
  TIniFile* ini = settingsFile ? &SettingsFile() : db.CollectionIni();
  if (ini == nullptr) return "";
  TCollectionChooser chooser(*ini, ReadKnownCollections(*ini));
  if (!chooser.List().empty() && Dialog()) {
    const TChooserAnswer answer = Dialog()(chooser);
    if (answer.kind == TChooserAnswer::Cancelled) return "";
    if (answer.kind == TChooserAnswer::Chosen && answer.row >= 0 &&
        answer.row < static_cast<int>(chooser.List().size()))
      return chooser.List()[answer.row];
  }
  const std::string folder = db.CollectionOpen() ? ParentDirectory(db.CollectionPath()) : std::string();
  std::string path = ChooseCollectionFile(folder, "*.kno", false);
  if (path.empty()) return "";
  // The chooser's list already lacks the rows deleted in the dialog.
  std::vector<std::string> list = chooser.List();
  AddKnownCollection(list, path);
  StoreKnownCollections(*ini, list);
  return path;
}

}  // namespace qv
