// The main menu's table, the action list and the small decisions of the main window's
// application events.
#include "shell/main_menu.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "collection/database.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/registry_records.h"

namespace qv {

// ---- Shortcuts -------------------------------------------------------------------------------

namespace {

// Holds the main menu as a flat table in menu order, where a row's depth alone marks the nesting,
// and answers questions about a row's key, caption and state. The Fill functions append rows
// through TTableBuilder, and BuildMainMenu then merges in the action list and completes the names.
// Rules are plain functions of a TMenuState, so the table stays constant after its first use and
// the caller supplies the current state with each question. The last part serves the main window:
// the element number prompt, help topics and status bar hints.
std::uint16_t KeyOfName(const std::string& upper) {
  static const std::unordered_map<std::string, std::uint16_t> names = {
      {"BKSP", vkBack},     {"BACKSPACE", vkBack}, {"TAB", vkTab},     {"ENTER", vkReturn},
      {"RETURN", vkReturn}, {"ESC", vkEscape},     {"SPACE", vkSpace},   {"PGUP", vkPrior},
      {"PGDN", vkNext},     {"END", vkEnd},        {"HOME", vkHome},     {"LEFT", vkLeft},
      {"UP", vkUp},         {"RIGHT", vkRight},    {"DOWN", vkDown},     {"INS", vkInsert},
      {"DEL", vkDelete},    {"[", vkBracketLeft},  {"]", vkBracketRight}};
  // The map's keys are in upper case, so the caller has to convert first; TextToShortCut does so
  // for the whole text.
  if (auto it = names.find(upper); it != names.end()) return it->second;
  // The key code of a letter or digit is its own upper-case character, so "W" and "1" need no
  // entry in the map.
  if (upper.size() == 1 && (std::isupper(static_cast<unsigned char>(upper[0])) ||
                            std::isdigit(static_cast<unsigned char>(upper[0]))))
    return static_cast<unsigned char>(upper[0]);
  // A lone "F" has already returned above as a letter; from here on the F must be followed by a
  // number.
  if (upper.size() >= 2 && upper[0] == 'F') {
    const std::string digits = upper.substr(1);
    // Two digits at most, which also keeps std::stoi within the range of an int whatever the text
    // holds.
    bool allDigits = !digits.empty() && digits.size() <= 2;
    for (char c : digits) allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
    if (allDigits) {
      const int n = std::stoi(digits);
      // F1 to F24 have consecutive codes: "F12" gives n = 12 and so vkF1 + 11. "F0" and "F25" fall
      // through to 0.
      if (n >= 1 && n <= 24) return static_cast<std::uint16_t>(vkF1 + n - 1);
    }
  }
  // Zero stands for an unknown name, and the caller must test for it before adding modifiers.
  return 0;
}

}  // namespace

// Strips the modifiers from the front one by one and looks up what is left as the key.
// "Ctrl+Shift+Del" sets scCtrl, then scShift, and ends with "DEL", which gives vkDelete. Letter
// case does not matter, and an empty text gives scNone, which is how rows without a key are
// written in the table.
TShortCut TextToShortCut(const std::string& text) {
  std::string rest = UpperCase(Trim(text));
  TShortCut modifiers = 0;
  for (;;) {
    // A modifier is a name followed by "+"; the key itself may be "+"-free only.
    const auto plus = rest.find('+');
    // A text that begins with "+" also ends the loop; KeyOfName does not know it, so the result is
    // scNone.
    if (plus == std::string::npos || plus == 0) break;
    const std::string part = rest.substr(0, plus);
    // The modifiers are combined by bits, so they may come in a different order or twice. One
    // unknown prefix makes the whole text scNone instead of a key with a modifier missing.
    if (part == "CTRL") modifiers |= scCtrl;
    else if (part == "SHIFT") modifiers |= scShift;
    else if (part == "ALT") modifiers |= scAlt;
    else return scNone;
    rest = rest.substr(plus + 1);
  }
  const std::uint16_t key = KeyOfName(rest);
  // Without the test a misspelt key such as "Ctrl+Foo" would give a shortcut made of the modifier
  // bits alone.
  return key == 0 ? scNone : static_cast<TShortCut>(modifiers | key);
}

// ---- Rules -----------------------------------------------------------------------------------

namespace {

// Levels run from 0 for Beginner through 1 for Basic and 2 for Middle to 3 for Professional, as
// the level actions in MainActions show. The three tests are thresholds: what is shown from Middle
// is shown at Professional too.
bool FromBasic(const TMenuState& s) { return s.level >= 1; }
bool FromMiddle(const TMenuState& s) { return s.level >= 2; }
bool AtProfessional(const TMenuState& s) { return s.level >= 3; }
bool Full(const TMenuState& s) { return s.access == amFull; }
// Wider than Full: an access mode that is neither amFull nor amRead passes here and fails there.
// Commands that only learn or search use this test, while commands that change the collection's
// files or structure mostly ask for Full.
bool NotRead(const TMenuState& s) { return s.access != amRead; }
bool FullFromMiddle(const TMenuState& s) { return Full(s) && FromMiddle(s); }
bool NotReadFromMiddle(const TMenuState& s) { return NotRead(s) && FromMiddle(s); }
bool FullAtProfessional(const TMenuState& s) { return Full(s) && AtProfessional(s); }
bool NotReadAtProfessional(const TMenuState& s) { return NotRead(s) && AtProfessional(s); }
// For rows that stay in the table without being displayed. ItemEnabled does not look at the shown
// rule, so a row hidden this way can still be enabled and carry a key.
bool Never(const TMenuState&) { return false; }
// The Level submenu disappears at Beginner and Basic when the collection asks so.
bool LevelMenuShown(const TMenuState& s) { return !(s.hideLevel && s.level <= 1); }
bool HasMemorized(const TMenuState& s) { return s.memorized > 0; }
bool HasOutstanding(const TMenuState& s) { return s.outstanding > 0; }
bool HasPending(const TMenuState& s) { return s.pending > 0; }
bool HasDrill(const TMenuState& s) { return s.drill > 0; }
// The dismissed elements are counted as what is left over: with 100 elements, 60 memorized and 30
// pending, 10 are dismissed.
bool HasDismissed(const TMenuState& s) { return s.total - s.memorized - s.pending > 0; }
bool HasLastBrowser(const TMenuState& s) { return s.lastBrowserFile; }
bool HasSearchResults(const TMenuState& s) { return s.searchResultsFile; }
// This rule and the two below join the access test with the count of their queue, so a learning
// command is disabled both when the queue is empty and when the collection is open for reading
// only.
bool OutstandingEnabled(const TMenuState& s) { return NotRead(s) && s.outstanding > 0; }
bool NewMaterialEnabled(const TMenuState& s) { return NotRead(s) && s.pending > 0; }
bool FinalDrillEnabled(const TMenuState& s) { return NotRead(s) && s.drill > 0; }
// The union of the three stage rules, so that the command for all stages is enabled exactly when
// at least one single stage is. A new stage has to be added here as well.
bool AllStagesEnabled(const TMenuState& s) {
  return OutstandingEnabled(s) || NewMaterialEnabled(s) || FinalDrillEnabled(s);
}
// One pending element leaves no order to randomize, so the count must be at least two.
bool RandomLearningEnabled(const TMenuState& s) { return NotRead(s) && s.pending > 1; }
bool HasCurrentComponent(const TMenuState& s) { return s.currentComponent != 0; }
bool HasComponents(const TMenuState& s) { return s.componentCount > 0; }
bool BrowserOpen(const TMenuState& s) { return s.browserOpen; }
bool RegistryWindowOpen(const TMenuState& s) { return s.registryWindowOpen; }
bool ElementWindowActive(const TMenuState& s) { return s.elementWindowActive; }
// Alt+F10 opens the context menu of exactly one window, through one item of Edit > Menus.
TShortCut ContextMenuKeyOf(TMenuCommand item, const TMenuState& s) {
  // The tests below are in order of precedence, and one holder comes out of each call. With the
  // contents window active and a browser open, the contents item gets the key and the other three
  // get scNone. If two items could hold it at once, a search in menu order would simply take the
  // first.
  TMenuCommand holder = TMenuCommand::ElementMenuPopup;
  if (s.contentsWindowActive) holder = TMenuCommand::ContentsMenuPopup;
  else if (s.browserOpen) holder = TMenuCommand::BrowserMenuPopup;
  else if (s.registryWindowCurrent) holder = TMenuCommand::RegistryMenuPopup;
  // vkF1 + 9 is F10, counted from F1 as zero.
  return item == holder ? scAlt | (vkF1 + 9) : scNone;
}
// The table stores a plain function pointer that takes nothing but the state, so each of the four
// items needs its own function to say which item is asking.
TShortCut ElementMenuKey(const TMenuState& s) { return ContextMenuKeyOf(TMenuCommand::ElementMenuPopup, s); }
TShortCut ContentsMenuKey(const TMenuState& s) { return ContextMenuKeyOf(TMenuCommand::ContentsMenuPopup, s); }
TShortCut BrowserMenuKey(const TMenuState& s) { return ContextMenuKeyOf(TMenuCommand::BrowserMenuPopup, s); }
TShortCut RegistryMenuKey(const TMenuState& s) { return ContextMenuKeyOf(TMenuCommand::RegistryMenuPopup, s); }
bool AutoSortOn(const TMenuState& s) { return s.autoSort; }
bool AutoPostponeOn(const TMenuState& s) { return s.autoPostpone; }
bool DockShown(const TMenuState& s) { return s.dockShown; }
bool StatusBarShown(const TMenuState& s) { return s.statusBarShown; }
bool BackgroundShown(const TMenuState& s) { return s.backgroundShown; }
bool TimeBarShown(const TMenuState& s) { return s.timeBarShown; }
template <int Bit>
bool ToolbarShown(const TMenuState& s) {
  // The template argument is a bit number in the mask, not a position in the menu. The rows of the
  // Toolbars submenu use 0 for Tools, 1 for Compose, 2 for Format, 3 for Read and 4 for Actions; a
  // mask of 9 therefore checks Tools and Read.
  return (s.toolbarsShown & (1 << Bit)) != 0;
}
template <int N>
bool RecentShown(const TMenuState& s) {
  // N counts from zero, and FillFileMenu uses 0 to 10, so the state's array needs eleven places.
  // The index is a template argument because a rule is a plain function and cannot carry a value
  // of its own.
  return s.recentShown[N];
}
// At least two elements are needed before shuffling can change an order; the same holds for the
// pending queue below.
bool DrillAboveOne(const TMenuState& s) { return s.drill > 1; }
bool PendingAboveOne(const TMenuState& s) { return s.pending > 1; }
bool RandomTestHeld(const TMenuState& s) { return s.randomTestHeld; }
bool HintsOn(const TMenuState& s) { return s.hints; }
bool TipsFileExists(const TMenuState& s) { return s.tipsFile; }
bool TranslatedHelpShown(const TMenuState& s) { return s.translatedHelp; }
template <int N>
bool LayoutShown(const TMenuState& s) {
  // N counts from one here, unlike in RecentShown: with a layoutCount of 3 the rows for 1, 2 and 3
  // are shown.
  return s.layoutCount >= N;
}
template <int N>
bool LayoutChecked(const TMenuState& s) {
  // Also counted from one, so a layoutChecked of 0 leaves all nine layout rows without a check
  // mark.
  return s.layoutChecked == N;
}
// Alt+F11 resumes an interrupted random test when there is one, else tests all elements.
TShortCut ResumeTestKey(const TMenuState& s) { return s.randomTestHeld ? scAlt | (vkF1 + 10) : scNone; }
// The exact opposite of ResumeTestKey: in every state one of the two rows has Alt+F11 and the
// other has none. Change both together, or the key will belong to two rows or to none.
TShortCut TestAllKey(const TMenuState& s) { return s.randomTestHeld ? scNone : scAlt | (vkF1 + 10); }
// Alt+R renames a registry member only while the element window is active.
TShortCut RenameMemberKey(const TMenuState& s) { return s.elementWindowActive ? scAlt | 'R' : scNone; }

// The edit items of Edit > Edit text follow the texts the displayed element holds.
bool HasQuestionText(const TMenuState& s) { return s.questionText; }
bool HasAnswerText(const TMenuState& s) { return s.answerText; }
bool HasAnyText(const TMenuState& s) { return s.anyText; }
bool PhoneticOpen(const TMenuState& s) { return s.phoneticOpen; }

// A registry item of the Search menu: below Professional it is there only while its
// registry's main subset has a member; at Professional it always is, with the size in its
// caption.
template <TRegistryKind Kind>
bool RegistryItemOn(const TMenuState& s) {
  // A size can be negative, as the caption functions below allow for; it fails this test just as
  // zero does.
  return s.level >= 3 || s.registrySize[Kind] > 0;
}
// The captions before any cutting or counting. Registry() stores this text in the row, replacing
// the caption passed to the row's call, and RegistryItemCaption starts from it whenever the menu
// text is asked for. A kind without a case gets an empty caption; the translation registry is one,
// and its row uses TranslationItemCaption instead.
std::string RegistryBaseCaption(TRegistryKind kind) {
  switch (kind) {
    case rkText: return "Te&xts";
    case rkFont: return "&Font";
    case rkLexicon: return "Lexicon";
    case rkImage: return "&Images";
    case rkSound: return "&Sounds";
    case rkVideo: return "&Video";
    case rkScript: return "Sc&ript";
    case rkStyle: return "&Style";
    case rkBinary: return "&Binary";
    case rkTemplate: return "&Templates";
    case rkComment: return "&Comment";
    case rkOLE: return "&OLE Object";
    case rkCategory: return "&Categories";
    case rkTasklist: return "Tas&klists";
    default: return "";
  }
}
// The caption is cut back to the text before its first blank, and gets the count at
// Professional.
template <TRegistryKind Kind>
std::string RegistryItemCaption(const TMenuState& s) {
  std::string caption = RegistryBaseCaption(Kind);
  // "&OLE Object" becomes "&OLE". A caption without a blank stays whole, because find then gives
  // npos and substr takes everything.
  caption = caption.substr(0, caption.find(' '));
  // The lower bound of zero keeps a negative size out of the caption. At Professional a text
  // registry of 1200 members reads "Te&xts (1200)"; at a lower level it reads "Te&xts".
  if (s.level >= 3) caption += " (" + std::to_string(std::max<std::int32_t>(0, s.registrySize[Kind])) + ")";
  return caption;
}
// Unlike RegistryItemOn this makes no exception for Professional: without members the translation
// row is disabled at every level.
bool TranslationItemEnabled(const TMenuState& s) { return s.registrySize[rkTranslation] > 0; }
// The translation registry's item carries the collection's translation language.
std::string TranslationItemCaption(const TMenuState& s) {
  // A negative size gives the plain word without a language; a size of zero already takes the
  // caption with the language, although the row is still disabled then.
  if (s.registrySize[rkTranslation] < 0) return "Translation";
  return CapitalizeFirst(s.translationLanguage) + " tra&nslation";
}

template <int Level>
bool LevelChecked(const TMenuState& s) {
  // Used by the level actions together with LevelEnabled below: the current level is checked and
  // disabled, and the other three can be chosen.
  return s.level == Level;
}
template <int Level>
bool LevelEnabled(const TMenuState& s) {
  return s.level != Level;
}

// Builds the table one row at a time.
class TTableBuilder {
 public:
  // Holds the table by reference, and the setters below work on the last row. They have to follow
  // the call that appended their row, in the same chain, before the next row is added.
  explicit TTableBuilder(TMenuTable& table) : table_(table) {}
  // Appends one row and returns the builder so that the setters can be chained. `available` is
  // false unless the call passes kAvailable, so a row that leaves it out will not be built into
  // the menu.
  TTableBuilder& operator()(TMenuCommand command, int depth, const std::string& caption, const std::string& shortcut,
                            const std::string& hint, bool available = false) {
    TMenuItem item;
    item.command = command;
    item.depth = depth;
    item.caption = caption;
    // A misspelt key raises no error here: it becomes scNone and the row simply has no shortcut.
    // For a row with an action, BuildMainMenu later replaces this value.
    item.shortcut = TextToShortCut(shortcut);
    item.hint = hint;
    item.available = available;
    table_.push_back(std::move(item));
    return *this;
  }
  // Needed where the name derived from the caption would be unsuitable or shared with another row;
  // rows that skip it get theirs from DerivedName once the table is complete.
  TTableBuilder& Name(const std::string& name) {
    table_.back().name = name;
    return *this;
  }
  // Each setter overwrites what an earlier one stored, so in a chain the last call for a field
  // decides.
  TTableBuilder& Shown(TMenuRule rule) {
    table_.back().shown = rule;
    return *this;
  }
  TTableBuilder& Enabled(TMenuRule rule) {
    table_.back().enabled = rule;
    return *this;
  }
  // For rows that should vanish and also refuse their key under the same condition. Shown alone
  // would leave the row enabled, since ItemEnabled does not consult it.
  TTableBuilder& ShownEnabled(TMenuRule rule) { return Shown(rule).Enabled(rule); }
  TTableBuilder& Checked(TMenuRule rule) {
    table_.back().checked = rule;
    return *this;
  }
  TTableBuilder& Default() {
    table_.back().defaultItem = true;
    return *this;
  }
  // Only the name is kept here. BuildMainMenu takes the action's key and availability from it, and
  // ItemEnabled and ItemChecked look the action up again for its rules. A name that FindAction
  // does not know leaves the row on its own values.
  TTableBuilder& Action(const std::string& name) {
    table_.back().action = name;
    return *this;
  }
  // Once set, the rule alone decides the key: ItemShortCut no longer looks at the stored shortcut,
  // even when the rule returns scNone.
  TTableBuilder& DynamicKey(TShortCut (*rule)(const TMenuState&)) {
    table_.back().dynamicShortcut = rule;
    return *this;
  }
  TTableBuilder& DynamicCaption(std::string (*rule)(const TMenuState&)) {
    table_.back().dynamicCaption = rule;
    return *this;
  }
  // A registry item of the Search menu.
  template <TRegistryKind Kind>
  TTableBuilder& Registry() {
    // The stored caption stays the short base text, from which DerivedName can make a name that
    // does not change with the count: the texts row becomes "MITexts". The dynamic caption is what
    // the user sees.
    table_.back().caption = RegistryBaseCaption(Kind);
    // Sets both the shown and the enabled rule, so a row that wants a different shown rule has to
    // call Shown after Registry; called before, it would be overwritten.
    return ShownEnabled(RegistryItemOn<Kind>).DynamicCaption(RegistryItemCaption<Kind>);
  }

