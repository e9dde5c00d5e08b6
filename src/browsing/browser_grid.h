// The element browser's core: the list a browser shows (an element set of one browser
// kind), the texts and colours of its cells, its sort keys and sorting, the selection
// markers of its rows, the child lists derived from it, its subset-file arithmetic and
// the search of its titles. The window (forms/browser_window.h) only draws what this
// holds and calls its commands.
//
// Rows are 1-based like the list's positions. Cell texts are computed when a row is
// asked for, never in advance, so a browser of every element of a large collection
// opens at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collection/element_sets.h"
#include "foundation/strings.h"

namespace qv {

class TDatabase;
class TProgressBox;

// The caption of a browser of the kind over `count` elements: the kind's own caption
// (kind 4 says its day range), then " (no elements)" or " (<count> elements)"; with a
// translated interface the bare caption, or " (<count>)".
std::string BrowserKindCaption(TDatabase& db, std::uint8_t kind, const TBrowserParameters& parameters,
                               bool translated);
std::string BrowserCaption(TDatabase& db, std::uint8_t kind, const TBrowserParameters& parameters, int count,
                           bool translated);

// The hint of a column's header; for the title the row's title is quoted after it.
std::string ColumnHint(const std::string& header, const std::string& title);
// The sort key of a header click: "ElNo" 0, "Ord" 1, ... "UF" 16; nullopt for "Sel",
// "No" and unknown headers.
std::optional<std::uint8_t> SortKeyOfHeader(const std::string& header);

// The background of a cell that does not keep the window colour.
enum class TCellColour : std::uint8_t { Window, ButtonFace, Aqua, Yellow, Lime, Red, Scale };
struct TCellLook {
  TCellColour colour = TCellColour::Window;
  std::uint32_t rgb = 0;  // for Scale: 0xRRGGBB
};

// Selection markers of a row. A row filled with a deleted element reads "..." in its
// selection cell too: neither selected nor unselected, until a command marks it.
enum TRowMark : std::uint8_t { rmUnfilled = 0, rmOff = 1, rmOn = 2, rmIntersect = 3, rmDeleted = 4 };

class TBrowserGrid;
class TQueue;

// The queue (the collection's pending or final-drill queue) becomes a copy of the list and
// is written to its file once.
void ReplaceQueueWithList(TQueue& queue, const TQueue& list);

// The last-browser files of a browser that opened: last_browser.sub (the previous one
// kept as prev_browser.sub) and, for kinds 0, 1 and 13, last_all.sub, last_pending.sub or
// last_memorized.sub. Nothing in read access; "Error saving last browser" on failure.
void SaveLastBrowserFiles(TBrowserGrid& grid);

class TBrowserGrid {
 public:
  TBrowserGrid(TDatabase& db, std::uint8_t kind);
  ~TBrowserGrid();
  TBrowserGrid(const TBrowserGrid&) = delete;
  TBrowserGrid& operator=(const TBrowserGrid&) = delete;

  TDatabase& Database() const { return db_; }
  std::uint8_t Kind() const { return items_->Kind(); }
  const TBrowserParameters& Parameters() const { return items_->Parameters(); }
  TItems& Items() { return *items_; }
  int Count() const { return items_->Count(); }

  // Fills the list by its kind and parameters (a scan shows its progress box; a cancel
  // keeps what was found).
  void FillOut(const TBrowserParameters& parameters);
  // The list becomes the elements of the subset file (kind 17).
  void ReplaceFromFile(std::uint8_t kind, const std::string& subsetFile);
  // Saves the list as the file, sorts the file as outstanding repetitions are sorted for
  // review (randomization 6, topics 66 %) and takes the list back from it; the
  // selection is cleared. False when the list could not be saved.
  bool SortForReview(const std::string& reviewFile);

  // ---- Rows and cells ----

  // The element of the row; 0 outside the list. An element number beyond the collection
  // is replaced by 0 in the list the first time its row is asked for.
  std::int32_t ElementAt(int row);
  // The text of a cell of the row under the column's header ("" for an empty row): the
  // title in UTF-8, every letter kept, the other columns in the code page. A deleted
  // element's row reads "..." but for its number; a row found gone when selected reads
  // "-" in every cell and ".. (deleted) .." as its title.
  std::string CellText(int row, const std::string& header);
  // Selecting a row that was filled with a live element whose element has been deleted
  // since (or lies beyond the collection now): the row reads as gone until it is filled
  // again, and it is no longer selected. True when the row reads as gone.
  bool MarkGone(int row);
  bool Gone(int row) const;
  // Every row (or the one row) is filled again when next drawn.
  void ClearFillMarkers() { fills_.clear(); }
  void ClearFillMarker(int row);
  // The background of a cell with the given text.
  static TCellLook CellLook(const std::string& header, const std::string& text);
  // The element's image index (by type and status); -1 for a row without element or with
  // a deleted one.
  int ImageIndex(int row);
  // The row of the element (its first position); 0 when absent.
  int RowOf(std::int32_t element) const { return items_->IndexOfElement(element); }

