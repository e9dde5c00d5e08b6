/*
 * Adds a one-answer item to the collection, loads its components and registers them as a template;
 * the item is not removed here.
 */
#include "support/qa_templates.h"

#include "collection/database.h"
#include "exchange/qa_text.h"
#include "registries/component_data.h"
#include "registries/template_registry.h"

namespace qv::test {

std::int32_t AddQATemplate(TDatabase& db, const std::string& name) {
  TQAItemTexts sample;
  sample.question = "Q";
  sample.answers[0] = "A";
  sample.count = 1;
  const std::int32_t model = AddQAItem(db, 1, sample, TQAImportChoices{});
  auto* templates = dynamic_cast<TTemplateRegistry*>(db.GetRegistry(rkTemplate));
  // The item is added before this check, so a missing template registry returns 0 with the item
  // already in the collection.
  if (model == 0 || templates == nullptr) return 0;
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  if (!data.LoadElement(model)) return 0;
  return templates->AddTemplate(name, model, false, data);
}

}  // namespace qv::test
