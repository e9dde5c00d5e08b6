// Starting and ending the program: the first start, the command line, File > Exit,
// signals, a second start beside a running one, and starts after a failed open.
#include "e2e_fixture.h"

namespace qv::e2e {
namespace {

TEST_F(EndToEndTest, FirstStartAddAnItemLearnItGradeItAndQuit) {
  newUser_ = true;
  StartProgram();
  // First start with an empty program folder: the default collection is made without a
  // question and shown.
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  EXPECT_TRUE(fs::exists(DefaultCollection()));
  // A new user is told how to begin: the question of the day shows the first of the tips,
  // how to add an item.
  const std::string tips = WaitForWindow("^Question of the Day$", 30s);
  ASSERT_FALSE(tips.empty()) << "nothing showed a new user how to begin";
  EXPECT_NE(test::ReadBytes(ProgramFolder() + "/bin/tips.txt").find("Q: How do I add my first item"), std::string::npos);
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR")) {
    EXPECT_TRUE(Screenshot(std::string(screens) + "/program_first_start.png"));
  }
  Focus(tips);
  Keys("Escape");  // its Close
  ASSERT_TRUE(WaitForWindowGone("^Question of the Day$", 60s)) << "Esc did not close the question of the day";

  const std::string first = window;
  window = AddItemAndTypeQuestion(window, "Capital of France");
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  EXPECT_EQ(window, first) << "the element window was made again for its first HTML component";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_first_item_typed.png");
  ClickIn(window, kQuestionX, kAnswerY);
  Type("Paris");
  // Learn, the first button of the learning bar at the window's bottom-left corner, then
  // Show Answer in its place.
  ClickIn(window, kLearnX, kLearnY);
  ClickIn(window, kLearnX, kLearnY);
  Keys("4");       // grade Good
  Keys("Return");  // Next Repetition: the grade is committed
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_after_repetition.png");
  // The cycle ends with its one element.
  const std::string box = WaitForWindow("^Information$", 30s);
  ASSERT_FALSE(box.empty()) << "the end of learning was not reported";
  Focus(box);
  Keys("Return");  // the box's OK
  EXPECT_TRUE(WaitForWindowGone("^Information$", 30s)) << "Enter did not close the box";
  Focus(window);
  Keys("alt+F4");  // File: "E&xit"
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  // The settings file was written at the end, and the collection holds the item.
  const std::string settings = test::ReadBytes(ProgramFolder() + "/bin/quelvaron.ini");
  EXPECT_NE(settings.find("[Systems]"), std::string::npos) << settings;
  EXPECT_NE(settings.find(std::string("System1=") + ProgramFolder() + "/systems/" + kDefaultCollectionName),
            std::string::npos)
      << settings;
  // The session's work went into the collection's activity timeline.
  const std::string timeline = ProgramFolder() + "/systems/" + kDefaultCollectionName + "/stats/time.tim";
  EXPECT_GE(test::ReadBytes(timeline).size(), 12u) << "no time block in " << timeline;
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 1u);
  TItemInfo record{};
  ASSERT_TRUE(db.ReadElementData(items[0], record));
  EXPECT_EQ(record.Status, esMemorized);
  // Memorized when it was added: its one repetition. Adding also put it in the final
  // drill, which is what Learn offered; a drill repetition is not counted, and its Good
  // took the item out of the drill.
  EXPECT_EQ(record.Repetitions, 1);
  EXPECT_EQ(record.Lapses, 0);
  ASSERT_NE(db.DrillQueue(), nullptr);
  EXPECT_FALSE(db.DrillQueue()->Contains(items[0])) << "the grade did not reach the final drill";
  // What was typed is the item's question and answer.
  TComponentData own(db), templ(db), merged(db);
  db.MergeComponentData(items[0], own, templ, merged);
  TRegistry* texts = db.GetRegistry(rkText);
  ASSERT_NE(texts, nullptr);
  std::int32_t question = merged.GetTextMember(1), answer = merged.GetTextMember(2);
  EXPECT_GT(question, 0);
  EXPECT_GT(answer, 0);
  if (question > 0) { EXPECT_EQ(texts->GetMemberText(question), u"Capital of France"); }
  if (answer > 0) { EXPECT_EQ(texts->GetMemberText(answer), u"Paris"); }
  own.DisposeComponents();
  templ.DisposeComponents();
  merged.DisposeComponents();
  db.CloseCollection();
}

