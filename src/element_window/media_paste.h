// Pasting a picture or a sound from the clipboard into the displayed element: the data
// goes into a file in the collection's temp folder, which is imported into the image or
// sound registry and linked to an image or sound component (an empty one of the type, or
// one made for it); the user then names the new member.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TElWind;

// The picture file (a JPEG written by the caller) goes into image component n or the one
// chosen for it; `width` is the picture's width (how large a new component is made).
// An HTML component being edited is first asked whether the picture goes straight into
// its text; before a component is chosen a picture template may be applied. False when
// nothing was pasted.
bool PasteImageFile(TElWind& w, int n, const std::string& file, int width);
// The picture file is copied beside HTML component n's file (into its "_files" folder,
// under a free random name) and an image tag pointing there is pasted into the view; an
// HTML text without a file yet, or shown as it was typed, is stored and shown from its
// file first, so that the picture shows at once.
bool PasteImageIntoHTML(TElWind& w, int n, const std::string& file);
// The picture template for the template member: base name (the member's name, "Article"
// without one) + " Picture", else + "P", offered with a question (idYes, idNo, idCancel);
// on Yes `templateMember` becomes it. No for another element than the displayed one, for a
// template that is a picture template already, and, with `imageNeeded`, for an element
// without a picture.
int AskPictureTemplate(TElWind& w, std::int32_t element, std::int32_t& templateMember, bool imageNeeded);
// Before a picture is pasted: the displayed element's template (else its category's default
// template for its type) is imposed and, when chosen, its picture template applied.
// idCancel stops the paste.
int MatchPictureTemplate(TElWind& w);
// Imports the file under the name into the sound registry (without a question) and links
// the new member to sound component n, whose caption then follows the member's name. The
// member (0 when none resulted, and for a component that is no sound).
std::int32_t ImportSoundFile(TElWind& w, int n, const std::string& file, const std::string& name);
// The wave file (written by the caller) goes into sound component n or the one chosen.
bool PasteSoundFile(TElWind& w, int n, const std::string& file);
// The file the pasted data is written to: the temp folder, "pasted-", the element, "-",
// the component count plus 1 and the extension; "" without a collection.
std::string PastedFileName(TElWind& w, const std::string& extension);
// A member name without the " (source=http://...)" part a web picture's name carries.
std::string WithoutSourcePart(std::string name);

}  // namespace qv
