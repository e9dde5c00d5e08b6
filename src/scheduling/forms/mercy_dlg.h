// The "Mercy rescheduling" window: the user fixes the elements per day or the length of
// the rescheduling period (the other follows from the workload), may gather repetitions
// due later, picks the sorting criteria, and runs the rescheduling with "OK".
#pragma once

#include <QDialog>
#include <string>

#include "scheduling/mercy_reschedule.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class TDatabase;
class TQueue;

class TMercyForm final : public QDialog {
 public:
  // `list` (may be nullptr) replaces the outstanding repetitions; `outstandingText` is the
  // outstanding counts shown at the top.
  TMercyForm(TDatabase& db, const TQueue* list, const std::string& outstandingText, QWidget* parent = nullptr);

  QLineEdit* ItemsEdit() const { return items_; }
  QLineEdit* ReschedEdit() const { return resched_; }
  QLineEdit* GatherEdit() const { return gather_; }
  QCheckBox* FutureBox() const { return future_; }
  QLabel* Remark(int i) const { return rem_[i]; }
  QLabel* Affected() const { return affected_; }
  QPushButton* OKButton() const { return ok_; }
  QPushButton* UpdateButton() const { return update_; }
  QPushButton* CriteriaButton() const { return criteria_; }
  // The number of elements the last run rescheduled.
  std::int32_t Rescheduled() const { return rescheduled_; }

  // Reads the inputs and shows the plan. Numbers beyond their limits are held at them
  // without a word: what the plan takes shows in the edits.
  void ReadAndPlan();
  void ApplyFutureOption();
  // "OK": plans again and, when anything is to be rescheduled, runs and closes.
  void Reschedule();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The inputs' values, as far as the edits hold whole numbers.
  void ReadInputs();
  void ShowPlan();
  // Makes the button the default (the other of Update and OK not), and gives it the focus
  // when `focus`.
  void MakeDefault(QPushButton* button, bool focus = true);
  std::string DayText(std::int32_t day, bool cut) const;

  TDatabase& db_;
  const TQueue* list_;
  TMercyPlan& plan_;
  QLineEdit* items_;
  QLineEdit* resched_;
  QLineEdit* gather_;
  QLabel* reschedDate_;
  QLabel* gatherLabel_;
  QLabel* gatherDate_;
  QLabel* affected_;
  QCheckBox* future_;
  QLabel* rem_[3];
  QPushButton* criteria_;
  QPushButton* ok_;
  QPushButton* update_;
  bool modified_[3] = {false, false, false};
  std::int32_t rescheduled_ = 0;
};

// The "Repetition sorting paramters" dialog: the five Mercy weights and the sorting rule.
// "OK" writes them into collection.ini and the collection's options; "Cancel" writes nothing.
class TMercyOptions final : public QDialog {
 public:
  explicit TMercyOptions(TDatabase& db, QWidget* parent = nullptr);
  class QSlider* Bar(int i) const { return bars_[i]; }
  QLabel* Percent(int i) const { return percents_[i]; }
  int Mode() const;
  void SetMode(int mode);
  void SetDefaults();
  // "OK": writes the weights and the rule, then closes.
  void accept() override;

 private:
  void ShowWeights(const TMercyWeights& w);
  void ShowPercents();

  TDatabase& db_;
  class QSlider* bars_[5];
  QLabel* percents_[5];
  class QRadioButton* modes_[4];
};

// Opens the criteria dialog modally.
void ShowMercyOptions(TDatabase& db, QWidget* parent);

}  // namespace qv
