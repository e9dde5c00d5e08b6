// The program's entry point: the single-instance rule, the program-wide windows in their
// order, the start-up that opens the first collection, the message loop and the
// shut-down.
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSplashScreen>
#include <QStyle>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#ifdef QV_STORE_WRITE_CHECK
#include <execinfo.h>
#include <fcntl.h>
#endif

#include "browsing/forms/contents_window.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/html_surface.h"
#include "element_window/forms/media_player_qt.h"
#include "foundation/folders.h"
#include "foundation/forms/clipboard_qt.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/progress_window.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/system_metrics_qt.h"
#include "foundation/forms/window_boxes.h"
#include "foundation/reporting.h"
#include "plan_sleep/activity_timeline.h"
#include "registries/forms/font_dialog_qt.h"
#include "plan_sleep/forms/sleep_form.h"
#include "plan_sleep/timeline_standalone.h"
#include "platform/forms/end_signals_qt.h"
#include "platform/forms/single_instance_qt.h"
#include "shell/forms/outside_requests.h"
#include "shell/forms/program_services.h"
#include "shell/program_shell.h"
#include "shell/question_of_the_day.h"
#include "foundation/file_ops.h"
#include "foundation/settings.h"
#include "foundation/start_times.h"
#include "foundation/store_journal.h"
#include "foundation/version.h"
#include "statistics/forms/stats_form.h"

namespace {

// The application counts how deep the events it delivers are nested, so that requests
// from outside wait until no event is being handled.
class TQuelvaronApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    // A key or a mouse button pressed while the program waits for nothing else begins a
    // user's command: after a failed write each such command that would write is told
    // the failure once.
    if (depth_ == 0 && QThread::currentThread()->loopLevel() == 1) {
      switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
          qv::BeginStoreCommand();
          break;
        default:
          break;
      }
    }
    struct TDepth {
      int& depth;
      explicit TDepth(int& d) : depth(d) { ++depth; }
      ~TDepth() { --depth; }
    } nested(depth_);
    return QApplication::notify(receiver, event);
  }
  // Whether the program's own message loop runs and the caller's event is the only one
  // being handled.
  bool AtTopOfLoop() const { return loopRunning && depth_ <= 1 && QThread::currentThread()->loopLevel() == 1; }
  bool loopRunning = false;

 private:
  int depth_ = 0;
};

// The command line as the program was given it, as bytes.
std::vector<std::string> CommandLine(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

qv::TScreenMetrics ScreenMetrics(const QWidget& mainForm) {
  qv::TScreenMetrics metrics;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    metrics.width = screen->geometry().width();
    metrics.height = screen->geometry().height();
  }
  metrics.captionHeight = mainForm.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  metrics.fontHeight = -QFontMetrics(mainForm.font()).height();
  return metrics;
}

// Tells the first paint of the element window and of the contents window, and then that
// both are shown ("shown"): the contents window counts only while it is shown.
class TFirstPaints final : public QObject {
 public:
  TFirstPaints(QWidget* element, QWidget* contents) : element_(element), contents_(contents) {
    QApplication::instance()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || done_ || !watched->isWidgetType()) return false;
    // A window is painted once any of its widgets is: a window covered by its children
    // may never get a paint of its own.
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    if (window == element_ && !elementPainted_) {
      elementPainted_ = true;
      qv::MarkStartTime("element window painted");
    } else if (window == contents_ && !contentsPainted_) {
      contentsPainted_ = true;
      qv::MarkStartTime("contents window painted");
    }
    if (elementPainted_ && (contentsPainted_ || !contents_ || !contents_->isVisible())) {
      done_ = true;
      qv::MarkStartTime("shown");
      QApplication::instance()->removeEventFilter(this);
    }
    return false;
  }

 private:
  QPointer<QWidget> element_;
  QPointer<QWidget> contents_;
  bool elementPainted_ = false;
  bool contentsPainted_ = false;
  bool done_ = false;
};

