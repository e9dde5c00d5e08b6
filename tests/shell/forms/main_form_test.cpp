#include "shell/forms/main_form.h"

#include <QAction>
#include <QCheckBox>
#include <QHelpEvent>
#include <QImage>
#include <QSet>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QCursor>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QApplication>
#include <QTimer>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "element_window/html_view.h"
#include "browsing/forms/contents_window.h"
#include "collection/database.h"
#include "exchange/category_hook.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/forms/qt_text.h"
#include "platform/program_folder.h"
#include "foundation/reporting.h"
#include "foundation/real48.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "foundation/forms/progress_window.h"
#include "foundation/progress_box.h"
#include "scheduling/optimization_record.h"
#include "foundation/shell_hooks.h"
#include "shell/main_menu.h"
#include "plan_sleep/activity_timeline.h"
#include "plan_sleep/alarm.h"
#include "plan_sleep/forms/sleep_form.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/menu_commands.h"
#include "shell/forms/status_bar.h"
#include "shell/forms/toolbars.h"
#include "shell/forms/program_services.h"
#include "scheduling/item_repetition.h"
#include "statistics/forms/stats_form.h"
#include "statistics/statistics.h"
#include "support/recording_boxes.h"
#include "support/saved_level.h"
#include "support/scripted_chooser.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct MainFormTest : ::testing::Test {
  test::TSavedLevelAndAccess saved;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  // The status bar of the form's frame and its hint area (null where missing).
  static std::pair<TStatBar*, QLabel*> HintArea(TProgramMainForm& form) {
    TStatBar* bar = form.Frame() != nullptr ? form.Frame()->StatusBar() : nullptr;
    return {bar, bar != nullptr ? bar->findChild<QLabel*>("HintBar") : nullptr};
  }
  // The form's collection "study", made without questions in the test's folder.
  bool OpenStudy(TDatabase& db) {
    db.SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db.OpenCollection(path, true);
    return db.CollectionOpen();
  }
};

TEST_F(MainFormTest, MenuBarCarriesTheTableCaptionsByName) {
  TQVMain form;
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"MIFile", "&File"},
      {"MILearn", "&Learn"},
      {"MIOpen", "&Open collection"},
      {"MIFinalDrill", "3. &Final drill\tCtrl+F2"},
      {"MIAllStages", "All stages\tCtrl+L"},
      {"MICutDrills", "&Cut drills"},
      {"MIHideQuelvaron", "Hide Quelvaron\tCtrl+Shift+G"},
  };
  for (const auto& c : cases) {
    QAction* action = form.ActionNamed(c.name);
    ASSERT_NE(action, nullptr) << c.name;
    EXPECT_EQ(action->text(), QString(c.text)) << c.name;
    // Keys are never Qt's own shortcuts: the dispatcher routes them.
    EXPECT_TRUE(action->shortcut().isEmpty()) << c.name;
  }
  // The eleventh recent item only keeps the list's last place: it is not in the menu.
  EXPECT_EQ(form.ActionNamed("MI11"), nullptr);
  ASSERT_NE(form.ActionNamed("MITasklistEmail"), nullptr);
  ASSERT_NE(form.ActionNamed("MIReopenCollection"), nullptr);
  // The Edit menu carries the element commands that exist.
  ASSERT_NE(form.ActionNamed("MIEdit"), nullptr);
  EXPECT_EQ(form.ActionNamed("MIAddanewitem")->text(), QString("Add a new &item\tAlt+A"));
}

TEST_F(MainFormTest, LevelShowsAndHidesTheMenusOfTheMenuBar) {
  TQVMain form;
  SetAccessMode(amFull);
  Settings().level = 0;
  form.RefreshMenus();
  EXPECT_FALSE(form.ActionNamed("MILearn")->isVisible());
  EXPECT_FALSE(form.ActionNamed("MIExit")->isVisible());
  EXPECT_TRUE(form.ActionNamed("MIFile")->isVisible());
  Settings().level = 2;
  form.RefreshMenus();
  EXPECT_TRUE(form.ActionNamed("MILearn")->isVisible());
  EXPECT_TRUE(form.ActionNamed("MIExit")->isVisible());
  QAction* middle = form.ActionOf(TMenuCommand::LevelMiddle);
  ASSERT_NE(middle, nullptr);
  EXPECT_TRUE(middle->isChecked());
  EXPECT_FALSE(middle->isEnabled());
}

TEST_F(MainFormTest, UnusedKeyReachesItsItemThroughTheDispatcher) {
  TQVMain form;
  auto* edit = new QLineEdit(&form);
  form.setCentralWidget(edit);
  form.show();
  edit->setFocus();
  Settings().level = 1;
  // The line edit leaves Shift+Alt+F12 unused: the level goes up by the Level menu's item.
  QTest::keyClick(edit, Qt::Key_F12, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(Settings().level, 2);
  // A key the line edit uses stays there.
  QTest::keyClick(edit, Qt::Key_A);
  EXPECT_EQ(edit->text(), QString("a"));
  // Without a carrier the menu's items are out of reach; the level actions still work.
  form.SetMenuCarrier(TMenuCarrier::None);
  QTest::keyClick(edit, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(Settings().level, 1);
}

// Counts the key presses that reach each widget it watches and takes them, as a window
// that acts on keys through an event filter does.
class TKeyTaker : public QObject {
 public:
  std::map<QObject*, int> taken;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The modifier keys pressed on their own are not counted (nor taken).
    if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift) return false;
    ++taken[watched];
    return true;
  }
};

