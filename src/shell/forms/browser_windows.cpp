/*
 * Connects the main window to the element browser, the search dialogs and the menu commands that
 * open them. InstallBrowserWindows must run first: it keeps the main window in State(), through
 * which the other functions reach the open collection, the element window and the layouts. A view
 * command goes through OpenKind or OpenSubsetBrowser to OpenBrowser, which asks the kind's dialog,
 * reuses or replaces the one browser, fills it and shows it. Element searches take their text and
 * options from SearchState() and end in a browser on searched.sub. RemoveBrowserWindows closes and
 * deletes the windows and resets the state.
 */
#include "shell/forms/browser_windows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <filesystem>

#include "element_window/text_commands.h"
#include "browsing/branch_operations.h"
#include "browsing/element_search.h"
#include "browsing/forms/browser_window.h"
#include "browsing/random_test.h"
#include "browsing/forms/contents_window.h"
#include "element_window/forms/element_window_form.h"
#include "shell/forms/program_services.h"
#include "statistics/forms/stats_form.h"
#include "browsing/forms/filter_dialog.h"
#include "browsing/forms/find_dialog.h"
#include "browsing/forms/find_unicode_dialog.h"
#include "registries/forms/registry_form.h"
#include "shell/forms/registry_windows.h"
#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/subset_learn_rec.h"
#include "element_window/element_window.h"
#include "element_window/text_commands.h"
#include "shell/collection_files.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/pickers.h"
#include "foundation/strings.h"
#include "foundation/desktop.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "scheduling/forms/repetitions_graph_dialog.h"
#include "scheduling/forms/workload_window.h"
#include "element_window/forms/translation_dialog.h"
#include "shell/forms/exchange_commands.h"
#include "shell/forms/main_form.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/status_bar.h"
#include "shell/window_layouts.h"
#include "shell/browser_layout.h"
#include "shell/forms/qa_text_commands.h"
#include "foundation/file_choosing.h"
#include "collection/registry_file_choice.h"

