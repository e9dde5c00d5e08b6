// The main window's frame: status bar, background, time toolbar, timers, layouts and
// options.
#include "shell/forms/main_frame.h"

#include "element_window/element_scripts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include "browsing/browser_grid.h"
#include "browsing/forms/browser_window.h"
#include "browsing/forms/contents_window.h"
#include "shell/forms/browser_windows.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "plan_sleep/alarm.h"
#include "foundation/forms/first_window_places.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/image_files.h"
#include "foundation/forms/qt_text.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "shell/main_menu.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "shell/forms/help_windows.h"
#include "shell/forms/options_dialog.h"
#include "scheduling/leech_manager.h"
#include "shell/forms/program_services.h"
#include "shell/forms/statistics_windows.h"
#include "shell/forms/status_bar.h"
#include "shell/forms/toolbars.h"
#include "shell/outstanding_bar.h"
#include "shell/user_levels.h"
#include "statistics/forms/params_form.h"
#include "statistics/forms/stats_form.h"

namespace qv {

namespace {

// The application's hints go to the status bar's hint area while the hints are on: the
// status tips of menu items and the tool tips of controls, on one line. While they are
// off, controls show no tool tips.
// Whether the desktop has told the window the frame it draws around it. While it puts the
// window into its frame, what the window is told for a moment may be nothing or nonsense.
bool FrameKnown(const QWidget* window) {
  const QMargins m = WindowFrameMargins(window);
  return !m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
}

// The windows the status bar would cover that were fitted above it before the desktop
// had framed them (or while they were hidden): each is watched until it shows with its
// frame, and the screen keeper has put it where it was placed, and is fitted again then
// and at each move or resize while the desktop settles it (a short while). What the user
// does with a window afterwards is left to the user.
class TStatusBarRoom final : public QObject {
 public:
  explicit TStatusBarRoom(std::function<void(QWidget*)> fit) : fit_(std::move(fit)) {}
  ~TStatusBarRoom() override {
    for (auto& [window, watch] : watched_) QObject::disconnect(watch.gone);
  }
  void Watch(QWidget* window) {
    if (!window || watched_.count(window)) return;
    TWatched& watch = watched_[window];
    watch.gone = QObject::connect(window, &QObject::destroyed, this, [this, window] { watched_.erase(window); });
    window->installEventFilter(this);
    if (QWindow* handle = window->windowHandle()) handle->installEventFilter(this);
    if (window->isVisible()) LookLater(window);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
        if (watched->isWidgetType()) {
          auto* window = static_cast<QWidget*>(watched);
          if (e->type() == QEvent::Show && watched_.count(window)) {
            // Its platform window is made as it first shows: its exposure is heard too.
            if (window->windowHandle()) window->windowHandle()->installEventFilter(this);
            // Before the desktop maps it: with what is known of its frame so far.
            fit_(window);
          }
          Look(window);
        }
        break;
      case QEvent::Expose:
        if (watched->isWindowType())
          for (auto& [window, watch] : watched_)
            if (window->windowHandle() == watched) {
              Look(window);
              break;
            }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  struct TWatched {
    int looks = 0;
    bool lookPending = false;
    bool settling = false;
    QMetaObject::Connection gone;
  };
  void Look(QWidget* window) {
    const auto found = watched_.find(window);
    if (found == watched_.end() || !window->isVisible()) return;
    if (!FrameKnown(window) || AwaitsFramedPlace(window)) {
      if (!found->second.settling) LookLater(window);
      return;
    }
    // After whatever else the event that showed the frame brings about.
    const QPointer<QWidget> w(window);
    QTimer::singleShot(0, this, [this, w] {
      if (w && FrameKnown(w) && !AwaitsFramedPlace(w)) fit_(w);
    });
    if (found->second.settling) return;
    found->second.settling = true;
    QTimer::singleShot(kSettleMs, this, [this, w] {
      if (!w) return;
      Unwatch(w);
      if (FrameKnown(w)) fit_(w);
    });
  }
  // The desktop may frame a window without moving it afterwards: it is looked at again
  // shortly, a while at most.
  void LookLater(QWidget* window) {
    TWatched& watch = watched_[window];
    if (watch.lookPending || watch.looks >= kLooks) return;
    ++watch.looks;
    watch.lookPending = true;
    QTimer::singleShot(kLookMs, this, [this, w = QPointer<QWidget>(window)] {
      if (!w) return;
      const auto found = watched_.find(w);
      if (found == watched_.end()) return;
      found->second.lookPending = false;
      Look(w);
    });
  }
  void Unwatch(QWidget* window) {
    const auto found = watched_.find(window);
    if (found == watched_.end()) return;
    QObject::disconnect(found->second.gone);
    watched_.erase(found);
    window->removeEventFilter(this);
    if (QWindow* handle = window->windowHandle()) handle->removeEventFilter(this);
  }
  static constexpr int kLooks = 100;
  static constexpr int kLookMs = 50;
  static constexpr int kSettleMs = 1000;
  std::function<void(QWidget*)> fit_;
  std::map<QWidget*, TWatched> watched_;
};

class THintFilter final : public QObject {
 public:
  explicit THintFilter(TMainFrame& frame) : QObject(qApp), frame_(frame) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // With the hints off no control pops its hint up either.
    if (e->type() == QEvent::ToolTip && !Settings().hints) return true;
    TStatBar* bar = frame_.StatusBar();
    if (!bar || !Settings().hints) return false;
    if (e->type() == QEvent::StatusTip) {
      ShowHint(ToolTipLetters(static_cast<QStatusTipEvent*>(e)->tip()));
    } else if (e->type() == QEvent::Enter && watched->isWidgetType()) {
      const QString tip = ToolTipLetters(static_cast<QWidget*>(watched)->toolTip());
      if (!tip.isEmpty()) ShowHint(tip);
    } else if (e->type() == QEvent::Leave && watched->isWidgetType() &&
               !static_cast<QWidget*>(watched)->toolTip().isEmpty()) {
      ShowHint(QString());
    } else if (e->type() == QEvent::Hide && watched->isWidgetType()) {
      // A control that goes (a closed window's) leaves no hint of its own behind: the
      // mouse never leaves it.
      const QString tip = ToolTipLetters(static_cast<QWidget*>(watched)->toolTip());
      if (!tip.isEmpty() && Utf8FromQString(bar->HintText()) == StatusBarHint(Utf8FromQString(tip))) ShowHint(QString());
    }
    return false;
  }