TEST_F(MainFormTest, KeyTakenByAFilterGoesNoFurther) {
  TQVMain form;
  // A window that does not carry the menu gets its keys first (the action list's keys
  // reach the menu from every window, last).
  form.SetMenuCarrier(TMenuCarrier::ElementWindow);
  auto* panel = new QWidget(&form);
  auto* button = new QPushButton("Next", panel);
  form.setCentralWidget(panel);
  form.show();
  button->setFocus();
  TKeyTaker taker;
  button->installEventFilter(&taker);
  panel->installEventFilter(&taker);
  Settings().level = 1;
  // Each key acts once, where it was taken: neither the parent nor the menu sees it.
  QTest::keyClick(button, Qt::Key_Return);
  QTest::keyClick(button, Qt::Key_F12, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(taker.taken[button], 2);
  EXPECT_EQ(taker.taken[panel], 0);
  EXPECT_EQ(Settings().level, 1);
  // Without the filter the button leaves the key unused: it reaches the menu.
  button->removeEventFilter(&taker);
  panel->removeEventFilter(&taker);
  QTest::keyClick(button, Qt::Key_F12, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(Settings().level, 2);
}

TEST_F(MainFormTest, MenuKeysReachTheMenuBeforeATextBeingEdited) {
  TQVMain form;
  auto* edit = new QLineEdit(&form);
  form.setCentralWidget(edit);
  form.show();
  edit->setFocus();
  Settings().level = 2;
  SetAccessMode(amFull);
  int added = 0;
  form.Commands().SetCommand(TMenuCommand::AddNewItem, [&] { ++added; });
  // Alt+A, which the text would take as an "a", adds an item; the text stays as it was.
  QTest::keyClick(edit, Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(edit->text(), QString());
  // Plain keys stay the text's.
  QTest::keyClick(edit, Qt::Key_A);
  EXPECT_EQ(edit->text(), QString("a"));
  EXPECT_EQ(added, 1);
  // In a window that does not carry the menu, the text gets the key first.
  auto* other = new QLineEdit;
  other->show();
  other->setFocus();
  form.SetMenuCarrier(TMenuCarrier::ElementWindow);
  QTest::keyClick(other, Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(added, 1);
  delete other;
}

TEST_F(MainFormTest, ToolsStatisticsShowsTheStatisticsWindowPainted) {
  TProgramMainForm form;
  TStats stats;
  form.SetProgramWindows(nullptr, nullptr, &stats);
  SetAccessMode(amFull);
  Settings().level = 2;
  form.RefreshMenus();
  ASSERT_NE(form.ActionNamed("MIStatistics"), nullptr);
  EXPECT_FALSE(form.ActionNamed("MIStatistics")->isVisible()) << "shown at Professional only";
  Settings().level = 3;
  form.RefreshMenus();
  EXPECT_TRUE(form.ActionNamed("MITools")->isVisible());
  EXPECT_TRUE(form.ActionNamed("MIStatistics")->isVisible());
  QAction* item = form.ActionNamed("MIStatisticsWindow");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QString("Statistics"));
  EXPECT_FALSE(stats.isVisible());
  item->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&stats));
  EXPECT_FALSE(stats.isMinimized());
  EXPECT_EQ(stats.windowState() & Qt::WindowMinimized, 0);
  // Drawn: the grid's names and lines, not one flat colour.
  const QImage picture = stats.grab().toImage();
  QSet<QRgb> colours;
  for (int y = 0; y < picture.height(); y += 3)
    for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
  EXPECT_GT(colours.size(), 2);
  // Closing only hides it; the item brings it back.
  stats.close();
  EXPECT_FALSE(stats.isVisible());
  item->trigger();
  EXPECT_TRUE(stats.isVisible());
}

// Tools > Timeline, File > New and two clicks on tonight's row enter a night's sleep; the
// sleep log is kept in the program's sleep folder, where File > Open finds it next time,
// and the collection's own timeline is back when the window closes.
TEST_F(MainFormTest, TheTimelineWindowKeepsANewSleepLogInTheSleepFolder) {
  SetAccessMode(amFull);
  Settings().level = 2;
  TProgramMainForm form;
  TDatabase& db = form.Shell().Database();
  ASSERT_TRUE(OpenStudy(db));
  TProgramServices services(form);
  form.RefreshMenus();
  QAction* timeline = form.ActionNamed("MITimeline");
  ASSERT_NE(timeline, nullptr);
  ASSERT_TRUE(form.ActionNamed("MITools")->isVisible() && timeline->isVisible());
  test::TScriptedChooser chooser;
  std::vector<std::function<void(TSleepForm&)>> steps = {
      [](TSleepForm& window) {
        window.findChild<QAction*>("New1")->trigger();
        QWidget* log = window.findChild<QWidget*>("PaintBox1");
        const int row = 15 + window.RowHeight() / 2;  // the first row: today
        QTest::mouseClick(log, Qt::LeftButton, Qt::NoModifier, QPoint(window.XOfHour(1), row));
        QTest::mouseClick(log, Qt::LeftButton, Qt::NoModifier, QPoint(window.XOfHour(7), row));
        QTest::keyClick(&window, Qt::Key_Escape);
      },
      [](TSleepForm& window) {
        window.findChild<QAction*>("Open1")->trigger();
        QTest::keyClick(&window, Qt::Key_Escape);
      }};
  std::size_t step = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* window = qobject_cast<TSleepForm*>(QApplication::activeModalWidget());
    if (window == nullptr || step >= steps.size()) return;
    steps[step++](*window);
  });
  poll.start(10);
  const std::string sleepLog = home.File("sleep/noname.tim");
  timeline->trigger();
  ASSERT_EQ(step, 1u);
  // One block of six hours went to the sleep folder, none to the folder the program runs in.
  EXPECT_EQ(test::ReadBytes(sleepLog).size(), 12u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "noname.tim"));
  // The collection's own timeline, which has no block yet, is back in place.
  std::size_t blocks = 0;
  for (const TSleepDay& day : Timeline().Timeline) blocks += day.size();
  EXPECT_EQ(blocks, 0u);
  chooser.files = {sleepLog};
  timeline->trigger();
  ASSERT_EQ(step, 2u);
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].startFolder, home.File("sleep"));
  db.CloseCollection();
}

