// Component windows: loading the displayed element, the states and the Display At rule,
// the editors and what they store back, reloads and the type query.
#include <gtest/gtest.h>

#include <string>

#include "collection/collection_options.h"
#include "component_test_fixture.h"
#include "foundation/access_mode.h"
#include "element_window/text_commands.h"

namespace qv::test {
namespace {

class ComponentStates : public ComponentWindowsTest {};

TEST_F(ComponentStates, ElementWithoutComponentsCreatesNothing) {
  const std::int32_t e = MakeElement([](TComponentData&) {});
  Show(e);
  EXPECT_EQ(windows.LastLoadedElement(), e);
  EXPECT_EQ(windows.GetComponentNo(), 0);
  EXPECT_EQ(host.current, 0);
  EXPECT_FALSE(host.menuOn);
  EXPECT_EQ(windows.Control(1), nullptr);
  EXPECT_EQ(host.caption, db.GetTitleText(e));
}

// Each mask against every state: visible exactly where its bit is set; the editor window
// appears in editing and dragging whatever the mask says.
TEST_F(ComponentStates, VisibilityFollowsDisplayAtMask) {
  const std::uint8_t masks[] = {0x00, 0xFF, 0x04, 0xD7 /* answer component */, 0x2F, 0x01};
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    for (std::uint8_t mask : masks) Put(d, ctRect, {10, 10, 50, 50}, mask);
  });
  Show(e);
  for (std::uint8_t state = 0; state <= 7; ++state) {
    SetAll(state);
    for (int n = 1; n <= 6; ++n) {
      const bool bit = (masks[n - 1] >> state) & 1;
      EXPECT_EQ(Control(n).visible, bit) << "mask " << int(masks[n - 1]) << " state " << int(state);
      EXPECT_EQ(windows.GetComponentState(n), state);
      TMemoryEditor* editor = Editor(n);
      if (state <= 1) {
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->visible);
        EXPECT_EQ(editor->hosted, windows.Control(n)) << "the shape lives in its editor";
      } else if (editor) {
        EXPECT_FALSE(editor->visible);
        EXPECT_EQ(editor->hosted, nullptr);
      }
    }
  }
}

TEST_F(ComponentStates, LoadBuildsControlsOnceAndServesReloadRequests) {
  std::int32_t text = 0;
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    const int n = Put(d, ctText, {20, 30, 200, 40});
    d.SetTextMember(n, text = AddText("Capital of France?"), false);
  });
  Show(e);
  TComponentControl* first = windows.Control(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Control(1).text, W("Capital of France?"));
  EXPECT_EQ(Control(1).bounds, (TComponentRect{20, 30, 200, 40}));
  EXPECT_EQ(host.current, 1);
  EXPECT_TRUE(host.menuOn);

  // The same element again: nothing is rebuilt; a requested reload is served instead.
  Control(1).text = u"stale";
  windows.LoadElementComponents();
  EXPECT_EQ(windows.Control(1), first);
  EXPECT_EQ(Control(1).text, u"stale");
  windows.RequestReload(false);
  windows.LoadElementComponents();
  EXPECT_EQ(windows.Control(1), first);
  EXPECT_EQ(Control(1).text, W("Capital of France?"));
  EXPECT_FALSE(windows.ReloadRequested());

  // With forget the same element is rebuilt.
  windows.RequestReload(true);
  windows.LoadElementComponents();
  EXPECT_EQ(windows.LastLoadedElement(), e);
  EXPECT_EQ(Control(1).text, W("Capital of France?"));
  EXPECT_EQ(host.freezes, host.thaws) << "every lock taken is released";
}

// A component naming a member its registry never had: the display says so once and the
// component goes on without it, the element marked as changed so that it is stored so.
TEST_F(ComponentStates, AMemberThatDoesNotExistIsSaidOnceAndDropped) {
  const std::int32_t text = AddText("kept");
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctText, {20, 30, 200, 40}), text, false);
    const int image = Put(d, ctImage, {20, 80, 200, 40});
    reinterpret_cast<TImageComponent*>(d.GetComponentRecord(image))->ImageMember = 9999;
    reinterpret_cast<TTextComponent*>(d.GetComponentRecord(Put(d, ctText, {20, 130, 200, 40})))->TextMember = -3;
  });
  boxes.shown.clear();
  Show(e);
  const std::vector<std::string> shown = boxes.Texts();
  ASSERT_EQ(shown.size(), 2u) << boxes.LastText();
  EXPECT_NE(shown[0].find("Accessing registry member that does not exist\r\n   Position=9999"), std::string::npos)
      << shown[0];
  EXPECT_NE(shown[1].find("Position=-3"), std::string::npos) << shown[1];
  EXPECT_EQ(host.data.GetTextMember(1), text);
  EXPECT_EQ(host.data.GetImageMember(2), 0);
  EXPECT_EQ(host.data.GetTextMember(3), 0);
  EXPECT_NE(host.modified & 4, 0);
}

