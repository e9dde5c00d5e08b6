// The registry windows of the whole program with their HTML views: texts edited in the
// text window's view are stored, under their new names, when another member is shown;
// the contents window's "Insert picture" takes the picture chosen in the image registry
// window into every element of the branch.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browsing/branch_operations.h"
#include "collection/filespace.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/settings.h"
#include "foundation/stylesheets.h"
#include "registries/component_data.h"
#include "registries/forms/registry_form.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "shell/forms/main_form.h"
#include "shell/forms/registry_windows.h"
#include "shell/main_menu.h"
#include "support/forms/whole_program.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// The program's whole window set (for the contents window's branch operations).
class RegistryViewersWebTest : public ::testing::Test {
 protected:
  RegistryViewersWebTest() : savedLevel(Settings().level) {
    SetAccessMode(amFull);
    Settings().level = 3;
  }
  ~RegistryViewersWebTest() override { Settings().level = savedLevel; }
  TDatabase& db() { return program.main.Shell().Database(); }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  std::uint8_t savedLevel;
  test::TWholeProgram program;
};

// The main window with the registry windows only, over a fresh collection.
class TextWindowWebTest : public ::testing::Test {
 protected:
  TextWindowWebTest() : savedLevel(Settings().level) {
    SetAccessMode(amFull);
    Settings().level = 3;
    db().SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db().OpenCollection(path, true);
    InstallRegistryWindows(form);
  }
  ~TextWindowWebTest() override {
    RemoveRegistryWindows();
    db().CloseCollection();
    Settings().level = savedLevel;
    SetAccessMode(amFull);
  }

  TDatabase& db() { return form.Shell().Database(); }
  TRegistry& texts() { return *db().GetRegistry(rkText); }
  std::string Name(std::int32_t member) {
    std::int32_t m = member;
    return texts().GetMemberShortText(m);
  }
  std::string File(std::int32_t member) {
    std::string path;
    return MemberFile(db(), texts(), member, stSearch, path) == 0 ? path : std::string();
  }
  TRegistryForm* OpenTexts() {
    form.Commands().Run(TMenuCommand::RegTexts);
    TRegistryForm* window = RegistryWindow(rkText);
    if (window) {
      window->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return window;
  }
  // The member shown, its document read; the text typed at its end through "Edit text".
  static void TypeAtEnd(TRegistryForm* window, const std::u16string& shown, const QString& typed) {
    TRegistryWebView* web = window->WebView();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->PlainText().find(shown) != std::u16string::npos; }, 20000));
    window->EditTextClick();
    QWidget* view = web->Widget();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QWidget* focus = QApplication::focusWidget();
          return focus && (focus == view || view->isAncestorOf(focus));
        },
        20000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), typed);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return web->PlainText().find(typed.toStdU16String()) != std::u16string::npos; }, 20000));
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  std::uint8_t savedLevel;
  TQVMain form;
};

