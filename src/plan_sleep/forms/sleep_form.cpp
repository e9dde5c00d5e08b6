/*
 * Shows recorded sleep as a scrolling chart, one row per day and 24 hours across, with a second
 * page for the distribution of block lengths, and lets the user add, mark and delete blocks. The
 * blocks live in the shared state behind Timeline() and the circadian estimates in
 * CircadianData(); the form keeps just the view: top day, selection and a half-finished addition.
 * Mouse events in the paint boxes become a day and an hour, which the form resolves to a block,
 * and painting runs the same geometry the other way. Layout must have set that geometry before
 * rows or pages are computed. Replacing the timeline or closing goes through SaveIfModified first,
 * which can stop either.
 */
#include "plan_sleep/forms/sleep_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/forms/qt_text.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "plan_sleep/activity_timeline.h"
#include "plan_sleep/circadian.h"
#include "plan_sleep/timeline_standalone.h"
#include "plan_sleep/use_time.h"
#include "platform/program_folder.h"
#include "foundation/file_choosing.h"

namespace qv {

namespace {

// Offset of the chart inside its paint box. Hit tests, coordinate conversions and painting all
// share it, so the hour labels above and the margin at the left depend on both values.
constexpr int kLeft = 20;
constexpr int kTop = 15;

std::string DayDate(int day, const char* format) {
  return FormatDateTime(format, TimelineTimeToDateTime(static_cast<double>(day)));
}

// The file name of a path, without its folder.
std::string NameOfFile(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The paint boxes of the two pages.
class TSleepLog final : public QWidget {
 public:
  // Mouse tracking makes move events arrive without a pressed button, which the log page needs for
  // its status text and Trace. The distribution page ignores the mouse.
  TSleepLog(TSleepForm& form, bool distribution) : QWidget(&form), form_(form), distribution_(distribution) {
    setMouseTracking(!distribution);
    setMinimumSize(300, 200);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (distribution_) form_.PaintDistribution(painter);
    else form_.PaintLog(painter);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (distribution_) return;
    const QPoint p = e->position().toPoint();
    // The bounds are inclusive, so a press on the right border counts as hour 24, which is the
    // same timeline time as midnight of the next day.
    if (p.x() < kLeft || p.x() > kLeft + form_.chartWidth_ || p.y() < kTop || p.y() > kTop + form_.chartHeight_) return;
    // The press is handled before the menu opens, because the menu's aboutToShow handler reads the
    // selection to set its ticks.
    form_.PressAt(p.x(), p.y());
    if (e->button() == Qt::RightButton) form_.popup_->popup(e->globalPosition().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (distribution_) return;
    const QPoint p = e->position().toPoint();
    if (p.x() < kLeft || p.x() > kLeft + form_.chartWidth_ || p.y() < kTop || p.y() > kTop + form_.chartHeight_) return;
    const int day = form_.DayAtY(p.y());
    const double hour = form_.HourAtX(p.x());
    // A timeline time is the day number plus the fraction of the day: 18:00 on day 10 is 10.75. A
    // returned day of 0 means that no block lies there.
    const TBlockRef block = BlockAt(day + hour / 24);
    std::string text = HoursToTimeText(hour) + " on " + DayDate(day, "mmm d, yyyy, ddd");
    if (block.day) {
      // Block references count days and blocks from 1, the vectors from 0, hence the two
      // subtractions. The same conversion recurs wherever a selected block is read.
      const TTimeBlock& b = Timeline().Timeline[static_cast<std::size_t>(block.day - 1)][static_cast<std::size_t>(block.index - 1)];
      text += " (length=" + HoursToTimeTextEx(false, (static_cast<double>(b.End) - b.Start) * 24) + ")";
      if (form_.trace_->isChecked()) {
        form_.traced_ = true;
        form_.Select(block);
      }
    }
    form_.status_->setText(ToQString(text));
  }

 private:
  TSleepForm& form_;
  bool distribution_;
};

TSleepForm::TSleepForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SleepForm");
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle("Repetition timeline");
  // Both pickers are members so that a caller can replace them. OpenFile and SaveFileAs take an
  // empty path, or an empty function, as a cancelled choice.
  chooseOpenFile = [](const std::string& folder, const std::string& name) {
    return ChooseRequestedFile(TFileRequest{folder, name, fkBinary, true, false, "Open", "Time block file|*.tim"});
  };
  chooseSaveFile = [](const std::string& folder, const std::string& name) {
    return ChooseRequestedFile(TFileRequest{folder, name, fkBinary, false, false, "", "*.tim|*.tim"});
  };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QMenuBar(this);
  layout->setMenuBar(bar);
  menuBar_ = bar;
  // The menu bar keeps the keyboard after its menus were used from it, with the last menu's
  // title still highlighted; Esc there closes the window as anywhere else.
  bar->installEventFilter(this);
  QMenu* file = bar->addMenu("&File");
  // Returns the action so that the caller can name it or narrow its shortcut context. An empty key
  // leaves the action without a shortcut.
  auto add = [this](QMenu* menu, const char* caption, const char* hint, const char* key, std::function<void()> action) {
    QAction* a = menu->addAction(caption);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    if (key && *key) a->setShortcut(QKeySequence(key));
    // The pop-up menu shows every item's key, whatever the desktop's habit for such menus.
    a->setShortcutVisibleInContextMenu(true);
    connect(a, &QAction::triggered, this, action);
    return a;
  };
  add(file, "New", "Create new sleep data file", "", [this] { NewFile(); })->setObjectName("New1");
  add(file, "Open", "Open a sleep data file", "Ctrl+O", [this] { OpenFile(); })->setObjectName("Open1");
  add(file, "Save", "Save the currently opened data file", "Ctrl+S", [this] { SaveFile(); })->setObjectName("Save1");
  add(file, "Save As", "Save the current sleep data file under a new name", "", [this] { SaveFileAs(); })->setObjectName("SaveAs1");
  QMenu* edit = bar->addMenu("&Edit");
  add(edit, "Go to day", "Go to a selected day in the sleep log", "Ctrl+G", [this] { GoToDay(); })->setObjectName("Goto1");

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  auto* logPage = new QWidget;
  auto* logLayout = new QVBoxLayout(logPage);
  logLayout->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QToolBar(logPage);
  auto tool = [this, toolbar](const char* name, const char* text, const char* hint, std::function<void()> action) {
    QAction* a = toolbar->addAction(text);
    a->setObjectName(name);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, action);
    return a;
  };
  tool("OpenDataBtn", "Open", "Open a new timeline file", [this] { OpenFile(); });
  tool("SaveDataBtn", "Save", "Save the current timeline file", [this] { SaveFile(); });
  tool("GoToBtn", "Go to", "Go to a given day in the log", [this] { GoToDay(); });
  tool("Approximations", "Recompute", "Re-compute circadian approximations on current data", [this] { Recompute(); });
  // The button's own checked state is the setting; the click just asks for a repaint, and PaintLog
  // reads the state through PanelShown.
  info_ = tool("InfoButton", "Info", "Show time block data", [this] { log_->update(); });
  info_->setCheckable(true);
  // The panel a trace showed goes with Trace; turned on again, Trace shows it once the mouse
  // is over a block.
  trace_ = tool("TraceButton", "Trace", "Trace mouse with block selections", [this] {
    traced_ = false;
    log_->update();
  });
  trace_->setCheckable(true);
  tool("EMailButton", "Mail", "Mail file to Quelvaron R&D for research purposes", [] {
    MessageBoxes().MsgDialogInformation("This is not a sleep timeline. We are only interested in sleep research data");
  });
  logLayout->addWidget(toolbar);
  auto* row = new QHBoxLayout;
  log_ = new TSleepLog(*this, false);
  log_->setObjectName("PaintBox1");
  scroll_ = new QScrollBar(Qt::Vertical, logPage);
  scroll_->setObjectName("ScrollBar1");
  scroll_->setPageStep(28);
  // Receives the user's scrolling as well as the values set by SetTopDay, so topDay_ follows the
  // bar whenever its value changes.
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
    topDay_ = value;
    log_->update();
  });
  row->addWidget(log_, 1);
  row->addWidget(scroll_);
  logLayout->addLayout(row, 1);
  status_ = new QLabel(logPage);
  logLayout->addWidget(status_);
  pages_->addTab(logPage, "Timeline");
  distribution_ = new TSleepLog(*this, true);
  distribution_->setObjectName("DistributionPaintBox");
  pages_->addTab(distribution_, "Distribution");
  // Connected after both pages were added: adding the first page already changes the current
  // index, and at that moment distribution_ does not exist yet. A modified timeline is recomputed
  // on a page change, so the estimates follow edits without a press on Recompute.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int) {
    if (Timeline().TimelineModified) Recompute();
    distribution_->update();
  });
  layout->addWidget(pages_);

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  // Ctrl+G is also the Edit menu's Go to day, which answers it in the window; the pop-up's
  // item shows the key and takes it only while the pop-up itself has the keyboard, so the
  // two never compete for it.
  QAction* goTo = add(popup_, "Go to", "Go to a selected day in the sleep log", "Ctrl+G", [this] { GoToDay(); });
  goTo->setObjectName("MIGoToDay");
  goTo->setShortcutContext(Qt::WidgetShortcut);
  QAction* del = add(popup_, "Delete", "", "Del", [this] { DeleteSelected(); });
  del->setObjectName("MIDeleteBlock");
  // Adding the action to the form as well makes its key work while the pop-up is closed. Next and
  // Previous are added for the same reason.
  addAction(del);
  QAction* next = add(popup_, "Next", "", "Tab", [this] {
    Select(NextBlock(selected_));
    ScrollToSelection();
  });
  next->setObjectName("MINext");
  addAction(next);
  QAction* previous = add(popup_, "Previous", "", "Shift+Tab", [this] {
    Select(PreviousBlock(selected_));
    ScrollToSelection();
  });
  previous->setObjectName("MIPrevious");
  addAction(previous);
  forced_ = add(popup_, "Forced awakening", "Determine if the sleep block was interrupted (e.g. with an alarm clock)", "",
                [this] { ToggleMark(true); });
  forced_->setObjectName("MIForcedAwakening");
  forced_->setCheckable(true);
  delayed_ = add(popup_, "Delayed retirement", "", "", [this] { ToggleMark(false); });
  delayed_->setObjectName("MIDelayedRetirement");
  delayed_->setCheckable(true);
  // Esc closes the window through the dialog's own key handling; the item shows the key.
  QAction* close = add(popup_, "Close", "", "Esc", [this] { reject(); });
  close->setObjectName("Close1");
  close->setShortcutContext(Qt::WidgetShortcut);
  // A mark of 0 is the ticked state. Qt flips a checkable item on every click, even when the
  // question in ToggleMark is then answered with No, so the ticks are taken from the block again
  // at each opening. setChecked does not emit triggered, so no question appears here.
  connect(popup_, &QMenu::aboutToShow, this, [this] {
    const bool has = selected_.day != 0;
    forced_->setEnabled(has);
    delayed_->setEnabled(has);
    if (has) {
      const TTimeBlock& b = Timeline().Timeline[static_cast<std::size_t>(selected_.day - 1)][static_cast<std::size_t>(selected_.index - 1)];
      forced_->setChecked(b.AwakeningMark == 0);
      delayed_->setChecked(b.RetirementMark == 0);
    }
  });

  // Runs between the two presses that add a block, and flips the colour of the start mark ten
  // times a second.
  adding_ = new QTimer(this);
  adding_->setInterval(100);
  connect(adding_, &QTimer::timeout, this, [this] {
    blink_ = !blink_;
    log_->update();
  });
  resize(900, 640);
  // The sleep-log program restores the window it left.
  if (SleepLogMode()) {
    // A stored size of zero leaves the default size set above, and a maximized window keeps that
    // default as its normal size.
    const TSleepLogSettings& stored = SleepLogSettings();
    if (stored.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    else if (stored.width > 0 && stored.height > 0) resize(stored.width, stored.height);
  }
}

