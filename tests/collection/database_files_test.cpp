// The collection's header file and record files: the empty files of a new collection,
// the header write, the lock on the header file, the nesting open/close pairs and the
// reads and writes of element records and tree nodes with their failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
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

using namespace std::string_literals;
namespace fs = std::filesystem;

// 15 March 2024, 10:00: day number 16145 (bytes 11 3F).
const TDateTime kMarch15 = EncodeDate(2024, 3, 15) + 10.0 / 24;

// A collection "study" in a temporary program folder, its header file open, its
// record files created for a new collection.
class DatabaseFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    db.SetCollectionPath(home.File("study"));
    test::WriteBytes(Kno(), "");
    ASSERT_TRUE(db.OpenKnoHandle(Kno()));
    db.InitDataRecord();
    db.CreateElementFile();
    db.CreateContentsFile();
    db.CreateComponentFile();
    db.CreateWorkloadFile();
    ASSERT_TRUE(boxes.shown.empty());
  }
  void TearDown() override {
    InstallClock(previousClock_);
    SetAccessMode(amFull);
  }

  std::string Kno() const { return home.File("study.Kno"); }
  std::string Info(const std::string& name) const { return home.File("study/info/" + name); }
  // Appends an element record of the type and status; its number.
  std::int32_t AddElement(TElementType type, TElementStatus status, std::int16_t lastRepetition = 0) {
    TItemInfo r{};
    db.NewElementRecord(r, type);
    r.Status = status;
    r.LastRepetition = lastRepetition;
    const std::int32_t n = db.GetElementCount() + 1;
    EXPECT_TRUE(db.WriteElementData(n, r));
    return n;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock_{kMarch15};
  TClock* previousClock_ = nullptr;
  TDatabase db;
};

TEST_F(DatabaseFilesTest, NewCollectionFilesHoldTheRootAndNothingElse) {
  // The root: a dismissed topic, no grade, ordinal 0, A-Factor 1300, default FI 10.
  const std::string root = "\x00\x02\x06"s + std::string(6, '\0') + "\0\0\0\0"s + "\xFF\xFF\xFF\xFF"s +
                           std::string(12, '\0') + "\x14\x05"s + std::string(6, '\0') + "\x00\x0A"s +
                           std::string(8, '\0');
  ASSERT_EQ(root.size(), 47u);
  EXPECT_EQ(test::ReadBytes(Info("elinfo.dat")), root);
  EXPECT_EQ(test::ReadBytes(Info("contents.dat")), std::string(37, '\0'));
  EXPECT_EQ(test::ReadBytes(Info("compon.dat")), "\x31\xD4\x00\x00"s);  // 54321, 0
  EXPECT_TRUE(fs::exists(Info("workload.dat")));
  EXPECT_EQ(fs::file_size(Info("workload.dat")), 0u);
  EXPECT_EQ(db.GetElementCount(), 1);
  EXPECT_EQ(db.GetNodeCount(), 1);
  EXPECT_EQ(db.GetComponentFileSize(), 4);
  EXPECT_TRUE(db.IsDismissed(1));
  EXPECT_TRUE(db.IsTopic(1));
}

TEST_F(DatabaseFilesTest, FilesThatCannotBeCreatedAreFatalErrors) {
  fs::remove_all(home.File("study/info"));
  test::WriteBytes(home.File("study/info"), "a file in the way");
  db.CreateElementFile();  // does nothing: `info` cannot be made
  db.CreateContentsFile();
  db.CreateComponentFile();
  db.CreateWorkloadFile();
  const std::vector<std::string> fatal = boxes.Texts("MsgDialogFatalError");
  ASSERT_EQ(fatal.size(), 3u);
  EXPECT_NE(fatal[0].find("\r\nCannot create contents.dat file\r\n"), std::string::npos);
  EXPECT_NE(fatal[1].find("\r\nCannot create component file\r\n" + Info("compon.dat") + "\r\n"), std::string::npos);
  EXPECT_NE(fatal[2].find("\r\nCannot create Workload.dat file\r\n"), std::string::npos);
  EXPECT_EQ(test::ReadBytes(home.File("study/info")), "a file in the way");
}

