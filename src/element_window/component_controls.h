// The controls that show an element's components, as the element window's component code
// sees them: a display control per component (a label, a memo, an image, a player, a
// shape, a line box, a button, a rich edit, an HTML view or an OLE container, by type),
// an editor window that hosts the component while it is edited or dragged, and the
// factory that makes both. The windows install a factory of real widgets at start-up;
// without one the memory controls below stand in, which keep what they are told and
// draw nothing (the tests use them too).
//
// Coordinates are pixels of the scroll box's client area. Colours use the stored colour
// encoding of foundation/fonts.h. Texts are wide (UTF-16).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "element_window/media_player.h"
#include "foundation/fonts.h"
#include "foundation/image_files.h"
#include "registries/component_geometry.h"

namespace qv {

// The cursor a control shows over it.
enum class TComponentCursor : std::uint8_t {
  Arrow,
  Rocket,     // scripts, program buttons and components that play another on click
  Sound,      // a sound that plays on click
  NoEntry,    // a sound that cannot play (players blocked)
  HandPoint,  // a hyperlink
  Cross,      // a picture being trimmed
};

// The HTML view's editing commands on its selection (an RTF control takes the alignment,
// bullet and numbering commands).
enum class THtmlCommand : std::uint8_t {
  Undo,
  // The clipboard pasted by the engine; with a value, that HTML pasted as clipboard content
  // (filtered when the text is saved).
  Paste,
  Delete,
  Indent,
  Outdent,
  Subscript,
  Superscript,
  BackColor,
  Bullets,
  Numbering,
  AlignCenter,
  AlignLeft,
  AlignRight,
  ClearSelection,
  PasteHtml,
  SelectAll,
  // The selection replaced by the given HTML with the text around it kept exactly as it
  // stands (the editing engine's paste tidies the spaces at its edges away).
  ReplaceSelection,
  // The HTML (paragraphs) pasted at the caret as paragraphs of their own: the paragraph
  // that holds the caret is split there, never run on into.
  PasteParagraph,
  // The body's HTML replaced by the given HTML in the shown document itself: nothing is
  // loaded again, so the view keeps its document, its address and its editing state.
  SetBodyHtml,
};

// How a paste into an HTML view went: pasted; not pasted (no selection, or the engine
// refused, which the view reports); or still to come, the engine answering later than the
// view waits (it still pastes then; a failure is reported when it answers).
enum class THtmlPasted : std::uint8_t { Pasted, NotPasted, Pending };

// What an HTML view is told before its document is loaded.
struct THtmlViewSettings {
  bool locked = false;          // a read-only component
  bool componentMenuOn = true;  // cleared for a read-only component
  bool isAnswer = false;
  bool fullHtml = true;
  // The border while not edited: 0 none (Full HTML), 1 an HTML text without Full HTML, 2 a
  // plain text; editing shows 3. Only 3 shows without the collection's "Mark status borders".
  std::uint8_t borderState = 0;
  bool hasDefaultFont = false;
  TFont defaultFont;
  std::string stylesheetPath;
};

// The display control of one component. Each operation that a control of a type has no
// use for does nothing (a shape has no text, a label no pen).
class TComponentControl {
 public:
  virtual ~TComponentControl() = default;

  // The component number it stands for; 0 is the element window itself.
  virtual int Tag() const = 0;
  virtual void SetTag(int n) = 0;

  virtual bool IsVisible() const = 0;
  virtual void SetVisible(bool on) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool on) = 0;
  virtual TComponentRect Bounds() const = 0;
  virtual void SetBounds(const TComponentRect& r) = 0;
  virtual void BringToFront() = 0;
  virtual void SendToBack() = 0;
  virtual void Repaint() = 0;

