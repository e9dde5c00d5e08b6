// Pictures and HTML texts on the HTML engine: a picture pasted into an edited HTML text
// (after the question whether it goes straight into the text), and the "Download images"
// dialog listing, fetching (from a local HTTP server started here and from a local file),
// inserting and localizing the pictures of a text.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include <QMainWindow>
#include "foundation/forms/fonts_qt.h"
#include "collection/collection_days.h"
#include "collection/filespace.h"
#include "element_window/component_windows.h"
#include "element_window/element_command_windows.h"
#include "element_window/forms/image_download_dialog.h"
#include "element_window/forms/web/html_view_fixture.h"
#include "element_window/media_paste.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "element_window/text_commands.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/rich_members.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

QByteArray Png(int width, int height, QColor color) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

// Writes the bytes as the whole file at `path`; whether it was written.
bool WriteBytes(const std::string& path, const QByteArray& bytes) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A bluish picture full of noise, so that its data and not its header makes up the file.
QByteArray Jpeg(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  unsigned seed = 7;
  const auto noise = [&seed] { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 26); };  // 0..63
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(noise(), noise(), 192 + noise()));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG", 95);
  return bytes;
}

// Serves a picture for every path that names a ".png" (red, blue under "/other/"), 404 for
// the rest; counts requests. A ".jpg" under "/cut/" sends its first half and then stalls.
class TPictureServer : public QObject {
 public:
  TPictureServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          const QByteArray request = s->readAll();
          const QByteArray path = request.mid(4, request.indexOf(' ', 4) - 4);
          ++requests;
          if (path.contains("/cut/")) {
            // A slow server: a chunk every 50 ms (Qt tells the progress of a transfer at most
            // every so often), up to half of the picture, and then nothing more.
            const QByteArray whole = Jpeg(200, 150);
            s->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(whole.size()) +
                     "\r\n\r\n");
            auto* chunks = new QTimer(s);
            QObject::connect(chunks, &QTimer::timeout, s, [s, chunks, whole, sent = 0]() mutable {
              const int chunk = whole.size() / 40;
              s->write(whole.mid(sent, chunk));
              sent += chunk;
              if (sent >= whole.size() / 2) chunks->stop();
            });
            chunks->start(50);
            return;
          }
          const bool picture = path.contains(".png");
          // Under "/page/" a web page comes, whatever the name says.
          const bool page = path.contains("/page/");
          const QByteArray body = picture ? Png(8, 6, path.contains("/other/") ? Qt::blue : Qt::red)
                                  : page  ? QByteArray("<html><body>No picture here</body></html>")
                                          : QByteArray("missing");
          s->write("HTTP/1.1 " + QByteArray(picture || page ? "200 OK" : "404 Not Found") + "\r\nContent-Type: " +
                   (picture ? "image/png" : page ? "text/html" : "text/plain") + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body);
          s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path; }
  int requests = 0;

 private:
  QTcpServer server_;
};

class HtmlPictures : public HtmlViewFixture {
 public:
  std::string StoredHtml() {
    Core().SaveElement();
    std::int32_t member = Core().ComponentData().GetTextMember(1);
    return member > 0 ? GetTextMemberHTML(db, member) : std::string();
  }
  std::string HtmlFile() {
    std::string file, name;
    Core().Components().GetComponentFile(1, false, file, name);
    return file;
  }
  int ImageComponents() {
    int count = 0;
    for (int k = 1; k <= Core().ComponentData().ComponentCount(); ++k)
      count += Core().ComponentData().GetComponentType(k) == ctImage;
    return count;
  }
  // An item whose question shows the pictures after a line of text, stored as an HTML file.
  void ItemWithPictures(const std::string& pictures) {
    NewItemWithQuestion("Pictures");
    View(1)->HtmlCommand(THtmlCommand::PasteHtml, Utf8ToWide(pictures));
    Core().SaveElement();
    Core().SaveEditors();
    ASSERT_NE(StoredHtml().find("<img"), std::string::npos);
  }
  static QPushButton* Button(TImgDown& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
  }
  static void Check(TImgDown& dialog, int row) {
    dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"))->item(row)->setCheckState(Qt::Checked);
  }
};

