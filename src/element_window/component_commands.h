// The commands that change the components of the displayed element as a user does it from
// the component menu, the element menu, the main window's toolbars and their keys: a
// component's state, Display At and Play At masks, answer mark, colours, transparency,
// read-only flag, line and brush styles, the element's Scaled flag, aligning and sizing
// the components being edited, their order, the fonts of text components, the templates
// of the element and the main window's component ClipBox.
//
// Each command works on the element window's core (TElWind) and catches its own failure;
// the dialogs it needs are asked through TComponentCommandWindows, which the forms
// install and the tests replace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file_choosing.h"
#include "foundation/fonts.h"
#include "registries/component_geometry.h"

namespace qv {

class TElWind;

// ---- The dialogs the commands open ------------------------------------------------------------

// The choices of the alignment dialog, one per group; 0 is "No change" in each.
// horizontal: 1 left sides, 2 centres, 3 right sides, 4 space equally, 5 centre in window;
// vertical: 1 tops, 2 centres, 3 bottoms, 4 space equally, 5 centre in window;
// width and height: 1 shrink to the smallest, 2 grow to the largest.
struct TAlignChoice {
  std::uint8_t horizontal = 0;
  std::uint8_t vertical = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
};

// One row of the component order editor.
struct TOrderRow {
  int component = 0;  // the number the component had when the editor opened
  std::string type;   // "Text", "Image", ...
  std::string mct;    // "-", "W" or "C"
  std::string answer;  // "T" or "-"
  std::string sExt;
  std::string tExt;
  std::string name;  // the registered name, "-" when empty
};

struct TComponentCommandWindows {
  // The Display At dialog on the mask with the caption ("Display at", "Play at"); returns
  // the mask (the given one when cancelled).
  std::function<std::uint8_t(std::uint8_t mask, const std::string& caption)> askDisplayTime;
  // The colour dialog starting at the colour; false when cancelled.
  std::function<bool(std::int32_t& color)> chooseColor;
  // The font dialog starting at the font; false when cancelled.
  std::function<bool(TFont& font)> chooseFont;
  // The alignment dialog; false when cancelled.
  std::function<bool(TAlignChoice& choice)> alignDialog;
  // The order editor on the rows; on OK `order` holds the kept numbers in the new order.
  std::function<bool(const std::vector<TOrderRow>& rows, std::vector<int>& order)> orderEditor;
  // Opens the template registry window in its member-request mode with the request code
  // (0 replace with template, 1 apply, 3 add) on the initial member (0: where it stands);
  // the member the user accepts there is handed to `accepted`.
  std::function<void(int code, std::int32_t initial, std::function<void(std::int32_t member)> accepted)>
      requestTemplate;
  // The main window's View source button follows the source view.
  std::function<void(bool down)> viewSourceButton;
  // The open dialog for a file to import into a component of the type, starting in the
  // folder; "" when cancelled.
  std::function<std::string(std::uint8_t type, const std::string& folder)> chooseImportFile;
  // The save-as dialog for a component's file of the kind, starting in the folder and
  // proposing the name; "" when cancelled.
  std::function<std::string(const std::string& folder, const std::string& proposed, TFileKind kind)> chooseSaveFile;
  // The main window's ClipBox button shows what the ClipBox holds.
  std::function<void()> clipBoxChanged;
  // The registry window of the kind in its link mode for the element window: the member
  // accepted there goes to every component being edited or dragged that can take it.
  std::function<void(std::uint8_t kind)> linkSelection;
};

TComponentCommandWindows& ComponentCommandWindows();

// ---- Alignment and size -------------------------------------------------------------------------

// Aligns the rectangles as the choice says: widths, then heights, then the horizontal and
// the vertical choice. `windowWidth` and `windowHeight` are the element window's client
// size, `paintHeight` the paint box's height (vertical centring). `numbers` are the
// component numbers of the rectangles (equal lefts are spaced from the higher number).
void AlignRectangles(std::vector<TComponentRect>& rects, const std::vector<int>& numbers, const TAlignChoice& choice,
                     int windowWidth, int windowHeight, int paintHeight);
// "&Alignment and size": the dialog, then the components in state 0 or 1 are aligned.
void OpenAlignDialog(TElWind& w);

// ---- Component order ---------------------------------------------------------------------------------

std::vector<TOrderRow> ComponentOrderRows(TElWind& w);
// Components 1..count take the components numbered by `order` (a permutation of 1..count);
// false when it is not one.
bool ApplyComponentOrder(TElWind& w, const std::vector<int>& order);
// "Component &order" (Ctrl+Shift+O).
void ComponentOrderClick(TElWind& w);

// ---- Component properties --------------------------------------------------------------------------

// "Presentation mode", "Editing mode", "Dragging mode" of the component menu.
void SetCurrentComponentState(TElWind& w, std::uint8_t state);
void MIDisplayAtClick(TElWind& w);
void SetDisplayAt(TElWind& w, int n, std::uint8_t mask);
void MIPlayAtClick(TElWind& w);
void SetPlayAt(TElWind& w, int n, std::uint8_t mask);
// "&Answer": an answer component becomes a question component and any other an answer.
void MIAnswerClick(TElWind& w);
void MICompColorClick(TElWind& w);
void SetComponentColor(TElWind& w, int n, std::int32_t color, std::uint8_t flags);
void MIDefaultColorClick(TElWind& w);
void EditElementColor(TElWind& w);
void SetElementColor(TElWind& w, std::int32_t color);
void MITransparentClick(TElWind& w);
void SetTransparent(TElWind& w, int n, bool on);
void MIReadOnlyClick(TElWind& w);
void SetReadOnly(TElWind& w, int n, bool on);
// Lines: width 1..25 and style 0 solid, 1 dash, 2 dot; shapes: brush 0 solid, 1 clear,
// 2 horizontal, 3 vertical, 6 cross.
void SetLineWidth(TElWind& w, int n, std::uint8_t width);
void SetLineStyle(TElWind& w, int n, std::uint8_t style);
void SetBrushStyle(TElWind& w, int n, std::uint8_t style);
void MIScaleableClick(TElWind& w);
void SetScaled(TElWind& w, bool on);
// "&Send to back".
void MISendToBackClick(TElWind& w);

// "&View file" (F9): an image, sound or video component's file opens in its program.
void MIViewFileClick(TElWind& w);
// "&Import file" (Ctrl+Q): a chosen file becomes the text member of the current Text,
// RTF or HTML component (a plain text, an RTF document, an HTML document), or the object
// of an image, sound, video, script, binary or OLE component. With `link` ("External
// file") the member's slot only links to the file where it stays (image, sound, video,
// script, binary, HTML and OLE components). The member now held, 0 when nothing changed;
// `chosen`, when given, tells whether a file was chosen at all.
std::int32_t ImportFileIntoComponent(TElWind& w, int n, bool link = false, bool* chosen = nullptr);
// The open dialog for a file imported into a component of the type, starting in the
// folder: the file kind of the component's registry gives its filter and preview; an OLE
// object is any document of another program, chosen as the insert-object dialog chooses it.
TFileRequest ImportFileRequest(std::uint8_t type, const std::string& folder);
// "&Save file" (Ctrl+Alt+S): the component's file is copied to a chosen name; texts,
// images, sounds and HTML files keep their own extension.
void MISaveFileClick(TElWind& w);
// The file of component n; "" after "No file linked" when it has none.
std::string LinkedComponentFile(TElWind& w, int n);

// ---- Fonts of components -----------------------------------------------------------------------------

// Text, Spell and Sound components, and RTF and HTML components (which format their own
// text). An RTF or HTML component must already be edited with `needsEditing`; otherwise
// it is put into editing and, with nothing selected, its whole text is selected.
bool CanApplyFont(TElWind& w, int n, bool needsEditing = false);
// The font a command starts from: a rich text's or an HTML view's font at its selection
// (the question font before its text is loaded), else the component's font (its font
// member, or the question or answer font).
TFont CommandFont(TElWind& w, int n);
// The font goes to the component's font member (the part the kind names: 0 whole, 1
// size, 2 style, 3 colour), or to the collection's question or answer font when it has
// none; the component is reloaded. An RTF or HTML component applies the part to its
// selection.
void ApplyFont(TElWind& w, int n, const TFont& font, std::uint8_t kind);
// An RTF component's selection takes the part of the font ("Warning! No text selected"
// when there is none: the part goes to what is typed next).
void ApplyRichTextFont(TElWind& w, int n, const TFont& font, std::uint8_t kind);
// The font dialog on component n's font (when a font applies to it), the editors saved
// first; true with the chosen font in `font` when it was confirmed.
bool ChooseFont(TElWind& w, int n, TFont& font);
// Links component n to the font member (stored, the element modified).
void SetComponentFont(TElWind& w, int n, std::int32_t member);
// The registry window's answer to a link asked for component n of the displayed element,
// whose member of the kind was `initial`: that member again changes nothing; when another
// element is shown by now, the user is told and the element is shown again; then the
// member accepted is linked.
std::function<void(std::int32_t)> ComponentLinkAnswer(TElWind& w, int n, std::uint8_t kind, std::int32_t initial);
// "&Link font" (Ctrl+Shift+F): the font registry window asks for a member, starting on the
// component's font, which the current component is linked to.
void LinkFontClick(TElWind& w);
// "&Registry member" (Ctrl+Shift+K, the component menu and the key alike): the registry
// window of the current component's kind asks for a member, starting on the component's
// own, which the component is linked to.
void LinkMemberClick(TElWind& w);
void ChangeFontStyle(TElWind& w, int style);
void ChangeFontColor(TElWind& w);
void SetFontSize(TElWind& w, int steps);
void EditFontClick(TElWind& w);
// "New font": the font chosen becomes a new member of the font registry (its name asked),
// which the current component is linked to and takes.
void NewFontClick(TElWind& w);
// Some component is being edited or dragged, and every such one is a Text, Spell or
// Sound component.
bool CanLinkFonts(TElWind& w);
// The element menu's Selection > "Link registry font" and "Link registry member": the
// registry window of the fonts, or of the kind all the edited components share, links
// the member chosen there to them; otherwise an information says what is missing.
void LinkRegistryFontClick(TElWind& w);
void LinkRegistryMemberClick(TElWind& w);
// Every visible component in turn: its font one step larger or smaller / bold switched.
void StepAllFontSizes(TElWind& w, int steps);
void ToggleAllBold(TElWind& w);
// The text component being typed in: a Text, Spell, RTF or HTML component in editing
// state whose editor has the keyboard focus; 0 when none.
int TypedTextComponent(TElWind& w);
// The element's font keys, Ctrl+B and Ctrl+] / Ctrl+[: while a text is being typed in,
// they act on that text alone, as the main menu's "Bold font" and font size items do, and
// the typing goes on there; otherwise on every visible component.
void BoldKey(TElWind& w);
void FontSizeKey(TElWind& w, int steps);

// ---- Templates --------------------------------------------------------------------------------------

// "View source" carries a check while the source view is on; detach, impose and view
// source need a template; paste template needs text on the clipboard.
struct TTemplateMenuState {
  bool viewSourceChecked = false;
  bool hasTemplate = false;
  // Off in a template window: saving as a template, default or with objects, applying,
  // replacing, detaching, imposing or adding a template, the source view, loading from
  // a file and pasting a template make no sense for a template itself.
  bool templateCommands = true;
};
TTemplateMenuState UpdateTemplateMenu(TElWind& w);
// Apply (mode 1), replace (0) or add (3) a template chosen in the template registry
// window: applying and replacing from the level Middle on and when the registry holds a
// template, adding at every level; full access only.
void UseTemplateClick(TElWind& w, int mode);
// The main window's Load template button: replace with a template chosen in the template
// registry window, at every level (full access).
void RequestTemplateForElement(TElWind& w);
// Uses the template member on the displayed element in the mode (0 replace, 1 apply, 3
// add; member 0 detaches): running scripts and players stop first, a template of another
// type asks which type the element keeps. Failure: "Cannot load template".
void LoadTemplate(TElWind& w, std::int32_t member, int mode);
void DetachTemplate(TElWind& w);
// Asks first (Cancel changes nothing); with `askDetach` the template may stay attached.
void ImposeTemplate(TElWind& w, bool ask, bool askDetach);
void ImposeTemplateData(TElWind& w);
void SetSourceView(TElWind& w, bool on);
// Switches one bit of the template-flags byte and shows the element with the new merge.
void ToggleTemplateFlag(TElWind& w, std::uint8_t flag);
// "&Save as template" ("Save with objects" keeps the components' registry members): asks
// the name, and whether an existing template of that name is to be replaced; the
// element's components become a template member (its number; 0 when cancelled).
std::int32_t SaveAsTemplateClick(TElWind& w, bool withObjects = false);
// Template > "Save to file": the element's components written as a template text file
// (*.TPL) under a chosen name, asking before an existing file is replaced.
void SaveTemplateToFile(TElWind& w);
// Template > "Load from file": a chosen template text file becomes the element's own
// components.
void LoadTemplateFromFile(TElWind& w);
// "Save as &default" (Ctrl+Alt+M): the element saved as a template, which becomes the
// current category's template for elements of its type.
void SaveAsDefaultTemplate(TElWind& w);

// ---- The component ClipBox ---------------------------------------------------------------------------

struct TComponentClipBox {
  int component = 0;  // 0: empty
  std::int32_t element = 0;
  std::uint8_t type = 0;
  std::string record;
  int width = 0;
  int height = 0;
  std::string hint = "Component ClipBox (empty)";
};
TComponentClipBox& ComponentClipBox();
// "Copy to ClipBox": the current component is copied into an empty ClipBox.
void MIMoveToCompClipBoxClick(TElWind& w);
void FillComponentClipBox(TElWind& w, int n);
void EmptyComponentClipBox();
// The ClipBox dropped at (x, y) of the scroll box: a copy of the held component.
void DropComponentClipBox(TElWind& w, int x, int y);

}  // namespace qv
