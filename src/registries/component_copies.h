// The registry users of an element and the operations that copy, merge, swap and delete
// whole components.
//
// Every registry member that an element's component data holds lists the element among
// its users. The members that count are:
//   - from the parameters: the background image (image registry), the tasklist member
//     (tasklist registry), the text that describes the element's task in that tasklist
//     (text registry) and the category member (category registry);
//   - from each component: Text and Spell their text and font members; Image its image;
//     Sound its sound, caption text and caption font; Video its video; Script its
//     script; Binary its binary; RTF its text; HTML its text and the font member it takes
//     as its base font; OLE its OLE object. Shapes, lines and placeholders hold none.
// An HTML component's stylesheet counts only through the stylesheet's own setter
// (TComponentData::SetStyleMember).
//
// The member setters of TComponentData keep the user lists right for single changes;
// RegisterUsers and UnregisterUsers add or remove the element from all members at once.
// The copies (CopyComponent, AppendComponents, Merge, AddComponentFromRecord, the swaps
// and ClearMembers) change no user list: the caller registers the element when the
// result becomes its stored data. DeleteComponent takes the element off the deleted
// component's members.
#pragma once

#include <cstdint>
#include <string_view>

#include "registries/component_data.h"

namespace qv {

// What the element's task asks of the collection's tasklist files. The collection
// installs its own; without one no task can be added and tasks have no description.
class TTaskHooks {
 public:
  virtual ~TTaskHooks() = default;
  // Adds a task for the element to the tasklist's file; the new task, 0 when none was
  // added (the failure is reported by the collection).
  virtual std::int32_t AddTask(TDatabase& collection, std::int32_t element, std::int32_t tasklist) { return 0; }
  // Deletes the task from the tasklist's file.
  virtual void DeleteTask(TDatabase& collection, std::int32_t tasklist, std::int32_t task) {}
  // The text member that describes the task in the tasklist; 0 when none.
  virtual std::int32_t GetTaskDescriptionMember(TDatabase& collection, std::int32_t tasklist, std::int32_t task) {
    return 0;
  }
};

TTaskHooks& TaskHooks();
// Installs `hooks` (not owned; nullptr restores the default); returns the previous one.
TTaskHooks* InstallTaskHooks(TTaskHooks* hooks);

// ---- Users ----------------------------------------------------------------------------------

// Adds the data's element as a user of, in this order, the background image, the tasklist
// member, the task's description text, the category and every component's members in
// component order. A member whose number proves redirected is stored as the final member
// of its chain (0 for a deleted one), and the data is then modified.
void RegisterUsers(TComponentData& data);
// Removes the element from the users of the background image, the task's description
// text, the category, the tasklist member and every component's members.
void UnregisterUsers(TComponentData& data);
// The same for the members of component n.
void RegisterComponentUsers(TComponentData& data, int n);
void UnregisterComponentUsers(TComponentData& data, int n);
// The data of a newly added element n, for an import to fill: the category, tasklist and
// task that adding it gave (already counted as its uses) kept, no components, every other
// parameter at its default.
void StartNewElementData(TComponentData& data, std::int32_t n);

// ---- Task, category, read point -------------------------------------------------------------------

// Stores task and tasklist member and sets the modified flag. With `moveUsers` the element
// leaves the old tasklist member's users and joins the new one's, and likewise moves from
// the old task's description text to the new task's.
void SetTask(TComponentData& data, std::int32_t task, std::int32_t tasklist, bool moveUsers);
// Creates a task for the element in the tasklist and sets it as SetTask does; the new
// task, 0 when none was created (the data then stays as it was).
std::int32_t AddTask(TComponentData& data, std::int32_t tasklist, bool moveUsers);
// When the element has a task, deletes it from its tasklist; then clears task and
// tasklist as SetTask does.
void ClearTask(TComponentData& data, bool moveUsers);
// Nothing when equal; otherwise sets the modified flag, moves the element from the old
// category's users to the new one's when asked, and stores the category.
void SetCategory(TComponentData& data, std::int32_t category, bool moveUsers);
// Clears the read point (component, start and length) and sets the modified flag.
void ClearReadPoint(TComponentData& data);

// ---- Copies ---------------------------------------------------------------------------------------

// Makes target component b a copy of source component a: b (1 to the target's count + 1)
// is replaced when it exists. When the two datas differ in Scaled, b takes a's rectangle
// in pixels, so that its place on screen stays. False when nothing was copied (a source
// without component a is reported as "Cannot find component to copy").
bool CopyComponent(TComponentData& target, const TComponentData& source, int a, int b);
// Copies every source component after the target's own, in order; sets the modified flag.
void AppendComponents(TComponentData& target, const TComponentData& source);
// Replaces the target's components by copies of the source's, at the same numbers, and
// takes the source's parameters: all of them with `full`, otherwise only the element
// colour, AutoPlay, the change mark, the background image and style and Scaled (task,
// category, read point and hyperlink stay).
void Merge(TComponentData& target, const TComponentData& source, bool full);
// Appends a component of the type made of the record bytes (a component copied from
// another element): a zeroed record that takes as many bytes as the type's record holds.
// The new component's number; 0 when none could be added.
int AddComponentFromRecord(TComponentData& data, std::uint8_t type, std::string_view record);
// Exchanges the text members of two components (Text, Spell, RTF, HTML at 17, Sound's
// caption at 21) when they differ; nothing when either type has none.
void SwapTextMembers(TComponentData& data, int a, int b);
// The same for the font members (Text 26, Spell 27, Sound 25).
void SwapFontMembers(TComponentData& data, int a, int b);
// Sets to 0 the main members of every component (for Sound also the caption), leaving
// fonts, stylesheets, layout and parameters: a bare layout. Sets the modified flag.
void ClearMembers(TComponentData& data);

// ---- Deleting -------------------------------------------------------------------------------------

// Takes the element off the users of component n's members, frees the component and moves
// the following components down one number with all their state. Sets the modified flag.
void DeleteComponent(TComponentData& data, int n);
// Deletes every component of the type whose member of the type's registry kind is 0; the
// others keep their order.
void DeleteEmptyComponents(TComponentData& data, std::uint8_t type);

}  // namespace qv
