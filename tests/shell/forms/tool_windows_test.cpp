// The program's tool windows close with Esc, from the window or from a control in it
// that does not take the key itself.
#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "browsing/forms/ancestors_window.h"
#include "shell/forms/status_bar.h"
#include "statistics/forms/params_form.h"
#include "statistics/forms/stats_form.h"
#include "support/forms/main_with_element_window.h"

namespace qv {
namespace {

struct ToolWindowsTest : ::testing::Test, test::TMainWithElementWindow {};

TEST_F(ToolWindowsTest, EscapeClosesEachToolWindow) {
  TAncestors ancestors(db(), TAncestorsServices{});
  TParams parameters(db());
  TStats statistics;
  TStatBar statusBar;
  for (QWidget* window : std::vector<QWidget*>{&ancestors, &parameters, &statistics, &statusBar}) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    window->showNormal();
    ASSERT_TRUE(window->isVisible());
    // The key goes to the window's grid or list when it has one.
    QWidget* target = window;
    if (auto* view = window->findChild<QAbstractItemView*>()) target = view;
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
  }
}

}  // namespace
}  // namespace qv
