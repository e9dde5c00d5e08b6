// The element window on the screen.
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/element_clipboard_menu.h"
#include "element_window/forms/media_menu.h"

#include "element_window/forms/background_painter.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/title_editor.h"

#include <QPointer>
#include <QApplication>
#include <tuple>
#include <utility>
#include <QBoxLayout>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QElapsedTimer>
#include <QPalette>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "element_window/element_command_windows.h"
#include "element_window/forms/element_tests_qt.h"
#include "element_window/forms/html_view_keys.h"
#include "element_window/html_view.h"
#include "element_window/forms/reading_menu.h"
#include "element_window/forms/text_menu.h"
#include "element_window/text_commands.h"
#include "element_window/translation.h"
#include "element_window/reading.h"
#include "element_window/references.h"
#include "element_window/forms/repetition_history_form.h"
#include "foundation/access_mode.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/progress_window.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/toolbar_overflow.h"
#include "registries/component_data.h"
#include "element_window/element_search_commands.h"
#include "element_window/template_window.h"
#include "foundation/help_topics.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// A command of the main form, when the program installed them.
void RunMainCommand(TElWind& w, TMainFormCommand command) {
  if (w.Services().mainCommand) w.Services().mainCommand(command);
}

constexpr const char* kPageNames[] = {"Display", "Show Answer", "Grade", "Next Repetition"};

// The component a widget stands for: its own number or that of the nearest widget above
// it that carries one; 0 for the paint box and anything else.
int ComponentOf(QObject* object, QWidget* paintBox) {
  for (QObject* o = object; o && o != paintBox; o = o->parent()) {
    const QVariant n = o->property(kComponentProperty);
    if (n.isValid()) return n.toInt();
  }
  return 0;
}

bool IsOnPaintBox(QObject* object, QWidget* paintBox) {
  for (QObject* o = object; o; o = o->parent())
    if (o == paintBox) return true;
  return false;
}

}  // namespace

TElWindForm::TElWindForm(TDatabase& db, QWidget* parent) : TElWindForm(db, parent, false) {}

TElWindForm* TElWindForm::CreateTemplateWindow(TDatabase& db, QWidget* parent) {
  return new TElWindForm(db, parent, true);
}

TTemplateElWind* TElWindForm::TemplateCore() const {
  return templateWindow_ ? static_cast<TTemplateElWind*>(core_.get()) : nullptr;
}

bool TElWindForm::EditTemplate(std::int32_t member) {
  bool loaded = false;
  if (TTemplateElWind* core = TemplateCore()) Run([&] { loaded = core->EditTemplate(member); });
  return loaded;
}

TElWindForm::TElWindForm(TDatabase& db, QWidget* parent, bool templateWindow)
    : QWidget(parent), templateWindow_(templateWindow) {
  setProperty(kHelpContextProperty, 18);
  // The window the activation goes to (the application's active window is still the old
  // one while the signal comes).
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
    QWidget* active = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (focus != nullptr && top->windowHandle() == focus) active = top;
    LeaveYieldedElement(active);
  });
  setObjectName(templateWindow ? "TemplateElWind" : "ElWind");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  BuildNavigationBar();
  layout->addWidget(navigationBar_);

  scrollBox_ = new QScrollArea(this);
  scrollBox_->setObjectName("ScrollBox1");
  scrollBox_->setWidgetResizable(false);
  scrollBox_->setFrameShape(QFrame::NoFrame);
  paintBox_ = new QWidget;
  paintBox_->setObjectName("PaintBox1");
  paintBox_->setAutoFillBackground(true);
  paintBox_->setMouseTracking(true);
  paintBox_->installEventFilter(this);
  paintBox_->setAcceptDrops(true);
  if (!templateWindow_) InstallComponentCommandWindows();
  scrollBox_->setWidget(paintBox_);
  scrollBox_->viewport()->installEventFilter(this);
  layout->addWidget(scrollBox_, 1);

  // The selection shadow lies under the components.
  shadow_ = new QWidget(paintBox_);
  shadow_->setObjectName("Shadow");
  shadow_->setAutoFillBackground(true);
  QPalette shadowPalette = shadow_->palette();
  shadowPalette.setColor(QPalette::Window, shadowPalette.color(QPalette::Dark));
  shadow_->setPalette(shadowPalette);
  shadow_->installEventFilter(this);
  shadow_->hide();

  spellResult_ = new QPlainTextEdit(this);
  spellResult_->setObjectName("SpellResult");
  spellResult_->setReadOnly(true);
  spellResult_->setMaximumHeight(80);
  spellResult_->hide();
  layout->addWidget(spellResult_);

  BuildLearningBar();
  layout->addWidget(bottomNotebook_);
  // The window hears the keys of its bars first.
  for (QWidget* child : findChildren<QWidget*>())
    if (!IsOnPaintBox(child, paintBox_)) child->installEventFilter(this);

  events_.editorMoved = [this](int n) { EditorMoved(n); };
  events_.editorMoving = [this](int n) {
    if (core_) core_->Components().EditorMoving(n);
  };
  events_.editorMouseDown = [this](int n, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers) {
    MouseDown(n, button, at, modifiers);
  };
  events_.htmlEditorMouseDown = [this](int n, const QMouseEvent* mouse, QPoint at) {
    auto* html = core_ ? dynamic_cast<TQtHtmlControl*>(AsQtControl(core_->Components().Control(n))) : nullptr;
    if (!html) {
      MouseDown(n, mouse->button(), at, mouse->modifiers());
      return true;
    }
    const bool menu = mouse->button() == Qt::RightButton && html->ComponentMenuTakesRightClick();
    HtmlMouseDown(n, *html, mouse, at);
    return menu;
  };
  events_.editorMouseMove = [this](int n, QPoint at, Qt::KeyboardModifiers modifiers) {
    MouseMove(n, at, Qt::NoButton, modifiers);
  };
  events_.mouseFilter = this;
  events_.htmlKey = [this](int n, QKeyEvent* event, bool editing) { return HtmlKey(n, event, editing); };
  // While an edited HTML text holds the keys the learning bar has no default button:
  // Enter is the text's.
  events_.htmlKeyHook = [this](int, bool on) {
    htmlKeysHooked_ = on;
    for (TElWindButton b : {TElWindButton::Learn, TElWindButton::ShowAnswer, TElWindButton::Pass,
                            TElWindButton::NextRepetition})
      if (auto* button = qobject_cast<QPushButton*>(buttons_[b].data())) button->setDefault(!on);
  };
  events_.editorKey = [this](int n, QKeyEvent* event) { return EditorKey(n, event); };
  events_.internalLink = [this](const std::string& target) { return Core().FollowInternalLink(target); };
  events_.beep = [this] { Beep(false); };
  events_.playerPanel = PlayerPanelHooks(*this);
  factory_ = std::make_unique<TQtComponentControlFactory>(paintBox_.data(), &events_);
  if (!templateWindow_) previousFactory_ = InstallComponentControlFactory(factory_.get());

  SetScrollBoxColor(kSystemButtonFace);
  resize(800, 600);
  if (templateWindow_)
    core_ = std::make_unique<TTemplateElWind>(db, *this);
  else
    core_ = std::make_unique<TElWind>(db, *this);
  // The window's components are made by its own factory, on its own paint box.
  core_->Components().SetControlFactory(factory_.get());
  InstallElementClipboard(*core_);
  InstallMediaWindows(*this);
  // Entering an element closes the dialogs of the one shown before: its repetition
  // history, the translation editor and the title editor (without saving).
  core_->Services().closeElementDialogs = [this] {
    if (TRepHistoryForm* window = RepetitionHistoryWindow()) window->close();
    core_->HideTranslationWindow();
    CloseTitleEditor();
  };
  core_->Services().markMail = [this](int) { MarkMail(*core_, MailState().reference); };
  core_->CommandWindows().showRepetitionHistory = [this] {
    const std::int32_t n = core_->DisplayedElement();
    ShowRepetitionHistory(core_->Database(), n, [this, n] { core_->DeleteRepetitionHistory(n); }, this);
  };
  // Esc closes the history window first, when it is open.
  core_->Services().closeRepetitionHistory = [] {
    TRepHistoryForm* window = RepetitionHistoryWindow();
    if (window == nullptr) return false;
    window->close();
    return true;
  };
  core_->CommandWindows().openTitleEditor = [this](const std::u16string& title) {
    if (core_->DisplayedElement() != 0) OpenTitleEditor(*this, core_->DisplayedElement(), title);
  };
  // Ctrl+Ins copies the texts of all components.
  core_->Services().copyAllTexts = [this] { CopyTextsToClipboard(*core_, false); };
  // Esc removes the text selections of the components shown.
  core_->Services().removeTextSelections = [this] {
    bool removed = false;
    TComponentWindows& components = core_->Components();
    for (int n = 1; n <= components.GetComponentNo(); ++n) {
      TComponentControl* control = components.Control(n);
      if (control == nullptr) continue;
      int start = 0;
      int length = 0;
      control->TextSelection(start, length);
      if (length > 0) {
        control->SetTextSelection(start + length, 0);
        removed = true;
      }
      if (control->HtmlHasSelection() && control->HtmlSelection(start, length)) {
        control->SetHtmlSelection(start + length, 0);
        removed = true;
      }
    }
    return removed;
  };
  InstallElementTests(*this);
  InstallTextCommands(*this);
  InstallReadingCommands(*this);
  if (!templateWindow_) InstallTemplateKeys(*this);
  if (templateWindow_) {
    // The window's keys work while the focus is inside it; the window around it keeps
    // its own keys.
    for (QAction* action : actions()) action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
}

