// Start-up, the opening and closing of collections and shut-down: the first start makes
// the default collection silently, command-line arguments, the fall-back through the
// recent list, the default collection that cannot be had, passwords, the date warning
// and what reaches the settings file at the end.
#include "shell/program_shell.h"

#include <sys/stat.h>

#include <deque>
#include <map>

#include <cerrno>

#include "foundation/clock.h"
#include "foundation/queue.h"
#include "platform/contained_files.h"
#include "shell_fixture.h"
#include "support/file_size_limit.h"
#include "support/fixed_sources.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class ProgramShellTest : public test::ShellTestBase {
 protected:
  std::string OpenPath() { return shell.Database().CollectionOpen() ? shell.Database().KnoPath() : ""; }
  // The last run ended in a fatal error while the collection was open (or being opened).
  void RecordFatalEnd(const std::string& collection) {
    SettingsFile().WriteString("Termination", "Error", "1");
    SettingsFile().WriteString("Termination", "Message", "KNO file is damaged!");
    SettingsFile().WriteString("Termination", "Collection", collection);
  }
};

TEST_F(ProgramShellTest, FirstStartCreatesTheDefaultCollectionSilentlyAndReopensIt) {
  shell.Create();
  shell.StartUp({});
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_EQ(OpenPath(), DefaultCollectionPath());
  EXPECT_TRUE(fs::is_regular_file(home.File("systems/ABC of Quelvaron 2006.Kno")));
  EXPECT_FALSE(shell.StartingUp());
  EXPECT_EQ(SettingsFile().ReadString("Termination", "Collection", ""), DefaultCollectionPath());
  EXPECT_EQ(windows.calls, (Strings{"RegisterFileAssociation", "SetBrowserRange 1..1", "PostCollectionOpened",
                                    "PostShowTip", "StartTimer", "HideToolbarDock"}));
  // The open collection heads the recent list from the moment it opens.
  EXPECT_EQ(ReadPickList(), Strings{home.File("systems/ABC of Quelvaron 2006")});

  // In use, the collection gets texts; their registry files are part of the check an
  // open makes.
  ASSERT_GT(shell.Database().GetRegistry(1)->AddText(u"First"), 0);
  Settings().level = 2;
  ShutDown();
  EXPECT_FALSE(shell.HasDatabase());
  EXPECT_EQ(windows.Count("CommitPendingRepetition"), 1);
  EXPECT_EQ(windows.Count("SaveLayout Last used"), 1);
  EXPECT_EQ(windows.Count("FreeElementWindow"), 1);
  // The settings reach the file; the closed collection heads the recent list.
  TIniFile written(SettingsFilePath());
  EXPECT_EQ(written.ReadInteger("Quelvaron", "Level", -1), 2);
  EXPECT_EQ(written.ReadString("Systems", "System1", ""), home.File("systems/ABC of Quelvaron 2006"));

  // The next start opens it again from the recent list, without a question.
  Settings() = TProgramSettings{};
  test::TRecordingWindows again;
  TProgramShell second(&again);
  second.Create();
  second.StartUp({});
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  ASSERT_TRUE(second.Database().CollectionOpen());
  EXPECT_EQ(second.Database().KnoPath(), DefaultCollectionPath());
  second.Database().CloseCollection();
}

TEST_F(ProgramShellTest, StartAfterAFatalErrorDoesNotOpenThatCollectionByItself) {
  const std::string a = MakeCollection("A"), b = MakeCollection("B");
  shell.Create();
  SetStoredList({b, a});
  RecordFatalEnd(b + ".Kno");
  shell.StartUp({});
  ASSERT_FALSE(boxes.shown.empty());
  const std::string report = boxes.shown.front().text;
  EXPECT_NE(report.find("Collection: " + b + ".Kno\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Next collection to open: " + a + "\r\n"), std::string::npos) << report;
  EXPECT_EQ(OpenPath(), a + ".Kno");
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancelDefaultNo"), 0);
  // B stays in the list for the user to choose, behind A; the start after this one is an
  // ordinary one.
  EXPECT_EQ(ReadPickList(), (Strings{a, b}));
}

