// The HTML export: a branch of the knowledge tree (or the whole collection) written as
// static, linked pages into the collection's "html" folder. The branch root's page is
// "index.htm"; every other element with children gets "<number>.htm"; a childless
// element is a block on its parent's page. Pages come in the built-in layout or are
// poured into a template, any HTML file whose tags (#Content#, #Pages#, #Element#,
// #Quelvaron#, #Author#, #Download#) mark where the collection's data goes. Every page
// is UTF-8 and says so in its head (a template's own character set is named UTF-8), so
// titles and texts keep every letter.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TDatabase;
class TIniFile;

// The export's settings, held for the whole program run and stored per collection in
// section "HTML" of collection.ini. Status: 0 Free, 1 Shareware, 2 Commercial.
struct THtmlExportSettings {
  std::string title;
  std::string author;
  std::string email;
  std::string website = "www.quelvaron.org";
  std::string address;
  bool useTemplate = false;
  std::string templateFile;
  std::string download;
  std::string infoUrl;
  std::string price;
  std::uint8_t status = 0;
};
THtmlExportSettings& HtmlExportSettings();

// Reads the settings from the collection's options file: the title defaults to the
// collection's name, the price to empty, the status to Free; a missing key keeps the
// value held in memory.
void LoadHtmlExportSettings(TDatabase& db);
void SaveHtmlExportSettings(TDatabase& db);

// The output folder of an export of the collection: its path followed by "/html".
std::string HtmlExportFolder(TDatabase& db);
// The output folder of the last export (empty before the first); single-element pages
// copy their images there.
const std::string& HtmlOutputFolder();
void SetHtmlOutputFolder(const std::string& folder);

// "http://" put before a non-empty address that does not hold it yet.
std::string WithHttpPrefix(const std::string& address);

// Runs the export of the branch rooted at `root` into the output folder set last (the
// collection's html folder when none was set): asks about a missing template, removes
// what an earlier export wrote there (the user's own files stay), writes every page with
// progress and cancel, warns about a
// template without #Content# or #Pages#, and opens index.htm with the desktop. False
// when the run was refused (the template question answered No).
bool RunHTMLExport(TDatabase& db, std::int32_t root);
// Opens an exported page in the desktop's browser (as a file:// address); when the
// desktop cannot, says why with the page's path.
void OpenHtmlPage(const std::string& page);

// Writes one element alone into `file` in the built-in layout: no navigation and no
// children. False when the file could not be made.
bool WriteSingleElementPage(TDatabase& db, std::int32_t element, const std::string& file);

}  // namespace qv
