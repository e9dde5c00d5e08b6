#include "registries/word_users.h"

#include "foundation/queue.h"
#include "registries/registry.h"

namespace qv {

bool CollectWordUsers(TRegistry& lexicon, TRegistry& texts, std::int32_t word, TQueue& elements) {
  elements.Clear(false);
  TQueue textMembers;
  TQueue users;
  lexicon.GetNoOfUser(word, textMembers, false);
  for (int k = 1; k <= textMembers.Count(); ++k) {
    const std::int32_t text = textMembers.GetElement(k);
    if (text <= 0 || text > texts.GetMemberCount() || texts.IsDeleted(text)) continue;
    texts.GetNoOfUser(text, users, false);
    for (int u = 1; u <= users.Count(); ++u) elements.AddElement(users.GetElement(u), false);
  }
  return elements.Count() > 0;
}

}  // namespace qv
