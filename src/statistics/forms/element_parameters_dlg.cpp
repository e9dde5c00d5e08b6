/*
 * Builds the modal dialog that edits one element, and carries values between its boxes and a
 * TElementParsModel. The constructor creates both pages, fills them from the model, clears the
 * modified flags and then connects the handlers; loading_ stays true meanwhile, so the focus and
 * type handlers do nothing. Changes of type, dates, deadline function, category and template go to
 * the model at once and the boxes are refreshed from it, while the other typed texts wait for
 * accept(), which hands them over with flags telling which were modified. Typed task values must
 * reach the model before ShowTaskValues() runs, because that method overwrites their boxes.
 * Closing without OK goes through reject(), which lets the model undo its part first.
 */
#include "statistics/forms/element_parameters_dlg.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QAbstractItemView>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/forms/combo_handling.h"
#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "statistics/element_data.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

// The label the form made for a row of several controls takes no letter by itself: its
// letter goes to the row's field.
void SetRowBuddy(QFormLayout* form, QLayout* row, QWidget* field) {
  // labelForField() gives a plain QWidget, or null for a row without a label; the cast yields null
  // then and the row is left alone.
  if (auto* label = qobject_cast<QLabel*>(form->labelForField(row))) label->setBuddy(field);
}

// The parent owns the new box, so nothing here has to delete it.
QLineEdit* Field(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// An editable box of registry members, each item carrying its member number.
QComboBox* ChoiceCombo(QWidget* parent, const char* name, const std::vector<TMemberChoice>& choices) {
  QComboBox* box = NewChoiceCombo(parent, QString::fromLatin1(name));
  FillChoiceCombo(box, choices);
  // No member counts as chosen after the filling; the caller puts in the text to show, which need
  // not match an item.
  box->setCurrentIndex(-1);
  return box;
}

}  // namespace

