// The Help menu's web addresses.
#include "shell/help_addresses.h"

#include "foundation/strings.h"
#include "foundation/version.h"

namespace qv {

namespace {

// With site false, "a/b c" becomes "a/b%20c"; with site true it becomes "a%2Fb%20c". Characters
// not listed below are copied unchanged, bytes of multi-byte letters included.
std::string Encoded(const std::string& text, bool site) {
  std::string out;
  for (char c : text) {
    if (c == ' ') out += "%20";
    else if (site && c == '/') out += "%2F";
    else if (site && c == ':') out += "%3A";
    // Characters that would end or split the query are encoded too.
    else if (c == '&' || c == '#' || c == '?' || c == '%' || c == '+' || c == '"') {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      // The high four bits pick the first hex digit and the low four the second: "&" is 0x26 and
      // gives "%26".
      out += hex[(static_cast<unsigned char>(c) >> 4) & 15];
      out += hex[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
  }
  return out;
}

constexpr const char* kSearchEngine = "https://www.google.com/search";
constexpr const char* kGroups = "https://groups.google.com/groups";

}  // namespace

std::string MakerSite() { return "https://quelvaron.org"; }
// No slash is added between the two, so path has to bring its own leading "/".
std::string MakerAddress(const std::string& path) { return MakerSite() + path; }

std::string WebSearchAddress(TWebSearch kind, const std::string& text) {
  switch (kind) {
    case TWebSearch::Web:
      return std::string(kSearchEngine) + "?q=" + kProductName + "+" + Encoded(text, false);
    case TWebSearch::Groups:
      return std::string(kGroups) + "?hl=en&lr=&ie=UTF-8&edition=us&q=" + LowerCase(kProductName) + "+" +
             Encoded(text, false);
    default: break;
  }
  // Only Help, Wiki and Forum get past the switch, so whatever is not Help or Wiki here is the
  // forum.
  const std::string site = kind == TWebSearch::Help   ? MakerSite() + "/help"
                           : kind == TWebSearch::Wiki ? MakerSite() + "/wiki"
                                                      : MakerSite() + "/forum";
  // "%3A" is the colon of the "site:" filter, and the "%22" on both sides are quotation marks,
  // which make the engine look for the text as one phrase.
  return std::string(kSearchEngine) + "?hl=en&lr=&as_qdr=all&q=+site%3A" + site + " %22" + Encoded(text, true) + "%22";
}

}  // namespace qv
