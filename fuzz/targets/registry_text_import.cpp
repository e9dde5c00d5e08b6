// Registry texts in the record form: the input is read by the readers of the record form
// (member texts, translations, transcriptions), each partner text merged as the imports
// merge it; one input in 256 (every input in the replay test) is then imported into the
// fuzz collection's text registry, as a translation text and as a transcription text
// into a phonetic pair of its own. Reading ends, a translation merged twice is the one
// merged once, and no record adds a text member.
#include <filesystem>
#include <string>

#include "collection/database.h"
#include "exchange/registry_text_import.h"
#include "fuzz/fuzz_support.h"
#include "platform/program_folder.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

QV_FUZZ_TARGET(registry_text_import) {
  using namespace qv::fuzz;
  const std::string input(Bytes(data, size));
  std::filesystem::path file = ScratchFolder() / "texts.txt";
  WriteFile(file, input);
  qv::ReadMemberRecords(file.string(), nullptr, [](std::int32_t member, const std::string&) {
    QV_FUZZ_CHECK(member > 0, "a record of member " + std::to_string(member));
  });
  // Importing the same translations again changes nothing.
  const auto merge = [](const std::string& text, const std::string& partner) {
    const std::string once = qv::MergeTranslation(text, partner);
    const std::string twice = qv::MergeTranslation(once, partner);
    QV_FUZZ_CHECK(twice == once, "a merge of \"" + partner + "\" into \"" + text + "\" gave \"" + once +
                                     "\", merged again \"" + twice + "\"");
  };
  for (const char* partner : {"Transl", "Transcr"}) qv::ReadPartnerRecords(file.string(), nullptr, "", partner, merge);

#ifndef QV_FUZZ_REPLAY
  if (!TFuzzCollection::WholeCycle(input)) return 0;
#endif
  // The imports go into the collection as made, closed again afterwards, so that what one
  // input changed never meets the next. The opening restores the program folder, scratch
  // files included: the input is written again.
  qv::TDatabase& db = TFuzzCollection::Instance().OpenShared();
  file = ScratchFolder() / "texts.txt";
  WriteFile(file, input);
  qv::TRegistry* texts = db.GetRegistry(qv::rkText);
  const std::int32_t members = texts ? texts->GetMemberCount() : 0;
  qv::TRegistryTextCounts counts;
  if (texts) qv::ImportRegistryTexts(*texts, file.string(), counts);
  qv::TTranslationCounts translations;
  qv::ImportTranslationText(db, file.string(), translations);
  {
    qv::TTwinRegistries pair("fuzz");
    qv::TTranslationCounts transcriptions;
    if (pair.Source()) qv::ImportTranscriptionText(pair, file.string(), transcriptions);
  }
  // The pair starts empty at every input.
  std::error_code ec;
  for (const char* half : {"fuzz1", "fuzz2"})
    for (const char* ext : {".mem", ".reg", ".lst", ".ptr"})
      std::filesystem::remove(qv::ProgramFolder() + "/phonetic/" + half + ext, ec);
  QV_FUZZ_CHECK(!texts || texts->GetMemberCount() == members, "a record added a member");
  db.FreeCurrentTasklist();
  db.CloseCollection();
  return 0;
}