 private:
  void ShowHint(const QString& tip) {
    TStatBar* bar = frame_.StatusBar();
    const std::string text = StatusBarHint(Utf8FromQString(tip));
    if (Utf8FromQString(bar->HintText()) == text) return;
    bar->ShowHint(text);
    // What the idle handler did: an empty hint area takes its normal colour.
    bar->NormalHintColour();
  }
  TMainFrame& frame_;
};

TWindowRect RectOf(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }
QRect QRectOf(const TWindowRect& r) { return QRect(r.left, r.top, r.width, r.height); }

}  // namespace

// ---- The windows of a layout -----------------------------------------------------------------------

class TMainFrame::TProgramLayoutWindows final : public TLayoutWindows {
 public:
  TProgramLayoutWindows(TProgramMainForm& main, TMainFrame& frame) : main_(main), frame_(frame) {}

  QWidget* Window(const std::string& key) {
    if (key == "Dock") return &main_;
    if (key == "Element") return main_.ElementWindowForm();
    if (key == "Contents") return main_.ContentsWindow();
    if (key == "Statistics") return main_.StatisticsWindow();
    if (key == "Parameters") return ElementDataWindow();
    if (key == "Browser") return CurrentBrowser();
    if (key == "Pathlist") return main_.ancestorsWindow ? main_.ancestorsWindow() : nullptr;
    return nullptr;
  }
  QToolBar* Toolbar(const std::string& name) {
    if (name == "Time") return frame_.TimeBar();
    return main_.Toolbars() ? main_.Toolbars()->ToolbarByName(ToQString(name)) : nullptr;
  }

  TWindowRect LeechManagerPlace() override {
    const TDialogPosition& p = LeechManagerState().position;
    return {p.left, p.top, 0, 0};
  }
  void SetLeechManagerPlace(const TWindowRect& r) override { LeechManagerState().position = {r.left, r.top}; }

