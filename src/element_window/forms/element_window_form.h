// The element window on the screen: the navigation bar, the scroll box with the paint box
// on which the displayed element's components stand, and the learning bar with its four
// pages. The window owns the core element window (TElWind) and shows what the core
// decides; its buttons call the core's handlers. The core's posted messages come back as
// queued calls.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/element_window_view.h"
#include "element_window/forms/component_controls_qt.h"
#include "registries/component_geometry.h"

class QMenu;

namespace qv {

class TDatabase;

class TTemplateElWind;

class TElWindForm final : public QWidget, public TElementWindowView {
  Q_OBJECT
 public:
  // The program's element window: it installs the program-wide services of the element
  // window (the controls of components, the dialogs of its commands and its ports).
  explicit TElWindForm(TDatabase& db, QWidget* parent = nullptr);
  // A template window (template_window.h) inside `parent`: everything it needs is its
  // own, and the program's element window keeps its services.
  static TElWindForm* CreateTemplateWindow(TDatabase& db, QWidget* parent);
  ~TElWindForm() override;

  TElWind& Core() { return *core_; }
  // The template window's core; nullptr in the program's element window.
  TTemplateElWind* TemplateCore() const;
  bool IsTemplateWindow() const { return templateWindow_; }
  // A template window: shows template member n for editing (the template shown so far
  // saved first); false when it could not be loaded.
  bool EditTemplate(std::int32_t member);
  // The window's Esc (Presentation): an open title editor is quit, else the core's Esc
  // procedure runs.
  void EscapeProcedure();
  // The windows of the displayed element's components (the core's).
  TComponentWindows& Components() { return core_->Components(); }

  QStackedWidget* LearningBar() const { return bottomNotebook_; }
  QToolBar* NavigationBar() const { return navigationBar_; }
  QScrollArea* ScrollBox() const { return scrollBox_; }
  // The paint box covers the scroll box and every component and box shown on it: the
  // scroll bars appear exactly when something lies outside the visible part.
  void FitPaintBox();
  QWidget* PaintBox() const { return paintBox_; }
  // A button of the learning bar or the navigation bar (nullptr when there is none).
  QAbstractButton* Button(TElWindButton button) const;
  QComboBox* GradeCombo() const { return gradeCombo_; }
  QLabel* TopicStatus() const { return topicStatus_; }
  // The widget that shows component n (nullptr when none).
  QWidget* ComponentWidget(int n) const;
  int HourglassDepth() const { return hourglass_; }
  // Every flash asked for, in times.
  int Flashes() const { return flashes_; }
  int PendingMessages() const { return static_cast<int>(posted_.size()); }

