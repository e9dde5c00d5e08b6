#include "shell/recent_list.h"

#include <filesystem>

#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/registry_file.h"
#include "foundation/settings.h"

namespace qv {

namespace {

const char* const kSection = "Systems";

std::string EntryKey(int i) { return "System" + IntToStr(i); }

TPickListMenu& MenuHook() {
  static TPickListMenu menu;
  return menu;
}

// Erases the section and writes the entries from "System1" on; false when the file
// refused a write.
bool WritePickList(const std::vector<std::string>& entries) {
  TIniFile& file = SettingsFile();
  file.BeginUpdate();
  bool ok = file.EraseSection(kSection);
  for (std::size_t i = 0; ok && i < entries.size() && i < static_cast<std::size_t>(kPickListSize); ++i)
    ok = file.WriteString(kSection, EntryKey(static_cast<int>(i) + 1), entries[i]);
  return file.EndUpdate() && ok;
}

// The open collection's entry (its path without extension); "" while none is open.
std::string& OpenCollectionEntry() {
  static std::string entry;
  return entry;
}

// The entries the File menu offers: the list without the open collection.
std::vector<std::string> OfferedEntries() {
  std::vector<std::string> entries = ReadPickList();
  const std::string& open = OpenCollectionEntry();
  if (!open.empty()) std::erase_if(entries, [&open](const std::string& entry) { return SameText(entry, open); });
  return entries;
}

// The folder of a path with its final '/'; "" for a bare name.
std::string FolderWithSlash(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::vector<std::string> ReadPickList() {
  std::vector<std::string> entries;
  TIniFile& file = SettingsFile();
  for (int i = 1; i <= kPickListSize; ++i) {
    std::string entry = file.ReadString(kSection, EntryKey(i), "");
    if (!entry.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

void AddToPickList(const std::string& path) {
  if (SettingsReadOnly()) return;
  const std::string entry = RemoveExtension(path);
  try {
    // Newest first, every collection once: an entry that names it again, in any letter
    // case, goes, and so does any older repeat the file may hold.
    std::vector<std::string> entries{entry};
    for (std::string& old : ReadPickList()) {
      bool known = false;
      for (const std::string& kept : entries) known = known || SameText(kept, old);
      if (!known) entries.push_back(std::move(old));
    }
    if (!WritePickList(entries)) {
      ReportException("Error adding to file pick-list\r\nFilename=" + entry, SettingsFile().LastError());
      return;
    }
    UpdatePickListMenu();
  } catch (const std::exception& e) {
    ReportException("Error adding to file pick-list\r\nFilename=" + entry, &e);
  }
}

void DropFirstPickListEntry() {
  if (SettingsReadOnly()) return;
  try {
    std::vector<std::string> entries = ReadPickList();
    if (!entries.empty()) entries.erase(entries.begin());
    // The rest moves up without gaps, so that "System1" always names the next collection
    // to try.
    if (!WritePickList(entries)) {
      ReportException("Cannot delete last system used from file pick-list", SettingsFile().LastError());
      return;
    }
    UpdatePickListMenu();
  } catch (const std::exception& e) {
    ReportException("Cannot delete last system used from file pick-list", &e);
  }
}

void RemoveFromPickList(const std::string& path) {
  AddToPickList(path);
  DropFirstPickListEntry();
}

std::vector<TPickListItem> PickListMenuItems(int level) {
  std::vector<TPickListItem> items(kPickListSize);
  const std::vector<std::string> entries = OfferedEntries();
  for (std::size_t k = 0; k < entries.size() && k < items.size(); ++k) {
    const std::string& path = entries[k];
    const int i = static_cast<int>(k) + 1;
    TPickListItem& item = items[k];
    item.hint = "Open collection " + path + ".kno";
    // Paths are UTF-8: they are shortened in letters, never inside one.
    const std::string display = ShortenScreenString(FileNameWithoutExtension(path + ".kno"), 38) + " \t " +
                                ShortenScreenString(LowerCase(FolderWithSlash(path)), 20);
    item.caption = (i <= 9 ? std::string(" &") + static_cast<char>('0' + i) + " " : std::string("1&0 ")) + display;
    item.visible = level != 0;
  }
  return items;
}

void SetPickListOpenCollection(const std::string& path) {
  OpenCollectionEntry() = path.empty() ? std::string() : RemoveExtension(path);
  UpdatePickListMenu();
}

void InstallPickListMenu(TPickListMenu menu) { MenuHook() = std::move(menu); }

void UpdatePickListMenu() {
  if (!MenuHook()) return;
  try {
    MenuHook()(PickListMenuItems(Settings().level));
  } catch (...) {
    ReportError("Error updating file menu pick-list");
  }
}

bool CollectionHeaderExists(const std::string& path) {
  if (path.empty()) return false;
  std::string header = path;
  if (!SameText(ExtractExtension(header), "kno")) header += ".Kno";
  std::error_code ec;
  return std::filesystem::is_regular_file(ExistingFileCase(header), ec);
}

std::string PickListPathFromCaption(const std::string& caption) {
  if (caption.size() < 4) return "";
  const std::string number = caption.substr(0, 4);
  std::string rest = caption.substr(4);
  const auto tab = rest.find('\t');
  std::string name = tab == std::string::npos ? rest : rest.substr(0, tab);
  std::string folder = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
  // The blank on either side of the tab belongs to the caption, not to the path.
  if (!name.empty() && name.back() == ' ') name.pop_back();
  if (!folder.empty() && folder.front() == ' ') folder.erase(0, 1);
  std::string path = folder + name;
  if (CollectionHeaderExists(path)) return path;
  // A shortened name or folder: the entry of the item's number.
  std::string digits;
  for (char c : number)
    if (c != ' ' && c != '&') digits += c;
  const int i = TextToInt(digits);
  const std::vector<std::string> entries = OfferedEntries();
  if (i >= 1 && i <= static_cast<int>(entries.size())) path = entries[static_cast<std::size_t>(i - 1)];
  return path;
}

}  // namespace qv