// Tools > Timeline, Open of a read-only sleep log and No to freeing it: the collection's
// timeline stays in place, so closing the collection saves its earlier block beside the
// new one.
TEST_F(MainFormTest, ARefusedReadOnlySleepLogLeavesTheCollectionsTimelineWhole) {
  SetAccessMode(amFull);
  Settings().level = 2;
  TProgramMainForm form;
  TDatabase& db = form.Shell().Database();
  ASSERT_TRUE(OpenStudy(db));
  TProgramServices services(form);
  form.RefreshMenus();
  QAction* timeline = form.ActionNamed("MITimeline");
  ASSERT_NE(timeline, nullptr);
  const std::string own = db.CollectionFile("stats/time.tim");
  const std::string sleepLog = home.File("sleep/mysleep.tim");
  std::filesystem::create_directories(home.File("sleep"));
  const float night = static_cast<float>(TimelineDay(Now()) - 2);
  const TTimeBlock block{night, night + 0.3f, 0xFF, 0xFF, {0, 0}};
  test::WriteBytes(sleepLog, std::string(reinterpret_cast<const char*>(&block), sizeof block));
  std::filesystem::permissions(sleepLog, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  UpdateActivityBlock(Now() - 2.0 / 24);
  test::TScriptedChooser chooser;
  chooser.files = {sleepLog};
  boxes.answers = {idNo};
  bool opened = false;
  QString caption;
  std::size_t shown = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* window = qobject_cast<TSleepForm*>(QApplication::activeModalWidget());
    if (window == nullptr || opened) return;
    opened = true;
    window->findChild<QAction*>("Open1")->trigger();
    caption = window->windowTitle();
    for (const TSleepDay& day : Timeline().Timeline) shown += day.size();
    QTest::keyClick(window, Qt::Key_Escape);
  });
  poll.start(10);
  timeline->trigger();
  ASSERT_TRUE(opened);
  EXPECT_EQ(boxes.LastText(), "Remove read-only protection?\r\n" + sleepLog);
  EXPECT_EQ(caption.toStdString(), "Repetition timeline");
  EXPECT_EQ(shown, 1u);
  UpdateActivityBlock(Now());
  db.CloseCollection();
  EXPECT_EQ(test::ReadBytes(own).size(), 24u);
}

// Import > Files and folders: the contents window shows the imported branch at once,
// under the node it already had loaded.
TEST_F(MainFormTest, FolderImportShowsTheNewBranchInTheContentsWindowAtOnce) {
  SetAccessMode(amFull);
  Settings().level = 3;
  TProgramMainForm form;
  TDatabase& db = form.Shell().Database();
  ASSERT_TRUE(OpenStudy(db));
  {
    TContents contents(db, TProgramServices::ContentsServices(form));
    form.SetProgramWindows(nullptr, &contents, nullptr);
    contents.UpdateCaption();
    const std::int32_t hook = CurrentCategoryHook(db);
    TContentsTree& tree = contents.Tree();
    tree.RestoreNode(tree.RevealElement(hook));
    std::filesystem::create_directories(home.File("holiday"));
    test::WriteBytes(home.File("holiday/notes.txt"), "sea");
    test::TScriptedChooser chooser;
    chooser.folders = {home.File("holiday")};
    boxes.answers = {idYes};  // the entire folder
    boxes.checklists = {{false, false}};
    form.RefreshMenus();
    form.ActionOf(TMenuCommand::ImportFilesAndFolders)->trigger();
    const std::int32_t top = db.GetElementCount() - 1;  // the folder's element, then its file's
    ASSERT_EQ(db.GetTitleText(top).rfind(u"holiday (", 0), 0u);
    tree.RestoreNode(tree.RevealElement(hook));
    EXPECT_NE(tree.FindNode(top), nullptr);
    EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
    form.SetProgramWindows(nullptr, nullptr, nullptr);
  }
  db.CloseCollection();
}

// File > Import > Q&A text: the status bar's totals count the imported items at once.
TEST_F(MainFormTest, QAndATextImportRefreshesTheStatusBarTotals) {
  SetAccessMode(amFull);
  Settings().level = 3;
  TProgramMainForm form;
  TDatabase& db = form.Shell().Database();
  ASSERT_TRUE(OpenStudy(db));
  {
    TStats stats;
    stats.SetDatabase(&db);
    form.SetProgramWindows(nullptr, nullptr, &stats);
    std::vector<std::string> shown;
    stats.Core().Services().showStatusBar = [&](const TStatusBarCounts& counts) { shown.push_back(counts.memorized); };
    const std::string file = home.File("qa.txt");
    test::WriteBytes(file, "Q: one\r\nA: 1\r\n\r\nQ: two\r\nA: 2\r\n");
    form.chooseTextFile = [&](const std::string&, const std::string&, bool) { return file; };
    QTimer::singleShot(0, [] {
      if (auto* dialog = QApplication::activeModalWidget())
        if (auto* ok = dialog->findChild<QPushButton*>("OKBtn")) ok->click();
    });
    const std::int32_t before = db.GetElementCount();
    form.RefreshMenus();
    form.ActionOf(TMenuCommand::ImportQAText)->trigger();
    ASSERT_EQ(db.GetElementCount(), before + 2) << boxes.LastText();
    ASSERT_FALSE(shown.empty()) << "the status bar's totals were not refreshed";
    // Memorized or pending, the two items count in the total.
    EXPECT_EQ(shown.back().substr(shown.back().find('/')), "/2") << shown.back();
    form.SetProgramWindows(nullptr, nullptr, nullptr);
  }
  db.CloseCollection();
}

