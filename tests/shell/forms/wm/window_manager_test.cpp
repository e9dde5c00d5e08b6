// The whole program on a display with a window manager, which passes the activation from
// window to window as a desktop does: toolbars switched off in the docked layout, and
// registry windows closed while other windows take the activation.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QTableWidget>
#include <QMessageBox>
#include <QScreen>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "browsing/forms/contents_window.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/element_players.h"
#include "element_window/element_scripts.h"
#include "element_window/script_interpreter.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/media_player_qt.h"
#include "element_window/media_player.h"
#include "foundation/access_mode.h"
#include "foundation/forms/progress_window.h"
#include "foundation/forms/msg_dialog.h"
#include "foundation/forms/window_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/forms/registry_form.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "shell/forms/registry_windows.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/status_bar.h"
#include "shell/forms/toolbars.h"
#include "shell/window_layouts.h"
#include "platform/ini_file.h"
#include "plan_sleep/alarm.h"
#include "plan_sleep/forms/alarm_dlg.h"
#include "plan_sleep/forms/plan_dlg.h"
#include "plan_sleep/plan.h"
#include "foundation/forms/window_placement_qt.h"
#include "shell/main_menu.h"
#include "support/forms/menu_walk.h"
#include "support/forms/whole_program.h"
#include "support/forms/window_labels.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Generous: the display, the window manager and the HTML engine share a busy machine.
constexpr int kWait = 30000;

struct WindowManagerTest : ::testing::Test {
  WindowManagerTest() : savedLevel(Settings().level), savedAccess(AccessMode()) {}
  ~WindowManagerTest() override {
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  // The program past its start at Professional with full access, its element window the
  // active window.
  static bool Started(test::TWholeProgram& program) {
    Settings().level = 3;
    SetAccessMode(amFull);
    program.main.RefreshMenus();
    if (!QTest::qWaitForWindowExposed(program.element, kWait)) return false;
    program.element->activateWindow();
    return QTest::qWaitForWindowActive(program.element, kWait) && program.element->Core().DisplayedElement() != 0;
  }
  // Ctrl+P in the element window: the schedule plan window once it is active, or none.
  static QPointer<TPlanDlg> OpenPlanByItsKey(test::TWholeProgram& program) {
    if (!Activate(program.element) || !Xdotool({"key", "ctrl+p"}) ||
        !QTest::qWaitFor([] { return TPlanDlg::Instance() && TPlanDlg::Instance()->isActiveWindow(); }, kWait))
      return nullptr;
    return TPlanDlg::Instance();
  }
  // Puts the pointer at `at` on the element window's text (where the Toolbars menu's Time
  // item drops down from the menu bar) and runs Window > Toolbars > Time; the Time toolbar
  // once the desktop has framed it, or nullptr. With `keepOnScreen` false the program's
  // screen keeper is off while the command runs, as if the desktop framed the bar late.
  static QToolBar* ShowTimeToolbarFromTheText(test::TWholeProgram& program, QPoint at, bool keepOnScreen = true) {
    QToolBar* time = program.main.Toolbars()->ToolbarByName(QStringLiteral("Time"));
    QWidget* text = program.element->PaintBox();
    if (time == nullptr || time->isVisible() || text == nullptr) return nullptr;
    const QPoint item = text->mapToGlobal(at);
    if (!Xdotool({"mousemove", "--sync", QString::number(item.x()), QString::number(item.y())}) ||
        !QTest::qWaitFor([&] { return QCursor::pos() == item; }, kWait))
      return nullptr;
    KeepWindowsOnScreen(keepOnScreen);
    program.main.Commands().Run(TMenuCommand::ToolbarTime);
    KeepWindowsOnScreen(true);
    if (!QTest::qWaitForWindowExposed(time, kWait) ||
        !QTest::qWaitFor([&] { return !WindowFrameMargins(time).isNull(); }, kWait))
      return nullptr;
    QApplication::processEvents();
    return time;
  }
  // Runs xdotool on the display: keys and clicks reach the program through the display
  // and its window manager as a user's do.
  static bool Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    return xdotool.waitForFinished(kWait) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
  }
  // Asks the window manager to activate the window, as a task bar does.
  static bool Activate(QWidget* window) {
    return Xdotool({"windowactivate", QString::number(window->winId())}) && QTest::qWaitForWindowActive(window, kWait);
  }
  static bool Click(QWidget* widget, QPoint at) {
    const QPoint global = widget->mapToGlobal(at);
    return Xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}) &&
           Xdotool({"click", "1"});
  }
  // Whether a window the user sees carries the main menu with its Window menu.
  static bool MenuInSight(test::TWholeProgram& program) {
    for (QWidget* window : {static_cast<QWidget*>(&program.main), static_cast<QWidget*>(program.element)}) {
      if (!window->isVisible() || window->isMinimized()) continue;
      QMenuBar* bar = window == &program.main ? program.main.menuBar() : window->findChild<QMenuBar*>("ElementMainMenu");
      if (bar && bar->isVisible() && bar->actions().contains(program.main.ActionNamed("MIWindow"))) return true;
    }
    return false;
  }
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
};

