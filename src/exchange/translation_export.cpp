// The translation export (see translation_export.h).
#include "exchange/translation_export.h"

#include <algorithm>
#include <fstream>

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

namespace qv {

namespace {

// The elements of a subset file: raw 32-bit numbers in file order.
std::vector<std::int32_t> SubsetElements(const std::string& file) {
  std::vector<std::int32_t> list;
  std::ifstream in(file, std::ios::binary);
  // The numbers are taken in the machine's byte order. A read that gets fewer than four bytes
  // fails, so a 10-byte file gives two numbers and its last two bytes are dropped; a file that
  // does not open gives an empty list.
  std::int32_t n = 0;
  while (in.read(reinterpret_cast<char*>(&n), sizeof n)) list.push_back(n);
  return list;
}

// The text members of the element's Text, Spell and Sound components, in order.
std::vector<std::int32_t> TextMembers(TComponentData& data) {
  std::vector<std::int32_t> members;
  for (int k = 1; k <= data.ComponentCount(); ++k) {
    const std::uint8_t type = data.GetComponentType(k);
    // A component's member number is passed on unchecked and may repeat; the caller skips those
    // not above 0.
    if (type == ctText || type == ctSpell || type == ctSound) members.push_back(data.GetTextMember(k));
  }
  return members;
}

void WalkRegistry(TRegistry& order, TRegistry& texts, std::string& out, int& counter, std::uint8_t selection) {
  order.SetSubset(0);
  const std::int32_t size = order.SubsetSize(0);
  for (std::int32_t i = 1; i <= size; ++i) {
    // The number found in `order` is used as it is in `texts`, so this works only where both
    // registries number a text and its translation alike. The 0 passed as the element says that
    // the entry comes from no element.
    const std::int32_t member = order.GetSubsetMember(i);
    if (member > 0 && member <= texts.GetMemberCount()) WriteTranslationEntry(out, texts, member, 0, counter, selection);
  }
}

}  // namespace

bool ExportTranslation(TDatabase& db, const TTranslationExportOptions& options, const std::string& file) {
  try {
    TRegistry* texts = db.GetRegistry(rkText);
    if (texts == nullptr) throw std::runtime_error("No text registry");
    // All entries gather in memory and reach the file in one step at the end, so a failure or an
    // early return before that leaves an existing file untouched.
    std::string out;
    int counter = 0;
    if (options.sorting == tsByOriginal) {
      WalkRegistry(*texts, *texts, out, counter, options.selection);
    } else if (options.sorting == tsByTranslation) {
      TRegistry* translations = db.GetRegistry(rkTranslation);
      // This order ignores `options.selection` and asks for translated texts. Without a
      // translation registry the walk is left out and an empty text is written.
      if (translations != nullptr) WalkRegistry(*translations, *texts, out, counter, tsTranslated);
    } else {
      std::uint8_t selection = options.selection;
      if (selection == tsUntranslated && options.context) selection = tsContext;
      std::vector<std::int32_t> elements;
      std::string caption = "Exporting system translations";
      const std::int32_t count = db.GetElementCount();
      if (options.elements == teSubset) {
        caption = "Exporting subset translations";
        if (!FileFound(options.subsetFile)) {
          ReportError("File not found: \r\n" + options.subsetFile);
          return false;
        }
        elements = SubsetElements(options.subsetFile);
      } else {
        double low = 1, high = count;
        if (options.elements == teRange) {
          caption = "Exporting range translations";
          if (!ParseRange(options.range, low, high, 1, count)) return false;
          // A range given backwards, such as 20 and 10, is turned round; the loop below would
          // otherwise add no element.
          if (low > high) std::swap(low, high);
        }
        for (std::int32_t e = static_cast<std::int32_t>(low); e <= static_cast<std::int32_t>(high); ++e)
          elements.push_back(e);
      }
      TProgressBox box;
      box.Start(caption, static_cast<std::int64_t>(elements.size()));
      const int every = options.elements == teWholeSystem ? 8 : options.elements == teRange ? 4 : 3;
      // Indexed by member number, which starts at 1, hence one place more than there are members.
      std::vector<bool> written(static_cast<std::size_t>(texts->GetMemberCount()) + 1, false);
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i % every == 0) box.ShowDone(static_cast<std::int64_t>(i));
        if (box.Break()) break;
        const std::int32_t e = elements[i];
        // Numbers from a subset file are raw and may name elements that no longer exist, so the
        // range is checked here for every source of the list.
        if (e < 1 || e > count || db.IsDeleted(e)) continue;
        data.DisposeComponents();
        if (!data.LoadElement(e)) continue;
        const std::vector<std::int32_t> members = TextMembers(data);
        // In context mode an element is left out when none of its texts lacks a translation, which
        // also covers an element with no texts. One untranslated text among three keeps the
        // element, and all three go on to the writer.
        if (selection == tsContext &&
            std::all_of(members.begin(), members.end(), [](std::int32_t m) { return m <= 0 || HasTranslation(m); }))
          continue;
        for (std::int32_t m : members) {
          if (m <= 0) continue;
          const bool seen = m < static_cast<std::int32_t>(written.size()) && written[static_cast<std::size_t>(m)];
          if (options.notDuplicated && seen) continue;
          // Marked before the entry is written, and whatever the selection makes of it, so with
          // `notDuplicated` each member is offered to the writer once, at its first element.
          if (m < static_cast<std::int32_t>(written.size())) written[static_cast<std::size_t>(m)] = true;
          WriteTranslationEntry(out, *texts, m, e, counter, selection);
        }
      }
      box.Finish();
    }
    std::string failure;
    // Thrown so that a failed write takes the same way out as the other errors: reported with the
    // file's name, result false.
    if (!ReplaceWholeFile(file, out, failure)) throw std::runtime_error(failure);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error exporting translation to " + file, &e);
    return false;
  }
}

}  // namespace qv