// File > Import > Q&A text, OK in "Import Text": a picture picked by mistake is refused
// with one message before anything is added; lines of a text that are no question or
// answer are passed over without a box.
TEST_F(MainFormTest, QAndATextImportRefusesAPictureAndPassesOverStrayLines) {
  SetAccessMode(amFull);
  Settings().level = 3;
  TProgramMainForm form;
  TDatabase& db = form.Shell().Database();
  ASSERT_TRUE(OpenStudy(db));
  const std::string picture("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xFF\xDB\0\x43\0\x08\r\n"
                            "A\x8F\x02\xC1Q:\x11\x93\r\n\xFF\xD9", 40);
  const struct {
    const char* name;
    std::string bytes;
    std::int32_t added;
    std::vector<std::string> shown;  // the boxes' texts
  } cases[] = {
      {"photo.jpg", picture, 0,
       {"Cannot import Q&A texts: this is not a text file\r\nFile: " + home.File("photo.jpg")}},
      {"notes.txt", "My notes\r\nQ: one\r\nA: 1\r\nsee page 4\r\n", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = home.File(c.name);
    test::WriteBytes(file, c.bytes);
    form.chooseTextFile = [&](const std::string&, const std::string&, bool) { return file; };
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
      if (auto* dialog = QApplication::activeModalWidget())
        if (auto* ok = dialog->findChild<QPushButton*>("OKBtn")) {
          dialogShown = true;
          ok->click();
        }
    });
    boxes.shown.clear();
    const std::int32_t before = db.GetElementCount();
    form.RefreshMenus();
    form.ActionOf(TMenuCommand::ImportQAText)->trigger();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(db.GetElementCount(), before + c.added);
    EXPECT_EQ(boxes.Texts(), c.shown);
  }
  db.CloseCollection();
}

// The layout manager: Del in its list asks and deletes as its Delete button does, and its
// Save warns of the program's own layout names as the Window menu's save does. Window >
// Layout > Delete all layouts asks twice and, with two Yes, leaves no layout file.
TEST_F(MainFormTest, TheLayoutManagerDeletesWithDelAndWarnsOfReservedNames) {
  SetAccessMode(amFull);
  Settings().level = 3;
  TProgramMainForm form;
  TMainFrame frame(form);
  form.SetFrame(&frame);
  TWindowLayouts& layouts = frame.Layouts();
  std::filesystem::create_directories(ProgramBinFolder());
  for (const char* name : {"One", "Two", "Three"}) layouts.SaveLayout(name, false);
  ASSERT_EQ(layouts.LayoutCount(), 3);
  bool driven = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "TLayouts");
    auto* list = dialog->findChild<QListWidget*>("ListBox1");
    ASSERT_NE(list, nullptr);
    // Keys reach the list of the window the user is in.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    list->setFocus();
    list->setCurrentRow(0);
    const std::string first = list->item(0)->text().toStdString();
    boxes.answers = {idNo};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(boxes.LastText(), "Delete layout: " + first);
    EXPECT_EQ(layouts.LayoutCount(), 3);
    boxes.answers = {idYes};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(layouts.LayoutCount(), 2);
    EXPECT_EQ(layouts.LayoutNumber(first), 0);
    EXPECT_EQ(list->count(), 2);
    boxes.inputs = {"browser"};
    dialog->findChild<QPushButton*>("Save")->click();
    EXPECT_EQ(boxes.LastText(),
              "Contents and Browser layouts are reserved for Quelvaron.\r\nTheir behavior may be different from what "
              "you expect.\r\nConsider using your own unique layout name.");
    EXPECT_NE(layouts.LayoutNumber("browser"), 0);
    dialog->findChild<QPushButton*>("CloseBtn")->click();
    driven = true;
  });
  frame.OpenLayoutManager();
  EXPECT_TRUE(driven);

  const std::string file = ProgramBinFolder() + "/layout.ini";
  ASSERT_TRUE(std::filesystem::exists(file));
  for (const std::deque<int>& answers : {std::deque<int>{idNo}, std::deque<int>{idYes, idNo}}) {
    boxes.answers = answers;
    form.Commands().Run(TMenuCommand::DeleteAllLayouts);
    EXPECT_TRUE(std::filesystem::exists(file));
  }
  boxes.answers = {idYes, idYes};
  form.Commands().Run(TMenuCommand::DeleteAllLayouts);
  EXPECT_EQ(boxes.Texts().back(), "Sure?");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(layouts.LayoutCount(), 0);
  form.SetFrame(nullptr);
}

