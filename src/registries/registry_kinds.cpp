/*
 * Constructs the registries by handing the base class a kind and a base name, and ties two
 * phonetic halves into a pair. Names taken from settings are checked first: a refused translation
 * name passes false to the base class, and a refused phonetic name leaves the pair without halves,
 * which opening and closing then skip.
 */
#include "registries/registry_kinds.h"

#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// Called in the initialiser list, so an empty name is reported before the base constructor runs;
// the name is passed on unchanged.
const std::string& CheckedTextBaseName(const std::string& baseName) {
  if (baseName.empty()) ReportBug("Filename is empty at TextRegistry.Create");
  return baseName;
}

}  // namespace

TTextRegistry::TTextRegistry(TRegistryKind kind, TLexiconRegistry* lexicon, const std::string& baseName)
    : TRegistry(kind, CheckedTextBaseName(baseName)), lexicon_(lexicon) {}

TLexiconRegistry::TLexiconRegistry() : TRegistry(rkLexicon, "lexicon") {}

void TLexiconRegistry::ReadMemberText(std::int32_t& n, bool decode, std::u16string& text) {
  ReadTextInto(n, decode, true, text);
}

TImageRegistry::TImageRegistry() : TRegistry(rkImage, "image") {}
TSoundRegistry::TSoundRegistry() : TRegistry(rkSound, "sound") {}
TVideoRegistry::TVideoRegistry() : TRegistry(rkVideo, "video") {}
TScriptRegistry::TScriptRegistry() : TRegistry(rkScript, "script") {}
TStyleRegistry::TStyleRegistry() : TRegistry(rkStyle, "style") {}
TBinaryRegistry::TBinaryRegistry() : TRegistry(rkBinary, "program") {}
TOLERegistry::TOLERegistry() : TRegistry(rkOLE, "ole") {}

// Delegating reads the setting once, so the name that is checked is also the one used.
TTranslationRegistry::TTranslationRegistry() : TTranslationRegistry(RegistryHost().TranslationSetting()) {}

TTranslationRegistry::TTranslationRegistry(const std::string& setting)
    : TRegistry(rkTranslation, setting, Usable(setting)) {}

bool TTranslationRegistry::Usable(const std::string& setting) {
  // Tested before the name check because having no translation is a valid choice and needs no
  // message.
  if (UpperCase(setting) == "NONE") return false;
  return CheckRegistryName(setting, "translation");
}

TOneTwinRegistry::TOneTwinRegistry(TRegistryKind kind, const std::string& baseName)
    : TTextRegistry(kind, nullptr, baseName) {}

TTwinRegistries::TTwinRegistries(const std::string& name) {
  // The digit follows the cut, so "phonetics" gives "phoneti1" and "phoneti2". Names alike in
  // their first 7 characters share the same files.
  const std::string cut = name.substr(0, 7);
  if (!CheckRegistryName(cut, "phonetic")) return;
  source_ = std::make_unique<TOneTwinRegistry>(rkPhoneticSource, cut + "1");
  transcription_ = std::make_unique<TOneTwinRegistry>(rkPhoneticTranscription, cut + "2");
  // These links are plain pointers; the pair owns both halves, so a half must not be used after
  // the pair is gone.
  source_->partner_ = transcription_.get();
  transcription_->partner_ = source_.get();
  source_->pair_ = this;
  transcription_->pair_ = this;
}

TTwinRegistries::~TTwinRegistries() = default;

void TTwinRegistries::OpenFiles(bool& wasClosedSource, bool& wasClosedTranscription) {
  // An absent half leaves its flag false. Pass both flags back to CloseFiles.
  wasClosedSource = false;
  wasClosedTranscription = false;
  if (source_) source_->OpenFiles(wasClosedSource);
  if (transcription_) transcription_->OpenFiles(wasClosedTranscription);
}

void TTwinRegistries::CloseFiles(bool closeSource, bool closeTranscription) {
  if (source_) source_->CloseFiles(closeSource);
  if (transcription_) transcription_->CloseFiles(closeTranscription);
}

}  // namespace qv