// The model and the window callbacks are members, since the lambdas below use them through this
// for as long as the dialog lives. The order of the steps matters: pages first, then values, then
// cleared flags, then connections, and loading_ is released last.
TElementPars::TElementPars(TDatabase& db, std::int32_t element, TElementParametersWindow window, QWidget* parent)
    : QDialog(parent), model_(db, element), window_(std::move(window)) {
  setProperty(kHelpContextProperty, 16);
  setObjectName(QStringLiteral("ElementPars"));
  setWindowTitle(QStringLiteral("Element parameters"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  // The button exists only when the callback is set, so its lambda can call it without a test. The
  // Help button below follows the same rule.
  if (window_.showHistory) {
    QAction* history = bar->addAction(QStringLiteral("&History"), this, [this] { window_.showHistory(model_.Element()); });
    history->setObjectName(QStringLiteral("History"));
    history->setToolTip(QStringLiteral("View the history of repetitions for this element"));
  }
  // The lambda keeps a reference to the database, which must therefore outlive the dialog.
  QAction* difficulty =
      bar->addAction(QStringLiteral("Difficulty"), this, [this, &db] { ReportWarning(ElementDifficultyText(db, model_.Element())); });
  difficulty->setObjectName(QStringLiteral("Difficulty"));
  difficulty->setToolTip(QStringLiteral("Display estimation fo element's difficulty"));
  // accept() and reject() are virtual, so connecting the base class slots still reaches the
  // overrides below.
  QAction* ok = bar->addAction(QStringLiteral("OK"), this, &QDialog::accept);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setToolTip(QStringLiteral("Accept changes to element parameters"));
  QAction* cancel = bar->addAction(QStringLiteral("Cancel"), this, &QDialog::reject);
  cancel->setObjectName(QStringLiteral("Cancel"));
  cancel->setToolTip(QStringLiteral("Close the dialog and discard the changes"));
  if (window_.openHelp) {
    QAction* help = bar->addAction(QStringLiteral("Help"), this, [this] { window_.openHelp("elparam"); });
    help->setObjectName(QStringLiteral("HelpButton"));
    help->setToolTip(QStringLiteral("Get help on element parameters dialog"));
  }
  layout->addWidget(bar);

  auto* pages = pages_ = new QTabWidget(this);
  auto* page = new QWidget(pages);
  page->setObjectName(QStringLiteral("ElementPage"));
  auto* form = new QFormLayout(page);
  title_ = Field(page, "TitleEdit");
  title_->setText(QString::fromStdU16String(model_.Title()));
  title_->setToolTip(title_->text());
  // A click on the Title label makes the dialog 500 high.
  auto* titleLabel = new QLabel(QStringLiteral("&Title"), page);
  titleLabel->setObjectName(QStringLiteral("TitleLabel"));
  titleLabel->setBuddy(title_);
  // A QLabel has no clicked signal, so the press is caught in eventFilter().
  titleLabel->installEventFilter(this);
  titleLabel_ = titleLabel;
  form->addRow(titleLabel, title_);
  auto* intervalRow = new QHBoxLayout;
  interval_ = Field(page, "IntervalEdit");
  interval_->setReadOnly(true);
  next_ = Field(page, "NextRepEdit");
  next_->setReadOnly(true);
  intervalBtn_ = new QToolButton(page);
  intervalBtn_->setObjectName(QStringLiteral("IntervalBtn"));
  intervalBtn_->setText(QStringLiteral("..."));
  intervalBtn_->setToolTip(QStringLiteral("Choose the next repetition"));
  intervalRow->addWidget(interval_);
  intervalRow->addWidget(next_);
  intervalRow->addWidget(intervalBtn_);
  form->addRow(QStringLiteral("&Interval"), intervalRow);
  SetRowBuddy(form, intervalRow, interval_);
  priority_ = Field(page, "PriorityEdit");
  form->addRow(QStringLiteral("&Priority"), priority_);
  ordinal_ = Field(page, "Ordinal");
  form->addRow(QStringLiteral("&Ordinal"), ordinal_);
  forgettingIndex_ = Field(page, "FI");
  form->addRow(QStringLiteral("&Forgetting index"), forgettingIndex_);
  aFactor_ = Field(page, "AF");
  form->addRow(QStringLiteral("&A-Factor"), aFactor_);
  auto* typeBox = new QGroupBox(QStringLiteral("Element type"), page);
  typeBox->setObjectName(QStringLiteral("ETypeGroup"));
  auto* typeLayout = new QHBoxLayout(typeBox);
  types_ = new QButtonGroup(this);
  // The position in this array becomes the button id and is used as the model's type number: 0 is
  // Topic, 1 Item and 2 Task. Reordering the names would change what a click stores.
  const char* typeNames[3] = {"Topic", "Item", "Task"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(typeNames[i]), typeBox);
    b->setObjectName(QString::fromLatin1(typeNames[i]));
    types_->addButton(b, i);
    typeLayout->addWidget(b);
  }
  form->addRow(typeBox);
  category_ = ChoiceCombo(page, "CatCombo", model_.CategoryChoices());
  category_->setEditText(QString::fromStdU16String(model_.CategoryText()));
  form->addRow(QStringLiteral("C&ategory"), category_);
  template_ = ChoiceCombo(page, "TemplateCombo", model_.TemplateChoices());
  template_->setEditText(QString::fromStdU16String(model_.TemplateText()));
  form->addRow(QStringLiteral("Te&mplate"), template_);
  comment_ = new QPlainTextEdit(page);
  comment_->setObjectName(QStringLiteral("Comment"));
  comment_->setToolTip(QStringLiteral("Comment associated with the element (Ctrl+Enter for new line)"));
  // The text box works with single line feeds, the stored text with CR LF pairs. "a\r\nb" is shown
  // as "a\nb", and accept() turns it back into "a\r\nb".
  comment_->setPlainText(QString::fromStdU16String(model_.Comment()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  // The filter gives Enter its meaning here: alone it accepts the dialog, with Ctrl or Shift it
  // starts a new line.
  comment_->installEventFilter(this);
  form->addRow(QStringLiteral("&Comment"), comment_);
  pages->addTab(page, QStringLiteral("Item/Topic"));
  // This creates the boxes that ShowTaskValues() writes to, so it has to come before the first
  // call of that method.
  taskPage_ = BuildTaskPage(pages);
  pages->addTab(taskPage_, QStringLiteral("Tas&k"));
  layout->addWidget(pages);

  interval_->setText(ToQString(model_.IntervalText()));
  next_->setText(ToQString(model_.NextRepetitionText()));
  priority_->setText(ToQString(model_.PriorityText()));
  aFactor_->setText(ToQString(model_.AFactorText()));
  SetAFactorEditable(!model_.AFactorReadOnly());
  forgettingIndex_->setText(ToQString(model_.ForgettingIndexText()));
  ordinal_->setText(ToQString(model_.OrdinalText()));
  // Checking a button from code does not emit idClicked, so showing the stored type never runs the
  // type change below.
  types_->button(model_.Type())->setChecked(true);
  // For a topic or an item the task boxes stay empty here; they are filled if the type is changed
  // to Task later.
  if (model_.Type() == 2) {
    ShowTaskValues();
    pages->setCurrentWidget(taskPage_);
  }
  // The task page is there for every element, enabled for a task only.
  pages->setTabEnabled(pages->indexOf(taskPage_), model_.Type() == 2);
  setWindowTitle(ScreenTextToQString(model_.Caption()));
  // accept() passes these flags on with the texts, so they must be false once the stored values
  // are shown. The filter makes Enter in these boxes accept the dialog.
  for (QLineEdit* edit : {title_, priority_, aFactor_, forgettingIndex_, ordinal_}) {
    edit->setModified(false);
    edit->installEventFilter(this);
  }
  comment_->document()->setModified(false);

  connect(intervalBtn_, &QToolButton::clicked, this, [this] { PickNextRepetition(); });
  // The interval box cannot be typed in: entering it by Tab or the mouse opens the picker.
  interval_->installEventFilter(this);
  // The A-Factor text goes into the model as typed and comes back through the same variable, so
  // the box shows what the model made of it. Clicking Item (1) locks the A-Factor, disables the
  // task page and moves to the forgetting index; Topic (0) unlocks the A-Factor and moves there;
  // Task (2) also unlocks it, but fills and opens the task page.
  connect(types_, &QButtonGroup::idClicked, this, [this](int id) {
    if (loading_) return;
    std::string text = FromQString(aFactor_->text());
    if (!model_.ChangeType(static_cast<std::uint8_t>(id), text)) return;
    aFactor_->setText(ToQString(text));
    // A text set by the type change is not the user's typing, so accept() must not report it as
    // modified.
    aFactor_->setModified(false);
    SetAFactorEditable(id != 1);
    pages_->setTabEnabled(pages_->indexOf(taskPage_), id == 2);
    if (id == 2) {
      ShowTaskValues();
      pages_->setCurrentWidget(taskPage_);
      return;
    }
    if (id == 1) forgettingIndex_->setFocus();
    else aFactor_->setFocus();
  });
  // The three boxes take the shared handling once their first texts are shown: the
  // category shows its template, the template previews on the element, and Tab and Enter
  // move on as below.
  const int categoryNumber = category_->findText(category_->currentText(), Qt::MatchFixedString);
  if (categoryNumber >= 0) category_->setProperty("comboTag", category_->itemData(categoryNumber));
  const int templateNumber = template_->findText(template_->currentText(), Qt::MatchFixedString);
  if (templateNumber >= 0) template_->setProperty("comboTag", template_->itemData(templateNumber));
  // The shared handling reports a member number, while ApplyComboItem() wants a position in the
  // list. A number that is not in the list becomes -1, which that method ignores.
  auto applyTo = [this](QComboBox* box) {
    return [this, box](int number, bool) { ApplyComboItem(box, box->findData(number)); };
  };
  InstallComboHandling(category_, {applyTo(category_), [this] { template_->setFocus(); }, [this] { comment_->setFocus(); }});
  // The last callback of the template box accepts the whole dialog, whereas those of the other two
  // boxes only move the focus.
  InstallComboHandling(template_, {applyTo(template_), [this] { comment_->setFocus(); }, [this] { accept(); }});
  InstallComboHandling(tasklist_, {applyTo(tasklist_), [this] { description_->setFocus(); },
                                   [this] { description_->setFocus(); }});
  // Entering one of the three boxes drops its list down.
  for (QComboBox* box : {category_, template_, tasklist_}) box->installEventFilter(this);

  // The local menu: Close (Esc), as Cancel. Esc itself reaches the dialog as a key, so
  // that a box with its list down closes only the list.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  QAction* close = new QAction(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("Close1"));
  close->setShortcut(QKeySequence(Qt::Key_Escape));
  // With WidgetShortcut the action answers Esc only while the dialog itself has the focus, not one
  // of its boxes.
  close->setShortcutContext(Qt::WidgetShortcut);
  connect(close, &QAction::triggered, this, &QDialog::reject);
  addAction(close);

  // The first focus depends on the type: the description for a task, the A-Factor for a topic and
  // the ordinal for an item, whose A-Factor is locked when its type is chosen.
  if (model_.Type() == 2) description_->setFocus();
  else (model_.Type() == 0 ? aFactor_ : ordinal_)->setFocus();
  // From here on eventFilter() reacts to focus changes and a click on a type button reaches the
  // model.
  loading_ = false;
}

// The background is the palette's Base colour. Editable, it takes the application's own Base;
// read-only, it takes the Button colour. Reading from the application palette rather than from the
// box restores the normal colour after any number of switches.
void TElementPars::SetAFactorEditable(bool editable) {
  aFactor_->setReadOnly(!editable);
  QPalette palette = aFactor_->palette();
  const QPalette::ColorRole role = editable ? QPalette::Base : QPalette::Button;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::Base, QApplication::palette().color(group, role));
  aFactor_->setPalette(palette);
}

// A false result leaves the boxes untouched. Otherwise interval and date are both read back from
// the model, so that they agree, and the focus moves on to the priority.
void TElementPars::PickNextRepetition() {
  if (!model_.PickNextRepetition()) return;
  interval_->setText(ToQString(model_.IntervalText()));
  next_->setText(ToQString(model_.NextRepetitionText()));
  priority_->setFocus();
}

// Creates the boxes of the task page without values; ShowTaskValues() fills them. It reads window_
// to decide on the Revalue button, so the callbacks must already be in place.
QWidget* TElementPars::BuildTaskPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("TaskPage"));
  auto* form = new QFormLayout(page);
  tasklist_ = ChoiceCombo(page, "TaskCombo", model_.TasklistChoices());
  MarkElementTasklistCombo(tasklist_);
  form->addRow(QStringLiteral("&Tasklist"), tasklist_);
  description_ = new QPlainTextEdit(page);
  description_->setObjectName(QStringLiteral("Description"));
  description_->installEventFilter(this);
  form->addRow(QStringLiteral("&Description"), description_);
  value_ = Field(page, "ValueEdit");
  form->addRow(QStringLiteral("&Value"), value_);
  time_ = Field(page, "TimeEdit");
  if (window_.readingTime) {
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(time_);
    auto* revalue = new QToolButton(page);
    revalue->setObjectName(QStringLiteral("Revalue"));
    revalue->setText(QStringLiteral("Revalue"));
    revalue->setToolTip(QStringLiteral("Assign reading time of article assuming 1000 chars/min from read-point"));
    connect(revalue, &QToolButton::clicked, this, [this] {
      time_->setText(ToQString(FormatFloat("0.000", window_.readingTime())));
      // setText() clears the modified flag, and RecomputeTaskPriority() does nothing unless value
      // or time is marked as modified, so the flag is set by hand first.
      time_->setModified(true);
      RecomputeTaskPriority();
    });
    timeRow->addWidget(revalue);
    form->addRow(QStringLiteral("T&ime"), timeRow);
    SetRowBuddy(form, timeRow, time_);
  } else {
    form->addRow(QStringLiteral("T&ime"), time_);
  }
  taskPriority_ = Field(page, "TaskPriority");
  max_ = Field(page, "MaxEdit");
  pos_ = Field(page, "PosEdit");
  auto* priorityRow = new QHBoxLayout;
  // These three are results of the model and are shown only; the typed inputs of the page are
  // value and time.
  for (QLineEdit* e : {taskPriority_, max_, pos_}) {
    e->setReadOnly(true);
    priorityRow->addWidget(e);
  }
  form->addRow(QStringLiteral("Priority, Max, Pos"), priorityRow);
  auto* functionBox = new QGroupBox(QStringLiteral("Deadline &function"), page);
  functionBox->setObjectName(QStringLiteral("RadioGroup1"));
  auto* functionLayout = new QHBoxLayout(functionBox);
  functions_ = new QButtonGroup(this);
  // The position is the button id, passed to SetDeadlineFunction() and used again to find the
  // button for DeadlineFunction(). The order must therefore agree with the model's numbers, 0 for
  // None up to 4 for Post-Decline.
  const char* functionNames[5] = {"None", "Standard", "Post-Date", "Decline", "Post-Decline"};
  for (int i = 0; i < 5; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(functionNames[i]), functionBox);
    functions_->addButton(b, i);
    functionLayout->addWidget(b);
  }
  form->addRow(functionBox);
  // The edit and the picker are references to the members, so one call creates both widgets and
  // stores them. The date box is read-only: a date changes through its button.
  auto dateRow = [&](const char* name, const char* button, QLineEdit*& edit, QToolButton*& picker, const char* label) {
    edit = Field(page, name);
    edit->setReadOnly(true);
    picker = new QToolButton(page);
    picker->setObjectName(QString::fromLatin1(button));
    picker->setText(QStringLiteral("..."));
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(picker);
    form->addRow(QString::fromLatin1(label), row);
    SetRowBuddy(form, row, edit);
  };
  dateRow("DeadlineEdit", "DeadlineBtn", deadline_, deadlineBtn_, "Dead&line");
  dateRow("HalfTimeEdit", "HalfTimeBtn", halfTime_, halfTimeBtn_, "&Half-time");
  introduced_ = Field(page, "Introduced");
  introduced_->setReadOnly(true);
  form->addRow(QStringLiteral("Introduced"), introduced_);
  // With the filter, Enter in a changed value or time box is used for the new priority before it
  // can accept the dialog.
  for (QLineEdit* e : {value_, time_}) e->installEventFilter(this);
  // editingFinished also comes when the focus leaves an untouched box; the modified flags keep
  // that from recomputing anything.
  connect(value_, &QLineEdit::editingFinished, this, [this] { RecomputeTaskPriority(); });
  connect(time_, &QLineEdit::editingFinished, this, [this] { RecomputeTaskPriority(); });
  connect(deadlineBtn_, &QToolButton::clicked, this, [this] {
    // A value or time still only typed goes to the model first, as ShowTaskValues() would
    // otherwise replace it with the model's older text. The half-time button and the function
    // buttons take the same step.
    RecomputeTaskPriority();
    if (!model_.PickDeadline()) return;
    ShowTaskValues();
    functions_->button(model_.DeadlineFunction())->setFocus();
  });
  connect(halfTimeBtn_, &QToolButton::clicked, this, [this] {
    RecomputeTaskPriority();
    if (model_.PickHalfTime()) ShowTaskValues();
  });
  connect(functions_, &QButtonGroup::idClicked, this, [this](int id) {
    RecomputeTaskPriority();
    model_.SetDeadlineFunction(static_cast<std::uint8_t>(id));
    ShowTaskValues();
  });
  return page;
}

