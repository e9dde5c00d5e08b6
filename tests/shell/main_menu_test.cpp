/*
 * Checks the program's menu table together with the functions that judge an item by its index and
 * a state: shown, enabled, checked, caption and shortcut. The table is flat, with order and depth
 * forming the menus, so tests first look up an index by command or name and then ask about it.
 * States are filled in by hand, and no menu command is run. Key texts, help topics and status bar
 * hints are checked as plain conversions. The last test differs: it opens a real collection in a
 * temporary home and feeds scripted answers to the element number prompt.
 */
#include "shell/main_menu.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(MainMenuShortCut, TextsGiveTheirKeys) {
  // Modifiers may come in either order, and function keys count up from vkF1, so F12 is vkF1 + 11.
  // Text that is empty, lacks a key after its modifier, or names an unknown modifier or key gives
  // scNone as a whole, not a partial shortcut.
  struct Case {
    const char* text;
    TShortCut expected;
  } cases[] = {
      {"Ctrl+L", scCtrl | 'L'},
      {"Ctrl+Shift+Alt+F12", scCtrl | scShift | scAlt | (vkF1 + 11)},
      {"Shift+Ctrl+G", scShift | scCtrl | 'G'},
      {"Alt+BkSp", scAlt | vkBack},
      {"Esc", vkEscape},
      {"Ctrl+]", scCtrl | vkBracketRight},
      {"Ctrl+Shift+1", scCtrl | scShift | '1'},
      {"Alt+PgDn", scAlt | vkNext},
      {"", scNone},
      {"Ctrl+", scNone},
      {"Hyper+X", scNone},
      {"F25", scNone},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToShortCut(c.text), c.expected) << c.text;
}

TEST(MainMenuTable, EveryKeyOfTheFourMenusIsKnownAndNamesAreUnique) {
  const TMenuTable& table = MainMenuTable();
  std::set<std::string> names;
  for (const auto& item : table) {
    // The set refuses a name it already holds, so the second of two equal names fails here.
    // Lookups by name depend on this, since they return a single index.
    EXPECT_TRUE(names.insert(item.name).second) << item.name;
    EXPECT_FALSE(item.hint.empty()) << item.name;
  }
  // Items taking an action show its caption and key.
  const int next = FindMenuItem(table, TMenuCommand::NextLevel);
  // Stops the test before a failed lookup is used as an index.
  ASSERT_GE(next, 0);
  EXPECT_EQ(table[next].caption, "&Next level");
  EXPECT_EQ(table[next].shortcut, scShift | scAlt | (vkF1 + 11));
  EXPECT_EQ(table[FindMenuItemByName(table, "MIRecover")].shortcut, scCtrl | (vkF1 + 11));
  EXPECT_EQ(table[FindMenuItem(table, TMenuCommand::FinalDrill)].caption, "3. &Final drill");
}

// X turns Ctrl+Alt with F1 to F12 into console switches: no item or action promises one
// of those keys; the background, the dock and the next level have keys that arrive.
TEST(MainMenuTable, NoKeyIsAConsoleSwitch) {
  const TMenuState state;
  const TMenuTable& table = MainMenuTable();
  auto consoleSwitch = [](TShortCut key) {
    // The comparison is exact, so Ctrl+Shift+Alt+F12 is not counted as a console switch although
    // it contains Ctrl+Alt+F12.
    for (int f = 0; f < 12; ++f)
      if (key == (scCtrl | scAlt | (vkF1 + f))) return true;
    return false;
  };
  // ItemShortCut is asked instead of reading the shortcut field, so a key that depends on the
  // state is covered too, here for the default state.
  for (int i = 0; i < static_cast<int>(table.size()); ++i)
    EXPECT_FALSE(consoleSwitch(ItemShortCut(table, i, state))) << table[i].name << " " << table[i].caption;
  for (const TMenuAction& action : MainActions()) EXPECT_FALSE(consoleSwitch(action.shortcut)) << action.name;
  // An action without a key would pass the loops above unnoticed, so these four must also have
  // one.
  for (const char* name : {"ActBackground", "ActShowDock", "ActNextLevel", "ActPrevLevel"}) {
    ASSERT_NE(FindAction(name), nullptr) << name;
    EXPECT_NE(FindAction(name)->shortcut, 0) << name;
  }
}

