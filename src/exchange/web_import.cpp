// The web page import (see web_import.h).
#include "exchange/web_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "exchange/category_hook.h"
#include "exchange/hyperlinks.h"
#include "foundation/code_filters.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/html_text.h"
#include "foundation/image_files.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/rich_members.h"
#include "foundation/store_journal.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxImages = 1000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Attribute(std::string_view tag, std::string_view name) {
  std::string value;
  HtmlTagAttribute(tag, name, value);
  return value;
}

std::string Decoded(const std::string& text) { return HtmlToText(text); }

std::string Now(std::string_view format) { return FormatDateTime(format, qv::Now()); }

std::string Link(const std::string& address) { return "<a href=\"" + address + "\">" + address + "</a>"; }

std::string FileUrlPath(const std::string& address) {
  if (UpperCase(address.substr(0, 8)) != "FILE:///") return {};
  return address.substr(7);
}

// The file a local page's address names, taken only from the page's own folder or below
// it (symbolic links followed): "" for an address of a page on the web or a file
// elsewhere, and, when it must exist, for one that is missing.
std::string PageFolderFile(const TWebDocument& doc, const std::string& address, bool mustExist) {
  std::string local = FileUrlPath(address);
  const std::string page = FileUrlPath(doc.address);
  if (local.empty() || page.empty()) return {};
  std::error_code ec;
  local = fs::weakly_canonical(PercentDecode(local), ec).string();
  std::string folder = ParentDirectory(page);
  folder = folder.empty() || ec ? std::string() : fs::weakly_canonical(folder, ec).string();
  if (ec || folder.empty() || !IsSameOrAncestorPath(folder, local, false) || (mustExist && !FileFound(local)))
    return {};
  return local;
}

// The file of a local page's picture address (see PageFolderFile), "" when missing.
std::string PagePictureFile(const TWebDocument& doc, const std::string& address) {
  return PageFolderFile(doc, address, true);
}

// An address as the value of a double-quoted attribute.
std::string AttributeText(const std::string& address) {
  std::string text;
  for (const char c : address) text += c == '&' ? std::string("&amp;") : c == '"' ? std::string("&quot;") : std::string(1, c);
  return text;
}

// The links of a page's text as the element shows them: each address is taken from the
// page's address (its base), as the browser's copy of a page gives it, so that a link
// leads where it led on the page and not into the collection's folder. An in-page link
// ("#name") stays as it is; a link of a local page to a file outside the page's folder
// loses its address (its text stays), so that the text leads to no file elsewhere.
std::string ResolvePageLinks(const TWebDocument& doc, const std::string& html) {
  const std::string base = doc.base.empty() ? doc.address : doc.base;
  std::string out;
  std::size_t done = 0;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    ++at;
    std::size_t name = at;
    while (name < html.size() && std::isalpha(static_cast<unsigned char>(html[name]))) ++name;
    const std::string tagName = LowerCase(html.substr(at, name - at));
    if ((tagName != "a" && tagName != "area") || name >= html.size() || !(IsBlank(html[name]))) continue;
    const std::size_t close = html.find('>', name);
    const std::size_t end = close == std::string::npos ? html.size() : close;
    std::string tag = html.substr(name, end - name);
    std::string value;
    std::size_t from = 0, to = 0;
    if (HtmlTagAttribute(tag, "href", value, from, to)) {
      const std::string written = Decoded(value);
      std::string kept;
      if (!written.empty() && written[0] == '#') {
        kept = written;
      } else {
        const std::string address = ResolveAddress(base, written);
        const std::string scheme = LowerCase(address.substr(0, address.find(':') + 1));
        if (scheme != "file:") kept = address;
        else if (!PageFolderFile(doc, address.substr(0, address.find_first_of("?#")), false).empty()) kept = address;
      }
      tag.replace(from, to - from, kept.empty() ? std::string() : "href=\"" + AttributeText(kept) + "\"");
    }
    out += html.substr(done, name - done) + tag;
    done = at = end;
  }
  out += html.substr(done);
  return out;
}

