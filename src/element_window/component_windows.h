// The element window's components as windows: for the displayed element, one display
// control per component and, on demand, an editor window that hosts the component while
// it is edited or dragged. This class keeps them in step with the element mode (the
// display state of each component, visibility by its Display At mask), loads and reloads
// their content from the registries, places them, and lays components out (adding,
// drawing, selecting, moving, stacking, tiling and deleting them), and links registry
// members and files to them.
//
// It runs on the element window's state through TComponentHost and makes its controls
// through the installed TComponentControlFactory (component_controls.h). Every public
// routine catches its own failure, reports it with its message and returns a neutral
// result; the component data is then left as it was.
//
// Component numbers are 1..100 in the order of the component data; 0 stands for the
// window itself. States are those of the element mode: 0 editing and 1 dragging (the
// component lives in its editor), 2 presentation, 3 question, 4 answer, 5 question again,
// 6 answer again, 7 graded (the display control stands alone).
//
// The routines are implemented in component_windows.cpp (loading, states, reloads),
// component_layout.cpp (placement and manipulation) and component_controls.cpp (content,
// transfers, colours, registry links and component files).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "element_window/component_controls.h"
#include "element_window/component_host.h"
#include "registries/rich_members.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"

namespace qv {

class TRegistry;

// Mouse buttons and the keys held with a click.
enum TMouseButton : TMouseButtonCode { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
enum TShiftKey : std::uint8_t { skShift = 1, skAlt = 2, skCtrl = 4, skLeftButton = 8 };

// Frame markers drawn around components (0 none).
constexpr std::uint8_t kFrameMarkerRed = 1;
constexpr std::uint8_t kFrameMarkerBlue = 2;
constexpr std::uint8_t kFrameMarkerStatus = 3;

// Answers of the tiling question.
constexpr int kTileNone = 0;
constexpr int kTileMakeRoom = 1;
constexpr int kTileAll = 2;

// One of the number tags drawn over a component while they are on.
struct TNumberTag {
  int component = 0;
  std::uint8_t kind = 0;  // 0 name, 1 type, 2 number
  std::string text;
  TComponentRect bounds;  // the tag's rectangle in the paint box
};

class TComponentWindows {
 public:
  explicit TComponentWindows(TComponentHost& host);
  ~TComponentWindows();
  TComponentWindows(const TComponentWindows&) = delete;
  TComponentWindows& operator=(const TComponentWindows&) = delete;

  TComponentHost& Host() const { return host_; }
  TComponentData& Data() const { return host_.ComponentData(); }
  // The factory this window's controls and editors come from: its own when the window set
  // one (not owned), else the program's (component_controls.h).
  void SetControlFactory(TComponentControlFactory* factory) { factory_ = factory; }
  TComponentControlFactory& ControlFactory() const { return factory_ ? *factory_ : ComponentControlFactory(); }

  // ---- Loading and destroying --------------------------------------------------------------

  // Loads the displayed element's components unless they are loaded already (then a
  // requested reload is served instead): caption, controls in the element mode, the
  // current and the title component. Failure: "Cannot load components for " + the
  // element's description.
  void LoadElementComponents();
  // Frees every control and editor and empties the component data.
  void DestroyComponents();
  // Gives every component the element mode as its state; the current component becomes
  // 1 when there are components.
  void CreateComponents();
  // The element's colour (the button face for -1 and -16) and background; with `reset`
  // the parameters are reset first.
  void ApplyElementParameters(TComponentData& data, bool reset);

  // The element whose components are loaded (0: the next load rebuilds).
  std::int32_t LastLoadedElement() const { return lastLoaded_; }
  // The displayed element's template member, read at load.
  std::int32_t Template() const { return template_; }
  // The element's template; with one, the fonts set on the data are counted at its save.
  void SetTemplate(std::int32_t member) {
    template_ = member;
    Data().SetFontUsesAtSave(member != 0);
  }
  // The component whose text is the element's title; 0 when none.
  std::uint8_t TitleComponent() const { return titleComponent_; }
  void FindTitleComponent();
  bool ReloadRequested() const { return reloadRequested_; }

