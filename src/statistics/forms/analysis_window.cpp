/*
 * Builds and runs a window of eight notebook pages whose tab bars choose what is computed and
 * shown. A tab change leads to ShowAnalysisPage, or to ShowUseSeries for the daily series, which
 * fills graph_, graph3d_ or the grid and schedules a repaint. The five 2-D boxes are built on one
 * graph_ and the two 3-D boxes on one graph3d_, so these hold one page's data at a time and a page
 * change has to refill them. While filling_ is set, signals raised by the code's own changes to
 * tabs, cells and the combo box cause no refill and count as no edit. Typed matrix cells stay in
 * the grid, with pending_ naming their matrix, until CommitMatrixEdits puts them into the
 * optimization record. The first showing restores the saved place and tabs, and closing stores
 * them.
 */
#include "statistics/forms/analysis_window.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/dates.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "scheduling/forms/graph_box.h"
#include "scheduling/optimization_record.h"
#include "statistics/analysis.h"
#include "statistics/forms/graph3d_box.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

// The QPointer becomes null by itself when the window is destroyed, so Instance never returns a
// dangling pointer after a close.
QPointer<TAnalysisDlg>& OpenWindow() {
  static QPointer<TAnalysisDlg> window;
  return window;
}

// Tabs added here raise currentChanged, so callers connect their handlers only after the bar is
// made. An empty text list gives a bar without a current tab (index -1).
QTabBar* MakeTabBar(QWidget* parent, const char* name, const std::vector<std::string>& texts) {
  auto* bar = new QTabBar(parent);
  bar->setObjectName(name);
  bar->setExpanding(false);
  bar->setUsesScrollButtons(true);
  bar->setDrawBase(false);
  for (const std::string& t : texts) bar->addTab(ToQString(t));
  return bar;
}

// Only the first text carries the label, to keep the bar short: Numbered("Lapses: ", 0, 10) gives
// "Lapses: 0", "1" and so on to "10", eleven tabs.
std::vector<std::string> Numbered(const std::string& first, int from, int to) {
  std::vector<std::string> texts;
  for (int k = from; k <= to; ++k) texts.push_back(k == from ? first + IntToStr(k) : IntToStr(k));
  return texts;
}

// One tab for each of the twenty A-Factor categories, so tab index t stands for category t + 1
// wherever these bars are read.
std::vector<std::string> AFactorTexts(const std::string& first) {
  std::vector<std::string> texts;
  for (int c = 1; c <= 20; ++c) texts.push_back((c == 1 ? first : "") + FixedPoint(AFactorCategoryValue(c, 1), 1));
  return texts;
}

// A page: its tab sets on top, then its drawing surface.
QWidget* MakePage(std::initializer_list<QWidget*> bars, QWidget* surface) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  for (QWidget* bar : bars) {
    bar->setParent(page);
    layout->addWidget(bar);
  }
  surface->setParent(page);
  // The stretch of 1 gives the surface all the height that the tab bars leave.
  layout->addWidget(surface, 1);
  return page;
}

}  // namespace

TAnalysisDlg* TAnalysisDlg::Instance() { return OpenWindow().data(); }

// The build order matters: BuildPages creates the notebook and grid used below, and BuildBottom
// appends its panel to the layout under the notebook. The size set at the end is only a start,
// since the first showing restores a saved placement.
TAnalysisDlg::TAnalysisDlg(TDatabase& db, QWidget* parent) : QWidget(parent, Qt::Window), db_(db), pending_(kNoMatrixEdit) {
  setProperty(kHelpContextProperty, 5);
  setObjectName("AnalysisDlg");
  setWindowTitle("Analysis");
  setAttribute(Qt::WA_DeleteOnClose);
  // A widget with the Qt::Window flag does not inherit its parent's font, so it is copied. This
  // comes before BuildPages, which takes the point size of two tab bars from it.
  if (parent) setFont(parent->font());
  OpenWindow() = this;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  BuildPages();
  layout->addWidget(notebook_, 1);
  BuildBottom();
  BuildMenu();
  // The matrices' twenty columns show their numbers ("2.48", "3.5m", cases up to
  // "65535") whole: the grid is never narrower than that, whatever size the window is
  // given or restored at; on a screen too small for it the grid's letters are smaller.
  const auto needed = [this](const QFont& font) {
    // Width for twenty columns, each the widest sample plus 10 pixels, and for the row header and
    // the frame. With a widest sample of 35 pixels the columns alone need 20 * 45 = 900.
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const char* sample : {"0.00", "00.0", "3.5m", "65535"})
      widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(sample)));
    return 20 * (widest + 10) + metrics.horizontalAdvance(QStringLiteral("000")) + 12 + 2 * grid_->frameWidth();
  };
  // 4096 stands in when there is no primary screen; otherwise 40 pixels of the available width are
  // left free.
  int room = 4096;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) room = screen->availableGeometry().width() - 40;
  QFont font = grid_->font();
  while (needed(font) > room && font.pointSizeF() > 6) font.setPointSizeF(font.pointSizeF() - 0.5);
  grid_->setFont(font);
  // The loop above can stop at the smallest letters while the columns still want more than the
  // screen has, so the width is capped at room here.
  const int gridWidth = std::min(needed(font), room);
  grid_->setMinimumWidth(gridWidth);
  resize(std::max(760, gridWidth + 30), 560);
}

