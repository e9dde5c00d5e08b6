// The element browser inside the whole program: its Standard button puts the browser on
// the left half of the screen, the element window above the element data window on the
// right half, and remembers the arrangement as the browser's layout.
#include <QAction>
#include <cstdlib>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "browsing/forms/browser_window.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/queue.h"
#include "foundation/settings.h"
#include "shell/forms/browser_windows.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/statistics_windows.h"
#include "shell/forms/status_bar.h"
#include "shell/window_layouts.h"
#include "statistics/forms/params_form.h"
#include "support/forms/whole_program.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {


struct BrowserLayoutInProgramTest : ::testing::Test {
  BrowserLayoutInProgramTest() : savedLevel(Settings().level), savedAccess(AccessMode()) {}
  ~BrowserLayoutInProgramTest() override {
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  // Professional level with full access, once the program has opened its collection and
  // applied its layout.
  static bool Started(test::TWholeProgram& program) {
    Settings().level = 3;
    SetAccessMode(amFull);
    program.element->activateWindow();
    return QTest::qWaitForWindowActive(program.element) &&
           QTest::qWaitFor([&] { return program.element->Core().DisplayedElement() != 0; });
  }
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

TEST_F(BrowserLayoutInProgramTest, StandardButtonArrangesTheBrowserBesideTheElementWindow) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  QAction* browseAll = program.main.ActionNamed("MIBrowseAll");
  ASSERT_NE(browseAll, nullptr);
  browseAll->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  auto* standard = browser->findChild<QToolButton*>("StandardSize");
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->toolTip(), QString("Return to standard browser layout"));
  browser->showMaximized();
  const int elementHeight = program.element->height();
  standard->click();
  QCoreApplication::processEvents();

  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const int W = screen.width();
  const int H = screen.height();
  const int half = (W - 3) / 2;
  TStatBar* statusBar = program.main.Frame()->StatusBar();
  const int statusHeight = statusBar && statusBar->Wanted() ? statusBar->height() : 0;
  // Places are the windows' insides; a window is never smaller than it can be, and the
  // platform may shift a window by its frame to keep the frame on the screen.
  const int frame = browser->frameGeometry().width() - browser->width();
  EXPECT_FALSE(browser->isMaximized());
  EXPECT_EQ(browser->frameGeometry().topLeft(), screen.topLeft());
  // Its frame, too, stays on the screen.
  const int frameHeight = browser->frameGeometry().height() - browser->height();
  EXPECT_EQ(browser->size(), QSize(half, std::min(H - 3 - statusHeight, H - frameHeight)));
  // A window larger than the room beside (below) the other one stops at the screen's edge:
  // no window lies beyond the screen.
  auto left = [&](const QWidget* w) { return std::min(screen.left() + half, screen.left() + W - w->frameGeometry().width()); };
  auto top = [&](const QWidget* w, int at) { return std::min(at, screen.top() + H - w->frameGeometry().height()); };
  QWidget* element = program.element;
  EXPECT_EQ(element->frameGeometry().top(), screen.top());
  EXPECT_LE(std::abs(element->x() - left(element)), frame);
  EXPECT_EQ(element->size(), QSize(std::max(W - half, element->minimumWidth()), elementHeight));
  QWidget* data = ElementDataWindow();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->isVisible());
  EXPECT_LE(std::abs(data->x() - left(data)), frame);
  EXPECT_LE(std::abs(data->y() - top(data, screen.top() + elementHeight)), frame);
  for (const QWidget* w : {static_cast<QWidget*>(browser), element, data})
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->metaObject()->className();
  EXPECT_EQ(data->size(),
            QSize(std::max(W - half, data->minimumWidth()), std::max(H - elementHeight, data->minimumHeight())));
  EXPECT_EQ(program.main.Frame()->Layouts().PeekLayoutName(), "Browser");
  browser->close();
}

// Random test of a browser: the element window learns the browser's list in random
// order, starting at once with one of its elements.
TEST_F(BrowserLayoutInProgramTest, RandomTestOfABrowserIsLearnedInTheElementWindow) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  TDatabase& db = program.main.Shell().Database();
  std::vector<std::int32_t> items;
  for (const char16_t* title : {u"Paris", u"Rome"}) {
    items.push_back(db.AddElement(0, 1, etItem, 0));
    db.SetTitleText(items.back(), title);
  }
  program.main.ActionNamed("MIBrowseItems")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(browser->GetCount(), 2);
  browser->RandomTest(false);
  ASSERT_TRUE(QTest::qWaitFor([] { return CurrentBrowser() == nullptr; }));
  TElWind& w = program.element->Core();
  EXPECT_EQ(w.LearningMode(), lmListTest);
  EXPECT_NE(std::find(items.begin(), items.end(), w.DisplayedElement()), items.end()) << w.DisplayedElement();
}

// Tools > Save drill makes the browser's items the final drill, and the statistics window
// counts them among the outstanding at once.
TEST_F(BrowserLayoutInProgramTest, SaveDrillShowsTheNewDrillInTheStatisticsWindow) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  TDatabase& db = program.main.Shell().Database();
  for (int i = 0; i < 2; ++i) db.AddElement(0, 1, etItem, 0);
  ASSERT_NE(db.DrillQueue(), nullptr);
  ASSERT_EQ(db.DrillQueue()->Count(), 0);
  program.main.RefreshStatistics();
  QTableWidget* grid = program.stats->Grid();
  auto outstanding = [grid]() -> QString {
    for (int row = 0; row < grid->rowCount(); ++row)
      if (grid->item(row, 0) && grid->item(row, 0)->text() == "Outstanding") return grid->item(row, 1)->text();
    return "(no row)";
  };
  const QString before = outstanding();
  ASSERT_FALSE(before.contains("+2 el.")) << before.toStdString();
  program.main.ActionNamed("MIBrowseItems")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(browser->GetCount(), 2);
  QAction* saveDrill = nullptr;
  for (QAction* action : browser->findChildren<QAction*>())
    if (action->text() == "Save &drill") saveDrill = action;
  ASSERT_NE(saveDrill, nullptr);
  saveDrill->trigger();
  EXPECT_EQ(db.DrillQueue()->Count(), 2);
  EXPECT_TRUE(outstanding().endsWith("+2 el.")) << outstanding().toStdString();
}

}  // namespace
}  // namespace qv
