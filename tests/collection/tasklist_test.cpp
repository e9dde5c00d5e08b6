// A tasklist's two files: 57-byte task records that are never removed or reused, the
// order list, descriptions held as text members with the task element among their users,
// and the checks of task numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <cmath>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/task_priority.h"
#include "collection/tasklist.h"
#include "foundation/strings.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "collection/element_data_fixture.h"
#include "foundation/queue.h"

namespace qv {
namespace {

using test::ElementDataTest;

class TasklistTest : public ElementDataTest {
 public:
  TTasklist& List() { return *db.CurrentTasklist(); }
  std::string DatFile() { return home.File("study/tasks/Tasks.dat"); }
  std::string PtrFile() { return home.File("study/tasks/Tasks.ptr"); }
  // A new task element with the title; its number in `last`.
  void Element(const std::u16string& title) {
    last = Add(1, etTask);
    db.SetTitleText(last, title);
  }
  std::int32_t last = 0;
};

std::string Bytes(const TTaskRecord& record) { return std::string(reinterpret_cast<const char*>(&record), 57); }

std::string Int32s(std::initializer_list<std::int32_t> values) {
  std::string bytes;
  for (std::int32_t v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
  return bytes;
}

TEST_F(TasklistTest, TasksAreAppendedAndKeepTheirNumbers) {
  ASSERT_NE(db.CurrentTasklist(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(DatFile()));
  EXPECT_EQ(List().RecordCount(), 0);
  EXPECT_EQ(List().GetFirstTask(), 0);

  Element(u"Alpha");
  const std::int32_t alpha = last;
  const std::int32_t alphaTitle = db.GetTitle(alpha);
  const std::int32_t first = List().AddTask(alpha, u"Alpha", 2.5, 0.75);
  EXPECT_EQ(first, 1);
  TTaskRecord expected{};
  expected.Element = alpha;
  expected.Description = alphaTitle;
  expected.Added = Now();
  expected.Value = 2.5;
  expected.Time = 0.75;
  EXPECT_EQ(test::ReadBytes(DatFile()), Bytes(expected));
  EXPECT_EQ(test::ReadBytes(PtrFile()), Int32s({1}));
  EXPECT_EQ(Uses(rkText, alphaTitle), 2) << "the title and the task's description";
  EXPECT_TRUE(List().TaskExists(1));
  EXPECT_EQ(List().GetDescriptionMember(1), alphaTitle);
  EXPECT_EQ(List().GetTaskDescription(1), u"Alpha");

  // An empty description becomes "-", and so does the element's title.
  Element(u"Beta");
  const std::int32_t beta = last;
  EXPECT_EQ(List().AddTask(beta, u"", 1, 1), 2);
  EXPECT_EQ(List().GetTaskDescription(2), u"-");
  EXPECT_EQ(db.GetTitleText(beta), u"-");

  // A deleted task keeps its record, emptied; the next task never takes its number.
  List().DeleteTask(1);
  TTaskRecord deleted{};
  ASSERT_TRUE(List().ReadTask(1, deleted));
  EXPECT_EQ(deleted.Element, 0);
  EXPECT_EQ(deleted.Description, 0);
  EXPECT_DOUBLE_EQ(deleted.Value, 2.5);
  EXPECT_FALSE(List().TaskExists(1));
  EXPECT_EQ(Uses(rkText, alphaTitle), 1);
  EXPECT_EQ(test::ReadBytes(PtrFile()), Int32s({2}));
  EXPECT_EQ(List().GetFirstTask(), beta);
  EXPECT_EQ(List().AddTask(alpha, u"Alpha again", 3, 3), 3);
  EXPECT_EQ(List().RecordCount(), 3);
  EXPECT_EQ(test::ReadBytes(PtrFile()), Int32s({2, 3}));
  EXPECT_EQ(db.GetTitleText(alpha), u"Alpha again") << "the task element takes the description";
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(TasklistTest, TaskNumbersOutsideTheFileAreRefused) {
  struct Case {
    std::int32_t task;
    std::string message;
  };
  const Case cases[] = {
      {0, "Cannot access task at position #0"},
      {4, "Task position beyond the end of taskinfo file\r\nPosition: #4\r\nFile size: 1"},
      {-2, "Task position beyond the end of taskinfo file\r\nPosition: #-2\r\nFile size: 1"},
  };
  Element(u"Only");
  List().AddTask(last, u"Only", 1, 1);
  for (const Case& c : cases) {
    boxes.shown.clear();
    EXPECT_TRUE(List().IsInvalidPosition(c.task));
    EXPECT_EQ(List().GetDescriptionMember(c.task), 0);
    EXPECT_EQ(List().GetTaskDescription(c.task), u"Task");
    List().DeleteTask(c.task);
    EXPECT_FALSE(List().TaskExists(c.task));
    ASSERT_EQ(boxes.shown.size(), 4u) << c.task;
    for (const auto& box : boxes.shown) EXPECT_EQ(box.text, c.message);
  }
  EXPECT_FALSE(List().IsInvalidPosition(1));
  EXPECT_EQ(List().RecordCount(), 1);
}

// A description merged into another member reads as that member's text; the record is
// mended to point at it where the collection may be written, and left alone (without a
// word) in read access.
TEST_F(TasklistTest, AMergedDescriptionFollowsItsMemberAndIsMendedOnlyWhereWritable) {
  Element(u"Old name");
  const std::int32_t task = List().AddTask(last, u"Old name", 1, 1);
  const std::int32_t merged = List().GetDescriptionMember(task);
  const std::int32_t kept = Registry(rkText).AddText(u"Nowa nazwa \u2013 \u041d\u043e\u0432\u043e\u0435");
  ASSERT_EQ(Registry(rkText).RedirectMember(merged, kept), kept);
  for (const TAccessMode mode : {amRead, amFull}) {
    SetAccessMode(mode);
    boxes.shown.clear();
    EXPECT_EQ(List().GetTaskDescription(task), u"Nowa nazwa \u2013 \u041d\u043e\u0432\u043e\u0435");
    EXPECT_EQ(List().GetDescriptionMember(task), mode == amRead ? merged : kept);
    EXPECT_EQ(boxes.shown.size(), mode == amRead ? 0u : 1u) << ::testing::PrintToString(boxes.Texts());
  }
  // The warning names the new description with every letter.
  EXPECT_EQ(boxes.LastText(), "Modifying task description\r\nNew description: Nowa nazwa \u2013 \u041d\u043e\u0432\u043e\u0435"
                              "\r\nNew description pointer: " + std::to_string(kept));
}

TEST_F(TasklistTest, FilesAreMadeWhenMissingButNotInReadAccess) {
  {
    TTasklist list(db, home.File("study/tasks/Fresh"));
    EXPECT_TRUE(std::filesystem::exists(home.File("study/tasks/Fresh.dat")));
    EXPECT_TRUE(std::filesystem::exists(home.File("study/tasks/Fresh.ptr")));
    EXPECT_EQ(list.RecordCount(), 0);
  }
  SetAccessMode(amRead);
  {
    TTasklist list(db, home.File("study/tasks/Unmade"));
    EXPECT_FALSE(std::filesystem::exists(home.File("study/tasks/Unmade.dat")));
  }
  SetAccessMode(amFull);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(TasklistTest, OrderListSurvivesTheObject) {
  Element(u"One");
  const std::int32_t one = last;
  Element(u"Two");
  const std::int32_t two = last;
  {
    TTasklist list(db, home.File("study/tasks/Order"));
    list.AddTask(one, u"One", 1, 1);
    list.AddTask(two, u"Two", 1, 1);
    list.Order().PutFirst(2);
  }
  TTasklist reopened(db, home.File("study/tasks/Order"));
  EXPECT_EQ(reopened.Order().Count(), 2);
  EXPECT_EQ(reopened.GetFirstTask(), two);
}


// Four tasks of the sample list: plain 2/1, value 0 (the highest priority), a Post-Date
// deadline not reached yet (priority 0: the lowest) and plain 9/1.
class TasklistPriorityTest : public TasklistTest {
 public:
  void SetUp() override {
    TasklistTest::SetUp();
    const std::u16string names[] = {u"Plain two", u"Free", u"Later", u"Plain nine"};
    const double values[] = {2, 0, 5, 9};
    for (int i = 0; i < 4; ++i) {
      Element(names[i]);
      elements[i] = last;
      List().AddTask(last, names[i], values[i], 1);
    }
    WriteTaskFields(List(), 3, kDeadlinePostDate, 5, 1, std::floor(Now()) + 30, 0);
  }
  std::vector<std::int32_t> Order() {
    std::vector<std::int32_t> tasks;
    for (int i = 1; i <= List().Order().Count(); ++i) tasks.push_back(List().Order().GetElement(i));
    return tasks;
  }
  std::int32_t elements[4] = {};
};

TEST_F(TasklistPriorityTest, SortingPutsValueZeroFirstAndAPostDateTaskBeforeItsDateLast) {
  EXPECT_DOUBLE_EQ(List().TaskPriorityAt(2), kMaxTaskPriority);
  EXPECT_DOUBLE_EQ(List().TaskPriorityAt(3), kMaxTaskPriority) << "a priority of 0 counts as the highest";
  List().SortByPriority();
  EXPECT_EQ(Order(), (std::vector<std::int32_t>{2, 4, 1, 3}));
  EXPECT_EQ(test::ReadBytes(PtrFile()), Int32s({2, 4, 1, 3})) << "the sorted order is saved";
  EXPECT_EQ(List().TopTaskElement(), elements[1]);
}

TEST_F(TasklistPriorityTest, EditsFromTextReachTheRecord) {
  struct Case {
    const char* field;
    std::int32_t task;
    std::string text;
    bool changed;
    double value, time;
  };
  // Task 3: value 5, time 1, a Post-Date deadline in 30 days whose priority is 0 until then.
  const Case cases[] = {
      {"value", 1, "4,5", true, 4.5, 1},        // "," read as "."
      {"value", 1, "4.5", false, 4.5, 1},       // unchanged: nothing written
      {"value", 1, "many", false, 4.5, 1},      // unreadable: nothing written
      {"time", 1, "3", true, 4.5, 3},
      {"priority", 1, "3", true, 9, 3},         // 1.5 -> 3 doubles the value
      {"value", 3, "8", true, 8, 1},            // the deadline stays (checked below)
  };
  for (const Case& c : cases) {
    const std::string field = c.field;
    const bool changed = field == "value"  ? List().SetTaskValue(c.task, c.text)
                         : field == "time" ? List().SetTaskTime(c.task, c.text)
                                           : List().SetTaskPriority(c.task, c.text);
    EXPECT_EQ(changed, c.changed) << field << " " << c.text;
    TTaskRecord record{};
    ASSERT_TRUE(List().ReadTask(c.task, record));
    EXPECT_DOUBLE_EQ(record.Value, c.value) << field << " " << c.text;
    EXPECT_DOUBLE_EQ(record.Time, c.time) << field << " " << c.text;
  }
  TTaskRecord later{};
  ASSERT_TRUE(List().ReadTask(3, later));
  EXPECT_EQ(later.DeadlineType, kDeadlinePostDate);
  EXPECT_DOUBLE_EQ(later.Deadline, std::floor(Now()) + 30);
  EXPECT_NEAR(db.GetOrdinal(elements[0]), 3, 1e-9) << "the element's ordinal follows the priority";
}

TEST_F(TasklistPriorityTest, AnExportedListImportsBackWithoutDuplicates) {
  List().SortByPriority();
  const std::string file = home.File("export.txt");
  ASSERT_TRUE(List().ExportTasklist(file, false, TTasklist::edDescriptions));
  const std::string text = test::ReadBytes(file);
  EXPECT_NE(text.find("     9.000        9.0       1.00    Plain nine\r\n"), std::string::npos) << text;
  // The file is edited: a value changes and a new line appears.
  std::string edited = text;
  edited.replace(edited.find("9.0       1.00    Plain nine"), 28, "7.0       2.00    Plain nine");
  edited += "\r\n  1  3  0.5  Brand new task\r\n";
  test::WriteBytes(file, edited);
  std::vector<std::u16string> made;
  std::int32_t processed = 0, created = 0;
  const auto newTask = [&](const std::u16string& description, double value, double time) {
    made.push_back(description);
    EXPECT_DOUBLE_EQ(value, 3);
    EXPECT_DOUBLE_EQ(time, 0.5);
    return 99;
  };
  ASSERT_TRUE(List().ImportText(home.File("export"), newTask, processed, created)) << "\".txt\" is tried";
  EXPECT_EQ(processed, 6);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(made, std::vector<std::u16string>{u"Brand new task"});
  EXPECT_EQ(List().RecordCount(), 4);
  TTaskRecord nine{};
  ASSERT_TRUE(List().ReadTask(4, nine));
  EXPECT_DOUBLE_EQ(nine.Value, 7);
  EXPECT_DOUBLE_EQ(nine.Time, 2);
  TTaskRecord later{};
  ASSERT_TRUE(List().ReadTask(3, later));
  EXPECT_EQ(later.DeadlineType, kDeadlineNone) << "an imported line clears the deadline";
  EXPECT_DOUBLE_EQ(later.Deadline, 0);
  // A second export keeps the first as ".bak"; a missing file is reported.
  ASSERT_TRUE(List().ExportTasklist(file, true, TTasklist::edFull));
  EXPECT_EQ(test::ReadBytes(home.File("export.bak")), edited);
  const std::string html = test::ReadBytes(file);
  EXPECT_NE(html.find("<title>Quelvaron Tasklist: Tasks</title>"), std::string::npos);
  EXPECT_NE(html.find("(4 tasks)"), std::string::npos);
  EXPECT_NE(html.find("<font size=\"4\" color=\"#FF00FF\">7.0</font>/<font size=\"4\" color=\"#0000FF\">2.00</font>=</b>"),
            std::string::npos)
      << html;
  // A description beyond the code page keeps its letters on the page, which says it is UTF-8.
  ASSERT_GT(List().AddTask(elements[1], u"Kurs Łódź 日本語の単語", 1, 1), 0);
  ASSERT_TRUE(List().ExportTasklist(file, true, TTasklist::edDescriptions));
  const std::string whole = test::ReadBytes(file);
  EXPECT_NE(whole.find("content=\"text/html; charset=utf-8\""), std::string::npos) << whole;
  EXPECT_NE(whole.find(WideToUtf8(u"Kurs Łódź 日本語の単語") + "</li>"), std::string::npos) << whole;
  EXPECT_FALSE(List().ImportText(home.File("missing"), newTask, processed, created));
  EXPECT_EQ(boxes.Texts().back(), "File not found: \r\n" + home.File("missing"));
}

// A text export keeps every letter of the descriptions, so that the list reads its own
// export back without a duplicate; a file in the 8-bit code page, as older exports are,
// still reads with its letters, and a line of a new description makes one new task.
TEST_F(TasklistTest, ATextExportKeepsEveryLetterAndReadsBackWithoutDuplicates) {
  const std::u16string seven = u"\u0417\u0430\u0434\u0430\u0447\u0430 \u0441\u0435\u043c\u044c";
  const std::u16string fresh = u"\u041d\u043e\u0432\u0430\u044f \u0437\u0430\u0434\u0430\u0447\u0430";
  Element(seven);
  List().AddTask(last, seven, 3, 1);
  Element(u"Caf\u00e9 cr\u00e8me");
  List().AddTask(last, u"Caf\u00e9 cr\u00e8me", 2, 1);
  const std::string file = home.File("letters.txt");
  ASSERT_TRUE(List().ExportTasklist(file, false, TTasklist::edDescriptions));
  const std::string exported = test::ReadBytes(file);
  EXPECT_NE(exported.find("1.00    " + WideToUtf8(seven) + "\r\n"), std::string::npos) << exported;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::u16string> made;  // the new tasks the file makes
    double cafeValue;                  // task 2's value afterwards
  };
  const Case cases[] = {
      {"the list's own export", exported, {}, 2},
      {"an 8-bit file", "  1  5  2  Caf\xE9 cr\xE8me\r\n", {}, 5},
      {"a new description", "1 4 1 " + WideToUtf8(fresh) + "\r\n", {fresh}, 5},
  };
  for (const Case& c : cases) {
    test::WriteBytes(file, c.bytes);
    std::vector<std::u16string> made;
    const auto newTask = [&](const std::u16string& description, double, double) {
      made.push_back(description);
      return 99;
    };
    std::int32_t processed = 0, created = 0;
    ASSERT_TRUE(List().ImportText(file, newTask, processed, created)) << c.what;
    EXPECT_EQ(made, c.made) << c.what;
    EXPECT_EQ(created, static_cast<std::int32_t>(c.made.size())) << c.what;
    TTaskRecord cafe{};
    ASSERT_TRUE(List().ReadTask(2, cafe));
    EXPECT_DOUBLE_EQ(cafe.Value, c.cafeValue) << c.what;
  }
  EXPECT_EQ(List().RecordCount(), 2);
}

// A progress window that records its captions and asks to cancel at the given poll (0:
// never).
class TCancellingView final : public TProgressView {
 public:
  TCancellingView(const int& cancelAt, std::vector<std::string>& captions) : cancelAt_(cancelAt), captions_(captions) {}
  void SetCaption(const std::string& caption) override { captions_.push_back(caption); }
  bool PollCancel() override { return ++polls_ == cancelAt_; }

 private:
  const int& cancelAt_;
  std::vector<std::string>& captions_;
  int polls_ = 0;
};

TEST_F(TasklistTest, ImportAndVerifyShowTheirProgressAndACancelStopsTheImport) {
  std::vector<std::string> captions;
  int cancelAt = 3;
  const TProgressViewFactory previous =
      InstallProgressViewFactory([&] { return std::make_unique<TCancellingView>(cancelAt, captions); });
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "1 2 1 New task " + std::to_string(i) + "\r\n";
  test::WriteBytes(home.File("new.txt"), text);
  std::vector<std::u16string> made;
  const auto newTask = [&](const std::u16string& description, double, double) {
    made.push_back(description);
    return static_cast<std::int32_t>(made.size());
  };
  std::int32_t processed = 0, created = 0;
  ASSERT_TRUE(List().ImportText(home.File("new.txt"), newTask, processed, created));
  EXPECT_EQ(captions, std::vector<std::string>{"Importing tasklist"});
  EXPECT_EQ(created, 3) << "the progress is shown after every new task; the third asks to stop";
  EXPECT_EQ(processed, 3);
  EXPECT_EQ(made.back(), u"New task 3");
  cancelAt = 0;
  List().Verify();
  EXPECT_EQ(captions.back(), "Recovering tasklist " + List().BaseName());
  InstallProgressViewFactory(previous);
}

// Verify reports every task its element does not name (a deleted element, another
// tasklist, another task number) and deletes only the task of a position mismatch that
// loses to the task whose element names it.
TEST_F(TasklistPriorityTest, VerifyReportsEveryMismatchAndDeletesOnlyTheLosingPositions) {
  const std::int32_t tasks = CollectionOptions().currentTasklist;
  TTasklistRecord workRecord{};
  InitTasklistRecord(workRecord);
  const std::int32_t work =
      static_cast<TTasklistRegistry&>(Registry(rkTasklist)).AddTasklist(workRecord, "Work", false);
  ASSERT_GT(work, 0);
  Element(u"Fifth");
  List().AddTask(last, u"Fifth", 1, 1);
  // Task 1's element is deleted; task 2's names task 2 of Work; task 3's names task 4 of
  // Work; task 5's names task 4 here; task 4 is sound.
  db.SetElementTask(elements[0], 1, tasks);
  db.SetElementTask(elements[1], 2, work);
  db.SetElementTask(elements[2], 4, work);
  db.SetElementTask(elements[3], 4, tasks);
  db.SetElementTask(last, 4, tasks);
  db.DeleteElement(elements[0]);
  List().Order().AddElement(1, false);
  boxes.answers.assign(10, idYes);
  EXPECT_EQ(List().Verify(), 2);
  EXPECT_EQ(Order(), (std::vector<std::int32_t>{2, 4, 1})) << "the deleted element's task and Work's twin stay";
  for (const std::int32_t gone : {3, 5}) {
    TTaskRecord record{};
    ASSERT_TRUE(List().ReadTask(gone, record));
    EXPECT_EQ(record.Element, 0) << gone;
  }
  const std::string report = test::ReadBytes(home.File("study/reports/taskrecov.txt"));
  const auto count = [&](const std::string& line) {
    int n = 0;
    for (std::size_t at = report.find(line); at != std::string::npos; at = report.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Tasklist element does not exist\r\n   Task at Pos=1: "), 1) << report;
  EXPECT_EQ(count("Tasklist mismatach:\r\n   Task at Pos="), 2) << report;
  EXPECT_EQ(count("In element data: \"Work\""), 2) << report;
  EXPECT_EQ(count("Task position mismatch:\r\n   Task at Pos="), 2) << report;
}

}  // namespace
}  // namespace qv