TAnalysisDlg::~TAnalysisDlg() {
  // The pointer is cleared before the base destructors run, so that Instance cannot hand out a
  // half-destroyed window. The comparison leaves another window's registration alone.
  if (OpenWindow() == this) OpenWindow() = nullptr;
}

QWidget* TAnalysisDlg::UseBox() const { return useBox_; }

std::string TAnalysisDlg::DayText(std::int32_t day) const {
  // The Use graph reaches back before the collection's first day: those days are dates
  // too, not wrong repetition days.
  return FormatDateTime("c", db_.DayToDate(day));
}

// Creates the surfaces and tab bars, puts them on pages and connects the signals last, so that
// adding tabs and pages does not call handlers while members are still null.
void TAnalysisDlg::BuildPages() {
  notebook_ = new QTabWidget(this);
  notebook_->setObjectName("Notebook");
  auto dayText = [this](std::int32_t day) { return DayText(day); };
  auto box2d = [&](const char* name) {
    // The boxes and bars get their final parent in MakePage.
    auto* box = new TGraphBox(graph_);
    box->setObjectName(name);
    box->dayText = dayText;
    box->canDrag = [] { return false; };
    return box;
  };
  distrBox_ = box2d("DistrPaintBox");
  curveBox_ = box2d("CurvePaintBox");
  graphBox_ = box2d("GraphPaintBox");
  apxBox_ = box2d("ApxPaintBox");
  useBox_ = box2d("UsePaintBox");
  // Without mouse tracking, moves would arrive only while a button is held, and the date and value
  // readout in eventFilter would not follow the pointer.
  useBox_->setMouseTracking(true);
  useBox_->installEventFilter(this);
  curve3dBox_ = new TGraph3DBox(graph3d_);
  curve3dBox_->setObjectName("Curve3DPaintBox");
  box3d_ = new TGraph3DBox(graph3d_);
  box3d_->setObjectName("PaintBox3D");

  // ShowAnalysisPage switches on the tab index, so the order of these captions must match its
  // cases. The same holds for graphTabs_ below.
  distrTabs_ = MakeTabBar(this, "DistrTabSet", {"&Intervals", "A-&Factors", "&Repetitions", "&Lapses"});
  repTabs_ = MakeTabBar(this, "RepTabSet", Numbered("Repetition: ", 1, 20));
  lapsesTabs_ = MakeTabBar(this, "LapsesTabSet", Numbered("Lapses: ", 0, 10));
  afTabs_ = MakeTabBar(this, "AFTabSet", AFactorTexts("A-Factor: "));
  af3dTabs_ = MakeTabBar(this, "AF3DTabSet", AFactorTexts("A-Factor: "));
  graphTabs_ = MakeTabBar(this, "GraphTabset",
                          {"Forgetting Index vs. Priority", "First Interval", "D-Factor vs. A-Factor",
                           "First Grade vs. A-Factor", "Grade vs. Forgetting Index"});
  threeDTabs_ = MakeTabBar(this, "ThreeDTabSet", {"R-Factor Matrix", "O-Factor Matrix", "Cases"});
  apxTabs_ = MakeTabBar(this, "ApxTabSet", AFactorTexts(""));
  matrixTabs_ = MakeTabBar(this, "MatrixTabSet", {"&OF Matrix", "&RF Matrix", "&Cases", "&Intervals", "&D-Factors"});
  std::vector<std::string> categories;
  for (const TUseCategory& c : UseCategories()) categories.emplace_back(c.caption);
  catSet_ = MakeTabBar(this, "CatSet", categories);
  // Left empty here: its tabs depend on the chosen category and are put in by CategoryChanged.
  useSet_ = MakeTabBar(this, "UseSet", {});
  QFont tahoma("Tahoma");
  tahoma.setPointSizeF(font().pointSizeF());
  catSet_->setFont(tahoma);
  useSet_->setFont(tahoma);
  // Repetition 1 is selected at the start and goes with the lapses bar, so the A-Factor bar is
  // hidden. This agrees with lastRepTab_ starting at 0.
  afTabs_->hide();

  grid_ = new QTableWidget(20, 20);
  grid_->setObjectName("StringGrid1");
  QStringList columns, rows;
  for (int c = 1; c <= 20; ++c) columns << ToQString(MatrixColumnHeader(c));
  for (int r = 1; r <= 20; ++r) rows << QString::number(r);
  grid_->setHorizontalHeaderLabels(columns);
  grid_->setVerticalHeaderLabels(rows);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->horizontalHeader()->setMinimumSectionSize(20);
  grid_->verticalHeader()->setMinimumSectionSize(11);

  // The order of these calls fixes the page numbers 0 to 7 used by ShowAnalysisPage, TabSetOfPage,
  // SmoothClick, FirstTab and MatrixDoubleClick, and stored as "Analysis page". Moving a page
  // means changing all of them.
  notebook_->addTab(MakePage({distrTabs_}, distrBox_), "&Distributions");
  notebook_->addTab(MakePage({repTabs_, lapsesTabs_, afTabs_}, curveBox_), "&Forgetting Curves");
  notebook_->addTab(MakePage({af3dTabs_}, curve3dBox_), "3-D &Curves");
  notebook_->addTab(MakePage({graphTabs_}, graphBox_), "&Graphs");
  notebook_->addTab(MakePage({threeDTabs_}, box3d_), "&3-D Graphs");
  notebook_->addTab(MakePage({apxTabs_}, apxBox_), "&Approximations");
  notebook_->addTab(MakePage({matrixTabs_}, grid_), "&Matrices");
  notebook_->addTab(MakePage({catSet_, useSet_}, useBox_), "&Use");

  auto refill = [this](int) {
    if (!filling_) ShowAnalysisPage();
  };
  connect(notebook_, &QTabWidget::currentChanged, this, refill);
  for (QTabBar* bar : {distrTabs_, graphTabs_, threeDTabs_, apxTabs_}) connect(bar, &QTabBar::currentChanged, this, refill);
  connect(matrixTabs_, &QTabBar::currentChanged, this, [this](int) {
    if (filling_) return;
    ShowAnalysisPage();
    notebook_->setFocus();
  });
  // Called without a test of filling_, because the repetition and the visible bar must follow the
  // tab even during a silent change; RepTabChanged tests the flag itself before refilling.
  connect(repTabs_, &QTabBar::currentChanged, this, [this](int t) { RepTabChanged(t); });
  // The category is kept even while filling_ is set, as only the refill has to be held back.
  // Categories count from 1, so the tab for 0 lapses is category 1.
  connect(lapsesTabs_, &QTabBar::currentChanged, this, [this](int t) {
    curveCategory_ = t + 1;
    if (!filling_) ShowAnalysisPage();
  });
  connect(afTabs_, &QTabBar::currentChanged, this, [this](int t) {
    curveCategory_ = t + 1;
    if (!filling_) ShowAnalysisPage();
  });
  connect(af3dTabs_, &QTabBar::currentChanged, this, [this](int t) {
    surfaceCategory_ = t + 1;
    if (!filling_) ShowAnalysisPage();
  });
  connect(catSet_, &QTabBar::currentChanged, this, [this](int) {
    if (!filling_) CategoryChanged();
  });
  connect(useSet_, &QTabBar::currentChanged, this, [this](int) {
    if (filling_) return;
    ShowUseSeries();
    InvalidateSurfaces();
  });
  // An edit is only noted here, by the tab it was made on; the typed text stays in the cell until
  // it is committed. FillMatrix changes cells too, but under filling_, so its texts are not taken
  // for typing.
  connect(grid_, &QTableWidget::cellChanged, this, [this](int, int) {
    const int tab = matrixTabs_->currentIndex();
    if (!filling_ && (tab == mtRF || tab == mtCases)) pending_ = static_cast<std::uint8_t>(tab);
  });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) { MatrixDoubleClick(row, column); });
}

