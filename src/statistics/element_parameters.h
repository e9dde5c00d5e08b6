// The "Element parameters" dialog's state and rules for one element: title, interval and
// next repetition, priority, ordinal, forgetting index, A-Factor, element type and
// comment. Nothing is written before Accept, which writes only what was modified. The
// window (installed at start-up) shows the fields and calls these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
};


// The texts of the dialog's fields as the user left them, and which were changed.
struct TElementParameterEdits {
  std::u16string title;
  std::u16string comment;
  std::string priority;
  std::string aFactor;
  std::string forgettingIndex;
  std::string ordinal;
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
};

// The window of the dialog: shown modally for the element (on its task page for a task);
// true on OK.
using TElementParametersDialog = std::function<bool(TDatabase& db, std::int32_t element)>;

}  // namespace qv
