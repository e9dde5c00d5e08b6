// The collection object: creating a collection, finding it, opening it under its lock,
// the failures of an open (none of which leaves the header locked) and closing it, with
// the order of what is written back and nothing written in read access.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/store_journal.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "foundation/current_path.h"
#include "collection/database.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "platform/program_folder.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/templates.h"
#include "scheduling/optimization_record.h"
#include "scheduling/priority_queue.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Records the calls the collection makes on the rest of the program; a step may be
// told to fail.
class TOpenServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  void SetApplicationTitle(TDatabase&, const std::string& title, const std::string& statistics) override {
    titles.push_back(title + " | " + statistics);
  }
  void LoadInterfaceTranslation(TDatabase&) override {
    if (failTranslation) throw std::runtime_error("No translation");
  }
  double GetTodayUseTime(TDatabase& db) override {
    Note("statistics", db);
    return 0;
  }
  void FreeBranchLearning(TDatabase& db) override { Note("branch", db); }
  void SaveTimeline(const std::string&) override { Note("timeline", *db_); }

  void Note(const std::string& step, TDatabase& db) {
    if (!recordClose) return;
    notes.push_back(step);
    if (onStep) onStep(step, db);
  }

  TDatabase* db_ = nullptr;
  bool failTranslation = false;
  bool recordClose = false;
  std::vector<std::string> titles;
  std::vector<std::string> notes;
  std::function<void(const std::string&, TDatabase&)> onStep;
};

// Every file below a folder with its bytes and modification time.
using TSnapshot = std::map<std::string, std::pair<std::string, std::int64_t>>;

TSnapshot Snapshot(const fs::path& root) {
  TSnapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    const std::int64_t mtime = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    files[entry.path().string()] = {entry.is_regular_file() ? test::ReadBytes(entry.path()) : "<folder>", mtime};
  }
  return files;
}

// True when a new open file description can take the header's lock.
bool LockIsFree(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

class CollectionObjectTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    services.db_ = &db;
    db.InstallServices(&services);
  }
  void TearDown() override {
    db.CloseCollection();
    InstallClock(previousClock_);
    SetAccessMode(amFull);
  }

  std::string Kno() const { return home.File("study.Kno"); }
  std::string File(const std::string& relative) const { return home.File("study/" + relative); }
  // Creates the collection "study" silently and leaves it open.
  void OpenNew() {
    std::string path = Kno();
    db.SetSilentCreate(true);
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen()) << ::testing::PrintToString(boxes.Texts());
    ASSERT_EQ(path, Kno());
  }
  // Creates "study", adds a title so that the text registry keeps its files, closes it.
  void MakeStudy() {
    OpenNew();
    ASSERT_GT(db.GetRegistry(1)->AddText(u"A title"), 0);
    db.CloseCollection();
    boxes.shown.clear();
  }
  void ExpectClosedAndUnlocked() {
    EXPECT_FALSE(db.CollectionOpen());
    EXPECT_EQ(db.KnoHandle(), -1);
    EXPECT_TRUE(LockIsFree(Kno()));
    EXPECT_EQ(OpenCollectionPath(), "");
    EXPECT_EQ(CollectionPriorityQueue(), nullptr);
    EXPECT_EQ(RegistryHost().GetRegistry(rkText), nullptr);
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock_;  // day one: day number 16145 (11 3F)
  TClock* previousClock_ = nullptr;
  TOpenServices services;
  TDatabase db;
};

