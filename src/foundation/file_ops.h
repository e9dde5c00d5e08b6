// File operations: tests, reads, writes, copies, moves and deletions of single files,
// path arithmetic, the questions asked before a file is overwritten or deleted, whole
// text files, lines in four encodings, the program's own link files, and opening files
// through the desktop.
//
// Paths are Linux paths ('/' separates folders). Wildcards '*' and '?' are allowed in
// the last component of a search mask; they match names ignoring case, and a mask
// ending in ".*" also matches the name without any extension ("a.*" finds "a").
// Each search reads the folder's matching entries into a list and closes the folder
// before returning, so searches never overlap.
//
// Attributes: the program's attribute bits are derived from the file system:
// read-only = the owner may not write; hidden = the name starts with '.'; system = an
// entry that is neither a plain file nor a folder (device, socket, pipe); directory;
// archive = a plain file. There are no volume labels.
//
// Every routine reports its own failures and returns a neutral result; only MoveOneFile
// lets its EFCantMove out.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/desktop.h"

namespace qv {

// Attribute bits.
constexpr std::uint16_t faReadOnly = 1;
constexpr std::uint16_t faHidden = 2;
constexpr std::uint16_t faSysFile = 4;
constexpr std::uint16_t faVolumeID = 8;
constexpr std::uint16_t faDirectory = 16;
constexpr std::uint16_t faArchive = 32;
constexpr std::uint16_t faAnyFile = 63;

// Text encodings of DetectTextEncoding and ReadEncodedLine.
constexpr std::uint8_t teAnsi = 0;
constexpr std::uint8_t teUtf8 = 1;
constexpr std::uint8_t teUtf16LE = 2;
constexpr std::uint8_t teUtf16BE = 3;

// Drive kinds of DriveKind: the kind of the mounted file system holding a path.
constexpr std::uint8_t dkUnknown = 0;
constexpr std::uint8_t dkRemovable = 1;
constexpr std::uint8_t dkFixed = 2;
constexpr std::uint8_t dkRemote = 3;
constexpr std::uint8_t dkCDROM = 4;
constexpr std::uint8_t dkRamDisk = 5;

// Raised by MoveOneFile with "Cannot move file " + the source path.
class EFCantMove : public std::runtime_error {
 public:
  explicit EFCantMove(const std::string& source);
};

class TProgressBox;

// ---- Tests and file searches ---------------------------------------------------------

// True when a search with the file mask (wildcards allowed) finds a plain file.
bool FileFound(const std::string& path);
// Size of the first entry a search finds; 0 when nothing is found.
std::uint64_t FileSizeOf(const std::string& path);
// True when the attributes can be read and contain every given bit.
bool FileHasAttributes(const std::string& path, std::uint16_t attributes);
// The read-only bit; true also for a file whose attributes cannot be read (missing).
bool FileIsReadOnly(const std::string& path);
// "" for a missing file; "<n> elements" for a subset file (".sub"); else the byte size text.
std::string FileSizeText(const std::string& path);
// True when the file exists or can be created (the trial file is deleted again).
bool IsFileCreatable(const std::string& path);
// Number of plain files matching the mask; each one's folder + name goes to the list.
std::uint16_t CountFiles(const std::string& mask, std::vector<std::string>* list = nullptr);
// Number of folders matching the mask; each bare folder name goes to the list.
std::uint16_t CountDirectories(const std::string& mask, std::vector<std::string>* list = nullptr);
// Folder + name of the first plain file matching the mask; "" when none.
std::string FirstFileMatching(const std::string& mask);
// The path when FileFound; else the first file matching path + "*"; else the path.
std::string ExistingFileOrFirstMatch(const std::string& path);

// ---- Paths and drives -------------------------------------------------------------------

// A non-empty path not ending in '/' gets one.
std::string AddTrailingBackslash(const std::string& path);
// One final '/' removed.
std::string RemoveTrailingBackslash(const std::string& path);
// The extension of the last component without its dot; "" when none.
std::string ExtractExtension(const std::string& path);
// The path without the extension of its last component.
std::string RemoveExtension(const std::string& path);
// The bare name: no folder, no extension.
std::string FileNameWithoutExtension(const std::string& path);
// The folder holding the path: "/a/b/" and "/a/b" give "/a", "/a" gives "/", a bare
// name gives "".
std::string ParentDirectory(const std::string& path);
// True for paths that name a root or the current/upper folder: "", "/", ".", "..",
// "./..", " / " and the like. Callers refuse destructive work on them.
bool IsRootPath(const std::string& path);
// A relative path becomes the current folder + "/" + the path; an absolute one stays.
void ExpandRelativePath(std::string& path);
// The folder that holds a saved web page's pictures: the page without extension + "_files".
std::string HtmlFilesFolder(const std::string& path);
bool HtmlFilesFolderFound(const std::string& path);
// The collection folder of a file under its "elements" folder: the path cut before the
// first "/elements/" (found ignoring case); a path without it is returned whole.
std::string CollectionFolderOfElementFile(const std::string& path);
// The bare name read as a decimal number (0 when it is not one).
std::int32_t NumberFromFileName(const std::string& path);
// Makes a name usable as a file name: "" becomes "Noname"; each forbidden character
// (" / : < > \ | and control characters) becomes a random letter a..z; "." and ".."
// have their dots replaced the same way.
void ValidFileName(std::string& name);
// False for "", ".", "..", and names holding a forbidden character of ValidFileName.
bool IsValidFileName(const std::string& name);
// True for the extensions of documents the desktop opens in a viewer (HLP ZIP RAR INI
// LOG TXT HTM HTML BMP JPG JPEG WAV MP3 MPEG MPG).
bool IsDocumentExtension(const std::string& path);
// The program folder + "/bin/tips.txt".
std::string TipsFileName();
// The kind (dk...) of the mounted file system holding the path (or its nearest existing
// folder); dkUnknown for an empty path or when it cannot be told.
std::uint8_t DriveKind(const std::string& path);
bool IsCDROMDrive(const std::string& path);
// True when the file system holding the path can be used: a fixed one at once, the
// others when they report a size above 0.
bool DriveUsable(const std::string& path);
// True when the file system holding the path has at least `needed` bytes free; else
// reports the shortage.
bool EnoughDiskSpace(const std::string& path, std::int64_t needed);

// ---- Copying, moving, deleting -----------------------------------------------------------

// Copies the file; an existing empty source gives an empty target. A missing source is
// reported and leaves the target as it was. The target is written beside itself and
// renamed into place, so it is either the old or the complete new file.
bool CopyFileWithProgress(const std::string& source, const std::string& target, TProgressBox* box = nullptr);
bool CopyOneFile(const std::string& source, const std::string& target);
// The block copy: 300000-byte blocks; the target gets the source's time stamp. A target
// that is a folder receives the file under the source's name. With a box, from the
// second block on the box shows the running total and is polled for cancelling; a
// cancelled copy leaves the target as it was.
bool CopyFileBlocks(const std::string& source, const std::string& target, TProgressBox* box = nullptr);
// Renames the file; across file systems copies and deletes the source. Raises
// EFCantMove for a read-only source that cannot be renamed.
void MoveOneFile(const std::string& source, const std::string& target);
// Deletes the file at once; true when it was deleted.
bool RemoveFile(const std::string& path);
// Deletes every plain file matching the mask.
void DeleteMatchingFiles(const std::string& mask);
// Clears the read-only bit when set; false (with a warning) when that fails.
bool ClearReadOnly(const std::string& path);
// True for a missing or writable file; for a read-only one asks first.
bool ConfirmDeleteReadOnly(const std::string& path);
// True when the file is missing or the user agrees to overwrite it (with `second`).
bool ConfirmOverwrite(const std::string& path, const std::string& second = "");
// Opens the file for reading and locks it exclusively (no other open handle may lock
// it); the handle, or -1.
std::int32_t LockFileExclusive(const std::string& path);
void UnlockFileHandle(std::int32_t handle);

// ---- Text files -----------------------------------------------------------------------------

// The whole file as bytes; "" for a missing file.
std::string ReadTextFile(const std::string& path);
// Replaces the whole content of the file with the text (bytes as they are). The text
// is written to a temporary file in the same folder and renamed over the old file.
// False on failure (reported); the old file is then untouched.
bool WriteStringToTextFile(const std::string& path, const std::string& text);
// The plain text (UTF-8) of an HTML file's first 500,000 characters.
std::string ReadHtmlAsPlainText(const std::string& path);
// The same without any report, for callers that report in their own words: false with the
// failure's text in `failure`. The new file is forced to the disk before the rename, its
// folder after it; without `sync` the folder of a file outside the open collection is left
// to the system (a power loss then leaves the old file or the whole new one, never less).
bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string& failure, bool sync = true);

