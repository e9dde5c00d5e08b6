// Titles of elements (members and texts, default and placeholder titles), comments,
// templates set, checked, imposed, merged, added and detached, the element type and its
// task, copies of component data, and the questions about an element's components, with
// the registries' use counts checked after each change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/store_journal.h"
#include "collection/element_data_fixture.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "registries/templates.h"
#include "support/shown_progress.h"

namespace qv {
namespace {

using test::ElementDataTest;

// The helpers and tests lean on AddText giving back the member that already holds a text, without
// counting a use. A test can therefore call AddText a second time just to learn a member's number
// and then check its uses.
class TitlesTest : public ElementDataTest {
 public:
  // A template named `name` made from a data of one Text component holding `text`.
  std::int32_t MakeTemplate(const std::string& name, std::int32_t fromElement, const std::u16string& text) {
    // The data exists only to hand its components to AddTemplate, so it is disposed of after that
    // call and not before. Components are numbered from 1 here as everywhere in these tests.
    TComponentData data(db);
    data.SetElementNumber(fromElement);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, Registry(rkText).AddText(text), false);
    auto& templates = static_cast<TTemplateRegistry&>(Registry(rkTemplate));
    const std::int32_t member = templates.AddTemplate(name, fromElement, true, data);
    data.DisposeComponents();
    return member;
  }
  // The texts of the element's own stored components, in order.
  std::vector<std::u16string> OwnTexts(std::int32_t n) {
    // An element whose data does not load gives an empty list, so a comparison with expected texts
    // fails plainly instead of reading components that are not there.
    std::vector<std::u16string> texts;
    TComponentData data(db);
    if (data.LoadElement(n)) {
      for (int i = 1; i <= data.ComponentCount(); ++i) {
        std::int32_t member = data.GetTextMember(i);
        // A component without a text member stands as an empty string, so the list keeps one entry
        // per component and the positions still match.
        texts.push_back(member > 0 ? Text(rkText, member) : u"");
      }
    }
    data.DisposeComponents();
    return texts;
  }
  // Gives the element one more stored Text component holding the text (the element one
  // more user of it).
  void GiveText(std::int32_t n, const std::u16string& text) {
    // The result of LoadElement is not needed: an element without stored components goes on with a
    // count of 0, and the new component becomes number 1.
    TComponentData data(db);
    data.LoadElement(n);
    // NewComponent raises the count, so count + 1 is the place after the last component here,
    // while in the next call ComponentCount() already names the component just made.
    data.NewComponent(data.ComponentCount() + 1, ctText);
    data.SetTextMember(data.ComponentCount(), Registry(rkText).AddText(text), false);
    data.Save(n);
    data.DisposeComponents();
  }
};

// ---- Titles ---------------------------------------------------------------------------------------

TEST_F(TitlesTest, TitlesAsMembersAndTextsKeepTheUseCounts) {
  const std::int32_t a = Add();
  const std::int32_t b = Add();
  // Without a title an element reads its default title; the root reads the collection's
  // name and keeps it.
  EXPECT_EQ(db.GetTitle(a), 0);
  // For element 5 this would be "#5 (study)". The member is asked for again afterwards because
  // reading the default title must not store it: it stays 0, unlike the root's.
  EXPECT_EQ(db.GetTitleText(a), u"#" + Cp1252ToWide(std::to_string(a)) + u" (study)");
  EXPECT_EQ(db.GetTitle(a), 0);
  EXPECT_EQ(db.GetTitleText(1), u"study");
  ASSERT_GT(db.GetTitle(1), 0);
  EXPECT_EQ(Text(rkText, db.GetTitle(1)), u"study");

  // SetTitleText returns the number of the text member it used. Two elements with the same words
  // get the same member, so its count shows how many titles hang on it.
  const std::int32_t rivers = db.SetTitleText(a, u"Rivers");
  ASSERT_GT(rivers, 0);
  EXPECT_EQ(db.GetTitle(a), rivers);
  EXPECT_EQ(db.SetTitleText(b, u"Rivers"), rivers);
  EXPECT_EQ(Uses(rkText, rivers), 2);
  // The same title again changes nothing.
  EXPECT_EQ(db.SetTitleText(b, u"Rivers"), rivers);
  // A repeated title must not be counted again, which would make this 3 and keep the text alive
  // after both elements had left it.
  EXPECT_EQ(Uses(rkText, rivers), 2);
  // A title is kept on one line.
  const std::int32_t lakes = db.SetTitleText(b, u"  Lakes\r\nand ponds ");
  // The line break becomes two dots and a blank, and the blanks at both ends go. Element b leaves
  // "Rivers" with this, so that count falls from 2 to 1.
  EXPECT_EQ(db.GetTitleText(b), u"Lakes.. and ponds");
  EXPECT_EQ(Uses(rkText, rivers), 1);
  EXPECT_EQ(Uses(rkText, lakes), 1);
  // By member number: the new member gains the use the old one loses.
  db.SetTitle(a, lakes);
  EXPECT_EQ(db.GetTitleText(a), u"Lakes.. and ponds");
  EXPECT_EQ(Uses(rkText, lakes), 2);
  // Element a was the last user of "Rivers", so its move takes the count from 1 to 0 and the
  // registry drops the member.
  EXPECT_TRUE(Registry(rkText).IsDeleted(rivers)) << "a title without users goes";

  TQueue list;
  // Both titles are equal by now, so this shows that each queued element yields one entry, even
  // when the text repeats. It does not prove the order of the entries.
  list.AddElement(b, true);
  list.AddElement(a, true);
  std::vector<std::u16string> titles;
  db.GetTitleTexts(list, titles);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Lakes.. and ponds", u"Lakes.. and ponds"}));

  // A deleted element.
  db.DeleteElement(b);
  // -1 stands for a deleted element, as 0 stands for one without a title. Setting a title on it is
  // ignored without a message, which the empty box list below confirms.
  EXPECT_EQ(db.GetTitle(b), -1);
  EXPECT_EQ(db.GetTitleText(b), u".. (deleted) ..");
  db.SetTitle(b, lakes);
  EXPECT_EQ(db.GetTitle(b), -1);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());

