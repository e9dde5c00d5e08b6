// Opens a tool bar's "»" button as a user does and reads the menu it shows.
#pragma once

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QtTest>

namespace qv::test {

// The entries of the menu the bar's extension button opens (texts without "&"), empty
// when the button is hidden or opens nothing. With `pick`, the entry of that text is
// chosen.
inline QStringList OpenToolBarOverflow(QToolBar* bar, const QString& pick = {}) {
  QStringList entries;
  auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
  if (!extension || !extension->isVisible()) return entries;
  QAction* chosen = nullptr;
  // The button's menu runs its own event loop: it is read (and closed) from inside it.
  QTimer probe;
  probe.setInterval(10);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    probe.stop();
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      QString text = action->text();
      text.remove(QLatin1Char('&'));
      entries << text;
      if (!pick.isEmpty() && text == pick) chosen = action;
    }
    menu->close();
  });
  probe.start();
  QTest::mouseClick(extension, Qt::LeftButton);
  // The menu opens (and is read) within the click; a click that opens nothing leaves the
  // probe waiting, and a little more time changes nothing about that.
  for (int i = 0; i < 20 && probe.isActive(); ++i) QTest::qWait(10);
  probe.stop();
  // The chosen entry runs once the menu has closed, as a click on it does.
  if (chosen && !chosen->menu()) chosen->trigger();
  return entries;
}

}  // namespace qv::test
