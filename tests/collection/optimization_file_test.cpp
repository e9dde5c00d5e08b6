// The optimization record file info/qv8opt.dat: read at open (a short file is reported and
// the rest of the record keeps its initial values), the read-only attribute by access
// mode, writing with and without the create flag, nothing written in read access, and
// the reset of the record.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/store_journal.h"
#include "scheduling/optimization_record.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
};

std::string Bytes(const TOptimizationRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::string Initial() {
  TOptimizationRecord record{};
  CreateOptimizationRecord(record);
  return Bytes(record);
}

// "" when the bytes agree, else where they first differ (records are too long to print).
std::string Difference(const std::string& found, const std::string& expected) {
  if (found == expected) return "";
  std::size_t i = 0;
  while (i < found.size() && i < expected.size() && found[i] == expected[i]) ++i;
  return "sizes " + std::to_string(found.size()) + "/" + std::to_string(expected.size()) + ", first difference at " +
         std::to_string(i);
}

bool Writable(const std::string& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

class OptimizationFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    db.InstallServices(&services);
  }
  void TearDown() override {
    db.CloseCollection();
    InstallClock(previousClock_);
    SetAccessMode(amFull);
  }
  std::string Kno(const std::string& name) const { return home.File(name + ".Kno"); }
  std::string File(const std::string& name) const { return home.File(name + "/info/qv8opt.dat"); }
  void Open(const std::string& name) {
    std::string path = Kno(name);
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen()) << ::testing::PrintToString(boxes.Texts());
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock_;
  TClock* previousClock_ = nullptr;
  TServices services;
  TDatabase db;
};

TEST_F(OptimizationFileTest, ShortFileKeepsInitialValuesBeyondWhatItHolds) {
  // Another collection whose record is all 0xAB is open first in the same object.
  Open("other");
  db.CloseCollection();
  Open("study");
  db.CloseCollection();
  test::WriteBytes(File("other"), std::string(18876, '\xAB'));
  test::WriteBytes(File("study"), std::string(100, '\xCD'));
  Open("other");
  ASSERT_EQ(Difference(Bytes(db.OptimizationRecord()), std::string(18876, '\xAB')), "");
  db.CloseCollection();

  boxes.shown.clear();
  Open("study");
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{"Wrong size of the optimization record\r\nExpected=18876\r\nFound=100"});
  EXPECT_EQ(Difference(Bytes(db.OptimizationRecord()), std::string(100, '\xCD') + Initial().substr(100)), "");
  // The algorithm works from the same record.
  EXPECT_EQ(Difference(Bytes(*WorkingOptimizationRecord()), Bytes(db.OptimizationRecord())), "");

  // A missing file is reported and gives the initial values; so does an older format's,
  // which its upgrade makes, without a report.
  db.CloseCollection();
  fs::remove(File("study"));
  boxes.shown.clear();
  Open("study");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot find optimization file\r\n" + File("study")});
  EXPECT_EQ(Difference(Bytes(db.OptimizationRecord()), Initial()), "");
  std::memset(static_cast<void*>(&db.OptimizationRecord()), 0xEE, sizeof(TOptimizationRecord));
  fs::remove(File("study"));
  db.Header().FormatVersion = 5;
  boxes.shown.clear();
  db.ReadOptimizationRecord();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(Difference(Bytes(db.OptimizationRecord()), Initial()), "");
  db.Header().FormatVersion = kCurrentFormatVersion;

  // A collection created by the same object starts from the initial values alone.
  db.CloseCollection();
  std::memset(static_cast<void*>(&db.OptimizationRecord()), 0xEE, sizeof(TOptimizationRecord));
  ASSERT_TRUE(db.CreateCollection(Kno("fresh")));
  EXPECT_EQ(Difference(test::ReadBytes(File("fresh")), Initial()), "");
}

