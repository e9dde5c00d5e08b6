// The files of registry members in the collection's filespace, and what a registry does
// with them as a whole: finding a member's file (with link files to files outside the
// collection and markers of dropped objects), writing, replacing and dropping it, the
// registry statistics with the secondary storage size, and the import of outside files
// into registries (with the binary registry's safe mark).
//
// A member's file is its slot's base path plus an extension fixed by kind and format:
// HTML text members "htm", images by format (gif, jpg, wmf, png, else bmp), sounds,
// videos and binaries whatever extension the slot's one file has, scripts "scr", styles
// "css", OLE objects none. Beside it a slot may hold <base>.par (a companion, not counted
// as a file), <base>_files (the folder of an HTML document's parts), <base>.lnk (a text
// file whose first line is the path of the outside file that stands for the object) and
// <base>.del (the object was dropped while the member still had users).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "registries/registry_records.h"

namespace qv {

class TDatabase;
class TRegistry;

// Status of a member file lookup.
constexpr int mfsFound = 0;    // the path names an existing file (or link target)
constexpr int mfsDeleted = 1;  // the member is deleted; the path is the .del marker path
constexpr int mfsMissing = 2;  // the path is where the file should be
constexpr int mfsNoFile = 3;   // member 0, or a kind or format without files
constexpr int mfsNoSlot = 4;   // the member has no slot

// Lookup modes: the primary filespace; the same for writing (the slot's folder is made);
// search (primary, its link, secondary, its link); the secondary filespace.
constexpr std::uint8_t fmPrimary = 0;
constexpr std::uint8_t fmWrite = 1;
constexpr std::uint8_t fmSearch = 2;
constexpr std::uint8_t fmSecondary = 3;

// The extension of the member files of a kind and format ("*": the slot's one file).
std::string MemberFileExtension(TRegistryKind kind, std::uint8_t format);

// The lookup on the member's own record (no redirection followed). With `clear`, a
// deleted member sets `member` to 0 and marks the displayed element modified.
int FindMemberFile(TDatabase& db, TRegistry& registry, std::int32_t& member, std::uint8_t mode, std::string& path,
                   bool clear);
// The lookup every caller uses: the redirection chain is followed (member becomes its
// final member) and a link file is resolved to its target (status 2 when the target is
// missing). Member 0 gives status 2 and an empty path.
int GetMemberFile(TDatabase& db, TRegistry& registry, std::int32_t& member, std::uint8_t mode, std::string& path,
                  bool clear);

// Saves the lines as a script member's file (one command per line, leading blanks
// removed, empty lines dropped). With `isNew`, a new member named "New " + the given
// member's short text (made unique after asking) with a slot of its own takes the
// script, and `member` becomes it. False when cancelled, for a deleted member
// ("Overwriting deleted script") and on a failure ("Cannot save the script").
bool SaveScript(TDatabase& db, TRegistry& registry, const std::vector<std::string>& lines, std::int32_t& member,
                bool isNew);

// Writes the member's <base>.lnk holding the target path.
bool CreateLinkFile(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& target);
// The member's file, found in search mode, is a link file.
bool IsLinkedMember(TDatabase& db, TRegistry& registry, std::int32_t member);
// The same asked of image, sound, video, script and binary members only.
bool IsExternalMember(TDatabase& db, TRegistry& registry, std::int32_t member);
// Creates the empty <base>.del (and the folders of the base path).
bool CreateDeletedMarker(TRegistry& registry, const std::string& basePath);

// Drops the member's object file (kinds with files; a text member that is not HTML only
// loses its slot): a read-only file and an HTML file with a "_files" folder are deleted
// only when the user agrees. The record's slot follows. False when refused.
bool DropMemberObject(TDatabase& db, TRegistry& registry, std::int32_t member, TRegistryMember& record);
// Removes the files of a slot: <base>.par, then, when one file at most matches <base>.*,
// that file and <base>_files. A use count of 0 or below frees the slot (slot becomes 0);
// a positive one keeps it with a .del marker. Two or more files are reported and kept.
void DeleteSlotFiles(TDatabase& db, TRegistry& registry, std::int32_t& slot, std::int32_t useCount);
// Puts another file into the member's slot (the present file deleted first); the
// member's format follows the file's extension (not in the binary registry).
bool ReplaceMemberFile(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& file);
// Writes the text as the whole content of the member's file.
bool WriteMemberFile(TDatabase& db, TRegistry& registry, const std::string& text, std::int32_t member);
// A new member with a newly allocated slot, named by the name made unique; 0 on failure.
std::int32_t AddMemberWithNewSlot(TDatabase& db, TRegistry& registry, const std::string& name);
// Warns about a file of 1 to 3 bytes and reports an empty one.
void CheckFileSize(TRegistry& registry, std::int32_t member, const std::string& path);
// The collection repair's check of one member's slot (`slot` in: the member's slot, out:
// the slot it is to have): a slot beyond the filespace is allocated anew or the filespace
// grows to it; a slot shared by several files gives the member a new slot, its file moved
// there; files are size-checked; a deleted member (while a repair runs) and a missing file
// lose the slot; what is found goes to the collection's problem report. Kinds without
// files, slot 0 and text members other than HTML are left alone.
void CheckMemberSlot(TDatabase& db, TRegistry& registry, std::int32_t member, std::int32_t& slot);

// ---- Statistics ------------------------------------------------------------------------------------

// The 92 counters of a registry's statistics, in their stored order.
struct TRegistryStatistics {
  std::array<std::uint32_t, 10> members{};           // by format index
  std::uint32_t textLength = 0;                      // all texts, in bytes
  std::array<std::uint32_t, 10> textLengths{};       // by format index
  std::array<std::uint32_t, 11> primaryFiles{};      // by format index
  std::array<std::uint32_t, 11> secondaryFiles{};    // by format index
  std::array<std::uint32_t, 11> linkTargets{};       // by format index
  std::uint32_t primarySize = 0;
  std::array<std::uint32_t, 11> primarySizes{};
  std::uint32_t secondarySize = 0;
  std::array<std::uint32_t, 11> secondarySizes{};
  std::uint32_t linkSize = 0;
  std::array<std::uint32_t, 11> linkSizes{};
  std::uint32_t primaryFoldersSize = 0;    // "_files" folders beside primary files and link targets
  std::uint32_t secondaryFoldersSize = 0;  // the same for secondary files
};
static_assert(sizeof(TRegistryStatistics) == 92 * 4, "92 counters");

// Counts the members, texts and files of the registry by format under a progress box;
// false when the user cancelled.
bool CollectStatistics(TDatabase& db, TRegistry& registry, TRegistryStatistics& statistics);
// The total size of the registry's secondary files; -1 when cancelled.
std::int64_t RegistrySecondaryFilesSize(TDatabase& db, TRegistry& registry);

// An OLE object is a file opened in its own program: asks "Open the object in its own
// program?" and opens it with the desktop's handler. What came of it; with kFailed the
// desktop's code is in `shellCode` (nothing is reported here: each caller says it its way).
enum class TOleOpening { kNoFile, kDeclined, kOpened, kFailed };
TOleOpening OpenOleObjectFile(const std::string& file, int* shellCode = nullptr);

// ---- Import of files ---------------------------------------------------------------------------------

// True when the file may be imported into this registry (text, image, sound, video,
// script, binary and OLE only; the file exists and is not empty). Remembers its folder
// as the kind's import folder.
bool CheckImportFile(TDatabase& db, TRegistry& registry, const std::string& file);
// Imports a chosen file (with `offerCompression` a BMP picture may become a JPEG first);
// the new or found member, 0 when nothing was imported.
std::int32_t ImportRegistryFile(TDatabase& db, TRegistry& registry, const std::string& file, const std::string& name,
                                bool offerCompression, bool copy, std::int32_t user);
// Chooses the way of import by kind and format (large text files need the user's
// consent) and registers the user; the member or 0.
std::int32_t AddObject(TDatabase& db, TRegistry& registry, const std::string& file, const std::string& name,
                       bool copy, std::int32_t user);
// The generic import of an object file: copied into a new slot (or a new empty slot
// without `copy`) under a unique name (the file's path when none is given).
std::int32_t ImportObject(TDatabase& db, TRegistry& registry, const std::string& file, const std::string& name,
                          bool copy);
// The member holding the whole text of a plain text file.
std::int32_t ImportTextFile(TRegistry& registry, const std::string& file);
// A member whose slot holds a link to the file instead of a copy.
std::int32_t LinkExternalFile(TDatabase& db, TRegistry& registry, const std::string& file);
// Takes over a file that lies in a filespace (the collection's secondary storage) at the
// slot its bare name numbers: a free slot is taken for it and the member whose text is the
// file's path holds it there; a file without a slot number, or at a slot in use, is copied
// in as a new member (and reported). The member, 0 when nothing was taken.
std::int32_t ImportStorageFile(TDatabase& db, TRegistry& registry, const std::string& path);
// Takes in a file the user chose for the registry: with `link` it is linked where it lies;
// otherwise it is imported (a bitmap picture may be compressed first) and the user is asked
// whether the file stays where it is, and may delete it (with a web page's picture folder).
// A file inside the collection's own folder is never offered for deletion. The member, 0
// when nothing was taken in.
std::int32_t ImportChosenRegistryFile(TDatabase& db, TRegistry& registry, const std::string& file, bool link);
// Asks for a file of the registry's kind, starting in the kind's import folder, and takes
// it in as above; 0 when the choice is cancelled.
std::int32_t ChooseAndImportRegistryFile(TDatabase& db, TRegistry& registry, bool link);
// True when a member imported from the same web address (" (source=http://...)" in the
// name) exists; it is returned in `member`.
bool FindWebSourceMember(TRegistry& registry, const std::string& name, std::int32_t& member);
// The import folder of the registry's kind, and remembering a file's folder as it.
std::string GetImportFolder(TDatabase& db, TRegistry& registry);
void RememberImportFolder(TDatabase& db, TRegistry& registry, const std::string& file);

// The binary registry's safe mark: format byte 44 safe, 88 not safe (0 counts as not safe).
constexpr std::uint8_t kSafeBinary = 44;
constexpr std::uint8_t kUnsafeBinary = 88;
void SetSafe(TRegistry& binaries, std::int32_t member, bool safe);
bool IsSafe(TRegistry& binaries, std::int32_t member);
// Runs the member's file with the desktop: at once when safe, else after the user
// agrees (which marks it safe).
void RunBinaryMember(TDatabase& db, TRegistry& binaries, std::int32_t member);

}  // namespace qv
