// Component data: the record layouts of every component type against hand-written bytes,
// the defaults of new components, neutral values of missing fields, display masks, the
// type and kind tables, and the member setters that keep the registries' user lists.
#include "registries/component_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/reporting.h"
#include "registries/component_copies.h"
#include "registries/font_registry.h"
#include "registries/registry.h"
#include "registry_test_support.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

// A copy of a field of a packed record, which the test macros may bind to.
template <class T>
T V(T value) {
  return value;
}

// A record written byte by byte at the documented offsets (little-endian).
class TBytes {
 public:
  // The bytes start at zero, so an offset that a case does not mention is expected to be zero in
  // the record.
  explicit TBytes(std::size_t size) : bytes_(size, '\0') {}
  // The bounds-checked access throws for an offset past the size, so a mistake in a case fails the
  // test instead of writing beyond the string.
  TBytes& U8(std::size_t at, std::uint8_t v) {
    bytes_.at(at) = static_cast<char>(v);
    return *this;
  }
  // Signed values pass through the unsigned type of the same width, so the shifts work on their
  // two's complement bits: -20 becomes 0xFFEC and is written as EC FF.
  TBytes& I16(std::size_t at, std::int16_t v) { return Int(at, static_cast<std::uint16_t>(v), 2); }
  TBytes& U16(std::size_t at, std::uint16_t v) { return Int(at, v, 2); }
  TBytes& I32(std::size_t at, std::int32_t v) { return Int(at, static_cast<std::uint32_t>(v), 4); }
  // Writes a length byte and then the characters, with no terminator: "Go" at 17 puts 2 at 17 and
  // the letters at 18 and 19.
  TBytes& Str(std::size_t at, const std::string& text) {
    U8(at, static_cast<std::uint8_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) U8(at + 1 + i, static_cast<std::uint8_t>(text[i]));
    return *this;
  }
  // Coordinates 10, -20, 3000, 400 and the DisplayAt mask.
  TBytes& Head(std::uint8_t displayAt) { return I16(0, 10).I16(2, -20).I16(4, 3000).I16(6, 400).U8(8, displayAt); }
  const std::string& Str() const { return bytes_; }
  operator std::string() const { return bytes_; }

 private:
  // Writes the lowest byte first whatever the machine's own order: 300 is 0x012C and gives 2C 01
  // over two bytes.
  TBytes& Int(std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) U8(at + i, static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::string bytes_;
};

// The component must have a record, as a placeholder gives a null pointer. The length is passed
// along, so zero bytes inside the record do not cut the string short.
std::string RecordBytes(const TComponentData& data, int n) {
  return std::string(reinterpret_cast<const char*>(data.GetComponentRecord(n)), data.GetRecordSize(n));
}

// A component data of a bare collection; the collection's text alignment is "centre" (2 in the
// codes of the window's controls, stored in a record as 1).
class ComponentData : public ::testing::Test {
 protected:
  // New Texts and Sounds take their alignment from these shared options, so the value is fixed
  // here for the default layouts. Debugging is off because it would add bug reports to the
  // recorded dialogs; TearDown turns it off again for tests that switched it on.
  void SetUp() override {
    savedOptions_ = CollectionOptions();
    CollectionOptions().textAlign = 2;
    SetDebuggingOption(false);
  }
  void TearDown() override {
    CollectionOptions() = savedOptions_;
    SetDebuggingOption(false);
  }
  int Add(std::uint8_t type) {
    const int n = data.ComponentCount() + 1;
    EXPECT_TRUE(data.NewComponent(n, type));
    return n;
  }

  test::TRecordingBoxes boxes;
  TDatabase db;
  TComponentData data{db};

