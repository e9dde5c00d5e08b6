/*
 * Converts fonts between three forms: the live font object, a plain record, and five ini keys that
 * share a prefix. Sizes and heights are tied by the factor -1.33, and every conversion rounds half
 * to even and saturates at the range of its target type. Colours reach the font through a check
 * that rejects unknown values, so both loading paths must handle a refusal. The remaining code
 * describes fonts as text, steps their sizes, and fits text to a width by measuring it on a canvas
 * that has to be installed beforehand.
 */
#include "foundation/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>

#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"

namespace qv {

namespace {

// The highest system colour index (the menu bar).
constexpr std::int32_t kLastSystemColor = 30;

// Plain colours keep red in the lowest byte: 0x0000FF is Red and 0xFF0000 is Blue.
struct TColorName {
  std::int32_t color;
  const char* name;  // without the two-letter prefix
};

constexpr std::int32_t Sys(std::int32_t index) { return kColorSystem | index; }

// The named colours; a value named twice takes its first name.
constexpr TColorName kColorNames[] = {
    {0x000000, "Black"},
    {0x000080, "Maroon"},
    {0x008000, "Green"},
    {0x008080, "Olive"},
    {0x800000, "Navy"},
    {0x800080, "Purple"},
    {0x808000, "Teal"},
    {0x808080, "Gray"},
    {0xC0C0C0, "Silver"},
    {0x0000FF, "Red"},
    {0x00FF00, "Lime"},
    {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},
    {0xFF00FF, "Fuchsia"},
    {0xFFFF00, "Aqua"},
    {0xFFFFFF, "White"},
    {0xC0DCC0, "MoneyGreen"},
    {0xF0CAA6, "SkyBlue"},
    {0xF0FBFF, "Cream"},
    {0xA4A0A0, "MedGray"},
    {Sys(10), "ActiveBorder"},
    {Sys(2), "ActiveCaption"},
    {Sys(12), "AppWorkSpace"},
    {Sys(1), "Background"},
    {Sys(15), "BtnFace"},
    {Sys(20), "BtnHighlight"},
    {Sys(16), "BtnShadow"},
    {Sys(18), "BtnText"},
    {Sys(9), "CaptionText"},
    {kColorDefault, "Default"},
    {Sys(27), "GradientActiveCaption"},
    {Sys(28), "GradientInactiveCaption"},
    {Sys(17), "GrayText"},
    {Sys(13), "Highlight"},
    {Sys(14), "HighlightText"},
    {Sys(26), "HotLight"},
    {Sys(11), "InactiveBorder"},
    {Sys(3), "InactiveCaption"},
    {Sys(19), "InactiveCaptionText"},
    {Sys(24), "InfoBk"},
    {Sys(23), "InfoText"},
    {Sys(4), "Menu"},
    {Sys(30), "MenuBar"},
    {Sys(29), "MenuHighlight"},
    {Sys(7), "MenuText"},
    {kColorNone, "None"},
    {Sys(0), "ScrollBar"},
    {Sys(21), "3DDkShadow"},
    {Sys(22), "3DLight"},
    {Sys(5), "Window"},
    {Sys(6), "WindowFrame"},
    {Sys(8), "WindowText"},
};

const char kStyleLetters[] = {'B', 'I', 'U', 'S'};

// Rounds into the range of T.
template <class T>
T RoundTo(double x) {
  const double lo = std::numeric_limits<T>::min();
  const double hi = std::numeric_limits<T>::max();
  // The negated test also catches NaN, which fails every comparison and so becomes the minimum.
  // Both bounds are checked before the cast because converting an out-of-range value would be
  // undefined.
  if (!(x >= lo)) return std::numeric_limits<T>::min();
  if (x > hi) return std::numeric_limits<T>::max();
  return static_cast<T>(RoundHalfEven(x));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Not owned here; it stays null until a canvas is installed.
TFontCanvas* gCanvas = nullptr;

}  // namespace

// ---- Colours and the font object ------------------------------------------------------

bool IsValidColor(std::int32_t color) {
  if (color >= 0 && color <= 0xFFFFFF) return true;
  if (color == kColorNone || color == kColorDefault) return true;
  return color >= kColorSystem && color <= (kColorSystem | kLastSystemColor);
}

// Cuts a bracketed suffix and the spaces before it: "Arial [Foo]" gives "Arial". A name that
// doesn't end in ']' (trailing spaces aside), or that has nothing before the bracket, comes back
// unchanged.
std::string FontFamilyName(const std::string& name) {
  std::size_t end = name.find_last_not_of(' ');
  if (end == std::string::npos || name[end] != ']') return name;
  const std::size_t open = name.rfind(" [", end);
  if (open == std::string::npos) return name;
  const std::size_t last = name.find_last_not_of(' ', open);
  return last == std::string::npos ? name : name.substr(0, last + 1);
}

std::string ColorNameText(std::int32_t color) {
  for (const TColorName& entry : kColorNames)
    if (entry.color == color) return entry.name;
  // A colour without a name is shown in hex. The cut removes '$' and the first of the eight
  // digits, so 0x123456 gives "0123456".
  char hex[16];
  std::snprintf(hex, sizeof hex, "$%.8X", static_cast<unsigned>(color));
  return std::string(hex).substr(2);
}

// A rejected value leaves the current colour as it was.
bool TFont::SetColor(std::int32_t color) {
  if (!IsValidColor(color)) return false;
  color_ = color;
  return true;
}

int TFont::Size() const { return RoundTo<int>(height / -1.33); }

// A positive size is stored as a negative height: 10 becomes -13, and -13 / -1.33 = 9.77 rounds
// back to 10.
void TFont::SetSize(int size) { height = RoundTo<std::int32_t>(size * -1.33); }

// ---- The record ------------------------------------------------------------------------

void DefaultFontRecord(TFontRecord& record) {
  record = TFontRecord{};
  record.Name.Assign("System");
  record.Style = 0;
  record.Color = kColorBlack;
  record.Size = 10;
  record.Charset = 0;
}

void FontToRecord(const TFont& font, TFontRecord& record) {
  record = TFontRecord{};
  record.Name.Assign(font.name);
  record.Style = font.style;
  record.Color = font.Color();
  // Computed from the height rather than through Size(), so that a huge value saturates at the
  // 16-bit range of the record.
  record.Size = RoundTo<std::int16_t>(font.height / -1.33);
  record.Charset = font.charset;
}

void RecordToFont(TFont& font, const TFontRecord& record) {
  font.name = record.Name.Str();
  font.style = record.Style;
  // With an invalid colour the font keeps the one it had.
  if (!font.SetColor(record.Color)) ReportBug("Wrong color " + std::to_string(record.Color));
  font.SetSize(record.Size);
  font.charset = record.Charset;
}

bool FontRecordsDiffer(const TFontRecord& a, const TFontRecord& b) {
  return a.Name.Str() != b.Name.Str() || a.Style != b.Style || a.Color != b.Color || a.Size != b.Size ||
         a.Charset != b.Charset;
}

std::string FontRecordToText(const TFontRecord& record) {
  // Widening to int before abs keeps -32768 representable. The sign is dropped, so sizes 10 and
  // -10 read the same.
  return record.Name.Str() + " " + std::to_string(std::abs(int{record.Size})) + ", " + ColorNameText(record.Color);
}

std::string EarlierFontRecordText(const TFontRecord& record) {
  return record.Name.Str() + ", " + std::to_string(std::abs(int{record.Size})) + ", " + ColorNameText(record.Color);
}

// ---- Styles ----------------------------------------------------------------------------

std::uint8_t LettersToFontStyle(const std::string& letters) {
  // Order, repeats and unknown letters don't matter, but case does: "UB" gives 1 + 4 = 5.
  std::uint8_t style = 0;
  for (int i = 0; i < 4; ++i)
    if (letters.find(kStyleLetters[i]) != std::string::npos) style |= static_cast<std::uint8_t>(1 << i);
  return style;
}

std::string FontStyleToLetters(std::uint8_t style) {
  std::string letters;
  for (int i = 0; i < 4; ++i)
    if (style & (1 << i)) letters += kStyleLetters[i];
  return letters;
}

void ToggleFontStyle(TFont& font, int styleIndex) {
  if (styleIndex < 0 || styleIndex > 3) return;
  font.style ^= static_cast<std::uint8_t>(1 << styleIndex);
}

// ---- Ini files -------------------------------------------------------------------------

void ReadFontFromIni(TIniFile& ini, TFont& font, const std::string& section, const TFont& defaultFont,
                     const std::string& prefix) {
  // Fields are stored as they are read, so a failure keeps those already set and leaves the later
  // ones untouched. A bad colour, for instance, comes after name and size have changed.
  try {
    font.name = ini.ReadString(section, prefix + " Name", defaultFont.name);
    font.SetSize(ini.ReadInteger(section, prefix + " Size", defaultFont.Size()));
    if (!font.SetColor(ini.ReadInteger(section, prefix + " Color", defaultFont.Color())))
      throw std::invalid_argument("Wrong color");
    font.style = LettersToFontStyle(ini.ReadString(section, prefix + " Style", FontStyleToLetters(defaultFont.style)));
    const int charset = ini.ReadInteger(section, prefix + " Charset", defaultFont.charset);
    // Checked before the cast, which would otherwise wrap 256 to 0.
    if (charset < 0 || charset > 255) throw std::out_of_range("Wrong character set");
    font.charset = static_cast<std::uint8_t>(charset);
  } catch (const std::exception&) {
    ReportError("Cannot read font: " + Quoted(prefix));
  }
}

void WriteFontToIni(TIniFile& ini, const TFont& font, const std::string& section, const std::string& prefix) {
  // One write of the file for the five keys.
  ini.BeginUpdate();
  // The chain stops at the first key that fails.
  const bool written = ini.WriteString(section, prefix + " Name", font.name) &&
                       ini.WriteInteger(section, prefix + " Size", font.Size()) &&
                       ini.WriteInteger(section, prefix + " Color", font.Color()) &&
                       ini.WriteString(section, prefix + " Style", FontStyleToLetters(font.style)) &&
                       ini.WriteInteger(section, prefix + " Charset", font.charset);
  // Called outside the chain so that BeginUpdate is matched even after a failed write.
  const bool stored = ini.EndUpdate();
  if (!written || !stored) ReportError("Cannot write font: " + Quoted(prefix));
}

// ---- Sizes -----------------------------------------------------------------------------

void StepFontSize(TFont& font, std::int8_t steps) {
  const int size = font.Size();
  // One step is 15% of the size: at 20 it is 3, so two steps give 26. At 3 it rounds to 0, and the
  // size then moves by the bare step count.
  int step = static_cast<int>(RoundHalfEven(std::abs(size) * 0.15)) * steps;
  if (step == 0) step = steps;
  // A negative size is moved away from zero by positive steps, so its magnitude grows too.
  font.SetSize(size > 0 ? size + step : size - step);
}

void ScaleFontSize(TFont& font, double steps) {
  // Works in thirds of the size. Size 60 with 3 steps: t = 20, u = 3, s = 1, d = 3, giving 23 * 3
  // = 69.
  const double t = font.Size() / 3.0;
  const double u = static_cast<double>(RoundHalfEven(std::abs(t) * 0.15));
  const double s = steps / 3;
  double d = u * s;
  if (std::abs(d) < 1) d = s;
  // Any nonzero request moves t by at least 1, hence the size by at least 3: size 30 with 1 step
  // gives 33.
  if (std::abs(d) < 1) d = s > 0 ? 1 : (s < 0 ? -1 : 0);
  font.SetSize(RoundTo<int>(t > 0 ? (t + d) * 3 : (t - d) * 3));
}

// Size 10 gives 3; 24 would give 8 and is held at 7.
int HtmlFontSize(const TFont& font) { return std::clamp(font.Size() / 3, 1, 7); }

// Returns the previous canvas so that the caller can put it back; null uninstalls.
TFontCanvas* InstallFontCanvas(TFontCanvas* canvas) {
  TFontCanvas* previous = gCanvas;
  gCanvas = canvas;
  return previous;
}

int FitFontSize(const std::string& text, int width) {
  if (!gCanvas) return 0;
  try {
    TFont font = gCanvas->MainWindowFont();
    int size = font.Size();
    // Keeps 3 units of the width free. Size 7 is the last one measured: from a start of 7 or more,
    // a result of 6 means the text was still too wide there. A result of 0 means no canvas or a
    // failed measurement.
    while (gCanvas->TextWidth(font, text) >= width - 3) {
      --size;
      if (size < 7) break;
      font.SetSize(size);
    }
    return size;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace qv
