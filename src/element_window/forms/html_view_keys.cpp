// Keys in an edited HTML view (see html_view_keys.h).
#include "element_window/forms/html_view_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>

#include "element_window/component_commands.h"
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
    } else if (modifiers == Qt::NoModifier) {
      later(TMainFormCommand::WarriorLayout);
    }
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

}  // namespace qv