 private:
  TMenuTable& table_;
};

// "MI" and the letters and digits of the caption.
std::string DerivedName(const std::string& caption) {
  // "&Copy collection" becomes "MICopycollection": the ampersand and the blank drop out and the
  // letter case stays. Two rows with the same caption would get the same name, and
  // FindMenuItemByName would reach just the first, so such rows are named explicitly.
  std::string name = "MI";
  for (char c : caption)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

using C = TMenuCommand;
constexpr bool kAvailable = true;

// The order of the calls is the order of the menu, and the depth argument builds the tree: a row
// belongs to the nearest row above it that has a smaller depth. Moving a submenu therefore means
// moving its whole block. The same holds for the other Fill functions.
void FillFileMenu(TTableBuilder& add) {
  add(C::MenuFile, 0, "&File", "", "Collections: open, close, repair, levels", kAvailable).Name("MIFile");
  // The empty key says nothing about this row's real shortcut, because the row names an action:
  // the key comes from that action in MainActions.
  add(C::NewCollection, 1, "New collection", "", "Create a new collection", kAvailable).Action("ActNew");
  add(C::OpenCollection, 1, "&Open collection", "", "Open a collection file", kAvailable).Name("MIOpen");
  add(C::ReopenCollection, 1, "&Reopen collection", "Ctrl+O", "Choose one of the known collections", kAvailable)
      .Name("MIReopenCollection")
      .Default();
  // Shown and enabled differ on purpose in rows like this one: from Basic on the item is visible,
  // and in an access mode other than full it stays visible but disabled.
  add(C::CopyCollection, 1, "&Copy collection", "Ctrl+Shift+C", "Copy the collection", kAvailable)
      .Shown(FromBasic)
      .Enabled(Full);
  add(C::DeleteCollection, 1, "&Delete collection", "", "Delete the open collection", kAvailable)
      .Action("ActDelete")
      .Shown(FromMiddle)
      .Enabled(Full);
  add(C::RepairCollection, 1, "&Repair collection", "Ctrl+F12", "Check and repair the collection", kAvailable)
      .Name("MIRecover")
      .Shown(FromMiddle)
      .Enabled(Full);
  add(C::MergeCollection, 1, "&Merge collection", "", "Merge the collection into another one", kAvailable).Shown(FromMiddle);

  // The rule stands on the submenu only. Rows below it carry no copy, so code that asks about one
  // of them has to check the menus of MenuPath as well.
  add(C::MenuImport, 1, "&Import", "", "Import material into the collection", kAvailable).ShownEnabled(FullAtProfessional);
  add(C::ImportFilesAndFolders, 2, "Files and folders", "", "Import a folder of files", kAvailable);
  add(C::ImportQAText, 2, "Q&&A text", "", "Import questions and answers from a text file", kAvailable);
  add(C::ImportQAXml, 2, "&Q&&A XML", "", "Import questions and answers from an XML file", kAvailable);
  add(C::MenuImportLearning, 2, "&Learning process", "", "Import the learning process", kAvailable)
      .Name("MIImportLearning");
  add(C::ImportLearningXml, 3, "&XML file", "", "Import the learning process from an XML file", kAvailable);
  add(C::ImportLearningText, 3, "&Text file", "", "Import the learning process from a text file", kAvailable);
  add(C::ImportText, 2, "Te&xt", "", "Import elements from a text file", kAvailable).Name("MIImportText");
  add(C::ImportTranslation, 2, "&Translation", "", "Import a translation text", kAvailable)
      .Name("MIImportTranslation")
      .ShownEnabled(Full);
  add(C::ImportRepetitionHistory, 2, "Repetition &history", "", "Import the repetition history", kAvailable)
      .Name("MIImportRepetitionHistory");

  add(C::MenuExport, 1, "&Export", "", "Export the collection", kAvailable).ShownEnabled(FullAtProfessional);
  add(C::ExportQAText, 2, "&Q&&A text", "", "Export questions and answers as text", kAvailable).Name("MIExportQAText");
  add(C::ExportXml, 2, "As &XML", "", "Export the collection as XML", kAvailable);
  add(C::ExportHtml, 2, "&HTML", "", "Export the collection as HTML pages", kAvailable).Name("MIExportHTML");
  // With nothing memorized there is no learning process to write, so the row follows the memorized
  // count on top of its parent's rule.
  add(C::ExportLearningProcess, 2, "&Learning process", "", "Export the learning process", kAvailable)
      .Name("MIExportLearning")
      .Enabled(HasMemorized);
  add(C::ExportRepetitionHistory, 2, "Repetition &history", "", "Export the repetition history", kAvailable)
      .Name("MIExportRepetitionHistory");
  add(C::ExportAsText, 2, "As text", "", "Export the collection as text", kAvailable);
  add(C::ExportSubsetAsText, 2, "&Subset as text", "", "Transfer a subset to another collection as text", kAvailable);
  add(C::ExportTranslation, 2, "&Translation", "", "Export a translation", kAvailable).Name("MIExportTranslation");
  add(C::ExportLexicon, 2, "Lex&icon", "", "Export the lexicon", kAvailable);

  add(C::MenuFileTools, 1, "&Tools", "", "Tools working on the collection files", kAvailable)
      .Name("MIFileTools")
      .ShownEnabled(FullFromMiddle);
  add(C::ViewAsHtml, 2, "View as &HTML", "", "View the collection exported as HTML", kAvailable);
  add(C::ViewReport, 2, "&View report", "", "View a report of the collection", kAvailable).Shown(AtProfessional);
  add(C::ViewFaqs, 2, "&View FAQs", "", "View the file of frequently asked questions", kAvailable).Name("MIViewFAQs");
  add(C::ResetCollection, 2, "&Reset collection", "", "Return the collection to the state before learning", kAvailable)
      .ShownEnabled(NotReadFromMiddle);
  add(C::SemiCopy, 2, "&Semi-copy", "", "Copy the collection without its element files", kAvailable).Shown(AtProfessional);
  add(C::MoveCollection, 2, "Move co&llection", "", "Move the collection to another folder", kAvailable);
  add(C::RenameCollection, 2, "Rename collection", "", "Rename the collection files", kAvailable);
  add(C::QuickBackup, 2, "&Quick backup", "Shift+F12", "Make a dated backup copy of the collection", kAvailable);
  add(C::Garbage, 2, "&Garbage", "", "Delete temporary, report and subset files", kAvailable).Shown(FullAtProfessional);

  add(C::Properties, 1, "&Properties", "", "Properties of the collection", kAvailable).ShownEnabled(FromMiddle);
  add(C::MenuInstallation, 1, "&Installation", "", "Install the program's icons", kAvailable).Shown(FromBasic);
  add(C::InstallIcons, 2, "Install &icons", "", "Put the program's icons on the desktop and in the menu", kAvailable);

  add(C::MenuLevel, 1, "&Level", "", "Determine the level of complexity of Quelvaron", kAvailable)
      .Name("MILevel")
      .Shown(LevelMenuShown);
  // No rules are set on the four level rows. ItemEnabled and ItemChecked fall back on their
  // actions, which check the current level and disable it.
  add(C::LevelBeginner, 2, "&Beginner", "", "Only the basic functions", kAvailable).Action("ActBeginner");
  add(C::LevelBasic, 2, "Ba&sic", "", "Few menus and windows", kAvailable).Action("ActBasic");
  add(C::LevelMiddle, 2, "&Middle", "", "Most menus and windows", kAvailable).Action("ActMiddle");
  add(C::LevelProfessional, 2, "&Professional", "", "All functions", kAvailable).Action("ActProfessional");
  add(C::LevelWarrior, 2, "Warrior", "", "Professional level with the warrior layout", kAvailable);
  // The key is written here and in ActNextLevel, and the action's copy is the one that counts,
  // because BuildMainMenu overwrites the row's. The same goes for the previous level below.
  add(C::NextLevel, 2, "&Next level", "Shift+Alt+F12", "Go to the next level of complexity", kAvailable)
      .Action("ActNextLevel")
      .Shown(AtProfessional);
  add(C::PrevLevel, 2, "Previous level", "Ctrl+Shift+Alt+F12", "Go to the previous level of complexity", kAvailable)
      .Action("ActPrevLevel")
      .Shown(AtProfessional);
  // Not displayed, but it carries Ctrl+W and stands before the Workload row of the Tools menu, so
  // a search for the key in menu order finds this row first.
  add(C::InvWorkload, 2, "Inv: Workload", "Ctrl+W", "Workload calendar", kAvailable).Shown(Never);

  // The shown rule hides the row at Beginner and Basic without disabling it, so ItemEnabled still
  // answers true there.
  add(C::Exit, 1, "E&xit", "Alt+F4", "Quit Quelvaron", kAvailable).Name("MIExit").Shown(FromMiddle);

  // One function per row, since a rule cannot carry an index. The array must have as many entries
  // as the loop below has rounds.
  static const TMenuRule recentRules[] = {RecentShown<0>, RecentShown<1>, RecentShown<2>, RecentShown<3>,
                                          RecentShown<4>, RecentShown<5>, RecentShown<6>, RecentShown<7>,
                                          RecentShown<8>, RecentShown<9>, RecentShown<10>};
  // The captions run from "&1" for i = 0 to "&9" for i = 8, then "1&0", whose access key is the 0.
  // The commands are computed from Recent1, so its ten successors in the enumeration must follow
  // it without a gap. The names run from "MI1" to "MI11". The eleventh row gets available = false,
  // and ItemBuilt therefore leaves it out.
  for (int i = 0; i < 11; ++i) {
    const std::string caption = i < 9 ? "&" + std::to_string(i + 1) : i == 9 ? "1&0" : "11 (dummy)";
    // The eleventh only keeps the list's last place; it has no command.
    add(static_cast<C>(static_cast<int>(C::Recent1) + i), 1, caption, "",
        "Open one of the recently used collections", i < 10)
        .Name("MI" + std::to_string(i + 1))
        .Shown(recentRules[i]);
  }
}

// The top-level row has a shown rule but no enabled rule. Hiding the menu thus does not disable
// the commands in it; those that need full access have to say so themselves, as the title and
// filter rows do.
void FillEditMenu(TTableBuilder& add) {
  add(C::MenuEdit, 0, "&Edit", "", "Add and edit elements", kAvailable).Name("MIEdit").Shown(FullFromMiddle);
  // Alt+A is also the key of the Item row under "Add to category". Both captions can show it, and
  // a search in menu order stops at this row.
  add(C::AddNewItem, 1, "Add a new &item", "Alt+A", "Add a new item to the current category", kAvailable).Default();
  add(C::AddNewArticle, 1, "Add a new &article", "Ctrl+Alt+N", "Add the clipboard text as a new article", kAvailable)
      .Shown(FromMiddle);
  // Gets its key, Ctrl+Alt+A, from ActAddTask. The Task row of the tasklist submenu names the same
  // action and so has the same key and availability, with its own caption and command.
  add(C::AddNewTask, 1, "Add a new task", "", "Add a task to the current tasklist", kAvailable)
      .Action("ActAddTask")
      .Shown(AtProfessional);
  add(C::OpenWebLinks, 1, "&Open web links", "", "Open the web links of the current element", kAvailable);
  add(C::ImportWebPages, 1, "Import &web pages", "Shift+F8", "Import web pages open in the browser", kAvailable);
  add(C::ImportMail, 1, "Import mail", "Shift+F4", "Import mail messages", kAvailable);
  add(C::MenuAddToCategory, 1, "Add to cate&gory", "", "Add an element to the current category", kAvailable);
  add(C::CategoryItem, 2, "&Item", "Alt+A", "Add a new item", kAvailable).Name("MICategoryItem");
  add(C::CategoryNote, 2, "&Note", "Alt+N", "Add a new note", kAvailable).Name("MICategoryNote").Shown(FromMiddle);
  add(C::CategoryHtmlNote, 2, "HTML note", "Ctrl+H", "Add a new HTML note", kAvailable).Shown(AtProfessional);
  add(C::CategoryArticle, 2, "&Article", "Ctrl+Alt+N", "Add the clipboard text as an article", kAvailable)
      .Name("MICategoryArticle");
  add(C::CategoryHtmlFile, 2, "&HTML file", "Ctrl+Alt+H", "Import an HTML file as an article", kAvailable)
      .Name("MICategoryHTMLFile");
  add(C::CategoryEmail, 2, "&E-mail", "Ctrl+Alt+E", "Add the clipboard mail as an article", kAvailable)
      .Name("MICategoryEmail")
      .Shown(AtProfessional);
  add(C::CategoryWikipedia, 2, "Wikipedia", "Ctrl+Shift+W", "Import encyclopedia articles", kAvailable);
  add(C::MenuAddToTasklist, 1, "Add to ta&sklist", "", "Add a task to the current tasklist", kAvailable)
      .Shown(AtProfessional);
  add(C::TasklistTask, 2, "&Task", "", "Add a new task", kAvailable).Name("MITasklistTask").Action("ActAddTask");
  add(C::TasklistArticle, 2, "&Article", "Ctrl+Alt+R", "Add the clipboard text as a task", kAvailable)
      .Name("MITasklistArticle");
  add(C::TasklistHtmlFile, 2, "&HTML file", "", "Import an HTML file as a task", kAvailable).Name("MITasklistHTMLFile");
  add(C::TasklistEmail, 2, "&E-mail", "", "Add the clipboard mail as a task", kAvailable).Name("MITasklistEmail");
  add(C::CreateCategory, 1, "Create &category", "", "Create a new category", kAvailable);
  add(C::CreateTasklist, 1, "Create &tasklist", "", "Create a new tasklist", kAvailable).Shown(AtProfessional);
  add(C::MenuAddComponents, 1, "Add com&ponents", "", "Add a component to the displayed element", kAvailable);
  add(C::AddImage, 2, "&Image", "", "Add an image component", kAvailable).Name("MIAddImage");
  add(C::AddSound, 2, "Soun&d", "", "Add a sound component", kAvailable).Name("MIAddSound");
  add(C::AddHtml, 2, "&HTML", "", "Add an HTML component", kAvailable).Name("MIAddHTML");
  add(C::AddRichText, 2, "&Rich text", "", "Add a rich text component", kAvailable).Name("MIAddRichText");
  add(C::AddText, 2, "&Text", "", "Add a text component", kAvailable).Name("MIAddText");
  add(C::AddSpell, 2, "&Spell", "", "Add a spell pad", kAvailable).Name("MIAddSpell");
  add(C::AddScript, 2, "Scrip&t", "", "Add a script component", kAvailable).Name("MIAddScript");
  add(C::AddOther, 2, "&Other", "", "Other components", kAvailable).Name("MIAddOther").Shown(AtProfessional);
  add(C::MenuEditText, 1, "Edit te&xt", "", "Edit the texts of the displayed element", kAvailable).Shown(AtProfessional);
  // The submenu already asks for Professional, and this row adds full access. Both conditions are
  // met only when the caller checks the path as well as the row.
  add(C::EditTitle, 2, "Edit &title", "Alt+T", "Edit the title of the displayed element", kAvailable)
      .Name("MIEditTitle")
      .ShownEnabled(Full);
  // The element window takes Q, A and E itself; the captions show them as the items' keys.
  add(C::EditFirstQuestion, 2, "Edit first &question\tQ", "", "Edit the first question text", kAvailable)
      .Name("MIEditFirstQuestion")
      .Enabled(HasQuestionText);
  // The part after the tab is caption text, not a shortcut. The key argument is empty, so a search
  // for a key does not find this row.
  add(C::EditFirstAnswer, 2, "Edit first &answer\tA", "", "Edit the first answer text", kAvailable)
      .Name("MIEditFirstAnswer")
      .Enabled(HasAnswerText);
  add(C::EditAll, 2, "&Edit all\tE", "", "Edit all texts", kAvailable).Name("MIEditAll").Enabled(HasAnyText).Default();
  // Here the key is in the shortcut argument and thus takes part in the key search, but the row is
  // enabled only while phoneticOpen is set.
  add(C::AddPronunciation, 2, "Add pronunciation", "Ctrl+Alt+Q", "Add a pronunciation", kAvailable)
      .Enabled(PhoneticOpen);
  add(C::ApplyFilter, 2, "&Apply filter", "", "Apply a filter to the whole collection", kAvailable)
      .Name("MIApplyFilter")
      .ShownEnabled(Full);
  add(C::DeleteElement, 1, "&Delete element", "Ctrl+Shift+Del", "Delete the displayed element", kAvailable)
      .Name("MIDeleteElement");
  // Visible at Professional even for an element without components, and then disabled.
  add(C::DeleteComponents, 1, "Delete components", "", "Delete all components of the displayed element", kAvailable)
      .Shown(AtProfessional)
      .Enabled(HasComponents);
  add(C::MenuMenus, 1, "&Menus", "", "The context menus of the windows", kAvailable).Shown(AtProfessional);
  // The key argument is empty because Alt+F10 moves among four rows of this submenu. The component
  // row has a fixed key of its own and takes no part in that.
  add(C::ElementMenuPopup, 2, "&Element>", "", "The element menu", kAvailable).DynamicKey(ElementMenuKey);
  add(C::ComponentMenuPopup, 2, "C&omponent>", "Alt+F12", "The component menu", kAvailable);
  add(C::ContentsMenuPopup, 2, "&Contents>", "", "The contents window's menu", kAvailable).DynamicKey(ContentsMenuKey);
  // The enabled rule agrees with ContextMenuKeyOf, which gives this row the key only while a
  // browser is open; the key thus never lands on this row while it is disabled.
  add(C::BrowserMenuPopup, 2, "&Browser>", "", "The browser's menu", kAvailable)
      .Enabled(BrowserOpen)
      .DynamicKey(BrowserMenuKey);
  // Enabled while a registry window is open, but the key comes here only when that window is the
  // current one, which is a separate flag in the state.
  add(C::RegistryMenuPopup, 2, "&Registry>", "", "The registry window's menu", kAvailable)
      .Enabled(RegistryWindowOpen)
      .DynamicKey(RegistryMenuKey);
}

// The whole menu is shown from Middle up and unless the collection is open for reading only. As in
// the Edit menu this is only a shown rule, so the rows that must refuse read access carry a test
// of their own or take one from their action.
void FillSearchMenu(TTableBuilder& add) {
  add(C::MenuSearch, 0, "&Search", "", "Find elements, texts and registry members", kAvailable)
      .Name("MISearch")
      .Shown(NotReadFromMiddle);
  // Has no enabled rule of its own, yet is disabled in read mode: ActFindString brings the NotRead
  // rule, which ItemEnabled applies to the row.
  add(C::FindElements, 1, "&Find elements", "Ctrl+F", "Find the elements that contain a text", kAvailable)
      .Action("ActFindString")
      .Default();
  add(C::FindTexts, 1, "Find texts", "Ctrl+S", "Find members of the text registry", kAvailable)
      .Name("MIFindSubstring")
      .ShownEnabled(NotRead);
  // Searching needs a text to search in, so the row is enabled only while a component is current;
  // zero means that there is none.
  add(C::FindString, 1, "Find string", "F3", "Find a text in the current component", kAvailable).Enabled(HasCurrentComponent);
  add(C::FindSelection, 1, "Find selection", "", "Find the elements that contain the selected text", kAvailable);
  add(C::FindUnicode, 1, "Find &Unicode", "", "Find a Unicode text", kAvailable);
  add(C::SearchAndReplace, 1, "Search and &replace", "", "Search and replace in the text registry", kAvailable);
  // Ctrl+F3 appears again in the hidden GlobalShortcuts menu. This row comes first in the table
  // and is therefore the one a key search finds.
  add(C::WebSearch, 1, "Web search", "Ctrl+F3", "Search the web for the selected text", kAvailable);
  // The registry items' rules follow their registries' sizes.
  add(C::RegTexts, 1, "Te&xts", "", "The text registry", kAvailable).Action("ActTextRegistry").Registry<rkText>();
  // ActFindWord has no key, so the row has none either. The name is given explicitly and does not
  // depend on the caption, which Registry replaces.
  add(C::RegLexicon, 1, "Lexicon", "", "The lexicon", kAvailable)
      .Name("MIRegLexicon")
      .Action("ActFindWord")
      .Registry<rkLexicon>();
  add(C::RegImages, 1, "&Images", "", "The image registry", kAvailable).Name("MIRegImages").Registry<rkImage>();
  add(C::RegSounds, 1, "&Sounds", "", "The sound registry", kAvailable).Name("MIRegSounds").Registry<rkSound>();
  add(C::RegTemplates, 1, "&Templates", "", "The template registry", kAvailable)
      .Name("MIRegTemplates")
      .Registry<rkTemplate>();
  // Shown comes after Registry and replaces only the shown rule: below Professional the row is
  // hidden even when the registry has members. The enabled rule stays the registry's own.
  add(C::RegCategories, 1, "&Categories", "", "The category registry", kAvailable)
      .Name("MIRegCategories")
      .Action("ActCategoryRegistry")
      .Registry<rkCategory>()
      .Shown(AtProfessional);
  add(C::RegTasklists, 1, "Tas&klists", "", "The tasklist registry", kAvailable)
      .Name("MIRegTasklists")
      .Registry<rkTasklist>()
      .Shown(AtProfessional);
  add(C::MenuOtherRegistries, 1, "&Other registries", "", "The other registries", kAvailable).Shown(AtProfessional);
  add(C::RegFont, 2, "&Font", "", "The font registry", kAvailable).Name("MIRegFont").Registry<rkFont>();
  // Does not use Registry, because this row differs in both respects: it is shown at every level
  // its menu is shown at, and it is enabled by the member count alone.
  add(C::RegTranslation, 2, "Tra&nslation", "", "The translation registry", kAvailable)
      .Name("MIRegTranslation")
      .Enabled(TranslationItemEnabled)
      .DynamicCaption(TranslationItemCaption);
  // Tied to phoneticOpen and not to a registry size, as is the row below.
  add(C::RegPronunciationByWord, 2, "&Pronunciation by word", "", "Pronunciation by word", kAvailable)
      .Enabled(PhoneticOpen);
  add(C::RegPronunciationBySound, 2, "Pronunciation by soun&d", "", "Pronunciation by sound", kAvailable)
      .Enabled(PhoneticOpen);
  add(C::RegComment, 2, "&Comment", "", "The comment registry", kAvailable).Name("MIRegComment").Registry<rkComment>();
  add(C::RegVideo, 2, "&Video", "", "The video registry", kAvailable).Name("MIRegVideo").Registry<rkVideo>();
  add(C::RegBinary, 2, "&Binary", "", "The binary file registry", kAvailable).Name("MIRegBinary").Registry<rkBinary>();
  add(C::RegStyle, 2, "&Style", "", "The stylesheet registry", kAvailable)
      .Name("MIRegStyle")
      .Registry<rkStyle>()
      .Shown(AtProfessional);
  add(C::RegScript, 2, "Sc&ript", "", "The script registry", kAvailable).Name("MIRegScript").Registry<rkScript>();
  add(C::RegOle, 2, "&OLE Object", "", "The OLE object registry", kAvailable).Name("MIRegOLE").Registry<rkOLE>();
  add(C::Ancestors, 1, "&Ancestors", "Ctrl+Shift+A", "The ancestors of the displayed element", kAvailable);
  add(C::GoTo, 1, "&Go to", "Ctrl+G", "Go to the element of a number", kAvailable).Name("MIGoTo");
}

// Learning changes the collection, hence the rule against read access on the menu. The rows for
// the stages repeat that test, because a menu's shown rule does not disable what is under it.
void FillLearnMenu(TTableBuilder& add) {
  add(C::MenuLearn, 0, "&Learn", "", "Learn and schedule", kAvailable).Name("MILearn").Shown(NotReadFromMiddle);
  add(C::AllStages, 1, "All stages", "Ctrl+L", "Learn outstanding material, new material and the final drill",
      kAvailable)
      .Name("MIAllStages")
      .Enabled(AllStagesEnabled)
      .Default();
  add(C::MenuSelectedStages, 1, "&Selected stages", "", "Learn one stage", kAvailable).Name("MISelectedStages");
  add(C::OutstandingMaterial, 2, "1. &Outstanding material", "", "Repetitions due today", kAvailable)
      .Name("MIOutstanding")
      .Enabled(OutstandingEnabled);
  add(C::NewMaterial, 2, "2. &New material", "", "Memorize new material", kAvailable)
      .Name("MINewMaterial")
      .Enabled(NewMaterialEnabled);
  // One element is enough to drill, whereas shuffling the same queue in the Tools menu asks for at
  // least two.
  add(C::FinalDrill, 2, "3. &Final drill", "Ctrl+F2", "Drill the items graded below Good today", kAvailable)
      .Name("MIFinalDrill")
      .Enabled(FinalDrillEnabled);
  add(C::MenuSorting, 1, "S&orting", "", "Sorting of the outstanding repetitions", kAvailable).Name("MISorting");
  // The check mark is read from the state each time it is asked for; the table itself stores no on
  // or off value.
  add(C::AutoSort, 2, "&Auto-sort repetitions", "", "Automatically sort repetitions at the beginning of each learning day",
      kAvailable)
      .Name("MIAutoSort")
      .Checked(AutoSortOn);
  add(C::SortingCriteria, 2, "Sorting &criteria", "",
      "Criteria used in sorting repetitions (priority, randomization, proportion of topics, etc.)", kAvailable);
  add(C::SortNow, 2, "&Sort now", "", "Sort repetitions by priority (using a define degree of randomization)", kAvailable)
      .Name("MISortNow");
  add(C::MenuPostpone, 1, "&Postpone", "", "Postpone repetitions", kAvailable).Name("MIPostpone");
  add(C::AutoPostpone, 2, "&Auto-postpone", "", "Postpone leftovers at the beginning of each day", kAvailable)
      .Name("MIAutoPostpone")
      .Checked(AutoPostponeOn);
  add(C::PostponeTopics, 2, "&Topics", "", "Postpone topics", kAvailable).Name("MIPostponeTopics");
  add(C::PostponeItems, 2, "&Items", "", "Postpone items", kAvailable).Name("MIPostponeItems");
  add(C::PostponeAll, 2, "All &elements", "", "Postpone all elements", kAvailable).Name("MIPostponeAll");
  add(C::MenuRandom, 1, "&Random", "", "Random order of learning", kAvailable).Name("MIRandom");
  add(C::RandomizeRepetitions, 2, "Randomi&ze repetitions", "Ctrl+Shift+F11", "Shuffle today's repetitions", kAvailable);
  // The rule asks for two pending elements or more, so with exactly one the New material row is
  // enabled and this one is not.
  add(C::RandomLearning, 2, "Ran&dom learning", "Ctrl+F11", "Learn the pending elements in random order", kAvailable)
      .Enabled(RandomLearningEnabled);
  // Shares its rule with the final drill, so it is disabled when the drill queue is empty and when
  // access is for reading only.
  add(C::CutDrills, 1, "&Cut drills", "", "Empty today's final drill", kAvailable)
      .Name("MICutDrills")
      .Enabled(FinalDrillEnabled);
}

// Fills four menus in a row: View, Tools, Window and Help. Each starts with a row of depth 0, and
// this alone closes the menu before it.
void FillOtherMenus(TTableBuilder& add) {
  // The items of these menus belong to the View, Tools, Window and Help commands.
  add(C::MenuView, 0, "&View", "", "Windows and views", kAvailable).Name("MIView").Shown(FromMiddle);
  add(C::ViewAll, 1, "&All", "", "Browse all elements", kAvailable).Name("MIBrowseAll");
  // Browsing asks for the count only. The Learn row for the same queue also refuses read access,
  // so with a read-only collection this row can be enabled while that one is not.
  add(C::ViewOutstanding, 1, "&Outstanding", "", "Browse the outstanding elements", kAvailable)
      .Name("MIBrowseOutstanding")
      .Enabled(HasOutstanding)
      .Default();
  add(C::ViewPriorityQueue, 1, "&Priority queue", "", "Browse the priority queue", kAvailable)
      .Name("MIBrowsePriority");
  add(C::ViewMemorized, 1, "&Memorized", "", "Browse the memorized elements", kAvailable).Enabled(HasMemorized)
      .Name("MIBrowseMemorized");
  add(C::ViewPending, 1, "P&ending", "", "Browse the pending elements", kAvailable).Enabled(HasPending)
      .Name("MIBrowsePending");
  // There is no stored count of dismissed elements in the state; the rule works it out from the
  // total and the two other counts.
  add(C::ViewDismissed, 1, "&Dismissed", "", "Browse the dismissed elements", kAvailable).Enabled(HasDismissed)
      .Name("MIBrowseDismissed");
  add(C::ViewTopics, 1, "&Topics", "", "Browse the topics", kAvailable)
      .Name("MIBrowseTopics");
  add(C::ViewItems, 1, "&Items", "", "Browse the items", kAvailable)
      .Name("MIBrowseItems");
  add(C::ViewTasks, 1, "Tas&ks", "", "Browse all tasks", kAvailable)
      .Name("MIBrowseTasks");
  // Follows a flag in the state and does not look for a file itself, so whoever fills the state
  // has to keep the flag current. The search results row below works the same way.
  add(C::ViewLastBrowser, 1, "&Last browser", "", "Browse the elements of the last browser", kAvailable)
      .Enabled(HasLastBrowser)
      .Name("MIBrowseLast");
  add(C::ViewSearchResults, 1, "&Search results", "", "Browse the results of the last search", kAvailable)
      .Enabled(HasSearchResults)
      .Name("MIBrowseSearchResults");
  add(C::ViewSubset, 1, "S&ubset", "", "Browse the elements of a subset file", kAvailable)
      .Name("MIBrowseSubset");
  add(C::ViewFilter, 1, "&Filter", "", "Browse the elements that pass the element filter", kAvailable)
      .Name("MIBrowseFilter");
  add(C::MenuViewRecent, 1, "&Recent", "", "Browse the recent element sets", kAvailable)
      .Name("MIBrowseRecent");
  add(C::RecentLearned, 2, "&Learned", "", "Browse the elements learned last", kAvailable)
      .Name("MIBrowseLearned");
  add(C::RecentReviewed, 2, "&Reviewed", "", "Browse the elements reviewed last", kAvailable)
      .Name("MIBrowseReviewed");
  add(C::RecentToPostpone, 2, "To postpone", "", "Browse the elements given to the last postpone", kAvailable)
      .Name("MIBrowseToPostpone");
  add(C::RecentPostponed, 2, "&Postponed", "", "Browse the elements postponed last", kAvailable)
      .Name("MIBrowsePostponed");
  add(C::RecentAdvanced, 2, "&Advanced", "", "Browse the elements advanced last", kAvailable)
      .Name("MIBrowseAdvanced");
  add(C::RecentPrevious, 2, "&Previous", "", "Browse the elements of the browser before the last", kAvailable)
      .Name("MIBrowsePrevious");
  add(C::MenuViewOther, 1, "Ot&her", "", "Other browsers", kAvailable).Shown(AtProfessional)
      .Name("MIBrowseOther");
  add(C::ViewLeeches, 2, "&Leeches", "Shift+F3", "Browse the leeches", kAvailable)
      .Name("MIBrowseLeeches");
  add(C::ViewSemiLeeches, 2, "&Semi-leeches", "", "Browse the elements one lapse away from being leeches",
      kAvailable)
      .Name("MIBrowseSemiLeeches");
  // The rule asks only whether the drill queue has an element, and here too the access mode plays
  // no part.
  add(C::ViewDrill, 2, "&Drill", "", "Browse the final drill queue", kAvailable).Enabled(HasDrill)
      .Name("MIBrowseDrill");
  add(C::ViewRange, 2, "&Range", "", "Browse a range of elements", kAvailable)
      .Name("MIBrowseRange");
  add(C::ViewHistory, 2, "&History", "", "Browse the visited elements", kAvailable)
      .Name("MIBrowseHistory");
  add(C::ViewBranch, 2, "&Branch", "", "Browse the current branch of the knowledge tree", kAvailable)
      .Name("MIBrowseBranch");
  // The menu is shown from Middle; statistics, the tasklist and the randomizing commands wait for
  // Professional by their own rules.
  add(C::MenuTools, 0, "T&ools", "", "Tools", kAvailable).Name("MITools").Shown(FromMiddle);
  // The visible place of the Workload command. The File menu holds a hidden row with the same key
  // under another command, and that one comes first in a key search.
  add(C::ToolsWorkload, 1, "&Workload", "Ctrl+W", "Workload calendar", kAvailable).Name("MIWorkload").Default();
  add(C::ToolsPlan, 1, "&Plan", "Ctrl+P", "Plan the day with the schedule manager", kAvailable).Name("MIPlan");
  add(C::ToolsTimeline, 1, "&Timeline", "", "Show the timeline of the learning process", kAvailable)
      .Name("MITimeline");
  add(C::ToolsMercy, 1, "&Mercy", "Ctrl+Y", "Reschedule outstanding repetitions in a selected period of time",
      kAvailable)
      .Name("MIMercy");
  add(C::ToolsTasklist, 1, "Tasklist", "F4", "The task manager of the current tasklist", kAvailable)
      .Name("MITasklist")
      .Shown(AtProfessional);
  add(C::MenuToolsStatistics, 1, "&Statistics", "", "Statistics and analysis of the learning process", kAvailable)
      .Name("MIStatistics")
      .Shown(AtProfessional);
  add(C::StatisticsWindow, 2, "Statistics", "", "Show the statistics window", kAvailable)
      .Name("MIStatisticsWindow")
      .Default();
  add(C::ElementDataWindow, 2, "&Element data", "", "Show the element data window", kAvailable)
      .Name("MIElementData");
  add(C::AnalysisWindow, 2, "&Analysis", "Ctrl+Alt+I", "Open the Analysis dialog box", kAvailable)
      .Name("MIAnalysis");
  add(C::Simulation, 2, "&Simulation", "", "Simulate the learning process over the next 15 years", kAvailable)
      .Name("MISimulation");
  add(C::StatisticsReport, 2, "&Report", "", "Generate a report text file with statistical parameters and other data",
      kAvailable)
      .Name("MIGenerateReport");
  // Hidden unless the level is Professional and access is not for reading only. The rows below it
  // carry no access rule of their own, and neither does this one as an enabled rule.
  add(C::MenuResetParameters, 2, "Reset &parameters", "", "Reset the records of the learning process", kAvailable)
      .Name("MIResetParameters")
      .Shown(NotReadAtProfessional);
  add(C::ResetForgettingIndex, 3, "&Forgetting index record", "", "Reset the measured forgetting index", kAvailable)
      .Name("MIResetForgettingIndex");
  add(C::ResetPriorityForgettingIndex, 3, "Forgetting index vs priority record", "",
      "Compute the measured forgetting index for all priority categories", kAvailable)
      .Name("MIResetPriorityForgettingIndex");
  add(C::ResetResponseTime, 3, "&Average response time", "", "Reset the average response time records", kAvailable)
      .Name("MIResetResponseTime");
  // Kept in the table but never displayed. It still counts as a row of its submenu for lookups by
  // command or name.
  add(C::ResetRepetitionHistory, 3, "&Repetition history", "", "Delete the history of individual repetitions",
      kAvailable)
      .Name("MIResetRepetitionHistory")
      .Shown(Never);
  add(C::ResetOptimization, 3, "&Optimization matrices", "", "Delete what the program learned about your memory",
      kAvailable)
      .Name("MIResetOptimization");
  // Visible at Professional in every access mode, but enabled only with full access. The two rows
  // under it add the size of their own queue.
  add(C::MenuRandomize, 1, "Randomi&ze", "", "Shuffle the final drill or the pending queue", kAvailable)
      .Name("MIRandomize")
      .Shown(AtProfessional)
      .Enabled(Full);
  add(C::RandomizeDrill, 2, "&Drill", "", "Shuffle the final drill queue", kAvailable)
      .Name("MIRandomizeDrill")
      .Enabled(DrillAboveOne)
      .Default();
  add(C::RandomizePending, 2, "&Pending", "", "Shuffle the pending queue", kAvailable)
      .Name("MIRandomizePending")
      .Enabled(PendingAboveOne);
  // Shown and enabled share one rule, so the keys of the tests under it are refused together with
  // the menu when the path is checked, for instance with a read-only collection.
  add(C::MenuRandomTest, 1, "R&andom test", "", "Test yourself on random elements without changing their schedule",
      kAvailable)
      .Name("MIRandomTests")
      .ShownEnabled(NotReadAtProfessional);
  // While a test is held this row is enabled and has Alt+F11; once none is held it loses both, and
  // the key passes to the row below.
  add(C::ResumeTest, 2, "&Resume test", "", "Go on with the interrupted random test", kAvailable)
      .Name("MIResumeTest")
      .Enabled(RandomTestHeld)
      .DynamicKey(ResumeTestKey);
  add(C::TestAll, 2, "&All", "", "Random test of all elements", kAvailable).Name("MITestAll").DynamicKey(TestAllKey);
  add(C::TestPending, 2, "&Pending", "", "Random test of the pending elements", kAvailable).Name("MITestPending");
  add(C::TestMemorized, 2, "&Memorized", "", "Random test of the memorized elements", kAvailable)
      .Name("MITestMemorized");
  add(C::TestDismissed, 2, "&Dismissed", "", "Random test of the dismissed elements", kAvailable)
      .Name("MITestDismissed");
  add(C::TestTopics, 2, "&Topics", "", "Random test of the topics", kAvailable).Name("MITestTopics");
  add(C::TestItems, 2, "&Items", "", "Random test of the items", kAvailable).Name("MITestItems");
  add(C::TestFilter, 2, "&Filter", "", "Random test of the elements that pass the element filter", kAvailable)
      .Name("MITestFilter");
  add(C::TestLeeches, 2, "&Leeches", "", "Random test of the leeches", kAvailable).Name("MITestLeeches");
  add(C::TestSubset, 2, "&Subset", "", "Random test of the elements of a subset file", kAvailable)
      .Name("MITestSubset");
  add(C::TestBranch, 2, "&Branch", "", "Random test of the current branch of the knowledge tree", kAvailable)
      .Name("MITestBranch");
  // Stands beside the random tests but is not tied to Professional: from Middle up it is there
  // whenever access is not for reading only.
  add(C::RandomReview, 1, "&Random review", "F11", "Display a randomly chosen element", kAvailable)
      .Name("MIRandomReview")
      .ShownEnabled(NotRead);
  add(C::Options, 1, "&Options", "Ctrl+Alt+O", "Options of the collection and the program", kAvailable)
      .Name("MIOptions");
  add(C::MenuWindow, 0, "&Window", "Ctrl+F4", "Windows and layouts", kAvailable).Name("MIWindow").Shown(FromMiddle);
  // Names no action, so its key is written twice: here and in ActShowDock, whose command is a
  // different one. Change both together, or menu and action list will show and hide the dock with
  // different keys.
  add(C::ToolbarDock, 1, "&Dock", "Shift+Alt+F11", "Show or hide the toolbar dock", kAvailable)
      .Name("MIDock")
      .Checked(DockShown);
  add(C::MenuToolbars, 1, "&Toolbars", "", "Show and hide the toolbars", kAvailable).Name("MIToolbars");
  // In the order of the menu: Read, Compose, Format, Time, Tools, Actions, then docking.
  add(C::ToolbarRead, 2, "&Read", "", "The Read toolbar: extracts, clozes, read-points and the highlighter", kAvailable)
      .Name("MIReadToolbar")
      .Checked(ToolbarShown<3>);
  // The argument is the toolbar's bit in the state's mask. The rows are in the order of the menu
  // and the bits are not, so a moved row must keep its number.
  add(C::ToolbarCompose, 2, "&Compose", "", "The Compose toolbar", kAvailable)
      .Name("MIComposeToolbar")
      .Checked(ToolbarShown<1>);
  add(C::ToolbarFormat, 2, "&Format", "", "The Format toolbar", kAvailable).Name("MIFormatToolbar").Checked(ToolbarShown<2>);
  // The Time toolbar has no bit in the mask; its check mark follows a flag of its own.
  add(C::ToolbarTime, 2, "&Time", "", "The Time toolbar: the stopwatch and the memory used", kAvailable)
      .Name("MITimeToolbar")
      .Checked(TimeBarShown);
  add(C::ToolbarTools, 2, "T&ools", "", "The Tools toolbar", kAvailable).Name("MIToolsToolbar").Checked(ToolbarShown<0>);
  add(C::ToolbarActions, 2, "&Actions", "", "The Actions toolbar", kAvailable)
      .Name("MIActionsToolbar")
      .Checked(ToolbarShown<4>);
  add(C::DockToolbars, 2, "&Dock toolbars", "Alt+F5", "Dock all toolbars", kAvailable).Name("MIDockToolbars");
  add(C::StatusBar, 1, "&Status bar", "", "Show or hide the status bar", kAvailable)
      .Name("MIStatusBar")
      .Checked(StatusBarShown);
  // Takes Shift+Alt+F10 from ActBackground but keeps its own command, BackgroundItem, where the
  // action has Background. BuildMainMenu copies the key and the availability and never the
  // command, so both commands need a handler.
  add(C::BackgroundItem, 1, "&Background", "", "Show or hide the background", kAvailable)
      .Name("MIBackground")
      .Action("ActBackground")
      .Checked(BackgroundShown);
  add(C::Hints, 1, "H&ints", "", "Show or hide the hints of menus and buttons", kAvailable)
      .Name("MIHints")
      .Shown(AtProfessional)
      .Checked(HintsOn);
  add(C::MenuSelect, 1, "Sele&ct", "", "Select a category, a tasklist, an element or a window", kAvailable)
      .Name("MISelect")
      .Shown(AtProfessional);
  add(C::SelectCategory, 2, "&Category", "Ctrl+Alt+C", "Choose the current category on the Tools toolbar", kAvailable)
      .Name("MISelectCategory");
  add(C::SelectTasklist, 2, "&Tasklist", "Ctrl+Alt+T", "Choose the current tasklist on the Tools toolbar", kAvailable)
      .Name("MISelectTasklist");
  add(C::SelectContentsElement, 2, "Contents element", "Alt+C", "Show the displayed element in the contents window",
      kAvailable)
      .Name("MIContentsElement");
  add(C::NextWindow, 2, "&Next window", "Ctrl+F6", "Activate the next window", kAvailable).Name("MINextWindow");
  add(C::MenuLayout, 1, "&Layout", "", "Window layouts", kAvailable).Name("MILayout");
  add(C::LayoutManager, 2, "&Layout Manager", "Ctrl+Alt+Y", "Apply, save, delete and choose the default layout",
      kAvailable)
      .Name("MILayoutManager");
  // Like the background row, this one has a command separate from that of its action and borrows
  // only the key, Ctrl+F5. The row that saves the default layout does the same with Ctrl+Shift+F5.
  add(C::ApplyDefaultLayoutItem, 2, "Apply default layout", "", "Apply the default window layout", kAvailable)
      .Name("MIApplyDefaultLayout")
      .Action("ActApplyDefaultLayout")
      .Default();
  add(C::WarriorLayout, 2, "Warrior layout", "F5", "Arrange all windows for the professional", kAvailable)
      .Name("MIWarriorLayout");
  add(C::ClassicLayout, 2, "&Classic layout", "", "Arrange the windows side by side", kAvailable)
      .Name("MIClassicLayout");
  add(C::SaveCustomLayout, 2, "&Save custom layout", "", "Save the window layout under a name", kAvailable)
      .Name("MISaveCustomLayout");
  add(C::SaveDefaultLayoutItem, 2, "Save as &default", "", "Save the window layout as the default layout", kAvailable)
      .Name("MISaveDefaultLayout")
      .Action("ActSaveDefaultLayout");
  add(C::DeleteAllLayouts, 2, "Delete all layouts", "", "Delete every saved window layout", kAvailable)
      .Name("MIDeleteAllLayouts");
  add(C::BackgroundColor, 2, "Background color", "", "Choose the colour of the background", kAvailable)
      .Name("MIBackgroundColor");
  add(C::BackgroundPicture, 2, "Background &picture", "", "Choose the picture of the background", kAvailable)
      .Name("MIBackgroundPicture");
  add(C::AboutPicture, 2, "About picture", "", "Choose the picture of the about box", kAvailable)
      .Name("MIAboutPicture");
  add(C::HideQuelvaron, 1, "Hide Quelvaron", "Shift+Ctrl+G", "Hide all windows; the tray icon brings them back",
      kAvailable)
      .Name("MIHideQuelvaron");
  // Entry i holds the rule for layout i + 1, both here and in the array of check marks below. The
  // two arrays and the loop must keep the same length of nine.
  static const TMenuRule layoutRules[] = {LayoutShown<1>, LayoutShown<2>, LayoutShown<3>, LayoutShown<4>, LayoutShown<5>,
                                          LayoutShown<6>, LayoutShown<7>, LayoutShown<8>, LayoutShown<9>};
  static const TMenuRule layoutChecks[] = {LayoutChecked<1>, LayoutChecked<2>, LayoutChecked<3>,
                                           LayoutChecked<4>, LayoutChecked<5>, LayoutChecked<6>,
                                           LayoutChecked<7>, LayoutChecked<8>, LayoutChecked<9>};
  // The commands are counted on from Layout1, so its eight successors must follow it in the
  // enumeration without a gap. For i = 2 the row gets the caption "&3", the name "MILayout3" and
  // the rules for N = 3, and it is shown once three layouts are saved.
  for (int i = 0; i < 9; ++i)
    add(static_cast<C>(static_cast<int>(C::Layout1) + i), 1, "&" + std::to_string(i + 1), "",
        "Apply a saved window layout", kAvailable)
        .Name("MILayout" + std::to_string(i + 1))
        .Shown(layoutRules[i])
        .Checked(layoutChecks[i]);

  // The one visible top-level menu besides File without a level rule. At Beginner it shrinks to
  // the question of the day and the about box, plus the translated help when that is shown,
  // because the remaining rows ask for a higher level.
  add(C::MenuHelp, 0, "&Help", "", "Help pages, mail to the makers and the about box", kAvailable).Name("MIHelp");
  add(C::HelpWelcome, 1, "&Welcome - ABC", "", "The first steps with Quelvaron", kAvailable)
      .Name("MIWelcome")
      .Shown(FromBasic);
  add(C::HelpGuide, 1, "&Guide", "", "A guide through the program", kAvailable)
      .Name("MIGuide")
      .Shown(FromBasic)
      .Default();
  add(C::HelpContents, 1, "&Contents", "", "The contents of the help", kAvailable).Name("MIHelpContents").Shown(FromBasic);
  add(C::HelpTroubleshooter, 1, "&Troubleshooter", "", "The on-line troubleshooter", kAvailable)
      .Name("MITroubleshooter")
      .Shown(FromBasic);
  add(C::HelpFaq, 1, "&FAQ", "", "Frequently asked questions", kAvailable).Name("MIHelpFAQ").Shown(FromBasic);
  add(C::HelpHints, 1, "&Hints and tips", "", "Hints and tips", kAvailable).Name("MIHintsAndTips").Shown(FromBasic);
  // F1 is only caption text after the tab. The row has no shortcut, so the key search of this
  // table does not answer F1.
  add(C::HelpContext, 1, "Context\tF1", "", "Help on the window in use (F1)", kAvailable)
      .Name("MIContext")
      .Shown(FromBasic);
  // Unlike the row above, F2 is a real shortcut here. The rule only hides the row: without a
  // translated help the key is still enabled as far as ItemEnabled can tell.
  add(C::HelpTranslated, 1, "Translated", "F2", "The help in the language of the interface", kAvailable)
      .Name("MITranslated")
      .Shown(TranslatedHelpShown);
  add(C::MenuHelpWeb, 1, "&Web", "", "Help and searches on the web", kAvailable).Name("MIWeb").Shown(FromMiddle);
  add(C::WebOnlineHelp, 2, "&On-line help", "", "The on-line help", kAvailable).Name("MIOnlineHelp");
  add(C::WebSearchHelp, 2, "Search Help", "", "Search the on-line help", kAvailable).Name("MISearchHelp");
  add(C::WebSearchWiki, 2, "Search Wiki", "", "Search the wiki", kAvailable).Name("MISearchWiki");
  add(C::WebSearchWeb, 2, "&Search Web", "", "Search the web", kAvailable).Name("MISearchWeb");
  add(C::WebSearchForum, 2, "Search Forum", "", "Search the users' forum", kAvailable).Name("MISearchForum");
  add(C::WebSearchGroups, 2, "Search Groups", "", "Search the newsgroups", kAvailable).Name("MISearchGroups");
  add(C::WebFaq, 2, "&FAQ", "", "The on-line FAQ", kAvailable).Name("MIWebFAQ");
  add(C::MenuHelpMail, 1, "E-&mail ", "", "Mail to the makers of Quelvaron", kAvailable)
      .Name("MIEmail")
      .Shown(AtProfessional);
  add(C::MailSupport, 2, "&Support", "", "The on-line support page", kAvailable).Name("MISupport");
  add(C::MailBugReport, 2, "&Bug report", "", "Mail a report to the makers", kAvailable).Name("MIBugReport");
  add(C::MailQuestionnaire, 2, "&Questionnaire", "Alt+F2", "Tell the makers about your use of Quelvaron", kAvailable)
      .Name("MIQuestionnaire");
  // Disabled, not hidden, while the tips file is missing.
  add(C::QuestionOfTheDay, 1, "&Question of the Day", "", "A question from the tips file", kAvailable)
      .Name("MIQuestionOfTheDay")
      .Enabled(TipsFileExists);
  add(C::About, 1, "&About", "", "About Quelvaron", kAvailable).Name("MIAbout");
}

// Two menus that are never displayed and exist for their keys. They are filled last, so when a key
// is also on a row of a visible menu, that earlier row is found first. A key added here has no
// effect if a menu above already uses it.
void FillShortcutMenus(TTableBuilder& add) {
  // The enabled rule on the top row switches the whole menu: with the path checked, its keys count
  // only while the element window is active. The GlobalShortcuts menu below has no such rule.
  add(C::MenuElementShortcuts, 0, "ElementShortcuts", "", "Keys of the element window", kAvailable)
      .Name("ElementShortcuts")
      .Shown(Never)
      .Enabled(ElementWindowActive);
  add(C::MenuEsLink, 1, "Link", "", "Links", kAvailable).Name("MIEsLink");
  add(C::LinkRegistryMember, 2, "Registry member", "Ctrl+Shift+K", "Link a registry member", kAvailable);
  // The key is dynamic and disappears while the element window is inactive, so Alt+R is then free
  // for another use and not merely refused.
  add(C::RenameMember, 2, "Rename member", "", "Rename a registry member", kAvailable).DynamicKey(RenameMemberKey);
  add(C::LinkExternalFile, 2, "External file", "Ctrl+Shift+K", "Link an external file", kAvailable);
  add(C::ImportFile, 2, "Import file", "Ctrl+Q", "Import a file", kAvailable);
  add(C::Hyperlink, 2, "Hyperlink", "Ctrl+K", "Make a hyperlink", kAvailable).Name("MIEsHyperlink");
  add(C::MenuEsComponent, 1, "Component", "", "Components", kAvailable).Name("MIEsComponent");
  add(C::DeleteCurrentComponent, 2, "Delete current component", "Ctrl+Del", "Delete the current component", kAvailable);
  add(C::ComponentOrder, 2, "Component order", "Ctrl+Shift+O", "The order of the components", kAvailable);
  add(C::ComponentHyperlink, 2, "Hyperlink", "", "Make a hyperlink", kAvailable).Name("MIEsComponentHyperlink");
  add(C::SetReadPoint, 2, "Set read-point", "Ctrl+F7", "Set the read-point", kAvailable);
  add(C::ClearReadPoint, 2, "Clear read-point", "Ctrl+Shift+F7", "Clear the read-point", kAvailable);
  add(C::GoToReadPoint, 2, "Go to read-point", "Alt+F7", "Go to the read-point", kAvailable);
  add(C::ComponentViewSource, 2, "View source", "", "View the source", kAvailable).Name("MIEsViewSource");
  add(C::SaveLocally, 2, "Save locally", "Ctrl+Alt+S", "Save the component's file", kAvailable);
  // "BkSp" is found because the text is converted to upper case before the lookup; "Backspace"
  // would give the same key.
  add(C::Undo, 2, "Undo", "Alt+BkSp", "Undo in the current component", kAvailable);
  add(C::EsNextComponent, 2, "Next component", "Tab", "The next component", kAvailable).Name("MIEsNextComponent");
  add(C::MenuEsDragging, 1, "Dragging", "", "Dragging components", kAvailable).Name("MIEsDragging");
  add(C::DragUp, 2, "Drag up", "Ctrl+Alt+Up", "Move the component up", kAvailable);
  add(C::DragDown, 2, "Drag down", "Ctrl+Alt+Down", "Move the component down", kAvailable);
  add(C::DragLeft, 2, "Drag left", "Ctrl+Alt+Left", "Move the component left", kAvailable);
  add(C::DragRight, 2, "Drag right", "Ctrl+Alt+Right", "Move the component right", kAvailable);
  add(C::MenuEsJump, 1, "Jump", "", "Navigation", kAvailable).Name("MIEsJump");
  add(C::JumpAhead, 2, "Ahead", "Alt+Right", "Forward", kAvailable);
  add(C::JumpBack, 2, "Back", "Alt+Left", "Back", kAvailable);
  add(C::FirstElement, 2, "First Element", "Alt+Home", "The first element", kAvailable);
  add(C::LastElement, 2, "Last Element", "Alt+End", "The last element", kAvailable);
  add(C::NextElement, 2, "Next element", "Alt+PgDn", "The next element", kAvailable);
  add(C::PreviousElement, 2, "Previous element", "Alt+PgUp", "The previous element", kAvailable);
  add(C::ParentElement, 2, "Parent element", "Ctrl+Alt+Up", "The parent element", kAvailable);
  add(C::EsPostpone, 1, "Postpone", "Ctrl+Alt+P", "Postpone the branch", kAvailable).Name("MIEsPostpone");
  add(C::EsLearnBranch, 1, "Learn", "Ctrl+Alt+L", "Learn the branch", kAvailable).Name("MIEsLearn");
  // The rows from here to the end of the menu sit directly under the top row, so their path
  // consists of that one menu.
  add(C::Extract, 1, "Extract", "Alt+X", "Extract the selection", kAvailable);
  add(C::ScheduleExtract, 1, "Schedule Extract", "Shift+Alt+X", "Extract the selection and schedule it", kAvailable);
  add(C::Cloze, 1, "Cloze", "Alt+Z", "Make a cloze of the selection", kAvailable);
  add(C::Reference, 1, "Reference", "Alt+Q", "Mark the selection as a reference", kAvailable);
  add(C::Capitalize, 1, "Capitalize", "Ctrl+Alt+Z", "Capitalize the selection", kAvailable);
  add(C::EMail, 1, "EMail", "Ctrl+Shift+E", "Mail the element", kAvailable);

  // Only hidden, not disabled: with no enabled rule here, a key below is refused only by the rule
  // of its own row or of the submenu between.
  add(C::MenuGlobalShortcuts, 0, "GlobalShortcuts", "", "Keys of the program", kAvailable)
      .Name("GlobalShortcuts")
      .Shown(Never);
  add(C::MenuGsEdit, 1, "Edit", "", "Editing", kAvailable).Name("MIGsEdit");
  // Since the menu is never displayed, it is the enabled half of this rule that matters: without
  // full access the key finds the row but the row is disabled.
  add(C::GsNextComponent, 2, "Next component", "Ctrl+T", "The next component", kAvailable)
      .Name("MINextComponent")
      .ShownEnabled(Full);
  add(C::ElementParameters, 2, "Element parameters", "Ctrl+Shift+P", "The element's parameters", kAvailable);
  add(C::PriorityDialog, 2, "Priority dialog", "Alt+P", "The element's priority", kAvailable);
  add(C::Duplicate, 2, "Duplicate", "Ctrl+Alt+D", "Duplicate the element", kAvailable);
  add(C::TransferElement, 2, "Transfer", "Ctrl+Shift+T", "Copy the element into another collection", kAvailable)
      .Name("MITransferElement");
  add(C::Swap, 2, "Swap", "Ctrl+Shift+S", "Swap question and answer", kAvailable);
  add(C::TranslateAll, 2, "Translate all", "Alt+U", "Translate all texts", kAvailable);
  add(C::TransliterateAll, 2, "Transliterate all", "Alt+Y", "Transliterate all texts", kAvailable);
  add(C::EditingMode, 2, "Editing mode", "Ctrl+E", "Edit the element", kAvailable).Name("MIGsEditingMode");
  add(C::ViewFile, 2, "View file", "F9", "View the component's file", kAvailable);
  add(C::EditFile, 2, "Edit file", "Ctrl+F9", "Edit the component's file", kAvailable);
  add(C::ViewSource, 2, "View source", "Ctrl+Shift+F6", "View the source", kAvailable).Name("MIGsViewSource");
  add(C::CopyTranscription, 2, "Copy trascription", "Ctrl+Shift+Y", "Copy the phonetic transcription", kAvailable);
  add(C::SwitchImageStretch, 2, "Switch image stretch", "Ctrl+Shift+Q", "Switch the image's stretching", kAvailable);
  add(C::FilterRtf, 2, "Filter RTF", "F6", "Filter the rich text", kAvailable);
  // The given name does not follow the "MI" pattern. FindMenuItemByName compares names exactly, so
  // code that looks for this one depends on the spelling.
  add(C::PlainText, 2, "Plain text", "Ctrl+Shift+F12", "Convert to plain text", kAvailable).Name("Plaintext1").ShownEnabled(Full);
  add(C::MenuGsLearning, 1, "Learning", "", "Learning", kAvailable).Name("MIGsLearning");
  // Refuses read access on the row itself, because no menu above it does.
  add(C::Memorize, 2, "Memorize", "Ctrl+M", "Memorize the element", kAvailable).Name("Memorize1").ShownEnabled(NotRead);
  add(C::ResetElement, 2, "Reset", "Ctrl+R", "Forget the element", kAvailable);
  add(C::Dismiss, 2, "Dismiss", "Ctrl+D", "Dismiss the element", kAvailable);
  add(C::Drill, 2, "Drill", "Ctrl+Shift+D", "Add the element to the final drill", kAvailable);
  add(C::JumpInterval, 2, "Jump interval", "Ctrl+J", "Reschedule the element", kAvailable);
  add(C::LaterToday, 2, "Later today", "Ctrl+Shift+J", "Repeat the element later today", kAvailable);
  add(C::IncreasePriority, 2, "Increase priority", "Ctrl+Shift+Up", "Raise the element's priority", kAvailable);
  add(C::DecreasePriority, 2, "Decrease priority", "Ctrl+Shift+Down", "Lower the element's priority", kAvailable);
  add(C::ForceRepetition, 2, "Force repetition", "Ctrl+Shift+R", "Repeat the element now", kAvailable);
  add(C::Done, 2, "Done", "Ctrl+Shift+Enter", "The element is done", kAvailable);
  add(C::RepetitionHistory, 2, "Repetition history", "Ctrl+Shift+H", "The element's repetition history", kAvailable)
      .Name("Repetitionhistory2")
      .ShownEnabled(Full);
  add(C::MenuGsFont, 1, "Font", "", "Fonts", kAvailable).Name("MIGsFont");
  add(C::LinkRegistryFont, 2, "Link registry font", "Ctrl+Shift+F", "Link a font of the registry", kAvailable);
  add(C::BoldFont, 2, "Bold font", "Ctrl+B", "Bold", kAvailable);
  add(C::ItalicFont, 2, "Italic font", "Ctrl+I", "Italic", kAvailable);
  add(C::UnderlineFont, 2, "Underline font", "Ctrl+U", "Underline", kAvailable);
  // The bracket keys are among the named keys of KeyOfName. Other punctuation is not, and would
  // leave the row without a shortcut.
  add(C::IncreaseFontSize, 2, "Increase font size", "Ctrl+]", "Larger font", kAvailable);
  add(C::DecreaseFontSize, 2, "Decrease font size", "Ctrl+[", "Smaller font", kAvailable);
  add(C::MenuGsTemplate, 1, "Template", "", "Templates", kAvailable).Name("MIGsTemplate");
  add(C::MergeWithTemplate, 2, "Merge with template", "Ctrl+Shift+M", "Merge the element with its template", kAvailable);
  add(C::SaveAsDefaultTemplate, 2, "Save as default template", "Ctrl+Alt+M", "Save as the default template", kAvailable);
  add(C::Escape, 1, "Escape", "Esc", "Leave the current mode", kAvailable).Name("MIEscape");
  add(C::RepeatAutoplay, 1, "Repeat autoplay", "Ctrl+F10", "Play the element again", kAvailable);
  add(C::TestRepetitionCycle, 1, "Test repetition cycle", "Ctrl+Shift+L", "Test the element without scheduling",
      kAvailable)
      .Name("MITestRepetition");
  add(C::PopupMenu, 1, "Popup menu", "Alt+F10", "The element menu", kAvailable);
  add(C::ShowReference, 1, "Show reference", "Ctrl+Shift+F3", "Show the reference", kAvailable);
  // The "1" is taken as a single digit, whose key code is the character itself.
  add(C::DeHtmlize, 1, "deHTMLize", "Ctrl+Shift+1", "Remove the HTML formatting", kAvailable);
  add(C::DownloadImages, 1, "Download images", "Ctrl+F8", "Download the images of the text", kAvailable);
  add(C::Spellcheck, 1, "Spellcheck", "F7", "Check the spelling", kAvailable);
  add(C::ZoomingOptions, 1, "Zooming options", "Ctrl+Shift+F8", "Zoom an image", kAvailable);
  add(C::GsWebSearch, 1, "Web Search", "Ctrl+F3", "Search the web", kAvailable).Name("MIGsWebSearch");
}

// Fills the table in menu order and finishes it in one pass afterwards. The order of the Fill
// calls is the order of the top-level menus, and it also decides which row wins when two carry the
// same key.
TMenuTable BuildMainMenu() {
  TMenuTable table;
  TTableBuilder add(table);
  FillFileMenu(add);
  FillEditMenu(add);
  FillSearchMenu(add);
  FillLearnMenu(add);
  FillOtherMenus(add);
  FillShortcutMenus(add);
  // Items using an action take its shortcut and availability; each keeps its own caption
  // (the layout menu's "Save as &default" and the tasklist's "&Task" name their action's
  // command in their menu's words and letters). The others get their names.
  for (auto& item : table) {
    // An empty action name skips the lookup. An unknown one gives null, and the row keeps the key
    // and availability it was added with.
    if (const TMenuAction* action = item.action.empty() ? nullptr : FindAction(item.action)) {
      // Replaces the row's key even when the action has none: whatever key such a row was given in
      // its own call is cleared.
      item.shortcut = action->shortcut;
      // Both have to agree, so an action can withdraw a row but cannot bring back one that was
      // added as unavailable.
      item.available = item.available && action->available;
    }
    // Uses the stored caption and not the dynamic one, so the name stays the same in every state.
    if (item.name.empty()) item.name = DerivedName(item.caption);
  }
  return table;
}

}  // namespace

// ---- The action list --------------------------------------------------------------------------

// Ctrl+Alt with F1 to F12 switches the console under X and never reaches a program: the
// background, the dock and the next level take Shift+Alt with the same function key.
const std::vector<TMenuAction>& MainActions() {
  // Built on the first call and constant afterwards, so pointers handed out by FindAction stay
  // valid until the program ends.
  static const std::vector<TMenuAction> actions = [] {
    // A shorthand for one entry. The two rules may be left out and are then null, which means
    // enabled, as far as the action is concerned, and not checked.
    auto make = [](const char* name, const char* caption, const char* key, const char* category, C command,
                   bool available, TMenuRule enabled = nullptr, TMenuRule checked = nullptr) {
      // The values are assigned by position, so a field added to TMenuAction or moved within it
      // has to be followed here.
      return TMenuAction{name, caption, TextToShortCut(key), category, command, available, enabled, checked};
    };
    return std::vector<TMenuAction>{
        make("ActNew", "New collection", "", "File", C::NewCollection, true),
        make("ActDelete", "&Delete collection", "", "File", C::DeleteCollection, true, Full),
        make("ActBeginner", "&Beginner", "", "Window", C::LevelBeginner, true, LevelEnabled<0>, LevelChecked<0>),
        make("ActBasic", "Ba&sic", "", "Window", C::LevelBasic, true, LevelEnabled<1>, LevelChecked<1>),
        make("ActMiddle", "&Middle", "", "Window", C::LevelMiddle, true, LevelEnabled<2>, LevelChecked<2>),
        make("ActProfessional", "&Professional", "", "Window", C::LevelProfessional, true, LevelEnabled<3>,
             LevelChecked<3>),
        make("ActNextLevel", "&Next level", "Shift+Alt+F12", "Window", C::NextLevel, true),
        make("ActPrevLevel", "Previous level", "Ctrl+Shift+Alt+F12", "Window", C::PrevLevel, true),
        make("ActBackground", "&Background", "Shift+Alt+F10", "Window", C::Background, true),
        make("ActShowDock", "&Toolbar", "Shift+Alt+F11", "Window", C::ShowDock, true),
        make("ActTextRegistry", "Search text registry", "Ctrl+Alt+X", "Search", C::RegTexts, true),
        make("ActFindString", "&Find elements", "Ctrl+F", "Search", C::FindElements, true, NotRead),
        make("ActFindWord", "Find word", "", "Search", C::RegLexicon, true),
        make("ActSaveDefaultLayout", "&Save default layout", "Ctrl+Shift+F5", "Layout", C::SaveDefaultLayout, true),
        make("ActApplyDefaultLayout", "Apply default layout", "Ctrl+F5", "Layout", C::ApplyDefaultLayout, true),
        make("ActAddTask", "Add a new task", "Ctrl+Alt+A", "Edit", C::AddNewTask, true),
        make("ActCategoryRegistry", "Category Registry", "", "Edit", C::RegCategories, true),
        // Kept for its caption only; it has no handler.
        make("ElementMenu", "Element menu", "", "Element", C::ElementMenuAction, false),
    };
  }();
  return actions;
}

// Goes through the list from the start and compares the full name with its letter case. The result
// points into the static list and belongs to it; null means that the name is empty or unknown,
// since no entry has an empty name.
const TMenuAction* FindAction(const std::string& name) {
  for (const auto& action : MainActions())
    if (action.name == name) return &action;
  return nullptr;
}

// ---- The menu table ---------------------------------------------------------------------------

const TMenuTable& MainMenuTable() {
  // Built once, on the first call, which in turn builds the action list. The indexes used by the
  // functions below stay valid because the table does not change after that.
  static const TMenuTable table = BuildMainMenu();
  return table;
}

// Returns the first row with the command, so a command used in two rows would be reached only at
// its earlier place. Test for -1 before passing the result on: the Item functions throw on it.
int FindMenuItem(const TMenuTable& table, TMenuCommand command) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].command == command) return static_cast<int>(i);
  return -1;
}