// In the docked layout every toolbar is switched off from Window > Toolbars, the Time
// toolbar last: a window with the main menu stays in sight all along, and Window > Dock
// brings the dock back with the menu on it.
TEST_F(WindowManagerTest, SwitchingOffEveryToolbarKeepsTheMenuInSight) {
  using C = TMenuCommand;
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  TToolbarDock* dock = program.main.Toolbars();
  ASSERT_NE(dock, nullptr);
  // Window > Toolbars > Dock toolbars: the dock shows with every toolbar on a page of it.
  program.main.Commands().Run(C::DockToolbars);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.main, kWait));
  ASSERT_TRUE(dock->DockShown());
  ASSERT_EQ(dock->TopPanel()->count(), 6);
  ASSERT_TRUE(MenuInSight(program));
  // The element window's title bar comes below the dock's frame, not over the dock's pages.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return program.element->frameGeometry().top() > program.main.frameGeometry().bottom(); }, kWait))
      << program.element->frameGeometry().top() << " " << program.main.frameGeometry().bottom();
  for (const char* item : {"MIToolsToolbar", "MIComposeToolbar", "MIFormatToolbar", "MIReadToolbar",
                           "MIActionsToolbar", "MITimeToolbar"}) {
    SCOPED_TRACE(item);
    program.main.Commands().Open(C::MenuWindow);
    program.main.Commands().Open(C::MenuToolbars);
    program.main.RefreshMenus();
    QAction* action = program.main.ActionNamed(item);
    ASSERT_TRUE(action->isChecked());
    action->trigger();
    // The windows settle as the window manager maps and unmaps them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return MenuInSight(program); }, kWait));
    QApplication::processEvents();
    EXPECT_TRUE(MenuInSight(program));
  }
  for (QToolBar* bar : dock->All()) EXPECT_FALSE(dock->IsShown(bar)) << bar->objectName().toStdString();
  // The menu's Window > Dock shows the dock again, the menu on it.
  program.main.ActionNamed("MIDock")->trigger();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&program.main, kWait));
  EXPECT_TRUE(dock->DockShown());
  EXPECT_TRUE(program.main.menuBar()->isVisible());
}

// A floating toolbar and the element window saved with the layout "Last used" and put
// back from it, as each start does: they come back where they were left, their frames
// at the same places, however often (not a title bar lower at each start).
TEST_F(WindowManagerTest, TheLastUsedLayoutPutsFloatingToolbarsAndWindowsBackWhereTheyWere) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  ASSERT_NE(program.main.Frame(), nullptr);
  QToolBar* time = program.main.Frame()->TimeBar();
  ASSERT_NE(time, nullptr);
  program.main.Toolbars()->FloatToolbar(time, 420, 360);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(time, kWait));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !WindowFrameMargins(time).isNull(); }, kWait));
  program.element->setGeometry(200, 150, 800, 600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.element->geometry() == QRect(200, 150, 800, 600); }, kWait));
  const QRect timeLeft = time->frameGeometry();
  const QRect elementLeft = program.element->frameGeometry();
  TWindowLayouts& layouts = program.main.Frame()->Layouts();
  for (int start = 1; start <= 3; ++start) {
    layouts.SaveLayout("Last used", false);
    ASSERT_TRUE(layouts.RestoreLayout("Last used"));
    // The bar sizes itself to its buttons: where it stands is what it keeps.
    EXPECT_TRUE(QTest::qWaitFor([&] { return time->frameGeometry().topLeft() == timeLeft.topLeft(); }, 5000))
        << "start " << start << ": the Time toolbar's frame at " << time->frameGeometry().x() << ","
        << time->frameGeometry().y() << ", left at " << timeLeft.x() << "," << timeLeft.y();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.element->frameGeometry() == elementLeft; }, 5000))
        << "start " << start << ": the element window's frame at " << program.element->frameGeometry().y()
        << ", left at " << elementLeft.y();
  }
}

// A toolbar that the layout "Last used" keeps floating comes out at the start where the
// layout keeps it (its own area, as the desktop places it, at the stored place, so that
// every later start finds it there too) and stays above the element window, which comes
// to the front after it and again when the user activates it.
TEST_F(WindowManagerTest, AFloatingToolbarOfTheLastUsedLayoutShowsAtItsPlaceAboveTheElementWindow) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  ASSERT_NE(program.main.Frame(), nullptr);
  QToolBar* read = program.main.Toolbars()->ToolbarByName(QStringLiteral("Read"));
  ASSERT_NE(read, nullptr);
  ASSERT_FALSE(read->isVisible());
  TWindowLayouts& layouts = program.main.Frame()->Layouts();
  layouts.SaveLayout("Last used", false);
  ASSERT_TRUE(TIniFile(layouts.Path()).WriteString("Last used", "Read", "[420,260,300,30,0]"));
  ASSERT_TRUE(layouts.RestoreLayout("Last used"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(read, kWait));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !WindowFrameMargins(read).isNull(); }, kWait));
  // Where the display has the toolbar's own area, and the order of the windows from the
  // bottom up.
  const auto placeOnDisplay = [](QWidget* w) {
    QProcess info;
    info.start("xwininfo", {"-id", QString::number(w->winId())});
    if (!info.waitForFinished(kWait)) return QPoint(-1, -1);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpression x("Absolute upper-left X:\\s*(-?\\d+)"), y("Absolute upper-left Y:\\s*(-?\\d+)");
    return QPoint(x.match(text).captured(1).toInt(), y.match(text).captured(1).toInt());
  };
  const auto above = [](QWidget* upper, QWidget* lower) {
    QProcess prop;
    prop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    if (!prop.waitForFinished(kWait)) return false;
    const QString text = QString::fromUtf8(prop.readAllStandardOutput());
    QList<WId> order;
    for (const QRegularExpressionMatch& m : QRegularExpression("0x[0-9a-fA-F]+").globalMatch(text))
      order.append(m.captured(0).toULongLong(nullptr, 16));
    const qsizetype up = order.indexOf(upper->winId()), low = order.indexOf(lower->winId());
    return up >= 0 && low >= 0 && up > low;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return placeOnDisplay(read) == QPoint(420, 260); }, 5000))
      << "the Read toolbar at " << placeOnDisplay(read).x() << "," << placeOnDisplay(read).y();
  EXPECT_TRUE(QTest::qWaitFor([&] { return read->geometry().topLeft() == QPoint(420, 260); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return above(read, program.element); }, 5000));
  // Saved again, it keeps its place.
  layouts.SaveLayout("Last used", false);
  EXPECT_EQ(TIniFile(layouts.Path()).ReadString("Last used", "Read", "").rfind("[420,260,", 0), 0u)
      << TIniFile(layouts.Path()).ReadString("Last used", "Read", "");
  // The user activates the element window, and the program is left and entered again.
  ASSERT_TRUE(Activate(program.element));
  EXPECT_TRUE(QTest::qWaitFor([&] { return above(read, program.element); }, 5000));
  program.main.Toolbars()->HideToolbars();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !read->isVisible(); }, kWait));
  program.main.Toolbars()->ShowToolbars();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(read, kWait));
  program.element->raise();
  EXPECT_TRUE(QTest::qWaitFor([&] { return above(read, program.element); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return placeOnDisplay(read) == QPoint(420, 260); }, 5000));
}

