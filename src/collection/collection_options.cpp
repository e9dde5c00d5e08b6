// Reading and writing "collection.ini": the keys in their order, their defaults and
// ranges, the carrying over of the older option files, and the section "Registry".
#include "collection/collection_options.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "platform/ini_file.h"
#include "registries/registry_host.h"
#include "foundation/settings.h"

namespace qv {

namespace {

// Loads the options of a collection from its ini file into the one object that CollectionOptions()
// returns, and writes them back from there. Opening picks the source: the current options file,
// else an older one, else nothing but the defaults, and one long reading routine fills every field
// from it. Typed reader and writer helpers turn an out-of-range value or a refused write into an
// exception, which the database methods catch and report instead of passing on. Writing is skipped
// in read access or without an open ini object. The access mode is itself set during the reading,
// so later decisions about writing or deleting files depend on the reading having come first.
const char* const kOptionsFileName = "collection.ini";

// The older option files, in the order they are looked for.
const char* const kOldOptionFiles[] = {"ks.ini", "system.ini"};

// Reads typed values; a value outside its range ends the reading (the caller reports).
class TOptionReader {
 public:
  // Keeps a reference, not a copy, so the ini object has to outlive the reader. The same holds for
  // the writer and the update block below.
  explicit TOptionReader(TIniFile& ini) : ini_(ini) {}

  int Integer(const char* section, const char* key, int defaultValue) {
    return ini_.ReadInteger(section, key, defaultValue);
  }
  int Ranged(const char* section, const char* key, int defaultValue, int low, int high) {
    const int value = ini_.ReadInteger(section, key, defaultValue);
    // Both bounds are allowed values. With bounds 0 and 255, 255 is returned and 256 throws. The
    // check is what makes the callers' casts to 8 or 16 bits lossless.
    if (value < low || value > high)
      throw std::range_error(std::string(section) + " " + key + " out of range: " + std::to_string(value));
    return value;
  }
  // Only the low 8 bits are kept.
  std::uint8_t Byte(const char* section, const char* key, int defaultValue) {
    // Wraps silently where Ranged would throw: a stored 257 gives 1, and -1 gives 255. A caller
    // that accepts just some of the 256 values has to check the result itself, as the access mode
    // does.
    return static_cast<std::uint8_t>(ini_.ReadInteger(section, key, defaultValue) & 0xFF);
  }
  bool Bool(const char* section, const char* key, bool defaultValue) {
    return ini_.ReadBool(section, key, defaultValue);
  }
  double Float(const char* section, const char* key, double defaultValue) {
    return ini_.ReadFloat(section, key, defaultValue);
  }
  std::string Text(const char* section, const char* key, const std::string& defaultValue) {
    return ini_.ReadString(section, key, defaultValue);
  }

 private:
  TIniFile& ini_;
};

// Writes typed values; the first refused write ends the writing.
class TOptionWriter {
 public:
  explicit TOptionWriter(TIniFile& ini) : ini_(ini) {}

  // Each typed method hands the result of the ini call to Check, so callers can list their writes
  // one after another without testing any of them.
  void Integer(const char* section, const char* key, int value) { Check(ini_.WriteInteger(section, key, value)); }
  void Bool(const char* section, const char* key, bool value) { Check(ini_.WriteBool(section, key, value)); }
  void Float(const char* section, const char* key, double value) { Check(ini_.WriteFloat(section, key, value)); }
  void Text(const char* section, const char* key, const std::string& value) {
    Check(ini_.WriteString(section, key, value));
  }

 private:
  void Check(bool written) {
    // The message comes from the ini object, so it has to be fetched before another call on that
    // object can replace it. The exception skips the remaining writes of the sequence.
    if (!written) throw std::runtime_error(ini_.LastError());
  }
  TIniFile& ini_;
};

// Holds the writes of a block in the ini object's cache and puts them on disk once.
class TUpdateBlock {
 public:
  explicit TUpdateBlock(TIniFile& ini) : ini_(ini) { ini_.BeginUpdate(); }
  ~TUpdateBlock() {
    // Covers leaving the block by an exception or without a call to End: the update that the
    // constructor began is still closed. The result is dropped here, so code that has to know
    // whether the data reached the disk calls End itself.
    if (open_) ini_.EndUpdate();
  }
  bool End() {
    // Cleared before the call, so the destructor does not end the same update a second time, even
    // if EndUpdate throws.
    open_ = false;
    return ini_.EndUpdate();
  }

