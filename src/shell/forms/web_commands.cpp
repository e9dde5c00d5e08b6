// The main menu's commands that bring the outside in and publish out: Export > HTML,
// Tools > View as HTML, Import > Files and folders, Import mail,
// Open web links, Import web pages, Export > Translation.
#include "exchange/folder_import.h"
#include "exchange/forms/html_export_dialog.h"
#include "exchange/forms/mail_import_dialog.h"
#include "exchange/forms/url_open_dialog.h"
#include "exchange/forms/translation_export_dialog.h"
#include "exchange/forms/web_import_dialog.h"
#include "foundation/file_choosing.h"
#include "element_window/element_window.h"
#include "shell/forms/main_form.h"
#include "shell/program_shell.h"

namespace qv {

void TQVMain::InstallWebCommands() {
  using C = TMenuCommand;
  commands_.SetCommand(C::ExportHtml, [this] {
    if (TDatabase* db = OpenDatabase()) ShowHTMLExportDialog(*db, 1, this);
  });
  // Import > Files and folders: the element window shows its element again and the
  // contents window reads the tree again, so that the new branch shows at once.
  commands_.SetCommand(C::ImportFilesAndFolders, [this] {
    TDatabase* db = OpenDatabase();
    if (db == nullptr) return;
    std::string folder = LastImportedFolder();
    if (!ChooseFolder(folder)) return;
    if (ImportFolder(*db, folder) == 0) return;
    if (elwind_) elwind_->RefreshElement();
    TShellWindows& windows = *this;
    windows.RefreshContents();
    windows.RefreshStatistics();
  });
  // Import mail: the element window shows each topic an import makes as it is made (the
  // contents window has its node already), and ends on the last one.
  commands_.SetCommand(C::ImportMail, [this] {
    TDatabase* db = OpenDatabase();
    if (db == nullptr) return;
    const std::int32_t made = ShowImportMailDialog(*db, this, [this](std::int32_t n) {
      if (elwind_) elwind_->GoToElement(n);
    });
    if (elwind_) {
      if (made != 0 && elwind_->DisplayedElement() != made) elwind_->GoToElement(made);
      elwind_->SetDefaultFocus();
    }
  });
  commands_.SetCommand(C::OpenWebLinks, [this] {
    TDatabase* db = OpenDatabase();
    if (db == nullptr || elwind_ == nullptr) return;
    ShowURLOpenDialog(*db, elwind_->DisplayedElement(), 0, this);
    elwind_->SetDefaultFocus();
  });
  // Import web pages: the element window ends on the last element the import made, as
  // it shows each one while it is made; pictures put into the displayed element show
  // there.
  commands_.SetCommand(C::ImportWebPages, [this] {
    TDatabase* db = OpenDatabase();
    if (db == nullptr) return;
    const std::vector<std::int32_t> made = ShowWebImportDialog(*db, elwind_ ? elwind_->DisplayedElement() : 0, this);
    if (elwind_) {
      if (made.empty()) elwind_->RefreshElement();
      else elwind_->GoToElement(made.back());
      elwind_->SetDefaultFocus();
    }
  });
  commands_.SetCommand(C::ExportTranslation, [this] {
    if (TDatabase* db = OpenDatabase()) ShowTranslationExportDialog(*db, this);
  });
  commands_.SetCommand(C::ViewAsHtml, [this] {
    if (TDatabase* db = OpenDatabase()) ViewCollectionAsHtml(*db, this);
  });
}

}  // namespace qv
