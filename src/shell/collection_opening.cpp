// Opening and closing collections around the one collection object: the password, the
// recent list, the fall-back to the next recent collection, the first element shown
// after an open and the warning about a collection not used for long.
#include <algorithm>
#include <exception>
#include <utility>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/open_password.h"
#include "collection/repair.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/start_times.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "shell/session_end.h"
#include "shell/collection_password.h"
#include "shell/program_shell.h"
#include "shell/recent_list.h"
#include "collection/damage_checks.h"

namespace qv {

namespace {

// The path in the form paths are compared in: upper case, without ".KNO".
std::string ComparablePath(const std::string& path) {
  std::string upper = UpperCase(path);
  if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".KNO") == 0) upper.resize(upper.size() - 4);
  return upper;
}

bool SamePath(const std::string& a, const std::string& b) { return ComparablePath(a) == ComparablePath(b); }

}  // namespace

bool SameCollectionPath(const std::string& a, const std::string& b) { return !a.empty() && SamePath(a, b); }

std::string NonameCollectionPath() { return ProgramFolder() + "/systems/Noname.Kno"; }
std::string DefaultCollectionPath() { return ProgramFolder() + "/systems/" + kDefaultCollectionName + ".Kno"; }

bool IsDefaultCollection(const std::string& path) {
  return path.empty() || SamePath(path, kDefaultCollectionName) || SamePath(path, DefaultCollectionPath()) ||
         SamePath(path, NonameCollectionPath());
}

std::string DateWarningHeadline(TDateTime now, TDateTime lastUse, const std::string& collectionName) {
  if (LongBreakSinceLastUse(now, lastUse))
    return "Warning! This collection has not been used for " + IntToStr(DaysSinceLastUse(now, lastUse)) + " days!" +
           "\r\n" + "Collection name: " + collectionName;
  if (now < lastUse - 0.5) return "Warning! Date changed in the system!";
  return "";
}

// ---- Opening ---------------------------------------------------------------------------------

TProgramShell::TOpenOutcome TProgramShell::OpenOnce(std::string& path, bool verify) {
  const std::string requested = path;
  try {
    if (db_->CollectionOpen()) {
      if (SamePath(path, db_->KnoPath())) return TOpenOutcome::AlreadyOpen;
      CloseCurrentCollection();
    }
    // Only the default collection is made without a question, and only at start-up; any
    // other collection missing at start-up is reported, never made where a stale recent
    // entry or a mistyped argument points.
    const bool silent = startingUp_ && IsDefaultCollection(path);
    std::string found = path.empty() ? std::string(kDefaultCollectionName) : path;
    // The collection leaves the recent list before the attempt and comes back at its head
    // only once it is open, so that an open that ends the program (a fatal error and
    // Abort) is not made again by itself at the next start. The crash record names it for
    // the same reason.
    if (!path.empty()) RemoveFromPickList(path);
    SettingsFile().WriteString("Termination", "Collection", path.empty() ? DefaultCollectionPath() : path);
    if (startingUp_ && !silent && !db_->ConfirmCollectionPath(found)) {
      ReportError("Collection " + found + " does not exist");
    } else {
      db_->SetSilentCreate(silent);
      TOpenPasswordCheck previous = InstallOpenPasswordCheck([this](TDatabase&) { return CollectionPasswordOk(); });
      MarkStartTime("collection opening");
      db_->OpenCollection(path, verify);
      MarkStartTime("collection open");
      InstallOpenPasswordCheck(std::move(previous));
      db_->SetSilentCreate(false);
      // The user refused the upgrade of an older format: the program ends unsaved.
      if (db_->UpgradeRefused()) {
        QuitWithoutSaving();
        return TOpenOutcome::Failed;
      }
    }
    if (db_->CollectionOpen()) {
      startingUp_ = false;
      ++openCount_;
      // The open collection heads the recent list on disk from now on: a program that is
      // killed, or a machine that loses power, starts the next time with this collection,
      // not with the one used before it.
      SetPickListOpenCollection(db_->KnoPath());
      AddToPickList(db_->KnoPath());
      windows_->RefreshContents();
      windows_->SetBrowserRange(1, db_->GetElementCount());
      windows_->RefreshAccessMode();
      MarkStartTime("windows refreshed");
      // With the date warning still to be answered, the after-open waits for a Yes:
      // nothing (auto-postpone least of all) may change a collection the user is about
      // to leave unsaved.
      if (dateQuestionPending_)
        openedAfterDateQuestion_ = true;
      else
        windows_->PostCollectionOpened();
      // The record of the collection open at the time of a fatal error; written whether or
      // not the settings file is read-only.
      if (!SettingsFile().WriteString("Termination", "Collection", path))
        ReportException("Error opening a new collection " + path, SettingsFile().LastError());
      return TOpenOutcome::Opened;
    }

    if (IsDefaultCollection(requested) || IsDefaultCollection(path)) {
      const std::string shown = path.empty() ? std::string(kDefaultCollectionName) : path;
      if (AskYesNoCancel(std::string("Cannot open default collection") + "\r\n" + "Collection: " + shown + "\r\n" +
                         "Quit Quelvaron?") == idYes) {
        QuitWithoutSaving();
        return TOpenOutcome::Failed;
      }
    }
    RemoveFromPickList(path);
    if (!SamePath(requested, path) && !requested.empty()) RemoveFromPickList(requested);
  } catch (const std::exception& e) {
    ReportException("Error opening a new collection " + path, &e);
  } catch (...) {
    ReportException("Error opening a new collection " + path);
  }
  return db_->CollectionOpen() ? TOpenOutcome::Opened : TOpenOutcome::Failed;
}

