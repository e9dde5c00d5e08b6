// The browsers and the find dialogs opened from the main menu on a small collection: the
// View items open their browsers (one window at a time), a header click sorts, a child
// browser follows its test, the filter dialog comes before the filtered browser, and the
// element search shows its results in a browser of the found elements.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "browsing/branch_operations.h"
#include "browsing/element_search.h"
#include "browsing/forms/browser_window.h"
#include "browsing/forms/filter_dialog.h"
#include "foundation/dates.h"
#include "foundation/pickers.h"
#include "browsing/forms/find_dialog.h"
#include "browsing/forms/find_unicode_dialog.h"
#include "browsing/forms/main_window_images.h"
#include "collection/collection_options.h"
#include <QImage>
#include <QTextEdit>
#include "collection/database.h"
#include "collection/element_filter.h"
#include "collection/subset_processing.h"
#include "foundation/access_mode.h"
#include "foundation/queue.h"
#include "foundation/settings.h"
#include "scheduling/forms/repetitions_graph_dialog.h"
#include "scheduling/postpone.h"
#include "scheduling/postpone_dialog.h"
#include "element_window/text_commands.h"
#include "shell/forms/browser_windows.h"
#include "support/scripted_chooser.h"
#include "shell/forms/main_form.h"
#include "foundation/file_ops.h"
#include "foundation/forms/progress_window.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/progress_box.h"
#include "foundation/help_topics.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/spread_hooks.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct BrowserWindowsTest : ::testing::Test {
  BrowserWindowsTest() : savedLevel(Settings().level) {
    SetAccessMode(amFull);
    Settings().level = 3;
    SetDefaultFilters();
    SearchState() = TSearchState{};
    std::string path = home.File("study.Kno");
    db().SetSilentCreate(true);
    db().OpenCollection(path, true);
    for (const char16_t* title : {u"Paris", u"Rome", u"Oslo"}) {
      const std::int32_t n = db().AddElement(0, 1, etItem, 0);
      db().SetTitleText(n, title);
      items.push_back(n);
    }
    topic = db().AddElement(0, 1, etTopic, 0);
    db().SetTitleText(topic, u"Capitals of Europe");
    InstallBrowserWindows(form);
  }
  ~BrowserWindowsTest() override {
    RemoveBrowserWindows();
    db().CloseCollection();
    Settings().level = savedLevel;
  }
  TDatabase& db() { return form.Shell().Database(); }
  std::vector<std::string> Titles(TBrowser* browser) {
    std::vector<std::string> titles;
    const int column = browser->Model().ColumnOf("Title");
    for (int r = 0; r < browser->Model().rowCount(); ++r)
      titles.push_back(browser->Model().index(r, column).data().toString().toStdString());
    return titles;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::uint8_t savedLevel;
  TQVMain form;
  std::vector<std::int32_t> items;
  std::int32_t topic = 0;
};

TEST_F(BrowserWindowsTest, PostponeAndAdvanceButtonsWorkOnTheBrowsersList) {
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  std::optional<TPostponeData> shown;
  InstallPostponeDialog([&](TDatabase&, const TPostponeData& data) { shown = data; });
  QTest::mouseClick(browser->findChild<QToolButton*>("PostponeBtn"), Qt::LeftButton);
  InstallPostponeDialog(nullptr);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->ScopeKind, 2);
  EXPECT_EQ(TQueue(shown->ScopeFile, false).Count(), browser->GetCount());
  EXPECT_EQ(CurrentBrowser(), browser);  // nothing postponed: the same browser stays
  // The advance buttons, one for the topics' review and one for the items'.
  EXPECT_EQ(browser->findChild<QToolButton*>("AdvanceTopicsBtn")->toolTip(), "Advance topic review");
  EXPECT_EQ(browser->findChild<QToolButton*>("AdvanceItemsBtn")->toolTip(), "Advance item review");
  // The advance asks its range first; a cancel writes no list.
  boxes.inputs = {"\x1b"};
  QTest::mouseClick(browser->findChild<QToolButton*>("AdvanceItemsBtn"), Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(shown->ScopeFile).parent_path() / "advance.sub"));
}

// Spread priority straight from its button: the priority range is asked for the whole
// list, and the operation runs over it.
TEST_F(BrowserWindowsTest, SpreadPriorityButtonAsksTheRangeAndRunsOverTheList) {
  test::TSpreadHooks hooks;
  // The branch operations reach the browser's side as the program routes them.
  struct TToBrowser final : TBranchWindows {
    void BrowserSubsetOperation(std::uint8_t code) override {
      if (TBrowser* browser = CurrentBrowser()) browser->ProcessBrowser(code);
    }
  } branches;
  TBranchWindows* previousBranches = InstallBranchWindows(&branches);
  TSubsetProcessingHooks* previous = InstallSubsetProcessingHooks(&hooks);
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  QTest::mouseClick(browser->findChild<QToolButton*>("SpreadPriorityBtn"), Qt::LeftButton);
  InstallSubsetProcessingHooks(previous);
  InstallBranchWindows(previousBranches);
  EXPECT_EQ(hooks.asked, 1) << boxes.LastText();
  // The operation ran over the list and reported its end.
  EXPECT_NE(boxes.LastText().find(" conversion(s) done"), std::string::npos) << boxes.LastText();
}

TEST_F(BrowserWindowsTest, ViewItemsOpenOneBrowserAtATimeThatSortsAndDerivesChildren) {
  QAction* all = form.ActionNamed("MIBrowseAll");
  ASSERT_NE(all, nullptr);
  all->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->windowTitle(), QString("Elements (5 elements)"));
  EXPECT_TRUE(std::filesystem::exists(home.File("study/subsets/last_browser.sub")));
  // A header click sorts by the title, a second one turns the order round.
  QHeaderView* header = browser->Table()->horizontalHeader();
  const int title = browser->Model().ColumnOf("Title");
  header->sectionClicked(title);
  std::vector<std::string> titles = Titles(browser);
  EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 4),
            (std::vector<std::string>{"Capitals of Europe", "Oslo", "Paris", "Rome"}));
  header->sectionClicked(title);
  EXPECT_EQ(Titles(browser).back(), "Capitals of Europe");
  // The child browser of the topics replaces it: one browser at a time.
  browser->OpenChild(bkTopics);
  QApplication::processEvents();
  TBrowser* child = CurrentBrowser();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Kind(), bkSubset);
  EXPECT_EQ(Titles(child), (std::vector<std::string>{"study", "Capitals of Europe"}));  // the root is a topic
  // The items browser from its menu item; its child "Items" is refused.
  form.ActionNamed("MIBrowseItems")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(CurrentBrowser()->windowTitle(), QString("Items (3 elements)"));
  CurrentBrowser()->OpenChild(bkItems);
  EXPECT_EQ(boxes.LastText(), "All elements are items");
  QTest::keyClick(CurrentBrowser()->Table(), Qt::Key_End);
  EXPECT_EQ(CurrentBrowser()->CurrentRow(), 3);
  QTest::keyClick(CurrentBrowser()->Table(), Qt::Key_Home);
  EXPECT_EQ(CurrentBrowser()->CurrentRow(), 1);
  // Tools > Repetitions graph shows the list's repetitions in a modal dialog.
  int processed = -1;
  QTimer::singleShot(0, [&] {
    auto* graph = qobject_cast<TRepGraphDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(graph, nullptr);
    while (graph->ProcessElement()) {
    }
    processed = graph->Processed();
    graph->findChild<QPushButton*>("CloseBtn")->click();
  });
  for (QAction* action : CurrentBrowser()->findChildren<QAction*>())
    if (action->text() == "Repetitions &graph") action->trigger();
  EXPECT_EQ(processed, 3);
}

