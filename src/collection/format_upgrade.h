// Collections of older formats. The header's format version (offset 12) tells which
// generation of the collection's files is current. The TDatabase operations are declared
// in database.h; these converters take the collection path without extension.
#pragma once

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

}  // namespace qv