// Reserves room at the right for the widest day label, then fits whole rows into the height. With
// a 600 pixel chart and text 10 pixels high, 600 / 14 gives 42 rows and 600 / 42 a row height of
// 14. The lower bounds of 1 keep later divisions by the row height valid. PaintLog calls this
// again, so that drawing follows the paint box's present size.
void TSleepForm::Layout() {
  const QFontMetrics metrics(QFont("Arial", 6));
  const int sampleWidth = metrics.horizontalAdvance("3333. MMM 33, 2003; 00:00-22:33; 22:22-23:33; 88%");
  const int textHeight = metrics.height();
  chartWidth_ = std::max(200, log_->width() - sampleWidth - 40);
  chartHeight_ = std::max(100, log_->height() - 40);
  rowsPerPage_ = std::clamp(chartHeight_ / (textHeight + 4), 1, 255);
  rowHeight_ = std::clamp(chartHeight_ / rowsPerPage_, 1, 255);
}

void TSleepForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Layout();
}

// Starts each showing from a clean view: no selection, no panel, no pending addition. Layout comes
// first because ShowLastPage needs the rows per page.
void TSleepForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Layout();
  selected_ = {};
  info_->setChecked(false);
  trace_->setChecked(false);
  traced_ = false;
  CancelAdding();
  SetScrollRange();
  // Zero stands for "no day chosen yet". It is set after SetScrollRange, since a changed range can
  // move the bar, whose handler writes topDay_. A restored day is above zero and so skips the last
  // page.
  topDay_ = 0;
  if (SleepLogMode() && SleepLogSettings().topDay > 0)
    SetTopDay(std::max(SleepLogSettings().topDay, Timeline().FirstDay));
  if (topDay_ == 0) ShowLastPage();
}

