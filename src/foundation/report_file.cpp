#include "foundation/report_file.h"

#include <cstdio>
#include <filesystem>

#include "foundation/current_path.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"

namespace qv {

namespace {

std::FILE* gFile = nullptr;
std::string gPath;
// Set while a line that could not be written is being reported, so that the report of
// the failure does not come back to the file that just failed.
bool gReportingFailure = false;

// Lines come as messages do (UTF-8, or the code page where a line is not UTF-8) and go
// into the file in UTF-8, so that one report never mixes the two.
bool WriteRaw(const std::string& line) {
  if (!gFile) return false;
  const std::string text = WideToUtf8(Utf8ToWide(line)) + "\r\n";
  return std::fwrite(text.data(), 1, text.size(), gFile) == text.size() && std::fflush(gFile) == 0;
}

}  // namespace

bool ReportMode() { return gFile != nullptr; }
std::string ReportFilePath() { return gPath; }

bool OpenReportFile(const std::string& name, bool offerToKeep) {
  if (ReportMode()) {
    ReportError("ReportToFile is true at OpenReportFile");
    return false;
  }
  const std::string folder = OpenCollectionFolder() + "/reports";
  // Without an open collection there is no reports folder to write to.
  if (OpenCollectionFolder().empty()) {
    ReportException("Cannot set up report file: " + folder);
    return false;
  }
  try {
    CreateDirectoryPath(folder);
    const std::string path = folder + "/" + name + ".txt";
    bool append = false;
    if (offerToKeep && std::filesystem::exists(path)) {
      const int answer = AskYesNoCancel("Delete the previous report?\r\nFile=" + path);
      if (answer == idCancel) return false;
      append = answer == idNo;
    }
    std::FILE* file = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (!file) {
      ReportException("Cannot set up report file: " + folder);
      return false;
    }
    gFile = file;
    gPath = path;
    if (append) WriteRaw(std::string(60, '='));
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot set up report file: " + folder, &e);
    return false;
  }
}

void WriteReportLine(const std::string& line) {
  if (gReportingFailure) {
    // The line is the report of a line that could not be written: show it.
    try {
      MessageBoxes().MsgDialogError(line);
    } catch (...) {
    }
    return;
  }
  if (ReportMode() && WriteRaw(line)) return;
  gReportingFailure = true;
  ReportError(line + "\r\n" + "Warning! Error not stored in report file");
  gReportingFailure = false;
}

void FlushReportFile() {
  if (!ReportMode()) return;
  const bool closed = std::fclose(gFile) == 0;
  gFile = std::fopen(gPath.c_str(), "ab");
  if (!closed || !gFile) {
    const std::string path = gPath;
    if (!gFile) gPath.clear();
    ReportException("Cannot set up report file: " + path);
  }
}

void CloseReportFile(bool openIt) {
  if (!ReportMode()) return;
  // Reports still waiting in posted window messages go into the file before it closes.
  SystemServices().WaitMilliseconds(0);
  if (!ReportMode()) return;
  WriteRaw(std::string(60, '_'));
  const bool closed = std::fclose(gFile) == 0;
  gFile = nullptr;
  const std::string path = gPath;
  gPath.clear();
  if (!closed) {
    ReportException("Cannot close report file");
    return;
  }
  if (openIt) ShellOpenFile(path);
}

bool OpenReportFromFolder(const std::string& folder) {
  const std::string file = ChooseExistingFile(folder, "*.txt", fkText);
  if (file.empty()) return false;
  ShellOpenFile(file);
  return true;
}

}  // namespace qv