TEST_F(DatabaseFilesTest, NewHeaderIsWrittenByteForByte) {
  ASSERT_TRUE(db.WriteDataRecord(false));
  std::string expected(950, '\0');
  expected.replace(0, 4, "\x01\x00\x00\x00"s);   // Total 1 (the root)
  expected[12] = 15;                             // format version
  expected.replace(19, 2, "\x11\x3F"s);          // first day: 15 March 2024
  expected.replace(21, 2, "\x01\x00"s);          // last day of repetitions 1
  expected[23] = 10;                             // default forgetting index
  expected.replace(74, 6, "\x83\0\0\0\0\x20"s);  // 5.0 seconds per repetition
  expected.replace(80, 6, "\x83\0\0\0\0\0"s);    // 4.0
  EXPECT_EQ(test::ReadBytes(Kno()), expected);
}

TEST_F(DatabaseFilesTest, HeaderOfTheOlderFormatIsWrittenBackWhole) {
  std::string old(790, '\0');
  old[0] = 3;
  old[12] = 12;
  old[300] = 'k';  // unused bytes are kept
  test::WriteBytes(Kno(), old);
  db.Header() = DataRecord{};
  ASSERT_TRUE(ReadRecord(old + std::string(160, '\0'), 0, db.Header()));

  ASSERT_TRUE(db.WriteDataRecord(false));
  const std::string written = test::ReadBytes(Kno());
  ASSERT_EQ(written.size(), 950u);
  EXPECT_EQ(written[12], 15);
  old[12] = 15;
  EXPECT_EQ(written.substr(0, 790), old);
  EXPECT_EQ(written.substr(790), std::string(160, '\0'));
}

TEST_F(DatabaseFilesTest, HeaderIsNotWrittenInReadAccessNorWithoutAHandle) {
  SetAccessMode(amRead);
  EXPECT_FALSE(db.WriteDataRecord(false));
  EXPECT_EQ(test::ReadBytes(Kno()), "");
  EXPECT_TRUE(boxes.shown.empty());

  SetAccessMode(amFull);
  db.CloseKnoFile();
  EXPECT_FALSE(db.WriteDataRecord(false));
  EXPECT_EQ(boxes.LastText(), "Negative KNO file handle");
  EXPECT_EQ(test::ReadBytes(Kno()), "");
}

TEST_F(DatabaseFilesTest, OptimizationRecordIsWrittenWithTheHeaderWhenAsked) {
  struct TServices : TDatabaseServices {
    std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Item #" + std::to_string(n); }
  } services;
  db.InstallServices(&services);
  ASSERT_TRUE(db.WriteDataRecord(false));
  EXPECT_FALSE(fs::exists(Info("qv8opt.dat")));
  db.Header().Total = 42;
  db.OptimizationRecord().OFMatrix[0][0] = 0x0102;
  ASSERT_TRUE(db.WriteDataRecord(true));
  // The file was missing: it is made, with a warning.
  EXPECT_EQ(boxes.LastText(), "Warning! Cannot find optimization file " + Info("qv8opt.dat"));
  const std::string record = test::ReadBytes(Info("qv8opt.dat"));
  ASSERT_EQ(record.size(), 18876u);
  EXPECT_EQ(record.substr(0, 2), "\x02\x01"s);
  EXPECT_EQ(test::ReadBytes(Kno())[0], 42);
  EXPECT_EQ(db.DescribeElement(3), "Item #3");
  db.InstallServices(nullptr);
  EXPECT_EQ(db.DescribeElement(3), "Element #3");
}

TEST_F(DatabaseFilesTest, HeaderFileIsLockedWhileOpen) {
  TDatabase second;
  EXPECT_FALSE(second.OpenKnoHandle(Kno()));
  EXPECT_EQ(second.KnoHandle(), -1);
  ASSERT_EQ(boxes.Count("MsgDialogErrorLink"), 1);
  EXPECT_EQ(boxes.LastText(), "Access denied!\r\nSystem locked by another Quelvaron: " + Kno());

  db.CloseKnoFile();
  EXPECT_TRUE(second.OpenKnoHandle(Kno()));
  second.CloseKnoFile();

  // A read-only header file opens for reading only: it can be locked, not written.
  ASSERT_EQ(::chmod(Kno().c_str(), 0444), 0);
  EXPECT_TRUE(db.IsReadOnly());
  ASSERT_TRUE(db.OpenKnoHandle(Kno()));
  EXPECT_FALSE(db.WriteDataRecord(false));
  EXPECT_NE(boxes.LastText().find("Cannot write to KNO file:\r\n   " + home.File("study") + ".Kno"), std::string::npos);
}