 private:
  TCollectionOptions savedOptions_;
};

// ---- Layouts ---------------------------------------------------------------------------------

struct TLayoutCase {
  const char* name;
  std::uint8_t type;
  std::string bytes;                                      // written at the documented offsets
  std::function<void(TComponentData&, int)> set;          // the same values through the setters
  std::function<void(const TComponentData&, int)> check;  // and back through the getters
};

// Each case states one record three times: as bytes, as setter calls and as getter checks. Some
// cases also call a setter for a field their type lacks, and the expected bytes then show that
// nothing was written. The member numbers are bare values, since this fixture links no registries
// to the host.
std::vector<TLayoutCase> LayoutCases() {
  return {
      {"Text", ctText,
       TBytes(34).Head(0x2F).I32(9, 77).I32(17, 5).U8(21, 1).I32(22, 0x112233).I32(26, 6).U8(31, 3).U8(32, 2).U8(33, 1),
       [](TComponentData& d, int n) {
         d.SetHyperlink(n, 77);
         // With false the text's associated font is not carried into the component, so the font at
         // 26 comes from SetFontMember alone.
         d.SetTextMember(n, 5, false);
         d.SetAlignment(n, 2);  // the controls' "centre"
         d.SetComponentColor(n, 0x112233);
         d.SetFontMember(n, 6);
         d.SetClickPlay(n, 3);
         // The marks are stored as 2 for correct and 1 for wrong; their offset depends on the
         // type, 32 here, 23 in an Image and 27 in an RTF.
         d.SetMCTMark(n, kMctCorrect);
         d.SetTransparent(n, true);
       },
       [](const TComponentData& d, int n) {
         EXPECT_EQ(d.GetHyperlink(n), 77);
         EXPECT_EQ(d.GetTextMember(n), 5);
         EXPECT_EQ(d.GetAlignment(n), 2);
         EXPECT_EQ(d.GetComponentColor(n), 0x112233);
         EXPECT_EQ(d.GetFontMember(n), 6);
         EXPECT_EQ(d.GetClickPlay(n), 3);
         EXPECT_EQ(d.GetMCTMark(n), kMctCorrect);
         EXPECT_TRUE(d.GetTransparent(n));
         EXPECT_EQ(d.GetComponentMember(n, rkText), 5);
         EXPECT_EQ(d.GetComponentMember(n, rkFont), 6);
       }},
      {"Spell", ctSpell, TBytes(34).Head(0x2F).I32(9, 77).I32(17, 5).I32(23, 0x445566).I32(27, 6).U8(32, 1),
       [](TComponentData& d, int n) {
         d.SetHyperlink(n, 77);
         d.SetTextMember(n, 5, false);
         // Colour and font of a Spell begin one byte later than those of a Text, at 23 and 27
         // instead of 22 and 26, so the setters must choose the offset by type.
         d.SetComponentColor(n, 0x445566);
         d.SetFontMember(n, 6);
         d.SetCaseSensitive(n, true);
       },
       [](const TComponentData& d, int n) {
         EXPECT_EQ(d.GetComponentColor(n), 0x445566);
         EXPECT_EQ(d.GetFontMember(n), 6);
         EXPECT_TRUE(d.GetCaseSensitive(n));
         EXPECT_TRUE(d.GetTransparent(n));  // no such field
       }},
      {"Image", ctImage,
       TBytes(25)
           .Head(0x2F)
           .I32(9, 77)
           .U8(13, 1)
           .U8(14, 2)
           .U8(15, 3)
           .U8(16, 4)
           .I32(17, 8)
           .U8(21, 1)
           .U8(22, 3)
           .U8(23, 1)
           .U8(24, 1),
       [](TComponentData& d, int n) {
         d.SetHyperlink(n, 77);
         // Four separate bytes at 13 to 16. Their different values make a wrong order visible.
         d.SetImageScaling(n, {1, 2, 3, 4});
         d.SetImageMember(n, 8);
         // kStretch is stored as 1; a new Image starts with 2 in this byte.
         d.SetStretch(n, kStretch);
         d.SetClickPlay(n, 3);
         d.SetMCTMark(n, kMctWrong);
         d.SetTransparent(n, true);
       },
       [](const TComponentData& d, int n) {
         std::array<std::uint8_t, 4> scaling{};
         EXPECT_TRUE(d.GetImageScaling(n, scaling));
         EXPECT_EQ(scaling, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
         EXPECT_EQ(d.GetImageMember(n), 8);
         EXPECT_EQ(d.GetComponentMember(n, rkImage), 8);
         EXPECT_EQ(d.GetStretch(n), kStretch);
         EXPECT_EQ(d.GetMCTMark(n), kMctWrong);
       }},
      {"Sound", ctSound,
       TBytes(48)
           .Head(0x2F)
           .I32(9, 77)
           .I32(17, 9)
           .I32(21, 5)
           .I32(25, 6)
           .U8(29, 2)
           .U8(30, 1)
           .I32(31, 0x778899)
           .I32(35, 1000)
           .I32(39, 2000)
           .U8(43, 1)
           .U8(45, 1)
           .U8(46, 0x2C)
           .U8(47, kPanelButtons),
       [](TComponentData& d, int n) {
         d.SetHyperlink(n, 77);
         // The Sound holds three members side by side: the sound at 17, the caption's text at 21
         // and its font at 25. The text setter must therefore not use 17 here, as it does for a
         // Text.
         d.SetSoundMember(n, 9);
         d.SetTextMember(n, 5, false);
         d.SetFontMember(n, 6);
         d.SetAlignment(n, 1);  // the controls' "right"
         d.SetComponentColor(n, 0x778899);
         // Start and end lie at 35 and 39 in a Sound and at 22 and 26 in a Video; one setter
         // serves both types.
         d.SetPlayRange(n, 1000, 2000);
         d.SetContinuous(n, true);
         d.SetTransparent(n, true);
         d.SetPlayAt(n, 0x2C);
         d.SetPanel(n, kPanelButtons);
       },
       [](const TComponentData& d, int n) {
         std::int32_t start = 0, end = 0;
         EXPECT_TRUE(d.GetPlayRange(n, start, end));
         EXPECT_EQ(start, 1000);
         EXPECT_EQ(end, 2000);
         EXPECT_EQ(d.GetAlignment(n), 1);
         EXPECT_EQ(d.GetPlayAt(n), 0x2C);
         EXPECT_EQ(d.GetPanel(n), kPanelButtons);
         EXPECT_EQ(d.GetComponentMember(n, rkSound), 9);
         EXPECT_EQ(d.GetComponentMember(n, rkText), 5);
         EXPECT_EQ(d.GetComponentMember(n, rkFont), 6);
       }},
      {"Video", ctVideo,
       TBytes(31).Head(0x2F).I32(9, 77).U8(13, 1).I32(17, 10).U8(21, 1).I32(22, 5).I32(26, 50).U8(30, kPanelNone),
       [](TComponentData& d, int n) {
         d.SetHyperlink(n, 77);
         // The same flag is at 13 in a Video and at 43 in a Sound.
         d.SetContinuous(n, true);
         d.SetVideoMember(n, 10);
         d.SetPlayRange(n, 5, 50);
         d.SetPanel(n, kPanelNone);
       },
       [](const TComponentData& d, int n) {
         EXPECT_EQ(d.GetVideoMember(n), 10);
         EXPECT_EQ(d.GetPanel(n), kPanelNone);
         EXPECT_EQ(d.GetComponentColor(n), -1);
       }},
      {"Ellipse", ctEllipse, TBytes(27).Head(0x2F).I32(9, 77).U8(16, 3).I32(17, 0x0000FF).U8(22, 4),
       [](TComponentData& d, int n) {
         d.SetHyperlink(n, 77);
         // ClickPlay moves about between the types: 16 in a shape, 31 in a Text, 22 in an Image,
         // 26 in an RTF or OLE.
         d.SetClickPlay(n, 3);
         d.SetComponentColor(n, 0x0000FF);
         d.SetShapeStyle(n, 4);
       },
       [](const TComponentData& d, int n) {
         EXPECT_EQ(d.GetClickPlay(n), 3);
         EXPECT_EQ(d.GetComponentColor(n), 0x0000FF);
         EXPECT_TRUE(d.GetTransparent(n));
       }},
      {"UpLine", ctUpLine, TBytes(24).Head(0x2F).I32(17, 0x00FF00).U8(22, 7).U8(23, 2),
       [](TComponentData& d, int n) {
         // The case expects zeros at 9 to 12, so a hyperlink written into a line would show up in
         // the comparison.
         d.SetHyperlink(n, 77);  // lines have none
         d.SetComponentColor(n, 0x00FF00);
         d.SetLineWidth(n, 7);
         d.SetLineStyle(n, 2);
       },
       [](const TComponentData& d, int n) {
         EXPECT_EQ(d.GetHyperlink(n), 0);
         EXPECT_EQ(d.GetLineWidth(n), 7);
       }},
      {"Script", ctScript, TBytes(63).Head(0x2F).I32(9, 11).I32(13, 0x123456).Str(17, "Go").Str(38, "Halt"),
       [](TComponentData& d, int n) {
         // In a Script and a Binary the four bytes at 9 hold the member, where the types with a
         // hyperlink keep that. Writing a hyperlink here would replace the member's number.
         d.SetHyperlink(n, 77);  // scripts have none
         d.SetScriptMember(n, 11);
         d.SetComponentColor(n, 0x123456);
         // A button text takes 21 bytes, one for the length and 20 for characters, so the stop
         // text starts at 17 + 21 = 38.
         d.SetPlayButtonText(n, "Go");
         d.SetStopButtonText(n, "Halt");
       },
       [](const TComponentData& d, int n) {
         EXPECT_EQ(d.GetScriptMember(n), 11);
         EXPECT_EQ(d.GetComponentMember(n, rkScript), 11);
         EXPECT_EQ(d.GetPlayButtonText(n), "Go");
         EXPECT_EQ(d.GetStopButtonText(n), "Halt");
         EXPECT_EQ(d.GetPlayAt(n), 0);  // not a sound: nothing read past the field's type
       }},
      {"Binary", ctBinary, TBytes(63).Head(0x2F).I32(9, 12).I32(13, 0x654321).Str(17, "Start"),
       [](TComponentData& d, int n) {
         d.SetBinaryMember(n, 12);
         d.SetComponentColor(n, 0x654321);
         d.SetPlayButtonText(n, "Start");
         // The bytes from 38 on are expected to stay zero in a Binary, and the getter answers with
         // an empty text instead of reading them.
         d.SetStopButtonText(n, "Halt");  // the script's only
       },
       [](const TComponentData& d, int n) {
         EXPECT_EQ(d.GetBinaryMember(n), 12);
         EXPECT_EQ(d.GetComponentMember(n, rkBinary), 12);
         EXPECT_EQ(d.GetStopButtonText(n), "");
       }},
      {"RTF", ctRTF, TBytes(29).Head(0x2F).I32(9, 77).I32(17, 5).I32(21, 0x0A0B0C).U8(25, 1).U8(26, 3).U8(27, 2),
       [](TComponentData& d, int n) {
         d.SetHyperlink(n, 77);
         d.SetTextMember(n, 5, false);
         d.SetComponentColor(n, 0x0A0B0C);
         d.SetReadOnly(n, true);
         d.SetClickPlay(n, 3);
         d.SetMCTMark(n, kMctCorrect);
       },
       [](const TComponentData& d, int n) {
         EXPECT_TRUE(d.GetReadOnly(n));
         EXPECT_TRUE(d.IsFullHTML(n));  // no such field
         EXPECT_EQ(d.GetComponentMember(n, rkFont), 0);
       }},
      {"HTML", ctHTML,
       TBytes(28).Head(0x2F).I32(9, 77).U8(13, 1).U8(14, 0).U16(15, 300).I32(17, 5).U8(23, 1).I32(24, 13),
       [](TComponentData& d, int n) {
         d.SetHyperlink(n, 77);
         d.SetReadOnly(n, true);
         d.SetFullHTML(n, false);
         // 300 needs both bytes of the field: kept in one byte it would come back as 300 - 256 =
         // 44.
         d.SetFontMember(n, 300);
         d.SetTextMember(n, 5, false);
         d.SetMCTMark(n, kMctWrong);
         d.SetStyleMember(n, 13);
       },
       [](const TComponentData& d, int n) {
         EXPECT_FALSE(d.IsFullHTML(n));
         EXPECT_EQ(d.GetFontMember(n), 300);
         EXPECT_EQ(d.GetStyleMember(n), 13);
         EXPECT_EQ(d.GetComponentColor(n), -1);
         // The HTML record holds a font member, but it is not one the component uses.
         EXPECT_EQ(d.GetComponentMember(n, rkFont), 0);
       }},
      {"OLE", ctOLE, TBytes(29).Head(0x2F).I32(9, 77).I32(17, 14).U8(26, 3).U8(27, 2),
       [](TComponentData& d, int n) {
         d.SetHyperlink(n, 77);
         d.SetOLEMember(n, 14);
         d.SetClickPlay(n, 3);
         d.SetMCTMark(n, kMctCorrect);
       },
       [](const TComponentData& d, int n) {
         EXPECT_EQ(d.GetComponentMember(n, rkOLE), 14);
         EXPECT_EQ(d.GetClickPlay(n), 3);
       }},
  };
}

TEST_F(ComponentData, SettersAndGettersUseTheDocumentedOffsets) {
  for (const auto& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    // Checked first, because the copies below write as many bytes as the case has; a smaller
    // record would be overrun.
    ASSERT_EQ(ComponentRecordSize(c.type), c.bytes.size());
    TComponentData set(db);
    ASSERT_TRUE(set.NewComponent(1, c.type));
    std::uint8_t* record = set.GetComponentRecord(1);
    // Start from the documented reserved bytes: zero, but 1 at Sound 30 and Video 21.
    const std::string reserved = c.type == ctSound   ? TBytes(48).U8(30, 1).Str()
                                 : c.type == ctVideo ? TBytes(31).U8(21, 1).Str()
                                                     : std::string(c.bytes.size(), '\0');
    // Wipes the defaults of the new component, such as the display mask 255 or the play mask 0xD0,
    // so the comparison shows what the setters wrote and not what NewComponent had left there.
    std::memcpy(record, reserved.data(), reserved.size());
    std::memcpy(record, c.bytes.data(), 9);  // the head has no setters here but DisplayAt
    set.SetDisplayAt(1, 0x2F);
    c.set(set, 1);
    EXPECT_EQ(RecordBytes(set, 1), c.bytes);

    // The second half fills a record from the hand-written bytes and uses no setter. A setter and
    // a getter that share the same wrong offset would agree with each other, but not with these
    // bytes.
    TComponentData read(db);
    ASSERT_TRUE(read.NewComponent(1, c.type));
    std::memcpy(read.GetComponentRecord(1), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(read.GetDisplayAt(1), 0x2F);
    c.check(read, 1);
  }
}

TEST_F(ComponentData, ParametersLayoutAndReset) {
  const std::string bytes = TBytes(39)
                                .I32(0, 0x00C0FFEE)
                                .U8(4, 0)
                                .U8(5, 2)
                                .I32(6, 21)
                                .U8(10, 3)
                                .I32(11, 22)
                                .I32(15, 23)
                                .I32(19, 24)
                                .U8(23, 0)
                                .I32(24, 1234)
                                .U16(28, 56)
                                .U8(30, 4)
                                .I32(31, 99)
                                .I32(35, -7);
  // The bytes are copied over the structure as a block, which works only while it is packed:
  // BackgroundImage, for example, begins at 6, right after two single bytes, with no padding to
  // align it.
  TElementParameters p{};
  std::memcpy(&p, bytes.data(), sizeof p);
  EXPECT_EQ(V(p.ElementColor), 0x00C0FFEE);
  EXPECT_EQ(V(p.ChangeMark), 2);
  EXPECT_EQ(V(p.BackgroundImage), 21);
  EXPECT_EQ(V(p.BackgroundStyle), 3);
  EXPECT_EQ(V(p.Tasklist), 22);
  EXPECT_EQ(V(p.Task), 23);
  EXPECT_EQ(V(p.Category), 24);
  EXPECT_EQ(V(p.ReadPointStart), 1234);
  EXPECT_EQ(V(p.ReadPointLength), 56);
  EXPECT_EQ(V(p.ReadPointComponent), 4);
  EXPECT_EQ(V(p.Hyperlink), 99);
  EXPECT_EQ(V(p.ReadPointScrollTop), -7);

  // A new component data holds the reset parameters.
  const std::string reset = TBytes(39).I32(0, -1).U8(4, 1).U8(23, 1);
  // The reset state is not all zero: the colour is -1 and the bytes at 4 and 23 are 1. Setting it
  // up does not count as a change, so a new data is unmodified.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data.Parameters()), 39), reset);
  EXPECT_FALSE(data.IsModified());

  // Without zeroing, the change mark, tasklist, task and category stay.
  data.SetParameters(p);
  EXPECT_TRUE(data.IsModified());
  // Of the values stored above, the change mark 2, tasklist 22, task 23 and category 24 survive.
  // The background image 21, the hyperlink 99 and the read point return to their reset values, as
  // do the colour and the bytes at 4 and 23.
  data.ResetParameters(false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data.Parameters()), 39),
            TBytes(39).I32(0, -1).U8(4, 1).U8(5, 2).I32(11, 22).I32(15, 23).I32(19, 24).U8(23, 1).Str());
  data.ResetParameters(true);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data.Parameters()), 39), reset);
}

