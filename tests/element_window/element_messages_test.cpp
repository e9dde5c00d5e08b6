// The element window's posted messages and its own keys: handlers that act only while
// their element is displayed and their component in range, the held "Continue
// repetitions?" question, links to registry members and filespace slots, and the key
// routing table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "element_window/element_window_fixture.h"
#include "foundation/desktop.h"
#include "shell/main_menu.h"

namespace qv {
namespace {

using test::ElementWindowTest;

// A desktop that starts nothing: opening a document and running a program only record the path or
// program name in memory, so a test can check what a link would have launched. Each call answers
// kShellSuccess, which keeps the handlers on their success path. Editing a document and opening an
// address succeed too but leave no record, so a test cannot see here that they were called.
class TRecordingDesktop final : public TDesktop {
 public:
  int OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return kShellSuccess;
  }
  int EditDocument(const std::string&) override { return kShellSuccess; }
  int OpenAddress(const std::string&) override { return kShellSuccess; }
  int RunProgram(const std::string& program, const std::vector<std::string>&, const std::string&) override {
    ran.push_back(program);
    return kShellSuccess;
  }
  std::vector<std::string> opened;
  std::vector<std::string> ran;
};

// Puts the recording desktop in place for the length of each test. The fixture owns it, and
// InstallDesktop works with a plain pointer, so the previous desktop must be installed again
// before the fixture goes away.
class ElementMessagesTest : public ElementWindowTest {
 public:
  void SetUp() override {
    ElementWindowTest::SetUp();
    // InstallDesktop returns the desktop it replaces; TearDown needs that pointer to undo the
    // swap.
    previousDesktop_ = InstallDesktop(&desktop);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp. Without this the installed pointer would still name a
    // member of a destroyed fixture when the next test runs.
    InstallDesktop(previousDesktop_);
    ElementWindowTest::TearDown();
  }
  TRecordingDesktop desktop;

