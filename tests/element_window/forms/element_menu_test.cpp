// The element window's pop-up menu: its Learning submenu runs the learning commands on the
// displayed element, through their dialogs.
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "collection/collection_options.h"
#include "element_window/component_commands.h"
#include "element_window/element_command_windows.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "element_window/references.h"
#include "element_window/text_commands.h"
#include "foundation/access_mode.h"
#include "foundation/strings.h"
#include "foundation/desktop.h"
#include "support/forms/overflow_probe.h"
#include "support/recording_desktop.h"

namespace qv {
namespace {

using test::ElementWindowFormTest;

// Drives the element window's pop-up menu and navigation bar on real elements. A test adds
// elements, shows one with GoToElement, builds the menu and triggers actions found by object name,
// then checks the displayed element, its stored record or the recorded calls. Hooks in
// CommandWindows(), Services() and ComponentCommandWindows() replace dialogs and other windows,
// and boxes answers the message boxes. The menu belongs to the caller and shows the state at the
// time it was built, so a test that changes the access or element mode builds a new one. Tests
// that change the access mode end by setting amFull again.
class ElementMenuTest : public ElementWindowFormTest {
 public:
  // The search is recursive, so an item of a submenu is found from the top menu. A missing item is
  // recorded as a failure but still returned as null, so a caller that wants to go on must check
  // the pointer.
  QAction* Item(QMenu& menu, const char* name) {
    auto* action = menu.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
};

// Alignment and size moves the editors of the dragged components; the shape each editor
// hosts stays inside the editor's frame (in sight) and is at the component's new place
// when the element is presented again.
TEST_F(ElementMenuTest, AlignmentKeepsEachShapeInsideItsEditor) {
  const std::int32_t n = AddTopic();
  {
    // The layout is saved before GoToElement, so the window loads both rectangles. Component 1
    // lies at (40, 70) and component 2 at (80, 140), each 100 by 50; the different left sides give
    // the alignment something to move.
    TComponentData data(db);
    data.SetElementNumber(n);
    for (int i = 1; i <= 2; ++i) {
      data.NewComponent(i, ctRect);
      SetComponentRect(data, i, 40 * i, 70 * i, 100, 50);
    }
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  Core().GoToElement(n);
  Core().SetElementMode(emDragging);
  Settle();
  // The hooks are shared beyond this test, so the whole set is copied here and put back right
  // after the trigger. No ASSERT may stand between the two, since it would return before the hooks
  // are restored.
  const TComponentCommandWindows saved = ComponentCommandWindows();
  // Returning true accepts the dialog. Only the horizontal choice is set, so the components keep
  // their tops.
  ComponentCommandWindows().alignDialog = [](TAlignChoice& choice) {
    choice.horizontal = 1;  // left sides
    return true;
  };
  std::unique_ptr<QMenu> menu(form->BuildElementMenu());
  Item(*menu, "MIAlignment")->trigger();
  Settle();
  ComponentCommandWindows() = saved;
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    QWidget* shape = form->ComponentWidget(i);
    ASSERT_NE(shape, nullptr);
    QWidget* frame = shape->parentWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->objectName(), QString("ComponentEditor%1").arg(i));
    // Both rectangles are in the frame's own coordinates, so they compare directly: the shape must
    // fill the frame inside its border.
    EXPECT_EQ(shape->geometry(), frame->contentsRect());
    // For component 1 this compares the frame with itself; the check matters for component 2,
    // which began 40 pixels further right.
    EXPECT_EQ(frame->x(), form->findChild<QWidget*>("ComponentEditor1")->x());
  }
  Core().SetElementMode(emPresentation);
  Settle();
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    QWidget* shape = form->ComponentWidget(i);
    ASSERT_NE(shape, nullptr);
    // Component 2 began at left 80 and must now stand at (40, 140): the left side follows
    // component 1, the top and the size are unchanged.
    EXPECT_EQ(shape->geometry(), QRect(40, 70 * i, 100, 50));
  }
}

TEST_F(ElementMenuTest, LearningItemsRunTheirCommandsThroughTheirDialogs) {
  const std::int32_t n = AddItem(u"q");
  Core().GoToElement(n);
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  // The value the interval hook hands back. A positive one counts as accepted; 0 makes the hook
  // return false, which plays Cancel.
  std::int32_t answer = 9;
  Core().CommandWindows().getInterval = [&](std::int32_t& days, std::int32_t min, std::int32_t max) {
    ranges.emplace_back(min, max);
    days = answer;
    return answer > 0;
  };
  bool priorityOpened = false;
  // The hook notes whether it was asked about the displayed element and returns false, so the
  // priority dialog counts as cancelled.
  Core().CommandWindows().editPriority = [&](std::int32_t element) {
    priorityOpened = element == n;
    return false;
  };
  std::unique_ptr<QMenu> menu(form->BuildElementMenu());
  auto* learning = menu->findChild<QMenu*>("MILearning");
  ASSERT_NE(learning, nullptr);
  EXPECT_TRUE(learning->isEnabled());
  Item(*menu, "MIRemember")->trigger();
  EXPECT_EQ(ranges.back(), std::make_pair(1, 730));
  EXPECT_EQ(Record(n).Status, esMemorized);
  EXPECT_EQ(Record(n).Interval, 9);
  // A cancelled Reschedule leaves the element as it is.
  answer = 0;
  Item(*menu, "MIJumpInterval")->trigger();
  // The limits differ from Remember's 1 to 730, so the last entry also proves that Reschedule
  // asked for itself and that this is not the earlier call.
  EXPECT_EQ(ranges.back(), std::make_pair(1, 10000));
  EXPECT_EQ(Record(n).Interval, 9);
  Item(*menu, "MIModifyPriority")->trigger();
  EXPECT_TRUE(priorityOpened);
  ASSERT_NE(Item(*menu, "MIEditParamters"), nullptr);
}

// The Edit submenu carries the element commands with their keys (the keys themselves are
// the main menu's), and Duplicate there copies the displayed element.
TEST_F(ElementMenuTest, TheEditSubmenuCarriesTheElementCommands) {
  const std::int32_t n = AddItem(u"q");
  Core().GoToElement(n);
  std::unique_ptr<QMenu> menu(form->BuildElementMenu());
  // Qt shows the part after the tab in the shortcut column without binding that key. A double
  // ampersand is drawn as one, so the second caption reads "Swap Q&A".
  const struct {
    const char* name;
    const char* text;
  } items[] = {{"MIDuplicate", "&Duplicate\tCtrl+Alt+D"}, {"MISwap", "&Swap Q&&A\tCtrl+Shift+S"},
               {"MIMoveElement", "&Move\tCtrl+Shift+V"},  {"MITransferElement", "Transfer\tCtrl+Shift+T"},
               {"MIDeleteElement", "Delete element\tCtrl+Shift+Del"}};
  for (const auto& item : items) {
    QAction* action = Item(*menu, item.name);
    // Item has already recorded the failure; going on lets the remaining items be checked too.
    if (!action) continue;
    EXPECT_EQ(action->text().toStdString(), item.text);
    EXPECT_TRUE(action->isEnabled()) << item.name;
  }
  auto* type = menu->findChild<QMenu*>("MIElementType");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->title().toStdString(), "Ty&pe");
  const std::int32_t before = db.GetElementCount();
  Item(*menu, "MIDuplicate")->trigger();
  EXPECT_EQ(db.GetElementCount(), before + 1);
  // The copy is now the displayed element, so the move below concerns the copy and not n.
  EXPECT_NE(Core().DisplayedElement(), n);
  // Ctrl+Shift+V shows the displayed element in the contents window, as Contents does,
  // and starts its move there.
  std::int32_t moving = 0, shown = 0;
  // Records the order of the two calls: if the move had already begun, moving would not be 0 and
  // shown would become -1, which fails the check below.
  Core().Services().selectInContents = [&](std::int32_t element) { shown = moving == 0 ? element : -1; };
  Core().CommandWindows().beginMoveMode = [&moving](std::int32_t element) { moving = element; };
  QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(moving, Core().DisplayedElement());
  EXPECT_EQ(shown, Core().DisplayedElement()) << "made visible before the move starts";
  // The hook refers to local variables of this test, so it is removed before they go out of scope.
  Core().Services().selectInContents = nullptr;
}

