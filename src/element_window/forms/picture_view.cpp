/*
 * Keeps a decoded image and scales it into the widget at paint time, with an optional second image
 * drawn over it. Loading decodes to the widget's size in device pixels unless the natural size
 * mode is on, and remembers the file's own size beside the decoded one. A later mode change or
 * enlargement uses the kept path and margins to decode again when the held image is smaller than
 * the file.
 */
#include "element_window/forms/picture_view.h"
#include "foundation/forms/qt_text.h"

#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>

#include "element_window/element_background.h"
#include "foundation/forms/image_files_qt.h"
#include "registries/component_data.h"

namespace qv {

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

bool TPictureView::Load(const std::string& path, const TCropMargins& margins) {
  QImage read;
  // The natural size mode shows the picture as it is: it is decoded whole.
  const QSize box = mode_ == kStretchNone || size().isEmpty() ? QSize() : size() * devicePixelRatioF();
  // Nothing is changed before the decoding succeeds, so a failure leaves picture, frame and path
  // as they were.
  if (!ShowImageFile(read, path, margins, box)) return false;
  QImageReader header(PathToQString(path));
  header.setAutoTransform(true);
  QSize whole = header.size();
  // Margins are percentages of the whole: left 25 and right 75 on a width of 4000 give 2000.
  if (whole.isValid() && HasCropMargins(margins))
    whole = QSize(qRound((margins.right - margins.left) / 100 * whole.width()),
                  qRound((margins.bottom - margins.top) / 100 * whole.height()));
  // Without a usable header size the decoded size stands in, which leaves reduced_ false and so
  // rules out later reloads.
  fileSize_ = whole.isValid() && !whole.isEmpty() ? whole : read.size();
  reduced_ = read.size() != fileSize_;
  picture_ = std::move(read);
  frame_ = QImage();
  // On a reload, path and margins refer to these very members, so neither may be cleared earlier
  // in this method.
  file_ = path;
  margins_ = margins;
  update();
  return true;
}

// Emptying the path and reduced_ keeps SetMode and resizeEvent from reading the old file again.
void TPictureView::Clear() {
  picture_ = QImage();
  frame_ = QImage();
  file_.clear();
  fileSize_ = QSize();
  reduced_ = false;
  update();
}

bool TPictureView::ShowFrame(const std::string& path) {
  QImage frame;
  if (!ShowWholeImageFile(frame, path)) return false;
  frame_ = std::move(frame);
  update();
  return true;
}

void TPictureView::SetMode(std::uint8_t mode) {
  if (mode_ == mode) return;
  const bool wasNatural = mode_ == kStretchNone;
  // Set before the reload, because Load chooses the decoding size from mode_.
  mode_ = mode;
  // A picture decoded small for a stretched component is read whole for its natural size.
  if (mode_ == kStretchNone && !wasNatural && reduced_ && !file_.empty()) Load(file_, margins_);
  update();
}

bool TPictureView::IncrementalDisplay() const {
  if (picture_.isNull() || file_.empty()) return true;
  // Searching for the slash too keeps a dot in a folder name from passing as an extension:
  // "a.b/pic" gives none.
  const std::size_t dot = file_.find_last_of("./");
  const std::string extension = dot != std::string::npos && file_[dot] == '.' ? file_.substr(dot) : std::string();
  const std::uint8_t format = PictureFormatFromExtension(extension);
  return !HasCropMargins(margins_) && (format == 1 || format == 2 || format == 5);
}

QSize TPictureView::NaturalSize() const { return picture_.isNull() ? QSize() : fileSize_; }

QRect TPictureView::PictureRect() const {
  if (picture_.isNull()) return {};
  int dw = 0, dh = 0;
  const QSize natural = NaturalSize();
  // Measured from the file's size, so a reduced picture fills the same rectangle as a whole one.
  DisplayedPictureSize(natural.width(), natural.height(), width(), height(), mode_ != kStretchNone,
                       mode_ == kStretchProportional, dw, dh);
  return QRect(0, 0, dw, dh);
}

void TPictureView::paintEvent(QPaintEvent*) {
  if (picture_.isNull() && frame_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!picture_.isNull()) painter.drawImage(PictureRect(), picture_);
  if (!frame_.isNull()) {
    const TPicturePlace at = FramePlace(frame_.width(), frame_.height(), width(), height());
    painter.drawImage(QPoint(at.left, at.top), frame_);
  }
}

void TPictureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A component made larger than the decoded picture reads it again at the new size.
  if (reduced_ && !file_.empty() &&
      (event->size().width() > picture_.width() || event->size().height() > picture_.height()))
    Load(file_, margins_);
}

}  // namespace qv
