/*
 * Keeps named templates as component-data records and holds the uses of the registry members they
 * refer to in step with what is stored. Storing runs from a component data through registering its
 * uses and SaveToBuffer to the member, whose slot then points at the record; loading goes back
 * from the slot. File work runs inside a TFilesBracket, and name searches need subset 0 selected
 * first by a TSubsetBracket. New uses are registered before old ones are released, so a member
 * that both versions refer to stays in use throughout.
 */
#include "registries/template_registry.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/registry_internal.h"
#include "registries/templates.h"

namespace qv {

using registry_detail::TFilesBracket;
using registry_detail::TSubsetBracket;

namespace {

TTemplateServices* gInstalledServices = nullptr;

// Slot data is wider than the 16-bit space figure that SaveToBuffer takes, so it is clamped
// instead of cut off: 70000 becomes 65535, where a plain cast would give 4464, and a negative
// value becomes 0.
std::uint16_t Allotment(std::int32_t slotData) {
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(slotData, 0, 0xFFFF));
}

// The template record at the position, loaded for element 0 (nothing for a position
// below 0).
std::unique_ptr<TComponentData> LoadTemplateData(TDatabase& collection, std::int32_t position) {
  auto data = std::make_unique<TComponentData>(collection);
  if (position >= 0) data->LoadComponentData(0, "", position);
  return data;
}

}  // namespace

TTemplateServices& TemplateServices() {
  static TTemplateServices defaults;
  return gInstalledServices ? *gInstalledServices : defaults;
}

TTemplateServices* InstallTemplateServices(TTemplateServices* services) {
  TTemplateServices* previous = gInstalledServices;
  gInstalledServices = services;
  return previous;
}

TTemplateRegistry::TTemplateRegistry() : TRegistry(rkTemplate, "template") {}

TTemplateRegistry::TTemplateRegistry(TDatabase& collection)
    : TRegistry(rkTemplate, "template"), collection_(&collection) {
  if (GetMemberCount() == 0 && !Rebuilding()) CreateStandardTemplates();
}

void TTemplateRegistry::ListTemplates(std::vector<std::string>& names, std::vector<std::int32_t>& members) {
  names.clear();
  members.clear();
  for (std::int32_t m = 1; m <= GetMemberCount(); ++m) {
    if (IsDeleted(m)) continue;
    std::int32_t k = m;
    names.push_back(WideToUtf8(GetMemberText(k)));
    members.push_back(m);
  }
}

std::int32_t TTemplateRegistry::MemberNamed(const std::string& name) {
  std::int32_t index = 0;
  return SearchSubset(name, index) ? GetSubsetMember(index) : 0;
}

std::int32_t TTemplateRegistry::TemplateNamed(const std::string& name) {
  TSubsetBracket mainIndex(*this, 0);
  return MemberNamed(name);
}

// AddTemplate stores a copy under element 0's type, so the standard format is set afterwards. The
// components are then disposed whether or not storing worked, because the layout builders append
// after the last component and the next layout has to start at number 1.
std::int32_t TTemplateRegistry::AddStandardTemplate(int number, TComponentData& data) {
  SetStandardLayout(data, number);
  const std::int32_t m = AddTemplate(StandardTemplateName(number), 0, false, data);
  if (m != 0) SetMemberFormat(m, kStandardTemplateFormat);
  data.DisposeComponents();
  return m;
}

void TTemplateRegistry::CreateStandardTemplates() {
  if (Rebuilding() || collection_ == nullptr || !HasFiles() || AccessMode() != amFull) return;
  TFilesBracket files(*this);
  TSubsetBracket mainIndex(*this, 0);
  // One component data serves every layout: only its components are cleared between
  // them, so a layout that leaves the element colour as it is inherits the previous one's.
  TComponentData data(*collection_);
  for (int number = 1; number <= kStandardTemplateCount; ++number) {
    if (MemberNamed(StandardTemplateName(number)) == 0) AddStandardTemplate(number, data);
  }
}

std::int32_t TTemplateRegistry::StandardTemplate(int number) {
  if (Rebuilding() || number < 1 || number > kStandardTemplateCount) return 0;
  TFilesBracket files(*this);
  TSubsetBracket mainIndex(*this, 0);
  const std::int32_t m = MemberNamed(StandardTemplateName(number));
  if (m != 0 || collection_ == nullptr) return m;
  TComponentData data(*collection_);
  return AddStandardTemplate(number, data);
}