// When the collection of the fatal error is the only one the user has, the start asks
// whether to open it again (default No): No and Esc open the default collection in its
// place, Yes opens it, whether the error came while it was open (it heads the recent list)
// or while it was being opened (it left the list).
TEST_F(ProgramShellTest, StartAfterAFatalErrorInTheOnlyCollectionAsksWhetherToOpenItAgain) {
  const std::string b = MakeCollection("B");
  struct Case {
    Strings list;
    int answer;
    bool reopened;
  };
  const Case cases[] = {{{b}, idNo, false}, {{b}, idCancel, false}, {{b}, idYes, true}, {{}, idYes, true}};
  for (const Case& c : cases) {
    boxes.shown.clear();
    boxes.answers = {c.answer};
    test::TRecordingWindows calls;
    TProgramShell start(&calls);
    start.Create();
    SetStoredList(c.list);
    RecordFatalEnd(b + ".Kno");
    start.StartUp({});
    const Strings asked = boxes.Texts("MsgDialogYesNoCancelDefaultNo");
    ASSERT_EQ(asked.size(), 1u) << boxes.LastText();
    EXPECT_EQ(asked[0], "Open the collection again?\r\nCollection: " + b + ".Kno\r\nThe same error may happen again");
    ASSERT_TRUE(start.Database().CollectionOpen()) << c.answer;
    EXPECT_EQ(start.Database().KnoPath(), c.reopened ? b + ".Kno" : DefaultCollectionPath()) << c.answer;
    start.Database().CloseCollection();
  }
}

TEST_F(ProgramShellTest, MissingCollectionOnTheCommandLineIsReportedNotCreated) {
  const std::string missing = home.File("elsewhere/Missing.Kno");
  shell.Create();
  shell.StartUp({missing});
  EXPECT_EQ(boxes.Texts("MsgDialogError"), Strings{"Collection " + missing + " does not exist"});
  EXPECT_FALSE(fs::exists(home.File("elsewhere")));
  // The program goes on with the default collection.
  EXPECT_EQ(OpenPath(), DefaultCollectionPath());
  EXPECT_EQ(ReadPickList(), Strings{home.File("systems/ABC of Quelvaron 2006")});
}

TEST_F(ProgramShellTest, CollectionOnTheCommandLineOpensInPlaceOfTheRecentOne) {
  const std::string a = MakeCollection("A"), b = MakeCollection("B");
  shell.Create();
  SetStoredList({a});
  shell.StartUp({b + ".Kno"});
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_EQ(OpenPath(), b + ".Kno");
  EXPECT_EQ(ReadPickList(), (Strings{b, a}));
}

// On a full disk at the end, the close's failed write and the settings that cannot be
// written are both said, once each.
TEST_F(ProgramShellTest, SettingsThatCannotBeWrittenAtTheEndAreSaid) {
  shell.Create();
  shell.StartUp({});
  ASSERT_TRUE(boxes.shown.empty()) << boxes.LastText();
  Settings().level = 2;
  {
    test::TFileSizeLimit full(16);
    ASSERT_TRUE(shell.CloseQuery());
    shell.Close();
    shell.Destroy();
  }
  int said = 0;
  for (const auto& box : boxes.shown) said += box.text.find("quelvaron.ini") != std::string::npos;
  EXPECT_EQ(said, 1) << boxes.LastText();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_NE(boxes.shown[0].text.find("File too large"), std::string::npos) << boxes.shown[0].text;
  EXPECT_EQ(TIniFile(SettingsFilePath()).ReadInteger("Quelvaron", "Level", -1), -1);
}