void TAnalysisDlg::BuildBottom() {
  auto* bottom = new QWidget(this);
  bottom_ = bottom;
  bottom->setObjectName("Bottom");
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(0, 0, 0, 0);
  smooth_ = new QPushButton("&Smooth", bottom);
  smooth_->setObjectName("Smooth");
  smooth_->setToolTip("Smooth by averaging across Z-values (i.e. repetition number by default)");
  rotate_ = new QPushButton("&Rotate", bottom);
  rotate_->setObjectName("Rotate");
  rotate_->setToolTip("Rotate 3-D graphs");
  // ShowAnalysisPage enables this on the two 3-D pages only.
  rotate_->setEnabled(false);
  viewCombo_ = new QComboBox(bottom);
  viewCombo_->setObjectName("ViewCombo");
  // Being editable, the box can hold text other than the three choices; ViewComboChange and
  // ViewModeClick both allow for that.
  viewCombo_->setEditable(true);
  viewCombo_->addItems({"All elements", "Items only", "Topics only"});
  viewCombo_->setCurrentText("All elements");
  viewMode_ = new QToolButton(bottom);
  viewMode_->setObjectName("ViewMode");
  viewMode_->setAutoRaise(true);
  viewMode_->setToolTip("Switch display mode: all, topics, or items");
  viewMode_->setText("All");
  xyLabel_ = new QLabel("XY", bottom);
  xyLabel_->setObjectName("XYLabel");
  print_ = new QPushButton("Print", bottom);
  print_->setObjectName("BitBtn2");
  help_ = new QPushButton("Help", bottom);
  help_->setObjectName("HelpBtn");
  ok_ = new QPushButton("&Close", bottom);
  ok_->setObjectName("OK");
  ok_->setDefault(true);
  row->addWidget(smooth_);
  row->addWidget(rotate_);
  row->addWidget(viewCombo_);
  row->addWidget(viewMode_);
  // The stretch lets the readout take the spare width, which pushes the remaining buttons to the
  // right edge.
  row->addWidget(xyLabel_, 1);
  row->addWidget(print_);
  row->addWidget(help_);
  row->addWidget(ok_);
  layout()->addWidget(bottom);
  connect(smooth_, &QPushButton::clicked, this, [this] { SmoothClick(); });
  connect(rotate_, &QPushButton::clicked, this, [this] { RotateClick(); });
  connect(ok_, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(print_, &QPushButton::clicked, this, [this] { PrintClick(); });
  connect(help_, &QPushButton::clicked, this, [] { OpenHelpTopic("analysis"); });
  connect(viewMode_, &QToolButton::clicked, this, [this] { ViewModeClick(); });
  connect(viewCombo_, &QComboBox::currentTextChanged, this, [this](const QString&) {
    if (!filling_) ViewComboChange();
  });
}

void TAnalysisDlg::BuildMenu() {
  popup_ = new QMenu(this);
  auto add = [this](const char* caption, QKeySequence key, std::function<void()> run, const char* hint = nullptr) {
    QAction* a = popup_->addAction(caption);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    if (hint) a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, std::move(run));
    // The action is added to the window as well as to the popup menu, so that its shortcut works
    // while the menu is closed.
    addAction(a);
    return a;
  };
  add("&Next", QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { NextTab(1); });
  // Shift with Tab reaches the window as Backtab; the menu names the keys as pressed.
  add("&Previous", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [this] { NextTab(-1); })
      ->setText(QStringLiteral("&Previous\tShift+Ctrl+Tab"));
  add("&First", QKeySequence(Qt::Key_Home), [this] { FirstTab(); });
  popup_->addSeparator();
  add("Cut off left", QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { CutOffLeftClick(); });
  add("Cut off right", QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { CutOffRightClick(); });
  add("Cut off top", QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { CutOffTopClick(); });
  popup_->addSeparator();
  add("&Close", QKeySequence(Qt::Key_Escape), [this] { close(); }, "Close the analysis window");
  setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives the position in the window's own coordinates, while popup needs screen
  // coordinates.
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { popup_->popup(mapToGlobal(at)); });
}

