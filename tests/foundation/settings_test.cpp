// The program settings file: defaults of a new installation, the round trip of the
// settings, damaged values, the read-only rule and the carrying over of "qv8.ini".
#include "foundation/settings.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/reporting.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings() = TProgramSettings{};
    SetDebuggingOption(false);
  }
  void TearDown() override {
    SetDebuggingOption(false);
    Settings() = TProgramSettings{};
  }
  std::string Bin(const std::string& name) const { return home.File("bin/" + name); }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

TEST_F(SettingsTest, NewInstallationTakesDefaultsAndCreatesTheFile) {
  OpenSettingsFile();
  EXPECT_FALSE(SettingsReadOnly());
  EXPECT_EQ(SettingsFile().FileName(), Bin("quelvaron.ini"));
  // The write test made the file.
  EXPECT_EQ(test::ReadBytes(Bin("quelvaron.ini")), "[Test]\r\nRead-Only=0\r\n");

  const TProgramSettings& s = Settings();
  EXPECT_EQ(s.rtfFilter, "TWBASHrd");
  EXPECT_EQ(s.interfaceLanguage, "None");
  EXPECT_EQ(s.helpMode, 3);
  EXPECT_EQ(s.level, 0);
  EXPECT_EQ(s.choiceX, 205);  // 0.2 x 1024, to the nearest integer
  EXPECT_EQ(s.choiceY, 154);
  EXPECT_EQ(s.workloadWidth, 3 * (60 + 140 + 50) + 8);
  EXPECT_EQ(s.workloadHeight, 34 * (12 + 3) + 5 * 22);
  EXPECT_EQ(s.browserColumns[17].name, "ElNo");
  EXPECT_EQ(s.browserColumns[17].width, 53);
  EXPECT_FALSE(DebuggingOption());
  EXPECT_EQ(MidnightShift(), 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SettingsTest, RoundTrip) {
  OpenSettingsFile();
  TProgramSettings& s = Settings();
  s.fontName = "DejaVu Sans";
  s.fontSize = 11;
  s.fontColor = -16777208;
  s.fontStyle = "BI";
  s.fontCharset = 238;
  s.interfaceLanguage = "Deutsch";
  s.rtfFilter = "twbashRD";
  s.choiceX = -30;
  s.choiceY = 400;
  s.showTips = false;
  s.helpMode = 1;
  s.reportPath = "/home/u/reports";
  s.midnightShift = 4;
  s.level = 2;
  s.removeFormatting = false;
  s.addressee = "me@example.org";
  s.faqFile = "/home/u/faq.htm";
  s.contentsDragDrop = 2;
  s.contentsType = 1;
  s.browserColumns[2] = {"Titel", 250};
  s.workloadColumns = {61, 141, 51};
  s.monthlyColumns = {31, 101, 71};
  s.workloadWidth = 600;
  s.workloadHeight = 500;
  s.workloadTop = 7;
  s.workloadLeft = 9;
  s.workloadDateFormat = "dd.mm.";
  s.alarmFile = "/home/u/bell.wav";
  s.alarmTime = 45000.5;  // kept by the alarm itself
  s.hints = false;        // kept by the hint switch itself
  SetDebuggingOption(true);
  ASSERT_TRUE(WriteSettings());
  EXPECT_TRUE(boxes.shown.empty());

  TIniFile file(SettingsFilePath());
  EXPECT_FALSE(file.ValueExists("Alarm", "Time"));
  EXPECT_FALSE(file.ValueExists("Windows", "Hints"));
  EXPECT_EQ(file.ReadString("E-Mail", "FAQ file", ""), "/home/u/faq.htm");

  SetDebuggingOption(false);
  TProgramSettings back;
  ReadSettings(file, back, TScreenMetrics{});
  EXPECT_TRUE(DebuggingOption());
  EXPECT_EQ(back.fontName, s.fontName);
  EXPECT_EQ(back.fontSize, s.fontSize);
  EXPECT_EQ(back.fontColor, s.fontColor);
  EXPECT_EQ(back.fontStyle, s.fontStyle);
  EXPECT_EQ(back.fontCharset, s.fontCharset);
  EXPECT_EQ(back.interfaceLanguage, s.interfaceLanguage);
  EXPECT_EQ(back.rtfFilter, s.rtfFilter);
  EXPECT_EQ(back.choiceX, s.choiceX);
  EXPECT_EQ(back.choiceY, s.choiceY);
  EXPECT_EQ(back.showTips, s.showTips);
  EXPECT_EQ(back.helpMode, s.helpMode);
  EXPECT_EQ(back.reportPath, s.reportPath);
  EXPECT_EQ(back.midnightShift, s.midnightShift);
  EXPECT_EQ(back.level, s.level);
  EXPECT_EQ(back.removeFormatting, s.removeFormatting);
  EXPECT_EQ(back.addressee, s.addressee);
  EXPECT_EQ(back.contentsDragDrop, s.contentsDragDrop);
  EXPECT_EQ(back.contentsType, s.contentsType);
  EXPECT_EQ(back.browserColumns[2].name, "Titel");
  EXPECT_EQ(back.browserColumns[2].width, 250);
  EXPECT_EQ(back.workloadColumns, s.workloadColumns);
  EXPECT_EQ(back.monthlyColumns, s.monthlyColumns);
  EXPECT_EQ(back.workloadWidth, s.workloadWidth);
  EXPECT_EQ(back.workloadHeight, s.workloadHeight);
  EXPECT_EQ(back.workloadTop, s.workloadTop);
  EXPECT_EQ(back.workloadLeft, s.workloadLeft);
  EXPECT_EQ(back.workloadDateFormat, s.workloadDateFormat);
  EXPECT_EQ(back.alarmFile, s.alarmFile);
  EXPECT_EQ(back.alarmTime, 0);  // never written here
  EXPECT_TRUE(back.hints);
}

// The interface font is stored only when the user chose one: the record's starting font
// ("Arial" 9, which earlier versions wrote at every end) stands for the desktop's font, is
// read as no choice and leaves no font keys in the file.
TEST_F(SettingsTest, TheInterfaceFontIsKeptOnlyWhenChosen) {
  fs::create_directories(home.Path() / "bin");
  const std::string written = "[Application]\r\nFont Name=Arial\r\nFont Size=9\r\nFont Color=0\r\n"
                              "Font Style=\r\nFont Charset=1\r\n";
  struct Case {
    std::string file;  // the settings file before the start
    std::string name;  // the font chosen in the options during the run ("" none)
    bool chosenAtStart;
  };
  const Case cases[] = {
      {"", "", false},
      {written, "", false},
      {"[Application]\r\nFont Name=DejaVu Serif\r\nFont Size=12\r\nFont Style=I\r\n", "", true},
      {written, "DejaVu Sans", false},
  };
  for (const Case& c : cases) {
    Settings() = TProgramSettings{};
    test::WriteBytes(Bin("quelvaron.ini"), c.file);
    OpenSettingsFile();
    EXPECT_EQ(InterfaceFontChosen(Settings()), c.chosenAtStart) << c.file;
    if (!c.name.empty()) Settings().fontName = c.name;
    ASSERT_TRUE(WriteSettings());
    TIniFile file(SettingsFilePath());
    const std::string kept = c.name.empty() && c.chosenAtStart ? "DejaVu Serif" : c.name;
    EXPECT_EQ(file.ReadString("Application", "Font Name", ""), kept) << c.file;
    EXPECT_EQ(file.ValueExists("Application", "Font Size"), !kept.empty()) << c.file;
    TProgramSettings back;
    ReadSettings(file, back, TScreenMetrics{});
    EXPECT_EQ(InterfaceFontChosen(back), !kept.empty()) << c.file;
    if (c.chosenAtStart) {
      EXPECT_EQ(back.fontSize, 12);
      EXPECT_EQ(back.fontStyle, "I");
    }
  }
}

TEST_F(SettingsTest, DamagedValuesTakeTheirDefaults) {
  fs::create_directories(home.Path() / "bin");
  std::string browser = "[Browser]\r\nCol1 Name=Selected\r\nCol1 Width=99\r\n";  // no "Col18 Name"
  test::WriteBytes(Bin("quelvaron.ini"), "[Reading]\r\nRTF filter=TWBAS\r\n[Quelvaron]\r\nLevel=7\r\n"
                                         "[Help]\r\nMode=x\r\n[Learning]\r\nMidnight shift=300\r\n" + browser);
  Settings().helpMode = 2;  // the help mode held before the read is its default
  OpenSettingsFile(TScreenMetrics{700, 600, 20, -13});
  const TProgramSettings& s = Settings();
  EXPECT_EQ(s.rtfFilter, "TWBASHrd");
  EXPECT_EQ(s.level, 0);
  EXPECT_EQ(s.helpMode, 2);
  EXPECT_EQ(s.midnightShift, 0);
  EXPECT_EQ(s.browserColumns[0].name, "Sel");  // the incomplete column table is dropped
  EXPECT_FALSE(SettingsFile().SectionExists("Browser"));
  EXPECT_EQ(s.workloadWidth, 700 - 20);  // 3 x 250 + 8 = 758, cut to the screen
  EXPECT_EQ(s.workloadHeight, 600 - 60);  // 34 x 16 + 5 x 20 = 644, cut to the screen

  // A full column table: names cut to 8 characters, a width of 0 takes the default.
  TIniFile& file = SettingsFile();
  for (int n = 1; n <= 18; ++n) ASSERT_TRUE(file.WriteString("Browser", "Col" + std::to_string(n) + " Name", "N"));
  ASSERT_TRUE(file.WriteString("Browser", "Col3 Name", "LongTitleName"));
  ASSERT_TRUE(file.WriteInteger("Browser", "Col3 Width", 0));
  TProgramSettings columns;
  ReadBrowserColumns(file, columns);
  EXPECT_EQ(columns.browserColumns[2].name, "LongTitl");
  EXPECT_EQ(columns.browserColumns[2].width, 200);
}

TEST_F(SettingsTest, AReadOnlySettingsFileIsNeverWritten) {
  fs::create_directories(home.Path() / "bin");
  const std::string path = Bin("quelvaron.ini");
  test::WriteBytes(path, "[Quelvaron]\nLevel=2\n[Systems]\nSystem1=/data/a\n");
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string before = test::ReadBytes(path);

  OpenSettingsFile();
  EXPECT_TRUE(SettingsReadOnly());
  EXPECT_EQ(Settings().level, 2);
  Settings().level = 3;
  Settings().addressee = "new@example.org";
  EXPECT_TRUE(WriteSettings());
  EXPECT_EQ(test::ReadBytes(path), before);  // not even the write test touched it
  EXPECT_TRUE(boxes.shown.empty());           // nothing was tried, so nothing was refused

  // Forced past the rule, the file refuses the write and the failure is reported once.
  EXPECT_FALSE(WriteSettings(SettingsFile(), Settings()));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.LastText(), "Cannot write to quelvaron.ini\r\nUnable to write to " + path);
  EXPECT_EQ(test::ReadBytes(path), before);
}

