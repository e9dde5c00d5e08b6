// The analysis window offscreen: its pages and settings, a cases edit that reaches
// info/qv8opt.dat (bad values refused or limited), the curve behind a matrix cell, the
// view mode, tab navigation and smoothing; and the element data window's grids.
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>

#include "collection/database.h"
#include "foundation/desktop.h"
#include "foundation/forms/qt_text.h"
#include "foundation/help_topics.h"
#include "foundation/reporting.h"
#include "foundation/window_placement.h"
#include "support/temp_home.h"
#include "platform/ini_file.h"
#include "scheduling/optimization_record.h"
#include "statistics/analysis.h"
#include "statistics/forms/analysis_window.h"
#include "statistics/forms/params_form.h"
#include "statistics/statistics_fixture.h"

namespace qv {
namespace {

class AnalysisWindowTest : public test::StatisticsCollection {
 protected:
  TAnalysisDlg* Open() {
    auto* window = new TAnalysisDlg(db);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
  }
  // The cases of the record on disk.
  std::uint16_t CasesOnDisk(int c, int r) {
    std::ifstream in(db.CollectionPath() + "/info/qv8opt.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TOptimizationRecord o{};
    EXPECT_EQ(bytes.size(), sizeof o);
    std::memcpy(&o, bytes.data(), std::min(bytes.size(), sizeof o));
    return o.RFactorCases[c - 1][r - 1];
  }
};

TEST_F(AnalysisWindowTest, OpensOnTheDefaultsAndRestoresTheLastPage) {
  TAnalysisDlg* window = Open();
  EXPECT_EQ(TAnalysisDlg::Instance(), window);
  EXPECT_EQ(window->windowTitle(), "Analysis");
  EXPECT_EQ(window->Notebook()->currentIndex(), 1);  // Forgetting Curves
  EXPECT_EQ(window->TabSetOfPage(3)->currentIndex(), 3);
  EXPECT_EQ(window->UseSet()->count(), 5);
  EXPECT_FALSE(window->ViewCombo()->isVisible());
  EXPECT_EQ(window->Graph().PointCount, 21);
  window->Notebook()->setCurrentIndex(0);
  EXPECT_TRUE(window->ViewCombo()->isVisible());
  window->TabSetOfPage(0)->setCurrentIndex(2);
  window->close();
  QApplication::processEvents();
  EXPECT_EQ(TAnalysisDlg::Instance(), nullptr);
  EXPECT_EQ(db.CollectionIni()->ReadInteger("Defaults", "Analysis page", -1), 0);
  TAnalysisDlg* again = Open();
  EXPECT_EQ(again->Notebook()->currentIndex(), 0);
  EXPECT_EQ(again->TabSetOfPage(0)->currentIndex(), 2);
  EXPECT_EQ(again->Graph().XCaption, "Repetitions");
  // The view mode steps through its three texts.
  again->ViewModeClick();
  EXPECT_EQ(AnalysisViewMode(), avItems);
  again->ViewModeClick();
  EXPECT_EQ(again->ViewCombo()->currentText(), "Topics only");
  delete again;
  RefreshAnalysis();  // no window: nothing
}

class TOpenedAddresses final : public TDesktop {
 public:
  int OpenAddress(const std::string& url) override {
    opened.push_back(url);
    return kShellSuccess;
  }
  std::vector<std::string> opened;
};

TEST_F(AnalysisWindowTest, ViewModeButtonShowsTheGlyphOfTheMode) {
  TAnalysisDlg* window = Open();
  window->Notebook()->setCurrentIndex(0);
  auto* button = window->findChild<QToolButton*>("ViewMode");
  ASSERT_NE(button, nullptr);
  struct Step {
    const char* text;
    int image;
  };
  // Showing starts at all elements; each click steps the mode.
  const Step steps[] = {{"All elements", 14}, {"Items only", 34}, {"Topics only", 86}, {"All elements", 14}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    if (i > 0) QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window->ViewCombo()->currentText(), steps[i].text) << i;
    EXPECT_EQ(button->property("glyphImage").toInt(), steps[i].image) << i;
    EXPECT_FALSE(button->icon().isNull()) << i;
  }
  delete window;
}

TEST_F(AnalysisWindowTest, PrintsTheWindowWithoutItsBottomPanelAndHelpOpensItsPage) {
  TAnalysisDlg* window = Open();
  QWidget* bottom = window->findChild<QWidget*>("Bottom");
  ASSERT_NE(bottom, nullptr);
  ASSERT_NE(window->findChild<QPushButton*>("BitBtn2"), nullptr);
  const std::string pdf = db.CollectionPath() + "/analysis.pdf";
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(ToQString(pdf));
  window->PrintWindow(printer);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  EXPECT_TRUE(bottom->isVisible());  // the panel is back after printing

  // With the local help pages in place, Help opens the window's page among them.
  test::TTempHome home;
  std::filesystem::create_directories(HtmlHelpFolder());
  test::WriteBytes(HtmlHelpFolder() + "index.htm", "<html></html>");
  TOpenedAddresses desktop;
  TDesktop* previous = InstallDesktop(&desktop);
  QTest::mouseClick(window->findChild<QPushButton*>("HelpBtn"), Qt::LeftButton);
  InstallDesktop(previous);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0], "file://" + HtmlHelpFolder() + "analysis.htm");
  delete window;
}

