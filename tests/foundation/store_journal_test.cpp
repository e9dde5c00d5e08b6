// The journal of the stores: a journal left by a killed operation puts every file the
// operation changed back as it was (bytes changed in place, appended, cut off, files
// replaced, made and removed), makes the writes of the committed operations before it
// again, an emptied one changes nothing, and a damaged one never writes outside the
// collection.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/file_ops.h"
#include "foundation/store_journal.h"
#include "support/file_size_limit.h"
#include "support/stray_writes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// The bound journal's entries: its file without the room kept past them.
std::string JournalEntries(const std::string& journal) {
  return ReadBytes(journal).substr(0, static_cast<std::size_t>(StoreJournalLength()));
}

class StoreJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = home.File("study");
    fs::create_directories(base + "/info");
    journal = base + "/info/undo.jnl";
    original = {{base + "/info/records.dat", "0123456789"},
                {base + "/info/replaced.dat", "old contents"},
                {base + "/info/removed.dat", "XYZ"},
                {base + ".Kno", "HEADER"},
                {home.File("outside.dat"), "outside"}};
    for (const auto& [path, bytes] : original) WriteBytes(path, bytes);
  }
  void TearDown() override {
    InstallStoreWriteProbe(nullptr);
    UnbindStoreJournal();
    testing_support::RestoreStrayWriteCheck();
  }

  // Every kind of change in one operation; gives the journal as it stood before the
  // operation ended, as a killed program leaves it.
  std::string ChangeEverything() {
    EXPECT_TRUE(BindStoreJournal(journal, base, nullptr));
    std::string full;
    {
      TStoreOperation operation;
      const std::string records = base + "/info/records.dat";
      const int fd = ::open(records.c_str(), O_RDWR);
      EXPECT_TRUE(StoreWriteAt(records, fd, "ab", 2, 3));
      EXPECT_TRUE(StoreWriteAt(records, fd, "tail", 4, 10));
      EXPECT_TRUE(StoreWriteAt(records, fd, "zz", 2, 3));
      EXPECT_TRUE(StoreTruncate(records, fd, 5));
      ::close(fd);
      std::string failure;
      EXPECT_TRUE(ReplaceWholeFile(base + "/info/replaced.dat", "new", failure, false));
      EXPECT_TRUE(ReplaceWholeFile(base + "/info/made.dat", "made", failure, false));
      EXPECT_TRUE(JournalBeforeReplace(base + "/info/removed.dat"));
      fs::remove(base + "/info/removed.dat");
      for (const std::string& path : {base + ".Kno", home.File("outside.dat")}) {
        const int h = ::open(path.c_str(), O_RDWR);
        EXPECT_TRUE(StoreWriteAt(path, h, "new", 3, 0));
        ::close(h);
      }
      full = ReadBytes(journal);
    }
    EXPECT_EQ(ReadBytes(base + "/info/records.dat"), "012zz");
    EXPECT_EQ(ReadBytes(base + "/info/replaced.dat"), "new");
    UnbindStoreJournal();
    EXPECT_FALSE(fs::exists(journal));
    return full;
  }

  test::TTempHome home;
  std::string base;
  std::string journal;
  std::map<std::string, std::string> original;
};

TEST_F(StoreJournalTest, AFullJournalPutsBackEveryFileTheOperationChanged) {
  std::int64_t boundaries = 0;
  InstallStoreWriteProbe([&](std::int64_t at) { boundaries = at; });
  const std::string full = ChangeEverything();
  // Eight writes to the collection's files, the commit record and the checkpoint of the
  // unbind.
  EXPECT_EQ(boundaries, 10);
  WriteBytes(journal, full);
  bool undone = false;
  std::string failure;
  ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
  EXPECT_TRUE(undone);
  for (const auto& [path, bytes] : original)
    if (path != home.File("outside.dat")) { EXPECT_EQ(ReadBytes(path), bytes) << path; }
  EXPECT_FALSE(fs::exists(base + "/info/made.dat"));
  // A file of no collection is not journaled: it keeps what was written.
  EXPECT_EQ(ReadBytes(home.File("outside.dat")), "newside");
  // The journal is empty now: a second open undoes nothing.
  ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure));
  EXPECT_FALSE(undone);
}