// ---- New components ----------------------------------------------------------------------------

TEST_F(ComponentData, NewComponentsTakeTheDefaultsOfTheirType) {
  struct TCase {
    std::uint8_t type;
    std::string bytes;
  };
  // The expected bytes depend on the fixture: the 1 at 21 in a Text and at 29 in a Sound is the
  // stored code of the centred alignment chosen in SetUp. The 255 at offset 8 is the display mask
  // that shows a component in all eight states.
  const TCase cases[] = {
      {ctText, TBytes(34).U8(8, 255).U8(21, 1).I32(22, -1)},
      {ctSpell, TBytes(34).U8(8, 255).I32(23, -1)},
      {ctImage, TBytes(25).U8(8, 255).U8(21, 2)},
      {ctSound, TBytes(48).U8(8, 255).U8(29, 1).U8(30, 1).I32(31, -1).U8(46, 0xD0).U8(47, 4)},
      {ctVideo, TBytes(31).U8(8, 255).U8(21, 1).U8(30, 4)},
      {ctEllipse, TBytes(27).U8(8, 255).I32(17, static_cast<std::int32_t>(0xFF000010u))},
      {ctRect, TBytes(27).U8(8, 255).I32(17, static_cast<std::int32_t>(0xFF000010u))},
      {ctRRect, TBytes(27).U8(8, 255).I32(17, static_cast<std::int32_t>(0xFF000010u))},
      {ctDownLine, TBytes(24).U8(8, 255).I32(17, static_cast<std::int32_t>(0xFF000008u)).U8(22, 4)},
      {ctUpLine, TBytes(24).U8(8, 255).I32(17, static_cast<std::int32_t>(0xFF000008u)).U8(22, 4)},
      {ctScript, TBytes(63).U8(8, 255).Str(17, "&Play").Str(38, "&Stop")},
      {ctBinary, TBytes(63).U8(8, 255).Str(17, "&Run")},
      {ctRTF, TBytes(29).U8(8, 255).I32(21, -1)},
      {ctHTML, TBytes(28).U8(8, 255).U8(14, 1)},
      {ctOLE, TBytes(29).U8(8, 255)},
  };
  for (const auto& c : cases) {
    // All the types go into one data, so n runs from 1 to 15 and the source number of each new
    // slot must equal it.
    const int n = Add(c.type);
    SCOPED_TRACE(n);
    EXPECT_EQ(data.GetComponentType(n), c.type);
    EXPECT_EQ(RecordBytes(data, n), c.bytes);
    const TComponentSlot* slot = data.GetSlot(n);
    EXPECT_EQ(slot->displayState, 2);
    EXPECT_EQ(slot->sourceNumber, n);
    EXPECT_FALSE(data.HasDisplayControl(n) || data.HasEditor(n) || data.GetTExtMark(n) || data.GetSExtMark(n));
  }
  EXPECT_EQ(data.ComponentCount(), 15);
  EXPECT_TRUE(boxes.shown.empty());
}

