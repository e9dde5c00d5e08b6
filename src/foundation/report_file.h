// The report file: a text file in the open collection's `reports` folder that receives
// the messages of a long operation instead of message boxes. While it is open the
// program is in report mode.
#pragma once

#include <string>

namespace qv {

bool ReportMode();
// Path of the open report file ("" outside report mode).
std::string ReportFilePath();

// Opens reports/<name>.txt of the open collection and turns report mode on. With the
// offer and an existing report, asks whether to delete it (No appends, Cancel gives up).
bool OpenReportFile(const std::string& name, bool offerToKeep);
// Writes one line in report mode; otherwise shows it as an error so it is not lost.
void WriteReportLine(const std::string& line);
// Closes the report file and opens it again for appending, so that everything written
// so far is on disk. Nothing happens outside report mode.
void FlushReportFile();
// Writes the closing line, closes the file and leaves report mode; with `openIt` the
// report is then opened with the desktop's handler. Outside report mode nothing happens.
void CloseReportFile(bool openIt);
// Lets the user choose an existing "*.txt" report in the folder and opens the chosen one
// with the desktop's handler; false when nothing was chosen.
bool OpenReportFromFolder(const std::string& folder);

}  // namespace qv
