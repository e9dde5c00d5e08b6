// The frame of the main window that the user sees every day: the status bar and the
// background window, the time toolbar with the stopwatch and the memory display, the
// main window's timers, the window layouts and the options dialog. Made by the program's
// services once the main windows exist, and gone before them.
#pragma once

#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/repetition_stopwatch.h"
#include "shell/window_layouts.h"

class QDialog;
class QFont;
class QLabel;
class QToolBar;
class QToolButton;

namespace qv {

class TBack;
class TProgramMainForm;
class TStatBar;

class TMainFrame {
 public:
  explicit TMainFrame(TProgramMainForm& main);
  ~TMainFrame();
  TMainFrame(const TMainFrame&) = delete;
  TMainFrame& operator=(const TMainFrame&) = delete;

  TStatBar* StatusBar() const { return statBar_; }
  TBack* Background() const { return back_; }
  TWindowLayouts& Layouts() { return *layouts_; }
  TRepetitionStopwatch& Stopwatch() { return stopwatch_; }
  // The time toolbar "Time" (TimeBar).
  QToolBar* TimeBar() const { return timeBar_; }
  QTimer& RepetitionTimer() { return repetitionTimer_; }
  QTimer& TimeUpdate() { return timeUpdate_; }

  // The stopwatch, from the element window (question shown) or the button.
  void StartStopwatch(bool fromButton);
  void StopStopwatch();
  void ResetTimerClick();
  // The display of the stopwatch, every 250 ms while it runs.
  void RepetitionTimerTimer();
  // The one-second tick: the memory display and the statistics' time rows.
  void TimeUpdateTimer();
  void OpenOptions();
  // The interface font, as the options dialog sets it: the main window, the element,
  // contents, statistics, element data and ancestors windows, the status bar and the
  // Time, Tools and Actions toolbars.
  void ApplyInterfaceFont(const QFont& font);
  // While the status bar shows, a window of the program in its normal state whose frame
  // reaches below the bar's top is made shorter to end above it, so that the bar never
  // covers the window's bottom (the element window's learning bar). A window hidden now,
  // or not yet framed by the desktop, is fitted again once it shows framed: only then is
  // it known where its frame ends.
  void KeepAboveStatusBar(QWidget* window);
  // The options dialog's pick of its default element in the contents window.
  bool PickInContents(QDialog& dialog, std::function<void(std::int32_t)> picked);
  void OpenLayoutManager();
  void SaveLayoutAs(bool makeDefault);

 private:
  class TProgramLayoutWindows;
  class TProgramOptionsWindows;
  void BuildTimeBar();
  // The alarm's two buttons and the panel with the time left (the alarm itself lives in
  // the plan's code and reaches the panel through the main window's hook).
  void AddAlarmItems(QToolBar* bar);
  void ShowAlarm(const std::string& text, bool armed);
  // The stopwatch's button, its reset and its display.
  void AddStopwatchItems(QToolBar* bar);
  // The memory display, the last item of the time toolbar.
  void AddMemoryLabel(QToolBar* bar);
  void InstallCommands();
  // Makes the window shorter where its frame reaches the bar: the frame the desktop
  // draws, or before it has framed the window (also while it is hidden), the frame it is
  // expected to draw; fitted again by its real frame, it takes the height it had.
  void FitAboveStatusBar(QWidget* window);
  // The height the window takes at these bounds so that its frame ends above the status
  // bar while the bar shows.
  int HeightAboveStatusBar(const QWidget* window, const QRect& bounds) const;

  TProgramMainForm& main_;
  QPointer<TStatBar> statBar_;
  QPointer<TBack> back_;
  QPointer<QToolBar> timeBar_;
  QPointer<QLabel> alarmDisplay_;
  QPointer<QToolButton> timerButton_;
  QPointer<QLabel> timerDisplay_;
  QPointer<QLabel> memoryLabel_;
  QPointer<QObject> hintFilter_;
  QPointer<QObject> statusBarRoom_;
  QTimer repetitionTimer_;
  QTimer timeUpdate_;
  TRepetitionStopwatch stopwatch_;
  std::unique_ptr<TProgramLayoutWindows> layoutWindows_;
  std::unique_ptr<TProgramOptionsWindows> optionsWindows_;
  std::unique_ptr<TWindowLayouts> layouts_;
};

}  // namespace qv
