// The template registry (kind 10, "template"): named layouts of components that elements
// share. A template member keeps its component data as a record of compon.dat: the
// member's object slot holds the record's byte position and its slot data the space set
// aside for it (0 for a template added under a new name: the record's own length word is
// enough to read it). The member's format tells what the template was made from: 0 a
// topic, 1 an item, 2 a task, 3 a standard template.
//
// A template counts as a user of every registry member its components refer to, like an
// element, but without a user node (its user number is 0), so that those members stay
// while the template exists. An empty template registry gets the 13 standard templates.
//
// Template records are never freed in compon.dat: a replaced template that outgrows its
// place is appended and a deleted template leaves its record; the collection repair
// reclaims the space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registries/registry.h"

namespace qv {

class TComponentData;
class TDatabase;

// Template member formats.
constexpr std::uint8_t kTemplateFromTopic = 0;
constexpr std::uint8_t kTemplateFromItem = 1;
constexpr std::uint8_t kTemplateFromTask = 2;
constexpr std::uint8_t kStandardTemplateFormat = 3;

// What deleting a template asks of the collection: the elements that use the template
// lose it. The default does nothing (no element refers to a template).
class TTemplateServices {
 public:
  virtual ~TTemplateServices() = default;
  // Imposes the template on (impose) or detaches it from every element that uses it,
  // under a progress box "Imposing template: " or "Detaching template: " + its name.
  virtual void EliminateTemplate(std::int32_t member, bool impose) {}
};

TTemplateServices& TemplateServices();
// Installs `services` (not owned; nullptr restores the default); returns the previous.
TTemplateServices* InstallTemplateServices(TTemplateServices* services);

class TTemplateRegistry : public TRegistry {
 public:
  // A template registry over the collection's files; when it has no member yet (and is
  // not being rebuilt), the standard templates are created.
  explicit TTemplateRegistry(TDatabase& collection);
  // A template registry without a collection: its members are names only. It creates no
  // standard templates, and the operations that read or write template data do nothing.
  TTemplateRegistry();

  // The collection whose compon.dat holds the template records; nullptr without one.
  TDatabase* Collection() const { return collection_; }

  // Adds every standard template whose name is not in the registry, with format 3
  // (nothing while rebuilding, below full access or without a collection).
  void CreateStandardTemplates();
  // The member of standard template `number` (1 to 13), created when missing; 0 for
  // another number, while rebuilding, or when it cannot be created.
  std::int32_t StandardTemplate(int number);
  // Stores the data as the template of that name: a copy of it (with its member
  // references cleared unless `keepMembers`) whose members gain a use. An existing
  // member of the name keeps its number and gets the new data (the old data's uses are
  // released); otherwise a new member is added. The member's format becomes the type of
  // `element` (3 for element 0). The member; 0 on failure ("Cannot add template").
  std::int32_t AddTemplate(const std::string& name, std::int32_t element, bool keepMembers, TComponentData& data);
  // Rewrites template m's data from the data of an element shown with it: the new data's
  // member references are cleared and the template's old data applied to it (mode 4 with
  // `keepUnmatched`, else mode 3, which drops components the old data lacks); its
  // element, task, tasklist and category become 0; the uses move from the old data to
  // the new. The record's position; -1 on failure ("Cannot overwrite template data").
  // The names of the templates not deleted, with their members, in member order (the
  // registry's files open).
  void ListTemplates(std::vector<std::string>& names, std::vector<std::int32_t>& members);
  // The member of the name in the main subset; 0 when none (the registry's files open).
  std::int32_t TemplateNamed(const std::string& name);
  std::int32_t ReplaceTemplateData(std::int32_t m, TComponentData& newData, bool keepUnmatched,
                                   TComponentData& oldData);
  // Releases the uses that template m's components hold.
  void UnregisterTemplate(std::int32_t m);
  // The elements that use the template lose it first (with `ask` the user chooses to
  // impose or detach it; otherwise it is imposed); then the member is deleted, and its
  // components' uses are released once it is.
  void DeleteMember(std::int32_t n, bool ask) override;

 private:
  // Loads the template record at the position and releases the uses it holds.
  void UnregisterTemplateAt(std::int32_t position);
  // Builds standard template `number` and adds it with format 3; the member or 0.
  std::int32_t AddStandardTemplate(int number, TComponentData& data);
  // The member of the name in the current subset; 0 when none.
  std::int32_t MemberNamed(const std::string& name);

  TDatabase* collection_ = nullptr;
};

}  // namespace qv