namespace qv {

namespace {

// A QPointer turns null when its window is deleted, so testing it tells whether the window still
// exists. The main window is held by a plain pointer and has to outlive its use here, until
// RemoveBrowserWindows resets the state.
struct TBrowserWindows {
  TQVMain* main = nullptr;
  QPointer<TBrowser> browser;
  QPointer<TFindDlg> findDialog;
  QPointer<TSimpleFindDialog> simpleFind;
  // The browser is open (filled, placed and shown): resizing it moves the windows beside it.
  bool browserOpen = false;
  // The registry window whose Find or Find first opened the search dialog.
  QPointer<TRegistryForm> searchRegistry;
  // OpenKind and OpenSubsetBrowser work on a copy of these, so the days or the file of one opening
  // do not carry over to the next.
  TBrowserParameters defaults;
};

TBrowserWindows& State() {
  static TBrowserWindows state;
  return state;
}

// Null without a main window, a database or an open collection. Callers ask again for each action
// instead of keeping the pointer, because the collection can be closed or changed between two
// actions.
TDatabase* Database() {
  TQVMain* main = State().main;
  if (!main || !main->Shell().HasDatabase() || !main->Shell().Database().CollectionOpen()) return nullptr;
  return &main->Shell().Database();
}

QWidget* Owner() { return DialogOwner(State().main); }

std::string SubsetsFolder() {
  std::string folder;
  if (TDatabase* db = Database()) GetSubsetsFolder(*db, folder);
  return folder;
}

// An empty folder gives an empty path; joined blindly it would give "/learn.sub", a file at the
// root of the disk.
std::string SubsetFile(const std::string& name) {
  const std::string folder = SubsetsFolder();
  return folder.empty() ? std::string() : folder + "/" + name;
}

// The qv:: prefix reaches the function of the same name that takes a database. This one supplies
// the open collection, and "" stands for no collection.
std::string ChooseSubsetFile() {
  TDatabase* db = Database();
  return db ? qv::ChooseSubsetFile(*db) : std::string();
}

std::string ChooseSubsetFileName() {
  TDatabase* db = Database();
  return db ? qv::ChooseSubsetFileName(*db) : std::string();
}

void OpenKind(std::uint8_t kind);

// The window layouts of the program's main window; nullptr without one.
TWindowLayouts* Layouts() {
  // The cast gives null both for a missing main window and for one of another class, so a single
  // test covers the two cases.
  auto* main = dynamic_cast<TProgramMainForm*>(State().main);
  return main && main->Frame() ? &main->Frame()->Layouts() : nullptr;
}

TContents* ContentsWindowOfMain() {
  auto* main = dynamic_cast<TProgramMainForm*>(State().main);
  return main ? main->ContentsWindow() : nullptr;
}

// Builds the callbacks through which a browser acts on the rest of the program. They look up the
// main window, the collection and the element window when they run, not when they are built, so a
// browser that stays open works with what is current at that moment. When the window or collection
// a callback needs is missing, it does nothing or gives an empty answer.
TBrowserServices Services() {
  TBrowserServices s;
  s.goToElement = [](std::int32_t n) {
    if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) w->GoToElement(n);
  };
  s.displayedElement = []() -> std::int32_t {
    TElWind* w = State().main ? State().main->ElementWindow() : nullptr;
    return w ? w->DisplayedElement() : 0;
  };
  s.bringElementWindowToFront = [] {
    if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) w->BringWindowToFront();
  };
  s.openSubsetBrowser = [](const std::string& file) { return OpenSubsetBrowser(file); };
  s.chooseSubsetFile = ChooseSubsetFile;
  s.chooseSubsetFileName = ChooseSubsetFileName;
  s.openFilterDialog = [](std::uint8_t mode) {
    TDatabase* db = Database();
    return db && RunElementFilter(*db, mode, Owner());
  };
  s.openFindDialog = [](std::uint8_t kind) { OpenSearchDialog(kind); };
  s.closeSearchDialog = [] { CloseSearchDialog(); };
  s.standardLayout = [] {
    if (auto* main = dynamic_cast<TProgramMainForm*>(State().main); main && main->Frame()) {
      main->Frame()->Layouts().ArrangeStandardBrowserLayout();
    }
  };
  s.resized = [] {
    if (!State().browserOpen) return;
    if (auto* main = dynamic_cast<TProgramMainForm*>(State().main); main && main->Frame())
      main->Frame()->Layouts().FollowBrowserEdge();
  };
  s.usesTranslatedInterface = [] { return State().main && State().main->UsesTranslatedInterface(); };
  s.deleteElement = [](std::int32_t n) {
    if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) {
      w->GoToElement(n);
      // DeleteCurrentElement works on whatever is displayed. If the window shows another element
      // after the move, nothing is deleted.
      if (w->DisplayedElement() == n) w->DeleteCurrentElement();
    }
  };
  s.memorizeShown = [] {
    if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) w->MIRememberClick();
  };
  s.repetitionsGraph = [](const std::vector<std::int32_t>& list) {
    if (TDatabase* db = Database()) {
      TRepGraphDlg dialog(*db, list, Owner());
      dialog.exec();
    }
  };
  s.popupProcessMenu = [](const QPoint& at) {
    if (TContents* contents = ContentsWindowOfMain()) contents->PopupProcessMenuForBrowser(at);
  };
  s.reloadContents = [] {
    if (TContents* contents = ContentsWindowOfMain()) contents->ReloadTree();
  };
  s.openOutstanding = [] { OpenKind(bkOutstanding); };
  s.exportList = [](const TQueue& list, std::uint8_t what) {
    TDatabase* db = Database();
    TQVMain* main = State().main;
    if (!db || !main) return;
    auto chooseXml = ChooseFileLike;
    // A value other than 0, 1 or 2 is not refused but exports the plain list.
    switch (what) {
      case 0: RunXmlExport(*db, list, "ExportBrowser.xml", chooseXml); break;
      case 1: RunQATextExport(*db, list, 0, main->chooseTextFile); break;
      case 2: RunQATextExport(*db, list, 1, main->chooseTextFile); break;
      default: RunListTextExport(*db, list, main->chooseTextFile); break;
    }
  };
  s.refreshShownElement = [] {
    if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) w->RefreshElement();
  };
  s.keyToElementWindow = [](char key) {
    auto* main = dynamic_cast<TProgramMainForm*>(State().main);
    TElWindForm* form = main ? main->ElementWindowForm() : nullptr;
    TElWind* w = State().main ? State().main->ElementWindow() : nullptr;
    if (!form || !w) return;
    w->BringWindowToFront();
    // Qt's key codes for letters equal the codes of the capitals, so a letter has to arrive as a
    // capital: 'A' is 65, which is Qt::Key_A. The event's text is the small "a", as a press
    // without Shift would give.
    const auto code = static_cast<Qt::Key>(key);
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(QChar::fromLatin1(key).toLower()));
    // sendEvent delivers the event before it returns and does not take it over, which is why the
    // event can live on the stack.
    QApplication::sendEvent(form, &press);
    w->SetDefaultFocus();
  };
  // Tools > Transfer runs once the menu has closed: the transfer closes this collection's
  // windows, the browser among them.
  s.transferList = [] {
    TQVMain* main = State().main;
    // With main as the timer's context, Qt drops the pending call if the main window is destroyed
    // first.
    if (main) QTimer::singleShot(0, main, [main] { main->CollectionFiles().TransferElements(2); });
  };
  // Child > Branch: the contents window's link mode picks the root; then it closes.
  s.pickBranch = [](std::int32_t start, std::function<void(std::int32_t)> answer) {
    if (!TextCommandWindows().pickElement) return;
    // The answer is moved into the callback because the pick may end after this function has
    // returned. Without an installed pickElement the answer is not called.
    TextCommandWindows().pickElement(11, start, [answer = std::move(answer)](std::int32_t root) {
      if (TContents* contents = ContentsWindowOfMain()) contents->hide();
      answer(root);
    });
  };
  s.learnList = [](std::uint8_t kind, const std::string& file, const std::string& caption) {
    TDatabase* db = Database();
    TElWind* w = State().main ? State().main->ElementWindow() : nullptr;
    // The collection starts the run first; if it refuses, the highlight and the element window
    // stay as they were and the browser gets false.
    if (!db || !w || !db->StartSubsetLearning(kind, caption, file)) return false;
    // The elements of the run show the last search text highlighted.
    SubsetLearnRec().highlight = SearchState().searchText;
    if (kind == lkSubsetLearning) w->ResumeSubsetLearning();
    else if (kind == lkMaterialReview) w->ResumeMaterialReview();
    else w->ResumeTopicReview();
    return true;
  };
  s.startListLearning = [](std::unique_ptr<TQueue> list, bool memorize) {
    TElWind* w = State().main ? State().main->ElementWindow() : nullptr;
    if (!w || !list) return;
    // Ownership of the list passes on here, so the list must not be used in this function
    // afterwards. It has to be set before StartListLearning, which is given no list of its own.
    w->SetElementList(std::move(list));
    w->StartListLearning(memorize);
  };
  return s;
}

