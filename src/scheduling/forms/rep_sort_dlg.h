// The "Repetition sorting criteria" dialog: the proportion of topics and the degree of
// randomization of the sorted outstanding repetitions, with the chance of being placed
// at the top drawn over priority, or the priorities of the current outstanding queue.
#pragma once

#include <QDialog>
#include <QSlider>
#include <QTabBar>
#include <functional>

class QLabel;

namespace qv {

class TDatabase;

class TRepSortDlg final : public QDialog {
 public:
  explicit TRepSortDlg(TDatabase& db, QWidget* parent = nullptr);
  QSlider* TopicsBar() const { return topics_; }
  QSlider* RandomizationBar() const { return randomization_; }
  QTabBar* Tabs() const { return tabs_; }
  QLabel* XLabel() const { return xLabel_; }
  // Sort Now: stores the settings and sorts today's outstanding repetitions.
  void SortNow();
  // Opens the browser of the outstanding elements (after Sort Now).
  std::function<void()> openOutstandingBrowser;

 protected:
  void accept() override;

 private:
  void StoreSettings();
  void ApplyCaptions();

  TDatabase& db_;
  QSlider* topics_;
  QSlider* randomization_;
  QWidget* graph_;
  QTabBar* tabs_;
  QLabel* xLabel_;
  QLabel* yLabel_;
};

}  // namespace qv