  // Focus: whether it can take the focus now, has it, and taking it.
  virtual bool CanFocus() const = 0;
  virtual bool Focused() const = 0;
  virtual void SetFocus() = 0;
  virtual void SetCursor(TComponentCursor cursor) = 0;
  // A sound's own parts: its caption, and its player with the panels under it; each keeps
  // its cursor over whatever the control as a whole takes.
  virtual void SetPartCursors(TComponentCursor caption, TComponentCursor player) {}
  // The hint the control carries (a picture: its name, size, date and file). A hint given
  // is not shown until ShowHint asks for it.
  virtual void SetHint(const std::u16string& hint) {}
  virtual void ShowHint() {}
  // The file an object component stands for ("" for none): the control shows the icon of
  // the file's type beside its caption.
  virtual void SetObjectFile(const std::string& path) {}

  // Script and binary buttons: the glyph of the running look (the stop glyph) or of the
  // idle look (the script glyph), which goes with the stop or play caption.
  virtual void SetRunningLook(bool running) {}

  // The plain text shown or typed (a label's caption, a memo's or spell-pad's text, a
  // rich edit's plain text, a button's caption, a sound's label).
  virtual std::u16string Text() const = 0;
  virtual void SetText(const std::u16string& text) = 0;
  // The user changed the text since the mark was last cleared.
  virtual bool IsModified() const = 0;
  virtual void SetModified(bool on) = 0;
  // Rich text (RTF bytes) of a rich edit.
  virtual std::string RichText() const = 0;
  virtual void SetRichText(const std::string& rtf) = 0;
  // The attributes of what is typed next in a rich edit (its selection), with the
  // selection made empty.
  virtual void SetSelectionFont(const TFont& font) = 0;
  // Rich edits: the font of the selection (of its first character; what is typed next
  // when nothing is selected), with the control's font where the text sets nothing; false
  // for other controls.
  virtual bool RichSelectionFont(TFont& font) const { return false; }
  // Rich edits: the part of the font that the kind names (0 the whole font, 1 the size, 2
  // the style, 3 the colour) given to the selection, or to what is typed next when nothing
  // is selected; the text counts as changed.
  virtual void ApplyRichFont(const TFont& font, std::uint8_t kind) {}
  virtual void SetReadOnly(bool on) = 0;

  virtual TFont Font() const = 0;
  virtual void SetFont(const TFont& font) = 0;
  // Alignment in the controls' codes: 0 left, 1 right, 2 centre.
  virtual std::uint8_t Alignment() const = 0;
  virtual void SetAlignment(std::uint8_t code) = 0;
  // The text or fill colour.
  virtual std::int32_t Color() const = 0;
  virtual void SetColor(std::int32_t color) = 0;
  virtual void SetTransparent(bool on) = 0;
  // Shapes: the brush style (0 solid, 1 clear, 2..7 hatches).
  virtual void SetBrushStyle(std::uint8_t style) = 0;
  // Lines: the pen.
  virtual void SetPen(std::int32_t color, std::uint8_t width, std::uint8_t style) = 0;
  // Images: shows the picture file cropped to the margins; false when it cannot be read
  // (the reason is reported).
  virtual bool LoadPictureFile(const std::string& path, const TCropMargins& margins = {}) { return false; }
  // Takes the picture away (the component has no file to show).
  virtual void ClearPicture() {}
  // A script's animation frame drawn over what the control shows (see FramePlace); it
  // goes with the next picture loaded. False when the control takes no frames.
  virtual bool ShowFrame(const std::string& path) { return false; }
  // Images: the size mode (kStretchNone, kStretch, kStretchProportional).
  virtual void SetPictureMode(std::uint8_t mode) {}
  // Images: the size of the picture shown (after a crop); 0 by 0 without one.
  virtual void PictureSize(int& width, int& height) const {
    width = 0;
    height = 0;
  }
  // Sound and video: the component's player; nullptr for other types and when no player
  // could be made.
  virtual TMediaPlayer* MediaPlayer() const { return nullptr; }
  // Sound and video: the panel under the player (kPanelNone .. kPanelSlider).
  virtual void SetPlayerPanel(std::uint8_t panel) {}

