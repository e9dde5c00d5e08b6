/*
 * Holds a browser's list of element numbers and turns it into rows: cell texts and colours, a
 * selection mark per row, sorting, title search, and subset files written from the whole list or
 * from chosen rows. Rows count from 1, while marks_ and fills_ are vectors counted from 0 that run
 * beside the list, so a row's entry sits at row - 1. FillOut loads the list and resets both
 * vectors. Reading a cell goes through ElementAt, which corrects impossible numbers, remembers
 * which element the row was filled with and settles an unfilled mark. Marks belong to positions
 * and not to elements, so whatever reorders the list also clears the selection.
 */
#include "browsing/browser_grid.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unordered_set>

#include "browsing/contents_tree.h"
#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/element_filter.h"
#include "collection/learning_parameters.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "scheduling/outstanding_sort.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/subset_files.h"
#include "foundation/text_search.h"
#include "registries/cell_colours.h"
#include "scheduling/priority_queue.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// Takes a day number of the collection, not a calendar date; DayToDate converts it before the
// short date format is applied.
std::string DateText(TDatabase& db, std::int32_t day) {
  return FormatDateTime(ShortDateFormat(), db.DayToDate(day));
}

const char* TypeName(TElementType type) {
  switch (type) {
    case etTopic: return "Topic";
    case etItem: return "Item";
    case etTask: return "Task";
    default: return "Neutral";
  }
}

// The column headers in their default order, for the reversed flags.
int HeaderIndex(const std::string& header) {
  const auto& columns = DefaultBrowserColumns();
  for (int i = 0; i < kBrowserColumnCount; ++i)
    if (columns[static_cast<std::size_t>(i)].name == header) return i;
  // Callers read -1 as a header without a reversed flag: SortByHeader then sorts unreversed, and
  // ReverseOf changes nothing.
  return -1;
}

// Throws when the folder cannot be had, so it must be called inside a try block that reports the
// failure, as SubsetOperation and SaveLastBrowserFiles do.
std::string SubsetPath(TDatabase& db, const std::string& name) {
  std::string folder;
  if (!GetSubsetsFolder(db, folder)) throw std::runtime_error("No subsets folder");
  return folder + "/" + name;
}

}  // namespace

// ---- Captions and headers ------------------------------------------------------------------

std::string BrowserKindCaption(TDatabase& db, std::uint8_t kind, const TBrowserParameters& p, bool translated) {
  switch (kind) {
    case bkElements: return "Elements";
    case bkPending: return "Pending elements";
    case bkDrill: return "Final drill items";
    case bkPriority: return "Priority queue";
    case bkOutstanding:
      if (p.dayFrom == p.dayTo) return "Elements scheduled on " + DateText(db, p.dayFrom);
      return "Outstanding: " + DateText(db, p.dayFrom) + "-" + DateText(db, p.dayTo);
    case bkTopics: return "Topics";
    case bkItems: return "Items";
    case bkDismissed: return "Dismissed elements";
    case bkMemorized: return "Memorized items";
    case bkFiltered: return "Filtered elements";
    case bkLeeches: return "Leeches";
    case bkSemiLeeches: return "SemiLeeches";
    case bkSubset: return translated ? "Search" : "Subset elements";
    case bkHistory: return "History";
    // The browsers of all tasks and of a range of element numbers have no caption of
    // their own, as the kinds that only name the tests of child browsers.
    default: return "Unknown";
  }
}

// Twelve topics give "Topics (12 elements)", or "Topics (12)" when translated; with none, the
// texts are "Topics (no elements)" and plain "Topics".
std::string BrowserCaption(TDatabase& db, std::uint8_t kind, const TBrowserParameters& p, int count,
                           bool translated) {
  std::string caption = BrowserKindCaption(db, kind, p, translated);
  if (translated) return count == 0 ? caption : caption + " (" + std::to_string(count) + ")";
  return caption + (count == 0 ? " (no elements)" : " (" + std::to_string(count) + " elements)");
}

std::string ColumnHint(const std::string& header, const std::string& title) {
  static const std::vector<std::pair<std::string, std::string>> hints = {
      {"Sel", "Selection indicator: selected rows are marked with a plus sign"},
      {"No", "Number of the row in the browser"},
      {"Reps", "Number of repetitions made on the selected element"},
      {"Laps", "Number of times the element has been forgotten"},
      {"Intrv", "Current element's inter-repetition interval [in days]"},
      {"LastRep", "The date of the last repetition of the element"},
      {"NextRep", "The date on which the next repetition should take place"},
      {"Ord", "Ordinal number used in sorting collections"},
      {"Prior", "Priority of the element in the learning process"},
      {"FI", "Element's forgetting index"},
      {"Post", "Number of times the element's repetition has been postponed"},
      {"Delay", "Fraction expressing the review delay of the element in the learning process"},
      {"Type", "Type of the element: item, topic or task"},
      {"ElNo", "Physical number of the element in the collection"},
      {"Dif", "Estimation of the element's difficulty"},
      {"AF", "Indication of the speed at which intervals increase (A-Factor)"},
      {"UF", "Last interval divided by the previous interval (U-Factor)"}};
  if (header == "Title") return "Element title: \"" + title + "\"";
  for (const auto& [name, hint] : hints)
    if (name == header) return hint;
  // A header without a hint serves as its own hint, so the result is empty only for an empty
  // header.
  return header;
}

