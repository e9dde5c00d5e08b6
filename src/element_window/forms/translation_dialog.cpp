// The translation editor and the window parts of translations on mouse move.
#include "element_window/forms/translation_dialog.h"

#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QResizeEvent>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "collection/collection_options.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/text_menu.h"
#include "element_window/translation.h"
#include "foundation/access_mode.h"
#include "foundation/reporting.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

// "None" becomes "None", "ENGLISH" "English": the caption of the editor.
QString TranslationCaption() {
  QString name = QString::fromStdString(CollectionOptions().systemTranslation).toLower();
  // An empty name has no first character to raise, so it is left empty and the window gets an
  // empty caption.
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

// One instance serves every component: Prepare refills it and shows it, and hiding it is the
// moment at which the typed text is saved. It has no parent widget, so it lives until the element
// window form is destroyed.
class TTranslationDlg final : public QWidget {
 public:
  TTranslationDlg() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("TranslationDlg");
    // The caption is read just once, here; a translation chosen later does not change the title of
    // an editor that already exists.
    setWindowTitle(TranslationCaption());
    textMemo_ = new QPlainTextEdit(this);
    textMemo_->setObjectName("TextMemo");
    translationMemo_ = new QPlainTextEdit(this);
    translationMemo_->setObjectName("TranslationMemo");
    // The filter sees a memo's keys before the memo does, which lets Tab, Page Up and Page Down
    // switch memos instead of editing or scrolling.
    for (QPlainTextEdit* memo : {textMemo_, translationMemo_}) {
      memo->installEventFilter(this);
      memo->setTabChangesFocus(false);
      // A right click in a memo shows the editor's own menu, not the memo's text menu.
      memo->setContextMenuPolicy(Qt::NoContextMenu);
    }
    auto* close = new QAction(QStringLiteral("Close"), this);
    close->setObjectName("Close1");
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    auto* hide = new QAction(QStringLiteral("Hide"), this);
    hide->setObjectName("Hide1");
    hide->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
    // Both commands end in the same hide(), so Esc saves through hideEvent just as Ctrl+F4 does;
    // neither discards the typing. The window context lets the shortcuts work while a memo has the
    // focus.
    for (QAction* action : {close, hide}) {
      action->setShortcutContext(Qt::WindowShortcut);
      connect(action, &QAction::triggered, this, &QWidget::hide);
      addAction(action);
    }
    // The two actions added above make up the right-click menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    ApplyAccessMode();
  }

  // The component and its size are stored first, since the resize in PlaceWindow leads to a
  // resizeEvent that arranges the memos by them.
  void Prepare(TElWind& core, const TTranslationEditorRequest& request) {
    core_ = &core;
    component_ = request.component;
    componentWidth_ = request.width;
    componentHeight_ = request.height;
    ApplyAccessMode();
    ApplyLook(*textMemo_, request.font, request);
    ApplyLook(*translationMemo_, request.translationFont, request);
    textMemo_->setPlainText(QString::fromStdU16String(request.text));
    translationMemo_->setPlainText(QString::fromStdU16String(request.translation));
    // Both flags start clear, so that SaveTranslation reports only what is typed from here on, not
    // the filling of the memos.
    textMemo_->document()->setModified(false);
    translationMemo_->document()->setModified(false);
    // A lone "?" is selected whole, so the first typed character replaces it.
    if (request.translation == u"?") translationMemo_->selectAll();
    PlaceWindow(request);
    ShowActivated(*this);
    translationMemo_->setFocus();
  }

  // The element window goes: the editor is freed without saving into it.
  void Detach() { core_ = nullptr; }

  // Runs at construction, at each Prepare and through the applyAccessMode port, so an open editor
  // follows a change of mode too. In any mode but amFull the memos take no typing.
  void ApplyAccessMode() {
    const bool full = AccessMode() == amFull;
    textMemo_->setEnabled(full);
    translationMemo_->setEnabled(full);
  }

 protected:
  // Every way of hiding comes through here: Esc, Ctrl+F4, the close button and the hideEditor
  // port. A second hide without typing in between passes both flags as false.
  void hideEvent(QHideEvent* event) override {
    SaveTranslation();
    QWidget::hideEvent(event);
  }
  // A modal dialog of the program comes above the editor: while one blocks it, the editor
  // stays on top no longer (a dialog beneath it could be neither seen nor answered).
  bool event(QEvent* event) override {
    // The window handle is null until the native window exists; then there is no flag to change
    // yet.
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)
      if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, event->type() == QEvent::WindowUnblocked);
    return QWidget::event(event);
  }
  void closeEvent(QCloseEvent* event) override {
    // Closing hides: the one editor of the program stays for the next use.
    event->ignore();
    hide();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The flag keeps an arrangement from starting inside another. It is cleared after the catch,
    // so a reported exception does not block later resizes.
    if (arranging_) return;
    arranging_ = true;
    try {
      // The component's size, not the window's, decides how the memos lie; while no component has
      // been prepared both sizes are 0 and the window's own stand in.
      const TTranslationMemoPlaces m =
          ArrangeTranslationMemos(width(), height(), componentWidth_ > 0 ? componentWidth_ : width(),
                                  componentHeight_ > 0 ? componentHeight_ : height());
      textMemo_->setGeometry(m.textLeft, m.textTop, m.textWidth, m.textHeight);
      translationMemo_->setGeometry(m.translationLeft, m.translationTop, m.translationWidth, m.translationHeight);
    } catch (const std::exception& e) {
      ReportException("Resizing error", &e);
    }
    arranging_ = false;
  }
  // Tab, Page Up and Page Down move to the other memo.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    try {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Modifiers are not looked at, so Ctrl+Page Down switches as well. With two memos, forward
      // and backward lead to the same place.
      if (key != Qt::Key_Tab && key != Qt::Key_PageUp && key != Qt::Key_PageDown && key != Qt::Key_Backtab) return false;
      (watched == textMemo_ ? translationMemo_ : textMemo_)->setFocus();
      return true;
    } catch (const std::exception& e) {
      ReportException("Error processing keystrokes in translation", &e);
      return false;
    }
  }

 private:
  // A memo shows its text as the component does: font, colour and alignment.
  static void ApplyLook(QPlainTextEdit& memo, const TFont& font, const TTranslationEditorRequest& request) {
    memo.setFont(ToQFont(font));
    QPalette palette = memo.palette();
    // A colour that comes out invalid leaves that entry of the memo's palette as it was.
    if (const QColor text = ToQColor(font.Color(), palette); text.isValid()) palette.setColor(QPalette::Text, text);
    if (const QColor back = ToQColor(request.color, palette); back.isValid()) palette.setColor(QPalette::Base, back);
    memo.setPalette(palette);
    QTextOption option = memo.document()->defaultTextOption();
    // Alignment 1 is right and 2 is centred; 0 and any other value give left.
    option.setAlignment(request.alignment == 1 ? Qt::AlignRight : request.alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    memo.document()->setDefaultTextOption(option);
  }

  // A failure here is only reported: Prepare goes on and shows the editor at the size and place it
  // has.
  void PlaceWindow(const TTranslationEditorRequest& request) {
    try {
      PlaceOnScreen(request);
    } catch (const std::exception& e) {
      ReportException("Error sizing translation dialog", &e);
    }
  }
  void PlaceOnScreen(const TTranslationEditorRequest& request) {
    // The screen is the one under the component's top left corner; a corner outside every screen
    // falls back to the primary one, and with no screen at all a 1024 by 768 area is assumed.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(request.left, request.top));
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The editor takes the component's own size, however small: a narrow one gets memos
    // side by side about twice its width, as the memos are arranged for.
    const TTranslationWindowPlace place =
        PlaceTranslationWindow(request.left - area.left(), request.top - area.top(), std::max(request.width, 1),
                               std::max(request.height, 1), frame, frame, caption, area.width(), area.height());
    // The place is an outer size, while resize() takes the inner one. With a frame of 4 and a
    // caption of 24, a place of 400 by 300 gives 390 by 266.
    resize(place.width - 2 * frame - 2, place.height - caption - 2 * frame - 2);
    // The place is relative to the screen's free area, so its origin is added back: on an area
    // starting at 1920, a left of 80 becomes 2000, and a left of -30 becomes 1920.
    move(area.left() + std::max(place.left, 0), area.top() + std::max(place.top, 0));
  }

  void SaveTranslation() {
    // Null before the first Prepare and after Detach; there is then nothing to save into.
    if (!core_) return;
    // The flags are read before they are cleared, and cleared before the save, so a hide that
    // happens during the save does not report the same changes twice.
    const bool textModified = textMemo_->document()->isModified();
    const bool translationModified = translationMemo_->document()->isModified();
    textMemo_->document()->setModified(false);
    translationMemo_->document()->setModified(false);
    try {
      // Called even when neither memo was changed; the two flags tell the callee which text was.
      core_->Translation().SaveTranslation(component_, textModified, translationModified,
                                           textMemo_->toPlainText().toStdU16String(),
                                           translationMemo_->toPlainText().toStdU16String());
    } catch (const std::exception& e) {
      ReportException("Cannot save translation", &e);
    }
  }

  QPlainTextEdit* textMemo_ = nullptr;
  QPlainTextEdit* translationMemo_ = nullptr;
  // Not owned; Detach clears it before the element window is gone.
  TElWind* core_ = nullptr;
  int component_ = 0;
  int componentWidth_ = 0, componentHeight_ = 0;
  bool arranging_ = false;
};