  // HTML views: the settings, then a document from a file or a text (an empty text is
  // an empty document).
  virtual void ConfigureHtmlView(const THtmlViewSettings& settings) = 0;
  virtual void LoadHtmlFile(const std::string& path) = 0;
  virtual void LoadHtmlText(const std::u16string& text) = 0;
  // The file the document was loaded from, against which its relative addresses resolve;
  // "" for a document shown from a text.
  virtual std::string HtmlFile() const { return {}; }
  // HTML views: the document is edited in place while on (a read-only view never edits).
  virtual void SetHtmlEditing(bool on) {}
  virtual bool HtmlEditing() const { return false; }
  // HTML views: waits until the document has loaded and taken the editing state; false
  // when the view is not edited or its document did not become editable.
  virtual bool WaitForHtmlEditable() { return HtmlEditing(); }
  // The document's HTML, waiting for the document when it is still loading: the whole
  // document or the body's content, every character from 128 up written as a numeric
  // character reference ("&#233;"); "" without a document.
  virtual std::string HtmlText(bool whole) { return {}; }
  // The plain text of the document's body; "" without one.
  virtual std::u16string HtmlPlainText() { return {}; }
  // The body's text as HtmlSelection and SetHtmlSelection count its positions (what no
  // reader sees, such as a style sheet's rules, as blanks), and the positions at which a
  // paragraph, a cell or a line begins, which no word runs across; false without a document.
  virtual bool HtmlWordText(std::u16string& text, std::vector<int>& breaks) {
    text = HtmlPlainText();
    breaks.clear();
    return true;
  }
  // Some text is selected in the document.
  virtual bool HtmlHasSelection() { return false; }
  // The last HtmlText or HtmlPlainText could not read the document (it did not load or the
  // engine did not answer in time): its "" is no content.
  virtual bool HtmlReadFailed() const { return false; }
  // HTML views: an editing command on the selection (the value: a colour "#rrggbb" or the
  // HTML to paste); it marks the text modified. Nothing without a document.
  virtual void HtmlCommand(THtmlCommand command, const std::u16string& value = {}) {}
  // Paste or Delete was used since the document was loaded: its save filters it.
  virtual bool HtmlContentPasted() const { return false; }
  // HTML views: every occurrence of the text outside the tags of the document's HTML is
  // replaced (case-sensitive) and the document rewritten in the view, which is then
  // modified; nothing is stored. False when the text was not found.
  virtual bool HtmlReplaceText(const std::u16string& find, const std::u16string& replacement) { return false; }
  // The selection as character positions of the document's text; false without one.
  virtual bool HtmlSelection(int& start, int& length) { return false; }
  virtual void SetHtmlSelection(int start, int length) {}
  // HTML views: the HTML pasted over a range of the document's text (`start` and `length`
  // as HtmlSelection gives them; `start` -1: over the selection), and the caret after the
  // paste given back in them (-1 when not known), all in one script: no key typed
  // meanwhile comes between.
  virtual THtmlPasted HtmlPasteAt(const std::u16string& html, int& start, int& length) {
    return THtmlPasted::NotPasted;
  }
  // HTML views, in one script: a selection's plain text replaces it, pasted as HTML; with
  // nothing selected, the letters (any case) that stand just before the caret are
  // replaced by the HTML of the mark (no letters: never), else nothing changes.
  virtual void HtmlDeHtmlize(const std::u16string& letters, const std::u16string& mark) {}
  // Marks every occurrence of the text (any case) as a search highlight; true when any
  // was found. With `keepSelection` the selection stays and the next occurrence after it
  // is selected and scrolled into view.
  virtual bool HighlightHtmlText(const std::u16string& text, bool keepSelection) { return false; }
  // Takes the highlights out of the document; true when it had any.
  virtual bool RemoveHtmlHighlights() { return false; }
  // Selects the next occurrence of the text after the selection; true when found.
  virtual bool FindNextHtmlText(const std::u16string& text) { return false; }
  // The view goes back from a page it followed a link to; false when it cannot.
  virtual bool HtmlGoBack() { return false; }
  // HTML views: the selection's plain text and its HTML source (tags included); the
  // document's direction ("ltr", "rtl" or "") and setting it.
  virtual std::u16string HtmlSelectedText() { return {}; }
  virtual std::u16string HtmlSelectedHtml() { return {}; }
  // HTML views: the selection's HTML and text go onto the clipboard; with nothing
  // selected the whole text does, and the caret goes to its start. False when no text
  // went.
  virtual bool CopyHtmlToClipboard() { return false; }
  // HTML views: the selection drawn in to the letters it holds, so that it takes in no
  // line end before its first letter or after its last (a line selected with a triple
  // click runs on to the start of the next line); a paste over it then keeps the lines
  // around it apart. A line at either end that stands bare beside blocks (text of the body
  // before or after a division) is put into a block of its own first, as a line typed with
  // Enter is: a paste over the whole of a bare line would else run it into its neighbour.
  virtual void FitHtmlSelectionToLetters() {}
  virtual std::string HtmlTextDirection() { return {}; }
  virtual void SetHtmlTextDirection(const std::string& direction) {}
  // HTML views: the font at the selection (name, size in points, colour, bold, italic and
  // underline; what the engine leaves open keeps the given font's value); false without
  // a document. Applying a font to the selection: part 0 everything, 1 the size (the
  // HTML size, points divided by 3), 2 bold, italic and underline, 3 the colour, 4 the name.
  // With `wholeWhenNoneSelected` an empty selection stands for the whole text, and the
  // caret stays where it is: the view selects the whole text only for the moment it reads
  // or formats it, so that no key typed meanwhile can replace the text.
  virtual bool HtmlFont(TFont& font, bool wholeWhenNoneSelected = false) { return false; }
  virtual void SetHtmlFont(const TFont& font, std::uint8_t part, bool wholeWhenNoneSelected = false) {}
  // HTML views: one style (0 bold, 1 italic, 2 underline) switched at the selection, or on
  // the whole text as above, from what the engine reports there, the other styles kept.
  // The view reads and formats in one script: however late the engine answers, the
  // switch starts from the text's own style, never from a font the program had to guess.
  virtual void ToggleHtmlFontStyle(std::uint8_t style, bool wholeWhenNoneSelected = false) {}
  // HTML views: the size at the selection, or on the whole text as above, stepped in the
  // same one script: the HTML size k (1 to 7) the engine reports there becomes
  // `sizes[k]`, a size it leaves open `sizes[0]`.
  virtual void StepHtmlFontSize(const std::array<int, 8>& sizes, bool wholeWhenNoneSelected = false) {}
  // HTML views: the font at the selection, read as HtmlFont reads it from `open`, handed
  // to `then` once the engine has told it: at once when it answers in time, else when its
  // late answer comes (and the view still lives), never from a font the program guessed.
  virtual void HtmlFontThen(const TFont& open, std::function<void(const TFont&)> then,
                            bool wholeWhenNoneSelected = false) {}
  // HTML views: the background the document shows at the selection (at its text's start
  // when nothing is selected), or the system's window colour when the view is hidden or
  // the engine names none.
  virtual std::int32_t HtmlBackgroundColor() { return kColorSystem + 5; }
  // HTML views: the border state shown while the view is not edited (THtmlViewSettings),
  // drawn at once.
  virtual void SetHtmlBorderState(std::uint8_t state) {}
  // The document holds search highlights.
  virtual bool HtmlHighlighted() { return false; }
  // The document's vertical scroll position in pixels.
  virtual int HtmlScrollTop() { return 0; }
  virtual void SetHtmlScrollTop(int top) {}

