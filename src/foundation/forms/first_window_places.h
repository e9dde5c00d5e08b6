// The first places of the two windows the user works in (FirstWindowRects over the free
// area of the screen), for the windows of the running program.
#pragma once

class QWidget;

namespace qv {

// The contents window along the left edge of the screen's free area, the element window
// beside it; either may be nullptr.
void PlaceFirstWindows(QWidget* elementWindow, QWidget* contentsWindow);

}  // namespace qv