// Opens a browser of the kind with the default parameters. Outstanding elements also need a range
// of days, from the first outstanding day to today; today is narrowed to 16 bits, which leaves day
// numbers up to 65535 unchanged.
void OpenKind(std::uint8_t kind) {
  TBrowserParameters parameters = State().defaults;
  if (kind == bkOutstanding) {
    TDatabase* db = Database();
    if (!db) return;
    parameters.dayFrom = FirstOutstandingDay(*db);
    parameters.dayTo = static_cast<std::uint16_t>(db->Today());
  }
  OpenBrowser(kind, parameters);
}

// Shows the results of an element search: the browser of searched.sub, captioned with
// the count and the scan phrase.
void ShowUsersResult() {
  // The search's own explanation of an empty result comes before the general "No elements found",
  // which is shown when there is no result file to open.
  const std::string message = NoResultsMessage();
  if (!message.empty()) {
    MessageBoxes().MsgDialogInformation(message);
    return;
  }
  const std::string file = SubsetFile("searched.sub");
  if (file.empty() || !std::filesystem::exists(file)) {
    MessageBoxes().MsgDialogInformation("No elements found");
    return;
  }
  if (TBrowser* browser = OpenSubsetBrowser(file)) {
    // The caption names the phrase the pool was scanned for: in capitals unless the
    // search matched case.
    browser->SetCaption(std::to_string(browser->GetCount()) + " users of \"" + SearchState().scanPhrase + "\"");
  }
}

