// The stopwatch of repetition time on a clock the test moves: today's repetition time
// grows by the time each question stood, at most a minute, and the statistics show it.
#include <filesystem>

#include <gtest/gtest.h>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "platform/program_folder.h"
#include "shell/repetition_stopwatch.h"
#include "statistics/statistics.h"
#include "statistics/statistics_rows.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class TMovingClock final : public TClock {
 public:
  TDateTime Now() override { return EncodeDate(2024, 3, 15) + 10.0 / 24 + ms / 86400000.0; }
  std::int64_t TickMs() override { return ms; }
  void Advance(double seconds) { ms += static_cast<std::int64_t>(seconds * 1000); }
  std::int64_t ms = 0;
};

struct RepetitionStopwatchTest : ::testing::Test {
  RepetitionStopwatchTest() {
    previous = InstallClock(&clock);
    CollectionOptions() = TCollectionOptions{};
    SetAccessMode(amFull);
  }
  ~RepetitionStopwatchTest() override { InstallClock(previous); }
  double Seconds() const { return CollectionOptions().repTime * 86400; }

  TMovingClock clock;
  TClock* previous = nullptr;
  TRepetitionStopwatch watch;
};

TEST_F(RepetitionStopwatchTest, EachQuestionAddsItsTimeAtMostAMinute) {
  struct TCase {
    double shown;     // seconds the question stood
    double expected;  // today's total afterwards
  };
  const TCase questions[] = {{20, 20}, {7.5, 27.5}, {180, 87.5}, {60, 147.5}};
  for (const TCase& q : questions) {
    watch.Start(false);
    clock.Advance(q.shown);
    watch.Stop();
    EXPECT_NEAR(Seconds(), q.expected, 0.01) << q.shown;
  }
  EXPECT_NEAR(watch.LastAdded() * 86400, 60, 0.01);
  // A second start or stop changes nothing.
  watch.Stop();
  EXPECT_NEAR(Seconds(), 147.5, 0.01);
}

TEST_F(RepetitionStopwatchTest, TheDisplayShowsMinutesSecondsAndThousandths) {
  watch.Start(true);
  clock.Advance(83.25);
  EXPECT_EQ(watch.DisplayText(), " 01:23.250");
  watch.Reset();
  EXPECT_TRUE(watch.Running());
  clock.Advance(2);
  EXPECT_EQ(watch.DisplayText(), " 00:02.000");
  // Started by hand, its stop adds what it shows beyond today's total.
  CollectionOptions().repTime = 0.5 / 86400;
  watch.Stop();
  EXPECT_NEAR(Seconds(), 2, 0.01);
}

TEST_F(RepetitionStopwatchTest, TodaysRepetitionTimeAppearsInTheStatistics) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(ProgramBinFolder());
  TDatabase db;
  db.SetSilentCreate(true);
  std::string path = home.File("study.Kno");
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  CollectionOptions().repTime = 0;
  TStatistics stats;
  stats.SetDatabase(&db);
  watch.Start(false);
  clock.Advance(45);
  watch.Stop();
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(stats.Table().ValueOf(kTimeRow).substr(0, 8), "45 sec. ");
  db.CloseCollection();
}

}  // namespace
}  // namespace qv
