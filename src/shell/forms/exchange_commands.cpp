// The main menu's element text and XML commands (see exchange_commands.h).
#include "shell/forms/exchange_commands.h"

#include <filesystem>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "exchange/category_hook.h"
#include "exchange/element_transfer.h"
#include "exchange/filter_files.h"
#include "exchange/registry_text_import.h"
#include "exchange/xml_exchange.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/registry_records.h"
#include "registries/registry_file.h"
#include "registries/registry.h"
#include "platform/program_folder.h"
#include "platform/ini_file.h"
#include "shell/forms/qa_text_commands.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// With no folder remembered yet, the file choice starts beside the collection: for a collection at
// "/data/french" the result is "/data". A remembered folder is handed on as it stands.
std::string FolderOr(const std::string& folder, const TDatabase& db) {
  return folder.empty() ? fs::path(db.CollectionPath()).parent_path().string() : folder;
}

// Creates the folder on demand, so that the chooser has a place to open. The error code overload
// keeps a failed creation from throwing; the path is returned either way.
std::string BackupFolder() {
  const std::string folder = (fs::path(ProgramFolder()) / "backup").string();
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

// Adds the extension only to a name that has none: "notes" becomes "notes.txt" while "notes.dat"
// stays. A dot inside the name counts too, so "unit1.2" is left alone because ".2" is taken as its
// extension.
std::string WithExtension(std::string file, const char* extension) {
  if (fs::path(file).extension().empty()) file += extension;
  return file;
}

// What an export of a list reports: "12 elements exported as XML".
std::string ElementsExported(int count, const char* format) {
  return std::to_string(count) + (count == 1 ? " element" : " elements") + " exported as " + format;
}

// The last component of the path, "french" for "/data/french"; the learning and XML exports
// propose it as the file name.
std::string CollectionName(const TDatabase& db) { return fs::path(db.CollectionPath()).filename().string(); }

}  // namespace

// The chosen file's folder is remembered before the import runs, so the next import starts there
// even when this one brings nothing in. A cancelled choice leaves both the options and the report
// file untouched.
bool RunElementTextImport(TDatabase& db, std::int32_t current, const TChooseExchangeFile& chooseFile) {
  const std::string file = chooseFile(FolderOr(CollectionOptions().pathImports, db), "*.txt", false);
  if (file.empty()) return false;
  CollectionOptions().pathImports = fs::path(file).parent_path().string();
  OpenReportFile("Text Import", false);
  TTransferCounts counts;
  {
    // The inner block ends the progress object before the report is closed and shown.
    TCurrentProgress progress;
    TProgressBox& box = progress.Box();
    // With no displayed element (0 or less) the import is given element 1 instead.
    ImportCollectionText(db, file, timText, current > 0 ? current : 1, counts, &box);
  }
  // The report is shown after every import, a clean one too: it lists what came in.
  CloseReportFile(true);
  return counts.imported > 0;
}

// Unlike the plain text import, this one starts in the backup folder, does not remember the chosen
// folder, and passes element 1 whatever is displayed.
bool RunLearningTextImport(TDatabase& db, const TChooseExchangeFile& chooseFile) {
  const std::string file = chooseFile(BackupFolder(), "", false);
  if (file.empty()) return false;
  OpenReportFile("Learning Import", true);
  TTransferCounts counts;
  {
    TCurrentProgress progress;
    TProgressBox& box = progress.Box();
    ImportCollectionText(db, file, timLearning, 1, counts, &box);
  }
  CloseReportFile(true);
  return counts.imported > 0;
}

