// Component layout: automatic placement of added components, drawn components and lines,
// editors around scaled components (and selection that must not modify the element),
// selection, deleting with renumbering, and the refusals.
#include <gtest/gtest.h>

#include <tuple>

#include <string>

#include "collection/collection_options.h"
#include "component_test_fixture.h"
#include "element_window/component_layout.h"

namespace qv::test {
namespace {

TEST(ComponentPlacement, DrawnLineDirection) {
  struct Case {
    int x1, y1, x2, y2;
    std::uint8_t type;
  } cases[] = {
      {10, 10, 50, 60, ctDownLine},  // down-right
      {50, 60, 10, 10, ctDownLine},  // up-left
      {10, 60, 50, 10, ctUpLine},    // up-right
      {50, 10, 10, 60, ctUpLine},    // down-left
      {10, 10, 50, 10, ctUpLine},    // level
      {10, 10, 10, 50, ctUpLine},    // upright
  };
  for (const Case& c : cases)
    EXPECT_EQ(DrawnLineType(c.x1, c.y1, c.x2, c.y2), c.type) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  EXPECT_EQ(OrderedRect(50, 60, 10, 10), (TComponentRect{10, 10, 40, 50}));
}

TEST(ComponentPlacement, EditorFrameIsTheInverseOfTheComponentRect) {
  const TComponentRect c{100, 50, 200, 80};
  const TComponentRect e = EditorRectAround(c, 4, 3, 10, 20);
  EXPECT_EQ(e, (TComponentRect{86, 27, 208, 86}));
  EXPECT_EQ(ComponentRectInEditor(e, 4, 3, 10, 20), c);
  EXPECT_EQ(WrapComponentNumber(3, 1, 3), 1);
  EXPECT_EQ(WrapComponentNumber(1, -1, 3), 3);
}

class ComponentLayout : public ComponentWindowsTest {};

// A sound added to the element shows when the collection's sounds show (its "Sound
// Display At"); other kinds are shown in every state.
TEST_F(ComponentLayout, AnAddedSoundTakesTheCollectionsDisplayAtOfSounds) {
  CollectionOptions().soundDisplayAt = 3;
  const std::int32_t e = MakeElement([](TComponentData&) {});
  Show(e);
  ASSERT_TRUE(windows.AddComponent(ctSound, 2, 0.4));
  ASSERT_TRUE(windows.AddComponent(ctText, 2, 0.4));
  EXPECT_EQ(host.data.GetDisplayAt(1), 3);
  EXPECT_EQ(host.data.GetDisplayAt(2), 255);
}

// The first component takes 96 percent of the paint box at (12, 8); a second of another
// type squeezes it into the left part and takes the right part.
TEST_F(ComponentLayout, AddingComponentsPlacesThem) {
  const std::int32_t e = MakeElement([](TComponentData&) {});
  Show(e);
  ASSERT_TRUE(windows.AddComponent(ctText, 2, 0.4));
  EXPECT_EQ(GetComponentRect(host.data, 1), (TComponentRect{12, 8, 768, 576})) << "alone: not moved out of the window";
  EXPECT_EQ(host.mode, 2);
  ASSERT_TRUE(windows.AddComponent(ctImage, 1, 0.4));
  EXPECT_EQ(GetComponentRect(host.data, 1), (TComponentRect{7, 8, 461, 576})) << "left and width times 0.6";
  EXPECT_EQ(GetComponentRect(host.data, 2), (TComponentRect{490, 10, 300, 580}));
  EXPECT_EQ(windows.GetComponentState(2), 1);
  EXPECT_TRUE(boxes.shown.empty()) << "no question without components of the type";

  // A third text: the tiling question; Cancel adds nothing.
  boxes.answers = {idCancel};
  EXPECT_FALSE(windows.AddComponent(ctText, 2, 0.4));
  EXPECT_EQ(boxes.LastText(), "Do you want to tile text components?");
  EXPECT_EQ(windows.GetComponentNo(), 2);
  // In batch mode Yes without asking: the two texts are tiled over their area.
  host.batch = true;
  boxes.shown.clear();
  ASSERT_TRUE(windows.AddComponent(ctText, 2, 0.4));
  EXPECT_TRUE(boxes.shown.empty());
  const TComponentRect a = GetComponentRect(host.data, 1), b = GetComponentRect(host.data, 3);
  EXPECT_EQ(a.Left, b.Left);
  EXPECT_LT(a.Top + a.Height, b.Top) << "one above the other, in their common area";
  // No to the question: the new text takes the texts' area, moved 30 right and 20 down.
  host.batch = false;
  boxes.answers = {idNo};
  const TComponentRect area = ComputeTypedArea(host.data, ctText);
  ASSERT_TRUE(windows.AddComponent(ctText, 2, 0.4));
  EXPECT_EQ(GetComponentRect(host.data, 4), (TComponentRect{area.Left + 30, area.Top + 20, area.Width, area.Height}));
}

TEST_F(ComponentLayout, DrawnComponentsAndTheLimit) {
  const std::int32_t e = MakeElement([](TComponentData&) {});
  Show(e);
  windows.StartDrawing(ctDownLine, 200, 100);
  EXPECT_TRUE(windows.DrawingMode());
  windows.FormMouseDown(0, mbLeft, 100, 150, 0);  // down-left of the start
  EXPECT_FALSE(windows.DrawingMode());
  ASSERT_EQ(windows.GetComponentNo(), 1);
  EXPECT_EQ(host.data.GetComponentType(1), ctUpLine);
  EXPECT_EQ(GetComponentRect(host.data, 1), (TComponentRect{100, 100, 100, 50}));
  EXPECT_EQ(windows.GetComponentState(1), 0);
  EXPECT_EQ(host.current, 1);
  EXPECT_TRUE(host.modified & 4);

  // A rectangle of zero height: no rubber band, but the component is made.
  windows.StartDrawing(ctRect, 10, 10);
  host.shadowVisible = false;
  windows.FormMouseMove(1, 50, 0, 0);  // over component 1: its left and top are added
  EXPECT_EQ(host.status, "X=150 Y=100");
  EXPECT_TRUE(host.shadowVisible);
  host.shadowVisible = false;
  windows.DrawRubberBand(0, 80, 10);
  EXPECT_FALSE(host.shadowVisible);
  windows.FormMouseDown(0, mbLeft, 80, 10, 0);
  ASSERT_EQ(windows.GetComponentNo(), 2);
  EXPECT_EQ(GetComponentRect(host.data, 2), (TComponentRect{10, 10, 70, 0}));
  // A click where the type was dropped: a component of no size at all, as drawn.
  windows.StartDrawing(ctRect, 30, 40);
  windows.FormMouseDown(0, mbLeft, 30, 40, 0);
  ASSERT_EQ(windows.GetComponentNo(), 3);
  EXPECT_EQ(GetComponentRect(host.data, 3), (TComponentRect{30, 40, 0, 0}));

  while (windows.GetComponentNo() < kMaxComponents) ASSERT_TRUE(windows.NewComponentAt(0, 0, 5, 5, ctRect));
  boxes.shown.clear();
  EXPECT_FALSE(windows.AddComponent(ctEllipse, 2, 0.4));
  EXPECT_TRUE(boxes.shown.empty()) << "the component data refuses silently";
  windows.StartDrawing(ctRect, 0, 0);
  windows.FormMouseDown(0, mbLeft, 20, 20, 0);
  EXPECT_EQ(boxes.LastText(), "Too many components");
  EXPECT_EQ(windows.GetComponentNo(), kMaxComponents);
}

// A drawn component becomes the current one in full: the status panel tells its place
// and size instead of the drag position, its shadow shows and its text takes the focus.
TEST_F(ComponentLayout, DrawnComponentShowsItsSizeAndTakesTheFocus) {
  const std::int32_t e = MakeElement([](TComponentData&) {});
  Show(e);
  windows.StartDrawing(ctText, 40, 30);
  windows.DrawRubberBand(0, 140, 90);
  EXPECT_EQ(host.status, "X=140 Y=90");
  windows.FormMouseDown(0, mbLeft, 140, 90, 0);
  ASSERT_EQ(windows.GetComponentNo(), 1);
  EXPECT_EQ(host.current, 1);
  EXPECT_EQ(host.status, "X=40, Y=30, W=100, H=60");
  EXPECT_TRUE(host.shadowVisible);
  TMemoryEditor* editor = Editor(1);
  ASSERT_TRUE(editor && editor->Memo());
  EXPECT_TRUE(editor->Memo()->Focused());
}

// A click in presentation that puts a shape or a text into its editor raises the editor
// it now shows in, above the components that overlap it.
TEST_F(ComponentLayout, EditOnClickRaisesTheEditorTheComponentGoesTo) {
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    Put(d, ctRect, {0, 0, 100, 100});
    d.SetTextMember(Put(d, ctText, {50, 50, 100, 100}), AddText("over"), false);
  });
  Show(e, 1);  // the editors exist, hidden once the element is presented
  SetAll(2);
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    windows.FormMouseDown(n, mbLeft, 10, 10, 0);
    ASSERT_EQ(windows.GetComponentState(n), n == 1 ? 1 : 0);
    TMemoryEditor* editor = Editor(n);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->visible);
    EXPECT_GT(editor->raised, 0);
    SetAll(2);
  }
}

