// The main menu of the program as a table: every command item of the File, Edit, Search
// and Learn menus (and the two hidden menus that exist only for their keys) in menu
// order, with its caption, shortcut, hint and the rules that decide whether it is shown
// and enabled. The windows build their menu bar from this table and never store the
// states: they are computed from a TMenuState each time a menu opens or a key arrives.
//
// An item whose operation is not part of the program yet stays in the table marked as
// not available: it is not put into the menu bar and its key reaches nothing.
//
// Also here: the action list, the main window's posted messages, and the small
// decisions of the main window's application events (help topics, hint text).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/virtual_keys.h"

namespace qv {

// ---- Shortcuts -------------------------------------------------------------------------------

// A key and its modifiers in one number: the virtual key code in the low byte and the
// modifier bits above it.
using TShortCut = std::uint16_t;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// The key of a shortcut text such as "Ctrl+Shift+F12", "Alt+BkSp", "Esc", "Ctrl+]";
// modifiers may come in any order. An empty or unknown text gives scNone.
TShortCut TextToShortCut(const std::string& text);
inline std::uint16_t ShortCutKey(TShortCut s) { return s & 0x00FF; }
inline TShortCut ShortCutModifiers(TShortCut s) { return s & (scShift | scCtrl | scAlt); }

// ---- What the rules read ---------------------------------------------------------------------

struct TMenuState {
  static constexpr std::array<std::int32_t, 18> MissingRegistries() {
    std::array<std::int32_t, 18> sizes{};
    for (auto& size : sizes) size = -1;
    return sizes;
  }

