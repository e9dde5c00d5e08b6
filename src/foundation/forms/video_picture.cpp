// The video picture: frames from a video sink painted in the middle of the widget, at the
// largest size that keeps their proportions.
#include "foundation/forms/video_picture.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QVideoSink>

#include "foundation/reporting.h"

namespace qv {

TVideoPicture::TVideoPicture(QWidget* parent) : QWidget(parent), sink_(new QVideoSink(this)) {
  setObjectName("VideoPicture");
  // Every pixel is painted: black around the frame, as a video screen shows.
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(sink_, &QVideoSink::videoFrameChanged, this, &TVideoPicture::TakeFrame);
}

void TVideoPicture::TakeFrame(const QVideoFrame& frame) {
  frame_ = frame;
  converted_ = false;
  update();
}

QImage TVideoPicture::Frame() const {
  if (!converted_) {
    image_ = frame_.isValid() ? frame_.toImage() : QImage();
    converted_ = true;
  }
  return image_;
}

void TVideoPicture::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
  const QImage image = Frame();
  // A frame that cannot be made a picture is said once (not at every paint), after the
  // paint; a picture shown again may fail again.
  if (image.isNull() && frame_.isValid() && !failureTold_) {
    failureTold_ = true;
    QTimer::singleShot(0, this, [] { ReportError("Cannot show video image"); });
  }
  if (image.isNull()) return;
  failureTold_ = false;
  QSize size = image.size();
  size.scale(this->size(), Qt::KeepAspectRatio);
  QRect target(QPoint(0, 0), size);
  target.moveCenter(rect().center());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
}

}  // namespace qv
