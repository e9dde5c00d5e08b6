/*
 * Keeps the program's settings in an ini file in the program's bin folder and mirrors them in one
 * shared TProgramSettings object. OpenSettingsFile comes first: it takes over qv8.ini if the new
 * file is missing, opens the file, tests it for read-only, notes its path and reads it. Reading
 * replaces missing values, and those checked and found out of range, by defaults. Writing stops a
 * block of keys at the first refusal and reports it. The writers of single settings do nothing
 * until the path has been noted.
 */
#include "foundation/settings.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// Owns the open file. SettingsFile and OpenSettingsFile may replace it, so a reference from
// SettingsFile() must not be kept across a later call of either.
std::unique_ptr<TIniFile> gSettingsFile;
bool gSettingsReadOnly = false;
// The settings file the run opened (empty before OpenSettingsFile).
std::string gOpenedSettingsPath;

// The error_code form doesn't throw on a file system error: a path that can't be examined counts
// as missing, and so does a folder of that name.
bool PlainFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// An integer key that must lie in `low`..`high`; anything else gives the default.
int ReadRanged(TIniFile& file, const std::string& section, const std::string& key, int defaultValue, int low,
               int high) {
  // The default itself isn't checked against the range; it is returned as it was passed.
  const int value = file.ReadInteger(section, key, defaultValue);
  return value >= low && value <= high ? value : defaultValue;
}

std::uint8_t ReadByte(TIniFile& file, const std::string& section, const std::string& key, std::uint8_t defaultValue,
                      int high = 255) {
  // The range is checked before the narrowing, so 256 in the file gives the default and doesn't
  // wrap to 0.
  return static_cast<std::uint8_t>(ReadRanged(file, section, key, defaultValue, 0, high));
}

// The suffix brings its own blank: 3 and " Width" give "Col3 Width".
std::string ColumnKey(int n, const char* suffix) { return "Col" + IntToStr(n) + suffix; }

// A text kept whole in a settings file, whose values lose their blanks at both ends: one
// that begins or ends with a blank, or is itself enclosed in double quotes, is written
// between double quotes; a value read between double quotes is taken without them (a
// value written unquoted reads as it stands).
std::string QuotedValue(const std::string& text) {
  const bool blankAtEnds = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  // Text already in quotes gets a second pair, because UnquotedValue takes exactly one pair off. A
  // lone quote character is too short for either function and passes unchanged both ways.
  const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
  return blankAtEnds || quoted ? '"' + text + '"' : text;
}

std::string UnquotedValue(const std::string& value) {
  return value.size() >= 2 && value.front() == '"' && value.back() == '"' ? value.substr(1, value.size() - 2) : value;
}

// Writes keys one after the other until the file refuses one.
class TWriter {
 public:
  // Holds only a reference, so the file must outlive the writer.
  explicit TWriter(TIniFile& file) : file_(file) {}
  void String(const std::string& section, const std::string& key, const std::string& value) {
    // After the first refusal the file isn't called again, so a caller can list its writes
    // unchecked and ask Ok() once at the end.
    if (ok_) ok_ = file_.WriteString(section, key, value);
  }
  void Integer(const std::string& section, const std::string& key, int value) {
    if (ok_) ok_ = file_.WriteInteger(section, key, value);
  }
  void Bool(const std::string& section, const std::string& key, bool value) {
    if (ok_) ok_ = file_.WriteBool(section, key, value);
  }
  bool Ok() const { return ok_; }
  // Lets a caller count a failure outside the writer, such as a refused DeleteKey, and so stops
  // the writes that follow.
  void Fail() { ok_ = false; }

 private:
  TIniFile& file_;
  bool ok_ = true;
};

}  // namespace

const std::array<TBrowserColumn, kBrowserColumnCount>& DefaultBrowserColumns() {
  // The order matters: entry 0 is "Col1" in the file, and the names and widths are stored by that
  // number.
  static const std::array<TBrowserColumn, kBrowserColumnCount> columns{{
      {"Sel", 22}, {"No", 39}, {"Title", 200}, {"Intrv", 35}, {"Reps", 30}, {"Laps", 28},
      {"LastRep", 63}, {"NextRep", 65}, {"Prior", 40}, {"FI", 29}, {"Dif", 33}, {"Type", 43},
      {"AF", 52}, {"Post", 30}, {"Delay", 52}, {"Ord", 30}, {"UF", 52}, {"ElNo", 53},
  }};
  return columns;
}