TEST_F(ProgramShellTest, AddressOnTheCommandLineGoesToTheDesktopAndTheProgramQuits) {
  for (const std::string address : {"http://example.org/Page", "HTTPS://Example.org/x?y=1"}) {
    test::TTempHome fresh;
    test::TRecordingWindows w;
    test::TRecordingDesktop d;
    TProgramShell s(&w);
    Settings() = TProgramSettings{};
    s.Create();
    const std::string settingsBefore = test::ReadBytes(SettingsFilePath());
    s.StartUp({address});
    EXPECT_EQ(d.addresses, Strings{address}) << "opened as given";
    EXPECT_EQ(w.Count("Halt"), 1);
    EXPECT_TRUE(s.QuittingWithoutSaving());
    EXPECT_FALSE(s.Database().CollectionOpen());
    EXPECT_FALSE(fs::exists(fresh.File("systems")));
    EXPECT_EQ(w.Count("PostShowTip") + w.Count("StartTimer"), 0);
    s.Destroy();  // does nothing after a quit without saving
    EXPECT_TRUE(s.HasDatabase());
    // Only the crash record was read (and cleared); no setting was written.
    const std::string settingsAfter = test::ReadBytes(SettingsFilePath());
    EXPECT_EQ(settingsAfter.find("[Application]"), std::string::npos);
    EXPECT_EQ(settingsAfter.find("[Systems]"), std::string::npos);
    EXPECT_EQ(settingsAfter.rfind(settingsBefore, 0), 0u);
  }
}

TEST_F(ProgramShellTest, CommandLineKinds) {
  const struct {
    const char* argument;
    TCommandLineKind kind;
  } cases[] = {
      {"", TCommandLineKind::None},
      {"hTtP://x.org", TCommandLineKind::Address},
      {"https://x.org", TCommandLineKind::Address},
      {"see file:///tmp/a.htm", TCommandLineKind::Address},  // anywhere in the argument
      {"/home/u/http/Study.Kno", TCommandLineKind::Collection},
      {"Study", TCommandLineKind::Collection},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyCommandLine(c.argument), c.kind) << c.argument;
}

TEST_F(ProgramShellTest, DefaultCollectionThatCannotBeHadEndsInOneQuestion) {
  // A plain file where the systems folder belongs: the default collection can be
  // neither opened nor created.
  for (const int answer : {idNo, idCancel, idYes}) {
    test::TTempHome fresh;
    test::TRecordingBoxes b;
    test::TRecordingWindows w;
    TProgramShell s(&w);
    Settings() = TProgramSettings{};
    test::WriteBytes(fresh.File("systems"), "not a folder");
    s.Create();
    b.answers = {idNo, answer};  // the obstructing file stays
    s.StartUp({});
    EXPECT_FALSE(s.Database().CollectionOpen());
    int questions = 0;
    for (const auto& box : b.shown) questions += box.text.rfind("Cannot open default collection", 0) == 0;
    EXPECT_EQ(questions, 1) << answer;
    EXPECT_EQ(w.Count("Halt"), answer == idYes ? 1 : 0);
    EXPECT_EQ(s.QuittingWithoutSaving(), answer == idYes);
  }
}

TEST_F(ProgramShellTest, DeclinedCreationOfTheDefaultAfterStartUpEndsInOneQuestion) {
  shell.Create();
  // Not at start-up: the missing default collection is offered for creation; declined,
  // then the offer to quit declined.
  boxes.answers = {idNo, idNo};
  shell.OpenMostRecentCollection();
  EXPECT_FALSE(shell.Database().CollectionOpen());
  const Strings asked = boxes.Texts("MsgDialogYesNo");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Do you want to create it?"), std::string::npos);
  ASSERT_EQ(boxes.Texts("MsgDialogYesNoCancel").size(), 1u);
  EXPECT_EQ(boxes.Texts("MsgDialogYesNoCancel")[0].rfind("Cannot open default collection\r\nCollection: ", 0), 0u);
  EXPECT_FALSE(fs::exists(home.File("systems/ABC of Quelvaron 2006.Kno")));
}

TEST_F(ProgramShellTest, FailedRecentEntriesLeaveTheListAndTheNextOneOpens) {
  const std::string a = MakeCollection("A"), b = MakeCollection("B");
  shell.Create();
  const std::string gone = home.File("Gone");
  SetStoredList({gone, a, b});
  shell.StartUp({});
  EXPECT_EQ(OpenPath(), a + ".Kno");
  EXPECT_EQ(ReadPickList(), (Strings{a, b}));
  EXPECT_EQ(boxes.Texts("MsgDialogError"), Strings{"Collection " + gone + ".Kno does not exist"});
  EXPECT_FALSE(fs::exists(gone + ".Kno"));

  // After start-up a failed open (creation declined) also falls back to the newest entry.
  std::string missing = home.File("Other.Kno");
  boxes.answers = {idNo};
  EXPECT_TRUE(shell.SwitchCollection(missing, true));
  EXPECT_EQ(OpenPath(), a + ".Kno");  // A was closed, went to the list and came back
  EXPECT_EQ(ReadPickList(), (Strings{a, b}));
}

