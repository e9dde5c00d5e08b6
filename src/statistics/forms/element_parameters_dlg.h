// The "Element parameters" dialog on the screen: the "Item/Topic" page of one element.
#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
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

 protected:
  void accept() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PickNextRepetition();
  TElementParsModel model_;
  TElementParametersWindow window_;
  QLineEdit* title_;
  QLineEdit* interval_;
  QLineEdit* next_;
  QToolButton* intervalBtn_;
  QLineEdit* priority_;
  QLineEdit* aFactor_;
  QLineEdit* forgettingIndex_;
  QLineEdit* ordinal_;
  QPlainTextEdit* comment_;
  QButtonGroup* types_;
  bool loading_ = true;
};

// Shows the dialog modally for the element; true on OK.
bool ShowElementParametersDialog(TDatabase& db, std::int32_t element, const TElementParametersWindow& window);

}  // namespace qv
