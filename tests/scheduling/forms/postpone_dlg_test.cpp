// The Postpone Repetitions and Modify Priorities dialogs on the screen: what they show
// for their records, Close that writes nothing, Simulate and Postpone, and the method
// rules of the priorities.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QtTest>
#include <filesystem>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "browsing/branch_fixture.h"
#include "scheduling/forms/modify_priorities_dlg.h"
#include "scheduling/forms/postpone_dlg.h"
#include "scheduling/forms/rep_sort_dlg.h"
#include "scheduling/outstanding_sort.h"
#include "support/queue_entries.h"
#include "scheduling/postpone.h"
#include "platform/ini_file.h"

namespace qv {
namespace {

using test::BranchCollectionTest;

class PostponeDialogTest : public BranchCollectionTest {};

TEST_F(PostponeDialogTest, TopicsOnlyCloseSimulateAndPostpone) {
  const std::int32_t item = AddMemorized(etItem);
  const std::int32_t topic = AddMemorized(etTopic);
  clock_.now += 2;  // both overdue
  db.ClearTodayCache();
  TPostponeDlg dialog(db, [] { return false; });
  dialog.SetData(MenuPostponeData(db, 1));  // Topics: items are skipped
  dialog.show();
  EXPECT_TRUE(dialog.SkipItemsBox()->isChecked());
  EXPECT_FALSE(dialog.Edit("ItemDelayEdit")->isEnabled());
  EXPECT_TRUE(dialog.Edit("TopicDelayEdit")->isEnabled());
  EXPECT_EQ(dialog.Edit("TopicDelayEdit")->text(), "1.5");
  EXPECT_EQ(dialog.BranchScope()->text(), "Global scope");
  EXPECT_EQ(dialog.windowTitle(), "Postpone outstanding elements");

  // Close writes nothing.
  dialog.findChild<QPushButton*>("CloseDlg")->click();
  EXPECT_FALSE(std::filesystem::exists(PostponeIniPath(db)));

  dialog.SetData(MenuPostponeData(db, 1));
  dialog.show();
  dialog.SimulateButton()->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(boxes.LastText().rfind("Elements to postpone: 1\r\n", 0), 0u) << boxes.LastText();
  EXPECT_EQ(PostponeSettingsNames(db, 1), std::vector<std::string>{"Last used"});
  EXPECT_EQ(+Record(topic).Interval, 1);

  boxes.answers = {idYes};
  dialog.PostponeButton()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_GT(+Record(topic).Interval, 1);
  EXPECT_EQ(+Record(item).Interval, 1);
}

TEST_F(PostponeDialogTest, DilutingAndTheBrowserScopeWithoutABrowser) {
  TPostponeDlg dialog(db, [] { return false; });
  TPostponeData d = BranchPostponeData(db, 1, true);
  dialog.SetData(d);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Dilute the learning process");
  EXPECT_EQ(dialog.PostponeButton()->text(), "Dilute");
  dialog.ScopeGroup()->button(2)->click();
  EXPECT_EQ(boxes.LastText(), "No open browser in use");
  EXPECT_EQ(dialog.ScopeGroup()->checkedId(), 0);
  // Ticking Skip topics while Skip items is ticked clears Skip items.
  dialog.SkipItemsBox()->click();
  dialog.SkipTopicsBox()->click();
  EXPECT_FALSE(dialog.SkipItemsBox()->isChecked());
  EXPECT_FALSE(dialog.Edit("TopicMaxIntervalEdit")->isEnabled());
  EXPECT_TRUE(dialog.Edit("ItemMaxIntervalEdit")->isEnabled());
}

// The dialog has a fixed frame of its designed size and opens in the middle of the screen,
// not over the window it was called from; its parameters stand in their groups; choosing
// a name brings the Scope page forward.
TEST_F(PostponeDialogTest, FixedFrameInTheScreensMiddleParametersInGroupsAndNamesShowTheScopePage) {
  QWidget owner;
  owner.setGeometry(10, 10, 300, 200);
  owner.show();
  TPostponeDlg dialog(db, [] { return false; }, &owner);
  dialog.SetData(MenuPostponeData(db, 3));
  dialog.show();
  EXPECT_GE(dialog.width(), 613);
  EXPECT_GE(dialog.height(), 472);
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((dialog.geometry().center() - middle).manhattanLength(), 4);
  auto* pages = dialog.findChild<QTabWidget*>();
  ASSERT_NE(pages, nullptr);
  pages->setCurrentIndex(1);
  QApplication::processEvents();
  // The parameters page: the delay and its limits above the skip conditions, which the
  // type boxes lead.
  const int minimumRow = dialog.Edit("ItemMinIntervalEdit")->y();
  EXPECT_LT(dialog.Edit("ItemDelayEdit")->y(), dialog.Edit("ItemMaxIntervalEdit")->y());
  EXPECT_LT(dialog.Edit("ItemMaxIntervalEdit")->y(), minimumRow);
  EXPECT_LT(minimumRow, dialog.SkipItemsBox()->y());
  EXPECT_LT(dialog.SkipItemsBox()->y(), dialog.Edit("ItemSkipIntervalEdit")->y());
  auto* names = dialog.findChild<QComboBox*>("ComboBox1");
  names->setCurrentText("Mine");
  EXPECT_EQ(pages->currentIndex(), 0);
}

// Each postpone-count edit names its own kind of element in its hint.
TEST_F(PostponeDialogTest, ThePostponeCountEditsHintAtTheirOwnKind) {
  TPostponeDlg dialog(db, [] { return false; });
  dialog.SetData(MenuPostponeData(db, 3));
  const struct {
    const char* edit;
    const char* hint;
  } cases[] = {
      {"ItemSkipPostponeEdit", "Items with the postpone count greater than specified will not be postponed"},
      {"TopicSkipPostponeEdit", "Topics with the postpone count greater than specified will not be postponed"},
  };
  for (const auto& c : cases) EXPECT_EQ(dialog.Edit(c.edit)->toolTip(), c.hint) << c.edit;
}

// "Save" asks for the name with the program's standard input box, and stores the settings
// under the name typed.
TEST_F(PostponeDialogTest, SaveAsksTheNameWithTheStandardInputBox) {
  TPostponeDlg dialog(db, [] { return false; });
  dialog.SetData(MenuPostponeData(db, 3));
  dialog.show();
  // A box of another kind would wait for the user: it is closed unanswered.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  closer.start(20);
  boxes.inputs = {"Exams"};
  dialog.findChild<QPushButton*>("Save")->click();
  closer.stop();
  ASSERT_EQ(boxes.Count("InputQuery"), 1);
  EXPECT_EQ(boxes.shown.back().text, "Name");
  EXPECT_EQ(boxes.shown.back().link, "Postpone branch settings");
  EXPECT_EQ(PostponeSettingsNames(db, 1), std::vector<std::string>{"Exams"});
}

// The progress window of a run is captioned "Postpone"; the run's own words stand in it.
TEST_F(PostponeDialogTest, TheRunsProgressWindowIsCaptionedPostpone) {
  AddMemorized(etTopic);
  clock_.now += 2;
  db.ClearTodayCache();
  TPostponeDlg dialog(db, [] { return false; });
  dialog.SetData(MenuPostponeData(db, 3));
  dialog.show();
  captions.clear();
  dialog.SimulateButton()->click();
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.back(), "Postpone");
  captions.clear();
  boxes.answers = {idYes};
  dialog.PostponeButton()->click();
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.back(), "Postpone");
}

