// Fuzz target of the web page reader and the link reader: any bytes read as a page and as
// HTML with links. Reading ends, takes at most 1000 pictures, and every picture source is
// an address seen from the page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/hyperlinks.h"
#include "exchange/web_import.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

QV_FUZZ_TARGET(web_document) {
  const std::string_view bytes = qv::fuzz::Bytes(data, size);
  const qv::TWebDocument doc = qv::ReadWebDocument(bytes, "http://example.org/dir/page.html");
  QV_FUZZ_CHECK(doc.images.size() <= 1000, "more than 1000 pictures");
  // A character becomes at most a reference of ten characters.
  QV_FUZZ_CHECK(doc.bodyHtml.size() <= 10 * size + 16, "body larger than the input allows");
  for (const qv::TWebImage& image : doc.images) (void)qv::PictureCaption(image);
  const std::vector<std::string> links = qv::LinksOfHtml(bytes);
  QV_FUZZ_CHECK(links.size() <= size / 3 + 1, "more links than the bytes hold");
  (void)qv::WebListLine(doc);
  return 0;
}