// At the next start the dock shows only as the layout is applied, and until then the
// element window carries the main menu: it comes back where it was left, not a menu bar
// higher, and below the dock.
TEST_F(WindowManagerTest, TheLastUsedLayoutWithTheDockPutsTheElementWindowBackAtTheNextStart) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  ASSERT_NE(program.main.Frame(), nullptr);
  TToolbarDock& dock = *program.main.Toolbars();
  dock.ShowToolbarDock(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.main, kWait));
  program.element->setGeometry(200, 300, 800, 500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.element->geometry() == QRect(200, 300, 800, 500); }, kWait));
  const QRect left = program.element->geometry();
  TWindowLayouts& layouts = program.main.Frame()->Layouts();
  for (int start = 1; start <= 3; ++start) {
    layouts.SaveLayout("Last used", false);
    dock.ShowToolbarDock(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.main.isVisible(); }, kWait));
    ASSERT_TRUE(layouts.RestoreLayout("Last used"));
    EXPECT_TRUE(dock.DockShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.element->geometry() == left; }, 5000))
        << "start " << start << ": the element window at " << program.element->geometry().y() << ", left at "
        << left.y();
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The program's own message boxes, which the walk answers with Esc.
struct WindowManagerWalkTest : ::testing::Test {
  WindowManagerWalkTest()
      : savedLevel(Settings().level), savedAccess(AccessMode()), savedBoxes(InstallWindowMessageBoxes()) {}
  ~WindowManagerWalkTest() override {
    InstallMessageBoxes(savedBoxes);
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  TMessageBoxes* savedBoxes;
  test::TTempHome home;
  test::TRecordingDesktop desktop;
};

// Every item of the main menu at 1280 x 1024, the program's own question boxes and file
// browsers in place: every modal window a command opens is answered with Esc and closes,
// and lies on the screen; every other window a command leaves open lies on the screen
// with its frame; no window shows an "&" where a letter was to be underlined.
TEST_F(WindowManagerWalkTest, EveryModalWindowTheMenusOpenClosesWithEscAndFitsTheScreen) {
  std::set<std::string> faults;
  std::set<std::string> seen;
  auto look = [&](QWidget* window) {
    seen.insert(test::Describe(window));
    test::CheckWindowLooks(window, faults);
    const QScreen* screen = window->screen();
    if (!screen) return;
    // The window itself; the border the window manager draws around it may touch the edge.
    const QRect area = screen->geometry();
    const QRect inside = window->geometry();
    if (!area.contains(inside))
      faults.insert(test::Describe(window) + " lies beyond the screen at " + std::to_string(inside.x()) + "," +
                    std::to_string(inside.y()) + " " + std::to_string(inside.width()) + " x " +
                    std::to_string(inside.height()));
  };
  // The windows that stay open after a command: their labels.
  std::set<std::string> labels;
  auto lookAtLabels = [&](QWidget* window) {
    seen.insert(test::Describe(window));
    std::set<std::string> found;
    test::CheckWindowLooks(window, found);
    for (const std::string& fault : found)
      if (fault.find("\"&\"") != std::string::npos) labels.insert(fault);
  };
  // The windows that stay open after a command: once the window manager has placed them,
  // each one with its frame lies within the screen area it leaves for windows. A window
  // found beyond it is named once and not waited for again.
  std::set<std::string> open;
  std::set<std::string> beyond;
  std::vector<QPointer<QWidget>> named;
  auto checkPlace = [&](QWidget* window, const TMenuItem& item) {
    open.insert(test::Describe(window));
    for (const QPointer<QWidget>& w : named)
      if (w == window) return;
    QPointer<QWidget> guard(window);
    auto fits = [&] {
      if (!guard || !guard->isVisible() || guard->isMinimized() || !guard->screen()) return true;
      return guard->screen()->availableGeometry().contains(guard->frameGeometry());
    };
    if (QTest::qWaitFor(fits, 5000)) return;
    named.push_back(guard);
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    beyond.insert(test::Describe(window) + " with its frame at " + std::to_string(frame.x()) + "," +
                  std::to_string(frame.y()) + " " + std::to_string(frame.width()) + " x " +
                  std::to_string(frame.height()) + " (inside " + std::to_string(inside.width()) + " x " +
                  std::to_string(inside.height()) + ") lies beyond the screen after " + item.name);
  };
  // The watchdog is there before the program: a question at the start is a modal window too.
  test::TWatchdog watchdog(look, true);
  test::TWholeProgram program;
  ASSERT_TRUE(WindowManagerTest::Started(program));
  const int run = test::RunEveryMenuItem(program, [&](const TMenuItem& item) {
    watchdog.NextCommand();
    std::vector<QPointer<QWidget>> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && !window->isMinimized() && !qobject_cast<QMenu*>(window) &&
          window->windowType() != Qt::ToolTip)
        shown.emplace_back(window);
    for (const QPointer<QWidget>& window : shown) {
      if (!window || !window->isVisible()) continue;
      lookAtLabels(window);
      if (window != QApplication::activeModalWidget()) checkPlace(window, item);
    }
  });
  std::printf("menu walk: %d items run, %d modal windows closed by Esc, %d closed otherwise, %zu windows looked at, "
              "%zu open windows placed, %zu beyond the screen\n",
              run, watchdog.escaped, watchdog.closed, seen.size(), open.size(), beyond.size());
  EXPECT_GT(run, 150);
  EXPECT_GT(watchdog.escaped, 40);
  EXPECT_TRUE(watchdog.stuck.empty()) << "not closed by Esc: " << ::testing::PrintToString(watchdog.stuck);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  EXPECT_TRUE(labels.empty()) << ::testing::PrintToString(labels);
  EXPECT_GT(open.size(), 20u);
  EXPECT_TRUE(beyond.empty()) << ::testing::PrintToString(beyond);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// With the lexicon window open, Insert and Generate elements in the text registry window,
// a click in the contents window's tree and Ctrl+F4 on the text registry window: the
// window goes while the window manager hands the activation to another window, and the
// program goes on with the lexicon window and the registry's user lists whole.
TEST_F(WindowManagerTest, ClosingARegistryWindowWithCtrlF4PassesTheActivationOn) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  TDatabase& db = program.main.Shell().Database();
  TRegistry& texts = *db.GetRegistry(rkText);
  std::vector<std::int32_t> members;
  for (const char16_t* name : {u"red sky", u"green sea"}) members.push_back(texts.AddText(name));
  // An item with a rich text component, the current component.
  const std::int32_t item = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(item);
    data.NewComponent(1, ctRTF);
    SetComponentText(data, 1, u"question");
    SetComponentRect(data, 1, 10, 10, 500, 200);
    data.SetModified();
    data.Save(item);
  }
  program.element->Core().GoToElement(item);
  program.element->Core().StoreCurrentComponent(1);
  QPointer<TRegistryForm> lexicon = OpenRegistryWindow(rkLexicon);
  ASSERT_NE(lexicon, nullptr);
  ASSERT_TRUE(Activate(lexicon));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QPointer<TRegistryForm> window = OpenRegistryWindow(rkText);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Activate(window));
    window->GoToMember(members[0]);
    window->findChild<QPushButton*>("Insert")->click();
    window->findChild<QAction*>("MIGenerateCollection")->trigger();
    // A click in the tree.
    // A click in the tree, which takes the activation from the registry window.
    program.contents->RestoreToFront(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program.contents.get(), kWait));
    QTreeView* tree = program.contents->TreeView();
    ASSERT_TRUE(Click(tree->viewport(), tree->visualRect(tree->model()->index(0, 0)).center()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.contents.get(), kWait));
    // Ctrl+F4 on the text registry window.
    ASSERT_TRUE(Activate(window));
    ASSERT_TRUE(Xdotool({"key", "ctrl+F4"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, kWait))
        << "the active window: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none") << " "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "");
    // The window manager gives the activation to another window of the program.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }, kWait));
    ASSERT_FALSE(lexicon.isNull());
    ASSERT_TRUE(Activate(lexicon));
  }
  // The members' users are listed from the registry's files without a fault.
  const std::size_t shown = boxes.shown.size();
  for (std::int32_t member : members) {
    std::vector<TUserLine> lines;
    texts.ListUsers(member, lines, false);
    EXPECT_FALSE(lines.empty()) << member;
  }
  EXPECT_EQ(boxes.shown.size(), shown) << ::testing::PrintToString(boxes.Texts());
}

