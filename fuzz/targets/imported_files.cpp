// A file of any bytes: its words, its internal links and the link file read from it; one
// input in 256 (every input in the replay test) is then imported into the registry its
// extension (chosen by the first byte) names, as a copy and as a link, and the member
// deleted again. Nothing may be left in the filespace once the member is gone.
#include <filesystem>
#include <string>

#include "collection/database.h"
#include "foundation/strings.h"
#include "fuzz/fuzz_support.h"
#include "registries/element_names.h"
#include "registries/lexicon.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"

namespace {

class TIgnoredLinks final : public qv::TInternalLinkTargets {
 public:
  void GoToElement(std::int32_t) override {}
  void OpenRegistryMember(std::uint8_t, std::int32_t) override {}
  void OpenSlotFile(std::int32_t) override {}
};

std::uintmax_t FilespaceFiles(const std::filesystem::path& elements) {
  std::uintmax_t count = 0;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(elements, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) ++count;
  return count;
}

}  // namespace

QV_FUZZ_TARGET(imported_files) {
  using namespace qv::fuzz;
  static const char* const kExtensions[] = {"txt", "htm", "rtf", "gif", "wav", "exe", "ole", "dat"};
  const std::string_view input = Bytes(data, size);
  const std::string extension = input.empty() ? "txt" : kExtensions[static_cast<unsigned char>(input[0]) % 8];
  const std::string bytes(input.substr(input.empty() ? 0 : 1));

  std::u16string text = qv::Utf8ToWide(bytes);
  std::u16string word;
  for (int guard = 0; !text.empty() && guard < 100000; ++guard) qv::ExtractWord(text, word);
  TIgnoredLinks links;
  qv::ProcessInternalHyperlink(bytes, nullptr, links);

  const std::filesystem::path file = ScratchFolder() / ("input." + extension);
  WriteFile(file, bytes);
  (void)qv::FileHasInternalLinks(file.string());

#ifndef QV_FUZZ_REPLAY
  if (!TFuzzCollection::WholeCycle(input)) return 0;
#endif
  // The import goes into the collection as made, closed again afterwards, so that what one
  // input changed never meets the next. The opening restores the program folder, scratch
  // files included: the file is written again.
  TFuzzCollection& collection = TFuzzCollection::Instance();
  qv::TDatabase& db = collection.OpenShared();
  WriteFile(file, bytes);
  const std::filesystem::path elements = collection.Folder() / "elements";
  const std::uintmax_t before = FilespaceFiles(elements);
  qv::RegistrySwitches().Quiet = true;
  bool allDeleted = true;
  const qv::TRegistryKind kind =
      extension == "ole" ? qv::rkOLE : extension == "dat" ? qv::rkBinary : qv::RegistryKindFromExtension(extension);
  if (qv::TRegistry* registry = db.GetRegistry(kind)) {
    for (const bool link : {false, true}) {
      const std::int32_t member = link ? qv::LinkExternalFile(db, *registry, file.string())
                                       : qv::ImportRegistryFile(db, *registry, file.string(), "", false, true, 0);
      if (member == 0) continue;
      std::string path;
      std::int32_t m = member;
      (void)qv::GetMemberFile(db, *registry, m, qv::fmSearch, path, false);
      qv::TRegistryStatistics statistics;
      (void)qv::CollectStatistics(db, *registry, statistics);
      // The member goes with its file, unless another element's text already had it.
      if (registry->GetReferenceCount(member) == 0) registry->DeleteMember(member, false);
      else allDeleted = false;
    }
  }
  qv::RegistrySwitches().Quiet = false;
  const std::uintmax_t after = FilespaceFiles(elements);
  QV_FUZZ_CHECK(!allDeleted || after <= before, "an imported file stayed in the filespace: " + std::to_string(before) + " files before, " +
                                     std::to_string(after) + " after");
  db.FreeCurrentTasklist();
  db.CloseCollection();
  return 0;
}
