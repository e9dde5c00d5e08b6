// Fuzz target of the saved article pages the encyclopedia import reads: the address a
// page names, its recognition, its title and body clean-up and the related-article test.
// Reading ends, and a clean-up never makes a page larger than its filter allows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/article_cleanup.h"
#include "exchange/web_import.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

QV_FUZZ_TARGET(article_page) {
  const std::string_view bytes = qv::fuzz::Bytes(data, size);
  const std::string address = qv::SavedPageAddress(bytes);
  QV_FUZZ_CHECK(address.size() <= size, "an address longer than the page");
  const qv::TWebDocument doc = qv::ReadWebDocument(bytes, address);
  qv::TImportableFormat kind = qv::ifWiki;
  bool offline = false;
  (void)qv::RecogniseArticle(address, doc.title, kind, offline);
  const std::string title = qv::CleanArticleTitle(doc.title);
  QV_FUZZ_CHECK(title.size() <= doc.title.size(), "a cleaned title longer than the page title");
  (void)qv::IsMissingArticle(doc.bodyHtml, title);
  (void)qv::TitleFromArticleAddress(address);
  const std::string reference = qv::NewsJournalReference(doc.bodyHtml);
  QV_FUZZ_CHECK(reference.size() < 200, "a journal reference of 200 characters or more");
  (void)qv::CleanArticleHTML(doc.bodyHtml, qv::ifWiki);
  (void)qv::CleanArticleHTML(doc.bodyHtml, qv::ifNewScientist);
  (void)qv::IsRelatedArticle(title, doc.title, doc.bodyHtml);
  return 0;
}
