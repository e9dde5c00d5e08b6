// Small helpers shared by the registry window's source files.
#pragma once

#include <QString>

#include <string>

#include "foundation/access_mode.h"
#include "foundation/cp1252.h"

namespace qv::registry_form {

// A text of the window (UTF-8 in Qt) as the code-page text the registry's names are kept in.
inline std::string S(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// Whether the window's commands that change members are offered.
inline bool Full() { return AccessMode() == amFull; }

// Sets a flag for the length of a command.
struct TBusy {
  bool& flag;
  explicit TBusy(bool& f) : flag(f) { flag = true; }
  ~TBusy() { flag = false; }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};

}  // namespace qv::registry_form