TEST(MainMenuTable, SubmenuItemsFollowTheirMenu) {
  const TMenuTable& table = MainMenuTable();
  const int drill = FindMenuItem(table, TMenuCommand::FinalDrill);
  // The path lists the menus above the item from the outermost inwards and leaves the item itself
  // out, hence two entries for an item at depth 2.
  const std::vector<int> path = MenuPath(table, drill);
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(table[path[0]].name, "MILearn");
  EXPECT_EQ(table[path[1]].caption, "&Selected stages");
  EXPECT_TRUE(IsSubmenu(table, path[1]));
  EXPECT_FALSE(IsSubmenu(table, drill));
  // A menu on the bar has no parent, which is reported as -1; callers must test for it before
  // using the value as an index.
  EXPECT_EQ(ParentMenuItem(table, path[0]), -1);
}

// The menu bar and the File menu by level and access mode.
TEST(MainMenuTable, VisibilityByLevelAndAccess) {
  const TMenuTable& table = MainMenuTable();
  // Rows for one name differ in level or access to pin down where it changes. MIEdit at full
  // access is hidden at level 0 and shown at 2, but at level 2 with learning access it is hidden
  // again.
  struct Case {
    std::uint8_t level;
    TAccessMode access;
    const char* name;
    bool shown;
  } cases[] = {
      {0, amFull, "MIEdit", false},      {1, amFull, "MISearch", false},   {2, amFull, "MIEdit", true},
      {2, amLearn, "MIEdit", false},     {2, amLearn, "MILearn", true},    {2, amRead, "MISearch", false},
      {2, amRead, "MILearn", false},     {3, amRead, "MIView", true},      {1, amFull, "MIView", false},
      {0, amRead, "MIHelp", true},       {1, amFull, "MIExit", false},     {2, amRead, "MIExit", true},
      {1, amFull, "MIRecover", false},   {2, amFull, "MIRecover", true},   {0, amFull, "MICopycollection", false},
      {1, amRead, "MICopycollection", true}, {3, amFull, "MIImport", true}, {3, amLearn, "MIImport", false},
      {2, amFull, "MIExport", false},    {2, amFull, "MINextlevel", false}, {3, amRead, "MINextlevel", true},
      {3, amFull, "MIInvWorkload", false},
  };
  for (const auto& c : cases) {
    TMenuState s;
    s.level = c.level;
    s.access = c.access;
    const int i = FindMenuItemByName(table, c.name);
    ASSERT_GE(i, 0) << c.name;
    // Only the item's own visibility is asked for here; the menus above it are not taken into
    // account. The casts make the level print as a number, since a std::uint8_t prints as a
    // character.
    EXPECT_EQ(ItemShown(table, i, s), c.shown) << c.name << " level " << int(c.level) << " access " << int(c.access);
  }
}

TEST(MainMenuTable, LevelSubmenuHiddenOnlyBelowMiddleWithHideLevel) {
  const TMenuTable& table = MainMenuTable();
  const int level = FindMenuItemByName(table, "MILevel");
  for (std::uint8_t l = 0; l <= 3; ++l)
    for (bool hide : {false, true}) {
      TMenuState s;
      s.level = l;
      s.hideLevel = hide;
      // Of the eight combinations, only levels 0 and 1 with hideLevel set hide the submenu.
      EXPECT_EQ(ItemShown(table, level, s), !(hide && l <= 1)) << int(l) << hide;
    }
}