  TWindowRect Screen() override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? RectOf(screen->availableGeometry()) : TWindowRect{0, 0, 1024, 768};
  }
  bool WindowExists(const std::string& key) override { return Window(key) != nullptr; }
  TLayoutPlace WindowPlace(const std::string& key) override {
    QWidget* w = Window(key);
    if (!w) return {};
    TLayoutPlace place;
    place.rect = RectOf(w->isMaximized() ? w->normalGeometry() : w->geometry());
    // The dock is parked below the screen while hidden: its last place on the screen.
    if (key == "Dock" && !main_.Toolbars()->DockShown()) place.rect.top = 0;
    place.state = w->isMaximized() ? 2 : (w->isMinimized() || !w->isVisible()) ? 1 : 0;
    if (key == "Dock" && !w->isVisible()) place.state = 0;
    return place;
  }
  void PlaceWindow(const std::string& key, const TLayoutPlace& place) override {
    QWidget* w = Window(key);
    if (!w) return;
    if (key == "Dock") {
      // The dock keeps its own place and height; only whether it shows is the layout's.
      w->setGeometry(QRectOf(place.rect));
      if (w->isVisible()) KeepOnScreen(w);
      return;
    }
    // The element window takes the activation as shown; the others leave it where it is: a
    // window that took it would make the element window store its element and stop what
    // the element plays (a sound that plays when the element is shown at start-up).
    const auto show = [&](void (QWidget::*how)()) {
      if (key == "Element") (w->*how)();
      else ShowWithoutActivating(w, [&] { (w->*how)(); });
    };
    if (place.state == 1) {
      w->setGeometry(QRectOf(place.rect));
      w->hide();
    } else if (place.state == 2) {
      w->setGeometry(QRectOf(place.rect));
      // Shown a moment ago and still being framed by the desktop: maximized once framed.
      if (w->isVisible() && !FrameKnown(w)) ShowMaximizedWhenFramed(w);
      else show(&QWidget::showMaximized);
    } else {
      // A minimized or maximized window comes back to the normal state first.
      if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
      // The layout gives the windows' own areas: their frames stay on the screen too, and
      // above the status bar, also while they move there. A window that does not show yet
      // is fitted before it shows.
      const QRect r = QRectOf(place.rect);
      const QRect fitted(r.topLeft(), QSize(r.width(), frame_.HeightAboveStatusBar(w, r)));
      if (w->isVisible() && !FrameKnown(w)) {
        // Shown a moment ago and still being framed by the desktop (the element window
        // shown before the collection opened): a place asked now may be mixed by the
        // desktop with the one it frames the window at, part old and part new, over the
        // status bar. It stays where it shows until it is framed, and then takes the
        // layout's place.
        PlaceWhenFramed(w, fitted);
        frame_.KeepAboveStatusBar(w);
        return;
      }
      w->setGeometry(fitted);
      KeepOnScreen(w);
      frame_.KeepAboveStatusBar(w);
      const bool shows = !w->isVisible();
      if (shows) show(&QWidget::showNormal);
      // Placed by its own area: once the desktop has framed it, it takes that place again
      // (the desktop may put its frame's corner there, a title bar lower, over the bar),
      // and is fitted by its real frame from there.
      if (shows) PlaceWhenFramed(w, w->geometry());
    }
  }
  void RaiseWindow(const std::string& key) override {
    if (QWidget* w = Window(key)) w->raise();
  }
  void DefaultPlace(const std::string& key) override {
    QWidget* w = Window(key);
    if (!w) return;
    const TWindowRect screen = Screen();
    // The element and contents windows take the program's first arrangement: side by
    // side over the screen's free area (the contents window hidden until asked for).
    if (key == "Element") {
      PlaceFirstWindows(w, nullptr);
      frame_.KeepAboveStatusBar(w);
      w->show();
    } else if (key == "Contents") {
      w->hide();
      PlaceFirstWindows(nullptr, w);
      frame_.KeepAboveStatusBar(w);
    } else if (key == "Dock") {
      w->move(screen.left, screen.top);
      w->resize(screen.width, w->height());
    }
  }
  bool ToolbarExists(const std::string& name) override { return Toolbar(name) != nullptr; }
  TToolbarPlace ToolbarPlace(const std::string& name) override {
    QToolBar* bar = Toolbar(name);
    TToolbarPlace place;
    if (!bar) return place;
    place.docked = main_.Toolbars()->IsDocked(bar) || !bar->isVisible();
    place.rect = RectOf(bar->geometry());
    return place;
  }
  void DockToolbar(const std::string& name) override {
    if (QToolBar* bar = Toolbar(name)) main_.Toolbars()->DockToolbar(bar);
  }
  void FloatToolbar(const std::string& name, const TWindowRect& r) override {
    QToolBar* bar = Toolbar(name);
    if (!bar) return;
    main_.Toolbars()->FloatToolbar(bar, r.left, r.top);
    // A toolbar sizes itself to its buttons: never narrower than they need, never beyond
    // the screen.
    main_.Toolbars()->FitFloatingToolbar(bar, QSize(r.width, r.height));
    // The place is that of the bar's own area, as ToolbarPlace read it, not of its frame:
    // put back by the frame's corner it would come back a title bar lower at every start.
    const QRect bounds(QPoint(r.left, r.top), bar->size());
    bar->setGeometry(bounds);
    bar->show();
    PlaceWhenFramed(bar, bounds);
    bar->raise();
  }
  std::string ActiveToolbar() override {
    QTabWidget* panel = main_.Toolbars()->TopPanel();
    return panel && panel->count() > 0 ? FromQString(panel->tabText(panel->currentIndex())) : std::string("Tools");
  }
  void SetActiveToolbar(const std::string& name) override {
    QTabWidget* panel = main_.Toolbars()->TopPanel();
    if (!panel) return;
    for (int i = 0; i < panel->count(); ++i)
      if (panel->tabText(i).compare(ToQString(name), Qt::CaseInsensitive) == 0) panel->setCurrentIndex(i);
  }
  int WarriorToolbarLeft() override {
    // Beside the dock's tasklist box when it has one, else beside its first toolbar page.
    if (QWidget* tasks = main_.findChild<QWidget*>("TaskCombo"))
      return tasks->mapToGlobal(QPoint(tasks->width(), 0)).x() + 6;
    QTabWidget* panel = main_.Toolbars()->TopPanel();
    return panel ? panel->mapToGlobal(QPoint(panel->width() / 2, 0)).x() + 6 : main_.x() + 6;
  }
  int WarriorToolbarRow() override { return 24 + main_.style()->pixelMetric(QStyle::PM_TitleBarHeight) - 1; }
  bool BackgroundVisible() override { return frame_.Background() && frame_.Background()->isVisible(); }
  void SetBackgroundVisible(bool on) override {
    if (frame_.Background()) frame_.Background()->SetBackgroundVisible(on);
  }
  bool DockVisible() override { return main_.Toolbars()->DockShown(); }
  void SetDockVisible(bool on) override {
    if (on != main_.Toolbars()->DockShown()) ShowWithoutActivating(&main_, [&] { main_.Toolbars()->ShowToolbarDock(on); });
  }
  bool StatusBarWanted() override { return frame_.StatusBar() && frame_.StatusBar()->Wanted(); }
  void SetStatusBar(bool on) override {
    if (frame_.StatusBar()) frame_.StatusBar()->SetStatusBar(on);
  }
  // The window whose single placement a layout of the name keeps: the contents window,
  // the open browser, or the element window.
  QWidget* SingleWindow(const std::string& name) {
    if (name == "Contents") return main_.ContentsWindow();
    if (name == "Browser") return CurrentBrowser();
    return main_.ElementWindowForm();
  }
  void SaveSinglePlacement(const std::string& name) override {
    QWidget* w = SingleWindow(name);
    // The whole window, frame included, as every placement is kept.
    if (w)
      SaveWindowPlacement(name, FrameBoundsOf(w), w->isMaximized() ? wsMaximized : wsNormal);
  }
  void RestoreSinglePlacement(const std::string& name) override {
    QWidget* w = SingleWindow(name);
    if (!w) return;
    const TRestoredPlacement p =
        ReadWindowPlacement(name, FrameBoundsOf(w), wsNormal, true, true, Screen());
    if (p.keepAsIs) return;
    // The bounds are the frame's: the window's own area is what its frame leaves inside,
    // also for a window the desktop frames later.
    SetFrameBoundsOf(w, p.bounds);
    if (p.state == wsMaximized) {
      ShowMaximizedWhenFramed(w);
      return;
    }
    // Its frame above the status bar from the moment it shows, and again at its place
    // once the desktop has framed it.
    frame_.KeepAboveStatusBar(w);
    const bool shows = !w->isVisible();
    w->show();
    if (shows) PlaceWhenFramed(w, w->geometry());
  }
  bool LockElementWindow() override { return main_.LockElementWindow(); }
  void UnlockElementWindow() override { main_.UnlockElementWindow(); }
  void BringElementWindowToFront() override { main_.BringElementWindowToFront(); }
  int DockHeight() override { return main_.Toolbars()->DockShown() ? main_.frameGeometry().height() : 0; }
  int StatusBarHeight() override { return StatusBarWanted() ? frame_.StatusBar()->height() : 0; }
  int CaptionHeight() override { return main_.style()->pixelMetric(QStyle::PM_TitleBarHeight); }
  TWindowRect OwnArea(const std::string& key, const TWindowRect& frame) override {
    // The window's own frame once the desktop has drawn it; before, the frame of the
    // element window, which the desktop draws alike.
    QMargins margins;
    if (QWidget* w = Window(key)) margins = WindowFrameMargins(w);
    if (margins.isNull())
      if (QWidget* element = main_.ElementWindowForm()) margins = WindowFrameMargins(element);
    return {frame.left + margins.left(), frame.top + margins.top(),
            std::max(1, frame.width - margins.left() - margins.right()),
            std::max(1, frame.height - margins.top() - margins.bottom())};
  }
  void AdjustElementRect(int direction, TWindowRect& rect) override {
    if (TElWindForm* form = main_.ElementWindowForm())
      form->Core().AdjustWindowCoordinates(static_cast<std::int8_t>(direction), rect.top, rect.height);
  }