TEST_F(DatabaseFilesTest, InnerPairsNeitherReopenNorClose) {
  struct TPair {
    const char* file;
    bool (TDatabase::*open)(bool&);
    void (TDatabase::*close)(bool);
    TRecordFile& (TDatabase::*variable)();
  };
  const TPair pairs[] = {
      {"elinfo.dat", &TDatabase::OpenElementFile, &TDatabase::CloseElementFile, &TDatabase::ElementFile},
      {"contents.dat", &TDatabase::OpenContentsFile, &TDatabase::CloseContentsFile, &TDatabase::ContentsFile},
      {"workload.dat", &TDatabase::OpenWorkloadFile, &TDatabase::CloseWorkloadFile, &TDatabase::WorkloadFile},
  };
  for (const TPair& pair : pairs) {
    SCOPED_TRACE(pair.file);
    TRecordFile& file = (db.*pair.variable)();
    bool outer = false, inner = true;
    ASSERT_TRUE((db.*pair.open)(outer));
    EXPECT_TRUE(outer);
    // Were the inner open to reopen, it would find no file.
    fs::rename(Info(pair.file), Info(std::string(pair.file) + ".away"));
    EXPECT_TRUE((db.*pair.open)(inner));
    EXPECT_FALSE(inner);
    (db.*pair.close)(inner);
    EXPECT_TRUE(file.IsOpen());
    (db.*pair.close)(outer);
    EXPECT_FALSE(file.IsOpen());
    (db.*pair.close)(true);  // closing a closed file does nothing
    fs::rename(Info(std::string(pair.file) + ".away"), Info(pair.file));
  }
  EXPECT_TRUE(boxes.shown.empty());

  // An operation inside an outer pair leaves the file open.
  bool opened = false;
  db.OpenElementFile(opened);
  fs::remove(Info("elinfo.dat"));
  TItemInfo r{};
  EXPECT_TRUE(db.ReadElementData(1, r));
  EXPECT_TRUE(db.ElementFile().IsOpen());
  db.CloseElementFile(opened);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DatabaseFilesTest, FailedOpensAreFatalErrors) {
  for (const char* name : {"elinfo.dat", "contents.dat", "workload.dat"}) fs::remove(Info(name));
  bool opened = true;
  EXPECT_FALSE(db.OpenElementFile(opened));
  EXPECT_FALSE(opened);
  EXPECT_FALSE(db.OpenContentsFile(opened));
  EXPECT_FALSE(db.OpenWorkloadFile(opened));
  ASSERT_EQ(boxes.Count("MsgDialogFatalError"), 3);
  EXPECT_NE(boxes.shown[0].text.find("\r\nCannot open elinfo.dat\r\n"), std::string::npos);
  EXPECT_NE(boxes.shown[1].text.find("\r\nCannot open contents.dat file\r\n"), std::string::npos);
  EXPECT_NE(boxes.shown[2].text.find("\r\nCannot open file: " + Info("workload.dat") + "\r\n"), std::string::npos);
}

TEST_F(DatabaseFilesTest, UnreadableElementRecordReadsAsDeletedItem) {
  db.Header().Total = 7;
  TItemInfo r{};
  r.Title = 99;
  EXPECT_FALSE(db.ReadElementData(2, r));
  EXPECT_EQ(+r.Type, etItem);
  EXPECT_EQ(+r.Status, esDeleted);
  EXPECT_EQ(+r.Title, 0);
  EXPECT_EQ(+r.AFactor, 3000);
  EXPECT_EQ(+r.FirstGrade, kNoGrade);
  EXPECT_EQ(+r.ComponentPosition, -1);
  EXPECT_EQ(Real48ToDouble(r.Ordinal), 7.0);
  ASSERT_EQ(boxes.Count("MsgDialogFatalError"), 1);
  EXPECT_NE(boxes.LastText().find("Cannot read data for element #2\r\nRecords accessible=1\r\nRead beyond end of file"),
            std::string::npos);

  // A damaged file whose last record is cut short.
  test::WriteBytes(Info("elinfo.dat"), test::ReadBytes(Info("elinfo.dat")) + std::string(20, 'x'));
  EXPECT_EQ(db.GetElementCount(), 1);
  EXPECT_FALSE(db.ReadElementData(2, r));
  EXPECT_TRUE(db.IsDeleted(2));
  EXPECT_EQ(db.GetElementStatus(2), esDeleted);
  EXPECT_EQ(db.GetElementType(2), etItem);
  EXPECT_EQ(boxes.Count("MsgDialogFatalError"), 1);  // once per open, not once per element
}

