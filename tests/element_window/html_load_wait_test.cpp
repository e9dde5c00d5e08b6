// A view's wait for its document: the program's posted messages wait for its end, in
// their order; the element window keeps its element meanwhile; another element shown at
// the end is reported.
#include <gtest/gtest.h>

#include <vector>

#include "element_window/element_window_fixture.h"
#include "element_window/html_view.h"
#include "foundation/reporting.h"

namespace qv::test {
namespace {

using HtmlLoadWait = ElementWindowTest;

TEST_F(HtmlLoadWait, PostedMessagesWaitInTheirOrderAndTheElementShownStays) {
  const std::int32_t first = AddItem(u"first");
  const std::int32_t second = AddItem(u"second");
  window->NewElement(first, emPresentation, 0);
  ASSERT_EQ(window->DisplayedElement(), first);
  std::vector<int> posted;
  // Outside a wait a message is handled at once.
  EXPECT_FALSE(HoldPostedMessage([&] { posted.push_back(0); }));
  EXPECT_FALSE(HtmlLoadWaiting());
  {
    THtmlLoadWait outer;
    EXPECT_TRUE(HtmlLoadWaiting());
    EXPECT_TRUE(HoldPostedMessage([&] { posted.push_back(1); }));
    {
      // A wait inside another: its end posts nothing yet.
      THtmlLoadWait inner;
      EXPECT_TRUE(HoldPostedMessage([&] { posted.push_back(2); }));
    }
    EXPECT_TRUE(HtmlLoadWaiting());
    EXPECT_TRUE(posted.empty());
    window->NewElement(second, emPresentation, 0);
    EXPECT_EQ(window->DisplayedElement(), first);
  }
  EXPECT_FALSE(HtmlLoadWaiting());
  EXPECT_EQ(posted, (std::vector<int>{1, 2}));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  window->NewElement(second, emPresentation, 0);
  EXPECT_EQ(window->DisplayedElement(), second);
}

TEST_F(HtmlLoadWait, AnotherElementShownAtTheEndIsReported) {
  const std::int32_t first = AddItem(u"first");
  const std::int32_t second = AddItem(u"second");
  window->NewElement(first, emPresentation, 0);
  // The window's element as the watch sees it, changed behind the window's back.
  const THtmlLoadWatch windowWatch = HtmlLoadWatch();
  ASSERT_TRUE(windowWatch.displayed);
  std::int32_t shown = windowWatch.displayed();
  ASSERT_EQ(shown, first);
  HtmlLoadWatch().displayed = [&shown] { return shown; };
  {
    THtmlLoadWait wait;
    shown = second;
  }
  HtmlLoadWatch() = windowWatch;
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogErrorLink");
  EXPECT_EQ(boxes.shown[0].text, "Element changed while loading HTML\r\nLoading: " + db.DescribeElement(first) +
                                     "\r\nChanged to: " + db.DescribeElement(second));
  EXPECT_EQ(boxes.shown[0].link, HelpPageAddress("html"));
}

}  // namespace
}  // namespace qv::test
