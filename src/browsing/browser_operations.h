// What a browser does with its list when the branch operation menu, its postpone button or
// its advance buttons are used on it: the same operations as on a branch of the contents
// window, over the browser's elements in their order.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;
class TQueue;

// The branch operation of the code over the list: codes that change elements are
// confirmed first ("Do you want to " + verb + " browser elements"); code 31 hands the list
// to Mercy. Only in full access. True when it ran.
bool ProcessBrowserList(TDatabase& db, TQueue& list, std::uint8_t code);

// The postpone dialog over the list: the list is saved as subsets/postponing.sub and the
// root's "Default" settings get the scope "Current browser" on that file. The number of
// elements the run postponed (0 when cancelled or nothing moved).
std::int32_t PostponeBrowserList(TDatabase& db, TQueue& list);

// Advances the list's memorized elements of the kind (1 topics, 2 items, 3 all) after
// asking the interval range; the list is saved as subsets/advance.sub. False on cancel.
bool AdvanceBrowserList(TDatabase& db, TQueue& list, std::uint8_t kind);

// Swaps the question and answer components (their texts and fonts) of every element of
// the list that has both, after "Are you sure you want to swap all questions with
// answers in the element set?"; an element titled with its question is then titled with
// its answer. Only in full access; the number of elements swapped. Cancelling the
// progress box stops after the element at hand.
int SwapQuestionsAndAnswers(TDatabase& db, const TQueue& list);

}  // namespace qv
