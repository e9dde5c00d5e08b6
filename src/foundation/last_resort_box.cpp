// The last resort of the error reports (last_resort_box.h).
#include "foundation/last_resort_box.h"

#include <cstdio>
#include <utility>

namespace qv {

namespace {

// A function-local static is built on first use, so a box can be installed even while other
// globals are being initialised.
TLastResortBox& Installed() {
  static TLastResortBox show;
  return show;
}

}  // namespace

TLastResortBox InstallLastResortBox(TLastResortBox show) { return std::exchange(Installed(), std::move(show)); }

void ShowLastResortBox(const std::string& msg, const std::string& caption) noexcept {
  try {
    if (Installed()) {
      Installed()(msg, caption);
      return;
    }
  } catch (...) {
  }
  // Reached when no box is installed and also when the box threw, so the text still comes out.
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), msg.c_str());
}

}  // namespace qv