TEST_F(DatabaseFilesTest, WithoutMemorizedElementsOnlyMemorizedRecordsKeepTheirLastRepetition) {
  const std::int32_t pending = AddElement(etItem, esPending, 12);
  const std::int32_t memorized = AddElement(etItem, esMemorized, 13);
  const std::string stored = test::ReadBytes(Info("elinfo.dat"));
  TItemInfo r{};
  db.Header().Memorized = 0;
  db.ReadElementData(pending, r);
  EXPECT_EQ(+r.LastRepetition, 0);
  db.ReadElementData(memorized, r);
  EXPECT_EQ(+r.LastRepetition, 13);
  db.Header().Memorized = 1;
  db.ReadElementData(pending, r);
  EXPECT_EQ(+r.LastRepetition, 12);
  EXPECT_EQ(test::ReadBytes(Info("elinfo.dat")), stored);
}

TEST_F(DatabaseFilesTest, WritesAppendOneRecordAtMostAndNeverLeaveAGap) {
  EXPECT_EQ(AddElement(etTask, esPending), 2);
  TItemInfo r{};
  db.NewElementRecord(r, etItem);
  EXPECT_FALSE(db.WriteElementData(4, r));
  EXPECT_FALSE(db.WriteElementData(0, r));
  EXPECT_EQ(boxes.Count("MsgDialogError"), 2);
  EXPECT_EQ(boxes.LastText(), "Cannot write item information");
  EXPECT_EQ(db.GetElementCount(), 2);
}

// Mapped reads give what reads of single records give, beyond the end and at a cut-short
// last record too; a write through the file ends them (and is read back); a batch under
// way refuses them.
TEST_F(DatabaseFilesTest, MappedReadsGiveWhatSingleReadsGive) {
  constexpr std::size_t kSize = 37;
  constexpr std::int64_t kRecords = 5000;
  std::string bytes;
  for (std::int64_t i = 0; i < kRecords; ++i)
    for (std::size_t k = 0; k < kSize; ++k) bytes += static_cast<char>((i * 31 + static_cast<std::int64_t>(k)) % 251);
  bytes += std::string(10, '\x7f');
  const std::string path = home.File("mapped.dat");
  test::WriteBytes(path, bytes);
  TRecordFile file(kSize);
  ASSERT_TRUE(file.Open(path, false));
  ASSERT_TRUE(file.BeginMappedReads());
  std::string record(kSize, '\0');
  auto expectRecord = [&](std::int64_t i) {
    ASSERT_TRUE(file.Read(i, record.data())) << i;
    ASSERT_EQ(record, bytes.substr(static_cast<std::size_t>(i) * kSize, kSize)) << i;
  };
  for (std::int64_t i = kRecords; i-- > 0;) expectRecord(i);
  for (const std::int64_t beyond : {kRecords, kRecords + 1}) {
    EXPECT_FALSE(file.Read(beyond, record.data())) << beyond;
    EXPECT_EQ(file.LastError(), "Read beyond end of file");
  }
  const std::string over(kSize, 'w');
  ASSERT_TRUE(file.Write(7, over.data()));
  bytes.replace(7 * kSize, kSize, over);
  expectRecord(7);
  EXPECT_TRUE(file.BeginMappedReads());
  expectRecord(7);
  ASSERT_TRUE(file.Write(8, over.data()));
  bytes.replace(8 * kSize, kSize, over);
  expectRecord(8);
  file.EndMappedReads();
  ASSERT_TRUE(file.BeginBatch());
  EXPECT_FALSE(file.BeginMappedReads());
  EXPECT_TRUE(file.FlushBatch());
  EXPECT_EQ(test::ReadBytes(path), bytes);
}

