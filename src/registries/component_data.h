// The components of one element (or of one template): at most 100 positioned components,
// each a fixed-size record whose layout depends on its type, plus the element's
// parameters (colour, background, task, category, read point, hyperlink).
//
// A component does not hold its objects (texts, images, sounds, fonts ...): its record
// holds member numbers of the collection's registries, and the element is a user of every
// member it holds. The records and the parameters are written to compon.dat byte for byte,
// so their layouts below are a file format: every offset and reserved byte is binding.
// Reserved bytes are zero at creation (Sound byte 30 and Video byte 21 are 1) and are
// written back as they were read.
//
// Storage in compon.dat (Save, LoadElement, ...) lives in component_storage.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/binary_records.h"
#include "registries/registry_records.h"

namespace qv {

class TDatabase;
class TScrollBoxMetrics;
class TRegistry;

// ---- Component types ------------------------------------------------------------------------

enum TComponentType : std::uint8_t {
  ctText = 0,
  ctSpell = 1,
  ctImage = 2,
  ctSound = 3,
  ctVideo = 4,
  ctEllipse = 5,
  ctRect = 6,
  ctRRect = 7,
  ctDownLine = 8,
  ctUpLine = 9,
  ctScript = 10,
  ctBinary = 11,
  ctRTF = 12,
  ctHTML = 13,
  ctOLE = 14,
  ctNone = 15,  // an empty placeholder: no record
};

constexpr int kMaxComponents = 100;
constexpr std::uint16_t kElementParametersSize = 39;

inline bool IsShapeType(std::uint8_t type) { return type >= ctEllipse && type <= ctRRect; }
inline bool IsLineType(std::uint8_t type) { return type == ctDownLine || type == ctUpLine; }

// The word for the type ("Text", "Shape", ...); above 14 the name is left as it was.
void ComponentTypeName(std::uint8_t type, std::string& name);
// The type of a keyword of the element text format ("TEXT", "PROGRAM", ...), compared in
// upper case; an unknown keyword gives Text (reported as a bug).
TComponentType ComponentTypeFromKeyword(const std::string& keyword);
// The record size of the type; 0 for 15 and above.
std::uint16_t ComponentRecordSize(std::uint8_t type);
// The registry kind of the type's main object; none for shapes, lines and 15 and above.
TRegistryKind ComponentRegistryKind(std::uint8_t type);
// The type that shows a member of the kind opened as a component; ctNone for kinds that
// no component shows.
TComponentType ComponentTypeForKind(std::uint8_t kind);
// Whether a component of the type can hold a member of the kind.
bool ComponentHoldsKind(std::uint8_t type, std::uint8_t kind);
// The kind of a lower-case registry name ("text", "ole", "phonetic source", ...); exact
// comparison, rkNone for anything else.
TRegistryKind RegistryKindFromName(const std::string& name);
// Stored alignment codes (0 left, 1 centred, 2 right) and those of the element window's
// controls (0 left, 1 right, 2 centre) into each other: 1 and 2 exchanged, all else 0.
std::uint8_t SwapAlignmentCode(std::uint8_t code);

// ---- Display masks ------------------------------------------------------------------------
// Bit i of a DisplayAt (or PlayAt) mask: shown (played) while the element is in element
// mode i.

enum TDisplayBit : std::uint8_t {
  dbEditing = 0x01,
  dbDragging = 0x02,
  dbBrowsing = 0x04,
  dbFirstQuestion = 0x08,
  dbFirstAnswer = 0x10,
  dbQuestion = 0x20,
  dbAnswer = 0x40,
  dbGraded = 0x80,
};

constexpr std::uint8_t kShownAlways = 0xFF;
// At the answers and after grading: an answer component (the low three bits are kept).
constexpr std::uint8_t kAnswerMask = 0xD0;
// Every learning state.
constexpr std::uint8_t kLearningMask = 0xF8;
// Editing, dragging, browsing and the question, hidden at the answer: an occluding shape.
constexpr std::uint8_t kOcclusionMask = 0x2F;
// A sound that plays by itself at the answer and after grading (new sounds).
constexpr std::uint8_t kPlayAtAnswer = 0xD0;

// The names of the bits in the display-at dialog, bit 0 first.
extern const char* const kDisplayAtNames[8];

// ---- Values of record fields --------------------------------------------------------------

// A component without a colour of its own takes the scroll box's colour.
constexpr std::int32_t kComponentNoColor = -1;
constexpr std::int32_t kSystemWindow = static_cast<std::int32_t>(0xFF000005u);
constexpr std::int32_t kSystemWindowText = static_cast<std::int32_t>(0xFF000008u);
constexpr std::int32_t kSystemButtonFace = static_cast<std::int32_t>(0xFF00000Fu);
constexpr std::int32_t kSystemButtonShadow = static_cast<std::int32_t>(0xFF000010u);

// Multiple-choice marks (TestElement).
constexpr std::uint8_t kMctNone = 0;
constexpr std::uint8_t kMctWrong = 1;
constexpr std::uint8_t kMctCorrect = 2;

// Player panels of sounds and videos.
constexpr std::uint8_t kPanelNone = 1;
constexpr std::uint8_t kPanelButtons = 2;
constexpr std::uint8_t kPanelRecorder = 3;
constexpr std::uint8_t kPanelSlider = 4;

// Image stretch modes.
constexpr std::uint8_t kStretchNone = 0;
constexpr std::uint8_t kStretch = 1;
constexpr std::uint8_t kStretchProportional = 2;

constexpr std::size_t kButtonTextLength = 20;

// ---- Records ------------------------------------------------------------------------------
// All little-endian and packed. Member fields are 32-bit member numbers of the registry
// named (0 none); Hyperlink is an element number (0 none).

#pragma pack(push, 1)

// The head of every component record. The coordinates are pixels of the element window's
// scroll box, or 1/10000 of its width (Left, Width) or height (Top, Height) when the
// element is scaled.
struct TComponentHead {
  std::int16_t Left;       // 0
  std::int16_t Top;        // 2
  std::int16_t Width;      // 4
  std::int16_t Height;     // 6
  std::uint8_t DisplayAt;  // 8
};

struct TTextComponent {
  TComponentHead Head;
  std::int32_t Hyperlink;      // 9
  std::uint8_t Reserved13[4];  // 13
  std::int32_t TextMember;     // 17
  std::uint8_t Center;         // 21: 0 left, 1 centred, 2 right
  std::int32_t Color;          // 22
  std::int32_t FontMember;     // 26
  std::uint8_t Reserved30;     // 30
  std::uint8_t ClickPlay;      // 31
  std::uint8_t TestElement;    // 32
  std::uint8_t Transparent;    // 33
};

struct TSpellComponent {
  TComponentHead Head;
  std::int32_t Hyperlink;      // 9
  std::uint8_t Reserved13[4];  // 13
  std::int32_t TextMember;     // 17: the expected answer
  std::uint8_t Reserved21[2];  // 21
  std::int32_t Color;          // 23
  std::int32_t FontMember;     // 27
  std::uint8_t Reserved31;     // 31
  std::uint8_t CaseSensitive;  // 32
  std::uint8_t Reserved33;     // 33
};

struct TImageComponent {
  TComponentHead Head;
  std::int32_t Hyperlink;    // 9
  std::uint8_t Scaling[4];   // 13: crop and zoom margins in percent
  std::int32_t ImageMember;  // 17
  std::uint8_t Stretch;      // 21
  std::uint8_t ClickPlay;    // 22
  std::uint8_t TestElement;  // 23
  std::uint8_t Transparent;  // 24
};

struct TSoundComponent {
  TComponentHead Head;
  std::int32_t Hyperlink;      // 9
  std::uint8_t Reserved13[4];  // 13
  std::int32_t SoundMember;    // 17
  std::int32_t TextMember;     // 21: the caption
  std::int32_t FontMember;     // 25: the caption's font
  std::uint8_t Center;         // 29: the caption's alignment
  std::uint8_t Reserved30;     // 30: 1 at creation
  std::int32_t Color;          // 31
  std::int32_t StartPosition;  // 35
  std::int32_t EndPosition;    // 39
  std::uint8_t Continuous;     // 43
  std::uint8_t Reserved44;     // 44
  std::uint8_t Transparent;    // 45
  std::uint8_t PlayAt;         // 46: display-at mask of the states in which it plays
  std::uint8_t Panel;          // 47
};

struct TVideoComponent {
  TComponentHead Head;
  std::int32_t Hyperlink;      // 9
  std::uint8_t Continuous;     // 13
  std::uint8_t Reserved14[3];  // 14
  std::int32_t VideoMember;    // 17
  std::uint8_t Reserved21;     // 21: 1 at creation
  std::int32_t StartPosition;  // 22
  std::int32_t EndPosition;    // 26
  std::uint8_t Panel;          // 30
};

// Ellipse, Rect and RRect.
struct TShapeComponent {
  TComponentHead Head;
  std::int32_t Hyperlink;      // 9
  std::uint8_t Reserved13[3];  // 13
  std::uint8_t ClickPlay;      // 16
  std::int32_t Color;          // 17: the fill
  std::uint8_t Reserved21;     // 21
  std::uint8_t Style;          // 22: brush style, 0 solid, 1 clear, 2-7 hatches
  std::uint8_t Reserved23[4];  // 23
};

// DownLine and UpLine.
struct TLineComponent {
  TComponentHead Head;
  std::uint8_t Reserved9[8];  // 9
  std::int32_t Color;         // 17: the pen
  std::uint8_t Reserved21;    // 21
  std::uint8_t Width;         // 22: pen width in pixels
  std::uint8_t Style;         // 23: pen style, 0 solid ... 6 inside frame
};

// Script and Binary (the stop button is the script's only).
struct TScriptComponent {
  TComponentHead Head;
  std::int32_t Member;                            // 9: script or binary member
  std::int32_t Color;                             // 13
  ShortString<kButtonTextLength> PlayButtonText;  // 17
  ShortString<kButtonTextLength> StopButtonText;  // 38
  std::uint8_t Reserved59[4];                     // 59
};

struct TRtfComponent {
  TComponentHead Head;
  std::int32_t Hyperlink;      // 9
  std::uint8_t Reserved13[4];  // 13
  std::int32_t TextMember;     // 17
  std::int32_t Color;          // 21
  std::uint8_t ReadOnly;       // 25
  std::uint8_t ClickPlay;      // 26
  std::uint8_t TestElement;    // 27
  std::uint8_t Reserved28;     // 28
};

struct THtmlComponent {
  TComponentHead Head;
  std::int32_t Hyperlink;      // 9
  std::uint8_t ReadOnly;       // 13
  std::uint8_t FullHtml;       // 14: 1 at creation
  std::uint16_t FontMember;    // 15: default font of the view; the element that links it is its user
  std::int32_t TextMember;     // 17
  std::uint8_t Reserved21[2];  // 21
  std::uint8_t TestElement;    // 23
  std::int32_t StyleMember;    // 24: the stylesheet; 0 the default one
};

struct TOleComponent {
  TComponentHead Head;
  std::int32_t Hyperlink;      // 9
  std::uint8_t Reserved13[4];  // 13
  std::int32_t OleMember;      // 17
  std::uint8_t Reserved21[5];  // 21
  std::uint8_t ClickPlay;      // 26
  std::uint8_t TestElement;    // 27
  std::uint8_t Reserved28;     // 28
};

// The element as a whole.
struct TElementParameters {
  std::int32_t ElementColor;        // 0: scroll box colour; -1 the window's default
  std::uint8_t AutoPlay;            // 4
  std::uint8_t ChangeMark;          // 5: 0, 1 or 2 as the element window sets it
  std::int32_t BackgroundImage;     // 6: image member
  std::uint8_t BackgroundStyle;     // 10: 0 Tile, 1 Center, 2 TopLeft, 3 Stretch
  std::int32_t Tasklist;            // 11: tasklist member
  std::int32_t Task;                // 15: the task within the tasklist
  std::int32_t Category;            // 19: category member
  std::uint8_t Scaled;              // 23: 1 coordinates in 1/10000 of the scroll box
  std::int32_t ReadPointStart;      // 24
  std::uint16_t ReadPointLength;    // 28
  std::uint8_t ReadPointComponent;  // 30
  std::int32_t Hyperlink;           // 31: element
  std::int32_t ReadPointScrollTop;  // 35
};

#pragma pack(pop)

static_assert(sizeof(TComponentHead) == 9);
static_assert(sizeof(TTextComponent) == 34);
static_assert(sizeof(TSpellComponent) == 34);
static_assert(sizeof(TImageComponent) == 25);
static_assert(sizeof(TSoundComponent) == 48);
static_assert(sizeof(TVideoComponent) == 31);
static_assert(sizeof(TShapeComponent) == 27);
static_assert(sizeof(TLineComponent) == 24);
static_assert(sizeof(TScriptComponent) == 63);
static_assert(sizeof(TRtfComponent) == 29);
static_assert(sizeof(THtmlComponent) == 28);
static_assert(sizeof(TOleComponent) == 29);
static_assert(sizeof(TElementParameters) == kElementParametersSize);

static_assert(offsetof(TTextComponent, TextMember) == 17 && offsetof(TTextComponent, Center) == 21 &&
              offsetof(TTextComponent, Color) == 22 && offsetof(TTextComponent, FontMember) == 26 &&
              offsetof(TTextComponent, ClickPlay) == 31 && offsetof(TTextComponent, Transparent) == 33);
static_assert(offsetof(TSpellComponent, Color) == 23 && offsetof(TSpellComponent, FontMember) == 27 &&
              offsetof(TSpellComponent, CaseSensitive) == 32);
static_assert(offsetof(TImageComponent, Scaling) == 13 && offsetof(TImageComponent, ImageMember) == 17 &&
              offsetof(TImageComponent, Stretch) == 21 && offsetof(TImageComponent, Transparent) == 24);
static_assert(offsetof(TSoundComponent, TextMember) == 21 && offsetof(TSoundComponent, FontMember) == 25 &&
              offsetof(TSoundComponent, Center) == 29 && offsetof(TSoundComponent, Color) == 31 &&
              offsetof(TSoundComponent, StartPosition) == 35 && offsetof(TSoundComponent, EndPosition) == 39 &&
              offsetof(TSoundComponent, Continuous) == 43 && offsetof(TSoundComponent, Transparent) == 45 &&
              offsetof(TSoundComponent, PlayAt) == 46 && offsetof(TSoundComponent, Panel) == 47);
static_assert(offsetof(TVideoComponent, Continuous) == 13 && offsetof(TVideoComponent, VideoMember) == 17 &&
              offsetof(TVideoComponent, StartPosition) == 22 && offsetof(TVideoComponent, EndPosition) == 26 &&
              offsetof(TVideoComponent, Panel) == 30);
static_assert(offsetof(TShapeComponent, ClickPlay) == 16 && offsetof(TShapeComponent, Color) == 17 &&
              offsetof(TShapeComponent, Style) == 22);
static_assert(offsetof(TLineComponent, Color) == 17 && offsetof(TLineComponent, Width) == 22 &&
              offsetof(TLineComponent, Style) == 23);
static_assert(offsetof(TScriptComponent, Member) == 9 && offsetof(TScriptComponent, Color) == 13 &&
              offsetof(TScriptComponent, PlayButtonText) == 17 && offsetof(TScriptComponent, StopButtonText) == 38 &&
              offsetof(TScriptComponent, Reserved59) == 59);
static_assert(offsetof(TRtfComponent, Color) == 21 && offsetof(TRtfComponent, ReadOnly) == 25 &&
              offsetof(TRtfComponent, ClickPlay) == 26 && offsetof(TRtfComponent, TestElement) == 27);
static_assert(offsetof(THtmlComponent, ReadOnly) == 13 && offsetof(THtmlComponent, FullHtml) == 14 &&
              offsetof(THtmlComponent, FontMember) == 15 && offsetof(THtmlComponent, TextMember) == 17 &&
              offsetof(THtmlComponent, TestElement) == 23 && offsetof(THtmlComponent, StyleMember) == 24);
static_assert(offsetof(TOleComponent, OleMember) == 17 && offsetof(TOleComponent, ClickPlay) == 26 &&
              offsetof(TOleComponent, TestElement) == 27);
static_assert(offsetof(TElementParameters, AutoPlay) == 4 && offsetof(TElementParameters, BackgroundImage) == 6 &&
              offsetof(TElementParameters, BackgroundStyle) == 10 && offsetof(TElementParameters, Tasklist) == 11 &&
              offsetof(TElementParameters, Task) == 15 && offsetof(TElementParameters, Category) == 19 &&
              offsetof(TElementParameters, Scaled) == 23 && offsetof(TElementParameters, ReadPointStart) == 24 &&
              offsetof(TElementParameters, ReadPointLength) == 28 &&
              offsetof(TElementParameters, ReadPointComponent) == 30 && offsetof(TElementParameters, Hyperlink) == 31 &&
              offsetof(TElementParameters, ReadPointScrollTop) == 35);
static_assert(PackedRecord<TTextComponent> && PackedRecord<TScriptComponent> && PackedRecord<TElementParameters>);

// ---- One component in memory ------------------------------------------------------------------
// Only the type, the size and the record reach compon.dat; the flags and marks are the
// element window's and the template merge's run-time state.

struct TComponentSlot {
  std::uint8_t type = ctNone;
  std::unique_ptr<std::uint8_t[]> record;  // none for type 15
  std::uint16_t recordSize = 0;
  std::uint8_t displayState = 2;  // the element mode the element window shows it in
  std::uint8_t hasDisplayControl = 0;
  std::uint8_t hasEditor = 0;
  std::uint8_t contentLoaded = 0;
  std::uint8_t editorShown = 0;
  std::uint8_t showingAlternative = 0;  // the control shows a translation or transcription
  std::uint8_t sourceNumber = 0;  // the component last merged into this one
  std::uint8_t tExtMark = 0;      // the last merge found no source for it
  std::uint8_t sExtMark = 0;      // the last merge appended it from the source
};

// Offsets in a component record of its text member (Text, Spell, RTF, HTML; Sound's
// caption) and of its counted 32-bit font member (Text, Spell, Sound); -1 for none.
int TextMemberOffset(std::uint8_t type);
int FontMemberOffset(std::uint8_t type);

class TComponentData {
 public:
  // Empty: no components, not modified, parameters reset with zeroing. The collection's
  // registries hold the members; the collection's files hold the records.
  explicit TComponentData(TDatabase& collection);
  ~TComponentData();
  TComponentData(const TComponentData&) = delete;
  TComponentData& operator=(const TComponentData&) = delete;