TEST_F(HtmlPictures, APictureGoesIntoAnEditedTextOnlyWhenTheUserSaysYes) {
  struct {
    int answer;
    bool inText;
    int images;
  } const cases[] = {{idCancel, false, 0}, {idYes, true, 0}, {idNo, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each item its own text (one text is one member with one file).
    const std::int32_t element = NewItemWithQuestion(QStringLiteral("Caption %1").arg(c.answer));
    QApplication::clipboard()->setImage(QImage::fromData(Png(40, 30, Qt::blue)));
    // Then the picture template question (no) and the new member's name.
    boxes.answers = {c.answer, idNo};
    boxes.inputs = {"pasted picture"};
    ASSERT_TRUE(Core().Services().pasteFromClipboard);
    Core().Services().pasteFromClipboard();
    Settle();
    EXPECT_EQ(boxes.Texts("MsgDialogYesNoCancel").at(0), "Do you want to paste picture directly into HTML?");
    const std::string html = StoredHtml();
    EXPECT_EQ(ImageComponents(), c.images);
    const std::string folder = RemoveExtension(HtmlFile()) + "_files";
    if (c.inText) {
      // A relative address beside the HTML file, and the picture there.
      const std::size_t at = html.find("<img src=\"" + FileNameWithoutExtension(HtmlFile()) + "_files/");
      ASSERT_NE(at, std::string::npos) << html;
      std::vector<fs::path> pictures;
      for (const auto& entry : fs::directory_iterator(folder)) pictures.push_back(entry.path());
      ASSERT_EQ(pictures.size(), 1u);
      EXPECT_EQ(pictures[0].extension(), ".jpg");
      EXPECT_NE(html.find(pictures[0].filename().string() + "\""), std::string::npos) << html;
    } else {
      EXPECT_EQ(html.find("<img"), std::string::npos) << html;
      EXPECT_FALSE(fs::exists(folder));
    }
    // The pasted file does not stay behind unless the text points at a copy of it.
    std::string temp;
    ASSERT_TRUE(GetTempFolder(db, temp));
    const std::string pasted = "pasted-" + std::to_string(element) + "-";
    if (!c.inText) {
      for (const auto& entry : fs::directory_iterator(temp))
        EXPECT_EQ(entry.path().filename().string().rfind(pasted, 0), std::string::npos) << entry.path();
    }
    boxes.shown.clear();
  }
}

// A picture pasted into a typed text shows at once, whether the text had no file yet or
// was stored as one while the view still showed it as typed (the element stored when a
// question took the focus, say).
TEST_F(HtmlPictures, APicturePastedIntoATypedTextShowsAtOnce) {
  for (const bool storedBefore : {false, true}) {
    SCOPED_TRACE(storedBefore);
    NewItemWithQuestion(QStringLiteral("Typed %1").arg(storedBefore));
    if (storedBefore) {
      Core().SaveEditors();
      ASSERT_NE(UpperCase(HtmlFile()).find(".HTM"), std::string::npos);
      ASSERT_TRUE(View(1)->HtmlFile().empty());
    }
    QApplication::clipboard()->setImage(QImage::fromData(Png(40, 30, Qt::blue)));
    boxes.answers = {idYes};
    Core().Services().pasteFromClipboard();
    Settle();
    ASSERT_NE(StoredHtml().find("<img"), std::string::npos);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return View(1) && View(1)->RunScript("document.images.length == 1 && document.images[0].complete &&"
                                               " document.images[0].naturalWidth").toInt() == 40;
        },
        20000));
    boxes.shown.clear();
  }
}

// An empty text edited in an element shown for presentation (the user clicked into it): the
// refresh that stores the text as a file shows the view edited again, and the picture
// goes into it at once. A tag the view still refuses leaves no copied picture behind.
TEST_F(HtmlPictures, APicturePastedIntoAnEmptyTextOfAPresentedElementGoesIn) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    Core().AddNewClick();
    Settle();
    ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
    Core().SetElementMode(emPresentation);
    Core().Components().SetComponentState(1, emEditing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return View(1)->RunScript("document.designMode").toString() == "on"; }, 20000));
    const std::string jpeg = home.File("pasted.jpg");
    ASSERT_TRUE(WriteStringToTextFile(jpeg, Jpeg(40, 30).toStdString()));
    // With `refused`, the documents shown from here on turn down whatever is pasted into them.
    QWebEngineScript refuse;
    refuse.setName(QStringLiteral("refuse"));
    refuse.setWorldId(QWebEngineScript::ApplicationWorld);
    refuse.setInjectionPoint(QWebEngineScript::DocumentCreation);
    refuse.setSourceCode(QStringLiteral("document.execCommand = function () { return false; };"));
    QWebEngineScriptCollection& scripts = *View(1)->View()->page()->profile()->scripts();
    if (refused) scripts.insert(refuse);
    boxes.shown.clear();
    EXPECT_EQ(PasteImageIntoHTML(Core(), 1, jpeg), !refused);
    if (refused) scripts.remove(refuse);
    const std::string html = StoredHtml();
    ASSERT_NE(UpperCase(HtmlFile()).find(".HTM"), std::string::npos);
    const std::string folder = RemoveExtension(HtmlFile()) + "_files";
    const std::size_t pictures =
        fs::exists(folder) ? std::distance(fs::directory_iterator(folder), fs::directory_iterator()) : 0;
    if (refused) {
      EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
      EXPECT_EQ(html.find("<img"), std::string::npos) << html;
      EXPECT_EQ(pictures, 0u);
    } else {
      EXPECT_EQ(boxes.shown.size(), 0u) << boxes.shown.front().text;
      EXPECT_NE(html.find("<img src=\"" + FileNameWithoutExtension(HtmlFile()) + "_files/"), std::string::npos) << html;
      EXPECT_EQ(pictures, 1u);
      EXPECT_EQ(Core().Components().GetComponentState(1), emEditing);
    }
  }
}