  bool collectionOpen = false;
  TAccessMode access = amFull;
  std::uint8_t level = 0;  // 0 Beginner .. 3 Professional
  bool hideLevel = false;  // the collection option [Access] "Hide Level"
  // The collection's counts.
  std::int32_t outstanding = 0;  // outstanding elements, without the preview
  std::int32_t pending = 0;      // the pending queue's length
  std::int32_t drill = 0;        // the final-drill queue's length
  std::int32_t memorized = 0;    // the header's memorized count
  std::int32_t total = 0;        // the collection's element count
  // The subsets folder holds last_browser.sub / searched.sub.
  bool lastBrowserFile = false;
  bool searchResultsFile = false;
  // The element window.
  std::int32_t displayedElement = 0;
  std::uint8_t currentComponent = 0;  // 0 none
  int componentCount = 0;
  bool elementWindowActive = false;
  // Open windows. A browser is open exactly when there is a current browser (the one
  // active last); a registry window is current only while it is the active window.
  bool browserOpen = false;
  bool registryWindowOpen = false;
  bool registryWindowCurrent = false;
  bool contentsWindowActive = false;
  // The switches of the open collection.
  bool autoSort = true;
  bool autoPostpone = true;
  // The toolbar dock is shown; the toolbars shown (a bit per toolbar: Tools, Compose,
  // Format, Read, Actions, Time).
  bool dockShown = false;
  std::uint8_t toolbarsShown = 0;
  // The status bar and background windows are visible.
  bool statusBarShown = false;
  bool backgroundShown = false;
  bool timeBarShown = false;
  // The recent-collection items MI1..MI11 that the recent list fills.
  std::array<bool, 11> recentShown{};
  // The collection holds an interrupted random test.
  bool randomTestHeld = false;
  // What the displayed element's components hold: a question component of type Text,
  // Spell, RTF or HTML; an answer component of type Text, RTF or HTML; any Text, Spell,
  // Sound, RTF or HTML component.
  bool questionText = false;
  bool answerText = false;
  bool anyText = false;
  // The size of each registry kind's main subset, -1 when the collection has no registry
  // of that kind; the collection's translation language; the phonetic pair is open.
  std::array<std::int32_t, 18> registrySize = MissingRegistries();
  std::string translationLanguage;
  bool phoneticOpen = false;
  // The hints are on; the tips file exists; a translated help exists for the language.
  bool hints = true;
  bool tipsFile = false;
  bool translatedHelp = false;
  // The saved layouts shown as Window > 1..9, and the one the list marks (0 none).
  int layoutCount = 0;
  int layoutChecked = 0;
};

using TMenuRule = bool (*)(const TMenuState&);

// ---- Commands ---------------------------------------------------------------------------------

// One id per item of the table (menus included) and per action.
enum class TMenuCommand : std::uint16_t {
  None = 0,
  // Top-level menus.
  MenuFile, MenuEdit, MenuSearch, MenuLearn, MenuView, MenuTools, MenuWindow, MenuHelp,
  MenuElementShortcuts, MenuGlobalShortcuts,
  // File.
  NewCollection, OpenCollection, ReopenCollection, CopyCollection, DeleteCollection, RepairCollection,
  MergeCollection,
  MenuImport, ImportFilesAndFolders, ImportQAText, ImportQAXml, MenuImportLearning, ImportLearningXml,
  ImportLearningText, ImportText, ImportTranslation, ImportRepetitionHistory,
  MenuExport, ExportQAText, ExportXml, ExportHtml, ExportLearningProcess, ExportRepetitionHistory,
  ExportAsText, ExportSubsetAsText, ExportTranslation, ExportLexicon,
  MenuFileTools, ViewAsHtml, ViewReport, ViewFaqs, ResetCollection, SemiCopy, MoveCollection,
  RenameCollection, QuickBackup, Garbage,
  Properties,
  MenuInstallation, InstallIcons,
  MenuLevel, LevelBeginner, LevelBasic, LevelMiddle, LevelProfessional, LevelWarrior, NextLevel, PrevLevel,
  InvWorkload,
  HideQuelvaron, Exit,
  Recent1, Recent2, Recent3, Recent4, Recent5, Recent6, Recent7, Recent8, Recent9, Recent10, Recent11,
  // Edit.
  AddNewItem, AddNewArticle, AddNewTask, OpenWebLinks, ImportWebPages, ImportMail,
  MenuAddToCategory, CategoryItem, CategoryNote, CategoryHtmlNote, CategoryArticle, CategoryHtmlFile,
  CategoryEmail, CategoryWikipedia,
  MenuAddToTasklist, TasklistTask, TasklistArticle, TasklistHtmlFile, TasklistEmail,
  CreateCategory, CreateTasklist,
  MenuAddComponents, AddImage, AddSound, AddHtml, AddRichText, AddText, AddSpell, AddScript, AddOther,
  MenuEditText, EditTitle, EditFirstQuestion, EditFirstAnswer, EditAll, AddPronunciation, ApplyFilter,
  DeleteElement, DeleteComponents,
  MenuMenus, ElementMenuPopup, ComponentMenuPopup, ContentsMenuPopup, BrowserMenuPopup, RegistryMenuPopup,
  // Search.
  FindElements, FindTexts, FindString, FindSelection, FindUnicode, SearchAndReplace, WebSearch,
  RegTexts, RegLexicon, RegImages, RegSounds, RegTemplates, RegCategories, RegTasklists,
  MenuOtherRegistries, RegFont, RegTranslation, RegPronunciationByWord, RegPronunciationBySound, RegComment,
  RegVideo, RegBinary, RegStyle, RegScript, RegOle,
  Ancestors, GoTo,
  // Learn.
  AllStages, MenuSelectedStages, OutstandingMaterial, NewMaterial, FinalDrill,
  MenuSorting, AutoSort, SortingCriteria, SortNow,
  MenuPostpone, AutoPostpone, PostponeTopics, PostponeItems, PostponeAll,
  MenuRandom, RandomizeRepetitions, RandomLearning,
  CutDrills,
  // ElementShortcuts.
  MenuEsLink, LinkRegistryMember, RenameMember, LinkExternalFile, ImportFile, Hyperlink,
  MenuEsComponent, DeleteCurrentComponent, ComponentOrder, ComponentHyperlink, SetReadPoint, ClearReadPoint,
  GoToReadPoint, ComponentViewSource, SaveLocally, Undo, EsNextComponent,
  MenuEsDragging, DragUp, DragDown, DragLeft, DragRight,
  MenuEsJump, JumpAhead, JumpBack, FirstElement, LastElement, NextElement, PreviousElement, ParentElement,
  EsPostpone, EsLearnBranch, Extract, ScheduleExtract, Cloze, Reference, Capitalize, EMail,
  // GlobalShortcuts.
  MenuGsEdit, GsNextComponent, ElementParameters, PriorityDialog, Duplicate, TransferElement, Swap, TranslateAll,
  TransliterateAll, EditingMode, ViewFile, EditFile, ViewSource, CopyTranscription, SwitchImageStretch,
  FilterRtf, PlainText,
  MenuGsLearning, Memorize, ResetElement, Dismiss, Drill, JumpInterval, ForceRepetition, Done,
  RepetitionHistory,
  MenuGsFont, LinkRegistryFont, BoldFont, ItalicFont, UnderlineFont, IncreaseFontSize, DecreaseFontSize,
  MenuGsTemplate, MergeWithTemplate, SaveAsDefaultTemplate,
  Escape, RepeatAutoplay, TestRepetitionCycle, PopupMenu, ShowReference, DeHtmlize, DownloadImages,
  Spellcheck, ZoomingOptions, GsWebSearch,
  // Tools.
  ToolsWorkload, ToolsMercy, ToolsTasklist, MenuToolsStatistics, StatisticsWindow, ElementDataWindow, AnalysisWindow, Simulation, StatisticsReport,
  ToolsPlan, ToolsTimeline,
  // View: the browsers.
  ViewAll, ViewOutstanding, ViewPriorityQueue, ViewMemorized, ViewPending, ViewDismissed, ViewTopics, ViewItems,
  ViewTasks, ViewLastBrowser, ViewSearchResults, ViewSubset, ViewFilter,
  MenuViewRecent, RecentLearned, RecentReviewed, RecentToPostpone, RecentPostponed, RecentAdvanced, RecentPrevious,
  MenuViewOther, ViewLeeches, ViewSemiLeeches, ViewDrill, ViewRange, ViewHistory, ViewBranch,
  // The keys of the element menu's Learning submenu that no menu above carries.
  LaterToday, IncreasePriority, DecreasePriority,
  // Actions used by no item of these menus.
  Background, ShowDock, SaveDefaultLayout, ApplyDefaultLayout, ElementMenuAction,
  // Window > Toolbars.
  MenuToolbars, ToolbarDock, DockToolbars, ToolbarTools, ToolbarCompose, ToolbarFormat, ToolbarActions, ToolbarRead,
  // Tools > Options; Window > Status bar, Background and the Layout submenu.
  Options, StatusBar, BackgroundItem, MenuLayout, LayoutManager, ApplyDefaultLayoutItem, WarriorLayout, ClassicLayout,
  SaveCustomLayout, SaveDefaultLayoutItem, DeleteAllLayouts, BackgroundColor, BackgroundPicture, ToolbarTime,
  // Tools: resetting records, randomizing queues, random tests and random review.
  MenuResetParameters, ResetForgettingIndex, ResetPriorityForgettingIndex, ResetResponseTime,
  ResetRepetitionHistory, ResetOptimization,
  MenuRandomize, RandomizeDrill, RandomizePending,
  MenuRandomTest, ResumeTest, TestAll, TestPending, TestMemorized, TestDismissed, TestTopics, TestItems,
  TestFilter, TestLeeches, TestSubset, TestBranch, RandomReview,
  // Window: the dock, the hints, the selections, the about picture and the saved layouts.
  WindowDock, Hints, MenuSelect, SelectCategory, SelectTasklist, SelectContentsElement, NextWindow, AboutPicture,
  Layout1, Layout2, Layout3, Layout4, Layout5, Layout6, Layout7, Layout8, Layout9,
  // Help.
  HelpWelcome, HelpGuide, HelpContents, HelpTroubleshooter, HelpFaq, HelpHints, HelpContext, HelpTranslated,
  MenuHelpWeb, WebOnlineHelp, WebSearchHelp, WebSearchWiki, WebSearchWeb, WebSearchForum, WebSearchGroups, WebFaq,
  MenuHelpMail, MailSupport, MailBugReport, MailQuestionnaire, QuestionOfTheDay, About,
  Count_
};

// ---- The action list --------------------------------------------------------------------------

struct TMenuAction {
  std::string name;      // "ActNextLevel"
  std::string caption;
  TShortCut shortcut = scNone;
  std::string category;
  TMenuCommand command = TMenuCommand::None;
  bool available = false;
  TMenuRule enabled = nullptr;  // nullptr: always
  TMenuRule checked = nullptr;  // nullptr: never
};
// The 18 actions in their order.
const std::vector<TMenuAction>& MainActions();
// The action of the name, nullptr when none.
const TMenuAction* FindAction(const std::string& name);

// ---- The menu table ---------------------------------------------------------------------------

struct TMenuItem {
  TMenuCommand command = TMenuCommand::None;
  int depth = 0;            // 0 for the menus of the menu bar
  std::string name;         // the control's name (objectName)
  std::string caption;      // as shown, "&" marking the access key
  TShortCut shortcut = scNone;
  std::string hint;
  bool available = false;   // its operation exists and it is put into the menu
  TMenuRule shown = nullptr;    // nullptr: always
  TMenuRule enabled = nullptr;  // nullptr: always
  TMenuRule checked = nullptr;  // nullptr: never
  bool defaultItem = false;     // the menu's default item (shown bold)
  std::string action;           // the action it takes caption, shortcut and enabling from
  // The key this item carries in a given state; nullptr: `shortcut` always.
  TShortCut (*dynamicShortcut)(const TMenuState&) = nullptr;
  // The caption in a given state; nullptr: `caption` always.
  std::string (*dynamicCaption)(const TMenuState&) = nullptr;
};

using TMenuTable = std::vector<TMenuItem>;

// The main menu, in menu order: each menu is followed by its items, a submenu by its
// items before the next item of its parent.
const TMenuTable& MainMenuTable();

// Navigation in a table.
int FindMenuItem(const TMenuTable& table, TMenuCommand command);
int FindMenuItemByName(const TMenuTable& table, const std::string& name);
// The index of the menu holding item i, -1 for a top-level menu.
int ParentMenuItem(const TMenuTable& table, int i);
// True when item i has items of its own.
bool IsSubmenu(const TMenuTable& table, int i);
// The indexes of the menus above item i, the top-level menu first.
std::vector<int> MenuPath(const TMenuTable& table, int i);

// The states of item i (an item with an action follows the action's rules too).
bool ItemShown(const TMenuTable& table, int i, const TMenuState& state);
bool ItemEnabled(const TMenuTable& table, int i, const TMenuState& state);
bool ItemChecked(const TMenuTable& table, int i, const TMenuState& state);
TShortCut ItemShortCut(const TMenuTable& table, int i, const TMenuState& state);
std::string ItemCaption(const TMenuTable& table, int i, const TMenuState& state);
// Item i is put into the menu: it is available, or it is a menu with an available item.
bool ItemBuilt(const TMenuTable& table, int i);

// ---- The main window's posted messages ----------------------------------------------------------

enum TMainMessage : std::uint16_t {
  UM_SETLEVEL = 1024 + 0x0C,
  UM_SHOWTIP = 1024 + 0x0D,
  UM_DATEWARNING = 1024 + 0x0E,
  UM_AFTERTRANSFER = 1024 + 0x11,
  UM_COLLECTIONOPENED = 1024 + 0x19,
  UM_ELEMENTCHANGED = 1024 + 0x1C,
  UM_OPENREGISTRYMEMBER = 1024 + 0x27,
  UM_RESETALARM = 1024 + 0x39,
  UM_SETALARM = 1024 + 0x3A,
  UM_REOPEN = 1024 + 0x3F,
  UM_UNHIDE = 1024 + 0x40,
  UM_MERCY = 1024 + 0x41,
};

// ---- Services of the main window ----------------------------------------------------------------

class TDatabase;
// Asks for an element number ("Element number", "Input element number [1..n]"), offering
// `proposed`, until the answer is a number from 1 to the element count; 0 on Cancel.
// A deleted element is reported ("Element #n has been deleted") and gives 0.
// A failure reports "Error processing element number" and gives 0.
std::int32_t AskElementNumber(TDatabase& db, std::int32_t proposed);

// ---- Application events -------------------------------------------------------------------------

// The help topic opened for a help context: "edit" for 1 ... "postpone" for 26,
// "index" for any other context.
std::string HelpTopicForContext(int context);
// True when a help request with this command is answered by the program's help (every
// command but 13, the pop-up position, and 2, quit).
bool HelpCommandHandled(int command);
// The status bar's text for a hint: each line break (CR LF, LF or CR) a blank, one blank in front.
std::string StatusBarHint(const std::string& hint);
// True when the status bar's hint area shows something worth the yellow colour.
bool HintShowsText(const std::string& statusText);

// The main window's title while the program hides in the tray: what a second program
// looks for.
inline constexpr const char* kHiddenTitle = "Quelvaron 2006 Hidden";

}  // namespace qv
