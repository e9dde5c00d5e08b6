// A whole element as clipboard text: the element text format of one element with its
// components and repetition history ("Copy element"), the test that tells such a text
// from any other text, and the reading of one into a new element ("Paste element"). The
// element window, the contents window and the browsers all copy and paste through here.
#pragma once

#include <cstdint>
#include <string>

#include "collection/records.h"

namespace qv {

class TDatabase;
struct TTransferredElement;

// Element n's block with its components, learning data and repetition history (the
// options 2, 1, 1, 1), lines joined by CR LF. Empty, reported as "Error converting element
// to text", when it cannot be written.
std::string ElementClipboardText(TDatabase& db, std::int32_t n);

// A text is an element text when it holds all of "Begin ElementInfo #", "End Element #"
// and "ParentTitle=".
bool IsElementText(const std::string& text);
// What the contents window asks before offering Paste: the text begins "Begin Element #"
// (leading blanks and line breaks aside).
bool BeginsWithElement(const std::string& text);

// The first element of the text; false when the text holds none.
bool ReadElementText(const std::string& text, TTransferredElement& element);

// Fills element n, a fresh element of this collection, from the element read from a
// text: its learning data, repetition history (renumbered to n), components and title.
// Files the text names are taken only from the folder of the collection that wrote it,
// or of this collection. False, reported as "Error parsing text with element data", on
// failure; what was written stays.
bool FillElementFromText(TDatabase& db, std::int32_t n, const TTransferredElement& element);
// Element n's components and element parameters become those of the text (its task and
// category kept with `keepTask`); its old components leave their registry members. False
// when the text holds no components. With `fault` the component list must read whole: it
// is read first, and a damaged one gives false with the first failure in `fault`, the
// element left as it was stored (without, the components that read well are taken).
bool ReplaceComponentsFromText(TDatabase& db, std::int32_t n, const TTransferredElement& element, bool keepTask,
                               std::string* fault = nullptr);
// The components read from a template text file (*.TPL) replace element n's own: false,
// with the reason in `fault` and element n as it was stored, when the file cannot be read
// or holds no component part. Faults inside the part are reported as they are read (a
// coordinate that does not read gives the fallback place, a block that does not read is
// dropped, a count not met is said) and the components that read well are taken.
bool ReplaceComponentsFromTemplateFile(TDatabase& db, std::int32_t n, const std::string& file, std::string& fault);

}  // namespace qv