// The pictures of a page's text as the element shows them: each picture's source is taken
// from the page's address. A picture on the web keeps its whole address; a local page's
// picture from the page's own folder is copied into the folder kept beside the element's
// HTML document, and the text points at the copy; any other source (a file outside the
// page's folder or missing, an address of another kind) is dropped, and so are "srcset"
// alternatives, so that the text leads to no file outside the collection. A picture whose
// source is among `shownApart` (it became a picture component of the element) leaves the
// text: the element shows it once, beside the text.
void KeepPagePictures(TDatabase& db, std::int32_t n, const TWebDocument& doc,
                      const std::set<std::string>& shownApart) {
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  if (!data.LoadElement(n) || data.ComponentCount() < 1 || data.GetComponentType(1) != ctHTML) return;
  TRegistry* texts = db.GetRegistry(rkText);
  const std::int32_t member = data.GetTextMember(1);
  std::string document;
  if (texts == nullptr || member <= 0 || MemberFile(db, *texts, member, 0, document) != 0) return;
  const std::string html = GetComponentHTML(data, 1);
  const std::string folder = HtmlFilesFolder(document);
  const std::string prefix = FileNameWithoutExtension(document) + "_files/";
  const std::string base = doc.base.empty() ? doc.address : doc.base;
  std::string out;
  std::size_t done = 0;
  std::size_t at = 0;
  int index = 0;
  while ((at = FindTextFrom(html, "<img", at)) != std::string::npos) {
    const std::size_t start = at;
    at += 4;
    if (at >= html.size() || !IsBlank(html[at])) continue;
    const std::size_t close = html.find('>', at);
    const std::size_t end = close == std::string::npos ? html.size() : close;
    std::string tag = html.substr(at, end - at);
    std::string value;
    std::size_t from = 0, to = 0;
    while (HtmlTagAttribute(tag, "srcset", value, from, to)) tag.erase(from, to - from);
    if (HtmlTagAttribute(tag, "src", value, from, to)) {
      const std::string address = ResolveAddress(base, Decoded(value));
      if (shownApart.count(address) != 0) {
        out += html.substr(done, start - done);
        done = at = close == std::string::npos ? html.size() : close + 1;
        continue;
      }
      const std::string scheme = LowerCase(address.substr(0, address.find(':') + 1));
      std::string kept;
      if (scheme == "http:" || scheme == "https:" || scheme == "data:") {
        kept = address;
      } else if (const std::string file = PagePictureFile(doc, address); !file.empty()) {
        std::string extension = ExtractExtension(file);
        if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
        const std::string name = FreeLocalImageName(folder, LocalImageName(address, ++index, extension), file);
        if (CreateDirectoryPath(folder) && CopyOneFile(file, JoinPath(folder, name)))
          kept = prefix + PercentEncode(name, "");
      }
      tag.replace(from, to - from, kept.empty() ? std::string() : "src=\"" + AttributeText(kept) + "\"");
    }
    out += html.substr(done, at - done) + tag;
    done = at = end;
  }
  out += html.substr(done);
  if (out != html) WriteHTMLToMember(db, *texts, out, member);
}

// Pictures of documents placed into one element's components.
class TPictureImport {
 public:
  TPictureImport(TWebImportRun& run, TComponentData& data) : run_(run), data_(data) {}

  // The picture's file in the collection's temp folder; "" when it could not be had.
  std::string Retrieve(const TWebDocument& doc, const TWebImage& image, int k) {
    std::string ext = AddressExtension(image.source);
    if (ext.empty() || ext.size() > 5) ext = "JPG";
    const std::string temp = run_.db.CollectionPath() + "/temp";
    CreateDirectoryPath(temp);
    std::string target = temp + "/ImageDownload-" + std::to_string(run_.displayed) + "-" + std::to_string(k) + "." +
                         LowerCase(ext);
    RemoveFile(target);
    if (!FileUrlPath(image.source).empty()) {
      // A page's own files only: a path outside the page's folder is not taken.
      const std::string local = PagePictureFile(doc, image.source);
      if (local.empty() || !CopyOneFile(local, target)) return {};
    } else if (run_.fetcher == nullptr || !run_.fetcher->FetchToFile(image.source, target) || !FileFound(target)) {
      return {};
    }
    if (FileSizeOf(target) == 0) {
      RemoveFile(target);
      return {};
    }
    DetectFileFormat(target);
    return target;
  }

  // Adds the file as an image component at the area's next grid cell; its member.
  std::int32_t AddImage(const std::string& file, const std::string& caption) {
    TRegistry* images = run_.db.GetRegistry(rkImage);
    if (images == nullptr) return 0;
    TQuietRegistries quiet;
    // The member is counted once, by the component that takes it.
    const std::int32_t member = AddObject(run_.db, *images, file, caption, true, 0);
    RemoveFile(file);
    const int c = data_.ComponentCount() + 1;
    if (member <= 0 || !data_.NewComponent(c, ctImage)) return 0;
    data_.SetImageMember(c, member);
    placed_.push_back(c);
    return member;
  }