// With 14 pixel rows, offset 0 gives 0.501, rounded to 1, which is topDay_; offset 13 gives 1.43,
// still 1; offset 14 gives 1.501, rounded to 2, the next day. The extra 0.001 is harmless to the
// last pixel of a row because Layout limits rows to 255 pixels.
int TSleepForm::DayAtY(int y) const {
  return topDay_ - 1 + static_cast<int>(std::lround((y - kTop) / static_cast<double>(rowHeight_) + 0.501));
}

double TSleepForm::HourAtX(int x) const { return (x - kLeft) / static_cast<double>(chartWidth_) * 24; }

// The inverse of HourAtX, after normalizing the hour: on a chart 480 pixels wide, 6:00 is 120
// pixels from the left border, so x is 140.
int TSleepForm::XOfHour(double hour) const {
  hour = NormalizeHours(hour);
  return kLeft + static_cast<int>(std::lround(hour / 24 * chartWidth_));
}

// The bar's values are day numbers, not offsets. The upper end is never below the lower one, so an
// empty timeline starting at day 8000 gives the range 8000 to 8000.
void TSleepForm::SetScrollRange() {
  const int first = std::max(1, Timeline().FirstDay);
  const int last = std::max(first, static_cast<int>(Timeline().Timeline.size()));
  scroll_->setRange(first, last);
}