TElWindForm::~TElWindForm() {
  // The core frees the components' widgets while the window is still whole.
  core_.reset();
  posted_.clear();
  if (!templateWindow_) InstallComponentControlFactory(previousFactory_);
  while (hourglass_ > 0) {
    --hourglass_;
    QApplication::restoreOverrideCursor();
  }
}

// ---- Building the window ---------------------------------------------------------------------------

void TElWindForm::BuildNavigationBar() {
  navigationBar_ = new QToolBar(this);
  navigationBar_->setObjectName("NavigationBar");
  using B = TElWindButton;
  auto add = [this](B id, const char* name, const QString& caption, const QString& hint) {
    auto* button = new QToolButton(navigationBar_);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    navigationActions_[id] = navigationBar_->addWidget(button);
    buttons_[id] = button;
    return button;
  };
  auto on = [this](QToolButton* button, auto handler) {
    connect(button, &QToolButton::clicked, this, [this, handler] { Run([&] { handler(*core_); }); });
  };
  on(add(B::ContentsButton, "ContentsButton", "Contents", "View or modify the knowledge tree (Alt+C)"),
     [](TElWind& w) { w.ContentsClick(); });
  // Search runs Find elements; at Professional it also drops down the search menu.
  on(add(B::SearchButton, "SearchButton", "&Search", QString()), [](TElWind& w) { RunMainCommand(w, TMainFormCommand::FindElements); });
  BuildSearchMenu();
  // The history buttons step as Alt+Left and Alt+Right do, once the click has ended: the
  // button clicked may be turned off by the step, and an edited text's view gives way to
  // the element shown only after the click.
  on(add(B::BackButton, "BackButton", "<", "Go to the previously visited element (Alt+Left)"),
     [this](TElWind& w) { Post(UM_GOBACK, w.DisplayedElement()); });
  on(add(B::ForwardButton, "ForwardButton", ">", "Backtrack the steps of revisited elements (Alt+Right)"),
     [this](TElWind& w) { Post(UM_GOFORWARD, w.DisplayedElement()); });
  on(add(B::HistoryButton, "HistoryButton", "History", QString()), [](TElWind& w) { w.HistoryButtonClick(); });
  navigationBar_->addSeparator();
  struct {
    B id;
    const char* name;
    const char* caption;
    TNavigationMove move;
  } const moves[] = {{B::HomeB, "HomeB", "First", TNavigationMove::First},
                     {B::PElementB, "PElementB", "Previous", TNavigationMove::Previous},
                     {B::ParentB, "ParentB", "Parent", TNavigationMove::Parent},
                     {B::NElementB, "NElementB", "Next", TNavigationMove::Next},
                     {B::EndB, "EndB", "Last", TNavigationMove::Last}};
  for (const auto& m : moves) {
    const TNavigationMove move = m.move;
    on(add(m.id, m.name, m.caption, QString()), [move](TElWind& w) { w.NavigationButtonClick(move); });
  }
  navigationBar_->addSeparator();
  for (auto [id, name, caption, hint] :
       {std::tuple{B::InstantTranslation, "InstantTranslation", "Translate",
                   "Translate texts when mouse is moved over the component (Alt+U)"},
        std::tuple{B::InstantTranscription, "InstantTranscription", "Transcribe",
                   "Replace texts with phonetic transcription when the mouse is moved over the component (Alt+Y)"}}) {
    QToolButton* button = add(id, name, caption, hint);
    button->setCheckable(true);
    const bool translation = id == B::InstantTranslation;
    connect(button, &QToolButton::clicked, this, [this, translation](bool down) {
      Run([&] {
        if (translation) core_->Translation().InstantTranslationClick(down);
        else core_->Translation().InstantTranscriptionClick(down);
      });
    });
  }
  QToolButton* synch = add(B::SynchButton, "SynchButton", "Synch", "Synchronize Contents window with the displayed element");
  synch->setCheckable(true);
  synch->setChecked(true);
  connect(synch, &QToolButton::clicked, this, [this](bool down) { Run([&] { core_->SynchButtonClick(down); }); });
  on(add(B::Hyperlink, "HyperlinkBtn", "Source", QString()), [](TElWind& w) {
    GoToSourceArticle(w, (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) ==
                             (Qt::ControlModifier | Qt::ShiftModifier));
  });
  on(add(B::PasteArticle, "PasteArticle", "Paste article", QString()), [](TElWind& w) { w.PasteArticleClick(); });
  on(add(B::ExtractButton, "ExtractButton", "Extract", QString()), [](TElWind& w) { ExtractSelection(w, 0, true, false); });
  on(add(B::ClozeButton, "ClozeButton", "Cloze", QString()), [](TElWind& w) { ClozeSelection(w, true, false); });
  on(add(B::MailButton, "MailButton", "Mail", QString()), [](TElWind& w) { SendElementMail(w, 0); });
  on(add(B::FindBtn, "FindBtn", "Find", "Find text in the displayed article"), [](TElWind& w) { FindTextInArticle(w); });
  // The Next button's pop-up menu names the kinds of "next"; the button always walks the
  // tree order, and the items carry no command.
  auto* nextMenu = new QMenu(this);
  nextMenu->setObjectName("NextPopup");
  for (const char* caption : {"Next &topic", "Next &element", "Next element &number", "Next &pending element"})
    nextMenu->addAction(QString::fromLatin1(caption));
  auto* next = qobject_cast<QToolButton*>(buttons_[B::NElementB].data());
  next->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(next, &QWidget::customContextMenuRequested, this,
          [next, nextMenu](const QPoint& at) { nextMenu->popup(next->mapToGlobal(at)); });
  InstallToolBarOverflow(navigationBar_);
}