bool TProgramShell::SwitchCollection(std::string& path, bool verify) {
  const TOpenOutcome outcome = OpenOnce(path, verify);
  if (outcome == TOpenOutcome::AlreadyOpen) return false;
  if (outcome == TOpenOutcome::Failed && !quittingWithoutSaving_ && !SessionEndRequested())
    OpenMostRecentCollection();
  return true;
}

void TProgramShell::OpenMostRecentCollection(const std::string& avoided) {
  // The recent list is walked from the newest entry; each failed entry leaves the list,
  // and is never tried twice even when the list cannot change (a read-only settings
  // file). With no entry left, the default collection is tried once: when it fails too,
  // the user has already been asked whether to quit, and the attempts end.
  std::vector<std::string> tried;
  bool defaultTried = false;
  if (!avoided.empty()) {
    tried.push_back(avoided);
    defaultTried = IsDefaultCollection(avoided);
  }
  while (!quittingWithoutSaving_ && !SessionEndRequested() && !db_->CollectionOpen()) {
    std::string candidate;
    for (const std::string& entry : ReadPickList()) {
      const bool seen = std::any_of(tried.begin(), tried.end(), [&](const std::string& t) { return SamePath(t, entry); });
      if (!seen) {
        candidate = entry;
        break;
      }
    }
    if (candidate.empty()) {
      if (defaultTried) break;
      defaultTried = true;
    } else {
      tried.push_back(candidate);
      // The default collection met in the list was offered to quit already.
      if (IsDefaultCollection(candidate)) defaultTried = true;
    }
    std::string path = candidate;
    const TOpenOutcome outcome = OpenOnce(path, true);
    if (outcome == TOpenOutcome::AlreadyOpen) break;
    if (!path.empty()) tried.push_back(path);
  }
}

bool TProgramShell::CollectionPasswordOk() {
  try {
    return AskPassword("Enter collection password:", CollectionPassword(*db_)) == 1;
  } catch (const std::exception& e) {
    ReportException("Error verifying collection password", &e);
  }
  return false;
}

// ---- Closing ---------------------------------------------------------------------------------

void TProgramShell::CloseCurrentCollection() {
  if (!db_->CollectionOpen()) return;
  const std::string path = db_->CollectionPath();
  // A large collection shows how far its close has come: writing its queues back and
  // putting its files on the disk take a while.
  std::unique_ptr<TProgressBox> progress;
  if (db_->GetElementCount() >= kCloseProgressElements) {
    progress = std::make_unique<TProgressBox>();
    progress->Start("Closing " + path.substr(path.find_last_of('/') + 1), 3);
  }
  bool failed = false;
  try {
    const std::int32_t displayed = windows_->DisplayedElement();
    windows_->AddToHistory(displayed);
    windows_->SaveLayout("Last used");
    try {
      windows_->CloseChildWindows();
    } catch (...) {
      ReportError("Error closing child windows");
    }
    if (progress) progress->ShowDone(1);
    windows_->HideTranslationWindow();
    windows_->StoreAndReleaseElement();
    windows_->EmptyComponentClipboard();
    windows_->EmptyAncestors();
    windows_->EmptyContents();
  } catch (...) {
    failed = true;
  }
  if (progress) {
    progress->ShowText("Writing the collection to the disk");
    progress->ShowDone(2);
    progress->DispatchPaints();
  }
  db_->CloseCollection();
  if (progress) {
    progress->ShowDone(3);
    progress->Finish();
  }
  SetPickListOpenCollection("");
  AddToPickList(path);
  if (failed) ReportError("Error closing database " + path);
}

// ---- After an open ---------------------------------------------------------------------------

