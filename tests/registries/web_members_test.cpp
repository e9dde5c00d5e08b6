// Text members shown in and saved from an HTML view (a view in memory here): loading by
// format, saving with and without markup, the "_files" references of a document that
// moves to another slot, and the registry window's position check.
#include "registries/web_members.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "collection/element_data_fixture.h"
#include "collection/filespace.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/strings.h"
#include "registries/member_files.h"
#include "registries/rich_members.h"

namespace qv {
namespace {

// The view keeps what it is given; the "document" the user edits is `document`.
class TMemoryWebView final : public TMemberWebView {
 public:
  std::string loadedFile;
  std::u16string body;
  std::string document;     // what DocumentToSave gives
  std::u16string plain;     // what PlainText gives
  bool unreadable = false;  // the document cannot be read
  bool modified = false;

  void Clear() override { Set({}, u""); }
  void LoadFile(const std::string& path) override { Set(path, u""); }
  void SetBody(const std::u16string& html) override { Set({}, html); }
  std::string DocumentToSave() override { return unreadable ? std::string() : document; }
  std::u16string PlainText() override { return unreadable ? std::u16string() : plain; }
  bool ReadFailed() const override { return unreadable; }
  bool Modified() override { return modified; }
  void SetModified(bool on) override { modified = on; }
  void SetEditing(bool) override {}
  void SetReadOnly(bool) override {}
  void SetDefaultFont(const TFont&) override {}

