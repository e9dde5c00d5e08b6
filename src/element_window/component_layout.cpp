// Placement arithmetic and the layout operations of the element window's components:
// adding, drawing, selecting, mouse routing, moving, stacking, tiling and deleting.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/component_layout.h"
#include "element_window/component_windows.h"
#include "element_window/media_player.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_copies.h"
#include "registries/registry.h"

namespace qv {

namespace {

int Round(double value) { return static_cast<int>(RoundHalfEven(value)); }

}  // namespace

TComponentRect AutomaticPlacement(int count, double scale, int paintWidth, int paintHeight) {
  TComponentRect r;
  if (count > 0) {
    r.Width = Round(scale * paintWidth);
    r.Height = Round(scale * paintHeight);
    r.Left = count * 12 + (paintWidth - r.Width) / 6;
    r.Top = count * 8 + (paintHeight - r.Height) / 6;
  } else {
    r.Width = Round(0.96 * paintWidth);
    r.Height = Round(0.96 * paintHeight);
    r.Left = 12;
    r.Top = 8;
  }
  return r;
}

// A full-height strip at the right edge with a margin of 10 on its sides. For scale 0.25 and an
// 800 by 600 box, Left is 600 + 10 = 610 and Width 200 - 20 = 180, so the strip ends at 790; Top
// is 10 and Height 580.
TComponentRect RightStripPlacement(double scale, int paintWidth, int paintHeight) {
  return {Round((1 - scale) * paintWidth) + 10, 10, Round(scale * paintWidth) - 20, paintHeight - 20};
}

// The stored rectangle has ordered corners and so loses the direction of a line; the type keeps
// it. From 10,10 to 50,40 gives 8, from 10,40 to 50,10 gives 9, and swapping the two ends changes
// neither. A horizontal or vertical line fails both strict tests and gets 9.
std::uint8_t DrawnLineType(int x1, int y1, int x2, int y2) {
  const bool downRight = x2 > x1 && y2 > y1;
  const bool upLeft = x2 < x1 && y2 < y1;
  return downRight || upLeft ? 8 : 9;
}

// The ends may come in any order, and the result has no negative size: 50,40 and 10,60 give Left
// 10, Top 40, Width 40, Height 20. Equal coordinates give a size of 0, which callers must expect.
TComponentRect OrderedRect(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  return {x1, y1, x2 - x1, y2 - y1};
}

// Goes from the component's stored place to window coordinates, with a border of d1 at left and
// right and d2 at top and bottom. A component at 100,50 sized 200 by 80, with d1 = 4, d2 = 6 and a
// horizontal scroll of 30, gets an editor at 66,44 sized 208 by 92.
TComponentRect EditorRectAround(const TComponentRect& c, int d1, int d2, int scrollX, int scrollY) {
  return {c.Left - d1 - scrollX, c.Top - d2 - scrollY, c.Width + 2 * d1, c.Height + 2 * d2};
}

// Exact inverse of EditorRectAround, provided d1, d2 and the scroll offsets are the same: the
// editor at 66,44 sized 208 by 92 gives back 100,50 and 200 by 80. Change both together, or a
// component drifts whenever its place is read back from the editor.
TComponentRect ComponentRectInEditor(const TComponentRect& e, int d1, int d2, int scrollX, int scrollY) {
  return {e.Left + d1 + scrollX, e.Top + d2 + scrollY, e.Width - 2 * d1, e.Height - 2 * d2};
}

// Same size as the component but shifted 7 right and down, so a strip of 7 shows at its right and
// bottom edges. The scroll offset is taken off because the shadow is placed in window coordinates.
TComponentRect ShadowRect(const TComponentRect& c, int scrollX, int scrollY) {
  return {c.Left + 7 - scrollX, c.Top + 7 - scrollY, c.Width, c.Height};
}

// Grows the rectangle by 7 on every side, hence 14 in width and height. Unlike the shadow, it
// takes no account of the scroll position.
TComponentRect MarkerRect(const TComponentRect& c) { return {c.Left - 7, c.Top - 7, c.Width + 14, c.Height + 14}; }

// Numbers run from 1 to count. With 5 components, 5 stepped by 1 gives 1 and 1 stepped by -1 gives
// 5. A larger overshoot is not carried over: 4 stepped by 3 also lands on 1. Callers check first
// that there are components.
int WrapComponentNumber(int n, int step, int count) {
  n += step;
  if (n > count) n = 1;
  if (n < 1) n = count;
  return n;
}

std::string ComponentSizeText(const TComponentRect& r) {
  return "X=" + std::to_string(r.Left) + ", Y=" + std::to_string(r.Top) + ", W=" + std::to_string(r.Width) +
         ", H=" + std::to_string(r.Height);
}

std::string DragPositionText(int x, int y) { return "X=" + std::to_string(x) + " Y=" + std::to_string(y); }


namespace {

bool FullAccess() { return AccessMode() == amFull; }

// A name cut to its first `count` characters and ".." when longer; a well-formed UTF-8
// name is counted and cut in characters (the result is UTF-8), any other as code-page
// bytes.
std::string FirstCharacters(const std::string& name, std::size_t count) {
  const std::u16string wide = Utf8ToWide(name);
  std::size_t units = 0;
  for (std::size_t characters = 0; units < wide.size(); ++characters) {
    // Tested only while text remains, so with a count of 20 a name of exactly 20 characters comes
    // back whole and one of 21 becomes its first 20 plus "..".
    if (characters == count) return WideToUtf8(std::u16string_view(wide).substr(0, units)) + "..";
    // A surrogate pair is two UTF-16 units but one character: it is stepped over as a whole so
    // that the cut cannot fall inside it. A high surrogate at the very end counts as a single
    // unit.
    const bool pair = wide[units] >= 0xD800 && wide[units] < 0xDC00 && units + 1 < wide.size();
    units += pair ? 2 : 1;
  }
  return name;
}

std::string TypeName(std::uint8_t type) {
  std::string name;
  ComponentTypeName(type, name);
  return name;
}

// Texts, spell-pads, sounds, RTF and HTML are selected for editing, the rest for dragging.
bool EditedWhenSelected(std::uint8_t type) {
  return type == ctText || type == ctSpell || type == ctSound || type == ctRTF || type == ctHTML;
}

}  // namespace

// ---- Adding and drawing ---------------------------------------------------------------------------------

bool TComponentWindows::AskTileComponents(std::uint8_t type, int& choice) {
  // Returns false only when the user cancels. Answering No returns true with the choice left at
  // kTileNone, so callers must test the result as well as the choice.
  choice = kTileNone;
  const TComponentData& data = Data();
  if (data.ComponentCount() == 0) return true;
  // The first component of its type among others gets room made for it without a question; there
  // is nothing of its kind to tile it with.
  if (data.CountComponentsOfType(type) == 0) {
    choice = kTileMakeRoom;
    return true;
  }
  // A batch run has nobody to answer, so it takes the same course as Yes.
  if (host_.BatchMode()) {
    choice = kTileAll;
    return true;
  }
  const int answer = AskYesNoCancel("Do you want to tile " + LowerCase(TypeName(type)) + " components?");
  if (answer == idYes) {
    choice = kTileAll;
    return true;
  }
  return answer == idNo;
}

bool TComponentWindows::NewComponentAt(int left, int top, int width, int height, std::uint8_t type) {
  try {
    TComponentData& data = Data();
    // New components go to the end: with 3 present the new one is number 4. Callers rely on this
    // and read ComponentCount() afterwards to learn its number.
    const int n = data.ComponentCount() + 1;
    if (!data.NewComponent(n, type)) return false;
    SetComponentRect(data, n, left, top, width, height);
    host_.SetComponentMenuOn(true);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error creating new component", &e);
    return false;
  }
}

bool TComponentWindows::AddComponent(std::uint8_t type, std::uint8_t state, double scale) {
  int choice = kTileNone;
  // The question comes before anything is created, so a cancel leaves the element as it was.
  if (!AskTileComponents(type, choice)) return false;
  return AddComponentTiled(type, state, scale, choice);
}

bool TComponentWindows::AddComponentTiled(std::uint8_t type, std::uint8_t state, double scale, int choice) {
  TComponentData& data = Data();
  // The first component of an element keeps its place at the top left, inside the window.
  const bool first = data.ComponentCount() == 0;
  // The box is measured before the component is created, and the same figures serve both the
  // automatic placement and the making of room.
  const int paintWidth = host_.PaintBoxWidth();
  const int paintHeight = host_.PaintBoxHeight();
  TComponentRect r = ComputeTypedArea(data, type);
  // A width of 0 from the typed area means that it gave no place; the cascade then supplies one.
  if (r.Width == 0) r = AutomaticPlacement(data.ComponentCount(), scale, paintWidth, paintHeight);
  if (!NewComponentAt(r.Left, r.Top, r.Width, r.Height, type)) return false;
  const int n = data.ComponentCount();
  // A new sound shows when the collection's sounds show, as a drawn one does.
  if (type == ctSound) data.SetDisplayAt(n, CollectionOptions().soundDisplayAt);
  host_.SetElementMode(2);
  host_.ImposeTemplate();
  switch (choice) {
    case kTileNone:
      // The new component is moved off the others only if there were some, which is why `first` is
      // read before the creation.
      if (!first) OffsetComponent(data, n);
      break;
    case kTileMakeRoom:
      MakeRoomForLast(data, paintWidth, paintHeight, scale);
      break;
    default:
      TileTypedComponents(data, type);
      break;
  }
  host_.RefreshElement();
  // Tiling and making room may have changed the places of older components, so the windows of all
  // of them are placed again, not just those of the new one.
  for (int k = 1; k <= data.ComponentCount(); ++k) {
    PlaceControl(k);
    PlaceEditor(k);
  }
  SetComponentState(n, state);
  return true;
}

int TComponentWindows::ChooseComponentForData(int preferred, std::uint8_t type, double scale, std::u16string& name,
                                              bool& created) {
  // Joins the question and the action for callers that can do both at once. A result of 0 means
  // cancelled or not created; `name` holds the caption even then.
  created = false;
  name = host_.Caption();
  TDataTarget target;
  if (!AskComponentForData(preferred, type, target)) return 0;
  return TakeComponentForData(target, scale, name, created);
}

bool TComponentWindows::AskComponentForData(int preferred, std::uint8_t type, TDataTarget& target) {
  // Only asks and fills `target`; the element is left unchanged, and TakeComponentForData acts on
  // the answer later. Preference runs: the preferred component, the current one if empty, the
  // first empty one of the type, the first filled one of the type, then a new one.
  target = TDataTarget{};
  target.type = type;
  TComponentData& data = Data();
  const std::uint8_t kind = ComponentRegistryKind(type);
  const int count = data.ComponentCount();
  // The range test comes first because the preferred and current numbers may be 0 or stale.
  // `empty` has no such test, so it is called only after `ofType` has passed.
  auto ofType = [&](int n) { return n >= 1 && n <= data.ComponentCount() && data.GetComponentType(n) == type; };
  // A component is empty when it names no registry member, that is, when its member number is 0.
  auto empty = [&](int n) { return data.GetComponentMember(n, kind) == 0; };
  auto addNew = [&](const std::u16string& before, const std::u16string& after) {
    // Component 0 tells TakeComponentForData to create one. Its number is not known yet, so the
    // name is kept as the text before and after it.
    target.component = 0;
    target.before = before;
    target.after = after;
    return AskTileComponents(type, target.tiling);
  };

  int chosen = 0;
  // The preferred component is taken even when it is filled; the overwrite question below then
  // covers it. The current one has to be empty to be taken.
  if (ofType(preferred)) chosen = preferred;
  const int current = host_.CurrentComponent();
  if (chosen == 0 && ofType(current) && empty(current)) chosen = current;
  for (int n = 1; chosen == 0 && n <= count; ++n)
    if (ofType(n) && empty(n)) chosen = n;
  for (int n = 1; chosen == 0 && n <= count; ++n)
    if (ofType(n)) chosen = n;
  if (chosen == 0) return addNew(u" (", u")");
  target.component = chosen;
  target.name = host_.Caption();
  // An empty component loses nothing, so no question is asked and the data takes the element's
  // caption as its name.
  if (empty(chosen)) return true;

  std::int32_t member = data.GetComponentMember(chosen, kind);
  TRegistry* registry = data.Collection().GetRegistry(kind);
  // Without a registry the member is still identified to the user by its number, such as "#12".
  const std::string description = registry ? registry->DescribeMember(member) : "#" + std::to_string(member);
  // In a button caption a single ampersand marks the shortcut letter, so those belonging to the
  // description are doubled.
  TChoice overwrite{'O', "&Overwrite component " + DoubleAmpersands(description)};
  overwrite.preselected = true;
  const char answer = MessageBoxes().Choices("How do you want to add data?",
                                             {{'N', "Create a &new component"}, overwrite, {'C', "&Cancel"}});
  // Here the name will read like "Caption (Component 4)", while a component added because none of
  // the type existed gives "Caption (4)".
  if (answer == 'N') return addNew(u" (Component ", u")");
  if (answer != 'O') return false;
  // The new data is named after the member it replaces, with " (1)" added to tell the two apart.
  target.name = (registry ? registry->GetMemberText(member) : std::u16string()) + u" (1)";
  return true;
}

int TComponentWindows::TakeComponentForData(const TDataTarget& target, double scale, std::u16string& name,
                                            bool& created) {
  created = false;
  // An existing component is only reported back. Nothing is created, so `created` stays false.
  if (target.component != 0) {
    name = target.name;
    return target.component;
  }
  // The tiling answer was gathered with the target, so no question is asked here. The new
  // component starts in state 1, the dragging state.
  if (!AddComponentTiled(target.type, 1, scale, target.tiling)) return 0;
  const int n = Data().ComponentCount();
  created = true;
  const std::string number = std::to_string(n);
  // The number consists of ASCII digits, so copying its bytes into UTF-16 units one by one is a
  // valid conversion. Caption "Atom", component 4 and the texts " (" and ")" give "Atom (4)".
  name = host_.Caption() + target.before + std::u16string(number.begin(), number.end()) + target.after;
  return n;
}

void TComponentWindows::SetDrawingMode(bool on) { drawing_ = on; }

void TComponentWindows::StartDrawing(std::uint8_t type, int x, int y) {
  // From here on FormMouseMove stretches the rubber band and the next FormMouseDown ends the
  // drawing, until AddDrawnComponent switches the mode off.
  SetDrawingMode(true);
  drawingType_ = type;
  // The last end starts at the first one, so a line has no length until the mouse moves.
  drawStartX_ = lastLineX_ = x;
  drawStartY_ = lastLineY_ = y;
  // The selection shadow also serves as the rubber band, so it is hidden before the drawing
  // starts.
  host_.SetShadow({}, false);
}

void TComponentWindows::DrawRubberBand(int n, int x, int y) {
  try {
    // Over a component the mouse position is relative to that component; adding its corner makes
    // it relative to the element. With n = 0 the position is used as it comes.
    if (n > 0) {
      x += GetComponentLeft(n);
      y += GetComponentTop(n);
    }
    x -= host_.ScrollX();
    y -= host_.ScrollY();
    ShowDragPosition(x, y);
    if (IsLineType(drawingType_)) {
      // The window draws the line from the start to the last end; the new end is kept.
      lastLineX_ = x;
      lastLineY_ = y;
      return;
    }
    const TComponentRect r = OrderedRect(drawStartX_, drawStartY_, x, y);
    // While the mouse is level with the start in either direction the rectangle has no area, and
    // the band keeps its last shape.
    if (r.Width > 0 && r.Height > 0) host_.SetShadow(r, true);
  } catch (const std::exception& e) {
    ReportException("Error dragging component", &e);
  }
}

void TComponentWindows::AddDrawnComponent(int x1, int y1, int x2, int y2) {
  // Drawing ends before the checks below, so a refused component does not leave the window in
  // drawing mode.
  SetDrawingMode(false);
  TComponentData& data = Data();
  if (data.ComponentCount() >= kMaxComponents) {
    ReportError("Too many components");
    return;
  }
  // Where the change goes is asked first: a store operation never waits for the user.
  const std::uint8_t flags = host_.NewComponentScopeFlags();
  // The drawn component, its registry uses and the element's layout: one store operation,
  // on disk when the drawing ends.
  TCommandStore store(host_);
  std::uint8_t type = drawingType_;
  // The direction must be read from the raw ends, before OrderedRect sorts them.
  if (IsLineType(type)) type = DrawnLineType(x1, y1, x2, y2);
  const TComponentRect r = OrderedRect(x1, y1, x2, y2);
  if (!NewComponentAt(r.Left, r.Top, r.Width, r.Height, type)) return;
  const int n = data.ComponentCount();
  SetComponentState(n, 0);
  // Defaults are applied once the component has its state, because a font change reloads the
  // control.
  ApplyNewComponentDefaults(n, type);
  // Showing the new component already noted it as the current one: it is made current in
  // full, with its shadow, its size read-out and the focus.
  MakeCurrent(n);
  host_.SetModified(flags);
}

void TComponentWindows::ApplyNewComponentDefaults(int n, std::uint8_t type) {
  TComponentData& data = Data();
  // A text font number of 0 or below means that the collection sets no default, and the new text
  // keeps what it has.
  if (type == ctText && CollectionOptions().textFont > 0) {
    if (data.SetFontMember(n, CollectionOptions().textFont)) ReloadControlMember(n, 0, true, rkFont);
  } else if (type == ctSound) {
    data.SetDisplayAt(n, CollectionOptions().soundDisplayAt);
  }
}

bool TComponentWindows::DropComponentCopy(std::uint8_t type, const std::string& record, int x, int y, int width,
                                          int height) {
  // Refused before the scope question and the store operation, so an empty record changes nothing.
  if (record.empty()) {
    ReportError("Invalid component data allocation");
    return false;
  }
  const std::uint8_t flags = host_.NewComponentScopeFlags();
  // The copy, its registry uses and the element's layout: one store operation.
  TCommandStore store(host_);
  TComponentData& data = Data();
  const int n = AddComponentFromRecord(data, type, record);
  if (n == 0) return false;
  // The drop position and size replace whatever rectangle came with the record.
  SetComponentRect(data, n, x, y, width, height);
  SetComponentState(n, 0);
  // The copy refers to registry members, and this counts the element among their users. It follows
  // the creation because it works on the component's number.
  RegisterComponentUsers(data, n);
  host_.SetComponentMenuOn(true);
  host_.SetModified(flags);
  return true;
}

// ---- Selection --------------------------------------------------------------------------------------------

void TComponentWindows::SetCurrentComponent(int n) {
  // Does nothing when the component is already current, so the shadow and focus are not refreshed.
  // Code that needs those renewed, such as AddDrawnComponent, calls MakeCurrent directly.
  if (GetComponentNo() == 0 || n == host_.CurrentComponent()) return;
  MakeCurrent(n);
}

void TComponentWindows::MakeCurrent(int n) {
  const int count = GetComponentNo();
  if (count == 0) return;
  // Numbers outside the range wrap: one past the last becomes 1, and 0 or less becomes the last.
  if (n > count) n = 1;
  if (n <= 0) n = count;
  try {
    host_.StoreCurrentComponent(static_cast<std::uint8_t>(n));
    // States 0 (editing) and 1 (dragging) show the component in its editor. From state 2 on it is
    // merely shown, and so has no selection shadow.
    if (GetComponentState(n) <= 1) {
      if (TComponentEditor* editor = Editor(n)) {
        // The shadow and the size read-out below are taken from the stored rectangle, so the
        // editor's place is stored first.
        SaveEditorCoordinates(n);
        editor->BringToFront();
      }
      PlaceShadow(n);
      FocusCurrentComponent();
      ShowComponentSize(n);
    } else {
      host_.SetShadow({}, false);
    }
  } catch (const std::exception& e) {
    ReportException("Error setting current component: " + DescribeComponent(n), &e);
  }
}

void TComponentWindows::SelectComponent(int n) {
  if (n < 1 || n > GetComponentNo()) return;
  // The state is set before MakeCurrent, which looks at it to decide whether to raise the editor
  // and show the shadow.
  SetComponentState(n, EditedWhenSelected(GetType(n)) ? 0 : 1);
  MakeCurrent(n);
}

void TComponentWindows::SelectNeighbour(int step) {
  try {
    if (!FullAccess() || GetComponentNo() == 0 || !HasCurrentComponent()) return;
    // Number tags hide the controls and put the components in state 2, so they are switched off
    // before a selection can be seen. This also resets the states, which is why the current state
    // is read afterwards.
    if (numberTags_) SetNumberTags(false);
    const int current = host_.CurrentComponent();
    // When the current component is selected it goes back to being shown and its neighbour is
    // selected. Otherwise the first key press selects the current component itself, without moving
    // on.
    if (GetComponentState(current) <= 1) {
      SetComponentState(current, 2);
      SelectComponent(NextComponentNumber(current, step));
      // The keys follow the selected component: one without a text control to take them
      // leaves the focus on the window's button, not in the text that had it before (or
      // wherever leaving that text sent it).
      if (!FocusCurrentComponent()) host_.FocusDefaultButton();
    } else {
      SelectComponent(current);
    }
  } catch (const std::exception& e) {
    ReportException("Error selecting component", &e);
  }
}

int TComponentWindows::NextComponentNumber(int n, int step) const { return WrapComponentNumber(n, step, GetComponentNo()); }

void TComponentWindows::PlaceShadow(int n) {
  if (!ValidNumber(n)) return;
  // Passes the rectangle even when hiding: the second argument turns the shadow off for a
  // component in state 2 or above.
  host_.SetShadow(ShadowRect(GetComponentRect(Data(), n), host_.ScrollX(), host_.ScrollY()),
                  GetComponentState(n) <= 1);
}

void TComponentWindows::ShowComponentSize(int n) {
  try {
    // A component that is not selected, or a number out of range, clears the status text so that
    // no old size stays there.
    host_.ShowStatusText(ValidNumber(n) && GetComponentState(n) <= 1 ? ComponentSizeText(GetComponentRect(Data(), n))
                                                                     : std::string());
  } catch (const std::exception& e) {
    ReportException("Error showing component size", &e);
  }
}

void TComponentWindows::ShowDragPosition(int x, int y) { host_.ShowStatusText(DragPositionText(x, y)); }

bool TComponentWindows::FocusCurrentComponent(bool toFront) {
  try {
    if (toFront) host_.BringWindowToFront();
    // Unless the caller asks for the window to come to the front, an inactive or hidden window
    // does not take the keys from another one.
    if (!toFront && !host_.IsActiveAndVisible()) return false;
    const int n = host_.CurrentComponent();
    if (!ValidNumber(n)) return false;
    const std::uint8_t type = GetType(n);
    const std::uint8_t state = GetComponentState(n);
    TComponentEditor* editor = Editor(n);
    TComponentControl* control = Control(n);
    TComponentControl* memo = editor ? editor->Memo() : nullptr;
    const bool editorVisible = editor && editor->IsVisible();
    // The control that takes the keys: the memo of a text edited in its editor, a spell
    // pad, a sound's text, a rich text, an HTML text edited in place.
    TComponentControl* target = nullptr;
    switch (type) {
      case ctText:
        if (state == 0 && editorVisible && memo) target = memo;
        break;
      case ctSpell:
        // A spell pad takes keys in two ways: through the memo of its editor while edited, and
        // through its own control while shown.
        if (state == 0 && editorVisible && memo)
          target = memo;
        else if (state >= 2 && control && control->IsVisible() && control->CanFocus())
          target = control;
        break;
      case ctSound:
        // For a sound the memo itself must be visible and enabled; the editor's visibility does
        // not decide.
        if (state == 0 && memo && memo->IsVisible() && memo->IsEnabled()) target = memo;
        break;
      case ctRTF:
        // A rich text takes the focus in any state, as long as its control can receive it.
        if (control && control->IsVisible() && control->IsEnabled() && control->CanFocus()) target = control;
        break;
      case ctHTML:
        if (state == 0 && editorVisible && control) target = control;
        break;
      default:
        break;
    }
    // A component being dragged takes the keys in its editor, where the letters typed
    // run no window command on the other components.
    if (!target && state == 1 && editorVisible) return editor->TakeFocus();
    if (!target) return false;
    target->SetFocus();
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot focus on the current component", &e);
  }
  return false;
}

void TComponentWindows::RelayoutComponent(int n) {
  if (!ValidNumber(n)) return;
  if (TComponentControl* control = Control(n)) {
    // The control is redrawn only when PlaceControl reports success.
    if (PlaceControl(n)) {
      if (GetType(n) != ctHTML) {
        control->Repaint();
      } else if (GetComponentState(n) != 0) {
        // A change of size makes the view lay its document out again.
        const TComponentRect r = control->Bounds();
        // Setting the same bounds again would be no change of size, so the control passes through
        // 1 by 1 and back.
        control->SetBounds({1, 1, 1, 1});
        control->SetBounds(r);
      }
    }
  }
  if (Editor(n)) {
    PlaceEditor(n);
    if (n == host_.CurrentComponent()) PlaceShadow(n);
  }
}

// ---- Mouse and keyboard --------------------------------------------------------------------------------------

void TComponentWindows::FormMouseDown(int n, TMouseButton button, int x, int y, std::uint8_t shift) {
  // Number 0 stands for the background, so it is let through; it must not be treated as an invalid
  // component.
  if (n < 0 || n > GetComponentNo()) return;
  // While drawing, any click on a component or the background ends the drawing, whichever button
  // or keys are used.
  if (drawing_) {
    if (n > 0) {
      x += GetComponentLeft(n);
      y += GetComponentTop(n);
    }
    AddDrawnComponent(drawStartX_, drawStartY_, x, y);
  } else if (n > 0) {
    ComponentMouseDown(n, button, x, y, shift);
  } else {
    BackgroundMouseDown(button, x, y, shift);
  }
}

void TComponentWindows::BackgroundMouseDown(TMouseButton button, int x, int y, std::uint8_t shift) {
  const bool full = FullAccess();
  // The tests run in order and the first match takes the click: with full access, Ctrl with the
  // right button starts a drag and opens no menu.
  if (full && (shift & skCtrl)) {
    host_.StartElementDrag();
  } else if ((full || host_.MainMenuHidden()) && button == mbRight) {
    if (host_.ElementMenuAllowed()) host_.ShowElementMenu(x, y);
  } else if (shift & skAlt) {
    if (!full) return;
    const std::uint8_t mode = host_.ElementMode();
    // Alt cycles the element through 0, 1, 2 and back to 0; from a higher mode such as 3 it goes
    // to 2.
    host_.SetElementMode(mode == 0 ? 1 : mode == 2 ? 0 : 2);
  } else {
    const std::uint8_t mode = host_.ElementMode();
    if (mode == 3 || mode == 5) host_.ShowAnswer();
  }
}

void TComponentWindows::ComponentMouseDown(int n, TMouseButton button, int x, int y, std::uint8_t shift) {
  if (!ValidNumber(n)) return;
  const bool full = FullAccess();
  const int px = x + GetComponentLeft(n);
  const int py = y + GetComponentTop(n);
  // The state is read before the click changes anything, and the decisions below use this value
  // even after SetComponentState has run.
  const std::uint8_t state = GetComponentState(n);
  const std::uint8_t type = GetType(n);
  SetCurrentComponent(n);
  // Both keys together are tested before either alone; otherwise the Shift or Ctrl branch further
  // down would take the click.
  if (full && (shift & skShift) && (shift & skCtrl)) {
    host_.StartComponentDrag(n);
    return;
  }
  if (full && button == mbRight) {
    host_.ShowComponentMenu(n, px, py);
    return;
  }
  if (full && (shift & skAlt)) {
    RaiseComponent(n);
    // The same cycle as for the element, but for one component: 0 to 1, 1 to 2, 2 to 0.
    SetComponentState(n, state == 0 ? 1 : state == 2 ? 0 : 2);
    return;
  }
  if (host_.TakeImageClick(n, button, x, y, shift)) return;
  if (full && (shift & skShift) && (type == ctImage || type == ctSound || type == ctVideo)) {
    host_.EditComponentFile(n);
    return;
  }
  if (state >= 2) RaiseComponent(n);
  if (shift & skCtrl) {
    host_.CtrlClickComponent(n);
    return;
  }
  // A component being edited or dragged stops here: its links, test answers and playing work only
  // when it is shown.
  if (state <= 1) return;
  // A link takes precedence over answering, editing and playing. Number 0 means that there is
  // none.
  if (const std::int32_t link = GetHyperlink(n); link != 0) {
    host_.PostGoToElement(link);
    return;
  }
  // Only a shown component answers a test or translates on a middle click: clicks that
  // edit or move a component never grade the item.
  if (host_.TakeComponentClick(n, button, x, y, shift)) return;
  if (type == ctText || type == ctSound) {
    host_.ClearAlternative(n);
    host_.BringWindowToFront();
  }
  const bool editOnClick = CollectionOptions().editOnClick && full;
  if (editOnClick && (type == ctText || type == ctRTF || type == ctHTML)) {
    SetComponentState(n, 0);
    // The raised component now shows in its editor, which is raised with it.
    RaiseComponent(n);
  } else {
    host_.SetDefaultFocus();
  }
  // A click is the user's own play: a file that failed before is tried (and reported) again.
  const std::uint8_t other = GetPlayOnClick(n);
  if (type == ctSound || type == ctVideo || other != 0) ForgetUnplayableFiles();
  if (type == ctSound || type == ctVideo || type == ctBinary || type == ctScript) host_.ActivateComponent(n);
  if (other != 0)
    host_.PlayComponent(other, true);
  else if (editOnClick && (type == ctImage || IsShapeType(type))) {
    // Pictures and shapes have no text to edit, so edit-on-click puts them in the dragging state,
    // and only if the click did not play another component.
    SetComponentState(n, 1);
    RaiseComponent(n);
  }
}

void TComponentWindows::FormMouseMove(int n, int x, int y, std::uint8_t shift) {
  if (!ValidNumber(n)) return;
  // While drawing, the move goes to the rubber band alone, so passing over a component neither
  // makes it current nor shows its hint.
  if (drawing_) {
    DrawRubberBand(n, x, y);
    return;
  }
  if (host_.TakeMouseMove(n, x, y, shift)) return;
  if (GetComponentState(n) >= 2) {
    // A picture shows its hint; the other components may be translated.
    if (GetType(n) == ctImage)
      UpdatePictureHint(n, x, y);
    else
      host_.PresentationMouseMove(n, x, y);
    return;
  }
  // Editing and dragging: the component under the mouse may become current, which
  // changes neither its place nor the element.
  if (CollectionOptions().activateOnMouseMove) SetCurrentComponent(n);
}

void TComponentWindows::DragComponents(int dx, int dy) {
  if (!FullAccess()) return;
  // The moved editors' places reach the disk as the key press returns: one store operation,
  // as a mouse move of an editor.
  TCommandStore store(host_);
  for (int n = 1; n <= GetComponentNo(); ++n) {
    TComponentEditor* editor = Editor(n);
    // Arrow moves apply to all components in the dragging state, not just the current one. Those
    // being edited or merely shown stay put.
    if (!editor || GetComponentState(n) != 1) continue;
    TComponentRect r = editor->Bounds();
    // The corner is tested before the move, so a step may cross the edge once: at Left 5 a step of
    // -8 is allowed and gives -3, and the next one to the left is refused.
    const bool may = (dy < 0 && r.Top > 0) || (dy > 0 && r.Top < host_.ClientHeight()) ||
                     (dx < 0 && r.Left > 0) || (dx > 0 && r.Left < host_.ClientWidth());
    if (!may) continue;
    r.Left += dx;
    r.Top += dy;
    editor->SetBounds(r);
    SaveEditorCoordinates(n);
    if (n == host_.CurrentComponent()) host_.SetShadow({r.Left + dx, r.Top + dy, r.Width, r.Height}, true);
  }
}

void TComponentWindows::EditorMoving(int n) {
  if (!ValidNumber(n) || !Editor(n)) return;
  host_.SetShadow({}, false);
  // SetFrameMarker repaints the scroll box, so it is called only when there is a marker to remove,
  // not at every step of the move.
  if (FrameMarker(n) != 0) SetFrameMarker(n, 0);
  // The size is computed from the editor, because the stored rectangle may still hold the place
  // from before the move.
  host_.ShowStatusText(ComponentSizeText(EditorComponentRect(n)));
}

// ---- Stacking, tiling, deleting ------------------------------------------------------------------------------

void TComponentWindows::RaiseComponent(int n) {
  if (TComponentEditor* editor = Editor(n); editor && editor->IsVisible()) editor->BringToFront();
  if (TComponentControl* control = Control(n); control && control->IsVisible()) control->BringToFront();
  // Comes last, after the component's own windows are raised, so that videos end up above them.
  KeepVideosInFront(n);
}

void TComponentWindows::KeepVideosInFront(int n) {
  // A video's picture stays in view above the other components: a text or a picture raised
  // by a click or by the component menu, or shown after it, must not cover a video (which
  // would stay hidden until the element is shown again).
  if (!ValidNumber(n) || GetType(n) == ctVideo) return;
  // Videos are raised in number order, so among overlapping ones the highest number ends on top.
  for (int k = 1; k <= GetComponentNo(); ++k)
    if (TComponentControl* video = Control(k); video && k != n && GetType(k) == ctVideo && video->IsVisible())
      video->BringToFront();
}

void TComponentWindows::SendToBack(int n) {
  if (TComponentControl* control = Control(n)) control->SendToBack();
  if (TComponentEditor* editor = Editor(n)) editor->SendToBack();
  // The selection shadow stays under the component sent to the back.
  if (ValidNumber(n) && n == host_.CurrentComponent()) PlaceShadow(n);
}

void TComponentWindows::TileChosenComponents(const TComponentChoice& choices) {
  host_.SetElementMode(2);
  // The data is tiled first; the windows then follow from it, all of them, in the loop below.
  TileComponents(Data(), choices);
  host_.RefreshElement();
  for (int n = 1; n <= GetComponentNo(); ++n) RelayoutComponent(n);
}

void TComponentWindows::MITileComponentsClick() {
  TComponentChoice choices{};
  // Components in a state other than 2, such as those being edited or dragged, start out ticked in
  // the list.
  for (int n = 1; n <= GetComponentNo(); ++n) choices[n] = GetComponentState(n) != 2;
  int count = 0;
  if (!ChooseComponents("Choose components to tile", choices, count)) return;
  if (count < 2) {
    ReportWarning("You need more than one component to tile");
    return;
  }
  TileChosenComponents(choices);
}

std::string TComponentWindows::DescribeComponent(int n) const {
  try {
    const TComponentData& data = Data();
    // The registered name is taken as the registry's wide text and the line is built and
    // cut in characters, so that the UTF-8 description never splits a letter.
    std::u16string name;
    if (TRegistry* registry = data.GetComponentRegistry(n)) {
      std::int32_t member = data.GetComponentMember(n, data.GetComponentRegistryKind(n));
      // With no registry or no member the name stays empty and the line ends in a pair of quotes
      // with nothing between them.
      if (member != 0) name = registry->GetMemberText(member);
    }
    const std::u16string text =
        Utf8ToWide("Component #" + std::to_string(n) + " (" + TypeName(data.GetComponentType(n)) + "): \"") + name;
    std::u16string line;
    std::size_t characters = 0;
    // The limit of 90 covers the whole line, with the number and type in front, not the name
    // alone.
    for (std::size_t i = 0; i < text.size() && characters < 90; ++i, ++characters) {
      const char16_t c = text[i];
      if (c == u'\r' || c == u'\n') {
        // A CR LF pair becomes one '|' and counts once, so "a", CR, LF, "b" reads "a|b".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        line += u'|';
      } else {
        line += c;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) line += text[++i];
      }
    }
    // The closing quote is added after the cut, so a shortened description is still closed.
    return WideToUtf8(line) + "\" ";
  } catch (const std::exception& e) {
    ReportException("Cannot get component data", &e);
    return "";
  }
}