void TProgramShell::AfterCollectionOpened() {
  if (!db_->CollectionOpen()) return;
  try {
    // The user agreed at the open to have the damage it found repaired: the repair comes
    // before any element of the damaged collection is shown. The copy the question
    // promised is kept. The repair opens the collection again, and that open shows it.
    if (RepairAsked(*db_)) {
      RepairOptions().copyPromised = true;
      windows_->RunRepair();
      RepairOptions().copyPromised = false;
      if (!db_->CollectionOpen() || !RepairAsked(*db_)) return;
    }
    ShowPleaseWait("Loading element");
    windows_->SourceViewOff();
    windows_->FillCategoryAndTasklistBoxes();
    MarkStartTime("category and tasklist boxes filled");
    windows_->RefreshStatistics();
    MarkStartTime("statistics refreshed");
    db_->CheckFinalDrill();
    std::int32_t first = CollectionOptions().defaultElement;
    if (first == 0) first = windows_->TakeNewestHistoryElement();
    // An element the collection no longer has (a repair may have removed it) is not shown.
    if (first <= 0 || first > db_->GetElementCount() || db_->IsDeleted(first)) first = 1;
    windows_->ApplyDefaultLayout();
    MarkStartTime("layout applied");
    // The collection says whether the contents window follows the element shown.
    windows_->SetSynchButton(CollectionOptions().synchronizeContentsWithElement);
    windows_->GoToElement(first);
    MarkStartTime("first element shown");
    windows_->ShowElementData(first);
    MarkStartTime("element data shown");
    ShowPleaseWait("");
    ReportInterruptedRepair(db_->CollectionPath());
    if (db_->OldFormat()) {
      ReportUpgrade(std::string("To complete the upgrade you will be asked to execute collection repair") + "\r\n" +
                    "Do not uncheck options in \"Repair Options\"" + "\r\n" + "IMPORTANT!!! Ignore all error messages!");
      // Repeated while the collection still asks for it, but never after the user
      // declined a run: the program would otherwise ask for ever.
      while (db_->CollectionOpen() && db_->OldFormat())
        if (!windows_->RunRepair()) break;
    }
    windows_->StartAutoplay(windows_->DisplayedElement() ? windows_->DisplayedElement() : first);
    windows_->AutoPostponeAndSort();
    MarkStartTime("outstanding elements sorted");
    windows_->RestoreAlarm();
    MarkStartTime("collection shown");
  } catch (const std::exception& e) {
    ReportException("Error displaying the first element", &e);
  } catch (...) {
    ReportException("Error displaying the first element");
  }
}

void TProgramShell::RunAgreedRepair() {
  if (!db_->CollectionOpen() || !RepairAsked(*db_)) return;
  RepairOptions().copyPromised = true;
  windows_->RunRepair();
  RepairOptions().copyPromised = false;
}

void TProgramShell::ReopenAfterWriteFailure() {
  const TStoreWriteFailure& failure = StoreWriteFailure();
  if (failure.error == 0 || failure.said) return;
  if (db_->CollectionOpen()) {
    // What the windows would write goes nowhere: the collection is not written any more.
    std::string path = db_->KnoPath();
    CloseCurrentCollection();
    OpenOnce(path, false);
  }
  // The open put the files back; the collection stays read-only until it is opened anew.
  db_->SayWriteFailure();
  windows_->RefreshAccessMode();
}

// ---- The date warning ------------------------------------------------------------------------

void TProgramShell::CheckLastUseDate() {
  if (DateWarningHeadline(Now(), db_->KnoTime(), db_->CollectionName()).empty()) return;
  dateQuestionPending_ = true;
  windows_->PostDateWarning();
}

void TProgramShell::DateWarning() {
  // The question is on its way out: an open from now on posts its own after-open.
  dateQuestionPending_ = false;
  const bool openedWaits = std::exchange(openedAfterDateQuestion_, false);
  if (!windows_->UsesTranslatedInterface() && db_->CollectionOpen()) {
    const TDateTime now = Now();
    const TDateTime lastUse = db_->KnoTime();
    const std::string headline = DateWarningHeadline(now, lastUse, db_->CollectionName());
    if (!headline.empty()) {
      const std::string question = headline + "\r\n" + "Current date: " +
                                   FormatDateTime("ddd, mmm d, yyyy , tt", now) + "\r\n" + "Last used: " +
                                   FormatDateTime("ddd, mmm d, yyyy , tt", lastUse) + "\r\n" + "Continue?";
      if (AskYesNoCancel(question) != idYes) {
        QuitWithoutSaving();
        return;
      }
    }
  }
  if (openedWaits && db_->CollectionOpen()) windows_->PostCollectionOpened();
}

// ---- The File menu's recent collections ------------------------------------------------------

void TProgramShell::ChooseFromPickList(const std::string& caption) {
  std::string path = PickListPathFromCaption(caption);
  if (!CollectionHeaderExists(path)) {
    const std::string match = FirstFileMatching(path + "*");
    if (!match.empty() &&
        AskYesNoCancel(std::string("The selected collection does not exist") + "\r\n" +
                       "Do you want to use the nearest match?" + "\r\n" + "\r\n" + "Substituting: " + path + ".kno" +
                       "\r\n" + "\r\n" + "With: " + match) == idYes)
      path = match;
  }
  SwitchCollection(path, true);
}

}  // namespace qv
