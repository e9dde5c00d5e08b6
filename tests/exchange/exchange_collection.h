// A fresh collection in a temporary program folder for the exchange tests, open for the
// life of the object, with message boxes recorded and the random source fixed.
#pragma once

#include <string>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/random_source.h"
#include "registries/category_registry.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

struct TExchangeCollection {
  TExchangeCollection() {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    InstallRandomSource(&random);
    services.Install();
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
  }
  ~TExchangeCollection() {
    db.CloseCollection();
    services.Restore();
    InstallRandomSource(nullptr);
  }
  TExchangeCollection(const TExchangeCollection&) = delete;
  TExchangeCollection& operator=(const TExchangeCollection&) = delete;

  TTempHome home;
  TRecordingBoxes boxes;
  TZeroRandom random;
  TDatabase db;
  TCollectionServicesInstall services{db};
};

}  // namespace qv::test