TEST_F(ProgramShellTest, RefusedUpgradeOfAnOlderFormatEndsTheProgramUnsaved) {
  const std::string a = MakeCollection("A");
  std::string header = test::ReadBytes(a + ".Kno");
  header[12] = 8;  // the format version
  test::WriteBytes(a + ".Kno", header);
  shell.Create();
  for (const std::deque<int>& answers : {std::deque<int>{idNo}, std::deque<int>{idCancel}}) {
    SCOPED_TRACE(answers.front());
    windows.calls.clear();
    boxes.answers = answers;
    std::string path = a + ".Kno";
    shell.SwitchCollection(path, false);
    EXPECT_FALSE(shell.Database().CollectionOpen());
    EXPECT_EQ(windows.Count("Halt"), 1);
    EXPECT_TRUE(shell.QuittingWithoutSaving());
    EXPECT_EQ(test::ReadBytes(a + ".Kno"), header);
  }
  EXPECT_EQ(boxes.Texts("MsgDialogYesNo").at(0).rfind("Old collection format detected!", 0), 0u);
}

TEST_F(ProgramShellTest, ReadOnlySettingsDoNotLoopOverAFailedEntry) {
  const std::string a = MakeCollection("A");
  shell.Create();
  SetStoredList({home.File("Gone"), a});
  ASSERT_EQ(::chmod(SettingsFilePath().c_str(), 0444), 0);
  shell.Create();
  ASSERT_TRUE(SettingsReadOnly());
  const std::string before = test::ReadBytes(SettingsFilePath());
  shell.StartUp({});
  EXPECT_EQ(OpenPath(), a + ".Kno");
  EXPECT_EQ(ReadPickList(), (Strings{home.File("Gone"), a}));
  ShutDown();
  EXPECT_EQ(test::ReadBytes(SettingsFilePath()), before);
  ::chmod(SettingsFilePath().c_str(), 0644);
}

TEST_F(ProgramShellTest, TheOpenCollectionHeadsTheRecentListAndOpensAgainAfterAKill) {
  const std::string a = MakeCollection("A"), b = MakeCollection("B"), c = MakeCollection("C");
  shell.Create();
  SetStoredList({a, b, c});
  shell.StartUp({});
  ASSERT_EQ(OpenPath(), a + ".Kno");
  EXPECT_EQ(ReadPickList(), (Strings{a, b, c}));
  std::string path = c + ".Kno";
  EXPECT_TRUE(shell.SwitchCollection(path, true));
  EXPECT_EQ(OpenPath(), c + ".Kno");
  EXPECT_EQ(ReadPickList(), (Strings{c, a, b}));
  // The open collection again, in another case and without extension: nothing happens.
  windows.calls.clear();
  std::string same = home.File("c");
  EXPECT_FALSE(shell.SwitchCollection(same, true));
  EXPECT_TRUE(windows.calls.empty());
  EXPECT_EQ(ReadPickList(), (Strings{c, a, b}));

  // The program is killed with C open (nothing closes it): the next start opens C again,
  // not the collection used before it.
  shell.Database().CloseCollection();
  Settings() = TProgramSettings{};
  test::TRecordingWindows again;
  TProgramShell next(&again);
  next.Create();
  next.StartUp({});
  ASSERT_TRUE(next.Database().CollectionOpen());
  EXPECT_EQ(next.Database().KnoPath(), c + ".Kno");
  next.Database().CloseCollection();
}

