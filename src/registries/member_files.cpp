// Member files in the filespace, registry statistics and the import of outside files.
#include "registries/member_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/registry_file_choice.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/message_boxes.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/element_names.h"
#include "registries/registry_internal.h"
#include "registries/rich_members.h"
#include "registries/unique_names.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TScopedProgress;

namespace {

namespace fs = std::filesystem;

bool HasExtension(const std::string& path, const char* upper) { return UpperCase(ExtractExtension(path)) == upper; }

// The object files of a slot's base path: every file <base>.* but the companion, the
// link and the deleted marker, and the base path itself when it is a file (an OLE object
// stored by an earlier version, without an extension).
std::vector<std::string> ObjectFiles(const std::string& base) {
  std::vector<std::string> files;
  std::vector<std::string> found;
  CountFiles(base + ".*", &found);
  for (const std::string& file : found) {
    if (!HasExtension(file, "PAR") && !HasExtension(file, "LNK") && !HasExtension(file, "DEL")) files.push_back(file);
  }
  if (FileFound(base) && std::find(files.begin(), files.end(), base) == files.end()) files.push_back(base);
  return files;
}

// Looks for the member's file in one storage: the file itself, else its link file. An OLE
// object (no fixed extension) is the slot's base path itself when stored by an earlier
// version, else the one object file at the base path with the source file's extension.
bool FindInStorage(TDatabase& db, std::int32_t slot, const std::string& extension, std::uint8_t storage,
                   std::string& path) {
  if (extension == "*") {
    const std::vector<std::string> files = ObjectFiles(db.GetSlotPath(slot, "", storage));
    if (!files.empty()) {
      path = files.front();
      return true;
    }
  } else if (extension.empty()) {
    // An OLE object is the slot's base path itself, or, imported with its source's
    // extension, the slot's one object file: never a file picked among others.
    const std::string base = db.GetSlotPath(slot, "", storage);
    const std::vector<std::string> files = ObjectFiles(base);
    if (!base.empty() && FileFound(base)) {
      path = base;
      return true;
    }
    if (files.size() == 1) {
      path = files.front();
      return true;
    }
  } else {
    const std::string file = db.GetSlotPath(slot, extension, storage);
    if (!file.empty() && FileFound(file)) {
      path = file;
      return true;
    }
  }
  const std::string link = db.GetSlotPath(slot, "lnk", storage);
  if (!link.empty() && FileFound(link)) {
    path = link;
    return true;
  }
  return false;
}

// Deletes the empty folders of the slot's path below the elements folder.
void RemoveEmptySlotFolders(TDatabase& db, const std::string& base) {
  std::error_code ec;
  const fs::path elements = fs::path(db.CollectionFile("elements")).lexically_normal();
  for (fs::path folder = fs::path(base).parent_path().lexically_normal();
       folder != elements && folder.has_parent_path() && folder.string().size() > elements.string().size();
       folder = folder.parent_path()) {
    if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)) break;
    fs::remove(folder, ec);
  }
}

}  // namespace

std::string MemberFileExtension(TRegistryKind kind, std::uint8_t format) {
  switch (kind) {
    case rkText: return "htm";
    case rkImage:
      switch (format) {
        case 1: return "gif";
        case 2: return "jpg";
        case 4: return "wmf";
        case 5: return "png";
        default: return "bmp";
      }
    case rkSound:
    case rkVideo:
    case rkBinary: return "*";
    case rkScript: return "scr";
    case rkStyle: return "css";
    default: return "";
  }
}

// ---- Finding a member's file ---------------------------------------------------------------------------

int FindMemberFile(TDatabase& db, TRegistry& registry, std::int32_t& member, std::uint8_t mode, std::string& path,
                   bool clear) {
  path.clear();
  const std::int32_t given = member;
  try {
    if (member == 0 || !registry.HasMemberFiles()) return mfsNoFile;
    TRegistryMember record;
    if (!registry.GetMemberRecord(member, record)) return mfsNoFile;
    if (registry.Kind() == rkText && record.Format != mfHtml && record.TextPos != 0) return mfsNoFile;
    if (record.TextPos == 0 && !(registry.Kind() != rkText || record.Slot != 0)) return mfsNoFile;
    if (record.Slot == 0) return record.TextPos == 0 ? mfsDeleted : mfsNoSlot;
    if (record.TextPos == 0) {
      path = db.GetSlotPath(record.Slot, "del", stPrimary);
      if (clear) {
        member = 0;
        RegistryHost().SetElementModified(4);
      }
      return mfsDeleted;
    }
    const std::string extension = MemberFileExtension(registry.Kind(), record.Format);
    if (registry.Kind() == rkVideo) {
      // Old collections name their videos .mpeg; the filespace names them .mpg. Only a
      // member whose .mpg is missing takes the old file: one it has already is its own
      // and is never overwritten.
      const std::string old = db.GetSlotPath(record.Slot, "mpeg", stPrimary);
      const std::string current = db.GetSlotPath(record.Slot, "mpg", stPrimary);
      if (!FileFound(current) && FileFound(old)) MoveOneFile(old, current);
    }
    const bool separate = db.SecondaryStorageFolder() != db.PrimaryStorageFolder();
    std::vector<std::uint8_t> storages;
    if (mode == fmSecondary) storages = {stSecondary};
    else if (mode == fmSearch && separate) storages = {stPrimary, stSecondary};
    else storages = {stPrimary};
    for (const std::uint8_t storage : storages) {
      if (FindInStorage(db, record.Slot, extension, storage, path)) return mfsFound;
    }
    path = db.GetSlotPath(record.Slot, extension, storages.back());
    if (mode == fmWrite) db.MakeSlotFolder(record.Slot);
    return mfsMissing;
  } catch (const std::exception& e) {
    ReportException("Cannot determine the file corresponding to registry member #" + Num(given), &e);
    return mfsMissing;
  }
}