 private:
  TProgramMainForm& main_;
  TMainFrame& frame_;
};

// ---- What the options dialog asks of the windows ---------------------------------------------------

class TMainFrame::TProgramOptionsWindows final : public TOptionsWindows {
 public:
  explicit TProgramOptionsWindows(TProgramMainForm& main) : main_(main) {}
  TDatabase* Db() {
    return main_.Shell().HasDatabase() && main_.Shell().Database().CollectionOpen() ? &main_.Shell().Database()
                                                                                    : nullptr;
  }
  void SetLevel(std::uint8_t level) override {
    qv::SetLevel(level, main_, Db());
    main_.RefreshMenus();
  }
  void AccessModeChanged() override { qv::RefreshAccessMode(main_, Db()); }
  void HideNavigationChanged() override {
    TElWind* w = main_.ElWind();
    if (!w) return;
    if (CollectionOptions().hideNavigation)
      w->HideNavigation();
    else
      w->RestoreCaptionAndMenu();
  }
  void BackgroundChanged() override { Reload(); }
  void StatusBordersChanged() override { Reload(); }
  void RefreshStatistics() override { main_.RefreshStatistics(); }
  void Reload() {
    if (TElWind* w = main_.ElWind(); w && w->DisplayedElement() != 0) {
      w->RequestReload(true);
      w->ActivateElement(false);
    }
  }

 private:
  TProgramMainForm& main_;
};

namespace {

// The interface font the settings hold, as the options dialog gives it to the windows: its
// size kept between 6 and 14 points.
QFont InterfaceFont(const TProgramSettings& s) {
  QFont font(ToQString(s.fontName));
  font.setPointSize(std::clamp(s.fontSize > 0 ? s.fontSize : 9, 6, 14));
  const std::uint8_t style = LettersToFontStyle(s.fontStyle);
  font.setBold((style & fsBold) != 0);
  font.setItalic((style & fsItalic) != 0);
  font.setUnderline((style & fsUnderline) != 0);
  font.setStrikeOut((style & fsStrikeOut) != 0);
  return font;
}

}  // namespace

// ---- The frame -------------------------------------------------------------------------------------

TMainFrame::TMainFrame(TProgramMainForm& main) : main_(main) {
  statBar_ = new TStatBar(&main);
  statBar_->setAttribute(Qt::WA_QuitOnClose, false);
  statBar_->barParts = [this](int width) {
    if (!main_.Shell().HasDatabase() || !main_.Shell().Database().CollectionOpen()) return TOutstandingBarParts{};
    return CollectionOutstandingBar(main_.Shell().Database(), width);
  };
  back_ = new TBack(nullptr);
  back_->setAttribute(Qt::WA_QuitOnClose, false);
  // The background picture installed at an earlier run.
  back_->SetPicture(PathToQString(ProgramPictureFile(kBackgroundPicture)));
  back_->raiseWindows = [this] {
    for (QWidget* w : {static_cast<QWidget*>(ElementDataWindow()), static_cast<QWidget*>(main_.StatisticsWindow()),
                       static_cast<QWidget*>(main_.ContentsWindow()), static_cast<QWidget*>(main_.ElementWindowForm())})
      if (w && w->isVisible()) w->raise();
    if (main_.isVisible()) main_.raise();
  };
  main.collectionOpened = [this] {
    // The collection's background colour, once one was chosen.
    if (back_ && CollectionOptions().backgroundColor != TCollectionOptions{}.backgroundColor)
      back_->SetColour(ToQColor(CollectionOptions().backgroundColor, back_->palette()));
  };
  main.statusBarVisible = [this] { return statBar_ && statBar_->isVisible(); };
  // The status bar lies along the bottom of the screen: the windows it would cover end
  // above it.
  statBar_->shown = [this] {
    for (QWidget* w : {static_cast<QWidget*>(main_.ElementWindowForm()), static_cast<QWidget*>(main_.ContentsWindow()),
                       static_cast<QWidget*>(main_.StatisticsWindow()), static_cast<QWidget*>(ElementDataWindow()),
                       main_.ancestorsWindow ? main_.ancestorsWindow() : nullptr})
      KeepAboveStatusBar(w);
  };
  main.backgroundVisible = [this] { return back_ && back_->isVisible(); };
  main.timeBarVisible = [this] { return timeBar_ && main_.Toolbars() && main_.Toolbars()->IsShown(timeBar_); };
  BuildTimeBar();
  layoutWindows_ = std::make_unique<TProgramLayoutWindows>(main, *this);
  optionsWindows_ = std::make_unique<TProgramOptionsWindows>(main);
  layouts_ = std::make_unique<TWindowLayouts>(*layoutWindows_);
  if (main.Shell().HasDatabase()) layouts_->SetDatabase(&main.Shell().Database());
  // A hidden toolbar shown again takes its place from the layout "Last used".
  if (TToolbarDock* dock = main.Toolbars())
    dock->restorePlacement = [this](const QString& name) { layouts_->RestoreToolbar("Last used", FromQString(name)); };

  repetitionTimer_.setInterval(250);
  QObject::connect(&repetitionTimer_, &QTimer::timeout, [this] { RepetitionTimerTimer(); });
  timeUpdate_.setInterval(1000);
  QObject::connect(&timeUpdate_, &QTimer::timeout, [this] { TimeUpdateTimer(); });

  if (TStats* stats = main.StatisticsWindow()) {
    stats->Core().Services().showStatusBar = [this](const TStatusBarCounts& counts) {
      if (statBar_) statBar_->ShowCounts(counts.memorized, counts.outstanding);
    };
    stats->Commands().arrangeWarriorLayout = [this] { layouts_->ArrangeWarriorLayout(); };
  }
  if (TElWindForm* form = main.ElementWindowForm()) {
    TElWindServices& s = form->Core().Services();
    s.startStopwatch = [this] { StartStopwatch(false); };
    s.stopStopwatch = [this] { StopStopwatch(); };
    s.newestLayoutName = [this] { return layouts_->PeekLayoutName(); };
    s.pushLayoutName = [this](const std::string& name) { layouts_->PushLayoutName(name); };
    s.saveLayout = [this](const std::string& name) { layouts_->SaveLayout(name, false); };
    s.applyLayout = [this](const std::string& name) { layouts_->RestoreLayout(name); };
    // The element scripts' STATUS: the choice becomes the status bar's wanted state.
    form->Core().Scripts().showStatusBar = [this, core = &form->Core()](bool on) {
      if (statBar_) statBar_->SetStatusBar(on);
      main_.RefreshMenus();
      core->BringWindowToFront();
    };
  }
  main.refreshElementViews = [this](std::int32_t n) {
    if (TContents* contents = main_.ContentsWindow()) contents->RefreshElementNode(n, true);
    try {
      if (TBrowser* browser = CurrentBrowser()) {
        const int row = browser->Grid().RowOf(n);
        if (row >= 0) browser->Model().RowChanged(row);
      }
    } catch (const std::exception& e) {
      ReportException("Error refreshing the browser", &e);
    }
    main_.RefreshStatistics();
  };
  hintFilter_ = new THintFilter(*this);
  statusBarRoom_ = new TStatusBarRoom([this](QWidget* window) { FitAboveStatusBar(window); });
  // The interface font chosen in the options at an earlier run; without a choice the
  // windows keep the desktop's font.
  if (InterfaceFontChosen(Settings())) ApplyInterfaceFont(InterfaceFont(Settings()));
#if QT_CONFIG(sessionmanager)
  // When the desktop session ends with the program running, the session manager starts
  // it again at the next login.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager& manager) {
    manager.setRestartCommand({QCoreApplication::applicationFilePath()});
    manager.setRestartHint(QSessionManager::RestartIfRunning);
  }, Qt::DirectConnection);