// An argument that names a web address (one that holds "http://", "https://" or
// "file://" anywhere) is handed to the desktop as given, without a question, and the
// program ends without any collection.
TEST_F(EndToEndTest, WebAddressOnTheCommandLineEndsWithoutAnyCollection) {
  // The desktop's opener, as the program finds it: it notes the address it is given.
  const std::string opened = home_.File("opened.txt");
  fs::create_directories(home_.Path() / "desktop");
  const std::string opener = (home_.Path() / "desktop" / "xdg-open").string();
  test::WriteBytes(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  pathPrefix_ = (home_.Path() / "desktop").string();
  for (const std::string address : {"HTTPS://example.org/quelvaron", "abc-file://x"}) {
    fs::remove(opened);
    StartProgram({address});
    EXPECT_EQ(WaitForProgramEnd(20s), 0) << address << ": the program did not end (a question?)";
    EXPECT_EQ(test::ReadBytes(opened), address);
    EXPECT_FALSE(fs::exists(ProgramFolder() + "/systems"));
    // Nothing is written on the way out: no recent list.
    EXPECT_EQ(test::ReadBytes(ProgramFolder() + "/bin/quelvaron.ini").find("System1="), std::string::npos);
  }
}

TEST_F(EndToEndTest, MissingCollectionOnTheCommandLineIsReportedNotCreated) {
  const std::string missing = (home_.Path() / "elsewhere" / "Missing.Kno").string();
  StartProgram({missing});
  // The error box shows before anything else opens.
  const std::string box = WaitForWindow("^Error!$", 60s);
  EXPECT_FALSE(box.empty()) << "no message reported the missing collection";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_missing_collection.png");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(home_.Path() / "elsewhere" / "Missing"));
  // The end of the session while the box is open: the box goes, and the program ends as
  // File > Exit ends it, without opening another collection first.
  ASSERT_FALSE(box.empty());
  kill(program_, SIGTERM);
  EXPECT_EQ(WaitForProgramEnd(10s), 0) << "the program went on running after SIGTERM under its error box";
  EXPECT_FALSE(fs::exists(DefaultCollection())) << "another collection was opened after the end of the session";

  // Answered, the box is the only word: the most recent collection (here the default one,
  // made anew) opens, and no second box follows.
  StartProgram({missing});
  const std::string again = WaitForWindow("^Error!$", 60s);
  ASSERT_FALSE(again.empty()) << "no message reported the missing collection";
  Focus(again);
  Keys("Return");
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the default collection did not open after the box";
  EXPECT_TRUE(WaitForWindow("^(Error!|Information|Warning)$", 1s).empty()) << "a second box followed";
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
}

TEST_F(EndToEndTest, ExitEndsTheProgramWithTheContentsWindowOpen) {
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  ASSERT_FALSE(OpenContents(window).empty()) << "the Contents button opened no contents window";
  Focus(window);
  Keys("alt+F4");  // File: "E&xit"
  EXPECT_EQ(WaitForProgramEnd(20s), 0) << "the program went on running after Exit";
}

// The end of the session: a signal closes the program as File > Exit does, asking
// nothing, with the contents window open, a search done and the search dialog waiting
// for an answer. A second signal during that close ends the program at once, and the
// collection still opens whole.
struct TSignalCase {
  int signal;
  bool twice;
};

class SignalEndTest : public EndToEndTest, public ::testing::WithParamInterface<TSignalCase> {};

TEST_P(SignalEndTest, ASignalClosesTheCollectionAsExitDoes) {
  const TSignalCase given = GetParam();
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  ASSERT_FALSE(OpenContents(window).empty()) << "the Contents button opened no contents window";
  // A search, and the search dialog once more, left waiting.
  for (int search = 0; search < 2; ++search) {
    Focus(window);
    Keys("ctrl+f");
    const std::string find = WaitForWindow("^Find elements$", 60s);
    ASSERT_FALSE(find.empty()) << "Ctrl+F opened no search";
    Focus(find);
    if (search == 1) break;
    Type("Quelvaron");
    Keys("Return");
    ASSERT_TRUE(WaitForWindowGone("^Find elements$", 60s));
    // A box that reports the result is answered; a browser of the result stays.
    if (const std::string box = WaitForWindow("^Information$", 2s); !box.empty()) {
      Focus(box);
      Keys("Return");
    }
  }
  const std::string collection = ProgramFolder() + "/systems/" + kDefaultCollectionName;
  const std::string journal = collection + "/info/undo.jnl";
  const std::string settingsFile = ProgramFolder() + "/bin/quelvaron.ini";
  const std::string layouts = ProgramFolder() + "/bin/layout.ini";
  ASSERT_TRUE(fs::exists(journal)) << "the open collection has no journal";
  // The open collection is in the recent list on disk from its open, so that a start after
  // a crash opens it again.
  EXPECT_NE(test::ReadBytes(settingsFile).find("System1=" + collection), std::string::npos)
      << "the open collection is not in the recent list";
  // The time of the signal as the file system tells times: a file's time comes from a
  // clock that may stand a few milliseconds behind the one of the program.
  const std::string probe = home_.File("signal-sent");
  test::WriteBytes(probe, "sent");
  const auto sent = fs::last_write_time(probe);

  kill(program_, given.signal);
  if (given.twice) kill(program_, given.signal);
  bool ended = false;
  // The close stores the collection, the layout and the settings: on a busy machine that
  // takes a while, so the bound only tells a program that never ends from a slow one.
  const int rc = WaitUntil(program_, Clock::now() + 60s, &ended);
  if (ended) program_ = -1;
  ASSERT_TRUE(ended) << "the program went on running 60 s after the signal";
  if (!given.twice) {
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(fs::exists(journal)) << "the collection was not closed";
    EXPECT_NE(test::ReadBytes(settingsFile).find("System1=" + collection), std::string::npos)
        << test::ReadBytes(settingsFile);
    // The layout "Last used" is listed, and the element window's place under its name
    // (in the collection's options at this user level).
    ASSERT_TRUE(fs::exists(layouts));
    EXPECT_GE(fs::last_write_time(layouts), sent) << "the window layout was not written";
    EXPECT_NE(test::ReadBytes(layouts).find("=Last used"), std::string::npos) << test::ReadBytes(layouts);
    const std::string places = test::ReadBytes(collection + "/collection.ini") + test::ReadBytes(settingsFile);
    EXPECT_NE(places.find("Element state="), std::string::npos) << places;
  }
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen()) << "the collection does not open after the end";
  EXPECT_GE(db.GetElementCount(), 1);
  db.CloseCollection();
  // The end of the desktop session (not Ctrl+C in a terminal) starts the program at the
  // next logon, once: the start removes the autostart entry again. A second signal that
  // comes before the program heard the first ends it at once, without that step.
  const std::string nextLogon = home_.File("user/config/autostart/quelvaron-next-logon.desktop");
  if (!given.twice) {
    EXPECT_EQ(fs::exists(nextLogon), given.signal != SIGINT);
  }
  if (given.signal == SIGHUP) {
    StartProgram();
    ASSERT_FALSE(WaitForWindow(kElementWindow).empty()) << "the element window did not appear";
    EXPECT_FALSE(fs::exists(nextLogon)) << "the start at the next logon would be repeated";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndTest,
                         ::testing::Values(TSignalCase{SIGTERM, false}, TSignalCase{SIGINT, false},
                                           TSignalCase{SIGHUP, false}, TSignalCase{SIGTERM, true}),
                         [](const ::testing::TestParamInfo<TSignalCase>& info) {
                           const std::string name = info.param.signal == SIGTERM  ? "Term"
                                                    : info.param.signal == SIGINT ? "Int"
                                                                                  : "Hup";
                           return name + (info.param.twice ? "Twice" : "");
                         });

// A later start beside a program that is visible runs as any start does: with a
// collection path it opens that collection in its own windows, and the first program
// keeps its own.
TEST_F(EndToEndTest, ASecondStartBesideAVisibleProgramRunsOnItsOwn) {
  deadline_ = Clock::now() + 300s;
  const std::string other = ProgramFolder() + "/systems/Other.Kno";
  {
    TDatabase db;
    std::string path = other;
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    db.CloseCollection();
  }
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow, 30s);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";

  const pid_t later = StartAnother({other});
  ASSERT_GT(later, 0);
  std::string second;
  WaitFor([&] {
    const std::string found = Xdotool({"search", "--onlyvisible", "--pid", std::to_string(later), "--name", "^Other"});
    second = found.substr(0, found.find('\n'));
    return !second.empty();
  }, 60s);
  ASSERT_FALSE(second.empty()) << "the second start did not open its collection in a window of its own";
  EXPECT_FALSE(WaitForWindow(kElementWindow, 1s).empty()) << "the first program lost its collection";

  // The second program's element window (its caption the collection's name alone; the
  // contents window names the collection too) is looked up afresh at each try: on a busy
  // machine the program may still be making its windows, and the one found first can be gone.
  int secondEnd = -1;
  WaitFor([&] {
    const std::string found = Xdotool({"search", "--onlyvisible", "--pid", std::to_string(later), "--name", "Other"});
    std::istringstream ids(found);
    second.clear();
    for (std::string id; second.empty() && std::getline(ids, id);)
      if (Xdotool({"getwindowname", id}) == "Other\n") second = id;
    if (!second.empty() && Focus(second)) Keys("alt+F4");
    secondEnd = WaitForAnotherEnd(later, 10s);
    return secondEnd != -1;
  }, 120s);
  EXPECT_EQ(secondEnd, 0);
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
}

