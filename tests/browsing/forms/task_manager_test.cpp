// The task manager, offscreen: the grid shows the current tasklist sorted by priority, and
// every edit made in it (cells, delete, import) is read back from the tasklist's files.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browsing/forms/task_manager.h"
#include "collection/collection_options.h"
#include "collection/element_data_fixture.h"
#include "collection/tasklist.h"
#include "registries/category_registry.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "support/scripted_chooser.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class TaskManagerTest : public test::ElementDataTest {
 public:
  TTasklist& List() { return *db.CurrentTasklist(); }
  // Task n's record as it is on disk.
  TTaskRecord OnDisk(std::int32_t task) {
    const std::string bytes = test::ReadBytes(home.File("study/tasks/Tasks.dat"));
    TTaskRecord record{};
    if (bytes.size() >= static_cast<std::size_t>(task) * 57) std::memcpy(&record, bytes.data() + (task - 1) * 57, 57);
    return record;
  }
  std::vector<std::int32_t> OrderOnDisk() {
    const std::string bytes = test::ReadBytes(home.File("study/tasks/Tasks.ptr"));
    std::vector<std::int32_t> tasks(bytes.size() / 4);
    std::memcpy(tasks.data(), bytes.data(), tasks.size() * 4);
    return tasks;
  }
  std::int32_t AddTask(const std::u16string& name, double value, double time) {
    const std::int32_t n = Add(1, etTask);
    const std::int32_t task = List().AddTask(n, name, value, time);
    db.SetElementTask(n, task, CollectionOptions().currentTasklist);
    return task;
  }
  // The grid's row of the task (0 none).
  int RowOf(std::int32_t task) {
    for (int row = 1; row < manager->Grid()->rowCount(); ++row) {
      if (manager->Grid()->item(row, 0)->data(Qt::UserRole).toInt() == task) return row;
    }
    return 0;
  }
  QString Cell(std::int32_t task, int column) { return manager->Grid()->item(RowOf(task), column)->text(); }
  void Type(std::int32_t task, int column, const QString& text) {
    manager->Grid()->item(RowOf(task), column)->setText(text);
  }
  void Open() {
    services.removeElement = [this](std::int32_t n) {
      removed.push_back(n);
      db.DeleteElement(n);
    };
    manager = std::make_unique<TTaskManager>(db, services);
    manager->RefreshGrid(0, true);
  }
  TTaskManagerServices services;
  std::unique_ptr<TTaskManager> manager;
  std::vector<std::int32_t> removed;
};

enum { kNo, kPriority, kValue, kTime, kDescription, kDeadline };

TEST_F(TaskManagerTest, AnEmptyListShowsOneRowWithoutEditing) {
  Open();
  EXPECT_EQ(manager->Grid()->rowCount(), 1);
  EXPECT_EQ(manager->Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(manager->windowTitle(), QStringLiteral("Tasklist"));
  manager->RandomJump();
  manager->DeleteTask();
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

// The editor open in the grid, nullptr when none.
QLineEdit* Editor(QTableWidget* grid) {
  for (QLineEdit* edit : grid->viewport()->findChildren<QLineEdit*>())
    if (edit->isVisible()) return edit;
  return nullptr;
}

TEST_F(TaskManagerTest, EnterInAnEditedCellMovesOnAndTheDescriptionFillsTheGrid) {
  const std::int32_t task = AddTask(u"Only", 1, 2);
  Open();
  manager->resize(900, 400);
  manager->show();
  QTableWidget* grid = manager->Grid();
  // Shown, the Description column takes the room the other columns leave.
  int others = 0;
  for (int c = 0; c < grid->columnCount(); ++c)
    if (c != kDescription) others += grid->columnWidth(c);
  EXPECT_EQ(grid->columnWidth(kDescription), grid->viewport()->width() - others - 40);
  // Enter in Value goes on to Time, in Time to Description; each value is stored.
  const int row = RowOf(task);
  const std::pair<int, const char*> steps[] = {{kValue, "6"}, {kTime, "3"}};
  const int next[] = {kTime, kDescription};
  for (int i = 0; i < 2; ++i) {
    grid->setCurrentCell(row, steps[i].first);
    grid->editItem(grid->item(row, steps[i].first));
    QLineEdit* editor = Editor(grid);
    ASSERT_NE(editor, nullptr) << "an editor in column " << steps[i].first;
    editor->setText(QString::fromLatin1(steps[i].second));
    QTest::keyClick(editor, Qt::Key_Return);
    // The commit and the move on are posted one after the other.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->currentColumn() == next[i] && Editor(grid) != nullptr; }, 2000));
    EXPECT_EQ(grid->currentColumn(), next[i]);
    EXPECT_NE(Editor(grid), nullptr) << "the next cell is edited";
  }
  EXPECT_DOUBLE_EQ(OnDisk(task).Value, 6);
  EXPECT_DOUBLE_EQ(OnDisk(task).Time, 3);
}

// Esc in an edited cell only cancels the edit; Esc then closes the window, from the
// tasklist box too, which keeps Esc to itself.
TEST_F(TaskManagerTest, EscCancelsACellEditFirstAndClosesTheWindowFromEveryControl) {
  const std::int32_t task = AddTask(u"Only", 1, 2);
  Open();
  manager->show();
  manager->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(manager.get()));
  QTableWidget* grid = manager->Grid();
  grid->setCurrentCell(RowOf(task), kValue);
  grid->editItem(grid->item(RowOf(task), kValue));
  QLineEdit* editor = Editor(grid);
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("9"));
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Editor(grid) == nullptr; }, 2000));
  EXPECT_TRUE(manager->isVisible());
  EXPECT_DOUBLE_EQ(OnDisk(task).Value, 1);
  auto* box = manager->findChild<QComboBox*>(QStringLiteral("TaskCombo"));
  ASSERT_NE(box, nullptr);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_FALSE(manager->isVisible());
}