// "Sel" and "No" have no key, because they describe the row and not the element; SortByHeader
// refuses them. Key 0 stands for the element number itself, which Sort handles without computing
// keys.
std::optional<std::uint8_t> SortKeyOfHeader(const std::string& header) {
  static const std::vector<std::pair<std::string, std::uint8_t>> keys = {
      {"ElNo", 0},     {"Ord", scOrdinal},      {"Intrv", scInterval},  {"Reps", scRepetitions},
      {"Laps", scLapses}, {"LastRep", scLastRepetition}, {"NextRep", scNextRepetition}, {"Title", scTitle},
      {"Type", scImage},  {"Dif", scDifficulty},       {"Prior", scPriority},          {"FI", scForgettingIndex},
      {"Post", scPostpones}, {"Delay", scDelay},        {"AF", scAFactor},              {"UF", scUFactor}};
  for (const auto& [name, key] : keys)
    if (name == header) return key;
  return std::nullopt;
}

// ---- The grid ----------------------------------------------------------------------------------

TBrowserGrid::TBrowserGrid(TDatabase& db, std::uint8_t kind)
    : db_(db), items_(std::make_unique<TItems>(db, kind)), reversed_(kBrowserColumnCount, false) {}

TBrowserGrid::~TBrowserGrid() = default;

// The old marks and row states describe the former list, so both are dropped. marks_ gets its full
// size at once; fills_ stays empty until FillOf first needs it.
void TBrowserGrid::FillOut(const TBrowserParameters& parameters) {
  items_->FillOut(parameters);
  marks_.assign(static_cast<std::size_t>(Count()), rmUnfilled);
  fills_.clear();
}

void TBrowserGrid::ReplaceFromFile(std::uint8_t kind, const std::string& subsetFile) {
  // Copied before items_ is replaced, since the assignment below destroys the old object together
  // with its parameters. Only the file name changes; the other parameters carry over to the new
  // kind.
  TBrowserParameters parameters = items_->Parameters();
  parameters.subsetFile = subsetFile;
  items_ = std::make_unique<TItems>(db_, kind);
  FillOut(parameters);
}

// Brings marks_ to the length of the list when the list has grown or shrunk: new rows start
// unfilled and surplus ones are cut off. Marks that remain stay at their positions and are not
// matched to elements again.
void TBrowserGrid::EnsureMarks() {
  if (marks_.size() != static_cast<std::size_t>(Count())) marks_.resize(static_cast<std::size_t>(Count()), rmUnfilled);
}

// The row must lie in 1..Count(); nothing is checked here. The reference points into fills_ and
// must not be kept across a call that could resize it.
TBrowserGrid::TRowFill& TBrowserGrid::FillOf(int row) {
  if (fills_.size() != static_cast<std::size_t>(Count())) fills_.resize(static_cast<std::size_t>(Count()));
  return fills_[static_cast<std::size_t>(row) - 1];
}

// Returns 0 for a row outside the list and for a row without a usable element. An impossible
// number is also overwritten in the list: in a collection of 500 elements a stored 501 becomes 0,
// so later readers see 0 as well.
std::int32_t TBrowserGrid::ElementAt(int row) {
  if (row < 1 || row > Count()) return 0;
  std::int32_t n = items_->GetElement(row);
  if (n > db_.GetElementCount() || n < 0) {
    items_->SetElement(row, 0);
    n = 0;
  }
  EnsureMarks();
  auto& mark = marks_[static_cast<std::size_t>(row) - 1];
  // The first look at a row ends its unfilled state, so the selection cell reads "-" instead of
  // staying empty. A row already selected keeps its mark.
  if (mark == rmUnfilled) mark = rmOff;
  TRowFill& fill = FillOf(row);
  // Element data is read only when the row is new or holds another element than at the last fill.
  // The remembered state is what MarkGone later compares with, so a repaint alone must not renew
  // it.
  if (!fill.filled || fill.element != n) {
    TItemInfo r{};
    const bool read = n > 0 && db_.ReadElementData(n, r);
    fill = TRowFill{true, n, read && r.Status != esDeleted, false};
    // Every cell of a deleted element's row reads "...", its selection cell too.
    if (read && r.Status == esDeleted) mark = rmDeleted;
  }
  return n;
}

