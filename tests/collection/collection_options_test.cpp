// The collection's options file "collection.ini": the defaults of a new collection, the
// round trip through the writer and the reader, booleans as 1 and 0, the rules that
// override what the file says, the carrying over of "ks.ini", and read access, in which
// nothing is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/real48.h"
#include "platform/ini_file.h"
#include "foundation/settings.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

// Stands in for the program around the database. The database calls it back while options are
// opened and written, and the counters let a test tell whether those calls happened without any
// real window or layout.
class TOptionServices final : public TDatabaseServices {
 public:
  // The answer given when the database asks whether work remains today. The day statistics test
  // turns it off to show that the written maximum does not depend on it.
  bool outstanding = true;
  int applied = 0;
  int layouts = 0;
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  bool OutstandingOrDrillRemain(TDatabase&) override { return outstanding; }
  void ApplyCollectionOptions(TDatabase&) override { ++applied; }
  void AdoptLayoutForNewCollection(TDatabase&) override { ++layouts; }
};

// The options, the settings, the access mode and the clock are shared by the whole process, so
// each test starts from defaults set here and TearDown clears up after it. The database gets a
// header file and a folder but no options file: a test that wants one writes it before calling
// OpenCollectionIni.
class CollectionOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // InstallClock hands back the clock it replaces. It is kept because clock_ is a member and
    // dies with the fixture, so TearDown must put the former one back.
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    savedSettings_ = Settings();
    Settings() = TProgramSettings{};
    std::filesystem::create_directories(home.File("study"));
    // The header file is separate from the options file. Its write permission is what the tests
    // change to bring about read access.
    test::WriteBytes(Kno(), "");
    db.SetCollectionPath(Folder());
    ASSERT_TRUE(db.OpenKnoHandle(Kno()));
    db.InitDataRecord();  // today is collection day 1
    db.InstallServices(&services);
  }
  // Runs before the members are destroyed, so the destructor of db already finds the former clock,
  // full access and default options.
  void TearDown() override {
    ::chmod(Kno().c_str(), 0644);
    InstallClock(previousClock_);
    SetAccessMode(amFull);
    Settings() = savedSettings_;
    CollectionOptions() = TCollectionOptions{};
  }

  std::string Folder() const { return home.File("study"); }
  std::string Kno() const { return home.File("study.Kno"); }
  std::string Ini() const { return home.File("study/collection.ini"); }
  void WriteIni(const std::string& name, const std::string& text) { test::WriteBytes(home.File("study/" + name), text); }
  // Opens the file anew on each call, so a check sees what is on disk and not what the database's
  // own object holds in memory. The lines come as "key=value" in file order.
  Lines Section(const std::string& section) { return TIniFile(Ini()).ReadSectionValues(section); }
  // The five lines written for one font. Name, size and charset are the same for the four default
  // fonts, so a caller gives just the color and the style, such as "255" and "B" for the
  // highlighter.
  static Lines Font(const std::string& prefix, const std::string& color, const std::string& style) {
    return {prefix + " Name=Arial", prefix + " Size=9", prefix + " Color=" + color, prefix + " Style=" + style,
            prefix + " Charset=1"};
  }

  // Members are destroyed in reverse order of declaration. With db last it goes first, while the
  // services and the clock installed by address, and the folder with its files, still exist. Keep
  // that order when adding members.
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock_;
  TClock* previousClock_ = nullptr;
  TProgramSettings savedSettings_;
  TOptionServices services;
  TDatabase db;
};

