// The web page import against a local HTTP server that the test starts: a page with
// relative links and pictures, a redirect, a missing page, a server that never answers,
// a page too large to take; then the modes that make elements from the fetched pages.
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <filesystem>
#include <QDir>
#include <QTcpSocket>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <map>

#include "../exchange_collection.h"
#include "collection/records.h"
#include "support/registry_rebuild.h"
#include "exchange/forms/web_import_dialog.h"
#include "exchange/forms/web_page_loader.h"
#include "exchange/web_import.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "platform/ini_file.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "exchange/hyperlinks.h"
#include "foundation/html_text.h"
#include "support/temp_home.h"

namespace qv {
namespace {

const QByteArray kPng("\x89PNG\r\n\x1a\n" "0000IHDR picture", 24);
const QByteArray kGif("GIF89a tiny picture");

// Answers each request by its path; "/hang" never answers, "/huge" streams without end.
class TLocalServer : public QObject {
 public:
  TLocalServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Answer(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  std::string Url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
  }
  int requests = 0;

 private:
  void Send(QTcpSocket* s, const QByteArray& status, const QByteArray& type, const QByteArray& body,
            const QByteArray& extra = {}) {
    s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body);
    s->flush();
    s->disconnectFromHost();
  }
  void Answer(QTcpSocket* s) {
    const QByteArray request = s->readAll();
    if (!request.startsWith("GET ")) return;
    ++requests;
    const QByteArray path = request.mid(4, request.indexOf(' ', 4) - 4);
    if (path == "/docs/page.html") {
      Send(s, "200 OK", "text/html; charset=utf-8",
           "<html><head><title>Caf\xc3\xa9 page</title></head><body><h1>Hello</h1>"
           "<p>See <a href=\"../other.html#top\">other</a>.</p><script>alert(1)</script>"
           "<img src=\"img/a.png\" alt=\"Alpha\"><img src='/b.gif'><img src=\"/gone.png\" alt=\"Gone\">"
           "</body></html>");
    } else if (path == "/docs/img/a.png") {
      Send(s, "200 OK", "image/png", kPng);
    } else if (path == "/b.gif") {
      Send(s, "200 OK", "image/gif", kGif);
    } else if (path == "/moved") {
      Send(s, "302 Found", "text/plain", "", "Location: /docs/page.html\r\n");
    } else if (path == "/hang") {
      // Never answers.
    } else if (path == "/huge") {
      s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
      QObject::connect(s, &QTcpSocket::bytesWritten, s, [s] {
        if (s->bytesToWrite() < (1 << 20)) s->write(QByteArray(1 << 20, 'x'));
      });
      s->write(QByteArray(1 << 20, 'x'));
    } else {
      Send(s, "404 Not Found", "text/html", "<html><body>missing</body></html>");
    }
  }
  QTcpServer server_;
};

TEST(WebPageLoader, PagesRedirectsMissingSilentAndOversizedServers) {
  TLocalServer server;
  TWebPageLoader loader;
  // Small limits keep the test short: 5 MB and one second of silence.
  loader.SetLimits(5ll << 20, 1000);

  TWebDocument doc;
  std::string error;
  ASSERT_TRUE(loader.LoadDocument(server.Url("/docs/page.html"), doc, error)) << error;
  // The page title arrives in UTF-8, every letter kept.
  EXPECT_EQ(doc.title, "Caf\xC3\xA9 page");
  ASSERT_EQ(doc.images.size(), 3u);
  EXPECT_EQ(doc.images[0].source, server.Url("/docs/img/a.png"));
  EXPECT_EQ(doc.images[1].source, server.Url("/b.gif"));

  // A redirect is followed; the page keeps the address it came from.
  ASSERT_TRUE(loader.LoadDocument(server.Url("/moved"), doc, error)) << error;
  EXPECT_EQ(doc.address, server.Url("/docs/page.html"));

  struct {
    const char* path;
    const char* message;
  } const failures[] = {
      {"/missing", "The server answered 404 Not Found"},
      {"/hang", "The server did not answer in time"},
      {"/huge", "The page is larger than 5 MB and is not imported"},
  };
  for (const auto& f : failures) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(loader.LoadDocument(server.Url(f.path), doc, error)) << f.path;
    EXPECT_EQ(error, f.message) << f.path;
    EXPECT_LT(timer.elapsed(), 20000) << f.path;
  }
  EXPECT_FALSE(loader.LoadDocument("ftp://example.org/x", doc, error));
}