void TElWindForm::BuildSearchMenu() {
  searchMenu_ = new QMenu(this);
  searchMenu_->setObjectName("SearchMenu");
  // The window's core exists once the menu is used, not yet while it is built.
  auto on = [this](std::function<void(TElWind&)> run) {
    return [this, run] { Run([&] { run(*core_); }); };
  };
  AddItem(searchMenu_, "MIFindElements", QStringLiteral("&Find elements"), "Ctrl+F",
          on([](TElWind& w) { RunMainCommand(w, TMainFormCommand::FindElements); }));
  AddItem(searchMenu_, "MISearchTextRegistry", QStringLiteral("Search text registry"), "Ctrl+Alt+X",
          on([](TElWind& w) { RunMainCommand(w, TMainFormCommand::TextRegistry); }));
  QAction* findString =
      AddItem(searchMenu_, "MIFindString", QStringLiteral("Find &string"), "F3", on([](TElWind& w) { SearchClick(w); }));
  AddItem(searchMenu_, "MIFindWord", QStringLiteral("Find &word"), "",
          on([](TElWind& w) { RunMainCommand(w, TMainFormCommand::FindWord); }));
  // On opening: Find string needs a current component.
  connect(searchMenu_, &QMenu::aboutToShow, this,
          [this, findString] { findString->setEnabled(core_ && core_->Components().HasCurrentComponent()); });
}

