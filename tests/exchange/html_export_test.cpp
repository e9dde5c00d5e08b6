// The HTML export: which pages a branch gives, their navigation inside the branch, leaf
// blocks reached by their anchors, images copied beside the pages, the download text,
// templates with their tags, and pages whose tags are balanced.
#include "exchange/html_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "exchange_collection.h"
#include "foundation/cp1252.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Builds a small collection for each test, exports a branch or a single element as HTML, then
// reads the written files back and looks for exact fragments. Add records the number of each
// element it makes in n, and expected page names, links and anchors are made from those numbers.
// The export settings and the output folder are reached through global functions, so SetUp resets
// both before a test changes what it needs and starts the export. TagsBalance checks the nesting
// of a finished page.
class HtmlExportTest : public ::testing::Test {
 protected:
  test::TExchangeCollection c;
  // Bound to the database inside c, so it has to be declared after c: members are initialised in
  // the order of their declaration.
  TDatabase& db = c.db;
  // A title used twice keeps only the later number, and asking for an unknown title inserts 0, so
  // a misspelt title makes PageOf look for 0.htm.
  std::map<std::string, std::int32_t> n;  // element numbers by title

  // An empty text gives a topic with no components. Any other text gives an item whose component 1
  // is that text and whose component 2 is the fixed answer.
  std::int32_t Add(std::int32_t parent, const std::string& title, const std::u16string& text = u"") {
    const std::int32_t e = db.AddElement(0, parent, text.empty() ? etTopic : etItem, 0);
    db.SetTitleText(e, Cp1252ToWide(title));
    if (!text.empty()) {
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      data.SetElementNumber(e);
      data.NewComponent(1, ctText);
      data.SetTextMember(1, db.GetRegistry(rkText)->AddText(text), false);
      data.NewComponent(2, ctText);
      data.SetTextMember(2, db.GetRegistry(rkText)->AddText(u"the answer"), false);
      data.MakeAnswerComponent(2);
      data.Save(e);
    }
    n[title] = e;
    return e;
  }

  // Branch "Book" under the root beside "Outside"; "Chapter 1" has pages below it.
  void BuildTree() {
    // "Before" and "Outside", each with a leaf, stand on both sides of "Book", so a link that
    // wrongly left the branch would have somewhere to lead. The order of the Add calls is the
    // sibling order the navigation checks rely on.
    const std::int32_t before = Add(1, "Before");
    Add(before, "Before leaf", u"x");
    const std::int32_t book = Add(1, "Book");
    const std::int32_t ch1 = Add(book, "Chapter 1");
    Add(ch1, "Leaf A", u"What is A?");
    const std::int32_t sec = Add(ch1, "Section");
    Add(sec, "Leaf B", u"What is B?");
    // Lies between the two chapters but has no children and so no page: the next sibling of
    // "Chapter 1" is still "Chapter 2". The markup in its text shows whether texts are escaped.
    Add(book, "Loose leaf", u"Loose <b>text</b>");
    const std::int32_t ch2 = Add(book, "Chapter 2");
    Add(ch2, "Leaf C", u"What is C?");
    const std::int32_t outside = Add(1, "Outside");
    Add(outside, "Outside leaf", u"y");
  }

  std::string Page(const std::string& name) { return ReadTextFile(HtmlOutputFolder() + "/" + name); }
  // Works for pages below the branch root only; the root's own page is index.htm, whatever its
  // number.
  std::string PageOf(const std::string& title) { return Page(std::to_string(n[title]) + ".htm"); }
  std::string Link(std::int32_t e, const std::string& text) {
    return "<a href=\"" + std::to_string(e) + ".htm\">" + text + "</a>";
  }

  void SetUp() override {
    HtmlExportSettings() = THtmlExportSettings{};
    SetHtmlOutputFolder(HtmlExportFolder(db));
  }
};

