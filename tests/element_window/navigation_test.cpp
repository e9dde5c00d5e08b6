// Navigation: the tree moves, the element history behind Back and Forward, the contents
// window's link, and the navigation bar's caption, menu and level rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element_window/element_window_fixture.h"
#include "foundation/virtual_keys.h"

namespace qv {
namespace {

using test::ElementWindowTest;

class NavigationTest : public ElementWindowTest {
 public:
  // The history lists, newest first.
  std::vector<std::int32_t> Back() {
    std::vector<std::int32_t> out;
    for (int i = 1; i <= window->History()->BackCount(); ++i) out.push_back(window->History()->BackAt(i));
    return out;
  }
  void Visit(std::initializer_list<std::int32_t> elements) {
    for (std::int32_t n : elements) window->GoToElement(n);
  }
};

// The tree: 1 { a { a1 }, b }.
TEST_F(NavigationTest, TreeMovesFollowTheKnowledgeTree) {
  const std::int32_t a = AddTopic();
  const std::int32_t a1 = db.AddElement(0, a, etTopic, 0);
  const std::int32_t b = AddTopic();
  struct Case {
    std::int32_t from;
    TNavigationMove move;
    std::int32_t to;  // the displayed element afterwards
  } cases[] = {
      {b, TNavigationMove::First, 1},      {1, TNavigationMove::Last, b},
      {a, TNavigationMove::Next, a1},      {a1, TNavigationMove::Next, b},
      {b, TNavigationMove::Next, b},       // the last element: nothing
      {b, TNavigationMove::Previous, a1},  // the previous sibling's deepest last descendant
      {a, TNavigationMove::Previous, 1},   // no previous sibling: the parent
      {1, TNavigationMove::Previous, 1},   {a1, TNavigationMove::Parent, a},
      {1, TNavigationMove::Parent, 1},
  };
  for (const Case& c : cases) {
    window->GoToElement(c.from);
    const int before = window->History()->BackCount();
    window->NavigationButtonClick(c.move);
    EXPECT_EQ(window->DisplayedElement(), c.to) << "from " << c.from << " move " << int(c.move);
    // A move that goes nowhere records nothing.
    if (c.to == c.from) { EXPECT_EQ(window->History()->BackCount(), before) << c.from; }
  }
}

// The Go to keys of the element menu work while the menu is closed.
TEST_F(NavigationTest, PageKeysAndCtrlUpWalkTheTree) {
  const std::int32_t a = AddTopic();
  const std::int32_t a1 = db.AddElement(0, a, etTopic, 0);
  const struct {
    std::uint16_t key;
    std::uint8_t shift;
    std::int32_t to;
  } cases[] = {{vkNext, 0, a1}, {vkPrior, 0, 1}, {vkUp, skCtrl, 1}, {vkUp, 0, a}, {vkNext, skShift, a}};
  for (const auto& c : cases) {
    window->GoToElement(a);
    window->KeyDown(c.key, c.shift);
    EXPECT_EQ(window->DisplayedElement(), c.to) << c.key << "/" << int(c.shift);
  }
}

// The element menu's keys held with Alt or Ctrl, the Contents button's Alt+C and Browse
// branch's Ctrl+Enter are the window's own: they work with no menu carrying them.
TEST_F(NavigationTest, MenuKeysMoveAndOpenTheWindowsOfTheDisplayedElement) {
  const std::int32_t a = AddTopic();
  const std::int32_t a1 = db.AddElement(0, a, etTopic, 0);
  const std::int32_t b = AddTopic();
  std::vector<std::string> calls;
  TElWindServices& s = window->Services();
  s.openAncestors = [&](std::int32_t n) { calls.push_back("ancestors " + std::to_string(n)); };
  s.selectInContents = [&](std::int32_t n) { calls.push_back("select " + std::to_string(n)); };
  s.browseBranch = [&] { calls.push_back("browse"); };
  s.contentsToFront = [&] { calls.push_back("contents"); };
  Visit({b, a});
  // One after the other, from a: each key once.
  const struct {
    const char* name;
    std::uint16_t key;
    std::uint8_t shift;
    bool taken;
    std::int32_t to;
    std::vector<std::string> calls;
  } cases[] = {
      {"Alt+PgDn", vkNext, skAlt, true, a1, {}},
      {"Alt+PgUp", vkPrior, skAlt, true, a, {}},
      {"Alt+Left", vkLeft, skAlt, true, a1, {}},
      {"Alt+Right", vkRight, skAlt, true, a, {}},
      {"Alt+End", vkEnd, skAlt, true, b, {}},
      {"Ctrl+Shift+A", 'A', skCtrl | skShift, true, b, {"ancestors " + std::to_string(b)}},
      {"Ctrl+Enter", vkReturn, skCtrl, true, b, {"select " + std::to_string(b), "browse"}},
      {"Alt+C", 'C', skAlt, true, b, {"select " + std::to_string(b), "contents"}},
      {"Alt+Home", vkHome, skAlt, true, 1, {}},
      {"Ctrl+Alt+End is none of them", vkEnd, skCtrl | skAlt, false, 1, {}},
      {"Alt+Q is none of them", 'Q', skAlt, false, 1, {}},
  };
  for (const auto& c : cases) {
    calls.clear();
    EXPECT_EQ(window->MenuKeyDown(c.key, c.shift), c.taken) << c.name;
    EXPECT_EQ(window->DisplayedElement(), c.to) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

// The ancestors window is given the successor of a deleted element again once the
// branch is gone: listed before, it would still show the deleted child.
TEST_F(NavigationTest, TheAncestorsAreListedAgainAfterADeletion) {
  const std::int32_t a = AddTopic();
  const std::int32_t a1 = db.AddElement(0, a, etTopic, 0);
  std::vector<std::pair<std::int32_t, bool>> listed;  // the element, and whether a1 was gone
  window->Services().showAncestors = [&](std::int32_t n) { listed.push_back({n, db.IsDeleted(a1)}); };
  window->GoToElement(a1);
  window->DeleteElement(false);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back(), std::make_pair(a, true));
}

TEST_F(NavigationTest, AnotherCollectionsElementOfTheSameNumberIsEnteredAfresh) {
  // Element 2 of "study" shown, then the collection switched to "other", whose element 2
  // has another title: the window shows the new one, and "other"'s history does not get
  // the number of the element shown in "study".
  const std::int32_t shown = AddTopic();
  db.SetTitleText(shown, u"In study");
  window->GoToElement(shown);
  ASSERT_EQ(window->DisplayedElement(), shown);
  window->StoreAndReleaseElement();
  EXPECT_EQ(window->DisplayedElement(), 0);
  db.CloseCollection();
  std::string other = home.File("other.Kno");
  db.SetSilentCreate(true);
  db.OpenCollection(other, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t same = AddTopic();
  ASSERT_EQ(same, shown);
  db.SetTitleText(same, u"In other");
  window->GoToElement(same);
  EXPECT_EQ(window->DisplayedElement(), same);
  EXPECT_NE(view.caption.find(u"In other"), std::u16string::npos) << std::string(view.caption.begin(), view.caption.end());
  EXPECT_TRUE(Back().empty()) << (Back().empty() ? 0 : Back().front());
}

TEST_F(NavigationTest, BackAndForwardSkipDeletedElementsAndRecordNothing) {
  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  const std::int32_t c = AddTopic();
  Visit({a, b, c});
  EXPECT_EQ(Back(), (std::vector<std::int32_t>{b, a}));
  EXPECT_TRUE(view.Enabled(TElWindButton::BackButton));
  EXPECT_FALSE(view.Enabled(TElWindButton::ForwardButton));
  db.DeleteElement(b);

  window->BackButtonClick();
  EXPECT_EQ(window->DisplayedElement(), a);
  EXPECT_EQ(window->History()->BackCount(), 0);  // entering a recorded nothing
  EXPECT_FALSE(view.Enabled(TElWindButton::BackButton));
  EXPECT_TRUE(view.Enabled(TElWindButton::ForwardButton));
  EXPECT_TRUE(view.Enabled(TElWindButton::HistoryButton));

  window->ForwardButtonClick();
  EXPECT_EQ(window->DisplayedElement(), c);
  EXPECT_EQ(Back(), (std::vector<std::int32_t>{c, a}));

  // A new visit puts what is left ahead back in front of the list first.
  window->GoToElement(1);
  EXPECT_EQ(Back().front(), c);
  EXPECT_EQ(window->History()->ForwardCount(), 0);
}

TEST_F(NavigationTest, ClosingTheHistoryKeepsItsOrderOnDisk) {
  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  const std::int32_t c = AddTopic();
  Visit({a, b, c});
  window->BackButtonClick();
  ASSERT_EQ(window->DisplayedElement(), b);
  window->CloseHistory();
  EXPECT_EQ(Back(), (std::vector<std::int32_t>{b, c, a}));  // read afresh from the file
  EXPECT_EQ(window->History()->ForwardCount(), 0);
}

TEST_F(NavigationTest, BackWithOnlySkippableEntriesEntersNothing) {
  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  Visit({a, b, a, b});  // revisits move an element to the front, without duplicates
  EXPECT_EQ(Back(), (std::vector<std::int32_t>{a, b}));  // b is the displayed one
  db.DeleteElement(a);
  window->BackButtonClick();
  EXPECT_EQ(window->DisplayedElement(), b);
  EXPECT_FALSE(view.Enabled(TElWindButton::BackButton));
}

TEST_F(NavigationTest, BackReturnsAWebPageFirst) {
  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  Visit({a, b});
  bool webPage = true;
  window->Services().backtrackWebPage = [&] { return std::exchange(webPage, false); };
  window->BackButtonClick();
  EXPECT_EQ(window->DisplayedElement(), b);
  EXPECT_EQ(Back(), (std::vector<std::int32_t>{a}));
  window->BackButtonClick();
  EXPECT_EQ(window->DisplayedElement(), a);
}

TEST_F(NavigationTest, HistoryRulesAndItsFile) {
  const std::string file = Info("history.sub");
  {
    THistory history(file);
    history.AddElement(3);
    history.AddElement(5);
    EXPECT_EQ(history.GoBack(7), 5);
    EXPECT_EQ(history.BackCount(), 1);
    EXPECT_EQ(history.BackAt(1), 3);
    EXPECT_EQ(history.ForwardAt(1), 5);
    EXPECT_EQ(history.ForwardAt(2), 7);
    // Adding restores the order first: the forward entries go in front of the old ones.
    history.AddElement(9);
    EXPECT_EQ(history.ForwardCount(), 0);
    std::vector<std::int32_t> back;
    for (int i = 1; i <= history.BackCount(); ++i) back.push_back(history.BackAt(i));
    EXPECT_EQ(back, (std::vector<std::int32_t>{9, 5, 7, 3}));
    // A revisit moves the element without a duplicate.
    history.AddElement(7);
    EXPECT_EQ(history.BackCount(), 4);
    EXPECT_EQ(history.BackAt(1), 7);
    for (std::int32_t n = 100; n < 1100; ++n) history.AddElement(n);
    EXPECT_EQ(history.BackCount(), kMaxHistoryEntries);
    EXPECT_EQ(history.BackAt(1), 1099);
    EXPECT_EQ(history.BackAt(kMaxHistoryEntries), 100);
  }
  EXPECT_EQ(test::ReadBytes(file).size(), 4u * kMaxHistoryEntries);
  THistory reopened(file);
  EXPECT_EQ(reopened.BackCount(), kMaxHistoryEntries);
  EXPECT_EQ(reopened.BackAt(1), 1099);
}

// Read access writes nothing to the history file: visiting, going back and ahead and
// letting the history go leave the file as it was.
TEST_F(NavigationTest, ReadAccessLeavesTheHistoryFileAsItWas) {
  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  const std::int32_t c = AddTopic();
  Visit({a, b, c});
  window->CloseHistory();
  const std::string file = Info("history.sub");
  const std::string before = test::ReadBytes(file);
  ASSERT_FALSE(before.empty());
  SetAccessMode(amRead);
  Visit({a});
  window->BackButtonClick();
  window->BackButtonClick();
  window->ForwardButtonClick();
  window->CloseHistory();
  EXPECT_EQ(test::ReadBytes(file), before);
  SetAccessMode(amFull);
}

TEST_F(NavigationTest, ContentsButtonSavesTheLayoutAndShowsTheElement) {
  const std::int32_t a = AddTopic();
  window->GoToElement(a);
  struct Case {
    std::string newestLayout;
    bool contentsShown;
    std::vector<std::string> calls;
  } cases[] = {
      {"Default", true, {"save Last used", "select " + std::to_string(a), "front"}},
      {"Browser", false, {"apply Contents", "select " + std::to_string(a), "front"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> calls;
    TElWindServices& s = window->Services();
    s.newestLayoutName = [&] { return c.newestLayout; };
    s.saveLayout = [&](const std::string& name) { calls.push_back("save " + name); };
    s.applyLayout = [&](const std::string& name) { calls.push_back("apply " + name); };
    s.contentsWindowShown = [&] { return c.contentsShown; };
    s.selectInContents = [&](std::int32_t n) { calls.push_back("select " + std::to_string(n)); };
    s.contentsToFront = [&] { calls.push_back("front"); };
    window->ContentsClick();
    EXPECT_EQ(calls, c.calls) << c.newestLayout;
  }
}

TEST_F(NavigationTest, HidingAndRestoringTheNavigation) {
  bool mainFormHidden = true;
  window->Services().mainFormHidden = [&] { return mainFormHidden; };
  window->HideNavigation();
  EXPECT_TRUE(CollectionOptions().hideNavigation);
  EXPECT_FALSE(view.Part(TElWindPart::NavigationBar));
  EXPECT_FALSE(view.captionBar);
  window->RestoreCaptionAndMenu();
  EXPECT_FALSE(CollectionOptions().hideNavigation);
  EXPECT_TRUE(view.Part(TElWindPart::NavigationBar));
  EXPECT_TRUE(view.captionBar);
  EXPECT_TRUE(view.mainMenu);
}

TEST_F(NavigationTest, LevelRulesOfTheNavigationBar) {
  for (std::uint8_t level : {0, 1, 3}) {
    Settings().level = level;
    window->ApplyLevelToNavigationBar();
    EXPECT_EQ(view.searchDropDown, level == 3) << int(level);
    for (TElWindButton b : {TElWindButton::HomeB, TElWindButton::EndB, TElWindButton::SynchButton, TElWindButton::FindBtn})
      EXPECT_EQ(view.Visible(b), level > 0) << int(level) << " button " << int(b);
  }
}

TEST_F(NavigationTest, SynchButtonShowsTheElementInTheContents) {
  const std::int32_t a = AddTopic();
  std::vector<std::int32_t> shown;
  window->Services().makeVisibleInContents = [&](std::int32_t n) { shown.push_back(n); };
  window->SynchButtonClick(false);
  window->GoToElement(a);
  EXPECT_TRUE(shown.empty());
  window->SynchButtonClick(true);
  EXPECT_EQ(shown, std::vector<std::int32_t>{a});
  EXPECT_TRUE(view.buttonsDown[static_cast<int>(TElWindButton::SynchButton)]);
}

}  // namespace
}  // namespace qv