  TDatabase& Collection() const { return collection_; }
  // The element whose components these are; 0 for a template's.
  std::int32_t ElementNumber() const { return element_; }
  void SetElementNumber(std::int32_t element) { element_ = element; }
  int ComponentCount() const { return count_; }
  bool IsModified() const { return modified_ != 0; }
  void SetModified() { modified_ = 1; }
  void ClearModified() { modified_ = 0; }
  // The scroll box whose size scaled coordinates refer to: the window's own when it set
  // one (not owned), else the program's (component_geometry.h).
  TScrollBoxMetrics* Metrics() const { return metrics_; }
  void SetMetrics(TScrollBoxMetrics* metrics) { metrics_ = metrics; }

  // ---- Parameters ---------------------------------------------------------------------

  const TElementParameters& Parameters() const { return parameters_; }
  // Takes all 39 bytes; sets the modified flag.
  void SetParameters(const TElementParameters& parameters);
  // With `zero` all 39 bytes are cleared first; then colour -1, AutoPlay 1, Scaled 1, no
  // background image, background style 0, no read point, scroll top 0, no hyperlink.
  // Without `zero` the change mark, tasklist, task and category stay.
  void ResetParameters(bool zero);
  bool GetAutoPlay() const { return parameters_.AutoPlay != 0; }
  void SetAutoPlay(bool on);
  std::int32_t GetElementColor() const { return parameters_.ElementColor; }
  void SetElementColor(std::int32_t color);

