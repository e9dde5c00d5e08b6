// The registry window's subsets: extracting, selecting and sorting members into the
// subsets and moving between them.
#include "registries/forms/registry_form.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/member_commands.h"
#include "registries/member_selections.h"
#include "registries/registry.h"
#include "collection/database.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"
#include "registries/member_edits.h"
#include "registries/member_files.h"
#include "registries/partner_text.h"
#include "registries/registry_internal.h"
#include "registries/registry_kinds.h"

namespace qv {

// Puts the number of the subset a new selection will fill into k; on false the callers return
// without switching subsets.
bool TRegistryForm::TargetSubset(int& k) { return registry_->NextSubsetNo(k); }

// With nothing extracted, the check marks and the current subset stay as they were. After a
// successful extraction the marks are cleared for the whole registry, since checked_ is indexed by
// member number and not by row.
void TRegistryForm::ExtractClick() {
  int k = 0;
  if (!TargetSubset(k)) return;
  if (ExtractCheckedMembers(*registry_, checked_, k) == 0) return;
  std::fill(checked_.begin(), checked_.end(), 0);
  SetCurrentSubset(k);
}

// Changes the marks of the members listed in the subset on show; marks of members outside it keep
// their state. A row showing member 7 sets checked_[7], whatever the row's place.
void TRegistryForm::SelectAll(bool on) {
  const int rows = model_->rowCount();
  for (int r = 0; r < rows; ++r) {
    const std::int32_t m = model_->MemberAt(r);
    if (m > 0 && static_cast<std::size_t>(m) < checked_.size()) checked_[static_cast<std::size_t>(m)] = on ? 1 : 0;
  }
  // One signal covers all the rows. An empty list sends none, as its last row would be -1.
  if (rows > 0) emit model_->dataChanged(model_->index(0, 0), model_->index(rows - 1, 0), {Qt::CheckStateRole});
}

// Subset 0 is refused. The number is read first because the window is moved to subset 0 before the
// deletion, so that it no longer stands on the subset being deleted.
void TRegistryForm::DeleteCurrentSubset() {
  const int k = registry_->CurrentSubsetNo();
  if (k == 0) {
    ReportError("Deleting Subset 0");
    return;
  }
  SetCurrentSubset(0);
  registry_->DeleteSubset(k);
  UpdateSubsetButtons();
}

// An ordinary subset is kept when the window moves up from it, while a ranked one is deleted on
// the way.
void TRegistryForm::PreviousSubsetClick() {
  const int k = registry_->CurrentSubsetNo();
  if (k == 0) {
    ReportBug("SuperSetClick on CurrentSubset<1");
    return;
  }
  if (ranked_) LeaveRankedSubset(k - 1);
  else SetCurrentSubset(k - 1);
}

void TRegistryForm::NextSubsetClick() {
  const int k = registry_->CurrentSubsetNo();
  // The member list's model has the same limit: it shows subset 0 for a current number above 5.
  if (k >= 5) {
    ReportBug("SubSetClick with CurrentSubset>=MaxSubsets");
    return;
  }
  // A ranked subset is left for the subset it was made from before moving on.
  if (ranked_) LeaveRankedSubset(k - 1);
  SetCurrentSubset(registry_->CurrentSubsetNo() + 1);
}

void TRegistryForm::DeleteSubsetClick() {
  if (AskYesNo("Delete current registry subset?") == idYes) {
    // A ranked subset returns to the one before it and frees the name box; an ordinary one leaves
    // the window on subset 0.
    if (ranked_) LeaveRankedSubset(registry_->CurrentSubsetNo() - 1);
    else DeleteCurrentSubset();
  }
}

// Makes the sort result the next subset by copying its file over that subset's file. The name box
// stays disabled until LeaveRankedSubset, and ranked_ sends the other subset commands through
// there.
void TRegistryForm::EnterRankedSubset() {
  TStoreOperation operation;
  int k = 0;
  if (!TargetSubset(k)) return;
  combo_->setEditText(QString());
  combo_->setEnabled(false);
  registry_->FreeSubset(k);
  CopyOneFile(SortResultFile(*registry_), registry_->SubsetFileName(k));
  ranked_ = true;
  SetCurrentSubset(k);
}

// The caller works out the target beforehand, because DeleteCurrentSubset passes through subset 0.
// Leaving ranked subset 3 for target 2 goes from 3 to 0 and then to 2.
void TRegistryForm::LeaveRankedSubset(int target) {
  DeleteCurrentSubset();
  combo_->setEnabled(true);
  ranked_ = false;
  SetCurrentSubset(target);
}

// The mode matters for a new sort; an old result is taken in the order it was written in.
void TRegistryForm::SortClick(int mode) {
  const std::string file = SortResultFile(*registry_);
  if (FileFound(file) && AskYesNo("Use old sort result?") == idYes) {
    const std::int64_t size = FileSizeOf(file);
    // The result holds four bytes per member of subset 0, so 1000 members make 4000 bytes. A
    // different size gives a warning, and the old result is still used.
    const std::int64_t expected = 4LL * registry_->SubsetSize(0);
    if (size != expected)
      ReportWarning("Warning! Size mismatch!\r\nRegistry: " + std::to_string(expected) + "\r\nSorted: " +
                    std::to_string(size));
    EnterRankedSubset();
    return;
  }
  if (ranked_) LeaveRankedSubset(registry_->CurrentSubsetNo() - 1);
  SetCurrentSubset(0);
  // When the sort returns false, the window stays on subset 0.
  if (SortRegistry(db_, *registry_, mode)) EnterRankedSubset();
}

void TRegistryForm::SelectFormatClick(TRegistryKind kind, std::uint8_t format) {
  // The format belongs to the kind it was offered for, so another kind ends here before any subset
  // is freed.
  if (kind != kind_) {
    ReportWarning("No members found");
    return;
  }
  int k = 0;
  if (!TargetSubset(k)) return;
  try {
    registry_->FreeSubset(k);
    SelectFormatMembers(*registry_, k, format);
    SetCurrentSubset(k);
  } catch (const std::exception&) {
    ReportError("Cannot select format subset");
  }
}

void TRegistryForm::SizeRangeClick() {
  int k = 0;
  if (!TargetSubset(k)) return;
  unsigned low = 0;
  unsigned high = 100000000;
  // Asked before the subset is freed, so a false answer leaves it as it was. The starting values
  // are also the limits: accepted unchanged, they cover the whole allowed range.
  if (!InputIntRange(low, high, 0, 100000000)) return;
  try {
    registry_->FreeSubset(k);
    SelectMembersBySize(db_, *registry_, low, high, k);
    SetCurrentSubset(k);
  } catch (const std::exception&) {
    ReportError("Cannot select size range");
  }
}

void TRegistryForm::SelectUntranslatedClick() {
  int k = 0;
  if (!TargetSubset(k)) return;
  try {
    registry_->FreeSubset(k);
    const std::string target = registry_->SubsetFileName(k);
    // An earlier selection is looked for beside the subset's file, under the same name with the
    // extension UNT. Accepting it replaces the scan by a file copy.
    const std::string kept = RemoveExtension(target) + ".UNT";
    if (FileFound(kept) && AskYesNo("Use old selection?") == idYes) {
      combo_->setEditText(QString());
      CopyOneFile(kept, target);
    } else {
      SelectUntranslatedMembers(*registry_, k);
    }
    SetCurrentSubset(k);
  } catch (const std::exception&) {
    ReportError("Cannot match registry to subset");
  }
}

void TRegistryForm::MatchToSubsetClick() {
  int k = 0;
  // The file chooser is an optional service; without it, or with an empty name from it, no subset
  // is touched.
  if (!TargetSubset(k) || !services_.chooseSubsetFile) return;
  const std::string file = services_.chooseSubsetFile();
  if (file.empty()) return;
  try {
    registry_->FreeSubset(k);
    registry_->SelectMembersUsedBy(file, k);
    SetCurrentSubset(k);
  } catch (const std::exception&) {
    ReportError("Cannot match registry to subset");
  }
}

void TRegistryForm::BrowseSelectedClick() {
  // The checked members become the next subset, whose users are browsed.
  int k = 0;
  if (!TargetSubset(k) || ExtractCheckedMembers(*registry_, checked_, k) == 0) return;
  std::fill(checked_.begin(), checked_.end(), 0);
  SetCurrentSubset(k);
  // BrowseSubsetUsers is given no subset number, so the extracted subset has to be current by now.
  BrowseSubsetUsers();
}


}  // namespace qv
