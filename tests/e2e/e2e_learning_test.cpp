// Learning in the element window: the learning commands and their dialogs, the final
// drill graded by clicks, and an article read, extracted, clozed and learned.
#include "e2e_fixture.h"

namespace qv::e2e {
namespace {

// The learning commands of the element window run from their keys: each opens its dialog,
// Cancel changes nothing, and what OK accepts reaches the collection's files, which are
// read while the program runs (they are written at every change).
TEST_F(EndToEndTest, LearningCommandsGoThroughTheirDialogs) {
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("alt+a");  // a new item, element 2
  window = WaitForWindow("^Child: ABC of Quelvaron 2006", 60s);
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  const std::string info = ProgramFolder() + "/systems/" + kDefaultCollectionName + "/info/";
  // Element 2's record as it is on disk now.
  auto record = [&] {
    TItemInfo r{};
    const std::string bytes = test::ReadBytes(info + "elinfo.dat");
    if (bytes.size() >= 2 * sizeof r) std::memcpy(&r, bytes.data() + sizeof r, sizeof r);
    return r;
  };
  // The new item is memorized as it is added: its record says the command has ended. The
  // caption comes earlier, and the program may wait for the HTML engine in between, asleep
  // though the command is not done, with the keys sent meanwhile held back until it is.
  ASSERT_TRUE(WaitFor([&] { return record().Status == esMemorized; }, 20s)) << "Alt+A memorized no item";
  Focus(window);
  Keys("Escape");  // out of editing: the keys go to the element window
  auto queue = [&](const std::string& name) {
    const std::string bytes = test::ReadBytes(info + name);
    std::vector<std::int32_t> entries(bytes.size() / 4);
    if (!entries.empty()) std::memcpy(entries.data(), bytes.data(), entries.size() * 4);
    return entries;
  };
  // Runs a command by its key and waits for its dialog; false when none came.
  auto open = [&](const std::string& key, const std::string& title, std::string& dialog) {
    Focus(window);
    Keys(key);
    dialog = WaitForWindow(title, 60s);
    if (dialog.empty()) return false;
    Focus(dialog);
    return true;
  };
  std::string dialog;
  const std::string before = test::ReadBytes(info + "elinfo.dat");

  // Ctrl+J (Reschedule) and Ctrl+M (Memorize) cancelled in the interval dialog.
  ASSERT_TRUE(open("ctrl+j", "^Interval \\[1..10000\\]$", dialog)) << "Ctrl+J opened no interval dialog";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Interval", 60s));
  ASSERT_TRUE(open("ctrl+m", "^Interval \\[1..730\\]$", dialog)) << "Ctrl+M opened no interval dialog";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Interval", 60s));
  // What changed, by record and byte within it, when something did.
  const auto changes = [](const std::string& a, const std::string& b) {
    std::string out = "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ":";
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      if (a[i] != b[i])
        out += " r" + std::to_string(i / sizeof(TItemInfo)) + "+" + std::to_string(i % sizeof(TItemInfo)) + "=" +
               std::to_string(static_cast<unsigned char>(a[i])) + ">" + std::to_string(static_cast<unsigned char>(b[i]));
    return out;
  };
  const std::string after = test::ReadBytes(info + "elinfo.dat");
  EXPECT_EQ(after, before) << "a cancelled interval dialog changed the record: " << changes(before, after);

  // Memorize with a first interval of 12 days: typed (its date shows as it is typed), one
  // Enter takes it.
  ASSERT_TRUE(open("ctrl+m", "^Interval \\[1..730\\]$", dialog));
  Keys("ctrl+a");
  Type("12");
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone("^Interval", 60s));
  EXPECT_TRUE(WaitFor([&] { return record().Status == esMemorized && record().Interval == 12; }, 10s));
  EXPECT_EQ(record().Status, esMemorized);
  EXPECT_EQ(record().Interval, 12);

  // The priority dialog: Cancel keeps the order, OK at 100 percent puts the item last.
  const std::vector<std::int32_t> priorities = queue("priority.sub");
  ASSERT_TRUE(open("alt+p", "^Element Priority$", dialog)) << "Alt+P opened no priority dialog";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Element Priority$", 60s));
  EXPECT_EQ(queue("priority.sub"), priorities);
  ASSERT_TRUE(open("alt+p", "^Element Priority$", dialog));
  Keys("ctrl+a");
  Type("100");
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone("^Element Priority$", 60s));
  ASSERT_FALSE(queue("priority.sub").empty());
  EXPECT_EQ(queue("priority.sub").back(), 2);

