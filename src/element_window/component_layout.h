// The arithmetic of component placement in the element window: where a new component
// goes, which line a drawn line is, the editor frame around a component, the selection
// shadow, the frame markers and the position read-outs. The operations that use them
// are members of TComponentWindows (component_windows.h).
#pragma once

#include <cstdint>
#include <string>

#include "registries/component_geometry.h"

namespace qv {

// Where AddComponent puts a component when no component of its type exists: with
// `count` components present, round(scale x paint box) at count x 12 + (W - width) div 6,
// count x 8 + (H - height) div 6; without components, 96 percent of the paint box at
// (12, 8).
TComponentRect AutomaticPlacement(int count, double scale, int paintWidth, int paintHeight);
// The right-hand strip the new component takes after the others were squeezed to the
// left by `scale`: round((1 - scale) x W) + 10, 10, round(scale x W) - 20, H - 20.
TComponentRect RightStripPlacement(double scale, int paintWidth, int paintHeight);

// A line drawn from (x1, y1) to (x2, y2): DownLine when the second point lies right of
// and below the first or left of and above it, else UpLine (also when level or upright).
std::uint8_t DrawnLineType(int x1, int y1, int x2, int y2);
// The rectangle between two points with its corners ordered.
TComponentRect OrderedRect(int x1, int y1, int x2, int y2);

// The editor's rectangle around a component's rectangle (pixels) for frame insets d1, d2
// and the scroll positions; and the component's rectangle an editor's rectangle gives.
TComponentRect EditorRectAround(const TComponentRect& component, int d1, int d2, int scrollX, int scrollY);
TComponentRect ComponentRectInEditor(const TComponentRect& editor, int d1, int d2, int scrollX, int scrollY);

// The selection shadow: the component's size, 7 pixels right of and below it, less the
// scroll positions.
TComponentRect ShadowRect(const TComponentRect& component, int scrollX, int scrollY);
// A frame marker's rectangle: 7 pixels outside the component on every side.
TComponentRect MarkerRect(const TComponentRect& component);

// n + step, wrapping to 1 above the count and to the count below 1.
int WrapComponentNumber(int n, int step, int count);

// "X=10, Y=20, W=30, H=40".
std::string ComponentSizeText(const TComponentRect& r);
// "X=10 Y=20".
std::string DragPositionText(int x, int y);

}  // namespace qv
