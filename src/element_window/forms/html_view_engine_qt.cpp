// The HTML view when the engine's process that draws its document ends: the edited text is
// kept in a copy renewed shortly after typing, and shown again from it in a new process.
#include <QDateTime>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <deque>
#include <utility>

#include "element_window/forms/component_controls_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "foundation/html_text.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// How soon after the last key the copy is renewed, in milliseconds.
constexpr int kKeepDelayMs = 400;
// An engine that ends again this soon after the text was shown again (in milliseconds) is
// not started once more for the view.
constexpr qint64 kEndedAgainMs = 3000;

// The messages on ended engines, told one at a time in the order they came: a message that
// comes while another is open waits until that one is closed.
struct TEngineMessages {
  std::deque<std::string> waiting;
  bool showing = false;
  qint64 told = 0;
};

TEngineMessages& EngineMessages() {
  static TEngineMessages messages;
  return messages;
}

void ShowEngineMessages() {
  TEngineMessages& messages = EngineMessages();
  if (messages.showing) return;
  messages.showing = true;
  while (!messages.waiting.empty()) {
    const std::string message = messages.waiting.front();
    messages.waiting.pop_front();
    ReportWarning(message);
  }
  messages.showing = false;
}

// Queues what became of a text whose engine ended. The views that ended together (they
// share the engine's process, `process`) are told of in one message.
void QueueEngineEnded(qint64 process, const std::string& message) {
  TEngineMessages& messages = EngineMessages();
  if (process != 0 && process == messages.told) return;
  messages.told = process;
  messages.waiting.push_back(message);
}

void TellEngineEnded(qint64 process, const std::string& message) {
  QueueEngineEnded(process, message);
  QTimer::singleShot(0, [] { ShowEngineMessages(); });
}

// Says over a view without an engine that its text cannot be shown there; it follows the
// view's size and lets the mouse through to the view.
class TEngineGoneNotice final : public QLabel {
 public:
  explicit TEngineGoneNotice(QWidget* view) : QLabel(view) {
    setObjectName(QStringLiteral("EngineGoneNotice"));
    setText(QStringLiteral("The HTML engine stopped, so this text cannot be shown here.\n"
                           "Show the element again to see it."));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    view->installEventFilter(this);
    setGeometry(view->rect());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QLabel::eventFilter(watched, event);
  }
};

const char* const kEngineStopped = "The HTML engine stopped while a text was being edited.\r\n";

}  // namespace

void TQtHtmlControl::WatchEngine() {
  keepTimer_ = std::make_unique<QTimer>();
  keepTimer_->setSingleShot(true);
  QObject::connect(keepTimer_.get(), &QTimer::timeout, View(), [this] { KeepDocument(false); });
  const std::shared_ptr<bool> alive = alive_;
  QObject::connect(View()->page(), &QWebEnginePage::renderProcessTerminated, View(),
                   [this, alive](QWebEnginePage::RenderProcessTerminationStatus, int) {
                     if (*alive && widget_) EngineEnded();
                   });
}

void TQtHtmlControl::SetModified(bool on) {
  modified_ = on;
  // A stored text is newer than the copy kept of it (a view without an engine has no
  // other text than its copy).
  if (!on && !engineGone_) {
    kept_.reset();
    // The document as stored now is what is shown again should the engine end before a
    // newer copy is kept.
    KeepDocument(true);
  }
}

void TQtHtmlControl::ForgetEngineEnd() {
  ++loads_;
  engineEnded_ = false;
  engineGone_ = false;
  endedAt_ = 0;
  tellPending_ = false;
  kept_.reset();
  stored_.reset();
  restoring_.reset();
  copyShown_ = false;
  ShowEngineGone(false);
  if (keepTimer_) keepTimer_->stop();
}

void TQtHtmlControl::KeepDocumentSoon() {
  if (editing_ && keepTimer_ && !engineEnded_ && !engineGone_) keepTimer_->start(kKeepDelayMs);
}