// The child browsers of the selected and of the unselected rows come sorted by title.
TEST_F(BrowserWindowsTest, ChildrenOfTheSelectionComeSortedByTitle) {
  form.ActionNamed("MIBrowseItems")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  ASSERT_EQ(Titles(CurrentBrowser()), (std::vector<std::string>{"Paris", "Rome", "Oslo"}));
  CurrentBrowser()->Grid().SelectAll();
  CurrentBrowser()->findChild<QToolButton*>("ChildSelected")->click();
  QApplication::processEvents();
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(CurrentBrowser()->Kind(), bkSubset);
  EXPECT_EQ(Titles(CurrentBrowser()), (std::vector<std::string>{"Oslo", "Paris", "Rome"}));
}

// Also after the user moved the title column: the child sorts by its own title column.
TEST_F(BrowserWindowsTest, ChildrenOfTheSelectionComeSortedByTitleAfterAColumnMoved) {
  const auto saved = Settings().browserColumns;
  form.ActionNamed("MIBrowseItems")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  QHeaderView* header = CurrentBrowser()->Table()->horizontalHeader();
  const int title = CurrentBrowser()->Model().ColumnOf("Title");
  header->moveSection(header->visualIndex(title), 0);
  CurrentBrowser()->Grid().SelectAll();
  CurrentBrowser()->findChild<QToolButton*>("ChildSelected")->click();
  QApplication::processEvents();
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(Titles(CurrentBrowser()), (std::vector<std::string>{"Oslo", "Paris", "Rome"}));
  CurrentBrowser()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settings().browserColumns = saved;
}

// A child browser chosen from a child browser shows its list in the same window: columns
// moved there before and after keep their names, widths and places, in the window and in
// the program's column table.
TEST_F(BrowserWindowsTest, ColumnsMovedInAReusedChildBrowserKeepTheirWidths) {
  const auto saved = Settings().browserColumns;
  Settings().browserColumns = DefaultBrowserColumns();
  std::map<std::string, int> widths;
  for (const TBrowserColumn& column : DefaultBrowserColumns()) widths[column.name] = column.width;
  // What the window shows, place by place, and the table: the same names at the same widths.
  const auto check = [&](TBrowser* browser) {
    QHeaderView* header = browser->Table()->horizontalHeader();
    for (int place = 0; place < header->count(); ++place) {
      const int c = header->logicalIndex(place);
      const std::string name = browser->Model().Header(c);
      SCOPED_TRACE(name);
      EXPECT_EQ(browser->Table()->columnWidth(c), widths[name]);
      EXPECT_EQ(Settings().browserColumns[static_cast<std::size_t>(place)].name, name.substr(0, 8));
      EXPECT_EQ(Settings().browserColumns[static_cast<std::size_t>(place)].width, widths[name]);
    }
  };
  const auto move = [](TBrowser* browser, const char* name, int place) {
    QHeaderView* header = browser->Table()->horizontalHeader();
    header->moveSection(header->visualIndex(browser->Model().ColumnOf(name)), place);
  };
  form.ActionNamed("MIBrowseItems")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  move(CurrentBrowser(), "Type", 3);
  CurrentBrowser()->Grid().SelectAll();
  CurrentBrowser()->findChild<QToolButton*>("ChildSelected")->click();
  QApplication::processEvents();
  TBrowser* child = CurrentBrowser();
  ASSERT_NE(child, nullptr);
  check(child);
  move(child, "Delay", 4);
  child->Grid().SelectAll();
  child->findChild<QToolButton*>("ChildSelected")->click();
  QApplication::processEvents();
  ASSERT_EQ(CurrentBrowser(), child) << "the child's child shows in the same window";
  check(child);
  move(child, "Prior", 2);
  check(child);
  child->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settings().browserColumns = saved;
}