 private:
  void Set(const std::string& file, const std::u16string& html) {
    loadedFile = file;
    body = html;
    modified = false;
  }
};

class WebMembers : public test::ElementDataTest {
 protected:
  TRegistry& Texts() { return Registry(rkText); }
  std::string File(std::int32_t member) {
    std::string path;
    return MemberFile(db, Texts(), member, stSearch, path) == 0 ? path : std::string();
  }
  std::string Name(std::int32_t member) {
    std::int32_t m = member;
    return Texts().GetMemberShortText(m);
  }
  TMemoryWebView view;
};

TEST_F(WebMembers, MembersAreShownByTheirFormat) {
  const std::int32_t plain = Texts().AddText(u"1 < 2 & more");
  const std::int32_t page = Texts().AddText(u"a page");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>a <b>page</b></p>", page));
  const std::int32_t lost = Texts().AddText(u"lost page");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>lost</p>", lost));
  const std::string lostFile = File(lost);
  ASSERT_TRUE(RemoveFile(lostFile));

  std::int32_t m = plain;
  LoadHTMLToBrowser(db, Texts(), view, m);
  EXPECT_EQ(view.body, u"1 &lt; 2 &amp; more");  // a plain text's tags are text
  EXPECT_EQ(view.shownMember, plain);
  m = page;
  LoadHTMLToBrowser(db, Texts(), view, m);
  EXPECT_EQ(view.loadedFile, File(page));
  EXPECT_EQ(view.loadedSlot, Texts().GetFilespaceSlot(page));
  m = lost;
  boxes.shown.clear();
  LoadHTMLToBrowser(db, Texts(), view, m);
  EXPECT_EQ(view.body, u"lost page");
  EXPECT_EQ(view.loadedSlot, 0);
  EXPECT_EQ(boxes.LastText(), "HTML file not found!\r\nLoading plain text instead\r\n" + Texts().DescribeMember(lost) +
                                  "\r\nLost file: " + lostFile);
  m = 0;
  LoadHTMLToBrowser(db, Texts(), view, m);
  EXPECT_EQ(view.shownMember, 0);
  EXPECT_FALSE(view.modified);
}

// A page linked where it lies is shown from there; its edits are saved into the
// collection's own file for the member, and the page itself stays as it was.
TEST_F(WebMembers, ALinkedPageIsShownFromWhereItLiesAndSavedIntoTheCollection) {
  const std::string page = home.File("elsewhere/linked page.htm");
  std::filesystem::create_directories(home.File("elsewhere"));
  ASSERT_TRUE(WriteStringToTextFile(page, "<p>a linked page</p>"));
  const std::int32_t member = LinkExternalFile(db, Texts(), page);
  ASSERT_GT(member, 0);
  std::int32_t m = member;
  LoadHTMLToBrowser(db, Texts(), view, m);
  EXPECT_EQ(view.loadedFile, page);
  EXPECT_EQ(GetTextMemberHTML(db, member), "<p>a linked page</p>");
  view.document = "<p>a linked page, <b>edited</b></p>";
  view.plain = u"a linked page, edited";
  view.modified = true;
  ASSERT_TRUE(SaveWebText(db, Texts(), view, member, false));
  EXPECT_EQ(ReadTextFile(page), "<p>a linked page</p>");
  EXPECT_EQ(GetTextMemberHTML(db, member), "<p>a linked page, <b>edited</b></p>");
}

TEST_F(WebMembers, AnEditedViewIsSavedIntoItsMemberAndNamesIt) {
  // A plain text edited with markup becomes an HTML member; an HTML member edited down
  // to plain text becomes a UTF-8 text without a file.
  const std::int32_t note = Texts().AddText(u"a note");
  std::int32_t m = note;
  LoadHTMLToBrowser(db, Texts(), view, m);
  view.document = "<p>a <b>bold</b> note</p>";
  view.plain = u"a bold note";
  view.modified = true;
  ASSERT_TRUE(SaveWebText(db, Texts(), view, note, false));
  EXPECT_FALSE(view.modified);
  EXPECT_EQ(Texts().GetMemberFormat(note), mfHtml);
  EXPECT_EQ(ReadTextFile(File(note)), "<p>a <b>bold</b> note</p>");
  EXPECT_EQ(Name(note), "a bold note");

  m = note;
  LoadHTMLToBrowser(db, Texts(), view, m);
  const std::string file = File(note);
  view.document = "just words \xC3\xA9";
  view.plain = u"just words \u00e9";
  ASSERT_TRUE(SaveWebText(db, Texts(), view, note, false));
  EXPECT_EQ(Texts().GetMemberFormat(note), mfUtf8Text);
  EXPECT_EQ(Texts().GetFilespaceSlot(note), 0);
  EXPECT_FALSE(FileFound(file));
  std::int32_t n = note;
  EXPECT_EQ(Texts().GetMemberText(n), u"just words \u00e9");
}

TEST_F(WebMembers, ADocumentMovedToAnotherSlotKeepsItsPictures) {
  const std::int32_t page = Texts().AddText(u"pictures");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>x</p>", page));
  view.shownMember = page;
  view.loadedSlot = 45;  // the document came from slot 45's file
  view.document = "<img src=\"45_files/a.jpg\">";
  view.plain = u"pictures";
  ASSERT_TRUE(SaveWebToMember(db, Texts(), view, page));
  std::string moved = FileSpaceRelativePath(Texts().GetFilespaceSlot(page), 45) + "_files/";
  std::replace(moved.begin(), moved.end(), '\\', '/');
  EXPECT_EQ(ReadTextFile(File(page)), "<img src=\"" + moved + "a.jpg\">");
}

TEST_F(WebMembers, NothingIsSavedIntoAnotherMemberOrFromAnUnreadableDocument) {
  const std::int32_t shown = Texts().AddText(u"shown text");
  const std::int32_t other = Texts().AddText(u"other text");
  view.shownMember = other;
  view.document = "<p>edited</p>";
  view.plain = u"edited";
  view.modified = true;
  boxes.shown.clear();
  EXPECT_FALSE(SaveWebText(db, Texts(), view, shown, false));
  EXPECT_EQ(boxes.LastText(), "Position mismatch while saving texts in registry\r\nEdits aborted\r\nMember expected: " +
                                  Texts().DescribeMember(shown) + "\r\nMember found: " + Texts().DescribeMember(other));
  EXPECT_EQ(Name(shown), "shown text");
  EXPECT_EQ(Name(other), "other text");
  EXPECT_EQ(Texts().GetMemberFormat(other), Texts().GetMemberFormat(shown));
  // The lexicon window saves into the text its view shows.
  EXPECT_TRUE(SaveWebText(db, Texts(), view, 7, true));
  EXPECT_EQ(Name(other), "edited");
  // A document that cannot be read leaves the member as it was.
  view.unreadable = true;
  boxes.shown.clear();
  EXPECT_FALSE(SaveWebText(db, Texts(), view, other, false));
  EXPECT_EQ(Name(other), "edited");
  EXPECT_EQ(ReadTextFile(File(other)), "<p>edited</p>");
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
}

}  // namespace
}  // namespace qv
