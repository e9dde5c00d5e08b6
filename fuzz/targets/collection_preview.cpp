// The preview of a collection file read straight from its header: any bytes as the
// header of a collection that is not open give a text and never a crash.
#include <string>

#include "collection/database.h"
#include "fuzz/fuzz_support.h"
#include "registries/collection_preview.h"

QV_FUZZ_TARGET(collection_preview) {
  using namespace qv::fuzz;
  const std::filesystem::path file = ScratchFolder() / "preview.Kno";
  WriteFile(file, Bytes(data, size));
  static qv::TDatabase* closed = new qv::TDatabase;
  const qv::TCollectionPreview preview = qv::CollectionPreview(*closed, file.string());
  QV_FUZZ_CHECK(!preview.text.empty(), "the preview says nothing");
  QV_FUZZ_CHECK(preview.text.size() < 4096, "the preview grew with the input");
  // Days are shown only for a positive total time: a count below zero is a number that
  // did not fit the integer it was put into.
  const std::size_t time = preview.text.find("Total time=-");
  if (time != std::string::npos) {
    const std::string line = preview.text.substr(time, preview.text.find('\r', time) - time);
    QV_FUZZ_CHECK(line.find("d ") == std::string::npos, "a total time of days below zero: " + line);
  }
  return 0;
}
