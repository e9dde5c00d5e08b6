/*
 * Carries texts between std::string and QString by way of UTF-16 or of UTF-8 bytes. Each length
 * goes along with its pointer, so the Qt step does not stop at a zero character inside a text.
 * Both tool tip functions use the same test for markup.
 */
#include "foundation/forms/qt_text.h"

#include "foundation/cp1252.h"
#include "foundation/strings.h"

#include <QTextDocument>
#include <QTextDocumentFragment>

namespace qv {

QString ToQString(const std::string& bytes) {
  const std::u16string wide = Cp1252ToWide(bytes);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string FromQString(const QString& text) {
  return WideToCp1252(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

QString Utf8ToQString(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Utf8FromQString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString PathToQString(const std::string& path) { return Utf8ToQString(path); }

std::string PathFromQString(const QString& path) { return Utf8FromQString(path); }

std::string ScreenTextFromQString(const QString& text) { return Utf8FromQString(text); }

QString ScreenTextToQString(const std::string& text) {
  const std::u16string wide = Utf8ToWide(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// A text that does not look like markup stays unescaped, as a plain tip would show the escapes
// themselves. The pre style keeps line breaks and runs of spaces, which rich text would fold.
QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString ToolTipLetters(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  return QTextDocumentFragment::fromHtml(tip).toPlainText();
}

}  // namespace qv