TEST_F(CollectionOptionsTest, NewCollectionGetsEveryDefaultAndWritesItInOrder) {
  db.OpenCollectionIni();
  EXPECT_FALSE(std::filesystem::exists(Ini()));  // made at the close, not at the open
  ASSERT_NE(db.CollectionIni(), nullptr);
  EXPECT_EQ(services.applied, 1);
  EXPECT_EQ(services.layouts, 1);
  EXPECT_EQ(AccessMode(), amFull);
  db.WriteCollectionOptions();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();

  // Builds the 27 lines of "Defaults" in the writer's order: three fonts with equal values, the
  // highlighter that differs, then seven single keys. The vectors are compared whole, so a line
  // out of place fails too.
  Lines defaults;
  for (const char* prefix : {"Question Font", "Answer Font", "Contents Font"})
    for (const std::string& line : Font(prefix, "0", "")) defaults.push_back(line);
  for (const std::string& line : Font("Highlighter Font", "255", "B")) defaults.push_back(line);
  for (const char* line : {"Use HTML font=1", "Mark status borders=0", "Text Font=0", "Text Align=0",
                           "Text Background Color=-1", "Background=0", "Sound Display At=255"})
    defaults.push_back(line);
  // An array of pairs and not a map, since the order of the sections is itself checked; a map
  // would sort them by name.
  const std::pair<const char*, Lines> expected[] = {
      {"Defaults", defaults},
      {"Registry",
       {"X=154", "Y=115", "W=0", "H=0", "Maximized=0", "MembersWidth=200", "ElementsHeight=150"}},
      {"Learning",
       {"Sound Mode=0", "Success Sound=0", "Failure Sound=0", "Hunt SemiLeeches=1", "Randomize drill=1",
        "Skip drill=0", "Branch root=0", "Subset title=", "Subset date=", "Subset file=", "Highlight string=",
        "Learning mode=0", "Leech mode=1", "Z-Sorting=5", "T-Sorting=20", "Auto-sort=1", "Auto-postpone=1",
        "Last Auto-sort=0", "Last Auto-postpone=0"}},
      {"Stats",
       {"Day=1", "Item Burden=0", "Topic Burden=0", "Repetitions=0", "Lapses=0", "Time=0", "RepTime=0",
        "Max outstanding=0"}},
      {"Navigation",
       {"Synchronize Element with Contents=0", "Synchronize Item Data with Contents=0",
        "Synchronize Contents with Element=1", "Auto-Scroll Contents=0", "Auto-Sort Contents=0",
        "Next Element Mode=1"}},
      {"Append", {"Current Category=1", "Current Tasklist=1", "Children Limit=100"}},
      {"Access",
       {"Mode=2", "Edit On Click=1", "Activate on mouse move=0", "Hide Navigation=0", "Hide Level=0",
        "Compile Lexicon=0", "Default Element=0", "Level=0", "Block players=0"}},
      {"Storage", {"Secondary="}},
      {"Path",
       {"Text=" + Folder() + "/reports", "HTML=", "XML=", "OLE=", "Image=", "Sound=", "Video=", "Style=",
        "Script=", "Binary=", "Imports=", "Backup=", "Transfer=", "Replace filter=", "CD Label="}},
      {"Default", {"Use RTL=0"}},
      {"Language",
       {"System Translation=None", "Translation Font=", "Translation Font Charset=1",
        "Phonetic Transcription=NONE", "Phonetic Transcription Font=Arial",
        "Phonetic transcription on mouse move=0", "Translation on mouse move=0",
        "Translate sounds on mouse move=1", "Phonetic transcription on middle click=0",
        "Translation on middle click=0", "Spelling=en_US"}},
      {"Search", {"Last string=", "Last defnition="}},
      {"E-mail", {"FAQ file=" + Folder() + "/reports/faq.htm", "User=User of Quelvaron", "Prefixes=1"}},
  };
  Lines sections;
  for (const auto& [section, lines] : expected) {
    EXPECT_EQ(Section(section), lines) << section;
    // The names are gathered in table order, so the comparison after the loop fails on an extra, a
    // missing or a misplaced section.
    sections.push_back(section);
  }
  // Nothing else: neither the Mercy options nor the background colour, which others write.
  EXPECT_EQ(TIniFile(Ini()).ReadSections(), sections);

  // The defaults that are not written.
  const TCollectionOptions& o = CollectionOptions();
  EXPECT_EQ(o.backgroundColor, -16777200);
  EXPECT_EQ(o.mercyImportance, 5);
  EXPECT_EQ(o.mercyLateness, 1);
  EXPECT_EQ(o.mercyEasiness, 6);
  EXPECT_EQ(o.mercyInvestment, 10);
  EXPECT_EQ(o.mercyRecency, 8);
  EXPECT_EQ(o.mercyMode, 3);
  // In memory the secondary storage is the collection folder, while the file says "Secondary="
  // with nothing after it: an empty value stands for the collection's own folder.
  EXPECT_EQ(o.secondaryStorage, Folder());
  EXPECT_EQ(o.ancestorsFontName, "Arial");
}

