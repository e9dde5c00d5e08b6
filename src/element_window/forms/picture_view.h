// The picture of an image component: a file decoded at the size the component needs,
// cropped to the component's margins and drawn in its size mode (natural size at the top
// left, filling the component, or fitting it with its proportions kept).
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <string>

#include "foundation/image_files.h"

namespace qv {

class TPictureView final : public QWidget {
 public:
  explicit TPictureView(QWidget* parent = nullptr);

  // Reads the file (the reason is reported when it cannot); the picture shown stays as
  // it was on failure.
  bool Load(const std::string& path, const TCropMargins& margins);
  void SetMode(std::uint8_t mode);
  // A script's animation frame, drawn at its own size over the picture (centred when
  // smaller than the view); the next Load takes it away.
  bool ShowFrame(const std::string& path);
  // Shows no picture (a component whose link was taken away).
  void Clear();
  std::uint8_t Mode() const { return mode_; }
  const QImage& Picture() const { return picture_; }
  // The size of the picture as the file holds it, after the crop (a picture decoded
  // smaller than the file for a small component still gives the file's size).
  QSize NaturalSize() const;
  // Where the picture is drawn inside the widget.
  QRect PictureRect() const;
  // The picture is drawn as its codec delivers it: a GIF, JPEG or PNG file shown whole,
  // and a view without a picture yet. A bitmap, a metafile or a cropped picture is drawn
  // from a bitmap of its own, which the hit-area editor can draw on.
  bool IncrementalDisplay() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage picture_;
  QImage frame_;
  std::string file_;
  TCropMargins margins_;
  QSize fileSize_;
  bool reduced_ = false;  // decoded smaller than the file
  std::uint8_t mode_ = 0;
};

}  // namespace qv