TEST_F(ProgramShellTest, PasswordGuardsTheOpen) {
  const std::string a = MakeCollection("A"), locked = MakeCollection("Locked");
  {
    TDatabase db;
    std::string path = locked + ".Kno";
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen());
    SetCollectionPassword(db, "secret");
    db.CloseCollection();
  }
  shell.Create();
  SetStoredList({a});
  // Every file of the locked collection, and its element file made damaged: the damage
  // question would come at once after the password.
  const std::string elements = locked + "/info/elinfo.dat";
  const std::string records = test::ReadBytes(elements);
  test::WriteBytes(elements, records + "xyz");
  const auto files = [&] {
    std::map<std::string, std::string> found{{".Kno", test::ReadBytes(locked + ".Kno")}};
    for (const auto& entry : fs::recursive_directory_iterator(locked))
      if (entry.is_regular_file()) found[entry.path().string()] = test::ReadBytes(entry.path().string());
    return found;
  };
  const auto before = files();
  // A wrong entry is warned about and asked again; Cancel refuses the collection, which
  // leaves the list while the next recent one opens.
  boxes.inputs = {"wrong", "\x1b"};
  std::string path = locked + ".Kno";
  shell.SwitchCollection(path, true);
  EXPECT_EQ(OpenPath(), a + ".Kno");
  // The password is the first thing the open asks, and its refusal leaves the collection
  // as it was.
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.shown.front().kind, "InputQuery") << boxes.shown.front().text;
  EXPECT_TRUE(files() == before) << "the refused collection was written";
  test::WriteBytes(elements, records);
  // The wrong entry's warning only: the collection opened instead says itself which one
  // it is, and no box follows.
  EXPECT_EQ(boxes.Texts("MsgDialogInformation").size() + boxes.Texts("MsgDialogError").size() +
                boxes.Texts("MsgDialogWarning").size(),
            1u)
      << boxes.LastText();

  boxes.inputs = {"secret"};
  path = locked + ".Kno";
  shell.SwitchCollection(path, true);
  EXPECT_EQ(OpenPath(), locked + ".Kno");
  EXPECT_EQ(CollectionPassword(shell.Database()), "secret");

  // The one-time skip opens without a prompt, once.
  path = a + ".Kno";
  shell.SwitchCollection(path, true);
  boxes.inputs.clear();
  SkipPasswordOnce(true);
  path = locked + ".Kno";
  shell.SwitchCollection(path, true);
  EXPECT_EQ(OpenPath(), locked + ".Kno");
  EXPECT_FALSE(PasswordSkipSet());
}

TEST_F(ProgramShellTest, PasswordEntriesAndScrambling) {
  const struct {
    const char* entry;
    const char* expected;
    bool accepted;
  } cases[] = {
      {"abc", "abc", true},
      {"abd", "abc", false},
      {"abcdefghij", "abcdefghij", true},
      {"abcdefghijKLM", "abcdefghij", true},  // a longer password cut to 10 in the header
      {"abcdefghi", "abcdefghij", false},
      {"abcdefghijkl", "abc", false},  // a short password is not a prefix
  };
  for (const auto& c : cases) EXPECT_EQ(PasswordAccepted(c.entry, c.expected), c.accepted) << c.entry;
  std::string text = "Pass word";
  ASSERT_TRUE(ScrambleString(text));
  EXPECT_NE(text, "Pass word");
  ASSERT_TRUE(ScrambleString(text));
  EXPECT_EQ(text, "Pass word");
  std::string huge(65536, 'x');
  EXPECT_FALSE(ScrambleString(huge));
  EXPECT_EQ(huge, std::string(65536, 'x'));
  EXPECT_EQ(AskPassword("", ""), 1);  // no password: no prompt
  EXPECT_TRUE(boxes.shown.empty());
}

// The crash record names its collection "Not known" when none was recorded and "Unknown"
// when the recorded value is empty; a missing message is "Not recorded".
TEST_F(ProgramShellTest, PreviousFatalEndIsReportedAtStartUp) {
  const struct {
    bool recorded;
    const char* collection;
    const char* message;
    const char* shownCollection;
    const char* shownError;
  } cases[] = {{true, "", "Boom", "Unknown", "Boom"}, {false, "", "Boom", "Not known", "Boom"},
               {false, "", "", "Not known", "Not recorded"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shownCollection);
    shell.Create();
    SettingsFile().EraseSection("Termination");
    SettingsFile().WriteBool("Termination", "Error", true);
    SettingsFile().WriteString("Termination", "Message", c.message);
    if (c.recorded) SettingsFile().WriteString("Termination", "Collection", c.collection);
    SetStoredList({home.File("Next")});
    boxes.shown.clear();
    boxes.answers = {};
    shell.StartUp({});
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown[0].text.rfind(std::string("There were problems with terminating the most recent session\r\n\r\n"
                                                    "Collection: ") +
                                            c.shownCollection + "\r\nNext collection to open: " + home.File("Next") +
                                            "\r\nError: " + c.shownError,
                                        0),
              0u)
        << boxes.shown[0].text;
    EXPECT_FALSE(SettingsFile().ReadBool("Termination", "Error", true));
    shell.CloseQuery();
  }
}