// Works on the finished names, including those made by DerivedName. A changed caption therefore
// also changes the name of a row that has no explicit one.
int FindMenuItemByName(const TMenuTable& table, const std::string& name) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].name == name) return static_cast<int>(i);
  return -1;
}

// Walks back to the nearest row with a smaller depth. From the XML file row under File, Import,
// Learning process (depth 3) the row just above has depth 2 and is the parent; from the text file
// row after it, the sibling of equal depth is passed over first. A row of depth 0 has no parent
// and gives -1.
int ParentMenuItem(const TMenuTable& table, int i) {
  if (i < 0 || i >= static_cast<int>(table.size())) return -1;
  for (int j = i - 1; j >= 0; --j)
    if (table[j].depth < table[i].depth) return j;
  return -1;
}

// A submenu has no mark of its own: it is a row whose next row is deeper. Removing the last row
// below it turns it into an ordinary item, and the last row of the table is never a submenu.
bool IsSubmenu(const TMenuTable& table, int i) {
  return i >= 0 && i + 1 < static_cast<int>(table.size()) && table[i + 1].depth > table[i].depth;
}

// Climbs from parent to parent and puts each one in front, so the result runs from the top-level
// menu down to the direct parent, without the row itself. That XML file row gives File, Import,
// Learning process. A top-level row or an index outside the table gives an empty path.
std::vector<int> MenuPath(const TMenuTable& table, int i) {
  std::vector<int> path;
  for (int p = ParentMenuItem(table, i); p >= 0; p = ParentMenuItem(table, p)) path.insert(path.begin(), p);
  return path;
}

