// The localization table: its file choices, deleting the language's file and an OK whose
// file cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "shell/forms/translation_windows.h"
#include "shell/interface_translation.h"
#include "support/recording_boxes.h"
#include "support/scripted_chooser.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TQuietWindows final : public TInterfaceTranslationWindows {
 public:
  void ApplyInterfaceTranslation() override {}
  void HintsOff() override {}
};

struct TranslationTableTest : ::testing::Test {
  TranslationTableTest() : savedLanguage(Settings().interfaceLanguage), savedLevel(Settings().level) {
    fs::create_directories(ProgramFolder() + "/translat");
    Settings().level = 0;
    SetInterfaceLanguage("Polski", true, true, windows);
    boxes.shown.clear();  // the new file's notice
  }
  ~TranslationTableTest() override {
    Settings().interfaceLanguage = savedLanguage;
    Settings().level = savedLevel;
    InterfaceTranslation().ResetLocalizedCaptions(windows);
  }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TScriptedChooser chooser;
  TQuietWindows windows;
  std::string savedLanguage;
  std::uint8_t savedLevel;
};

// Import and Export choose a translation table in the translation folder under their own
// titles; an exported name without an extension gets ".TRA".
TEST_F(TranslationTableTest, ImportAndExportChooseTranslationTables) {
  TTranslationTable table(windows, nullptr);
  chooser.files = {"", home.File("copy")};
  table.ImportClick();
  table.ExportClick();
  ASSERT_EQ(chooser.requests.size(), 2u);
  const struct {
    const char* title;
    std::string name;
    bool mustExist;
  } expected[] = {{"Load translation table", "*.TRA", true}, {"Save translation table", "Polski", false}};
  for (std::size_t i = 0; i < 2; ++i) {
    const TFileRequest& r = chooser.requests[i];
    EXPECT_EQ(r.title, expected[i].title);
    EXPECT_EQ(r.filter, "Translation|*.TRA");
    EXPECT_EQ(r.name, expected[i].name);
    EXPECT_EQ(r.mustExist, expected[i].mustExist);
    EXPECT_EQ(fs::path(r.startFolder), fs::path(ProgramFolder() + "/translat"));
  }
  EXPECT_TRUE(fs::exists(home.File("copy.TRA")));
}

// Delete asks Yes or No: No keeps the file, Yes deletes it and leaves the interface
// untranslated, and the options dialog hears of it.
TEST_F(TranslationTableTest, DeleteAsksYesOrNo) {
  const std::string file = TranslationFilePath("Polski");
  ASSERT_TRUE(fs::exists(file));
  TTranslationTable table(windows, nullptr);
  int changed = 0;
  table.languagesChanged = [&] { ++changed; };
  boxes.answers = {idNo, idYes};
  table.DeleteClick();
  EXPECT_TRUE(fs::exists(file));
  table.DeleteClick();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(boxes.Texts("MsgDialogYesNo"), std::vector<std::string>(2, "Do you want to delete " + file));
  EXPECT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(UpperCase(Settings().interfaceLanguage), "NONE");
  EXPECT_EQ(changed, 1);
}

// An OK whose file cannot be written says so and leaves the table open.
TEST_F(TranslationTableTest, AnOKThatCannotSaveKeepsTheTableOpen) {
  const std::string file = TranslationFilePath("Polski");
  fs::remove(file);
  fs::create_directories(file);  // a folder where the file should be
  TTranslationTable table(windows, nullptr);
  table.OKClick();
  EXPECT_NE(table.result(), QDialog::Accepted);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find(file), std::string::npos) << boxes.shown[0].text;
}

}  // namespace
}  // namespace qv
