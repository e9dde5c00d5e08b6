#include "foundation/forms/window_placement_qt.h"
#include "foundation/forms/first_window_places.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>

#include "foundation/reporting.h"
#include "foundation/system_info.h"

namespace qv {

namespace {

bool gTopMostSwitching = false;

constexpr Qt::WindowStates kStateFlags = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

QMargins LikelyFrameMargins(const QWidget* window);
bool Framed(const QWidget* window);
void TakePlacedBounds(QWidget* window);

// The frame the window was placed at (SetFrameBounds) while the desktop has not framed it.
constexpr const char* kPlacedFrame = "qvPlacedFrame";
// The bounds a window is to take once the desktop has framed it (see PlaceWhenFramed).
constexpr const char* kPlacedBounds = "qvPlacedBounds";

// The bounds are those of the whole window, its frame included: the window's own area is
// what the frame leaves inside. Until the desktop has framed the window, the frame is taken
// to be as thick as that of another window of the program it has framed, and the window
// takes the frame's place again once it is framed (with the screen keeper on,
// KeepWindowsOnScreen), so that a place saved and put back never moves by a title bar.
//
// A window placed before it shows takes its frame's place as it shows, where the desktop
// tells the frame at once (as it shows, or as soon as the window is made); otherwise the
// screen keeper places it once the desktop has framed it.
class TFrameOnShow final : public QObject {
 public:
  explicit TFrameOnShow(QWidget* window) : QObject(window) { setObjectName(QString::fromLatin1(kName)); }
  static constexpr const char* kName = "qvFrameOnShow";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent() && Framed(static_cast<QWidget*>(watched)))
      TakePlacedBounds(static_cast<QWidget*>(watched));
    return false;
  }
};

// With `keepWidth` (`keepHeight`) the window keeps `inner`'s width (height) as its own.
void SetFrameBounds(QWidget* form, const TWindowRect& r, bool keepWidth = false, bool keepHeight = false,
                    const QSize& inner = QSize()) {
  const QMargins margins = LikelyFrameMargins(form);
  QRect frame(r.left, r.top, r.width, r.height);
  if (keepWidth) frame.setWidth(inner.width() + margins.left() + margins.right());
  if (keepHeight) frame.setHeight(inner.height() + margins.top() + margins.bottom());
  form->setGeometry(frame.marginsRemoved(margins));
  const bool framed = Framed(form);
  form->setProperty(kPlacedFrame, framed ? QVariant() : QVariant(frame));
  // A place given before by the window's own area gives way to this one.
  form->setProperty(kPlacedBounds, QVariant());
  if (!framed && form->findChild<QObject*>(QString::fromLatin1(TFrameOnShow::kName),
                                                Qt::FindDirectChildrenOnly) == nullptr)
    form->installEventFilter(new TFrameOnShow(form));
}

// The frame as SetFrameBounds takes it: the window's own, or before the desktop has framed
// it, one as thick as another window's.
TWindowRect BoundsOf(const QWidget* form) {
  const QRect r = form->geometry().marginsAdded(LikelyFrameMargins(form));
  return {r.x(), r.y(), r.width(), r.height()};
}

// Changes the stay-on-top hint without activating the window; a visible window has to
// be shown again after its flags change.
void SetStaysOnTopHint(QWidget* form, bool on) {
  if (form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
  const bool visible = form->isVisible();
  form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) ShowWithoutActivating(form, [form] { form->show(); });
}

}  // namespace

void ShowWithoutActivating(QWidget* w, const std::function<void()>& show) {
  const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
  const auto setQuiet = [w](bool on) {
    w->setAttribute(Qt::WA_ShowWithoutActivating, on);
    w->winId();
    if (QWindow* window = w->windowHandle()) window->setProperty("_q_showWithoutActivating", on);
  };
  setQuiet(true);
  show();
  setQuiet(quiet);
}

TWindowState WindowStateOf(const QWidget* form) {
  const Qt::WindowStates state = form->windowState();
  if (state & Qt::WindowMinimized) return wsMinimized;
  if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
  return wsNormal;
}

TWindowRect AvailableScreenRect(const QWidget* form) {
  const QScreen* screen = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {0, 0, ScreenWidth(), ScreenHeight()};
  const QRect area = screen->availableGeometry();
  return {area.x(), area.y(), area.width(), area.height()};
}