// The journal reaches the disk before each store write whose old bytes it saved (never
// again for a range saved before); the operation's end forces the folder of the replaced
// file, then the journal with the commit record, and not the written file. A file the
// collection collects again is neither journaled nor forced.
TEST_F(StoreJournalTest, AnOperationForcesItsEntriesBeforeTheWritesAndItsFilesBeforeTheClear) {
  const std::string records = base + "/info/records.dat";
  const std::string rebuilt = base + "/info/rebuilt.sub";
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  ExcludeFromStoreJournal(rebuilt);
  EXPECT_TRUE(StoreJournalRebuilds(rebuilt));
  EXPECT_FALSE(StoreJournalRebuilds(records));
  std::vector<std::int64_t> syncsAtWrites;
  InstallStoreWriteProbe([&](std::int64_t) { syncsAtWrites.push_back(StoreJournalSyncCount()); });
  const std::int64_t start = StoreJournalSyncCount();
  {
    TStoreOperation operation;
    const int fd = ::open(records.c_str(), O_RDWR);
    EXPECT_TRUE(StoreWriteAt(records, fd, "ab", 2, 3));
    EXPECT_TRUE(StoreWriteAt(records, fd, "cd", 2, 3));
    EXPECT_TRUE(StoreWriteAt(records, fd, "ef", 2, 6));
    ::close(fd);
    std::string failure;
    const std::int64_t beforeRebuilt = StoreJournalSyncCount();
    EXPECT_TRUE(ReplaceWholeFile(rebuilt, "1234", failure, false));
    EXPECT_EQ(StoreJournalSyncCount(), beforeRebuilt);
    EXPECT_TRUE(ReplaceWholeFile(base + "/info/replaced.dat", "new", failure, false));
  }
  // Writes: journal forced, none, forced; the replacement: its file, then the journal.
  ASSERT_EQ(syncsAtWrites.size(), 5u);
  EXPECT_EQ(syncsAtWrites[0], start + 1);
  EXPECT_EQ(syncsAtWrites[1], start + 1);
  EXPECT_EQ(syncsAtWrites[2], start + 2);
  EXPECT_EQ(syncsAtWrites[3], start + 4);
  // The commit record's boundary comes after the folder was forced; one sync after it.
  EXPECT_EQ(syncsAtWrites[4], start + 5);
  EXPECT_EQ(StoreJournalSyncCount(), start + 6);
  EXPECT_EQ(ReadBytes(base + "/info/replaced.dat"), "new");
  EXPECT_EQ(ReadBytes(records), "012cd5ef89");
}

// Writes of the operations that returned are made again from the journal when the stores
// never got them (a power loss kept the journal and not the files), the operation cut
// short is undone, and a torn tail of the journal is left out: cut anywhere, the journal
// gives the stores of the last commit record it holds whole. Writes to a file that a
// committed operation then replaced are not made again over the replacement. The writes
// at an operation's end wait for the commit's sync and share it.
TEST_F(StoreJournalTest, TheJournalMakesCommittedWritesAgainAndUndoesTheRest) {
  const std::string records = base + "/info/records.dat";
  const std::string replaced = base + "/info/replaced.dat";
  int fd = -1;
  std::int64_t syncsAtEnd = 0;
  ASSERT_TRUE(BindStoreJournal(journal, base, [&] {
    const std::int64_t before = StoreJournalSyncCount();
    EXPECT_TRUE(StoreWriteAt(records, fd, "E", 1, 9));
    syncsAtEnd += StoreJournalSyncCount() - before;
  }));
  fd = ::open(records.c_str(), O_RDWR);
  // After each operation: the journal, and the files as the operation left them.
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> ends;
  const auto snapshot = [&] {
    ends.push_back({JournalEntries(journal), {{records, ReadBytes(records)}, {replaced, ReadBytes(replaced)}}});
  };
  const auto writeTo = [](const std::string& path, const char* bytes, std::int64_t at) {
    const int h = ::open(path.c_str(), O_RDWR);
    EXPECT_TRUE(StoreWriteAt(path, h, bytes, std::strlen(bytes), at));
    ::close(h);
  };
  std::string failure;
  {
    TStoreOperation operation;
    writeTo(replaced, "OLD", 0);
  }
  snapshot();
  {
    TStoreOperation operation;
    EXPECT_TRUE(StoreWriteAt(records, fd, "ab", 2, 0));
    EXPECT_TRUE(StoreTruncate(records, fd, 12));
    EXPECT_TRUE(ReplaceWholeFile(replaced, "whole", failure, false));
  }
  snapshot();
  const std::int64_t beforeLast = StoreJournalSyncCount();
  {
    TStoreOperation operation;
    EXPECT_EQ(ReadBytes(records), std::string("ab2345678E\0\0", 12));
  }
  // An operation that only writes at its end: one sync.
  EXPECT_EQ(StoreJournalSyncCount(), beforeLast + 1);
  EXPECT_EQ(syncsAtEnd, 0);
  std::string cutShort;
  {
    TStoreOperation operation;
    EXPECT_TRUE(StoreWriteAt(records, fd, "zz", 2, 4));
    writeTo(replaced, "W", 0);
    cutShort = JournalEntries(journal);
  }
  ::close(fd);
  UnbindStoreJournal();
  ASSERT_EQ(ends.size(), 2u);
  // The journal cut at every third length up to the operation cut short and around each
  // commit record's end, the stores as the disk had them before the first operation but
  // for the replacement (forced before its operation's commit). The replays need not wait
  // for the disk.
  std::set<std::size_t> lengths{cutShort.size()};
  for (std::size_t length = 0; length < cutShort.size(); length += 3) lengths.insert(length);
  for (const auto& end : ends)
    for (const std::size_t length : {end.first.size() - 1, end.first.size(), end.first.size() + 1}) lengths.insert(length);
  SetStoreSyncs(false);
  for (const std::size_t length : lengths) {
    // The last operation whose commit record lies whole in the cut.
    std::size_t done = 0;
    while (done < ends.size() && ends[done].first.size() <= length) ++done;
    SCOPED_TRACE("journal cut at " + std::to_string(length) + ", operations done: " + std::to_string(done));
    for (const auto& [path, bytes] : original) WriteBytes(path, bytes);
    if (done == 2) WriteBytes(replaced, "whole");
    WriteBytes(journal, cutShort.substr(0, length));
    bool undone = false;
    ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
    if (done > 0) {
      EXPECT_TRUE(undone);
    }
    if (done == 0) {
      EXPECT_EQ(ReadBytes(records), original[records]);
      EXPECT_EQ(ReadBytes(replaced), original[replaced]);
    } else {
      for (const auto& [path, bytes] : ends[done - 1].second) EXPECT_EQ(ReadBytes(path), bytes) << path;
    }
  }
  SetStoreSyncs(true);
}

