// Use statistics: the series files written byte for byte (what each series takes, the
// first and maximum rules, the filling of days the collection was not used, nothing in
// read access), the completion period, today's text and the workload list.
#include "foundation/store_journal.h"
#include "collection/use_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "scheduling/retention_records.h"
#include "foundation/settings.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// 32-bit little-endian values, one per day from day 1.
std::string Series(const std::vector<std::int32_t>& days) {
  std::string bytes;
  for (std::int32_t v : days) bytes.append(reinterpret_cast<const char*>(&v), 4);
  return bytes;
}

std::string WorkloadBytes(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& days) {
  std::string bytes;
  for (const auto& [items, topics] : days) {
    bytes.append(reinterpret_cast<const char*>(&items), 2);
    bytes.append(reinterpret_cast<const char*>(&topics), 2);
    bytes.append(4, '\0');
  }
  return bytes;
}

class TTimelineServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  void RecreateUseTimeStatistics(TDatabase&) override { ++recreated; }
  double GetTodayUseTime(TDatabase&) override { return useTime; }
  int recreated = 0;
  double useTime = 0;
};

class UseStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    Settings().midnightShift = 0;
    db.InstallServices(&services);
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen());
    boxes.shown.clear();
  }
  void TearDown() override {
    db.CloseCollection();
    InstallClock(previousClock_);
    Settings().midnightShift = 0;
    SetAccessMode(amFull);
  }
  std::string File(const std::string& relative) const { return home.File("study/" + relative); }
  std::string Stats(const std::string& name) const { return test::ReadBytes(File("stats/" + name + ".dat")); }
  // Moves the clock to collection day `day` (day 1 is the day the collection was made).
  void GoToDay(int day) {
    clock.now = EncodeDate(2024, 3, 15) + (day - 1) + 10.0 / 24;
    db.ClearTodayCache();
    ASSERT_EQ(db.Today(), day);
  }
  void SetHeader(std::int32_t total, std::int32_t items, std::int32_t memorized, std::int32_t memorizedItems,
                 double itemBurden, double topicBurden, double fi) {
    DataRecord& h = db.Header();
    h.Total = total;
    h.Items = items;
    h.Memorized = memorized;
    h.MemorizedItems = memorizedItems;
    h.ItemBurden = *Real48FromDouble(itemBurden);
    h.TopicBurden = *Real48FromDouble(topicBurden);
    h.MeasuredForgettingIndex = *Real48FromDouble(fi);
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock;
  TTimelineServices services;
  TDatabase db;

 private:
  TClock* previousClock_ = nullptr;
};

