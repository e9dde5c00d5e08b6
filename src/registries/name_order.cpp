/*
 * Upper-cases UTF-16 text and orders member names through one table of 65,536 entries, one for
 * each code unit. A compact list of runs is spread out into that table on the first call that
 * needs it; later calls only read it, at the cost of one array access per unit. The comparison
 * first goes by the table's values, then by the lengths, and looks at the exact units only when
 * both are equal. A change to the runs therefore changes the name order as well as the
 * upper-casing.
 */
#include "registries/name_order.h"

#include <array>
#include <cstdint>

namespace qv {

namespace {

// Runs of the simple upper-case mapping: first code unit, number of code units, the
// difference to add, the distance between the code units of the run.
struct TCaseRun {
  std::uint16_t first;
  std::uint16_t count;
  // Signed and wider than 16 bits, because differences such as 42319 and -38864 fit in no 16-bit
  // signed number.
  std::int32_t delta;
  // 2 where upper and lower case alternate: {0x0101, 24, -1, 2} covers 0x0101, 0x0103 and so on to
  // 0x012F, and leaves the capitals between them alone.
  std::uint16_t stride;
};

// A unit outside these runs maps to itself. The first run takes 0x0061 to 0x007A down by 32 to
// 0x0041 to 0x005A; a run of one can point far away, as 0x00FF + 121 = 0x0178.
constexpr TCaseRun kUpperRuns[] = {
    {0x0061, 26, -32, 1}, {0x00B5, 1, 743, 1}, {0x00E0, 23, -32, 1}, {0x00F8, 7, -32, 1},
    {0x00FF, 1, 121, 1}, {0x0101, 24, -1, 2}, {0x0131, 1, -232, 1}, {0x0133, 3, -1, 2},
    {0x013A, 8, -1, 2}, {0x014B, 23, -1, 2}, {0x017A, 3, -1, 2}, {0x017F, 1, -300, 1},
    {0x0180, 1, 195, 1}, {0x0183, 2, -1, 2}, {0x0188, 1, -1, 1}, {0x018C, 1, -1, 1},
    {0x0192, 1, -1, 1}, {0x0195, 1, 97, 1}, {0x0199, 1, -1, 1}, {0x019A, 1, 163, 1},
    {0x019E, 1, 130, 1}, {0x01A1, 3, -1, 2}, {0x01A8, 1, -1, 1}, {0x01AD, 1, -1, 1},
    {0x01B0, 1, -1, 1}, {0x01B4, 2, -1, 2}, {0x01B9, 1, -1, 1}, {0x01BD, 1, -1, 1},
    {0x01BF, 1, 56, 1}, {0x01C5, 1, -1, 1}, {0x01C6, 1, -2, 1}, {0x01C8, 1, -1, 1},
    {0x01C9, 1, -2, 1}, {0x01CB, 1, -1, 1}, {0x01CC, 1, -2, 1}, {0x01CE, 8, -1, 2},
    {0x01DD, 1, -79, 1}, {0x01DF, 9, -1, 2}, {0x01F2, 1, -1, 1}, {0x01F3, 1, -2, 1},
    {0x01F5, 1, -1, 1}, {0x01F9, 20, -1, 2}, {0x0223, 9, -1, 2}, {0x023C, 1, -1, 1},
    {0x023F, 2, 10815, 1}, {0x0242, 1, -1, 1}, {0x0247, 5, -1, 2}, {0x0250, 1, 10783, 1},
    {0x0251, 1, 10780, 1}, {0x0252, 1, 10782, 1}, {0x0253, 1, -210, 1}, {0x0254, 1, -206, 1},
    {0x0256, 2, -205, 1}, {0x0259, 1, -202, 1}, {0x025B, 1, -203, 1}, {0x025C, 1, 42319, 1},
    {0x0260, 1, -205, 1}, {0x0261, 1, 42315, 1}, {0x0263, 1, -207, 1}, {0x0265, 1, 42280, 1},
    {0x0266, 1, 42308, 1}, {0x0268, 1, -209, 1}, {0x0269, 1, -211, 1}, {0x026A, 1, 42308, 1},
    {0x026B, 1, 10743, 1}, {0x026C, 1, 42305, 1}, {0x026F, 1, -211, 1}, {0x0271, 1, 10749, 1},
    {0x0272, 1, -213, 1}, {0x0275, 1, -214, 1}, {0x027D, 1, 10727, 1}, {0x0280, 1, -218, 1},
    {0x0282, 1, 42307, 1}, {0x0283, 1, -218, 1}, {0x0287, 1, 42282, 1}, {0x0288, 1, -218, 1},
    {0x0289, 1, -69, 1}, {0x028A, 2, -217, 1}, {0x028C, 1, -71, 1}, {0x0292, 1, -219, 1},
    {0x029D, 1, 42261, 1}, {0x029E, 1, 42258, 1}, {0x0345, 1, 84, 1}, {0x0371, 2, -1, 2},
    {0x0377, 1, -1, 1}, {0x037B, 3, 130, 1}, {0x03AC, 1, -38, 1}, {0x03AD, 3, -37, 1},
    {0x03B1, 17, -32, 1}, {0x03C2, 1, -31, 1}, {0x03C3, 9, -32, 1}, {0x03CC, 1, -64, 1},
    {0x03CD, 2, -63, 1}, {0x03D0, 1, -62, 1}, {0x03D1, 1, -57, 1}, {0x03D5, 1, -47, 1},
    {0x03D6, 1, -54, 1}, {0x03D7, 1, -8, 1}, {0x03D9, 12, -1, 2}, {0x03F0, 1, -86, 1},
    {0x03F1, 1, -80, 1}, {0x03F2, 1, 7, 1}, {0x03F3, 1, -116, 1}, {0x03F5, 1, -96, 1},
    {0x03F8, 1, -1, 1}, {0x03FB, 1, -1, 1}, {0x0430, 32, -32, 1}, {0x0450, 16, -80, 1},
    {0x0461, 17, -1, 2}, {0x048B, 27, -1, 2}, {0x04C2, 7, -1, 2}, {0x04CF, 1, -15, 1},
    {0x04D1, 48, -1, 2}, {0x0561, 38, -48, 1}, {0x10D0, 43, 3008, 1}, {0x10FD, 3, 3008, 1},
    {0x13F8, 6, -8, 1}, {0x1C80, 1, -6254, 1}, {0x1C81, 1, -6253, 1}, {0x1C82, 1, -6244, 1},
    {0x1C83, 2, -6242, 1}, {0x1C85, 1, -6243, 1}, {0x1C86, 1, -6236, 1}, {0x1C87, 1, -6181, 1},
    {0x1C88, 1, 35266, 1}, {0x1D79, 1, 35332, 1}, {0x1D7D, 1, 3814, 1}, {0x1D8E, 1, 35384, 1},
    {0x1E01, 75, -1, 2}, {0x1E9B, 1, -59, 1}, {0x1EA1, 48, -1, 2}, {0x1F00, 8, 8, 1},
    {0x1F10, 6, 8, 1}, {0x1F20, 8, 8, 1}, {0x1F30, 8, 8, 1}, {0x1F40, 6, 8, 1},
    {0x1F51, 4, 8, 2}, {0x1F60, 8, 8, 1}, {0x1F70, 2, 74, 1}, {0x1F72, 4, 86, 1},
    {0x1F76, 2, 100, 1}, {0x1F78, 2, 128, 1}, {0x1F7A, 2, 112, 1}, {0x1F7C, 2, 126, 1},
    {0x1FB0, 2, 8, 1}, {0x1FBE, 1, -7205, 1}, {0x1FD0, 2, 8, 1}, {0x1FE0, 2, 8, 1},
    {0x1FE5, 1, 7, 1}, {0x214E, 1, -28, 1}, {0x2170, 16, -16, 1}, {0x2184, 1, -1, 1},
    {0x24D0, 26, -26, 1}, {0x2C30, 48, -48, 1}, {0x2C61, 1, -1, 1}, {0x2C65, 1, -10795, 1},
    {0x2C66, 1, -10792, 1}, {0x2C68, 3, -1, 2}, {0x2C73, 1, -1, 1}, {0x2C76, 1, -1, 1},
    {0x2C81, 50, -1, 2}, {0x2CEC, 2, -1, 2}, {0x2CF3, 1, -1, 1}, {0x2D00, 38, -7264, 1},
    {0x2D27, 1, -7264, 1}, {0x2D2D, 1, -7264, 1}, {0xA641, 23, -1, 2}, {0xA681, 14, -1, 2},
    {0xA723, 7, -1, 2}, {0xA733, 31, -1, 2}, {0xA77A, 2, -1, 2}, {0xA77F, 5, -1, 2},
    {0xA78C, 1, -1, 1}, {0xA791, 2, -1, 2}, {0xA794, 1, 48, 1}, {0xA797, 10, -1, 2},
    {0xA7B5, 8, -1, 2}, {0xA7C8, 2, -1, 2}, {0xA7D1, 1, -1, 1}, {0xA7D7, 2, -1, 2},
    {0xA7F6, 1, -1, 1}, {0xAB53, 1, -928, 1}, {0xAB70, 80, -38864, 1}, {0xFF41, 26, -32, 1},
};

// Returns a reference to a function-local static: the language runs its initialiser once, even
// when several threads arrive together, and the table is constant afterwards.
const std::array<char16_t, 0x10000>& UpperTable() {
  static const std::array<char16_t, 0x10000> table = [] {
    std::array<char16_t, 0x10000> t{};
    // Every unit starts as its own upper case; without this step the units outside the runs would
    // map to 0.
    for (std::size_t u = 0; u < t.size(); ++u) t[u] = static_cast<char16_t>(u);
    for (const TCaseRun& run : kUpperRuns) {
      for (std::uint32_t k = 0; k < run.count; ++k) {
        const std::uint32_t unit = run.first + k * run.stride;
        // The sum starts from the unit's own number, not from what the table holds, so a mapped
        // unit is not mapped a second time. Each run's results must stay within 16 bits, or the
        // cast would cut them.
        t[unit] = static_cast<char16_t>(static_cast<std::int32_t>(unit) + run.delta);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

// No range check is needed: a char16_t cannot exceed 0xFFFF, the table's last index.
char16_t UpperCaseUnit(char16_t unit) { return UpperTable()[unit]; }

// The result is as long as the text, since units are replaced one for one; a letter whose capital
// form takes two letters, such as 0x00DF, stays as it is.
std::u16string UpperCaseWide(std::u16string_view text) {
  const auto& table = UpperTable();
  std::u16string upper(text);
  for (char16_t& unit : upper) unit = table[unit];
  return upper;
}

// Returns exactly -1, 0 or 1. The table is fetched once, ahead of the loop, rather than for each
// unit.
int CompareMemberNames(std::u16string_view a, std::u16string_view b) {
  const auto& table = UpperTable();
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = table[a[i]], y = table[b[i]];
    // The first differing pair decides, by the number of the upper-case unit and not by any
    // language's alphabet.
    if (x != y) return x < y ? -1 : 1;
  }
  // One upper-case form begins the other, so the shorter goes first: "apple" before "apples". Past
  // this line both texts have the same length.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Equal upper-case forms: the greater exact text stands first.
  const int exact = a.compare(b);
  // The sign is turned round on purpose: for "apple" and "Apple" the exact comparison is positive
  // (0x61 against 0x41), which gives -1 and puts "apple" first. Only identical texts give 0.
  return exact == 0 ? 0 : (exact > 0 ? -1 : 1);
}

}  // namespace qv
