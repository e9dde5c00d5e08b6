// The picture of a video, drawn by a plain widget: the frames that the player hands to
// the picture's video sink are painted as images. The picture needs no window of its own
// and no OpenGL surface, so it shows on any display and leaves the widgets beside it (an
// HTML view among them) as they are.
#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

namespace qv {

class TVideoPicture final : public QWidget {
  // Known by its own type, so that a search for the picture among a window's children
  // finds the picture alone.
  Q_OBJECT
 public:
  explicit TVideoPicture(QWidget* parent = nullptr);

  // The sink to give a player as its video output.
  QVideoSink* Sink() const { return sink_; }
  // The last frame received, as an image (null before the first one and after the player
  // let its file go).
  QImage Frame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void TakeFrame(const QVideoFrame& frame);

  QVideoSink* sink_ = nullptr;
  // A frame is turned into an image only when it is painted (or asked for), so that the
  // frames of a hidden picture cost nothing.
  QVideoFrame frame_;
  mutable QImage image_;
  mutable bool converted_ = true;
  // A frame that could not be shown was reported, and none was shown since.
  bool failureTold_ = false;
};

}  // namespace qv
