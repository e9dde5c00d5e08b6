// The rules of the "Postpone Repetitions" dialog: the texts its fields show for a
// settings record, reading them back (clamped to their ranges; a text that is not a
// number keeps the field), the captions that follow Dilute, and its commands (Save,
// Default, Delete, List, Postpone, Simulate). The window (forms/postpone_dlg.h) shows
// and edits the fields.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scheduling/postpone.h"

namespace qv {

class TDatabase;

// The texts of the editable fields, in the dialog's order.
struct TPostponeFields {
  std::string range;  // PriorityLimit
  std::string itemDelay, topicDelay;  // factors, "0.##"
  std::string itemDelayPercent, topicDelayPercent;  // labels: delay + "%"
  std::string itemMax, topicMax, itemMin, topicMin;
  std::string itemSkipInterval, topicSkipInterval;
  std::string itemSkipFI, topicSkipAF;
  std::string itemSkipPostpone, topicSkipPostpone;
  std::string itemPriority, topicPriority;
  bool skipItems = false, skipTopics = false;
  bool itemModifyByFI = false, topicModifyByAF = false;
  bool dilute = false;
  int subBranchUse = 1;
  bool firstMethod = true;  // "Skip the following number of top priority elements"
};

// The fields for the record (SkipTopics clears SkipItems first).
TPostponeFields PostponeFieldsOf(TPostponeData& data);
// Reads the fields into the record.
void ReadPostponeFields(const TPostponeFields& fields, TPostponeData& data);
// The window caption, the Postpone button's caption and hint, as Dilute says.
std::string PostponeDialogCaption(const TPostponeData& data);
std::string PostponeButtonCaption(const TPostponeData& data);
std::string PostponeButtonHint(const TPostponeData& data);
// The branch scope's text: "Global scope", the branch title or "Current browser".
std::string PostponeBranchScopeText(TDatabase& db, const TPostponeData& data);

// "Settings found for branches:" and the list, or "No settings defined".
std::string PostponeBranchListText(TDatabase& db);

// Postpone (simulate false) or Simulate: the confirmations (none for a simulation), the
// settings stored as "Last used", a pending grade committed, the run. True when it ran,
// or was given up at a failed write (nothing more is run then).
bool RunPostponeCommand(TDatabase& db, TPostponeData& data, bool simulate);

// What opens the dialog on a prepared record (installed by the windows).
using TPostponeDialog = std::function<void(TDatabase& db, const TPostponeData& data)>;
void InstallPostponeDialog(TPostponeDialog dialog);
// Opens the dialog when one is installed.
void ShowPostponeDialog(TDatabase& db, const TPostponeData& data);

// The main window's commands: the root's "Default" settings on all outstanding
// repetitions, method by parameters, no dilution; kind 1 topics (items skipped), 2 items
// (topics skipped), 3 all elements.
TPostponeData MenuPostponeData(TDatabase& db, int kind);
// A branch's postponing (the contents and element windows): the branch's "Default"
// settings over the collection defaults, scope branch, Dilute as the command says.
TPostponeData BranchPostponeData(TDatabase& db, std::int32_t branch, bool dilute);

}  // namespace qv
