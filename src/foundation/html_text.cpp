// Small text helpers of the HTML components.
#include "foundation/html_text.h"

namespace qv {

bool HasHtmlMarkup(std::string_view text) {
  for (std::string_view mark : {"&#", "<", ">", "&lt;", "&gt;", "&amp;", "&nbsp;"})
    if (text.find(mark) != std::string_view::npos) return true;
  return false;
}

std::string WideToHtmlEntities(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c < 128) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out += "&#" + std::to_string(c) + ";";
  }
  return out;
}

std::u16string EscapeHtmlText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\r':
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        out += u"<br>";
        break;
      case u'\n': out += u"<br>"; break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

}  // namespace qv
