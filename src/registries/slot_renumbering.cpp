// The renumbering lists of an import of element data.
#include "registries/slot_renumbering.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "foundation/reporting.h"
#include "registries/element_names.h"
#include "registries/registry.h"
#include "registries/registry_host.h"

namespace qv {

namespace {

TImportRenumbering*& Current() {
  static TImportRenumbering* lists = nullptr;
  return lists;
}

// The largest slot a filespace holds: a larger number names no slot, and the map never
// grows beyond it.
constexpr double kLargestSlot = 8379310;

}  // namespace

TImportRenumbering* ImportRenumbering() { return Current(); }

TImportRenumberingScope::TImportRenumberingScope()
    : lists_(std::make_unique<TImportRenumbering>()), previous_(Current()) {
  Current() = lists_.get();
}

TImportRenumberingScope::~TImportRenumberingScope() { Current() = previous_; }

void NoteSlotRenumbering(std::uint8_t kind, std::int32_t member, const std::string& path) {
  TImportRenumbering* lists = ImportRenumbering();
  if (!lists || member <= 0) return;
  try {
    // The file's name without folder and extension, as a number.
    const std::string name = std::filesystem::path(path).stem().string();
    std::size_t used = 0;
    double number = 0;
    try {
      number = std::stod(name, &used);
    } catch (const std::exception&) {
      return;
    }
    if (used != name.size() || !std::isfinite(number)) return;
    const double rounded = std::round(number);
    if (rounded < 1 || rounded > kLargestSlot) return;
    const int old = static_cast<int>(rounded);
    TRegistry* registry = RegistryHost().GetRegistry(static_cast<TRegistryKind>(kind));
    if (!registry) return;
    const std::int32_t slot = registry->GetFilespaceSlot(member);
    if (slot <= 0) return;
    lists->slots.SetElement(old, slot);
    if (kind == rkText && FileHasInternalLinks(path)) lists->htmlSlots.AddElement(slot, false);
  } catch (const std::exception& e) {
    ReportException("Error renumbering slots and elements", &e);
  }
}

}  // namespace qv
