/*
 * Each function loads one element into a TComponentData of its own and works on components
 * numbered from 1. The writer sets both texts, marks the data modified, saves it and then uses the
 * same question string as the title, so component 1 and the title agree. The renaming goes through
 * the text registry instead and touches no component data.
 */
#include "support/item_texts.h"

#include "collection/database.h"
#include "foundation/queue.h"
#include "foundation/cp1252.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry.h"

namespace qv::test {

void StoreItemTexts(TDatabase& db, std::int32_t n, unsigned seed) {
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  data.LoadElement(n);
  // An element with two or more components keeps them and only texts 1 and 2 are replaced; with
  // fewer, all are discarded and rebuilt.
  if (data.ComponentCount() < 2) {
    data.DisposeComponents();
    data.SetElementNumber(n);
    data.NewComponent(1, ctText);
    data.NewComponent(2, ctText);
    data.MakeAnswerComponent(2);
  }
  // Few distinct answers: many elements share a member, and an edit leaves one.
  const std::u16string question = u"question " + Cp1252ToWide(std::to_string(seed % 100000));
  // Seeds 3 and 40 both give "answer 3" but different questions, since 40 % 37 is 3.
  const std::u16string answer = u"answer " + Cp1252ToWide(std::to_string(seed % 37));
  SetComponentText(data, 1, question);
  SetComponentText(data, 2, answer);
  data.SetModified();
  data.Save(n);
  db.SetTitleText(n, question);
}

std::u16string ItemTexts(TDatabase& db, std::int32_t n) {
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  std::u16string texts;
  if (!data.LoadElement(n)) return texts;
  for (int i = 1; i <= data.ComponentCount(); ++i) texts += GetComponentText(data, i) + u"|";
  return texts;
}

std::vector<std::u16string> ComponentTexts(TDatabase& db, std::int32_t n) {
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  std::vector<std::u16string> texts;
  if (!data.LoadElement(n)) return texts;
  for (int i = 1; i <= data.ComponentCount(); ++i) texts.push_back(GetComponentText(data, i));
  return texts;
}

bool RenameOwnTitle(TDatabase& db, std::int32_t n, unsigned seed) {
  TRegistry* texts = db.GetRegistry(rkText);
  std::int32_t member = db.GetTitle(n);
  if (!texts || member <= 0) return false;
  TQueue users;
  texts->GetNoOfUser(member, users, false);
  if (users.Count() == 0) return false;
  for (int i = 1; i <= users.Count(); ++i)
    if (users.GetElement(i) != n) return false;
  return texts->RenameMember(member, "renamed " + std::to_string(seed % 1000), true) > 0;
}

}  // namespace qv::test