  // ---- TElementWindowView -------------------------------------------------------------------
  void ShowPage(TLearningBarPage page) override;
  void SetPartVisible(TElWindPart part, bool visible) override;
  void SetButtonEnabled(TElWindButton button, bool enabled) override;
  void SetButtonHint(TElWindButton button, const std::string& hint) override;
  void SetButtonVisible(TElWindButton button, bool visible) override;
  void SetSearchDropDown(bool dropDown) override;
  void SetDefaultButton(TElWindButton button) override;
  bool CanFocusButton(TElWindButton button) override;
  void FocusButton(TElWindButton button) override;
  void SetRepetitionCancelCaption(const std::string& caption, const std::string& hint) override;
  void SetGradeComboIndex(int index) override;
  void SetTopicStatus(const std::string& text) override;
  bool TopicStatusIsRed() override;
  void Flash(int times, double pauseSeconds) override;
  void Beep(bool error) override;
  void FreezeDrawing(bool frozen) override;
  void SetHourglass(bool on) override;
  void SetCaption(const std::u16string& caption) override;
  bool IsActiveAndVisible() override;
  // A modal window of the program is open: a message box, a choice or a command's dialog.
  bool MessageBoxOpen() override;
  void BringMessageBoxToFront() override;
  void RestoreIfMinimized() override;
  void BringToFront() override;
  bool FocusComponent(int n) override;
  void Post(TElWindMessage message, std::int32_t element) override;
  void PostMessage(TElWindMessage message, std::int32_t wParam, std::int32_t lParam) override;
  void ProcessPendingMessages() override;
  int RemovePendingMessages(TElWindMessage message) override;
  void SetButtonDown(TElWindButton button, bool down) override;
  void SetCaptionBarShown(bool shown) override;
  void SetMainMenuShown(bool shown) override;
  int BarHeight(TElWindBar bar) override;
  int ScrollX() override { return 0; }
  int ScrollY() override { return 0; }
  int PaintBoxWidth() override;
  int PaintBoxHeight() override;
  int ClientWidth() override;
  int ClientHeight() override;
  std::int32_t ScrollBoxColor() override { return scrollBoxColor_; }
  std::int32_t ScrollBoxRgb() override;
  void SetScrollBoxColor(std::int32_t color) override;
  void RepaintScrollBox() override;
  void SetShadow(const TComponentRect& bounds, bool visible) override;
  void SetComponentMenuOn(bool on) override { componentMenuOn_ = on; }
  void ShowElementMenu(int x, int y) override;
  // The element menu (ElementMenu) as it stands for the displayed element, for the caller
  // to pop up. Once popped up and closed, it is freed when the next one is built (see
  // KeepUntilReplaced); one never popped up is the caller's to free.
  QMenu* BuildElementMenu();
  void PopupComponentMenu(int n, int x, int y) override;
  void DragElement(std::int32_t element) override;
  void DragComponent(std::int32_t element, int n) override;
  // The component menu of component n, built afresh (shown by PopupComponentMenu); freed
  // as the element menu is.
  QMenu* BuildComponentMenu(int n);
  // A pop-up menu of this window, just made, named: the menus of its name that popped up
  // and closed before are freed now, and this one will be once it has closed and the
  // next one is built. A menu closes before the command chosen in it runs; freed as it
  // closed, a command that lets events through while it works (the grade's flashing, a
  // progress box) would free it under its own feet, with the menu's code still to
  // return into it.
  void KeepUntilReplaced(QMenu* menu);
  bool ComponentMenuOn() const { return componentMenuOn_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Becoming the active window activates the displayed element; losing it stores it.
  void changeEvent(QEvent* event) override;

 private:
  // Scaled components are placed again for the scroll box's client size, and the paint
  // box is fitted.
  void FollowClientSize();
  // Fills the component menu of component n (BuildComponentMenu reports what fails).
  void FillComponentMenu(QMenu* menu, int n);
  TElWindForm(TDatabase& db, QWidget* parent, bool templateWindow);
  struct TPosted {
    TElWindMessage message;
    std::int32_t wParam;
    std::int32_t lParam;
  };

  void BuildNavigationBar();
  void BuildSearchMenu();
  void BuildLearningBar();
  QPushButton* AddButton(QWidget* page, TElWindButton button, const char* name, const QString& caption,
                         const QString& hint);
  // Delivers the oldest posted message.
  void DeliverOne();
  // Runs a handler of the core, then fits the paint box to what it shows.
  template <typename F>
  void Run(F&& handler);
  // Passes a key to the core; true when it took it.
  bool PassKey(QKeyEvent* event);
  // A key in component n's HTML view: a view that only shows its document passes every
  // key to the window; an edited one keeps the typing and hands on the window's own
  // keys. True when the key is taken from the engine.
  bool HtmlKey(int n, QKeyEvent* event, bool editing);
  // Tab, Enter over a selection and Alt+Backspace in a component's text editor.
  bool EditorKey(int n, QKeyEvent* event);
  // The mouse on the paint box, a component or an editor (n its number, 0 the box).
  void MouseDown(int n, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers);
  // A press on component n's HTML view at the point of the view, handed on to the window
  // as the view's state asks (html_view_keys.cpp); true when the engine is not to see it.
  bool HtmlMouseDown(int n, TQtHtmlControl& view, const QMouseEvent* mouse, QPoint at);
  void MouseMove(int n, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  // A rich text on the paint box took the focus: shown, not edited, it hands it on.
  void RichTextFocused(QObject* watched);
  // The user moved or sized component n's editor window.
  void EditorMoved(int n);

  QPointer<QToolBar> navigationBar_;
  QPointer<QScrollArea> scrollBox_;
  QPointer<QWidget> paintBox_;
  QPointer<QWidget> shadow_;
  QPointer<QStackedWidget> bottomNotebook_;
  QPointer<QComboBox> gradeCombo_;
  QPointer<QLabel> topicStatus_;
  QPointer<QLabel> datePanel_;
  QPointer<QPlainTextEdit> spellResult_;
  std::map<TElWindButton, QPointer<QAbstractButton>> buttons_;
  std::map<TElWindButton, QPointer<QAction>> navigationActions_;
  // The navigation bar's buttons without a command here: never shown.
  std::set<TElWindButton> withoutCommand_;
  QPointer<QMenu> searchMenu_;  // the Search button's drop-down at Professional
  std::array<QPointer<QWidget>, 4> pages_;

  TQtComponentEvents events_;
  std::unique_ptr<TQtComponentControlFactory> factory_;
  TComponentControlFactory* previousFactory_ = nullptr;
  std::unique_ptr<TElWind> core_;
  std::deque<TPosted> posted_;
  int frozen_ = 0;
  int hourglass_ = 0;
  // A drag asked for by a press with Ctrl (the element) or Ctrl+Shift (a component): it
  // starts once the mouse moves far enough with the button held; a release drops it.
  QString dragFormat_;
  QByteArray dragPayload_;
  QPoint dragStart_;
  bool StartPendingDrag(QEvent* event);
  int flashes_ = 0;
  std::int32_t scrollBoxColor_ = kSystemButtonFace;
  bool topicStatusRed_ = false;
  bool componentMenuOn_ = false;
  // An edited HTML view with the focus holds the keys (the learning bar has no default button).
  bool htmlKeysHooked_ = false;
  bool templateWindow_ = false;
  // A progress box, a modal dialog or a locked command took the activation from the window:
  // the element (this one) was neither saved nor left, and the activation coming back does
  // not enter it again.
  bool yielded_ = false;
  std::int32_t yieldedElement_ = 0;
  // The window's frame is being made anew (its caption shown or hidden) and it has not
  // had the activation back yet.
  bool reframing_ = false;
  bool ModalOverWindow() const;
  void LeaveYieldedElement(QWidget* active);
};

// The platform's key code of a Qt key (letters and digits as their upper-case
// characters); 0 for a key without one.
std::uint16_t VirtualKeyOf(int qtKey);
// The TShiftKey bits of Qt's modifiers and mouse buttons.
std::uint8_t ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

}  // namespace qv