  // Element 0 is no element.
  EXPECT_EQ(db.GetTitle(0), 0);
  EXPECT_EQ(db.GetTitleText(0), u"");
  db.SetTitle(0, lakes);
  // GetTitleText reports under GetTitle's name, hence two equal lines before the one from
  // SetTitle. The box list was checked to be empty just above, so these three are all the
  // messages.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"ElementNo=0 at GetTitle", "ElementNo=0 at GetTitle",
                                               "ElementNo=0 at SetTitle"}));
}

TEST_F(TitlesTest, ATitleMovedToTheMemberItsOldOneWasMergedIntoKeepsIt) {
  const std::int32_t a = Add();
  // The redirect has already carried the element's single use over to the target. If setting the
  // new title first gave up the old member by its redirected number, the target's count would fall
  // from 1 to 0 and the text would be dropped, as titles without users are. The count must
  // therefore still be 1 at the end and the member not deleted.
  const std::int32_t old = db.SetTitleText(a, u"Rivers");
  const std::int32_t target = Registry(rkText).AddText(u"Streams");
  ASSERT_EQ(Registry(rkText).RedirectMember(old, target), target);
  ASSERT_EQ(Uses(rkText, target), 1);
  EXPECT_EQ(db.SetTitleText(a, u"Streams"), target);
  EXPECT_EQ(db.GetTitle(a), target);
  EXPECT_FALSE(Registry(rkText).IsDeleted(target));
  EXPECT_EQ(Uses(rkText, target), 1);
  EXPECT_EQ(db.GetTitleText(a), u"Streams");
}

TEST_F(TitlesTest, DefaultTitleOfANewChildFollowsItsParent) {
  struct Case {
    std::u16string parentTitle;
    bool defaultTitle;  // the child gets "#n (Geo)"; otherwise "Child: " + the parent's title
  };
  // A parent title that opens with digits and dots in brackets says nothing worth repeating, so
  // the child gets its own numbered title. Any other text is carried over: "Rivers" gives "Child:
  // Rivers", and "[...]" counts as ordinary text because it holds no digit.
  const Case cases[] = {
      {u"[3.1]", true},
      {u"[3.1] Geo", true},
      {u"Rivers", false},
      {u"#7 (Geography)", false},  // another element's default title
      {u"[...]", false},
  };
  for (const Case& c : cases) {
    const std::int32_t parent = Add();
    db.SetTitleText(parent, c.parentTitle);
    const std::int32_t child = Add(parent);
    const std::u16string own = u"#" + Cp1252ToWide(std::to_string(child)) + u" (Geo)";
    // AssignDefaultTitle returns the text member it gave the child, so the number and the text can
    // be checked separately.
    const std::int32_t member = db.AssignDefaultTitle(child, u"Geo");
    EXPECT_EQ(db.GetTitle(child), member);
    EXPECT_EQ(db.GetTitleText(child), c.defaultTitle ? own : u"Child: " + c.parentTitle) << WideToCp1252(c.parentTitle);
  }
  // A parent whose title is the child's own default title counts as a placeholder.
  const std::int32_t parent = Add();
  // The child must exist before the parent's title is set, since that title is built from the
  // child's number. For child 9 the parent reads "#9 (Old)"; the differing name in brackets does
  // not matter, only the number does.
  const std::int32_t child = Add(parent);
  db.SetTitleText(parent, u"#" + Cp1252ToWide(std::to_string(child)) + u" (Old)");
  db.AssignDefaultTitle(child, u"Geo");
  EXPECT_EQ(db.GetTitleText(child), u"#" + Cp1252ToWide(std::to_string(child)) + u" (Geo)");
  // The root takes the collection's name.
  db.AssignDefaultTitle(1, u"Geo");
  EXPECT_EQ(db.GetTitleText(1), u"study");
}