// Notices that an element shown as live has since been deleted, and switches its row to the "..
// (deleted) .." texts. Returns true for a row that is gone, also on repeated calls, and false when
// the element still lives.
bool TBrowserGrid::MarkGone(int row) {
  if (row < 1 || row > Count()) return false;
  TRowFill& fill = FillOf(row);
  // Only a row once filled as live can become gone. An element already deleted at the first fill
  // keeps its "..." cells.
  if (!fill.filled || !fill.live || fill.gone) return fill.gone;
  std::int32_t n = items_->GetElement(row);
  if (n != fill.element) return false;  // the list changed: the row is filled afresh
  TItemInfo r{};
  if (n > 0 && n <= db_.GetElementCount() && db_.ReadElementData(n, r) && r.Status != esDeleted) return false;
  // The zero goes into the list and into the fill alike, because Gone trusts the state only while
  // both numbers agree.
  if (n > db_.GetElementCount() || n < 0) {
    items_->SetElement(row, 0);
    n = 0;
  }
  fill = TRowFill{true, n, false, true};
  // A gone element also drops out of the selection, so SelectedElements no longer returns it.
  SetMark(row, false);
  return true;
}

// The number is compared as well as the flag: after a sort another element may stand in this row,
// and the old state must not be applied to it.
bool TBrowserGrid::Gone(int row) const {
  return row >= 1 && static_cast<std::size_t>(row) <= fills_.size() && fills_[static_cast<std::size_t>(row) - 1].gone &&
         fills_[static_cast<std::size_t>(row) - 1].element == items_->GetElement(row);
}

// Forgets what the row was filled with, its gone state included; the next ElementAt reads the
// element's data afresh.
void TBrowserGrid::ClearFillMarker(int row) {
  if (row >= 1 && static_cast<std::size_t>(row) <= fills_.size()) fills_[static_cast<std::size_t>(row) - 1] = {};
}

std::string TBrowserGrid::TitleOf(int row) {
  const std::int32_t n = ElementAt(row);
  if (n <= 0) return {};
  return WideToUtf8(db_.GetTitleText(n));
}

int TBrowserGrid::ImageIndex(int row) {
  const std::int32_t n = ElementAt(row);
  TItemInfo r{};
  // A deleted element's row shows no image, as it shows no texts but its number.
  if (n <= 0 || !db_.ReadElementData(n, r) || r.Status == esDeleted) return -1;
  return ElementImageIndex(r.Type, r.Status);
}

// The order of the tests decides what an unusual row shows: gone rows first, then the mark, then
// blanks for a row without an element. The element number is answered before the test for
// deletion, so a deleted element still shows it. CellLook picks colours from these texts, so a
// change of wording here must be matched there.
std::string TBrowserGrid::CellText(int row, const std::string& h) {
  if (Gone(row)) return h == "Title" ? ".. (deleted) .." : "-";
  // Must come before MarkText, as this call may turn an unfilled mark into "-" or "...".
  const std::int32_t n = ElementAt(row);
  if (h == "Sel") return MarkText(row);
  if (n <= 0) return {};
  TItemInfo r{};
  if (!db_.ReadElementData(n, r)) return {};
  if (h == "ElNo") return std::to_string(n);
  if (r.Status == esDeleted) return "...";
  const bool pending = r.Status == esPending;
  const bool memorized = r.Status == esMemorized;
  // Pending "-", memorized the value, dismissed empty.
  auto byStatus = [&](const std::string& value) { return pending ? std::string("-") : memorized ? value : ""; };
  if (h == "No") return std::to_string(row);
  if (h == "Title") return WideToUtf8(db_.GetTitleText(n));
  if (h == "Reps") return byStatus(std::to_string(r.Repetitions));
  // Only items count lapses: topics read "-" and other types stay empty, which CellLook colours
  // lime and red.
  if (h == "Laps") return r.Type == etTopic ? "-" : r.Type == etItem ? std::to_string(r.Lapses) : "";
  if (h == "Post") return std::to_string(r.Postpones);
  if (h == "Prior") return FormatFloat("0.###", GetPriority(n));
  if (h == "Delay") {
    std::int32_t days = 0;
    double recall = 0;
    const double d = db_.ComputeDelay(r, days, recall);
    // Larger delays get fewer decimals: 12.3 shows as "12", 3.46 as "3.5" and 1.234 as "1.23".
    // Exactly 10 still falls under one decimal and exactly 2 under two.
    return FormatFloat(d > 10 ? "0" : d > 2 ? "0.#" : "0.##", d);
  }
  if (h == "Intrv") return byStatus(std::to_string(r.Interval));
  if (h == "Ord") return FormatFloat("0.#", Real48ToDouble(r.Ordinal));
  // The next repetition is not stored but added up: a last repetition on day 100 with an interval
  // of 30 gives day 130. BuildChildSubset tests outstanding elements with the same sum.
  if (h == "NextRep") return byStatus(DateText(db_, std::int32_t{r.LastRepetition} + r.Interval));
  if (h == "LastRep") {
    const std::string day = RepetitionDayToText(db_, r.LastRepetition);
    if (memorized) return day;
    // An element that is not memorized shows its day in brackets, with d for dismissed and a for
    // the rest; CellLook recognises the two by their first characters. A day of 0 or less shows
    // "-".
    if (r.LastRepetition > 0) return (r.Status == esDismissed ? "[d: " : "[a: ") + day + "]";
    return "-";
  }
  // A stored 0 means that the element follows the collection's default forgetting index.
  if (h == "FI") return r.ForgettingIndex == 0 ? "Def" : std::to_string(r.ForgettingIndex);
  if (h == "Type") return TypeName(r.Type);
  // The estimate is a fraction, so 0.42 reads "42%". Pending and dismissed elements get "-" or
  // nothing, without a percent sign, and CellLook relies on that difference.
  if (h == "Dif") return byStatus(FormatFloat("0", db_.EstimateDifficulty(r) * 100) + "%");
  // Factors are stored in thousandths: 1200 reads "1.2".
  if (h == "AF") return FormatFloat("0.###", r.AFactor / 1000.0);
  if (h == "UF") return FormatFloat("0.###", r.UFactor / 1000.0);
  return {};
}

