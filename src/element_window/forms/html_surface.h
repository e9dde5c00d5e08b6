// The element window and the drawing surface of its HTML views.
#pragma once

class QWidget;

namespace qv {

// Makes the window ready for the HTML views it will hold, before it is first shown. The
// HTML engine draws through a surface of its own kind; a window made without one would
// be made again, as a new native window, when its first HTML view arrives, and keys
// typed meanwhile would go to the window that is gone. Holding a hidden widget that
// draws the engine's way, the window is made once, in its final form.
void PrepareForHtmlViews(QWidget& window);

}  // namespace qv
