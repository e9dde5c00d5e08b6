/*
 * Builds the dialogs for a place in the pending queue, for an element's priority and for a leech.
 * The first two hand typed text to a model object and write its answers back into the linked
 * fields, with `updating_` set so that these writes are not taken for the user's. Their OK goes to
 * the model first, and a refusal keeps the dialog open. The leech dialog passes its buttons on to
 * a TLeechAlert, and most of its actions run after it has closed. InstallSchedulingDialogs makes
 * the pending dialog available to the scheduling code.
 */
#include "scheduling/forms/learning_dialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

#include "collection/database.h"
#include "foundation/forms/interval_glyph.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/reporting.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

QLineEdit* Edit(QWidget* parent, const char* name, const QString& hint) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setToolTip(hint);
  return edit;
}

QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A bar across the dialog: `first` fills the fraction from the left, `rest` the remainder.
class TBar final : public QWidget {
 public:
  // Text, fraction and colours are fixed at construction; the bar has no way to change them later.
  TBar(QWidget* parent, const QString& text, double fraction, QColor first, QColor rest, QColor textColor)
      : QWidget(parent), text_(text), fraction_(fraction), first_(first), rest_(rest), textColor_(textColor) {
    setMinimumHeight(20);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // A width of 200 with a fraction of 0.25 puts the split at 50. A fraction of 0 shows only
    // `rest_`, and 1 shows only `first_`.
    const int split = static_cast<int>(width() * fraction_);
    painter.fillRect(QRect(0, 0, split, height()), first_);
    painter.fillRect(QRect(split, 0, width() - split, height()), rest_);
    painter.setPen(textColor_);
    painter.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

 private:
  QString text_;
  double fraction_;
  QColor first_, rest_, textColor_;
};

}  // namespace

// ---- Pending queue ----------------------------------------------------------------------------------

