// Component content: what the loaders put into the controls from the records and the
// registries, registry links and their user lists, and the files behind components.
#include <gtest/gtest.h>

#include <string>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "component_test_fixture.h"
#include "foundation/file_ops.h"
#include "registries/rich_members.h"

namespace qv::test {
namespace {

class ComponentContent : public ComponentWindowsTest {};

TEST_F(ComponentContent, LoadersTakeTheRecordValues) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    const int text = Put(d, ctText, {0, 0, 10, 10});
    d.SetTextMember(text, AddText("label"), false);
    d.SetAlignment(text, 2);  // centred, in the controls' code
    d.SetComponentColor(text, 0x123456);
    d.SetTransparent(text, true);
    const int shape = Put(d, ctRRect, {0, 0, 10, 10});
    d.SetShapeStyle(shape, 1);
    const int line = Put(d, ctDownLine, {0, 0, 10, 10});
    d.SetComponentColor(line, 0x0000FF);
    d.SetLineWidth(line, 3);
    d.SetLineStyle(line, 2);
    const int script = Put(d, ctScript, {0, 0, 10, 10});
    d.SetPlayButtonText(script, "Run me");
    d.SetHyperlink(Put(d, ctRect, {0, 0, 10, 10}), 1);
    Put(d, ctSound, {0, 0, 10, 10});  // a sound without a sound member
  });
  Show(e);
  EXPECT_EQ(Control(1).text, u"label");
  EXPECT_EQ(Control(1).alignment, 2);
  EXPECT_EQ(Control(1).color, 0x123456);
  EXPECT_TRUE(Control(1).transparent);
  EXPECT_EQ(Control(2).brushStyle, 1);
  EXPECT_EQ(Control(3).color, 0x0000FF);
  EXPECT_EQ(Control(3).penWidth, 3);
  EXPECT_EQ(Control(3).penStyle, 2);
  EXPECT_EQ(Control(4).text, u"Run me");
  EXPECT_EQ(Control(4).cursor, TComponentCursor::Rocket);
  EXPECT_EQ(Control(5).cursor, TComponentCursor::HandPoint);
  EXPECT_EQ(Control(1).cursor, TComponentCursor::Arrow);
  EXPECT_EQ(Control(6).cursor, TComponentCursor::NoEntry);
  EXPECT_EQ(host.modified, 0) << "loading changes nothing";
}

TEST_F(ComponentContent, LinkingMovesTheElementBetweenMembers) {
  std::int32_t first = 0;
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctText, {0, 0, 10, 10}), first = AddText("first"), false);
    d.SetTextMember(Put(d, ctText, {0, 0, 10, 10}), first, false);
  });
  Show(e);
  const std::int32_t second = AddText("second");
  windows.LinkRegistryMember(1, second, rkText);
  EXPECT_EQ(host.data.GetTextMember(1), second);
  EXPECT_EQ(Control(1).text, u"second");
  EXPECT_EQ(Control(2).text, u"first");
  EXPECT_EQ(host.modified, 4) << "a linked text is the element's own, not its template's";
  EXPECT_EQ(Uses(rkText, second), 1);
  EXPECT_EQ(Uses(rkText, first), 1) << "component 2 still uses it";

  // The same member again changes nothing.
  host.modified = 0;
  windows.LinkRegistryMember(1, second, rkText);
  EXPECT_EQ(host.modified, 0);

  windows.LinkRegistryMember(0, second, rkText);
  EXPECT_EQ(boxes.LastText(), "Cannot link registry member to component #0");

  // Deleting the link asks with the member's text.
  host.current = 1;
  boxes.answers = {idYes};
  windows.MIDeleteLinkClick();
  EXPECT_EQ(boxes.LastText(), "Delete registry link?\r\nMember: \"second\"");
  EXPECT_EQ(host.data.GetTextMember(1), 0);
  EXPECT_EQ(Uses(rkText, second), 0);
  windows.MIDeleteLinkClick();
  EXPECT_EQ(boxes.LastText(), "No link found");
}

TEST_F(ComponentContent, FontLinkedToRichTextOnlyFormatsTheSelection) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctRTF, {0, 0, 10, 10}), AddText("rich"), false);
  });
  Show(e);
  Control(1).hasSelectionFont = false;
  windows.LinkRegistryMember(1, 1, rkFont);
  EXPECT_TRUE(Control(1).hasSelectionFont);
  EXPECT_EQ(host.data.GetFontMember(1), 0);
  EXPECT_EQ(host.modified, 0);
  EXPECT_EQ(CollectionOptions().textFont, 1) << "the last linked font";
}

// The plain text of a component goes to a temporary file named after the element and
// the component; an edited copy comes back when the text is next reloaded.
TEST_F(ComponentContent, TemporaryTextFileRoundTrip) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctText, {0, 0, 10, 10}), AddText("draft"), false);
    Put(d, ctRect, {0, 0, 10, 10});
  });
  Show(e);
  std::string path, name;
  windows.GetComponentFile(1, false, path, name);
  std::string temp;
  GetTempFolder(db, temp);
  EXPECT_EQ(path, temp + "/" + std::to_string(e) + "-1.txt");
  EXPECT_EQ(name, "draft");
  EXPECT_EQ(ReadBytes(path), "draft");
  EXPECT_EQ(windows.GetComponentFileName(2), "") << "shapes have no file";

  WriteBytes(path, "final version");
  windows.ReloadComponents(true);
  EXPECT_EQ(Text(rkText, host.data.GetTextMember(1)), u"final version");
  EXPECT_EQ(Control(1).text, u"final version");
  EXPECT_FALSE(FileFound(path)) << "the copy is taken back once";
  EXPECT_TRUE(host.modified & 4);
}

// An HTML component shows an HTML member's file; a plain text member as text, its marks
// escaped, with the border of a plain text (whole document or not); without a member an
// empty document. A body-only text has the border of its state.
TEST_F(ComponentContent, AnHtmlComponentShowsAPlainTextMemberAsText) {
  const std::int32_t page = AddText("page");
  ASSERT_TRUE(WriteHTMLToMember(db, Registry(rkText), "<p>page</p>", page));
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctHTML, {0, 0, 10, 10}), AddText("a <b> & c"), false);
    d.SetTextMember(Put(d, ctHTML, {0, 0, 10, 10}), page, false);
    Put(d, ctHTML, {0, 0, 10, 10});
    ASSERT_TRUE(d.IsFullHTML(1));
    d.SetFullHTML(2, false);
    d.SetFullHTML(3, false);
  });
  Show(e);
  EXPECT_EQ(Control(1).text, u"a &lt;b&gt; &amp; c");
  EXPECT_TRUE(Control(1).htmlFile.empty());
  EXPECT_EQ(Control(1).html.borderState, 2);
  EXPECT_FALSE(Control(2).htmlFile.empty());
  EXPECT_EQ(Control(2).html.borderState, 1);
  EXPECT_TRUE(Control(3).text.empty());
  EXPECT_EQ(Control(3).html.borderState, 1);
}

}  // namespace
}  // namespace qv::test
