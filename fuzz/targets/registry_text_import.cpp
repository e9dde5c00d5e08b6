// Registry texts in the record form: the input is read as a registry text file into the
// fuzz collection's text registry, as a translation text and as a transcription text into
// a phonetic pair of its own. Reading ends, and no record adds a text member.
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
  qv::TDatabase db;
  const std::filesystem::path file = TFuzzCollection::Instance().OpenWithInputFile(db, "texts.txt", input);
  if (file.empty()) return 0;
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
  db.CloseCollection();
  return 0;
}