// Every opened tag of the kinds the pages nest is closed in the right order.
bool TagsBalance(const std::string& page, std::string& why) {
  // Group 1 is the slash of a closing tag and group 2 the name. The word boundary keeps "p" from
  // matching a longer name such as "param"; tags not listed, such as li or a, are ignored.
  static const std::regex tag("<(/?)(html|head|body|table|tr|td|ul|ol|div|center|title|font|p)\\b[^>]*>",
                              std::regex::icase);
  std::vector<std::string> open;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
    // One case for all names, so that <TD> is closed by </td>.
    std::string name = UpperCase((*it)[2].str());
    if (name == "P") continue;  // paragraphs are left open, as HTML allows
    if ((*it)[1].str().empty()) {
      open.push_back(name);
    } else {
      // The last opened tag must be the one closed. For <table><tr></table> the stack holds TABLE,
      // TR, so the closing TABLE meets TR and fails. The empty test comes first because back()
      // needs an element.
      if (open.empty() || open.back() != name) {
        why = "unexpected </" + name + "> after " + (open.empty() ? "nothing" : open.back());
        return false;
      }
      open.pop_back();
    }
  }
  if (!open.empty()) why = "unclosed " + open.back();
  return open.empty();
}

TEST_F(HtmlExportTest, ABranchGivesOnePagePerElementWithChildrenAndLinksStayInside) {
  BuildTree();
  HtmlExportSettings().title = "My Book";
  ASSERT_TRUE(RunHTMLExport(db, n["Book"]));
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(HtmlOutputFolder())) files.insert(entry.path().filename());
  const std::set<std::string> expected = {"index.htm", std::to_string(n["Chapter 1"]) + ".htm",
                                          std::to_string(n["Section"]) + ".htm",
                                          std::to_string(n["Chapter 2"]) + ".htm"};
  // Equality of the sets also catches pages too many, such as one for a leaf or for "Outside".
  EXPECT_EQ(files, expected);
  // The desktop was asked to open the index.
  EXPECT_EQ(c.desktop.opened, std::vector<std::string>{"file://" + HtmlOutputFolder() + "/index.htm"});
  const std::string index = Page("index.htm");
  EXPECT_NE(index.find("<title>My Book: Book (Quelvaron collection)</title>"), std::string::npos);
  // Next follows the tree downwards: index, "Chapter 1", "Section", "Chapter 2". On the index,
  // Root is plain text and not a link.
  EXPECT_NE(index.find(" Root " + Link(n["Chapter 1"], " - Next")), std::string::npos);
  // The loose leaf is a block on the index, reached through its anchor.
  EXPECT_NE(index.find("<li>Loose leaf (see <a href=\"#" + std::to_string(n["Loose leaf"]) + "\">below)</a>"),
            std::string::npos);
  EXPECT_NE(index.find("<a name=\"" + std::to_string(n["Loose leaf"]) + "\">"), std::string::npos);
  // The HTML of a text goes out unescaped.
  EXPECT_NE(index.find("Loose <b>text</b>"), std::string::npos);
  // Chapter pages link in the branch only: no Previous from the first page below the root.
  const std::string ch1 = PageOf("Chapter 1");
  // "Previous sibling</a>" does not contain this text, so only the plain Previous link is ruled
  // out here.
  EXPECT_EQ(ch1.find("Previous</a>"), std::string::npos);
  EXPECT_NE(ch1.find("<a href=\"index.htm\">Parent</a>"), std::string::npos);
  EXPECT_NE(ch1.find(Link(n["Chapter 2"], "Next sibling")), std::string::npos);
  EXPECT_NE(ch1.find(Link(n["Section"], " - Next")), std::string::npos);
  // The last page has no Next: "Outside" lies beyond the branch.
  const std::string ch2 = PageOf("Chapter 2");
  EXPECT_NE(ch2.find(" - Next -"), std::string::npos) << ch2.substr(0, 2000);
  // Previous is the page before in tree order, the nested "Section", while Previous sibling stays
  // on the same level and gives "Chapter 1".
  EXPECT_NE(ch2.find(Link(n["Section"], "Previous")), std::string::npos);
  EXPECT_NE(ch2.find(Link(n["Chapter 1"], "Previous sibling")), std::string::npos);
  // The ancestor path starts at the branch root.
  const std::string sec = PageOf("Section");
  EXPECT_NE(sec.find("<li><a href=\"index.htm\">Book</a></li>"), std::string::npos);
  EXPECT_NE(sec.find("<li>This page: Section</li>"), std::string::npos);
  EXPECT_EQ(sec.find(">Before<"), std::string::npos);
  // The block of the first child with components has no link to the top, later ones do.
  const std::string ch1Blocks = ch1.substr(ch1.find("<P align"));
  // The search starts at the first block, so links higher on the page do not count. "Leaf A" is
  // the only child of "Chapter 1" with components, hence no block here may carry the link.
  EXPECT_EQ(ch1Blocks.find("#TopOfPages"), std::string::npos);
  for (const std::string& name : expected) {
    std::string why;
    EXPECT_TRUE(TagsBalance(Page(name), why)) << name << ": " << why;
  }
}

