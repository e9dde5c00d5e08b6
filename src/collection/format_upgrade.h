// Collections of older formats. The header's format version (offset 12) tells which
// generation of the collection's files is current. The TDatabase operations are declared
// in database.h; these converters take the collection path without extension.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// info/hierarch.dat (33-byte nodes) becomes info/contents.dat (37-byte nodes, the last
// 8 bytes zero); the old file is deleted once the new one is complete. False after a
// reported failure (an empty or unreadable old file among them); the old file then stays.
bool ConvertHierarchFile(const std::string& collectionPath);
// info/iteminfo.dat (39-byte records) with info/optional.dat (24-byte records, its first
// 4 bytes the comment member) becomes info/elinfo.dat (47-byte records: postpones 0, the
// comment member, template 0); both old files go once the new one is complete.
bool ConvertItemInfoFile(const std::string& collectionPath);

// ---- Older registry and font files (base: the registry's folder and name, no extension) ----

// <base>.iti (18-byte members) becomes <base>.inf (26 bytes: the entry length in the
// text pool <base>.reg computed, the user list dropped for the lexicon, slot data 0).
void ConvertItiToInf(const std::string& base);
// The length of the pool entry at the 1-based position: its text's bytes up to the
// first zero byte plus 6 (the zero, the member number and the marker byte), or the
// count so far at the pool's end or after 255 bytes; 0 for position 0.
std::int32_t PoolEntryLength(const std::string& pool, std::int32_t position);
// <base>.inf becomes <base>.mem (30 bytes: not redirected); a failure is fatal.
void ConvertInfToMem(const std::string& base);
// info/fonts.dat (58-byte fonts) becomes registry/font.dat (59 bytes: character set 1).
void ConvertFontsFile(const std::string& collectionPath);

// The name of a collection format version ("Quelvaron 2006"); "Unknown" for a version no
// program made.
std::string CollectionVersionName(int version);
// Removes what an interrupted earlier upgrade left: where both generations of the tree,
// element or registry member files exist, the one the format version does not use.
void DeleteSupersededFiles(const std::string& collectionPath, int version);
// Copies the header file and the collection folder to target + ".Kno" and target; never
// over an existing collection. False (reported) when the copy failed.
bool CopyCollection(const std::string& knoPath, const std::string& target);

}  // namespace qv