TEST(MainMenuTable, LearnItemsFollowCountsAndAccess) {
  const TMenuTable& table = MainMenuTable();
  const int all = FindMenuItem(table, TMenuCommand::AllStages);
  const int outstanding = FindMenuItem(table, TMenuCommand::OutstandingMaterial);
  const int fresh = FindMenuItem(table, TMenuCommand::NewMaterial);
  const int drill = FindMenuItem(table, TMenuCommand::FinalDrill);
  const int cut = FindMenuItem(table, TMenuCommand::CutDrills);
  // A single non-zero count is enough for All stages, while each of the other items looks at its
  // own count. With reading access everything is off, even with 5 in all three counts.
  struct Case {
    TAccessMode access;
    int outstanding, pending, drill;
    bool all, o, n, d;
  } cases[] = {
      {amFull, 0, 0, 0, false, false, false, false}, {amLearn, 3, 0, 0, true, true, false, false},
      {amFull, 0, 2, 0, true, false, true, false},   {amFull, 0, 0, 1, true, false, false, true},
      {amRead, 5, 5, 5, false, false, false, false},
  };
  for (const auto& c : cases) {
    TMenuState s;
    s.access = c.access;
    s.outstanding = c.outstanding;
    s.pending = c.pending;
    s.drill = c.drill;
    EXPECT_EQ(ItemEnabled(table, all, s), c.all);
    EXPECT_EQ(ItemEnabled(table, outstanding, s), c.o);
    EXPECT_EQ(ItemEnabled(table, fresh, s), c.n);
    EXPECT_EQ(ItemEnabled(table, drill, s), c.d);
    EXPECT_EQ(ItemEnabled(table, cut, s), c.d) << "Cut drills follows the final drill";
  }
}

// A registry item of the Search menu: below Professional it is there only while its
// registry has members; at Professional always, with the count in its caption, its
// caption cut back before its first blank.
TEST(MainMenuTable, RegistryItemsFollowTheSizeOfTheirRegistry) {
  const TMenuTable& table = MainMenuTable();
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint8_t level;
    std::int32_t size;  // -1: no such registry
    bool on;
    const char* caption;
  } cases[] = {
      {"MIRegImages", 4, 2, 0, false, "&Images"},     {"MIRegImages", 4, 2, 3, true, "&Images"},
      {"MIRegImages", 4, 3, 0, true, "&Images (0)"},  {"MIRegImages", 4, 3, 12, true, "&Images (12)"},
      {"MITexts", 1, 1, 5, true, "Te&xts"},           {"MITexts", 1, 3, 5, true, "Te&xts (5)"},
      {"MIRegLexicon", 3, 2, -1, false, "Lexicon"},      {"MIRegOLE", 15, 3, 2, true, "&OLE (2)"},
      {"MIRegOLE", 15, 2, 2, true, "&OLE"},           {"MIRegTemplates", 10, 3, -1, true, "&Templates (0)"},
      {"MIRegCategories", 16, 3, 4, true, "&Categories (4)"},
  };
  for (const auto& c : cases) {
    TMenuState s;
    s.level = c.level;
    // The kind is the index into registrySize. A size of -1 acts like an empty registry: at level
    // 2 the item is off, and at level 3 it is on with "(0)" in its caption.
    s.registrySize[c.kind] = c.size;
    const int i = FindMenuItemByName(table, c.name);
    ASSERT_GE(i, 0) << c.name;
    // Adds the row to the failure message of each check below, as several rows share the same item
    // name.
    SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level) + " size " + std::to_string(c.size));
    // Shown and enabled go together for these items, so one expected value serves both.
    EXPECT_EQ(ItemShown(table, i, s), c.on);
    EXPECT_EQ(ItemEnabled(table, i, s), c.on);
    EXPECT_EQ(ItemCaption(table, i, s), c.caption);
  }
  // The translation item: enabled with members, named after the collection's language.
  const int translation = FindMenuItemByName(table, "MIRegTranslation");
  TMenuState s;
  s.level = 3;
  EXPECT_EQ(ItemCaption(table, translation, s), "Translation");
  // Level 3 is not enough for this item, unlike the registry items above: it stays disabled until
  // its registry has members.
  EXPECT_FALSE(ItemEnabled(table, translation, s));
  s.registrySize[11] = 0;
  s.translationLanguage = "GERMAN";
  // Once a language is set, it goes in front with only its first letter kept as a capital, so
  // "GERMAN" becomes "German", and the access letter moves into the second word.
  EXPECT_EQ(ItemCaption(table, translation, s), "German tra&nslation");
  EXPECT_FALSE(ItemEnabled(table, translation, s));
  s.registrySize[11] = 7;
  EXPECT_TRUE(ItemEnabled(table, translation, s));
}

