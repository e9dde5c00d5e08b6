// The progress window: the display of a progress box. While a long operation polls the
// box, the window delivers the pending paints itself and takes the waiting keyboard and
// mouse input off the queue: Esc or a click on its Cancel button is the cancel request,
// every other key and click is discarded, so that nothing else starts meanwhile. A window
// that the work run by a drain opens with a loop of its own (a message box) takes its own
// input.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "foundation/progress_box.h"

class QLabel;
class QPushButton;

namespace qv {

// The bar across the top: the done part in the button-shadow colour, the rest in the
// window colour, and the percentage in the middle.
class TProgressBar : public QWidget {
  Q_OBJECT

 public:
  explicit TProgressBar(QWidget* parent = nullptr);
  void SetFraction(double fraction);
  double Fraction() const { return fraction_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_ = 0;
};

class TProgressWindow final : public QDialog, public TProgressView {
  Q_OBJECT

 public:
  TProgressWindow();
  ~TProgressWindow() override;

  void Show(int openBoxes) override;
  void Close() override;
  void SetHidden(bool hidden) override;
  void SetCaption(const std::string& caption) override;
  void SetMessage(const std::string& text) override;
  void SetTotal(const std::string& total) override;
  void SetCounts(const std::string& passed, const std::string& toDo) override;
  void SetTimes(const std::string& passed, const std::string& left, const std::string& expected) override;
  void SetMemory(const std::string& memory) override;
  void SetCountCaption(const std::string& caption) override;
  void SetCountValue(const std::string& value) override;
  void SetBar(double fraction) override;
  void EnableCancel() override;
  void Repaint() override;
  void DispatchPaints() override;
  bool PollCancel() override;
  // The cancel request from outside the box (the end of the session), as if Esc was pressed.
  void RequestCancel() { cancelRequested_ = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs pending events with this window taking all user input. A loop polls the box every
  // few items, and running the events each time would cost more than its own work: they
  // run at most every few milliseconds (a drain with input counts for both kinds), unless
  // `always`.
  void Drain(bool withInput, bool always = false);

  void FitMessage();
  // The width the title bar needs to show the caption whole; the box widens to it.
  int CaptionWidth() const;
  void FitCaption();
  void Widen(int grow);
  QLabel* passed_;
  QLabel* toDo_;
  QLabel* total_;
  QLabel* timePassed_;
  QLabel* timeLeft_;
  QLabel* timeExpected_;
  QLabel* message_;
  QLabel* memory_;
  QLabel* countCaption_;
  QLabel* countValue_;
  TProgressBar* bar_;
  QPushButton* cancel_;
  bool cancelRequested_ = false;
  bool draining_ = false;
  // The depth of the event loops when the drain began: a loop started inside it belongs
  // to a window that takes its own input.
  int drainLoopLevel_ = 0;
  // Since the last drain of input, and the last drain of any kind.
  QElapsedTimer inputDrained_;
  QElapsedTimer drained_;
};

// Makes every progress box show a progress window.
void InstallProgressWindows();

}  // namespace qv
