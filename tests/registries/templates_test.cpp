// Templates applied to component data: which target component each source component
// fills and what it brings, when unmatched components are appended or removed in each
// mode, the marks a merge leaves, the thirteen standard layouts, and the question/answer
// and multiple-choice checks.
#include "registries/templates.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/binary_records.h"
#include "foundation/reporting.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

// Mirrors the four 16-bit numbers at the start of a component record. In scaled data 10000 stands
// for the full box, otherwise they are pixels. The defaulted comparison lets a test check a whole
// rectangle in one EXPECT_EQ.
struct TRect {
  std::int16_t left, top, width, height;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Reads the rectangle straight from the record, so no scaling is applied and a test sees exactly
// what was stored. n counts from 1 and must name an existing component, because the record pointer
// is used unchecked.
TRect StoredRect(const TComponentData& data, int n) {
  const std::uint8_t* r = data.GetComponentRecord(n);
  return {LoadLE<std::int16_t>(r), LoadLE<std::int16_t>(r + 2), LoadLE<std::int16_t>(r + 4),
          LoadLE<std::int16_t>(r + 6)};
}

// The size is passed explicitly because records contain zero bytes; building the string from a
// bare pointer would stop at the first one.
std::string RecordBytes(const TComponentData& data, int n) {
  return std::string(reinterpret_cast<const char*>(data.GetComponentRecord(n)), data.GetRecordSize(n));
}

// Pins the box that scaled rectangles are converted against, so pixel results do not depend on a
// real window: a scaled left of 5000 becomes 400 here.
struct TFixedMetrics : TScrollBoxMetrics {
  int ClientWidth() override { return 800; }
  int ClientHeight() override { return 600; }
};

// The options and the scroll box metrics are shared by the whole program, so the fixture replaces
// them for one test and puts them back afterwards. Anything further a test changes globally needs
// the same treatment.
class Templates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the first change below; a later copy would make TearDown restore the test's own
    // settings.
    savedOptions_ = CollectionOptions();
    CollectionOptions().textAlign = 0;
    SetDebuggingOption(false);
    // The call returns the metrics that were installed before, which TearDown needs.
    previousMetrics_ = InstallScrollBoxMetrics(&metrics_);
  }
  void TearDown() override {
    // metrics_ dies with the fixture, so the global pointer must be moved off it before that
    // happens.
    InstallScrollBoxMetrics(previousMetrics_);
    CollectionOptions() = savedOptions_;
  }

  // Adds a component of the type with the stored rectangle; its number.
  static int Add(TComponentData& data, std::uint8_t type, TRect rect = {100, 200, 3000, 4000}) {
    // Component numbers start at 1, so count plus one appends at the end and equals the number the
    // new component gets.
    const int n = data.ComponentCount() + 1;
    EXPECT_TRUE(data.NewComponent(n, type));
    // The rectangle is written into the record directly, leaving the numbers of the test as they
    // are whatever the Scaled parameter says.
    std::uint8_t* r = data.GetComponentRecord(n);
    StoreLE<std::int16_t>(r, rect.left);
    StoreLE<std::int16_t>(r + 2, rect.top);
    StoreLE<std::int16_t>(r + 4, rect.width);
    StoreLE<std::int16_t>(r + 6, rect.height);
    return n;
  }
  static void SetChangeMark(TComponentData& data, std::uint8_t mark) {
    // The parameters are written back as a whole, so they are copied first and one field is
    // changed; starting from an empty structure would wipe the others.
    TElementParameters p = data.Parameters();
    p.ChangeMark = mark;
    data.SetParameters(p);
  }

  // Collects the messages shown during a test, so that a silent run can be told from one that
  // reported something.
  test::TRecordingBoxes boxes;
  // Must stay declared before target and source, which are constructed from it; members are
  // initialised in declaration order.
  TDatabase db;
  TComponentData target{db};
  TComponentData source{db};

 private:
  TCollectionOptions savedOptions_;
  TFixedMetrics metrics_;
  TScrollBoxMetrics* previousMetrics_ = nullptr;
};

// ---- Merging -------------------------------------------------------------------------------------