TEST_F(TitlesTest, PlaceholderAndDefaultTitles) {
  // The two answers are nested: each title here that is a placeholder is also a default title, but
  // not the other way round. The empty title and the prefixes such as "Child: " are defaults
  // without being placeholders.
  struct Case {
    std::u16string title;
    bool placeholder;
    bool defaultTitle;
  };
  // All rows are tested for element 12. "#12 (Geography)" loses its bracketed range and then the
  // blank left at the end, which leaves "12", the element's own number. "#12" has no such blank,
  // so the same step takes a digit and leaves "1". The bracket must open the title, which is why
  // "Rivers [1]" fails, and the prefixes are matched by case, which is why "new: x" fails.
  const Case cases[] = {
      {u"", false, true},
      {u"[1.2]", true, true},
      {u"[12] Rivers", true, true},
      {u"[1.2.3]", true, true},
      {u"[...]", false, false},
      {u"[ab]", false, false},
      {u"[]", false, false},
      {u"[1]", true, true},
      {u"Rivers [1]", false, false},
      {u"#12 (Geography)", true, true},
      {u"#12 (Geo) (graphy)", true, true},
      {u"#13 (Geography)", false, false},
      {u"#12", false, false},  // its last character goes: "1"
      {u"Child: Rivers", false, true},
      {u"Template: x", false, true},
      {u"Duplicate: x", false, true},
      {u"New: x", false, true},
      {u"new: x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.IsPlaceholderTitle(12, c.title), c.placeholder) << WideToCp1252(c.title);
    EXPECT_EQ(db.IsDefaultTitle(12, c.title), c.defaultTitle) << WideToCp1252(c.title);
  }
  EXPECT_TRUE(boxes.shown.empty());
  // A bracketed range too long to test.
  const std::u16string tooLong = u"[" + std::u16string(260, u'1') + u"]";
  EXPECT_FALSE(db.IsPlaceholderTitle(12, tooLong));
  EXPECT_EQ(boxes.LastText(), "Cannot determine if the title should be replaced\r\n" + WideToCp1252(tooLong));
}

TEST(RemoveTaggedWideText, CutsEveryRangeAndTheBlankItLeavesDouble) {
  struct Case {
    std::u16string text;
    std::u16string expected;
    bool cut;
  };
  // Cutting "(x)" from "a (x) b" leaves two blanks in a row, and one of them goes. After "12
  // (Geography)" only one blank is left, so it stays. A range that is never closed is not a range,
  // so the text is untouched and the result is false.
  const Case cases[] = {
      {u"12 (Geography)", u"12 ", true},
      {u"a (x) b (y) c", u"a b c", true},
      {u"(x)", u"", true},
      {u"no brackets", u"no brackets", false},
      {u"open (only", u"open (only", false},
      {u"a(X)b", u"ab", true},
  };
  for (const Case& c : cases) {
    // The function changes the text it is given, so it works on a copy and the table's own text
    // stays available for the failure message.
    std::u16string text = c.text;
    EXPECT_EQ(RemoveTaggedWideText(text, u"(", u")"), c.cut) << WideToCp1252(c.text);
    EXPECT_EQ(text, c.expected) << WideToCp1252(c.text);
  }
}

// ---- Comments -------------------------------------------------------------------------------------

TEST_F(TitlesTest, CommentsGrowByLinesAndLeaveSharedCommentsAlone) {
  const std::int32_t a = Add();
  const std::int32_t b = Add();
  db.AddComment(a, u"first");
  const std::int32_t first = Record(a).Comment;
  ASSERT_GT(first, 0);
  EXPECT_EQ(Text(rkComment, first), u"first");
  EXPECT_EQ(Uses(rkComment, first), 1);
  // A text the comment holds already changes nothing.
  db.AddComment(a, u"irs");
  EXPECT_EQ(Record(a).Comment, first);
  EXPECT_EQ(Text(rkComment, first), u"first");

  // Another element with the same comment shares its member; adding to one leaves the
  // other's comment as it was.
  db.AddComment(b, u"first");
  EXPECT_EQ(Record(b).Comment, first);
  EXPECT_EQ(Uses(rkComment, first), 2);
  // The comment is shared by two elements at this point, so growing it in place would change b's
  // as well. Element a moves to another member instead, and the count of "first" drops from 2 to
  // 1.
  db.AddComment(a, u"second");
  const std::int32_t both = Record(a).Comment;
  EXPECT_EQ(Text(rkComment, both), u"first\r\nsecond");
  EXPECT_EQ(Text(rkComment, Record(b).Comment), u"first");
  EXPECT_EQ(Uses(rkComment, first), 1);
  EXPECT_EQ(Uses(rkComment, both), 1);
  EXPECT_TRUE(boxes.shown.empty());

  // A comment reaching 256 characters is stored after a warning.
  const std::u16string longText(251, u'x');
  // The old comment, the line break and the new text make 5 + 2 + 251 = 258 characters. The
  // warning quotes both parts, but the comment is stored in full all the same.
  db.AddComment(b, longText);
  EXPECT_EQ(Text(rkComment, Record(b).Comment), u"first\r\n" + longText);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.LastText(), "Comment too long:\r\n   Old: first\r\n   New: " + std::string(251, 'x'));
}

TEST_F(TitlesTest, MessagesKeepTheLettersOfCommentsTitlesAndTemplateNames) {
  // Letters that the Windows code page lacks reach the screen whole (as UTF-8).
  const std::int32_t n = Add();
  db.AddComment(n, u"Łódź");
  EXPECT_EQ(Text(rkComment, Record(n).Comment), u"Łódź");
  // The length counts characters and not UTF-8 bytes: 4 + 2 + 252 = 258, again past the mark that
  // brings the warning.
  db.AddComment(n, std::u16string(252, u'x'));
  EXPECT_EQ(Text(rkComment, Record(n).Comment), u"Łódź\r\n" + std::u16string(252, u'x'));
  EXPECT_EQ(boxes.LastText(), "Comment too long:\r\n   Old: Łódź\r\n   New: " + std::string(252, 'x'));

  std::string tokyo;
  // The expected text is built letter by letter because this one takes several bytes in UTF-8, and
  // the repeating constructor of std::string can repeat only a single char.
  for (int i = 0; i < 255; ++i) tokyo += "東";
  EXPECT_FALSE(db.IsPlaceholderTitle(n, u"[" + std::u16string(255, u'東') + u"]"));
  EXPECT_EQ(boxes.LastText(), "Cannot determine if the title should be replaced\r\n[" + tokyo + "]");

  const std::int32_t layout = MakeTemplate("Layout", 0, u"from template");
  // The name goes in as UTF-8 and must come back from Text as the same wide letters before the
  // progress message is worth checking.
  Registry(rkTemplate).RenameMember(layout, "Łódź", false);
  ASSERT_EQ(Text(rkTemplate, layout), u"Łódź");
  db.SetTemplate(n, layout);
  // This has to exist before the detaching starts, because the text it collects is shown while the
  // elements are being worked through.
  test::TShownProgressTexts shown;
  db.ImposeOrDetachTemplate(layout, false);
  EXPECT_TRUE(shown.Showed("Detaching template: Łódź")) << ::testing::PrintToString(shown.texts);
}

