// HTML components edited in place on the HTML engine: a new item's question and answer
// are typed into their views, saved into the collection and shown again; keys in a view
// that only shows its document reach the element window.
#include <QApplication>
#include <QWebEngineView>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "collection/filespace.h"
#include "element_window/component_windows.h"
#include "element_window/forms/web/html_view_fixture.h"
#include "foundation/file_ops.h"

namespace qv::test {
namespace {

class HtmlEditing : public HtmlViewFixture {
 public:
  static void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
};

TEST_F(HtmlEditing, TypedQuestionAndAnswerOfANewItemAreSavedAndShownAgain) {
  Core().AddNewClick();
  Settle();
  const std::int32_t n = Core().DisplayedElement();
  ASSERT_GT(n, 0);
  ASSERT_GE(Core().ComponentData().ComponentCount(), 2);
  ASSERT_EQ(Core().ComponentData().GetComponentType(1), ctHTML);
  ASSERT_EQ(Core().Components().GetComponentState(1), emEditing);
  ASSERT_NE(View(1), nullptr);
  ASSERT_TRUE(View(1)->WaitForDocument());
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  EXPECT_TRUE(View(1)->HtmlEditing());

  Type("Capital of France");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"Capital of France") != std::u16string::npos; }, 20000));
  EXPECT_TRUE(View(1)->IsModified());
  // Tab goes on to the answer, which is edited next.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(2); }, 20000));
  ASSERT_TRUE(View(2)->HtmlEditing());
  Type("Paris & <b>");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(2).find(u"Paris & <b>") != std::u16string::npos; }, 20000));

  Core().SaveElement();
  // What reached the disk: each component's text member holds what was typed.
  TComponentData saved(db);
  TComponentData own(db);
  TComponentData templ(db);
  db.MergeComponentData(n, own, templ, saved);
  struct {
    int component;
    std::u16string text;
  } const expected[] = {{1, u"Capital of France"}, {2, u"Paris & <b>"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.component);
    std::int32_t member = saved.GetTextMember(e.component);
    ASSERT_GT(member, 0);
    EXPECT_EQ(Texts().GetMemberText(member), e.text);
    ASSERT_EQ(Texts().GetMemberFormat(member), mfHtml);
    const std::string file = ReadTextFile(GetSlotFileName(db, Texts().GetFilespaceSlot(member), stPrimary));
    EXPECT_NE(file.find(e.component == 1 ? "Capital of France" : "Paris &amp; &lt;b&gt;"), std::string::npos) << file;
  }
  own.DisposeComponents();
  templ.DisposeComponents();
  saved.DisposeComponents();

  // Shown again from the collection: the texts come back.
  Core().RequestReload(true);
  Core().ActivateElement(false);
  Settle();
  for (const auto& e : expected) {
    SCOPED_TRACE(e.component);
    ASSERT_NE(View(e.component), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(e.component).find(e.text) != std::u16string::npos; }, 20000));
  }
}

TEST_F(HtmlEditing, AKeyInAViewThatOnlyShowsReachesTheElementWindow) {
  Core().AddNewClick();
  Settle();
  ASSERT_EQ(Core().ComponentData().GetComponentType(1), ctHTML);
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  // Esc in the edited view: presentation; the view only shows its document now.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  Settle();
  ASSERT_EQ(Core().ElementMode(), emPresentation);
  ASSERT_FALSE(View(1)->HtmlEditing());
  View(1)->View()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  // "E" is the window's key that puts the text components into editing.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_E);
  Settle();
  EXPECT_EQ(Core().Components().GetComponentState(1), emEditing);
  EXPECT_TRUE(View(1)->HtmlEditing());
  EXPECT_EQ(Plain(1).find(u"e"), std::u16string::npos) << "the key went into the document";
}

// The element menu's keys reach the window from a text being edited: Ctrl+Enter browses
// the branch, Alt+Home goes to the first element; neither goes into the document.
TEST_F(HtmlEditing, TheElementMenusKeysReachTheWindowFromAnEditedView) {
  int browsed = 0;
  Core().Services().browseBranch = [&] { ++browsed; };
  Core().AddNewClick();
  Settle();
  const std::int32_t n = Core().DisplayedElement();
  ASSERT_GT(n, 1);
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  ASSERT_TRUE(View(1)->HtmlEditing());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(browsed, 1);
  EXPECT_EQ(Core().DisplayedElement(), n);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Core().DisplayedElement() == 1; }, 20000));
}

// F5 in a text being edited leaves the edit, its text stored; the window layouts are
// not touched.
TEST_F(HtmlEditing, F5InAnEditedViewLeavesTheEditAndNothingElse) {
  std::vector<TMainFormCommand> commands;
  Core().Services().mainCommand = [&](TMainFormCommand command) { commands.push_back(command); };
  Core().AddNewClick();
  Settle();
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  ASSERT_TRUE(View(1)->HtmlEditing());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Core().ElementMode() == emPresentation; }, 20000));
  Settle();
  EXPECT_FALSE(View(1)->HtmlEditing());
  EXPECT_TRUE(commands.empty());
}

}  // namespace
}  // namespace qv::test
