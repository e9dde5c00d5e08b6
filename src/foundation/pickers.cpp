/*
 * Prepares what the pick-one, checklist, interval, date, text and search boxes show, leaves the
 * showing to MessageBoxes(), and turns the answers into values for the caller. State() holds what
 * the calls share: the remembered position, the caption, the source of today's date and the
 * collection search, which other code binds or installs beforehand. TIntervalPicker stores a
 * number of days, and dates are converted to and from it relative to the day it was built.
 * SearchSelectedText reads the tool file anew each time, offers its entries, and passes the text
 * to the collection search or to a web address.
 */
#include "foundation/pickers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// In days, both ways: GetDate reaches about 27 years before or after today.
constexpr std::int32_t kPickerLimit = 10000;

struct TPickerState {
  TDialogPosition own;
  // Not owned. The position is kept through these two once both are set; until then `own` serves.
  int* left = nullptr;
  int* top = nullptr;
  std::function<std::optional<TDateTime>()> today;
  std::function<void(const std::string&)> collectionSearch;
  std::string choicesCaption = "Choices";
};

// Built on first use, so binding and installing work however early they are called.
TPickerState& State() {
  static TPickerState state;
  return state;
}

// Runs `show` with the remembered position at 0, 0, and puts the position back after.
template <typename F>
auto Centered(F&& show) {
  // A position stored while the box is up is overwritten by the restore, so a centred box does not
  // disturb where the others open.
  const TDialogPosition saved = ChoicePosition();
  SetChoicePosition({});
  auto result = show();
  SetChoicePosition(saved);
  return result;
}

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// One tool a line: the caption up to the first comma, then the address, in which %TheText% gives
// way to the searched text. The last line is no web address; it is recognised by
// kCollectionSearchPrefix, so the two must agree.
constexpr const char* kDefaultSearchTools =
    "&Google, https://www.google.com/search?q=%TheText%\r\n"
    "&Wikipedia, https://en.wikipedia.org/w/index.php?search=%TheText%\r\n"
    "&Bing, https://www.bing.com/search?q=%TheText%\r\n"
    "&DuckDuckGo, https://duckduckgo.com/?q=%TheText%\r\n"
    "&Merriam-Webster, https://www.merriam-webster.com/dictionary/%TheText%\r\n"
    "C&ambridge Dictionary, https://dictionary.cambridge.org/search/english/direct/?q=%TheText%\r\n"
    "Wi&ktionary, https://en.wiktionary.org/w/index.php?search=%TheText%\r\n"
    "&Thesaurus, https://www.thesaurus.com/browse/%TheText%\r\n"
    "&Images, https://www.google.com/search?tbm=isch&q=%TheText%\r\n"
    "&Quelvaron on the web, https://www.google.com/search?q=Quelvaron+%TheText%\r\n"
    "&Collection, SearchQuelvaron+%TheText%\r\n";

constexpr std::string_view kCollectionSearchPrefix = "SearchQuelvaron+";

}  // namespace

// ---- Position ---------------------------------------------------------------------------------------

void BindChoicePosition(int* left, int* top) {
  // The pointed-to integers must outlive the binding. Passing nullptr goes back to the position
  // held in State().
  State().left = left;
  State().top = top;
}

TDialogPosition ChoicePosition() {
  const TPickerState& s = State();
  if (s.left && s.top) return {*s.left, *s.top};
  return s.own;
}

void SetChoicePosition(TDialogPosition position) {
  TPickerState& s = State();
  if (s.left && s.top) {
    *s.left = position.left;
    *s.top = position.top;
  } else {
    s.own = position;
  }
}

// ---- Choices and checklists -------------------------------------------------------------------------

char Choices(const std::string& message, const std::vector<TChoice>& choices) {
  // The caller sees the same 0 as for a cancelled box.
  if (choices.size() > kMaxChoices) {
    ReportError("Wrong choices parameters");
    return 0;
  }
  return MessageBoxes().Choices(message, choices);
}

char ChoicesCentered(const std::string& message, const std::vector<TChoice>& choices) {
  return Centered([&] { return Choices(message, choices); });
}

char ChoicesCentered(const std::string& caption, const std::string& message, const std::vector<TChoice>& choices) {
  // The caption travels through State(), where ChoicesCaption() reads it while the box is up; the
  // former one returns afterwards.
  std::string saved = std::exchange(State().choicesCaption, caption);
  const char key = ChoicesCentered(message, choices);
  State().choicesCaption = std::move(saved);
  return key;
}

std::string ChoicesCaption() { return State().choicesCaption; }

