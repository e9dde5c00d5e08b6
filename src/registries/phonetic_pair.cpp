// The phonetic pair's transcriptions (the link between the source and the transcription
// half, looking up words and texts, setting and deleting pairs) and the lookups of the
// translation registry.
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "registries/registry_file.h"
#include "registries/phonetic_dictionaries.h"
#include "registries/registry_kinds.h"
#include "registries/translation_text.h"

namespace qv {

namespace {

// Counted in letters, not bytes. GetTranscription answers "?" to a longer word, while
// TranscribeText cuts the word to this length first.
constexpr std::size_t kLongestWord = 30;

// Control characters, the blank and the ASCII punctuation marks except "_".
TCharSet WordDelimiters() {
  TCharSet set;
  // Bytes from 127 up are left out, so a UTF-8 sequence is not split in the middle. The apostrophe
  // (39) and the hyphen (45) are in the set and do divide words.
  set.AddRange(0, 47).AddRange(58, 64).AddRange(91, 94).Add(96).AddRange(123, 126);
  return set;
}

std::string UpperAsciiLetters(std::string text) {
  // Other bytes pass unchanged, so accented letters must match exactly where two words are
  // compared this way.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Words are UTF-8; a word that is not valid UTF-8 is read one byte a letter (Windows-1252).
bool IsUtf8(const std::string& word) { return WideToUtf8(Utf8ToWide(word)) == word; }

// The letters of a word (code points of a UTF-8 word).
std::size_t LetterCount(const std::string& word) {
  if (!IsUtf8(word)) return word.size();
  // Counts the bytes that begin a code point, skipping those of the form 10xxxxxx: an "é" stored
  // as C3 A9 counts once.
  return static_cast<std::size_t>(
      std::count_if(word.begin(), word.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The word cut to its first `letters` letters, never inside a UTF-8 sequence.
std::string FirstLetters(const std::string& word, std::size_t letters) {
  if (!IsUtf8(word)) return word.substr(0, letters);
  std::size_t seen = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if ((static_cast<unsigned char>(word[i]) & 0xC0) == 0x80) continue;
    // True at the first byte of the letter after the last one wanted. With 2 letters of "aéb" (61
    // C3 A9 62) it is met at index 3, and the cut keeps the three bytes of "aé".
    if (seen++ == letters) return word.substr(0, i);
  }
  return word;
}

}  // namespace

std::string TTwinRegistries::GetTranscriptionOf(std::int32_t sourceMember) {
  if (!source_ || !transcription_) return {};
  // The slot of a source member holds the number of its transcription member; 0 means unlinked,
  // and a deleted member also gives 0.
  std::int32_t t = source_->GetFilespaceSlot(sourceMember);
  return t > 0 ? transcription_->GetMemberShortText(t) : std::string();
}

std::string TTwinRegistries::GetSourceOf(std::int32_t transcriptionMember) {
  if (!source_ || !transcription_) return {};
  // The link back holds a single word. When several words share one transcription, only the word
  // in the slot is given.
  std::int32_t s = transcription_->GetFilespaceSlot(transcriptionMember);
  return s > 0 ? source_->GetMemberShortText(s) : std::string();
}

// Tries one way after another and stops at the first that applies: the exact word, the entry just
// before its place in the order, the parts around a hyphen, the stem before "'s", the single
// letters of a word in capitals. What is left becomes question marks. An empty or overlong word,
// or a missing half, gives a single "?".
std::string TTwinRegistries::GetTranscription(const std::string& word) {
  std::string result = "?";
  try {
    if (!source_ || !transcription_ || word.empty() || LetterCount(word) > kLongestWord) return result;
    std::int32_t index = 1;
    if (source_->SearchSubset(word, index)) {
      std::int32_t t = source_->GetSubsetSlot(index);
      return transcription_->GetMemberShortText(t);
    }
    // After a miss, index is taken as the place where the word would stand. The name order puts
    // "apple" directly before "Apple", so a capitalised word finds its small-letter entry one
    // place earlier; the comparison confirms it.
    if (index > 1) {
      std::int32_t before = source_->GetSubsetMember(index - 1);
      if (before > 0 && UpperAsciiLetters(source_->GetMemberRawText(before)) == UpperAsciiLetters(word)) {
        std::int32_t t = source_->GetSubsetSlot(index - 1);
        return transcription_->GetMemberShortText(t);
      }
    }
    if (word.find('-') != std::string::npos) {
      std::string rest = word;
      const std::string first = ExtractToken(rest, '-');
      // Each call takes the text before the first hyphen and hands on the rest, so "ice-cream-van"
      // is put together from three lookups with the hyphens kept. An empty part contributes "?".
      return GetTranscription(first) + "-" + GetTranscription(rest);
    }
    if (const std::size_t at = word.find("'s"); at != std::string::npos) {
      // "dog's" becomes the transcription of "dog" followed by "z".
      return GetTranscription(word.substr(0, word.find('\''))) + "z";
    }
    // The lower limit of 2 also ends the recursion: TranscribeLetters calls back with single
    // letters, which must not come here again.
    if (word.size() >= 2 && word.size() <= 7 && IsCapital(word[0]) && IsCapital(word[1])) return TranscribeLetters(word);
    return std::string(LetterCount(word), '?');
  } catch (const std::exception& e) {
    ReportException("Error fetching transcription for " + word, &e);
    return result;
  }
}

// Takes words off the front of a copy until none is left, and joins their transcriptions with
// blanks. Unknown words keep their place as question marks.
std::string TTwinRegistries::TranscribeText(const std::string& text) {
  try {
    static const TCharSet delimiters = WordDelimiters();
    std::string rest = text;
    std::string result;
    for (;;) {
      std::string word = ExtractUntilChars(rest, delimiters);
      if (word.empty()) break;
      // Cut before the lookup, which would answer an overlong word with a bare "?" and not search
      // at all.
      word = FirstLetters(word, kLongestWord);
      result += " " + GetTranscription(word);
    }
    // Each word was added with a blank before it, so the result starts with one too many.
    TrimCharSet(result, TCharSet(" "), true, true);
    return result;
  } catch (const std::exception& e) {
    ReportException("Cannot get transcription of " + text, &e);
    return {};
  }
}

// Spells a word: each letter is looked up as a word of its own, other characters are kept, and the
// whole stands in double quotes. "AB2" gives the transcriptions of "A" and "B", then 2, parted by
// blanks.
std::string TTwinRegistries::TranscribeLetters(const std::string& word) {
  std::string result;
  const std::size_t length = std::min<std::size_t>(word.size(), 255);
  for (std::size_t i = 0; i < length; ++i) {
    const char c = word[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    result += (letter ? GetTranscription(std::string(1, c)) : std::string(1, c)) + " ";
  }
  if (!result.empty()) result.pop_back();
  return "\"" + result + "\"";
}

void TTwinRegistries::SetTranscription(const std::string& word, const std::string& transcription) {
  if (!source_ || !transcription_) return;
  std::int32_t index = 1;
  // Only an exact match is changed. Unlike GetTranscription there is no look at the entry before,
  // so "Apple" can get a transcription of its own beside "apple".
  if (source_->SearchSubset(word, index)) ChangeTranscription(source_->GetSubsetMember(index), transcription);
  else AddPair(word, transcription);
}

std::int32_t TTwinRegistries::AddPair(const std::string& word, const std::string& transcription) {
  if (!source_ || !transcription_) return 0;
  std::int32_t s = source_->AddText(Utf8ToWide(word));
  std::int32_t t = transcription_->AddText(Utf8ToWide(transcription));
  // When either text could not be added nothing is linked; the result is then the source member,
  // possibly 0.
  if (s == 0 || t == 0) return s;
  // The link is kept twice in each half: as a user, which counts the references, and in the slot,
  // which the lookups follow. All four entries must agree.
  source_->AddMemberUser(s, t);
  transcription_->AddMemberUser(t, s);
  source_->SetFilespaceSlot(s, t);
  transcription_->SetFilespaceSlot(t, s);
  return s;
}

// Moves word s from its old transcription member to the one holding the new text. The old member
// may still serve other words, so both halves' user lists and slots are brought up to date in the
// order below.
void TTwinRegistries::ChangeTranscription(std::int32_t s, const std::string& transcription) {
  if (!source_ || !transcription_ || s <= 0) return;
  std::int32_t old = source_->GetFilespaceSlot(s);
  const std::int32_t fresh = transcription_->ChangeUserText(old, Utf8ToWide(transcription), s);
  if (old > 0 && !transcription_->IsDeleted(old) && transcription_->GetReferenceCount(old) > 0) {
    bool single = false;
    // The old transcription lives on for other words, but its slot may still name s, so it is
    // pointed at its first remaining user. This comes before the fresh member's slot is set,
    // because old and fresh can be the same member, and s must win then.
    transcription_->SetFilespaceSlot(old, transcription_->GetFirstUser(old, single));
  }
  if (fresh > 0) {
    transcription_->SetFilespaceSlot(fresh, s);
    std::int32_t member = s;
    // The fresh user goes in before the old one is taken out, so s is not without a user in
    // between.
    source_->AddMemberUser(member, fresh);
  }
  // If both are the same member, removing it would undo the link just confirmed.
  if (old > 0 && old != fresh) {
    std::int32_t member = s;
    source_->RemoveMemberUser(member, old);
  }
  // A fresh member of 0 leaves the word without a transcription.
  source_->SetFilespaceSlot(s, fresh);
}

void TTwinRegistries::DeleteTwinMember(int half, std::int32_t member, bool ask) {
  try {
    TOneTwinRegistry* own = half == 1 ? source_.get() : transcription_.get();
    TOneTwinRegistry* other = half == 1 ? transcription_.get() : source_.get();
    if (!own || !other) return;
    TQueue users;
    // The users are gathered before the deletion, while the member still has them; afterwards they
    // tell which members of the other half must drop their reference.
    own->GetNoOfUser(member, users, false);
    own->DeleteMember(member, ask);
    for (int i = 1; i <= users.Count(); ++i) {
      std::int32_t linked = users.GetElement(i);
      if (linked > 0 && !other->IsDeleted(linked)) other->RemoveMemberUser(linked, member);
    }
  } catch (const std::exception& e) {
    ReportException("Error deleting twin registry member", &e);
  }
}

// ---- Translations ---------------------------------------------------------------------------------

std::string GetTranslationText(std::int32_t textMember) {
  // A translation has the same member number as its text, with no link stored between them. A
  // number past the end of the translation registry therefore just means that nothing has been
  // translated there yet.
  TRegistry* translations = RegistryHost().GetRegistry(rkTranslation);
  if (translations == nullptr || !translations->HasFiles() || textMember <= 0 ||
      textMember > translations->GetMemberCount())
    return "???";
  std::int32_t member = textMember;
  const std::string text = WideToCp1252(translations->GetMemberText(member));
  return text.empty() || text == "?" ? "???" : text;
}

bool HasTranslation(std::int32_t textMember) {
  TRegistry* texts = RegistryHost().GetRegistry(rkText);
  if (texts != nullptr && textMember > 0) {
    std::int32_t member = textMember;
    // An empty text has nothing to translate and counts as done.
    if (texts->GetMemberText(member).empty()) return true;
  }
  return GetTranslationText(textMember) != "???";
}

bool StoreTranslationText(TRegistry& translations, std::int32_t n, const std::string& utf8) {
  // The translation registry may be shorter than the text registry, so member n has to exist
  // before it can be renamed.
  if (!translations.FillOut(n)) return false;
  return translations.RenameMember(n, translations.StoredNameForMember(n, utf8), false) > 0;
}

// Returns the member number shared by the text and its translation, or 0 when nothing could be
// stored. An empty translation or "?" removes the one held.
std::int32_t ReplaceTranslation(TRegistry& texts, const std::u16string& source, const std::string& translation) {
  TRegistry* translations = RegistryHost().GetRegistry(rkTranslation);
  if (translations == nullptr || !translations->HasFiles()) {
    ReportBug("ReplaceTranslation called on TranslationRegistry=nil");
    return 0;
  }
  try {
    const std::int32_t n = texts.AddText(source);
    if (n == 0) return 0;
    // Filled up first, because IsDeleted below reports an error for a number past the last member.
    translations->FillOut(n);
    if (!translation.empty() && translation != "?") StoreTranslationText(*translations, n, translation);
    else if (!translations->IsDeleted(n)) translations->DeleteMember(n, false);
    return n;
  } catch (const std::exception& e) {
    ReportException("Cannot replace translation:\r\n" + WideToCp1252(source) + "\r\n" + translation, &e);
    return 0;
  }
}

// ---- The dictionaries of the phonetic folder ----------------------------------------------------

namespace {

std::string PhoneticFolder() { return ExistingFileCase(ProgramFolder() + "/phonetic"); }

// A text shorter than the ending is refused first, so the subtraction cannot wrap round.
bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && UpperAsciiLetters(text.substr(text.size() - end.size())) == UpperAsciiLetters(end);
}

// Letters, digits, blanks, "-" and "_": a name that makes a file name on every disk.
bool PlainDictionaryName(const std::string& name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_';
  });
}

}  // namespace

std::vector<std::string> PhoneticDictionaryNames() {
  std::vector<std::string> names;
  std::error_code ec;
  // The error code keeps a missing or unreadable folder from throwing: the list is then empty, or
  // ends where reading failed.
  for (std::filesystem::directory_iterator it(PhoneticFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    // Pairs come in halves whose names end in 1 and 2: the source half names the pair.
    if (!EndsWithIgnoringCase(file, ".reg") || file.size() < 6 || EndsWithIgnoringCase(file, "2.reg")) continue;
    // Five characters go, the "1.reg": "english1.reg" names the pair "english". The length test
    // above leaves at least one character.
    names.push_back(file.substr(0, file.size() - 5));
  }
  std::sort(names.begin(), names.end());
  // Removes neighbours only, hence the sort before it. On a disk that tells letter case apart,
  // "a1.reg" and "a1.REG" would give the same name twice.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool PhoneticDictionaryFound(const std::string& name) {
  if (name.empty()) return false;
  // Cut as it is when the files are made, so "Portuguese" finds the pair "Portugu".
  const std::string base = PhoneticFolder() + "/" + name.substr(0, 7);
  return FileFound(ExistingFileCase(base + "1.reg")) && FileFound(ExistingFileCase(base + "2.reg"));
}

std::string StartPhoneticDictionary(const std::string& language) {
  const std::string name = Trim(language);
  if (!PlainDictionaryName(name) || UpperCase(name) == "NONE") {
    ReportError("Invalid name of a phonetic dictionary: " + name +
                "\r\nUse letters, digits, blanks, \"-\" and \"_\"");
    return {};
  }
  const std::string cut = name.substr(0, 7);
  try {
    // Asked before the access mode, so an existing pair can be named in read-only mode too.
    if (PhoneticDictionaryFound(cut)) return cut;
    if (AccessMode() == amRead) {
      ReportError("Cannot create a phonetic dictionary in Read-Only mode");
      return {};
    }
    std::filesystem::create_directories(PhoneticFolder());
    {
      // Made with their files; an empty pair keeps them when it is freed.
      TTwinRegistries pair(cut);
    }
    // The disk is looked at again instead of relying on the constructor, since creating the files
    // can fail with a report and no exception.
    if (PhoneticDictionaryFound(cut)) return cut;
  } catch (const std::exception& e) {
    ReportException("Cannot create phonetic dictionary " + cut, &e);
    return {};
  }
  ReportError("Cannot create phonetic dictionary " + cut);
  return {};
}

}  // namespace qv
