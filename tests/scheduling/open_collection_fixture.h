// An open collection made on day one under a test clock, with a random source that
// draws what the test says (0 once used up, so nothing is dispersed unless scripted) and
// the recording message boxes; memorized elements and later days at a call.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "scheduling/scheduling_fixture.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

class OpenCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    previousRandom_ = InstallRandomSource(&random);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    Open();
  }
  void TearDown() override {
    db.CloseCollection();
    InstallRandomSource(previousRandom_);
    InstallClock(previousClock_);
  }
  void Open() {
    db.SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen());
  }
  // A memorized element repeated today with the first interval.
  std::int32_t Memorized(TElementType type, std::int32_t interval, std::int32_t parent = 1) {
    const std::int32_t n = db.AddElement(0, parent, type, 0);
    EXPECT_TRUE(db.CommitElement(n, interval, true));
    return n;
  }
  TItemInfo Record(std::int32_t n) {
    TItemInfo r{};
    EXPECT_TRUE(db.ReadElementData(n, r));
    return r;
  }
  void Later(int days) {
    clock.now += days;
    db.ClearTodayCache();
  }
  std::string Subset(const std::string& name) {
    std::string folder;
    EXPECT_TRUE(GetSubsetsFolder(db, folder));
    return folder + "/" + name;
  }

  TTempHome home;
  TRecordingBoxes boxes;
  TTestClock clock;
  TScriptedRandom random;
  TDatabase db;

 private:
  TClock* previousClock_ = nullptr;
  TRandomSource* previousRandom_ = nullptr;
};

}  // namespace qv::test
