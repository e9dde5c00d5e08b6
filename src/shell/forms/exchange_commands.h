// The main menu's element text, XML and filter commands: Import > Text, Import >
// Learning process > Text file and XML file, Import > Q&A XML; Export > As text, Export >
// Learning process, Export > As XML; Import > Translation; Edit text > Apply filter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class TDatabase;
class TQueue;
class TRegistry;

// `chooseFile(folder, proposed, save)` picks a file ("" cancelled); `current` is the
// displayed element. Each import returns true when it changed the collection (the
// caller then reopens it, so that every window shows the new state).
using TChooseExchangeFile = std::function<std::string(const std::string&, const std::string&, bool)>;
bool RunElementTextImport(TDatabase& db, std::int32_t current, const TChooseExchangeFile& chooseFile);
bool RunLearningTextImport(TDatabase& db, const TChooseExchangeFile& chooseFile);
// The XML files are chosen in the collection's XML folder. `showElement` shows an element
// whose texts the user is asked to update.
bool RunXmlImport(TDatabase& db, std::int32_t current, bool learning, const TChooseExchangeFile& chooseFile,
                  const std::function<void(std::int32_t)>& showElement = {});
void RunElementTextExport(TDatabase& db, std::int32_t root, const TChooseExchangeFile& chooseFile);
void RunLearningExport(TDatabase& db, std::int32_t root, const TChooseExchangeFile& chooseFile);
void RunXmlExport(TDatabase& db, const TChooseExchangeFile& chooseFile);
// The listed elements as XML, the file proposed under the name.
void RunXmlExport(TDatabase& db, const TQueue& list, const std::string& name, const TChooseExchangeFile& chooseFile);
// The listed elements (with their ancestors) in the element text format, into a file of
// the collection's reports folder ("ExportBrowser" proposed), which is then opened.
void RunListTextExport(TDatabase& db, const TQueue& list, const TChooseExchangeFile& chooseFile);
// Edit text > Apply filter: a filter file from the program's "filters" folder applied to
// every element; true when a member text changed.
bool RunApplyFilter(TDatabase& db, const TChooseExchangeFile& chooseFile);
// A registry window's Apply filter: the chosen filter applied to every member of the
// registry's current subset (report "ApplyFilterReport"); true when a member changed.
bool RunApplyFilterToRegistry(TDatabase& db, TRegistry& registry, const TChooseExchangeFile& chooseFile);
// Import > Translation: a translation text into the collection's translation registry.
void RunTranslationImport(TDatabase& db, const TChooseExchangeFile& chooseFile);

}  // namespace qv
