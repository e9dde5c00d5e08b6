/*
 * Connects the learning commands and scheduling dialogs to the running main form by filling
 * callback slots, so that scheduling code can reach the windows without depending on them.
 * Installation has two stages: the program-wide ports and two menu commands need only the main
 * form, while the element window's command hooks need its form to exist already. Callbacks that
 * use the element window look it up when they run and do nothing, or return a neutral value, if
 * there is none. The captured main form pointer has to stay valid for as long as these callbacks
 * can be called.
 */
#include "shell/forms/learning_windows.h"

#include <QApplication>
#include <QPointer>

#include "browsing/random_test.h"
#include "collection/category_moves.h"
#include "collection/database.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/repetition_history_form.h"
#include "foundation/reporting.h"
#include "foundation/access_mode.h"
#include "foundation/pickers.h"
#include "scheduling/forms/learning_dialogs.h"
#include "scheduling/item_repetition.h"
#include "scheduling/leech_manager.h"
#include "scheduling/pending_placement.h"
#include "scheduling/priority_dialog.h"
#include "browsing/branch_learning.h"
#include "browsing/forms/contents_window.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/status_bar.h"
#include "shell/forms/program_services.h"
#include "statistics/forms/stats_form.h"
#include "statistics/forms/element_parameters_dlg.h"