TEST_F(UseStatisticsTest, OpeningWritesTheStateOfTheDay) {
  // A new collection: only the root counts; no value of 0 is ever written.
  EXPECT_EQ(Stats("total"), Series({1}));
  EXPECT_EQ(services.recreated, 1);  // "time" was missing
  for (const char* name : {"fi", "time", "reptime", "retention", "itemreps", "topicreps", "burden", "itemburden",
                           "topicburden", "outstanding", "itemoutstanding", "memorized", "itemmemorized", "itemtotal"})
    EXPECT_FALSE(fs::exists(File(std::string("stats/") + name + ".dat"))) << name;
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(UseStatisticsTest, EveryMeasureOfADayByteForByte) {
  GoToDay(3);
  SetHeader(9, 6, 4, 3, 0.0625, 0.25, 12.3456);
  services.useTime = 41.5;                    // rounds to the even 42
  CollectionOptions().repTime = 0.5 / 24 / 60;  // half a minute: 50 hundredths
  {
    TStoreOperation operation;
    RecordItemRetention(db, 3, 0, false, 4);
    RecordItemRetention(db, 3, 0, false, 1);
    RecordItemRetention(db, 3, 0, false, 5);
    RecordTopicRetention(db, 3, 0);
  }
  test::WriteBytes(File("info/workload.dat"), WorkloadBytes({{0, 0}, {0, 0}, {3, 2}}));
  db.UpdateUseStatistics();

  struct Expect {
    const char* name;
    std::vector<std::int32_t> days;
  };
  const Expect expected[] = {
      {"fi", {0, 0, 12346}},
      {"time", {0, 0, 42}},
      {"reptime", {0, 0, 50}},
      {"retention", {0, 0, 6667}},  // 2 of 3 item repetitions passed
      {"itemreps", {0, 0, 3}},
      {"topicreps", {0, 0, 1}},
      {"burden", {0, 0, 312}},      // 312.5 rounds to the even 312
      {"itemburden", {0, 0, 62}},   // 62.5 rounds to the even 62
      {"topicburden", {0, 0, 250}},
      {"outstanding", {0, 0, 5}},
      {"itemoutstanding", {0, 0, 3}},
      {"memorized", {0, 0, 4}},
      {"itemmemorized", {0, 0, 3}},
      {"total", {1, 1, 9}},          // day 1 from the opening, carried over day 2
      {"itemtotal", {0, 0, 6}},
  };
  for (const Expect& e : expected) EXPECT_EQ(Stats(e.name), Series(e.days)) << e.name;
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(UseStatisticsTest, SameDayKeepsFirstOrMaximum) {
  GoToDay(2);
  SetHeader(9, 6, 4, 3, 0.5, 0, 10);
  services.useTime = 30;
  db.UpdateUseStatistics();
  // Lower values on the same day: "fi" keeps its first value, maximum series stay.
  SetHeader(5, 2, 4, 3, 0.25, 0, 20);
  services.useTime = 20;
  db.UpdateUseStatistics();
  EXPECT_EQ(Stats("fi"), Series({0, 10000}));
  EXPECT_EQ(Stats("time"), Series({0, 30}));
  EXPECT_EQ(Stats("total"), Series({1, 9}));
  EXPECT_EQ(Stats("itemburden"), Series({0, 500}));
  // Higher values raise the maximum series.
  SetHeader(12, 2, 4, 3, 0.75, 0, 20);
  services.useTime = 45;
  db.UpdateUseStatistics();
  EXPECT_EQ(Stats("time"), Series({0, 45}));
  EXPECT_EQ(Stats("total"), Series({1, 12}));
  EXPECT_EQ(Stats("itemburden"), Series({0, 750}));
  EXPECT_EQ(Stats("fi"), Series({0, 10000}));
}

TEST_F(UseStatisticsTest, DaysWithoutUseCarryTheStateButNotTheActivity) {
  GoToDay(7);
  SetHeader(20, 10, 8, 5, 1, 0.5, 8);
  services.useTime = 30;
  CollectionOptions().repTime = 0.01;  // 1440 hundredths of a minute
  {
    TStoreOperation operation;
    RecordItemRetention(db, 7, 0, false, 4);
  }
  db.UpdateUseStatistics();

  GoToDay(10);
  SetHeader(22, 11, 9, 6, 1.1, 0.5, 9);
  services.useTime = 5;
  CollectionOptions().repTime = 0;
  db.UpdateUseStatistics();

  EXPECT_EQ(Stats("total"), Series({1, 1, 1, 1, 1, 1, 20, 20, 20, 22}));
  EXPECT_EQ(Stats("memorized"), Series({0, 0, 0, 0, 0, 0, 8, 8, 8, 9}));
  EXPECT_EQ(Stats("itemburden"), Series({0, 0, 0, 0, 0, 0, 1000, 1000, 1000, 1100}));
  EXPECT_EQ(Stats("fi"), Series({0, 0, 0, 0, 0, 0, 8000, 8000, 8000, 9000}));
  // Retention of day 10 had no repetitions: nothing is stored, nothing carried yet.
  EXPECT_EQ(Stats("retention"), Series({0, 0, 0, 0, 0, 0, 10000}));
  EXPECT_EQ(Stats("time"), Series({0, 0, 0, 0, 0, 0, 30, 0, 0, 5}));
  EXPECT_EQ(Stats("reptime"), Series({0, 0, 0, 0, 0, 0, 1440}));
  EXPECT_EQ(Stats("itemreps"), Series({0, 0, 0, 0, 0, 0, 1}));
  // Rebuilt at the opening and on day 7: "time" had no file until day 7 wrote its value.
  EXPECT_EQ(services.recreated, 2);
}

TEST_F(UseStatisticsTest, ReadAccessWritesNoSeries) {
  GoToDay(2);
  SetHeader(9, 6, 4, 3, 0.5, 0, 10);
  SetAccessMode(amRead);
  db.UpdateUseStatistics();
  SetAccessMode(amFull);
  EXPECT_EQ(Stats("total"), Series({1}));
  EXPECT_FALSE(fs::exists(File("stats/fi.dat")));
}

TEST_F(UseStatisticsTest, CompletionPeriod) {
  struct Case {
    std::int32_t memorizedItems;
    std::int8_t previewed;
    int pending;
    int day;
    double expected;
  };
  const Case cases[] = {
      {10, 0, 20, 5, 10},            // 2 a day
      {10, 1, 22, 5, 10},            // the grade being previewed counts: 2.2 a day
      {0, 0, 3, 4, -1},              // nothing memorized, something pending
      {0, 0, 0, 4, 0},               // nothing either way
      {0, 1, 5, 1, 5},
  };
  for (const Case& c : cases) {
    GoToDay(c.day);
    db.Header().MemorizedItems = c.memorizedItems;
    db.RepetitionPreview().memorizedItems = c.previewed;
    TQueue& pending = *db.PendingQueue();
    pending.Clear(true);
    for (int i = 1; i <= c.pending; ++i) pending.SetElement(i, i);
    EXPECT_DOUBLE_EQ(db.GetCompletionPeriod(), c.expected) << c.memorizedItems << " " << c.pending;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(UseStatisticsTest, TodayTextAndWorkloadList) {
  std::string text;
  GoToDay(3);
  db.GetTodayText(text);
  EXPECT_EQ(text, "17.03.2024 (Sun)");
  // Before the day-start hour the collection day is still yesterday's.
  Settings().midnightShift = 12;
  db.ClearTodayCache();
  db.GetTodayText(text);
  EXPECT_EQ(text, "Night 16.03.2024 (Sat)");
  Settings().midnightShift = 0;

  GoToDay(2);
  test::WriteBytes(File("info/workload.dat"), WorkloadBytes({{1, 0}, {3, 2}, {0, 1}}));
  db.GetWorkloadText(-3, 2, text);  // days before the first day are left out
  EXPECT_EQ(text,
            "1. Mar 15, 2024: 1-0\r\n2. Mar 16, 2024: 3-2\r\n3. Mar 17, 2024: 0-1\r\n"
            "4. Mar 18, 2024: 0-0");
  db.GetWorkloadText(5, 4, text);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace qv