// Window > Toolbars > Time asked for at the screen's right edge: the toolbar lies on the
// screen, and the memory the one-second tick writes shows whole, not behind the toolbar's
// overflow button.
TEST_F(MainFormTest, TimeToolbarShowsTheMemoryWholeAtTheRightEdge) {
  SetAccessMode(amFull);
  Settings().level = 3;
  TProgramMainForm form;
  TMainFrame frame(form);
  form.SetFrame(&frame);
  form.RefreshMenus();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QCursor::setPos(area.right() - 2, area.top() + 40);
  form.ActionOf(TMenuCommand::ToolbarTime)->trigger();
  QToolBar* bar = frame.TimeBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
  frame.TimeUpdateTimer();
  QApplication::processEvents();
  auto* memory = bar->findChild<QLabel*>("MemoryLabel");
  ASSERT_NE(memory, nullptr);
  EXPECT_TRUE(memory->text().contains("Memory Used: ")) << memory->text().toStdString();
  EXPECT_TRUE(memory->isVisible());
  EXPECT_GE(memory->width(), memory->sizeHint().width());
  EXPECT_TRUE(bar->rect().contains(memory->geometry()));
  for (auto* button : bar->findChildren<QToolButton*>()) {
    if (button->objectName() == "qt_toolbar_ext_button") {
      EXPECT_FALSE(button->isVisible());
    }
  }
  EXPECT_TRUE(area.contains(bar->frameGeometry()));
  // Floated again from the dock at the narrower size a layout saved before: as wide as it
  // needs.
  TToolbarDock* dock = form.Toolbars();
  ASSERT_NE(dock, nullptr);
  dock->DockToolbar(bar);
  dock->FloatToolbar(bar, area.left(), area.top());
  dock->FitFloatingToolbar(bar, QSize(300, 32));
  QApplication::processEvents();
  EXPECT_TRUE(memory->isVisible());
  EXPECT_TRUE(bar->rect().contains(memory->geometry())) << bar->width();
  form.SetFrame(nullptr);
}

// Window > Toolbars shows a hidden toolbar where the layout "Last used" keeps it; a layout
// without a place for it (a first start: no layouts at all) docks it, and out of the
// hidden dock it floats at the mouse pointer.
TEST_F(MainFormTest, AHiddenToolbarShownFromTheMenuTakesItsPlaceFromTheLastLayout) {
  struct TCase {
    const char* lastUsed;  // the layouts file's text; nullptr: none
    QPoint expected;       // the window's corner at the pointer, the bar's own area where the layout keeps it
  };
  const QPoint pointer(60, 90);
  for (const TCase& t : {TCase{nullptr, pointer}, TCase{"[Last used]\nRead=[150,120,200,40,0]\n", QPoint(150, 120)},
                         TCase{"[Last used]\nRead=[150,120,200,40,1]\n", pointer}}) {
    SCOPED_TRACE(t.lastUsed ? t.lastUsed : "no layouts");
    SetAccessMode(amFull);
    Settings().level = 3;
    std::filesystem::remove(ProgramBinFolder() + "/layout.ini");
    if (t.lastUsed != nullptr) {
      std::filesystem::create_directories(ProgramBinFolder());
      std::ofstream(ProgramBinFolder() + "/layout.ini") << t.lastUsed;
    }
    TProgramMainForm form;
    TMainFrame frame(form);
    form.SetFrame(&frame);
    form.RefreshMenus();
    QToolBar* read = form.Toolbars()->ToolbarByName("Read");
    ASSERT_NE(read, nullptr);
    ASSERT_FALSE(form.Toolbars()->IsShown(read));
    QCursor::setPos(pointer);
    form.ActionOf(TMenuCommand::ToolbarRead)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(read));
    EXPECT_FALSE(form.Toolbars()->IsDocked(read));
    EXPECT_EQ(t.expected == pointer ? read->pos() : read->geometry().topLeft(), t.expected);
    form.SetFrame(nullptr);
  }
}

// The interface font chosen in the options at an earlier run is the font of the main
// window, the status bar, the ancestors window and the Time, Tools and Actions toolbars
// from the start (floating too), as the options dialog set it; without a choice the
// desktop's font stays.
TEST_F(MainFormTest, TheInterfaceFontChosenEarlierIsTheWindowsFontFromTheStart) {
  const TProgramSettings saved = Settings();
  struct Case {
    const char* name;
    int size;
    const char* style;
  };
  for (const Case& c : {Case{"Arial", 9, ""}, Case{"DejaVu Serif", 13, "BI"}, Case{"DejaVu Sans", 30, "U"}}) {
    Settings().fontName = c.name;
    Settings().fontSize = c.size;
    Settings().fontStyle = c.style;
    TProgramMainForm form;
    QWidget ancestors;  // a window of its own, as the program's is
    form.ancestorsWindow = [&ancestors]() -> QWidget* { return &ancestors; };
    const QFont desktop = form.font();
    TMainFrame frame(form);
    form.SetFrame(&frame);
    // The toolbars float as windows of their own, which take no font from the main window.
    TToolbarDock* dock = form.Toolbars();
    ASSERT_NE(dock, nullptr);
    QToolBar* tools = dock->ToolbarByName("Tools");
    QToolBar* actions = dock->ToolbarByName("Actions");
    ASSERT_TRUE(tools && actions);
    dock->FloatToolbar(tools, 10, 10);
    dock->FloatToolbar(actions, 10, 60);
    if (!InterfaceFontChosen(Settings())) {
      EXPECT_EQ(form.font(), desktop);
    } else {
      for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(frame.StatusBar()),
                         static_cast<QWidget*>(frame.TimeBar()), static_cast<QWidget*>(&ancestors),
                         static_cast<QWidget*>(tools), static_cast<QWidget*>(actions)}) {
        EXPECT_EQ(w->font().family(), QString(c.name)) << w->objectName().toStdString();
        EXPECT_EQ(w->font().pointSize(), std::min(c.size, 14));
        EXPECT_EQ(w->font().bold(), std::string(c.style).find('B') != std::string::npos);
        EXPECT_EQ(w->font().italic(), std::string(c.style).find('I') != std::string::npos);
        EXPECT_EQ(w->font().underline(), std::string(c.style).find('U') != std::string::npos);
      }
    }
    form.SetFrame(nullptr);
    form.ancestorsWindow = nullptr;
  }
  Settings() = saved;
}