TEST_F(HtmlExportTest, ARootWithoutChildrenGivesOnlyTheIndexAndExportingAgainKeepsOnlyTheUsersFiles) {
  const std::int32_t lone = Add(1, "Lone", u"alone");
  const std::string folder = HtmlOutputFolder();
  CreateDirectoryPath(folder + "/notes");
  // What an earlier export left (a page and an image copy) goes; the user's files stay.
  for (const char* name : {"mine.txt", "notes/a.txt", "17.htm", "12.jpg", "2024.notes.txt"})
    WriteStringToTextFile(folder + "/" + name, "x");
  ASSERT_TRUE(RunHTMLExport(db, lone));
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files.insert(fs::relative(entry.path(), folder).string());
  // 17.htm and 12.jpg, a bare number with an extension, are removed. 2024.notes.txt also starts
  // with digits but has more before its extension, so it stays, as does the subfolder with its
  // file.
  EXPECT_EQ(files, (std::set<std::string>{"index.htm", "mine.txt", "notes", "notes/a.txt", "2024.notes.txt"}));
  const std::string index = Page("index.htm");
  EXPECT_NE(index.find("<ol>\r\n</ol>"), std::string::npos);
  EXPECT_NE(index.find("<b>Subject: "), std::string::npos);
  EXPECT_NE(index.find("About using this material"), std::string::npos);
}

TEST_F(HtmlExportTest, AnOutputFolderThatIsALinkIsReplacedAndWhatItPointsAtStays) {
  const std::int32_t lone = Add(1, "Lone", u"alone");
  const fs::path outside = fs::path(db.CollectionPath()).parent_path() / "outside";
  fs::create_directories(outside);
  // Named like an exported page, so a cleanup that followed the link would delete it.
  WriteStringToTextFile((outside / "5.htm").string(), "not ours");
  // The folder has to go first, as a symbolic link cannot be created over an existing path.
  fs::remove_all(HtmlOutputFolder());
  fs::create_directory_symlink(outside, HtmlOutputFolder());
  ASSERT_TRUE(RunHTMLExport(db, lone));
  EXPECT_FALSE(fs::is_symlink(HtmlOutputFolder()));
  EXPECT_TRUE(fs::exists(fs::path(HtmlOutputFolder()) / "index.htm"));
  EXPECT_EQ(ReadTextFile((outside / "5.htm").string()), "not ours");
  EXPECT_FALSE(fs::exists(outside / "index.htm"));
}

TEST_F(HtmlExportTest, DownloadTextFollowsStatusAndPrice) {
  struct {
    std::uint8_t status;
    const char* price;
    const char* expected;
    // Null where the case has no text that must be missing.
    const char* absent;
  } const cases[] = {
      {0, "10", "free from <a href=\"http://d\"> http://d</a><br><br>For more", "(Price="},
      {1, "12.5", "shareware collection from <a href=\"http://d\"> http://d</a><br> (Price=$12.5)", nullptr},
      {2, "ten", "order</b> this collection in Quelvaron format from <a href=\"http://d\"> http://d</a><br><br>", "(Price="},
  };
  const std::int32_t e = Add(1, "Priced", u"p");
  // The price shows only for status 1: with status 0 the "10" is left out, and with status 2 so is
  // "ten", which is not a number.
  for (const auto& k : cases) {
    HtmlExportSettings().status = k.status;
    HtmlExportSettings().price = k.price;
    HtmlExportSettings().download = WithHttpPrefix("d");
    HtmlExportSettings().infoUrl = "http://i";
    const std::string file = c.home.File("single.htm");
    ASSERT_TRUE(WriteSingleElementPage(db, e, file));
    const std::string page = ReadTextFile(file);
    // The cast prints the status as a number; a std::uint8_t would be streamed as a character.
    EXPECT_NE(page.find(k.expected), std::string::npos) << int(k.status);
    if (k.absent) { EXPECT_EQ(page.find(k.absent), std::string::npos) << int(k.status); }
    // Single pages have no navigation.
    EXPECT_EQ(page.find("Root"), std::string::npos);
  }
  HtmlExportSettings().download.clear();
  HtmlExportSettings().infoUrl.clear();
  const std::string file = c.home.File("none.htm");
  ASSERT_TRUE(WriteSingleElementPage(db, e, file));
  EXPECT_NE(ReadTextFile(file).find("No download URL currently available"), std::string::npos);
}

