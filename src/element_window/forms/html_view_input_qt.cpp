// An HTML view's hold on the keys while it is edited with the focus, and its mouse: the
// scroll bars' presses and the right click's menu.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "collection/learning_queues.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/html_view_keys.h"
#include "foundation/access_mode.h"

namespace qv {

// The application-wide watch of the keys while an edited view has the focus: a key of
// the view's editing table pressed inside the view is the view's, before the main form's
// watch would give it to a menu command of the same key.
class TQtHtmlControl::TKeyHook final : public QObject {
 public:
  explicit TKeyHook(TQtHtmlControl& owner) : owner_(owner) {}
  static TQtHtmlControl*& Hooked() {
    static TQtHtmlControl* hooked = nullptr;
    return hooked;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !owner_.editing_ || !owner_.widget_ || !owner_.events_ ||
        !owner_.events_->htmlKey)
      return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != owner_.View() && !owner_.View()->isAncestorOf(widget))) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The paste keys are no menu keys: they go their own way to the view.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_V && modifiers == Qt::ControlModifier) ||
        (key->key() == Qt::Key_Insert && modifiers == Qt::ShiftModifier) || !IsHtmlEditingTableKey(key))
      return false;
    return owner_.events_->htmlKey(owner_.Tag(), key, true);
  }

 private:
  TQtHtmlControl& owner_;
};

void TQtHtmlControl::SetKeyHook(bool on) {
  TQtHtmlControl*& hooked = TKeyHook::Hooked();
  if (on) {
    if (hooked == this || !events_ || !events_->htmlKey || Tag() <= 0) return;
    if (hooked != nullptr) hooked->SetKeyHook(false);
    if (!keyHook_) keyHook_ = std::make_unique<TKeyHook>(*this);
    qApp->installEventFilter(keyHook_.get());
    hooked = this;
    if (events_->htmlKeyHook) events_->htmlKeyHook(Tag(), true);
    return;
  }
  if (hooked != this) return;
  qApp->removeEventFilter(keyHook_.get());
  hooked = nullptr;
  if (events_ && events_->htmlKeyHook) events_->htmlKeyHook(Tag(), false);
}

bool TQtHtmlControl::ComponentMenuTakesRightClick() const {
  return events_ && events_->htmlKey && AccessMode() == amFull && !UsesTranslatedInterface() &&
         settings_.componentMenuOn && !settings_.locked && !navigated_ && !browserMenuOnce_;
}

bool TQtHtmlControl::IsScrollBarClick(const QPoint& at, int& scrollTop) {
  scrollTop = 0;
  if (!widget_ || loading_) return false;
  const double zoom = View()->zoomFactor() > 0 ? View()->zoomFactor() : 1.0;
  const QVariantList answer =
      RunScript(QStringLiteral("(function (x, y) { var e = document.scrollingElement || document.documentElement;"
                               " if (!e) return [false, 0]; var w = window.innerWidth, h = window.innerHeight;"
                               " var bar = Math.max(0, w - e.clientWidth), low = Math.max(0, h - e.clientHeight);"
                               " return [x >= w - bar - 2 || y >= h - low - 2, Math.round(e.scrollTop)]; })(%1, %2)")
                    .arg(at.x() / zoom)
                    .arg(at.y() / zoom))
          .toList();
  if (answer.size() != 2) return false;
  scrollTop = answer[1].toInt();
  return answer[0].toBool();
}

void TQtHtmlControl::RestoreScrollTop(int top) {
  if (!widget_ || loading_) return;
  View()->page()->runJavaScript(
      QStringLiteral("(function () { var e = document.scrollingElement || document.documentElement;"
                     " if (e && Math.round(e.scrollTop) !== %1) e.scrollTop = %1; return true; })()")
          .arg(std::max(0, top)),
      QWebEngineScript::ApplicationWorld);
}

void TQtHtmlControl::SetClickPoint(const QPoint& at) {
  clickAfterLoad_ = false;
  if (!widget_) return;
  const double zoom = View()->zoomFactor() > 0 ? View()->zoomFactor() : 1.0;
  clickPoint_ = QPointF(at.x() / zoom, at.y() / zoom);
}

QString TQtHtmlControl::CaretAtClickScript() const {
  if (!clickPoint_) return {};
  return QStringLiteral("(function (x, y) { if (!document.body) return; var r = document.caretRangeFromPoint(x, y);"
                        " if (!r || !document.body.contains(r.startContainer)) return; var s = window.getSelection();"
                        " s.removeAllRanges(); s.addRange(r); })(%1, %2);")
      .arg(clickPoint_->x())
      .arg(clickPoint_->y());
}

void TQtHtmlControl::MoveCaretToPoint() {
  if (!widget_ || !clickPoint_ || !editing_) {
    ForgetClickPoint();
    return;
  }
  if (loading_) {
    clickAfterLoad_ = true;
    return;
  }
  // After the scripts sent before (the editing state, the scroll position): the point is
  // where the press was in the document as it showed then.
  View()->page()->runJavaScript(CaretAtClickScript() + " true;", QWebEngineScript::ApplicationWorld);
  ForgetClickPoint();
}

void TQtHtmlControl::ContextMenu(const QPoint& at) {
  if (!widget_ || ComponentMenuTakesRightClick()) return;
  browserMenuOnce_ = false;
  QWebEngineView* view = View();
  QMenu* menu = view->createStandardContextMenu();
  if (menu == nullptr) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // What only reads the page, or goes back and forth among the pages a link led to.
  QList<QAction*> kept;
  auto keep = [&](QWebEnginePage::WebAction action) {
    if (QAction* a = view->pageAction(action)) kept.push_back(a);
  };
  keep(QWebEnginePage::Copy);
  keep(QWebEnginePage::CopyLinkToClipboard);
  keep(QWebEnginePage::CopyImageToClipboard);
  keep(QWebEnginePage::CopyImageUrlToClipboard);
  keep(QWebEnginePage::CopyMediaUrlToClipboard);
  keep(QWebEnginePage::SelectAll);
  // Away from the view's own text only: going back to it or reloading it is the
  // program's work (Esc), and an edited text is never reloaded over its changes.
  if (navigated_ && !editing_) {
    if (!BackReachesOwnText()) keep(QWebEnginePage::Back);
    keep(QWebEnginePage::Forward);
    keep(QWebEnginePage::Reload);
  }
  bool separatorDue = false;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      separatorDue = true;
      menu->removeAction(action);
      continue;
    }
    if (!kept.contains(action)) {
      menu->removeAction(action);
      continue;
    }
    if (separatorDue && menu->actions().indexOf(action) > 0) menu->insertSeparator(action);
    separatorDue = false;
  }
  // Copying and selecting the text are always offered, whatever the engine offered here.
  for (QWebEnginePage::WebAction always : {QWebEnginePage::Copy, QWebEnginePage::SelectAll}) {
    QAction* action = view->pageAction(always);
    if (action == nullptr || menu->actions().contains(action)) continue;
    if (!menu->actions().isEmpty() && always == QWebEnginePage::Copy) menu->addSeparator();
    menu->addAction(action);
  }
  menu->popup(view->mapToGlobal(at));
}

}  // namespace qv
