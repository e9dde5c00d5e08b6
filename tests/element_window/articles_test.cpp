// Tasks made from the clipboard's text and new empty tasks of the current tasklist.
#include "element_window/articles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collection/tasklist.h"
#include "element_window/component_commands.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_window_fixture.h"
#include "foundation/progress_box.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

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

// A mail from the clipboard is titled by its subject, which the title keeps when the
// texts are looked at again; other texts keep the title any article gets.
TEST_F(Articles, AMailArticleIsTitledByItsSubject) {
  struct Case {
    const char16_t* mail;
    const char16_t* title;
  } cases[] = {
      {u"From: Bob Smith <bob@example.com>\r\nSubject: Meeting tomorrow\r\nDate: Mon, 1 Jan 2024\r\n\r\nHello Ann.",
       u"Meeting tomorrow"},
      {u"From: Ann Lee [mailto:ann@example.org]\nSent: Tuesday, May 3, 2005 9:12 AM\nTo: Bob\nSubject: RE: Flood "
       u"report\n\nThe river rose.",
       u"RE: Flood report"},
      {u"From: J\u00f3zef <j@example.pl>\nDate: 2 Feb 2024\nSubject: Spotkanie w \u0141odzi \u0105\u0119\n\nTre\u015b\u0107",
       u"Spotkanie w \u0141odzi \u0105\u0119"},
      {u"#Title: Flood atlas\nFrom: Ann\nSubject: Fwd: atlas\nDate: May 3\n\nMaps.", u"Flood atlas"},
      {u"The river rose overnight.", u"The river rose overnight."},
  };
  for (const Case& c : cases) {
    window->CommandWindows().clipboardText = [&c] { return std::u16string(c.mail); };
    const std::int32_t n = AddArticleFromClipboard(*window, etTopic, 0);
    ASSERT_GT(n, 0) << boxes.LastText();
    EXPECT_EQ(db.GetElementType(n), etTopic);
    EXPECT_EQ(window->ComponentData().GetDisplayState(1), emPresentation);
    EXPECT_EQ(db.GetTitleText(n), c.title);
    window->AdjustTitle();
    EXPECT_EQ(db.GetTitleText(n), c.title);
  }
  // As a task: the task keeps its description, the element takes the subject.
  window->CommandWindows().clipboardText = [&cases] { return std::u16string(cases[0].mail); };
  const std::int32_t task = AddArticleFromClipboard(*window, etTask, 1);
  ASSERT_GT(task, 0);
  EXPECT_EQ(db.GetElementType(task), etTask);
  EXPECT_EQ(TaskDescription(task), u"Meeting tomorrow (Bob Smith)");
  EXPECT_EQ(db.GetTitleText(task), u"Meeting tomorrow");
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

// The progress window's messages.
struct TMessageView final : TProgressView {
  explicit TMessageView(std::vector<std::string>& messages) : messages(messages) {}
  void SetMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string>& messages;
};

TEST_F(Articles, HtmlFileBecomesAnArticleWhileTheProgressSaysSo) {
  const std::string file = home.File("page.htm");
  WriteBytes(file, "<html><body><p>Glaciers retreat</p></body></html>");
  std::vector<std::string> messages;
  // The progress box is not open yet while the file is chosen.
  std::size_t whileChoosing = 99;
  ComponentCommandWindows().chooseImportFile = [file, &messages, &whileChoosing](std::uint8_t, const std::string&) {
    whileChoosing = messages.size();
    return file;
  };
  const TProgressViewFactory previous =
      InstallProgressViewFactory([&messages] { return std::make_unique<TMessageView>(messages); });
  const std::int32_t n = ImportHTMLArticle(*window, 0, etTopic);
  InstallProgressViewFactory(previous);
  ComponentCommandWindows().chooseImportFile = nullptr;
  ASSERT_GT(n, 0);
  EXPECT_EQ(whileChoosing, 0u);
  EXPECT_EQ(messages, std::vector<std::string>{" Importing HTML file ..."});
  // A page without a title of its own is titled by its text's first line.
  EXPECT_EQ(db.GetTitleText(n), u"Glaciers retreat");
  EXPECT_NE(GetComponentHTML(window->ComponentData(), 1).find("Glaciers retreat"), std::string::npos);
}

// An imported page is titled by its <title>, every letter whole whether the page is UTF-8
// or in the code page; a page without one by its first line of text, a page with neither
// by "-". As a task, the task's description is the title too.
TEST_F(Articles, AnImportedPageIsTitledByItsOwnTitle) {
  struct Case {
    std::string page;
    std::u16string title;
  } cases[] = {
      {"<html><head><title>Rivers of Europe</title></head><body><p>The Danube</p></body></html>", u"Rivers of Europe"},
      {"<HTML><HEAD><TITLE lang=en>\r\n  Tides &amp; currents\r\n</TITLE></HEAD><BODY>x</BODY></HTML>",
       u"Tides & currents"},
      {"<html><head><meta charset=\"utf-8\"><title>\u0158eck\u00e1 abeceda \u2013 "
       "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03cc</title></head><body><p>\u03a9 \u03c9</p></body></html>",
       u"\u0158eck\u00e1 abeceda \u2013 \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03cc"},
      {"<html><head><title>&#1050;&#1080;&#1111;&#1074; &#128512;</title></head><body>x</body></html>",
       u"\u041a\u0438\u0457\u0432 \U0001F600"},
      // Windows-1252: 0xE9 is "\u00e9".
      {"<html><head><title>Caf\xe9 cr\xe8me</title></head><body>x</body></html>", u"Caf\u00e9 cr\u00e8me"},
      {"<html><head><title> </title></head><body><p>Vi\u1ec7t Nam</p><p>second</p></body></html>",
       u"Vi\u1ec7t Nam"},
      {"<html><head><title></title></head><body><br></body></html>", u"-"},
      // A page in the code page it declares is read in it: 0xE8 is "\u010d" in windows-1250
      // and ISO-8859-2, not the "\u00e8" of Windows-1252.
      {"<html><head><meta charset=\"windows-1250\"><title>\xC8" "esk\xE1 \xE8\xED\x9A" "ka</title></head>"
       "<body>x</body></html>",
       u"\u010cesk\u00e1 \u010d\u00ed\u0161ka"},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-2\"></head>"
       "<body><p>\xE8" "aj a \xB9um\xEC</p></body></html>",
       u"\u010daj a \u0161um\u011b"},
      {"<html><head><meta charset=windows-1251><title>\xCA\xE8\xBF\xE2</title></head><body>x</body></html>",
       u"\u041a\u0438\u0457\u0432"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string file = home.File("page" + std::to_string(++k) + ".htm");
    WriteBytes(file, c.page);
    ComponentCommandWindows().chooseImportFile = [file](std::uint8_t, const std::string&) { return file; };
    const std::int32_t n = ImportHTMLArticle(*window, 0, etTopic);
    ComponentCommandWindows().chooseImportFile = nullptr;
    ASSERT_GT(n, 0);
    EXPECT_EQ(db.GetTitleText(n), c.title);
    EXPECT_EQ(window->Caption(), c.title);
  }
  const std::string file = home.File("task.htm");
  WriteBytes(file, "<html><head><title>\u039f\u03bc\u03ad\u03b3\u03b1</title></head><body>x</body></html>");
  ComponentCommandWindows().chooseImportFile = [file](std::uint8_t, const std::string&) { return file; };
  const std::int32_t task = ImportHTMLArticle(*window, 0, etTask);
  ComponentCommandWindows().chooseImportFile = nullptr;
  ASSERT_GT(task, 0);
  EXPECT_EQ(TaskDescription(task), u"\u039f\u03bc\u03ad\u03b3\u03b1");
  EXPECT_EQ(db.GetTitleText(task), u"\u039f\u03bc\u03ad\u03b3\u03b1");
}

// A cancelled choice imports nothing and shows no progress; as an article or as a task it
// adds no element and no title.
TEST_F(Articles, ACancelledHtmlFileChoiceShowsNoProgress) {
  ComponentCommandWindows().chooseImportFile = [](std::uint8_t, const std::string&) { return std::string(); };
  std::vector<std::string> messages;
  const TProgressViewFactory previous =
      InstallProgressViewFactory([&messages] { return std::make_unique<TMessageView>(messages); });
  const std::int32_t elements = db.GetElementCount();
  const std::int32_t texts = db.GetRegistry(rkText)->GetMemberCount();
  const std::int32_t shown = window->DisplayedElement();
  for (std::uint8_t type : {etTopic, etTask}) {
    EXPECT_EQ(ImportHTMLArticle(*window, type == etTask ? 1 : 0, type), 0);
    EXPECT_EQ(db.GetElementCount(), elements) << int(type);
    EXPECT_EQ(db.GetRegistry(rkText)->GetMemberCount(), texts) << int(type);
    EXPECT_EQ(window->DisplayedElement(), shown) << int(type);
  }
  InstallProgressViewFactory(previous);
  ComponentCommandWindows().chooseImportFile = nullptr;
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace qv::test
