// The node dialog of the branch operations: where it stands, how wide, what it says and
// what its choices give back.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "browsing/forms/node_dialog.h"

namespace qv {
namespace {

// OK takes the choices made (children only, without the top node); Esc keeps them as they
// came in. Either way the dialog stands in the bottom right corner of the window that
// asked.
TEST(NodeDialogTest, StandsAtTheCallersBottomRightAndGivesBackTheChoicesOnOkOnly) {
  QWidget caller;
  caller.setGeometry(120, 90, 520, 640);
  caller.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&caller));
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Esc");
    QRect placed;
    QString label;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TNodeDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      placed = dialog->frameGeometry();
      label = dialog->findChild<QLabel*>("MessageLabel")->text();
      EXPECT_EQ(dialog->windowTitle(), QString("Processing branch elements"));
      // Wide enough for the caption in bold beside the title bar's icon and buttons.
      QFont bold = QApplication::font("QMdiSubWindowTitleBar");
      bold.setBold(true);
      EXPECT_GE(dialog->width(), QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 100);
      EXPECT_TRUE(dialog->findChild<QRadioButton*>("All")->isChecked());
      dialog->findChild<QRadioButton*>("Kids")->click();
      dialog->findChild<QCheckBox*>("Top")->setChecked(false);
      if (ok)
        dialog->findChild<QPushButton*>("OKBtn")->click();
      else
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    bool includeTop = true;
    bool allDescendants = true;
    EXPECT_EQ(ShowNodeDialogWindow(&caller, "This operation will dismiss selected elements", includeTop, allDescendants),
              ok);
    EXPECT_EQ(label, QString("This operation will dismiss selected elements"));
    EXPECT_EQ(placed.bottomRight(), caller.frameGeometry().bottomRight());
    EXPECT_EQ(includeTop, !ok);
    EXPECT_EQ(allDescendants, !ok);
  }
}

}  // namespace
}  // namespace qv