int GetMemberFile(TDatabase& db, TRegistry& registry, std::int32_t& member, std::uint8_t mode, std::string& path,
                  bool clear) {
  path.clear();
  if (member == 0) return mfsMissing;
  TFilesBracket files(registry);
  bool invalid = false;
  registry.ResolveRedirection(member, 0, invalid);
  int status = FindMemberFile(db, registry, member, mode, path, clear);
  if (status == mfsFound && HasExtension(path, "LNK")) {
    std::ifstream link(path);
    std::string target;
    if (!link || !std::getline(link, target)) {
      ReportError("Cannot access link file " + path);
      return status;
    }
    while (!target.empty() && (target.back() == '\r' || target.back() == '\n')) target.pop_back();
    path = target;
    if (!FileFound(path)) status = mfsMissing;
  }
  return status;
}

bool SaveScript(TDatabase& db, TRegistry& registry, const std::vector<std::string>& lines, std::int32_t& member,
                bool isNew) {
  TStoreOperation operation;
  try {
    std::string text;
    for (const std::string& line : lines) {
      const std::size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos) text += line.substr(first) + "\r\n";
    }
    if (isNew) {
      std::string name = "New " + registry.GetMemberLineUtf8(member);
      if (!AskUniqueName(registry, name, true)) return false;
      const std::int32_t slot = db.AllocateSlot(true);
      if (slot <= 0) throw std::runtime_error("No filespace slot");
      const std::int32_t added = registry.AddMemberWithSlot(name, slot);
      if (added <= 0) throw std::runtime_error("Cannot add " + name);
      member = added;
    } else if (member > 0 && !registry.IsDeleted(member) && registry.GetFilespaceSlot(member) <= 0) {
      // A script member without a slot gets one for its file.
      const std::int32_t slot = db.AllocateSlot(true);
      if (slot <= 0) throw std::runtime_error("No filespace slot");
      registry.SetFilespaceSlot(member, slot);
    }
    if (member <= 0) throw std::runtime_error("No script member");
    std::string path;
    std::int32_t m = member;
    const int status = FindMemberFile(db, registry, m, fmWrite, path, false);
    if (status == mfsDeleted) {
      ReportError("Overwriting deleted script\r\n" + path);
      return false;
    }
    if (status != mfsFound && status != mfsMissing) throw std::runtime_error("The script has no file");
    if (!WriteStringToTextFile(path, text)) throw std::runtime_error("Cannot write " + path);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot save the script", &e);
    return false;
  }
}

bool CreateLinkFile(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& target) {
  TStoreOperation operation;
  if (member == 0) {
    ReportBug("Posit=0 at CreateLinkFile");
    return false;
  }
  try {
    const std::int32_t slot = registry.GetFilespaceSlot(member);
    if (slot <= 0) throw std::runtime_error("The member has no slot");
    db.MakeSlotFolder(slot);
    const std::string link = db.GetSlotPath(slot, "lnk", stPrimary);
    if (!WriteStringToTextFile(link, target + "\r\n")) throw std::runtime_error("Cannot write " + link);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot create external link to " + target, &e);
    return false;
  }
}

bool IsLinkedMember(TDatabase& db, TRegistry& registry, std::int32_t member) {
  try {
    std::string path;
    return FindMemberFile(db, registry, member, fmSearch, path, false) == mfsFound && HasExtension(path, "LNK");
  } catch (const std::exception&) {
    ReportError("Cannot determine link status at #" + Num(member));
    return false;
  }
}

bool IsExternalMember(TDatabase& db, TRegistry& registry, std::int32_t member) {
  switch (registry.Kind()) {
    case rkImage:
    case rkSound:
    case rkVideo:
    case rkScript:
    case rkBinary: break;
    default: ReportError("External status requested from a non-object registry"); return false;
  }
  std::string path;
  FindMemberFile(db, registry, member, fmSearch, path, false);
  return UpperCase(path).find(".LNK") != std::string::npos;
}

bool CreateDeletedMarker(TRegistry& registry, const std::string& basePath) {
  TStoreOperation operation;
  if (!CreateDirectoryPath(ParentDirectory(basePath))) {
    ReportRegistryError(registry, "Deleted slot file cannot be created\r\n" + basePath);
    return false;
  }
  if (!WriteStringToTextFile(basePath + ".del", "")) {
    ReportRegistryError(registry, "Cannot create deleted object file:\r\n" + basePath + ".del");
    return false;
  }
  return true;
}

// ---- Dropping, replacing and writing files ------------------------------------------------------------

