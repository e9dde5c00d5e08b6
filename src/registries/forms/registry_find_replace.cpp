// The registry window's find and replace: the search of its members for a text and the
// replace dialog.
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

// The text is read from the service at each call, so the window keeps no copy that could grow old.
// Without the service it is empty, which the searches here take as nothing to find.
std::string TRegistryForm::FindText() const {
  return services_.searchText ? services_.searchText().substr(0, 120) : std::string();
}

TFindOptions TRegistryForm::FindOptions() const {
  // Without the service only frDown is set, so frMatchCase stays off.
  return services_.searchOptions ? services_.searchOptions() : frDown;
}

// The shared search text comes first; what stands in the replace dialog is used only when that one
// is empty. The result then goes back to both places, so they agree before a search starts.
void TRegistryForm::SyncFindTexts() {
  std::string text = FindText();
  if (text.empty() && replaceFind_) text = replaceFind_->text().toStdString().substr(0, 120);
  if (services_.setSearchText) services_.setSearchText(text);
  // One test covers both edits, because EnsureReplaceDialog creates them together.
  if (replaceFind_) {
    replaceFind_->setText(QString::fromStdString(text));
    replaceWith_->setText(QString::fromStdString(text));
  }
}

// The kind is 0 from FindAllClick and 1 from the two commands that look for a single member, the
// same 1 that ExecuteFindAll tests for.
void TRegistryForm::OpenSearchDialog(int kind) {
  SyncFindTexts();
  if (services_.openSearchDialog) services_.openSearchDialog(this, kind);
}

void TRegistryForm::FindAllClick() {
  if (AccessMode() == amRead) return;
  int k = 0;
  if (!TargetSubset(k)) return;
  // The subset that the search writes starts empty: an earlier one is never shown for it.
  {
    // The operation spans both the subset in memory and its file; the block ends it before the
    // search dialog opens.
    TStoreOperation operation;
    registry_->FreeSubset(k);
    if (FileFound(registry_->SubsetFileName(k))) RemoveFile(registry_->SubsetFileName(k));
  }
  // The Next subset command is enabled by the existence of the next subset's file, so the buttons
  // are updated after that file is removed.
  UpdateSubsetButtons();
  OpenSearchDialog(0);
}

void TRegistryForm::FindFirstClick() { OpenSearchDialog(1); }

void TRegistryForm::FindNextClick() {
  // Done before the test below, since it may fill an empty search text from the replace dialog.
  SyncFindTexts();
  // Nothing searched for yet: the search dialog asks what to find first.
  if (FindText().empty()) {
    OpenSearchDialog(1);
    return;
  }
  FindInList(FindText(), FindOptions());
  list_->setFocus();
}

void TRegistryForm::FindInList(const std::string& utf8, TFindOptions options) {
  if (utf8.empty()) return;
  // The search dialog took the activation: the window's own subset is searched.
  registry_->SetSubset(savedSubset_);
  // Indexes count from 1 and the search sets out from the current one. A result of 0 leaves the
  // highlighted member where it is, without a message from here.
  const std::int32_t index = FindNextMember(*registry_, utf8, options, CurrentIndex());
  if (index > 0) ShowIndex(index);
  // Gives the registry back its main subset if another window is active, because the other windows
  // work with the whole registry.
  LeaveSubsetWhenInactive();
}

void TRegistryForm::ExecuteFindAll(int kind) {
  // Run from the search dialog: the window is usually not the active one.
  RunCommand([this, kind] {
    // Failures are caught inside the command, so that RunCommand still reaches its last step and
    // leaves the window's subset.
    try {
      const std::string text = FindText();
      if (kind == 1) {
        FindInList(text, FindOptions());
        list_->setFocus();
        return;
      }
      int k = 0;
      if (text.empty() || !TargetSubset(k)) return;
      const std::int32_t total = registry_->SubsetSize(0);
      const std::int32_t current = registry_->SubsetSize(registry_->CurrentSubsetNo());
      // The length passed is in wide characters, not in UTF-8 bytes: "żółw" counts as 4, though it
      // takes 7 bytes.
      if (services_.searchTextPool && FindAllScansPool(total, current, Utf8ToWide(text).size())) {
        // A short text in a large subset: the search of the registry's text pool writes
        // the next subset.
        registry_->FreeSubset(k);
        // A positive count shows the new subset and 0 gives the warning; a negative one does
        // neither and leaves the present subset shown.
        const std::int32_t found = services_.searchTextPool(kind_);
        if (found > 0) SetCurrentSubset(k);
        else if (found == 0) ReportWarning("Text not found\r\n\"" + text + "\"");
        return;
      }
      // The subset is switched only when some member holds the text, so a search in vain keeps the
      // list as it was.
      if (SelectContaining(*registry_, text, FindOptions(), k) > 0) SetCurrentSubset(k);
    } catch (const std::exception& e) {
      ReportException("Error searching registry", &e);
    }
  });
}

