/*
 * Runs a simulation of the learning process one day at a time inside the event loop and shows its
 * progress as a chart and a row of figures. Start checks the input, resets the simulation and
 * simulates the first day; each step then posts the next one to the queue, so the window keeps
 * responding. The one-second timer refreshes the figures and also serves as the running flag: a
 * step that finds it inactive does nothing, which is how Stop works. Dialog and chart share one
 * simulation object, and the chart reads its points and scale directly while painting.
 */
#include "scheduling/forms/sim_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include "collection/database.h"
#include "foundation/dates.h"
#include "foundation/forms/qt_text.h"
#include "foundation/message_boxes.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "scheduling/graph.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

// ---- The chart -----------------------------------------------------------------------------------

TSimChart::TSimChart(TLearningSimulation& sim, QWidget* parent) : QWidget(parent), sim_(sim) {
  setObjectName("PaintBox1");
  setMinimumSize(910, 226);
}

void TSimChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  const int h = height();
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 255, 0));
  p.drawRect(0, 0, w - 1, h - 1);
  // Until the first Start there are no results to draw, only the green background.
  if (!started) return;
  // Keeps the division below valid while the scale is still 0.
  const double scale = std::max(sim_.Scale, 1);
  // Turns a value into a pixel row, leaving 3 pixels free at the top: with h = 226 and a scale of
  // 100, the value 100 lands on row 3 and 0 on row 226.
  auto row = [&](double value) { return h - static_cast<int>(RoundHalfEven((h - 3) / scale * value)); };
  // Grid lines come every 10 units, but only multiples of this step get a number. At a scale of
  // 150 these are 20, 40, 60; at 250 the step of 25 leaves 50, 100, 150 and so on.
  const int step = sim_.Scale < 30 ? 5 : sim_.Scale < 100 ? 10 : sim_.Scale < 200 ? 20 : 25;
  for (int a = 10; a <= sim_.Scale; a += 10) {
    if (a > h) break;
    const int y = row(a);
    p.setPen(QColor(255, 255, 0));
    p.drawLine(0, y, w, y);
    if (a % step == 0) {
      p.setPen(Qt::black);
      p.drawText(w - 30, y - 5 + QFontMetrics(p.font()).ascent(), QString::number(a));
    }
  }
  // Each point takes one pixel column and numbering starts at 1, so k is both the index and the x
  // position. Points beyond the width are left out.
  for (int k = 1; k <= kSimulationChartPoints && k <= sim_.PointCount && k < w; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // A nonzero mark is a year to print beside a vertical line. The line is drawn before the bar
    // of the same column, so the bar stays visible over it.
    if (sim_.YearMarks[i] != 0) {
      p.setPen(QColor(255, 255, 0));
      p.drawLine(k, 0, k, h);
      p.setPen(Qt::black);
      p.drawText(k + 3, 3 + QFontMetrics(p.font()).ascent(), QString::number(sim_.YearMarks[i]));
    }
    p.setPen(Qt::black);
    p.drawLine(k, h, k, row(sim_.ChartValues[i]));
  }
}

// ---- The dialog ----------------------------------------------------------------------------------