// Works from the header and the shown text alone and never reads the element, so it depends on the
// exact forms CellText produces. A cell that matches no rule keeps the default look.
TCellLook TBrowserGrid::CellLook(const std::string& h, const std::string& text) {
  auto look = [](TCellColour c) { return TCellLook{c, 0}; };
  if (h == "Sel") return look(TCellColour::ButtonFace);
  if (h == "LastRep") {
    if (text.rfind("[a", 0) == 0) return look(TCellColour::Aqua);
    if (text.rfind("[d", 0) == 0) return look(TCellColour::Yellow);
  }
  // In these columns an empty text means dismissed and "-" means pending. Dif joins them only
  // without a percent sign; with one it is coloured by its value further down.
  if (h == "NextRep" || h == "Intrv" || h == "Reps" || (h == "Dif" && text.find('%') == std::string::npos)) {
    if (text.empty()) return look(TCellColour::Yellow);
    if (text == "-") return look(TCellColour::Aqua);
  }
  if (h == "Dif" && text.find('%') != std::string::npos) {
    if (const auto rgb = PercentTextColor(text)) return TCellLook{TCellColour::Scale, *rgb};
  }
  // A priority takes the colour of its percentage: white from about 29.3 up, reddish towards 0.
  if (double x = 0; h == "Prior" && !text.empty() && TextToFloat(text, x))
    return TCellLook{TCellColour::Scale, PercentColor(x)};
  if (h == "Laps") {
    if (text == "-") return look(TCellColour::Lime);
    if (text.empty()) return look(TCellColour::Red);
  }
  return {};
}

// ---- Selection -------------------------------------------------------------------------------

TRowMark TBrowserGrid::Mark(int row) const {
  // The method is const and cannot lengthen marks_, so a row beyond its end counts as unfilled.
  if (row < 1 || static_cast<std::size_t>(row) > marks_.size()) return rmUnfilled;
  return static_cast<TRowMark>(marks_[static_cast<std::size_t>(row) - 1]);
}

std::string TBrowserGrid::MarkText(int row) const {
  switch (Mark(row)) {
    case rmOn: return "+";
    case rmOff: return "-";
    case rmIntersect: return "*";
    case rmDeleted: return "...";
    default: return "";
  }
}

// A row marked as deleted keeps its mark, so toggling cannot select it.
void TBrowserGrid::Toggle(int row) {
  if (row < 1 || row > Count()) return;
  EnsureMarks();
  auto& m = marks_[static_cast<std::size_t>(row) - 1];
  if (m == rmOn) m = rmOff;
  else if (m == rmOff || m == rmUnfilled) m = rmOn;
}

// Unlike Toggle, replaces whatever mark the row had. Rows outside the list are ignored, which lets
// callers pass numbers unchecked.
void TBrowserGrid::SetMark(int row, bool selected) {
  if (row < 1 || row > Count()) return;
  EnsureMarks();
  marks_[static_cast<std::size_t>(row) - 1] = selected ? rmOn : rmOff;
}

// Goes by position without reading any element, so rows not yet shown are selected too. Assigning
// the whole vector also sets its length, which makes EnsureMarks unnecessary here.
void TBrowserGrid::SelectAll() { marks_.assign(static_cast<std::size_t>(Count()), rmOn); }

void TBrowserGrid::ClearSelection() { marks_.assign(static_cast<std::size_t>(Count()), rmOff); }

