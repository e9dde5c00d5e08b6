// The editor window around a component that is edited or dragged: a raised frame on the
// paint box that hosts the component's control (or its own memo), moved and sized with
// the mouse at its edges.
#include "element_window/forms/component_controls_qt.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWidget>

#include "foundation/forms/video_picture.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"

namespace qv {

// ---- The editor window --------------------------------------------------------------------------------------------------------

namespace {

constexpr int kEdgeLeft = 1;
constexpr int kEdgeTop = 2;
constexpr int kEdgeRight = 4;
constexpr int kEdgeBottom = 8;

bool HasMemo(std::uint8_t type) { return type == ctText || type == ctSpell || type == ctSound; }

}  // namespace

TQtComponentEditor::TQtComponentEditor(std::uint8_t type, int n, QWidget* paintBox, int frame,
                                       TQtComponentEvents* events)
    : frame_(new QFrame(paintBox)), paintBox_(paintBox), events_(events), number_(n), inset_(frame) {
  frame_->hide();
  frame_->setFrameShape(QFrame::Panel);
  frame_->setFrameShadow(QFrame::Raised);
  frame_->setLineWidth(frame);
  frame_->setAutoFillBackground(true);
  frame_->setMouseTracking(true);
  frame_->setObjectName(QString("ComponentEditor%1").arg(n));
  frame_->installEventFilter(this);
  SetComponentType(type);
  SetComponentNumber(n);
}

TQtComponentEditor::~TQtComponentEditor() {
  *alive_ = false;
  // A control still hosted goes back to the paint box, so that it outlives the frame.
  if (hosted_) Release(*hosted_);
  memo_.reset();
  delete frame_.data();
}

void TQtComponentEditor::SetComponentNumber(int n) {
  number_ = n;
  if (frame_) frame_->setProperty(kComponentProperty, n);
  if (memo_) memo_->SetTag(n);
}

void TQtComponentEditor::SetComponentType(std::uint8_t type) {
  type_ = type;
  if (HasMemo(type) && !memo_) {
    memo_ = std::make_unique<TQtMemoControl>(frame_.data());
    memo_->SetTag(number_);
    memo_->Widget()->setGeometry(frame_->contentsRect());
    memo_->SetVisible(true);
    Watch(memo_->Widget());
  }
}

void TQtComponentEditor::ApplyState(std::uint8_t state) {
  state_ = state;
  if (!frame_) return;
  // The editor's colour: the shadow while dragged; while edited, the face colour behind a
  // text's memo, a picture and an OLE object and the window colour behind every other kind;
  // the face otherwise.
  const QColor face = QApplication::palette().color(QPalette::Button);
  const QColor shadow = face.darker(130);
  try {
    QPalette palette = frame_->palette();
    const bool faceType = HasMemo(type_) || type_ == ctImage || type_ == ctOLE;
    if (type_ != ctHTML || state == 1)
      palette.setColor(QPalette::Window, state == 1                ? shadow
                                         : state == 0 && !faceType ? QApplication::palette().color(QPalette::Base)
                                                                   : face);
    frame_->setPalette(palette);
  } catch (const std::exception& e) {
    ReportException("Error setting component color", &e);
  }
  if (state == 1)
    frame_->setCursor(Qt::SizeAllCursor);
  else
    frame_->unsetCursor();
  const bool dragging = state == 1;
  // While dragged the memo takes no input at all, so that a press anywhere inside moves
  // the component (whether it takes typing otherwise is the element window's rule); it
  // shows the shadow colour then and the component's colour otherwise.
  if (memo_) {
    memo_->Widget()->setEnabled(!dragging);
    memo_->SetShadowed(dragging);
  }
  if (TQtComponentControl* qt = AsQtControl(hosted_); qt && qt->Widget()) {
    switch (qt->Type()) {
      case ctHTML:
      case ctOLE:
        qt->Widget()->setVisible(!dragging);
        break;
      case ctVideo: {
        // While dragged the player shows no picture, only its panel in the shadow colour.
        qt->Widget()->setEnabled(!dragging);
        for (TVideoPicture* picture : qt->Widget()->findChildren<TVideoPicture*>()) picture->setVisible(!dragging);
        qt->SetShadowed(dragging);
        break;
      }
      case ctRTF:
        qt->Widget()->setEnabled(!dragging);
        qt->SetShadowed(dragging);
        break;
      case ctSound:
      case ctScript:
      case ctBinary:
        qt->Widget()->setEnabled(!dragging);
        break;
      default:
        break;
    }
  }
  // A hosted shape's brush: the shadow colour while dragged, its own colour otherwise.
  if (TQtComponentControl* qt = AsQtControl(hosted_); qt && qt->Widget() && qt->Type() >= ctEllipse && qt->Type() <= ctRRect) {
    qt->Widget()->setProperty(kShadowedProperty, state == 1);
    qt->Widget()->update();
  }
}

bool TQtComponentEditor::IsVisible() const { return frame_ && !frame_->isHidden(); }

void TQtComponentEditor::SetVisible(bool on) {
  if (frame_) frame_->setVisible(on);
}

TComponentRect TQtComponentEditor::Bounds() const {
  if (!frame_) return {};
  const QRect g = frame_->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void TQtComponentEditor::SetBounds(const TComponentRect& r) {
  if (!frame_) return;
  frame_->setGeometry(r.Left, r.Top, r.Width < 0 ? 0 : r.Width, r.Height < 0 ? 0 : r.Height);
  FitHosted();
}

bool TQtComponentEditor::TakeFocus() {
  // Not shown yet while the element is being laid out: it takes the keys when it is.
  if (!frame_ || frame_->isHidden()) return false;
  // A frame that takes no focus of its own loses it again when the window is activated.
  frame_->setFocusPolicy(Qt::ClickFocus);
  frame_->setFocus(Qt::OtherFocusReason);
  return true;
}

void TQtComponentEditor::BringToFront() {
  if (frame_) frame_->raise();
}

void TQtComponentEditor::SendToBack() {
  if (frame_) frame_->lower();
}

void TQtComponentEditor::Adopt(TComponentControl& control, bool fill) {
  TQtComponentControl* qt = AsQtControl(&control);
  if (!qt || !qt->Widget() || !frame_) return;
  QWidget* widget = qt->Widget();
  const QSize size = widget->size();
  const bool shown = !widget->isHidden();
  widget->setParent(frame_.data());
  widget->setVisible(shown);
  hosted_ = &control;
  hostedFills_ = fill;
  if (!fill) widget->setGeometry(QRect(frame_->contentsRect().topLeft(), size));
  FitHosted();
  Watch(widget);
  // The control was drawn above the components it overlaps: so is the editor that now
  // holds it, else a line or shape over another component vanishes under it and cannot
  // be pressed, moved or sized.
  frame_->raise();
}

void TQtComponentEditor::Release(TComponentControl& control) {
  TQtComponentControl* qt = AsQtControl(&control);
  if (&control == hosted_) hosted_ = nullptr;
  if (!qt || !qt->Widget()) return;
  QWidget* widget = qt->Widget();
  Unwatch(widget);
  const bool shown = !widget->isHidden();
  widget->setParent(paintBox_.data());
  widget->setVisible(shown);
  // Back where the editor stood: above the components it was moved over.
  widget->raise();
}

void TQtComponentEditor::FitHosted() {
  if (!frame_) return;
  const QRect inside = frame_->contentsRect();
  if (memo_ && memo_->Widget()) memo_->Widget()->setGeometry(inside);
  if (hosted_ && hostedFills_)
    if (TQtComponentControl* qt = AsQtControl(hosted_); qt && qt->Widget()) qt->Widget()->setGeometry(inside);
}

void TQtComponentEditor::Watch(QWidget* widget) {
  widget->installEventFilter(this);
  widget->setMouseTracking(true);
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    child->installEventFilter(this);
    child->setMouseTracking(true);
  }
}

void TQtComponentEditor::Unwatch(QWidget* widget) {
  widget->removeEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->removeEventFilter(this);
}

int TQtComponentEditor::EdgesAt(const QPoint& p) const {
  if (!frame_) return 0;
  int edges = 0;
  if (p.x() < inset_) edges |= kEdgeLeft;
  if (p.y() < inset_) edges |= kEdgeTop;
  if (p.x() >= frame_->width() - inset_) edges |= kEdgeRight;
  if (p.y() >= frame_->height() - inset_) edges |= kEdgeBottom;
  return edges;
}

bool TQtComponentEditor::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type kind = event->type();
  if (kind == QEvent::KeyPress && memo_ && watched == memo_->Widget() && events_ && events_->editorKey)
    return events_->editorKey(number_, static_cast<QKeyEvent*>(event));
  if (kind == QEvent::KeyPress && watched == frame_ && state_ == 1) {
    // A component being dragged holds the keys: Tab goes on to the next component, the
    // letters typed go nowhere (they are no window commands that would open or change
    // another component), the window's other keys reach the window.
    auto* key = static_cast<QKeyEvent*>(event);
    if (events_ && events_->editorKey && events_->editorKey(number_, key)) return true;
    const QString text = key->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return typed;
  }
  // The kind first: the frame is not looked at for the events of its own destruction.
  if ((kind != QEvent::MouseButtonPress && kind != QEvent::MouseMove && kind != QEvent::MouseButtonRelease) || !frame_)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  const QPoint inFrame = widget == frame_ ? mouse->position().toPoint() : widget->mapTo(frame_.data(), mouse->position().toPoint());
  const QPoint inPaintBox = frame_->mapToParent(inFrame);
  switch (kind) {
    case QEvent::MouseButtonPress: {
      // The element window hears of every press first; it may change the component's
      // state or leave the element, and then this editor has nothing more to do.
      // A press inside an edited HTML text is the view's to hand on: a right press that
      // does not open the component menu goes on to the engine, which shows its own.
      bool inHtml = false;
      for (QWidget* w = widget; w && w != frame_ && !inHtml; w = w->parentWidget()) inHtml = w->inherits("QWebEngineView");
      if (events_ && (inHtml ? bool(events_->htmlEditorMouseDown) : bool(events_->editorMouseDown))) {
        const std::shared_ptr<bool> alive = alive_;
        const bool windows =
            inHtml ? events_->htmlEditorMouseDown(number_, mouse, inFrame)
                   : (events_->editorMouseDown(number_, mouse->button(), inFrame, mouse->modifiers()), true);
        if (!*alive) return true;
        if (!frame_ || frame_->isHidden()) return true;
        if (!windows && mouse->button() == Qt::RightButton) return false;
      }
      // A right press opened the component menu: the element's canvas below the editor
      // must not hear it again (it would open the element menu as well).
      if (mouse->button() == Qt::RightButton) return true;
      if (mouse->button() != Qt::LeftButton) return false;
      const int edges = widget == frame_ ? EdgesAt(inFrame) : 0;
      // Editing: only the frame sizes, the inside is edited. Dragging: a press anywhere
      // moves the window, the frame sizes it.
      if (edges == 0 && state_ != 1) return false;
      dragging_ = true;
      dragEdges_ = edges;
      dragStart_ = inPaintBox;
      startGeometry_ = frame_->geometry();
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging_) {
        // Passing over the editor tells the element window where the mouse is and shows
        // where the frame can be taken; it changes nothing of the element.
        if (events_ && events_->editorMouseMove && !(mouse->buttons() & Qt::LeftButton)) {
          const std::shared_ptr<bool> alive = alive_;
          events_->editorMouseMove(number_, inFrame, mouse->modifiers());
          if (!*alive || !frame_) return true;
        }
        if (widget == frame_) {
          const int edges = EdgesAt(inFrame);
          if ((edges & (kEdgeLeft | kEdgeRight)) && (edges & (kEdgeTop | kEdgeBottom)))
            frame_->setCursor((edges == (kEdgeLeft | kEdgeTop) || edges == (kEdgeRight | kEdgeBottom))
                                  ? Qt::SizeFDiagCursor
                                  : Qt::SizeBDiagCursor);
          else if (edges & (kEdgeLeft | kEdgeRight))
            frame_->setCursor(Qt::SizeHorCursor);
          else if (edges & (kEdgeTop | kEdgeBottom))
            frame_->setCursor(Qt::SizeVerCursor);
          else if (state_ == 1)
            frame_->setCursor(Qt::SizeAllCursor);
          else
            frame_->unsetCursor();
        }
        return false;
      }
      const QPoint delta = inPaintBox - dragStart_;
      QRect g = startGeometry_;
      const int minimum = 2 * inset_ + 1;
      if (dragEdges_ == 0) {
        g.moveTopLeft(startGeometry_.topLeft() + delta);
      } else {
        if (dragEdges_ & kEdgeLeft) g.setLeft(std::min(g.left() + delta.x(), g.right() - minimum));
        if (dragEdges_ & kEdgeRight) g.setRight(std::max(g.right() + delta.x(), g.left() + minimum));
        if (dragEdges_ & kEdgeTop) g.setTop(std::min(g.top() + delta.y(), g.bottom() - minimum));
        if (dragEdges_ & kEdgeBottom) g.setBottom(std::max(g.bottom() + delta.y(), g.top() + minimum));
      }
      if (g == frame_->geometry()) return true;
      frame_->setGeometry(g);
      FitHosted();
      if (events_ && events_->editorMoving) events_->editorMoving(number_);
      return true;
    }
    default: {
      if (!dragging_) return false;
      dragging_ = false;
      // Only a window that really moved or changed size tells the element window.
      if (frame_->geometry() != startGeometry_ && events_ && events_->editorMoved) events_->editorMoved(number_);
      return true;
    }
  }
}

}  // namespace qv