 private:
  TDesktop* previousDesktop_ = nullptr;
};

// Each element-bound message acts for the displayed element only.
TEST_F(ElementMessagesTest, ElementBoundMessagesActOnlyForTheDisplayedElement) {
  const std::int32_t a = AddItem(u"a");
  const std::int32_t b = AddItem(u"b");
  window->GoToElement(a);
  int autoplays = 0, readPoints = 0, dones = 0;
  TElWindServices& s = window->Services();
  s.enableAutoplay = [&] { ++autoplays; };
  s.selectReadPoint = [&] { ++readPoints; };
  s.done = [&] { ++dones; };
  struct Case {
    TElWindMessage message;
    std::int32_t wParam;
    std::int32_t element;
    // The counter this message would raise. The loop compares it before and after the call, so a
    // row does not depend on how often earlier rows raised the same counter.
    int* counter;
    bool acts;
  } cases[] = {
      {UM_AUTOPLAY, 0, b, &autoplays, false}, {UM_AUTOPLAY, 0, a, &autoplays, true},
      {UM_GOTOREADPOINT, 0, b, &readPoints, false}, {UM_GOTOREADPOINT, 0, a, &readPoints, true},
      {UM_DONE, 0, 0, &dones, false}, {UM_DONE, 0, a, &dones, true},
  };
  for (const Case& c : cases) {
    const int before = *c.counter;
    // The result is true even in the rows where nothing happens: it tells that the message is one
    // the window knows, not that it acted. The unknown number at the end of this test gives false.
    EXPECT_TRUE(window->HandleMessage(c.message, c.wParam, c.element));
    EXPECT_EQ(*c.counter - before, c.acts ? 1 : 0) << c.message << " for " << c.element;
  }
  // While a message box is open the read point waits; under the deactivation lock
  // autoplay does.
  view.messageBoxOpen = true;
  window->HandleMessage(UM_GOTOREADPOINT, 0, a);
  EXPECT_EQ(readPoints, 1);
  view.messageBoxOpen = false;
  bool changed = false;
  // The flag filled in by the lock is handed to the matching unlock, so the two calls must share
  // one variable.
  window->LockDeactivation(true, changed);
  window->HandleMessage(UM_AUTOPLAY, 0, a);
  window->UnlockDeactivation(changed);
  EXPECT_EQ(autoplays, 1);

  // The default focus gives way to an open message box.
  int focusRequests = view.messageBoxRaised;
  window->HandleMessage(UM_SETDEFAULTFOCUS, 0, a);
  EXPECT_EQ(view.messageBoxRaised, focusRequests);
  view.messageBoxOpen = true;
  window->HandleMessage(UM_SETDEFAULTFOCUS, 0, a);
  EXPECT_EQ(view.messageBoxRaised, focusRequests + 1);
  view.messageBoxOpen = false;

  // The style registry's change notice marks the element's own data changed.
  window->HandleMessage(UM_HTMLMODIFIED, 1, b);
  // Each of these two calls gets one half wrong: the first has wParam 1 but names the other
  // element, the second names the displayed element but has wParam 0. The own-data flag may be set
  // only when both halves are right, as in the third call.
  window->HandleMessage(UM_HTMLMODIFIED, 0, a);
  EXPECT_EQ(window->ModifiedFlags(), 0);
  window->HandleMessage(UM_HTMLMODIFIED, 1, a);
  EXPECT_TRUE(window->ModifiedFlags() & kModifiedOwn);
  window->SetModified(0);

  EXPECT_FALSE(window->HandleMessage(static_cast<TElWindMessage>(1024 + 2), 0, a));
}

TEST_F(ElementMessagesTest, MailMarkingReportsAChangedElementOrComponent) {
  const std::int32_t a = AddItem(u"a");
  const std::int32_t b = AddItem(u"b");
  window->GoToElement(a);
  std::vector<int> marked;
  window->Services().markMail = [&](int n) { marked.push_back(n); };
  // With component 2 current, each refusal below has a single cause: right component but wrong
  // element, then right element but wrong component. The third call matches in both and is the
  // only one that reaches markMail.
  window->StoreCurrentComponent(2);
  window->HandleMessage(UM_MARKMAIL, 2, b);
  EXPECT_EQ(boxes.LastText(), "The element changed before mail marking");
  window->HandleMessage(UM_MARKMAIL, 1, a);
  EXPECT_EQ(boxes.LastText(), "The component changed before mail marking");
  EXPECT_TRUE(marked.empty());
  window->HandleMessage(UM_MARKMAIL, 2, a);
  EXPECT_EQ(marked, std::vector<int>{2});
}

TEST_F(ElementMessagesTest, ComponentMessagesCheckTheComponentNumber) {
  const std::int32_t a = AddItem(u"q", u"a");  // two components
  std::vector<int> started, transliterated;
  window->Services().startComponent = [&](int n) { started.push_back(n); };
  window->Services().transliterateNextWords = [&](int n) { transliterated.push_back(n); };
  window->HandleMessage(UM_STARTCOMPONENT, 1, 0);  // no element displayed yet
  window->GoToElement(a);
  // The element has two components, so 0, 3 and -1 are out of range and are ignored without a
  // call. Only 2 and 1 get through, in that order, which is why the expected lists read {2, 1}.
  for (int n : {0, 3, 2, -1, 1}) {
    window->HandleMessage(UM_STARTCOMPONENT, n, 0);
    window->HandleMessage(UM_TRANSLITERATEWORD, n, 0);
  }
  EXPECT_EQ(started, (std::vector<int>{2, 1}));
  EXPECT_EQ(transliterated, (std::vector<int>{2, 1}));
  // One start message before an element was shown plus five in the loop makes 6. The rejected
  // numbers pump as well, because the check comes after the pump; the transliteration messages add
  // nothing to the count.
  EXPECT_EQ(view.pumps, 6);  // starting a component first handles what waits
}

// A waiting message that shows another element comes first: the number is checked against
// the components of the element shown then.
TEST_F(ElementMessagesTest, StartingAComponentChecksItsNumberAfterTheWaitingMessages) {
  const std::int32_t one = AddItem(u"one", u"");  // one component
  const std::int32_t two = AddItem(u"q", u"a");  // two components
  std::vector<int> started;
  window->Services().startComponent = [&](int n) { started.push_back(n); };
  // Both rows ask for component 2. In the first, the pump moves from a one-component element to
  // one with two, so 2 becomes valid and starts; in the second the move goes the other way and 2
  // is dropped.
  const struct {
    std::int32_t shown, next;
    std::vector<int> started;
  } rows[] = {{one, two, {2}}, {two, one, {}}};
  for (const auto& row : rows) {
    started.clear();
    window->GoToElement(row.shown);
    view.onPump = [&] { window->GoToElement(row.next); };
    window->HandleMessage(UM_STARTCOMPONENT, 2, 0);
    EXPECT_EQ(window->DisplayedElement(), row.next);
    EXPECT_EQ(started, row.started);
  }
}

TEST_F(ElementMessagesTest, LastChildMovedKeepsAWaitingContinueQuestionForAfterTheWarning) {
  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  for (bool waiting : {true, false}) {
    window->GoToElement(a);
    // The posts outlive a pass of the loop. Without clearing them, the question left by the first
    // pass would be counted in the second, which expects none.
    view.posts.clear();
    if (waiting) view.Post(UM_CONTINUEREPETITIONS, a);
    window->HandleMessage(UM_LASTCHILDMOVED, 0, b);
    EXPECT_EQ(window->DisplayedElement(), b);
    EXPECT_EQ(boxes.LastText(), "Warning! The last child of the displayed element has been moved or deleted");
    int continues = 0;
    // The comparison adds 0 or 1. A count of 1 shows that the waiting question was neither lost
    // nor doubled, and the check that it is the last post shows that it comes behind whatever else
    // the handler posted.
    for (const auto& post : view.posts) continues += post.first == UM_CONTINUEREPETITIONS;
    EXPECT_EQ(continues, waiting ? 1 : 0);
    if (waiting) { EXPECT_EQ(view.posts.back().first, UM_CONTINUEREPETITIONS); }
  }
}

TEST_F(ElementMessagesTest, WaitingFilterRequestsAreDroppedWithABeepEach) {
  int filtered = 0;
  window->Services().filterSource = [&] { ++filtered; };
  view.Post(UM_FILTERSOURCE, 0);
  view.Post(UM_FILTERSOURCE, 0);
  // This request is handled directly while two more wait. It filters once, and the two waiting
  // ones are removed with one beep each, so holding down the command does not filter again and
  // again.
  window->HandleMessage(UM_FILTERSOURCE, 0, 0);
  EXPECT_EQ(filtered, 1);
  EXPECT_EQ(view.beeps.size(), 2u);
  EXPECT_FALSE(view.Posted(UM_FILTERSOURCE, 0));
}

TEST_F(ElementMessagesTest, RegistryAndSlotLinks) {
  // A text member has no file: its name is shown.
  const std::int32_t member = Texts().AddText(u"Paris");
  window->HandleMessage(UM_REGISTRYLINK, rkText, member);
  EXPECT_EQ(boxes.LastText(), "Registry reference:\r\n\"Paris\"");
  window->HandleMessage(UM_REGISTRYLINK, rkText, 0);
  EXPECT_EQ(boxes.LastText().rfind("Cannot process Quelvaron registry hyperlink", 0), 0u);

  // A script slot runs its script; another file opens with the desktop.
  auto slotFile = [&](std::int32_t slot, const std::string& ext) {
    // The path comes from the database itself, so the file lies where the link handler will look
    // for the slot. Its directory need not exist yet and is created before writing.
    const std::string path = db.GetSlotPath(slot, ext, 0);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    test::WriteBytes(path, "x");
    return path;
  };
  slotFile(7, "scr");
  const std::string text = slotFile(8, "txt");
  window->HandleMessage(UM_SLOTLINK, 0, 7);
  ASSERT_FALSE(view.posts.empty());
  // The script is not run inside the link handler: it posts UM_RUNSCRIPT with the slot number, and
  // a later message does the work. So nothing has been opened at this point.
  EXPECT_EQ(view.posts.back(), std::make_pair(UM_RUNSCRIPT, std::int32_t{7}));
  EXPECT_TRUE(desktop.opened.empty());
  window->HandleMessage(UM_SLOTLINK, 0, 8);
  EXPECT_EQ(desktop.opened, std::vector<std::string>{text});
  EXPECT_TRUE(desktop.ran.empty());

  window->Services().runScriptSlot = [](std::int32_t) { return false; };
  window->HandleMessage(UM_RUNSCRIPT, 0, 7);
  EXPECT_EQ(boxes.LastText(), "Cannot load script");
  // An information, not an error.
  EXPECT_EQ(boxes.shown.back().kind, "MsgDialogInformation");
}

TEST_F(ElementMessagesTest, MovesPostedFromAnHtmlView) {
  const std::int32_t a = AddTopic();
  const std::int32_t a1 = db.AddElement(0, a, etTopic, 0);
  window->GoToElement(a1);
  window->HandleMessage(UM_GOTOPARENT, 0, 0);
  EXPECT_EQ(window->DisplayedElement(), a);
  // Back and forward depend on the moves before them: a1 to its parent a, back to a1, forward to a
  // again. Changing the order of these steps changes each expected element.
  window->HandleMessage(UM_GOBACK, 0, 0);
  EXPECT_EQ(window->DisplayedElement(), a1);
  window->HandleMessage(UM_GOFORWARD, 0, 0);
  EXPECT_EQ(window->DisplayedElement(), a);
  window->HandleMessage(UM_GOTOELEMENT, 0, a1);
  EXPECT_EQ(window->DisplayedElement(), a1);
}

// ---- Keys -----------------------------------------------------------------------------------------------------

class ElementKeysTest : public ElementMessagesTest {};

TEST_F(ElementKeysTest, KeyRoutingTable) {
  const std::int32_t a = AddItem(u"q");
  const std::int32_t last = AddTopic();
  int pastes = 0, copies = 0, componentCopies = 0;
  TElWindServices& s = window->Services();
  s.pasteFromClipboard = [&] { ++pastes; };
  s.copyAllTexts = [&] { ++copies; };
  s.copyComponent = [&] { ++componentCopies; };
  // The rows run in order on one window, and nothing is reset between them. The displayed element
  // and the counters are running totals, so Shift+Insert expects 2 pastes because Ctrl+V already
  // made one. A row put in the middle shifts the values of those after it.
  struct Case {
    std::uint16_t key;
    std::uint8_t shift;
    bool taken;
    std::int32_t displayed;  // afterwards
    int pastes, copies, componentCopies;
  } cases[] = {
      {vkEnd, 0, true, last, 0, 0, 0},
      {vkHome, skAlt, false, last, 0, 0, 0},  // nothing with Alt held
      {vkHome, skCtrl, false, last, 0, 0, 0},  // Home and End only alone
      {vkHome, skShift, false, last, 0, 0, 0},
      {vkHome, 0, true, 1, 0, 0, 0},
      {vkEnd, skCtrl, false, 1, 0, 0, 0},
      {'V', skCtrl, true, 1, 1, 0, 0},
      {vkInsert, skShift, true, 1, 2, 0, 0},
      {vkInsert, skCtrl, true, 1, 2, 1, 0},
      {'C', skCtrl, true, 1, 2, 1, 1},
      {'C', skCtrl | skAlt, false, 1, 2, 1, 1},
      {'3', 0, false, 1, 2, 1, 1},  // digits grade only on the "Grade" page
  };
  window->GoToElement(a);
  for (const Case& c : cases) {
    EXPECT_EQ(window->KeyDown(c.key, c.shift), c.taken) << c.key << "/" << int(c.shift);
    EXPECT_EQ(window->DisplayedElement(), c.displayed) << c.key;
    EXPECT_EQ(pastes, c.pastes) << c.key;
    EXPECT_EQ(copies, c.copies) << c.key;
    EXPECT_EQ(componentCopies, c.componentCopies) << c.key;
  }
  // Del deletes the displayed element, which the root refuses.
  ASSERT_EQ(window->DisplayedElement(), 1);
  // The key counts as taken although the deletion is refused.
  EXPECT_TRUE(window->KeyDown(vkDelete, 0));
  EXPECT_EQ(boxes.LastText(), "Cannot delete the root element");
  EXPECT_FALSE(db.IsDeleted(1));
}

TEST_F(ElementKeysTest, DigitsGradeOnTheGradePage) {
  const std::int32_t a = AddItem(u"q");
  Memorize(a);
  GoToDay(2);
  // The same grading is tried with a digit of the main keyboard and with the keypad's 2, which
  // must give grades 4 and 2.
  for (std::uint16_t key : {std::uint16_t{'4'}, std::uint16_t{0x60 + 2}}) {
    window->LearnClick();
    ASSERT_EQ(view.page, TLearningBarPage::ShowAnswer);
    // While the answer is still hidden a digit is not taken, so an early key press cannot grade
    // the item.
    EXPECT_FALSE(window->KeyDown(key, 0));
    window->ShowAnswerClick();
    ASSERT_EQ(view.page, TLearningBarPage::Grade);
    EXPECT_FALSE(window->KeyDown(key, skAlt));
    EXPECT_TRUE(window->KeyDown(key, 0));
    EXPECT_EQ(window->Grade(), key == '4' ? 4 : 2);
    EXPECT_EQ(view.page, TLearningBarPage::NextRepetition);
    // Cancelling the repetition and leaving learning lets the second key start again with the same
    // item on the ShowAnswer page.
    window->RepetitionCancelClick();
    window->StopLearning(false);
  }
}

TEST_F(ElementKeysTest, LettersPutComponentsIntoEditing) {
  const std::int32_t a = AddItem(u"q", u"a");
  window->GoToElement(a);
  auto states = [&] {
    return std::vector<int>{window->Components().GetComponentState(1), window->Components().GetComponentState(2)};
  };
  SetAccessMode(amLearn);
  // Without full access the key is still taken, but both components stay in presentation.
  EXPECT_TRUE(window->KeyDown('E', 0));
  EXPECT_EQ(states(), (std::vector<int>{emPresentation, emPresentation}));
  SetAccessMode(amFull);
  window->KeyDown('A', 0);
  EXPECT_EQ(states(), (std::vector<int>{emPresentation, emEditing}));
  EXPECT_EQ(window->CurrentComponent(), 2);
  // Ends the editing of component 2. The next check expects only component 1 in editing, so it
  // relies on this step.
  window->ExecuteEscProcedure();
  window->KeyDown('Q', 0);
  EXPECT_EQ(states(), (std::vector<int>{emEditing, emPresentation}));
  EXPECT_EQ(window->CurrentComponent(), 1);
  window->ExecuteEscProcedure();
  window->KeyDown('E', skShift);
  EXPECT_EQ(states(), (std::vector<int>{emEditing, emEditing}));
  EXPECT_EQ(window->CurrentComponent(), 1);  // the first in order ends current
  // Tab from a component in editing moves on to the next and leaves it in presentation.
  EXPECT_TRUE(window->KeyDown(vkTab, 0));
  EXPECT_EQ(window->CurrentComponent(), 2);
  EXPECT_EQ(window->Components().GetComponentState(1), emPresentation);
}

}  // namespace
}  // namespace qv
