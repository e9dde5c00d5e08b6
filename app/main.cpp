// The program's entry point: the single-instance rule, the program-wide windows in their
// order, the start-up that opens the first collection, the message loop and the
// shut-down.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>
#include <QStyle>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "browsing/forms/contents_window.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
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
#include "plan_sleep/forms/sleep_form.h"
#include "plan_sleep/timeline_standalone.h"
#include "platform/forms/single_instance_qt.h"
#include "shell/forms/program_services.h"
#include "foundation/settings.h"
#include "foundation/version.h"
#include "statistics/forms/stats_form.h"

namespace {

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

int Run(QApplication& app, qv::TSingleInstance& instance) {
  // The windows are made under the wait cursor, behind the splash window.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QSplashScreen splash(SplashPicture());
  splash.setObjectName("Splash");
  splash.show();
  splash.repaint();
  QApplication::processEvents();
  // The main window first, parked below any screen until start-up hides it.
  qv::TProgramMainForm mainForm;
  // A quit without saving ends the process at once; the program's lock goes first.
  mainForm.beforeHalt = [&instance] { instance.ReleaseProgramLock(); };
  mainForm.Shell().Create(ScreenMetrics(mainForm));
  // The program's lock is held by another program in the same folder.
  mainForm.Shell().SetOtherProgramRuns(!instance.TakeProgramLock());
  qv::SetMainFontMetrics(mainForm.font());
  mainForm.move(0, 3000);
  mainForm.hiddenMarker = [&instance](bool on) {
    if (on)
      instance.SetHiddenMarker();
    else
      instance.ClearHiddenMarker();
  };
  instance.SetUnhideHandler([&mainForm] { mainForm.PostMessage(qv::UM_UNHIDE); });

  // Then the element window, the contents window and the statistics window.
  qv::TDatabase& db = mainForm.Shell().Database();
  auto* elementWindow = new qv::TElWindForm(db);
  elementWindow->setAttribute(Qt::WA_QuitOnClose, false);
  std::unique_ptr<qv::TContents> contents =
      std::make_unique<qv::TContents>(db, qv::TProgramServices::ContentsServices(mainForm));
  contents->SetElementWindows(elementWindow, nullptr);
  auto stats = std::make_unique<qv::TStats>();
  stats->SetDefaultBounds(qv::SystemMetrics().frameWidth);
  mainForm.SetProgramWindows(elementWindow, contents.get(), stats.get());
  qv::TProgramServices services(mainForm);

  mainForm.show();
  QApplication::restoreOverrideCursor();
  std::vector<std::string> arguments;
  for (const QString& argument : app.arguments().mid(1)) arguments.push_back(qv::PathFromQString(argument));
  mainForm.Shell().StartUp(arguments);
  splash.close();
  if (mainForm.Shell().QuittingWithoutSaving()) return 0;
  if (mainForm.ElementWindowForm()) {
    mainForm.ElementWindowForm()->show();
    mainForm.ElementWindowForm()->Core().BringWindowToFront();
  }

  const int rc = app.exec();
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

}  // namespace

int main(int argc, char** argv) {
  // The HTML engine shares its drawing contexts with the widgets, and its sandbox cannot
  // start for root.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  QApplication::setApplicationName("quelvaron");
  // The main window decides when the program ends, not the last window closed.
  QApplication::setQuitOnLastWindowClosed(false);

  qv::InitProgramFolders();
  qv::ReadSystemMetrics();
  qv::InstallQtSystemServices();
  qv::InstallQtClipboard();
  qv::InstallQtFontCanvas();
  qv::InstallQtMediaPlayers();
  qv::InstallWindowMessageBoxes();
  qv::InstallProgressWindows();

  if (argc > 0 && qv::IsSleepLogProgram(argv[0])) return RunSleepLog(app, argv[0]);

  // Before any window: a program hidden in the tray is asked to come back instead.
  qv::TQtSingleInstance instance;
  if (!qv::CheckSingleInstance(instance)) return 0;

  int rc = 0;
  try {
    rc = Run(app, instance);
  } catch (const std::exception& e) {
    qv::ReportException("Error running Quelvaron", &e);
    rc = 1;
  } catch (...) {
    qv::ReportException("Error running Quelvaron");
    rc = 1;
  }
  instance.ReleaseProgramLock();
  return rc;
}