// The collection's text alignment is the one last chosen on a text or a sound: new texts and
// sounds show it, whatever the record's own coding of it.
TEST_F(ComponentData, NewTextsAndSoundsShowTheAlignmentLastChosen) {
  const struct {
    const char* name;
    std::uint8_t chosen;  // in the codes of the window's controls
  } cases[] = {{"left", 0}, {"right", 1}, {"centre", 2}};
  for (const auto& c : cases)
    for (const std::uint8_t type : {ctText, ctSound}) {
      SCOPED_TRACE(std::string(c.name) + (type == ctText ? " text" : " sound"));
      CollectionOptions().textAlign = c.chosen;
      const int n = Add(type);
      // The value passes through two codings. Right is 1 in the controls and 2 in the record,
      // centre is 2 and 1, and the getter swaps them back. Left is 0 in both, so right and centre
      // are the cases that would reveal a missing swap.
      EXPECT_EQ(data.GetAlignment(n), c.chosen);
    }
}

TEST_F(ComponentData, AtMostOneHundredComponentsWithoutGaps) {
  // Numbers are given in order, since NewComponent takes no other than count + 1. An ASSERT stops
  // at the first refusal instead of reporting all the later numbers too.
  for (int n = 1; n <= kMaxComponents; ++n) ASSERT_TRUE(data.NewComponent(n, ctRect));
  EXPECT_FALSE(data.NewComponent(101, ctText));
  EXPECT_EQ(data.ComponentCount(), 100);
  EXPECT_TRUE(boxes.shown.empty());  // refused quietly

  // Emptying the data first makes sure that the next refusal comes from the gap and not from the
  // limit of 100.
  data.DisposeComponents();
  EXPECT_EQ(data.ComponentCount(), 0);
  // A number other than count + 1 would leave a gap: refused and reported.
  EXPECT_FALSE(data.NewComponent(2, ctText));
  EXPECT_EQ(data.ComponentCount(), 0);
  EXPECT_NE(boxes.LastText().find("Error allocating new component"), std::string::npos);
}