bool InterfaceFontChosen(const TProgramSettings& s) {
  const TProgramSettings start;
  return s.fontName != start.fontName || s.fontSize != start.fontSize || s.fontColor != start.fontColor ||
         s.fontStyle != start.fontStyle || s.fontCharset != start.fontCharset;
}

std::string SettingsFilePath() { return ProgramBinFolder() + "/quelvaron.ini"; }

TIniFile& SettingsFile() {
  const std::string path = SettingsFilePath();
  // The path is worked out at each call; a changed path gets a new file object.
  if (!gSettingsFile || gSettingsFile->FileName() != path) gSettingsFile = std::make_unique<TIniFile>(path);
  return *gSettingsFile;
}

bool SettingsReadOnly() { return gSettingsReadOnly; }

TProgramSettings& Settings() {
  static TProgramSettings settings;
  return settings;
}

std::uint8_t MidnightShift() { return Settings().midnightShift; }

bool IsSettingsReadOnly(const std::string& path) {
  TIniFile file(path);
  // A missing file can't be read-only, so a first start counts as writable.
  if (PlainFileExists(path) && file.IsReadOnly()) return true;
  file.WriteBool("Test", "Read-Only", false);  // a failed test still counts as writable
  return false;
}

void OpenSettingsFile(const TScreenMetrics& screen) {
  const std::string path = SettingsFilePath();
  // Must run before the file is opened below, since a migration writes the very file that is then
  // read.
  if (!PlainFileExists(path)) MigrateOldSettings(Settings(), screen);
  gSettingsFile = std::make_unique<TIniFile>(path);
  gSettingsReadOnly = IsSettingsReadOnly(path);
  // From here on WriteOneSetting accepts writes for this path.
  gOpenedSettingsPath = path;
  ReadSettings(*gSettingsFile, Settings(), screen);
}

// Where the default passed is the field itself, a missing key keeps what `s` already held; the
// others fall back to a fixed value. So a missing font name leaves the name alone, while a missing
// font size gives 9.
void ReadSettings(TIniFile& file, TProgramSettings& s, const TScreenMetrics& screen) {
  s.fontName = file.ReadString("Application", "Font Name", s.fontName);
  s.fontSize = file.ReadInteger("Application", "Font Size", 9);
  s.fontColor = file.ReadInteger("Application", "Font Color", s.fontColor);
  s.fontStyle = file.ReadString("Application", "Font Style", "");
  s.fontCharset = ReadByte(file, "Application", "Font Charset", s.fontCharset);

  s.interfaceLanguage = file.ReadString("Language", "Localization", "None");

  s.rtfFilter = file.ReadString("Reading", "RTF filter", "TWBASHrd");
  // The filter is taken only at exactly eight characters; any other length is replaced as a whole.
  if (s.rtfFilter.size() != 8) s.rtfFilter = "TWBASHrd";

  s.hints = file.ReadBool("Windows", "Hints", true);
  // A fifth of the screen: a width of 1920 gives 384.
  s.choiceX = file.ReadInteger("Windows", "ChoiceX", static_cast<int>(RoundHalfEven(0.2 * screen.width)));
  s.choiceY = file.ReadInteger("Windows", "ChoiceY", static_cast<int>(RoundHalfEven(0.2 * screen.height)));

  // This option isn't kept in `s`; WriteSettings fetches it back through DebuggingOption().
  SetDebuggingOption(file.ReadBool("System", "Debugging version", false));
  s.showTips = file.ReadBool("System", "Show tips", true);

  s.helpMode = ReadByte(file, "Help", "Mode", s.helpMode, 3);
  s.reportPath = file.ReadString("Statistics", "Report Path", "");
  s.midnightShift = ReadByte(file, "Learning", "Midnight shift", 0);
  s.level = ReadByte(file, "Quelvaron", "Level", s.level, 3);
  s.removeFormatting = file.ReadBool("Quelvaron", "Remove formatting", true);
  s.addressee = file.ReadString("E-Mail", "Addressee", "");
  s.contentsDragDrop = ReadByte(file, "Contents", "DragDrop", 0);
  s.contentsType = ReadByte(file, "Contents", "Type", 0);

  ReadBrowserColumns(file, s);
  ReadWorkloadSettings(file, s, screen);

  s.alarmTime = file.ReadFloat("Alarm", "Time", 0);
  s.alarmFile = file.ReadString("Alarm", "File", s.alarmFile);
}

