// The status bar window TStatBar, a borderless strip along the bottom of the screen with
// the memorized and outstanding counts, the bar of today's repetitions and the hint area;
// and the background window TBack, which fills the screen behind the program's windows.
#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <string>

#include "shell/outstanding_bar.h"

class QEventLoop;
class QFrame;

namespace qv {

class TOutstandingBar;

class TStatBar : public QWidget {
 public:
  explicit TStatBar(QWidget* parent = nullptr);

  // The status bar switch: the wish is kept; the window shows when it is on and the
  // level is above Beginner.
  void SetStatusBar(bool on);
  bool Wanted() const { return wanted_; }
  // The counts, as the statistics write them.
  void ShowCounts(const std::string& memorized, const std::string& outstanding);
  // The hint area: a text in yellow; the normal colour when it holds nothing.
  void ShowHint(const std::string& text);
  void NormalHintColour();
  // Paints the hint area now. A strip shown a moment ago is painted only once the desktop
  // has put it on the screen: its first hint waits for that (a short while at most), so
  // that a hint set while the program is busy is seen.
  void PaintHint();
  QString HintText() const;
  // The bar of today's repetitions is painted from this (nothing while it is empty).
  std::function<TOutstandingBarParts(int width)> barParts;
  // A double click on the hint area.
  std::function<void()> hintDoubleClicked;
  // The strip has just been shown: the windows it would cover make room above it.
  std::function<void()> shown;
  // Lays the strip out along the bottom of the screen.
  void FitToScreen();
  void RefreshBar();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QLabel* MakePanel(const char* name, int width);
  QLabel* memorized_ = nullptr;
  QLabel* outstanding_ = nullptr;
  TOutstandingBar* bar_ = nullptr;
  QLabel* hint_ = nullptr;
  bool wanted_ = true;
  // Shown and not painted yet since: the next hint waits for its painting.
  bool awaitingPaint_ = false;
  QEventLoop* paintWait_ = nullptr;
};

class TBack : public QWidget {
 public:
  explicit TBack(QWidget* parent = nullptr);
  // Shows or hides the background; nothing when it already is so.
  void SetBackgroundVisible(bool on);
  void SetColour(const QColor& colour);
  QColor Colour() const;
  // The picture ("" clears it).
  void SetPicture(const QString& path);
  QString Picture() const { return picture_; }
  // The windows to bring to front when the background shows.
  std::function<void()> raiseWindows;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString picture_;
  QPixmap pixmap_;
};

}  // namespace qv
