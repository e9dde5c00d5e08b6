#include "foundation/forms/interval_glyph.h"

#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace qv {

QIcon IntervalGlyph() {
  // A 16 by 16 calendar page: a red binding across the top, two rings, and a grid of days
  // on white.
  QPixmap page(16, 16);
  page.fill(Qt::transparent);
  QPainter p(&page);
  p.setPen(QColor(64, 64, 64));
  p.setBrush(Qt::white);
  p.drawRect(1, 2, 13, 12);
  p.fillRect(2, 3, 12, 3, QColor(200, 40, 40));
  p.fillRect(4, 1, 2, 3, QColor(64, 64, 64));
  p.fillRect(10, 1, 2, 3, QColor(64, 64, 64));
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) p.fillRect(3 + column * 3, 7 + row * 2, 2, 1, QColor(64, 64, 64));
  p.end();
  return QIcon(page);
}

void SetIntervalGlyph(QToolButton* button) {
  button->setIcon(IntervalGlyph());
  button->setText(QString());
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setProperty("glyphImage", kIntervalGlyphImage);
}

}  // namespace qv
