// String utilities for 8-bit texts (Windows-1252 bytes) and wide texts (UTF-16):
// tokens, replacing, trimming, shortening for display, one-line texts, comparing a typed
// answer with the expected one, and conversions between texts and numbers.
//
// Positions are 1-based where a routine speaks of positions. "Case-insensitive" means
// both sides upper-cased in the ASCII range only (a..z); other letters compare exactly.
// Replacements are single left-to-right passes that never rescan inserted text; an empty
// find text replaces nothing. No routine throws: failures are reported through the
// reporting routines and the routine returns what it has so far.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A set of 8-bit characters (256 members).
class TCharSet {
 public:
  constexpr TCharSet() = default;
  constexpr explicit TCharSet(std::string_view chars) {
    for (char c : chars) Add(c);
  }
  constexpr TCharSet& Add(char c) {
    const auto b = static_cast<unsigned char>(c);
    bits_[b >> 6] |= std::uint64_t{1} << (b & 63);
    return *this;
  }
  // Adds every code from `low` to `high` inclusive.
  constexpr TCharSet& AddRange(unsigned char low, unsigned char high) {
    for (unsigned c = low; c <= high; ++c) Add(static_cast<char>(c));
    return *this;
  }
  constexpr bool Contains(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return (bits_[b >> 6] >> (b & 63)) & 1u;
  }

 private:
  std::array<std::uint64_t, 4> bits_{};
};

// The option set of the find dialog; the text routines read only these bits.
using TFindOptions = std::uint16_t;
constexpr TFindOptions frDown = 1u << 0;
constexpr TFindOptions frMatchCase = 1u << 5;
constexpr TFindOptions frWholeWord = 1u << 11;

// The characters at which ShortenString cuts: blank, line feed, carriage return, '-', '|'.
inline constexpr std::string_view kShorteningChars = " \n\r-|";

// The number format of the program: decimal point and thousands separator.
constexpr char kDecimalSeparator = '.';
constexpr char kThousandSeparator = ',';

// ---- Case (ASCII letters only) -------------------------------------------------------

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
std::u16string WideUpperCase(std::u16string_view text);
bool SameText(std::string_view a, std::string_view b);
// 1-based position of the first occurrence of `find` in `text` at or after `from`
// (1-based), case-insensitive unless `matchCase`; 0 when absent or `find` is empty.
std::size_t PosText(std::string_view find, std::string_view text, bool matchCase = false, std::size_t from = 1);

// ---- Tokens and splitting (the part taken is removed from `text`) --------------------

// Cuts the next token at `delimiter`. Leading delimiters are skipped unless the delimiter
// is a comma (so an empty field between two commas gives an empty token); trailing
// blanks and line breaks of the text go; a token in single quotes may hold delimiters.
std::string ExtractToken(std::string& text, char delimiter);
// The same with the delimiter written as a one-character literal: ExtractToken(s, "=").
inline std::string ExtractToken(std::string& text, const char (&delimiter)[2]) {
  return ExtractToken(text, delimiter[0]);
}
// Skips leading characters of `chars`, takes the characters up to the next member of
// `chars`, then skips members again.
std::string ExtractUntilChars(std::string& text, const TCharSet& chars);
// The text cut at every `delimiter`: n delimiters give n + 1 fields, empty ones included.
std::vector<std::string> SplitAt(std::string_view text, char delimiter);
// The part before the first `separator`; `text` keeps the part after it. Without the
// separator the result is the whole text and `text` becomes empty.
std::string SplitAtText(std::string& text, std::string_view separator, bool matchCase);
// The part after the last `separator`; `text` keeps the part before it. When the
// separator is absent or either part would be empty, the result is empty and `text` stays.
std::string SplitAtLastText(std::string& text, std::string_view separator, bool matchCase);
std::string ReverseString(std::string_view text);

// ---- Replacing ------------------------------------------------------------------------