TEST_F(TaskManagerTest, EditsInTheGridReachTheTasklistFiles) {
  const std::int32_t low = AddTask(u"Low", 1, 2);
  const std::int32_t high = AddTask(u"High", 8, 1);
  const std::int32_t middle = AddTask(u"Middle", 3, 1);
  Open();
  EXPECT_EQ(manager->Grid()->rowCount(), 4);
  EXPECT_EQ(RowOf(high), 1);
  EXPECT_EQ(RowOf(middle), 2);
  EXPECT_EQ(RowOf(low), 3);
  EXPECT_EQ(OrderOnDisk(), (std::vector<std::int32_t>{high, middle, low})) << "opening sorts the list";
  EXPECT_TRUE(manager->windowTitle().startsWith(QStringLiteral("Tasklist: Tasks (3 tasks) [")));
  EXPECT_EQ(manager->Grid()->currentColumn(), kValue);
  EXPECT_EQ(Cell(low, kPriority), QStringLiteral("0.5"));
  EXPECT_EQ(Cell(low, kDeadline), QStringLiteral("-"));

  // Value: the record on disk takes it and the row's priority follows.
  Type(low, kValue, QStringLiteral("5"));
  EXPECT_DOUBLE_EQ(OnDisk(low).Value, 5);
  EXPECT_EQ(Cell(low, kPriority), QStringLiteral("2.5"));
  // Time.
  Type(low, kTime, QStringLiteral("4"));
  EXPECT_DOUBLE_EQ(OnDisk(low).Time, 4);
  EXPECT_EQ(Cell(low, kPriority), QStringLiteral("1.25"));
  // Priority scales the value: 1.25 -> 2.5 doubles it.
  Type(low, kPriority, QStringLiteral("2.5"));
  EXPECT_DOUBLE_EQ(OnDisk(low).Value, 10);
  EXPECT_EQ(Cell(low, kValue), QStringLiteral("10"));
  // An unreadable number writes nothing and the cell shows the stored value again.
  Type(low, kValue, QStringLiteral("lots"));
  EXPECT_DOUBLE_EQ(OnDisk(low).Value, 10);
  EXPECT_EQ(Cell(low, kValue), QStringLiteral("10"));
  // Description: the text registry member and the element's title.
  Type(middle, kDescription, QStringLiteral("Middle renamed"));
  EXPECT_EQ(Text(rkText, OnDisk(middle).Description), u"Middle renamed");
  EXPECT_EQ(db.GetTitleText(OnDisk(middle).Element), u"Middle renamed");

  // Sort puts the task with the new priority in its place.
  manager->Grid()->setCurrentCell(RowOf(low), kValue);
  manager->Sort();
  EXPECT_EQ(OrderOnDisk(), (std::vector<std::int32_t>{high, middle, low}));
  EXPECT_EQ(manager->CurrentTask(), low) << "the sorted grid keeps the task selected";

  // Find: from the row after the current one, ignoring case.
  manager->Grid()->setCurrentCell(1, kValue);
  EXPECT_TRUE(manager->FindText(QStringLiteral("RENAMED")));
  EXPECT_EQ(manager->CurrentTask(), middle);
  EXPECT_EQ(manager->Grid()->currentColumn(), kDescription);
  EXPECT_FALSE(manager->FindText(QStringLiteral("renamed")));
  EXPECT_EQ(boxes.Texts().back(), "Text not found: renamed");

  // Delete asks, removes the task element, and the task leaves the list and its record.
  const std::int32_t highElement = OnDisk(high).Element;
  manager->Grid()->setCurrentCell(RowOf(high), kValue);
  boxes.answers = {idNo};
  manager->DeleteTask();
  EXPECT_EQ(OrderOnDisk().size(), 3u) << "No keeps the task";
  boxes.answers = {idYes, idYes};
  manager->DeleteTask();
  EXPECT_EQ(std::find(boxes.Texts().begin(), boxes.Texts().end(), "Delete task?\r\nTask: \"High\"") != boxes.Texts().end(),
            true);
  EXPECT_EQ(removed, std::vector<std::int32_t>{highElement});
  EXPECT_EQ(OrderOnDisk(), (std::vector<std::int32_t>{middle, low}));
  EXPECT_EQ(OnDisk(high).Element, 0);
  EXPECT_EQ(OnDisk(high).Description, 0);
  EXPECT_EQ(manager->Grid()->rowCount(), 3);
  EXPECT_EQ(manager->CurrentTask(), middle) << "the next row's task is selected";
  // The element's deletion took its task with it, and its uses of the tasklist and of
  // the task's description: nothing was left for the manager to mend.
  for (const std::string& text : boxes.Texts())
    EXPECT_EQ(text.find("Deleted task is absent"), std::string::npos) << text;
  EXPECT_EQ(Uses(rkTasklist, CollectionOptions().currentTasklist), 2);
}

