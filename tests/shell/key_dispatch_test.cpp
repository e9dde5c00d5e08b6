/*
 * Checks which command a key press runs, which menus are opened on the way, and whether the key is
 * run, swallowed or left unused. Press builds a dispatcher over a menu table, a list of actions
 * and a registry of handlers; the handlers write to a log, so the log gives the exact order of
 * events. The dispatcher reads the state through a callback, and an opening handler can therefore
 * change the outcome of the very key being handled. One fixture uses a ten-row table with known
 * clashes, the other the program's own table and actions.
 */
#include "shell/key_dispatch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A command registry that records what ran and which menus opened.
struct TRecorder {
  // The registered handlers capture this, so a recorder must stay where it is once Command or
  // Opens has been called.
  TCommandRegistry registry;
  std::vector<std::string> log;
  void Command(TMenuCommand c, const std::string& name) {
    registry.SetCommand(c, [this, name] { log.push_back(name); });
  }
  void Opens(TMenuCommand c, const std::string& name, std::function<void()> also = {}) {
    // The log entry is written before the extra step runs. Registering again for the same command
    // replaces the handler, which lets a test swap in a version that changes the state.
    registry.SetOpenHandler(c, [this, name, also] {
      log.push_back("open " + name);
      if (also) also();
    });
  }
};

bool DrillNotEmpty(const TMenuState& s) { return s.drill > 0; }
// A key that moves to the second item once the state says so.
TShortCut KeyWhileNotMoved(const TMenuState& s) { return s.pending == 0 ? scCtrl | 'K' : scNone; }
// The exact opposite of KeyWhileNotMoved, so in every state one of the two items holds Ctrl+K and
// the other holds none.
TShortCut KeyWhenMoved(const TMenuState& s) { return s.pending != 0 ? scCtrl | 'K' : scNone; }

// Nesting comes from row order and depth alone: a row belongs to the nearest earlier row of
// smaller depth. An empty key text gives scNone, and the condition and dynamic shortcut are left
// for the fixture to set.
TMenuItem Item(TMenuCommand c, int depth, const char* key, bool available = true) {
  TMenuItem item;
  item.command = c;
  item.depth = depth;
  item.caption = "x";
  item.shortcut = TextToShortCut(key);
  item.available = available;
  return item;
}

// A small menu bar: Top1 > { Sub > { A Ctrl+A }, B Ctrl+A, C Ctrl+D (disabled), D Ctrl+K (moves) }
// Top2 (disabled) > { E Ctrl+E, F Ctrl+K (moved here), G Ctrl+N (not available) }
struct DispatchFixture : ::testing::Test {
  DispatchFixture() {
    using C = TMenuCommand;
    table = {Item(C::MenuFile, 0, ""),           Item(C::MenuSelectedStages, 1, ""),
             Item(C::OutstandingMaterial, 2, "Ctrl+A"), Item(C::NewMaterial, 1, "Ctrl+A"),
             Item(C::FinalDrill, 1, "Ctrl+D"),   Item(C::ReopenCollection, 1, ""),
             Item(C::MenuLearn, 0, ""),          Item(C::AllStages, 1, "Ctrl+E"),
             Item(C::CutDrills, 1, ""),          Item(C::SortNow, 1, "Ctrl+N", false)};
    // These four lines address rows by position: 4 is C, 5 is D, 6 is Top2 and 8 is F. A row
    // inserted above them would shift the conditions onto other items.
    table[4].enabled = DrillNotEmpty;
    table[5].dynamicShortcut = KeyWhileNotMoved;
    table[6].enabled = [](const TMenuState& s) { return s.level >= 2; };
    table[8].dynamicShortcut = KeyWhenMoved;
    rec.Command(C::OutstandingMaterial, "A");
    rec.Command(C::NewMaterial, "B");
    rec.Command(C::FinalDrill, "C");
    rec.Command(C::ReopenCollection, "D");
    rec.Command(C::AllStages, "E");
    rec.Command(C::CutDrills, "F");
    rec.Command(C::SortNow, "G");
    rec.Opens(C::MenuFile, "Top1");
    rec.Opens(C::MenuSelectedStages, "Sub");
    rec.Opens(C::MenuLearn, "Top2");
  }
  TKeyResult Press(const char* key, TKeyContext context = {}) {
    // A new dispatcher is made for each press, but the state is fetched through the lambda, so a
    // change made by an opening handler is seen later in the same dispatch.
    TKeyDispatcher dispatcher(table, actions, rec.registry, [this] { return state; });
    return dispatcher.Dispatch(TextToShortCut(key), context);
  }
  TMenuTable table;
  std::vector<TMenuAction> actions;
  TRecorder rec;
  TMenuState state;
};

