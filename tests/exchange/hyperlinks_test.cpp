// The web links of an element: "href" values read from its HTML components in order,
// internal links and empty addresses left out, repeated ones kept.
#include "exchange/hyperlinks.h"

#include <gtest/gtest.h>

#include "exchange_collection.h"
#include "foundation/cp1252.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"

namespace qv {
namespace {

TEST(Hyperlinks, HrefValuesOfLinkTags) {
  struct {
    const char* html;
    std::vector<std::string> links;
  } const cases[] = {
      {"<a href=\"http://a.org/x?y=1&amp;z=2\">A</a> <A HREF='https://b.org'>B</A>",
       {"http://a.org/x?y=1&z=2", "https://b.org"}},
      {"<a name=top></a><a  class=x\r\nhref = http://c.org>C</a>", {"http://c.org"}},
      // Not links: other tags that begin with "a", attributes ending in "href".
      {"<abbr href=\"no\">x</abbr><area href=\"no\"><a data-href=\"no\">y</a>", {}},
      {"<a href=\"\">empty</a><a href=\"http://d.org\"", {"", "http://d.org"}},
      {"no links at all", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LinksOfHtml(c.html), c.links) << c.html;
}

TEST(Hyperlinks, LinksOfTheElementsHtmlComponentsInOrder) {
  test::TExchangeCollection c;
  const std::int32_t e = c.db.AddElement(0, 1, etTopic, 0);
  TComponentData data(c.db);
  TDisposeOnExit dispose(data);
  data.SetElementNumber(e);
  const char* texts[] = {
      "<p><a href=\"http://one.org\">1</a><a href=\"?QuelvaronElementNo=5\">inner</a></p>",
      "plain http://not-a-link.org",
      "<a href=\"http://two.org\">2</a><a href=\"\">none</a><a href=\"http://one.org\">again</a>",
  };
  const std::uint8_t types[] = {ctHTML, ctText, ctHTML};
  for (int k = 1; k <= 3; ++k) {
    data.NewComponent(k, types[k - 1]);
    SetComponentText(data, k, Cp1252ToWide(texts[k - 1]));
  }
  data.Save(e);
  EXPECT_EQ(ListHyperlinks(c.db, e, 0), (std::vector<std::string>{"http://one.org", "http://two.org", "http://one.org"}));
  EXPECT_EQ(ListHyperlinks(c.db, e, 3), (std::vector<std::string>{"http://two.org", "http://one.org"}));
  EXPECT_TRUE(ListHyperlinks(c.db, e, 2).empty());
}

}  // namespace
}  // namespace qv
