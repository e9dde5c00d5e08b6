// Where each value of the options dialog lives, and how OK takes them over.
#include "shell/options_values.h"

#include <algorithm>
#include <exception>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/phonetic_dictionaries.h"
#include "registries/registry_records.h"
#include "shell/collection_password.h"
#include "shell/user_levels.h"

namespace qv {

namespace {

// Carries the options between their homes (the open collection's options and header, the program
// settings, the access mode and the level) and one TOptionsValues that can be edited freely.
// CurrentOptionsValues gathers them, the Tick and Choose functions keep exclusive switches
// consistent during editing, and TakeOverOptions puts them back, tells the windows what changed
// and writes to disk near its end. Sounds and the background are stored as registry member numbers
// but edited as names, so RegistryMemberName and FindRegistryMemberByName translate in either
// direction. With no collection open, the steps that need one are skipped or yield a default.
bool CollectionIsOpen(TDatabase* db) { return db && db->CollectionOpen(); }

// The bare names (without folder and extension) of the files matching the mask.
std::vector<std::string> FileNames(const std::string& mask) {
  std::vector<std::string> files;
  CountFiles(mask, &files);
  std::vector<std::string> names;
  for (const std::string& file : files) names.push_back(FileNameWithoutExtension(file));
  // The sort compares bytes, so "Zulu" comes before "alpha" in the lists built from these names.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Applied both on gathering and on taking over, so neither a stored nor an edited value outside
// the range gets through: 2 becomes 3, 20 stays 20, 25 becomes 20.
int ClampForgettingIndex(int value) { return std::clamp(value, 3, 20); }
int ClampChildrenLimit(int value) { return std::clamp(value, 5, 500); }

std::string RegistryMemberName(TDatabase* db, std::uint8_t kind, std::int32_t member) {
  if (member <= 0 || !CollectionIsOpen(db)) return std::string();
  try {
    TRegistry* registry = db->GetRegistry(kind);
    // Valid members run from 1 to the count; a stored number beyond it gives an empty name rather
    // than a lookup outside the registry.
    if (!registry || member > registry->GetMemberCount()) return std::string();
    return WideToUtf8(registry->GetMemberText(member));
  } catch (const std::exception&) {
    // A registry that cannot be read yields no name, so its failure does not stop
    // CurrentOptionsValues from gathering the other values.
    return std::string();
  }
}

// Every failure, from an empty name to an exception in the registry, comes back as 0, which
// TakeOverOptions takes as "not found" and so keeps the old member.
std::int32_t FindRegistryMemberByName(TDatabase* db, std::uint8_t kind, const std::string& name) {
  if (name.empty() || !CollectionIsOpen(db)) return 0;
  try {
    TRegistry* registry = db->GetRegistry(kind);
    if (!registry) return 0;
    std::int32_t member = 0;
    if (!registry->FindMember(name, member) || member <= 0) return 0;
    // The search may land on a name that only sorts alike.
    std::int32_t n = member;
    // Whole names are compared with letter case removed: "Bell" matches "BELL" but not "Bells".
    if (UpperCase(WideToUtf8(registry->GetMemberText(n))) != UpperCase(name)) return 0;
    return member;
  } catch (const std::exception&) {
    return 0;
  }
}

TOptionsValues CurrentOptionsValues(TDatabase* db) {
  const TCollectionOptions& o = CollectionOptions();
  const TProgramSettings& s = Settings();
  TOptionsValues v;
  // The index is kept in the collection's header, so it can be read only while a collection is
  // open; otherwise 10 is shown.
  v.forgettingIndex = CollectionIsOpen(db) ? ClampForgettingIndex(db->Header().DefaultForgettingIndex) : 10;
  v.midnightShift = std::min<int>(s.midnightShift, 16);
  v.randomizeDrill = o.randomizeDrill;
  v.skipDrill = o.skipDrill;
  v.soundMode = std::min<std::uint8_t>(o.soundMode, 2);
  // The names stay empty in modes 0 and 1. TakeOverOptions reads them only in mode 2, so these
  // blanks do not replace the stored sounds.
  if (v.soundMode == 2) {
    v.successSound = RegistryMemberName(db, rkSound, o.successSound);
    v.failureSound = RegistryMemberName(db, rkSound, o.failureSound);
  }
  v.secondaryStorage = o.secondaryStorage;
  // TakeOverSecondaryStorage stores the collection's own path when no other folder is chosen; here
  // that path turns back into an empty box.
  if (CollectionIsOpen(db) && v.secondaryStorage == db->CollectionPath()) v.secondaryStorage.clear();
  v.password = CollectionIsOpen(db) ? CollectionPassword(*db) : std::string();
  v.defaultElement = o.defaultElement;
  v.level = Level();
  v.accessMode = AccessMode();
  v.hideNavigation = o.hideNavigation;
  v.hideLevel = o.hideLevel;
  v.debugging = DebuggingOption();
  v.compileLexicon = o.compileLexicon;
  v.localization = s.interfaceLanguage;
  v.translation = o.systemTranslation;
  v.translationFont = o.translationFont;
  v.translationFontCharset = o.translationFontCharset;
  v.translateSounds = o.translateSoundsOnMouseMove;
  v.phonetic = o.phoneticTranscription;
  v.childrenLimit = ClampChildrenLimit(o.childrenLimit);
  v.helpMode = std::min<std::uint8_t>(s.helpMode, 3);
  v.background = RegistryMemberName(db, rkImage, o.background);
  v.removeFormatting = s.removeFormatting;
  v.statusBorders = o.markStatusBorders;
  v.translationOnMouseMove = o.translationOnMouseMove;
  v.translationOnMiddleClick = o.translationOnMiddleClick;
  v.transcriptionOnMouseMove = o.phoneticOnMouseMove;
  v.transcriptionOnMiddleClick = o.phoneticOnMiddleClick;
  v.editOnClick = o.editOnClick;
  v.activateOnMouseMove = o.activateOnMouseMove;
  v.leechMode = std::min<std::uint8_t>(o.leechMode, 3);
  v.semiLeeches = o.huntSemiLeeches;
  v.htmlFont = o.useHtmlFont;
  return v;
}

// Handles ticking only, not clearing. Each switch excludes the same action on the other gesture
// and the other action on the same gesture, which leaves 0 with 3, or 1 with 2, as the pairs that
// may be on together.
void TickMouseSwitch(TOptionsValues& v, int which) {
  switch (which) {
    case 0:
      v.translationOnMouseMove = true;
      v.translationOnMiddleClick = false;
      v.transcriptionOnMouseMove = false;
      break;
    case 1:
      v.translationOnMiddleClick = true;
      v.translationOnMouseMove = false;
      v.transcriptionOnMiddleClick = false;
      break;
    case 2:
      v.transcriptionOnMouseMove = true;
      v.translationOnMouseMove = false;
      v.transcriptionOnMiddleClick = false;
      break;
    case 3:
      v.transcriptionOnMiddleClick = true;
      v.translationOnMiddleClick = false;
      v.transcriptionOnMouseMove = false;
      break;
    default: break;
  }
}

void ChooseLeechMode(TOptionsValues& v, std::uint8_t mode) {
  v.leechMode = std::min<std::uint8_t>(mode, 3);
  // Modes 2 and 3 exclude semi-leeches. TickSemiLeeches keeps the same rule from the other side by
  // falling back to mode 1, so whichever was chosen last wins.
  if (v.leechMode >= 2) v.semiLeeches = false;
}

void TickSemiLeeches(TOptionsValues& v, bool on) {
  v.semiLeeches = on;
  if (on && v.leechMode >= 2) v.leechMode = 1;
}

std::vector<std::string> TranslationChoices(TDatabase* db) {
  std::vector<std::string> list{"None"};
  if (CollectionIsOpen(db))
    for (const std::string& name : FileNames(db->CollectionPath() + "/translat/*.reg")) list.push_back(name);
  return list;
}

std::vector<std::string> LocalizationChoices() {
  std::vector<std::string> list{"English", "None"};
  for (const std::string& name : FileNames(ProgramFolder() + "/translat/*.tra")) {
    const std::string upper = UpperCase(name);
    // Both names already head the list, so a file bearing one of them in any letter case would
    // otherwise appear twice.
    if (upper != "NONE" && upper != "ENGLISH") list.push_back(name);
  }
  return list;
}

std::vector<std::string> PhoneticChoices() {
  std::vector<std::string> list{"NONE"};
  for (const std::string& name : PhoneticDictionaryNames()) list.push_back(name);
  return list;
}

std::string StartCollectionPhoneticDictionary(TDatabase* db, const std::string& language) {
  const std::string name = StartPhoneticDictionary(language);
  // The dictionary's name is returned whether or not the collection opens it. A pair that is
  // already open is left alone.
  if (name.empty() || db == nullptr || !db->CollectionOpen() || db->PhoneticPair() != nullptr) return name;
  // The pair's files bear the name cut to 7 characters, in any letter case.
  const std::string named = CollectionOptions().phoneticTranscription;
  // A chosen name such as "Norwegian" is compared as "NORWEGI"; a name shorter than 7 characters
  // is compared whole.
  if (UpperCase(named) != "NONE" && UpperCase(named.substr(0, 7)) == UpperCase(name)) db->CreatePhoneticRegistries();
  return name;
}

bool TakeOverSecondaryStorage(TDatabase& db, std::string& box) {
  std::string path = RemoveTrailingBackslash(box);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  const std::string collection = db.CollectionPath();
  // An empty box or the collection's own folder needs no questions.
  if (!path.empty() && path != collection) {
    // The storage and its "elements" are folders.
    if (!DirectoryFound(path)) {
      const int answer = AskYesNoCancel("Warning! Secondary storage path does not exist:\r\n" + path +
                                        "\r\nInvalidate the choice?");
      if (answer == idCancel) return false;
      // Yes drops the folder and empties the box. No stores the missing folder as typed, without
      // asking about its elements folder as well.
      if (answer == idYes) {
        path = collection;
        box.clear();
      }
    } else if (!DirectoryFound(path + "/elements") && !DirectoryFound(path + "/Elements")) {
      // Here Yes keeps the setting, the reverse of the question above. Any other answer leaves the
      // stored option untouched.
      if (AskYesNo("Warning! Secondary storage Elements directory does not exist:\r\n" + path +
                   "\\elements\r\nKeep the setting?") != idYes)
        return false;
    }
  }
  if (path.empty()) path = collection;
  CollectionOptions().secondaryStorage = path;
  return true;
}

void TakeOverOptions(TDatabase* db, const TOptionsValues& before, const TOptionsValues& v, TOptionsWindows& windows) {
  TCollectionOptions& o = CollectionOptions();
  TProgramSettings& s = Settings();
  const bool open = CollectionIsOpen(db);
  // Learning.
  if (open) db->Header().DefaultForgettingIndex = static_cast<std::uint8_t>(ClampForgettingIndex(v.forgettingIndex));
  o.soundMode = std::min<std::uint8_t>(v.soundMode, 2);
  if (v.soundMode == 2) {
    // A result of 0 counts as false, so an unknown or empty name leaves the stored sound as it
    // was.
    if (const std::int32_t m = FindRegistryMemberByName(db, rkSound, v.successSound)) o.successSound = m;
    if (const std::int32_t m = FindRegistryMemberByName(db, rkSound, v.failureSound)) o.failureSound = m;
  }
  o.randomizeDrill = v.randomizeDrill;
  o.skipDrill = v.skipDrill;
  const int shift = std::clamp(v.midnightShift, 0, 16);
  // Compared before the new shift is stored, since afterwards the two would be equal. RestartDay
  // follows the assignment so that the new shift is already in the settings.
  const bool dayMoved = shift != s.midnightShift;
  s.midnightShift = static_cast<std::uint8_t>(shift);
  if (dayMoved && open) db->RestartDay();
  // Access.
  if (open && AccessMode() != amRead) {
    // A copy, because the step may empty the box while v is const. When it returns false the
    // option is unchanged and the other values are still taken over.
    std::string box = v.secondaryStorage;
    TakeOverSecondaryStorage(*db, box);
  }
  if (v.accessMode != AccessMode()) {
    SetAccessMode(v.accessMode);
    windows.AccessModeChanged();
  }
  // The level is not set here but requested from the windows; if that throws, the failure is
  // reported and the remaining options still go through.
  if (v.level != Level()) {
    try {
      windows.SetLevel(v.level);
    } catch (const std::exception& e) {
      ReportException("Cannot change the level", &e);
    }
  }
  const bool navigationChanged = o.hideNavigation != v.hideNavigation;
  o.hideNavigation = v.hideNavigation;
  // The call carries no value, so the option has to hold the new one before the windows are told.
  // The status borders below follow the same order.
  if (navigationChanged) windows.HideNavigationChanged();
  o.hideLevel = v.hideLevel;
  // Compared with the password shown when the dialog was filled, so an untouched field does not
  // set the password again.
  if (open && v.password != before.password) SetCollectionPassword(*db, v.password);
  o.compileLexicon = v.compileLexicon;
  // Texts added from now on feed the lexicon (or stop feeding it) without a reopen.
  RegistrySwitches().FeedLexicon = v.compileLexicon;
  o.childrenLimit = static_cast<std::uint16_t>(ClampChildrenLimit(v.childrenLimit));
  // A negative element number becomes 0, which stands for the last used element.
  o.defaultElement = std::max<std::int32_t>(v.defaultElement, 0);
  SetDebuggingOption(v.debugging);
  // Language.
  try {
    // A change of letter case alone is no change here. An invalid name is reported and the old one
    // kept, while the rest of the language options go on.
    if (UpperCase(v.translation) != UpperCase(o.systemTranslation)) {
      if (UpperCase(v.translation) != "NONE" && !IsValidFileName(v.translation)) {
        ReportError("Invalid file name: " + v.translation);
      } else {
        o.systemTranslation = v.translation;
        if (open && AccessMode() != amRead) db->CreateTranslationRegistry();
      }
    }
    o.translationFont = v.translationFont;
    o.translationFontCharset = v.translationFontCharset;
    o.translateSoundsOnMouseMove = v.translateSounds;
    if (v.localization != s.interfaceLanguage) {
      s.interfaceLanguage = v.localization;
      windows.InterfaceLanguageChanged();
    }
    // The name is kept as chosen: the dictionary's files are found whatever their case.
    if (v.phonetic != o.phoneticTranscription) {
      // "None" in any letter case is stored as "NONE". The option is set before the registries are
      // created, so the name stays even if creating them fails.
      o.phoneticTranscription = UpperCase(v.phonetic) == "NONE" ? std::string("NONE") : v.phonetic;
      if (open) db->CreatePhoneticRegistries();
    }
  } catch (const std::exception& e) {
    // An exception skips the language options that were still to come, but the mouse options and
    // everything after them are taken over.
    ReportException("Cannot set language options", &e);
  }
  // Mouse.
  o.editOnClick = v.editOnClick;
  o.translationOnMouseMove = v.translationOnMouseMove;
  o.translationOnMiddleClick = v.translationOnMiddleClick;
  o.phoneticOnMouseMove = v.transcriptionOnMouseMove;
  o.phoneticOnMiddleClick = v.transcriptionOnMiddleClick;
  o.activateOnMouseMove = v.activateOnMouseMove;
  // Quelvaron.
  if (v.background != before.background) {
    if (v.background.empty()) {
      o.background = 0;
      windows.BackgroundChanged();
    } else if (const std::int32_t m = FindRegistryMemberByName(db, rkImage, v.background)) {
      o.background = m;
      windows.BackgroundChanged();
    } else {
      ReportWarning("Item not found in image registry\r\n" + v.background);
    }
  }
  const bool bordersChanged = o.markStatusBorders != v.statusBorders;
  o.markStatusBorders = v.statusBorders;
  if (bordersChanged) windows.StatusBordersChanged();
  s.removeFormatting = v.removeFormatting;
  s.helpMode = std::min<std::uint8_t>(v.helpMode, 3);
  // Leeches and fonts.
  o.huntSemiLeeches = v.semiLeeches;
  o.leechMode = std::min<std::uint8_t>(v.leechMode, 3);
  o.useHtmlFont = v.htmlFont;
  // What the user accepted reaches the disk now.
  if (open) db->WriteCollectionOptions();
  WriteSettings();
  windows.RefreshStatistics();
}

}  // namespace qv