// The splash window shown while the program starts: the program's name and version.
QPixmap SplashPicture() {
  QPixmap picture(440, 170);
  picture.fill(QColor(32, 56, 112));
  QPainter p(&picture);
  p.setPen(Qt::white);
  QFont title = QApplication::font();
  title.setPointSize(22);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(0, 25, 440, 60), Qt::AlignCenter, qv::kProductTitle);
  QFont small = QApplication::font();
  small.setPointSize(10);
  p.setFont(small);
  p.drawText(QRect(0, 95, 440, 30), Qt::AlignCenter, QString::fromStdString(qv::GetVersionText()));
  p.drawText(QRect(0, 125, 440, 30), Qt::AlignCenter, "Starting...");
  return picture;
}

int Run(TQuelvaronApplication& app, qv::TSingleInstance& instance, const std::vector<std::string>& arguments) {
  // The windows are made under the wait cursor, behind the splash window.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QSplashScreen splash(SplashPicture());
  qv::MarkStartTime("splash drawn");
  splash.setObjectName("Splash");
  splash.show();
  splash.repaint();
  QApplication::processEvents();
  qv::MarkStartTime("splash shown");
  // The main window first, parked below any screen until start-up hides it.
  qv::TProgramMainForm mainForm;
  // A quit without saving ends the process at once; the tray's marker goes first.
  mainForm.beforeHalt = [&instance] { instance.ClearHiddenMarker(); };
  mainForm.Shell().Create(ScreenMetrics(mainForm));
  qv::SetMainFontMetrics(mainForm.font());
  mainForm.move(0, 3000);
  qv::MarkStartTime("main window made");
  mainForm.hiddenMarker = [&instance](bool on) {
    if (on)
      instance.SetHiddenMarker();
    else
      instance.ClearHiddenMarker();
  };
  // The end of the session and the wake-up call of a later start (while the program hides
  // in the tray) run as their menu commands would, from the message loop.
  qv::TOutsideRequests outside(mainForm, [&app] { return app.AtTopOfLoop(); });
  instance.SetWakeHandler([&outside] { outside.TakeCommandLine({}); });
  // Ctrl+C in a terminal ends the program; the other signals end the user's session (log
  // out, shut-down).
  qv::TQtEndSignals endSignals([&outside](int signal) { outside.EndSession(signal != SIGINT); });
  endSignals.RemoveAtForcedEnd(instance.LockFiles());

  // Then the element window, the contents window and the statistics window.
  qv::TDatabase& db = mainForm.Shell().Database();
  auto* elementWindow = new qv::TElWindForm(db);
  elementWindow->setAttribute(Qt::WA_QuitOnClose, false);
  qv::PrepareForHtmlViews(*elementWindow);
  qv::MarkStartTime("element window made");
  std::unique_ptr<qv::TContents> contents =
      std::make_unique<qv::TContents>(db, qv::TProgramServices::ContentsServices(mainForm));
  contents->SetElementWindows(elementWindow, nullptr);
  qv::MarkStartTime("contents window made");
  auto stats = std::make_unique<qv::TStats>();
  stats->SetDefaultBounds(qv::SystemMetrics().frameWidth);
  mainForm.SetProgramWindows(elementWindow, contents.get(), stats.get());
  qv::TProgramServices services(mainForm);
  services.SetAtTopOfLoop([&app] { return app.AtTopOfLoop(); });
  qv::MarkStartTime("statistics window and services made");

  // The main window stays off the screen: under a window manager a window shown below
  // the screen is moved onto it. It shows when the dock is wanted.
  QApplication::restoreOverrideCursor();
  mainForm.Shell().StartUp(arguments);
  qv::MarkStartTime("start-up run");
  splash.close();
  if (mainForm.Shell().QuittingWithoutSaving()) return 0;
  if (mainForm.ElementWindowForm()) {
    mainForm.ElementWindowForm()->show();
    mainForm.ElementWindowForm()->Core().BringWindowToFront();
  }
  // Under QUELVARON_START_TIMES the first paints of the element and contents windows are
  // told: the start is over when both are on the screen.
  std::unique_ptr<TFirstPaints> firstPaints;
  if (qv::StartTimesWanted()) firstPaints = std::make_unique<TFirstPaints>(mainForm.ElementWindowForm(), contents.get());

  app.loopRunning = true;
  const int rc = app.exec();
  app.loopRunning = false;
  // The element window holds the collection's data: it goes before the collection object.
  mainForm.DeleteFreedElementWindow();
  mainForm.Shell().Destroy();
  stats.reset();
  contents.reset();
  return rc;
}

