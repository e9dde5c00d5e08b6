// Placing the windows of the running program where the desktop frames them: the first
// places of the two windows the user works in (FirstWindowRects over the free area of
// the screen), and a place kept for a window until the desktop has framed it.
#pragma once

class QRect;
class QWidget;

namespace qv {

// The contents window along the left edge of the screen's free area, the element window
// beside it; either may be nullptr.
void PlaceFirstWindows(QWidget* elementWindow, QWidget* contentsWindow);

// The window has just been given the bounds of its own area (QWidget::geometry). Shown
// but not yet framed by the desktop, it takes them again once it is (the desktop may have
// put its frame's corner there), when the screen keeper runs; its frame is kept on the
// screen either way.
void PlaceWhenFramed(QWidget* window, const QRect& bounds);
// Whether the window still waits to take the bounds it was placed at (PlaceWhenFramed):
// until then the screen keeper may put it back there.
bool AwaitsFramedPlace(const QWidget* window);
// Shows the window maximized. One shown a moment ago that the desktop has not framed yet
// is maximized once it has: a state asked before the desktop manages the window is lost.
void ShowMaximizedWhenFramed(QWidget* window);

}  // namespace qv
