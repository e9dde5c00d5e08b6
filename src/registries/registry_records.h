// The records of a registry's files, byte for byte:
//   <base>.mem  one 30-byte TRegistryMember per member (member n at record n-1);
//   <base>.reg  the name pool: per named member its text, a zero byte, the member number
//               (32-bit little-endian) and a byte 1;
//   <base>.lst  the 8-byte user nodes of all members, chained per member;
//   <base>.ptr, <base>.su1 .. <base>.su5  raw 32-bit member numbers, no header.
// All little-endian and packed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The registries of a collection, by number.
enum TRegistryKind : std::uint8_t {
  rkNone = 0,
  rkText = 1,
  rkFont = 2,
  rkLexicon = 3,
  rkImage = 4,
  rkSound = 5,
  rkVideo = 6,
  rkScript = 7,
  rkStyle = 8,
  rkBinary = 9,
  rkTemplate = 10,
  rkTranslation = 11,
  rkPhoneticSource = 12,
  rkPhoneticTranscription = 13,
  rkComment = 14,
  rkOLE = 15,
  rkCategory = 16,
  rkTasklist = 17,
};

// "text", "font", ... "tasklist"; "none" for 0 and "wrong name" for any other value.
std::string RegistryKindName(int kind);

// Formats of the members of the text, comment and translation registries.
constexpr std::uint8_t mfAnsiText = 0;  // 8-bit text in the Windows code page
constexpr std::uint8_t mfRtf = 1;       // plain text in the pool, the document in <base>.rtf
constexpr std::uint8_t mfHtml = 2;      // plain text in the pool, the document in a filespace file
constexpr std::uint8_t mfUtf8Text = 3;  // UTF-8 text

// The redirection byte of a member record.
constexpr std::uint8_t rdNone = 0;
constexpr std::uint8_t rdMerged = 1;    // merged into another member
constexpr std::uint8_t rdRepaired = 2;  // recorded by the collection repair

// Users recorded per member: a node is written only while the use count stays below it.
constexpr std::int16_t kMaxUsers = 500;
// A user-list walk that passes this many nodes is taken for a cycle.
constexpr int kMaxUserNodes = 3 * kMaxUsers;

#pragma pack(push, 1)

// One member of a registry's .mem file.
struct TRegistryMember {
  std::int32_t UseCount;    // 0: uses recorded by adding and removing users
  std::uint8_t Format;      // 4: kind-specific format
  std::uint8_t Redirected;  // 5: rdNone, rdMerged, rdRepaired
  std::int32_t RedirectTo;  // 6: the member standing for this one while redirected
  std::int32_t TextPos;     // 10: 1-based position of the entry in .reg; 0 = deleted
  std::int32_t TextLen;     // 14: length of the entry: text length + 6
  std::int32_t FirstUser;   // 18: 1-based node of the newest user in .lst; 0 = none
  std::int32_t Slot;        // 22: object slot (filespace slot, RTF position, partner, ...)
  std::int32_t SlotData;    // 26: slot data (RTF length, template record length, ...)
};
static_assert(sizeof(TRegistryMember) == 30, "TRegistryMember is 30 bytes");

// A record a new member may take: no text, no redirection, and no user left. A member
// deleted while elements still use it keeps their references until the last one goes;
// given to a new text, they would show that text as theirs.
inline bool IsReusableMemberRecord(const TRegistryMember& record) {
  return record.TextPos == 0 && record.RedirectTo == 0 && record.UseCount <= 0 && record.FirstUser == 0;
}

// One user node of a registry's .lst file.
struct TUserNode {
  std::int32_t User;  // 0: an element, a text member (lexicon) or a partner member
  std::int32_t Next;  // 4: next node of the same member, 1-based; 0 ends the list
};
static_assert(sizeof(TUserNode) == 8, "TUserNode is 8 bytes");

#pragma pack(pop)

// All 30 bytes zero: an empty, deleted member.
inline void ClearMemberRecord(TRegistryMember& record) { record = TRegistryMember{}; }

// Bytes of a pool entry beyond its text: a zero byte, the member number, a byte 1.
constexpr std::int32_t kRegEntryOverhead = 6;

// The pool entry of a member: the text as given, a zero byte, the member number
// (little-endian) and a byte 1.
std::string BuildRegEntry(std::string_view text, std::int32_t member);

// What keeps the pool bytes `entry` (a text and the six bytes after it) from being the entry
// of `member`: "" when they may be, else why not: an entry that runs into the next one (its
// end inside the text), or one that does not end as that member's, or, with `utf8`, a text
// that is not UTF-8.
std::string RegEntryDamage(std::string_view entry, std::int32_t member, bool utf8);

// The text a pool entry may hold: the bytes 0, 1 and 26 become blanks, and blanks,
// carriage returns and line feeds at the end go.
std::string CleanRegText(std::string_view text);

}  // namespace qv
