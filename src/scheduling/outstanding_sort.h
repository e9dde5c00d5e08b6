// Sorting of outstanding repetitions: the order in which the day's outstanding elements
// (or a list chosen for review) are presented. The list is ordered by priority, softened
// by a tunable randomization, with items and topics sorted apart and then interleaved so
// that topics make up a chosen share of the sequence.
//
// Two settings steer it, kept per collection in "collection.ini" [Learning]:
// "Z-Sorting" (the randomization exponent b: small keeps priority order, large
// randomizes; CollectionOptions().zSorting) and "T-Sorting" (the percent of topics;
// CollectionOptions().tSorting). The random numbers come from RandomSource().
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

class TDatabase;
class TQueue;

// Sorts in place. With `outstanding` the list is the collection's outstanding queue and
// its items are those of the outstanding-items queue; the queues are then saved and the
// day is recorded as the last auto-sort day ([Learning] "Last Auto-sort", written at
// once). Otherwise the list is "review.sub" of the collection's subsets folder, its items
// are the elements whose record has the type Item, and the file is rewritten. A list of
// fewer than 2 elements is left alone and nothing is recorded. A failure is reported
// ("Error sorting repetitions") and leaves the list and its files as they were.
void SortOutstanding(TDatabase& db, bool outstanding, double randomization, double topicsPercent);

// The collection's auto-sort: when "Auto-sort" is on, the outstanding queue is not empty
// and the last auto-sort day is not today, sorts the outstanding queue with the
// collection's "Z-Sorting" and "T-Sorting" values.
void AutoSortRepetitions(TDatabase& db);

// The core of the sort, without files: reorders `list` in place; an entry for which
// `isItem` is true is sorted with the items, any other with the topics. Keys come from
// the priorities of the attached priority queue (GetPriority). Lists of fewer than 2
// entries are left alone.
void SortByRandomizedPriority(TQueue& list, const std::function<bool(std::int32_t)>& isItem, double randomization,
                              double topicsPercent);

// The randomized draw over a list sorted by priority (highest first): the order in which
// the entries are taken. The first draw always takes the head; a small exponent keeps
// the order, a large one draws uniformly from what is left.
std::vector<std::int32_t> RandomizedDraw(const std::vector<std::int32_t>& sorted, double randomization);
// Interleaves the two sorted groups: an item is taken while the items taken so far make
// less than (100 - topicsPercent) percent of the sequence with this entry; an exhausted
// group gives way to the other.
std::vector<std::int32_t> InterleaveTopics(const std::vector<std::int32_t>& items,
                                           const std::vector<std::int32_t>& topics, double topicsPercent);

// The randomization track bar (positions 0..100) and the exponent it stands for.
double PositionToRandomization(int position);
int RandomizationToPosition(double randomization);

}  // namespace qv
