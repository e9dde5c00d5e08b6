/*
 * Hands out the installed hooks object, or a static default while there is none.
 */
#include "foundation/shell_hooks.h"

#include <cstdlib>

namespace qv {

// _Exit runs no static destructors or atexit handlers.
void TShellHooks::QuitWithoutSaving() { std::_Exit(0); }

namespace {
TShellHooks gDefaultHooks;
TShellHooks* gInstalled = nullptr;
}  // namespace

TShellHooks& ShellHooks() { return gInstalled ? *gInstalled : gDefaultHooks; }

TShellHooks* InstallShellHooks(TShellHooks* hooks) {
  TShellHooks* previous = gInstalled;
  gInstalled = hooks;
  return previous;
}

}  // namespace qv