// The user's Cancel ends a transfer that stalls, long before the stall limit, and leaves
// no file behind.
TEST(WebPageLoader, CancelEndsAStalledTransferAndKeepsNothing) {
  TLocalServer server;
  TWebPageLoader loader;
  loader.SetLimits(5ll << 20, 600000);
  int asked = 0;
  loader.SetCancelCheck([&asked] { return ++asked >= 3; });
  const std::string file = QDir::temp().filePath("qv-cancelled-download.png").toStdString();
  std::filesystem::remove(file);
  EXPECT_FALSE(loader.FetchToFile(server.Url("/hang"), file));
  EXPECT_TRUE(loader.WasCancelled());
  EXPECT_GE(asked, 3);
  EXPECT_FALSE(std::filesystem::exists(file));
  // Without a cancel the next transfer runs as usual.
  loader.SetCancelCheck(nullptr);
  EXPECT_TRUE(loader.FetchToFile(server.Url("/b.gif"), file));
  std::filesystem::remove(file);
}

TEST(WebImport, ModesMakeLinksPagesAndPictures) {
  test::TExchangeCollection c;
  TLocalServer server;
  TWebPageLoader loader;
  loader.SetLimits(5ll << 20, 2000);
  TWebDocument page;
  std::string error;
  ASSERT_TRUE(loader.LoadDocument(server.Url("/docs/page.html"), page, error)) << error;
  TWebDocument untitled = page;
  untitled.title.clear();

  // Links: a page without a title is named by its address.
  TWebImportRun links{c.db, wmLinks, &loader, 0, false, 1, {}};
  const std::vector<std::int32_t> made = RunWebImport(links, {page, untitled});
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(WideToCp1252(c.db.GetTitleText(made[0])), "Link: Caf\xe9 page:");
  EXPECT_EQ(WideToCp1252(c.db.GetTitleText(made[1])), "Link: " + page.address + ":");
  EXPECT_EQ(c.db.GetParent(made[0]), links.group);
  EXPECT_EQ(WideToCp1252(c.db.GetTitleText(links.group)).rfind("Web Import (", 0), 0u);
  EXPECT_EQ(c.db.GetElementStatus(made[0]), esMemorized);
  // Memorized today, due tomorrow: no repetition dated before the import, no postpone.
  for (const std::int32_t n : made) {
    TItemInfo record{};
    ASSERT_TRUE(c.db.ReadElementData(n, record));
    EXPECT_EQ(record.LastRepetition, c.db.Today());
    EXPECT_EQ(record.Postpones, 0);
    EXPECT_LE(record.Repetitions, 1);
    EXPECT_EQ(record.LastRepetition + record.Interval, c.db.Today() + 1);
  }

  // Pages with pictures: the page text (its script filtered out) and the two pictures
  // that could be had; the third is listed as not retrieved.
  TWebImportRun pages{c.db, wmPagesWithImages, &loader, 0, false, 1, {}};
  const std::vector<std::int32_t> withPictures = RunWebImport(pages, {page});
  ASSERT_EQ(withPictures.size(), 1u);
  TComponentData data(c.db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(withPictures[0]));
  ASSERT_EQ(data.ComponentCount(), 3);
  EXPECT_EQ(data.GetComponentType(1), ctHTML);
  EXPECT_EQ(data.GetComponentType(2), ctImage);
  EXPECT_EQ(data.GetComponentType(3), ctImage);
  const std::string html = GetComponentHTML(data, 1);
  EXPECT_NE(html.find("<h1>Hello</h1>"), std::string::npos) << html;
  EXPECT_EQ(html.find("alert(1)"), std::string::npos) << html;
  EXPECT_NE(html.find("File could not be retrieved: " + server.Url("/gone.png")), std::string::npos) << html;
  EXPECT_EQ(WideToCp1252(c.db.GetTitleText(withPictures[0])), "Caf\xe9 page");

  // Pictures only: a page without pictures makes no element.
  TWebDocument bare = page;
  bare.images.clear();
  TWebImportRun images{c.db, wmImagesOnly, &loader, 0, false, 1, {}};
  EXPECT_EQ(RunWebImport(images, {bare, page}).size(), 1u);

  // A page of images into the displayed element adds the pictures there and makes no
  // group topic.
  const std::int32_t count = c.db.GetElementCount();
  TWebImportRun into{c.db, wmPageOfImages, &loader, made[0], true, 1, {}};
  EXPECT_TRUE(RunWebImport(into, {page}).empty());
  EXPECT_EQ(c.db.GetElementCount(), count);
  ASSERT_TRUE(data.LoadElement(made[0]));
  EXPECT_EQ(data.ComponentCount(), 3);
  // Every text and picture the imports used is counted once per user.
  EXPECT_EQ(test::RegistryRebuildFindings(c.db), "");
}

