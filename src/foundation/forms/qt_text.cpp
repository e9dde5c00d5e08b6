#include "foundation/forms/qt_text.h"

#include "foundation/cp1252.h"

namespace qv {

QString ToQString(const std::string& bytes) {
  const std::u16string wide = Cp1252ToWide(bytes);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string FromQString(const QString& text) {
  return WideToCp1252(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

}  // namespace qv