// The bar that NextTab and FirstTab move on a page. Where a page has several, it is the leading
// one: repetitions on page 1 and categories on page 7. Any other number, such as -1 for no current
// page, gives nullptr.
QTabBar* TAnalysisDlg::TabSetOfPage(int page) const {
  switch (page) {
    case 0: return distrTabs_;
    case 1: return repTabs_;
    case 2: return af3dTabs_;
    case 3: return graphTabs_;
    case 4: return threeDTabs_;
    case 5: return apxTabs_;
    case 6: return matrixTabs_;
    case 7: return catSet_;
    default: return nullptr;
  }
}

// All boxes are marked because several share one graph. Qt ignores update() on a hidden widget, so
// the pages in the background cost nothing.
void TAnalysisDlg::InvalidateSurfaces() {
  for (QWidget* w : std::initializer_list<QWidget*>{distrBox_, curveBox_, curve3dBox_, graphBox_, box3d_, apxBox_, useBox_})
    w->update();
}

// Hands the edited matrix to the function of the same name in the namespace, which needs the qv::
// prefix because this member hides it. The callback takes the column first and counts from 1: c =
// 3, r = 1 reads grid item (0, 2). A cell without an item reads as empty text.
void TAnalysisDlg::CommitMatrixEdits() {
  TOptimizationRecord& o = db_.OptimizationRecord();
  const bool written = qv::CommitMatrixEdits(o, pending_, [this](int c, int r) {
    const QTableWidgetItem* item = grid_->item(r - 1, c - 1);
    return item ? FromQString(item->text()) : std::string();
  });
  if (!written) return;
  // The algorithm goes on from the edited record, and the record reaches its file.
  if (CommittedOptimizationRecord() == &o) SetTemporaryOptimizationRecord();
  // The record and the header are written as one operation on the stores.
  TStoreOperation operation;
  db_.WriteDataRecord(true);
}