namespace {
// Looks the action up by name each time, so the rows hold no pointer into the action list.
const TMenuAction* ActionOf(const TMenuItem& item) { return item.action.empty() ? nullptr : FindAction(item.action); }
}  // namespace

bool ItemShown(const TMenuTable& table, int i, const TMenuState& state) {
  // Unlike the functions above, which check the index, at() throws for one outside the table; a -1
  // from a failed search ends up there too. The other Item functions read their row the same way.
  const TMenuItem& item = table.at(i);
  // Judges the row alone: a row under a hidden menu still counts as shown, and the caller has to
  // walk MenuPath if that matters. No rule means shown.
  return item.shown == nullptr || item.shown(state);
}

bool ItemEnabled(const TMenuTable& table, int i, const TMenuState& state) {
  const TMenuItem& item = table.at(i);
  // The row's rule and the action's rule must both allow it, and a missing rule allows it. "Find
  // elements" has none of its own and is still disabled in read mode through ActFindString. The
  // menus above are not considered here.
  if (item.enabled != nullptr && !item.enabled(state)) return false;
  const TMenuAction* action = ActionOf(item);
  return action == nullptr || action->enabled == nullptr || action->enabled(state);
}

bool ItemChecked(const TMenuTable& table, int i, const TMenuState& state) {
  const TMenuItem& item = table.at(i);
  // Here the row's own rule decides alone, and the action is asked only when the row has none. The
  // Background row uses its own rule; the level rows take the check mark of their actions.
  if (item.checked != nullptr) return item.checked(state);
  const TMenuAction* action = ActionOf(item);
  return action != nullptr && action->checked != nullptr && action->checked(state);
}