// The bar bounds the value to its range, so the range must be up to date before this is called. If
// the bar's value changes, its handler writes the bounded day back into topDay_.
void TSleepForm::SetTopDay(int day) {
  topDay_ = day;
  scroll_->setValue(day);
  log_->update();
}

// Leaves three empty rows below the last day: with 100 days and 42 rows the top day is 100 - 42 +
// 4 = 62, and the rows run to day 103.
void TSleepForm::ShowLastPage() {
  const int days = static_cast<int>(Timeline().Timeline.size());
  SetTopDay(std::max({days - rowsPerPage_ + 4, 1, Timeline().FirstDay}));
}

void TSleepForm::Select(TBlockRef block) {
  selected_ = block;
  log_->update();
}

// Moves the view just far enough. With top day 62 and 42 rows, day 110 lies below the page and the
// top becomes 70; the rows then end at 111, so the part of a block running past midnight still has
// its row. A day above the page becomes the first row.
void TSleepForm::ScrollToSelection() {
  if (selected_.day == 0) return;
  if (selected_.day >= topDay_ + rowsPerPage_) SetTopDay(selected_.day - rowsPerPage_ + 2);
  else if (selected_.day < topDay_) SetTopDay(selected_.day);
}

void TSleepForm::CancelAdding() {
  if (!addingOn_) return;
  addingOn_ = false;
  adding_->stop();
  unsetCursor();
  log_->update();
}

// A press on a block selects it and leaves a pending addition as it is. On an empty place the
// first press records the start, and the second adds a block between the two times.
void TSleepForm::PressAt(int x, int y) {
  const int day = DayAtY(y);
  const double t = day + HourAtX(x) / 24;
  const TBlockRef block = BlockAt(t);
  if (block.day != 0) {
    Select(block);
    return;
  }
  if (!addingOn_) {
    addingOn_ = true;
    // The time is kept for the new block, the pixel and the day for the blinking mark, so the user
    // may scroll before the second press.
    addingStart_ = t;
    addingX_ = x;
    addingDay_ = day;
    setCursor(Qt::IBeamCursor);
    adding_->start();
    return;
  }
  // Adding mode ends whether or not the block is accepted. The scroll range is set again because
  // an accepted block can lie beyond the former last day.
  const TAddBlockResult result = AddManualBlock(addingStart_, t);
  addingOn_ = false;
  adding_->stop();
  unsetCursor();
  if (result == TAddBlockResult::Refused) QApplication::beep();
  SetScrollRange();
  log_->update();
}

void TSleepForm::Recompute() {
  ComputeCircadianData();
  log_->update();
  distribution_->update();
}

// Trace needs all three conditions: the button down, a block met by the mouse since it was
// pressed, and a block still selected.
bool TSleepForm::PanelShown() const {
  return info_->isChecked() || (trace_->isChecked() && traced_ && selected_.day != 0);
}

