// The main menu's "Q&A text" commands (see qa_text_commands.h).
#include "shell/forms/qa_text_commands.h"

#include <filesystem>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "exchange/forms/qa_import_dialog.h"
#include "exchange/qa_text.h"
#include "foundation/pickers.h"
#include "foundation/queue.h"
#include "foundation/system_info.h"

namespace qv {

namespace {

std::string TransferFolderOf(const TDatabase& db) {
  const std::string folder = CollectionOptions().pathTransfer;
  return folder.empty() ? db.CollectionPath() : folder;
}

}  // namespace

void RunQATextImport(TDatabase& db, std::int32_t current, const TChooseTextFile& chooseFile, QWidget* owner) {
  const std::string file = chooseFile(TransferFolderOf(db), "", false);
  if (file.empty()) return;
  const std::string folder = TransferFolderOf(db);
  TImportTXTDlg dialog(db, current, file, [chooseFile, folder] { return chooseFile(folder, "", false); }, owner);
  dialog.exec();
}

void RunQATextExport(TDatabase& db, const TChooseTextFile& chooseFile) {
  // "Use export filter" is not offered: the export filters are not built.
  const std::string options = SelectFromChecklist("Question&&Answer export options:", "Hti",
                                                  {"Allow HTML", "Export branch titles", "Export element IDs"});
  if (options.empty()) return;
  std::string file = chooseFile(TransferFolderOf(db), "Q&A_" + std::filesystem::path(db.CollectionPath()).filename().string(), true);
  if (file.empty()) return;
  if (std::filesystem::path(file).extension().empty()) file += ".txt";
  TQueue list;
  for (std::int32_t n = 1; n <= db.GetElementCount(); ++n)
    if (!db.IsDeleted(n)) list.AddElement(n, false);
  if (ExportQA(db, list, 0, options[0] == 'H', options[1] == 'T', options[2] == 'I', file)) ShellOpen(file);
}

}  // namespace qv