  // ---- Slots --------------------------------------------------------------------------
  // Components are numbered 1 to ComponentCount() without gaps. An operation given a
  // number outside 1..100 reports it (with its own message where it has one) and gives
  // its neutral result; a number without a component reads as a type without the field.

  // Adds component n (which must be count + 1) of the type: a zeroed record with the
  // type's defaults, display state 2, source number n. False when 100 components exist
  // or the component cannot be made.
  bool NewComponent(int n, std::uint8_t type);
  // Frees the last component's record; the following slots are not moved, so callers
  // dispose from the last component down.
  void DisposeComponent(int n);
  // Disposes every component, the last first.
  void DisposeComponents();
  // The type byte; ctNone past the count.
  std::uint8_t GetComponentType(int n) const;
  // The record bytes (the first four 16-bit values are the coordinates); nullptr when
  // the component has none.
  std::uint8_t* GetComponentRecord(int n);
  const std::uint8_t* GetComponentRecord(int n) const;
  std::uint16_t GetRecordSize(int n) const;
  // The slot's run-time state; nullptr outside 1..100.
  const TComponentSlot* GetSlot(int n) const;
  // The slot itself, for the operations that copy, move and delete whole components;
  // nullptr outside 1..100.
  TComponentSlot* GetSlotForUpdate(int n) { return SlotAt(n); }