// A child command of the context menu closes the browser it was chosen in, yet that browser,
// its menu and the menu's actions live on until the command is done: the menu still touches
// them when the command returns (the progress box of the child's sort drains the events, the
// deletion of the closed browser included).
TEST_F(BrowserWindowsTest, TheContextMenusChildCommandsKeepTheirBrowserUntilTheyAreDone) {
  const TProgressViewFactory previous = InstallProgressViewFactory([] { return std::make_unique<TProgressWindow>(); });
  struct TCase {
    const char* command;
    std::vector<std::string> titles;
  };
  const TCase cases[] = {{"&Selected", {"Oslo", "Rome"}},
                         {"Unslected", {"Capitals of Europe", "Paris", "study"}},
                         {"&Items", {"Paris", "Rome", "Oslo"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.command);
    form.ActionNamed("MIBrowseAll")->trigger();
    QPointer<TBrowser> browser = CurrentBrowser();
    ASSERT_NE(browser, nullptr);
    browser->Grid().SetMark(browser->Grid().RowOf(items[1]), true);
    browser->Grid().SetMark(browser->Grid().RowOf(items[2]), true);
    QAction* command = nullptr;
    for (QAction* action : browser->findChild<QMenu*>("ChildMenu")->actions())
      if (action->text() == c.command) command = action;
    ASSERT_NE(command, nullptr);
    bool running = true, goneWhileRunning = false;
    QObject::connect(browser, &QObject::destroyed, [&] { goneWhileRunning = running; });
    command->trigger();
    running = false;
    EXPECT_FALSE(goneWhileRunning);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(browser.isNull()) << "the browser closes once the command is done";
    ASSERT_NE(CurrentBrowser(), nullptr);
    EXPECT_EQ(Titles(CurrentBrowser()), c.titles);
    CurrentBrowser()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  InstallProgressViewFactory(previous);
}

// A browser shows every column at the width the column table gives it, and one closed
// without any column resized leaves the table as it was: the defaults stay the defaults.
TEST_F(BrowserWindowsTest, ABrowserClosedWithoutResizingKeepsTheDefaultColumnWidths) {
  const auto saved = Settings().browserColumns;
  Settings().browserColumns = DefaultBrowserColumns();
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
  std::vector<std::pair<std::string, int>> shown, defaults;
  for (const TBrowserColumn& column : DefaultBrowserColumns()) {
    defaults.emplace_back(column.name, column.width);
    shown.emplace_back(column.name, browser->Table()->columnWidth(browser->Model().ColumnOf(column.name)));
  }
  EXPECT_EQ(shown, defaults);
  browser->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::vector<std::pair<std::string, int>> stored;
  for (const TBrowserColumn& column : Settings().browserColumns) stored.emplace_back(column.name, column.width);
  EXPECT_EQ(stored, defaults);
  Settings().browserColumns = saved;
}

// A column moved by the user keeps its new place: the table of columns follows the grid,
// and the next browser opens with the columns in that order.
TEST_F(BrowserWindowsTest, AMovedColumnKeepsItsPlaceInTheNextBrowser) {
  const auto saved = Settings().browserColumns;
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  QHeaderView* header = browser->Table()->horizontalHeader();
  const int title = browser->Model().ColumnOf("Title");
  browser->Table()->setColumnWidth(title, 177);
  header->moveSection(header->visualIndex(title), 0);
  EXPECT_EQ(Settings().browserColumns[0].name, "Title");
  EXPECT_EQ(Settings().browserColumns[0].width, 177);
  EXPECT_EQ(Settings().browserColumns[1].name, "Sel");
  EXPECT_EQ(Settings().browserColumns[2].name, "No");
  browser->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  form.ActionNamed("MIBrowseItems")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(CurrentBrowser()->Model().Header(0), "Title");
  EXPECT_EQ(CurrentBrowser()->Model().Header(1), "Sel");
  EXPECT_EQ(CurrentBrowser()->Table()->columnWidth(0), 177);
  EXPECT_EQ(Titles(CurrentBrowser()), (std::vector<std::string>{"Paris", "Rome", "Oslo"}));
  CurrentBrowser()->close();
  Settings().browserColumns = saved;
}

// Random test makes the browser's own list the random-test set and closes the browser;
// Random learning is offered only where pending elements can be memorized.
TEST_F(BrowserWindowsTest, RandomTestTakesTheBrowsersListAndClosesTheBrowser) {
  auto action = [](TBrowser* browser, const QString& text) -> QAction* {
    for (QAction* a : browser->findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  };
  ASSERT_TRUE(db().CommitElement(items[0], 0, false));
  ASSERT_NE(OpenBrowser(bkMemorized, DefaultBrowserParameters()), nullptr);
  ASSERT_NE(CurrentBrowser(), nullptr);
  QMenu* menu = CurrentBrowser()->findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(menu, nullptr);
  emit menu->aboutToShow();
  ASSERT_NE(action(CurrentBrowser(), "Random learning"), nullptr);
  EXPECT_FALSE(action(CurrentBrowser(), "Random learning")->isEnabled());
  form.ActionNamed("MIBrowseItems")->trigger();
  QPointer<TBrowser> browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  emit browser->findChild<QMenu*>("PopupMenu1")->aboutToShow();
  EXPECT_TRUE(action(browser, "Random learning")->isEnabled());
  QAction* randomTest = action(browser, "Random test");
  ASSERT_NE(randomTest, nullptr);
  EXPECT_EQ(randomTest->shortcut(), QKeySequence("Ctrl+F11"));
  randomTest->trigger();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(browser.isNull()) << "the browser closes";
  ASSERT_NE(db().RandomTestSet().set, nullptr);
  EXPECT_EQ(db().RandomTestSet().count, 3);
  EXPECT_EQ(db().RandomTestSet().caption.rfind("Items", 0), 0u) << db().RandomTestSet().caption;
}

// Reopened, a browser follows the element window again; Ctrl+F4 closes it; with a
// translated interface a right click brings no menu of untranslated commands.
TEST_F(BrowserWindowsTest, ReopeningPressesSynchCtrlF4ClosesAndTranslatedHasNoContextMenu) {
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  auto* synch = browser->findChild<QToolButton*>("Synch");
  synch->setChecked(false);
  form.ActionNamed("MIBrowseAll")->trigger();
  ASSERT_EQ(CurrentBrowser(), browser) << "the same kind reuses its window";
  EXPECT_TRUE(synch->isChecked());

  auto* menu = browser->findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(menu, nullptr);
  const std::string savedLanguage = Settings().interfaceLanguage;
  Settings().level = 1;
  Settings().interfaceLanguage = "Testlang";
  emit browser->Table()->customContextMenuRequested(QPoint(5, 5));
  const bool shownTranslated = menu->isVisible();
  Settings().interfaceLanguage = savedLanguage;
  Settings().level = 3;
  menu->hide();
  EXPECT_FALSE(shownTranslated);
  emit browser->Table()->customContextMenuRequested(QPoint(5, 5));
  EXPECT_TRUE(menu->isVisible());
  menu->hide();

  QPointer<TBrowser> watched = browser;
  browser->Table()->setFocus();
  QTest::keyClick(browser->Table(), Qt::Key_F4, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_TRUE(watched.isNull() || !watched->isVisible());
  EXPECT_EQ(CurrentBrowser(), nullptr);
}

// A browser narrower than its columns opens at its first columns (the selection mark and
// the row number in sight), whichever row it starts on; each header is shown whole.
TEST_F(BrowserWindowsTest, ABrowserOpensAtItsFirstColumnsWithEveryHeaderWhole) {
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  browser->resize(420, 300);
  form.ActionNamed("MIBrowseItems")->trigger();
  browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  QApplication::processEvents();
  QTableView* table = browser->Table();
  ASSERT_GT(table->horizontalScrollBar()->maximum(), 0) << "the columns fit: nothing to scroll";
  EXPECT_EQ(table->horizontalScrollBar()->value(), 0);
  const QHeaderView* header = table->horizontalHeader();
  for (int c = 0; c < header->count(); ++c) {
    if (table->isColumnHidden(c)) continue;
    const QString text = browser->Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text)) << text.toStdString();
  }
}

// A text wider than its cell is cut at the cell's edge, not shortened with "...": what shows
// of a narrowed Title is the start of the title as it stands in a wide column.
TEST_F(BrowserWindowsTest, ATextWiderThanItsCellIsCutAtTheEdge) {
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  QApplication::processEvents();
  QTableView* table = browser->Table();
  int title = -1;
  for (int c = 0; c < browser->Model().columnCount(); ++c)
    if (browser->Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == "Title") title = c;
  ASSERT_GE(title, 0);
  const QModelIndex cell = browser->Model().index(0, title);
  const QString text = cell.data(Qt::DisplayRole).toString();
  ASSERT_FALSE(text.isEmpty());
  table->setColumnWidth(title, 21 + QFontMetrics(table->font()).horizontalAdvance(text) / 2);
  table->selectionModel()->clear();
  table->setCurrentIndex(browser->Model().index(1, title == 0 ? 1 : 0));
  table->scrollTo(cell);
  QApplication::processEvents();
  const QRect narrow = table->visualRect(cell).adjusted(0, 0, -2, 0);
  const QImage cut = table->viewport()->grab(narrow).toImage();
  table->setColumnWidth(title, 600);
  table->scrollTo(cell);
  QApplication::processEvents();
  const QRect wide = table->visualRect(cell);
  EXPECT_EQ(cut, table->viewport()->grab(QRect(wide.topLeft(), narrow.size())).toImage());
}

TEST_F(BrowserWindowsTest, TheFilterDialogComesFirstAndItsCancelOpensNothing) {
  auto answer = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      auto* dialog = qobject_cast<TElementFilter*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), QString("Element filter"));
      if (!ok) {
        dialog->reject();
        return;
      }
      // Pending items of any interval.
      dialog->Box("IntBox")->click();
      dialog->Box("PendingBox")->setChecked(true);
      dialog->Box("MemorizedBox")->setChecked(false);
      dialog->Box("TopicBox")->setChecked(false);
      dialog->findChild<QPushButton*>("OK")->click();
    });
  };
  answer(false);
  form.ActionNamed("MIBrowseFilter")->trigger();
  EXPECT_EQ(CurrentBrowser(), nullptr);
  answer(true);
  form.ActionNamed("MIBrowseFilter")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(CurrentBrowser()->windowTitle(), QString("Filtered elements (3 elements)"));
  EXPECT_FALSE(CurrentFilter().UseInt);
  EXPECT_TRUE(std::filesystem::exists(home.File("study/filter.ini")));
}