bool WriteSettings(TIniFile& file, const TProgramSettings& s) {
  file.BeginUpdate();  // one write of the file for the whole block
  TWriter w(file);
  // The five font keys are stored together or removed together, so the file doesn't mix a chosen
  // font with defaults.
  if (InterfaceFontChosen(s)) {
    w.String("Application", "Font Name", s.fontName);
    w.Integer("Application", "Font Size", s.fontSize);
    w.Integer("Application", "Font Color", s.fontColor);
    w.String("Application", "Font Style", s.fontStyle);
    w.Integer("Application", "Font Charset", s.fontCharset);
  } else {
    // No font chosen: the desktop's font is used, and no font of this desktop is kept to
    // stand for it at the next start.
    for (const char* key : {"Font Name", "Font Size", "Font Color", "Font Style", "Font Charset"})
      if (w.Ok() && file.ValueExists("Application", key) && !file.DeleteKey("Application", key)) w.Fail();
  }
  w.String("Language", "Localization", s.interfaceLanguage);
  w.String("Reading", "RTF filter", s.rtfFilter);
  w.Integer("Windows", "ChoiceX", s.choiceX);
  w.Integer("Windows", "ChoiceY", s.choiceY);
  w.Bool("System", "Debugging version", DebuggingOption());
  w.Bool("System", "Show tips", s.showTips);
  w.Integer("Help", "Mode", s.helpMode);
  w.String("Statistics", "Report Path", s.reportPath);
  w.Integer("Learning", "Midnight shift", s.midnightShift);
  w.Integer("Quelvaron", "Level", s.level);
  w.Bool("Quelvaron", "Remove formatting", s.removeFormatting);
  w.String("E-Mail", "Addressee", s.addressee);
  w.String("E-Mail", "FAQ file", s.faqFile);
  w.Integer("Contents", "DragDrop", s.contentsDragDrop);
  w.Integer("Contents", "Type", s.contentsType);
  w.String("Alarm", "File", s.alarmFile);
  if (!w.Ok()) {
    // The rest would meet the same refusal: one message is enough.
    file.EndUpdate();
    ReportException("Cannot write to quelvaron.ini", file.LastError());
    return false;
  }
  // Both blocks are tried even if the first fails, and each reports its own failure. They run
  // inside the update begun above.
  const bool columns = WriteBrowserColumns(file, s);
  const bool workload = WriteWorkloadSettings(file, s);
  // The gathered write can still fail here although each key was accepted.
  if (!file.EndUpdate()) {
    ReportException("Cannot write to quelvaron.ini", file.LastError());
    return false;
  }
  return columns && workload;
}

bool WriteSettings() {
  // Nothing to write counts as success, so callers don't treat a read-only file as an error.
  if (SettingsReadOnly()) return true;
  return WriteSettings(SettingsFile(), Settings());
}

namespace {

bool WriteOneSetting(const char* section, const char* key, int value) {
  // Only into the file the run opened: until then there is no settings file to keep it in.
  if (SettingsReadOnly() || gOpenedSettingsPath.empty() || gOpenedSettingsPath != SettingsFilePath()) return true;
  TIniFile& file = SettingsFile();
  if (file.WriteInteger(section, key, value)) return true;
  ReportException("Cannot write to quelvaron.ini", file.LastError());
  return false;
}

}  // namespace

bool WriteLevelSetting() { return WriteOneSetting("Quelvaron", "Level", Settings().level); }

bool WriteShowTipsSetting() { return WriteOneSetting("System", "Show tips", Settings().showTips ? 1 : 0); }

namespace {

// The column table as the file holds it.
void ReadBrowserColumnTable(TIniFile& file, TProgramSettings& s) {
  // Names are written from 1 upwards and writing stops at a refusal, so the last column's name
  // stands for a full table.
  if (!file.ValueExists("Browser", ColumnKey(kBrowserColumnCount, " Name"))) {
    // An incomplete column table is dropped as a whole. A read-only file keeps its
    // section, which is harmless: the columns take their defaults either way.
    file.EraseSection("Browser");
    // The caller has already filled in the default columns.
    return;
  }
  for (int n = 1; n <= kBrowserColumnCount; ++n) {
    TBrowserColumn& column = s.browserColumns[static_cast<std::size_t>(n - 1)];
    column.name = file.ReadString("Browser", ColumnKey(n, " Name"), column.name).substr(0, 8);
    const int width = file.ReadInteger("Browser", ColumnKey(n, " Width"), 0);
    // Zero stands for a missing width and keeps the default one.
    if (width != 0) column.width = width;
  }
}

}  // namespace

