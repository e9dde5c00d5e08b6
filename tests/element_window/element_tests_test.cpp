// Items graded without the grade buttons: multiple-choice responses clicked on the
// element window, the hit test and the drag-and-match exercise that a script sets up,
// and scripts launched from their component's file.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/cp1252.h"
#include "element_window/element_scripts.h"
#include "element_window/element_window_view.h"
#include "element_window/text_commands.h"
#include "element_window/element_window_fixture.h"
#include "foundation/file_ops.h"
#include "foundation/shell_hooks.h"
#include "support/recording_desktop.h"
#include "registries/component_geometry.h"
#include "registries/member_files.h"
#include "registries/templates.h"

namespace qv::test {
namespace {

class ElementTestsTest : public ElementWindowTest {
 protected:
  // An item of the standard multiple-choice layout: the question and four choices, of
  // which the marks given are correct.
  std::int32_t AddChoiceItem(std::initializer_list<int> correct) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    MakeMultipleChoiceLayout(data, 4);
    for (int c : correct) data.SetMCTMark(c, kMctCorrect);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  // Components of the types at the given rectangles (pixels).
  std::int32_t AddLayout(const std::vector<std::pair<std::uint8_t, TComponentRect>>& components) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    int k = 0;
    for (const auto& [type, r] : components) {
      data.NewComponent(++k, type);
      SetComponentRect(data, k, r);
    }
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  void Click(int n, int x = 3, int y = 3) { window->FormMouseDown(n, mbLeft, x, y, 0); }
  std::uint8_t Frame(int n) { return window->Components().FrameMarker(n); }
};

TEST_F(ElementTestsTest, MultipleChoiceResponsesGradeTheItem) {
  // Two correct responses (3 and 4): the first click frames it and grades nothing, the
  // second grades Good and reveals every response.
  const std::int32_t item = AddChoiceItem({3, 4});
  window->GoToElement(item);
  Click(3);
  EXPECT_EQ(window->Grade(), kNoGradeGiven);
  EXPECT_EQ(Frame(3), kFrameMarkerBlue);
  EXPECT_EQ(Frame(2), 0);
  Click(3);  // clicked twice: still revealed, no grade
  EXPECT_EQ(window->Grade(), kNoGradeGiven);
  Click(4);
  EXPECT_EQ(window->Grade(), 4);
  EXPECT_EQ(Frame(2), kFrameMarkerRed);
  EXPECT_EQ(Frame(4), kFrameMarkerBlue);
  EXPECT_EQ(Frame(5), kFrameMarkerRed);
  EXPECT_EQ(Frame(1), 0);  // the question takes no part
  // The same element shown again (a repetition started on it) starts the test again: one
  // correct response clicked grades nothing yet.
  window->GoToElement(item);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(Frame(k), 0) << k;
  Click(3);
  EXPECT_EQ(Frame(3), kFrameMarkerBlue);
  EXPECT_EQ(Frame(4), 0);

  // A wrong response first grades Fail at once; the question is no response at all.
  const std::int32_t second = AddChoiceItem({2});
  window->GoToElement(second);
  EXPECT_EQ(Frame(3), 0) << "frames stay with the element that showed them";
  Click(1);
  EXPECT_EQ(window->Grade(), kNoGradeGiven);
  Click(5);
  EXPECT_EQ(window->Grade(), 2);
  EXPECT_EQ(Frame(2), kFrameMarkerBlue);

  // Setting a mark evaluates it at once; setting none removes the frame and is saved.
  const std::int32_t third = AddChoiceItem({});
  window->GoToElement(third);
  window->SetMCTestMark(2, kMctCorrect);
  EXPECT_EQ(Frame(2), kFrameMarkerBlue);
  EXPECT_EQ(window->Grade(), 4);
  window->SetMCTestMark(2, 0);
  EXPECT_EQ(Frame(2), 0);
  window->SaveElement();
  TComponentData stored(db);
  ASSERT_TRUE(stored.LoadElement(third));
  EXPECT_EQ(stored.GetMCTMark(2), 0);
  EXPECT_EQ(stored.GetMCTMark(3), kMctWrong);
  stored.DisposeComponents();
}

TEST_F(ElementTestsTest, HitTestGradesTheFirstClickOnItsImage) {
  const std::int32_t item = AddLayout({{ctImage, {10, 10, 200, 200}}, {ctText, {250, 10, 100, 40}}});
  window->GoToElement(item);
  TScriptInterpreter& script = window->Scripts().Interpreter();
  struct {
    int x, y;
  } const clicks[] = {{0, 0}, {50, 50}, {10, 20}, {80, 80}};
  const std::uint8_t expected[] = {4, 4, 4, 2};
  for (std::size_t i = 0; i < std::size(clicks); ++i) {
    window->GoToElement(AddLayout({{ctImage, {10, 10, 200, 200}}}));
    script.ExecuteCommand("HITTEST 1 [(0,0)(100,0)(0,100)]");
    Click(1, clicks[i].x, clicks[i].y);
    EXPECT_EQ(window->Grade(), expected[i]) << clicks[i].x << "," << clicks[i].y;
    EXPECT_EQ(window->Scripts().Exercise().hitTestComponent, 0) << "the test is used up";
  }
  // A click on another component, or a second click, grades nothing.
  window->GoToElement(item);
  script.ExecuteCommand("HITTEST 1 [(0,0)(100,0)(0,100)]");
  Click(2);
  EXPECT_EQ(window->Grade(), kNoGradeGiven);
  EXPECT_EQ(window->Scripts().Exercise().hitTestComponent, 1);
  // Six points: reported, nothing graded.
  script.ExecuteCommand("HITTEST 1 [(0,0)(10,0)(20,5)(20,20)(10,30)(0,20)]");
  Click(1, 5, 5);
  EXPECT_EQ(window->Grade(), kNoGradeGiven);
  EXPECT_EQ(boxes.LastText(), "Error executing mouse down test");
  // Another element ends the test.
  window->GoToElement(AddLayout({{ctImage, {0, 0, 50, 50}}}));
  EXPECT_EQ(window->Scripts().Exercise().hitTestComponent, 0);
}

TEST_F(ElementTestsTest, DraggedLabelsMatchTheirPlaces) {
  // One picture at (100, 50) with the rectangles of labels 2 and 3.
  const std::int32_t item = AddLayout(
      {{ctImage, {100, 50, 300, 200}}, {ctText, {10, 300, 60, 20}}, {ctText, {80, 300, 60, 20}}, {ctText, {150, 300, 60, 20}}});
  window->GoToElement(item);
  TScriptInterpreter& script = window->Scripts().Interpreter();
  script.ExecuteCommand("DRAGMATCH 1 [2,3] [(0,0,50,20)(100,100,150,150)]");
  std::vector<std::tuple<int, int, int>> drags;
  window->startLabelDrag = [&](int n, int x, int y) { drags.emplace_back(n, x, y); };
  Click(2, 4, 5);
  Click(4);  // not a label: no drag
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0], std::make_tuple(2, 4, 5));
  window->DropLabel(2, 120, 60);
  EXPECT_EQ(window->Grade(), kNoGradeGiven);
  window->DropLabel(3, 220, 170);
  EXPECT_EQ(window->Grade(), 4);
  EXPECT_EQ(window->Scripts().Exercise().dragMatchMode, 0);