TEST_F(Templates, ShowingFillsTheFirstTemplateTextAndLeavesTheSecondMarked) {
  // The template's layout: two HTML texts; the element's own data: one HTML text.
  Add(target, ctHTML, {200, 400, 9600, 4400});
  Add(target, ctHTML, {200, 5200, 9600, 4400});
  // Differs from the 255 given to the source further down, so the check at the end tells which of
  // the two colours survived.
  target.SetElementColor(kSystemWindow);
  const int own = Add(source, ctHTML, {0, 0, 5000, 5000});
  source.SetTextMember(own, 7, false);
  // A mask other than kShownAlways, which is what the unfilled second component is still expected
  // to have; the two results cannot be confused.
  source.SetDisplayAt(own, 0x2F);
  source.SetHyperlink(own, 12);
  source.SetMCTMark(own, kMctCorrect);
  source.SetElementColor(255);
  // Each field gets a number of its own, so a value copied into the wrong field would show up.
  TElementParameters p = source.Parameters();
  p.Tasklist = 3;
  p.Task = 4;
  p.Category = 5;
  p.ReadPointStart = 6;
  p.ReadPointLength = 7;
  p.ReadPointComponent = 1;
  p.Hyperlink = 8;
  p.ReadPointScrollTop = 9;
  source.SetParameters(p);

  // The single source text goes to the first free text of the target. Nothing is left for the
  // second one, so it stays empty and gets the T.Ext mark of a component that comes from the
  // template alone.
  ImportTemplate(target, source, 1);

  ASSERT_EQ(target.ComponentCount(), 2);
  EXPECT_EQ(target.GetTextMember(1), 7);
  EXPECT_FALSE(target.GetTExtMark(1));
  // The slot remembers which source component filled it, counted from 1 in the source.
  EXPECT_EQ(target.GetSlot(1)->sourceNumber, 1);
  EXPECT_EQ(target.GetDisplayAt(1), 0x2F);
  EXPECT_EQ(target.GetHyperlink(1), 12);
  EXPECT_EQ(target.GetMCTMark(1), kMctCorrect);
  // The source's 0, 0, 5000, 5000 is dropped: a text takes its place from the template.
  EXPECT_EQ(StoredRect(target, 1), (TRect{200, 400, 9600, 4400}));
  EXPECT_EQ(target.GetTextMember(2), 0);
  EXPECT_TRUE(target.GetTExtMark(2));
  EXPECT_EQ(target.GetDisplayAt(2), kShownAlways);
  // The element's task, category, read point and hyperlink; the template's colour.
  const TElementParameters& q = target.Parameters();
  EXPECT_EQ(q.Tasklist, 3);
  EXPECT_EQ(q.Task, 4);
  EXPECT_EQ(q.Category, 5);
  EXPECT_EQ(q.ReadPointStart, 6);
  EXPECT_EQ(q.ReadPointLength, 7);
  EXPECT_EQ(q.ReadPointComponent, 1);
  EXPECT_EQ(q.Hyperlink, 8);
  EXPECT_EQ(q.ReadPointScrollTop, 9);
  EXPECT_EQ(q.ElementColor, kSystemWindow);
  EXPECT_TRUE(target.IsModified());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Templates, TemplateGivesPlaceAndColoursElementGivesContentsAndShapeRectangles) {
  const int text = Add(target, ctText, {200, 400, 9600, 4400});
  target.SetComponentColor(text, 0x123456);
  target.SetFontMember(text, 4);
  const int shape = Add(target, ctEllipse, {1000, 1000, 2000, 2000});
  target.SetComponentColor(shape, 0x00FF00);
  // The element's shape comes first: components are matched by type, not by position.
  const int ownShape = Add(source, ctEllipse, {3000, 3500, 500, 600});
  source.SetComponentColor(ownShape, 0x0000FF);
  const int ownText = Add(source, ctText, {0, 0, 100, 100});
  source.SetComponentColor(ownText, 0x654321);
  source.SetTextMember(ownText, 9, false);
  source.SetDisplayAt(ownText, 0x2F);

  ImportTemplate(target, source, 1);

  ASSERT_EQ(target.ComponentCount(), 2);
  EXPECT_EQ(StoredRect(target, text), (TRect{200, 400, 9600, 4400}));
  EXPECT_EQ(target.GetComponentColor(text), 0x123456);
  EXPECT_EQ(target.GetFontMember(text), 4);
  EXPECT_EQ(target.GetTextMember(text), 9);
  EXPECT_EQ(target.GetDisplayAt(text), 0x2F);
  EXPECT_EQ(target.GetSlot(text)->sourceNumber, ownText);
  EXPECT_EQ(target.GetComponentColor(shape), 0x00FF00);
  // A shape is the exception to the template giving the place: its rectangle comes from the
  // element, while its colour above stays the template's.
  EXPECT_EQ(StoredRect(target, shape), (TRect{3000, 3500, 500, 600}));
  EXPECT_EQ(target.GetSlot(shape)->sourceNumber, ownShape);
}

TEST_F(Templates, TextLikeComponentsFillEachOtherOtherTypesOnlyTheirOwn) {
  struct TCase {
    std::uint8_t sourceType;
    std::uint8_t targetType;
    bool filled;
  };
  // Text, HTML, RTF and Spell form one group whose members fill each other. The remaining pairs
  // fill only when the types are equal, and even two shapes such as ctRect and ctEllipse do not
  // mix.
  const TCase cases[] = {
      {ctText, ctHTML, true},  {ctHTML, ctText, true},   {ctSpell, ctRTF, true},   {ctRTF, ctSpell, true},
      {ctSound, ctText, false}, {ctText, ctSound, false}, {ctImage, ctText, false}, {ctImage, ctImage, true},
      {ctRect, ctEllipse, false}, {ctRect, ctRect, true}, {ctOLE, ctOLE, true},    {ctVideo, ctSound, false},
  };
  for (const TCase& c : cases) {
    TComponentData into(db);
    TComponentData from(db);
    Add(into, c.targetType);
    Add(from, c.sourceType);
    from.SetDisplayAt(1, 0x2F);
    // Mode 2 does not append unmatched components, so the count stays 1 whether or not the pair
    // matches, and the marks alone show the outcome.
    ImportTemplate(into, from, 2);
    SCOPED_TRACE(std::to_string(c.sourceType) + " into " + std::to_string(c.targetType));
    ASSERT_EQ(into.ComponentCount(), 1);
    // Filling does not change the type: an HTML target filled from a Text stays HTML.
    EXPECT_EQ(into.GetComponentType(1), c.targetType);
    EXPECT_EQ(into.GetTExtMark(1), !c.filled);
    EXPECT_EQ(into.GetDisplayAt(1), c.filled ? 0x2F : kShownAlways);
  }
}

