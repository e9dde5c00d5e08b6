// The glyph of the flat buttons that open the interval picker beside an interval edit: a
// small calendar page, drawn here so that it looks the same under every icon theme.
#pragma once

#include <QIcon>

class QToolButton;

namespace qv {

// The number under which the program's windows know this glyph among its images.
constexpr int kIntervalGlyphImage = 7;

QIcon IntervalGlyph();
// Makes the button a flat button showing the glyph alone.
void SetIntervalGlyph(QToolButton* button);

}  // namespace qv