  // A wrong drop grades Fail at once; several pictures test the label's own picture.
  window->GoToElement(AddLayout({{ctImage, {0, 0, 100, 100}}, {ctImage, {200, 0, 100, 100}}, {ctText, {0, 200, 50, 20}},
                                 {ctText, {100, 200, 50, 20}}}));
  script.ExecuteCommand("DRAGMATCH [3,4] [1,2]");
  window->DropLabel(3, 250, 50);  // on label 4's picture
  EXPECT_EQ(window->Grade(), 2);
}

TEST_F(ElementTestsTest, AScriptComponentRunsItsFileAndClickingAgainStopsIt) {
  // A script member whose slot holds the script file.
  TRegistry* scripts = db.GetRegistry(rkScript);
  ASSERT_NE(scripts, nullptr);
  const std::int32_t slot = db.AllocateSlot(false);
  ASSERT_TRUE(db.MakeSlotFolder(slot));
  WriteBytes(db.GetSlotPath(slot, "scr", 0), "HIDE 1\r\nWAIT 2000\r\nSHOW 1\r\n");
  const std::int32_t member = scripts->AddMemberWithSlot("Blink", slot);
  ASSERT_GT(member, 0);
  const std::int32_t item = AddLayout({{ctText, {0, 0, 100, 20}}, {ctScript, {0, 50, 80, 24}}});
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(item));
    data.SetScriptMember(2, member);
    data.SetModified();
    data.Save(item);
    data.DisposeComponents();
  }
  window->GoToElement(item);
  std::vector<int> timer;
  window->Scripts().armTimer = [&](int ms) { timer.push_back(ms); };
  TComponentControl* text = window->Components().Control(1);
  ASSERT_NE(text, nullptr);
  const bool shown = text->IsVisible();
  auto* button = dynamic_cast<TMemoryControl*>(window->Components().Control(2));
  ASSERT_NE(button, nullptr);
  // The status bar's hint area, which still shows a hint of the window the user came from.
  struct THints : TShellHooks {
    std::vector<std::string> shown{"Close the editor and save the changes (if any)"};
    void ShowHint(const std::string& text) override { shown.push_back(text); }
  } hints;
  struct TInstalled {
    TShellHooks* previous;
    ~TInstalled() { InstallShellHooks(previous); }
  } installed{InstallShellHooks(&hints)};
  Click(2);
  TScriptInterpreter& script = window->Scripts().Interpreter();
  EXPECT_TRUE(script.Running());
  // The script's start emptied it.
  EXPECT_EQ(hints.shown.back(), "");
  EXPECT_EQ(script.ScriptComponent(), 2);
  EXPECT_FALSE(text->IsVisible());
  // The button's running look: the stop caption and the stop glyph.
  EXPECT_EQ(button->text, Cp1252ToWide(window->ComponentData().GetStopButtonText(2)));
  EXPECT_TRUE(button->runningLook);
  window->Scripts().Tick();  // WAIT 2000
  EXPECT_EQ(timer.back(), 2000);
  Click(2);  // the same button again stops it
  EXPECT_FALSE(script.Running());
  EXPECT_EQ(button->text, Cp1252ToWide(window->ComponentData().GetPlayButtonText(2)));
  EXPECT_FALSE(button->runningLook);
  Click(2);
  window->Scripts().Tick();
  window->Scripts().Tick();
  window->Scripts().Tick();
  EXPECT_EQ(text->IsVisible(), shown);
  // Displaying another element stops the script.
  Click(2);
  EXPECT_TRUE(script.Running());
  window->GoToElement(AddLayout({{ctText, {0, 0, 10, 10}}}));
  EXPECT_FALSE(script.Running());
}

