// The "Repair Options" dialog: which phases of the collection repair run, and whether the
// copy of the collection made before the repair is kept.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace qv {

class TRecoveryDialog : public QDialog {
  Q_OBJECT

 public:
  // `upgradePending`: the collection still needs the repair that completes an upgrade,
  // so the dialog cannot be cancelled.
  TRecoveryDialog(QWidget* owner, bool upgradePending);

  void FormShow();
  void OKBtnClick();

  QCheckBox* BasicRecoveryButton() const { return basic_; }
  QCheckBox* VerifyRepHistButton() const { return history_; }
  QCheckBox* BackupButton() const { return backup_; }
  QPushButton* OKBtn() const { return ok_; }
  QPushButton* CancelBtn() const { return cancel_; }
  // Escape and the window's close button cancel only when Cancel is enabled.
  void reject() override;

 private:
  QCheckBox* basic_;
  QCheckBox* history_;
  QCheckBox* backup_;
  QPushButton* ok_;
  QPushButton* cancel_;
  bool upgradePending_;
};

// Presets the options (the history check after an upgrade), shows the dialog modally
// and gives 1 when the user started the repair (OK).
int ShowRecoveryDialog(QWidget* owner, bool afterUpgrade, bool upgradePending);

}  // namespace qv