// Writes all `size` bytes at the offset of the open file, going on after interruptions;
// false (errno telling why) when the system refuses or writes nothing.
bool WriteAllAt(int fd, const void* data, std::size_t size, std::int64_t offset);
// Reads all `size` bytes from the offset of the open file, going on after interruptions;
// false (errno telling why, EIO for an end of the file met first) when they are not all
// there. Positional: threads may read one file this way at once.
bool ReadAllAt(int fd, void* data, std::size_t size, std::int64_t offset);
// Has the system read the open file only as it is asked, without read-ahead of its own,
// for a file the collection later changes a few bytes at a time in place: a read-ahead
// fills the system's cache with large pages, and a write of a few bytes then marks a
// whole large page for the disk (hundreds of kilobytes), where a small page costs 4 KB.
// A read of many bytes at once still comes from the disk in one go.
void ReadWithoutReadAhead(int fd);
// For a file read without read-ahead that a reader goes through in order: has the system
// read the bytes [offset, offset + length) into its cache in small pages, without waiting
// for them, so that the reader's own reads find them there, as the system's read-ahead
// would have them, without its large pages. A large file read from the disk this way
// comes as fast as with the system's read-ahead (its reads waited for one at a time come
// several times slower).
void ReadAheadInSmallPages(int fd, std::int64_t offset, std::int64_t length);
// Whole files are written this many bytes at a time: the system then keeps them in small
// pages (a larger write fills a larger page), for the same reason.
inline constexpr std::size_t kSmallPageWrite = 4096;
// Writes the lines with their block indent: two blanks more after each line beginning
// "Begin", two fewer before each line beginning "End". Lines end in CR LF.
void WriteIndentedBlocks(std::ostream& file, const std::vector<std::string>& lines);
// Compares ignoring case; on a difference reports it and returns true.
bool TokenMismatch(const std::string& read, const std::string& expected);
// te... of the file's byte-order mark; teAnsi when there is none.
std::uint8_t DetectTextEncoding(const std::string& path);
// Reads one line from an open (binary) stream in the encoding; `bytes` gets the bytes
// consumed. A line ends at CR LF, CR or LF. Byte/code 2 stands for a line break inside the line.
void ReadEncodedLine(std::istream& file, std::uint8_t encoding, std::int32_t& bytes, std::u16string& line);
// The first line of a link file (a name containing ".lnk", any case); "" for other names.
std::string ReadLinkedPath(const std::string& name);

