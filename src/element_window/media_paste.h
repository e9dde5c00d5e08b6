// Pasting a picture or a sound from the clipboard into the displayed element: the data
// goes into a file in the collection's temp folder, which is imported into the image or
// sound registry and linked to an image or sound component (an empty one of the type, or
// one made for it); the user then names the new member.
#pragma once

#include <string>

namespace qv {

class TElWind;

// The picture file (a JPEG written by the caller) goes into image component n or the one
// chosen for it; `width` is the picture's width (how large a new component is made).
// False when nothing was pasted.
bool PasteImageFile(TElWind& w, int n, const std::string& file, int width);
// The wave file (written by the caller) goes into sound component n or the one chosen.
bool PasteSoundFile(TElWind& w, int n, const std::string& file);
// The file the pasted data is written to: the temp folder, "pasted-", the element, "-",
// the component count plus 1 and the extension; "" without a collection.
std::string PastedFileName(TElWind& w, const std::string& extension);
// A member name without the " (source=http://...)" part a web picture's name carries.
std::string WithoutSourcePart(std::string name);

}  // namespace qv