TShortCut ItemShortCut(const TMenuTable& table, int i, const TMenuState& state) {
  const TMenuItem& item = table.at(i);
  // A dynamic rule replaces the stored key entirely. When it returns scNone the row has no key in
  // that state; there is no falling back.
  return item.dynamicShortcut != nullptr ? item.dynamicShortcut(state) : item.shortcut;
}

std::string ItemCaption(const TMenuTable& table, int i, const TMenuState& state) {
  const TMenuItem& item = table.at(i);
  // The text still contains the "&" marks and, in a few rows, a tab with a key name after it.
  return item.dynamicCaption != nullptr ? item.dynamicCaption(state) : item.caption;
}

// Decides whether a row is put into the menu at all, which does not depend on the state. An
// ordinary row needs only to be available; a submenu also needs at least one available ordinary
// row somewhere below it, so that no empty submenu appears.
bool ItemBuilt(const TMenuTable& table, int i) {
  if (!table.at(i).available) return false;
  if (!IsSubmenu(table, i)) return true;
  // The block of a submenu ends at the first row that is not deeper than it. Rows at all depths
  // inside are looked at, so an item two levels down is enough; a nested submenu does not count by
  // itself.
  for (int j = i + 1; j < static_cast<int>(table.size()) && table[j].depth > table[i].depth; ++j)
    if (table[j].available && !IsSubmenu(table, j)) return true;
  return false;
}

