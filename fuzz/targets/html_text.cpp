// Fuzz target: the HTML-to-text conversion, the HTML filter with every option, the
// replacement outside tags, the peeling of stored HTML and the encyclopedia article
// clean-up on any bytes. Each must end, stay inside its input and never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_target.h"
#include "exchange/article_cleanup.h"
#include "foundation/code_filters.h"
#include "foundation/html_text.h"
#include "foundation/text_search.h"

QV_FUZZ_TARGET(html_text) {
  const std::string html(reinterpret_cast<const char*>(data), size);
  (void)qv::HtmlToText(html);
  (void)qv::HtmlToTextUtf8(html);
  (void)qv::FilterHTMLCode(html, qv::THtmlFilterOptions{"BYISCFTOPXE", true, true});
  (void)qv::FilterRTFCode(html, "TWBASHR");
  std::string peeled = html;
  (void)qv::PeelHtml(peeled);
  std::string result;
  (void)qv::HtmlReplaceInString(html, "a<b", "x&y", 0, result);
  (void)qv::TrimHtmlEdges(html);
  (void)qv::ExtractImgTag(html);
  (void)qv::CleanWikipediaArticleHTML(html);
  return 0;
}
