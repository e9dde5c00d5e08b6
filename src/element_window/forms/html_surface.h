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

enum class THtmlDrawing { InSoftware, ThroughDriver };

// Chooses how the HTML views draw, before the application is made: in software, into the
// window's own picture, unless the environment names another way in QT_QUICK_BACKEND.
// Through the graphics driver, every window
// that holds an HTML view (or the surface above) is composed by the driver: it is loaded
// and its contexts and shaders are made before the element window shows anything, most
// of a second of the start on a machine without a graphics card. In software the program
// also leaves the display's graphics alone (unless QT_XCB_GL_INTEGRATION names them):
// nothing else of it draws through them.
THtmlDrawing ChooseHtmlDrawing();
// Once the application is made: the programs this one starts (an editor, the desktop's
// helpers) are not given the choice of the display's graphics made for this one.
void HtmlDrawingChosen();

}  // namespace qv
