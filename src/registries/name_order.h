// The name order of registry members: texts compare first by their upper-case forms
// (every letter of the Basic Multilingual Plane upper-cased, one UTF-16 code unit at a
// time, as the system's wide upper-casing does), code unit by code unit; texts whose
// upper-case forms are equal are ordered by their exact code units, the greater first.
// So "apple" stands before "Apple", and both before "apples".
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The upper-case form of one UTF-16 code unit (surrogates and characters without an
// upper case stay as they are).
char16_t UpperCaseUnit(char16_t unit);
// The upper-case form of a text, code unit by code unit.
std::u16string UpperCaseWide(std::u16string_view text);

// Negative when `a` stands before `b` in the name order, positive when after, 0 when the
// texts are equal.
int CompareMemberNames(std::u16string_view a, std::u16string_view b);

}  // namespace qv