// Opens for defaults, changes the options, writes, wipes the memory, opens again and compares the
// whole structure. A new option that is written should also be changed here, or a reader that
// ignores it would still pass on the default.
TEST_F(CollectionOptionsTest, WrittenOptionsReadBackTheSame) {
  db.OpenCollectionIni();
  // Every option written changed from its default, as the program would change them.
  TCollectionOptions& o = CollectionOptions();
  o.questionFont.name = "Verdana";
  o.questionFont.SetSize(14);
  o.answerFont.style = fsItalic | fsUnderline;
  o.contentsFont.name = "Tahoma";
  o.highlighterFont.SetColor(0x00FF00);
  o.registryWindow = {10, 20, 300, 400, true, 250, 90};
  o.soundMode = 2;
  o.successSound = 3;
  o.failureSound = 4;
  o.randomizeDrill = false;
  o.skipDrill = true;
  o.autoSort = false;
  o.autoPostpone = false;
  // The largest unsigned 16-bit number. Read back as a signed 16-bit value it would become -1 and
  // fail the comparison.
  o.lastAutoSort = 65535;
  o.lastAutoPostpone = 17;
  o.branchRoot = 42;
  o.subsetTitle = "Verbs";
  o.subsetDate = "2024-03-01";
  o.subsetFile = "subsets/verbs.sub";
  o.highlightString = "ir";
  o.learningMode = 3;
  o.leechMode = 0;
  o.huntSemiLeeches = false;
  o.zSorting = 2.5;
  o.tSorting = 33.3;
  o.statsDay = 1;  // today: the day statistics are read back
  o.itemBurden = 12.75;
  // 0.1, like 33.3 above, has no exact binary form. The text must therefore carry enough digits
  // for the reader to arrive at the very same number.
  o.topicBurden = 0.1;
  o.repetitions = 300;
  o.lapses = 7;
  // The writer adds the time passed since the options were read. The test clock stands still, so
  // nothing is added and 0.0625 comes back unchanged.
  o.time = 0.0625;
  o.repTime = 0.03125;
  o.maxOutstanding = 88;
  o.synchronizeElementWithContents = true;
  o.synchronizeItemDataWithContents = true;
  o.autoScrollContents = true;
  o.autoSortContents = true;
  o.synchronizeContentsWithElement = false;
  o.nextElementMode = 4;
  o.currentCategory = 5;
  o.currentTasklist = 6;
  o.childrenLimit = 250;
  o.editOnClick = false;
  o.activateOnMouseMove = true;
  o.hideNavigation = true;
  o.hideLevel = true;
  o.compileLexicon = true;
  o.defaultElement = 1234;
  o.blockPlayers = true;
  // Neither the collection folder, which would be written as empty, nor a path with a slash at its
  // end, which the reader drops; either would not come back as set here.
  o.secondaryStorage = "/media/disc/study";
  o.pathText = "/texts";
  o.pathHTML = "/html";
  o.pathXML = "/xml";
  o.pathOLE = "/ole";
  o.pathImage = "/images";
  o.pathSound = "/sounds";
  o.pathVideo = "/videos";
  o.pathStyle = "/styles";
  o.pathScript = "/scripts";
  o.pathBinary = "/binaries";
  o.pathImports = "/imports";
  o.pathBackup = "/backup";
  o.pathTransfer = "/transfer";
  o.cdLabel = "DISC 1";
  o.replaceFilter = "/filters/replace.txt";
  o.systemTranslation = "Polish";
  o.translationFont = "Tahoma CE";
  o.translationFontCharset = 238;
  o.phoneticTranscription = "IPA";
  o.phoneticTranscriptionFont = "Lucida Sans";
  o.phoneticOnMouseMove = true;
  o.translateSoundsOnMouseMove = false;
  o.translationOnMiddleClick = true;
  o.useHtmlFont = false;
  o.markStatusBorders = true;
  o.textFont = 9;
  o.textAlign = 2;
  o.useRtl = true;
  o.textBackgroundColor = 0x123456;
  o.background = 2;
  o.soundDisplayAt = 3;
  o.lastSearchString = "searched";
  o.lastSearchDefinition = "definition";
  o.faqFile = "/faq.htm";
  o.mailUser = "Anna";
  o.mailPrefixes = false;
  // This name has no key of its own. The reader takes it from the contents font, so it must equal
  // "Tahoma" here for the comparison to hold.
  o.ancestorsFontName = o.contentsFont.name;
  // The level and the access mode live outside the options structure, though they are written to
  // "Access" with it. They are therefore set, wiped and checked on their own.
  Settings().level = 2;
  SetAccessMode(amLearn);
  // A copy, because o refers to the shared options that are wiped a few lines below.
  const TCollectionOptions wanted = o;
  db.WriteCollectionOptions();
  ASSERT_TRUE(boxes.shown.empty()) << boxes.LastText();

  // With everything back at its default, equal values after the next open can come from the file
  // alone.
  CollectionOptions() = TCollectionOptions{};
  Settings().level = 0;
  SetAccessMode(amFull);
  // The shared options are defaults at this point, so the test also relies on this close not
  // writing them over the file.
  db.CloseCollectionIni();
  db.OpenCollectionIni();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  // The start of use is not among the written keys, so it is taken over from the wanted state to
  // keep it out of the comparison.
  CollectionOptions().useStart = wanted.useStart;
  EXPECT_EQ(CollectionOptions(), wanted);
  EXPECT_EQ(Settings().level, 2);
  EXPECT_EQ(AccessMode(), amLearn);
}