bool DropMemberObject(TDatabase& db, TRegistry& registry, std::int32_t member, TRegistryMember& record) {
  if (!registry.HasMemberFiles()) return true;
  if (registry.Kind() == rkText && record.Format != mfHtml) {
    record.Slot = 0;
    return true;
  }
  if (record.Slot == 0) return true;
  std::string path;
  std::int32_t found = member;
  if (FindMemberFile(db, registry, found, fmPrimary, path, false) == mfsFound) {
    if (!ConfirmDeleteReadOnly(path)) return false;
    if (HasExtension(path, "HTM") && HtmlFilesFolderFound(path) && !RegistrySwitches().Quiet) {
      if (AskYesNoCancelDefaultNo("Warning! Objects used by this HTML file will be lost\r\n"
                                  "Extracted elements may lose part of their content\r\n"
                                  "Do you still want to delete the file?") != idYes)
        return false;
    }
  }
  DeleteSlotFiles(db, registry, record.Slot, record.UseCount);
  return true;
}

void DeleteSlotFiles(TDatabase& db, TRegistry& registry, std::int32_t& slot, std::int32_t useCount) {
  if (!registry.HasMemberFiles() || slot == 0) return;
  try {
    const std::string base = db.GetSlotPath(slot, "", stPrimary);
    if (base.empty()) return;
    const std::string companion = db.GetSlotPath(slot, "par", stPrimary);
    if (FileFound(companion)) RemoveFile(companion);
    std::vector<std::string> files;
    CountFiles(base + ".*", &files);
    // An OLE object stored by an earlier version has no extension.
    if (FileFound(base) && std::find(files.begin(), files.end(), base) == files.end()) files.push_back(base);
    if (files.size() >= 2) {
      ReportError("Multiple files at filespace slot:\r\n" + base);
      return;
    }
    for (const std::string& file : files) {
      if (!RemoveFile(file)) throw std::runtime_error("Cannot delete " + file);
    }
    const std::string folder = base + "_files";
    if (DirectoryFound(folder)) DeleteDirectoryTree(folder, false);
    if (useCount <= 0) {
      RemoveEmptySlotFolders(db, base);
      db.FreeSlot(slot);
      slot = 0;
    } else {
      CreateDeletedMarker(registry, base);
    }
  } catch (const std::exception&) {
    ReportRegistryError(registry, "Error deleting object file at #" + Num(slot));
  }
}

bool ReplaceMemberFile(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& file) {
  TStoreOperation operation;
  try {
    const std::int32_t slot = registry.GetFilespaceSlot(member);
    if (slot <= 0) throw std::runtime_error("The member has no slot");
    // The new file's extension becomes the member's file and format: a work file (".tmp")
    // or, for a picture, a name no picture format has would leave a file nothing shows.
    const std::string extension = UpperCase(ExtractExtension(file));
    if (extension == "TMP" || (registry.Kind() == rkImage && RegistryKindFromExtension(extension) != rkImage))
      throw std::runtime_error("The file's extension names no format of the registry: " + file);
    const std::string base = db.GetSlotPath(slot, "", stPrimary);
    const std::vector<std::string> before = ObjectFiles(base);
    // The new file is in place before the old one goes: a failed copy loses nothing.
    if (!db.CopyToFilespace(file, slot)) return false;
    for (const std::string& old : before) {
      if (ObjectFiles(base).size() > 1) RemoveFile(old);
    }
    if (registry.Kind() != rkBinary) registry.SetMemberFormat(member, FormatFromExtension(ExtractExtension(file)));
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot replace the file of " + registry.DescribeMember(member), &e);
    return false;
  }
}

bool WriteMemberFile(TDatabase& db, TRegistry& registry, const std::string& text, std::int32_t member) {
  TStoreOperation operation;
  std::string path;
  std::int32_t m = member;
  const int status = FindMemberFile(db, registry, m, fmWrite, path, false);
  if ((status != mfsFound && status != mfsMissing) || path.empty() || path.find('*') != std::string::npos) return false;
  if (HasExtension(path, "LNK")) return false;
  if (!WriteStringToTextFile(path, text)) {
    ReportError("Cannot write the file of " + registry.DescribeMember(member) + "\r\n" + path);
    return false;
  }
  return true;
}

std::int32_t AddMemberWithNewSlot(TDatabase& db, TRegistry& registry, const std::string& name) {
  TStoreOperation operation;
  try {
    // A name another member has already gets the registry's unique ending: that member
    // keeps its own file slot.
    std::string unique = name;
    MakeUniqueName(registry, unique);
    const std::int32_t slot = db.AllocateSlot(true);
    if (slot == 0) throw std::runtime_error("No slot");
    const std::int32_t member = registry.AddMemberWithSlot(unique, slot);
    if (member == 0) {
      db.FreeSlot(slot);
      throw std::runtime_error("No member");
    }
    return member;
  } catch (const std::exception&) {
    ReportError("Error adding new slot: " + name);
    return 0;
  }
}

