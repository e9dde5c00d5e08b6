/*
 * Lets the user set the share of topics and the degree of randomization for sorting the
 * outstanding queue, and draws either the curve these give or the queue as it stands. The sliders
 * are filled from the shared collection options, and StoreSettings copies them back, converting
 * between slider position and curve exponent. Sort Now and OK both go through it, but only Sort
 * Now sorts, and it leaves the dialog open. The graph keeps no data of its own: it reads the
 * slider, the tab bar and the queue at each paint, so a change shows only after a repaint.
 */
#include "scheduling/forms/rep_sort_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "scheduling/outstanding_sort.h"
#include "scheduling/priority_queue.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

// The graph: on the first tab the chance of each priority to be placed at the top, on
// the second the priorities of the outstanding queue in its order.
class TSortGraph final : public QWidget {
 public:
  // Keeps references to the slider and the tab bar, so both must exist before the graph is built.
  TSortGraph(TDatabase& db, const QSlider& randomization, const QTabBar& tabs, QWidget* parent)
      : QWidget(parent), db_(db), randomization_(randomization), tabs_(tabs) {
    setMinimumHeight(200);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int w = width();
    const int h = height();
    if (tabs_.currentIndex() == 0) {
      painter.setPen(QPen(Qt::red, 5));
      const int position = randomization_.value();
      // The two ends are drawn as the limits of the curve below: an exponent near 0 drops at once
      // to the bottom, a very large one stays along the top.
      if (position <= 0) {
        painter.drawLine(0, 0, 0, h);
        painter.drawLine(0, h, w, h);
      } else if (position >= 100) {
        painter.drawLine(0, 0, w, 0);
      } else {
        const double b = PositionToRandomization(position);
        QPolygon line;
        line << QPoint(0, 0);
        // Pixel rows count downwards, so the curve falls from the top left to the bottom right.
        // With w = 600, h = 400 and b = 2, x = 300 gives 0.25 * 400 = row 100.
        for (int x = 1; x <= w; ++x)
          line << QPoint(x, static_cast<int>(RoundHalfEven(std::pow(static_cast<double>(x) / w, b) * h)));
        painter.drawPolyline(line);
      }
      return;
    }
    painter.setPen(QPen(Qt::red, 1));
    // Without an open collection or a queue the count is 0 and the tab stays blank.
    const TQueue* queue = db_.CollectionOpen() ? db_.OutstandingQueue() : nullptr;
    const int m = queue ? queue->Count() : 0;
    int previous = -1;
    for (int j = 1; j <= m; ++j) {
      // Spreads the positions 1..m over the full width: with m = 5 and w = 800, position 2 lands
      // on x = 200. A single element would divide by zero, hence the separate case.
      const int x = m > 1 ? static_cast<int>(RoundHalfEven(static_cast<double>(j - 1) / (m - 1) * w)) : 0;
      // In a long queue many elements share a pixel column. Only the first of them is drawn, and
      // the priority of the others is not even looked up.
      if (x == previous) continue;
      previous = x;
      const double q = GetPriority(queue->GetElement(j));
      // A low percentage is a high priority and gives a tall line: q = 25 with h = 400 reaches 300
      // pixels up from the bottom.
      painter.drawLine(x, h, x, h - static_cast<int>(RoundHalfEven((100 - q) / 100 * h)));
    }
  }

 private:
  TDatabase& db_;
  const QSlider& randomization_;
  const QTabBar& tabs_;
};

}  // namespace

