// Fonts: the 59-byte font record against hand-written bytes, the conversions between
// record and font object, colour names, style letters, the five ini keys of a font, the
// size steps and the fitting of a caption into a width.
#include "foundation/fonts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "foundation/reporting.h"
#include "platform/ini_file.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using namespace std::string_literals;

// Turns a record into its stored bytes, so that tests can compare the exact layout and not just
// field values.
std::string Bytes(const TFontRecord& record) {
  std::string bytes;
  AppendRecord(bytes, record);
  return bytes;
}

// Uses EXPECT because ASSERT needs a function that returns void. On a failed read the test is
// marked as failed and still gets a record.
TFontRecord FromBytes(const std::string& bytes) {
  TFontRecord record{};
  EXPECT_TRUE(ReadRecord(bytes, 0, record));
  return record;
}

// Size and colour go through their setters: the size is kept as a height, and a colour can be
// refused, which would make the test's own input wrong.
TFont Font(const std::string& name, int size, std::int32_t color, std::uint8_t style, std::uint8_t charset) {
  TFont font;
  font.name = name;
  font.SetSize(size);
  EXPECT_TRUE(font.SetColor(color));
  font.style = style;
  font.charset = charset;
  return font;
}

TEST(FontRecordTest, LayoutAndRoundTripOfHandWrittenBytes) {
  // The name takes one length byte and 50 characters, so the style sits at 51. Colour fills 52 to
  // 55, size 56 and 57, charset 58. With normal alignment the four-byte colour would pad the
  // record to 60 bytes, so 59 also proves that it is packed.
  EXPECT_EQ(sizeof(TFontRecord), 59u);
  EXPECT_EQ(offsetof(TFontRecord, Style), 51u);
  EXPECT_EQ(offsetof(TFontRecord, Color), 52u);
  EXPECT_EQ(offsetof(TFontRecord, Size), 56u);
  EXPECT_EQ(offsetof(TFontRecord, Charset), 58u);

  // "Arial", bold and underline, navy, 12 points, character set 238.
  const std::string bytes = "\x05" "Arial"s + std::string(45, '\0') + "\x05"s + "\x00\x00\x80\x00"s + "\x0C\x00"s +
                            "\xEE"s;
  // Guards the literals above: 1 + 5 + 45 + 1 + 4 + 2 + 1 = 59. The s suffix keeps their zero
  // bytes, and the length byte is a separate literal because the A of Arial would otherwise be
  // read as a hex digit.
  ASSERT_EQ(bytes.size(), 59u);
  TFont font;
  RecordToFont(font, FromBytes(bytes));
  EXPECT_EQ(font.name, "Arial");
  EXPECT_EQ(font.style, fsBold | fsUnderline);
  // The colour is stored with the lowest byte first, so 00 00 80 00 reads as 0x00800000.
  EXPECT_EQ(font.Color(), 0x800000);
  EXPECT_EQ(font.height, -16);  // round(12 x -1.33)
  EXPECT_EQ(font.charset, 238);
  // Starts zeroed, so unused name bytes compare equal to the zeros in the hand-written record.
  TFontRecord back{};
  FontToRecord(font, back);
  EXPECT_EQ(Bytes(back), bytes);

  TFontRecord standard{};
  DefaultFontRecord(standard);
  EXPECT_EQ(Bytes(standard), "\x06" "System"s + std::string(44, '\0') + "\x00"s + "\x00\x00\x00\x00"s +
                                 "\x0A\x00"s + "\x00"s);
  // A new font object is the default record's font.
  TFont fromDefault;
  // Cleared so that the comparison fails unless RecordToFont really sets the name.
  fromDefault.name = "";
  RecordToFont(fromDefault, standard);
  EXPECT_EQ(fromDefault, TFont());
}