// The element window's selected text, "" when it shows nothing.
std::u16string ElementSelection() {
  TElWind* w = State().main ? State().main->ElementWindow() : nullptr;
  return w && w->DisplayedElement() != 0 ? GetSelectedText(*w) : std::u16string();
}

// The element search of the state and its browser.
void SearchElements() {
  TDatabase* db = Database();
  if (!db) return;
  // Qt stacks override cursors, so the one set here needs its own restore. It is taken off before
  // the results appear, since these may be a message box waiting for an answer.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The call is given just the collection: the caller must have put the text and options into
  // SearchState() before. On false no result is shown.
  const bool done = RunTextSearch(*db);
  QApplication::restoreOverrideCursor();
  if (done) ShowUsersResult();
}

// Search > Find selection: the elements whose texts hold the element window's selection.
void FindSelectedText() {
  if (AccessMode() == amRead) {
    MessageBoxes().MsgDialogInformation("Cannot search in Read-Only mode");
    return;
  }
  const std::u16string selected = ElementSelection();
  if (selected.empty() || !Database()) return;
  // The selection becomes the search text, while the two options are handed back as they stand, so
  // the choices of the last search carry over.
  const TSearchState& s = SearchState();
  TakeSimpleFindValues(selected, s.caseSensitive, s.matchWords);
  // Stored so that a later RepeatSearch runs this element search again and not the kind searched
  // before it.
  SearchState().searchKind = skElements;
  SearchElements();
}

// Search > Find Unicode: the dialog, modal over the element window.
void FindUnicode() {
  if (!Database()) return;
  if (AccessMode() == amRead) {
    MessageBoxes().MsgDialogInformation("Cannot search in Read-Only mode");
    return;
  }
  auto* main = dynamic_cast<TProgramMainForm*>(State().main);
  // The cast gives both branches of the conditional the same type, QWidget*. The program's dialog
  // owner stands in when there is no element window form.
  QWidget* owner = main && main->ElementWindowForm() ? static_cast<QWidget*>(main->ElementWindowForm()) : Owner();
  TFindUnicodeDlg dialog(owner);
  dialog.search = [] { SearchElements(); };
  dialog.Open(ElementSelection());
  dialog.exec();
}

}  // namespace

// Null before the first browser and after its deletion. Closing does not clear the pointer by
// itself, so a browser that is closed but not deleted is still returned.
TBrowser* CurrentBrowser() { return State().browser.data(); }

namespace {

// The dialog of the browser's kind: the element filter for the filtered elements and the
// leeches, the subset file for a subset browser without one, the element range; false
// when the user cancels it.
bool RunBrowserDialog(TDatabase& db, std::uint8_t kind, TBrowserParameters& parameters) {
  switch (kind) {
    case bkFiltered:
      if (!RunElementFilter(db, 0, Owner())) return false;
      break;
    case bkLeeches:
    case bkSemiLeeches:
      if (!RunElementFilter(db, 1, Owner())) return false;
      break;
    case bkSubset:
      if (parameters.subsetFile.empty()) parameters.subsetFile = ChooseSubsetFile();
      if (parameters.subsetFile.empty()) return false;
      break;
    case bkRange: {
      // The dialog is offered 1 to the element count, so 250 elements start as 1 to 250. An empty
      // collection has no valid range and counts as cancelled.
      const unsigned count = static_cast<unsigned>(db.GetElementCount());
      unsigned first = 1, last = count;
      if (count == 0 || !InputIntRange(first, last, 1, count)) return false;
      parameters.firstElement = static_cast<std::int32_t>(first);
      parameters.lastElement = static_cast<std::int32_t>(last);
      break;
    }
    default: break;
  }
  return true;
}

}  // namespace