void TElWindForm::SetSearchDropDown(bool dropDown) {
  auto* search = qobject_cast<QToolButton*>(Button(TElWindButton::SearchButton));
  if (!search) return;
  search->setMenu(dropDown ? searchMenu_.data() : nullptr);
  search->setPopupMode(dropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

QPushButton* TElWindForm::AddButton(QWidget* page, TElWindButton button, const char* name, const QString& caption,
                                    const QString& hint) {
  auto* b = new QPushButton(caption, page);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setAutoDefault(false);
  page->layout()->addWidget(b);
  buttons_[button] = b;
  return b;
}

void TElWindForm::BuildLearningBar() {
  bottomNotebook_ = new QStackedWidget(this);
  bottomNotebook_->setObjectName("BottomNotebook");
  for (int i = 0; i < 4; ++i) {
    auto* page = new QWidget(bottomNotebook_);
    page->setObjectName(kPageNames[i]);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(4, 4, 4, 4);
    pages_[i] = page;
    bottomNotebook_->addWidget(page);
  }
  using B = TElWindButton;
  QWidget* display = pages_[0];
  AddButton(display, B::Learn, "Learn", "Learn", "Review and learn (Ctrl+L)");
  AddButton(display, B::AddNew, "AddNew", "Add new", QString());
  AddButton(display, B::Commit, "Commit", "Re&member", QString());
  AddButton(display, B::ResetButton, "ResetButton", "Fo&rget", QString());
  AddButton(display, B::Dismiss, "Dismiss", "&Dismiss", QString());
  topicStatus_ = new QLabel(display);
  topicStatus_->setObjectName("TopicStatus");
  topicStatus_->setFrameShape(QFrame::Panel);
  topicStatus_->setFrameShadow(QFrame::Sunken);
  topicStatus_->setMinimumWidth(120);
  display->layout()->addWidget(topicStatus_);
  static_cast<QHBoxLayout*>(display->layout())->addStretch(1);

  QWidget* showAnswer = pages_[1];
  AddButton(showAnswer, B::ShowAnswer, "ShowAnswer", "Show Answer", "Display the answer (e.g. press Enter)");
  AddButton(showAnswer, B::ShowAnswerCancel, "ShowAnswerCancel", "Cancel", "Cancel the repetition");
  static_cast<QHBoxLayout*>(showAnswer->layout())->addStretch(1);

  QWidget* grade = pages_[2];
  AddButton(grade, B::Bright, "Bright", "Bright", "5");
  AddButton(grade, B::Good, "Good", "Good", "4");
  AddButton(grade, B::Pass, "Pass", "Pass", "3");
  AddButton(grade, B::Fail, "Fail", "Fail", "2");
  AddButton(grade, B::Bad, "Bad", "Bad", "1");
  AddButton(grade, B::Null, "Null", "Null", "0");
  AddButton(grade, B::CancelAtGrade, "CancelAtGrade", "Cancel", "Back to the question (Esc)");
  static_cast<QHBoxLayout*>(grade->layout())->addStretch(1);

  QWidget* next = pages_[3];
  AddButton(next, B::NextRepetition, "NextRepetition", "Next Repetition", QString());
  AddButton(next, B::StopButton, "StopButton", "Stop", "Stop learning (Esc)(current repetition will be executed)");
  AddButton(next, B::RepetitionCancel, "RepetitionCancel", "Cancel", "Cancel repetition (Alt+G)");
  gradeCombo_ = new QComboBox(next);
  gradeCombo_->setObjectName("GradeCombo");
  gradeCombo_->addItems({"Bright", "Good", "Pass", "Fail", "Bad", "Null"});
  next->layout()->addWidget(gradeCombo_);
  datePanel_ = new QLabel(next);
  datePanel_->setObjectName("DatePanel");
  datePanel_->setToolTip("Date of the next repetition of the current element");
  datePanel_->setFrameShape(QFrame::Panel);
  datePanel_->setFrameShadow(QFrame::Sunken);
  next->layout()->addWidget(datePanel_);
  static_cast<QHBoxLayout*>(next->layout())->addStretch(1);
  // The default button of each page.
  for (B b : {B::Learn, B::ShowAnswer, B::Pass, B::NextRepetition})
    if (auto* button = qobject_cast<QPushButton*>(buttons_[b].data())) button->setDefault(true);

  auto on = [this](B button, auto handler) {
    connect(buttons_[button].data(), &QAbstractButton::clicked, this, [this, handler] { Run([&] { handler(*core_); }); });
  };
  on(B::Learn, [](TElWind& w) { w.LearnClick(); });
  on(B::AddNew, [](TElWind& w) { w.AddNewClick(); });
  on(B::Commit, [](TElWind& w) { w.CommitClick(); });
  on(B::ResetButton, [](TElWind& w) { w.ResetButtonClick(); });
  on(B::Dismiss, [](TElWind& w) { w.DismissClick(); });
  on(B::ShowAnswer, [](TElWind& w) { w.ShowAnswerClick(); });
  on(B::ShowAnswerCancel, [](TElWind& w) { w.ShowAnswerCancelClick(); });
  on(B::Bright, [](TElWind& w) { w.GradeClick(5); });
  on(B::Good, [](TElWind& w) { w.GradeClick(4); });
  on(B::Pass, [](TElWind& w) { w.GradeClick(3); });
  on(B::Fail, [](TElWind& w) { w.GradeClick(2); });
  on(B::Bad, [](TElWind& w) { w.GradeClick(1); });
  on(B::Null, [](TElWind& w) { w.GradeClick(0); });
  on(B::CancelAtGrade, [](TElWind& w) { w.CancelAtGradeClick(); });
  on(B::NextRepetition, [](TElWind& w) { w.NextRepetitionClick(); });
  on(B::StopButton, [](TElWind& w) { w.StopButtonClick(); });
  on(B::RepetitionCancel, [](TElWind& w) { w.RepetitionCancelClick(); });
  // "activated" comes also when the same grade is chosen again: the outcome is computed
  // afresh either way.
  connect(gradeCombo_.data(), &QComboBox::activated, this, [this](int index) {
    Run([&] { core_->GradeComboChange(index); });
  });
}

template <typename F>
void TElWindForm::Run(F&& handler) {
  if (!core_) return;
  handler();
  FitPaintBox();
}

QAbstractButton* TElWindForm::Button(TElWindButton button) const {
  auto it = buttons_.find(button);
  return it == buttons_.end() ? nullptr : it->second.data();
}

QWidget* TElWindForm::ComponentWidget(int n) const {
  if (!core_ || n < 1 || n > core_->Components().GetComponentNo()) return nullptr;
  TQtComponentControl* control = AsQtControl(core_->Components().Control(n));
  return control ? control->Widget() : nullptr;
}

void TElWindForm::FitPaintBox() {
  if (!paintBox_ || !scrollBox_) return;
  QRect area(QPoint(0, 0), scrollBox_->viewport()->size());
  for (QWidget* child : paintBox_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!child->isHidden() && child != shadow_) area = area.united(child->geometry());
  paintBox_->resize(area.right() + 1, area.bottom() + 1);
}

void TElWindForm::EditorMoved(int n) {
  if (!core_) return;
  // The move ended (mouse released): the stored rectangle follows the editor and is on
  // disk at once; nothing is stored when it did not really move.
  core_->Components().EditorMoveEnded(n);
  FitPaintBox();
}

// ---- Keys and mouse ------------------------------------------------------------------------------------------

std::uint16_t VirtualKeyOf(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<std::uint16_t>(key);  // the same codes as the characters
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<std::uint16_t>(0x70 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

std::uint8_t ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  std::uint8_t shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= skShift;
  if (modifiers & Qt::AltModifier) shift |= skAlt;
  if (modifiers & Qt::ControlModifier) shift |= skCtrl;
  if (buttons & Qt::LeftButton) shift |= skLeftButton;
  return shift;
}

namespace {

TMouseButton MouseButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

// Widgets where the user types: the keys there are theirs, but for Esc and the keys held
// with Ctrl or Alt.
bool TakesTyping(QObject* object) {
  return qobject_cast<QLineEdit*>(object) || qobject_cast<QPlainTextEdit*>(object) ||
         qobject_cast<QTextEdit*>(object) || qobject_cast<QComboBox*>(object) ||
         (object && object->inherits("QWebEngineView"));
}

// A widget inside an editor window: the editor passes its mouse on itself.
bool InEditor(QObject* object) {
  for (QObject* o = object; o; o = o->parent())
    if (o->objectName().startsWith("ComponentEditor")) return true;
  return false;
}

}  // namespace

bool TElWindForm::PassKey(QKeyEvent* event) {
  if (!core_) return false;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  std::uint16_t key = VirtualKeyOf(event->key());
  if ((event->modifiers() & Qt::KeypadModifier) && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9)
    key = static_cast<std::uint16_t>(0x60 + (event->key() - Qt::Key_0));  // the number pad's own codes
  if (key == 0) return false;
  bool taken = false;
  Run([&] { taken = core_->KeyDown(key, ShiftOf(modifiers)) || core_->MenuKeyDown(key, ShiftOf(modifiers)); });
  if (taken) return true;
  // The keys of the window's menu commands and of its buttons.
  const int k = event->key();
  if (k == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    EscapeProcedure();
    return true;
  }
  if (k == Qt::Key_G && modifiers == Qt::AltModifier) {
    Run([&] { core_->InvCancelGradeClick(); });  // Inv: Cancel grade (Alt+G)
    return true;
  }
  if (k == Qt::Key_E && modifiers == Qt::ControlModifier) {
    Run([&] { core_->MIEditingmodeClick(); });  // Editing mode (Ctrl+E)
    return true;
  }
  if ((k == Qt::Key_Return || k == Qt::Key_Enter) && modifiers == Qt::NoModifier && bottomNotebook_ &&
      !bottomNotebook_->isHidden()) {
    // Enter presses the button that has the focus, else the default button of the page.
    QWidget* page = bottomNotebook_->currentWidget();
    QPushButton* pressed = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (!pressed || pressed->parentWidget() != page) {
      pressed = nullptr;
      for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->isDefault()) pressed = b;
    }
    if (pressed && pressed->isEnabled() && !pressed->isHidden()) {
      pressed->click();
      return true;
    }
  }
  return false;
}

void TElWindForm::EscapeProcedure() {
  if (!core_) return;
  // An open title editor is quit first, its title unsaved: that is all this Esc does.
  if (!CloseTitleEditor()) Run([&] { core_->ExecuteEscProcedure(); });  // Presentation (Esc)
}

bool TElWindForm::HtmlKey(int n, QKeyEvent* event, bool editing) {
  if (!core_) return false;
  if (!editing) return PassKey(event);
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int k = event->key();
  const std::int32_t element = core_->DisplayedElement();
  auto post = [&](TElWindMessage message) {
    PostMessage(message, n, element);
    return true;
  };
  if ((k == Qt::Key_Tab || k == Qt::Key_Backtab) && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
    // As in the editors' memos: on to the next component.
    if (k == Qt::Key_Tab && modifiers == Qt::NoModifier) return post(UM_SELECTNEXTCOMPONENT);
    Run([&] { core_->ShiftTab1Click(); });
    return true;
  }
  if (k == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    if (!CloseTitleEditor()) Run([&] { core_->ExecuteEscProcedure(); });
    return true;
  }
  if ((k == Qt::Key_Return || k == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
    // With text selected Enter ends the editing and acts on the window; without, it is a
    // line break in the text. The component leaves editing as at Esc, what was typed
    // stored: the window and the view agree that it is shown, so the next click starts
    // editing again with the caret at the click.
    TQtComponentControl* view = AsQtControl(core_->Components().Control(n));
    if (!view || !view->HtmlHasSelection()) return false;
    bool left = false;
    Run([&] { left = core_->LeaveComponentEditing(n); });
    if (!left)
      if (TQtComponentControl* still = AsQtControl(core_->Components().Control(n))) still->SetHtmlEditing(false);
    PassKey(event);
    return true;
  }
  if (modifiers == Qt::AltModifier && k == Qt::Key_Left) return post(UM_GOBACK);
  if (modifiers == Qt::AltModifier && k == Qt::Key_Right) return post(UM_GOFORWARD);
  if (modifiers == Qt::ControlModifier && k == Qt::Key_L) return post(UM_STARTLEARNING);
  if (modifiers == Qt::ControlModifier && k == Qt::Key_Up) return post(UM_GOTOPARENT);
  if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && k == Qt::Key_J) return post(UM_LATERTODAY);
  if (modifiers == Qt::ControlModifier && k == Qt::Key_E) {
    Run([&] { core_->MIEditingmodeClick(); });
    return true;
  }
  // The element menu's own keys (Go to, Contents, Ancestor, Browse branch) are the
  // window's, not the text's.
  if (const std::uint16_t key = VirtualKeyOf(k); key != 0 && (modifiers & (Qt::AltModifier | Qt::ControlModifier))) {
    bool taken = false;
    Run([&] { taken = core_->MenuKeyDown(key, ShiftOf(modifiers)); });
    if (taken) return true;
  }
  return HtmlEditingKey(*this, n, event);
}

bool TElWindForm::EditorKey(int n, QKeyEvent* event) {
  if (!core_) return false;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int k = event->key();
  if (k == Qt::Key_Tab && modifiers == Qt::NoModifier) {
    // On to the next component, rather than a tab in the text.
    PostMessage(UM_SELECTNEXTCOMPONENT, n, core_->DisplayedElement());
    return true;
  }
  if ((k == Qt::Key_C || k == Qt::Key_X) && modifiers == Qt::ControlModifier) {
    // The window's Copy and Cut, not the edit's own: with nothing selected they take the
    // component's whole text.
    Run([&] {
      core_->StoreCurrentComponent(static_cast<std::uint8_t>(n));
      if (k == Qt::Key_C)
        CopyComponentText(*core_);
      else
        CutComponentText(*core_);
    });
    return true;
  }
  auto* plain = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
  auto* rich = qobject_cast<QTextEdit*>(QApplication::focusWidget());
  if (k == Qt::Key_Backspace && modifiers == Qt::AltModifier && plain) {
    plain->undo();
    return true;
  }
  if ((k == Qt::Key_Return || k == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
    // Over a selection Enter inserts nothing and goes to the window (it answers, shows
    // the answer or goes on); without one it is a line break.
    const bool selected = plain ? plain->textCursor().hasSelection() : rich && rich->textCursor().hasSelection();
    if (!selected) return false;
    QPointer<TElWindForm> self(this);
    QTimer::singleShot(0, this, [self, k] {
      if (!self) return;
      QKeyEvent enter(QEvent::KeyPress, k, Qt::NoModifier);
      self->PassKey(&enter);
    });
    return true;
  }
  return false;
}

void TElWindForm::keyPressEvent(QKeyEvent* event) {
  // The HTML engine hands back the keys it did not use; the window heard them already
  // when they were pressed in the view.
  for (QObject* o = QApplication::focusWidget(); o && o != this; o = o->parent())
    if (o->inherits("QWebEngineView")) {
      event->ignore();
      return;
    }
  if (PassKey(event)) return;
  QWidget::keyPressEvent(event);
}

void TElWindForm::MouseDown(int n, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers) {
  if (!core_) return;
  Run([&] { core_->FormMouseDown(n, MouseButtonOf(button), at.x(), at.y(), ShiftOf(modifiers, button)); });
}

void TElWindForm::MouseMove(int n, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  if (!core_ || n == 0) return;  // only components hear the mouse move
  core_->FormMouseMove(n, at.x(), at.y(), ShiftOf(modifiers, buttons));
}

bool TElWindForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The client area changes also when a scroll bar comes or goes, which the scroll box
  // decides once the paint box has its size: the components of a first display were
  // placed before that.
  if (type == QEvent::Resize && scrollBox_ && watched == scrollBox_->viewport()) FollowClientSize();
  if (HandleComponentDrop(*this, watched, event)) return true;
  if (type == QEvent::FocusIn) RichTextFocused(watched);
  if (type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys in an HTML view come through the view's own watch (HtmlKey); the engine hands
    // back those it did not use to the widgets around the view, which the window heard
    // already when they were pressed.
    for (QObject* o = watched; o; o = o->parent())
      if (o->inherits("QWebEngineView")) return false;
    for (QObject* o = QApplication::focusWidget(); o; o = o->parent())
      if (o->inherits("QWebEngineView")) return false;
    // The Cancel buttons of "Show Answer" and "Next Repetition" and Stop keep their keys.
    const bool ownKeys = watched == Button(TElWindButton::ShowAnswerCancel) ||
                         watched == Button(TElWindButton::RepetitionCancel) ||
                         watched == Button(TElWindButton::StopButton);
    // A rich text being edited on the canvas keeps Tab and Enter for the window, as the
    // memos of the editor windows do.
    if (qobject_cast<QTextEdit*>(watched) && paintBox_ && IsOnPaintBox(watched, paintBox_)) {
      const int n = ComponentOf(watched, paintBox_);
      if (n > 0 && n <= Components().GetComponentNo() && Components().GetType(n) == ctRTF && EditorKey(n, key))
        return true;
    }
    const bool typing = TakesTyping(watched) && key->key() != Qt::Key_Escape &&
                        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (ownKeys) {
      if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
      static_cast<QAbstractButton*>(watched)->click();
      return true;
    }
    if (!typing && watched != this && PassKey(key)) return true;
    return QWidget::eventFilter(watched, event);
  }
  if (StartPendingDrag(event)) return true;
  if (type == QEvent::MouseButtonDblClick && watched == datePanel_) {
    Run([&] { core_->DatePanelDblClick(); });
    return true;
  }
  if ((type != QEvent::MouseButtonPress && type != QEvent::MouseMove) || !paintBox_ || !scrollBox_)
    return QWidget::eventFilter(watched, event);
  QObject* target = watched == scrollBox_->viewport() ? paintBox_.data() : watched;
  auto* widget = qobject_cast<QWidget*>(target);
  if (!widget || !IsOnPaintBox(widget, paintBox_) || InEditor(widget)) return QWidget::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  // The point relative to the component's own control (or the paint box); the shadow
  // passes its clicks on as clicks on the paint box.
  int n = widget == shadow_ ? 0 : ComponentOf(widget, paintBox_);
  QWidget* origin = paintBox_;
  if (n > 0) {
    origin = ComponentWidget(n);
    if (!origin) origin = widget;
  }
  const QPoint at = widget->mapTo(origin == widget ? widget : origin, mouse->position().toPoint());
  if (type == QEvent::MouseMove) {
    MouseMove(n, at, mouse->buttons(), mouse->modifiers());
    return QWidget::eventFilter(watched, event);
  }
  // A press on an HTML view reaches the window as the view's state asks.
  if (n > 0)
    if (auto* html = dynamic_cast<TQtHtmlControl*>(AsQtControl(core_->Components().Control(n))))
      return HtmlMouseDown(n, *html, mouse, at);
  // Presses on what takes no input of its own end here, so that the paint box under a
  // label does not hear them a second time; so does a right press on a component (a
  // button passes it on to its parent, which would open the element menu as well).
  const bool passive = widget == paintBox_ || widget == shadow_ || widget->focusPolicy() == Qt::NoFocus;
  MouseDown(n, mouse->button(), at, mouse->modifiers());
  return passive || (n > 0 && mouse->button() == Qt::RightButton);
}

// A rich text taking the focus while its component is shown (not edited) hands it to the
// learning bar's default button, so that Enter goes on with learning. It is looked at once
// the event that gave the focus is done: a click that edits the text on click keeps it.
void TElWindForm::RichTextFocused(QObject* watched) {
  if (!qobject_cast<QTextEdit*>(watched) || !paintBox_ || !IsOnPaintBox(watched, paintBox_)) return;
  const int n = ComponentOf(watched, paintBox_);
  QPointer<QWidget> edit(static_cast<QWidget*>(watched));
  QTimer::singleShot(0, this, [this, n, edit] {
    if (!core_ || !edit || !edit->hasFocus()) return;
    TComponentWindows& components = Components();
    if (n < 1 || n > components.GetComponentNo() || components.GetType(n) != ctRTF) return;
    if (components.GetComponentState(n) >= 2) Run([&] { core_->SetButtonFocus(); });
  });
}

void TElWindForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FollowClientSize();
}

void TElWindForm::FollowClientSize() {
  // Scaled components follow the scroll box's client size; OLE objects keep theirs.
  if (core_ && core_->ShowsComponents() && core_->Components().IsScaled()) {
    TComponentWindows& components = core_->Components();
    for (int n = 1; n <= components.GetComponentNo(); ++n) {
      if (components.GetType(n) == ctOLE) continue;
      if (components.HasDisplayControl(n)) components.PlaceControl(n);
      if (components.HasEditor(n)) components.PlaceEditor(n);
    }
  }
  FitPaintBox();
}

void TElWindForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !core_) return;
  if (isActiveWindow()) {
    // The activation coming back from a box or a progress box over the window: the element
    // was neither stored nor left, so it is not entered again (no reload, no jump to the
    // read-point). When something stored or changed the element meanwhile, it is.
    reframing_ = false;
    const bool yielded = std::exchange(yielded_, false);
    if (yielded && core_->Activated() && core_->DisplayedElement() == yieldedElement_) return;
    Run([&] { core_->ActivateElement(false); });
  } else if (qobject_cast<TProgressWindow*>(QApplication::activeWindow()) || core_->DeactivationLocked() ||
             ModalOverWindow() || reframing_) {
    // Showing a progress box, a question or any other modal dialog over the window, or
    // losing the activation while the window's deactivation lock is held, is no leaving of
    // the element: the command behind it works with the element window as it stands, and a
    // running script goes on.
    yielded_ = true;
    yieldedElement_ = core_->DisplayedElement();
  } else {
    core_->StoreElement();
  }
}