TEST(FontRecordTest, ConversionsBetweenFontAndRecord) {
  test::TRecordingBoxes boxes;
  TFont font;
  font.height = -13;
  TFontRecord record{};
  FontToRecord(font, record);
  // The inverse of the size rule: 13 / 1.33 is 9.77, rounded to 10. A height of 20 gives -15.04
  // and so -15.
  EXPECT_EQ(record.Size, 10);
  font.height = 20;  // a cell height reads as a negative size
  FontToRecord(font, record);
  EXPECT_EQ(record.Size, -15);

  // The name field holds 50 characters, so the ten b's at the end are dropped.
  font.name = std::string(50, 'a') + std::string(10, 'b');
  FontToRecord(font, record);
  EXPECT_EQ(record.Name.Str(), std::string(50, 'a'));

  // A colour the font refuses: reported, the old colour stays, the rest is still set.
  const bool debugging = DebuggingOption();
  SetDebuggingOption(true);
  TFont target = Font("Old", 8, 0x0000FF, 0, 0);
  record.Color = 0x12345678;
  record.Size = 10;
  record.Charset = 2;
  RecordToFont(target, record);
  // Restored before the ASSERT below, which could leave the test and keep the option switched on
  // for later tests.
  SetDebuggingOption(debugging);
  ASSERT_EQ(boxes.shown.size(), 1u);
  // 305419896 is 0x12345678 in decimal.
  EXPECT_NE(boxes.shown[0].text.find("Problem: Wrong color 305419896"), std::string::npos);
  EXPECT_EQ(target.Color(), 0x0000FF);
  EXPECT_EQ(target.height, -13);
  EXPECT_EQ(target.charset, 2);
  EXPECT_EQ(target.name, std::string(50, 'a'));
}

TEST(FontRecordTest, RecordsDifferInAnyFieldButNotInUnusedNameBytes) {
  TFontRecord base{};
  FontToRecord(Font("Arial", 12, 0x800000, fsBold, 0), base);
  TFontRecord same = base;
  // Arial has five characters, so position 20 is unused space. Names must be compared by their
  // length and not byte by byte over the whole field.
  same.Name.text[20] = 'x';  // beyond the name's length
  EXPECT_FALSE(FontRecordsDiffer(base, same));

  TFontRecord changed[5] = {base, base, base, base, base};
  // One field is changed per record, so a field left out of the comparison would show up. Letter
  // case in the name counts as a difference.
  changed[0].Name.Assign("arial");
  changed[1].Style = fsItalic;
  changed[2].Color = 0x800001;
  changed[3].Size = 13;
  changed[4].Charset = 1;
  for (const TFontRecord& other : changed) EXPECT_TRUE(FontRecordsDiffer(base, other));
}

TEST(FontRecordTest, TextOfARecordNamesItsColour) {
  struct Case {
    std::int16_t size;
    std::int32_t color;
    std::string text;
  };
  const Case cases[] = {
      {12, 0x800000, "Arial 12, Navy"},
      {-12, 0x000000, "Arial 12, Black"},
      {9, kColorSystem | 15, "Arial 9, BtnFace"},
      {9, kColorNone, "Arial 9, None"},
      {9, 0x123456, "Arial 9, 0123456"},  // "$00123456" less two characters
  };
  // The size is printed without its sign, so 12 and -12 both read as 12.
  for (const Case& c : cases) {
    TFontRecord record{};
    DefaultFontRecord(record);
    record.Name.Assign("Arial");
    record.Size = c.size;
    record.Color = c.color;
    EXPECT_EQ(FontRecordToText(record), c.text);
  }
}

TEST(FontFamilyTest, AFoundryInBracketsIsLeftOut) {
  // The bracket is dropped when it ends the name and follows a blank, with trailing blanks
  // ignored. Odd[x] has no blank before the bracket, and [urw] alone would leave an empty name, so
  // both stay whole.
  const std::pair<const char*, const char*> cases[] = {{"P052 [urw]", "P052"},
                                                       {"DejaVu Serif [PfEd] ", "DejaVu Serif"},
                                                       {"Nimbus Sans [URW]", "Nimbus Sans"},
                                                       {"DejaVu Serif", "DejaVu Serif"},
                                                       {"[urw]", "[urw]"},
                                                       {"Odd[x]", "Odd[x]"},
                                                       {"", ""}};
  for (const auto& [name, family] : cases) EXPECT_EQ(FontFamilyName(name), family) << name;
}