TEST_F(ComponentData, DisposingAPlaceholderIsNoFault) {
  Add(ctText);
  // A ctNone component takes up a number but has no record, hence the null pointer and the size 0
  // checked next.
  Add(ctNone);
  EXPECT_EQ(data.GetComponentRecord(2), nullptr);
  EXPECT_EQ(data.GetRecordSize(2), 0);
  data.DisposeComponents();
  EXPECT_EQ(data.ComponentCount(), 0);
  EXPECT_TRUE(boxes.shown.empty());
  // A component disposed twice is reported.
  Add(ctText);
  Add(ctText);
  data.DisposeComponent(1);
  // This time the component is a Text whose record is already gone, which is an error, unlike a
  // placeholder that had none. The count of one dialog also shows that the first disposal was
  // silent.
  data.DisposeComponent(1);
  EXPECT_EQ(boxes.Count("MsgDialogFatalError"), 1);
}

// ---- Neutral values and the modified flag -----------------------------------------------------

TEST_F(ComponentData, FieldsMissingFromATypeGiveNeutralValuesAndAreNotSet) {
  // The order gives Image 1, HTML 2, Rect 3, RTF 4 and Text 5, so number 50 used below is a
  // possible number without a component.
  const int image = Add(ctImage);
  const int html = Add(ctHTML);
  const int shape = Add(ctRect);
  const int rtf = Add(ctRTF);
  const int text = Add(ctText);
  EXPECT_EQ(data.GetComponentColor(image), -1);
  EXPECT_EQ(data.GetComponentColor(html), -1);
  EXPECT_TRUE(data.GetTransparent(shape));
  EXPECT_TRUE(data.IsFullHTML(rtf));
  // The neutral value is not zero everywhere: a line width is 1, a colour -1, and Transparent and
  // FullHTML are true, so callers can use the result without asking for the type first.
  EXPECT_EQ(data.GetLineWidth(text), 1);
  EXPECT_EQ(data.GetAlignment(image), 0);
  EXPECT_FALSE(data.GetReadOnly(text));
  // Past the count and outside 1..100: neutral values too.
  EXPECT_EQ(data.GetComponentColor(50), -1);
  EXPECT_EQ(data.GetComponentRecord(50), nullptr);
  EXPECT_EQ(data.GetHyperlink(0), 0);
  // Number 101 gives type 0 and a report, whose text is checked on the next line.
  EXPECT_EQ(data.GetComponentType(101), 0);
  EXPECT_EQ(boxes.LastText(), "Error testing component type");

  // A setter for a type without the field changes no byte and leaves the flag alone.
  ASSERT_FALSE(data.IsModified());
  // The whole record is kept for comparison, because a setter that ignored the type would write at
  // an offset that belongs to some other field of the Image.
  const std::string before = RecordBytes(data, image);
  data.SetComponentColor(image, 5);
  data.SetAlignment(image, 1);
  data.SetPlayAt(image, 0x50);
  data.SetStopButtonText(image, "x");
  data.SetLineWidth(image, 3);
  data.SetFullHTML(image, false);
  data.SetPlayRange(image, 1, 2);
  EXPECT_EQ(RecordBytes(data, image), before);
  EXPECT_FALSE(data.IsModified());
  // One that has it sets the flag; the slot flags never do.
  data.SetDisplayState(image, 5);
  data.SetHasEditor(image, true);
  EXPECT_FALSE(data.IsModified());
  // 0 differs from the 2 that a new Image has here, so this is a real change of the record.
  data.SetStretch(image, 0);
  EXPECT_TRUE(data.IsModified());
}