// Descriptions and search texts beyond one code page keep every letter in the questions
// and messages of the manager.
TEST_F(TaskManagerTest, QuestionsAndMessagesShowEveryLetterOfADescription) {
  const std::int32_t trip = AddTask(u"Wycieczka do \u0141odzi \u2013 \u03b1\u03b2", 5, 1);
  Open();
  manager->Grid()->setCurrentCell(RowOf(trip), kValue);
  boxes.answers = {idNo};
  manager->DeleteTask();
  EXPECT_EQ(boxes.Texts().back(), "Delete task?\r\nTask: \"Wycieczka do \u0141odzi \u2013 \u03b1\u03b2\"");
  EXPECT_FALSE(manager->FindText(QStringLiteral("\u017c\u00f3\u0142w")));
  EXPECT_EQ(boxes.Texts().back(), "Text not found: \u017c\u00f3\u0142w");
}

// A description typed into the grid becomes the task element's title, and the windows
// that show the element are told to show it.
TEST_F(TaskManagerTest, ATypedDescriptionRetitlesTheElementInEveryWindow) {
  const std::int32_t task = AddTask(u"Old title", 5, 1);
  std::vector<std::int32_t> retitled;
  services.titleChanged = [&retitled](std::int32_t n) { retitled.push_back(n); };
  Open();
  TTaskRecord record{};
  ASSERT_TRUE(List().ReadTask(task, record));
  Type(task, kDescription, QString::fromUtf16(u"Nowy tytu\u0142"));
  EXPECT_EQ(db.GetTitleText(record.Element), u"Nowy tytu\u0142");
  EXPECT_EQ(retitled, std::vector<std::int32_t>{record.Element});
}

// Export as HTML asks for the detail in a box captioned "Export options" and writes the
// page with the detail chosen.
TEST_F(TaskManagerTest, ExportAsHtmlAsksTheDetailUnderItsCaption) {
  AddTask(u"Only", 4, 2);
  Open();
  test::TScriptedChooser chooser;
  const std::string file = home.File("list.htm");
  chooser.files = {file};
  boxes.choices = {'F'};
  manager->findChild<QAction*>(QStringLiteral("MIExportAsHTML"))->trigger();
  ASSERT_EQ(boxes.Count("Choices"), 1) << ::testing::PrintToString(boxes.Texts());
  const auto asked = std::find_if(boxes.shown.begin(), boxes.shown.end(),
                                  [](const test::TShownBox& box) { return box.kind == "Choices"; });
  EXPECT_EQ(asked->link, "Export options") << "the caption";
  EXPECT_EQ(asked->text, "");
  EXPECT_EQ(boxes.lastChoices.size(), 3u);
  EXPECT_NE(test::ReadBytes(file).find("color=\"#FF00FF\">4.0</font>"), std::string::npos) << test::ReadBytes(file);
}