// A modal dialog of the program other than this window is open.
bool TElWindForm::ModalOverWindow() const {
  QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr && modal != window();
}

// When the activation goes from a box the window yielded to on to another of the program's
// windows, the element window is left as if it had lost the activation to that window.
void TElWindForm::LeaveYieldedElement(QWidget* active) {
  if (!yielded_ || !core_ || active == nullptr || active == window()) return;
  if (qobject_cast<TProgressWindow*>(active) || core_->DeactivationLocked() || ModalOverWindow() || reframing_)
    return;
  yielded_ = false;
  core_->StoreElement();
}

// ---- Posted messages ----------------------------------------------------------------------------------------------

void TElWindForm::Post(TElWindMessage message, std::int32_t element) { PostMessage(message, 0, element); }

void TElWindForm::PostMessage(TElWindMessage message, std::int32_t wParam, std::int32_t lParam) {
  posted_.push_back({message, wParam, lParam});
  // One delivery per message; a delivery that finds the queue emptied does nothing.
  QMetaObject::invokeMethod(this, [this] { DeliverOne(); }, Qt::QueuedConnection);
}

void TElWindForm::DeliverOne() {
  if (posted_.empty() || !core_) return;
  // While an HTML view waits for its document the message stays first in line; its
  // delivery is posted again when the wait ends.
  if (HoldPostedMessage([self = QPointer<TElWindForm>(this)] {
        if (self) QMetaObject::invokeMethod(self.data(), [form = self.data()] { form->DeliverOne(); }, Qt::QueuedConnection);
      }))
    return;
  const TPosted next = posted_.front();
  posted_.pop_front();
  Run([&] { core_->HandleMessage(next.message, next.wParam, next.lParam); });
}

