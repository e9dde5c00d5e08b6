// The element parameters dialog: what it shows, Cancel writing nothing, OK writing only
// the changed fields, and the next repetition picked through the date picker.
#include <QAction>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <cstring>

#include "browsing/branch_fixture.h"
#include "foundation/pickers.h"
#include "scheduling/priority_queue.h"
#include "statistics/forms/element_parameters_dlg.h"

namespace qv {
namespace {

using test::BranchCollectionTest;

class ElementParametersTest : public BranchCollectionTest {
 public:
  void SetUp() override {
    BranchCollectionTest::SetUp();
    n = AddMemorized(etItem);
    InstallPickerToday([this]() -> std::optional<TDateTime> { return db.DayToDate(db.Today()); });
    window.setTitle = [this](std::int32_t, const std::u16string& title) { titles.push_back(title); };
    window.setNextRepetition = [this](std::int32_t d) { nextDays.push_back(d); };
    window.elementChanged = [this](std::int32_t e) { changed.push_back(e); };
    // The date picker answers with the date `days` after its today (cancels below 0).
    boxes.pickInterval = [this](TIntervalPicker& picker) {
      if (days < 0) return false;
      picker.TakeDate(picker.Today() + days);
      return true;
    };
  }
  void TearDown() override {
    InstallPickerToday(nullptr);
    BranchCollectionTest::TearDown();
  }
  std::string Bytes() {
    TItemInfo r = Record(n);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  }
  std::int32_t n = 0;
  TElementParametersWindow window;
  std::vector<std::u16string> titles;
  std::vector<std::int32_t> nextDays;
  std::vector<std::int32_t> changed;
  int days = -1;
};

TEST_F(ElementParametersTest, CancelWritesNothing) {
  const std::string before = Bytes();
  const double priority = GetPriority(n);
  TElementPars dialog(db, n, window);
  dialog.show();
  EXPECT_EQ(dialog.IntervalEdit()->text(), "1");
  EXPECT_TRUE(dialog.AFactorEdit()->isReadOnly());
  EXPECT_TRUE(dialog.TypeGroup()->button(1)->isChecked());
  dialog.OrdinalEdit()->setText("77");
  dialog.OrdinalEdit()->setModified(true);
  dialog.PriorityEdit()->setText("90");
  dialog.PriorityEdit()->setModified(true);
  days = 20;
  dialog.IntervalButton()->click();
  EXPECT_EQ(dialog.IntervalEdit()->text(), "20");
  dialog.reject();
  EXPECT_EQ(Bytes(), before);
  EXPECT_DOUBLE_EQ(GetPriority(n), priority);
  EXPECT_TRUE(nextDays.empty());
  EXPECT_TRUE(changed.empty());
}

TEST_F(ElementParametersTest, OkWritesOnlyTheChangedFields) {
  const std::uint8_t fi = Record(n).ForgettingIndex;
  TElementPars dialog(db, n, window);
  dialog.show();
  dialog.OrdinalEdit()->setText("77");
  dialog.OrdinalEdit()->setModified(true);
  dialog.ForgettingIndexEdit()->setText("15");  // shown changed but not typed: kept
  QTest::keyClicks(dialog.CommentMemo(), "  a note ");
  days = 20;
  dialog.IntervalButton()->click();
  dialog.findChild<QAction*>("OKBtn")->trigger();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(Ordinal(n), 77);
  EXPECT_EQ(Record(n).ForgettingIndex, fi);
  EXPECT_EQ(db.GetCommentText(n), u"a note");
  EXPECT_EQ(nextDays, std::vector<std::int32_t>{20});
  EXPECT_TRUE(titles.empty());
  EXPECT_EQ(changed, std::vector<std::int32_t>{n});
}

TEST_F(ElementParametersTest, TypeChangeConvertsTheAFactorAndBadTextsAreCorrected) {
  TElementPars dialog(db, n, window);
  dialog.show();
  boxes.answers = {idYes, idYes};  // the type change's questions
  dialog.AFactorEdit()->setText("6.5");
  static_cast<QRadioButton*>(dialog.TypeGroup()->button(0))->click();
  EXPECT_EQ(dialog.AFactorEdit()->text(), "2.000");
  EXPECT_FALSE(dialog.AFactorEdit()->isReadOnly());
  dialog.OrdinalEdit()->setText("lots");
  dialog.OrdinalEdit()->setModified(true);
  dialog.findChild<QAction*>("OKBtn")->trigger();
  EXPECT_EQ(Record(n).Type, etTopic);
  EXPECT_NE(boxes.LastText().find("Wrong Ordinal"), std::string::npos) << boxes.LastText();
}

}  // namespace
}  // namespace qv
