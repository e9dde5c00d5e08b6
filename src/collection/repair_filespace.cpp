// The filespace phase of the repair: a map of which registry member uses which slot and
// where its file was found; slots claimed twice are resolved by moving one member to a
// new slot, members whose files are missing are reported, unused slots go back to the
// empty-slot list (stray files moved to the collection's "recover" folder), and the list
// is checked against the map. Also the removal of empty folders at the end of a repair.
#include <exception>
#include <filesystem>

#include "collection/collection_parts.h"
#include "collection/filespace.h"
#include "collection/repair.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "registries/rich_members.h"

namespace qv {

namespace {

std::string Num(long long n) { return std::to_string(n); }

// A null box is allowed: the message is then dropped, so the phase can run without a progress
// display.
void Info(TProgressBox* box, const std::string& text, bool error) {
  if (box != nullptr) box->ReportMessage(text, error);
}

// The slot's folder path in primary storage (as the messages show it).
std::string SlotFolder(TDatabase& db, std::int32_t slot) {
  return ParentDirectory(db.GetSlotPath(slot, "", stPrimary));
}

}  // namespace

// The slot map is the state shared by the whole phase: VerifyAllFilespace fills it from the
// registries, then InspectSlots and VerifyEmptySlots read it. It starts empty, so that no claim
// from an earlier run counts.
void TRDatabase::RecoverFilespace() {
  rtfCleared_ = htmlCleared_ = 0;
  slotMap_.clear();
  VerifyAllFilespace();
  // After a cancel the map is only partly filled. Slots of members not yet visited would look
  // unused, and InspectSlots would move their files away and list the slots as empty.
  if (!cancelled_) {
    InspectSlots();
    VerifyEmptySlots();
  }
  slotMap_.clear();
  slotMap_.shrink_to_fit();
  if (rtfCleared_ + htmlCleared_ > 0)
    Info(box_,
         "Formatting removed from " + Num(rtfCleared_ + htmlCleared_) + " texts" + "\r\n   " + "Including " +
             Num(rtfCleared_) + " RTF text(s) and " + Num(htmlCleared_) + " HTML text(s)",
         false);
}

void TRDatabase::VerifyAllFilespace() {
  // The order decides ties, because ClaimSlot lets the earlier claim stand when both are equally
  // good. If an image and a sound both name slot 7 and each has a primary file, the image keeps
  // the slot.
  static const std::pair<TRegistryKind, const char*> kOrder[] = {
      {rkOLE, "OLE"},         {rkImage, "image"},   {rkSound, "sound"},   {rkVideo, "video"},
      {rkStyle, "stylesheet"}, {rkScript, "script"}, {rkBinary, "binary"}, {rkText, "text"}};
  try {
    for (const auto& [kind, name] : kOrder) {
      if (cancelled_) break;
      TRegistry* registry = GetRegistry(kind);
      if (registry == nullptr) continue;
      Info(box_, std::string("Verifying ") + name + " filespace", false);
      VerifyRegistryFilespace(*registry);
    }
  } catch (const std::exception& e) {
    ReportException("Error verifying slots", &e);
  }
}

void TRDatabase::VerifyRegistryFilespace(TRegistry& registry) {
  bool opened = false;
  registry.OpenFiles(opened);
  const bool texts = registry.Kind() == rkText;
  TQueue* empty = EmptySlots();
  const std::int32_t count = registry.GetMemberCount();
  for (std::int32_t i = 1; i <= count; ++i) {
    progressPosition_ += 10;
    if (i % 10 == 0) {
      ShowPosition();
      // Leaving by break instead of return lets CloseFiles at the end still run.
      if (PollCancel()) break;
    }
    if (texts) {
      const std::uint8_t format = registry.GetMemberFormat(i);
      // The marks come from the registry phase (TransferTextFormat), hence the test of that
      // option. The size test covers an empty mark list and texts beyond its end; the mark of text
      // i is at index i - 1.
      if (RepairOptions().registries && Settings().removeFormatting &&
          static_cast<std::size_t>(i) <= textMarks_.size() && textMarks_[static_cast<std::size_t>(i - 1)] == 1 &&
          (format == mfRtf || format == mfHtml) && !registry.IsDeleted(i)) {
        std::int32_t m = i;
        Info(box_,
             "Warning! Removing formatting from member #" + Num(i) + ":" + "\r\n   " + "Text: " +
                 registry.GetMemberShortText(m) + "\r\n   " + "Format: " + (format == mfRtf ? "RTF" : "HTML"),
             false);
        if (format == mfRtf) {
          ++rtfCleared_;
          // For an RTF text these two numbers locate the document in the RTF pool file. Cleared
          // together with the format, they leave a plain text that the format test below skips.
          registry.SetFilespaceSlot(i, 0);
          registry.SetSlotData(i, 0);
          registry.SetMemberFormat(i, mfUtf8Text);
        } else {
          ++htmlCleared_;
          ConvertHTMLToText(*this, registry, i);
        }
      }
      // Among texts, the HTML ones are those with a document in the filespace. An RTF text's slot
      // number refers to the pool file, so claiming it would mark an unrelated slot as used. The
      // format is read again because the step above may have changed it.
      if (registry.GetMemberFormat(i) != mfHtml) continue;
    }
    const std::int32_t slot = registry.GetFilespaceSlot(i);
    if (slot <= 0 || registry.IsDeleted(i)) continue;
    if (IsSlotUsed(slot))
      ClaimSlot(registry, i, slot);
    else
      ClaimMissingSlot(registry, i, slot);
    // The slot is read again since ClaimSlot may have moved the member to a new one. A slot with a
    // found file must not stay on the empty list, or it could be handed out a second time. If the
    // files are missing, IsSlotUsed is false and the list is left alone.
    const std::int32_t now = registry.GetFilespaceSlot(i);
    if (empty != nullptr && now > 0 && empty->Contains(now) && IsSlotUsed(now)) {
      ReportProblem("Used slot placed on empty slot list #" + Num(now) + "\r\n   " + registry.DescribeMember(i));
      empty->RemoveElement(now);
    }
  }
  registry.CloseFiles(opened);
}

bool TRDatabase::IsSlotUsed(std::int32_t slot) {
  if (slot <= 0) {
    ReportError("IsSlotUsed called for Slot=0");
    return false;
  }
  // The call also grows the map until entry slot - 1 exists, which the claiming methods rely on
  // before they write there. With 8 entries, asking about slot 12 extends the map to 12.
  if (static_cast<std::size_t>(slot) > slotMap_.size()) slotMap_.resize(static_cast<std::size_t>(slot));
  return slotMap_[static_cast<std::size_t>(slot - 1)].where != 0;
}

// The where field tells in which storage the file was found: 0 nowhere, 1 primary, 2 secondary, 3
// both. A value of 0 means the slot counts as unused, and ClaimSlot treats a higher value as the
// better claim.
void TRDatabase::MakeSlotRecord(TSlotRecord& record, TRegistry& registry, std::int32_t i) {
  record.kind = registry.Kind();
  record.member = i;
  record.where = 0;
  std::string primary;
  std::string secondary;
  if (MemberFile(*this, registry, i, stPrimary, primary) == 0) record.where = 1;
  // Both lookups can lead to the same path; that is one file, and it counts as primary.
  if (MemberFile(*this, registry, i, stSecondary, secondary) == 0 && !SameText(primary, secondary)) {
    if (record.where == 1) {
      Info(box_,
           "Warning! Primary storage file:\r\n   " + primary + "\r\n   " + "occludes secondary storage file:" +
               "\r\n   " + secondary + "\r\n   " + registry.DescribeMember(i),
           false);
      record.where = 3;
    } else {
      record.where = 2;
    }
  }
}

// Handles the first claim on a slot, and also a claim after one whose files were not found: that
// record has where 0, so it is simply replaced and no conflict arises.
void TRDatabase::ClaimMissingSlot(TRegistry& registry, std::int32_t i, std::int32_t slot) {
  TSlotRecord record;
  MakeSlotRecord(record, registry, i);
  if (record.where == 0) {
    ReportProblem("Slot files missing\r\n   Slot=" + SlotFolder(*this, slot) + "\r\n   " + registry.DescribeMember(i));
    // A text without its document keeps its plain text.
    if (registry.Kind() == rkText) registry.SetMemberFormat(i, mfUtf8Text);
  }
  // Called for its side effect: it makes sure the entry written next exists.
  IsSlotUsed(slot);
  slotMap_[static_cast<std::size_t>(slot - 1)] = record;
}

void TRDatabase::ClaimSlot(TRegistry& registry, std::int32_t i, std::int32_t slot) {
  TSlotRecord fresh;
  MakeSlotRecord(fresh, registry, i);
  // This must be a copy. ResolveSlotConflict may enlarge the map for the new slot, and a reference
  // into the vector would then dangle.
  const TSlotRecord stored = slotMap_[static_cast<std::size_t>(slot - 1)];
  // The claim with the higher where value keeps the slot. With stored 1 and fresh 3 the earlier
  // member moves; with 1 and 1 the newcomer moves.
  if (stored.where < fresh.where) {
    ResolveSlotConflict(slot, stored, fresh);
    slotMap_[static_cast<std::size_t>(slot - 1)] = fresh;
  } else {
    ResolveSlotConflict(slot, fresh, stored);
    slotMap_[static_cast<std::size_t>(slot - 1)] = stored;
  }
}

void TRDatabase::ResolveSlotConflict(std::int32_t slot, TSlotRecord record, const TSlotRecord& keeper) {
  (void)slot;
  // Two members of one kind naming one slot name the same file: the member that moves
  // takes a copy, and the file stays with the member that keeps the slot.
  std::string kept;
  if (TRegistry* owner = GetRegistry(keeper.kind))
    if (MemberFile(*this, *owner, keeper.member, stPrimary, kept) != 0) kept.clear();
  const std::int32_t fresh = AllocateSlot(true);
  TRegistry* registry = GetRegistry(record.kind);
  // Without a new slot nothing is copied and the member keeps its old slot number.
  if (registry == nullptr || fresh <= 0) return;
  const std::int32_t i = record.member;
  std::string primary;
  std::string secondary;
  if (MemberFile(*this, *registry, i, stPrimary, primary) != 0) primary.clear();
  // A secondary path equal to the primary one is dropped, so the same file is not handled twice.
  if (MemberFile(*this, *registry, i, stSecondary, secondary) != 0 || SameText(secondary, primary)) secondary.clear();
  if (!primary.empty()) {
    CopyToFilespace(primary, fresh);
    if (HtmlFilesFolderFound(primary))
      CopyDirectoryTree(HtmlFilesFolder(primary), RemoveExtension(GetSlotPath(fresh, "", stPrimary)) + "_files", false);
    // If the keeper's primary file has the same path, deleting it would take the keeper's document
    // away, so it is only copied. A different path belongs to the moving member alone and is
    // removed after the copy.
    const bool shared = !kept.empty() && SameText(kept, primary);
    ReportProblem((shared ? "Copying file " : "Moving file ") + primary + "\r\n   " + " to slot #" + Num(fresh) +
                  "\r\n   " + registry->DescribeMember(i));
    if (!shared) RemoveFile(primary);
  } else if (!secondary.empty()) {
    CopyToFilespace(secondary, fresh);
    ReportProblem("Copying file " + secondary + "\r\n   " + " to slot #" + Num(fresh) + "\r\n   " +
                  registry->DescribeMember(i));
  }
  if (!secondary.empty())
    ReportProblem("File " + secondary + "\r\n   " + " remains at duplicated filespace slot" + "\r\n   " +
                  registry->DescribeMember(i));
  // The nonzero mark makes the new slot count as used, so InspectSlots does not put it on the
  // empty list.
  record.where = 1;
  IsSlotUsed(fresh);
  slotMap_[static_cast<std::size_t>(fresh - 1)] = record;
  registry->SetFilespaceSlot(i, fresh);
}

void TRDatabase::InspectSlots() {
  Info(box_, "Inspecting filespace slots\r\n   ", false);
  TQueue* empty = EmptySlots();
  const std::int32_t slots = Header().SlotCounter;
  std::int32_t unused = 0;
  for (std::int32_t s = 1; s <= slots; ++s) {
    progressPosition_ += 5;
    if (s % 50 == 0) {
      ShowPosition();
      if (PollCancel()) break;
    }
    if (IsSlotUsed(s)) continue;
    // A dummy extension is passed and cut off again, which gives the bare path that the patterns
    // below extend.
    const std::string base = RemoveExtension(GetSlotPath(s, "x", stPrimary));
    // Removed before the count, so that a leftover .del file is not taken for a stray one.
    RemoveFile(base + ".del");
    if (empty != nullptr && !empty->Contains(s)) empty->AddElement(s, false);
    ++unused;
    if (CountFiles(base + ".*") > 0) MoveStrayFiles(base);
    // This has to follow MoveStrayFiles, which copies the folder belonging to a stray HTML file
    // into "recover".
    if (DirectoryFound(base + "_files")) DeleteDirectoryTree(base + "_files", false);
  }
  if (cancelled_) return;
  if (unused > 0) ReportWarning("Unused filespace slot count: " + Num(unused));
  if (empty != nullptr && empty->Count() != unused)
    Info(box_, "Original empty slots file reports " + Num(empty->Count()) + " slots", true);
}

void TRDatabase::MoveStrayFiles(const std::string& basePath) {
  const std::string folder = CollectionPath() + "/recover";
  std::string target;
  try {
    MakeDirectory(folder, false, false);
    std::vector<std::string> files;
    CountFiles(basePath + ".*", &files);
    for (const std::string& file : files) {
      const std::string name = std::filesystem::path(file).filename().string();
      target = folder + "/" + name;
      ReportProblem("Transferring stray file " + name + "\r\n   " + "From: " + file + "\r\n   " + "To: " + target);
      CopyOneFile(file, target);
      if (HtmlFilesFolderFound(file)) CopyDirectoryTree(HtmlFilesFolder(file), HtmlFilesFolder(target), false);
    }
    // The originals go after the whole loop; an exception during copying skips this step and
    // leaves them at the slot.
    DeleteMatchingFiles(basePath + ".*");
  } catch (const std::exception& e) {
    ReportException("Error transferring files\r\n   From: " + basePath + "\r\n   " + "To: " + target, &e);
  }
}

void TRDatabase::VerifyEmptySlots() {
  if (cancelled_) return;
  TQueue* empty = EmptySlots();
  if (empty == nullptr) return;
  const std::int32_t slots = Header().SlotCounter;
  std::vector<std::int32_t> listed;
  // The list is copied first because the loop below removes elements from it.
  for (int k = 1; k <= empty->Count(); ++k) listed.push_back(empty->GetElement(k));
  // One entry more than there are slots lets a slot number serve as index; the max guards against
  // a negative counter.
  std::vector<bool> seen(static_cast<std::size_t>(std::max(slots, 0)) + 1, false);
  for (const std::int32_t s : listed) {
    if (s <= 0) continue;
    // Numbers above the slot counter have no entry in seen, so they skip the duplicate test but
    // are still checked against the map.
    if (s <= slots) {
      if (seen[static_cast<std::size_t>(s)]) continue;
      seen[static_cast<std::size_t>(s)] = true;
    }
    if (IsSlotUsed(s)) {
      Info(box_, "Slot #" + Num(s) + " reported as unused" + "\r\n   " + "Path=" + SlotFolder(*this, s), true);
      empty->RemoveElement(s);
    }
  }
  for (std::int32_t s = 1; s <= slots; ++s) {
    if (IsSlotUsed(s) || empty->Contains(s)) continue;
    Info(box_, "Vacant slot #" + Num(s) + " reported as used" + "\r\n   " + "Path=" + SlotFolder(*this, s), true);
    empty->AddElement(s, false);
  }
}

// ---- Empty folders ------------------------------------------------------------------------------

void TRDatabase::RemoveEmptyDirectories() {
  try {
    ReportWarning("Removing empty directories");
    const std::string root = CollectionPath();
    std::error_code ec;
    // The folders are collected before any is deleted, so the directory is not changed while it is
    // being iterated.
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
      if (entry.is_directory(ec)) folders.push_back(entry.path().string());
    for (const std::string& folder : folders) DeleteIfEmpty(folder);
    std::uint64_t size = 0;
    for (const char* name : {"temp", "html", "reports", "subsets"}) {
      const std::string folder = root + "/" + name;
      if (!DirectoryFound(folder)) continue;
      for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) size += it->file_size(ec);
    }
    // The limit is in bytes, summed over the regular files at any depth of the four folders.
    if (size > 100000)
      ReportWarning("Warning! The size of temporary files is " + FormatByteSize(size) + "\r\n   " +
                    "These files can be deleted with File : Tools : Garbage");
  } catch (const std::exception& e) {
    ReportException("Error deleting empty directories", &e);
  }
}

}  // namespace qv
