// The HTML export (see html_export.h).
#include "exchange/html_export.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/version.h"
#include "platform/ini_file.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/rich_members.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Writes a branch of a collection as linked HTML pages. RunHTMLExport clears what an earlier
// export left, then THtmlWriter starts at the root and works depth first: the root and the
// elements with children get pages of their own, while a childless element is only a block on its
// parent's page. A page comes from the built-in layout or from a template whose tags are replaced,
// and both use the same methods for navigation, blocks and contact data. Settings and output
// folder are held program-wide and must be set before a run.
constexpr const char* kSection = "HTML";
constexpr const char* kIntroPage = "http://www.quelvaron.org/introduction.htm";
constexpr const char* kMakerSite = "http://www.quelvaron.org";

// Reached through HtmlOutputFolder and SetHtmlOutputFolder. While it is empty, RunHTMLExport fills
// it with the collection's own html folder; a folder set before that is kept.
std::string& OutputFolderHeld() {
  static std::string folder;
  return folder;
}

std::string Num(long long v) { return std::to_string(v); }

// Both arguments go in as they are, so the text may hold markup of its own, as the small "top"
// link in WriteElementBlock does.
std::string Link(const std::string& href, const std::string& text) {
  return "<a href=\"" + href + "\">" + text + "</a>";
}

// The pages are UTF-8 whole and say so; a text the program keeps as a screen text (a
// setting typed in the dialog, the collection's name, a member's HTML file) comes in as
// UTF-8, or in the code page where it is not UTF-8.
constexpr const char* kCharsetLine = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";

std::string InUtf8(const std::string& text) { return WideToUtf8(Utf8ToWide(text)); }

// Names UTF-8 wherever the page's text names a character set ("charset=..."); false when
// it names none.
bool NameUtf8Charset(std::string& html) {
  bool named = false;
  std::size_t at = 0;
  while ((at = FindTextFrom(html, "charset=", at)) != std::string::npos) {
    at += 8;
    std::size_t from = at;
    // Steps over an opening quote so that only the name is replaced: charset="windows-1252"
    // becomes charset="utf-8" with its quotes kept, and an unquoted name works the same way.
    if (from < html.size() && (html[from] == '"' || html[from] == '\'')) ++from;
    std::size_t to = from;
    while (to < html.size() && (std::isalnum(static_cast<unsigned char>(html[to])) || html[to] == '-' || html[to] == '_'))
      ++to;
    // at still points in front of the new name. As "utf-8" holds no "charset=", the next search
    // moves on and the loop ends.
    html.replace(from, to - from, "utf-8");
    named = true;
  }
  return named;
}

// The settings with their texts in UTF-8 (the template's path is a path already).
THtmlExportSettings SettingsInUtf8(THtmlExportSettings s) {
  // s is a copy, so the shared settings keep their texts as typed.
  for (std::string* text : {&s.title, &s.author, &s.email, &s.website, &s.address, &s.download, &s.infoUrl, &s.price})
    *text = InUtf8(*text);
  return s;
}

// True when strtod uses up the whole text: "12" passes, while "12 USD" and an empty text do not.
// DownloadBlock shows a price only if it passes here.
bool ReadsAsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end != nullptr && *end == '\0' && end != text.c_str();
}

// One run of the export, or one single-element page.
class THtmlWriter {
 public:
  // The settings are copied here, so a later change to the shared ones does not reach a running
  // export. box may be null, as for a single-element page; steps are then counted without being
  // shown and cannot be cancelled.
  THtmlWriter(TDatabase& db, std::int32_t root, bool useTemplate, TProgressBox* box)
      : db_(db), root_(root), useTemplate_(useTemplate), box_(box), settings_(SettingsInUtf8(HtmlExportSettings())) {}

  // These two are set once a template line with #CONTENT# or #PAGES# has been met. RunHTMLExport
  // reads them after the run to decide on its warning.
  bool contentMet = false;
  bool pagesMet = false;

  // Called for the root and, from WriteChildren, for each child that has children. This makes the
  // writing recursive: a page's file stays open while the pages below it are written, so the depth
  // of the branch is also the number of files open at once.
  void WriteElementPage(std::int32_t n) {
    if (useTemplate_) WriteTemplatePage(n);
    else WriteIndexPage(n, std::string());
  }