  // Reset: the question, then the pending-queue dialog; its Cancel leaves the item
  // memorized, its OK puts it into the pending queue.
  ASSERT_TRUE(open("ctrl+r", "^Question$", dialog)) << "Ctrl+R asked nothing";
  Keys("Return");  // Yes
  ASSERT_FALSE((dialog = WaitForWindow("^Pending queue$", 10s)).empty()) << "no pending-queue dialog";
  Focus(dialog);
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Pending queue$", 60s));
  EXPECT_EQ(record().Status, esMemorized);
  ASSERT_TRUE(open("ctrl+r", "^Question$", dialog));
  Keys("Return");
  ASSERT_FALSE((dialog = WaitForWindow("^Pending queue$", 10s)).empty());
  Focus(dialog);
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone("^Pending queue$", 60s));
  EXPECT_TRUE(WaitFor([&] { return record().Status == esPending; }, 10s));
  EXPECT_EQ(record().Status, esPending);
  EXPECT_EQ(queue("intact.dat"), std::vector<std::int32_t>{2});

  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  TItemInfo r{};
  ASSERT_TRUE(db.ReadElementData(2, r));
  EXPECT_EQ(r.Status, esPending);
  EXPECT_EQ(db.PendingQueue()->GetPosition(2), 1);
  EXPECT_EQ(db.PriorityQueue()->GetPosition(2), db.PriorityQueue()->Count());
  db.CloseCollection();
}

TEST_F(EndToEndTest, PostponeBranchOpensThePostponeDialogAndCloseWritesNothing) {
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("ctrl+alt+p");  // Postpone branch
  std::string dialog = WaitForWindow("^Question$", 60s);
  ASSERT_FALSE(dialog.empty()) << "Ctrl+Alt+P asked nothing";
  Focus(dialog);
  Keys("Return");  // Yes: this branch
  dialog = WaitForWindow("^Postpone outstanding elements$", 60s);
  ASSERT_FALSE(dialog.empty()) << "no postpone dialog";
  Focus(dialog);
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Postpone outstanding elements$", 60s));
  const std::string folder = ProgramFolder() + "/systems/" + kDefaultCollectionName;
  EXPECT_FALSE(std::filesystem::exists(folder + "/postpone.ini")) << "Close wrote settings";
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
}

// The default collection made before the program starts, with one item made by `make`
// and put into the final drill, which is what Learn then offers. The item's number.
std::int32_t MakeDrillItem(const std::string& path, const std::function<std::int32_t(TDatabase&)>& make) {
  TDatabase db;
  std::string file = path;
  db.SetSilentCreate(true);
  db.OpenCollection(file, false);
  EXPECT_TRUE(db.CollectionOpen());
  const std::int32_t n = make(db);
  EXPECT_GT(n, 0);
  EXPECT_TRUE(db.CommitElement(n, -1, false));
  db.CloseCollection();
  return n;
}

// Whether the element is still in the final drill (a grade below Good keeps it there).
bool InDrill(const std::string& path, std::int32_t n) {
  TDatabase db;
  std::string file = path;
  db.OpenCollection(file, false);
  EXPECT_TRUE(db.CollectionOpen());
  const bool in = db.DrillQueue() != nullptr && db.DrillQueue()->Contains(n);
  db.CloseCollection();
  return in;
}