void TComponentWindows::DeleteComponent(int n, bool ask) {
  if (!FullAccess() || !ValidNumber(n)) return;
  // Taken while the component still exists, since the error message below needs it after a removal
  // that may have gone halfway.
  const std::string description = DescribeComponent(n);
  try {
    if (ask && AskYesNoCancel("Delete " + TypeName(GetType(n)) + " component?\r\n" + description) != idYes) return;
    host_.StopScripts();
    // The clip box refers to a component by element and number, so it is cleared before that
    // number passes to another component.
    if (host_.ClipBoxHolds(host_.DisplayedElement(), n)) host_.ClearClipBox();
    RemoveComponent(n);
  } catch (const std::exception& e) {
    ReportException("Cannot delete  " + description, &e);
  }
}

void TComponentWindows::RemoveComponent(int n) {
  if (!ValidNumber(n)) return;
  const std::string description = DescribeComponent(n);
  // What was changed before and the removal are saved as one store operation.
  TCommandStore store(host_);
  try {
    std::uint8_t flags = 0;
    std::int32_t templateMember = 0;
    {
      // Updates stay locked for this block only; the menu, title and template are dealt with after
      // the lock is released.
      TUpdateLockScope lock(*this);
      host_.SaveElement();
      // Remembered before the template is imposed, because RestoreTemplate needs it at the end.
      templateMember = template_;
      flags = host_.ChangeScopeFlags(n);
      host_.ImposeTemplate();
      host_.SetShadow({}, false);
      // The editor gives back the control it hosts when it goes: it goes first, while
      // that control still exists.
      FreeEditor(n);
      FreeDisplayControl(n);
      TComponentData& data = Data();
      const int count = data.ComponentCount();
      ::qv::DeleteComponent(data, n);
      // The imposed data is the element's own now, with the component's members released:
      // it is stored without the component before the template comes back, else the own
      // data would keep naming members the element no longer counts as a user of.
      if (templateMember != 0 && host_.DisplayedElement() > 0) data.Save(host_.DisplayedElement());
      // Closes the gap so that slot numbers match component numbers again. Removing 2 of 4 moves
      // slot 3 to 2 and 4 to 3, each getting its new tag; slot 4 is then cleared.
      for (int k = n; k < count; ++k) {
        controls_[k] = std::move(controls_[k + 1]);
        editors_[k] = std::move(editors_[k + 1]);
        frameMarkers_[k] = frameMarkers_[k + 1];
        SetComponentTag(k);
      }
      controls_[count].reset();
      editors_[count].reset();
      frameMarkers_[count] = 0;
      // Has no effect when the last component has just gone, since there is nothing to make
      // current.
      SetCurrentComponent(1);
      host_.RepaintScrollBox();
    }
    host_.SetModified(flags);
    host_.SetComponentMenuOn(GetComponentNo() > 0);
    HasCurrentComponent();
    // Numbers after n have dropped by one, so the title component is looked up again rather than
    // kept.
    FindTitleComponent();
    host_.SetTitleComponent(titleComponent_);
    if (!(flags & 32)) host_.RestoreTemplate(templateMember, flags);
    host_.SaveElement();
  } catch (const std::exception& e) {
    ReportException("Error removing " + description, &e);
  }
}