TSetPendingDlg::TSetPendingDlg(TPendingPlacement& placement, QWidget* parent) : QDialog(parent), placement_(placement) {
  setObjectName(QStringLiteral("SetPendingDlg"));
  setWindowTitle(QStringLiteral("Pending queue"));
  auto* layout = new QVBoxLayout(this);
  sizeLabel_ = new QLabel(ToQString(placement_.SizeText()), this);
  sizeLabel_->setObjectName(QStringLiteral("SizeLabel"));
  layout->addWidget(sizeLabel_);
  auto* form = new QFormLayout;
  placementEdit_ = Edit(this, "PlacementEdit", QString());
  placementEdit_->setText(QStringLiteral("100"));
  positionEdit_ = Edit(this, "PositionEdit", QString());
  positionEdit_->setText(QStringLiteral("1"));
  form->addRow(QStringLiteral("Place&ment [%]"), placementEdit_);
  form->addRow(QStringLiteral("&Position in queue:"), positionEdit_);
  layout->addLayout(form);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OK"));
  ok->setToolTip(QStringLiteral("Accept the currently selected interval"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Cancel"));
  cancel->setToolTip(QStringLiteral("Cancel the selection"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  // Typing a percentage rewrites the position and leaves the typed field alone, so the cursor
  // stays where it is. When the text gives no position, the other field keeps its last value.
  connect(placementEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (updating_) return;
    if (const auto position = placement_.PositionForTypedPlacement(FromQString(text))) {
      updating_ = true;
      positionEdit_->setText(ToQString(*position));
      updating_ = false;
    }
  });
  // The same link in the other direction: a typed position rewrites the percentage.
  connect(positionEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (updating_) return;
    if (const auto percent = placement_.PlacementForTypedPosition(FromQString(text))) {
      updating_ = true;
      placementEdit_->setText(ToQString(*percent));
      updating_ = false;
    }
  });
  // Replaces the starting texts by those of the model. It has to come before selectAll, because
  // setText drops a selection.
  ShowPosition();
  positionEdit_->setFocus();
  positionEdit_->selectAll();
  // The size must be final before the frame is centred on the screen.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());
}

void TSetPendingDlg::ShowPosition() {
  updating_ = true;
  positionEdit_->setText(ToQString(placement_.PositionText()));
  placementEdit_->setText(ToQString(placement_.PlacementText()));
  updating_ = false;
}

// The OK button ends up here through the virtual accept(). When the model turns the texts down,
// both fields go back to its own values and the dialog stays open for another try.
void TSetPendingDlg::accept() {
  if (!placement_.Accept(FromQString(positionEdit_->text()), FromQString(placementEdit_->text()))) {
    ShowPosition();
    return;
  }
  QDialog::accept();
}

// ---- Element Priority -------------------------------------------------------------------------------

TPriorityDlg::TPriorityDlg(TDatabase& db, std::int32_t element, TPriorityDialogWindow window, QWidget* parent)
    : QDialog(parent), model_(db, element), window_(std::move(window)) {
  setObjectName(QStringLiteral("PriorityDlg"));
  setWindowTitle(QStringLiteral("Element Priority"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  positionEdit_ = Edit(this, "PositionEdit", QStringLiteral("Position in the priority queue"));
  percentEdit_ = Edit(this, "PercentEdit", QStringLiteral("Priority (0% highest, 100% lowest)"));
  intervalEdit_ = Edit(this, "IntervalEdit", QStringLiteral("Interval remaining to the next repetition"));
  intervalBtn_ = new QToolButton(this);
  intervalBtn_->setObjectName(QStringLiteral("IntervalBtn"));
  intervalBtn_->setToolTip(QStringLiteral("Choose the new interval"));
  intervalBtn_->setText(QStringLiteral("..."));
  {
    // Square, as high as the interval edit beside it.
    const int side = intervalEdit_->sizeHint().height();
    intervalBtn_->setFixedSize(side, side);
  }
  fi_ = Edit(this, "FI", QStringLiteral("Requested forgetting index (i.e. acceptable level of forgetting in %)"));
  af_ = Edit(this, "AF", QStringLiteral("A-Factor (i.e. determinant of the speed in which intervals increase)"));
  ordinal_ = Edit(this, "Ordinal", QStringLiteral("Ordinal number used in sorting collections (e.g. for use by others)"));
  int row = 0;
  auto addRow = [&](const QString& label, QWidget* field, QWidget* extra = nullptr) {
    auto* l = new QLabel(label, this);
    // The buddy makes the letter after "&" in the label move the focus to the field, such as Alt+F
    // for the forgetting index.
    l->setBuddy(field);
    grid->addWidget(l, row, 0);
    grid->addWidget(field, row, 1);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
  };
  addRow(QStringLiteral("&Position:"), positionEdit_);
  addRow(QStringLiteral("Pe&rcent (%)"), percentEdit_);
  addRow(QStringLiteral("&Interval (left)"), intervalEdit_, intervalBtn_);
  addRow(QStringLiteral("&Forgetting index"), fi_);
  addRow(QStringLiteral("&A-Factor"), af_);
  addRow(QStringLiteral("&Ordinal"), ordinal_);
  layout->addLayout(grid);
  trackBar_ = new QSlider(Qt::Horizontal, this);
  trackBar_->setObjectName(QStringLiteral("TrackBar1"));
  trackBar_->setToolTip(QStringLiteral("Priority (0% highest, 100% lowest)"));
  trackBar_->setRange(0, 100);
  trackBar_->setPageStep(10);
  trackBar_->setTickPosition(QSlider::TicksAbove);
  layout->addWidget(trackBar_);
  // Makes one line with a ">" button and a label. The label is returned through the reference, so
  // that ShowModel can fill it later.
  auto neighbour = [&](const char* labelName, const char* buttonName, QLabel*& label, const QString& hint,
                       std::function<std::int32_t()> target) {
    auto* line = new QHBoxLayout;
    label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(labelName));
    auto* go = new QToolButton(this);
    go->setObjectName(QString::fromLatin1(buttonName));
    go->setToolTip(hint);
    go->setText(QStringLiteral(">"));
    // `target` is copied into the handler and called at the click, not now: the neighbours change
    // whenever the priority does, and the button has to go to the current one.
    connect(go, &QToolButton::clicked, this, [this, target] { Go(target()); });
    line->addWidget(go);
    line->addWidget(label, 1);
    layout->addLayout(line);
  };
  neighbour("Before", "GoBefore", before_, QStringLiteral("Go to the succeeding element"),
            [this] { return model_.BeforeElement(); });
  neighbour("This", "GoThis", this_, QStringLiteral("Go to the succeeding element"),
            [this] { return model_.Element(); });
  neighbour("After", "GoAfter", after_, QStringLiteral("Go to the preceding element"),
            [this] { return model_.AfterElement(); });
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Cancel"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // The local menu's keys.
  auto* increase = new QAction(QStringLiteral("Increase priority"), this);
  increase->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  // The step is handed the percentage as it stands in the field, and then every linked field is
  // rewritten from the model.
  connect(increase, &QAction::triggered, this, [this] {
    model_.StepDialogPriority(+1, FromQString(percentEdit_->text()));
    ShowModel(true);
  });
  auto* decrease = new QAction(QStringLiteral("Decrease priority"), this);
  decrease->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  connect(decrease, &QAction::triggered, this, [this] {
    model_.StepDialogPriority(-1, FromQString(percentEdit_->text()));
    ShowModel(true);
  });
  auto* toPercent = new QAction(QStringLiteral("Inv: Percent"), this);
  toPercent->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
  connect(toPercent, &QAction::triggered, percentEdit_, [this] { percentEdit_->setFocus(); });
  auto* toPosition = new QAction(QStringLiteral("Inv: Position"), this);
  toPosition->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
  connect(toPosition, &QAction::triggered, positionEdit_, [this] { positionEdit_->setFocus(); });
  // Adding the actions to the dialog itself makes their keys work without the menu being open.
  addActions({increase, decrease, toPercent, toPosition});
  // The dialog's local menu: the two steps, and the two focus keys kept out of sight.
  popupMenu_ = new QMenu(this);
  popupMenu_->setObjectName(QStringLiteral("PopupMenu1"));
  popupMenu_->addAction(increase);
  popupMenu_->addAction(decrease);
  popupMenu_->addSeparator();
  for (QAction* shown : {toPercent, toPosition}) {
    // A hidden item takes no key of its own: the dialog keeps the keys.
    QAction* hidden = popupMenu_->addAction(shown->text());
    hidden->setVisible(false);
    connect(hidden, &QAction::triggered, shown, &QAction::trigger);
  }

  connect(positionEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (updating_) return;
    model_.PositionTyped(FromQString(text));
    ShowModel(true);
  });
  // The percent field is left out of the refresh: a number still being typed, such as "12.", would
  // otherwise be replaced by the model's text under the cursor.
  connect(percentEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (updating_) return;
    model_.PercentTyped(FromQString(text));
    ShowModel(false);
  });
  // The track bar sets the priority only while the user drags or clicks it with the left
  // button or holds Left or Right on it; the wheel, Page Up and the like leave it alone.
  trackBar_->installEventFilter(this);
  // setValue raises this signal as well, so `updating_` is needed to keep ShowModel's own write
  // out. Without it a typed 33.4 could come back to the model as the bar's whole 33 if the left
  // button or an arrow key was down.
  connect(trackBar_, &QSlider::valueChanged, this, [this](int value) {
    if (updating_) return;
    if (!arrowDown_ && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    model_.TrackBarMoved(value);
    ShowModel(true);
  });
  connect(intervalBtn_, &QToolButton::clicked, this, [this] {
    std::string text = FromQString(intervalEdit_->text());
    if (model_.PickInterval(text)) {
      intervalEdit_->setText(ToQString(text));
      // setText clears the modified flag, and accept passes that flag on to the model. It is set
      // by hand so that a picked interval counts as an edit.
      intervalEdit_->setModified(true);
    }
  });

  // These fields are filled with setText, which leaves them unmodified, so accept can tell the
  // user's edits from the starting values.
  intervalEdit_->setText(ToQString(model_.IntervalText()));
  intervalEdit_->setEnabled(model_.IntervalEnabled());
  intervalBtn_->setEnabled(model_.IntervalEnabled());
  fi_->setText(ToQString(model_.ForgettingIndexText()));
  af_->setText(ToQString(model_.AFactorText()));
  af_->setReadOnly(model_.AFactorReadOnly());
  ordinal_->setText(ToQString(model_.OrdinalText()));
  ShowModel(true);
  // Left and Right belong to the track bar: in any other field but the two priority edits
  // they take the focus to it.
  for (QWidget* child : findChildren<QWidget*>())
    if (child != positionEdit_ && child != percentEdit_ && child != trackBar_ && child->focusPolicy() != Qt::NoFocus)
      child->installEventFilter(this);
  // The name must be the one hideEvent saves under, or the placement is not found again.
  RestoreWindow(this, "Priority");
  percentEdit_->setFocus();
}

// Handles two cases. On the track bar it just notes whether an arrow key is down and lets the
// event through. On the other watched fields it takes a plain Left or Right away, and the press
// moves the focus to the bar; that first press does not change the priority yet.
bool TPriorityDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == trackBar_) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // The filter sees the key before the slider does, so the flag is already set when the
      // slider's move raises valueChanged.
      if (key == Qt::Key_Left || key == Qt::Key_Right) arrowDown_ = event->type() == QEvent::KeyPress;
    } else if (event->type() == QEvent::FocusOut) {
      // The release of the key may go to another widget once the focus has left, and the flag
      // would then stay set and let the wheel change the priority.
      arrowDown_ = false;
    }
    return QDialog::eventFilter(watched, event);
  }
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only these three modifiers count, so that arrows with the keypad flag, which macOS sets on
    // them, still pass as plain. Shift+Left can go on selecting text and Alt+Left remains the
    // shortcut for a step.
    const Qt::KeyboardModifiers held = key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && held == Qt::NoModifier) {
      if (event->type() == QEvent::KeyPress) trackBar_->setFocus(Qt::OtherFocusReason);
      // The release is swallowed along with the press, so the field sees neither half of the key
      // stroke.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TPriorityDlg::contextMenuEvent(QContextMenuEvent* event) {
  // popup() returns at once while the menu stays open; the menu is a child of the dialog, so it
  // outlives this call.
  popupMenu_->popup(event->globalPos());
  event->accept();
}