TEST_F(CollectionObjectTest, NewCollectionHasItsFilesByteForByte) {
  ASSERT_TRUE(db.CreateCollection(Kno()));
  std::string header(950, '\0');
  header[0] = 1;                                     // Total: the root
  header[12] = 15;                                   // format version
  header.replace(19, 2, "\x11\x3F"s);                // first day: today
  header[21] = 1;                                    // last day of repetitions
  header[23] = 10;                                   // default forgetting index
  header.replace(74, 6, "\x83\0\0\0\0\x20"s);        // 5.0 s per repetition
  header.replace(80, 6, "\x83\0\0\0\0\0"s);          // 4.0
  EXPECT_EQ(test::ReadBytes(Kno()), header);
  TOptimizationRecord initial{};
  CreateOptimizationRecord(initial);
  EXPECT_EQ(test::ReadBytes(File("info/qv8opt.dat")), std::string(reinterpret_cast<const char*>(&initial), 18876));
  // The rest comes with the first open.
  std::vector<std::string> made;
  for (const auto& entry : fs::recursive_directory_iterator(File(""))) made.push_back(entry.path().filename().string());
  EXPECT_EQ(made, (std::vector<std::string>{"info", "qv8opt.dat"}));

  // Its essential files are not there yet: it opens without their check.
  std::string path = Kno();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(OpenCollectionPath(), Kno());
  EXPECT_EQ(services.titles, std::vector<std::string>{"Quelvaron 2006 [" + home.File("study") + "] | Statistics [study]"});

  const std::string root = "\x00\x02\x06"s + std::string(10, '\0') + "\xFF\xFF\xFF\xFF"s + std::string(12, '\0') +
                           "\x14\x05"s + std::string(6, '\0') + "\x00\x0A"s + std::string(8, '\0');
  EXPECT_EQ(test::ReadBytes(File("info/elinfo.dat")), root);
  EXPECT_EQ(test::ReadBytes(File("info/contents.dat")), std::string(37, '\0'));
  EXPECT_EQ(test::ReadBytes(File("info/compon.dat")).substr(0, 4), "\x31\xD4\x00\x00"s);
  EXPECT_TRUE(fs::is_regular_file(File("info/workload.dat")));
  EXPECT_EQ(fs::file_size(File("info/workload.dat")), 0u);
  EXPECT_EQ(test::ReadBytes(File("info/qv8opt.dat")), std::string(reinterpret_cast<const char*>(&initial), 18876));
  // While the collection is open the queue's file may hold holes (zeros) where entries left.
  std::string priorityFile = test::ReadBytes(File("info/priority.sub"));
  for (std::size_t at = priorityFile.size(); at >= 4; at -= 4)
    if (priorityFile.compare(at - 4, 4, std::string(4, '\0')) == 0) priorityFile.erase(at - 4, 4);
  EXPECT_EQ(priorityFile, "\x01\0\0\0"s);
  for (const char* folder : {"info", "registry", "stats"}) {  // the others are made on use
    EXPECT_TRUE(fs::is_directory(File(folder))) << folder;
  }
  EXPECT_TRUE(fs::is_regular_file(File("registry/text.mem")));
  // The standard templates come with the template registry.
  TRegistry* templates = db.GetRegistry(rkTemplate);
  ASSERT_NE(templates, nullptr);
  EXPECT_EQ(templates->CountMembers(), 13);
  for (int number = 1; number <= 13; ++number) {
    std::int32_t member = 0;
    EXPECT_TRUE(templates->FindMember(StandardTemplateName(number), member)) << StandardTemplateName(number);
  }

  // The lock is held while the collection is open and released by the close.
  EXPECT_FALSE(LockIsFree(Kno()));
  db.CloseCollection();
  ExpectClosedAndUnlocked();
  EXPECT_EQ(test::ReadBytes(Kno()).substr(12), header.substr(12));
}

TEST_F(CollectionObjectTest, RegistriesByKind) {
  OpenNew();
  for (int kind = 1; kind <= 17; ++kind) {
    const bool absent = kind == 11 || kind == 12 || kind == 13;  // no translation, no phonetic pair
    EXPECT_EQ(db.GetRegistry(static_cast<std::uint8_t>(kind)) == nullptr, absent) << kind;
    if (!absent) {
      EXPECT_EQ(db.GetRegistry(static_cast<std::uint8_t>(kind))->Kind(), kind);
    }
  }
  EXPECT_EQ(db.GetRegistry(0), nullptr);
  EXPECT_EQ(db.GetRegistry(18), nullptr);
  // The registries reach the collection through the host it installs.
  EXPECT_EQ(RegistryHost().GetRegistry(rkText), db.GetRegistry(1));
  EXPECT_EQ(RegistryHost().CollectionFolder(), home.File("study"));
}