  // ---- Record fields --------------------------------------------------------------------
  // Each getter gives the field of the component's type, or the neutral value noted for
  // a type without it; each setter stores into the type's field and sets the modified
  // flag, and does nothing for a type without it.

  std::uint8_t GetDisplayAt(int n) const;  // all types; 0 none
  void SetDisplayAt(int n, std::uint8_t mask);
  std::uint8_t GetPlayAt(int n) const;  // Sound; 0 others
  void SetPlayAt(int n, std::uint8_t mask);
  std::int32_t GetComponentColor(int n) const;  // -1 for types without a colour
  void SetComponentColor(int n, std::int32_t color);
  // In the codes of the element window's controls (SwapAlignmentCode of the stored code).
  std::uint8_t GetAlignment(int n) const;  // Text, Sound; 0 others
  void SetAlignment(int n, std::uint8_t controlAlignment);
  bool GetTransparent(int n) const;  // Text, Image, Sound; true others
  void SetTransparent(int n, bool on);
  std::uint8_t GetClickPlay(int n) const;  // Text, Image, shapes, RTF, OLE; 0 others
  void SetClickPlay(int n, std::uint8_t component);
  std::uint8_t GetMCTMark(int n) const;  // Text, Image, HTML, RTF, OLE; 0 others
  void SetMCTMark(int n, std::uint8_t mark);
  std::int32_t GetHyperlink(int n) const;  // all but lines, Script and Binary; 0 others
  void SetHyperlink(int n, std::int32_t element);
  bool GetCaseSensitive(int n) const;  // Spell
  void SetCaseSensitive(int n, bool on);
  std::uint8_t GetStretch(int n) const;  // Image
  void SetStretch(int n, std::uint8_t mode);
  // Image: the four crop and zoom bytes; false (all 0) for other types.
  bool GetImageScaling(int n, std::array<std::uint8_t, 4>& scaling) const;
  void SetImageScaling(int n, const std::array<std::uint8_t, 4>& scaling);
  std::uint8_t GetPanel(int n) const;  // Sound, Video
  void SetPanel(int n, std::uint8_t panel);
  bool GetContinuous(int n) const;  // Sound, Video
  void SetContinuous(int n, bool on);
  // Sound and Video: the play range; false (both 0) for other types.
  bool GetPlayRange(int n, std::int32_t& start, std::int32_t& end) const;
  void SetPlayRange(int n, std::int32_t start, std::int32_t end);
  std::string GetPlayButtonText(int n) const;  // Script, Binary; at most 20 characters kept
  void SetPlayButtonText(int n, const std::string& text);
  std::string GetStopButtonText(int n) const;  // Script
  void SetStopButtonText(int n, const std::string& text);
  std::uint8_t GetLineWidth(int n) const;  // lines; 1 others
  void SetLineWidth(int n, std::uint8_t width);
  void SetLineStyle(int n, std::uint8_t style);
  void SetShapeStyle(int n, std::uint8_t style);
  bool GetReadOnly(int n) const;  // RTF, HTML; false others
  void SetReadOnly(int n, bool on);
  bool IsFullHTML(int n) const;  // HTML; true others
  void SetFullHTML(int n, bool on);