TEST_F(ElementTestsTest, OnlyAPlainClickOnAShownResponseAnswersTheTest) {
  // Response 2 is wrong, 3 correct. A response being edited or moved, and a Ctrl+click,
  // take no part in the test: nothing is framed and nothing graded.
  const std::int32_t item = AddChoiceItem({3});
  window->GoToElement(item);
  window->SetComponentState(2, 1);
  Click(2);
  window->SetComponentState(3, 0);
  Click(3);
  EXPECT_EQ(window->Grade(), kNoGradeGiven);
  EXPECT_EQ(Frame(2), 0);
  EXPECT_EQ(Frame(3), 0);
  window->SetComponentState(2, 2);
  window->SetComponentState(3, 2);
  window->FormMouseDown(2, mbLeft, 3, 3, skCtrl);
  EXPECT_EQ(window->Grade(), kNoGradeGiven);
  EXPECT_EQ(Frame(2), 0);
  // Shown again, a plain click answers.
  Click(3);
  EXPECT_EQ(window->Grade(), 4);
  EXPECT_EQ(Frame(3), kFrameMarkerBlue);
}

TEST_F(ElementTestsTest, CtrlClickOpensTheFileOfPicturesScriptsAndPages) {
  TRecordingDesktop desktop;
  const std::string file = home.File("dot.gif");
  WriteBytes(file, std::string("GIF89a\x01\x00\x01\x00", 10));
  boxes.inputs.push_back("dot");
  const std::int32_t picture = ImportRegistryFile(db, *db.GetRegistry(rkImage), file, "", false, true, 0);
  ASSERT_GT(picture, 0);
  const std::int32_t element =
      AddLayout({{ctImage, {0, 0, 100, 80}}, {ctScript, {0, 100, 80, 24}}, {ctHTML, {120, 0, 200, 100}}});
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(element));
    data.SetImageMember(1, picture);
    SetComponentText(data, 3, u"<p>page</p>");
    data.SetModified();
    data.Save(element);
    data.DisposeComponents();
  }
  window->GoToElement(element);
  std::vector<int> scripts;
  TextCommandWindows().editScript = [&](int n) { scripts.push_back(n); };

  window->FormMouseDown(1, mbLeft, 3, 3, skCtrl);
  ASSERT_EQ(desktop.documents.size(), 1u);
  EXPECT_EQ(std::filesystem::path(desktop.documents[0]).extension(), ".gif");
  window->FormMouseDown(2, mbLeft, 3, 3, skCtrl);
  EXPECT_EQ(scripts, std::vector<int>{2});
  view.posts.clear();
  view.wParams.clear();
  window->FormMouseDown(3, mbLeft, 3, 3, skCtrl);
  ASSERT_TRUE(view.Posted(UM_OPENCOMPONENTFILE, element));
  EXPECT_EQ(view.wParams.back(), 3);
  TextCommandWindows().editScript = nullptr;
}

}  // namespace
}  // namespace qv::test