  // Tiles the added pictures over the area (percent of the component area).
  void Tile(int left, int top, int width, int height) {
    const int n = static_cast<int>(placed_.size());
    if (n == 0) return;
    int columns = 1, rows = 1;
    TileGrid(static_cast<std::uint16_t>(n), columns, rows);
    for (int i = 0; i < n; ++i) {
      int l = 0, t = 0, w = 0, h = 0;
      TileCell(i + 1, columns, rows, left, top, width, height, l, t, w, h);
      PlaceComponentPercent(data_, placed_[static_cast<std::size_t>(i)], l, t, w, h);
    }
  }

  int Added() const { return static_cast<int>(placed_.size()); }

 private:
  TWebImportRun& run_;
  TComponentData& data_;
  std::vector<int> placed_;
};

std::int32_t NewTopic(TDatabase& db, std::int32_t parent) {
  const std::int32_t n = db.AddElement(CollectionOptions().currentCategory, parent, etTopic, 0);
  if (n == 0) throw std::runtime_error("No element was added");
  if (TQueue* pending = db.PendingQueue()) pending->AddElement(n, false);
  return n;
}

// Titles the element with a UTF-8 text on one line, every letter kept.
void SetTitle(TDatabase& db, std::int32_t n, const std::string& utf8) {
  if (!utf8.empty()) db.SetTitleText(n, OneLineWideText(Utf8ToWide(utf8)));
}

// A UTF-8 name (a page's title) for the 8-bit HTML the import writes: the letters beyond
// ASCII as character references.
std::string NameHtml(const std::string& utf8) { return WideToHtmlEntities(Utf8ToWide(utf8)); }

void Tomorrow(TDatabase& db, std::int32_t n) { db.RescheduleElement(n, db.Today() + 1); }

// The element's component data with component 1 an HTML component holding the text.
void WriteHtmlComponent(TComponentData& data, const std::string& html, int widthPercent) {
  if (data.ComponentCount() == 0 || data.GetComponentType(1) != ctHTML) {
    data.DisposeComponents();
    data.NewComponent(1, ctHTML);
  }
  PlaceComponentPercent(data, 1, 1, 2, widthPercent, 93);
  SetComponentText(data, 1, Cp1252ToWide(html));
}

// The pictures of one document into the element; with `text` the page text stays in
// component 1 at the left fifth, else component 1 holds the caption list. Returns the
// sources of the pictures added.
std::set<std::string> ImportPagePictures(TWebImportRun& run, std::int32_t n, const TWebDocument& doc, bool text) {
  TComponentData data(run.db);
  TDisposeOnExit dispose(data);
  data.LoadElement(n);
  data.SetElementNumber(n);
  TPictureImport pictures(run, data);
  const std::size_t count = doc.images.size();
  std::string caption = "<b>Date</b>: <font size=\"2\">" + Now("mmm dd, yyyy, ddd, hh:nn") + "</font><p>" +
                        "<b>Source</b>: <font size=\"1\">" + Link(doc.address) + "</font><p>";
  if (count > 1) caption += "Pictures: <ol>";
  std::string firstCaption;
  std::set<std::string> added;
  bool lastFound = false;
  for (std::size_t k = 0; k < count; ++k) {
    const TWebImage& image = doc.images[k];
    const std::string name = PictureCaption(image);
    if (name.empty()) continue;
    const std::string file = pictures.Retrieve(doc, image, static_cast<int>(k));
    lastFound = !file.empty();
    if (file.empty()) {
      caption += "<li>File could not be retrieved: " + image.source;
      continue;
    }
    if (count > 1) caption += "<li>";
    caption += "<b>Name</b>: " + name + "<br>" + "<b>Size</b>: " + FormatByteSize(FileSizeOf(file));
    if (pictures.AddImage(file, name) > 0) added.insert(image.source);
    if (firstCaption.empty()) firstCaption = name;
  }
  if (count > 1) caption += "</ol>";
  // Component 1 (made by AddWebElement) holds the caption list when the page's text
  // was not imported or the last picture could not be had.
  if (!text || !lastFound)
    SetComponentText(data, 1, Cp1252ToWide(text ? GetComponentHTML(data, 1) + "<p>" + caption : caption));
  // The page keeps the left fifth; the pictures share the rest.
  if (data.ComponentCount() >= 1) PlaceComponentPercent(data, 1, 1, 2, 19, 93);
  pictures.Tile(21, 2, 78, 93);
  data.SetModified();
  data.Save(n);
  SetTitle(run.db, n, !doc.title.empty() ? doc.title : Cp1252ToUtf8(firstCaption));
  return added;
}

