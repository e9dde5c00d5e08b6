// The activity timeline: moments gathered into blocks by the 12-minute rule, blocks filed
// by the day of their start, and the 12-byte records of timeline files.
#include "plan_sleep/activity_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "registries/registry.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Follows moments of activity until they are blocks on disk and back. UpdateActivityBlock widens
// the current block or commits it and starts another; CommitActivityBlock files it under the day
// its start falls on; LoadTimeline, SaveTimeline and CloseTimeline move the filed days between
// memory and 12-byte records. They share the one state that Timeline() returns, so the fixture
// resets it around a test. The last fixture takes the same path through a database, whose services
// pass the calls on to these functions.
constexpr double kMinute = 1.0 / 1440;
constexpr double kSecond = 1.0 / 86400;
// The float fields hold timeline times of 2024 to 1/1024 of a day.
constexpr double kFloatTolerance = 1.0 / 1024;

// A TDateTime counts days, so the date gives the whole part and the time the fraction: 15:00 adds
// 0.625.
TDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

// The braces zero the spare bytes, which matters because Bytes copies the raw memory and the tests
// compare it with files. The times are narrowed to float, as the records hold them.
TTimeBlock Block(double start, double end, std::uint8_t awakening = 0, std::uint8_t retirement = 0) {
  TTimeBlock block{};
  block.Start = static_cast<float>(start);
  block.End = static_cast<float>(end);
  block.AwakeningMark = awakening;
  block.RetirementMark = retirement;
  return block;
}

// Keeps the order given and does not group by day, so a test can write a file whose records are
// out of order.
std::string Bytes(const std::vector<TTimeBlock>& blocks) {
  std::string bytes;
  for (const TTimeBlock& block : blocks) bytes.append(reinterpret_cast<const char*>(&block), sizeof block);
  return bytes;
}

// The clock goes in before the timeline is reset, so that whatever asks for the time from then on
// gets the test's own. The members are public, and CollectionTimelineTest extends both SetUp and
// TearDown.
class ActivityTimelineTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    SetAccessMode(amFull);
    ResetTimeline();
  }
  void TearDown() override {
    ResetTimeline();
    SetAccessMode(amFull);
    // The installed clock is a member of this fixture, so the previous one must be back before the
    // fixture is destroyed, or the pointer would dangle.
    InstallClock(previousClock_);
  }

  TTimelineState& S() { return Timeline(); }
  // Days count from 1 and the array from 0: day 8841 is at index 8840. Day 0, or a day the array
  // has not grown to, makes at() throw.
  const TSleepDay& Day(std::uint16_t day) { return S().Timeline.at(day - 1); }
  std::string File(const std::string& name) { return home.File(name); }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock;

 private:
  TClock* previousClock_ = nullptr;
};

TEST_F(ActivityTimelineTest, TimelineDaysCountFromTheFirstOfJanuary2000) {
  EXPECT_EQ(TimelineDay(EncodeDate(2000, 1, 1)), 1);
  EXPECT_EQ(TimelineDay(At(2000, 1, 2, 15, 0)), 2);
  EXPECT_DOUBLE_EQ(TimelineTime(At(2000, 1, 2, 15, 0)), 2.625);
  EXPECT_EQ(TimelineDay(At(1999, 12, 31, 23, 59)), 0);
  EXPECT_EQ(TimelineDay(EncodeDate(1990, 6, 1)), 0);
  // 65535 is the largest day a 16-bit number holds; the day after it gives 0, the answer for a
  // date outside the timeline.
  EXPECT_EQ(TimelineDay(EncodeDate(2000, 1, 1) + 65534), 65535);
  EXPECT_EQ(TimelineDay(EncodeDate(2000, 1, 1) + 65535), 0) << "no day beyond 65535";
  EXPECT_DOUBLE_EQ(TimelineTimeToDateTime(2.625), At(2000, 1, 2, 15, 0));
}