// Selecting components of a scaled element in dragging mode, by the mouse moving over
// them with "Activate on mouse move", changes neither their stored places nor the
// element's modified flags; moving an editor does.
TEST_F(ComponentLayout, MouseMoveInDraggingModeDoesNotModify) {
  CollectionOptions().activateOnMouseMove = true;
  const std::int32_t e = MakeElement(
      [](TComponentData& d) {
        for (int k = 0; k < 3; ++k) {
          const int n = Put(d, ctRect, {0, 0, 10, 10});
          // Stored values whose pixels do not give them back: 1234/10000 of 800 is 98.72.
          auto* head = reinterpret_cast<TComponentHead*>(d.GetComponentRecord(n));
          head->Left = 1234 + k;
          head->Top = 777;
          head->Width = 3333;
          head->Height = 1001;
        }
      },
      true);
  Show(e, 1);
  ASSERT_EQ(windows.GetComponentNo(), 3);
  auto stored = [&](int n) { return *reinterpret_cast<const TComponentHead*>(host.data.GetComponentRecord(n)); };
  const TComponentHead before = stored(2);
  for (int n : {2, 3, 1, 2}) windows.FormMouseMove(n, 5, 5, 0);
  EXPECT_EQ(host.current, 2);
  EXPECT_TRUE(host.shadowVisible);
  EXPECT_EQ(host.modified, 0);
  EXPECT_FALSE(host.data.IsModified());
  EXPECT_EQ(stored(2).Left, before.Left);
  EXPECT_EQ(stored(2).Width, before.Width);

  // The keyboard moves the dragged editors one pixel; storing them then modifies.
  windows.DragComponents(1, 0);
  windows.SaveEditorCoordinates(2);
  EXPECT_EQ(host.modified, 2);
  EXPECT_EQ(GetComponentRect(host.data, 2).Left, 100);
}