// The case of each letter carries its check mark, in and out: "aBc" opens with the second box
// checked, and checking the first and third instead gives "AbC". An accepted list with nothing
// checked gives "abc", which differs from the empty string of a cancelled one.
std::string SelectFromChecklist(const std::string& message, const std::string& letters,
                                const std::vector<std::string>& captions) {
  if (captions.size() != letters.size() || captions.size() > kMaxChoices) {
    ReportError("Wrong selection parameters:\r\n" + letters);
    return "";
  }
  std::vector<bool> checked;
  for (char c : letters) checked.push_back(IsUpperLetter(c));
  // The box receives the vector by reference and could resize it; the loop below indexes it by
  // letter, so another size counts as cancelled.
  if (!MessageBoxes().Checklist(message, captions, checked) || checked.size() != letters.size()) return "";
  std::string result;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    // The character functions are undefined for negative values, which a plain char above 127 may
    // have.
    const auto c = static_cast<unsigned char>(letters[i]);
    result += static_cast<char>(checked[i] ? std::toupper(c) : std::tolower(c));
  }
  return result;
}

std::string SelectFromChecklistCentered(const std::string& message, const std::string& letters,
                                        const std::vector<std::string>& captions) {
  return Centered([&] { return SelectFromChecklist(message, letters, captions); });
}

// Compares the key with the first character of each caption, ignoring case. The first match wins,
// so 'r' in {"Red", "Green", "Rose"} gives 0; empty captions are passed over.
int ChecklistKeyIndex(const std::vector<std::string>& captions, char key) {
  const int upper = std::toupper(static_cast<unsigned char>(key));
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (!captions[i].empty() && std::toupper(static_cast<unsigned char>(captions[i][0])) == upper)
      return static_cast<int>(i);
  return -1;
}

// ---- Interval and date ------------------------------------------------------------------------------

void InstallPickerToday(std::function<std::optional<TDateTime>()> today) { State().today = std::move(today); }

// An installed source may have no date to give, and then the system's day is used. Its time of day
// is dropped, so 45000.75 counts as 45000 and differences from it are whole days.
TDateTime PickerToday() {
  if (State().today)
    if (const auto date = State().today()) return std::floor(*date);
  return Today();
}

TIntervalPicker::TIntervalPicker(std::int32_t interval, std::int32_t min, std::int32_t max)
    : caption_("Interval [" + std::to_string(min) + ".." + std::to_string(max) + "]"),
      min_(std::max(min, -kPickerLimit)),
      max_(std::min(max, kPickerLimit)),
      today_(PickerToday()) {
  // std::clamp needs its bounds in order. With min 5 and max 3 the range shrinks to 5..5 and the
  // interval becomes 5.
  if (max_ < min_) max_ = min_;
  interval_ = std::clamp(interval, min_, max_);
}

std::string TIntervalPicker::DateText() const { return FormatDateTime("mmm dd, yyyy", Date()); }

// Limits the value while it is still a double, because converting one beyond the int32 range is
// undefined.
void TIntervalPicker::SetInterval(double days) {
  days = std::clamp(days, static_cast<double>(min_), static_cast<double>(max_));
  interval_ = static_cast<std::int32_t>(RoundHalfEven(days));
}

// A number out of range is accepted and limited by SetInterval; false means that the text is no
// number, and the interval then stays as it was.
bool TIntervalPicker::TakeIntervalText(const std::string& text) {
  const auto days = NumberOf(text);
  if (!days) return false;
  SetInterval(*days);
  return true;
}

void TIntervalPicker::TakeDateText(const std::string& text) {
  // The date as the edit shows it reads back; otherwise the text is a day.month.year.
  TDateTime date = 0;
  if (!ReadMonthNameDate(text, date)) date = TextToDate(Trim(text));
  TakeDate(date);
}

// With today_ at 45000, a date of 45007.6 becomes 45007 and the interval 7, provided the range
// allows it.
void TIntervalPicker::TakeDate(TDateTime date) {
  date = std::clamp(std::floor(date), MinDate(), MaxDate());
  SetInterval(date - today_);
}

bool GetInterval(std::int32_t& interval, std::int32_t min, std::int32_t max) {
  // Done before the box opens, so the caller's value is brought into range even when the answer is
  // false. The inner max keeps the bounds in order when `max` is below `min`.
  interval = std::clamp(interval, min, std::max(min, max));
  try {
    TIntervalPicker picker(interval, min, max);
    if (!MessageBoxes().PickInterval(picker)) return false;
    interval = picker.Interval();
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot get the interval data", &e);
  }
  return false;
}