namespace {

// The saved placement of the window on its screen's area. A place saved wholly off that
// area (a screen since taken away, another screen layout) would leave the window at the
// area's edge: it is centred on the area instead.
TRestoredPlacement PlacementOnScreen(const QWidget* form, const std::string& name, bool restoreWidth,
                                     bool restoreHeight) {
  const TWindowRect area = AvailableScreenRect(form);
  TRestoredPlacement placement =
      ReadWindowPlacement(name, BoundsOf(form), WindowStateOf(form), restoreWidth, restoreHeight, area);
  if (!placement.keepAsIs && placement.offScreen) {
    placement.bounds.left = area.left + std::max(0, (area.width - placement.bounds.width) / 2);
    placement.bounds.top = area.top + std::max(0, (area.height - placement.bounds.height) / 2);
  }
  return placement;
}

}  // namespace

TWindowRect FrameBoundsOf(const QWidget* form) { return BoundsOf(form); }

void SetFrameBoundsOf(QWidget* form, const TWindowRect& bounds) { SetFrameBounds(form, bounds); }

// Placements are the bounds of the whole window, frame included (SetFrameBounds): a window
// restored and saved again comes back where it was, however often.
void RestoreWindowPlacement(QWidget* form, const std::string& name, bool restoreWidth, bool restoreHeight) {
  try {
    if (!form) throw std::invalid_argument("No window");
    const TRestoredPlacement placement = PlacementOnScreen(form, name, restoreWidth, restoreHeight);
    if (placement.keepAsIs) return;
    // A size not restored is the window's own, whatever frame it gets.
    const QSize inner = form->size();
    // The bounds are those of the normal state.
    if (form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
      form->setWindowState(form->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    SetFrameBounds(form, placement.bounds, !restoreWidth, !restoreHeight, inner);
    // A dialog is shown by whoever runs it, at the bounds set here: a modal dialog takes
    // its modality only as it shows, so one shown here would run without holding the
    // program's other windows.
    const bool showHere = !form->isVisible() && qobject_cast<QDialog*>(form) == nullptr;
    if (placement.state == wsMaximized && showHere) {
      // Shown maximized from the start: the desktop takes the state with the window's
      // first appearance, where a request made just after it shows may be lost while the
      // desktop is still framing it.
      form->setWindowState((form->windowState() & ~kStateFlags) | Qt::WindowMaximized);
      form->show();
    } else if (placement.state != wsMinimized && showHere) {
      // The browser window would flash while it is drawn at its old place.
      const bool quiet = name == "Browser";
      if (quiet) form->setUpdatesEnabled(false);
      form->show();
      SetFrameBounds(form, placement.bounds, !restoreWidth, !restoreHeight, inner);
      if (quiet) form->setUpdatesEnabled(true);
    }
    Qt::WindowStates state = form->windowState() & ~kStateFlags;
    if (placement.state == wsMinimized) state |= Qt::WindowMinimized;
    if (placement.state == wsMaximized) state |= Qt::WindowMaximized;
    form->setWindowState(state);
    // Its frame on the screen too, now where the desktop has framed it already, or else once
    // it has (the screen keeper).
    KeepOnScreen(form);
  } catch (const std::exception& e) {
    ReportException("Error restoring window", &e);
  }
}

void RestoreWindow(QWidget* form, const std::string& name) { RestoreWindowPlacement(form, name, true, true); }

namespace {

// A dialog about to run shows above the program's windows that stay on top (the alarm):
// one of them would otherwise cover the box it raised, which holds the keyboard. The dialog
// stays on top too, and it belongs to such a window (the active one when it is one): the
// desktop keeps a dialog above the window it belongs to, also when that window is raised
// again (a click on it), where two windows that stay on top take turns.
void ShowAboveStayOnTopWindows(QDialog& dialog) {
  if (dialog.isVisible()) return;
  const auto staysOnTop = [&dialog](const QWidget* w) {
    return w != nullptr && w != &dialog && w->isWindow() && w->isVisible() && w->windowType() != Qt::Popup &&
           w->windowType() != Qt::ToolTip && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  };
  const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
  if (staysOnTop(owner)) return;
  QWidget* top = QApplication::activeWindow();
  if (!staysOnTop(top)) {
    top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (staysOnTop(w)) top = w;
  }
  if (top == nullptr) return;
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The desktop hears whom the dialog belongs to as it shows; its own owner stays the
  // owner of the widget (whose end ends the dialog's).
  dialog.winId();
  top->winId();
  if (QWindow* handle = dialog.windowHandle()) handle->setTransientParent(top->windowHandle());
}

}  // namespace

int ExecWithPlacement(QDialog& dialog, const std::string& name, bool restoreWidth, bool restoreHeight) {
  try {
    const TRestoredPlacement placement = PlacementOnScreen(&dialog, name, restoreWidth, restoreHeight);
    if (!placement.keepAsIs) {
      if (dialog.windowState() & kStateFlags) dialog.setWindowState(dialog.windowState() & ~kStateFlags);
      SetFrameBounds(&dialog, placement.bounds, !restoreWidth, !restoreHeight, dialog.size());
      // Shown by its own loop, normal or maximized: never minimized, which would leave the
      // program waiting for a dialog that does not show.
      if (placement.state == wsMaximized) dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    }
  } catch (const std::exception& e) {
    ReportException("Error restoring window", &e);
  }
  ShowAboveStayOnTopWindows(dialog);
  const int result = dialog.exec();
  SaveWindowPlacement(&dialog, name);
  return result;
}

void SaveWindowPlacement(QWidget* form, const std::string& name) {
  if (!form) return;
  SaveWindowPlacement(name, BoundsOf(form), WindowStateOf(form));
}

QMargins WindowFrameMargins(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  if (handle && window->isVisible()) return handle->frameMargins();
  const QRect frame = window->frameGeometry();
  const QRect inner = window->geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

void KeepOnScreen(QWidget* form) {
  if (!form || !form->isWindow() || (form->windowState() & kStateFlags)) return;
  const TWindowRect area = AvailableScreenRect(form);
  const QMargins margins = WindowFrameMargins(form);
  const QRect inner = form->geometry();
  const QRect frame = inner.marginsAdded(margins);
  // The frame's share: what the desktop adds around the window's own area.
  const int extraWidth = std::max(0, frame.width() - inner.width());
  const int extraHeight = std::max(0, frame.height() - inner.height());
  const int width = std::min(inner.width(), area.width - extraWidth);
  const int height = std::min(inner.height(), area.height - extraHeight);
  if (width != inner.width() || height != inner.height()) form->resize(width, height);
  // A window that cannot shrink that far starts at the area's left (top) edge.
  const int frameWidth = form->width() + extraWidth;
  const int frameHeight = form->height() + extraHeight;
  const int left = std::max(area.left, std::min(frame.left(), area.left + area.width - frameWidth));
  const int top = std::max(area.top, std::min(frame.top(), area.top + area.height - frameHeight));
  // Placed by its own area, which does not depend on how much of the frame the widget
  // knows yet.
  if (left != frame.left() || top != frame.top())
    form->setGeometry(left + margins.left(), top + margins.top(), form->width(), form->height());
}

namespace {

// The place a window is to be centred on once the desktop has framed it (CentreFrameOn).
constexpr const char* kCentredOn = "qvCentredOn";
constexpr const char* kCentredOffset = "qvCentredOffset";
constexpr const char* kCentredCorner = "qvCentredCorner";

void ForgetCentredPlace(QWidget* window) {
  window->setProperty(kCentredOn, QVariant());
  window->setProperty(kCentredOffset, QVariant());
  window->setProperty(kCentredCorner, QVariant());
}

// A window placed elsewhere between its centring and its showing keeps that place.
void CheckCentredPlace(QWidget* window) {
  const QVariant corner = window->property(kCentredCorner);
  if (corner.isValid() && window->pos() != corner.toPoint()) ForgetCentredPlace(window);
}

// The frame the desktop draws around the window, or, before it has framed it, around the
// program's other windows (the first one framed); nothing when none is framed.
QMargins LikelyFrameMargins(const QWidget* window) {
  if (const QMargins own = WindowFrameMargins(window); !own.isNull()) return own;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible() || other->windowType() == Qt::Popup ||
        other->windowType() == Qt::ToolTip || other->windowType() == Qt::SplashScreen ||
        other->windowFlags().testFlag(Qt::FramelessWindowHint))
      continue;
    if (const QMargins margins = WindowFrameMargins(other); !margins.isNull()) return margins;
  }
  return {};
}

// The frame's top left corner that centres the window's frame on the area.
QPoint CentredFrameCorner(const QWidget* window, const QMargins& margins, const QRect& area, const QPoint& offset) {
  const QSize frame = window->size().grownBy(margins);
  return area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2) + offset;
}

// Centres a window framed since it was centred (CentreFrameOn) by its own frame.
void TakeCentredPlace(QWidget* window) {
  const QVariant area = window->property(kCentredOn);
  if (!area.isValid()) return;
  const QPoint offset = window->property(kCentredOffset).toPoint();
  ForgetCentredPlace(window);
  if (window->windowState() & kStateFlags) return;
  const QMargins margins = WindowFrameMargins(window);
  const QPoint corner = CentredFrameCorner(window, margins, area.toRect(), offset);
  // Placed by its own area, as the frame is known.
  const QRect inner(corner + QPoint(margins.left(), margins.top()), window->size());
  if (window->geometry() != inner) window->setGeometry(inner);
}

}  // namespace

