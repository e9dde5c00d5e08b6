// The commands on the text of the element window's current component: the selection
// primitives every text command uses, the clipboard commands, case conversion, plain
// text, deHTML-ize, UTF-8 conversions, alignment and right-to-left text, Full HTML,
// lists and indentation, Paste HTML, View source, Copy path, copying the element's
// texts, unit conversion, the spell check, the spell pad's answer check, the text
// search and the hyperlinks.
//
// Each command works on the element window's core (TElWind) and catches its own
// failure; the clipboard and the dialogs it needs are reached through
// TTextCommandWindows, which the forms install and the tests replace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TElWind;

// What the spelling dialog is shown and gives back.
struct TSpellQuery {
  std::u16string word;                      // "Not in dictionary:"
  std::vector<std::u16string> suggestions;  // in the engine's order
  std::u16string replacement;               // "Replace with:" (the first suggestion to start)
};
enum class TSpellAnswer : std::uint8_t { Cancel, Change, Ignore };

// A spell-checking engine: whether a word is spelled right, and its suggestions.
class TSpellEngine {
 public:
  virtual ~TSpellEngine() = default;
  virtual bool Correct(const std::u16string& word) = 0;
  virtual std::vector<std::u16string> Suggestions(const std::u16string& word) = 0;
};

struct TTextCommandWindows {
  // The clipboard's text (empty when it holds none) and putting a text on it.
  std::function<std::u16string()> clipboardText;
  std::function<void(const std::u16string&)> setClipboardText;
  // The HTML the clipboard offers (a passage copied from a web page), empty when none.
  std::function<std::u16string()> clipboardHtml;
  // The spelling dialog (modal); Cancel when it is missing.
  std::function<TSpellAnswer(TSpellQuery&)> spellDialog;
  // The engine for the language; nullptr with a message in `error` when its dictionary
  // is missing. Without this hook hunspell's installed dictionaries serve.
  std::function<std::unique_ptr<TSpellEngine>(const std::string& language, std::string& error)> openSpellEngine;
  // The contents window's element-picking mode (link kind 6 component hyperlink, 12
  // element anchor) starting at the element; `accepted` gets the chosen element.
  std::function<void(int kind, std::int32_t start, std::function<void(std::int32_t)> accepted)> pickElement;
  // The contents window leaves its element-picking mode: the pick pending there is never
  // answered.
  std::function<void()> endPick;
  // The registry window of the kind in its member-request mode; `accepted` gets the member.
  std::function<void(std::uint8_t kind, std::function<void(std::int32_t)> accepted)> requestMember;
  // The same for a member linked to a component: the window starts on the member the
  // component has now.
  std::function<void(std::uint8_t kind, std::int32_t initial, std::function<void(std::int32_t)> accepted)>
      requestLinkedMember;
  // The script editor on script component n.
  std::function<void(int n)> editScript;
  // An HTML file to link to; "" when cancelled.
  std::function<std::string()> chooseHtmlFile;
  // The main window's element number prompt with the proposed number: the element typed,
  // 0 when cancelled or when it names a deleted element (which the prompt says).
  std::function<std::int32_t(std::int32_t proposed)> askElementNumber;
  // The text search dialog, which stays open beside the window: shown on the text last
  // searched and its options (frDown, frMatchCase, frWholeWord; `withOptions` false for an
  // HTML view, which finds every occurrence); each Find calls `find` with the dialog's text
  // and options. Closing it answers whether it was open.
  std::function<void(const std::u16string& text, std::uint16_t options, bool withOptions,
                     std::function<void(const std::u16string&, std::uint16_t)> find)>
      openSearchDialog;
  std::function<bool()> closeSearchDialog;
  // The spell pad's answer: shown under component n's control with the colours (font,
  // background), or hidden; whether it is shown now.
  std::function<void(int n, const std::u16string& text, std::int32_t color, std::int32_t background)> showSpellResult;
  std::function<void()> hideSpellResult;
  std::function<bool()> spellResultShown;
};

TTextCommandWindows& TextCommandWindows();

// ---- Selection primitives -----------------------------------------------------------------