// A block started by one moment, then one more moment placed against its edges.
TEST_F(ActivityTimelineTest, MomentsNearTheCurrentBlockWidenItOthersStartANewOne) {
  enum TOutcome { kUnchanged, kEndMoved, kStartMoved, kCommitted };
  struct TCase {
    const char* name;
    bool fromEnd;  // the offset is from the block's end, else from its start
    double offset;
    TOutcome outcome;
  };
  // The rows stand one second on either side of the 12-minute limit, at both edges. A moment too
  // far before the start commits the block just as a late one does.
  const TCase cases[] = {
      {"inside the block", false, 2 * kMinute, kUnchanged},
      {"at its end", true, 0, kUnchanged},
      {"12 minutes less a second after its end", true, 12 * kMinute - kSecond, kEndMoved},
      {"12 minutes and a second after its end", true, 12 * kMinute + kSecond, kCommitted},
      {"12 minutes less a second before its start", false, -(12 * kMinute - kSecond), kStartMoved},
      {"12 minutes and a second before its start", false, -(12 * kMinute + kSecond), kCommitted},
      {"hours later", true, 3.0 / 24, kCommitted},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTimeline();
    const TDateTime first = At(2024, 3, 15, 10, 0);
    UpdateActivityBlock(first);
    ASSERT_TRUE(S().HasCurrentBlock());
    const TTimeBlock before = S().CurrentBlock;
    EXPECT_NEAR(before.Start, TimelineTime(first), kFloatTolerance);
    EXPECT_NEAR(before.End - before.Start, 5 * kMinute, kFloatTolerance) << "a new block lasts 5 minutes";
    EXPECT_EQ(before.AwakeningMark, 0);
    EXPECT_EQ(before.RetirementMark, 0);

    // The offset counts from the stored edge, not from 10:00 or 10:05. Near day 8841 a float moves
    // in steps of 1/1024 day, about 84 seconds, so rounding the edge could otherwise swallow the
    // one second that decides the row.
    const double t = (c.fromEnd ? static_cast<double>(before.End) : static_cast<double>(before.Start)) + c.offset;
    UpdateActivityBlock(TimelineTimeToDateTime(t));
    const TTimeBlock after = S().CurrentBlock;
    switch (c.outcome) {
      case kUnchanged:
        EXPECT_EQ(after.Start, before.Start);
        EXPECT_EQ(after.End, before.End);
        break;
      case kEndMoved:
        EXPECT_EQ(after.Start, before.Start);
        EXPECT_NEAR(after.End, t, kFloatTolerance);
        EXPECT_GT(after.End, before.End);
        break;
      case kStartMoved:
        EXPECT_NEAR(after.Start, t, kFloatTolerance);
        EXPECT_LT(after.Start, before.Start);
        EXPECT_EQ(after.End, before.End);
        break;
      case kCommitted:
        // 15 March 2024 is day 8841: 8766 days from 1 January 2000 to 1 January 2024, 74 more to
        // 15 March, and 1 because the count starts at 1.
        ASSERT_GE(S().Timeline.size(), 8841u);
        ASSERT_EQ(Day(8841).size(), 1u) << "the old block is filed";
        EXPECT_EQ(Day(8841)[0].Start, before.Start);
        EXPECT_EQ(Day(8841)[0].End, before.End);
        EXPECT_NEAR(after.Start, t, kFloatTolerance) << "a new block starts at the moment";
        break;
    }
    // Widening touches the current block alone; the filed days stay as they were.
    EXPECT_EQ(S().TimelineModified, c.outcome == kCommitted) << "only a commit changes the timeline";
  }
}