TEST_F(ComponentData, ButtonTextsKeepTwentyCharacters) {
  const int script = Add(ctScript);
  // The first 20 characters stay and the rest is dropped. Written in full, 25 characters would run
  // five bytes past the end of the play text's field and into the stop text.
  data.SetPlayButtonText(script, "1234567890123456789012345");
  data.SetStopButtonText(script, "abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(data.GetPlayButtonText(script), "12345678901234567890");
  EXPECT_EQ(data.GetStopButtonText(script), "abcdefghijklmnopqrst");
  // The stop text's field begins right after the 21 bytes of the play text.
  EXPECT_EQ(data.GetComponentRecord(script)[38], 20);
}

// ---- Display masks -----------------------------------------------------------------------------

TEST_F(ComponentData, DisplayMasksMakeQuestionsAnswersAndVisibility) {
  const int n = Add(ctText);
  data.SetDisplayAt(n, 0x07);
  // The answer bits 0xD0 are added to the mask and the three low bits stay: 0x07 becomes 0xD7.
  // Afterwards the component is an answer and no longer passes as a question.
  data.MakeAnswerComponent(n);
  EXPECT_EQ(data.GetDisplayAt(n), 0xD7);
  EXPECT_TRUE(data.IsAnswerComponent(n));
  EXPECT_FALSE(data.IsQuestionComponent(n));
  data.MakeAlwaysShown(n);
  // With all eight bits set the component counts as a question and not as an answer, although the
  // answer bits are set too.
  EXPECT_EQ(data.GetDisplayAt(n), 0xFF);
  EXPECT_TRUE(data.IsQuestionComponent(n));
  EXPECT_FALSE(data.IsAnswerComponent(n));

  struct TCase {
    std::uint8_t mask, state;
    bool visible;
  };
  // The display state picks one bit of the mask: with the occlusion mask bits 3 and 5 are set, 4
  // and 6 are not. States 8 and 255 lie beyond the eight bits, so even a component that is always
  // shown is invisible there.
  const TCase cases[] = {{kOcclusionMask, 3, true}, {kOcclusionMask, 4, false}, {kOcclusionMask, 6, false},
                         {kOcclusionMask, 5, true}, {kAnswerMask, 7, true},     {kAnswerMask, 0, false},
                         {kShownAlways, 8, false},  {kShownAlways, 255, false}, {kShownAlways, 7, true}};
  for (const auto& c : cases) {
    data.SetDisplayAt(n, c.mask);
    data.SetDisplayState(n, c.state);
    EXPECT_EQ(data.IsComponentVisible(n), c.visible) << int(c.mask) << " in state " << int(c.state);
  }
  // Number 0 names no component: the answer is false, with a report.
  EXPECT_FALSE(data.IsComponentVisible(0));
  EXPECT_EQ(boxes.LastText(), "Cannot determine component visibility #0");
}

TEST_F(ComponentData, FindsTheQuestionAndTheAnswerComponent) {
  // 0 means that nothing was found; component numbers begin at 1.
  EXPECT_EQ(data.FindQuestionComponent(), 0);
  EXPECT_EQ(data.FindAnswerComponent(), 0);
  const int shape = Add(ctRect);  // never a question or answer
  data.SetDisplayAt(shape, 0x08);
  const int image = Add(ctImage);
  // The mask 0x50 carries answer bits, yet the Image is passed over below because it is not of a
  // text-like type.
  data.SetDisplayAt(image, 0x50);
  const int sound = Add(ctSound);
  data.SetDisplayAt(sound, 0x07);  // neither a question nor an answer
  const int question = Add(ctHTML);
  data.SetDisplayAt(question, 0x2F);
  EXPECT_EQ(data.FindQuestionComponent(), question);
  // No answer component of a text-like type: the first Spell or Sound stands in.
  EXPECT_EQ(data.FindAnswerComponent(), sound);
  const int answer = Add(ctRTF);
  data.MakeAnswerComponent(answer);
  EXPECT_EQ(data.FindAnswerComponent(), answer);
  EXPECT_EQ(data.CountComponentsOfType(ctRTF), 1);
  EXPECT_EQ(data.CountComponentsOfType(ctSpell), 0);
  EXPECT_EQ(data.DescribeComponent(question), "HTML component #4");
  EXPECT_EQ(data.DescribeComponent(shape), "Shape component #1");
  // A number past the count still gets a description, without a type name.
  EXPECT_EQ(data.DescribeComponent(9), "Component #9");
}

// ---- Types and kinds ----------------------------------------------------------------------------

TEST(ComponentTypes, NamesKeywordsSizesAndKinds) {
  // Keywords are matched without regard to case, as the mixed spellings show, and a Binary answers
  // to two of them. The three closed shapes share one name, so a name cannot be turned back into a
  // type.
  struct TCase {
    std::uint8_t type;
    const char* name;
    const char* keyword;
    std::uint16_t size;
    TRegistryKind kind;
  };
  const TCase cases[] = {
      {ctText, "Text", "text", 34, rkText},
      {ctSpell, "Spell", "Spell", 34, rkText},
      {ctImage, "Image", "IMAGE", 25, rkImage},
      {ctSound, "Sound", "SOUND", 48, rkSound},
      {ctVideo, "Video", "VIDEO", 31, rkVideo},
      {ctEllipse, "Shape", "ELLIPSE", 27, rkNone},
      {ctRect, "Shape", "RECT", 27, rkNone},
      {ctRRect, "Shape", "RRect", 27, rkNone},
      {ctDownLine, "DownLine", "DOWNLINE", 24, rkNone},
      {ctUpLine, "UpLine", "UPLINE", 24, rkNone},
      {ctScript, "Script", "SCRIPT", 63, rkScript},
      {ctBinary, "Binary", "PROGRAM", 63, rkBinary},
      {ctBinary, "Binary", "binary", 63, rkBinary},
      {ctRTF, "RTF", "RTF", 29, rkText},
      {ctHTML, "HTML", "HTML", 28, rkText},
      {ctOLE, "OLE", "OLE", 29, rkOLE},
  };
  for (const auto& c : cases) {
    // Preset to a text that is no type's name, since ComponentTypeName writes into its argument
    // and leaves it alone for an unknown type, as checked after the loop.
    std::string name = "unchanged";
    ComponentTypeName(c.type, name);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ComponentTypeFromKeyword(c.keyword), c.type) << c.keyword;
    EXPECT_EQ(ComponentRecordSize(c.type), c.size);
    EXPECT_EQ(ComponentRegistryKind(c.type), c.kind);
  }
  std::string name = "unchanged";
  ComponentTypeName(15, name);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(ComponentRecordSize(15), 0);
  // A number far outside the range of types gives size 0 too, so the lookup must not index a table
  // with it unchecked.
  EXPECT_EQ(ComponentRecordSize(200), 0);
  EXPECT_EQ(ComponentRegistryKind(15), rkNone);

  // An unknown keyword is Text, reported as a bug in the debugging mode only.
  test::TRecordingBoxes boxes;
  SetDebuggingOption(false);
  EXPECT_EQ(ComponentTypeFromKeyword("CIRCLE"), ctText);
  EXPECT_TRUE(boxes.shown.empty());
  SetDebuggingOption(true);
  EXPECT_EQ(ComponentTypeFromKeyword("CIRCLE"), ctText);
  // The option is shared and this test has no fixture to restore it, so it is turned off before
  // the checks below, the first of which can end the test.
  SetDebuggingOption(false);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("Unknown element type: CIRCLE"), std::string::npos);
}

