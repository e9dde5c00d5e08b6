/*
 * Runs the repair on the collection's path through a separate TRDatabase, between closing and
 * reopening the caller's database. The findings are then filtered out of the report file the
 * repair wrote.
 */
#include "support/registry_rebuild.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "collection/database.h"
#include "collection/repair.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/report_file.h"
#include "foundation/strings.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

std::string RegistryRebuildFindings(TDatabase& db) {
  // Taken while the collection is still open, as both the repair and the reopening need it.
  std::string path = db.KnoPath();
  db.CloseCollection();
  // The options are shared state: all are reset so that only the registry rebuild is selected, and
  // put back before returning.
  const TRepairOptions saved = RepairOptions();
  RepairOptions() = TRepairOptions{};
  RepairOptions().registries = true;
  std::string report;
  {
    TRecordingBoxes boxes;
    SetRepairRunning(true);
    TRDatabase repair;
    std::string open = path;
    repair.OpenCollection(open, false);
    EXPECT_TRUE(repair.CollectionOpen());
    EXPECT_TRUE(OpenReportFile("RebuildCheck", false));
    const std::string file = ReportFilePath();
    {
      TProgressBox box(std::make_unique<TProgressView>());
      box.SetReportAlways(true);
      repair.RunPhases(box);
      box.Finish();
    }
    CloseReportFile(false);
    repair.CloseCollection();
    SetRepairRunning(false);
    // The lines about registry members: use counts and users.
    std::istringstream lines(ReadBytes(file));
    // A line containing "Wrong" starts a finding, and following lines indented by three spaces
    // belong to it. The first other line ends it, so indented lines after that are skipped.
    bool inFinding = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("Wrong") != std::string::npos) inFinding = true;
      else if (line.rfind("   ", 0) != 0) inFinding = false;
      if (inFinding) report += line + "\n";
    }
  }
  RepairOptions() = saved;
  db.OpenCollection(path, false);
  EXPECT_TRUE(db.CollectionOpen());
  return report;
}

}  // namespace qv::test