// Opens a browser of the kind, or fills the present one again when it already has that kind. The
// work has two stages with separate error reports: first the layout is saved and the kind's dialog
// asked, while the old browser is still untouched, so cancelling loses nothing; then the browser
// is replaced, filled, placed and shown. Null means no open collection, a cancelled dialog or a
// failure.
TBrowser* OpenBrowser(std::uint8_t kind, const TBrowserParameters& given) {
  TDatabase* db = Database();
  if (!db) return nullptr;
  // A copy, because RunBrowserDialog writes the chosen file or element range into it.
  TBrowserParameters parameters = given;
  try {
    // The windows as they stand before the first browser: closing the last browser gives
    // them back.
    if (!State().browser)
      if (TWindowLayouts* layouts = Layouts()) layouts->SaveLayout("Last used", false);
    if (QWidget* editor = TranslationEditor()) editor->hide();
    // The kind's dialog; its failure opens nothing.
    if (!RunBrowserDialog(*db, kind, parameters)) return nullptr;
  } catch (const std::exception& e) {
    ReportException("Error processing browser dialog", &e);
    return nullptr;
  }
  try {
    TBrowser* browser = State().browser.data();
    // Lowered before the old browser closes: onClosed reads the flag and so passes wasOpen = false
    // to CloseBrowserLayout when one kind replaces another. It is raised again once the new
    // browser is shown, and until then the resized callback ignores the size changes made by
    // placing and layout.
    State().browserOpen = false;
    if (browser && browser->Kind() != kind) {
      browser->close();
      // The old object may outlive close(), so this local pointer, not the one in State(), decides
      // that a new browser is made.
      browser = nullptr;
    }
    const bool fresh = browser == nullptr;
    if (!browser) {
      browser = new TBrowser(*db, Services(), nullptr);
      State().browser = browser;
      browser->onClosed = [] {
        // Closed to open a browser of another kind, the browser's layout stays: the next
        // browser applies it at once.
        const bool wasOpen = State().browserOpen;
        // Cleared before the layout is restored below, so that size changes during that work do
        // not reach FollowBrowserEdge. The old value is kept in wasOpen for CloseBrowserLayout.
        State().browserOpen = false;
        // Counts on being called during close(): State() still names the closing browser then, as
        // OpenBrowser stores the next one after close() has returned.
        TBrowser* closing = State().browser.data();
        // The next browser opens where this one was left.
        if (closing) SaveWindowPlacement(closing, "Browser");
        // A search dialog open over the browser goes with it.
        if (State().findDialog) State().findDialog->hide();
        if (State().simpleFind) State().simpleFind->hide();
        if (TWindowLayouts* layouts = Layouts()) {
          // The error ends here, so the workload step below still runs and no exception escapes
          // into Qt's event handling.
          try {
            CloseBrowserLayout(*layouts, wasOpen);
          } catch (const std::exception& e) {
            ReportException("Error restoring windows layout", &e);
          }
        }
        // The outstanding elements of days picked in the workload calendar: back to it,
        // over the windows the layout brought forward.
        if (closing && closing->Kind() == bkOutstanding)
          if (TWorkload* workload = TWorkload::Instance()) {
            workload->raise();
            workload->activateWindow();
          }
      };
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    browser->Fill(kind, parameters);
    SaveLastBrowserFiles(browser->Grid());
    QApplication::restoreOverrideCursor();
    // A new browser takes the place the last one was left at; the first one ever opens at
    // the browser's own default place, near the screen's top left corner.
    if (fresh) RestoreWindowPlacement(browser, "Browser", true, true);
    // The browser's own window layout, "Browser", when the user saved one.
    if (auto* main = dynamic_cast<TProgramMainForm*>(State().main); main && main->Frame()) {
      // A layout that fails is reported by itself; the browser is still shown, and the outer
      // handler does not turn the opening into a failure.
      try {
        main->Frame()->Layouts().RestoreLayout("Browser");
      } catch (const std::exception& e) {
        ReportException("Error applying browser layout", &e);
      }
    }
    browser->show();
    // Comes after the placement and the layout, either of which may have put the window outside
    // the present screen. The focus goes to the table at the end, so the keys work in the list at
    // once.
    KeepOnScreen(browser);
    browser->raise();
    browser->activateWindow();
    browser->Table()->setFocus();
    State().browserOpen = true;
    return browser;
  } catch (const std::exception& e) {
    ReportException("Cannot open the browser", &e);
    return nullptr;
  }
}

// An empty file name is allowed: RunBrowserDialog then asks the user for the subset file.
TBrowser* OpenSubsetBrowser(const std::string& file) {
  TBrowserParameters parameters = State().defaults;
  parameters.subsetFile = file;
  return OpenBrowser(bkSubset, parameters);
}

void CloseBrowsers() {
  try {
    if (State().browser) State().browser->close();
    // Closing a browser hides these dialogs through onClosed; hiding them here covers a search
    // dialog that is open without a browser.
    if (State().findDialog) State().findDialog->hide();
    if (State().simpleFind) State().simpleFind->hide();
  } catch (const std::exception& e) {
    ReportException("Error closing browsers", &e);
  }
}

// Unlike CloseSearchDialog, this hides the plain find dialog without passing its text and options
// to SearchState(). The result tells whether there was a visible one.
bool CloseTitleSearchDialog() {
  if (!State().simpleFind || !State().simpleFind->isVisible()) return false;
  State().simpleFind->hide();
  return true;
}

void RefreshBrowsers() {
  try {
    if (State().browser) State().browser->RefreshBrowser(0);
  } catch (const std::exception& e) {
    ReportBug(std::string("Error refreshing browsers\r\n") + e.what());
  }
}

// Runs the search that SearchState() describes; both dialogs' repeatSearch callbacks lead here,
// with the kind that OpenSearchDialog stored. Element, text and branch searches scan the
// collection and show a new result, while the browser, contents and registry kinds are passed to
// their window and do nothing if it is gone. A kind without a case is ignored.
void RepeatSearch() {
  if (AccessMode() == amRead) {
    MessageBoxes().MsgDialogInformation("Cannot search in Read-Only mode");
    return;
  }
  TDatabase* db = Database();
  if (!db) return;
  switch (SearchState().searchKind) {
    case skElements:
      QApplication::setOverrideCursor(Qt::WaitCursor);
      if (RunTextSearch(*db)) {
        QApplication::restoreOverrideCursor();
        ShowUsersResult();
      } else {
        QApplication::restoreOverrideCursor();
      }
      break;
    case skBrowserFind:
      if (TBrowser* browser = CurrentBrowser()) browser->Find();
      break;
    case skBrowserFindAll:
      if (TBrowser* browser = CurrentBrowser()) browser->FindAll();
      break;
    case skContents:
      if (TContents* contents = ContentsWindowOfMain()) {
        contents->RestoreToFront(false);
        contents->FindNextClick();
      }
      break;
    case skTexts:
      // Find texts: the text registry's window on the subset of the members found.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      if (RunTextSearch(*db)) {
        QApplication::restoreOverrideCursor();
        OpenRegistryWindow(rkText, FoundTextsSubset());
      } else {
        QApplication::restoreOverrideCursor();
      }
      break;
    case skRegistryAll:
    case skRegistryFirst:
      // The window that OpenRegistrySearchDialog remembered; once deleted it reads as null and
      // nothing runs. The kind is passed along because the same call serves both registry
      // searches.
      if (TRegistryForm* registry = State().searchRegistry) {
        registry->raise();
        registry->activateWindow();
        registry->ExecuteFindAll(SearchState().searchKind);
      }
      break;
    case skBranch:
      QApplication::setOverrideCursor(Qt::WaitCursor);
      if (SearchInBranch(*db, SearchState().branch)) {
        QApplication::restoreOverrideCursor();
        ShowUsersResult();
      } else {
        QApplication::restoreOverrideCursor();
      }
      break;
    default: break;
  }
}

