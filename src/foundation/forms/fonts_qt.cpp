#include "foundation/forms/fonts_qt.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMainWindow>
#include <QWidget>
#include <cmath>

#include "foundation/forms/qt_text.h"

namespace qv {

namespace {

// The palette colour that stands in for each system colour index (0..30); -1 none.
struct TSystemRole {
  QPalette::ColorGroup group;
  int role;
};

TSystemRole SystemRole(int index) {
  const auto active = QPalette::Active;
  switch (index) {
    case 0: return {active, QPalette::Button};            // scroll bar
    case 1: return {active, QPalette::Window};            // desktop background
    case 2: return {active, QPalette::Highlight};         // active caption
    case 3: return {active, QPalette::Mid};               // inactive caption
    case 4: return {active, QPalette::Window};            // menu
    case 5: return {active, QPalette::Base};              // window
    case 6: return {active, QPalette::Shadow};            // window frame
    case 7: return {active, QPalette::WindowText};        // menu text
    case 8: return {active, QPalette::Text};              // window text
    case 9: return {active, QPalette::HighlightedText};   // caption text
    case 10: return {active, QPalette::Button};           // active border
    case 11: return {active, QPalette::Button};           // inactive border
    case 12: return {active, QPalette::Mid};              // application workspace
    case 13: return {active, QPalette::Highlight};
    case 14: return {active, QPalette::HighlightedText};
    case 15: return {active, QPalette::Button};           // button face
    case 16: return {active, QPalette::Dark};             // button shadow
    case 17: return {QPalette::Disabled, QPalette::Text}; // grey text
    case 18: return {active, QPalette::ButtonText};
    case 19: return {active, QPalette::WindowText};       // inactive caption text
    case 20: return {active, QPalette::Light};            // button highlight
    case 21: return {active, QPalette::Shadow};           // 3-D dark shadow
    case 22: return {active, QPalette::Midlight};         // 3-D light
    case 23: return {active, QPalette::ToolTipText};
    case 24: return {active, QPalette::ToolTipBase};
    case 26: return {active, QPalette::Link};             // hot light
    case 27: return {active, QPalette::Highlight};        // gradient of the active caption
    case 28: return {active, QPalette::Mid};              // gradient of the inactive caption
    case 29: return {active, QPalette::Highlight};        // menu highlight
    case 30: return {active, QPalette::Window};           // menu bar
    default: return {active, -1};
  }
}

TQtFontCanvas gCanvas;

}  // namespace

QFont ToQFont(const TFont& font) {
  QFont qfont(ToQString(font.name));
  qfont.setBold(font.style & fsBold);
  qfont.setItalic(font.style & fsItalic);
  qfont.setUnderline(font.style & fsUnderline);
  qfont.setStrikeOut(font.style & fsStrikeOut);
  const std::int64_t pixels = std::abs(std::int64_t{font.height});
  if (pixels > 0) qfont.setPixelSize(static_cast<int>(pixels));
  return qfont;
}

void QFontToFont(const QFont& qfont, TFont& font) {
  font.name = FromQString(qfont.family());
  std::uint8_t style = 0;
  if (qfont.bold()) style |= fsBold;
  if (qfont.italic()) style |= fsItalic;
  if (qfont.underline()) style |= fsUnderline;
  if (qfont.strikeOut()) style |= fsStrikeOut;
  font.style = style;
  if (qfont.pixelSize() > 0) {
    font.height = -qfont.pixelSize();
  } else {
    font.SetSize(static_cast<int>(std::lround(qfont.pointSizeF())));
  }
}

QFont WithItsStyleName(const QFont& font) {
  QFont styled = font;
  const QString family = font.family();
  const bool bold = font.bold();
  const bool italic = font.italic();
  int best = -1;
  for (const QString& style : QFontDatabase::styles(family)) {
    // An oblique style slants like an italic one, though the database does not call it so.
    const bool slanted = QFontDatabase::italic(family, style) || style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive);
    if (slanted != italic || QFontDatabase::bold(family, style) != bold) continue;
    // The family's own width before its narrow and wide cuts, then the nearest weight.
    int cost = std::abs(QFontDatabase::weight(family, style) - font.weight());
    for (const char* width : {"Condensed", "Narrow", "Compressed", "Expanded", "Extended", "Wide"})
      if (style.contains(QLatin1String(width), Qt::CaseInsensitive)) cost += 1000;
    if (best < 0 || cost < best) {
      best = cost;
      styled.setStyleName(style);
    }
  }
  return styled;
}

QFont TakeChangedFontParts(const QFont& font, const QFont& shown, const QFont& picked) {
  QFont result = font;
  if (picked.family() != shown.family()) result.setFamily(picked.family());
  if (picked.bold() != shown.bold() || picked.italic() != shown.italic() || picked.weight() != shown.weight() ||
      picked.styleName() != shown.styleName()) {
    result.setWeight(picked.weight());
    result.setItalic(picked.italic());
  }
  if (picked.pointSizeF() != shown.pointSizeF()) result.setPointSizeF(picked.pointSizeF());
  result.setUnderline(picked.underline());
  result.setStrikeOut(picked.strikeOut());
  // A style name would pick the style by that name over the weight and slant kept.
  result.setStyleName(QString());
  return result;
}

bool RunFontDialog(QFont& font, QWidget* parent, const QString& title) {
  QFontDialog dialog(parent);
  if (!title.isEmpty()) dialog.setWindowTitle(title);
  dialog.setCurrentFont(WithItsStyleName(font));
  const QFont shown = dialog.currentFont();
  if (dialog.exec() != QDialog::Accepted) return false;
  font = TakeChangedFontParts(font, shown, dialog.selectedFont());
  return true;
}

bool ChooseFontInDialog(TFont& font, QWidget* parent) {
  QFont chosen = ToQFont(font);
  // The dialog proposes the family the text is drawn in: a stored name that this system
  // has no family of (the collection's default "System", say) is drawn in another one.
  const QString drawn = QFontInfo(chosen).family();
  chosen.setFamily(drawn);
  if (!RunFontDialog(chosen, parent)) return false;
  const std::string stored = font.name;
  QFontToFont(chosen, font);
  // OK without another family keeps the stored name: a member is not renamed after the
  // family this system draws it in.
  if (chosen.family() == drawn) font.name = stored;
  return true;
}

QColor ToQColor(std::int32_t color, const QPalette& palette) {
  if (color >= 0 && color <= 0xFFFFFF) return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  if (!IsValidColor(color) || color == kColorNone || color == kColorDefault) return QColor();
  const TSystemRole role = SystemRole(color & 0xFF);
  if (role.role < 0) return QColor();
  return palette.color(role.group, static_cast<QPalette::ColorRole>(role.role));
}

std::int32_t FromQColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

QFont MainWindowQFont() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(widget)) return widget->font();
  return QApplication::font();
}

TFont TQtFontCanvas::MainWindowFont() {
  TFont font;
  QFontToFont(MainWindowQFont(), font);
  return font;
}

int TQtFontCanvas::TextWidth(const TFont& font, const std::string& text) {
  return QFontMetrics(ToQFont(font)).horizontalAdvance(ToQString(text));
}

void InstallQtFontCanvas() { InstallFontCanvas(&gCanvas); }

}  // namespace qv
