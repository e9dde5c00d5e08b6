// The main window's toolbars, their dock and the main menu's component commands
// (toolbars.h).
#include "shell/forms/toolbars.h"
#include "element_window/references.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabBar>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "collection/collection_options.h"
#include "element_window/command_store.h"
#include "element_window/component_commands.h"
#include "element_window/element_search_commands.h"
#include "element_window/text_commands.h"
#include "element_window/element_window.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_clipboard_menu.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/image_download_dialog.h"
#include "element_window/forms/media_menu.h"
#include "element_window/element_players.h"
#include "element_window/forms/title_editor.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "registries/component_data.h"
#include "shell/forms/main_form.h"
#include "shell/forms/shortcut_commands.h"
#include "shell/program_shell.h"
#include "shell/user_levels.h"

namespace qv {

namespace {

// A button whose press starts dragging `mime` (the press with Ctrl runs `ctrlPress`).
class TDragButton final : public QToolButton {
 public:
  TDragButton(QWidget* parent, const char* format, QByteArray payload)
      : QToolButton(parent), format_(format), payload_(std::move(payload)) {}
  std::function<void()> ctrlPress;
  std::function<bool()> canDrag;
  // What may be dropped on the button, and what a drop does.
  void AcceptDrops(const char* format, std::function<void(const QByteArray&)> dropped) {
    dropFormat_ = format;
    dropped_ = std::move(dropped);
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (dropFormat_ && event->mimeData()->hasFormat(QString::fromLatin1(dropFormat_))) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    if (!dropFormat_ || !event->mimeData()->hasFormat(QString::fromLatin1(dropFormat_))) return;
    event->acceptProposedAction();
    if (dropped_) dropped_(event->mimeData()->data(QString::fromLatin1(dropFormat_)));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !isEnabled()) return QToolButton::mousePressEvent(event);
    if ((event->modifiers() & Qt::ControlModifier) && ctrlPress) {
      ctrlPress();
      return;
    }
    if (canDrag && !canDrag()) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(format_), payload_);
    drag->setMimeData(mime);
    setDown(true);
    drag->exec(Qt::CopyAction);
    setDown(false);
  }

 private:
  const char* format_;
  QByteArray payload_;
  const char* dropFormat_ = nullptr;
  std::function<void(const QByteArray&)> dropped_;
};

}  // namespace

TToolbarDock::TToolbarDock(TQVMain& main) : QObject(&main), main_(main) {
  topPanel_ = new QTabWidget(&main);
  topPanel_->setObjectName("TopPanel");
  topPanel_->setTabPosition(QTabWidget::South);
  main.setCentralWidget(topPanel_);
  BuildTools();
  BuildCompose();
  BuildFormat();
  BuildRead();
  BuildActions();
  // As created the toolbars are not docked and not shown; the dock has no page.
  for (QToolBar* bar : toolbars_)
    if (bar) {
      bar->hide();
      bar->installEventFilter(this);
    }
  // A dock that grows (a row of page tabs, a larger font) pushes the element window down.
  main.installEventFilter(this);
  ComponentCommandWindows().clipBoxChanged = [this] { UpdateClipBoxButton(); };
  ComponentCommandWindows().viewSourceButton = [this](bool down) {
    if (viewSource_) viewSource_->setChecked(down);
  };
}

TToolbarDock::~TToolbarDock() {
  ComponentCommandWindows().clipBoxChanged = nullptr;
  ComponentCommandWindows().viewSourceButton = nullptr;
  // Floating toolbars have no parent window: they go with the dock.
  for (QToolBar* bar : toolbars_)
    if (bar && bar->parent() == nullptr) delete bar;
}

void TToolbarDock::AdoptTimeBar(QToolBar* timeBar) {
  toolbars_[5] = timeBar;
  if (timeBar) {
    timeBar->hide();
    timeBar->installEventFilter(this);
  }
}

TElWind* TToolbarDock::Window(TCommandTarget target) const { return CommandElementWindow(main_, target); }

void TToolbarDock::StoreCollectionOptions() {
  TProgramShell& shell = main_.Shell();
  if (shell.HasDatabase()) WriteChangedCollectionOptions(shell.Database());
}

TElWindForm* TToolbarDock::Form() const { return qobject_cast<TElWindForm*>(main_.EditingElementWindowWidget()); }

QToolBar* TToolbarDock::ToolbarByName(const QString& name) const {
  for (QToolBar* bar : toolbars_)
    if (bar && bar->windowTitle() == name) return bar;
  return nullptr;
}

// ---- Buttons ------------------------------------------------------------------------------------------------------------

QToolButton* TToolbarDock::AddButton(QToolBar* bar, const char* name, const QString& text, const QString& hint) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setToolTip(hint);
  bar->addWidget(button);
  return button;
}

QToolButton* TToolbarDock::AddCommand(QToolBar* bar, const char* name, const QString& text, const QString& hint,
                                       void (*command)(TElWind&), bool front, TCommandTarget target) {
  QToolButton* button = AddButton(bar, name, text, hint);
  connect(button, &QToolButton::clicked, this, [this, command, front, target] {
    TElWind* w = Window(target);
    if (w == nullptr || !w->ShowsComponents()) return;
    // The keys typed right after the click belong to the text being typed in: the window
    // the click activated gives the activation back before the command, whose waits hold
    // those keys back until they reach the text.
    if (front) ReturnActivation(target);
    command(*w);
    if (front) w->BringWindowToFront();
  });
  return button;
}

