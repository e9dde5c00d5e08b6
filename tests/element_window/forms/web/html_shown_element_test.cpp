// The HTML views of the element window always show the element displayed: a document the
// previous element's view loaded from a file (an imported one) neither stays on the screen
// for the next element nor reaches its texts.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWebEngineView>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/text_commands.h"
#include "element_window/forms/web/html_view_fixture.h"

namespace qv::test {
namespace {

class HtmlShownElement : public HtmlViewFixture {
 public:
  void SetUp() override {
    HtmlViewFixture::SetUp();
    saved_ = ComponentCommandWindows();
  }
  void TearDown() override {
    ComponentCommandWindows() = saved_;
    HtmlViewFixture::TearDown();
  }
  // Imports a small rich text file into the question of the element shown through the
  // component menu's "Import file", and waits until the view shows it.
  void ImportIntoQuestion() {
    const std::string file = home.File("capital.rtf");
    WriteBytes(file, "{\\rtf1\\ansi Paris is the capital.\\par}");
    ComponentCommandWindows().chooseImportFile = [file](std::uint8_t, const std::string&) { return file; };
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
    auto* import = menu->findChild<QAction*>("MIImport");
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->isEnabled());
    import->trigger();
    Settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"Paris is the capital.") != std::u16string::npos; }, 20000))
        << QString::fromStdU16String(Plain(1)).toStdString();
  }
  // The question as stored for element n.
  std::u16string StoredQuestion(std::int32_t n) {
    TComponentData saved(db), own(db), templ(db);
    db.MergeComponentData(n, own, templ, saved);
    std::int32_t member = saved.GetTextMember(1);
    own.DisposeComponents();
    templ.DisposeComponents();
    saved.DisposeComponents();
    return member > 0 ? Texts().GetMemberText(member) : std::u16string();
  }
  // The question's view has loaded its document and shows exactly this plain text.
  ::testing::AssertionResult Shows(const std::u16string& text) {
    if (View(1) == nullptr || !View(1)->WaitForDocument()) return ::testing::AssertionFailure() << "no document";
    std::u16string shown;
    if (QTest::qWaitFor([&] { return (shown = Plain(1)) == text; }, 5000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows \"" << QString::fromStdU16String(shown).toStdString() << '"';
  }

 private:
  TComponentCommandWindows saved_;
};

// A new item added after an import shows an empty question; what is typed is its own.
TEST_F(HtmlShownElement, ANewItemAfterAnImportShowsAndStoresOnlyItsOwnQuestion) {
  const std::int32_t first = NewItemWithQuestion("Capital");
  ASSERT_NO_FATAL_FAILURE(ImportIntoQuestion());

  Core().AddNewClick();
  Settle();
  const std::int32_t second = Core().DisplayedElement();
  ASSERT_NE(second, first);
  EXPECT_TRUE(Shows(u""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  QTest::keyClicks(QApplication::focusWidget(), "second");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"second") != std::u16string::npos; }, 20000));
  Core().SaveElement();

  EXPECT_EQ(StoredQuestion(second), u"second");
  EXPECT_EQ(StoredQuestion(first), u"Paris is the capital.");
}

// Going to another element after an import shows that element's own question, whether it
// has one or not, and going back shows the imported document again.
TEST_F(HtmlShownElement, NavigationAfterAnImportShowsEachElementsOwnQuestion) {
  const std::int32_t withText = NewItemWithQuestion("Berlin");
  // An item whose question is empty: only its answer was typed.
  Core().AddNewClick();
  Settle();
  const std::int32_t empty = Core().DisplayedElement();
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(2); }, 20000));
  QTest::keyClicks(QApplication::focusWidget(), "no question");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(2).find(u"no question") != std::u16string::npos; }, 20000));
  const std::int32_t imported = NewItemWithQuestion("Capital");
  ASSERT_NO_FATAL_FAILURE(ImportIntoQuestion());
  Core().SaveElement();

  struct {
    const char* name;
    TNavigationMove move;
    std::int32_t element;
    std::u16string question;
  } const steps[] = {{"previous to an empty question", TNavigationMove::Previous, empty, u""},
                     {"next to the imported one", TNavigationMove::Next, imported, u"Paris is the capital."},
                     {"back past the empty one", TNavigationMove::Previous, empty, u""},
                     {"previous to a question", TNavigationMove::Previous, withText, u"Berlin"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    Core().NavigationButtonClick(s.move);
    Settle();
    ASSERT_EQ(Core().DisplayedElement(), s.element);
    EXPECT_TRUE(Shows(s.question));
  }
  Core().SaveElement();
  EXPECT_EQ(StoredQuestion(withText), u"Berlin");
  EXPECT_EQ(StoredQuestion(empty), u"");
  EXPECT_EQ(StoredQuestion(imported), u"Paris is the capital.");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The style of an HTML text is linked from the Links submenu as from Text > Style: the
// style registry window is asked for a member; a plain text has no such item.
TEST_F(HtmlViewFixture, LinksOfAnHtmlTextLinkItsStyle) {
  const std::int32_t n = AddTopic();
  {
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctHTML);
    data.NewComponent(2, ctText);
    data.SetTextMember(2, Texts().AddText(u"plain"), false);
    SetComponentRect(data, 1, 10, 10, 300, 100);
    SetComponentRect(data, 2, 10, 120, 300, 50);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  Core().GoToElement(n);
  Settle();
  const TTextCommandWindows saved = TextCommandWindows();
  std::vector<std::uint8_t> kinds;
  TextCommandWindows().requestMember = [&](std::uint8_t kind, std::function<void(std::int32_t)>) {
    kinds.push_back(kind);
  };
  std::unique_ptr<QMenu> text(form->BuildComponentMenu(2));
  EXPECT_EQ(text->findChild<QAction*>("MILinksStyle"), nullptr);
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  auto* links = menu->findChild<QMenu*>(QStringLiteral("MILinks"));
  auto* style = menu->findChild<QAction*>(QStringLiteral("MILinksStyle"));
  ASSERT_TRUE(links && style);
  EXPECT_TRUE(links->actions().contains(style));
  EXPECT_EQ(style->text(), "&Style");
  style->trigger();
  TextCommandWindows() = saved;
  EXPECT_EQ(kinds, std::vector<std::uint8_t>{rkStyle});
}

}  // namespace
}  // namespace qv::test