TEST(FontStyleTest, LettersBothWays) {
  EXPECT_EQ(FontStyleToLetters(fsBold | fsUnderline), "BU");
  // The letters come out as B, I, U, S whatever the order in which the flags are combined.
  EXPECT_EQ(FontStyleToLetters(fsStrikeOut | fsUnderline | fsItalic | fsBold), "BIUS");
  EXPECT_EQ(FontStyleToLetters(0), "");
  struct Case {
    std::string letters;
    std::uint8_t style;
  };
  const Case cases[] = {
      {"SB", fsBold | fsStrikeOut}, {"b", 0}, {"x-I,U!", fsItalic | fsUnderline}, {"", 0}, {"BB", fsBold}};
  // Reading accepts any order and skips lower-case and unknown characters. A repeated letter sets
  // its style again and does not switch it off.
  for (const Case& c : cases) EXPECT_EQ(LettersToFontStyle(c.letters), c.style) << c.letters;

  TFont font;
  font.style = fsBold;
  // The second argument is a style's position, not its flag: 0 switches the existing bold off, 3
  // switches strikeout on.
  ToggleFontStyle(font, 0);
  ToggleFontStyle(font, 3);
  ToggleFontStyle(font, 4);  // no such style
  EXPECT_EQ(font.style, fsStrikeOut);
}

TEST(FontSizeTest, StepAndScale) {
  struct Case {
    int size;
    double steps;
    int stepped;  // StepFontSize
    int scaled;   // ScaleFontSize
  };
  // StepFontSize rounds 15 percent of the size to whole points, with one point as the minimum, and
  // then multiplies by the steps. Size 10 by -2 gives 10 - 2 * 2 = 6, where rounding after
  // multiplying would give 7.
  const Case cases[] = {
      {10, 1, 12, 13},    // round(1.5) = 2; thirds: t 3.33, u 0, d 1/3 -> 1
      {5, 1, 6, 8},       // round(0.75) = 1
      {2, -1, 1, -1},     // round(0.3) = 0: one point; thirds: t 0.67 - 1 -> -1
      {10, -2, 6, 7},
      {12, -1, 10, 9},    // round(1.8) = 2; thirds: t 4, u 1, d -1/3 -> -1
      {30, 3, 42, 36},    // round(4.5) = 4, the even neighbour; thirds: t 10, u 2, d 2
      {-10, 1, -12, -13}, // sizes of cell heights move their magnitude the same way
      {12, 0, 12, 12},
  };
  for (const Case& c : cases) {
    TFont font;
    font.SetSize(c.size);
    StepFontSize(font, static_cast<std::int8_t>(c.steps));
    EXPECT_EQ(font.Size(), c.stepped) << "step " << c.size << " by " << c.steps;
    // Set back to the starting size, because StepFontSize has already changed the font.
    font.SetSize(c.size);
    ScaleFontSize(font, c.steps);
    EXPECT_EQ(font.Size(), c.scaled) << "scale " << c.size << " by " << c.steps;
  }
}