std::vector<std::string> TSleepForm::BlockDataLines() const {
  if (selected_.day == 0) return {};
  const TTimeBlock& b = Timeline().Timeline[static_cast<std::size_t>(selected_.day - 1)][static_cast<std::size_t>(selected_.index - 1)];
  // Start and End are in days, so differences and fractions are multiplied by 24. A block from
  // 7002.9375 to 7003.25 starts at 22:30, ends at 6:00 and lasts 0.3125 * 24 = 7.5 hours.
  const double length = (static_cast<double>(b.End) - b.Start) * 24;
  std::vector<std::string> lines = {
      "BLOCK DATA",
      "Day=" + std::to_string(selected_.day - Timeline().FirstDay + 1),
      "Date=" + DayDate(selected_.day, "mmm d, yyyy, ddd"),
      "Block=[" + HoursToTimeText((b.Start - std::floor(b.Start)) * 24) + " - " + HoursToTimeText((b.End - std::floor(b.End)) * 24) + "]",
      "Length=" + HoursToTimeTextEx(false, length),
      ""};
  double r0 = 0, w0 = 0, r1 = 0, w1 = 0;
  GetOptimumHours(static_cast<std::uint16_t>(selected_.day), r0, w0);
  GetOptimumHours(static_cast<std::uint16_t>(selected_.day + 1), r1, w1);
  // A negative hour means that there is no estimate. It is tested before the hours are normalized,
  // and the panel then ends with the block's own data.
  if (r0 < 0 || w0 < 0 || r1 < 0 || w1 < 0) return lines;
  // The optimum hours are Info's; a panel shown by Trace alone gives the day's shift only.
  if (info_->isChecked()) {
    // Waking at 7:00 after retiring at 23:00 gives a difference of -16, which is why it goes
    // through NormalizeHours. Tomorrow's length is shown only if it differs by more than 1/720
    // hour, that is 5 seconds.
    const double today = NormalizeHours(w0 - r0);
    const double tomorrow = NormalizeHours(w1 - r1);
    lines.push_back("OPTIMUM HOURS");
    lines.push_back("Today=[" + HoursToTimeText(NormalizeHours(r0)) + " - " + HoursToTimeText(NormalizeHours(w0)) + "]");
    lines.push_back("Tomorrow=[" + HoursToTimeText(NormalizeHours(r1)) + " - " + HoursToTimeText(NormalizeHours(w1)) + "]");
    lines.push_back("Sleep length=" + HoursToTimeTextEx(false, today) +
                    (std::fabs(tomorrow - today) > 1.0 / 720 ? " -> " + HoursToTimeTextEx(false, tomorrow) : std::string()));
  }
  if (selected_.day <= static_cast<int>(CircadianData().size()))
    lines.push_back("Shift=" + FormatFloat("0.###", CircadianData()[static_cast<std::size_t>(selected_.day - 1)].Shift));
  return lines;
}

