// Templates applied to component data: the component-by-component merge of two component
// datas in five modes, the thirteen standard layouts a new template or element can start
// from, and the tests that tell whether a layout can carry a question and an answer or a
// multiple-choice test.
//
// The merge (ImportTemplate) fills the components of the target with the contents of the
// source's components: a text-like source component (Text, Spell, RTF, HTML) fills the
// first unfilled text-like target component, any other the first unfilled target
// component of its own type. The target keeps its layout (place, size, colours, fonts),
// except that shapes and lines take the source's rectangle; the source gives contents,
// display-at masks, hyperlinks and multiple-choice marks. A merge changes no user list.
//
// Where the modes are used:
//   0  applying a template to an element's stored data (a layout copy of the template
//      merged with the element's own components, which are appended when unmatched);
//   1  showing an element with a template: a full copy of the template's data receives
//      the element's own components and its task, category, read point and hyperlink;
//   2  saving an element shown with a template: the element's own components take what
//      was edited, and the template's components are not added;
//   3, 4  updating a template from an element shown with it (3 also drops the target
//      components that the old template data does not cover).
//
// Marks left on the target's slots: T.Ext on each target component that no source
// component filled; S.Ext on each component appended from the source; the source number
// of every filled or appended component is the source component it came from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "registries/component_data.h"

namespace qv {

struct TCategoryRecord;

// ---- Merge ------------------------------------------------------------------------------------

// Flag bits of the merge options.
constexpr std::uint8_t kMergeRemoveUnmatched = 1;    // target components left unfilled are removed
constexpr std::uint8_t kMergeNeverAppend = 2;        // unmatched source components are dropped
constexpr std::uint8_t kMergeNoAppendIfSource = 4;   // ... when the source's change mark has bit 1
constexpr std::uint8_t kMergeNoAppendIfTarget = 8;   // ... when the target's change mark has bit 1

// The change-mark bit the merge tests.
constexpr std::uint8_t kChangeMarkOwnComponents = 2;

struct TTemplateMergeOptions {
  bool copyParameters = false;  // task, category, read point and hyperlink from the source
  std::uint8_t flags = 0;
};

// The options of merge mode 0 to 4: 0 parameters, flags 4; 1 parameters, 12; 2
// parameters, 2; 3 no parameters, 3; 4 no parameters, 2. Any other mode: mode 4's
// (nothing appended, nothing removed, no parameters).
TTemplateMergeOptions TemplateMergeOptions(int mode);

// Merges the source's components into the target (this data) in the mode. Sets the
// modified flag. A failure is reported ("Error importing template content"); the
// parameters are then not copied.
void ImportTemplate(TComponentData& target, const TComponentData& source, int mode);

// The background an element shows with a template: its own picture and arrangement when
// it has a picture of its own, or when the template has none (the collection's default
// then shows in the element's arrangement); else the template's. `shown` holds the
// template's parameters and takes the element's pair where it wins.
void TakeOwnBackground(TElementParameters& shown, const TElementParameters& own);

// Places source component a: fills the first unfilled counterpart of the target (marking
// it in `used`, one flag per target component number), or appends a copy of it unless the
// options forbid, or drops it.
void MergeComponentFrom(TComponentData& target, const TComponentData& source, int a,
                        const TTemplateMergeOptions& options, std::array<bool, kMaxComponents + 1>& used);

// Gives the target (a template's data rewritten from what an element shows with it) the
// contents of the template's stored data `source`: every member the target's components
// refer to (text, picture, sound and its caption, video, script, binary, OLE object) is
// cleared, then each source component hands its members to the target component the merge
// would fill with it. A target component that no source component fills keeps none. The
// target keeps its components, their layout, fonts, stylesheets and colours; with
// `dropSourceExtras` the components a merge appended from an element (S.Ext) are removed
// first. No user list changes.
void TakeTemplateContents(TComponentData& target, const TComponentData& source, bool dropSourceExtras);

// Fills target component c from source component a: c keeps its layout and takes a's
// contents by c's type, and then a's display-at mask, hyperlink and multiple-choice mark;
// its source number becomes a. When a was itself appended by an earlier merge (its S.Ext
// mark), c becomes a full copy of a instead.
void FillComponentFrom(TComponentData& target, const TComponentData& source, int a, int c);

// With `keepWhenComponents` set and components present: nothing. Otherwise the change mark
// is cleared (setting the modified flag when it was set) and so are the T.Ext and S.Ext
// marks of all components.
void ClearExtractMarks(TComponentData& data, bool keepWhenComponents);

// ---- Standard layouts -------------------------------------------------------------------------

constexpr int kStandardTemplateCount = 13;

// The name of standard template 1 to 13 ("RTF Item", "Classic", ... "Item"); empty for any
// other number.
std::string StandardTemplateName(int number);

// Adds the components of standard layout 1 to 13 (the layout of the standard template of
// that number) to the data and sets Scaled 1; a number outside 1 to 13 adds nothing.
// Failure: "Cannot set predefined template".
void SetStandardLayout(TComponentData& data, int layout);

// Adds k + 1 Text components stacked over the scroll box: the question (button face) and
// k choices, each marked a wrong answer; element colour button shadow, Scaled 1. With
// h = (92 - 4k) div (k + 1), component i lies at left 2, top 4i + h(i - 1), width 96,
// height h (percent).
void MakeMultipleChoiceLayout(TComponentData& data, int answers);

// ---- Question and answer checks -------------------------------------------------------------------

// One pass over the components: the question is the first Text, RTF or HTML question
// component; the answer the first Text, RTF or HTML answer component or the first Spell
// component, whichever comes first (`spellAnswer` tells which); the sound the first Sound
// component, the image the first Image component (0 each when none). True when question
// and answer exist and, when asked for, a sound and an image.
// Failure: "Error verifying Q&A template", false.
bool FindQATemplateComponents(const TComponentData& data, bool needSound, bool needImage, int& question,
                              int& answer, int& sound, int& image, bool& spellAnswer);
// FindQATemplateComponents asking for neither a sound nor an image.
bool CheckQATemplate(const TComponentData& data, int& question, int& answer);
// The question is the first Text question component; every later Text question component
// is a choice. True when a question exists and there are at least two choices.
// Failure: "Error verifying MCT template", false.
bool CheckMCTTemplate(const TComponentData& data, int& question, int& choices);

// The category's template for new elements of the type: the topic template for a topic
// (0), the item template for an item (1), the task template for a task (2); 0 otherwise.
std::int32_t GetCategoryTemplate(const TCategoryRecord& record, std::uint8_t elementType);

}  // namespace qv
