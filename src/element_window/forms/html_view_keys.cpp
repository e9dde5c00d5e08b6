// Keys in an edited HTML view (see html_view_keys.h).
#include "element_window/forms/html_view_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/element_window_form.h"

namespace qv {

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
  if (k == Qt::Key_F5 && (ctrl || ctrlShift)) {
    core.SaveEditors();
    if (ctrl && services.applyDefaultLayout) services.applyDefaultLayout();
    form.PostMessage(UM_ESCAPE, 0, core.DisplayedElement());
    return true;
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

}  // namespace qv