  // ---- Slot flags (they leave the modified flag alone) ----------------------------------------

  std::uint8_t GetDisplayState(int n) const;
  void SetDisplayState(int n, std::uint8_t state);
  bool HasDisplayControl(int n) const;
  void SetHasDisplayControl(int n, bool on);
  bool HasEditor(int n) const;
  void SetHasEditor(int n, bool on);
  bool IsContentLoaded(int n) const;
  void SetContentLoaded(int n, bool on);
  bool IsShowingAlternative(int n) const;
  void SetShowingAlternative(int n, bool on);
  bool IsEditorShown(int n) const;
  void SetEditorShown(int n, bool on);
  bool GetTExtMark(int n) const;
  bool GetSExtMark(int n) const;

  // ---- Registry members ------------------------------------------------------------------
  // A setter that changes a member moves the element from the old member's users to the
  // new member's (the stored number is the new member's final one after redirection), sets
  // the modified flag and gives true; setting the value already held changes nothing.

  // Text, Spell, RTF, HTML at 17, Sound's caption at 21; 0 others.
  std::int32_t GetTextMember(int n) const;
  // With `followFont` a Text, Spell or Sound component takes the font associated with a
  // plain or UTF-8 text member as its font member.
  bool SetTextMember(int n, std::int32_t member, bool followFont);
  // Text 26, Spell 27, Sound 25, HTML 15; 0 others.
  std::int32_t GetFontMember(int n) const;
  // For Text, Spell and Sound the font also becomes the associated font of the text
  // member. The element leaves the old font's users and joins the new one's (an HTML text
  // takes its font as its base font), unless the font uses are settled when the element is
  // saved; a member of 65535 or more is not stored in an HTML component.
  bool SetFontMember(int n, std::int32_t member);
  // With `atSave` the font setter leaves the user lists alone: the data shows an element
  // through its template, and the element's save counts the element for the fonts its own
  // data keeps and the template for those of its layout.
  void SetFontUsesAtSave(bool atSave) { fontUsesAtSave_ = atSave; }
  std::int32_t GetImageMember(int n) const;
  bool SetImageMember(int n, std::int32_t member);
  // The image member the component's member was merged into (its redirection's end):
  // stored without touching the user lists, which the merge already joined.
  bool TakeRedirectedImageMember(int n, std::int32_t member);
  std::int32_t GetSoundMember(int n) const;
  bool SetSoundMember(int n, std::int32_t member);
  std::int32_t GetVideoMember(int n) const;
  bool SetVideoMember(int n, std::int32_t member);
  std::int32_t GetOLEMember(int n) const;
  bool SetOLEMember(int n, std::int32_t member);
  std::int32_t GetScriptMember(int n) const;
  bool SetScriptMember(int n, std::int32_t member);
  std::int32_t GetBinaryMember(int n) const;
  bool SetBinaryMember(int n, std::int32_t member);
  // HTML: the stylesheet (style registry); 0 others.
  std::int32_t GetStyleMember(int n) const;
  bool SetStyleMember(int n, std::int32_t member);

