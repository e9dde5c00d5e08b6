// Encyclopedia and science-news articles from saved pages (encyclopedia_import.h).
#include "element_window/encyclopedia_import.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/articles.h"
#include "element_window/element_window.h"
#include "element_window/references.h"
#include "element_window/text_commands.h"
#include "exchange/article_cleanup.h"
#include "exchange/category_hook.h"
#include "exchange/web_import.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_choosing.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry_kinds.h"
#include "scheduling/priority_queue.h"
#include "scheduling/topic_intervals.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// Saved pages larger than this are refused, as pages fetched from the web are.
constexpr std::uintmax_t kMaxArticleBytes = 20ull << 20;

// The web search offered for a missing article (a UTF-8 text).
std::string SearchAddress(const std::string& text) {
  // Percent-encodes byte by byte, so a UTF-8 letter of two bytes becomes two escapes: a space
  // gives %20, and the bytes C3 A9 give %C3%A9 in the default C locale. The loop variable is
  // unsigned because isalnum must not be given a negative value.
  std::string query;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      query += static_cast<char>(c);
    } else {
      // Four chars hold the percent sign, two hex digits and the closing null.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      query += hex;
    }
  }
  return "https://www.google.com/search?q=" + query;
}

// The article's HTML: the cleaned body and the reference block after it.
std::string ArticleHtml(const TArticlePage& page, int kind, const std::string& title) {
  TReference r;
  r.Title = title;
  r.Date = FormatDateTime("mmm dd, yyyy - hh:mm", Now());
  r.Source = kind == ifNewScientist ? "New Scientist: " + NewsJournalReference(page.bodyHtml) : "Wikipedia";
  r.Link = page.address;
  // The reference block is turned into ASCII character references because ImportArticle widens the
  // whole string with Cp1252ToWide. Raw UTF-8 bytes would come out of that as several wrong
  // letters each.
  return CleanArticleHTML(page.bodyHtml, static_cast<TImportableFormat>(kind)) +
         "<br><FONT style=\"BACKGROUND-COLOR: #ffb0ff\" color=#d9006c size=2><EM>" +
         ReferenceBlock(WideToHtmlEntities(Utf8ToWide(ReferenceHtmlText(r, nullptr)))) + "</EM></FONT>";
}

}  // namespace

// The failures found here are thrown inside the function so that one handler reports them all. The
// page is filled step by step, so its fields mean something to the caller only after a true
// result.
bool ReadArticlePage(const std::string& file, TArticlePage& page) {
  try {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) throw std::runtime_error("The file cannot be read");
    // The size is tested before the file is read, so an oversized page is not loaded into memory.
    // A file of exactly 20,971,520 bytes still passes.
    if (size > kMaxArticleBytes) throw std::runtime_error("The file is larger than 20 MB");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("The file cannot be read");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    page.file = file;
    // The address has to be known before the document is parsed, since ReadWebDocument takes it as
    // an argument.
    page.address = SavedPageAddress(bytes);
    const TWebDocument doc = ReadWebDocument(bytes, page.address);
    page.title = doc.title;
    page.bodyHtml = doc.bodyHtml;
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot import document\r\n" + file, &e);
  }
  return false;
}

// Adds the element first, then fills its components, commits it, and last sets priority, A-factor,
// title and date, all of which need the element number. Exceptions end here as a report and a 0,
// so a caller looping over articles can go on with the next one.
std::int32_t ImportArticle(TDatabase& db, const TArticlePage& page, int kind, const std::string& title, bool related,
                           const TArticleContext& context) {
  try {
    const std::string html = ArticleHtml(page, kind, title);
    // The wish for a child is not enough: without a present element, or with one that no longer
    // exists, the article falls back to the append parent.
    const bool child = related && context.present != 0 && db.ElementExists(context.present);
    const double presentPriority = child ? GetPriority(context.present) : 0;
    const std::int32_t parent = child ? context.present : context.appendParent;
    const std::int32_t n = db.AddElement(CollectionOptions().currentCategory, parent, etTopic, 0);
    if (n == 0) throw std::runtime_error("No element was added");
    TComponentData data(db);
    // Releases the component data on each way out, the exceptions included.
    TDisposeOnExit dispose(data);
    // A child starts as a copy of the present element's components, so it keeps their layout; the
    // article text then replaces that of component 1.
    if (child) {
      db.CopyComponentData(context.present, n, false);
      data.LoadElement(n);
    }
    data.SetElementNumber(n);
    // The article is written into component 1, which must therefore be HTML. A new topic without
    // components, or a copy that starts with another type, is rebuilt with a single HTML
    // component, and the copied components are dropped.
    if (data.ComponentCount() == 0 || data.GetComponentType(1) != ctHTML) {
      // The reading template: one HTML component over the element.
      data.DisposeComponents();
      data.ResetParameters(true);
      data.NewComponent(1, ctHTML);
      PlaceComponentPercent(data, 1, 1, 2, 97, 93);
    }
    SetComponentText(data, 1, Cp1252ToWide(html));
    data.SetModified();
    data.Save(n);
    db.CommitElement(n, 0, false);
    double priority = 31;
    // News is tested first, so a news article gets 56 even when it becomes a child.
    if (kind == ifNewScientist) {
      priority = 56;
    } else if (child) {
      // Two separate declarators fix the order of the draws; inside one expression the language
      // would leave it open.
      const double r1 = RandomSource().RandomReal(), r2 = RandomSource().RandomReal();
      // With equal draws a present priority of 40 gives 0.55 * 40 + 1 = 23. The difference of the
      // draws moves this a little up or down, so that siblings imported together do not all share
      // one priority.
      priority = 0.55 * presentPriority + 1 + 0.5 * r1 - 0.5 * r2;
    }
    SetPriority(n, priority);
    // The length is that of the readable text, without tags but with the reference block, since
    // html already contains it.
    db.SetAFactor(n, AFactorFromTextLength(static_cast<std::int32_t>(HtmlToText(html).size())));
    db.SetTitleText(n, title.empty() ? std::u16string(u"Article") : Utf8ToWide(title));
    db.RescheduleElement(n, db.Today() + 1);
    return n;
  } catch (const std::exception& e) {
    ReportException("Cannot import article\r\n" + title, &e);
  }
  return 0;
}

