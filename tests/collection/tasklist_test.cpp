// A tasklist's two files: 57-byte task records that are never removed or reused, the
// order list, descriptions held as text members with the task element among their users,
// and the checks of task numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "collection/tasklist.h"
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

}  // namespace
}  // namespace qv