// With the element toolbar hidden and the dock hidden no window carries the main menu: the
// element menu offers the dock's command, which brings the menu back; otherwise it does not.
TEST_F(ElementMenuTest, WithNoWindowCarryingTheMenuTheElementMenuOffersTheDock) {
  const std::int32_t n = AddItem(u"q");
  Core().GoToElement(n);
  // The main window with its Window > Dock item.
  QWidget main;
  // Nothing here hands this action to the element window; the command has to reach it by its
  // object name. The counter shows that it was really triggered.
  auto* mainDock = new QAction(&main);
  mainDock->setObjectName("MIDock");
  int docked = 0;
  QObject::connect(mainDock, &QAction::triggered, [&docked] { ++docked; });
  bool dockHidden = true;
  Core().Services().mainFormHidden = [&dockHidden] { return dockHidden; };
  // The first of three cases: both the toolbar and the dock are hidden. The two checks after the
  // block make one of them visible at a time, and either is enough to drop the item.
  CollectionOptions().hideNavigation = true;
  {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    QAction* dock = menu->findChild<QAction*>("ActShowDock");
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible() && dock->isEnabled());
    EXPECT_TRUE(dock->text().startsWith("&Toolbar\t")) << dock->text().toStdString();
    dock->trigger();
    EXPECT_EQ(docked, 1);
  }
  dockHidden = false;
  // The temporary menu lives until the end of the statement, long enough for the search and the
  // comparison, and is then deleted.
  EXPECT_EQ(std::unique_ptr<QMenu>(form->BuildElementMenu())->findChild<QAction*>("ActShowDock"), nullptr);
  dockHidden = true;
  CollectionOptions().hideNavigation = false;
  EXPECT_EQ(std::unique_ptr<QMenu>(form->BuildElementMenu())->findChild<QAction*>("ActShowDock"), nullptr);
}

