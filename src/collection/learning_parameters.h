// Single learning parameters of an element and the measures derived from its record.
//
// The setters and readers are members of TDatabase (database.h, learning_parameters.cpp):
// SetAFactor, GetAFactor, ScaleAFactor, SetForgettingIndex, SetOrdinal, GetOrdinal,
// ChangePriority, ComputeDelay, GetItemDelay, GetTopicDelay, EstimateDifficulty,
// EstimateDifficultyComponents, ComputeSortKeys, GetTreeOrdinal and PassesElementFilter.
// A setter takes a memorized element out of the header's statistics with its old values
// and puts it back with the new ones. Here are the setters that take what the user typed
// in the element parameters and priority dialogs, and the sort criteria.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TDatabase;

// The criteria of TDatabase::ComputeSortKeys (larger keys sort first); any other
// criterion gives every element the key 0.
enum TSortCriterion : std::uint8_t {
  scNone = 0,
  scOrdinal = 1,         // ordinal x 100 (ordinals above 1,000,000 as 1,000,000)
  scInterval = 2,
  scRepetitions = 3,
  scLapses = 4,
  scLastRepetition = 5,
  scNextRepetition = 6,  // last repetition + interval
  scTitle = 7,           // earlier titles in the text registry's name order first
  scDifficulty = 8,      // difficulty x 100
  scPriority = 9,        // 200000 - the place in the priority queue
  scForgettingIndex = 10,
  scPostpones = 11,
  scDelay = 12,          // delay factor x 100
  scImage = 13,          // the image index of the type and status
  scTreeOrder = 14,      // tree ordinal: earlier in tree order first
  scAFactor = 15,        // thousandths
  scUFactor = 16,        // thousandths
};

// The forgetting index typed for the element: 0 (the collection's default) or 3 to 20;
// any other number is brought into 3..20 with a message ("Wrong forgetting index: ").
// A text that is not a number counts as 0.
void SetForgettingIndexText(TDatabase& db, std::int32_t n, const std::string& text);
// The A-Factor typed for the element: 1 and 0 mean 1.01; below 1.01 becomes 1.01, above
// 6.5 becomes 2.0, and 4.0 to 6.5 is kept, each with a message ("Wrong A-Factor: "), as
// is a text that is not a number (1.01).
void SetAFactorText(TDatabase& db, std::int32_t n, const std::string& text);
// The ordinal typed for the element: a number from 0 to 1,000,000, else "Wrong Ordinal ".
void SetOrdinalText(TDatabase& db, std::int32_t n, const std::string& text);

}  // namespace qv
