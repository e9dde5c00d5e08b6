// The picture behind an element's components: the element's own background member (its
// element parameters) or else the collection's default, in one of four arrangements
// (Tile, Center, TopLeft, Stretch), and the commands that set, arrange and delete it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TElWind;

inline constexpr std::uint8_t kBackgroundTile = 0;
inline constexpr std::uint8_t kBackgroundCenter = 1;
inline constexpr std::uint8_t kBackgroundTopLeft = 2;
inline constexpr std::uint8_t kBackgroundStretch = 3;

struct TPicturePlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TPicturePlace&) const = default;
};

// Where a picture of W x H is drawn on a paint box of PW x PH in the arrangement (a
// stretched picture fills the box; tiles cover it from the top left). An empty picture
// cannot be tiled or centred: `style` then becomes Stretch.
std::vector<TPicturePlace> BackgroundPlaces(std::uint8_t& style, int w, int h, int pw, int ph);
// Where a script's animation frame of W x H stands on a target of TW x TH: at its own
// size, never stretched; moved right and down by half of what the target has more, so a
// smaller frame is centred and a larger one starts at the top left and is cut off.
TPicturePlace FramePlace(int w, int h, int tw, int th);

// The file of the displayed element's background (its own member, else the collection's
// default); "" when there is none.
std::string BackgroundFile(TElWind& w);
// The displayed element's own background member as stored (0 none): with a template,
// apart from the template's.
std::int32_t OwnBackground(TElWind& w);
// The element's own background member moves from `old` (its own, see OwnBackground) to
// `member`: the element becomes a user of the new member and stops being one of the old.
// One store operation with the element's parameters, on the disk when it returns.
void SetBackgroundImage(TElWind& w, std::int32_t old, std::int32_t member);
// "&Delete": the element loses its own background (the template's or the collection's
// default shows again).
void DeleteBackgroundImage(TElWind& w);
// The arrangement commands, stored at once. An element that shows its template's picture
// takes that picture as its own in the arrangement.
void SetBackgroundStyle(TElWind& w, std::uint8_t style);

}  // namespace qv
