// What the core asks of the program's main window and start-up code: quitting at once
// after a fatal error, repainting the splash window after a message box, the wait hint
// of the status bar. The main window installs its own; the default does the least.
#pragma once

#include <string>

namespace qv {

class TShellHooks {
 public:
  virtual ~TShellHooks() = default;
  // Ends the process at once without writing the settings file; does not return.
  [[noreturn]] virtual void QuitWithoutSaving();
  // Repaints the splash window while it is shown during start-up.
  virtual void RefreshSplashScreen() {}
  // Whether the main window exists yet.
  virtual bool MainWindowExists() { return false; }
  // Puts the text into the status bar's hint panel and repaints it at once.
  virtual void ShowHint(const std::string& text) {}
};

TShellHooks& ShellHooks();
// Installs `hooks` (not owned; nullptr restores the default); returns the previous.
TShellHooks* InstallShellHooks(TShellHooks* hooks);

}  // namespace qv