// Takes the files one at a time through reading, recognition, the missing-article test, the user's
// choice and the import. Skipping a file leaves the others untouched, and elements already made
// are returned even when the run ends early.
std::vector<std::int32_t> ImportArticleFiles(TDatabase& db, const std::vector<std::string>& files,
                                             const TArticleContext& context) {
  std::vector<std::int32_t> created;
  bool found = false;
  for (const std::string& file : files) {
    TArticlePage page;
    if (!ReadArticlePage(file, page)) continue;
    TImportableFormat kind = ifWiki;
    bool offline = false;
    if (!RecogniseArticle(page.address, page.title, kind, offline)) {
      // Being offline ends the whole run, not just this file, and returns before the closing
      // notice about finding no articles.
      if (offline) {
        ReportError("Cannot import articles while offline");
        return created;
      }
      continue;
    }
    // Set before the missing-article test, so a page that was recognised but has no article yet
    // does not bring up the closing notice.
    found = true;
    const std::string title = CleanArticleTitle(page.title);
    if (kind == ifWiki && IsMissingArticle(HtmlToTextUtf8(page.bodyHtml), title)) {
      const std::string missing = TitleFromArticleAddress(page.address);
      if (AskYesNoCancel("The article does not exist yet\r\nTitle: \"" + missing +
                         "\"\r\nDo you want to search with Google?") == idYes)
        Desktop().OpenAddress(SearchAddress(missing + " Wikipedia"));
      continue;
    }
    const std::vector<TChoice> choices = {{'I', "&Import and close"}, {'L', "Im&port"}, {'P', "Pre&view"},
                                          {'X', "&Close"},            {'N', "&Next"},    {'C', "Cancel"}};
    char choice = 0;
    // Preview opens the file and asks again; any other answer leaves the loop.
    for (;;) {
      choice = Choices(title, choices);
      if (choice != 'P') break;
      Desktop().OpenDocument(file);
    }
    // Cancel, or no choice at all, stops the remaining files; what was imported so far is still
    // returned.
    if (choice == 0 || choice == 'C') break;
    if (choice != 'I' && choice != 'L') continue;
    bool related = IsRelatedArticle(context.referenceText, title, page.bodyHtml) && context.present != 0;
    if (related) {
      const int answer = AskYesNoCancel("Add article as the child of the present element?\r\nArticle: " + title +
                                        "\r\nElement: " + context.caption);
      // Cancel here skips this article alone, unlike Cancel in the choice above. Answering no
      // still imports it, under the append parent.
      if (answer == idCancel) continue;
      related = answer == idYes;
    }
    // Each article comes in one store operation.
    TStoreOperation operation;
    // A failed import returns 0 and is left out of the list, so the caller can use each number in
    // it as an element.
    if (const std::int32_t n = ImportArticle(db, page, kind, title, related, context)) created.push_back(n);
  }
  if (!found)
    MessageBoxes().MsgDialogInformation("No Wikipedia articles found!\r\nSave Wikipedia articles as web pages first\r\n"
                                        "See: " +
                                        std::string(kEncyclopediaSite));
  return created;
}

// Gathers the context from the window before the files are chosen, imports, then brings the window
// up to date. It does nothing without an open collection or full access.
void ImportWikipediaArticles(TElWind& w) {
  TDatabase& db = w.Database();
  if (!db.CollectionOpen() || AccessMode() != amFull) return;
  TArticleContext context;
  context.present = w.DisplayedElement();
  context.caption = WideToUtf8(w.Caption());
  context.appendParent = CurrentCategoryHook(db);
  if (context.present != 0) {
    // A selection narrows what counts as related; without one the element's whole article text is
    // compared.
    context.referenceText = Trim(WideToUtf8(GetSelectedText(w)));
    if (context.referenceText.empty()) context.referenceText = GetArticleText(w);
    // Saved before the import, because a child copies the present element's data from the
    // collection and not from the window.
    w.SaveElement();
  }
  if (context.referenceText.empty()) context.referenceText = context.caption;
  std::vector<std::string> files;
  GetFileFromBrowser(CollectionOptions().pathHTML, "*.htm", fkText, &files, true, true);
  if (files.empty()) return;
  const std::vector<std::int32_t> created = ImportArticleFiles(db, files, context);
  if (created.empty()) return;
  // The last element made decides what is shown. If it lies under the present element, the window
  // stays and refreshes; otherwise it moves there. The test against 0 keeps a parentless element
  // from passing as a child when nothing is displayed.
  if (db.GetParent(created.back()) == context.present && context.present != 0)
    w.RefreshElement();
  else
    w.GoToElement(created.back());
}

}  // namespace qv
