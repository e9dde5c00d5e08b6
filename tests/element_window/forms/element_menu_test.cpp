// The element window's pop-up menu: its Learning submenu runs the learning commands on the
// displayed element, through their dialogs.
#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "element_window/element_command_windows.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "foundation/access_mode.h"

namespace qv {
namespace {

using test::ElementWindowFormTest;

class ElementMenuTest : public ElementWindowFormTest {
 public:
  QAction* Item(QMenu& menu, const char* name) {
    auto* action = menu.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
};

TEST_F(ElementMenuTest, LearningItemsRunTheirCommandsThroughTheirDialogs) {
  const std::int32_t n = AddItem(u"q");
  Core().GoToElement(n);
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  std::int32_t answer = 9;
  Core().CommandWindows().getInterval = [&](std::int32_t& days, std::int32_t min, std::int32_t max) {
    ranges.emplace_back(min, max);
    days = answer;
    return answer > 0;
  };
  bool priorityOpened = false;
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
  EXPECT_EQ(ranges.back(), std::make_pair(1, 10000));
  EXPECT_EQ(Record(n).Interval, 9);
  Item(*menu, "MIModifyPriority")->trigger();
  EXPECT_TRUE(priorityOpened);
  ASSERT_NE(Item(*menu, "MIEditParamters"), nullptr);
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
  SetAccessMode(amFull);
}

TEST_F(ElementMenuTest, ModeSubmenuMarksTheElementModeAndGoToMovesThroughTheTreeAndTheHistory) {
  const std::int32_t first = AddItem(u"one");
  const std::int32_t second = AddItem(u"two");
  Core().GoToElement(first);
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

TEST_F(ElementMenuTest, AtProfessionalTheSearchButtonDropsDownTheSearchMenu) {
  auto* search = form->findChild<QToolButton*>("SearchButton");
  ASSERT_NE(search, nullptr);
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
  EXPECT_EQ(run, std::vector<TMainFormCommand>{TMainFormCommand::FindElements});
}

}  // namespace
}  // namespace qv