void TQtHtmlControl::KeepDocument(bool stored) {
  if (!widget_ || (!editing_ && !stored) || loading_ || loadFailed_ || engineEnded_ || engineGone_) return;
  const std::shared_ptr<bool> alive = alive_;
  const int load = loads_;
  const QString code = QStringLiteral(
      "(function () { var h = document.documentElement; if (!h || !document.body) return null;"
      " var c = h.cloneNode(true); c.querySelectorAll('#QuelvaronStylesheet, #QuelvaronBorder')"
      ".forEach(function (own) { own.remove(); });"
      " var t = document.doctype ? new XMLSerializer().serializeToString(document.doctype) : '';"
      " return [c.outerHTML, c.innerHTML, document.body.innerHTML, document.body.innerText, t]; })()");
  const auto keep = [this, alive, load, stored](const QVariant& answer) {
    if (!*alive || load != loads_ || loading_ || engineEnded_ || engineGone_) return;
    const QVariantList parts = answer.toList();
    if (parts.size() != 5) return;
    (stored ? stored_ : kept_) = TKeptDocument{parts[0].toString(), parts[1].toString(), parts[2].toString(),
                                               parts[3].toString(), parts[4].toString()};
  };
  // The script runs after the typing scripts sent before it: the copy holds their keys.
  if (!stored) {
    View()->page()->runJavaScript(code, QWebEngineScript::ApplicationWorld, keep);
    return;
  }
  // The text as just stored is kept before the store returns: an engine that ends right
  // after it shows this text again, never the older one first loaded.
  QVariant answer;
  if (AwaitScript(code, -1, answer, keep)) keep(answer);
}

void TQtHtmlControl::EngineEnded() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const bool again = engineEnded_ || (endedAt_ != 0 && now - endedAt_ < kEndedAgainMs);
  endedAt_ = now;
  if (keepTimer_) keepTimer_->stop();
  // No wait on the page goes on, and no answer of it is waited for by the keys.
  for (QEventLoop* wait : waits_) wait->quit();
  lateScripts_ = 0;
  typingScripts_ = 0;
  keysToEngine_ = 0;
  editApplied_ = false;
  replaying_ = false;
  if (engineGone_) return;
  const bool typed = modified_ || !pendingKeys_.empty();
  if (again) {
    // It ended again before the text could be shown: no new process is started for it.
    // The copy is the view's text (stored when the view is left); without one the stored
    // text stays as it is.
    engineEnded_ = false;
    engineGone_ = true;
    loading_ = false;
    restoring_.reset();
    pendingKeys_.clear();
    copyShown_ = false;
    modified_ = typed && kept_.has_value();
    // What the ended process drew last (an older text perhaps) is not shown as the text.
    ShowEngineGone(true);
    // Told apart from the first end, which may have been told already: the user hears
    // that the text was not shown after all (views that end again together, once).
    if (std::exchange(tellPending_, false) || typed)
      TellEngineEnded(-endedPid_, std::string(kEngineStopped) +
                      (modified_ ? "It could not be started again, so the text cannot be shown; as it was kept a moment "
                                   "before (the last keys typed may be missing), it is stored when you leave it."
                                 : "It could not be started again, so the text cannot be shown; it stays as it was "
                                   "last stored."));
    return;
  }
  engineEnded_ = true;
  endedPid_ = enginePid_;
  // Reads wait until the document is shown again.
  loading_ = true;
  restoring_.reset();
  // Without a newer copy the text as last stored is shown again.
  if (typed && kept_) restoring_ = kept_;
  else if (stored_) restoring_ = stored_;
  modified_ = typed && kept_.has_value();
  const std::shared_ptr<bool> alive = alive_;
  QTimer::singleShot(0, View(), [this, alive] {
    if (*alive && widget_ && engineEnded_) ShowAgain();
  });
  // The user is told when the text is shown again, or when it cannot be.
  tellPending_ = typed;
}

