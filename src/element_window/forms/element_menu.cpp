// The element window's pop-up menu (ElementMenu): its "&Learning" submenu with the
// learning commands on the displayed element, and "Element &parameters" of its "&Edit"
// submenu. The keys shown are those the main menu's shortcut items carry.
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "collection/collection_options.h"
#include "foundation/access_mode.h"
#include "element_window/references.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_clipboard_menu.h"
#include "element_window/forms/element_navigation_menu.h"
#include "element_window/forms/reading_menu.h"
#include "element_window/forms/text_menu.h"
#include "element_window/forms/title_editor.h"

namespace qv {

namespace {

// The main window's "&Dock" item (shows or hides the toolbar dock), nullptr without one.
QAction* MainDockItem() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dock = window->findChild<QAction*>(QStringLiteral("MIDock"))) return dock;
  return nullptr;
}

}  // namespace

QMenu* TElWindForm::BuildElementMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ElementMenu"));
  KeepUntilReplaced(menu);
  TElWind* core = core_.get();
  const bool displayed = core->DisplayedElement() != 0;
  const bool canLearn = AccessMode() != amRead;
  // An item whose key is only shown: the main menu's shortcut item runs it by key.
  auto add = [core](QMenu* into, const char* name, const QString& caption, const char* key, void (TElWind::*click)(),
                    bool enabled = true) {
    QAction* action = into->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (key[0] != '\0') action->setText(caption + QLatin1Char('\t') + QKeySequence(QString::fromLatin1(key)).toString(QKeySequence::NativeText));
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, action, [core, click] { (core->*click)(); });
    return action;
  };

  QMenu* learning = menu->addMenu(QStringLiteral("&Learning"));
  learning->setObjectName(QStringLiteral("MILearning"));
  learning->setEnabled(displayed);
  QMenu* priority = learning->addMenu(QStringLiteral("Priority"));
  priority->setObjectName(QStringLiteral("MIPriority"));
  add(priority, "MIModifyPriority", QStringLiteral("&Modify"), "Alt+P", &TElWind::MIModifyPriorityClick);
  add(priority, "MIIncreasePriority", QStringLiteral("Increase"), "Ctrl+Shift+Up", &TElWind::MIIncreasePriorityClick);
  add(priority, "MIDecreasePriority", QStringLiteral("Decrease"), "Ctrl+Shift+Down", &TElWind::MIDecreasePriorityClick);
  add(learning, "MIDrill", QStringLiteral("&Add to drill"), "Ctrl+Shift+D", &TElWind::MIDrillClick, canLearn);
  add(learning, "MIForceRepetition", QStringLiteral("&Execute repetition"), "Ctrl+Shift+R",
      &TElWind::MIForceRepetitionClick, canLearn);
  add(learning, "MIJumpInterval", QStringLiteral("&Reschedule"), "Ctrl+J", &TElWind::MIJumpIntervalClick, canLearn);
  add(learning, "MILaterToday", QStringLiteral("Later today"), "Ctrl+Shift+J", &TElWind::MILaterTodayClick);
  add(learning, "MIRemember", QStringLiteral("Re&member"), "Ctrl+M", &TElWind::MIRememberClick, canLearn);
  add(learning, "MIReset", QStringLiteral("Fo&rget"), "Ctrl+R", &TElWind::MIResetClick, canLearn);
  add(learning, "MIDismiss", QStringLiteral("&Dismiss"), "Ctrl+D", &TElWind::MIDismissClick, canLearn);
  learning->addSeparator();
  add(learning, "MILearnBranch", QStringLiteral("&Learn branch"), "Ctrl+Alt+L", &TElWind::MILearnBranchClick, canLearn);
  add(learning, "MIPostponeBranch", QStringLiteral("&Postpone branch"), "Ctrl+Alt+P", &TElWind::MIPostponeClick,
      canLearn);
  add(learning, "MIShowRepetitionHistory", QStringLiteral("Show repetition history"), "Ctrl+Shift+H",
      &TElWind::MIShowRepetitionHistoryClick);
  add(learning, "MIResetRepHist", QStringLiteral("Reset repetition history"), "", &TElWind::MIResetRepHistClick);

  QMenu* edit = menu->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("MIEdit"));
  edit->setEnabled(displayed);
  add(edit, "MIEditParamters", QStringLiteral("Element &parameters"), "Ctrl+Shift+P", &TElWind::MIEditParamtersClick,
      canLearn);
  // Like "Delete components", Title exists in full access only.
  if (AccessMode() == amFull) AddItem(edit, "MITitle", QStringLiteral("&Title"), "Alt+T", [core] {
      if (!TitleKeyTypedInTitleEditor()) TitleClick(*core);
    });
  AddElementClipboardItems(edit, *core);
  // Transfer copies the element into another collection: the main window's command.
  const bool full = AccessMode() == amFull;
  add(edit, "MIDuplicate", QStringLiteral("&Duplicate"), "Ctrl+Alt+D", &TElWind::MIDuplicateClick, full);
  add(edit, "MISwap", QStringLiteral("&Swap Q&&A"), "Ctrl+Shift+S", &TElWind::MISwapClick, full);
  add(edit, "MIMoveElement", QStringLiteral("&Move"), "Ctrl+Shift+V", &TElWind::MIMoveElementClick, full);
  QAction* transfer = edit->addAction(QStringLiteral("Transfer\t") +
                                      QKeySequence(QStringLiteral("Ctrl+Shift+T")).toString(QKeySequence::NativeText));
  transfer->setObjectName(QStringLiteral("MITransferElement"));
  transfer->setEnabled(full);
  QObject::connect(transfer, &QAction::triggered, transfer, [core] {
    if (core->Services().mainCommand) core->Services().mainCommand(TMainFormCommand::TransferElement);
  });
  AddElementCommandItems(*this, menu);
  add(menu, "MIDeleteElement", QStringLiteral("Delete element"), "Ctrl+Shift+Del", &TElWind::MIDeleteClick,
      displayed && full);
  AddElementTextItems(*this, menu);
  AddElementReadingItems(*this, menu, learning, edit);
  AddElementNavigationItems(*this, menu, edit);
  // With the element toolbar hidden and the dock hidden no window shows the main menu:
  // its menus are offered here, and the main window's dock command beside them, so that
  // every command, and the option
  // that hid the menu, stays within reach.
  if (core->MainMenuHidden()) {
    menu->addSeparator();
    if (QAction* mainDock = MainDockItem()) {
      QAction* dock = menu->addAction(QStringLiteral("&Toolbar\t") +
                                      mainDock->shortcut().toString(QKeySequence::NativeText));
      dock->setObjectName(QStringLiteral("ActShowDock"));
      QObject::connect(dock, &QAction::triggered, dock, [target = QPointer<QAction>(mainDock)] {
        if (target) target->trigger();
      });
    }
    // The bar the element window shows the main menu in, hidden now: its menus as the
    // level shows them.
    if (auto* bar = findChild<QMenuBar*>(QStringLiteral("ElementMainMenu")))
      for (QAction* main : bar->actions())
        if (main->isVisible() && main->menu() != nullptr) menu->addAction(main);
  }
  return menu;
}

void TElWindForm::ShowElementMenu(int x, int y) {
  QMenu* menu = BuildElementMenu();
  QWidget* origin = PaintBox() ? PaintBox() : static_cast<QWidget*>(this);
  menu->popup(origin->mapToGlobal(QPoint(x, y)));
}

}  // namespace qv
