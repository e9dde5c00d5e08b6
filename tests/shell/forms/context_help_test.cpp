// F1 opens the help page of the window in use.
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "shell/forms/help_windows.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// F1 in a control of a dialog opens the page of the dialog's context; a dialog without a
// context opens the index even when its owner has one; a control's own context wins.
TEST(ContextHelp, F1OpensThePageOfTheNearestContextInTheWindow) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  const std::uint8_t savedMode = Settings().helpMode;
  Settings().helpMode = 1;
  std::filesystem::create_directories(HtmlHelpFolder());
  test::WriteBytes(HtmlHelpFolder() + "index.htm", "<html></html>");
  InstallContextHelp();

  QWidget owner;
  owner.setProperty(kHelpContextProperty, 18);
  struct TCase {
    int dialogContext, controlContext;
    const char* page;
  } cases[] = {{3, 0, "options"}, {26, 0, "postpone"}, {0, 0, "index"}, {27, 0, "index"}, {3, 10, "mercy"}};
  for (const TCase& c : cases) {
    QDialog dialog(&owner);
    if (c.dialogContext) dialog.setProperty(kHelpContextProperty, c.dialogContext);
    auto* panel = new QWidget(&dialog);
    auto* edit = new QLineEdit(panel);
    if (c.controlContext) panel->setProperty(kHelpContextProperty, c.controlContext);
    (new QVBoxLayout(&dialog))->addWidget(panel);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    edit->setFocus();
    desktop.addresses.clear();
    QTest::keyClick(edit, Qt::Key_F1);
    ASSERT_EQ(desktop.addresses.size(), 1u) << c.page;
    EXPECT_EQ(desktop.addresses[0], "file://" + HtmlHelpFolder() + c.page + ".htm");
    // Help > Context asks for the same page from the control that has the focus.
    desktop.addresses.clear();
    OpenContextHelp(edit);
    ASSERT_EQ(desktop.addresses.size(), 1u);
    EXPECT_EQ(desktop.addresses[0], "file://" + HtmlHelpFolder() + c.page + ".htm");
  }
  Settings().helpMode = savedMode;
}

}  // namespace
}  // namespace qv