TEST_F(BrowserWindowsTest, TheDateButtonsOfTheFilterPickTheDateOfTheEditBox) {
  TElementFilter dialog(db(), 0, nullptr);
  dialog.Box("LastRepBox")->click();
  QLineEdit* min = dialog.Edit("LastRepMinE");
  min->setText("Mar 17, 2004");
  TDateTime shown = 0;
  boxes.pickInterval = [&shown](TIntervalPicker& picker) {
    shown = picker.Date();
    picker.TakeDate(picker.Date() + 3);
    return true;
  };
  dialog.findChild<QToolButton*>("SetMinLastRep")->click();
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", shown), "2004-03-17");
  EXPECT_EQ(min->text(), QString("Mar 20, 2004"));
  EXPECT_TRUE(min->isModified());
  // Cancel leaves the box as it was.
  boxes.pickInterval = nullptr;
  dialog.findChild<QToolButton*>("SetMaxNextRep")->click();
  EXPECT_TRUE(dialog.Edit("NextRepMaxE")->text().isEmpty());
  EXPECT_NE(dialog.findChild<QToolButton*>("SetMaxLastRep"), nullptr);
  EXPECT_NE(dialog.findChild<QToolButton*>("SetMinNextRep"), nullptr);
}

// A criterion switched on is typed into from its minimum; saved names join the sorted
// list of filters in their place.
TEST_F(BrowserWindowsTest, TheFilterDialogFocusesACriterionSwitchedOnAndKeepsItsNamesSorted) {
  TElementFilter dialog(db(), 0, nullptr);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  dialog.Box("RepBox")->click();
  EXPECT_EQ(QApplication::focusWidget(), dialog.Edit("RepMinE"));
  auto* combo = dialog.findChild<QComboBox*>("FilterCombo");
  ASSERT_NE(combo, nullptr);
  for (const char* name : {"Mid", "Zeta", "Alpha"}) {
    boxes.inputs = {name};
    dialog.findChild<QPushButton*>("SaveFilterBtn")->click();
    EXPECT_EQ(combo->currentText(), QString(name));
  }
  QStringList names;
  for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
  EXPECT_EQ(names, (QStringList{"Alpha", "Mid", "Zeta"}));
  dialog.reject();
}

TEST_F(BrowserWindowsTest, CtrlCAndCtrlInsCopyTheCurrentRowsElementAsElementText) {
  form.ActionNamed("MIBrowseItems")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  browser->SetCurrentRow(1);
  const std::int32_t element = browser->Grid().ElementAt(1);
  for (Qt::Key key : {Qt::Key_C, Qt::Key_Insert}) {
    QGuiApplication::clipboard()->setText("nothing");
    QTest::keyClick(browser->Table(), key, Qt::ControlModifier);
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(text.rfind("Begin Element #" + std::to_string(element) + "\r\n", 0), 0u) << key;
  }
}

// The browser's menu item of the caption.
QAction* BrowserItem(TBrowser* browser, const QString& caption) {
  for (QAction* action : browser->findChildren<QAction*>())
    if (action->text() == caption) return action;
  return nullptr;
}

TEST_F(BrowserWindowsTest, ChildBranchKeepsTheDescendantsOfThePickedRootAndTransferSavesTheList) {
  const std::int32_t under = db().AddElement(0, topic, etItem, 0);
  db().SetTitleText(under, u"Madrid");
  const std::int32_t deeper = db().AddElement(0, under, etItem, 0);
  db().SetTitleText(deeper, u"Prado");
  std::int32_t pickedFrom = -1;
  TextCommandWindows().pickElement = [&](int kind, std::int32_t start, std::function<void(std::int32_t)> accepted) {
    EXPECT_EQ(kind, 11);
    pickedFrom = start;
    accepted(topic);
  };
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  browser->SetCurrentRow(1);
  const std::int32_t first = browser->Grid().Items().GetElement(1);
  QAction* branch = BrowserItem(browser, "&Branch");
  ASSERT_NE(branch, nullptr);
  branch->trigger();
  QApplication::processEvents();
  TextCommandWindows().pickElement = nullptr;
  EXPECT_EQ(pickedFrom, first) << "the pick starts at the current row's element";
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(CurrentBrowser()->Kind(), bkSubset);
  std::vector<std::string> titles = Titles(CurrentBrowser());
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Madrid", "Prado"}));

  // Tools > Transfer saves the list for the main window's transfer, which a cancelled
  // choice of the destination ends.
  test::TScriptedChooser chooser;
  QAction* transfer = BrowserItem(CurrentBrowser(), "&Transfer");
  ASSERT_NE(transfer, nullptr);
  transfer->trigger();
  QApplication::processEvents();
  EXPECT_EQ(TQueue(home.File("study/subsets/BrowserTransfer.sub"), false).Count(), 2);
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].kind, fkCollection);
  EXPECT_TRUE(db().CollectionOpen());
}

TEST_F(BrowserWindowsTest, FindUnicodeFromTheSearchMenuShowsTheElementsThatHoldTheText) {
  const std::int32_t greek = db().AddElement(0, 1, etItem, 0);
  db().SetTitleText(greek, u"Caf\u00e9 cr\u00e8me");
  QAction* item = form.ActionNamed("MIFindUnicode");
  ASSERT_NE(item, nullptr);
  for (const char16_t* typed : {u"\u00e9 cr\u00e8", u"\u00c9 CR\u00c8"}) {  // case sensitive
    QTimer::singleShot(0, [typed] {
      auto* dialog = qobject_cast<TFindUnicodeDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->UnicodeText()->setPlainText(QString::fromStdU16String(typed));
      dialog->findChild<QPushButton*>("GoFind")->click();
    });
    item->trigger();
  }
  EXPECT_NE(boxes.LastText().find("not found"), std::string::npos) << boxes.LastText();
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(Titles(CurrentBrowser()), std::vector<std::string>{"Caf\u00e9 cr\u00e8me"});

  // A word typed as the box opens goes in among the blanks it was cleared to; those
  // blanks are not searched for.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TFindUnicodeDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->UnicodeText(), "Oslo");
    ASSERT_NE(dialog->UnicodeText()->toPlainText(), QString("Oslo"));
    dialog->findChild<QPushButton*>("GoFind")->click();
  });
  item->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(Titles(CurrentBrowser()), std::vector<std::string>{"Oslo"});
}

// With a translated interface, Find elements is the plain find dialog (the element
// search dialog has no translation), and its search finds the elements.
TEST_F(BrowserWindowsTest, ATranslatedInterfaceFindsElementsWithThePlainFindDialog) {
  const std::string savedLanguage = Settings().interfaceLanguage;
  Settings().level = 1;
  Settings().interfaceLanguage = "Testlang";
  OpenSearchDialog(skElements);
  Settings().interfaceLanguage = savedLanguage;
  auto* plain = form.findChild<TSimpleFindDialog*>("FindDialog1");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->isVisible());
  auto* full = form.findChild<TFindDlg*>("FindDlg");
  EXPECT_TRUE(full == nullptr || !full->isVisible());
  plain->FindText()->setText("Rome");
  plain->FindClick();
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(Titles(CurrentBrowser()), std::vector<std::string>{"Rome"});
}