// Block reads give what reads of single records give: across block boundaries, after
// blocks were let go, at a cut-short last record and beyond the end, and after writes
// through the file (over a kept record, and an append over the cut-short end).
TEST_F(DatabaseFilesTest, BlockReadsGiveWhatSingleReadsGive) {
  constexpr std::size_t kSize = 37;
  // More records than the kept blocks hold, then ten bytes of a record cut short.
  constexpr std::int64_t kRecords = 260000;
  auto recordOf = [](std::int64_t i, char salt) {
    std::string r(kSize, '\0');
    for (std::size_t k = 0; k < kSize; ++k) r[k] = static_cast<char>((i * 31 + static_cast<std::int64_t>(k) + salt) % 251);
    return r;
  };
  std::string bytes;
  bytes.reserve(kRecords * kSize + 10);
  for (std::int64_t i = 0; i < kRecords; ++i) bytes += recordOf(i, 0);
  bytes += std::string(10, '\x7f');
  const std::string path = home.File("records.dat");
  test::WriteBytes(path, bytes);

  TRecordFile file(kSize);
  ASSERT_TRUE(file.Open(path, false));
  file.BeginBlockReads();
  std::string record(kSize, '\0');
  auto expectRecord = [&](std::int64_t i) {
    ASSERT_TRUE(file.Read(i, record.data())) << i;
    ASSERT_EQ(record, bytes.substr(static_cast<std::size_t>(i) * kSize, kSize)) << i;
  };
  for (std::int64_t i = 0; i < kRecords; ++i) expectRecord(i);
  std::uint64_t x = 12345;
  for (int k = 0; k < 20000; ++k) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    expectRecord(static_cast<std::int64_t>((x >> 33) % kRecords));
  }
  for (const std::int64_t beyond : {kRecords, kRecords + 1, kRecords + 5000}) {
    EXPECT_FALSE(file.Read(beyond, record.data())) << beyond;
    EXPECT_EQ(file.LastError(), "Read beyond end of file");
  }
  EXPECT_EQ(file.RecordCount(), kRecords);

  const std::string over = recordOf(5, 9);
  const std::string appended = recordOf(kRecords, 9);
  ASSERT_TRUE(file.Write(5, over.data()));
  ASSERT_TRUE(file.Write(kRecords, appended.data()));
  bytes.replace(5 * kSize, kSize, over);
  bytes.resize(kRecords * kSize);
  bytes += appended;
  EXPECT_EQ(file.RecordCount(), kRecords + 1);
  expectRecord(5);
  expectRecord(kRecords);
  for (std::int64_t i = 0; i < kRecords + 1; i += 997) expectRecord(i);
  expectRecord(5);
  file.EndBlockReads();
  EXPECT_EQ(test::ReadBytes(path), bytes);

  // A small file, held in one block, that grows beyond it while blocks are read.
  const std::string smallPath = home.File("small.dat");
  std::string small = recordOf(0, 3) + recordOf(1, 3) + recordOf(2, 3);
  test::WriteBytes(smallPath, small);
  TRecordFile smallFile(kSize);
  ASSERT_TRUE(smallFile.Open(smallPath, false));
  smallFile.BeginBlockReads();
  const std::int64_t grown = 2 * (128 * 1024 / kSize) + 7;
  for (std::int64_t i = 0; i < grown; ++i) {
    if (i >= 3) {
      const std::string added = recordOf(i, 3);
      ASSERT_TRUE(smallFile.Write(i, added.data()));
      small += added;
    }
    for (const std::int64_t j : {std::int64_t{0}, i / 2, i}) {
      ASSERT_TRUE(smallFile.Read(j, record.data())) << j;
      ASSERT_EQ(record, small.substr(static_cast<std::size_t>(j) * kSize, kSize)) << j;
    }
  }
  smallFile.EndBlockReads();

  // A file cut short some other way is read as it now is once the blocks are dropped.
  file.BeginBlockReads();
  expectRecord(kRecords - 1);
  fs::resize_file(path, (kRecords - 1) * kSize);
  file.DropBlocks();
  EXPECT_FALSE(file.Read(kRecords - 1, record.data()));
  EXPECT_EQ(file.RecordCount(), kRecords - 1);
  expectRecord(kRecords - 2);
  file.EndBlockReads();
}

