// An HTML component shows local files only from the open collection's folder and the
// program folder: a frame naming any other file of the disk stays empty.
#include <QSignalSpy>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/internal_link_page.h"
#include "foundation/current_path.h"
#include "registries/component_data.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The text shown in the frame of the page, "" when it shows none.
QString FrameText(QWebEngineView* view, const char* id) {
  QString text;
  // The script's result comes back asynchronously, so the callback writes to these locals by
  // reference and the wait below runs the event loop until it has fired.
  bool done = false;
  // A frame whose document the page may not reach gives a null contentDocument or throws, and both
  // become "", the same as a frame with an empty body. ApplicationWorld keeps the script's
  // variables apart from the page's own while it works on the same DOM.
  view->page()->runJavaScript(
      QString("(function(){ var f = document.getElementById('%1');"
              " try { return f.contentDocument ? f.contentDocument.body.innerText : ''; } catch (e) { return ''; } })()")
          .arg(id),
      QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        text = value.toString();
        done = true;
      });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
  return text;
}

TEST(LocalFiles, AFrameShowsFilesOfTheCollectionAndTheProgramOnly) {
  // The web engine reads this variable when it starts, so it has to be set before the first view
  // is made; a value already given by the environment is kept.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  test::TTempHome home;  // the program folder
  // A folder outside the program folder that holds the collection and a file beside it.
  struct TOutside {
    TOutside() {
      // mkdtemp replaces the six X in place, so the template has to be a writable array and not a
      // string literal.
      char name[] = "/tmp/qv-outside-XXXXXX";
      path = ::mkdtemp(name);
    }
    // remove_all deletes the symbolic link made below as a link and does not follow it.
    ~TOutside() { fs::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    fs::path path;
  } elsewhere;
  fs::create_directories(elsewhere.File("library/study/elements"));
  test::WriteBytes(elsewhere.File("library/study.Kno"), "");
  test::WriteBytes(elsewhere.File("library/study/elements/note.txt"), "collection note");
  test::WriteBytes(home.File("program.txt"), "program note");
  test::WriteBytes(elsewhere.File("secret.txt"), "outside secret");
  // The link lies in the collection's folder while its target lies outside, so a check of the
  // path's prefix alone would let it through.
  fs::create_symlink(elsewhere.File("secret.txt"), elsewhere.File("library/study/elements/link.txt"));
  SetOpenCollectionPath(elsewhere.File("library/study.Kno"));

  EXPECT_TRUE(LocalFileMayBeShown(QString::fromStdString(elsewhere.File("library/study/elements/note.txt"))));
  EXPECT_TRUE(LocalFileMayBeShown(QString::fromStdString(home.File("program.txt"))));
  EXPECT_FALSE(LocalFileMayBeShown(QString::fromStdString(elsewhere.File("secret.txt"))));
  // The path is inside an allowed folder; the refusal has to come from where the link leads.
  EXPECT_FALSE(LocalFileMayBeShown(QString::fromStdString(elsewhere.File("library/study/elements/link.txt"))));
  EXPECT_FALSE(LocalFileMayBeShown("/etc/hostname"));

  QWidget paintBox;
  paintBox.resize(600, 400);
  paintBox.show();
  TQtComponentEvents events;
  TQtComponentControlFactory factory(&paintBox, &events);
  auto control = factory.CreateControl(ctHTML, 1);
  auto* html = dynamic_cast<TQtHtmlControl*>(control.get());
  ASSERT_NE(html, nullptr);
  html->SetBounds({0, 0, 500, 380});
  html->SetVisible(true);
  const auto url = [](const std::string& path) { return "file://" + path; };
  const std::string page = "<html><body>"
                           "<iframe id='collection' src='" + url(elsewhere.File("library/study/elements/note.txt")) + "'></iframe>"
                           "<iframe id='program' src='" + url(home.File("program.txt")) + "'></iframe>"
                           "<iframe id='outside' src='" + url(elsewhere.File("secret.txt")) + "'></iframe>"
                           "<iframe id='link' src='" + url(elsewhere.File("library/study/elements/link.txt")) + "'></iframe>"
                           "<iframe id='system' src='file:///etc/hostname'></iframe>"
                           "</body></html>";
  // The page itself is stored among the collection's elements, so only its frames put refused
  // files to the test.
  const std::string file = elsewhere.File("library/study/elements/page.htm");
  test::WriteBytes(file, page);
  // The spy is connected before the load starts, so that loadFinished cannot be missed.
  QSignalSpy loaded(html->View(), &QWebEngineView::loadFinished);
  html->LoadHtmlFile(file);
  ASSERT_TRUE(loaded.wait(20000));
  // The frames load after the page: wait for the allowed ones to show their text.
  ASSERT_TRUE(QTest::qWaitFor([&] { return FrameText(html->View(), "program") == "program note"; }, 10000));
  EXPECT_EQ(FrameText(html->View(), "collection"), "collection note");
  EXPECT_EQ(FrameText(html->View(), "outside"), "");
  EXPECT_EQ(FrameText(html->View(), "link"), "");
  EXPECT_EQ(FrameText(html->View(), "system"), "");
  // The open collection's path is not tied to this test's objects, so it is cleared before the
  // folder is removed.
  SetOpenCollectionPath("");
}

}  // namespace
}  // namespace qv