TEST_F(Templates, TextFillingHtmlTakesItsTextOnlyAndHtmlTakesHtmlFlags) {
  const int html = Add(target, ctHTML);
  // Both flags are set opposite to what the merge is expected to leave, so the checks below prove
  // that they were written and not merely left alone.
  target.SetReadOnly(html, true);
  target.SetFullHTML(html, false);
  target.SetStyleMember(html, 3);
  target.SetFontMember(html, 4);
  // Taken after the style and font are set and before the merge, so it is the reference for
  // everything the merge must leave alone.
  const std::string before = RecordBytes(target, html);
  const int text = Add(source, ctText);
  source.SetTextMember(text, 5, false);
  source.SetComponentColor(text, 0x777777);
  source.SetFontMember(text, 6);

  ImportTemplate(target, source, 2);

  EXPECT_EQ(target.GetTextMember(html), 5);
  // A Text source has no HTML flags to bring, so the target's are reset: read-only goes from true
  // to false and full HTML from false to true.
  EXPECT_FALSE(target.GetReadOnly(html));
  EXPECT_TRUE(target.IsFullHTML(html));
  EXPECT_EQ(target.GetStyleMember(html), 3);
  EXPECT_EQ(target.GetFontMember(html), 4);
  // Apart from text member and flags (13, 14 and 17 to 20) the record is untouched.
  std::string after = RecordBytes(target, html);
  // The bytes that may change are overwritten with their old values, so the comparison that
  // follows covers the rest of the record in one go.
  for (const std::size_t at : {13u, 14u, 17u, 18u, 19u, 20u}) after[at] = before[at];
  EXPECT_EQ(after, before);

  // An HTML source brings its own flags.
  TComponentData into(db);
  TComponentData from(db);
  Add(into, ctHTML);
  Add(from, ctHTML);
  from.SetReadOnly(1, true);
  from.SetFullHTML(1, false);
  ImportTemplate(into, from, 2);
  EXPECT_TRUE(into.GetReadOnly(1));
  EXPECT_FALSE(into.IsFullHTML(1));
}