TRepSortDlg::TRepSortDlg(TDatabase& db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("RepSortDlg"));
  setWindowTitle(QStringLiteral("Repetition sorting criteria"));
  resize(696, 740);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  auto* sortNow = new QPushButton(QStringLiteral("&Sort Now"), this);
  sortNow->setObjectName(QStringLiteral("SortNow"));
  // Enter pressed on a slider therefore sorts and does not close the dialog.
  sortNow->setDefault(true);
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName(QStringLiteral("OK"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Cancel"));
  const QString topicsHint = QStringLiteral("Proportion of topics in the sequence of learned elements");
  auto* topicsLabel = new QLabel(QStringLiteral("Proportion of topics"), this);
  topicsLabel->setToolTip(topicsHint);
  topics_ = new QSlider(Qt::Horizontal, this);
  topics_->setObjectName(QStringLiteral("TopicsBar"));
  topics_->setRange(0, 100);
  topics_->setToolTip(topicsHint);
  const QString randomHint =
      QStringLiteral("Choosing between highly prioritized vs. highly randomized sequence of learning");
  auto* randomLabel = new QLabel(QStringLiteral("&Randomization"), this);
  randomLabel->setToolTip(randomHint);
  randomization_ = new QSlider(Qt::Horizontal, this);
  randomization_->setObjectName(QStringLiteral("RandomizationBar"));
  randomization_->setRange(0, 100);
  randomization_->setToolTip(randomHint);
  randomLabel->setBuddy(randomization_);
  top->addWidget(topicsLabel, 0, 0);
  top->addWidget(topics_, 0, 1, 1, 3);
  top->addWidget(randomLabel, 1, 0);
  auto* prioritized = new QLabel(QStringLiteral("Prioritized"), this);
  prioritized->setObjectName(QStringLiteral("Label3"));
  prioritized->setToolTip(randomHint);
  top->addWidget(prioritized, 1, 1);
  top->addWidget(randomization_, 1, 2);
  auto* randomized = new QLabel(QStringLiteral("Randomized"), this);
  randomized->setObjectName(QStringLiteral("RandomizedLabel"));
  randomized->setToolTip(randomHint);
  top->addWidget(randomized, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sortNow);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons, 2, 0, 1, 4);
  layout->addLayout(top);
  yLabel_ = new QLabel(this);
  yLabel_->setObjectName(QStringLiteral("YLabel"));
  layout->addWidget(yLabel_);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("TabSet1"));
  tabs_->addTab(QStringLiteral("Sorting criteria"));
  tabs_->addTab(QStringLiteral("Current sorting"));
  // Has to come after the slider and the tab bar, which are dereferenced here, although the tabs
  // are laid out below the graph.
  graph_ = new TSortGraph(db_, *randomization_, *tabs_, this);
  graph_->setObjectName(QStringLiteral("PaintBox1"));
  layout->addWidget(graph_, 1);
  xLabel_ = new QLabel(this);
  xLabel_->setObjectName(QStringLiteral("XLabel"));
  xLabel_->setAlignment(Qt::AlignRight);
  layout->addWidget(xLabel_);
  layout->addWidget(tabs_);

  const TCollectionOptions& o = CollectionOptions();
  randomization_->setValue(RandomizationToPosition(o.zSorting));
  // Brings a stored value outside the slider's range to the nearest end: 250 becomes 100 and -3
  // becomes 0.
  const double t = o.tSorting > 100 ? 100 : (o.tSorting >= 0 ? o.tSorting : 0);
  topics_->setValue(static_cast<int>(RoundHalfEven(t)));
  ApplyCaptions();

  // Opened in the middle of the screen rather than over the window it was called from.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());

  connect(tabs_, &QTabBar::currentChanged, this, [this] { ApplyCaptions(); });
  // The second tab draws the queue, which moving the slider does not reorder, so only the first
  // tab needs repainting.
  connect(randomization_, &QSlider::valueChanged, this, [this] {
    if (tabs_->currentIndex() == 0) graph_->update();
  });
  connect(sortNow, &QPushButton::clicked, this, [this] { SortNow(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Cancel stores nothing, but it does not take back what an earlier Sort Now has stored.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Also requests the repaint, so it serves both a change of tab and a finished sort, after which
// the queue may have another length.
void TRepSortDlg::ApplyCaptions() {
  if (tabs_->currentIndex() == 0) {
    xLabel_->setText(QStringLiteral("Priority [0% .. 100%]"));
    yLabel_->setText(QStringLiteral("Probability of being placed at the top of the queue [0 .. max]"));
  } else {
    const TQueue* queue = db_.CollectionOpen() ? db_.OutstandingQueue() : nullptr;
    xLabel_->setText(QStringLiteral("Position in the queue [1 .. %1]").arg(queue ? queue->Count() : 0));
    yLabel_->setText(QStringLiteral("Priority [0% .. 100%]"));
  }
  graph_->update();
}

void TRepSortDlg::StoreSettings() {
  TCollectionOptions& o = CollectionOptions();
  // The option holds the exponent, not the slider position; the constructor makes the reverse
  // conversion.
  o.zSorting = PositionToRandomization(randomization_->value());
  o.tSorting = topics_->value();
  // The collection keeps them from now on, not only from its next close.
  if (db_.CollectionOpen()) {
    TStoreOperation operation;
    db_.WriteCollectionOptions();
  }
}

void TRepSortDlg::SortNow() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  {
    // The settings and the sorted queue are stored together.
    TStoreOperation operation;
    StoreSettings();
    // The sort takes its criteria from the options, so StoreSettings must run first. With no
    // collection open the settings change in memory only.
    if (db_.CollectionOpen()) SortOutstanding(db_, true, CollectionOptions().zSorting, CollectionOptions().tSorting);
  }
  QApplication::restoreOverrideCursor();
  // The callback is optional, and calling an empty std::function would throw.
  if (openOutstandingBrowser) openOutstandingBrowser();
  ApplyCaptions();
  // Brings the dialog back to the front in case the callback has opened a window over it.
  raise();
  activateWindow();
}

void TRepSortDlg::accept() {
  StoreSettings();
  QDialog::accept();
}

}  // namespace qv
