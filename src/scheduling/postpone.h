// Postponing: delaying repetitions when the learner cannot keep up. One record,
// TPostponeData, says how much to delay and which elements to spare; it can be stored
// under a name for any branch in the collection's "postpone.ini", and the "Default"
// settings of branches apply to the elements inside them during a run. A run lengthens
// the intervals of the chosen elements (or only computes and reports, simulating); the
// collection's auto-postpone runs once a day after the collection opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/string_lists.h"

namespace qv {

class TDatabase;
class TQueue;

struct TPostponeData {
  std::int32_t BranchElement = 1;  // 1, the root: the whole collection
  std::uint8_t ScopeKind = 0;      // 0 all outstanding, 1 the branch, 2 the subset file
  bool ByPriority = true;          // spare the PriorityLimit top-priority elements
  bool PriorityPass = false;       // the run's second pass
  std::string ScopeFile;
  std::uint8_t SubBranchUse = 1;  // 0 respect, 1 ignore, 2 most conservative, 3 most liberal
  std::uint16_t PriorityLimit = 50;
  bool Dilute = false;  // every memorized element of the scope, outstanding or not
  bool SimulateOnly = false;
  std::uint16_t ItemDelay = 20;  // percent
  std::uint16_t TopicDelay = 50;
  std::uint16_t ItemMaxInterval = 50;
  std::uint16_t TopicMaxInterval = 100;
  std::uint16_t ItemMinInterval = 1;
  std::uint16_t TopicMinInterval = 3;
  bool SkipItems = false;
  bool SkipTopics = false;
  std::int32_t ItemSkipInterval = 500;
  std::int32_t TopicSkipInterval = 800;
  std::uint8_t ItemSkipFI = 5;
  double TopicSkipAF = 1.05;
  std::uint8_t ItemSkipPostpone = 200;
  std::uint8_t TopicSkipPostpone = 200;
  double ItemPriority = 1.0;
  double TopicPriority = 0.2;
  bool ItemModifyByFI = true;
  bool TopicModifyByAF = true;
};

// The program-wide default record (the auto-postpone loads the root's "Default" settings
// into it).
TPostponeData& PostponeDefaults();
// Copies the defaults into the record, keeping its branch, scope, method, file and Dilute
// (the marks of a run, the second pass and simulating, go back to false).
void RestorePostponeDefaults(TPostponeData& data);

// ---- postpone.ini ----------------------------------------------------------------------------

std::string PostponeIniPath(const TDatabase& db);
// The stored settings of the name for the branch, over the defaults; a value out of its
// field's range ends the reading with "Error loading postpone settings from postpone.ini".
void LoadPostponeData(TDatabase& db, TPostponeData& data, std::int32_t branch, const std::string& name);
// Stores the settings under the name for data.BranchElement (the branch list and the
// branch's name list kept sorted and without duplicates).
void SavePostponeData(TDatabase& db, const TPostponeData& data, const std::string& name);
// Removes the settings of the name of the branch; the branch's last name takes its entry
// in the branch list with it.
void DeletePostponeSettings(TDatabase& db, std::int32_t branch, const std::string& name);
// The entries of the "Branches" list, sorted and without duplicates.
void LoadPostponeBranchList(TDatabase& db, TStringList& list);
// The names stored for the branch.
std::vector<std::string> PostponeSettingsNames(TDatabase& db, std::int32_t branch);
// Deletes every entry of the branch ("0000012 (title)" or "12").
void RemoveBranchFromList(TStringList& list, std::int32_t branch);

// ---- Branch settings during a run ------------------------------------------------------------

// Fills the run's list with the "Default" settings of the branches inside, around or at
// the branch.
void LoadBranchPostponeData(TDatabase& db, std::int32_t branch);
// The run's list of branch settings.
std::vector<TPostponeData>& BranchPostponeList();
// Applies the branch settings concerning the element to the working copy, as its
// SubBranchUse says.
void AdjustPostponeData(TDatabase& db, std::int32_t element, TPostponeData& working);
void CopyPostponeParameters(const TPostponeData& source, TPostponeData& target, bool all);
void MergePostponeData(TPostponeData& target, const TPostponeData& source, bool conservative);

// ---- Runs ------------------------------------------------------------------------------------

struct TPostponeStatistics {
  std::int32_t postponed = 0;
  std::int32_t totalIncrease = 0;
  double delaySum = 0;
  std::uint16_t maxIntervalFound = 0;
  std::uint16_t maxIntervalQualified = 0;
  std::int32_t itemsSkipped = 0;
  std::int32_t topicsSkipped = 0;
  double itemBurdenAtStart = 0;
  double topicBurdenAtStart = 0;
};
TPostponeStatistics& PostponeStatistics();
void ResetPostponeStatistics(TDatabase& db);
std::string PostponeStatisticsReport(TDatabase& db, bool simulated);
// Shows the report; after a simulated run the counters are zeroed.
void ReportPostponeStatistics(TDatabase& db, bool simulated);

// Whether the element is postponed with the working settings, its delay factor, interval
// increase and current interval. Throws on an impossible record (a last repetition after
// today, values beyond 65535 days).
bool ComputePostpone(TDatabase& db, std::int32_t n, TPostponeData& working, double& factor, std::int32_t& increase,
                     std::int32_t& current);
// The second pass's increase for the type at priority p (percent).
std::int32_t PriorityIntervalIncrease(std::uint8_t type, const TPostponeData& data, double p);

// One run over the queue (sorted by priority first when ByPriority); writes
// subsets/postponed.sub and the queues. Failures: "Error running postpone". False when the
// run failed (an error, or a write of the collection that failed: the run is then undone).
bool RunPostpone(TDatabase& db, TQueue& queue, const TPostponeData& data);
// The branch root and its descendants; the subset file's elements. False as RunPostpone,
// and when the elements could not be collected.
bool PostponeBranchElements(TDatabase& db, std::int32_t branch, const TPostponeData& data);
bool PostponeSubsetFile(TDatabase& db, const std::string& file, const TPostponeData& data);
// The dialog's run: the scope's elements, then the report. A run that failed reports
// nothing as done: its failure is its one message.
void ExecutePostpone(TDatabase& db, const TPostponeData& data);

// The daily automatic postpone (unless `skipBreakCheck`, a break of more than 10 days
// warns and switches it off) and then the daily sort.
void AutoPostpone(TDatabase& db, bool skipBreakCheck);
void AutoPostponeAndSort(TDatabase& db, bool skipBreakCheck);

}  // namespace qv