  // The built-in page; with a file name a single-element page into that file.
  bool WriteIndexPage(std::int32_t n, const std::string& fileName) {
    // A single page counts no step and goes without navigation and children's blocks, as the pages
    // these would link to are not written.
    const bool single = !fileName.empty();
    if (!single && !CountPage()) return false;
    const std::string path = single ? fileName : PagePath(n);
    std::ofstream out;
    if (!OpenPage(out, path)) return false;
    const std::string title = Title(n);
    const std::string& collection = settings_.title;
    Line(out, "<html>");
    Line(out, "<head>");
    Line(out, kCharsetLine);
    Line(out, "<meta http-equiv=\"description\" content=\"Quelvaron Collection: " + collection + ", Page: " +
                  title + "\">");
    Line(out, "<meta http-equiv=\"keywords\" content=\"Quelvaron, " + collection + ", " + title + "\">");
    Line(out, "<meta name=\"GENERATOR\" content=\"" + GetVersionText() + "\">");
    std::string heading = collection + ": " + WideToUtf8(ShortenString(db_.GetTitleText(n), 30));
    Line(out, "<title>" + heading + " (Quelvaron collection)</title>");
    // The title tag is already written with the plain heading. From here on the variable serves
    // the visible heading, which may hold a link that would show as raw markup in a title.
    if (n == root_ || single)
      heading = collection + " (" + Link(kIntroPage, "Quelvaron collection") + ")";
    Line(out, "</head>");
    Line(out, "<body>");
    Line(out, "<p align=\"center\"><b><font size=\"5\">" + heading + " </font></b><br>(" +
                  Num(db_.GetDescendantCount(n)) + " elements)</p>");
    // The target of the "top" links that WriteElementBlock puts into the children's headings.
    Line(out, "<a name=\"TopOfPages\"> </a>");
    Line(out, "<b>Contents:</b>");
    if (!single) {
      WriteNavigation(out, n);
      Line(out, "");
    }
    // Mode 0 marks the page's own element. The count matters in mode 1 only, where it chooses
    // between an anchor and a page link.
    WriteElementBlock(out, n, db_.GetDescendantCount(n) + 1, true, 0);
    if (!single) WriteChildren(out, n);
    WriteFooter(out);
    Line(out, "</body>");
    Line(out, "</html>");
    return true;
  }