  // Text editors (memos, spell pads, rich edits): the selection in characters of the
  // plain text, selecting, and the selection replaced by a text (the caret after it).
  virtual void TextSelection(int& start, int& length) const {
    start = 0;
    length = 0;
  }
  virtual void SetTextSelection(int start, int length) {}
  virtual void ReplaceTextSelection(const std::u16string& text) {}
  // Rich edits: the number of the first line shown (the text's lines as the edit wraps
  // them, counted from 0), and the text scrolled by whole lines (down for a positive count).
  virtual int FirstVisibleLine() const { return 0; }
  virtual void ScrollLines(int lines) {}
};

// The borderless editor window around a component that is edited or dragged. It hosts
// the component's own control (shapes, lines, buttons, images, players, rich edits, HTML
// views, OLE containers) or, for texts, spell-pads and sound labels, its own memo.
class TComponentEditor {
 public:
  virtual ~TComponentEditor() = default;

  virtual int ComponentNumber() const = 0;
  // Sets the number and the tag of the editor and of everything it owns.
  virtual void SetComponentNumber(int n) = 0;
  virtual void SetComponentType(std::uint8_t type) = 0;
  // The editor's own look for the component's state (0 editing, 1 dragging).
  virtual void ApplyState(std::uint8_t state) = 0;