// Edit > Edit text: each edit item follows the texts the displayed element holds; the
// captions show the keys the element window takes.
TEST(MainMenuTable, EditTextItemsFollowTheComponentsTexts) {
  const TMenuTable& table = MainMenuTable();
  const int question = FindMenuItemByName(table, "MIEditFirstQuestion");
  const int answer = FindMenuItemByName(table, "MIEditFirstAnswer");
  const int all = FindMenuItemByName(table, "MIEditAll");
  const int pronunciation = FindMenuItem(table, TMenuCommand::AddPronunciation);
  ASSERT_TRUE(question >= 0 && answer >= 0 && all >= 0);
  // The part after the tab is the key text shown beside the caption; it is display text and not
  // the item's shortcut field.
  EXPECT_EQ(table[question].caption, "Edit first &question\tQ");
  EXPECT_EQ(table[answer].caption, "Edit first &answer\tA");
  EXPECT_EQ(table[all].caption, "&Edit all\tE");
  TMenuState s;
  s.level = 3;
  // With a fresh state no text is present, so all four items start disabled even at level 3.
  for (int i : {question, answer, all, pronunciation}) EXPECT_FALSE(ItemEnabled(table, i, s)) << table[i].name;
  // The answer flag is deliberately left unset: the question item and Edit all must come on while
  // the answer item stays off.
  s.questionText = true;
  s.anyText = true;
  s.phoneticOpen = true;
  EXPECT_TRUE(ItemEnabled(table, question, s));
  EXPECT_FALSE(ItemEnabled(table, answer, s));
  EXPECT_TRUE(ItemEnabled(table, all, s));
  EXPECT_TRUE(ItemEnabled(table, pronunciation, s));
}

TEST(MainMenuTable, ToolbarsMenuListsTheToolbarsThenDocking) {
  const TMenuTable& table = MainMenuTable();
  const int menu = FindMenuItem(table, TMenuCommand::MenuToolbars);
  ASSERT_GE(menu, 0);
  std::vector<std::string> captions;
  // Walks the rows below the menu and stops at the first one that is not deeper, which is where
  // the submenu ends in the flat table.
  for (int i = menu + 1; i < static_cast<int>(table.size()) && table[i].depth > table[menu].depth; ++i)
    captions.push_back(table[i].caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"&Read", "&Compose", "&Format", "&Time", "T&ools", "&Actions",
                                                "&Dock toolbars"}));
}

// No two items of one menu share an access letter, but for the pairs the menus are given
// with; every submenu that shows has a letter (the hidden key menus are never opened).
TEST(MainMenuTable, TheItemsOfAMenuHaveTheirOwnAccessLetters) {
  const TMenuTable& table = MainMenuTable();
  TMenuState s;
  s.level = 3;
  auto letter = [](const std::string& caption) {
    // Finds the character after a single ampersand. A doubled one stands for a literal ampersand
    // and is skipped as a pair, so "A&&B &C" gives 'c'. The bound k + 1 keeps the look ahead
    // inside the text, also when it is empty or ends in an ampersand.
    for (std::size_t k = 0; k + 1 < caption.size(); ++k) {
      if (caption[k] != '&') continue;
      if (caption[k + 1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[k + 1])));
      ++k;
    }
    return '\0';
  };
  // Tolerated clashes, keyed by the menu's caption as written in the table, ampersand included,
  // and the letter in lower case. Renaming a menu therefore means changing its entry here as well.
  const std::set<std::pair<std::string, char>> given = {
      {"&File", 'i'}, {"&File", 'r'}, {"&Export", 'h'}, {"&Tools", 'v'},
      {"Add com&ponents", 't'}, {"Edit te&xt", 'a'}, {"&Recent", 'p'}, {"&Help", 'w'},
  };
  // Keyed by parent index and letter, so the same letter in two different menus is no clash. The
  // menu bar uses the parent index -1.
  std::map<std::pair<int, char>, std::vector<std::string>> holders;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    if (!ItemBuilt(table, i)) continue;
    const std::string caption = ItemCaption(table, i, s);
    const std::vector<int> path = MenuPath(table, i);
    // An item counts as shown only if every menu above it is shown too, because ItemShown looks at
    // one item at a time.
    const bool shown =
        ItemShown(table, i, s) && std::all_of(path.begin(), path.end(), [&](int p) { return ItemShown(table, p, s); });
    if (shown && IsSubmenu(table, i)) { EXPECT_NE(letter(caption), '\0') << caption; }
    // Letters are gathered from built items even when they are not shown, so two items that clash
    // are reported although one is hidden in this state.
    if (letter(caption) != '\0') holders[{ParentMenuItem(table, i), letter(caption)}].push_back(caption);
  }
  for (const auto& [key, captions] : holders) {
    // The sign is tested before the cast, since -1 turned into an unsigned index would point far
    // outside the table.
    const std::string menu = key.first < 0 ? "menu bar" : table[static_cast<std::size_t>(key.first)].caption;
    if (captions.size() < 2 || given.count({menu, key.second}) > 0) continue;
    std::string list;
    for (const std::string& caption : captions) list += " \"" + caption + "\"";
    // Does not stop the test, so one run lists all clashes with the captions involved.
    ADD_FAILURE() << menu << " '" << key.second << "':" << list;
  }
}