TEST_F(TaskManagerTest, RandomJumpNeverStaysOnTheCurrentRow) {
  AddTask(u"One", 1, 1);
  Open();
  manager->RandomJump();
  EXPECT_EQ(manager->Grid()->currentRow(), 1) << "one task: nothing to jump to";
  AddTask(u"Two", 2, 1);
  AddTask(u"Three", 3, 1);
  manager->RefreshGrid(0, true);
  Randomize(7);
  for (int i = 0; i < 20; ++i) {
    const int before = manager->Grid()->currentRow();
    manager->RandomJump();
    EXPECT_NE(manager->Grid()->currentRow(), before);
    EXPECT_GE(manager->Grid()->currentRow(), 1);
  }
}

TEST_F(TaskManagerTest, ImportedTextAddsNewTasksThroughTheElementWindow) {
  const std::int32_t kept = AddTask(u"Kept", 1, 1);
  services.addTaskFromText = [this](const std::u16string& description, double value, double time) {
    return AddTask(description, value, time);
  };
  Open();
  const std::string file = home.File("import.txt");
  test::WriteBytes(file, "1 4 2 Kept\r\n2 6 1.5 Fresh task\r\n");
  std::int32_t processed = 0, created = 0;
  ASSERT_TRUE(List().ImportText(file, services.addTaskFromText, processed, created));
  manager->RefreshGrid(kept, true);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(manager->Grid()->rowCount(), 3);
  EXPECT_DOUBLE_EQ(OnDisk(kept).Value, 4);
  EXPECT_DOUBLE_EQ(OnDisk(2).Value, 6);
  EXPECT_EQ(Cell(2, kDescription), QStringLiteral("Fresh task"));
}

// Import text from the local menu offers the tasklist's own text file by name in the
// tasklist's folder, also when no such file is there yet, and imports the file chosen.
TEST_F(TaskManagerTest, ImportTextOffersTheTasklistsTextFileByName) {
  services.addTaskFromText = [this](const std::u16string& description, double value, double time) {
    return AddTask(description, value, time);
  };
  Open();
  test::TScriptedChooser chooser;
  const std::string file = home.File("import.txt");
  test::WriteBytes(file, "1 6 1.5 Fresh task\r\n");
  chooser.files = {file};
  manager->findChild<QAction*>(QStringLiteral("MIImportText"))->trigger();
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].name, "Tasks.txt");
  EXPECT_EQ(chooser.requests[0].startFolder, home.File("study/tasks"));
  EXPECT_TRUE(chooser.requests[0].mustExist);
  EXPECT_EQ(manager->Grid()->rowCount(), 2);
  EXPECT_EQ(boxes.LastText(), "Tasks processed: 1\r\nNew tasks: 1");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(TaskManagerTest, FindHonoursMatchCaseAndWholeWordsAndF3RepeatsThem) {
  const std::int32_t reading = AddTask(u"Reading list", 9, 1);
  const std::int32_t read = AddTask(u"read the paper", 5, 1);
  const std::int32_t upper = AddTask(u"READ the notes", 2, 1);
  Open();
  struct Case {
    const char* text;
    bool matchCase;
    bool wholeWords;
    std::int32_t expected;  // the first task found from the top; 0 none
  };
  const Case cases[] = {
      {"read", false, false, reading}, {"read", true, false, read},   {"READ", true, false, upper},
      {"read", false, true, read},     {"READ", true, true, upper},   {"Read", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + std::string(c.matchCase ? " case" : "") + (c.wholeWords ? " words" : ""));
    manager->Grid()->setCurrentCell(-1, -1);
    EXPECT_EQ(manager->FindText(QString::fromLatin1(c.text), c.matchCase, c.wholeWords), c.expected != 0);
    if (c.expected) { EXPECT_EQ(manager->CurrentTask(), c.expected); }
  }
  // F3 goes on with the same options: whole words, any case.
  manager->Grid()->setCurrentCell(-1, -1);
  ASSERT_TRUE(manager->FindText(QStringLiteral("read"), false, true));
  EXPECT_EQ(manager->CurrentTask(), read);
  manager->FindNext();
  EXPECT_EQ(manager->CurrentTask(), upper);
}

