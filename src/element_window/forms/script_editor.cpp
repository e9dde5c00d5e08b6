// The script editor (see script_editor.h).
#include "element_window/forms/script_editor.h"
#include "foundation/forms/fonts_qt.h"

#include <QHBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "collection/database.h"
#include "element_window/element_scripts.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/file_ops.h"
#include "foundation/forms/qt_text.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/string_lists.h"
#include "foundation/strings.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "foundation/store_journal.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

// Builds the widgets and their connections only. The script's text and its use count are read in
// showEvent, so until the dialog is shown the memo is empty and useCount_ is 0.
TScriptEditor::TScriptEditor(TDatabase& db, std::int32_t member, QWidget* parent)
    : QDialog(parent), db_(db), member_(member) {
  setObjectName(QStringLiteral("ScriptEditor"));
  setWindowTitle(QStringLiteral("Script Editor"));
  setFont(MainWindowQFont());
  setToolTip(QStringLiteral(
      "Right-click to open the set of commands for controlling the programmed behavior of topic components"));
  // The size is set before the centring below, which depends on it.
  resize(459, 413);
  // The editor opens in the middle of the screen, not over the window that opened it.
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());
  auto* layout = new QVBoxLayout(this);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The memo's own right-click menu (cut, copy, paste) gives way to the command menu, popped up by
  // the handler connected at the end of the constructor.
  memo_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The memo has the focus and would get the keys first. The filter lets the dialog see Escape and
  // the templates' shortcut keys before it does.
  memo_->installEventFilter(this);
  layout->addWidget(memo_, 1);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  auto* buttons = new QHBoxLayout(panel);
  buttons->setContentsMargins(0, 0, 0, 0);
  auto button = [&](const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setFixedWidth(100);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* save = button("SaveBtn", QStringLiteral("&Save"), QStringLiteral("Save the script in its original location"));
  clone_ = button("Clone", QStringLiteral("&Clone"), QStringLiteral("Clone the script to avoid globalizing its change"));
  QPushButton* cancel = button("Cancel", QStringLiteral("Cancel"), QStringLiteral("Discard the changes to the scrip"));
  QPushButton* ok = button("OK", QStringLiteral("&OK"), QStringLiteral("Close the editor and save the changes (if any)"));
  buttons->addStretch(1);
  layout->addWidget(panel);
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(clone_, &QPushButton::clicked, this, [this] { CloneScript(); });
  // Cancel drops the changes without a question, unlike Escape in the memo, which asks first when
  // the text was changed.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog closes only when Save reports success. A cancelled question or a failed write
  // leaves it open with the text still in the memo.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Save()) accept();
  });
  // Fires on changes made by the program too, setPlainText in showEvent among them, which is why
  // showEvent clears the flag at its end.
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] { changed_ = true; });
  BuildMenu();
  connect(memo_, &QPlainTextEdit::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(memo_->mapToGlobal(at)); });
}

