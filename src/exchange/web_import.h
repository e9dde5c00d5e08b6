// The web page import: pages fetched into the program (or saved HTML files) become
// elements as bare links, one list of links, whole pages, pages with their pictures,
// pictures only, one page of pictures, or live links. The pages are read here from their
// bytes: the title, the body and the pictures with their sources made absolute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TDatabase;

struct TWebImage {
  std::string source;  // absolute address (or file:// path)
  std::string alt;
  std::string title;
};

// One page as the import sees it. The title is UTF-8 with every letter of the page;
// the other texts are 8-bit, and characters beyond ASCII in the body are character
// references.
struct TWebDocument {
  std::string address;
  std::string title;  // UTF-8
  std::string bodyHtml;  // the body element with its tags
  std::vector<TWebImage> images;
  // The address the page's relative addresses are seen from (its "base" element's, else
  // its own; "" stands for the page's own).
  std::string base;
};

// Reads a page: UTF-8 when the bytes are valid UTF-8, else Windows-1252. Without a body
// element the whole page is the body. At most 1000 pictures are taken.
TWebDocument ReadWebDocument(std::string_view bytes, const std::string& address);
// The address of `relative` seen from the page at `base` (absolute addresses, "//host",
// "/path", "path", "?query" and "#fragment" forms; "." and ".." segments resolved).
std::string ResolveAddress(const std::string& base, const std::string& relative);
// The list line (UTF-8): the title shortened to 40 characters, " (", the address, ")".
std::string WebListLine(const TWebDocument& doc);
// The caption of a picture: its alternative text, else its title, else its file name.
std::string PictureCaption(const TWebImage& image);

// The import modes, in the order of the dialog's radio group.
enum TWebImportMode : int {
  wmLinks = 0,
  wmLinkPage = 1,
  wmPages = 2,
  wmPagesWithImages = 3,
  wmImagesOnly = 4,
  wmPageOfImages = 5,
  wmLiveLinks = 6,
};

// Fetches a picture into a file (replaced by tests and by the window's network fetcher).
class TWebFetcher {
 public:
  virtual ~TWebFetcher() = default;
  // True when the file holds the picture afterwards.
  virtual bool FetchToFile(const std::string& address, const std::string& file) = 0;
};

// The HTML of a plain link and of a live link, and the name both use (UTF-8; the HTML
// carries its letters beyond ASCII as character references).
std::string WebLinkName(const TWebDocument& doc);
std::string LinkHtml(const TWebDocument& doc);
std::string LiveLinkHtml(const TWebDocument& doc);

struct TWebImportRun {
  TDatabase& db;
  int mode = wmLinks;
  TWebFetcher* fetcher = nullptr;
  // The element shown in the element window (picture file names; mode 5 answered Yes).
  std::int32_t displayed = 0;
  // Mode 5: true adds the pictures to the displayed element.
  bool intoDisplayed = false;
  std::int32_t group = 1;  // set by RunWebImport
  std::vector<std::int32_t> created{};
};

// A new topic under the parent holding the HTML in one HTML component (the reading
// template), memorized at once with its next repetition tomorrow; 0 on failure.
std::int32_t AddWebElement(TDatabase& db, std::int32_t parent, const std::string& html);

// Runs the import of the documents in the mode: makes the group topic "Web Import (...)"
// (not for mode 5 into the displayed element) and the elements of the mode. The
// elements made, in order.
std::vector<std::int32_t> RunWebImport(TWebImportRun& run, const std::vector<TWebDocument>& docs);

}  // namespace qv