// The status bar along the bottom of the screen never covers the bottom of a window of the
// program: a window that reaches below the bar's top ends above it once the bar shows.
TEST_F(MainFormTest, TheStatusBarLeavesTheBottomOfTheWindowsInSight) {
  Settings().level = 3;
  TProgramMainForm form;
  QWidget ancestors;  // one of the program's windows
  form.ancestorsWindow = [&ancestors]() -> QWidget* { return &ancestors; };
  TMainFrame frame(form);
  form.SetFrame(&frame);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect place(area.left() + 10, area.top() + 40, 300, area.height() - 40);  // down to the bottom
  ancestors.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ancestors));
  ancestors.setGeometry(place);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ancestors.geometry() == place; }));
  frame.StatusBar()->SetStatusBar(true);
  ASSERT_TRUE(frame.StatusBar()->isVisible());
  const int top = frame.StatusBar()->geometry().top();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ancestors.frameGeometry().bottom() < top; }))
      << ancestors.frameGeometry().bottom() << " " << top;
  EXPECT_EQ(ancestors.frameGeometry().bottom() + 1, top);  // no shorter than that
  EXPECT_EQ(ancestors.geometry().topLeft(), place.topLeft());
  EXPECT_EQ(ancestors.width(), place.width());
  form.SetFrame(nullptr);
  form.ancestorsWindow = nullptr;
}

// The tray icon's hint: its own until the first tick of the clock, then the program's name,
// or the time left to an armed alarm.
TEST_F(MainFormTest, TheTrayHintNamesTheProgramOrCountsDownToTheAlarm) {
  TProgramMainForm form;
  TMainFrame frame(form);
  form.SetFrame(&frame);
  auto* tray = form.findChild<QSystemTrayIcon*>("TrayIcon1");
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->toolTip(), QString("Quelvaron learning"));
  frame.TimeUpdateTimer();
  EXPECT_EQ(tray->toolTip(), QString("Quelvaron"));
  ProgramAlarm().ArmAlarm(30);
  frame.TimeUpdateTimer();
  EXPECT_TRUE(tray->toolTip().startsWith("Quelvaron 00:")) << tray->toolTip().toStdString();
  ProgramAlarm().ResetAlarm();
  frame.TimeUpdateTimer();
  EXPECT_EQ(tray->toolTip(), QString("Quelvaron"));
  form.SetFrame(nullptr);
}

// The hint switch, from the Window menu or the status bar, shows in the Actions toolbar's
// "Hints" box.
TEST_F(MainFormTest, TheHintSwitchShowsInTheHintsBox) {
  TProgramMainForm form;
  const bool saved = Settings().hints;
  auto* box = form.findChild<QCheckBox*>("HintsBox");
  ASSERT_NE(box, nullptr);
  SetHints(form, true);
  ASSERT_TRUE(box->isChecked());
  SetHints(form, false);
  EXPECT_FALSE(Settings().hints);
  EXPECT_FALSE(box->isChecked());
  SetHints(form, true);
  EXPECT_TRUE(box->isChecked());
  Settings().hints = saved;
}

// Tools > Statistics > Reset parameters > Optimization matrices, answered Yes: the record
// on disk takes its initial values, but the grade-versus-forgetting-index slots 19 to 30,
// which have none, keep what was learned there (slot 30: grade 1.71 from 16 cases).
TEST_F(MainFormTest, ResettingTheOptimizationMatricesKeepsTheLearnedHighForgettingIndexSlots) {
  SetAccessMode(amFull);
  Settings().level = 3;
  TProgramMainForm form;
  TDatabase& db = form.Shell().Database();
  ASSERT_TRUE(OpenStudy(db));
  TProgramServices services(form);
  ASSERT_TRUE(StoreReal48(db.OptimizationRecord().GradeVsFICurve[29], 1.71));
  db.OptimizationRecord().GradeVsFICounts[29] = 16;
  db.OptimizationRecord().GradeVsFICounts[0] = 40;
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteDataRecord(true));
  }
  ASSERT_EQ(test::ReadBytes(db.CollectionFile("info/qv8opt.dat")).substr(18874), std::string("\x10\x00", 2));
  boxes.answers = {idYes};
  form.ActionOf(TMenuCommand::ResetOptimization)->trigger();
  const std::string file = test::ReadBytes(db.CollectionFile("info/qv8opt.dat"));
  ASSERT_EQ(file.size(), 18876u);
  TOptimizationRecord stored{};
  std::memcpy(&stored, file.data(), sizeof stored);
  EXPECT_NEAR(Real48ToDouble(stored.GradeVsFICurve[29]), 1.71, 1e-9);
  EXPECT_EQ(stored.GradeVsFICounts[29], 16);
  EXPECT_EQ(stored.GradeVsFICounts[0], 1);  // slot 1 has an initial count
}

