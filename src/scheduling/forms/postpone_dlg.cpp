/*
 * Lets the user choose what to postpone and by which rules, then runs or simulates the
 * postponement. The dialog works on its own copy, data_: ShowData writes it to the controls and
 * ReadData takes it back, so a handler that changes data_ reads first and shows afterwards to keep
 * what was typed. Named settings are loaded into data_ and saved from it. While filling_ is up,
 * code is filling the controls: the name box then loads nothing and ReadData does nothing. SetData
 * has to come before the dialog is shown, because showing it lists the names for the branch in
 * data_.
 */
#include "scheduling/forms/postpone_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <iterator>

#include "foundation/forms/qt_text.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/help_topics.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// One line of the Parameters page. The item and topic strings become the edits' object names, by
// which ShowData and ReadData find them again, so a name changed here has to change there too.
struct TEditRow {
  const char* label;
  const char* item;
  const char* topic;
  const char* hint;
  // The topic edit's own hint, where it differs from the row's.
  const char* topicHint = nullptr;
};

// The parameter rows: the item and topic edits of each ("" where the row has none).
const TEditRow kRows[] = {
    {"Delay factor:", "ItemDelayEdit", "TopicDelayEdit",
     "Delay factors determines by how much intervals should increase in Postpone"},
    {"Maximum interval:", "ItemMaxIntervalEdit", "TopicMaxIntervalEdit",
     "Maximum interval limits the maximum delay of repetitions"},
    {"Minimum interval:", "ItemMinIntervalEdit", "TopicMinIntervalEdit",
     "Minimum intervals defines the minimum period of delay"},
    {"Interval beyond:", "ItemSkipIntervalEdit", "TopicSkipIntervalEdit",
     "Elements with interval greater than defined will not be postponed"},
    {"Forgetting index below:", "ItemSkipFIEdit", "",
     "Items with forgetting index below the specified value will not be postponed"},
    {"A-Factor below:", "", "TopicSkipAFEdit", "Topics with A-Factors less than specified value will not be postponed"},
    {"Postpone count:", "ItemSkipPostponeEdit", "TopicSkipPostponeEdit",
     "Items with the postpone count greater than specified will not be postponed",
     "Topics with the postpone count greater than specified will not be postponed"},
    {"Priority (%)", "ItemPriorityEdit", "TopicPriorityEdit",
     "Elements whose cumulative delay reaches beyond the given percentage of their interval will not be postponed"},
};

// The id is what the dialog works with later: scope ids go into data_.ScopeKind and sub-branch ids
// into subBranchUse. New or moved captions must therefore not renumber the existing ones.
QRadioButton* Radio(QButtonGroup* group, QLayout* layout, QWidget* parent, const char* caption, int id) {
  auto* b = new QRadioButton(QString::fromLatin1(caption), parent);
  group->addButton(b, id);
  layout->addWidget(b);
  return b;
}

}  // namespace