void TBrowserGrid::InvertSelection() {
  EnsureMarks();
  TElementFileScope scope(db_);
  for (int row = 1; row <= Count(); ++row) {
    auto& m = marks_[static_cast<std::size_t>(row) - 1];
    if (m == rmOn) {
      m = rmOff;
    } else if (m == rmDeleted) {
      // A row reading "..." stays as it reads.
    } else if (m == rmUnfilled) {
      // A row not yet shown counts as unselected, so inverting selects it.
      m = rmOn;
    } else {
      // A row showing a deleted element ("...") stays unselected.
      const std::int32_t n = items_->GetElement(row);
      TItemInfo r{};
      // The element is read now because it may have been deleted since the row was filled. The
      // number's range is tested first, so ReadElementData gets only numbers that exist.
      const bool deleted = n <= 0 || n > db_.GetElementCount() || !db_.ReadElementData(n, r) || r.Status == esDeleted;
      m = deleted ? rmOff : rmOn;
    }
  }
}

// Limits the range to the list: with 10 rows, 8 to 15 marks rows 8 to 10. A first row beyond the
// last marks nothing.
void TBrowserGrid::SelectRows(int first, int last, bool selected) {
  first = std::max(first, 1);
  last = std::min(last, Count());
  for (int row = first; row <= last; ++row) SetMark(row, selected);
}

// The bounds are element numbers, both included, and not rows; the matching rows may lie scattered
// through the list.
void TBrowserGrid::SelectElements(std::int32_t first, std::int32_t last, bool selected) {
  for (int row = 1; row <= Count(); ++row) {
    const std::int32_t n = items_->GetElement(row);
    if (n >= first && n <= last) SetMark(row, selected);
  }
}

bool TBrowserGrid::UnselectBySubset(const std::string& subsetFile, bool intersect) {
  // Without intersect, rows whose element is in the file are unselected; with it, only selected
  // rows found in the file stay selected. If elements 3, 5 and 7 are selected and the file holds 5
  // and 9, the first leaves 3 and 7, the second leaves 5.
  try {
    TQueue file(subsetFile);
    if (file.LoadFailed()) throw std::runtime_error("Cannot read " + subsetFile);
    EnsureMarks();
    std::vector<std::uint8_t> marks = marks_;  // the work copy: a cancel keeps the old marks
    TProgressBox box;
    box.Start("Subset operation", file.Count());
    for (int i = 1; i <= file.Count(); ++i) {
      // Elements of the file that are not in this browser give no row and are passed over.
      const int row = items_->IndexOfElement(file.GetElement(i));
      if (row > 0) {
        // While intersecting, a selected row that is met gets the interim mark rmIntersect. An
        // element repeated in the file finds that mark and changes nothing.
        auto& m = marks[static_cast<std::size_t>(row) - 1];
        if (!intersect) m = rmOff;
        else if (m == rmOn) m = rmIntersect;
      }
      if (i % 100 == 0) {
        box.ShowDone(i);
        if (box.Break()) return false;
      }
    }
    // Both changes are made in one pass, each from the mark's old value: met rows become selected
    // and selected rows that were not met become unselected. Two separate passes in the wrong
    // order would unselect the met rows again.
    if (intersect)
      for (auto& m : marks) m = m == rmIntersect ? std::uint8_t{rmOn} : (m == rmOn ? std::uint8_t{rmOff} : m);
    marks_ = std::move(marks);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot process subset file " + subsetFile, &e);
    return false;
  }
}

int TBrowserGrid::SelectedCount() const {
  return static_cast<int>(std::count(marks_.begin(), marks_.end(), rmOn));
}

// The elements come in row order, which is also the order SaveSelection writes them in.
std::vector<std::int32_t> TBrowserGrid::SelectedElements() const {
  std::vector<std::int32_t> selected;
  for (std::size_t i = 0; i < marks_.size(); ++i)
    if (marks_[i] == rmOn) selected.push_back(items_->GetElement(static_cast<int>(i) + 1));
  return selected;
}

// ---- Sorting -----------------------------------------------------------------------------------

bool TBrowserGrid::Sort(std::uint8_t key, bool reverse) {
  // A list of one row or none has nothing to sort; false also tells SortByHeader to leave the
  // direction flag alone.
  if (Count() <= 1) return false;
  TQueue& list = items_->Elements();
  TQueue keys;
  if (key != 0) {
    TProgressBox box;
    box.Start("Sorting the browser", Count());
    if (!db_.ComputeSortKeys(list, keys, key, &box)) return false;  // cancelled: the list is untouched
  } else {
    keys.SetCount(Count());
    // Key 0 sorts by element number, so the list itself supplies the keys.
    for (int i = 1; i <= Count(); ++i) keys.SetElement(i, list.GetElement(i));
  }
  // Largest key first; equal keys keep their order. One 64-bit word per element (the key
  // turned so that an ascending sort puts the largest first, then the position) sorts
  // a million elements in a fraction of a second.
  const int count = Count();
  std::vector<std::uint64_t> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Flipping the top bit makes signed keys compare correctly as unsigned, and the complement
    // below then puts the largest first: 5 becomes 0x80000005 and then 0x7FFFFFFA, while -1
    // becomes 0x7FFFFFFF and then 0x80000000, so 5 precedes -1. This key hides the parameter of
    // the same name inside the loop.
    const auto key = static_cast<std::uint32_t>(keys.GetElement(i + 1)) ^ 0x80000000u;
    // The position in the low half makes every word different, so std::sort, which promises
    // nothing about equal values, still leaves equal keys in their old order.
    order[static_cast<std::size_t>(i)] = (std::uint64_t{~key} << 32) | static_cast<std::uint32_t>(i);
  }
  std::sort(order.begin(), order.end());
  // A copy is needed because writing the new order into the list overwrites places that are still
  // to be read.
  std::vector<std::int32_t> elements(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) elements[static_cast<std::size_t>(i)] = list.GetElement(i + 1);
  // The low 32 bits of each sorted word are the old position, counted from 0, and pick the element
  // that moves to this place.
  for (int i = 0; i < count; ++i)
    list.SetElement(i + 1, elements[static_cast<std::size_t>(order[static_cast<std::size_t>(i)] & 0xFFFFFFFFu)]);
  // Turning the whole list round also turns ties: elements 7 and 9 with equal keys come out as 9,
  // 7.
  if (reverse) list.Reverse();
  // The marks still describe the old order. The fills need no clearing, since ElementAt and Gone
  // compare the element number.
  ClearSelection();
  return true;
}

