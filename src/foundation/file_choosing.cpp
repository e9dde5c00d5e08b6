// Choosing files and folders by file kind.
#include "foundation/file_choosing.h"

#include <exception>

#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// Routes the program's requests for a file or folder to whichever chooser is installed, and falls
// back to a base-class object that cancels everything. The helpers that ask for a file settle its
// kind, name and flags, then reach the chooser through GetFileFromBrowser or ChooseRequestedFile;
// ChooseFolder calls it directly. A cancelled choice and a reported exception both come back as an
// empty path, so callers cannot tell them apart. The installed pointer is shared state, looked up
// anew at each request.
TFileChooser& CancellingChooser() {
  static TFileChooser chooser;
  return chooser;
}
// Not owned: a chooser must be uninstalled before it is destroyed, or the next request goes
// through a dangling pointer.
TFileChooser* installed = nullptr;
TFileChooser& Chooser() { return installed ? *installed : CancellingChooser(); }

}  // namespace

// Keep the returned pointer to put the earlier chooser back later; it is nullptr when none was
// installed.
TFileChooser* InstallFileChooser(TFileChooser* chooser) {
  TFileChooser* previous = installed;
  installed = chooser;
  return previous;
}

// TFileKind is a plain byte, not an enum, so the compiler does not point out a kind missing from
// this switch; such a value reaches the final return.
std::string FileKindTitle(TFileKind kind) {
  switch (kind) {
    case fkCollection: return "Quelvaron collection";
    case fkText: return "Text files";
    case fkGraphic: return "Graphic files";
    case fkSound: return "Sound files";
    case fkVideo: return "Video files";
    case fkSubset: return "Subset files";
    case fkBinary: return "Binary files";
    case fkTemplate: return "Select a template file";
  }
  return "Unknown type";
}

std::string FileFilterForKind(TFileKind kind) {
  switch (kind) {
    case fkCollection: return "Collection (*.kno)|*.kno";
    case fkText: return "Text files (*.txt; *.htm; *.html; *.xml; *.rtf)|*.txt;*.htm;*.html;*.xml;*.rtf";
    case fkGraphic:
      return "Graphic files (*.bmp; *.gif; *.jpg; *.jpeg; *.wmf; *.png)|*.bmp;*.gif;*.jpg;*.jpeg;*.wmf;*.png";
    case fkSound:
      return "Sound files (*.wav; *.mp3; *.wma; *.m3u; *.mid; *.rmi; *.ra)|*.wav;*.mp3;*.wma;*.m3u;*.mid;*.rmi;*.ra";
    case fkVideo: return "Video files (*.avi;*.mpg;*.mpeg;*.mov;*.wmv)|*.avi;*.mpg;*.mpeg;*.mov;*.wmv";
    case fkSubset: return "Subset files (*.sub)|*.sub";
    case fkBinary: return "Binary (*.exe; *.dll; *.hlp; *.*)|*.exe;*.dll;*.hlp;*.*";
    case fkTemplate: return "Template file (*.tpl)|*.tpl;*.TPL";
  }
  return "Any file (*.*)|*.*";
}

TFileKind FileKindFromExtension(const std::string& path) {
  const std::string ext = "." + UpperCase(ExtractExtension(path));
  // Each extension needs a dot on both sides, as the search includes both: "a.jpg" looks for
  // ".JPG.", while "a.jp" looks for ".JP." and does not match inside ".JPG.". Templates have no
  // row, so "x.tpl" gives fkBinary.
  static const struct {
    TFileKind kind;
    const char* extensions;
  } table[] = {
      {fkCollection, ".KNO."},
      {fkText, ".TXT.RTF.HTM.HTML.XML.SCR.FLT."},
      {fkGraphic, ".BMP.GIF.JPG.JPEG.WMF.PNG.TIF.PCX."},
      {fkSound, ".MID.RMI.MP3.RA.M3U.WAV.WMA."},
      {fkVideo, ".AVI.MPG.MPEG.MOV.WMV."},
      {fkSubset, ".SUB."},
  };
  if (ext == ".") return fkBinary;
  for (const auto& row : table)
    if (std::string(row.extensions).find(ext + ".") != std::string::npos) return row.kind;
  return fkBinary;
}

TFileKind FileKindForRegistry(std::uint8_t registryKind) {
  switch (registryKind) {
    case 1: case 3: case 7: case 11: case 12: case 13: case 14: return fkText;
    case 4: return fkGraphic;
    case 5: return fkSound;
    case 6: return fkVideo;
  }
  return fkBinary;
}

