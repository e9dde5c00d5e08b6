// The main menu's "Q&A text" commands: Import > Q&A text opens "Import Text", Export >
// Q&A text writes the collection's questions and answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace qv {

class TDatabase;
class TQueue;

// `chooseFile(folder, proposed, save)` picks a text file ("" cancelled); `current` is
// the displayed element.
using TChooseTextFile = std::function<std::string(const std::string&, const std::string&, bool)>;
// Clears the loaded filter and loads the one an export uses: the collection's default
// filter when the user keeps it (No forgets it), else a filter file chosen now, which
// becomes the collection's default. False when cancelled or not loaded.
bool PrepareExportFilter(const TChooseTextFile& chooseFile);
void RunQATextImport(TDatabase& db, std::int32_t current, const TChooseTextFile& chooseFile, QWidget* owner);
// Import > Q&A XML: an XML file chosen in the collection's XML folder, then "Import XML
// learning material" with its template choices; the number of elements added.
int RunQAXmlImport(TDatabase& db, std::int32_t current, const TChooseTextFile& chooseFile, QWidget* owner);
void RunQATextExport(TDatabase& db, const TChooseTextFile& chooseFile);
// The same for the listed elements; mode 0 the questions and answers, 1 all texts.
void RunQATextExport(TDatabase& db, const TQueue& list, std::uint8_t mode, const TChooseTextFile& chooseFile);

}  // namespace qv