TSimDlg::TSimDlg(TDatabase& db, QWidget* parent) : QDialog(parent), db_(db), source_(db), sim_(source_) {
  setObjectName("SimDlg");
  setWindowTitle("Simulation of the learning process");
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] { ShowStatistics(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      "This dialog simulates the learning process over the next 15 years given the following input parameters:", this));
  auto* inputs = new QGridLayout;
  layout->addLayout(inputs);
  inputs->addWidget(new QLabel("Forgetting index:", this), 0, 0);
  fiBar_ = new QSlider(Qt::Horizontal, this);
  fiBar_->setObjectName("FIBar");
  fiBar_->setRange(3, 90);
  // The slider is not connected yet, so the label beside it gets its matching text by hand.
  fiBar_->setValue(10);
  inputs->addWidget(fiBar_, 0, 1);
  fiLabel_ = new QLabel("10%", this);
  fiLabel_->setObjectName("FILabel");
  inputs->addWidget(fiLabel_, 0, 2);
  inputs->addWidget(new QLabel("Planned repetitions per day:", this), 1, 0);
  repsEdit_ = new QLineEdit("200", this);
  repsEdit_->setObjectName("RepsPerDayEdit");
  inputs->addWidget(repsEdit_, 1, 1);
  auto* strategy = new QGroupBox("Strategy", this);
  auto* strategyLayout = new QVBoxLayout(strategy);
  onlyRepeat_ = new QRadioButton("Only repeat memorized", strategy);
  onlyRepeat_->setObjectName("OnlyRepeat");
  learnNew_ = new QRadioButton("Learn new items", strategy);
  learnNew_->setObjectName("LearnNew");
  learnNew_->setChecked(true);
  strategyLayout->addWidget(onlyRepeat_);
  strategyLayout->addWidget(learnNew_);
  inputs->addWidget(strategy, 0, 3, 2, 1);
  originalFI_ = new QCheckBox("Use the actual forgetting index", this);
  originalFI_->setObjectName("OriginalFI");
  inputs->addWidget(originalFI_, 2, 0, 1, 2);

  auto* results = new QGridLayout;
  layout->addLayout(results);
  // Each result column takes two grid columns, caption and value: column 2 fills grid columns 4
  // and 5.
  auto addResult = [this, results](int row, int column, const char* caption, const char* name) {
    results->addWidget(new QLabel(caption, this), row, column * 2);
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setMinimumWidth(120);
    results->addWidget(label, row, column * 2 + 1);
    return label;
  };
  dateLabel_ = addResult(0, 0, "Date", "DateLabel");
  dayLabel_ = addResult(1, 0, "Day", "DayLabel");
  memorized_ = addResult(2, 0, "Memorized:", "MemorizedItems");
  avgReps_ = addResult(0, 1, "Avg repetitions/day:", "AvgRepetitions");
  avgNew_ = addResult(1, 1, "Avg new items/day:", "AvgNewRepetitions");
  avgTime_ = addResult(2, 1, "Avg time/day:", "AvgTime");
  memory_ = addResult(0, 2, "Memory used:", "Memory");

  auto* above = new QHBoxLayout;
  hundredPercent_ = new QLabel("100%", this);
  hundredPercent_->setObjectName("HundredPercent");
  lastDate_ = new QLabel(this);
  lastDate_->setObjectName("LastDate");
  above->addWidget(hundredPercent_);
  above->addStretch();
  above->addWidget(lastDate_);
  layout->addLayout(above);
  chart_ = new TSimChart(sim_, this);
  layout->addWidget(chart_);
  auto* below = new QHBoxLayout;
  below->addWidget(new QLabel("Chart type:", this));
  chartType_ = new QLabel("New items memorized per day", this);
  chartType_->setObjectName("ChartType");
  below->addWidget(chartType_);
  below->addStretch();
  auto addButton = [this, below](const char* caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Otherwise Enter in the repetitions field would press one of these buttons.
    b->setAutoDefault(false);
    below->addWidget(b);
    return b;
  };
  connect(addButton("&Start", "Start"), &QPushButton::clicked, this, [this] { StartClick(); });
  connect(addButton("St&op", "Stop"), &QPushButton::clicked, this, [this] { StopClick(); });
  connect(addButton("&Resume", "Resume"), &QPushButton::clicked, this, [this] { ResumeClick(); });
  QPushButton* closeButton = addButton("&Close", "Close");
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
  layout->addLayout(below);

  // Goes straight into the simulation's settings without waiting for Start. The check box for the
  // actual forgetting index has no such handler and is read only at Start.
  connect(fiBar_, &QSlider::valueChanged, this, [this](int value) {
    sim_.Settings().ForgettingIndex = static_cast<std::uint8_t>(value);
    fiLabel_->setText(QString::number(value) + "%");
  });
  connect(onlyRepeat_, &QRadioButton::clicked, this, [this] {
    chartType_->setText("Number of items repeated");
    sim_.Settings().LearnNew = false;
    ShowScaleLabel();
  });
  connect(learnNew_, &QRadioButton::clicked, this, [this] {
    chartType_->setText("Number of new items memorized");
    sim_.Settings().LearnNew = true;
    ShowScaleLabel();
  });
  // Day 1 is today, hence the minus one here and in ShowStatistics.
  lastDate_->setText(ToQString("Last date: " + FormatDateTime("c", db_.DayToDate(db_.Today() + kSimulationDays - 1))));
  ShowScaleLabel();
  // Its designed size, in the middle of the screen: the main window that owns it is
  // hidden and gives no place of its own.
  resize(QSize(927, 652).expandedTo(minimumSizeHint()));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());
}

TSimDlg::~TSimDlg() {
  timer_.stop();
  sim_.FreeCalendar();
}