// Central refill, which does nothing without an open collection. The edits are committed first for
// two reasons: FillMatrix would overwrite the typed cells, and the other pages are computed from
// the record the edits belong in. By then the matrix tab may have changed already, which is why
// pending_ and not the current tab tells whose cells the grid holds.
void TAnalysisDlg::ShowAnalysisPage() {
  if (!db_.CollectionOpen()) return;
  rotate_->setEnabled(false);
  CommitMatrixEdits();
  // update() only schedules painting, so the boxes are drawn after this method has filled the
  // graph, even though the request comes earlier.
  InvalidateSurfaces();
  const int page = notebook_->currentIndex();
  // The choice of items or topics enters only the four distributions, so its controls are shown on
  // that page alone.
  viewCombo_->setVisible(page == 0);
  viewMode_->setVisible(page == 0);
  const DataRecord& h = db_.Header();
  TOptimizationRecord& o = db_.OptimizationRecord();
  switch (page) {
    case 0:
      switch (distrTabs_->currentIndex()) {
        case 0: FillIntervalDistribution(graph_, h, AnalysisViewMode()); break;
        case 1: FillAFactorDistribution(graph_, h, AnalysisViewMode()); break;
        case 2: FillRepetitionDistribution(graph_, h, AnalysisViewMode()); break;
        case 3: FillLapseDistribution(graph_, h, AnalysisViewMode()); break;
        default: break;
      }
      break;
    case 1: FillForgettingCurve(graph_, o, curveCategory_, curveRepetition_); break;
    case 2:
      rotate_->setEnabled(true);
      FillForgettingSurface(graph3d_, o, surfaceCategory_);
      break;
    case 3:
      switch (graphTabs_->currentIndex()) {
        case 0: FillPriorityFIGraph(graph_, h); break;
        case 1: FillFirstIntervalGraph(graph_, o); break;
        case 2: FillDFactorGraph(graph_, o); break;
        case 3: FillFirstGradeGraph(graph_, o); break;
        case 4: FillGradeVsFIGraph(graph_, o); break;
        default: break;
      }
      break;
    case 4:
      rotate_->setEnabled(true);
      FillMatrixSurface(graph3d_, o, threeDTabs_->currentIndex());
      break;
    // Tab indexes count from 0 and A-Factor categories from 1.
    case 5: FillApproximation(graph_, o, apxTabs_->currentIndex() + 1); break;
    case 6: FillMatrix(matrixTabs_->currentIndex()); break;
    case 7: ShowUseSeries(); break;
    default: break;
  }
}

