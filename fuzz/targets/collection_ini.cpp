// The options file collection.ini replaced by the input, read as the open reads it: the
// options over an options file object of its own, the day of today's outstanding queues,
// the check of the secondary storage the options name, and the open's check that the
// file is text. The options and what their reading sets beside them are put back
// afterwards. One input in 256 goes through the whole open, work and close.
#include <string>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "collection/damage_checks.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"
#include "registries/registry_host.h"

QV_FUZZ_TARGET(collection_ini) {
  using namespace qv::fuzz;
  TFuzzCollection::Instance().RunReaders("fuzz/collection.ini", Bytes(data, size), [](qv::TDatabase& db) {
    const qv::TCollectionOptions options = qv::CollectionOptions();
    const qv::TAccessMode mode = qv::AccessMode();
    const auto level = qv::Settings().level;
    const bool feedLexicon = qv::RegistrySwitches().FeedLexicon;
    {
      qv::TIniFile ini(db.CollectionFile("collection.ini"));
      db.ReadCollectionOptions(ini);
      ini.ReadInteger("Learning", "Outstanding day", 0);
    }
    db.VerifySecondaryStorage();
    TFuzzCollection::CheckStores(db, qv::scOptions);
    qv::CollectionOptions() = options;
    qv::SetAccessMode(mode);
    qv::Settings().level = level;
    qv::RegistrySwitches().FeedLexicon = feedLexicon;
  });
  return 0;
}