  // ---- States ---------------------------------------------------------------------------

  // The central switch: creates the control (and content) when missing, moves the
  // component into its editor for states 0 and 1, out of it for 2..7, and applies the
  // visibility rule.
  void SetComponentState(int n, std::uint8_t state);
  std::uint8_t GetComponentState(int n) const;
  void CreateDisplayControl(int n);
  void CreateEditor(int n);
  // Applies the visibility rule (bit of the state in the Display At mask) and the
  // per-type arrival actions (spell-pad answer, sound play, RTF typing font, OLE).
  void ShowComponent(int n, bool show);
  // Brings the control to the front, repaints its colour and makes it current.
  void ShowObject(int n);
  // Moves the component into (shown) or out of its editor window.
  void SetEditorShown(int n, bool shown);
  void ShowEditor(int n);
  void HideEditor(int n);
  // The editor of component n takes the component's state: its look, and whether its
  // memo and an RTF component's rich edit take typing.
  void ApplyEditorState(int n);
  // An RTF component's rich edit takes typing only while edited in full access, unless the
  // component is marked read-only.
  bool RichEditReadOnly(int n) const;
  // Stores what the shown editor holds (its rectangle, its edited text) into the data.
  void SaveComponentEditor(int n);
  void SaveEditors();
  // The text member that stores the rich document of RTF component n, whose words are
  // `text`: the member shown when it is a rich text that nothing else shows, else the
  // member of the words that holds this very document, else a new member of the words.
  // 0 when the document could not be stored (reported).
  std::int32_t RichTextMember(int n, const std::u16string& text, const std::string& rtf);
  void HideComponent(int n);
  // Asks (by a message) for OLE component n's object to be opened: only in the editing
  // state and only when the component holds an object file (an empty one never is).
  void RequestOleActivation(int n);

  // ---- Reloads ----------------------------------------------------------------------------

  // With `forget` the next load rebuilds everything.
  void RequestReload(bool forget);
  // Reloads every component when a reload was requested or with force. One runs at a
  // time: a reload asked for while one runs follows it, once.
  void ReloadComponents(bool force);
  void ReloadComponent(int n);
  // Puts component n's member of the kind (new or changed) into its editor or control,
  // taking back an edited temporary copy of a text first.
  void ReloadNewMember(int n, std::uint8_t kind);
  // Reloads every other component that holds component n's member of the kind.
  void ReloadOtherUsers(int n, std::uint8_t kind);

  // ---- Queries -------------------------------------------------------------------------------

  // The type; 15 for component 0 and (reported) for a number above the count.
  std::uint8_t GetType(int n) const;
  int GetComponentNo() const;
  // The current component is set and not above the count (otherwise it is cleared).
  bool HasCurrentComponent();
  // A Text, RTF or HTML component in state 0.
  bool IsEditable(int n) const;
  // False with `found` when another Text, RTF or HTML answer component, or a Spell
  // component, exists; true when none does.
  bool FindOtherAnswerComponent(int except, int& found) const;
  // The first component whose type is in the set (a bit per type), from `start` round
  // to start - 1; 0 when none.
  int FindTextComponent(int start, std::uint32_t typeSet) const;

  bool HasEditor(int n) const;
  bool HasDisplayControl(int n) const;
  TComponentControl* Control(int n) const;
  TComponentEditor* Editor(int n) const;
  // The component a control or editor stands for (its tag).
  static int ComponentOfControl(const TComponentControl& control) { return control.Tag(); }
  static int ComponentOfEditor(const TComponentEditor& editor) { return editor.ComponentNumber(); }