// Only the learning import asks how to treat texts; the plain one keeps xtuAll. The result is true
// when at least one of the three counters rose, so a run that only updated texts still makes the
// caller reopen the collection.
bool RunXmlImport(TDatabase& db, std::int32_t current, bool learning, const TChooseExchangeFile& chooseFile,
                  const std::function<void(std::int32_t)>& showElement) {
  // The file comes first: a cancelled choice asks nothing more.
  const std::string file = chooseFile(FolderOr(CollectionOptions().pathXML, db), "*.xml", false);
  if (file.empty()) return false;
  CollectionOptions().pathXML = fs::path(file).parent_path().string();
  TXmlTextUpdate mode = xtuAll;
  if (learning) {
    const char key = Choices("How do you want to introduce text updates?",
                             {{'R', "Update texts associated with more &recent repetitions"},
                              {'A', "Update &all texts"},
                              {'D', "&Decide on a one-by-one basis"},
                              {'N', "Do &not update texts"},
                              {'S', "Report &suggestions only"},
                              {'C', "&Cancel XML import"}});
    switch (key) {
      case 'R': mode = xtuRecent; break;
      case 'A': mode = xtuAll; break;
      case 'D': mode = xtuDecide; break;
      case 'N': mode = xtuNever; break;
      case 'S': mode = xtuSuggest; break;
      // Covers the Cancel entry and a box closed without a choice. Nothing has been imported yet,
      // though the folder of the chosen file is already remembered.
      default: return false;
    }
  }
  TXmlImportCounts counts;
  {
    TCurrentProgress progress;
    TProgressBox& box = progress.Box();
    // Elements without a known parent go where the current category adds new material.
    ImportXmlCollection(db, file, learning, mode, CurrentCategoryHook(db), counts, &box, showElement);
  }
  return counts.added + counts.learning + counts.texts > 0;
}

void RunElementTextExport(TDatabase& db, std::int32_t root, const TChooseExchangeFile& chooseFile) {
  std::string file = chooseFile(FolderOr(CollectionOptions().pathTransfer, db), "NodeAsText", true);
  if (file.empty()) return;
  // The extension is settled before the overwrite question, so that the question is about the very
  // file that will be written.
  file = WithExtension(file, ".txt");
  if (!ConfirmOverwrite(file)) return;
  CollectionOptions().pathTransfer = fs::path(file).parent_path().string();
  const std::string letters = SelectFromChecklist("Select text export options:", "CLR",
                                                  {"Components", "Learning process", "Repetition history"});
  // An empty answer ends the command before anything is written.
  if (letters.empty()) return;
  TTextExportOptions options{1, 0, 0, 0};
  // The search is case-sensitive: an answer of "cLR" leaves components off and turns the other two
  // flags on.
  options.components = letters.find('C') != std::string::npos;
  options.learningData = letters.find('L') != std::string::npos;
  options.repetitionHistory = letters.find('R') != std::string::npos;
  bool written = false;
  {
    TProgressBox box;
    written = ExportBranchAsText(db, root > 0 ? root : 1, file, options, &box);
  }
  if (written) ReportExportWritten(file, "Branch exported as text");
}

// Exports a branch with its learning data. For the whole collection (root 0 or 1) a second file,
// the profile, goes beside the text. The try block spans the choices as well as the writing, so an
// exception from any step ends in one message.
void RunLearningExport(TDatabase& db, std::int32_t root, const TChooseExchangeFile& chooseFile) {
  try {
    std::string file = chooseFile(BackupFolder(), CollectionName(db), true);
    if (file.empty()) return;
    file = WithExtension(file, ".txt");
    // The profile shares the text file's folder and base name: "french.txt" is paired with
    // "french.LR1".
    const std::string profile = fs::path(file).replace_extension(".LR1").string();
    if (!ConfirmOverwrite(file)) return;
    // Both overwrite questions come before the method is asked and before anything is written, so
    // a refusal for either file leaves both as they were.
    if (root <= 1 && !ConfirmOverwrite(profile)) return;
    const char method = Choices("Choose learning export method?", {{'M', "Only &memorized material"}, {'A', "All material"}});
    if (method == 0) return;
    // The first field selects the material: 4 for memorized elements, 3 for all of them. Any key
    // other than M that gets this far means all.
    TTextExportOptions options{static_cast<std::uint8_t>(method == 'M' ? 4 : 3), 0, 1, 1};
    bool written = false;
    {
      TProgressBox box;
      written = ExportBranchAsText(db, root > 0 ? root : 1, file, options, &box);
    }
    if (!written) return;
    ReportExportWritten(file, "Learning process exported as text");
    // The collection's option file is copied as the profile only after the text was written, so a
    // failed export does not leave a new profile behind.
    if (root <= 1) CopyOneFile(db.CollectionPath() + "/info/qv8opt.dat", profile);
  } catch (const std::exception& e) {
    ReportException("Cannot export learning process as text", &e);
  }
}

// Builds the list of all elements that are not deleted, in rising number order from 1, and leaves
// the dialogs and the writing to the overload that takes a list.
void RunXmlExport(TDatabase& db, const TChooseExchangeFile& chooseFile) {
  TQueue list;
  for (std::int32_t n = 1; n <= db.GetElementCount(); ++n)
    if (!db.IsDeleted(n)) list.AddElement(n, false);
  RunXmlExport(db, list, CollectionName(db) + ".xml", chooseFile);
}