namespace {

// Looks the button up by its object name. A dialog without that button counts as unchecked, so a
// missing "Up" gives a downward search in CloseSearchDialog.
bool Checked(QWidget* dialog, const char* name) {
  auto* box = dialog->findChild<QAbstractButton*>(name);
  return box && box->isChecked();
}

}  // namespace

// The dialog hands what it holds to the search state as it closes: the next dialog opens
// with the same text and options.
bool CloseSearchDialog() {
  try {
    // OpenSearchDialog closes one dialog before it opens another, so the first visible one settles
    // the matter. Hiding keeps the dialog and its fields, which is why they can still be read
    // after hide().
    if (TFindDlg* dialog = State().findDialog; dialog && dialog->isVisible()) {
      dialog->hide();
      SearchState().searchText = WideToUtf8(dialog->FindText()->text().toStdU16String()).substr(0, kMaxSearchText);
      FinishFindDialogValues(dialog->MatchCase()->isChecked(), dialog->MatchWords()->isChecked());
      return true;
    }
    if (TSimpleFindDialog* dialog = State().simpleFind; dialog && dialog->isVisible()) {
      dialog->hide();
      TakeSimpleFindValues(dialog->FindText()->text().toStdU16String(), Checked(dialog, "MatchCase"),
                           Checked(dialog, "MatchWords"));
      SearchState().searchDown = !Checked(dialog, "Up");
      return true;
    }
  } catch (const std::exception& e) {
    ReportException("Error closing the search dialog box", &e);
  }
  return false;
}

