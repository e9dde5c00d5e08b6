// Component content: what the loaders put into the controls from the records and the
// registries, registry links and their user lists, and the files behind components.
#include <gtest/gtest.h>

#include <string>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "component_test_fixture.h"
#include "foundation/file_ops.h"
#include "foundation/rtf.h"
#include "foundation/strings.h"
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
  EXPECT_EQ(Control(6).captionCursor, TComponentCursor::NoEntry);
  EXPECT_EQ(host.modified, 0) << "loading changes nothing";
}

// A component to play on click takes the rocket, and a component hyperlink wins over it; a
// sound's caption and player take the sound cursor (the "no" cursor without a sound), and
// while it is edited its caption alone takes the arrow.
TEST_F(ComponentContent, CursorsFollowClicksLinksAndSounds) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetSoundMember(Put(d, ctSound, {0, 0, 10, 10}), Registry(rkSound).AddMemberWithSlot("bell", 0));
    Put(d, ctSound, {0, 20, 10, 10});
    d.SetClickPlay(Put(d, ctText, {0, 40, 10, 10}), 1);
    const int both = Put(d, ctImage, {0, 60, 10, 10});
    d.SetClickPlay(both, 1);
    d.SetHyperlink(both, 1);
  });
  using C = TComponentCursor;
  const struct {
    int n;
    std::uint8_t state;
    C whole, caption, player;
  } rows[] = {{1, 2, C::Arrow, C::Sound, C::Sound},     {1, 0, C::Arrow, C::Arrow, C::Sound},
              {2, 2, C::Arrow, C::NoEntry, C::NoEntry}, {2, 0, C::Arrow, C::Arrow, C::NoEntry},
              {3, 2, C::Rocket, C::Arrow, C::Arrow},    {4, 2, C::HandPoint, C::Arrow, C::Arrow}};
  Show(e);
  for (const std::uint8_t state : {2, 0}) {
    SetAll(state);
    for (const auto& row : rows) {
      if (row.state != state) continue;
      SCOPED_TRACE(testing::Message() << "component " << row.n << ", state " << int(state));
      EXPECT_EQ(Control(row.n).cursor, row.whole);
      EXPECT_EQ(Control(row.n).captionCursor, row.caption);
      EXPECT_EQ(Control(row.n).playerCursor, row.player);
    }
  }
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
  Control(1).selStart = 1;
  Control(1).selLength = 2;
  windows.LinkRegistryMember(1, 1, rkFont);
  EXPECT_EQ(Control(1).richFontApplied, 1);
  EXPECT_EQ(Control(1).richFontKind, 0);
  EXPECT_EQ(Control(1).richFontStart, 1) << "the selected characters take the font";
  EXPECT_EQ(Control(1).richFontLength, 2);
  EXPECT_EQ(host.data.GetFontMember(1), 0);
  EXPECT_EQ(host.modified, 0);
  EXPECT_EQ(CollectionOptions().textFont, 1) << "the last linked font";
}

// An HTML text that takes a font member as its base font is one of its users: a text
// component letting go of a font an HTML text still links (in this element or another)
// leaves it without a question; the font's last use going asks whether to remove it.
TEST_F(ComponentContent, AFontMemberAnHtmlTextLinksIsNotRemovedAsUnused) {
  TRegistry& fonts = Registry(rkFont);
  const std::int32_t here = fonts.AddText(u"Linked here");
  const std::int32_t elsewhere = fonts.AddText(u"Linked elsewhere");
  const std::int32_t unlinked = fonts.AddText(u"Not linked");
  MakeElement([&](TComponentData& d) { d.SetFontMember(Put(d, ctHTML, {0, 0, 10, 10}), elsewhere); });
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetFontMember(Put(d, ctHTML, {0, 0, 10, 10}), here);
    for (std::int32_t font : {here, elsewhere, unlinked}) {
      const int n = Put(d, ctText, {0, 20, 10, 10});
      d.SetTextMember(n, AddText("words " + std::to_string(n)), false);
      d.SetFontMember(n, font);
    }
  });
  Show(e);
  const struct {
    int component;
    std::int32_t font;
    int uses;
    bool asked;
  } rows[] = {{2, here, 2, false}, {3, elsewhere, 2, false}, {4, unlinked, 1, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.component);
    ASSERT_EQ(Uses(rkFont, row.font), row.uses);
    boxes.shown.clear();
    boxes.answers = {idYes};
    windows.LinkMemberToComponent(row.component, rkFont, 0);
    EXPECT_EQ(host.data.GetFontMember(row.component), 0);
    EXPECT_EQ(boxes.Count("MsgDialogYesNo"), row.asked ? 1 : 0) << boxes.LastText();
    EXPECT_EQ(fonts.IsDeleted(row.font), row.asked);
    if (!row.asked) {
      EXPECT_EQ(Uses(rkFont, row.font), 1);
    }
  }
  EXPECT_EQ(host.data.GetFontMember(1), here);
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
  const std::int32_t member = host.data.GetTextMember(1);
  windows.ReloadComponents(true);
  EXPECT_EQ(Text(rkText, host.data.GetTextMember(1)), u"final version");
  EXPECT_EQ(Control(1).text, u"final version");
  EXPECT_FALSE(FileFound(path)) << "the copy is taken back once";
  EXPECT_EQ(host.data.GetTextMember(1), member) << "the member itself took the text";
}