// A long operation's progress box takes the activation from the element window: the
// element is neither saved nor left, and the activation coming back from the box does not
// enter it again. When the activation goes from the box to another window, the element
// window is left as for any other window.
TEST_F(WindowManagerTest, AProgressBoxLeavesTheElementWindowsElementEntered) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  TElWind& core = program.element->Core();
  const std::int32_t shown = core.DisplayedElement();
  ASSERT_TRUE(core.Activated());
  InstallProgressWindows();
  auto boxActive = [](TProgressBox& box) {
    return QTest::qWaitFor(
        [&] {
          box.Break();
          return qobject_cast<TProgressWindow*>(QApplication::activeWindow()) != nullptr;
        },
        kWait);
  };
  {
    TCurrentProgress progress("Sorting", 10);
    ASSERT_TRUE(boxActive(progress.Box()));
    EXPECT_TRUE(core.Activated());
  }
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element, kWait));
  EXPECT_TRUE(core.Activated());
  EXPECT_EQ(core.DisplayedElement(), shown);

  {
    TCurrentProgress progress("Sorting", 10);
    ASSERT_TRUE(boxActive(progress.Box()));
    ASSERT_TRUE(Activate(program.contents.get()));
    EXPECT_FALSE(core.Activated());
  }
  InstallProgressViewFactory(nullptr);
}

// A running script goes on while NAVIGATION takes the window's caption and menu away and
// gives them back, and while a box is shown over the element window: the element is
// neither stored nor entered again when the activation comes back (no jump to the
// read-point). Another of the program's windows taking the activation still leaves it.
TEST_F(WindowManagerTest, AScriptGoesOnThroughNavigationAndABoxOverTheElementWindow) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  TElWind& core = program.element->Core();
  int readPointJumps = 0;
  core.Services().selectReadPoint = [&] { ++readPointJumps; };
  // The jumps of the element's display are past.
  QCoreApplication::processEvents();
  readPointJumps = 0;
  TScriptInterpreter& script = core.Scripts().Interpreter();
  script.Load("NAVIGATION off\nWAIT 300\nNAVIGATION on\nWAIT 300\nLABEL Loop\nWAIT 20\nGOTO Loop", 0);
  script.Run();
  ASSERT_TRUE(QTest::qWaitFor([&] { return script.LineNo() >= 5 || !script.Running(); }, kWait));
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element, kWait));
  QCoreApplication::processEvents();
  EXPECT_TRUE(script.Running());
  EXPECT_TRUE(core.Activated());
  EXPECT_EQ(readPointJumps, 0);

  QMessageBox box(QMessageBox::Information, "Quelvaron", "Over the element", QMessageBox::Ok, program.element);
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box, kWait));
  EXPECT_TRUE(script.Running());
  EXPECT_TRUE(core.Activated());
  box.close();
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element, kWait));
  QCoreApplication::processEvents();
  EXPECT_TRUE(script.Running());
  EXPECT_TRUE(core.Activated());
  EXPECT_EQ(readPointJumps, 0);

  ASSERT_TRUE(Activate(program.contents.get()));
  // The element window hears of the activation it lost as the desktop tells it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !script.Running() && !core.Activated(); }, kWait))
      << "running " << script.Running() << ", activated " << core.Activated();
}

