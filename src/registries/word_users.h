// The elements behind a lexicon word: the users of every text that contains the word.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TDatabase;
class TRegistry;

// Writes to the element subset file every element that uses a text holding the word,
// each once: the word's texts become a subset of the text registry that no one holds
// (its file written, then loaded from it), the users of that subset are collected under
// the description "Lexicon", and the text registry's whole set of members is current
// again. Nothing happens when the text registry has no free subset left.
void CollectWordUsers(TDatabase& db, TRegistry& lexicon, std::int32_t word, const std::string& elementSubsetFile);

}  // namespace qv