  TRegistryKind GetComponentRegistryKind(int n) const;
  std::int32_t GetComponentMember(int n, std::uint8_t kind) const;
  int GetComponentLeft(int n) const;
  int GetComponentTop(int n) const;
  int GetComponentWidth(int n) const;
  int GetComponentHeight(int n) const;
  std::string GetRegisteredName(int n, bool full) const;
  std::int32_t GetHyperlink(int n) const;
  // The stored colour; -1 gives the scroll box's colour.
  std::int32_t GetComponentColor(int n) const;
  bool GetTransparent(int n) const;
  bool IsAnswerComponent(int n) const;
  std::uint8_t GetDisplayAt(int n) const;
  std::uint8_t GetMCTestMark(int n) const;
  std::uint8_t GetPlayOnClick(int n) const;
  std::int32_t GetVideoMember(int n) const;
  std::int32_t GetBinaryMember(int n) const;
  bool IsScaled() const;

  // ---- Placement ------------------------------------------------------------------------------

  void SetComponentTag(int n);
  // The control at the component's rectangle less the scroll positions; true when its
  // bounds changed. A control that its shown editor hosts is left where the editor puts
  // it (inside the editor's frame), a label kept where it was dropped where it is.
  bool PlaceControl(int n);
  // A label dropped in a drag-and-match exercise stays where it was dropped, whatever
  // lays the controls out again (a grade, a resize), until its control goes (the element
  // is shown again). Nothing is stored.
  void KeepWhereDropped(int n);
  // The editor's frame just outside the component's rectangle.
  void PlaceEditor(int n);
  // The inverse of PlaceEditor, stored when the editor's rectangle differs from the
  // stored one (then modified with 2, and 8 for an extra shape or line of the template).
  void SaveEditorCoordinates(int n);
  // The user ended moving or sizing component n's editor with the mouse: its rectangle
  // is stored as one command, on disk when this returns.
  void EditorMoveEnded(int n);
  // Stores the rectangle (pixels) and places the editor around it; the store's result.
  bool SetComponentBounds(int n, int left, int top, int width, int height);
  // Suspends the window's drawing; `changed` tells whether this call took the lock.
  void LockWindowUpdates(bool lock, bool& changed);
  void RestoreWindowUpdates(bool changed);
  bool UpdatesLocked() const { return updateLock_; }

  // ---- Adding and drawing components (component_layout.cpp) ------------------------------------

  // Adds a component of the type at an automatic place and gives it the state; `scale`
  // is the fraction of the paint box it takes next to others.
  bool AddComponent(std::uint8_t type, std::uint8_t state, double scale);
  // The same with the tiling already chosen (AskTileComponents).
  bool AddComponentTiled(std::uint8_t type, std::uint8_t state, double scale, int tiling);
  // False when cancelled; `choice` kTileAll, kTileNone or kTileMakeRoom.
  bool AskTileComponents(std::uint8_t type, int& choice);
  bool NewComponentAt(int left, int top, int width, int height, std::uint8_t type);
  // The component that is to receive new data of the type; 0 when cancelled.
  int ChooseComponentForData(int preferred, std::uint8_t type, double scale, std::u16string& name, bool& created);
  // The same in two steps, so that a command asks its questions before it writes:
  // AskComponentForData asks what the data goes into (false when cancelled) and changes
  // nothing; TakeComponentForData then adds the new component when one was chosen.
  struct TDataTarget {
    std::uint8_t type = 0;
    int component = 0;  // the component that takes the data; 0: a new one
    int tiling = 0;     // the tiling of a new component
    std::u16string before, after;  // around the new component's number in its name
    std::u16string name;           // the name of the data in an existing component
  };
  bool AskComponentForData(int preferred, std::uint8_t type, TDataTarget& target);
  int TakeComponentForData(const TDataTarget& target, double scale, std::u16string& name, bool& created);
  // A component type dropped on the window at (x, y) of the scroll box: drawing starts.
  void StartDrawing(std::uint8_t type, int x, int y);
  void SetDrawingMode(bool on);
  bool DrawingMode() const { return drawing_; }
  // The rubber band of the drawing to the point (relative to component n; 0: the box).
  void DrawRubberBand(int n, int x, int y);
  // Ends the drawing with a component from (x1, y1) to (x2, y2).
  void AddDrawnComponent(int x1, int y1, int x2, int y2);
  void ApplyNewComponentDefaults(int n, std::uint8_t type);
  // A component copied from another element dropped at (x, y) with its pixel size; its
  // record is the copied bytes.
  bool DropComponentCopy(std::uint8_t type, const std::string& record, int x, int y, int width, int height);

