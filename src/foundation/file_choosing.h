// Choosing files and folders by file kind: the kinds, their titles, filters and the
// extensions that map to them, and the routines through which the program asks the user
// for a file or a folder. The window that shows the choice (the program's file browser
// and the folder dialog) installs itself as the TFileChooser; until then every choice is
// cancelled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

using TFileKind = std::uint8_t;
constexpr TFileKind fkCollection = 0;
constexpr TFileKind fkText = 1;
constexpr TFileKind fkGraphic = 2;
constexpr TFileKind fkSound = 3;
constexpr TFileKind fkVideo = 4;
constexpr TFileKind fkSubset = 5;
constexpr TFileKind fkBinary = 6;
constexpr TFileKind fkTemplate = 7;

// "Quelvaron collection", "Text files", ...; "Unknown type" for any other value.
std::string FileKindTitle(TFileKind kind);
// The filter of the kind: a description and its masks separated by "|".
std::string FileFilterForKind(TFileKind kind);
// The kind of a file by its extension (compared in upper case); fkBinary for any other
// extension and for none.
TFileKind FileKindFromExtension(const std::string& path);
// The kind of file a registry of the kind keeps (text kinds fkText, images fkGraphic,
// sounds fkSound, videos fkVideo, any other fkBinary).
TFileKind FileKindForRegistry(std::uint8_t registryKind);
// A non-empty name with a dot gets its extension replaced by ".Kno"; one without a dot
// gets ".Kno" appended; an empty name stays empty.
void ForceCollectionExtension(std::string& name);

// What the file-choosing window is asked.
struct TFileRequest {
  std::string startFolder;
  std::string name;  // the name or mask first shown
  TFileKind kind = fkBinary;
  bool mustExist = true;
  bool multiple = false;
  std::string title{};  // the window's caption; empty: the kind's own
  // The caller's own filters in place of the kind's (and of "Any file"): pairs of
  // description and masks, all separated by "|" ("Schedule|*.txt|Reports|*.htm"); empty:
  // the kind's own.
  std::string filter{};
};

class TFileChooser {
 public:
  virtual ~TFileChooser() = default;
  // The chosen path ("" when cancelled); in multi-selection mode `list` gets the chosen
  // files.
  virtual std::string ChooseFile(const TFileRequest& request, std::vector<std::string>* list) { return ""; }
  // The folder dialog with the folder preselected; false when cancelled.
  virtual bool BrowseFolder(std::string& folder) { return false; }
};
// Installs the chooser (not owned; nullptr restores the one that cancels); the previous one.
TFileChooser* InstallFileChooser(TFileChooser* chooser);

// The browser for one or several files. Asked for several files without a list, reports
// "ResultList=nil at GetFileFromBrowser" and chooses one.
std::string GetFileFromBrowser(const std::string& startFolder, const std::string& name, TFileKind kind,
                               std::vector<std::string>* list, bool mustExist, bool multiple,
                               const std::string& title = "");
// One existing file; one name that need not exist (under the caption when one is given).
std::string ChooseExistingFile(const std::string& folder, const std::string& mask, TFileKind kind);
std::string ChooseFileName(const std::string& folder, const std::string& name, TFileKind kind,
                           const std::string& title = "");
// The choice the request describes (its own title and filter); "" when cancelled.
std::string ChooseRequestedFile(const TFileRequest& request);
// The name of a template file to write ("Noname.tpl" proposed), in the folder, which is
// made when it is missing.
std::string ChooseTemplateFileName(const std::string& folder);
// The file an export or a report writes: the proposed name (".txt" added when it holds no
// ".") in the folder, which need not exist yet. A missing folder is offered to be made
// ("Create folder?"). "" when cancelled.
std::string ChooseExportFile(const std::string& folder, const std::string& proposed);
// A file of the kind its proposed name or mask shows ("*.xml" a text file, "*.flt" a
// filter): one to write (`save`) or an existing one.
std::string ChooseFileLike(const std::string& folder, const std::string& name, bool save);
// A collection file in the folder (an existing one when `existing`), with ".Kno" forced.
std::string ChooseCollectionFile(const std::string& folder, const std::string& mask, bool existing);
// The file's time stamp as the date and time in the short form ("c"); "Unknown" when the
// file is not found.
std::string FileDateTimeText(const std::string& path);
// A missing folder is offered to be made ("Path does not exist. Create?"): No goes on at
// its parent, Cancel gives false. Then the folder dialog; true with the chosen folder.
bool ChooseFolder(std::string& folder);

}  // namespace qv
