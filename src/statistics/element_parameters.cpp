/*
 * Holds the editable state of one element's learning parameters and, for a task, of its deadline
 * data, from reading the records to writing the changes back. The constructor fills the fields and
 * their display texts; the pick and change methods then alter the numbers and rebuild the texts
 * from them. Accept combines this state with the typed texts and their modified flags, writes
 * through the database and hands title, repetition, category and template changes to the caller's
 * callbacks. A callback may be unset, so each is tested before it is called.
 */
#include "statistics/element_parameters.h"

#include <algorithm>
#include <cmath>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "collection/learning_parameters.h"
#include "collection/records.h"
#include "collection/collection_options.h"
#include "collection/task_priority.h"
#include "collection/tasklist.h"
#include "collection/titles.h"
#include "foundation/clock.h"
#include "platform/ini_file.h"
#include "registries/category_registry.h"
#include "registries/registry_records.h"
#include "registries/templates.h"
#include "foundation/dates.h"
#include "foundation/pickers.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/priority_queue.h"
#include "scheduling/topic_intervals.h"
#include "statistics/statistics_rows.h"

namespace qv {

// Walks subset 0 by position and keeps the member number found there, because positions and member
// numbers can differ. A missing registry gives an empty list.
std::vector<TMemberChoice> RegistryChoices(TDatabase& db, std::uint8_t kind) {
  std::vector<TMemberChoice> choices;
  TRegistry* registry = db.GetRegistry(kind);
  if (registry == nullptr) return choices;
  TRegistryFilesScope scope(registry);
  registry->SetSubset(0);
  for (std::int32_t i = 1; i <= registry->SubsetSize(0); ++i) {
    std::int32_t member = registry->GetSubsetMember(i);
    // A subset entry may point outside the registry or at a deleted member; such entries must not
    // be offered as choices.
    if (member < 1 || member > registry->GetMemberCount() || registry->IsDeleted(member)) continue;
    const std::int32_t number = member;
    choices.push_back({number, registry->GetMemberText(member)});
  }
  return choices;
}

// Two passes, so that an exact name wins over an earlier entry that merely starts with the text:
// with "Artist" before "Art", "art" gives "Art". An empty text matches the first entry in the
// second pass unless a name is itself empty. The result points into `choices` and is valid only
// while that vector is unchanged.
const TMemberChoice* MatchChoice(const std::vector<TMemberChoice>& choices, const std::u16string& text) {
  const std::string wanted = LowerCase(WideToUtf8(text));
  for (const TMemberChoice& c : choices)
    if (LowerCase(WideToUtf8(c.name)) == wanted) return &c;
  for (const TMemberChoice& c : choices)
    if (LowerCase(WideToUtf8(c.name)).starts_with(wanted)) return &c;
  return nullptr;
}

TElementParsModel::TElementParsModel(TDatabase& db, std::int32_t element) : db_(db), element_(element) {
  TElementFileScope files(db_);
  TItemInfo record{};
  db_.ReadElementData(element, record);
  caption_ = db_.DescribeElement(element);
  title_ = db_.GetTitleText(element);
  lastRepetition_ = record.LastRepetition;
  interval_ = record.Interval;
  // An interval of 0 means the element has no repetition scheduled; otherwise the next one falls
  // on the last repetition day plus the interval, counted from the collection's first day.
  if (record.Interval != 0) {
    intervalText_ = std::to_string(record.Interval);
    nextRepetitionText_ = RepetitionDayToText(db_.Header().FirstDay, record.LastRepetition + record.Interval);
  } else {
    intervalText_ = "None";
    nextRepetitionText_ = "Not scheduled";
  }
  priorityText_ = FormatFloat("0.00", GetPriority(element));
  // The record stores the A-Factor in thousandths: 1300 is shown as "1.300".
  aFactorText_ = FormatFloat("0.000", record.AFactor / 1000.0);
  // 0 in the record means that the element has no forgetting index of its own and the collection's
  // default applies.
  forgettingIndexText_ = record.ForgettingIndex != 0
                             ? std::to_string(record.ForgettingIndex)
                             : "Default=" + std::to_string(db_.Header().DefaultForgettingIndex);
  ordinalText_ = std::to_string(std::llround(Real48ToDouble(record.Ordinal)));
  comment_ = db_.GetCommentText(element);
  type_ = std::min<std::uint8_t>(record.Type, 2);

  categories_ = RegistryChoices(db_, rkCategory);
  // The category is looked up by member number. If it is not among the live choices, the text
  // stays empty, and ApplyCategoryChanges later compares the box with that empty text.
  entryCategory_ = db_.GetCategory(element);
  for (const TMemberChoice& c : categories_)
    if (c.member == entryCategory_) categoryText_ = c.name;
  tasklists_ = RegistryChoices(db_, rkTasklist);
  if (type_ == 2) FillTaskPage();
  // The templates have their own handler, so a failure here is reported while the fields filled
  // above stay usable.
  try {
    templates_ = RegistryChoices(db_, rkTemplate);
    entryTemplate_ = db_.GetTemplate(element);
    ShowTemplate(entryTemplate_);
  } catch (const std::exception& e) {
    ReportException("Error setting template combo", &e);
  }
}

namespace {


std::string DateText(TDateTime date) { return date == 0 ? "None" : FormatDateTime("ddddd", date); }

// A box's number; a text that is not one counts as 1.
double TaskNumber(const std::string& text) {
  double value = 0;
  return TextToFloat(Trim(text), value) ? value : 1;
}

// The text trimmed of blanks and line breaks at both ends.
std::u16string TrimmedMemo(std::u16string text) {
  TrimWideChars(text, " \r\n", true, true);
  return text;
}

}  // namespace

// Runs from the constructor for a task and again when ChangeType switches to the task type, so
// returning to that type reloads the page from the record or the defaults.
void TElementParsModel::FillTaskPage() {
  try {
    // Looks the task up only while none is known; task_ stays 0 when the element has no task yet,
    // which selects the defaults below.
    if (task_ == 0) db_.GetTaskData(element_, task_, tasklist_);
    const TDateTime now = Now();
    if (task_ != 0) {
      TTaskRecord record{};
      db_.ReadTask(tasklist_, task_, record);
      deadline_ = record.Deadline;
      halfTime_ = record.HalfTime;
      function_ = std::min<std::uint8_t>(record.DeadlineType, kDeadlinePostDecline);
      value_ = record.Value;
      time_ = record.Time;
      description_ = db_.GetTaskDescription(tasklist_, task_);
      if (record.Added != 0) {
        introducedText_ = FormatDateTime("ddddd", record.Added);
        introducedHint_ = FormatDateTime("mmm d, yyyy, h:mm", record.Added);
      }
    } else {
      description_ = title_;
      deadline_ = halfTime_ = 0;
      value_ = 10;
      time_ = 0.1;
      function_ = kDeadlineNone;
      introducedText_ = FormatDateTime("ddddd", now);
      introducedHint_ = FormatDateTime("mmm d, yyyy, h:mm", now);
      tasklist_ = CollectionOptions().currentTasklist;
    }
    // A lone "-" stands for an empty description in storage. SaveTask does the reverse and writes
    // "-" for an empty box.
    if (description_ == u"-") description_.clear();
    tasklistText_ = db_.TasklistTitle(tasklist_);
    ShowTaskValues();
  } catch (const std::exception& e) {
    ReportException("Cannot fill out task parameters", &e);
  }
}

// Rebuilds the display texts from the numeric task fields, so it must follow each change to the
// value, time, function, dates or tasklist.
void TElementParsModel::ShowTaskValues() {
  valueText_ = FormatFloat("0.###", value_);
  timeText_ = FormatFloat("0.###", time_);
  double value = value_, time = time_;
  const double priority = TaskPriority(value, time, function_, deadline_, halfTime_);
  taskPriorityText_ = FormatFloat("0.######", priority);
  // The same value and time without any deadline function or dates give the figure shown as the
  // maximum.
  maxPriorityText_ = FormatFloat("0.######", TaskPriority(value, time, kDeadlineNone, 0, 0));
  positionText_.clear();
  // Without a tasklist there is nothing to rank the priority in, so the position stays empty.
  if (tasklist_ != 0) {
    TTasklistUse list(db_, tasklist_);
    positionText_ = std::to_string(PriorityPosition(*list, priority));
  }
  deadlineText_ = DateText(deadline_);
  halfTimeText_ = DateText(halfTime_);
}

// Since a text that is no number counts as 1, typing "abc" puts "1" back into the box.
void TElementParsModel::RecomputeTaskPriority(const std::string& value, const std::string& time) {
  value_ = TaskNumber(value);
  time_ = TaskNumber(time);
  ShowTaskValues();
}

// Works in whole days from midnight today, so the time of day does not shift the count: a deadline
// at midnight three days ahead opens the picker at 3. Negative counts down to -365 give dates in
// the past. A cancelled picker changes nothing.
bool TElementParsModel::PickDeadline() {
  const TDateTime today = std::floor(Now());
  std::int32_t days = deadline_ == 0 ? 1 : static_cast<std::int32_t>(std::lround(deadline_ - today));
  if (!GetInterval(days, -365, 10000)) return false;
  deadline_ = today + days;
  // A date has no meaning with the function None, so choosing one switches to Standard. This comes
  // first because both calls below are given the function.
  if (function_ == kDeadlineNone) function_ = kDeadlineStandard;
  DefaultHalfTime(halfTime_, function_, deadline_);
  AdjustDeadline(deadline_, halfTime_, function_);
  ShowTaskValues();
  return true;
}

bool TElementParsModel::PickHalfTime() {
  const TDateTime today = std::floor(Now());
  std::int32_t days = halfTime_ == 0 ? 1 : static_cast<std::int32_t>(std::lround(halfTime_ - today));
  if (!GetInterval(days, -365, 10000)) return false;
  // As for the deadline, a half-time needs a function; here None becomes Decline. Other functions
  // are kept.
  if (function_ == kDeadlineNone) function_ = kDeadlineDecline;
  halfTime_ = today + days;
  AdjustDeadline(deadline_, halfTime_, function_);
  ShowTaskValues();
  return true;
}

void TElementParsModel::SetDeadlineFunction(std::uint8_t function) {
  function_ = std::min<std::uint8_t>(function, kDeadlinePostDecline);
  AdjustDeadline(deadline_, halfTime_, function_);
  ShowTaskValues();
}

// Needs a task_ other than 0, which Accept checks. Value and time have no modified flag, so they
// are written each time, along with the function and the dates chosen on the page.
void TElementParsModel::SaveTask(const TElementParameterEdits& edits, const TElementParametersWindow& window) {
  try {
    {
      // The inner block ends the use of the tasklist before ChangeTasklist moves the task out of
      // it.
      TTasklistUse open(db_, tasklist_);
      TTasklist& list = *open;
      std::u16string description = TrimmedMemo(edits.description);
      if (description.empty()) description.assign(1, u'-');
      // An empty box is stored as "-" even when it was not marked as modified. The old text is
      // read before the write, so that the callback is told only of a real difference.
      if (edits.descriptionModified || TrimmedMemo(edits.description).empty()) {
        const std::u16string before = list.GetTaskDescription(task_);
        list.SetTaskDescription(task_, description);
        if (before != description && window.descriptionChanged) window.descriptionChanged(element_, before, description);
      }
      value_ = TaskNumber(edits.taskValue);
      time_ = TaskNumber(edits.taskTime);
      WriteTaskFields(list, task_, function_, value_, time_, deadline_, halfTime_);
    }
    if (AccessMode() == amFull && edits.tasklist != tasklistText_) ChangeTasklist(edits.tasklist);
  } catch (const std::exception& e) {
    ReportException("Error processing task information", &e);
  }
}

void TElementParsModel::ChangeTasklist(const std::u16string& text) {
  try {
    const TMemberChoice* target = MatchChoice(tasklists_, text);
    if (target == nullptr) {
      ReportWarning("Cannot find target category: " + WideToUtf8(text));
      return;
    }
    const std::int32_t source = tasklist_;
    // The text can differ from the current title and still resolve to the same tasklist, for
    // instance by case or as a prefix; then there is nothing to move.
    if (target->member == source) return;
    // tasklist_ and its text change only after the database has made the move, so a refusal leaves
    // the model on the old tasklist.
    if (!db_.ChangeTasklistAffiliation(element_, source, task_, target->member)) return;
    tasklist_ = target->member;
    tasklistText_ = target->name;
    RememberTransferDefault(db_, source, target->member);
  } catch (const std::exception& e) {
    ReportException("Error changing tasklist affiliation", &e);
  }
}

// Writes without asking when nothing is stored for the source, and does nothing when the target is
// already stored. When another target is stored, any answer but Yes keeps it. The ini entries use
// the tasklist names, the question their titles.
void RememberTransferDefault(TDatabase& db, std::int32_t source, std::int32_t target) {
  TIniFile* ini = db.CollectionIni();
  if (ini == nullptr) return;
  const std::string from = db.GetTasklistName(source);
  const std::string to = db.GetTasklistName(target);
  const std::string stored = ini->ReadString("Tasklist Transfers", from, "");
  if (SameText(stored, to)) return;
  if (!stored.empty() &&
      AskYesNoCancelDefaultNo("Do you want to use the target tasklist as the transfer default?\r\n\r\nSource tasklist: " +
                              WideToUtf8(db.TasklistTitle(source)) +
                              "\r\nTarget tasklist: " + WideToUtf8(db.TasklistTitle(target))) != idYes)
    return;
  ini->WriteString("Tasklist Transfers", from, to);
}

// The selection becomes 0 both for "None" and for a member that is no longer listed; only the text
// tells them apart. Member 7 missing from the list gives "#deleted templates# (Pos=7)".
void TElementParsModel::ShowTemplate(std::int32_t member) {
  selectedTemplate_ = 0;
  for (const TMemberChoice& c : templates_) {
    if (c.member != member) continue;
    selectedTemplate_ = member;
    templateText_ = c.name;
    return;
  }
  templateText_ = member == 0 ? u"None" : Utf8ToWide("#deleted templates# (Pos=" + std::to_string(member) + ")");
}

void TElementParsModel::ShowCategoryTemplate(std::int32_t category) {
  auto* categories = dynamic_cast<TCategoryRegistry*>(db_.GetRegistry(rkCategory));
  if (categories == nullptr || category < 1 || category > categories->GetMemberCount() || categories->IsDeleted(category))
    return;
  TRegistryFilesScope scope(categories);
  TCategoryRecord record{};
  // ReadCategory gets a copy of the number and may set it to 0; in that case the selected template
  // stays as it was.
  std::int32_t member = category;
  categories->ReadCategory(member, record);
  if (member == 0) return;
  // Uses the type now shown in the dialog, which may not have been saved yet.
  ShowTemplate(GetCategoryTemplate(record, type_));
}

void TElementParsModel::SelectTemplate(std::int32_t member, const TElementParametersWindow& window) {
  ShowTemplate(member);
  if (AccessMode() == amFull && selectedTemplate_ != entryTemplate_ && window.loadTemplate) window.loadTemplate(element_, selectedTemplate_);
}

// The preview needs undoing only if the selection differs from the template read on entry.
void TElementParsModel::Cancel(const TElementParametersWindow& window) {
  if (AccessMode() == amFull && selectedTemplate_ != entryTemplate_ && window.loadTemplate) window.loadTemplate(element_, entryTemplate_);
}

// With the category text unchanged, only a different template is applied. Otherwise the move
// carries the selected template along, so no separate load is made. Needs full access.
void TElementParsModel::ApplyCategoryChanges(const TElementParameterEdits& edits, const TElementParametersWindow& window) {
  if (AccessMode() != amFull) return;
  if (edits.category == categoryText_) {
    if (selectedTemplate_ != entryTemplate_ && window.loadTemplate) window.loadTemplate(element_, selectedTemplate_);
    return;
  }
  try {
    const TMemberChoice* target = MatchChoice(categories_, edits.category);
    if (target == nullptr) {
      ReportWarning("Cannot find target category");
      return;
    }
    if (window.moveToCategory) window.moveToCategory(element_, target->member, selectedTemplate_);
  } catch (const std::exception& e) {
    ReportException("Error modifying category", &e);
  }
}

// The interval counts from the last repetition, not from today. With today 100, last repetition 90
// and a date 5 days ahead, it becomes 100 + 5 - 90 = 15, and Accept turns it back into 90 + 15 -
// 100 = 5 days. Today or an earlier date is raised to tomorrow.
bool TElementParsModel::PickNextRepetition() {
  const TDateTime today = db_.DayToDate(db_.Today());
  TDateTime date = interval_ > 0 ? db_.DayToDate(lastRepetition_ + interval_) : today + 1;
  if (!GetDate(date)) return false;
  const std::int32_t days = std::clamp<std::int32_t>(static_cast<std::int32_t>(std::lround(date - today)), 1, 3000);
  interval_ = db_.Today() + days - lastRepetition_;
  intervalText_ = std::to_string(interval_);
  nextRepetitionText_ = FormatDateTime("mmm dd, yyyy", today + days);
  intervalModified_ = true;
  return true;
}

bool TElementParsModel::ChangeType(std::uint8_t type, std::string& aFactorText) {
  if (type == type_ || type > 2) return false;
  try {
    double aFactor = 0;
    // An unreadable A-Factor is replaced by a default on the old type's scale: 1.3 for an item,
    // 1.05 otherwise. type_ must therefore still hold the old type here and in the conversion.
    if (!TextToFloat(Trim(aFactorText), aFactor)) aFactor = type_ == 1 ? 1.3 : 1.05;
    aFactor = ConvertAFactorToType(type_, type, aFactor);
    aFactorText = FormatFloat("0.000", aFactor);
    type_ = type;
    typeChanged_ = true;
    if (type_ == 2) FillTaskPage();
    return true;
  } catch (const std::exception& e) {
    ReportException("Error changing element type", &e);
  }
  return false;
}

// An exception in the inner block is reported and skips the element edits after it; those already
// written stay. The task is still saved, the main window told and true returned. Only an exception
// that reaches the outer handler gives false.
bool TElementParsModel::Accept(const TElementParameterEdits& edits, const TElementParametersWindow& window) {
  if (AccessMode() == amRead) return false;
  try {
    try {
      // A blank title is ignored, so the element keeps its old one.
      if (edits.titleModified && !Trim(WideToUtf8(edits.title)).empty() && window.setTitle)
        window.setTitle(element_, edits.title);
      if (edits.commentModified) {
        std::u16string comment = edits.comment;
        TrimWideChars(comment, " \r\n", true, true);
        db_.SetCommentText(element_, comment);
      }
      if (edits.ordinalModified) SetOrdinalText(db_, element_, edits.ordinal);
      if (edits.forgettingIndexModified) SetForgettingIndexText(db_, element_, edits.forgettingIndex);
      bool aFactorModified = edits.aFactorModified;
      if (typeChanged_) {
        // The type change converts the stored A-Factor itself.
        db_.SetElementType(element_, static_cast<TElementType>(type_), true, true);
        aFactorModified = false;
        // The element may have had no task until the type was written, so its task and tasklist
        // are read again. SaveTask needs both, and compares the tasklist box with the refreshed
        // title.
        if (type_ == 2) {
          db_.GetTaskData(element_, task_, tasklist_);
          tasklistText_ = db_.TasklistTitle(tasklist_);
        }
      }
      if (edits.priorityModified) {
        // A priority text that gives no number is skipped and the stored priority stays.
        if (const auto priority = NumberOf(edits.priority)) SetPriority(element_, *priority);
      }
      if (aFactorModified) SetAFactorText(db_, element_, edits.aFactor);
      if (intervalModified_ && window.setNextRepetition)
        window.setNextRepetition(lastRepetition_ + interval_ - db_.Today());
      ApplyCategoryChanges(edits, window);
    } catch (const std::exception& e) {
      ReportException("Error processing element information", &e);
    }
    if (type_ == 2 && task_ != 0) SaveTask(edits, window);
    if (window.elementChanged) window.elementChanged(element_);
    return true;
  } catch (const std::exception& e) {
    ReportError(std::string("Error modifying element paramters\r\n") + e.what());
  }
  return false;
}

}  // namespace qv