TEST_F(PostponeDialogTest, ModifyPrioritiesMethods) {
  TModifyPrioritiesDlg dialog(9, 101, 101);
  dialog.show();
  EXPECT_EQ(dialog.Methods()->checkedId(), pmSpread);
  EXPECT_FALSE(dialog.Limits()->isVisible());
  EXPECT_FALSE(dialog.ChangeEdit()->isEnabled());
  dialog.Methods()->button(pmDecrease)->click();
  EXPECT_EQ(dialog.ChangeEdit()->text(), "110");
  EXPECT_EQ(dialog.ChangeBar()->minimum(), 100);
  dialog.ChangeEdit()->clear();
  QTest::keyClicks(dialog.ChangeEdit(), "250");
  EXPECT_EQ(dialog.ChangeBar()->value(), 250);
  dialog.MinPercentEdit()->setText("50");
  EXPECT_EQ(dialog.MinPositEdit()->text(), "51");
  QTest::keyClick(dialog.MinPercentEdit(), Qt::Key_Return);  // the default button: OK
  EXPECT_EQ(dialog.Operation(), 11);
  EXPECT_DOUBLE_EQ(dialog.RunChange(), 250);
  EXPECT_DOUBLE_EQ(dialog.RunMinimum(), 50);
}

// The dialog keeps its designed size and opens in the middle of the screen, not over the
// window it was called from.
TEST_F(PostponeDialogTest, ModifyPrioritiesOpensFullSizeInTheScreensMiddle) {
  QWidget owner;
  owner.setGeometry(10, 10, 300, 200);
  owner.show();
  TModifyPrioritiesDlg dialog(9, 101, 101, &owner);
  dialog.show();
  EXPECT_EQ(dialog.size(), QSize(630, 515));
  const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((dialog.geometry().center() - middle).manhattanLength(), 4);
}

TEST_F(PostponeDialogTest, SortingCriteriaShowClampStoreAndSort) {
  CollectionOptions().tSorting = 150;
  CollectionOptions().zSorting = 5.0;
  {
    TRepSortDlg dialog(db);
    EXPECT_EQ(dialog.TopicsBar()->value(), 100);
    EXPECT_EQ(dialog.RandomizationBar()->value(), RandomizationToPosition(5.0));
    EXPECT_EQ(dialog.XLabel()->text(), "Priority [0% .. 100%]");
    dialog.TopicsBar()->setValue(30);
    dialog.reject();  // Cancel stores nothing
  }
  EXPECT_DOUBLE_EQ(CollectionOptions().tSorting, 150);
  {
    TRepSortDlg dialog(db);
    dialog.show();
    // In the middle of the screen, whatever the window it came from.
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((dialog.geometry().center() - middle).manhattanLength(), 4);
    dialog.RandomizationBar()->setValue(100);
    dialog.findChild<QPushButton*>("OK")->click();  // the clamped value is stored
  }
  EXPECT_DOUBLE_EQ(CollectionOptions().tSorting, 100);
  {
    // ... and reaches the collection's options file at once.
    TIniFile ini(home.File("study/collection.ini"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Learning", "T-Sorting", -1), 100);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Learning", "Z-Sorting", -1), 1000);
  }

  // Sort Now with pure priority order sorts the outstanding queue and keeps the dialog.
  const std::int32_t a = AddMemorized(etTopic);
  const std::int32_t b = AddMemorized(etTopic);
  clock_.now += 2;
  db.ClearTodayCache();
  db.CollectTodaysOutstanding(true);
  test::Fill(*db.PriorityQueue(), {b, a, 1});
  TRepSortDlg dialog(db);
  dialog.show();
  dialog.RandomizationBar()->setValue(0);
  dialog.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(dialog.XLabel()->text(), "Position in the queue [1 .. 2]");
  dialog.findChild<QPushButton*>("SortNow")->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(test::Entries(*db.OutstandingQueue()), (test::Elements{b, a}));
}

}  // namespace
}  // namespace qv
