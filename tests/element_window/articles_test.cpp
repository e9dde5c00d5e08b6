// Tasks made from the clipboard's text and new empty tasks of the current tasklist.
#include "element_window/articles.h"

#include <gtest/gtest.h>

#include "collection/tasklist.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_window_fixture.h"
#include "registries/component_texts.h"
#include "registries/rich_members.h"
#include "registries/registry.h"
#include "support/copied_mail.h"

namespace qv::test {
namespace {

class Articles : public ElementWindowTest {
 public:
  void SetUp() override {
    ElementWindowTest::SetUp();
    if (HasFatalFailure()) return;
    window->CommandWindows().editElementParameters = [this](std::int32_t, bool) { return ++dialogs > 0; };
  }
  std::u16string TaskDescription(std::int32_t n) {
    std::int32_t task = 0, tasklist = 0;
    db.GetTaskData(n, task, tasklist);
    EXPECT_GT(task, 0);
    EXPECT_EQ(tasklist, CollectionOptions().currentTasklist);
    return db.GetTaskDescription(tasklist, task);
  }
  int dialogs = 0;
};

TEST(MailTasks, DescriptionsOfMailsAndOtherTexts) {
  struct Case {
    const char16_t* text;
    const char16_t* description;
  } cases[] = {
      {u"From: Ann Lee\r\nTo: Bob\r\nSubject: Flood report\r\nDate: May 3\r\n\r\nThe river rose.", u"Flood report (Ann Lee)"},
      {u"Read chapter two\r\nof the book", u"Read chapter two"},
      {u"<p>Fix the <b>roof</b></p>", u"Fix the roof"},
  };
  for (const Case& c : cases) EXPECT_EQ(MailTaskDescription(c.text), c.description);
}

TEST_F(Articles, ClipboardTextBecomesATaskOfTheCurrentTasklist) {
  window->CommandWindows().clipboardText = [] {
    return std::u16string(u"From: Ann Lee\r\nTo: Bob\r\nSubject: Flood report\r\nDate: May 3\r\n\r\nThe river rose.");
  };
  const std::int32_t n = AddTextTask(*window);
  ASSERT_GT(n, 0);
  EXPECT_EQ(db.GetElementType(n), etTask);
  EXPECT_EQ(TaskDescription(n), u"Flood report (Ann Lee)");
  EXPECT_EQ(db.GetTitleText(n), u"Flood report (Ann Lee)");
  EXPECT_EQ(dialogs, 1);
}

TEST_F(Articles, CopiedMailBecomesAnArticleOrATaskAndABrokenOneAddsNothing) {
  const std::int32_t before = db.GetElementCount();
  const std::int32_t article = AddArticleFromMail(*window, kCopiedMail, etTopic, 0);
  ASSERT_GT(article, 0);
  EXPECT_EQ(db.GetElementType(article), etTopic);
  EXPECT_EQ(db.GetTitleText(article), u"J\u00fcrgen Wei\u00df (Flut \u00fcber K\u00f6ln)");
  // An HTML component: the header block (decoded) and the attachment's link above the
  // HTML body; the attached file in a component of its own.
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  stored.LoadElement(article);
  ASSERT_EQ(stored.ComponentCount(), 2);
  EXPECT_EQ(stored.GetComponentType(1), ctHTML);
  EXPECT_EQ(stored.GetComponentType(2), ctBinary);
  TRegistry& binaries = *db.GetRegistry(rkBinary);
  std::string attached;
  ASSERT_EQ(MemberFile(db, binaries, stored.GetComponentMember(2, rkBinary), 0, attached), 0);
  EXPECT_EQ(ReadBytes(attached), "high,6:12\nlow,12:30\n");
  const std::u16string text = GetComponentText(stored, 1);
  EXPECT_NE(text.find(u"Flut &#252;ber K&#246;ln"), std::u16string::npos);
  EXPECT_NE(text.find(u"[mailto:jw@example.org]"), std::u16string::npos);
  EXPECT_NE(text.find(u"<b>river</b> rose &#8211; fast"), std::u16string::npos);
  EXPECT_NE(text.find(u"[tides.csv]"), std::u16string::npos);
  EXPECT_EQ(text.find(u"The river rose."), std::u16string::npos) << "the HTML body is taken";
  EXPECT_EQ(Record(article).Status, esMemorized);

  const std::int32_t task = AddArticleFromMail(*window, kCopiedMail, etTask, 1);
  ASSERT_GT(task, 0);
  EXPECT_EQ(db.GetElementType(task), etTask);
  EXPECT_EQ(TaskDescription(task), u"Flut \u00fcber K\u00f6ln (J\u00fcrgen Wei\u00df)");
  EXPECT_EQ(db.GetTitleText(task), TaskDescription(task));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(db.GetElementCount(), before + 2);

  // Text that is no mail, and nothing at all: a clear message, no element.
  for (const char* broken : {"Shopping list\r\nmilk\r\n", ""}) {
    boxes.shown.clear();
    EXPECT_EQ(AddArticleFromMail(*window, broken, etTopic, 0), 0);
    ASSERT_EQ(boxes.Count("MsgDialogError"), 1) << broken;
    EXPECT_EQ(boxes.shown.back().text.rfind("No mail message was found in the clipboard", 0), 0u);
  }
  EXPECT_EQ(db.GetElementCount(), before + 2);
}

TEST_F(Articles, NewTaskGetsAReadingTextHoldingItsDescription) {
  const std::int32_t n = AddNewTask(*window);
  ASSERT_GT(n, 0);
  EXPECT_EQ(db.GetElementType(n), etTask);
  EXPECT_EQ(Record(n).Status, esDismissed);
  const std::u16string description = TaskDescription(n);
  EXPECT_FALSE(description.empty());
  TComponentData& data = window->ComponentData();
  ASSERT_GE(data.ComponentCount(), 1);
  EXPECT_EQ(data.GetComponentType(1), ctHTML);
  EXPECT_EQ(GetComponentText(data, 1), description);
  EXPECT_EQ(dialogs, 1);
}

}  // namespace
}  // namespace qv::test
