// The repetition history window: opened from the date panel and by the element window's
// command, it shows the displayed element's history latest first, copies its grid and
// deletes the history after asking.
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>

#include "collection/commits.h"
#include "collection/history_grid.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "element_window/forms/repetition_history_form.h"
#include "foundation/store_journal.h"

namespace qv::test {
namespace {

class RepetitionHistoryForm : public ElementWindowFormTest {
 public:
  void TearDown() override {
    if (TRepHistoryForm* w = RepetitionHistoryWindow()) delete w;
    ElementWindowFormTest::TearDown();
  }
  // A new item memorized and then graded on the day it was due.
  std::int32_t RepeatedItem(std::uint8_t grade) {
    const std::int32_t n = AddItem(u"question");
    Memorize(n);
    TItemInfo r{};
    db.ReadElementData(n, r);
    GoToDay(r.LastRepetition + r.Interval);
    CommitItemGrade(db, n, grade);
    return n;
  }
  std::vector<std::string> Column(int c) {
    std::vector<std::string> out;
    QTableWidget* grid = RepetitionHistoryWindow()->Grid();
    for (int r = 0; r < grid->rowCount(); ++r) out.push_back(grid->item(r, c)->text().toStdString());
    return out;
  }
};

TEST_F(RepetitionHistoryForm, DatePanelOpensTheDisplayedElementsHistory) {
  const std::int32_t n = RepeatedItem(2);
  Core().GoToElement(n);
  Settle();

  auto* panel = form->findChild<QLabel*>("DatePanel");
  ASSERT_NE(panel, nullptr);
  QTest::mouseDClick(panel, Qt::LeftButton);
  Settle();
  TRepHistoryForm* window = RepetitionHistoryWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->windowTitle(), "Repetition history: \"" + QString::fromStdU16String(db.GetTitleText(n)) + "\"");
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  ASSERT_EQ(grid, window->Grid());
  ASSERT_EQ(grid->columnCount(), 10);
  EXPECT_EQ(grid->horizontalHeaderItem(2)->text().toStdString(), "Date");
  // The next repetition, then the failed grade, then the memorization.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Next", "2 (f)", "1"}));
  EXPECT_EQ(Column(4), (std::vector<std::string>{"?", "2", "4"}));
  // "No" is a fixed column, as the caption row is a fixed row: it takes no selection and
  // stays at the left edge, captioned, while the grid scrolls sideways.
  grid->selectAll();
  for (const QModelIndex& index : grid->selectionModel()->selectedIndexes()) EXPECT_NE(index.column(), 0);
  EXPECT_FALSE(grid->selectionModel()->selectedIndexes().isEmpty());
  QTableView* fixed = window->FixedColumn();
  ASSERT_NE(fixed, nullptr);
  window->resize(200, window->height());
  Settle();
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
  Settle();
  ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(fixed->isVisible());
  EXPECT_EQ(fixed->mapTo(grid, QPoint(0, 0)), QPoint(grid->frameWidth(), grid->frameWidth()));
  EXPECT_EQ(fixed->viewport()->width(), grid->columnWidth(0));
  EXPECT_EQ(fixed->model()->headerData(0, Qt::Horizontal).toString(), "No");
  EXPECT_EQ(fixed->indexAt(QPoint(5, fixed->rowViewportPosition(1) + 2)).data().toString(), "2 (f)");
  EXPECT_FALSE(grid->horizontalHeader()->isFirstSectionMovable());

  // The command of the element window brings the same window forward.
  Core().MIShowRepetitionHistoryClick();
  EXPECT_EQ(RepetitionHistoryWindow(), window);

  // Esc in the element window closes it first; the command opens it again.
  Core().ExecuteEscProcedure();
  Settle();
  EXPECT_EQ(RepetitionHistoryWindow(), nullptr);
  Core().MIShowRepetitionHistoryClick();
  window = RepetitionHistoryWindow();
  ASSERT_NE(window, nullptr);

  // Copy: every cell and a blank, every row CR LF, captions first.
  window->findChild<QAction*>("MICopy")->trigger();
  const std::string copied = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(copied.rfind("No Rep Date Hour Grd Intrv Prior AF UF eFI \r\nNext ", 0), 0u) << copied;