// A tasklist chosen in the manager's box is shown, and the element window shows its
// first task.
TEST_F(TaskManagerTest, ChoosingATasklistInTheBoxShowsItsFirstTask) {
  const std::int32_t tasks = CollectionOptions().currentTasklist;
  TTasklistRecord workRecord{};
  InitTasklistRecord(workRecord);
  const std::int32_t work =
      static_cast<TTasklistRegistry&>(Registry(rkTasklist)).AddTasklist(workRecord, "Work", false);
  ASSERT_GT(work, 0);
  std::int32_t list = work;
  db.CheckCurrentTasklist(list, true);
  const std::int32_t task = AddTask(u"Write the letter", 8, 1);
  TTaskRecord record{};
  ASSERT_TRUE(List().ReadTask(task, record));
  list = tasks;
  db.CheckCurrentTasklist(list, true);
  std::vector<std::int32_t> viewed;
  services.viewElement = [&](std::int32_t n) { viewed.push_back(n); };
  Open();
  QComboBox* box = manager->TaskCombo();
  const int index = box->findData(work);
  ASSERT_GE(index, 0);
  box->setCurrentIndex(index);
  emit box->activated(index);
  EXPECT_EQ(CollectionOptions().currentTasklist, work);
  EXPECT_EQ(manager->Grid()->rowCount(), 2);
  EXPECT_EQ(viewed, std::vector<std::int32_t>{record.Element});
}

TEST_F(TaskManagerTest, TransfersMoveTasksWithTheirRecordsToTheTargetTasklist) {
  const std::int32_t tasks = CollectionOptions().currentTasklist;
  TTasklistRecord workRecord{};
  InitTasklistRecord(workRecord);
  const std::int32_t work =
      static_cast<TTasklistRegistry&>(Registry(rkTasklist)).AddTasklist(workRecord, "Work", false);
  ASSERT_GT(work, 0);
  const std::int32_t letter = AddTask(u"Write the letter", 8, 1);
  const std::int32_t report = AddTask(u"Finish the report", 4, 1);
  const std::int32_t call = AddTask(u"Call the bank", 2, 1);
  TTaskRecord letterRecord{};
  List().ReadTask(letter, letterRecord);
  std::int32_t parametersOf = 0;
  services.editParameters = [&](std::int32_t n) { parametersOf = n; };
  Open();

  // Without a transfer default the task's parameters open instead.
  manager->Grid()->setCurrentCell(RowOf(letter), kValue);
  manager->TransferTask();
  EXPECT_EQ(parametersOf, letterRecord.Element);
  parametersOf = 0;
  // With "Tasks=Work" in [Tasklist Transfers]: Cancel keeps it, Yes moves it.
  db.CollectionIni()->WriteString("Tasklist Transfers", "Tasks", "Work");
  boxes.answers = {idCancel};
  manager->TransferTask();
  EXPECT_EQ(boxes.Texts().back(), "Transfer task?\r\n\r\nTask: \"Write the letter\"\r\nTarget tasklist: \"Work\"");
  EXPECT_EQ(manager->Grid()->rowCount(), 4);
  EXPECT_EQ(parametersOf, 0);
  boxes.answers = {idYes};
  manager->TransferTask();
  EXPECT_EQ(manager->Grid()->rowCount(), 3);
  EXPECT_EQ(manager->CurrentTask(), report) << "the next row's task is selected";
  std::int32_t task = 0, list = 0;
  db.GetTaskData(letterRecord.Element, task, list);
  EXPECT_EQ(list, work);
  TTaskRecord moved{};
  ASSERT_TRUE(db.ReadTask(work, task, moved));
  EXPECT_DOUBLE_EQ(moved.Value, 8);
  EXPECT_EQ(db.GetTaskDescription(work, task), u"Write the letter");

  // The whole tasklist: onto itself is refused; onto Work after Yes, which becomes
  // current, and the emptied Tasks leaves the registry.
  manager->TransferTasklistTo(tasks);
  EXPECT_EQ(boxes.Texts().back(), "Cannot transfer tasklist onto itself\r\nTasklist: Tasks");
  boxes.answers = {idNo};
  manager->TransferTasklistTo(work);
  EXPECT_EQ(OrderOnDisk().size(), 2u) << "No keeps the tasks";
  boxes.answers = {idYes};
  manager->TransferTasklistTo(work);
  const std::vector<std::string> asked = boxes.Texts();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "Transfer tasklist?\r\nFrom: Tasks\r\nTo: Work"), 2)
      << ::testing::PrintToString(asked);
  EXPECT_EQ(CollectionOptions().currentTasklist, work);
  EXPECT_EQ(List().Order().Count(), 3);
  EXPECT_EQ(manager->Grid()->rowCount(), 4);
  EXPECT_TRUE(Registry(rkTasklist).IsDeleted(tasks));
  EXPECT_EQ(manager->TaskCombo()->findData(tasks), -1);
  for (const std::int32_t old : {report, call}) EXPECT_EQ(OnDisk(old).Element, 0) << "task " << old << " left Tasks";
}

}  // namespace
}  // namespace qv
