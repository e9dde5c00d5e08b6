// Collections of older formats: the check of the header's size, the upgrade of an older
// collection in place (after the user agreed and was offered a backup copy), the
// clean-up of files left by an interrupted earlier upgrade, the converters of the
// collection's own data files and the repetition schedule built from the element records.
//
// Every converter reads its old file whole, writes the new file beside it in one piece
// (renamed into place) and only then deletes the old file, so an upgrade interrupted at
// any point leaves for each file the old generation, or the new one complete; the header
// keeps its old version until the open has gone through, so the next open converts what
// is left.
#include "collection/format_upgrade.h"

#include <cstring>
#include <vector>
#include <stdexcept>
#include <string>

#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "collection/collection_days.h"
#include "collection/collection_parts.h"
#include "collection/database.h"
#include "collection/repetition_history.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/real48.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "foundation/version.h"
#include "registries/category_registry.h"
#include "registries/element_names.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "registries/registry_records.h"
#include "scheduling/optimization_record.h"

namespace qv {

namespace {
constexpr const char* kWebSite = "https://quelvaron.org";
}  // namespace

namespace {

constexpr std::size_t kOldNodeSize = 33;
constexpr std::size_t kOldElementSize = 39;
constexpr std::size_t kOptionalSize = 24;
// The repetition records of the two older generations of the history file.
constexpr std::size_t kRepsRecordSize = 17;
constexpr std::size_t kRepHistRecordSize = 20;
// Registry member records of the two older generations, and the old font record.
constexpr std::size_t kItiRecordSize = 18;
constexpr std::size_t kInfRecordSize = 26;
constexpr std::size_t kOldFontSize = 58;
// A category of the oldest collections: its name (a short string of 80), item template,
// root and hook.
constexpr std::size_t kAppendNodeSize = 93;

// Converts the old file record by record into the new one (written whole beside it and
// renamed into place), then deletes the old file and the extra one. `convert` makes new
// record i from old record i. Throws on failure; the old file then stays.
template <typename TConvert>
void ConvertFile(const std::string& oldPath, std::size_t oldSize, const std::string& newPath, const std::string& caption,
                 std::int64_t every, bool needsRecords, TConvert convert, const std::string& extraPath = std::string()) {
  const std::string old = ReadTextFile(oldPath);
  const std::size_t count = old.size() / oldSize;
  if (count == 0 && needsRecords) throw std::runtime_error("No records in " + oldPath);
  TProgressBox box;
  box.Start(caption, static_cast<std::int64_t>(count));
  std::string converted;
  converted.reserve(count * 64);
  for (std::size_t i = 0; i < count; ++i) {
    convert(converted, old.data() + i * oldSize, i);
    if ((i + 1) % static_cast<std::size_t>(every) == 0) box.ShowDone(static_cast<std::int64_t>(i + 1));
  }
  std::string error;
  if (!ReplaceWholeFile(newPath, converted, error)) throw std::runtime_error(error);
  RemoveFile(oldPath);
  if (!extraPath.empty() && FileFound(extraPath)) RemoveFile(extraPath);
  box.Finish();
}

// The same, reporting a failure under `failure`; false after one.
template <typename TConvert>
bool ConvertRecordFile(const std::string& oldPath, std::size_t oldSize, const std::string& newPath,
                       const std::string& caption, const std::string& failure, TConvert convert,
                       const std::string& extraPath = std::string()) {
  try {
    ConvertFile(oldPath, oldSize, newPath, caption, 100, true, convert, extraPath);
    return true;
  } catch (const std::exception& e) {
    ReportException(failure, &e);
  } catch (...) {
    ReportException(failure);
  }
  return false;
}

// Appends the first `size` bytes of the old record and zeroes up to the new size.
void Widen(std::string& out, const char* record, std::size_t size, std::size_t newSize) {
  out.append(record, size);
  out.append(newSize - size, '\0');
}

// "<folder>/<mask>" has at least one file.
bool AnyFile(const std::string& folder, const char* mask) { return CountFiles(folder + "/" + mask) > 0; }

}  // namespace

bool ConvertHierarchFile(const std::string& collectionPath) {
  return ConvertRecordFile(collectionPath + "/info/hierarch.dat", kOldNodeSize, collectionPath + "/info/contents.dat",
                           "Creating file /info/contents.dat", "Cannot create contents.dat",
                           [](std::string& out, const char* record, std::size_t) {
                             TContentsNode node{};
                             std::memcpy(reinterpret_cast<char*>(&node), record, 29);
                             AppendRecord(out, node);
                           });
}

bool ConvertItemInfoFile(const std::string& collectionPath) {
  const std::string optionalPath = collectionPath + "/info/optional.dat";
  const std::string optional = ReadTextFile(optionalPath);
  return ConvertRecordFile(
      collectionPath + "/info/iteminfo.dat", kOldElementSize, collectionPath + "/info/elinfo.dat",
      "Creating file /info/elinfo.dat", "Cannot create elinfo.dat",
      [&optional](std::string& out, const char* record, std::size_t i) {
        TItemInfo item{};
        std::memcpy(reinterpret_cast<char*>(&item), record, kOldElementSize);
        item.Postpones = 0;
        item.Comment = 0;
        if ((i + 1) * kOptionalSize <= optional.size()) item.Comment = LoadLE<std::int32_t>(optional.data() + i * kOptionalSize);
        item.Template = 0;
        AppendRecord(out, item);
      },
      optionalPath);
}

// ---- Older registry and font files ------------------------------------------------------------------

std::int32_t PoolEntryLength(const std::string& pool, std::int32_t position) {
  if (position <= 0) return 0;
  // A position past the end of the pool has no text to count: said, and counted 0.
  if (static_cast<std::size_t>(position) - 1 > pool.size()) {
    ReportError("Cannot get text length");
    return 0;
  }
  std::int32_t count = 0;
  for (std::size_t i = static_cast<std::size_t>(position) - 1; i < pool.size() && count < 255; ++i) {
    if (pool[i] == '\0') return count + 6;
    ++count;
  }
  return count;
}

void ConvertItiToInf(const std::string& base) {
  const std::string pool = ReadTextFile(base + ".reg");
  const bool lexicon = UpperCase(base + ".ITI").find("LEXICON.ITI") != std::string::npos;
  try {
    ConvertFile(base + ".iti", kItiRecordSize, base + ".inf", "Creating file " + base + ".inf", 100, false,
                [&](std::string& out, const char* record, std::size_t) {
                  char inf[kInfRecordSize] = {};
                  std::memcpy(inf, record, 10);  // use count, format, unused byte, position
                  StoreLE<std::int32_t>(inf + 10, PoolEntryLength(pool, LoadLE<std::int32_t>(record + 6)));
                  StoreLE<std::int32_t>(inf + 14, lexicon ? 0 : LoadLE<std::int32_t>(record + 10));
                  std::memcpy(inf + 18, record + 14, 4);
                  out.append(inf, sizeof inf);
                });
  } catch (const std::exception& e) {
    ReportException("Cannot create " + base + ".inf", &e);
  }
}

void ConvertInfToMem(const std::string& base) {
  try {
    ConvertFile(base + ".inf", kInfRecordSize, base + ".mem", "Creating file " + base + ".mem", 200, false,
                [](std::string& out, const char* record, std::size_t) {
                  char mem[sizeof(TRegistryMember)] = {};
                  std::memcpy(mem, record, 5);             // use count, format
                  std::memcpy(mem + 10, record + 6, 20);  // position, length, users, slot, slot data
                  out.append(mem, sizeof mem);
                });
  } catch (const std::exception& e) {
    FatalError("Cannot create " + base + ".mem", &e);
  }
}

void ConvertFontsFile(const std::string& collectionPath) {
  try {
    ConvertFile(collectionPath + "/info/fonts.dat", kOldFontSize, collectionPath + "/registry/font.dat",
                "Creating file /registry/font.dat", 100, false,
                [](std::string& out, const char* record, std::size_t) {
                  out.append(record, kOldFontSize);
                  out.push_back('\1');  // the default character set
                });
  } catch (const std::exception& e) {
    ReportException("Cannot create /registry/font.dat", &e);
  }
}

// ---- Categories and titles of older collections ---------------------------------------------------

void TDatabase::AddBranchToCategory(std::int32_t member, std::int32_t root) {
  TRegistry* categories = GetRegistry(rkCategory);
  if (categories == nullptr || root <= 0) return;
  TQueue branch;
  CollectBranch(root, branch);
  TProgressBox box;
  box.Start("Category of " + DescribeElement(root), branch.Count());
  for (int i = 1; i <= branch.Count(); ++i) {
    std::int32_t m = member;
    categories->AddMemberUser(m, branch.GetElement(i));
    if (i % 250 == 0) box.ShowDone(i);
  }
  box.Finish();
}

void TDatabase::ConvertAppendNodes() {
  const std::string path = CollectionFile("info/appnodes.dat");
  auto* categories = static_cast<TCategoryRegistry*>(GetRegistry(rkCategory));
  if (!FileFound(path) || categories == nullptr) return;
  const std::string nodes = ReadTextFile(path);
  for (std::size_t at = 0; at + kAppendNodeSize <= nodes.size(); at += kAppendNodeSize) {
    const char* node = nodes.data() + at;
    TCategoryRecord record{};
    InitCategoryRecord(record);
    record.ItemTemplate = LoadLE<std::int32_t>(node + 81);
    record.Root = LoadLE<std::int32_t>(node + 85);
    record.Hook = LoadLE<std::int32_t>(node + 89);
    const std::int32_t member = categories->AddCategory(record, ShortStringText(node, 80), false);
    if (member > 0) AddBranchToCategory(member, record.Root);
  }
  RemoveFile(path);
}

void TDatabase::TransferTitleRegistry() {
  TTextRegistry titles(rkText, nullptr, "title");
  TTextRegistry texts(rkText, nullptr, "text");
  TElementFileScope elements(*this);
  bool titlesClosed = false, textsClosed = false;
  titles.OpenFiles(titlesClosed);
  texts.OpenFiles(textsClosed);
  const std::int32_t members = titles.CountMembers();
  const std::int32_t count = GetElementCount();
  TProgressBox box;
  box.Start("Transferring " + collectionName_ + " title registry to text registry", std::int64_t{members} + count);
  // map[m]: the text member that holds title member m's text.
  std::vector<std::int32_t> map(static_cast<std::size_t>(members) + 1, 0);
  for (std::int32_t m = 1; m <= members; ++m) {
    if (m % 30 == 0) box.ShowDone(m);
    std::int32_t n = m;
    const std::u16string text = titles.GetMemberText(n);
    if (text.empty()) continue;  // a deleted member
    // The title registry held 8-bit texts in the Windows code page: the title becomes one
    // line as such a text does, its line breaks blanks.
    map[static_cast<std::size_t>(m)] = texts.AddText(Cp1252ToWide(OneLineText(WideToCp1252(text))));
  }
  for (std::int32_t n = 1; n <= count; ++n) {
    if ((members + n) % 30 == 0) box.ShowDone(members + n);
    TItemInfo record{};
    if (!ReadElementData(n, record) || record.Status == esDeleted || record.Title <= 0) continue;
    if (record.Title <= members) {
      record.Title = map[static_cast<std::size_t>(record.Title)];
      if (record.Title > 0) texts.AddMemberUser(record.Title, n);
    } else if (record.Title > texts.CountMembers()) {
      record.Title = 0;
    }
    WriteElementData(n, record);
  }
  titles.CloseFiles(titlesClosed);
  texts.CloseFiles(textsClosed);
  DeleteMatchingFiles(collectionPath_ + "/registry/title.*");
  box.Finish();
}

// ---- The upgrade -----------------------------------------------------------------------------------------

std::string CollectionVersionName(int version) {
  std::string text = "Unknown";
  if (version >= 0 && version <= 255) CollectionVersionName(static_cast<std::uint8_t>(version), text);
  return text;
}

void DeleteSupersededFiles(const std::string& path, int version) {
  const std::string info = path + "/info/";
  const auto keepOne = [](const std::string& newer, const std::string& older, bool olderIsCurrent) {
    if (FileFound(newer) && FileFound(older)) RemoveFile(olderIsCurrent ? newer : older);
  };
  keepOne(info + "contents.dat", info + "hierarch.dat", version < 9);
  keepOne(info + "elinfo.dat", info + "iteminfo.dat", version < 9);
  const std::string registry = path + "/registry";
  if (AnyFile(registry, "*.inf") && AnyFile(registry, "*.iti"))
    DeleteMatchingFiles(registry + (version < 9 ? "/*.inf" : "/*.iti"));
  if (AnyFile(registry, "*.inf") && AnyFile(registry, "*.mem"))
    DeleteMatchingFiles(registry + (version < 10 ? "/*.mem" : "/*.inf"));
}

bool CopyCollection(const std::string& source, const std::string& target) {
  const std::string from = RemoveExtension(source);
  if (FileFound(target + ".Kno") || DirectoryFound(target)) {
    ReportError("Cannot copy the collection: " + target + " exists already");
    return false;
  }
  if (!CopyOneFile(source, target + ".Kno")) return false;
  if (!CopyDirectoryTree(from, target, false)) {
    RemoveFile(target + ".Kno");
    return false;
  }
  return true;
}

bool TDatabase::CheckDataRecordSize(std::size_t bytesRead) {
  oldFormat_ = data_.FormatVersion < kCurrentFormatVersion;
  // The optimization record of the oldest formats is made anew by the upgrade, once the
  // user has agreed to it: until then nothing of the collection is changed.
  if (data_.FormatVersion == kCurrentFormatVersion && bytesRead != kDataRecordSize) {
    ReportError("Wrong size of the DataRecord in the *.kno file\r\nExpected=" + IntToStr(kDataRecordSize) + "\r\n" +
                "Found=" + IntToStr(static_cast<long long>(bytesRead)));
    return false;
  }
  return true;
}

bool TDatabase::OfferUpgradeBackup() {
  const char choice = MessageBoxes().Choices("For safety of your data you should make a backup copy:",
                                             {{'B', "Create a &backup copy and continue"},
                                              {'C', "&Continue"},
                                              {'Q', "&Quit the upgrade"}});
  if (choice == 'Q') {
    upgradeRefused_ = true;
    return true;
  }
  if (choice != 'B') return false;
  // The header file stays open and locked while it is copied: nothing else may change
  // the collection meanwhile.
  upgradeRefused_ = !CopyCollection(KnoPath(), collectionPath_ + "-OldFormat");
  return upgradeRefused_;
}

void TDatabase::ConvertBurdenFile() {
  const std::string old = CollectionFile("info/burden.dat");
  if (!FileFound(old)) return;
  ConvertFile(old, 6, collectionPath_ + "/info/workload.dat", "Upgrading workload data", 300, false,
              [](std::string& out, const char* record, std::size_t) {
                TWorkloadRecord day{};
                day.Items = LoadLE<std::uint16_t>(record);
                std::memcpy(day.Unused4, record + 2, 4);
                AppendRecord(out, day);
              });
}

void TDatabase::ConvertRepsFile() {
  const std::string old = CollectionFile("info/reps.dat");
  if (!FileFound(old)) return;
  ConvertFile(old, kRepsRecordSize, collectionPath_ + "/info/RepHist.dat", "Upgrading repetition history", 500, false,
              [](std::string& out, const char* record, std::size_t) {
                Widen(out, record, kRepsRecordSize, kRepHistRecordSize);
              });
}

void TDatabase::ConvertRepHistFile() {
  const std::string old = CollectionFile("info/RepHist.dat");
  if (!FileFound(old)) return;
  std::string temp;
  if (!GetTempFolder(*this, temp) || !CopyOneFile(old, temp + "/OldRepHist.dat"))
    throw std::runtime_error("Cannot copy " + old);
  ConvertFile(old, kRepHistRecordSize, RepetitionHistoryPath(*this), "Upgrading repetition history", 500, false,
              [](std::string& out, const char* record, std::size_t) {
                TRepetitionRecord r{};
                std::memcpy(reinterpret_cast<char*>(&r), record, kRepHistRecordSize);
                AppendRecord(out, r);
              });
}

bool TDatabase::UpgradeCollection() {
  const std::uint8_t version = data_.FormatVersion;
  // A newer format is refused in every access mode: read as this version's, its records
  // would show wrong data.
  if (version > kCurrentFormatVersion) {
    ReportError("To open this collection you need a newer version of Quelvaron!\r\nCollection: " + collectionPath_ +
                "\r\n" + "Current version: " + GetVersionText() + "\r\n" + "For more information see " + kWebSite +
                "\r\n" + "Abort?");
    // The page tells which version reads the collection; the open is refused either way.
    ShellOpen(std::string(kWebSite) + "/english/which.htm");
    // The program ends as at a refused upgrade: the collection left the recent list before
    // the open, so the next start does not meet it again by itself.
    upgradeRefused_ = true;
    return true;
  }
  if (version == kCurrentFormatVersion) return false;
  if (AccessMode() == amRead) {
    ReportWarning("Old system structure detected\r\nUpgrade is impossible due to ReadOnly status");
    return true;
  }
  if (AskYesNo("Old collection format detected!\r\nCollection: " + collectionPath_ + "\r\n" +
               "Current Quelvaron: " + GetVersionNumber() + " (" + GetReleaseDate() + ")" + "\r\n" + "Upgrading from " +
               CollectionVersionName(version) + " to " + CollectionVersionName(kCurrentFormatVersion) + "\r\n" +
               "The upgrade operation is irreversible!" + "\r\n" + "Do you want to continue?") != idYes) {
    upgradeRefused_ = true;
    return true;
  }
  SetAccessMode(amFull);
  if (OfferUpgradeBackup()) return true;
  try {
    DeleteSupersededFiles(collectionPath_, version);
    if (version < 6) {
      ReportUpgrade("Converting " + collectionName_ + ".kno to new structure");
      TOptimizationRecord& record = OptimizationRecord();
      record = TOptimizationRecord{};
      CreateOptimizationRecord(record);
      WriteOptimizationRecord(collectionPath_, true);
    }
    if (version < 13 && Real48ToDouble(data_.ItemBurden) == 0 && data_.Memorized > 0)
      data_.ItemBurden = Real48{{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}};  // 0.1
    if (version < 11) ConvertRepsFile();
    if (version <= 14) ConvertRepHistFile();
    if (version < 13) ConvertBurdenFile();
  } catch (const std::exception& e) {
    // What was converted stays converted; the rest is converted at the next open.
    ReportException("Cannot upgrade collection\r\n" + collectionPath_, &e);
    return true;
  }
  return false;
}

void TDatabase::CreateRepetitionsSchedule() {
  const std::string path = CollectionFile("info/repetitions.dat");
  // In read access the schedule could not be kept; it stays missing.
  if (data_.Memorized <= 0 || FileFound(path) || AccessMode() == amRead) return;
  try {
    const std::int32_t count = GetElementCount();
    TProgressBox box;
    box.Start("Creating repetitions schedule", count);
    TQueue list;
    bool opened = false;
    OpenElementFile(opened);
    for (std::int32_t n = 1; n <= count; ++n) {
      if (n % 100 == 0) {
        if (box.Break()) {
          CloseElementFile(opened);
          box.Finish();
          return;
        }
        box.ShowDone(n);
      }
      TItemInfo record{};
      if (!ReadElementData(n, record) || record.Status != esMemorized) continue;
      const std::int32_t next = std::int32_t{record.LastRepetition} + record.Interval;
      if (next < 0 || next > 65535) {
        CloseElementFile(opened);
        throw std::range_error("Repetition day out of range at element #" + IntToStr(n));
      }
      list.SetElement(n, next);
    }
    CloseElementFile(opened);
    list.SaveToFile(path);
    box.Finish();
  } catch (const std::exception& e) {
    ReportException("Cannot create repetitions schedule", &e);
  }
}

}  // namespace qv