  virtual bool IsVisible() const = 0;
  virtual void SetVisible(bool on) = 0;
  virtual TComponentRect Bounds() const = 0;
  virtual void SetBounds(const TComponentRect& r) = 0;
  virtual void BringToFront() = 0;
  virtual void SendToBack() = 0;

  // The memo in which a Text, Spell or Sound component is edited; nullptr for the others.
  virtual TComponentControl* Memo() = 0;
  // Takes the component's control inside, filling the editor or at its top-left corner
  // keeping the control's size; Release gives it back to the scroll box.
  virtual void Adopt(TComponentControl& control, bool fill) = 0;
  virtual void Release(TComponentControl& control) = 0;
  // The control it hosts now; nullptr when none.
  virtual TComponentControl* Hosted() const = 0;
  // Takes the keys itself (a component being dragged): the letters typed then are
  // nobody's, the window's keys still reach the window. False when it cannot.
  virtual bool TakeFocus() { return false; }
};

// Makes the controls and editors. `FrameInset` gives the editor's frame thickness just
// outside the component's rectangle, horizontally and vertically.
class TComponentControlFactory {
 public:
  virtual ~TComponentControlFactory() = default;
  // The control of a component of the type; nullptr when it cannot be made.
  virtual std::unique_ptr<TComponentControl> CreateControl(std::uint8_t type, int n);
  virtual std::unique_ptr<TComponentEditor> CreateEditor(std::uint8_t type, int n);
  virtual void FrameInset(int& dx, int& dy) {
    dx = 4;
    dy = 4;
  }
};

TComponentControlFactory& ComponentControlFactory();
// Installs `factory` (not owned; nullptr restores the memory controls); returns the
// previous one.
TComponentControlFactory* InstallComponentControlFactory(TComponentControlFactory* factory);

// ---- Memory controls ----------------------------------------------------------------------
// Keep every value they are given, for a program without windows and for tests.

class TMemoryControl : public TComponentControl {
 public:
  explicit TMemoryControl(std::uint8_t type) : type_(type) {}
  std::uint8_t Type() const { return type_; }