// The E-mail submenu hands the element to the mail program as an HTML page attached.
TEST_F(ElementMenuTest, TheEmailSubmenuSendsTheElementAsAnHtmlPage) {
  test::TRecordingDesktop desktop;
  const std::int32_t n = AddItem(u"What rises?");
  Core().GoToElement(n);
  std::unique_ptr<QMenu> menu(form->BuildElementMenu());
  ASSERT_NE(Item(*menu, "MISendAsAttachment"), nullptr);
  boxes.answers = {idNo};  // no preview
  Item(*menu, "HTML1")->trigger();
  ASSERT_EQ(desktop.mails.size(), 1u);
  ASSERT_EQ(desktop.mails[0].attachments.size(), 1u);
  // Only the element number and the start of the extension are compared: for element 5 both
  // "5.htm" and "5.html" would match.
  EXPECT_NE(desktop.mails[0].attachments[0].find(std::to_string(n) + ".htm"), std::string::npos);
  // The preview was declined, so no document may have been opened.
  EXPECT_TRUE(desktop.documents.empty());
}

TEST_F(ElementMenuTest, ReadAccessDisablesTheCommandsThatChangeLearning) {
  const std::int32_t n = AddItem(u"q");
  Core().GoToElement(n);
  SetAccessMode(amRead);
  std::unique_ptr<QMenu> menu(form->BuildElementMenu());
  EXPECT_FALSE(Item(*menu, "MIRemember")->isEnabled());
  EXPECT_FALSE(Item(*menu, "MIReset")->isEnabled());
  EXPECT_TRUE(Item(*menu, "MILaterToday")->isEnabled());
  EXPECT_TRUE(Item(*menu, "MIModifyPriority")->isEnabled());
  // The checks above are EXPECTs, so a failed one still lets the test reach this line and restore
  // full access.
  SetAccessMode(amFull);
}

// Title and Delete components exist in full access only; in learn and read access the
// element menu has neither.
TEST_F(ElementMenuTest, TitleAndDeleteComponentsExistInFullAccessOnly) {
  const std::int32_t n = AddItem(u"q", u"a");
  Core().GoToElement(n);
  for (TAccessMode access : {amFull, amLearn, amRead}) {
    SetAccessMode(access);
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    // Uses findChild directly, because Item would report a failure for the absent actions that are
    // expected here.
    for (const char* name : {"MITitle", "MIDeleteAll"})
      EXPECT_EQ(menu->findChild<QAction*>(name) != nullptr, access == amFull) << name << " access " << int(access);
  }
  SetAccessMode(amFull);
}

// Components > Test repetition cycle repeats the displayed item from its question on,
// in the learning mode whose grades change nothing; read access does not offer it.
TEST_F(ElementMenuTest, TestRepetitionCycleRepeatsTheDisplayedItemWithoutScheduling) {
  const std::int32_t n = AddItem(u"question", u"answer");
  Memorize(n);
  Core().GoToElement(n);
  // Taken after Memorize, so it holds the learning data that the test repetition must leave alone.
  const TItemInfo before = Record(n);
  {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    QAction* item = Item(*menu, "MITestRepetition");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text().startsWith("Test repetition c&ycle\t")) << item->text().toStdString();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
  }
  EXPECT_EQ(Core().LearningMode(), lmTestRepetition);
  EXPECT_EQ(Core().DisplayedElement(), n);
  EXPECT_EQ(Core().ElementMode(), emQuestion);
  Core().ShowAnswerClick();
  Core().GradeClick(1);
  // Leaving the only item of the test ends it, so the learning mode returns to lmNone.
  Core().NextRepetitionClick();
  EXPECT_EQ(Core().LearningMode(), lmNone);
  const TItemInfo after = Record(n);
  // Compares the records byte for byte, so a change in any field shows without naming the fields.
  // This needs TItemInfo to remain a plain record.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

  SetAccessMode(amRead);
  std::unique_ptr<QMenu> readOnly(form->BuildElementMenu());
  EXPECT_FALSE(Item(*readOnly, "MITestRepetition")->isEnabled());
  SetAccessMode(amFull);
}

