// Titles, comments and templates of elements, element types, and copies of component
// data: the collection's side of the three registry members every element record names
// (its title in the text registry, its comment in the comment registry, its template in
// the template registry). The operations are members of TDatabase (database.h, section
// "Titles, comments, templates and element types"); this header holds what goes with
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "collection/database.h"
// The element operations on templates are codes of the subset operations.
#include "collection/subset_processing.h"
#include "registries/template_registry.h"

namespace qv {

class TRegistry;

// The title of a deleted element.
inline constexpr char16_t kDeletedTitle[] = u".. (deleted) ..";

// Deleting a template member: the collection imposes it on, or detaches it from, the
// elements that use it. Installed while the collection is open.
class TCollectionTemplateServices final : public TTemplateServices {
 public:
  explicit TCollectionTemplateServices(TDatabase& db) : db_(db) {}
  void EliminateTemplate(std::int32_t member, bool impose) override { db_.ImposeOrDetachTemplate(member, impose); }

 private:
  TDatabase& db_;
};

// Opens a registry's files for a scope and closes them when this scope opened them; a
// missing registry is skipped.
class TRegistryFilesScope {
 public:
  explicit TRegistryFilesScope(TRegistry* registry);
  ~TRegistryFilesScope();
  TRegistryFilesScope(const TRegistryFilesScope&) = delete;
  TRegistryFilesScope& operator=(const TRegistryFilesScope&) = delete;

 private:
  TRegistry* registry_;
  bool opened_ = false;
};

// The title that a text gives a new element: its first line that is not blank, at most
// 200 characters, every letter kept; empty for a blank text.
std::u16string TitleFromText(std::u16string_view plain);

// Every range from `opener` to the next `closer` is cut out of the text; where a cut
// leaves two blanks side by side, one goes. True when anything was cut.
bool RemoveTaggedWideText(std::u16string& text, std::u16string_view opener, std::u16string_view closer);

}  // namespace qv
