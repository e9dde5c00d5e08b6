// Paints the displayed element's background picture on the element window's paint box,
// behind the components, in the element's arrangement.
#pragma once

namespace qv {

class TElWindForm;

void InstallBackgroundPainter(TElWindForm& form);

}  // namespace qv
