/*
 * Creates the element data window, opens the analysis window on demand and connects both to the
 * main form, the statistics window and the element window by callbacks. The element data window is
 * held by one static pointer, and requests to show or clear data go through it and do nothing
 * while it is null. Menu commands and the statistics window's buttons share the same open and
 * export functions. The callbacks keep a plain pointer to the main form, so they must not run
 * after it is gone.
 */
#include "shell/forms/statistics_windows.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <memory>

#include "browsing/forms/contents_window.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/repetition_history_form.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"
#include "shell/forms/program_services.h"
#include "shell/forms/toolbars.h"
#include "statistics/forms/analysis_window.h"
#include "statistics/forms/params_form.h"
#include "statistics/forms/stats_form.h"
#include "statistics/reports.h"
#include "foundation/file_choosing.h"

namespace qv {

namespace {

// Sole holder of the element data window: filled by InstallStatisticsWindows, emptied by
// RemoveStatisticsWindows. Being a function static, it is first constructed when first asked for.
std::unique_ptr<TParams>& Params() {
  static std::unique_ptr<TParams> params;
  return params;
}

// Null covers both no database and a closed collection, so callers need one test. HasDatabase
// comes first, before Database is touched.
TDatabase* OpenDatabaseOf(TProgramMainForm& main) {
  if (!main.Shell().HasDatabase() || !main.Shell().Database().CollectionOpen()) return nullptr;
  return &main.Shell().Database();
}

// Tools > Statistics > Analysis and the statistics window's Analysis button: the open
// window to front, else a new one.
void OpenAnalysis(TProgramMainForm& main) {
  TDatabase* db = OpenDatabaseOf(main);
  if (db == nullptr) return;
  try {
    // The callbacks are set only on a newly made window; one already open keeps those it has and
    // is just brought forward.
    TAnalysisDlg* window = TAnalysisDlg::Instance();
    if (window == nullptr) {
      window = new TAnalysisDlg(*db, &main);
      TProgramMainForm* m = &main;
      // The element window is fetched when the analysis closes, not when it opens, so one that is
      // missing by then is simply skipped.
      window->onClosed = [m] {
        if (TElWind* w = m->ElWind()) w->BringWindowToFront();
      };
      window->hideToolbars = [m] {
        if (TToolbarDock* dock = m->Toolbars()) dock->HideToolbars();
      };
      window->showToolbars = [m] {
        if (TToolbarDock* dock = m->Toolbars()) dock->ShowToolbars();
      };
    }
    window->show();
    window->raise();
    window->activateWindow();
  } catch (const std::exception& e) {
    ReportException("Cannot open the analysis window", &e);
  }
}

void ExportReport(TProgramMainForm& main) {
  TDatabase* db = OpenDatabaseOf(main);
  TStats* stats = main.StatisticsWindow();
  if (db == nullptr || stats == nullptr) return;
  // The report code picks the folder and base name, and the lambda lets the user choose the file:
  // a name of "stats" is proposed as "stats.txt".
  ExportStatisticsReport(*db, stats->Core().Table(), Now(), [](const std::string& folder, const std::string& name) {
    return ChooseFileName(folder, name + ".txt", fkText);
  });
}

}  // namespace

TParams* ElementDataWindow() { return Params().get(); }

void ShowElementDataWindow(std::int32_t n, bool restore) {
  TParams* params = ElementDataWindow();
  if (!params) return;
  // Without `restore` a minimised window stays minimised but still gets the new data, so routine
  // updates from the element window do not pop it up.
  if (restore && params->isMinimized()) params->showNormal();
  params->ShowElementData(n);
}

void ShowItemRepetitionDataWindow(const TItemOptimizationData& data) {
  if (TParams* params = ElementDataWindow()) params->ShowItemRepetitionData(data);
}

void ClearRepetitionDataWindow() {
  if (TParams* params = ElementDataWindow()) params->ClearRepetitionData();
}

void InstallStatisticsWindows(TProgramMainForm& main) {
  TProgramMainForm* m = &main;
  // Without a database no element data window is made; the commands below are still registered and
  // check for what they need when run.
  if (main.Shell().HasDatabase()) {
    Params() = std::make_unique<TParams>(main.Shell().Database(), &main);
    TParams* params = Params().get();
    TElementDataServices& s = params->Core().Services();
    s.previewShown = [m](std::int32_t n) {
      // True only if the element window shows this very element with its repetition data; another
      // displayed element gives false.
      TElWind* w = m->ElWind();
      return w && w->DisplayedElement() == n && w->RepetitionDataShown();
    };
    s.setDatePanel = [m](const std::string& text) {
      // The label is found by its object name, so renaming DatePanel in the element window would
      // silently stop the date from showing.
      if (TElWindForm* form = m->ElementWindowForm())
        if (auto* panel = form->findChild<QLabel*>("DatePanel")) panel->setText(ToQString(text));
    };
    s.setElementType = [m](std::uint8_t type) {
      if (TElWind* w = m->ElWind()) w->SetElementType(static_cast<TElementType>(type), false);
    };
    s.editElementParameters = [m] {
      if (TElWind* w = m->ElWind()) w->EditElementParameters();
    };
    params->bringElementWindowToFront = [m] {
      if (TElWind* w = m->ElWind()) w->BringWindowToFront();
    };
    params->showRepetitionHistory = [m, params](std::int32_t n) {
      TElWind* w = m->ElWind();
      // The deletion callback exists only when there is an element window to carry it out;
      // otherwise the history gets nullptr.
      ShowRepetitionHistory(m->Shell().Database(), n, w ? std::function<void()>([w, n] { w->DeleteRepetitionHistory(n); }) : nullptr,
                            params);
    };
  }

  TCommandRegistry& commands = main.Commands();
  commands.SetCommand(TMenuCommand::AnalysisWindow, [m] { OpenAnalysis(*m); });
  commands.SetCommand(TMenuCommand::StatisticsReport, [m] { ExportReport(*m); });
  commands.SetCommand(TMenuCommand::ElementDataWindow, [m] {
    TParams* params = ElementDataWindow();
    if (!params) return;
    // showNormal serves both a hidden and a minimised window, so the command works from either
    // state.
    params->showNormal();
    params->raise();
    params->activateWindow();
    TElWind* w = m->ElWind();
    params->ShowElementData(w ? w->DisplayedElement() : 0);
  });
  // Every error and report mail carries the details report of the moment.
  InstallMailDetails([m](std::string& body) {
    // Sources are filled in as far as they exist: with no open collection db is null, and without
    // an element window its fields keep their defaults.
    TDetailsSources s;
    s.db = OpenDatabaseOf(*m);
    if (TStats* stats = m->StatisticsWindow()) s.table = &stats->Core().Table();
    s.now = Now();
    if (TElWindForm* form = m->ElementWindowForm()) {
      TElWind& w = form->Core();
      s.elementWindow = true;
      s.displayed = w.DisplayedElement();
      s.caption = FromQString(form->windowTitle());
      const TComponentData* components = w.ComponentDataOf(s.displayed);
      // Components are numbered from 1, and a null component record skips the loop.
      for (int k = 1; components && k <= components->ComponentCount(); ++k) {
        const std::string text = WideToCp1252(w.GetComponentText(k));
        // The line break goes in only before a text that follows another, and empty texts are
        // dropped: "A", "" and "B" become "A\r\nB".
        if (!text.empty()) s.elementTexts += (s.elementTexts.empty() ? "" : "\r\n") + text;
      }
    }
    BuildDetailsReport(body, s);
  });
  if (TStats* stats = main.StatisticsWindow()) {
    stats->Commands().openAnalysis = [m] { OpenAnalysis(*m); };
    stats->Commands().openHelpTopic = [](const std::string& topic) { OpenHelpTopic(topic); };
    stats->Commands().exportReport = [m] { ExportReport(*m); };
  }
  if (TElWindForm* form = main.ElementWindowForm()) {
    TElWindServices& s = form->Core().Services();
    s.refreshAnalysis = [] { RefreshAnalysis(); };
    // Passes false for `restore`, so moving between elements never reopens a minimised data
    // window.
    s.showElementData = [](std::int32_t n) { ShowElementDataWindow(n, false); };
    s.clearRepetitionData = [] { ClearRepetitionDataWindow(); };
    s.showTopicRepetitionData = [](const TItemInfo& record, std::int32_t interval) {
      if (TParams* params = ElementDataWindow()) params->ShowTopicRepetitionData(record, interval);
    };
  }
}

void RemoveStatisticsWindows() {
  // Removed first, because the installed function holds the main form pointer and reads its
  // windows.
  InstallMailDetails(nullptr);
  if (TAnalysisDlg* window = TAnalysisDlg::Instance()) delete window;
  // From here ElementDataWindow returns nullptr, which turns the show and clear calls still held
  // by the element window into no-ops.
  Params().reset();
}

}  // namespace qv