TEST_F(ActivityTimelineTest, ActivityShortlyBeforeAStoredBlockResumesIt) {
  const std::uint16_t today = TimelineDay(clock.now);
  S().Timeline.resize(today);
  S().Timeline[today - 1].push_back(Block(TimelineTime(At(2024, 3, 15, 9, 0)), TimelineTime(At(2024, 3, 15, 9, 30)),
                                          0xFF, 0xFF));

  // Ten minutes before the stored block: the stored block becomes the current one.
  UpdateActivityBlock(At(2024, 3, 15, 8, 50));
  ASSERT_TRUE(S().HasCurrentBlock());
  EXPECT_NEAR(S().CurrentBlock.Start, TimelineTime(At(2024, 3, 15, 8, 50)), kFloatTolerance);
  EXPECT_NEAR(S().CurrentBlock.End, TimelineTime(At(2024, 3, 15, 9, 30)), kFloatTolerance);

  // The next gap commits it into the stored block instead of adding a second one.
  UpdateActivityBlock(At(2024, 3, 15, 14, 0));
  // The current block now runs from 8:50 to 9:30 and overlaps the stored 9:00 to 9:30, so the
  // commit widens the stored one. Appending would count the same activity twice.
  ASSERT_EQ(Day(today).size(), 1u);
  EXPECT_NEAR(Day(today)[0].Start, TimelineTime(At(2024, 3, 15, 8, 50)), kFloatTolerance);
  EXPECT_NEAR(Day(today)[0].End, TimelineTime(At(2024, 3, 15, 9, 30)), kFloatTolerance);
  EXPECT_EQ(Day(today)[0].AwakeningMark, 0xFF) << "the stored block keeps its marks";
  EXPECT_NEAR(S().CurrentBlock.Start, TimelineTime(At(2024, 3, 15, 14, 0)), kFloatTolerance);

  // Activity further away from a stored block of the day does not resume it.
  ResetTimeline();
  S().Timeline.resize(today);
  S().Timeline[today - 1].push_back(Block(TimelineTime(At(2024, 3, 15, 9, 0)), TimelineTime(At(2024, 3, 15, 9, 30))));
  // 9:43 is 13 minutes after the stored end, just past the limit. A resumed block would start at
  // 9:00 instead.
  UpdateActivityBlock(At(2024, 3, 15, 9, 43));
  EXPECT_NEAR(S().CurrentBlock.Start, TimelineTime(At(2024, 3, 15, 9, 43)), kFloatTolerance);
}

TEST_F(ActivityTimelineTest, ABlockGoingOnPastMidnightStaysUnderItsFirstDay) {
  UpdateActivityBlock(At(2024, 3, 15, 23, 55));
  // The first moment gives a block from 23:55 to midnight; 0:10 is ten minutes past that end, so
  // it widens the block into 16 March. The commit goes by the start and files it under the 15th.
  UpdateActivityBlock(At(2024, 3, 16, 0, 10));
  CommitActivityBlock();
  const std::uint16_t day = TimelineDay(At(2024, 3, 15, 12, 0));
  ASSERT_EQ(S().Timeline.size(), day) << "nothing is filed under the next day";
  ASSERT_EQ(Day(day).size(), 1u);
  // The end keeps counting in timeline days, so it passes day + 1 instead of wrapping to a time of
  // day.
  EXPECT_GT(Day(day)[0].End, day + 1.0);
  EXPECT_NEAR(Day(day)[0].End, TimelineTime(At(2024, 3, 16, 0, 10)), kFloatTolerance);
  EXPECT_FALSE(S().HasCurrentBlock());
}

TEST_F(ActivityTimelineTest, MomentsBefore2000AreIgnoredAndEarlierDaysLowerTheFirstDay) {
  S().FirstDay = 9000;
  UpdateActivityBlock(At(1999, 12, 31, 12, 0));
  EXPECT_FALSE(S().HasCurrentBlock());
  EXPECT_EQ(S().FirstDay, 9000);
  UpdateActivityBlock(At(2024, 3, 15, 12, 0));
  // The first day has to follow activity downwards, because SaveTimeline skips the days before it:
  // left at 9000, it would keep this block out of the file.
  EXPECT_EQ(S().FirstDay, 8841);
}