  // The member component n holds for the kind (1 text, 2 font, 4 image, 5 sound, 6 video,
  // 7 script, 9 binary, 15 OLE); 0 when its type holds no member of the kind.
  // Every member number of the components that lies beyond its registry (a member that
  // never existed) is reported once, as the registry reports it, and replaced by 0: the
  // component goes on without it. True when one was dropped (the data is then modified).
  bool DropMissingMembers();
  std::int32_t GetComponentMember(int n, std::uint8_t kind) const;
  // The setter of the kind (text with its font following); other kinds are ignored.
  bool SetComponentMember(int n, std::int32_t member, std::uint8_t kind);
  TRegistryKind GetComponentRegistryKind(int n) const;
  // The collection's registry of that kind; nullptr for shapes, lines and placeholders.
  TRegistry* GetComponentRegistry(int n) const;
  // The short text of the member the component holds for its own kind, on one line
  // unless `multiLine`; empty for shapes and lines.
  std::string GetRegisteredName(int n, bool multiLine) const;
  // "HTML component #2"; "Component #n" for a number without a component.
  std::string DescribeComponent(int n) const;

  // ---- Display masks and queries -------------------------------------------------------------

  // The bit of the component's display state is set in its DisplayAt; a state above 7
  // is never visible.
  bool IsComponentVisible(int n) const;
  // Bit 3 or bit 5 set.
  bool IsQuestionComponent(int n) const;
  // Neither bit 3 nor bit 5, and bit 4 or bit 6.
  bool IsAnswerComponent(int n) const;
  // DisplayAt := its low three bits or 0xD0.
  void MakeAnswerComponent(int n);
  // DisplayAt or-ed with 0xF8.
  void MakeAlwaysShown(int n);
  // The first Text, Spell, Sound, RTF or HTML component that is a question component; 0.
  int FindQuestionComponent() const;
  // The first such component that is an answer component, else the first Spell or Sound
  // component; 0 when none.
  int FindAnswerComponent() const;
  int CountComponentsOfType(std::uint8_t type) const;

