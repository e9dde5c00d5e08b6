// The program's help pages. A page has a name ("main", "browser", ...) and comes from one
// of three places: a compiled help file "qvhelp.chm" in the program's bin folder (opened
// with the desktop's handler for it), the local HTML help in "<program folder>/help/help"
// (present when its "index.htm" exists; the program installs its own pages there), or
// the maker's on-line help. The help mode of the settings ([Help] "Mode": 0 compiled,
// 1 local HTML, 2 on-line, 3 automatic) chooses; the automatic mode prefers a local help
// that is recent enough.
#pragma once

#include <string>

#include "foundation/clock.h"

namespace qv {

// The name of the window property that holds a window's help context (a number 1..26;
// 0 or missing: the context of the window's owner). F1 opens the page of the nearest
// context from the focused control outwards.
inline constexpr const char* kHelpContextProperty = "helpContext";

std::string CompiledHelpPath();
// The folder of the local HTML help, with a trailing '/'.
std::string HtmlHelpFolder();
// Where the maker offers the help files for download.
std::string HelpDownloadAddress();

// The mode used for one page: the automatic mode (3) becomes 1 when the HTML help exists
// and is less than 300 days old, else 0 when the compiled help exists and is less than
// 200 days old (a recent compiled help wins), else 2. Ages in days; a negative age
// means the file is missing.
int HelpModeForPage(int mode, double chmAge, double htmlAge);

// OpenHelpTopic (declared with the reporting routines) opens a page: the questions
// about missing or old help files included; the help mode may change for the run.
// The help of the interface language: "<program folder>/translat/<language>.help/index.htm".
std::string LocalizedHelpIndex();
void OpenLocalizedHelp();

}  // namespace qv
