// Member selections and the elements that use them.
#include "registries/member_selections.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/registry_kinds.h"
#include "foundation/store_journal.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TScopedProgress;

namespace {

// How a selection shows what it found: the count captioned "Found:" with the done count
// at each interval, or captioned "Found" at each find.
enum class TFoundDisplay { atInterval, atEachFind };

// The frame of the selections: the current subset walked in index order under a progress
// box, the done count shown and a cancel polled every `interval` members, a cancel
// keeping what was found; the result saved as subset k's file.
void Select(TRegistry& registry, int k, const std::string& caption, int interval, TFoundDisplay display,
            const std::function<bool(std::int32_t)>& qualifies) {
  const int current = registry.CurrentSubsetNo() <= 5 ? registry.CurrentSubsetNo() : 0;
  const std::int32_t size = registry.SubsetSize(current);
  TScopedProgress progress(caption, size);
  TQueue found;
  for (std::int32_t i = 1; i <= size; ++i) {
    if (i % interval == 0) {
      progress.Box().ShowDone(i);
      if (display == TFoundDisplay::atInterval) progress.Box().ShowCount("Found:", found.Count());
      if (progress.Box().Break()) break;
    }
    const std::int32_t m = registry.GetSubsetMember(i);
    if (m != 0 && qualifies(m)) {
      found.AddElement(m, true);
      if (display == TFoundDisplay::atEachFind) progress.Box().ShowCount("Found", found.Count());
    }
  }
  TStoreOperation operation;
  found.SaveToFile(registry.SubsetFileName(k));
}

}  // namespace

void SelectUntranslatedMembers(TRegistry& texts, int k) {
  TStoreOperation operation;
  try {
    Select(texts, k, "Selecting untranslated members", 3, TFoundDisplay::atInterval, [&](std::int32_t m) {
      std::int32_t member = m;
      return !texts.GetMemberShortText(member).empty() && GetTranslationText(m) == "???";
    });
    // The selection kept for reuse is this one: an empty one leaves none.
    const std::string file = texts.SubsetFileName(k);
    const std::string kept = RemoveExtension(file) + ".UNT";
    if (FileFound(file)) CopyOneFile(file, kept);
    else if (FileFound(kept)) RemoveFile(kept);
  } catch (const std::exception& e) {
    ReportException("Error selecting untranslated members", &e);
  }
}

void SelectFormatMembers(TRegistry& registry, int k, std::uint8_t format) {
  TStoreOperation operation;
  try {
    registry.FreeSubset(k);
    const std::string file = registry.SubsetFileName(k);
    if (FileFound(file)) RemoveFile(file);
    Select(registry, k, "Selecting format members", 500, TFoundDisplay::atInterval,
           [&](std::int32_t m) { return registry.GetMemberFormat(m) == format; });
  } catch (const std::exception& e) {
    ReportException("Error searching for format members", &e);
  }
}

void SelectMembersBySize(TDatabase& db, TRegistry& registry, std::uint32_t lowest, std::uint32_t highest, int k) {
  try {
    Select(registry, k, "Selecting member of the selected size", 50, TFoundDisplay::atEachFind, [&](std::int32_t m) {
      std::string path;
      std::int32_t member = m;
      std::uint64_t size = 0;
      if (GetMemberFile(db, registry, member, fmSearch, path, false) == mfsFound) {
        size = FileSizeOf(path);
      } else {
        member = m;
        size = registry.GetMemberText(member).size();
      }
      return lowest <= size && size <= highest;
    });
  } catch (const std::exception& e) {
    ReportException("Cannot proceed with selecting members by size", &e);
  }
}

void CollectUsersOfMembers(TDatabase& db, TRegistry& registry, const std::string& elementSubsetFile,
                           const std::string& description) {
  TStoreOperation operation;
  int k = 0;
  if (!registry.NextSubsetNo(k)) return;
  std::string temp;
  GetTempFolder(db, temp);
  const std::string browseAll = temp + "/BrowseAll.tmp";
  registry.FreeSubset(k);
  const int current = registry.CurrentSubsetNo() <= 5 ? registry.CurrentSubsetNo() : 0;
  const std::int32_t size = registry.SubsetSize(current);
  std::vector<bool> written(static_cast<std::size_t>(db.GetElementCount()) + 1, false);
  TQueue elements;
  TQueue crowded;
  bool overLimit = false;
  {
    std::unique_ptr<TScopedProgress> progress;
    if (size >= 301)
      progress = std::make_unique<TScopedProgress>("Collecting elements using members (" + description + ")", size);
    for (std::int32_t i = 1; i <= size; ++i) {
      if (progress && i % 100 == 0) {
        progress->Box().ShowDone(i);
        if (progress->Box().Break()) break;
      }
      const std::int32_t m = registry.GetSubsetMember(i);
      if (m == 0) continue;
      TQueue users;
      registry.GetNoOfUser(m, users, false);
      // A member used MaxUsers times or more has not every user in its list: it is set
      // aside whole rather than collected in part.
      if (users.Count() >= TRegistry::MaxUsers() || registry.GetReferenceCount(m) >= TRegistry::MaxUsers()) {
        crowded.AddElement(m, true);
        overLimit = true;
        continue;
      }
      for (int u = 1; u <= users.Count(); ++u) {
        const std::int32_t user = users.GetElement(u);
        if (user <= 0 || static_cast<std::size_t>(user) >= written.size() || written[static_cast<std::size_t>(user)])
          continue;
        written[static_cast<std::size_t>(user)] = true;
        elements.AddElement(user, true);
      }
    }
  }
  elements.SaveToFile(elementSubsetFile);
  crowded.SaveToFile(browseAll);
  if (overLimit) {
    ReportWarning("Some of members have more than " + Num(TRegistry::MaxUsers()) +
                  " users\r\nThese members are listed in the new registry subset");
    CopyOneFile(browseAll, registry.SubsetFileName(k));
  } else {
    registry.FreeSubset(k);
  }
  if (FileFound(browseAll)) RemoveFile(browseAll);
}

}  // namespace qv
