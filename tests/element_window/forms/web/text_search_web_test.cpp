// The text search dialog beside the element window: it stays open while "Find Next" steps
// from hit to hit in a text being edited; in an HTML view the occurrences are highlighted,
// the dialog closes and each further search selects the next highlight.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "browsing/element_search.h"
#include "collection/subset_learn_rec.h"
#include "foundation/queue.h"
#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/forms/text_menu.h"
#include "element_window/forms/web/html_view_fixture.h"
#include "element_window/text_commands.h"

namespace qv::test {
namespace {

class TextSearchWeb : public HtmlViewFixture {
 public:
  TTextSearchDlg* Dialog() { return form->findChild<TTextSearchDlg*>(QStringLiteral("TextSearchDlg")); }
  void FindNext(const QString& text) {
    ASSERT_NE(Dialog(), nullptr);
    ASSERT_TRUE(Dialog()->isVisible());
    Dialog()->findChild<QLineEdit*>(QStringLiteral("FindEdit"))->setText(text);
    QTest::mouseClick(Dialog()->findChild<QPushButton*>(QStringLiteral("FindNext")), Qt::LeftButton);
    Settle();
  }
  std::pair<int, int> Selection(int n) {
    int start = -1, length = -1;
    TComponentControl* control = Core().ComponentData().GetComponentType(n) == ctHTML
                                     ? Core().Components().Control(n)
                                     : Core().Components().Editor(n)->Memo();
    if (Core().ComponentData().GetComponentType(n) == ctHTML)
      control->HtmlSelection(start, length);
    else
      control->TextSelection(start, length);
    return {start, length};
  }
};

TEST_F(TextSearchWeb, TheDialogStaysOpenWhileFindNextStepsThroughAText) {
  const std::int32_t n = AddPlacedItem(u"one two one two one", u"answer");
  Core().GoToElement(n);
  Settle();
  ASSERT_EQ(Core().ComponentData().GetComponentType(1), ctText);
  Core().StoreCurrentComponent(1);
  SearchClick(Core());
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_TRUE(Dialog()->isVisible());
  EXPECT_FALSE(Dialog()->isModal());
  EXPECT_TRUE(Core().TextSearchFlag());
  EXPECT_EQ(Core().Components().GetComponentState(1), emEditing);
  // Each Find Next goes on from the hit before; the window stays usable meanwhile.
  const std::pair<int, int> hits[] = {{4, 3}, {12, 3}};
  FindNext(QStringLiteral("two"));
  EXPECT_EQ(Selection(1), hits[0]);
  EXPECT_TRUE(Dialog()->isVisible());
  EXPECT_TRUE(form->isEnabled());
  FindNext(QStringLiteral("two"));
  EXPECT_EQ(Selection(1), hits[1]);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  // Past the last hit: reported, the selection stays.
  FindNext(QStringLiteral("two"));
  EXPECT_EQ(Selection(1), hits[1]);
  ASSERT_EQ(boxes.Count("MsgDialogInformation"), 1);
  EXPECT_EQ(boxes.LastText().rfind("Search string not found: \"two\"", 0), 0u) << boxes.LastText();
  // Closing gives the dialog's state back.
  EXPECT_TRUE(CloseTextSearch(Core()));
  EXPECT_FALSE(Dialog()->isVisible());
  EXPECT_FALSE(CloseTextSearch(Core()));
}

// A run resumed after the program's end starts at the element the window still shows,
// which is not loaded again: the run's highlight text is marked in it all the same.
TEST_F(TextSearchWeb, ARunResumedAtTheShownElementMarksItsHighlightText) {
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(n);
    data.NewComponent(1, ctHTML);
    data.SetTextMember(1, Texts().AddText(u"Alpha Beta one"), false);
    SetComponentRect(data, 1, 10, 10, 400, 100);
    data.SetModified();
    data.Save(n);
  }
  TQueue subset;
  subset.AddElement(n, true);
  const std::string file = home.File("learn.sub");
  subset.SaveToFile(file);
  const TSearchState saved = SearchState();
  SearchState() = TSearchState{};
  Core().GoToElement(n);
  Settle();
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  ASSERT_NE(Plain(1).find(u"Beta"), std::u16string::npos);
  auto marked = [this] { return View(1)->HtmlText(false).find("SearchHighlight") != std::string::npos; };
  ASSERT_FALSE(marked());
  // The run as the collection keeps it across the program's end.
  TSubsetLearnRec& run = SubsetLearnRec();
  run.kind = lkSubsetLearning;
  run.name = "2 users of \"BETA\"";
  run.subsetFile = file;
  run.highlight = "Beta";
  boxes.answers = {idYes, idYes};  // resume, then go on with the pending element
  Core().LearnClick();
  Settle();
  EXPECT_EQ(Core().DisplayedElement(), n);
  EXPECT_TRUE(QTest::qWaitFor(marked, 10000)) << View(1)->HtmlText(false);
  Core().StopLearning(true);
  db.FreeBranchLearning();
  SearchState() = saved;
}

TEST_F(TextSearchWeb, AnHtmlViewHighlightsEveryHitAndEachSearchSelectsTheNext) {
  NewItemWithQuestion("red blue red green red");
  Core().StoreCurrentComponent(1);
  SearchClick(Core());
  ASSERT_NE(Dialog(), nullptr);
  // An HTML view takes no options (it finds every occurrence): they show, all cleared,
  // and cannot be chosen.
  for (const char* name : {"MatchCase", "WholeWord", "Up", "Down"}) {
    auto* option = Dialog()->findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_NE(option, nullptr) << name;
    EXPECT_TRUE(option->isVisible()) << name;
    EXPECT_FALSE(option->isEnabled()) << name;
    EXPECT_FALSE(option->isChecked()) << name;
  }
  FindNext(QStringLiteral("red"));
  EXPECT_FALSE(Dialog()->isVisible());
  EXPECT_TRUE(View(1)->HtmlHighlighted());
  EXPECT_EQ(Selection(1), std::make_pair(0, 3));
  // F3 again: the next highlight, without the dialog.
  SearchClick(Core());
  EXPECT_FALSE(Dialog()->isVisible());
  EXPECT_EQ(Selection(1), std::make_pair(9, 3));
  SearchClick(Core());
  EXPECT_EQ(Selection(1), std::make_pair(19, 3));
  // Past the last one the highlights go and the dialog asks again.
  SearchClick(Core());
  EXPECT_TRUE(Dialog()->isVisible());
  EXPECT_FALSE(View(1)->HtmlHighlighted());
  // The highlights never reach the stored text.
  FindNext(QStringLiteral("blue"));
  Core().SaveElement();
  std::int32_t member = Core().ComponentData().GetTextMember(1);
  ASSERT_GT(member, 0);
  EXPECT_EQ(Texts().GetMemberText(member), u"red blue red green red");
  // Nothing found is reported.
  SearchClick(Core());
  SearchClick(Core());
  FindNext(QStringLiteral("purple"));
  EXPECT_EQ(boxes.LastText().rfind("Search string not found: \"purple\"", 0), 0u) << boxes.LastText();
}

// The program-wide search text is marked when a view starts being edited; typing at a mark
// takes it away; the marks never reach the stored text.
TEST_F(TextSearchWeb, StartingToEditMarksTheProgramsSearchText) {
  const std::u16string searched = SearchState().wideSearchText;
  SearchState().wideSearchText.clear();
  NewItemWithQuestion("red blue");
  Core().SetComponentState(1, emPresentation);
  Settle();
  EXPECT_FALSE(View(1)->HtmlHighlighted());
  SearchState().wideSearchText = u"BLUE";
  Core().SetComponentState(1, emEditing);
  EXPECT_TRUE(QTest::qWaitFor([&] { return View(1)->HtmlHighlighted(); }, 20000));
  EXPECT_EQ(Plain(1), u"red blue");
  // What is typed at a mark does not take its look: the mark goes.
  View(1)->SetFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" sky"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Plain(1) == u"red blue sky"; }, 20000));
  EXPECT_FALSE(View(1)->HtmlHighlighted());
  Core().SaveElement();
  std::int32_t member = Core().ComponentData().GetTextMember(1);
  ASSERT_GT(member, 0);
  EXPECT_EQ(Texts().GetMemberText(member), u"red blue sky");
  SearchState().wideSearchText = searched;
}

// A shown text is marked too, once its document is in; a read-only one never is.
TEST_F(TextSearchWeb, AShownTextIsMarkedUnlessItIsReadOnly) {
  const std::u16string searched = SearchState().wideSearchText;
  SearchState().wideSearchText.clear();
  const std::int32_t n = NewItemWithQuestion("red blue");
  SearchState().wideSearchText = u"blue";
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    SetReadOnly(Core(), 1, readOnly);
    Core().SaveElement();
    Core().GoToElement(1);
    Settle();
    Core().GoToElement(n);
    Settle();
    ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
    EXPECT_EQ(View(1)->HtmlHighlighted(), !readOnly);
  }
  SearchState().wideSearchText = searched;
}

}  // namespace
}  // namespace qv::test