TEST_F(DispatchFixture, SubmenuItemComesBeforeTheNextItemAndMenusOpenTopDown) {
  const TKeyResult r = Press("Ctrl+A");
  EXPECT_EQ(r.outcome, TKeyOutcome::Ran);
  // B carries the same key one level higher, but A comes earlier in the table, so B's handler
  // never runs.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"open Top1", "open Sub", "A"}));
}

TEST_F(DispatchFixture, DisabledItemSwallowsItsKeyAfterTheOpeningHandlerRan) {
  // The opening handler makes the state current; the item is disabled by it.
  state.drill = 1;
  // C is enabled when the key arrives, with drill at 1, and disabled once Top1 has opened. If the
  // condition were tested before the opening, "C" would be in the log.
  rec.Opens(TMenuCommand::MenuFile, "Top1", [this] { state.drill = 0; });
  const TKeyResult r = Press("Ctrl+D");
  EXPECT_EQ(r.outcome, TKeyOutcome::Swallowed);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"open Top1"}));
}

TEST_F(DispatchFixture, DisabledMenuAboveSwallowsTheKey) {
  // The fresh state is below level 2, so Top2 is off although E itself has no condition. The key
  // is found and held back, which is why it is not reported as unused.
  EXPECT_EQ(Press("Ctrl+E").outcome, TKeyOutcome::Swallowed);
  state.level = 2;
  EXPECT_EQ(Press("Ctrl+E").outcome, TKeyOutcome::Ran);
  EXPECT_EQ(rec.log.back(), "E");
}

TEST_F(DispatchFixture, OpeningHandlerThatMovesTheKeyRestartsTheSearch) {
  // Ctrl+K first leads to D under Top1. Opening Top1 sets pending to 1, D loses the key, and the
  // new search finds F under Top2.
  rec.Opens(TMenuCommand::MenuFile, "Top1", [this] { state.pending = 1; });
  // Top2 is enabled from level 2 on; at a lower level the restarted search would end in a
  // swallowed key.
  state.level = 2;
  const TKeyResult r = Press("Ctrl+K");
  EXPECT_EQ(r.outcome, TKeyOutcome::Ran);
  EXPECT_EQ(r.command, TMenuCommand::CutDrills);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"open Top1", "open Top2", "F"}));
}

TEST_F(DispatchFixture, UnknownAndNotAvailableKeysAreUnused) {
  // G does carry Ctrl+N, but an item that is not available is passed over as if it had no key, so
  // the result is Unused and not Swallowed.
  EXPECT_EQ(Press("Ctrl+N").outcome, TKeyOutcome::Unused);
  EXPECT_EQ(Press("Ctrl+Z").outcome, TKeyOutcome::Unused);
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(DispatchFixture, CarrierDecidesWhetherTheMenuIsReached) {
  struct Case {
    TMenuCarrier carrier;
    bool elementActive;
    bool modal;
    TKeyOutcome expected;
  } cases[] = {
      {TMenuCarrier::MainForm, false, false, TKeyOutcome::Ran},
      {TMenuCarrier::ElementWindow, true, false, TKeyOutcome::Ran},
      {TMenuCarrier::ElementWindow, false, false, TKeyOutcome::Unused},
      // No window shows the menu: the element window still takes its keys, no other does.
      {TMenuCarrier::None, true, false, TKeyOutcome::Ran},
      {TMenuCarrier::None, false, false, TKeyOutcome::Unused},
      {TMenuCarrier::None, true, true, TKeyOutcome::Unused},
      {TMenuCarrier::MainForm, false, true, TKeyOutcome::Unused},
  };
  // In both modal rows the key is unused, even where the same carrier and window would let it run
  // without the modal flag.
  for (const auto& c : cases)
    EXPECT_EQ(Press("Ctrl+A", {c.carrier, c.elementActive, c.modal}).outcome, c.expected) << int(c.carrier);
}

TEST_F(DispatchFixture, ActionKeysWorkWithoutACarrier) {
  // ActX has a null condition and is on in every state, while ActY below needs a level above 0.
  // The state stays at its default level 0, so Ctrl+Y is swallowed.
  actions.push_back({"ActX", "X", TextToShortCut("Ctrl+X"), "Window", TMenuCommand::NextLevel, true, nullptr, nullptr});
  actions.push_back({"ActY", "Y", TextToShortCut("Ctrl+Y"), "Window", TMenuCommand::PrevLevel, true,
                     [](const TMenuState& s) { return s.level > 0; }, nullptr});
  rec.Command(TMenuCommand::NextLevel, "next");
  rec.Command(TMenuCommand::PrevLevel, "prev");
  EXPECT_EQ(Press("Ctrl+X", {TMenuCarrier::None, false, false}).outcome, TKeyOutcome::Ran);
  EXPECT_EQ(Press("Ctrl+Y", {TMenuCarrier::ElementWindow, false, false}).outcome, TKeyOutcome::Swallowed);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"next"}));
}