void ForceCollectionExtension(std::string& name) {
  // Keeps a cancelled choice empty; otherwise ChooseCollectionFile would return ".Kno" as if it
  // had been chosen.
  if (name.empty()) return;
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  // A dot counts only after the last slash: in "/data.v2/notes" the dot is at 5 and the slash at
  // 8, so the folder stays whole and the result is "/data.v2/notes.Kno".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  name += ".Kno";
}

std::string GetFileFromBrowser(const std::string& startFolder, const std::string& name, TFileKind kind,
                               std::vector<std::string>* list, bool mustExist, bool multiple,
                               const std::string& title) {
  try {
    if (multiple && list == nullptr) {
      ReportError("ResultList=nil at GetFileFromBrowser");
      multiple = false;
    }
    // The filter member is left empty here, which selects the kind's own filters.
    TFileRequest request{startFolder, name, kind, mustExist, multiple, title};
    // The inner handler reports the exception's details; the outer one catches whatever is not a
    // std::exception. Both end at the empty result.
    try {
      return Chooser().ChooseFile(request, multiple ? list : nullptr);
    } catch (const std::exception& e) {
      ReportException("File Browser error", &e);
    }
  } catch (...) {
    ReportError("Error at GetFileFromBrowser");
  }
  return "";
}

std::string ChooseFileLike(const std::string& folder, const std::string& name, bool save) {
  // Works on masks too: "*.xml" yields "XML" and so fkText, while "*.*" yields "*" and falls back
  // to fkBinary.
  const TFileKind kind = FileKindFromExtension(name);
  return save ? ChooseFileName(folder, name, kind) : ChooseExistingFile(folder, name, kind);
}

std::string ChooseExistingFile(const std::string& folder, const std::string& mask, TFileKind kind) {
  return GetFileFromBrowser(folder, mask, kind, nullptr, true, false);
}

std::string ChooseFileName(const std::string& folder, const std::string& name, TFileKind kind,
                           const std::string& title) {
  return GetFileFromBrowser(folder, name, kind, nullptr, false, false, title);
}

std::string ChooseExportFile(const std::string& folder, const std::string& proposed) {
  std::string name = proposed;
  if (name.find('.') == std::string::npos) name += ".txt";
  // Answering No does not end the export: the browser still opens with the missing folder.
  if (!folder.empty() && !DirectoryFound(folder) && AskYesNo("Create folder?\r\n" + folder) == idYes)
    CreateDirectoryPath(folder);
  return ChooseFileName(folder, name, fkText);
}

// Passes the request on whole, so a caller's own filter reaches the chooser; GetFileFromBrowser
// has no parameter for one.
std::string ChooseRequestedFile(const TFileRequest& request) {
  try {
    return Chooser().ChooseFile(request, nullptr);
  } catch (const std::exception& e) {
    ReportException("File Browser error", &e);
  }
  return "";
}

std::string ChooseTemplateFileName(const std::string& folder) {
  try {
    // The folder is made without a question, and an exception while making it ends the choice
    // before the browser opens.
    if (!DirectoryFound(folder)) CreateDirectoryPath(folder);
  } catch (const std::exception& e) {
    ReportException("File Browser error", &e);
    return "";
  }
  // Saved, a template is an item's look: its own filter says so.
  return ChooseRequestedFile(TFileRequest{folder, "Noname.tpl", fkTemplate, false, false, "Name for a template file",
                                          "Item Template (*.tpl)|*.tpl;*.TPL"});
}

std::string ChooseCollectionFile(const std::string& folder, const std::string& mask, bool existing) {
  std::string path = existing ? ChooseExistingFile(folder, mask, fkCollection) : ChooseFileName(folder, mask, fkCollection);
  ForceCollectionExtension(path);
  return path;
}

std::string FileDateTimeText(const std::string& path) {
  TDateTime stamp = 0;
  return FileDateTime(path, stamp) ? FormatDateTime("c", stamp) : std::string("Unknown");
}

bool ChooseFolder(std::string& folder) {
  try {
    // The search works on copies, so the caller's folder changes only when true is returned.
    std::string start = folder;
    while (!DirectoryFound(start)) {
      const int answer = AskYesNoCancel("Path does not exist. Create?\r\n" + start);
      if (answer == idYes) {
        CreateDirectoryPath(start);
        break;
      }
      if (answer != idNo) return false;
      const std::string parent = ParentDirectory(start);
      // Stops the climb where no parent is left: "/" is its own parent, and a relative name
      // without a slash has an empty one. From "/a/b", repeated No answers try "/a" and then "/".
      if (parent == start || parent.empty()) break;
      start = parent;
    }
    std::string chosen = start;
    if (!Chooser().BrowseFolder(chosen)) return false;
    if (!DirectoryFound(chosen)) return false;
    folder = chosen;
    return true;
  } catch (const std::exception& e) {
    ReportException("Error choosing folder", &e);
  }
  return false;
}

}  // namespace qv