// Fills the right-click menu with one submenu per command group. Each item that has a key is also
// added to the dialog itself at the end: the shortcuts must work while the menu is closed, and
// eventFilter looks them up in the dialog's actions(). A new template needs only a line in its
// group, but its key must not repeat another's, or Qt finds the shortcut ambiguous and triggers
// neither.
void TScriptEditor::BuildMenu() {
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PopupMenu1"));
  struct TTemplate {
    const char* caption;
    const char* key;
    const char* hint;
    const char* text;
  };
  auto addGroup = [this](const char* title, std::initializer_list<TTemplate> items) {
    QMenu* sub = menu_->addMenu(QString::fromLatin1(title));
    for (const TTemplate& t : items) {
      QAction* action = sub->addAction(QString::fromLatin1(t.caption));
      // An empty key leaves the action without a shortcut, and the loop at the end of BuildMenu
      // then passes over it.
      if (t.key[0] != '\0') action->setShortcut(QKeySequence(QString::fromLatin1(t.key)));
      // The hint shows in the status bar's hint area while the item is under the mouse.
      action->setToolTip(QString::fromLatin1(t.hint));
      action->setStatusTip(action->toolTip());
      // The handler holds its own copy of the text, because the TTemplate entries last only as
      // long as the addGroup call. The text goes in at the cursor, replacing a selection, with
      // placeholders such as <Number> left as they stand for the user to overwrite.
      const QString text = QString::fromLatin1(t.text);
      connect(action, &QAction::triggered, this, [this, text] { memo_->insertPlainText(text); });
    }
  };
  addGroup("&Execute", {{"&Element", "Ctrl+E", "Go to a selected element in the system", "ELEMENT <Number>"},
                        {"&Goto", "Ctrl+G", "Go to a given line in the program script", "GOTO <Label>|<Line>"},
                        {"&Label", "", "Insert a label for Goto statements", "LABEL <Name>"},
                        {"&Message", "", "Display a message", "MESSAGE <Text>"}});
  addGroup("&Internet", {{"&MailTo", "", "Send an e-mail", "MAILTO <Address> <Subject> <Text> <Name>"},
                         {"&URL", "", "Open a web page", "URL http://<address>"}});
  addGroup("&Learn", {{"Dismiss", "", "Dismiss the current element", "DISMISS"},
                      {"&Learn", "Ctrl+L", "Start learning", "LEARN"}});
  addGroup("&Playing",
           {{"Frame", "", "Display an animation frame in an image component or in the background",
             "FRAME <Component>|BACKGROUND <Image registry member>"},
            {"&Play", "Ctrl+P",
             "Play sound or video associated with a given component (wait until it is finished)",
             "PLAY <Component> <Registry member>"},
            {"&Start", "Ctrl+T", "Start playing a video or sound device and continue execution of the script",
             "START <Component>"},
            {"Stop", "", "Stop playing sounds and videos", "STOP"},
            {"&UPlay", "", "Play the sound recorded by the user", "UPLAY <Component>"},
            {"&Wait", "Ctrl+W", "Wait a given number of milliseconds (1 second = 1000 milliseconds)", "WAIT <Ms>"},
            {"Wait&Frame", "", "Wait until a given video frame or sound sample is reached in video/sound components",
             "WAITFRAME <Component> <Frame>"}});
  addGroup("&Showing",
           {{"&Display", "Ctrl+D", "Change the image displayed by an image component",
             "DISPLAY <Component> <Image registry member>"},
            {"&Font", "Ctrl+F", "Assign a given registry font to a selected text, spell-pad or sound component",
             "FONT <Component> <Font registry member>"},
            {"&Hide", "Ctrl+H", "Hide a component ", "HIDE <Component>"},
            {"&Move", "", "Move a component to a new location", "MOVE <Component> <X> <Y>"},
            {"&Show", "Ctrl+S", "Show a component (if hidden)", "SHOW <Component>"},
            {"&TextOut", "Ctrl+X", "Set text in a given text or sound component", "TEXTOUT <Component> '<Text>'"},
            {"Toggle", "", "Hide a visible component or show a hidden component", "TOGGLE <Component>"},
            {"&Translate", "", "Display text component translation in place of the original text",
             "TRANSLATE <Component>"}});
  addGroup("Quelvaron",
           {{"&Level", "", "Set programs level (beginner, basic, middle, etc.)",
             "LEVEL Beginner|Basic|Middle|Professional"},
            {"&Mode", "", "Set the access mode to Read-Only, Learn-Only or to Full Access", "MODE READ|LEARN|FULL"},
            {"&Navigation", "", "Show or hide the navigation toolbar", "NAVIGATION ON|OFF"},
            {"Status", "", "Show or hide the status bar", "STATUS ON|OFF"},
            {"Tips", "", "Run Question of the Day dialog", "TIPS"}});
  addGroup("&Tests",
           {{"&DragMatch (multiple)", "", "Allow drag-and-match exercise for multiple labels and multiple pictures",
             "DRAGMATCH [<Label List>] [<Image list>]"},
            {"DragMatch (&single)", "",
             "Allow drag-and-match exercise for multiple labels and a single picture's match rectangles",
             "DRAGMATCH <Component> [<Label List>] [<Rectangle List>]"},
            {"DragText&Mode", "", "Allow transparent text dragged on an image component",
             "DRAGTEXTMODE OPAQUE|TRANSPARENT"},
            {"&HitTest", "", "Put the element into hit-test mode that expects a grade from clicking the proper hit area",
             "HITTEST <Component> [<list of points: (x1,y1)(x2,y2), etc.>]"},
            {"&WaitGrade", "", "Wait until a grade is determined at repetitions", "WAITGRADE"}});
  QAction* comment = menu_->addAction(QStringLiteral("Comment"));
  comment->setToolTip(QStringLiteral("Put a comment separated by a semicolon"));
  comment->setStatusTip(comment->toolTip());
  connect(comment, &QAction::triggered, this, [this] { memo_->insertPlainText(QStringLiteral(" ;<Comment>")); });
  // The templates' keys work in the memo.
  for (QAction* action : menu_->findChildren<QAction*>())
    if (!action->shortcut().isEmpty()) addAction(action);
}

// Reads how many references the member has and allows cloning only above one. With 3 users the
// button is enabled; with 1 there is nobody to separate the script from, and without a registry or
// a member the count is 0.
void TScriptEditor::ReadUseCount() {
  TRegistry* scripts = db_.GetRegistry(rkScript);
  useCount_ = scripts && member_ > 0 ? scripts->GetReferenceCount(member_) : 0;
  clone_->setEnabled(useCount_ > 1);
}

void TScriptEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  TRegistry* scripts = db_.GetRegistry(rkScript);
  useCount_ = 0;
  std::string path;
  // When there is no registry, no member or no file to be had, the memo keeps what it holds and
  // the use count stays 0, so Save asks nothing about other components.
  if (scripts && member_ > 0 && MemberFile(db_, *scripts, member_, 0, path) == 0) {
    // A script is UTF-8; one written in the code page before reads with its letters too.
    memo_->setPlainText(ScreenTextToQString(ReadTextFile(path)));
    ReadUseCount();
  }
  // Needed for the path that skipped ReadUseCount: with the count at 0 the button is disabled.
  clone_->setEnabled(useCount_ > 1);
  memo_->setFocus();
  // Must come after setPlainText, whose textChanged signal has just set the flag. Otherwise an
  // untouched script would count as changed.
  changed_ = false;
}