TEST_F(ComponentStates, GetTypeOfZeroAndBeyondTheCount) {
  const std::int32_t e = MakeElement([](TComponentData& d) { Put(d, ctSpell, {0, 0, 10, 10}); });
  Show(e);
  EXPECT_EQ(windows.GetType(1), ctSpell);
  EXPECT_EQ(windows.GetType(0), ctNone);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(windows.GetType(2), ctNone);
  EXPECT_EQ(boxes.LastText(), "CompNo>ComponentNo in ElWind.GetType\r\nCompNo=2\r\nComponentNo=1");
}

TEST_F(ComponentStates, SpellPadShowsTheAnswerWhenGradedEmpty) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctSpell, {0, 0, 100, 20}), AddText("Paris"), false);
    d.SetTextMember(Put(d, ctSpell, {0, 30, 100, 20}), AddText("Rome"), false);
  });
  Show(e, 3);
  EXPECT_TRUE(Control(1).text.empty()) << "the learner types into an empty pad";
  Control(2).text = u"Roma";
  SetAll(7);
  EXPECT_EQ(Control(1).text, u"Paris");
  EXPECT_EQ(Control(2).text, u"Roma");
}

// Each repetition starts with an empty pad: the answer typed (or filled in at grading)
// goes when the pad comes into a repetition from outside one, and stays while the
// repetition runs.
TEST_F(ComponentStates, SpellPadEmptiesForEachRepetition) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctSpell, {0, 0, 100, 20}), AddText("Paris"), false);
  });
  Show(e, 3);
  struct Step {
    std::uint8_t state;
    const char16_t* typed;  // typed into the pad before the step, nullptr: nothing
    const char16_t* shown;  // the pad's text after it
  } const steps[] = {
      {4, u"paris", u"paris"},  // the answer shown: the typed text stays
      {7, nullptr, u"paris"},   // graded
      {3, nullptr, u""},        // the next repetition of the same element
      {7, nullptr, u"Paris"},   // graded empty: the answer is filled in
      {5, nullptr, u""},        // asked again
      {6, u"rome", u"rome"},
      {5, nullptr, u"rome"},    // within the repetition
      {2, nullptr, u"rome"},    // browsing keeps what is there
      {3, nullptr, u""},
      {7, u"rome", u"rome"},
      {6, nullptr, u"rome"},    // the grade taken back: the same repetition
      {2, nullptr, u"rome"},
      {4, nullptr, u""},        // an item without an answer component is repeated from 4
  };
  for (const Step& s : steps) {
    if (s.typed) Control(1).text = s.typed;
    SetAll(s.state);
    EXPECT_EQ(Control(1).text, s.shown) << "state " << int(s.state);
  }
}

TEST_F(ComponentStates, SpellPadIsEditedAsItsExpectedAnswer) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctSpell, {0, 0, 100, 20}), AddText("Paris"), false);
  });
  Show(e, 2);
  SetAll(0);
  ASSERT_NE(Editor(1), nullptr);
  EXPECT_EQ(Editor(1)->memo->text, u"Paris");
  SetAll(2);
  EXPECT_TRUE(Control(1).text.empty());
}