TEST_F(EndToEndTest, AfterAFatalErrorAtOpenTheNextStartDoesNotOpenThatCollection) {
  deadline_ = Clock::now() + 300s;
  // A default collection whose header says it holds no element: opening it is fatal.
  {
    TDatabase db;
    std::string path = DefaultCollection();
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    db.CloseCollection();
  }
  std::string header = test::ReadBytes(DefaultCollection());
  ASSERT_GE(header.size(), 4u);
  header.replace(0, 4, 4, '\0');  // Total = 0
  test::WriteBytes(DefaultCollection(), header);

  StartProgram();
  const std::string fatal = WaitForWindow("^Fatal Error!!!$", 60s);
  ASSERT_FALSE(fatal.empty()) << "the damaged header was not reported";
  Focus(fatal);
  Keys("Return");  // Abort, the default
  ASSERT_GE(WaitForProgramEnd(20s), 0) << "Abort did not end the program";

  // The end of the last run is reported. The damaged collection is the only one: the start
  // asks whether to open it again. Yes opens it, and meets the same error.
  auto reportedAndAsked = [this](const char* answer) {
    const std::string report = WaitForWindow("^Error!$", 60s);
    ASSERT_FALSE(report.empty()) << "the fatal end of the last run was not reported";
    Focus(report);
    Keys("Return");
    const std::string question = WaitForWindow("^Question$", 60s);
    ASSERT_FALSE(question.empty()) << "the start did not ask whether to open the collection again";
    Focus(question);
    Keys(answer);
  };
  StartProgram();
  reportedAndAsked("alt+y");
  ASSERT_FALSE(HasFatalFailure());
  const std::string again = WaitForWindow("^Fatal Error!!!$", 60s);
  ASSERT_FALSE(again.empty()) << "Yes did not open the collection again";
  Focus(again);
  Keys("Return");
  ASSERT_GE(WaitForProgramEnd(20s), 0) << "Abort did not end the program";

  // Esc answers No: the damaged collection is not opened again.
  StartProgram();
  reportedAndAsked("Escape");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(WaitForWindow("^Fatal Error!!!$", 6s).empty()) << "the next start opened the damaged collection again";
  EXPECT_TRUE(WaitForWindow(kElementWindow, 1s).empty());
  KillAndReap(program_);
  EXPECT_EQ(test::ReadBytes(DefaultCollection()), header) << "the damaged header was written";
}

