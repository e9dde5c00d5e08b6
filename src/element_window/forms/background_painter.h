// Paints the element window's paint box, behind the components: the displayed element's
// background picture in the element's arrangement and the frame markers over it, or the
// number tags alone while they are on; with it the picture commands that
// need the picture codecs are installed on the window (the permanent cut of a zoom), with
// the paste of pictures and sounds from the clipboard and the opening of OLE objects.
#pragma once

namespace qv {

class TElWindForm;

void InstallMediaWindows(TElWindForm& form);

}  // namespace qv
