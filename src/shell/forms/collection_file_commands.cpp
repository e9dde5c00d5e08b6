// The File menu's commands on whole collections: new, reopen from the known collections,
// copy, delete, merge, transfer of a subset, the file tools (reset, semi-copy, move,
// rename, quick backup, garbage) and properties.
#include <QCoreApplication>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/report_file.h"
#include "registries/collection_preview.h"
#include "registries/forms/collection_preview_box.h"
#include "element_window/element_from_text.h"
#include "element_window/element_window.h"
#include "foundation/forms/file_browser.h"
#include "shell/collection_files.h"
#include "shell/forms/collection_chooser.h"
#include "shell/forms/main_form.h"

namespace qv {

namespace {

// What the operations ask of the windows, answered by the main window.
class TMainFileWindows final : public TCollectionFileWindows {
 public:
  explicit TMainFileWindows(TQVMain& main) : main_(main) {}
  void StoreDisplayedElement() override {
    main_.CommitPendingRepetition();
    if (TElWind* w = main_.ElementWindow()) w->StoreElement();
  }
  void SetDefaultFocus() override {
    if (TElWind* w = main_.ElementWindow()) w->SetDefaultFocus();
  }
  void PostAfterTransfer() override { main_.PostMessage(UM_AFTERTRANSFER); }
  void ShowElement(std::int32_t n) override {
    main_.GoToElement(n);
    static_cast<TShellWindows&>(main_).RefreshContents();
  }
  void SetElementMode(std::uint8_t mode) override {
    if (TElWind* w = main_.ElementWindow()) w->SetElementMode(mode);
  }
  std::int32_t AppendElementFromText(const std::string& text) override {
    // What the open posted (its element shown, its boxes filled) comes first, so that the
    // new element stays the one shown.
    QCoreApplication::processEvents();
    TElWind* w = main_.ElementWindow();
    return w ? qv::AppendElementFromText(*w, text) : 0;
  }

 private:
  TQVMain& main_;
};

}  // namespace

void TQVMain::InstallCollectionFileCommands() {
  using C = TMenuCommand;
  fileWindows_ = std::make_unique<TMainFileWindows>(*this);
  files_ = std::make_unique<TCollectionFiles>(*shell_, fileWindows_.get());
  fileChooser_ = std::make_unique<TFileBrowserChooser>(this);
  // The browser opens with its right and bottom edges on the element window's.
  fileChooser_->alignTo = [this] { return ElementWindowWidget(); };
  // The file browser previews collection files, deletes a whole collection through the
  // collection's own deletion and keeps away from the open collection's folders.
  TFileBrowserCollections& collections = FileBrowserCollections();
  collections.preview = [this](const std::string& path, QTextEdit* box) {
    const TCollectionPreview preview = CollectionPreview(shell_->Database(), path);
    ShowCollectionPreview(box, preview);
    return !preview.problem;
  };
  collections.deleteCollection = [this](const std::string& path) { return files_->DeleteCollection(path, true); };
  collections.openCollectionFolder = [this] {
    return shell_->Database().CollectionOpen() ? shell_->Database().CollectionPath() : std::string();
  };
  InstallTargetDialog(shell_->Database(), this);
  auto open = [this] { return shell_->Database().CollectionOpen(); };
  commands_.SetCommand(C::NewCollection, [this] {
    TShellWindows::SaveLayout("Last used");
    files_->NewCollection();
  });
  commands_.SetCommand(C::ReopenCollection, [this] { files_->ReopenCollection(); });
  commands_.SetCommand(C::CopyCollection, [this, open] {
    if (open()) files_->MoveCopyCollection(false, false);
  });
  commands_.SetCommand(C::DeleteCollection, [this] { files_->DeleteOpenCollection(); });
  commands_.SetCommand(C::MergeCollection, [this] { files_->TransferElements(0, 1); });
  commands_.SetCommand(C::ExportSubsetAsText, [this] { files_->TransferElements(1); });
  commands_.SetCommand(C::TransferElement, [this] {
    if (TElWind* w = ElementWindow(); w && AccessMode() == amFull) files_->TransferElement(w->DisplayedElement());
  });
  commands_.SetCommand(C::ResetCollection, [this] { files_->ResetCollection(); });
  commands_.SetCommand(C::SemiCopy, [this, open] {
    if (open()) files_->MoveCopyCollection(true, false);
  });
  commands_.SetCommand(C::MoveCollection, [this, open] {
    if (open()) files_->MoveCopyCollection(false, true);
  });
  commands_.SetCommand(C::RenameCollection, [this] { files_->RenameCollection(); });
  commands_.SetCommand(C::QuickBackup, [this] { files_->QuickBackup(); });
  commands_.SetCommand(C::Garbage, [this] { files_->Garbage(); });
  commands_.SetCommand(C::Properties, [this] { files_->Properties(); });
  commands_.SetCommand(C::ViewReport, [this, open] {
    std::string folder;
    if (open() && GetReportsFolder(shell_->Database(), folder)) OpenReportFromFolder(folder);
  });
}

}  // namespace qv
