// Choosing the files of the open collection's registries: the folder each kind of
// registry file was last chosen from (kept in the collection's options, section "Path"
// of collection.ini), and the choices that start there and remember where they ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TDatabase;

// The kind's default folder; the collection's folder when the kind has none or it is
// empty. Without a trailing separator.
std::string DefaultPathForKind(TDatabase& db, std::uint8_t registryKind);
// Stores a non-empty folder as the kind's default folder; empty folders and kinds
// without a folder of their own are ignored.
void SetDefaultPathForKind(TDatabase& db, std::uint8_t registryKind, const std::string& folder);
// One file for a registry of the kind, starting in the path's folder (the kind's default
// folder when the path has none) with the path as the name shown; the folder of the
// chosen file becomes the kind's default. "" when cancelled.
std::string ChooseRegistryFile(TDatabase& db, const std::string& path, std::uint8_t registryKind, bool mustExist);
// A text file (the text kind, must exist).
std::string ChooseTextFile(TDatabase& db, const std::string& path);
// Several existing files of the kind into `list`; true when at least one was chosen.
bool GetMultiFiles(TDatabase& db, const std::string& startPath, std::uint8_t registryKind,
                   std::vector<std::string>* list);
// A subset file from the collection's "subsets" folder, made when missing.
std::string ChooseSubsetFile(TDatabase& db);
// A name for a new subset file, proposed "Noname.sub" in the collection's "subsets" folder
// (made when missing); a name typed without an extension gets ".sub". "" when cancelled.
std::string ChooseSubsetFileName(TDatabase& db);

}  // namespace qv
