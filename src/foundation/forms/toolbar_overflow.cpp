#include "foundation/forms/toolbar_overflow.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace qv {

namespace {

const char* const kOverflowMenu = "OverflowMenu";

// An action of the bar that the bar's width pushed out: wanted visible, its widget not shown.
bool HiddenByWidth(QToolBar* bar, QAction* action) {
  if (!action->isVisible()) return false;
  QWidget* widget = bar->widgetForAction(action);
  return widget && !widget->isVisibleTo(bar);
}

QString EntryText(const QWidget* widget, const QString& text) {
  if (!text.isEmpty()) return text;
  return widget->toolTip();
}

void AddButtonEntry(QMenu* menu, QToolButton* button) {
  QAction* ownAction = button->defaultAction();
  if (ownAction) {
    menu->addAction(ownAction);
    return;
  }
  const QString text = EntryText(button, button->text());
  if (QMenu* own = button->menu()) {
    // A drop-down button: its own menu as a submenu, and the button's click when the click
    // does something apart from the menu.
    QMenu* sub = menu->addMenu(text);
    // The button's menu does its preparing when it opens (the side its commands act on,
    // the state of its items): opening the submenu opens it as far as they are concerned.
    QObject::connect(sub, &QMenu::aboutToShow, own, &QMenu::aboutToShow);
    QObject::connect(sub, &QMenu::aboutToHide, own, &QMenu::aboutToHide);
    if (button->popupMode() != QToolButton::InstantPopup) {
      QAction* click = sub->addAction(text);
      click->setEnabled(button->isEnabled());
      QObject::connect(click, &QAction::triggered, button, [target = QPointer<QToolButton>(button)] {
        if (target) target->click();
      });
      sub->addSeparator();
    }
    sub->addActions(own->actions());
    sub->setEnabled(button->isEnabled());
    return;
  }
  QAction* entry = menu->addAction(text);
  entry->setToolTip(button->toolTip());
  entry->setEnabled(button->isEnabled());
  if (button->isCheckable()) {
    entry->setCheckable(true);
    entry->setChecked(button->isChecked());
  }
  QObject::connect(entry, &QAction::triggered, button, [target = QPointer<QToolButton>(button)] {
    if (target) target->click();
  });
}

void AddComboEntry(QMenu* menu, QComboBox* combo) {
  QMenu* sub = menu->addMenu(EntryText(combo, combo->currentText()));
  sub->setEnabled(combo->isEnabled());
  for (int i = 0; i < combo->count(); ++i) {
    QAction* item = sub->addAction(combo->itemText(i));
    item->setCheckable(true);
    item->setChecked(i == combo->currentIndex());
    QObject::connect(item, &QAction::triggered, combo, [target = QPointer<QComboBox>(combo), i] {
      if (target) target->setCurrentIndex(i);
    });
  }
}

void FillOverflow(QToolBar* bar, QMenu* menu) {
  menu->clear();
  bool separatorDue = false;
  for (QAction* action : bar->actions()) {
    if (!HiddenByWidth(bar, action)) continue;
    if (action->isSeparator()) {
      separatorDue = !menu->isEmpty();
      continue;
    }
    if (separatorDue) menu->addSeparator();
    separatorDue = false;
    QWidget* widget = bar->widgetForAction(action);
    if (qobject_cast<QWidgetAction*>(action)) {
      // A widget placed on the bar: offered through what the widget does.
      if (auto* button = qobject_cast<QToolButton*>(widget)) {
        AddButtonEntry(menu, button);
      } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        AddComboEntry(menu, combo);
      }
    } else {
      menu->addAction(action);
    }
  }
}

// Outside a main window Qt offers in the extension's menu only the plain actions the width
// hides, and disables the button at every layout when there are none, which is always the
// case for buttons and boxes placed on the bar. This keeps the button enabled (as far as
// the bar itself is) with our menu on it.
class TOverflowKeeper final : public QObject {
 public:
  TOverflowKeeper(QToolBar* bar, QToolButton* extension, QMenu* menu)
      : QObject(bar), extension_(extension), menu_(menu) {
    extension->installEventFilter(this);
    Keep();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == extension_ && !busy_ &&
        (event->type() == QEvent::EnabledChange || event->type() == QEvent::Show))
      Keep();
    return false;
  }

 private:
  void Keep() {
    busy_ = true;
    if (extension_->menu() != menu_) extension_->setMenu(menu_);
    extension_->setPopupMode(QToolButton::InstantPopup);
    if (extension_->testAttribute(Qt::WA_ForceDisabled)) extension_->setEnabled(true);
    busy_ = false;
  }
  QToolButton* extension_;
  QMenu* menu_;
  bool busy_ = false;
};

}  // namespace

void InstallToolBarOverflow(QToolBar* bar) {
  if (ToolBarOverflowMenu(bar)) return;
  auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
  if (!extension) return;
  auto* menu = new QMenu(bar);
  menu->setObjectName(kOverflowMenu);
  QObject::connect(menu, &QMenu::aboutToShow, bar, [bar, menu] { FillOverflow(bar, menu); });
  new TOverflowKeeper(bar, extension, menu);
}

QMenu* ToolBarOverflowMenu(QToolBar* bar) {
  return bar->findChild<QMenu*>(QString::fromLatin1(kOverflowMenu), Qt::FindDirectChildrenOnly);
}

}  // namespace qv