bool SearchDialogShown() {
  const TFindDlg* full = State().findDialog;
  const TSimpleFindDialog* simple = State().simpleFind;
  return (full && full->isVisible()) || (simple && simple->isVisible());
}

void OpenSearchDialog(std::uint8_t kind) {
  TDatabase* db = Database();
  if (!db) return;
  CloseSearchDialog();
  // One search dialog at a time: the element window's text search closes too.
  if (const auto& closeTextSearch = TextCommandWindows().closeSearchDialog) closeTextSearch();
  // Set before the dialog opens, because its repeatSearch callback looks here to learn what to
  // search. It also has to follow the closing above, which writes the old dialog's values into the
  // same state.
  SearchState().searchKind = kind;
  SearchState().registryKind = 1;
  if (kind == skElements && AccessMode() == amRead) {
    MessageBoxes().MsgDialogInformation("Cannot search in Read-Only mode");
    return;
  }
  // A translated interface searches elements with the plain find dialog: the element
  // search dialog has no translation.
  const bool translated = State().main && State().main->UsesTranslatedInterface();
  if (kind == skElements && !translated) {
    // Built on first need and then reused, as closing merely hides it. The test also builds a new
    // one if the old was deleted.
    if (!State().findDialog) {
      State().findDialog = new TFindDlg(*db, State().main);
      State().findDialog->repeatSearch = [] { RepeatSearch(); };
      State().findDialog->openAddress = [](const std::string& url) { Desktop().OpenAddress(url); };
    }
    State().findDialog->Open();
    return;
  }
  if (!State().simpleFind) {
    State().simpleFind = new TSimpleFindDialog(State().main);
    State().simpleFind->repeatSearch = [] { RepeatSearch(); };
  }
  // The direction means nothing where every match is collected or the search runs over
  // the whole collection.
  const bool withDirection = kind != skRegistryFirst && kind != skTexts && kind != skElements &&
                             kind != skBrowserFindAll && kind != skBranch && kind != skTasklist;
  // For example, skBrowserFind and skContents offer the direction, while skTexts and skBranch do
  // not.
  State().simpleFind->Open(withDirection);
}

void OpenRegistrySearchDialog(TRegistryForm* form, std::uint8_t kind) {
  if (!form) return;
  // Remembered before the dialog opens, so that a search started from it finds its registry
  // window.
  State().searchRegistry = form;
  OpenSearchDialog(kind);
  // Has to come after OpenSearchDialog, which sets registryKind to 1 and would overwrite the
  // window's own kind.
  SearchState().registryKind = form->Kind();
  // Beside the registry window's member list.
  if (State().simpleFind && State().simpleFind->isVisible()) State().simpleFind->move(form->SearchDialogPlace());
}