// Writes the chosen matrix into the grid, creating the cell items at the first fill and reusing
// them later. filling_ is a plain flag and not a counter: it is false on return, whatever it was
// before.
void TAnalysisDlg::FillMatrix(int tab) {
  filling_ = true;
  const TOptimizationRecord& o = db_.OptimizationRecord();
  for (int r = 1; r <= 20; ++r)
    for (int c = 1; c <= 20; ++c) {
      QTableWidgetItem* item = grid_->item(r - 1, c - 1);
      if (!item) {
        item = new QTableWidgetItem;
        grid_->setItem(r - 1, c - 1, item);
      }
      item->setText(ToQString(MatrixCellText(o, tab, c, r)));
    }
  // Only the cases take typing, and only where the collection can be written; a double
  // click opens the curve behind a cell on every tab.
  grid_->setEditTriggers(tab == mtCases && AccessMode() != amRead
                             ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
  filling_ = false;
}

void TAnalysisDlg::SizeMatrixGrid() {
  // The cells share the grid's size (a 21st part each, at least 30 wide and 11 high), so
  // the table fills the page at any window size.
  grid_->horizontalHeader()->setMinimumSectionSize(30);
  grid_->verticalHeader()->setMinimumSectionSize(11);
  // In Stretch mode the header divides the available space itself, and neither the user nor code
  // can set single section sizes.
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  InvalidateSurfaces();
}

// Opens the forgetting curve behind a cell. The row is the repetition; the column is the lapse
// category in the first row and the A-Factor category in the others. Row 4, column 2 gives
// repetition 5 and category 3.
void TAnalysisDlg::MatrixDoubleClick(int row, int column) {
  const int c = column + 1, r = row + 1;
  // The page is switched silently, since a refill now would still use the previous repetition and
  // category.
  filling_ = true;
  notebook_->setCurrentIndex(1);
  filling_ = false;
  repTabs_->setCurrentIndex(r - 1);
  // Called directly as well, because setCurrentIndex emits nothing when that tab is already
  // current.
  RepTabChanged(r - 1);
  filling_ = true;
  if (r == 1) {
    // The lapses bar ends at 10 while the matrix has twenty columns, so later columns share the
    // last tab: column 14 gives c = 15, tab 10 and category 11.
    lapsesTabs_->setCurrentIndex(std::min(c - 1, 10));
    curveCategory_ = std::min(c - 1, 10) + 1;
  } else {
    afTabs_->setCurrentIndex(c - 1);
    curveCategory_ = c;
  }
  filling_ = false;
  ShowAnalysisPage();
}

// Curves of repetition 1 are chosen by lapses, later ones by A-Factor. The bars are swapped only
// on crossing between the two cases: going from tab 0 to 4 shows the A-Factors, 4 to 7 changes
// neither bar, and a return to 0 shows the lapses again.
void TAnalysisDlg::RepTabChanged(int t) {
  curveRepetition_ = t + 1;
  if (lastRepTab_ == 0 && t != 0) {
    lapsesTabs_->hide();
    afTabs_->show();
  } else if (lastRepTab_ != 0 && t == 0) {
    afTabs_->hide();
    lapsesTabs_->show();
  }
  lastRepTab_ = t;
  if (!filling_) ShowAnalysisPage();
}

// Rebuilds the lower bar for the chosen category and shows its first series. Removing and adding
// tabs changes the current index several times, so filling_ holds back the series until the bar is
// complete. The flag is false on return.
void TAnalysisDlg::CategoryChanged() {
  const int category = catSet_->currentIndex();
  filling_ = true;
  while (useSet_->count() > 0) useSet_->removeTab(0);
  if (category >= 0 && category < static_cast<int>(UseCategories().size()))
    for (const char* text : UseCategories()[static_cast<std::size_t>(category)].subTabs) useSet_->addTab(text);
  useSet_->setCurrentIndex(0);
  // A tab bar that was laid out empty keeps no height of its own.
  useSet_->setMinimumHeight(useSet_->sizeHint().height());
  filling_ = false;
  ShowUseSeries();
  InvalidateSurfaces();
}

void TAnalysisDlg::ShowUseSeries() {
  std::string name;
  double divisor = 1;
  // The two tab indexes give the series name and its divisor. When they stand for no series, the
  // graph is left as it is.
  if (!UseSeriesOf(catSet_->currentIndex(), useSet_->currentIndex(), name, divisor)) return;
  // Failures while reading or deriving a series are reported here, so that they do not pass out
  // through Qt's signal handling.
  try {
    const TSeries series = DeriveUseSeries(name, [this](const std::string& stored) { return ReadUseSeries(db_, stored); });
    // The three "new" series are all named "new" on the graph.
    FillUseGraph(graph_, name.rfind("new", 0) == 0 ? "new" : name, series, divisor, db_.Today());
  } catch (const std::exception& e) {
    ReportException("Error painting use statistics", &e);
  }
  useBox_->update();
}

// Smoothing acts on the graph objects only; the record and the header take no part. Pages 2 and 4
// show graph3d_, page 6 is a table with nothing to smooth, and the rest show graph_.
void TAnalysisDlg::SmoothClick() {
  const int page = notebook_->currentIndex();
  if (page == 2 || page == 4) {
    graph3d_.Smooth();
    InvalidateSurfaces();
  } else if (page != 6) {
    SmoothGraphPoints(graph_);
    InvalidateSurfaces();
  }
}

void TAnalysisDlg::RotateClick() {
  graph3d_.Rotate();
  InvalidateSurfaces();
}

// AnalysisViewMode() yields a reference to a setting kept outside the window. Text that is none of
// the three choices, such as a half-typed word, leaves the mode as it was.
void TAnalysisDlg::ViewComboChange() {
  const QString text = viewCombo_->currentText();
  if (text == "All elements") AnalysisViewMode() = avAll;
  else if (text == "Items only") AnalysisViewMode() = avItems;
  else if (text == "Topics only") AnalysisViewMode() = avTopics;
  ShowAnalysisPage();
  if (ok_->isEnabled() && ok_->isVisible()) ok_->setFocus();
}

// Steps from all elements to items, to topics and back to all; any other text also goes to all.
// The text is set silently and ViewComboChange then called once, so the page is not filled twice.
void TAnalysisDlg::ViewModeClick() {
  const QString text = viewCombo_->currentText();
  filling_ = true;
  viewCombo_->setCurrentText(text == "All elements" ? "Items only" : text == "Items only" ? "Topics only" : "All elements");
  filling_ = false;
  ViewComboChange();
  SetViewModeGlyph();
}

void TAnalysisDlg::SetViewModeGlyph() {
  // All elements: the list of both kinds; items: a file; topics: a folder.
  const auto mode = AnalysisViewMode();
  const int image = mode == avItems ? 34 : mode == avTopics ? 86 : 14;
  const QStyle::StandardPixmap glyph = mode == avItems    ? QStyle::SP_FileIcon
                                       : mode == avTopics ? QStyle::SP_DirIcon
                                                          : QStyle::SP_FileDialogListView;
  viewMode_->setIcon(style()->standardIcon(glyph));
  // The number is kept as a property of the button; the icon drawn comes from the Qt style.
  viewMode_->setProperty("glyphImage", image);
  viewMode_->setText(mode == avItems ? "Items" : mode == avTopics ? "Topics" : "All");
}

void TAnalysisDlg::PrintClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintWindow(printer);
}

