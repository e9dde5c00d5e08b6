// The analysis window: what the repetition-spacing algorithm has learned in the open
// collection and its daily statistics series, as 2-D graphs, 3-D surfaces and tables on
// eight pages. One instance at most; closing it destroys it. The pages are filled by the
// computations of statistics/analysis.h; this window shows them and takes the choices.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "scheduling/graph.h"
#include "statistics/graph3d.h"

class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace qv {

class TDatabase;
class TGraphBox;
class TGraph3DBox;

class TAnalysisDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TAnalysisDlg(TDatabase& db, QWidget* parent = nullptr);
  ~TAnalysisDlg() override;

  // The open window, nullptr when none.
  static TAnalysisDlg* Instance();

  // Refills the current page from the current data.
  void ShowAnalysisPage();
  // The window's commands.
  void SmoothClick();
  void RotateClick();
  void ViewModeClick();
  void NextTab(int step);
  void FirstTab();
  void CutOffLeftClick();
  void CutOffRightClick();
  void CutOffTopClick();
  // The Close button: pending matrix edits are written back first.
  void OKClick();
  // The Print button: the printer dialog, then PrintWindow on the printer chosen.
  void PrintClick();
  // Prints the window's image without its bottom panel, scaled to the page.
  void PrintWindow(QPrinter& printer);
  void MatrixDoubleClick(int row, int column);

  QTabWidget* Notebook() const { return notebook_; }
  QTabBar* TabSetOfPage(int page) const;
  QTabBar* LapsesTabSet() const { return lapsesTabs_; }
  QTabBar* AFTabSet() const { return afTabs_; }
  QTabBar* UseSet() const { return useSet_; }
  QTableWidget* MatrixGrid() const { return grid_; }
  QComboBox* ViewCombo() const { return viewCombo_; }
  QLabel* XYLabel() const { return xyLabel_; }
  TGraph& Graph() { return graph_; }
  TGraph3D& Graph3D() { return graph3d_; }
  std::uint8_t PendingMatrixEdit() const { return pending_; }
  int CurveRepetition() const { return curveRepetition_; }
  int CurveCategory() const { return curveCategory_; }
  QWidget* UseBox() const;
  // The date text of a collection day (days before day 1 included).
  std::string DayText(std::int32_t day) const;

  std::function<void()> onClosed;
  // Activation hides the main window's undocked toolbars; deactivation shows them again.
  std::function<void()> hideToolbars;
  std::function<void()> showToolbars;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPages();
  void BuildBottom();
  void BuildMenu();
  void FillMatrix(int tab);
  void CommitMatrixEdits();
  void InvalidateSurfaces();
  void SizeMatrixGrid();
  void CategoryChanged();
  void ShowUseSeries();
  void RepTabChanged(int t);
  void ViewComboChange();
  // The view-mode button's glyph of the mode (images 14, 34 and 86 of the main window).
  void SetViewModeGlyph();
  void RestoreSettings();
  void StoreSettings();

  TDatabase& db_;
  TGraph graph_;
  TGraph3D graph3d_;
  std::uint8_t pending_;
  int curveRepetition_ = 1;
  int curveCategory_ = 1;
  int surfaceCategory_ = 1;
  int downX_ = 0, downY_ = 0;
  int lastRepTab_ = 0;
  bool filling_ = false;
  bool shown_ = false;

  QTabWidget* notebook_ = nullptr;
  QTabBar* distrTabs_ = nullptr;
  QTabBar* repTabs_ = nullptr;
  QTabBar* lapsesTabs_ = nullptr;
  QTabBar* afTabs_ = nullptr;
  QTabBar* af3dTabs_ = nullptr;
  QTabBar* graphTabs_ = nullptr;
  QTabBar* threeDTabs_ = nullptr;
  QTabBar* apxTabs_ = nullptr;
  QTabBar* matrixTabs_ = nullptr;
  QTabBar* catSet_ = nullptr;
  QTabBar* useSet_ = nullptr;
  TGraphBox* distrBox_ = nullptr;
  TGraphBox* curveBox_ = nullptr;
  TGraphBox* graphBox_ = nullptr;
  TGraphBox* apxBox_ = nullptr;
  TGraphBox* useBox_ = nullptr;
  TGraph3DBox* curve3dBox_ = nullptr;
  TGraph3DBox* box3d_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPushButton* smooth_ = nullptr;
  QPushButton* rotate_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* help_ = nullptr;
  QWidget* bottom_ = nullptr;
  QComboBox* viewCombo_ = nullptr;
  QToolButton* viewMode_ = nullptr;
  QLabel* xyLabel_ = nullptr;
  QMenu* popup_ = nullptr;
};

// Runs ShowAnalysisPage of the open window and repaints it at once; nothing without one.
void RefreshAnalysis();

}  // namespace qv
