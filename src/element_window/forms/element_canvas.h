// What the element window paints on its canvas (the paint box under the components)
// besides the background picture: the components' number tags while they are on, and
// the frame markers around components.
#pragma once

class QPainter;

namespace qv {

class TElWindForm;

// The number tags: the canvas white, and over it every component's name tag, then every
// type tag, then every number tag. A failure is reported as "Error painting element's
// canvas" once the paint is over.
void PaintElementCanvas(TElWindForm& form, QPainter& painter);

// The frame markers: a rounded rectangle 7 pixels outside each marked component, red or
// blue (pen width 4, no brush) for a revealed wrong or correct response; a status border
// (only while "Mark status borders" is on and the component shows) is a silver diagonal
// cross with a red pen of width 2.
void PaintFrameMarkers(TElWindForm& form, QPainter& painter);

}  // namespace qv
