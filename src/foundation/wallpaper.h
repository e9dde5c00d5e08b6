// The desktop's wallpaper.
#pragma once

#include <string>

namespace qv {

// Makes the picture file the desktop's wallpaper: through the desktop portal, else
// through the desktop's own background setting (gsettings). The shell's answer code:
// kShellSuccess, or kShellNoAssociation when the desktop has neither.
int SetDesktopWallpaper(const std::string& path);

}  // namespace qv
