// The "Element parameters" dialog's state and rules for one element: title, interval and
// next repetition, priority, ordinal, forgetting index, A-Factor, element type and
// comment on its element page, with the category and template boxes. Nothing is written before Accept, which writes only what was modified. The
// window (installed at start-up) shows the fields and calls these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TDatabase;

// What the dialog asks of the other windows.
struct TElementParametersWindow {
  // The main window's title change (the element window and the contents follow).
  std::function<void(std::int32_t element, const std::u16string& title)> setTitle;
  // The element window moves the displayed element's next repetition to today + days.
  std::function<void(std::int32_t days)> setNextRepetition;
  // The main window is told the element changed.
  std::function<void(std::int32_t element)> elementChanged;
  // The element's repetition history window (History button).
  std::function<void(std::int32_t element)> showHistory;
  // The element window shows the element with the template (0: none) at once.
  std::function<void(std::int32_t element, std::int32_t templateMember)> loadTemplate;
  // Moves the element into the category's branch, giving it the template (0: the
  // category's own).
  std::function<void(std::int32_t element, std::int32_t category, std::int32_t templateMember)> moveToCategory;
  // The element window's reading-time estimate of its displayed element, in minutes
  // (Revalue button; the button is offered only with it).
  std::function<double()> readingTime;
  // A task's description changed from `before` to `after`: the element window's first
  // text component follows when it still reads the old description.
  std::function<void(std::int32_t element, const std::u16string& before, const std::u16string& after)>
      descriptionChanged;
  // The help page of the dialog (Help button; offered only with it).
  std::function<void(const std::string& page)> openHelp;
};

// One entry of the dialog's category or template box.
struct TMemberChoice {
  std::int32_t member = 0;
  std::u16string name;
};

// The live members of the registry in name order.
std::vector<TMemberChoice> RegistryChoices(TDatabase& db, std::uint8_t kind);
// The entry whose name equals the text, else the first that starts with it (ignoring
// case); nullptr when none does.
const TMemberChoice* MatchChoice(const std::vector<TMemberChoice>& choices, const std::u16string& text);


// The texts of the dialog's fields as the user left them, and which were changed.
struct TElementParameterEdits {
  std::u16string title;
  std::u16string comment;
  std::string priority;
  std::string aFactor;
  std::string forgettingIndex;
  std::string ordinal;
  // The text left in the category box.
  std::u16string category;
  // The task page: value, time, description (modified or not) and the tasklist box text.
  std::string taskValue;
  std::string taskTime;
  std::u16string description;
  bool descriptionModified = false;
  std::u16string tasklist;
  bool titleModified = false;
  bool commentModified = false;
  bool priorityModified = false;
  bool aFactorModified = false;
  bool forgettingIndexModified = false;
  bool ordinalModified = false;
};

class TElementParsModel {
 public:
  // Fills the fields from the element's record.
  TElementParsModel(TDatabase& db, std::int32_t element);

  std::int32_t Element() const { return element_; }
  // The dialog's caption: the element's description.
  const std::string& Caption() const { return caption_; }
  const std::u16string& Title() const { return title_; }
  const std::u16string& Comment() const { return comment_; }
  // "None" and "Not scheduled" without an interval.
  const std::string& IntervalText() const { return intervalText_; }
  const std::string& NextRepetitionText() const { return nextRepetitionText_; }
  const std::string& PriorityText() const { return priorityText_; }
  const std::string& AFactorText() const { return aFactorText_; }
  bool AFactorReadOnly() const { return type_ == 1; }
  // The element's forgetting index, or "Default=" + the collection's default.
  const std::string& ForgettingIndexText() const { return forgettingIndexText_; }
  const std::string& OrdinalText() const { return ordinalText_; }
  // The type shown: 0 topic, 1 item, 2 task.
  std::uint8_t Type() const { return type_; }
  bool TypeChanged() const { return typeChanged_; }
  bool IntervalModified() const { return intervalModified_; }