TEST_F(HtmlExportTest, TemplateTagsInAnyCaseAndTwoTagsOnOneLine) {
  BuildTree();
  const std::string dir = c.home.File("tpl");
  CreateDirectoryPath(dir + "/site_files");
  // The folder beside site.htm named site_files is expected in the output folder under the same
  // name.
  WriteStringToTextFile(dir + "/site_files/style.css", "body{}");
  WriteStringToTextFile(dir + "/site.htm",
                        "<html><body>\r\nA#content#B#pages#C\r\n<i>#Author#</i>\r\n</body></html>\r\n");
  HtmlExportSettings().useTemplate = true;
  HtmlExportSettings().templateFile = dir + "/site.htm";
  HtmlExportSettings().email = "me@example.org";
  ASSERT_TRUE(RunHTMLExport(db, n["Book"]));
  EXPECT_TRUE(c.boxes.Texts().empty()) << "both tags were met";
  EXPECT_TRUE(FileFound(HtmlOutputFolder() + "/site_files/style.css"));
  const std::string index = Page("index.htm");
  // The text before the second tag (the first tag with it) is written again; only what
  // follows the last tag is the remainder.
  EXPECT_NE(index.find("\r\nA#content#B\r\n"), std::string::npos);
  // In the line A#content#B#pages#C the last tag is #pages#, so the remainder is C alone.
  EXPECT_NE(index.find("\r\nC\r\n"), std::string::npos);
  EXPECT_NE(index.find("this e-mail address"), std::string::npos);
  EXPECT_NE(index.find("<b>Answer:</b><br>the answer"), std::string::npos);
  EXPECT_NE(PageOf("Chapter 1").find(">Leaf A</a>"), std::string::npos);

  // A template without the two tags is warned about; a missing template is asked about.
  WriteStringToTextFile(dir + "/site.htm", "<html><body>#element#</body></html>\r\n");
  ASSERT_TRUE(RunHTMLExport(db, n["Book"]));
  // The first export showed no box, so this count belongs to the second one, which still succeeds
  // despite the warning.
  ASSERT_EQ(c.boxes.Texts().size(), 1u);
  EXPECT_NE(c.boxes.LastText().find("#Content# and #Pages#"), std::string::npos);
  HtmlExportSettings().templateFile = dir + "/gone.htm";
  // The answer must be queued before the export asks; No makes the export return false.
  c.boxes.answers.push_back(idNo);
  EXPECT_FALSE(RunHTMLExport(db, n["Book"]));
  EXPECT_EQ(c.boxes.LastText(), "Template file does not exist\r\nFile: " + dir + "/gone.htm\r\nContinue?");
}

TEST_F(HtmlExportTest, ImagesAreCopiedUnderTheirMemberNumberAndMissingOnesNamed) {
  const std::int32_t e = Add(1, "Pictures");
  TRegistry& images = *db.GetRegistry(rkImage);
  const std::string source = c.home.File("map.bmp");
  WriteStringToTextFile(source, "BM000000");
  TQuietRegistries quiet;
  const std::int32_t member = ImportObject(db, images, source, "Map of Europe", true);
  ASSERT_GT(member, 0);
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(e);
    data.NewComponent(1, ctImage);
    data.SetImageMember(1, member);
    // Given no sound member; the page must still mention the component.
    data.NewComponent(2, ctSound);
    data.Save(e);
  }
  ASSERT_TRUE(RunHTMLExport(db, e));
  // The copy takes the member number and the extension of the source, not the name map.bmp. The
  // title given at import becomes the alt text.
  const std::string name = std::to_string(member) + ".bmp";
  EXPECT_TRUE(FileFound(HtmlOutputFolder() + "/" + name));
  const std::string index = Page("index.htm");
  EXPECT_NE(index.find("<img src=\"" + name + "\"alt=\"Map of Europe\">"), std::string::npos) << index;
  EXPECT_NE(index.find("(sound not included)"), std::string::npos);
}

}  // namespace
}  // namespace qv
