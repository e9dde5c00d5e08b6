// The graph page of the workload calendar (TWorkloadForm): the repetitions scheduled on
// each coming day drawn as a graph, half a year at a time, with a scroll bar along the
// bottom and a drag of the graph with the mouse.
#pragma once

#include <QWidget>

#include "scheduling/graph.h"
#include "scheduling/graphic_workload.h"

class QScrollBar;

namespace qv {

class TDatabase;
class TGraphBox;

class TWorkloadForm : public QWidget {
  Q_OBJECT

 public:
  TWorkloadForm(TDatabase& db, QWidget* parent = nullptr);

  TGraph& Graph() { return graph_; }
  TGraphicWorkload& Core() { return core_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  TGraphBox* PaintBox() const { return paintBox_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void PrepareGraph();

  TDatabase& db_;
  TGraph graph_;
  TGraphicWorkload core_;
  TGraphBox* paintBox_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  bool settingUp_ = true;
};

}  // namespace qv