// Built at the first use and then kept, so later calls return at once. The dialog is a child of
// this window and is deleted with it; code elsewhere in the class must expect a null pointer until
// then.
void TRegistryForm::EnsureReplaceDialog() {
  if (replaceDialog_) return;
  replaceDialog_ = new QDialog(this);
  replaceDialog_->setObjectName("ReplaceDialog1");
  replaceDialog_->setWindowTitle("Replace");
  auto* form = new QFormLayout(replaceDialog_);
  replaceFind_ = new QLineEdit(replaceDialog_);
  replaceFind_->setObjectName("FindText");
  replaceWith_ = new QLineEdit(replaceDialog_);
  replaceWith_->setObjectName("ReplaceText");
  replaceCase_ = new QCheckBox("Match &case", replaceDialog_);
  replaceCase_->setObjectName("MatchCase");
  form->addRow("Fi&nd what:", replaceFind_);
  form->addRow("Re&place with:", replaceWith_);
  form->addRow(replaceCase_);
  auto* row = new QHBoxLayout;
  // Evaluated at each click, so the check box counts as it stands then. It captures only this, so
  // the copies held by the buttons outlive the present call.
  auto options = [this] { return static_cast<TFindOptions>(frDown | (replaceCase_->isChecked() ? frMatchCase : 0)); };
  auto button = [&](const char* name, const char* caption, auto run) {
    auto* b = new QPushButton(caption, replaceDialog_);
    b->setObjectName(name);
    // The dialog has the activation when its buttons are clicked, and the registry may be on its
    // main subset. RunCommand sets the window's own subset first, so that indexes match the rows
    // in the list.
    connect(b, &QPushButton::clicked, this, [this, run] { RunCommand(run); });
    row->addWidget(b);
  };
  button("FindNextButton", "&Find Next", [this, options] {
    const std::string text = replaceFind_->text().toStdString().substr(0, 120);
    // The text also becomes the shared search text, so Find next in the window goes on with it.
    if (services_.setSearchText) services_.setSearchText(text);
    FindInList(text, options());
  });
  button("ReplaceButton", "&Replace", [this, options] {
    ReplaceOne(replaceFind_->text().toStdU16String(), replaceWith_->text().toStdU16String(), options());
  });
  button("ReplaceAllButton", "Replace &All", [this, options] {
    ReplaceAll(replaceFind_->text().toStdU16String(), replaceWith_->text().toStdU16String(), options());
  });
  button("CancelButton", "Cancel", [this] { replaceDialog_->close(); });
  form->addRow(row);
  connect(replaceDialog_, &QDialog::finished, this, [this] {
    if (closeAfterReplace_) {
      // Cleared before closing, so one request closes the window once.
      closeAfterReplace_ = false;
      close();
    }
  });
}

void TRegistryForm::ReplaceClick() {
  if (AccessMode() != amFull) return;
  // The dialog has to exist before SyncFindTexts, which fills its edits only if they are there.
  EnsureReplaceDialog();
  SyncFindTexts();
  // A dialog already on the screen stays where the user has moved it.
  if (!replaceDialog_->isVisible()) replaceDialog_->move(SearchDialogPlace());
  ShowActivated(*replaceDialog_);
}

void TRegistryForm::ReplaceOne(const std::u16string& find, const std::u16string& replacement, TFindOptions options) {
  // Nothing to look for: nothing changes, and nothing is said.
  if (find.empty()) return;
  const std::int32_t index = CurrentIndex();
  const int replaced = ReplaceInOneMember(*registry_, CurrentMember(), find, replacement, options);
  model_->Reload();
  // The row is kept rather than the member: a changed text may sort elsewhere, while the search
  // below goes on from the place of the replacement. With no current row, 0 becomes 1.
  ShowIndex(std::max(index, 1));
  const std::int32_t next = FindNextMember(*registry_, WideToUtf8(find), options, CurrentIndex(), true);
  if (next > 0) ShowIndex(next);
  // The next match is sought even when nothing was replaced; only the reload of the shown texts
  // depends on the count.
  if (replaced > 0) ShowReplacedTexts();
}

void TRegistryForm::ShowReplacedTexts() {
  // The element shown and the titles in the tree may hold the texts just changed.
  if (services_.reloadComponents) services_.reloadComponents();
}

void TRegistryForm::ReplaceAll(const std::u16string& find, const std::u16string& replacement, TFindOptions options) {
  // Nothing to look for: nothing changes, and nothing is said.
  if (find.empty()) return;
  const std::int32_t index = CurrentIndex();
  const int count = ReplaceInAllMembers(*registry_, find, replacement, options, index);
  // A negative count ends the command with the list and the dialog as they are. Zero goes on and
  // closes the dialog, but reloads no components.
  if (count < 0) return;
  model_->Reload();
  ShowIndex(std::max(index, 1));
  // Closing runs the finished handler, which closes this window too when closeAfterReplace_ is
  // set. Qt deletes a window closed this way later, from the event loop, so the next line still
  // has its object.
  if (replaceDialog_) replaceDialog_->close();
  if (count > 0) ShowReplacedTexts();
}


}  // namespace qv