// Writes the model's state into the fields. `percentToo` is false while the user types in the
// percent field. The flag covers all the writes, above all the track bar's, whose valueChanged
// would otherwise reach the model.
void TPriorityDlg::ShowModel(bool percentToo) {
  updating_ = true;
  positionEdit_->setText(ToQString(model_.PositionText()));
  if (percentToo) percentEdit_->setText(ToQString(model_.PercentText()));
  trackBar_->setValue(model_.TrackBar());
  before_->setText(ScreenTextToQString(model_.BeforeText()));
  this_->setText(ScreenTextToQString(model_.ThisText()));
  after_->setText(ScreenTextToQString(model_.AfterText()));
  updating_ = false;
}

// Shows another element in the window without changing which one is being edited: the fields still
// belong to model_.Element(). A target of 0 or a missing display callback does nothing.
void TPriorityDlg::Go(std::int32_t element) {
  if (element == 0 || !window_.display) return;
  window_.display(element);
  // The dark background tells the user that the element on display is not the one this dialog
  // edits.
  setBackgroundRole(element == model_.Element() ? QPalette::Window : QPalette::Dark);
  setAutoFillBackground(true);
}

void TPriorityDlg::accept() {
  // The position goes over without a modified flag, while the interval, forgetting index, A-Factor
  // and ordinal each carry one. All are passed as text, so reading the numbers is left to the
  // model.
  TPriorityEdits edits;
  edits.position = FromQString(positionEdit_->text());
  edits.interval = FromQString(intervalEdit_->text());
  edits.forgettingIndex = FromQString(fi_->text());
  edits.aFactor = FromQString(af_->text());
  edits.ordinal = FromQString(ordinal_->text());
  edits.intervalModified = intervalEdit_->isModified();
  edits.forgettingIndexModified = fi_->isModified();
  edits.aFactorModified = af_->isModified();
  edits.ordinalModified = ordinal_->isModified();
  if (!model_.Accept(edits, window_)) {
    // After a refusal the dialog stays open and takes back the background that Go uses for the
    // edited element.
    setBackgroundRole(QPalette::Window);
    return;
  }
  QDialog::accept();
}

