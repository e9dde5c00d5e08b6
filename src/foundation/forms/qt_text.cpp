#include "foundation/forms/qt_text.h"

#include "foundation/cp1252.h"
#include "foundation/strings.h"

namespace qv {

QString ToQString(const std::string& bytes) {
  const std::u16string wide = Cp1252ToWide(bytes);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string FromQString(const QString& text) {
  return WideToCp1252(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

QString PathToQString(const std::string& path) {
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

std::string PathFromQString(const QString& path) {
  const QByteArray bytes = path.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string ScreenTextFromQString(const QString& text) { return PathFromQString(text); }

QString ScreenTextToQString(const std::string& text) {
  const std::u16string wide = Utf8ToWide(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

}  // namespace qv