// Moving or sizing an editor window takes the shadow and the frame marker away and shows
// where the component now stands; the element's data follows only when stored.
TEST_F(ComponentLayout, MovingAnEditorHidesTheShadowAndTheFrameMarker) {
  const std::int32_t e = MakeElement([](TComponentData& d) { Put(d, ctRect, {40, 30, 100, 50}); });
  Show(e, 1);
  windows.SetCurrentComponent(1);
  windows.PlaceShadow(1);
  windows.SetFrameMarker(1, 2);
  ASSERT_TRUE(host.shadowVisible);
  int d1 = 0, d2 = 0;
  ComponentControlFactory().FrameInset(d1, d2);
  TMemoryEditor* editor = Editor(1);
  ASSERT_NE(editor, nullptr);
  editor->bounds = {60 - d1, 35 - d2, 120 + 2 * d1, 50 + 2 * d2};
  windows.EditorMoving(1);
  EXPECT_FALSE(host.shadowVisible);
  EXPECT_EQ(windows.FrameMarker(1), 0);
  EXPECT_EQ(host.status, "X=60, Y=35, W=120, H=50");
  EXPECT_EQ(GetComponentRect(host.data, 1), (TComponentRect{40, 30, 100, 50})) << "not stored yet";
  windows.SaveEditorCoordinates(1);
  EXPECT_EQ(GetComponentRect(host.data, 1), (TComponentRect{60, 35, 120, 50}));
}

// Rounds of editing in and out without moving anything store nothing, also when a scroll
// bar came or went meanwhile (a scaled element's pixels follow the box's size) or the box
// scrolled: the components stay where they are and the element is not modified.
TEST_F(ComponentLayout, EditingInAndOutWithoutMovingStoresNothing) {
  struct {
    const char* name;
    bool scaled;
    int width, height, scrollY;
  } const rows[] = {
      {"a vertical scroll bar came", true, 785, 600, 0},
      {"a horizontal scroll bar came", true, 800, 585, 0},
      {"the box scrolled", false, 800, 600, 60},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::int32_t e = MakeElement([](TComponentData& d) { Put(d, ctImage, {440, 170, 365, 815}); }, row.scaled);
    Show(e, 2);
    host.modified = 0;
    const TComponentHead before = *reinterpret_cast<const TComponentHead*>(host.data.GetComponentRecord(1));
    for (int round = 0; round < 3; ++round) {
      Box().width = 800;
      Box().height = 600;
      host.scrollY = 0;
      SetAll(0);
      Box().width = row.width;
      Box().height = row.height;
      host.scrollY = row.scrollY;
      SetAll(2);
    }
    const TComponentHead after = *reinterpret_cast<const TComponentHead*>(host.data.GetComponentRecord(1));
    EXPECT_EQ(std::make_tuple(after.Left, after.Top, after.Width, after.Height),
              std::make_tuple(before.Left, before.Top, before.Width, before.Height));
    EXPECT_EQ(host.modified, 0);
  }
  Box().width = 800;
  Box().height = 600;
  host.scrollY = 0;
}

