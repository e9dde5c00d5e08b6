/*
 * Drives two modal windows: one plans and runs the rescheduling of outstanding elements, the other
 * sets the weights and order used to sort them. In the first, the edits and the check box feed one
 * shared plan: typed numbers are read into it, the planner works on it, and its values are written
 * back to the edits, so planning always passes through the same read, plan and show steps. Flags
 * set by typing tell the planner which of the three numbers drives the others. Running the plan
 * repeats those steps first, then takes the sorting weights from the collection options. The
 * second window loads the weights from those options into sliders and radio buttons and stores
 * them when accepted.
 */
#include "scheduling/forms/mercy_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/help_topics.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

// The parent owns the label, so callers may pass the result straight to a layout and keep no
// pointer.
QLabel* HintedLabel(const QString& text, const QString& hint, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setToolTip(hint);
  return label;
}

QPushButton* Button(const QString& caption, const QString& hint, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setToolTip(hint);
  return button;
}

}  // namespace

namespace {

// Both Mercy windows open in the middle of the screen rather than over their caller.
void CentreOnScreen(QWidget* window) {
  // Without a primary screen the window stays where Qt puts it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(window, screen->availableGeometry());
}

}  // namespace

// ---- The Mercy window ---------------------------------------------------------------------------

TMercyForm::TMercyForm(TDatabase& db, const TQueue* list, const std::string& outstandingText, QWidget* parent)
    : QDialog(parent), db_(db), list_(list), plan_(MercyPlan()) {
  setProperty(kHelpContextProperty, 10);
  setObjectName(QStringLiteral("MercyForm"));
  setWindowTitle(QStringLiteral("Mercy rescheduling"));
  setFixedSize(738, 500);
  auto* grid = new QGridLayout;
  // The row number moves on with row++ only at the last widget of a grid line; the earlier columns
  // of that line pass row unchanged.
  int row = 0;
  grid->addWidget(new QLabel(QStringLiteral("Outstanding elements"), this), row, 0);
  grid->addWidget(HintedLabel(QString::fromStdString(outstandingText),
                              QStringLiteral("Number of outstanding items scheduled for repetition"), this),
                  row, 1);
  grid->addWidget(HintedLabel(QString::fromStdString(DayText(db_.Today(), false)), QStringLiteral("Current date"), this),
                  row++, 2);
  grid->addWidget(new QLabel(QStringLiteral("Elements to reschedule"), this), row, 0);
  affected_ = HintedLabel(QString(), QStringLiteral("Number of items that will be rescheduled"), this);
  affected_->setObjectName(QStringLiteral("Affected"));
  grid->addWidget(affected_, row++, 1);

  auto edit = [this](const char* name, const QString& hint) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    // The filter lets the form see focus entering the edit, which is when the typing flags are
    // cleared.
    e->installEventFilter(this);
    return e;
  };
  items_ = edit("Items", QStringLiteral("Number of items to repeat per day in the rescheduling period"));
  resched_ = edit("Resched", QStringLiteral("Length of the rescheduling period"));
  gather_ = edit("Gather",
                 QStringLiteral("Length of the gathering period (editable only on considering future repetitions)"));
  auto* itemsLabel = new QLabel(QStringLiteral("&Number of elements per day"), this);
  itemsLabel->setBuddy(items_);
  grid->addWidget(itemsLabel, row, 0);
  grid->addWidget(items_, row++, 1);
  auto* reschedLabel = new QLabel(QStringLiteral("&Rescheduling period"), this);
  reschedLabel->setBuddy(resched_);
  reschedDate_ = HintedLabel(QString(), QStringLiteral("Date on which rescheduling period ends"), this);
  grid->addWidget(reschedLabel, row, 0);
  grid->addWidget(resched_, row, 1);
  grid->addWidget(reschedDate_, row++, 2);
  future_ = new QCheckBox(QStringLiteral("Consider &future repetitions"), this);
  future_->setObjectName(QStringLiteral("FutureCheckBox"));
  future_->setToolTip(QStringLiteral("Allow the gathering period to be longer than the rescheduling period to "
                                     "reschedule future repetitions (e.g. before vacation)"));
  future_->setChecked(plan_.future);
  // The user can change this option only when the form was opened without a list; with a list the
  // box stays as the plan had it.
  future_->setEnabled(list_ == nullptr);
  grid->addWidget(future_, row++, 0, 1, 3);
  gatherLabel_ = new QLabel(QStringLiteral("&Collecting period"), this);
  gatherLabel_->setBuddy(gather_);
  gatherDate_ = HintedLabel(QString(), QStringLiteral("Date on which the gathering period ends"), this);
  grid->addWidget(gatherLabel_, row, 0);
  grid->addWidget(gather_, row, 1);
  grid->addWidget(gatherDate_, row++, 2);
  criteria_ = Button(QStringLiteral("Criteria"), QStringLiteral("Define rescheduling criteria for Mercy"), this);
  grid->addWidget(criteria_, row++, 0);
  grid->addWidget(new QLabel(QStringLiteral("Choosing OK will result in:"), this), row++, 0, 1, 3);
  // Taking each pointer by reference makes the loop fill rem_ itself, so the labels can be named
  // below and rewritten by ShowPlan.
  for (QLabel*& r : rem_) {
    r = new QLabel(this);
    grid->addWidget(r, row++, 0, 1, 3);
  }
  rem_[0]->setObjectName(QStringLiteral("rem1"));
  rem_[1]->setObjectName(QStringLiteral("rem2"));
  rem_[2]->setObjectName(QStringLiteral("rem3"));

  ok_ = Button(QStringLiteral("&OK"), QStringLiteral("Begin rescheduling"), this);
  auto* cancel = Button(QStringLiteral("Cancel"), QStringLiteral("Cancel rescheduling"), this);
  update_ = Button(QStringLiteral("&Update"), QStringLiteral("Compute new parameters from the current input data"),
                   this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("HelpBtn"));
  // Without auto-default, giving this button the focus does not make it the one that Enter
  // presses.
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [] { OpenHelpTopic("mercy"); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(update_);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);
  // Set directly, because MakeDefault does nothing while the window is still hidden.
  update_->setDefault(true);

  for (int i = 0; i < 3; ++i) {
    // Index 0, 1 or 2 pairs each edit with its flag in modified_, and ReadAndPlan relies on the
    // same order. The signal textEdited fires for typing but not for setText, so numbers written
    // by ShowPlan never count as the user's input.
    QLineEdit* e = i == 0 ? items_ : i == 1 ? resched_ : gather_;
    // The edit keeps the focus: the user goes on typing.
    connect(e, &QLineEdit::textEdited, this, [this, i] {
      modified_[i] = true;
      MakeDefault(update_, false);
    });
  }
  // Once the plan is computed OK takes the default and the focus, so a first Enter updates and a
  // second one starts the rescheduling.
  connect(update_, &QPushButton::clicked, this, [this] {
    ReadAndPlan();
    MakeDefault(ok_);
  });
  connect(future_, &QCheckBox::clicked, this, [this] {
    ApplyFutureOption();
    MakeDefault(update_);
  });
  // Closing the criteria window, by either button, does not plan again here; it only makes Update
  // the next step.
  connect(criteria_, &QPushButton::clicked, this, [this] {
    ShowMercyOptions(db_, this);
    MakeDefault(update_);
  });
  connect(ok_, &QPushButton::clicked, this, [this] { Reschedule(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  ShowPlan();
  ApplyFutureOption();
  CentreOnScreen(this);
}

// With cut set, at most the first 12 bytes of the date text are kept: a text of 15 loses its last
// 3.
std::string TMercyForm::DayText(std::int32_t day, bool cut) const {
  std::string text = FormatDateTime("c", db_.DayToDate(day));
  if (cut && text.size() > 12) text.resize(12);
  return text;
}

void TMercyForm::MakeDefault(QPushButton* button, bool focus) {
  if (!isVisible()) return;
  ok_->setDefault(button == ok_);
  update_->setDefault(button == update_);
  if (focus) button->setFocus();
}

// Focus entering one of the three edits clears all three flags, so the flags tell only of typing
// done since then. Typing in items_ and then moving to resched_ drops the first flag, though the
// number typed stays in its edit and is still read. The event is passed on, so the edit handles
// its focus as usual.
bool TMercyForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == items_ || watched == resched_ || watched == gather_))
    std::fill(std::begin(modified_), std::end(modified_), false);
  return QDialog::eventFilter(watched, event);
}

