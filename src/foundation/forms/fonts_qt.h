// The program's fonts and colours at the window boundary: TFont to and from QFont, the
// stored colour encoding to QColor, and the canvas that measures texts for FitFontSize.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

#include "foundation/fonts.h"

namespace qv {

// Family, bold, italic, underline, strikeout and the pixel size (a negative height is the
// character height, a positive one the cell height, taken as the pixel size as well;
// height 0 keeps Qt's default size). Qt has no character sets; the charset is dropped.
QFont ToQFont(const TFont& font);
// Sets name, style and size of the font from the QFont; colour and charset stay.
void QFontToFont(const QFont& qfont, TFont& font);
// A red-green-blue value as it is; a system colour from the palette's matching role;
// kColorNone, kColorDefault and anything else as an invalid QColor (draw nothing special).
QColor ToQColor(std::int32_t color, const QPalette& palette);
// A colour as stored: red in the low byte, then green, then blue.
std::int32_t FromQColor(const QColor& color);

// The font with the name of its family's style that draws it. The font dialog finds a
// font's style by that name, and without it a family whose plain style is called "Roman"
// or "Book" starts on whichever style the family lists first (an italic or a condensed
// one), which OK would then give back.
QFont WithItsStyleName(const QFont& font);
// What of a font the user changed in the font dialog: `shown` is what the dialog showed
// when it opened, `picked` what it gave back. The dialog shows a family that is not
// installed as its substitute and a style as one its family lists, so only the parts that
// differ from what was shown are taken from `picked` (the family, the style, the size each
// on its own; underline and strikeout as picked); the others keep the font's own.
QFont TakeChangedFontParts(const QFont& font, const QFont& shown, const QFont& picked);
// The program's font dialog, starting with the font in its own style; on OK the font takes
// what was changed there (TakeChangedFontParts) and the answer is true.
bool RunFontDialog(QFont& font, QWidget* parent, const QString& title = QString());
// The same for a stored font: on OK it takes the changed name, style and size (colour and
// charset stay) and the answer is true.
bool ChooseFontInDialog(TFont& font, QWidget* parent);

// The main window's font: that of the first top-level QMainWindow, else the application's.
QFont MainWindowQFont();

// Measures with QFontMetrics; the main window's font is that of the first top-level
// QMainWindow, else the application's font.
class TQtFontCanvas final : public TFontCanvas {
 public:
  TFont MainWindowFont() override;
  int TextWidth(const TFont& font, const std::string& text) override;
};

// Installs one program-wide TQtFontCanvas into the core.
void InstallQtFontCanvas();

}  // namespace qv