  // Delete asks first; Yes deletes the history and closes the window.
  boxes.answers = {idYes};
  window->findChild<QAction*>("MIDelete")->trigger();
  Settle();
  EXPECT_EQ(RepetitionHistoryWindow(), nullptr);
  EXPECT_EQ(boxes.LastText().rfind("Delete repetition history for ", 0), 0u);
  TItemInfo r{};
  db.ReadElementData(n, r);
  EXPECT_EQ(r.HistoryHead, 0);
}

// A history that lacks its first repetitions ends with the "... missing data ..." marker,
// drawn on one line as every other row.
TEST_F(RepetitionHistoryForm, TheMissingDataMarkerIsOneLineHigh) {
  const std::int32_t n = RepeatedItem(4);
  {
    TStoreOperation operation;
    db.ResetRepetitionHistory();  // the element record still counts two repetitions
  }
  Core().GoToElement(n);
  Core().MIShowRepetitionHistoryClick();
  Settle();
  TRepHistoryForm* window = RepetitionHistoryWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTableWidget* grid = window->Grid();
  const int last = grid->rowCount() - 1;
  ASSERT_EQ(grid->item(last, 2)->text(), "... missing data ...");
  EXPECT_EQ(grid->rowHeight(last), grid->rowHeight(0));
  grid->clearSelection();
  grid->setCurrentItem(nullptr);
  const QRect cell = grid->visualItemRect(grid->item(last, 2));
  const QImage image = grid->viewport()->grab().toImage();
  // The marker's text, inside its cell: its dark pixels span one line of text.
  int top = -1, bottom = -1;
  for (int y = cell.top(); y < cell.bottom(); ++y)
    for (int x = cell.left(); x < cell.right(); ++x)
      if (qGray(image.pixel(x, y)) < 100) {
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GE(top, 0);
  EXPECT_LE(bottom - top + 1, grid->fontMetrics().height());
}

// The window shows one element: entering another closes it, and the command then shows
// the history of the element entered, also before the closed window has gone.
TEST_F(RepetitionHistoryForm, EnteringAnotherElementClosesTheWindow) {
  const std::int32_t a = AddItem(u"first");
  const std::int32_t b = AddItem(u"second");
  Memorize(a);
  Memorize(b);
  for (bool settle : {true, false}) {
    Core().GoToElement(a);
    Settle();
    Core().MIShowRepetitionHistoryClick();
    ASSERT_NE(RepetitionHistoryWindow(), nullptr);
    ASSERT_EQ(RepetitionHistoryWindow()->Element(), a);
    Core().GoToElement(b);
    if (settle) {
      Settle();
      EXPECT_EQ(RepetitionHistoryWindow(), nullptr);
    }
    Core().MIShowRepetitionHistoryClick();
    Settle();
    TRepHistoryForm* window = RepetitionHistoryWindow();
    ASSERT_NE(window, nullptr) << settle;
    EXPECT_EQ(window->Element(), b) << settle;
    EXPECT_TRUE(window->isVisible()) << settle;
    EXPECT_EQ(window->windowTitle(), "Repetition history: \"" + QString::fromStdU16String(db.GetTitleText(b)) + "\"")
        << settle;
    window->close();
    Settle();
  }
}

// The keys move the current cell over the grid's cells, never into the fixed "No" column
// (nor the caption row): from the first cell beside it Left stays, Home and Ctrl+Home come
// back to it, Shift+Tab goes on to the row above; a cell made current there all the same
// moves beside it.
TEST_F(RepetitionHistoryForm, TheCurrentCellNeverStandsInTheFixedColumn) {
  const std::int32_t n = RepeatedItem(4);
  Core().GoToElement(n);
  Core().MIShowRepetitionHistoryClick();
  Settle();
  TRepHistoryForm* window = RepetitionHistoryWindow();
  ASSERT_NE(window, nullptr);
  QTableWidget* grid = window->Grid();
  ASSERT_GE(grid->rowCount(), 3);
  grid->setFocus();
  // Shown, the keys start beside the fixed column.
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->currentColumn(), 1);
  struct Case {
    int row, column;  // the current cell before the key
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int wantRow, wantColumn;
  } const cases[] = {
      {1, 1, Qt::Key_Left, Qt::NoModifier, 1, 1},
      {1, 4, Qt::Key_Home, Qt::NoModifier, 1, 1},
      {2, 4, Qt::Key_Home, Qt::ControlModifier, 0, 1},
      {2, 1, Qt::Key_Backtab, Qt::ShiftModifier, 1, 9},
      {1, 2, Qt::Key_Left, Qt::ShiftModifier, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " from " + std::to_string(c.row) + "," + std::to_string(c.column));
    grid->setCurrentCell(c.row, c.column);
    QTest::keyClick(grid, c.key, c.modifiers);
    EXPECT_EQ(grid->currentRow(), c.wantRow);
    EXPECT_EQ(grid->currentColumn(), c.wantColumn);
  }
  grid->selectionModel()->setCurrentIndex(grid->model()->index(2, 0), QItemSelectionModel::NoUpdate);
  EXPECT_EQ(grid->currentRow(), 2);
  EXPECT_EQ(grid->currentColumn(), 1);
}

TEST(RepetitionHistoryTexts, HourCodesAndPriorityPositions) {
  EXPECT_EQ(HourCodeText(153), "01:30+");
  EXPECT_EQ(HourCodeText(72), "12:00");
  EXPECT_EQ(HourCodeText(255), "?");
  EXPECT_EQ(FormatPriorityPosition(999, 20000), "999");
  EXPECT_EQ(FormatPriorityPosition(1000, 20000), "5%");
  EXPECT_EQ(FormatPriorityPosition(5000, 20000), "25%");
  EXPECT_EQ(FormatPriorityPosition(0, 20000), "?");
}

}  // namespace
}  // namespace qv::test
