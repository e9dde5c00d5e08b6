// The keys of one window, checked.
#include "foundation/forms/shortcut_check.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

#include "foundation/forms/qt_text.h"

namespace qv {

namespace {

// A key and where it can be pressed: its widget and, for keys bound to a widget rather
// than the window, the part of the window that must hold the focus.
struct TKeyEntry {
  QString key;
  QWidget* widget = nullptr;
  Qt::ShortcutContext context = Qt::WindowShortcut;
  QString owner;
};

QString NameOf(const QObject* object, const QString& text) {
  QString kind = "widget";
  if (qobject_cast<const QAction*>(object)) kind = "action";
  else if (qobject_cast<const QAbstractButton*>(object)) kind = "button";
  else if (qobject_cast<const QLabel*>(object)) kind = "label";
  else if (qobject_cast<const QTabBar*>(object)) kind = "tab";
  else if (qobject_cast<const QMenuBar*>(object)) kind = "menu";
  else if (qobject_cast<const QGroupBox*>(object)) kind = "group";
  const QString name = object->objectName().isEmpty() ? "\"" + text + "\"" : object->objectName();
  return kind + " " + name;
}

// Hidden by the program, not merely not shown yet: the widget or a parent below the window
// was hidden on purpose (the pages of a stacked widget only wait for their turn).
bool HiddenOnPurpose(const QWidget* widget, const QWidget* window) {
  for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
    const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (hidden && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return true;
  }
  return false;
}

// The widget of the window through which an action's key works: a widget it was added to,
// or one that shows a menu holding it; nullptr when its key does not reach the window.
QWidget* ActionWidget(const QAction* action, QWidget* window, int depth = 0) {
  if (depth > 8 || !action->isVisible()) return nullptr;
  for (QObject* object : action->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(object)) {
      if (QWidget* w = ActionWidget(menu->menuAction(), window, depth + 1)) return w;
      continue;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->window() == window && !HiddenOnPurpose(widget, window)) return widget;
  }
  return nullptr;
}

QString Mnemonic(const QString& text) { return QKeySequence::mnemonic(text).toString(QKeySequence::PortableText); }

// The part of the window where the entry's key can be pressed covers the widget.
bool Covers(const TKeyEntry& entry, const QWidget* widget) {
  switch (entry.context) {
    case Qt::WidgetShortcut: return widget == entry.widget;
    case Qt::WidgetWithChildrenShortcut: return widget == entry.widget || entry.widget->isAncestorOf(widget);
    default: return true;
  }
}

// The two widgets lie on different pages of one stacked widget: never shown together.
bool OnOtherPages(const QWidget* a, const QWidget* b) {
  for (const QWidget* pa = a; pa; pa = pa->parentWidget()) {
    const auto* stack = qobject_cast<const QStackedWidget*>(pa->parentWidget());
    if (!stack) continue;
    for (const QWidget* pb = b; pb; pb = pb->parentWidget())
      if (pb->parentWidget() == stack) return pb != pa;
  }
  return false;
}

}  // namespace

std::vector<std::string> ShortcutFaults(QWidget* window) {
  std::vector<std::string> faults;
  if (!window) return faults;
  std::vector<TKeyEntry> entries;
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);

  // Actions: those of every widget of the window and of the menus its menu bar shows.
  QSet<QAction*> actions;
  for (QWidget* w : widgets) {
    if (w->window() != window && !qobject_cast<QMenu*>(w)) continue;
    for (QAction* a : w->actions()) actions.insert(a);
  }
  for (QAction* a : window->findChildren<QAction*>()) actions.insert(a);
  for (QAction* a : actions) {
    QWidget* widget = ActionWidget(a, window);
    if (!widget) continue;
    QSet<QString> keys;
    for (const QKeySequence& k : a->shortcuts())
      if (!k.isEmpty()) keys.insert(k.toString(QKeySequence::PortableText));
    for (const QString& key : keys)
      entries.push_back({key, widget, a->shortcutContext(), NameOf(a, a->text())});
  }

  for (QWidget* w : widgets) {
    if (w->window() != window || HiddenOnPurpose(w, window)) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (!button->shortcut().isEmpty())
        entries.push_back({button->shortcut().toString(QKeySequence::PortableText), button, Qt::WindowShortcut,
                           NameOf(button, button->text())});
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      const bool plain = label->textFormat() == Qt::PlainText ||
                         (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
      const QString key = plain ? Mnemonic(text) : QString();
      if (key.isEmpty()) continue;
      if (label->buddy())
        entries.push_back({key, label, Qt::WindowShortcut, NameOf(label, text)});
      else
        faults.push_back("\"&\" shown: " + FromQString(NameOf(label, text)) + " has no buddy");
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      const QString key = group->isCheckable() ? Mnemonic(group->title()) : QString();
      if (!key.isEmpty()) entries.push_back({key, group, Qt::WindowShortcut, NameOf(group, group->title())});
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        const QString key = tabs->isTabVisible(i) ? Mnemonic(tabs->tabText(i)) : QString();
        if (!key.isEmpty()) entries.push_back({key, tabs, Qt::WindowShortcut, NameOf(tabs, tabs->tabText(i))});
      }
    } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
      for (QAction* a : bar->actions()) {
        const QString key = a->isVisible() ? Mnemonic(a->text()) : QString();
        if (!key.isEmpty()) entries.push_back({key, bar, Qt::WindowShortcut, NameOf(bar, a->text())});
      }
    }
  }

  for (std::size_t i = 0; i < entries.size(); ++i) {
    QStringList owners;
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      const TKeyEntry &a = entries[i], &b = entries[j];
      if (a.key != b.key || b.key.isEmpty()) continue;
      if (!Covers(a, b.widget) && !Covers(b, a.widget)) continue;
      if (OnOtherPages(a.widget, b.widget)) continue;
      owners << b.owner;
      entries[j].key.clear();  // reported once, with the first
    }
    if (!owners.isEmpty())
      faults.push_back(FromQString(entries[i].key + ": " + entries[i].owner + ", " + owners.join(", ")));
  }
  return faults;
}

}  // namespace qv
