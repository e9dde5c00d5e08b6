// The program's start-up and its three ends: the ordinary close of the main window, the
// quit without saving and (in the windows) the end of the user's session.
#include <cstdlib>
#include <exception>

#include "collection/database.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/program_registration.h"
#include "foundation/reporting.h"
#include "foundation/start_times.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "platform/program_folder.h"
#include "shell/program_shell.h"
#include "shell/recent_list.h"

namespace qv {

void TShellWindows::RegisterFileAssociation() {
  // The start arranged when the last desktop session ended has happened: once only.
  CancelStartAtNextLogon();
  RegisterAsDefaultProgram();
}
void TShellWindows::Halt() { std::exit(0); }

TCommandLineKind ClassifyCommandLine(const std::string& argument) {
  if (argument.empty()) return TCommandLineKind::None;
  const std::string upper = UpperCase(argument);
  for (const char* scheme : {"HTTP://", "HTTPS://", "FILE://"})
    if (upper.find(scheme) != std::string::npos) return TCommandLineKind::Address;
  return TCommandLineKind::Collection;
}

TProgramShell::TProgramShell(TShellWindows* windows)
    : defaultWindows_(windows ? nullptr : std::make_unique<TShellWindows>()),
      windows_(windows ? windows : defaultWindows_.get()),
      db_(std::make_unique<TDatabase>()) {}

TProgramShell::~TProgramShell() = default;

void TProgramShell::Create(const TScreenMetrics& screen) {
  quittingWithoutSaving_ = false;
  Settings().interfaceLanguage = "None";
  windows_->OpenLayouts();
  OpenSettingsFile(screen);
  // The choice dialogs remember their position in the settings.
  BindChoicePosition(&Settings().choiceX, &Settings().choiceY);
}

// The first collection of the recent list other than `skipped`; "" when there is none.
std::string TProgramShell::FirstRecentOtherThan(const std::string& skipped) {
  for (const std::string& entry : ReadPickList())
    if (!SameCollectionPath(entry, skipped)) return entry;
  return "";
}

std::string TProgramShell::ReportPreviousTermination() {
  std::string collection, message;
  if (!ReadTermination(collection, message)) return "";
  // The collection of the fatal error is not opened again by itself: the next one is.
  const std::string next = FirstRecentOtherThan(collection);
  ReportDataLossRisk(std::string("There were problems with terminating the most recent session") + "\r\n" + "\r\n" +
                     "Collection: " + (collection.empty() ? "Unknown" : collection) + "\r\n" +
                     "Next collection to open: " + next + "\r\n" +
                     "Error: " + (message.empty() ? "Not recorded" : message));
  return collection;
}

bool TProgramShell::OpenAgainAfterFatalEnd(const std::string& collection) {
  // With another collection to go to, the start goes there; the user opens this one again
  // from the recent list. Without one, the start would replace the user's collection by
  // the default one (or, when it is the default one, open none): the user decides.
  if (collection.empty() || !FirstRecentOtherThan(collection).empty()) return false;
  std::string found = collection;
  if (!db_->GuessCollectionPath(found)) return false;
  return AskYesNoCancelDefaultNo(std::string("Open the collection again?") + "\r\n" + "Collection: " + collection +
                                 "\r\n" + "The same error may happen again") == idYes;
}

void TProgramShell::StartUp(const std::vector<std::string>& arguments) {
  try {
    startingUp_ = true;
    windows_->RegisterFileAssociation();
    MarkStartTime("file association registered");
    const std::string failed = ReportPreviousTermination();
    const std::string argument = arguments.empty() ? std::string() : arguments.front();
    switch (ClassifyCommandLine(argument)) {
      case TCommandLineKind::Address: {
        // An address is handed to the desktop as the user gave it, without a question;
        // the program has nothing else to do and leaves without touching a collection or
        // the settings.
        const int code = Desktop().OpenAddress(argument);
        if (code <= 32) ReportShellError(static_cast<unsigned char>(code), argument);
        QuitWithoutSaving();
        return;
      }
      case TCommandLineKind::Collection: {
        // The path keeps its letter case: collection names on this system depend on it.
        std::string path = argument;
        SwitchCollection(path, true);
        break;
      }
      case TCommandLineKind::None:
        if (OpenAgainAfterFatalEnd(failed)) {
          std::string path = failed;
          SwitchCollection(path, true);
        } else {
          OpenMostRecentCollection(failed);
        }
        break;
    }
    if (quittingWithoutSaving_) return;
    if (Settings().showTips) windows_->PostShowTip();
    windows_->StartTimer();
    windows_->HideToolbarDock();
  } catch (const std::exception& e) {
    ReportException("Error entering Quelvaron", &e);
  } catch (...) {
    ReportException("Error entering Quelvaron");
  }
}

void TProgramShell::TakeCommandLine(const std::vector<std::string>& arguments) {
  const std::string argument = arguments.empty() ? std::string() : arguments.front();
  try {
    switch (ClassifyCommandLine(argument)) {
      case TCommandLineKind::Address: ShellOpen(argument); break;
      case TCommandLineKind::Collection: {
        std::string path = argument;
        SwitchCollection(path, true);
        break;
      }
      case TCommandLineKind::None: break;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot open collection\r\n" + argument, &e);
  }
}

bool TProgramShell::CloseQuery() {
  if (windows_->OptionsDialogOpen()) {
    windows_->CloseOptionsDialog();
    return false;
  }
  if (windows_->PlanWindowOpen() && !windows_->ClosePlanWindow()) return false;
  try {
    windows_->CommitPendingRepetition();
    // A grade whose write failed just now is said before the program ends: the report the
    // failure queued would never run, and the user would not learn the grade is not kept.
    db_->SayWriteFailure();
    windows_->StopAlarmTimer();
    CloseCurrentCollection();
    // So is a write of the close itself that failed (a full disk): said now, it also lets
    // the reports of the settings written at the end show.
    db_->SayWriteFailure();
    windows_->LockDeactivation();
    try {
      windows_->HintsOff();
    } catch (...) {
      ReportError("Error releasing hint window handle");
    }
  } catch (const std::exception& e) {
    ReportException("Error closing Quelvaron", &e);
  } catch (...) {
    ReportException("Error closing Quelvaron");
  }
  return true;
}

void TProgramShell::Close() {
  RunReportedStep("Error closing Quelvaron", [&] { windows_->FreeElementWindow(false); });
}

void TProgramShell::Destroy() {
  if (quittingWithoutSaving_) return;
  try {
    windows_->CloseLayouts();
    WriteSettings();  // nothing when the settings file is read-only
    db_.reset();
  } catch (...) {
    ReportError("Error destroying the main window");
  }
}

void TProgramShell::QuitWithoutSaving() {
  // Each step is tried whatever happened before: the program ends in any case.
  try {
    windows_->HintsOff();
  } catch (...) {
  }
  quittingWithoutSaving_ = true;
  try {
    windows_->LockDeactivation();
    windows_->FreeElementWindow(true);
    windows_->FreeMainWindow();
  } catch (...) {
  }
  windows_->Halt();
}

}  // namespace qv