// An entry of many new bytes (a list of millions of values, a run of records) goes to the
// journal from where its bytes lie, after the small entries waiting in memory, inside a
// group or not: a replay makes it again, and a journal cut anywhere gives the stores of
// the last commit record it holds whole.
TEST_F(StoreJournalTest, EntriesOfManyBytesAreMadeAgainWholeOrNotAtAll) {
  const std::string records = base + "/info/records.dat";
  std::string many(100000, '\0');
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<char>('a' + i % 23);
  const std::string reversed(many.rbegin(), many.rend());
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  const int fd = ::open(records.c_str(), O_RDWR);
  {
    TStoreOperation operation;
    TStoreWriteGroup group;
    EXPECT_TRUE(StoreWriteAt(records, fd, "AB", 2, 0));
    EXPECT_TRUE(StoreWriteAt(records, fd, many.data(), many.size(), 10));
    EXPECT_TRUE(StoreWriteAt(records, fd, "CD", 2, 4));
  }
  const std::string first = JournalEntries(journal);
  const std::string afterFirst = ReadBytes(records);
  EXPECT_EQ(afterFirst, "AB23CD6789" + many);
  {
    TStoreOperation operation;
    EXPECT_TRUE(StoreWriteAt(records, fd, reversed.data(), reversed.size(), 50));
  }
  const std::string second = JournalEntries(journal);
  const std::string afterSecond = ReadBytes(records);
  EXPECT_EQ(afterSecond, afterFirst.substr(0, 50) + reversed);
  ::close(fd);
  UnbindStoreJournal();
  ASSERT_EQ(second.substr(0, first.size()), first);
  SetStoreSyncs(false);
  for (const std::size_t length : {std::size_t{0}, first.size() / 2, first.size() - 1, first.size(), first.size() + 1,
                                   (first.size() + second.size()) / 2, second.size() - 1, second.size()}) {
    SCOPED_TRACE("journal cut at " + std::to_string(length) + " of " + std::to_string(second.size()));
    WriteBytes(records, original[records]);
    WriteBytes(journal, second.substr(0, length));
    bool undone = false;
    std::string failure;
    ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
    const std::string& expected = length >= second.size() ? afterSecond
                                  : length >= first.size() ? afterFirst
                                                           : original[records];
    EXPECT_TRUE(ReadBytes(records) == expected) << "records of " << ReadBytes(records).size() << " bytes";
  }
  SetStoreSyncs(true);
}

// A write made outside any operation is told to the hook, and a replay makes it again as
// it stands: an append is not cut back under a record that points into it, whether the
// disk kept the files (a killed program) or not (a power loss), and the operation cut
// short after it is undone back to it.
TEST_F(StoreJournalTest, WritesOutsideAnOperationAreToldAndKeptWholeByTheReplay) {
  const std::string records = base + "/info/records.dat";
  const std::string data = base + "/info/replaced.dat";
  std::vector<std::string> stray;
  InstallStrayWriteHook([&](const std::string& path) { stray.push_back(path); });
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  const auto writeTo = [](const std::string& path, const char* bytes, std::int64_t at) {
    const int h = ::open(path.c_str(), O_RDWR);
    EXPECT_TRUE(StoreWriteAt(path, h, bytes, std::strlen(bytes), at));
    ::close(h);
  };
  {
    TStoreOperation operation;
    writeTo(records, "A", 0);
  }
  EXPECT_TRUE(stray.empty());
  // Data appended, and a record pointing at it, with no operation.
  writeTo(data, "+tail", 12);
  writeTo(records, "17", 8);
  EXPECT_EQ(stray, (std::vector<std::string>{data, records}));
  std::string cutShort;
  std::map<std::string, std::string> atKill;
  {
    TStoreOperation operation;
    writeTo(records, "zz", 8);
    writeTo(data, "more", 17);
    cutShort = ReadBytes(journal);
    atKill = {{records, ReadBytes(records)}, {data, ReadBytes(data)}};
  }
  UnbindStoreJournal();
  testing_support::RestoreStrayWriteCheck();
  EXPECT_EQ(stray.size(), 2u);
  for (const bool diskKept : {true, false}) {
    SCOPED_TRACE(diskKept ? "killed" : "power lost");
    for (const auto& [path, bytes] : diskKept ? atKill : original) WriteBytes(path, bytes);
    WriteBytes(journal, cutShort);
    bool undone = false;
    std::string failure;
    ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
    EXPECT_EQ(ReadBytes(records), "A123456717");
    EXPECT_EQ(ReadBytes(data), "old contents+tail");
  }
}