std::int32_t TTemplateRegistry::AddTemplate(const std::string& name, std::int32_t element, bool keepMembers,
                                            TComponentData& data) {
  // A template's record is only reachable through its member's slot, which only full
  // access may set: below it nothing is stored.
  if (AccessMode() != amFull || !HasFiles()) return 0;
  TDatabase& collection = data.Collection();
  // Both variables live outside the try block so that the handler can tell whether uses were
  // registered and still has the copy to release them from.
  std::unique_ptr<TComponentData> copy;
  bool registered = false;
  try {
    TFilesBracket files(*this);
    TSubsetBracket mainIndex(*this, 0);
    copy = std::make_unique<TComponentData>(collection);
    Merge(*copy, data, true);
    if (!keepMembers) ClearMembers(*copy);
    RegisterUsers(*copy);
    registered = true;
    const auto type = static_cast<std::uint8_t>(collection.GetElementType(element));
    std::int32_t m = MemberNamed(name);
    if (m != 0) {
      TRegistryMember record = ReadMember(m);
      // The old data is read before its place may be overwritten; its uses are released
      // only once the new data is stored.
      const std::unique_ptr<TComponentData> old = LoadTemplateData(collection, record.Slot);
      std::int32_t position = record.Slot;
      std::uint16_t allotment = Allotment(record.SlotData);
      // Position and allotment go in as the current place and come back as the place used, which
      // may be another one; both are therefore written to the member below.
      if (!copy->SaveToBuffer(0, "", allotment, position)) throw std::runtime_error("The template was not stored");
      UnregisterUsers(*old);
      // Read again because storing and releasing uses ran since the first read; writing the
      // earlier copy back could undo changes made to the member meanwhile.
      record = ReadMember(m);
      record.Slot = position;
      record.SlotData = allotment;
      record.Format = type;
      WriteMember(m, record);
    } else {
      std::int32_t position = -1;
      std::uint16_t allotment = 0;
      if (!copy->SaveToBuffer(0, "", allotment, position)) throw std::runtime_error("The template was not stored");
      // The member is added once its record exists, so a failed save leaves no name without data.
      m = AddMemberWithSlot(name, position);
      if (m == 0) throw std::runtime_error("No member was added for the template");
      SetMemberFormat(m, type);
    }
    return m;
  } catch (const std::exception& e) {
    // The template holds nothing: the uses it was given go back.
    if (registered && copy) UnregisterUsers(*copy);
    ReportException("Cannot add template", &e);
    return 0;
  }
}

// Works on the caller's newData in place: its references are cleared, then refilled from oldData
// by the import, which pairs components by type. oldData has to be what the member holds now,
// since its uses are released here.
std::int32_t TTemplateRegistry::ReplaceTemplateData(std::int32_t m, TComponentData& newData, bool keepUnmatched,
                                                    TComponentData& oldData) {
  if (AccessMode() != amFull || !HasFiles()) return -1;
  if (CheckPosition(m)) return -1;
  bool moved = false;
  try {
    TFilesBracket files(*this);
    ClearMembers(newData);
    ImportTemplate(newData, oldData, keepUnmatched ? 4 : 3);
    newData.SetElementNumber(0);
    // Import modes 3 and 4 leave the target's parameters alone, so the element's own values would
    // otherwise end up in the template.
    TElementParameters parameters = newData.Parameters();
    parameters.Category = 0;
    parameters.Task = 0;
    parameters.Tasklist = 0;
    newData.SetParameters(parameters);
    RegisterUsers(newData);
    UnregisterUsers(oldData);
    // Set after both steps, so the handler reverses the exchange only when it was completed.
    moved = true;
    TRegistryMember record = ReadMember(m);
    std::int32_t position = record.Slot;
    std::uint16_t allotment = Allotment(record.SlotData);
    // The import has just marked the components without a counterpart; that working state is
    // cleared before the record is written.
    ClearExtractMarks(newData, false);
    if (!newData.SaveToBuffer(0, "", allotment, position)) throw std::runtime_error("The template was not stored");
    record = ReadMember(m);
    record.Slot = position;
    record.SlotData = allotment;
    WriteMember(m, record);
    return position;
  } catch (const std::exception& e) {
    // The member still holds the old data: its uses come back.
    if (moved) {
      RegisterUsers(oldData);
      UnregisterUsers(newData);
    }
    ReportException("Cannot overwrite template data", &e);
    return -1;
  }
}

void TTemplateRegistry::UnregisterTemplateAt(std::int32_t position) {
  if (collection_ == nullptr || position < 0) return;
  const std::unique_ptr<TComponentData> data = LoadTemplateData(*collection_, position);
  UnregisterUsers(*data);
  data->DisposeComponents();
}

void TTemplateRegistry::UnregisterTemplate(std::int32_t m) {
  if (CheckPosition(m)) return;
  try {
    TFilesBracket files(*this);
    const TRegistryMember record = ReadMember(m);
    // A deleted template released its uses when it was deleted.
    if (record.TextPos == 0) return;
    UnregisterTemplateAt(record.Slot);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Error unregistering template");
  }
}

void TTemplateRegistry::DeleteMember(std::int32_t n, bool ask) {
  if (AccessMode() != amFull) return;
  if (CheckPosition(n) || IsDeleted(n)) return;
  // Cancelling the question keeps the template and the elements as they are.
  const char how = ask ? ChooseTemplateElimination() : 'I';
  if (how == 0) return;
  // Runs while the template still exists, so the service can still read its name and data. The
  // answer 'I' imposes the template, and another nonzero answer detaches it.
  TemplateServices().EliminateTemplate(n, how == 'I');
  // Taken before the deletion, because the release afterwards needs the record's position and
  // should not depend on the deleted member for it.
  const std::int32_t position = GetFilespaceSlot(n);
  TRegistry::DeleteMember(n, ask);
  // The uses go only with the template: a deletion the user refused keeps them.
  if (IsDeleted(n)) UnregisterTemplateAt(position);
}

}  // namespace qv