void CheckMemberSlot(TDatabase& db, TRegistry& registry, std::int32_t member, std::int32_t& slot) {
  TStoreOperation operation;
  if (!registry.HasMemberFiles() || slot == 0) return;
  TRegistryMember record;
  if (!registry.GetMemberRecord(member, record)) return;
  if (registry.Kind() == rkText && record.Format != mfHtml) return;
  const std::string description = registry.DescribeMember(member);
  const bool repairing = RegistryHost().RepairRunning();
  std::int32_t newSlot = slot;
  // 2. A slot beyond the filespace.
  if (slot > db.Header().SlotCounter) {
    std::string found;
    std::int32_t m = member;
    const bool exists = FindMemberFile(db, registry, m, fmSearch, found, false) == mfsFound;
    db.ReportProblem("Slot beyond file space\r\nExtending the filespace to " + Num(slot) + " slots\r\nFilespace=" +
                     Num(db.Header().SlotCounter) + "\r\nSlot=" + Num(slot));
    if (exists) db.Header().SlotCounter = slot;
    else newSlot = db.AllocateSlot(true);
  }
  // 3. Several files at the slot.
  const std::string primaryBase = db.GetSlotPath(slot, "", stPrimary);
  const std::string secondaryBase = db.GetSlotPath(slot, "", stSecondary);
  if (ObjectFiles(primaryBase).size() > 1 && newSlot == slot) newSlot = db.AllocateSlot(true);
  if (secondaryBase != primaryBase && ObjectFiles(secondaryBase).size() > 1 && !FileFound(secondaryBase + ".par"))
    ReportWarning("Warning! Stray files at secondary filespace\r\n   " + secondaryBase +
                  "\r\n   No change to secondary storage is made during recovery!");
  // 4. The file in primary storage, and in either storage.
  std::string path;
  std::int32_t m = member;
  int status = FindMemberFile(db, registry, m, fmPrimary, path, false);
  if (status == mfsFound) CheckFileSize(registry, member, path);
  if (secondaryBase != primaryBase) {
    std::string searched;
    m = member;
    const int found = FindMemberFile(db, registry, m, fmSearch, searched, false);
    if (found == mfsFound && searched != path) CheckFileSize(registry, member, searched);
    if (status != mfsFound) {
      status = found;
      path = searched;
    }
  }
  if (status == mfsFound && HasExtension(path, "LNK")) {
    std::ifstream link(path);
    std::string target;
    if (link && std::getline(link, target)) {
      while (!target.empty() && (target.back() == '\r' || target.back() == '\n')) target.pop_back();
      if (!FileFound(target))
        ReportWarning("Warning! Linked file not found\r\n   Linked from: " + path + "\r\n   To: " + target + "\r\n   " +
                      description);
    }
  }
  // 5. By the status.
  switch (status) {
    case mfsDeleted:
      if (repairing) {
        db.ReportProblem("Resetting filespace pointer of the deleted registry member\r\n   Position=" + Num(member) +
                         "\r\n   Path=" + db.GetSlotPath(slot, "", stSearch));
        newSlot = 0;
      }
      break;
    case mfsMissing:
    case mfsNoFile: {
      std::string text;
      if (status == mfsNoFile) {
        text = "Undefined filespace slot #" + Num(slot);
      } else if (repairing) {
        text = "Resetting a missing filespace slot #" + Num(slot);
        newSlot = 0;
      } else {
        text = "Missing filespace slot #" + Num(slot);
      }
      db.ReportProblem(text + " at:\r\n   " + path + "\r\n   " + description);
      break;
    }
    case mfsNoSlot:
      ReportWarning("Warning! No object associated with registry member\r\n   " + description);
      newSlot = 0;
      break;
    default:
      break;
  }
  // 6. A found file moves to the member's new slot.
  if (status == mfsFound && newSlot != slot && newSlot != 0 && slot != 0 && !HasExtension(path, "LNK")) {
    const bool fromSecondary = path.rfind(primaryBase, 0) != 0;
    if (db.CopyToFilespace(path, newSlot)) {
      if (!fromSecondary) RemoveFile(path);
      db.ReportProblem("Stray files at filespace slot #" + Num(slot) + "\r\n" + (fromSecondary ? "Copying" : "Moving") +
                       description + "\r\nFrom: " + path + "\r\nTo: " +
                       db.GetSlotPath(newSlot, ExtractExtension(path), stPrimary));
    }
  }
  slot = newSlot;
}

void CheckFileSize(TRegistry& registry, std::int32_t member, const std::string& path) {
  if (!FileFound(path)) return;
  const std::uint64_t size = FileSizeOf(path);
  if (size >= 1 && size <= 3) {
    ReportWarning("   Warning! File size is " + Num(static_cast<long long>(size)) + " bytes\r\n   " +
                  registry.DescribeMember(member) + "\r\n   File: " + path);
  } else if (size == 0) {
    ReportError("   Error! Empty file in the filespace\r\n   " + registry.DescribeMember(member) + "\r\n   File: " + path +
                "\r\n   Your hard disk's file system might be corrupted");
  }
}

// ---- Statistics -----------------------------------------------------------------------------------------

namespace {

// The counters of one storage: files, sizes, and the "_files" folders beside them.
struct TStorageCounters {
  std::array<std::uint32_t, 11>* files;
  std::uint32_t* total;
  std::array<std::uint32_t, 11>* sizes;
  std::uint32_t* folders;
};

std::uint32_t Size32(std::uint64_t size) { return static_cast<std::uint32_t>(size); }

// Counts the file at `path` (and its link target) into the storage's and the link counters.
void CountFile(TDatabase& db, TRegistry& registry, std::int32_t member, std::uint8_t mode, const std::string& path,
               std::size_t f, bool html, const TStorageCounters& counters, TRegistryStatistics& s) {
  ++(*counters.files)[f];
  const std::uint32_t size = Size32(FileSizeOf(path));
  *counters.total += size;
  (*counters.sizes)[f] += size;
  if (html) {
    const std::uint32_t folder = Size32(DirectoryTreeSize(HtmlFilesFolder(path)));
    (*counters.sizes)[f] += folder;
    *counters.total += folder;
    *counters.folders += folder;
  }
  if (UpperCase(path).find(".LNK") == std::string::npos) return;
  std::int32_t m = member;
  std::string target;
  if (GetMemberFile(db, registry, m, mode, target, false) != mfsFound) return;
  ++s.linkTargets[f];
  const std::uint32_t targetSize = Size32(FileSizeOf(target));
  s.linkSize += targetSize;
  s.linkSizes[f] += targetSize;
  if (html) {
    const std::uint32_t folder = Size32(DirectoryTreeSize(HtmlFilesFolder(target)));
    s.linkSizes[f] += folder;
    s.linkSize += folder;
    *counters.folders += folder;
  }
}

}  // namespace

