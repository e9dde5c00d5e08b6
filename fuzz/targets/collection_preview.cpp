// The preview of a collection file read straight from its header: any bytes as the
// header of a collection that is not open give a text and never a crash.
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
  return 0;
}