void CentreFrameOn(QWidget* window, const QRect& area, const QPoint& offset) {
  if (!window) return;
  const bool framed = window->isVisible() && !WindowFrameMargins(window).isNull();
  const QMargins margins = LikelyFrameMargins(window);
  const QPoint corner = CentredFrameCorner(window, margins, area, offset);
  if (framed) {
    window->setGeometry(QRect(corner + QPoint(margins.left(), margins.top()), window->size()));
    ForgetCentredPlace(window);
    return;
  }
  // The frame's corner: the desktop puts the frame there, however thick it draws it.
  window->move(corner);
  window->setProperty(kCentredOn, area);
  window->setProperty(kCentredOffset, offset);
  window->setProperty(kCentredCorner, window->pos());
}

namespace {

// Windows of the program that keep their frames on the screen as they show.
bool Kept(const QWidget* window) {
  if (!window->isWindow()) return false;
  switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
      return false;
    default:
      return true;
  }
}

// Whether the desktop has told the window the frame it draws around it.
bool Framed(const QWidget* window) { return !WindowFrameMargins(window).isNull(); }

// Puts the window at the bounds it was given before the desktop framed it, when they were
// not kept: until the program knows the frame, the desktop may take a place asked for the
// window's own area as the place of its frame's corner.
void TakePlacedBounds(QWidget* window) {
  const QVariant frame = window->property(kPlacedFrame);
  if (frame.isValid()) {
    // Placed by its frame: its own area is what the frame it has now leaves inside.
    window->setProperty(kPlacedFrame, QVariant());
    const QRect inner = frame.toRect().marginsRemoved(WindowFrameMargins(window));
    if (!(window->windowState() & kStateFlags) && window->geometry() != inner) window->setGeometry(inner);
  }
  const QVariant placed = window->property(kPlacedBounds);
  if (!placed.isValid()) return;
  window->setProperty(kPlacedBounds, QVariant());
  if (!(window->windowState() & kStateFlags) && window->geometry() != placed.toRect())
    window->setGeometry(placed.toRect());
}