TEST_F(Templates, EachTypeTakesItsContentsAndKeepsItsLayout) {
  // Image: the member only when the source has one; stretch and scaling always.
  const int image = Add(target, ctImage, {1, 2, 3, 4});
  target.SetImageMember(image, 11);
  target.SetTransparent(image, true);
  Add(source, ctImage, {5, 6, 7, 8});
  // The source image has no member at this point. That must not erase the target's 11, yet stretch
  // and scaling are still taken over.
  source.SetStretch(1, kStretchNone);
  source.SetImageScaling(1, {1, 2, 3, 4});
  // Sound: member, caption, play range; colour and panel stay.
  const int sound = Add(target, ctSound, {1, 2, 3, 4});
  target.SetComponentColor(sound, 0x111111);
  target.SetPanel(sound, kPanelRecorder);
  const int ownSound = Add(source, ctSound);
  source.SetSoundMember(ownSound, 21);
  source.SetTextMember(ownSound, 22, false);
  source.SetPlayRange(ownSound, 100, 200);
  // Differs from the recorder panel of the target, so the check can tell that the panel was kept
  // and not copied.
  source.SetPanel(ownSound, kPanelButtons);
  // Script: the member at 9; the button texts stay.
  const int script = Add(target, ctScript);
  target.SetPlayButtonText(script, "Go");
  const int ownScript = Add(source, ctScript);
  source.SetScriptMember(ownScript, 31);
  source.SetPlayButtonText(ownScript, "Run it");

  ImportTemplate(target, source, 2);

  EXPECT_EQ(target.GetImageMember(image), 11);
  EXPECT_EQ(target.GetStretch(image), kStretchNone);
  std::array<std::uint8_t, 4> scaling{};
  target.GetImageScaling(image, scaling);
  EXPECT_EQ(scaling, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(target.GetTransparent(image));
  EXPECT_EQ(StoredRect(target, image), (TRect{1, 2, 3, 4}));
  EXPECT_EQ(target.GetSoundMember(sound), 21);
  EXPECT_EQ(target.GetTextMember(sound), 22);
  std::int32_t start = 0, end = 0;
  target.GetPlayRange(sound, start, end);
  EXPECT_EQ(start, 100);
  EXPECT_EQ(end, 200);
  EXPECT_EQ(target.GetComponentColor(sound), 0x111111);
  EXPECT_EQ(target.GetPanel(sound), kPanelRecorder);
  EXPECT_EQ(target.GetScriptMember(script), 31);
  EXPECT_EQ(target.GetPlayButtonText(script), "Go");

  // A source image with a member brings it.
  source.SetImageMember(1, 12);
  ImportTemplate(target, source, 2);
  EXPECT_EQ(target.GetImageMember(image), 12);
}

TEST_F(Templates, ShapeRectangleIsConvertedBetweenScaledAndPixels) {
  TElementParameters p = target.Parameters();
  // The target now holds pixels while the source keeps its scaled numbers, so copying the
  // rectangle unchanged would be wrong.
  p.Scaled = 0;
  target.SetParameters(p);
  Add(target, ctRRect, {10, 10, 10, 10});
  Add(source, ctRRect, {5000, 5000, 2500, 1000});  // scaled, in a box of 800 x 600
  ImportTemplate(target, source, 2);
  // Horizontal numbers are taken of 800 and vertical ones of 600: 5000 of 10000 gives 400 and 300,
  // the width 2500 gives 200 and the height 1000 gives 60.
  EXPECT_EQ(StoredRect(target, 1), (TRect{400, 300, 200, 60}));
}

TEST_F(Templates, UnmatchedSourceComponentsAreAppendedAsModeAndChangeMarksAllow) {
  struct TCase {
    // The order in each row is mode, source change mark, target change mark, whether the image is
    // appended, whether the parameters are copied.
    int mode;
    std::uint8_t sourceMark;
    std::uint8_t targetMark;
    bool appended;
    bool parametersCopied;
  };
  // Mode 0 refuses to append when the source mark is 2; mode 1 also refuses when the target mark
  // is 2. Mode 2 appends nothing but still copies parameters, and the other modes listed,
  // including the unknown 9, do neither. A mark of 1 on both sides does not block appending.
  const TCase cases[] = {
      {0, 0, 0, true, true},   {0, 2, 0, false, true},  {0, 0, 2, true, true},   {0, 1, 1, true, true},
      {1, 0, 0, true, true},   {1, 2, 0, false, true},  {1, 0, 2, false, true},  {1, 1, 1, true, true},
      {2, 0, 0, false, true},  {3, 0, 0, false, false}, {4, 0, 0, false, false}, {9, 0, 0, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " marks " + std::to_string(c.sourceMark) + "/" +
                 std::to_string(c.targetMark));
    TComponentData into(db);
    TComponentData from(db);
    Add(into, ctText);
    SetChangeMark(into, c.targetMark);
    Add(from, ctText);
    // The Text finds its match in the target, which leaves this image as the one component to be
    // appended or dropped.
    const int image = Add(from, ctImage, {1, 2, 3, 4});
    from.SetImageMember(image, 8);
    TElementParameters p = from.Parameters();
    p.Category = 5;
    p.ChangeMark = c.sourceMark;
    from.SetParameters(p);

    ImportTemplate(into, from, c.mode);

    ASSERT_EQ(into.ComponentCount(), c.appended ? 2 : 1);
    // Component 1 existed in the target before and was filled, so it does not count as appended in
    // any mode.
    EXPECT_FALSE(into.GetSExtMark(1));
    if (c.appended) {
      EXPECT_TRUE(into.GetSExtMark(2));
      EXPECT_FALSE(into.GetTExtMark(2));
      EXPECT_EQ(into.GetSlot(2)->sourceNumber, image);
      // An appended component is a byte-for-byte copy, rectangle included, because the target has
      // no layout to offer for it.
      EXPECT_EQ(RecordBytes(into, 2), RecordBytes(from, image));
    }
    // Category starts at 0 in the target, so 5 can only have come from the source.
    EXPECT_EQ(into.Parameters().Category, c.parametersCopied ? 5 : 0);
    // The change mark is the target's own in every mode.
    EXPECT_EQ(into.Parameters().ChangeMark, c.targetMark);
  }
}

TEST_F(Templates, SavingAnElementDoesNotGrowItsOwnData) {
  const int own = Add(target, ctText, {10, 20, 30, 40});
  target.SetTextMember(own, 1, false);
  Add(source, ctText, {500, 600, 700, 800});
  source.SetTextMember(1, 2, false);
  Add(source, ctImage);
  // The one Text of the target is already taken by the first source text. This second one must be
  // dropped and must not overwrite it, which would leave text member 0 instead of 2.
  Add(source, ctText);
  ImportTemplate(target, source, 2);
  ASSERT_EQ(target.ComponentCount(), 1);
  EXPECT_EQ(target.GetTextMember(own), 2);
  EXPECT_EQ(StoredRect(target, own), (TRect{10, 20, 30, 40}));
}

// The target is Image, Text, Sound and the source Text, Sound, so the image is the component
// without a match. It stands first so that removing it forces the other two to move down.
TEST_F(Templates, ModeThreeRemovesUncoveredTargetComponentsModeFourKeepsThem) {
  for (const int mode : {3, 4}) {
    SCOPED_TRACE(mode);
    TComponentData into(db);
    TComponentData from(db);
    Add(into, ctImage, {1, 1, 1, 1});
    Add(into, ctText, {2, 2, 2, 2});
    Add(into, ctSound, {3, 3, 3, 3});
    // A value checked through the slot: it shows that removal carries a component's state along
    // with its record.
    into.SetDisplayState(3, 5);
    Add(from, ctText);
    from.SetTextMember(1, 4, false);
    Add(from, ctSound);
    from.SetSoundMember(2, 6);

    ImportTemplate(into, from, mode);

    if (mode == 3) {
      ASSERT_EQ(into.ComponentCount(), 2);
      EXPECT_EQ(into.GetComponentType(1), ctText);
      EXPECT_EQ(StoredRect(into, 1), (TRect{2, 2, 2, 2}));
      EXPECT_EQ(into.GetTextMember(1), 4);
      EXPECT_EQ(into.GetComponentType(2), ctSound);
      EXPECT_EQ(StoredRect(into, 2), (TRect{3, 3, 3, 3}));
      EXPECT_EQ(into.GetSoundMember(2), 6);
      EXPECT_EQ(into.GetDisplayState(2), 5);  // the slot moved whole
      // This is the sound's number in the source, where it is also the second component; it does
      // not refer to its old place 3 in the target.
      EXPECT_EQ(into.GetSlot(2)->sourceNumber, 2);
      // A number beyond the count yields a null record, so nothing remains reachable at the place
      // the sound left.
      EXPECT_EQ(into.GetComponentRecord(3), nullptr);
    } else {
      ASSERT_EQ(into.ComponentCount(), 3);
      // In mode 4 the image stays and is marked as coming from the target alone; the filled text
      // and sound are not marked.
      EXPECT_TRUE(into.GetTExtMark(1));
      EXPECT_FALSE(into.GetTExtMark(2));
      EXPECT_FALSE(into.GetTExtMark(3));
    }
  }
}

// A template rewritten from what an element shows with it: each shown component takes the
// members of the template component the merge fills it with and keeps its own layout; one
// the template has none for keeps no member; the element's appended components go when
// they are skipped.
TEST_F(Templates, ARewrittenTemplateKeepsItsOwnContentsInTheShownLayout) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    TComponentData stored(db), shown(db);
    Add(stored, ctText);
    stored.SetTextMember(1, 4, false);
    Add(stored, ctImage);
    // Stored components are matched to the shown ones by type. The image above is left without a
    // member on purpose, to see what becomes of the element's own.
    Add(stored, ctSound);
    stored.SetSoundMember(3, 6);
    stored.SetTextMember(3, 7, false);
    // The element's contents in every component, the template's moved and coloured.
    Add(shown, ctHTML, {2, 2, 2, 2});
    shown.SetTextMember(1, 40, false);
    Add(shown, ctImage);
    shown.SetImageMember(2, 41);
    Add(shown, ctSound);
    shown.SetSoundMember(3, 42);
    shown.SetTextMember(3, 43, false);
    shown.SetComponentColor(3, 0x123456);
    Add(shown, ctScript);
    shown.SetScriptMember(4, 44);
    // Sets by hand the mark that a merge puts on a component it appended, which is what the skip
    // argument looks for.
    shown.GetSlotForUpdate(4)->sExtMark = 1;

    TakeTemplateContents(shown, stored, skip);

    ASSERT_EQ(shown.ComponentCount(), skip ? 3 : 4);
    EXPECT_EQ(shown.GetComponentType(1), ctHTML);
    EXPECT_EQ(shown.GetTextMember(1), 4);
    EXPECT_EQ(StoredRect(shown, 1), (TRect{2, 2, 2, 2}));
    // The element's 41 must not leak into the template. Unlike in ImportTemplate, a missing image
    // member here clears the old one.
    EXPECT_EQ(shown.GetImageMember(2), 0);
    EXPECT_EQ(shown.GetSoundMember(3), 6);
    EXPECT_EQ(shown.GetTextMember(3), 7);
    EXPECT_EQ(shown.GetComponentColor(3), 0x123456);
    if (!skip) {
      // When it is not skipped, the appended script stays as a component but loses its member,
      // since the template has no script to take one from.
      EXPECT_EQ(shown.GetScriptMember(4), 0);
    }
    EXPECT_TRUE(shown.IsModified());
  }
}