void ImportLinks(TWebImportRun& run, const std::vector<TWebDocument>& docs) {
  const bool live = run.mode == wmLiveLinks;
  for (const TWebDocument& doc : docs) {
    try {
      // Each element comes in one store operation.
      TStoreOperation operation;
      const std::int32_t n = AddWebElement(run.db, run.group, live ? LiveLinkHtml(doc) : LinkHtml(doc));
      if (n == 0) continue;
      if (live) {
        TComponentData data(run.db);
        TDisposeOnExit dispose(data);
        if (data.LoadElement(n)) {
          data.SetReadOnly(1, true);
          data.SetModified();
          data.Save(n);
        }
      }
      SetTitle(run.db, n, (live ? "Live: " : "Link: ") + WebLinkName(doc));
      run.created.push_back(n);
    } catch (const std::exception& e) {
      ReportException("Error importing a link\r\n" + WebListLine(doc), &e);
    }
  }
}

void ImportLinkPage(TWebImportRun& run, const std::vector<TWebDocument>& docs) {
  if (docs.empty()) return;
  const std::string name = docs.front().title;
  std::string html = "Quelvaron Link List: <b>" + NameHtml(name) + "</b><br>" + "<small>(imported: " +
                     Now("mmm dd, yyyy, hh:nn") + ")</small><ol>";
  for (const TWebDocument& doc : docs) html += "<li>" + NameHtml(doc.title) + ":<br>" + Link(doc.address) + "</li>\r\n";
  html += "\r\n</ol>";
  // The list goes where new articles go: under the current category's hook.
  TStoreOperation operation;
  const std::int32_t n = AddWebElement(run.db, CurrentCategoryHook(run.db), html);
  if (n == 0) return;
  SetTitle(run.db, n, "Link list: " + name);
  run.created.push_back(n);
}

void ImportPages(TWebImportRun& run, const std::vector<TWebDocument>& docs) {
  const bool text = run.mode != wmImagesOnly;
  const bool pictures = run.mode != wmPages;
  for (const TWebDocument& doc : docs) {
    try {
      if (!text && doc.images.empty()) continue;
      std::string html;
      if (text) {
        if (FindTextFrom(doc.bodyHtml, "<FRAME") != std::string::npos) {
          html = HtmlToText(doc.bodyHtml);
          MessageBoxes().MsgDialogInformation(
              "Frameset articles are best imported manually\r\nYou can also import a single frame by first "
              "clicking on it\r\nArticle: \"" + doc.title + "\"");
          if (html.empty()) continue;
          html = WideToCp1252(EscapeHtmlText(Cp1252ToWide(html)));
        } else {
          // The page's scripts, frames, buttons and comments never reach the element; its
          // links lead where they led on the page.
          html = ResolvePageLinks(doc, FilterHTMLCode(doc.bodyHtml, THtmlFilterOptions{"BYISC"}));
        }
      }
      // Each page, with its pictures, comes in one store operation.
      TStoreOperation operation;
      const std::int32_t n = AddWebElement(run.db, run.group, html);
      if (n == 0) continue;
      SetTitle(run.db, n, doc.title);
      // The pictures that become picture components show beside the text, not in it too.
      std::set<std::string> shownApart;
      if (pictures) shownApart = ImportPagePictures(run, n, doc, text);
      if (text) KeepPagePictures(run.db, n, doc, shownApart);
      run.created.push_back(n);
    } catch (const std::exception& e) {
      ReportException("Error importing web document\r\n" + WebListLine(doc), &e);
    }
  }
}

