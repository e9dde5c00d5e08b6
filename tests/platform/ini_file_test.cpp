// The ini file: reading as profile files do, write-through to disk by replacing the whole
// file, and two objects on one file seeing each other's writes.
#include "platform/ini_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace qv {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  test::TTempHome home;
  std::string path = home.File("test.ini");
};

// LF and CR LF lines mixed, a comment, blanks around names and values, 8-bit bytes.
const char* const kFixture =
    "; made by hand\r\n"
    "[General]\r\n"
    "Name=Big cat\r\n"
    "  Spaced Key  =   padded value   \r\n"
    "Url=http://x.org/?a=1&b=2\n"
    "Empty=\n"
    "Quoted=\"as is\"\n"
    "Name=second Name is ignored\n"
    "\n"
    "[Numbers]\n"
    "Int=42\nNeg=-7\nHex=$1F\nHex2=0x10\nBad=12abc\nHuge=99999999999\n"
    "Float=3.25\nComma=3,5\nOne=1\nZero=0\nTwo=2\nWord=yes\n"
    "[Caf\xE9]\n"
    "\xE9t\xE9=caf\xE9 cr\xE8me\n";

TEST_F(IniFileTest, ReadsProfileFileSemantics) {
  test::WriteBytes(path, kFixture);
  TIniFile ini(path);

  struct TStringCase {
    const char *section, *key, *expected;
  } strings[] = {
      {"General", "Name", "Big cat"},
      {"GENERAL", "nAmE", "Big cat"},            // names ignore case
      {"general", "spaced key", "padded value"},  // blanks around names and values trimmed
      {"General", "Url", "http://x.org/?a=1&b=2"},  // all after the first '='
      {"General", "Empty", ""},
      {"General", "Quoted", "\"as is\""},  // no quote interpretation
      {"General", "Missing", "dflt"},
      {"Nowhere", "Name", "dflt"},
      {"Caf\xE9", "\xE9t\xE9", "caf\xE9 cr\xE8me"},  // 8-bit bytes kept
  };
  for (const auto& c : strings) EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.key;

  struct TIntCase {
    const char* key;
    int expected;
  } ints[] = {{"Int", 42}, {"Neg", -7}, {"Hex", 31}, {"Hex2", 16}, {"Bad", -1}, {"Huge", -1}, {"Float", -1},
              {"Missing", -1}};
  for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("Numbers", c.key, -1), c.expected) << c.key;

  struct TBoolCase {
    const char* key;
    bool defaultValue, expected;
  } bools[] = {{"One", false, true},  {"Zero", true, false}, {"Two", false, true},
               {"Word", true, true},  {"Word", false, false}, {"Missing", true, true}};
  for (const auto& c : bools) EXPECT_EQ(ini.ReadBool("Numbers", c.key, c.defaultValue), c.expected) << c.key;

  EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Float", 0), 3.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Comma", 0), 3.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Word", 1.5), 1.5);

  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"General", "Numbers", "Caf\xE9"}));
  EXPECT_EQ(ini.ReadSection("general"),
            (std::vector<std::string>{"Name", "Spaced Key", "Url", "Empty", "Quoted", "Name"}));
  EXPECT_EQ(ini.ReadSectionValues("Caf\xE9"), (std::vector<std::string>{"\xE9t\xE9=caf\xE9 cr\xE8me"}));
  EXPECT_TRUE(ini.ValueExists("GENERAL", "empty"));
  EXPECT_FALSE(ini.ValueExists("General", "Missing"));
  EXPECT_TRUE(ini.SectionExists("numbers"));
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndReadsCreateNothing) {
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("A", "B", "x"), "x");
  EXPECT_EQ(ini.ReadInteger("A", "B", 5), 5);
  EXPECT_TRUE(ini.ReadBool("A", "B", true));
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_TRUE(ini.EraseSection("A"));
  EXPECT_TRUE(ini.DeleteKey("A", "B"));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IniFileTest, WritesKeepOrderAndLinesAndEndInCrLf) {
  test::WriteBytes(path, "; note\n[One]\nA = 1\nB=2\n\n[Two]\nC=3\n");
  TIniFile ini(path);
  ASSERT_TRUE(ini.WriteString("one", "b", "20"));      // existing key: replaced in place, its spelling kept
  ASSERT_TRUE(ini.WriteInteger("One", "New", -5));     // new key: after the section's last key
  ASSERT_TRUE(ini.WriteBool("Three", "Flag", true));   // new section: at the end
  ASSERT_TRUE(ini.WriteBool("Three", "Off", false));
  ASSERT_TRUE(ini.WriteFloat("Three", "When", 45000.25));
  ASSERT_TRUE(ini.WriteString("Three", "Padded", "  v  "));
  EXPECT_EQ(test::ReadBytes(path),
            "; note\r\n[One]\r\nA = 1\r\nB=20\r\nNew=-5\r\n\r\n[Two]\r\nC=3\r\n"
            "[Three]\r\nFlag=1\r\nOff=0\r\nWhen=45000.25\r\nPadded=v\r\n");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Three", "When", 0), 45000.25);

  ASSERT_TRUE(ini.DeleteKey("ONE", "a"));
  ASSERT_TRUE(ini.EraseSection("two"));
  EXPECT_EQ(test::ReadBytes(path), "; note\r\n[One]\r\nB=20\r\nNew=-5\r\n\r\n[Three]\r\nFlag=1\r\nOff=0\r\n"
                                   "When=45000.25\r\nPadded=v\r\n");
}

