/*
 * Turns presses and drags on an image component into stored crop margins, kept as percentages of
 * the whole picture. Start puts the component's number into zoom_ or trim_, and these two fields
 * decide what later presses and drags do; 0 means the mode is off. A press or drag is measured in
 * pixels, turned into percentages of the part now shown, composed with the stored margins and
 * written back. The component is then reloaded so that it shows the new crop.
 */
#include "element_window/image_zoom.h"

#include <array>

#include "element_window/command_store.h"
#include "element_window/component_controls.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"

namespace qv {

TImageZoom::TImageZoom(TElWind& window) : window_(window) {
  // The callback holds a bare pointer to this object, so it must not be called once the object is
  // gone.
  window_.Services().endImageZoom = [this] { return End(); };
}

// The range is tested before the type is read, so 0 or a number past the last component is refused
// without a lookup.
bool TImageZoom::IsImage(int n) const {
  const TComponentData& data = window_.ComponentData();
  return n >= 1 && n <= data.ComponentCount() && data.GetComponentType(n) == ctImage;
}

void TImageZoom::Clear() {
  zoom_ = trim_ = 0;
  startX_ = startY_ = 0;
}

void TImageZoom::Reload(int n) { window_.Components().ReloadComponent(n); }

TCropMargins TImageZoom::GetImageMargins(int n) const {
  if (!IsImage(n)) {
    ReportBug("No trim on non-image components");
    return {};
  }
  std::array<std::uint8_t, 4> stored{};
  window_.ComponentData().GetImageScaling(n, stored);
  return MarginsFromBytes(stored);
}

void TImageZoom::SetImageMargins(int n, const TCropMargins& margins) {
  if (!IsImage(n)) return;
  TCommandStore store(window_);
  window_.ComponentData().SetImageScaling(n, MarginsToBytes(margins));
  window_.SetModified(kModifiedOwn);
}

void TImageZoom::ComposeImageMargins(int n, const TCropMargins& inner) {
  TCropMargins current = GetImageMargins(n);
  // Without a crop the whole picture is the base. Composing is relative: a part spanning 50 to
  // 100, cut to its first half (0 to 50), becomes 50 to 75 of the whole.
  if (!HasCropMargins(current)) current = {0, 0, 100, 100};
  SetImageMargins(n, ComposeMargins(current, inner));
}

void TImageZoom::DisplayedPictureSize(int n, int& dw, int& dh) const {
  dw = dh = 0;
  TComponentControl* control = window_.Components().Control(n);
  if (control == nullptr) return;
  int pw = 0, ph = 0;
  control->PictureSize(pw, ph);
  const TComponentRect r = control->Bounds();
  const std::uint8_t mode = window_.ComponentData().GetStretch(n);
  // The qv:: is needed: inside the class the member of the same name hides the free function.
  qv::DisplayedPictureSize(pw, ph, r.Width, r.Height, mode != kStretchNone, mode == kStretchProportional, dw, dh);
}

void TImageZoom::Start(bool zoom) {
  const int n = window_.CurrentComponent();
  if (!IsImage(n)) return;
  window_.Components().SetComponentState(n, 2);
  // Drops a mode left on from before, so that zoom_ and trim_ are not both set.
  Clear();
  const TCropMargins margins = GetImageMargins(n);
  // An uncropped picture gets explicit full margins for the time of the mode; if nothing is cut,
  // ClearFullPictureMargins takes them away later.
  SetImageMargins(n, HasCropMargins(margins) ? margins : TCropMargins{0, 0, 100, 100});
  Reload(n);
  if (zoom) zoom_ = n;
  else trim_ = n;
  if (TComponentControl* control = window_.Components().Control(n)) {
    // No hint covers the picture while it is clicked or dragged on.
    control->SetHint({});
    control->SetCursor(zoom ? TComponentCursor::HandPoint : TComponentCursor::Cross);
  }
}

bool TImageZoom::TakeClick(int n, int x, int y, std::uint8_t shift) {
  if (n != 0 && n == zoom_ && IsImage(n)) {
    if (!(shift & 4)) {  // without Ctrl: zoom in around the point
      int dw = 0, dh = 0;
      DisplayedPictureSize(n, dw, dh);
      const TComponentRect r = window_.Components().Control(n)->Bounds();
      ComposeImageMargins(n, ZoomMarginsAtPoint(x, y, dw, dh, r.Width, r.Height));
      Reload(n);
    } else {
      TCropMargins margins = GetImageMargins(n);
      WidenZoomMargins(margins);
      if (HasCropMargins(margins)) {
        SetImageMargins(n, margins);
        Reload(n);
      } else {
        // Widened to no crop at all: Unzoom also ends the mode, so Start runs again to keep
        // zooming on for the next click.
        Unzoom(n);
        window_.StoreCurrentComponent(static_cast<std::uint8_t>(n));
        Start(true);
      }
    }
    return true;
  }
  if (n != 0 && n == trim_ && IsImage(n)) {
    if (startX_ == 0) startX_ = x;
    if (startY_ == 0) startY_ = y;
    return true;
  }
  return false;
}

bool TImageZoom::TrimByDrag(int n, int x, int y) {
  if (n == 0 || n != trim_ || (startX_ == 0 && startY_ == 0)) return false;
  // A move short of 15 pixels both ways is taken but cuts nothing: from (100, 100), (110, 114)
  // waits and (115, 100) cuts.
  if (std::abs(x - startX_) < 15 && std::abs(y - startY_) < 15) return true;
  int dw = 0, dh = 0;
  DisplayedPictureSize(n, dw, dh);
  const TCropMargins cut = DragToCropMargins(x, y, startX_, startY_, dw, dh);
  // Without a start point further moves of the same drag are refused, so one drag cuts once.
  startX_ = startY_ = 0;
  ComposeImageMargins(n, cut);
  Reload(n);
  return true;
}

bool TImageZoom::Unzoom(int n) {
  if (!IsImage(n) || !HasCropMargins(GetImageMargins(n))) return false;
  Clear();
  SetImageMargins(n, {});
  window_.Components().SetFrameMarker(n, 0);
  if (TComponentControl* control = window_.Components().Control(n)) control->SetCursor(TComponentCursor::Arrow);
  Reload(n);
  return true;
}

void TImageZoom::Reset() {
  // The number is read before Clear sets it to 0; the cursor below still needs it.
  const int n = trim_ != 0 ? trim_ : zoom_;
  Clear();
  if (TComponentControl* control = n != 0 ? window_.Components().Control(n) : nullptr)
    control->SetCursor(TComponentCursor::Arrow);
}

void TImageZoom::ClearFullPictureMargins() {
  const int count = window_.ComponentData().ComponentCount();
  for (int n = 1; n <= count; ++n) {
    if (!IsImage(n)) continue;
    const TCropMargins m = GetImageMargins(n);
    if (m.left < 0.0001 && m.top < 0.0001 && m.right > 99.999 && m.bottom > 99.999) Unzoom(n);
  }
}

bool TImageZoom::End() {
  const int n = trim_ != 0 ? trim_ : zoom_;
  if (n == 0) return false;
  const char answer = MessageBoxes().Choices(
      "Choose one of picture trim options", {{'L', "&Leave the picture zoomed/trimmed without changing the file"},
                                             {'T', "&Permanently cut the zoomed/trimmed image file"},
                                             {'U', "&Unzoom/undo"},
                                             {'C', "&Cancel"}});
  // Cancel or a closed box keeps the mode on, yet the key counts as taken.
  if (answer == 'C' || answer == 0) return true;
  if (answer == 'U') Unzoom(n);
  if (answer == 'T' && permanentCut) permanentCut(n);
  Clear();
  if (TComponentControl* control = window_.Components().Control(n)) control->SetCursor(TComponentCursor::Arrow);
  return true;
}

}  // namespace qv