void TElWindForm::ProcessPendingMessages() {
  // The messages waiting now; those their handlers post wait for their own turn.
  for (std::size_t waiting = posted_.size(); waiting > 0 && !posted_.empty() && core_; --waiting) DeliverOne();
}

int TElWindForm::RemovePendingMessages(TElWindMessage message) {
  const auto before = posted_.size();
  std::erase_if(posted_, [message](const TPosted& p) { return p.message == message; });
  return static_cast<int>(before - posted_.size());
}

// ---- The learning bar ----------------------------------------------------------------------------------------------

void TElWindForm::ShowPage(TLearningBarPage page) {
  if (bottomNotebook_) bottomNotebook_->setCurrentIndex(static_cast<int>(page));
}

void TElWindForm::SetPartVisible(TElWindPart part, bool visible) {
  QWidget* widget = nullptr;
  switch (part) {
    case TElWindPart::LearningBar: widget = bottomNotebook_; break;
    case TElWindPart::NavigationBar: widget = navigationBar_; break;
    case TElWindPart::TopicStatus: widget = topicStatus_; break;
    case TElWindPart::GradeCombo: widget = gradeCombo_; break;
    case TElWindPart::SpellResult: widget = spellResult_; break;
  }
  if (widget) widget->setHidden(!visible);
}

void TElWindForm::SetButtonEnabled(TElWindButton button, bool enabled) {
  QAbstractButton* b = Button(button);
  if (!b) return;
  // A tool bar's widget takes the enabled state of its action whenever the action
  // changes (shown or hidden): the action keeps the state too, so that showing the
  // button does not enable it.
  if (auto it = navigationActions_.find(button); it != navigationActions_.end() && it->second)
    it->second->setEnabled(enabled);
  b->setEnabled(enabled);
}

void TElWindForm::SetButtonHint(TElWindButton button, const std::string& hint) {
  // A hint may name a title or a source with every letter (UTF-8).
  if (QAbstractButton* b = Button(button)) b->setToolTip(PlainToolTip(ScreenTextToQString(hint)));
}

void TElWindForm::SetButtonVisible(TElWindButton button, bool visible) {
  QAbstractButton* b = Button(button);
  if (!b) return;
  if (withoutCommand_.count(button)) visible = false;
  // A tool bar shows and hides its widgets through their actions.
  if (auto it = navigationActions_.find(button); it != navigationActions_.end() && it->second) {
    it->second->setVisible(visible);
    return;
  }
  b->setHidden(!visible);
}

void TElWindForm::SetButtonDown(TElWindButton button, bool down) {
  if (QAbstractButton* b = Button(button); b && b->isCheckable()) {
    const QSignalBlocker quiet(b);
    b->setChecked(down);
  }
}

