// The component part of the element text format: the element parameter lines, the
// "ComponentNo=" line and one block per component with every field of its record, the
// registry objects it uses carried by name and file. The same part alone is a template
// text file (*.TPL).
//
//   ElementColor=-1            AutoPlay=1            BackgroundImage=  BackgroundFile=
//   BackgroundStyle=Tile       Scaled=1              [TasklistName= TaskName= TaskValue= TaskTime=]
//   [CategoryName= CategoryRoot= CategoryHook=]      ReadPointComponent= ReadPointStart=
//   ReadPointLength=           ReadPointScrollTop=   Hyperlink=
//   ComponentNo=2
//   Begin Component #1
//     Type=Text
//     Cors=(10,10,300,200)
//     ...
//   End Component #1
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/string_lists.h"

namespace qv {

class TComponentData;
class TDatabase;

// The reverse of ReplaceLineBreaks(text, "\x02"): each character 2 becomes CR LF.
std::string OneLineToText(const std::string& line);

// The key (before the first "=", trimmed) and the value (after it, trailing CR, LF and
// blanks removed); a line without "=" is all key.
void SplitKeyValue(const std::string& line, std::string& key, std::string& value);
// True when the line (leading blanks aside) begins with the word: the marker lines of an
// element text ("End Element #", "Begin RepHist #"); a value holding the words is no marker.
bool LineOpens(const std::string& line, std::string_view word);

// "Tile", "Center", "TopLeft", "Stretch"; and back in upper case (anything else Tile).
std::string BackgroundStyleName(std::uint8_t code);
std::uint8_t ParseBackgroundStyle(const std::string& text);

// Appends the parameter lines, "ComponentNo=" and the component blocks. A failure
// reports "Cannot convert component data to text".
void ComponentsToList(TComponentData& data, TStringList& list);

// How a reader treats what it reads.
struct TComponentReadContext {
  // Keep the element's task, tasklist, category and change mark; ignore the task and
  // category lines (templates).
  bool keepTask = false;
  // Take object files where they lie (as the collection's secondary storage) instead of
  // copying them.
  bool inPlace = false;
  // Element numbers of the source to the new ones while a collection text import runs;
  // nullptr otherwise.
  const std::unordered_map<std::int32_t, std::int32_t>* elementMap = nullptr;
  // The block's "Source=" names this collection: element numbers are kept as they are.
  bool sameCollection = false;
  // Folders under which files named by the text may be read (the import file's folder,
  // the folder of the collection that wrote it); empty: any file.
  std::vector<std::string> fileRoots;
  // A reading that only checks the text: nothing is taken into the registries (no texts,
  // fonts, object files, tasks or categories), so that nothing of the collection changes.
  bool checkOnly = false;
};

// An element number of the text as this collection's: through the import's map, kept
// for a text of this collection, else 0.
std::int32_t MapHyperlink(const TComponentReadContext& context, std::int64_t number);

// Reads the component part from `lines`, starting at `pos` (which moves past what was
// read), into `data`, which must hold no components. Damaged lines are reported and
// skipped as the format's rules say; the components that read well are kept.
void LoadComponentsFromList(TComponentData& data, const std::vector<std::string>& lines, std::size_t& pos,
                            const TComponentReadContext& context);

// The first failure that reading the component part from `pos` on would report, found by
// reading it into a copy of its own with `checkOnly` and nothing shown; empty when the part
// reads whole. A command that replaces an element's components reads them so first: a
// damaged text then leaves the element as it was.
std::string ComponentListFault(TDatabase& db, const std::vector<std::string>& lines, std::size_t pos,
                               const TComponentReadContext& context);

// Template text files: the component part alone, indented. Saving reports "Cannot write
// components text to: " and the file on failure; loading reads the file's non-empty
// lines up to a line holding "End Element #" ("Error loading template from a text file"
// when it cannot be read) into `data` with the element's task kept.
bool SaveComponentsToTextFile(TComponentData& data, const std::string& file);
bool LoadComponentsFromTextFile(TComponentData& data, const std::string& file);
// The lines of a template file as LoadComponentsFromTextFile reads them, and the context it
// reads them in; false (nothing reported) when the file cannot be read.
bool ReadTemplateFileLines(const std::string& file, std::vector<std::string>& lines);
TComponentReadContext TemplateFileContext(TDatabase& db, const std::string& file);

}  // namespace qv