// The planned number comes from the simulation's settings, not from the edit field, so
// CheckPlannedRepetitions must have succeeded before this is called.
TSimulationSettings TSimDlg::CurrentSettings() const {
  TSimulationSettings s;
  s.ForgettingIndex = static_cast<std::uint8_t>(fiBar_->value());
  s.PlannedPerDay = sim_.Settings().PlannedPerDay;
  s.LearnNew = learnNew_->isChecked();
  s.OriginalFI = originalFI_->isChecked();
  return s;
}

bool TSimDlg::CheckPlannedRepetitions() {
  std::uint16_t planned = 0;
  if (ReadPlannedRepetitions(FromQString(repsEdit_->text()), planned)) {
    sim_.Settings().PlannedPerDay = planned;
    return true;
  }
  // A rejected entry leaves 100 in the settings while the field keeps its text for correction.
  // StartClick then returns before the reset, so the results so far remain.
  sim_.Settings().PlannedPerDay = 100;
  MessageBoxes().MsgDialogInformation("Wrong value of planned repetitions per day [5..500]");
  repsEdit_->setFocus();
  return false;
}

void TSimDlg::ShowScaleLabel() {
  hundredPercent_->setText(QString("100% is equivalent to %1 %2")
                               .arg(sim_.Scale)
                               .arg(learnNew_->isChecked() ? "new items" : "repetitions"));
}

// Called by the timer rather than after each simulated day, as many days can pass within a second.
// Start, Resume and the end of the run call it directly.
void TSimDlg::ShowStatistics() {
  memory_->setText(QString::number(AllocatedMemory() / 1024) + " KB");
  dayLabel_->setText(QString::number(sim_.SimDay));
  dateLabel_->setText(ToQString(FormatDateTime("c", db_.DayToDate(db_.Today() + sim_.SimDay - 1))));
  avgReps_->setText(ToQString(FixedPoint(sim_.AverageReps, 2)));
  avgNew_->setText(ToQString(FixedPoint(sim_.AverageNew, 2)));
  avgTime_->setText(ToQString(FixedPoint(sim_.AverageMinutes(), 1) + " min"));
  memorized_->setText(QString::number(sim_.Memorized));
}

void TSimDlg::StartClick() {
  if (!CheckPlannedRepetitions()) return;
  TSimulationSettings settings = CurrentSettings();
  sim_.Reset(settings, chart_->width());
  // Must be active before SimulateDay is called below, which returns at once when the timer is
  // stopped.
  timer_.start();
  chart_->started = true;
  ShowScaleLabel();
  ShowStatistics();
  chart_->update();
  SimulateDay();
}

// A step already in the queue still arrives, finds the timer inactive and posts no successor. The
// simulation keeps its state, so Resume goes on from the same day.
void TSimDlg::StopClick() { timer_.stop(); }

void TSimDlg::ResumeClick() {
  // Before the first Start there is no run to continue.
  if (!chart_->started) return;
  timer_.start();
  ShowStatistics();
  SimulateDay();
}

void TSimDlg::PostStep() {
  // Queued rather than called directly, so that clicks, repaints and the timer get their turn
  // between two days and the calls do not nest.
  QMetaObject::invokeMethod(this, [this] { SimulateDay(); }, Qt::QueuedConnection);
}

void TSimDlg::SimulateDay() {
  if (!timer_.isActive()) return;
  if (sim_.Finished()) {
    QApplication::restoreOverrideCursor();
    ShowStatistics();
    return;
  }
  // Remembered to tell whether this day completed a new chart point.
  const int points = sim_.PointCount;
  const bool goOn = sim_.SimulateDay();
  // The simulation raises this flag and the dialog clears it. A new scale changes the height of
  // every bar, so the whole chart is repainted.
  if (sim_.ScaleChanged) {
    sim_.ScaleChanged = false;
    ShowScaleLabel();
    chart_->update();
  } else if (sim_.PointCount != points) {
    // Repaints just the new column, one pixel to its left and 40 to its right, where a year number
    // may stand. For point 120 that is x = 119 to 160.
    chart_->update(QRect(sim_.PointCount, 0, 1, chart_->height()).adjusted(-1, 0, 40, 0));
  }
  // When the last day is done, the final figures are shown at once instead of at the next timer
  // tick.
  if (goOn && timer_.isActive()) PostStep();
  else if (sim_.Finished()) ShowStatistics();
}

}  // namespace qv