int TElWindForm::BarHeight(TElWindBar bar) {
  QWidget* widget = nullptr;
  switch (bar) {
    // The window is placed by its client area: the caption lies outside the rectangle.
    case TElWindBar::Caption:
      return 0;
    case TElWindBar::Menu:
      widget = findChild<QMenuBar*>("ElementMainMenu");
      break;
    case TElWindBar::NavigationBar:
      widget = navigationBar_;
      break;
    case TElWindBar::LearningBar:
      widget = bottomNotebook_;
      break;
  }
  return widget != nullptr && widget->isVisibleTo(this) ? widget->height() : 0;
}

// The main menu's bar the window carries while the main window is hidden (the program
// puts it there): hiding the navigation takes it away with the caption, and giving the
// navigation back returns it while the main window is hidden.
void TElWindForm::SetMainMenuShown(bool shown) {
  if (auto* bar = findChild<QMenuBar*>("ElementMainMenu")) bar->setVisible(shown);
}

void TElWindForm::SetCaptionBarShown(bool shown) {
  if (!isWindow()) return;
  const bool visible = isVisible();
  // The frame is made anew: while the window is away the desktop may give the activation
  // to another of the program's windows; that is no leaving of the element, and the
  // window takes the activation back.
  const bool active = visible && isActiveWindow();
  if (active) reframing_ = true;
  setWindowFlag(Qt::FramelessWindowHint, !shown);
  if (visible) show();
  if (active) activateWindow();
}

void TElWindForm::SetDefaultButton(TElWindButton button) {
  auto* chosen = qobject_cast<QPushButton*>(Button(button));
  if (!chosen) return;
  // None is while an edited HTML text holds the keys.
  for (QPushButton* other : chosen->parentWidget()->findChildren<QPushButton*>())
    other->setDefault(other == chosen && !htmlKeysHooked_);
}

bool TElWindForm::CanFocusButton(TElWindButton button) {
  QAbstractButton* b = Button(button);
  return b && bottomNotebook_ && !bottomNotebook_->isHidden() && b->parentWidget() == bottomNotebook_->currentWidget() &&
         b->isEnabled() && !b->isHidden();
}

void TElWindForm::FocusButton(TElWindButton button) {
  if (QAbstractButton* b = Button(button)) b->setFocus(Qt::OtherFocusReason);
}

void TElWindForm::SetRepetitionCancelCaption(const std::string& caption, const std::string& hint) {
  if (QAbstractButton* b = Button(TElWindButton::RepetitionCancel)) {
    b->setText(ToQString(caption));
    b->setToolTip(ToQString(hint));
  }
}

void TElWindForm::SetGradeComboIndex(int index) {
  if (!gradeCombo_ || index < 0 || index >= gradeCombo_->count()) return;
  const QSignalBlocker quiet(gradeCombo_.data());
  gradeCombo_->setCurrentIndex(index);
}

void TElWindForm::SetTopicStatus(const std::string& text) {
  if (topicStatus_) topicStatus_->setText(ToQString(text));
}

bool TElWindForm::TopicStatusIsRed() { return topicStatusRed_; }

// ---- Feedback ----------------------------------------------------------------------------------------------------------

void TElWindForm::Flash(int times, double pauseSeconds) {
  // The desktop shows an alert only on a window that is not active, and the graded window is
  // the active one: the learning bar flashes instead, in the highlight colour on every other
  // flash, and has its own colours back at the end.
  QWidget* bar = bottomNotebook_.data();
  const QPalette colours = bar ? bar->palette() : QPalette();
  const bool filled = bar && bar->autoFillBackground();
  const bool ownColours = bar && bar->testAttribute(Qt::WA_SetPalette);
  for (int i = 0; i < times; ++i) {
    ++flashes_;
    QApplication::alert(this, static_cast<int>(pauseSeconds * 1000));
    if (bar) {
      QPalette flash = colours;
      if (i % 2 == 0) flash.setColor(QPalette::Window, colours.color(QPalette::Highlight));
      bar->setPalette(flash);
      bar->setAutoFillBackground(i % 2 == 0 || filled);
    }
    // The pause keeps the window alive; the user's input waits.
    QElapsedTimer timer;
    timer.start();
    const qint64 pause = static_cast<qint64>(pauseSeconds * 1000);
    while (timer.elapsed() < pause)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, static_cast<int>(pause - timer.elapsed()));
  }
  if (bar) {
    // A bar that took its colours from the window takes them from it again.
    bar->setPalette(ownColours ? colours : QPalette());
    bar->setAutoFillBackground(filled);
  }
}

void TElWindForm::Beep(bool error) {
  // The error beep is told apart from the default one by sounding twice.
  QApplication::beep();
  if (error) QApplication::beep();
}

// ---- The window -----------------------------------------------------------------------------------------------------------

void TElWindForm::FreezeDrawing(bool frozen) {
  if (frozen) {
    if (frozen_++ == 0) setUpdatesEnabled(false);
    return;
  }
  if (frozen_ > 0 && --frozen_ == 0) {
    FitPaintBox();
    setUpdatesEnabled(true);
    // The whole window is drawn again once the change is over: controls taken away while
    // drawing was frozen (an HTML view among them) leave nothing of theirs behind.
    QTimer::singleShot(0, this, [this] {
      if (frozen_ == 0) repaint();
    });
  }
}

