// The "Modify Priorities" dialog: raise or lower the priorities of a subset by a
// percentage within limits, or spread them over a range (modify_priorities.h holds the
// rules).
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "scheduling/modify_priorities.h"

class QButtonGroup;

namespace qv {

class TModifyPrioritiesDlg final : public QDialog {
 public:
  // The operation code preselects the method; `queueLength` and `elementTotal` convert
  // percents and positions.
  TModifyPrioritiesDlg(std::uint8_t operation, std::int32_t queueLength, std::int32_t elementTotal,
                       QWidget* parent = nullptr);
  // After OK: the chosen code and what the run uses.
  std::uint8_t Operation() const { return operation_; }
  double RunChange() const { return change_; }
  double RunMinimum() const { return minimum_; }
  double RunMaximum() const { return maximum_; }

  QButtonGroup* Methods() const { return methods_; }
  QLineEdit* ChangeEdit() const { return changeEdit_; }
  QSlider* ChangeBar() const { return changeBar_; }
  QCheckBox* Limits() const { return limits_; }
  QLineEdit* MinPercentEdit() const { return minPercent_; }
  QLineEdit* MaxPercentEdit() const { return maxPercent_; }
  QLineEdit* MinPositEdit() const { return minPosit_; }
  QLineEdit* MaxPositEdit() const { return maxPosit_; }

 protected:
  void accept() override;

 private:
  void UpdateControls();
  std::uint8_t operation_;
  std::int32_t queueLength_;
  std::int32_t elementTotal_;
  double change_ = 0, minimum_ = 0, maximum_ = 0;
  bool setting_ = false;
  QButtonGroup* methods_;
  QLineEdit* changeEdit_;
  QLabel* changeLabel_;
  QSlider* changeBar_;
  QLabel* minLabel_;
  QLabel* maxLabel_;
  QCheckBox* limits_;
  QLineEdit* minPercent_;
  QLineEdit* maxPercent_;
  QLineEdit* minPosit_;
  QLineEdit* maxPosit_;
};

}  // namespace qv