#endif
  InstallCommands();
}

TMainFrame::~TMainFrame() {
  delete hintFilter_.data();
  delete statusBarRoom_.data();
  main_.refreshElementViews = nullptr;
  repetitionTimer_.stop();
  timeUpdate_.stop();
  main_.statusBarVisible = nullptr;
  main_.collectionOpened = nullptr;
  main_.backgroundVisible = nullptr;
  main_.timeBarVisible = nullptr;
  if (TToolbarDock* dock = main_.Toolbars()) dock->restorePlacement = nullptr;
  if (TStats* stats = main_.StatisticsWindow()) {
    stats->Core().Services().showStatusBar = nullptr;
    stats->Commands().arrangeWarriorLayout = nullptr;
  }
  if (TElWindForm* form = main_.ElementWindowForm()) {
    TElWindServices& s = form->Core().Services();
    s.startStopwatch = nullptr;
    s.stopStopwatch = nullptr;
    s.newestLayoutName = nullptr;
    s.pushLayoutName = nullptr;
    s.saveLayout = nullptr;
    s.applyLayout = nullptr;
    form->Core().Scripts().showStatusBar = nullptr;
  }
  delete back_.data();
  delete statBar_.data();
}

void TMainFrame::BuildTimeBar() {
  timeBar_ = new QToolBar("Time", &main_);
  timeBar_->setObjectName("TimeBar");
  timeBar_->setFont(main_.font());
  AddStopwatchItems(timeBar_);
  AddAlarmItems(timeBar_);
  AddMemoryLabel(timeBar_);
  timeBar_->hide();
  // The sixth toolbar of the dock.
  if (main_.Toolbars()) main_.Toolbars()->AdoptTimeBar(timeBar_);
}

void TMainFrame::AddStopwatchItems(QToolBar* bar) {
  timerButton_ = new QToolButton(bar);
  timerButton_->setObjectName("TimerButton");
  timerButton_->setText("Stopwatch");
  timerButton_->setCheckable(true);
  timerButton_->setToolTip("Start or stop the stopwatch (e.g. to measure video subtitling pauses)");
  QObject::connect(timerButton_, &QToolButton::clicked, [this] {
    // The button shows the watch's state, whatever the click did to it.
    if (stopwatch_.Running()) StopStopwatch(); else StartStopwatch(true);
  });
  bar->addWidget(timerButton_);
  auto* reset = new QToolButton(bar);
  reset->setObjectName("ResetTimer");
  reset->setText("Reset");
  reset->setToolTip("Reset the stopwatch");
  QObject::connect(reset, &QToolButton::clicked, [this] { ResetTimerClick(); });
  bar->addWidget(reset);
  timerDisplay_ = new QLabel(bar);
  timerDisplay_->setObjectName("TimerDisplay");
  timerDisplay_->setStyleSheet("QLabel { color: lime; background: black; padding: 2px 4px; }");
  timerDisplay_->setText(ToQString(stopwatch_.DisplayText()));
  bar->addWidget(timerDisplay_);
}

void TMainFrame::AddAlarmItems(QToolBar* bar) {
  auto* set = new QToolButton(bar);
  set->setObjectName("SetAlarmButton");
  set->setText("Alarm");
  set->setToolTip("Set the alarm timer");
  // The alarm asks its minutes when the message comes; the button does not stay down.
  QObject::connect(set, &QToolButton::clicked, [this, set] {
    set->setDown(false);
    main_.PostMessage(UM_SETALARM);
  });
  bar->addWidget(set);
  auto* reset = new QToolButton(bar);
  reset->setObjectName("ResetAlarmButton");
  reset->setText("Stop alarm");
  reset->setToolTip("Stop the alarm timer");
  QObject::connect(reset, &QToolButton::clicked, [this] { main_.PostMessage(UM_RESETALARM); });
  bar->addWidget(reset);
  alarmDisplay_ = new QLabel(bar);
  alarmDisplay_->setObjectName("AlarmDisplay");
  alarmDisplay_->setToolTip("Alarm timer");
  ShowAlarm("", false);
  bar->addWidget(alarmDisplay_);
  main_.showAlarmDisplay = [this](const std::string& text, bool armed) { ShowAlarm(text, armed); };
}