// Replaces every occurrence (case-insensitive unless `options` has frMatchCase); the
// number of replacements.
std::int32_t ReplaceAllEx(std::string& text, std::string_view find, std::string_view replacement,
                          TFindOptions options);
std::int32_t ReplaceAll(std::string& text, std::string_view find, std::string_view replacement);
// Replaces the first case-insensitive occurrence only.
void ReplaceFirst(std::string& text, std::string_view find, std::string_view replacement);
std::int32_t WideReplaceAllEx(std::u16string& text, std::u16string_view find, std::u16string_view replacement,
                              TFindOptions options);
std::int32_t WideReplaceAll(std::u16string& text, std::u16string_view find, std::u16string_view replacement);

// ---- Trimming and padding --------------------------------------------------------------

// Deletes members of `chars` from the left end (when `left`) and then the right end
// (when `right`); true when a character was deleted.
bool TrimCharSet(std::string& text, const TCharSet& chars, bool left, bool right);
// Deletes from the chosen ends every character whose Windows-1252 form occurs in `chars`.
void TrimWideChars(std::u16string& text, std::string_view chars, bool left, bool right);
// Deletes the affix (case-insensitive) repeatedly from the chosen ends; a text equal to
// the affix becomes empty. True when anything was deleted.
bool TrimAffix(std::string& text, std::string_view affix, bool left, bool right);
// Both ends trimmed of blanks and control characters.
std::string Trim(std::string_view text);
// Both ends trimmed of the characters in `chars`.
std::string TrimChars(std::string_view text, std::string_view chars);
// `count` blanks (0..255; empty for 0 or below).
std::string Spaces(int count);
// `ch` repeated `count` times (0..255).
std::string CharString(int count, char ch);
void SwapStrings(std::string& a, std::string& b);
// Lower-cased with the first character upper-cased (ASCII rules).
std::string CapitalizeFirst(std::string_view text);
// Puts "http://" in front of a non-empty address that has no "http://" or "https://".
std::string AddHttpPrefix(std::string_view text);

// ---- Line breaks and shortening ----------------------------------------------------------

// Trims carriage returns, line feeds and blanks at both ends, then replaces every line
// break by `separator`: CR LF, and a CR or an LF standing alone (texts written on Linux
// break their lines with LF only, and their words must not run together).
std::string ReplaceLineBreaks(std::string_view text, std::string_view separator);
// At most 90 characters, line breaks turned into blanks, double blanks collapsed.
std::string OneLineText(std::string_view text);
// At most 90 characters, trimmed, inner line feeds turned into ".. ", carriage returns dropped.
std::u16string OneLineWideText(std::u16string_view text);
// At most `maxLength` (at least 10) characters; a cut text loses its partial last word
// and ends in " ...".
std::u16string ShortenString(std::u16string_view text, int maxLength);
std::string ShortenAnsiString(std::string_view text, int maxLength);
// The same for a screen text, kept in its own form: a well-formed UTF-8 text is counted
// and cut in characters, never inside one; any other text is taken as code-page bytes.
std::string ShortenScreenString(std::string_view text, int maxLength);
// At most `length` characters, the middle replaced by "...".
std::string ShortenMiddle(std::string_view text, int length);
// A text put into a caption that marks its access letter with "&" (a choice, a button):
// every "&" doubled, so that each one shows as it stands.
std::string DoubleAmpersands(std::string_view text);

// ---- Comparison and search ------------------------------------------------------------------

// False when `a` is empty; otherwise both trimmed of answer punctuation and compared exactly.
bool SameTrimmed(std::string_view a, std::string_view b);
// Judges a typed answer against the expected one (punctuation and blanks normalised;
// the expected text may list alternatives separated by '/', ';', '\' or '|').
bool SameTextNormalized(std::string_view typed, std::string_view expected);
// True when `word` occurs in `text` (exact case) with a member of `boundaries` or the
// text's end on both sides.
bool ContainsWord(std::string_view word, std::string_view text, const TCharSet& boundaries);

