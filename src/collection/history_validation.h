// The validation of repetition histories and the rebuild of the history file.
//
// A history read from disk can hold records of other elements, repetitions recorded
// twice or moved back by a day, records out of order and later repetitions without an
// interval. ValidateElementHistory turns such a history into a clean chronological
// sequence in memory; ReadCheckedElementHistory reads and validates an element's history
// and writes a corrected one back (outside a repair). RebuildRepetitionHistory, the
// repair's history phase, writes every element's validated chain into a new compact file.
//
// Positions are 0-based here (index 0 is the earliest record).
#pragma once

#include <cstddef>
#include <cstdint>

#include "collection/repetition_history.h"

namespace qv {

// Corrects the history in place; true when anything was changed or found wrong. A
// history whose swaps keep undoing each other is reported as circular after the 100th
// pass and left as it then stands.
bool ValidateElementHistory(TDatabase& db, TElementHistory& history, std::int32_t element);

// ReadElementHistory followed by ValidateElementHistory. When errors were found: during a
// repair they are only reported; otherwise the corrected history is saved (or the
// element's history deleted when nothing is left) and `head` becomes the element's new
// history head. Without errors `head` is left as it came. In read access nothing is
// written back. The history file must be open.
void ReadCheckedElementHistory(TDatabase& db, std::int32_t element, TElementHistory& history, std::int32_t& head);

// Records k and k + 1 are one repetition recorded on two consecutive days (reported as
// a backward reschedule): true, and k + 1 is then the later-dated of the two (k moves one
// back when the later record came first; it may become -1).
bool DetectBackwardReschedule(TDatabase& db, const TElementHistory& history, std::ptrdiff_t& k);

// What the validation did with records j and j + 1: 0 nothing, 1 swapped them, 2 deleted
// j, 3 deleted j + 1, 4 filled in the zero interval of j + 1.
int ClassifyRecordPair(TDatabase& db, TElementHistory& history, std::size_t j);
// Whether records j and j + 1 fit better in the other order.
bool ShouldSwapRecords(TDatabase& db, const TElementHistory& history, std::size_t j);
// How plausibly record x directly follows record y, 0..1. A null x stands for "nothing
// after", a null y for "nothing before".
double SuccessionScore(const TRepetitionRecord* x, const TRepetitionRecord* y);
// Removes the record at the position.
void DeleteHistoryRecord(TElementHistory& history, std::size_t position);

// ---- The rebuild ----------------------------------------------------------------------------------

// The repair's history phase: every element's validated history goes as one chain into
// info/NewRepHist.dat, the records no chain reached are reported (and kept in
// reports/StrayRepetitions.txt), the new file replaces RepetitionHist.dat and every
// history head is set. A cancel (`cancelled` comes back true) leaves the old file and
// every head as they were.
void RebuildRepetitionHistory(TDatabase& db, bool& cancelled);

}  // namespace qv
