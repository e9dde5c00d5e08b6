// Keys to menu items and actions.
#include "shell/key_dispatch.h"

namespace qv {

bool TCommandRegistry::Run(TMenuCommand command) const {
  auto it = commands_.find(command);
  if (it == commands_.end() || !it->second) return false;
  it->second();
  return true;
}

void TCommandRegistry::Open(TMenuCommand menu) const {
  auto it = openHandlers_.find(menu);
  if (it != openHandlers_.end() && it->second) it->second();
}

TKeyDispatcher::TKeyDispatcher(const TMenuTable& table, const std::vector<TMenuAction>& actions,
                               const TCommandRegistry& registry, std::function<TMenuState()> state)
    : table_(table), actions_(actions), registry_(registry), state_(std::move(state)) {}

int TKeyDispatcher::FindItemForKey(TShortCut key, const TMenuState& state) const {
  if (key == scNone) return -1;
  for (int i = 0; i < static_cast<int>(table_.size()); ++i) {
    // A menu that carries a key of its own (Window, Ctrl+F4) is found like an item.
    if (!ItemBuilt(table_, i)) continue;
    if (ItemShortCut(table_, i, state) == key) return i;
  }
  return -1;
}

int TKeyDispatcher::FindActionForKey(TShortCut key) const {
  if (key == scNone) return -1;
  for (int i = 0; i < static_cast<int>(actions_.size()); ++i)
    if (actions_[i].available && actions_[i].shortcut == key) return i;
  return -1;
}

TKeyResult TKeyDispatcher::DispatchToMenu(TShortCut key) const {
  // Each restart follows an opening handler that moved the key; the number of items
  // bounds the restarts, so that two handlers passing the key back and forth end.
  TMenuState state = state_();
  int item = FindItemForKey(key, state);
  for (std::size_t attempt = 0; item >= 0 && attempt <= table_.size(); ++attempt) {
    bool moved = false;
    for (int menu : MenuPath(table_, item)) {
      registry_.Open(table_[menu].command);
      state = state_();
      if (FindItemForKey(key, state) != item) {
        moved = true;
        break;
      }
    }
    if (moved) {
      item = FindItemForKey(key, state);
      continue;
    }
    const TMenuCommand command = table_[item].command;
    for (int menu : MenuPath(table_, item))
      if (!ItemEnabled(table_, menu, state)) return {TKeyOutcome::Swallowed, command};
    if (!ItemEnabled(table_, item, state)) return {TKeyOutcome::Swallowed, command};
    // The key of a menu only runs the menu's opening handler.
    if (IsSubmenu(table_, item)) registry_.Open(command);
    else registry_.Run(command);
    return {TKeyOutcome::Ran, command};
  }
  return {};
}

TKeyResult TKeyDispatcher::Dispatch(TShortCut key, const TKeyContext& context) const {
  if (key == scNone || context.modalDialog) return {};
  const bool menuReached = context.carrier == TMenuCarrier::MainForm || context.elementWindowActive;
  if (menuReached) {
    TKeyResult result = DispatchToMenu(key);
    if (result.outcome != TKeyOutcome::Unused) return result;
  }
  const int action = FindActionForKey(key);
  if (action < 0) return {};
  const TMenuAction& a = actions_[action];
  if (a.enabled != nullptr && !a.enabled(state_())) return {TKeyOutcome::Swallowed, a.command};
  registry_.Run(a.command);
  return {TKeyOutcome::Ran, a.command};
}

}  // namespace qv
