#include "shell/user_levels.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "shell/recent_list.h"
#include "platform/ini_file.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Requests are kept as text in the order they come. ReloadInterfaceLanguage is the exception: it
// leaves no entry, so it is missing from the compared sequences, and it throws when failInLanguage
// is set.
struct TRecordingLevelWindows final : TLevelWindows {
  std::vector<std::string> calls;
  bool failInLanguage = false;
  void CloseBrowsers() override { calls.push_back("CloseBrowsers"); }
  // The answer true tells the caller that the lock was obtained.
  bool LockElementWindow() override {
    calls.push_back("Lock");
    return true;
  }
  void UnlockElementWindow() override { calls.push_back("Unlock"); }
  void SaveLayout(const char* name) override { calls.push_back(std::string("SaveLayout ") + name); }
  void RestoreElementWindowMenu() override { calls.push_back("RestoreElementWindowMenu"); }
  void LockWindowUpdates() override { calls.push_back("LockUpdates"); }
  void UnlockWindowUpdates() override { calls.push_back("UnlockUpdates"); }
  void HideUndockedToolbars() override { calls.push_back("HideUndockedToolbars"); }
  void HideToolbarDock() override { calls.push_back("HideToolbarDock"); }
  void MinimizeSideWindows() override { calls.push_back("MinimizeSideWindows"); }
  void ReloadInterfaceLanguage() override {
    if (failInLanguage) throw std::runtime_error("no language");
  }
  void ShowStatusBar(bool levelAllows) override { calls.push_back(levelAllows ? "StatusBar on" : "StatusBar off"); }
  void MenusByLevel() override { calls.push_back("MenusByLevel"); }
  // Looks for the whole text at any position; tests that care about the order compare calls
  // itself.
  bool Called(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

// The constructor saves both values before the test body changes them, and the destructor writes
// them back directly instead of through SetLevel, so restoring makes no window calls.
struct UserLevels : ::testing::Test {
  UserLevels() : savedLevel(Settings().level), savedAccess(AccessMode()) {}
  ~UserLevels() override {
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  TRecordingLevelWindows windows;
  test::TRecordingBoxes boxes;
};

TEST(UserLevelOrder, NextAndPreviousWrapAround) {
  // Both tables are indexed by the current level: after 3 comes 0, and before 0 comes 3.
  const std::uint8_t next[] = {1, 2, 3, 0};
  const std::uint8_t prev[] = {3, 0, 1, 2};
  for (std::uint8_t l = 0; l <= 3; ++l) {
    EXPECT_EQ(NextLevel(l), next[l]);
    EXPECT_EQ(PrevLevel(l), prev[l]);
  }
}

TEST_F(UserLevels, SameLevelDoesNothing) {
  StoreLevel(2);
  // The null pointer means that no collection is open.
  SetLevel(2, windows, nullptr);
  EXPECT_TRUE(windows.calls.empty());
}

TEST_F(UserLevels, BeginnerHidesTheDockAndMinimizesTheSideWindows) {
  StoreLevel(2);
  SetLevel(0, windows, nullptr);
  EXPECT_EQ(Level(), 0);
  // The whole sequence is compared, so the order counts: "Last used" is saved before the toolbars
  // and side windows are touched and thus can hold the arrangement from before the switch. The
  // element window's lock is taken first and also released first.
  EXPECT_EQ(windows.calls,
            (std::vector<std::string>{"CloseBrowsers", "Lock", "SaveLayout Last used", "LockUpdates",
                                      "HideUndockedToolbars", "HideToolbarDock", "MinimizeSideWindows",
                                      "StatusBar off", "MenusByLevel", "Unlock", "UnlockUpdates"}));
}

// The level the user switches to is in the settings file when the switch returns, not
// only when the program ends.
TEST_F(UserLevels, TheChosenLevelIsOnDiskAtOnce) {
  // The temporary home must exist before OpenSettingsFile, so that the file is opened there.
  test::TTempHome home;
  OpenSettingsFile();
  Settings().level = ulBasic;
  // Each level differs from the one before it, starting from Basic; a repeated level would do
  // nothing and prove nothing.
  for (const std::uint8_t level : {ulProfessional, ulBeginner, ulBasic}) {
    SetLevel(level, windows, nullptr);
    // A new TIniFile reads what is on disk rather than the settings in memory, and the default -1
    // matches no level if the key is absent.
    EXPECT_EQ(TIniFile(SettingsFilePath()).ReadInteger("Quelvaron", "Level", -1), level);
  }
}

// The File menu's recent collections follow the level at once.
TEST_F(UserLevels, TheRecentCollectionsLeaveTheMenuAtBeginnerAndComeBack) {
  std::vector<TPickListItem> shown;
  InstallPickListMenu([&](const std::vector<TPickListItem>& items) { shown = items; });
  for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{2}}) {
    // Emptied in each round, so that items found later come from this round and not the previous
    // one.
    shown.clear();
    // Starts from the other level, 2 before a switch to 0 and 0 before a switch to 2, so that
    // SetLevel has a change to make.
    StoreLevel(level == 0 ? 2 : 0);
    SetLevel(level, windows, nullptr);
    ASSERT_FALSE(shown.empty()) << int(level);
    for (const TPickListItem& item : shown) {
      // Items without a caption are passed over, since a place with no collection stays hidden at
      // higher levels too.
      if (!item.caption.empty()) { EXPECT_EQ(item.visible, level != 0) << item.caption; }
    }
  }
  // The callback refers to the local list shown, so it must be removed before that list goes out
  // of scope.
  InstallPickListMenu(nullptr);
}

TEST_F(UserLevels, ProfessionalFromBelowGrantsFullAccessLeavingItKeepsTheMode) {
  StoreLevel(2);
  SetAccessMode(amLearn);
  SetLevel(3, windows, nullptr);
  EXPECT_EQ(AccessMode(), amFull);
  EXPECT_TRUE(windows.Called("RestoreElementWindowMenu"));
  // The switch to 3 has just granted full access, so the mode is lowered again to show that going
  // down to 2 leaves it alone.
  SetAccessMode(amLearn);
  SetLevel(2, windows, nullptr);
  EXPECT_EQ(AccessMode(), amLearn);
}

TEST_F(UserLevels, MiddleFromBasicHidesUndockedToolbarsOnly) {
  StoreLevel(1);
  SetLevel(2, windows, nullptr);
  EXPECT_TRUE(windows.Called("HideUndockedToolbars"));
  // The dock stays here, unlike in the switch to Beginner, which hides both.
  EXPECT_FALSE(windows.Called("HideToolbarDock"));
  EXPECT_TRUE(windows.Called("StatusBar on"));
}

TEST_F(UserLevels, FailureIsReportedAndTheLocksAreReleased) {
  StoreLevel(0);
  // The exception comes from ReloadInterfaceLanguage, in the middle of the switch; SetLevel must
  // catch it, show one box and still release both locks.
  windows.failInLanguage = true;
  SetLevel(1, windows, nullptr);
  EXPECT_EQ(Level(), 1);  // changed before the failing step
  ASSERT_EQ(boxes.shown.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves the rest open.
  EXPECT_EQ(boxes.shown[0].text.rfind("Cannot set level", 0), 0u);
  EXPECT_TRUE(windows.Called("Unlock"));
  EXPECT_TRUE(windows.Called("UnlockUpdates"));
}

// The open collection's own level wins over the program's at its next open, so a switch
// reaches the collection's options file at once, not only when the collection closes.
TEST_F(UserLevels, TheOpenCollectionsLevelIsOnDiskWhenTheSwitchReturns) {
  test::TTempHome home;
  TDatabase db;
  db.SetSilentCreate(true);
  std::string path = home.File("levels.Kno");
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  db.WriteCollectionOptions();
  const std::string options = db.CollectionFile("collection.ini");
  // Set after the opening, because a collection's own level takes effect when it opens. From 3,
  // the switches to 1 and then 2 are both real changes.
  StoreLevel(3);
  for (const std::uint8_t level : {std::uint8_t{1}, std::uint8_t{2}}) {
    SetLevel(level, windows, &db);
    // Read while the collection is still open, so the value cannot come from the writing done at
    // its close.
    EXPECT_EQ(TIniFile(options).ReadInteger("Access", "Level", -1), level);
  }
  db.CloseCollection();
}

}  // namespace
}  // namespace qv
