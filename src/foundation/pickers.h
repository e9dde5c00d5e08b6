// Small modal dialogs that ask for one thing: one choice among keyed options, a set of
// letter-coded options, an interval in days or a date, a block of text; and the search
// tools that send a selected text to a web search or to the collection's own search.
// The state and rules of each live here; the windows install themselves through the
// message boxes (TMessageBoxes) and show what these say.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/message_boxes.h"

namespace qv {

// ---- The remembered position of the choice and checklist dialogs ---------------------------

// Left and top of the last closed dialog; 0, 0 means centred on the screen.
struct TDialogPosition {
  int left = 0;
  int top = 0;
};
// Keeps the position in the two variables (the program settings' "ChoiceX" and
// "ChoiceY"); nullptr keeps it in this module.
void BindChoicePosition(int* left, int* top);
TDialogPosition ChoicePosition();
void SetChoicePosition(TDialogPosition position);

// ---- Choices and checklists -----------------------------------------------------------------

constexpr std::size_t kMaxChoices = 255;

// The key of the chosen option, 0 when cancelled; more than 255 options report "Wrong
// choices parameters" and show nothing.
char Choices(const std::string& message, const std::vector<TChoice>& choices);
// Choices shown centred: the remembered position is 0, 0 for the call and put back after.
char ChoicesCentered(const std::string& message, const std::vector<TChoice>& choices);
// The same under a caption of the caller's (the window title, in place of "Choices"); an
// empty message shows no text above the options.
char ChoicesCentered(const std::string& caption, const std::string& message, const std::vector<TChoice>& choices);
// The caption of the pick-one box being shown: "Choices" unless its caller names one.
std::string ChoicesCaption();

// One box per letter, checked when the letter is an upper-case A to Z; the result is the
// letters in order, upper case when checked and lower case when not; empty on cancel. A
// caption count other than the letter count reports "Wrong selection parameters:\r\n" +
// the letters.
std::string SelectFromChecklist(const std::string& message, const std::string& letters,
                                const std::vector<std::string>& captions);
std::string SelectFromChecklistCentered(const std::string& message, const std::string& letters,
                                        const std::vector<std::string>& captions);
// The checklist's key: the index of the first caption whose first character, upper-cased,
// is the key upper-cased; -1 when none.
int ChecklistKeyIndex(const std::vector<std::string>& captions, char key);

// ---- Interval and date ---------------------------------------------------------------------------

// The date of today's collection day, installed by the program; without one (or without
// an open collection) today's calendar date.
void InstallPickerToday(std::function<std::optional<TDateTime>()> today);
TDateTime PickerToday();

// The interval dialog's state: an interval in days within [min, max] (the limits within
// -10000..10000) and the date it leads to from today.
class TIntervalPicker {
 public:
  // The interval is clamped at once.
  TIntervalPicker(std::int32_t interval, std::int32_t min, std::int32_t max);

  // "Interval [" + min + ".." + max + "]" with the caller's limits.
  const std::string& Caption() const { return caption_; }
  std::int32_t Interval() const { return interval_; }
  std::int32_t Min() const { return min_; }
  std::int32_t Max() const { return max_; }
  TDateTime Today() const { return today_; }
  TDateTime Date() const { return today_ + interval_; }
  TDateTime MinDate() const { return today_ + min_; }
  TDateTime MaxDate() const { return today_ + max_; }
  std::string IntervalText() const { return std::to_string(interval_); }
  // "mmm dd, yyyy".
  std::string DateText() const;
  // The date edit, not the interval edit, is the active control (GetDate).
  bool DateActive() const { return dateActive_; }
  void SetDateActive(bool on) { dateActive_ = on; }

  // Enter in the interval edit: the text as a number ("." decimal separator), clamped and
  // rounded half to even; a text that is not a number is ignored (false).
  bool TakeIntervalText(const std::string& text);
  // Enter in the date edit: the text as a date, in the form the edit shows or as
  // day.month.year (an unreadable one is reported and gives today), within the
  // calendar's range.
  void TakeDateText(const std::string& text);
  // A click on the calendar.
  void TakeDate(TDateTime date);

 private:
  void SetInterval(double days);
  std::string caption_;
  std::int32_t interval_;
  std::int32_t min_;
  std::int32_t max_;
  TDateTime today_;
  bool dateActive_ = false;
};

// The interval dialog: `interval` is clamped to [min, max] at once and keeps the clamped
// value when cancelled; true on OK with the chosen interval.
bool GetInterval(std::int32_t& interval, std::int32_t min, std::int32_t max);
// The same dialog for a date (-10000..10000 days from today); true on OK.
bool GetDate(TDateTime& date);

// ---- Text input ----------------------------------------------------------------------------------

// The text input dialog: true on OK with the memo's text. `text` is in `form`, in and out
// (a code-page text is refused, with a message, while it holds letters the code page lacks).
bool InputText(const std::string& caption, const std::string& request, std::string& text, TTextForm form);
// The request as the dialog shows it: "\r\n   " + request + "\r\n".
std::string InputRequestText(const std::string& request);

// ---- Search tools ----------------------------------------------------------------------------------

struct TSearchTool {
  std::string caption;
  std::string address;  // "%TheText%" marks where the text goes
};
// "search.ini" in the program's bin folder.
std::string SearchToolsFile();
// Reads the tools; a file shorter than 10 bytes is deleted and a missing one is written
// with the default list first.
std::vector<TSearchTool> LoadSearchTools();
// The text escaped for an address: blanks "%20", commas "%2C", double quotes "%22".
std::string EscapeSearchText(const std::string& text);
// The collection's own search, installed by the main window.
void InstallCollectionSearch(std::function<void(const std::string& text)> search);
// Offers the search tools for the text and runs the chosen one.
void SearchSelectedText(const std::string& text);

}  // namespace qv
