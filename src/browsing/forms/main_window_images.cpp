#include "browsing/forms/main_window_images.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <map>

namespace qv {

namespace {

constexpr int kImageSize = 16;

// The selection box of a browser row: a white box, with a plus sign when the row is
// selected. Drawn without smoothing, so that every pixel of the box is its own colour.
QPixmap SelectionBox(bool selected) {
  QPixmap pixmap(kImageSize, kImageSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor(128, 128, 128));
  painter.setBrush(Qt::white);
  painter.drawRect(2, 2, 11, 11);
  if (selected) {
    painter.fillRect(5, 7, 6, 2, QColor(0, 128, 0));
    painter.fillRect(7, 5, 2, 6, QColor(0, 128, 0));
  }
  painter.end();
  return pixmap;
}

QPixmap StyleImage(QStyle::StandardPixmap standard) {
  return QApplication::style()->standardIcon(standard).pixmap(kImageSize, kImageSize);
}

}  // namespace

QPixmap MainWindowImage(int index) {
  static std::map<int, QPixmap> images;
  const auto found = images.find(index);
  if (found != images.end()) return found->second;
  QPixmap image;
  switch (index) {
    case kImageDelete: image = StyleImage(QStyle::SP_TrashIcon); break;
    case kImageRestoreLast: image = StyleImage(QStyle::SP_BrowserReload); break;
    case kImageRowUnselected: image = SelectionBox(false); break;
    case kImageRowSelected: image = SelectionBox(true); break;
    default: return {};
  }
  images.emplace(index, image);
  return image;
}

}  // namespace qv
