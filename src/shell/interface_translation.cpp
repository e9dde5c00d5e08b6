// The interface captions and their translation files.
#include "shell/interface_translation.h"

#include <exception>
#include <fstream>
#include <stdexcept>

#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// Stands in while gWindows is null: its methods do nothing, so translation code can run before a
// window is installed and needs no null checks.
TInterfaceTranslationWindows gPlainWindows;
TInterfaceTranslationWindows* gWindows = nullptr;

std::string TranslationFolder() { return JoinPath(ProgramFolder(), "translat"); }

// The bare file name without its extension.
std::string LanguageOf(const std::string& nameOrPath) {
  std::string name = nameOrPath;
  // Both kinds of separator are accepted, so "lang\German.tra" and "lang/German.tra" both give
  // "German".
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return FileNameWithoutExtension(name);
}

}  // namespace

// The position of a caption is its identity: the table, kContentsCaption (9, "Contents") and the
// special entries 1 and 2 all rely on this order. The text is also the key in the translation
// files, so rewording a caption here cuts it off from the translations already saved under the old
// key.
const std::array<std::string, kCaptionCount>& EnglishCaptions() {
  static const std::array<std::string, kCaptionCount> captions = {
      "&File",       "&New",          "&Open",     "E&xit",        "&Level",
      "Beginner",    "Basic",         "Middle",    "Professional", "Contents",
      "Search",      "&Back",         "Next",      "History",      "Navigate",
      "Compose",     "Edit",          "Path",      "Title",        "Learn",
      "Add new",     "Rev&iew",       "Remember",  "Forget",       "Dismiss",
      "Show answer", "Cancel",        "Next repetition", "Bright", "Good",
      "Pass",        "Fail",          "Bad",       "Null",         "View",
      "Add",         "Sibling",       "Insert",    "Delete",       "Do you want to learn new material?",
      "Final drill?", "Nothing more to learn", "Stop", "Cancel grade", "Error",
      "Invalid path", "Overwrite?",   "Not enough disk space", "Language", "Insert CD-ROM labelled"};
  return captions;
}

// "Rev&iew" gives "Review", so moving the access key of an English caption keeps existing files
// readable.
std::string TranslationKey(const std::string& caption) {
  std::string key;
  for (char c : caption)
    if (c != '&') key += c;
  return key;
}

std::string TranslationFilePath(const std::string& language) {
  return ResolvePathCase(ProgramFolder(), "translat/" + language + ".tra");
}

bool HasInterfaceLanguage() {
  // A reference, so the default "None" is written into the settings themselves and not just used
  // for this test.
  std::string& language = Settings().interfaceLanguage;
  if (language.empty()) language = "None";
  const std::string upper = UpperCase(language);
  return upper != "NONE" && upper != "ENGLISH";
}

// ---- The table -------------------------------------------------------------------------------

TInterfaceTranslation::TInterfaceTranslation() {
  localized_ = EnglishCaptions();
  // These two differ from EnglishCaptions, but their keys in a file are still made from the short
  // captions, "New" and "Open".
  localized_[1] = "&New collection";
  localized_[2] = "&Open collection";
}

std::string TInterfaceTranslation::LocalizedCaption(int i) const {
  if (i < 0 || i >= kCaptionCount) return "";
  return localized_[i].empty() ? EnglishCaptions()[i] : localized_[i];
}

void TInterfaceTranslation::SetEntry(int i, const std::string& text) {
  // An index outside the table throws std::out_of_range here, while LocalizedCaption answers "".
  // The cut counts bytes, not letters.
  localized_.at(i) = text.substr(0, kCaptionLength);
}

void TInterfaceTranslation::ResetLocalizedCaptions(TInterfaceTranslationWindows& windows) {
  localized_ = EnglishCaptions();
  localized_[1] = "&New collection";
  localized_[2] = "&Open collection";
  interfaceFont_ = windows.MainFont();
}

