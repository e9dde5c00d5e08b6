/*
 * Copies, merges, swaps and deletes the components of an element's data, and keeps the registries'
 * lists of which elements use which members in step. MemberFields tells where each component type
 * stores its members; the register and unregister functions walk that table and reach the
 * registries through AddUser and RemoveUser. Task links go through the installed task hooks. The
 * copying functions move bytes without registering uses, so the uses have to be handled around
 * them. Registering may replace a member number, which is then written back into the component
 * record or the parameters.
 */
#include "registries/component_copies.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/binary_records.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/component_geometry.h"
#include "registries/registry.h"
#include "registries/registry_host.h"

namespace qv {

namespace {

// Stands in while no hooks are installed, so gTaskHooks is never null.
TTaskHooks gDefaultTaskHooks;
TTaskHooks* gTaskHooks = &gDefaultTaskHooks;

std::string Num(long long value) { return IntToStr(value); }

// A field of a component record that holds a registry member.
struct TMemberField {
  TRegistryKind kind;
  std::size_t offset;
  // An HTML component keeps its font member in 16 bits.
  bool narrow = false;
};

// The 16-bit value is widened without sign, so 40000 stays 40000. Byte-wise loading also copes
// with fields at unaligned offsets.
std::int32_t LoadMember(const std::uint8_t* record, const TMemberField& field) {
  return field.narrow ? LoadLE<std::uint16_t>(record + field.offset) : LoadLE<std::int32_t>(record + field.offset);
}

// The member fields that count as uses, in the order they are registered.
std::vector<TMemberField> MemberFields(std::uint8_t type) {
  switch (type) {
    case ctText:
      return {{rkText, offsetof(TTextComponent, TextMember)}, {rkFont, offsetof(TTextComponent, FontMember)}};
    case ctSpell:
      return {{rkText, offsetof(TSpellComponent, TextMember)}, {rkFont, offsetof(TSpellComponent, FontMember)}};
    case ctImage:
      return {{rkImage, offsetof(TImageComponent, ImageMember)}};
    case ctSound:
      return {{rkSound, offsetof(TSoundComponent, SoundMember)},
              {rkText, offsetof(TSoundComponent, TextMember)},
              {rkFont, offsetof(TSoundComponent, FontMember)}};
    case ctVideo:
      return {{rkVideo, offsetof(TVideoComponent, VideoMember)}};
    case ctScript:
      return {{rkScript, offsetof(TScriptComponent, Member)}};
    case ctBinary:
      return {{rkBinary, offsetof(TScriptComponent, Member)}};
    case ctRTF:
      return {{rkText, offsetof(TRtfComponent, TextMember)}};
    case ctHTML:
      // An HTML text that takes a font member as its base font is a user of it.
      return {{rkText, offsetof(THtmlComponent, TextMember)}, {rkFont, offsetof(THtmlComponent, FontMember), true}};
    case ctOLE:
      return {{rkOLE, offsetof(TOleComponent, OleMember)}};
    default:
      // For other types the register and unregister loops have nothing to walk.
      return {};
  }
}

// May give null; AddUser and RemoveUser then do nothing.
TRegistry* RegistryOf(TRegistryKind kind) { return RegistryHost().GetRegistry(kind); }

// Registers the element with the member; the member becomes the final one of its chain.
void AddUser(TRegistryKind kind, std::int32_t& member, std::int32_t element) {
  // Member 0 means that the field holds none, so callers can pass fields without testing them
  // first.
  if (member == 0) return;
  if (TRegistry* registry = RegistryOf(kind)) registry->AddMemberUser(member, element);
}

void RemoveUser(TRegistryKind kind, std::int32_t member, std::int32_t element) {
  if (member == 0) return;
  if (TRegistry* registry = RegistryOf(kind)) registry->RemoveMemberUser(member, element);
}

// Gives the text member that describes the task. The 0 for a missing task or tasklist is ignored
// by AddUser and RemoveUser.
std::int32_t TaskDescription(TComponentData& data, std::int32_t tasklist, std::int32_t task) {
  if (tasklist == 0 || task == 0) return 0;
  return TaskHooks().GetTaskDescriptionMember(data.Collection(), tasklist, task);
}

// Stores task and tasklist; with `moveUsers` the element moves from the old tasklist and
// the old task's description (given, since the old task may be gone) to the new ones.
void ApplyTask(TComponentData& data, std::int32_t task, std::int32_t tasklist, bool moveUsers,
               std::int32_t oldDescription) {
  TElementParameters p = data.Parameters();
  const std::int32_t element = data.ElementNumber();
  if (moveUsers) {
    // The element joins each new member before it leaves the old one: when the old
    // number was merged into the new member, leaving first could take its last use.
    TStoreOperation operation;
    if (p.Tasklist != tasklist) {
      AddUser(rkTasklist, tasklist, element);
      RemoveUser(rkTasklist, p.Tasklist, element);
    }
    // Looked up after the tasklist was joined, since AddUser may have replaced `tasklist` with its
    // final number. That final number is also the one stored below.
    std::int32_t description = TaskDescription(data, tasklist, task);
    if (description != oldDescription) {
      AddUser(rkText, description, element);
      RemoveUser(rkText, oldDescription, element);
    }
  }
  p.Tasklist = tasklist;
  p.Task = task;
  data.SetParameters(p);  // sets the modified flag
}

// Copies the bytes of source component a into target component b (see CopyComponent);
// throws on failure, false when the target refused a new component.
bool CopyInto(TComponentData& target, const TComponentData& source, int a, int b) {
  // Here a bad source number is reported and gives false, while a refused new component gives
  // false without a report from this function.
  if (a < 1 || a > source.ComponentCount()) {
    ReportError("Cannot find component to copy");
    return false;
  }
  const TComponentSlot* from = source.GetSlot(a);
  const std::uint8_t type = from->type;
  // Taken before the target changes: source and target may be one data.
  const std::vector<std::uint8_t> bytes(from->record.get(), from->record.get() + (from->record ? from->recordSize : 0));
  // Between datas that differ in Scaled the place on screen is what stays.
  const bool convert = (source.Parameters().Scaled != 0) != (target.Parameters().Scaled != 0) && !bytes.empty();
  // Measured while the source is still untouched, then applied to the copy at the end.
  const TComponentRect pixels = convert ? GetComponentRect(source, a) : TComponentRect{};
  // A number within the target's count replaces that component; any other goes to NewComponent,
  // which is how callers append with count + 1.
  if (b >= 1 && b <= target.ComponentCount()) {
    // Component b is replaced in place: the old record goes, the slot starts afresh.
    TComponentSlot* slot = target.GetSlotForUpdate(b);
    std::unique_ptr<std::uint8_t[]> record;
    // The new record is allocated before the slot is cleared, so running out of memory leaves the
    // old component in place.
    if (!bytes.empty()) {
      record = std::make_unique<std::uint8_t[]>(bytes.size());
      std::memcpy(record.get(), bytes.data(), bytes.size());
    }
    *slot = TComponentSlot{};
    slot->type = type;
    slot->record = std::move(record);
    slot->recordSize = static_cast<std::uint16_t>(bytes.size());
    slot->displayState = 2;
    // The copy takes its number from its place in the target, not from the source's a.
    slot->sourceNumber = static_cast<std::uint8_t>(b);
  } else {
    if (!target.NewComponent(b, type)) return false;
    if (!bytes.empty()) std::memcpy(target.GetComponentRecord(b), bytes.data(), bytes.size());
  }
  target.SetModified();
  // Has to follow the byte copy, which brought along coordinates in the source's scaling.
  if (convert) SetComponentRect(target, b, pixels);
  return true;
}

}  // namespace

TTaskHooks& TaskHooks() { return *gTaskHooks; }

TTaskHooks* InstallTaskHooks(TTaskHooks* hooks) {
  // The defaults are reported as nullptr, so handing the result back to InstallTaskHooks restores
  // the earlier state in either case.
  TTaskHooks* previous = gTaskHooks == &gDefaultTaskHooks ? nullptr : gTaskHooks;
  gTaskHooks = hooks != nullptr ? hooks : &gDefaultTaskHooks;
  return previous;
}

// ---- Users ----------------------------------------------------------------------------------------

void RegisterComponentUsers(TComponentData& data, int n) {
  // Joins the element to each member named in the record and writes back any number that the
  // registry replaced. A component without a record has no uses.
  std::uint8_t* record = data.GetComponentRecord(n);
  if (record == nullptr) return;
  for (const TMemberField& field : MemberFields(data.GetComponentType(n))) {
    const std::int32_t stored = LoadMember(record, field);
    std::int32_t member = stored;
    AddUser(field.kind, member, data.ElementNumber());
    // An unchanged number is not stored again, so registering alone does not mark the data as
    // modified.
    if (member != stored) {
      if (field.narrow) {
        // A final member that 16 bits cannot hold is not kept: the use goes again.
        if (member < 0 || member >= 0xFFFF) {
          // Cut to 16 bits, 70000 would become 4464 and point to another font, so the component
          // ends up with no font member.
          RemoveUser(field.kind, member, data.ElementNumber());
          member = 0;
        }
        StoreLE<std::uint16_t>(record + field.offset, static_cast<std::uint16_t>(member));
      } else {
        StoreLE<std::int32_t>(record + field.offset, member);
      }
      data.SetModified();
    }
  }
}

void UnregisterComponentUsers(TComponentData& data, int n) {
  const std::uint8_t* record = data.GetComponentRecord(n);
  // The record keeps its member numbers, as only the registries' side is changed here.
  if (record == nullptr) return;
  for (const TMemberField& field : MemberFields(data.GetComponentType(n)))
    RemoveUser(field.kind, LoadMember(record, field), data.ElementNumber());
}

// Disposes of components twice: first those held from the previous element, then those that
// loading element n may have brought in. The number is set again and the parameters are reset
// last, so the element starts without its stored content.
void StartNewElementData(TComponentData& data, std::int32_t n) {
  if (data.ComponentCount() > 0) data.DisposeComponents();
  data.LoadElement(n);
  if (data.ComponentCount() > 0) data.DisposeComponents();
  data.SetElementNumber(n);
  data.ResetParameters(false);
}

void RegisterUsers(TComponentData& data) {
  const std::int32_t element = data.ElementNumber();
  TElementParameters p = data.Parameters();
  // AddUser may change the numbers in `p`; this copy shows whether they must be written back.
  const TElementParameters before = p;
  AddUser(rkImage, p.BackgroundImage, element);
  AddUser(rkTasklist, p.Tasklist, element);
  // Uses the tasklist number as AddUser left it. The description member is no field of the
  // parameters, so a replaced number is not stored here.
  std::int32_t description = TaskDescription(data, p.Tasklist, p.Task);
  AddUser(rkText, description, element);
  AddUser(rkCategory, p.Category, element);
  if (p.BackgroundImage != before.BackgroundImage || p.Tasklist != before.Tasklist || p.Category != before.Category)
    data.SetParameters(p);
  for (int n = 1; n <= data.ComponentCount(); ++n) RegisterComponentUsers(data, n);
}

void UnregisterUsers(TComponentData& data) {
  const std::int32_t element = data.ElementNumber();
  const TElementParameters& p = data.Parameters();
  RemoveUser(rkImage, p.BackgroundImage, element);
  // The description is found through the tasklist, so it is looked up before the element leaves
  // that tasklist below.
  RemoveUser(rkText, TaskDescription(data, p.Tasklist, p.Task), element);
  RemoveUser(rkCategory, p.Category, element);
  RemoveUser(rkTasklist, p.Tasklist, element);
  for (int n = 1; n <= data.ComponentCount(); ++n) UnregisterComponentUsers(data, n);
}

// ---- Task, category, read point -------------------------------------------------------------------

void SetTask(TComponentData& data, std::int32_t task, std::int32_t tasklist, bool moveUsers) {
  const TElementParameters& p = data.Parameters();
  // The old description is looked up here, before ApplyTask overwrites the parameters that lead to
  // it. Without `moveUsers` ApplyTask ignores it, so the lookup is spared and 0 is passed.
  ApplyTask(data, task, tasklist, moveUsers, moveUsers ? TaskDescription(data, p.Tasklist, p.Task) : 0);
}

std::int32_t AddTask(TComponentData& data, std::int32_t tasklist, bool moveUsers) {
  try {
    const std::int32_t task = TaskHooks().AddTask(data.Collection(), data.ElementNumber(), tasklist);
    // Without a task the element would join the tasklist's users for nothing.
    if (task != 0) SetTask(data, task, tasklist, moveUsers);
    // 0 means that the hooks gave no task or that an exception was caught; only the exception is
    // reported here.
    return task;
  } catch (const std::exception& e) {
    ReportException("Error adding new task to tasklist #" + Num(tasklist), &e);
    return 0;
  }
}

void ClearTask(TComponentData& data, bool moveUsers) {
  const TElementParameters& p = data.Parameters();
  // Without task and tasklist there is nothing to leave, and the data is not marked as modified.
  if (p.Task == 0 && p.Tasklist == 0) return;
  // The description is looked up while the task still exists.
  const std::int32_t description = moveUsers ? TaskDescription(data, p.Tasklist, p.Task) : 0;
  if (p.Task != 0) TaskHooks().DeleteTask(data.Collection(), p.Tasklist, p.Task);
  // With both new numbers 0, nothing is joined and the element only leaves the old tasklist and
  // description.
  ApplyTask(data, 0, 0, moveUsers, description);
}

void SetCategory(TComponentData& data, std::int32_t category, bool moveUsers) {
  TElementParameters p = data.Parameters();
  if (p.Category == category) return;
  if (moveUsers) {
    RemoveUser(rkCategory, p.Category, data.ElementNumber());
    AddUser(rkCategory, category, data.ElementNumber());
  }
  // Stored after AddUser, which may have replaced `category` with the final member of its chain.
  p.Category = category;
  data.SetParameters(p);
}

void ClearReadPoint(TComponentData& data) {
  TElementParameters p = data.Parameters();
  // All three fields are cleared in one copy and stored together, so no start or length is left
  // without its component.
  p.ReadPointComponent = 0;
  p.ReadPointStart = 0;
  p.ReadPointLength = 0;
  data.SetParameters(p);
}

// ---- Copies ---------------------------------------------------------------------------------------

bool CopyComponent(TComponentData& target, const TComponentData& source, int a, int b) {
  try {
    // Exceptions from CopyInto end here as a report and false; AppendComponents and Merge call
    // CopyInto directly to report failures in their own words.
    return CopyInto(target, source, a, b);
  } catch (const std::exception& e) {
    ReportException("Cannot copy " + source.DescribeComponent(a), &e);
    return false;
  }
}

void AppendComponents(TComponentData& target, const TComponentData& source) {
  try {
    target.SetModified();
    // Fixed before the loop, because source and target may be the same data: three components then
    // become six, instead of the loop chasing its own growing count.
    const int count = source.ComponentCount();
    for (int a = 1; a <= count; ++a)
      if (!CopyInto(target, source, a, target.ComponentCount() + 1))
        throw std::length_error("Component #" + Num(a) + " not copied");
  } catch (const std::exception& e) {
    // Components copied before the failure stay in the target.
    ReportException("Error adding component data", &e);
  }
}

void Merge(TComponentData& target, const TComponentData& source, bool full) {
  // A data merged into itself would lose its components before they are copied.
  if (&target == &source) return;
  try {
    // The target's components go first, so each copy below finds its number just past the count
    // and is created anew: component 1 in an empty target, then 2, and so on.
    target.DisposeComponents();
    target.SetModified();
    if (full) {
      target.SetParameters(source.Parameters());
    } else {
      // Without `full` only the look and playback fields are taken over; the target keeps its own
      // category, task, tasklist and read point.
      TElementParameters p = target.Parameters();
      const TElementParameters& s = source.Parameters();
      p.ElementColor = s.ElementColor;
      p.AutoPlay = s.AutoPlay;
      p.ChangeMark = s.ChangeMark;
      p.BackgroundImage = s.BackgroundImage;
      p.BackgroundStyle = s.BackgroundStyle;
      // Set before the components are copied, so both sides agree on scaling and CopyInto has no
      // coordinates to convert.
      p.Scaled = s.Scaled;
      target.SetParameters(p);
    }
    for (int a = 1; a <= source.ComponentCount(); ++a)
      if (!CopyInto(target, source, a, a)) throw std::length_error("Component #" + Num(a) + " not copied");
  } catch (const std::exception& e) {
    ReportException("Error merging component data", &e);
  }
}

// Appends a component built from raw record bytes and returns its number, or 0 when the data
// refuses it. Members named in the bytes are not registered here.
int AddComponentFromRecord(TComponentData& data, std::uint8_t type, std::string_view record) {
  const int n = data.ComponentCount() + 1;
  if (!data.NewComponent(n, type)) return 0;
  if (std::uint8_t* r = data.GetComponentRecord(n)) {
    const std::size_t size = data.GetRecordSize(n);
    std::memset(r, 0, size);
    // A shorter record leaves the rest zero; a longer one gives only what fits.
    std::memcpy(r, record.data(), std::min(size, record.size()));
  }
  data.SetModified();
  return n;
}

namespace {

// Exchanges one member number between two components, with `field` giving its offset for a
// component type, or a negative value where there is none. The element uses the same members
// before and after, so the registries need no call.
void SwapMembers(TComponentData& data, int a, int b, int (*field)(std::uint8_t), const char* failure) {
  try {
    if (a < 1 || a > data.ComponentCount() || b < 1 || b > data.ComponentCount())
      throw std::out_of_range("Component #" + Num(a) + " or #" + Num(b) + " out of range");
    const int fa = field(data.GetComponentType(a));
    const int fb = field(data.GetComponentType(b));
    std::uint8_t* ra = data.GetComponentRecord(a);
    std::uint8_t* rb = data.GetComponentRecord(b);
    // A component without such a field or without a record is passed over silently, unlike a
    // number out of range, which is reported.
    if (fa < 0 || fb < 0 || ra == nullptr || rb == nullptr) return;
    const std::int32_t ma = LoadLE<std::int32_t>(ra + fa);
    const std::int32_t mb = LoadLE<std::int32_t>(rb + fb);
    // Also covers a == b; the data is then not marked as modified.
    if (ma == mb) return;
    data.SetModified();
    StoreLE<std::int32_t>(ra + fa, mb);
    StoreLE<std::int32_t>(rb + fb, ma);
  } catch (const std::exception& e) {
    ReportException(failure, &e);
  }
}

}  // namespace

void SwapTextMembers(TComponentData& data, int a, int b) {
  SwapMembers(data, a, b, TextMemberOffset, "Cannot swap text items");
}

void SwapFontMembers(TComponentData& data, int a, int b) {
  SwapMembers(data, a, b, FontMemberOffset, "Cannot swap font items");
}

// Where Text, Spell, Image, Video, RTF, HTML and OLE components keep their main member.
constexpr std::size_t kMainMemberOffset = 17;
// ClearMembers relies on this shared offset to clear seven types with one store, so a changed
// record layout must stop the build here.
static_assert(offsetof(TTextComponent, TextMember) == kMainMemberOffset &&
              offsetof(TSpellComponent, TextMember) == kMainMemberOffset &&
              offsetof(TImageComponent, ImageMember) == kMainMemberOffset &&
              offsetof(TVideoComponent, VideoMember) == kMainMemberOffset &&
              offsetof(TRtfComponent, TextMember) == kMainMemberOffset &&
              offsetof(THtmlComponent, TextMember) == kMainMemberOffset &&
              offsetof(TOleComponent, OleMember) == kMainMemberOffset);

// Sets the main members to 0 without telling the registries; font members stay as they are.
// UnregisterComponentUsers finds uses through these same fields, so any uses have to be dropped
// before this runs.
void ClearMembers(TComponentData& data) {
  data.SetModified();
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    std::uint8_t* record = data.GetComponentRecord(n);
    if (record == nullptr) continue;
    switch (data.GetComponentType(n)) {
      case ctText:
      case ctSpell:
      case ctImage:
      case ctVideo:
      case ctRTF:
      case ctHTML:
      case ctOLE:
        StoreLE<std::int32_t>(record + kMainMemberOffset, 0);
        break;
      case ctSound:
        StoreLE<std::int32_t>(record + offsetof(TSoundComponent, SoundMember), 0);
        // A sound component has a text member besides its sound, so both are cleared.
        StoreLE<std::int32_t>(record + offsetof(TSoundComponent, TextMember), 0);
        break;
      case ctScript:
      case ctBinary:
        StoreLE<std::int32_t>(record + offsetof(TScriptComponent, Member), 0);
        break;
      default:
        break;
    }
  }
}

