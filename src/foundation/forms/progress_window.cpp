#include "foundation/forms/progress_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

QLabel* ValueLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// ---- The bar ------------------------------------------------------------------------------

TProgressBar::TProgressBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Bar"));
  setMinimumHeight(20);
}

QSize TProgressBar::sizeHint() const { return {360, 20}; }

void TProgressBar::SetFraction(double fraction) {
  fraction_ = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
  update();
}

void TProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int doneWidth = static_cast<int>(std::lround(width() * fraction_));
  painter.fillRect(QRect(doneWidth, 0, width() - doneWidth, height()), palette().color(QPalette::Base));
  painter.fillRect(QRect(0, 0, doneWidth, height()), palette().color(QPalette::Dark));
  const long percent = std::lround(fraction_ * 100);
  painter.setPen(palette().color(percent >= 50 ? QPalette::ButtonText : QPalette::Text));
  painter.drawText(rect(), Qt::AlignCenter, QString::number(percent) + QLatin1Char('%'));
}

// ---- The window ---------------------------------------------------------------------------

TProgressWindow::TProgressWindow() {
  setObjectName(QStringLiteral("ProgressBox"));
  setFont(MainWindowQFont());
  setWindowTitle(QStringLiteral("Progress"));
  auto* layout = new QVBoxLayout(this);
  bar_ = new TProgressBar(this);
  layout->addWidget(bar_);

  auto* counts = new QGridLayout;
  passed_ = ValueLabel("PassedValue", QStringLiteral("0"), this);
  toDo_ = ValueLabel("ToDoValue", QStringLiteral("0"), this);
  total_ = ValueLabel("TotalValue", QStringLiteral("Searching"), this);
  timePassed_ = ValueLabel("TimePassedValue", QStringLiteral("00:00:00"), this);
  timeLeft_ = ValueLabel("TimeLeftValue", QStringLiteral("00:00:00"), this);
  timeExpected_ = ValueLabel("TimeExpectedValue", QStringLiteral("00:00:00"), this);
  counts->addWidget(new QLabel(QStringLiteral("Passed"), this), 0, 0);
  counts->addWidget(passed_, 0, 1);
  counts->addWidget(new QLabel(QStringLiteral("To do"), this), 1, 0);
  counts->addWidget(toDo_, 1, 1);
  counts->addWidget(new QLabel(QStringLiteral("Total"), this), 2, 0);
  counts->addWidget(total_, 2, 1);
  auto* times = new QFrame(this);
  times->setFrameShape(QFrame::Panel);
  times->setFrameShadow(QFrame::Raised);
  auto* timesLayout = new QGridLayout(times);
  timesLayout->addWidget(new QLabel(QStringLiteral("Time passed"), times), 0, 0);
  timesLayout->addWidget(timePassed_, 0, 1);
  timesLayout->addWidget(new QLabel(QStringLiteral("Time left"), times), 1, 0);
  timesLayout->addWidget(timeLeft_, 1, 1);
  timesLayout->addWidget(new QLabel(QStringLiteral("Time expected"), times), 2, 0);
  timesLayout->addWidget(timeExpected_, 2, 1);
  auto* row = new QHBoxLayout;
  row->addLayout(counts);
  row->addWidget(times);
  layout->addLayout(row);

  message_ = ValueLabel("Message", QStringLiteral("Please wait ..."), this);
  message_->setFrameShape(QFrame::Panel);
  message_->setFrameShadow(QFrame::Sunken);
  message_->setCursor(Qt::WaitCursor);
  message_->setMinimumWidth(360);
  layout->addWidget(message_);

  auto* bottom = new QHBoxLayout;
  memory_ = ValueLabel("MemoryValue", QString(), this);
  countCaption_ = ValueLabel("CountLabel", QStringLiteral("Errors:"), this);
  countValue_ = ValueLabel("CountValue", QStringLiteral("0"), this);
  bottom->addWidget(new QLabel(QStringLiteral("Memory:"), this));
  bottom->addWidget(memory_);
  bottom->addStretch();
  bottom->addWidget(countCaption_);
  bottom->addWidget(countValue_);
  bottom->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Cancel"));
  cancel_->setEnabled(false);
  // Enter is no cancel request.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
  bottom->addWidget(cancel_);
  layout->addLayout(bottom);
}

TProgressWindow::~TProgressWindow() { qApp->removeEventFilter(this); }

void TProgressWindow::Show(int openBoxes) {
  adjustSize();
  // A dialog border: the user does not size the box; it is wide enough for its caption.
  const QScreen* on = QGuiApplication::primaryScreen();
  const int widest = on ? on->availableGeometry().width() : CaptionWidth();
  setFixedSize(std::max(width(), std::min(CaptionWidth(), widest)), height());
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // Centred with its frame, then moved aside by the boxes open before it.
  const TWindowPos centred = ProgressWindowPosition(area.width(), area.height(), 0, 0, 1);
  const TWindowPos pos = ProgressWindowPosition(area.width(), area.height(), 0, 0, openBoxes);
  CentreFrameOn(this, area, QPoint(pos.left - centred.left, pos.top - centred.top));
  // Over a dialog that holds the input (a modal one), the box is modal too: it comes on
  // top of it, and its Cancel can be pressed.
  QWidget* modal = QApplication::activeModalWidget();
  setWindowModality(modal != nullptr && modal != this ? Qt::ApplicationModal : Qt::NonModal);
  show();
  raise();
  if (QGuiApplication::applicationState() == Qt::ApplicationActive) SetStayOnTop(this, true);
}

