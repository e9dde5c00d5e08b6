// Letter case beyond ASCII: the capital of a Unicode letter (every script with letter
// case), and the folding of UTF-8 bytes for searches that ignore case, with the full
// case mapping: the sharp s becomes "SS", the final sigma a capital sigma. This is the
// one folding every search that ignores case compares in. Folding never changes the
// length of a text: a letter whose upper case has a UTF-8 form of another length (the
// dotless i, the long s) stays as it is, so that a position in the folded bytes is a
// position in the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The capital of the letter (simple one-to-one mapping); any other character unchanged.
char32_t UnicodeUpper(char32_t ch);

// Folds the bytes in place for a comparison that ignores case: every well-formed UTF-8
// character becomes its upper case (several letters for the sharp s and a few
// ligatures, else UnicodeUpper), when that has a UTF-8 form of the same length; a byte that starts no well-formed character is read as Windows-1252 and
// becomes that code page's capital.
void FoldUtf8Case(char* bytes, std::size_t size);
std::string FoldUtf8Case(std::string_view text);

}  // namespace qv