// A start whose element window comes back at a stored rectangle reaching the bottom of the
// screen, from the layout of the last use or from the window's own placement: once the
// desktop has framed it, its frame ends above the status bar, which stays in sight with
// the hints it shows while the first element loads.
TEST_F(WindowManagerTest, TheElementWindowOfAStartEndsAboveTheStatusBar) {
  struct {
    const char* name;
    bool fromLayout;
  } const cases[] = {{"the layout of the last use", true}, {"the window's own placement", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QRect stored;
    std::string layoutFile, collectionIni;
    {
      test::TWholeProgram program;
      ASSERT_TRUE(Started(program));
      program.main.Frame()->StatusBar()->SetStatusBar(true);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !WindowFrameMargins(program.element).isNull(); }, kWait));
      const QRect area = program.element->screen()->availableGeometry();
      stored = QRect(200, 100, 700, area.bottom() + 1 - 100 - WindowFrameMargins(program.element).bottom());
      program.element->setGeometry(stored);
      ASSERT_TRUE(QTest::qWaitFor([&] { return program.element->geometry() == stored; }, kWait));
      program.main.Frame()->Layouts().SaveLayout("Last used", false);
      layoutFile = program.main.Frame()->Layouts().Path();
      collectionIni = program.main.Shell().Database().CollectionIni()->FileName();
    }
    // The program has ended, keeping the element window's place.
    if (c.fromLayout) {
      ASSERT_TRUE(TIniFile(layoutFile).ValueExists("Last used", "Element"));
    } else {
      ASSERT_TRUE(TIniFile(layoutFile).EraseSection("Last used"));
      ASSERT_TRUE(TIniFile(collectionIni).WriteString(
          "Window", "Element",
          "[" + std::to_string(stored.x()) + "," + std::to_string(stored.y()) + "," + std::to_string(stored.width()) +
              "," + std::to_string(stored.height()) + "]"));
    }
    // Where the element window stands when the desktop first shows it.
    class TFirstShown : public QObject {
     public:
      bool eventFilter(QObject* watched, QEvent* e) override {
        if (!seen && e->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed())
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == watched && dynamic_cast<TElWindForm*>(w)) {
              seen = true;
              geometry = w->geometry();
            }
        return false;
      }
      bool seen = false;
      QRect geometry;
    } firstShown;
    qApp->installEventFilter(&firstShown);
    test::TWholeProgram program;
    TStatBar* bar = program.main.Frame()->StatusBar();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program.element, kWait));
    qApp->removeEventFilter(&firstShown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !WindowFrameMargins(program.element).isNull(); }, kWait));
    ASSERT_TRUE(bar->isVisible());
    const auto frameBottom = [&] {
      return program.element->geometry().marginsAdded(WindowFrameMargins(program.element)).bottom();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return frameBottom() < bar->geometry().top(); }, 5000))
        << "the element window's frame ends at " << frameBottom() << ", the status bar begins at "
        << bar->geometry().top();
    // And stays there as the start ends.
    QApplication::processEvents();
    EXPECT_LT(frameBottom(), bar->geometry().top());
    EXPECT_GT(program.element->height(), stored.height() - 100);
    // It was there from the moment it showed: it never covered the bar before it was fitted.
    ASSERT_TRUE(firstShown.seen);
    EXPECT_LT(firstShown.geometry.bottom() + WindowFrameMargins(program.element).bottom(), bar->geometry().top())
        << "first shown at " << firstShown.geometry.top() << ".." << firstShown.geometry.bottom();
  }
}