TEST(ComponentTypes, KindsOfMembersAndAlignmentCodes) {
  // Several types hold a text, but the kind maps to one of them, HTML. Fonts and categories lead
  // to no component of their own and give ctNone, as do numbers outside the kinds.
  const std::pair<int, int> forKind[] = {{rkText, ctHTML},     {rkStyle, ctHTML},  {rkImage, ctImage},
                                         {rkSound, ctSound},   {rkVideo, ctVideo}, {rkScript, ctScript},
                                         {rkBinary, ctBinary}, {rkOLE, ctOLE},     {rkFont, ctNone},
                                         {rkCategory, ctNone}, {0, ctNone},        {99, ctNone}};
  for (const auto& [kind, type] : forKind) EXPECT_EQ(ComponentTypeForKind(kind), type) << kind;

  // Which kinds each type holds, as a bit set over the kinds.
  const std::pair<int, unsigned> holds[] = {{ctText, 1u << 1 | 1u << 2},
                                            {ctSpell, 1u << 1 | 1u << 2},
                                            {ctImage, 1u << 4},
                                            {ctSound, 1u << 1 | 1u << 2 | 1u << 5},
                                            {ctVideo, 1u << 6},
                                            {ctEllipse, 0},
                                            {ctUpLine, 0},
                                            {ctScript, 1u << 7},
                                            {ctBinary, 1u << 9},
                                            {ctRTF, 1u << 1},
                                            {ctHTML, 1u << 1},
                                            {ctOLE, 1u << 15},
                                            {ctNone, 0}};
  // Every kind from 0 to 17 is tried against each type, so a wrong yes is caught as well as a
  // wrong no. A Sound must answer yes for 1, 2 and 5 alone. HTML has the bit for texts only,
  // although its record also stores a font and a stylesheet.
  for (const auto& [type, kinds] : holds)
    for (int kind = 0; kind <= 17; ++kind)
      EXPECT_EQ(ComponentHoldsKind(type, kind), ((kinds >> kind) & 1) != 0) << type << " " << kind;

  // Takes each kind to its name and back, so two kinds with the same name would fail here.
  for (int kind = 1; kind <= 17; ++kind) {
    if (kind == rkOLE) continue;  // named "OLE", looked up as "ole"
    EXPECT_EQ(RegistryKindFromName(RegistryKindName(kind)), kind) << RegistryKindName(kind);
  }
  EXPECT_EQ(RegistryKindFromName("ole"), rkOLE);
  // Unlike the component keywords, kind names are matched with regard to case: "OLE" and "Text"
  // are unknown and give rkNone.
  EXPECT_EQ(RegistryKindFromName("OLE"), rkNone);
  EXPECT_EQ(RegistryKindFromName("Text"), rkNone);
  EXPECT_EQ(RegistryKindFromName("none"), rkNone);

  // Swapping exchanges 1 and 2 and leaves 0, so applying it twice gives the first value back. A
  // code outside 0 to 2 becomes 0, which is left-aligned.
  EXPECT_EQ(SwapAlignmentCode(0), 0);
  EXPECT_EQ(SwapAlignmentCode(1), 2);
  EXPECT_EQ(SwapAlignmentCode(2), 1);
  EXPECT_EQ(SwapAlignmentCode(3), 0);
}

// ---- Registry members ----------------------------------------------------------------------------

class ComponentMembers : public test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Just the kinds these tests use are linked. Members are added without any user, so a count
    // can fall to 0 here and the question about removing an unused member can come up.
    for (TRegistry* r : {&texts, &fonts, &images, &styles}) host.registries[r->Kind()] = r;
    data.SetElementNumber(7);
  }
  std::vector<std::int32_t> Users(TRegistry& registry, std::int32_t member) {
    std::vector<TUserLine> lines;
    registry.ListUsers(member, lines, false);
    std::vector<std::int32_t> users;
    for (const auto& line : lines) users.push_back(line.user);
    return users;
  }
  // Stores the data into a scratch file, which clears the modified flag.
  void Store() {
    std::uint16_t allotment = 0;
    std::int32_t position = -1;
    // An ASSERT leaves only this helper and not the test that calls it, so a failed save is
    // recorded while the caller goes on.
    ASSERT_TRUE(data.SaveToBuffer(7, home.File("scratch.dat"), allotment, position));
    ASSERT_FALSE(data.IsModified());
  }

  TDatabase db;
  TRegistry texts{rkText, "text"};
  TRegistry fonts{rkFont, "font"};
  TRegistry images{rkImage, "image"};
  TRegistry styles{rkStyle, "style"};
  TComponentData data{db};
};

TEST_F(ComponentMembers, SettingAMemberMovesTheElementBetweenUserLists) {
  const std::int32_t a = images.AddText(u"a.jpg");
  const std::int32_t b = images.AddText(u"b.jpg");
  ASSERT_TRUE(data.NewComponent(1, ctImage));
  // The result tells whether the member changed: true here, false below for the same member again
  // and for a setter that does not fit the type.
  EXPECT_TRUE(data.SetImageMember(1, a));
  EXPECT_EQ(Users(images, a), std::vector<std::int32_t>{7});
  Store();
  // The same member again changes nothing, not even the flag.
  EXPECT_FALSE(data.SetImageMember(1, a));
  EXPECT_FALSE(data.IsModified());
  EXPECT_EQ(images.GetReferenceCount(a), 1);
  // The general setter with a kind does the same work as SetImageMember: the element leaves a,
  // whose count drops to 0, and enters the list of b.
  EXPECT_TRUE(data.SetComponentMember(1, b, rkImage));
  EXPECT_TRUE(data.IsModified());
  EXPECT_EQ(images.GetReferenceCount(a), 0);
  EXPECT_EQ(Users(images, b), std::vector<std::int32_t>{7});
  EXPECT_EQ(data.GetImageMember(1), b);
  EXPECT_EQ(data.GetRegisteredName(1, false), "b.jpg");
  // A member setter of another type does nothing.
  EXPECT_FALSE(data.SetSoundMember(1, a));
  // An Image holds no text, so the kind is refused before any user list is touched; the count of a
  // stays 0.
  EXPECT_FALSE(data.SetComponentMember(1, a, rkText));
  EXPECT_EQ(images.GetReferenceCount(a), 0);
  // Only a field that holds a member of the kind is read.
  EXPECT_EQ(data.GetComponentMember(1, rkText), 0);
  EXPECT_EQ(data.GetComponentMember(1, rkVideo), 0);
}