// The component whose selection the commands use: the current component when it is a
// Text, Spell or Sound component being edited, an RTF component being edited or an HTML
// component; else the first component that is; 0 when none.
int SelectionComponent(TElWind& w);
// The selected plain text / the selection's HTML source (tags included; plain text for
// components other than HTML).
std::u16string GetSelectedText(TElWind& w);
std::u16string GetSelectedHTML(TElWind& w);
// Start and length of component n's selection.
void GetTextSelection(TElWind& w, int n, int& start, int& length);
// Puts component n into editing and selects the range.
void SelectText(TElWind& w, int n, int start, int length);
// Puts component n into editing and replaces its selection with the text (HTML: pasted
// as HTML), which ends selected. Not stored: the command that calls it stores it.
void ReplaceSelectedText(TElWind& w, int n, const std::u16string& text);
// The same as a command of its own: the changed text is stored when it returns, the
// component staying in editing with the new text selected.
void SetSelectedText(TElWind& w, int n, const std::u16string& text);

// ---- Clipboard and editing --------------------------------------------------------------------

void CopyComponentText(TElWind& w);
void CutComponentText(TElWind& w);
void DeleteComponentText(TElWind& w);
// Copy/Cut/Paste > Undo: the current component's editor undoes its last change.
void UndoComponentText(TElWind& w);
// The main window's Undo: a text in its editor, a rich text or an HTML text undoes; the
// HTML view then has the keyboard in the element window brought to the front.
void UndoFromMainForm(TElWind& w);
void SelectAllComponentText(TElWind& w);
// Ctrl+V: clipboard text into the current Text, RTF or HTML component.
void PasteComponentText(TElWind& w);
// "Paste HTML": the clipboard's text pasted as HTML over the selection of the current
// HTML component.
void PasteHtml(TElWind& w);

// ---- Conversions --------------------------------------------------------------------------------

// mode 0 upper, 1 lower, 2 capitalised; only "A".."Z" and "a".."z" change.
std::u16string ConvertCase(const std::u16string& text, int mode);
void ChangeCase(TElWind& w, int mode);
// "Plain text" (Ctrl+Shift+F12).
void ConvertToPlainText(TElWind& w, int n, bool ask);
// The selection of every rich text and HTML component goes (the caret to the start);
// true when any of them had a selection.
bool ClearTextSelections(TElWind& w);
void PlainTextClick(TElWind& w);
// "deHTML-ize" (Ctrl+Shift+1).
void DeHtmlize(TElWind& w);
void DecodeUtf8Click(TElWind& w);
void EncodeUtf8Click(TElWind& w);
// The next occurrence of `find` in the text after the selection (frDown) or before it,
// with match case and whole word from the options; false when there is none, else the
// selection becomes the hit.
bool FindNextInText(const std::u16string& text, const std::u16string& find, std::uint16_t options, int& selStart,
                    int& selLength);
// Text > Convert > Unicode (HTML components): the text read in a chosen code page, decoded
// from UTF-8, or both, as the user picks, pasted over the whole document.
void UnicodeConversionClick(TElWind& w);

// ---- Layout of the text ---------------------------------------------------------------------

// 0 left, 1 right, 2 centre.
void SetAlignment(TElWind& w, std::uint8_t code);
void RtlTextClick(TElWind& w);
// Whether the document of HTML component n runs right to left (its direction "RTL" in any
// case); false for other components.
bool IsRtlText(TElWind& w, int n);
void ToggleUseRtl(TElWind& w);
void ToggleFullHtml(TElWind& w);
void ToggleBullets(TElWind& w, int n);
void ToggleNumbering(TElWind& w, int n);
void IndentText(TElWind& w, int n, bool indent);
void SetScript(TElWind& w, bool superscript);

// ---- Files and texts ---------------------------------------------------------------------------

// "View source" (Ctrl+Shift+F6).
void ViewSource(TElWind& w);
// "Copy path": the file of the component's registry member onto the clipboard.
void CopyPath(TElWind& w);
// Copy > Q&A (`qaOnly`) and Copy > Texts.
void CopyTextsToClipboard(TElWind& w, bool qaOnly);
// The text Copy > Texts puts on the clipboard, in UTF-8.
std::string ElementTextsForClipboard(TElWind& w, bool qaOnly);
// The same texts without the closing line (a mail's body, the element data report).
std::string GetElementTexts(TElWind& w, bool qaOnly);