void TToolbarDock::ReturnActivation(TCommandTarget target) {
  if (target != TCommandTarget::Editing) return;
  QWidget* window = main_.EditingElementWindowWidget();
  if (window == nullptr || !window->isVisible()) return;
  window = window->window();
  auto active = [window] { return window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle(); };
  if (active()) return;
  window->activateWindow();
  if (active()) return;
  QEventLoop loop;
  QTimer::singleShot(1000, &loop, &QEventLoop::quit);
  const QMetaObject::Connection changed = connect(qApp, &QGuiApplication::focusWindowChanged, &loop, [&] {
    if (active()) loop.quit();
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  disconnect(changed);
}

QToolButton* TToolbarDock::AddMenuCommand(QToolBar* bar, const char* name, const QString& text, const QString& hint,
                                           TMenuCommand command) {
  QToolButton* button = AddButton(bar, name, text, hint);
  connect(button, &QToolButton::clicked, this, [this, command] { main_.Commands().Run(command); });
  return button;
}

void TToolbarDock::AddLayoutButtons(QToolBar* bar, const char* saveName, const char* applyName) {
  AddMenuCommand(bar, saveName, QStringLiteral("Save layout"), QStringLiteral("Save the window layout as the default layout"),
                 TMenuCommand::SaveDefaultLayoutItem);
  AddMenuCommand(bar, applyName, QStringLiteral("Layout"), QStringLiteral("Apply the default window layout"),
                 TMenuCommand::ApplyDefaultLayoutItem);
}

void TToolbarDock::AddComponentButton(QToolBar* bar, const char* name, const QString& text, std::uint8_t type) {
  auto* button = new TDragButton(bar, kComponentTypeMime, QByteArray(1, static_cast<char>(type)));
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setToolTip(QStringLiteral("Drag onto the element to draw a new component"));
  button->setProperty("componentType", static_cast<int>(type));
  // The HTML button asks the element window's HTML engine check first.
  if (type == ctHTML)
    button->canDrag = [this] {
      TElWind* w = Window();
      return w != nullptr && w->CheckBrowserVersion(0);
    };
  bar->addWidget(button);
}

void TToolbarDock::AddMenuButtons(QToolBar* bar, const char* elementName, const char* componentName) {
  auto* element = new QToolButton(bar);
  element->setObjectName(QString::fromLatin1(elementName));
  element->setText(QStringLiteral("Element"));
  element->setToolTip(QStringLiteral("The element menu"));
  bar->addWidget(element);
  connect(element, &QToolButton::clicked, this, [this, element] {
    TElWindForm* form = Form();
    if (form == nullptr || !form->Core().ShowsComponents()) return;
    QMenu* menu = form->BuildElementMenu();
    menu->popup(element->mapToGlobal(QPoint(0, element->height())));
  });
  auto* component = new QToolButton(bar);
  component->setObjectName(QString::fromLatin1(componentName));
  component->setText(QStringLiteral("Component"));
  component->setToolTip(QStringLiteral("The component menu"));
  bar->addWidget(component);
  connect(component, &QToolButton::clicked, this, [this, component] {
    TElWindForm* form = Form();
    if (form == nullptr || !form->Core().ShowsComponents()) return;
    TElWind& w = form->Core();
    if (w.ComponentData().ComponentCount() == 0) {
      const QPoint at = QCursor::pos() - QPoint(20, 20);
      MessageBoxes().MsgDialogInformationAt(at.x(), at.y(), "Use Edit : Add components to add texts, pictures, sounds, etc.");
      return;
    }
    const int n = w.CurrentComponent() != 0 ? w.CurrentComponent() : 1;
    QMenu* menu = form->BuildComponentMenu(n);
    menu->popup(component->mapToGlobal(QPoint(0, component->height())));
  });
}

void TToolbarDock::AddModeButtons(QToolBar* bar, const char* edit, const char* drag, const char* view) {
  AddCommand(bar, edit, QStringLiteral("Edit"), QStringLiteral("Editing mode"), [](TElWind& w) {
    if (AccessMode() == amFull) w.SetElementMode(emEditing);
  });
  AddCommand(bar, drag, QStringLiteral("Drag"), QStringLiteral("Dragging mode"), [](TElWind& w) {
    if (AccessMode() == amFull) w.SetElementMode(emDragging);
  });
  // Presentation mode is the main window's Esc: an open find dialog or title editor
  // closes first.
  AddMenuCommand(bar, view, QStringLiteral("View"), QStringLiteral("Presentation mode"), TMenuCommand::Escape);
}

void TToolbarDock::BuildTools() {
  auto* bar = new QToolBar(QStringLiteral("Tools"), &main_);
  bar->setObjectName("Tools");
  toolbars_[0] = bar;
  BuildCategoryBoxes(bar);
  bar->addSeparator();
  AddMenuCommand(bar, "FindElementsButton", QStringLiteral("Find"), QStringLiteral("Find elements (Ctrl+F)"),
                 TMenuCommand::FindElements);
  AddLayoutButtons(bar, "SaveLayoutButton", "ApplyLayoutButton");
  auto* workload = new QToolButton(bar);
  workload->setObjectName("WorkloadBtn");
  workload->setText(QStringLiteral("&Workload"));
  workload->setToolTip(QStringLiteral("Workload calendar"));
  bar->addWidget(workload);
  connect(workload, &QToolButton::clicked, this, [this] { main_.OpenWorkload(); });
  AddMenuCommand(bar, "OutstandingBtn", QStringLiteral("Outstanding"), QStringLiteral("Browse the outstanding elements"),
                 TMenuCommand::ViewOutstanding);
  AddCommand(bar, "PathListButton", QStringLiteral("Ancestors"), QStringLiteral("The ancestors of the element"),
             [](TElWind& w) { w.MIPathClick(); }, true, TCommandTarget::Program);
}

void TToolbarDock::BuildCompose() {
  auto* bar = new QToolBar(QStringLiteral("Compose"), &main_);
  bar->setObjectName("Compose");
  toolbars_[1] = bar;
  AddMenuButtons(bar, "ElMenu2", "CompMenu2");
  viewSource_ = new QToolButton(bar);
  viewSource_->setObjectName("ViewSourceBtn");
  viewSource_->setText(QStringLiteral("Source"));
  viewSource_->setToolTip(QStringLiteral("View the element without its template"));
  viewSource_->setCheckable(true);
  bar->addWidget(viewSource_);
  connect(viewSource_, &QToolButton::clicked, this, [this](bool down) {
    if (TElWind* w = Window(TCommandTarget::Program)) SetSourceView(*w, down);
  });
  bar->addSeparator();
  AddComponentButton(bar, "HTMLButton", QStringLiteral("HTML"), ctHTML);
  AddComponentButton(bar, "TextButton", QStringLiteral("Text"), ctText);
  AddComponentButton(bar, "RTFButton", QStringLiteral("RTF"), ctRTF);
  AddComponentButton(bar, "SpellButton", QStringLiteral("Spell"), ctSpell);
  AddComponentButton(bar, "ImageButton", QStringLiteral("Image"), ctImage);
  AddComponentButton(bar, "SoundButton", QStringLiteral("Sound"), ctSound);
  AddComponentButton(bar, "VideoButton", QStringLiteral("Video"), ctVideo);
  AddComponentButton(bar, "BinaryButton", QStringLiteral("Binary"), ctBinary);
  AddComponentButton(bar, "ScriptButton", QStringLiteral("Script"), ctScript);
  AddComponentButton(bar, "OLEButton", QStringLiteral("OLE"), ctOLE);
  AddComponentButton(bar, "EllipseButton", QStringLiteral("Ellipse"), ctEllipse);
  AddComponentButton(bar, "RectButton", QStringLiteral("Rect"), ctRect);
  AddComponentButton(bar, "RRectButton", QStringLiteral("RRect"), ctRRect);
  AddComponentButton(bar, "LineButton", QStringLiteral("Line"), ctDownLine);
  bar->addSeparator();
  AddModeButtons(bar, "EditButton", "DragButton", "ViewButton");
  numberButton_ = new QToolButton(bar);
  numberButton_->setObjectName("NumberButton");
  numberButton_->setText(QStringLiteral("#"));
  numberButton_->setToolTip(QStringLiteral("Display component number tags"));
  numberButton_->setCheckable(true);
  bar->addWidget(numberButton_);
  connect(numberButton_, &QToolButton::clicked, this, [this](bool down) {
    TElWind* w = Window();
    if (w == nullptr) return;
    w->Components().SetNumberTags(down);
    w->BringWindowToFront();
  });
  AddCommand(bar, "AlignmentButton2", QStringLiteral("Align"), QStringLiteral("Alignment and size"),
             [](TElWind& w) { OpenAlignDialog(w); }, false);
  AddCommand(bar, "TestButton", QStringLiteral("Test"), QStringLiteral("Test the element"),
             [](TElWind& w) { w.StartTestRepetition(); }, false, TCommandTarget::Program);
}

void TToolbarDock::BuildFormat() {
  auto* bar = new QToolBar(QStringLiteral("Format"), &main_);
  bar->setObjectName("FormatBar");
  toolbars_[2] = bar;
  AddMenuButtons(bar, "ElMenu1", "CompMenu1");
  AddCommand(bar, "CopyElementButton", QStringLiteral("Copy"), QStringLiteral("Copy the element to the clipboard"),
             [](TElWind& w) { CopyElementClick(w); }, false, TCommandTarget::Program);
  AddCommand(bar, "PasteButton", QStringLiteral("Paste"), QStringLiteral("Paste an element from the clipboard"),
             [](TElWind& w) { PasteElementClick(w); }, false, TCommandTarget::Program);
  AddCommand(bar, "DeleteButton", QStringLiteral("Delete"), QStringLiteral("Delete the element"),
             [](TElWind& w) { w.DeleteCurrentElement(); }, false, TCommandTarget::Program);
  bar->addSeparator();
  AddCommand(bar, "BoldButton", QStringLiteral("B"), QStringLiteral("Bold"), [](TElWind& w) { ChangeFontStyle(w, 0); });
  AddCommand(bar, "ItalicButton", QStringLiteral("I"), QStringLiteral("Italic"),
             [](TElWind& w) { ChangeFontStyle(w, 1); });
  AddCommand(bar, "UnderlineButton", QStringLiteral("U"), QStringLiteral("Underline"),
             [](TElWind& w) { ChangeFontStyle(w, 2); });
  AddCommand(bar, "FontButton", QStringLiteral("Font"), QStringLiteral("Edit font"), [](TElWind& w) { EditFontClick(w); });
  AddCommand(bar, "FontColorButton", QStringLiteral("A"), QStringLiteral("Font colour"),
             [](TElWind& w) { ChangeFontColor(w); });
  AddCommand(bar, "FontUpButton", QStringLiteral("A+"), QStringLiteral("Larger font (Ctrl+])"),
             [](TElWind& w) { SetFontSize(w, 1); });
  AddCommand(bar, "FontDownButton", QStringLiteral("A-"), QStringLiteral("Smaller font (Ctrl+[)"),
             [](TElWind& w) { SetFontSize(w, -1); });
  AddCommand(bar, "Subscript", QStringLiteral("x₂"), QStringLiteral("Subscript"),
             [](TElWind& w) { SetScript(w, false); });
  AddCommand(bar, "SuperScript", QStringLiteral("x²"), QStringLiteral("Superscript"),
             [](TElWind& w) { SetScript(w, true); });
  AddCommand(bar, "AlignLeft", QStringLiteral("Left"), QStringLiteral("Align left"),
             [](TElWind& w) { SetAlignment(w, 0); });
  AddCommand(bar, "AlignCenter", QStringLiteral("Centre"), QStringLiteral("Centre"),
             [](TElWind& w) { SetAlignment(w, 2); });
  AddCommand(bar, "AlignRight", QStringLiteral("Right"), QStringLiteral("Align right"),
             [](TElWind& w) { SetAlignment(w, 1); });
  AddCommand(bar, "Bullets", QStringLiteral("•"), QStringLiteral("Bullets"),
             [](TElWind& w) { ToggleBullets(w, w.CurrentComponent()); });
  AddCommand(bar, "Numbers", QStringLiteral("1."), QStringLiteral("Numbering"),
             [](TElWind& w) { ToggleNumbering(w, w.CurrentComponent()); });
  AddCommand(bar, "Outdent", QStringLiteral("⇤"), QStringLiteral("Decrease indent"),
             [](TElWind& w) { IndentText(w, w.CurrentComponent(), false); });
  AddCommand(bar, "Indent", QStringLiteral("⇥"), QStringLiteral("Increase indent"),
             [](TElWind& w) { IndentText(w, w.CurrentComponent(), true); });
  AddCommand(bar, "ColorButton", QStringLiteral("Colour"), QStringLiteral("Colour of the component or the element"),
             [](TElWind& w) { MICompColorClick(w); });
  AddCommand(bar, "AlignmentButton1", QStringLiteral("Align"), QStringLiteral("Alignment and size"),
             [](TElWind& w) { OpenAlignDialog(w); }, false);
  AddCommand(bar, "SaveTemplateButton", QStringLiteral("Save template"),
             QStringLiteral("Save as the default template of the category"), [](TElWind& w) { SaveAsDefaultTemplate(w); },
             false, TCommandTarget::Program);
  AddCommand(bar, "LoadTemplateButton", QStringLiteral("Template"), QStringLiteral("Apply a template"),
             [](TElWind& w) { RequestTemplateForElement(w); }, true, TCommandTarget::Program);
  bar->addSeparator();
  AddModeButtons(bar, "EditButtonB", "Drag1Button", "View1Button");
  AddCommand(bar, "EditFile", QStringLiteral("Edit file"), QStringLiteral("Edit the component's file (Ctrl+F9)"),
             [](TElWind& w) { EditFileClick(w); }, false);
}

void TToolbarDock::BuildActions() {
  auto* bar = new QToolBar(QStringLiteral("Actions"), &main_);
  bar->setObjectName("Actions");
  toolbars_[4] = bar;
  AddMenuCommand(bar, "OpenCollectionButton", QStringLiteral("&Open collection"), QStringLiteral("Open a collection"),
                 TMenuCommand::OpenCollection);
  AddMenuCommand(bar, "NewCollectionButton", QStringLiteral("New"), QStringLiteral("Create a new collection"),
                 TMenuCommand::NewCollection);
  AddMenuCommand(bar, "DeleteCollectionButton", QStringLiteral("Delete"), QStringLiteral("Delete the open collection"),
                 TMenuCommand::DeleteCollection);
  AddMenuCommand(bar, "RepairButton", QStringLiteral("&Repair collection"), QStringLiteral("Check and repair the collection"),
                 TMenuCommand::RepairCollection);
  bar->addSeparator();
  AddMenuCommand(bar, "FindButton", QStringLiteral("Find"), QStringLiteral("Find elements (Ctrl+F)"),
                 TMenuCommand::FindElements);
  AddMenuCommand(bar, "LexiconButton", QStringLiteral("Lexicon"), QStringLiteral("The lexicon"), TMenuCommand::RegLexicon);
  AddMenuCommand(bar, "TextRegistry", QStringLiteral("Texts"), QStringLiteral("The text registry"), TMenuCommand::RegTexts);
  AddMenuCommand(bar, "ImageRegistry", QStringLiteral("Images"), QStringLiteral("The image registry"),
                 TMenuCommand::RegImages);
  AddMenuCommand(bar, "SoundRegistry", QStringLiteral("Sounds"), QStringLiteral("The sound registry"),
                 TMenuCommand::RegSounds);
  AddMenuCommand(bar, "FontRegistry", QStringLiteral("Fonts"), QStringLiteral("The font registry"), TMenuCommand::RegFont);
  bar->addSeparator();
  AddMenuCommand(bar, "ClassicButton", QStringLiteral("&Classic"), QStringLiteral("Arrange the windows side by side"),
                 TMenuCommand::ClassicLayout);
  AddLayoutButtons(bar, "SaveLayoutButton2", "ApplyLayoutButton2");
  auto* clip = new TDragButton(bar, kComponentClipBoxMime, QByteArray("1"));
  clip->setObjectName("CompClipBox");
  clip->setText(QStringLiteral("ClipBox"));
  clip->setCheckable(true);
  clip->setAutoRaise(true);
  clip->ctrlPress = [] { EmptyComponentClipBox(); };
  // A component dragged off the element window (Ctrl+Shift+drag) is copied into it.
  clip->AcceptDrops(kDraggedComponentMime, [&main = main_](const QByteArray& payload) {
    const QList<QByteArray> parts = payload.split(' ');
    TElWind* w = main.ElementWindow();
    if (parts.size() != 2) return;
    if (w == nullptr) {
      ReportError("Cannot identify component's parent element");
      return;
    }
    // The component came from another window than the element window (a template's).
    if (w->DisplayedElement() != parts[0].toInt()) {
      ReportError("Component's parent is not the element window");
      return;
    }
    FillComponentClipBox(*w, parts[1].toInt());
  });
  bar->addWidget(clip);
  clipBox_ = clip;
  UpdateClipBoxButton();
  // Down, it is the collection's switch that keeps scripts and players from running.
  scriptDisable_ = AddButton(bar, "ScriptDisable", QStringLiteral("No scripts"),
                             QStringLiteral("Disable scripts and players (e.g. to prevent looping or errors on "
                                            "uninstalled devices)"));
  scriptDisable_->setCheckable(true);
  scriptDisable_->setAutoRaise(true);
  scriptDisable_->setChecked(CollectionOptions().blockPlayers);
  connect(scriptDisable_, &QToolButton::clicked, this, [this](bool down) {
    CollectionOptions().blockPlayers = down;
    StoreCollectionOptions();
  });
  auto* hints = new QCheckBox(QStringLiteral("Hints"), bar);
  hints->setObjectName("HintsBox");
  hints->setChecked(Settings().hints);
  bar->addWidget(hints);
  hintsBox_ = hints;
  connect(hints, &QCheckBox::clicked, this, [this, hints](bool on) {
    // The menu's switch flips the hints; the box follows what it left.
    if (on != Settings().hints) main_.Commands().Run(TMenuCommand::Hints);
    hints->setChecked(Settings().hints);
  });
}

void TToolbarDock::ShowHintsState(bool on) {
  if (hintsBox_ && hintsBox_->isChecked() != on) hintsBox_->setChecked(on);
}

void TToolbarDock::UpdateClipBoxButton() {
  if (!clipBox_) return;
  const TComponentClipBox& box = ComponentClipBox();
  clipBox_->setEnabled(box.component != 0);
  clipBox_->setChecked(box.component != 0);
  clipBox_->setToolTip(QString::fromStdString(box.hint));
  // The ClipBox is offered only in full access.
  clipBox_->setVisible(AccessMode() == amFull);
}

void TToolbarDock::ApplyAccessMode() {
  UpdateClipBoxButton();
  if (scriptDisable_) scriptDisable_->setChecked(CollectionOptions().blockPlayers);
  // The element and component menu buttons from Middle.
  for (const char* name : {"ElMenu1", "CompMenu1", "ElMenu2", "CompMenu2"})
    if (auto* button = main_.findChild<QToolButton*>(QString::fromLatin1(name))) button->setEnabled(Level() >= ulMiddle);
}

// ---- The dock ---------------------------------------------------------------------------------------------------------------

bool TToolbarDock::IsDocked(const QToolBar* toolbar) const {
  if (!toolbar || !topPanel_) return false;
  for (int i = 0; i < topPanel_->count(); ++i)
    if (topPanel_->tabText(i).compare(toolbar->windowTitle(), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool TToolbarDock::DockShown() const { return main_.isVisible() && main_.MenuCarrier() == TMenuCarrier::MainForm; }

bool TToolbarDock::IsShown(const QToolBar* toolbar) const {
  if (!toolbar) return false;
  return IsDocked(toolbar) ? DockShown() : toolbar->isVisible();
}

void TToolbarDock::HideToolbars() {
  try {
    for (std::size_t i = 0; i < toolbars_.size(); ++i) {
      QToolBar* bar = toolbars_[i];
      if (bar && !IsDocked(bar) && bar->isVisible()) {
        bar->hide();
        hiddenByWindow_[i] = true;
      }
    }
  } catch (const std::exception& e) {
    ReportException("Error hiding toolbars", &e);
  }
}

void TToolbarDock::ShowToolbars() {
  for (std::size_t i = 0; i < toolbars_.size(); ++i) {
    QToolBar* bar = toolbars_[i];
    if (hiddenByWindow_[i] && bar && !IsDocked(bar)) bar->show();
    hiddenByWindow_[i] = false;
  }
}

std::uint8_t TToolbarDock::ShownBits() const {
  // Tools, Compose, Format, Read, Actions, Time.
  std::uint8_t shown = 0;
  for (std::size_t i = 0; i < toolbars_.size(); ++i)
    if (IsShown(toolbars_[i])) shown = static_cast<std::uint8_t>(shown | (1u << i));
  return shown;
}

void TToolbarDock::FitDockHeight() {
  if (!main_.isVisible()) return;
  const int toolbarHeight = std::abs(main_.fontMetrics().height()) + 20;
  const int wanted = main_.menuBar()->sizeHint().height() + toolbarHeight + 8 + topPanel_->tabBar()->sizeHint().height();
  if (std::abs(main_.height() - wanted) > 5) main_.resize(main_.width(), wanted);
}

void TToolbarDock::KeepElementWindowBelow() {
  // The element window keeps its contents where they were, its title bar below the dock's
  // frame. A dock the desktop has not framed yet will get a frame like the element
  // window's.
  QWidget* elementWindow = main_.ElementWindowWidget();
  if (!elementWindow || !elementWindow->isVisible() || !main_.isVisible()) return;
  const QMargins own = WindowFrameMargins(elementWindow);
  QMargins dock = WindowFrameMargins(&main_);
  if (dock.isNull()) dock = own;
  const int below = main_.y() + dock.top() + main_.height() + dock.bottom();
  const int top = below + own.top();
  const QRect r = elementWindow->geometry();
  if (r.top() >= top) return;
  const int height = std::max(100, r.bottom() + 1 - top);
  elementWindow->setGeometry(r.left(), top, r.width(), height);
  pushedDown_ += top - r.top();
  pushedTop_ = top;
}

void TToolbarDock::DockToolbar(QToolBar* toolbar) {
  if (!toolbar) return;
  try {
    if (!IsDocked(toolbar)) {
      auto* page = new QWidget;
      page->setObjectName(toolbar->objectName() + "Page");
      auto* layout = new QVBoxLayout(page);
      layout->setContentsMargins(2, 2, 2, 2);
      toolbar->setParent(page);
      toolbar->setWindowFlags(Qt::Widget);
      toolbar->setOrientation(Qt::Horizontal);
      layout->addWidget(toolbar);
      layout->addStretch();
      topPanel_->addTab(page, toolbar->windowTitle());
      topPanel_->setCurrentWidget(page);
      if (topPanel_->count() == 1) FitDockHeight();
    }
    toolbar->show();
  } catch (const std::exception& e) {
    ReportException("Cannot dock toolbar " + toolbar->objectName().toStdString(), &e);
  }
}

void TToolbarDock::DockAll() {
  ShowToolbarDock(true);
  for (QToolBar* bar : toolbars_) DockToolbar(bar);
  DockTitleEditor();
}

void TToolbarDock::DockTitleEditor() {
  TTitleEdit* editor = TitleEditor();
  if (editor == nullptr || editor->Docked()) return;
  try {
    ShowToolbarDock(true);
    auto* page = new QWidget;
    page->setObjectName("TitleEditPage");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    editor->setParent(page, Qt::Widget);
    layout->addWidget(editor);
    layout->addStretch();
    topPanel_->addTab(page, editor->windowTitle());
    topPanel_->setCurrentWidget(page);
    titleEditorPage_ = page;
    FitDockHeight();
    editor->show();
    // Saved or quit, the editor goes, and its page with it.
    connect(editor, &QObject::destroyed, this, [this, held = QPointer<QWidget>(page)] {
      if (held) RemoveTitleEditorPage(held, false);
    });
    ShowActivated(main_);
    editor->Memo()->setFocus();
  } catch (const std::exception& e) {
    ReportException("Cannot dock the title editor", &e);
  }
}

void TToolbarDock::RemoveTitleEditorPage(QWidget* page, bool keepDock) {
  if (!topPanel_ || page == nullptr || page != titleEditorPage_) return;
  const int i = topPanel_->indexOf(page);
  if (i < 0) return;
  topPanel_->removeTab(i);
  page->deleteLater();
  titleEditorPage_ = nullptr;
  if (!keepDock && topPanel_->count() == 0 && DockShown()) ShowToolbarDock(false);
}

void TToolbarDock::ShowToolbarDock(bool show) {
  try {
    QWidget* elementWindow = main_.ElementWindowWidget();
    // The element window's own bar shows the main menu while it carries it.
    QMenuBar* elementMenu = elementWindow ? elementWindow->findChild<QMenuBar*>("ElementMainMenu") : nullptr;
    if (show) {
      const bool menuMoves = main_.MenuCarrier() == TMenuCarrier::ElementWindow && !main_.isVisible();
      main_.SetMenuCarrier(TMenuCarrier::MainForm);
      main_.move(0, 0);
      // The dock spans the screen so that every button of its pages shows.
      if (const QScreen* screen = main_.screen()) main_.resize(screen->availableGeometry().width(), main_.height());
      main_.show();
      if (topPanel_->count() == 0) DockToolbar(toolbars_[0]);
      FitDockHeight();
      // Its frame, too, lies on the screen.
      KeepOnScreen(&main_);
      if (elementMenu && menuMoves) elementMenu->hide();
      KeepElementWindowBelow();
    } else {
      main_.hide();
      const bool hidden = CollectionOptions().hideNavigation;
      main_.SetMenuCarrier(hidden ? TMenuCarrier::None : TMenuCarrier::ElementWindow);
      if (elementMenu) elementMenu->setVisible(!hidden);
      // The element window moves back up into the room the dock took, and grows by it.
      if (elementWindow && pushedDown_ > 0 && elementWindow->geometry().top() == pushedTop_) {
        const QRect r = elementWindow->geometry();
        int up = pushedDown_;
        if (const QScreen* screen = elementWindow->screen())
          up = std::min(up, r.top() - WindowFrameMargins(elementWindow).top() - screen->availableGeometry().top());
        if (up > 0) elementWindow->setGeometry(r.left(), r.top() - up, r.width(), r.height() + up);
      }
      pushedDown_ = 0;
      // A docked title editor does not hide with the dock: it floats again, just
      // above the element window where that now stands.
      if (TTitleEdit* editor = TitleEditor(); editor && editor->Docked()) {
        QWidget* page = titleEditorPage_;
        editor->Float();
        RemoveTitleEditorPage(page, true);
      }
    }
    if (TElWind* w = Window()) w->BringWindowToFront();
  } catch (const std::exception& e) {
    ReportException("Error displaying the toolbar dock", &e);
  }
}

void TToolbarDock::FloatToolbar(QToolBar* toolbar, int x, int y) {
  if (!toolbar) return;
  if (IsDocked(toolbar)) {
    for (int i = 0; i < topPanel_->count(); ++i) {
      if (topPanel_->tabText(i).compare(toolbar->windowTitle(), Qt::CaseInsensitive) != 0) continue;
      QWidget* page = topPanel_->widget(i);
      topPanel_->removeTab(i);
      toolbar->setParent(nullptr);
      page->deleteLater();
      break;
    }
    toolbar->setParent(&main_, Qt::Tool);
    PlaceFloating(toolbar, x, y);
    // The last page gone, the dock hides.
    if (topPanel_->count() == 0 && DockShown()) ShowToolbarDock(false);
  } else if (toolbar->parent() != &main_ || !(toolbar->windowFlags() & Qt::Tool)) {
    toolbar->setParent(&main_, Qt::Tool);
    PlaceFloating(toolbar, x, y);
  }
  // A floating toolbar that appears never takes the activation from the window in use.
  toolbar->setAttribute(Qt::WA_ShowWithoutActivating, true);
  KeepAboveElementWindow(toolbar);
  // Sized and laid out before its window appears: shown first, it would appear at the
  // dock page's wide, short size with its buttons turned into a column inside, and a
  // desktop that frames it at that first size leaves only the first button in sight.
  if (!toolbar->isVisible()) FitFloatingToolbar(toolbar, toolbar->sizeHint());
  toolbar->show();
  // Framed now: the frame, too, lies on the screen.
  FitFloatingToolbar(toolbar, toolbar->sizeHint());
}

void TToolbarDock::PlaceFloating(QToolBar* toolbar, int x, int y) {
  // By its own area, as the layouts keep it: a place given to a window not yet shown by
  // its corner alone is taken by the desktop as the place of its frame, and the toolbar
  // would come back a title bar lower (and a border to the right) at every start.
  toolbar->setGeometry(QRect(QPoint(x, y), toolbar->size()));
}

void TToolbarDock::KeepAboveElementWindow(QToolBar* toolbar) {
  // A floating toolbar belongs to the element window, the window the user works in: the
  // desktop keeps it above that window, whichever of the two was shown or raised last.
  // (It would otherwise belong to the dock, which is hidden while the element window
  // carries the menu, and sink below the element window as that comes to the front.)
  QWidget* elementWindow = main_.ElementWindowWidget();
  if (elementWindow == nullptr || !toolbar->isWindow()) return;
  elementWindow = elementWindow->window();
  toolbar->winId();
  elementWindow->winId();
  QWindow* own = toolbar->windowHandle();
  QWindow* owner = elementWindow->windowHandle();
  if (own == nullptr || owner == nullptr || own->transientParent() == owner) return;
  // The desktop reads it as the window appears.
  const bool shown = toolbar->isVisible();
  if (shown) toolbar->hide();
  own->setTransientParent(owner);
  if (shown) toolbar->show();
}

void TToolbarDock::FitFloatingToolbar(QToolBar* toolbar, QSize wanted) {
  if (!toolbar || IsDocked(toolbar)) return;
  const QScreen* screen = toolbar->screen() ? toolbar->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The room for the toolbar itself: the free area less the frame the desktop adds. Until
  // the desktop has framed the bar, its frame is taken to be as wide as the element
  // window's: a desktop that frames it late, after the program has stopped looking, then
  // still finds all of it on the screen.
  const QRect area = screen->availableGeometry();
  QMargins margins;
  if (WindowFrameMargins(toolbar).isNull())
    if (const QWidget* element = main_.ElementWindowWidget(); element && element->window()->isVisible())
      margins = WindowFrameMargins(element->window());
  const bool guessed = !margins.isNull();
  const QSize frame = guessed ? QSize(margins.left() + margins.right(), margins.top() + margins.bottom())
                              : toolbar->frameGeometry().size() - toolbar->size();
  const QSize room(area.width() - frame.width(), area.height() - frame.height());
  // A row of buttons wider than the screen stands as a column instead, every button in
  // sight.
  // Measured with its buttons laid out as they will show: a bar just taken out of the dock
  // has not laid them out yet, and would grow past the screen's edge once it did.
  auto measure = [toolbar] {
    toolbar->ensurePolished();
    if (QLayout* layout = toolbar->layout()) layout->activate();
    return toolbar->sizeHint();
  };
  toolbar->setOrientation(Qt::Horizontal);
  wanted = wanted.expandedTo(measure());
  if (wanted.width() > room.width()) {
    toolbar->setOrientation(Qt::Vertical);
    wanted = measure();
  }
  toolbar->resize(wanted.boundedTo(room));
  if (guessed) {
    // Placed by its own area with the frame it will get, so that all of it lies on the
    // screen at the size it took.
    const QRect inner = toolbar->geometry();
    const int left = area.left() + margins.left();
    const int top = area.top() + margins.top();
    const int x = std::clamp(inner.x(), left, std::max(left, area.right() + 1 - inner.width() - margins.right()));
    const int y = std::clamp(inner.y(), top, std::max(top, area.bottom() + 1 - inner.height() - margins.bottom()));
    if (x != inner.x() || y != inner.y()) toolbar->setGeometry(QRect(QPoint(x, y), inner.size()));
  } else {
    // Placed so that all of it lies on the screen, at the size it took.
    const QSize size = toolbar->size();
    const int x =
        std::clamp(toolbar->x(), area.left(), std::max(area.left(), area.right() + 1 - size.width() - frame.width()));
    const int y =
        std::clamp(toolbar->y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height() - frame.height()));
    toolbar->move(x, y);
  }
  // The desktop may know more of its frame than the bar does yet.
  KeepOnScreen(toolbar);
}

void TToolbarDock::ShowToolbarAt(QToolBar* toolbar, int x, int y) {
  if (!toolbar) return;
  if (IsDocked(toolbar) && DockShown()) {
    try {
      for (int i = 0; i < topPanel_->count(); ++i)
        if (topPanel_->tabText(i).compare(toolbar->windowTitle(), Qt::CaseInsensitive) == 0) topPanel_->setCurrentIndex(i);
    } catch (const std::exception& e) {
      ReportException("Cannot bring toolbar \"" + toolbar->windowTitle().toStdString() + "\" to front", &e);
    }
  }
  if (x != 0 || y != 0) {
    FloatToolbar(toolbar, x, y);
    return;
  }
  // A hidden toolbar comes back where the last layout kept it (docked when it has no
  // place there); a docked one then floats at the mouse pointer.
  if (!toolbar->isVisible() && restorePlacement) restorePlacement(toolbar->windowTitle());
  if (IsDocked(toolbar) && !DockShown()) {
    const QPoint at = PlaceAtPointer(toolbar, QCursor::pos());
    FloatToolbar(toolbar, at.x(), at.y());
  } else if (!IsDocked(toolbar)) {
    FloatToolbar(toolbar, toolbar->x(), toolbar->y());
  }
}

QPoint TToolbarDock::PlaceAtPointer(QToolBar* toolbar, QPoint pointer) const {
  QWidget* element = main_.ElementWindowWidget();
  const QScreen* screen = QGuiApplication::screenAt(pointer);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!element || !element->isVisible() || element->isMinimized() || !screen) return pointer;
  element = element->window();
  // The menu item that shows the toolbar lies, most often, on the element window's menu
  // bar, right over the first line of its text: a toolbar put out at the pointer would
  // hide that line. It goes beside the element window instead, on the side with room for
  // it: above, below, right, left. Where the window leaves no room, it goes inside the
  // window's bottom-right corner, over the last lines of the text: above the learning
  // bar's buttons, never over them or the status bar, away from the text's first lines.
  // The desktop's frame around the toolbar is taken to be as wide as the element window's.
  const QRect area = screen->availableGeometry();
  const QRect window = element->frameGeometry();
  const QMargins frame(element->geometry().left() - window.left(), element->geometry().top() - window.top(),
                       window.right() - element->geometry().right(), window.bottom() - element->geometry().bottom());
  toolbar->ensurePolished();
  if (QLayout* layout = toolbar->layout()) layout->activate();
  const QSize framed = toolbar->sizeHint().grownBy(frame);
  // The toolbar's frame with its own area's corner at `at`.
  const auto frameAt = [&](QPoint at) { return QRect(at - QPoint(frame.left(), frame.top()), framed); };
  if (!frameAt(pointer).intersects(window)) return pointer;
  const int x = std::clamp(pointer.x(), area.left() + frame.left(), std::max(area.left() + frame.left(), area.right() + 1 - framed.width() + frame.left()));
  const int y = std::clamp(pointer.y(), area.top() + frame.top(), std::max(area.top() + frame.top(), area.bottom() + 1 - framed.height() + frame.top()));
  const QPoint beside[] = {{x, window.top() - framed.height() + frame.top()},
                           {x, window.bottom() + 1 + frame.top()},
                           {window.right() + 1 + frame.left(), y},
                           {window.left() - framed.width() + frame.left(), y}};
  // The status bar's strip along the bottom of the screen.
  QRect strip;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("TStatBar") && top->isVisible()) strip = top->frameGeometry();
  for (const QPoint& at : beside)
    if (area.contains(frameAt(at)) && !frameAt(at).intersects(strip)) return at;
  int bottom = std::min(window.bottom(), area.bottom());
  if (const QWidget* buttons = element->findChild<QWidget*>(QStringLiteral("BottomNotebook"));
      buttons && buttons->isVisible())
    bottom = std::min(bottom, buttons->mapToGlobal(QPoint(0, 0)).y() - 1);
  if (!strip.isNull()) bottom = std::min(bottom, strip.top() - 1);
  const int right = std::min(window.right(), area.right());
  return QPoint(right + 1 - framed.width() + frame.left(), bottom + 1 - framed.height() + frame.top());
}

void TToolbarDock::SwitchToolbar(QToolBar* toolbar) {
  if (!toolbar) return;
  if (IsShown(toolbar)) {
    if (IsDocked(toolbar)) {
      FloatToolbar(toolbar, toolbar->x(), toolbar->y());
      toolbar->hide();
    } else {
      toolbar->hide();
    }
  } else {
    ShowToolbarAt(toolbar, 0, 0);
  }
}

// ---- The main menu's commands ------------------------------------------------------------------------------------------------

void InstallComponentCommands(TQVMain& main, TToolbarDock& dock) {
  using C = TMenuCommand;
  TCommandRegistry& commands = main.Commands();
  auto onElement = [&main](C id, std::function<void(TElWind&)> command) {
    SetElementCommand(main, id, std::move(command));
  };
  struct TAdd {
    C command;
    std::uint8_t type;
    std::uint8_t state;
    double scale;
  };
  const TAdd adds[] = {{C::AddImage, ctImage, 1, 0.5}, {C::AddSound, ctSound, 1, 0.3}, {C::AddHtml, ctHTML, 0, 0.9},
                       {C::AddRichText, ctRTF, 0, 0.9}, {C::AddText, ctText, 0, 0.4}, {C::AddSpell, ctSpell, 1, 0.1},
                       {C::AddScript, ctScript, 0, 0.1}};
  for (const TAdd& add : adds)
    onElement(add.command, [add](TElWind& w) {
      if (AccessMode() != amFull) return;
      // The new component and its file are stored together when the command returns.
      TCommandStore store(w);
      if (!w.Components().AddComponent(add.type, add.state, add.scale)) return;
      // The new component is the current one: a text takes the keys for editing, and the
      // commands of the current component (the cloze key among them) act on it.
      const int n = w.ComponentData().ComponentCount();
      w.Components().SetCurrentComponent(n);
      // A picture or a sound component is nothing without its file: it is asked for at
      // once. A cancelled choice leaves the empty component, which Import file fills
      // later; a file chosen and then not taken (its name cancelled, its import failed)
      // takes the new component away again, so that the command adds nothing.
      if (add.type == ctImage || add.type == ctSound) {
        bool chosen = false;
        if (ImportFileIntoComponent(w, n, false, &chosen) == 0 && chosen) w.Components().RemoveComponent(n);
      }
      // The keys typed next are the new component's, once the dialogs have gone, also when
      // the command came from the main window's menu or toolbars.
      if (n <= w.ComponentData().ComponentCount()) w.Components().FocusCurrentComponent(true);
    });
  // "&Other": the Compose toolbar floats in the middle of the screen.
  commands.SetCommand(C::AddOther, [&main, &dock] {
    QToolBar* compose = dock.ToolbarByName(QStringLiteral("Compose"));
    if (compose == nullptr) return;
    QWidget* elementWindow = main.ElementWindowWidget();
    const QPoint corner = elementWindow ? elementWindow->mapToGlobal(QPoint(0, 0)) : QPoint(1, 1);
    dock.ShowToolbarAt(compose, std::max(1, corner.x()), std::max(1, corner.y()));
    if (const QScreen* screen = compose->screen()) compose->move(screen->geometry().center() - compose->rect().center());
  });
  onElement(C::DeleteComponents, [](TElWind& w) { w.Components().MIDeleteAllClick(); });
  onElement(C::DeleteCurrentComponent, [](TElWind& w) { w.Components().MIDeleteComponentClick(); });
  onElement(C::ComponentOrder, [](TElWind& w) { ComponentOrderClick(w); });
  onElement(C::ImportFile, [](TElWind& w) { ImportFileIntoComponent(w, w.CurrentComponent()); });
  onElement(C::ViewFile, [](TElWind& w) { MIViewFileClick(w); });
  onElement(C::SwitchImageStretch, [](TElWind& w) { SwitchImageStretch(w); });
  onElement(C::RepeatAutoplay, [](TElWind& w) { w.Players().Autoplay(true); });
  // The image to zoom: the current component when it is one, else the next image after it.
  onElement(C::ZoomingOptions, [](TElWind& w) {
    const int n = w.Components().FindTextComponent(w.CurrentComponent(), 1u << ctImage);
    if (n == 0) {
      MessageBoxes().MsgDialogInformation("No images to zoom");
      w.SetDefaultFocus();
      return;
    }
    w.Components().SetCurrentComponent(n);
    ProcessImage(w);
  });
  onElement(C::SaveLocally, [](TElWind& w) { MISaveFileClick(w); });
  onElement(C::BoldFont, [](TElWind& w) { ChangeFontStyle(w, 0); });
  onElement(C::ItalicFont, [](TElWind& w) { ChangeFontStyle(w, 1); });
  onElement(C::UnderlineFont, [](TElWind& w) { ChangeFontStyle(w, 2); });
  onElement(C::IncreaseFontSize, [](TElWind& w) { SetFontSize(w, 1); });
  onElement(C::DecreaseFontSize, [](TElWind& w) { SetFontSize(w, -1); });
  commands.SetCommand(C::EditTitle, [&main] {
    auto* form = qobject_cast<TElWindForm*>(main.ElementWindowWidget());
    if (form == nullptr || AccessMode() != amFull || form->Core().DisplayedElement() == 0) return;
    if (TitleKeyTypedInTitleEditor()) return;
    TitleClick(form->Core());
  });
  commands.SetCommand(C::DownloadImages, [&main] {
    if (auto* form = qobject_cast<TElWindForm*>(main.ElementWindowWidget())) DownloadImagesClick(*form);
  });
  auto elementMenu = [&main] {
    auto* form = qobject_cast<TElWindForm*>(main.EditingElementWindowWidget());
    if (form != nullptr && form->Core().ShowsComponents()) form->ShowElementMenu(0, 0);
  };
  commands.SetCommand(C::ElementMenuPopup, elementMenu);
  commands.SetCommand(C::PopupMenu, elementMenu);
  commands.SetCommand(C::ComponentMenuPopup, [&main] {
    auto* form = qobject_cast<TElWindForm*>(main.EditingElementWindowWidget());
    if (form == nullptr || !form->Core().ShowsComponents()) return;
    TElWind& w = form->Core();
    const int count = w.ComponentData().ComponentCount();
    w.ShowComponentMenu(count == 0 ? 0 : w.CurrentComponent() != 0 ? w.CurrentComponent() : 1, 0, 0);
  });
  commands.SetCommand(C::SelectCategory, [&dock] { dock.DropDownCategories(); });
  commands.SetCommand(C::SelectTasklist, [&dock] { dock.DropDownTasklists(); });
  commands.SetCommand(C::ToolbarDock, [&dock] { dock.ShowToolbarDock(!dock.DockShown()); });
  commands.SetCommand(C::DockToolbars, [&dock] { dock.DockAll(); });
  const std::pair<C, const char*> toolbars[] = {{C::ToolbarTools, "Tools"},
                                                {C::ToolbarCompose, "Compose"},
                                                {C::ToolbarFormat, "Format"},
                                                {C::ToolbarRead, "Read"},
                                                {C::ToolbarActions, "Actions"}};
  for (const auto& [command, name] : toolbars)
    commands.SetCommand(command, [&dock, name = QString::fromLatin1(name)] { dock.SwitchToolbar(dock.ToolbarByName(name)); });
}

}  // namespace qv
