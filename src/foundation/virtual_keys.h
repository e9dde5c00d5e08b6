// Virtual key codes: the numbers the windows give their keys and the menus their
// shortcuts; letters and digits are their upper-case character codes.
#pragma once

#include <cstdint>

namespace qv {

enum TVirtualKey : std::uint16_t {
  vkBack = 0x08,
  vkTab = 0x09,
  vkReturn = 0x0D,
  vkEscape = 0x1B,
  vkSpace = 0x20,
  vkPrior = 0x21,
  vkNext = 0x22,
  vkEnd = 0x23,
  vkHome = 0x24,
  vkLeft = 0x25,
  vkUp = 0x26,
  vkRight = 0x27,
  vkDown = 0x28,
  vkInsert = 0x2D,
  vkDelete = 0x2E,
  vkF1 = 0x70,  // vkF1 + n - 1 is Fn, up to F24
  vkBracketLeft = 0xDB,
  vkBracketRight = 0xDD,
};

}  // namespace qv