// One search dialog at a time: opening another closes the first, and what was typed in
// it comes along. The direction is offered only where a search goes one way.
TEST_F(BrowserWindowsTest, ASecondSearchDialogTakesTheFirstsTextAndOffersDirectionByKind) {
  OpenSearchDialog(skBrowserFind);
  auto* plain = form.findChild<TSimpleFindDialog*>("FindDialog1");
  ASSERT_NE(plain, nullptr);
  plain->FindText()->setText("Oslo");
  plain->findChild<QCheckBox*>("MatchWords")->setChecked(true);
  OpenSearchDialog(skElements);
  EXPECT_FALSE(plain->isVisible());
  auto* full = form.findChild<TFindDlg*>("FindDlg");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->FindText()->text(), QString("Oslo"));
  EXPECT_TRUE(full->MatchWords()->isChecked());
  full->FindText()->setText("Rome");
  OpenSearchDialog(skContents);
  EXPECT_FALSE(full->isVisible());
  EXPECT_EQ(plain->FindText()->text(), QString("Rome"));
  EXPECT_EQ(SearchState().searchText, "Rome");

  struct TCase {
    std::uint8_t kind;
    bool direction;
  };
  for (const TCase& c : {TCase{skRegistryAll, true}, TCase{skRegistryFirst, false}, TCase{skTexts, false},
                         TCase{skContents, true}, TCase{skBrowserFind, true}, TCase{skBrowserFindAll, false},
                         TCase{skBranch, false}, TCase{skTasklist, false}}) {
    OpenSearchDialog(c.kind);
    ASSERT_TRUE(plain->isVisible()) << int(c.kind);
    EXPECT_EQ(plain->findChild<QRadioButton*>("Up")->isEnabled(), c.direction) << int(c.kind);
    EXPECT_EQ(plain->findChild<QRadioButton*>("Down")->isEnabled(), c.direction) << int(c.kind);
  }
}

// A closed browser takes the search dialog open over it along, and the next browser
// opens where it was left.
TEST_F(BrowserWindowsTest, TheNextBrowserOpensWhereTheLastWasLeft) {
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  const QRect left(30, 40, 420, 300);
  browser->setGeometry(left);
  OpenSearchDialog(skElements);
  auto* dialog = form.findChild<TFindDlg*>("FindDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  browser->close();
  EXPECT_FALSE(dialog->isVisible());
  QApplication::processEvents();
  form.ActionNamed("MIBrowseAll")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(CurrentBrowser()->geometry(), left);
}

// The first browser ever, with no place kept, opens at the browser's own default place:
// 50 pixels in from the screen's top left corner, about a quarter of the screen.
TEST_F(BrowserWindowsTest, TheFirstBrowserOpensAtTheBrowsersDefaultPlace) {
  form.ActionNamed("MIBrowseAll")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  const TWindowRect s = AvailableScreenRect(browser);
  const TWindowRect f = FrameBoundsOf(browser);
  EXPECT_EQ(QRect(f.left, f.top, f.width, f.height),
            QRect(s.left + 50, s.top + 50, (s.width - 50) / 2, (s.height - 50) / 2));
}

// The standard columns: from level Middle on, the button Standard puts back the stored
// widths of the column table; at Beginner and Basic the title alone fills the grid's
// inside less 20 pixels, from the moment the browser opens.
TEST_F(BrowserWindowsTest, TheStandardColumnsTakeTheStoredWidthsOrTheTitleFillsTheGrid) {
  const auto saved = Settings().browserColumns;
  for (const std::uint8_t level : {std::uint8_t{3}, std::uint8_t{1}}) {
    SCOPED_TRACE(int{level});
    Settings().browserColumns = DefaultBrowserColumns();
    Settings().level = level;
    form.ActionNamed("MIBrowseAll")->trigger();
    TBrowser* browser = CurrentBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
    QTableView* table = browser->Table();
    const int title = browser->Model().ColumnOf("Title");
    const auto fills = [&] { return table->columnWidth(title) == table->viewport()->width() - 20; };
    if (level < 2) {
      EXPECT_TRUE(QTest::qWaitFor(fills)) << table->columnWidth(title);
    }
    table->setColumnWidth(title, 280);
    browser->findChild<QToolButton*>("StandardSize")->click();
    if (level < 2) {
      EXPECT_TRUE(fills()) << table->columnWidth(title);
    } else {
      EXPECT_EQ(table->columnWidth(title), 200);
    }
    browser->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Settings().browserColumns = saved;
}

TEST_F(BrowserWindowsTest, FindElementsShowsTheFoundElementsInABrowser) {
  form.ActionNamed("MIFindelements")->trigger();
  auto* dialog = form.findChild<TFindDlg*>("FindDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  dialog->FindText()->setText("o");
  dialog->MatchCase()->setChecked(true);
  dialog->findChild<QPushButton*>("FindNextBtn")->click();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->windowTitle(), QString("3 users of \"o\""));  // Rome, Oslo, Europe
  // The definition "Last used" keeps the search.
  EXPECT_EQ(ReadSearchDefinitionList(SearchDefinitionsFile(db())), std::vector<std::string>{"Last used"});
  // Nothing found: a message and no new browser.
  OpenSearchDialog(skElements);
  dialog->FindText()->setText("Madrid");
  dialog->MatchCase()->setChecked(false);
  dialog->findChild<QPushButton*>("FindNextBtn")->click();
  EXPECT_EQ(boxes.LastText(), "No elements containing text \"MADRID\" found");
}

// The results' caption names the phrase the pool was scanned for: in capitals unless the
// search matched case.
TEST_F(BrowserWindowsTest, TheResultsCaptionNamesTheScanPhrase) {
  struct TCase {
    const char* typed;
    bool matchCase;
    const char* caption;
  };
  for (const TCase& c : {TCase{"rome", false, "1 users of \"ROME\""}, TCase{"Osl", true, "1 users of \"Osl\""}}) {
    SCOPED_TRACE(c.typed);
    form.ActionNamed("MIFindelements")->trigger();
    auto* dialog = form.findChild<TFindDlg*>("FindDlg");
    ASSERT_NE(dialog, nullptr);
    dialog->FindText()->setText(c.typed);
    dialog->MatchCase()->setChecked(c.matchCase);
    dialog->findChild<QPushButton*>("FindNextBtn")->click();
    ASSERT_NE(CurrentBrowser(), nullptr);
    EXPECT_EQ(CurrentBrowser()->windowTitle(), QString(c.caption));
  }
}

// An element deleted while its row is shown: clicking the row says so in every cell, and
// the next refresh shows the row of a deleted element again.
TEST_F(BrowserWindowsTest, ClickingTheRowOfAnElementDeletedMeanwhileShowsItDeleted) {
  // The row clicked from another one, and the row that is current already (the element
  // window showed its element until it was deleted).
  for (const bool current : {false, true}) {
    SCOPED_TRACE(current ? "the current row" : "another row");
    form.ActionNamed("MIBrowseAll")->trigger();
    TBrowser* browser = CurrentBrowser();
    ASSERT_NE(browser, nullptr);
    const std::int32_t element = items[current ? 2 : 1];
    const int row = browser->Grid().RowOf(element);
    ASSERT_GT(row, 0);
    if (current) {
      browser->SetCurrentRow(row);
      QCoreApplication::processEvents();  // the element window is asked to follow the row
    }
    ASSERT_EQ(browser->CurrentRow() == row, current);
    ASSERT_FALSE(Titles(browser)[static_cast<std::size_t>(row) - 1].empty());  // the row is drawn
    ASSERT_TRUE(db().DeleteElement(element));
    QTableView* table = browser->Table();
    const int title = browser->Model().ColumnOf("Title");
    const QPoint cell = table->visualRect(browser->Model().index(row - 1, title)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    auto cells = [&] {
      std::vector<std::string> texts;
      for (int c = 0; c < browser->Model().columnCount(); ++c)
        texts.push_back(browser->Model().index(row - 1, c).data().toString().toStdString());
      return texts;
    };
    std::vector<std::string> gone(static_cast<std::size_t>(browser->Model().columnCount()), "-");
    gone[static_cast<std::size_t>(title)] = ".. (deleted) ..";
    EXPECT_TRUE(QTest::qWaitFor([&] { return cells() == gone; }, 5000)) << ::testing::PrintToString(cells());
    EXPECT_EQ(browser->CurrentRow(), row);
    browser->RefreshBrowser(0);
    EXPECT_EQ(Titles(browser)[static_cast<std::size_t>(row) - 1], "...");
  }
}

// The web search's collection tool shows the collection's elements that hold the text.
TEST_F(BrowserWindowsTest, TheWebSearchsCollectionToolShowsTheElementsThatHoldTheText) {
  std::string failure;
  const std::string file = SearchToolsFile();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  ASSERT_TRUE(ReplaceWholeFile(file, "&Collection, SearchQuelvaron+%TheText%\r\n", failure));
  boxes.choices = {'A'};
  SearchSelectedText("Oslo");
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(Titles(CurrentBrowser()), std::vector<std::string>{"Oslo"});
}

// The element search dialog's context menu: each item with its key, and what it does.
TEST_F(BrowserWindowsTest, TheFindDialogsContextMenuRestoresChoosesEditsAndCloses) {
  form.ActionNamed("MIFindelements")->trigger();
  auto* dialog = form.findChild<TFindDlg*>("FindDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  dialog->FindText()->setText("Rome");
  dialog->findChild<QPushButton*>("FindNextBtn")->click();  // keeps "Last used"
  OpenSearchDialog(skElements);
  ASSERT_TRUE(dialog->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  dialog->FindText()->clear();
  auto* menu = dialog->findChild<QMenu*>("FindMenu");
  ASSERT_NE(menu, nullptr);
  // A right click on the dialog, not on one of its texts, pops the menu up.
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), dialog->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(dialog, &click);
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  std::vector<std::string> captions;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) captions.push_back(a->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"&Restore last\tCtrl+R", "&Choose definition\tCtrl+S",
                                                 "Edit find te&xt\tAlt+X", "Edit AND text\tAlt+A",
                                                 "Edit OR text\tAlt+O", "Edit NOT text\tAlt+N", "Close\tEsc"}));
  auto item = [menu](const char* name) {
    auto* action = menu->findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  };
  item("MIRestoreLast")->trigger();
  EXPECT_TRUE(dialog->LongForm());
  EXPECT_EQ(dialog->FindText()->text(), QString("Rome"));
  EXPECT_EQ(dialog->Definitions()->currentText(), QString("Last used"));
  dialog->SetLongForm(false);
  item("MIChooseDefinition")->trigger();
  EXPECT_TRUE(dialog->LongForm());
  QComboBox* definitions = dialog->Definitions();
  EXPECT_TRUE(definitions->view()->isVisible()) << "dropped down";
  EXPECT_TRUE(dialog->focusWidget() == definitions || definitions->isAncestorOf(dialog->focusWidget()));
  definitions->hidePopup();
  const std::pair<const char*, QWidget*> edits[] = {{"MIEditAnd", dialog->MustFindList()},
                                                    {"MIEditOr", dialog->MayFindList()},
                                                    {"MIEditNot", dialog->MustNotFindList()},
                                                    {"MIEditFindText", dialog->FindText()}};
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    dialog->SetLongForm(false);
    item(name)->trigger();
    EXPECT_TRUE(edit->hasFocus());
  }
  item("MIClose")->trigger();
  EXPECT_FALSE(dialog->isVisible());
}