  // Reads the template afresh for each page and goes through it line by line. For a line with a
  // tag, the text before the tag is written, then the content the tag stands for, and at the end
  // the text after it; a line without tags passes unchanged.
  void WriteTemplatePage(std::int32_t n) {
    if (!CountPage()) return;
    const std::string& templ = settings_.templateFile;
    if (!FileFound(templ)) return;
    std::ifstream in(templ, std::ios::binary);
    std::ofstream out;
    // The template is checked before the page is opened, so one that cannot be read leaves no
    // empty page behind.
    if (!in || !OpenPage(out, PagePath(n))) return;
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The template becomes UTF-8 like the rest of the page: a character set it names is
    // named UTF-8, and one that names none gets the page's own line after its head tag.
    whole = InUtf8(whole);
    bool charsetDue = !NameUtf8Charset(whole);
    std::istringstream lines(whole);
    std::string line;
    while (std::getline(lines, line)) {
      // The file is read in binary, so a CRLF line still ends in a carriage return here; Line adds
      // its own.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (charsetDue) {
        if (const std::size_t head = FindTextFrom(line, "<head"); head != std::string::npos) {
          const std::size_t close = line.find('>', head);
          // After the five characters of "<head" there must be the closing bracket or a space
          // before attributes, so that "<header>" is not taken for the head tag. The part up to
          // the bracket is written with the charset line below it, and the rest of the line goes
          // on to the tag search.
          if (close != std::string::npos && (close == head + 5 || line[head + 5] == ' ')) {
            Line(out, line.substr(0, close + 1));
            Line(out, kCharsetLine);
            line.erase(0, close + 1);
            charsetDue = false;
          }
        }
      }
      // Tags are looked up in this upper-case copy and so match in any letter case, but the text
      // is cut from line at the same positions. UpperCase must therefore keep the length of the
      // text.
      const std::string upper = UpperCase(line);
      std::string rest = line;
      // For the line "A #Pages# B", before becomes "A " and rest becomes " B". Without the tag
      // both stay as they were.
      auto split = [&](const char* tag, std::string& before) {
        const std::size_t at = upper.find(tag);
        if (at == std::string::npos) return false;
        before = line.substr(0, at);
        rest = line.substr(at + std::char_traits<char>::length(tag));
        return true;
      };
      std::string before;
      if (split("#CONTENT#", before)) {
        Line(out, "<a name=\"TopOfPages\"> </a>");
        Line(out, before);
        WriteNavigation(out, n);
        contentMet = true;
      }
      if (split("#ELEMENT#", before)) {
        Line(out, before);
        WriteElementBlock(out, n, db_.GetDescendantCount(n) + 1, true, 0);
      }
      if (split("#PAGES#", before)) {
        Line(out, "<a name=\"TopOfPages\"> </a>");
        Line(out, before);
        WriteChildren(out, n);
        pagesMet = true;
      }
      if (split("#QUELVARON#", before)) {
        Line(out, before);
        WriteAbout(out);
      }
      if (split("#AUTHOR#", before)) {
        Line(out, before);
        WriteContact(out);
        Line(out, "<hr>");
        WriteErrorReport(out);
      }
      if (split("#DOWNLOAD#", before)) {
        Line(out, before);
        WriteDownload(out);
      }
      Line(out, rest);
    }
  }

 private:
  TDatabase& db_;
  std::int32_t root_;
  bool useTemplate_;
  TProgressBox* box_;
  const THtmlExportSettings settings_;
  // Steps done so far, measured against the total of descendants plus one given to the progress
  // box. Each element counts once: with its page if it has one, otherwise in WriteChildren.
  std::int64_t pages_ = 0;

  // The pages are opened in binary mode, so the CRLF written here comes out the same on every
  // platform.
  static void Line(std::ofstream& out, const std::string& text) { out << text << "\r\n"; }

  // The root's page is "index" and another element's is its number, such as "12.htm".
  // IsExportedFileName must recognise the names made here, or old pages would stay in the folder.
  std::string PageName(std::int32_t n) const { return n == root_ ? "index" : Num(n); }
  std::string PageFile(std::int32_t n) const { return PageName(n) + ".htm"; }
  std::string PagePath(std::int32_t n) const { return HtmlOutputFolder() + "/" + PageFile(n); }
  std::string Title(std::int32_t n) { return WideToUtf8(db_.GetTitleText(n)); }

  // One more finished step shown; false once the user cancelled.
  bool CountPage() {
    ++pages_;
    if (box_ == nullptr) return true;
    box_->ShowDone(pages_);
    return !box_->Break();
  }

  // Reports a failure itself, so the callers just leave the page out.
  static bool OpenPage(std::ofstream& out, const std::string& path) {
    out.open(path, std::ios::binary | std::ios::trunc);
    if (out) return true;
    ReportException("Error opening an HTML file\r\n" + path, "The file cannot be created");
    return false;
  }

  // Climbs from n to the top and looks for the root among its ancestors. The root does not count
  // as inside its own branch unless it is element 1, since the climb starts at the parent;
  // WriteAncestorPath therefore tests for the root separately.
  bool InBranch(std::int32_t n) {
    if (n <= 0) return false;
    if (root_ == 1) return true;
    for (std::int32_t a = n; a > 1;) {
      a = db_.GetParent(a);
      if (a == root_) return true;
    }
    return false;
  }

  // The next page in tree order inside the branch; 0 when none. The branch is one run of
  // the tree order, so the walk stops where it leaves the branch.
  std::int32_t NextPage(std::int32_t n) {
    const std::int32_t end = root_ == 1 ? 0 : db_.GetBranchEnd(root_);
    // Childless elements are passed over, as they have no page to link to.
    for (std::int32_t e = db_.GetNextElement(n); e > 0 && e != end; e = db_.GetNextElement(e))
      if (db_.HasChildren(e)) return InBranch(e) ? e : 0;
    return 0;
  }

  // Walks back through the tree order without an end mark: the nearest earlier element with
  // children decides, and the answer is 0 when it lies outside the branch.
  std::int32_t PreviousPage(std::int32_t n) {
    for (std::int32_t e = db_.GetPreviousElement(n); e > 0; e = db_.GetPreviousElement(e))
      if (db_.HasChildren(e)) return InBranch(e) ? e : 0;
    return 0;
  }

  // Called for pages other than the root's, whose siblings share a parent inside the export, so no
  // branch test is needed.
  std::int32_t SiblingPage(std::int32_t n, bool next) {
    for (std::int32_t s = next ? db_.GetNextSibling(n) : db_.GetPreviousSibling(n); s > 0;
         s = next ? db_.GetNextSibling(s) : db_.GetPreviousSibling(s))
      if (db_.HasChildren(s)) return s;
    return 0;
  }

  std::vector<std::int32_t> Children(std::int32_t n) {
    std::vector<std::int32_t> list;
    if (!db_.HasChildren(n)) return list;
    for (std::int32_t c = db_.GetFirstChild(n); c > 0; c = db_.GetNextSibling(c)) {
      list.push_back(c);
      // Puts an end to a sibling chain that loops back on itself, which would otherwise fill the
      // memory.
      if (list.size() > 10000000) break;
    }
    return list;
  }

  void WriteNavigation(std::ofstream& out, std::int32_t n) {
    Line(out, "<div align=\"center\">");
    Line(out, "<center>");
    Line(out, std::string("<table border=\"1\" cellpadding=\"5\" cellspacing=\"5\" width=\"100%\"") +
                  (useTemplate_ ? "" : " bgcolor=\"#FFCCFF\"") + ">");
    Line(out, "<tr>");
    Line(out, "<td width=\"100%\">");
    // On the root's page "Root" is plain text and the parent and sibling links are left out, as
    // they would lead out of the exported branch. "Next" keeps its place as plain text when no
    // page follows, while the other links disappear when they have no target.
    std::string links = n == root_ ? " Root" : " " + Link("index.htm", "Root");
    if (const std::int32_t next = NextPage(n)) links += " " + Link(PageFile(next), " - Next");
    else links += " - Next";
    if (n != root_) {
      if (const std::int32_t p = PreviousPage(n)) links += " - " + Link(PageFile(p), "Previous");
      links += " - " + Link(PageFile(db_.GetParent(n)), "Parent");
      if (const std::int32_t s = SiblingPage(n, true)) links += " - " + Link(PageFile(s), "Next sibling");
      if (const std::int32_t s = SiblingPage(n, false)) links += " - " + Link(PageFile(s), "Previous sibling");
    }
    Line(out, links);
    Line(out, "<font size=\"2\">");
    WriteAncestorPath(out, n);
    Line(out, "</font>");
    Line(out, "</td>");
    Line(out, "</tr>");
    Line(out, "</table>");
    Line(out, "</center>");
    Line(out, "</div>");
  }

  void WriteAncestorPath(std::ofstream& out, std::int32_t n) {
    // Holds n first and its ancestors after it, up to element 1. The limit of 100000 levels ends
    // the climb if the parents form a loop.
    std::vector<std::int32_t> chain{n};
    for (std::int32_t a = n; a > 1 && chain.size() < 100000;) {
      a = db_.GetParent(a);
      chain.push_back(a);
    }
    // From the topmost level that is the export root or inside the branch, down.
    std::size_t top = chain.size();
    // Searches from the far end, so the first hit is the highest level that was exported: with
    // root 5 and the chain 9, 5, 1, element 1 is refused and index 1 is found.
    for (std::size_t i = chain.size(); i-- > 0;)
      if (chain[i] == root_ || InBranch(chain[i])) {
        top = i;
        break;
      }
    if (top == chain.size()) return;
    int open = 0;
    // Goes down from that level to n, which is at index 0. Each level opens a list inside the
    // previous one, which indents the path step by step; open counts them for closing at the end.
    for (std::size_t i = top + 1; i-- > 0;) {
      const std::int32_t a = chain[i];
      Line(out, "<ul>");
      ++open;
      if (a == n) {
        Line(out, "<li>This page: " + Title(a) + "</li>");
        WriteChildrenList(out, n);
      } else {
        Line(out, "<li>" + Link(PageFile(a), Title(a)) + "</li>");
      }
    }
    while (open-- > 0) Line(out, "</ul>");
  }

  // A child with children links to its own page. A childless one links to an anchor on this same
  // page, named by its number, which WriteElementBlock sets in the child's heading.
  void WriteChildrenList(std::ofstream& out, std::int32_t n) {
    Line(out, "<ol>");
    for (std::int32_t c : Children(n)) {
      if (db_.HasChildren(c))
        Line(out, "<li>" + Link(PageFile(c), Title(c)) + " (" + Num(db_.GetDescendantCount(c)) + " elements)");
      else
        Line(out, "<li>" + Title(c) + " (see " + Link("#" + Num(c), "below)"));
    }
    Line(out, "</ol>");
  }

  // The children's blocks, each child's page written before the next child.
  void WriteChildren(std::ofstream& out, std::int32_t n) {
    bool first = true;
    for (std::int32_t c : Children(n)) {
      // A cancel stops before the next child. The callers still write the closing lines of their
      // pages, so pages already begun end properly.
      if (box_ != nullptr && box_->Cancelled()) return;
      const bool children = db_.HasChildren(c);
      // first stays true until a block has really been written, so children without components do
      // not use it up and the topmost block goes without a "top" link.
      if (WriteElementBlock(out, c, db_.GetDescendantCount(c) + 1, first, 1)) first = false;
      if (children) WriteElementPage(c);
      else CountPage();
    }
  }

  // Writes an element as a table with one row per component of its merged data. Mode 0 is the
  // page's own element with a subject row; mode 1 is a child with a heading above the table. False
  // means that there were no components and nothing was written. An exception leaves a line naming
  // the element and counts as written, so that one unreadable element does not end the export.
  bool WriteElementBlock(std::ofstream& out, std::int32_t n, std::int32_t count, bool firstBlock, int mode) {
    TComponentData own(db_), templ(db_), merged(db_);
    TDisposeOnExit a(own), b(templ), c(merged);
    try {
      db_.MergeComponentData(n, own, templ, merged);
      if (merged.ComponentCount() == 0) return false;
      const std::string title = useTemplate_ ? Title(n) : db_.DescribeElement(n);
      if (mode == 1) {
        std::string heading;
        // count includes the element itself. With 1 it is childless and its heading becomes the
        // anchor for the contents list; with 4 the heading links to its page and says "(3
        // elements)".
        if (count <= 1) {
          heading = "<b><a name=\"" + Num(n) + "\">" + title + "</a>";
        } else {
          heading = "<b>" + Link(PageFile(n), title) + "</b> <font size=\"2\">(" + Num(count - 1) +
                    " elements)</font>";
        }
        if (!firstBlock) heading += " (" + Link("#TopOfPages", "<font size=\"1\">top</font>") + "</b>)";
        Line(out, "<P align=\"center\">" + heading + "</P>");
      }
      Line(out, "<div align=\"center\">");
      Line(out, "<center>");
      if (mode == 0) {
        // The colours belong to the built-in layout; on template pages the tables leave them to
        // the template.
        Line(out, std::string("<table border=\"4\" cellpadding=\"5\" cellspacing=\"5\" width=\"100%\"") +
                      (useTemplate_ ? "" : " bgcolor=\"#FFFF00\" bordercolor=\"#FF0000\"") + ">");
        Line(out, "<tr>");
        Line(out, "<td>");
        Line(out, "<b>Subject: " + title + "</b><p>");
        Line(out, "</td>");
        Line(out, "</tr>");
      } else {
        Line(out, std::string("<table border=\"1\" cellpadding=\"5\" cellspacing=\"5\" width=\"100%\"") +
                      (useTemplate_ ? "" : " bgcolor=\"#99CCFF\"") + ">");
      }
      // Components are numbered from 1, so the last one is ComponentCount itself.
      for (int k = 1; k <= merged.ComponentCount(); ++k) {
        Line(out, "<tr>");
        if (mode == 0) Line(out, "<td bordercolor=\"#FFCC00\">");
        else if (merged.IsAnswerComponent(k)) Line(out, "<td bordercolor=\"#0066FF\" bgcolor=\"#D0E8FF\"> ");
        else Line(out, "<td bordercolor=\"#0066FF\">");
        WriteComponent(out, merged, k);
        Line(out, "</td>");
        Line(out, "</tr>");
      }
      Line(out, "</table>");
      Line(out, "</center>");
      Line(out, "</div>");
      Line(out, "<hr>");
      return true;
    } catch (const std::exception&) {
      Line(out, "Error exporting element #" + Num(n));
      return true;
    }
  }

  // Gives an empty text when there is no text registry or no text member. WriteComponent also
  // falls back on it for an HTML component whose file is not available.
  std::string ComponentText(TComponentData& data, int k) {
    TRegistry* texts = db_.GetRegistry(rkText);
    std::int32_t member = data.GetTextMember(k);
    std::string text = texts != nullptr && member > 0 ? WideToUtf8(texts->GetMemberText(member)) : std::string();
    const std::uint8_t mark = data.GetMCTMark(k);
    if (mark == kMctCorrect) text = "True: " + text;
    else if (mark == kMctWrong) text = "False: " + text;
    // Comes after the mark has been added, so a correct choice in an answer reads "Answer:", then
    // "True: " and its text.
    if (useTemplate_ && data.IsAnswerComponent(k)) text = "<b>Answer:</b><br>" + text;
    return text;
  }

  void WriteComponent(std::ofstream& out, TComponentData& data, int k) {
    // The bit 0x80 is masked off, so a component that has it set is written like one of the same
    // type without it.
    switch (data.GetComponentType(k) & 0x7F) {
      case ctText:
      case ctSpell:
      case ctRTF:
        Line(out, ComponentText(data, k));
        break;
      case ctHTML: {
        TRegistry* texts = db_.GetRegistry(rkText);
        const std::int32_t member = data.GetTextMember(k);
        std::string path;
        if (texts != nullptr && member > 0 && MemberFile(db_, *texts, member, 0, path) == 0) {
          // The lines go into a cell of the page: a whole document (an imported page, a
          // text edited in the element window) gives what its body holds, so that its
          // own html, head and body tags (a title, a base address, styles) never land
          // inside the page and govern it.
          std::istringstream in(HtmlBodyContent(InUtf8(ReadTextFile(path))));
          std::string line;
          while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Line(out, line);
          }
          // The pictures the text keeps in the folder beside its file ("<name>_files") go
          // beside the page under the same name, where the text's addresses look for them.
          if (HtmlFilesFolderFound(path) && !HtmlOutputFolder().empty()) {
            const std::string target = HtmlOutputFolder() + "/" + FileNameWithoutExtension(path) + "_files";
            // Copied only while the target is missing, so a text shown by several elements has its
            // pictures copied once in a run. With no output folder set, as can happen for a
            // single-element page, nothing is copied.
            if (!DirectoryFound(target)) CopyDirectoryTree(HtmlFilesFolder(path), target, false);
          }
        } else {
          Line(out, ComponentText(data, k));
        }
        break;
      }
      case ctImage:
        WriteImage(out, data, k);
        break;
      case ctSound:
        Line(out, "<font size=\"1\">(sound not included)</font>");
        break;
      case ctVideo:
        Line(out, "<font size=\"1\">(video not included)</font>");
        break;
      case ctScript:
        Line(out, "<font size=\"1\">(interactive Quelvaron scripts cannot be executed in HTML</font>");
        break;
      case ctBinary:
        Line(out, "<font size=\"1\">(binary Quelvaron executables cannot be exported to HTML</font>");
        break;
      case ctOLE:
        Line(out, "<font size=\"1\">(OLE components cannot be exported to HTML</font>");
        break;
      // Other types leave their cell empty.
      default:
        break;
    }
  }

  void WriteImage(std::ofstream& out, TComponentData& data, int k) {
    TRegistry* images = db_.GetRegistry(rkImage);
    std::int32_t member = data.GetImageMember(k);
    if (images == nullptr || member <= 0) return;
    std::int32_t shown = member;
    // Brought onto one line because it goes into the alt attribute of the image tag.
    const std::string text = WideToUtf8(OneLineWideText(images->GetMemberText(shown)));
    std::string path;
    // Without a file for the picture, its text stands in for it.
    if (MemberFile(db_, *images, member, 0, path) != 0) {
      Line(out, "Image: " + text);
      return;
    }
    // Named after the member, as in "37.png", so a picture used by many elements is copied once
    // and shared by their pages. The name also fits the pattern that ClearPreviousExport removes
    // before the next run.
    const std::string name = Num(member) + "." + ExtractExtension(path);
    const std::string target = HtmlOutputFolder() + "/" + name;
    if (!HtmlOutputFolder().empty() && !FileFound(target)) CopyOneFile(path, target);
    Line(out, "<img src=\"" + name + "\"alt=\"" + text + "\">");
  }

  std::string DownloadBlock() {
    // The notice needs both addresses empty; one of them is enough for the full text.
    if (settings_.download.empty() && settings_.infoUrl.empty()) return "No download URL currently available";
    const std::string link = Link(settings_.download, " " + settings_.download);
    // The price "12" gives " (Price=$12)", and a text that is not a number gives nothing. It
    // appears for status 1 and 2 and is left out for the free collections of the other values.
    const std::string price =
        ReadsAsNumber(settings_.price) ? " (Price=$" + settings_.price + ")" : std::string();
    std::string line;
    switch (settings_.status) {
      case 1:
        line = "You can <b>download</b> this shareware collection from " + link + "<br>" + price;
        break;
      case 2:
        line = "You can <b>order</b> this collection in Quelvaron format from " + link + "<br>" + price;
        break;
      default:
        line = "You can <b>download</b> this collection free from " + link + "<br>";
        break;
    }
    return line + "<br>For more <b>information</b> about this collection see:<br> " +
           Link(settings_.infoUrl, "About \"" + settings_.title + "\"");
  }

  void WriteAbout(std::ofstream& out) {
    Line(out, "<p><b>About using this material:</b></p>");
    Line(out, "<p>This material is best learned with " + Link(kIntroPage, "Quelvaron") +
                  ", which schedules every repetition at the moment you are about to forget.");
    Line(out, "Quelvaron is the world's leader in accelerated learning technologies");
    Line(out, Link(kMakerSite, kMakerSite));
    Line(out, "<p>");
  }
  void WriteDownload(std::ofstream& out) { Line(out, DownloadBlock()); }

  void WriteContact(std::ofstream& out) {
    Line(out, "<b>Contact data:</b></p>");
    // Each setting left empty drops its line, so no bare label or empty link appears.
    if (!settings_.author.empty()) Line(out, "<p><b>Author: " + settings_.author + "</b><br>");
    if (!settings_.email.empty()) Line(out, Link("mailto: " + settings_.email, settings_.email) + "<br>");
    if (!settings_.website.empty()) Line(out, Link("http://" + settings_.website, settings_.website) + "<br>");
    if (!settings_.address.empty()) Line(out, "Address: " + settings_.address + "<br>");
    // Taken when the page is written, so pages of a long export can show different times.
    Line(out, "date: " + FormatDateTime("ddddd tt", Now()) + "<br>");
    Line(out, "Page generated with:<br> " + GetVersionText());
  }

  void WriteErrorReport(std::ofstream& out) {
    if (settings_.email.empty()) return;
    Line(out, "<p><b>Error report:</b></p>");
    Line(out, "<p>Please report errors on this page to " +
                  Link("mailto: " + settings_.email, "this e-mail address") + " </p>");
    Line(out, "");
  }

  void WriteFooter(std::ofstream& out) {
    Line(out, "<div align=\"center\">");
    Line(out, "<center>");
    Line(out, std::string("<table border=\"2\" cellpadding=\"5\" cellspacing=\"5\" width=\"100%\"") +
                  (useTemplate_ ? "" : " bgcolor=\"#FFCC66\"") + ">");
    // Row 1 holds the general text and the download, row 2 the contact data and row 3 the error
    // report, whose cell stays empty when no e-mail address is set.
    for (int row = 1; row <= 3; ++row) {
      Line(out, "<tr>");
      Line(out, "<td width=\"100%\">");
      if (row == 1) {
        WriteAbout(out);
        WriteDownload(out);
      } else if (row == 2) {
        WriteContact(out);
      } else {
        WriteErrorReport(out);
      }
      Line(out, "</td>");
      Line(out, "</tr>");
    }
    Line(out, "</table>");
    Line(out, "</center>");
    Line(out, "</div>");
  }
};

}  // namespace

