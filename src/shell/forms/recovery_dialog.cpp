#include "shell/forms/recovery_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "collection/repair.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

QCheckBox* AddBox(QVBoxLayout* layout, const char* name, const char* caption, const char* hint) {
  auto* box = new QCheckBox(QString::fromUtf8(caption));
  box->setObjectName(name);
  box->setToolTip(QString::fromUtf8(hint));
  box->setStatusTip(box->toolTip());
  layout->addWidget(box);
  return box;
}

}  // namespace

TRecoveryDialog::TRecoveryDialog(QWidget* owner, bool upgradePending)
    : QDialog(owner), upgradePending_(upgradePending) {
  setObjectName("RecoveryDialog");
  setWindowTitle("Repair Options");
  auto* layout = new QVBoxLayout(this);
  basic_ = AddBox(layout, "BasicRecoveryButton", "&Basic checkup", "Recover element parameters and the learning process");
  history_ = AddBox(layout, "VerifyRepHistButton", "Verify rep. &history", "Verify the history of repetitions");
  backup_ = AddBox(layout, "Backup", "&Make a backup", "Create a quick collection backup before repair");
  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton("OK");
  ok_->setObjectName("OKBtn");
  ok_->setToolTip("Start check-up and recovery");
  ok_->setDefault(true);
  cancel_ = new QPushButton("Cancel");
  cancel_->setObjectName("CancelBtn");
  cancel_->setToolTip("Quit check-up and recovery");
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] {
    OKBtnClick();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  FormShow();
}

void TRecoveryDialog::FormShow() {
  basic_->setChecked(true);
  history_->setChecked(RepairOptions().history);
  backup_->setChecked(false);
  if (parentWidget() != nullptr) setFont(parentWidget()->font());
  cancel_->setEnabled(!upgradePending_);
  SetStayOnTop(this, true);
}

void TRecoveryDialog::reject() {
  if (cancel_->isEnabled()) QDialog::reject();
}

void TRecoveryDialog::OKBtnClick() {
  TRepairOptions& o = RepairOptions();
  o.basic = basic_->isChecked();
  o.history = history_->isChecked();
  o.backup = backup_->isChecked();
}

int ShowRecoveryDialog(QWidget* owner, bool afterUpgrade, bool upgradePending) {
  PresetRepairOptions(afterUpgrade);
  TRecoveryDialog dialog(owner, upgradePending);
  const int result = dialog.exec();
  return result == QDialog::Accepted ? 1 : 0;
}

}  // namespace qv