TEST_F(AnalysisWindowTest, CaseEditIsCommittedToTheOptimizationFile) {
  TAnalysisDlg* window = Open();
  window->Notebook()->setCurrentIndex(6);
  window->TabSetOfPage(6)->setCurrentIndex(mtCases);
  QTableWidget* grid = window->MatrixGrid();
  ASSERT_EQ(grid->objectName(), "StringGrid1");
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "1.2");
  EXPECT_NE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  grid->item(1, 2)->setText("70000");  // column 3, repetition 2
  grid->item(2, 2)->setText("-5");
  grid->item(3, 2)->setText("abc");
  grid->item(4, 2)->setText("37");
  EXPECT_EQ(window->PendingMatrixEdit(), mtCases);
  // Nothing is written before the edit is committed.
  EXPECT_EQ(CasesOnDisk(3, 5), 0);
  window->TabSetOfPage(6)->setCurrentIndex(mtOF);  // changing tab commits
  EXPECT_EQ(window->PendingMatrixEdit(), kNoMatrixEdit);
  EXPECT_EQ(CasesOnDisk(3, 2), 65535);
  EXPECT_EQ(CasesOnDisk(3, 3), 0);
  EXPECT_EQ(CasesOnDisk(3, 4), 0);
  EXPECT_EQ(CasesOnDisk(3, 5), 37);
  EXPECT_EQ(db.OptimizationRecord().RFactorCases[2][4], 37);
  // The algorithm's working copy goes on from the edited record.
  EXPECT_EQ(WorkingOptimizationRecord()->RFactorCases[2][4], 37);
  // The O-Factor table shows the re-estimated matrix; the other tables take no typing.
  EXPECT_EQ(FromQString(grid->item(0, 0)->text()), MatrixCellText(db.OptimizationRecord(), mtOF, 1, 1));
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  // The Close button writes back an edit made since the last refill.
  window->TabSetOfPage(6)->setCurrentIndex(mtCases);
  grid->item(4, 2)->setText("38");
  window->OKClick();
  QApplication::processEvents();
  EXPECT_EQ(CasesOnDisk(3, 5), 38);
}

// Opened at the size a window takes without a stored place, every table of the Matrices
// page shows its numbers whole in every cell.
TEST_F(AnalysisWindowTest, MatricesShowEveryNumberWholeAtTheDefaultSize) {
  TAnalysisDlg* window = Open();
  window->Notebook()->setCurrentIndex(6);
  QApplication::processEvents();
  QTableWidget* grid = window->MatrixGrid();
  const QFontMetrics metrics(grid->font());
  for (int tab : {mtOF, mtRF, mtCases, mtIntervals, mtDFactors}) {
    window->TabSetOfPage(6)->setCurrentIndex(tab);
    QApplication::processEvents();
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 20; ++c) {
        const QString text = grid->item(r, c)->text();
        ASSERT_LE(metrics.horizontalAdvance(text) + 6, grid->columnWidth(c))
            << "tab " << tab << " cell " << r + 1 << "," << c + 1 << " \"" << text.toStdString() << "\" in a window "
            << window->width() << " wide";
      }
  }
  delete window;
  // Saved narrow near the screen's right edge, it opens wide enough and on the screen.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  SaveWindowPlacement("Analysis", TWindowRect{area.right() - 300, area.top() + 20, 400, 300}, wsNormal);
  window = Open();
  EXPECT_GE(window->MatrixGrid()->width(), window->MatrixGrid()->minimumWidth());
  EXPECT_TRUE(area.contains(window->frameGeometry()))
      << window->frameGeometry().x() << "+" << window->frameGeometry().width() << " on " << area.width();
  delete window;
}