// ---- Deleting -------------------------------------------------------------------------------------

void DeleteComponent(TComponentData& data, int n) {
  const int count = data.ComponentCount();
  if (n < 1 || n > count) {
    ReportError("Cannot dispose component #" + Num(n) + " of element #" + Num(data.ElementNumber()));
    return;
  }
  // Comes first because it reads the component's type and record, which the disposal takes away.
  UnregisterComponentUsers(data, n);
  data.DisposeComponent(n);
  // If the count did not drop by one, the component was not removed and shifting the slots would
  // overwrite a neighbour.
  if (data.ComponentCount() != count - 1) return;
  // Closes the gap: with five components and n = 2, slots 3, 4 and 5 move to 2, 3 and 4. The bound
  // is the count from before the disposal, so the old last slot is still reached.
  for (int i = n; i < count; ++i) *data.GetSlotForUpdate(i) = std::move(*data.GetSlotForUpdate(i + 1));
  // When n was the last component the loop does not run, and this clears whatever record its slot
  // still holds.
  data.GetSlotForUpdate(count)->record.reset();
  data.SetModified();
}

void DeleteEmptyComponents(TComponentData& data, std::uint8_t type) {
  const TRegistryKind kind = ComponentRegistryKind(type);
  // Runs downwards because DeleteComponent shifts later components down. Going up, with 3 and 4
  // both empty, deleting 3 would move 4 into its place and the loop would step past it.
  for (int n = data.ComponentCount(); n >= 1; --n)
    if (data.GetComponentType(n) == type && data.GetComponentMember(n, kind) == 0) DeleteComponent(data, n);
}

}  // namespace qv