// A write that fails in a command: the collection is opened again, and the failure said,
// once the command has returned to the program's loop; not from a loop the command runs
// itself (its progress box's), which would close the collection under it and give the
// message box to a loop that discards the user's keys.
TEST_F(MainFormTest, AFailedWriteIsSaidOnceTheCommandHasReturned) {
  SetAccessMode(amFull);
  TProgramMainForm form;
  TDatabase& db = form.Shell().Database();
  ASSERT_TRUE(OpenStudy(db));
  TProgramServices services(form);
  bool running = true;
  int asked = 0;
  services.SetAtTopOfLoop([&] {
    ++asked;
    return !running;
  });
  boxes.shown.clear();
  FailStoreWritesFrom(1, ENOSPC);
  {
    TStoreOperation operation;
    db.WriteDataRecord(true);
  }
  FailStoreWritesFrom(0, ENOSPC);
  ASSERT_EQ(StoreWriteFailure().error, ENOSPC);
  {
    // The command goes on with its progress box, which runs the waiting events.
    TProgressBox box(std::make_unique<TProgressWindow>());
    box.Start("Postponing repetitions", 5);
    QElapsedTimer waited;
    waited.start();
    while (asked < 3 && !waited.hasExpired(3000) && !StoreWriteFailure().said) box.Break();
    box.Finish();
  }
  EXPECT_FALSE(StoreWriteFailure().said);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
  // The command has returned.
  running = false;
  QElapsedTimer waited;
  waited.start();
  while (!StoreWriteFailure().said && !waited.hasExpired(3000)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(StoreWriteFailure().said);
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1) << ::testing::PrintToString(boxes.Texts());
  EXPECT_TRUE(db.CollectionOpen());
  EXPECT_EQ(AccessMode(), amRead);
  db.CloseCollection();
  ClearStoreWriteFailure();
}

// A repetition dated before the item's last one is reported with the item named as the
// program names elements everywhere: its kind, number and title.
TEST_F(MainFormTest, ARepetitionBeforeTheLastOneNamesTheItemInItsError) {
  SetAccessMode(amFull);
  TProgramMainForm form;
  TDatabase& db = form.Shell().Database();
  ASSERT_TRUE(OpenStudy(db));
  const std::int32_t item = db.AddElement(0, 1, etItem, 0);
  ASSERT_GT(item, 0);
  db.SetTitleText(item, u"Q one");
  TProgramServices services(form);
  boxes.shown.clear();
  GetRepetitionData(item, 10, 13);
  ASSERT_EQ(boxes.shown.size(), 1u);
  const std::string& text = boxes.shown[0].text;
  EXPECT_EQ(text.rfind("UsedInterval<1 in GetRepetitionData[1]\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nItem #" + std::to_string(item) + ": Q one"), std::string::npos) << text;
}

// What the program puts into the hint area (a wait, the link under the mouse in an HTML
// text) is shown there in yellow, and an emptied area takes its normal colour again.
TEST_F(MainFormTest, TheHintAreaShowsWhatTheProgramPutsThere) {
  TProgramMainForm form;
  {
    TProgramServices services(form);
    const auto [bar, area] = HintArea(form);
    ASSERT_NE(area, nullptr);
    const QColor normal = area->palette().color(QPalette::Window);
    ShellHooks().ShowHint("file:///notes/page.htm");
    EXPECT_EQ(bar->HintText(), QString("file:///notes/page.htm"));
    EXPECT_EQ(area->palette().color(QPalette::Window), QColor(255, 255, 0));
    // An address with letters beyond ASCII keeps them (UTF-8).
    ShellHooks().ShowHint("file:///notes/Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 <b>.htm");
    EXPECT_EQ(bar->HintText(), QString::fromUtf8("file:///notes/Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 <b>.htm"));
    ShellHooks().ShowHint("");
    EXPECT_TRUE(bar->HintText().isEmpty());
    EXPECT_EQ(area->palette().color(QPalette::Window), normal);
  }
}

// A wait hint set on a status bar shown a moment ago, and cleared before the program gets
// back to its events (the first element loading at start), is painted while it is set.
TEST_F(MainFormTest, AWaitHintOnABarJustShownIsPaintedWhileItIsSet) {
  TProgramMainForm form;
  TProgramServices services(form);
  const auto [bar, area] = HintArea(form);
  ASSERT_NE(area, nullptr);
  // What the hint area shows each time it is painted.
  class TPaints final : public QObject {
   public:
    explicit TPaints(QLabel& area) : area_(area) { area.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (watched == &area_ && e->type() == QEvent::Paint) texts.push_back(area_.text().toStdString());
      return false;
    }
    std::vector<std::string> texts;

   private:
    QLabel& area_;
  } paints(*area);
  bar->show();
  ShowPleaseWait("Loading element");
  ShowPleaseWait("");
  EXPECT_NE(std::count(paints.texts.begin(), paints.texts.end(), "Please wait: Loading element..."), 0)
      << paints.texts.size() << " paintings";
  EXPECT_TRUE(bar->HintText().isEmpty());
}

// The hint switch decides whether controls pop their hints up at all.
TEST_F(MainFormTest, HintsOffShowNoToolTips) {
  TProgramMainForm form;
  TMainFrame frame(form);
  form.SetFrame(&frame);
  const bool saved = Settings().hints;
  // A control that counts the hint requests that reach it.
  class THinted final : public QWidget {
   public:
    int requests = 0;

   protected:
    bool event(QEvent* e) override {
      if (e->type() == QEvent::ToolTip) ++requests;
      return QWidget::event(e);
    }
  } hinted;
  hinted.setToolTip("Component ClipBox (empty)");
  const auto ask = [&hinted] {
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(&hinted, &help);
  };
  for (const bool on : {false, true}) {
    SetHints(form, on);
    hinted.requests = 0;
    ask();
    EXPECT_EQ(hinted.requests, on ? 1 : 0) << "hints " << on;
  }
  Settings().hints = saved;
  form.SetFrame(nullptr);
}