void TComponentWindows::DeleteChosenComponents(const TComponentChoice& choices, int count) {
  try {
    if (!FullAccess() || GetComponentNo() == 0) return;
    if (AskYesNo("Delete " + std::to_string(count) + " component" + (count >= 2 ? "s" : "") + "?") != idYes) return;
    DeleteListedComponents(choices);
  } catch (const std::exception& e) {
    ReportException("Error deleting listed component", &e);
  }
}

void TComponentWindows::DeleteListedComponents(const TComponentChoice& choices) {
  try {
    host_.ImposeTemplate();
    // Runs from the highest number down because a removal renumbers those above it. With 2 and 4
    // chosen, deleting 4 leaves 2 in place; the other way round, 4 would have become 3.
    for (int n = GetComponentNo(); n >= 1; --n)
      if (choices[n]) DeleteComponent(n, false);
    titleComponent_ = 0;
    host_.SetTitleComponent(0);
  } catch (const std::exception& e) {
    ReportException("Error deleting listed component", &e);
  }
}

void TComponentWindows::DeleteAllComponents() {
  try {
    // Every removal and the element without its components are one store operation.
    TCommandStore store(host_);
    host_.ImposeTemplate();
    // Going downwards removes the last component each time, so no slots have to be shifted.
    for (int n = GetComponentNo(); n >= 1; --n) DeleteComponent(n, false);
    titleComponent_ = 0;
  } catch (const std::exception& e) {
    ReportException("Error deleting components", &e);
  }
}

