// Commits of repetitions and changes of an element's learning state. The operations are
// members of TDatabase (database.h, section "Commits of repetitions"); this header holds
// what they ask of the windows, the program-wide bulk-update flag and the learning
// cycle's commit of one grade.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "collection/database.h"
#include "collection/records.h"
#include "foundation/store_journal.h"

namespace qv {

class TDatabase;
struct TItemOptimizationData;

// What the commits ask of the element window, the element data window, the contents
// window and the main window. Each default does nothing.
class TCommitServices {
 public:
  virtual ~TCommitServices() = default;
  // The element data window shows the outcome of grading an item; clears it.
  virtual void ShowItemRepetitionData(const TItemOptimizationData& data);
  virtual void ClearRepetitionData();
  // The element window ends learning (with `freeBranch` also branch learning's state),
  // changes its element mode, and tells which element it shows (0 none).
  virtual void StopLearning(bool freeBranch);
  virtual void SetElementMode(std::uint8_t mode);
  virtual std::int32_t DisplayedElement();
  // The element window saves what is being edited and shows its element again.
  virtual void RefreshElement();
  // The contents window's caption and the open browsers show the collection afresh.
  virtual void UpdateContentsCaption();
  virtual void RefreshBrowsers();
};

// Installs the services (not owned; nullptr restores the defaults); returns the previous.
TCommitServices* InstallCommitServices(TCommitServices* services);
TCommitServices& CommitServices();

// The program-wide bulk-update flag: while the whole collection is processed, element
// operations ask nothing and announce no per-element change. The installed database
// services may raise it too (TDatabaseServices::BulkUpdate).
bool BulkUpdateFlag();
void SetBulkUpdateFlag(bool on);

// "Pending", "Memorized", "Dismissed" or "Deleted".
std::string ElementStatusName(TElementStatus status);
// "Topic", "Item", "Task" or "Neutral".
std::string ElementTypeName(std::uint8_t type);

// The commit of a repetition as the learning cycle makes it, for the life of the object:
// one store operation, in which the records it changes wait in memory and are written
// together at its end, with its commit record (one sync of the journal, where records
// written one by one would each force their old bytes to the disk first).
class TRepetitionCommit {
 public:
  explicit TRepetitionCommit(TDatabase& db) : records_(db) {}

 private:
  // The cache outlives the operation: its writes are made at the operation's end.
  TRecordCache records_;
  TStoreOperation operation_;
};

// The learning cycle's commit of a grade: the repetition is computed and committed, and
// an item graded below 4 enters the final drill unless drills are skipped.
void CommitItemGrade(TDatabase& db, std::int32_t n, std::uint8_t grade);

// The outcome of grading item n as a fresh item: a memorized item is judged as it will
// stand once forgotten (Remember forgets it before memorizing it anew), nothing changed.
void ComputeFreshRepetitionResults(TDatabase& db, std::int32_t n, std::uint8_t grade, TItemOptimizationData& data);

// An item memorized today without a grade (added and memorized at once, or remembered:
// its first repetition recorded with the grade 4 assumed, the item put into the final
// drill) takes the first grade the user gives it that day, in the final drill, as the
// grade of its first repetition: the history record keeps the grade, and the A-Factor
// becomes the one memorizing with that grade gives in place of the one 4 gave. The
// interval of a first repetition does not depend on the grade and stays. True when the
// grade was taken; false, changing nothing, for any other element (an item whose first
// grade was given among them).
bool TakeFirstGrade(TDatabase& db, std::int32_t n, std::uint8_t grade);

// A seam for tests of failures part way through a commit: the probe is called after each
// step of an item commit ("history", "unschedule", "accept", "record", "schedule",
// "header") and may throw to fail the commit there. nullptr removes it.
using TCommitFaultProbe = std::function<void(const std::string& step)>;
void InstallCommitFaultProbe(TCommitFaultProbe probe);

}  // namespace qv
