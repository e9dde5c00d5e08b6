// The searches that ignore case, as a table that every search of the program is tested
// with: the full Unicode upper case on both sides (the sharp s as "SS", the final sigma),
// letters beyond ASCII in any case, mixed case, and scripts without case. Accents are
// letters of their own: they are not folded away.
#pragma once

namespace qv::test {

struct TCaseSearch {
  const char* search;  // UTF-8
  const char* text;    // UTF-8
  bool found;
};

inline constexpr TCaseSearch kCaseSearches[] = {
    {"STRASSE", "Die Stra\u00dfe", true},
    {"stra\u00dfe", "STRASSE 5", true},
    {"Stra\u00dfe", "strasse", true},
    {"STRASSE", "Strasbourg", false},
    {"\u0141\u00d3D\u0179", "\u0142\u00f3d\u017a", true},
    {"\u0142\u00f3d\u017a", "\u0141\u00f3d\u017a Fabryczna", true},
    {"lodz", "\u0141\u00f3d\u017a", false},
    {"\u03a3\u039f\u03a6\u0399\u0391", "\u03c3\u03bf\u03c6\u03b9\u03b1", true},
    {"\u03a3\u039f\u03a6\u038a\u0391", "\u03c3\u03bf\u03c6\u03af\u03b1", true},
    {"\u03c3\u03bf\u03c6\u03af\u03b1\u03c2", "\u03a3\u039f\u03a6\u038a\u0391\u03a3", true},  // final sigma
    {"\u03a3\u039f\u03a6\u0399\u0391", "\u03c3\u03bf\u03c6\u03af\u03b1", false},  // the tonos stays
    {"qUiCk BrOwN", "The Quick Brown fox", true},
    {"\u041c\u041e\u0421\u041a\u0412\u0410", "\u041c\u043e\u0441\u043a\u0432\u0430", true},
    {"\u3042\u308a\u304c\u3068\u3046", "\u3069\u3046\u3082\u3042\u308a\u304c\u3068\u3046", true},
    {"\u30a2\u30ea\u30ac\u30c8\u30a6", "\u3042\u308a\u304c\u3068\u3046", false},  // kana are not folded
};

}  // namespace qv::test
