/*
 * Checks how interface captions are read from a .tra file, fall back to English when the file is
 * missing or damaged, and are written to a new file. The tests share one translation object and
 * one set of settings that outlive each of them, so the fixture saves the language and level
 * first, and its destructor restores them and resets the captions. Message boxes and prompts go to
 * a recorder, and an answer has to be queued before the call that asks for it. Loading and saving
 * can change the language setting, so tests set it beforehand and read it again afterwards.
 */
#include "shell/interface_translation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Records what the windows are asked to do.
class TRecordingWindows final : public TInterfaceTranslationWindows {
 public:
  void ApplyInterfaceTranslation() override { ++applied; }
  void HintsOff() override { ++hintsOff; }
  int applied = 0;
  int hintsOff = 0;
};

struct InterfaceTranslationTest : ::testing::Test {
  // Both settings are saved before a test can write to them. Members are built in declaration
  // order, so home already exists when the body asks for the program folder.
  InterfaceTranslationTest() : savedLanguage(Settings().interfaceLanguage), savedLevel(Settings().level) {
    std::filesystem::create_directories(ProgramFolder() + "/translat");
  }
  // Without the reset, an entry such as "Stale" would remain in the shared translation object for
  // the next test. The windows member is still alive while this body runs, so it can be passed
  // along.
  ~InterfaceTranslationTest() override {
    Settings().interfaceLanguage = savedLanguage;
    Settings().level = savedLevel;
    InterfaceTranslation().ResetLocalizedCaptions(windows);
  }
  std::string Tra(const std::string& language) { return ProgramFolder() + "/translat/" + language + ".tra"; }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TRecordingWindows windows;
  std::string savedLanguage;
  std::uint8_t savedLevel;
};

TEST_F(InterfaceTranslationTest, EnglishTableAndItsKeys) {
  // Fatal on purpose: the lines below index up to 49.
  ASSERT_EQ(EnglishCaptions().size(), 50u);
  EXPECT_EQ(EnglishCaptions()[0], "&File");
  EXPECT_EQ(EnglishCaptions()[21], "Rev&iew");
  EXPECT_EQ(EnglishCaptions()[49], "Insert CD-ROM labelled");
  EXPECT_EQ(TranslationKey("Rev&iew"), "Review");
  // Without a language, New and Open name the collection.
  Settings().interfaceLanguage = "None";
  InterfaceTranslation().LoadInterfaceTranslation("None", false, windows);
  EXPECT_EQ(InterfaceTranslation().LocalizedCaption(1), "&New collection");
  EXPECT_EQ(InterfaceTranslation().LocalizedCaption(2), "&Open collection");
  EXPECT_EQ(InterfaceTranslation().LocalizedCaption(22), "Remember");
  // Index 50 is one past the last caption and gives an empty text.
  EXPECT_EQ(InterfaceTranslation().LocalizedCaption(50), "");
}