TEST_F(CollectionOptionsTest, BooleansAreWrittenAsOneAndZeroAndReadAsAnyNumber) {
  WriteIni("collection.ini",
           "[Learning]\r\nSkip drill=5\r\nRandomize drill=0\r\nHunt SemiLeeches=-1\r\n"
           "[Access]\r\nEdit On Click=no\r\n");
  db.OpenCollectionIni();
  const TCollectionOptions& o = CollectionOptions();
  EXPECT_TRUE(o.skipDrill);
  EXPECT_FALSE(o.randomizeDrill);
  EXPECT_TRUE(o.huntSemiLeeches);
  EXPECT_TRUE(o.editOnClick);  // not a number: the default
  db.WriteCollectionOptions();
  // Keys already in the file keep their place and just change their value. The indexes therefore
  // follow the text written above, not the writer's own order, in which "Hunt SemiLeeches" comes
  // before the other two.
  const Lines learning = Section("Learning");
  EXPECT_EQ(learning[0], "Skip drill=1");
  EXPECT_EQ(learning[1], "Randomize drill=0");
  EXPECT_EQ(learning[2], "Hunt SemiLeeches=1");
}

// The background colour is written when the user chooses it, and read back at the next
// open; in read access it stays in memory only.
TEST_F(CollectionOptionsTest, BackgroundColorIsWrittenWhenChosen) {
  db.OpenCollectionIni();
  // Full access must come first: it puts 0x00336699 in the file, and the second round then shows
  // that read access changed the color in memory but left that value on disk.
  for (const TAccessMode mode : {amFull, amRead}) {
    SetAccessMode(mode);
    const std::int32_t chosen = mode == amFull ? 0x00336699 : 0x00112233;
    StoreBackgroundColor(db, chosen);
    EXPECT_EQ(CollectionOptions().backgroundColor, chosen);
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("Defaults", "Background Color", 0), 0x00336699) << mode;
  }
  SetAccessMode(amFull);
  db.CloseCollectionIni();
  CollectionOptions() = TCollectionOptions{};
  db.OpenCollectionIni();
  EXPECT_EQ(CollectionOptions().backgroundColor, 0x00336699);
}