// A picture pasted into a text shown from its file while the engine answers later than the
// program waits: the picture goes in where the caret is, with no failure said and its
// copy kept, and what is typed next follows it.
TEST_F(HtmlPictures, APicturePastedWhileTheEngineIsLateGoesInWhole) {
  NewItemWithQuestion("Caption");
  const std::string jpeg = home.File("pasted.jpg");
  ASSERT_TRUE(WriteStringToTextFile(jpeg, Jpeg(40, 30).toStdString()));
  // The first paste makes the text a file the view shows.
  ASSERT_TRUE(PasteImageIntoHTML(Core(), 1, jpeg));
  ASSERT_TRUE(View(1)->WaitForHtmlEditable());
  ASSERT_FALSE(View(1)->HtmlFile().empty());
  boxes.shown.clear();
  const int wait = std::exchange(TQtHtmlControl::ScriptWaitMs(), 0);
  EXPECT_TRUE(PasteImageIntoHTML(Core(), 1, jpeg));
  QTest::keyClicks(QApplication::focusWidget(), "after");
  TQtHtmlControl::ScriptWaitMs() = wait;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return View(1)->RunScript("document.images.length == 2 && Array.prototype.every.call(document.images,"
                                  " function (i) { return i.complete && i.naturalWidth == 40; }) &&"
                                  " !!document.images[1].nextSibling && document.images[1].nextSibling.data == 'after'")
            .toBool();
      },
      20000))
      << View(1)->HtmlText(false);
  Settle();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  const std::string folder = RemoveExtension(HtmlFile()) + "_files";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// The paste keys with a picture on the clipboard: the program's paste takes the place of
// the engine's, which never comes afterwards (with the next key typed, say), neither as
// another copy of the picture nor as what the clipboard holds by then.
TEST_F(HtmlPictures, ThePasteKeysPasteThePictureOnce) {
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_V, Qt::ControlModifier},
                                                            {Qt::Key_Insert, Qt::ShiftModifier}};
  for (const auto& [key, modifiers] : keys) {
    SCOPED_TRACE(key);
    NewItemWithQuestion(QStringLiteral("Caption"));
    // Twice: the first paste makes the text a file, the second goes into the view as it is.
    for (int pictures = 1; pictures <= 2; ++pictures) {
      QApplication::clipboard()->setImage(QImage::fromData(Png(40, 30, Qt::blue)));
      boxes.answers = {idYes};
      ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
      ASSERT_TRUE(QTest::qWaitFor([&] { return View(1)->RunScript("document.images.length").toInt() == pictures; },
                                  20000));
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return FocusIn(1) && View(1)->RunScript("document.designMode").toString() == "on"; }, 20000));
    }
    // The keys typed now reach the engine.
    QApplication::clipboard()->setText(QStringLiteral("clipped"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"y") != std::u16string::npos; }, 20000));
    Settle();
    const std::string html = StoredHtml();
    EXPECT_NE(html.find("xy"), std::string::npos) << html;
    EXPECT_EQ(html.find("clipped"), std::string::npos) << html;
    EXPECT_EQ(html.find("data:image"), std::string::npos) << html;
    EXPECT_EQ(View(1)->RunScript("document.images.length").toInt(), 2);
    boxes.shown.clear();
  }
}

