// The spell pad on the element window's form: the learner types into the real line edit,
// Enter grades, and every new repetition of the element starts with an empty pad.
#include <QLineEdit>

#include "element_window/forms/element_window_form_fixture.h"
#include "registries/component_data.h"

namespace qv {
namespace {

class SpellPadForm : public test::ElementWindowFormTest {
 protected:
  // An item asking "Colour?" with a spell pad expecting "colour", shown in every state;
  // with `answer`, a Text answer component follows, else the pad is all there is to answer.
  std::int32_t AddSpellItem(bool answer) {
    const std::int32_t n = AddItem(u"Colour?", answer ? u"the colour" : u"");
    TComponentData data(db);
    EXPECT_TRUE(data.LoadElement(n));
    const int pad = data.ComponentCount() + 1;
    data.NewComponent(pad, ctSpell);
    data.SetTextMember(pad, Texts().AddText(u"colour"), false);
    SetComponentRect(data, pad, 20, 200, 300, 30);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    padNumber = pad;
    return n;
  }
  QLineEdit* Pad() { return qobject_cast<QLineEdit*>(form->ComponentWidget(padNumber)); }
  // Types the text into the pad and presses Enter there.
  void Answer(const char* text) {
    QLineEdit* pad = Pad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->isVisible());
    pad->setFocus();
    QTest::keyClicks(pad, text);
    QTest::keyClick(pad, Qt::Key_Return);
    Settle();
  }

  int padNumber = 0;
};

// Test repetition cycle, a typed answer, then Next Repetition or Stop, and the cycle again:
// the pad is empty, and what is typed now is graded on its own.
TEST_F(SpellPadForm, EachRepetitionStartsWithAnEmptyPad) {
  struct Case {
    bool answer;       // the item has an answer component besides the pad
    const char* end;   // the button that ends the repetition
  } const cases[] = {{false, "NextRepetition"}, {false, "StopButton"}, {true, "NextRepetition"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer ? "with" : "without") + " answer component, " + c.end);
    const std::int32_t n = AddSpellItem(c.answer);
    Core().GoToElement(n);
    Settle();
    Core().StartTestRepetition();
    Settle();
    ASSERT_NE(Pad(), nullptr);
    EXPECT_EQ(Pad()->text(), "");
    Answer("colr");
    EXPECT_EQ(Core().Grade(), 2);
    EXPECT_EQ(Pad()->text(), "colr");
    Click(c.end);
    Core().StartTestRepetition();
    Settle();
    EXPECT_EQ(Pad()->text(), "") << "the answer of the last repetition stays";
    Answer("COLOUR");
    EXPECT_EQ(Core().Grade(), 4);
    EXPECT_EQ(Pad()->text(), "COLOUR");
    Click("NextRepetition");
  }
}

}  // namespace
}  // namespace qv
