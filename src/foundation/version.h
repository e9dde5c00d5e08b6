// The program's name and version banner.
#pragma once

#include <string>

namespace qv {

inline constexpr const char* kProductName = "Quelvaron";
// The product name with its year, as captions and window titles show it.
inline constexpr const char* kProductTitle = "Quelvaron 2006";

// Product name, year, build number and build date.
std::string GetVersionText();

}  // namespace qv
