/*
 * Runs the progress display of a long operation through a replaceable view and, while the box is
 * reporting, writes a header, messages and a closing summary to the report. Construction counts
 * the box as open, Start shows it and starts the time, ShowDone and ReportMessage feed it, and
 * Finish, called at the latest by the destructor, writes the summary and closes the view. Progress
 * calls store their numbers at once but redraw at most once a refresh period. The view factory and
 * the count of open boxes are shared by the boxes of the process. A std::exception thrown by the
 * view during these steps is reported here and does not reach the operation.
 */
#include "foundation/progress_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

#include "foundation/current_path.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/report_file.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "foundation/version.h"

namespace qv {

namespace {

// Spaces out both the redraws in ShowDone and the memory readings in MemoryText.
constexpr std::int64_t kRefreshMs = 500;
// The error count stops here instead of growing further; SetErrors clamps to the same limit.
constexpr std::int64_t kMaxErrors = 65535;

// The display of a box without a window: shows nothing and never cancels.
class TEmptyProgressView final : public TProgressView {};

TProgressViewFactory gFactory;
int gOpenBoxes = 0;

// Never returns null: with no factory, or one that yields nothing, the box gets the silent view,
// so the methods can use view_ unchecked.
std::unique_ptr<TProgressView> MakeView() {
  std::unique_ptr<TProgressView> view;
  if (gFactory) view = gFactory();
  if (!view) view = std::make_unique<TEmptyProgressView>();
  return view;
}

// The memory in use as the boxes show it, read from the system at most once a refresh
// period: an operation that starts a short box for each of its steps would otherwise read
// the system's memory figures at every start.
std::string MemoryText() {
  static std::mutex guard;
  static std::string text;
  static std::chrono::steady_clock::time_point readAt;
  const std::lock_guard<std::mutex> lock(guard);
  const auto now = std::chrono::steady_clock::now();
  if (text.empty() || now - readAt >= std::chrono::milliseconds(kRefreshMs)) {
    text = FormatByteSize(AllocatedMemory());
    readAt = now;
  }
  return text;
}

bool MentionsErrors(const std::string& caption) { return UpperCase(caption).find("ERROR") != std::string::npos; }

}  // namespace

// Hands back the former factory so that a caller can reinstall it later. Boxes already constructed
// keep the view they have.
TProgressViewFactory InstallProgressViewFactory(TProgressViewFactory factory) {
  TProgressViewFactory previous = std::move(gFactory);
  gFactory = std::move(factory);
  return previous;
}

int OpenProgressBoxes() { return gOpenBoxes; }

// Centres the first box and shifts each further one by 15 right and 83 down. A 400 x 200 box on a
// 1920 x 1080 screen with three open has two others, so left is 760 + 30 = 790 and top is 440 +
// 166 = 606.
TWindowPos ProgressWindowPosition(int screenWidth, int screenHeight, int width, int height, int openBoxes) {
  const int others = std::max(openBoxes - 1, 0);
  return {(screenWidth - width) / 2 + others * 15, (screenHeight - height) / 2 + others * 83};
}

TProgressBox::TProgressBox() : TProgressBox(MakeView()) {}

TProgressBox::TProgressBox(std::unique_ptr<TProgressView> view)
    : view_(view ? std::move(view) : std::make_unique<TEmptyProgressView>()) {
  // Finish takes this back exactly once, so the count already includes this box when Start passes
  // it to the view.
  ++gOpenBoxes;
}

TProgressBox::~TProgressBox() { Finish(); }

void TProgressBox::Start(const std::string& caption, std::int64_t total) {
  try {
    if (IsReporting()) {
      const TDateTime start = Now();
      lastRefreshMs_ = Clock().TickMs();
      refreshed_ = true;
      WriteReportLine("Quelvaron Report");
      WriteReportLine("   Activity: " + caption);
      WriteReportLine("   Collection: " + OpenCollectionFolder());
      WriteReportLine("   Date: " + FormatDateTime("dddddd", start) + ", " + FormatDateTime("tt", start));
      WriteReportLine("   " + GetVersionText());
      WriteReportLine("");
    }
    view_->Show(gOpenBoxes);
    SetTotal(total);
    view_->SetCaption(caption);
    view_->SetMessage(caption);
    view_->SetMemory(MemoryText());
    view_->Repaint();
    view_->SetBar(0);
    // Restarted last, so the time spent on the header and on showing the window is not counted as
    // work.
    stopwatch_.Restart();
  } catch (const std::exception& e) {
    ReportOwnFailure("Error updating progress", &e);
  }
}

void TProgressBox::SetTotal(std::int64_t total) {
  // Stored outside the try: the total holds even when the view fails to show it. Zero is shown as
  // "Searching".
  total_ = total;
  try {
    view_->SetTotal(total == 0 ? std::string("Searching") : IntToStr(total));
  } catch (const std::exception& e) {
    ReportOwnFailure("Error updating progress", &e);
  }
}

void TProgressBox::ShowDone(std::int64_t done) {
  if (done > total_) {
    ReportBug("Done>TotalItems in TProgressBox.ShowDone: " + IntToStr(done) + ">" + IntToStr(total_));
    // Raising the total keeps the remaining count from going negative and the bar from passing 1.
    total_ = done;
  }
  done_ = done;
  const std::int64_t now = Clock().TickMs();
  // The count is already stored, so a skipped redraw loses nothing. After a redraw at tick 1000, a
  // call at 1400 only stores, and one at 1500 draws again.
  if (refreshed_ && now - lastRefreshMs_ < kRefreshMs) return;
  lastRefreshMs_ = now;
  refreshed_ = true;
  try {
    RefreshDisplay();
  } catch (const std::exception& e) {
    ReportOwnFailure("Error testing progress time\r\nCheck for availability of memory", &e);
  }
}

void TProgressBox::AddDone(std::int32_t n) { ShowDone(done_ + n); }

void TProgressBox::RefreshDisplay() {
  view_->SetCounts(IntToStr(done_), "      " + IntToStr(total_ - done_));
  const double elapsed = stopwatch_.Elapsed();
  // Assumes a steady pace: 25 of 100 done after 10 seconds gives 40 expected and 30 left. With
  // nothing done yet there is no pace to go by, and both stay zero.
  const double expected = done_ > 0 ? elapsed * static_cast<double>(total_) / static_cast<double>(done_) : 0.0;
  const double left = std::max(expected - elapsed, 0.0);
  view_->SetTimes(stopwatch_.TimeString(), FormatDateTime("hh:nn:ss", left), FormatDateTime("hh:nn:ss", expected));
  view_->SetMemory(MemoryText());
  ShowErrorCount();
  view_->SetBar(total_ > 0 ? static_cast<double>(done_) / static_cast<double>(total_) : 0.0);
  view_->DispatchPaints();
}

void TProgressBox::ShowErrorCount() {
  // The count field belongs to the caller's own caption; the box's error number goes there only
  // when that caption contains "error" in any letter case.
  if (errors_ > 0 && MentionsErrors(countCaption_)) view_->SetCountValue(IntToStr(errors_));
}

void TProgressBox::ShowText(const std::string& text) {
  try {
    view_->SetMessage(" " + ReplaceLineBreaks(ShortenScreenString(text, 120), "|"));
  } catch (const std::exception& e) {
    ReportOwnFailure("Error displaying progress message", &e);
  }
}

void TProgressBox::SetErrors(std::int64_t errors) { errors_ = std::clamp<std::int64_t>(errors, 0, kMaxErrors); }

void TProgressBox::ReportMessage(const std::string& text, bool isError) {
  // Counted before the report line is written, so the first error is numbered 1.
  if (isError && errors_ < kMaxErrors) ++errors_;
  // A failure to write the report comes back here as an error; it is shown, not written.
  if (!writingReport_ && IsReporting()) {
    writingReport_ = true;
    if (isError) {
      WriteReportLine(std::string(22, '+') + "    ERROR #" + IntToStr(errors_) + "   " + std::string(22, '+') +
                      "\r\n" + "   " + text);
    } else {
      WriteReportLine(text);
    }
    writingReport_ = false;
  }
  ShowText(text);
  try {
    if (isError) ShowErrorCount();
    view_->Repaint();
  } catch (const std::exception& e) {
    ReportOwnFailure("Error displaying progress message", &e);
  }
}

void TProgressBox::ShowCount(const std::string& caption, std::int64_t value) {
  try {
    // The caption goes to the view only when it changes, the value at every call.
    if (caption != countCaption_) {
      countCaption_ = caption;
      view_->SetCountCaption(caption);
    }
    view_->SetCountValue(IntToStr(value));
  } catch (const std::exception& e) {
    ReportOwnFailure("Error updating progress count", &e);
  }
}

bool TProgressBox::Break() {
  // Cancelling is final: once set, the view is no longer asked.
  if (cancelled_) return true;
  try {
    view_->EnableCancel();
    view_->DispatchPaints();
    if (view_->PollCancel()) cancelled_ = true;
  } catch (const std::exception& e) {
    // A view that fails here counts as a cancel, so an operation that can no longer be stopped by
    // its user does not run on.
    cancelled_ = true;
    ReportOwnFailure("Error at ProgressBox.Break", &e);
  }
  return cancelled_;
}

void TProgressBox::SetReportAlways(bool on) { writeAlways_ = on; }

bool TProgressBox::IsReporting() const {
  // Unless set to write always, only the current box reports, so a nested box that is not current
  // adds no header or summary of its own.
  return ReportMode() && (writeAlways_ || CurrentProgressBox() == static_cast<const TProgressReceiver*>(this));
}

void TProgressBox::FlushReport() {
  if (IsReporting()) FlushReportFile();
}

void TProgressBox::DispatchPaints() {
  try {
    view_->DispatchPaints();
  } catch (const std::exception& e) {
    ReportOwnFailure("Error updating progress", &e);
  }
}

void TProgressBox::SetHidden(bool hidden) {
  if (finished_) return;
  try {
    view_->SetHidden(hidden);
  } catch (const std::exception& e) {
    ReportOwnFailure("Error updating progress", &e);
  }
}

void TProgressBox::WriteSummary() {
  const TDateTime now = Now();
  const std::string elapsed = FormatDateTime("hh:mm:ss", stopwatch_.Elapsed());
  std::string completion = cancelled_ ? "PROCESS INTERRUPTED AT" : "Process completed at";
  completion += " " + FormatDateTime("tt", now) + (cancelled_ ? " AFTER " : " in ") + elapsed + " sec" + " (" +
                FormatDateTime("dddddd", now) + ")";
  std::string errorLine = errors_ == 0 ? std::string("NO ERRORS")
                          : errors_ == 1 ? std::string("ONE ERROR")
                                         : IntToStr(errors_) + " ERRORS";
  if (cancelled_) errorLine += " PRIOR TO INTERRUPTION";
  WriteReportLine("");
  WriteReportLine(completion);
  WriteReportLine("");
  WriteReportLine(errorLine);
  WriteReportLine("");
}

void TProgressBox::Finish() {
  if (finished_) return;
  // Set first, so the destructor does nothing after an explicit Finish.
  finished_ = true;
  try {
    stopwatch_.Stop();
    // Must come before the current box is cleared below, since IsReporting may depend on this box
    // being the current one.
    if (IsReporting()) WriteSummary();
  } catch (const std::exception& e) {
    ReportOwnFailure("Error disposing of progress box", &e);
  }
  // Outside the try blocks, so a failed summary neither leaves the box counted as open nor keeps
  // its view from closing.
  --gOpenBoxes;
  try {
    view_->Close();
  } catch (const std::exception& e) {
    ReportOwnFailure("Error disposing of progress box", &e);
  }
  // Drops the pointer before the object can go away, but leaves another box that has become
  // current in place.
  if (CurrentProgressBox() == static_cast<TProgressReceiver*>(this)) SetCurrentProgressBox(nullptr);
}

void TProgressBox::ReportOwnFailure(const std::string& msg, const std::exception* failure) {
  // Reporting a failure can lead back into this box and fail again; the nested failure is dropped
  // to end the recursion.
  if (reportingFailure_) return;
  reportingFailure_ = true;
  ReportException(msg, failure);
  reportingFailure_ = false;
}

}  // namespace qv
