/*
 * Puts together the version texts; a build can define its own number, and the date is that of
 * compilation.
 */
#include "foundation/version.h"

namespace qv {

#ifndef QV_BUILD_NUMBER
#define QV_BUILD_NUMBER "0.1.0"
#endif

std::string GetVersionText() { return std::string(kProductTitle) + " (Build " + GetVersionNumber() + ", " + GetReleaseDate() + ")"; }

std::string GetVersionNumber() { return QV_BUILD_NUMBER; }

std::string GetReleaseDate() { return __DATE__; }

}  // namespace qv
