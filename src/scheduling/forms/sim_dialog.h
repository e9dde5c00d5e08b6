// The dialog TSimDlg ("Simulation of the learning process"): the learning process
// played forward over the next 15 years under a forgetting index and a planned number of
// repetitions per day, one simulated day per posted event so that the dialog stays
// responsive; a chart of the repetitions or the new items per day. The simulation itself
// is the core's TLearningSimulation.
#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

#include "scheduling/learning_simulation.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace qv {

class TDatabase;

class TSimChart : public QWidget {
  Q_OBJECT

 public:
  TSimChart(TLearningSimulation& sim, QWidget* parent = nullptr);
  bool started = false;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TLearningSimulation& sim_;
};

class TSimDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TSimDlg(TDatabase& db, QWidget* parent = nullptr);
  ~TSimDlg() override;

  TLearningSimulation& Simulation() { return sim_; }
  bool Running() const { return timer_.isActive(); }
  void StartClick();
  void StopClick();
  void ResumeClick();
  void ShowStatistics();

 private:
  bool CheckPlannedRepetitions();
  void ShowScaleLabel();
  void SimulateDay();
  void PostStep();
  TSimulationSettings CurrentSettings() const;

  TDatabase& db_;
  TCollectionSimulationSource source_;
  TLearningSimulation sim_;
  QTimer timer_;  // its running state is the running flag
  QSlider* fiBar_ = nullptr;
  QLabel* fiLabel_ = nullptr;
  QLineEdit* repsEdit_ = nullptr;
  QRadioButton* onlyRepeat_ = nullptr;
  QRadioButton* learnNew_ = nullptr;
  QCheckBox* originalFI_ = nullptr;
  QLabel* dateLabel_ = nullptr;
  QLabel* dayLabel_ = nullptr;
  QLabel* memorized_ = nullptr;
  QLabel* avgReps_ = nullptr;
  QLabel* avgNew_ = nullptr;
  QLabel* avgTime_ = nullptr;
  QLabel* memory_ = nullptr;
  QLabel* hundredPercent_ = nullptr;
  QLabel* lastDate_ = nullptr;
  QLabel* chartType_ = nullptr;
  TSimChart* chart_ = nullptr;
};

}  // namespace qv
