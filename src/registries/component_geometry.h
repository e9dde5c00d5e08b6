// Where components sit: the conversion of a component's stored coordinates to and from
// pixels of the element window's scroll box, and the layout operations that move or
// resize many components at once (down-scaling, making room for a new component,
// offsetting, bounding areas and tiling).
//
// An element whose Scaled parameter is 1 stores Left and Width in 1/10000 of the scroll
// box's client width and Top and Height in 1/10000 of its client height, so that its
// layout follows the window; with Scaled 0 the stored values are pixels. The size is read
// at every conversion. Conversions round to the nearest whole number, a half to the even
// neighbour; every stored value is clamped to -30000..30000.
#pragma once

#include <array>
#include <cstdint>

#include "registries/component_data.h"

namespace qv {

// The element window's scroll box, whose client size is the reference of scaled
// coordinates. The element window installs its own; without one the size is 0 x 0, so
// scaled rectangles read as 0 and cannot be stored.
class TScrollBoxMetrics {
 public:
  virtual ~TScrollBoxMetrics() = default;
  // The client width and height in pixels.
  virtual int ClientWidth() { return 0; }
  virtual int ClientHeight() { return 0; }
};

TScrollBoxMetrics& ScrollBoxMetrics();
// Installs `metrics` (not owned; nullptr restores the default); returns the previous one.
TScrollBoxMetrics* InstallScrollBoxMetrics(TScrollBoxMetrics* metrics);

constexpr int kMinStoredCoordinate = -30000;
constexpr int kMaxStoredCoordinate = 30000;
// The scaled unit: 1/10000 of the scroll box.
constexpr int kScaledUnits = 10000;

// A rectangle in pixels.
struct TComponentRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TComponentRect&, const TComponentRect&) = default;
};

// One flag per component number: chosen[n] for component n (chosen[0] is not used).
using TComponentChoice = std::array<bool, kMaxComponents + 1>;

// Component n's rectangle in pixels; all 0 for a number without a record.
TComponentRect GetComponentRect(const TComponentData& data, int n);
int GetLeft(const TComponentData& data, int n);
int GetTop(const TComponentData& data, int n);
int GetWidth(const TComponentData& data, int n);
int GetHeight(const TComponentData& data, int n);

// Converts the rectangle (pixels) to stored values, clamps and stores them. True, with
// the modified flag set, when any stored value changed. A failure (such as a scroll box
// of zero size) is reported and stores nothing.
bool SetComponentRect(TComponentData& data, int n, int left, int top, int width, int height);
inline bool SetComponentRect(TComponentData& data, int n, const TComponentRect& r) {
  return SetComponentRect(data, n, r.Left, r.Top, r.Width, r.Height);
}
// Stores 100 times each percentage, clamped, whatever Scaled says (hundredths of a
// percent are the scaled unit). Sets the modified flag when anything changed.
void PlaceComponentPercent(TComponentData& data, int n, int left, int top, int width, int height);

// Every component's Left and Width (pixels) become round((1 - x) * value); Top and Height
// stay as stored. A failure is reported and stops at that component.
void DownScale(TComponentData& data, double x);
// DownScale(0.5).
void HalveWidths(TComponentData& data);
// DownScale(x); then the last component takes the freed strip on the right of an area
// of width a and height b pixels: Left round((1 - x) * a) + 10, Top 10, Width
// round(x * a) - 20, Height b - 20.
void MakeRoomForLast(TComponentData& data, int a, int b, double x);
// Moves component n 30 pixels right and 20 down, its size unchanged.
void OffsetComponent(TComponentData& data, int n);

// The bounding rectangle (pixels) of the chosen components. The running minimum of Left
// and Top starts at 10000 and the running maximum of the right and bottom edges at 0;
// when the width or height comes out below 1, all four are 0.
TComponentRect ComputeArea(const TComponentData& data, const TComponentChoice& chosen);
// The same over all components of the type.
TComponentRect ComputeTypedArea(const TComponentData& data, std::uint8_t type);
// Tiles the chosen components, in component order, row by row over their bounding area:
// the smallest grid of columns x rows that holds them, cells of area width div columns
// by area height div rows, each component one pixel smaller than its cell. Nothing moves
// when the chosen components have no area.
void TileComponents(TComponentData& data, const TComponentChoice& chosen);
// The same for all components of the type.
void TileTypedComponents(TComponentData& data, std::uint8_t type);

}  // namespace qv