TEST_F(ActivityTimelineTest, CommitAppendsOrLetsTheFirstTouchingBlockAbsorb) {
  const double d = 100;
  S().Timeline.resize(100);
  // The two stored blocks overlap on purpose, so that one current block can reach both and the
  // array order decides which absorbs it.
  S().Timeline[99] = {Block(d + 0.25, d + 0.30, 0xFF, 0), Block(d + 0.26, d + 0.31)};

  // Touching both: only the first widens; the current block stays for a later commit.
  S().CurrentBlock = Block(d + 0.305, d + 0.40);
  // The current block starts 0.005 day, or 7.2 minutes, after the first block ends. That gap still
  // counts as touching, so the first block's end moves from 0.30 to 0.40 although the second one
  // overlaps the current block outright.
  CommitActivityBlock();
  ASSERT_EQ(Day(100).size(), 2u);
  EXPECT_FLOAT_EQ(Day(100)[0].Start, static_cast<float>(d + 0.25));
  EXPECT_FLOAT_EQ(Day(100)[0].End, static_cast<float>(d + 0.40));
  EXPECT_EQ(Day(100)[0].AwakeningMark, 0xFF);
  EXPECT_FLOAT_EQ(Day(100)[1].End, static_cast<float>(d + 0.31)) << "the second block is left alone";
  // Absorbing keeps the current block, so more activity can widen it and a later commit can carry
  // that over. Appending clears it, as the next step shows.
  EXPECT_TRUE(S().HasCurrentBlock());
  EXPECT_TRUE(S().TimelineModified);

  // Far from both: appended whole, and the current block is cleared.
  S().TimelineModified = false;
  S().CurrentBlock = Block(d + 0.8, d + 0.9);
  S().CurrentBlock.Spare[1] = 7;
  CommitActivityBlock();
  ASSERT_EQ(Day(100).size(), 3u);
  EXPECT_FLOAT_EQ(Day(100)[2].Start, static_cast<float>(d + 0.8));
  EXPECT_FLOAT_EQ(Day(100)[2].End, static_cast<float>(d + 0.9));
  EXPECT_EQ(Day(100)[2].Spare[1], 7) << "all 12 bytes are filed";
  EXPECT_FALSE(S().HasCurrentBlock());
  // A cleared current block has -1 as its end, which no real timeline time can be.
  EXPECT_EQ(S().CurrentBlock.End, -1.0f);
  EXPECT_TRUE(S().TimelineModified);

  // Without a current block a commit does nothing.
  S().TimelineModified = false;
  CommitActivityBlock();
  EXPECT_FALSE(S().TimelineModified);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ActivityTimelineTest, ACommitThatCannotFileTheBlockIsReportedAndChangesNothing) {
  struct TCase {
    const char* name;
    double start;
  };
  const TCase cases[] = {{"a full day", 200.5}, {"a start before day 1", 0.5}, {"a start beyond day 65535", 70000.5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTimeline();
    boxes.shown.clear();
    S().Timeline.resize(200);
    // The stored blocks end at 200.02, far from 200.5, so the first row cannot be absorbed and
    // needs an entry the full day has no room for. The starts 0.5 and 70000.5 fall on no day of
    // the timeline at all.
    S().Timeline[199].assign(kMaxBlocksPerDay, Block(200.01, 200.02));
    S().CurrentBlock = Block(c.start, c.start + 0.01);
    CommitActivityBlock();
    ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
    EXPECT_EQ(boxes.LastText().rfind("Error adding the current block to the timeline\r\n", 0), 0u) << boxes.LastText();
    // The start of 70000.5 must fail before the array grows towards it.
    EXPECT_EQ(S().Timeline.size(), 200u);
    EXPECT_EQ(Day(200).size(), kMaxBlocksPerDay);
    EXPECT_FLOAT_EQ(S().CurrentBlock.Start, static_cast<float>(c.start)) << "the current block stays";
  }
}

// ---- Timeline files -------------------------------------------------------------------------------

TEST_F(ActivityTimelineTest, FileRecordsAreTwelveLittleEndianBytes) {
  // 2.625 = 0x40280000, 2.75 = 0x40300000, 1.5 = 0x3FC00000, 1.75 = 0x3FE00000.
  const std::string bytes = std::string("\x00\x00\x28\x40\x00\x00\x30\x40\xFF\x00\x12\x34", 12) +
                            std::string("\x00\x00\xC0\x3F\x00\x00\xE0\x3F\x00\xFF\x00\x00", 12);
  const std::string path = File("sleep.tim");
  // The bytes are spelled out instead of built with Block, so they pin the layout itself: start,
  // end, awakening mark, retirement mark, two spare bytes. The record of day 2 comes first, to
  // show that loading needs no order.
  test::WriteBytes(path, bytes);
  LoadTimeline(path);

  EXPECT_TRUE(boxes.shown.empty());
  ASSERT_EQ(S().Timeline.size(), 2u);
  ASSERT_EQ(Day(1).size(), 1u);
  ASSERT_EQ(Day(2).size(), 1u);
  // These values are exact in binary, so they compare without a tolerance.
  EXPECT_EQ(Day(2)[0].Start, 2.625f);
  EXPECT_EQ(Day(2)[0].End, 2.75f);
  EXPECT_EQ(Day(2)[0].AwakeningMark, 0xFF);
  EXPECT_EQ(Day(2)[0].RetirementMark, 0);
  EXPECT_EQ(Day(2)[0].Spare[0], 0x12);
  EXPECT_EQ(Day(2)[0].Spare[1], 0x34);
  EXPECT_EQ(Day(1)[0].Start, 1.5f);
  EXPECT_EQ(S().FirstDay, 1) << "records of earlier days lower the first day";
  EXPECT_EQ(S().SleepDataPath, path);
  EXPECT_FALSE(S().TimelineModified);

  // Saved grouped by day in ascending order, every byte as read.
  SaveTimeline(path);
  // Day 1 was the second record, so its 12 bytes now come first.
  EXPECT_EQ(test::ReadBytes(path), bytes.substr(12) + bytes.substr(0, 12));
  EXPECT_EQ(test::ReadBytes(File("sleep.~ti")), bytes) << "the previous file is kept";
}

TEST_F(ActivityTimelineTest, SaveWritesDaysFromTheFirstDayInArrayOrder) {
  const std::vector<TTimeBlock> file = {Block(5.5, 5.6), Block(3.25, 3.5), Block(5.1, 5.2), Block(7.9, 8.2)};
  const std::string path = File("order.tim");
  test::WriteBytes(path, Bytes(file));
  LoadTimeline(path);
  ASSERT_EQ(S().FirstDay, 3);

  const std::string saved = File("saved.tim");
  SaveTimeline(saved);
  // Days ascend, but inside a day the blocks keep the order they were loaded in: 5.5 stays before
  // 5.1. The block from 7.9 to 8.2 belongs to day 7, where it starts.
  EXPECT_EQ(test::ReadBytes(saved), Bytes({file[1], file[0], file[2], file[3]}));
  EXPECT_FALSE(fs::exists(File("saved.~ti"))) << "no previous file, no copy";
  EXPECT_EQ(S().SleepDataPath, saved);

  // Days before the first day stay in memory but are not written.
  S().FirstDay = 5;
  S().TimelineModified = true;
  SaveTimeline(saved);
  // The record of day 3 is gone from the file while the next assertion still finds it in memory.
  EXPECT_EQ(test::ReadBytes(saved), Bytes({file[0], file[2], file[3]}));
  EXPECT_EQ(Day(3).size(), 1u);
  EXPECT_FALSE(S().TimelineModified);
}

TEST_F(ActivityTimelineTest, ShortAndDamagedFilesLoadTheirWholeRecords) {
  const std::vector<TTimeBlock> two = {Block(4.5, 4.6), Block(6.5, 6.6)};
  struct TCase {
    const char* name;
    std::string bytes;
    std::size_t blocks;  // blocks loaded
    bool reported;
  };
  // A tail shorter than a record is dropped without a word: 30 bytes give two blocks, 11 bytes
  // none. A record with an impossible start ends the loading with an error; the blocks before it
  // stay and those after it are not read, so the fourth row keeps one of its two good blocks.
  const TCase cases[] = {
      {"two whole records", Bytes(two), 2, false},
      {"a tail of 6 bytes", Bytes(two) + std::string(6, '\x7F'), 2, false},
      {"less than one record", std::string(11, '\x01'), 0, false},
      {"a record of day 0 after the first", Bytes({two[0], Block(0.5, 0.6), two[1]}), 1, true},
      {"a start that is not a number", Bytes({Block(std::nan(""), 1.0)}), 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    const std::string path = File("damaged.tim");
    test::WriteBytes(path, c.bytes);
    // Loading starts from an empty timeline, so the counts of earlier rows do not add up.
    LoadTimeline(path);
    std::size_t loaded = 0;
    for (const TSleepDay& day : S().Timeline) loaded += day.size();
    EXPECT_EQ(loaded, c.blocks);
    if (c.reported) {
      ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
      EXPECT_EQ(boxes.LastText(), "Error loading timeline:\r\n" + path);
    } else {
      EXPECT_TRUE(boxes.shown.empty());
    }
  }
}

TEST_F(ActivityTimelineTest, LoadingResetsTheTimelineAndLooksInTheSleepFolder) {
  // Whatever was there before goes, even when no file is found.
  S().Timeline.resize(10);
  S().Timeline[9].push_back(Block(10.5, 10.6));
  S().CurrentBlock = Block(11.5, 11.6);
  S().TimelineModified = true;
  S().SleepDataPath = "earlier.tim";
  LoadTimeline(File("missing/time.tim"));
  EXPECT_TRUE(S().Timeline.empty());
  EXPECT_FALSE(S().HasCurrentBlock());
  EXPECT_FALSE(S().TimelineModified);
  // With nothing loaded the first day is today, and later activity or records can only lower it.
  EXPECT_EQ(S().FirstDay, TimelineDay(clock.now));
  EXPECT_EQ(S().SleepDataPath, "earlier.tim");
  EXPECT_TRUE(boxes.shown.empty());

  // A file of that name in the program's sleep folder is taken instead.
  fs::create_directories(File("sleep"));
  // Only the file name is carried over to the sleep folder; the folder "missing" plays no part in
  // the second search.
  test::WriteBytes(File("sleep/time.tim"), Bytes({Block(8841.5, 8841.6)}));
  LoadTimeline(File("missing/time.tim"));
  EXPECT_EQ(S().SleepDataPath, File("sleep/time.tim"));
  ASSERT_EQ(S().Timeline.size(), 8841u);
  EXPECT_EQ(Day(8841).size(), 1u);
}

TEST_F(ActivityTimelineTest, AReadOnlyFileIsLoadedOnlyWhenTheUserLiftsTheProtection) {
  const std::string path = File("locked.tim");
  struct TCase {
    const char* name;
    TAccessMode mode;
    int answer;  // 0: no question expected
    bool loaded;
    bool writableAfter;
  };
  // With read access there is no question, and the file loads with its protection in place. With
  // full access anything but Yes leaves the timeline empty and the file protected.
  const TCase cases[] = {
      {"full access, Yes", amFull, idYes, true, true},
      {"full access, No", amFull, idNo, false, false},
      {"full access, Cancel", amFull, idCancel, false, false},
      {"read access", amRead, 0, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    boxes.answers.clear();
    test::WriteBytes(path, Bytes({Block(20.5, 20.6)}));
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    SetAccessMode(c.mode);
    if (c.answer != 0) boxes.answers.push_back(c.answer);
    LoadTimeline(path);
    if (c.answer != 0) {
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNoCancel");
      EXPECT_EQ(boxes.shown[0].text, "Remove read-only protection?\r\n" + path);
    } else {
      EXPECT_TRUE(boxes.shown.empty());
    }
    // The single block is of day 20, so a loaded timeline has 20 entries, 19 of them empty.
    EXPECT_EQ(S().Timeline.size(), c.loaded ? 20u : 0u);
    EXPECT_EQ((fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none, c.writableAfter);
    // The next row writes the same file again, which needs the write permission back.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(ActivityTimelineTest, SaveFailuresAreReportedAndKeepTheTimelineModified) {
  S().Timeline.resize(30);
  S().Timeline[29].push_back(Block(30.5, 30.6));
  S().FirstDay = 1;

  struct TCase {
    const char* name;
    std::string path;
    const char* kind;
    std::string text;
  };
  const std::string noFolder = File("no/such/folder/time.tim");
  const std::string locked = File("locked.tim");
  const TCase cases[] = {
      {"a folder for a name", File("stats") + "/", "MsgDialogInformation", "This name is not valid: " + File("stats") + "/"},
      {"a missing folder", noFolder, "MsgDialogError", "Cannot save timeline file\r\nFile: " + noFolder + "\r\n"},
      {"a read-only file", locked, "MsgDialogError", "Cannot save timeline file\r\nFile: " + locked + "\r\n"},
  };
  test::WriteBytes(locked, "old");
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    // Both values are set anew for each row, so a save that cleared the flag or took over the path
    // cannot hide behind an earlier row.
    S().TimelineModified = true;
    S().SleepDataPath = "before.tim";
    SaveTimeline(c.path);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, c.kind);
    // Only the beginning is compared; what the message adds after the file name is left open.
    EXPECT_EQ(boxes.shown[0].text.substr(0, c.text.size()), c.text);
    EXPECT_TRUE(S().TimelineModified);
    EXPECT_EQ(S().SleepDataPath, "before.tim");
  }
  EXPECT_EQ(test::ReadBytes(locked), "old");
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ActivityTimelineTest, ClosingWritesTheFileOnlyAfterActivity) {
  // Saving does not create a missing folder, as the failure test shows, so it has to exist first.
  fs::create_directories(File("study/stats"));
  const std::string path = File("study/stats/time.tim");

  LoadTimeline(path);
  CloseTimeline(path);
  EXPECT_FALSE(fs::exists(path)) << "no activity, no file";

  LoadTimeline(path);
  UpdateActivityBlock(At(2024, 3, 15, 10, 0));
  // The first block ends at 10:05, so 10:15 widens it and no commit takes place. Closing must file
  // this pending block itself before it writes.
  UpdateActivityBlock(At(2024, 3, 15, 10, 15));
  CloseTimeline(path);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(File("study/stats/time.~ti")));
  EXPECT_FALSE(S().TimelineModified);

  // The next session reads back what the first wrote.
  LoadTimeline(path);
  const std::uint16_t today = TimelineDay(clock.now);
  ASSERT_EQ(S().Timeline.size(), today);
  ASSERT_EQ(Day(today).size(), 1u);
  EXPECT_NEAR(Day(today)[0].Start, TimelineTime(At(2024, 3, 15, 10, 0)), kFloatTolerance);
  EXPECT_NEAR(Day(today)[0].End, TimelineTime(At(2024, 3, 15, 10, 15)), kFloatTolerance);
  const std::string first = test::ReadBytes(path);

  // A later session widens the block; the previous file is kept beside it.
  UpdateActivityBlock(At(2024, 3, 15, 10, 25));
  // 10:25 is ten minutes after the loaded block's end, so the activity resumes that block and the
  // day still has one.
  CloseTimeline(path);
  EXPECT_EQ(test::ReadBytes(File("study/stats/time.~ti")), first);
  LoadTimeline(path);
  ASSERT_EQ(Day(today).size(), 1u);
  EXPECT_NEAR(Day(today)[0].End, TimelineTime(At(2024, 3, 15, 10, 25)), kFloatTolerance);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace qv

// ---- With a collection ------------------------------------------------------------------------------

namespace qv {
namespace {

// The collection's timeline calls answered by the timeline itself.
class TTimelineServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  // The qv:: is needed in these three calls: inside the class the bare name finds the member,
  // which would call itself without end.
  void UpdateActivityBlock(TDateTime moment) override { qv::UpdateActivityBlock(moment); }
  void LoadTimeline(const std::string& path) override { qv::LoadTimeline(path); }
  // Closing fits here better than plain saving: it files the current block first and writes
  // nothing when there was no activity.
  void SaveTimeline(const std::string& path) override { qv::CloseTimeline(path); }
};

// The base is set up first, so the database starts with the test clock and full access. At the end
// the collection closes before the base is torn down, because closing still saves the timeline
// through the services. They are declared before the database and so outlive it.
class CollectionTimelineTest : public ActivityTimelineTest {
 public:
  void SetUp() override {
    ActivityTimelineTest::SetUp();
    CollectionOptions() = TCollectionOptions{};
    db.InstallServices(&services);
    db.SetSilentCreate(true);
  }
  void TearDown() override {
    db.CloseCollection();
    ActivityTimelineTest::TearDown();
  }
  // Kept out of SetUp because a test opens the collection several times. A failed ASSERT here
  // returns from Open alone; the calling test goes on.
  void Open() {
    std::string path = home.File("study.Kno");
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen()) << boxes.LastText();
  }

  TTimelineServices services;
  TDatabase db;
};

TEST_F(CollectionTimelineTest, TheCollectionLoadsItsTimelineAtOpenAndSavesItAtClose) {
  Open();
  const std::string file = home.File("study/stats/time.tim");
  EXPECT_TRUE(S().Timeline.empty());
  ASSERT_GT(db.GetRegistry(1)->AddText(u"A title"), 0);  // so that the text registry keeps its files
  db.CloseCollection();
  EXPECT_FALSE(fs::exists(file)) << "nothing done, nothing written";

  Open();
  // Adding the element reports activity at the clock's time, so this decides where the block
  // starts.
  clock.now = At(2024, 3, 15, 10, 0);
  ASSERT_GT(db.AddElement(-1, 1, etTopic, 0), 1);
  db.CloseCollection();
  ASSERT_EQ(test::ReadBytes(file).size(), sizeof(TTimeBlock));

  // Empties the memory, so the block found below can only have come from the file.
  ResetTimeline();
  Open();
  const std::uint16_t today = TimelineDay(clock.now);
  ASSERT_EQ(S().Timeline.size(), today);
  ASSERT_EQ(Day(today).size(), 1u);
  EXPECT_NEAR(Day(today)[0].Start, TimelineTime(At(2024, 3, 15, 10, 0)), kFloatTolerance);
  EXPECT_EQ(S().SleepDataPath, file);
}

}  // namespace
}  // namespace qv