// Leaving the window for another stores where it stands, as closing it does.
TEST_F(AnalysisWindowTest, LeavingTheWindowStoresItsPlacement) {
  TAnalysisDlg* window = Open();
  window->activateWindow();
  QApplication::processEvents();
  window->move(123, 77);
  QApplication::processEvents();
  QWidget other;
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  other.activateWindow();
  QTRY_VERIFY(!window->isActiveWindow());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const TRestoredPlacement saved = ReadWindowPlacement(
      "Analysis", TWindowRect{0, 0, 400, 300}, wsNormal, true, true,
      TWindowRect{screen.left(), screen.top(), screen.width(), screen.height()});
  // The bounds of the whole window, its frame included.
  EXPECT_EQ(saved.bounds.left, window->frameGeometry().left());
  EXPECT_EQ(saved.bounds.top, window->frameGeometry().top());
  delete window;
}

TEST_F(AnalysisWindowTest, DoubleClickOpensTheCurveBehindTheCell) {
  TAnalysisDlg* window = Open();
  window->Notebook()->setCurrentIndex(6);
  window->TabSetOfPage(6)->setCurrentIndex(mtOF);
  window->MatrixDoubleClick(0, 14);  // row 1, column 15: repetition 1 with 10 lapses
  EXPECT_EQ(window->Notebook()->currentIndex(), 1);
  EXPECT_EQ(window->CurveRepetition(), 1);
  EXPECT_EQ(window->CurveCategory(), 11);
  EXPECT_EQ(window->LapsesTabSet()->currentIndex(), 10);
  window->MatrixDoubleClick(3, 4);  // repetition 4, A-Factor category 5
  EXPECT_EQ(window->CurveRepetition(), 4);
  EXPECT_EQ(window->CurveCategory(), 5);
  EXPECT_FALSE(window->LapsesTabSet()->isVisibleTo(window));
  EXPECT_TRUE(window->AFTabSet()->isVisibleTo(window));
  // On the cases table too, which takes typing: the mouse's double click opens the curve.
  window->Notebook()->setCurrentIndex(6);
  window->TabSetOfPage(6)->setCurrentIndex(mtCases);
  QApplication::processEvents();
  QTableWidget* grid = window->MatrixGrid();
  ASSERT_NE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  const QPoint cell = grid->visualItemRect(grid->item(2, 6)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_EQ(window->Notebook()->currentIndex(), 1);
  EXPECT_EQ(window->CurveRepetition(), 3);
  EXPECT_EQ(window->CurveCategory(), 7);
  delete window;
}

TEST_F(AnalysisWindowTest, NavigationSmoothingAndRotation) {
  TAnalysisDlg* window = Open();
  window->Notebook()->setCurrentIndex(3);
  QTabBar* graphs = window->TabSetOfPage(3);
  graphs->setCurrentIndex(4);
  window->NextTab(1);  // wraps to the first tab
  EXPECT_EQ(graphs->currentIndex(), 0);
  window->NextTab(-1);
  EXPECT_EQ(graphs->currentIndex(), 4);
  // The pop-up menu names the keys of Next and Previous; Shift+Ctrl+Tab goes back.
  QMenu* popup = window->findChild<QMenu*>();
  ASSERT_NE(popup, nullptr);
  std::map<QString, QString> keys;  // the caption and the key text the menu shows
  for (QAction* a : popup->actions()) {
    const QString text = a->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    keys[text.left(tab)] = tab >= 0 ? text.mid(tab + 1) : a->shortcut().toString(QKeySequence::NativeText);
  }
  EXPECT_EQ(keys[QStringLiteral("&Next")], QStringLiteral("Ctrl+Tab"));
  EXPECT_EQ(keys[QStringLiteral("&Previous")], QStringLiteral("Shift+Ctrl+Tab"));
  graphs->setCurrentIndex(4);
  QTest::keyClick(window, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(graphs->currentIndex(), 3);
  window->Notebook()->setCurrentIndex(7);
  window->TabSetOfPage(7)->setCurrentIndex(2);
  window->FirstTab();  // not on the Use page
  EXPECT_EQ(window->TabSetOfPage(7)->currentIndex(), 2);
  EXPECT_EQ(window->Graph().YCaption, "Burden");
  // Smoothing on a 2-D page changes the points; a refill brings them back.
  window->Notebook()->setCurrentIndex(0);
  const TGraph before = window->Graph();
  window->Graph().YValues[1] = 10;
  window->SmoothClick();
  EXPECT_NE(window->Graph().YValues[1], 10);
  window->ShowAnalysisPage();
  EXPECT_EQ(window->Graph().YValues[1], before.YValues[1]);
  // Rotating the 3-D page, then refilling it, shows the unrotated surface.
  window->Notebook()->setCurrentIndex(4);
  window->TabSetOfPage(4)->setCurrentIndex(2);
  window->Graph3D().Grid[0][19] = 99;
  window->RotateClick();
  EXPECT_EQ(window->Graph3D().At(1, 1), 99);
  window->ShowAnalysisPage();
  EXPECT_EQ(window->Graph3D().SurfaceTitle, "Cases");
  delete window;
}

TEST_F(AnalysisWindowTest, ElementDataWindowShowsAndEditsRows) {
  GoToDay(2);
  const std::int32_t n = AddItem();
  Grade(n, 5);
  TParams params(db);
  // The window starts minimised, and a minimised window keeps the plain caption.
  EXPECT_TRUE(params.isMinimized());
  params.ShowElementData(n);
  EXPECT_EQ(params.windowTitle(), "Element data");
  params.showNormal();
  params.ShowElementData(n);
  QTableWidget* grid = params.DataGrid();
  ASSERT_EQ(grid->objectName(), "StringGrid1");
  EXPECT_EQ(params.windowTitle(), "Element #" + QString::number(n));
  int row = -1;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 0)->text() == "Forgetting index") row = r;
  ASSERT_GE(row, 0);
  grid->setCurrentCell(row, 1);
  grid->item(row, 1)->setText("12");
  params.EditElementData();
  EXPECT_EQ(Record(n).ForgettingIndex, 12);
  EXPECT_EQ(grid->item(row, 1)->text(), "12%");
  params.close();
  EXPECT_FALSE(params.isVisible());
}

