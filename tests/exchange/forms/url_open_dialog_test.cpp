// "Web link available": its caption counts the links, and it comes back where the user
// left it.
#include "exchange/forms/url_open_dialog.h"

#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <memory>

#include "foundation/folders.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Opens the link dialog with none, one and two links to compare captions, then moves it, closes it
// and opens another to compare geometry. Each dialog is shown and active before anything is read
// from it.
TEST(URLOpenDialog, TheCaptionCountsTheLinksAndTheDialogComesBackWhereItWasLeft) {
  test::TTempHome home;
  InitProgramFolders();
  const std::vector<std::string> twice{"http://example.org/a", "http://example.org/a"};
  const auto open = [](const std::vector<std::string>& links) {
    auto dialog = std::make_unique<TURLOpenDlg>(links);
    dialog->show();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    return dialog;
  };
  struct {
    std::vector<std::string> links;
    // The same address given twice still counts as two links.
    const char* caption;
  } const cases[] = {{{}, "No links found"}, {{"http://example.org/a"}, "One link found"}, {twice, "2 links found"}};
  for (const auto& c : cases) EXPECT_EQ(open(c.links)->windowTitle(), c.caption);

  auto dialog = open(twice);
  dialog->move(dialog->pos() + QPoint(41, 29));
  // Taken after the move and before closing, as the dialog is destroyed before its successor
  // opens.
  const QRect left = dialog->geometry();
  dialog->reject();
  dialog.reset();
  EXPECT_EQ(open(twice)->geometry(), left);
}

}  // namespace
}  // namespace qv
