// The HTML export opened in the HTML engine: the index of an exported branch loads, every
// link between pages leads to a page that loads with its title and body, and every
// in-page link finds its anchor.
#include <QSignalSpy>
#include <QUrl>
#include <QWebEnginePage>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <set>

#include "../../exchange_collection.h"
#include "exchange/html_export.h"
#include "foundation/cp1252.h"
#include "registries/component_data.h"
#include "registries/registry.h"

namespace qv {
namespace {

// The script's result; an invalid value when the page gave none in time.
QVariant Evaluate(QWebEnginePage& page, const QString& script) {
  QVariant result;
  bool done = false;
  page.runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 20000) QTest::qWait(20);
  return result;
}

bool Load(QWebEnginePage& page, const QString& file) {
  QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
  page.load(QUrl::fromLocalFile(file));
  return loaded.wait(30000) && loaded.takeFirst().at(0).toBool();
}

TEST(HtmlExportInBrowser, EveryLinkOfTheExportedBranchLeadsToAPageThatLoads) {
  test::TExchangeCollection c;
  TDatabase& db = c.db;
  auto add = [&](std::int32_t parent, const char16_t* title, const char16_t* text) {
    const std::int32_t e = db.AddElement(0, parent, etItem, 0);
    db.SetTitleText(e, title);
    if (text != nullptr) {
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      data.SetElementNumber(e);
      data.NewComponent(1, ctText);
      data.SetTextMember(1, db.GetRegistry(rkText)->AddText(text), false);
      data.Save(e);
    }
    return e;
  };
  const std::int32_t root = add(1, u"Atlas", u"All the maps");
  const std::int32_t europe = add(root, u"Europe", u"Countries of Europe");
  add(europe, u"France", u"Capital: Paris");
  const std::int32_t east = add(europe, u"East", nullptr);
  add(east, u"Poland", u"Capital: Warsaw");
  add(root, u"Oceans", u"Five oceans");
  HtmlExportSettings() = THtmlExportSettings{};
  HtmlExportSettings().title = "Atlas";
  SetHtmlOutputFolder(HtmlExportFolder(db));
  ASSERT_TRUE(RunHTMLExport(db, root));

  QWebEnginePage page;
  const QString folder = QString::fromStdString(HtmlOutputFolder());
  std::set<QString> seen;
  std::vector<QString> queue = {QStringLiteral("index.htm")};
  int anchors = 0;
  while (!queue.empty()) {
    const QString name = queue.back();
    queue.pop_back();
    if (!seen.insert(name).second) continue;
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(Load(page, folder + "/" + name));
    EXPECT_FALSE(page.title().isEmpty());
    EXPECT_TRUE(Evaluate(page, QStringLiteral("document.body !== null && document.body.innerText.length > 0")).toBool());
    const QStringList hrefs =
        Evaluate(page, QStringLiteral("Array.from(document.links).map(a => a.getAttribute('href')).join('\\n')"))
            .toString()
            .split('\n', Qt::SkipEmptyParts);
    for (const QString& href : hrefs) {
      if (href.startsWith('#')) {
        // The in-page anchor exists on this page.
        const QString anchor = href.mid(1);
        EXPECT_GT(Evaluate(page, QStringLiteral("document.getElementsByName('%1').length").arg(anchor)).toInt(), 0)
            << href.toStdString();
        ++anchors;
      } else if (!href.contains(':') && href.endsWith(QLatin1String(".htm"))) {
        // A page of the export (addresses of the web and mail stay outside).
        queue.push_back(href);
      }
    }
  }
  // index, Europe and East have pages; the leaves are blocks reached by anchors.
  EXPECT_EQ(seen, (std::set<QString>{QStringLiteral("index.htm"), QString::number(europe) + ".htm",
                                      QString::number(east) + ".htm"}));
  EXPECT_GE(anchors, 3);
}

}  // namespace
}  // namespace qv