  // ---- Selection --------------------------------------------------------------------------------

  void SetCurrentComponent(int n);
  void SelectComponent(int n);
  void SelectNeighbour(int step);
  int NextComponentNumber(int n, int step) const;
  void PlaceShadow(int n);
  void ShowComponentSize(int n);
  void ShowDragPosition(int x, int y);
  // Whether the focus went to the component. `toFront` first brings the element window to
  // the front, for a command run from another window (the main window's menu or toolbars):
  // the component then takes the keys once the window is active.
  bool FocusCurrentComponent(bool toFront = false);
  void RelayoutComponent(int n);

  // ---- Mouse and keyboard ------------------------------------------------------------------------

  // A mouse-down on component n (0: the window, its scroll box or paint box) at (x, y)
  // relative to it.
  void FormMouseDown(int n, TMouseButton button, int x, int y, std::uint8_t shift);
  void ComponentMouseDown(int n, TMouseButton button, int x, int y, std::uint8_t shift);
  void BackgroundMouseDown(TMouseButton button, int x, int y, std::uint8_t shift);
  // A mouse move over component n at (x, y) relative to it.
  void FormMouseMove(int n, int x, int y, std::uint8_t shift);
  // Moves every component in state 1 one pixel (dx, dy one of -1, 0, 1).
  void DragComponents(int dx, int dy);
  // The user moves or sizes component n's editor window: the selection shadow and the
  // component's frame marker go, and the status panel shows the editor's rectangle.
  void EditorMoving(int n);

  // ---- Stacking, tiling, deleting ---------------------------------------------------------------

  void RaiseComponent(int n);
  void SendToBack(int n);
  // "Tile components": the chosen components tiled over their area.
  void TileChosenComponents(const TComponentChoice& choices);
  void MITileComponentsClick();
  void DeleteComponent(int n, bool ask);
  void RemoveComponent(int n);
  void DeleteChosenComponents(const TComponentChoice& choices, int count);
  void DeleteListedComponents(const TComponentChoice& choices);
  void DeleteAllComponents();
  // The check list of the components (one line per description); false when cancelled.
  bool ChooseComponents(const std::string& message, TComponentChoice& choices, int& count);
  std::string DescribeComponent(int n) const;
  void MIDeleteAllClick();
  void MIDeleteComponentClick();

  // ---- Canvas ------------------------------------------------------------------------------------

  void SetNumberTags(bool on);
  bool NumberTagsOn() const { return numberTags_; }
  // The tags drawn for every component, names first, then types, then numbers; `charWidth`
  // and `lineHeight` are the main window's text metrics. Throws what reading the
  // components' names throws (the painter reports it).
  std::vector<TNumberTag> NumberTags(int charWidth, int lineHeight) const;
  std::uint8_t FrameMarker(int n) const;
  void SetFrameMarker(int n, std::uint8_t value);
  // The rectangle of a frame marker: 7 pixels outside the component on every side.
  TComponentRect FrameMarkerRect(int n) const;

  // ---- Content and transfers (component_controls.cpp) --------------------------------------------