namespace qv {

namespace {

// HasDatabase is tested before Database() is touched, and a database whose collection is closed
// counts as none. Callers must handle nullptr.
TDatabase* OpenDatabaseOf(TProgramMainForm& main) {
  if (!main.Shell().HasDatabase() || !main.Shell().Database().CollectionOpen()) return nullptr;
  return &main.Shell().Database();
}

// What the leech manager asks of the element window: its commands and posted decisions.
TLeechWindow LeechWindowOf(TProgramMainForm* m) {
  TLeechWindow w;
  // The form is looked up when the decision is made, not when the table is built; without a form
  // the message is dropped.
  auto post = [m](TElWindMessage message, std::int32_t lParam) {
    if (TElWindForm* form = m->ElementWindowForm()) form->PostMessage(message, 0, lParam);
  };
  w.showAnswer = [m] {
    if (TElWind* e = m->ElWind()) e->ShowAnswerClick();
  };
  w.grade = [m](std::uint8_t grade) {
    if (TElWind* e = m->ElWind()) e->GradeClick(grade);
  };
  w.commitPendingRepetition = [m] {
    TElWind* e = m->ElWind();
    // Without an element window this reports false, the same as a commit that did not succeed.
    return e && e->CommitPendingRepetition(true);
  };
  w.startLearning = [post] { post(UM_STARTLEARNING, 0); };
  w.postpone = [post] { post(UM_LEECHPOSTPONE, 0); };
  w.forget = [post] { post(UM_LEECHFORGET, 0); };
  // Two messages in a fixed order: the first goes to the element displayed at the time of the
  // call, so that the dismissal after it has that element as its target.
  w.dismiss = [m, post] {
    TElWind* e = m->ElWind();
    post(UM_GOTOELEMENT, e ? e->DisplayedElement() : 0);
    post(UM_DISMISSELEMENT, 0);
  };
  w.deleteElement = [post] { post(UM_DELETEELEMENT, 0); };
  w.edit = [post] { post(UM_EDITINGMODE, 0); };
  w.reschedule = [m] {
    if (TElWind* e = m->ElWind()) e->MIJumpIntervalClick();
  };
  w.editParameters = [m] {
    if (TElWind* e = m->ElWind()) e->EditElementParameters();
  };
  w.saveLayout = [m] {
    if (TMainFrame* frame = m->Frame()) frame->SaveLayoutAs(false);
  };
  return w;
}

}  // namespace

void InstallLearningWindows(TProgramMainForm& main) {
  TProgramMainForm* m = &main;
  InstallSchedulingDialogs();
  // The algorithm's messages name an element as the open collection describes it.
  InstallElementDescriber([m](std::int32_t n) {
    TDatabase* db = OpenDatabaseOf(*m);
    // Without an open collection, element 12 is described as "Element #12", so a message can still
    // name it.
    return db ? db->DescribeElement(n) : "Element #" + std::to_string(n);
  });
  InstallPickerToday([m]() -> std::optional<TDateTime> {
    TDatabase* db = OpenDatabaseOf(*m);
    if (!db) return std::nullopt;
    return db->DayToDate(db->Today());
  });
  using C = TMenuCommand;
  // Learn > Random: today's repetitions shuffled, and a random test over the pending
  // elements that memorizes what is learned.
  main.Commands().SetCommand(C::RandomizeRepetitions, [m] {
    if (TDatabase* db = OpenDatabaseOf(*m)) RandomizeRepetitions(*db);
  });
  main.Commands().SetCommand(C::RandomLearning, [m] {
    TDatabase* db = OpenDatabaseOf(*m);
    TElWind* e = m->ElWind();
    // Read-only access stops here because the test memorizes elements, which writes to the
    // collection.
    if (!db || !e || AccessMode() == amRead) return;
    std::unique_ptr<TQueue> list = PrepareRandomTest(*db, bkPending, DefaultBrowserParameters(), true);
    // With no list prepared, the command ends before the branch learning in progress is freed.
    if (!list) return;
    db->FreeBranchLearning();
    // The window takes ownership of the queue; `list` is empty afterwards, and learning starts
    // from the list the window now holds.
    e->SetElementList(std::move(list));
    e->StartListLearning(true);
  });
  InstallPriorityDialog([m](TDatabase& db, std::int32_t element) {
    TPriorityDialogWindow window;
    // This gives the scheduled element, not the displayed one, and the reschedule callback below
    // compares against the same value.
    window.displayed = [m]() -> std::int32_t {
      TElWind* e = m->ElWind();
      return e ? e->ScheduledElement() : 0;
    };
    window.display = [m](std::int32_t n) {
      if (TElWind* e = m->ElWind()) e->GoToElement(n);
    };
    window.reschedule = [m](std::int32_t n, std::int32_t days) {
      TElWind* e = m->ElWind();
      // The window reschedules its own scheduled element and takes no number, so a request for
      // another element has to be ignored here.
      if (e && e->ScheduledElement() == n) e->RescheduleElement(days, false);
    };
    window.showElementData = [m](std::int32_t n) {
      // The element data window follows the element window: a dialog on another element (a
      // scheduled extract's child) refreshes the data of the element shown, and a review
      // going on there keeps its repetition preview.
      TElWind* e = m->ElWind();
      if (!e || !e->Services().showElementData) return;
      // With element 40 displayed and the dialog on 52, the data of 40 is shown; 52 is used only
      // when nothing is displayed.
      e->Services().showElementData(e->DisplayedElement() != 0 ? e->DisplayedElement() : n);
    };
    TPriorityDlg dialog(db, element, window, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  });

  TElWindForm* form = main.ElementWindowForm();
  // Without the form, the ports and menu commands above stay installed and only the hooks below
  // are skipped.
  if (!form) return;
  TElWind& elwind = form->Core();
  // The hooks below keep this reference, so the database object must outlive them.
  TDatabase& db = elwind.Database();
  TElementCommandWindows& w = elwind.CommandWindows();
  w.getInterval = [](std::int32_t& days, std::int32_t min, std::int32_t max) { return GetInterval(days, min, max); };
  w.askPendingPosition = [&db](std::int32_t element, std::int32_t& position) {
    return AskPendingPosition(db.PendingQueue(), element, position);
  };
  w.editPriority = [&db](std::int32_t element) { return EditElementPriority(db, element); };
  w.editElementParameters = [m, &db](std::int32_t element, bool) {
    TElementParametersWindow window;
    window.setTitle = [m](std::int32_t n, const std::u16string& title) {
      TProgramServices::ContentsServices(*m).setElementTitle(n, title);
    };
    window.setNextRepetition = [m](std::int32_t days) {
      if (TElWind* e = m->ElWind()) e->SetNextRepetition(days);
    };
    window.elementChanged = [m](std::int32_t n) { m->PostElementUpdate(n); };
    // Over the dialog, which is modal: the history window must take input beside it.
    window.showHistory = [m, &db](std::int32_t n) {
      ShowRepetitionHistory(
          db, n,
          [m, n] {
            if (TElWind* e = m->ElWind()) e->DeleteRepetitionHistory(n);
          },
          QApplication::activeWindow());
    };
    window.loadTemplate = [m, &db](std::int32_t n, std::int32_t member) {
      TElWind* e = m->ElWind();
      // The template is changed only while the element is still the one displayed, since the steps
      // below save and reload the window's content.
      if (!e || e->DisplayedElement() != n) return;
      // Saving comes before the template change, so the window's current content is stored first.
      // The template is then read back from the database, so the window holds what was actually
      // recorded.
      e->SaveElement();
      db.SetTemplate(n, member);
      e->SetHeldTemplate(n, db.GetTemplate(n));
      e->RequestReload(true);
      e->RefreshElement();
    };
    window.moveToCategory = [m, &db](std::int32_t n, std::int32_t category, std::int32_t member) {
      // Both values are read before the move, because afterwards GetParent would name the new
      // parent. If element 9 is the single child of 7, onlyChild is true and 7 is shown after the
      // move; with no parent the count is not asked for.
      const std::int32_t parent = db.GetParent(n);
      const bool onlyChild = parent > 0 && db.GetChildrenCount(parent) == 1;
      // A move that fails or is refused leaves the windows untouched and posts no update.
      if (!MoveElementToCategory(db, n, category, member, true)) return;
      if (TElWind* e = m->ElWind(); e && e->DisplayedElement() == n) {
        TContents* contents = m->ContentsWindow();
        if (onlyChild && contents != nullptr) {
          // The parent it left without children is shown, with the warning.
          contents->ShowParentOfMovedChild(parent);
        } else {
          e->RequestReload(true);
          e->RefreshElement();
        }
      }
      // Posted after each successful move, even when the element is not the one displayed.
      m->PostElementUpdate(n);
    };
    window.readingTime = [m] {
      TElWind* e = m->ElWind();
      return e ? e->ReadingTimeEstimate() : 0.0;
    };
    // The description is the task's title too: the tree and the other windows show it.
    window.descriptionChanged = [m](std::int32_t n, const std::u16string& before, const std::u16string& after) {
      if (TElWind* e = m->ElWind()) e->FollowTaskDescription(n, before, after);
      if (TContents* contents = m->ContentsWindow()) contents->RefreshTitleInContents(n, {});
      m->PostElementUpdate(n);
    };
    window.openHelp = [](const std::string& page) { OpenHelpTopic(page); };
    return ShowElementParametersDialog(db, element, window);
  };
  w.showLeechAlert = [m, &db] {
    TElWind* e = m->ElWind();
    if (!e || e->DisplayedElement() == 0) return;
    // Declared before the dialog that uses it, so it is destroyed after the dialog.
    TLeechAlert alert(db, e->DisplayedElement());
    TLeechManagerDlg dialog(alert, LeechWindowOf(m), QApplication::activeWindow());
    dialog.exec();
  };
  // Read from the leech manager's state at each call, so a changed interval takes effect without
  // installing again.
  w.leechPostponeInterval = [] { return LeechManagerState().postponeInterval; };
  w.learnBranch = [&db](std::int32_t root) { LearnBranch(db, root, 3); };
}

// Call this while the main form still exists: the describer, picker and priority callbacks hold
// its pointer and must not run after it is gone. The menu commands and the element window's hooks
// are not reset here.
void RemoveLearningWindows() {
  InstallPendingPositionDialog(nullptr);
  InstallPriorityDialog(nullptr);
  InstallPickerToday(nullptr);
  InstallElementDescriber(nullptr);
}

}  // namespace qv
