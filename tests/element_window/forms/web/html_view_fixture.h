// The element window over a fresh collection with the HTML views of its components at
// hand: a view, whether the focus is inside it, and its document's plain text.
#pragma once

#include <QApplication>
#include <QWebEngineView>

#include <string>

#include "element_window/forms/element_window_form_fixture.h"

namespace qv::test {

class HtmlViewFixture : public ElementWindowFormTest {
 public:
  TQtHtmlControl* View(int n) { return dynamic_cast<TQtHtmlControl*>(AsQtControl(Core().Components().Control(n))); }
  // The focus is inside component n's view, and its document has heard of it.
  bool FocusIn(int n) {
    TQtHtmlControl* view = View(n);
    QWidget* focus = QApplication::focusWidget();
    return view && focus && (focus == view->View() || view->View()->isAncestorOf(focus)) &&
           view->RunScript("document.hasFocus()").toBool();
  }
  std::u16string Plain(int n) { return View(n) ? View(n)->HtmlPlainText() : std::u16string(); }
  // A new item with the question's view edited and focused, and the text typed into it.
  std::int32_t NewItemWithQuestion(const QString& text) {
    Core().AddNewClick();
    Settle();
    const std::int32_t n = Core().DisplayedElement();
    EXPECT_EQ(Core().ComponentData().GetComponentType(1), ctHTML);
    EXPECT_TRUE(View(1) && View(1)->WaitForDocument());
    EXPECT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
    QTest::keyClicks(QApplication::focusWidget(), text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(text.toStdU16String()) != std::u16string::npos; }, 20000));
    return n;
  }
};

}  // namespace qv::test