void TMercyForm::ReadInputs() {
  // Each edit holds a whole number, of which the low 16 bits count; a text that is not a
  // whole number leaves the value as it was, and the edit shows the value again.
  auto read = [](QLineEdit* e, int limit, auto& value) {
    bool ok = false;
    const int typed = e->text().trimmed().toInt(&ok);
    if (ok) {
      // Masking comes before the limit: 65546 becomes 10, while -1 becomes 65535 and is then cut
      // to the limit, 5000 for items_. A result can therefore never be negative.
      const int low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(typed) & 0xFFFFu);
      value = static_cast<std::remove_reference_t<decltype(value)>>(std::min(low, limit));
    }
    e->setText(QString::number(value));
  };
  read(items_, 5000, plan_.perDay);
  read(resched_, 3650, plan_.period);
  // The period counts today as its first day, so 0 would put its end on yesterday. The edit shows
  // the corrected 1 once ShowPlan rewrites it.
  if (plan_.period == 0) plan_.period = 1;
  read(gather_, 3650, plan_.gather);
}

// The driver must be chosen before the flags are cleared. If several flags were set the last test
// would win, and with none set the plan keeps its former driver.
void TMercyForm::ReadAndPlan() {
  if (modified_[0]) plan_.driver = mdItemsPerDay;
  if (modified_[1]) plan_.driver = mdReschedulingPeriod;
  if (modified_[2]) plan_.driver = mdCollectingPeriod;
  std::fill(std::begin(modified_), std::end(modified_), false);
  ReadInputs();
  ShowPlan();
}

