// The registry window's commands that bring members in and files out: Add, made the way
// each registry makes its members (a font chosen in the font dialog, a category or a
// tasklist with its record, files imported, a pronunciation, a typed name), and the
// import, export and overwriting of member files.
#include "registries/forms/registry_form.h"

#include <filesystem>
#include <optional>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/font_registry.h"
#include "registries/forms/pronunciation_dialogs.h"
#include "registries/member_commands.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

namespace qv {

void TRegistryForm::AddClick() {
  if (AccessMode() != amFull) return;
  const int remembered = registry_->CurrentSubsetNo();
  registry_->SetSubset(0);
  std::string name;
  try {
    switch (kind_) {
      case rkFont:
        if (std::int32_t member = ChooseAndAddFont(nullptr)) name = registry_->GetMemberLineUtf8(member);
        break;
      case rkImage:
      case rkSound:
      case rkVideo:
      case rkScript:
      case rkBinary: name = ImportFiles(); break;
      case rkPhoneticSource:
      case rkPhoneticTranscription: {
        std::string word, transcription;
        if (TTwinRegistries* pair = PhoneticPairOf(db_))
          AskNewPronunciation(*pair, services_.selectedText ? services_.selectedText() : std::string(),
                              services_.phoneticFont ? services_.phoneticFont() : QString(), this, word, transcription);
        name = kind_ == rkPhoneticSource ? word : transcription;
        break;
      }
      case rkCategory: name = AddCategory(); break;
      case rkTasklist: name = AddTasklist(); break;
      case rkTranslation: break;
      default: {
        std::string text;
        if (MessageBoxes().InputQuery("Add member", "Name:", text, TTextForm::Utf8) && !Trim(text).empty()) {
          registry_->AddText(Utf8ToWide(text));
          name = text;
        }
      }
    }
  } catch (const std::exception& e) {
    ReportException("Error adding new member", &e);
  }
  registry_->SetSubset(remembered);
  if (!name.empty()) Refresh(name);
}

std::string TRegistryForm::AddCategory() {
  try {
    auto* categories = dynamic_cast<TCategoryRegistry*>(registry_);
    if (categories == nullptr) return {};
    if (AskYesNo("Do you want to create a new category in the root of contents?") != idYes) return {};
    std::string name = "New category";
    if (!MessageBoxes().InputQuery("Category name", "New name", name, TTextForm::CodePage)) return {};
    TCategoryRecord record{};
    InitCategoryRecord(record);
    std::int32_t member = categories->AddCategory(record, name, false);
    if (member == 0) return {};
    // The main window's category box shows the new category, which becomes current.
    if (services_.selectCategory) services_.selectCategory(member);
    return registry_->GetMemberLineUtf8(member);
  } catch (const std::exception& e) {
    ReportException("Error adding a category", &e);
  }
  return {};
}

std::string TRegistryForm::AddTasklist() {
  try {
    std::string name = "New tasklist";
    if (!MessageBoxes().InputQuery("Tasklist name", "New name", name, TTextForm::CodePage)) return {};
    name = Trim(name);
    if (name.empty()) return {};
    name = CapitalizeFirst(LowerCase(name));
    std::int32_t found = 0;
    if (registry_->FindMember(name, found) && found != 0) {
      ReportWarning("Tasklist names must be unique");
      return {};
    }
    std::int32_t category = CollectionOptions().currentCategory;
    std::string categoryName;
    if (TRegistry* categories = db_.GetRegistry(rkCategory)) categoryName = categories->GetMemberLineUtf8(category);
    if (AskYesNo("Do you want to add a new tasklist based in the current category?\r\nCategory=" + categoryName) !=
        idYes)
      return {};
    const std::int32_t before = CollectionOptions().currentTasklist;
    db_.CreateTasklist(name);
    // The new tasklist is made current: the one that holds it now.
    std::int32_t current = CollectionOptions().currentTasklist;
    if (current == before) return {};
    return registry_->GetMemberLineUtf8(current);
  } catch (const std::exception& e) {
    ReportException("Error adding a tasklist", &e);
  }
  return {};
}

std::string TRegistryForm::ImportFiles() {
  if (!services_.chooseImportFiles) return {};
  // A sound or video may be playing from a file about to be imported over.
  if (kind_ == rkSound || kind_ == rkVideo) ClosePlayer();
  const std::vector<std::string> files = services_.chooseImportFiles(GetImportFolder(db_, *registry_), kind_);
  std::string name;
  // Several files are counted in a progress box whose Cancel stops before the next file.
  std::optional<TProgressBox> box;
  if (files.size() > 1) {
    box.emplace();
    box->Start("Importing files", static_cast<std::int64_t>(files.size()));
  }
  std::int64_t done = 0;
  for (const std::string& file : files) {
    try {
      // Nothing imported (a name not given, a file refused) has been said where it happened.
      std::int32_t member = ImportRegistryFile(db_, *registry_, file, "", false, true, 0);
      if (member != 0) name = registry_->GetMemberLineUtf8(member);
    } catch (const std::exception& e) {
      ReportException("Error importing " + file, &e);
    }
    if (box) {
      box->ShowDone(++done);
      if (box->Break()) break;
    }
  }
  if (box) box->Finish();
  return name;
}

void TRegistryForm::ImportFilesClick() {
  if (AccessMode() != amFull) return;
  const std::string name = ImportFiles();
  if (!name.empty()) Refresh(name);
  raise();
}

void TRegistryForm::ExportFileClick() {
  try {
    std::int32_t member = CurrentMember();
    std::string path;
    GetMemberFile(db_, *registry_, member, stSearch, path, false);
    if (path.empty()) {
      ReportWarning("No file associated with the selected entry");
      return;
    }
    if (!FileFound(path)) {
      ReportWarning("File not found:\r\n" + path);
      return;
    }
    std::string proposed = registry_->GetMemberLineUtf8(member);
    // Dots, colons and line breaks go; so do folder separators, so that the name stays
    // a name in the folder the file dialog opens.
    for (char& c : proposed)
      if (c == '.' || c == ':' || c == '\r' || c == '\n' || c == '/' || c == '\\') c = '_';
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) proposed += extension;
    if (!services_.chooseMemberFile) return;
    const std::string target = services_.chooseMemberFile(proposed, kind_, false);
    if (target.empty() || (FileFound(target) && !ConfirmOverwrite(target))) return;
    if (!CopyOneFile(path, target)) throw std::runtime_error("The copy failed");
    MessageBoxes().MsgDialogInformation("Object saved as:\r\n" + target);
  } catch (const std::exception& e) {
    ReportException("Cannot export registry file", &e);
  }
}

void TRegistryForm::OverwriteFileClick() {
  if (AccessMode() != amFull || NoMemberSelected() || !services_.chooseMemberFile) return;
  std::int32_t member = CurrentMember();
  std::string path;
  GetMemberFile(db_, *registry_, member, stPrimary, path, false);
  const std::string file = services_.chooseMemberFile(std::filesystem::path(path).filename().string(), kind_, true);
  if (file.empty()) return;
  ReplaceMemberFile(db_, *registry_, member, file);
  shownMember_ = -1;
  ShowCurrent();
}

}  // namespace qv
