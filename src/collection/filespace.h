// The filespace: the store of the files that registry members own (HTML, RTF and plain
// texts, images, sounds, videos, scripts, binaries, embedded objects). Each stored object
// owns a numbered slot; its files are named after the slot (n.htm, n.jpg, n.lnk, n.par,
// n.del) and lie in a tree of numbered folders under the collection's `elements` folder,
// shaped so that no folder holds more than 10 slot files and 30 numbered subfolders:
//
//   slots 1 .. 10                 elements/n.ext
//   slots 11 .. 310               elements/a/n.ext
//   slots 311 .. 9,310            elements/a/b/n.ext
//   slots 9,311 .. 279,310        elements/a/b/c/n.ext
//   slots 279,311 .. 8,379,310    elements/a/b/c/d/n.ext      (a..d from 1 to 30)
//
// A collection may keep part of its files in a secondary storage folder with its own
// `elements` tree of the same shape. Slot numbers come from the header's slot counter and
// from the list of vacated slots in `info/emptyslots.dat`; the TDatabase operations of
// the filespace are declared in database.h and defined in filespace.cpp.
//
// Relative slot paths (FileSpacePath, FileSpaceRelativePath) are in the stored form that
// hyperlinks between filespace files use, with '\' between folders; full paths are file
// system paths. A slot file missing with its exact name is found under a name that
// differs only in the case of its letters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "collection/database.h"

namespace qv {

// Storage selectors of slot path lookups.
constexpr std::uint8_t stPrimary = 0;    // 1 means the same
constexpr std::uint8_t stSearch = 2;     // primary first, then secondary
constexpr std::uint8_t stSecondary = 3;

// Deepest folder level of the tree.
constexpr int kFileSpaceMaxLevel = 4;

// The capacity tables, indexed -1 to 4: the number of slots one folder level covers
// (0, 10, 300, 9,000, 270,000, 8,100,000) and their running sums from entry 0 (0, 10, 310,
// 9,310, 279,310, 8,379,310), the highest slot that needs no more than k folder levels.
std::int32_t LevelCapacity(int k);
std::int32_t LevelLimit(int k);
// The number of slots the tree can hold: 8,379,310.
std::int32_t FileSpaceCapacity();
// Fills the capacity tables (done once when the program starts).
void BuildFileSpaceLevels();

// The folder levels of a slot and the folder index (1 to 30) at each level; indices
// beyond the level count are 0.
struct TFileSpaceLevels {
  std::uint8_t levels = 0;
  std::array<std::uint8_t, kFileSpaceMaxLevel> index{};
};
// A slot beyond the capacity is reported ("Error generating filespace levels") and has
// no folder part.
TFileSpaceLevels GetFileSpaceLevels(std::int32_t n);

// The slot's path under the elements folder, without extension: each folder index and
// "\", then the slot number (slot 12345 gives "1\11\4\12345").
std::string FileSpacePath(std::int32_t n);
// The path of slot b as seen from the folder of slot a: one "../" per folder level of a,
// then FileSpacePath(b) (from 12345 to 5: "../../../5").
std::string FileSpaceRelativePath(std::int32_t a, std::int32_t b);

// The file that stands for the slot in the storage: the first file of the slot, in name
// order, with an extension other than "par"; when there is none, the slot's path with
// the extension "*".
std::string GetSlotFileName(TDatabase& db, std::int32_t slot, std::uint8_t storage);

// Takes a free slot for a file that already lies at it (in secondary storage): the slot
// counter is raised up to the slot, each number newly counted going on the empty-slot
// list (with a progress box open, "Allocating filespace: " and the count of the slot is
// shown every 200 numbers, and its cancel request stops with no slot taken), then the slot
// is taken off the list; the list and the header are written. False when the slot is not
// free or nothing was taken.
bool ClaimFreeSlot(TDatabase& db, std::int32_t slot);
// The storage root of a file lying at its slot's place (root + "/elements/" + the slot's
// path + an extension, the slot being the file's bare name): the root, "" for a file that
// lies elsewhere.
std::string StorageRootOf(const std::string& file);
// Makes the folder the collection's secondary storage and writes it into the options.
void SetSecondaryStorage(TDatabase& db, const std::string& folder);

// The collection folder + "/temp/" + name + ".tmp"; the temp folder is made when missing.
std::string TempFilePath(const TDatabase& db, const std::string& name);

// The size in bytes of the files the text, OLE, image, sound, video, script and binary
// registries keep in secondary storage, from their statistics; -1 when a registry's
// statistics failed or were cancelled.
std::int64_t SecondaryStorageSize(TDatabase& db);

}  // namespace qv