bool CollectStatistics(TDatabase& db, TRegistry& registry, TRegistryStatistics& s) {
  s = TRegistryStatistics{};
  const bool texts = registry.Kind() == rkText;
  if (texts) s.primaryFiles[1] = 1;  // the RTF pool
  TFilesBracket files(registry);
  const std::int32_t count = registry.GetMemberCount();
  std::string baseName = registry.BaseName();
  TScopedProgress progress("Collecting " + baseName + " registry statistics", count);
  const bool filesKind = registry.HasMemberFiles();
  const TStorageCounters primary{&s.primaryFiles, &s.primarySize, &s.primarySizes, &s.primaryFoldersSize};
  const TStorageCounters secondary{&s.secondaryFiles, &s.secondarySize, &s.secondarySizes, &s.secondaryFoldersSize};
  for (std::int32_t m = 1; m <= count; ++m) {
    if (m % 50 == 0) {
      progress.Box().ShowDone(m);
      if (progress.Box().Break()) return false;
      // Each size left-aligned in 12 places, so the line keeps its shape as it counts.
      const auto padded = [](std::string size) {
        if (size.size() < 12) size.resize(12, ' ');
        return size;
      };
      progress.Box().ShowText("Files size=" + padded(FormatByteSize(std::uint64_t{s.primarySize} + s.secondarySize + s.linkSize)) +
                              "    Texts size=" + padded(FormatByteSize(s.textLength)));
      std::uint32_t slots = 0;
      for (std::size_t f = 0; f < 10; ++f) slots += s.primaryFiles[f] + s.secondaryFiles[f];
      progress.Box().ShowCount("Slots:", slots);
    }
    TRegistryMember record;
    if (!registry.GetMemberRecord(m, record) || record.TextPos == 0) continue;
    // A damaged format byte above 9 is counted with format 0.
    std::size_t f = record.Format <= 9 ? record.Format : 0;
    if (registry.Kind() == rkBinary) f = record.Format == kSafeBinary ? 1 : 0;
    ++s.members[f];
    std::int32_t member = m;
    const auto length = static_cast<std::uint32_t>(WideToCp1252(registry.GetMemberText(member)).size());
    s.textLength += length;
    s.textLengths[f] += length;
    if (texts && record.Format == mfRtf) {
      s.primarySizes[f] += static_cast<std::uint32_t>(record.SlotData);
      s.primarySize += static_cast<std::uint32_t>(record.SlotData);
    }
    if (!filesKind || (texts && record.Format != mfHtml)) continue;
    const bool html = texts && record.Format == mfHtml;
    std::string primaryPath;
    member = m;
    if (FindMemberFile(db, registry, member, fmPrimary, primaryPath, false) == mfsFound)
      CountFile(db, registry, m, fmPrimary, primaryPath, f, html, primary, s);
    std::string secondaryPath;
    member = m;
    const int status = FindMemberFile(db, registry, member, fmSecondary, secondaryPath, false);
    if (secondaryPath != primaryPath && status == mfsFound)
      CountFile(db, registry, m, fmSecondary, secondaryPath, f, html, secondary, s);
  }
  return true;
}

std::int64_t RegistrySecondaryFilesSize(TDatabase& db, TRegistry& registry) {
  TRegistryStatistics statistics;
  if (!CollectStatistics(db, registry, statistics)) return -1;
  return statistics.secondarySize;
}

// ---- Import of files -----------------------------------------------------------------------------------