// A multiple-choice item imported from question-and-answer text: its question and two
// choices stacked over the window. Learn shows it; a click on the wrong choice grades it
// Fail, one on the correct choice Good, which takes it out of the final drill.
TEST_F(EndToEndTest, AMultipleChoiceItemIsGradedByAClickOnTheCorrectChoice) {
  deadline_ = Clock::now() + 300s;
  test::TZeroRandom zero;  // the correct answer stays the first choice
  InstallRandomSource(&zero);
  const std::int32_t item = MakeDrillItem(DefaultCollection(), [](TDatabase& db) {
    TQAItemTexts texts;
    texts.question = "Largest planet";
    texts.answers[0] = "Jupiter";
    texts.answers[1] = "Mars";
    return AddQAItem(db, 1, texts, TQAImportChoices{});
  });
  InstallRandomSource(nullptr);
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("Return");  // Learn, the default button: the item's question and its choices
  // The choices lie at 36-64 % and 68-96 % of the component area; the first is correct.
  // The wrong one grades Fail: after Next Repetition the drill shows the item again (a
  // click that graded nothing would leave the grade page's Pass to Enter, which ends it).
  ClickIn(window, 0.5, 0.80);
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_multiple_choice.png");
  Keys("Return");  // Next Repetition
  EXPECT_TRUE(WaitForWindow("^Information$", 3s).empty()) << "the wrong choice did not grade the item Fail";
  // The correct choice: Good.
  EXPECT_TRUE(GradeGoodThenQuit(window, [&] { ClickIn(window, 0.5, 0.5); }));
  EXPECT_FALSE(InDrill(DefaultCollection(), item)) << "the correct choice did not grade the item Good";
}

// A hit-area item: a picture and a script button whose script sets up the hit test. In
// the repetition the user runs the script and clicks outside the hit area (Fail), then
// again inside (Good).
TEST_F(EndToEndTest, AHitAreaItemIsGradedByAClickInsideItsArea) {
  deadline_ = Clock::now() + 300s;
  const std::int32_t item = MakeDrillItem(DefaultCollection(), [](TDatabase& db) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TRegistry* scripts = db.GetRegistry(rkScript);
    const std::int32_t slot = db.AllocateSlot(false);
    db.MakeSlotFolder(slot);
    test::WriteBytes(db.GetSlotPath(slot, "scr", 0), "HITTEST 1 [(0,0)(1000,0)(0,1000)]\r\n");
    const std::int32_t member = scripts->AddMemberWithSlot("Hit test", slot);
    TComponentData data(db);
    data.SetElementNumber(n);
    TElementParameters parameters = data.Parameters();
    parameters.Scaled = 1;
    data.SetParameters(parameters);
    data.NewComponent(1, ctImage);
    PlaceComponentPercent(data, 1, 2, 4, 60, 80);
    data.NewComponent(2, ctScript);
    PlaceComponentPercent(data, 2, 70, 4, 25, 10);
    data.SetScriptMember(2, member);
    data.SetPlayButtonText(2, "Start");
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  });
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("Return");  // Learn, the default button
  ClickIn(window, 0.82, 0.12);  // the script button: the hit test is set up
  // Outside the hit area (the picture's bottom-right corner): Fail, and the drill shows
  // the item again.
  ClickIn(window, 0.58, 0.80);
  Keys("Return");
  EXPECT_TRUE(WaitForWindow("^Information$", 3s).empty()) << "the click outside did not grade the item Fail";
  // The script again, then inside, near the picture's top-left corner: Good.
  EXPECT_TRUE(GradeGoodThenQuit(window, [&] {
    ClickIn(window, 0.82, 0.12);
    if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
      Screenshot(std::string(screens) + "/program_hit_area.png");
    ClickIn(window, 0.10, 0.20);
  }));
  EXPECT_FALSE(InDrill(DefaultCollection(), item)) << "the click inside the hit area did not grade the item Good";
}

