// The routing of keys to the main menu and the action list.
//
// A key acts as a click on its item: the first item in menu order that carries the key
// (a submenu's items before the next item of its parent; hidden menus included). The
// menus above the item open first, from the top-level menu down, so that their opening
// handlers recompute the states; when an opening handler has given the key to another
// item meanwhile, the search starts again. The item's command runs only when the item
// and every menu above it are enabled; a disabled item swallows its key.
//
// The menu's keys reach it only through the window that carries the menu: the element
// window carries it while it is active; the main window carries it in every window of
// the program. Where no window shows the menu (the element window's bar hidden with the
// dock), the element window still takes its keys while it is active: an option that
// hides the menu never takes the way to its commands, nor to the option itself. The
// action list's keys work in every window in every case. Nothing is routed while a modal
// dialog is open.
#pragma once

#include <functional>
#include <map>

#include "shell/main_menu.h"

namespace qv {

// The commands the windows install: one callable per item or action, and the opening
// handler of a menu.
class TCommandRegistry {
 public:
  void SetCommand(TMenuCommand command, std::function<void()> run) { commands_[command] = std::move(run); }
  void SetOpenHandler(TMenuCommand menu, std::function<void()> open) { openHandlers_[menu] = std::move(open); }
  bool HasCommand(TMenuCommand command) const { return commands_.count(command) != 0; }
  // Runs the command; false when none is installed.
  bool Run(TMenuCommand command) const;
  // Runs the menu's opening handler, when it has one.
  void Open(TMenuCommand menu) const;

 private:
  std::map<TMenuCommand, std::function<void()>> commands_;
  std::map<TMenuCommand, std::function<void()>> openHandlers_;
};

enum class TMenuCarrier : std::uint8_t { None, MainForm, ElementWindow };

// Where the key was pressed.
struct TKeyContext {
  TMenuCarrier carrier = TMenuCarrier::MainForm;
  bool elementWindowActive = false;
  bool modalDialog = false;
};

enum class TKeyOutcome : std::uint8_t {
  Unused,     // nothing carries the key: it goes on as usual
  Swallowed,  // its item or action is disabled: nothing happens and the key goes no further
  Ran,        // the command ran
};

struct TKeyResult {
  TKeyOutcome outcome = TKeyOutcome::Unused;
  TMenuCommand command = TMenuCommand::None;
};

class TKeyDispatcher {
 public:
  // `state` gives the current state; it is asked again after every opening handler.
  TKeyDispatcher(const TMenuTable& table, const std::vector<TMenuAction>& actions, const TCommandRegistry& registry,
                 std::function<TMenuState()> state);

  TKeyResult Dispatch(TShortCut key, const TKeyContext& context) const;

  // The first item carrying the key in menu order (not-available items carry none); -1.
  int FindItemForKey(TShortCut key, const TMenuState& state) const;
  // The first available action carrying the key; -1.
  int FindActionForKey(TShortCut key) const;

 private:
  TKeyResult DispatchToMenu(TShortCut key) const;

  const TMenuTable& table_;
  const std::vector<TMenuAction>& actions_;
  const TCommandRegistry& registry_;
  std::function<TMenuState()> state_;
};

}  // namespace qv