// Keeps the main window first, since the callbacks installed after it find everything through
// State(). The main window must stay alive until RemoveBrowserWindows has run.
void InstallBrowserWindows(TQVMain& main) {
  State().main = &main;
  // The web search's own collection tool: the open collection's elements that hold the
  // text (UTF-8), in a browser, as Find selection shows them.
  InstallCollectionSearch([](const std::string& text) {
    if (!Database()) return;
    if (AccessMode() == amRead) {
      MessageBoxes().MsgDialogInformation("Cannot search in Read-Only mode");
      return;
    }
    const TSearchState& s = SearchState();
    // Converted because the search values are taken as UTF-16, the form in which the dialogs and
    // the element window's selection supply them.
    TakeSimpleFindValues(Utf8ToWide(text), s.caseSensitive, s.matchWords);
    SearchState().searchKind = skElements;
    SearchElements();
  });
  using C = TMenuCommand;
  TCommandRegistry& commands = main.Commands();
  // The stored command captures the kind by value and not the local registry reference, so it
  // remains valid after this function returns.
  auto kindCommand = [&commands](C command, std::uint8_t kind) {
    commands.SetCommand(command, [kind] { OpenKind(kind); });
  };
  kindCommand(C::ViewAll, bkElements);
  kindCommand(C::ViewOutstanding, bkOutstanding);
  kindCommand(C::ViewPriorityQueue, bkPriority);
  kindCommand(C::ViewMemorized, bkMemorized);
  kindCommand(C::ViewPending, bkPending);
  kindCommand(C::ViewDismissed, bkDismissed);
  kindCommand(C::ViewTopics, bkTopics);
  kindCommand(C::ViewItems, bkItems);
  kindCommand(C::ViewTasks, bkTasks);
  kindCommand(C::ViewFilter, bkFiltered);
  kindCommand(C::ViewLeeches, bkLeeches);
  kindCommand(C::ViewSemiLeeches, bkSemiLeeches);
  kindCommand(C::ViewDrill, bkDrill);
  kindCommand(C::ViewRange, bkRange);
  kindCommand(C::ViewHistory, bkHistory);
  // The captured name points to a string literal, which lives as long as the program. The path is
  // built when the command runs, because the subsets folder belongs to the collection open at that
  // time.
  auto fileCommand = [&commands](C command, const char* name) {
    commands.SetCommand(command, [name] {
      const std::string file = SubsetFile(name);
      // An empty path has to stop here: OpenSubsetBrowser would take it as a request to let the
      // user choose a file.
      if (!file.empty()) OpenSubsetBrowser(file);
    });
  };
  fileCommand(C::ViewLastBrowser, "last_browser.sub");
  fileCommand(C::ViewSearchResults, "searched.sub");
  fileCommand(C::RecentLearned, "learn.sub");
  fileCommand(C::RecentReviewed, "review.sub");
  fileCommand(C::RecentToPostpone, "postponing.sub");
  fileCommand(C::RecentPostponed, "postponed.sub");
  fileCommand(C::RecentAdvanced, "advance.sub");
  fileCommand(C::RecentPrevious, "prev_browser.sub");
  // The empty name is deliberate and brings up the choice of a subset file.
  commands.SetCommand(C::ViewSubset, [] { OpenSubsetBrowser(""); });
  commands.SetCommand(C::ViewBranch, [] {
    if (TDatabase* db = Database()) ViewBranch(*db, false);
  });
  commands.SetCommand(C::FindElements, [] { OpenSearchDialog(skElements); });
  commands.SetCommand(C::FindTexts, [] {
    // An open text registry window is closed before the search; RepeatSearch opens the registry
    // window on the texts found.
    if (TRegistryForm* texts = RegistryWindow(rkText)) texts->close();
    OpenSearchDialog(skTexts);
  });
  commands.SetCommand(C::FindSelection, [] { FindSelectedText(); });
  commands.SetCommand(C::FindUnicode, [] { FindUnicode(); });
  commands.SetCommand(C::BrowserMenuPopup, [] {
    try {
      if (TBrowser* browser = CurrentBrowser()) {
        browser->raise();
        browser->activateWindow();
        // The menu is found by its object name and opens 20 pixels to the right of and 40 below
        // the top left corner of the browser's client area.
        if (auto* menu = browser->findChild<QMenu*>("PopupMenu1")) menu->popup(browser->mapToGlobal(QPoint(20, 40)));
      }
    } catch (const std::exception& e) {
      ReportException("Error activating browser", &e);
    }
  });
  main.closeBrowserWindows = [] { CloseBrowsers(); };
  main.browserWindowOpen = [] { return CurrentBrowser() != nullptr; };
}

// The order matters. The browser closes while State() still holds the main window, so onClosed can
// save its place and restore the layout; then the windows are deleted and the main window's two
// hooks cleared. The state is reset last, after which Database() gives null to menu commands that
// are still registered.
void RemoveBrowserWindows() {
  CloseBrowsers();
  // The test is needed after the close above: a window that is already deleted reads as null and
  // is not deleted twice.
  if (State().browser) delete State().browser.data();
  if (State().findDialog) delete State().findDialog.data();
  if (State().simpleFind) delete State().simpleFind.data();
  if (State().main) {
    State().main->closeBrowserWindows = nullptr;
    State().main->browserWindowOpen = nullptr;
  }
  State() = TBrowserWindows{};
}

}  // namespace qv
