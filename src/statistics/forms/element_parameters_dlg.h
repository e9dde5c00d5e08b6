// The "Element parameters" dialog on the screen: the "Item/Topic" page of one element,
// with its category and template boxes, and the "Task" page of a task.
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include "statistics/element_parameters.h"

namespace qv {

class TElementPars final : public QDialog {
 public:
  TElementPars(TDatabase& db, std::int32_t element, TElementParametersWindow window, QWidget* parent = nullptr);
  QLineEdit* TitleEdit() const { return title_; }
  QLineEdit* IntervalEdit() const { return interval_; }
  QLineEdit* NextRepetitionEdit() const { return next_; }
  QLineEdit* PriorityEdit() const { return priority_; }
  QLineEdit* AFactorEdit() const { return aFactor_; }
  QLineEdit* ForgettingIndexEdit() const { return forgettingIndex_; }
  QLineEdit* OrdinalEdit() const { return ordinal_; }
  QPlainTextEdit* CommentMemo() const { return comment_; }
  QButtonGroup* TypeGroup() const { return types_; }
  QToolButton* IntervalButton() const { return intervalBtn_; }
  QComboBox* CategoryCombo() const { return category_; }
  QComboBox* TemplateCombo() const { return template_; }
  QWidget* TaskPage() const { return taskPage_; }
  bool TaskPageEnabled() const { return pages_->isTabEnabled(pages_->indexOf(taskPage_)); }
  QComboBox* TaskCombo() const { return tasklist_; }
  QPlainTextEdit* DescriptionMemo() const { return description_; }
  QLineEdit* ValueEdit() const { return value_; }
  QLineEdit* TimeEdit() const { return time_; }
  QLineEdit* TaskPriorityEdit() const { return taskPriority_; }
  QLineEdit* MaxEdit() const { return max_; }
  QLineEdit* PosEdit() const { return pos_; }
  QLineEdit* DeadlineEdit() const { return deadline_; }
  QLineEdit* HalfTimeEdit() const { return halfTime_; }
  QLineEdit* IntroducedEdit() const { return introduced_; }
  QButtonGroup* FunctionGroup() const { return functions_; }
  QToolButton* DeadlineButton() const { return deadlineBtn_; }
  QToolButton* HalfTimeButton() const { return halfTimeBtn_; }

 public:
  // Cancel: nothing written; the element window gets its own template back.
  void reject() override;

 protected:
  void accept() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PickNextRepetition();
  void ApplyComboItem(QComboBox* box, int index);
  QWidget* BuildTaskPage(QWidget* parent);
  // The task page shows the model's task values.
  void ShowTaskValues();
  // Value and Time typed: the priority shown again; true when either was modified.
  bool RecomputeTaskPriority();
  // The A-Factor box: read-only on the button-face colour, or editable on the window's.
  void SetAFactorEditable(bool editable);
  TElementParsModel model_;
  TElementParametersWindow window_;
  QLineEdit* title_;
  QWidget* titleLabel_ = nullptr;
  QLineEdit* interval_;
  QLineEdit* next_;
  QToolButton* intervalBtn_;
  QLineEdit* priority_;
  QLineEdit* aFactor_;
  QLineEdit* forgettingIndex_;
  QLineEdit* ordinal_;
  QPlainTextEdit* comment_;
  QButtonGroup* types_;
  QComboBox* category_;
  QComboBox* template_;
  QTabWidget* pages_;
  QWidget* taskPage_;
  QComboBox* tasklist_;
  QPlainTextEdit* description_;
  QLineEdit* value_;
  QLineEdit* time_;
  QLineEdit* taskPriority_;
  QLineEdit* max_;
  QLineEdit* pos_;
  QLineEdit* deadline_;
  QLineEdit* halfTime_;
  QLineEdit* introduced_;
  QButtonGroup* functions_;
  QToolButton* deadlineBtn_;
  QToolButton* halfTimeBtn_;
  bool loading_ = true;
};

// Shows the dialog modally for the element; true on OK.
bool ShowElementParametersDialog(TDatabase& db, std::int32_t element, const TElementParametersWindow& window);

}  // namespace qv
