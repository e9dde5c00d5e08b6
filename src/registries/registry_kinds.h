// The registry of each kind: the subclasses of TRegistry with their kind numbers, base
// names and the operations they change, and the phonetic pair TTwinRegistries.
//
// kind  class                 base name                          folder
//  1    TTextRegistry         "text" (feeds the lexicon)         registry
//  2    TFontRegistry         "font"                             registry
//  3    TLexiconRegistry      "lexicon"                          registry
//  4    TImageRegistry        "image"                            registry
//  5    TSoundRegistry        "sound"                            registry
//  6    TVideoRegistry        "video"                            registry
//  7    TScriptRegistry       "script"                           registry
//  8    TStyleRegistry        "style"                            registry
//  9    TBinaryRegistry       "program"                          registry
// 10    TTemplateRegistry     "template"                         registry
// 11    TTranslationRegistry  the collection's translation setting  translat
// 12    TOneTwinRegistry      the pair's name + "1"              the program's phonetic
// 13    TOneTwinRegistry      the pair's name + "2"              the program's phonetic
// 14    TTextRegistry         "comment"                          registry
// 15    TOLERegistry          "ole"                              registry
// 16    TCategoryRegistry     "category"                         registry
// 17    TTasklistRegistry     "tasklist"                         registry
// The font, category and tasklist registries, with their record files, are declared in
// font_registry.h and category_registry.h, the template registry in template_registry.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "registries/category_registry.h"
#include "registries/font_registry.h"
#include "registries/registry.h"
#include "registries/template_registry.h"

namespace qv {

class TLexiconRegistry;
class TTwinRegistries;

// Texts (kind 1, fed into the lexicon), comments (kind 14) and the phonetic halves.
class TTextRegistry : public TRegistry {
 public:
  TTextRegistry(TRegistryKind kind, TLexiconRegistry* lexicon, const std::string& baseName);
  TLexiconRegistry* Lexicon() const { return lexicon_; }
  // The collection repair gives the texts a lexicon built anew.
  void SetLexicon(TLexiconRegistry* lexicon) { lexicon_ = lexicon; }

 protected:
  TLexiconRegistry* FedLexicon() const override { return lexicon_; }

 private:
  TLexiconRegistry* lexicon_ = nullptr;
};

// The words of the collection's texts; its users are text members.
class TLexiconRegistry : public TRegistry {
 public:
  TLexiconRegistry();
  // Reads without decoding, then decodes UTF-8 whatever the format byte says.
  void ReadMemberText(std::int32_t& n, bool decode, std::u16string& text) override;

 protected:
  bool DecodesEveryFormat() const override { return true; }
};

class TImageRegistry : public TRegistry {
 public:
  TImageRegistry();
};

class TSoundRegistry : public TRegistry {
 public:
  TSoundRegistry();
};

class TVideoRegistry : public TRegistry {
 public:
  TVideoRegistry();
};

class TScriptRegistry : public TRegistry {
 public:
  TScriptRegistry();
};

class TStyleRegistry : public TRegistry {
 public:
  TStyleRegistry();
};

// Binary files; its files are named "program", its kind "binary".
class TBinaryRegistry : public TRegistry {
 public:
  TBinaryRegistry();
};

// Translations: member n translates text member n. Named after the collection's
// translation setting; with the setting "NONE" (any case), or a name unfit for a file
// name (refused with a message), the object has no files.
class TTranslationRegistry : public TRegistry {
 public:
  TTranslationRegistry();

 private:
  explicit TTranslationRegistry(const std::string& setting);
  static bool Usable(const std::string& setting);
};

class TOLERegistry : public TRegistry {
 public:
  TOLERegistry();
};

// One half of the phonetic pair: kind 12 (source words) or 13 (transcriptions).
class TOneTwinRegistry : public TTextRegistry {
 public:
  TOneTwinRegistry(TRegistryKind kind, const std::string& baseName);
  TTwinRegistries* Pair() const { return pair_; }
  TOneTwinRegistry* Partner() const { return partner_; }

 private:
  friend class TTwinRegistries;
  TTwinRegistries* pair_ = nullptr;
  TOneTwinRegistry* partner_ = nullptr;
};

// The phonetic pair, a dictionary of pronunciations in the program's phonetic folder
// shared by every collection that names it: the source half <name>1 and the
// transcription half <name>2, with the name cut to 7 characters. A name unfit for a file
// name is refused with a message, and the pair then has no halves.
class TTwinRegistries {
 public:
  explicit TTwinRegistries(const std::string& name);
  ~TTwinRegistries();
  TTwinRegistries(const TTwinRegistries&) = delete;
  TTwinRegistries& operator=(const TTwinRegistries&) = delete;

  TOneTwinRegistry* Source() const { return source_.get(); }
  TOneTwinRegistry* Transcription() const { return transcription_.get(); }

  void OpenFiles(bool& wasClosedSource, bool& wasClosedTranscription);
  void CloseFiles(bool closeSource, bool closeTranscription);
  // The partner members that use a phonetic member, each line the partner's short text:
  // side 1 the users of a source member (transcriptions), side 2 those of a transcription.
  void ListPartnerUsers(int side, std::int32_t member, std::vector<TUserLine>& lines);

  // ---- Transcriptions (phonetic_pair.cpp) -----------------------------------------------

  // The text of the member linked to a source member, and the other way round (one line
  // of at most 90 characters).
  std::string GetTranscriptionOf(std::int32_t sourceMember);
  std::string GetSourceOf(std::int32_t transcriptionMember);
  // The transcription of one word: its own entry; a capitalised word through the
  // lower-case entry just before it; the parts of a hyphenated word joined by "-"; a
  // word with "'s" as its stem's transcription + "z"; an abbreviation (2 to 7 characters
  // starting with two capitals) letter by letter; else one "?" per character ("?" for a
  // word of more than 30 characters).
  std::string GetTranscription(const std::string& word);
  // The transcription of every word of a text, blank-separated (words cut to 30).
  std::string TranscribeText(const std::string& text);
  // The transcriptions of the word's letters between double quotes.
  std::string TranscribeLetters(const std::string& word);
  // Links the word to the transcription: the existing pair changed, else a new pair.
  void SetTranscription(const std::string& word, const std::string& transcription);
  std::int32_t AddPair(const std::string& word, const std::string& transcription);
  void ChangeTranscription(std::int32_t sourceMember, const std::string& transcription);
  // Deletes a member of either half (1 source, 2 transcription) and unlinks the other
  // half's members from it.
  void DeleteTwinMember(int half, std::int32_t member, bool ask);

 private:
  std::unique_ptr<TOneTwinRegistry> source_;
  std::unique_ptr<TOneTwinRegistry> transcription_;
};

// ---- Translations (phonetic_pair.cpp) ------------------------------------------------------
// The translation registry's member n translates text member n.

// "???" without a translation registry, past its members, and for "?" and empty texts.
std::string GetTranslationText(std::int32_t textMember);
// True for an empty text member, else when the translation is not "???".
bool HasTranslation(std::int32_t textMember);
// Stores the translation of the source text (deletes it for "" and "?"); the text
// member, 0 on failure.
std::int32_t ReplaceTranslation(TRegistry& texts, const std::u16string& source, const std::string& translation);

}  // namespace qv