// One set of settings for the whole program, filled by LoadHtmlExportSettings. A writer takes its
// own copy, so changes have to be made before the export starts.
THtmlExportSettings& HtmlExportSettings() {
  static THtmlExportSettings settings;
  return settings;
}

// Without an ini file only the title is set, from the collection's name, and the other settings
// stay as they are.
void LoadHtmlExportSettings(TDatabase& db) {
  THtmlExportSettings& s = HtmlExportSettings();
  TIniFile* ini = db.CollectionIni();
  if (ini == nullptr) {
    s.title = db.CollectionName();
    return;
  }
  s.title = ini->ReadString(kSection, "Title", db.CollectionName());
  // For most texts the current value is the default, so a key that the file lacks leaves the
  // setting as it stands. Title, template use, price and status fall back on fixed values instead.
  s.author = ini->ReadString(kSection, "Author", s.author);
  s.email = ini->ReadString(kSection, "EMail", s.email);
  s.website = ini->ReadString(kSection, "Website", s.website);
  s.address = ini->ReadString(kSection, "Address", s.address);
  s.useTemplate = ini->ReadBool(kSection, "Use Template", false);
  s.templateFile = ini->ReadString(kSection, "Template", s.templateFile);
  s.download = ini->ReadString(kSection, "Download", s.download);
  s.infoUrl = ini->ReadString(kSection, "Info URL", s.infoUrl);
  s.price = ini->ReadString(kSection, "Price", "");
  // Cuts the number to the one byte that status holds: 258 would become 2.
  s.status = static_cast<std::uint8_t>(ini->ReadInteger(kSection, "Status", 0) & 0xFF);
}