TEST_F(HtmlPictures, DownloadedPicturesOfATextBecomeImageComponents) {
  TPictureServer server;
  const std::string local = home.File("local.png");
  ASSERT_TRUE(WriteBytes(local, Png(5, 5, Qt::green)));
  ItemWithPictures("<img src=\"" + server.Url("/pic/a.png") + "\" alt=\"Alpha\">" +  //
                   "<img src=\"" + server.Url("/pic/a.png") + "\" alt=\"Again\">" +  // listed once
                   "<img src=\"" + server.Url("/pic/b.png") + "\" alt=\"Beta\">" +   //
                   "<img src=\"file://" + local + "\" alt=\"Gamma\">");
  const std::string title = WideToUtf8(Core().Caption());
  TImgDown dialog(*form, *View(1), 1, HtmlFile());
  ASSERT_EQ(dialog.Entries().size(), 3u);
  const char* const captions[] = {"Alpha", "Beta", "Gamma"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dialog.Entries()[i].caption.rfind(std::string(captions[i]) + " (source=", 0), 0u)
        << dialog.Entries()[i].caption;
    EXPECT_NE(dialog.Entries()[i].caption.find(" (" + title + ")"), std::string::npos);
  }
  // Listing takes the local picture only; nothing is fetched from the web yet.
  EXPECT_EQ(server.requests, 0);
  EXPECT_TRUE(dialog.EntryFile(0).empty());
  EXPECT_FALSE(dialog.EntryFile(2).empty());
  EXPECT_TRUE(fs::exists(local));
  // Download fetches the checked ones.
  Check(dialog, 0);
  Check(dialog, 1);
  EXPECT_FALSE(Button(dialog, "InsertBtn")->isEnabled());
  QTest::mouseClick(Button(dialog, "Download"), Qt::LeftButton);
  EXPECT_EQ(server.requests, 2);
  const std::string fetched = dialog.EntryFile(0);
  ASSERT_FALSE(fetched.empty());
  EXPECT_TRUE(Button(dialog, "InsertBtn")->isEnabled());
  // Insert: two image components named after the entries; the files are imported.
  boxes.answers = {idNo};
  QTest::mouseClick(Button(dialog, "InsertBtn"), Qt::LeftButton);
  Settle();
  ASSERT_EQ(ImageComponents(), 2);
  TComponentData& data = Core().ComponentData();
  std::vector<std::string> names;
  for (int k = 1; k <= data.ComponentCount(); ++k) {
    if (data.GetComponentType(k) != ctImage) continue;
    std::int32_t member = data.GetImageMember(k);
    ASSERT_GT(member, 0);
    names.push_back(WideToUtf8(db.GetRegistry(rkImage)->GetMemberText(member)));
    // The new pictures stand in the right half of the window.
    EXPECT_GE(Core().Components().GetComponentLeft(k), Core().ClientWidth() / 2) << k;
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind("Alpha", 0), 0u) << names[0];
  EXPECT_EQ(names[1].rfind("Beta", 0), 0u) << names[1];
  EXPECT_FALSE(fs::exists(fetched));
  // What was not inserted stays while the element is shown, also when the window loses
  // the activation; leaving the element removes it.
  const std::string other = dialog.EntryFile(2);
  ASSERT_FALSE(other.empty());
  Core().StoreElement();
  EXPECT_TRUE(fs::exists(other));
  Core().GoToElement(1);
  EXPECT_FALSE(fs::exists(other));
}

// An address of an unknown file type is asked about once: the answer at the listing serves
// the whole dialog, the fetch at opening and "&Download" after it, and a repeated address.
TEST_F(HtmlPictures, AFileOfAnUnknownTypeIsAskedAboutOnce) {
  TPictureServer server;
  for (const int answer : {idYes, idNo}) {
    SCOPED_TRACE(answer);
    ItemWithPictures("<img src=\"" + server.Url("/pic/page.php") + "\" alt=\"Script\">" +  //
                     "<img src=\"" + server.Url("/PIC/PAGE.PHP") + "\" alt=\"Again\">");
    boxes.shown.clear();
    boxes.answers = {answer, answer, answer};
    TImgDown dialog(*form, *View(1), 1, HtmlFile());
    const std::vector<std::string> asked = boxes.Texts("MsgDialogYesNoCancel");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Accept file?\r\nExtension=\"PHP\"\r\nAddress=" + server.Url("/pic/page.php"));
    ASSERT_EQ(dialog.Entries().size(), answer == idYes ? 1u : 0u);
    if (answer == idYes) {
      Check(dialog, 0);
      QTest::mouseClick(Button(dialog, "Download"), Qt::LeftButton);
      EXPECT_EQ(server.requests, 1);
      EXPECT_EQ(boxes.Texts("MsgDialogYesNoCancel").size(), 1u);
    }
    boxes.shown.clear();
  }
}

// Download fetches each checked picture by its kind of address: from the web, a local
// file, the data of a data address (base64 or percent-encoded); an ftp address is not
// fetched.
TEST_F(HtmlPictures, DownloadFetchesEachKindOfAddress) {
  TPictureServer server;
  const std::string local = home.File("local.png");
  ASSERT_TRUE(WriteBytes(local, Png(5, 5, Qt::green)));
  const QByteArray yellow = Png(4, 3, Qt::yellow);
  const QByteArray magenta = Png(4, 3, Qt::magenta);
  const struct {
    const char* name;
    std::string address;
    QRgb colour;  // 0: not fetched
  } cases[] = {
      {"web", server.Url("/pic/a.png"), qRgb(255, 0, 0)},
      {"local file", "file://" + local, qRgb(0, 255, 0)},
      {"data, base64", "data:image/png;base64," + yellow.toBase64().toStdString(), qRgb(255, 255, 0)},
      {"data, percent-encoded", "data:image/png," + PercentEncode(magenta.toStdString(), ""), qRgb(255, 0, 255)},
      {"ftp", "ftp://127.0.0.1:9/far.png", 0},
  };
  std::string html;
  for (const auto& c : cases) html += "<img src=\"" + c.address + "\" alt=\"" + c.name + "\">";
  ItemWithPictures(html);
  // The dialog takes the main window's font.
  QMainWindow main;
  QFont big = main.font();
  big.setPointSize(big.pointSize() + 7);
  main.setFont(big);
  ASSERT_EQ(MainWindowQFont().pointSize(), big.pointSize());
  TImgDown dialog(*form, *View(1), 1, HtmlFile());
  EXPECT_EQ(dialog.font().pointSize(), big.pointSize());
  ASSERT_EQ(dialog.Entries().size(), std::size(cases));
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) Check(dialog, i);
  QTest::mouseClick(Button(dialog, "Download"), Qt::LeftButton);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(dialog.Entries()[i].address, c.address);
    const std::string file = dialog.EntryFile(i);
    if (c.colour == 0) {
      EXPECT_TRUE(file.empty()) << file;
      continue;
    }
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(ExtractExtension(file), "png") << file;
    EXPECT_EQ(QImage(QString::fromStdString(file)).pixel(0, 0), c.colour);
  }
  EXPECT_EQ(server.requests, 1);
}

