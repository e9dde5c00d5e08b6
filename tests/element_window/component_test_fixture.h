// A fresh collection with a recording element window around the component windows:
// elements are given components and stored, then shown through TComponentWindows on the
// memory controls, with an 800 x 600 scroll box.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "collection/element_data_fixture.h"
#include "element_window/component_controls.h"
#include "element_window/component_host.h"
#include "element_window/component_windows.h"
#include "registries/component_geometry.h"

namespace qv::test {

// Builds elements in a test collection and shows them through the real component windows, with the
// host and the scroll box size replaced by plain objects whose public fields a test can read and
// set. MakeElement composes components in a temporary TComponentData and saves them under a new
// element number. Show then puts that number and a mode into the host and loads, after which tests
// inspect controls, editors and recorded host calls. SetUp and TearDown swap the scroll box
// metrics in and out around each test.
class TFixedScrollBox final : public TScrollBoxMetrics {
 public:
  int ClientWidth() override { return width; }
  int ClientHeight() override { return height; }
  int width = 800;
  int height = 600;
};

// The element window as the component code sees it, recording what it is asked.
class TRecordingComponentHost : public TComponentHost {
 public:
  explicit TRecordingComponentHost(TDatabase& db) : data(db) {}

  std::int32_t DisplayedElement() const override { return element; }
  std::uint8_t ElementMode() const override { return mode; }
  TComponentData& ComponentData() override { return data; }
  std::uint8_t CurrentComponent() const override { return current; }
  void StoreCurrentComponent(std::uint8_t n) override { current = n; }
  // Flags accumulate until a zero clears them: 4 followed by 1 leaves 5, then 0 leaves 0.
  void SetModified(std::uint8_t flags) override { modified = flags == 0 ? 0 : (modified | flags); }
  std::uint8_t ModifiedFlags() const override { return modified; }
  bool InSourceView() const override { return false; }
  bool IsTemplateWindow() const override { return false; }
  std::u16string Caption() const override { return caption; }
  void SetCaption(const std::u16string& text) override { caption = text; }
  int ScrollX() const override { return scrollX; }
  int ScrollY() const override { return scrollY; }
  // This and the three sizes below stay at 800 x 600 even when a test changes Box(), which alters
  // the installed metrics alone.
  int PaintBoxWidth() const override { return 800; }
  int PaintBoxHeight() const override { return 600; }
  int ClientWidth() const override { return 800; }
  int ClientHeight() const override { return 600; }
  std::int32_t ScrollBoxColor() const override { return boxColor; }
  void SetScrollBoxColor(std::int32_t color) override { boxColor = color; }
  void RepaintScrollBox() override {}
  void ShowStatusText(const std::string& text) override { status = text; }
  void SetShadow(const TComponentRect& bounds, bool visible) override {
    shadow = bounds;
    shadowVisible = visible;
  }
  void SetComponentMenuOn(bool on) override { menuOn = on; }
  bool IsActiveAndVisible() const override { return true; }
  // Counts both directions, so equal totals show that each freeze was matched by a thaw.
  void FreezeDrawing(bool frozen) override { frozen ? ++freezes : ++thaws; }

  void SetElementMode(std::uint8_t m) override { mode = m; }
  void PlayComponent(int n, bool rewind) override { played.push_back(n); }
  bool BatchMode() const override { return batch; }
  bool ClipBoxHolds(std::int32_t e, int n) const override { return e == clipElement && n == clipComponent; }
  void ClearClipBox() override { clipElement = clipComponent = 0; }
  void DismissElement() override { ++dismissed; }
  // The message and lines are recorded even when the answer is a cancel, which leaves checks
  // untouched.
  bool ChooseFromChecklist(const std::string& message, const std::vector<std::string>& lines,
                           std::vector<bool>& checks) override {
    checklistMessage = message;
    checklistLines = lines;
    if (!checklistAnswer) return false;
    // Replaces the whole vector, so the prepared answer needs one entry per line offered.
    checks = *checklistAnswer;
    return true;
  }