// A sound that plays when its element is shown (its Play At holds the browsing state) on the
// element the program shows once the collection has opened: the layout of the last use
// shows the dock and the contents window meanwhile, and the element window keeps the
// activation, so the sound plays on instead of stopping as the element is stored.
TEST_F(WindowManagerTest, TheSoundOfTheFirstElementPlaysOnWhileTheLayoutShowsItsWindows) {
  // The program's own players, as main() installs them.
  struct TQtPlayers {
    TQtPlayers() : previous(SetMediaPlayerMaker({})) { InstallQtMediaPlayers(); }
    ~TQtPlayers() { SetMediaPlayerMaker(previous); }
    TMediaPlayerMaker previous;
  } players;
  {
    test::TWholeProgram program;
    ASSERT_TRUE(Started(program));
    TDatabase& db = program.main.Shell().Database();
    // Ten seconds of a tone: 8 kHz, 16 bits, mono.
    const std::uint32_t samples = 8000 * 10;
    std::string wave;
    const auto put = [&wave](std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) wave += static_cast<char>(v >> (8 * i));
    };
    wave += "RIFF";
    put(36 + samples * 2, 4);
    wave += "WAVEfmt ";
    for (const auto& [v, bytes] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}})
      put(v, bytes);
    wave += "data";
    put(samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i)
      put(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 8000))), 2);
    const std::string file = home.File("tone.wav");
    std::ofstream(file, std::ios::binary) << wave;
    std::int32_t sound = 0;
    {
      TQuietRegistries quiet;
      sound = ImportRegistryFile(db, *db.GetRegistry(rkSound), file, "tone", false, true, 0);
    }
    ASSERT_GT(sound, 0) << boxes.LastText();
    const std::int32_t item = db.AddElement(0, 1, etItem, 0);
    {
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      data.SetElementNumber(item);
      data.NewComponent(1, ctSound);
      data.SetSoundMember(1, sound);
      data.SetPlayAt(1, 1 << 2);
      SetComponentRect(data, 1, 10, 10, 400, 100);
      data.SetModified();
      data.Save(item);
    }
    // The layout of the last use shows the dock and the contents window, each of which the
    // window manager would activate as it maps it.
    TToolbarDock& dock = *program.main.Toolbars();
    dock.ShowToolbarDock(true);
    program.contents->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.main, kWait));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program.contents.get(), kWait));
    program.main.Frame()->Layouts().SaveLayout("Last used", false);
    dock.ShowToolbarDock(false);
    program.contents->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.main.isVisible() && !program.contents->isVisible(); }, kWait));
    ASSERT_TRUE(Activate(program.element));

    // What follows the open of a collection: the layout, the element, its autoplay.
    CollectionOptions().defaultElement = item;
    TElWind& core = program.element->Core();
    program.main.PostCollectionOpened();
    TMediaPlayer* player = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          player = core.DisplayedElement() == item ? core.Players().GetPlayer(1) : nullptr;
          return player != nullptr && program.contents->isVisible() && program.main.isVisible();
        },
        kWait))
        << boxes.LastText();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program.contents.get(), kWait));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.main, kWait));
    // The windows are on the screen: the sound goes on for a good while after that, or it
    // was stopped as they came.
    ASSERT_TRUE(player->IsPlaying());
    const std::int64_t shown = player->Position();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying() || player->Position() >= shown + 1500; }, kWait));
    EXPECT_TRUE(player->IsPlaying()) << player->Position();
    EXPECT_TRUE(program.element->isActiveWindow());
    EXPECT_TRUE(core.Activated());
    core.Players().StopOtherPlayers(0);
  }
}

// The alarm window stays on top of the program's windows. The box it raises (here the
// one that says no sound device plays the alarm) shows above it, where the user reads and
// answers it, and not hidden under it while it holds the keyboard.
TEST_F(WindowManagerTest, TheBoxTheAlarmRaisesShowsAboveTheAlarmWindow) {
  // The window the user works in keeps the activation, as when the alarm sounds.
  QWidget work;
  work.setWindowTitle("Work");
  work.setGeometry(200, 200, 700, 500);
  work.show();
  ASSERT_TRUE(Activate(&work));
  TAlarmDlg alarm(nullptr, nullptr);
  ShowWithoutActivating(&alarm, [&] { alarm.show(); });
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&alarm, kWait));
  work.raise();
  ASSERT_TRUE(Activate(&work));
  // The program's windows from the bottom of the desktop's stacking order to its top.
  const auto stacking = [] {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    xprop.waitForFinished(kWait);
    std::vector<WId> ids;
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    static const QRegularExpression hex("0x[0-9a-fA-F]+");
    for (auto m = hex.globalMatch(out); m.hasNext();) ids.push_back(m.next().captured().toULongLong(nullptr, 16));
    return ids;
  };
  bool seen = false;
  bool above = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
          box = QApplication::activeModalWidget();
          return box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed();
        },
        kWait);
    if (shown) {
      seen = true;
      // The box has the keyboard; the user's window is brought back to the front, as the
      // alarm does when it shows, the box raised again, as a click on it does, and the
      // alarm window raised, as a click on it does: the desktop restacks the program's
      // windows each time.
      const bool active = QTest::qWaitFor([&] { return box->isActiveWindow(); }, kWait);
      work.raise();
      box->raise();
      alarm.raise();
      // Moved after it is raised: once the desktop has placed it, it has restacked it.
      const QRect placed = alarm.windowHandle()->geometry();
      alarm.move(alarm.pos() + QPoint(5, 5));
      const bool restacked = QTest::qWaitFor([&] { return alarm.windowHandle()->geometry() != placed; }, kWait);
      // Once the desktop has stacked both.
      above = active && restacked && QTest::qWaitFor(
          [&] {
            const std::vector<WId> ids = stacking();
            const auto boxAt = std::find(ids.begin(), ids.end(), box->winId());
            const auto alarmAt = std::find(ids.begin(), ids.end(), alarm.winId());
            return boxAt != ids.end() && alarmAt != ids.end() && boxAt > alarmAt;
          },
          kWait);
    }
    if (box) box->close();
  });
  MsgDialogInformation("Alarm!\r\nNo sound device to play the alarm sound");
  ASSERT_TRUE(seen) << "no box showed";
  EXPECT_TRUE(above) << "the alarm window covers its box";
}