  int Tag() const override { return tag; }
  void SetTag(int n) override { tag = n; }
  bool IsVisible() const override { return visible; }
  void SetVisible(bool on) override { visible = on; }
  bool IsEnabled() const override { return enabled; }
  void SetEnabled(bool on) override { enabled = on; }
  TComponentRect Bounds() const override { return bounds; }
  void SetBounds(const TComponentRect& r) override { bounds = r; }
  void BringToFront() override { ++raised; }
  void SendToBack() override { ++lowered; }
  void Repaint() override { ++repaints; }
  bool CanFocus() const override { return visible && enabled; }
  bool Focused() const override { return focused; }
  void SetFocus() override { focused = true; }
  void SetCursor(TComponentCursor c) override { cursor = c; }
  void SetPartCursors(TComponentCursor caption, TComponentCursor player) override {
    captionCursor = caption;
    playerCursor = player;
  }
  void SetHint(const std::u16string& h) override {
    hint = h;
    hintShown = false;
  }
  void ShowHint() override { hintShown = true; }
  std::u16string Text() const override { return text; }
  void SetText(const std::u16string& t) override { text = t; }
  void SetRunningLook(bool running) override { runningLook = running; }
  bool IsModified() const override { return modified; }
  void SetModified(bool on) override { modified = on; }
  std::string RichText() const override { return rich; }
  // Like a rich edit, the document's text becomes the text shown.
  void SetRichText(const std::string& rtf) override;
  // Like a rich edit, the font for what is typed next empties the selection.
  void SetSelectionFont(const TFont& f) override {
    selectionFont = f;
    hasSelectionFont = true;
    selStart += selLength;
    selLength = 0;
  }
  // Records the font given to the selected characters and the range they covered.
  void ApplyRichFont(const TFont& f, std::uint8_t kind) override {
    richFont = f;
    richFontKind = kind;
    richFontStart = selStart;
    richFontLength = selLength;
    ++richFontApplied;
  }
  void SetReadOnly(bool on) override { readOnly = on; }
  TFont Font() const override { return font; }
  void SetFont(const TFont& f) override { font = f; }
  std::uint8_t Alignment() const override { return alignment; }
  void SetAlignment(std::uint8_t code) override { alignment = code; }
  std::int32_t Color() const override { return color; }
  void SetColor(std::int32_t c) override { color = c; }
  void SetTransparent(bool on) override { transparent = on; }
  void SetBrushStyle(std::uint8_t style) override { brushStyle = style; }
  void SetPen(std::int32_t c, std::uint8_t width, std::uint8_t style) override {
    color = c;
    penWidth = width;
    penStyle = style;
  }
  bool LoadPictureFile(const std::string& path, const TCropMargins& margins = {}) override {
    pictureFile = path;
    pictureMargins = margins;
    return true;
  }
  void ClearPicture() override { pictureFile.clear(); }
  bool ShowFrame(const std::string& path) override {
    framePath = path;
    return true;
  }
  void SetPictureMode(std::uint8_t mode) override { pictureMode = mode; }
  void PictureSize(int& width, int& height) const override {
    width = pictureWidth;
    height = pictureHeight;
  }
  TMediaPlayer* MediaPlayer() const override { return player.get(); }
  void ConfigureHtmlView(const THtmlViewSettings& s) override { html = s; }
  void SetHtmlBorderState(std::uint8_t state) override { html.borderState = state; }
  void SetObjectFile(const std::string& path) override { objectFile = path; }
  void LoadHtmlFile(const std::string& path) override { htmlFile = path; }
  std::string HtmlFile() const override { return htmlFile; }
  void LoadHtmlText(const std::u16string& t) override {
    htmlFile.clear();
    text = t;
  }
  // The memory view's document is `text` as the body's HTML; `plainText` its plain text.
  void SetHtmlEditing(bool on) override { htmlEditing = on && !html.locked; }
  bool HtmlEditing() const override { return htmlEditing; }
  std::string HtmlText(bool whole) override;
  std::u16string HtmlPlainText() override { return plainText; }
  bool HtmlHasSelection() override { return false; }
  bool HtmlReadFailed() const override { return htmlReadFails; }
  // The memory view records its editing commands; a paste of HTML replaces
  // `selectedHtml` in `text` (or goes at the end when that is empty).
  void HtmlCommand(THtmlCommand command, const std::u16string& value = {}) override;
  // As a paste of HTML over the selection (the range is not kept).
  THtmlPasted HtmlPasteAt(const std::u16string& html, int& start, int& length) override;
  bool HtmlReplaceText(const std::u16string& find, const std::u16string& replacement) override;
  std::u16string HtmlSelectedText() override { return selectedText; }
  std::u16string HtmlSelectedHtml() override { return selectedHtml; }
  std::string HtmlTextDirection() override { return direction; }
  void SetHtmlTextDirection(const std::string& d) override { direction = d; }
  int HtmlScrollTop() override { return scrollTop; }
  void SetHtmlScrollTop(int top) override { scrollTop = top; }
  void TextSelection(int& start, int& length) const override {
    start = selStart;
    length = selLength;
  }
  void SetTextSelection(int start, int length) override;
  void ReplaceTextSelection(const std::u16string& t) override;

