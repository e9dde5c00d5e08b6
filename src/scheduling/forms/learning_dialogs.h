// The scheduling dialogs on the screen: "Pending queue" (where a forgotten element goes),
// "Element Priority" and "Leech Alert!". Each shows its core's state and calls its rules
// (pending_placement.h, priority_dialog.h, leech_manager.h).
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <array>

#include "scheduling/leech_manager.h"
#include "scheduling/pending_placement.h"
#include "scheduling/priority_dialog.h"

namespace qv {

class TSetPendingDlg final : public QDialog {
 public:
  explicit TSetPendingDlg(TPendingPlacement& placement, QWidget* parent = nullptr);
  QLineEdit* PositionEdit() const { return positionEdit_; }
  QLineEdit* PlacementEdit() const { return placementEdit_; }
  QLabel* SizeLabel() const { return sizeLabel_; }

 protected:
  void accept() override;

 private:
  void ShowPosition();
  TPendingPlacement& placement_;
  QLabel* sizeLabel_;
  QLineEdit* positionEdit_;
  QLineEdit* placementEdit_;
  bool updating_ = false;
};

class TPriorityDlg final : public QDialog {
 public:
  TPriorityDlg(TDatabase& db, std::int32_t element, TPriorityDialogWindow window, QWidget* parent = nullptr);
  QLineEdit* PositionEdit() const { return positionEdit_; }
  QLineEdit* PercentEdit() const { return percentEdit_; }
  QLineEdit* IntervalEdit() const { return intervalEdit_; }
  QSlider* TrackBar() const { return trackBar_; }
  QLabel* BeforeLabel() const { return before_; }
  QLabel* AfterLabel() const { return after_; }
  QLineEdit* OrdinalEdit() const { return ordinal_; }
  QMenu* PopupMenu() const { return popupMenu_; }

 protected:
  void accept() override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ShowModel(bool percentToo);
  void Go(std::int32_t element);
  TPriorityDialogModel model_;
  TPriorityDialogWindow window_;
  QLineEdit* positionEdit_;
  QLineEdit* percentEdit_;
  QLineEdit* intervalEdit_;
  QToolButton* intervalBtn_;
  QSlider* trackBar_;
  QLineEdit* fi_;
  QLineEdit* af_;
  QLineEdit* ordinal_;
  QLabel* before_;
  QLabel* this_;
  QLabel* after_;
  QMenu* popupMenu_;
  bool updating_ = false;
  bool arrowDown_ = false;  // Left or Right held on the track bar
};

class TLeechManagerDlg final : public QDialog {
 public:
  TLeechManagerDlg(TLeechAlert& alert, TLeechWindow window, QWidget* parent = nullptr);
  QPushButton* Button(const char* name) const;
  QCheckBox* AutoPostponeBox() const { return autoPostpone_; }
  QCheckBox* AutoForgetBox() const { return autoForget_; }
  QCheckBox* SemiLeechesBox() const { return semiLeeches_; }

 protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPushButton* AddButton(const char* name, const QString& caption, const QString& hint);
  // Closes the dialog and then runs the action (most buttons post their decision).
  void CloseThen(void (TLeechAlert::*action)(const TLeechWindow&));
  void ShowBoxes();
  TLeechAlert& alert_;
  TLeechWindow window_;
  QCheckBox* autoPostpone_;
  QCheckBox* autoForget_;
  QCheckBox* semiLeeches_;
  QLineEdit* intervalEdit_;
  QPushButton* continue_ = nullptr;
  std::array<QPushButton*, 6> grades_{};
};

// Installs the pending-queue and priority dialogs of the scheduling core.
void InstallSchedulingDialogs();

}  // namespace qv