bool TComponentWindows::ChooseComponents(const std::string& message, TComponentChoice& choices, int& count) {
  // `choices` brings in the ticks to show and takes back the user's. On a cancel or a wrong count
  // it is left unchanged and the count is 0.
  count = 0;
  try {
    const int components = GetComponentNo();
    std::vector<std::string> lines;
    std::vector<bool> checks;
    for (int n = 1; n <= components; ++n) {
      lines.push_back(DescribeComponent(n));
      checks.push_back(choices[n]);
    }
    if (!host_.ChooseFromChecklist(message, lines, checks)) return false;
    if (checks.size() != lines.size()) {
      ReportError("Wrong component count");
      return false;
    }
    for (int n = 1; n <= components; ++n) {
      // The checklist counts from 0 and components from 1, so line n - 1 belongs to component n.
      choices[n] = checks[n - 1];
      if (choices[n]) ++count;
    }
    return true;
  } catch (const std::exception& e) {
    ReportException("Error choosing components", &e);
    return false;
  }
}

void TComponentWindows::MIDeleteAllClick() {
  TComponentChoice choices{};
  // Ticks the components being edited or dragged, leaving the shown ones for the user to add.
  for (int n = 1; n <= GetComponentNo(); ++n) choices[n] = GetComponentState(n) <= 1;
  int count = 0;
  if (!ChooseComponents("Choose components to delete", choices, count)) return;
  // The chosen components go, and the element with the last of them, as one store
  // operation.
  TCommandStore store(host_);
  DeleteChosenComponents(choices, count);
  // If the user declines the confirmation the components are still there, and the element stays.
  if (GetComponentNo() == 0 && host_.DisplayedElement() > 0) host_.DismissElement();
}