void TAnalysisDlg::PrintWindow(QPrinter& printer) {
  // The bottom panel's buttons are no part of the printed image.
  bottom_->hide();
  // Hiding the panel only marks the layout as outdated. Activating it gives the panel's space to
  // the notebook before the image is taken.
  layout()->activate();
  const QPixmap image = grab();
  // Shown again before the printer is started, so that the early return below does not leave the
  // window without its buttons.
  bottom_->show();
  QPainter painter;
  if (!painter.begin(&printer)) {
    ReportError("Cannot print the analysis window");
    return;
  }
  const QRect page = painter.viewport();
  QSize size = image.size();
  // Scales to the largest size that fits the page with the proportions kept: an 800 by 600 image
  // on a 4000 by 6000 page becomes 4000 by 3000, placed at the top left.
  size.scale(page.size(), Qt::KeepAspectRatio);
  painter.drawPixmap(QRect(page.topLeft(), size), image);
  painter.end();
}

void TAnalysisDlg::NextTab(int step) {
  QTabBar* bar = TabSetOfPage(notebook_->currentIndex());
  if (!bar || bar->count() == 0) return;
  // Wraps at both ends. Adding the count keeps the sum from going negative: with five tabs, a step
  // of -1 from tab 0 gives (0 - 1 + 5) % 5 = 4.
  bar->setCurrentIndex((bar->currentIndex() + step + bar->count()) % bar->count());
}

void TAnalysisDlg::FirstTab() {
  const int page = notebook_->currentIndex();
  if (page == 7) return;
  if (QTabBar* bar = TabSetOfPage(page)) bar->setCurrentIndex(0);
}

void TAnalysisDlg::CutOffLeftClick() {
  if (CutOffLeft(graph_)) InvalidateSurfaces();
}

void TAnalysisDlg::CutOffRightClick() {
  if (CutOffRight(graph_)) InvalidateSurfaces();
}

void TAnalysisDlg::CutOffTopClick() {
  if (CutOffTop(graph_)) InvalidateSurfaces();
}

void TAnalysisDlg::OKClick() {
  CommitMatrixEdits();
  close();
}