// The sleep-log program: the timeline window alone, on the file named by the argument (a
// timeline file opened from the desktop) or the one it used last.
int RunSleepLog(const QApplication& app, const std::string& programPath) {
  qv::StartSleepLog(programPath);
  const QStringList arguments = app.arguments().mid(1);
  if (!arguments.isEmpty()) qv::Timeline().SleepDataPath = qv::PathFromQString(arguments.first());
  qv::LoadTimeline(qv::Timeline().SleepDataPath);
  qv::ShowSleepSchedule(nullptr);
  qv::EndSleepLog();
  return 0;
}

#ifdef QV_STORE_WRITE_CHECK
// The end-to-end tests name a file in QUELVARON_STRAY_WRITES: every write of a file of the
// open collection outside a store operation is appended to it, with its call stack, and
// the test that finds the file fails. Only the test builds read the variable.
void CheckStrayWrites() {
  const char* log = std::getenv("QUELVARON_STRAY_WRITES");
  if (!log || !*log) return;
  const std::string logPath = log;
  qv::InstallStrayWriteHook([logPath](const std::string& path) {
    const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string line = "A file of the collection was written outside a store operation: " + path + "\n";
    if (::write(fd, line.data(), line.size()) < 0) {
      // Nothing more to do: the line is what the test looks for.
    }
    void* frames[48];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 48), fd);
    ::close(fd);
  });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  qv::BeginStartTimes();
  // The HTML views draw in software unless the environment asks for the graphics driver;
  // through the driver the HTML engine shares its drawing contexts with the widgets. Its
  // sandbox cannot start for root.
  // (The HTML engine's library asks for shared contexts as it loads: in software there
  // are none to share.)
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts,
                                 qv::ChooseHtmlDrawing() == qv::THtmlDrawing::ThroughDriver);
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  TQuelvaronApplication app(argc, argv);
  qv::HtmlDrawingChosen();
  QApplication::setApplicationName("quelvaron");
  qv::MarkStartTime("application made");
  // The main window decides when the program ends, not the last window closed.
  QApplication::setQuitOnLastWindowClosed(false);

#ifdef QV_STORE_WRITE_CHECK
  CheckStrayWrites();
#endif
  // A program folder without settings: the program starts here for the first time, and the
  // question of the day shows a new user how to begin.
  const bool firstStart = !qv::FileFound(qv::SettingsFilePath());
  qv::InitProgramFolders();
  if (firstStart) qv::CreateFirstStartTips(qv::TipsFileName());
  qv::ReadSystemMetrics();
  qv::ReadLocaleDateFormat();
  qv::InstallQtSystemServices();
  qv::InstallQtClipboard();
  qv::InstallQtFontCanvas();
  qv::InstallQtFontServices();
  qv::InstallQtMediaPlayers();
  qv::InstallWindowMessageBoxes();
  qv::InstallProgressWindows();

  if (argc > 0 && qv::IsSleepLogProgram(argv[0])) return RunSleepLog(app, argv[0]);

  // Before any window: a program of this program folder that hides in the tray is
  // called back instead, and this one ends.
  const std::vector<std::string> arguments = CommandLine(argc, argv);
  qv::TQtSingleInstance instance;
  if (qv::CheckSingleInstance(instance) == qv::TStartDecision::HandedOver) return 0;

  int rc = 0;
  try {
    rc = Run(app, instance, arguments);
  } catch (const std::exception& e) {
    qv::ReportException("Error running Quelvaron", &e);
    rc = 1;
  } catch (...) {
    qv::ReportException("Error running Quelvaron");
    rc = 1;
  }
  instance.ClearHiddenMarker();
  // Everything the program keeps is on the disk now (the collection's files were forced
  // there at its close, the settings and layouts replaced whole). Taking the windows and
  // the HTML engine apart one by one would only make the user wait: the process ends.
  std::fflush(nullptr);
  std::_Exit(rc);
}