void ReadBrowserColumns(TIniFile& file, TProgramSettings& s) {
  // Set first, so that an early return or a missing key still leaves a complete table.
  s.browserColumns = DefaultBrowserColumns();
  try {
    ReadBrowserColumnTable(file, s);
  } catch (const std::exception& e) {
    // The exception may come after some columns were replaced, so the whole table is reset.
    s.browserColumns = DefaultBrowserColumns();
    ReportException("Error reading browser parameters", &e);
  }
}

bool WriteBrowserColumns(TIniFile& file, const TProgramSettings& s) {
  TWriter w(file);
  for (int n = 1; n <= kBrowserColumnCount; ++n) {
    const TBrowserColumn& column = s.browserColumns[static_cast<std::size_t>(n - 1)];
    w.String("Browser", ColumnKey(n, " Name"), column.name);
    w.Integer("Browser", ColumnKey(n, " Width"), column.width);
  }
  if (!w.Ok()) ReportException("Error writing browser parameters", file.LastError());
  return w.Ok();
}

void ReadWorkloadSettings(TIniFile& file, TProgramSettings& s, const TScreenMetrics& screen) {
  const std::array<int, 3> workloadDefaults{60, 140, 50};
  const std::array<int, 3> monthlyDefaults{30, 100, 70};
  for (int i = 0; i < 3; ++i) {
    s.workloadColumns[i] = file.ReadInteger("Workload", ColumnKey(i + 1, " Width"), workloadDefaults[i]);
    s.monthlyColumns[i] = file.ReadInteger("MWorkload", ColumnKey(i + 1, " Width"), monthlyDefaults[i]);
  }
  const int columnSum = s.workloadColumns[0] + s.workloadColumns[1] + s.workloadColumns[2];
  // With the default columns 60 + 140 + 50 = 250, the width is 3 * 250 + 8 = 758.
  s.workloadWidth = file.ReadInteger("Workload", "Width", 3 * columnSum + 8);
  // The limit also holds for a width from the file, perhaps saved on a larger screen: at 640
  // pixels, 758 becomes 620.
  if (s.workloadWidth > screen.width - 20) s.workloadWidth = screen.width - 20;
  // The font height may be negative, hence abs: -13 with a caption of 20 gives 34 * 16 + 100 =
  // 644.
  s.workloadHeight =
      file.ReadInteger("Workload", "Height", 34 * (std::abs(screen.fontHeight) + 3) + 5 * screen.captionHeight);
  if (s.workloadHeight > screen.height - 60) s.workloadHeight = screen.height - 60;
  s.workloadTop = file.ReadInteger("Workload", "Top", screen.captionHeight);
  s.workloadLeft = file.ReadInteger("Workload", "Left", screen.captionHeight);
  s.workloadDateFormat = UnquotedValue(file.ReadString("Workload", "Date format", "c, ddd"));
}

bool WriteWorkloadSettings(TIniFile& file, const TProgramSettings& s) {
  TWriter w(file);
  for (int i = 0; i < 3; ++i) {
    w.Integer("Workload", ColumnKey(i + 1, " Width"), s.workloadColumns[i]);
    w.Integer("MWorkload", ColumnKey(i + 1, " Width"), s.monthlyColumns[i]);
  }
  w.Integer("Workload", "Width", s.workloadWidth);
  w.Integer("Workload", "Height", s.workloadHeight);
  w.Integer("Workload", "Top", s.workloadTop);
  w.Integer("Workload", "Left", s.workloadLeft);
  // The quotes keep blanks at either end of the format; ReadWorkloadSettings takes them off again.
  w.String("Workload", "Date format", QuotedValue(s.workloadDateFormat));
  if (!w.Ok()) ReportException("Error writing workload paramters", file.LastError());
  return w.Ok();
}

void MigrateOldSettings(TProgramSettings& settings, const TScreenMetrics& screen) {
  const std::string oldPath = ProgramBinFolder() + "/qv8.ini";
  // With nothing to migrate, only the folder is made ready for the new file.
  if (!PlainFileExists(oldPath)) {
    std::error_code ec;
    std::filesystem::create_directories(ProgramBinFolder(), ec);
    if (ec) ReportError("Cannot read from qv8.ini");
    return;
  }
  TIniFile oldFile(oldPath);
  ReadSettings(oldFile, settings, screen);
  // The old file goes only once the new one holds its settings: a failed write (reported
  // by WriteSettings) keeps it for the next start.
  TIniFile newFile(SettingsFilePath());
  // The order of the two conditions protects the old file: it is removed only after a successful
  // write. If the removal fails, the new file exists by then, so the next start doesn't migrate
  // again.
  if (WriteSettings(newFile, settings) && !RemoveFile(oldPath)) ReportError("Cannot read from qv8.ini");
}

}  // namespace qv
