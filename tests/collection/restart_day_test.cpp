// A new day-start hour restarts the day of the open collection: today is computed again
// and today's outstanding elements are collected again.
#include <gtest/gtest.h>

#include <filesystem>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/settings.h"
#include "platform/program_folder.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(RestartDayTest, ANewDayStartHourMovesTodayAtOnce) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  // The collection is made on 10 March 2024.
  test::TTestClock clock(EncodeDate(2024, 3, 10) + 12.0 / 24);
  TClock* previous = InstallClock(&clock);
  SetAccessMode(amFull);
  Settings().midnightShift = 0;
  CollectionOptions() = TCollectionOptions{};
  std::filesystem::create_directories(ProgramBinFolder());
  {
    TDatabase db;
    db.SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen());
    // Two in the morning of 15 March.
    clock.now = EncodeDate(2024, 3, 15) + 2.0 / 24;
    db.RestartDay();
    const std::int16_t before = db.Today();
    EXPECT_EQ(before, 6);
    // The day now starts at three: two in the morning still belongs to the day before.
    Settings().midnightShift = 3;
    EXPECT_EQ(db.Today(), before);  // cached until the day restarts
    db.RestartDay();
    EXPECT_EQ(db.Today(), before - 1);
    Settings().midnightShift = 0;
    db.RestartDay();
    EXPECT_EQ(db.Today(), before);
    db.CloseCollection();
  }
  Settings().midnightShift = 0;
  InstallClock(previous);
}

}  // namespace
}  // namespace qv
