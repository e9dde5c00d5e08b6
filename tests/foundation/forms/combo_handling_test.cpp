// The shared handling of the choice boxes: completion by the first letters, an exact
// match applied as it is typed, Enter and Tab, and the fitted drop-down list.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <vector>

#include "foundation/forms/combo_handling.h"

namespace qv {
namespace {

struct TApplied {
  int number;
  bool jump;
};

class ComboHandlingTest : public ::testing::Test {
 protected:
  ComboHandlingTest() {
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.addItem("Biology", 4);
    box.addItem("Botany", 7);
    box.addItem("Chemistry", 9);
    box.addItem("(none)", 0);
    box.addItem("(nothing yet)", 11);
    box.setCurrentIndex(-1);
  }
  void Install() {
    InstallComboHandling(&box, {[this](int n, bool jump) { applied.push_back({n, jump}); }, [this] { ++left; },
                                [this] { ++entered; }});
  }
  QComboBox box;
  std::vector<TApplied> applied;
  int left = 0;
  int entered = 0;
};

TEST_F(ComboHandlingTest, FindsItemsExactlyOrByTheirFirstLetters) {
  struct Case {
    const char* typed;
    bool completion;
    bool found;
    int number;
    const char* textAfter;
  };
  const Case cases[] = {
      {"botany", false, true, 7, "botany"},       // exact, ignoring case; the text stays
      {"Bo", false, false, 0, "Bo"},              // no completion: only exact names
      {"bo", true, true, 7, "Botany"},            // the first item that begins so
      {"b", true, true, 4, "Biology"},            // the first of two
      {"Zoology", true, true, 4, "Biology"},      // none begins so: the first item
      {"(no", true, true, 4, "Biology"},          // the first item that begins so stands for none: the first item
  };
  for (const Case& c : cases) {
    box.setEditText(c.typed);
    int number = -1;
    EXPECT_EQ(FindComboItem(&box, c.completion, number), c.found) << c.typed;
    EXPECT_EQ(number, c.number) << c.typed;
    EXPECT_EQ(box.currentText(), c.textAfter) << c.typed;
  }
  QComboBox empty;
  empty.setEditable(true);
  empty.setEditText("x");
  int number = -1;
  EXPECT_TRUE(FindComboItem(&empty, true, number));
  EXPECT_EQ(number, 0);
}

TEST_F(ComboHandlingTest, TypingAnExactNameAppliesItAndTheBusyFlagHoldsItBack) {
  Install();
  box.setEditText("Chem");
  EXPECT_TRUE(applied.empty());
  box.setEditText("chemistry");
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].number, 9);
  EXPECT_FALSE(applied[0].jump);
  EXPECT_EQ(ComboTag(&box), 9);
  SetComboText(&box, "Botany");  // set by the program: nothing applied
  EXPECT_EQ(applied.size(), 1u);
  EXPECT_FALSE(ComboBusy());
}

TEST_F(ComboHandlingTest, EnterCompletesAndTabPutsBackTheItemAppliedLast) {
  Install();
  box.show();
  box.lineEdit()->setFocus();
  box.setEditText("ch");
  QTest::keyClick(box.lineEdit(), Qt::Key_Return);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].number, 9);
  EXPECT_TRUE(applied[0].jump);
  EXPECT_EQ(box.currentText(), "Chemistry");
  EXPECT_EQ(entered, 1);
  // A text that names no item: Tab moves on and applies the item of the tag again.
  box.setEditText("Geology");
  QTest::keyClick(box.lineEdit(), Qt::Key_Tab);
  EXPECT_EQ(left, 1);
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[1].number, 9);
  // An exact name stays as it is on Tab.
  box.setEditText("Biology");
  const std::size_t before = applied.size();
  QTest::keyClick(box.lineEdit(), Qt::Key_Tab);
  EXPECT_EQ(applied.size(), before);
  EXPECT_EQ(box.currentText(), "Biology");
}

TEST_F(ComboHandlingTest, DropDownTakesTheRoomBelowTheBoxAndAtLeastFiveRows) {
  box.show();
  box.move(0, 0);
  FitComboDropDown(&box);
  EXPECT_GT(box.maxVisibleItems(), 5);
  // Below the middle of the screen: the rows that fit between the box's bottom edge and
  // the screen's bottom edge.
  const QRect whole = box.screen()->geometry();
  const int rowHeight = box.view()->sizeHintForRow(0);
  ASSERT_GT(rowHeight, 0);
  const int rows = whole.height() / 2 / rowHeight;
  const auto room = [&] { return whole.y() + whole.height() - box.mapToGlobal(QPoint(0, box.height())).y(); };
  box.move(0, whole.y() + whole.height() - box.height() - rows * rowHeight);
  // The room is made a whole number of rows (the window's frame may take a few pixels), so
  // that the last row is not lost to rounding.
  box.move(box.pos() + QPoint(0, room() - rows * rowHeight));
  ASSERT_EQ(room(), rows * rowHeight);
  FitComboDropDown(&box);
  EXPECT_EQ(box.maxVisibleItems(), rows);
  // At the bottom of the screen there is no room: five rows still.
  const QRect screen = box.screen()->geometry();
  box.move(0, screen.bottom() - box.height());
  FitComboDropDown(&box);
  EXPECT_EQ(box.maxVisibleItems(), 5);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

struct TChoice {
  std::u16string name;
  int member;
};

TEST(ChoiceComboTest, FilledWithoutApplyingAndTheElementsTasklistLeadsTheOpenTasklistBoxes) {
  std::vector<int> applied;
  QComboBox* element = NewChoiceCombo(nullptr, "TaskCombo");
  QComboBox* manager = NewChoiceCombo(nullptr, "TaskCombo");
  auto* other = NewChoiceCombo(nullptr, "CatCombo");
  InstallComboHandling(manager, {[&](int n, bool) { applied.push_back(n); }, nullptr, nullptr});
  const std::vector<TChoice> lists{{u"Reading", 3}, {u"Writing", 8}};
  for (QComboBox* box : {element, manager, other}) FillChoiceCombo(box, lists);
  EXPECT_TRUE(applied.empty()) << "filling applies nothing";
  EXPECT_EQ(manager->itemData(1).toInt(), 8);
  EXPECT_EQ(element->insertPolicy(), QComboBox::NoInsert);
  MarkElementTasklistCombo(element);
  MarkActiveTasklistCombo(manager);
  const QString otherText = other->currentText();

  SetComboText(element, "Writing");
  EXPECT_EQ(manager->currentText(), "Writing");
  EXPECT_TRUE(applied.empty()) << "the text follows; the tasklist is not applied";
  EXPECT_EQ(other->currentText(), otherText);
  // Another box's text goes nowhere else.
  SetComboText(other, "Reading");
  EXPECT_EQ(manager->currentText(), "Writing");
  // A closed task manager drops out.
  delete manager;
  SetComboText(element, "Reading");
  EXPECT_EQ(element->currentText(), "Reading");
  delete element;
  delete other;
}

}  // namespace
}  // namespace qv
