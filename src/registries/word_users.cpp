#include "registries/word_users.h"

#include <algorithm>

#include "collection/database.h"
#include "foundation/reporting.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"
#include "registries/member_selections.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/registry_kinds.h"

namespace qv {

namespace {

// A subset number of the text registry that no one holds: a subset that is loaded
// belongs to whoever made it (a registry window keeps its selections loaded while other
// windows work with the main subset), so the number lies above the current subset and
// above every loaded one. False ("Last registry subset in use") when none is left.
bool FreeSubsetNo(const TRegistry& texts, int& k) {
  int last = texts.CurrentSubsetNo() > 5 ? 0 : texts.CurrentSubsetNo();
  for (int i = 1; i <= 5; ++i)
    if (texts.SubsetLoaded(i)) last = std::max(last, i);
  k = last;
  if (last >= 5) {
    ReportWarning("Last registry subset in use");
    return false;
  }
  k = last + 1;
  return true;
}

}  // namespace

void CollectWordUsers(TDatabase& db, TRegistry& lexicon, std::int32_t word, const std::string& elementSubsetFile) {
  TRegistry* texts = db.GetRegistry(rkText);
  if (!texts) return;
  TStoreOperation operation;
  int k = 0;
  if (!FreeSubsetNo(*texts, k)) return;
  {
    registry_detail::TScopedProgress progress("Browsing text users", TRegistry::MaxUsers());
    TQueue users;
    lexicon.GetNoOfUser(word, users, true);
    users.SaveToFile(texts->SubsetFileName(k));
  }
  // Loaded from the file just written, whatever the subset held before.
  texts->FreeSubset(k);
  texts->SetSubset(k);
  CollectUsersOfMembers(db, *texts, elementSubsetFile, "Lexicon");
  texts->SetSubset(0);
}

}  // namespace qv
