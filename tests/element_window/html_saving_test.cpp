// Saving an edited HTML component: the document becomes the file of the text member its
// plain text names; a document without markup becomes a plain text; an emptied one
// leaves the component without a text; an edited page keeps reaching its pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "collection/filespace.h"
#include "element_window/element_window_fixture.h"
#include "element_window/html_view.h"
#include "element_window/media_paste.h"
#include "foundation/html_text.h"
#include "foundation/file_ops.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/member_files.h"
#include "registries/rich_members.h"
#include "registries/template_registry.h"

namespace qv::test {
namespace {

class HtmlSaving : public ElementWindowTest {
 public:
  // An item with one HTML component, shown in the editing mode.
  std::int32_t AddHtmlItem(std::int32_t member = 0) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctHTML);
    if (member > 0) data.SetTextMember(1, member, false);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    window->NewElement(n, emEditing, 0);
    return n;
  }
  TMemoryControl& Control() { return dynamic_cast<TMemoryControl&>(*window->Components().Control(1)); }
  void Edit(const std::u16string& body, const std::u16string& plain) {
    Control().text = body;
    Control().plainText = plain;
    Control().SetModified(true);
    window->SaveElement();
  }
  std::int32_t SavedMember(std::int32_t n) {
    TComponentData data(db);
    EXPECT_TRUE(data.LoadElement(n));
    const std::int32_t member = data.GetTextMember(1);
    data.DisposeComponents();
    return member;
  }
  std::string MemberFileText(std::int32_t member) {
    return ReadTextFile(GetSlotFileName(db, Texts().GetFilespaceSlot(member), stPrimary));
  }
  // Words typed into item n's text and stored, then a picture pasted into the view showing
  // the text from its stored file (as the element window does once stored): the member
  // holding the pictured text (0 when the paste failed).
  std::int32_t TypeAndPasteAPicture(std::int32_t n) {
    Edit(u"<p>typed words</p>", u"typed words");
    Control().LoadHtmlFile(GetSlotFileName(db, Texts().GetFilespaceSlot(SavedMember(n)), stPrimary));
    const std::string jpeg = home.File("pasted.jpg");
    if (!WriteStringToTextFile(jpeg, "JPEG bytes") || !PasteImageIntoHTML(*window, 1, jpeg)) return 0;
    return SavedMember(n);
  }
};

// An HTML text shown through its template takes a font member as its base font: the font
// goes into the template's layout, whose use it is, counted once from the save on; a
// relinked or unlinked font loses that use, and its last use going asks whether to remove
// it; a component deleted from every element using the template lets its font go too.
TEST_F(HtmlSaving, ABaseFontLinkedThroughATemplateIsCountedOnce) {
  TRegistry& fonts = *db.GetRegistry(rkFont);
  const std::int32_t a = AddFontMember("Base A");
  const std::int32_t b = AddFontMember("Base B");
  auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
  TComponentData layout(db);
  TDisposeOnExit disposeLayout(layout);
  layout.NewComponent(1, ctHTML);
  const std::int32_t shared = templates.AddTemplate("Html", 0, false, layout);
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(n);
    data.NewComponent(1, ctHTML);
    data.SetTextMember(1, Texts().AddText(u"words"), false);
    data.SetModified();
    data.Save(n);
  }
  db.SetTemplate(n, shared);
  window->NewElement(n, emEditing, 0);
  ASSERT_EQ(window->TemplateUsed(), shared);
  const struct {
    const char* step;
    std::int32_t link;  // -1: delete the component from every element using the template
    int usesA, usesB;
    const char* asked;
  } rows[] = {{"link A", a, 1, 0, ""},
              {"relink to B", b, 0, 1, "Member=Base A"},
              {"unlink", 0, 0, 0, "Member=Base B"},
              {"link A again", a, 1, 0, ""},
              {"delete the component", -1, 0, 0, "Member=Base A"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.step);
    boxes.shown.clear();
    boxes.answers = {idNo};
    if (row.link >= 0) {
      window->Components().LinkRegistryMember(1, row.link, rkFont);
    } else {
      boxes.choices = {'G'};
      window->Components().DeleteComponent(1, false);
    }
    window->SaveElement();
    EXPECT_EQ(fonts.GetReferenceCount(a), row.usesA);
    EXPECT_EQ(fonts.GetReferenceCount(b), row.usesB);
    std::string questions;
    for (const auto& box : boxes.shown)
      if (box.text.rfind("Remove unused member from font registry?", 0) == 0) questions += box.text;
    EXPECT_EQ(questions.empty(), *row.asked == 0) << questions;
    EXPECT_NE(questions.find(row.asked), std::string::npos) << questions;
  }
}

