// The phonetic dictionaries of the program's phonetic folder, each a pair of registries
// shared by every collection that names it.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The phonetic dictionaries of the program's phonetic folder: the name of every pair
// whose name file of a source half (<name>1.reg) is there, whatever the letter case of
// the folder and the files, sorted.
std::vector<std::string> PhoneticDictionaryNames();
// True when both halves' name files of the pair (the name cut to 7 characters) are in
// the phonetic folder, whatever their letter case.
bool PhoneticDictionaryFound(const std::string& name);
// Starts an empty dictionary of pronunciations for the language the user named: both
// halves with their files in the phonetic folder. The name the pair goes by (cut to 7
// characters; an existing pair of that name is kept and named); "" when the name was
// refused or the files could not be made (reported).
std::string StartPhoneticDictionary(const std::string& language);

}  // namespace qv