// Builds the three pages and connects the handlers, but puts no settings into the controls;
// SetData and showEvent do that. `browserOpen` may be empty, which counts as no open browser.
TPostponeDlg::TPostponeDlg(TDatabase& db, std::function<bool()> browserOpen, QWidget* parent)
    : QDialog(parent), db_(db), browserOpen_(std::move(browserOpen)) {
  setProperty(kHelpContextProperty, 26);
  setObjectName(QStringLiteral("PostponeDlg"));
  setWindowTitle(QStringLiteral("Postpone Repetitions"));
  resize(613, 472);
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);

  // Scope.
  auto* scopePage = new QWidget(pages_);
  auto* scopeLayout = new QVBoxLayout(scopePage);
  auto* scopeBox = new QGroupBox(QStringLiteral("Subset"), scopePage);
  scopeBox->setObjectName(QStringLiteral("ScopeGroup"));
  scopeBox->setToolTip(QStringLiteral("Select the group of elements on which Postpone will be executed"));
  auto* scopeBoxLayout = new QVBoxLayout(scopeBox);
  scope_ = new QButtonGroup(this);
  Radio(scope_, scopeBoxLayout, scopeBox, "All outstanding repetitions", 0);
  Radio(scope_, scopeBoxLayout, scopeBox, "Selected branch or category", 1);
  Radio(scope_, scopeBoxLayout, scopeBox, "Current browser", 2);
  scopeLayout->addWidget(scopeBox);
  auto* methodBox = new QGroupBox(QStringLiteral("Method"), scopePage);
  methodBox->setObjectName(QStringLiteral("MethodGroup"));
  auto* methodLayout = new QGridLayout(methodBox);
  // Id 0 goes with data_.ByPriority and id 1 with the Parameters page; the number in range_ can be
  // edited only under id 0.
  method_ = new QButtonGroup(this);
  auto* first = new QRadioButton(QStringLiteral("Skip the following number of top priority elements"), methodBox);
  auto* second = new QRadioButton(QStringLiteral("Skip elements as defined by Parameters (next page)"), methodBox);
  method_->addButton(first, 0);
  method_->addButton(second, 1);
  range_ = new QLineEdit(methodBox);
  range_->setObjectName(QStringLiteral("RangeEdit"));
  methodLayout->addWidget(first, 0, 0);
  methodLayout->addWidget(range_, 0, 1);
  methodLayout->addWidget(second, 1, 0, 1, 2);
  scopeLayout->addWidget(methodBox);
  auto* settingsBox = new QGroupBox(QStringLiteral("Settings"), scopePage);
  auto* settingsLayout = new QGridLayout(settingsBox);
  names_ = new QComboBox(settingsBox);
  names_->setObjectName(QStringLiteral("ComboBox1"));
  names_->setEditable(true);
  names_->setToolTip(QStringLiteral("Change the postpone settings for the selected branch"));
  branchScope_ = new QLineEdit(settingsBox);
  branchScope_->setObjectName(QStringLiteral("BranchScope"));
  branchScope_->setReadOnly(true);
  branchScope_->setToolTip(QStringLiteral("Name of the branch to postpone"));
  settingsLayout->addWidget(new QLabel(QStringLiteral("Name:"), settingsBox), 0, 0);
  settingsLayout->addWidget(names_, 0, 1);
  settingsLayout->addWidget(new QLabel(QStringLiteral("Branch scope:"), settingsBox), 1, 0);
  settingsLayout->addWidget(branchScope_, 1, 1);
  auto* settingButtons = new QHBoxLayout;
  auto button = [this](QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    // Otherwise a helper button with the focus would take the Enter key, which belongs to the
    // default button, Postpone.
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* save = button(settingsBox, "Save", "Save", "Save the current settings for the currently selected branch");
  QPushButton* asDefault =
      button(settingsBox, "Default", "Default", "Save the current setting as default branch settings");
  QPushButton* remove = button(settingsBox, "Delete", "Delete", "Delete the currently selected branch settings");
  settingButtons->addWidget(save);
  settingButtons->addWidget(asDefault);
  settingButtons->addWidget(remove);
  settingsLayout->addLayout(settingButtons, 2, 0, 1, 2);
  scopeLayout->addWidget(settingsBox);
  pages_->addTab(scopePage, QStringLiteral("Scope"));

  // Parameters.
  auto* parametersPage = new QWidget(pages_);
  auto* grid = new QGridLayout(parametersPage);
  QPushButton* restore =
      button(parametersPage, "RestoreDefaultsBtn", "Restore defaults", "Restore default setting of postpone parameters");
  grid->addWidget(restore, 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Items"), parametersPage), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Topics"), parametersPage), 0, 3);
  // The delay and its limits first, then the skip conditions under their heading, the
  // check boxes of the element types leading them.
  int row = 1;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const TEditRow& r = kRows[i];
    // Index 3, "Interval beyond:", is the first skip condition, so a row added to kRows before it
    // must move this number. Traced: the first three rows take grid rows 1 to 3, the heading 4,
    // the type boxes 5, and "Interval beyond:" 6; the last of the eight lands in 10, leaving 11
    // for the stretch.
    if (i == 3) {
      grid->addWidget(new QLabel(QStringLiteral("Skip conditions:"), parametersPage), row++, 0);
      grid->addWidget(new QLabel(QStringLiteral("Type:"), parametersPage), row, 0);
      skipItems_ = new QCheckBox(QStringLiteral("Skip items"), parametersPage);
      skipItems_->setObjectName(QStringLiteral("SkipItemsBox"));
      skipItems_->setToolTip(QStringLiteral("You can postpone only topics or only items"));
      skipTopics_ = new QCheckBox(QStringLiteral("Skip topics"), parametersPage);
      skipTopics_->setObjectName(QStringLiteral("SkipTopicsBox"));
      skipTopics_->setToolTip(skipItems_->toolTip());
      grid->addWidget(skipItems_, row, 1);
      grid->addWidget(skipTopics_, row, 3);
      ++row;
    }
    grid->addWidget(new QLabel(QString::fromLatin1(r.label), parametersPage), row, 0);
    // Items stand in column 1 and topics in column 3. Columns 2 and 4 are left for the percent
    // labels, which only the delay row has.
    int column = 1;
    for (const char* name : {r.item, r.topic}) {
      if (name[0] == '\0') {
        grid->addWidget(new QLabel(QStringLiteral("N/A"), parametersPage), row, column);
      } else {
        auto* edit = new QLineEdit(parametersPage);
        edit->setObjectName(QString::fromLatin1(name));
        // Comparing pointers is enough here, since `name` is a copy of one of the row's two
        // pointers. In the "Postpone count:" row the item edit gets the row's hint and the topic
        // edit gets topicHint.
        edit->setToolTip(QString::fromLatin1(name == r.topic && r.topicHint ? r.topicHint : r.hint));
        grid->addWidget(edit, row, column);
      }
      column += 2;
    }
    if (i == 0) {
      itemDelayPercent_ = new QLabel(parametersPage);
      itemDelayPercent_->setObjectName(QStringLiteral("ItemDelayPercent"));
      topicDelayPercent_ = new QLabel(parametersPage);
      topicDelayPercent_->setObjectName(QStringLiteral("TopicDelayPercent"));
      grid->addWidget(itemDelayPercent_, row, 2);
      grid->addWidget(topicDelayPercent_, row, 4);
    }
    ++row;
  }
  // The rows keep their natural height; the page's spare room stays below them.
  grid->setRowStretch(row, 1);
  pages_->addTab(parametersPage, QStringLiteral("Parameters"));

  // Adjust.
  auto* adjustPage = new QWidget(pages_);
  auto* adjustLayout = new QVBoxLayout(adjustPage);
  auto* subBox = new QGroupBox(QStringLiteral("Sub-branch postpones"), adjustPage);
  subBox->setObjectName(QStringLiteral("SubBranchPostpones"));
  subBox->setToolTip(QStringLiteral(
      "Choose how postpone should be applied to sub-branches which have their own postpone settings"));
  auto* subLayout = new QVBoxLayout(subBox);
  subBranch_ = new QButtonGroup(this);
  Radio(subBranch_, subLayout, subBox, "Respect settings", 0);
  Radio(subBranch_, subLayout, subBox, "Ignore settings", 1);
  Radio(subBranch_, subLayout, subBox, "Always choose most conservative settings", 2);
  Radio(subBranch_, subLayout, subBox, "Always choose most liberal settings", 3);
  adjustLayout->addWidget(subBox);
  QPushButton* list = button(adjustPage, "List", "List", "List branches for which settings have been defined");
  adjustLayout->addWidget(list);
  delayAll_ = new QCheckBox(QStringLiteral("Include elements that are not outstanding"), adjustPage);
  delayAll_->setObjectName(QStringLiteral("DelayAllBox"));
  delayAll_->setToolTip(QStringLiteral("Postpone all elements, even if they are not outstanding"));
  itemModify_ = new QCheckBox(QStringLiteral("Modify item delay in proportion to forgetting index"), adjustPage);
  itemModify_->setObjectName(QStringLiteral("ItemModifyByFIBox"));
  itemModify_->setToolTip(QStringLiteral("Items with lower forgetting indices will suffer less delay"));
  topicModify_ = new QCheckBox(QStringLiteral("Modify topic delay in proportion to A-Factor"), adjustPage);
  topicModify_->setObjectName(QStringLiteral("TopicModifyByAFBox"));
  topicModify_->setToolTip(QStringLiteral("Topics with lower A-Factors will suffer less delay"));
  adjustLayout->addWidget(delayAll_);
  adjustLayout->addWidget(itemModify_);
  adjustLayout->addWidget(topicModify_);
  adjustLayout->addStretch();
  pages_->addTab(adjustPage, QStringLiteral("Adjust"));

  auto* bottom = new QHBoxLayout;
  postpone_ = new QPushButton(QStringLiteral("Postpone"), this);
  postpone_->setObjectName(QStringLiteral("Postpone"));
  postpone_->setDefault(true);
  simulate_ = button(this, "Simulate", "Simulate", "Simulate postponing repetitions to view postpone statistics");
  QPushButton* close = button(this, "CloseDlg", "Close", "Close this dialog without postponing repetitions");
  QPushButton* help = button(this, "HelpBtn", "Help", "");
  bottom->addStretch();
  bottom->addWidget(postpone_);
  bottom->addWidget(simulate_);
  bottom->addWidget(close);
  bottom->addWidget(help);
  layout->addLayout(bottom);
  connect(help, &QPushButton::clicked, this, [] { OpenHelpTopic("postpone"); });
  // A fixed frame in the middle of the screen rather than over the window it was called from.
  setFixedSize(size().expandedTo(layout->minimumSize()));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());

  // idClicked comes from the user's clicks, not from setChecked. ScopeKind is stored first because
  // ApplyScopeRules builds the branch text from data_ and may set the scope back to 0.
  connect(scope_, &QButtonGroup::idClicked, this, [this](int id) {
    data_.ScopeKind = static_cast<std::uint8_t>(id);
    ApplyScopeRules();
  });
  connect(method_, &QButtonGroup::idClicked, this, [this] { ApplyScopeRules(); });
  // The box is editable, so this runs for typed text as well as for a picked name. The loaded
  // settings replace what the fields held, and the Scope page comes to the front.
  connect(names_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    if (filling_) return;
    LoadPostponeData(db_, data_, data_.BranchElement, FromQString(name));
    ShowData();
    pages_->setCurrentIndex(0);
  });
  connect(save, &QPushButton::clicked, this, [this] {
    // The standard input box. postpone.ini keeps the names in the Windows code page:
    // letters it lacks are refused with a message and the name asked again.
    std::string typed = FromQString(names_->currentText());
    const bool ok = MessageBoxes().InputQuery("Postpone branch settings", "Name", typed, TTextForm::CodePage);
    const QString name = ToQString(typed);
    // A cancelled question or a name of blanks alone saves nothing.
    if (!ok || name.trimmed().isEmpty()) return;
    // Takes over what was typed since the last read; without it the save would store the older
    // values in data_.
    ReadData();
    SavePostponeData(db_, data_, typed);
    FillNameBox();
    // FillNameBox leaves "Default" in the box, so the saved name is put back. The flag has to be
    // raised again, as FillNameBox lowers it on its way out, and without it the name change would
    // load the settings anew.
    filling_ = true;
    names_->setCurrentText(name);
    filling_ = false;
    ShowData();
    pages_->setCurrentIndex(0);
  });
  // Saves under the fixed name "Default", which FillNameBox then leaves in the box, so the shown
  // name matches what was saved.
  connect(asDefault, &QPushButton::clicked, this, [this] {
    ReadData();
    SavePostponeData(db_, data_, "Default");
    ReportWarning("Current settings saved as default settings");
    FillNameBox();
    ShowData();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    const std::string name = FromQString(names_->currentText());
    if (AskYesNo("Delete setting \"" + name + "\"?") != idYes) return;
    DeletePostponeSettings(db_, data_.BranchElement, name);
    FillNameBox();
  });
  // No ReadData here: what was typed is meant to give way to the defaults. Nothing is saved until
  // the user asks for it.
  connect(restore, &QPushButton::clicked, this, [this] {
    RestorePostponeDefaults(data_);
    ShowData();
  });
  connect(list, &QPushButton::clicked, this, [this] { ReportWarning(PostponeBranchListText(db_)); });
  // ReadData comes first because ShowData rewrites the edits from data_ and would wipe unsaved
  // typing. The clicked signal is used as it does not fire for the setChecked calls in ShowData.
  connect(delayAll_, &QCheckBox::clicked, this, [this](bool on) {
    ReadData();
    data_.Dilute = on;
    ShowData();
    if (on) ReportWarning("Warning! This will dilute the learning process!");
  });
  // Skipping items and skipping topics exclude each other. With "Skip topics" ticked, a tick on
  // "Skip items" makes ReadData find both set; SkipTopics is then cleared, and ShowData unticks
  // its box, enables the topic edits and disables the item edits.
  connect(skipItems_, &QCheckBox::clicked, this, [this](bool on) {
    ReadData();
    data_.SkipItems = on;
    if (on) data_.SkipTopics = false;
    ShowData();
  });
  connect(skipTopics_, &QCheckBox::clicked, this, [this](bool on) {
    ReadData();
    data_.SkipTopics = on;
    if (on) data_.SkipItems = false;
    ShowData();
  });
  connect(postpone_, &QPushButton::clicked, this, [this] { Run(false); });
  connect(simulate_, &QPushButton::clicked, this, [this] { Run(true); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Searches the dialog's children at all depths and returns nullptr for an unknown name. ShowData
// and ReadData use the result without a check, so their names have to exist in kRows.
QLineEdit* TPostponeDlg::Edit(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

// Sets the scope and method buttons, which ShowData does not touch. A scope without a button
// leaves the choice as it was. ApplyScopeRules runs before ShowData because it may change the
// scope, on which the data shown afterwards is based.
void TPostponeDlg::SetData(const TPostponeData& data) {
  data_ = data;
  filling_ = true;
  if (QAbstractButton* b = scope_->button(data_.ScopeKind)) b->setChecked(true);
  method_->button(data_.ByPriority ? 0 : 1)->setChecked(true);
  filling_ = false;
  ApplyScopeRules();
  ShowData();
}

// Expects data_.ScopeKind to agree with the checked button, as the branch text is made from data_.
// Called after each change of scope or method.
void TPostponeDlg::ApplyScopeRules() {
  if (scope_->checkedId() == 2 && !(browserOpen_ && browserOpen_())) {
    // Checking the button by code does not emit idClicked, so ScopeKind is set back by hand along
    // with it; otherwise the button would say 0 and data_ still 2.
    scope_->button(0)->setChecked(true);
    data_.ScopeKind = 0;
    ReportWarning("No open browser in use");
  }
  branchScope_->setEnabled(scope_->checkedId() == 1);
  branchScope_->setText(ScreenTextToQString(PostponeBranchScopeText(db_, data_)));
  range_->setEnabled(method_->checkedId() == 0);
}

// Lists the names stored for data_.BranchElement and shows "Default", whether or not the list has
// it. Clearing the box, adding the first name and setting the text can each emit
// currentTextChanged; the flag keeps those from loading settings over data_. It is down on return,
// so a caller that sets the text itself must raise it again.
void TPostponeDlg::FillNameBox() {
  filling_ = true;
  names_->clear();
  for (const std::string& name : PostponeSettingsNames(db_, data_.BranchElement)) names_->addItem(ToQString(name));
  names_->setCurrentText(QStringLiteral("Default"));
  filling_ = false;
}

// Starts each showing on the first page with fresh statistics. The name box is refilled without
// loading, so the settings given to SetData are the ones shown.
void TPostponeDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  pages_->setCurrentIndex(0);
  ResetPostponeStatistics(db_);
  FillNameBox();
  ShowData();
}

// Writes data_ to the edits, boxes and captions. The scope, method and name choices are not
// touched. Text not yet taken over by ReadData is lost, so handlers that want to keep it read
// first.
void TPostponeDlg::ShowData() {
  filling_ = true;
  const TPostponeFields f = PostponeFieldsOf(data_);
  range_->setText(ToQString(f.range));
  itemDelayPercent_->setText(ToQString(f.itemDelayPercent));
  topicDelayPercent_->setText(ToQString(f.topicDelayPercent));
  const std::pair<const char*, std::string> items[] = {
      {"ItemDelayEdit", f.itemDelay},         {"ItemMaxIntervalEdit", f.itemMax},
      {"ItemMinIntervalEdit", f.itemMin},     {"ItemSkipIntervalEdit", f.itemSkipInterval},
      {"ItemSkipFIEdit", f.itemSkipFI},       {"ItemSkipPostponeEdit", f.itemSkipPostpone},
      {"ItemPriorityEdit", f.itemPriority}};
  const std::pair<const char*, std::string> topics[] = {
      {"TopicDelayEdit", f.topicDelay},         {"TopicMaxIntervalEdit", f.topicMax},
      {"TopicMinIntervalEdit", f.topicMin},     {"TopicSkipIntervalEdit", f.topicSkipInterval},
      {"TopicSkipAFEdit", f.topicSkipAF},       {"TopicSkipPostponeEdit", f.topicSkipPostpone},
      {"TopicPriorityEdit", f.topicPriority}};
  for (const auto& [name, text] : items) {
    Edit(name)->setText(ToQString(text));
    // A skipped element type has its edits disabled but still filled, so ReadData gets their
    // values back and they survive unticking the box.
    Edit(name)->setEnabled(!f.skipItems);
  }
  for (const auto& [name, text] : topics) {
    Edit(name)->setText(ToQString(text));
    Edit(name)->setEnabled(!f.skipTopics);
  }
  skipItems_->setChecked(f.skipItems);
  skipTopics_->setChecked(f.skipTopics);
  itemModify_->setChecked(f.itemModifyByFI);
  topicModify_->setChecked(f.topicModifyByAF);
  // A value outside 0 to 3 has no button and leaves the earlier choice standing.
  if (QAbstractButton* b = subBranch_->button(f.subBranchUse)) b->setChecked(true);
  delayAll_->setChecked(f.dilute);
  setWindowTitle(ToQString(PostponeDialogCaption(data_)));
  postpone_->setText(ToQString(PostponeButtonCaption(data_)));
  postpone_->setToolTip(ToQString(PostponeButtonHint(data_)));
  filling_ = false;
}

// Collects the texts as they stand and leaves their conversion to ReadPostponeFields. data_ is
// updated in place, so what has no control here, such as BranchElement, is not gathered from the
// screen.
void TPostponeDlg::ReadData() {
  if (filling_) return;
  TPostponeFields f;
  f.firstMethod = method_->checkedId() == 0;
  f.range = FromQString(range_->text());
  auto text = [this](const char* name) { return FromQString(Edit(name)->text()); };
  f.itemDelay = text("ItemDelayEdit");
  f.topicDelay = text("TopicDelayEdit");
  f.itemMax = text("ItemMaxIntervalEdit");
  f.topicMax = text("TopicMaxIntervalEdit");
  f.itemMin = text("ItemMinIntervalEdit");
  f.topicMin = text("TopicMinIntervalEdit");
  f.itemSkipInterval = text("ItemSkipIntervalEdit");
  f.topicSkipInterval = text("TopicSkipIntervalEdit");
  f.itemSkipFI = text("ItemSkipFIEdit");
  f.topicSkipAF = text("TopicSkipAFEdit");
  f.itemSkipPostpone = text("ItemSkipPostponeEdit");
  f.topicSkipPostpone = text("TopicSkipPostponeEdit");
  f.itemPriority = text("ItemPriorityEdit");
  f.topicPriority = text("TopicPriorityEdit");
  f.skipItems = skipItems_->isChecked();
  f.skipTopics = skipTopics_->isChecked();
  f.itemModifyByFI = itemModify_->isChecked();
  f.topicModifyByAF = topicModify_->isChecked();
  f.dilute = delayAll_->isChecked();
  // With no button checked the id is -1, and 1, "Ignore settings", is used instead.
  f.subBranchUse = subBranch_->checkedId() < 0 ? 1 : subBranch_->checkedId();
  ReadPostponeFields(f, data_);
  // The check keeps -1, no button, out of the unsigned byte, where it would become 255.
  if (scope_->checkedId() >= 0) data_.ScopeKind = static_cast<std::uint8_t>(scope_->checkedId());
}

// Showing the data right after reading it lets the user see the values the run uses. A real run
// that returns true closes the dialog. A simulation that returns true leaves it open, unless a
// store write has failed. When the command returns false, the dialog stays open in both cases.
void TPostponeDlg::Run(bool simulate) {
  ReadData();
  ShowData();
  // A write that failed closes the dialog too: the failure is said once the command has
  // returned to the program's loop.
  if (RunPostponeCommand(db_, data_, simulate) && (!simulate || StoreWriteFailure().error != 0)) accept();
}

// Registers the function that opens this dialog. The handler keeps its own copies of both
// callbacks, so what they refer to must outlive it. Each call builds a new dialog, gives it the
// data before showing it, and waits until it closes; refreshWorkload, unless empty, then runs
// after a Close as well as after a run.
void InstallPostponeDialogWindow(std::function<bool()> browserOpen, std::function<void()> refreshWorkload) {
  InstallPostponeDialog([browserOpen, refreshWorkload](TDatabase& db, const TPostponeData& data) {
    TPostponeDlg dialog(db, browserOpen, QApplication::activeWindow());
    dialog.SetData(data);
    dialog.exec();
    if (refreshWorkload) refreshWorkload();
  });
}

}  // namespace qv