void ImportPicturePage(TWebImportRun& run, const std::vector<TWebDocument>& docs) {
  const bool intoDisplayed = run.intoDisplayed && run.displayed > 0;
  const double x = intoDisplayed ? 0.5 : 0.6;
  // The element and its pictures: one store operation.
  TStoreOperation operation;
  std::int32_t n = intoDisplayed ? run.displayed : AddWebElement(run.db, run.group, std::string());
  if (n == 0) return;
  TComponentData data(run.db);
  TDisposeOnExit dispose(data);
  data.LoadElement(n);
  data.SetElementNumber(n);
  const int existing = data.ComponentCount();
  DownScale(data, x);
  TPictureImport pictures(run, data);
  std::string html;
  if (!intoDisplayed)
    html = "<b>Picture import<p>Date</b>: <font size=\"2\">" + Now("mmm dd, yyyy, ddd, hh:nn") + "</font><p>" + "<ol>";
  std::uint64_t total = 0;
  for (const TWebDocument& doc : docs) {
    if (doc.images.empty()) continue;
    html += "<li><b>Document</b>:" + Link(doc.address) + "<ul>";
    for (std::size_t k = 0; k < doc.images.size(); ++k) {
      const TWebImage& image = doc.images[k];
      const std::string name = PictureCaption(image);
      const std::string file = pictures.Retrieve(doc, image, static_cast<int>(k));
      const std::uint64_t size = file.empty() ? 0 : FileSizeOf(file);
      total += size;
      if (!intoDisplayed) html += "<li><b>Image</b>: " + name + "<br>" + "<b>Size</b>: " + FormatByteSize(size) + "</li>";
      if (!file.empty()) pictures.AddImage(file, name);
    }
    if (!intoDisplayed) html += "</ul></li>";
  }
  const int left = static_cast<int>((1 - x) * 100) + 1;
  pictures.Tile(left, 2, 98 - left, 93);
  html += "</ol><p><b>Total size:</b> " + FormatByteSize(total);
  if (!intoDisplayed && existing >= 1) {
    SetComponentText(data, 1, Cp1252ToWide(html));
    SetTitle(run.db, n, Cp1252ToUtf8(GetComponentPlainText(data, 1)));
  }
  data.SetModified();
  data.Save(n);
  if (!intoDisplayed) run.created.push_back(n);
}

}  // namespace

TWebDocument ReadWebDocument(std::string_view bytes, const std::string& address) {
  TWebDocument doc;
  doc.address = address;
  std::u16string wide;
  std::string text = DecodeUtf8(bytes, wide) ? WideToHtmlEntities(wide) : WideToHtmlEntities(Cp1252ToWide(bytes));
  std::string base = address;
  if (const std::size_t b = FindTextFrom(text, "<base"); b != std::string::npos) {
    const std::size_t close = text.find('>', b);
    const std::string href = Attribute(std::string_view(text).substr(b + 5, close == std::string::npos ? std::string::npos : close - b - 5), "href");
    if (!href.empty()) base = ResolveAddress(address, href);
  }
  doc.base = base;
  doc.title = WideToUtf8(HtmlPageTitle(text));
  std::size_t from = FindTextFrom(text, "<body");
  std::size_t to = from == std::string::npos ? std::string::npos : FindTextFrom(text, "</body", from);
  if (from == std::string::npos) {
    doc.bodyHtml = text;
  } else {
    const std::size_t end = to == std::string::npos ? text.size() : std::min(text.size(), text.find('>', to) + 1);
    doc.bodyHtml = text.substr(from, end - from);
  }
  std::size_t at = 0;
  while (doc.images.size() < kMaxImages && (at = FindTextFrom(doc.bodyHtml, "<img", at)) != std::string::npos) {
    at += 4;
    if (at >= doc.bodyHtml.size() || !IsBlank(doc.bodyHtml[at])) continue;
    const std::size_t close = doc.bodyHtml.find('>', at);
    const std::string_view tag =
        std::string_view(doc.bodyHtml).substr(at, close == std::string::npos ? std::string::npos : close - at);
    const std::string src = Attribute(tag, "src");
    if (src.empty()) continue;
    doc.images.push_back({ResolveAddress(base, Decoded(src)), Decoded(Attribute(tag, "alt")),
                          Decoded(Attribute(tag, "title"))});
  }
  return doc;
}