TEST_F(CollectionOptionsTest, ReadAccessWritesNothing) {
  // A read-only header file: read access whatever the file says, and no write at close.
  WriteIni("collection.ini", "[Access]\r\nMode=2\r\n[Learning]\r\nSkip drill=1\r\n");
  const std::string before = test::ReadBytes(Ini());
  // The header file is made read-only, not the options file. The options file could still be
  // written, so its unchanged bytes show that the access mode holds the write back.
  ASSERT_EQ(::chmod(Kno().c_str(), 0444), 0);
  db.OpenCollectionIni();
  EXPECT_EQ(AccessMode(), amRead);
  EXPECT_TRUE(CollectionOptions().skipDrill);
  // Makes memory differ from the file, so that a write would show as "Skip drill=0".
  CollectionOptions().skipDrill = false;
  db.WriteCollectionOptions();
  EXPECT_EQ(test::ReadBytes(Ini()), before);

  // A new collection opened in read access: no file is made.
  std::filesystem::remove(Ini());
  db.CloseCollectionIni();
  db.OpenCollectionIni();
  db.WriteCollectionOptions();
  EXPECT_FALSE(std::filesystem::exists(Ini()));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// The mode in the file is the weakest rule. An upgrade still to complete raises it to full access,
// and a read-only header file lowers it to read access even then, as the last case shows. The
// number is cut to its low byte first: 257 is 256 + 1, which gives 1, amLearn.
TEST_F(CollectionOptionsTest, AccessModeFromTheFileGivesWayToTheCollection) {
  struct TCase {
    const char* mode;
    bool oldFormat;
    bool readOnly;
    TAccessMode expected;
  } const cases[] = {
      {"1", false, false, amLearn},
      {"0", false, false, amRead},
      {"257", false, false, amLearn},  // the low byte
      {"7", false, false, amFull},     // no such mode: the default
      {"0", true, false, amFull},      // an upgrade to complete
      {"2", false, true, amRead},      // a read-only header file
      {"2", true, true, amRead},
  };
  for (const TCase& c : cases) {
    WriteIni("collection.ini", std::string("[Access]\r\nMode=") + c.mode + "\r\n");
    // The header's format version decides whether an upgrade is to be completed.
    db.Header().FormatVersion = c.oldFormat ? 14 : 15;
    // The record size goes with the format version, 790 with 14 and 950 with 15. Each case sets
    // both, as well as the file permission, so nothing carries over from the case before.
    ASSERT_TRUE(db.CheckDataRecordSize(c.oldFormat ? 790 : 950));
    ASSERT_EQ(::chmod(Kno().c_str(), c.readOnly ? 0444 : 0644), 0);
    // The previous case left its own mode behind. Starting from full access makes the result
    // depend on this case alone.
    SetAccessMode(amFull);
    db.CloseCollectionIni();
    db.OpenCollectionIni();
    EXPECT_EQ(AccessMode(), c.expected) << c.mode << " " << c.oldFormat << " " << c.readOnly;
  }
}

TEST_F(CollectionOptionsTest, DayStatisticsStartOverOnANewDay) {
  // The header's burdens differ from the 10 and 2 in the file, so the checks can tell which source
  // was used. 30.5 and 4.25 are exact in binary and pass through the 48-bit format without
  // rounding.
  db.Header().ItemBurden = *Real48FromDouble(30.5);
  db.Header().TopicBurden = *Real48FromDouble(4.25);
  const std::string stats =
      "Item Burden=10\r\nTopic Burden=2\r\nRepetitions=140\r\nLapses=9\r\nTime=0.1\r\nRepTime=0.05\r\n"
      "Max outstanding=77\r\n";

  WriteIni("collection.ini", "[Stats]\r\nDay=1\r\n" + stats);  // today
  db.OpenCollectionIni();
  TCollectionOptions& o = CollectionOptions();
  EXPECT_EQ(o.statsDay, 1);
  EXPECT_EQ(o.itemBurden, 10);
  EXPECT_EQ(o.topicBurden, 2);
  EXPECT_EQ(o.repetitions, 140);
  EXPECT_EQ(o.lapses, 9);
  EXPECT_EQ(o.time, 0.1);
  EXPECT_EQ(o.repTime, 0.05);
  EXPECT_EQ(o.maxOutstanding, 77);

  // Day 0 is not today, day 1, so the same lines are now out of date: the burdens come from the
  // header, and the counts and times start at zero.
  WriteIni("collection.ini", "[Stats]\r\nDay=0\r\n" + stats);  // yesterday
  db.CloseCollectionIni();
  db.OpenCollectionIni();
  EXPECT_EQ(o.statsDay, 1);
  EXPECT_EQ(o.itemBurden, 30.5);
  EXPECT_EQ(o.topicBurden, 4.25);
  EXPECT_EQ(o.repetitions, 0);
  EXPECT_EQ(o.lapses, 0);
  EXPECT_EQ(o.time, 0);
  EXPECT_EQ(o.repTime, 0);
  EXPECT_EQ(o.maxOutstanding, 0);

  // The time written adds the time since the options were read; the maximum outstanding
  // count is written as it stands, also when nothing is outstanding any more (the close
  // alone settles it).
  o.time = 0.25;
  o.maxOutstanding = 12;
  // Moving the start back takes the place of waiting: 0.25 already counted plus 0.125 since the
  // start gives the 0.375 expected in the file.
  o.useStart -= 0.125;
  services.outstanding = false;
  db.WriteCollectionOptions();
  TIniFile written(Ini());
  EXPECT_EQ(written.ReadString("Stats", "Time", ""), "0.375");
  EXPECT_EQ(written.ReadString("Stats", "Max outstanding", ""), "12");
  EXPECT_EQ(o.maxOutstanding, 12);
}

TEST_F(CollectionOptionsTest, ValuesAdjustedWhenRead) {
  // Ten characters more than the 120 that the reader keeps.
  const std::string longText(130, 'x');
  WriteIni("collection.ini",
           "[Language]\r\nPhonetic transcription on mouse move=1\r\nTranslation on mouse move=1\r\n"
           "Phonetic transcription on middle click=1\r\nTranslation on middle click=1\r\n"
           "System Translation=\r\nTranslation Font=Tahoma CE\r\nTranslation Font Charset=238\r\n"
           "[Storage]\r\nSecondary=/media/disc/\r\n"
           "[Search]\r\nLast string=" +
               longText +
               "\r\n"
               "[Defaults]\r\nSound Display At=259\r\nContents Font Name=Courier\r\n");
  // Neither the default 255 nor the expected 3, so the result must come from the file: 259 is cut
  // to its low byte, 259 - 256 = 3.
  CollectionOptions().soundDisplayAt = 7;
  db.OpenCollectionIni();
  const TCollectionOptions& o = CollectionOptions();
  EXPECT_FALSE(o.phoneticOnMouseMove);  // only the translation stays on
  EXPECT_TRUE(o.translationOnMouseMove);
  EXPECT_TRUE(o.phoneticOnMiddleClick);  // only the transcription stays on
  EXPECT_FALSE(o.translationOnMiddleClick);
  // The key is present but empty, and this counts as no translation chosen, the same as the
  // default.
  EXPECT_EQ(o.systemTranslation, "None");
  EXPECT_EQ(o.secondaryStorage, "/media/disc");
  EXPECT_EQ(o.lastSearchString, longText.substr(0, 120));
  EXPECT_EQ(o.soundDisplayAt, 3);
  EXPECT_EQ(o.ancestorsFontName, "Courier");

  TFont font;
  // Takes the font name and the charset from the options just read, so it has to be called after
  // the open.
  ApplyTranslationFont(font);
  EXPECT_EQ(font.name, "Tahoma CE");
  EXPECT_EQ(font.charset, 238);

  // A "Secondary" that is the collection folder is written empty.
  CollectionOptions().secondaryStorage = Folder();
  db.WriteCollectionOptions();
  EXPECT_EQ(Section("Storage"), Lines{"Secondary="});
}

// "Text Align=300" is refused, unlike "Sound Display At=259" in the test above, which is cut to a
// byte. Reading stops at that key with a message: what was read stays, later keys and sections are
// not reached, and the options are not applied.
TEST_F(CollectionOptionsTest, ValueOutOfRangeEndsTheReading) {
  // Neither the default nor the file's value, so 99 and "earlier" can remain only if the reader
  // did not touch them.
  CollectionOptions().textBackgroundColor = 99;
  CollectionOptions().mailUser = "earlier";
  WriteIni("collection.ini",
           "[Defaults]\r\nText Font=4\r\nText Align=300\r\nText Background Color=5\r\n"
           "[E-mail]\r\nUser=Anna\r\n");
  db.OpenCollectionIni();
  EXPECT_EQ(boxes.LastText(), "Cannot read collection.ini file");
  const TCollectionOptions& o = CollectionOptions();
  EXPECT_EQ(o.textFont, 4);                 // read before the failing key
  EXPECT_EQ(o.textBackgroundColor, 99);     // after it: as it was
  EXPECT_EQ(o.mailUser, "earlier");
  EXPECT_EQ(services.applied, 0);
}

// Both older files are present and give different limits. The 42 shows that "ks.ini" is taken
// before "system.ini"; the file taken over is then removed and the other is left alone.
TEST_F(CollectionOptionsTest, OlderOptionFileIsCarriedOver) {
  WriteIni("ks.ini", "[Learning]\r\nSkip drill=1\r\n[Append]\r\nChildren Limit=42\r\n");
  WriteIni("system.ini", "[Append]\r\nChildren Limit=7\r\n");
  db.OpenCollectionIni();
  EXPECT_TRUE(CollectionOptions().skipDrill);
  EXPECT_EQ(CollectionOptions().childrenLimit, 42);
  EXPECT_FALSE(std::filesystem::exists(home.File("study/ks.ini")));
  EXPECT_TRUE(std::filesystem::exists(home.File("study/system.ini")));
  // A collection whose options come from an older file still counts as new for the layout.
  EXPECT_EQ(services.layouts, 1);
  db.WriteCollectionOptions();
  // Third in the section, after the category and the tasklist, is the writer's own place for this
  // key. In "ks.ini" it stood alone, so "collection.ini" was written afresh and is not the old
  // file under a new name.
  EXPECT_EQ(Section("Append")[2], "Children Limit=42");

  // In read access the old file stays: nothing would ever take its options over.
  std::filesystem::remove(Ini());
  // Clears the 42 still in memory, so that the 7 below can come from "system.ini" alone, now that
  // "ks.ini" is gone.
  CollectionOptions() = TCollectionOptions{};
  ASSERT_EQ(::chmod(Kno().c_str(), 0444), 0);
  db.CloseCollectionIni();
  db.OpenCollectionIni();
  EXPECT_EQ(CollectionOptions().childrenLimit, 7);
  EXPECT_TRUE(std::filesystem::exists(home.File("study/system.ini")));
}

TEST_F(CollectionOptionsTest, RefusedWriteIsReported) {
  db.OpenCollectionIni();
  // Written after the open, because the open itself makes no file. The short text lets the last
  // check show that a refused write leaves the former content whole.
  WriteIni("collection.ini", "[Learning]\r\n");
  ASSERT_EQ(::chmod(Ini().c_str(), 0444), 0);
  db.WriteCollectionOptions();
  ASSERT_FALSE(boxes.shown.empty());
  // The first 33 characters are exactly this sentence; whatever the message adds after it is left
  // unchecked.
  EXPECT_EQ(boxes.LastText().substr(0, 33), "Cannot write system configuration");
  EXPECT_EQ(test::ReadBytes(Ini()), "[Learning]\r\n");
}

}  // namespace
}  // namespace qv