  void LoadComponentContent(int n);
  void LoadTextComponent(int n);
  void LoadSpellPad(int n);
  void LoadShape(int n);
  void LoadLine(int n);
  void LoadButtonText(int n);
  void LoadRTFComponent(int n);
  void LoadHTMLComponent(int n);
  // The view settings of HTML component n from its data: locked when read-only, the
  // answer flag, the whole-document flag and its border, the base font, the stylesheet.
  THtmlViewSettings HtmlViewSettings(int n) const;
  // Stores a modified HTML view: its document becomes the file of the text member named
  // by the document's plain text; a document without markup makes that member a plain
  // text; an emptied document leaves the component without a text. A member that other
  // elements use keeps its document unless this one is the same, byte for byte.
  void SaveHTMLComponent(int n);
  // When other elements use the HTML member of component n too, the component takes a
  // member of its own holding a copy of the document (its "_files" references still
  // reaching the pictures of the shared one) and shows it, so that a change of the
  // document's files stays with this element. True when the component has the member to
  // itself now.
  bool TakeOwnHTMLMember(int n);
  // Moves the control into the editor (shown) or back, with its data.
  void TransferComponent(int n, bool shown);
  void ReloadEditorMember(int n, std::int32_t member, bool forced, std::uint8_t kind);
  void ReloadControlMember(int n, std::int32_t member, bool forced, std::uint8_t kind);
  void ApplyComponentColor(int n);
  void SetComponentCursor(int n);
  // The font a component's text is shown in: its font member's, else the collection's
  // answer or question font. A lookup that fails reports "Cannot get font for " and the
  // component and gives the question font.
  TFont GetComponentFont(int n) const;
  // The control (a memo, a label) shows component n's font again; a failure reports
  // "Cannot reload font at " and the component and leaves the font it had.
  void ReloadFont(TComponentControl& control, int n) const;

  // ---- Registry links and files --------------------------------------------------------------------

  TRegistry* GetComponentRegistry(int n) const;
  // Links the member of the kind to the component and reloads it when it changed.
  void LinkRegistryMember(int n, std::int32_t member, std::uint8_t kind);
  // A sound member about to be linked to sound component n: the text the component is to
  // take (the member's name), after asking "Replace sound's text?" when the user wrote a
  // text of their own; nothing when the text stays.
  std::optional<std::u16string> LinkedSoundText(int n, std::int32_t member, std::uint8_t kind);
  // The user's command linking the member to component n: the link, the registry's use
  // and the element's data are one store operation, on disk when it returns (the question
  // about the sound's text is asked before it opens).
  void LinkMemberToComponent(int n, std::uint8_t kind, std::int32_t member);
  void LinkSelection(std::uint8_t kind, std::int32_t member);
  bool GetSelectionRegistryKind(std::uint8_t& kind) const;
  // Component n's text member := member (modified with 4); the font follows unless asked
  // not to.
  void SetTextMember(int n, std::int32_t member, bool reloadFont);
  // "Delete registry link" on the current component.
  void MIDeleteLinkClick();
  // "Delete file" on the current component.
  void MIDeleteFileClick();
  // "Rename member" on the current component: the registry asks for the new name of the
  // component's member (offering a merge with a member of that name); every component
  // is reloaded after a rename. RTF and HTML components are left alone.
  void MIRenameMemberClick();
  // The file behind the component: a temporary copy of a text member's text, or the
  // member's file (primary place, else secondary, copied to the primary place when
  // asked), or the file that the member's link names for an object linked where it
  // lies (never copied). Path empty when there is none.
  void GetComponentFile(int n, bool copyToPrimary, std::string& path, std::string& name);
  std::string GetComponentFileName(int n);

  // The temp folder's file of the displayed element's component n:
  // "<element>-<n>" + the extension.
  std::string TempTextFile(int n, const std::string& extension) const;

  // The picture hint: a mouse move at (x, y) over image n in a display state widens the
  // range of positions seen over it; once that range spans more than a fifth of the
  // picture's width or height, the picture's hint shows. Following another image, or a
  // picture loaded, starts the range afresh.
  void UpdatePictureHint(int n, int x, int y);
  void ResetPictureHint();

