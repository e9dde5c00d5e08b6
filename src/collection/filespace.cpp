#include "collection/filespace.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_records.h"
#include "registries/slot_renumbering.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// ---- Capacity tables ----------------------------------------------------------------------

// Entries -1 to 4 of a table lie at [0] to [5].
constexpr int kTableSize = kFileSpaceMaxLevel + 2;

struct TLevelTables {
  std::array<std::int32_t, kTableSize> capacity{};
  std::array<std::int32_t, kTableSize> limit{};
  std::int32_t total = 0;
};

constexpr TLevelTables ComputeLevelTables() {
  TLevelTables t{};
  t.capacity[0] = 0;
  t.capacity[1] = 10;
  for (int k = 1; k <= kFileSpaceMaxLevel; ++k) t.capacity[k + 1] = t.capacity[k] * 30;
  std::int32_t sum = 0;
  for (int k = 0; k <= kFileSpaceMaxLevel; ++k) sum += t.capacity[k + 1];
  t.total = sum;
  for (int k = -1; k <= kFileSpaceMaxLevel; ++k) {
    std::int32_t s = 0;
    for (int j = 0; j <= k; ++j) s += t.capacity[j + 1];
    t.limit[k + 1] = s;
  }
  return t;
}

// Filled before anything runs, so that no caller ever sees empty tables.
TLevelTables gLevels = ComputeLevelTables();

const char* const kEmptySlotsFile = "info/emptyslots.dat";
const char* const kSlotLinkKey = "QuelvaronSlotFile=(";
const char* const kElementLinkKey = "QuelvaronElementNo=(";
const char* const kLinkOpening = "<a href=\"";

// ---- Paths --------------------------------------------------------------------------------

// A path in the stored form ('\' between folders) as the file system takes it.
std::string ToFileSystemPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// True when `path` lies inside `folder` (both taken with their links resolved).
bool LiesInside(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty()) return false;
  std::error_code ec1, ec2;
  const fs::path f = fs::weakly_canonical(RemoveTrailingBackslash(folder), ec1);
  const fs::path p = fs::weakly_canonical(path, ec2);
  if (ec1 || ec2) return false;
  auto fi = f.begin();
  auto pi = p.begin();
  for (; fi != f.end(); ++fi, ++pi)
    if (pi == p.end() || *fi != *pi) return false;
  return pi != p.end();
}

// The extension a file is stored under: the three long forms get their short ones.
std::string FilespaceExtension(const std::string& source) {
  const std::string ext = ExtractExtension(source);
  const std::string upper = UpperCase(ext);
  if (upper == "JPEG") return "jpg";
  if (upper == "MPEG") return "mpg";
  if (upper == "HTML") return "htm";
  return ext;
}

// ---- Relinking ----------------------------------------------------------------------------

// The number of a link: the decimal digits up to ")"; 0 when they are no number.
std::int32_t LinkNumber(const std::string& text) {
  std::int32_t value = 0;
  return ReadInteger(text, value) == 0 ? value : 0;
}

std::string LinkOpening(const char* key, std::int32_t n) {
  return std::string(kLinkOpening) + key + std::to_string(n) + ")\">";
}

// One internal link found in the text: where its opening tag starts and ends, and the
// number it names.
struct TFoundLink {
  std::size_t start = 0;     // the "<" of the opening
  std::size_t afterKey = 0;  // just past the key
  std::size_t afterTag = 0;  // just past the tag's ">"; 0 when the opening is no link
  std::int32_t number = 0;
};

// Finds the next opening with the key at or after `from`; false when there is none. An
// opening whose number is not closed by ")" before the tag's ">" is no link
// (afterTag = 0), so that a damaged link never swallows the text that follows it.
bool FindLink(const std::string& text, const std::string& opening, std::size_t from, TFoundLink& link) {
  const std::size_t at = PosText(opening, text, false, from + 1);
  if (at == 0) return false;
  link.start = at - 1;
  link.afterKey = link.start + opening.size();
  link.afterTag = 0;
  const std::size_t close = text.find(')', link.afterKey);
  const std::size_t tagEnd = text.find('>', link.afterKey);
  if (close == std::string::npos || tagEnd == std::string::npos || close > tagEnd) return true;
  link.number = LinkNumber(text.substr(link.afterKey, close - link.afterKey));
  link.afterTag = tagEnd + 1;
  return true;
}