// A second run on the element lists the pictures anew: an entry shows and inserts only
// the file fetched for its own address.
TEST_F(HtmlPictures, ASecondRunNeverTakesAPictureFetchedForAnotherAddress) {
  TPictureServer server;
  ItemWithPictures("<img src=\"" + server.Url("/pic/a.png") + "\" alt=\"Red\">" + "<img src=\"" +
                   server.Url("/other/b.png") + "\" alt=\"Blue\">");
  {
    TImgDown first(*form, *View(1), 1, HtmlFile());
    Check(first, 0);
    Check(first, 1);
    QTest::mouseClick(Button(first, "Download"), Qt::LeftButton);
    ASSERT_FALSE(first.EntryFile(0).empty());
    ASSERT_FALSE(first.EntryFile(1).empty());
  }
  // The red picture leaves the text and another comes after the blue one.
  View(1)->RunScript(QString::fromStdString(
      "(function () { document.images[0].remove(); var i = document.createElement('img');"
      " i.src = '" + server.Url("/pic/c.png") + "'; i.alt = 'Green'; document.body.appendChild(i); return true; })()"));
  TImgDown second(*form, *View(1), 1, HtmlFile());
  ASSERT_EQ(second.Entries().size(), 2u);
  ASSERT_EQ(second.Entries()[0].address, server.Url("/other/b.png"));
  // The blue picture's file serves its entry; the new address has none yet.
  const std::string blue = second.EntryFile(0);
  ASSERT_FALSE(blue.empty());
  EXPECT_EQ(QImage(QString::fromStdString(blue)).pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(ExtractExtension(blue), "png") << blue;  // the picture kind of the file kept
  EXPECT_TRUE(second.EntryFile(1).empty()) << second.EntryFile(1);
  EXPECT_EQ(server.requests, 2);
}

// A fetched file that is no picture is asked about once its transfer's progress box has
// gone, so that the question stands in front; the entry can no longer be inserted.
TEST_F(HtmlPictures, AFetchedFileThatIsNoPictureIsAskedAboutWithoutTheTransfersBox) {
  TPictureServer server;
  ItemWithPictures("<img src=\"" + server.Url("/page/a.jpg") + "\" alt=\"Page\">");
  TImgDown dialog(*form, *View(1), 1, HtmlFile());
  ASSERT_EQ(dialog.Entries().size(), 1u);
  Check(dialog, 0);
  int asked = 0;
  bool underBox = false;
  boxes.onQuestion = [&] {
    if (boxes.LastText().rfind("Invalid image file", 0) != 0) return;
    ++asked;
    underBox = CurrentProgressBox() != nullptr;
  };
  boxes.answers = {idNo};
  QTest::mouseClick(Button(dialog, "Download"), Qt::LeftButton);
  boxes.onQuestion = nullptr;
  EXPECT_EQ(server.requests, 1);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(underBox);
  EXPECT_FALSE(dialog.Entries()[0].enabled);
}

// Enter in "New name" renames the selected entry and checks it; the data panel's name
// shows the new name at once.
TEST_F(HtmlPictures, EnterInNewNameRenamesTheEntryWhereverItShows) {
  TPictureServer server;
  ItemWithPictures("<img src=\"" + server.Url("/pic/a.png") + "\" alt=\"Alpha\">");
  TImgDown dialog(*form, *View(1), 1, HtmlFile());
  ASSERT_EQ(dialog.Entries().size(), 1u);
  auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"));
  list->setCurrentRow(0);
  auto* name = dialog.findChild<QLabel*>(QStringLiteral("NameLabel"));
  auto* newName = dialog.findChild<QLineEdit*>(QStringLiteral("NewName"));
  ASSERT_TRUE(name && newName);
  ASSERT_EQ(name->text().toStdString(), dialog.Entries()[0].caption);
  newName->setText(QStringLiteral("Red square"));
  QTest::keyClick(newName, Qt::Key_Return);
  EXPECT_EQ(dialog.Entries()[0].caption, "Red square");
  EXPECT_TRUE(dialog.Entries()[0].checked);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Red square"));
  EXPECT_EQ(name->text(), QStringLiteral("Red square"));
  EXPECT_EQ(name->toolTip(), QStringLiteral("Red square"));
}

// The progress box's Cancel, clicked once the box counts a quarter of the picture as come.
class TCancelWhenSomeCame : public TProgressView {
 public:
  bool PollCancel() override {
    const auto* box = dynamic_cast<const TProgressBox*>(CurrentProgressBox());
    return box != nullptr && box->Total() > 0 && box->Done() * 4 >= box->Total();
  }
};

TEST_F(HtmlPictures, ACancelledPictureShowsThePartThatCameAndTheNextOnesStillCome) {
  TPictureServer server;
  ItemWithPictures("<img src=\"" + server.Url("/cut/a.jpg") + "\" alt=\"Alpha\">" + "<img src=\"" +
                   server.Url("/pic/b.png") + "\" alt=\"Beta\">");
  TImgDown dialog(*form, *View(1), 1, HtmlFile());
  ASSERT_EQ(dialog.Entries().size(), 2u);
  Check(dialog, 0);
  Check(dialog, 1);
  const TProgressViewFactory previous = InstallProgressViewFactory([] { return std::make_unique<TCancelWhenSomeCame>(); });
  QTest::mouseClick(Button(dialog, "Download"), Qt::LeftButton);
  InstallProgressViewFactory(previous);
  EXPECT_EQ(server.requests, 2);
  // The half that had come is kept and shown; the entry can still be inserted.
  const std::string part = dialog.EntryFile(0);
  ASSERT_FALSE(part.empty());
  EXPECT_GT(FileSizeOf(part), 0u);
  EXPECT_LT(FileSizeOf(part), static_cast<std::uint64_t>(Jpeg(200, 150).size()));
  EXPECT_TRUE(dialog.Entries()[0].enabled);
  EXPECT_TRUE(dialog.Entries()[0].checked);
  dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"))->setCurrentRow(0);
  const QPixmap shown = dialog.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap();
  ASSERT_FALSE(shown.isNull());
  // Its top rows are the picture's own, not the grey of the missing rows.
  const QRgb top = shown.toImage().pixel(shown.width() / 2, 1);
  EXPECT_GT(qBlue(top), qRed(top) + 60);
  // The picture after the cancelled one came whole.
  EXPECT_FALSE(dialog.EntryFile(1).empty());
  EXPECT_TRUE(Button(dialog, "InsertBtn")->isEnabled());
}

TEST_F(HtmlPictures, LocalizedPicturesOfTheSameNameKeepACopyEach) {
  TPictureServer server;
  ItemWithPictures("<img src=\"" + server.Url("/pic/a.png") + "\" alt=\"Alpha\">" + "<img src=\"" +
                   server.Url("/other/a.png") + "\" alt=\"Beta\">");
  TImgDown dialog(*form, *View(1), 1, HtmlFile());
  ASSERT_EQ(dialog.Entries().size(), 2u);
  Check(dialog, 0);
  Check(dialog, 1);
  QTest::mouseClick(Button(dialog, "Download"), Qt::LeftButton);
  ASSERT_FALSE(dialog.EntryFile(1).empty());
  QTest::mouseClick(Button(dialog, "LocalizeBtn"), Qt::LeftButton);
  Settle();
  const std::string html = StoredHtml();
  const std::string base = FileNameWithoutExtension(HtmlFile());
  const std::size_t first = html.find("src=\"" + base + "_files/a.png\"");
  const std::size_t second = html.find("src=\"" + base + "_files/a-2.png\"");
  ASSERT_NE(first, std::string::npos) << html;
  ASSERT_NE(second, std::string::npos) << html;
  EXPECT_LT(first, second);
  const std::string folder = RemoveExtension(HtmlFile()) + "_files/";
  const QImage red(QString::fromStdString(folder + "a.png")), blue(QString::fromStdString(folder + "a-2.png"));
  ASSERT_FALSE(red.isNull());
  ASSERT_FALSE(blue.isNull());
  EXPECT_EQ(red.pixel(0, 0), QColor(Qt::red).rgb());
  EXPECT_EQ(blue.pixel(0, 0), QColor(Qt::blue).rgb());
}

// Two items showing one text: localizing the pictures of one of them gives it a document of
// its own beside which the pictures lie; the other keeps the text as it was.
TEST_F(HtmlPictures, LocalizingATextAnotherItemShowsLeavesThatItemsTextAlone) {
  TPictureServer server;
  const std::string pictures = "<img src=\"" + server.Url("/pic/a.png") + "\" alt=\"Alpha\">" + "<img src=\"" +
                               server.Url("/pic/b.png") + "\" alt=\"Beta\">";
  ItemWithPictures(pictures);
  const std::int32_t first = Core().DisplayedElement();
  const std::int32_t shared = Core().ComponentData().GetTextMember(1);
  const std::string document = StoredHtml();
  const std::string sharedFile = HtmlFile();
  // The second item shows the same member.
  Core().AddNewClick();
  Settle();
  const std::int32_t second = Core().DisplayedElement();
  ASSERT_NE(second, first);
  Core().Components().SetTextMember(1, shared, false);
  Core().Components().ReloadNewMember(1, rkText);
  Core().SaveElement();
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  ASSERT_EQ(HtmlFile(), sharedFile);

  TImgDown dialog(*form, *View(1), 1, HtmlFile());
  ASSERT_EQ(dialog.Entries().size(), 2u);
  Check(dialog, 0);
  QTest::mouseClick(Button(dialog, "Download"), Qt::LeftButton);
  ASSERT_FALSE(dialog.EntryFile(0).empty());
  QTest::mouseClick(Button(dialog, "LocalizeBtn"), Qt::LeftButton);
  Settle();
  // The second item: a document of its own, its first picture beside it.
  const std::string own = HtmlFile();
  EXPECT_NE(Core().ComponentData().GetTextMember(1), shared);
  ASSERT_NE(own, sharedFile);
  const std::string html = StoredHtml();
  EXPECT_NE(html.find("src=\"" + FileNameWithoutExtension(own) + "_files/a.png\""), std::string::npos) << html;
  EXPECT_NE(html.find(server.Url("/pic/b.png")), std::string::npos) << html;
  EXPECT_TRUE(fs::exists(RemoveExtension(own) + "_files/a.png"));
  // The first item: its text and its folder as they were.
  EXPECT_EQ(GetTextMemberHTML(db, shared), document);
  EXPECT_FALSE(fs::exists(RemoveExtension(sharedFile) + "_files"));
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(first));
  EXPECT_EQ(stored.GetTextMember(1), shared);
  // Stored with its new member: shown again, the second item keeps the localized text.
  TComponentData again(db);
  TDisposeOnExit disposeAgain(again);
  ASSERT_TRUE(again.LoadElement(second));
  EXPECT_EQ(again.GetTextMember(1), Core().ComponentData().GetTextMember(1));
}