// ---- Desktop ---------------------------------------------------------------------------------

// Show modes accepted for compatibility; the desktop decides how windows show.
constexpr int swShowNormal = 1;
constexpr int swRestore = 9;

// Asks the desktop to act on the file with the verb ("Open", "Edit", or "" for the
// file's default action). A code above 32 is success; smaller codes are the shell
// error codes of ReportShellError. Files that are not plain documents are opened only
// after a question; a program is run only after a question. With `parameters`, the file
// is a program to run with the parameters as its one argument (after the question).
int ShellExecuteFile(const std::string& file, const std::string& parameters, const std::string& folder,
                     const std::string& verb, int show);
int ShellOpenFile(const std::string& file);
int ShellEditFile(const std::string& file);
int ShellRunFile(const std::string& file);

// `name` under the folder `base` ('/' between them; `name` alone when `base` is empty).
std::string JoinPath(const std::string& base, const std::string& name);
// `relative` (components separated by '/') under `base`. A component that does not exist
// with its exact name is looked up ignoring the case of the letters a to z, so that
// collections copied from a disk that ignores case are found.
std::string ResolvePathCase(const std::string& base, const std::string& relative);
// The name of the first entry of `folder` ("" is the current folder), in the folder's own
// order, that equals `name` ignoring the case of the letters a to z ("." and ".." are no
// entries); "" when there is none or the folder cannot be read.
std::string FolderEntryIgnoringCase(const std::string& folder, const std::string& name);

// While one lives, the lookups of this thread that search a folder (the lookups ignoring
// case above, searches with wildcards) keep each folder's listing and read the folder
// again only once it changed (its size, times or identity differ from when it was read,
// or it changed in the same clock tick as the reading), so that an open or a close that
// looks for many missing files reads each folder once. Scopes nest; the listings go when
// the outermost ends.
class TFolderListingScope {
 public:
  TFolderListingScope();
  ~TFolderListingScope();
  TFolderListingScope(const TFolderListingScope&) = delete;
  TFolderListingScope& operator=(const TFolderListingScope&) = delete;
};

}  // namespace qv