namespace {

// The default folder of a registry kind (where its files were last imported from): the
// [Path] option of text, image, sound, video, script, style, binary and OLE files;
// nullptr for the other kinds.
std::string* DefaultPathOption(TRegistryKind kind) {
  TCollectionOptions& o = CollectionOptions();
  switch (kind) {
    case rkText: return &o.pathText;
    case rkImage: return &o.pathImage;
    case rkSound: return &o.pathSound;
    case rkVideo: return &o.pathVideo;
    case rkScript: return &o.pathScript;
    case rkStyle: return &o.pathStyle;
    case rkBinary: return &o.pathBinary;
    case rkOLE: return &o.pathOLE;
    default: return nullptr;
  }
}

bool ImportsFiles(TRegistryKind kind) {
  switch (kind) {
    case rkText:
    case rkImage:
    case rkSound:
    case rkVideo:
    case rkScript:
    case rkBinary:
    case rkOLE: return true;
    default: return false;
  }
}

bool InsideTempFolder(const TDatabase& db, const std::string& file) {
  std::string temp;
  if (!GetTempFolder(db, temp) || temp.empty()) return false;
  return UpperCase(file).rfind(UpperCase(AddTrailingBackslash(temp)), 0) == 0;
}

const char kSafeExtensions[] = ":HLP:ZIP:RAR:INI:LOG:TXT:HTM:HTML:BMP:JPG:JPEG:WAV:MP3:MPEG:MPG:";

// The extension an OLE object's stored file keeps: the source file's, so that the desktop
// knows the object's program by it; none for a file whose extension would make it a
// slot's companion, link or deleted marker.
std::string OleFileExtension(const std::string& file) {
  const std::string extension = ExtractExtension(file);
  const std::string upper = UpperCase(extension);
  return upper == "PAR" || upper == "LNK" || upper == "DEL" ? std::string() : extension;
}

// The OLE object's file copied into a new slot; a new member is named by the file's path,
// made unique: a member imported before from a file of that path (the same file since
// changed, or another one named alike) keeps its own slot and file.
std::int32_t ImportOLEFile(TDatabase& db, TRegistry& registry, const std::string& file) {
  TStoreOperation operation;
  std::int32_t slot = 0;
  try {
    slot = db.AllocateSlot(true);
    if (slot == 0) throw std::runtime_error("No filespace slot");
    const std::string target = db.GetSlotPath(slot, OleFileExtension(file), stPrimary);
    if (target.empty() || !db.MakeSlotFolder(slot) || !CopyOneFile(file, target))
      throw std::runtime_error("Cannot copy to filespace");
    std::string name = file;
    MakeUniqueName(registry, name);
    const std::int32_t member = registry.AddMemberWithSlot(name, slot);
    if (member == 0) DeleteSlotFiles(db, registry, slot, 0);
    return member;
  } catch (const std::exception& e) {
    if (slot != 0) DeleteSlotFiles(db, registry, slot, 0);
    ReportException("Cannot import OLE file \r\n" + file, &e);
    return 0;
  }
}

// The first bytes of the file.
std::string FileStart(const std::string& file, std::size_t count) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// The image format the file's first bytes show; -1 when they show none.
int ImageFormatOfContent(const std::string& start) {
  if (start.rfind("GIF8", 0) == 0) return 1;
  if (start.rfind("\xFF\xD8\xFF", 0) == 0) return 2;
  if (start.rfind("\x89PNG", 0) == 0) return 5;
  if (start.rfind("BM", 0) == 0) return 0;
  if (start.rfind("\xD7\xCD\xC6\x9A", 0) == 0 || start.rfind(std::string("\x01\x00\x09\x00", 4), 0) == 0) return 4;
  return -1;
}

// A file whose content contradicts its extension is refused with a message before
// anything is written: binary bytes in a text file, an RTF file that is no RTF
// document, a picture that is not one or of another format than its extension says.
bool ContentMatchesExtension(TRegistryKind kind, const std::string& file, std::uint8_t format) {
  const std::string start = FileStart(file, 8192);
  if (kind == rkText) {
    if (start.find('\0') != std::string::npos) {
      ReportError("This is not a text file:\r\n" + file);
      return false;
    }
    if (format == mfRtf && start.rfind("{\\rtf", 0) != 0) {
      ReportError("This is not an RTF document:\r\n" + file);
      return false;
    }
  }
  if (kind == rkImage) {
    const int shown = ImageFormatOfContent(start);
    if (shown < 0) {
      ReportError("This is not a picture:\r\n" + file);
      return false;
    }
    if (shown != format) {
      ReportError("The picture's content does not match its extension:\r\n" + file);
      return false;
    }
  }
  return true;
}

}  // namespace

// The import folders are the collection's default folders per kind ([Path] of
// collection.ini), so that they are kept from one session to the next.
std::string GetImportFolder(TDatabase& db, TRegistry& registry) {
  const std::string* folder = DefaultPathOption(registry.Kind());
  if (folder == nullptr || folder->empty()) return db.CollectionPath();
  std::string path = *folder;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

void RememberImportFolder(TDatabase& db, TRegistry& registry, const std::string& file) {
  if (InsideTempFolder(db, file)) return;
  std::string* folder = DefaultPathOption(registry.Kind());
  const std::string parent = ParentDirectory(file);
  if (folder != nullptr && !parent.empty()) *folder = parent;
}

bool CheckImportFile(TDatabase& db, TRegistry& registry, const std::string& file) {
  try {
    if (!ImportsFiles(registry.Kind())) {
      ReportBug("Importing file to " + registry.BaseName() + " registry");
      return false;
    }
    if (registry.CurrentSubsetNo() != 0) ReportBug("SubsetNo<>0 at ImportFile");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
      ReportError("Import file does not exist " + file);
      return false;
    }
    if (fs::file_size(file, ec) == 0) {
      ReportWarning("File is empty: " + file);
      return false;
    }
    // A file that cannot be read is refused before anything is written.
    if (!std::ifstream(file, std::ios::binary)) throw std::runtime_error("Cannot read " + file);
    RememberImportFolder(db, registry, file);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error processing file: " + file, &e);
    return false;
  }
}

namespace {

// The JPEG that a BMP picture becomes before it is imported into the image registry, or
// "" when the picture is imported as it is: with the offer, the user must answer Yes and
// agree to overwrite an existing JPEG; without it an existing JPEG keeps the bitmap. A
// conversion that fails leaves the bitmap to be imported and no half-written JPEG.
std::string CompressedPicture(TRegistry& registry, const std::string& file, bool offerCompression) {
  if (registry.Kind() != rkImage || UpperCase(ExtractExtension(file)) != "BMP") return {};
  if (offerCompression && AskYesNoCancel("Do you want to compress this file:\r\n" + file) != idYes) return {};
  const std::string target = file.substr(0, file.size() - 3) + "jpg";
  if (FileFound(target) && (!offerCompression || !ConfirmOverwrite(target))) return {};
  if (!ConvertPictureFile(file, target)) {
    RemoveFile(target);
    return {};
  }
  return target;
}

}  // namespace