class FontIniTest : public ::testing::Test {
 protected:
  std::string Path() const { return home.File("fonts.ini"); }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

TEST_F(FontIniTest, FiveKeysUnderAPrefixRoundTrip) {
  TIniFile ini(Path());
  const TFont font = Font("Times New Roman", 14, kColorSystem | 8, fsItalic | fsStrikeOut, 204);
  WriteFontToIni(ini, font, "Window", "Title");
  // The colour is written as a signed decimal: the system flag 0xFF000000 is -16777216, and adding
  // 8 gives -16777208. The style is stored as letters, not as a number.
  EXPECT_EQ(test::ReadBytes(Path()),
            "[Window]\r\nTitle Name=Times New Roman\r\nTitle Size=14\r\nTitle Color=-16777208\r\n"
            "Title Style=IS\r\nTitle Charset=204\r\n");

  // Both the target and the fallback are default fonts here, so a key that was not read would
  // leave a default value and break the equality.
  TFont read;
  ReadFontFromIni(ini, read, "Window", TFont(), "Title");
  EXPECT_EQ(read, font);

  // Without the keys the target takes the default font's properties exactly.
  const TFont fallback = Font("Courier", 9, 0x00FF00, fsBold, 1);
  // The target still holds Times New Roman from the read above, so the fallback must overwrite all
  // of its properties.
  ReadFontFromIni(ini, read, "Window", fallback, "Caption");
  EXPECT_EQ(read, fallback);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FontIniTest, UnreadableValuesStopTheReadingWhereTheyStand) {
  test::WriteBytes(Path(), "[W]\r\nA Name=Arial\r\nA Size=20\r\nA Color=$12345678\r\nA Style=B\r\n"
                           "B Name=Tahoma\r\nB Color=255\r\nB Style=U\r\nB Charset=300\r\n");
  TIniFile ini(Path());
  const TFont old = Font("Old", 8, 0, fsItalic, 7);

  TFont a = old;
  // Keys are read in the order name, size, colour, style, charset. The refused colour stops the
  // reading, so the new name and size stay while colour, style and charset keep their old values.
  ReadFontFromIni(ini, a, "W", TFont(), "A");
  EXPECT_EQ(boxes.LastText(), "Cannot read font: \"A\"");
  EXPECT_EQ(a.name, "Arial");
  EXPECT_EQ(a.Size(), 20);
  EXPECT_EQ(a.Color(), 0);
  EXPECT_EQ(a.style, fsItalic);  // not reached
  EXPECT_EQ(a.charset, 7);

  TFont b = old;
  // The missing size key is no error, and reading goes on to colour and style. The charset 300
  // does not fit into a byte, so the old 7 stays.
  ReadFontFromIni(ini, b, "W", TFont(), "B");
  EXPECT_EQ(boxes.LastText(), "Cannot read font: \"B\"");
  EXPECT_EQ(b.Color(), 255);
  EXPECT_EQ(b.style, fsUnderline);
  EXPECT_EQ(b.charset, 7);
  EXPECT_EQ(boxes.Count("MsgDialogError"), 2);
}

TEST_F(FontIniTest, AFileThatRefusesWritesIsReported) {
  test::WriteBytes(Path(), "[Window]\r\n");
  ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
  TIniFile ini(Path());
  // The failed write ends in a message and not in an exception, and the file keeps its contents.
  WriteFontToIni(ini, TFont(), "Window", "Title");
  EXPECT_EQ(boxes.LastText(), "Cannot write font: \"Title\"");
  EXPECT_EQ(test::ReadBytes(Path()), "[Window]\r\n");
  chmod(Path().c_str(), 0644);
}

// Text width: the number of characters times the font's size.
class TFakeCanvas final : public TFontCanvas {
 public:
  TFont MainWindowFont() override {
    if (fail) throw std::runtime_error("no window");
    TFont font;
    font.SetSize(12);
    return font;
  }
  // Makes widths easy to predict: five characters are 60 wide at size 12 and 55 at size 11.
  int TextWidth(const TFont& font, const std::string& text) override {
    return static_cast<int>(text.size()) * font.Size();
  }
  bool fail = false;
};

TEST(FitFontSizeTest, ShrinksUntilTheTextFits) {
  // Has to run before a canvas is installed, as it checks the answer 0 given without one.
  EXPECT_EQ(FitFontSize("abc", 100), 0);  // nothing to measure with
  TFakeCanvas canvas;
  // The canvas is a local object, so the previous one must be put back before the test ends, or a
  // pointer to a dead object would remain installed.
  TFontCanvas* previous = InstallFontCanvas(&canvas);
  struct Case {
    std::string text;
    int width;
    int size;
  };
  // The text must stay below the width less 3, starting from the main window's 12 points. For 50
  // the limit is 47: size 10 gives 50, size 9 gives 45 and fits. The search ends at 6 even if the
  // text is still too wide, as ten characters are in 20.
  const Case cases[] = {
      {"", 100, 12},         // the main window's size
      {"abcde", 64, 12},     // 60 < 61
      {"abcde", 63, 11},     // 60 >= 60, 55 < 60
      {"abcde", 50, 9},      // 45 < 47
      {"abcdefghij", 20, 6}, // even 7 is too wide
  };
  for (const Case& c : cases) EXPECT_EQ(FitFontSize(c.text, c.width), c.size) << c.text << " in " << c.width;
  // An exception from the canvas must not reach the caller; it becomes 0, the same answer as
  // having no canvas.
  canvas.fail = true;
  EXPECT_EQ(FitFontSize("abc", 100), 0);
  InstallFontCanvas(previous);
}

}  // namespace
}  // namespace qv
