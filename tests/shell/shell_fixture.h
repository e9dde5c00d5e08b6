// A program shell on a temporary program folder, with windows that record what they are
// asked and a desktop that records the addresses it opens.
#pragma once

#include "support/recording_desktop.h"
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/desktop.h"
#include "foundation/reporting.h"
#include "registries/registry.h"
#include "shell/collection_password.h"
#include "shell/program_shell.h"
#include "shell/recent_list.h"
#include "foundation/settings.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

// Actions append their text, arguments included, to calls in the order they arrive, so a test can
// compare both what was asked and when. Questions leave no entry and answer from the public
// fields, which a test sets beforehand.
class TRecordingWindows final : public TShellWindows {
 public:
  void RegisterFileAssociation() override { calls.push_back("RegisterFileAssociation"); }
  void PostShowTip() override { calls.push_back("PostShowTip"); }
  void StartTimer() override { calls.push_back("StartTimer"); }
  void HideToolbarDock() override { calls.push_back("HideToolbarDock"); }
  void PostCollectionOpened() override { calls.push_back("PostCollectionOpened"); }
  void PostDateWarning() override { calls.push_back("PostDateWarning"); }
  // The range becomes part of the text: 3 and 7 are recorded as "SetBrowserRange 3..7".
  void SetBrowserRange(std::int32_t first, std::int32_t last) override {
    calls.push_back("SetBrowserRange " + std::to_string(first) + ".." + std::to_string(last));
  }
  // The value is not cleared by taking it, so repeated calls give the same element until the test
  // changes historyElement.
  std::int32_t TakeNewestHistoryElement() override { return historyElement; }
  void GoToElement(std::int32_t n) override { calls.push_back("GoToElement " + std::to_string(n)); }
  void SetSynchButton(bool down) override { calls.push_back(down ? "Synch down" : "Synch up"); }
  std::int32_t DisplayedElement() override { return 0; }
  void SaveLayout(const std::string& name) override { calls.push_back("SaveLayout " + name); }
  void CloseChildWindows() override { calls.push_back("CloseChildWindows"); }
  bool OptionsDialogOpen() override { return optionsOpen; }
  // Clearing optionsOpen makes the next OptionsDialogOpen answer false, as after a real close.
  void CloseOptionsDialog() override {
    calls.push_back("CloseOptionsDialog");
    optionsOpen = false;
  }
  bool PlanWindowOpen() override { return planOpen; }
  // The request is recorded whether or not it succeeds. With planCloses false the window refuses:
  // the result is false and PlanWindowOpen answers true afterwards.
  bool ClosePlanWindow() override {
    calls.push_back("ClosePlanWindow");
    planOpen = !planCloses;
    return planCloses;
  }
  // The entry is made before the hook runs, so whatever onCommit causes to be recorded comes after
  // it.
  void CommitPendingRepetition() override {
    calls.push_back("CommitPendingRepetition");
    if (onCommit) onCommit();
  }
  void FreeElementWindow(bool discard) override { calls.push_back(discard ? "DiscardElementWindow" : "FreeElementWindow"); }
  void Halt() override { calls.push_back("Halt"); }
  // With no runRepair set the request is still recorded and the answer is false.
  bool RunRepair() override {
    calls.push_back("RunRepair");
    return runRepair ? runRepair() : false;
  }
  void MinimizeForRepair() override { calls.push_back("MinimizeForRepair"); }
  void RestoreAfterRepair() override { calls.push_back("RestoreAfterRepair"); }
  // What the repair command does (the main window shows its dialog first); nothing by default.
  std::function<bool()> runRepair;

  // Compares whole texts, arguments included: Count("GoToElement") does not find "GoToElement 5".
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

  std::vector<std::string> calls;
  std::int32_t historyElement = 0;
  bool optionsOpen = false;
  bool planOpen = false;
  bool planCloses = true;
  std::function<void()> onCommit;  // what committing the pending grade does
};


// Settings, collection options, access mode and the password skip are shared by the whole process,
// so they are put back around each test, while the members below are built anew. A derived fixture
// with its own SetUp must call this one first, as otherwise it starts with what an earlier test
// left.
class ShellTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings() = TProgramSettings{};
    CollectionOptions() = TCollectionOptions{};
    SetAccessMode(amFull);
    SkipPasswordOnce(false);
  }
  // An open collection is closed first, while its options are still in force and the temporary
  // folder still exists; the members are destroyed only after TearDown.
  void TearDown() override {
    if (shell.HasDatabase()) shell.Database().CloseCollection();
    Settings() = TProgramSettings{};
    SkipPasswordOnce(false);
    SetAccessMode(amFull);
  }

  // Makes a collection at home/<name>.Kno holding a title (so that its files pass the
  // check of an open) and leaves it closed.
  std::string MakeCollection(const std::string& name) {
    std::string path = home.File(name + ".Kno");
    TDatabase db;
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    // An ASSERT cannot stand here, because it returns without a value and this function returns a
    // string. The check therefore only reports, and the next line tests again before using the
    // registry.
    EXPECT_TRUE(db.CollectionOpen()) << name;
    if (db.CollectionOpen()) db.GetRegistry(1)->AddText(u"A title");
    db.CloseCollection();
    // The result has no extension: "Study" makes Study.Kno but returns the path ending in "Study",
    // the form in which the recent list keeps its entries.
    return home.File(name);
  }
  // The recent list as stored, key by key ("" for an empty key).
  std::vector<std::string> StoredList() {
    // Only empty keys at the end are cut off. Gaps inside stay visible: keys "/c/A", "", "/c/B"
    // followed by empty ones give three strings, so a test can tell a closed gap from an open one.
    std::vector<std::string> keys;
    for (int i = 1; i <= kPickListSize; ++i) keys.push_back(SettingsFile().ReadString("Systems", "System" + std::to_string(i), ""));
    while (!keys.empty() && keys.back().empty()) keys.pop_back();
    return keys;
  }
  // Erasing the section first keeps the tail of a longer earlier list from surviving. Entries are
  // written as given, gaps and repeats included, so a damaged list can be set up; index 0 goes to
  // "System1".
  void SetStoredList(const std::vector<std::string>& entries) {
    SettingsFile().EraseSection("Systems");
    for (std::size_t i = 0; i < entries.size(); ++i)
      SettingsFile().WriteString("Systems", "System" + std::to_string(i + 1), entries[i]);
  }
  // The ordinary end: close query, close, destroy.
  void ShutDown() {
    // A refused query ends only this function, before Close and Destroy; the calling test goes on
    // with the failure recorded.
    ASSERT_TRUE(shell.CloseQuery());
    shell.Close();
    shell.Destroy();
  }

  // The order of these members matters: shell receives the address of windows and, being declared
  // last, is destroyed first, while the windows, boxes and folder it may use still exist.
  TTempHome home;
  TRecordingBoxes boxes;
  TRecordingDesktop desktop;
  TRecordingWindows windows;
  TProgramShell shell{&windows};
};

}  // namespace qv::test
