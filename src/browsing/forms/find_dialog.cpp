/*
 * Fills two find dialogs from the one shared search state and writes their controls back to it
 * before a search starts. The state sits between controls and stored definitions: saving first
 * takes the controls into the state and then writes it under a name, while choosing a definition
 * loads it into the state and then shows that in the controls. Whatever reads the state, such as
 * the repeatSearch callback or the web query, therefore has to run after the controls were taken.
 * Both dialogs hide before the callback runs.
 */
#include "browsing/forms/find_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "browsing/element_search.h"
#include "browsing/forms/main_window_images.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// Blank lines are kept as empty strings: "a", a blank line and "b " give "a", "" and "b", and an
// empty box gives one empty string rather than none.
std::vector<std::u16string> Lines(const QPlainTextEdit* edit) {
  std::vector<std::u16string> lines;
  for (const QString& line : edit->toPlainText().split('\n')) lines.push_back(line.trimmed().toStdU16String());
  return lines;
}

// The way back from a phrase list to box text, one phrase to a line with no newline at the end; an
// empty list gives an empty box.
QString JoinPhrases(const TPhraseList& list) {
  QStringList lines;
  for (const std::string& phrase : list.Phrases()) lines << QString::fromStdString(phrase);
  return lines.join('\n');
}

}  // namespace

// ---- Find elements --------------------------------------------------------------------------