// An alarm that rings on a machine without a sound device says so in a box that stands
// beside the alarm window: neither hides the other's times and buttons.
TEST_F(WindowManagerTest, TheNoSoundDeviceBoxOfAnAlarmLeavesTheAlarmWindowInSight) {
  // The program's own boxes, in place of the recorder.
  struct TWindowBoxes {
    TWindowBoxes() : saved(InstallWindowMessageBoxes()) {}
    ~TWindowBoxes() { InstallMessageBoxes(saved); }
    TMessageBoxes* saved;
  } windowBoxes;
  // The program's screen keeper, which gives a box its frame's place once the desktop has
  // framed it, is on as in the running program.
  KeepWindowsOnScreen(true);
  const std::string sound = home.File("ring.wav");
  test::WriteBytes(sound, "RIFF");
  const std::string savedFile = Settings().alarmFile;
  Settings().alarmFile = sound;
  TAlarmDevices devices([] {}, [] {}, {});
  // No sound device: the sound cannot be played.
  ProgramAlarm().Ports().playSound = [](const std::string&) { return false; };
  QRect box;
  QRect alarm;
  // Once the desktop has framed both, their places are taken and the box is answered.
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* shown = QApplication::activeModalWidget();
    // The box has its place once the screen keeper has given it its frame's place (it then
    // drops the centring it waited to do).
    if (!shown || !devices.Dialog() || !shown->isVisible() || WindowFrameMargins(shown).isNull() ||
        WindowFrameMargins(devices.Dialog()).isNull() || shown->property("qvCentredOn").isValid())
      return;
    poll.stop();
    box = shown->frameGeometry();
    alarm = devices.Dialog()->frameGeometry();
    shown->close();
  });
  poll.start();
  ProgramAlarm().RaiseAlarm();
  poll.stop();
  ProgramAlarm().HandleResetRequest();
  Settings().alarmFile = savedFile;
  ASSERT_FALSE(box.isNull()) << "no box showed";
  EXPECT_FALSE(box.intersects(alarm)) << "the box at " << box.x() << "," << box.y() << " " << box.width() << "x"
                                      << box.height() << ", the alarm window at " << alarm.x() << "," << alarm.y()
                                      << " " << alarm.width() << "x" << alarm.height();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(box));
}

// The schedule plan window opened by its key (Ctrl+P in the element window) closes with
// Esc whatever has the keyboard in it: the table, the day length box; in a cell being
// edited the first Esc ends the edit only and the next one closes the window.
TEST_F(WindowManagerTest, EscClosesTheSchedulePlanWhateverHasTheKeyboardInIt) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  const auto cellCentre = [](QTableWidget* grid, int row, int column) {
    return grid->viewport()->mapTo(grid, grid->visualRect(grid->model()->index(row, column)).center());
  };
  struct TCase {
    const char* where;
    std::function<bool(TPlanDlg&)> focus;
    // The Esc presses the window stays open through.
    int kept = 0;
  };
  const TCase cases[] = {
      {"the table",
       [&](TPlanDlg& plan) {
         return Click(plan.Grid(), cellCentre(plan.Grid(), 0, pcActivity)) &&
                QTest::qWaitFor([&] { return plan.Grid()->hasFocus(); }, kWait);
       }},
      {"a cell being edited",
       [&](TPlanDlg& plan) {
         // A click on the length, then F2 opens it for typing.
         if (!Click(plan.Grid(), cellCentre(plan.Grid(), 0, pcLength)) ||
             !QTest::qWaitFor([&] { return plan.Grid()->hasFocus() && plan.Grid()->currentColumn() == pcLength; }, kWait) ||
             !Xdotool({"key", "F2"}))
           return false;
         return QTest::qWaitFor(
             [&] {
               auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
               return editor && plan.Grid()->isAncestorOf(editor);
             },
             kWait);
       },
       1},
      {"the day length box",
       [&](TPlanDlg& plan) {
         auto* length = plan.findChild<QLineEdit*>("LenEdit");
         return length && Click(length, length->rect().center()) &&
                QTest::qWaitFor([&] { return length->hasFocus(); }, kWait);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.where);
    QPointer<TPlanDlg> plan = OpenPlanByItsKey(program);
    ASSERT_TRUE(plan) << "Ctrl+P in the element window opened no active plan window";
    ASSERT_GT(plan->Grid()->rowCount(), 0);
    ASSERT_TRUE(c.focus(*plan));
    for (int i = 0; i < c.kept; ++i) {
      ASSERT_TRUE(Xdotool({"key", "Escape"}));
      ASSERT_TRUE(QTest::qWaitFor([&] { return plan && plan->Grid()->hasFocus(); }, kWait)) << boxes.LastText();
      EXPECT_TRUE(plan->isVisible());
    }
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return plan.isNull(); }, kWait)) << boxes.LastText();
    if (plan) delete plan.data();
  }
}

// The schedule plan's menu keys run their items whatever has the keyboard in the window:
// Ctrl+E opens the activity's description editor from the plan list, the day length box
// and a cell being edited as from the table, and leaves the plan list's text alone.
TEST_F(WindowManagerTest, TheSchedulePlansMenuKeysWorkWhateverHasTheKeyboardInIt) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  const auto cellCentre = [](QTableWidget* grid, int row, int column) {
    return grid->viewport()->mapTo(grid, grid->visualRect(grid->model()->index(row, column)).center());
  };
  const auto clickToFocus = [&](TPlanDlg& plan, const char* name) {
    auto* box = plan.findChild<QWidget*>(name);
    return box && Click(box, box->rect().center()) &&
           QTest::qWaitFor([&] { return box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()); }, kWait);
  };
  struct TCase {
    const char* where;
    std::function<bool(TPlanDlg&)> focus;
  };
  const TCase cases[] = {
      {"the plan list", [&](TPlanDlg& plan) { return clickToFocus(plan, "ComboBox1"); }},
      {"the day length box", [&](TPlanDlg& plan) { return clickToFocus(plan, "LenEdit"); }},
      {"a cell being edited",
       [&](TPlanDlg& plan) {
         return Click(plan.Grid(), cellCentre(plan.Grid(), 0, pcLength)) &&
                QTest::qWaitFor([&] { return plan.Grid()->hasFocus() && plan.Grid()->currentColumn() == pcLength; }, kWait) &&
                Xdotool({"key", "F2"}) && QTest::qWaitFor([&] {
                  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                  return editor && plan.Grid()->isAncestorOf(editor);
                }, kWait);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.where);
    QPointer<TPlanDlg> plan = OpenPlanByItsKey(program);
    ASSERT_TRUE(plan) << "Ctrl+P in the element window opened no active plan window";
    ASSERT_GT(plan->Grid()->rowCount(), 0);
    const QString planName = plan->findChild<QComboBox*>("ComboBox1")->currentText();
    ASSERT_TRUE(c.focus(*plan));
    boxes.textEditors.clear();
    ASSERT_TRUE(Xdotool({"key", "ctrl+e"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.textEditors.empty(); }, 5000));
    EXPECT_EQ(boxes.textEditors, std::vector<std::string>{"Editing Plan Activity"});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->findChild<QComboBox*>("ComboBox1")->currentText(), planName);
    plan->Plan().SetModified(false);
    plan->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return plan.isNull(); }, kWait));
    if (plan) delete plan.data();
  }
}