TEST_F(ComponentMembers, ATextMemberBringsItsAssociatedFont) {
  const std::int32_t font = fonts.AddText(u"Arial 12, Black");
  const std::int32_t text = texts.AddText(u"Question");
  // A text keeps the number of its associated font in its filespace slot. The font's own count is
  // not raised by this, which is why it ends at 1 further down.
  texts.SetFilespaceSlot(text, font);  // the text's associated font
  ASSERT_TRUE(data.NewComponent(1, ctText));
  ASSERT_TRUE(data.NewComponent(2, ctSpell));
  ASSERT_TRUE(data.NewComponent(3, ctRTF));
  // With true the font follows the text into the component, and the element becomes a user of
  // both. Component 2 passes false and stays without a font.
  EXPECT_TRUE(data.SetTextMember(1, text, true));
  EXPECT_EQ(data.GetFontMember(1), font);
  EXPECT_TRUE(data.SetTextMember(2, text, false));
  EXPECT_EQ(data.GetFontMember(2), 0);
  EXPECT_TRUE(data.SetComponentMember(3, text, rkText));
  // Each component adds its own use although all three belong to element 7: three for the text,
  // but one for the font, since only component 1 took it over.
  EXPECT_EQ(texts.GetReferenceCount(text), 3);
  EXPECT_EQ(fonts.GetReferenceCount(font), 1);
  EXPECT_EQ(data.GetRegisteredName(1, false), "Question");
}

TEST_F(ComponentMembers, AComponentsFontBecomesTheFontOfItsText) {
  const std::int32_t oldFont = fonts.AddText(u"old");
  const std::int32_t newFont = fonts.AddText(u"new");
  const std::int32_t text = texts.AddText(u"Shared");
  texts.SetFilespaceSlot(text, oldFont);
  ASSERT_TRUE(data.NewComponent(1, ctText));
  ASSERT_TRUE(data.NewComponent(2, ctSound));
  // Passing false leaves both components without a font, so the first SetFontMember on each is a
  // change from 0 and no old font has to be left.
  ASSERT_TRUE(data.SetTextMember(1, text, false));
  ASSERT_TRUE(data.SetTextMember(2, text, false));
  // A Text component asks before it changes the font of a text that others use.
  boxes.answers = {idNo};
  // The answer No protects the text and not the component: the text keeps its old font, while
  // component 1 takes the new one and the call still returns true.
  EXPECT_TRUE(data.SetFontMember(1, newFont));
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_EQ(texts.GetFilespaceSlot(text), oldFont);
  EXPECT_EQ(data.GetFontMember(1), newFont);
  EXPECT_EQ(fonts.GetReferenceCount(newFont), 1);
  // A Sound component carries its caption's font over without a question.
  EXPECT_TRUE(data.SetFontMember(2, newFont));
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  // The count of questions is still 1, yet the text has the new font. With the Sound's use added,
  // the new font now has two.
  EXPECT_EQ(texts.GetFilespaceSlot(text), newFont);
  EXPECT_EQ(fonts.GetReferenceCount(newFont), 2);
}

TEST_F(ComponentMembers, HtmlBaseFontAndStylesheetAreUses) {
  const std::int32_t font = fonts.AddText(u"Verdana");
  const std::int32_t other = fonts.AddText(u"Tahoma");
  const std::int32_t style = styles.AddText(u"plain.css");
  ASSERT_TRUE(data.NewComponent(1, ctHTML));
  EXPECT_TRUE(data.SetFontMember(1, font));
  EXPECT_EQ(data.GetFontMember(1), font);
  EXPECT_EQ(Users(fonts, font), std::vector<std::int32_t>{7});
  // The field is 16-bit: a larger member is not stored.
  EXPECT_FALSE(data.SetFontMember(1, 65535));
  // 65535 would still fit into two bytes but is refused as well, so the highest number stored lies
  // below it. Cut down to 16 bits, 70000 would become 4464 and name some other font.
  EXPECT_FALSE(data.SetFontMember(1, 70000));
  EXPECT_EQ(data.GetFontMember(1), font);
  EXPECT_EQ(fonts.GetReferenceCount(font), 1);
  // The element moves to the new base font; the old one, unused, is offered for removal.
  boxes.answers = {idNo};
  // The old font falls to 0 uses, which brings up the question. The queued No keeps the member in
  // the registry with a count of 0, as the checks below confirm.
  EXPECT_TRUE(data.SetFontMember(1, other));
  EXPECT_EQ(Users(fonts, other), std::vector<std::int32_t>{7});
  EXPECT_EQ(fonts.GetReferenceCount(font), 0);
  EXPECT_EQ(boxes.LastText(), "Remove unused member from font registry?\r\nMember=Verdana");
  EXPECT_FALSE(fonts.IsDeleted(font));
  // The whole component's uses go and come back together (the font kept when asked).
  boxes.answers = {idNo};
  // The base font loses its one use here and the same question comes up. The No matters for the
  // next step: registering again needs the font number in the record to name a member that still
  // exists.
  UnregisterComponentUsers(data, 1);
  EXPECT_EQ(fonts.GetReferenceCount(other), 0);
  RegisterComponentUsers(data, 1);
  EXPECT_EQ(Users(fonts, other), std::vector<std::int32_t>{7});
  // Unlike the component's font, the stylesheet takes no part in the two calls above; its setter
  // registers the use by itself.
  EXPECT_TRUE(data.SetStyleMember(1, style));
  EXPECT_EQ(Users(styles, style), std::vector<std::int32_t>{7});
  // Setting 0 clears the field and takes the element off the stylesheet's users. It returns true,
  // since going from a member to none is a change.
  EXPECT_TRUE(data.SetStyleMember(1, 0));
  EXPECT_EQ(styles.GetReferenceCount(style), 0);
}

}  // namespace
}  // namespace qv