  // ---- Storage in compon.dat (component_storage.cpp) ---------------------------------------------
  // A failed store keeps the data modified, so the next save tries again, and leaves the
  // element record's (or template member's) position and allotment as they were.

  // Stores the components of element n when modified: its record of compon.dat (in place
  // while it fits its allotment, else appended) and its element record.
  void Save(std::int32_t n);
  // Builds the record and writes it into the file (the collection's compon.dat when the
  // name is empty); position and allotment become those written. True when written; the
  // modified flag is then cleared.
  bool SaveToBuffer(std::int32_t element, const std::string& fileName, std::uint16_t& allotment,
                    std::int32_t& position);
  // Loads element n's components from the position its element record holds; true when
  // that position is not -1 after the load.
  bool LoadElement(std::int32_t n);
  // Loads one record with all its checks; a position that proved wrong becomes -1.
  // Records of older layouts and mended records leave the data modified.
  void LoadComponentData(std::int32_t n, const std::string& fileName, std::int32_t& position);
  // Stores the data as the record of template member m (its slot holds the position, its
  // slot data the allotment).
  void SaveAsTemplate(std::int32_t m);

 private:
  TComponentSlot* SlotAt(int n);
  const TComponentSlot* SlotAt(int n) const;
  // The record of component n; nullptr when it has none. A number outside 1..100 is
  // reported as a bug.
  std::uint8_t* RecordOf(int n) const;
  // The type of a component that has a record; ctNone otherwise.
  std::uint8_t TypeOf(int n) const;
  void ApplyDefaults(TComponentSlot& slot);
  // Moves the element from the old member of the kind at the offset to the new one.
  bool ChangeMember(int n, TRegistryKind kind, int offset, std::int32_t member);
  // Makes the font the associated font of the component's text member.
  void AssociateFont(int n, std::int32_t font);

  TDatabase& collection_;
  TScrollBoxMetrics* metrics_ = nullptr;
  std::int32_t element_ = 0;
  std::uint8_t count_ = 0;
  std::uint8_t modified_ = 0;
  bool fontUsesAtSave_ = false;
  TElementParameters parameters_{};
  std::array<TComponentSlot, kMaxComponents> slots_;
};

// Disposes of the components the data holds when the scope ends, so that the next load
// into it starts empty.
class TDisposeOnExit {
 public:
  explicit TDisposeOnExit(TComponentData& data) : data_(data) {}
  ~TDisposeOnExit() { data_.DisposeComponents(); }
  TDisposeOnExit(const TDisposeOnExit&) = delete;
  TDisposeOnExit& operator=(const TDisposeOnExit&) = delete;

 private:
  TComponentData& data_;
};

// The records without an element (the templates' records) written so far in this run: a
// window that shows a template tells by it whether the record may have been written
// since the window read it.
std::uint64_t TemplateRecordWrites();

}  // namespace qv
