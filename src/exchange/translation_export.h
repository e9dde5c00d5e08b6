// The translation export: the collection's texts with their translations as a text file
// of numbered entries for a translator, read back by the translation import. Texts come
// in the text registry's order, in the translation registry's order, or as they occur in
// the elements (the whole collection, a subset file or a range of element numbers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TDatabase;
class TRegistry;

// Text selection: 0 only translated texts, 1 only texts without a translation, 2 those
// with their context (every text of an element that has one), 3 all texts.
enum TTranslationSelection : std::uint8_t { tsTranslated = 0, tsUntranslated = 1, tsContext = 2, tsAll = 3 };
enum TTranslationSorting : int { tsByOriginal = 0, tsByTranslation = 1, tsByOccurrence = 2 };
enum TTranslationElements : int { teWholeSystem = 0, teSubset = 1, teRange = 2 };

// Writes one entry of the text member (element 0: an entry of the registry order) when
// the selection admits it; the counter counts the entries written.
void WriteTranslationEntry(std::string& out, TRegistry& texts, std::int32_t member, std::int32_t element,
                           int& counter, std::uint8_t selection);

struct TTranslationExportOptions {
  int sorting = tsByTranslation;
  int elements = teWholeSystem;
  std::string subsetFile;
  std::string range;  // "low-high"
  std::uint8_t selection = tsTranslated;
  bool notDuplicated = true;
  bool context = false;
};

// Writes the file; false (reported "Error exporting translation to ...") on failure. A
// cancelled walk keeps the entries written so far.
bool ExportTranslation(TDatabase& db, const TTranslationExportOptions& options, const std::string& file);

}  // namespace qv