std::string ResolveAddress(const std::string& base, const std::string& relative) {
  std::string rel = relative;
  while (!rel.empty() && IsBlank(rel.front())) rel.erase(0, 1);
  while (!rel.empty() && IsBlank(rel.back())) rel.pop_back();
  const std::size_t colon = rel.find(':');
  const std::size_t slash = rel.find('/');
  if (colon != std::string::npos && colon > 0 && (slash == std::string::npos || colon < slash)) return rel;
  const std::size_t scheme = base.find("://");
  if (scheme == std::string::npos) return rel;
  if (rel.rfind("//", 0) == 0) return base.substr(0, scheme + 1) + rel;
  const std::size_t hostEnd = base.find('/', scheme + 3);
  const std::string origin = hostEnd == std::string::npos ? base : base.substr(0, hostEnd);
  std::string path = hostEnd == std::string::npos ? "/" : base.substr(hostEnd);
  const std::size_t cut = path.find_first_of("?#");
  const std::string query = cut == std::string::npos ? std::string() : path.substr(cut);
  if (cut != std::string::npos) path.erase(cut);
  if (rel.empty()) return origin + path + query;
  if (rel[0] == '#') return origin + path + (query.rfind('#', 0) == 0 || query.empty() ? "" : query.substr(0, query.find('#'))) + rel;
  if (rel[0] == '?') return origin + path + rel;
  std::string merged = rel[0] == '/' ? rel : path.substr(0, path.rfind('/') + 1) + rel;
  std::string tail;
  if (const std::size_t q = merged.find_first_of("?#"); q != std::string::npos) {
    tail = merged.substr(q);
    merged.erase(q);
  }
  std::vector<std::string> segments;
  std::size_t start = 1;
  while (start <= merged.size()) {
    std::size_t end = merged.find('/', start);
    if (end == std::string::npos) end = merged.size();
    const std::string segment = merged.substr(start, end - start);
    const bool last = end == merged.size();
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.push_back("");
    } else if (segment == ".") {
      if (last) segments.push_back("");
    } else {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += "/" + s;
  if (out.empty()) out = "/";
  return origin + out + tail;
}

std::string WebListLine(const TWebDocument& doc) {
  return WideToUtf8(ShortenString(Utf8ToWide(doc.title), 40)) + " (" + doc.address + ")";
}

std::string PictureCaption(const TWebImage& image) {
  if (!image.alt.empty()) return image.alt;
  if (!image.title.empty()) return image.title;
  std::string name = image.source.substr(0, image.source.find_first_of("?#"));
  name = name.substr(name.find_last_of('/') + 1);
  return name;
}

std::string WebLinkName(const TWebDocument& doc) { return (doc.title.empty() ? doc.address : doc.title) + ":"; }

std::string LinkHtml(const TWebDocument& doc) { return NameHtml(WebLinkName(doc)) + "<p>\r\n" + Link(doc.address); }

std::string LiveLinkHtml(const TWebDocument& doc) {
  return "<center><p><p>\r\nLoading a live web page: <br>\r\nName: " + NameHtml(WebLinkName(doc)) + "<br>\r\nAddress: " +
         Link(doc.address) + "\r\n</center>\r\n<script language=\"JavaScript\">\r\nwindow.onload=NewURL;\r\n" +
         "function NewURL() { window.location.href=\"" + doc.address + "\"; }\r\n</script>";
}

std::int32_t AddWebElement(TDatabase& db, std::int32_t parent, const std::string& html) {
  // Memorized at once with a first interval of one day: due tomorrow, its last repetition
  // today; the element never waits in the pending queue.
  const std::int32_t n = db.AddElement(CollectionOptions().currentCategory, parent, etTopic, 0);
  if (n == 0) throw std::runtime_error("No element was added");
  db.CommitElement(n, 1, false);
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  // The category that adding the element gave stays (it counts the element as a user).
  StartNewElementData(data, n);
  WriteHtmlComponent(data, html, 97);
  data.SetModified();
  data.Save(n);
  Tomorrow(db, n);
  return n;
}

std::vector<std::int32_t> RunWebImport(TWebImportRun& run, const std::vector<TWebDocument>& docs) {
  run.created.clear();
  if (run.mode == wmPageOfImages && run.intoDisplayed) {
    run.group = 1;
  } else {
    TStoreOperation operation;
    run.group = NewTopic(run.db, CurrentCategoryHook(run.db));
    run.db.DismissElement(run.group);
    run.db.SetTitleText(run.group, Cp1252ToWide("Web Import (" + Now("mmm dd, yyyy, ddd, hh:nn") + ")"));
    run.db.DismissElement(run.group);
  }
  switch (run.mode) {
    case wmLinks:
    case wmLiveLinks:
      ImportLinks(run, docs);
      break;
    case wmLinkPage:
      ImportLinkPage(run, docs);
      break;
    case wmPages:
    case wmPagesWithImages:
    case wmImagesOnly:
      ImportPages(run, docs);
      break;
    case wmPageOfImages:
      ImportPicturePage(run, docs);
      break;
    default:
      break;
  }
  return run.created;
}

}  // namespace qv