TEST_F(TitlesTest, AMembersUsersAreListedByTheirTitlesLettersWhole) {
  const std::int32_t n = Add();
  db.SetTitleText(n, u"Zürich lies in");
  TRegistry& images = Registry(rkImage);
  // The user is added to the image's member directly, without a component in the element. The line
  // listed for it must then take its wording from the element's title, with the letter ü intact.
  std::int32_t picture = images.AddText(u"lake");
  images.AddMemberUser(picture, n);
  std::vector<TUserLine> lines;
  images.ListUsers(picture, lines, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, u"Zürich lies in");
  EXPECT_EQ(lines[0].user, n);
}

// ---- Templates ------------------------------------------------------------------------------------

TEST_F(TitlesTest, SetTemplateMovesTheUseAndTellsTheElementWindow) {
  const std::int32_t a = Add();
  const std::int32_t item = MakeTemplate("Plain", 0, u"layout");
  const std::int32_t other = MakeTemplate("Other", 0, u"layout");
  // Counts are compared with this starting value, so the test depends on the changes made by
  // SetTemplate and not on what making the template does.
  const std::int32_t before = Uses(rkTemplate, item);
  // The element set here is the one the window shows, so changes to its template must be passed
  // on. The counter rises with each real change, which makes it the proof that setting the same
  // template again does nothing.
  services.shownElement = a;
  db.SetTemplate(a, item);
  EXPECT_EQ(db.GetTemplate(a), item);
  EXPECT_EQ(Uses(rkTemplate, item), before + 1);
  EXPECT_EQ(services.shownTemplate, item);
  EXPECT_EQ(services.counter, 1);
  db.SetTemplate(a, item);
  EXPECT_EQ(services.counter, 1) << "the same template is no change";
  db.SetTemplate(a, other);
  EXPECT_EQ(Uses(rkTemplate, item), before);
  EXPECT_EQ(Uses(rkTemplate, other), before + 1);
  EXPECT_EQ(services.shownTemplate, other);
  db.SetTemplate(a, 0);
  EXPECT_EQ(Uses(rkTemplate, other), before);
  EXPECT_EQ(db.GetTemplate(a), 0);
  // This is where templates differ from titles: a title text is dropped with its last user, while
  // a template stays available for later elements.
  EXPECT_FALSE(Registry(rkTemplate).IsDeleted(other)) << "a template without users stays";

  db.SetTemplate(a, other);
  db.DeleteElement(a);
  EXPECT_EQ(db.GetTemplate(a), 0);
}