// The input that came during the operation and no drain has met yet goes, as the rest went.
void TProgressWindow::Close() {
  if (isVisible()) Drain(true, true);
  hide();
}

void TProgressWindow::SetHidden(bool hidden) {
  if (hidden) {
    hide();
    return;
  }
  show();
  raise();
}

void TProgressWindow::SetCaption(const std::string& caption) {
  setWindowTitle(ScreenTextToQString(caption));
  FitCaption();
}

// The title bar shows the caption whole: its text in a bold face of the box's font, with
// room for the window's icon and its buttons.
int TProgressWindow::CaptionWidth() const {
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  return metrics.horizontalAdvance(windowTitle()) + 5 * (metrics.height() + 8);
}

void TProgressWindow::FitCaption() {
  if (isVisible()) Widen(CaptionWidth() - width());
}

void TProgressWindow::SetMessage(const std::string& text) {
  message_->setText(ScreenTextToQString(text));
  FitMessage();
  message_->repaint();
}

// A message longer than its line widens the box, as far as the screen allows, so that it
// is read whole; the box keeps its middle and stays one the user does not size.
void TProgressWindow::FitMessage() {
  if (!isVisible()) return;
  const int needed = message_->fontMetrics().horizontalAdvance(message_->text()) + message_->indent() +
                     2 * message_->margin() + 2;
  Widen(needed - message_->contentsRect().width());
}

// Widens the box by `grow` pixels, as far as the screen allows, keeping its middle.
void TProgressWindow::Widen(int grow) {
  if (grow <= 0) return;
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const int room = shown ? shown->availableGeometry().width() - frameGeometry().width() : grow;
  const int wider = std::min(grow, room);
  if (wider <= 0) return;
  const QPoint at = pos();
  setFixedSize(width() + wider, height());
  move(std::max(shown ? shown->availableGeometry().left() : 0, at.x() - wider / 2), at.y());
}

void TProgressWindow::SetTotal(const std::string& total) {
  total_->setText(ToQString(total));
  total_->repaint();
}

void TProgressWindow::SetCounts(const std::string& passed, const std::string& toDo) {
  passed_->setText(ToQString(passed));
  toDo_->setText(ToQString(toDo));
}

void TProgressWindow::SetTimes(const std::string& passed, const std::string& left, const std::string& expected) {
  timePassed_->setText(ToQString(passed));
  timeLeft_->setText(ToQString(left));
  timeExpected_->setText(ToQString(expected));
}

void TProgressWindow::SetMemory(const std::string& memory) { memory_->setText(ToQString(memory)); }

void TProgressWindow::SetCountCaption(const std::string& caption) {
  countCaption_->setText(ScreenTextToQString(caption));
  countCaption_->repaint();
}

void TProgressWindow::SetCountValue(const std::string& value) { countValue_->setText(ToQString(value)); }

void TProgressWindow::SetBar(double fraction) { bar_->SetFraction(fraction); }

void TProgressWindow::EnableCancel() { cancel_->setEnabled(true); }

void TProgressWindow::Repaint() {
  if (QGuiApplication::applicationState() == Qt::ApplicationActive) repaint();
}

void TProgressWindow::DispatchPaints() { Drain(false); }

bool TProgressWindow::PollCancel() {
  Drain(true);
  return cancelRequested_;
}

void TProgressWindow::Drain(bool withInput, bool always) {
  if (draining_) return;
  // Far below what a user tells from a drain at every poll.
  constexpr qint64 kDrainMs = 15;
  const QElapsedTimer& last = withInput ? inputDrained_ : drained_;
  if (!always && last.isValid() && !last.hasExpired(kDrainMs)) return;
  drained_.start();
  if (withInput) inputDrained_.start();
  draining_ = true;
  drainLoopLevel_ = QThread::currentThread()->loopLevel();
  // While the box drains, every key and click is its own: the filter takes Esc and a
  // click on Cancel as the cancel request and discards the rest.
  qApp->installEventFilter(this);
  QCoreApplication::processEvents(withInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  qApp->removeEventFilter(this);
  draining_ = false;
}

bool TProgressWindow::eventFilter(QObject* watched, QEvent* event) {
  if (!draining_ || !IsUserInput(event->type())) return QDialog::eventFilter(watched, event);
  // A window that work run by the drain opened with a loop of its own (a message box)
  // asks the user something: its keys and clicks are its own until it closes.
  if (QThread::currentThread()->loopLevel() > drainLoopLevel_) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    cancelRequested_ = true;
  } else if (event->type() == QEvent::MouseButtonPress && cancel_->isEnabled()) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // The press reaches the window first, then the widget under the pointer.
      const bool onCancel =
          watched == cancel_ ||
          (watched == windowHandle() && childAt(mouse->position().toPoint()) == cancel_);
      if (onCancel) cancelRequested_ = true;
    }
  }
  return true;
}

void TProgressWindow::closeEvent(QCloseEvent* event) {
  // The box lives as long as its operation; only the operation closes it.
  event->ignore();
}

void TProgressWindow::keyPressEvent(QKeyEvent* event) {
  // Esc is the cancel request, not a close of the dialog.
  if (event->key() == Qt::Key_Escape) {
    cancelRequested_ = true;
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void InstallProgressWindows() {
  InstallProgressViewFactory([] { return std::make_unique<TProgressWindow>(); });
}

}  // namespace qv