TEST_F(AnalysisWindowTest, ElementDataPaintedCellsHaveTheirTextAtTheTopLeftCorner) {
  GoToDay(2);
  const std::int32_t n = AddItem();
  Grade(n, 5);
  TParams params(db);
  params.showNormal();
  params.resize(900, 720);  // rows far higher than a line of text
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&params));
  params.ShowElementData(n);
  QTableWidget* grid = params.DataGrid();
  grid->clearSelection();
  grid->setCurrentItem(nullptr);
  int row = -1;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 0)->text() == "Type") row = r;
  ASSERT_GE(row, 0);
  ASSERT_EQ(grid->item(row, 1)->text(), "Memorized Item");  // painted aqua
  const QRect cell = grid->visualItemRect(grid->item(row, 1));
  ASSERT_GT(cell.height(), 3 * grid->fontMetrics().height());
  const QImage image = grid->viewport()->grab().toImage();
  // The highest and leftmost dark pixel of the cell: the text's.
  int top = -1, left = -1;
  for (int y = cell.top(); y < cell.bottom(); ++y)
    for (int x = cell.left(); x < cell.right(); ++x)
      if (qGray(image.pixel(x, y)) < 80) {
        if (top < 0) top = y;
        if (left < 0 || x < left) left = x;
      }
  ASSERT_GE(top, 0);
  EXPECT_LE(top - cell.top(), 6);
  EXPECT_LE(left - cell.left(), 8);
}

TEST_F(AnalysisWindowTest, ElementDataTypedIntoACellIsCommittedByEnterUpAndDown) {
  GoToDay(2);
  const std::int32_t n = AddItem();
  Grade(n, 5);
  TParams params(db);
  params.showNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&params));
  QApplication::setActiveWindow(&params);
  params.ShowElementData(n);
  QTableWidget* grid = params.DataGrid();
  int row = -1;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 0)->text() == "Forgetting index") row = r;
  ASSERT_GT(row, 0);
  // The user types into the value cell (its editor opens) and leaves it by a key.
  const struct {
    const char* typed;
    Qt::Key key;
    int stored;
  } cases[] = {{"9", Qt::Key_Down, 9}, {"14", Qt::Key_Up, 14}, {"7", Qt::Key_Return, 7}};
  for (const auto& c : cases) {
    grid->setFocus();
    grid->setCurrentCell(row, 1);
    // The first letter opens the cell's editor, which takes the others.
    const std::string typed = c.typed;
    QTest::keyClick(grid, typed[0]);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr) << c.typed;
    ASSERT_NE(editor, grid) << c.typed;
    for (std::size_t i = 1; i < typed.size(); ++i) QTest::keyClick(editor, typed[i]);
    QTest::keyClick(editor, c.key);
    // Enter closes the editor once the events queued by it have run.
    for (int i = 0; i < 200 && Record(n).ForgettingIndex != c.stored; ++i) QTest::qWait(10);
    EXPECT_EQ(Record(n).ForgettingIndex, c.stored) << c.typed;
    EXPECT_EQ(grid->item(row, 1)->text(), QString::number(c.stored) + "%") << c.typed;
  }
}

}  // namespace
}  // namespace qv