// ---- Services of the main window ----------------------------------------------------------------

std::int32_t AskElementNumber(TDatabase& db, std::int32_t proposed) {
  // The caller sees either a usable element number or 0. Cancelling, a deleted element and an
  // exception all end in 0, the last one after a report.
  try {
    const std::int32_t count = db.GetElementCount();
    // Declared outside the loop, so a refused entry is passed to the next prompt instead of the
    // proposed number.
    std::string text = std::to_string(proposed);
    for (;;) {
      if (!MessageBoxes().InputQuery("Element number", "Input element number [1.." + std::to_string(count) + "]",
                                     text, TTextForm::Utf8))
        return 0;
      const std::int32_t n = TextToInt(text);
      // The error position belongs to the conversion just made, so no other conversion may come
      // between the two lines. With 50 elements, "abc", 0 and 51 all lead to a new prompt without
      // a message. In a collection without elements every number is refused, and the prompt ends
      // only by cancelling.
      if (ConversionErrorPosition() != 0 || n <= 0 || n > count) continue;
      // The check comes after the range test, so the database is asked only about numbers from 1
      // to the count. A deleted element ends the prompt with a message instead of asking again.
      if (db.IsDeleted(n)) {
        MessageBoxes().MsgDialogInformation("Element #" + std::to_string(n) + " has been deleted");
        return 0;
      }
      return n;
    }
  } catch (const std::exception& e) {
    ReportException("Error processing element number", &e);
  } catch (...) {
    ReportException("Error processing element number");
  }
  return 0;
}