void TMainFrame::ShowAlarm(const std::string& text, bool armed) {
  if (!alarmDisplay_) return;
  // Yellow while an alarm is armed, white otherwise.
  alarmDisplay_->setStyleSheet(armed ? "QLabel { background: yellow; color: black; padding: 2px 4px; }"
                                     : "QLabel { background: white; color: black; padding: 2px 4px; }");
  alarmDisplay_->setText(ToQString(text));
}

void TMainFrame::AddMemoryLabel(QToolBar* bar) {
  memoryLabel_ = new QLabel(bar);
  memoryLabel_->setObjectName("MemoryLabel");
  memoryLabel_->setToolTip("Total memory used by Quelvaron");
  // Room for the widest figure the one-second tick writes, so that a floating toolbar
  // sized when it appears keeps the label in sight when the figure comes.
  memoryLabel_->setMinimumWidth(memoryLabel_->fontMetrics().horizontalAdvance("  Memory Used: 9999.99 MB") + 8);
  bar->addWidget(memoryLabel_);
}

void TMainFrame::StartStopwatch(bool fromButton) {
  if (stopwatch_.Running()) return;
  if (timerButton_) timerButton_->setChecked(true);
  repetitionTimer_.start();
  stopwatch_.Start(fromButton);
}

void TMainFrame::StopStopwatch() {
  if (!stopwatch_.Running()) return;
  if (timerButton_) timerButton_->setChecked(false);
  repetitionTimer_.stop();
  stopwatch_.Stop();
  RepetitionTimerTimer();
}

void TMainFrame::ResetTimerClick() {
  stopwatch_.Reset();
  RepetitionTimerTimer();
}

void TMainFrame::RepetitionTimerTimer() {
  if (timerDisplay_) timerDisplay_->setText(ToQString(stopwatch_.DisplayText()));
}

void TMainFrame::TimeUpdateTimer() {
  if (memoryLabel_) memoryLabel_->setText(ToQString("  Memory Used: " + FormatByteSize(AllocatedMemory())));
  // A floating Time toolbar placed at a size saved before grows to show its figures.
  if (timeBar_ && timeBar_->isWindow() && timeBar_->isVisible() && main_.Toolbars() &&
      timeBar_->width() < timeBar_->sizeHint().width())
    main_.Toolbars()->FitFloatingToolbar(timeBar_, timeBar_->size());
  // The tray icon counts down to the alarm (the alarm itself shows the balloon when it
  // sounds while the program is in the tray); without an alarm its hint is the program's
  // name (the icon's own hint, "Quelvaron learning", stands only until the first tick).
  const TDateTime alarm = ProgramAlarm().AlarmTime();
  main_.SetTrayHint(alarm > 0 ? ToQString("Quelvaron " + FormatDateTime("hh:nn:ss", std::abs(alarm - Now())))
                              : QString("Quelvaron"));
  if (TStats* stats = main_.StatisticsWindow()) stats->UpdateTimeStatistics(false);
  if (statBar_) statBar_->RefreshBar();
}

void TMainFrame::KeepAboveStatusBar(QWidget* window) {
  if (!window || !statBar_ || !statBar_->isVisible()) return;
  FitAboveStatusBar(window);
  if (!window->isVisible() || !FrameKnown(window) || AwaitsFramedPlace(window))
    if (auto* room = static_cast<TStatusBarRoom*>(statusBarRoom_.data())) room->Watch(window);
}

