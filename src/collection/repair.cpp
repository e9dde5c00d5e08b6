// The collection repair: its options, the problem sink, the element flags, the estimate
// of the work, the order of the phases, and the copy made before the repair.
#include "collection/repair.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "collection/format_upgrade.h"
#include "collection/history_validation.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/registry.h"
#include "registries/registry_host.h"

namespace qv {

namespace {

constexpr std::int32_t kMostProblemLines = 3000;
const char* const kBeforeRepair = "-BeforeRepair";

}  // namespace

TRepairOptions& RepairOptions() {
  static TRepairOptions options;
  return options;
}

void PresetRepairOptions(bool afterUpgrade) {
  TRepairOptions& o = RepairOptions();
  o.basic = true;
  o.lexicon = o.registries = o.translation = o.history = afterUpgrade;
  o.filespace = o.tasklists = false;
}

TRDatabase::TRDatabase() = default;
TRDatabase::~TRDatabase() = default;

// ---- The problem sink ---------------------------------------------------------------------------

void TRDatabase::ReportProblem(const std::string& text) {
  ++problemCount_;
  try {
    if (box_ == nullptr) {
      // No progress box yet (the reopen failed): the problem is shown.
      ReportError(text);
      return;
    }
    if (problemCount_ <= kMostProblemLines) {
      box_->ReportMessage(problemCount_ == kMostProblemLines ? "Too many errors!!!" : text, true);
    } else if (problemCount_ % 100 == 0) {
      // The lines stopped at the limit; the count goes on, and the report's closing
      // lines give it whole.
      box_->ShowCount("Errors", problemCount_);
      box_->SetErrors(problemCount_);
    }
  } catch (...) {
    problemCount_ /= 2;
  }
}

// ---- Element flags ------------------------------------------------------------------------------

bool TRDatabase::TestElementFlag(std::int32_t n, std::int32_t mask) {
  if (n == 0) return false;
  if (n < 0 || n > static_cast<std::int32_t>(flags_.size())) {
    ReportError("Cannot verify flag for item #" + IntToStr(n));
    return false;
  }
  return (flags_[static_cast<std::size_t>(n - 1)] & mask) != 0;
}

void TRDatabase::SetElementFlag(std::int32_t n, std::int32_t mask) {
  if (n < 1 || n > static_cast<std::int32_t>(flags_.size())) {
    ReportError("Cannot set flag for item #" + IntToStr(n));
    return;
  }
  flags_[static_cast<std::size_t>(n - 1)] |= mask;
}

void TRDatabase::ClearElementFlag(std::int32_t n, std::int32_t mask) {
  if (n >= 1 && n <= static_cast<std::int32_t>(flags_.size())) flags_[static_cast<std::size_t>(n - 1)] &= ~mask;
}

// ---- Helpers of the phases -------------------------------------------------------------------------

bool TRDatabase::PollCancel() {
  if (!Going()) return true;
  if (box_ != nullptr && box_->Break()) cancelled_ = true;
  return cancelled_;
}

bool TRDatabase::Going() {
  // A write to the collection that failed ends the repair: nothing more can be stored, and
  // the repair did not complete.
  if (StoreWriteFailure().error != 0) cancelled_ = true;
  return !cancelled_;
}

void TRDatabase::ShowText(const std::string& text) {
  if (box_ != nullptr) box_->ShowText(text);
}

void TRDatabase::ShowPosition() {
  if (box_ != nullptr) box_->ShowDone(progressPosition_);
}

std::string TRDatabase::DateText(std::int32_t day) { return FormatDateTime(ShortDateFormat(), DayToDate(day)); }

// ---- Counting and estimating ----------------------------------------------------------------------

std::int32_t TRDatabase::CountElements() {
  const std::int32_t total = Header().Total;
  try {
    const std::int32_t e = GetElementCount();
    const std::int32_t h = GetNodeCount();
    if (e != h)
      ReportProblem("Different number of elements in contents.dat and elinfo.dat\r\n   Hierarchy: " + IntToStr(h) +
                    " elements" + "\r\n   " + "ItemInfo:  " + IntToStr(e) + " elements");
    if (e < total)
      ReportProblem("Number of elements in elinfo.dat is less than reported as Total\r\n   ItemInfo: " + IntToStr(e) +
                    " elements" + "\r\n   " + "Total:  " + IntToStr(total) + " elements");
    if (h < total)
      ReportProblem("Number of elements in HIERAR.DAT is less than reported as Total\r\n   Hierarchy: " + IntToStr(h) +
                    " elements" + "\r\n   " + "Total:  " + IntToStr(total) + " elements");
    return e;
  } catch (...) {
    ReportError("Error sizing the collection");
  }
  return total;
}

std::int64_t TRDatabase::EstimateWork() {
  const std::int64_t n = elementCount_;
  treeWeight_ = elementCount_ / 2;
  scheduleWeight_ = elementCount_ / 100;
  std::int64_t total = 0;
  const TRepairOptions& o = RepairOptions();
  try {
    if (o.basic) total += n + n / 2 + n / 100;
    const auto members = [this](std::initializer_list<std::uint8_t> kinds) {
      std::int64_t m = 0;
      for (const std::uint8_t kind : kinds)
        if (TRegistry* registry = GetRegistry(kind)) m += registry->GetMemberCount();
      return m;
    };
    if (o.registries) {
      std::int64_t m = members({rkText, rkFont, rkOLE, rkTasklist, rkCategory, rkImage, rkSound, rkVideo, rkScript,
                                rkStyle, rkBinary, rkTemplate});
      if (o.translation) m += members({rkTranslation});
      total += 28 * m + 400 * n;
    }
    if (o.filespace)
      total += 10 * members({rkText, rkOLE, rkImage, rkSound, rkVideo, rkScript, rkStyle, rkBinary}) +
               5 * std::int64_t{Header().SlotCounter};
    if (o.lexicon) total += 400 * members({rkText});
    if (o.history) total += 70 * n;
  } catch (const std::exception&) {
    ReportError("Error estimating time of the recovery");
  }
  return total;
}

void TRDatabase::ReportFilespaceChange() {
  if (Header().SlotCounter != slotsAtStart_ && box_ != nullptr)
    box_->ReportMessage("Changing filespace from " + IntToStr(slotsAtStart_) + " to " +
                            IntToStr(Header().SlotCounter) + " slots",
                        false);
}

// ---- The phases in their order -------------------------------------------------------------------

bool TRDatabase::RunPhases(TProgressBox& box) {
  box_ = &box;
  const TRepairOptions& o = RepairOptions();
  // The report's heading comes first: the count of the records already reports problems.
  // Its total follows once the records are counted.
  box.Start("Collection integrity check and repairs", 0);
  // The root is there in any collection: an element file without records gets it back.
  elementCount_ = std::max(CountElements(), std::int32_t{1});
  slotsAtStart_ = Header().SlotCounter;
  // The basic checkup counts the statistics from the records: until it ends, the changes
  // it makes itself are not counted twice.
  recounting_ = o.basic;
  if (o.basic) SaveDistributions();
  flags_.assign(static_cast<std::size_t>(elementCount_ > 0 ? elementCount_ : 0), 0);
  box.SetTotal(EstimateWork());
  box.ShowText("Checking " + IntToStr(elementCount_) + " records");
  try {
    // Each phase is one store operation: a kill leaves it whole or undone, and a phase
    // over a large collection costs a few syncs, not one an element.
    {
      TStoreOperation phase;
      // The basic checkup passes over every record: the element and tree files are read
      // a block at a time.
      std::optional<TBlockReads> blocks;
      if (o.basic) blocks.emplace(*this);
      if (o.basic && Going()) RecoverElements();
      if (o.basic && Going()) RecoverContents();
      if (o.basic && Going()) VerifyPriorityQueue();
      if (o.basic && Going()) RecoverSchedule();
      if (o.basic && Going()) VerifyElementLists();
      if (o.basic && Going()) VerifyDistributions();
    }
    // From here on the counts are whole: what the later phases change (the registration
    // dismisses empty elements) updates them as it goes.
    recounting_ = false;
    if (o.registries && Going()) {
      TStoreOperation phase;
      RecoverRegistries();
    }
    if (o.filespace && Going()) {
      TStoreOperation phase;
      RecoverFilespace();
    }
    if (o.lexicon && Going()) {
      TStoreOperation phase;
      RebuildLexicon();
    }
    if (Going()) ReportFilespaceChange();
    if (o.history && Going()) {
      TStoreOperation phase;
      bool historyCancelled = false;
      RebuildRepetitionHistory(*this, historyCancelled);
      if (historyCancelled) cancelled_ = true;
      progressPosition_ += 70 * std::int64_t{elementCount_};
      ShowPosition();
    }
    box.FlushReport();
    TStoreOperation ending;
    if (o.basic && !Going()) RestoreDistributions();
    if (Going()) VerifyLastDay();
    if ((o.filespace || o.registries) && Going()) RemoveEmptyDirectories();
  } catch (const std::exception& e) {
    ReportError("Error recovering " + CollectionPath() + "\r\n" + e.what());
    cancelled_ = true;
  }
  if (rebuilt_) {
    // A failure inside the registry phase: the collection gets its own registries back.
    TStoreOperation restoring;
    FreeRebuiltRegistries();
    rebuilt_.reset();
  }
  recounting_ = false;
  RegistrySwitches().SaveSubsets = true;
  textMarks_.clear();
  emptyElements_ = 0;
  flags_.clear();
  flags_.shrink_to_fit();
  itemsPerDay_.clear();
  topicsPerDay_.clear();
  box_ = nullptr;
  return !cancelled_;
}

// ---- The copy made before a repair -----------------------------------------------------------------

bool RemoveWrittenFile(const std::string& path) {
  if (!FileFound(path)) return false;
  return JournalBeforeReplace(path) && RemoveFile(path);
}

std::string RepairMarkerPath(const std::string& collectionPath) { return collectionPath + "/info/repair.run"; }

std::string BackUpBeforeRepair(const std::string& knoPath) {
  const std::string base = RemoveExtension(knoPath);
  std::string target = base + kBeforeRepair;
  for (int k = 2; k < 100 && (FileFound(target + ".Kno") || DirectoryFound(target)); ++k)
    target = base + kBeforeRepair + IntToStr(k);
  if (FileFound(target + ".Kno") || DirectoryFound(target)) {
    ReportError("Cannot make a copy of the collection before its repair\r\n" + target + " exists already");
    return "";
  }
  if (!CopyCollection(knoPath, target)) {
    ReportError("Cannot make a copy of the collection before its repair\r\nThe collection is not repaired");
    return "";
  }
  std::string failure;
  if (!ReplaceWholeFile(RepairMarkerPath(base), target, failure)) {
    ReportError("Cannot mark the collection for its repair\r\n" + failure);
    return "";
  }
  return target;
}

void EndRepairBackup(const std::string& collectionPath, const std::string& backup, bool keepCopy) {
  RemoveFile(RepairMarkerPath(collectionPath));
  if (keepCopy || backup.empty()) return;
  RemoveTreeInBackground(backup);
  RemoveFile(backup + ".Kno");
}

std::string InterruptedRepairBackup(const std::string& collectionPath) {
  const std::string marker = RepairMarkerPath(collectionPath);
  if (!FileFound(marker)) return "";
  return ReadTextFile(marker);
}

std::string InterruptedRepairText(const std::string& backup) {
  return "The repair of this collection did not run to its end" + std::string("\r\n") +
         "The collection as it was before the repair is kept in:" + "\r\n" + backup + "\r\n" +
         "Use File : Repair collection to repair it again";
}

bool ReportInterruptedRepair(const std::string& collectionPath) {
  const std::string backup = InterruptedRepairBackup(collectionPath);
  if (backup.empty()) return false;
  RemoveFile(RepairMarkerPath(collectionPath));
  ReportWarning(InterruptedRepairText(backup));
  return true;
}

}  // namespace qv