TFindDlg::TFindDlg(TDatabase& db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName("FindDlg");
  setWindowTitle("Find elements");
  // A dialog is a window of its own, and by default Qt does not hand a parent's font down to
  // windows.
  if (parent) setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  auto* findLabel = new QLabel("Find te&xt:", this);
  top->addWidget(findLabel, 0, 0);
  findText_ = new QLineEdit(this);
  findText_->setObjectName("FindText");
  findLabel->setBuddy(findText_);
  top->addWidget(findText_, 0, 1);
  auto* find = new QPushButton("&Find", this);
  // LastUsedClick looks the button up by this object name, so the two strings have to change
  // together.
  find->setObjectName("FindNextBtn");
  find->setDefault(true);
  top->addWidget(find, 0, 2);
  matchWords_ = new QCheckBox("Match &whole word only", this);
  matchWords_->setObjectName("Matchwords");
  matchCase_ = new QCheckBox("Match &case", this);
  matchCase_->setObjectName("Matchcase");
  top->addWidget(matchWords_, 1, 1);
  top->addWidget(matchCase_, 2, 1);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Cancel");
  top->addWidget(cancel, 1, 2);
  details_ = new QPushButton("&Details >>", this);
  details_->setObjectName("Details");
  top->addWidget(details_, 2, 2);
  layout->addLayout(top);

  // Everything the short form hides is a child of this frame, so that SetLongForm can switch it
  // with a single setVisible.
  lists_ = new QFrame(this);
  auto* lists = new QVBoxLayout(lists_);
  // Each caption's marked letter (Alt+A, Alt+O, Alt+N) goes to its list.
  auto addList = [this, lists](const char* name, const char* caption) {
    auto* label = new QLabel(caption, lists_);
    lists->addWidget(label);
    auto* edit = new QPlainTextEdit(lists_);
    edit->setObjectName(name);
    label->setBuddy(edit);
    lists->addWidget(edit);
    return edit;
  };
  must_ = addList("MustFindList", "Phrases that must be included: &AND-Search (Must-Find)");
  may_ = addList("MayFindList", "Search for all these phrases: &OR-Search (May-Find):");
  mustNot_ = addList("MustNotFindList", "Phrases that must be excluded: &NOT-Search (MustNot-Find):");
  auto* row = new QHBoxLayout;
  auto* save = new QPushButton("&Save", lists_);
  save->setObjectName("Save");
  definitions_ = new QComboBox(lists_);
  definitions_->setObjectName("SearchDefinitions");
  // Editable because the text serves two ends: a stored name to load or delete, or a new name that
  // SaveClick proposes.
  definitions_->setEditable(true);
  definitions_->setMaxVisibleItems(15);
  // Delete and LastUsed show the main window's images (given as the dialog shows).
  erase_ = new QPushButton(lists_);
  erase_->setObjectName("Delete");
  erase_->setToolTip("Delete the currently selected search definition");
  erase_->setAccessibleName("Delete");
  auto* erase = erase_;
  lastUsed_ = new QPushButton(lists_);
  lastUsed_->setObjectName("LastUsed");
  lastUsed_->setToolTip("Restore the last used search definition (Ctrl+R)");
  lastUsed_->setAccessibleName("Last used");
  auto* last = lastUsed_;
  auto* google = new QPushButton("Google", lists_);
  google->setObjectName("Google");
  google->setToolTip("Search for the terms on Google");
  row->addWidget(save);
  row->addWidget(definitions_, 1);
  row->addWidget(erase);
  row->addWidget(last);
  row->addWidget(google);
  lists->addLayout(row);
  layout->addWidget(lists_);

  connect(find, &QPushButton::clicked, this, [this] { FindNextClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(details_, &QPushButton::clicked, this, [this] { SetLongForm(!longForm_); });
  connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(erase, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(last, &QPushButton::clicked, this, [this] { LastUsedClick(); });
  connect(google, &QPushButton::clicked, this, [this] { GoogleClick(); });
  // activated comes only from the user's choice, not from changes made in code, so refilling the
  // box or setting its text does not load a definition. It also comes when the current item is
  // chosen again, which reloads it.
  connect(definitions_, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { ChooseDefinition(definitions_->itemText(index)); });
  // The shortcut works only once the action is added to the dialog. The action is returned so that
  // SetLongForm can switch the short form's keys off.
  auto key = [this](const char* sequence, std::function<void()> run) {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(sequence));
    connect(action, &QAction::triggered, this, [run] { run(); });
    addAction(action);
    return action;
  };
  key("Ctrl+R", [this] { LastUsedClick(); });
  key("Ctrl+S", [this] { ChooseDefinitionClick(); });
  key("Alt+T", [this] { findText_->setFocus(); });
  // Alt+X, Alt+A, Alt+O, Alt+N (the labels' buddies) and Alt+C (the check box's own
  // letter) need no key of their own: two holders of a key in one window leave it dead.
  // The short form hides the lists and the Save button, whose letters then lead nowhere
  // and would be typed into the find text: there the keys do what the controls do (a
  // list's letter shows the long form with the list), and only there, so that each key
  // has one holder in either form.
  shortFormKeys_ = {key("Alt+S", [this] { SaveClick(); }), key("Alt+A", [this] { EditText(must_); }),
                    key("Alt+O", [this] { EditText(may_); }), key("Alt+N", [this] { EditText(mustNot_); })};
  BuildContextMenu();
  // Has to come after all controls and shortFormKeys_ exist, because it hides the frame, sets the
  // keys and clears the lists. longForm_ is already false, but the frame would still show without
  // this call.
  SetLongForm(false);
}

void TFindDlg::BuildContextMenu() {
  menu_ = new QMenu(this);
  menu_->setObjectName("FindMenu");
  // The keys are only shown: the window's own keys and the captions' letters run them.
  auto add = [this](const char* name, const QString& caption, const char* key, std::function<void()> run) {
    // Qt shows what follows the tab in the menu's shortcut column without registering it, so
    // "&Restore last", a tab and "Ctrl+R" does not compete with the dialog's own Ctrl+R action.
    QAction* action = menu_->addAction(caption + QLatin1Char('\t') + QString::fromLatin1(key));
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  };
  add("MIRestoreLast", "&Restore last", "Ctrl+R", [this] { LastUsedClick(); });
  add("MIChooseDefinition", "&Choose definition", "Ctrl+S", [this] { ChooseDefinitionClick(); });
  menu_->addSeparator();
  add("MIEditFindText", "Edit find te&xt", "Alt+X", [this] { EditText(findText_); });
  add("MIEditAnd", "Edit AND text", "Alt+A", [this] { EditText(must_); });
  add("MIEditOr", "Edit OR text", "Alt+O", [this] { EditText(may_); });
  add("MIEditNot", "Edit NOT text", "Alt+N", [this] { EditText(mustNot_); });
  menu_->addSeparator();
  add("MIClose", "Close", "Esc", [this] { reject(); });
}

// Reached for clicks outside the text boxes, which answer the event with their own editing menus.
void TFindDlg::contextMenuEvent(QContextMenuEvent* event) {
  menu_->popup(event->globalPos());
  event->accept();
}

// The box lies in the hidden frame in the short form, so the frame is shown first. Focus is set
// afterwards because SetLongForm(true) gives it to the AND list.
void TFindDlg::ChooseDefinitionClick() {
  if (!longForm_) SetLongForm(true);
  definitions_->setFocus();
  definitions_->showPopup();
}

// The find text is visible in both forms and needs no switch. For a list the switch comes first,
// as it would otherwise take the focus away to the AND list.
void TFindDlg::EditText(QWidget* edit) {
  if (edit != findText_ && !longForm_) SetLongForm(true);
  edit->setFocus();
}

// The dialog opens where it was last left ("Find"), the first time in the middle of the
// screen, and keeps its place when it is left or hidden.
void TFindDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The event comes both when the window gains and when it loses activation; the test on
  // isActiveWindow keeps the loss only. Hiding is left to hideEvent, and nothing is written in
  // read mode.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && AccessMode() != amRead)
    SaveWindowPlacement(this, "Find");
}

void TFindDlg::hideEvent(QHideEvent* event) {
  if (AccessMode() != amRead) SaveWindowPlacement(this, "Find");
  QDialog::hideEvent(event);
}

// Empties the boxes and the state's phrase lists together, so that neither holds phrases the other
// lacks. The find text and the two options stay as they are.
void TFindDlg::ClearLists() {
  must_->clear();
  may_->clear();
  mustNot_->clear();
  SearchState().must.Clear();
  SearchState().may.Clear();
  SearchState().mustNot.Clear();
}

// Ends with the placeholder "Recent searches", which SaveClick recognizes as no name. A caller
// that wants a name shown sets it after this call, since both the refill and the placeholder
// replace the text.
void TFindDlg::LoadDefinitionList() {
  definitions_->clear();
  for (const std::string& name : ReadSearchDefinitionList(SearchDefinitionsFile(db_)))
    definitions_->addItem(QString::fromStdString(name));
  definitions_->setEditText("Recent searches");
}

// The find text and options come from the state, but the phrase lists start empty, in the state as
// well.
void TFindDlg::Open() {
  ClearLists();
  findText_->setText(QString::fromStdU16String(Utf8ToWide(SearchState().searchText)));
  matchCase_->setChecked(SearchState().caseSensitive);
  matchWords_->setChecked(SearchState().matchWords);
  LoadDefinitionList();
  erase_->setIcon(MainWindowImage(kImageDelete));
  lastUsed_->setIcon(MainWindowImage(kImageRestoreLast));
  // With the old text selected, typing replaces it at once.
  findText_->selectAll();
  findText_->setFocus();
  // Its height is the form's (short or long); the rest is where it was left.
  RestoreWindowPlacement(this, "Find", true, false);
  show();
  KeepOnScreen(this);
  raise();
  activateWindow();
}

// Going to the short form also clears the phrases: TakeDialog reads the lists in either form, so
// hidden phrases would still take part in the search.
void TFindDlg::SetLongForm(bool on) {
  longForm_ = on;
  lists_->setVisible(on);
  for (QAction* action : shortFormKeys_) action->setEnabled(!on);
  details_->setText(on ? "<< &Details" : "&Details >>");
  if (on) {
    must_->setFocus();
  } else {
    ClearLists();
    findText_->setFocus();
  }
  // The width stays as the user left it; the height is the form's.
  layout()->activate();
  // The layout was activated just before so that sizeHint already counts the frame as shown or
  // hidden.
  resize(width(), sizeHint().height());
  // The longer form grows downwards: it stays whole on the screen, once the desktop has
  // given it the new height too.
  if (!isVisible()) return;
  KeepOnScreen(this);
  // Runs once control is back in the event loop; with the dialog as context, the call is dropped
  // if the dialog is destroyed first.
  QTimer::singleShot(0, this, [this] { KeepOnScreen(this); });
}

// Copies the state into the controls only; the name in the definitions box is left to the caller.
void TFindDlg::ShowState() {
  const TSearchState& s = SearchState();
  findText_->setText(QString::fromStdU16String(Utf8ToWide(s.searchText)));
  must_->setPlainText(JoinPhrases(s.must));
  may_->setPlainText(JoinPhrases(s.may));
  mustNot_->setPlainText(JoinPhrases(s.mustNot));
  matchCase_->setChecked(s.caseSensitive);
  matchWords_->setChecked(s.matchWords);
}

void TFindDlg::TakeDialog() {
  TFindDialogValues values;
  values.findText = findText_->text().toStdU16String();
  values.mustLines = Lines(must_);
  values.mayLines = Lines(may_);
  values.mustNotLines = Lines(mustNot_);
  const std::string information = TakeFindDialogLists(values);
  // The message does not stop anything: the options are still taken and the callers carry on.
  if (!information.empty()) MessageBoxes().MsgDialogInformation(information);
  SearchState().caseSensitive = matchCase_->isChecked();
  SearchState().matchWords = matchWords_->isChecked();
}

void TFindDlg::FindNextClick() {
  TakeDialog();
  // Only the file and the name are passed, so the controls must be in the state by now.
  // LastUsedClick loads the definition stored here.
  if (AccessMode() != amRead) SaveSearchDefinition(SearchDefinitionsFile(db_), kLastUsedSearch);
  // Closing the dialog takes its values: options, list mode and the scan phrase.
  hide();
  FinishFindDialogValues(matchCase_->isChecked(), matchWords_->isChecked());
  // Calling an empty std::function throws, hence the test.
  if (repeatSearch) repeatSearch();
}


void TFindDlg::SaveClick() {
  // The proposed name is the box's text, else the find text, else "Noname": with the placeholder
  // showing and "cell" as find text it is "cell".
  std::string name = definitions_->currentText().toStdString();
  if (name == "Recent searches") name = findText_->text().toStdString();
  if (name.empty()) name = "Noname";
  // Cancelling or clearing the name leaves before TakeDialog, so the state and the file stay
  // untouched.
  if (!MessageBoxes().InputQuery("New search definition", "Save as:", name, TTextForm::Utf8) || name.empty()) return;
  TakeDialog();
  LoadDefinitionList();
  definitions_->setEditText(QString::fromStdString(name));
  SaveSearchDefinition(SearchDefinitionsFile(db_), name);
  // The second reading brings the new name into the list; it also puts the placeholder back, so
  // the name is set once more.
  LoadDefinitionList();
  definitions_->setEditText(QString::fromStdString(name));
}

// The box can hold any typed text, so the question is asked only for a name that is exactly in the
// file's list. The phrase lists are cleared and the names read again whatever the answer.
void TFindDlg::DeleteClick() {
  const std::string name = definitions_->currentText().toStdString();
  const auto names = ReadSearchDefinitionList(SearchDefinitionsFile(db_));
  if (std::find(names.begin(), names.end(), name) != names.end() &&
      AskYesNoCancel("Delete \"" + name + "\"?") == idYes)
    DeleteSearchDefinition(SearchDefinitionsFile(db_), name);
  ClearLists();
  LoadDefinitionList();
}

// The name is set last and by hand, because LastUsedClick comes here without a choice in the box.
void TFindDlg::ChooseDefinition(const QString& name) {
  ClearLists();
  LoadSearchDefinition(SearchDefinitionsFile(db_), name.toStdString());
  ShowState();
  definitions_->setEditText(name);
}

void TFindDlg::LastUsedClick() {
  if (!longForm_) SetLongForm(true);
  ChooseDefinition(kLastUsedSearch);
  // Focus goes to Find after the form switch has moved it, so that the restored search can be
  // started from the keyboard at once.
  findChild<QPushButton*>("FindNextBtn")->setFocus();
}

// WebSearchQuery takes no arguments and works from the state, so the controls are taken first. The
// dialog stays open.
void TFindDlg::GoogleClick() {
  TakeDialog();
  // The terms are percent-encoded, so that no typed character can change the address.
  const QByteArray query = QUrl::toPercentEncoding(QString::fromStdString(WebSearchQuery()));
  // A query "a&b" arrives here as "a%26b" and so stays one parameter.
  if (openAddress) openAddress("https://www.google.com/search?&q=" + query.toStdString());
}

// ---- The simple find dialog ----------------------------------------------------------------

TSimpleFindDialog::TSimpleFindDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FindDialog1");
  setWindowTitle("Find");
  auto* layout = new QGridLayout(this);
  auto* findLabel = new QLabel("Fi&nd what:", this);
  layout->addWidget(findLabel, 0, 0);
  findText_ = new QLineEdit(this);
  findLabel->setBuddy(findText_);
  findText_->setObjectName("FindText");
  layout->addWidget(findText_, 0, 1, 1, 2);
  auto* find = new QPushButton("&Find Next", this);
  find->setObjectName("FindNext");
  find->setDefault(true);
  layout->addWidget(find, 0, 3);
  matchWords_ = new QCheckBox("Match &whole word only", this);
  matchWords_->setObjectName("MatchWords");
  matchCase_ = new QCheckBox("Match &case", this);
  matchCase_->setObjectName("MatchCase");
  layout->addWidget(matchWords_, 1, 0, 1, 2);
  layout->addWidget(matchCase_, 2, 0, 1, 2);
  // Radio buttons with the same parent exclude each other, so no button group is needed.
  up_ = new QRadioButton("&Up", this);
  up_->setObjectName("Up");
  down_ = new QRadioButton("&Down", this);
  down_->setObjectName("Down");
  layout->addWidget(up_, 1, 2);
  layout->addWidget(down_, 2, 2);
  auto* cancel = new QPushButton("Cancel", this);
  layout->addWidget(cancel, 1, 3);
  connect(find, &QPushButton::clicked, this, [this] { FindClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Without direction the buttons are disabled but still show the state's value, so FindClick writes
// the same value back: searchDown false checks Up, and !true gives false again.
void TSimpleFindDialog::Open(bool withDirection) {
  const TSearchState& s = SearchState();
  findText_->setText(QString::fromStdU16String(Utf8ToWide(s.searchText)));
  matchCase_->setChecked(s.caseSensitive);
  matchWords_->setChecked(s.matchWords);
  // Qt ignores unchecking the checked button of an exclusive pair, so the call that passes true
  // does the switching; making both calls covers either direction.
  down_->setChecked(s.searchDown);
  up_->setChecked(!s.searchDown);
  up_->setEnabled(withDirection);
  down_->setEnabled(withDirection);
  findText_->selectAll();
  show();
  raise();
  activateWindow();
  findText_->setFocus();
}

// Everything is in the state before the callback runs, as repeatSearch gets no arguments.
void TSimpleFindDialog::FindClick() {
  TakeSimpleFindValues(findText_->text().toStdU16String(), matchCase_->isChecked(), matchWords_->isChecked());
  SearchState().searchDown = !up_->isChecked();
  hide();
  if (repeatSearch) repeatSearch();
}

}  // namespace qv