TEST_F(ElementMenuTest, ModeSubmenuMarksTheElementModeAndGoToMovesThroughTheTreeAndTheHistory) {
  const std::int32_t first = AddItem(u"one");
  const std::int32_t second = AddItem(u"two");
  Core().GoToElement(first);
  // Gives one digit per mode in the order editing, dragging, presentation, so "001" means that
  // presentation alone is marked. It builds a new menu on each call, because the marks are set
  // when the menu is built.
  auto checkedModes = [&] {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    std::string marks;
    for (const char* name : {"MIEditingmode", "MIDraggingmode", "MIPresentationmode"})
      marks += Item(*menu, name)->isChecked() ? '1' : '0';
    return marks;
  };
  EXPECT_EQ(checkedModes(), "001");
  {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    Item(*menu, "MIEditingmode")->trigger();
  }
  EXPECT_EQ(Core().ElementMode(), emEditing);
  EXPECT_EQ(checkedModes(), "100");
  {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    Item(*menu, "MIDraggingmode")->trigger();
  }
  EXPECT_EQ(checkedModes(), "010");
  {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    Item(*menu, "MIPresentationmode")->trigger();
  }
  EXPECT_EQ(Core().ElementMode(), emPresentation);

  // One menu serves all these steps, since the commands act on the element displayed when they are
  // triggered. The path is first, Next to second, Back to first, Forward to second.
  std::unique_ptr<QMenu> menu(form->BuildElementMenu());
  Item(*menu, "MINext")->trigger();
  EXPECT_EQ(Core().DisplayedElement(), second);
  Item(*menu, "MIBack")->trigger();
  EXPECT_EQ(Core().DisplayedElement(), first);
  Item(*menu, "MIForward")->trigger();
  EXPECT_EQ(Core().DisplayedElement(), second);
  Item(*menu, "MIFirstElement")->trigger();
  EXPECT_EQ(Core().DisplayedElement(), 1);
  ASSERT_NE(Item(*menu, "MIBrowseBranch"), nullptr);

  // In read access the editing modes are not offered.
  SetAccessMode(amRead);
  std::unique_ptr<QMenu> readOnly(form->BuildElementMenu());
  EXPECT_FALSE(Item(*readOnly, "MIEditingmode")->isEnabled());
  EXPECT_FALSE(Item(*readOnly, "MIDraggingmode")->isEnabled());
  SetAccessMode(amFull);
}

TEST_F(ElementMenuTest, FindOnTheNavigationBarSaysSoWhenTheElementHasNoText) {
  const std::int32_t topic = AddTopic();
  Core().GoToElement(topic);
  auto* find = form->findChild<QToolButton*>("FindBtn");
  ASSERT_NE(find, nullptr);
  find->click();
  EXPECT_EQ(boxes.LastText(), "This element does not contain texts that can be searched");
}

TEST_F(ElementMenuTest, EveryCommandOfTheNavigationBarIsReachableAtTheDefaultWidth) {
  const std::int32_t topic = AddTopic();
  Core().GoToElement(topic);
  form->resize(934, form->height());
  auto* bar = form->findChild<QToolBar*>("NavigationBar");
  ASSERT_NE(bar, nullptr);
  // The window system may apply the new size later, so this waits for it before asking which
  // buttons are visible.
  QTRY_COMPARE(form->width(), 934);
  // The buttons the width pushes out are all in the "»" menu.
  QStringList missing;
  // Buttons whose names begin with "qt_" are Qt's own, such as the overflow button, and are
  // skipped. The ampersand is removed so that captions compare as plain text.
  for (QToolButton* button : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
    if (!button->objectName().startsWith("qt_") && !button->isVisible()) missing << button->text().remove('&');
  ASSERT_FALSE(missing.isEmpty()) << "the bar fits: the test shows nothing";
  // Opens the overflow menu and also runs its Find entry; the message checked at the end comes
  // from that run, as the topic has no text.
  const QStringList offered = test::OpenToolBarOverflow(bar, "Find");
  for (const QString& text : missing) EXPECT_TRUE(offered.contains(text)) << text.toStdString() << " not in " << offered.join(",").toStdString();
  // Its entries run the buttons' commands.
  EXPECT_EQ(boxes.LastText(), "This element does not contain texts that can be searched");
}

TEST_F(ElementMenuTest, TheNextButtonHasItsPopUpMenuAndSynchItsHint) {
  auto* next = form->findChild<QToolButton*>("NElementB");
  ASSERT_NE(next, nullptr);
  // With this policy Qt only emits a signal on a right click, and the window itself must show the
  // menu.
  ASSERT_EQ(next->contextMenuPolicy(), Qt::CustomContextMenu);
  auto* menu = form->findChild<QMenu*>("NextPopup");
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* action : menu->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"Next &topic", "Next &element", "Next element &number", "Next &pending element"}));
  EXPECT_EQ(form->findChild<QToolButton*>("SynchButton")->toolTip(),
            "Synchronize Contents window with the displayed element");
}