// The keys must stay the same as in LoadHtmlExportSettings, or a saved value would not be found
// again.
void SaveHtmlExportSettings(TDatabase& db) {
  const THtmlExportSettings& s = HtmlExportSettings();
  TIniFile* ini = db.CollectionIni();
  if (ini == nullptr) return;
  ini->WriteString(kSection, "Title", s.title);
  ini->WriteString(kSection, "Author", s.author);
  ini->WriteString(kSection, "EMail", s.email);
  ini->WriteString(kSection, "Website", s.website);
  ini->WriteString(kSection, "Address", s.address);
  ini->WriteBool(kSection, "Use Template", s.useTemplate);
  ini->WriteString(kSection, "Template", s.templateFile);
  ini->WriteString(kSection, "Download", s.download);
  ini->WriteString(kSection, "Info URL", s.infoUrl);
  ini->WriteString(kSection, "Price", s.price);
  ini->WriteInteger(kSection, "Status", s.status);
}

std::string HtmlExportFolder(TDatabase& db) { return db.CollectionPath() + "/html"; }
const std::string& HtmlOutputFolder() { return OutputFolderHeld(); }
void SetHtmlOutputFolder(const std::string& folder) { OutputFolderHeld() = folder; }

std::string WithHttpPrefix(const std::string& address) {
  // An empty address stays empty, so that an unset field does not turn into a bare prefix.
  if (address.empty() || address.find("http://") != std::string::npos) return address;
  return "http://" + address;
}