TEST_F(SettingsTest, OldSettingsAreCarriedOverOnce) {
  fs::create_directories(home.Path() / "bin");
  test::WriteBytes(Bin("qv8.ini"), "[Quelvaron]\r\nLevel=2\r\n[Learning]\r\nMidnight shift=3\r\n"
                                   "[System]\r\nDebugging version=1\r\n[Systems]\r\nSystem1=/data/old\r\n");
  OpenSettingsFile();
  EXPECT_FALSE(fs::exists(Bin("qv8.ini")));
  EXPECT_EQ(Settings().level, 2);
  EXPECT_EQ(MidnightShift(), 3);
  EXPECT_TRUE(DebuggingOption());

  TIniFile file(Bin("quelvaron.ini"));
  EXPECT_EQ(file.ReadInteger("Quelvaron", "Level", 0), 2);
  EXPECT_EQ(file.ReadInteger("Learning", "Midnight shift", 0), 3);
  EXPECT_TRUE(file.ReadBool("System", "Debugging version", false));
  EXPECT_FALSE(file.SectionExists("Systems"));  // only the settings keys are carried over
  EXPECT_TRUE(boxes.shown.empty());

  // A second start finds the new file and leaves it alone.
  ASSERT_TRUE(file.WriteInteger("Quelvaron", "Level", 1));
  test::WriteBytes(Bin("qv8.ini"), "[Quelvaron]\r\nLevel=3\r\n");
  OpenSettingsFile();
  EXPECT_EQ(Settings().level, 1);
  EXPECT_TRUE(fs::exists(Bin("qv8.ini")));
}

TEST_F(SettingsTest, OldSettingsStayWhenTheNewFileCannotBeWritten) {
  fs::create_directories(home.Path() / "bin/quelvaron.ini");  // a folder where the file should go
  test::WriteBytes(Bin("qv8.ini"), "[Quelvaron]\r\nLevel=2\r\n");
  OpenSettingsFile();
  EXPECT_TRUE(fs::exists(Bin("qv8.ini")));
  EXPECT_EQ(Settings().level, 2);  // the run still has the old settings
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.shown[0].text.rfind("Cannot write to quelvaron.ini", 0), 0u);
}

}  // namespace
}  // namespace qv
