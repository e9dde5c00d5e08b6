#include "registries/word_users.h"

#include "collection/database.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"
#include "registries/member_selections.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/registry_kinds.h"

namespace qv {

void CollectWordUsers(TDatabase& db, TRegistry& lexicon, std::int32_t word, const std::string& elementSubsetFile) {
  TRegistry* texts = db.GetRegistry(rkText);
  if (!texts) return;
  TStoreOperation operation;
  int k = 0;
  if (!texts->NextSubsetNo(k)) return;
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
