// The one place where the core's 8-bit texts (Windows-1252 bytes) meet Qt's QString.
#pragma once

#include <QString>
#include <string>

namespace qv {

QString ToQString(const std::string& bytes);
std::string FromQString(const QString& text);

}  // namespace qv