TEST_F(TextWindowWebTest, EditedTextsAreStoredUnderTheirNewNamesWhenAnotherMemberIsShown) {
  const std::int32_t page = texts().AddText(u"qq old page");
  ASSERT_TRUE(WriteHTMLToMember(db(), texts(), "<p>qq old <b>page</b></p>", page));
  const std::int32_t note = texts().AddText(u"qq plain note");
  const std::int32_t other = texts().AddText(u"qq zz other");
  TRegistryForm* window = OpenTexts();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->findChild<QWidget*>("MemberWeb"), nullptr);
  // The view takes the right panel's room (the element list keeps the rest).
  EXPECT_GT(window->WebView()->Widget()->height(), window->findChild<QWidget*>("ElementListBox")->height() / 2);

  // An HTML text stays HTML: its document keeps its markup and its name follows its text.
  window->GoToMember(page);
  TypeAtEnd(window, u"qq old page", ",extra");
  window->GoToMember(other);
  EXPECT_EQ(window->ShownMember(), other);
  EXPECT_EQ(texts().GetMemberFormat(page), mfHtml);
  EXPECT_EQ(Name(page), "qq old page,extra");
  const std::string stored = ReadTextFile(File(page));
  EXPECT_NE(stored.find("<b>page"), std::string::npos) << stored;
  EXPECT_NE(stored.find(",extra"), std::string::npos) << stored;
  // The list shows the text at its new place.
  EXPECT_EQ(window->Model().index(window->Registry().GetSubsetIndex(page) - 1, 0).data().toString(),
            QString("qq old page,extra"));

  // A plain text edited without markup stays a text without a file.
  window->GoToMember(note);
  TypeAtEnd(window, u"qq plain note", ",more");
  window->GoToMember(other);
  EXPECT_EQ(texts().GetMemberFormat(note), mfUtf8Text);
  EXPECT_EQ(texts().GetFilespaceSlot(note), 0);
  EXPECT_EQ(Name(note), "qq plain note,more");

  // Showing a member and moving on without typing leaves its document as it was.
  window->GoToMember(page);
  const std::string before = ReadTextFile(File(page));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->WebView()->PlainText().find(u"extra") != std::u16string::npos; },
                              20000));
  window->EditTextClick();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
  window->GoToMember(other);
  EXPECT_EQ(ReadTextFile(File(page)), before);
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
}

// An HTML text whose file is lost shows its plain text with one report. The window shown
// again (as when it is activated anew once the report closes) says nothing more; shown
// again after another member, the loss is told again.
TEST_F(TextWindowWebTest, AnHtmlTextWhoseFileIsLostIsReportedOnceWhileItStaysShown) {
  const std::int32_t page = texts().AddText(u"qq lost page");
  ASSERT_TRUE(WriteHTMLToMember(db(), texts(), "<p>qq lost <b>page</b></p>", page));
  const std::int32_t other = texts().AddText(u"qq zz other");
  ASSERT_TRUE(RemoveFile(File(page)));
  TRegistryForm* window = OpenTexts();
  ASSERT_NE(window, nullptr);
  const auto reports = [&] {
    return std::count_if(boxes.shown.begin(), boxes.shown.end(), [](const test::TShownBox& shown) {
      return shown.text.rfind("HTML file not found!\r\nLoading plain text instead\r\n", 0) == 0;
    });
  };
  window->GoToMember(page);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window->WebView()->PlainText().find(u"qq lost page") != std::u16string::npos; }, 20000));
  EXPECT_EQ(reports(), 1);
  window->Redisplay();
  window->Redisplay();
  EXPECT_EQ(window->ShownMember(), page);
  EXPECT_EQ(reports(), 1);
  window->GoToMember(other);
  window->GoToMember(page);
  EXPECT_EQ(reports(), 2);
}

