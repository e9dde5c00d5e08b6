// Walking the main menu in window tests: every item of the menu table that the menu bar
// carries is run from its menu, the menus above it opened first, with the whole program
// in place; modal windows and pop-up menus that a command opens are closed by a watchdog.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "shell/main_menu.h"
#include "support/forms/whole_program.h"

namespace qv::test {

// Closes every modal window and pop-up menu that shows up while a command runs; the hook
// sees each modal window first. With `esc` each modal window is answered with the Esc key,
// sent to its control with the focus as a user's key would be: one still open 10 s after
// the key (and no question of its own in between) is named in `stuck` and then closed.
class TWatchdog {
 public:
  explicit TWatchdog(std::function<void(QWidget*)> inspect = {}, bool esc = false)
      : inspect_(std::move(inspect)), esc_(esc) {
    timer_.setInterval(30);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  // A new command: the windows it opens are new ones, whatever their addresses.
  void NextCommand() {
    presses_.clear();
    looked_ = nullptr;
  }
  int closed = 0;   // closed by the watchdog itself
  int escaped = 0;  // closed by Esc
  std::set<std::string> stuck;

 private:
  void Tick() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    // The window that had the key last: gone or hidden, Esc closed it.
    if (waiting_ && (pressed_.isNull() || !pressed_->isVisible())) {
      ++escaped;
      waiting_ = false;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (esc_) {
      if (waiting_ && modal == pressed_) {
        if (since_.elapsed() < 10000) return;
        stuck.insert(std::string(modal->metaObject()->className()) + " \"" + modal->windowTitle().toStdString() + "\"");
        Close(modal);
        return;
      }
      // A window whose Esc asked a question comes back after the question's Cancel: after
      // three rounds the watchdog closes it.
      int& presses = presses_[modal];
      if (modal != seen_) {
        seen_ = modal;
        shown_.start();
      }
      if (presses == 0 && inspect_ && looked_ != modal) {
        looked_ = modal;
        inspect_(modal);
      }
      if (++presses > 3) {
        Close(modal);
        return;
      }
      // A user presses the key once the window has the keyboard.
      if (QApplication::activeWindow() != modal->window() && shown_.isValid() && shown_.elapsed() < 10000) {
        --presses;
        return;
      }
      if (std::getenv("QV_WALK_TRACE"))
        std::fprintf(stderr, "esc %s \"%s\"\n", modal->metaObject()->className(), qPrintable(modal->windowTitle()));
      pressed_ = modal;
      waiting_ = true;
      since_.start();
      QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
      QTest::keyClick(target, Qt::Key_Escape);
      return;
    }
    if (inspect_) inspect_(modal);
    Close(modal);
  }
  void Close(QWidget* modal) {
    if (std::getenv("QV_WALK_TRACE"))
      std::fprintf(stderr, "closing %s %s\n", modal->metaObject()->className(), qPrintable(modal->objectName()));
    ++closed;
    waiting_ = false;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    else modal->close();
  }
  std::function<void(QWidget*)> inspect_;
  bool esc_;
  QTimer timer_;
  QPointer<QWidget> pressed_;
  bool waiting_ = false;
  QElapsedTimer since_;
  QPointer<QWidget> seen_;    // the modal window seen last, and since when
  QElapsedTimer shown_;
  QPointer<QWidget> looked_;  // the modal window inspected last
  std::map<QWidget*, int> presses_;
};

// Items left out of the walk: they end the program or take it out of sight.
inline bool LeftOut(TMenuCommand command) { return command == TMenuCommand::Exit || command == TMenuCommand::HideQuelvaron; }

// Runs every item of the menu table that the menu bar carries from its menu, the menus
// above it opened first; `afterEach` follows each command. The number of items run.
inline int RunEveryMenuItem(test::TWholeProgram& program, const std::function<void(const TMenuItem&)>& afterEach) {
  const TMenuTable& table = MainMenuTable();
  int run = 0;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    const TMenuItem& item = table[i];
    if (!ItemBuilt(table, i) || IsSubmenu(table, i) || LeftOut(item.command)) continue;
    QAction* action = program.main.ActionOf(item.command);
    EXPECT_NE(action, nullptr) << item.name;
    EXPECT_TRUE(program.main.Commands().HasCommand(item.command)) << item.name << " is offered without a command";
    if (action == nullptr || !program.main.Commands().HasCommand(item.command)) continue;
    // The menus above open first, so that their handlers set the states.
    for (int menu : MenuPath(table, i)) program.main.Commands().Open(table[menu].command);
    program.main.RefreshMenus();
    if (!action->isEnabled()) continue;
    if (std::getenv("QV_WALK_TRACE")) std::fprintf(stderr, "walk: %s\n", item.name.c_str());
    action->trigger();
    QApplication::processEvents();
    if (std::getenv("QV_WALK_TRACE")) std::fprintf(stderr, "done: %s\n", item.name.c_str());
    ++run;
    if (afterEach) afterEach(item);
    // A command may close the collection (a copy, a backup): the walk goes on with it open.
    if (!program.main.Shell().Database().CollectionOpen()) program.main.Shell().OpenMostRecentCollection();
    Settings().level = 3;
    SetAccessMode(amFull);
  }
  return run;
}

}  // namespace qv::test