// "Copy transcription" (Ctrl+Shift+Y): the phonetic transcription of the current
// component's text onto the clipboard.
void CopyTranscription(TElWind& w);
// The collection's phonetic pair has words (the command is offered then).
bool HasPhoneticWords(TElWind& w);

// ---- Units -------------------------------------------------------------------------------------

void ConvertUnits(TElWind& w, std::uint8_t code);
void TimeToSpeed(TElWind& w);

// ---- Spelling -------------------------------------------------------------------------------------

// The words of a text as start and length: runs of digits, letters, "_" and characters
// from 127 up. A word never runs across one of the break positions (where a paragraph or
// a line of a document begins).
std::vector<std::pair<int, int>> SpellingWords(const std::u16string& text, const std::vector<int>& breaks = {});
// "Spell-check" (F7) of component n.
void SpellCheckComponent(TElWind& w, int n);
// hunspell with the installed dictionary of the language; nullptr and the message when
// the dictionary is missing.
std::unique_ptr<TSpellEngine> OpenHunspell(const std::string& language, std::string& error);

// ---- The spell pad -------------------------------------------------------------------------------

// Whether the typed answer matches the stored one (upper-cased unless case sensitive).
bool SpellPadMatches(const std::u16string& typed, const std::u16string& stored, bool caseSensitive);
// Enter in spell pad n's control; true when it was taken.
bool SpellPadEnter(TElWind& w, int n);

// ---- Search ------------------------------------------------------------------------------------------

// "Search" (F3) on the current component: a Text, RTF or HTML component is searched (any
// other type puts every text component into editing instead).
void SearchClick(TElWind& w);
// Opens the text search on component n (sets the window's search flag). An HTML view that
// still shows the highlights of the last search selects the next one instead; past the
// last, they go and the dialog opens again.
void OpenTextSearch(TElWind& w, int n);
// The dialog's Find: texts and RTF select the next occurrence from their selection (the
// dialog stays open); an HTML view highlights every occurrence, the dialog closes and the
// first highlight is selected. Nothing found is reported.
void TextSearchFind(TElWind& w, int n, const std::u16string& text, std::uint16_t options);
// Closes the search dialog; false when none was open.
bool CloseTextSearch(TElWind& w);
// "Find text" on the displayed article: the first text component from the current one is
// searched; an element without one is reported.
void FindTextInArticle(TElWind& w);

// ---- Hyperlinks ----------------------------------------------------------------------------------------

std::u16string HyperlinkAnchor(const std::u16string& address, const std::u16string& text);
void InsertHyperlink(TElWind& w, int n, const std::u16string& address);
std::u16string ElementLinkAddress(std::int32_t element);
// "Web address": http:// goes in front of an address without "HTTP:/"; one of the program's
// internal addresses (an element's number, a registry member, a filespace file) is kept in
// the form the program writes it, without "http://".
std::u16string WebAddressOf(const std::u16string& typed);
void LinkToUrlClick(TElWind& w);
void LinkToElementNoClick(TElWind& w);
void InsertElementLinkClick(TElWind& w);
void LinkToTextRegistryClick(TElWind& w);
// Insert HTML link > Registry script: the registry window of scripts asks for a member;
// the link opens the script member's file (its filespace slot).
void LinkToRegistryScriptClick(TElWind& w);
// "Registry image": the image registry window gives a picture, shown in component n's
// HTML at the caret as an image tag with the picture file's path relative to the HTML
// file.
void LinkToRegistryImageClick(TElWind& w);
void InsertHtmlImageLink(TElWind& w, int n, std::int32_t member);
void LinkToHtmlFileClick(TElWind& w);
void HyperlinkClick(TElWind& w);
void HyperlinkNumberClick(TElWind& w);
void DeleteHyperlinkClick(TElWind& w);
// Component hyperlink set from the contents window's pick.
void SetNewHyperlink(TElWind& w, std::int32_t element, int n, std::int32_t target);
void SetHyperlink(TElWind& w, int n, std::int32_t element);

// The program's home web address, proposed for a web link. It carries the one scheme a
// typed address is known by ("http:/"), so that the proposal taken as it stands is linked
// as it stands, not with a second scheme in front.
inline constexpr const char* kHomeAddress = "http://quelvaron.org";

}  // namespace qv
