// The default stylesheet and the rules of the stylesheet editor.
#include "foundation/stylesheets.h"

#include <stdexcept>

#include "foundation/file_ops.h"
#include "foundation/fonts.h"
#include "foundation/folders.h"
#include "foundation/html_text.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// The view points at a string literal, which lives as long as the program, so
// DefaultStylesheetText can hand it out without a copy. The last property of .tablelabel has no
// ";" before its "}", a form ExtractStyleProperty has to cope with.
constexpr std::string_view kDefaultStylesheet =
    ".Cloze {BACKGROUND-COLOR: #FFFF00; COLOR: red;FONT-FAMILY: Arial;FONT-STYLE: normal;FONT-WEIGHT: bold;"
    "FONT-SIZE: 16pt;}\r\n"
    ".clozed {BACKGROUND-COLOR: #E67300;COLOR: black;FONT-FAMILY: Arial;FONT-STYLE: normal;FONT-WEIGHT: bold;"
    "FONT-SIZE: 12pt;}\r\n"
    ".Extract {BACKGROUND-COLOR: #44C2FF;}\r\n"
    ".headers {BACKGROUND-COLOR: #ACACFF;COLOR: #000000;FONT-FAMILY: Arial;FONT-STYLE: normal;FONT-SIZE: 12pt;}\r\n"
    ".Reference {BACKGROUND-COLOR: #FFA6FF;COLOR: #C40000;FONT-FAMILY: Times New Roman;FONT-STYLE: italic;"
    "FONT-WEIGHT: normal;FONT-SIZE: 10pt;}\r\n"
    ".Highlight {BACKGROUND-COLOR: #FFFFFF;COLOR: #FF0000;FONT-FAMILY: Arial;FONT-STYLE: normal;FONT-WEIGHT: bold;"
    "FONT-SIZE: 12pt;}\r\n"
    ".tablelabel {BACKGROUND-COLOR: #CCCCCC;COLOR: blue;FONT-FAMILY: Times New Roman;FONT-STYLE: italic;"
    "FONT-WEIGHT: normal;FONT-SIZE: 6pt}\r\n";

// These characters continue a class or element name, so a match that touches one of them is part
// of a longer name.
bool IsSelectorCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The first place of the selector that is not the beginning of a longer selector.
std::size_t FindSelector(std::string_view css, std::string_view selector) {
  // A hit inside a longer name moves the search on by one character, so the loop ends at a whole
  // selector or when the text runs out. ".Cloze" is refused in ".clozed {" because "d" follows it.
  for (std::size_t from = 0;;) {
    const std::size_t at = FindTextFrom(css, selector, from);
    if (at == std::string::npos) return at;
    const std::size_t after = at + selector.size();
    // "BODY" inside "TBODY" is refused because of the "T" before it. A selector that begins with
    // "." may follow a name, so ".Extract" is found in "td.Extract". Reading front() needs a
    // selector that is not empty, which ExtractStyleRule checks first.
    const bool before = at == 0 || !IsSelectorCharacter(css[at - 1]) || selector.front() == '.';
    if (before && (after >= css.size() || !IsSelectorCharacter(css[after]))) return at;
    from = at + 1;
  }
}

// The platform's colour names (without "cl"), as RGB colours.
bool NamedColor(const std::string& upper, TColor& color) {
  // Red is in the lowest byte and blue in the third, the reverse of the HTML order: RED is
  // 0x0000FF here and FF0000 in a stylesheet.
  static constexpr struct {
    std::string_view name;
    TColor color;
  } kNames[] = {{"BLACK", 0x000000},  {"MAROON", 0x000080},  {"GREEN", 0x008000},     {"OLIVE", 0x008080},
                {"NAVY", 0x800000},   {"PURPLE", 0x800080},  {"TEAL", 0x808000},      {"GRAY", 0x808080},
                {"SILVER", 0xC0C0C0}, {"RED", 0x0000FF},     {"LIME", 0x00FF00},      {"YELLOW", 0x00FFFF},
                {"BLUE", 0xFF0000},   {"FUCHSIA", 0xFF00FF}, {"AQUA", 0xFFFF00},      {"WHITE", 0xFFFFFF},
                {"MONEYGREEN", 0xC0DCC0}, {"SKYBLUE", 0xF0CAA6}, {"CREAM", 0xF0FBFF}, {"MEDGRAY", 0xA4A0A0}};
  for (const auto& entry : kNames)
    if (upper == entry.name) {
      color = entry.color;
      return true;
    }
  return false;
}

