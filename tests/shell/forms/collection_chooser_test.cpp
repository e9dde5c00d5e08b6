// The collection chooser comes back where and as large as it was left in the collection,
// and its pop-up menu's Close leaves it as Cancel does.
#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "shell/forms/collection_chooser.h"
#include "support/forms/main_with_element_window.h"

namespace qv {
namespace {

struct CollectionChooserTest : ::testing::Test, test::TMainWithElementWindow {};

TEST_F(CollectionChooserTest, ThePlacementIsKeptAndCloseCancels) {
  TIniFile& ini = *db().CollectionIni();
  TCollectionChooser chooser(ini, {home.File("alpha.Kno"), home.File("beta.Kno")});
  QRect left;
  {
    TTargetDlg dialog(db(), chooser);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.setGeometry(120, 90, 700, 380);
    left = dialog.geometry();
    auto* close = dialog.findChild<QAction*>("Close1");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text().toStdString(), "Close");
    close->trigger();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Answer().kind, TChooserAnswer::Cancelled);
  }
  EXPECT_EQ(ini.ReadString("Window", "Collection Chooser", ""), "[120,90,700,380]");
  TTargetDlg again(db(), chooser);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.geometry(), left);
}

}  // namespace
}  // namespace qv