// Returns the flag as it was and then turns it, so successive calls for one header give false,
// true, false.
bool TBrowserGrid::ReverseOf(const std::string& header) {
  const int i = HeaderIndex(header);
  if (i < 0) return false;
  const bool reverse = reversed_[static_cast<std::size_t>(i)];
  reversed_[static_cast<std::size_t>(i)] = !reverse;
  return reverse;
}

bool TBrowserGrid::SortByHeader(const std::string& header) {
  const auto key = SortKeyOfHeader(header);
  if (!key || Count() < 2) return false;
  const int i = HeaderIndex(header);
  // Reads the flag without turning it. The first sort by a header therefore runs largest first,
  // the next one by the same header smallest first.
  const bool reverse = i >= 0 && reversed_[static_cast<std::size_t>(i)];
  if (!Sort(*key, reverse)) return false;
  ReverseOf(header);  // the flag turns only when the sort ran
  return true;
}

bool TBrowserGrid::SortForReview(const std::string& reviewFile) {
  // The list goes out to the review file before the sort and is loaded from that file after it. An
  // empty browser or a failed save ends here, with the list and the selection untouched.
  if (Count() == 0 || !SaveList(reviewFile)) return false;
  SortOutstanding(db_, false, 6, 66);
  items_->Elements().Clear(false);
  items_->Elements().LoadFromFile(reviewFile);
  ClearSelection();
  return true;
}

void TBrowserGrid::Randomize() {
  items_->Elements().Shuffle();
  ClearSelection();
}

// ---- Child lists and subset files --------------------------------------------------------

std::string TBrowserGrid::ChildRefusal(std::uint8_t child) const {
  // Judges by the kind of this browser alone, without reading an element. A text means the child
  // list would be empty or the same as this one: asking for items in a browser of kind 6 answers
  // "All elements are items". An empty string means that the child may be built.
  const std::uint8_t k = Kind();
  auto in = [k](std::initializer_list<int> kinds) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
  switch (child) {
    case bkMemorized:
      if (in({2, 4, 13, 15, 16})) return "All elements are memorized";
      if (in({1, 12})) return "No memorized elements";
      break;
    case bkPending:
      if (in({2, 4, 12, 13, 15, 16})) return "No pending elements";
      if (in({1})) return "All elements are pending";
      break;
    case bkDismissed:
      if (in({1, 2, 4, 13, 15, 16})) return "No dismissed elements";
      if (in({12})) return "All elements are dismissed";
      break;
    case bkTopics:
      if (in({5})) return "All elements are topics";
      if (in({6, 10})) return "No topics in non-topic browser";
      break;
    case bkItems:
      if (in({6})) return "All elements are items";
      if (in({5, 10})) return "No items in non-item browser";
      break;
    case bkTasks:
      if (in({10})) return "All elements are tasks";
      if (in({5, 6})) return "No tasks in non-task browser";
      break;
    case 7:
      if (in({7})) return "All elements are articles";
      if (in({6})) return "No articles in an item browser";
      break;
    case 8:
      if (in({8})) return "All elements are sources";
      break;
    case 9:
      if (in({9})) return "All descendants already included";
      break;
    default: break;
  }
  return {};
}