// The names are compared exactly, so the value must come in upper case, as ExtractStyleProperty
// returns it. Names are tried before hexadecimal digits; a value that is neither makes
// HtmlHexToColor throw and gives the fallback.
TColor ReadColor(std::string value, TColor fallback, bool orange) {
  value = TrimChars(value, " #");
  if (value.empty()) return fallback;
  TColor color = fallback;
  if (NamedColor(value, color)) return color;
  // Orange is not in the name table and is accepted just where the caller asks for it, which
  // StyleSampleOfRule does for the text colour and not for the background.
  if (orange && value == "ORANGE") return HtmlHexToColor("FF9933");
  try {
    return HtmlHexToColor(value);
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

std::string_view DefaultStylesheetText() { return kDefaultStylesheet; }

std::string DefaultStylesheetFile() { return ProgramBinFolder() + "/quelvaron.css"; }

bool CreateDefaultStylesheet() {
  const std::string path = DefaultStylesheetFile();
  if (FileFound(path)) return true;
  // The folder has to exist before the file can be written. The result of this call is not looked
  // at; a folder that is still missing shows as a failed write.
  CreateDirectoryPath(ProgramBinFolder());
  return WriteStringToTextFile(path, std::string(kDefaultStylesheet));
}

std::string StyleSelector(std::string_view item) {
  // Text stands for the body element, so it takes no dot; the other items are class names.
  if (SameText(item, "Text")) return "BODY";
  return "." + std::string(item);
}

std::string ExtractStyleRule(std::string_view css, std::string_view selector) {
  if (selector.empty()) return {};
  const std::size_t at = FindSelector(css, selector);
  if (at == std::string::npos) return {};
  // The rule runs to the first "}" after the selector. A selector with no "}" after it counts as
  // having no rule.
  const std::size_t close = css.find('}', at);
  if (close == std::string::npos) return {};
  return std::string(css.substr(at, close + 1 - at));
}

// Cutting the property out is part of the contract: the key is searched as plain text, so "COLOR:"
// would also be found inside "BACKGROUND-COLOR:". Callers that need both must take the background
// first.
std::string ExtractStyleProperty(std::string& rule, std::string_view name) {
  const std::string key = std::string(name) + ":";
  const std::size_t at = FindTextFrom(rule, key);
  if (at == std::string::npos) return {};
  std::size_t end = rule.find(';', at);
  bool toBrace = false;
  if (end == std::string::npos) {
    // The last property may end at the brace instead of a semicolon. For "FONT-SIZE: 6pt}" the
    // value is "6PT" and the brace stays in the rule, whereas a closing semicolon is erased with
    // its property.
    end = rule.find('}', at);
    toBrace = true;
    if (end == std::string::npos) end = rule.size();
  }
  std::string value = rule.substr(at + key.size(), end - at - key.size());
  rule.erase(at, (toBrace ? end : end + 1) - at);
  value = TrimChars(value, "\r\n }");
  return UpperCase(value);
}

TStyleSample StyleSampleOfRule(std::string_view ruleText, std::string_view selector) {
  const bool highlight = SameText(selector, ".Highlight");
  std::string rule(ruleText);
  TStyleSample sample;
  // The background is read before the text colour, because its name contains "COLOR:" and would be
  // taken for it if it were still in the rule.
  sample.background = ReadColor(ExtractStyleProperty(rule, "BACKGROUND-COLOR"), 0xFFFFFF, false);
  sample.color = ReadColor(ExtractStyleProperty(rule, "COLOR"), highlight ? 0x0000FF : 0x000000, true);
  const std::string size = ExtractStyleProperty(rule, "FONT-SIZE");
  // "16PT" gives 16 directly. Other values must be plain integers and are scaled by 0.59: "20"
  // gives 11.8, so 12. An unreadable or missing size counts as 15, which gives 8.85, so 9, or as
  // 19 for .Highlight, which gives 11.
  std::int32_t value = 0;
  if (size.size() > 2 && size.ends_with("PT") && ReadInteger(size.substr(0, size.size() - 2), value) == 0 &&
      value > 0 && value < 1000) {
    // Sizes in points, as the editor writes them, are read as they are.
    sample.size = value;
  } else {
    if (ReadInteger(size, value) != 0 || value <= 0 || value > 10000) value = highlight ? 19 : 15;
    sample.size = static_cast<int>(RoundHalfEven(value * 0.59));
  }
  const std::string weight = ExtractStyleProperty(rule, "FONT-WEIGHT");
  // A missing weight means bold for .Highlight alone. Of the weights given, NORMAL and LIGHTER are
  // not bold and the rest are, such as "700".
  sample.bold = weight.empty() ? highlight : !(weight == "NORMAL" || weight == "LIGHTER");
  const std::string style = ExtractStyleProperty(rule, "FONT-STYLE");
  sample.italic = !style.empty() && style != "NORMAL";
  const std::string family = ExtractStyleProperty(rule, "FONT-FAMILY");
  sample.fontName = family.empty() ? "Arial" : family;
  return sample;
}

std::string StyleRuleText(std::string_view selector, const TStyleSample& sample) {
  std::string rule(selector);
  rule += "\r\n{\r\n";
  // The mask keeps the three colour bytes and drops anything above them.
  rule += "BACKGROUND-COLOR: #" + ColorToHtmlHex(sample.background & 0xFFFFFF) + ";\r\n";
  rule += "COLOR: #" + ColorToHtmlHex(sample.color & 0xFFFFFF) + ";\r\n";
  // A family named with its foundry ("P052 [urw]") is written as the family alone.
  rule += "FONT-FAMILY: " + FontFamilyName(sample.fontName) + ";\r\n";
  rule += sample.italic ? "FONT-STYLE: italic;\r\n" : "FONT-STYLE: normal;\r\n";
  rule += sample.bold ? "FONT-WEIGHT: bold;\r\n" : "FONT-WEIGHT: normal;\r\n";
  // The text ends at the brace without a line end, the same span that ExtractStyleRule returns, so
  // replacing one with the other leaves the text around the rule alone.
  rule += "FONT-SIZE: " + std::to_string(sample.size) + "pt;\r\n}";
  return rule;
}

bool SaveStyleRule(const std::string& path, std::string_view selector, const TStyleSample& sample) {
  std::string css = ReadTextFile(path);
  const std::string old = ExtractStyleRule(css, selector);
  const std::string rule = StyleRuleText(selector, sample);
  // The old rule was cut out of this same text, so an exact search finds it.
  if (!old.empty()) ReplaceAllEx(css, old, rule, frMatchCase);
  else css += "\r\n" + rule;
  return WriteStringToTextFile(path, css);
}

bool DeleteStyleRule(const std::string& path, std::string_view selector) {
  std::string css = ReadTextFile(path);
  const std::string old = ExtractStyleRule(css, selector);
  // With no rule to remove the job is already done, and the file is left untouched.
  if (old.empty()) return true;
  ReplaceAllEx(css, old, "", frMatchCase);
  return WriteStringToTextFile(path, css);
}

}  // namespace qv