TEST_F(ProgramShellTest, CloseQueryWaitsForTheOptionsDialogAndThePlanWindow) {
  shell.Create();
  shell.StartUp({});
  ASSERT_TRUE(shell.Database().CollectionOpen());
  windows.optionsOpen = true;
  EXPECT_FALSE(shell.CloseQuery());
  EXPECT_EQ(windows.Count("CloseOptionsDialog"), 1);
  windows.planOpen = true;
  windows.planCloses = false;
  EXPECT_FALSE(shell.CloseQuery());
  EXPECT_TRUE(shell.Database().CollectionOpen());
  EXPECT_EQ(windows.Count("CommitPendingRepetition"), 0);
  windows.planCloses = true;
  EXPECT_TRUE(shell.CloseQuery());
  EXPECT_FALSE(shell.Database().CollectionOpen());
  EXPECT_EQ(windows.Count("CommitPendingRepetition"), 1);
}

// A grade whose write fails as the program ends is said before it ends: the report the
// failure queues for later would never run.
TEST_F(ProgramShellTest, AWriteThatFailsAtTheEndIsSaidBeforeTheProgramEnds) {
  shell.Create();
  shell.StartUp({});
  ASSERT_TRUE(shell.Database().CollectionOpen());
  windows.onCommit = [&] {
    FailWriteOpens(ENOSPC);
    shell.Database().AddElement(0, 1, etTopic, 0);
    FailWriteOpens(0);
  };
  boxes.shown.clear();
  EXPECT_TRUE(shell.CloseQuery());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("read-only"), std::string::npos) << boxes.shown[0].text;
}

