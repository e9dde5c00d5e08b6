// A fresh collection "study" opened by the main window, with the element window in place
// and showing a new topic, at the Professional level with full access; the level and the
// access mode are put back afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "shell/forms/main_form.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

class TMainWithElementWindow {
 public:
  TMainWithElementWindow() : savedLevel(Settings().level), savedAccess(AccessMode()) {
    SetAccessMode(amFull);
    Settings().level = 3;
    CollectionOptions() = TCollectionOptions{};
    db().SetSilentCreate(true);
    path = home.File("study.Kno");
    db().OpenCollection(path, true);
    elementWindow = std::make_unique<TElWindForm>(db());
    main.SetElementWindow(&Core(), elementWindow.get());
    elementWindow->show();
    element = db().AddElement(0, 1, etTopic, 0);
    Core().GoToElement(element);
  }
  ~TMainWithElementWindow() {
    main.SetElementWindow(nullptr, nullptr);
    elementWindow.reset();
    db().CloseCollection();
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  TMainWithElementWindow(const TMainWithElementWindow&) = delete;
  TMainWithElementWindow& operator=(const TMainWithElementWindow&) = delete;

  TDatabase& db() { return main.Shell().Database(); }
  TElWind& Core() { return elementWindow->Core(); }

  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  TTempHome home;
  TRecordingBoxes boxes;
  std::string path;  // the collection's header file
  TQVMain main;
  std::unique_ptr<TElWindForm> elementWindow;
  std::int32_t element = 0;  // the topic shown at the start
};

}  // namespace qv::test