TEST_F(Templates, AComponentAppendedEarlierFillsAsAWholeCopy) {
  // Showing appends the element's own image (S.Ext); the shown data is then saved into
  // data that has an image of its own at another place.
  Add(target, ctText);
  const int image = Add(source, ctImage, {7, 8, 9, 10});
  source.SetImageMember(image, 3);
  source.SetComponentColor(image, 1);
  // The target has no image, so mode 1 appends the source's as component 2 and marks it S.Ext; the
  // second merge depends on that mark.
  ImportTemplate(target, source, 1);
  ASSERT_TRUE(target.GetSExtMark(2));

  TComponentData own(db);
  Add(own, ctImage, {70, 80, 90, 100});
  ImportTemplate(own, target, 2);
  ASSERT_EQ(own.ComponentCount(), 1);
  // A matched image would normally keep the target's 70, 80, 90, 100. Because the source component
  // carries the S.Ext mark, its whole record replaces the target's, place and colour included.
  EXPECT_EQ(RecordBytes(own, 1), RecordBytes(target, 2));
}

TEST_F(Templates, ClearingExtractMarks) {
  Add(target, ctText);
  Add(source, ctImage);
  // One merge produces both marks: the Text finds no source and gets T.Ext, the Image finds no
  // target, is appended and gets S.Ext.
  ImportTemplate(target, source, 0);
  SetChangeMark(target, 2);
  ASSERT_TRUE(target.GetTExtMark(1));
  ASSERT_TRUE(target.GetSExtMark(2));

  ClearExtractMarks(target, true);  // components present: kept
  EXPECT_TRUE(target.GetTExtMark(1));
  EXPECT_EQ(target.Parameters().ChangeMark, 2);

  TComponentData empty(db);
  SetChangeMark(empty, 1);
  // With the flag set, the call takes effect on data without components; here it resets the change
  // mark from 1 to 0.
  ClearExtractMarks(empty, true);
  EXPECT_EQ(empty.Parameters().ChangeMark, 0);

  // Without the flag the marks go even though components are present, and the change mark is
  // cleared with them.
  ClearExtractMarks(target, false);
  EXPECT_FALSE(target.GetTExtMark(1));
  EXPECT_FALSE(target.GetSExtMark(2));
  EXPECT_EQ(target.Parameters().ChangeMark, 0);
  EXPECT_TRUE(target.IsModified());
}

