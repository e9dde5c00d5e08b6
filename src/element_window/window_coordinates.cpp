// The element window's rectangle between the window and its scroll box (element_window.h).
#include <exception>

#include "collection/collection_options.h"
#include "element_window/element_window.h"
#include "foundation/reporting.h"

namespace qv {

// Takes the heights of the bars out of a rectangle or, with the opposite sign of `direction`, puts
// them back. With 1, bars of 20 and 30 above move `top` down 50 and shrink `height` by 50.
void TElWind::AdjustWindowCoordinates(std::int8_t direction, int& top, int& height) {
  try {
    const TElWindBar above[] = {TElWindBar::Caption, TElWindBar::Menu, TElWindBar::NavigationBar};
    for (TElWindBar bar : above) {
      if (bar == TElWindBar::Caption && CollectionOptions().hideNavigation) continue;
      const int h = view_.BarHeight(bar);
      top += direction * h;
      height -= direction * h;
    }
    // The learning bar changes only the height, so `top` stays.
    height -= direction * view_.BarHeight(TElWindBar::LearningBar);
  } catch (const std::exception& e) {
    ReportException("Error modifying element window coordinates", &e);
  }
}

}  // namespace qv