// ---- Conversions ------------------------------------------------------------------------------

// The position of the first character that the last conversion of a text to a number
// could not convert (1-based), 0 when it succeeded. Callers read it right after a call.
std::int32_t ConversionErrorPosition();
void SetConversionErrorPosition(std::int32_t position);

// Number-edge characters (blank, '#', '-', '.', letters) trimmed, the rest read as a
// decimal integer; sets the conversion error position. Never negative.
std::int32_t TextToInt(std::string_view text);
// Reads a real number ("." as the decimal point; on failure "," is tried as one).
// True when it read; `errorPos` gets 0 or the failing position, as does the program-wide
// conversion error position. `value` is 0 when it did not read.
bool TextToFloat(std::string_view text, double& value, std::int32_t& errorPos);
bool TextToFloat(std::string_view text, double& value);
// Strict readers: optional leading blanks, an optional sign, digits ('.' and an exponent
// for reals) and nothing after. They return 0 or the 1-based position of the first
// character that does not fit; they leave the conversion error position alone.
std::int32_t ReadInteger(std::string_view text, std::int32_t& value);
std::int32_t ReadReal(std::string_view text, double& value);
// The whole text, blanks around it allowed, as a whole number or a finite real number
// ("." the decimal point); nothing when it is not one.
std::optional<std::int32_t> WholeNumberOf(std::string_view text);
std::optional<double> NumberOf(std::string_view text);

// Decimal text of an integer.
std::string IntToStr(long long value);
// Rounds to the nearest integer, a half to the even neighbour (2.5 gives 2, 3.5 gives 4).
std::int64_t RoundHalfEven(double x);
// Formats a number with a picture: '0' a digit always shown, '#' a digit shown when
// significant, '.' the decimal point, ',' anywhere before it groups thousands; text in
// single or double quotes and other characters are copied. Up to three sections
// separated by ';' serve positive, negative and zero values. Halves round away from zero.
std::string FormatFloat(std::string_view format, double value);

// Decodes UTF-8; a text that is not valid UTF-8 (or an empty text) is read as Windows-1252.
std::u16string Utf8ToWide(std::string_view text);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t ch);
std::string WideToUtf8(std::u16string_view text);
// Reads 8-bit texts in a Windows code page (0 = the program's code page, 1252; 65001
// UTF-8; the double-byte code pages 932, 936, 949 and 950 included). The decoder keeps
// its last code page's converter open, so that many short texts decode quickly. A byte
// the code page cannot read becomes U+FFFD; an unknown code page gives an empty text.
class TCodePageDecoder {
 public:
  TCodePageDecoder() = default;
  TCodePageDecoder(const TCodePageDecoder&) = delete;
  TCodePageDecoder& operator=(const TCodePageDecoder&) = delete;
  ~TCodePageDecoder();
  std::u16string Decode(std::string_view text, int codePage);

 private:
  bool Open(int codePage);
  int codePage_ = -1;
  void* handle_ = nullptr;
};
// Reads an 8-bit text in the character set named as a page or a mail names it
// ("windows-1250", "ISO-8859-2", "koi8-r", "Shift_JIS"; any letter case). Latin-1 and ASCII
// are read as Windows-1252, as browsers read them. A byte the set cannot read becomes
// U+FFFD. False, and `wide` empty, when the name names no character set known here.
bool DecodeNamedCharset(std::string_view text, std::string_view charset, std::u16string& wide);
// Reads at most the first 10,000 bytes of `text` in the Windows code page `codePage`
// (0 = the program's code page, 1252); an unknown code page gives an empty text.
std::u16string AnsiToWideCodePage(std::string_view text, int codePage);
// The mail address of a "[mailto:...]" part, replaced by that of a later
// "Reply-To: <...>" part; empty when none or longer than 80 characters.
std::string ExtractMailAddress(std::string_view text);

}  // namespace qv
