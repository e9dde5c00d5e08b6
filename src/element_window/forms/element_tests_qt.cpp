// The element window's scripts and tests on the screen (see element_tests_qt.h).
#include "element_window/forms/element_tests_qt.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "element_window/component_commands.h"
#include "element_window/element_scripts.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/script_editor.h"
#include "foundation/forms/msg_dialog.h"
#include "collection/collection_options.h"
#include "foundation/access_mode.h"
#include "foundation/forms/qt_text.h"

namespace qv {

namespace {

// A label dragged in a drag-and-match exercise: it follows the mouse, keeping the grab
// point under the cursor, and its drop is matched when the button is let go.
class TLabelDrag final : public QObject {
 public:
  TLabelDrag(TElWindForm& form, int label, QPoint grab) : QObject(&form), form_(form), label_(label), grab_(grab) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease) return false;
    QWidget* widget = form_.ComponentWidget(label_);
    QWidget* box = form_.PaintBox();
    if (!widget || !box) {
      deleteLater();
      return false;
    }
    const QPoint at = box->mapFromGlobal(QCursor::pos());
    widget->move(at - grab_);
    widget->raise();
    if (event->type() == QEvent::MouseButtonRelease) {
      qApp->removeEventFilter(this);
      form_.Core().DropLabel(label_, at.x(), at.y());
      deleteLater();
    }
    return event->type() == QEvent::MouseButtonRelease;
  }

 private:
  TElWindForm& form_;
  int label_;
  QPoint grab_;
};

}  // namespace

void InstallElementTests(TElWindForm& form) {
  TElementScripts& scripts = form.Core().Scripts();
  // The script timer: one line per tick.
  auto* timer = new QTimer(&form);
  timer->setObjectName(QStringLiteral("ScriptTimer"));
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, &form, [&form] { form.Core().Scripts().Tick(); });
  scripts.armTimer = [timer](int ms) {
    if (ms <= 0) timer->stop();
    else timer->start(ms);
  };
  scripts.errorBox = [](const std::string& text) {
    // The program's own box: it takes the keyboard until it is answered.
    return MsgDialogErrorOkCancel(text);
  };
  form.Core().startLabelDrag = [&form](int n, int x, int y) { new TLabelDrag(form, n, QPoint(x, y)); };
  // Esc first takes an HTML view back from a page it followed a link to.
  form.Core().Services().backtrackWebPage = [&form] {
    TComponentWindows& components = form.Components();
    for (int n = 1; n <= components.GetComponentNo(); ++n) {
      auto* view = dynamic_cast<TQtHtmlControl*>(components.Control(n));
      if (!view || !view->Navigated()) continue;
      // Back at its own document given as text, the view shows the component's stored
      // text again.
      if (view->BackReachesOwnText()) {
        components.ReloadComponent(n);
        return true;
      }
      if (view->HtmlGoBack()) return true;
    }
    return false;
  };
  // Esc's last resort for an HTML view that followed a link it cannot go back from.
  form.Core().Services().reloadNavigatedHtml = [&form] {
    TComponentWindows& components = form.Components();
    const int n = form.Core().CurrentComponent();
    if (n < 1 || n > components.GetComponentNo()) return false;
    auto* view = dynamic_cast<TQtHtmlControl*>(components.Control(n));
    if (view == nullptr || !view->Navigated()) return false;
    components.ReloadComponent(n);
    return true;
  };
  // F9 is "Script" and "View file" at once: the script editor on a script component, the
  // component's file on any other.
  auto* editScript = new QAction(&form);
  editScript->setObjectName(QStringLiteral("MIScriptKey"));
  editScript->setShortcut(QKeySequence(Qt::Key_F9));
  editScript->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(editScript, &QAction::triggered, &form, [&form] {
    TElWind& core = form.Core();
    const int n = core.CurrentComponent();
    if (n >= 1 && n <= core.ComponentData().ComponentCount() && core.ComponentData().GetComponentType(n) != ctScript) {
      MIViewFileClick(core);
      return;
    }
    if (AccessMode() == amFull) EditScript(form, n);
  });
  form.addAction(editScript);
}

void AddTestMenuItems(TElWindForm& form, QMenu* menu, int n) {
  TElWind& core = form.Core();
  const int count = core.ComponentData().ComponentCount();
  const std::uint8_t type = n >= 1 && n <= count ? core.ComponentData().GetComponentType(n) : std::uint8_t{ctNone};
  const bool full = AccessMode() == amFull;
  const bool marked = type == ctText || type == ctImage || type == ctHTML || type == ctRTF || type == ctOLE;

  // The multiple-choice mark; its caption tells the mark.
  const std::uint8_t mark = core.GetMCTestMark(n);
  static const char* const kCaptions[] = {"MC&T (None)", "MC&T (Wrong)", "MC&T (Correct)"};
  QMenu* test = menu->addMenu(QString::fromLatin1(mark <= 2 ? kCaptions[mark] : "&MCT"));
  test->setObjectName(QStringLiteral("MITest"));
  // The hints show in the status bar's hint area while the item is under the mouse.
  test->setToolTip(QStringLiteral("Determine if the component takes part in multiple choice test evaluation"));
  test->menuAction()->setStatusTip(test->toolTip());
  test->setEnabled(full && marked);
  auto* group = new QActionGroup(test);
  struct {
    const char* name;
    const char* caption;
    const char* hint;
  } const items[] = {{"MITestNone", "&None", "Component does not take part in a multiple choice test"},
                     {"MITestWrong", "&Wrong", "Component makes up a wrong response in a multiple choice test"},
                     {"MITestCorrect", "&Correct", "Component makes up a correct response in a multiple choice test"}};
  for (int m = 0; m < 3; ++m) {
    QAction* action = test->addAction(QString::fromLatin1(items[m].caption));
    action->setObjectName(QString::fromLatin1(items[m].name));
    action->setToolTip(QString::fromLatin1(items[m].hint));
    action->setStatusTip(action->toolTip());
    action->setCheckable(true);
    action->setChecked(mark == m);
    group->addAction(action);
    QObject::connect(action, &QAction::triggered, &form, [&form, n, m] {
      form.Core().StoreCurrentComponent(static_cast<std::uint8_t>(n));
      form.Core().SetMCTestMark(n, static_cast<std::uint8_t>(m));
    });
  }

  QAction* script = menu->addAction(QStringLiteral("&Script\tF9"));
  script->setObjectName(QStringLiteral("MIScript"));
  script->setToolTip(QStringLiteral("Edit a script file with an interpreted program script"));
  script->setStatusTip(script->toolTip());
  script->setEnabled(full && type == ctScript);
  QObject::connect(script, &QAction::triggered, &form, [&form, n] { EditScript(form, n); });
}

}  // namespace qv
