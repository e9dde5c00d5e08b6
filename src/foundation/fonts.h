// Fonts in their three forms: the font object that the windows draw with (TFont), the
// 59-byte font record kept by the font registry's file and by component data
// (TFontRecord), and a group of five keys under a common prefix in an ini file; the
// conversions between them, the style letters, and the size steps of the commands that
// make a font larger or smaller.
//
// Sizes are in points and heights in pixels, one point being 1.33 pixels: a negative
// height is a character height, a positive one a cell height (and reads as a negative
// size). Colours use the stored colour encoding: 0x00BBGGRR for a colour given by its
// red, green and blue, 0xFF000000 + index for a system colour (the window's text, the
// button face, ...), and the two special values kColorNone and kColorDefault.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/binary_records.h"

namespace qv {

class TIniFile;

// Style bits, in the record and in TFont.
enum TFontStyleBit : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

constexpr std::int32_t kColorBlack = 0x000000;
constexpr std::int32_t kColorSystem = static_cast<std::int32_t>(0xFF000000u);
constexpr std::int32_t kColorNone = 0x1FFFFFFF;
constexpr std::int32_t kColorDefault = 0x20000000;

// True for a value of the colour encoding: a red-green-blue value, a known system colour
// or one of the special values.
bool IsValidColor(std::int32_t color);
// The colour's name without its two-letter prefix ("Navy", "BtnFace", "None"); a colour
// without a name gives its hexadecimal text ("$" and 8 digits) less its first two
// characters.
std::string ColorNameText(std::int32_t color);

// The family a font's name names. The font system names a family that several foundries
// offer with its foundry in brackets ("P052 [urw]"), and the font dialog gives that name;
// HTML and style sheets know the family alone ("P052"). Other names stay as they are.
std::string FontFamilyName(const std::string& name);

// The font object. A new font is the default record's font: "System", 10 points,
// black, no style, character set 0.
class TFont {
 public:
  std::string name = "System";
  std::uint8_t style = 0;  // TFontStyleBit values
  std::int32_t height = -13;
  std::uint8_t charset = 0;  // the Windows character-set number; 0 is the ANSI set

  std::int32_t Color() const { return color_; }
  // Takes a valid colour; refuses any other value (false, colour unchanged).
  bool SetColor(std::int32_t color);
  // round(height / -1.33).
  int Size() const;
  // height = round(size x -1.33).
  void SetSize(int size);

  bool operator==(const TFont&) const = default;

 private:
  std::int32_t color_ = kColorBlack;
};

#pragma pack(push, 1)
struct TFontRecord {
  ShortString<50> Name;  // bytes beyond the length are not significant
  std::uint8_t Style;    // TFontStyleBit values
  std::int32_t Color;
  std::int16_t Size;     // points
  std::uint8_t Charset;
};
#pragma pack(pop)
static_assert(sizeof(TFontRecord) == 59);
static_assert(PackedRecord<TFontRecord>);

// "System", size 10, colour 0, no style, character set 0; unused bytes zero.
void DefaultFontRecord(TFontRecord& record);
// Name cut to 50 characters, style, colour, size = round(height / -1.33), character set.
void FontToRecord(const TFont& font, TFontRecord& record);
// Sets name, style and colour (a colour the font refuses is reported as "Wrong color "
// and the number, and the font keeps its colour), then the height from the size and
// the character set.
void RecordToFont(TFont& font, const TFontRecord& record);
// False only when name (exactly), style, colour, size and character set are all equal.
bool FontRecordsDiffer(const TFontRecord& a, const TFontRecord& b);
// "Arial, 12, Navy": the name, the size without sign and the colour's name.
std::string FontRecordToText(const TFontRecord& record);
// The description earlier builds gave new font members ("Arial, 12, Navy"): members named
// so are still found for their font.
std::string EarlierFontRecordText(const TFontRecord& record);

// Style letters: "B" bold, "I" italic, "U" underline, "S" strikeout, written in that
// order; read in any order and position, upper case only, other characters ignored.
std::uint8_t LettersToFontStyle(const std::string& letters);
std::string FontStyleToLetters(std::uint8_t style);
// Switches one style (0 bold, 1 italic, 2 underline, 3 strikeout) off when on, else on.
void ToggleFontStyle(TFont& font, int styleIndex);

// A font in an ini file: in `section`, the keys `prefix` + " Name", " Size", " Color",
// " Style" and " Charset". Reading takes each missing key from `defaultFont` and sets
// the values on `font` in that order; a failure is reported ("Cannot read font: ") and
// leaves what was set so far. Writing reports "Cannot write font: " on failure.
void ReadFontFromIni(TIniFile& ini, TFont& font, const std::string& section, const TFont& defaultFont,
                     const std::string& prefix);
void WriteFontToIni(TIniFile& ini, const TFont& font, const std::string& section, const std::string& prefix);

// Text components: the size moves by 15 percent per step (rounded), at least a point
// per step.
void StepFontSize(TFont& font, std::int8_t steps);
// HTML components: the same on a scale of thirds of the size.
void ScaleFontSize(TFont& font, double steps);
// The HTML font size (1 to 7) of a font: its size in points divided by 3.
int HtmlFontSize(const TFont& font);

// What fitting a caption needs of the display: the main window's font and the width of
// a text drawn in a font. The windows layer installs it.
class TFontCanvas {
 public:
  virtual ~TFontCanvas() = default;
  virtual TFont MainWindowFont() = 0;
  // Width in pixels of the text (Windows-1252 bytes) drawn in the font.
  virtual int TextWidth(const TFont& font, const std::string& text) = 0;
};
// Installs the canvas (not owned; nullptr removes it); returns the previous one.
TFontCanvas* InstallFontCanvas(TFontCanvas* canvas);

// The largest size, from the main window's font size down to 7, at which the text is
// narrower than width - 3 pixels; 6 when even 7 is too wide; 0 on failure (no canvas).
int FitFontSize(const std::string& text, int width);

}  // namespace qv
