// Registry texts read back from the record form of the translation export: records of
// sections, each opened by a header line and the record closed by a line of asterisks.
//
//   ***** 1. Text (Pos=12)
//   the text of member 12
//   ***** 2. Transl (Pos=12)
//   its translation
//   ****************************************
//
// A translation of exactly "???" means untranslated; "Transcr" sections carry the
// phonetic transcriptions of words in the same form. The translation import stores each
// record's translation for the text member holding its text (merged with a translation
// already there); the registry text import replaces the texts of the members named by
// "(Pos=" headers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class TDatabase;
class TProgressBox;
class TRegistry;
class TTwinRegistries;

// The header test: the first word holds "*****" and the third word is the section's name.
bool IsSectionHeader(const std::string& line, const std::string& section);
// The member of a header whose fourth word is "(Pos=" with a number and ")"; false
// otherwise.
bool ParsePosHeader(const std::string& line, std::int32_t& member);
// The parts of the old and the new translation, split at "/", trimmed, each kept at its
// last place, joined with " / ".
std::string MergeTranslation(const std::string& oldTranslation, const std::string& newTranslation);

// The readers of the record form, which the imports below are built on. A record of a
// text and its partner text (the section `partner`, "Transl" or "Transcr"): a "Text"
// header starts the text, the partner's header the partner text, and a record end hands
// both, lines joined with CR LF, to `onRecord`. False ("File not found: ") when the file
// cannot be read.
using TPartnerRecordReader = std::function<void(const std::string& text, const std::string& partnerText)>;
bool ReadPartnerRecords(const std::string& file, TProgressBox* box, const std::string& caption,
                        const std::string& partner, const TPartnerRecordReader& onRecord);
// A record of a member's text: a "(Pos=" header names the member, and the record end
// hands it with the lines after the header, joined with CR LF, to `onRecord`, in UTF-8:
// a file that opens with the UTF-8 byte order mark is read as UTF-8; without it, a record
// that is not valid UTF-8 is read in the Windows code page.
using TMemberRecordReader = std::function<void(std::int32_t member, const std::string& text)>;
bool ReadMemberRecords(const std::string& file, TProgressBox* box, const TMemberRecordReader& onRecord);

struct TTranslationCounts {
  std::int32_t imported = 0;
  std::int32_t merged = 0;
  std::int32_t notFound = 0;
  std::int32_t unchanged = 0;
  std::int32_t untranslated = 0;
};
// Reads the translation text into the collection's translation registry. A text not in
// the text registry is reported ("Text not found: ") and not added. The statistics are
// reported at the end. False when the file cannot be read.
bool ImportTranslationText(TDatabase& db, const std::string& file, TTranslationCounts& counts,
                           TProgressBox* box = nullptr);

struct TRegistryTextCounts {
  std::int32_t imported = 0;
  std::int32_t replaced = 0;
};
// Replaces the texts of the registry's members named by the records' "(Pos=" headers
// where they differ from what the members read ("Replacing:" with the old and the new
// text); a member keeps its text in its own form (see TRegistry::StoredNameForMember).
bool ImportRegistryTexts(TRegistry& registry, const std::string& file, TRegistryTextCounts& counts,
                         TProgressBox* box = nullptr);

// Reads the transcription text into the phonetic pair: each word gets its transcription
// (merged with one already there; "?" and "???" are never merged), a word the pair does
// not hold comes in as a new pair ("New transcription: "). The statistics are reported at
// the end. False when the file cannot be read.
bool ImportTranscriptionText(TTwinRegistries& pair, const std::string& file, TTranslationCounts& counts,
                             TProgressBox* box = nullptr);

// A registry window's "Import text": the report file "Import registry text" and the
// progress box over the file; the transcriptions for the phonetic source half, the
// member texts for every other registry. The report is offered to the user at the end.
bool ImportRegistryText(TRegistry& registry, const std::string& file);

}  // namespace qv