void TElWindForm::SetHourglass(bool on) {
  if (on) {
    if (hourglass_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (hourglass_ > 0 && --hourglass_ == 0) {
    QApplication::restoreOverrideCursor();
  }
}

void TElWindForm::SetCaption(const std::u16string& caption) {
  // A collection that cannot be written says so where the user looks: the window that
  // shows its elements (the commands that would write are not offered meanwhile).
  QString title = QString::fromStdU16String(caption);
  if (AccessMode() == amRead) title += title.isEmpty() ? QStringLiteral("(read-only)") : QStringLiteral(" (read-only)");
  // The desktop puts the program's name on a window without a title: a window that shows no
  // element keeps its title bar empty with a blank.
  setWindowTitle(title.isEmpty() ? QStringLiteral(" ") : title);
}

bool TElWindForm::IsActiveAndVisible() {
  return isVisible() && (isActiveWindow() || QApplication::activeWindow() == nullptr);
}

// The modal window counts from the moment it is shown, before the window manager has
// activated it: a jump to the read-point posted meanwhile must not move the selection that
// the command behind the window works on.
bool TElWindForm::MessageBoxOpen() { return QApplication::activeModalWidget() != nullptr; }

void TElWindForm::BringMessageBoxToFront() {
  if (QWidget* box = QApplication::activeModalWidget()) {
    box->raise();
    box->activateWindow();
  }
}

void TElWindForm::RestoreIfMinimized() {
  if (isMinimized()) showNormal();
}

void TElWindForm::BringToFront() {
  raise();
  activateWindow();
}

bool TElWindForm::FocusComponent(int n) {
  if (!core_ || n < 1 || n > core_->Components().GetComponentNo()) return false;
  TComponentWindows& components = core_->Components();
  QWidget* target = nullptr;
  if (components.GetComponentState(n) <= emDragging) {
    if (TComponentEditor* editor = components.Editor(n); editor && editor->IsVisible()) {
      TComponentControl* inner = editor->Memo() ? editor->Memo() : editor->Hosted();
      if (TQtComponentControl* qt = AsQtControl(inner)) target = qt->Widget();
    }
  } else if (TQtComponentControl* qt = AsQtControl(components.Control(n))) {
    target = qt->Widget();
  }
  if (!target || target->isHidden() || !target->isEnabled() || target->focusPolicy() == Qt::NoFocus) return false;
  target->setFocus(Qt::OtherFocusReason);
  return true;
}

// ---- The scroll box -------------------------------------------------------------------------------------------------------

int TElWindForm::PaintBoxWidth() { return scrollBox_ ? scrollBox_->viewport()->width() : 0; }

int TElWindForm::PaintBoxHeight() { return scrollBox_ ? scrollBox_->viewport()->height() : 0; }

// Scaled components are laid out in the scroll box's visible area.
int TElWindForm::ClientWidth() { return scrollBox_ ? scrollBox_->viewport()->width() : width(); }

int TElWindForm::ClientHeight() { return scrollBox_ ? scrollBox_->viewport()->height() : height(); }

void TElWindForm::SetScrollBoxColor(std::int32_t color) {
  scrollBoxColor_ = color;
  if (!paintBox_) return;
  QPalette palette = paintBox_->palette();
  const QColor back = ToQColor(color, palette);
  palette.setColor(QPalette::Window, back.isValid() ? back : QApplication::palette().color(QPalette::Button));
  paintBox_->setPalette(palette);
}

std::int32_t TElWindForm::ScrollBoxRgb() {
  return paintBox_ ? FromQColor(paintBox_->palette().color(QPalette::Window)) : scrollBoxColor_;
}

void TElWindForm::RepaintScrollBox() {
  if (paintBox_) paintBox_->update();
}

void TElWindForm::SetShadow(const TComponentRect& bounds, bool visible) {
  if (!shadow_) return;
  shadow_->setGeometry(bounds.Left, bounds.Top, bounds.Width < 0 ? 0 : bounds.Width, bounds.Height < 0 ? 0 : bounds.Height);
  shadow_->setVisible(visible);
  shadow_->lower();
}

// ---- The component menu ---------------------------------------------------------------------------------

void TElWindForm::KeepUntilReplaced(QMenu* menu) {
  for (QMenu* old : findChildren<QMenu*>(menu->objectName(), Qt::FindDirectChildrenOnly))
    if (old != menu && old->property("closed").toBool() && !old->isVisible()) old->deleteLater();
  connect(menu, &QMenu::aboutToHide, menu, [menu] { menu->setProperty("closed", true); });
}

QMenu* TElWindForm::BuildComponentMenu(int n) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ComponentMenu"));
  KeepUntilReplaced(menu);
  try {
    FillComponentMenu(menu, n);
  } catch (const std::exception& e) {
    ReportException("Error setting up component pop-up menu", &e);
  }
  return menu;
}

void TElWindForm::FillComponentMenu(QMenu* menu, int n) {
  const std::uint8_t type = n > 0 && n <= Components().GetComponentNo() ? Core().ComponentData().GetComponentType(n) : 0;
  const bool full = AccessMode() == amFull;
  // The component whose menu pops up comes to the front.
  if (n > 0 && n <= Components().GetComponentNo()) Components().RaiseComponent(n);
  QMenu* text = menu->addMenu(QStringLiteral("&Text"));
  text->setObjectName(QStringLiteral("MIText"));
  QMenu* convert = text->addMenu(QStringLiteral("&Convert"));
  convert->setObjectName(QStringLiteral("MIConvert"));
  QAction* filter = convert->addAction(QStringLiteral("&Filter"));
  filter->setObjectName(QStringLiteral("MIFilter"));
  filter->setShortcut(QKeySequence(Qt::Key_F6));
  // Only rich texts are filtered; F6 of the main menu finds the element's HTML text itself.
  const bool filtered = type == ctRTF || type == ctHTML;
  filter->setVisible(filtered);
  filter->setEnabled(full && filtered);
  connect(filter, &QAction::triggered, this, [this, n] {
    Core().StoreCurrentComponent(static_cast<std::uint8_t>(n));
    Core().FilterSource();
  });
  QMenu* style = text->addMenu(QStringLiteral("&Style"));
  style->setObjectName(QStringLiteral("MIStyle"));
  style->setEnabled(type == ctHTML && full);
  const auto addStyle = [&](const char* caption, const char* name, void (TElWind::*command)()) {
    QAction* action = style->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, n, command] {
      Core().StoreCurrentComponent(static_cast<std::uint8_t>(n));
      (Core().*command)();
    });
  };
  addStyle("&New style", "MINewStyle", &TElWind::NewStyle);
  addStyle("&Edit style", "MIEditStyle", &TElWind::EditStyle);
  addStyle("&Default style", "MIDefaultStyle", &TElWind::DefaultStyle);
  if (TextCommandWindows().requestMember) addStyle("&Link style", "MILinkStyle", &TElWind::LinkStyle);
  QAction* rename = menu->addAction(QStringLiteral("Rename member\t") + QKeySequence(Qt::ALT | Qt::Key_R).toString(QKeySequence::NativeText));
  rename->setObjectName(QStringLiteral("MIRenameMember"));
  // An OLE component without an object has no member to rename.
  const bool emptyObject = type == ctOLE && Core().ComponentData().GetOLEMember(n) <= 0;
  rename->setEnabled(full && ComponentRegistryKind(type) != rkNone && !emptyObject);
  connect(rename, &QAction::triggered, this, [this, n] {
    Core().StoreCurrentComponent(static_cast<std::uint8_t>(n));
    Core().Components().MIRenameMemberClick();
  });
  AddTestMenuItems(*this, menu, n);
  AddComponentCommandItems(*this, menu, n);
  AddTextCommandItems(*this, menu, n);
  AddReadingItems(*this, menu, n);
}

void TElWindForm::PopupComponentMenu(int n, int x, int y) {
  if (!componentMenuOn_) return;
  QWidget* origin = paintBox_ ? static_cast<QWidget*>(paintBox_) : this;
  BuildComponentMenu(n)->popup(origin->mapToGlobal(QPoint(x, y)));
}

// ---- Drags off the window ----------------------------------------------------------------------------

void TElWindForm::DragElement(std::int32_t element) {
  dragFormat_ = QString::fromLatin1(kDraggedElementMime);
  dragPayload_ = QByteArray::number(element);
  dragStart_ = QCursor::pos();
}

void TElWindForm::DragComponent(std::int32_t element, int n) {
  dragFormat_ = QString::fromLatin1(kDraggedComponentMime);
  dragPayload_ = QByteArray::number(element) + ' ' + QByteArray::number(n);
  dragStart_ = QCursor::pos();
}

bool TElWindForm::StartPendingDrag(QEvent* event) {
  if (dragFormat_.isEmpty()) return false;
  if (event->type() == QEvent::MouseButtonRelease) {
    dragFormat_.clear();
    return false;
  }
  if (event->type() != QEvent::MouseMove) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (!(mouse->buttons() & Qt::LeftButton)) {
    dragFormat_.clear();
    return false;
  }
  if ((mouse->globalPosition().toPoint() - dragStart_).manhattanLength() < QApplication::startDragDistance()) return true;
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(dragFormat_, dragPayload_);
  drag->setMimeData(mime);
  dragFormat_.clear();
  drag->exec(Qt::CopyAction | Qt::LinkAction);
  return true;
}

}  // namespace qv
