// The wait of an HTML view for its document: it lasts as long as the engine works on the
// load, however slow the machine, and gives up only on a load the engine has stopped working
// on for the time given.
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "element_window/forms/component_controls_qt.h"
#include "element_window/html_view.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// How often a wait looks whether the engine still works on the load, in milliseconds.
constexpr int kLookMs = 100;
// A load that keeps the engine at work is waited for at most this many times the time given
// (the user's input waits meanwhile).
constexpr qint64 kLongestWaits = 6;

qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The processor time the process has used so far, in clock ticks; -1 when it is not known.
qint64 ProcessTicks(qint64 pid) {
  if (pid <= 0) return -1;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // The fields after the name in parentheses: the state first, the user and the system
  // times 12th and 13th.
  const qsizetype name = line.lastIndexOf(')');
  if (name < 0) return -1;
  const QList<QByteArray> fields = line.mid(name + 2).split(' ');
  if (fields.size() < 13) return -1;
  return fields[11].toLongLong() + fields[12].toLongLong();
}

// The engine's signs of work on a load while a view waits for it: the load's progress moved,
// a process was started to draw the page, or that process used processor time (it parses,
// lays out or paints, slowly on a busy machine).
class TLoadSigns {
 public:
  TLoadSigns(QWebEngineView* view, std::function<void()> sign) : view_(view), sign_(std::move(sign)) {
    QObject::connect(view, &QWebEngineView::loadStarted, &receiver_, [this] { sign_(); });
    QObject::connect(view, &QWebEngineView::loadProgress, &receiver_, [this](int progress) {
      if (progress == progress_) return;
      progress_ = progress;
      sign_();
    });
    QObject::connect(view->page(), &QWebEnginePage::renderProcessPidChanged, &receiver_, [this](qint64) { sign_(); });
    Look();
  }
  // Looks at the drawing process: a sign when it has used time since the last look.
  void Look() {
    if (!view_) return;
    const qint64 pid = view_->page()->renderProcessPid();
    const qint64 ticks = ProcessTicks(pid);
    if (pid == pid_ && ticks > ticks_ && ticks_ >= 0) sign_();
    pid_ = pid;
    ticks_ = ticks;
  }

 private:
  QPointer<QWebEngineView> view_;
  std::function<void()> sign_;
  QObject receiver_;
  int progress_ = -1;
  qint64 pid_ = 0;
  qint64 ticks_ = -1;
};

}  // namespace

const std::string TQtHtmlControl::kNotLoaded = "The HTML engine did not load the document in time";

bool TQtHtmlControl::WaitForDocument(int timeoutMs) {
  if (!widget_ || engineGone_) return false;
  if (!loading_) return true;
  // A load that did not end was said to have failed: the operations after it give up at
  // once, until the load ends or another begins.
  if (loadTimedOut_) return false;
  QEventLoop loop;
  QMetaObject::Connection finished = QObject::connect(View(), &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
  // The wait goes on while the engine shows signs of work on the load; it ends when there
  // has been none for the time given since the wait began or since the last sign.
  const std::shared_ptr<bool> alive = alive_;
  const int limit = std::max(1, timeoutMs);
  const qint64 start = NowMs();
  qint64 lastSign = start;
  TLoadSigns signs(View(), [&lastSign] { lastSign = NowMs(); });
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    // A view that goes during the wait ends it.
    if (!*alive) {
      loop.quit();
      return;
    }
    signs.Look();
    const qint64 now = NowMs();
    if (now - lastSign >= limit || now - start >= kLongestWaits * limit) loop.quit();
  });
  look.start(std::min(kLookMs, limit));
  const qint64 endedBefore = endedAt_;
  if (loading_) {
    // The user's input waits, and so do the program's own posted messages.
    THtmlLoadWait wait;
    waits_.push_back(&loop);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!*alive) return false;
    std::erase(waits_, &loop);
  }
  QObject::disconnect(finished);
  if (!*alive) return false;
  look.stop();
  // The engine ended during the wait: the document shown again is waited for.
  if (endedAt_ != endedBefore) return engineEnded_ && WaitForDocument(timeoutMs);
  // A document the engine stopped working on is a failed load: said at once, and the
  // operation that waited for it does nothing.
  if (loading_ && !loadTimedOut_) {
    loadTimedOut_ = true;
    ReportException("Error loading the document", kNotLoaded);
    // Whatever the view shows meanwhile takes the program's style sheet, border and
    // editing state, as a loaded document would (the end of the load applies them again).
    if (*alive && widget_ && loading_) {
      ApplyStylesheet();
      View()->page()->runJavaScript(
          (editing_ ? QStringLiteral("document.designMode = 'on';") : QStringLiteral("document.designMode = 'off';")) +
              BorderScript() + QStringLiteral(" true;"),
          QWebEngineScript::ApplicationWorld);
    }
  }
  return !loading_;
}

}  // namespace qv