// Without a hook (the program outside the tests) a write outside an operation is told on
// the error output once for each kind of file, not once a write; the collection's
// disposable folders hold no store: their files are neither told nor journaled.
TEST_F(StoreJournalTest, StrayWritesAreToldOnceAKindAndDisposableFoldersAreNotJournaled) {
  InstallStrayWriteHook(nullptr);
  for (const char* folder : {"/elements/1", "/subsets", "/temp", "/reports", "/html"})
    fs::create_directories(base + folder);
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  const auto writeTo = [](const std::string& path) {
    const int h = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    EXPECT_TRUE(StoreWriteAt(path, h, "abc", 3, 0));
    ::close(h);
  };
  ::testing::internal::CaptureStderr();
  for (const char* file : {"/elements/1/17.told", "/elements/1/18.told", "/elements/1/17.told", "/info/once.told",
                           "/info/once.told", "/subsets/last.sub", "/temp/scratch.tmp", "/reports/r.txt",
                           "/html/page.htm"})
    writeTo(base + file);
  const std::string told = ::testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = told.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(told.substr(at, end - at));
  const std::string prefix = "A file of the collection was written outside a store operation: ";
  EXPECT_EQ(lines, (std::vector<std::string>{prefix + base + "/elements/1/17.told", prefix + base + "/info/once.told"}));
  const std::string logged = ReadBytes(journal);
  EXPECT_NE(logged.find("/elements/1/18.told"), std::string::npos);
  for (const char* folder : {"/subsets/", "/temp/", "/reports/", "/html/"})
    EXPECT_EQ(logged.find(folder), std::string::npos) << folder;
}

// The writes of a group that waits for the commit are made after the commit record, with
// no sync of their own; a change made at once to the same file before the end makes them
// first, their old bytes in the journal: cut short then, the operation is undone whole.
TEST_F(StoreJournalTest, WritesWaitingForTheCommitAreMadeAfterItOrLoggedBeforeAnEarlierChange) {
  const std::string records = base + "/info/records.dat";
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  const int fd = ::open(records.c_str(), O_RDWR);
  {
    TStoreOperation operation;
    EXPECT_TRUE(StoreWriteAt(records, fd, "A", 1, 0));
  }
  const std::int64_t start = StoreJournalSyncCount();
  {
    TStoreOperation operation;
    {
      TStoreWriteGroup group(true);
      EXPECT_TRUE(StoreWriteAt(records, fd, "xy", 2, 4));
      EXPECT_TRUE(StoreTruncate(records, fd, 8));
    }
    EXPECT_EQ(ReadBytes(records), "A123456789");
    EXPECT_EQ(StoreJournalSyncCount(), start);
  }
  EXPECT_EQ(ReadBytes(records), "A123xy67");
  EXPECT_EQ(StoreJournalSyncCount(), start + 1);
  std::string cutShort;
  {
    TStoreOperation operation;
    {
      TStoreWriteGroup group(true);
      EXPECT_TRUE(StoreWriteAt(records, fd, "zz", 2, 6));
    }
    EXPECT_TRUE(StoreWriteAt(records, fd, "q", 1, 7));
    EXPECT_EQ(ReadBytes(records), "A123xyzq");
    cutShort = ReadBytes(journal);
  }
  ::close(fd);
  UnbindStoreJournal();
  WriteBytes(journal, cutShort);
  bool undone = false;
  std::string failure;
  ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
  EXPECT_EQ(ReadBytes(records), "A123xy67");
}