TEST_F(CollectionObjectTest, ElementOperationsReachTheQueuesAndRegistriesOfTheOpenCollection) {
  OpenNew();
  const std::int32_t n = db.AddElement(1, 1, etItem, 0);
  ASSERT_EQ(n, 2);
  EXPECT_TRUE(db.PriorityQueue()->Contains(n));
  TStoreOperation operation;
  TRegistry& texts = *db.GetRegistry(rkText);
  std::int32_t title = texts.AddText(u"Question");
  texts.AddMemberUser(title, n);
  TItemInfo record{};
  ASSERT_TRUE(db.ReadElementData(n, record));
  record.Title = title;
  ASSERT_TRUE(db.WriteElementData(n, record));
  db.DrillQueue()->AddElement(n, false);
  ASSERT_EQ(texts.GetReferenceCount(title), 1);

  EXPECT_TRUE(db.DeleteElement(n));
  EXPECT_FALSE(db.PriorityQueue()->Contains(n));
  EXPECT_FALSE(db.DrillQueue()->Contains(n));
  EXPECT_EQ(texts.GetReferenceCount(title), 0);
  // While the collection is open the queue's file may hold holes (zeros) where entries left.
  std::string priorityFile = test::ReadBytes(File("info/priority.sub"));
  for (std::size_t at = priorityFile.size(); at >= 4; at -= 4)
    if (priorityFile.compare(at - 4, 4, std::string(4, '\0')) == 0) priorityFile.erase(at - 4, 4);
  EXPECT_EQ(priorityFile, "\x01\0\0\0"s);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(CollectionObjectTest, SecondOpenIsDeniedAndChangesNothing) {
  MakeStudy();
  std::string path = Kno();
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  const TSnapshot before = Snapshot(home.Path());

  // Another process cannot take the lock.
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(Kno().c_str(), O_RDWR);
    _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Nor can a second collection object of this process.
  TDatabase second;
  std::string again = Kno();
  second.OpenCollection(again, true);
  EXPECT_FALSE(second.CollectionOpen());
  EXPECT_EQ(second.KnoHandle(), -1);
  ASSERT_EQ(boxes.Count("MsgDialogErrorLink"), 1);
  EXPECT_EQ(boxes.LastText(), "Access denied!\r\nSystem locked by another Quelvaron: " + Kno());
  EXPECT_EQ(Snapshot(home.Path()), before);
  EXPECT_TRUE(db.CollectionOpen());
  EXPECT_EQ(OpenCollectionPath(), Kno());
}

TEST_F(CollectionObjectTest, FailedOpensLeaveNoLockAndNoCollection) {
  struct TCase {
    const char* name;
    std::function<void(CollectionObjectTest&)> damage;
    std::string message;  // the beginning of the last message
    bool endsProgram = false;  // the open asks the program to end
  };
  const std::vector<TCase> cases = {
      {"missing text registry",
       [](CollectionObjectTest& t) { fs::remove(t.File("registry/text.reg")); },
       "Collection files missing!\r\nFolder="},
      {"missing folder", [](CollectionObjectTest& t) { fs::remove_all(t.File("")); }, "Collection files missing!"},
      {"newer format",
       [](CollectionObjectTest& t) {
         std::string h = test::ReadBytes(t.Kno());
         h[12] = 16;
         test::WriteBytes(t.Kno(), h);
       },
       "To open this collection you need a newer version of Quelvaron!\r\nCollection: ", true},
      {"newer format, read-only",
       [](CollectionObjectTest& t) {
         std::string h = test::ReadBytes(t.Kno());
         h[12] = 16;
         test::WriteBytes(t.Kno(), h);
         ASSERT_EQ(::chmod(t.Kno().c_str(), 0444), 0);
       },
       "To open this collection you need a newer version of Quelvaron!\r\nCollection: ", true},
      {"current header cut short",
       [](CollectionObjectTest& t) { fs::resize_file(t.Kno(), kDataRecordSize - 1); },
       "Wrong size of the DataRecord in the *.kno file\r\nExpected=950\r\nFound=949"},
      {"first day in the future",
       [](CollectionObjectTest& t) {
         std::string h = test::ReadBytes(t.Kno());
         h[4] = 1;                       // one memorized element
         h.replace(19, 2, "\x13\x3F"s);  // first day two days after today
         test::WriteBytes(t.Kno(), h);
       },
       "Cannot open collection!\r\nPath: "},
      {"failure after the header",
       [](CollectionObjectTest& t) { t.services.failTranslation = true; },
       "Cannot open collection files at "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TRecordingDesktop desktop;
    SetAccessMode(amFull);  // a read-only collection's open leaves read access behind
    fs::remove_all(home.File("study"));
    fs::remove(Kno());
    MakeStudy();
    c.damage(*this);
    const TSnapshot before = Snapshot(home.Path());
    std::string path = Kno();
    db.OpenCollection(path, true);
    ExpectClosedAndUnlocked();
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.LastText().rfind(c.message, 0), 0u) << boxes.LastText();
    EXPECT_EQ(db.UpgradeRefused(), c.endsProgram);
    if (std::string(c.name).rfind("newer format", 0) == 0) {
      // The message ends with where to learn more, and that page is opened.
      EXPECT_NE(boxes.LastText().find("\r\nFor more information see https://quelvaron.org\r\nAbort?"), std::string::npos);
      EXPECT_EQ(desktop.addresses, std::vector<std::string>{"https://quelvaron.org/english/which.htm"});
    } else {
      EXPECT_TRUE(desktop.addresses.empty());
    }
    if (std::string(c.name) != "failure after the header") {
      EXPECT_EQ(Snapshot(home.Path()), before);
    }
    services.failTranslation = false;
    boxes.shown.clear();
  }
}

TEST_F(CollectionObjectTest, UnreadableOptionsAreReportedAndTheCollectionStillClosesUnlocked) {
  MakeStudy();
  fs::remove(File("collection.ini"));
  fs::create_directories(File("collection.ini"));  // a folder where the options file goes
  std::string path = Kno();
  db.OpenCollection(path, true);
  EXPECT_TRUE(db.CollectionOpen());
  EXPECT_FALSE(LockIsFree(Kno()));
  db.CloseCollection();
  ExpectClosedAndUnlocked();
  EXPECT_TRUE(fs::is_directory(File("collection.ini")));
}

TEST_F(CollectionObjectTest, ShortOptimizationRecordIsReportedAndCompletedWithInitialValues) {
  MakeStudy();
  const std::string start(100, '\x07');
  test::WriteBytes(File("info/qv8opt.dat"), start);
  std::string path = Kno();
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(boxes.LastText(), "Wrong size of the optimization record\r\nExpected=18876\r\nFound=100");
  TOptimizationRecord initial{};
  CreateOptimizationRecord(initial);
  std::string expected(reinterpret_cast<const char*>(&initial), 18876);
  expected.replace(0, 100, start);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&db.OptimizationRecord()), 18876), expected);
  EXPECT_EQ(std::memcmp(WorkingOptimizationRecord(), &db.OptimizationRecord(), 18876), 0);
}