std::int32_t ImportRegistryFile(TDatabase& db, TRegistry& registry, const std::string& file, const std::string& name,
                                bool offerCompression, bool copy, std::int32_t user) {
  if (!CheckImportFile(db, registry, file)) return 0;
  // The file, its member and its user: one store operation.
  TStoreOperation operation;
  // A compressed picture is imported in the bitmap's place: without a name it is named by
  // its own path, as the file the member holds.
  const std::string compressed = CompressedPicture(registry, file, offerCompression);
  if (compressed.empty()) return AddObject(db, registry, file, name, copy, user);
  const std::int32_t member = AddObject(db, registry, compressed, name, copy, user);
  RemoveFile(compressed);
  return member;
}

std::int32_t AddObject(TDatabase& db, TRegistry& registry, const std::string& file, const std::string& name, bool copy,
                       std::int32_t user) {
  try {
    TStoreOperation operation;
    const std::uint8_t format = FormatFromExtension(ExtractExtension(file));
    if (!ContentMatchesExtension(registry.Kind(), file, format)) return 0;
    std::int32_t member = 0;
    if (registry.Kind() == rkText) {
      if (!RegistrySwitches().Quiet) {
        const std::uint64_t size = FileSizeOf(file);
        if (size > 200000 && AskYesNo("Warning! File size is " + FormatByteSize(size) + "\r\nContinue?\r\nFilename: " +
                                      file) != idYes)
          return 0;
        const std::string folder = HtmlFilesFolder(file);
        if (HasExtension(file, "HTM") && DirectoryFound(folder)) {
          const std::uint64_t folderSize = DirectoryTreeSize(folder);
          if (folderSize > 200000 &&
              AskYesNo("Warning! Associated HTML files size is " + FormatByteSize(folderSize) +
                       "\r\nContinue?\r\nDirectory: " + folder) != idYes)
            return 0;
        }
      }
      SetHourglassCursor();
      if (format == mfRtf) member = ImportRTFFile(db, registry, file);
      else if (format == mfHtml) member = ImportHTMLFile(db, registry, file, copy);
      else member = ImportTextFile(registry, file);
    } else if (registry.Kind() == rkOLE) {
      member = ImportOLEFile(db, registry, file);
    } else {
      member = ImportObject(db, registry, file, name, copy);
    }
    if (member == 0) return 0;
    if (user != 0) registry.AddMemberUser(member, user);
    if (registry.Kind() != rkBinary) registry.SetMemberFormat(member, format);
    return member;
  } catch (const std::exception& e) {
    ReportException("Error adding object: " + file, &e);
    return 0;
  }
}

std::int32_t ImportObject(TDatabase& db, TRegistry& registry, const std::string& file, const std::string& name,
                          bool copy) {
  try {
    // The copied file and the member naming it: one store operation.
    TStoreOperation operation;
    // Without a name the file's path is proposed.
    std::string memberName = name.empty() ? file : name;
    std::int32_t existing = 0;
    if (FindWebSourceMember(registry, memberName, existing)) return existing;
    if (!AskUniqueName(registry, memberName, true)) return 0;
    const std::int32_t slot = copy ? db.StoreInFilespace(file) : db.AllocateSlot(true);
    if (slot == 0) return 0;
    const std::int32_t member = registry.AddMemberWithSlot(memberName, slot);
    if (member == 0) {
      // Nothing half-made stays: the copied file and its slot go again.
      std::int32_t freed = slot;
      DeleteSlotFiles(db, registry, freed, 0);
      return 0;
    }
    if (registry.Kind() == rkBinary) {
      const std::string ext = ":" + UpperCase(ExtractExtension(file)) + ":";
      if (!ExtractExtension(file).empty() && std::string(kSafeExtensions).find(ext) != std::string::npos)
        SetSafe(registry, member, true);
    }
    return member;
  } catch (const std::exception& e) {
    ReportException("Cannot import file \r\n" + file, &e);
    return 0;
  }
}

std::int32_t ImportTextFile(TRegistry& registry, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + file);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Cannot read " + file);
  // UTF-8 where the bytes are valid UTF-8, else the Windows code page.
  const std::u16string text = Utf8ToWide(bytes);
  if (TRegistry::TrimMemberText(text).empty()) {
    ReportWarning("File is empty: " + file);
    return 0;
  }
  return registry.AddText(text);
}

std::int32_t LinkExternalFile(TDatabase& db, TRegistry& registry, const std::string& file) {
  if (!CheckImportFile(db, registry, file)) return 0;
  SetHourglassCursor();
  TStoreOperation operation;
  const std::int32_t member = AddObject(db, registry, file, "", false, 0);
  // Only a member whose slot waits for its file gets the link: one whose object was
  // stored whole (an OLE object, a text in the RTF pool) has no room for a second file.
  std::string path;
  std::int32_t m = member;
  if (member != 0 && FindMemberFile(db, registry, m, fmPrimary, path, false) == mfsMissing)
    CreateLinkFile(db, registry, member, file);
  return member;
}

