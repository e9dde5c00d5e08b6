// The element window's canvas: number tags and frame markers (see element_canvas.h).
#include "element_window/forms/element_canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "foundation/system_info.h"

namespace qv {

namespace {

// The font and colour of each kind of tag: names Arial 8 in blue, types Arial 8 in
// maroon, numbers Arial 9 bold in black within a navy frame.
struct TTagStyle {
  int pointSize;
  bool bold;
  QColor text;
  QColor pen;
};

const TTagStyle& StyleOf(std::uint8_t kind) {
  static const TTagStyle styles[] = {{8, false, QColor(0, 0, 255), QColor(0, 0, 255)},
                                     {8, false, QColor(128, 0, 0), QColor(128, 0, 0)},
                                     {9, true, QColor(0, 0, 0), QColor(0, 0, 128)}};
  return styles[kind < 3 ? kind : 2];
}

// The element whose failed painting was reported: the report is not repeated at every
// paint of the same element.
std::int32_t reportedElement = -1;

}  // namespace

void PaintElementCanvas(TElWindForm& form, QPainter& painter) {
  QWidget* box = form.PaintBox();
  if (box == nullptr) return;
  painter.fillRect(box->rect(), Qt::white);
  const std::int32_t element = form.Core().DisplayedElement();
  std::vector<TNumberTag> tags;
  try {
    tags = form.Components().NumberTags(SystemMetrics().averageCharWidth, SystemMetrics().lineHeight);
  } catch (const std::exception& e) {
    // No message box inside a paint event: the report follows it.
    if (reportedElement != element) {
      reportedElement = element;
      QTimer::singleShot(0, box, [text = std::string(e.what())] {
        ReportException("Error painting element's canvas", text);
      });
    }
    return;
  }
  reportedElement = -1;
  painter.setBrush(Qt::white);
  for (const TNumberTag& tag : tags) {
    const TTagStyle& style = StyleOf(tag.kind);
    QFont font(QStringLiteral("Arial"), style.pointSize);
    font.setBold(style.bold);
    painter.setFont(font);
    painter.setPen(QPen(style.pen, 1));
    // The rectangle's outline lies on its outer pixels, as the tag's width and height say.
    painter.drawRect(QRect(tag.bounds.Left, tag.bounds.Top, tag.bounds.Width - 1, tag.bounds.Height - 1));
    painter.setPen(style.text);
    // The text stands at the tag's point, 2 pixels right of and below the rectangle's corner.
    const QFontMetrics metrics(font);
    painter.drawText(QPoint(tag.bounds.Left + 2, tag.bounds.Top + 2 + metrics.ascent()), ScreenTextToQString(tag.text));
  }
}

void PaintFrameMarkers(TElWindForm& form, QPainter& painter) {
  TComponentWindows& components = form.Components();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (int n = 1; n <= components.GetComponentNo(); ++n) {
    const std::uint8_t marker = components.FrameMarker(n);
    if (marker == kFrameMarkerStatus) {
      const TComponentControl* control = components.Control(n);
      if (!CollectionOptions().markStatusBorders || control == nullptr || !control->IsVisible()) continue;
      painter.setPen(QPen(Qt::red, 2));
      painter.setBrush(QBrush(QColor(192, 192, 192), Qt::DiagCrossPattern));
    } else if (marker == kFrameMarkerRed || marker == kFrameMarkerBlue) {
      painter.setPen(QPen(marker == kFrameMarkerRed ? Qt::red : Qt::blue, 4));
      painter.setBrush(Qt::NoBrush);
    } else {
      continue;
    }
    // The corners are rounded by an ellipse 7 pixels wide and high (radius 3.5).
    const TComponentRect r = components.FrameMarkerRect(n);
    painter.drawRoundedRect(QRectF(r.Left, r.Top, r.Width, r.Height), 3.5, 3.5);
  }
  painter.restore();
}

}  // namespace qv
