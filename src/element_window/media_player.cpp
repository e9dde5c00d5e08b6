#include "element_window/media_player.h"

namespace qv {

namespace {

TMediaPlayerMaker& Maker() {
  static TMediaPlayerMaker maker;
  return maker;
}

}  // namespace

std::unique_ptr<TMediaPlayer> MakeMediaPlayer(bool video) {
  if (!Maker()) return nullptr;
  return Maker()(video);
}

TMediaPlayerMaker SetMediaPlayerMaker(TMediaPlayerMaker maker) {
  TMediaPlayerMaker previous = std::move(Maker());
  Maker() = std::move(maker);
  return previous;
}

}  // namespace qv