// Draws from back to front: background and hour grid, then for each row its label, blocks and
// optimum curves, and at last the data panel and the start mark of a pending addition.
void TSleepForm::PaintLog(QPainter& painter) {
  Layout();
  painter.fillRect(log_->rect(), palette().button());
  painter.fillRect(kLeft, kTop, chartWidth_, chartHeight_, Qt::white);
  painter.setPen(Qt::blue);
  painter.drawRect(kLeft, kTop, chartWidth_, chartHeight_);
  painter.setFont(QFont("Arial", 7));
  const QColor moneyGreen(0xC0, 0xDC, 0xC0);
  for (int h = 0; h <= 24; ++h) {
    // The position is computed directly instead of by XOfHour, so 24 keeps its place at the right
    // border without being normalized.
    const int x = kLeft + static_cast<int>(std::lround(h / 24.0 * chartWidth_));
    painter.setPen(Qt::black);
    painter.drawText(QRect(x - 10, 0, 20, kTop - 2), Qt::AlignCenter, QString::number(h));
    if (h >= 1) {
      painter.setPen(moneyGreen);
      painter.drawLine(x, 16, x, chartHeight_ + 14);
    }
  }
  painter.setFont(QFont("Arial", 6));
  const TSleepData& timeline = Timeline().Timeline;
  const int last = static_cast<int>(timeline.size());
  QPoint previousWake, previousRetire;
  bool hasWake = false, hasRetire = false;
  // Painting can change the selection here: with Info on and nothing selected, the first block of
  // the top day is taken. This must come before PanelShown and the rows, so that the panel and the
  // highlight appear in the same repaint.
  if (info_->isChecked() && selected_.day == 0 && topDay_ >= 1 && topDay_ <= last &&
      !timeline[static_cast<std::size_t>(topDay_ - 1)].empty())
    selected_ = {topDay_, 1};
  const bool panel = PanelShown();
  for (int i = 0; i < rowsPerPage_; ++i) {
    const int d = topDay_ + i;
    const int top = i * rowHeight_ + kTop;
    // The day labels and the data panel use the same space right of the chart, so the labels give
    // way to the panel.
    if (!panel && d >= 1) {
      const std::string side = std::to_string(d) + ". " + DayDate(d, "mmm dd, yyyy, ddd") + ": " +
                               FormatFloat("0.#", GetUseTime(static_cast<std::uint16_t>(d))) + " min.";
      painter.setPen(Qt::black);
      painter.drawText(chartWidth_ + 35, top + 2 + painter.fontMetrics().ascent(), ToQString(side));
    }
    painter.setPen(Qt::gray);
    painter.drawLine(kLeft, top + rowHeight_, chartWidth_ + kLeft, top + rowHeight_);
    if (d >= 1 && d <= last) {
      const TSleepDay& blocks = timeline[static_cast<std::size_t>(d - 1)];
      for (std::size_t k = 0; k < blocks.size(); ++k) {
        const TTimeBlock& b = blocks[k];
        const bool selected = selected_ == TBlockRef{d, static_cast<int>(k) + 1};
        // The selection colour hides the marks. Otherwise gray stands for both marks at 0, cyan
        // for the awakening mark alone, green for the retirement mark alone and blue for neither.
        QColor fill = Qt::blue;
        if (selected) fill = Qt::yellow;
        else if (b.AwakeningMark == 0 && b.RetirementMark == 0) fill = Qt::lightGray;
        else if (b.AwakeningMark == 0) fill = Qt::cyan;
        else if (b.RetirementMark == 0) fill = Qt::green;
        painter.setPen(QPen(selected ? Qt::red : Qt::black, 2));
        painter.setBrush(fill);
        const int x1 = XOfHour((b.Start - std::floor(b.Start)) * 24);
        const int x2 = XOfHour((b.End - std::floor(b.End)) * 24);
        // A block that passes midnight is drawn in two parts: 22:30 to 6:00 runs to the right
        // border of its own row, then from the left border to 6:00 in the row below. On the last
        // row the second part is left out, as it would fall under the chart.
        const bool pastMidnight = std::floor(b.End) > std::floor(b.Start);
        if (!pastMidnight && x2 >= x1) {
          painter.drawRect(x1, top, std::max(1, x2 - x1), rowHeight_);
        } else {
          painter.drawRect(x1, top, kLeft + chartWidth_ - x1, rowHeight_);
          if (i + 1 < rowsPerPage_) painter.drawRect(kLeft, top + rowHeight_, x2 - kLeft, rowHeight_);
        }
      }
    }
    // There is no upper limit on the day, so rows after the last recorded day get points too when
    // GetOptimumHours supplies hours. The starting values of -1 make the curve skip a day
    // otherwise.
    if (!CircadianData().empty() && d >= 1) {
      double retire = -1, wake = -1;
      GetOptimumHours(static_cast<std::uint16_t>(d), retire, wake);
      const int y = top + static_cast<int>(std::lround(rowHeight_ * 0.5001));
      auto curve = [&](double hour, QPoint& previous, bool& has, QColor colour) {
        if (hour < 0) return;
        const QPoint point(XOfHour(hour), y);
        painter.setPen(QPen(colour, 3));
        // Points are joined only when less than half the chart apart. From 23:50 to 0:10 on a 480
        // pixel chart x goes from 497 to 23, and a line would cross the whole chart, so a single
        // point is drawn. A day without an estimate leaves the previous point, and the next one
        // joins to it.
        if (has && std::abs(point.x() - previous.x()) < chartWidth_ / 2) painter.drawLine(previous, point);
        else painter.drawPoint(point);
        previous = point;
        has = true;
      };
      curve(wake, previousWake, hasWake, QColor(0x80, 0, 0));
      curve(retire, previousRetire, hasRetire, Qt::red);
    }
  }
  if (panel) {
    painter.setPen(Qt::black);
    const std::vector<std::string> lines = BlockDataLines();
    for (std::size_t line = 0; line < lines.size(); ++line)
      painter.drawText(chartWidth_ + 30, kTop + static_cast<int>(line) * rowHeight_ + painter.fontMetrics().ascent(),
                       ToQString(lines[line]));
  }
  if (addingOn_ && addingDay_ >= topDay_ && addingDay_ < topDay_ + rowsPerPage_) {
    const int top = (addingDay_ - topDay_) * rowHeight_ + kTop;
    painter.setPen(QPen(blink_ ? Qt::blue : Qt::white, 2));
    painter.drawLine(addingX_, top + 1, addingX_, top + rowHeight_ - 1);
  }
}