TEST_F(EndToEndTest, AReadOnlyCollectionOpensToBeRead) {
  deadline_ = Clock::now() + 300s;
  // Two collections: the default one and "Other", the most recent.
  const std::string other = ProgramFolder() + "/systems/Other.Kno";
  for (std::string path : {DefaultCollection(), other}) {
    TDatabase db;
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    db.CloseCollection();
  }
  fs::create_directories(ProgramFolder() + "/bin");
  test::WriteBytes(ProgramFolder() + "/bin/quelvaron.ini",
                   "[Systems]\nSystem1=" + ProgramFolder() + "/systems/Other\nSystem2=" + ProgramFolder() +
                       "/systems/" + kDefaultCollectionName + "\n");
  // "Other" cannot be written: it opens to be read, never reported as locked.
  fs::permissions(other, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  StartProgram();
  // The open says once, in an information box, which file may not be written.
  const std::string said = WaitForWindow("^Information$", 60s);
  ASSERT_FALSE(said.empty()) << "the read-only open was not said";
  Focus(said);
  Keys("Return");
  EXPECT_TRUE(WaitForWindowGone("^Information$", 30s)) << "Enter did not close the box";
  const std::string window = WaitForWindow("^Other", 60s);
  EXPECT_FALSE(window.empty()) << "the read-only collection did not open";
  EXPECT_TRUE(WaitForWindow("^Error!$", 2s).empty()) << "the read-only collection was reported";
  KillAndReap(program_);
}

}  // namespace
}  // namespace qv::e2e