TEST_F(HtmlPictures, InsertWithoutAnyPictureSaysSoAndCloses) {
  NewItemWithQuestion("No pictures here");
  TImgDown dialog(*form, *View(1), 1, HtmlFile());
  ASSERT_TRUE(dialog.Entries().empty());
  dialog.show();
  QTest::mouseClick(Button(dialog, "InsertBtn"), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts("MsgDialogInformation"), std::vector<std::string>{"No image selected"});
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(ImageComponents(), 0);
}

TEST_F(HtmlPictures, LocalizingPointsTheCheckedPicturesAtCopiesBesideTheText) {
  TPictureServer server;
  ItemWithPictures("<img src=\"" + server.Url("/pic/a.png?size=2") + "\" alt=\"Alpha\">" + "<img src=\"" +
                   server.Url("/pic/b.png") + "\" alt=\"Beta\">");
  TImgDown dialog(*form, *View(1), 1, HtmlFile());
  ASSERT_EQ(dialog.Entries().size(), 2u);
  Check(dialog, 0);
  QTest::mouseClick(Button(dialog, "Download"), Qt::LeftButton);
  ASSERT_FALSE(dialog.EntryFile(0).empty());
  EXPECT_TRUE(dialog.EntryFile(1).empty());
  QTest::mouseClick(Button(dialog, "LocalizeBtn"), Qt::LeftButton);
  Settle();
  const std::string html = StoredHtml();
  const std::string base = FileNameWithoutExtension(HtmlFile());
  EXPECT_NE(html.find("src=\"" + base + "_files/a.png\""), std::string::npos) << html;
  EXPECT_NE(html.find(server.Url("/pic/b.png")), std::string::npos) << html;
  EXPECT_TRUE(fs::exists(RemoveExtension(HtmlFile()) + "_files/a.png"));
}