TEST_F(ComponentLayout, ScaledBoundsAreClampedAndEditorsFollow) {
  const std::int32_t e = MakeElement([](TComponentData& d) { Put(d, ctRect, {0, 0, 10, 10}); }, true);
  Show(e, 1);
  host.scrollX = 5;
  EXPECT_TRUE(windows.SetComponentBounds(1, 80, 60, 5000, 300));
  const auto* head = reinterpret_cast<const TComponentHead*>(host.data.GetComponentRecord(1));
  EXPECT_EQ(head->Left, 1000);
  EXPECT_EQ(head->Top, 1000);
  EXPECT_EQ(head->Width, 30000) << "62500 clamped";
  EXPECT_EQ(windows.GetComponentWidth(1), 2400);
  int d1 = 0, d2 = 0;
  ComponentControlFactory().FrameInset(d1, d2);
  EXPECT_EQ(Editor(1)->bounds, (TComponentRect{80 - d1 - 5, 60 - d2, 2400 + 2 * d1, 300 + 2 * d2}));
  EXPECT_FALSE(windows.SetComponentBounds(1, 80, 60, 5000, 300)) << "nothing changed";
}

TEST_F(ComponentLayout, TabSelectsNeighboursOnlyFromEditing) {
  const std::int32_t e = MakeElement([](TComponentData& d) {
    Put(d, ctText, {0, 0, 10, 10});
    Put(d, ctRect, {0, 0, 10, 10});
  });
  Show(e, 2);
  ASSERT_EQ(host.current, 1);
  windows.SelectNeighbour(1);
  EXPECT_EQ(host.current, 1) << "in a presentation state the current one is selected again";
  EXPECT_EQ(windows.GetComponentState(1), 0) << "a text is selected for editing";
  windows.SelectNeighbour(1);
  EXPECT_EQ(host.current, 2);
  EXPECT_EQ(windows.GetComponentState(1), 2);
  EXPECT_EQ(windows.GetComponentState(2), 1) << "a shape is selected for dragging";
  EXPECT_EQ(host.status, "X=0, Y=0, W=10, H=10");
  windows.SelectNeighbour(1);
  EXPECT_EQ(host.current, 1) << "wraps round";
}

TEST_F(ComponentLayout, DeletingRenumbersControlsAndEditors) {
  std::int32_t second = 0;
  const std::int32_t e = MakeElement([&](TComponentData& d) {
    d.SetTextMember(Put(d, ctText, {0, 0, 10, 10}), AddText("one"), false);
    d.SetTextMember(Put(d, ctText, {0, 20, 10, 10}), second = AddText("two"), false);
    d.SetTextMember(Put(d, ctText, {0, 40, 10, 10}), AddText("three"), false);
  });
  Show(e, 0);
  TComponentControl* third = windows.Control(3);
  TComponentEditor* thirdEditor = windows.Editor(3);
  host.clipElement = e + 1;  // another element's component 2
  host.clipComponent = 2;
  boxes.answers = {idYes};
  host.current = 2;
  windows.MIDeleteComponentClick();
  EXPECT_EQ(boxes.LastText(), "Delete Text component?\r\nComponent #2 (Text): \"two\" ");
  ASSERT_EQ(windows.GetComponentNo(), 2);
  EXPECT_EQ(windows.Control(2), third);
  EXPECT_EQ(windows.Editor(2), thirdEditor);
  EXPECT_EQ(third->Tag(), 2);
  EXPECT_EQ(thirdEditor->ComponentNumber(), 2);
  EXPECT_EQ(windows.Control(3), nullptr);
  EXPECT_EQ(Uses(rkText, second), 0);
  EXPECT_TRUE(host.modified & 4);
  EXPECT_EQ(host.clipComponent, 2) << "another element's component stays in the ClipBox";

  host.clipElement = e;
  windows.DeleteComponent(2, false);
  EXPECT_EQ(host.clipComponent, 0) << "this very component leaves the ClipBox";
  EXPECT_EQ(windows.GetComponentNo(), 1);
}