// OK and Cancel both hide the dialog, so saving here covers either way of closing it.
void TPriorityDlg::hideEvent(QHideEvent* event) {
  SaveWindowPlacement(this, "Priority");
  QDialog::hideEvent(event);
}

// ---- Leech Alert ------------------------------------------------------------------------------------

TLeechManagerDlg::TLeechManagerDlg(TLeechAlert& alert, TLeechWindow window, QWidget* parent)
    : QDialog(parent), alert_(alert), window_(std::move(window)) {
  setProperty(kHelpContextProperty, 25);
  setObjectName(QStringLiteral("LeechManagerDlg"));
  setWindowTitle(QStringLiteral("Leech Alert!"));
  auto* layout = new QVBoxLayout(this);
  const TLeechColors colors = alert_.Colors();
  auto* lapses = new TBar(this, ToQString(alert_.LapsesText()), alert_.LapsesFraction(), Rgb(colors.a),
                          Rgb(colors.b), Rgb(colors.text));
  lapses->setObjectName(QStringLiteral("LapsesPaintBox"));
  lapses->setToolTip(QStringLiteral("Number of times this leech has been forgotten"));
  // The second bar takes the two colours in the opposite order to the first.
  auto* interval = new TBar(this, ToQString(alert_.IntervalText()), alert_.IntervalFraction(), Rgb(colors.b),
                            Rgb(colors.a), Rgb(colors.text));
  interval->setObjectName(QStringLiteral("IntervalPaintBox"));
  interval->setToolTip(QStringLiteral("Time since the last repetition (in days)"));
  layout->addWidget(lapses);
  layout->addWidget(interval);

  auto* top = new QHBoxLayout;
  QPushButton* showAnswer = AddButton("ShowAnswer", QStringLiteral("&Show answer"), QStringLiteral("Show the correct answer"));
  QPushButton* cont = AddButton("Continue", QStringLiteral("&Continue"), QStringLiteral("Continue without change"));
  continue_ = cont;
  top->addWidget(showAnswer);
  top->addWidget(cont);
  layout->addLayout(top);
  auto* gradeRow = new QHBoxLayout;
  // The names run from the best grade to the worst, and the button at index i gives grade 5 - i:
  // Bright is 5, Pass is 3 and Null is 0.
  const char* gradeNames[6] = {"Bright", "Good", "Pass", "Fail", "Bad", "Null"};
  for (int i = 0; i < 6; ++i) {
    QPushButton* b = AddButton(gradeNames[i], QString::fromLatin1(gradeNames[i]), QStringLiteral("Grade your response"));
    // Grading has to wait until the answer has been shown; that handler enables the buttons.
    b->setEnabled(false);
    grades_[static_cast<std::size_t>(i)] = b;
    const auto grade = static_cast<std::uint8_t>(5 - i);
    // A grade does not close the dialog. Continue becomes the default button and takes the focus,
    // and the grade buttons stay enabled, so another grade can still be given first.
    connect(b, &QPushButton::clicked, this, [this, grade, cont] {
      alert_.Grade(window_, grade);
      cont->setDefault(true);
      cont->setFocus();
    });
    gradeRow->addWidget(b);
  }
  layout->addLayout(gradeRow);

  auto* postponeRow = new QHBoxLayout;
  QPushButton* postpone = AddButton("Postpone", QStringLiteral("&Postpone"),
                                    QStringLiteral("Reset and reschedule the element to attempt a new memory engram"));
  postponeRow->addWidget(postpone);
  auto* intervalLabel = new QLabel(QStringLiteral("Postpone &interval"), this);
  intervalEdit_ = Edit(this, "PostponeIntervalEdit", QStringLiteral("Set the postponement interval"));
  // The interval cannot be typed; it changes only through the button beside it, which goes through
  // the alert.
  intervalEdit_->setReadOnly(true);
  intervalEdit_->setText(ToQString(alert_.PostponeIntervalText()));
  intervalLabel->setBuddy(intervalEdit_);
  auto* choose = new QToolButton(this);
  choose->setObjectName(QStringLiteral("ChooseInterval"));
  choose->setToolTip(QStringLiteral("Set the postponement interval"));
  SetIntervalGlyph(choose);
  connect(choose, &QToolButton::clicked, this, [this] {
    if (alert_.ChooseInterval()) intervalEdit_->setText(ToQString(alert_.PostponeIntervalText()));
  });
  postponeRow->addWidget(intervalLabel);
  postponeRow->addWidget(intervalEdit_);
  postponeRow->addWidget(choose);
  layout->addLayout(postponeRow);

  auto* actions = new QGridLayout;
  QPushButton* edit = AddButton("EditBtn", QStringLiteral("Edit"), QStringLiteral("Edit the element to make it easier to remember"));
  QPushButton* forget = AddButton("Forget", QStringLiteral("&Forget"), QStringLiteral("Move the element to the end of the pending queue"));
  QPushButton* dismiss = AddButton("Dismiss", QStringLiteral("&Dismiss"), QStringLiteral("Dismiss the element "));
  QPushButton* del = AddButton("Delete", QStringLiteral("Delete"), QStringLiteral("Delete the leech"));
  QPushButton* reschedule = AddButton("Reschedule", QStringLiteral("&Reschedule"), QStringLiteral("Reschedule the repetition"));
  QPushButton* params = AddButton("ParamsBtn", QStringLiteral("Parameters"), QStringLiteral("Edit element parameters"));
  actions->addWidget(edit, 0, 0);
  actions->addWidget(forget, 0, 1);
  actions->addWidget(dismiss, 0, 2);
  actions->addWidget(del, 1, 0);
  actions->addWidget(reschedule, 1, 1);
  actions->addWidget(params, 1, 2);
  layout->addLayout(actions);
  // The button exists only when the window supplies the callback, so a lookup by its name can give
  // null.
  if (window_.saveLayout) {
    QPushButton* save = AddButton("SaveLayout", QStringLiteral("Save layout"),
                                  QStringLiteral("Save the current layout (incl. Leech Alert)"));
    layout->addWidget(save);
    connect(save, &QPushButton::clicked, this, [this] {
      // The current position goes into the shared state first, so that it is there when the
      // callback saves the layout.
      LeechManagerState().position = {x(), y()};
      window_.saveLayout();
    });
  }

  autoPostpone_ = new QCheckBox(QStringLiteral("Auto-postpone"), this);
  autoPostpone_->setObjectName(QStringLiteral("AutoPostponeBox"));
  autoPostpone_->setToolTip(QStringLiteral("Always postpone leeches by the selected interval"));
  autoForget_ = new QCheckBox(QStringLiteral("Auto-forget"), this);
  autoForget_->setObjectName(QStringLiteral("AutoForgetBox"));
  autoForget_->setToolTip(QStringLiteral("Always put leeches to the end of the pending queue"));
  semiLeeches_ = new QCheckBox(QStringLiteral("Include semi-leeches"), this);
  semiLeeches_->setObjectName(QStringLiteral("UseSemiLeechesBox"));
  semiLeeches_->setToolTip(QStringLiteral("Include items that would become a leech after a single memory lapse"));
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(autoPostpone_);
  boxes->addWidget(autoForget_);
  boxes->addWidget(semiLeeches_);
  boxes->addStretch();
  QPushButton* help = AddButton("HelpBtn", QStringLiteral("Help"), QString());
  connect(help, &QPushButton::clicked, this, [] { OpenHelpTopic("leech"); });
  boxes->addWidget(help);
  layout->addLayout(boxes);
  ShowBoxes();
  // The handlers hang on clicked, which setChecked does not raise, so ShowBoxes cannot call them
  // again. Reading all three boxes back shows the alert's settings and not merely the click.
  connect(autoPostpone_, &QCheckBox::clicked, this, [this](bool on) {
    alert_.SetAutoPostpone(on);
    ShowBoxes();
  });
  connect(autoForget_, &QCheckBox::clicked, this, [this](bool on) {
    alert_.SetAutoForget(on);
    ShowBoxes();
  });
  connect(semiLeeches_, &QCheckBox::clicked, this, [this](bool on) {
    alert_.SetSemiLeeches(on);
    ShowBoxes();
  });

  connect(showAnswer, &QPushButton::clicked, this, [this, showAnswer, cont] {
    alert_.ShowAnswer(window_);
    for (QPushButton* b : grades_) b->setEnabled(true);
    // Index 2 is Pass, grade 3. It becomes the default button while the focus goes to Continue.
    grades_[2]->setDefault(true);
    showAnswer->setEnabled(false);
    cont->setFocus();
  });
  // The alert continues while the dialog is still open; reject then closes it through done, which
  // reports the position.
  connect(cont, &QPushButton::clicked, this, [this] {
    alert_.Continue(window_);
    reject();
  });
  connect(postpone, &QPushButton::clicked, this, [this] { CloseThen(&TLeechAlert::Postpone); });
  connect(forget, &QPushButton::clicked, this, [this] { CloseThen(&TLeechAlert::Forget); });
  connect(dismiss, &QPushButton::clicked, this, [this] { CloseThen(&TLeechAlert::Dismiss); });
  connect(del, &QPushButton::clicked, this, [this] { CloseThen(&TLeechAlert::Delete); });
  connect(edit, &QPushButton::clicked, this, [this] { CloseThen(&TLeechAlert::Edit); });
  connect(params, &QPushButton::clicked, this, [this] { CloseThen(&TLeechAlert::Parameters); });
  // Unlike the actions started through CloseThen, rescheduling runs while the dialog is still on
  // the screen, and accept follows.
  connect(reschedule, &QPushButton::clicked, this, [this] {
    alert_.Reschedule(window_);
    accept();
  });

  showAnswer->setDefault(true);
  showAnswer->setFocus();
  // A dialog border: the size follows the controls, the user does not drag it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  const TDialogPosition p = LeechManagerState().position;
  // A position of 0, 0 stands for none stored, and the dialog then stays where the window system
  // puts it.
  if (p.left != 0 || p.top != 0) move(p.left, p.top);
}