void TQtHtmlControl::ShowAgain(bool fromFile) {
  ++loads_;
  loading_ = true;
  loadTimedOut_ = false;
  editApplied_ = false;
  keysToEngine_ = 0;
  fileBytesShown_ = false;
  copyShown_ = false;
  const QUrl base = file_.empty() ? QUrl::fromLocalFile(PathToQString(ProgramFolder()) + QLatin1Char('/'))
                                  : QUrl::fromLocalFile(PathToQString(file_));
  if (restoring_ && !fromFile) {
    // The copy itself is the new document, laid out as the one it was taken from (its
    // type declaration): nothing older is drawn before it, and a file that moved since it
    // was loaded leaves no failed load in its place. The engine takes content of up to
    // 2 MB, percent-encoded.
    const QByteArray bytes = (restoring_->doctype + restoring_->whole).toUtf8();
    const QString type = QStringLiteral("text/html;charset=UTF-8");
    if (QUrl::toPercentEncoding(bytes).size() + type.size() < 2 * 1024 * 1024 - 6) {
      copyShown_ = true;
      View()->setContent(bytes, type, base);
      return;
    }
  }
  // The document as it was loaded, in a new process of the engine; the copy goes into it
  // when it has loaded.
  if (!file_.empty())
    View()->load(base);
  else
    View()->setHtml(QString::fromStdU16String(html_), base);
}

bool TQtHtmlControl::ShowFileBytes() {
  if (file_.empty() || fileBytesShown_) return false;
  QFile file(PathToQString(file_));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  fileBytesShown_ = true;
  loading_ = true;
  // The engine reads the bytes as it reads the file, and the document's relative
  // addresses resolve beside it.
  View()->setContent(bytes, QStringLiteral("text/html"), QUrl::fromLocalFile(PathToQString(file_)));
  return true;
}

void TQtHtmlControl::PutBackKept() {
  engineEnded_ = false;
  // An end soon after the text is shown again is the same failure.
  endedAt_ = QDateTime::currentMSecsSinceEpoch();
  // The copy replaces whatever the new process shows, a failed load's error page too.
  if (restoring_) loadFailed_ = false;
  // Without one the engine's error page stands in the view: it says the text cannot be shown.
  if (loadFailed_) ShowEngineGone(true);
  // The user hears of it once the text is on screen again (after any message before it).
  const bool tell = std::exchange(tellPending_, false);
  if (tell)
    QueueEngineEnded(endedPid_, std::string(kEngineStopped) +
                     (loadFailed_ ? "The text could not be shown again; what was typed since could not be kept, and "
                                    "the text stays as it was last stored."
                      : modified_ ? "The text is shown again as it was kept a moment before (the last keys typed may be "
                                    "missing); it is stored when you leave it."
                                  : "The text is shown again as it was last stored; what was typed since could not be "
                                    "kept."));
  // The engine's new process draws into the view only once the view changes its size: a
  // size one pixel wider for a moment brings the document on screen.
  const std::shared_ptr<bool> alive = alive_;
  QTimer::singleShot(0, [this, alive, tell] {
    if (!*alive || !widget_) {
      if (tell) ShowEngineMessages();
      return;
    }
    const QSize size = View()->size();
    View()->resize(size.width() + 1, size.height());
    QTimer::singleShot(50, [this, alive, size, tell] {
      if (*alive && widget_ && View()->size() == QSize(size.width() + 1, size.height())) View()->resize(size);
      if (tell) ShowEngineMessages();
    });
  });
  if (std::exchange(copyShown_, false)) restoring_.reset();
  if (!restoring_) return;
  const QByteArray inner = QJsonDocument(QJsonArray{restoring_->inner}).toJson(QJsonDocument::Compact);
  restoring_.reset();
  // Runs before the style sheet and the editing state go onto the document.
  View()->page()->runJavaScript(
      QStringLiteral("(function (a) { document.documentElement.innerHTML = a[0]; })(%1); true;")
          .arg(QString::fromUtf8(inner)),
      QWebEngineScript::ApplicationWorld);
}

void TQtHtmlControl::ShowEngineGone(bool on) {
  if (!widget_) return;
  if (on && !goneNotice_) goneNotice_ = new TEngineGoneNotice(View());
  if (!goneNotice_) return;
  goneNotice_->setVisible(on);
  if (on) goneNotice_->raise();
}

std::string TQtHtmlControl::KeptHtml(bool whole) {
  readFailed_ = !kept_;
  if (!kept_) return {};
  return WideToHtmlEntities((whole ? kept_->whole : kept_->body).toStdU16String());
}

}  // namespace qv