// The pointer turns null by itself when the editor is deleted, so the next showEditor creates a
// new one.
QPointer<TTranslationDlg>& Editor() {
  static QPointer<TTranslationDlg> editor;
  return editor;
}

}  // namespace

QWidget* TranslationEditor() { return Editor().data(); }

void InstallTranslationWindows(TElWindForm& form) {
  TElWind* core = &form.Core();
  TElWindForm* window = &form;
  // The timer belongs to the form and ends with it. Each start() begins the 50 ms anew: requests
  // at 0 and 30 ms give one UntranslateAll, at 80 ms.
  auto* timer = new QTimer(&form);
  timer->setSingleShot(true);
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, &form, [core] { core->Translation().UntranslateAll(false); });
  core->Services().enableUntranslate = [timer] { timer->start(); };
  AddWindowKey(form, "Alt+U", [core] { core->Translation().TranslateAll(); });
  AddWindowKey(form, "Alt+Y", [core] { core->Translation().TransliterateAll(); });
  // The ports and the translation editor are the program's element window's.
  if (form.IsTemplateWindow()) return;

  TTranslationWindows& ports = TranslationWindows();
  // A hidden component never counts as under the mouse, even when the pointer is within its
  // rectangle.
  ports.mouseOverComponent = [window](int n) {
    QWidget* widget = window->ComponentWidget(n);
    return widget && widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(QCursor::pos()));
  };
  // When the component has no widget, the result is false and the four outputs are left untouched.
  ports.componentScreenRect = [window](int n, int& left, int& top, int& width, int& height) {
    QWidget* widget = window->ComponentWidget(n);
    if (!widget) return false;
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    left = at.x();
    top = at.y();
    width = widget->width();
    height = widget->height();
    return true;
  };
  ports.showEditor = [core](const TTranslationEditorRequest& request) {
    QPointer<TTranslationDlg>& editor = Editor();
    if (!editor) editor = new TTranslationDlg();
    editor->Prepare(*core, request);
  };
  // The editor is hidden, not deleted, so what was typed is saved on the way.
  ports.hideEditor = [] {
    if (TTranslationDlg* editor = Editor().data(); editor && editor->isVisible()) editor->hide();
  };
  ports.applyAccessMode = [] {
    if (TTranslationDlg* editor = Editor().data()) editor->ApplyAccessMode();
  };

  // The ports hold pointers to this form and its core, so they are emptied as it goes; callers
  // must test a port before using it.
  QObject::connect(&form, &QObject::destroyed, [] {
    TTranslationWindows& p = TranslationWindows();
    p.mouseOverComponent = nullptr;
    p.componentScreenRect = nullptr;
    p.showEditor = nullptr;
    p.hideEditor = nullptr;
    p.applyAccessMode = nullptr;
    if (TTranslationDlg* editor = Editor().data()) {
      // Detach comes before the delete, so that no hide during destruction can save into the
      // departing core.
      editor->Detach();
      delete editor;
    }
  });
}

}  // namespace qv