// A window takes the frame the desktop draws around it at each move or resize it hears of;
// one framed after its last move keeps a frame of nothing, and its frame geometry is then
// its own area (a title bar off). It is told of a move to where it stands, which takes the
// frame now known.
void TakeFrame(QWidget* window) {
  QWindow* handle = window->windowHandle();
  if (!handle || window->frameGeometry() == window->geometry().marginsAdded(handle->frameMargins())) return;
  QMoveEvent moved(handle->position(), handle->position());
  QCoreApplication::sendEvent(handle, &moved);
}

// Watches the windows that show: each is kept on the screen at once, and again when the
// desktop has placed and framed it (its first exposure). A window whose frame is not known
// by then is kept on the screen at each move and resize until it is.
class TScreenKeeper final : public QObject {
 public:
  explicit TScreenKeeper(QObject* parent) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (watched->isWidgetType() && Kept(static_cast<QWidget*>(watched))) {
          auto* window = static_cast<QWidget*>(watched);
          CheckCentredPlace(window);
          KeepOnScreen(window);
          if (QWindow* handle = window->windowHandle()) {
            placing_[handle] = {window, 0};
          }
        }
        break;
      case QEvent::Expose:
        if (watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed())
          Settle(static_cast<QWindow*>(watched));
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (!takingFrame_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
          if (QWindow* handle = static_cast<QWidget*>(watched)->windowHandle()) Settle(handle);
        break;
      case QEvent::Hide:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
          if (QWindow* handle = static_cast<QWidget*>(watched)->windowHandle()) placing_.erase(handle);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  struct TPlacing {
    QPointer<QWidget> window;
    int looks = 0;  // looks again while it is not framed
  };

  void Settle(QWindow* handle) {
    const auto found = placing_.find(handle);
    if (found == placing_.end() || !handle->isExposed()) return;
    TPlacing& placing = found->second;
    const QPointer<QWidget> window = placing.window;
    if (!window || !window->isVisible()) {
      placing_.erase(found);
      return;
    }
    if (Framed(window)) {
      takingFrame_ = true;
      TakeFrame(window);
      takingFrame_ = false;
      placing_.erase(found);
      TakePlacedBounds(window);
      TakeCentredPlace(window);
    } else if (placing.looks++ < kRetries) {
      // The desktop may tell the frame without moving or resizing the window afterwards:
      // the window is looked at again shortly, so that it still takes its place.
      LookAgain(handle);
    }
    KeepOnScreen(window);
  }
  void LookAgain(QWindow* handle) {
    const QPointer<QWindow> watched(handle);
    QTimer::singleShot(kRetryMs, this, [this, watched] {
      if (watched) Settle(watched);
    });
  }
  static constexpr int kRetries = 100;
  static constexpr int kRetryMs = 50;
  std::map<QWindow*, TPlacing> placing_;
  bool takingFrame_ = false;
};

}  // namespace

