// The last resort of the error reports: the platform's message box with a caption and the
// error icon, for when reporting an error itself failed. The windows install the box
// with their message boxes; until then the text goes to the standard error stream.
#pragma once

#include <functional>
#include <string>

namespace qv {

using TLastResortBox = std::function<void(const std::string& msg, const std::string& caption)>;
// Installs the box (an empty function restores the standard error stream); returns the
// previous one.
TLastResortBox InstallLastResortBox(TLastResortBox show);
// Shows the text under the caption; never fails.
void ShowLastResortBox(const std::string& msg, const std::string& caption) noexcept;

}  // namespace qv
