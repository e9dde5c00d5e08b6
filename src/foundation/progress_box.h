// The progress box of a long operation: how far the work has come, the time passed,
// expected and left, the memory in use, an error count and the latest message; it
// carries the user's cancel request back to the loop that polls it and writes the
// operation's messages, errors and summary into the report file while one is open.
//
// The box itself is a core object; what it shows goes through TProgressView, which the
// progress window implements (and tests fake). Without an installed window the box
// works on an empty view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/reporting.h"
#include "foundation/stopwatch.h"

namespace qv {

// The display of a progress box. The caption, the message line and the count caption are
// screen texts, which may carry names and paths among code-page texts: UTF-8 when they
// are well-formed UTF-8, else Windows-1252 bytes. The total, the message
// line and the count caption show at once when set; the rest shows at the next paint.
// Every call does nothing unless a view overrides it, so that a view shows only what
// it needs.
class TProgressView {
 public:
  virtual ~TProgressView() = default;
  // Shows the window (not modally); `openBoxes` progress boxes exist, this one included.
  virtual void Show(int openBoxes) {}
  // Hides and releases the window when the box is finished.
  virtual void Close() {}
  // Takes the window off the screen while the operation asks the user something, and
  // brings it back where it was.
  virtual void SetHidden(bool hidden) {}
  virtual void SetCaption(const std::string& caption) {}
  virtual void SetMessage(const std::string& text) {}
  virtual void SetTotal(const std::string& total) {}
  virtual void SetCounts(const std::string& passed, const std::string& toDo) {}
  virtual void SetTimes(const std::string& passed, const std::string& left, const std::string& expected) {}
  virtual void SetMemory(const std::string& memory) {}
  virtual void SetCountCaption(const std::string& caption) {}
  virtual void SetCountValue(const std::string& value) {}
  // The bar: the done fraction 0..1.
  virtual void SetBar(double fraction) {}
  virtual void EnableCancel() {}
  // Paints the window at once.
  virtual void Repaint() {}
  // Delivers the paints pending for any of the program's windows.
  virtual void DispatchPaints() {}
  // Removes the keyboard and mouse input waiting for the program; true when Esc or a
  // click on Cancel was among it (or Cancel was clicked since the last poll).
  virtual bool PollCancel() { return false; }
};

using TProgressViewFactory = std::function<std::unique_ptr<TProgressView>()>;
// Installs the maker of the progress windows (an empty function restores the empty
// view); returns the previous one.
TProgressViewFactory InstallProgressViewFactory(TProgressViewFactory factory);

// Number of progress boxes in existence.
int OpenProgressBoxes();

// Screen position of a progress window of the given size: centred, then moved 15 pixels
// right and 83 down for every other open box, so that a box opened during another stays
// visible beside it.
struct TWindowPos {
  int left;
  int top;
};
TWindowPos ProgressWindowPosition(int screenWidth, int screenHeight, int width, int height, int openBoxes);

class TProgressBox final : public TProgressReceiver {
 public:
  // The window comes from the installed factory.
  TProgressBox();
  explicit TProgressBox(std::unique_ptr<TProgressView> view);
  ~TProgressBox() override;
  TProgressBox(const TProgressBox&) = delete;
  TProgressBox& operator=(const TProgressBox&) = delete;

  // Writes the report header when reporting, shows the window with the activity caption
  // and the total, and starts the clock.
  void Start(const std::string& caption, std::int64_t total);
  // 0 means not known ("Searching").
  void SetTotal(std::int64_t total);
  // Records the done count; the display refreshes at most every 0.5 s.
  void ShowDone(std::int64_t done);
  void AddDone(std::int32_t n);
  void ShowText(const std::string& text);
  // A message or (with `isError`) an error: counted, written to the report, shown.
  void ReportMessage(const std::string& text, bool isError) override;
  void ShowCount(const std::string& caption, std::int64_t value);
  // Sets the error count (for errors counted elsewhere and not reported one by one); the
  // closing lines of the report give it.
  void SetErrors(std::int64_t errors);
  // Polls for a cancel request; true once cancelled.
  bool Break();
  void SetReportAlways(bool on);
  // Report mode is on and this box is the current progress box or writes always.
  bool IsReporting() const;
  // Puts everything written to the report so far on disk.
  void FlushReport();
  void DispatchPaints();
  // Hides the window while the operation asks a question over the windows behind it;
  // false shows it again.
  void SetHidden(bool hidden);
  // Writes the summary (when reporting), closes the window and leaves the open boxes;
  // the destructor does it when it was not done.
  void Finish();

  std::int64_t Total() const { return total_; }
  std::int64_t Done() const { return done_; }
  std::int64_t Errors() const { return errors_; }
  bool Cancelled() const { return cancelled_; }
  TProgressView& View() { return *view_; }

 private:
  void RefreshDisplay();
  void ShowErrorCount();
  void WriteSummary();
  // Reports a failure of the box itself; a failure met while one is being reported is
  // dropped, so a box that cannot show does not report into itself without end.
  void ReportOwnFailure(const std::string& msg, const std::exception* failure);

  std::unique_ptr<TProgressView> view_;
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
  std::int64_t errors_ = 0;
  bool cancelled_ = false;
  bool writeAlways_ = false;
  bool finished_ = false;
  bool refreshed_ = false;          // a refresh happened (or the start counted as one)
  std::int64_t lastRefreshMs_ = 0;
  TStopWatch stopwatch_;            // runs from Start
  std::string countCaption_ = "Errors:";
  bool writingReport_ = false;
  bool reportingFailure_ = false;
};

// A progress box that is the current one while it runs: the one that writes the report
// file and receives the errors reported meanwhile.
class TCurrentProgress {
 public:
  TCurrentProgress(const std::string& caption, std::int64_t total) : TCurrentProgress() { box_.Start(caption, total); }
  // For an operation that starts the box itself.
  TCurrentProgress() : previous_(CurrentProgressBox()) { SetCurrentProgressBox(&box_); }
  ~TCurrentProgress() {
    box_.Finish();
    SetCurrentProgressBox(previous_);
  }
  TCurrentProgress(const TCurrentProgress&) = delete;
  TCurrentProgress& operator=(const TCurrentProgress&) = delete;
  TProgressBox& Box() { return box_; }

 private:
  TProgressReceiver* previous_;
  TProgressBox box_;
};

}  // namespace qv
