// Incremental reading in the element window: extracts and clozes made from the selection
// of the displayed article, read-points, ignored text, splitting an article at split
// marks, decomposing an enumeration cloze, dismembering a multi-component element,
// finishing an article (Done) and listing its extracts.
//
// Every new element is a child of the displayed element (the parent): it is appended as
// the parent's last child with the parent's category, receives a copy of the parent's
// components and parameters (its source link names the first article), and then its text
// component is given its own text. The parent stays displayed; the passage it gave is
// marked in it as processed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TDatabase;
class TElWind;
enum TElementType : std::uint8_t;

// What the reading commands ask of other windows; a hook left empty does nothing.
struct TReadingWindows {
  // The main window's subset browser on the subset file.
  std::function<void(const std::string& file)> openSubsetBrowser;
};
TReadingWindows& ReadingWindows();

// The background colours (0x00BBGGRR) of processed text in HTML components, by kind:
// 1 extracted, 2 clozed, 3 ignored, 4 the cloze marker, 5 mailed fragment, 6 mailed
// question, 7 mailed answer, 8 other.
std::int32_t ProcessedBackground(int kind);
// The colour as the HTML view's command takes it ("#RRGGBB").
std::u16string HtmlColour(std::int32_t bgr);

// The component the reading commands work on: the current Text, RTF or HTML component
// when it is being edited, else the first one being edited; 0 when none.
int GetEditedTextComponent(TElWind& w);
// Marks the selection of component n as processed text of the kind.
void SetProcessedFont(TElWind& w, int n, int kind);
// Replaces the selection of component n by the plain text (in an HTML component its
// lines become HTML lines), which ends selected and marked as processed text of the kind.
void InsertProcessedText(TElWind& w, int n, const std::u16string& text, int kind);

// kind 0 topic, 2 task; `memorize` memorizes the extract at once, `ask` adds the
// scheduling question. The new element's number, 0 when nothing was made.
std::int32_t ExtractSelection(TElWind& w, std::uint8_t kind, bool memorize, bool ask);
std::int32_t ClozeSelection(TElWind& w, bool memorize, bool ask);
// The main menu's Cloze key (Alt+Z): a cloze of the selection, memorized, only while the
// current component is a Text, RTF or HTML component being edited; otherwise nothing.
std::int32_t ClozeFromKey(TElWind& w);

void SetReadPoint(TElWind& w);
void GoToReadPoint(TElWind& w);
void ClearReadPointClick(TElWind& w);
void IgnoreTextClick(TElWind& w);

// ---- Whole articles ---------------------------------------------------------------------------

inline constexpr const char* kSplitMark = "###SplitMark###";
// The portions of an HTML text cut at split marks (any case); empty portions are dropped.
std::vector<std::string> SplitAtMarks(const std::string& html);
// One text per alternative of the first "{a/b/c}" enumeration (separators outside tags);
// empty when there is no well-formed enumeration with at least two alternatives.
std::vector<std::string> ParseEnumeration(const std::string& html);
// The HTML without the ranges from "<FONT class=extract" to their matching "</FONT>" and
// without the spans the HTML view paints with the extract background.
std::string WithoutProcessedText(const std::string& html);

// The parent of new children: its number, category and caption (the children's titles
// start as "Child: " + caption until their text gives them one).
struct TChildSource {
  std::int32_t parent = 0;
  std::int32_t category = 0;
  std::u16string caption;
};
// A child of the type appended as the parent's last child with a copy of its components
// and parameters; 0 when none could be made.
std::int32_t AppendChildCopy(TDatabase& db, const TChildSource& source, TElementType type);
// One memorized topic per portion of the HTML of component n (with the reference block
// when the reference text is not empty); the new elements in order.
std::vector<std::int32_t> MakeSplitPortions(TDatabase& db, const TChildSource& source, int n, const std::string& html,
                                            const std::string& reference);

void InsertSplitMark(TElWind& w);
void SplitArticle(TElWind& w);
void Decompose(TElWind& w);
void Dismember(TElWind& w);
// options: "d"/"D" delete only processed texts, "r"/"R" erase repetition history (upper
// case: chosen).
void ExecuteDone(TElWind& w, const std::string& options);
// Done with its option dialog.
void DoneClick(TElWind& w);
void DeleteProcessedText(TElWind& w, int n);
// The displayed element's article and every element extracted from it, as the subset
// file "subsets/extracts.sub"; its path ("" when it could not be made).
std::string LocateExtracts(TElWind& w);
// Locate extracts, then the subset browser on them.
void LocateExtractsClick(TElWind& w);

}  // namespace qv
