// The file browser's name box (file_browser_names.h).
#include "foundation/file_browser_names.h"

#include <algorithm>
#include <exception>

#include "foundation/code_filters.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

std::string WithSlash(const std::string& folder) { return folder.empty() || folder.back() == '/' ? folder : folder + "/"; }

std::string BareName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Tries the readings of the typed text in a fixed order, and the first that fits returns: parent
// folder, folder part, mask, existing folder or file, then a new file name. The outcome is filled
// on the way, so a later return also carries what earlier steps set.
TBrowserNameOutcome DecideBrowserName(const TBrowserNameRequest& request) {
  TBrowserNameOutcome out;
  try {
    const std::string& typed = request.typed;
    if (typed == "..") {
      out.action = TBrowserNameOutcome::kUp;
      return out;
    }
    std::string folder = request.folder;
    const std::size_t slash = typed.find_last_of('/');
    if (slash != std::string::npos) {
      std::string part = typed.substr(0, slash);
      // For "/x" the part before the slash is empty and means the root; without this line it could
      // not be told from a relative part. A relative part is joined to the current folder: "sub/x"
      // in "/data" gives "/data/sub".
      if (part.empty()) part = "/";
      if (part.front() != '/') part = WithSlash(folder) + part;
      if (!DriveUsable(part)) {
        ReportError("Drive cannot be used: " + part);
        return out;
      }
      if (!DirectoryFound(part)) {
        if (AskYesNo("Path does not exist\r\n" + part + "\r\n\r\nCreate?") != idYes || !CreateDirectoryPath(part))
          return out;
      }
      folder = part;
      // Set before the name is examined: if the name then leads nowhere, the browser still moves
      // to this folder.
      out.action = TBrowserNameOutcome::kFolder;
      out.folder = folder;
    }
    const std::string name = BareName(typed);
    if (name.find_first_of("*?") != std::string::npos) {
      out.action = TBrowserNameOutcome::kMask;
      out.folder = folder;
      out.mask = name;
      return out;
    }
    if (name.empty()) return out;
    const std::string candidate = WithSlash(folder) + name;
    out.result = candidate;
    const auto close = [&out](const std::string& path) {
      out.action = TBrowserNameOutcome::kClose;
      out.result = path;
      return out;
    };
    // Checked before the folder test, so for "birds" the file birds.kno wins over a folder named
    // birds. Both spellings are tried because file names may be case-sensitive.
    if (request.kind == fkCollection) {
      if (FileFound(candidate + ".kno")) return close(candidate + ".kno");
      if (FileFound(candidate + ".Kno")) return close(candidate + ".Kno");
    }
    if (DirectoryFound(candidate)) {
      out.action = TBrowserNameOutcome::kFolder;
      out.folder = candidate;
      return out;
    }
    if (request.multiple) {
      if (slash != std::string::npos) {
        // A path typed with its folder: the browser goes there and takes the file named.
        if (!FileFound(candidate)) {
          // The action stays kFolder from above, so the browser moves there without a file.
          out.result.clear();
          return out;
        }
        out.typedFile = candidate;
      }
      // Hands back the typed text itself, not the joined path; a text without a slash gets here
      // without a check that the file exists.
      return close(typed);
    }
    if (FileFound(candidate)) return close(candidate);
    // An extension holding * or ? is a pattern and cannot complete a name.
    if (!request.defaultExtension.empty() && request.defaultExtension.find_first_of("*?") == std::string::npos &&
        FileFound(candidate + "." + request.defaultExtension))
      return close(candidate + "." + request.defaultExtension);
    if (const std::string match = FindMatchingFileName(candidate + ".*"); !match.empty())
      return close(RemoveExtension(candidate) + "." + ExtractExtension(match));
    // Reached only when the name as typed matched nothing: "[photos]" in "/data" is then tried as
    // "/data/photos".
    if (name.find('[') != std::string::npos) {
      std::string plain = candidate;
      plain.erase(std::remove_if(plain.begin(), plain.end(), [](char c) { return c == '[' || c == ']'; }), plain.end());
      if (DirectoryFound(plain)) {
        out.action = TBrowserNameOutcome::kFolder;
        out.folder = plain;
        out.clearName = true;
        return out;
      }
    }
    if (request.mustExist) {
      // A folder change decided earlier survives the missing file; otherwise the browser stays
      // where it is.
      out.action = out.action == TBrowserNameOutcome::kFolder ? TBrowserNameOutcome::kFolder : TBrowserNameOutcome::kStay;
      out.result.clear();
      return out;
    }
    std::string path = candidate;
    // Only a name without an extension gets the default one: with "txt", "notes" becomes
    // "notes.txt" and "notes.md" stays.
    if (ExtractExtension(path).empty() && !request.defaultExtension.empty() &&
        request.defaultExtension.find_first_of("*?") == std::string::npos)
      path += "." + request.defaultExtension;
    if (IsFileCreatable(path)) return close(path);
    out.action = out.action == TBrowserNameOutcome::kFolder ? TBrowserNameOutcome::kFolder : TBrowserNameOutcome::kStay;
    out.result.clear();
  } catch (const std::exception& e) {
    ReportException("Error processing filename", &e);
    // Drops a half-filled outcome, so nothing decided before the exception is acted on.
    out = {};
  }
  return out;
}

std::string TooLargeToPreviewText(const std::string& path, std::uint64_t size, std::uint64_t limit) {
  return "Warning! File too large to preview!\r\nFile: " + path + "\r\nSize: " + FormatByteSize(size) +
         "\r\nPreview size limit: " + FormatByteSize(limit) + "\r\nPress F5 to preview\r\nPress F3 to open";
}

std::string BrowserFileStatus(const std::string& path, int width, int height) {
  if (!FileFound(path)) return "-";
  std::string text = " " + BareName(path) + ", " + FileDateTimeText(path) + ", " + FileSizeText(path);
  // A negative width or height leaves the picture size out; zero is still shown.
  if (width >= 0 && height >= 0) text += ", " + std::to_string(width) + "x" + std::to_string(height);
  return text;
}

}  // namespace qv