// In its editor a picture is drawn transparent while dragged and as the component says
// otherwise; a spell pad's answer box goes away in editing and dragging.
TEST_F(ComponentStates, EditorStatesOfPicturesAndSpellPads) {
  int hidden = 0;
  TextCommandWindows().hideSpellResult = [&hidden] { ++hidden; };
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    Put(d, ctImage, {0, 0, 100, 80});
    d.SetTransparent(Put(d, ctImage, {100, 0, 100, 80}), true);
    d.SetTextMember(Put(d, ctSpell, {0, 100, 100, 20}), AddText("Paris"), false);
  });
  Show(e, 2);
  struct Case {
    std::uint8_t state;
    bool plainTransparent, flaggedTransparent;  // drawn transparent: the plain picture, the flagged one
  } const cases[] = {{1, true, true}, {0, false, true}, {1, true, true}};
  for (const Case& c : cases) {
    hidden = 0;
    SetAll(c.state);
    EXPECT_EQ(Control(1).transparent, c.plainTransparent) << int(c.state);
    EXPECT_EQ(Control(2).transparent, c.flaggedTransparent) << int(c.state);
    EXPECT_GT(hidden, 0) << int(c.state);
  }
  hidden = 0;
  SetAll(2);
  EXPECT_EQ(hidden, 0);
  TextCommandWindows().hideSpellResult = nullptr;
}

// A sound plays whenever it is given a presentation state whose Play At bit is set, even
// while invisible; in editing it plays only when it comes from a presentation state.
TEST_F(ComponentStates, SoundPlaysByPlayAtMask) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    const int n = Put(d, ctSound, {0, 0, 100, 40}, 0x00);
    d.SetPlayAt(n, 0x11);  // editing and first answer
  });
  Show(e, 3);
  EXPECT_TRUE(host.played.empty());
  windows.SetComponentState(1, 4);
  EXPECT_EQ(host.played, std::vector<int>{1});
  EXPECT_FALSE(Control(1).visible);
  windows.SetComponentState(1, 0);  // from a presentation state: plays
  EXPECT_EQ(host.played.size(), 2u);
  windows.SetComponentState(1, 0);  // already in its editor: silent
  windows.SetComponentState(1, 1);
  EXPECT_EQ(host.played.size(), 2u);
}

TEST_F(ComponentStates, EditedTextBecomesANewMemberWhenTheEditorCloses) {
  std::int32_t original = 0;
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctText, {0, 0, 100, 20}), original = AddText("Old text"), false);
  });
  Show(e, 0);
  ASSERT_NE(Editor(1), nullptr);
  TMemoryControl& memo = *Editor(1)->memo;
  EXPECT_EQ(memo.text, u"Old text");
  EXPECT_FALSE(Control(1).visible) << "the label hides behind its editor";

  // Leaving the editor unchanged stores nothing.
  SetAll(2);
  EXPECT_EQ(host.data.GetTextMember(1), original);
  EXPECT_EQ(host.modified, 0);

  SetAll(0);
  memo.text = u"New text";
  memo.modified = true;
  SetAll(2);
  const std::int32_t member = host.data.GetTextMember(1);
  EXPECT_NE(member, original);
  EXPECT_EQ(Text(rkText, member), u"New text");
  EXPECT_EQ(Control(1).text, u"New text");
  EXPECT_TRUE(host.modified & 4);
  EXPECT_FALSE(memo.modified);
  EXPECT_EQ(Uses(rkText, member), 1);
  EXPECT_EQ(Uses(rkText, original), 0);
}

// A reload while the components are edited or dragged puts the members into the editors'
// memos and leaves the labels, spell pads and sound players hidden behind them; a picture
// is shown inside its editor.
TEST_F(ComponentStates, AReloadInEditingKeepsTheEditorsInFront) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctText, {0, 0, 100, 20}), AddText("Plain note"), false);
    d.SetTextMember(Put(d, ctSpell, {0, 30, 100, 20}), AddText("Lima"), false);
    d.SetTextMember(Put(d, ctSound, {0, 60, 100, 40}), AddText("Bell"), false);
    Put(d, ctImage, {0, 110, 100, 80});
  });
  Show(e, 2);
  for (const std::uint8_t state : {0, 1}) {
    SCOPED_TRACE(int(state));
    SetAll(state);
    windows.ReloadComponents(true);
    const char16_t* const memos[] = {u"Plain note", u"Lima", u"Bell"};
    for (int n = 1; n <= 3; ++n) {
      ASSERT_NE(Editor(n), nullptr);
      EXPECT_EQ(Editor(n)->memo->text, memos[n - 1]) << n;
      EXPECT_FALSE(Control(n).visible) << n;
    }
    EXPECT_TRUE(Control(4).visible);
    EXPECT_EQ(Editor(4)->hosted, windows.Control(4));
  }
  SetAll(2);
  EXPECT_TRUE(Control(1).visible);
  EXPECT_EQ(Control(1).text, u"Plain note");
  EXPECT_TRUE(Control(2).visible);
}

