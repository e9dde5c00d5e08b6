// Zooming and trimming an image component with the mouse: "&Zoom" makes each click zoom
// in around the point (Ctrl+click zooms out), "&Trim" makes each drag of 15 pixels or
// more cut the picture at its start on the side the mouse moved to; the crop is kept as
// the component's margins. Esc ends the mode with the trim options (leave, cut the file
// for good, unzoom, cancel).
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/image_files.h"

namespace qv {

class TElWind;

class TImageZoom {
 public:
  // Installs itself as the Esc step of the window's image zoom.
  explicit TImageZoom(TElWind& window);

  // "&Zoom" (zoom) and "&Trim" on the current image component.
  void Start(bool zoom);
  // A press on component n: a zoom click or the start of a trim drag; true when taken.
  bool TakeClick(int n, int x, int y, std::uint8_t shift);
  // The mouse moved over component n with the left button down; true when taken.
  bool TrimByDrag(int n, int x, int y);
  // The whole picture again; false when it had no crop.
  bool Unzoom(int n);
  // Esc: ends a zoom or trim with the trim options; false when none was on.
  bool End();
  // Forgets a zoom or trim under way, without touching the picture (the element shown anew).
  void Clear();
  // Another element is being shown: no zoom or trim goes on, and the cursor is the arrow.
  void Reset();
  // A crop that keeps the whole picture is stored as no crop: each image component whose
  // margins are (0, 0, 100, 100) is unzoomed (run on every display of an element).
  void ClearFullPictureMargins();

  // The margins of image component n, as percentages.
  TCropMargins GetImageMargins(int n) const;
  void SetImageMargins(int n, const TCropMargins& margins);
  // New margins given as percentages of the part shown now.
  void ComposeImageMargins(int n, const TCropMargins& inner);
  // The size the picture occupies in its control.
  void DisplayedPictureSize(int n, int& dw, int& dh) const;

  int ZoomComponent() const { return zoom_; }
  int TrimComponent() const { return trim_; }

  // "&Cut": replaces the member's file with the part shown (installed by the windows,
  // which hold the picture codecs).
  std::function<void(int)> permanentCut;

 private:
  bool IsImage(int n) const;
  void Reload(int n);

  TElWind& window_;
  int zoom_ = 0;
  int trim_ = 0;
  int startX_ = 0;
  int startY_ = 0;
};

}  // namespace qv