// Slot links get the new slot of the old one; a link to a slot the list does not map
// loses its opening tag and keeps its text.
std::string RelinkSlotLinks(const std::string& text, const TQueue& slots) {
  const std::string opening = std::string(kLinkOpening) + kSlotLinkKey;
  std::string out;
  std::size_t pos = 0;
  TFoundLink link;
  while (FindLink(text, opening, pos, link)) {
    if (link.afterTag == 0) {
      out.append(text, pos, link.afterKey - pos);
      pos = link.afterKey;
      continue;
    }
    out.append(text, pos, link.start - pos);
    const std::int32_t renumbered =
        link.number >= 1 && link.number <= slots.Count() ? slots.GetElement(link.number) : 0;
    if (renumbered > 0) out += LinkOpening(kSlotLinkKey, renumbered);
    pos = link.afterTag;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// Element links get the new number of the old element; a link text that is the old
// number becomes the new one. A link to an element the list does not map keeps its text
// ("(unavailable)" for a text that was the number) and loses both tags.
std::string RelinkElementLinks(const std::string& text, const TQueue& elements) {
  const std::string opening = std::string(kLinkOpening) + kElementLinkKey;
  std::string out;
  std::size_t pos = 0;
  TFoundLink link;
  while (FindLink(text, opening, pos, link)) {
    if (link.afterTag == 0) {
      out.append(text, pos, link.afterKey - pos);
      pos = link.afterKey;
      continue;
    }
    out.append(text, pos, link.start - pos);
    const std::int32_t renumbered =
        link.number >= 1 && link.number <= elements.Count() ? elements.GetElement(link.number) : 0;
    if (renumbered != 0) out += LinkOpening(kElementLinkKey, renumbered);
    const std::size_t closing = PosText("</A>", text, false, link.afterTag + 1);
    const std::size_t textEnd = closing == 0 ? text.size() : closing - 1;
    std::string linkText = text.substr(link.afterTag, textEnd - link.afterTag);
    if (linkText == std::to_string(link.number))
      linkText = renumbered != 0 ? std::to_string(renumbered) : std::string("(unavailable)");
    out += linkText;
    if (closing == 0) return out;
    if (renumbered != 0) out += "</a>";
    pos = textEnd + 4;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace

// ---- Capacity tables and slot arithmetic --------------------------------------------------------

void BuildFileSpaceLevels() { gLevels = ComputeLevelTables(); }

std::int32_t LevelCapacity(int k) {
  return k < -1 || k > kFileSpaceMaxLevel ? 0 : gLevels.capacity[static_cast<std::size_t>(k + 1)];
}

std::int32_t LevelLimit(int k) {
  return k < -1 || k > kFileSpaceMaxLevel ? 0 : gLevels.limit[static_cast<std::size_t>(k + 1)];
}

std::int32_t FileSpaceCapacity() { return gLevels.total; }

TFileSpaceLevels GetFileSpaceLevels(std::int32_t n) {
  TFileSpaceLevels result;
  try {
    int levels = -1;
    for (int k = 0; k <= kFileSpaceMaxLevel; ++k)
      if (LevelLimit(k) >= n) {
        levels = k;
        break;
      }
    if (levels < 0)
      throw std::out_of_range("Slot " + std::to_string(n) + " lies beyond the filespace capacity of " +
                              std::to_string(FileSpaceCapacity()));
    result.levels = static_cast<std::uint8_t>(levels);
    std::int32_t m = n - LevelLimit(levels - 1);
    for (int d = 1; d <= levels; ++d) {
      const std::int32_t capacity = LevelCapacity(levels - d);
      const std::int32_t index = (m - 1) / capacity + 1;
      result.index[static_cast<std::size_t>(d - 1)] = static_cast<std::uint8_t>(index);
      m -= capacity * (index - 1);
    }
  } catch (const std::exception& e) {
    result = TFileSpaceLevels{};
    ReportException("Error generating filespace levels", &e);
  }
  return result;
}

std::string FileSpacePath(std::int32_t n) {
  const TFileSpaceLevels levels = GetFileSpaceLevels(n);
  std::string path;
  for (const std::uint8_t index : levels.index)
    if (index != 0) path += std::to_string(index) + "\\";
  return path + std::to_string(n);
}

std::string FileSpaceRelativePath(std::int32_t a, std::int32_t b) {
  std::string path;
  for (int i = 0; i < GetFileSpaceLevels(a).levels; ++i) path += "../";
  return path + FileSpacePath(b);
}

std::string GetSlotFileName(TDatabase& db, std::int32_t slot, std::uint8_t storage) {
  std::string pattern;
  try {
    pattern = db.GetSlotPath(slot, "*", storage);
    if (pattern.empty()) return pattern;
    std::vector<std::string> files;
    CountFiles(pattern, &files);
    for (const std::string& file : files) {
      const std::string ext = ExtractExtension(file);
      if (!ext.empty() && UpperCase(ext) != "PAR") return file;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot get file name from slot number", &e);
  }
  return pattern;
}

std::string TempFilePath(const TDatabase& db, const std::string& name) {
  std::string folder;
  GetTempFolder(db, folder);
  return folder.empty() ? std::string() : folder + "/" + name + ".tmp";
}

std::int64_t SecondaryStorageSize(TDatabase& db) {
  static constexpr std::uint8_t kKinds[] = {rkText, rkOLE, rkImage, rkSound, rkVideo, rkScript, rkBinary};
  std::int64_t total = 0;
  try {
    for (const std::uint8_t kind : kKinds) {
      const std::int64_t size = db.RegistrySecondaryStorageSize(kind);
      if (size < 0) return -1;
      total += size;
    }
  } catch (const std::exception& e) {
    ReportException("Error computing secondary storage size", &e);
    return -1;
  }
  return total;
}

// ---- What the filespace asks of the rest of the program ------------------------------------------

std::int64_t TDatabaseServices::RegistrySecondaryStorageSize(TDatabase& db, std::uint8_t registryKind) {
  TRegistry* registry = db.GetRegistry(registryKind);
  return registry == nullptr ? 0 : RegistrySecondaryFilesSize(db, *registry);
}

void TDatabaseServices::GetImportRenumbering(const TQueue*& elements, const TQueue*& slots,
                                             const TQueue*& htmlSlots) {
  // The lists the registries keep while an import of element data runs.
  const TImportRenumbering* lists = ImportRenumbering();
  elements = lists ? &lists->elements : nullptr;
  slots = lists ? &lists->slots : nullptr;
  htmlSlots = lists ? &lists->htmlSlots : nullptr;
}

// ---- Slot folders and paths ----------------------------------------------------------------------

std::string TDatabase::SecondaryStorageFolder() const {
  std::string folder = RemoveTrailingBackslash(ToFileSystemPath(CollectionOptions().secondaryStorage));
  return folder.empty() ? collectionPath_ : folder;
}

bool TDatabase::MakeSlotFolder(std::int32_t slot) {
  if (collectionPath_.empty()) return false;
  std::string path = CollectionFile("elements");
  if (!MakeDirectory(path, false, false)) return false;
  for (const std::uint8_t index : GetFileSpaceLevels(slot).index) {
    if (index == 0) continue;
    path += "/" + std::to_string(index);
    if (!MakeDirectory(path, false, false)) return false;
  }
  return true;
}

std::string TDatabase::GetSlotPath(std::int32_t slot, const std::string& extension, std::uint8_t storage) {
  if (slot == 0) return "";
  try {
    const std::string relative = "elements/" + ToFileSystemPath(FileSpacePath(slot));
    const std::string dotted = extension.empty() ? std::string() : "." + extension;
    const auto primary = [&](const std::string& ext) { return CollectionFile(relative + ext); };
    const auto secondary = [&](const std::string& ext) { return ResolvePathCase(SecondaryStorageFolder(), relative + ext); };
    switch (storage) {
      case stPrimary:
      case 1:
        return primary(dotted);
      case stSecondary:
        return secondary(dotted);
      case stSearch:
        for (const std::string& candidate : {primary(dotted), primary(".lnk"), secondary(dotted), secondary(".lnk")})
          if (FileFound(candidate)) return candidate;
        return secondary(dotted);
      default:
        return "";
    }
  } catch (const std::exception&) {
    ReportError("Cannot get filespace path for slot #" + std::to_string(slot));
  }
  return "";
}

// ---- Allocation and release -------------------------------------------------------------------------

std::int32_t TDatabase::AllocateSlot(bool commit) {
  std::int32_t slot = 0;
  try {
    if (emptySlots_ && emptySlots_->Count() > 0) {
      slot = emptySlots_->TakeLast();
      // The counter is the highest slot handed out: a listed slot above it (the header
      // was not written after the list was filled out) raises it, so that the counter
      // never hands the same number out again.
      const bool raised = slot > data_.SlotCounter;
      if (raised) data_.SlotCounter = slot;
      if (commit) {
        FillOutEmptySlots();
        emptySlots_->AutoSave();
        if (raised) WriteDataRecord(false);
      }
    } else {
      if (data_.SlotCounter == std::numeric_limits<std::int32_t>::max())
        throw std::overflow_error("The slot counter has reached its limit");
      slot = ++data_.SlotCounter;
      if (commit) WriteDataRecord(false);
    }
    MakeSlotFolder(slot);
  } catch (const std::exception& e) {
    ReportException("Cannot allocate new filespace slot", &e);
  }
  return slot;
}

void TDatabase::FillOutEmptySlots() {
  try {
    if (!emptySlots_ || emptySlots_->Count() > 0) return;
    if (data_.SlotCounter == std::numeric_limits<std::int32_t>::max())
      throw std::overflow_error("The slot counter has reached its limit");
    ++data_.SlotCounter;
    emptySlots_->AddElement(data_.SlotCounter, false);
  } catch (const std::exception&) {
    ReportError("Error filling out the empty slots file");
  }
}

bool TDatabase::IsSlotFree(std::int32_t slot) {
  try {
    if (emptySlots_ && emptySlots_->Contains(slot)) return true;
    return slot > data_.SlotCounter;
  } catch (const std::exception&) {
    ReportError("Error verifying slot allocation at Slot=" + std::to_string(slot));
  }
  return true;
}

void TDatabase::FreeSlot(std::int32_t slot) {
  try {
    // Only slots the counter has handed out go on the list: 0 is no slot, and one above
    // the counter would be handed out twice, once from the list and once by the counter.
    if (slot < 1 || slot > data_.SlotCounter) return;
    if (!emptySlots_) throw std::logic_error("The empty slots list is not open");
    const std::string relative = "elements/" + ToFileSystemPath(FileSpacePath(slot));
    // Any file of the slot keeps it in use; the mask ".*" also finds the .del marker and
    // a file without an extension.
    if (CountFiles(CollectionFile(relative) + ".*") > 0) return;
    if (CountFiles(ResolvePathCase(SecondaryStorageFolder(), relative) + ".*") > 0) return;
    if (!emptySlots_->Contains(slot)) emptySlots_->AddElement(slot, false);
  } catch (const std::exception&) {
    ReportError("Error adding to empty filespace slots file");
  }
}

void TDatabase::RebuildEmptySlots() {
  std::unique_ptr<TProgressBox> box;
  try {
    // A list still held would write its file again when freed.
    emptySlots_.reset();
    const std::int32_t counter = data_.SlotCounter;
    if (counter > 1000) {
      box = std::make_unique<TProgressBox>();
      box->Start("Creating empty filespace slot collection", counter);
    }
    const std::string path = CollectionFile(kEmptySlotsFile);
    if (AccessMode() != amRead && FileFound(path)) RemoveFile(path);
    emptySlots_ = std::make_shared<TQueue>(path, false);
    for (std::int32_t slot = 1; slot <= counter; ++slot) {
      if (box && slot % 100 == 0) {
        box->ShowDone(slot);
        if (box->Break()) break;
      }
      FreeSlot(slot);
    }
    FillOutEmptySlots();
    emptySlots_->Save();
  } catch (const std::exception& e) {
    ReportException("Error rebuilding the empty slots file", &e);
  }
  emptySlots_.reset();
  if (box) box->Finish();
}

void TDatabase::ReadEmptySlots() {
  try {
    emptySlots_.reset();
    const std::string path = CollectionFile(kEmptySlotsFile);
    if (!FileFound(path)) RebuildEmptySlots();
    emptySlots_ = std::make_shared<TQueue>(path, true);
  } catch (const std::exception& e) {
    ReportException("Error reading empty slots file", &e);
  }
}

// ---- Files found at their slots ------------------------------------------------------------------------

bool ClaimFreeSlot(TDatabase& db, std::int32_t slot) {
  TQueue* list = db.EmptySlots();
  if (slot < 1 || list == nullptr || !db.IsSlotFree(slot)) return false;
  DataRecord& header = db.Header();
  auto* box = dynamic_cast<TProgressBox*>(CurrentProgressBox());
  const bool autoSave = list->IsAutoSave();
  list->SetAutoSave(false);
  bool taken = false;
  try {
    std::int32_t count = header.SlotCounter;
    std::vector<std::int32_t> counted;
    while (count < slot) {
      ++count;
      counted.push_back(count);
      if (box && count % 200 == 0) {
        box->ShowText("Allocating filespace: " + std::to_string(count) + " of " + std::to_string(slot));
        if (box->Break()) break;
      }
    }
    if (count == slot) {
      // The numbers counted on the way are free; the slot itself is the file's.
      if (!counted.empty()) list->AppendElements(counted.data(), static_cast<int>(counted.size()));
      header.SlotCounter = count;
      list->RemoveElement(slot);
      db.FillOutEmptySlots();
      taken = true;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot allocate new filespace slot", &e);
  }
  list->SetAutoSave(autoSave);
  if (taken) {
    list->Save();
    db.WriteDataRecord(false);
  }
  return taken;
}

std::string StorageRootOf(const std::string& file) {
  const fs::path path(file);
  const std::string bare = path.stem().string();
  if (bare.empty() || bare.find_first_not_of("0123456789") != std::string::npos || bare.size() > 10) return "";
  const long long slot = std::stoll(bare);
  if (slot < 1 || slot > std::numeric_limits<std::int32_t>::max()) return "";
  // The file's folders from the slot's own up must be those of the slot's path, under a
  // folder named "elements".
  const std::string relative = "elements/" + ToFileSystemPath(FileSpacePath(static_cast<std::int32_t>(slot)));
  const std::string base = (path.parent_path() / bare).generic_string();
  if (base.size() <= relative.size() + 1) return "";
  const std::string tail = base.substr(base.size() - relative.size());
  if (!SameText(tail, relative) || base[base.size() - relative.size() - 1] != '/') return "";
  return base.substr(0, base.size() - relative.size() - 1);
}

void SetSecondaryStorage(TDatabase& db, const std::string& folder) {
  CollectionOptions().secondaryStorage = RemoveTrailingBackslash(folder);
  db.WriteOptionGroup([](TIniFile& ini) {
    if (!ini.WriteString("Storage", "Secondary", CollectionOptions().secondaryStorage))
      throw std::runtime_error(ini.LastError());
  });
}

// ---- Files into slots ---------------------------------------------------------------------------------

bool TDatabase::CopyToFilespace(const std::string& source, std::int32_t slot) {
  try {
    if (slot == 0) slot = AllocateSlot(true);
    if (slot == 0) return false;
    const std::string ext = FilespaceExtension(source);
    MakeSlotFolder(slot);
    const std::string target = GetSlotPath(slot, ext, stPrimary);
    if (!target.empty() && CopyOneFile(source, target)) return true;
  } catch (const std::exception&) {
  }
  ReportError("Cannot copy to filespace \r\n" + source);
  return false;
}

std::int32_t TDatabase::StoreInFilespace(const std::string& source) {
  const std::int32_t slot = AllocateSlot(true);
  if (slot == 0) return 0;
  if (CopyToFilespace(source, slot)) return slot;
  // Nothing was stored: the slot goes back to the list rather than to a member that
  // would name a slot without a file.
  FreeSlot(slot);
  return 0;
}

// ---- Relinking after an import ---------------------------------------------------------------------------

void TDatabase::RelinkImportedHtml() {
  const TQueue* elements = nullptr;
  const TQueue* slots = nullptr;
  const TQueue* htmlSlots = nullptr;
  Hooks().GetImportRenumbering(elements, slots, htmlSlots);
  if (!htmlSlots) return;
  for (int i = 1; i <= htmlSlots->Count(); ++i) {
    const std::int32_t slot = htmlSlots->GetElement(i);
    if (slot > 0) RelinkHtmlFile(GetSlotPath(slot, "htm", stPrimary));
  }
}

void TDatabase::RelinkHtmlFile(const std::string& path) {
  try {
    const TQueue* elements = nullptr;
    const TQueue* slots = nullptr;
    const TQueue* htmlSlots = nullptr;
    Hooks().GetImportRenumbering(elements, slots, htmlSlots);
    // Without the lists every link would count as unmapped and be stripped.
    if (!elements || !slots) return;
    // Only the collection's own filespace files are rewritten; a path that leads
    // anywhere else (also through a link) is left alone.
    if (!LiesInside(CollectionFile("elements"), path) || !FileFound(path)) return;
    const std::string text = ReadTextFile(path);
    const std::string relinked = RelinkElementLinks(RelinkSlotLinks(text, *slots), *elements);
    if (relinked != text) WriteStringToTextFile(path, relinked);
  } catch (const std::exception& e) {
    ReportException("Error relinking imported HTML file:\r\n" + path, &e);
  }
}

}  // namespace qv