// The text window's view shows a text in the program's stylesheet, as the element window
// does: the document's own style is off, the program's classes are drawn; so while edited.
TEST_F(TextWindowWebTest, TheViewShowsTextsInTheProgramsStylesheet) {
  ASSERT_TRUE(CreateDefaultStylesheet());
  const std::int32_t page = texts().AddText(u"qq styled page");
  ASSERT_TRUE(WriteHTMLToMember(
      db(), texts(),
      "<html><head><style>p { color: red; }</style></head><body><p>qq styled <span class=\"Extract\">page</span></p>"
      "</body></html>",
      page));
  TRegistryForm* window = OpenTexts();
  ASSERT_NE(window, nullptr);
  window->GoToMember(page);
  TRegistryWebView* web = window->WebView();
  ASSERT_TRUE(QTest::qWaitFor([&] { return web->PlainText().find(u"qq styled") != std::u16string::npos; }, 20000));
  auto* view = qobject_cast<QWebEngineView*>(web->Widget());
  ASSERT_NE(view, nullptr);
  // The colours the page shows: the paragraph's text, the extract's background.
  const auto colours = [view] {
    QString answer;
    bool done = false;
    view->page()->runJavaScript(
        "getComputedStyle(document.querySelector('p')).color + '|' +"
        " getComputedStyle(document.querySelector('span.Extract')).backgroundColor",
        QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
          answer = v.toString();
          done = true;
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    return answer;
  };
  const QString shown = QStringLiteral("rgb(0, 0, 0)|rgb(68, 194, 255)");
  EXPECT_TRUE(QTest::qWaitFor([&] { return colours() == shown; }, 20000)) << colours().toStdString();
  window->EditTextClick();
  EXPECT_TRUE(QTest::qWaitFor([&] { return colours() == shown; }, 20000)) << colours().toStdString();
}

TEST_F(TextWindowWebTest, ReadAccessShowsTextsWithoutEditing) {
  const std::int32_t note = texts().AddText(u"qq read only");
  SetAccessMode(amRead);
  TRegistryForm* window = OpenTexts();
  ASSERT_NE(window, nullptr);
  window->GoToMember(note);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window->WebView()->PlainText().find(u"qq read only") != std::u16string::npos; }, 20000));
  window->EditTextClick();
  QTest::keyClicks(QApplication::focusWidget(), "xyz");
  QTest::qWait(200);
  EXPECT_EQ(window->WebView()->PlainText().find(u"xyz"), std::u16string::npos);
  EXPECT_FALSE(window->WebView()->Modified());
  SetAccessMode(amFull);
}

TEST_F(RegistryViewersWebTest, InsertPictureFromTheContentsWindowLinksTheChosenImage) {
  TRegistry& images = *db().GetRegistry(rkImage);
  const std::string file = home.File("red.png");
  QImage red(8, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(file)));
  boxes.inputs = {"qq red"};
  const std::int32_t picture = ImportRegistryFile(db(), images, file, "qq red", false, true, 0);
  ASSERT_GT(picture, 0) << boxes.LastText();
  const std::int32_t branch = db().AddElement(0, 1, etTopic, 0);
  const std::int32_t first = db().AddElement(0, branch, etTopic, 0);
  const std::int32_t second = db().AddElement(0, branch, etItem, 0);
  ASSERT_GT(second, 0);
  const int users = images.GetReferenceCount(picture);
  TQueue list;
  ASSERT_TRUE(db().CollectBranch(branch, list));
  const std::int32_t count = list.Count();

  program.contents->show();
  program.contents->MakeVisible(branch, true);
  ASSERT_EQ(program.contents->GetSelectedElement(), branch);
  SetProcessSource(psContents);
  QAction* item = program.contents->findChild<QAction*>("MIInsertPictures");
  ASSERT_NE(item, nullptr);
  item->trigger();
  // The image registry window asks for the picture.
  TRegistryForm* window = RegistryWindow(rkImage);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->InLinkMode());
  window->Refresh("qq red");
  window->GoToMember(picture);
  ASSERT_EQ(window->CurrentMember(), picture);
  EXPECT_EQ(program.contents->GetSelectedElement(), branch);
  boxes.answers = {idYes};  // "Do you want to insert a picture to elements among all descendants of ..."
  window->findChild<QPushButton*>("Accept")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Count("MsgDialogYesNo") > 0; }, 5000));
  QApplication::processEvents();

  for (const std::int32_t element : {branch, first, second}) {
    SCOPED_TRACE(element);
    TComponentData data(db());
    TDisposeOnExit dispose(data);
    data.LoadElement(element);
    int pictures = 0;
    for (int n = 1; n <= data.ComponentCount(); ++n)
      if (data.GetComponentType(n) == ctImage && data.GetImageMember(n) == picture) ++pictures;
    EXPECT_EQ(pictures, 1);
  }
  EXPECT_EQ(images.GetReferenceCount(picture), users + count);
  const std::vector<std::string> shown = boxes.Texts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), std::to_string(count) + " conversion(s) done"), shown.end())
      << boxes.LastText();
}

}  // namespace
}  // namespace qv
