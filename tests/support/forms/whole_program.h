// The program of main() for window tests: main window, element window, contents window,
// statistics window and every hook, on a fresh program folder with its default
// collection (the test sets QUELVARON_HOME first). The element window's HTML components
// start the HTML engine: only the tests labelled "web" use it.
#pragma once

#include <memory>

#include "browsing/forms/contents_window.h"
#include "collection/database.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/html_surface.h"
#include "shell/forms/program_services.h"
#include "statistics/forms/stats_form.h"

namespace qv::test {

struct TWholeProgram {
  TWholeProgram() {
    main.Shell().Create();
    TDatabase& db = main.Shell().Database();
    element = new TElWindForm(db);
    element->setAttribute(Qt::WA_QuitOnClose, false);
    PrepareForHtmlViews(*element);
    contents = std::make_unique<TContents>(db, TProgramServices::ContentsServices(main));
    contents->SetElementWindows(element, nullptr);
    stats = std::make_unique<TStats>();
    main.SetProgramWindows(element, contents.get(), stats.get());
    services = std::make_unique<TProgramServices>(main);
    main.trayAvailable = [] { return false; };
    main.Shell().StartUp({});
    element->show();
  }
  ~TWholeProgram() {
    services.reset();
    main.DeleteFreedElementWindow();
    main.Shell().Destroy();
    stats.reset();
    contents.reset();
  }
  TProgramMainForm main;
  TElWindForm* element = nullptr;
  std::unique_ptr<TContents> contents;
  std::unique_ptr<TStats> stats;
  std::unique_ptr<TProgramServices> services;
};

}  // namespace qv::test
