// Pops menus up as a user does and reads them: any pop-up menu, and a tool bar's "»" button.
#pragma once

#include <functional>

#include <QAction>
#include <QApplication>
#include <QList>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QtTest>

namespace qv::test {

// Runs `open`, which pops a menu up (the menu runs its own event loop while `open` runs),
// and gives that menu's actions, read from inside its loop; the menu is closed again. Empty
// when no menu popped up.
inline QList<QAction*> ReadPoppedMenu(const std::function<void()>& open) {
  QList<QAction*> actions;
  QTimer probe;
  probe.setInterval(10);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    probe.stop();
    actions = menu->actions();
    menu->close();
  });
  probe.start();
  open();
  // The menu opens (and is read) within `open`; one that opens nothing leaves the probe
  // waiting, and a little more time changes nothing about that.
  for (int i = 0; i < 20 && probe.isActive(); ++i) QTest::qWait(10);
  probe.stop();
  return actions;
}

// The entries of the menu the bar's extension button opens (texts without "&"), empty
// when the button is hidden or opens nothing. With `pick`, the entry of that text is
// chosen.
inline QStringList OpenToolBarOverflow(QToolBar* bar, const QString& pick = {}) {
  QStringList entries;
  auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
  if (!extension || !extension->isVisible()) return entries;
  QAction* chosen = nullptr;
  for (QAction* action : ReadPoppedMenu([&] { QTest::mouseClick(extension, Qt::LeftButton); })) {
    if (action->isSeparator()) continue;
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    entries << text;
    if (!pick.isEmpty() && text == pick) chosen = action;
  }
  // The chosen entry runs once the menu has closed, as a click on it does.
  if (chosen && !chosen->menu()) chosen->trigger();
  return entries;
}

}  // namespace qv::test