namespace {

// True for the folders of pictures an export copies beside its pages: "<n>_files".
bool IsExportedFolderName(const std::string& name) {
  // 6 is the length of "_files". For "12_files" cut is 2 and the two digits are tested; a bare
  // "_files" gives 0 and is refused, as there is no number before it.
  const std::size_t cut = name.size() >= 6 ? name.size() - 6 : 0;
  if (cut == 0 || name.substr(cut) != "_files") return false;
  for (std::size_t i = 0; i < cut; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// True for the names an export writes into its folder: "index.htm", the pages "<n>.htm"
// and the image copies "<member>.<extension>".
bool IsExportedFileName(const std::string& name) {
  if (LowerCase(name) == "index.htm") return true;
  // Digits up to the first dot, something after it and no second dot: "12.htm" and "37.png" match,
  // while "notes.htm", "12." and "12.old.htm" do not.
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 >= name.size()) return false;
  for (std::size_t i = 0; i < dot; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return name.find('.', dot + 1) == std::string::npos;
}

// Makes the output folder ready for a new export: the files that an earlier export wrote
// there (pages, image copies, the template's companion folder, the HTML texts' picture
// folders) go, so that no page of an
// element since gone is left behind; whatever else the user keeps in the folder stays. A
// folder that is a link is replaced by a folder of its own, never followed.
void ClearPreviousExport(const std::string& folder, const std::string& companionName) {
  std::error_code ec;
  // remove takes away the link and leaves its target alone. The folder is then missing, so the
  // function returns and RunHTMLExport creates a real one.
  if (fs::is_symlink(fs::path(folder), ec)) fs::remove(fs::path(folder), ec);
  if (!DirectoryFound(folder)) return;
  for (const auto& entry : fs::directory_iterator(fs::path(folder), ec)) {
    const std::string name = entry.path().filename().string();
    // symlink_status does not follow links, so a link to a folder is not seen as a directory and
    // DeleteDirectoryTree is not called on it.
    const auto status = entry.symlink_status(ec);
    if (fs::is_directory(status)) {
      if ((!companionName.empty() && name == companionName) || IsExportedFolderName(name))
        DeleteDirectoryTree(entry.path().string(), false);
    } else if (IsExportedFileName(name)) {
      fs::remove(entry.path(), ec);
    }
  }
}

}  // namespace

// Returns false only when the user declines to go on without the template; a cancelled run still
// gives true. The order matters: the old files go first, then the folder is made, the template's
// companion folder is copied and the pages are written. Clearing any later would delete the fresh
// copies.
bool RunHTMLExport(TDatabase& db, std::int32_t root) {
  THtmlExportSettings& s = HtmlExportSettings();
  if (HtmlOutputFolder().empty()) SetHtmlOutputFolder(HtmlExportFolder(db));
  bool useTemplate = s.useTemplate;
  if (useTemplate && !FileFound(s.templateFile)) {
    const std::string shown = s.templateFile.empty() ? "none specified" : s.templateFile;
    if (MessageBoxes().MsgDialogYesNo("Template file does not exist\r\nFile: " + shown + "\r\nContinue?") != idYes)
      return false;
    // Going on uses the built-in layout for this run; the stored setting keeps its value.
    useTemplate = false;
  }
  const std::string folder = HtmlOutputFolder();
  ClearPreviousExport(folder, useTemplate ? FileNameWithoutExtension(s.templateFile) + "_files" : std::string());
  if (!CreateDirectoryPath(folder)) ReportError("Cannot create folder\r\n" + folder);
  TProgressBox box;
  box.Start("Exporting to HTML", db.GetDescendantCount(root) + 1);
  THtmlWriter writer(db, root, useTemplate, &box);
  if (useTemplate) {
    // For a template "plain.htm" this is the folder "plain_files" beside it. It is copied under
    // the same name, so that relative addresses in the template still work from the exported
    // pages.
    const std::string companion = RemoveExtension(s.templateFile) + "_files";
    if (DirectoryFound(companion))
      CopyDirectoryTree(companion, folder + "/" + FileNameWithoutExtension(s.templateFile) + "_files", false);
  }
  writer.WriteElementPage(root);
  box.Finish();
  // The flags cover the run as a whole: a tag met on one page is enough to keep the warning away.
  if (useTemplate && (!writer.contentMet || !writer.pagesMet))
    ReportWarning(
        "Warning! You need to insert the text #Content# and #Pages# in your template file\r\n"
        "These tags are needed to fill your template with collection data\r\n"
        "Other tags: #element#, #quelvaron#, #author#");
  // The root's page, the first one the run writes.
  OpenHtmlPage(folder + "/index.htm");
  return true;
}

void OpenHtmlPage(const std::string& page) {
  const int code = Desktop().OpenAddress("file://" + PercentEncode(page, "/"));
  // Follows the ShellExecute convention, where a result of 32 or less is an error code.
  if (code <= 32) ReportShellError(static_cast<unsigned char>(code), page);
}

// Makes the element the root of a writer of its own, without template or progress box. file must
// not be empty: WriteIndexPage would take that for a normal run and write "index.htm" and the
// children's pages into the output folder.
bool WriteSingleElementPage(TDatabase& db, std::int32_t element, const std::string& file) {
  THtmlWriter writer(db, element, false, nullptr);
  return writer.WriteIndexPage(element, file);
}

}  // namespace qv