void RunXmlExport(TDatabase& db, const TQueue& list, const std::string& name, const TChooseExchangeFile& chooseFile) {
  const std::string letters = SelectFromChecklist("Select XML export options:", "cf",
                                                  {"Convert OEM character set to Unicode", "Apply filter"});
  // The answer holds one character per option, so a shorter one means the checklist was cancelled.
  // The test also guards the two index accesses below. A capital marks a checked option: "Cf"
  // converts without filtering.
  if (letters.size() < 2) return;
  const bool convert = letters[0] == 'C';
  const bool filtered = letters[1] == 'F';
  // The filter has to be ready before LoadedFilter() is used below; when none can be prepared the
  // export stops before a file is asked for.
  if (filtered && !PrepareExportFilter(chooseFile)) return;
  // The code page is kept until the next XML export.
  static int codePage = 0;
  // Back to 0 first, so that an export without conversion does not inherit the code page of the
  // one before.
  codePage = 0;
  if (convert) {
    // A separate variable takes the input, so a cancelled box leaves codePage at 0. The box
    // proposes 1252 and is given the bounds 37 and 65001.
    int chosen = 1252;
    if (!GetIntValue("Provide Code Page for Unicode conversions", chosen, 37, 65001)) return;
    codePage = chosen;
  }
  std::string file = chooseFile(FolderOr(CollectionOptions().pathXML, db), name, true);
  if (file.empty()) return;
  // Any extension is replaced here, not just a missing one: "list.txt" is written as "list.xml".
  file = fs::path(file).replace_extension(".xml").string();
  if (!ConfirmOverwrite(file)) return;
  CollectionOptions().pathXML = fs::path(file).parent_path().string();
  TXmlExportOptions options;
  options.codePage = codePage;
  options.filter = filtered ? &LoadedFilter() : nullptr;
  // The report is opened only for a filtered export, and closed under the same condition after the
  // writing, so the two calls stay paired.
  if (filtered) OpenReportFile("ApplyFilterReport", false);
  bool written = false;
  {
    TCurrentProgress progress;
    TProgressBox& box = progress.Box();
    written = WriteXmlCollection(db, list, file, &box, &options);
  }
  if (filtered) CloseReportFile(false);
  // The number comes from options.exported, which the writer fills through the pointer it was
  // given, and not from the length of the list.
  if (written)
    ReportExportWritten(file, ElementsExported(options.exported, "XML"));
}

// The file choice starts in the reports folder, which is created if needed; without such a folder
// the command ends silently. The final message counts the entries of the list itself.
void RunListTextExport(TDatabase& db, const TQueue& list, const TChooseExchangeFile& chooseFile) {
  std::string folder;
  if (!GetReportsFolder(db, folder)) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string file = chooseFile(folder, "ExportBrowser", true);
  if (file.empty()) return;
  file = WithExtension(file, ".txt");
  if (!ConfirmOverwrite(file)) return;
  bool written = false;
  {
    TProgressBox box;
    written = ExportQueueAsText(db, list, file, TTextExportOptions{1, 1, 1, 1}, &box);
  }
  if (written)
    ReportExportWritten(file, ElementsExported(list.Count(), "text"));
}

namespace {

// A filter file chosen in the program's "filters" folder, kept as the collection's
// filter and loaded; false when none.
bool ChooseAndLoadFilter(const TChooseExchangeFile& chooseFile) {
  const std::string folder = (fs::path(ProgramFolder()) / "filters").string();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string file = chooseFile(folder, "*.flt", false);
  if (file.empty()) return false;
  // Stored before the file is loaded, so the choice stays recorded even when loading returns
  // false.
  CollectionOptions().replaceFilter = file;
  return LoadFilterFile(file);
}

}  // namespace

// Loading comes before the report is opened, so a cancelled or failed filter choice leaves no
// report behind. The result tells the caller whether the pass changed anything.
bool RunApplyFilter(TDatabase& db, const TChooseExchangeFile& chooseFile) {
  if (!ChooseAndLoadFilter(chooseFile)) return false;
  OpenReportFile("filter", true);
  std::int32_t changed = 0;
  {
    TCurrentProgress progress;
    TProgressBox& box = progress.Box();
    changed = ApplyFilterToCollection(db, LoadedFilter(), &box);
  }
  CloseReportFile(true);
  return changed > 0;
}

