// Choosing registry files: where the choice starts and what it remembers.
#include "collection/registry_file_choice.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