TEST_F(ComponentStates, AnswerAndEditableQueries) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    Put(d, ctText, {0, 0, 10, 10}, 0xFF);       // question
    Put(d, ctRTF, {0, 0, 10, 10}, 0xD0 | 0x07);  // answer
    Put(d, ctImage, {0, 0, 10, 10}, 0xD7);       // answer, but no text
    Put(d, ctSpell, {0, 0, 10, 10});
  });
  Show(e, 0);
  int found = -1;
  EXPECT_FALSE(windows.FindOtherAnswerComponent(0, found));
  EXPECT_EQ(found, 2);
  EXPECT_FALSE(windows.FindOtherAnswerComponent(2, found));
  EXPECT_EQ(found, 4);
  EXPECT_TRUE(windows.IsEditable(1));
  EXPECT_TRUE(windows.IsEditable(2));
  EXPECT_FALSE(windows.IsEditable(3));
  EXPECT_FALSE(windows.IsEditable(0));
  windows.SetComponentState(1, 1);
  EXPECT_FALSE(windows.IsEditable(1));
  // From 3 round to 2: the first Text or RTF component.
  EXPECT_EQ(windows.FindTextComponent(3, (1u << ctText) | (1u << ctRTF)), 1);
  EXPECT_EQ(windows.FindTextComponent(2, (1u << ctText) | (1u << ctRTF)), 2);
  EXPECT_EQ(windows.FindTextComponent(0, 1u << ctHTML), 0);
}

// Whether an editor's memo and an RTF component's rich edit take typing, by the state, the
// access mode, "Edit On Click" and a hyperlink on the component; a spell pad always takes
// the user's answer.
TEST_F(ComponentStates, EditorsTakeTypingOnlyWhereStateAccessAndEditOnClickAllow) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    Put(d, ctText, {0, 0, 100, 20});
    Put(d, ctSpell, {0, 30, 100, 20});
    Put(d, ctSound, {0, 60, 100, 20});
    Put(d, ctRTF, {0, 90, 100, 20});
    d.SetHyperlink(Put(d, ctText, {0, 120, 100, 20}), 1);
  });
  const TAccessMode access = AccessMode();
  const bool editOnClick = CollectionOptions().editOnClick;
  Show(e);
  struct Case {
    TAccessMode access;
    bool editOnClick;
    std::uint8_t state;
    bool readOnly[5];  // Text, Spell, Sound, RTF, linked Text
  } const cases[] = {
      {amFull, true, 0, {false, false, false, false, false}},
      {amFull, true, 1, {true, false, true, true, true}},
      {amFull, true, 2, {false, false, false, true, true}},
      {amFull, false, 2, {true, false, true, true, true}},
      {amLearn, true, 0, {true, false, true, true, true}},
      {amRead, true, 2, {true, false, true, true, true}},
  };
  for (const Case& c : cases) {
    SetAccessMode(c.access);
    CollectionOptions().editOnClick = c.editOnClick;
    SetAll(0);
    SetAll(c.state);
    for (int n = 1; n <= 5; ++n) {
      const bool rich = n == 4;
      ASSERT_TRUE(rich || (Editor(n) != nullptr && Editor(n)->memo != nullptr)) << n;
      const bool readOnly = rich ? Control(n).readOnly : Editor(n)->memo->readOnly;
      EXPECT_EQ(readOnly, c.readOnly[n - 1]) << "component " << n << ", access " << int(c.access) << ", edit on click "
                                             << c.editOnClick << ", state " << int(c.state);
    }
  }
  SetAccessMode(access);
  CollectionOptions().editOnClick = editOnClick;
}

TEST_F(ComponentStates, ElementColourAndDefaultColours) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetComponentColor(Put(d, ctEllipse, {0, 0, 10, 10}), kComponentNoColor);
    const int n = Put(d, ctRect, {0, 0, 10, 10});
    d.SetComponentColor(n, 0x0000FF);
  });
  Show(e);
  EXPECT_EQ(host.boxColor, kSystemButtonFace) << "element colour -1";
  EXPECT_EQ(Control(1).color, kSystemButtonFace) << "no colour of its own: the scroll box's";
  EXPECT_EQ(Control(2).color, 0x0000FF);
}

}  // namespace
}  // namespace qv::test