// The program's own table.
struct MainMenuKeys : ::testing::Test {
  TKeyResult Press(const char* key, TKeyContext context = {}) {
    // The tests set only the handlers they care about, so opening a menu without a recorded
    // handler leaves no entry in the log.
    TKeyDispatcher dispatcher(MainMenuTable(), MainActions(), rec.registry, [this] { return state; });
    return dispatcher.Dispatch(TextToShortCut(key), context);
  }
  TRecorder rec;
  TMenuState state;
};

TEST_F(MainMenuKeys, FinalDrillKeyDoesNothingWithAnEmptyDrill) {
  rec.Command(TMenuCommand::FinalDrill, "drill");
  state.level = 2;
  state.drill = 0;
  EXPECT_EQ(Press("Ctrl+F2").outcome, TKeyOutcome::Swallowed);
  state.drill = 3;
  EXPECT_EQ(Press("Ctrl+F2").outcome, TKeyOutcome::Ran);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"drill"}));
}

TEST_F(MainMenuKeys, HiddenMenusStillCarryTheirKeys) {
  // At Beginner the Learn menu and the level items are hidden, but their keys work.
  rec.Command(TMenuCommand::AllStages, "learn");
  rec.Command(TMenuCommand::NextLevel, "next");
  rec.Command(TMenuCommand::EditingMode, "edit");
  rec.Opens(TMenuCommand::MenuLearn, "Learn");
  state.level = 0;
  // All stages is enabled only when there is something to learn; with all counts at 0, Ctrl+L
  // would be swallowed.
  state.outstanding = 2;
  EXPECT_EQ(Press("Ctrl+L").outcome, TKeyOutcome::Ran);
  EXPECT_EQ(Press("Shift+Alt+F12").command, TMenuCommand::NextLevel);
  EXPECT_EQ(Press("Ctrl+E").outcome, TKeyOutcome::Ran);  // GlobalShortcuts, never shown
  EXPECT_EQ(rec.log, (std::vector<std::string>{"open Learn", "learn", "next", "edit"}));
}

TEST_F(MainMenuKeys, AKeyThatTwoItemsCarryRunsTheEarlierOneOnly) {
  using C = TMenuCommand;
  state.level = 3;
  state.elementWindowActive = true;
  const struct {
    const char* key;
    C wins;
    C loses;
  } cases[] = {
      {"Ctrl+Alt+Up", C::DragUp, C::ParentElement},
      {"Ctrl+Shift+K", C::LinkRegistryMember, C::LinkExternalFile},
      {"Ctrl+F3", C::WebSearch, C::GsWebSearch},
  };
  for (const auto& c : cases) {
    rec.log.clear();
    rec.Command(c.wins, "wins");
    // The losing command gets a handler as well, so a dispatch that ran both items would show up
    // as a second log entry.
    rec.Command(c.loses, "loses");
    const TKeyResult result = Press(c.key);
    EXPECT_EQ(result.outcome, TKeyOutcome::Ran) << c.key;
    EXPECT_EQ(result.command, c.wins) << c.key;
    EXPECT_EQ(rec.log, (std::vector<std::string>{"wins"})) << c.key;
  }
}

TEST_F(MainMenuKeys, TheWindowMenusKeyOnlyOpensTheMenu) {
  state.level = 3;
  rec.Opens(TMenuCommand::MenuWindow, "Window");
  // Registered only to prove that it stays silent: the key belongs to the menu itself, so the
  // menu's command is reported and no item in it runs.
  rec.Command(TMenuCommand::WindowDock, "dock");
  const TKeyResult result = Press("Ctrl+F4");
  EXPECT_EQ(result.outcome, TKeyOutcome::Ran);
  EXPECT_EQ(result.command, TMenuCommand::MenuWindow);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"open Window"}));
  // Below Middle the menu is not shown, but its key still reaches its opening.
  state.level = 0;
  rec.log.clear();
  EXPECT_EQ(Press("Ctrl+F4").outcome, TKeyOutcome::Ran);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"open Window"}));
}

TEST_F(MainMenuKeys, LevelKeysReachTheActionsWithoutACarrier) {
  rec.Command(TMenuCommand::PrevLevel, "prev");
  // This key is found among the actions, which need no menu carrier. Ctrl+L exists only in the
  // menu table, so the same context leaves it unused.
  EXPECT_EQ(Press("Ctrl+Shift+Alt+F12", {TMenuCarrier::None, false, false}).outcome, TKeyOutcome::Ran);
  EXPECT_EQ(Press("Ctrl+L", {TMenuCarrier::None, false, false}).outcome, TKeyOutcome::Unused);
}

}  // namespace
}  // namespace qv