TEST_F(ElementMenuTest, AtProfessionalTheSearchButtonDropsDownTheSearchMenu) {
  auto* search = form->findChild<QToolButton*>("SearchButton");
  ASSERT_NE(search, nullptr);
  // The test switches the drop-down directly, without setting a level. Switching it off must take
  // the menu away from the button again.
  form->SetSearchDropDown(true);
  ASSERT_NE(search->menu(), nullptr);
  for (const char* name : {"MIFindElements", "MISearchTextRegistry", "MIFindString", "MIFindWord"})
    EXPECT_NE(search->menu()->findChild<QAction*>(name), nullptr) << name;
  form->SetSearchDropDown(false);
  EXPECT_EQ(search->menu(), nullptr);
  // Both run the main form's Find elements.
  std::vector<TMainFormCommand> run;
  Core().Services().mainCommand = [&](TMainFormCommand c) { run.push_back(c); };
  search->click();
  // Comparing the whole list also proves that one click sends one command, not several.
  EXPECT_EQ(run, std::vector<TMainFormCommand>{TMainFormCommand::FindElements});
}

// A mail program that takes every mail.
class TMailTaker final : public TDesktop {
 public:
  // Installs itself for its lifetime and keeps the desktop it replaces; the destructor puts that
  // one back. Nested instances must therefore end in reverse order.
  TMailTaker() : previous_(InstallDesktop(this)) {}
  ~TMailTaker() override { InstallDesktop(previous_); }
  // The arguments are ignored. Returning kShellSuccess reports the mail as taken, which the
  // marking of the text depends on.
  int SendMail(const std::string&, const std::string&, const std::string&, const std::vector<std::string>&) override {
    ++mails;
    return kShellSuccess;
  }
  int mails = 0;

 private:
  TDesktop* previous_;
};

TEST_F(ElementMenuTest, AMailedSelectionIsMarkedWithTheAddresseeAndTheTimeOnceTheMailProgramTookIt) {
  TMailTaker desktop;
  const std::int32_t n = AddPlacedItem(u"The river rises", u"answer");
  Core().GoToElement(n);
  Core().Components().SetCurrentComponent(1);
  // Offset 4 and length 5 in "The river rises" select characters 4 to 8.
  SelectText(Core(), 1, 4, 5);  // "river"
  boxes.inputs = {"ann@rivers.example", "ann@rivers.example"};  // the address, then the addressee
  SendElementMail(Core(), 2);
  // The marking arrives as a posted message, so it needs the event loop to run before the text is
  // read; SaveEditors then stores what the editor holds.
  QApplication::processEvents();  // the window's marking message
  Core().SaveEditors();
  const std::u16string text = Core().GetComponentText(1);
  // Only the start of the mark is compared, because the time that follows changes with each run.
  EXPECT_NE(text.find(u"---[mailto:ann@rivers.example]("), std::u16string::npos)
      << WideToUtf8(text) << " / " << boxes.LastText();
  EXPECT_EQ(desktop.mails, 1);
  // A result of 0 means the text starts with these words, so the mark has not split or displaced
  // the selected word.
  EXPECT_EQ(text.rfind(u"The river", 0), 0u) << WideToUtf8(text);

  // Cancel in the addressee box leaves the text as it was.
  const std::int32_t other = AddPlacedItem(u"Cold water", u"answer");
  Core().GoToElement(other);
  Core().Components().SetCurrentComponent(1);
  SelectText(Core(), 1, 0, 4);
  // The address is given, and the escape character plays Cancel in the second box, so the command
  // stops at the addressee.
  boxes.inputs = {"ann@rivers.example", "\x1b"};
  SendElementMail(Core(), 2);
  QApplication::processEvents();
  Core().SaveEditors();
  EXPECT_EQ(Core().GetComponentText(1), u"Cold water");
}

}  // namespace
}  // namespace qv