std::int32_t ImportStorageFile(TDatabase& db, TRegistry& registry, const std::string& path) {
  try {
    TStoreOperation operation;
    // A copy of the file as a new member of its path, as an import takes a file in.
    const auto copyIn = [&] {
      if (!CheckImportFile(db, registry, path)) return 0;
      return registry.Kind() == rkOLE ? ImportObject(db, registry, path, "", true)
                                      : AddObject(db, registry, path, "", true, 0);
    };
    const std::string bare = FileNameWithoutExtension(path);
    std::int32_t slot = 0;
    if (!bare.empty() && bare.size() <= 10 && bare.find_first_not_of("0123456789") == std::string::npos) {
      const long long number = std::stoll(bare);
      if (number <= std::numeric_limits<std::int32_t>::max()) slot = static_cast<std::int32_t>(number);
    }
    if (slot == 0) {
      const std::int32_t member = copyIn();
      WriteReportLine("File absent from integrated storage:\r\n" + path);
      return member;
    }
    if (!db.IsSlotFree(slot)) {
      WriteReportLine("Slot already allocated\r\nImporting file: " + path);
      return copyIn();
    }
    if (!ClaimFreeSlot(db, slot)) return 0;
    const std::int32_t member = registry.AddMemberWithSlot(path, slot);
    if (member == 0) {
      db.FreeSlot(slot);
      return 0;
    }
    if (registry.Kind() != rkBinary) registry.SetMemberFormat(member, FormatFromExtension(ExtractExtension(path)));
    return member;
  } catch (const std::exception& e) {
    ReportException("Error importing storage file", &e);
    return 0;
  }
}

std::int32_t ImportChosenRegistryFile(TDatabase& db, TRegistry& registry, const std::string& file, bool link) {
  if (link) return LinkExternalFile(db, registry, file);
  const std::int32_t member = ImportRegistryFile(db, registry, file, "", true, true, 0);
  // The collection's own files (its filespace, its options) stay whatever the answer.
  if (member == 0 || PathsOverlap(ParentDirectory(file), db.CollectionPath())) return member;
  if (AskYesNoCancel("Leave the imported file in its original location?") != idNo) return member;
  if (AskYesNoCancelDefaultNo("Do you want to delete this file:\r\n" + file) != idYes) return member;
  if (!RemoveFile(file)) ReportError("Cannot delete " + file);
  if (HasExtension(file, "HTM") && HtmlFilesFolderFound(file)) DeleteDirectoryTree(HtmlFilesFolder(file), false);
  return member;
}

std::int32_t ChooseAndImportRegistryFile(TDatabase& db, TRegistry& registry, bool link) {
  const std::string file = ChooseRegistryFile(db, "", registry.Kind(), true);
  return file.empty() ? 0 : ImportChosenRegistryFile(db, registry, file, link);
}

bool FindWebSourceMember(TRegistry& registry, const std::string& name, std::int32_t& member) {
  member = 0;
  const std::size_t at = name.find(" (source=http://");
  if (at == std::string::npos) return false;
  const std::size_t close = name.find(')', at);
  const std::string source = UpperCase(name.substr(at, close == std::string::npos ? std::string::npos : close - at + 1));
  std::int32_t index = 1;
  registry.SearchSubset(name, index);
  for (const std::int32_t i : {index, index - 1}) {
    if (i < 1 || i > registry.SubsetSize(registry.CurrentSubsetNo())) continue;
    std::int32_t m = registry.GetSubsetMember(i);
    if (m == 0) continue;
    std::int32_t shown = m;
    if (UpperCase(registry.GetMemberRawText(shown)).find(source) != std::string::npos) {
      member = m;
      return true;
    }
  }
  return false;
}

// ---- The binary registry's safe mark ----------------------------------------------------------------

void SetSafe(TRegistry& binaries, std::int32_t member, bool safe) {
  if (member <= 0 || member > binaries.GetMemberCount()) return;
  TFilesBracket files(binaries);
  binaries.SetMemberFormat(member, safe ? kSafeBinary : kUnsafeBinary);
}

bool IsSafe(TRegistry& binaries, std::int32_t member) {
  if (member <= 0 || member > binaries.GetMemberCount()) return false;
  return binaries.GetMemberFormat(member) == kSafeBinary;
}

void RunBinaryMember(TDatabase& db, TRegistry& binaries, std::int32_t member) {
  std::string path;
  std::int32_t m = member;
  if (GetMemberFile(db, binaries, m, fmSearch, path, true) != mfsFound) return;
  if (!IsSafe(binaries, m)) {
    if (AskYesNoCancelDefaultNo("This binary file has not been verified as secure:\r\n" + binaries.DescribeMember(m) +
                                "\r\nFile: " + path +
                                "\r\nRun this file only if you are sure it comes from a trusted source\r\n"
                                "Do you want to run this file?") != idYes)
      return;
    SetSafe(binaries, m, true);
  }
  ShellOpenFile(path);
}

TOleOpening OpenOleObjectFile(const std::string& file, int* shellCode) {
  if (file.empty() || !FileFound(file)) return TOleOpening::kNoFile;
  if (AskYesNo("Open the object in its own program?\r\n" + file) != idYes) return TOleOpening::kDeclined;
  const int code = Desktop().OpenDocument(file);
  if (shellCode != nullptr) *shellCode = code;
  return code <= 32 ? TOleOpening::kFailed : TOleOpening::kOpened;
}

}  // namespace qv