TEST_F(CollectionObjectTest, CloseWritesBackInOrder) {
  OpenNew();
  services.recordClose = true;
  services.onStep = [&](const std::string& step, TDatabase& d) {
    const std::string onDisk = test::ReadBytes(Kno());
    // The open wrote only the day the outstanding queues were collected into the options.
    const bool optionsWritten = test::ReadBytes(File("collection.ini")).find("[Stats]") != std::string::npos;
    if (step == "statistics") {
      EXPECT_NE(onDisk[511], 7);  // the header is not written yet
      EXPECT_FALSE(optionsWritten);
    } else if (step == "branch") {
      EXPECT_EQ(onDisk[511], 7);  // header, then the options
      EXPECT_TRUE(optionsWritten);
      EXPECT_NE(WorkingOptimizationRecord(), nullptr);
    } else if (step == "timeline") {
      EXPECT_EQ(WorkingOptimizationRecord(), nullptr);  // freed before the timeline
      EXPECT_NE(d.OutstandingQueue(), nullptr);           // queues and registries after it
      EXPECT_NE(d.GetRegistry(1), nullptr);
      EXPECT_FALSE(fs::exists(File("info/Outstanding.sub")));
    }
  };
  db.Header().RepetitionCounter = 7;
  db.OptimizationRecord().OFMatrix[0][0] = 4321;
  db.OutstandingQueue()->AddElement(1, false);  // written only when the queues are saved
  db.CloseCollection();
  EXPECT_EQ(services.notes, (std::vector<std::string>{"statistics", "branch", "timeline"}));
  EXPECT_EQ(test::ReadBytes(File("info/Outstanding.sub")), "\x01\0\0\0"s);
  EXPECT_EQ(test::ReadBytes(File("info/qv8opt.dat")).substr(0, 2), "\xE1\x10"s);  // 4321
  EXPECT_EQ(db.OutstandingQueue(), nullptr);
  EXPECT_EQ(db.GetRegistry(1), nullptr);
  ExpectClosedAndUnlocked();

  // Closing what is not open does nothing.
  services.notes.clear();
  db.CloseCollection();
  EXPECT_TRUE(services.notes.empty());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CollectionObjectTest, ReadOnlyCollectionOpensInReadAccessAndWritesNothing) {
  MakeStudy();
  ASSERT_EQ(::chmod(Kno().c_str(), 0444), 0);
  clock_.now += 3;  // a later day: a new collection would take it as its first day
  const TSnapshot before = Snapshot(home.Path());
  std::string path = Kno();
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(AccessMode(), amRead);
  EXPECT_TRUE(db.RecordFilesReadOnly());
  db.Header().RepetitionCounter = 9;
  db.OutstandingQueue()->AddElement(1, false);
  db.PendingQueue()->AddElement(1, false);
  db.CloseCollection();
  ExpectClosedAndUnlocked();
  EXPECT_EQ(Snapshot(home.Path()), before);
}

