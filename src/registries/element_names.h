// Element data in words and back: the names of element types, statuses and tri-states,
// the keywords of text formats, collection format versions, member format names, the
// classes of file extensions, the image of an element in tree and list views, and the
// internal hyperlinks that HTML texts use to point at elements, registry members and
// filespace files.
#pragma once

#include <cstdint>
#include <string>

#include "registries/registry_records.h"

namespace qv {

class TRegistry;

// Each fills `text` from its table; a value outside the table leaves it unchanged.
void ElementTypeName(std::uint8_t type, std::string& text);      // Topic Item Task Neutral
void ElementStatusName(std::uint8_t status, std::string& text);  // Pending Memorized Dismissed Deleted
void TriStateName(std::uint8_t value, std::string& text);        // - False True
// "ITEM" 1, "TOPIC" 0, "TASK" 2 (any case); anything else is an internal inconsistency
// ("Wrong element type: ") and gives 1.
std::uint8_t ElementTypeFromKeyword(const std::string& keyword);
// "PENDING" 0, "MEMORIZED" 1, "DISMISSED" 2, "DELETED" 3; anything else is reported
// ("Wrong element status: ") and gives 2.
std::uint8_t ElementStatusFromKeyword(const std::string& keyword);
// The name of a collection format version ("Unknown" from 16 up).
void CollectionVersionName(std::uint8_t version, std::string& text);
// The name of a member format of a registry kind ("-" where there is none).
void RegistryFormatName(std::uint8_t kind, std::uint8_t format, std::string& text);
// Text formats (TXT 3, RTF 1, HTM/HTML 2) and image formats (BMP 0, GIF 1, JPG/JPEG 2,
// WMF 4, PNG 5) of an extension, one leading dot dropped; 0 for anything else.
std::uint8_t FormatFromExtension(const std::string& extension);
// The registry kind that imports files of an extension (without the dot): text, image,
// sound, video, else binary.
TRegistryKind RegistryKindFromExtension(const std::string& extension);
// The image of an element in the tree and list views.
std::uint8_t ElementImageIndex(std::uint8_t type, std::uint8_t status);

// ---- Internal hyperlinks ---------------------------------------------------------------------------

// The keys of internal link targets; the value follows, closed by ")".
inline constexpr char kElementNoKey[] = "QuelvaronElementNo=(";
inline constexpr char kElementTitleKey[] = "QuelvaronElementTitle=(";
inline constexpr char kRegistryMemberKey[] = "QuelvaronRegistryMember=(";
inline constexpr char kSlotFileKey[] = "QuelvaronSlotFile=(";

// Where internal links lead: the element window installs its own.
class TInternalLinkTargets {
 public:
  virtual ~TInternalLinkTargets() = default;
  virtual void GoToElement(std::int32_t element) = 0;
  virtual void OpenRegistryMember(std::uint8_t kind, std::int32_t member) = 0;
  virtual void OpenSlotFile(std::int32_t slot) = 0;
};

// True when the link target holds one of the keys (anywhere: a base address may stand
// before it); each key found is acted on through `targets`. An element title is looked up
// in the text registry (nothing happens without one). A caller given true does not
// navigate.
bool ProcessInternalHyperlink(const std::string& target, TRegistry* texts, TInternalLinkTargets& targets);
// True when the HTML file holds an anchor whose address starts with the slot or the
// element-number key (letter case ignored).
bool FileHasInternalLinks(const std::string& path);

}  // namespace qv