TEST_F(InterfaceTranslationTest, FileReplacesCaptionsAndMissingOnesStayEnglish) {
  // This object is still open when SetInterfaceLanguage reads the file, so the test relies on each
  // WriteString being visible to another reader at once.
  TIniFile tra(Tra("Polski"));
  tra.WriteString("Translation", "File", "Plik");
  // The literal is split because "d" is a hex digit and would otherwise be taken as part of the
  // \xB9 escape.
  tra.WriteString("Translation", "Review", "Przegl\xB9" "d");
  tra.WriteString("Translation", "Good", std::string(60, 'x'));
  tra.WriteString("Font", "Interface Font Name", "Courier");
  Settings().interfaceLanguage = "Polski";
  Settings().level = 2;
  SetInterfaceLanguage("Polski", true, false, windows);
  const TInterfaceTranslation& t = InterfaceTranslation();
  EXPECT_EQ(t.LocalizedCaption(0), "Plik");
  EXPECT_EQ(t.LocalizedCaption(21), "Przegl\xB9" "d");
  EXPECT_EQ(t.LocalizedCaption(22), "Remember") << "no key: English";
  EXPECT_EQ(t.LocalizedCaption(29), std::string(42, 'x')) << "cut to 42 characters";
  EXPECT_EQ(t.InterfaceFont().name, "Courier");
  EXPECT_GE(windows.applied, 1);
  // At Middle the captions are translated but the hints stay as they were.
  EXPECT_EQ(windows.hintsOff, 0);
  Settings().level = 1;
  // The counter runs on from the first call, where it stayed 0, so 1 means that this call alone
  // switched the hints off.
  SetInterfaceLanguage("Polski", false, false, windows);
  EXPECT_EQ(windows.hintsOff, 1);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(InterfaceTranslationTest, LanguageNamesThatMeanEnglish) {
  // The empty name has to come last: HasInterfaceLanguage rewrites that setting to "None", and the
  // check after the loop reads what the last round left.
  for (const char* name : {"None", "NONE", "English", "english", ""}) {
    Settings().interfaceLanguage = name;
    EXPECT_FALSE(HasInterfaceLanguage()) << name;
  }
  EXPECT_EQ(Settings().interfaceLanguage, "None") << "an empty language becomes None";
  Settings().interfaceLanguage = "Deutsch";
  EXPECT_TRUE(HasInterfaceLanguage());
}

TEST_F(InterfaceTranslationTest, MissingFileFallsBackToEnglishOrIsCreated) {
  // A value that differs from English shows that the fallback really refills the table; entry 0
  // would otherwise hold "&File" from the start.
  InterfaceTranslation().SetEntry(0, "Stale");
  Settings().interfaceLanguage = "Klingon";
  InterfaceTranslation().LoadInterfaceTranslation("Klingon", false, windows);
  ASSERT_EQ(boxes.Count("MsgDialogInformation"), 1);
  EXPECT_EQ(boxes.LastText(), "File not found\r\n" + Tra("Klingon") + "\r\nEnglish interface will be used");
  EXPECT_EQ(Settings().interfaceLanguage, "None");
  EXPECT_EQ(InterfaceTranslation().LocalizedCaption(0), "&File");

  // Asked for a new language: the file is made with the English captions.
  Settings().interfaceLanguage = "Elvish";
  InterfaceTranslation().LoadInterfaceTranslation("Elvish", true, windows);
  EXPECT_NE(boxes.LastText().find("Creating new localization file:"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(Tra("Elvish")));
  TIniFile made(Tra("Elvish"));
  EXPECT_EQ(made.ReadString("Translation", "Review", "?"), "Rev&iew");
  // The key is the short "New", while the stored value is the longer caption used without a
  // language.
  EXPECT_EQ(made.ReadString("Translation", "New", "?"), "&New collection");
  EXPECT_EQ(Settings().interfaceLanguage, "Elvish");
}

TEST_F(InterfaceTranslationTest, DamagedFileReadsAsEnglishAndHostileNamesAreRefused) {
  // The explicit length is needed because the first byte is zero, which would end a plain C string
  // before anything was written.
  test::WriteBytes(Tra("Broken"), std::string("\x00\xFF[Translation\nFile\n==\x01", 17));
  Settings().interfaceLanguage = "Broken";
  InterfaceTranslation().SetEntry(0, "Stale");
  InterfaceTranslation().LoadInterfaceTranslation("Broken", false, windows);
  EXPECT_EQ(boxes.Texts("MsgDialogError").back(), "Cannot read the translation table from:\r\n" + Tra("Broken"));
  EXPECT_EQ(InterfaceTranslation().LocalizedCaption(0), "&File");
  EXPECT_EQ(InterfaceTranslation().LocalizedCaption(26), "Cancel");

  Settings().interfaceLanguage = "x";
  InterfaceTranslation().LoadInterfaceTranslation("../../escape", false, windows);
  EXPECT_FALSE(std::filesystem::exists(home.File("escape.tra")));
  EXPECT_EQ(InterfaceTranslation().LocalizedCaption(0), "&File");
}

TEST_F(InterfaceTranslationTest, SavingUnderNoneAsksForAnotherName) {
  InterfaceTranslation().SetEntry(19, "Lernen");
  boxes.inputs.push_back("Deutsch");
  ASSERT_TRUE(InterfaceTranslation().SaveInterfaceTranslation(Tra("None"), windows));
  EXPECT_EQ(boxes.Texts("MsgDialogInformation").back(), "The name \"None\" is reserved");
  EXPECT_FALSE(std::filesystem::exists(Tra("None")));
  TIniFile saved(Tra("Deutsch"));
  EXPECT_EQ(saved.ReadString("Translation", "Learn", ""), "Lernen");
  EXPECT_EQ(Settings().interfaceLanguage, "Deutsch");
  // Cancelling the new name writes nothing.
  boxes.inputs.push_back("\x1b");
  // The reserved name is recognised in capitals too, and the "\x1b" answer stands for cancelling
  // the prompt, which makes the save return false.
  EXPECT_FALSE(InterfaceTranslation().SaveInterfaceTranslation(Tra("NONE"), windows));
}

}  // namespace
}  // namespace qv
