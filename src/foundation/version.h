// The program's name and version banner.
#pragma once

#include <string>

namespace qv {

inline constexpr const char* kProductName = "Quelvaron";
// The product name with its year, as captions and window titles show it.
inline constexpr const char* kProductTitle = "Quelvaron 2006";

// Product name, year, build number and build date.
std::string GetVersionText();
// The version number alone ("0.1.0") and the date of this build, its release date.
std::string GetVersionNumber();
std::string GetReleaseDate();

}  // namespace qv
