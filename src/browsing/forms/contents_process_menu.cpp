// The contents window's branch operation menu (ProcessMenu), dropped down by its process
// button: learning and reviewing the branch and advancing its reviews. Opening the menu
// makes the contents window the side its commands go to.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolButton>

#include "browsing/branch_learning.h"
#include "browsing/branch_operations.h"
#include "browsing/forms/contents_window.h"
#include "collection/database.h"
#include "collection/subset_processing.h"
#include "foundation/access_mode.h"

namespace qv {

void TContents::PostponeClick(bool dilute) {
  if (wizardRunning_ || !db_.CollectionOpen() || AccessMode() == amRead) return;
  SetProcessSource(psContents);
  PostponeBranch(db_, dilute);
}

void TContents::PopupProcessMenuForBrowser(const QPoint& at) {
  if (!processMenu_) return;
  menuForBrowser_ = true;
  processMenu_->popup(at);
}

QMenu* TContents::BuildProcessMenu(QToolButton* button) {
  auto* menu = new QMenu(this);
  menu->setObjectName("ProcessMenu");
  auto add = [this, menu](QMenu* into, const char* name, const QString& caption, auto run) {
    QAction* action = into->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, run] {
      if (wizardRunning_ || !db_.CollectionOpen()) return;
      run();
    });
    (void)menu;
    return action;
  };
  add(menu, "MILearn2", "&Learn", [this] { LearnFromMenu(db_, 3); });
  add(menu, "MIForce", "&Review all", [this] { LearnFromMenu(db_, 4); });
  add(menu, "MIReviewTopics", "Review &topics", [this] { LearnFromMenu(db_, 5); });
  menu->addSeparator();
  // Operations on every element of the branch or list; those that ask a value ask it first.
  auto operation = [this, add](QMenu* into, const char* name, const QString& caption, std::uint8_t code) {
    return add(into, name, caption, [this, code] { RunMenuOperation(db_, code); });
  };
  operation(menu, "MIRemember", "Re&member", eoMemorize);
  operation(menu, "MIReset", "&Forget", eoForget);
  operation(menu, "MIDismiss", "D&ismiss", eoDismiss);
  operation(menu, "MIUndismiss", "Stop i&gnoring", eoUndismiss);
  operation(menu, "Done1", "D&one", eoExecuteDone);
  operation(menu, "MIAddToDrill", "Add to final dri&ll", eoAddToDrill);
  operation(menu, "MIResetHistory", "Reset repetition &history", eoResetHistory);
  QMenu* type = menu->addMenu("T&ype");
  type->menuAction()->setObjectName("MIType");
  operation(type, "MIMakeItems", "&Items", eoMakeItem);
  operation(type, "MIMakeTopics", "&Topics", eoMakeTopic);
  menu->addSeparator();
  // The side (this window or a browser) was chosen when the menu opened.
  add(menu, "MIPostpone", "&Postpone", [this] { PostponeBranch(db_, false); });
  add(menu, "MIDilute", "&Dilute", [this] { PostponeBranch(db_, true); });
  operation(menu, "MIReschedule", "&Spread", eoReschedule);
  QMenu* priority = menu->addMenu("P&riority");
  priority->menuAction()->setObjectName("MIPriority");
  operation(priority, "MISpreadPriority", "&Spread", eoSpreadPriority);
  operation(priority, "MIIncreasePriority", "&Increase", eoIncreasePriority);
  operation(priority, "MIDecrease", "&Decrease", eoDecreasePriority);
  QMenu* advance = menu->addMenu("&Advance");
  advance->menuAction()->setObjectName("MIAdvance");
  add(advance, "MIAdvanceTopics", "&Topics", [this] { AdvanceBranch(db_, 1); });
  add(advance, "MIAdvanceItems", "&Items", [this] { AdvanceBranch(db_, 2); });
  add(advance, "MIAdvanceAll", "&All elements", [this] { AdvanceBranch(db_, 3); });
  QMenu* ordinals = menu->addMenu("&Ordinals");
  ordinals->menuAction()->setObjectName("MIOrdinals");
  operation(ordinals, "MISetOrdinal", "&Set", eoSetOrdinal);
  operation(ordinals, "MISetPositionOrdinal", "&Positions", eoPositionOrdinal);
  operation(ordinals, "Setpendingordinal1", "P&ending positions", eoPendingOrdinal);
  operation(ordinals, "MISetDifficultyOrdinal", "&Difficulty", eoDifficultyOrdinal);
  operation(ordinals, "MISpreadOrdinals", "Sp&read", eoSpreadOrdinals);
  operation(ordinals, "MIBlendOrdinals", "&Blend with a subset", eoBlendOrdinals);
  QMenu* aFactors = menu->addMenu("A-Fa&ctors of topics");
  aFactors->menuAction()->setObjectName("MIAFactor");
  operation(aFactors, "MISetAFactor", "&Set", eoSetAFactor);
  operation(aFactors, "MIModifyAFactor", "&Modify", eoModifyAFactor);
  QMenu* forgetting = menu->addMenu("Forgetting inde&x");
  forgetting->menuAction()->setObjectName("MIForgettingIndex");
  operation(forgetting, "SetForgettingIndex1", "&Set", eoSetForgettingIndex);
  add(forgetting, "MIDefaultForgettingIndex", "&Default", [this] { RunDefaultForgettingIndex(db_); });
  // The template commands take the template chosen in the template registry.
  QMenu* templates = menu->addMenu("&Template");
  templates->menuAction()->setObjectName("MITemplate");
  operation(templates, "MIApplyTemplate", "&Apply", eoApplyTemplate);
  operation(templates, "MIImposeTemplate", "&Impose", eoImposeTemplate);
  operation(templates, "MIDetachTemplate", "&Detach", eoDetachTemplate);
  operation(templates, "MIReplaceTemplate", "&Merge", eoMergeTemplate);
  operation(templates, "MIAddTemplate", "A&dd", eoAddTemplate);
  operation(menu, "MISetTitle", "Set tit&le", eoSetTitle);
  // Moves of the branch, or of the list of the browser that opened the menu.
  QMenu* moves = menu->addMenu("&Move");
  moves->menuAction()->setObjectName("MIProcessMove");
  add(moves, "MIProcessMoveToBranch", "To a &branch", [this] { MoveToBranchClick(); });
  add(moves, "MIProcessMoveToCategory", "To a &category", [this] { MoveToCategoryClick(); });
  // A picture chosen in the image registry goes into every element of the branch.
  add(menu, "MIInsertPictures", "Insert &picture", [this] { RunMenuOperation(db_, eoInsertPicture); });
  // The key is the window's own (below): the menu only names it.
  add(menu, "MIStatistics", "&Statistics\tCtrl+Shift+B", [this] { RunMenuOperation(db_, eoStatistics); });
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    SetProcessSource(menuForBrowser_ ? psBrowser : psContents);
    menuForBrowser_ = false;
    const bool learning = AccessMode() != amRead;
    for (QAction* action : menu->actions()) action->setEnabled(learning);
  });
  // The window's own key for the postpone of the selected branch.
  auto* postponeKey = new QAction(this);
  postponeKey->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
  postponeKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(postponeKey);
  connect(postponeKey, &QAction::triggered, this, [this] { PostponeClick(false); });
  // Keys of invisible items: the learning statistics of the selected branch, the options
  // dialog and the next window. A key of an item inside a closed menu would be dead.
  auto key = [this](const char* name, const char* sequence, std::function<void()> run) {
    auto* action = new QAction(this);
    action->setObjectName(name);
    action->setShortcut(QKeySequence(QString::fromLatin1(sequence)));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
      if (!wizardRunning_) run();
    });
  };
  key("InvCountBurden", "Ctrl+Shift+B", [this] {
    if (!db_.CollectionOpen() || AccessMode() == amRead) return;
    SetProcessSource(psContents);
    RunMenuOperation(db_, eoStatistics);
  });
  key("InvOptions", "Ctrl+P", [this] {
    if (services_.openOptions) services_.openOptions();
  });
  key("InvNextWindow", "Ctrl+F6", [this] {
    if (services_.nextWindow) services_.nextWindow();
  });
  processMenu_ = menu;
  button->setMenu(menu);
  button->setPopupMode(QToolButton::InstantPopup);
  return menu;
}

}  // namespace qv