// A page saved on the disk, imported with its text (with or without its pictures as
// components): the text's pictures from the page's own folder are copied beside the
// element's HTML document and the text points at the copies, a picture on the web keeps
// its whole address, and a source that leads out of the page's folder (a path or a link
// to a file elsewhere) or to nothing is dropped: no address in the text reaches a file
// outside the collection.
TEST(WebImport, ALocalPageKeepsItsOwnPicturesInTheCollection) {
  test::TExchangeCollection c;
  namespace fs = std::filesystem;
  const std::string site = c.home.File("site");
  fs::create_directories(site + "/pics");
  test::WriteBytes(site + "/pics/a b.png", kPng.toStdString());
  test::WriteBytes(c.home.File("outside.png"), kGif.toStdString());
  fs::create_symlink(c.home.File("outside.png"), site + "/link.png");
  test::WriteBytes(site + "/page.html",
                   "<html><head><title>Saved</title></head><body><p>Local</p>"
                   "<img src=\"pics/a%20b.png\" alt=\"A\"><img src=\"../outside.png\"><img src=\"link.png\">"
                   "<img src=\"missing.png\"><img src=\"http://example.org/c.png\" srcset=\"../outside.png 2x\">"
                   "<IMG SRC='./pics/a%20b.png'></body></html>");
  TWebPageLoader loader;
  TWebDocument page;
  std::string error;
  ASSERT_TRUE(loader.LoadDocument(site + "/page.html", page, error)) << error;
  for (const int mode : {wmPages, wmPagesWithImages}) {
    SCOPED_TRACE(mode);
    // No fetcher: the picture on the web is not fetched for the components.
    TWebImportRun run{c.db, mode, nullptr, 0, false, 1, {}};
    const std::vector<std::int32_t> made = RunWebImport(run, {page});
    ASSERT_EQ(made.size(), 1u);
    TComponentData data(c.db);
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(made[0]));
    std::int32_t member = data.GetTextMember(1);
    std::string document;
    ASSERT_EQ(MemberFile(c.db, *c.db.GetRegistry(rkText), member, 0, document), 0);
    const std::string html = GetComponentHTML(data, 1);
    std::vector<std::string> sources;
    int pictures = 0;
    for (std::size_t at = 0; (at = FindTextFrom(html, "<img", at)) != std::string::npos; ++pictures) {
      at += 4;
      const std::string tag = html.substr(at, html.find('>', at) - at);
      EXPECT_EQ(FindTextFrom(tag, "srcset"), std::string::npos) << tag;
      std::string source;
      if (HtmlTagAttribute(tag, "src", source)) sources.push_back(source);
    }
    // With its pictures as components, the page's own pictures show beside the text and
    // leave it; the others stay as they are without them.
    const bool apart = mode == wmPagesWithImages;
    const std::string copy = fs::path(document).stem().string() + "_files/a%20b.png";
    const std::string web = "http://example.org/c.png";
    const std::string folder = fs::path(document).parent_path().string();
    if (apart) {
      EXPECT_EQ(pictures, 4) << html;
      EXPECT_EQ(sources, std::vector<std::string>{web}) << html;
      EXPECT_EQ(data.ComponentCount(), 3);
      EXPECT_FALSE(fs::exists(folder + "/" + fs::path(document).stem().string() + "_files"));
      continue;
    }
    EXPECT_EQ(pictures, 6) << html;
    EXPECT_EQ(sources, (std::vector<std::string>{copy, web, copy})) << html;
    // The copy lies beside the document, the only file there.
    EXPECT_EQ(test::ReadBytes(folder + "/" + fs::path(document).stem().string() + "_files/a b.png"),
              kPng.toStdString());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/" + fs::path(document).stem().string() + "_files"),
                            fs::directory_iterator{}),
              1);
  }
  EXPECT_EQ(test::RegistryRebuildFindings(c.db), "");
}

