// A label for long one-line texts: it never widens its window, shows the text's ends with
// the middle left out when it is too narrow, and keeps the whole text.
#include "foundation/forms/eliding_label.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ElidingLabelTest, ALongTextShowsItsEndsAndNeverWidensItsWindow) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* label = new TElidingLabel(&window);
  layout->addWidget(label);
  const QString text = "/home/user/" + QString(300, QChar('d')) + "/info/compon.dat (1,024 bytes)";
  label->setText(text);
  EXPECT_LT(window.minimumSizeHint().width(), 200);
  window.resize(400, 60);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(label->text(), text);
  const QString shown = label->ShownText();
  EXPECT_NE(shown, text);
  EXPECT_TRUE(shown.startsWith("/home/user/")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("(1,024 bytes)")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  // A text that fits shows whole.
  label->setText("/home/user/a.dat");
  EXPECT_EQ(label->ShownText(), "/home/user/a.dat");
}

}  // namespace
}  // namespace qv
