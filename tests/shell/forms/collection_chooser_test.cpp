// The collection chooser comes back where and as large as it was left in the collection,
// keeps its list widths from one showing to the next, and its pop-up menu's Close leaves
// it as Cancel does.
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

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
    // The frame is placed: the bounds kept are those of the whole window.
    dialog.move(60, 40);
    dialog.resize(640 - (dialog.frameGeometry().width() - dialog.width()),
                  480 - (dialog.frameGeometry().height() - dialog.height()));
    ASSERT_EQ(dialog.frameGeometry(), QRect(60, 40, 640, 480));
    left = dialog.geometry();
    auto* close = dialog.findChild<QAction*>("Close1");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text().toStdString(), "Close");
    close->trigger();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Answer().kind, TChooserAnswer::Cancelled);
  }
  EXPECT_EQ(ini.ReadString("Window", "Collection Chooser", ""), "[60,40,640,480]");
  TTargetDlg again(db(), chooser);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.geometry(), left);
}

// The entries' keys and Enter work wherever the focus is: the folder list does not search
// its folders for a typed letter.
TEST_F(CollectionChooserTest, TheEntriesKeysAndEnterWorkFromEitherList) {
  TIniFile& ini = *db().CollectionIni();
  TCollectionChooser chooser(ini, {home.File("alpha.Kno"), path, home.File("zeta.Kno")});
  TTargetDlg dialog(db(), chooser);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* names = dialog.findChild<QListWidget*>("ListBox1");
  auto* folders = dialog.findChild<QListWidget*>("ListBox2");
  for (QListWidget* list : {names, folders}) {
    SCOPED_TRACE(list->objectName().toStdString());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Z);
    EXPECT_EQ(names->currentRow(), 2);
    EXPECT_EQ(folders->currentRow(), 2);
    EXPECT_FALSE(dialog.findChild<QPushButton*>("OK")->isEnabled()) << "zeta is no collection";
    QTest::keyClick(list, Qt::Key_S);
    EXPECT_EQ(names->currentRow(), 1);
    EXPECT_EQ(folders->currentRow(), 1);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("OK")->isEnabled());
  }
  QTest::keyClick(folders, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Answer().kind, TChooserAnswer::Chosen);
  EXPECT_EQ(dialog.Answer().row, 1);
}

// The stored widths are read back as they were: opening and closing the dialog again and
// again never narrows the lists. Widths adding up to more than 75 % are scaled down.
TEST_F(CollectionChooserTest, TheListWidthsStayAsStored) {
  TIniFile& ini = *db().CollectionIni();
  TCollectionChooser chooser(ini, {home.File("alpha.Kno"), home.File("beta.Kno")});
  const struct {
    int split1, split2;  // stored before the dialog shows
    int shown1, shown2;  // the widths it shows and stores again
  } cases[] = {{33, 33, 33, 33}, {90, 50, 46, 29}, {5, 20, 10, 20}};
  // Wide enough for a tenth of it to be more than a list's least width.
  ini.WriteString("Window", "Collection Chooser", "[0,0,790,500]");
  for (const auto& c : cases) {
    ini.WriteInteger("Window", "Split1", c.split1);
    ini.WriteInteger("Window", "Split2", c.split2);
    for (int round = 0; round < 3; ++round) {
      TTargetDlg dialog(db(), chooser);
      dialog.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      const double width = dialog.width();
      EXPECT_NEAR(dialog.findChild<QListWidget*>("ListBox1")->width() * 100 / width, c.shown1, 0.5) << c.split1;
      EXPECT_NEAR(dialog.findChild<QListWidget*>("ListBox2")->width() * 100 / width, c.shown2, 0.5) << c.split2;
      dialog.reject();
      EXPECT_EQ(ini.ReadInteger("Window", "Split1", 0), c.shown1) << c.split1 << " round " << round;
      EXPECT_EQ(ini.ReadInteger("Window", "Split2", 0), c.shown2) << c.split2 << " round " << round;
    }
  }
}

}  // namespace
}  // namespace qv
