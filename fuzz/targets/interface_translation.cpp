// An interface translation file "<language>.tra" of the translat folder loaded for the
// interface language: every caption cut to its length, the font read.
#include <string>

#include "foundation/settings.h"
#include "fuzz/fuzz_support.h"
#include "shell/interface_translation.h"

QV_FUZZ_TARGET(interface_translation) {
  using namespace qv::fuzz;
  const std::filesystem::path folder = FuzzHome() / "translat";
  std::filesystem::create_directories(folder);
  WriteFile(folder / "Fuzz.tra", Bytes(data, size));
  qv::Settings().interfaceLanguage = "Fuzz";
  qv::TInterfaceTranslationWindows windows;
  qv::TInterfaceTranslation table;
  table.LoadInterfaceTranslation("Fuzz", false, windows);
  for (int i = 0; i < qv::kCaptionCount; ++i)
    QV_FUZZ_CHECK(table.Entry(i).size() <= qv::kCaptionLength, "a caption longer than its place");
  return 0;
}