TEST_F(IniFileTest, ALineBreakInAValueCannotAddLines) {
  TIniFile ini(path);
  ASSERT_TRUE(ini.WriteString("S", "K", "first\r\n[Evil]\r\nX=1"));
  EXPECT_EQ(ini.ReadString("S", "K", ""), "first");
  EXPECT_FALSE(TIniFile(path).SectionExists("Evil"));
}

TEST_F(IniFileTest, EveryKindOfLineEndReadsTheSameAndKeysStayFindable) {
  // CR LF, LF, CR and LF CR (as a damaged or foreign file may have them).
  for (const std::string eol : {"\r\n", "\n", "\r", "\n\r"}) {
    SCOPED_TRACE(testing::PrintToString(eol));
    test::WriteBytes(path, "[One]" + eol + "A=1" + eol + eol + "[Two]" + eol + "B=2" + eol);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(ini.ReadSection("One"), std::vector<std::string>{"A"});
    EXPECT_EQ(ini.ReadString("One", "A", ""), "1");
    EXPECT_EQ(ini.ReadString("Two", "B", ""), "2");
    ASSERT_TRUE(ini.WriteString("One", "A", "3"));
    EXPECT_EQ(TIniFile(path).ReadSection("One"), std::vector<std::string>{"A"});
    EXPECT_EQ(TIniFile(path).ReadString("One", "A", ""), "3");
  }
  // A key whose name is empty once cut at a line break is not written: it could not be
  // read back.
  TIniFile ini(path);
  const std::string before = test::ReadBytes(path);
  EXPECT_FALSE(ini.WriteString("One", "\rA", "x"));
  EXPECT_FALSE(ini.WriteString("One", "", "x"));
  EXPECT_EQ(test::ReadBytes(path), before);
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
  TIniFile a(path), b(path);
  EXPECT_EQ(a.ReadString("S", "K", "none"), "none");  // a caches the missing file
  ASSERT_TRUE(b.WriteString("S", "K", "from b"));
  EXPECT_EQ(a.ReadString("S", "K", ""), "from b");
  ASSERT_TRUE(a.WriteString("S", "Other", "from a"));  // a's write keeps b's key
  EXPECT_EQ(b.ReadSectionValues("S"), (std::vector<std::string>{"K=from b", "Other=from a"}));

  // A change by another program, even of the same size, is seen too.
  test::WriteBytes(path, "[S]\r\nK=from c\r\n");
  EXPECT_EQ(a.ReadString("S", "K", ""), "from c");
  EXPECT_FALSE(a.ValueExists("S", "Other"));
}