// ---- Standard layouts ----------------------------------------------------------------------------

TEST_F(Templates, StandardLayoutsHaveTheirComponentsPlacesAndColours) {
  // An arbitrary colour put into the data before each layout. Layouts listed with it leave the
  // element colour alone, the others must replace it.
  constexpr std::int32_t kAsItWas = 0x0ABCDE;
  constexpr std::int32_t kNone = kComponentNoColor;
  struct TComponent {
    std::uint8_t type;
    TRect rect;
    std::uint8_t displayAt;
    std::int32_t color;
  };
  struct TLayout {
    int number;
    const char* name;
    std::int32_t elementColor;
    std::vector<TComponent> components;
  };
  const TComponent question{ctHTML, {200, 400, 9600, 4400}, 0xFF, kNone};
  const TComponent answer{ctHTML, {200, 5200, 9600, 4400}, 0xD7, kNone};
  const std::vector<TComponent> itemPicture = {{ctHTML, {200, 400, 5000, 4400}, 0xFF, kNone},
                                               {ctHTML, {200, 5200, 5000, 4400}, 0xD7, kNone},
                                               {ctImage, {5400, 400, 4400, 9200}, 0xFF, kNone}};
  // Occlusion is Item Picture plus one rounded rectangle lying over the image: its left edge of
  // 6000 and width of 2000 fall within the image's 5400 to 9800.
  std::vector<TComponent> occlusion = itemPicture;
  occlusion.push_back({ctRRect, {6000, 3000, 2000, 3000}, 0x2F, 255});
  const std::vector<TLayout> layouts = {
      {1, "RTF Item", kAsItWas,
       {{ctRTF, {200, 400, 9600, 4400}, 0xFF, kSystemWindow}, {ctRTF, {200, 5200, 9600, 4400}, 0xD7, kSystemWindow}}},
      {2, "Classic", 0xFF0000,
       {{ctText, {200, 400, 9600, 4400}, 0xFF, 0xFFFFFF}, {ctText, {200, 5200, 9600, 4400}, 0xD7, 0xFFFFFF}}},
      {3, "Item Picture", kSystemWindow, itemPicture},
      {4, "Occlusion", kSystemWindow, occlusion},
      {5, "RTF Article", kSystemButtonFace, {{ctRTF, {200, 400, 9600, 9200}, 0xFF, kSystemWindow}}},
      {6, "Task", 255, {{ctHTML, {100, 200, 9700, 9300}, 0xFF, kNone}}},
      {7, "Multiple Choice", kSystemButtonShadow,
       {{ctText, {200, 400, 9600, 1200}, 0xFF, kSystemButtonFace},
        {ctText, {200, 2000, 9600, 1200}, 0xFF, kSystemWindow},
        {ctText, {200, 3600, 9600, 1200}, 0xFF, kSystemWindow},
        {ctText, {200, 5200, 9600, 1200}, 0xFF, kSystemWindow},
        {ctText, {200, 6800, 9600, 1200}, 0xFF, kSystemWindow},
        {ctText, {200, 8400, 9600, 1200}, 0xFF, kSystemWindow}}},
      {8, "Sound", kAsItWas,
       {{ctSound, {200, 400, 9600, 4400}, 0xFF, kSystemWindow},
        {ctSound, {200, 5200, 9600, 4400}, 0xD7, kSystemWindow}}},
      {9, "Spelling", kAsItWas,
       {{ctText, {200, 400, 9600, 4400}, 0xFF, kSystemButtonFace},
        {ctSpell, {2000, 6000, 5000, 1000}, 0xFF, kSystemWindow}}},
      {10, "Pronunciation", kAsItWas,
       {{ctText, {200, 400, 9600, 4400}, 0xFF, kSystemWindow},
        {ctSound, {200, 5200, 9600, 4400}, 0xD7, kSystemWindow}}},
      {11, "Article", kSystemWindow, {{ctHTML, {100, 200, 9700, 9300}, 0xFF, kNone}}},
      {12, "Article Picture", kSystemWindow,
       {{ctHTML, {200, 400, 5000, 9200}, 0xFF, kNone}, {ctImage, {5400, 400, 4400, 9200}, 0xFF, kNone}}},
      {13, "Item", kSystemWindow, {question, answer}},
  };
  for (const TLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    EXPECT_EQ(StandardTemplateName(layout.number), layout.name);
    TComponentData data(db);
    data.SetElementColor(kAsItWas);
    TElementParameters p = data.Parameters();
    // Cleared first, so that the 1 checked below proves the layout switched scaling on; its
    // rectangles are meaningless as pixels.
    p.Scaled = 0;
    data.SetParameters(p);
    SetStandardLayout(data, layout.number);
    EXPECT_EQ(data.GetElementColor(), layout.elementColor);
    EXPECT_EQ(data.Parameters().Scaled, 1);
    ASSERT_EQ(data.ComponentCount(), static_cast<int>(layout.components.size()));
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      const TComponent& expected = layout.components[static_cast<std::size_t>(n - 1)];
      SCOPED_TRACE(n);
      EXPECT_EQ(data.GetComponentType(n), expected.type);
      EXPECT_EQ(StoredRect(data, n), expected.rect);
      EXPECT_EQ(data.GetDisplayAt(n), expected.displayAt);
      EXPECT_EQ(data.GetComponentColor(n), expected.color);
      if (expected.type == ctImage || expected.type == ctText) {
        EXPECT_FALSE(data.GetTransparent(n));
      }
      // In the multiple choice layout the first component is the question and carries no mark; the
      // choices start out as wrong until one is marked correct.
      EXPECT_EQ(data.GetMCTMark(n), layout.number == 7 && n > 1 ? kMctWrong : kMctNone);
    }
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Templates, StandardLayoutDetails) {
  // Classic: the question Text record, byte for byte.
  TComponentData classic(db);
  SetStandardLayout(classic, 2);
  // Starting from zeros means that each byte not set below is checked to be zero: the rectangle
  // takes 0 to 7, the display mask 8 and the colour 22 to 25.
  std::string expected(34, '\0');
  StoreLE<std::int16_t>(expected.data(), 200);
  StoreLE<std::int16_t>(expected.data() + 2, 400);
  StoreLE<std::int16_t>(expected.data() + 4, 9600);
  StoreLE<std::int16_t>(expected.data() + 6, 4400);
  expected[8] = static_cast<char>(0xFF);
  StoreLE<std::int32_t>(expected.data() + 22, 0xFFFFFF);
  EXPECT_EQ(RecordBytes(classic, 1), expected);
  // The answer differs from the question in its top and display mask alone, so the same expected
  // record is adjusted and reused.
  StoreLE<std::int16_t>(expected.data() + 2, 5200);
  expected[8] = static_cast<char>(0xD7);
  EXPECT_EQ(RecordBytes(classic, 2), expected);

  // Sounds: play at browsing and question, then at the answer, with a slider; the
  // pronunciation's answer is a recorder.
  TComponentData sound(db);
  SetStandardLayout(sound, 8);
  EXPECT_EQ(sound.GetPlayAt(1), 0x2C);
  EXPECT_EQ(sound.GetPlayAt(2), 0x50);
  EXPECT_EQ(sound.GetPanel(1), kPanelSlider);
  EXPECT_EQ(sound.GetPanel(2), kPanelSlider);
  TComponentData pronunciation(db);
  SetStandardLayout(pronunciation, 10);
  EXPECT_EQ(pronunciation.GetPlayAt(2), 0x50);
  EXPECT_EQ(pronunciation.GetPanel(2), kPanelRecorder);
  TComponentData spelling(db);
  SetStandardLayout(spelling, 9);
  EXPECT_FALSE(spelling.GetTransparent(1));

  // Multiple choice: heights and gaps add up to 96 percent.
  TComponentData choice(db);
  SetStandardLayout(choice, 7);
  int total = 0;
  for (int n = 1; n <= choice.ComponentCount(); ++n) {
    EXPECT_FALSE(choice.GetTransparent(n));
    // Each component counts a gap of 4 percent above it plus its height: six times 4 + 12 makes
    // 96.
    total += 4 + StoredRect(choice, n).height / 100;
  }
  EXPECT_EQ(total, 96);
  const TRect last = StoredRect(choice, choice.ComponentCount());
  // The last component starts at 8400 and is 1200 high, so it ends at 9600 and leaves the same 4
  // percent below it.
  EXPECT_EQ(last.top + last.height, 9600);

  // Numbers outside 1 to 13 add nothing.
  for (const int number : {0, 14, -1}) {
    TComponentData none(db);
    TElementParameters p = none.Parameters();
    p.Scaled = 0;
    none.SetParameters(p);
    SetStandardLayout(none, number);
    EXPECT_EQ(none.ComponentCount(), 0);
    EXPECT_EQ(none.Parameters().Scaled, 0);
    EXPECT_EQ(StandardTemplateName(number), "");
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Templates, MultipleChoiceLayoutOfOtherSizes) {
  struct TCase {
    int answers;
    int height;  // percent
  };
  // The heights share 96 percent among the answers and the question, less a gap of 4 each: two
  // answers give 96 / 3 - 4 = 28, three give 20, and the question alone gets 92.
  for (const TCase c : {TCase{2, 28}, TCase{3, 20}, TCase{0, 92}}) {
    TComponentData data(db);
    MakeMultipleChoiceLayout(data, c.answers);
    ASSERT_EQ(data.ComponentCount(), c.answers + 1);
    for (int i = 1; i <= c.answers + 1; ++i) {
      // The top is i gaps plus the heights above it. With two answers the second component starts
      // at 100 * (4 * 2 + 28) = 3600.
      EXPECT_EQ(StoredRect(data, i), (TRect{200, static_cast<std::int16_t>(100 * (4 * i + c.height * (i - 1))), 9600,
                                             static_cast<std::int16_t>(100 * c.height)}));
    }
  }
  // No answer count below 0 makes anything.
  TComponentData data(db);
  MakeMultipleChoiceLayout(data, -1);
  EXPECT_EQ(data.ComponentCount(), 0);
}

TEST_F(Templates, AFullDataReportsThatTheLayoutCannotBeSet) {
  // Leaves room for exactly one more component. Layout 13 needs two, so its question fits and its
  // answer does not.
  for (int n = 1; n <= kMaxComponents - 1; ++n) Add(target, ctRect);
  SetStandardLayout(target, 13);
  // The question that did fit is not taken back, so the data ends up full and a single message is
  // shown.
  EXPECT_EQ(target.ComponentCount(), kMaxComponents);
  ASSERT_EQ(boxes.shown.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the message and ignores what follows.
  EXPECT_EQ(boxes.shown[0].text.rfind("Cannot set predefined template", 0), 0u);
}

// ---- Question and answer checks ------------------------------------------------------------------

TEST_F(Templates, QuestionAndAnswerCheck) {
  constexpr std::uint8_t kQuestion = 0xFF;
  constexpr std::uint8_t kAnswer = 0xD7;
  struct TPart {
    std::uint8_t type;
    std::uint8_t displayAt;
  };
  struct TCase {
    const char* name;
    std::vector<TPart> parts;
    bool needSound, needImage;
    bool passes;
    // These are component numbers counted from 1, where 0 means none was found.
    int question, answer, sound, image;
    bool spell;
  };
  // The first fitting component wins. A Spell serves as the answer even with the question mask, as
  // in "spelling", and a Sound is not accepted as the question text. Sound and image are reported
  // whether needed or not: "sound needed" fails but still gives image 3.
  const TCase cases[] = {
      {"item", {{ctHTML, kQuestion}, {ctHTML, kAnswer}}, false, false, true, 1, 2, 0, 0, false},
      {"spelling", {{ctText, kQuestion}, {ctSpell, kQuestion}}, false, false, true, 1, 2, 0, 0, true},
      {"spell first", {{ctSpell, kAnswer}, {ctRTF, kQuestion}, {ctText, kAnswer}}, false, false, true, 2, 1, 0, 0,
       true},
      {"no answer", {{ctText, kQuestion}, {ctText, kQuestion}}, false, false, false, 1, 0, 0, 0, false},
      {"sound is no text", {{ctSound, kQuestion}, {ctText, kAnswer}}, false, false, false, 0, 2, 1, 0, false},
      {"sound needed", {{ctText, kQuestion}, {ctText, kAnswer}, {ctImage, kQuestion}}, true, false, false, 1, 2, 0, 3,
       false},
      {"both needed", {{ctImage, kQuestion}, {ctText, kQuestion}, {ctSound, kAnswer}, {ctRTF, kAnswer}}, true, true,
       true, 2, 4, 3, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TComponentData data(db);
    for (const TPart& part : c.parts) data.SetDisplayAt(Add(data, part.type), part.displayAt);
    // Starting from -1, and from the opposite value for spell, shows that each result is written
    // even when the check fails.
    int question = -1, answer = -1, sound = -1, image = -1;
    bool spell = !c.spell;
    EXPECT_EQ(FindQATemplateComponents(data, c.needSound, c.needImage, question, answer, sound, image, spell),
              c.passes);
    EXPECT_EQ(question, c.question);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(sound, c.sound);
    EXPECT_EQ(image, c.image);
    EXPECT_EQ(spell, c.spell);
    // CheckQATemplate takes no sound or image requirement, so its result is comparable only in the
    // cases that need neither.
    if (!c.needSound && !c.needImage) {
      EXPECT_EQ(CheckQATemplate(data, question, answer), c.passes);
      EXPECT_EQ(answer, c.answer);
    }
  }
}

TEST_F(Templates, MultipleChoiceCheckNeedsAQuestionAndTwoChoices) {
  struct TCase {
    std::vector<std::uint8_t> masks;  // of Text components; 0 marks an Image instead
    bool passes;
    int question, choices;
  };
  // The first question-masked text is the question and the later ones are choices. In the third
  // row the question is 2 and the choices are 4 and 6; the texts with mask 0xD7 and the image do
  // not count. Two choices are the minimum.
  const TCase cases[] = {
      {{0xFF, 0xFF}, false, 1, 1},
      {{0xFF, 0xFF, 0xFF}, true, 1, 2},
      {{0xD7, 0xFF, 0x00, 0xFF, 0xD7, 0xFF}, true, 2, 2},  // answers and the image are no choices
      {{0xD7, 0xD7}, false, 0, 0},
  };
  for (const TCase& c : cases) {
    TComponentData data(db);
    for (const std::uint8_t mask : c.masks) {
      if (mask == 0) {
        // The image gets the question mask too, so it can be left out of the count only because of
        // its type.
        data.SetDisplayAt(Add(data, ctImage), 0xFF);
      } else {
        data.SetDisplayAt(Add(data, ctText), mask);
      }
    }
    int question = -1, choices = -1;
    EXPECT_EQ(CheckMCTTemplate(data, question, choices), c.passes);
    EXPECT_EQ(question, c.question);
    EXPECT_EQ(choices, c.choices);
  }
  TComponentData layout(db);
  SetStandardLayout(layout, 7);
  int question = 0, choices = 0;
  EXPECT_TRUE(CheckMCTTemplate(layout, question, choices));
  // The layout has six texts, one question and five choices, so it passes the check written for
  // it.
  EXPECT_EQ(choices, 5);
}

TEST_F(Templates, CategoryTemplateByElementType) {
  TCategoryRecord record;
  InitCategoryRecord(record);
  // Three different numbers, so that a mix-up between the element types would be noticed.
  record.ItemTemplate = 21;
  record.TopicTemplate = 22;
  record.TaskTemplate = 23;
  EXPECT_EQ(GetCategoryTemplate(record, etTopic), 22);
  EXPECT_EQ(GetCategoryTemplate(record, etItem), 21);
  EXPECT_EQ(GetCategoryTemplate(record, etTask), 23);
  // A type without a template field of its own gives 0, meaning no template.
  EXPECT_EQ(GetCategoryTemplate(record, etNeutral), 0);
}

}  // namespace
}  // namespace qv