// A control's hint shows while the mouse is on it and goes with the control: a window
// closed under the mouse leaves no hint behind; another hint stays.
TEST_F(MainFormTest, AControlsHintGoesWhenTheControlIsHidden) {
  TProgramMainForm form;
  TMainFrame frame(form);
  form.SetFrame(&frame);
  const bool saved = Settings().hints;
  SetHints(form, true);
  const auto [bar, area] = HintArea(form);
  ASSERT_NE(bar, nullptr);
  QWidget editor, other;
  auto* hinted = new QWidget(&editor);
  hinted->setToolTip("New title for the current element");
  other.setToolTip("Another control");
  const auto enter = [](QWidget* w) {
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
  };
  for (const bool otherHint : {false, true}) {
    editor.show();
    enter(hinted);
    ASSERT_TRUE(HintShowsText(bar->HintText().toStdString()));
    if (otherHint) enter(&other);
    const QString shown = bar->HintText();
    editor.hide();
    EXPECT_EQ(HintShowsText(bar->HintText().toStdString()), otherHint);
    if (otherHint) {
      EXPECT_EQ(bar->HintText(), shown);
    }
  }
  // A hint naming a title shows every letter, and "<b>" as text both in the tool tip and
  // in the status bar.
  const QString title = QString::fromUtf8("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 <b>bold</b> & co");
  hinted->setToolTip(PlainToolTip(title));
  editor.show();
  enter(hinted);
  EXPECT_EQ(bar->HintText(), " " + title);
  EXPECT_EQ(ToolTipLetters(hinted->toolTip()), title);
  Settings().hints = saved;
  form.SetFrame(nullptr);
}

TEST_F(MainFormTest, NextLevelAtProfessionalWrapsAndOtherKeysPassOn) {
  TQVMain form;
  Settings().level = 3;
  // Next level at Professional goes to Beginner.
  EXPECT_EQ(form.RouteKey(TextToShortCut("Shift+Alt+F12"), nullptr).outcome, TKeyOutcome::Ran);
  EXPECT_EQ(Settings().level, 0);
  EXPECT_EQ(form.RouteKey(TextToShortCut("Ctrl+Alt+F9"), nullptr).outcome, TKeyOutcome::Unused);
}

TEST_F(MainFormTest, PostedLevelMessageSwitchesTheLevel) {
  TQVMain form;
  Settings().level = 0;
  form.PostMessage(UM_SETLEVEL, 3);
  EXPECT_EQ(Settings().level, 0);  // posted: nothing happens before the loop runs
  QCoreApplication::sendPostedEvents(&form);
  EXPECT_EQ(Settings().level, 3);
}

// While an HTML view waits for its document, the program's posted messages wait for it.
TEST_F(MainFormTest, APostedMessageWaitsForAnHtmlViewsDocument) {
  TQVMain form;
  Settings().level = 0;
  {
    THtmlLoadWait wait;
    form.PostMessage(UM_SETLEVEL, 3);
    form.PostMessage(UM_SETLEVEL, 2);
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(Settings().level, 0);
  }
  QCoreApplication::sendPostedEvents(&form);
  // Both came, in their order.
  EXPECT_EQ(Settings().level, 2);
}

TEST_F(MainFormTest, HidingIsRefusedWithoutATray) {
  TQVMain form;
  form.show();
  form.trayAvailable = [] { return false; };
  form.MIHideQuelvaronClick();
  EXPECT_FALSE(form.InTray());
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("no system tray"), std::string::npos);
}

TEST_F(MainFormTest, TrayHidesAndASecondProgramBringsTheWindowBack) {
  TQVMain form;
  form.show();
  std::vector<bool> marker;
  form.trayAvailable = [] { return true; };
  form.hiddenMarker = [&](bool on) { marker.push_back(on); };
  form.MIHideQuelvaronClick();
  EXPECT_TRUE(form.InTray());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), QString("Quelvaron 2006 Hidden"));
  form.PostMessage(UM_UNHIDE);
  QCoreApplication::sendPostedEvents(&form);
  EXPECT_FALSE(form.InTray());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), QString("Quelvaron 2006"));
  EXPECT_EQ(marker, (std::vector<bool>{true, false}));
}

// Into the tray every other window of the program goes too; out of it the windows come
// back as the collection's default layout arranges them (once the program is out of the
// tray, where no layout applies).
TEST_F(MainFormTest, TheTrayHidesTheOtherWindowsAndLeavingItAppliesTheDefaultLayout) {
  struct TLayoutMain : TQVMain {
    void ApplyDefaultLayout() override { layoutsApplied.push_back(InTray()); }
    std::vector<bool> layoutsApplied;
  } form;
  QWidget other;
  other.show();
  form.show();
  form.trayAvailable = [] { return true; };
  form.hideProgramWindows = [&] { other.hide(); };
  form.MIHideQuelvaronClick();
  EXPECT_FALSE(other.isVisible());
  EXPECT_TRUE(form.layoutsApplied.empty());
  form.LeaveTray();
  EXPECT_EQ(form.layoutsApplied, std::vector<bool>{false});
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace qv