bool TBrowserGrid::BuildChildSubset(const std::string& file, std::uint8_t child, std::int32_t branchRoot) {
  // Writes the elements that pass the test of the child kind, in row order and each once. Kinds 8
  // and 9 add other elements than the one in the row, and branchRoot matters only to kind 11.
  try {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    TQueue result;
    std::unordered_set<std::int32_t> present;
    auto add = [&](std::int32_t n) {
      // The set tells whether the number is new. This matters for kinds 8 and 9, where several
      // rows can lead to the same element.
      if (present.insert(n).second) result.AddElement(n, true);
    };
    const std::int16_t today = db_.Today();
    TProgressBox box;
    box.Start("Generating child browser", Count());
    TElementFileScope scope(db_);
    for (int row = 1; row <= Count(); ++row) {
      if (row % 200 == 0) {
        box.ShowDone(row);
        box.ShowCount("Found", result.Count());
        // A break ends the scan but not the operation: what was found so far is still written and
        // the result is true.
        if (box.Break()) break;
      }
      const std::int32_t n = items_->GetElement(row);
      TItemInfo r{};
      if (n <= 0 || n > db_.GetElementCount() || !db_.ReadElementData(n, r) || r.Status == esDeleted) continue;
      bool passes = false;
      switch (child) {
        case bkPending: passes = r.Status == esPending; break;
        case bkOutstanding:
          // Due today or earlier: last repetition on day 100 and interval 30 pass from day 130 on,
          // but not on day 129.
          passes = r.Status == esMemorized && today >= std::int32_t{r.LastRepetition} + r.Interval;
          break;
        case bkTopics: passes = r.Type == etTopic; break;
        case bkItems: passes = r.Type == etItem; break;
        case bkTasks: passes = r.Type == etTask; break;
        case 7: passes = (r.Type == etTopic || r.Type == etTask) && db_.GetReference(n) == 0; break;
        case 8: {
          // The row leads to the element it refers to; a topic without a reference is its own
          // source, and other types without one add nothing. add is called directly, so passes
          // stays false.
          std::int32_t source = db_.GetReference(n);
          if (source == 0 && r.Type == etTopic) source = n;
          TItemInfo s{};
          if (source > 0 && db_.ReadElementData(source, s) && s.Status != esDeleted) add(source);
          break;
        }
        case 9: {
          TQueue branch;
          // Branches overlap when the browser holds both an element and its ancestor; add drops
          // the repeats.
          db_.CollectBranch(n, branch);
          for (int i = 1; i <= branch.Count(); ++i) add(branch.GetElement(i));
          break;
        }
        case 11: passes = branchRoot > 0 && db_.IsDescendant(n, branchRoot); break;
        case bkDismissed: passes = r.Status == esDismissed; break;
        case bkMemorized: passes = r.Status == esMemorized; break;
        case bkFiltered: passes = ElementQualifies(db_, n, r, CurrentFilter(), false); break;
        // Reads the marks during the scan, so the selection must stay intact until the loop has
        // ended.
        case bkSubset: passes = Mark(row) == rmOn; break;
        default: break;
      }
      if (passes) add(n);
    }
    result.SaveToFile(file);
    // Reached only after the file was written; if saving throws, the selection survives for
    // another try.
    ClearSelection();
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot generate child file " + file, &e);
    return false;
  }
}

// A failed write is reported here and returned as false, not thrown, so SortForReview can stop
// before it touches the list.
bool TBrowserGrid::SaveList(const std::string& file) const {
  try {
    const_cast<TQueue&>(items_->Elements()).SaveToFile(file);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot write to " + file, &e);
    return false;
  }
}

bool TBrowserGrid::SaveSelection(const std::string& file) const {
  const std::vector<std::int32_t> selected = SelectedElements();
  // The file is the bare 32-bit numbers one after another, without a header: three selected rows
  // make 12 bytes. The bytes have the order of the running machine.
  std::string bytes(reinterpret_cast<const char*>(selected.data()), selected.size() * sizeof(std::int32_t));
  std::string failure;
  if (!ReplaceWholeFile(file, bytes, failure)) {
    ReportException("Cannot write to " + file, failure);
    return false;
  }
  return true;
}

std::string TBrowserGrid::SubsetOperation(std::uint8_t op, const std::string& subsetFile, double ratio) {
  // Indexed by op, so the order must match the cases of the switch below; the check on op guards
  // both.
  static const char* const saved[] = {"ADD.SUB", "SUBTRACT.SUB", "INTRSECT.SUB", "INTERSPERSE.SUB"};
  if (op > 3) return {};
  try {
    TStoreOperation operation;
    // The subset functions combine files, not lists in memory, so the browser's list is first
    // written to a file of its own. The ratio is used only for op 3.
    const std::string own = SubsetPath(db_, saved[op]);
    const std::string result = SubsetPath(db_, "results.sub");
    SaveList(own);
    switch (op) {
      case 0: AddSubsetFiles(own, subsetFile, result); break;
      case 1: SubtractSubsetFiles(own, subsetFile, result); break;
      case 2: IntersectSubsetFiles(own, subsetFile, result); break;
      default: IntersperseSubsetFiles(own, subsetFile, result, ratio); break;
    }
    // An empty result leaves no results.sub behind, also where none was before: the
    // empty list deletes the file it was written to.
    std::error_code ec;
    // With an error code these queries do not throw. A failed file_size gives the largest possible
    // value, which is not 0, so the file is then left alone.
    if (std::filesystem::is_regular_file(result, ec) && std::filesystem::file_size(result, ec) == 0)
      TQueue().SaveToFile(result);
    // The path comes back also when the result was empty and its file was removed, so a caller
    // must expect that it may not exist. Only an empty string means failure.
    return result;
  } catch (const std::exception& e) {
    ReportException("Cannot process subset file " + subsetFile, &e);
    return {};
  }
}