// A large range in which only a few bytes changed (records read whole, some changed),
// written in a group waiting for the commit: only the changed bytes go into the journal,
// the range is written after the commit record, and a replay of the journal cut anywhere
// gives the file before or after the operation. A read of the file (or a replacement of
// another file) inside the operation: the read makes the writes first, their old bytes
// logged, so that it finds them and a cut short operation is still undone; the
// replacement leaves them waiting.
TEST_F(StoreJournalTest, AWriteOfChangedPartsLogsOnlyThemAndWaitsForTheCommit) {
  const std::string records = base + "/info/records.dat";
  const std::string other = base + "/info/replaced.dat";
  const std::string before(64 * 1024, '.');
  WriteBytes(records, before);
  const auto changedCopy = [&](char mark) {
    auto bytes = std::make_shared<std::string>(before);
    (*bytes)[100] = mark;
    (*bytes)[101] = mark;
    (*bytes)[60000] = mark;
    return bytes;
  };
  const std::vector<TChangedBytes> parts{{100, 2}, {60000, 1}};
  std::string after = before;
  after[100] = after[101] = after[60000] = 'a';
  for (const bool readInside : {false, true}) {
    SCOPED_TRACE(readInside ? "read inside the operation" : "nothing read");
    WriteBytes(records, before);
    ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
    const int fd = ::open(records.c_str(), O_RDWR);
    std::string uncommitted;
    std::string committed;
    {
      TStoreOperation operation;
      {
        TStoreWriteGroup group(true);
        const auto bytes = changedCopy('a');
        EXPECT_TRUE(StoreWriteChangedAt(records, fd, bytes, bytes->data(), bytes->size(), 0, parts));
      }
      // The bytes' owner is gone: the write keeps them.
      std::string failure;
      EXPECT_TRUE(ReplaceWholeFile(other, "replaced", failure, false)) << failure;
      EXPECT_EQ(ReadBytes(records), before);
      if (readInside) {
        EXPECT_TRUE(StoreWritesBeforeRead(records));
        EXPECT_EQ(ReadBytes(records), after);
      } else {
        EXPECT_LT(StoreJournalLength(), 1024);
      }
      uncommitted = ReadBytes(journal);
    }
    ::close(fd);
    EXPECT_EQ(ReadBytes(records), after);
    committed = ReadBytes(journal);
    UnbindStoreJournal();
    SetStoreSyncs(false);
    for (const bool done : {false, true}) {
      SCOPED_TRACE(done ? "committed" : "cut short");
      WriteBytes(records, readInside ? after : before);
      WriteBytes(other, done ? "replaced" : original[other]);
      WriteBytes(journal, done ? committed : uncommitted);
      bool undone = false;
      std::string failure;
      ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
      EXPECT_EQ(ReadBytes(records), done ? after : before);
    }
    SetStoreSyncs(true);
    WriteBytes(other, original[other]);
  }
}

// A group forces the journal once for the entries of its writes that hold old bytes (the
// first change of each file since the checkpoint), and not at all when none does: appends
// and rewrites of bytes an operation committed before. Those writes are sound unforced: a
// power loss that keeps them and drops their entries still gives the committed stores.
TEST_F(StoreJournalTest, AGroupForcesTheJournalOnlyForEntriesHoldingOldBytes) {
  const std::string records = base + "/info/records.dat";
  const std::string header = base + ".Kno";
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  const int fd = ::open(records.c_str(), O_RDWR);
  const int kno = ::open(header.c_str(), O_RDWR);
  const std::int64_t start = StoreJournalSyncCount();
  {
    TStoreOperation operation;
    TStoreWriteGroup group;
    EXPECT_TRUE(StoreWriteAt(records, fd, "ab", 2, 2));
    EXPECT_TRUE(StoreWriteAt(header, kno, "h", 1, 0));
    EXPECT_TRUE(StoreWriteAt(records, fd, "cd", 2, 6));
    EXPECT_EQ(StoreJournalSyncCount(), start);
    EXPECT_TRUE(group.End());
    EXPECT_EQ(StoreJournalSyncCount(), start + 1);
  }
  EXPECT_EQ(StoreJournalSyncCount(), start + 2);
  const std::string committed = ReadBytes(journal);
  const std::map<std::string, std::string> afterFirst{{records, "01ab45cd89"}, {header, "hEADER"}};
  for (const auto& [path, bytes] : afterFirst) EXPECT_EQ(ReadBytes(path), bytes);
  {
    TStoreOperation operation;
    {
      TStoreWriteGroup group;
      EXPECT_TRUE(StoreWriteAt(records, fd, "XY", 2, 2));     // written by the first operation
      EXPECT_TRUE(StoreWriteAt(records, fd, "tail", 4, 10));  // an append
      EXPECT_TRUE(StoreWriteAt(header, kno, "H", 1, 0));
      EXPECT_TRUE(group.End());
    }
    EXPECT_EQ(StoreJournalSyncCount(), start + 2);
    EXPECT_EQ(ReadBytes(records), "01XY45cd89tail");
  }
  EXPECT_EQ(StoreJournalSyncCount(), start + 3);
  ::close(fd);
  ::close(kno);
  // The power lost with the writes of the second operation on the disk and nothing of the
  // journal past the first's commit record.
  const std::map<std::string, std::string> afterSecond{{records, ReadBytes(records)}, {header, ReadBytes(header)}};
  UnbindStoreJournal();
  for (const auto& [path, bytes] : afterSecond) WriteBytes(path, bytes);
  WriteBytes(journal, committed);
  bool undone = false;
  std::string failure;
  ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
  for (const auto& [path, bytes] : afterFirst) EXPECT_EQ(ReadBytes(path), bytes) << path;
}

// The descriptors the process holds.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST_F(StoreJournalTest, AFileCollectedAgainIsForcedBesideTheCommitsAndKeepsNoDescriptor) {
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  const std::string list = base + "/info/list.sub";
  ExcludeFromStoreJournal(list);
  WaitForBackgroundForces();
  const int descriptors = OpenDescriptors();
  const std::int64_t syncs = StoreJournalSyncCount();
  std::string failure;
  for (const char* bytes : {"1234", "56781234"}) ASSERT_TRUE(ReplaceWholeFile(list, bytes, failure)) << failure;
  // The replacements asked for no sync of their own: the forcing is the background's.
  EXPECT_EQ(StoreJournalSyncCount(), syncs);
  WaitForBackgroundForces();
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(ReadBytes(list), "56781234");
}