 private:
  TIniFile& ini_;
  bool open_ = true;
};

// The main window's font, as the program settings hold it.
// The last folder of each kind of file ([Path]).
void WriteLastFolders(TOptionWriter& write, const TCollectionOptions& o) {
  // Shared by the full write of the options and by TDatabase::WriteLastFolders, so both store the
  // same keys. A new folder kind needs its line here and a matching read in ReadCollectionOptions.
  write.Text("Path", "Text", o.pathText);
  write.Text("Path", "HTML", o.pathHTML);
  write.Text("Path", "XML", o.pathXML);
  write.Text("Path", "OLE", o.pathOLE);
  write.Text("Path", "Image", o.pathImage);
  write.Text("Path", "Sound", o.pathSound);
  write.Text("Path", "Video", o.pathVideo);
  write.Text("Path", "Style", o.pathStyle);
  write.Text("Path", "Script", o.pathScript);
  write.Text("Path", "Binary", o.pathBinary);
  write.Text("Path", "Imports", o.pathImports);
  write.Text("Path", "Backup", o.pathBackup);
  write.Text("Path", "Transfer", o.pathTransfer);
}

// The day's statistics of the [Stats] section.
void WriteDayCounters(TOptionWriter& write, const TCollectionOptions& o) {
  // The day number goes out with its counters because the next reading compares it with today's
  // date to decide whether the counters still count. Both callers run inside an update block,
  // which keeps the day and its figures together.
  write.Integer("Stats", "Day", o.statsDay);
  write.Float("Stats", "Item Burden", o.itemBurden);
  write.Float("Stats", "Topic Burden", o.topicBurden);
  write.Integer("Stats", "Repetitions", o.repetitions);
  write.Integer("Stats", "Lapses", o.lapses);
  // The time spent so far today, this use of the collection included.
  write.Float("Stats", "Time", o.time + (Now() - o.useStart));
  write.Float("Stats", "RepTime", o.repTime);
  write.Integer("Stats", "Max outstanding", o.maxOutstanding);
}

// Built afresh from the program settings at each call. It serves as the default for the
// collection's fonts, so a collection that has no font stored follows the main window.
TFont MainWindowFont() {
  const TProgramSettings& s = Settings();
  TFont font;
  font.name = s.fontName;
  font.SetSize(s.fontSize);
  font.SetColor(s.fontColor);
  font.style = LettersToFontStyle(s.fontStyle);
  font.charset = s.fontCharset;
  return font;
}

// The path without one trailing separator.
std::string WithoutTrailingSeparator(const std::string& path) {
  // Removes one separator at most: "/data/col/" becomes "/data/col", and "/data//" becomes
  // "/data/". The size test keeps a lone "/" from turning into an empty path.
  if (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) return path.substr(0, path.size() - 1);
  return path;
}

// Limits before narrowing, since a plain cast would wrap: -5 gives 0 and 70000 gives 65535, where
// the cast alone would give 4464.
std::uint16_t ClampDay(std::int32_t day) { return static_cast<std::uint16_t>(std::clamp(day, 0, 65535)); }

}  // namespace

// The object is created at the first call and lives until the program ends, so every caller shares
// it. Opening another collection refills this same object; a field whose reading fails to happen
// keeps its earlier value.
TCollectionOptions& CollectionOptions() {
  static TCollectionOptions options;
  return options;
}

// The new colour takes effect in memory even in read access; just the storing is left out then, or
// when the database has no ini object.
void StoreBackgroundColor(TDatabase& db, std::int32_t color) {
  CollectionOptions().backgroundColor = color;
  if (AccessMode() == amRead) return;
  if (TIniFile* ini = db.CollectionIni()) ini->WriteInteger("Defaults", "Background Color", color);
}

void StoreLeechOptions(TDatabase& db, std::uint8_t leechMode, bool huntSemiLeeches) {
  TCollectionOptions& o = CollectionOptions();
  o.leechMode = leechMode;
  o.huntSemiLeeches = huntSemiLeeches;
  // The group is a plain function pointer, so the lambda cannot capture the parameters and fetches
  // the options again. The two fields therefore have to be set before this call. In read access
  // they change in memory and nothing is stored.
  db.WriteOptionGroup([](TIniFile& ini) {
    TOptionWriter write(ini);
    write.Bool("Learning", "Hunt SemiLeeches", CollectionOptions().huntSemiLeeches);
    write.Integer("Learning", "Leech mode", CollectionOptions().leechMode);
  });
}

void ApplyTranslationFont(TFont& font) {
  const TCollectionOptions& o = CollectionOptions();
  // An empty name means that no translation font is chosen, and the caller's font stays untouched.
  // Otherwise the name and charset are replaced, while size, colour and style remain the caller's.
  if (o.translationFont.empty()) return;
  font.name = o.translationFont;
  font.charset = o.translationFontCharset;
}

// ---- What the options ask of the rest of the program: the defaults ------------------------

bool TDatabaseServices::OutstandingOrDrillRemain(TDatabase& db) {
  // The drill queue may be absent, so the pointer is tested before Count is asked. A missing queue
  // counts the same as an empty one.
  return db.GetOutstandingCount(false) > 0 || (db.DrillQueue() && db.DrillQueue()->Count() > 0);
}
// ReadCollectionOptions calls this hook as its last step, when all the options have been read. The
// default does nothing, and the step is not reached when the reading broke off earlier.
void TDatabaseServices::ApplyCollectionOptions(TDatabase&) {}
// Called at the end of ReadOldOptionFiles, once the ini object for the current file name exists,
// and also after a failed reading of the old file. The default does nothing.
void TDatabaseServices::AdoptLayoutForNewCollection(TDatabase&) {}

// ---- The options file -------------------------------------------------------------------------

void TDatabase::OpenCollectionIni() {
  // ReadCollectionOptions catches what goes wrong while it reads the values, so what arrives here
  // comes mainly from finding the file or creating the ini object. The exception is reported and
  // the opening of the collection goes on.
  try {
    const std::string path = CollectionFile(kOptionsFileName);
    if (FileFound(path)) {
      // The member is assigned before the reading starts, so the ini object stays available for
      // later writes even if a value in the file ends the reading early.
      collectionIni_ = std::make_unique<TIniFile>(path);
      ReadCollectionOptions(*collectionIni_);
    } else {
      ReadOldOptionFiles();
    }
  } catch (const std::exception& e) {
    ReportException("Error reading collection.ini file", &e);
  } catch (...) {
    ReportException("Error reading collection.ini file");
  }
}

void TDatabase::ReadOldOptionFiles() {
  const std::string target = CollectionFile(kOptionsFileName);
  std::string old;
  try {
    for (const char* name : kOldOptionFiles) {
      const std::string path = CollectionFile(name);
      // The first name found wins. If both files exist, "ks.ini" is read and "system.ini" is
      // neither read nor deleted.
      if (FileFound(path)) {
        old = path;
        break;
      }
    }
    {
      // With no old file the source is the current name, which OpenCollectionIni has just found
      // missing, so the reading yields the defaults. The inner scope destroys this object before
      // the file under it may be removed.
      TIniFile source(old.empty() ? target : old);
      ReadCollectionOptions(source);
    }
    // The old file goes once its options were read; they reach "collection.ini" when the
    // collection closes. In read access nothing is ever written, so the old file stays:
    // deleting it would lose the options.
    if (!old.empty() && AccessMode() != amRead) RemoveFile(old);
  } catch (...) {
    ReportError("Error reading from ks.ini");
  }
  // From here on the database works with the current file name, whichever file the options came
  // from. This stands after the catch so that a failed reading still leaves an object to write
  // through.
  collectionIni_ = std::make_unique<TIniFile>(target);
  Hooks().AdoptLayoutForNewCollection(*this);
}

// Takes the ini object as a parameter instead of using collectionIni_, because during the carrying
// over of an older file the source is a different, temporary object.
void TDatabase::ReadRegistryWindowPlacement(TIniFile& ini) {
  TRegistryWindowPlacement& r = CollectionOptions().registryWindow;
  TOptionReader read(ini);
  // The default position is 15 percent in from the left and top of the screen: 288 and 162 on a
  // screen of 1920 by 1080. Stored positions are taken as they are, without a range check.
  r.x = read.Integer("Registry", "X", static_cast<int>(RoundHalfEven(ScreenWidth() * 0.15)));
  r.y = read.Integer("Registry", "Y", static_cast<int>(RoundHalfEven(ScreenHeight() * 0.15)));
  r.w = read.Integer("Registry", "W", 0);
  r.h = read.Integer("Registry", "H", 0);
  r.maximized = read.Bool("Registry", "Maximized", false);
  r.membersWidth = read.Integer("Registry", "MembersWidth", 200);
  r.elementsHeight = read.Integer("Registry", "ElementsHeight", 150);
}

void TDatabase::WriteRegistryWindowPlacement(TIniFile& ini) {
  const TRegistryWindowPlacement& r = CollectionOptions().registryWindow;
  TOptionWriter write(ini);
  write.Integer("Registry", "X", r.x);
  write.Integer("Registry", "Y", r.y);
  write.Integer("Registry", "W", r.w);
  write.Integer("Registry", "H", r.h);
  write.Bool("Registry", "Maximized", r.maximized);
  write.Integer("Registry", "MembersWidth", r.membersWidth);
  write.Integer("Registry", "ElementsHeight", r.elementsHeight);
}

// Fills the shared options in a fixed order, where some later values depend on earlier ones. A
// value out of its range ends the reading: the fields before it are set, those after it keep what
// they held, and the error is reported here. The update block is left to its destructor, since a
// reading has no writes whose success would need checking.
void TDatabase::ReadCollectionOptions(TIniFile& ini) {
  TCollectionOptions& o = CollectionOptions();
  // The file is looked at once for the hundred and more keys read.
  TUpdateBlock block(ini);
  TOptionReader read(ini);
  try {
    // Taken once and passed as the default for the question, answer and contents fonts, and as the
    // starting point of the highlighter's.
    const TFont mainFont = MainWindowFont();
    ReadFontFromIni(ini, o.questionFont, "Defaults", mainFont, "Question Font");
    ReadFontFromIni(ini, o.answerFont, "Defaults", mainFont, "Answer Font");
    ReadFontFromIni(ini, o.contentsFont, "Defaults", mainFont, "Contents Font");
    // The highlighter's default is the main window's font in bold red.
    o.highlighterFont = mainFont;
    o.highlighterFont.SetColor(255);
    o.highlighterFont.style = fsBold;
    // A separate copy, because the call below fills o.highlighterFont itself and needs a default
    // that does not change along with it.
    const TFont highlighterDefault = o.highlighterFont;
    ReadFontFromIni(ini, o.highlighterFont, "Defaults", highlighterDefault, "Highlighter Font");
    ReadRegistryWindowPlacement(ini);

    o.soundMode = read.Byte("Learning", "Sound Mode", 0);
    // The field's present value is the default, so a missing key leaves it as it was. The failure
    // sound, the two automatic steps, the two sorting factors and the program's level work the
    // same way.
    o.successSound = read.Integer("Learning", "Success Sound", o.successSound);
    o.failureSound = read.Integer("Learning", "Failure Sound", o.failureSound);
    o.randomizeDrill = read.Bool("Learning", "Randomize drill", true);
    o.skipDrill = read.Bool("Learning", "Skip drill", false);
    o.autoSort = read.Bool("Learning", "Auto-sort", o.autoSort);
    o.autoPostpone = read.Bool("Learning", "Auto-postpone", o.autoPostpone);
    // The open that upgrades an older collection neither sorts nor postpones.
    if (oldFormat_) o.autoSort = o.autoPostpone = false;
    o.lastAutoSort = static_cast<std::uint16_t>(read.Ranged("Learning", "Last Auto-sort", 0, 0, 65535));
    o.lastAutoPostpone = static_cast<std::uint16_t>(read.Ranged("Learning", "Last Auto-postpone", 0, 0, 65535));
    o.branchRoot = read.Integer("Learning", "Branch root", 0);
    o.subsetTitle = read.Text("Learning", "Subset title", "");
    o.subsetDate = read.Text("Learning", "Subset date", "");
    o.subsetFile = read.Text("Learning", "Subset file", "");
    o.highlightString = read.Text("Learning", "Highlight string", "");
    o.learningMode = read.Byte("Learning", "Learning mode", 0);
    o.leechMode = read.Byte("Learning", "Leech mode", 1);
    o.huntSemiLeeches = read.Bool("Learning", "Hunt SemiLeeches", true);
    o.zSorting = read.Float("Learning", "Z-Sorting", o.zSorting);
    o.tSorting = read.Float("Learning", "T-Sorting", o.tSorting);

    // The day statistics continue only on the day they were kept; the first open of a
    // new day starts them over.
    o.statsDay = static_cast<std::uint16_t>(read.Ranged("Stats", "Day", 0, 0, 65535));
    // Set on either branch below, since the time written later is the stored time plus what has
    // passed since this moment.
    o.useStart = Now();
    // The collection's header holds burdens as well, as 48-bit reals. They fill in for missing
    // keys on the same day and are the starting values on a new one.
    const double headerItemBurden = Real48ToDouble(data_.ItemBurden);
    const double headerTopicBurden = Real48ToDouble(data_.TopicBurden);
    // With day 120 stored and today 120, the counters continue from the file. With today 121 they
    // restart at zero, the burdens come from the header, and the stored figures are ignored.
    if (o.statsDay == Today()) {
      o.itemBurden = read.Float("Stats", "Item Burden", headerItemBurden);
      o.topicBurden = read.Float("Stats", "Topic Burden", headerTopicBurden);
      o.repetitions = static_cast<std::uint16_t>(read.Ranged("Stats", "Repetitions", 0, 0, 65535));
      o.lapses = static_cast<std::uint16_t>(read.Ranged("Stats", "Lapses", 0, 0, 65535));
      o.time = read.Float("Stats", "Time", 0);
      o.repTime = read.Float("Stats", "RepTime", 0);
      o.maxOutstanding = read.Integer("Stats", "Max outstanding", 0);
    } else {
      o.itemBurden = headerItemBurden;
      o.topicBurden = headerTopicBurden;
      o.statsDay = ClampDay(Today());
      o.repetitions = 0;
      o.lapses = 0;
      o.time = 0;
      o.repTime = 0;
      o.maxOutstanding = 0;
    }
    // Starts out equal to the value now in memory. The two methods that write the day's counters
    // bring it up to date again.
    writtenMaxOutstanding_ = o.maxOutstanding;

    o.synchronizeElementWithContents = read.Bool("Navigation", "Synchronize Element with Contents", false);
    o.synchronizeItemDataWithContents = read.Bool("Navigation", "Synchronize Item Data with Contents", false);
    o.autoScrollContents = read.Bool("Navigation", "Auto-Scroll Contents", false);
    o.autoSortContents = read.Bool("Navigation", "Auto-Sort Contents", false);
    o.synchronizeContentsWithElement = read.Bool("Navigation", "Synchronize Contents with Element", true);
    o.nextElementMode = read.Byte("Navigation", "Next Element Mode", 1);

    o.currentCategory = read.Integer("Append", "Current Category", 1);
    o.currentTasklist = read.Integer("Append", "Current Tasklist", 1);
    o.childrenLimit = static_cast<std::uint16_t>(read.Ranged("Append", "Children Limit", 100, 0, 65535));

    // The file's mode gives way to the two facts about the collection: an upgrade to
    // complete needs full access, a read-only header file (or store) allows reading only. A mode
    // byte that names no mode is taken as full access, the default.
    std::uint8_t mode = read.Byte("Access", "Mode", amFull);
    // Has to come before the cast to TAccessMode further down, which would otherwise produce a
    // value outside the named modes.
    if (mode > amFull) mode = amFull;
    if (oldFormat_) mode = amFull;
    // Tested last, so it wins: a collection of the old format that is also read-only opens for
    // reading, although the line above has just asked for full access.
    if (IsReadOnly()) mode = amRead;
    // From this line AccessMode() answers for this collection. ReadOldOptionFiles relies on that
    // when it decides, right after the reading, whether the old file may go.
    SetAccessMode(static_cast<TAccessMode>(mode));
    o.editOnClick = read.Bool("Access", "Edit On Click", true);
    o.activateOnMouseMove = read.Bool("Access", "Activate on mouse move", false);
    // The level belongs to the program settings, not to the collection's options, so opening a
    // collection that stores one changes it for the program.
    Settings().level = read.Byte("Access", "Level", Settings().level);
    o.hideNavigation = read.Bool("Access", "Hide Navigation", false);
    o.hideLevel = read.Bool("Access", "Hide Level", false);
    o.compileLexicon = read.Bool("Access", "Compile Lexicon", false);
    // Texts added to the text registry feed the lexicon while the option is on.
    RegistrySwitches().FeedLexicon = o.compileLexicon;
    o.defaultElement = read.Integer("Access", "Default Element", 0);
    o.blockPlayers = read.Bool("Access", "Block players", false);

    std::string secondary = read.Text("Storage", "Secondary", collectionPath_);
    // An empty entry means the collection's own folder, and it is what WriteCollectionOptions
    // stores in that case. The default above covers a missing key, this line a key that is present
    // but empty.
    if (secondary.empty()) secondary = collectionPath_;
    o.secondaryStorage = WithoutTrailingSeparator(secondary);

    o.pathText = read.Text("Path", "Text", collectionPath_ + "/reports");
    o.pathHTML = read.Text("Path", "HTML", "");
    o.pathXML = read.Text("Path", "XML", "");
    o.pathOLE = read.Text("Path", "OLE", "");
    o.pathImage = read.Text("Path", "Image", "");
    o.pathSound = read.Text("Path", "Sound", "");
    o.pathVideo = read.Text("Path", "Video", "");
    o.pathStyle = read.Text("Path", "Style", "");
    o.pathScript = read.Text("Path", "Script", "");
    o.pathBinary = read.Text("Path", "Binary", "");
    o.pathImports = read.Text("Path", "Imports", "");
    o.pathBackup = read.Text("Path", "Backup", "");
    o.pathTransfer = read.Text("Path", "Transfer", "");
    o.cdLabel = read.Text("Path", "CD Label", "");
    o.replaceFilter = read.Text("Path", "Replace filter", "");

    o.systemTranslation = read.Text("Language", "System Translation", "None");
    // Readers of the field can rely on "None" for no translation and need not test for an empty
    // text too.
    if (o.systemTranslation.empty()) o.systemTranslation = "None";
    o.translationFont = read.Text("Language", "Translation Font", "");
    o.translationFontCharset =
        static_cast<std::uint8_t>(read.Ranged("Language", "Translation Font Charset", 1, 0, 255));
    o.phoneticTranscription = read.Text("Language", "Phonetic Transcription", "NONE");
    o.phoneticTranscriptionFont = read.Text("Language", "Phonetic Transcription Font", "Arial");
    o.spellingLanguage = read.Text("Language", "Spelling", "en_US");
    // Of the two mouse-move lookups only the translation stays on; of the two
    // middle-click lookups only the phonetic transcription.
    o.phoneticOnMouseMove = read.Bool("Language", "Phonetic transcription on mouse move", false);
    o.translationOnMouseMove = read.Bool("Language", "Translation on mouse move", false);
    // Runs after both keys have been read, so the outcome does not depend on which stands first in
    // the file. With both set to true, the phonetic lookup is switched off in memory, and the next
    // full write stores it so.
    if (o.translationOnMouseMove) o.phoneticOnMouseMove = false;
    o.translateSoundsOnMouseMove = read.Bool("Language", "Translate sounds on mouse move", true);
    o.phoneticOnMiddleClick = read.Bool("Language", "Phonetic transcription on middle click", false);
    o.translationOnMiddleClick = read.Bool("Language", "Translation on middle click", false);
    if (o.phoneticOnMiddleClick) o.translationOnMiddleClick = false;

    o.useHtmlFont = read.Bool("Defaults", "Use HTML font", true);
    o.markStatusBorders = read.Bool("Defaults", "Mark status borders", false);
    o.textFont = read.Integer("Defaults", "Text Font", 0);
    o.textAlign = static_cast<std::uint8_t>(read.Ranged("Defaults", "Text Align", 0, 0, 255));
    // The section is "Default" here and in WriteCollectionOptions. The two have to agree, or a
    // stored value would not be found again and the option would fall back to false.
    o.useRtl = read.Bool("Default", "Use RTL", false);
    o.textBackgroundColor = read.Integer("Defaults", "Text Background Color", -1);
    // Not a key of its own: the name follows the contents font, which has to be read before this
    // line.
    o.ancestorsFontName = o.contentsFont.name;
    o.background = read.Integer("Defaults", "Background", 0);
    o.backgroundColor = read.Integer("Defaults", "Background Color", -16777200);
    o.soundDisplayAt = 255;
    o.soundDisplayAt = read.Byte("Defaults", "Sound Display At", o.soundDisplayAt);

    // Cuts a longer stored text to the length limit; a shorter or empty one passes unchanged.
    o.lastSearchString = read.Text("Search", "Last string", "").substr(0, kLastSearchStringLength);
    o.lastSearchDefinition = read.Text("Search", "Last defnition", "");

    o.faqFile = read.Text("E-mail", "FAQ file", collectionPath_ + "/reports/faq.htm");
    o.mailUser = read.Text("E-mail", "User", "User of Quelvaron");
    o.mailPrefixes = read.Bool("E-mail", "Prefixes", true);

    // The bounds are those of the 8-bit fields, not of sensible settings. A stored 300 ends the
    // reading with an error instead of wrapping to 44.
    o.mercyImportance = static_cast<std::uint8_t>(read.Ranged("Mercy", "Importance", 5, 0, 255));
    o.mercyLateness = static_cast<std::uint8_t>(read.Ranged("Mercy", "Lateness", 1, 0, 255));
    o.mercyEasiness = static_cast<std::uint8_t>(read.Ranged("Mercy", "Easiness", 6, 0, 255));
    o.mercyInvestment = static_cast<std::uint8_t>(read.Ranged("Mercy", "Investment", 10, 0, 255));
    o.mercyRecency = static_cast<std::uint8_t>(read.Ranged("Mercy", "Recency", 8, 0, 255));
    o.mercyMode = read.Byte("Mercy", "Mode", 3);

    Hooks().ApplyCollectionOptions(*this);
  } catch (...) {
    ReportError("Cannot read collection.ini file");
  }
}

void TDatabase::WriteOptionGroup(void (*group)(TIniFile&)) {
  // Doing nothing is the normal outcome in read access or before an ini object exists. It is not
  // reported, so callers need no test of their own.
  if (AccessMode() == amRead || !collectionIni_) return;
  TIniFile& ini = *collectionIni_;
  try {
    TUpdateBlock block(ini);
    group(ini);
    // Ended by hand because the destructor cannot report a failure. A refused single write and a
    // failed final save both arrive at the handlers below as an exception.
    if (!block.End()) throw std::runtime_error(ini.LastError());
  } catch (const std::exception& e) {
    ReportException("Cannot write system configuration", &e);
  } catch (...) {
    ReportException("Cannot write system configuration");
  }
}

void TDatabase::WriteDayStatistics() {
  WriteOptionGroup([](TIniFile& ini) {
    TOptionWriter write(ini);
    // Writing leaves o.time as it is, so repeated writes do not count the same stretch twice. With
    // 0.10 stored at the opening, a write 0.02 later stores 0.12, and one 0.05 after the opening
    // stores 0.15.
    WriteDayCounters(write, CollectionOptions());
  });
  writtenMaxOutstanding_ = CollectionOptions().maxOutstanding;
}

void TDatabase::WriteLastFolders() {
  WriteOptionGroup([](TIniFile& ini) {
    TOptionWriter write(ini);
    // The qualified name is needed: inside this class the bare name means the member function,
    // which takes no arguments and hides the helper.
    qv::WriteLastFolders(write, CollectionOptions());
  });
}

void TDatabase::WriteCollectionOptions() {
  // The same silent exit as in WriteOptionGroup. This method repeats that frame because it works
  // on collectionPath_ and a member, which a plain function pointer could not reach.
  if (AccessMode() == amRead || !collectionIni_) return;
  TIniFile& ini = *collectionIni_;
  TCollectionOptions& o = CollectionOptions();
  TOptionWriter write(ini);
  try {
    TUpdateBlock block(ini);
    WriteFontToIni(ini, o.questionFont, "Defaults", "Question Font");
    WriteFontToIni(ini, o.answerFont, "Defaults", "Answer Font");
    WriteFontToIni(ini, o.contentsFont, "Defaults", "Contents Font");
    WriteFontToIni(ini, o.highlighterFont, "Defaults", "Highlighter Font");
    WriteRegistryWindowPlacement(ini);

    write.Integer("Learning", "Sound Mode", o.soundMode);
    write.Integer("Learning", "Success Sound", o.successSound);
    write.Integer("Learning", "Failure Sound", o.failureSound);
    write.Bool("Learning", "Hunt SemiLeeches", o.huntSemiLeeches);
    write.Bool("Learning", "Randomize drill", o.randomizeDrill);
    write.Bool("Learning", "Skip drill", o.skipDrill);
    write.Integer("Learning", "Branch root", o.branchRoot);
    write.Text("Learning", "Subset title", o.subsetTitle);
    write.Text("Learning", "Subset date", o.subsetDate);
    write.Text("Learning", "Subset file", o.subsetFile);
    write.Text("Learning", "Highlight string", o.highlightString);
    write.Integer("Learning", "Learning mode", o.learningMode);
    write.Integer("Learning", "Leech mode", o.leechMode);
    write.Float("Learning", "Z-Sorting", o.zSorting);
    write.Float("Learning", "T-Sorting", o.tSorting);
    write.Bool("Learning", "Auto-sort", o.autoSort);
    write.Bool("Learning", "Auto-postpone", o.autoPostpone);
    write.Integer("Learning", "Last Auto-sort", o.lastAutoSort);
    write.Integer("Learning", "Last Auto-postpone", o.lastAutoPostpone);

    // The day's maximum as it stands: written in the middle of the day (the options
    // dialog, a change of level) the options keep it. The close settles it first.
    WriteDayCounters(write, o);
    writtenMaxOutstanding_ = o.maxOutstanding;

    write.Bool("Navigation", "Synchronize Element with Contents", o.synchronizeElementWithContents);
    write.Bool("Navigation", "Synchronize Item Data with Contents", o.synchronizeItemDataWithContents);
    write.Bool("Navigation", "Synchronize Contents with Element", o.synchronizeContentsWithElement);
    write.Bool("Navigation", "Auto-Scroll Contents", o.autoScrollContents);
    write.Bool("Navigation", "Auto-Sort Contents", o.autoSortContents);
    write.Integer("Navigation", "Next Element Mode", o.nextElementMode);

    write.Integer("Append", "Current Category", o.currentCategory);
    write.Integer("Append", "Current Tasklist", o.currentTasklist);
    write.Integer("Append", "Children Limit", o.childrenLimit);

    // Stores the mode now in force, not a field of the options. Read access left at the top, so
    // this line does not write amRead.
    write.Integer("Access", "Mode", AccessMode());
    write.Bool("Access", "Edit On Click", o.editOnClick);
    write.Bool("Access", "Activate on mouse move", o.activateOnMouseMove);
    write.Bool("Access", "Hide Navigation", o.hideNavigation);
    write.Bool("Access", "Hide Level", o.hideLevel);
    write.Bool("Access", "Compile Lexicon", o.compileLexicon);
    write.Integer("Access", "Default Element", o.defaultElement);
    write.Integer("Access", "Level", Settings().level);
    write.Bool("Access", "Block players", o.blockPlayers);

    // The collection's own folder is stored as an empty text, which the reading turns back into
    // the current path. A collection moved from "/a/demo" to "/b/demo" therefore finds its storage
    // at the new place.
    write.Text("Storage", "Secondary", o.secondaryStorage == collectionPath_ ? std::string() : o.secondaryStorage);

    qv::WriteLastFolders(write, o);
    write.Text("Path", "Replace filter", o.replaceFilter);
    write.Text("Path", "CD Label", o.cdLabel);

    write.Bool("Defaults", "Use HTML font", o.useHtmlFont);
    write.Bool("Defaults", "Mark status borders", o.markStatusBorders);
    write.Integer("Defaults", "Text Font", o.textFont);
    write.Integer("Defaults", "Text Align", o.textAlign);
    write.Bool("Default", "Use RTL", o.useRtl);
    write.Integer("Defaults", "Text Background Color", o.textBackgroundColor);
    // The background colour is not among the keys written here; StoreBackgroundColor puts it into
    // the file when it is set.
    write.Integer("Defaults", "Background", o.background);
    write.Integer("Defaults", "Sound Display At", o.soundDisplayAt);

    write.Text("Language", "System Translation", o.systemTranslation);
    write.Text("Language", "Translation Font", o.translationFont);
    write.Integer("Language", "Translation Font Charset", o.translationFontCharset);
    write.Text("Language", "Phonetic Transcription", o.phoneticTranscription);
    write.Text("Language", "Phonetic Transcription Font", o.phoneticTranscriptionFont);
    write.Bool("Language", "Phonetic transcription on mouse move", o.phoneticOnMouseMove);
    write.Bool("Language", "Translation on mouse move", o.translationOnMouseMove);
    write.Bool("Language", "Translate sounds on mouse move", o.translateSoundsOnMouseMove);
    write.Bool("Language", "Phonetic transcription on middle click", o.phoneticOnMiddleClick);
    write.Bool("Language", "Translation on middle click", o.translationOnMiddleClick);
    // The spelling dictionary's language, after the keys of the translations.
    write.Text("Language", "Spelling", o.spellingLanguage);

    write.Text("Search", "Last string", o.lastSearchString);
    write.Text("Search", "Last defnition", o.lastSearchDefinition);

    write.Text("E-mail", "FAQ file", o.faqFile);
    write.Text("E-mail", "User", o.mailUser);
    write.Bool("E-mail", "Prefixes", o.mailPrefixes);

    // Has to stay the last step inside the try: writes added after it would fall outside the block
    // and miss this check. On a failure the options in memory remain as they are.
    if (!block.End()) throw std::runtime_error(ini.LastError());
  } catch (const std::exception& e) {
    ReportException("Cannot write system configuration", &e);
  } catch (...) {
    ReportException("Cannot write system configuration");
  }
}

}  // namespace qv