namespace {

// The height a window had before it was fitted by a frame that the desktop had not told
// yet, and the height that fit gave it: fitted again by its real frame while it still has
// that height, it takes what the real frame leaves of the height it had.
constexpr const char* kUnframedHeight = "qvHeightBeforeUnframedFit";

// The frame the desktop will draw around a window it has not framed yet: that of another
// window of the program it has framed, else a title bar and edges on the generous side
// (the window is fitted again by its real frame as soon as the desktop has drawn it).
QMargins ExpectedFrameMargins(const QWidget* window) {
  for (const QWidget* other : QApplication::topLevelWidgets())
    if (other != window && other->isVisible() && other->windowType() == Qt::Window &&
        !other->windowFlags().testFlag(Qt::FramelessWindowHint) && FrameKnown(other) &&
        !(other->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
      return WindowFrameMargins(other);
  constexpr int kEdge = 8;
  return {kEdge, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + kEdge, kEdge, kEdge};
}

}  // namespace

int TMainFrame::HeightAboveStatusBar(const QWidget* window, const QRect& bounds) const {
  if (!window || !statBar_ || !statBar_->isVisible() ||
      (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    return bounds.height();
  const int limit = statBar_->geometry().top();  // the first row the bar covers
  // The frame as the desktop says it now (the window's own figure lags behind while the
  // desktop frames it); before the desktop has framed the window, the frame it is
  // expected to draw: the window is fitted before it shows, so that it never shows over
  // the bar.
  const QMargins margins =
      window->isVisible() && FrameKnown(window) ? WindowFrameMargins(window) : ExpectedFrameMargins(window);
  const QRect frame = bounds.marginsAdded(margins);
  if (frame.bottom() < limit || frame.top() >= limit) return bounds.height();
  const int height = bounds.height() - (frame.bottom() + 1 - limit);
  return height >= window->minimumHeight() && height > 0 ? height : bounds.height();
}

void TMainFrame::FitAboveStatusBar(QWidget* window) {
  if (!window) return;
  const bool known = window->isVisible() && FrameKnown(window);
  int wanted = window->height();
  if (const QVariant before = window->property(kUnframedHeight); known && before.isValid()) {
    window->setProperty(kUnframedHeight, QVariant());
    if (before.toPoint().y() == wanted) wanted = std::max(wanted, before.toPoint().x());
  }
  const int height = HeightAboveStatusBar(window, QRect(window->geometry().topLeft(), QSize(window->width(), wanted)));
  if (height == window->height()) return;
  if (!known && height < window->height()) {
    const QVariant before = window->property(kUnframedHeight);
    window->setProperty(kUnframedHeight,
                        QPoint(before.isValid() ? before.toPoint().x() : window->height(), height));
  }
  window->resize(window->width(), height);
}

void TMainFrame::ApplyInterfaceFont(const QFont& font) {
  // The Tools and Actions toolbars are given it too: floating, they are windows of their
  // own and take no font from the main window.
  TToolbarDock* dock = main_.Toolbars();
  for (QWidget* w : {static_cast<QWidget*>(&main_), static_cast<QWidget*>(main_.ElementWindowForm()),
                     static_cast<QWidget*>(main_.ContentsWindow()), static_cast<QWidget*>(main_.StatisticsWindow()),
                     static_cast<QWidget*>(ElementDataWindow()), static_cast<QWidget*>(statBar_.data()),
                     main_.ancestorsWindow ? main_.ancestorsWindow() : nullptr, static_cast<QWidget*>(timeBar_.data()),
                     static_cast<QWidget*>(dock ? dock->ToolbarByName(QStringLiteral("Tools")) : nullptr),
                     static_cast<QWidget*>(dock ? dock->ToolbarByName(QStringLiteral("Actions")) : nullptr)})
    if (w) w->setFont(font);
}

void TMainFrame::OpenOptions() {
  TDatabase* db = main_.Shell().HasDatabase() ? &main_.Shell().Database() : nullptr;
  // The contents window makes way for the dialog, and comes back when it closes if it was
  // on the screen before.
  QPointer<TContents> contents = main_.ContentsWindow();
  const bool contentsShown = contents && contents->isVisible() && !contents->isMinimized();
  if (contents) contents->hide();
  if (main_.closeBrowserWindows) main_.closeBrowserWindows();
  if (TElWind* w = main_.ElWind()) w->StoreElement();
  OpenOptionsDialog(db, *optionsWindows_, main_.ElementWindowForm(), [this](TOptions& dialog) {
    dialog.interfaceFontChanged = [this](const QFont& font) { ApplyInterfaceFont(font); };
    dialog.elementFontsChanged = [this] { optionsWindows_->Reload(); };
    dialog.contentsFontChanged = [this](const QFont& font) {
      if (TContents* contents = main_.ContentsWindow())
        for (QAbstractItemView* tree : contents->findChildren<QAbstractItemView*>()) tree->setFont(font);
    };
    dialog.pickDefaultElement = [this, &dialog](std::function<void(std::int32_t)> picked) {
      return PickInContents(dialog, std::move(picked));
    };
    dialog.playSound = [this](std::int32_t member) {
      if (TElWind* w = main_.ElWind(); w && w->Services().playSoundMember) w->Services().playSoundMember(member);
    };
  });
  if (contents && contentsShown && (!contents->isVisible() || contents->isMinimized())) contents->showNormal();
  if (TElWind* w = main_.ElWind()) w->BringWindowToFront();
  main_.RefreshMenus();
}

bool TMainFrame::PickInContents(QDialog& dialog, std::function<void(std::int32_t)> picked) {
  QPointer<TContents> contents = main_.ContentsWindow();
  if (!contents) return false;
  // The dialog is modal: the contents window takes input beside it while it is one of the
  // dialog's windows, and goes back to the program when the pick ends.
  QWidget* owner = contents->parentWidget();
  const Qt::WindowFlags flags = contents->windowFlags();
  const QRect place = contents->geometry();
  contents->setParent(&dialog, flags);
  contents->setGeometry(place);
  auto end = [contents, owner, flags, &dialog] {
    if (!contents || contents->parentWidget() != &dialog) return;
    contents->SetLinkModeActive(false);
    const QRect at = contents->geometry();
    contents->setParent(owner, flags);
    contents->setGeometry(at);
    contents->showMinimized();
  };
  contents->BeginLinkMode(25, 0, [end, picked, &dialog](std::int32_t n) {
    end();
    if (n > 0) picked(n);
    dialog.raise();
    dialog.activateWindow();
  });
  auto finished = std::make_shared<QMetaObject::Connection>();
  *finished = QObject::connect(&dialog, &QDialog::finished, contents, [end, finished] {
    QObject::disconnect(*finished);
    end();
  });
  return true;
}

namespace {

// The name of a layout: layout.ini keeps it in the Windows code page, so letters the code
// page lacks are refused with a message and the name asked again. Empty when cancelled.
std::string AskLayoutName(const std::string& proposed) {
  std::string name = proposed;
  const bool ok = MessageBoxes().InputQuery("New Layout", "Input name", name, TTextForm::CodePage);
  return ok ? Trim(name) : std::string();
}

// The layouts "Contents" and "Browser" are the program's own: a layout saved under one of
// those names is saved all the same, after a warning.
void WarnOfReservedLayoutName(const std::string& name) {
  if (UpperCase(name) == "CONTENTS" || UpperCase(name) == "BROWSER")
    ReportWarning(
        "Contents and Browser layouts are reserved for Quelvaron.\r\nTheir behavior may be different from what you "
        "expect.\r\nConsider using your own unique layout name.");
}

}  // namespace

void TMainFrame::SaveLayoutAs(bool makeDefault) {
  const std::string text = AskLayoutName(layouts_->GetDefaultLayoutName());
  if (text.empty()) return;
  WarnOfReservedLayoutName(text);
  layouts_->SaveLayout(text, makeDefault);
}

void TMainFrame::OpenLayoutManager() {
  QDialog dialog(main_.ElementWindowForm());
  dialog.setObjectName("TLayouts");
  dialog.setWindowTitle("Layouts");
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* defaultLabel = new QLabel(&dialog);
  defaultLabel->setObjectName("DefaultLayout");
  auto* currentLabel = new QLabel(&dialog);
  currentLabel->setObjectName("CurrentLayout");
  auto* list = new QListWidget(&dialog);
  list->setObjectName("ListBox1");
  list->setToolTip("Currently defined layouts");
  auto refill = [&] {
    const QString selected = list->currentItem() ? list->currentItem()->text() : QString();
    list->clear();
    for (const std::string& name : layouts_->ListLayouts()) list->addItem(ToQString(name));
    const auto found = list->findItems(selected, Qt::MatchExactly);
    if (!found.isEmpty()) list->setCurrentItem(found.first());
    defaultLabel->setText("Default: " + ToQString(layouts_->GetDefaultLayoutName()));
    currentLabel->setText("Current: " + ToQString(layouts_->PeekLayoutName()));
  };
  auto button = [&](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, &dialog);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* del = button("Delete", "&Delete");
  QPushButton* apply = button("Apply", "&Apply");
  QPushButton* save = button("Save", "&Save");
  QPushButton* makeDefault = button("Default", "Default");
  QPushButton* close = button("CloseBtn", "&Close");
  auto applySelected = [&] {
    if (list->currentItem())
      layouts_->RestoreLayout(FromQString(list->currentItem()->text()));
    else
      layouts_->ApplyDefaultLayout();
    refill();
  };
  auto deleteSelected = [&] {
    if (!list->currentItem()) {
      ReportWarning("No layout selected");
      return;
    }
    const std::string name = FromQString(list->currentItem()->text());
    if (AskYesNo("Delete layout: " + name) != idYes) return;
    const int row = list->currentRow();
    layouts_->DeleteLayout(name);
    refill();
    if (list->count() > 0) list->setCurrentRow(std::min(row, list->count() - 1));
  };
  QObject::connect(apply, &QPushButton::clicked, &dialog, applySelected);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, applySelected);
  QObject::connect(del, &QPushButton::clicked, &dialog, deleteSelected);
  // Del in the list deletes as the Delete button does.
  auto* delKey = new QAction(list);
  delKey->setShortcut(QKeySequence(Qt::Key_Delete));
  delKey->setShortcutContext(Qt::WidgetShortcut);
  list->addAction(delKey);
  QObject::connect(delKey, &QAction::triggered, &dialog, deleteSelected);
  QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
    const std::string proposed = list->currentItem() ? FromQString(list->currentItem()->text()) : "Noname";
    // The question comes over the dialog, which stops staying on top meanwhile.
    SetStayOnTop(&dialog, false);
    const std::string name = AskLayoutName(proposed);
    SetStayOnTop(&dialog, true);
    if (!name.empty()) {
      WarnOfReservedLayoutName(name);
      layouts_->SaveLayout(name, false);
    }
    refill();
  });
  QObject::connect(makeDefault, &QPushButton::clicked, &dialog, [&] {
    if (list->currentItem())
      layouts_->SetDefaultLayout(FromQString(list->currentItem()->text()));
    else if (!layouts_->PeekLayoutName().empty())
      layouts_->SaveLayout(layouts_->PeekLayoutName(), true);
    refill();
  });
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {apply, save, makeDefault, del, close}) buttons->addWidget(b);
  buttons->addStretch();
  auto* body = new QHBoxLayout;
  body->addWidget(list, 1);
  body->addLayout(buttons);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(defaultLabel);
  layout->addWidget(currentLabel);
  layout->addLayout(body);
  refill();
  dialog.exec();
}