TEST_F(TitlesTest, MissingTemplatesAreReplacedByTheStandardOnes) {
  auto& templates = static_cast<TTemplateRegistry&>(Registry(rkTemplate));
  const std::int32_t task = templates.StandardTemplate(6);
  ASSERT_GT(task, 0);
  const std::int32_t gone = MakeTemplate("Gone", 0, u"x");
  // The member is deleted on purpose, so that its number still lies within the registry but no
  // longer names a usable template. The table also tries a number past the end, which must be
  // treated alike.
  templates.DeleteMember(gone, false);
  ASSERT_TRUE(templates.IsDeleted(gone));

  struct Case {
    std::int32_t member;
    std::int32_t standard;
    std::int32_t expected;
    std::string line;
  };
  // No template (0) is a valid state and is left alone without a line. A missing member is
  // replaced by the standard one if there is one; with a standard of 0 it becomes 0, and the
  // report then says only that the template was deleted.
  const Case cases[] = {
      {0, 6, 0, ""},
      {task, 6, task, ""},
      {gone, 6, task, "\r\nMissing task template replaced with \"Task\""},
      {templates.GetMemberCount() + 5, 6, task, "\r\nMissing task template replaced with \"Task\""},
      {gone, 0, 0, "\r\nDeleted task template"},
  };
  for (const Case& c : cases) {
    // CheckTemplateName may change both the member and the report. The report begins with "start"
    // so that a line that replaced the text instead of being appended would show.
    std::int32_t member = c.member;
    std::string report = "start";
    EXPECT_EQ(db.CheckTemplateName(member, c.standard, report, "task"), !c.line.empty()) << c.member;
    EXPECT_EQ(member, c.expected) << c.member;
    EXPECT_EQ(report, "start" + c.line) << c.member;
  }
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(TitlesTest, CategoryTemplateIsAppliedAsAutoApplySays) {
  const std::int32_t itemTemplate = MakeTemplate("Q", 0, u"q");
  const std::int32_t given = MakeTemplate("Given", 0, u"g");
  struct Case {
    std::uint8_t autoApply;
    std::int32_t templateMember;  // given to the operation
    int answer;                   // to the question, when one is asked
    std::int32_t expected;
    bool asked;
  };
  // With AutoApply at 1 the question comes only when the template given is the category's own; a
  // different one is set unasked. Both No and Cancel leave the element with no template at all.
  const Case cases[] = {
      {0, 0, 0, 0, false},                     // off, nothing given
      {0, given, 0, given, false},             // a given template is set
      {2, 0, 0, itemTemplate, false},          // on: the category's
      {1, itemTemplate, idYes, itemTemplate, true},
      {1, itemTemplate, idNo, 0, true},
      {1, itemTemplate, idCancel, 0, true},
      {1, 0, 0, itemTemplate, false},          // no template given: the category's, unasked
      {1, given, 0, given, false},
  };
  for (const Case& c : cases) {
    const std::int32_t n = Add(1, etItem);
    TCategoryRecord category{};
    // The defaults are filled in first, since they would otherwise overwrite the fields set next.
    InitCategoryRecord(category);
    category.ItemTemplate = itemTemplate;
    category.AutoApply = c.autoApply;
    // Whether a question was asked is judged by the box list not being empty, so what the previous
    // row left must be cleared first.
    boxes.shown.clear();
    boxes.answers = {c.answer};
    db.ApplyCategoryTemplate(n, c.templateMember, category);
    EXPECT_EQ(db.GetTemplate(n), c.expected) << int{c.autoApply} << " " << c.templateMember;
    EXPECT_EQ(!boxes.shown.empty(), c.asked) << int{c.autoApply} << " " << c.templateMember;
    if (c.asked) {
      EXPECT_EQ(boxes.LastText(), "Apply category template?\r\nTemplate=Q");
    }
  }
  // A type without a category template: nothing.
  const std::int32_t topic = Add(1, etTopic);
  TCategoryRecord none{};
  InitCategoryRecord(none);
  // A topic takes TopicTemplate and not ItemTemplate. It is set to 0 after the defaults, so that
  // even with AutoApply at 2 there is nothing to apply.
  none.TopicTemplate = 0;
  none.AutoApply = 2;
  db.ApplyCategoryTemplate(topic, 0, none);
  EXPECT_EQ(db.GetTemplate(topic), 0);
}

TEST_F(TitlesTest, TemplatesImposedMergedAddedAndDetached) {
  const std::int32_t layout = MakeTemplate("Layout", 0, u"from template");
  const std::int32_t itemLayout = MakeTemplate("Item layout", 0, u"item template");
  // Format 1 makes this a template for items only. The refusals further down depend on it, because
  // the two templates are otherwise built in the same way.
  static_cast<TTemplateRegistry&>(Registry(rkTemplate)).SetMemberFormat(itemLayout, 1);
  const std::int32_t templateText = Registry(rkText).AddText(u"from template");

  // Impose with template 0 on an element without a template: nothing.
  const std::int32_t plain = Add();
  GiveText(plain, u"own");
  // For imposing, template 0 means the one the element already has. This element has none, so its
  // components stay and no change is announced.
  db.ApplyTemplateOperation(plain, 0, eoImposeTemplate);
  EXPECT_EQ(OwnTexts(plain), std::vector<std::u16string>{u"own"});
  EXPECT_EQ(services.counter, 0);

  // Merging or adding with template 0 is refused.
  db.ApplyTemplateOperation(plain, 0, eoMergeTemplate);
  db.ApplyTemplateOperation(plain, 0, eoAddTemplate);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Cannot merge with empty template", "Cannot merge with empty template"}));

  // An item template does not suit a topic; another template does not suit an item.
  const std::int32_t item = Add(1, etItem);
  GiveText(item, u"own item");
  // Both mismatches are passed over without a change to the components or the counter, which still
  // stands at 0. The first real change below therefore brings it to exactly 1.
  db.ApplyTemplateOperation(plain, itemLayout, eoMergeTemplate);
  db.ApplyTemplateOperation(item, layout, eoAddTemplate);
  EXPECT_EQ(OwnTexts(plain), std::vector<std::u16string>{u"own"});
  EXPECT_EQ(OwnTexts(item), std::vector<std::u16string>{u"own item"});
  EXPECT_EQ(services.counter, 0);

  // Adding appends the template's components after the element's own.
  const std::int32_t templateTextUses = Uses(rkText, templateText);
  db.ApplyTemplateOperation(plain, layout, eoAddTemplate);
  EXPECT_EQ(OwnTexts(plain), (std::vector<std::u16string>{u"own", u"from template"}));
  EXPECT_EQ(Uses(rkText, templateText), templateTextUses + 1) << "the element uses what it took";
  EXPECT_EQ(services.counter, 1);

  // Imposing the element's own template: its components take the template's layout,
  // keep the element's contents, and the template link goes.
  const std::int32_t imposed = Add();
  GiveText(imposed, u"mine");
  const std::int32_t mine = Registry(rkText).AddText(u"mine");
  db.SetTemplate(imposed, layout);
  const std::int32_t layoutUses = Uses(rkTemplate, layout);
  db.ApplyTemplateOperation(imposed, 0, eoImposeTemplate);
  EXPECT_EQ(db.GetTemplate(imposed), 0);
  EXPECT_EQ(Uses(rkTemplate, layout), layoutUses - 1);
  EXPECT_EQ(OwnTexts(imposed), std::vector<std::u16string>{u"mine"});
  EXPECT_EQ(Uses(rkText, mine), 1) << "the element's own text keeps one use";

  // Detaching only drops the link.
  const std::int32_t detached = Add();
  GiveText(detached, u"kept");
  db.SetTemplate(detached, layout);
  db.ApplyTemplateOperation(detached, layout, eoDetachTemplate);
  EXPECT_EQ(db.GetTemplate(detached), 0);
  EXPECT_EQ(OwnTexts(detached), std::vector<std::u16string>{u"kept"});
}

TEST_F(TitlesTest, ImposeOrDetachVisitsTheTemplateUsers) {
  const std::int32_t layout = MakeTemplate("Layout", 0, u"from template");
  std::vector<std::int32_t> users;
  for (int i = 0; i < 3; ++i) {
    users.push_back(Add());
    GiveText(users.back(), u"own");
    db.SetTemplate(users.back(), layout);
  }
  // An element that never had the template is included to show that the run leaves it as it is.
  const std::int32_t other = Add();
  db.ImposeOrDetachTemplate(layout, false);
  for (std::int32_t n : users) EXPECT_EQ(db.GetTemplate(n), 0);
  EXPECT_EQ(db.GetTemplate(other), 0);
  EXPECT_EQ(Uses(rkTemplate, layout), 0);
  // Without users nothing happens.
  const int counter = services.counter;
  // The detaching above has brought the use count to 0, so imposing finds nobody to visit. The
  // unchanged counter shows that no element was announced as changed.
  db.ImposeOrDetachTemplate(layout, true);
  EXPECT_EQ(services.counter, counter);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(TitlesTest, TemplateOfManyElementsIsDetachedByAScanOfAllElements) {
  const std::int32_t layout = MakeTemplate("Layout", 0, u"x");
  std::vector<std::int32_t> users;
  // 505 users are more than the template's list of users reaches. If detaching relied on that list
  // alone, the last elements would keep their link and the count would not come down to 0.
  for (int i = 0; i < 505; ++i) {
    users.push_back(Add());
    db.SetTemplate(users.back(), layout);
  }
  ASSERT_EQ(Uses(rkTemplate, layout), 505);
  db.ImposeOrDetachTemplate(layout, false);
  EXPECT_EQ(Uses(rkTemplate, layout), 0);
  EXPECT_EQ(db.GetTemplate(users.front()), 0);
  EXPECT_EQ(db.GetTemplate(users.back()), 0) << "beyond the user list";
}

TEST_F(TitlesTest, MergedDataShowsTheTemplateFilledWithTheElementsOwnContents) {
  const std::int32_t layout = MakeTemplate("Layout", 0, u"placeholder");
  const std::int32_t n = Add(1, etItem);
  GiveText(n, u"answer");
  db.SetTemplate(n, layout);
  TComponentData own(db), templateData(db), merged(db);
  // The three results are separate: what the element stores, what the template stores, and the
  // template's layout filled with the element's contents. "answer" takes the place of
  // "placeholder", and nothing needs to be saved for that.
  db.MergeComponentData(n, own, templateData, merged);
  ASSERT_EQ(own.ComponentCount(), 1);
  EXPECT_EQ(templateData.ComponentCount(), 1);
  ASSERT_EQ(merged.ComponentCount(), 1);
  EXPECT_EQ(merged.ElementNumber(), n);
  EXPECT_EQ(Text(rkText, merged.GetTextMember(1)), u"answer");

  // A template member whose record cannot be read is shown without it, and keeps its
  // position for the repair.
  auto& templates = Registry(rkTemplate);
  // Pointing the member at another slot makes its record unreadable. The merge must then show the
  // element's own component alone and leave the slot at 3, because clearing it would lose the only
  // trace of where the data was.
  templates.SetFilespaceSlot(layout, 3);
  own.DisposeComponents();
  templateData.DisposeComponents();
  merged.DisposeComponents();
  db.MergeComponentData(n, own, templateData, merged);
  EXPECT_EQ(templates.GetFilespaceSlot(layout), 3);
  EXPECT_EQ(templateData.ComponentCount(), 0);
  ASSERT_EQ(merged.ComponentCount(), 1);
  EXPECT_EQ(Text(rkText, merged.GetTextMember(1)), u"answer");
  own.DisposeComponents();
  templateData.DisposeComponents();
  merged.DisposeComponents();
}

// A partly overwritten compon.dat: the open that shows the element reports the damaged
// record and shows the element without its components, but writes nothing over the
// element file, so that the element still points at its data for the repair.
TEST_F(TitlesTest, ShowingAnElementOfADamagedComponentFileWritesNothingOverTheElementFile) {
  const std::int32_t n = Add(1, etItem);
  GiveText(n, u"question");
  const TItemInfo stored = Record(n);
  // The element must really have a stored record, since the damage below is done at this position
  // and the later checks compare against it.
  ASSERT_GE(stored.ComponentPosition, 0);
  // The collection is closed before its files are read and altered, so that no pending write mixes
  // with the damage or with the saved copy of the element file.
  db.CloseCollection();
  const std::string compon = home.File("study/info/compon.dat");
  const std::string elinfo = home.File("study/info/elinfo.dat");
  std::string damaged = test::ReadBytes(compon);
  ASSERT_GT(damaged.size(), static_cast<std::size_t>(stored.ComponentPosition) + 4);
  damaged.replace(static_cast<std::size_t>(stored.ComponentPosition), 4, 4, '\0');
  test::WriteBytes(compon, damaged);
  const std::string before = test::ReadBytes(elinfo);
  boxes.shown.clear();

  std::string path = home.File("study.Kno");
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  TComponentData own(db), templateData(db), merged(db);
  db.MergeComponentData(n, own, templateData, merged);
  EXPECT_EQ(merged.ComponentCount(), 0);
  own.DisposeComponents();
  templateData.DisposeComponents();
  merged.DisposeComponents();
  // The position is checked in the open collection first; the comparison of file bytes comes after
  // the close, so that anything written while closing is caught too.
  EXPECT_EQ(Record(n).ComponentPosition, stored.ComponentPosition);
  db.CloseCollection();
  EXPECT_EQ(test::ReadBytes(elinfo), before) << "the open wrote over the element file";
  // Said once, as the collection's damage.
  ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
  EXPECT_NE(boxes.Texts()[0].find("info/compon.dat: the component record of element #" + std::to_string(n)),
            std::string::npos)
      << boxes.Texts()[0];
  db.OpenCollection(path, true);  // for the fixture's own close
}

// ---- Element types ----------------------------------------------------------------------------------

TEST_F(TitlesTest, TypeChangesMoveDueElementsBetweenTheOutstandingLists) {
  struct Case {
    TElementType from;
    TElementType to;
    TElementStatus status;
    bool due;
    int itemsChange;
    int memorizedItemsChange;
    bool inItems;   // afterwards
    bool inTopics;  // afterwards
  };
  // The Items count follows the type in each row, while MemorizedItems moves only for memorized
  // elements. In the third row the element is not due, so it stays in the items' list although it
  // is now a topic.
  const Case cases[] = {
      {etItem, etTopic, esMemorized, true, -1, -1, false, true},
      {etTopic, etItem, esMemorized, true, +1, +1, true, false},
      {etItem, etTopic, esMemorized, false, -1, -1, true, false},  // not due: the lists stay
      {etItem, etTopic, esPending, true, -1, 0, false, false},     // not memorized: in no list
  };
  const std::int16_t today = db.Today();
  for (const Case& c : cases) {
    const std::int32_t n = Add(1, c.from);
    TItemInfo record = Record(n);
    record.Status = c.status;
    // The last repetition was 5 days ago, so an interval of 5 falls due today and one of 6 falls
    // due tomorrow.
    record.LastRepetition = static_cast<std::int16_t>(today - 5);
    record.Interval = c.due ? 5 : 6;
    record.Repetitions = 1;
    {
      TStoreOperation operation;
      db.WriteElementData(n, record);
      if (c.status == esMemorized) {
        // The record is written directly, so the distributions and the outstanding list have to be
        // brought in line by hand. Otherwise the type change would take away counts that were
        // never added.
        db.UpdateDistributions(record, +1);
        (c.from == etItem ? db.OutstandingItems() : db.OutstandingTopics())->AddElement(n, false);
      }
    }
    // The counts are read after the setup, so the differences below come from SetElementType
    // alone.
    const std::int32_t items = db.Header().Items;
    const std::int32_t memorized = db.Header().Memorized;
    const std::int32_t memorizedItems = db.Header().MemorizedItems;
    services.calls.clear();
    db.SetElementType(n, c.to, false, true);
    EXPECT_EQ(Record(n).Type, c.to);
    EXPECT_EQ(db.Header().Items, items + c.itemsChange);
    EXPECT_EQ(db.Header().Memorized, memorized);
    EXPECT_EQ(db.Header().MemorizedItems, memorizedItems + c.memorizedItemsChange);
    EXPECT_EQ(db.OutstandingItems()->Contains(n), c.inItems) << c.from << c.to << c.due;
    EXPECT_EQ(db.OutstandingTopics()->Contains(n), c.inTopics) << c.from << c.to << c.due;
    EXPECT_EQ(services.calls, std::vector<std::string>{"changed " + std::to_string(n)});
  }
  // The A-Factor follows the type's scale (3.0 on the item scale is 1.361 on the topic scale).
  const std::int32_t n = Add(1, etItem);
  db.MakeTopic(n);
  // The factor is stored in thousandths, so 1361 stands for 1.361.
  EXPECT_EQ(Record(n).AFactor, 1361);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(TitlesTest, TaskTypeBringsAndTakesTheTask) {
  const std::int32_t tasklist = CollectionOptions().currentTasklist;
  TTasklist* list = db.CurrentTasklist();
  ASSERT_NE(list, nullptr);
  const std::int32_t n = Add();
  db.SetTitleText(n, u"Write letter");

  // Becoming a task asks; No leaves the element a topic.
  boxes.answers = {idNo};
  // Refusing must stop the whole change: the type stays as it was and no task is left behind in
  // the list.
  db.SetElementType(n, etTask, true, false);
  EXPECT_EQ(Record(n).Type, etTopic);
  EXPECT_EQ(boxes.LastText(), "Do you want to add the element to the current tasklist?\r\nElement #" + std::to_string(n) +
                                  "\r\nTasklist=Tasks");
  EXPECT_EQ(list->RecordCount(), 0);

  boxes.answers = {idYes};
  db.SetElementType(n, etTask, true, false);
  EXPECT_EQ(Record(n).Type, etTask);
  std::int32_t task = 0;
  std::int32_t owner = 0;
  // Both values are filled in by the call: the number of the task and the tasklist that holds it.
  // The two are 0 for an element without a task.
  db.GetTaskData(n, task, owner);
  EXPECT_EQ(task, 1);
  EXPECT_EQ(owner, tasklist);
  EXPECT_EQ(Uses(rkTasklist, tasklist), 1);
  EXPECT_EQ(db.GetTaskDescription(tasklist, task), u"Write letter");

  // Leaving Task asks too; No keeps the task.
  boxes.answers = {idNo};
  db.SetElementType(n, etItem, true, false);
  EXPECT_EQ(boxes.LastText(), "Delete associated task?");
  EXPECT_EQ(Record(n).Type, etTask);
  EXPECT_TRUE(list->TaskExists(1));

  boxes.answers = {idYes};
  // The type, the task in the list, the element's own link to it and the tasklist's use must all
  // go together; one left behind would point at a task that no longer exists.
  db.SetElementType(n, etItem, true, false);
  EXPECT_EQ(Record(n).Type, etItem);
  EXPECT_FALSE(list->TaskExists(1));
  db.GetTaskData(n, task, owner);
  EXPECT_EQ(task, 0);
  EXPECT_EQ(owner, 0);
  EXPECT_EQ(Uses(rkTasklist, tasklist), 0);
}

// ---- Copies and questions ------------------------------------------------------------------------------

TEST_F(TitlesTest, CopyOfComponentDataForADuplicate) {
  const std::int32_t tasklist = CollectionOptions().currentTasklist;
  const std::int32_t layout = MakeTemplate("Layout", 0, u"x");
  const std::int32_t source = Add();
  db.SetTitleText(source, u"Errand");
  GiveText(source, u"content");
  db.SetTemplate(source, layout);
  db.MakeTask(source);
  TItemInfo record = Record(source);
  // An uncommon value is written into the source so that the copy can be seen to take it over
  // instead of keeping its own default.
  record.ForgettingIndex = 7;
  {
    TStoreOperation operation;
    db.WriteElementData(source, record);
  }
  const std::int32_t content = Registry(rkText).AddText(u"content");
  ASSERT_EQ(Uses(rkText, content), 1);

  const std::int32_t copy = Add(1, etTask);
  // The copy gets a task of its own in the same list, number 2 next to the source's number 1,
  // described by the copy's title and not by the source's.
  db.CopyComponentData(source, copy, true);
  EXPECT_EQ(OwnTexts(copy), std::vector<std::u16string>{u"content"});
  EXPECT_EQ(Uses(rkText, content), 2);
  EXPECT_EQ(Record(copy).Template, layout);
  EXPECT_EQ(Record(copy).ForgettingIndex, 7);
  EXPECT_EQ(Uses(rkTemplate, layout), 2);
  EXPECT_EQ(db.GetReference(copy), source) << "the copy refers back to its source";
  std::int32_t task = 0;
  std::int32_t owner = 0;
  db.GetTaskData(copy, task, owner);
  EXPECT_EQ(owner, tasklist);
  EXPECT_EQ(task, 2);
  EXPECT_EQ(Uses(rkTasklist, tasklist), 2);
  const std::int32_t description = db.GetTaskDescriptionMember(tasklist, task);
  EXPECT_EQ(Text(rkText, description), db.GetTitleText(copy));
  EXPECT_EQ(Uses(rkText, description), 2) << "through the tasklist file and the element's data";
  // The copy's task goes as any other: every use it brought goes with it.
  db.DeleteElementTask(copy);
  EXPECT_EQ(Uses(rkTasklist, tasklist), 1);
  // The description had two uses, one from the tasklist and one from the element's data. Deleting
  // the task must give up both to reach 0.
  EXPECT_EQ(Uses(rkText, description), 0);

  // Without the task: the copy is in no tasklist.
  const std::int32_t plain = Add();
  db.CopyComponentData(source, plain, false);
  db.GetTaskData(plain, task, owner);
  EXPECT_EQ(task, 0);
  EXPECT_EQ(owner, 0);
  EXPECT_EQ(Uses(rkTasklist, tasklist), 1);
  // The source and the two copies share one text member, so leaving out the task does not change
  // how contents are counted.
  EXPECT_EQ(Uses(rkText, content), 3);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(TitlesTest, QuestionsAboutComponentData) {
  const std::int32_t topic = Add(1, etTopic);
  const std::int32_t item = Add(1, etItem);
  EXPECT_FALSE(db.HasComponents(topic));
  EXPECT_EQ(db.GetReference(topic), 0);
  EXPECT_TRUE(db.IsArticle(topic));
  EXPECT_FALSE(db.IsArticle(item));
  // The two texts have 12 and 3 characters, which make up the 15 expected below.
  GiveText(item, u"twelve chars");
  GiveText(item, u"abc");
  EXPECT_TRUE(db.HasComponents(item));

  // Starting from -1 shows that GetTextSizes writes both results, including the one that is 0.
  std::int64_t other = -1;
  std::int64_t itemTotal = -1;
  db.GetTextSizes(item, etItem, other, itemTotal);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(itemTotal, 15);
  // The type passed in decides which total receives the size, and not the element's stored type:
  // the same item counts under the other total when asked about as a topic.
  db.GetTextSizes(item, etTopic, other, itemTotal);
  EXPECT_EQ(other, 15);
  EXPECT_EQ(itemTotal, 0);
  db.GetTextSizes(topic, etTopic, other, itemTotal);
  EXPECT_EQ(other, 0);

  // A topic that refers to another element is no article.
  TComponentData data(db);
  data.LoadElement(topic);
  // The parameters are taken out, changed and set back as a whole, so the other values stay as
  // they were; the reference is seen by GetReference after the save.
  TElementParameters p = data.Parameters();
  p.Hyperlink = item;
  data.SetParameters(p);
  data.Save(topic);
  data.DisposeComponents();
  EXPECT_EQ(db.GetReference(topic), item);
  EXPECT_FALSE(db.IsArticle(topic));
  EXPECT_FALSE(db.HasComponents(topic)) << "parameters alone are no components";
}

}  // namespace
}  // namespace qv
