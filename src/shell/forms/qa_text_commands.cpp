// The main menu's "Q&A text" commands (see qa_text_commands.h).
#include "shell/forms/qa_text_commands.h"

#include <QPointer>
#include <filesystem>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "exchange/forms/qa_import_dialog.h"
#include "exchange/filter_files.h"
#include "exchange/qa_text.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "platform/program_folder.h"
#include "foundation/pickers.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/system_info.h"
#include "registries/registry.h"
#include "shell/forms/registry_windows.h"

namespace qv {

namespace {

// A folder kept in the collection's options; the collection's own while none was chosen.
std::string FolderOrCollection(const std::string& folder, const TDatabase& db) {
  return folder.empty() ? db.CollectionPath() : folder;
}

// The request code with which the import dialog asks the template registry window for a
// template.
constexpr int kImportTemplateRequest = 26;

// "Choose from template registry" opens the template registry window in link mode; the
// template accepted there becomes the dialog's template of the kind, named by its text.
void OfferTemplateRegistry(TDatabase& db, TImportTXTDlg& dialog) {
  QPointer<TImportTXTDlg> target(&dialog);
  dialog.requestTemplate = [&db, target](int kind) {
    RequestRegistryMember(rkTemplate, kImportTemplateRequest, 0, [&db, target, kind](std::int32_t member) {
      TRegistry* templates = db.GetRegistry(rkTemplate);
      if (!target || templates == nullptr || member <= 0) return;
      std::int32_t shown = member;
      const std::string name = templates->GetMemberLineUtf8(shown);
      target->SetImportTemplate(member, kind, name);
    }, static_cast<std::uint8_t>(kind));
  };
}

}  // namespace

void RunQATextImport(TDatabase& db, std::int32_t current, const TChooseTextFile& chooseFile, QWidget* owner) {
  // The file is chosen in the collection's import folder, which then is the file's.
  const std::string file = chooseFile(FolderOrCollection(CollectionOptions().pathImports, db), "", false);
  if (file.empty()) return;
  CollectionOptions().pathImports = std::filesystem::path(file).parent_path().string();
  const std::string folder = CollectionOptions().pathImports;
  TImportTXTDlg dialog(db, current, file, [chooseFile, folder] { return chooseFile(folder, "", false); }, owner);
  OfferTemplateRegistry(db, dialog);
  dialog.exec();
}

int RunQAXmlImport(TDatabase& db, std::int32_t current, const TChooseTextFile& chooseFile, QWidget* owner) {
  const std::string folder = CollectionOptions().pathXML.empty() ? db.CollectionPath() : CollectionOptions().pathXML;
  const std::string file = chooseFile(folder, "*.xml", false);
  if (file.empty()) return 0;
  CollectionOptions().pathXML = std::filesystem::path(file).parent_path().string();
  const std::string chosenFolder = CollectionOptions().pathXML;
  TImportTXTDlg dialog(
      db, current, file, [chooseFile, chosenFolder] { return chooseFile(chosenFolder, "*.xml", false); }, owner, true);
  OfferTemplateRegistry(db, dialog);
  dialog.exec();
  return dialog.Added();
}

bool PrepareExportFilter(const TChooseTextFile& chooseFile) {
  // The collection keeps its default filter; a filter chosen here becomes it.
  std::string& kept = CollectionOptions().replaceFilter;
  std::string file = kept;
  LoadedFilter() = TReplaceFilter{};
  if (!file.empty()) {
    const int answer = AskYesNoCancel("Use the default filter\r\n" + file);
    if (answer == idCancel) return false;
    if (answer == idNo) {
      kept.clear();
      file.clear();
    }
  }
  if (file.empty() || !std::filesystem::exists(file)) {
    const std::string folder = (std::filesystem::path(ProgramFolder()) / "filters").string();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    file = chooseFile(folder, "*.flt", false);
    if (file.empty()) return false;
    kept = file;
  }
  return LoadFilterFile(file);
}

void RunQATextExport(TDatabase& db, const TChooseTextFile& chooseFile) {
  TQueue list;
  for (std::int32_t n = 1; n <= db.GetElementCount(); ++n)
    if (!db.IsDeleted(n)) list.AddElement(n, false);
  RunQATextExport(db, list, 0, chooseFile);
}

void RunQATextExport(TDatabase& db, const TQueue& list, std::uint8_t mode, const TChooseTextFile& chooseFile) {
  const std::string options = SelectFromChecklist("Question&&Answer export options:", "Hfti",
                                                  {"Allow HTML", "Use export filter", "Export branch titles",
                                                   "Export element IDs"});
  if (options.size() < 4) return;
  const bool filtered = options[1] == 'F';
  if (filtered && !PrepareExportFilter(chooseFile)) return;
  std::string file = chooseFile(FolderOrCollection(CollectionOptions().pathTransfer, db),
                                "Q&A_" + std::filesystem::path(db.CollectionPath()).filename().string(), true);
  if (file.empty()) return;
  CollectionOptions().pathTransfer = std::filesystem::path(file).parent_path().string();
  if (std::filesystem::path(file).extension().empty()) file += ".txt";
  if (filtered) OpenReportFile("ApplyFilterReport", false);
  std::int32_t replaced = 0;
  std::int32_t exported = 0;
  TProgressBox box;
  const bool written = ExportQA(db, list, mode, options[0] == 'H', options[2] == 'T', options[3] == 'I', file,
                                filtered ? &LoadedFilter() : nullptr, &replaced, &exported, &box);
  if (filtered) {
    CloseReportFile(false);
    if (replaced > 0) MessageBoxes().MsgDialogInformation("Strings replaced: " + std::to_string(replaced));
  }
  if (!written) return;
  // The written file opens in the desktop's program for it. A desktop without one is
  // told where the file is, with what it holds.
  if (Desktop().HasHandlerFor(file)) {
    ShellOpenFile(file);
    return;
  }
  MessageBoxes().MsgDialogInformation((mode == 0 ? "Questions and answers of " : "Texts of ") +
                                      std::to_string(exported) +
                                      (exported == 1 ? " element exported" : " elements exported") +
                                      "\r\nFile: " + file + " (" + FormatByteSize(FileSizeOf(file)) + ")");
}

}  // namespace qv
