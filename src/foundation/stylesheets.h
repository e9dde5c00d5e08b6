// Stylesheets of HTML texts: the program's default stylesheet (written into the program's
// bin folder when missing), and the rules of the classes the program writes into HTML
// texts (extracts, clozes, highlights, references, table labels) as the stylesheet editor
// reads and writes them.
#pragma once

#include <string>
#include <string_view>

#include "foundation/dates.h"

namespace qv {

// The seven rules of the default stylesheet, each ended by CR LF (795 bytes).
std::string_view DefaultStylesheetText();
// <program folder>/bin/quelvaron.css.
std::string DefaultStylesheetFile();
// Writes the default stylesheet when its file does not exist; an existing file is never
// overwritten. False when it is missing and cannot be written (reported).
bool CreateDefaultStylesheet();

// The stylesheet editor's items, in order, and the selector of each: "BODY" for Text,
// "." + the item for the others.
inline constexpr std::string_view kStyleItems[] = {"Text",      "Extract",   "Cloze",   "Clozed",
                                                   "Highlight", "Reference", "Headers", "TableLabel"};
std::string StyleSelector(std::string_view item);

// The selector's rule (matched ignoring case, never as the beginning of a longer
// selector) up to and including the next "}"; "" when there is none.
std::string ExtractStyleRule(std::string_view css, std::string_view selector);
// The property's value (upper case, trimmed), cut out of the rule; "" when missing.
std::string ExtractStyleProperty(std::string& rule, std::string_view name);

// What the editor's sample shows of a rule.
struct TStyleSample {
  TColor background = 0xFFFFFF;
  TColor color = 0;
  std::string fontName = "Arial";
  int size = 9;  // points
  bool bold = false;
  bool italic = false;
};
// The sample of the selector's rule, with the defaults of the selector where the rule
// is silent or a value cannot be read.
TStyleSample StyleSampleOfRule(std::string_view rule, std::string_view selector);
// The rule the editor writes for the sample (one property per line, CR LF).
std::string StyleRuleText(std::string_view selector, const TStyleSample& sample);
// The stylesheet file with the selector's rule replaced by (or, when it has none,
// followed by) the sample's rule; the file is replaced whole. False on failure (reported).
bool SaveStyleRule(const std::string& path, std::string_view selector, const TStyleSample& sample);
// The stylesheet file without the selector's rule; a file without it is not written.
bool DeleteStyleRule(const std::string& path, std::string_view selector);

}  // namespace qv
