// Encyclopedia and science-news articles brought into the collection from the saved
// article pages the user points at. Each recognised article is offered in turn; an
// imported one becomes a topic holding the article's cleaned body and a reference block
// (title, date, source, address). An article about the displayed element can become its
// child; any other goes where new articles go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TDatabase;
class TElWind;

// The displayed element as the import sees it.
struct TArticleContext {
  std::int32_t present = 0;     // the displayed element (0: none)
  std::string referenceText;    // what a related article is about (UTF-8, or the article's HTML)
  std::string caption;          // the element's title, UTF-8
  std::int32_t appendParent = 1;  // where unrelated articles go
};

// One article page read from its file.
struct TArticlePage {
  std::string file;
  std::string address;
  std::string title;     // the page title as saved, UTF-8
  std::string bodyHtml;  // the body with its tags
};

// Reads the saved page; false (reported) when the file cannot be read.
bool ReadArticlePage(const std::string& file, TArticlePage& page);

// Imports one article as a new topic: the present element's child (with a copy of its
// data) when `related`, else under the context's append parent. Its priority follows the
// present element's for a related encyclopedia article, else 31, and 56 for news. The new
// element, 0 on failure.
std::int32_t ImportArticle(TDatabase& db, const TArticlePage& page, int kind, const std::string& title, bool related,
                           const TArticleContext& context);

// The whole import over the files: each recognised article is offered ("Import and
// close", "Import", "Preview", "Close", "Next", Cancel); a missing article offers a web
// search. The elements made, in order.
std::vector<std::int32_t> ImportArticleFiles(TDatabase& db, const std::vector<std::string>& files,
                                             const TArticleContext& context);

// The element window's command: the article files are chosen, imported, and the window
// shows the last unrelated article (or stays on its element).
void ImportWikipediaArticles(TElWind& w);

}  // namespace qv