void KeepWindowsOnScreen(bool on) {
  static QPointer<TScreenKeeper> keeper;
  if (on && !keeper && qApp) {
    keeper = new TScreenKeeper(qApp);
    qApp->installEventFilter(keeper);
  } else if (!on && keeper) {
    delete keeper.data();
  }
}

void PlaceWhenFramed(QWidget* window, const QRect& bounds) {
  if (!window) return;
  if (Framed(window) || !window->isVisible()) {
    // Framed, the place asked is taken as it was meant; a window not shown yet is framed
    // around the place it shows at.
    window->setProperty(kPlacedBounds, QVariant());
  } else {
    window->setProperty(kPlacedBounds, bounds);
  }
  // Its frame on the screen too, now where the desktop has framed it already, or else once
  // it has (the screen keeper).
  KeepOnScreen(window);
}

bool AwaitsFramedPlace(const QWidget* window) {
  return window && (window->property(kPlacedBounds).isValid() || window->property(kPlacedFrame).isValid());
}

namespace {

// Maximizes a shown window once the desktop has framed it, looking again every little
// while until it has (a few seconds at most), or until the window hides or goes.
class TMaximizeWhenFramed final : public QObject {
 public:
  explicit TMaximizeWhenFramed(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QString::fromLatin1(kName));
    timer_.setInterval(kLookMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
    timer_.start();
  }
  static constexpr const char* kName = "qvMaximizeWhenFramed";

 private:
  void Look() {
    if (!window_ || !window_->isVisible() || (window_->windowState() & Qt::WindowMinimized) || ++looks_ > kLooks) {
      deleteLater();
      return;
    }
    if (!Framed(window_)) return;
    timer_.stop();
    window_->showMaximized();
    deleteLater();
  }
  static constexpr int kLookMs = 50;
  static constexpr int kLooks = 200;
  QPointer<QWidget> window_;
  QTimer timer_;
  int looks_ = 0;
};

}  // namespace

