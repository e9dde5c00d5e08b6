// The running program as one whole: the main window with the program-wide windows it
// needs (the element window, the contents window, the statistics window), and the hooks
// through which the core reaches them. The core declares what it asks of the windows
// (TDatabaseServices, TCommitServices, TShellHooks, the subset, branch and contents
// hooks, the element window's services); this file answers each with a call on the
// window that owns the work. main() creates the windows in their order, then one
// TProgramServices, and frees them in the reverse order.
#pragma once

#include <QMenuBar>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browsing/contents_tree.h"
#include "shell/forms/main_form.h"


namespace qv {

class TContents;
class TElWind;
class TElWindForm;
class TMainFrame;
class TStats;

// The main window of the running program: the steps of start-up, opening, closing and
// shut-down that need the other windows.
class TProgramMainForm final : public TQVMain {
 public:
  explicit TProgramMainForm(QWidget* parent = nullptr);
  ~TProgramMainForm() override;

  // The windows made after the main window (each may be nullptr). The element window
  // gets the main menu: it carries it while the main window is hidden.
  void SetProgramWindows(TElWindForm* elementWindow, TContents* contents, TStats* stats);
  TElWindForm* ElementWindowForm() const { return elementWindow_; }
  TContents* ContentsWindow() const { return contents_; }
  TStats* StatisticsWindow() const { return stats_; }
  // The element window's own menu bar, which shows the main menu's menus.
  QMenuBar* ElementMenuBar() const { return elementMenuBar_; }
  // The core of the element window; nullptr once it is freed.
  TElWind* ElWind() const;
  // The status bar, background, time toolbar, timers, layouts and options (not owned).
  void SetFrame(TMainFrame* frame) { frame_ = frame; }
  TMainFrame* Frame() const { return frame_; }

  // ---- TShellWindows: what only the whole program can answer ----
  void RefreshContents() override;
  void EmptyContents() override;
  void RefreshStatistics() override;
  std::int32_t TakeNewestHistoryElement() override;
  void ApplyDefaultLayout() override;
  void SetSynchButton(bool down) override;
  void StartAutoplay(std::int32_t n) override;
  void AutoPostponeAndSort() override;
  void AddToHistory(std::int32_t n) override;
  void ShowElementData(std::int32_t n) override;
  void MinimizeForRepair() override;
  void RestoreAfterRepair() override;
  void StoreAndReleaseElement() override;
  void FreeElementWindow(bool discardElement) override;
  void Halt() override;
  void SaveLayout(const std::string& name) override;
  void StartTimer() override;
  bool OptionsDialogOpen() override;
  void CloseOptionsDialog() override;
  bool PlanWindowOpen() override;
  bool ClosePlanWindow() override;
  void RestoreAlarm() override;
  void StopAlarmTimer() override;
  // ---- TLevelWindows ----
  void SaveLayout(const char* name) override { SaveLayout(std::string(name)); }
  // The element window and the contents window follow the access mode and the level.
  void ApplyAccessModeToWindows() override;
  void ShowStatusBar(bool levelAllows) override;
  void HideBackgroundWindow() override;
  void MinimizeSideWindows() override;
  // Deletes the element window at once, freed or not (after the message loop ended).
  void DeleteFreedElementWindow();
  // Called by Halt before the process ends (the program's lock is released there).
  std::function<void()> beforeHalt;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<TElWindForm> elementWindow_;
  QPointer<TElWindForm> freedElementWindow_;
  QPointer<TContents> contents_;
  QPointer<TStats> stats_;
  QPointer<QMenuBar> elementMenuBar_;
  TMainFrame* frame_ = nullptr;
};

// Installs every hook of the core for the program's windows on creation and takes them
// all out again when it goes. The windows may go before it: each hook then does nothing.
class TProgramServices {
 public:
  explicit TProgramServices(TProgramMainForm& main);
  ~TProgramServices();
  TProgramServices(const TProgramServices&) = delete;
  TProgramServices& operator=(const TProgramServices&) = delete;

  // The element window's description of an element in messages: "Element #" + n, or the
  // type's word + " #" + n + ": " + the title with its line breaks as "|". It is UTF-8,
  // with every letter of the title: messages, captions and reports that carry it are
  // screen texts.
  static std::string DescribeElement(TDatabase& db, std::int32_t n);
  // What the contents window asks of the element window and the main window; made
  // before the contents window, which keeps it.
  static TContentsWindowServices ContentsServices(TProgramMainForm& main);
  // Tells when the program's own loop runs with no event being handled (main() gives it):
  // the work that must wait until the command under way has returned (the collection
  // opened again after a failed write) waits for it. Without it that work runs at the
  // next turn of any loop.
  void SetAtTopOfLoop(std::function<bool()> atTopOfLoop);

 private:
  struct TParts;
  std::unique_ptr<TParts> parts_;
};

}  // namespace qv
