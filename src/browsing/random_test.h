// Random tests: a set of elements of one browser kind held by the collection as its
// random-test set, which the element window then learns in random order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "collection/element_sets.h"

namespace qv {

class TDatabase;

// The first day that may still hold outstanding repetitions, moved past empty days.
std::uint16_t FirstOutstandingDay(TDatabase& db);

// Fills the collection's random-test set of the kind (the previous one cleared) and keeps
// its caption and count; the list to learn is a copy of the set. nullptr, with the
// message, when the kind cannot memorize what is tested. The kind's own dialog (filter,
// subset file) has run before, its choice in `parameters`.
std::unique_ptr<TQueue> PrepareRandomTest(TDatabase& db, std::uint8_t kind, TBrowserParameters parameters,
                                          bool memorize);

// A browser's Random test and Random learning: the collection's branch or subset learning
// is dropped and the browser's list, as a set of the browser's kind with its caption and
// count, becomes the random-test set; the list to learn is a copy of it. nullptr, with
// the message, when the kind cannot memorize what is tested.
std::unique_ptr<TQueue> PrepareListRandomTest(TDatabase& db, std::uint8_t kind, const TQueue& elements,
                                              const std::string& caption, bool memorize);

// Learn > Random > Randomize repetitions: today's outstanding repetitions, shuffled, are
// spread over today in their new order (after the user confirms).
void RandomizeRepetitions(TDatabase& db);

}  // namespace qv