void ShowMaximizedWhenFramed(QWidget* window) {
  if (!window) return;
  if (!window->isVisible() || Framed(window)) {
    window->showMaximized();
    return;
  }
  if (window->findChild<QObject*>(QString::fromLatin1(TMaximizeWhenFramed::kName), Qt::FindDirectChildrenOnly) ==
      nullptr)
    new TMaximizeWhenFramed(window);
}

void AlignFormBottomRight(QWidget* form, const QWidget* reference) {
  try {
    if (!form || !reference) throw std::invalid_argument("No window");
    const QRect ref = reference->frameGeometry();
    // A window not yet shown has no frame: it will get one like the reference's.
    const QSize own = form->isVisible() ? form->frameGeometry().size()
                                        : form->size() + (ref.size() - reference->geometry().size());
    form->move(ref.left() + ref.width() - own.width(), ref.top() + ref.height() - own.height());
  } catch (const std::exception& e) {
    ReportException("Error centering form", &e);
  }
}

void PlaceOverWindow(QWidget* form, const QWidget* reference) {
  if (!form || !reference || !reference->isVisible()) return;
  const QRect frame = reference->frameGeometry();
  const QRect inner = reference->geometry();
  const int below = inner.top() + std::min(inner.height() / 4, 120);
  form->move(frame.left() + 40, below);
  form->resize(std::min(form->width(), std::max(400, inner.width() - 40)), form->height());
}

void SetWindowZOrder(QWidget* form, QWidget* follow) {
  if (!form || !follow || form == follow) return;
  if (!form->isWindow() && form->parentWidget() == follow->parentWidget()) form->stackUnder(follow);
}

void SetWindowZOrder(QWidget* form, TWindowOrder place) {
  if (form && form->isWindow()) SetStaysOnTopHint(form, place == TWindowOrder::TopMost);
}

bool TopMostSwitching() { return gTopMostSwitching; }
void SetTopMostSwitching(bool on) { gTopMostSwitching = on; }

void SetStayOnTop(QWidget* form, bool on) {
  if (gTopMostSwitching && form && form->isWindow()) SetStaysOnTopHint(form, on);
}

void ShowMenuItem(QAction* item, bool visible) {
  if (!item) return;
  item->setEnabled(visible);
  item->setVisible(visible);
}

void PlaceFirstWindows(QWidget* elementWindow, QWidget* contentsWindow) {
  const QWidget* reference = elementWindow != nullptr ? elementWindow : contentsWindow;
  if (reference == nullptr) return;
  // The frame as the desktop draws it once it has framed the window; before that a title
  // bar and thin edges, and the screen keeper brings the frame within the area once the
  // desktop has told it.
  constexpr int kFrameAllowance = 4;
  int title = reference->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  int frame = kFrameAllowance;
  if (const QMargins drawn = WindowFrameMargins(reference); !drawn.isNull()) {
    // The thickest of the edges all round, the rest of the top for the title bar.
    frame = std::max({drawn.left(), drawn.right(), drawn.bottom()});
    title = std::max(0, drawn.top() - frame);
  }
  TWindowRect contents, element;
  FirstWindowRects(AvailableScreenRect(reference), title, frame, contents, element);
  if (elementWindow != nullptr) elementWindow->setGeometry(element.left, element.top, element.width, element.height);
  if (contentsWindow != nullptr)
    contentsWindow->setGeometry(contents.left, contents.top, contents.width, contents.height);
}

namespace {

class TEscapeCloser final : public QObject {
 public:
  explicit TEscapeCloser(QWidget* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        window_->close();
        return true;
      }
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void ShowActivated(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}

QWidget* DialogOwner(QWidget* fallback) {
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible()) return active;
  return fallback && fallback->isVisible() ? fallback : nullptr;
}

bool RunsModalDialog(const QWidget* window) {
  const QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == window) return false;
  for (const QWidget* owner = modal->parentWidget(); owner; owner = owner->parentWidget())
    if (owner == window) return true;
  return false;
}

int ExecActivated(QDialog& dialog) {
  ShowAboveStayOnTopWindows(dialog);
  // Once the dialog shows inside its own loop.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.raise();
    dialog.activateWindow();
  });
  return dialog.exec();
}

void CloseOnEscape(QWidget* window) {
  if (window == nullptr) return;
  window->installEventFilter(new TEscapeCloser(window));
}

}  // namespace qv