// Handles the mouse on the Use graph. A press keeps its position, and the release passes both
// points to UseMouseRelease and repaints if that returns true. Both events are consumed, so the
// box does not see them, while moves are passed on after the readout is updated.
bool TAnalysisDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == useBox_) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* m = static_cast<QMouseEvent*>(event);
      downX_ = m->position().toPoint().x();
      downY_ = m->position().toPoint().y();
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* m = static_cast<QMouseEvent*>(event);
      if (UseMouseRelease(graph_, downX_, downY_, m->position().toPoint().x(), m->position().toPoint().y()))
        InvalidateSurfaces();
      return true;
    }
    if (event->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(event);
      TGraphReading reading;
      // Where no value can be read at the pointer, the label is cleared so that it does not keep
      // an old reading.
      if (graph_.PixelToValue(m->position().toPoint().x(), m->position().toPoint().y(), reading))
        xyLabel_->setText(ToQString(DayText(static_cast<std::int32_t>(std::lround(reading.x))) + ": " +
                                    FormatFloat("0.##", reading.pointY)));
      else
        xyLabel_->clear();
      return false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Restores the tabs silently, as showEvent fills the page afterwards. An index outside a bar is
// ignored by Qt and the current tab stays.
void TAnalysisDlg::RestoreSettings() {
  TIniFile* ini = db_.CollectionIni();
  if (!ini) return;
  filling_ = true;
  try {
    notebook_->setCurrentIndex(ini->ReadInteger("Defaults", "Analysis page", 1));
    catSet_->setCurrentIndex(ini->ReadInteger("Defaults", "Use page", 0));
    filling_ = false;
    // The subpage tabs exist only after this call, so it must stand between restoring the category
    // and the subpage. It is called directly because a category equal to the current one raises no
    // signal, and filling_ must be set again because the call clears it.
    CategoryChanged();
    filling_ = true;
    useSet_->setCurrentIndex(ini->ReadInteger("Defaults", "Use subpage", 0));
    distrTabs_->setCurrentIndex(ini->ReadInteger("Defaults", "Distributions page", 0));
    graphTabs_->setCurrentIndex(ini->ReadInteger("Defaults", "Graphs page", 3));
  } catch (const std::exception& e) {
    ReportException("Error in INI file", &e);
  }
  // Outside the try block, so that the flag is cleared after a failed read too; otherwise the
  // window would stop reacting to its tabs.
  filling_ = false;
}

// Writes the five values that RestoreSettings reads, so the section and key names must agree in
// both. Nothing is written in read-only mode.
void TAnalysisDlg::StoreSettings() {
  TIniFile* ini = db_.CollectionIni();
  if (!ini || AccessMode() == amRead) return;
  ini->WriteInteger("Defaults", "Analysis page", notebook_->currentIndex());
  ini->WriteInteger("Defaults", "Use page", catSet_->currentIndex());
  ini->WriteInteger("Defaults", "Use subpage", useSet_->currentIndex());
  ini->WriteInteger("Defaults", "Distributions page", distrTabs_->currentIndex());
  ini->WriteInteger("Defaults", "Graphs page", graphTabs_->currentIndex());
}

void TAnalysisDlg::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The set-up below belongs to the first showing; showing the window again must not undo the
  // user's choices.
  if (shown_) return;
  shown_ = true;
  RestoreWindow(this, "Analysis");
  // A place saved for a narrower window: the wider window is moved back onto the screen.
  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // right() is the last pixel inside the area, hence the + 1. On an area from 0 to 1919, a frame
    // 1000 wide at x = 1200 is moved to 1919 + 1 - 1000 = 920. For a frame wider than the area,
    // the max keeps the upper bound from falling below the lower one, as std::clamp requires, and
    // the left edge stays visible.
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.x() || y != frame.y()) move(x, y);
  }
  curveCategory_ = curveRepetition_ = surfaceCategory_ = 1;
  filling_ = true;
  viewCombo_->setCurrentText("All elements");
  filling_ = false;
  // The mode outlives the window, so it is reset to agree with the text just set in the combo box.
  AnalysisViewMode() = avAll;
  SetViewModeGlyph();
  RestoreSettings();
  ShowAnalysisPage();
  if (viewCombo_->lineEdit()) viewCombo_->lineEdit()->deselect();
  ok_->setFocus();
  SizeMatrixGrid();
}

// The tabs and the place are stored while the widgets still exist. The base class comes last and
// accepts the close, after which Qt deletes the window.
void TAnalysisDlg::closeEvent(QCloseEvent* e) {
  StoreSettings();
  if (AccessMode() != amRead) SaveWindowPlacement(this, "Analysis");
  if (showToolbars) showToolbars();
  if (onClosed) onClosed();
  QWidget::closeEvent(e);
}

void TAnalysisDlg::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // This event comes both when the window gains activation and when it loses it; isActiveWindow
  // tells the two apart.
  if (e->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    if (hideToolbars) hideToolbars();
    return;
  }
  // Left for another window: where it stands is stored, as at its close.
  if (isVisible() && AccessMode() != amRead) SaveWindowPlacement(this, "Analysis");
  if (showToolbars) showToolbars();
}

void TAnalysisDlg::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  SizeMatrixGrid();
}

void RefreshAnalysis() {
  if (TAnalysisDlg* window = TAnalysisDlg::Instance()) {
    // This also commits pending cell edits, as every refill does, so a refresh can write to the
    // collection.
    window->ShowAnalysisPage();
    window->repaint();
  }
}

}  // namespace qv
