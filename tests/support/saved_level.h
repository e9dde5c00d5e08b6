// Puts the user level and the access mode back as a test found them, whatever the test
// switched them to.
#pragma once

#include <cstdint>

#include "foundation/access_mode.h"
#include "foundation/settings.h"

namespace qv::test {

struct TSavedLevelAndAccess {
  TSavedLevelAndAccess() : level(Settings().level), access(AccessMode()) {}
  ~TSavedLevelAndAccess() {
    Settings().level = level;
    SetAccessMode(access);
  }
  TSavedLevelAndAccess(const TSavedLevelAndAccess&) = delete;
  TSavedLevelAndAccess& operator=(const TSavedLevelAndAccess&) = delete;
  std::uint8_t level;
  TAccessMode access;
};

}  // namespace qv::test
