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
  // so the dialog cannot be cancelled. `hasTranslation`: the collection has a
  // translation registry, which only then can be verified.
  TRecoveryDialog(QWidget* owner, bool upgradePending, bool hasTranslation = false);

  void FormShow();
  void OKBtnClick();
  // "&Detailed": every check but the lexicon, translation and history ones.
  void CheckAllClick();
  // The translation can be verified only while the registries are rebuilt.
  void RecoverRegistriesButtonClick();

  QCheckBox* BasicRecoveryButton() const { return basic_; }
  QCheckBox* RecoverRegistriesButton() const { return registries_; }
  QCheckBox* VerifyTasklistsButton() const { return tasklists_; }
  QCheckBox* CheckFilespaceButton() const { return filespace_; }
  QCheckBox* RebuildLexiconButton() const { return lexicon_; }
  QCheckBox* RebuildTranslationButton() const { return translation_; }
  QCheckBox* VerifyRepHistButton() const { return history_; }
  QCheckBox* BackupButton() const { return backup_; }
  QPushButton* CheckAllBtn() const { return checkAll_; }
  QPushButton* OKBtn() const { return ok_; }
  QPushButton* CancelBtn() const { return cancel_; }
  // Escape and the window's close button cancel only when Cancel is enabled.
  void reject() override;

 private:
  QCheckBox* basic_;
  QCheckBox* registries_;
  QCheckBox* tasklists_;
  QCheckBox* filespace_;
  QCheckBox* lexicon_;
  QCheckBox* translation_;
  QCheckBox* history_;
  QCheckBox* backup_;
  QPushButton* checkAll_;
  QPushButton* ok_;
  QPushButton* cancel_;
  bool upgradePending_;
  bool hasTranslation_;
};

// Presets the options (the history check after an upgrade), shows the dialog modally
// and gives 1 when the user started the repair (OK).
int ShowRecoveryDialog(QWidget* owner, bool afterUpgrade, bool upgradePending, bool hasTranslation = false);

}  // namespace qv