  int tag = 0;
  bool visible = false;
  bool enabled = true;
  TComponentRect bounds;
  int raised = 0;
  int lowered = 0;
  int repaints = 0;
  bool focused = false;
  TComponentCursor cursor = TComponentCursor::Arrow;
  TComponentCursor captionCursor = TComponentCursor::Arrow;
  TComponentCursor playerCursor = TComponentCursor::Arrow;
  std::u16string hint;
  bool hintShown = false;
  std::u16string text;
  int scrollTop = 0;
  bool modified = false;
  bool runningLook = false;  // a script button's glyph
  std::string rich;
  TFont selectionFont;
  bool hasSelectionFont = false;
  TFont richFont;
  std::uint8_t richFontKind = 0;
  int richFontStart = 0;
  int richFontLength = 0;
  int richFontApplied = 0;
  bool readOnly = false;
  TFont font;
  std::uint8_t alignment = 0;
  std::int32_t color = 0;
  bool transparent = false;
  std::uint8_t brushStyle = 0;
  std::uint8_t penWidth = 1;
  std::uint8_t penStyle = 0;
  std::string pictureFile;
  std::string framePath;
  TCropMargins pictureMargins;
  std::uint8_t pictureMode = 0;
  // The size of the picture it stands for (set by tests).
  int pictureWidth = 0;
  int pictureHeight = 0;
  // Sound and video: a player from the installed maker (none without one).
  std::unique_ptr<TMediaPlayer> player;
  THtmlViewSettings html;
  std::string htmlFile;
  std::string objectFile;
  bool htmlEditing = false;
  std::u16string plainText;
  // Reading the document fails (as an engine that does not answer).
  bool htmlReadFails = false;
  // Inside an editor (set by the editor's Adopt and Release).
  bool inEditor = false;
  // The editing commands an HTML view was given, with their values.
  std::vector<std::pair<THtmlCommand, std::u16string>> htmlCommands;
  std::u16string selectedText;
  std::u16string selectedHtml;
  std::string direction;
  int selStart = 0;
  int selLength = 0;

 private:
  std::uint8_t type_;
};

class TMemoryEditor : public TComponentEditor {
 public:
  TMemoryEditor(std::uint8_t type, int n);
  int ComponentNumber() const override { return number; }
  void SetComponentNumber(int n) override;
  void SetComponentType(std::uint8_t t) override;
  void ApplyState(std::uint8_t state) override { appliedState = state; }
  bool IsVisible() const override { return visible; }
  void SetVisible(bool on) override { visible = on; }
  TComponentRect Bounds() const override { return bounds; }
  void SetBounds(const TComponentRect& r) override { bounds = r; }
  void BringToFront() override { ++raised; }
  void SendToBack() override { ++lowered; }
  TComponentControl* Memo() override { return memo.get(); }
  void Adopt(TComponentControl& control, bool fill) override;
  void Release(TComponentControl& control) override;
  TComponentControl* Hosted() const override { return hosted; }

  int number = 0;
  std::uint8_t type = 0;
  int appliedState = -1;
  bool visible = false;
  TComponentRect bounds;
  int raised = 0;
  int lowered = 0;
  std::unique_ptr<TMemoryControl> memo;  // Text, Spell and Sound only
  TComponentControl* hosted = nullptr;
};

}  // namespace qv
