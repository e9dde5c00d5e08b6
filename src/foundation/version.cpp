#include "foundation/version.h"

namespace qv {

#ifndef QV_BUILD_NUMBER
#define QV_BUILD_NUMBER "0.1.0"
#endif

std::string GetVersionText() {
  return std::string(kProductTitle) + " (Build " + QV_BUILD_NUMBER + ", " + __DATE__ + ")";
}

}  // namespace qv