// An outside editor's copy of a text comes back into the member itself, so every user of
// the member shows it: an RTF copy as the member's document (a member of another form
// becomes RTF and takes the document's text as its name; an HTML member only when the
// user agrees), else a plain copy as its text. A copy that cannot come in stays and is
// reported, never deleted unread; a plain copy beside an RTF one is left alone.
TEST_F(ComponentContent, AnEditedCopyComesBackIntoTheMember) {
  const std::string rtf = PlainTextToRtf(u"edited in a word processor, with enough words to fill a document");
  enum Form { kPlain, kRtf, kHtml };
  struct Case {
    const char* name;
    Form form;
    const char* rtfCopy;  // nullptr: no copy of that kind
    const char* txtCopy;
    int answer;  // to the question whether an HTML text may become RTF
    std::uint8_t format;
    std::u16string text;
    bool rtfLeft, txtLeft, reported;
  } const cases[] = {
      {"plain text, plain copy", kPlain, nullptr, "final version", 0, mfUtf8Text, u"final version", false, false, false},
      {"plain text, code-page copy", kPlain, nullptr, "caf\xE9", 0, mfUtf8Text, u"caf\u00e9", false, false, false},
      {"plain text, RTF copy", kPlain, rtf.c_str(), nullptr, 0, mfRtf,
       u"edited in a word processor, with enough words to fill a document", false, false, false},
      {"both copies: the RTF one", kPlain, rtf.c_str(), "stale", 0, mfRtf,
       u"edited in a word processor, with enough words to fill a document", false, true, false},
      {"RTF text, plain copy", kRtf, nullptr, "plain again", 0, mfRtf, u"plain again", false, false, false},
      {"RTF text, RTF copy", kRtf, rtf.c_str(), nullptr, 0, mfRtf,
       u"edited in a word processor, with enough words to fill a document", false, false, false},
      {"HTML text, plain copy", kHtml, nullptr, "plain", 0, mfHtml, u"page", false, true, true},
      {"HTML text, RTF copy refused", kHtml, rtf.c_str(), nullptr, idNo, mfHtml, u"page", true, false, true},
      {"HTML text, RTF copy taken", kHtml, rtf.c_str(), nullptr, idYes, mfRtf,
       u"edited in a word processor, with enough words to fill a document", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t member = AddText(c.form == kHtml ? "page" : "draft");
    if (c.form == kRtf) {
      ASSERT_TRUE(IntegrateRTFText(db, Registry(rkText), member, PlainTextToRtf(u"draft"), false));
    }
    if (c.form == kHtml) {
      ASSERT_TRUE(WriteHTMLToMember(db, Registry(rkText), "<p>page</p>", member));
    }
    const std::int32_t e = MakeElement([&](TComponentData& d) {
      d.SetTextMember(Put(d, ctText, {0, 0, 10, 10}), member, false);
      d.SetTextMember(Put(d, ctText, {0, 20, 10, 10}), member, false);
    });
    Show(e);
    const std::string rtfCopy = windows.TempTextFile(1, ".rtf"), txtCopy = windows.TempTextFile(1, ".txt");
    if (c.rtfCopy) WriteBytes(rtfCopy, c.rtfCopy);
    if (c.txtCopy) WriteBytes(txtCopy, c.txtCopy);
    boxes.shown.clear();
    boxes.answers = {c.answer};
    host.modified = 0;
    windows.ReloadNewMember(1, rkText);
    EXPECT_EQ(host.data.GetTextMember(1), member);
    EXPECT_EQ(host.data.GetTextMember(2), member) << "the other user shares the text";
    EXPECT_EQ(Registry(rkText).GetMemberFormat(member), c.format);
    EXPECT_EQ(Text(rkText, member), c.text);
    if (c.format == mfRtf) {
      EXPECT_NE(ReadMemberRTF(Registry(rkText), member).find(c.rtfCopy ? "word processor" : WideToUtf8(c.text)),
                std::string::npos);
    }
    EXPECT_EQ(FileFound(rtfCopy), c.rtfLeft);
    EXPECT_EQ(FileFound(txtCopy), c.txtLeft);
    const std::vector<std::string> errors = boxes.Texts("MsgDialogError");
    EXPECT_EQ(!errors.empty() && errors.back().find("its copy stays in:\r\n" + (c.rtfLeft ? rtfCopy : txtCopy)) !=
                                     std::string::npos,
              c.reported);
    EXPECT_EQ(host.modified, 0) << "the element keeps its member";
    RemoveFile(rtfCopy);
    RemoveFile(txtCopy);
  }
}

// A reload asked for while the warning about a short RTF copy waits for the user (as the
// window's activation does) does not take the copy in a second time: one reload takes it
// in once, and the components sharing the member show it.
TEST_F(ComponentContent, AReloadAskedDuringAReloadTakesTheEditedCopyInOnce) {
  const std::int32_t member = AddText("draft");
  ASSERT_TRUE(IntegrateRTFText(db, Registry(rkText), member, PlainTextToRtf(u"draft"), false));
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctText, {0, 0, 10, 10}), member, false);
    d.SetTextMember(Put(d, ctText, {0, 20, 10, 10}), member, false);
  });
  Show(e);
  const std::string copy = windows.TempTextFile(1, ".rtf");
  // A cut copy (its group never closed): the short-file warning waits for the user.
  WriteBytes(copy, "{\\rtf1\\ansi edited");
  boxes.shown.clear();
  int nested = 0;
  boxes.onInformation = [&] {
    if (nested++ < 3) windows.ReloadComponents(true);
  };
  windows.RequestReload(false);
  windows.ReloadComponents(true);
  boxes.onInformation = nullptr;
  int warnings = 0;
  for (const std::string& text : boxes.Texts())
    if (text.find("RTF file is only") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(FileFound(copy));
  EXPECT_NE(ReadMemberRTF(Registry(rkText), member).find("edited"), std::string::npos);
  EXPECT_FALSE(windows.ReloadRequested());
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