 private:
  bool ValidNumber(int n) const { return n >= 1 && n <= GetComponentNo(); }
  // LinkRegistryMember with the sound text already asked for (LinkedSoundText).
  void LinkAnsweredMember(int n, std::int32_t member, std::uint8_t kind, const std::optional<std::u16string>& soundText);
  void FreeDisplayControl(int n);
  void FreeEditor(int n);
  // The editor's frame thickness.
  void FrameInset(int& d1, int& d2) const;
  // Brings the shown video components back above component n (itself not a video).
  void KeepVideosInFront(int n);
  // The rectangle the editor stands for (the inverse of PlaceEditor).
  TComponentRect EditorComponentRect(int n) const;
  // Takes back an outside editor's copy of component n's text member (temp folder +
  // element + "-" + n + ".rtf", else ".txt") into the member itself and deletes it; a copy
  // that cannot be taken in is kept and reported.
  void TakeBackTemporaryText(int n, std::int32_t member);
  // Removes the outside editor's copies of component n's text that hold no edit made
  // outside: the program's own store of the text is newer than a copy it wrote and that
  // stayed as it was written, or than one left behind by an earlier run.
  void DropUneditedCopies(int n);
  // Makes n (wrapped into 1..count) the current component even when it is already.
  void MakeCurrent(int n);
  // The hint of image n's picture file: its member's name in double quotes, then the
  // lines "Size=", "Date=" and the file.
  std::u16string PictureHintText(int n, const std::string& path) const;

  TComponentHost& host_;
  // Entries 1..100 of the element table: the editors and the display controls.
  std::array<std::unique_ptr<TComponentEditor>, kMaxComponents + 1> editors_;
  std::array<std::unique_ptr<TComponentControl>, kMaxComponents + 1> controls_;
  TComponentControlFactory* factory_ = nullptr;
  std::int32_t lastLoaded_ = 0;
  bool reloadRequested_ = false;
  // A reload runs; another was asked for while it ran.
  bool reloading_ = false;
  bool reloadAgain_ = false;
  std::uint8_t titleComponent_ = 0;
  std::int32_t template_ = 0;
  bool updateLock_ = false;
  std::array<std::uint8_t, kMaxComponents + 1> frameMarkers_{};
  std::array<bool, kMaxComponents + 1> keptWhereDropped_{};
  // The frame each editor was last placed at from its component's stored rectangle: an
  // editor still there was not moved, whatever the scroll box's size or scroll position
  // did meanwhile, and stores nothing.
  std::unordered_map<const TComponentEditor*, TComponentRect> placedEditors_;
  // What each copy of a text written for an outside program held when it was written: a
  // copy that still holds it brings no edit back.
  std::unordered_map<std::string, std::string> writtenCopies_;
  // Drawing a new component with the mouse.
  bool drawing_ = false;
  std::uint8_t drawingType_ = 0;
  int drawStartX_ = 0;
  int drawStartY_ = 0;
  int lastLineX_ = 0;
  int lastLineY_ = 0;
  bool numberTags_ = false;
  // The image whose mouse positions are followed for its hint, and their range (all 0
  // when reset).
  struct TPictureHintTracking {
    std::uint8_t component = 0;
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  } pictureHint_;
};

class TDatabase;


// Whether the memo of a component editor (Text, Spell, Sound) is read-only: a spell pad's
// never; a text's or sound's outside full access always; else while edited never, while
// dragged always, and in a presentation state when the component is a hyperlink or the
// user does not edit on click.
bool EditorMemoReadOnly(std::uint8_t type, std::uint8_t state, bool fullAccess, bool hyperlink, bool editOnClick);
// What is reported when the editor of component n (of the type) cannot take its state.
std::string EditorStateFailure(std::uint8_t type, int n);

// Holds the window-update lock for a scope, releasing only what it took, also after a
// failure.
// Locks (or, with `on` false, unlocks) the window updates of the component windows or of
// the element window for as long as it lives, and puts the earlier state back.
template <class TLockable>
class TUpdateLockScope {
 public:
  explicit TUpdateLockScope(TLockable& windows, bool on = true) : windows_(windows) {
    windows_.LockWindowUpdates(on, changed_);
  }
  ~TUpdateLockScope() { windows_.RestoreWindowUpdates(changed_); }
  TUpdateLockScope(const TUpdateLockScope&) = delete;
  TUpdateLockScope& operator=(const TUpdateLockScope&) = delete;

 private:
  TLockable& windows_;
  bool changed_ = false;
};

}  // namespace qv