TEST_F(CollectionObjectTest, MissingCollectionIsCreatedSilentlyOnlyAtStartUp) {
  std::string path = Kno();
  db.OpenCollection(path, false);  // not at start-up: asked, and No creates nothing
  EXPECT_FALSE(db.CollectionOpen());
  ASSERT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_EQ(boxes.LastText(), "Collection " + Kno() + " does not exist\r\nDo you want to create it?");
  EXPECT_FALSE(fs::exists(Kno()));
  EXPECT_FALSE(fs::exists(File("")));

  boxes.answers = {idYes};
  db.OpenCollection(path, true);
  EXPECT_TRUE(db.CollectionOpen());
  db.CloseCollection();
  // Closed unused, it still passes the check of its essential files: the root carries the
  // collection's name as its title.
  boxes.shown.clear();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(db.GetTitleText(1), u"study");
  db.CloseCollection();

  // In read access nothing is created.
  std::string other = home.File("other.Kno");
  SetAccessMode(amRead);
  db.OpenCollection(other, false);
  EXPECT_FALSE(db.CollectionOpen());
  EXPECT_EQ(boxes.LastText(), "Collection " + other + " does not exist");
  EXPECT_FALSE(fs::exists(other));
}

TEST_F(CollectionObjectTest, PathsOverTwoHundredFiftyCharactersAreRefused) {
  const std::string base = home.File("");
  for (const std::size_t length : {250u, 251u}) {
    SCOPED_TRACE(length);
    std::string path = base + std::string(length - base.size() - 4, 'a') + ".Kno";
    ASSERT_EQ(path.size(), length);
    const std::string given = path;
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    EXPECT_EQ(db.CollectionOpen(), length == 250);
    EXPECT_EQ(fs::exists(given), length == 250);
    if (length == 251) {
      EXPECT_EQ(boxes.LastText(), "Path too long: " + given);
    }
    db.CloseCollection();
  }
}

