// Entries of texts with their partner texts (see partner_text.h).
#include "registries/partner_text.h"

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/reporting.h"
#include "foundation/message_boxes.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

namespace qv {

namespace {

constexpr const char* kEnd = "\r\n";

// Both header lines carry the same number, which ties the two halves of an entry together. The
// header comes with its own leading blank, whereas the partner section's name gets one here.
void WriteEntry(std::string& out, int counter, const std::string& header, const std::string& text,
                const std::string& partnerSection, std::int32_t member, const std::string& partner) {
  const std::string n = std::to_string(counter);
  out += "***** #" + n + header + kEnd;
  out += text + kEnd;
  out += "***** #" + n + " " + partnerSection + " (Pos=" + std::to_string(member) + ")" + kEnd;
  out += partner + kEnd;
  out += std::string(21, '*') + kEnd + kEnd;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void WriteTranslationEntry(std::string& out, TRegistry& texts, std::int32_t member, std::int32_t element,
                           int& counter, std::uint8_t selection) {
  const std::string translation = GetTranslationText(member);
  const bool translated = translation != "???";
  // Only these two selections drop anything here; tsContext and tsAll let the member through. The
  // tests stand before the counter's step, so a dropped text leaves no gap in the numbering.
  if (selection == tsTranslated && !translated) return;
  if (selection == tsUntranslated && translated) return;
  ++counter;
  std::int32_t m = member;
  // An element number above 0 replaces the member number in the first header only; the partner
  // line still names the member.
  const std::string header = element > 0 ? " Text (El=" + std::to_string(element) + ")"
                                         : " Text (Pos=" + std::to_string(member) + ")";
  WriteEntry(out, counter, header, WideToCp1252(texts.GetMemberText(m)), "Transl", member, translation);
}

void WriteTranscriptionEntry(std::string& out, TRegistry& words, TTwinRegistries& pair, std::int32_t member,
                             int& counter, std::uint8_t selection) {
  std::int32_t m = member;
  const std::string word = WideToCp1252(words.GetMemberText(m));
  if (word.empty()) return;
  // A lexicon word has its own member number, unrelated to the pair's, so it is looked up by its
  // text; a word of the phonetic source half follows its stored link.
  std::string transcription =
      words.Kind() == rkLexicon ? pair.GetTranscription(word) : pair.GetTranscriptionOf(member);
  if (selection == tsUntranslated) {
    const bool missing = transcription.empty() || transcription[0] == '?';
    if (!missing || !IsAsciiLetter(word[0])) return;
    transcription = "?";
  }
  ++counter;
  WriteEntry(out, counter, " Text (Pos=" + std::to_string(member) + ")", word, "Transcr", member, transcription);
}

void ChoosePartnerTexts(TDatabase& db, std::uint8_t kind, bool& partners, std::uint8_t& mode) {
  // Set before any question, so every early way out leaves no partners and all texts selected.
  partners = false;
  mode = tsAll;
  std::string question;
  if (kind == rkText && db.GetRegistry(rkTranslation) != nullptr) question = "Add translations?";
  else if (kind == rkTranslation) question = "Add original texts?";
  else if (kind == rkPhoneticSource || (kind == rkLexicon && db.PhoneticPair() != nullptr))
    question = "Add transcriptions?";
  // With no question to ask, the first test ends the method before a box is shown.
  if (question.empty() || AskYesNo(question) != idYes) return;
  partners = true;
  if (kind == rkLexicon && AskYesNo("Select missing transcriptions?") == idYes) mode = tsUntranslated;
}

}  // namespace qv