  TComponentData data;
  std::int32_t element = 0;
  std::uint8_t mode = 2;
  std::uint8_t current = 0;
  std::uint8_t modified = 0;
  std::u16string caption;
  int scrollX = 0;
  int scrollY = 0;
  std::int32_t boxColor = 0x00C0C0C0;
  std::string status;
  TComponentRect shadow;
  bool shadowVisible = false;
  bool menuOn = false;
  int freezes = 0;
  int thaws = 0;
  std::vector<int> played;
  bool batch = false;
  std::int32_t clipElement = 0;
  int clipComponent = 0;
  int dismissed = 0;
  std::string checklistMessage;
  std::vector<std::string> checklistLines;
  // Not owned: the vector must outlive the call that reads it. Null means the dialog is cancelled.
  const std::vector<bool>* checklistAnswer = nullptr;
};

class ComponentWindowsTest : public ElementDataTest {
 public:
  void SetUp() override {
    ElementDataTest::SetUp();
    previousMetrics_ = InstallScrollBoxMetrics(&box_);
  }
  void TearDown() override {
    // The component data was built on db, so it is released before the base class tears down.
    host.data.DisposeComponents();
    // box_ dies with the fixture; leaving it installed would leave a dangling pointer for later
    // tests.
    InstallScrollBoxMetrics(previousMetrics_);
    ElementDataTest::TearDown();
  }

  // A new element whose components are made by `build` on a fresh component data
  // (pixel coordinates unless `scaled`) and stored.
  template <class Build>
  std::int32_t MakeElement(Build build, bool scaled = false) {
    const std::int32_t n = Add();
    TComponentData data(db);
    data.SetElementNumber(n);
    data.ResetParameters(true);
    // Parameters are changed in a copy and written back before build runs, so the components are
    // placed with the Scaled setting already in force.
    TElementParameters p = data.Parameters();
    p.Scaled = scaled ? 1 : 0;
    data.SetParameters(p);
    build(data);
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  // Appends a component of the type at the rectangle (pixels) with the DisplayAt mask.
  static int Put(TComponentData& data, std::uint8_t type, TComponentRect r, std::uint8_t displayAt = 255) {
    // Components are numbered from 1, so the new one goes at the end: with two present, n is 3.
    const int n = data.ComponentCount() + 1;
    EXPECT_TRUE(data.NewComponent(n, type));
    SetComponentRect(data, n, r);
    data.SetDisplayAt(n, displayAt);
    return n;
  }
  // Widens char by char, so it holds for ASCII only; where char is signed, byte 0xE9 would become
  // 0xFFE9.
  static std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
  std::int32_t AddText(const std::string& text) { return Registry(rkText).AddText(W(text)); }

  // Shows the element in the mode.
  void Show(std::int32_t element, std::uint8_t mode = 2) {
    // Element and mode must be in the host before the load, which takes them from there.
    host.element = element;
    host.mode = mode;
    windows.LoadElementComponents();
  }
  TMemoryControl& Control(int n) {
    auto* control = dynamic_cast<TMemoryControl*>(windows.Control(n));
    EXPECT_NE(control, nullptr) << "component " << n;
    // A failed lookup is reported without ending the test, so callers get this shared dummy
    // instead of a null dereference.
    static TMemoryControl none(ctNone);
    return control ? *control : none;
  }
  TMemoryEditor* Editor(int n) { return dynamic_cast<TMemoryEditor*>(windows.Editor(n)); }
  void SetAll(std::uint8_t state) {
    // The host's mode changes first, so that it agrees with the state each component is then
    // given.
    host.mode = state;
    for (int n = 1; n <= windows.GetComponentNo(); ++n) windows.SetComponentState(n, state);
  }

  // Declared before windows, which refers to it, so it is constructed first and destroyed last.
  TRecordingComponentHost host{db};
  TComponentWindows windows{host};
  // The scroll box's client size (a scroll bar that comes or goes changes it).
  TFixedScrollBox& Box() { return box_; }

 private:
  TFixedScrollBox box_;
  TScrollBoxMetrics* previousMetrics_ = nullptr;
};

}  // namespace qv::test
