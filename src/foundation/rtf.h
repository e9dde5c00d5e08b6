// Our RTF reader and writer. The reader turns an RTF document (as word processors write
// it: font and colour tables, the code pages of \ansicpg, \fcharset and \cpg with their
// double-byte characters, \uc/\u, \pard\plain, ignorable "\*" groups, bulleted and
// numbered paragraphs, fields, pictures) into paragraphs of formatted runs; the writer writes such a document
// back. The reader never throws, never reads past its input, bounds the group depth and
// ends on any input; what it does not understand it skips.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/strings.h"

namespace qv {

// One stretch of text with one character format.
struct TRtfRun {
  std::u16string text;
  std::string font;            // "" = the document's default font
  int halfPoints = 24;         // font size in half points (\fs)
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  std::int32_t color = -1;       // 0x00BBGGRR, -1 = automatic
  std::int32_t background = -1;  // 0x00BBGGRR, -1 = none

  bool SameFormat(const TRtfRun& o) const {
    return font == o.font && halfPoints == o.halfPoints && bold == o.bold && italic == o.italic &&
           underline == o.underline && strike == o.strike && color == o.color && background == o.background;
  }
  bool operator==(const TRtfRun&) const = default;
};

enum class TRtfAlignment : std::uint8_t { Left, Center, Right, Justify };

struct TRtfParagraph {
  std::vector<TRtfRun> runs;
  TRtfAlignment alignment = TRtfAlignment::Left;
  // A list paragraph. Numbered paragraphs read as bulleted ones: a text control knows
  // only bullets.
  bool bullet = false;
  bool operator==(const TRtfParagraph&) const = default;
};

struct TRtfDocument {
  std::vector<TRtfParagraph> paragraphs;
  bool operator==(const TRtfDocument&) const = default;
  // The text of the paragraphs joined by line feeds.
  std::u16string PlainText() const;
};

// Reads the document; adjacent runs of one format are joined, a last empty paragraph
// dropped. Line breaks inside a paragraph (\line) are line feeds in the run text.
TRtfDocument ReadRtf(std::string_view rtf);
// Writes the document as RTF (Windows-1252 with \u for other characters).
std::string WriteRtf(const TRtfDocument& document);
// The plain text of an RTF document, paragraphs separated by line feeds.
std::u16string RtfToPlainText(std::string_view rtf);
// Replaces every occurrence of `find` in the paragraphs' texts (the find dialog's match
// case and whole word options; a hit may run across formats and takes the format of its
// first character); the number replaced.
int ReplaceInRtfDocument(TRtfDocument& document, std::u16string_view find, std::u16string_view replacement,
                         TFindOptions options);
// Replaces the characters [start, start + length) of the document's plain text (a
// paragraph end counts as one character, as in PlainText) by the text of `replacement` in
// its format; the paragraphs the range spans become one. An empty replacement text only
// deletes. A range past the end is cut at the end.
void ReplaceRtfRange(TRtfDocument& document, std::size_t start, std::size_t length, const TRtfRun& replacement);
// A plain text as an RTF document (line feeds start paragraphs).
std::string PlainTextToRtf(std::u16string_view text);
// The document as an HTML body fragment (paragraphs as <P>, formats as B/I/U/STRIKE and
// FONT/SPAN, bulleted paragraphs as a UL list), characters beyond ASCII as numeric
// references.
std::string RtfToHtml(std::string_view rtf);

}  // namespace qv