TEST_F(HtmlSaving, AnEditedDocumentIsWrittenToItsMembersFileAndReplacedOnTheNextSave) {
  const std::int32_t n = AddHtmlItem();
  ASSERT_TRUE(Control().HtmlEditing());
  Edit(u"<p>caf\u00e9 <b>au lait</b></p>", u"caf\u00e9 au lait");
  const std::int32_t member = SavedMember(n);
  ASSERT_GT(member, 0);
  EXPECT_EQ(Texts().GetMemberFormat(member), mfHtml);
  std::int32_t m = member;
  EXPECT_EQ(Texts().GetMemberText(m), u"caf\u00e9 au lait");
  const std::int32_t slot = Texts().GetFilespaceSlot(member);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(MemberFileText(member), "<html><head></head><body><p>caf&#233; <b>au lait</b></p></body></html>");
  EXPECT_FALSE(Control().IsModified());

  // The same text with another look: the same member, its file replaced in its slot.
  Edit(u"<p><i>caf\u00e9 au lait</i></p>", u"caf\u00e9 au lait");
  EXPECT_EQ(SavedMember(n), member);
  EXPECT_EQ(Texts().GetFilespaceSlot(member), slot);
  EXPECT_NE(MemberFileText(member).find("<i>caf&#233; au lait</i>"), std::string::npos);

  // Shown again: the view loads the member's file.
  window->RequestReload(true);
  window->ActivateElement(false);
  EXPECT_EQ(Control().htmlFile, GetSlotFileName(db, slot, stSearch));
}

// An HTML text linked where it lies is shown from there.
TEST_F(HtmlSaving, ALinkedDocumentIsShownFromWhereItLies) {
  const std::string page = home.File("elsewhere/page.htm");
  std::filesystem::create_directories(home.File("elsewhere"));
  ASSERT_TRUE(WriteStringToTextFile(page, "<p>linked</p>"));
  const std::int32_t member = LinkExternalFile(db, Texts(), page);
  ASSERT_GT(member, 0);
  AddHtmlItem(member);
  EXPECT_EQ(Control().htmlFile, page);
}

TEST_F(HtmlSaving, ADocumentThatCannotBeReadKeepsItsTextAndStaysToBeSaved) {
  const std::int32_t n = AddHtmlItem();
  Edit(u"<p>first</p>", u"first");
  const std::int32_t member = SavedMember(n);
  ASSERT_GT(member, 0);
  boxes.shown.clear();
  Control().htmlReadFails = true;
  Edit(u"", u"");
  EXPECT_EQ(SavedMember(n), member);
  EXPECT_TRUE(Control().IsModified());
  EXPECT_NE(boxes.LastText().find("Cannot save HTML file"), std::string::npos) << boxes.LastText();
}