void ReplaceQueueWithList(TQueue& queue, const TQueue& list) {
  TStoreOperation operation;
  // Auto-save is off while the queue is emptied and refilled, so its file is written once, with
  // the full content. The list must not be the queue itself, which is cleared before the list is
  // read.
  const bool autoSave = queue.IsAutoSave();
  queue.SetAutoSave(false);
  queue.Clear(false);
  queue.AddQueue(list, true);
  // A queue without a file name changes in memory only.
  if (!queue.FileName().empty()) queue.SaveToFile(queue.FileName());
  queue.SetAutoSave(autoSave);
}

void SaveLastBrowserFiles(TBrowserGrid& grid) {
  if (AccessMode() == amRead) return;
  try {
    TDatabase& db = grid.Database();
    // The former last browser is copied to prev_browser.sub before the new list overwrites it; the
    // other order would leave two copies of the new list. A failed copy is ignored and the saving
    // goes on.
    const std::string last = SubsetPath(db, "last_browser.sub");
    std::error_code ec;
    if (std::filesystem::exists(last, ec))
      std::filesystem::copy_file(last, SubsetPath(db, "prev_browser.sub"),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    grid.SaveList(last);
    // Only these three kinds have a second file of their own; for the others the pointer stays
    // null and nothing more is written.
    const char* own = grid.Kind() == bkElements  ? "last_all.sub"
                      : grid.Kind() == bkPending ? "last_pending.sub"
                      : grid.Kind() == bkMemorized ? "last_memorized.sub"
                                                   : nullptr;
    if (own) grid.SaveList(SubsetPath(db, own));
  } catch (const std::exception& e) {
    ReportException("Error saving last browser", &e);
  }
}

// ---- Title search --------------------------------------------------------------------------

int TBrowserGrid::FindTitle(const std::string& text, int fromRow, TFindOptions options) {
  // The search begins beside fromRow, not on it, so passing the last row found continues from
  // there; going down from 0 starts at row 1. The result 0 stands alike for no match, a cancel and
  // an error.
  if (text.empty()) return 0;
  try {
    const bool down = (options & frDown) != 0;
    std::unique_ptr<TProgressBox> box;
    int visited = 0;
    for (int row = down ? fromRow + 1 : fromRow - 1; down ? row <= Count() : row >= 1; row += down ? 1 : -1) {
      // The progress box appears only at the 40th row visited, so a short search runs without one.
      // The user's break is also noticed only at every 40th row.
      if (++visited % 40 == 0) {
        if (!box) {
          box = std::make_unique<TProgressBox>();
          box->Start("Searching for \"" + text + "\"", down ? Count() - fromRow : fromRow);
        }
        box->ShowDone(visited);
        if (box->Break()) return 0;
      }
      if (FindStringInText(text, TitleOf(row), options) > 0) return row;
    }
    return 0;
  } catch (const std::exception& e) {
    ReportException("Error scanning browser for " + text, &e);
    return 0;
  }
}

int TBrowserGrid::FindAllTitles(const std::string& text, TFindOptions options, const std::string& caption) {
  // Adds the matching rows to the selection and unselects none. Returns the number of matches,
  // counting rows that were already selected, and -1 after a cancel or an error.
  if (text.empty()) return 0;
  try {
    EnsureMarks();
    // Matches are collected in a copy, so a cancel halfway leaves the selected rows as they were.
    std::vector<std::uint8_t> marks = marks_;
    std::unique_ptr<TProgressBox> box;
    int found = 0;
    for (int row = 1; row <= Count(); ++row) {
      if (row >= 40 && row % 40 == 0) {
        if (!box) {
          box = std::make_unique<TProgressBox>();
          box->Start("Searching for \"" + text + "\" in browser: " + caption, Count());
        }
        box->ShowDone(row);
        if (box->Break()) return -1;
      }
      if (FindStringInText(text, TitleOf(row), options) > 0) {
        marks[static_cast<std::size_t>(row) - 1] = rmOn;
        ++found;
      } else if (marks[static_cast<std::size_t>(row) - 1] == rmUnfilled) {
        // A row that was searched without a match gets a definite unselected mark, so its
        // selection cell does not stay empty.
        marks[static_cast<std::size_t>(row) - 1] = rmOff;
      }
    }
    marks_ = std::move(marks);
    return found;
  } catch (const std::exception& e) {
    ReportException("Error searching browser for " + text, &e);
    return -1;
  }
}

}  // namespace qv