void TSleepForm::PaintDistribution(QPainter& painter) {
  const QRect area = distribution_->rect().adjusted(50, 20, -20, -40);
  painter.fillRect(distribution_->rect(), Qt::white);
  const std::array<int, 721> counts = BlockLengthCounts();
  // Entry 0 is left out of the maximum and of the curve. The minimum of 1 prevents a division by
  // zero when there are no blocks.
  const int top = std::max(1, *std::max_element(counts.begin() + 1, counts.end()));
  painter.setPen(Qt::black);
  painter.drawRect(area);
  for (int i = 0; i <= 24; ++i) {
    const int x = area.left() + area.width() * i / 24;
    painter.drawText(QRect(x - 15, area.bottom() + 2, 30, 14), Qt::AlignCenter, QString::number(i * 0.5, 'f', 1));
  }
  painter.drawText(QRect(area.left(), area.bottom() + 18, area.width(), 16), Qt::AlignCenter, "Length [min]");
  painter.drawText(QRect(0, area.top() - 18, 120, 16), Qt::AlignLeft, "No of blocks");
  painter.drawText(QRect(0, area.top(), 45, 14), Qt::AlignRight, QString::number(top));
  painter.drawText(QRect(0, area.bottom() - 14, 45, 14), Qt::AlignRight, "0");
  painter.setPen(QPen(Qt::blue, 1));
  QPoint previous;
  for (int m = 1; m <= 720; ++m) {
    // Minutes 1 to 720 span the width, so 360 falls in the middle. Pixel rows grow downwards, so
    // the height is subtracted from the bottom; the largest count reaches the top border.
    const QPoint point(area.left() + static_cast<int>(std::lround(m / 60.0 / 12 * area.width())),
                       area.bottom() - static_cast<int>(std::lround(counts[static_cast<std::size_t>(m)] / static_cast<double>(top) * area.height())));
    if (m > 1) painter.drawLine(previous, point);
    previous = point;
  }
}

// True means that the caller may go on, not that something was saved: an unmodified timeline, read
// access and the answer No give true as well. The sleep-log program asks first and Cancel gives
// false; elsewhere the changes are saved without a question.
bool TSleepForm::SaveIfModified() {
  if (!Timeline().TimelineModified || AccessMode() == amRead) return true;
  if (SleepLogMode()) {
    const int answer = AskYesNoCancel("Save sleep data\r\nFile=" + Timeline().SleepDataPath);
    if (answer == idCancel) return false;
    if (answer != idYes) return true;
  }
  SaveTimeline(Timeline().SleepDataPath);
  return true;
}

void TSleepForm::NewFile() {
  if (!SaveIfModified()) return;
  TTimelineState& state = Timeline();
  // The new file lies in the sleep folder, where Open and Save As look for timeline files
  // (a bare name would land in whatever folder the program was started from).
  MakeDirectory(SleepFolder(), false, false);
  state.SleepDataPath = JoinPath(SleepFolder(), "noname.tim");
  setWindowTitle("Sleep schedule [noname.tim]");
  state.Timeline.clear();
  CircadianData().clear();
  // Marked as modified although empty, so that the next SaveIfModified deals with the new file.
  // With no blocks, the scroll range shrinks to today alone.
  state.TimelineModified = true;
  state.FirstDay = TimelineDay(Now());
  selected_ = {};
  SetScrollRange();
  SetTopDay(state.FirstDay);
}

void TSleepForm::OpenFile() {
  if (!SaveIfModified()) return;
  MakeDirectory(SleepFolder(), false, false);
  const std::string path =
      chooseOpenFile ? chooseOpenFile(SleepFolder(), NameOfFile(Timeline().SleepDataPath)) : std::string();
  if (path.empty()) return;
  // A file that is gone, or a protected one the user keeps protected, is not loaded: the
  // window goes on with the timeline it shows, which keeps the file it belongs to.
  if (!OpenTimelineFile(path)) return;
  // The selection indexes the replaced timeline and could point outside the new one, so it is
  // dropped before anything is painted.
  selected_ = {};
  info_->setChecked(false);
  trace_->setChecked(false);
  traced_ = false;
  setWindowTitle(ScreenTextToQString("Sleep schedule [" + path + "]"));
  ComputeCircadianData();
  SetScrollRange();
  ShowLastPage();
}

