#include "shell/forms/outside_requests.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include "browsing/forms/contents_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/forms/progress_window.h"
#include "foundation/message_boxes.h"
#include "foundation/program_registration.h"
#include "plan_sleep/forms/plan_dlg.h"
#include "shell/forms/program_services.h"
#include "shell/session_end.h"
#include "statistics/forms/stats_form.h"

namespace qv {

namespace {

constexpr int kStepMs = 50;

// The progress box of a running operation, nullptr when none shows.
TProgressWindow* ShownProgressWindow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* progress = qobject_cast<TProgressWindow*>(window); progress && progress->isVisible()) return progress;
  return nullptr;
}

}  // namespace

TOutsideRequests::TOutsideRequests(TProgramMainForm& main, std::function<bool()> atTopOfLoop)
    : main_(main), atTopOfLoop_(std::move(atTopOfLoop)) {
  timer_.setInterval(kStepMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
}

void TOutsideRequests::EndSession(bool logOff) {
  if (ending_) return;
  ending_ = true;
  // From now on every question is answered Cancel without a window, and every message
  // goes to the standard error; an open that fails (under the box on the screen) opens
  // no other collection.
  InstallMessageBoxes(nullptr);
  RequestSessionEnd();
  // The program starts again when the user next logs on, as it was running now.
  if (logOff) ArrangeStartAtNextLogon();
  timer_.start();
  Step();
}

void TOutsideRequests::TakeCommandLine(const std::vector<std::string>& arguments) {
  if (ending_) return;
  commandLines_.push_back(arguments);
  // A dialog that holds the program comes to the front at once; the command line waits
  // until it is answered.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
  timer_.start();
}

void TOutsideRequests::Step() {
  if (ending_) {
    // The question (or dialog, or menu) on the screen is answered Cancel; its caller goes
    // on, and the close waits until it has returned.
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
      return;
    }
    if (TProgressWindow* progress = ShownProgressWindow()) {
      progress->RequestCancel();
      return;
    }
    if (!atTopOfLoop_()) return;
    timer_.stop();
    if (main_.OptionsDialogOpen()) main_.CloseOptionsDialog();
    // A plan window that keeps its unsaved changes (its question answered Cancel) does not
    // keep the program: it goes without them.
    if (TPlanDlg* plan = TPlanDlg::Instance(); plan && !plan->close()) delete plan;
    main_.close();  // the File > Exit path; its end stops the message loop
    return;
  }
  if (commandLines_.empty()) {
    timer_.stop();
    return;
  }
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || ShownProgressWindow() ||
      !atTopOfLoop_())
    return;
  timer_.stop();
  const std::vector<std::vector<std::string>> lines = std::move(commandLines_);
  commandLines_.clear();
  BringToFront();
  for (const auto& arguments : lines) {
    main_.Shell().TakeCommandLine(arguments);
    if (ending_) return;
  }
  BringToFront();
}

void TOutsideRequests::BringToFront() {
  if (main_.InTray()) main_.LeaveTray();
  QWidget* window = main_.ElementWindowForm();
  if (!window || !window->isVisible()) window = &main_;
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace qv