bool TScriptEditor::SaveAsNewMember() {
  TRegistry* scripts = db_.GetRegistry(rkScript);
  if (scripts == nullptr) return false;
  // The new member, its file and the component that takes it: one store operation. The
  // registry asks for the name, proposed as "New " and the old name, and makes it unique:
  // a member of the name typed keeps its own file.
  TStoreOperation operation;
  // A local copy goes to SaveScript, so a failed or cancelled save leaves member_ on the old
  // script. It starts as the old member's number, from which the proposed name is made.
  std::int32_t added = member_;
  if (!SaveScript(db_, *scripts, SplitLines(Utf8FromQString(memo_->toPlainText())), added, true)) return false;
  member_ = added;
  // Runs while the operation above is still open, so the component's switch to the new member is
  // stored together with that member.
  if (memberChanged_) memberChanged_(member_);
  return true;
}

// Writes the memo to the member or, on No, to a new one. The question comes only for a changed
// text with more than one user: with useCount_ 3 it speaks of "2 other components", with 2 of
// "another component". In the other cases the answer stays Yes and the member is written, even if
// the text was not changed.
bool TScriptEditor::Save() {
  TStoreOperation operation;
  int answer = idYes;
  if (changed_ && useCount_ > 1) {
    const int others = useCount_ - 1;
    answer = AskYesNoCancel("Warning! This script is used by " + std::to_string(others) +
                            (others == 1 ? " another component" : " other components") +
                            "\r\nDo you want the changes to be global?");
  }
  if (answer == idCancel) return false;
  const bool saved = answer == idYes ? SaveScriptMember(db_, member_, Utf8FromQString(memo_->toPlainText()))
                                     : SaveAsNewMember();
  // After a save as a new member, member_ has another number and its own count, so the old count
  // would bring a needless question at the next save.
  ReadUseCount();
  // A failed save keeps the flag, so Escape still asks about the text.
  if (saved) changed_ = false;
  return saved;
}

// Makes the copy without asking about other users. If that fails, the editor stays on the shared
// member with its count and change flag untouched. Afterwards the new member counts as used by
// this component alone, so later saves go straight into it.
void TScriptEditor::CloneScript() {
  if (!SaveAsNewMember()) return;
  useCount_ = 1;
  clone_->setEnabled(false);
  changed_ = false;
}

bool TScriptEditor::eventFilter(QObject* watched, QEvent* event) {
  // A template's key wins over the memo's own use of it (Ctrl+X inserts TEXTOUT, it does
  // not cut).
  if (watched == memo_ && event->type() == QEvent::ShortcutOverride) {
    // The whole combination is compared, modifiers included: a plain X is typed as usual, Ctrl+X
    // matches a template.
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : actions())
      if (action->shortcut() == pressed) {
        // Ignored and kept from the memo, the event lets Qt go on to the shortcut and trigger the
        // action. Were it accepted, the key would reach the memo as an ordinary key press.
        event->ignore();
        return true;
      }
  }
  if (watched == memo_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // The question comes only when the text was changed; otherwise Escape closes the editor at
    // once.
    if (changed_ && AskYesNo("Script changed\r\nDo you want to save changes?") == idYes) Save();
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Component numbers run from 1 to ComponentCount(). A number outside that range, or a component
// that is not a script, is passed over silently.
void EditScript(TElWindForm& form, int n) {
  TElWind& core = form.Core();
  TComponentData& data = core.ComponentData();
  if (n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctScript) return;
  // The component takes a script member at once, stored with the element in the store
  // operation that made the member.
  const auto give = [&core, n](std::int32_t member) {
    // Opened here as well because the function also runs from the editor, long after the block
    // below has ended. The member is set and the element marked modified before SaveElement stores
    // it.
    TStoreOperation operation;
    core.ComponentData().SetScriptMember(n, member);
    core.SetModified(kModifiedOwn);
    core.SaveElement();
  };
  std::int32_t member = data.GetScriptMember(n);
  if (member <= 0) {
    // Joins the new member and the component's link to it in one operation. It ends with this
    // block, before the editor opens, so Cancel in the editor does not take the new member away
    // from the component.
    TStoreOperation operation;
    member = 0;
    // Without a new slot the component stays as it was and no editor opens.
    if (!core.AddNewSlot(rkScript, member)) return;
    give(member);
  }
  TScriptEditor editor(core.Database(), member, &form);
  // Must be set before exec, which returns only when the editor closes: a clone made meanwhile has
  // to reach the component.
  editor.SetMemberChanged(give);
  editor.exec();
}

}  // namespace qv