void TMercyForm::ShowPlan() {
  // Planning comes first, since the texts below are all taken from the plan's fields; writing them
  // back to the edits also replaces whatever was typed.
  TMercyPlanner(db_, list_).Plan(plan_);
  const std::int32_t today = db_.Today();
  // Today is day one of the period, hence the minus one: a period of 7 starting on day 100 ends on
  // day 106.
  const std::string end = DayText(today + plan_.period - 1, true);
  rem_[0]->setText(QString::number(plan_.count) + QStringLiteral(" elements collected from a collecting period of"));
  rem_[1]->setText(QString::number(plan_.gather) + QStringLiteral(" day(s) will be rescheduled up to"));
  rem_[2]->setText(QString::fromStdString(end) + QStringLiteral(" with ") + QString::number(plan_.perDay) +
                   QStringLiteral(" repetitions per day."));
  items_->setText(QString::number(plan_.perDay));
  resched_->setText(QString::number(plan_.period));
  reschedDate_->setText(QString::fromStdString(end));
  gather_->setText(QString::number(plan_.gather));
  gatherDate_->setText(QString::fromStdString(DayText(today + plan_.gather - 1, false)));
  affected_->setText(QString::number(plan_.count));
}

// Follows the check box: the gathering widgets are enabled only with the future option, and the
// plan is then made anew. Afterwards the gathering edit is given the rescheduling period as its
// starting value, which enters plan_.gather only when ReadInputs next runs. As setText raises no
// flag, this does not change the driver.
void TMercyForm::ApplyFutureOption() {
  plan_.future = future_->isChecked();
  gather_->setEnabled(plan_.future);
  gatherLabel_->setEnabled(plan_.future);
  gatherDate_->setEnabled(plan_.future);
  ReadAndPlan();
  gather_->setText(resched_->text());
  gatherDate_->setText(reschedDate_->text());
}

