// Typing in the element window: texts, titles, web links, and the element toolbar hidden
// and shown again from the options.
#include "e2e_fixture.h"

namespace qv::e2e {
namespace {

TEST_F(EndToEndTest, TypedTextSurvivesNextComponentAndAltAAddsAnItemFromInsideAText) {
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  window = AddItemAndTypeQuestion(window, "Capital of Italy");
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  // The next component: the question is saved on the way, without any error.
  Keys("ctrl+t");
  EXPECT_TRUE(WaitForWindow("^Error!$", 6s).empty()) << "moving on from the question reported an error";
  ClickIn(window, kQuestionX, kAnswerY);
  Type("Rome");
  // With the caret in the answer, Alt+A adds the next item; it types no "a".
  Keys("alt+a");
  EXPECT_TRUE(WaitForWindow("^Error!$", 4s).empty()) << "leaving the item reported an error";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_second_item.png");
  Focus(WaitForWindow(kElementWindow, 60s));
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 2u) << "Alt+A in the answer added no second item";
  const auto [question, answer] = QuestionAndAnswer(db, items[0]);
  EXPECT_EQ(question, u"Capital of Italy");
  EXPECT_EQ(answer, u"Rome");
  db.CloseCollection();
}

// Alt+T opens the title editor with the keyboard in it: what is typed then becomes the
// title, and the question stays as it was.
TEST_F(EndToEndTest, TheTitleEditorTakesTheKeyboard) {
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  window = AddItemAndTypeQuestion(window, "Capital of France");
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  Keys("alt+t");
  // The question of the choice of titles, when there is one, is answered with its first
  // choice: Edit current title.
  if (!WaitForWindow("^Which title", 3s).empty()) Keys("Return");
  ASSERT_FALSE(WaitForWindow("^Title$", 10s).empty()) << "Alt+T opened no title editor";
  Keys("ctrl+a");
  Type("Paris");
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone("^Title$", 60s));
  Focus(WaitForWindow(kElementWindow, 60s));
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(db.GetTitleText(items[0]), u"Paris");
  EXPECT_EQ(QuestionAndAnswer(db, items[0]).first, u"Capital of France");
  db.CloseCollection();
}

// Ctrl+K in an edited text asks for a web address; cancelled, the words selected stay,
// still selected: the next command key, Alt+T, marks them as the title (a lost selection
// would have opened the title editor instead).
TEST_F(EndToEndTest, CtrlKCancelledLeavesTheSelectedWordsInTheText) {
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  window = AddItemAndTypeQuestion(window, "Capital of Italy");
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  Keys("shift+Home");
  Keys("ctrl+k");
  ASSERT_FALSE(WaitForWindow("^World Wide Web Address$", 10s).empty()) << "Ctrl+K asked for no web address";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^World Wide Web Address$", 60s));
  Keys("alt+t");
  const bool asked = !WaitForWindow("^(Edit title|Choices)$", 4s).empty();
  EXPECT_FALSE(asked) << "the selection was lost: Alt+T asked for a title";
  if (asked) Keys("Escape");
  Focus(WaitForWindow(kElementWindow, 60s));
  Keys("ctrl+t");
  EXPECT_TRUE(WaitForWindow("^Error!$", 4s).empty()) << "moving on from the question reported an error";
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 1u);
  const std::u16string question = QuestionAndAnswer(db, items[0]).first;
  EXPECT_NE(question.find(u"Capital of Italy"), std::u16string::npos) << WideToUtf8(question);
  EXPECT_EQ(db.GetTitleText(items[0]), u"Capital of Italy");
  db.CloseCollection();
}

// "Hide element toolbar" (Tools > Options, Access) takes the element window's frame, menu
// bar and navigation bar away, and the collection keeps it for the next start. Every
// command stays within reach by its key: the options come back by Ctrl+Alt+O at once and
// after a restart, and the toolbar is shown again from them, all by keys alone.
TEST_F(EndToEndTest, TheElementToolbarHiddenByKeysComesBackByKeysAlsoAfterARestart) {
  const std::string ini = ProgramFolder() + "/systems/" + kDefaultCollectionName + "/collection.ini";
  // Ctrl+Alt+O (Tools: "&Options"), the Access page (Alt+C), from "Full access" (Alt+F)
  // on to "Hide element toolbar" (Tab), ticked or cleared (space), OK (Alt+O).
  const auto switchToolbar = [&](const std::string& window) {
    if (!Focus(window)) return std::string("the element window took no keys");
    Keys("ctrl+alt+o");
    const std::string options = WaitForWindow("^Options$", 60s);
    if (options.empty()) return std::string("Ctrl+Alt+O opened no options");
    if (!Focus(options)) return std::string("the options took no keys");
    Keys("alt+c");
    Keys("alt+f");
    Keys("Tab");
    Keys("space");
    Keys("alt+o");
    if (!WaitForWindowGone("^Options$", 60s)) return std::string("OK left the options open");
    return std::string();
  };
  const auto hideNavigation = [&] {
    const std::string text = test::ReadBytes(ini);
    return text.find("Hide Navigation=1") != std::string::npos   ? 1
           : text.find("Hide Navigation=0") != std::string::npos ? 0
                                                                 : -1;
  };
  // On, and the program ended by its key (File: "E&xit", Alt+F4).
  StartAtLevel(3);  // Professional: Tools > Options is shown
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  ASSERT_EQ(switchToolbar(window), "") << "switching the toolbar off";
  // With the toolbar hidden the options come back by their key.
  ASSERT_TRUE(Focus(window));
  Keys("ctrl+alt+o");
  ASSERT_FALSE(WaitForWindow("^Options$", 15s).empty()) << "Ctrl+Alt+O opened no options with the toolbar hidden";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Options$", 60s)) << "Esc left the options open";
  ASSERT_TRUE(Focus(window));
  Keys("alt+F4");
  ASSERT_EQ(WaitForProgramEnd(30s), 0) << "Alt+F4 did not end the program with the toolbar hidden";
  EXPECT_EQ(hideNavigation(), 1) << test::ReadBytes(ini);
  // The next start keeps it hidden; the options switch it back on.
  StartProgram();
  window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear at the next start";
  ASSERT_EQ(switchToolbar(window), "") << "switching the toolbar on at the next start";
  ASSERT_TRUE(Focus(window));
  Keys("alt+F4");
  ASSERT_EQ(WaitForProgramEnd(30s), 0);
  EXPECT_EQ(hideNavigation(), 0) << test::ReadBytes(ini);
}

}  // namespace
}  // namespace qv::e2e