// ---- Application events -------------------------------------------------------------------------

std::string HelpTopicForContext(int context) {
  // Ordered by help context, starting at 1: context 1 is "edit" and context 26 is "postpone".
  // Contexts 19 and 22 share a topic. New topics belong at the end, since an insertion would shift
  // those after it.
  static const char* const topics[] = {"edit",        "browser", "options",   "contwind",   "analysis",
                                       "main",        "elmenu",  "compmenu",  "recoveropt", "mercy",
                                       "categchange", "categs",  "addnew",    "browsermenu", "eldata",
                                       "elparam",     "register", "element",  "statistics", "qod",
                                       "reptime",     "statistics", "taskman", "plan",       "leech",
                                       "postpone"};
  // The upper bound is the length of the array above and has to grow with it. Zero, negative and
  // larger contexts get the index page.
  if (context >= 1 && context <= 26) return topics[context - 1];
  return "index";
}

bool HelpCommandHandled(int command) { return command != 13 && command != 2; }

std::string StatusBarHint(const std::string& hint) {
  // Each line break (CR LF, or a bare LF or CR) becomes one blank.
  std::string text = " ";
  // Copies the hint behind a leading blank, so an empty hint gives a text of one blank, the value
  // HintShowsText knows as empty.
  for (std::size_t i = 0; i < hint.size(); ++i) {
    if (hint[i] == '\r' || hint[i] == '\n') {
      text += ' ';
      // Skips the LF of a CR LF pair so that the pair counts as one break: "a\r\nb" gives " a b",
      // while two LFs in a row give two blanks.
      if (hint[i] == '\r' && i + 1 < hint.size() && hint[i + 1] == '\n') ++i;
    } else {
      text += hint[i];
    }
  }
  return text;
}

// The counterpart of StatusBarHint: both an empty text and its single blank count as nothing to
// show. A change to that leading blank has to be made here too. A hint made of one line break
// gives two blanks and so counts as text.
bool HintShowsText(const std::string& statusText) { return !statusText.empty() && statusText != " "; }

}  // namespace qv