TEST(MainMenuTable, LevelActionsCheckTheCurrentLevelAndDisableIt) {
  const TMenuTable& table = MainMenuTable();
  // The order matters: position l holds the item for level l, which is what the comparisons with
  // current rely on.
  const TMenuCommand levels[] = {TMenuCommand::LevelBeginner, TMenuCommand::LevelBasic, TMenuCommand::LevelMiddle,
                                 TMenuCommand::LevelProfessional};
  for (std::uint8_t current = 0; current <= 3; ++current) {
    TMenuState s;
    s.level = current;
    for (int l = 0; l <= 3; ++l) {
      const int i = FindMenuItem(table, levels[l]);
      // Exactly one of the four is checked, and that same item is the disabled one, so the current
      // level cannot be chosen again.
      EXPECT_EQ(ItemChecked(table, i, s), l == current);
      EXPECT_EQ(ItemEnabled(table, i, s), l != current);
    }
  }
}

// Alt+F10 reaches the first item in menu order that holds it: one item of Edit > Menus,
// chosen by the active and current windows.
TEST(MainMenuTable, AltF10GoesToTheContextMenuOfOneWindow) {
  const TMenuTable& table = MainMenuTable();
  const TShortCut altF10 = scAlt | (vkF1 + 9);
  // Repeats the search by key: table order, built items only, first match wins. If nothing holds
  // the key, the result is a value-initialised command, which matches none of the expected ones.
  auto receiver = [&](const TMenuState& s) {
    for (int i = 0; i < static_cast<int>(table.size()); ++i)
      if (ItemBuilt(table, i) && ItemShortCut(table, i, s) == altF10) return table[i].command;
    return TMenuCommand{};
  };
  // The rows show the precedence: an active contents window wins over an open browser, a browser
  // over a current registry window, and the element menu gets the key when none of these applies.
  struct Case {
    bool contentsActive, browser, registryCurrent;
    TMenuCommand expected;
  } cases[] = {
      {false, false, false, TMenuCommand::ElementMenuPopup},
      {true, true, true, TMenuCommand::ContentsMenuPopup},
      {false, true, true, TMenuCommand::BrowserMenuPopup},
      {false, false, true, TMenuCommand::RegistryMenuPopup},
  };
  for (const Case& c : cases) {
    TMenuState s;
    s.contentsWindowActive = c.contentsActive;
    s.browserOpen = c.browser;
    s.registryWindowOpen = c.registryCurrent;
    s.registryWindowCurrent = c.registryCurrent;
    EXPECT_EQ(receiver(s), c.expected) << c.contentsActive << c.browser << c.registryCurrent;
    // The four items take turns with the key, so the receiver does not depend on which of them
    // comes first in the table.
    int holders = 0;
    for (TMenuCommand item : {TMenuCommand::ElementMenuPopup, TMenuCommand::ContentsMenuPopup,
                              TMenuCommand::BrowserMenuPopup, TMenuCommand::RegistryMenuPopup})
      holders += ItemShortCut(table, FindMenuItem(table, item), s) == altF10 ? 1 : 0;
    EXPECT_EQ(holders, 1);
  }
}