bool GetDate(TDateTime& date) {
  try {
    const TDateTime today = PickerToday();
    // Limited before the cast below, so that a far-off date cannot overflow the integer. `date`
    // itself changes only on acceptance.
    const double days = std::clamp(std::floor(date) - today, -double{kPickerLimit}, double{kPickerLimit});
    TIntervalPicker picker(static_cast<std::int32_t>(days), -kPickerLimit, kPickerLimit);
    picker.SetDateActive(true);
    if (!MessageBoxes().PickInterval(picker)) return false;
    date = picker.Date();
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot get the interval data", &e);
  }
  return false;
}

// ---- Text input -------------------------------------------------------------------------------------

bool InputText(const std::string& caption, const std::string& request, std::string& text, TTextForm form) {
  const std::string shownRequest = InputRequestText(request);
  // MessageBoxes() is asked inside the lambda, so each round after a refused text uses the boxes
  // then in force.
  return AskTextOfForm(text, form,
                       [&](std::string& utf8) { return MessageBoxes().InputText(caption, shownRequest, utf8); });
}

std::string InputRequestText(const std::string& request) { return "\r\n   " + request + "\r\n"; }

// ---- Search tools -----------------------------------------------------------------------------------

std::string SearchToolsFile() { return JoinPath(ProgramBinFolder(), "search.ini"); }

std::vector<TSearchTool> LoadSearchTools() {
  std::vector<TSearchTool> tools;
  const std::string path = SearchToolsFile();
  // A file of under 10 bytes counts as empty; removing it makes the next step write the default
  // tools, so emptying the file restores them.
  if (FileFound(path) && FileSizeOf(path) < 10) RemoveFile(path);
  if (!FileFound(path)) {
    std::string failure;
    if (!ReplaceWholeFile(path, kDefaultSearchTools, failure)) ReportError("Cannot write " + path + "\r\n" + failure);
  }
  std::string text = ReadTextFile(path);
  // Pairs go first, or the second replacement would turn each into two line breaks.
  ReplaceAll(text, "\r\n", "\n");
  ReplaceAll(text, "\r", "\n");
  while (!text.empty()) {
    std::string line = ExtractToken(text, '\n');
    if (Trim(line).empty()) continue;
    TSearchTool tool;
    // Cuts at the first comma, so later commas stay in the address.
    tool.caption = ExtractToken(line, ',');
    tool.address = TrimChars(line, " ,\t");
    tools.push_back(std::move(tool));
  }
  return tools;
}

// Handles just the blank, the comma and the double quote, so "a, b" becomes "a%2C%20b"; other
// characters pass unchanged.
std::string EscapeSearchText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case ' ': escaped += "%20"; break;
      case ',': escaped += "%2C"; break;
      case '"': escaped += "%22"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

void InstallCollectionSearch(std::function<void(const std::string& text)> search) {
  State().collectionSearch = std::move(search);
}

void SearchSelectedText(const std::string& text) {
  const std::vector<TSearchTool> tools = LoadSearchTools();
  if (tools.empty()) return;
  std::vector<TChoice> choices;
  // 23 tools take the keys A to W, which leaves X and Z free for the two fixed entries.
  for (std::size_t i = 0; i < tools.size() && i < 23; ++i)
    choices.push_back({static_cast<char>('A' + i), tools[i].caption});
  choices.push_back({'X', "Define your own tools"});
  choices.push_back({'Z', "Cancel"});
  // The shortened form serves the prompt; the search itself uses the whole text.
  const std::string shown = ShortenScreenString(ReplaceLineBreaks(text, "|"), 50);
  const char key = Choices("Searching for: \"" + shown + "\"", choices);
  if (key == 0 || key == 'Z') return;
  if (key == 'X') {
    ShellEditFile(SearchToolsFile());
    return;
  }
  // 0, X and Z have returned by now, so the key is a tool's letter and its distance from 'A' the
  // index: 'C' gives tools[2].
  const TSearchTool& tool = tools[static_cast<std::size_t>(key - 'A')];
  std::string address = tool.address;
  // Has to come before the web address check, which would refuse such an entry. The text goes in
  // unescaped, since the callback takes plain text and not an address; with no callback installed
  // nothing happens.
  if (address.compare(0, kCollectionSearchPrefix.size(), kCollectionSearchPrefix) == 0) {
    address.erase(0, kCollectionSearchPrefix.size());
    ReplaceAll(address, "%TheText%", text);
    if (State().collectionSearch) State().collectionSearch(address);
    return;
  }
  ReplaceAll(address, "%TheText%", EscapeSearchText(text));
  // Only web addresses open: a tool file could name anything else.
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
    ReportError("Only web addresses (http, https) can be searched:\r\n" + address);
    return;
  }
  // The desktop's failure to open it (no browser, say) is told as every shell open tells it.
  ShellOpen(address);
}

}  // namespace qv
