// The program's start-up and shut-down and the opening and closing of collections: the
// decisions the main window makes around the one collection object, with the windows
// reached through TShellWindows.
//
// Exactly one collection is open between start-up and shut-down. An open takes the
// collection off the recent list and a close puts it back at its head. A collection that
// cannot be opened leaves the recent list and the next one is tried; when none is left,
// the default collection is opened, created without a question only at start-up. When
// even that fails the user is asked whether to quit, and the attempts end there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collection/database.h"
#include "foundation/clock.h"
#include "foundation/settings.h"
#include "shell/shell_windows.h"

namespace qv {

class TDatabase;

// What the first command-line argument asks for.
enum class TCommandLineKind { None, Address, Collection };
// An argument holding "http://", "https://" or "file://" anywhere (in any case) is an
// address; any other non-empty argument is a collection path.
TCommandLineKind ClassifyCommandLine(const std::string& argument);

// The program folder's "systems" folder + "/Noname.Kno" and + "/ABC of Quelvaron 2006.Kno".
std::string NonameCollectionPath();
std::string DefaultCollectionPath();
// True for the default collection in any of its forms: an empty path, the bare default
// name, or either path above (letter case and the ".Kno" extension do not matter).
bool IsDefaultCollection(const std::string& path);
// Whether two collection paths name the same collection (letter case and ".Kno" aside);
// false for an empty one.
bool SameCollectionPath(const std::string& a, const std::string& b);

// The date warning's first line(s), "" when no warning is due: the clock went back more
// than half a day before the last use, or the collection was last used more than 10 days
// ago.
std::string DateWarningHeadline(TDateTime now, TDateTime lastUse, const std::string& collectionName);

class TProgramShell {
 public:
  // Creates the collection object. `windows` is not owned; nullptr gives the defaults
  // (nothing happens in any window).
  explicit TProgramShell(TShellWindows* windows = nullptr);
  ~TProgramShell();
  TProgramShell(const TProgramShell&) = delete;
  TProgramShell& operator=(const TProgramShell&) = delete;

  // ---- Start-up and shut-down (startup.cpp) -------------------------------------------------

  // The main window's creation: opens the layouts and opens the settings file (carrying over an old one) and reads it.
  void Create(const TScreenMetrics& screen = {});
  // Start-up: the file association, the report of a previous run that ended in a fatal
  // error, the command-line argument (an address is opened on the desktop and the program
  // quits; a collection path is opened) or else the most recent collection, the question
  // of the day, the timer and the hiding of the main window. "Error entering Quelvaron".
  void StartUp(const std::vector<std::string>& arguments);
  // The close query of the main window: false (the program stays) while the options
  // dialog is open (it is closed) or the plan window refuses to close; otherwise the
  // pending repetition is committed, the alarm stopped and the collection closed.
  bool CloseQuery();
  // The main window closes: the element window goes.
  void Close();
  // The main window goes: the layouts are closed, the settings written (unless read-only)
  // and the collection object freed. Nothing after QuitWithoutSaving.
  void Destroy();
  // Ends at once: no settings, no layouts, the collection not closed through the shell.
  void QuitWithoutSaving();
  bool QuittingWithoutSaving() const { return quittingWithoutSaving_; }

  // ---- Collections (collection_opening.cpp) --------------------------------------------------

  // Opens the collection at the path (the path may change to where it was found). False
  // only when the path names the collection already open. A failed open drops the path
  // from the recent list and opens the most recent collection instead.
  bool SwitchCollection(std::string& path, bool verify);
  // Closes the open collection, if any, and puts it at the head of the recent list. A
  // collection of kCloseProgressElements elements or more shows a progress box meanwhile.
  void CloseCurrentCollection();
  static constexpr std::int32_t kCloseProgressElements = 100000;
  // Opens the recent collections from the newest until one opens; with none left, the
  // default collection. The collection `avoided` (a start after a fatal error in it) is
  // not opened, whatever its place. Each failed open has said why; the collection that
  // opens after it is the answer.
  void OpenMostRecentCollection(const std::string& avoided = std::string());
  // The command line of a later start, handed to this program: an address goes to the
  // desktop, a collection path is opened as File > Open does; nothing else happens.
  void TakeCommandLine(const std::vector<std::string>& arguments);
  // Asks the open collection's password ("Enter collection password:"); true when it has
  // none, the one-time skip is set, or the right one was typed.
  bool CollectionPasswordOk();
  // What follows an open once the message loop runs: the first element shown, a pending
  // upgrade repair, autoplay, auto-postpone and sort, the alarm.
  void AfterCollectionOpened();
  // The repair the user agreed to when damage was met after the open, run once the command
  // that met it has ended; it keeps the copy the question promised.
  void RunAgreedRepair();
  // After a write to the collection's files failed, once the command under way has
  // returned: the collection is closed and opened again read-only (its windows with it),
  // and the failure said once.
  void ReopenAfterWriteFailure();
  // Called by the collection while it reads its header: posts the date warning when due.
  // Until that question is answered, nothing of the after-open runs (AfterCollectionOpened
  // is posted only after a Yes).
  void CheckLastUseDate();
  // The date warning: any answer but Yes quits without saving; Yes lets the after-open of
  // the collection follow.
  void DateWarning();
  // Opens the collection a File menu item stands for (offering the nearest match when
  // it no longer exists).
  void ChooseFromPickList(const std::string& caption);

  TDatabase& Database() { return *db_; }
  TShellWindows& Windows() { return *windows_; }
  bool HasDatabase() const { return db_ != nullptr; }
  // Set from StartUp until the first collection opened.
  bool StartingUp() const { return startingUp_; }
  // Counts the opens of collections: what was left to run after one open (the day's
  // auto-postpone) knows by it that the collection open now is not the one it was for.
  std::uint64_t OpenCount() const { return openCount_; }

 private:
  enum class TOpenOutcome { AlreadyOpen, Opened, Failed };
  // One attempt: steps 1 to 5.2 of an open; no fall-back.
  TOpenOutcome OpenOnce(std::string& path, bool verify);
  // Reports a previous run that ended in a fatal error; the collection it had open or
  // was opening then, "" when it ended normally.
  std::string ReportPreviousTermination();
  std::string FirstRecentOtherThan(const std::string& skipped);
  // After a fatal error in `collection` (ReportPreviousTermination): when no other known
  // collection would open in its place and it still exists, asks whether to open it again
  // (default No). True for Yes.
  bool OpenAgainAfterFatalEnd(const std::string& collection);

  std::unique_ptr<TShellWindows> defaultWindows_;
  TShellWindows* windows_;
  std::unique_ptr<TDatabase> db_;
  bool startingUp_ = false;
  bool quittingWithoutSaving_ = false;
  // The date warning is posted and not answered yet; an open meanwhile leaves its
  // after-open to the answer.
  std::uint64_t openCount_ = 0;
  bool dateQuestionPending_ = false;
  bool openedAfterDateQuestion_ = false;
};

}  // namespace qv
