// The status bar and the background.
#include "shell/forms/status_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "element_window/html_view.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/reporting.h"
#include "shell/main_menu.h"
#include "shell/user_levels.h"

namespace qv {

namespace {

// The longest wait for the first painting of a strip just shown.
constexpr int kFirstPaintWaitMs = 3000;

}  // namespace

// The bar of today's repetitions: blue done, red drill, white outstanding.
class TOutstandingBar : public QWidget {
 public:
  explicit TOutstandingBar(TStatBar& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setObjectName("OutstandingBar");
    setFixedSize(139, 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!owner_.barParts) return;
    try {
      const TOutstandingBarParts parts = owner_.barParts(width());
      QPainter p(this);
      p.setPen(Qt::black);
      const int h = height() - 1;
      const QColor face = palette().color(QPalette::Button);
      auto fill = [&](int from, int to, const QColor& colour) {
        if (to <= from) return;
        p.setBrush(colour);
        p.drawRect(from, 0, to - from - 1, h);
      };
      fill(parts.done, parts.drillEnd, Qt::red);
      fill(parts.drillEnd, width(), Qt::white);
      fill(0, parts.done, parts.empty ? face : QColor(Qt::blue));
    } catch (...) {
      // A failed paint leaves the bar as it is.
    }
  }

 private:
  TStatBar& owner_;
};

TStatBar::TStatBar(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("TStatBar");
  setWindowTitle("Status bar");
  CloseOnEscape(this);
  setFont(QApplication::font());
  auto* panel = new QWidget(this);
  panel->setObjectName("StatusPanel");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(0, 1, 0, 1);
  layout->setSpacing(1);
  memorized_ = MakePanel("MemorizedLabel", 161);
  outstanding_ = MakePanel("OutstandingLabel", 178);
  bar_ = new TOutstandingBar(*this, panel);
  hint_ = MakePanel("HintBar", 0);
  hint_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A hint names titles and paths: its "<" and "&" are letters.
  hint_->setTextFormat(Qt::PlainText);
  hint_->installEventFilter(this);
  layout->addWidget(memorized_);
  layout->addWidget(outstanding_);
  layout->addWidget(bar_);
  layout->addWidget(hint_, 1);
  setFixedHeight(27);
  NormalHintColour();
  FitToScreen();
}

void TStatBar::closeEvent(QCloseEvent* e) {
  // The strip has no close box: a close from the desktop (Alt+F4 while the strip is the
  // active window) is the program's close, as on the main window, which asks what it
  // asks there. The strip stays; its switch alone shows and hides it.
  if (e->spontaneous()) {
    e->ignore();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
      QMetaObject::invokeMethod(main, [main] { main->close(); }, Qt::QueuedConnection);
    return;
  }
  QWidget::closeEvent(e);
}

QLabel* TStatBar::MakePanel(const char* name, int width) {
  auto* label = new QLabel(this);
  label->setObjectName(name);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setFixedHeight(24);
  if (width > 0) label->setFixedWidth(width);
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  return label;
}

void TStatBar::FitToScreen() {
  try {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    setGeometry(area.left(), area.bottom() + 1 - height(), area.width(), height());
  } catch (const std::exception& e) {
    ReportException("Cannot resize status bar", &e);
  }
}

void TStatBar::SetStatusBar(bool on) {
  try {
    wanted_ = on;
    if (on && Level() > ulBeginner) {
      FitToScreen();
      show();
      if (shown) shown();
    } else {
      hide();
    }
  } catch (const std::exception& e) {
    ReportException("Error setting the status bar", &e);
  }
}

void TStatBar::ShowCounts(const std::string& memorized, const std::string& outstanding) {
  memorized_->setText(ToQString(memorized));
  outstanding_->setText(ToQString(outstanding));
  bar_->update();
}

void TStatBar::RefreshBar() { bar_->update(); }

void TStatBar::ShowHint(const std::string& text) {
  // A hint may name a title or a path (UTF-8) among the program's own code-page texts.
  hint_->setText(ScreenTextToQString(text));
  if (HintShowsText(text)) {
    QPalette p = hint_->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 0));
    hint_->setPalette(p);
  }
}

void TStatBar::NormalHintColour() {
  if (HintShowsText(Utf8FromQString(hint_->text()))) return;
  QPalette p = hint_->palette();
  p.setColor(QPalette::Window, palette().color(QPalette::Button));
  hint_->setPalette(p);
}

QString TStatBar::HintText() const { return hint_->text(); }

void TStatBar::PaintHint() {
  if (!isVisible()) return;
  if (awaitingPaint_) {
    // Once only: a strip the desktop does not put on the screen is not waited for again.
    awaitingPaint_ = false;
    QEventLoop loop;
    paintWait_ = &loop;
    QTimer::singleShot(kFirstPaintWaitMs, &loop, &QEventLoop::quit);
    // The user's input waits, and so do the program's own posted messages.
    const QPointer<TStatBar> self(this);
    {
      TWindowPaintWait held;
      loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!self) return;
    paintWait_ = nullptr;
  }
  hint_->repaint();
}

void TStatBar::showEvent(QShowEvent* e) {
  awaitingPaint_ = true;
  QWidget::showEvent(e);
}

bool TStatBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == hint_ && e->type() == QEvent::Paint) {
    awaitingPaint_ = false;
    if (paintWait_) paintWait_->quit();
  }
  if (watched == hint_ && e->type() == QEvent::MouseButtonDblClick && hintDoubleClicked) {
    hintDoubleClicked();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

// ---- The background ------------------------------------------------------------------------------

TBack::TBack(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint) {
  setObjectName("TBack");
  setWindowTitle("Background");
  setEnabled(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  SetColour(palette().color(QPalette::Highlight));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
}

void TBack::SetBackgroundVisible(bool on) {
  if (on == isVisible()) return;
  try {
    if (on) {
      if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
      show();
      lower();
      if (QApplication::activeWindow() && raiseWindows) raiseWindows();
    } else {
      hide();
    }
  } catch (const std::exception& e) {
    ReportException("Error setting the background pane", &e);
  }
}

void TBack::SetColour(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::Window, colour);
  setPalette(p);
  update();
}

QColor TBack::Colour() const { return palette().color(QPalette::Window); }

void TBack::SetPicture(const QString& path) {
  picture_ = path;
  pixmap_ = path.isEmpty() ? QPixmap() : QPixmap(path);
  update();
}

void TBack::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  if (pixmap_.isNull()) return;
  QPainter p(this);
  const QSize size = pixmap_.size().scaled(this->size(), Qt::KeepAspectRatio);
  const QRect target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
  p.drawPixmap(target, pixmap_);
}

}  // namespace qv