// A file forced in the background whose sync fails is a failed write of that file, with
// the system's reason, noted at the close; the close keeps the journal, so that the next
// open makes again what the file may have lost.
TEST_F(StoreJournalTest, ABackgroundForceThatFailsIsAFailedWriteOfItsFileAndKeepsTheJournal) {
  ClearStoreWriteFailure();
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  const std::string list = base + "/info/list.sub";
  ExcludeFromStoreJournal(list);
  {
    TStoreOperation operation;
    const std::string records = base + "/info/records.dat";
    const int fd = ::open(records.c_str(), O_RDWR);
    EXPECT_TRUE(StoreWriteAt(records, fd, "ab", 2, 3));
    ::close(fd);
  }
  WaitForBackgroundForces();
  FailBackgroundForces(EIO);
  std::string failure;
  ASSERT_TRUE(ReplaceWholeFile(list, "1234", failure)) << failure;
  WaitForBackgroundForces();
  FailBackgroundForces(0);
  EXPECT_EQ(StoreWriteFailure().error, 0);  // not known before the close looks
  UnbindStoreJournal();
  EXPECT_EQ(StoreWriteFailure().error, EIO);
  EXPECT_EQ(StoreWriteFailure().path, list);
  EXPECT_TRUE(fs::exists(journal));
  ClearStoreWriteFailure();
}

TEST_F(StoreJournalTest, AClearedJournalUndoesNothing) {
  ChangeEverything();
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  { TStoreOperation operation; }
  const std::string cleared = ReadBytes(base + "/info/records.dat");
  UnbindStoreJournal();
  bool undone = true;
  std::string failure;
  ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure));
  EXPECT_FALSE(undone);
  EXPECT_EQ(ReadBytes(base + "/info/records.dat"), cleared);
}