TEST_F(HtmlSaving, PlainAndEmptiedDocuments) {
  struct {
    const char* name;
    bool fullHtml;
    std::u16string body;
    std::u16string plain;
    bool member;
    std::uint8_t format;
  } const cases[] = {
      {"words only, body saved", false, u"just words", u"just words", true, mfUtf8Text},
      {"markup in the body", false, u"a<br>b", u"a\nb", true, mfHtml},
      {"emptied", true, u"", u"", false, 0},
      {"a lone line break", false, u"<BR>", u"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = AddHtmlItem();
    window->ComponentData().SetFullHTML(1, c.fullHtml);
    Edit(u"<p>first</p>", u"first");
    ASSERT_GT(SavedMember(n), 0);
    Edit(c.body, c.plain);
    const std::int32_t member = SavedMember(n);
    EXPECT_EQ(member > 0, c.member);
    if (member > 0) { EXPECT_EQ(Texts().GetMemberFormat(member), c.format); }
    if (c.format == mfUtf8Text) { EXPECT_EQ(Texts().GetFilespaceSlot(member), 0); }
  }
}

TEST_F(HtmlSaving, AnEditedPageKeepsThePicturesBesideItsDocument) {
  // An imported page whose picture lies in the "_files" folder of its slot.
  const std::string page = home.File("web/page.htm");
  std::filesystem::create_directories(home.File("web/page_files"));
  ASSERT_TRUE(WriteStringToTextFile(page, "<html><body><p>old words</p><img src=\"page_files/pic.gif\"></body></html>"));
  ASSERT_TRUE(WriteStringToTextFile(home.File("web/page_files/pic.gif"), "GIF89a"));
  const std::int32_t imported = ImportHTMLFile(db, Texts(), page, true);
  ASSERT_GT(imported, 0);
  const std::int32_t oldSlot = Texts().GetFilespaceSlot(imported);
  const std::string bare = std::filesystem::path(GetSlotFileName(db, oldSlot, stPrimary)).stem().string();
  const std::u16string picture = u"<img src=\"" + Utf8ToWide(bare) + u"_files/pic.gif\">";
  // The picture as the edited document refers to it, from the folder of its file.
  auto pictureOf = [&](std::int32_t member) {
    const std::string file = GetSlotFileName(db, Texts().GetFilespaceSlot(member), stPrimary);
    const std::string html = ReadTextFile(file);
    const std::size_t at = html.find("src=\"");
    if (at == std::string::npos) return std::string("no picture in ") + html;
    const std::string src = html.substr(at + 5, html.find('"', at + 5) - at - 5);
    return ReadTextFile((std::filesystem::path(file).parent_path() / src).string());
  };

  // Used by one element: its member takes the new words (a short whole document: with its
  // picture marked) and keeps its slot and pictures.
  const std::int32_t single = AddHtmlItem(imported);
  Edit(u"<p>new words</p>" + picture, u"new words");
  EXPECT_EQ(SavedMember(single), imported);
  std::int32_t m = imported;
  EXPECT_EQ(Texts().GetMemberText(m), u"new words[img " + Utf8ToWide(bare) + u"_files/pic.gif]");
  EXPECT_EQ(Texts().GetFilespaceSlot(imported), oldSlot);
  EXPECT_EQ(pictureOf(imported), "GIF89a");

  // Used by two elements: the edited one gets a new member in another slot, whose
  // document still reaches the pictures of the first one's slot.
  const std::int32_t other = AddHtmlItem(imported);
  // The next slot lies in another folder than the page's.
  const auto folderOf = [](std::int32_t slot) {
    const std::string path = FileSpacePath(slot);
    return path.substr(0, path.rfind('\\') + 1);
  };
  for (std::int32_t slot = db.AllocateSlot(true); slot > 0 && folderOf(slot) == folderOf(oldSlot);)
    slot = db.AllocateSlot(true);
  Edit(u"<p>other words</p>" + picture, u"other words");
  const std::int32_t edited = SavedMember(other);
  ASSERT_GT(edited, 0);
  EXPECT_NE(edited, imported);
  EXPECT_NE(Texts().GetFilespaceSlot(edited), oldSlot);
  EXPECT_EQ(pictureOf(edited), "GIF89a");
  EXPECT_EQ(pictureOf(imported), "GIF89a");
}

// A picture pasted into a typed text that another element shares, then words typed on
// past it: the changed text is stored as a member of its own, whose document keeps a
// copy of the picture beside itself, so that it stays whole when the old member's
// pictures go with it.
TEST_F(HtmlSaving, AChangedTextKeepsItsPastedPictureWhenTheOldMemberGoes) {
  const std::int32_t n = AddHtmlItem();
  const std::int32_t old = TypeAndPasteAPicture(n);
  ASSERT_GT(old, 0);
  const std::string oldFile = GetSlotFileName(db, Texts().GetFilespaceSlot(old), stPrimary);
  ASSERT_NE(ReadTextFile(oldFile).find("_files/"), std::string::npos) << ReadTextFile(oldFile);
  // Another element shares the text.
  const std::int32_t sharing = db.AddElement(0, 1, etItem, 0);
  TComponentData data(db);
  data.SetElementNumber(sharing);
  data.NewComponent(1, ctHTML);
  data.SetTextMember(1, old, false);
  data.SetModified();
  data.Save(sharing);
  data.DisposeComponents();

  Control().plainText = u"typed words and more";
  Control().text = Control().text + u"<p>and more</p>";
  // The picture cannot come along (a file stands where the new member's folder goes):
  // nothing is stored, the element keeps the old member, no member is left behind.
  const std::int32_t next = db.AllocateSlot(true);
  db.FreeSlot(next);
  const std::string blocker = RemoveExtension(db.GetSlotPath(next, "htm", stPrimary)) + "_files";
  {
    TStoreOperation operation;
    db.MakeSlotFolder(next);
    ASSERT_TRUE(WriteStringToTextFile(blocker, "in the way"));
  }
  const std::int32_t members = Texts().GetMemberCount();
  boxes.shown.clear();
  Control().SetModified(true);
  window->SaveElement();
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
  EXPECT_EQ(SavedMember(n), old);
  for (std::int32_t m = members + 1; m <= Texts().GetMemberCount(); ++m) EXPECT_TRUE(Texts().IsDeleted(m)) << m;
  EXPECT_EQ(ReadTextFile(oldFile).find("and more"), std::string::npos);
  {
    TStoreOperation operation;
    ASSERT_TRUE(RemoveFile(blocker));
  }
  Control().SetModified(true);
  window->SaveElement();
  const std::int32_t edited = SavedMember(n);
  ASSERT_GT(edited, 0);
  ASSERT_NE(edited, old);
  EXPECT_EQ(Texts().GetFilespaceSlot(edited), next);  // the slot taken by the failed save went again
  const std::string file = GetSlotFileName(db, Texts().GetFilespaceSlot(edited), stPrimary);
  const std::string html = ReadTextFile(file);
  const std::size_t at = html.find("<img src=\"") + 10;
  ASSERT_GE(at, 10u) << html;
  const std::string src = html.substr(at, html.find('"', at) - at);
  // The picture beside the text's own file.
  EXPECT_EQ(src.rfind(FileNameWithoutExtension(file) + "_files/", 0), 0u) << src;

  // The old member goes, its pictures with it (the user agreeing to lose them).
  boxes.answers = {idYes};
  Texts().DeleteMember(old, false);
  ASSERT_FALSE(std::filesystem::exists(RemoveExtension(oldFile) + "_files"));
  EXPECT_EQ(ReadTextFile((std::filesystem::path(file).parent_path() / src).string()), "JPEG bytes") << html;
}

// A text typed on several lines (the view starts each line as a block of its own) keeps
// its lines apart: in the member's name and, made one line, in the element's title.
TEST_F(HtmlSaving, ATitleFromATextOfSeveralLinesKeepsTheLinesApart) {
  struct {
    const char* name;
    bool fullHtml;
    std::u16string body;
  } const cases[] = {
      {"blocks of a whole document", true, u"Rivers of Europe<div>#Author: John Smith</div><DIV class=x>#Date: 1999</DIV>"},
      {"paragraphs of a whole document", true, u"<p class=a>Rivers of Europe</p><P>#Author: John Smith</P><p>#Date: 1999</p>"},
      {"the body's content", false, u"Rivers of Europe<div>#Author: John Smith</div><div>#Date: 1999</div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = AddHtmlItem();
    ASSERT_TRUE(db.IsDefaultTitle(n, db.GetTitleText(n)));
    window->ComponentData().SetFullHTML(1, c.fullHtml);
    Edit(c.body, u"Rivers of Europe\n#Author: John Smith\n#Date: 1999");
    std::int32_t member = SavedMember(n);
    ASSERT_GT(member, 0);
    EXPECT_EQ(OneLineWideText(Texts().GetMemberText(member)), u"Rivers of Europe.. #Author: John Smith.. #Date: 1999");
    EXPECT_EQ(db.GetTitleText(n), u"Rivers of Europe.. #Author: John Smith.. #Date: 1999");
  }
}

// A short whole document is named with its sub- and superscripts and its first picture
// marked; a member named before by the plain letters keeps the document and its name.
TEST_F(HtmlSaving, AShortWholeDocumentIsNamedWithItsMarks) {
  // A plain text of the limit's length is not marked.
  const std::u16string longText(kMarkedTextLimit - 1, u'w');
  struct {
    const char* name;
    bool fullHtml;
    std::u16string body;
    std::u16string plain;
    std::u16string saved;  // the member's name
  } const cases[] = {
      {"subscript", true, u"H<SUB>2</SUB>O", u"H2O", u"H[sub]2[/sub]O"},
      {"superscript and a picture", true, u"<p>x<sup>2</sup> <img alt=\"\" src=\"pics/sq.png\"> <img src=\"b.png\"></p>",
       u"x2", u"x[sup]2[/sup] [img pics/sq.png]"},
      {"a picture alone", true, u"<IMG SRC=\"only.gif\">", u"", u"[img only.gif]"},
      {"a reference's superscript with a class", true,
       u"a mammal.<sup class=\"reference\">[1]</sup> <SUB id=\"n\">2</SUB><subject>x</subject>",
       u"a mammal.[1] 2x", u"a mammal.[sup][1][/sup] [sub]2[/sub]x"},
      {"the body's content only", false, u"H<sub>2</sub>O", u"H2O", u"H2O"},
      {"a long text", true, longText + u"<sub>2</sub>", longText + u"2", longText + u"2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = AddHtmlItem();
    window->ComponentData().SetFullHTML(1, c.fullHtml);
    Edit(c.body, c.plain);
    std::int32_t member = SavedMember(n);
    ASSERT_GT(member, 0);
    EXPECT_EQ(Texts().GetMemberText(member), c.saved);
  }

  // A formula saved as the body's content is named by its letters; saved again as a whole
  // document it stays in that member, under that name. (Letters no other element's text
  // has: a member that others use keeps its document.)
  const std::int32_t n = AddHtmlItem();
  window->ComponentData().SetFullHTML(1, false);
  Edit(u"N<sub>2</sub>O", u"N2O");
  const std::int32_t plainNamed = SavedMember(n);
  std::int32_t member = plainNamed;
  ASSERT_EQ(Texts().GetMemberText(member), u"N2O");
  window->ComponentData().SetFullHTML(1, true);
  Edit(u"N<sub>2</sub>O<br>", u"N2O");
  EXPECT_EQ(SavedMember(n), plainNamed);
  member = plainNamed;
  EXPECT_EQ(Texts().GetMemberText(member), u"N2O");
  EXPECT_NE(MemberFileText(plainNamed).find("N<sub>2</sub>O<br>"), std::string::npos);

  // A picture that moved: the member named with its old place keeps the document.
  const std::int32_t withPicture = AddHtmlItem();
  Edit(u"Pictures<img src=\"web/a.png\">", u"Pictures");
  const std::int32_t pictures = SavedMember(withPicture);
  member = pictures;
  ASSERT_EQ(Texts().GetMemberText(member), u"Pictures[img web/a.png]");
  Edit(u"Pictures<img src=\"1_files/a.png\">", u"Pictures");
  EXPECT_EQ(SavedMember(withPicture), pictures);
  EXPECT_NE(MemberFileText(pictures).find("1_files/a.png"), std::string::npos);
}

// A formula whose letters name another element's member gets a member of its own: the
// other member keeps its format, its name and its document.
TEST_F(HtmlSaving, AMarkedDocumentLeavesTheMemberOfItsPlainLettersAlone) {
  struct {
    const char* name;
    std::u16string letters;
    std::u16string otherBody;  // the other element's text
    std::u16string formula;
    std::u16string marked;
  } const cases[] = {
      {"a plain text", u"H2O", u"H2O", u"H<sub>2</sub>O", u"H[sub]2[/sub]O"},
      {"an HTML text", u"CO2", u"<b>CO2</b>", u"CO<sub>2</sub>", u"CO[sub]2[/sub]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t first = AddHtmlItem();
    window->ComponentData().SetFullHTML(1, false);
    Edit(c.otherBody, c.letters);
    const std::int32_t other = SavedMember(first);
    ASSERT_GT(other, 0);
    const std::uint8_t format = Texts().GetMemberFormat(other);
    const std::string document = format == mfHtml ? MemberFileText(other) : std::string();

    const std::int32_t n = AddHtmlItem();
    window->ComponentData().SetFullHTML(1, true);
    Edit(c.formula, c.letters);
    const std::int32_t formula = SavedMember(n);
    ASSERT_GT(formula, 0);
    EXPECT_NE(formula, other);
    std::int32_t m = formula;
    EXPECT_EQ(Texts().GetMemberText(m), c.marked);
    EXPECT_NE(MemberFileText(formula).find(WideToUtf8(c.formula)), std::string::npos);

    EXPECT_EQ(SavedMember(first), other);
    m = other;
    EXPECT_EQ(Texts().GetMemberText(m), c.letters);
    EXPECT_EQ(Texts().GetMemberFormat(other), format);
    if (format == mfHtml) {
      EXPECT_EQ(MemberFileText(other), document);
    } else {
      EXPECT_EQ(Texts().GetFilespaceSlot(other), 0);
    }
  }
}

// Texts of the same letters are one member only while they are the same document: a text
// whose document differs gets a member of its own, and the other element's member keeps its
// name, format and document.
TEST_F(HtmlSaving, TheSameLettersInAnotherDocumentGetAMemberOfTheirOwn) {
  struct {
    const char* name;
    std::u16string first;   // the first element's text
    std::u16string second;  // the second one's, of the same letters
    std::string mark;       // in the second one's document
    bool shared;
  } const cases[] = {
      {"pictures kept beside the text, and on the web", u"<p>An article</p><img src=\"5_files/a.png\">",
       u"<p>An article</p><img src=\"http://127.0.0.1:8000/a.png\">", "http://127.0.0.1:8000/a.png", false},
      {"the same document", u"<p>A note</p><img src=\"b.png\">", u"<p>A note</p><img src=\"b.png\">", "b.png", true},
      {"an HTML text and a plain one", u"<b>A word</b>", u"A word", "", false},
      {"a plain text and an HTML one", u"Plain words", u"<i>Plain words</i>", "<i>Plain words</i>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string letters = Utf8ToWide(HtmlToTextUtf8(WideToUtf8(c.first)));
    const std::int32_t first = AddHtmlItem();
    window->ComponentData().SetFullHTML(1, false);
    Edit(c.first, letters);
    const std::int32_t held = SavedMember(first);
    ASSERT_GT(held, 0);
    const std::uint8_t format = Texts().GetMemberFormat(held);
    const std::string document = format == mfHtml ? MemberFileText(held) : std::string();

    const std::int32_t second = AddHtmlItem();
    window->ComponentData().SetFullHTML(1, false);
    Edit(c.second, letters);
    const std::int32_t own = SavedMember(second);
    ASSERT_GT(own, 0);
    EXPECT_EQ(own == held, c.shared);
    std::int32_t m = own;
    EXPECT_EQ(Texts().GetMemberText(m), letters);
    if (Texts().GetMemberFormat(own) == mfHtml) {
      EXPECT_NE(MemberFileText(own).find(c.mark), std::string::npos) << MemberFileText(own);
    }
    EXPECT_EQ(Texts().MembersNamed(letters).size(), c.shared ? 1u : 2u);
    // A third text of that document finds it among the members of its letters.
    const std::int32_t third = AddHtmlItem();
    window->ComponentData().SetFullHTML(1, false);
    Edit(c.second, letters);
    EXPECT_EQ(SavedMember(third), own);

    EXPECT_EQ(SavedMember(first), held);
    m = held;
    EXPECT_EQ(Texts().GetMemberText(m), letters);
    EXPECT_EQ(Texts().GetMemberFormat(held), format);
    if (format == mfHtml) { EXPECT_EQ(MemberFileText(held), document); }
  }
}

// An element that changes a text other elements use too gets a member of its own; the
// others keep theirs. Once alone with its member, an element changes it in place.
TEST_F(HtmlSaving, AnEditOfASharedTextGoesToAMemberOfItsOwn) {
  const std::u16string text = u"<p>Shared words</p><img src=\"web/a.png\">";
  const std::int32_t first = AddHtmlItem();
  window->ComponentData().SetFullHTML(1, false);
  Edit(text, u"Shared words");
  const std::int32_t shared = SavedMember(first);
  ASSERT_GT(shared, 0);
  const std::string document = MemberFileText(shared);
  const std::int32_t slot = Texts().GetFilespaceSlot(shared);

  const std::int32_t second = AddHtmlItem(shared);
  window->ComponentData().SetFullHTML(1, false);
  // Saved unchanged, it stays in the shared member.
  Edit(text, u"Shared words");
  ASSERT_EQ(SavedMember(second), shared);
  // A new look of the same words: a member of its own, in a slot of its own.
  Edit(u"<p><i>Shared words</i></p><img src=\"web/a.png\">", u"Shared words");
  const std::int32_t own = SavedMember(second);
  ASSERT_GT(own, 0);
  EXPECT_NE(own, shared);
  EXPECT_NE(Texts().GetFilespaceSlot(own), slot);
  EXPECT_NE(MemberFileText(own).find("<i>Shared words</i>"), std::string::npos);
  EXPECT_EQ(SavedMember(first), shared);
  EXPECT_EQ(MemberFileText(shared), document);

  // The first element alone with its member: changed in place, in its slot.
  window->NewElement(first, emEditing, 0);
  Edit(u"<p><b>Shared words</b></p><img src=\"web/a.png\">", u"Shared words");
  EXPECT_EQ(SavedMember(first), shared);
  EXPECT_EQ(Texts().GetFilespaceSlot(shared), slot);
  EXPECT_NE(MemberFileText(shared).find("<b>Shared words</b>"), std::string::npos);
  EXPECT_NE(MemberFileText(own).find("<i>Shared words</i>"), std::string::npos);
}

// A pictured text stored as a new member (another element keeps the old one) takes copies
// of its pictures into its own folder: its name, and the element's title that goes by it,
// name the picture where the new member keeps it, at the same save.
TEST_F(HtmlSaving, ATextStoredAsANewMemberIsNamedWithItsOwnPicture) {
  const std::int32_t n = AddHtmlItem();
  const std::int32_t old = TypeAndPasteAPicture(n);
  ASSERT_GT(old, 0);
  // Another element keeps the text as it is.
  const auto share = [&](std::int32_t member) {
    const std::int32_t sharing = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(sharing);
    data.NewComponent(1, ctHTML);
    data.SetTextMember(1, member, false);
    data.SetModified();
    data.Save(sharing);
    data.DisposeComponents();
    return sharing;
  };
  share(old);
  Control().text = Control().text + u"<p>and more</p>";
  Control().plainText = u"typed words and more";
  Control().SetModified(true);
  window->SaveElement();
  const std::int32_t edited = SavedMember(n);
  ASSERT_GT(edited, 0);
  ASSERT_NE(edited, old);
  const std::string html = MemberFileText(edited);
  const std::size_t at = html.find("<img src=\"") + 10;
  ASSERT_GE(at, 10u) << html;
  const std::u16string mark = u"[img " + Utf8ToWide(html.substr(at, html.find('"', at) - at)) + u"]";
  std::int32_t m = edited;
  EXPECT_EQ(Texts().GetMemberText(m), u"typed words" + mark + u"\r\nand more");
  EXPECT_EQ(db.GetTitleText(n), u"typed words" + mark + u".. and more");
  EXPECT_EQ(window->Caption(), db.GetTitleText(n));

  // A copy of that text made for another element alone (its pictures come along) is
  // named with the copy's picture too.
  const std::int32_t sharing = share(edited);
  window->NewElement(sharing, emPresentation, 0);
  ASSERT_TRUE(window->Components().TakeOwnHTMLMember(1));
  const std::int32_t copy = window->ComponentData().GetTextMember(1);
  ASSERT_GT(copy, 0);
  ASSERT_NE(copy, edited);
  const std::string copied = MemberFileText(copy);
  const std::size_t from = copied.find("<img src=\"") + 10;
  ASSERT_GE(from, 10u) << copied;
  m = copy;
  EXPECT_EQ(Texts().GetMemberText(m),
            u"typed words[img " + Utf8ToWide(copied.substr(from, copied.find('"', from) - from)) + u"]\r\nand more");
}

TEST(HtmlText, MarkupEntitiesAndEscapes) {
  EXPECT_FALSE(HasHtmlMarkup("plain words; & more"));
  for (const char* marked : {"a<b", "a>b", "&#65;", "x&nbsp;y", "&amp;"}) EXPECT_TRUE(HasHtmlMarkup(marked)) << marked;
  EXPECT_EQ(WideToHtmlEntities(u"caf\u00e9 \u20ac \U0001F600"), "caf&#233; &#8364; &#128512;");
  EXPECT_EQ(EscapeHtmlText(u"a<b & \"c\"\r\nd"), u"a&lt;b &amp; &quot;c&quot;<br>d");
}

}  // namespace
}  // namespace qv::test