TEST_F(CollectionObjectTest, GuessingThePathOfACollection) {
  fs::create_directories(ProgramFolder() + "/systems");
  test::WriteBytes(ProgramFolder() + "/systems/Kept.Kno", "");
  test::WriteBytes(home.File("Mixed.KNO"), "");
  struct TCase {
    std::string given;
    bool found;
    std::string result;
  } cases[] = {
      {home.File("Mixed.Kno"), true, home.File("Mixed.KNO")},  // the name's case on disk
      {home.File("Mixed"), true, home.File("Mixed.KNO")},
      {"Kept", true, ProgramFolder() + "/systems/Kept.Kno"},
      {home.File("elsewhere/Kept.Kno"), true, ProgramFolder() + "/systems/Kept.Kno"},
      {home.File("absent"), false, home.File("absent.Kno")},
      {"absent", false, ProgramFolder() + "/systems/absent.Kno"},
      {home.File(""), false, home.File("noname.Kno")},
  };
  for (TCase& c : cases) {
    std::string path = c.given;
    EXPECT_EQ(db.GuessCollectionPath(path), c.found) << c.given;
    EXPECT_EQ(path, c.result) << c.given;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CollectionObjectTest, EmptyPathOpensTheDefaultCollectionInTheSystemsFolder) {
  std::string path;
  db.SetSilentCreate(true);
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(path, ProgramFolder() + "/systems/ABC of Quelvaron 2006.Kno");
  EXPECT_TRUE(fs::is_directory(ProgramFolder() + "/systems/ABC of Quelvaron 2006/info"));
  EXPECT_FALSE(db.SilentCreate());  // only the first open is silent
}

TEST_F(CollectionObjectTest, CreatingNeverReplacesWhatIsInTheWayWithoutConsent) {
  // A file where the collection folder goes: kept when the user says No.
  test::WriteBytes(home.File("study"), "my notes");
  EXPECT_FALSE(db.CreateCollection(Kno()));
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.shown[0].text, "Delete obstructing file:\r\n" + home.File("study"));
  EXPECT_EQ(test::ReadBytes(home.File("study")), "my notes");
  EXPECT_FALSE(fs::exists(Kno()));

  // An existing collection is not replaced while another program has it open, nor
  // without the user's consent.
  fs::remove(home.File("study"));
  MakeStudy();
  const TSnapshot before = Snapshot(home.Path());
  const int fd = ::open(Kno().c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(db.CreateCollection(Kno()));
  EXPECT_EQ(boxes.LastText(), "Access denied!\r\nSystem locked by another Quelvaron: " + Kno());
  ::close(fd);
  EXPECT_FALSE(db.CreateCollection(Kno()));
  EXPECT_EQ(boxes.LastText().rfind("Overwrite learning material?", 0), 0u);
  EXPECT_EQ(Snapshot(home.Path()), before);

  // Consent given: a new header, the collection folder kept.
  boxes.answers = {idYes};
  clock_.now += 1;
  EXPECT_TRUE(db.CreateCollection(Kno()));
  EXPECT_EQ(test::ReadBytes(Kno()).substr(19, 2), "\x12\x3F"s);
  EXPECT_TRUE(fs::exists(File("registry/text.reg")));
}

TEST_F(CollectionObjectTest, FirstDayAndTheFutureOfTheClock) {
  MakeStudy();
  // Without memorized elements the first day follows today.
  clock_.now += 5;
  std::string path = Kno();
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(db.Today(), 1);
  db.CloseCollection();
  EXPECT_EQ(test::ReadBytes(Kno()).substr(19, 2), "\x16\x3F"s);

  // With a memorized element, a first day one day ahead is accepted (today is day 1),
  // two days ahead refused.
  for (const int ahead : {1, 2}) {
    std::string h = test::ReadBytes(Kno());
    h[4] = 1;                                           // one memorized element
    h.replace(13, 6, "\x80\0\0\0\0\0"s);                // item burden 0.5
    h[19] = static_cast<char>(0x16 + ahead);
    test::WriteBytes(Kno(), h);
    boxes.shown.clear();
    db.OpenCollection(path, true);
    EXPECT_EQ(db.CollectionOpen(), ahead == 1) << ::testing::PrintToString(boxes.Texts());
    if (ahead == 2) {
      EXPECT_EQ(boxes.LastText(), "Cannot open collection!\r\nPath: " + Kno() + "\r\nCreated :  " +
                                      FormatDateTime("c", EncodeDate(2024, 3, 22)) + "\r\nToday is: " +
                                      FormatDateTime("c", clock_.now));
    } else {
      EXPECT_EQ(db.Today(), 1);
      EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
    }
    db.CloseCollection();
  }
}

}  // namespace
}  // namespace qv
