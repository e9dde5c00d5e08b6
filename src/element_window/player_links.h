// What starts a component's play: "&Play on click" makes a click on a text, picture,
// shape, rich text or OLE component restart a sound, video, script or program component;
// "&Button text" gives a script or program component's button its play and stop texts.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TElWind;

// True for the components whose click can play another (Text, Image, shapes, RTF, OLE).
bool CanPlayOnClick(std::uint8_t type);
// The menu item's caption: "P&lay k On Click", or "P&lay None On Click".
std::string PlayOnClickCaption(std::uint8_t component);
// "&Play on click" on the current component: asks the component to play (0 none); a
// number that is no component asks again, one that cannot be played is refused.
void PlayOnClickClick(TElWind& w);
// "&Play" and "&Stop" of "&Button text" on the current script or program component.
void ButtonTextClick(TElWind& w, bool stop);

}  // namespace qv