void TMainFrame::InstallCommands() {
  TCommandRegistry& c = main_.Commands();
  c.SetCommand(TMenuCommand::Options, [this] { OpenOptions(); });
  c.SetCommand(TMenuCommand::StatusBar, [this] {
    if (statBar_) statBar_->SetStatusBar(!statBar_->Wanted());
    main_.RefreshMenus();
  });
  auto background = [this] {
    if (back_) back_->SetBackgroundVisible(!back_->isVisible());
    main_.RefreshMenus();
  };
  c.SetCommand(TMenuCommand::Background, background);
  c.SetCommand(TMenuCommand::BackgroundItem, background);
  c.SetCommand(TMenuCommand::ToolbarTime, [this] {
    if (timeBar_ && main_.Toolbars()) main_.Toolbars()->SwitchToolbar(timeBar_);
    main_.RefreshMenus();
  });
  c.SetCommand(TMenuCommand::LayoutManager, [this] { OpenLayoutManager(); });
  c.SetCommand(TMenuCommand::ApplyDefaultLayout, [this] { layouts_->ApplyDefaultLayout(); });
  c.SetCommand(TMenuCommand::ApplyDefaultLayoutItem, [this] { layouts_->ApplyDefaultLayout(); });
  c.SetCommand(TMenuCommand::WarriorLayout, [this] {
    layouts_->ArrangeWarriorLayout();
    layouts_->SaveLayout("Warrior", false);
  });
  c.SetCommand(TMenuCommand::ClassicLayout, [this] { layouts_->ArrangeClassicLayout(); });
  c.SetCommand(TMenuCommand::SaveCustomLayout, [this] { SaveLayoutAs(false); });
  c.SetCommand(TMenuCommand::SaveDefaultLayout, [this] { SaveLayoutAs(true); });
  c.SetCommand(TMenuCommand::SaveDefaultLayoutItem, [this] { SaveLayoutAs(true); });
  c.SetCommand(TMenuCommand::DeleteAllLayouts, [this] {
    layouts_->DeleteAllLayouts();
    main_.RefreshMenus();
  });
  c.SetCommand(TMenuCommand::BackgroundColor, [this] {
    if (!back_) return;
    const QColor colour = QColorDialog::getColor(back_->Colour(), QApplication::activeWindow(), "Background color");
    if (!colour.isValid()) return;
    back_->SetColour(colour);
    if (main_.Shell().HasDatabase() && main_.Shell().Database().CollectionOpen())
      StoreBackgroundColor(main_.Shell().Database(), FromQColor(colour));
    else
      CollectionOptions().backgroundColor = FromQColor(colour);
    back_->SetBackgroundVisible(true);
  });
  c.SetCommand(TMenuCommand::BackgroundPicture, [this] {
    if (!back_) return;
    // The chosen picture is kept in the program's bin folder; an empty choice clears it.
    std::string path;
    TDatabase* db = main_.Shell().HasDatabase() && main_.Shell().Database().CollectionOpen() ? &main_.Shell().Database()
                                                                                            : nullptr;
    if (!ChooseProgramPicture(kBackgroundPicture, path, db)) return;
    back_->SetPicture(PathToQString(path));
    if (!path.empty()) back_->SetBackgroundVisible(true);
  });
}

}  // namespace qv
