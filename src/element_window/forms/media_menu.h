// The element window's commands on pictures, sounds and videos: the image menu (size
// modes, Switch, conversion between JPEG, GIF, PNG and BMP, the picture as the program's
// background or about picture), the sound and video menu (continuous play, the extract
// reset) and the element's autoplay.
#pragma once

#include <cstdint>

#include "element_window/forms/player_panel_qt.h"

class QMenu;

namespace qv {

class TElWind;
class TElWindForm;

// The items of component n's menu for its type (images, sounds and videos).
void AddMediaComponentItems(TElWindForm& form, QMenu* menu, int n);
// "&Link from registry" of the background menu: the image registry window picks the
// element's background.
void LinkBackgroundImage(TElWind& w);
// What the panels under the element's players ask of the window.
TPlayerPanelHooks PlayerPanelHooks(TElWindForm& form);
// "A&utoPlay" and "Repeat Autoplay" of the element menu.
void AddMediaElementItems(TElWindForm& form, QMenu* menu);

// "&Normal", "&Fill", "&Stretch": the size mode of image component n.
void SetImageSizeMode(TElWind& w, int n, std::uint8_t mode);
// "Switch" (Ctrl+Shift+Q): the first image component from the current one on cycles
// Normal -> Stretch -> Fill -> Normal.
void SwitchImageStretch(TElWind& w);
// The picture file of image component n: the member's own file, or the file a picture
// linked where it lies stands for (then `linked`, when given, is set: that file is the
// user's own and is read, never written). "" without a member or file.
std::string ImageComponentFile(TElWind& w, int n, bool* linked = nullptr);
// Converts the picture of image component n to the image format (0 BMP, 1 GIF, 2 JPEG,
// 5 PNG); with `ask` the user confirms the replacement. True when the member now has
// that format.
bool ConvertImageComponent(TElWind& w, int n, std::uint8_t format, bool ask);
// "&Cut": the member's file becomes the part of the picture now shown (after the user
// agrees); the component is unzoomed.
void PermanentCut(TElWind& w, int n);
// "Com&press": asks for the largest size acceptable (kB) and offers the picture, made a
// JPEG, shrunk under it; Cancel of the offer asks for another size.
void CompressImage(TElWind& w, int n);
// "Process": asks which zoom or trim command to run on the current image component.
void ProcessImage(TElWind& w);
// The picture of image component n becomes the program's background (or about)
// picture, which is then shown in the background window (or the about box).
void UseImageAsProgramPicture(TElWind& w, int n, int number);
// Image > Use as > Windows Desktop: the picture as shown becomes the desktop's wallpaper.
void UseImageAsDesktopWallpaper(TElWind& w, int n);

}  // namespace qv