void TInterfaceTranslation::LoadInterfaceTranslation(const std::string& nameOrPath, bool create,
                                                     TInterfaceTranslationWindows& windows) {
  // The test looks at the setting, not at nameOrPath: with "None" or "English" set, the name
  // passed in is ignored. Callers therefore store the language first, as SetInterfaceLanguage
  // does.
  if (!HasInterfaceLanguage()) {
    ResetLocalizedCaptions(windows);
    ApplyInterfaceTranslation(windows);
    return;
  }
  std::string language = LanguageOf(nameOrPath);
  if (language.empty()) language = Settings().interfaceLanguage;
  // A language name becomes a file name: one that could leave the folder is refused.
  if (!IsValidFileName(language)) {
    ReportWarning("Invalid language name: " + language + "\r\nEnglish interface will be used");
    // Storing "None" makes HasInterfaceLanguage answer false from here on, in line with the
    // English captions shown.
    Settings().interfaceLanguage = "None";
    ResetLocalizedCaptions(windows);
    ApplyInterfaceTranslation(windows);
    return;
  }
  const std::string path = TranslationFilePath(language);
  try {
    if (!FileFound(path)) {
      if (!create) {
        ReportWarning("File not found\r\n" + path + "\r\nEnglish interface will be used");
        Settings().interfaceLanguage = "None";
        ResetLocalizedCaptions(windows);
        ApplyInterfaceTranslation(windows);
        return;
      }
      ReportWarning("Creating new localization file:\r\nLanguage: " + language + "\r\nFile: " + path +
                    "\r\n(English will be used for empty entries)");
      ResetLocalizedCaptions(windows);
      // The new file is then read back below like any other. The result needs no check here: if no
      // table was written, the section test below throws and English is used.
      SaveInterfaceTranslation(path, windows);
    }
    TIniFile file(path);
    // A file that cannot be read, or holds no table, is damaged.
    if (!std::ifstream(path).good() || !file.SectionExists("Translation"))
      throw std::runtime_error("No translation table");
    for (int i = 0; i < kCaptionCount; ++i) {
      const std::string& english = EnglishCaptions()[i];
      if (english.empty()) {
        ReportBug("Empty translation at #" + std::to_string(i));
        continue;
      }
      // A missing key leaves the entry empty and does not copy the English text in, so Entry can
      // still tell an untranslated caption while LocalizedCaption falls back to English.
      localized_[i] = file.ReadString("Translation", TranslationKey(english), "").substr(0, kCaptionLength);
    }
    const TFont mainFont = windows.MainFont();
    ReadFontFromIni(file, interfaceFont_, "Font", mainFont, "Interface Font");
  } catch (const std::exception&) {
    // The loop may have replaced some entries before the failure, so the whole table is reset to
    // avoid a mix of languages. The language setting stays as it was, and showing the captions is
    // left to the caller.
    ReportError("Cannot read the translation table from:\r\n" + path);
    ResetLocalizedCaptions(windows);
  }
}

bool TInterfaceTranslation::SaveInterfaceTranslation(std::string path, TInterfaceTranslationWindows& windows) {
  try {
    // Repeats until the name is usable. An empty answer is stored as "None" and so is asked again;
    // cancelling leaves with false before anything is written.
    for (;;) {
      const std::string language = LanguageOf(path);
      if (UpperCase(language) != "NONE" && IsValidFileName(language)) break;
      ReportWarning("The name \"" + language + "\" is reserved");
      std::string name;
      if (!MessageBoxes().InputQuery("Saving translation", "Filename;", name, TTextForm::Utf8)) return false;
      // Reload is false because loading would overwrite the captions that are about to be saved.
      SetInterfaceLanguage(name, false, false, windows);
      // The name is taken back from the setting, where it has already been reduced to a bare file
      // name.
      path = JoinPath(TranslationFolder(), Settings().interfaceLanguage + ".tra");
    }
    MakeDirectory(TranslationFolder(), false, false);
    if (FileFound(path) && FileIsReadOnly(path) && !ClearReadOnly(path)) return false;
    TIniFile file(path);
    file.BeginUpdate();
    // The raw entries are written, empty ones too, so an untranslated caption stays untranslated
    // after the next load.
    for (int i = 0; i < kCaptionCount; ++i)
      file.WriteString("Translation", TranslationKey(EnglishCaptions()[i]), localized_[i]);
    WriteFontToIni(file, interfaceFont_, "Font", "Interface Font");
    // A failed write is turned into an exception so that it ends in the same report and false
    // result as other errors.
    if (!file.EndUpdate()) throw std::runtime_error(file.LastError());
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot save translation table to " + path, &e);
  }
  return false;
}

TInterfaceTranslation& InterfaceTranslation() {
  static TInterfaceTranslation table;
  return table;
}

// ---- The language ------------------------------------------------------------------------------

void SetInterfaceLanguage(const std::string& name, bool reload, bool create, TInterfaceTranslationWindows& windows) {
  std::string language = LanguageOf(name);
  // The setting changes before anything else because both HasInterfaceLanguage and the load below
  // read it.
  Settings().interfaceLanguage = language.empty() ? "None" : language;
  // Trouble with the hints is only reported, and the language is still loaded.
  try {
    // English hints would not match a translated interface.
    if (Settings().level <= 1 && HasInterfaceLanguage()) windows.HintsOff();
  } catch (const std::exception& e) {
    ReportException("Error turning off hints", &e);
  }
  if (!reload) return;
  InterfaceTranslation().LoadInterfaceTranslation(Settings().interfaceLanguage, create, windows);
  // The load applies the captions itself only where it turns to English early. This call covers a
  // table that was read and one that failed to read.
  ApplyInterfaceTranslation(windows);
}

// Exceptions from the windows end here as a report, so loading and language changes carry on.
void ApplyInterfaceTranslation(TInterfaceTranslationWindows& windows) {
  try {
    windows.ApplyInterfaceTranslation();
  } catch (const std::exception& e) {
    ReportException("Error updating interface translation", &e);
  }
}

TInterfaceTranslationWindows& InterfaceTranslationWindows() { return gWindows ? *gWindows : gPlainWindows; }

// Only the pointer is kept, so the caller must keep the object alive while it is installed.
// Handing the returned pointer back later restores the earlier windows, and null brings back the
// plain ones.
TInterfaceTranslationWindows* InstallInterfaceTranslationWindows(TInterfaceTranslationWindows* windows) {
  TInterfaceTranslationWindows* previous = gWindows;
  gWindows = windows;
  return previous;
}

}  // namespace qv
