// Task priorities under the deadline functions, and the deadline rules of each function.
#include <gtest/gtest.h>

#include <cmath>

#include "collection/task_priority.h"
#include "foundation/clock.h"
#include "support/fixed_sources.h"

namespace qv {
namespace {

// Checks the task priority formula and the deadline rules directly, without a tasklist, against
// tables worked out by hand. The results depend on the current time, so a test clock is installed
// before each test and the dates in the tables are counted from the same day, held in now.
class TaskPriorityTest : public ::testing::Test {
 public:
  void SetUp() override { previous_ = InstallClock(&clock_); }
  void TearDown() override { InstallClock(previous_); }
  test::TTestClock clock_;
  TDateTime now = test::kDayOne;

 private:
  // clock_ is destroyed with the fixture, so the earlier clock must be put back or a dangling
  // pointer would stay installed.
  TClock* previous_ = nullptr;
};

TEST_F(TaskPriorityTest, DeadlineFunctionsScaleThePriority) {
  struct Case {
    const char* what;
    double value, time;
    std::uint8_t type;
    TDateTime deadline, halfTime;
    double expected;
  } cases[] = {
      {"value 0 is the maximum", 0, 5, kDeadlineNone, 0, 0, kMaxTaskPriority},
      {"time 0 counts as 1/60", 1, 0, kDeadlineNone, 0, 0, 60},
      {"plain value / time", 10, 4, kDeadlineNone, 0, 0, 2.5},
      {"standard at its half-time is at half", 10, 1, kDeadlineStandard, now + 2, now, 5},
      {"standard after its deadline is full", 10, 1, kDeadlineStandard, now - 1, now - 3, 10},
      {"post-date before its date is 0", 10, 1, kDeadlinePostDate, now + 1, 0, 0},
      {"post-date from its date is full", 10, 1, kDeadlinePostDate, now, 0, 10},
      {"decline without a deadline is full", 10, 1, kDeadlineDecline, 0, now + 3, 10},
      {"post-decline at its half-time is at half", 10, 1, kDeadlinePostDecline, now - 2, now, 5},
      {"post-decline before its deadline is full", 10, 1, kDeadlinePostDecline, now + 1, now + 4, 10},
      {"keep computes without a deadline", 10, 1, kDeadlineKeep, now + 1, now, 10},
  };
  for (const Case& c : cases) {
    // Copies, because the function corrects value and time in the caller's variables.
    double value = c.value, time = c.time;
    EXPECT_NEAR(TaskPriority(value, time, c.type, c.deadline, c.halfTime), c.expected, 1e-9) << c.what;
  }
  // Both arguments are out of range: the value is cut to 10000 and the time raised to 1/60.
  double value = 20000, time = 0;
  TaskPriority(value, time, kDeadlineNone, 0, 0);
  EXPECT_EQ(value, 10000);
  EXPECT_DOUBLE_EQ(time, 1.0 / 60);
}

TEST_F(TaskPriorityTest, AdjustDeadlineKeepsEachFunctionsRule) {
  // Start of the day, so that the dates in the table are whole days.
  const TDateTime today = std::floor(now);
  struct Case {
    std::uint8_t type;
    TDateTime deadline, halfTime, wantDeadline, wantHalfTime;
    // The expected return value: true when either date had to be altered.
    bool changed;
  } cases[] = {
      {kDeadlineNone, today + 5, today + 2, 0, 0, true},
      {kDeadlineStandard, today + 5, today + 5, today + 5, today + 4, true},
      {kDeadlineStandard, today + 5, today + 1, today + 5, today + 1, false},
      {kDeadlinePostDate, today + 5, today + 1, today + 5, 0, true},
      {kDeadlineDecline, today + 5, today - 3, 0, today + 1, true},
      {kDeadlinePostDecline, today + 5, today + 5, today + 5, today + 6, true},
  };
  for (const Case& c : cases) {
    TDateTime deadline = c.deadline, halfTime = c.halfTime;
    // A standard half-time on the deadline moves to the day before (5 becomes 4), a post-decline
    // one to the day after (5 becomes 6).
    EXPECT_EQ(AdjustDeadline(deadline, halfTime, c.type), c.changed) << int(c.type);
    EXPECT_DOUBLE_EQ(deadline, c.wantDeadline) << int(c.type);
    EXPECT_DOUBLE_EQ(halfTime, c.wantHalfTime) << int(c.type);
  }
  TDateTime halfTime = 0;
  // Halfway from today to the deadline: 10 days give 5.
  DefaultHalfTime(halfTime, kDeadlineStandard, today + 10);
  EXPECT_DOUBLE_EQ(halfTime, today + 5);
  // As far beyond the deadline as the deadline is from today: 10 days give 20. The value left by
  // the call above is overwritten.
  DefaultHalfTime(halfTime, kDeadlinePostDecline, today + 10);
  EXPECT_DOUBLE_EQ(halfTime, today + 20);
}

}  // namespace
}  // namespace qv
