// The renumbering lists of an import of element data from another collection (a
// collection text, pasted element data): old element numbers to new ones, old filespace
// slots to new ones, and the new slots whose HTML texts hold internal links. They exist
// only while such an import runs; when it ends, the collection rewrites the links of
// those HTML texts through them (TDatabase::RelinkImportedHtml).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/queue.h"

namespace qv {

struct TImportRenumbering {
  // Position = the element number in the source, value = the new element number.
  TQueue elements;
  // Position = the slot number in the source, value = the new slot.
  TQueue slots;
  // New slots whose HTML files hold internal links, in the order they came in.
  TQueue htmlSlots;
};

// The lists of the import in progress; nullptr while none runs.
TImportRenumbering* ImportRenumbering();

// Keeps a fresh set of lists for its lifetime (the set of an enclosing import comes back
// after it).
class TImportRenumberingScope {
 public:
  TImportRenumberingScope();
  ~TImportRenumberingScope();
  TImportRenumberingScope(const TImportRenumberingScope&) = delete;
  TImportRenumberingScope& operator=(const TImportRenumberingScope&) = delete;
  TImportRenumbering& Lists() { return *lists_; }

 private:
  std::unique_ptr<TImportRenumbering> lists_;
  TImportRenumbering* previous_ = nullptr;
};

// Notes that the object file at `path`, named after its slot in the source collection
// (e.g. ".../elements/1/123.htm"), came in as `member` of the registry of the kind: the
// slot map takes the member's slot at the old number, and an HTML text whose file holds
// internal links is listed for relinking. Nothing happens outside an import, for a file
// whose name is not a number, or for a member without a slot. A failure reports "Error
// renumbering slots and elements".
void NoteSlotRenumbering(std::uint8_t kind, std::int32_t member, const std::string& path);

}  // namespace qv
