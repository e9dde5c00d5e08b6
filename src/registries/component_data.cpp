/*
 * Holds one element's components as byte records in numbered slots, with the element-wide
 * parameters beside them. A record field is reached by type: an offset function gives its place or
 * kNoField, and shared accessors then load it, store it or answer a neutral value. NewComponent
 * adds at the end and has ApplyDefaults fill the record; DisposeComponents frees from the last
 * back to the first. ChangeMember moves the element between a registry's user lists and then
 * stores the number, and SetFontMember does the same for the 16-bit HTML font. Record setters set
 * the modified flag, while slot flags, creation and disposal leave it alone.
 */
#include "registries/component_data.h"

#include <cstring>
#include <utility>
#include <exception>
#include <stdexcept>

#include "collection/collection_options.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/font_registry.h"
#include "registries/registry.h"
#include "registries/registry_host.h"

namespace qv {

namespace {

// Offset 0 is a valid place in a record, so the mark for a missing field has to be negative.
constexpr int kNoField = -1;

// What a component type needs besides its field offsets: a display name, the byte size of its
// record and the registry of its main member. For Sound the main member is the sound, not the
// caption.
struct TTypeInfo {
  const char* name;
  std::uint16_t size;
  TRegistryKind kind;
};

// Indexed directly by the type code, so the order must follow the codes from ctText up to ctOLE.
// Readers test type <= ctOLE first, because the placeholder code ctNone lies just past the last
// entry. The three shape types share one layout and name, as do the two line layouts and the
// Script and Binary layouts their size.
constexpr TTypeInfo kTypes[15] = {
    {"Text", sizeof(TTextComponent), rkText},       {"Spell", sizeof(TSpellComponent), rkText},
    {"Image", sizeof(TImageComponent), rkImage},    {"Sound", sizeof(TSoundComponent), rkSound},
    {"Video", sizeof(TVideoComponent), rkVideo},    {"Shape", sizeof(TShapeComponent), rkNone},
    {"Shape", sizeof(TShapeComponent), rkNone},     {"Shape", sizeof(TShapeComponent), rkNone},
    {"DownLine", sizeof(TLineComponent), rkNone},   {"UpLine", sizeof(TLineComponent), rkNone},
    {"Script", sizeof(TScriptComponent), rkScript}, {"Binary", sizeof(TScriptComponent), rkBinary},
    {"RTF", sizeof(TRtfComponent), rkText},         {"HTML", sizeof(THtmlComponent), rkText},
    {"OLE", sizeof(TOleComponent), rkOLE},
};

// Widens to long long first, so that a std::uint8_t type code reaches IntToStr as a number and not
// as a character.
std::string Num(long long value) { return IntToStr(value); }

// ---- Field offsets by type (kNoField for a type without the field) ------------------------

int ColorOffset(std::uint8_t type) {
  switch (type) {
    case ctText:
      return offsetof(TTextComponent, Color);
    case ctSpell:
      return offsetof(TSpellComponent, Color);
    case ctSound:
      return offsetof(TSoundComponent, Color);
    case ctEllipse:
    case ctRect:
    case ctRRect:
      return offsetof(TShapeComponent, Color);
    case ctDownLine:
    case ctUpLine:
      return offsetof(TLineComponent, Color);
    case ctScript:
    case ctBinary:
      return offsetof(TScriptComponent, Color);
    case ctRTF:
      return offsetof(TRtfComponent, Color);
    default:
      return kNoField;
  }
}

// The byte named Center holds a three-way code in the record's own order, not a yes or no.
// GetAlignment and SetAlignment translate it with SwapAlignmentCode.
int AlignmentOffset(std::uint8_t type) {
  switch (type) {
    case ctText:
      return offsetof(TTextComponent, Center);
    case ctSound:
      return offsetof(TSoundComponent, Center);
    default:
      return kNoField;
  }
}

int TransparentOffset(std::uint8_t type) {
  switch (type) {
    case ctText:
      return offsetof(TTextComponent, Transparent);
    case ctImage:
      return offsetof(TImageComponent, Transparent);
    case ctSound:
      return offsetof(TSoundComponent, Transparent);
    default:
      return kNoField;
  }
}

int ClickPlayOffset(std::uint8_t type) {
  switch (type) {
    case ctText:
      return offsetof(TTextComponent, ClickPlay);
    case ctImage:
      return offsetof(TImageComponent, ClickPlay);
    case ctEllipse:
    case ctRect:
    case ctRRect:
      return offsetof(TShapeComponent, ClickPlay);
    case ctRTF:
      return offsetof(TRtfComponent, ClickPlay);
    case ctOLE:
      return offsetof(TOleComponent, ClickPlay);
    default:
      return kNoField;
  }
}

int MctOffset(std::uint8_t type) {
  switch (type) {
    case ctText:
      return offsetof(TTextComponent, TestElement);
    case ctImage:
      return offsetof(TImageComponent, TestElement);
    case ctHTML:
      return offsetof(THtmlComponent, TestElement);
    case ctRTF:
      return offsetof(TRtfComponent, TestElement);
    case ctOLE:
      return offsetof(TOleComponent, TestElement);
    default:
      return kNoField;
  }
}

// One offset, taken from the Text layout, serves every type that has the field. The other layouts
// must therefore keep Hyperlink at the same place as TTextComponent; moving it in one of them
// would make this read or write another field.
int HyperlinkOffset(std::uint8_t type) {
  if (type > ctOLE || IsLineType(type) || type == ctScript || type == ctBinary) return kNoField;
  return offsetof(TTextComponent, Hyperlink);
}

int PanelOffset(std::uint8_t type) {
  switch (type) {
    case ctSound:
      return offsetof(TSoundComponent, Panel);
    case ctVideo:
      return offsetof(TVideoComponent, Panel);
    default:
      return kNoField;
  }
}

int ContinuousOffset(std::uint8_t type) {
  switch (type) {
    case ctSound:
      return offsetof(TSoundComponent, Continuous);
    case ctVideo:
      return offsetof(TVideoComponent, Continuous);
    default:
      return kNoField;
  }
}

// GetPlayRange and SetPlayRange also use the four bytes that follow this field as the end
// position, so in both layouts the end must stay directly behind StartPosition.
int StartPositionOffset(std::uint8_t type) {
  switch (type) {
    case ctSound:
      return offsetof(TSoundComponent, StartPosition);
    case ctVideo:
      return offsetof(TVideoComponent, StartPosition);
    default:
      return kNoField;
  }
}

int ReadOnlyOffset(std::uint8_t type) {
  switch (type) {
    case ctRTF:
      return offsetof(TRtfComponent, ReadOnly);
    case ctHTML:
      return offsetof(THtmlComponent, ReadOnly);
    default:
      return kNoField;
  }
}

}  // namespace

// Text, Spell, RTF and HTML share the offset taken from the Text layout, so their TextMember must
// stay aligned with it. Sound keeps its caption text at a place of its own, because its main
// member is the sound.
int TextMemberOffset(std::uint8_t type) {
  switch (type) {
    case ctText:
    case ctSpell:
    case ctRTF:
    case ctHTML:
      return offsetof(TTextComponent, TextMember);
    case ctSound:
      return offsetof(TSoundComponent, TextMember);
    default:
      return kNoField;
  }
}

// The 32-bit font members (the HTML one is 16-bit and handled apart).
int FontMemberOffset(std::uint8_t type) {
  switch (type) {
    case ctText:
      return offsetof(TTextComponent, FontMember);
    case ctSpell:
      return offsetof(TSpellComponent, FontMember);
    case ctSound:
      return offsetof(TSoundComponent, FontMember);
    default:
      return kNoField;
  }
}

namespace {

// The main member of the types whose object is not a text.
int ObjectMemberOffset(std::uint8_t type) {
  // Sound is the one type that has a field here and in TextMemberOffset and FontMemberOffset as
  // well, so its three members must be handled separately. Script and Binary use the same field
  // but different registries; the type decides which one the number belongs to.
  switch (type) {
    case ctImage:
      return offsetof(TImageComponent, ImageMember);
    case ctSound:
      return offsetof(TSoundComponent, SoundMember);
    case ctVideo:
      return offsetof(TVideoComponent, VideoMember);
    case ctOLE:
      return offsetof(TOleComponent, OleMember);
    case ctScript:
    case ctBinary:
      return offsetof(TScriptComponent, Member);
    default:
      return kNoField;
  }
}

// The offset counts bytes from the start of the record and T must have the exact width of the
// field: a 32-bit load of the 16-bit HTML font would take in the bytes behind it. Neither helper
// checks for a null record or for kNoField, so callers must.
template <class T>
T LoadAt(const std::uint8_t* record, int offset) {
  return LoadLE<T>(record + offset);
}

template <class T>
void StoreAt(std::uint8_t* record, int offset, T value) {
  StoreLE<T>(record + offset, value);
}

}  // namespace

const char* const kDisplayAtNames[8] = {"At editing",      "At dragging",  "At &browsing", "On first question",
                                        "On first answer", "On &question", "On &answer",   "After &grading"};

// ---- Types and kinds ---------------------------------------------------------------------------

void ComponentTypeName(std::uint8_t type, std::string& name) {
  // For a placeholder or an unknown code the caller's string keeps whatever it held, so it should
  // be set beforehand when that can happen.
  if (type <= ctOLE) name = kTypes[type].name;
}

// The comparison ignores case because the keyword is upper-cased first. PROGRAM and BINARY both
// give ctBinary, and an unknown word is reported and treated as ctText, so the caller still gets a
// usable type.
TComponentType ComponentTypeFromKeyword(const std::string& keyword) {
  static const struct {
    const char* keyword;
    TComponentType type;
  } kKeywords[] = {{"TEXT", ctText},         {"SPELL", ctSpell},     {"IMAGE", ctImage},   {"SOUND", ctSound},
                   {"VIDEO", ctVideo},       {"ELLIPSE", ctEllipse}, {"RECT", ctRect},     {"RRECT", ctRRect},
                   {"DOWNLINE", ctDownLine}, {"UPLINE", ctUpLine},   {"SCRIPT", ctScript}, {"PROGRAM", ctBinary},
                   {"BINARY", ctBinary},     {"RTF", ctRTF},         {"HTML", ctHTML},     {"OLE", ctOLE}};
  const std::string upper = UpperCase(keyword);
  for (const auto& entry : kKeywords)
    if (upper == entry.keyword) return entry.type;
  ReportBug("Unknown element type: " + keyword);
  return ctText;
}

// The size is 0 for a placeholder, which NewComponent takes as the sign to allocate no record.
std::uint16_t ComponentRecordSize(std::uint8_t type) { return type <= ctOLE ? kTypes[type].size : 0; }

TRegistryKind ComponentRegistryKind(std::uint8_t type) { return type <= ctOLE ? kTypes[type].kind : rkNone; }

// Not the inverse of ComponentRegistryKind: a Text component has the kind rkText, but rkText leads
// back to ctHTML here. Kinds with no component of their own, such as fonts and categories, give
// ctNone.
TComponentType ComponentTypeForKind(std::uint8_t kind) {
  switch (kind) {
    case rkText:
    case rkStyle:
      return ctHTML;
    case rkImage:
      return ctImage;
    case rkSound:
      return ctSound;
    case rkVideo:
      return ctVideo;
    case rkScript:
      return ctScript;
    case rkBinary:
      return ctBinary;
    case rkOLE:
      return ctOLE;
    default:
      return ctNone;
  }
}

// Tells which kinds GetComponentMember may read from a type. A Sound answers for three kinds, its
// sound, caption text and caption font. The base font and the stylesheet of an HTML component are
// not among the answers here; they are read with GetFontMember and GetStyleMember.
bool ComponentHoldsKind(std::uint8_t type, std::uint8_t kind) {
  switch (type) {
    case ctText:
    case ctSpell:
      return kind == rkText || kind == rkFont;
    case ctImage:
      return kind == rkImage;
    case ctSound:
      return kind == rkText || kind == rkFont || kind == rkSound;
    case ctVideo:
      return kind == rkVideo;
    case ctScript:
      return kind == rkScript;
    case ctBinary:
      return kind == rkBinary;
    case ctRTF:
    case ctHTML:
      return kind == rkText;
    case ctOLE:
      return kind == rkOLE;
    default:
      return false;
  }
}

// The match is exact, so the name must be given in lower case and with the single space of the two
// phonetic names. An unknown name gives rkNone without a report.
TRegistryKind RegistryKindFromName(const std::string& name) {
  static const struct {
    const char* name;
    TRegistryKind kind;
  } kNames[] = {{"text", rkText},
                {"image", rkImage},
                {"sound", rkSound},
                {"binary", rkBinary},
                {"video", rkVideo},
                {"script", rkScript},
                {"ole", rkOLE},
                {"font", rkFont},
                {"lexicon", rkLexicon},
                {"template", rkTemplate},
                {"translation", rkTranslation},
                {"phonetic source", rkPhoneticSource},
                {"phonetic transcription", rkPhoneticTranscription},
                {"category", rkCategory},
                {"tasklist", rkTasklist},
                {"style", rkStyle},
                {"comment", rkComment}};
  for (const auto& entry : kNames)
    if (name == entry.name) return entry.kind;
  return rkNone;
}

// Exchanges the codes 1 and 2 and turns every value other than these into 0. It is its own
// inverse, so the same call serves both directions: a control's 2 (centre) is stored as 1, and a
// stored 1 reads back as 2.
std::uint8_t SwapAlignmentCode(std::uint8_t code) {
  if (code == 1) return 2;
  if (code == 2) return 1;
  return 0;
}

// ---- Construction and slots ------------------------------------------------------------------

TComponentData::TComponentData(TDatabase& collection) : collection_(collection) { ResetParameters(true); }

TComponentData::~TComponentData() = default;

// Component numbers start at 1, the array at 0. The limit is kMaxComponents and not count_, so
// slots beyond the last component can be reached too; NewComponent needs that for the slot it is
// about to fill.
TComponentSlot* TComponentData::SlotAt(int n) {
  return n >= 1 && n <= kMaxComponents ? &slots_[static_cast<std::size_t>(n - 1)] : nullptr;
}

const TComponentSlot* TComponentData::SlotAt(int n) const {
  return n >= 1 && n <= kMaxComponents ? &slots_[static_cast<std::size_t>(n - 1)] : nullptr;
}

const TComponentSlot* TComponentData::GetSlot(int n) const { return SlotAt(n); }

// Two different cases give nullptr: a number outside the slots, which is reported, and a slot
// without a record (a placeholder or an unused slot), which is not. Callers have to test the
// result in both cases.
std::uint8_t* TComponentData::RecordOf(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  if (slot == nullptr) {
    ReportBug("Component number out of range: " + Num(n));
    return nullptr;
  }
  return slot->record.get();
}

// Goes by the record and not by the stored type: a slot whose record was freed still keeps its old
// type but answers ctNone here. Code that gets a type up to ctOLE from this can therefore rely on
// RecordOf being non-null.
std::uint8_t TComponentData::TypeOf(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr && slot->record ? slot->type : static_cast<std::uint8_t>(ctNone);
}

// Replaces the whole block, including its registry numbers, without moving the element in any user
// list. A caller that changes those numbers this way has to settle the uses itself.
void TComponentData::SetParameters(const TElementParameters& parameters) {
  parameters_ = parameters;
  SetModified();
}

// With `zero` the whole block is cleared before the defaults are set. Without it only the fields
// named below change, and all others keep their values. The modified flag is not touched, which
// lets the constructor use this on fresh data.
void TComponentData::ResetParameters(bool zero) {
  if (zero) parameters_ = TElementParameters{};
  parameters_.ElementColor = kComponentNoColor;
  parameters_.AutoPlay = 1;
  parameters_.Scaled = 1;
  parameters_.BackgroundImage = 0;
  parameters_.BackgroundStyle = 0;
  parameters_.ReadPointStart = 0;
  parameters_.ReadPointLength = 0;
  parameters_.ReadPointComponent = 0;
  parameters_.ReadPointScrollTop = 0;
  parameters_.Hyperlink = 0;
}

void TComponentData::SetAutoPlay(bool on) {
  parameters_.AutoPlay = on ? 1 : 0;
  SetModified();
}

void TComponentData::SetElementColor(std::int32_t color) {
  parameters_.ElementColor = color;
  SetModified();
}

// Components can only be added directly behind the last one: with 3 components, n must be 4. The
// record is allocated before the slot is changed, so a failed allocation leaves slot and count as
// they were. No user list changes, since the new record holds no members yet.
bool TComponentData::NewComponent(int n, std::uint8_t type) {
  // A full element is an expected refusal and gives false without a report; the failures below go
  // through the handler and are reported.
  if (count_ >= kMaxComponents) return false;
  try {
    TComponentSlot* slot = SlotAt(n);
    if (slot == nullptr || n != count_ + 1) throw std::out_of_range("Component #" + Num(n) + " out of range");
    // ctNone itself is allowed: it makes a placeholder, a counted slot without a record.
    if (type > ctNone) throw std::invalid_argument("Component type " + Num(type));
    const std::uint16_t size = ComponentRecordSize(type);
    std::unique_ptr<std::uint8_t[]> record;
    if (size > 0) {
      try {
        record = std::make_unique<std::uint8_t[]>(size);  // zeroed
      } catch (const std::exception& e) {
        ReportException("Error allocating component", &e);
        throw;
      }
    }
    *slot = TComponentSlot{};
    // The slot was reset as a whole just before, because DisposeComponent leaves the type, the
    // record size and several flags of an earlier component behind.
    slot->type = type;
    slot->record = std::move(record);
    slot->recordSize = size;
    // IsComponentVisible uses this as a bit number, so a new component is judged by bit 2 of its
    // display mask until SetDisplayState changes it.
    slot->displayState = 2;
    slot->sourceNumber = static_cast<std::uint8_t>(n);
    // Counted only once the slot is complete, so an exception thrown earlier never leaves a
    // half-filled component within the count.
    ++count_;
    ApplyDefaults(*slot);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error allocating new component", &e);
    return false;
  }
}

// Expects the zeroed record that NewComponent has just made and sets only what differs from zero
// or is worth stating. Fields not named for a type, among them its registry members, stay 0. A
// placeholder has no record and is left as it is.
void TComponentData::ApplyDefaults(TComponentSlot& slot) {
  std::uint8_t* r = slot.record.get();
  if (r == nullptr) return;
  // DisplayAt belongs to the head common to all record layouts, so it can be set before the type
  // is looked at.
  r[offsetof(TComponentHead, DisplayAt)] = kShownAlways;
  // The collection keeps the alignment last chosen in the codes of the window's controls
  // (0 left, 1 right, 2 centre); the record keeps 0 left, 1 centred, 2 right.
  const std::uint8_t textAlign = SwapAlignmentCode(CollectionOptions().textAlign);
  // The alignment has been translated to the record's order at this point: an option of 2 (centre)
  // became 1, an option of 1 (right) became 2. Only Text and Sound have the field.
  switch (slot.type) {
    case ctText:
      StoreAt<std::int32_t>(r, offsetof(TTextComponent, Color), kComponentNoColor);
      r[offsetof(TTextComponent, Transparent)] = 0;
      r[offsetof(TTextComponent, Center)] = textAlign;
      break;
    case ctSpell:
      StoreAt<std::int32_t>(r, offsetof(TSpellComponent, Color), kComponentNoColor);
      break;
    case ctImage:
      r[offsetof(TImageComponent, Stretch)] = kStretchProportional;
      break;
    case ctSound:
      r[offsetof(TSoundComponent, PlayAt)] = kPlayAtAnswer;
      StoreAt<std::int32_t>(r, offsetof(TSoundComponent, Color), kComponentNoColor);
      r[offsetof(TSoundComponent, Panel)] = kPanelSlider;
      r[offsetof(TSoundComponent, Reserved44)] = 0;
      r[offsetof(TSoundComponent, Reserved30)] = 1;
      r[offsetof(TSoundComponent, Center)] = textAlign;
      r[offsetof(TSoundComponent, Continuous)] = 0;
      break;
    case ctVideo:
      r[offsetof(TVideoComponent, Panel)] = kPanelSlider;
      r[offsetof(TVideoComponent, Reserved21)] = 1;
      r[offsetof(TVideoComponent, Continuous)] = 0;
      break;
    case ctEllipse:
    case ctRect:
    case ctRRect:
      StoreAt<std::int32_t>(r, offsetof(TShapeComponent, Color), kSystemButtonShadow);
      r[offsetof(TShapeComponent, Style)] = 0;
      break;
    case ctDownLine:
    case ctUpLine:
      StoreAt<std::int32_t>(r, offsetof(TLineComponent, Color), kSystemWindowText);
      r[offsetof(TLineComponent, Width)] = 4;
      r[offsetof(TLineComponent, Style)] = 0;
      break;
    case ctScript:
      StoreShortString(r + offsetof(TScriptComponent, PlayButtonText), kButtonTextLength, "&Play");
      StoreShortString(r + offsetof(TScriptComponent, StopButtonText), kButtonTextLength, "&Stop");
      break;
    // Binary uses the Script layout but gets only a start caption; the stop caption stays empty,
    // and GetStopButtonText answers for Script alone.
    case ctBinary:
      StoreShortString(r + offsetof(TScriptComponent, PlayButtonText), kButtonTextLength, "&Run");
      break;
    case ctRTF:
      StoreAt<std::int32_t>(r, offsetof(TRtfComponent, Color), kComponentNoColor);
      break;
    case ctHTML:
      r[offsetof(THtmlComponent, ReadOnly)] = 0;
      r[offsetof(THtmlComponent, FullHtml)] = 1;
      StoreAt<std::uint16_t>(r, offsetof(THtmlComponent, FontMember), 0);
      StoreAt<std::int32_t>(r, offsetof(THtmlComponent, StyleMember), 0);
      break;
    default:
      break;
  }
}

// Frees memory only: no registry user is removed and the modified flag is not set. The count falls
// by one whichever number is given, and later components are not moved, so a caller that disposes
// one in the middle must close the gap itself.
void TComponentData::DisposeComponent(int n) {
  TComponentSlot* slot = SlotAt(n);
  try {
    if (slot == nullptr || n > count_) throw std::out_of_range("No component #" + Num(n));
    // A placeholder (type 15) never had a record: there is nothing to free. Any other
    // slot without one was disposed before.
    if (!slot->record && slot->type != ctNone) FatalError("Error disposing of component #" + Num(n) + " buffer memory");
    --count_;
    slot->record.reset();
    slot->hasDisplayControl = 0;
    slot->hasEditor = 0;
  } catch (const std::exception& e) {
    ReportException("Cannot dispose component #" + Num(n) + " of element #" + Num(element_), &e);
    // The record is dropped after a failure too, but the count is not lowered here.
    if (slot != nullptr) slot->record.reset();
  }
}

void TComponentData::DisposeComponents() {
  // The order matters, because each call lowers count_ and refuses numbers above it. With 3
  // components, going upwards would free 1 and 2, leave a count of 1 and then refuse 3; going
  // down, n equals the count at every step.
  for (int n = count_; n >= 1; --n) DisposeComponent(n);
  // Makes the data empty even when a disposal above failed before it had lowered the count.
  count_ = 0;
}

// Unlike TypeOf this reads the stored type without looking at the record.
std::uint8_t TComponentData::GetComponentType(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  if (slot == nullptr) {
    ReportError("Error testing component type");
    return 0;
  }
  // The test against count_ is needed because a disposed slot keeps its last type, which would
  // otherwise show up as a component that no longer exists.
  return n <= count_ ? slot->type : static_cast<std::uint8_t>(ctNone);
}

std::uint8_t* TComponentData::GetComponentRecord(int n) { return RecordOf(n); }

const std::uint8_t* TComponentData::GetComponentRecord(int n) const { return RecordOf(n); }

std::uint16_t TComponentData::GetRecordSize(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr && slot->record ? slot->recordSize : 0;
}

// ---- Record fields -------------------------------------------------------------------------

namespace {

// Getters and setters of one byte-sized or 32-bit field found through an offset table.
template <class T>
T GetField(const std::uint8_t* record, std::uint8_t type, int (*offset)(std::uint8_t), T neutral) {
  // The neutral value stands for a missing record as well as for a type without the field, so a
  // caller cannot tell either case from a stored value that happens to be equal.
  if (record == nullptr) return neutral;
  const int at = offset(type);
  return at == kNoField ? neutral : LoadAt<T>(record, at);
}

// The result says that the type has the field and the value was written, not that it differs from
// the old one. The setters built on it therefore set the modified flag even when the same value is
// stored again.
template <class T>
bool SetField(std::uint8_t* record, std::uint8_t type, int (*offset)(std::uint8_t), T value) {
  if (record == nullptr) return false;
  const int at = offset(type);
  if (at == kNoField) return false;
  StoreAt<T>(record, at, value);
  return true;
}

int DisplayAtOffset(std::uint8_t type) {
  return type <= ctOLE ? static_cast<int>(offsetof(TComponentHead, DisplayAt)) : kNoField;
}
int PlayAtOffset(std::uint8_t type) {
  return type == ctSound ? static_cast<int>(offsetof(TSoundComponent, PlayAt)) : kNoField;
}
int CaseSensitiveOffset(std::uint8_t type) {
  return type == ctSpell ? static_cast<int>(offsetof(TSpellComponent, CaseSensitive)) : kNoField;
}
int StretchOffset(std::uint8_t type) {
  return type == ctImage ? static_cast<int>(offsetof(TImageComponent, Stretch)) : kNoField;
}
int LineWidthOffset(std::uint8_t type) {
  return IsLineType(type) ? static_cast<int>(offsetof(TLineComponent, Width)) : kNoField;
}
int LineStyleOffset(std::uint8_t type) {
  return IsLineType(type) ? static_cast<int>(offsetof(TLineComponent, Style)) : kNoField;
}
int ShapeStyleOffset(std::uint8_t type) {
  return IsShapeType(type) ? static_cast<int>(offsetof(TShapeComponent, Style)) : kNoField;
}
int FullHtmlOffset(std::uint8_t type) {
  return type == ctHTML ? static_cast<int>(offsetof(THtmlComponent, FullHtml)) : kNoField;
}
int StyleMemberOffset(std::uint8_t type) {
  return type == ctHTML ? static_cast<int>(offsetof(THtmlComponent, StyleMember)) : kNoField;
}
// These six narrow ObjectMemberOffset to a single type. Without them SetImageMember on a Sound
// component would find the sound's field and put an image number into it; with them it gets
// kNoField and changes nothing.
int ImageOffset(std::uint8_t type) { return type == ctImage ? ObjectMemberOffset(type) : kNoField; }
int SoundOffset(std::uint8_t type) { return type == ctSound ? ObjectMemberOffset(type) : kNoField; }
int VideoOffset(std::uint8_t type) { return type == ctVideo ? ObjectMemberOffset(type) : kNoField; }
int OleOffset(std::uint8_t type) { return type == ctOLE ? ObjectMemberOffset(type) : kNoField; }
int ScriptOffset(std::uint8_t type) { return type == ctScript ? ObjectMemberOffset(type) : kNoField; }
int BinaryOffset(std::uint8_t type) { return type == ctBinary ? ObjectMemberOffset(type) : kNoField; }

}  // namespace

// Both macros take the component number from a parameter that must be called n. RecordOf reports a
// number out of range; a component that merely lacks the field is passed over in silence.
#define QV_FIELD_GET(T, offset, neutral) GetField<T>(RecordOf(n), TypeOf(n), offset, neutral)
#define QV_FIELD_SET(T, offset, value) \
  if (SetField<T>(RecordOf(n), TypeOf(n), offset, value)) SetModified()

std::uint8_t TComponentData::GetDisplayAt(int n) const { return QV_FIELD_GET(std::uint8_t, DisplayAtOffset, 0); }
void TComponentData::SetDisplayAt(int n, std::uint8_t mask) { QV_FIELD_SET(std::uint8_t, DisplayAtOffset, mask); }
std::uint8_t TComponentData::GetPlayAt(int n) const { return QV_FIELD_GET(std::uint8_t, PlayAtOffset, 0); }
void TComponentData::SetPlayAt(int n, std::uint8_t mask) { QV_FIELD_SET(std::uint8_t, PlayAtOffset, mask); }
// Types without a colour field, such as Image, Video, HTML and OLE, answer kComponentNoColor, just
// like a component whose colour was never set.
std::int32_t TComponentData::GetComponentColor(int n) const {
  return QV_FIELD_GET(std::int32_t, ColorOffset, kComponentNoColor);
}
void TComponentData::SetComponentColor(int n, std::int32_t color) { QV_FIELD_SET(std::int32_t, ColorOffset, color); }

// Answers in the codes of the window's controls (0 left, 1 right, 2 centre), so a stored 1 comes
// back as 2. Types without the field count as left-aligned.
std::uint8_t TComponentData::GetAlignment(int n) const {
  return SwapAlignmentCode(QV_FIELD_GET(std::uint8_t, AlignmentOffset, 0));
}
void TComponentData::SetAlignment(int n, std::uint8_t controlAlignment) {
  QV_FIELD_SET(std::uint8_t, AlignmentOffset, SwapAlignmentCode(controlAlignment));
}

// The neutral value is 1, so a type without the field counts as transparent, and so does a number
// without a record.
bool TComponentData::GetTransparent(int n) const { return QV_FIELD_GET(std::uint8_t, TransparentOffset, 1) != 0; }
void TComponentData::SetTransparent(int n, bool on) {
  QV_FIELD_SET(std::uint8_t, TransparentOffset, static_cast<std::uint8_t>(on ? 1 : 0));
}
std::uint8_t TComponentData::GetClickPlay(int n) const { return QV_FIELD_GET(std::uint8_t, ClickPlayOffset, 0); }
void TComponentData::SetClickPlay(int n, std::uint8_t component) {
  QV_FIELD_SET(std::uint8_t, ClickPlayOffset, component);
}
std::uint8_t TComponentData::GetMCTMark(int n) const { return QV_FIELD_GET(std::uint8_t, MctOffset, 0); }
void TComponentData::SetMCTMark(int n, std::uint8_t mark) { QV_FIELD_SET(std::uint8_t, MctOffset, mark); }
std::int32_t TComponentData::GetHyperlink(int n) const { return QV_FIELD_GET(std::int32_t, HyperlinkOffset, 0); }
void TComponentData::SetHyperlink(int n, std::int32_t element) { QV_FIELD_SET(std::int32_t, HyperlinkOffset, element); }
bool TComponentData::GetCaseSensitive(int n) const { return QV_FIELD_GET(std::uint8_t, CaseSensitiveOffset, 0) != 0; }
void TComponentData::SetCaseSensitive(int n, bool on) {
  QV_FIELD_SET(std::uint8_t, CaseSensitiveOffset, static_cast<std::uint8_t>(on ? 1 : 0));
}
std::uint8_t TComponentData::GetStretch(int n) const { return QV_FIELD_GET(std::uint8_t, StretchOffset, 0); }
void TComponentData::SetStretch(int n, std::uint8_t mode) { QV_FIELD_SET(std::uint8_t, StretchOffset, mode); }

// The result array is cleared first, so it holds four zeros and no old values when the component
// is not an image and false is returned.
bool TComponentData::GetImageScaling(int n, std::array<std::uint8_t, 4>& scaling) const {
  scaling = {};
  const std::uint8_t* r = RecordOf(n);
  if (r == nullptr || TypeOf(n) != ctImage) return false;
  std::memcpy(scaling.data(), r + offsetof(TImageComponent, Scaling), 4);
  return true;
}

void TComponentData::SetImageScaling(int n, const std::array<std::uint8_t, 4>& scaling) {
  std::uint8_t* r = RecordOf(n);
  if (r == nullptr || TypeOf(n) != ctImage) return;
  std::memcpy(r + offsetof(TImageComponent, Scaling), scaling.data(), 4);
  SetModified();
}

std::uint8_t TComponentData::GetPanel(int n) const { return QV_FIELD_GET(std::uint8_t, PanelOffset, 0); }
void TComponentData::SetPanel(int n, std::uint8_t panel) { QV_FIELD_SET(std::uint8_t, PanelOffset, panel); }
bool TComponentData::GetContinuous(int n) const { return QV_FIELD_GET(std::uint8_t, ContinuousOffset, 0) != 0; }
void TComponentData::SetContinuous(int n, bool on) {
  QV_FIELD_SET(std::uint8_t, ContinuousOffset, static_cast<std::uint8_t>(on ? 1 : 0));
}

// Both results are set to 0 before any test, so they are defined even when false is returned.
// False means that the component is neither Sound nor Video, not that its range is empty.
bool TComponentData::GetPlayRange(int n, std::int32_t& start, std::int32_t& end) const {
  start = 0;
  end = 0;
  const std::uint8_t* r = RecordOf(n);
  const int at = r == nullptr ? kNoField : StartPositionOffset(TypeOf(n));
  if (at == kNoField) return false;
  start = LoadAt<std::int32_t>(r, at);
  end = LoadAt<std::int32_t>(r, at + 4);
  return true;
}

// The two positions are stored as given; nothing here checks that the start comes before the end
// or that either lies within the recording.
void TComponentData::SetPlayRange(int n, std::int32_t start, std::int32_t end) {
  std::uint8_t* r = RecordOf(n);
  const int at = r == nullptr ? kNoField : StartPositionOffset(TypeOf(n));
  if (at == kNoField) return;
  StoreAt<std::int32_t>(r, at, start);
  StoreAt<std::int32_t>(r, at + 4, end);
  SetModified();
}

std::string TComponentData::GetPlayButtonText(int n) const {
  const std::uint8_t* r = RecordOf(n);
  const std::uint8_t type = TypeOf(n);
  if (r == nullptr || (type != ctScript && type != ctBinary)) return "";
  return ShortStringText(r + offsetof(TScriptComponent, PlayButtonText), kButtonTextLength);
}

void TComponentData::SetPlayButtonText(int n, const std::string& text) {
  std::uint8_t* r = RecordOf(n);
  const std::uint8_t type = TypeOf(n);
  if (r == nullptr || (type != ctScript && type != ctBinary)) return;
  StoreShortString(r + offsetof(TScriptComponent, PlayButtonText), kButtonTextLength, text);
  SetModified();
}

std::string TComponentData::GetStopButtonText(int n) const {
  const std::uint8_t* r = RecordOf(n);
  if (r == nullptr || TypeOf(n) != ctScript) return "";
  return ShortStringText(r + offsetof(TScriptComponent, StopButtonText), kButtonTextLength);
}

void TComponentData::SetStopButtonText(int n, const std::string& text) {
  std::uint8_t* r = RecordOf(n);
  if (r == nullptr || TypeOf(n) != ctScript) return;
  StoreShortString(r + offsetof(TScriptComponent, StopButtonText), kButtonTextLength, text);
  SetModified();
}

// A component that is not a line answers 1, whereas a new line has 4 from ApplyDefaults.
std::uint8_t TComponentData::GetLineWidth(int n) const { return QV_FIELD_GET(std::uint8_t, LineWidthOffset, 1); }
void TComponentData::SetLineWidth(int n, std::uint8_t width) { QV_FIELD_SET(std::uint8_t, LineWidthOffset, width); }
void TComponentData::SetLineStyle(int n, std::uint8_t style) { QV_FIELD_SET(std::uint8_t, LineStyleOffset, style); }
void TComponentData::SetShapeStyle(int n, std::uint8_t style) { QV_FIELD_SET(std::uint8_t, ShapeStyleOffset, style); }
bool TComponentData::GetReadOnly(int n) const { return QV_FIELD_GET(std::uint8_t, ReadOnlyOffset, 0) != 0; }
void TComponentData::SetReadOnly(int n, bool on) {
  QV_FIELD_SET(std::uint8_t, ReadOnlyOffset, static_cast<std::uint8_t>(on ? 1 : 0));
}
// Components that are not HTML answer true, so the result means something only after the type has
// been checked.
bool TComponentData::IsFullHTML(int n) const { return QV_FIELD_GET(std::uint8_t, FullHtmlOffset, 1) != 0; }

void TComponentData::SetFullHTML(int n, bool on) {
  // Tested here first so that the error names the attribute; without it RecordOf would report the
  // number in general terms.
  if (SlotAt(n) == nullptr) {
    ReportError("Error setting full HTML attribute for component #" + Num(n));
    return;
  }
  QV_FIELD_SET(std::uint8_t, FullHtmlOffset, static_cast<std::uint8_t>(on ? 1 : 0));
}

// ---- Slot flags ------------------------------------------------------------------------------

std::uint8_t TComponentData::GetDisplayState(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr ? slot->displayState : 0;
}
void TComponentData::SetDisplayState(int n, std::uint8_t state) {
  if (TComponentSlot* slot = SlotAt(n)) slot->displayState = state;
}
bool TComponentData::HasDisplayControl(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr && slot->hasDisplayControl != 0;
}
void TComponentData::SetHasDisplayControl(int n, bool on) {
  if (TComponentSlot* slot = SlotAt(n)) slot->hasDisplayControl = on ? 1 : 0;
}
bool TComponentData::HasEditor(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr && slot->hasEditor != 0;
}
void TComponentData::SetHasEditor(int n, bool on) {
  if (TComponentSlot* slot = SlotAt(n)) slot->hasEditor = on ? 1 : 0;
}
bool TComponentData::IsContentLoaded(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr && slot->contentLoaded != 0;
}
void TComponentData::SetContentLoaded(int n, bool on) {
  if (TComponentSlot* slot = SlotAt(n)) slot->contentLoaded = on ? 1 : 0;
}
bool TComponentData::IsShowingAlternative(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr && slot->showingAlternative != 0;
}
void TComponentData::SetShowingAlternative(int n, bool on) {
  if (TComponentSlot* slot = SlotAt(n)) slot->showingAlternative = on ? 1 : 0;
}
bool TComponentData::IsEditorShown(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr && slot->editorShown != 0;
}
void TComponentData::SetEditorShown(int n, bool on) {
  if (TComponentSlot* slot = SlotAt(n)) slot->editorShown = on ? 1 : 0;
}
bool TComponentData::GetTExtMark(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr && slot->tExtMark != 0;
}
bool TComponentData::GetSExtMark(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  return slot != nullptr && slot->sExtMark != 0;
}

// ---- Registry members --------------------------------------------------------------------------

bool TComponentData::ChangeMember(int n, TRegistryKind kind, int offset, std::int32_t member) {
  std::uint8_t* r = RecordOf(n);
  if (r == nullptr || offset == kNoField) return false;
  std::int32_t old = LoadAt<std::int32_t>(r, offset);
  if (old == member) return false;
  if (TRegistry* registry = RegistryHost().GetRegistry(kind)) {
    // The element leaves the old member and joins the new one together. It joins first:
    // when the old number was merged into the new member, both uses land on that member,
    // and leaving first could take its last use and delete it on the way.
    TStoreOperation operation;
    registry->AddMemberUser(member, element_);
    registry->RemoveMemberUser(old, element_);
  }
  // Written after the registry calls, so that the record receives the number as AddMemberUser
  // leaves it. Callers that go on working with the member read it back from the record for the
  // same reason.
  StoreAt<std::int32_t>(r, offset, member);
  SetModified();
  return true;
}

// The range is tested here to give an error about the text; DescribeComponent copes with such a
// number and falls back to a plain description.
std::int32_t TComponentData::GetTextMember(int n) const {
  if (SlotAt(n) == nullptr) {
    ReportError("Cannot get text item for " + DescribeComponent(n));
    return 0;
  }
  return QV_FIELD_GET(std::int32_t, TextMemberOffset, 0);
}

// With `followFont` a Text, Spell or Sound component also takes over the font kept with its new
// text. False covers an unchanged number, a type without a text and a reported failure alike.
bool TComponentData::SetTextMember(int n, std::int32_t member, bool followFont) {
  try {
    if (SlotAt(n) == nullptr) throw std::out_of_range("Component #" + Num(n) + " out of range");
    const std::uint8_t type = TypeOf(n);
    if (!ChangeMember(n, rkText, TextMemberOffset(type), member)) return false;
    if (followFont && (type == ctText || type == ctSpell || type == ctSound)) {
      // Read back instead of using `member`, because ChangeMember works on its own copy of the
      // number and may have stored a different one.
      std::int32_t text = GetTextMember(n);
      TRegistry* texts = RegistryHost().GetRegistry(rkText);
      if (texts != nullptr && text != 0) {
        const std::uint8_t format = texts->GetMemberFormat(text);
        // Only the two plain text formats are asked for a font through their filespace slot. A
        // font of 0 means that none is kept, and the component then stays with the font it has.
        if (format == mfAnsiText || format == mfUtf8Text) {
          const std::int32_t font = texts->GetFilespaceSlot(text);
          if (font != 0) SetFontMember(n, font);
        }
      }
    }
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot set text item #" + Num(member), &e);
    return false;
  }
}

std::int32_t TComponentData::GetFontMember(int n) const {
  const std::uint8_t type = TypeOf(n);
  // The HTML field has 16 bits and cannot go through the 32-bit accessors. The record needs no
  // null test, since TypeOf gives ctHTML only for a slot that has one.
  if (type == ctHTML) return LoadAt<std::uint16_t>(RecordOf(n), offsetof(THtmlComponent, FontMember));
  return QV_FIELD_GET(std::int32_t, FontMemberOffset, 0);
}

// Works in two branches: HTML keeps a 16-bit number and does its own registering, the other types
// go through ChangeMember. While fontUsesAtSave_ is set, both branches store the number and leave
// the font registry's user lists as they are.
bool TComponentData::SetFontMember(int n, std::int32_t member) {
  const std::uint8_t type = TypeOf(n);
  if (type == ctHTML) {
    // The number must fit the 16-bit field, and 0xFFFF itself is refused too, so 65534 is the
    // highest font an HTML component can take.
    if (member < 0 || member >= 0xFFFF) return false;
    std::uint8_t* r = RecordOf(n);
    const std::int32_t old = LoadAt<std::uint16_t>(r, offsetof(THtmlComponent, FontMember));
    if (old == member) return false;
    // The HTML text that takes the font as its base font is one of its users: the element
    // joins the new font and leaves the old one together (joining first, as ChangeMember).
    std::int32_t linked = member;
    if (TRegistry* registry = fontUsesAtSave_ ? nullptr : RegistryHost().GetRegistry(rkFont)) {
      TStoreOperation operation;
      registry->AddMemberUser(linked, element_);
      // The range is checked again because registering may have put another number into `linked`.
      // If that one no longer fits, the use just added is given back and 0 is stored, so the user
      // list never counts a font that the record does not name.
      if (linked < 0 || linked >= 0xFFFF) {
        registry->RemoveMemberUser(linked, element_);
        linked = 0;
      }
      std::int32_t left = old;
      registry->RemoveMemberUser(left, element_);
    }
    StoreAt<std::uint16_t>(r, offsetof(THtmlComponent, FontMember), static_cast<std::uint16_t>(linked));
    SetModified();
    // HTML ends here without AssociateFont: its base font belongs to the component and is not
    // passed on to the text member.
    return true;
  }
  bool changed = false;
  if (fontUsesAtSave_) {
    std::uint8_t* r = RecordOf(n);
    const int offset = FontMemberOffset(type);
    // The same tests as in ChangeMember, repeated because only the registry calls are to be left
    // out; an equal number must still count as unchanged.
    if (r != nullptr && offset != kNoField && LoadAt<std::int32_t>(r, offset) != member) {
      StoreAt<std::int32_t>(r, offset, member);
      SetModified();
      changed = true;
    }
  } else {
    changed = ChangeMember(n, rkFont, FontMemberOffset(type), member);
  }
  // The font is read back from the record, since ChangeMember may have stored another number than
  // the one asked for.
  if (changed) AssociateFont(n, GetFontMember(n));
  return changed;
}

std::int32_t TComponentData::GetImageMember(int n) const { return QV_FIELD_GET(std::int32_t, ImageOffset, 0); }
bool TComponentData::SetImageMember(int n, std::int32_t member) {
  return ChangeMember(n, rkImage, ImageOffset(TypeOf(n)), member);
}
// Like SetImageMember but without the user lists: the number in the record is replaced and the
// image registry is not told. It suits a caller that has already settled the element's use of the
// new number.
bool TComponentData::TakeRedirectedImageMember(int n, std::int32_t member) {
  std::uint8_t* r = RecordOf(n);
  const int offset = ImageOffset(TypeOf(n));
  if (r == nullptr || offset == kNoField || LoadAt<std::int32_t>(r, offset) == member) return false;
  StoreAt<std::int32_t>(r, offset, member);
  SetModified();
  return true;
}
std::int32_t TComponentData::GetSoundMember(int n) const { return QV_FIELD_GET(std::int32_t, SoundOffset, 0); }
bool TComponentData::SetSoundMember(int n, std::int32_t member) {
  return ChangeMember(n, rkSound, SoundOffset(TypeOf(n)), member);
}
std::int32_t TComponentData::GetVideoMember(int n) const { return QV_FIELD_GET(std::int32_t, VideoOffset, 0); }
bool TComponentData::SetVideoMember(int n, std::int32_t member) {
  return ChangeMember(n, rkVideo, VideoOffset(TypeOf(n)), member);
}
std::int32_t TComponentData::GetOLEMember(int n) const { return QV_FIELD_GET(std::int32_t, OleOffset, 0); }
bool TComponentData::SetOLEMember(int n, std::int32_t member) {
  return ChangeMember(n, rkOLE, OleOffset(TypeOf(n)), member);
}
std::int32_t TComponentData::GetScriptMember(int n) const { return QV_FIELD_GET(std::int32_t, ScriptOffset, 0); }
bool TComponentData::SetScriptMember(int n, std::int32_t member) {
  return ChangeMember(n, rkScript, ScriptOffset(TypeOf(n)), member);
}
std::int32_t TComponentData::GetBinaryMember(int n) const { return QV_FIELD_GET(std::int32_t, BinaryOffset, 0); }
bool TComponentData::SetBinaryMember(int n, std::int32_t member) {
  return ChangeMember(n, rkBinary, BinaryOffset(TypeOf(n)), member);
}
std::int32_t TComponentData::GetStyleMember(int n) const { return QV_FIELD_GET(std::int32_t, StyleMemberOffset, 0); }
bool TComponentData::SetStyleMember(int n, std::int32_t member) {
  return ChangeMember(n, rkStyle, StyleMemberOffset(TypeOf(n)), member);
}

// Sets to 0 every member number that lies outside its registry, and tells whether there was one.
// With 40 members in the registry, 40 is kept while 41 and -3 are dropped; 0 means no member and
// is passed over.
bool TComponentData::DropMissingMembers() {
  bool dropped = false;
  for (int n = 1; n <= count_; ++n) {
    std::uint8_t* r = RecordOf(n);
    if (r == nullptr) continue;
    const std::uint8_t type = TypeOf(n);
    // Each entry names a registry and a 32-bit field, and most types lack some of them. A Text
    // component is not checked twice, although its own kind is rkText, because ObjectMemberOffset
    // has no field for it. The 16-bit HTML font is not in the list.
    const std::pair<TRegistryKind, int> fields[] = {{rkText, TextMemberOffset(type)},
                                                    {rkFont, FontMemberOffset(type)},
                                                    {ComponentRegistryKind(type), ObjectMemberOffset(type)},
                                                    {rkStyle, StyleMemberOffset(type)}};
    for (const auto& [kind, offset] : fields) {
      if (offset == kNoField) continue;
      std::int32_t member = LoadAt<std::int32_t>(r, offset);
      TRegistry* registry = RegistryHost().GetRegistry(kind);
      // Without a registry there is nothing to judge the number by, so it stays.
      if (member == 0 || registry == nullptr || (member > 0 && member <= registry->GetMemberCount())) continue;
      // Said once, here; the number goes, and so does the element's use of it, which no
      // user list holds.
      registry->CheckPosition(member);
      StoreAt<std::int32_t>(r, offset, 0);
      SetModified();
      dropped = true;
    }
  }
  return dropped;
}

std::int32_t TComponentData::GetComponentMember(int n, std::uint8_t kind) const {
  if (SlotAt(n) == nullptr) {
    ReportError("Cannot get component item number");
    return 0;
  }
  const std::uint8_t type = TypeOf(n);
  // Only a field that holds a member of the kind is read: the same offset holds a
  // hyperlink or another registry's member in other types.
  if (!ComponentHoldsKind(type, kind)) return 0;
  switch (kind) {
    case rkText:
      return GetTextMember(n);
    case rkFont:
      return GetFontMember(n);
    default:
      // Only object kinds arrive here, and ComponentHoldsKind has confirmed that the type holds
      // this one. Both the record and the offset are therefore valid and need no test.
      return LoadAt<std::int32_t>(RecordOf(n), ObjectMemberOffset(type));
  }
}

// The single setters check the type themselves, so a kind that does not fit the component changes
// nothing and gives false. Setting a text this way always lets the font follow. Stylesheets are
// not handled here and need SetStyleMember.
bool TComponentData::SetComponentMember(int n, std::int32_t member, std::uint8_t kind) {
  if (SlotAt(n) == nullptr) {
    ReportError("Cannot get component #" + Num(n) + " item number");
    return false;
  }
  switch (kind) {
    case rkText:
      return SetTextMember(n, member, true);
    case rkFont:
      return SetFontMember(n, member);
    case rkImage:
      return SetImageMember(n, member);
    case rkSound:
      return SetSoundMember(n, member);
    case rkVideo:
      return SetVideoMember(n, member);
    case rkScript:
      return SetScriptMember(n, member);
    case rkBinary:
      return SetBinaryMember(n, member);
    case rkOLE:
      return SetOLEMember(n, member);
    default:
      return false;
  }
}

TRegistryKind TComponentData::GetComponentRegistryKind(int n) const { return ComponentRegistryKind(TypeOf(n)); }

// Gives nullptr both for components without a registry, such as shapes and placeholders, and when
// the host has no registry of the kind.
TRegistry* TComponentData::GetComponentRegistry(int n) const {
  const TRegistryKind kind = GetComponentRegistryKind(n);
  return kind == rkNone ? nullptr : RegistryHost().GetRegistry(kind);
}

// Names the main member only, so a Sound component is named by its sound and not by its caption. A
// component without a registry or without a member gives an empty string and no report.
std::string TComponentData::GetRegisteredName(int n, bool multiLine) const {
  if (SlotAt(n) == nullptr) {
    ReportError("Cannot get registered name of component #" + Num(n));
    return "";
  }
  TRegistry* registry = GetComponentRegistry(n);
  if (registry == nullptr) return "";
  std::int32_t member = GetComponentMember(n, GetComponentRegistryKind(n));
  if (member == 0) return "";
  const std::string text = registry->GetMemberShortText(member);
  return multiLine ? text : OneLineText(text);
}

// Takes any number and reports nothing itself, which lets error messages use it for numbers out of
// range. A Sound in slot 3 gives "Sound component #3"; a placeholder or a number above the count
// gives only "Component #3".
std::string TComponentData::DescribeComponent(int n) const {
  if (n >= 1 && n <= count_ && TypeOf(n) <= ctOLE) {
    std::string name;
    ComponentTypeName(TypeOf(n), name);
    return name + " component #" + Num(n);
  }
  return "Component #" + Num(n);
}

// Called by SetFontMember after a real change, to pass the component's new font on to its text
// member. Without a text there is nothing to pass it to.
void TComponentData::AssociateFont(int n, std::int32_t font) {
  const std::int32_t text = GetTextMember(n);
  TRegistry* texts = RegistryHost().GetRegistry(rkText);
  if (text == 0 || texts == nullptr) return;
  // A Text component asks before it changes the font of a text that others use; Spell
  // and Sound components always carry their font over.
  const bool isText = TypeOf(n) == ctText;
  SetAssociatedFont(*texts, text, font, isText, !isText);
}

// ---- Display masks and queries ----------------------------------------------------------------

bool TComponentData::IsComponentVisible(int n) const {
  const TComponentSlot* slot = SlotAt(n);
  if (slot == nullptr) {
    ReportError("Cannot determine component visibility #" + Num(n));
    return false;
  }
  // The mask has eight bits, so a state above 7 matches none of them and hides the component
  // whatever its mask says.
  if (slot->displayState > 7) return false;
  return (GetDisplayAt(n) >> slot->displayState) & 1;
}

bool TComponentData::IsQuestionComponent(int n) const {
  return (GetDisplayAt(n) & (dbFirstQuestion | dbQuestion)) != 0;
}

// The question bits take precedence: a component shown with both question and answer counts as a
// question component only. One that has neither kind of bit is neither.
bool TComponentData::IsAnswerComponent(int n) const {
  const std::uint8_t mask = GetDisplayAt(n);
  return (mask & (dbFirstQuestion | dbQuestion)) == 0 && (mask & (dbFirstAnswer | dbAnswer)) != 0;
}

void TComponentData::MakeAnswerComponent(int n) {
  // Keeps the three lowest bits, clears the five above them and then adds the answer bits. This
  // takes away any question bit in the upper five, which IsAnswerComponent would otherwise stumble
  // over.
  if (RecordOf(n) != nullptr) SetDisplayAt(n, static_cast<std::uint8_t>((GetDisplayAt(n) & 0x07) | kAnswerMask));
}

void TComponentData::MakeAlwaysShown(int n) {
  // Only adds bits, so whatever the component was shown at before stays.
  if (RecordOf(n) != nullptr) SetDisplayAt(n, static_cast<std::uint8_t>(GetDisplayAt(n) | kLearningMask));
}

namespace {
bool IsTextLike(std::uint8_t type) {
  return type == ctText || type == ctSpell || type == ctSound || type == ctRTF || type == ctHTML;
}
}  // namespace

// Gives the first match in component order, so the result depends on the numbering. 0 can stand
// for none because component numbers start at 1.
int TComponentData::FindQuestionComponent() const {
  for (int n = 1; n <= count_; ++n)
    if (IsTextLike(TypeOf(n)) && IsQuestionComponent(n)) return n;
  return 0;
}

// Searches twice. When no text-like component is shown with the answer alone, the first Spell or
// Sound is taken whatever its mask says. With a Text and a Sound that both appear at the question,
// the first pass finds nothing and the second gives the Sound.
int TComponentData::FindAnswerComponent() const {
  for (int n = 1; n <= count_; ++n)
    if (IsTextLike(TypeOf(n)) && IsAnswerComponent(n)) return n;
  for (int n = 1; n <= count_; ++n)
    if (TypeOf(n) == ctSpell || TypeOf(n) == ctSound) return n;
  return 0;
}

// Compares the types stored in the slots, so placeholders can be counted as well by asking for
// ctNone.
int TComponentData::CountComponentsOfType(std::uint8_t type) const {
  int count = 0;
  for (int n = 1; n <= count_; ++n)
    if (slots_[static_cast<std::size_t>(n - 1)].type == type) ++count;
  return count;
}

#undef QV_FIELD_GET
#undef QV_FIELD_SET

}  // namespace qv