TEST_F(HtmlPictures, PicturesOfATextPastedIntoAnArticleAreLocalizedBesideItsStoredDocument) {
  // An article pasted as plain text, then a picture pasted into its view, not yet stored.
  Core().CommandWindows().clipboardText = [] { return std::u16string(u"An article"); };
  Core().PasteArticleClick();
  Settle();
  ASSERT_EQ(Core().ComponentData().GetComponentType(1), ctHTML);
  const std::string source = home.File("green.png");
  {
    QFile file(QString::fromStdString(source));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Png(6, 4, Qt::green));
  }
  Core().SetComponentState(1, 0);
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  View(1)->HtmlCommand(THtmlCommand::PasteHtml, Utf8ToWide("<img src=\"file://" + source + "\" alt=\"Green\">"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return View(1)->IsModified(); }, 10000));
  bool localized = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<TImgDown*>(QApplication::activeModalWidget());
    if (dialog == nullptr || localized) return;
    localized = true;
    ASSERT_EQ(dialog->Entries().size(), 1u);
    Check(*dialog, 0);
    QTest::mouseClick(Button(*dialog, "LocalizeBtn"), Qt::LeftButton);
  });
  poll.start(50);
  DownloadImagesClick(*form);
  poll.stop();
  ASSERT_TRUE(localized);
  Settle();
  // The text is the article's HTML document now; the picture lies beside it.
  const std::string document = HtmlFile();
  ASSERT_FALSE(document.empty());
  const std::string name = FileNameWithoutExtension(document) + "_files/green.png";
  EXPECT_TRUE(fs::exists(RemoveExtension(document) + "_files/green.png"));
  EXPECT_NE(StoredHtml().find("src=\"" + name + "\""), std::string::npos) << StoredHtml();
  // The view shows the localized picture at once, from beside the document.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return View(1)->WaitForDocument() &&
               View(1)->RunScript(QStringLiteral("document.images.length ? document.images[0].naturalWidth : 0")).toInt() == 6;
      },
      20000));
  // Shown again, the article keeps its picture: no older form of its text comes back.
  Core().Components().ReloadNewMember(1, rkText);
  Settle();
  EXPECT_NE(StoredHtml().find("src=\"" + name + "\""), std::string::npos) << StoredHtml();
}

