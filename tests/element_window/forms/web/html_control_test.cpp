// HTML components on the HTML engine: a page is shown, its own scripts never run.
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/access_mode.h"
#include "element_window/forms/component_controls_qt.h"
#include "registries/component_data.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(HtmlControl, ShowsThePageWithoutRunningItsScripts) {
  // The engine cannot start its sandbox as root (CI); it reads this when it starts.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QWidget paintBox;
  paintBox.resize(400, 300);
  paintBox.show();
  TQtComponentEvents events;
  TQtComponentControlFactory factory(&paintBox, &events);
  auto control = factory.CreateControl(ctHTML, 7);
  auto* html = dynamic_cast<TQtHtmlControl*>(control.get());
  ASSERT_NE(html, nullptr);
  QWebEngineView* view = html->View();
  EXPECT_FALSE(view->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
  EXPECT_EQ(view->property(kComponentProperty).toInt(), 7);
  html->SetBounds({0, 0, 300, 200});
  html->SetVisible(true);

  const std::u16string page =
      u"<html><head><title>before</title><script>document.title='after';</script></head>"
      u"<body><p>caf\u00e9</p></body></html>";
  struct {
    const char* name;
    bool fromFile;
  } const cases[] = {{"text", false}, {"file", true}};
  test::TTempHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    if (c.fromFile) {
      const std::string path = home.File("page.htm");
      std::ofstream(path) << QString::fromStdU16String(page).toUtf8().toStdString();
      html->LoadHtmlFile(path);
      EXPECT_EQ(html->File(), path);
    } else {
      html->LoadHtmlText(page);
      EXPECT_EQ(html->Text(), page);
    }
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    EXPECT_EQ(view->title(), "before");
    // The text reached the page.
    QString body;
    bool done = false;
    view->page()->toPlainText([&](const QString& text) {
      body = text;
      done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_TRUE(body.contains(QString::fromUtf8("café")));
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// An HTML control of 300 x 200 pixels shown on the paint box, its events going to `events`.
std::unique_ptr<TComponentControl> ShownHtmlControl(QWidget& paintBox, TQtComponentEvents& events) {
  paintBox.resize(400, 300);
  paintBox.show();
  TQtComponentControlFactory factory(&paintBox, &events);
  auto control = factory.CreateControl(ctHTML, 1);
  control->SetBounds({0, 0, 300, 200});
  control->SetVisible(true);
  return control;
}

// A shown HTML control, its default beeps counted.
struct TShownHtml {
  TShownHtml() {
    events.beep = [this] { ++beeps; };
    control = ShownHtmlControl(paintBox, events);
    html = dynamic_cast<TQtHtmlControl*>(control.get());
  }
  QWidget paintBox;
  TQtComponentEvents events;
  int beeps = 0;
  std::unique_ptr<TComponentControl> control;
  TQtHtmlControl* html = nullptr;
};

// What is typed into an edited view before its document has loaded and become editable
// waits, in its order, and reaches the document once it can: nothing is lost.
TEST(HtmlControl, KeysTypedBeforeTheDocumentIsEditableReachIt) {
  TShownHtml shown;
  TQtHtmlControl* const html = shown.html;
  ASSERT_NE(html, nullptr);
  html->LoadHtmlText(u"<html><body></body></html>");
  html->SetHtmlEditing(true);
  html->View()->setFocus();
  ASSERT_TRUE(html->Loading());
  // Esc and a key with Alt are the windows' commands: they neither wait nor modify.
  QTest::keyClick(html->View(), Qt::Key_Escape);
  QTest::keyClick(html->View(), Qt::Key_N, Qt::AltModifier);
  EXPECT_FALSE(html->IsModified());
  QTest::keyClicks(html->View(), "early wordss");
  QTest::keyClick(html->View(), Qt::Key_Backspace);
  QTest::keyClick(html->View(), Qt::Key_Return);
  QTest::keyClicks(html->View(), "it's next");
  EXPECT_TRUE(html->IsModified());
  // The first read (a save) already has every key typed while the document loaded, in
  // its order: nothing typed is lost to a save that comes before the document was ready.
  const std::u16string text = html->HtmlPlainText();
  EXPECT_FALSE(html->HtmlReadFailed());
  EXPECT_EQ(text, u"early words\nit's next") << QString::fromStdU16String(text).toStdString();
  // Typing goes on at the caret, after what was put in (the engine takes keys through the
  // widget it puts into the view), and the read that follows at once has every key: on a
  // busy machine the engine may handle keys given to it after such a read.
  QWidget* typing = html->View()->focusProxy() ? html->View()->focusProxy() : html->View();
  for (int round = 0; round < 5; ++round) {
    QTest::keyClicks(typing, "ab");
    QTest::keyClick(typing, Qt::Key_Backspace);
  }
  EXPECT_EQ(html->HtmlPlainText(), u"early words\nit's nextaaaaa");
  QTest::keyClick(typing, Qt::Key_Left);
  QTest::keyClicks(typing, "!");
  EXPECT_EQ(html->HtmlPlainText(), u"early words\nit's nextaaaa!a");
}

// A view is edited only in full access: learning or reading access cannot store what is
// typed, so the view does not take it.
TEST(HtmlControl, OnlyFullAccessEditsTheView) {
  TShownHtml shown;
  TQtHtmlControl* const html = shown.html;
  ASSERT_NE(html, nullptr);
  const TAccessMode saved = AccessMode();
  for (const TAccessMode mode : {amRead, amLearn, amFull}) {
    SetAccessMode(mode);
    html->SetHtmlEditing(true);
    EXPECT_EQ(html->HtmlEditing(), mode == amFull) << static_cast<int>(mode);
    html->SetHtmlEditing(false);
  }
  SetAccessMode(saved);
}

// A whole document whose root carries a namespace is read without its root, and the
// view sounds the default beep; its body and other documents are read without one.
TEST(HtmlControl, AWholeDocumentWithANamespacedRootGivesItsContentWithABeep) {
  TShownHtml shown;
  TQtHtmlControl* const html = shown.html;
  int& beeps = shown.beeps;
  ASSERT_NE(html, nullptr);
  struct {
    const char* name;
    std::u16string page;
    bool whole;
    const char* start;  // the text read begins so
    int beeps;
  } const cases[] = {
      {"namespaced root", u"<html xmlns:o=\"urn:office\"><head></head><body><p>words</p></body></html>", true, "<head></head><body>", 1},
      {"its body", u"<html xmlns:o=\"urn:office\"><body><p>words</p></body></html>", false, "<p>words</p>", 0},
      {"plain root", u"<html><body><p>words</p></body></html>", true, "<html><head></head><body>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    html->LoadHtmlText(c.page);
    ASSERT_TRUE(html->WaitForDocument(20000));
    beeps = 0;
    const std::string text = html->HtmlText(c.whole);
    EXPECT_FALSE(html->HtmlReadFailed());
    EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
    EXPECT_NE(text.find("<p>words</p>"), std::string::npos) << text;
    EXPECT_EQ(beeps, c.beeps);
  }
}

// A document without a body (an XML page) has no selection to read or to place: each try
// sounds the default beep. A document with a body beeps for neither.
TEST(HtmlControl, ASelectionInADocumentWithoutABodyBeeps) {
  TShownHtml shown;
  TQtHtmlControl* const html = shown.html;
  int& beeps = shown.beeps;
  ASSERT_NE(html, nullptr);
  test::TTempHome home;
  struct {
    const char* file;
    const char* page;
    int beeps;
  } const cases[] = {
      {"page.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>no body</title></head></html>", 2},
      {"page.htm", "<html><body><p>words</p></body></html>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = home.File(c.file);
    std::ofstream(path) << c.page;
    html->LoadHtmlFile(path);
    ASSERT_TRUE(html->WaitForDocument(20000));
    beeps = 0;
    int start = -1, length = -1;
    html->HtmlSelection(start, length);
    html->SetHtmlSelection(0, 0);
    EXPECT_EQ(beeps, c.beeps);
  }
}

// A document whose load does not end in time (its file gives nothing yet) is reported as a
// failed load, once, and the waits give up; once the load has ended, they report nothing.
TEST(HtmlControl, ADocumentThatDoesNotLoadInTimeIsReported) {
  TShownHtml shown;
  TQtHtmlControl* const html = shown.html;
  ASSERT_NE(html, nullptr);
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  // A pipe: the engine's read of it waits until something writes into it.
  const std::string path = home.File("late.htm");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  html->LoadHtmlFile(path);
  // Editing begins while the document loads: the end of the load would apply it.
  html->SetHtmlEditing(true);
  EXPECT_FALSE(html->WaitForDocument(500));
  EXPECT_EQ(boxes.Texts("MsgDialogError"),
            std::vector<std::string>{"Error loading the document\r\n" + TQtHtmlControl::kNotLoaded});
  // What the view shows meanwhile has the program's border and editing state.
  QVariant look;
  bool answered = false;
  html->View()->page()->runJavaScript(
      "document.designMode + ' ' + !!document.getElementById('QuelvaronBorder')", QWebEngineScript::ApplicationWorld,
      [&](const QVariant& v) {
        look = v;
        answered = true;
      });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
  EXPECT_EQ(look.toString().toStdString(), "on true");
  // The operations after it on the same load give up at once, saying nothing more.
  EXPECT_FALSE(html->WaitForDocument(20000));
  EXPECT_EQ(html->HtmlPlainText(), u"");
  EXPECT_TRUE(html->HtmlReadFailed());
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
  // The pipe ends once the engine reads it: the load ends too.
  int pipe = -1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (pipe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 20000));
  ::close(pipe);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !html->Loading(); }, 20000));
  EXPECT_TRUE(html->WaitForDocument());
  html->HtmlPlainText();
  EXPECT_FALSE(html->HtmlReadFailed());
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
}

// A document that comes slowly, piece after piece, loads however long it takes: only a load
// that has stopped coming for the time given is reported as failed.
TEST(HtmlControl, ASlowDocumentLoadsAndOnlyAStoppedOneIsReported) {
  TShownHtml shown;
  TQtHtmlControl* const html = shown.html;
  ASSERT_NE(html, nullptr);
  // The limit leaves a busy machine seconds between two signs of the engine's work; the
  // pieces come far more often than that, and the whole takes longer than the limit.
  constexpr int kLimitMs = 5000;
  constexpr int kPieceMs = 500;
  constexpr int kPieces = 14;  // 500 ms apart: the whole takes 7 s
  // The document's pieces, each a long paragraph the engine reads and lays out.
  std::vector<std::string> pieces;
  for (int n = 1; n <= kPieces; ++n) {
    std::string piece = "<p>piece " + std::to_string(n) + ":";
    for (int word = 0; word < 6000; ++word) piece += " <span>word</span>";
    pieces.push_back(piece + "</p>");
  }
  pieces.back() += "<p>the end</p></body></html>";
  std::string whole = "<html><body>";
  for (const auto& piece : pieces) whole += piece;
  struct {
    const char* name;
    int given;  // pieces the server sends before it stops
  } const cases[] = {{"keeps coming", kPieces}, {"stops coming", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TRecordingBoxes boxes;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QPointer<QTcpSocket> client;
    int given = 0;
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, [&] {
      if (!client && server.hasPendingConnections()) {
        client = server.nextPendingConnection();
        client->write(("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                       std::to_string(whole.size()) + "\r\nConnection: close\r\n\r\n<html><body>")
                          .c_str());
      } else if (client && given < c.given) {
        client->write(pieces[static_cast<std::size_t>(given++)].c_str());
      }
    });
    writer.start(kPieceMs);
    html->View()->load(QUrl(QStringLiteral("http://127.0.0.1:%1/slow.htm").arg(server.serverPort())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return html->Loading(); }, 20000));
    EXPECT_EQ(html->WaitForDocument(kLimitMs), c.given == kPieces);
    EXPECT_EQ(boxes.Count("MsgDialogError"), c.given == kPieces ? 0 : 1) << testing::PrintToString(boxes.Texts());
    if (c.given == kPieces) {
      EXPECT_NE(html->HtmlPlainText().find(u"the end"), std::u16string::npos);
    }
    writer.stop();
    if (client) client->abort();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !html->Loading(); }, 20000));
  }
}

}  // namespace
}  // namespace qv
