// The translation export: the collection's texts with their translations as a text file
// of numbered entries for a translator, read back by the translation import. Texts come
// in the text registry's order, in the translation registry's order, or as they occur in
// the elements (the whole collection, a subset file or a range of element numbers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registries/partner_text.h"

namespace qv {

class TDatabase;
class TRegistry;

enum TTranslationSorting : int { tsByOriginal = 0, tsByTranslation = 1, tsByOccurrence = 2 };
enum TTranslationElements : int { teWholeSystem = 0, teSubset = 1, teRange = 2 };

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
