// The "Postpone Repetitions" dialog: the scope, method and named settings of a branch,
// the delay parameters and the sub-branch rules of one TPostponeData; Postpone and
// Simulate run it (postpone_dialog.h holds the rules).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <array>
#include <functional>

#include "scheduling/postpone_dialog.h"

class QButtonGroup;

namespace qv {

class TPostponeDlg final : public QDialog {
 public:
  // `browserOpen` tells whether the scope "Current browser" can be chosen.
  TPostponeDlg(TDatabase& db, std::function<bool()> browserOpen, QWidget* parent = nullptr);
  void SetData(const TPostponeData& data);
  const TPostponeData& Data() const { return data_; }
  // Takes the controls into the record.
  void ReadData();

  QTabWidget* Pages() const { return pages_; }
  QButtonGroup* ScopeGroup() const { return scope_; }
  QButtonGroup* MethodGroup() const { return method_; }
  QButtonGroup* SubBranchGroup() const { return subBranch_; }
  QComboBox* NameBox() const { return names_; }
  QLineEdit* BranchScope() const { return branchScope_; }
  QLineEdit* RangeEdit() const { return range_; }
  QLineEdit* Edit(const char* name) const;
  QCheckBox* SkipItemsBox() const { return skipItems_; }
  QCheckBox* SkipTopicsBox() const { return skipTopics_; }
  QCheckBox* DelayAllBox() const { return delayAll_; }
  QPushButton* PostponeButton() const { return postpone_; }
  QPushButton* SimulateButton() const { return simulate_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowData();
  void ApplyScopeRules();
  void FillNameBox();
  void Run(bool simulate);

  TDatabase& db_;
  std::function<bool()> browserOpen_;
  TPostponeData data_;
  bool filling_ = false;
  QTabWidget* pages_;
  QButtonGroup* scope_;
  QButtonGroup* method_;
  QButtonGroup* subBranch_;
  QComboBox* names_;
  QLineEdit* branchScope_;
  QLineEdit* range_;
  QLabel* itemDelayPercent_;
  QLabel* topicDelayPercent_;
  QCheckBox* skipItems_;
  QCheckBox* skipTopics_;
  QCheckBox* delayAll_;
  QCheckBox* itemModify_;
  QCheckBox* topicModify_;
  QPushButton* postpone_;
  QPushButton* simulate_;
};

// Installs the dialog as the program's postpone dialog (owner: the active window).
void InstallPostponeDialogWindow(std::function<bool()> browserOpen, std::function<void()> refreshWorkload);

}  // namespace qv