// A text that holds a pasted picture, its title following it: an edit, and a registry
// picture linked into it, ask nothing (the text's member takes the edit, no member with
// pictures is left to be deleted), and the marker that stands for the link while the text
// is stored never shows, neither in the text's member nor in the element's title.
TEST_F(HtmlPictures, ARegistryPictureLinkedIntoAPicturedTextLeavesNoMarkerAndAsksNothing) {
  const std::int32_t element = NewItemWithQuestion("What colour?");
  QApplication::clipboard()->setImage(QImage::fromData(Png(40, 30, Qt::blue)));
  boxes.answers = {idYes};  // straight into the text
  Core().Services().pasteFromClipboard();
  Settle();
  ASSERT_TRUE(fs::exists(RemoveExtension(HtmlFile()) + "_files"));
  const std::string source = home.File("green.png");
  {
    QFile file(QString::fromStdString(source));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Png(6, 4, Qt::green));
  }
  TRegistry& images = *db.GetRegistry(rkImage);
  std::int32_t picture = 0;
  {
    TQuietRegistries quiet;
    picture = ImportRegistryFile(db, images, source, "Green", false, true, 0);
  }
  ASSERT_GT(picture, 0);
  boxes.shown.clear();
  // Words typed on: the title follows the text without a question.
  View(1)->HtmlCommand(THtmlCommand::PasteHtml, u" more");
  Core().SaveEditors();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_NE(WideToUtf8(db.GetTitleText(element)).find("more"), std::string::npos);
  InsertHtmlImageLink(Core(), 1, picture);
  Settle();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  const std::string html = StoredHtml();
  std::int32_t member = Core().ComponentData().GetTextMember(1);
  const std::string link = "<img src=\"" +
                           FileSpaceRelativePath(db.GetRegistry(rkText)->GetFilespaceSlot(member),
                                                 images.GetFilespaceSlot(picture)) +
                           ".png\">";
  EXPECT_NE(html.find(link), std::string::npos) << html;
  const std::string name = WideToUtf8(db.GetRegistry(rkText)->GetMemberText(member));
  const std::string title = WideToUtf8(db.GetTitleText(element));
  for (const std::string& text : {html, name, title, WideToUtf8(Core().Caption())})
    EXPECT_EQ(UpperCase(text).find("QUELVARONINSERTHTMLIMAGELINK"), std::string::npos) << text;
  EXPECT_EQ(title.rfind("What colour?", 0), 0u) << title;
}

TEST_F(HtmlPictures, APictureOfTheImageRegistryShownInTheTextKeepsItsFile) {
  NewItemWithQuestion("A registry picture");
  const std::string source = home.File("green.png");
  {
    QFile file(QString::fromStdString(source));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Png(6, 4, Qt::green));
  }
  TRegistry* images = db.GetRegistry(rkImage);
  ASSERT_NE(images, nullptr);
  std::int32_t member = 0;
  {
    TQuietRegistries quiet;
    member = ImportRegistryFile(db, *images, source, "Green", false, true, 0);
  }
  ASSERT_GT(member, 0);
  std::string memberFile;
  std::int32_t found = member;
  ASSERT_EQ(GetMemberFile(db, *images, found, fmSearch, memberFile, false), mfsFound);
  // The text shows the member's own file, as Insert HTML link > Registry image puts it.
  InsertHtmlImageLink(Core(), 1, member);
  Settle();
  ASSERT_NE(StoredHtml().find("<img"), std::string::npos);
  ASSERT_TRUE(View(1)->WaitForDocument());
  {
    TImgDown dialog(*form, *View(1), 1, HtmlFile());
    ASSERT_EQ(dialog.Entries().size(), 1u);
    // Listed and copied at hand, and left where it is.
    EXPECT_FALSE(dialog.EntryFile(0).empty());
    EXPECT_TRUE(fs::exists(memberFile));
    dialog.reject();
  }
  // Neither closing the dialog nor leaving the element takes the registry's picture away.
  Core().GoToElement(1);
  EXPECT_TRUE(fs::exists(memberFile));
  const QImage kept(QString::fromStdString(memberFile));
  ASSERT_FALSE(kept.isNull());
  EXPECT_EQ(kept.pixel(0, 0), QColor(Qt::green).rgb());
}

}  // namespace
}  // namespace qv::test