TEST_F(ProgramShellTest, FirstElementAfterAnOpen) {
  shell.Create();
  shell.StartUp({});
  ASSERT_TRUE(shell.Database().CollectionOpen());
  for (int i = 0; i < 7; ++i) ASSERT_GT(shell.Database().AddElement(0, 1, etTopic, 0), 0);
  // An element the collection no longer has (a repair removed it) is not shown.
  const struct {
    std::int32_t defaultElement, history, shown;
  } cases[] = {{0, 0, 1}, {0, 7, 7}, {5, 7, 5}, {0, 99, 1}, {99, 7, 1}};
  for (const auto& c : cases) {
    windows.calls.clear();
    CollectionOptions().defaultElement = c.defaultElement;
    windows.historyElement = c.history;
    shell.AfterCollectionOpened();
    EXPECT_EQ(windows.Count("GoToElement " + std::to_string(c.shown)), 1) << c.defaultElement << "/" << c.history;
  }
  // The Synch button follows the collection's option.
  for (const bool synch : {false, true}) {
    windows.calls.clear();
    CollectionOptions().synchronizeContentsWithElement = synch;
    shell.AfterCollectionOpened();
    EXPECT_EQ(windows.Count(synch ? "Synch down" : "Synch up"), 1);
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

TEST_F(ProgramShellTest, DateWarning) {
  EXPECT_EQ(DateWarningHeadline(45000.2, 44989.1, "Study"),
            "Warning! This collection has not been used for 11 days!\r\nCollection name: Study");
  EXPECT_EQ(DateWarningHeadline(45000, 44995, "Study"), "");
  EXPECT_EQ(DateWarningHeadline(45000, 45000.4, "Study"), "");
  EXPECT_EQ(DateWarningHeadline(45000, 45001, "Study"), "Warning! Date changed in the system!");
  // The time passed, not the dates: as auto-postpone counts the break.
  const auto at = [](int day, int hour, int minute) { return EncodeDate(2026, 12, day) + (hour + minute / 60.0) / 24; };
  EXPECT_EQ(DateWarningHeadline(at(22, 16, 8), at(12, 3, 8), "Study"),
            "Warning! This collection has not been used for 11 days!\r\nCollection name: Study");
  EXPECT_EQ(DateWarningHeadline(at(22, 9, 59), at(12, 10, 0), "Study"), "");
  EXPECT_EQ(DateWarningHeadline(45000, 0, "Study"), "");  // no last use known

  shell.Create();
  shell.StartUp({});
  ASSERT_TRUE(shell.Database().CollectionOpen());
  test::TTestClock clock;
  clock.now = shell.Database().KnoTime() - 2;
  TClock* previous = InstallClock(&clock);
  shell.CheckLastUseDate();
  EXPECT_EQ(windows.Count("PostDateWarning"), 1);
  boxes.answers = {idNo};
  shell.DateWarning();
  InstallClock(previous);
  ASSERT_EQ(boxes.Texts("MsgDialogYesNoCancel").size(), 1u);
  EXPECT_EQ(boxes.Texts("MsgDialogYesNoCancel")[0].rfind("Warning! Date changed in the system!\r\nCurrent date: ", 0), 0u);
  EXPECT_EQ(windows.Count("Halt"), 1);
  EXPECT_TRUE(shell.QuittingWithoutSaving());
}

// What the program's hooks do while the collection reads its header: the shell is asked
// whether the date warning is due.
class TLastUseHooks final : public TDatabaseServices {
 public:
  explicit TLastUseHooks(TProgramShell& shell) : shell_(shell) {}
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  void CheckLastUseDate(TDatabase&) override { shell_.CheckLastUseDate(); }

 private:
  TProgramShell& shell_;
};

// After a long break the date question comes before anything of the after-open (the first
// element, the upgrade repair, auto-postpone and sort, the alarm): the open posts the
// after-open only once the question is answered Yes, and never after No or Cancel.
TEST_F(ProgramShellTest, AnOpenAfterALongBreakLeavesTheAfterOpenToTheAnswerOfTheDateQuestion) {
  const std::string path = MakeCollection("A");
  {
    // The warning is for collections in use: one memorized item.
    TDatabase db;
    std::string kno = path + ".Kno";
    db.OpenCollection(kno, false);
    ASSERT_TRUE(db.CollectionOpen());
    const std::int32_t item = db.AddElement(0, 1, etItem, 0);
    db.PendingQueue()->AddElement(item, false);
    ASSERT_TRUE(db.CommitElement(item, -1, false));
    db.CloseCollection();
  }
  // Twelve days after the last use.
  test::TTestClock clock(Now() + 12);
  TClock* previous = InstallClock(&clock);
  struct TCase {
    int answer;
    Strings calls;  // after the answer
  };
  const TCase cases[] = {
      {idYes, {"PostDateWarning", "PostCollectionOpened"}},
      {idNo, {"PostDateWarning", "DiscardElementWindow", "Halt"}},
      {idCancel, {"PostDateWarning", "DiscardElementWindow", "Halt"}},
  };
  for (const TCase& c : cases) {
    test::TRecordingWindows recorded;
    TProgramShell program(&recorded);
    program.Create();
    TLastUseHooks hooks(program);
    program.Database().InstallServices(&hooks);
    std::string kno = path + ".Kno";
    ASSERT_TRUE(program.SwitchCollection(kno, true));
    ASSERT_TRUE(program.Database().CollectionOpen());
    EXPECT_EQ(recorded.Count("PostDateWarning"), 1) << c.answer;
    EXPECT_EQ(recorded.Count("PostCollectionOpened"), 0) << c.answer;
    boxes.shown.clear();
    boxes.answers = {c.answer};
    program.DateWarning();
    ASSERT_EQ(boxes.shown.size(), 1u) << c.answer;
    EXPECT_EQ(boxes.shown[0].text.rfind("Warning! This collection has not been used for 12 days!", 0), 0u);
    Strings after;
    for (const std::string& call : recorded.calls)
      if (call == "PostDateWarning" || call == "PostCollectionOpened" || call == "DiscardElementWindow" ||
          call == "Halt")
        after.push_back(call);
    EXPECT_EQ(after, c.calls) << c.answer;
    program.Database().InstallServices(nullptr);
    program.Database().CloseCollection();
  }
  InstallClock(previous);
}

}  // namespace
}  // namespace qv