void TComponentWindows::MIDeleteComponentClick() {
  if (FullAccess() && HasCurrentComponent()) DeleteComponent(host_.CurrentComponent(), true);
}

// ---- Canvas -----------------------------------------------------------------------------------------------------

void TComponentWindows::SetNumberTags(bool on) {
  try {
    numberTags_ = on;
    const std::int32_t element = host_.DisplayedElement();
    if (on) {
      for (int n = 1; n <= GetComponentNo(); ++n) {
        SetComponentState(n, 2);
        // Hidden after the state is set, as the tags are to stand in place of the controls.
        if (TComponentControl* control = Control(n)) control->SetVisible(false);
      }
      host_.SetShadow({}, false);
      const std::string number = std::to_string(element) + ": ";
      host_.SetCaption(std::u16string(number.begin(), number.end()) + host_.Caption());
    } else {
      for (int n = 1; n <= GetComponentNo(); ++n) SetComponentState(n, host_.ElementMode());
      if (HasCurrentComponent()) MakeCurrent(host_.CurrentComponent());
      // The title is read again from the collection, which drops the number put in front of the
      // caption when the tags were switched on.
      host_.SetCaption(element > 0 ? Data().Collection().GetTitleText(element) : std::u16string());
    }
    host_.RepaintScrollBox();
    host_.NumberTagsSwitched(on);
  } catch (const std::exception& e) {
    ReportException("Cannot process label status", &e);
  }
}

