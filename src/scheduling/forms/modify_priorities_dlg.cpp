/*
 * Collects a change in percent and a priority range, and turns them into the numbers a priority
 * run uses. The constructor builds the controls, links slider with change field and percents with
 * positions, then loads the starting range. Picking a method runs UpdateControls, which resets the
 * change controls for it. While setting_ is up, code is writing to a linked control and the
 * partner's handler must not write back. On OK, accept converts the texts and keeps the results
 * for the caller.
 */
#include "scheduling/forms/modify_priorities_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

// The handlers are connected before the first values go in, because setting the minimum and
// maximum percents is what fills the position fields. Checking the method button by code does not
// emit idClicked, so UpdateControls is called by hand.
TModifyPrioritiesDlg::TModifyPrioritiesDlg(std::uint8_t operation, std::int32_t queueLength, std::int32_t elementTotal,
                                           QWidget* parent)
    : QDialog(parent), operation_(operation), queueLength_(queueLength), elementTotal_(elementTotal) {
  setObjectName(QStringLiteral("ModifyPrioritiesDlg"));
  setWindowTitle(QStringLiteral("Modify Priorities"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Modify subset priorities"), this);
  group->setObjectName(QStringLiteral("RadioGroup1"));
  auto* groupLayout = new QHBoxLayout(group);
  methods_ = new QButtonGroup(this);
  const char* captions[] = {"&Increase", "&Decrease", "&Spread"};
  // The loop index becomes the button's id, which is later cast to TPriorityMethod, so the
  // captions must keep the order of that enum's values.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(captions[i]), group);
    methods_->addButton(b, i);
    groupLayout->addWidget(b);
  }
  layout->addWidget(group);
  auto* changeRow = new QHBoxLayout;
  changeLabel_ = new QLabel(QStringLiteral("&Change (%)"), this);
  changeEdit_ = new QLineEdit(this);
  changeEdit_->setObjectName(QStringLiteral("ChangeEdit"));
  changeLabel_->setBuddy(changeEdit_);
  changeRow->addWidget(changeLabel_);
  changeRow->addWidget(changeEdit_);
  layout->addLayout(changeRow);
  auto* barRow = new QHBoxLayout;
  minLabel_ = new QLabel(this);
  maxLabel_ = new QLabel(this);
  changeBar_ = new QSlider(Qt::Horizontal, this);
  changeBar_->setObjectName(QStringLiteral("ChangeBar"));
  changeBar_->setTickInterval(10);
  changeBar_->setTickPosition(QSlider::TicksBelow);
  barRow->addWidget(minLabel_);
  barRow->addWidget(changeBar_);
  barRow->addWidget(maxLabel_);
  layout->addLayout(barRow);
  limits_ = new QCheckBox(QStringLiteral("Limit changes"), this);
  limits_->setObjectName(QStringLiteral("Limits"));
  limits_->setChecked(true);
  layout->addWidget(limits_);
  auto* grid = new QGridLayout;
  auto* percentLabel = new QLabel(QStringLiteral("Pe&rcent"), this);
  auto* positionLabel = new QLabel(QStringLiteral("&Position"), this);
  auto* minimumLabel = new QLabel(QStringLiteral("&Minimum"), this);
  auto* maximumLabel = new QLabel(QStringLiteral("Ma&ximum"), this);
  grid->addWidget(percentLabel, 0, 1);
  grid->addWidget(positionLabel, 0, 2);
  grid->addWidget(minimumLabel, 1, 0);
  grid->addWidget(maximumLabel, 2, 0);
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  minPercent_ = edit("MinPercentEdit");
  maxPercent_ = edit("MaxPercentEdit");
  minPosit_ = edit("MinPositEdit");
  maxPosit_ = edit("MaxPositEdit");
  grid->addWidget(minPercent_, 1, 1);
  grid->addWidget(minPosit_, 1, 2);
  grid->addWidget(maxPercent_, 2, 1);
  grid->addWidget(maxPosit_, 2, 2);
  // Each heading's letter goes to the first field under it or beside it.
  percentLabel->setBuddy(minPercent_);
  positionLabel->setBuddy(minPosit_);
  minimumLabel->setBuddy(minPercent_);
  maximumLabel->setBuddy(maxPercent_);
  layout->addLayout(grid);
  layout->addStretch(1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The linked edits.
  connect(changeEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Text that is not a whole number leaves the slider alone. The slider holds a value to its
    // range, and the flag keeps the held value out of the edit: with a maximum of 99, typing 150
    // moves the slider to 99 while the edit still reads 150.
    if (const auto v = WholeNumberOf(FromQString(text))) {
      setting_ = true;
      changeBar_->setValue(*v);
      setting_ = false;
    }
  });
  connect(changeBar_, &QSlider::valueChanged, this, [this](int value) {
    if (!setting_) changeEdit_->setText(QString::number(value));
  });
  connect(limits_, &QCheckBox::toggled, this, [this](bool on) {
    for (QLineEdit* e : {minPercent_, maxPercent_, minPosit_, maxPosit_}) e->setEnabled(on);
  });
  // Percent listens to textChanged, which fires for setText as well, so a percent set by code gets
  // its position too; position listens to textEdited, which fires for typing alone. Text that
  // cannot be converted leaves the partner unchanged.
  auto percentToPosition = [this](QLineEdit* percent, QLineEdit* position) {
    connect(percent, &QLineEdit::textChanged, this, [this, percent, position] {
      if (setting_) return;
      const auto k = PriorityPercentToPosition(FromQString(percent->text()), queueLength_);
      if (!k) return;
      if (*k < 1) ReportError("Priority position is " + std::to_string(*k));
      setting_ = true;
      position->setText(QString::number(*k));
      setting_ = false;
    });
    connect(position, &QLineEdit::textEdited, this, [this, percent, position] {
      const auto p = PriorityPositionToPercent(FromQString(position->text()), queueLength_, elementTotal_);
      if (!p) return;
      // Without the flag the new percent would be converted back and overwrite the position being
      // typed.
      setting_ = true;
      percent->setText(ToQString(*p));
      setting_ = false;
    });
  };
  percentToPosition(minPercent_, minPosit_);
  percentToPosition(maxPercent_, maxPosit_);
  connect(methods_, &QButtonGroup::idClicked, this, [this] {
    UpdateControls();
    (methods_->checkedId() == pmSpread ? minPercent_ : changeEdit_)->setFocus();
  });

  if (QAbstractButton* b = methods_->button(MethodOfOperation(operation_))) b->setChecked(true);
  UpdateControls();
  const TModifyPrioritiesValues& v = ModifyPrioritiesValues();
  minPercent_->setText(ToQString(FormatFloat("0.####", v.minimum)));
  maxPercent_->setText(ToQString(FormatFloat("0.####", v.maximum)));
  // Opened in the middle of the screen rather than over the window it was called from.
  resize(630, 515);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());
}

