// The lexicon: a word index of the collection's texts. Each lexicon member is one word
// (UTF-8); its users are the text members whose texts contain it. While the collection
// option "Compile Lexicon" is on, texts added to the text registry feed their words in,
// and deleted texts take them back out.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TDatabase;
class TRegistry;

// Digits, "A".."Z", "a".."z", "_", and every character from 127 up; all else separates.
bool IsLexiconWordChar(char16_t c);
// Takes the first word off the front of the text (separators around it go too); empty
// only when the text held no word character, and then the text is empty too.
void ExtractWord(std::u16string& text, std::u16string& word);
// Registers the text member as user of every word of the text (a word twice, twice).
// `textCount`, the text registry's member count, goes into the caption of the progress
// box of a long text.
void AddLexiconWords(TRegistry& lexicon, std::u16string text, std::int32_t textMember, std::int32_t textCount);
// Takes the text member off the words of the text; a word left without users goes.
void RemoveLexiconWords(TRegistry& lexicon, std::u16string text, std::int32_t textMember);

// Writes the lexicon as a question-and-answer text file: per live member "Q: ",
// "A: " + the word and an empty line (CR LF, Windows code page). A cancel ends the file
// with an empty line and "Lexicon export interrupted". False on failure ("Cannot save the
// lexicon text file").
bool WriteLexiconFile(TRegistry& lexicon, const std::string& path);

}  // namespace qv
