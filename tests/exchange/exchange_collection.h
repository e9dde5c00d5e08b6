// A fresh collection in a temporary program folder for the exchange tests, open for the
// life of the object, with message boxes and the desktop recorded and the random source
// fixed.
#pragma once

#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/desktop.h"
#include "foundation/random_source.h"
#include "registries/category_registry.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

// Records the files and addresses the code asks the desktop to open.
class TRecordingDesktop final : public TDesktop {
 public:
  int OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return kShellSuccess;
  }
  int OpenAddress(const std::string& url) override {
    opened.push_back(url);
    return kShellSuccess;
  }
  std::vector<std::string> opened;
};

struct TExchangeCollection {
  TExchangeCollection() {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    InstallRandomSource(&random);
    previousDesktop = InstallDesktop(&desktop);
    services.Install();
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
  }
  ~TExchangeCollection() {
    db.CloseCollection();
    services.Restore();
    InstallRandomSource(nullptr);
    InstallDesktop(previousDesktop);
  }
  TExchangeCollection(const TExchangeCollection&) = delete;
  TExchangeCollection& operator=(const TExchangeCollection&) = delete;

  TTempHome home;
  TRecordingBoxes boxes;
  TZeroRandom random;
  TRecordingDesktop desktop;
  TDesktop* previousDesktop = nullptr;
  TDatabase db;
  TCollectionServicesInstall services{db};
};

}  // namespace qv::test
