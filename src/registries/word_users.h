// The elements behind a lexicon word: the users of every text that contains the word.
#pragma once

#include <cstdint>

namespace qv {

class TQueue;
class TRegistry;

// Fills `elements` with every element that uses a text member listed among the word's
// users, each once, in the order of the texts. False when the word has no such element.
bool CollectWordUsers(TRegistry& lexicon, TRegistry& texts, std::int32_t word, TQueue& elements);

}  // namespace qv
