// Choosing registry files: where the choice starts and what it remembers.
#include "collection/registry_file_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/file_choosing.h"
#include "support/recording_boxes.h"
#include "support/scripted_chooser.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using test::TScriptedChooser;

class RegistryFileChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
  }
  void TearDown() override { db.CloseCollection(); }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
};

TEST_F(RegistryFileChoiceTest, AnImageChoiceStartsInTheImageFolderAndRemembersWhereItEnded) {
  TScriptedChooser chooser;
  // No image folder stored: the collection's folder.
  chooser.files = {"/pictures/cat.png", ""};
  EXPECT_EQ(ChooseRegistryFile(db, "", 4, true), "/pictures/cat.png");
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].startFolder, db.CollectionPath());
  EXPECT_EQ(chooser.requests[0].kind, fkGraphic);
  EXPECT_TRUE(chooser.requests[0].mustExist);
  EXPECT_EQ(CollectionOptions().pathImage, "/pictures");
  // The next one starts there; a cancel stores nothing.
  EXPECT_EQ(ChooseRegistryFile(db, "", 4, true), "");
  EXPECT_EQ(chooser.requests[1].startFolder, "/pictures");
  EXPECT_EQ(CollectionOptions().pathImage, "/pictures");
  // A path given starts in its own folder, with its name shown.
  chooser.files = {"/music/bell.mp3"};
  EXPECT_EQ(ChooseRegistryFile(db, "/sounds/old.wav", 5, true), "/music/bell.mp3");
  EXPECT_EQ(chooser.requests[2].startFolder, "/sounds");
  EXPECT_EQ(chooser.requests[2].name, "/sounds/old.wav");
  EXPECT_EQ(chooser.requests[2].kind, fkSound);
  EXPECT_EQ(DefaultPathForKind(db, 5), "/music");
}

TEST_F(RegistryFileChoiceTest, KindsWithoutAFolderOfTheirOwnUseTheCollectionsFolder) {
  SetDefaultPathForKind(db, 3, "/lexicon");  // the lexicon keeps no folder
  EXPECT_EQ(DefaultPathForKind(db, 3), db.CollectionPath());
  SetDefaultPathForKind(db, 6, "");  // an empty folder is ignored
  EXPECT_EQ(DefaultPathForKind(db, 6), db.CollectionPath());
  SetDefaultPathForKind(db, 6, "/videos");
  EXPECT_EQ(DefaultPathForKind(db, 6), "/videos");
}

TEST_F(RegistryFileChoiceTest, SeveralFilesNeedAList) {
  TScriptedChooser chooser;
  EXPECT_FALSE(GetMultiFiles(db, "/x", 1, nullptr));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "ReturnList=nil at GetMultiFiles");
  std::vector<std::string> list;
  chooser.files = {"/texts/a.txt"};
  EXPECT_TRUE(GetMultiFiles(db, "/texts", 1, &list));
  EXPECT_EQ(list, std::vector<std::string>{"/texts/a.txt"});
  EXPECT_TRUE(chooser.requests[0].multiple);
}

// A new subset file is named in the collection's subsets folder, made when missing, under
// its own caption.
TEST_F(RegistryFileChoiceTest, ASubsetFileIsNamedInTheSubsetsFolder) {
  TScriptedChooser chooser;
  const std::string folder = db.CollectionPath() + "/subsets";
  std::filesystem::remove_all(folder);
  chooser.files = {folder + "/mine.sub"};
  EXPECT_EQ(ChooseSubsetFileName(db), folder + "/mine.sub");
  ASSERT_EQ(chooser.requests.size(), 1u);
  const TFileRequest& r = chooser.requests[0];
  EXPECT_EQ(r.startFolder, folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(r.name, "Noname.sub");
  EXPECT_EQ(r.title, "Name for a subset of elements");
  EXPECT_EQ(r.kind, fkSubset);
  EXPECT_FALSE(r.mustExist);
  EXPECT_EQ(ChooseSubsetFileName(db), "") << "cancelled";
}

// An export's file: ".txt" goes on a name without a dot; a missing folder is offered to be
// made, and the choice goes on whatever the answer.
TEST_F(RegistryFileChoiceTest, AnExportFileGetsTxtAndItsFolderIsOfferedToBeMade) {
  const struct {
    const char* proposed;
    const char* name;
    int answer;  // to "Create folder?"
  } cases[] = {{"Workload Data", "Workload Data.txt", idYes}, {"study.xml", "study.xml", idNo}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    TScriptedChooser chooser;
    const std::string folder = home.File(std::string("out ") + c.proposed);
    boxes.shown.clear();
    boxes.answers = {c.answer};
    chooser.files = {folder + "/x.txt"};
    EXPECT_EQ(ChooseExportFile(folder, c.proposed), folder + "/x.txt");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Create folder?\r\n" + folder);
    EXPECT_EQ(std::filesystem::is_directory(folder), c.answer == idYes);
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].name, c.name);
    EXPECT_EQ(chooser.requests[0].startFolder, folder);
    EXPECT_FALSE(chooser.requests[0].mustExist);
    // The folder there now asks nothing.
    if (c.answer == idYes) {
      boxes.shown.clear();
      ChooseExportFile(folder, c.proposed);
      EXPECT_TRUE(boxes.shown.empty());
    }
  }
}

}  // namespace
}  // namespace qv