// Rewrites the task boxes from the model. Callers that may find typed input in value or time run
// RecomputeTaskPriority() beforehand.
void TElementPars::ShowTaskValues() {
  SetComboText(tasklist_, QString::fromStdU16String(model_.TasklistText()));
  // The stored description is shown once, while the user has not typed one; a description
  // the user typed stays marked changed when the values are shown again (a value or time
  // entered, a deadline picked), so that OK stores it.
  if (description_->toPlainText().isEmpty() && !description_->document()->isModified()) {
    description_->setPlainText(QString::fromStdU16String(model_.Description()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    description_->document()->setModified(false);
  }
  value_->setText(ToQString(model_.ValueText()));
  time_->setText(ToQString(model_.TimeText()));
  taskPriority_->setText(ToQString(model_.TaskPriorityText()));
  max_->setText(ToQString(model_.MaxPriorityText()));
  pos_->setText(ToQString(model_.PositionText()));
  deadline_->setText(ToQString(model_.DeadlineText()));
  halfTime_->setText(ToQString(model_.HalfTimeText()));
  introduced_->setText(ToQString(model_.IntroducedText()));
  introduced_->setToolTip(ToQString(model_.IntroducedHint()));
  // setChecked() does not emit idClicked, so this cannot call back into the handler that sets the
  // function.
  functions_->button(model_.DeadlineFunction())->setChecked(true);
  // Value and time now agree with the model, so the next RecomputeTaskPriority() returns false
  // until the user types again.
  value_->setModified(false);
  time_->setModified(false);
}

// Hands both texts to the model even if just one was changed, then shows the results. The returned
// true tells eventFilter() that Enter has been used up.
bool TElementPars::RecomputeTaskPriority() {
  if (!value_->isModified() && !time_->isModified()) return false;
  model_.RecomputeTaskPriority(FromQString(value_->text()), FromQString(time_->text()));
  ShowTaskValues();
  return true;
}

// Takes a position in the list; a negative one means no member and changes nothing. The three
// boxes differ in what follows the choice.
void TElementPars::ApplyComboItem(QComboBox* box, int index) {
  if (index < 0) return;
  const std::int32_t member = box->itemData(index).toInt();
  // A tasklist choice only changes the text here; accept() reads it from the box.
  if (box == tasklist_) {
    SetComboText(box, box->itemText(index));
    return;
  }
  box->setEditText(box->itemText(index));
  // The template box is updated from the model, so that it follows the category just chosen.
  if (box == category_) {
    model_.ShowCategoryTemplate(member);
    SetComboText(template_, QString::fromStdU16String(model_.TemplateText()));
  } else {
    // The model gets the window callbacks along with the member, and the box then shows the
    // template text the model reports, not the text of the list item.
    model_.SelectTemplate(member, window_);
    template_->setEditText(QString::fromStdU16String(model_.TemplateText()));
  }
}

// Reached from Cancel, the Close action, Esc and the window's close button alike, so the model is
// told in each case. It is told before the base class ends the dialog.
void TElementPars::reject() {
  model_.Cancel(window_);
  QDialog::reject();
}

// Collects texts as they stand in the boxes and leaves reading and checking them to the model.
// Numbers are passed as text too, so this method refuses nothing by itself.
void TElementPars::accept() {
  TElementParameterEdits edits;
  edits.title = title_->text().toStdU16String();
  edits.comment = comment_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdU16String();
  edits.priority = FromQString(priority_->text());
  edits.aFactor = FromQString(aFactor_->text());
  edits.forgettingIndex = FromQString(forgettingIndex_->text());
  edits.ordinal = FromQString(ordinal_->text());
  edits.category = category_->currentText().toStdU16String();
  // Value and time travel without a modified flag, unlike the description, whose flag is set from
  // its document below.
  edits.taskValue = FromQString(value_->text());
  edits.taskTime = FromQString(time_->text());
  edits.description = description_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdU16String();
  edits.descriptionModified = description_->document()->isModified();
  edits.tasklist = tasklist_->currentText().toStdU16String();
  edits.titleModified = title_->isModified();
  edits.commentModified = comment_->document()->isModified();
  edits.priorityModified = priority_->isModified();
  edits.aFactorModified = aFactor_->isModified();
  edits.forgettingIndexModified = forgettingIndex_->isModified();
  edits.ordinalModified = ordinal_->isModified();
  // Refused (a read-only collection) or failed, the dialog stays open with the values.
  if (!model_.Accept(edits, window_)) return;
  QDialog::accept();
}

bool TElementPars::eventFilter(QObject* watched, QEvent* event) {
  if (watched == interval_ && event->type() == QEvent::FocusIn && !loading_) {
    // Only a move of the user's own: the focus coming back after the picker closes, or with
    // the window's activation, must not open it again.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
        reason == Qt::ShortcutFocusReason) {
      // The focus leaves the interval box before the picker opens. Even when nothing is picked the
      // user ends up in the priority box, and the focus does not return to a box that would open
      // the picker again.
      priority_->setFocus();
      PickNextRepetition();
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn && !loading_) {
    // A box entered (by Tab, a click, its letter, or from the box before it) drops its
    // list down once the focus has settled; the focus coming back from the list, or with
    // the window's activation, opens nothing.
    QComboBox* box = qobject_cast<QComboBox*>(watched);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // OtherFocusReason is what a plain setFocus() carries, so a box reached through the Tab and
    // Enter callbacks drops its list as well.
    if ((box == category_ || box == template_ || box == tasklist_) &&
        (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
         reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)) {
      // The call runs from the event loop, after the current event is done. By then the box may be
      // deleted, may have lost the focus or may already show its list; the guarded pointer and the
      // two tests cover these cases.
      QPointer<QComboBox> entered = box;
      QTimer::singleShot(0, this, [entered] {
        if (!entered || !entered->hasFocus() || entered->view()->isVisible()) return;
        FitComboDropDown(entered);
        entered->showPopup();
      });
    }
  }
  if (watched == titleLabel_ && event->type() == QEvent::MouseButtonPress) {
    resize(width(), 500);
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter first shows the priority of a typed value or time.
    if (enter && (watched == value_ || watched == time_) && RecomputeTaskPriority()) return true;
    if (enter && (watched == comment_ || watched == description_)) {
      // Either modifier is enough. The line feed is inserted by hand and the key consumed, so it
      // neither closes the dialog nor adds a second line.
      if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        static_cast<QPlainTextEdit*>(watched)->insertPlainText(QStringLiteral("\n"));
        return true;
      }
      accept();
      return true;
    }
    // Covers the remaining single-line boxes under this filter. A combo box is not a QLineEdit, so
    // its Enter is left to the shared combo handling.
    if (enter && qobject_cast<QLineEdit*>(watched)) {
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The dialog lives on the stack for the length of exec(). Accepted is reached only after the model
// took the edits; a refused OK keeps exec() running.
bool ShowElementParametersDialog(TDatabase& db, std::int32_t element, const TElementParametersWindow& window) {
  TElementPars dialog(db, element, window, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qv