// A component's description is one line of at most 90 characters, cut between letters,
// in UTF-8 whatever the letters of its registered name: the delete question and the
// check-lists show it as typed.
TEST_F(ComponentLayout, DescriptionsAreOneLineOfWholeLetters) {
  struct Case {
    std::u16string name;
    std::string description;
  } const cases[] = {
      {u"two", "Component #1 (Text): \"two\" "},
      {u"line one\r\nline two\nthree", "Component #1 (Text): \"line one|line two|three\" "},
      {u"caf\u00e9 \u0141\u00f3d\u017a", "Component #1 (Text): \"café Łódź\" "},
      // 22 characters before the name leave 68 of it: "abc" and 65 letters of two bytes.
      {u"abc" + std::u16string(100, u'\u0105'), "Component #1 (Text): \"abc" + [] {
         std::string letters;
         for (int i = 0; i < 65; ++i) letters += "ą";
         return letters;
       }() + "\" "},
      // A letter beyond the 16-bit range counts as one character.
      {std::u16string(67, u'x') + u"\U0001F600y", "Component #1 (Text): \"" + std::string(67, 'x') + "\U0001F600\" "},
  };
  for (const Case& c : cases) {
    const std::int32_t member = Registry(rkText).AddText(c.name);
    const std::int32_t e = MakeElement([&](TComponentData& d) { d.SetTextMember(Put(d, ctText, {0, 0, 10, 10}), member, false); });
    Show(e, 0);
    EXPECT_EQ(windows.DescribeComponent(1), c.description);
    host.checklistAnswer = nullptr;
    windows.MIDeleteAllClick();
    EXPECT_EQ(host.checklistLines, std::vector<std::string>{c.description});
  }
}

// New data for a component type that already holds a member: the user is asked how to add
// it, with Overwrite preselected; Overwrite names the data after the member.
TEST_F(ComponentLayout, NewDataOffersToOverwriteFirst) {
  const std::int32_t e = MakeElement([&](TComponentData& d) { d.SetTextMember(Put(d, ctText, {0, 0, 10, 10}), AddText("one"), false); });
  Show(e, 2);
  boxes.choices = {'O'};
  std::u16string name;
  bool created = true;
  EXPECT_EQ(windows.ChooseComponentForData(0, ctText, 0.4, name, created), 1);
  EXPECT_EQ(boxes.LastText(), "How do you want to add data?");
  ASSERT_EQ(boxes.lastChoices.size(), 3u);
  EXPECT_FALSE(boxes.lastChoices[0].preselected);
  EXPECT_EQ(boxes.lastChoices[1].key, 'O');
  EXPECT_TRUE(boxes.lastChoices[1].preselected);
  EXPECT_FALSE(boxes.lastChoices[2].preselected);
  EXPECT_FALSE(created);
  EXPECT_EQ(name, u"one (1)");
}

TEST_F(ComponentLayout, DeletingEveryComponentDismissesTheElement) {
  const std::int32_t e = MakeElement([](TComponentData& d) {
    Put(d, ctRect, {0, 0, 10, 10});
    Put(d, ctEllipse, {0, 0, 10, 10});
  });
  Show(e, 1);
  const std::vector<bool> all = {true, true};
  host.checklistAnswer = &all;
  boxes.answers = {idYes};
  windows.MIDeleteAllClick();
  EXPECT_EQ(host.checklistMessage, "Choose components to delete");
  EXPECT_EQ(host.checklistLines.size(), 2u);
  EXPECT_EQ(boxes.LastText(), "Delete 2 components?");
  EXPECT_EQ(windows.GetComponentNo(), 0);
  EXPECT_EQ(host.dismissed, 1);
  EXPECT_FALSE(host.menuOn);
}

TEST_F(ComponentLayout, TilingNeedsTwoComponents) {
  const std::int32_t e = MakeElement([](TComponentData& d) {
    Put(d, ctRect, {0, 0, 100, 100});
    Put(d, ctRect, {300, 300, 100, 100});
  });
  Show(e, 1);
  const std::vector<bool> one = {true, false};
  host.checklistAnswer = &one;
  windows.MITileComponentsClick();
  EXPECT_EQ(boxes.LastText(), "You need more than one component to tile");
  const std::vector<bool> both = {true, true};
  host.checklistAnswer = &both;
  windows.MITileComponentsClick();
  EXPECT_EQ(host.mode, 2);
  EXPECT_EQ(GetComponentRect(host.data, 1), (TComponentRect{0, 0, 399, 199}));
  EXPECT_EQ(GetComponentRect(host.data, 2), (TComponentRect{0, 200, 399, 199}));
}

}  // namespace
}  // namespace qv::test