void TMercyForm::Reschedule() {
  // Planning again takes in numbers typed since the last Update, so pressing OK directly works on
  // what the edits hold.
  ReadAndPlan();
  // With nothing to reschedule the window stays open, and the user can change the numbers.
  if (plan_.count == 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The weights are read from the options at this moment and not held by the form, so a change
    // made there while the form was open counts.
    rescheduled_ = RunMercy(db_, plan_, list_, MercyWeightsOf(CollectionOptions()));
  } catch (...) {
    // Override cursors are stacked in Qt, so the one set above must be taken off on this path too,
    // or the wait cursor would remain after the exception.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  accept();
}

// ---- The criteria dialog ----------------------------------------------------------------------

TMercyOptions::TMercyOptions(TDatabase& db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("MercyOptions"));
  setWindowTitle(QStringLiteral("Repetition sorting paramters"));
  setFixedSize(669, 451);
  struct Row {
    const char* name;
    const char* caption;
    const char* hint;
    // Investment starts at 1 and the others at 0, so the five positions can never all be zero when
    // shares of their sum are worked out.
    int minimum;
  } rows[5] = {
      {"Importance", "&Priority", "Item importance as indicated by ordinals and the forgetting index", 0},
      {"Lateness", "&Lateness", "Degree of delay in taking the next repetition to come", 0},
      {"Investment", "In&vestment", "The amount of work put into successfully repeating a given item", 1},
      {"Easiness", "&Easiness",
       "The easiness criterion makes it easy to quickly discharge repetitions of easier items", 0},
      {"Recency", "&Recency", "The recency of the material introduced to the collection", 0},
  };
  auto* grid = new QGridLayout;
  for (int i = 0; i < 5; ++i) {
    auto* label = HintedLabel(QString::fromLatin1(rows[i].caption), QString::fromLatin1(rows[i].hint), this);
    bars_[i] = new QSlider(Qt::Horizontal, this);
    bars_[i]->setObjectName(QString::fromLatin1(rows[i].name));
    bars_[i]->setRange(rows[i].minimum, 10);
    bars_[i]->setToolTip(QStringLiteral("Set the priority of the corresponding criterion [0..10]"));
    label->setBuddy(bars_[i]);
    percents_[i] = HintedLabel(QString(),
                               QStringLiteral("Percent weight a given criterion will be assigned when sorting "
                                              "rescheduled items"),
                               this);
    percents_[i]->setObjectName(QString::fromLatin1(rows[i].name) + QLatin1Char('P'));
    grid->addWidget(label, i, 0);
    grid->addWidget(bars_[i], i, 1);
    grid->addWidget(percents_[i], i, 2);
    // A weight moved by the mouse, the keys or the wheel asks for the criteria order; the
    // weights shown from the record (ShowWeights) leave the mode as stored.
    connect(bars_[i], &QSlider::valueChanged, this, [this] {
      ShowPercents();
      SetMode(0);
    });
  }
  auto* group = new QGroupBox(QStringLiteral("Sorting options"), this);
  group->setObjectName(QStringLiteral("ModeCheckBox"));
  group->setToolTip(QStringLiteral("Determine how to sort repetitions"));
  auto* groupLayout = new QVBoxLayout(group);
  const char* modes[4] = {"Use sorting criteria specified above", "Reverse sorting order",
                          "Retain current repetition sequence", "Randomize"};
  for (int i = 0; i < 4; ++i) {
    // Radio buttons with the same parent exclude one another, so SetMode need only check one. The
    // index of the button is the mode value that is stored, so the order of the captions matters.
    modes_[i] = new QRadioButton(QString::fromLatin1(modes[i]), group);
    groupLayout->addWidget(modes_[i]);
  }
  auto* ok = Button(QStringLiteral("&OK"), QStringLiteral("Accept the specified Mercy sorting criteria"), this);
  auto* cancel = Button(QStringLiteral("&Cancel"), QStringLiteral("Return to the previously set criteria"), this);
  auto* defaults = Button(QStringLiteral("&Default"), QStringLiteral("Set default setting of Mercy criteria"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(defaults, &QPushButton::clicked, this, [this] { SetDefaults(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(defaults);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // Must follow the creation of the sliders, percent labels and radio buttons, since it sets all
  // of them.
  ShowWeights(MercyWeightsOf(CollectionOptions()));
  CentreOnScreen(this);
}

void TMercyOptions::ShowWeights(const TMercyWeights& w) {
  // The order matches the rows in the constructor and the indexes in accept. Changing it in one
  // place alone would show or store a weight under another criterion.
  const int values[5] = {w.importance, w.lateness, w.investment, w.easiness, w.recency};
  for (int i = 0; i < 5; ++i) {
    // Blocking the signal keeps setValue from running the slot that switches to mode 0. That slot
    // also refreshes the percents, so ShowPercents is called once after the loop. The slider holds
    // values to its range: a stored 12 shows as 10.
    const QSignalBlocker block(bars_[i]);
    bars_[i]->setValue(values[i]);
  }
  // A stored mode above 3 selects the last button.
  SetMode(std::min<int>(w.mode, 3));
  ShowPercents();
}

void TMercyOptions::ShowPercents() {
  std::array<int, 5> positions{}, percents{};
  for (int i = 0; i < 5; ++i) positions[static_cast<std::size_t>(i)] = bars_[i]->value();
  // When no percents can be computed, the labels keep their former text.
  if (!MercyPercents(positions, percents)) return;
  for (int i = 0; i < 5; ++i) percents_[i]->setText(QString::number(percents[static_cast<std::size_t>(i)]) + '%');
}

int TMercyOptions::Mode() const {
  for (int i = 0; i < 4; ++i)
    if (modes_[i]->isChecked()) return i;
  // With no button checked the mode counts as 0, the criteria order.
  return 0;
}

void TMercyOptions::SetMode(int mode) { modes_[std::clamp(mode, 0, 3)]->setChecked(true); }

// Starts from the current weights and lets SetDefaultMercyWeights change them, then puts the
// result in the collection options and on the screen. Going through ShowWeights keeps the default
// mode, which moving the sliders with live signals would reset to 0.
void TMercyOptions::SetDefaults() {
  TMercyWeights w = MercyWeightsOf(CollectionOptions());
  SetDefaultMercyWeights(w);
  SetMercyWeights(CollectionOptions(), w);
  ShowWeights(w);
}

// The casts lose nothing, as the sliders end at 10 and Mode returns 0 to 3. The weights are stored
// before the base class closes the dialog.
void TMercyOptions::accept() {
  TMercyWeights w;
  w.importance = static_cast<std::uint8_t>(bars_[0]->value());
  w.lateness = static_cast<std::uint8_t>(bars_[1]->value());
  w.investment = static_cast<std::uint8_t>(bars_[2]->value());
  w.easiness = static_cast<std::uint8_t>(bars_[3]->value());
  w.recency = static_cast<std::uint8_t>(bars_[4]->value());
  w.mode = static_cast<std::uint8_t>(Mode());
  StoreMercyWeights(db_, w);
  QDialog::accept();
}

// Blocks until the window closes and reports no result, so the caller cannot tell OK from Cancel.
void ShowMercyOptions(TDatabase& db, QWidget* parent) {
  TMercyOptions dialog(db, parent);
  dialog.exec();
}

}  // namespace qv
