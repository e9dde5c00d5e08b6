/*
 * Builds the graph page from a TGraphBox that draws graph_ and a scroll bar that picks the first
 * day shown, with core_ filling graph_ from the database. Arrow keys and mouse drags both end as a
 * change of the scroll bar's value, and that one signal refills the graph and repaints it.
 * SetUpGraph has to run before the bar is configured, because the range, page size and enabled
 * state are read from core_.
 */
#include "scheduling/forms/workload_graph.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "scheduling/forms/graph_box.h"

namespace qv {

TWorkloadForm::TWorkloadForm(TDatabase& db, QWidget* parent) : QWidget(parent), db_(db) {
  setObjectName("Workload");
  setWindowTitle("Workload");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  paintBox_ = new TGraphBox(graph_, this);
  paintBox_->dayText = [this](std::int32_t day) { return RepetitionDayToText(db_, day); };
  // scrollBar_ is created only on the next line; the lambda reads the member when it is called, so
  // it must not run before that.
  paintBox_->canDrag = [this] { return scrollBar_->isEnabled(); };
  scrollBar_ = new QScrollBar(Qt::Horizontal, this);
  scrollBar_->setObjectName("ScrollBar1");
  scrollBar_->setFixedHeight(20);
  scrollBar_->installEventFilter(this);
  layout->addWidget(paintBox_, 1);
  layout->addWidget(scrollBar_);

  settingUp_ = true;
  core_.SetUpGraph(db_, graph_);
  scrollBar_->setMinimum(core_.ScrollMin);
  scrollBar_->setMaximum(core_.ScrollMax);
  scrollBar_->setPageStep(core_.PageSize);
  scrollBar_->setValue(core_.ScrollMin);
  scrollBar_->setEnabled(core_.ScrollEnabled);
  settingUp_ = false;
  // The first fill is called by hand, since valueChanged is connected only below.
  PrepareGraph();

  connect(scrollBar_, &QScrollBar::valueChanged, this, [this] {
    PrepareGraph();
    paintBox_->update();
  });
  connect(paintBox_, &TGraphBox::dragged, this, [this](int shift) {
    // Moving the bar is enough: its valueChanged slot refills and repaints.
    if (scrollBar_->isEnabled()) scrollBar_->setValue(core_.ShiftedPosition(scrollBar_->value(), shift));
  });
}

bool TWorkloadForm::eventFilter(QObject* watched, QEvent* e) {
  // The left and right arrows move the graph a day back and on (the scroll bar's own
  // handling of them runs the other way round).
  if (watched == scrollBar_ && e->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(e);
    // Arrows of the numeric keypad carry KeypadModifier, so it is masked out before the test for
    // no modifiers.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
      scrollBar_->triggerAction(key->key() == Qt::Key_Right ? QAbstractSlider::SliderSingleStepAdd
                                                             : QAbstractSlider::SliderSingleStepSub);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TWorkloadForm::PrepareGraph() {
  if (settingUp_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  core_.PrepareGraph(db_, graph_, scrollBar_->value());
  QApplication::restoreOverrideCursor();
}


}  // namespace qv