// A saved page imported from the dialog with its text: every link leads where it led on
// the page (taken from the page's address, an in-page link staying in the page), a link to
// a file outside the page's folder keeps its text but no address; with the pictures as
// components each picture shows once, beside the text and not in it.
TEST(WebImport, ASavedPagesLinksLeadWhereTheyLedAndEachPictureShowsOnce) {
  test::TExchangeCollection c;
  namespace fs = std::filesystem;
  const std::string site = c.home.File("site");
  fs::create_directories(site);
  test::WriteBytes(site + "/pic.png", kPng.toStdString());
  test::WriteBytes(site + "/page.html",
                   "<html><head><title>Saved</title></head><body><p><a href=\"other.html#part\">Other</a> "
                   "<A HREF='sub/deep.html?x=1&amp;y=2'>Deep</A> <a href=\"#here\">Here</a> "
                   "<a href=\"../outside.html\">Out</a> <a href=\"http://example.org/x\">Web</a> "
                   "<map><area shape=\"rect\" href=\"map.html\"></map><img src=\"pic.png\" alt=\"Pic\"></p>"
                   "</body></html>");
  TWebPageLoader loader;
  const std::string page = "file://" + site;
  const struct {
    int mode;
    int pictures;  // in the text
    int components;
  } cases[] = {{wmPages, 1, 1}, {wmPagesWithImages, 0, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode);
    OpenWebDocuments().clear();
    TURLsDlg dialog(c.db, 0, loader);
    ASSERT_TRUE(dialog.OpenPage(site + "/page.html"));
    dialog.findChild<QListWidget*>("ListBox1")->item(0)->setCheckState(Qt::Checked);
    dialog.findChild<QGroupBox*>("ImportMode")->findChildren<QRadioButton*>().value(k.mode)->click();
    dialog.findChild<QPushButton*>("ImportURLs")->click();
    ASSERT_EQ(dialog.Created().size(), 1u);
    TComponentData data(c.db);
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(dialog.Created()[0]));
    EXPECT_EQ(data.ComponentCount(), k.components);
    const std::string html = GetComponentHTML(data, 1);
    for (const std::string& link :
         {"<a href=\"" + page + "/other.html#part\">Other</a>", "<A href=\"" + page + "/sub/deep.html?x=1&amp;y=2\">Deep</A>",
          std::string("<a href=\"#here\">Here</a>"), std::string(">Out</a>"),
          std::string("<a href=\"http://example.org/x\">Web</a>"), "<area shape=\"rect\" href=\"" + page + "/map.html\">"})
      EXPECT_NE(html.find(link), std::string::npos) << link << "\n" << html;
    EXPECT_EQ(html.find("outside"), std::string::npos) << html;
    int pictures = 0;
    for (std::size_t at = 0; (at = FindTextFrom(html, "<img", at)) != std::string::npos; at += 4) ++pictures;
    EXPECT_EQ(pictures, k.pictures) << html;
  }
  OpenWebDocuments().clear();
  EXPECT_EQ(test::RegistryRebuildFindings(c.db), "");
}

TEST(WebImport, TheDialogListsOpenedPagesAndImportsTheTickedOnes) {
  test::TExchangeCollection c;
  TLocalServer server;
  TWebPageLoader loader;
  loader.SetLimits(5ll << 20, 2000);
  OpenWebDocuments().clear();
  TURLsDlg dialog(c.db, 0, loader);
  EXPECT_EQ(dialog.windowTitle(), "No browser documents found");
  c.boxes.answers.clear();
  EXPECT_FALSE(dialog.OpenPage(server.Url("/missing")));
  EXPECT_NE(c.boxes.LastText().find("404"), std::string::npos);
  ASSERT_TRUE(dialog.OpenPage(server.Url("/docs/page.html")));
  ASSERT_TRUE(dialog.OpenPage(server.Url("/moved")));
  EXPECT_EQ(dialog.windowTitle(), "2 web articles available");
  auto* list = dialog.findChild<QListWidget*>("ListBox1");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->item(0)->text().toStdString(), "Caf\u00e9 page (" + server.Url("/docs/page.html") + ")");
  // Nothing ticked: the user is told.
  dialog.ImportURLsClick();
  EXPECT_EQ(c.boxes.LastText(), "Select pages to import first");
  list->item(1)->setCheckState(Qt::Checked);
  dialog.findChild<QCheckBox*>("CloseBox")->setChecked(true);
  dialog.ImportURLsClick();
  ASSERT_EQ(dialog.Created().size(), 1u);
  // The imported page was closed; the other stays open.
  EXPECT_EQ(OpenWebDocuments().size(), 1u);
  OpenWebDocuments().clear();
}

// The import mode chosen is the collection's however the dialog closes (Cancel too),
// and the next dialog comes with it; in read access it is shown and not stored.
TEST(WebImport, TheChosenModeIsKeptWhenTheDialogCloses) {
  test::TExchangeCollection c;
  TWebPageLoader loader;
  OpenWebDocuments().clear();
  const struct {
    TAccessMode access;
    int chosen;
    int stored;
  } cases[] = {{amFull, 3, 3}, {amFull, 6, 6}, {amRead, 1, 6}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.chosen);
    SetAccessMode(k.access);
    TURLsDlg dialog(c.db, 0, loader);
    auto* modes = dialog.findChild<QGroupBox*>("ImportMode");
    ASSERT_NE(modes, nullptr);
    modes->findChildren<QRadioButton*>().value(k.chosen)->click();
    dialog.reject();
    EXPECT_EQ(c.db.CollectionIni()->ReadInteger("Defaults", "URL List Selection", 0), k.stored);
    TURLsDlg again(c.db, 0, loader);
    EXPECT_TRUE(again.findChild<QGroupBox*>("ImportMode")->findChildren<QRadioButton*>().value(k.stored)->isChecked());
  }
  SetAccessMode(amFull);
}

}  // namespace
}  // namespace qv
