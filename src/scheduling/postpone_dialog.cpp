/*
 * Converts a postpone settings record to editable texts and back, and carries out the command that
 * acts on it. PostponeFieldsOf gives the texts, and ReadPostponeFields puts edited ones back into
 * a record, bringing numbers into range on the way. RunPostponeCommand then asks, stores the
 * record as last used and hands it to ExecutePostpone. MenuPostponeData and BranchPostponeData
 * prepare records from stored settings, and ShowPostponeDialog passes a record to the one function
 * held by DialogPort.
 */
#include "scheduling/postpone_dialog.h"

#include <algorithm>
#include <cmath>

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"

namespace qv {

namespace {

std::string Int(double v) { return std::to_string(static_cast<long long>(v)); }

// A number within its range; nothing when the text is not a number.
std::optional<double> Clamped(const std::string& text, double low, double high) {
  const std::optional<double> v = NumberOf(text);
  if (!v) return std::nullopt;
  return std::clamp(*v, low, high);
}

// Clamps, then rounds to a whole number, a half going to the even neighbour: 2.5 gives 2. The cast
// is unchecked, so low and high must fit the type of the field, as 1 to 255 does for an 8-bit one.
template <typename T>
void ReadInt(const std::string& text, T& field, double low, double high) {
  if (const auto v = Clamped(text, low, high)) field = static_cast<T>(RoundHalfEven(*v));
}

TPostponeDialog& DialogPort() {
  static TPostponeDialog dialog;
  return dialog;
}

}  // namespace

TPostponeFields PostponeFieldsOf(TPostponeData& d) {
  // When both marks are set, topics win. The record itself is changed, not just the fields, which
  // is why it is taken by non-const reference.
  if (d.SkipTopics) d.SkipItems = false;
  TPostponeFields f;
  f.range = Int(d.PriorityLimit);
  f.itemDelayPercent = Int(d.ItemDelay) + "%";
  f.topicDelayPercent = Int(d.TopicDelay) + "%";
  // Delays are kept as percent and edited as factors: 20 gives 1 + 0.20, shown as 1.2.
  f.itemDelay = FormatFloat("0.##", 1 + d.ItemDelay / 100.0);
  f.topicDelay = FormatFloat("0.##", 1 + d.TopicDelay / 100.0);
  f.itemMax = Int(d.ItemMaxInterval);
  f.topicMax = Int(d.TopicMaxInterval);
  f.itemMin = Int(d.ItemMinInterval);
  f.topicMin = Int(d.TopicMinInterval);
  f.itemSkipInterval = Int(d.ItemSkipInterval);
  f.topicSkipInterval = Int(d.TopicSkipInterval);
  f.itemSkipFI = Int(d.ItemSkipFI);
  f.topicSkipAF = FormatFloat("0.###", d.TopicSkipAF);
  f.itemSkipPostpone = Int(d.ItemSkipPostpone);
  f.topicSkipPostpone = Int(d.TopicSkipPostpone);
  f.itemPriority = FormatFloat("0.##", d.ItemPriority);
  f.topicPriority = FormatFloat("0.##", d.TopicPriority);
  f.skipItems = d.SkipItems;
  f.skipTopics = d.SkipTopics;
  f.itemModifyByFI = d.ItemModifyByFI;
  f.topicModifyByAF = d.TopicModifyByAF;
  f.dilute = d.Dilute;
  f.subBranchUse = d.SubBranchUse;
  f.firstMethod = d.ByPriority;
  return f;
}

void ReadPostponeFields(const TPostponeFields& f, TPostponeData& d) {
  d.ByPriority = f.firstMethod;
  if (!d.ByPriority) {
    d.PriorityLimit = 50;
  } else {
    // Unlike the other numbers, an unreadable text gives 50 here rather than keeping the old
    // limit.
    const auto whole = WholeNumberOf(f.range);
    d.PriorityLimit = whole ? static_cast<std::uint16_t>(std::clamp<std::int32_t>(*whole, 1, 20000)) : 50;
  }
  // The percent labels are not read back, only the factors. 1.2 becomes 20 again, and the rounding
  // matters: in binary 1.2 - 1 falls just under 0.2, so a plain cast would give 19.
  if (const auto v = Clamped(f.itemDelay, 1.01, 5)) d.ItemDelay = static_cast<std::uint16_t>(RoundHalfEven((*v - 1) * 100));
  if (const auto v = Clamped(f.topicDelay, 1.01, 20))
    d.TopicDelay = static_cast<std::uint16_t>(RoundHalfEven((*v - 1) * 100));
  ReadInt(f.itemMax, d.ItemMaxInterval, 1, 300);
  ReadInt(f.topicMax, d.TopicMaxInterval, 1, 500);
  ReadInt(f.itemMin, d.ItemMinInterval, 1, 30);
  ReadInt(f.topicMin, d.TopicMinInterval, 1, 100);
  d.SkipItems = f.skipItems;
  d.SkipTopics = f.skipTopics;
  ReadInt(f.itemSkipInterval, d.ItemSkipInterval, 2, 4000);
  ReadInt(f.topicSkipInterval, d.TopicSkipInterval, 2, 4000);
  ReadInt(f.itemSkipFI, d.ItemSkipFI, 3, 20);
  if (const auto v = Clamped(f.topicSkipAF, 1.01, 6)) d.TopicSkipAF = *v;
  ReadInt(f.itemSkipPostpone, d.ItemSkipPostpone, 1, 255);
  ReadInt(f.topicSkipPostpone, d.TopicSkipPostpone, 1, 255);
  if (const auto v = Clamped(f.itemPriority, 0.01, 100)) d.ItemPriority = *v;
  if (const auto v = Clamped(f.topicPriority, 0.01, 100)) d.TopicPriority = *v;
  d.ItemModifyByFI = f.itemModifyByFI;
  d.TopicModifyByAF = f.topicModifyByAF;
  // Clamped before the cast, since 256 would otherwise wrap to 0 in the 8-bit field.
  d.SubBranchUse = static_cast<std::uint8_t>(std::clamp(f.subBranchUse, 0, 3));
  d.Dilute = f.dilute;
}

std::string PostponeDialogCaption(const TPostponeData& d) {
  return d.Dilute ? "Dilute the learning process" : "Postpone outstanding elements";
}
std::string PostponeButtonCaption(const TPostponeData& d) { return d.Dilute ? "Dilute" : "Postpone"; }
std::string PostponeButtonHint(const TPostponeData& d) {
  return d.Dilute ? "Increase the current interval for all memorized elements" : "Delay all outstanding repetitions";
}

std::string PostponeBranchScopeText(TDatabase& db, const TPostponeData& d) {
  if (d.ScopeKind == 1) return WideToUtf8(db.GetTitleText(d.BranchElement));
  if (d.ScopeKind == 2) return "Current browser";
  return "Global scope";
}

std::string PostponeBranchListText(TDatabase& db) {
  TStringList list;
  LoadPostponeBranchList(db, list);
  if (list.Count() == 0) return "No settings defined";
  std::string text = "Settings found for branches:\r\n\r\n";
  for (int i = 0; i < list.Count(); ++i) text += (i > 0 ? "\r\n" : "") + list[i];
  return text;
}

// False means that a confirmation was declined, before anything is stored or run; SimulateOnly has
// been set by then all the same.
bool RunPostponeCommand(TDatabase& db, TPostponeData& d, bool simulate) {
  d.SimulateOnly = simulate;
  if (!simulate) {
    if (d.Dilute) {
      if (AskYesNo("Are you sure you want to dilute the learning process?") != idYes) return false;
      if (AskYesNo("Sure?") != idYes) return false;
    } else if (AskYesNoCancel("Postpone outstanding elements?") != idYes) {
      return false;
    }
  }
  {
    // The settings saved for the next run belong to the command: where their file cannot
    // be written, the command is given up as at any of its writes, and said once.
    TStoreOperation operation;
    SavePostponeData(db, d, "Last used");
  }
  // Tested after the block, so that the store operation has already ended. True here tells the
  // caller that the command is over, not that elements were postponed.
  if (StoreWriteFailure().error != 0) return true;
  db.CommitPendingRepetition();
  ExecutePostpone(db, d);
  return true;
}

void InstallPostponeDialog(TPostponeDialog dialog) { DialogPort() = std::move(dialog); }

void ShowPostponeDialog(TDatabase& db, const TPostponeData& data) {
  if (DialogPort()) DialogPort()(db, data);
}

TPostponeData MenuPostponeData(TDatabase& db, int kind) {
  TPostponeData d;
  LoadPostponeData(db, d, 1, "Default");
  // Set after loading, so that these choices hold whatever the stored settings say.
  d.ScopeKind = 0;
  d.ByPriority = false;
  d.Dilute = false;
  if (kind == 1) d.SkipItems = true;
  if (kind == 2) d.SkipTopics = true;
  return d;
}

TPostponeData BranchPostponeData(TDatabase& db, std::int32_t branch, bool dilute) {
  // A copy, so the changes below leave the program-wide defaults untouched.
  TPostponeData d = PostponeDefaults();
  d.ScopeKind = 1;
  d.ByPriority = false;
  d.ScopeFile.clear();
  d.Dilute = dilute;
  LoadPostponeData(db, d, branch, "Default");
  return d;
}

}  // namespace qv