// In a batch the element record last read or written is kept: every way the record can
// change (a write through the collection or through the file, the batch's end, the
// collection's count of memorized elements) is seen by the next read, and a damaged
// record is said and read as no element each time it is read.
TEST_F(DatabaseFilesTest, AKeptElementRecordFollowsEveryChange) {
  const std::int32_t n = AddElement(etItem, esMemorized, 7);
  TRecordBatch batch(db);
  ASSERT_TRUE(db.ElementFile().Batching());
  const auto interval = [&] {
    TItemInfo r{};
    EXPECT_TRUE(db.ReadElementData(n, r));
    return r.Interval;
  };
  TItemInfo r{};
  ASSERT_TRUE(db.ReadElementData(n, r));
  r.Interval = 5;
  ASSERT_TRUE(db.WriteElementData(n, r));
  EXPECT_EQ(interval(), 5);
  r.Interval = 9;
  ASSERT_TRUE(db.ElementFile().WriteRecord(std::int64_t{n} - 1, r));
  EXPECT_EQ(interval(), 9);
  // A record read while no element is memorized has no last repetition unless memorized.
  r.Status = esPending;
  ASSERT_TRUE(db.WriteElementData(n, r));
  db.Header().Memorized = 1;
  ASSERT_TRUE(db.ReadElementData(n, r));
  EXPECT_EQ(r.LastRepetition, 7);
  db.Header().Memorized = 0;
  ASSERT_TRUE(db.ReadElementData(n, r));
  EXPECT_EQ(r.LastRepetition, 0);
  // Damaged: not kept, so said at each read (once per open) and read as no element.
  r.Status = static_cast<TElementStatus>(9);
  ASSERT_TRUE(db.ElementFile().WriteRecord(std::int64_t{n} - 1, r));
  for (int k = 0; k < 2; ++k) {
    EXPECT_FALSE(db.ReadElementData(n, r));
    EXPECT_EQ(r.Status, esDeleted);
  }
  EXPECT_EQ(boxes.shown.size(), 1u);
}

// A batch written out inside an operation waits for the operation's commit; reads of the
// file before it (a record, a block, its length, a new batch) find what the batch wrote.
TEST_F(DatabaseFilesTest, ReadsAfterABatchInsideAnOperationFindItsRecords) {
  constexpr std::size_t kSize = 10;
  const std::string path = home.File("study/info/batched.dat");
  std::string bytes;
  for (int i = 0; i < 50; ++i) bytes += std::string(kSize, static_cast<char>('a' + i % 26));
  test::WriteBytes(path, bytes);
  ASSERT_TRUE(BindStoreJournal(home.File("study/info/undo.jnl"), home.File("study"), nullptr));
  std::string expected = bytes;
  const std::string changed(kSize, '#'), added(kSize, '+');
  expected.replace(3 * kSize, kSize, changed);
  expected.replace(40 * kSize, kSize, changed);
  expected += added;
  // How each read looks at the file after the batch.
  const std::vector<std::pair<const char*, std::function<void(TRecordFile&)>>> reads{
      {"record", [&](TRecordFile& file) {
         std::string record(kSize, '\0');
         ASSERT_TRUE(file.Read(40, record.data()));
         EXPECT_EQ(record, changed);
       }},
      {"block", [&](TRecordFile& file) {
         file.BeginBlockReads();
         std::string record(kSize, '\0');
         ASSERT_TRUE(file.Read(50, record.data()));
         EXPECT_EQ(record, added);
         file.EndBlockReads();
       }},
      {"length", [&](TRecordFile& file) { EXPECT_EQ(file.RecordCount(), 51); }},
      {"batch", [&](TRecordFile& file) {
         ASSERT_TRUE(file.BeginBatch());
         std::string record(kSize, '\0');
         ASSERT_TRUE(file.Read(3, record.data()));
         EXPECT_EQ(record, changed);
         EXPECT_TRUE(file.FlushBatch());
       }},
  };
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    test::WriteBytes(path, bytes);
    TRecordFile file(kSize);
    ASSERT_TRUE(file.Open(path, false));
    {
      TStoreOperation operation;
      ASSERT_TRUE(file.BeginBatch());
      ASSERT_TRUE(file.Write(3, changed.data()));
      ASSERT_TRUE(file.Write(40, changed.data()));
      ASSERT_TRUE(file.Write(50, added.data()));
      ASSERT_TRUE(file.FlushBatch());
      read(file);
    }
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(test::ReadBytes(path), expected);
  }
  UnbindStoreJournal();
}