std::vector<TNumberTag> TComponentWindows::NumberTags(int charWidth, int lineHeight) const {
  std::vector<TNumberTag> tags;
  {
    const TComponentData& data = Data();
    const int count = data.ComponentCount();
    // The kind is the outer loop, so the list holds the names of all components, then the types,
    // then the numbers: with 2 components the order is 1, 2, 1, 2, 1, 2.
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
      for (int n = 1; n <= count; ++n) {
        const TComponentRect r = GetComponentRect(data, n);
        const int x = r.Left + r.Width / 3 + host_.ScrollX();
        const int y = r.Top + r.Height / 3 + host_.ScrollY();
        TNumberTag tag;
        tag.component = n;
        tag.kind = kind;
        // The three tags of a component share one anchor, a third of the way into it, and are
        // stacked below each other: number at the anchor, type one line lower, name two lines
        // lower.
        int px = x, py = y, w = 0, h = 0;
        if (kind == 0) {
          std::string name = FirstCharacters(data.GetRegisteredName(n, false), 20);
          tag.text = name + " (" + std::to_string(data.GetComponentMember(n, data.GetComponentRegistryKind(n))) + ")";
          px = x + charWidth;
          py = y + 2 * lineHeight;
          w = 182;
          h = 19;
        } else if (kind == 1) {
          tag.text = TypeName(data.GetComponentType(n));
          py = y + lineHeight;
          w = 82;
          h = 20;
        } else {
          tag.text = " " + std::to_string(n);
          const std::uint8_t mark = data.GetMCTMark(n);
          if (mark == kMctWrong) tag.text += " W";
          if (mark == kMctCorrect) tag.text += " C";
          px = x - charWidth;
          w = 52;
          h = 21;
        }
        // The bounds begin 2 left of and above the text position, leaving a small margin.
        tag.bounds = {px - 2, py - 2, w, h};
        tags.push_back(tag);
      }
    }
  }
  return tags;
}

std::uint8_t TComponentWindows::FrameMarker(int n) const {
  // A number out of range reads as 0, no marker, so callers need not check it first. The limit is
  // the size of the table, not the present number of components.
  return n >= 1 && n <= kMaxComponents ? frameMarkers_[n] : 0;
}

void TComponentWindows::SetFrameMarker(int n, std::uint8_t value) {
  if (n < 1 || n > kMaxComponents) return;
  frameMarkers_[n] = value;
  host_.RepaintScrollBox();
}

TComponentRect TComponentWindows::FrameMarkerRect(int n) const { return MarkerRect(GetComponentRect(Data(), n)); }

}  // namespace qv
