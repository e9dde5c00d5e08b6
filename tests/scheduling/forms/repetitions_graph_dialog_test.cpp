// The repetitions graph on the screen: the dots come element by element with the user's
// clicks handled between them, so Close stops after the element in hand; the lime frame
// starts at (10, 5) of the paint box and runs past its right and bottom edges.
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <functional>

#include "browsing/branch_fixture.h"
#include "collection/repetition_history.h"
#include "scheduling/forms/repetitions_graph_dialog.h"

namespace qv {
namespace {

using test::BranchCollectionTest;

class RepetitionsGraphDialogTest : public BranchCollectionTest {
 public:
  // A memorized item whose history holds, after its memorization, one repetition (number
  // 2, no lapses) `interval` days later; in a damaged history that repetition is recorded
  // on a day before the memorization.
  std::int32_t ItemWithRepetition(std::uint16_t interval, bool damaged = false) {
    const std::int32_t n = AddMemorized(etItem);
    TItemInfo record = Record(n);
    TStoreOperation operation;
    THistoryScope history(db);
    TRepetitionRecord r{};
    r.ElNo = n;
    r.Rep = 2;
    r.Int = interval;
    r.Day = static_cast<std::int16_t>(record.LastRepetition + (damaged ? -2 : interval));
    r.Grade = 4;
    r.AFactor = 2500;
    r.PrevRecord = record.HistoryHead;
    EXPECT_TRUE(AppendHistoryRecord(db, r, record.HistoryHead));
    EXPECT_TRUE(db.WriteElementData(n, record));
    return n;
  }
};

TEST_F(RepetitionsGraphDialogTest, CloseDuringTheAnimationStopsAfterTheElementInHand) {
  const std::vector<std::int32_t> set = {ItemWithRepetition(3), ItemWithRepetition(4), ItemWithRepetition(5)};
  TRepGraphDlg dialog(db, set);
  // The user presses Close as soon as the first element's dots are in.
  int processedAtClose = -1;
  std::function<void()> watch = [&] {
    if (dialog.Processed() == 0) {
      QTimer::singleShot(0, &dialog, watch);
      return;
    }
    processedAtClose = dialog.Processed();
    QTest::mouseClick(dialog.findChild<QPushButton*>("CloseBtn"), Qt::LeftButton);
  };
  QTimer::singleShot(0, &dialog, watch);
  dialog.exec();
  EXPECT_EQ(processedAtClose, 1);
  EXPECT_EQ(dialog.Processed(), 1);
  EXPECT_TRUE(dialog.Stopped());
  // The curves drawn then use what was taken in: the first element's repetition alone.
  EXPECT_EQ(dialog.Tables().counts[0][2], 1);
  EXPECT_DOUBLE_EQ(dialog.Tables().averages[0][2], 3.0);
}

TEST_F(RepetitionsGraphDialogTest, TheLimeFrameStartsAtTenFiveAndRunsPastThePaintBox) {
  TRepGraphDlg dialog(db, {});
  dialog.show();
  QWidget* box = dialog.findChild<QWidget*>("PaintBox1");
  ASSERT_NE(box, nullptr);
  const QImage shot = box->grab().toImage();
  const QRgb lime = qRgb(0, 255, 0);
  const int w = shot.width(), h = shot.height();
  // Left of and above the frame the dialog shows through.
  EXPECT_NE(shot.pixel(2, 2), lime);
  EXPECT_NE(shot.pixel(5, h / 2), lime);
  EXPECT_NE(shot.pixel(w / 2, 2), lime);
  // Its outline on the left and at the top, in the pen's black.
  EXPECT_EQ(shot.pixel(10, h / 2), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(w / 2, 5), qRgb(0, 0, 0));
  // The right and bottom edges lie beyond the paint box: the lime reaches its corner.
  EXPECT_EQ(shot.pixel(w - 1, h - 1), lime);
  EXPECT_EQ(shot.pixel(w - 1, h / 2), lime);
}

// The dialog keeps its size and the paint box its place and size, with Close below the box
// and within the dialog.
TEST_F(RepetitionsGraphDialogTest, TheDialogAndItsPaintBoxHaveTheirPlacesAndSizes) {
  TRepGraphDlg dialog(db, {});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QWidget* box = dialog.findChild<QWidget*>("PaintBox1");
  auto* close = dialog.findChild<QPushButton*>("CloseBtn");
  ASSERT_TRUE(box && close);
  EXPECT_EQ(dialog.size(), QSize(960, 643));
  EXPECT_EQ(box->geometry(), QRect(10, 10, 939, 583));
  EXPECT_TRUE(dialog.rect().contains(close->geometry())) << close->geometry().x() << "," << close->geometry().y();
  EXPECT_GT(close->geometry().top(), box->geometry().bottom());
}

// A damaged history that the graph meets is corrected on disk as one store operation, and
// the graph takes in the corrected history.
TEST_F(RepetitionsGraphDialogTest, ADamagedHistoryIsCorrectedInAStoreOperation) {
  const std::int32_t damaged = ItemWithRepetition(3, true);
  TRepGraphDlg dialog(db, {damaged});
  while (dialog.ProcessElement()) {
  }
  EXPECT_EQ(boxes.LastText(), "Updating erroneous repetition history\r\n   " + db.DescribeElement(damaged));
}

}  // namespace
}  // namespace qv