// Writes even when nothing was modified and asks nothing, unlike SaveIfModified.
void TSleepForm::SaveFile() {
  if (AccessMode() == amRead) return;
  SaveTimeline(Timeline().SleepDataPath);
}

void TSleepForm::SaveFileAs() {
  MakeDirectory(SleepFolder(), false, false);
  // The name of the file open now is offered first.
  std::string path = chooseSaveFile ? chooseSaveFile(SleepFolder(), FileNameWithoutExtension(Timeline().SleepDataPath) + ".tim") : std::string();
  if (path.empty()) return;
  // The extension is forced before the existence test, so the overwrite question concerns the name
  // really written: "nap.txt" becomes "nap.tim".
  path = RemoveExtension(path) + ".tim";
  if (FileFound(path) && !ConfirmOverwrite(path)) return;
  SaveTimeline(path);
  setWindowTitle(ScreenTextToQString("Sleep schedule [" + path + "]"));
}

// Offers the date of the top row. A date before day 1 is ignored, and one before the first
// recorded day moves to that day.
void TSleepForm::GoToDay() {
  TDateTime date = TimelineTimeToDateTime(std::max(1, topDay_));
  if (!GetDate(date)) return;
  const int day = TimelineDay(date);
  if (day < 1) return;
  SetTopDay(std::max(day, Timeline().FirstDay));
}

void TSleepForm::DeleteSelected() {
  if (selected_.day == 0) return;
  const TTimeBlock& b = Timeline().Timeline[static_cast<std::size_t>(selected_.day - 1)][static_cast<std::size_t>(selected_.index - 1)];
  const std::string question = "Delete selected block?\r\nDate=" + DayDate(selected_.day, "mmm d, yyyy, ddd") +
                               "\r\nStart=" + HoursToTimeText((b.Start - std::floor(b.Start)) * 24);
  if (AskYesNoCancel(question) != idYes) return;
  DeleteBlock(selected_);
  // After the deletion the old index would name another block or none, so the selection is
  // cleared.
  selected_ = {};
  log_->update();
  distribution_->update();
}

// The question describes the state the block would get, the opposite of the present one, and the
// same negation is passed to the setter. Any answer but Yes leaves the mark alone.
void TSleepForm::ToggleMark(bool awakening) {
  if (selected_.day == 0) return;
  const TTimeBlock& b = Timeline().Timeline[static_cast<std::size_t>(selected_.day - 1)][static_cast<std::size_t>(selected_.index - 1)];
  const bool ticked = (awakening ? b.AwakeningMark : b.RetirementMark) == 0;
  const char* question = awakening ? (ticked ? "Mark the selected block as terminated naturally?"
                                             : "Mark the selected block as interrupted sleep?")
                                   : (ticked ? "Mark the selected block as initiated naturally?"
                                             : "Mark the selected block as forcefully delayed sleep?");
  const std::string details = "\r\nDate=" + DayDate(selected_.day, "mmm d, yyyy, ddd") + "\r\nStart=" +
                              HoursToTimeText((b.Start - std::floor(b.Start)) * 24);
  if (AskYesNoCancel(question + details) != idYes) return;
  if (awakening) SetAwakeningMark(selected_, !ticked);
  else SetRetirementMark(selected_, !ticked);
  log_->update();
}

// Esc, the Close item and the window's close button all end here, the last through QDialog's close
// handling. If SaveIfModified returns false the window stays open, but the view settings have
// already been stored. Width and height are kept only from a normal window, so a maximized or
// minimized one does not overwrite the last normal size.
void TSleepForm::reject() {
  if (addingOn_) {
    QApplication::beep();
    CancelAdding();
  }
  if (SleepLogMode()) {
    TSleepLogSettings& stored = SleepLogSettings();
    stored.maximized = isMaximized();
    if (!stored.maximized && !isMinimized()) {
      stored.width = width();
      stored.height = height();
    }
    stored.topDay = topDay_;
    SaveSleepLogSettings();
  }
  if (!SaveIfModified()) return;
  QDialog::reject();
}

bool TSleepForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == menuBar_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
    // Returning true consumes the key, so the menu bar does not handle it as well.
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

// Blocks until the dialog closes. The form lives on the stack, so its view state is gone
// afterwards, while the timeline remains in the shared state.
void ShowSleepSchedule(QWidget* parent) {
  TSleepForm form(parent);
  form.exec();
}

}  // namespace qv
