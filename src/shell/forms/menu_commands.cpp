// The Tools and Window menus' own commands, the File menu's viewers, and the installation
// of the Help menu and the translated interface.
#include "shell/forms/menu_commands.h"

#include <QAction>
#include <QApplication>
#include <memory>

#include "browsing/branch_operations.h"
#include "browsing/forms/contents_window.h"
#include "browsing/forms/filter_dialog.h"
#include "browsing/random_test.h"
#include "collection/database.h"
#include "collection/history_measures.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/forms/qt_text.h"
#include "foundation/help_topics.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "collection/collection_options.h"
#include "shell/forms/toolbars.h"
#include "shell/forms/help_windows.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/program_services.h"
#include "shell/forms/statistics_windows.h"
#include "shell/forms/status_bar.h"
#include "shell/forms/translation_windows.h"
#include "shell/interface_translation.h"
#include "shell/main_menu.h"
#include "statistics/forms/params_form.h"
#include "statistics/forms/stats_form.h"
#include "collection/registry_file_choice.h"

namespace qv {

namespace {

// Filled by InstallMenuCommands and emptied by RemoveMenuCommands. The captions of the interface
// language are loaded and applied through this object, so it has to exist before either of those
// steps.
std::unique_ptr<TProgramTranslationWindows> gTranslationWindows;

// Gives null both when the shell has no database object and when it has one with no collection
// open. HasDatabase is asked first because Database() returns a reference and so cannot report
// that there is none. The commands below take null as a sign to do nothing.
TDatabase* OpenDatabaseOf(TProgramMainForm& main) {
  return main.Shell().HasDatabase() && main.Shell().Database().CollectionOpen() ? &main.Shell().Database() : nullptr;
}

// The parent for a dialog: the window the user is working in, or the main window when Qt reports
// no active window of the program.
QWidget* Owner(TProgramMainForm& main) {
  QWidget* active = QApplication::activeWindow();
  return active ? active : &main;
}

// Asks `question`; on Yes runs `reset` on the open collection and refreshes the statistics.
void ResetRecord(TProgramMainForm& main, const char* question, void (*reset)(TDatabase&)) {
  TDatabase* db = OpenDatabaseOf(main);
  // The collection is tested before the question is asked, so without one the user sees no
  // question at all. Any answer but Yes leaves the record as it is.
  if (!db || AskYesNo(question) != idYes) return;
  try {
    // If the reset throws, the refresh is skipped and the error is reported here instead of
    // leaving the menu command. Nothing is written to the collection by this function, so a reset
    // that needs WriteDataRecord calls it itself.
    reset(*db);
    main.RefreshStatistics();
  } catch (const std::exception& e) {
    ReportException("Cannot reset the record", &e);
  }
}

void ResetPriorityForgettingIndex(TProgramMainForm& main) {
  TDatabase* db = OpenDatabaseOf(main);
  if (!db) return;
  if (AskYesNoCancel("Compute the measured forgetting index\r\nfor all priorities categories?") != idYes) return;
  // The date dialog opens on the date of the collection's day 1. GetDate changes the value in
  // place, and cancelling it ends the command.
  TDateTime date = db->DayToDate(1);
  if (!GetDate(date)) return;
  const std::optional<std::uint16_t> day = db->DateToDay(date);
  // Accepts days from 1 to today only. With today as day 100, for instance, day 100 passes while
  // 0, 101 and a date that has no day number end the command without a message.
  if (!day || *day == 0 || *day > db->Today()) return;
  ComputePriorityForgettingIndex(*db, *day);
  main.RefreshStatistics();
}

// One routine for both queues: `drill` picks the queue, the question and the closing message.
void RandomizeQueue(TProgramMainForm& main, bool drill) {
  TDatabase* db = OpenDatabaseOf(main);
  if (!db) return;
  TQueue* queue = drill ? db->DrillQueue() : db->PendingQueue();
  if (!queue) return;
  if (AskYesNo(drill ? "Do you want to randomize final drill?" : "Do you want to randomize pending queue?") != idYes)
    return;
  // The wait cursor goes on only after the user's answer and comes off before the closing message,
  // so neither box is shown under it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  queue->Shuffle();
  // Only the drill has this mark; the pending queue is shuffled without leaving one.
  if (drill) db->SetDrillShuffled(true);
  QApplication::restoreOverrideCursor();
  MessageBoxes().MsgDialogInformation(drill ? "Final drill randomized" : "Pending queue randomized");
  main.RefreshStatistics();
}

void ResumeRandomTest(TProgramMainForm& main) {
  TDatabase* db = OpenDatabaseOf(main);
  TElWind* w = main.ElWind();
  if (!db || !w || !db->RandomTestSet().set) return;
  // The element window keeps what is left of the test; a test it no longer holds starts
  // again on the collection's set.
  if (!w->ElementList()) {
    // The list is a new queue filled from the set's elements and handed over to the element
    // window, so the collection's set stays in place for a later resume.
    auto list = std::make_unique<TQueue>();
    list->AddQueue(db->RandomTestSet().set->Elements(), true);
    w->SetElementList(std::move(list));
  }
  w->StartListLearning(false);
}

// The saved layouts behind Window > 1..9, the default one marked.
std::vector<std::string> MenuLayouts(TProgramMainForm& main, int& checked) {
  // `checked` counts from 1, and 0 means that no entry is marked. It is cleared before the early
  // return so that callers can rely on it even when the list comes back empty.
  checked = 0;
  TMainFrame* frame = main.Frame();
  if (!frame || !OpenDatabaseOf(main)) return {};
  std::vector<std::string> names = frame->Layouts().ListLayouts();
  const std::string current = frame->Layouts().GetDefaultLayoutName();
  // The menu has nine layout commands, so further names are dropped. A default layout beyond the
  // ninth therefore leaves `checked` at 0.
  if (names.size() > 9) names.resize(9);
  // The comparison is by SameText. If the default is the third name, i is 2 and `checked` becomes
  // 3.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], current)) checked = static_cast<int>(i) + 1;
  return names;
}

void ViewFaqs(TProgramMainForm& main) {
  TDatabase* db = OpenDatabaseOf(main);
  if (!db) return;
  const std::string file = CollectionOptions().faqFile;
  // An empty setting and a file that is gone end in the same message; with an empty setting no
  // path follows "does not exist:".
  if (file.empty() || !FileFound(file)) {
    MessageBoxes().MsgDialogInformation("You have not created any FAQs yet\r\nFile does not exist: " + file +
                                        "\r\nUse Reading : E-Mail FAQ on the component menu");
    return;
  }
  ShellOpen(file);
}

}  // namespace

// ---- Random tests ------------------------------------------------------------------------------------

void StartRandomTest(TProgramMainForm& main, std::uint8_t kind, TBrowserParameters parameters, bool memorize) {
  TDatabase* db = OpenDatabaseOf(main);
  TElWind* w = main.ElWind();
  // Read access stops a test here, before any dialog opens.
  if (!db || !w || AccessMode() == amRead) return;
  try {
    // The filter dialog comes before the list is built, and a false result from it abandons the
    // test. Leeches and semi-leeches open it with 1 in place of 0.
    if (kind == bkFiltered && !RunElementFilter(*db, 0, Owner(main))) return;
    if ((kind == bkLeeches || kind == bkSemiLeeches) && !RunElementFilter(*db, 1, Owner(main))) return;
    // The user is asked for a subset file only when the caller gave none. `parameters` is a copy,
    // so the choice does not reach the caller.
    if (kind == bkSubset && parameters.subsetFile.empty()) {
      parameters.subsetFile = ChooseSubsetFile(*db);
      if (parameters.subsetFile.empty()) return;
    }
    std::unique_ptr<TQueue> list = PrepareRandomTest(*db, kind, parameters, memorize);
    // With no list the command ends before branch learning is freed or the element window's list
    // is replaced, so learning under way there is not disturbed.
    if (!list) return;
    main.RefreshStatistics();
    db->FreeBranchLearning();
    // The window must hold the new list before StartListLearning is called, and `list` is empty
    // after the move.
    w->SetElementList(std::move(list));
    w->StartListLearning(memorize);
  } catch (const std::exception& e) {
    ReportException("Cannot start the random test", &e);
  }
}

// ---- Window commands -----------------------------------------------------------------------------------

void SetHints(TProgramMainForm& main, bool on) {
  // Returning when nothing changes saves the settings write, the menu refresh and the raising of
  // the element window.
  if (Settings().hints == on) return;
  Settings().hints = on;
  if (main.Toolbars()) main.Toolbars()->ShowHintsState(on);
  // The choice always holds for this run, but it is saved only when settings may be written and
  // the interface is not translated.
  if (!SettingsReadOnly() && !main.UsesTranslatedInterface()) SettingsFile().WriteBool("Windows", "Hints", on);
  main.BringElementWindowToFront();
  // Turning hints off also wipes the hint still standing in the status bar and restores its
  // colour.
  if (!on && main.Frame() && main.Frame()->StatusBar()) {
    main.Frame()->StatusBar()->ShowHint("");
    main.Frame()->StatusBar()->NormalHintColour();
  }
  main.RefreshMenus();
}

QWidget* NextWindowAfter(TProgramMainForm& main, QWidget* active) {
  QWidget* element = main.ElementWindowForm();
  QWidget* contents = main.ContentsWindow();
  QWidget* stats = main.StatisticsWindow();
  QWidget* data = ElementDataWindow();
  // The round is element window, main window (only while the dock shows), contents, statistics,
  // element data, and back to the element window. Below level 2 it goes from contents straight
  // back to the element window. Any other active window, or none, leads to the element window. The
  // result may be null, which the caller tests.
  if (active == element) return main.Toolbars() && main.Toolbars()->DockShown() ? static_cast<QWidget*>(&main) : contents;
  if (active == &main) return contents;
  if (active == contents) return Settings().level < 2 ? element : stats;
  if (active == stats) return data;
  if (active == data) return element;
  return element;
}

// ---- Installation --------------------------------------------------------------------------------

void InstallMenuCommands(TProgramMainForm& main) {
  using C = TMenuCommand;
  TProgramMainForm* m = &main;
  TCommandRegistry& c = main.Commands();
  gTranslationWindows = std::make_unique<TProgramTranslationWindows>(main);

  // Tools : Statistics : Reset parameters.
  c.SetCommand(C::ResetForgettingIndex, [m] {
    ResetRecord(*m, "Reset the measured forgetting index?", [](TDatabase& db) {
      db.ClearMeasuredForgettingIndex();
      db.WriteDataRecord(false);
    });
  });
  c.SetCommand(C::ResetPriorityForgettingIndex, [m] { ResetPriorityForgettingIndex(*m); });
  c.SetCommand(C::ResetResponseTime, [m] {
    ResetRecord(*m, "Reset the average response time records?", [](TDatabase& db) {
      db.ResetRepetitionTime();
      db.WriteDataRecord(false);
    });
  });
  c.SetCommand(C::ResetRepetitionHistory, [m] {
    ResetRecord(*m, "Delete the history of individual repetitions?", [](TDatabase& db) { db.ResetRepetitionHistory(); });
  });
  c.SetCommand(C::ResetOptimization, [m] {
    ResetRecord(*m, "Do you want to delete information about the memory of the student?",
                [](TDatabase& db) { db.ResetOptimizationRecord(); });
  });
  // Tools : Randomize, Random test, Random review.
  c.SetCommand(C::RandomizeDrill, [m] { RandomizeQueue(*m, true); });
  c.SetCommand(C::RandomizePending, [m] { RandomizeQueue(*m, false); });
  c.SetCommand(C::ResumeTest, [m] { ResumeRandomTest(*m); });
  const std::pair<C, std::uint8_t> tests[] = {{C::TestAll, bkElements},       {C::TestPending, bkPending},
                                              {C::TestMemorized, bkMemorized}, {C::TestDismissed, bkDismissed},
                                              {C::TestTopics, bkTopics},       {C::TestItems, bkItems},
                                              {C::TestFilter, bkFiltered},     {C::TestLeeches, bkLeeches},
                                              {C::TestSubset, bkSubset}};
  // `kind = kind` makes a real copy for the lambda, since C++17 does not allow a structured
  // binding to be captured by name.
  for (const auto& [command, kind] : tests)
    c.SetCommand(command, [m, kind = kind] { StartRandomTest(*m, kind, DefaultBrowserParameters(), false); });
  c.SetCommand(C::TestBranch, [m] {
    if (TDatabase* db = OpenDatabaseOf(*m)) RandomTestBranch(*db);
  });
  c.SetCommand(C::RandomReview, [m] {
    TDatabase* db = OpenDatabaseOf(*m);
    TElWind* w = m->ElWind();
    if (!db || !w) return;
    // A result of 0 means no element was found, and the window then stays where it is.
    if (const std::int32_t n = db->GetRandomElement(w->DisplayedElement()); n != 0) {
      w->BringWindowToFront();
      w->GoToElement(n);
    }
  });

  // File : Level : Warrior: Professional, the warrior layout, kept as the default.
  c.SetCommand(C::LevelWarrior, [m] {
    m->Commands().Run(C::LevelProfessional);
    if (TMainFrame* frame = m->Frame()) {
      frame->Layouts().ArrangeWarriorLayout();
      frame->Layouts().SaveLayout("Warrior", true);
    }
  });
  // Window.
  c.SetCommand(C::ShowDock, [m] { m->Commands().Run(C::ToolbarDock); });
  c.SetCommand(C::Hints, [m] { SetHints(*m, !Settings().hints); });
  c.SetCommand(C::SelectContentsElement, [m] {
    if (TElWind* w = m->ElWind()) w->ShowInContents(true);
  });
  c.SetCommand(C::NextWindow, [m] {
    QWidget* next = NextWindowAfter(*m, QApplication::activeWindow());
    if (!next) return;
    // showNormal is kept for minimized or hidden windows, so a maximized window that is visible
    // keeps its size.
    if (next->isMinimized() || !next->isVisible()) next->showNormal();
    next->raise();
    next->activateWindow();
  });
  // The command is found by adding to Layout1, so the nine layout commands must stay consecutive
  // in TMenuCommand: i = 2 gives the third.
  for (int i = 0; i < 9; ++i)
    c.SetCommand(static_cast<C>(static_cast<int>(C::Layout1) + i), [m, i] {
      int checked = 0;
      // The names are read again at the moment of the choice, so an entry whose layout has gone
      // since does nothing.
      const std::vector<std::string> names = MenuLayouts(*m, checked);
      if (i >= static_cast<int>(names.size()) || !m->Frame()) return;
      m->Frame()->Layouts().RestoreLayout(names[i]);
      // The layout chosen becomes the default, which is what MenuLayouts marks; the refresh after
      // it moves the mark in the menu.
      m->Frame()->Layouts().SetDefaultLayout(names[i]);
      m->RefreshMenus();
    });
  // Captions are renewed each time the menu opens. A first layout named "Warrior" becomes "&1
  // Warrior", where the ampersand makes 1 its access key.
  c.SetOpenHandler(C::MenuWindow, [m] {
    int checked = 0;
    const std::vector<std::string> names = MenuLayouts(*m, checked);
    for (std::size_t i = 0; i < names.size(); ++i)
      if (QAction* a = m->ActionOf(static_cast<C>(static_cast<int>(C::Layout1) + static_cast<int>(i))))
        a->setText(ToQString("&" + std::to_string(i + 1) + " " + names[i]));
  });
  // The frame and its status bar must exist by the time of installation; otherwise a double click
  // on the hint is not connected.
  if (TMainFrame* frame = main.Frame(); frame && frame->StatusBar())
    frame->StatusBar()->hintDoubleClicked = [m] { SetHints(*m, !Settings().hints); };

  // File : Tools.
  c.SetCommand(C::ViewFaqs, [m] { ViewFaqs(*m); });

  main.moreMenuState = [m](TMenuState& s) {
    s.tipsFile = FileFound(TipsFileName());
    s.translatedHelp = HasInterfaceLanguage() && FileFound(LocalizedHelpIndex());
    // MenuLayouts sets layoutChecked in the same call that supplies the count, so the two agree.
    s.layoutCount = static_cast<int>(MenuLayouts(*m, s.layoutChecked).size());
    s.contentsWindowActive = m->ContentsWindow() != nullptr && m->ContentsWindow()->isActiveWindow();
  };
  InstallHelpWindows(main);
  // The captions of the language chosen at the last run.
  InterfaceTranslation().LoadInterfaceTranslation(Settings().interfaceLanguage, false, *gTranslationWindows);
  // Applying comes last, after the captions are loaded and the help windows installed.
  ApplyInterfaceTranslation(*gTranslationWindows);
}

// Releases only the translation windows; the commands stay registered with the main window.
void RemoveMenuCommands() { gTranslationWindows.reset(); }

}  // namespace qv