// On a disk that cannot hold the room, the journal gives back what it could write of it:
// the collection's own writes need that space more. Commits still go on.
TEST_F(StoreJournalTest, RoomThatCannotBeWrittenWholeIsGivenBack) {
  const std::string records = base + "/info/records.dat";
  const int fd = ::open(records.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Files of this process may not grow past 100 KB: the room's writes fail there.
  auto limit = std::make_unique<test::TFileSizeLimit>(100000);
  const bool bound = BindStoreJournal(journal, base, nullptr);
  const auto afterBind = fs::exists(journal) ? fs::file_size(journal) : 0;
  bool committed = false;
  {
    TStoreOperation operation;
    committed = StoreWriteAt(records, fd, "a", 1, 0);
  }
  const auto afterCommit = fs::file_size(journal);
  limit.reset();
  ::close(fd);
  UnbindStoreJournal();
  EXPECT_TRUE(bound);
  EXPECT_TRUE(committed);
  EXPECT_EQ(afterBind, 0u) << "the partial room was kept";
  EXPECT_LT(afterCommit, 1000u) << "the partial room was kept";
}

// The journal's file keeps zeros written past its entries, from the moment it is bound, so
// that a commit's sync (the session's first too) forces bytes into blocks the file has, not
// a new size; a replay stops at that room, and after a checkpoint at the entries of the run
// before, as it would at the file's end.
TEST_F(StoreJournalTest, CommitsWriteIntoRoomTheJournalKeepsAndTheReplayStopsThere) {
  const std::string records = base + "/info/records.dat";
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  const auto size = fs::file_size(journal);
  EXPECT_GT(size, 100000u) << "the room is written at the first commit instead of the bind";
  EXPECT_EQ(ReadBytes(journal), std::string(size, '\0'));
  const int fd = ::open(records.c_str(), O_RDWR);
  const auto commit = [&](const char* bytes, std::int64_t at) {
    TStoreOperation operation;
    EXPECT_TRUE(StoreWriteAt(records, fd, bytes, std::strlen(bytes), at));
  };
  commit("a", 0);
  EXPECT_EQ(fs::file_size(journal), size) << "the first commit grew the journal's file";
  EXPECT_GT(size, static_cast<std::uintmax_t>(StoreJournalLength()) + 100000);
  for (int i = 0; i < 200; ++i) commit("b", 1);
  EXPECT_EQ(fs::file_size(journal), size) << "a commit grew the journal's file";
  // Far more entries than the room held: it is kept ahead of them.
  const std::string large(300000, 'L');
  commit(large.c_str(), 10);
  EXPECT_GT(fs::file_size(journal), static_cast<std::uintmax_t>(StoreJournalLength()));
  const std::string afterLarge = ReadBytes(journal);
  // A checkpoint empties the journal, at the commit after the one that passed its bound
  // (the files are forced meanwhile); the next run's entries lie before the last's.
  SetStoreJournalCheckpointSize(1);
  commit("c", 2);
  EXPECT_GT(StoreJournalLength(), 0);
  commit("c", 2);
  SetStoreJournalCheckpointSize(0);
  EXPECT_EQ(StoreJournalLength(), 0);
  commit("d", 3);
  const std::string laterRun = ReadBytes(journal);
  EXPECT_EQ(laterRun.size(), afterLarge.size());
  ::close(fd);
  UnbindStoreJournal();
  SetStoreSyncs(false);
  const std::string stores = ReadBytes(records);
  // Each journal as the kill left it: the one with the large run replays it whole; the
  // later one replays its own run alone (the earlier large write is not made again over
  // what the stores hold now).
  WriteBytes(records, "0123456789");
  WriteBytes(journal, afterLarge);
  bool undone = false;
  std::string failure;
  ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
  EXPECT_EQ(ReadBytes(records), "ab23456789" + large);
  WriteBytes(records, "XYZ");
  WriteBytes(journal, laterRun);
  ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
  EXPECT_EQ(ReadBytes(records), "XYZd");
  EXPECT_EQ(stores.substr(0, 4), "abcd");
  SetStoreSyncs(true);
}

TEST_F(StoreJournalTest, AnAbandonedOperationIsUndoneWholeWithTheWritesThatFollowedIt) {
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  const std::string records = base + "/info/records.dat";
  const int fd = ::open(records.c_str(), O_RDWR);
  {
    TStoreOperation operation;
    { TStoreOperation step; EXPECT_TRUE(StoreWriteAt(records, fd, "ab", 2, 0)); }
    EXPECT_FALSE(StoreOperationAbandoned());
    AbandonStoreOperation();
    EXPECT_TRUE(StoreOperationAbandoned());
  }
  // After the operation's end, as a close writes its state: still journaled.
  EXPECT_TRUE(StoreWriteAt(records, fd, "cd", 2, 8));
  std::string failure;
  EXPECT_TRUE(ReplaceWholeFile(base + "/info/replaced.dat", "closing", failure, false));
  ::close(fd);
  EXPECT_EQ(ReadBytes(records), "ab234567cd");
  UnbindStoreJournal();
  ASSERT_TRUE(fs::exists(journal)) << "the unbind keeps an abandoned journal";
  EXPECT_FALSE(StoreOperationAbandoned());
  bool undone = false;
  ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
  EXPECT_TRUE(undone);
  EXPECT_EQ(ReadBytes(records), "0123456789");
  EXPECT_EQ(ReadBytes(base + "/info/replaced.dat"), "old contents");
  // Outside any operation abandoning does nothing: the journal is cleared as usual.
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  AbandonStoreOperation();
  EXPECT_FALSE(StoreOperationAbandoned());
}

// A sync of the journal that fails leaves what it was to force unknown: the commit record
// of the operation it closed may be in the file, and reach the disk later. That operation
// is undone at the next open all the same, every operation acknowledged before it is made
// again, and no later sync of the journal is trusted (the journal is made anew from what
// its earlier syncs forced). The same holds when the failed sync is an earlier one of the
// operation (before a change whose old bytes it forces), and whether the syncs that follow
// fail too or succeed.
TEST_F(StoreJournalTest, AnOperationWhoseJournalSyncFailedIsNeverReplayed) {
  const std::string records = base + "/info/records.dat";
  const std::string replaced = base + "/info/replaced.dat";
  const struct {
    const char* name;
    bool once;
    bool atCommit;  // the commit's sync fails; else the first one of the operation
  } cases[] = {{"the commit's sync failing, the later ones succeeding", true, true},
               {"the commit's sync and every later one failing", false, true},
               {"the operation's first sync failing once", true, false},
               {"the operation's first sync and every later one failing", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(records, "0123456789");
    WriteBytes(replaced, "old contents");
    fs::remove(journal);
    ClearStoreWriteFailure();
    ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
    const int fd = ::open(records.c_str(), O_RDWR);
    // Acknowledged: two operations, the second replacing a file whole.
    {
      TStoreOperation operation;
      EXPECT_TRUE(StoreWriteAt(records, fd, "ab", 2, 3));
    }
    {
      TStoreOperation operation;
      EXPECT_TRUE(StoreWriteAt(records, fd, "c", 1, 9));
      std::string failure;
      EXPECT_TRUE(ReplaceWholeFile(replaced, "acknowledged", failure, false));
    }
    EXPECT_EQ(StoreWriteFailure().error, 0);
    {
      TStoreOperation operation;
      if (!c.atCommit) FailStoreSyncsFrom(1, EIO, c.once);
      // A change in place of bytes no committed entry wrote (its old bytes forced first),
      // then an append.
      const bool first = StoreWriteAt(records, fd, "XY", 2, 0);
      EXPECT_EQ(first, c.atCommit);
      if (c.atCommit) {
        EXPECT_TRUE(StoreWriteAt(records, fd, "tail", 4, 10));
        FailStoreSyncsFrom(1, EIO, c.once);
      }
    }
    ::close(fd);
    const TStoreWriteFailure failure = StoreWriteFailure();
    EXPECT_EQ(failure.error, EIO);
    EXPECT_EQ(failure.path, journal);
    EXPECT_TRUE(failure.commandUndone);
    // Only when every sync fails can the journal not be made anew without the record.
    EXPECT_EQ(failure.commitUnknown, c.atCommit && !c.once);
    UnbindStoreJournal();
    FailStoreSyncsFrom(0, EIO);
    ClearStoreWriteFailure();
    ASSERT_TRUE(fs::exists(journal));
    bool undone = false;
    std::string why;
    ASSERT_TRUE(RecoverStoreJournal(journal, base, undone, why)) << why;
    EXPECT_TRUE(undone);
    EXPECT_EQ(ReadBytes(records), "012ab5678c");
    EXPECT_EQ(ReadBytes(replaced), "acknowledged");
  }
}

TEST_F(StoreJournalTest, ADamagedJournalNeverWritesOutsideTheCollection) {
  const std::string full = ChangeEverything();
  // Every cut of the journal, and every byte of it changed, read as a journal; an entry
  // naming a path above the collection folder is taken as the end of the journal.
  std::vector<std::string> damaged;
  const std::size_t step = full.size() / 25 + 1;
  for (std::size_t size = 0; size < full.size(); size += step) damaged.push_back(full.substr(0, size));
  for (std::size_t at = 0; at < full.size(); at += step) {
    std::string changed = full;
    changed[at] = static_cast<char>(changed[at] ^ 0x5A);
    damaged.push_back(changed);
  }
  std::string escaping = full;
  const auto at = escaping.find("/info/records.dat");
  ASSERT_NE(at, std::string::npos);
  escaping.replace(at, 17, "/../../outside.da");
  damaged.push_back(escaping);
  for (const std::string& bytes : damaged) {
    WriteBytes(journal, bytes);
    bool undone = false;
    std::string failure;
    RecoverStoreJournal(journal, base, undone, failure);
    EXPECT_EQ(ReadBytes(home.File("outside.dat")), "newside");
    EXPECT_FALSE(fs::exists(home.File("outside.da")));
  }
}

// A collection folder made hostile: a folder of the collection turned into a symlink to
// one outside after the journal named files in it, or the journal itself a symlink.
// Undoing would make a file out there and delete another; it is refused as a whole, with
// the reason, and the journal stays as it is.
TEST_F(StoreJournalTest, AnEntryLeadingOutOfTheCollectionIsRefusedAndTheJournalKept) {
  const std::string somewhere = home.File("somewhere");
  fs::create_directories(somewhere);
  fs::create_directories(base + "/plain");
  WriteBytes(somewhere + "/victim.txt", "keep me");
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  std::string full;
  {
    TStoreOperation operation;
    const std::string records = base + "/info/records.dat";
    const int r = ::open(records.c_str(), O_RDWR);
    EXPECT_TRUE(StoreWriteAt(records, r, "ab", 2, 0));
    ::close(r);
    // A file the operation made (its undo cuts it to nothing) and one it is about to make
    // (its undo removes it).
    const std::string made = base + "/plain/pwned.txt";
    const int fd = ::open(made.c_str(), O_RDWR | O_CREAT, 0666);
    EXPECT_TRUE(StoreWriteAt(made, fd, "x", 1, 0));
    ::close(fd);
    EXPECT_TRUE(JournalBeforeReplace(base + "/plain/victim.txt"));
    full = ReadBytes(journal);
  }
  UnbindStoreJournal();
  fs::remove_all(base + "/plain");
  fs::create_directory_symlink(somewhere, base + "/plain");

  WriteBytes(journal, full);
  bool undone = true;
  std::string failure;
  EXPECT_FALSE(RecoverStoreJournal(journal, base, undone, failure));
  EXPECT_FALSE(undone);
  EXPECT_EQ(failure.find("The journal names a file outside the collection: " + base + "/plain/"), 0u) << failure;
  EXPECT_EQ(ReadBytes(journal), full);
  EXPECT_EQ(ReadBytes(somewhere + "/victim.txt"), "keep me");
  EXPECT_FALSE(fs::exists(somewhere + "/pwned.txt"));
  EXPECT_EQ(ReadBytes(base + "/info/records.dat"), "ab23456789");  // nothing undone inside either

  // The journal a symlink to a file outside: neither read nor cut, nor bound.
  const std::string outsideJournal = home.File("outside.jnl");
  fs::remove(base + "/plain");
  fs::create_directories(base + "/plain");
  WriteBytes(outsideJournal, full);
  fs::remove(journal);
  fs::create_symlink(outsideJournal, journal);
  failure.clear();
  EXPECT_FALSE(RecoverStoreJournal(journal, base, undone, failure));
  EXPECT_NE(failure.find("lies outside the collection"), std::string::npos) << failure;
  EXPECT_FALSE(BindStoreJournal(journal, base, nullptr));
  EXPECT_EQ(ReadBytes(outsideJournal), full);
  EXPECT_EQ(ReadBytes(base + "/info/records.dat"), "ab23456789");
}

}  // namespace
}  // namespace qv