TEST_F(IniFileTest, AnUpdateBlockReachesTheDiskOnceAtItsEnd) {
  TIniFile writer(path), reader(path);
  writer.BeginUpdate();
  ASSERT_TRUE(writer.WriteString("S", "A", "1"));
  ASSERT_TRUE(writer.WriteString("S", "B", "2"));
  EXPECT_EQ(writer.ReadString("S", "A", ""), "1");  // the writer sees its pending keys
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(writer.EndUpdate());
  EXPECT_EQ(reader.ReadSectionValues("S"), (std::vector<std::string>{"A=1", "B=2"}));
}

TEST_F(IniFileTest, AnUpdateBlockKeepsItsChangesAndItsEndChecksTheFileAgain) {
  test::WriteBytes(path, "[S]\r\nK=old\r\n");
  TIniFile writer(path);
  writer.BeginUpdate();
  ASSERT_TRUE(writer.WriteString("S", "A", "1"));
  // Another program's change while the block's changes wait does not replace them.
  test::WriteBytes(path, "[S]\r\nK=disk\r\n");
  EXPECT_EQ(writer.ReadString("S", "A", ""), "1");
  EXPECT_EQ(writer.ReadString("S", "K", ""), "old");
  // A file made read-only in the middle of the block refuses the block's write.
  std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  writer.WriteString("S", "B", "2");
  EXPECT_FALSE(writer.EndUpdate());
  EXPECT_EQ(writer.LastError(), "Unable to write to " + path);
  EXPECT_EQ(test::ReadBytes(path), "[S]\r\nK=disk\r\n");
  EXPECT_EQ(writer.ReadString("S", "K", ""), "disk");  // the disk's version once the block failed
  EXPECT_EQ(writer.ReadString("S", "A", "none"), "none");
}

TEST_F(IniFileTest, ABlockOfReadsTakesTheFileAtItsStartAndWritesNothing) {
  test::WriteBytes(path, "[S]\r\nK=start\r\n");
  TIniFile reader(path);
  EXPECT_EQ(reader.ReadString("S", "K", ""), "start");
  test::WriteBytes(path, "[S]\r\nK=before the block\r\n");
  reader.BeginUpdate();
  EXPECT_EQ(reader.ReadString("S", "K", ""), "before the block");  // read again at the start
  test::WriteBytes(path, "[S]\r\nK=during the block\r\n");
  EXPECT_EQ(reader.ReadString("S", "K", ""), "before the block");
  EXPECT_TRUE(reader.EndUpdate());
  EXPECT_EQ(test::ReadBytes(path), "[S]\r\nK=during the block\r\n");  // nothing written
  EXPECT_EQ(reader.ReadString("S", "K", ""), "during the block");
}

TEST_F(IniFileTest, AWriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  test::WriteBytes(path, "[S]\r\nK=old\r\n");
  std::ifstream reader(path, std::ios::binary);  // opened on the old file before the write
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  TIniFile ini(path);
  ASSERT_TRUE(ini.WriteString("S", "K", "a much longer new value"));

  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file took the name: never written in place
  std::stringstream old;
  old << reader.rdbuf();
  EXPECT_EQ(old.str(), "[S]\r\nK=old\r\n");  // the old file stayed whole
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(IniFileTest, RefusedWritesReturnFalseAndLeaveTheFile) {
  test::WriteBytes(path, "[S]\nK=1\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  TIniFile ini(path);
  EXPECT_TRUE(ini.IsReadOnly());
  EXPECT_FALSE(ini.WriteString("S", "K", "2"));
  EXPECT_FALSE(ini.EraseSection("S"));
  EXPECT_EQ(ini.LastError(), "Unable to write to " + path);
  EXPECT_EQ(ini.ReadString("S", "K", ""), "1");  // the refused change is not kept in memory
  EXPECT_EQ(test::ReadBytes(path), "[S]\nK=1\n");

  TIniFile nowhere(home.File("no/such/folder/x.ini"));
  EXPECT_FALSE(nowhere.IsReadOnly());
  EXPECT_FALSE(nowhere.WriteInteger("S", "K", 1));
  EXPECT_EQ(nowhere.ReadInteger("S", "K", 7), 7);
}

}  // namespace
}  // namespace qv
