// The entries of the record-form text files that pair a registry's texts with their
// partner texts: a text with its translation, a word with its phonetic transcription.
// The translation export writes them, and so does a registry window's text export when
// the user asks for the partner texts; the translation and transcription imports read
// them back.
//
//   ***** #1 Text (Pos=12)          ***** #2 Text (Pos=40)
//   the text of member 12           word
//   ***** #1 Transl (Pos=12)        ***** #2 Transcr (Pos=40)
//   its translation, or ???         its transcription
//   *********************           *********************
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TDatabase;
class TRegistry;
class TTwinRegistries;

// Text selection: 0 only translated texts (only words with a transcription), 1 only
// texts without a translation (only words without one), 2 those with their context
// (every text of an element that has one), 3 all texts.
enum TTranslationSelection : std::uint8_t { tsTranslated = 0, tsUntranslated = 1, tsContext = 2, tsAll = 3 };

// Writes one entry of the text member (element 0: an entry of the registry order) when
// the selection admits it; the counter counts the entries written.
void WriteTranslationEntry(std::string& out, TRegistry& texts, std::int32_t member, std::int32_t element,
                           int& counter, std::uint8_t selection);
// Writes one word of the lexicon (its transcription looked up in the pair) or of the
// phonetic source half (the transcription linked to it). An empty word writes nothing;
// selection 1 writes only words that start with a letter and have no transcription, with
// "?" in its place.
void WriteTranscriptionEntry(std::string& out, TRegistry& words, TTwinRegistries& pair, std::int32_t member,
                             int& counter, std::uint8_t selection);

// The questions of a registry's text export about its partner texts: "Add translations?"
// (text registry with a translation registry), "Add original texts?" (translation
// registry), "Add transcriptions?" (phonetic source; the lexicon with a phonetic pair,
// then "Select missing transcriptions?", which selects mode 1). Other kinds ask nothing.
void ChoosePartnerTexts(TDatabase& db, std::uint8_t kind, bool& partners, std::uint8_t& mode);

}  // namespace qv
