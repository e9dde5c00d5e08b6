// Keys in an edited HTML view (see html_view_keys.h), and the presses on a view that the
// element window hears.
#include "element_window/forms/html_view_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWebEngineView>

#include "element_window/component_commands.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/element_window_form.h"

namespace qv {

bool IsHtmlEditingTableKey(const QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int k = event->key();
  const bool ctrl = modifiers == Qt::ControlModifier;
  const bool ctrlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
  const bool alt = modifiers == Qt::AltModifier;
  if (k == Qt::Key_F5) return true;
  if (ctrl)
    return k == Qt::Key_S || k == Qt::Key_L || k == Qt::Key_O || k == Qt::Key_F || k == Qt::Key_V || k == Qt::Key_Y ||
           k == Qt::Key_Up || k == Qt::Key_P;
  if (ctrlShift) return k == Qt::Key_F6 || k == Qt::Key_J || k == Qt::Key_F || k == Qt::Key_P;
  if (alt) return k == Qt::Key_Left || k == Qt::Key_Right;
  return k == Qt::Key_Insert && modifiers == Qt::ShiftModifier;
}

bool HtmlEditingKey(TElWindForm& form, int n, QKeyEvent* event) {
  TElWind& core = form.Core();
  auto* view = dynamic_cast<TQtHtmlControl*>(core.Components().Control(n));
  if (view == nullptr) return false;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int k = event->key();
  const bool ctrl = modifiers == Qt::ControlModifier;
  const bool ctrlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
  TElWindServices& services = core.Services();
  if ((k == Qt::Key_Insert && modifiers == Qt::ShiftModifier) || (k == Qt::Key_V && ctrl)) {
    view->SetModified(true);
    // A picture alone on the clipboard goes into the component through the window's
    // paste; text is pasted by the engine, and what was pasted is filtered when saved.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && data->hasImage() && !data->hasText() && services.pasteFromClipboard) {
      services.pasteFromClipboard();
      return true;
    }
    view->SetHtmlContentPasted();
    return false;
  }
  // The main form's commands run after the key has been handled here.
  auto later = [&services](TMainFormCommand command) {
    if (!services.mainCommand) return true;
    QTimer::singleShot(0, qApp, [run = services.mainCommand, command] { run(command); });
    return true;
  };
  if (k == Qt::Key_F5) {
    core.SaveEditors();
    if (ctrl) {
      if (services.applyDefaultLayout) services.applyDefaultLayout();
    } else if (ctrlShift) {
      later(TMainFormCommand::SaveDefaultLayout);
    }
    // F5 alone is the key that leaves the edit: the window layouts stay as they are.
    form.PostMessage(UM_ESCAPE, 0, core.DisplayedElement());
    return true;
  }
  if (k == Qt::Key_S && ctrl) return later(TMainFormCommand::FindTexts);
  if (k == Qt::Key_F && ctrlShift) {
    LinkFontClick(core);
    return true;
  }
  if (k == Qt::Key_F && ctrl) {
    // The search's selection stays when the read-point is restored afterwards.
    core.SetTextSearchFlag(true);
    return later(TMainFormCommand::FindElements);
  }
  if (k == Qt::Key_Y && ctrl) return later(TMainFormCommand::Mercy);
  if (k == Qt::Key_O && ctrl) {
    // The element is shown, not edited, while the collection is reopened.
    core.SetElementMode(2);
    return later(TMainFormCommand::ReopenCollection);
  }
  if (k == Qt::Key_P && ctrl && services.showPlan) {
    services.showPlan();
    return true;
  }
  if (k == Qt::Key_P && ctrlShift) {
    core.MIEditParamtersClick();
    return true;
  }
  if (k == Qt::Key_F6 && ctrlShift && services.viewSource) {
    services.viewSource();
    return true;
  }
  return false;
}

bool TElWindForm::HtmlMouseDown(int n, TQtHtmlControl& view, const QMouseEvent* mouse, QPoint at) {
  if (!core_) return false;
  TComponentWindows& components = core_->Components();
  const Qt::MouseButton button = mouse->button();
  const Qt::KeyboardModifiers modifiers = mouse->modifiers();
  // While a new component is drawn, the press ends the drawing at its point, over the
  // view as anywhere else on the element; the view does not hear of it.
  if (components.DrawingMode()) {
    // The point on the canvas, wherever the press reached the window from (the view, or
    // the editor's frame around it).
    const QPoint onCanvas = paintBox_ ? paintBox_->mapFromGlobal(mouse->globalPosition().toPoint()) : at;
    MouseDown(0, button, onCanvas, modifiers);
    return true;
  }
  // A view being dragged is the window's as every other control.
  if (components.GetComponentState(n) == emDragging) {
    MouseDown(n, button, at, modifiers);
    return false;
  }
  if (button == Qt::RightButton) {
    // The component menu, when it takes the right click's place; else the engine shows its
    // own menu (TQtHtmlControl::ContextMenu), and an edited view becomes current.
    if (view.ComponentMenuTakesRightClick())
      MouseDown(n, button, at, modifiers);
    else if (view.HtmlEditing())
      components.SetCurrentComponent(n);
    return false;
  }
  if (view.HtmlEditing()) {
    // An edited text becomes current and the engine places the caret: Ctrl and Shift
    // clicks are the text's too. Alt drags the component.
    if (modifiers & Qt::AltModifier)
      MouseDown(n, button, at, modifiers);
    else
      components.SetCurrentComponent(n);
    return false;
  }
  if (button != Qt::LeftButton) return false;
  // A link is followed by the engine; the window neither edits nor selects the component.
  // A view showing a page it went to is not the component's text: it is never edited.
  if (view.Navigated() || view.IsLinkClick(at)) return false;
  // The scroll bars scroll, without a caret or the window hearing of it.
  int scrollTop = 0;
  if (view.IsScrollBarClick(at, scrollTop)) return false;
  const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
  const QPointer<QWebEngineView> widget = view.View();
  // Editing switched on by the press starts with the caret at its point.
  view.SetClickPoint(at);
  MouseDown(n, Qt::LeftButton, at, ctrl ? Qt::ControlModifier : Qt::NoModifier);
  if (!widget || AsQtControl(components.Control(n)) != &view) return false;
  if (ctrl) {
    view.ForgetClickPoint();
    return false;
  }
  // The view keeps the focus the window's default focus may have given to a button of the
  // learning bar, at the place it showed, and the caret goes to the click: the engine's
  // own press may reach the document before it is editable.
  if (widget->isVisible()) {
    widget->setFocus(Qt::MouseFocusReason);
    view.RestoreScrollTop(scrollTop);
  }
  view.MoveCaretToPoint();
  return false;
}

}  // namespace qv
