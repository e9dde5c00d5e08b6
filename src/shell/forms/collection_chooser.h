// The collection chooser "Choose collection" (TTargetDlg): the known collections with a
// one-key shortcut each, their folders, and the preview of the selected one; OK only for
// a collection the preview finds usable.
#pragma once

#include <QDialog>

#include "shell/known_collections.h"

class QListWidget;
class QPushButton;
class QTextEdit;

namespace qv {

class TDatabase;

class TTargetDlg final : public QDialog {
  Q_OBJECT
 public:
  TTargetDlg(TDatabase& db, TCollectionChooser& chooser, QWidget* parent = nullptr);
  TChooserAnswer Answer() const { return answer_; }
  // Selects the row in both lists and shows its preview.
  void SelectRow(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The dialog sees the keys first, wherever the focus is: an entry's key selects it.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Fill();
  void ShowPreview();
  // A letter or digit that is an entry's key selects that entry; true when it did.
  bool SelectByKey(QKeyEvent* event);
  TDatabase& db_;
  TCollectionChooser& chooser_;
  TChooserAnswer answer_;
  QListWidget* names_;
  QListWidget* folders_;
  QTextEdit* preview_;
  QPushButton* ok_;
};

// Installs the dialog as the chooser of ChooseCollection (owner: `parent`).
void InstallTargetDialog(TDatabase& db, QWidget* parent);

}  // namespace qv