// Runs at the start and after each click on a method, so a change typed earlier gives way to the
// method's starting text, or is cleared for pmSpread. With no method checked the id is -1, and
// slider and change text stay as they are.
void TModifyPrioritiesDlg::UpdateControls() {
  const TPriorityMethodControls c = ControlsForMethod(static_cast<TPriorityMethod>(methods_->checkedId()));
  changeEdit_->setEnabled(c.changeEnabled);
  changeLabel_->setEnabled(c.changeEnabled);
  for (QWidget* w : {static_cast<QWidget*>(changeBar_), static_cast<QWidget*>(minLabel_),
                     static_cast<QWidget*>(maxLabel_)})
    w->setVisible(c.changeEnabled);
  limits_->setVisible(c.limitsVisible);
  // The user cannot tick a hidden box, so it is ticked here; its toggled handler then enables the
  // limit fields again.
  if (!c.limitsVisible) limits_->setChecked(true);
  if (methods_->checkedId() == pmSpread) {
    changeEdit_->clear();
  } else if (methods_->checkedId() >= 0) {
    setting_ = true;
    // The range goes first, since setValue holds the position to the range in force: with 0 to 99
    // still set, a position of 150 would end at 99.
    changeBar_->setRange(c.barMin, c.barMax);
    changeBar_->setValue(c.barPosition);
    setting_ = false;
    minLabel_->setText(ToQString(c.minLabel));
    maxLabel_->setText(ToQString(c.maxLabel));
    changeEdit_->setText(ToQString(c.changeText));
  }
}

// Only the percents are handed over; a typed position counts through the percent it was converted
// to. The results must be stored before the dialog closes, as the caller reads them afterwards.
// Cancel does not come here, so change and limits stay 0.
void TModifyPrioritiesDlg::accept() {
  AcceptModifyPriorities(FromQString(changeEdit_->text()), FromQString(minPercent_->text()),
                         FromQString(maxPercent_->text()), static_cast<TPriorityMethod>(methods_->checkedId()),
                         limits_->isChecked(), operation_, change_, minimum_, maximum_);
  QDialog::accept();
}

}  // namespace qv