// The same sequence as for the whole collection, but the pass is confined to the given registry
// and writes to another report.
bool RunApplyFilterToRegistry(TDatabase& db, TRegistry& registry, const TChooseExchangeFile& chooseFile) {
  if (!ChooseAndLoadFilter(chooseFile)) return false;
  OpenReportFile("ApplyFilterReport", false);
  std::int32_t changed = 0;
  {
    TCurrentProgress progress;
    TProgressBox& box = progress.Box();
    changed = ApplyFilterToRegistry(db, registry, LoadedFilter(), &box);
  }
  CloseReportFile(true);
  return changed > 0;
}

// Works in three stages: settle the registry's name and what happens to an existing one, switch
// the collection to it and save that in its settings, then choose and import the text. Every early
// return before the switch leaves the collection as it was.
void RunTranslationImport(TDatabase& db, const TChooseExchangeFile& chooseFile) {
  TCollectionOptions& o = CollectionOptions();
  // The collection's registry is offered; with none the box starts empty.
  std::string name = UpperCase(o.systemTranslation) == "NONE" ? std::string() : o.systemTranslation;
  // The box edits the name in place, so it serves as both the proposal and the answer.
  if (!MessageBoxes().InputQuery("Translation Language", "Filename:", name, TTextForm::Utf8)) return;
  name = Trim(name);
  // "NONE" in any letter case marks a collection without a translation registry, so it cannot
  // serve as a name.
  if (name.empty() || UpperCase(name) == "NONE") return;
  // The name becomes the registry's file name in the collection's translation folder:
  // nothing that would lead out of it.
  if (!IsValidFileName(name)) {
    ReportWarning("Invalid file name: " + name);
    return;
  }
  const std::string folder = db.CollectionPath() + "/translat";
  bool deleteOld = false;
  if (FileFound(ExistingFileCase(folder + "/" + name + ".reg"))) {
    // Yes merges and keeps the old files. No leads to a second question, where Yes deletes them
    // and any other answer gives up. Anything else here gives up at once.
    switch (AskYesNoCancel("Registry " + name + " already exists\r\nDo you want to merge the new data with the old registry")) {
      case idYes: break;
      case idNo:
        if (AskYesNo("Do you want to delete original " + name + " registry") != idYes) return;
        deleteOld = true;
        break;
      default: return;
    }
  }
  // Without a name the collection has no translation registry: its files are closed
  // before the old ones may be deleted.
  o.systemTranslation = "NONE";
  db.CreateTranslationRegistry();
  if (deleteOld) {
    // The registry's files go; a text of the same name beside them (the translation
    // about to be imported) is the user's and stays.
    std::vector<std::string> files;
    CountFiles(folder + "/" + name + ".*", &files);
    for (const std::string& f : files)
      if (UpperCase(ExtractExtension(f)) != "TXT") RemoveFile(f);
  }
  // The name must be set before the registry is created again; the same pair of steps with "NONE"
  // closed the old one.
  o.systemTranslation = name;
  db.CreateTranslationRegistry();
  if (TIniFile* ini = db.CollectionIni()) {
    ini->BeginUpdate();
    ini->WriteString("Language", "System Translation", o.systemTranslation);
    ini->WriteString("Language", "Translation Font", o.translationFont);
    ini->WriteInteger("Language", "Translation Font Charset", o.translationFontCharset);
    if (!ini->EndUpdate()) ReportError(ini->LastError());
  }
  // The registry is already switched and its name saved, so a cancelled choice here still leaves
  // the collection with that registry.
  const std::string file = chooseFile(folder, "*.txt", false);
  if (file.empty()) return;
  TRegistry* registry = db.GetRegistry(rkTranslation);
  if (registry == nullptr) {
    ReportError("Error importing text to registry");
    return;
  }
  TWaitCursor wait;
  bool wasClosed = false;
  // OpenFiles gets wasClosed by name and CloseFiles is given it back below, so the two calls must
  // stay paired; from here on no path may return early.
  registry->OpenFiles(wasClosed);
  try {
    OpenReportFile("imptrans", false);
    TTranslationCounts counts;
    {
      TCurrentProgress progress;
      TProgressBox& box = progress.Box();
      if (ImportTranslationText(db, file, counts, &box)) box.ReportMessage("OK", false);
    }
    CloseReportFile(true);
  } catch (...) {
    ReportError("Error importing text to registry");
  }
  // The registry's update ends whatever happened, writing what it changed.
  registry->CloseFiles(wasClosed);
}

}  // namespace qv