TEST_F(OptimizationFileTest, ReadOnlyFileByAccessMode) {
  Open("study");
  struct TCase {
    TAccessMode mode;
    bool staysReadOnly;
  };
  for (const TCase& c : {TCase{amRead, true}, TCase{amLearn, false}, TCase{amFull, false}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SetAccessMode(amFull);
    test::WriteBytes(File("study"), std::string(18876, '\x11'));
    fs::permissions(File("study"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    SetAccessMode(c.mode);
    boxes.shown.clear();
    db.ReadOptimizationRecord();
    EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
    EXPECT_EQ(Difference(Bytes(db.OptimizationRecord()), std::string(18876, '\x11')), "");
    EXPECT_EQ(Writable(File("study")), !c.staysReadOnly);
  }
  SetAccessMode(amFull);
}

// A read-only record file of this user's does not make the collection read-only: opened
// in full access, the file gets its write bit back and the collection stays writable.
TEST_F(OptimizationFileTest, AReadOnlyRecordFileOpensInFullAccess) {
  Open("study");
  db.CloseCollection();
  fs::permissions(File("study"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  boxes.shown.clear();
  Open("study");
  EXPECT_FALSE(db.IsReadOnly());
  EXPECT_EQ(AccessMode(), amFull);
  EXPECT_TRUE(Writable(File("study")));
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(OptimizationFileTest, WritingTheRecord) {
  Open("study");
  boxes.shown.clear();
  const std::string header = test::ReadBytes(Kno("study"));

  // In read access neither the record nor the header is written.
  std::memset(static_cast<void*>(&db.OptimizationRecord()), 0x22, sizeof(TOptimizationRecord));
  db.Header().Memorized = 7;
  SetAccessMode(amRead);
  EXPECT_FALSE(db.WriteDataRecord(true));
  EXPECT_EQ(Difference(test::ReadBytes(File("study")), Initial()), "");
  EXPECT_EQ(test::ReadBytes(Kno("study")), header);
  SetAccessMode(amFull);

  // A missing file is reported and made again.
  fs::remove(File("study"));
  {
    TStoreOperation operation;
    EXPECT_TRUE(db.WriteDataRecord(true));
  }
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Warning! Cannot find optimization file " + File("study")});
  EXPECT_EQ(Difference(test::ReadBytes(File("study")), std::string(18876, '\x22')), "");
  // Also when the record has not changed since it was last written.
  fs::remove(File("study"));
  boxes.shown.clear();
  {
    TStoreOperation operation;
    EXPECT_TRUE(db.WriteDataRecord(true));
  }
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Warning! Cannot find optimization file " + File("study")});
  EXPECT_EQ(Difference(test::ReadBytes(File("study")), std::string(18876, '\x22')), "");

  // With the create flag the folder is made; where it cannot be, nothing is written.
  EXPECT_TRUE(db.WriteOptimizationRecord(home.File("new"), true));
  EXPECT_EQ(Difference(test::ReadBytes(File("new")), std::string(18876, '\x22')), "");
  test::WriteBytes(home.File("blocked"), "a file where the folder should be");
  boxes.shown.clear();
  EXPECT_FALSE(db.WriteOptimizationRecord(home.File("blocked/x"), true));
  EXPECT_EQ(boxes.LastText(), "Cannot write to optimization record\r\n" + home.File("blocked/x/info/qv8opt.dat"));
}

TEST_F(OptimizationFileTest, ResetWritesInitialValuesAndTheHeaderAtOnce) {
  Open("study");
  std::memset(static_cast<void*>(&db.OptimizationRecord()), 0x33, sizeof(TOptimizationRecord));
  SetTemporaryOptimizationRecord();  // the algorithm's working copy holds the same
  db.Header().Memorized = 3;
  db.ResetOptimizationRecord();
  // Grade-versus-forgetting-index slots 19 to 30 (curve bytes 18744..18815, counts
  // 18852..18875) have no initial value: the reset leaves what the record held there.
  std::string expected = Initial();
  std::fill(expected.begin() + 18744, expected.begin() + 18816, '\x33');
  std::fill(expected.begin() + 18852, expected.end(), '\x33');
  EXPECT_EQ(Difference(test::ReadBytes(File("study")), expected), "");
  EXPECT_EQ(Difference(Bytes(*WorkingOptimizationRecord()), expected), "");
  DataRecord written{};
  const std::string header = test::ReadBytes(Kno("study"));
  ASSERT_EQ(header.size(), sizeof written);
  std::memcpy(&written, header.data(), sizeof written);
  EXPECT_EQ(written.Memorized, 3);

  // Not in read access.
  std::memset(static_cast<void*>(&db.OptimizationRecord()), 0x33, sizeof(TOptimizationRecord));
  SetAccessMode(amRead);
  db.ResetOptimizationRecord();
  EXPECT_EQ(Difference(Bytes(db.OptimizationRecord()), std::string(18876, '\x33')), "");
  SetAccessMode(amFull);
}

// A commit changes a few bytes of the record: they are written into the file in place
// (journaled like every store write of the operation), not by replacing the whole file.
TEST_F(OptimizationFileTest, AChangedRecordIsPatchedInPlaceInsideAnOperation) {
  Open("study");
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteDataRecord(true));
  }
  struct stat before {};
  ASSERT_EQ(::stat(File("study").c_str(), &before), 0);
  ASSERT_FALSE(BoundStoreJournal().empty());
  const std::int64_t journalBefore = StoreJournalLength();
  {
    TStoreOperation operation;
    // Changes at both ends and in between: only the changed runs are written, so the
    // journal keeps a few bytes of the old record, not all of it.
    auto* bytes = reinterpret_cast<unsigned char*>(&db.OptimizationRecord());
    for (const std::size_t at : {std::size_t{0}, std::size_t{100}, std::size_t{101}, std::size_t{9000},
                                 sizeof(TOptimizationRecord) - 1})
      bytes[at] ^= 0x5a;
    EXPECT_TRUE(db.WriteDataRecord(true));
  }
  struct stat after {};
  ASSERT_EQ(::stat(File("study").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not patched";
  EXPECT_EQ(Difference(test::ReadBytes(File("study")), Bytes(db.OptimizationRecord())), "");
  EXPECT_LT(StoreJournalLength() - journalBefore, 4000)
      << "the whole record went to the journal";
}

}  // namespace
}  // namespace qv