TEST_F(EndToEndTest, AnArticleIsPastedExtractedClozedLearnedAndDone) {
  deadline_ = Clock::now() + 300s;
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  // The article on the display's clipboard (xclip serves it until the display ends).
  const std::string article = "Water boils at one hundred degrees. Ice melts at zero degrees.";
  test::WriteBytes(home_.File("article.txt"), article);
  {
    std::vector<std::string> env = BaseEnvironment();
    env.push_back("DISPLAY=" + display_);
    const pid_t clip = Spawn({"xclip", "-selection", "clipboard", "-i", home_.File("article.txt")}, env);
    ASSERT_GT(clip, 0) << "xclip cannot be started (scripts/setup-deps.sh installs it)";
    ASSERT_EQ(WaitUntil(clip, Clock::now() + 10s), 0);
  }
  Focus(window);
  Keys("ctrl+alt+n");  // Add a new article: the clipboard's text
  window = WaitForWindow("^Water boils", 60s);
  ASSERT_FALSE(window.empty()) << "Ctrl+Alt+N pasted no article";
  Focus(window);
  Keys("ctrl+e");  // editing: the caret goes into the text
  // Selects `length` characters from `start` of the article's text, with the keyboard.
  const auto select = [&](int start, int length) {
    ClickIn(window, 0.5, 0.5);
    Keys("ctrl+Home");
    if (start > 0) Xdotool({"key", "--delay", "20", "--repeat", std::to_string(start), "Right"});
    Xdotool({"key", "--delay", "20", "--repeat", std::to_string(length), "shift+Right"});
    WaitForProgramIdle();
  };
  select(0, 35);  // "Water boils at one hundred degrees."
  Keys("alt+x");
  select(36, 26);  // "Ice melts at zero degrees."
  Keys("alt+x");
  select(15, 11);  // "one hundred"
  Keys("alt+z");
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_article_read.png");
  EXPECT_TRUE(WaitForWindow("^Error!$", 1s).empty()) << "reading the article reported an error";

  // Learn: the new cloze is what the cycle offers; Show Answer, Good.
  Focus(window);
  Keys("Escape");
  ClickIn(window, kLearnX, kLearnY);
  ClickIn(window, kLearnX, kLearnY);
  Keys("4");
  Keys("Return");
  if (const std::string box = WaitForWindow("^Information$", 30s); !box.empty()) {
    Focus(box);
    Keys("Return");
  }
  // Back at the article: Done with no option checked; the article has children, so it
  // is emptied and dismissed after the question.
  Focus(window);
  Keys("alt+Left");  // back to the article
  window = WaitForWindow("^Water boils at one hundred degrees. Ice", 60s);
  ASSERT_FALSE(window.empty()) << "the article is not shown again";
  Focus(window);
  Keys("ctrl+shift+Return");
  std::string dialog = WaitForWindow("^Select$", 60s);
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_article_done.png");
  ASSERT_FALSE(dialog.empty()) << "Done showed no options";
  Focus(dialog);
  Keys("Return");
  if (const std::string question = WaitForWindow("^Question$", 10s); !question.empty()) {
    Focus(question);
    Keys("Return");  // Yes: ignore the element in learning
  }
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  std::int32_t source = 0;
  for (std::int32_t n = 1; n <= db.GetElementCount() && source == 0; ++n)
    if (!db.IsDeleted(n) && db.GetElementType(n) == etTopic && db.GetChildrenCount(n) == 3) source = n;
  ASSERT_NE(source, 0) << "no article with three children";
  std::vector<std::int32_t> children;
  for (std::int32_t c = db.GetFirstChild(source); c > 0 && db.GetParent(c) == source; c = db.GetNextSibling(c))
    children.push_back(c);
  ASSERT_EQ(children.size(), 3u);
  // Two memorized extracts holding their passages, then the memorized cloze.
  EXPECT_EQ(db.GetElementType(children[0]), etTopic);
  EXPECT_NE(StoredText(db, children[0]).find("Water boils at one hundred degrees."), std::string::npos)
      << StoredText(db, children[0]);
  EXPECT_EQ(StoredText(db, children[0]).find("Ice"), std::string::npos);
  EXPECT_EQ(db.GetElementType(children[1]), etTopic);
  EXPECT_NE(StoredText(db, children[1]).find("Ice melts at zero degrees."), std::string::npos);
  EXPECT_EQ(db.GetElementType(children[2]), etItem);
  const std::string question = StoredText(db, children[2]);
  EXPECT_NE(question.find("[...]"), std::string::npos) << question;
  EXPECT_EQ(question.find("one hundred"), std::string::npos) << question;
  TItemInfo record{};
  for (std::int32_t c : children) {
    ASSERT_TRUE(db.ReadElementData(c, record));
    EXPECT_EQ(record.Status, esMemorized) << c;
    EXPECT_FALSE(db.PendingQueue()->Contains(c)) << c;
  }
  // The cloze was learned: its first repetition and the grade's.
  ASSERT_TRUE(db.ReadElementData(children[2], record));
  EXPECT_GE(record.Repetitions, 1);
  EXPECT_NE(record.HistoryHead, 0);
  // Done: the article is dismissed without components, its closing repetition recorded.
  ASSERT_TRUE(db.ReadElementData(source, record));
  EXPECT_EQ(record.Status, esDismissed);
  EXPECT_EQ(record.ComponentPosition == -1 || StoredText(db, source).empty(), true);
  EXPECT_NE(record.HistoryHead, 0);
  db.CloseCollection();
}

}  // namespace
}  // namespace qv::e2e
