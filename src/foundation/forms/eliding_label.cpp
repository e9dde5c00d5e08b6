/*
 * Draws its text itself, shortened in the middle to the current width, while text() keeps the
 * whole string. Painting and the tooltip both rely on ShownText, so they agree on whether anything
 * was cut.
 */
#include "foundation/forms/eliding_label.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace qv {

TElidingLabel::TElidingLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize TElidingLabel::minimumSizeHint() const {
  const QSize hint = QLabel::minimumSizeHint();
  // With an 'x' 7 pixels wide the cap is 56: a hint of 300 becomes 56, one of 40 stays.
  return {std::min(hint.width(), fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8), hint.height()};
}

QString TElidingLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width() - 2 * margin());
}

void TElidingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}

bool TElidingLabel::event(QEvent* event) {
  // Text that fits takes QLabel's own path, which shows just the hint.
  if (event->type() == QEvent::ToolTip && ShownText() != text()) {
    const QString hint = toolTip();
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                       hint.isEmpty() ? text() : hint + QLatin1Char('\n') + text(), this);
    return true;
  }
  return QLabel::event(event);
}

}  // namespace qv