  // ---- Selection ----

  TRowMark Mark(int row) const;
  // "+" selected, "-" not, "" not yet filled.
  std::string MarkText(int row) const;
  void Toggle(int row);
  void SetMark(int row, bool selected);
  void SelectAll();
  void ClearSelection();
  // Unselected rows become selected unless their element is deleted; selected ones
  // become unselected.
  void InvertSelection();
  // Rows first..last (clamped to the list) get the mark.
  void SelectRows(int first, int last, bool selected);
  // Rows whose element lies in first..last get the mark.
  void SelectElements(std::int32_t first, std::int32_t last, bool selected);
  // The subset file's elements are unselected (subtract) or only they stay selected
  // (intersect). A progress box "Subset operation" polls for cancel every 100 elements;
  // a cancel leaves the selection as it was. False after a cancel or failure.
  bool UnselectBySubset(const std::string& subsetFile, bool intersect);
  int SelectedCount() const;
  // The selected rows' elements in row order.
  std::vector<std::int32_t> SelectedElements() const;

  // ---- Sorting ----

  // Sorts the list by the key (TSortCriterion numbers; 0 the element number), largest
  // first; with `reverse` the order is turned round after. The keys are computed under a
  // progress box that polls for cancel; a cancelled sort leaves the list and its
  // selection as they were and gives false. A sort clears the selection.
  bool Sort(std::uint8_t key, bool reverse);
  // A header click: the column's reversed flag decides whether the order is turned and
  // is toggled; "Sel", "No" and lists of fewer than two elements sort nothing.
  bool SortByHeader(const std::string& header);
  // Clears the reversed flags of every column (a new browser).
  void ClearReversedFlags() { reversed_.assign(reversed_.size(), false); }
  // Shuffles the list (and clears the selection).
  void Randomize();

  // ---- Child lists and subset files ----

  // The information shown instead of a child browser of the kind (empty: build it).
  std::string ChildRefusal(std::uint8_t childKind) const;
  // Builds the child list of the kind into the file (kinds 1, 4, 5, 6, 7, 8, 9, 10, 11,
  // 12, 13, 14, 17) under the progress box "Generating child browser"; the selection is
  // cleared afterwards. The branch root serves kind 11. False on failure (reported) or
  // cancel (what was found is saved).
  bool BuildChildSubset(const std::string& file, std::uint8_t childKind, std::int32_t branchRoot = 0);
  // Writes the list; an empty list deletes the file.
  bool SaveList(const std::string& file) const;
  // Writes the selected rows' elements (an empty file when none).
  bool SaveSelection(const std::string& file) const;
  // Subset operations 0 add, 1 subtract, 2 intersect, 3 intersperse (with the ratio):
  // the list is saved as ADD.SUB, SUBTRACT.SUB, INTRSECT.SUB or INTERSPERSE.SUB and the
  // result written to results.sub in the subsets folder. The result file's path.
  std::string SubsetOperation(std::uint8_t op, const std::string& subsetFile, double ratio);

  // ---- Title search ----

  // The first row after (down) or before `fromRow` whose title holds the UTF-8 text under
  // the options (without match case, in any letter case of the full Unicode mapping); 0 when none or cancelled. Every 40 rows a progress box polls for cancel.
  int FindTitle(const std::string& text, int fromRow, TFindOptions options);
  // Marks every row whose title holds the text; the number marked (-1 when cancelled,
  // the marks then as they were).
  int FindAllTitles(const std::string& text, TFindOptions options, const std::string& caption);

 private:
  std::string TitleOf(int row);
  void EnsureMarks();
  // The fill marker of each row: the element it was filled with, whether that element
  // was live then, and whether selecting the row found it gone.
  struct TRowFill {
    bool filled = false;
    std::int32_t element = 0;
    bool live = false;
    bool gone = false;
  };
  TRowFill& FillOf(int row);
  bool ReverseOf(const std::string& header);

  TDatabase& db_;
  std::unique_ptr<TItems> items_;
  std::vector<std::uint8_t> marks_;
  std::vector<TRowFill> fills_;
  std::vector<bool> reversed_;  // by header, in DefaultBrowserColumns order
};

}  // namespace qv