  const std::vector<TMemberChoice>& CategoryChoices() const { return categories_; }
  const std::vector<TMemberChoice>& TemplateChoices() const { return templates_; }
  // The element's category on entry ("" for none).
  const std::u16string& CategoryText() const { return categoryText_; }
  // What the template box shows for the selected template: its name, "None", or the
  // "#deleted templates#" note for a template that is gone.
  const std::u16string& TemplateText() const { return templateText_; }
  std::int32_t SelectedTemplate() const { return selectedTemplate_; }
  // An applied category item: the selected template becomes the category's template for
  // the type shown.
  void ShowCategoryTemplate(std::int32_t category);
  // An applied template item: it becomes the selected template, shown by the element
  // window at once when it is not the element's own.
  void SelectTemplate(std::int32_t member, const TElementParametersWindow& window);
  // ---- The task page ----
  // The task and its tasklist (0 without a task).
  std::int32_t Task() const { return task_; }
  std::int32_t Tasklist() const { return tasklist_; }
  // Fills the page from the task's record, or with a new task's defaults.
  void FillTaskPage();
  const std::vector<TMemberChoice>& TasklistChoices() const { return tasklists_; }
  const std::u16string& TasklistText() const { return tasklistText_; }
  const std::u16string& Description() const { return description_; }
  // The deadline function: 0 None, 1 Standard, 2 Post-Date, 3 Decline, 4 Post-Decline.
  std::uint8_t DeadlineFunction() const { return function_; }
  const std::string& ValueText() const { return valueText_; }
  const std::string& TimeText() const { return timeText_; }
  // The task priority, its maximum without a deadline and the position it would take.
  const std::string& TaskPriorityText() const { return taskPriorityText_; }
  const std::string& MaxPriorityText() const { return maxPriorityText_; }
  const std::string& PositionText() const { return positionText_; }
  const std::string& DeadlineText() const { return deadlineText_; }
  const std::string& HalfTimeText() const { return halfTimeText_; }
  const std::string& IntroducedText() const { return introducedText_; }
  const std::string& IntroducedHint() const { return introducedHint_; }
  // The values typed into the Value and Time boxes shown again with the priority.
  void RecomputeTaskPriority(const std::string& value, const std::string& time);
  // The deadline and half-time pickers; true when a number of days was chosen.
  bool PickDeadline();
  bool PickHalfTime();
  // A click on a deadline function.
  void SetDeadlineFunction(std::uint8_t function);

  // Cancel: the element window gets the element's own template back after a preview.
  void Cancel(const TElementParametersWindow& window);

  // The interval button: the date picker from the date the interval leads to (tomorrow
  // without one); the days from today, within 1..3000, become the new next repetition.
  // True when a date was chosen.
  bool PickNextRepetition();
  // A click on the type: the typed A-Factor converted to the new type's scale (its new
  // text in `aFactorText`); false when the type is the one shown.
  bool ChangeType(std::uint8_t type, std::string& aFactorText);

  // OK: writes what was modified, in order (title, comment, ordinal, forgetting index,
  // type, priority, A-Factor, next repetition) and tells the main window. Nothing in read
  // access (false).
  bool Accept(const TElementParameterEdits& edits, const TElementParametersWindow& window);

 private:
  TDatabase& db_;
  std::int32_t element_;
  std::string caption_;
  std::u16string title_;
  std::u16string comment_;
  std::string intervalText_, nextRepetitionText_, priorityText_, aFactorText_, forgettingIndexText_, ordinalText_;
  std::uint8_t type_ = 0;
  bool typeChanged_ = false;
  std::int32_t lastRepetition_ = 0;
  std::int32_t interval_ = 0;
  bool intervalModified_ = false;
  std::vector<TMemberChoice> categories_, templates_;
  std::int32_t entryCategory_ = 0;
  std::u16string categoryText_;
  std::int32_t entryTemplate_ = 0;
  std::int32_t selectedTemplate_ = 0;
  std::u16string templateText_;
  void ShowTemplate(std::int32_t member);
  std::int32_t task_ = 0, tasklist_ = 0;
  std::vector<TMemberChoice> tasklists_;
  std::u16string tasklistText_, description_;
  std::uint8_t function_ = 0;
  double value_ = 10, time_ = 0.1, deadline_ = 0, halfTime_ = 0;
  std::string valueText_, timeText_, taskPriorityText_, maxPriorityText_, positionText_, deadlineText_, halfTimeText_,
      introducedText_, introducedHint_;
  void ShowTaskValues();
  void SaveTask(const TElementParameterEdits& edits, const TElementParametersWindow& window);
  void ChangeTasklist(const std::u16string& text);
  void ApplyCategoryChanges(const TElementParameterEdits& edits, const TElementParametersWindow& window);
};

// Remembers in "collection.ini" [Tasklist Transfers] the target as the source tasklist's
// transfer default, asking first when another one was remembered.
void RememberTransferDefault(TDatabase& db, std::int32_t source, std::int32_t target);

// The window of the dialog: shown modally for the element (on its task page for a task);
// true on OK.
using TElementParametersDialog = std::function<bool(TDatabase& db, std::int32_t element)>;

}  // namespace qv