TEST(MainMenuTable, OnlyMenusWithAvailableItemsAreBuilt) {
  const TMenuTable& table = MainMenuTable();
  EXPECT_TRUE(ItemBuilt(table, FindMenuItemByName(table, "MILearn")));
  EXPECT_TRUE(ItemBuilt(table, FindMenuItemByName(table, "MIFile")));
  EXPECT_TRUE(ItemBuilt(table, FindMenuItemByName(table, "MIEdit")));  // the element commands exist
  EXPECT_TRUE(ItemBuilt(table, FindMenuItemByName(table, "MIView")));  // the browsers
  EXPECT_TRUE(ItemBuilt(table, FindMenuItemByName(table, "MIImport")));  // the repetition history
  EXPECT_TRUE(ItemBuilt(table, FindMenuItemByName(table, "MIImportLearning")));  // its text and XML files
  // A row can be present in the table and still be left out of the built menu, so finding an index
  // does not mean that the item exists on screen.
  EXPECT_FALSE(ItemBuilt(table, FindMenuItemByName(table, "MI11")));  // the placeholder
  EXPECT_TRUE(ItemBuilt(table, FindMenuItemByName(table, "MI10")));
}

TEST(MainMenuEvents, HelpTopicsAndHintText) {
  EXPECT_EQ(HelpTopicForContext(1), "edit");
  EXPECT_EQ(HelpTopicForContext(14), "browsermenu");
  EXPECT_EQ(HelpTopicForContext(22), "statistics");
  EXPECT_EQ(HelpTopicForContext(26), "postpone");
  // Contexts outside the known range, here 0 below and 27 above, lead to the index topic instead
  // of failing.
  EXPECT_EQ(HelpTopicForContext(0), "index");
  EXPECT_EQ(HelpTopicForContext(27), "index");
  EXPECT_FALSE(HelpCommandHandled(13));
  EXPECT_FALSE(HelpCommandHandled(2));
  EXPECT_TRUE(HelpCommandHandled(1));
  // The hint gets one leading blank, and the pair "\r\n" becomes a single blank, not two.
  EXPECT_EQ(StatusBarHint("Open\r\na file"), " Open a file");
  // A picture's hint comes back from its control with bare line breaks: its lines stay apart.
  EXPECT_EQ(StatusBarHint("\"Quad\"\nSize=8 bytes\nDate=1.2.2026"), " \"Quad\" Size=8 bytes Date=1.2.2026");
  EXPECT_EQ(StatusBarHint(""), " ");
  // An empty hint still comes out as one blank, so whether there is text to show cannot be decided
  // by testing for an empty string.
  EXPECT_FALSE(HintShowsText(StatusBarHint("")));
  EXPECT_TRUE(HintShowsText(StatusBarHint("x")));
}

}  // namespace
}  // namespace qv

#include "collection/database.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(MainMenuServices, ElementNumberPromptAsksUntilTheNumberFits) {
  // Declared first so that it is destroyed last, after the database whose file lies in it.
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
  // Has to be set before OpenCollection, as the path names a collection that does not exist yet in
  // the new home.
  db.SetSilentCreate(true);
  std::string path = home.File("numbers.Kno");
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t count = db.GetElementCount();
  // With at least one element, the number 1 is a valid answer and the loop of prompts can end.
  ASSERT_GE(count, 1);
  // Answers are used from the front: no number at all, one below the range, one above it, then a
  // fitting one.
  boxes.inputs = {"abc", "0", std::to_string(count + 1), "1"};
  EXPECT_EQ(AskElementNumber(db, 1), 1);
  // The second argument is also 1, so the result alone could not tell an accepted answer from an
  // early return; the emptied queue does.
  EXPECT_TRUE(boxes.inputs.empty()) << "asked again after each unfit answer";
  boxes.inputs = {"\x1b"};
  // Cancelling gives 0, which the prompt refuses as a typed answer, so it cannot be confused with
  // an element number.
  EXPECT_EQ(AskElementNumber(db, 1), 0);
  db.CloseCollection();
}

}  // namespace
}  // namespace qv
