// The main window's registry commands: the lexicon export of the Export menu and the
// element window's "Rename member".
#include <filesystem>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "foundation/file_ops.h"
#include "registries/lexicon.h"
#include "registries/registry.h"
#include "shell/forms/main_form.h"

namespace qv {

void TQVMain::InstallRegistryCommands() {
  using C = TMenuCommand;
  // The lexicon as a question-and-answer text, opened when written.
  commands_.SetCommand(C::ExportLexicon, [this] {
    TDatabase* db = OpenDatabase();
    TRegistry* lexicon = db ? db->GetRegistry(rkLexicon) : nullptr;
    if (lexicon == nullptr) return;
    std::string folder;
    GetReportsFolder(*db, folder);
    std::string file = chooseTextFile(folder, "lexicon.txt", true);
    if (file.empty()) return;
    if (std::filesystem::path(file).extension().empty()) file += ".txt";
    if (WriteLexiconFile(*lexicon, file)) ShellOpenFile(file);
  });
  commands_.SetCommand(C::RenameMember, [this] {
    if (elwind_ == nullptr || OpenDatabase() == nullptr) return;
    elwind_->Components().MIRenameMemberClick();
  });
}

}  // namespace qv