// Window > Toolbars > Time, chosen on the element window's menu bar, brings the Time
// toolbar out of the dock: it floats where it leaves the element window's text in sight,
// not at the pointer over its first line.
TEST_F(WindowManagerTest, TheTimeToolbarShownFromTheMenuLeavesTheElementWindowsTextInSight) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  // The pointer where the Toolbars menu's Time item drops down from the menu bar: on the
  // first line of the element window's text.
  QWidget* text = program.element->PaintBox();
  ASSERT_NE(text, nullptr);
  const QRect textOnScreen(text->mapToGlobal(QPoint(0, 0)), text->size());
  QToolBar* time = ShowTimeToolbarFromTheText(program, QPoint(60, 10));
  ASSERT_NE(time, nullptr);
  // The text's lines from the top down to its last quarter stay in sight: the window
  // leaves no room beside it on this screen, and the toolbar goes to its bottom-right
  // corner, beside the learning bar's buttons.
  const QRect lines(textOnScreen.topLeft(), QSize(textOnScreen.width(), textOnScreen.height() * 3 / 4));
  EXPECT_FALSE(time->frameGeometry().intersects(lines))
      << "the Time toolbar at " << time->frameGeometry().x() << "," << time->frameGeometry().y() << " "
      << time->frameGeometry().width() << "x" << time->frameGeometry().height() << ", the text at " << lines.x()
      << "," << lines.y() << " " << lines.width() << "x" << lines.height();
  // The desktop tells the frame before the program has brought it within the screen:
  // the toolbar is kept there once it has taken the frame.
  const QRect screen = program.element->screen()->availableGeometry();
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(time->frameGeometry()); }, kWait))
      << "the Time toolbar's frame at " << time->frameGeometry().x() << "," << time->frameGeometry().y() << " "
      << time->frameGeometry().width() << "x" << time->frameGeometry().height() << ", the element window at "
      << program.element->frameGeometry().x() << "," << program.element->frameGeometry().y() << " "
      << program.element->frameGeometry().width() << "x" << program.element->frameGeometry().height();
  // Nor does it cover the element window's learning bar or the status bar's strip.
  const QWidget* buttons = program.element->findChild<QWidget*>("BottomNotebook");
  ASSERT_NE(buttons, nullptr);
  const QRect learning(buttons->mapToGlobal(QPoint(0, 0)), buttons->size());
  EXPECT_FALSE(time->frameGeometry().intersects(learning))
      << "the Time toolbar's frame at " << time->frameGeometry().y() << ".." << time->frameGeometry().bottom()
      << ", the learning bar at " << learning.y() << ".." << learning.bottom();
  if (const TStatBar* strip = program.main.Frame()->StatusBar(); strip->isVisible()) {
    EXPECT_FALSE(time->frameGeometry().intersects(strip->frameGeometry()))
        << "the Time toolbar's frame down to " << time->frameGeometry().bottom() << ", the status bar from "
        << strip->frameGeometry().top();
  }
  if (const char* shot = std::getenv("QV_TIME_BAR_SHOT")) program.element->screen()->grabWindow(0).save(shot);
}

// Alt+F4 on the status bar, once a click has made it the active window, is the program's
// close, as on the main window: the strip itself never closes by it.
TEST_F(WindowManagerTest, AltF4OnTheStatusBarIsTheProgramsCloseAndTheStripStays) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  TStatBar* strip = program.main.Frame()->StatusBar();
  strip->SetStatusBar(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(strip, kWait));
  // The main window's close is counted and refused, so that the program goes on for the test.
  struct TCloses final : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::Close) return false;
      ++count;
      e->ignore();
      return true;
    }
  } closes;
  program.main.installEventFilter(&closes);
  QWidget* counts = strip->findChild<QWidget*>("MemorizedLabel");
  ASSERT_NE(counts, nullptr);
  ASSERT_TRUE(Click(counts, counts->rect().center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isActiveWindow(); }, kWait));
  ASSERT_TRUE(Xdotool({"key", "alt+F4"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return closes.count == 1; }, kWait));
  QApplication::processEvents();
  EXPECT_TRUE(strip->isVisible());
  program.main.removeEventFilter(&closes);
}

// The Time toolbar shown from the menu into the screen's bottom-right corner is placed
// there, frame included, before the desktop frames it: a desktop that frames it only after
// the program has stopped looking (the screen keeper off here) finds all of it in sight.
TEST_F(WindowManagerTest, TheTimeToolbarLiesOnTheScreenAlsoWhenTheDesktopFramesItLate) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  // The pointer over the element window's text, which sends the toolbar into the corner.
  QToolBar* time = ShowTimeToolbarFromTheText(program, QPoint(60, 10), false);
  ASSERT_NE(time, nullptr);
  const QRect screen = program.element->screen()->availableGeometry();
  const QRect frame = time->geometry().marginsAdded(WindowFrameMargins(time));
  EXPECT_TRUE(screen.contains(frame)) << "the Time toolbar's frame at " << frame.x() << "," << frame.y() << " "
                                      << frame.width() << "x" << frame.height();
  // In the corner: its frame meets the screen's right edge.
  EXPECT_EQ(frame.right(), screen.right());
}

}  // namespace
}  // namespace qv