QPushButton* TLeechManagerDlg::AddButton(const char* name, const QString& caption, const QString& hint) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  // Without this a button would become the default just by taking the focus. The default is moved
  // by hand instead, from Show answer to Pass and then to Continue.
  button->setAutoDefault(false);
  return button;
}

// Finds a button by the object name AddButton gave it, so the names must stay unique; the result
// is null when there is no such button.
QPushButton* TLeechManagerDlg::Button(const char* name) const {
  return findChild<QPushButton*>(QString::fromLatin1(name));
}

void TLeechManagerDlg::ShowBoxes() {
  autoPostpone_->setChecked(alert_.AutoPostpone());
  autoForget_->setChecked(alert_.AutoForget());
  semiLeeches_->setChecked(alert_.SemiLeeches());
}

// Closing comes first: accept runs done, which gives the alert the position and hides the dialog,
// and only then does the action start. An action that opens a window of its own therefore does not
// compete with this one.
void TLeechManagerDlg::CloseThen(void (TLeechAlert::*action)(const TLeechWindow&)) {
  accept();
  (alert_.*action)(window_);
}

void TLeechManagerDlg::keyPressEvent(QKeyEvent* event) {
  // Esc answers as Continue does: a grade given here is committed and learning goes on.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // click() runs the button's own handler, so Esc closes the dialog by the same path as the
    // mouse.
    continue_->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// accept and reject both pass through here, so the alert hears of the closing in either case. The
// position is read before the base class hides the dialog.
void TLeechManagerDlg::done(int result) {
  alert_.Close({x(), y()});
  QDialog::done(result);
}

// ---- Installation -----------------------------------------------------------------------------------

void InstallSchedulingDialogs() {
  // The parent is looked up at each call, so the dialog belongs to whichever window is active
  // then. The return value is true only for OK, which TSetPendingDlg allows once the placement has
  // accepted the texts.
  InstallPendingPositionDialog([](TPendingPlacement& placement) {
    TSetPendingDlg dialog(placement, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  });
}

}  // namespace qv