TEST_F(DatabaseFilesTest, ElementExistence) {
  const std::int32_t pending = AddElement(etItem, esPending);
  const std::int32_t deleted = AddElement(etItem, esDeleted);
  struct {
    std::int32_t n;
    bool exists;
  } const cases[] = {{1, true}, {pending, true}, {deleted, false}, {0, false}, {-1, false}, {4, false}};
  for (const auto& c : cases) EXPECT_EQ(db.ElementExists(c.n), c.exists) << c.n;
  // The root exists even when its record cannot be read.
  test::WriteBytes(Info("elinfo.dat"), "");
  EXPECT_TRUE(db.ElementExists(1));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DatabaseFilesTest, ElementZeroIsNoneWithoutAnyFileAccess) {
  fs::remove_all(home.File("study/info"));
  EXPECT_EQ(db.GetElementType(0), etNeutral);
  EXPECT_TRUE(db.HasType(0, etNeutral));
  EXPECT_FALSE(db.IsTopic(0));
  EXPECT_TRUE(db.IsDeleted(0));
  EXPECT_FALSE(db.IsPending(0));
  EXPECT_FALSE(db.ElementExists(0));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DatabaseFilesTest, StatusAndTypePredicates) {
  const std::int32_t item = AddElement(etItem, esMemorized);
  const std::int32_t task = AddElement(etTask, esPending);
  EXPECT_TRUE(db.IsItem(item));
  EXPECT_TRUE(db.IsMemorized(item));
  EXPECT_FALSE(db.IsTopic(item));
  EXPECT_TRUE(db.IsTask(task));
  EXPECT_TRUE(db.IsPending(task));
  EXPECT_TRUE(db.HasStatus(1, esDismissed));
  EXPECT_TRUE(db.HasType(task, etTask));
  EXPECT_EQ(db.GetElementStatus(task), esPending);

  // Setting a status changes that one byte.
  std::string before = test::ReadBytes(Info("elinfo.dat"));
  ASSERT_TRUE(db.SetDismissedStatus(task));
  before[47 * (task - 1) + 1] = esDismissed;
  EXPECT_EQ(test::ReadBytes(Info("elinfo.dat")), before);
  ASSERT_TRUE(db.SetPendingStatus(task));
  EXPECT_TRUE(db.IsPending(task));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DatabaseFilesTest, StatusOfAMissingElementIsNotWritten) {
  const std::string before = test::ReadBytes(Info("elinfo.dat"));
  EXPECT_FALSE(db.SetPendingStatus(2));
  EXPECT_EQ(test::ReadBytes(Info("elinfo.dat")), before);
  EXPECT_EQ(boxes.Count("MsgDialogFatalError"), 1);
  EXPECT_EQ(boxes.LastText(), "Cannot write item status at #2");
}

TEST_F(DatabaseFilesTest, NodesReadAndFailWithoutAMessage) {
  TContentsNode node{};
  node.Parent = 5;
  test::WriteBytes(Info("contents.dat"), std::string(37, '\0') + "\x00\x01\x00\x00\x00"s + std::string(32, '\0'));
  ASSERT_TRUE(db.ReadNode(2, node));
  EXPECT_EQ(+node.Parent, 1);
  EXPECT_FALSE(db.ReadNode(3, node));
  EXPECT_EQ(+node.Parent, 0);
  EXPECT_FALSE(db.ReadNode(0, node));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(db.GetNodeCount(), 2);
}

TEST_F(DatabaseFilesTest, CountsOfOpenAndClosedFiles) {
  AddElement(etItem, esPending);
  bool opened = false;
  db.OpenElementFile(opened);
  EXPECT_EQ(db.GetElementCount(), 2);
  AddElement(etItem, esPending);
  EXPECT_EQ(db.GetElementCount(), 3);
  db.CloseElementFile(opened);
  EXPECT_EQ(db.GetElementCount(), 3);
  db.ClearFileFlags();
  EXPECT_FALSE(db.ElementFile().IsOpen());
}

TEST_F(DatabaseFilesTest, NamesDifferingInCaseAreFound) {
  db.CloseKnoFile();
  fs::rename(home.File("study/info/elinfo.dat"), home.File("study/info/ElInfo.DAT"));
  fs::rename(home.File("study/info"), home.File("study/Info"));
  fs::rename(Kno(), home.File("study.KNO"));
  EXPECT_EQ(db.GetElementCount(), 1);
  EXPECT_TRUE(db.IsDismissed(1));
  EXPECT_EQ(db.GetInfoFolder(), home.File("study/Info"));
  EXPECT_EQ(db.KnoPath(), home.File("study.KNO"));
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace qv