// The short form hides the lists and the Save button: their keys still do what the
// controls do there and type no letter into the find text.
TEST_F(BrowserWindowsTest, TheShortFindFormsHiddenControlsKeysTypeNoLetter) {
  form.ActionNamed("MIFindelements")->trigger();
  auto* dialog = form.findChild<TFindDlg*>("FindDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  ASSERT_FALSE(dialog->LongForm());
  dialog->FindText()->setText("Rome");
  dialog->FindText()->setFocus();
  // Alt+S saves the search under the name typed.
  boxes.inputs = {"Capitals"};
  QTest::keyClick(dialog->FindText(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(boxes.proposals, std::vector<std::string>{"Rome"});
  EXPECT_EQ(ReadSearchDefinitionList(SearchDefinitionsFile(db())), std::vector<std::string>{"Capitals"});
  EXPECT_EQ(dialog->FindText()->text(), QString("Rome"));
  EXPECT_FALSE(dialog->LongForm());
  // A list's letter shows the long form with that list taking the keys.
  const std::pair<Qt::Key, QWidget*> lists[] = {{Qt::Key_A, dialog->MustFindList()},
                                                {Qt::Key_O, dialog->MayFindList()},
                                                {Qt::Key_N, dialog->MustNotFindList()}};
  for (const auto& [letter, list] : lists) {
    SCOPED_TRACE(QKeySequence(letter).toString().toStdString());
    dialog->SetLongForm(false);
    dialog->FindText()->setFocus();
    QTest::keyClick(dialog->FindText(), letter, Qt::AltModifier);
    EXPECT_EQ(dialog->FindText()->text(), QString("Rome"));
    EXPECT_TRUE(dialog->LongForm());
    EXPECT_TRUE(list->hasFocus());
  }
}

// The element search dialog opens in the middle of the screen the first time, and where
// the user left it afterwards.
TEST_F(BrowserWindowsTest, TheFindDialogOpensCentredThenWhereItWasLeft) {
  form.ActionNamed("MIFindelements")->trigger();
  auto* dialog = form.findChild<TFindDlg*>("FindDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(std::abs(dialog->frameGeometry().center().x() - screen.center().x()), 2);
  EXPECT_LT(dialog->frameGeometry().bottom(), screen.center().y() + screen.height() / 4) << "not near the bottom";
  dialog->move(screen.left() + 40, screen.top() + 30);
  const QPoint left = dialog->pos();
  dialog->reject();
  ASSERT_FALSE(dialog->isVisible());
  dialog->move(screen.left() + 300, screen.top() + 300);
  OpenSearchDialog(skElements);
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->pos(), left);
}

// Ctrl+Shift+B in a browser collects the learning statistics of its elements and shows
// the subset statistics report (text sizes skipped when asked).
TEST_F(BrowserWindowsTest, CountBurdenShowsTheSubsetStatisticsOfTheBrowser) {
  form.ActionNamed("MIBrowseItems")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  boxes.answers = {idYes};  // skip the text sizes
  QAction* countBurden = nullptr;
  for (QAction* action : browser->findChildren<QAction*>())
    if (action->text() == "Inv: Count Burden") countBurden = action;
  ASSERT_NE(countBurden, nullptr);
  EXPECT_EQ(countBurden->shortcut(), QKeySequence("Ctrl+Shift+B"));
  countBurden->trigger();
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2].rfind("Skip text size statistics?", 0), 0u);
  const std::string report = texts.back();
  EXPECT_EQ(report.rfind("SUBSET STATISTICS (", 0), 0u) << report;
  EXPECT_NE(report.find("\r\nElements: 3\r\nItems: 3\r\nTopics: 0\r\n"), std::string::npos) << report;
  // Nothing of the collection is memorized: the share is written whole, as every share is.
  EXPECT_NE(report.find("\r\nMemorized: 100.00% of all memorized\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Item text size: "), std::string::npos);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Esc closes the filter dialog and the Leech Catcher as Cancel does, whichever control
// has the keyboard.
TEST_F(BrowserWindowsTest, EscClosesTheFilterDialogsFromEveryControl) {
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}}) {
    TElementFilter probe(db(), mode, nullptr);
    const int controls = static_cast<int>(probe.findChildren<QWidget*>().size());
    for (int i = 0; i < controls; ++i) {
      TElementFilter dialog(db(), mode, nullptr);
      dialog.show();
      QWidget* control = dialog.findChildren<QWidget*>().at(i);
      if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus) continue;
      SCOPED_TRACE(std::to_string(mode) + " " + control->metaObject()->className() + " " +
                   control->objectName().toStdString());
      control->setFocus();
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : control;
      QTest::keyClick(focus, Qt::Key_Escape);
      EXPECT_FALSE(dialog.isVisible());
    }
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Esc (the browser's Close) while a dialog of the browser runs, as a key that reaches the
// browser before the desktop hands the keyboard to the dialog: the browser stays, with
// its dialog, until the dialog ends; then Esc closes it.
TEST_F(BrowserWindowsTest, TheBrowserDoesNotCloseUnderADialogOfItsOwn) {
  form.ActionNamed("MIBrowseAll")->trigger();
  QPointer<TBrowser> browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  QAction* close = nullptr;
  for (QAction* action : browser->actions())
    if (action->shortcut() == QKeySequence(Qt::Key_Escape)) close = action;
  ASSERT_NE(close, nullptr);
  QPointer<QDialog> dialog = new QDialog(browser);
  bool stayed = false;
  QTimer::singleShot(0, dialog, [&] {
    close->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stayed = !browser.isNull() && browser->isVisible() && !dialog.isNull();
    if (dialog) dialog->reject();
  });
  dialog->exec();
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(browser.isNull());
  delete dialog.data();
  close->trigger();
  EXPECT_FALSE(browser->isVisible());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The Help button of the filter dialog opens the page of the browsers, of the Leech
// Catcher the page of the leeches (F1 the same); the dialog stays open.
TEST_F(BrowserWindowsTest, TheFilterDialogsHelpOpensThePageOfItsMode) {
  test::TRecordingDesktop desktop;
  const std::uint8_t savedMode = Settings().helpMode;
  Settings().helpMode = 1;
  std::filesystem::create_directories(HtmlHelpFolder());
  test::WriteBytes(HtmlHelpFolder() + "index.htm", "<html></html>");
  const struct {
    std::uint8_t mode;
    const char* page;
    int context;
  } cases[] = {{0, "browser", 2}, {1, "leech", 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    TElementFilter dialog(db(), c.mode, nullptr);
    dialog.show();
    desktop.addresses.clear();
    auto* help = dialog.findChild<QPushButton*>("HelpBtn");
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_EQ(desktop.addresses.size(), 1u);
    EXPECT_EQ(desktop.addresses[0], "file://" + HtmlHelpFolder() + c.page + ".htm");
    EXPECT_EQ(dialog.property(kHelpContextProperty).toInt(), c.context);
    EXPECT_TRUE(dialog.isVisible());
  }
  Settings().helpMode = savedMode;
}

// Saving the list or the selection over a subset file that exists asks the program's
// overwrite question, the file described and No the default; No leaves the file as it was.
TEST_F(BrowserWindowsTest, SavingOverASubsetFileAsksTheOverwriteQuestion) {
  form.ActionNamed("MIBrowseItems")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(browser->GetCount(), 3);
  const std::string file = db().CollectionPath() + "/subsets/kept.sub";
  std::filesystem::create_directories(db().CollectionPath() + "/subsets");
  test::TScriptedChooser chooser;
  const struct {
    void (TBrowser::*save)();
    int answer;
    std::uintmax_t size;
  } cases[] = {{&TBrowser::SaveAll, idNo, 4}, {&TBrowser::SaveSelection, idCancel, 4},
               {&TBrowser::SaveSelection, idYes, 0}, {&TBrowser::SaveAll, idYes, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    test::WriteBytes(file, "abcd");
    chooser.files = {file};
    boxes.answers = {c.answer};
    const int questions = boxes.Count("MsgDialogYesNoCancelDefaultNo");
    (browser->*c.save)();
    EXPECT_EQ(boxes.Count("MsgDialogYesNoCancelDefaultNo"), questions + 1);
    EXPECT_EQ(boxes.LastText().rfind("Overwrite file?\r\n\r\n" + file + "\r\n", 0), 0u) << boxes.LastText();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), c.size);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The filter dialog opens with the keyboard in the minimum of the (last) criterion shown
// switched on: the interval of the default filter, the repetitions of a filter on them.
TEST_F(BrowserWindowsTest, TheFilterDialogOpensInTheMinimumOfACriterionSwitchedOn) {
  const struct {
    bool useRep, useInt;
    const char* focused;
  } cases[] = {{false, true, "IntMinE"}, {true, false, "RepMinE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focused);
    CurrentFilter().UseRep = c.useRep;
    CurrentFilter().UseInt = c.useInt;
    TElementFilter dialog(db(), 0, nullptr);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.Edit(c.focused));
    dialog.reject();
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Intersect with a subset file that holds none of the browser's elements: the result is
// empty, so no results.sub is left, and the browser of the result lists nothing.
TEST_F(BrowserWindowsTest, AnEmptyIntersectionLeavesNoResultsFile) {
  test::TScriptedChooser chooser;
  const std::string mine = db().CollectionPath() + "/subsets/myitems.sub";
  form.ActionNamed("MIBrowseItems")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  chooser.files = {mine};
  BrowserItem(CurrentBrowser(), "Save all")->trigger();
  ASSERT_EQ(TQueue(mine, false).Count(), 3);
  form.ActionNamed("MIBrowseTopics")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  chooser.files = {mine};
  BrowserItem(CurrentBrowser(), "&Intersect subset file")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(std::filesystem::exists(db().CollectionPath() + "/subsets/INTRSECT.SUB"));
  EXPECT_FALSE(std::filesystem::exists(db().CollectionPath() + "/subsets/results.sub"));
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_EQ(CurrentBrowser()->windowTitle(), QString("Subset elements (no elements)"));
}

// Subset > Delete asks "Delete File?" with the file's name, Yes or No; only Yes deletes.
TEST_F(BrowserWindowsTest, DeletingASubsetFileAsksYesOrNo) {
  form.ActionNamed("MIBrowseItems")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  const std::string file = db().CollectionPath() + "/subsets/old.sub";
  std::filesystem::create_directories(db().CollectionPath() + "/subsets");
  test::TScriptedChooser chooser;
  for (const auto& [answer, kept] : {std::pair{idNo, true}, std::pair{idYes, false}}) {
    SCOPED_TRACE(answer);
    test::WriteBytes(file, "abcd");
    chooser.files = {file};
    boxes.answers = {answer};
    const int questions = boxes.Count("MsgDialogYesNo");
    BrowserItem(CurrentBrowser(), "&Delete")->trigger();
    EXPECT_EQ(boxes.Count("MsgDialogYesNo"), questions + 1);
    EXPECT_EQ(boxes.LastText(), "Delete File?\r\n" + file);
    EXPECT_EQ(std::filesystem::exists(file), kept);
  }
}

// The find dialog closes as its Find button runs the search, found or not; Find next (F3)
// in the browser closes a find dialog left open only when it finds the title.
TEST_F(BrowserWindowsTest, FindNextClosesAnOpenFindDialogOnlyOnAMatch) {
  form.ActionNamed("MIBrowseItems")->trigger();
  TBrowser* browser = CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  QAction* find = BrowserItem(browser, "&Find");
  QAction* next = BrowserItem(browser, "Find &next ");
  ASSERT_NE(find, nullptr);
  ASSERT_NE(next, nullptr);
  const struct {
    const char* title;
    bool found;
  } cases[] = {{"Madrid", false}, {"Oslo", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    browser->SetCurrentRow(1);
    find->trigger();
    auto* dialog = form.findChild<TSimpleFindDialog*>("FindDialog1");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    dialog->FindText()->setText(c.title);
    dialog->FindClick();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(browser->CurrentRow(), c.found ? 3 : 1);
    // The dialog opened again and left open while F3 searches from the first row.
    browser->SetCurrentRow(1);
    find->trigger();
    ASSERT_TRUE(dialog->isVisible());
    const int messages = boxes.Count("MsgDialogInformation");
    next->trigger();
    EXPECT_EQ(dialog->isVisible(), !c.found);
    EXPECT_EQ(browser->CurrentRow(), c.found ? 3 : 1);
    EXPECT_EQ(boxes.Count("MsgDialogInformation"), messages + (c.found ? 0 : 1));
    if (!c.found) {
      EXPECT_EQ(boxes.LastText(), "Text not found\r\n\"Madrid\"");
    }
    dialog->hide();
  }
}

// The browsers of all tasks and of a range of element numbers have no caption of their own.
TEST_F(BrowserWindowsTest, TheTasksAndRangeBrowsersAreCaptionedUnknown) {
  db().AddElement(0, 1, etTask, 0);
  boxes.inputs = {"2-5"};  // the range asked first
  const struct {
    const char* item;
    const char* caption;
  } cases[] = {{"MIBrowseTasks", "Unknown (1 elements)"}, {"MIBrowseRange", "Unknown (4 elements)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    form.ActionNamed(c.item)->trigger();
    ASSERT_NE(CurrentBrowser(), nullptr);
    EXPECT_EQ(CurrentBrowser()->windowTitle(), QString(c.caption));
  }
}

// Where the selection box of the image is opaque, the grid shows its pixels at the Sel
// cell's left + 1, top + 1.
bool ShowsImage(TBrowser* browser, int row, int image) {
  QTableView* table = browser->Table();
  const QImage shot = table->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage box = MainWindowImage(image).toImage().convertToFormat(QImage::Format_ARGB32);
  const QPoint at =
      table->visualRect(browser->Model().index(row - 1, browser->Model().ColumnOf("Sel"))).topLeft() + QPoint(1, 1);
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x)
      if (qAlpha(box.pixel(x, y)) == 255 && shot.pixel(at.x() + x, at.y() + y) != box.pixel(x, y)) return false;
  return true;
}

// The grid draws the selection mark as the main window's selection box (the plus for a
// selected row), the Type text in a smaller font when the grid's font is large, and no
// image in the row of a deleted element.
TEST_F(BrowserWindowsTest, TheGridDrawsSelectionBoxesSmallTypeTextAndNoImageOfADeletedElement) {
  const TFont savedFont = CollectionOptions().contentsFont;
  struct TCase {
    int size;
    int typeSize;  // 0: the grid's own font
  };
  for (const TCase& c : {TCase{8, 0}, TCase{12, 7}}) {
    SCOPED_TRACE(c.size);
    CollectionOptions().contentsFont.name = "DejaVu Sans";
    CollectionOptions().contentsFont.SetSize(c.size);
    form.ActionNamed("MIBrowseItems")->trigger();
    TBrowser* browser = CurrentBrowser();
    ASSERT_NE(browser, nullptr);
    const QVariant font = browser->Model().index(0, browser->Model().ColumnOf("Type")).data(Qt::FontRole);
    ASSERT_EQ(font.isValid(), c.typeSize != 0);
    if (c.typeSize == 0) continue;
    TFont small;
    small.SetSize(c.typeSize);
    EXPECT_EQ(font.value<QFont>().pixelSize(), -small.height);
    EXPECT_FALSE(browser->Model().index(0, browser->Model().ColumnOf("Title")).data(Qt::FontRole).isValid());
  }
  CollectionOptions().contentsFont = savedFont;

  TBrowser* browser = CurrentBrowser();
  QTableView* table = browser->Table();
  const int sel = browser->Model().ColumnOf("Sel");
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(browser->Model().index(0, sel)).center());
  ASSERT_EQ(browser->Grid().MarkText(1), "+");
  EXPECT_TRUE(ShowsImage(browser, 1, kImageRowSelected));
  EXPECT_TRUE(ShowsImage(browser, 2, kImageRowUnselected));
  EXPECT_FALSE(ShowsImage(browser, 1, kImageRowUnselected));

  ASSERT_TRUE(db().DeleteElement(items[1]));
  browser->RefreshBrowser(0);
  const int row = browser->Grid().RowOf(items[1]);
  for (const char* header : {"Title", "Type"}) {
    SCOPED_TRACE(header);
    const int column = browser->Model().ColumnOf(header);
    EXPECT_EQ(browser->Model().index(row - 1, column).data().toString(), QString("..."));
    EXPECT_TRUE(browser->Model().index(row - 1, column).data(Qt::DecorationRole).isNull());
    EXPECT_FALSE(browser->Model().index(0, column).data(Qt::DecorationRole).isNull());
  }
}

// The element search dialog's Delete and LastUsed show the main window's images 16 and 56
// and no words; the web search's button reads "Google", as its hint says.
TEST_F(BrowserWindowsTest, TheFindDialogsDeleteAndLastUsedShowTheMainWindowsImages) {
  form.ActionNamed("MIFindelements")->trigger();
  auto* dialog = form.findChild<TFindDlg*>("FindDlg");
  ASSERT_NE(dialog, nullptr);
  const struct {
    const char* name;
    int image;
  } cases[] = {{"Delete", kImageDelete}, {"LastUsed", kImageRestoreLast}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* button = dialog->findChild<QPushButton*>(c.name);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->text().isEmpty());
    const QImage image = MainWindowImage(c.image).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32), image);
  }
  auto* google = dialog->findChild<QPushButton*>("Google");
  ASSERT_NE(google, nullptr);
  EXPECT_EQ(google->text(), QString("Google"));
  EXPECT_EQ(google->toolTip(), QString("Search for the terms on Google"));
}

// Tools > Save drill makes the list the final drill, which then keeps the browser's order:
// starting the drill does not shuffle it again.
TEST_F(BrowserWindowsTest, SaveDrillKeepsTheBrowsersOrderForTheDrill) {
  form.ActionNamed("MIBrowseItems")->trigger();
  ASSERT_NE(CurrentBrowser(), nullptr);
  ASSERT_FALSE(db().DrillShuffled());
  BrowserItem(CurrentBrowser(), "Save &drill")->trigger();  // an empty drill: no question
  ASSERT_NE(db().DrillQueue(), nullptr);
  EXPECT_EQ(db().DrillQueue()->Count(), 3);
  EXPECT_TRUE(db().DrillShuffled());
}

}  // namespace
}  // namespace qv
