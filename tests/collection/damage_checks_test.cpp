// Damaged collections at their open: every kind of damage is said once, in one question
// that offers the repair; the collection opens for reading only and not one byte of it
// changes until the user agrees. An element that cannot be read is reported once per
// open, not once per element.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/damage_checks.h"
#include "collection/database.h"
#include "collection/history_text.h"
#include "collection/history_validation.h"
#include "collection/learning_queues.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/damage_reports.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "platform/contained_files.h"
#include "collection/repetition_history.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_records.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  void SetApplicationTitle(TDatabase&, const std::string& title, const std::string&) override { titles.push_back(title); }
  void RepairAgreed(TDatabase&) override { ++repairsAgreed; }
  void TurnedReadOnly(TDatabase&) override { ++turnedReadOnly; }
  std::vector<std::string> titles;
  int repairsAgreed = 0;
  int turnedReadOnly = 0;
};

// Every file of the collection and the folder beside it: name, then the bytes (or where a
// symlink points).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    const std::string name = fs::relative(p, folder).string();
    if (fs::is_symlink(fs::symlink_status(p)))
      files[name] = "-> " + fs::read_symlink(p).string();
    else if (fs::is_regular_file(p))
      files[name] = test::ReadBytes(p.string());
    else
      files[name] = "<folder>";
  }
  return files;
}

// Fails for every file written or removed since `before` was taken; the journal of the
// stores may go, as at every close with nothing under way.
void ExpectNothingWrittenSince(const std::map<std::string, std::string>& before, const fs::path& folder,
                               const std::string& when) {
  const auto now = Snapshot(folder);
  for (const auto& [name, content] : now)
    if (!before.count(name) || before.at(name) != content) ADD_FAILURE() << "written after " << when << ": " << name;
  for (const auto& [name, content] : before)
    if (!now.count(name) && name != "study/info/undo.jnl") ADD_FAILURE() << "removed after " << when << ": " << name;
}

class DamageChecksTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    InstallRandomSource(&random_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    Settings().level = 0;
    SetLearningMode(lmOutstanding);
    db.InstallServices(&services);
    fs::create_directories(home.File("library"));
    // A collection with items learned over a few days: a repetition history, titles in
    // the text registry, options written at the close.
    db.SetSilentCreate(true);
    ASSERT_TRUE(Open());
    db.GetRegistry(1)->AddText(u"A title");
    for (int i = 0; i < 6; ++i) {
      const std::int32_t n = db.AddElement(0, 1, etItem, 0);
      const std::int32_t question =
          db.GetRegistry(1)->AddText(u"Question " + std::u16string(1, static_cast<char16_t>(u'a' + i)));
      ASSERT_TRUE(db.CommitElement(n, 0, false));
      // Its question as a text component, in the component file.
      TComponentData data(db);
      data.LoadElement(n);
      ASSERT_TRUE(data.NewComponent(1, ctText));
      data.SetTextMember(1, question, false);
      data.SetModified();
      data.Save(n);
    }
    for (int day = 2; day <= 6; ++day) {
      clock_.now = test::kDayOne + (day - 1);
      db.ClearTodayCache();
      db.CollectTodaysOutstanding(true);
      for (std::int32_t n = 2; n <= db.GetElementCount(); ++n) CommitItemGrade(db, n, 4);
    }
    db.CloseCollection();
    pristine = Snapshot(Library());
    boxes.shown.clear();
  }
  void TearDown() override {
    db.CloseCollection();
    InstallClock(previousClock_);
    InstallRandomSource(nullptr);
    SetAccessMode(amFull);
    SetLearningMode(lmNotLearning);
  }

  // Looking around the collection as its windows do: each of the 7 elements' record, node
  // and title, and with `components` its components too.
  void LookAtEveryElement(bool components) {
    for (std::int32_t n = 1; n <= 7; ++n) {
      TItemInfo record{};
      db.ReadElementData(n, record);
      TContentsNode node{};
      db.ReadNode(n, node);
      db.GetTitleText(n);
      if (components) {
        TComponentData data(db);
        data.LoadElement(n);
      }
    }
  }

  // Looking around twice, as a user going through the windows does: every element (with its
  // components), the text registry's members, every element's repetition history and the
  // whole tree.
  void LookAroundTheWholeCollection() {
    for (int round = 0; round < 2; ++round) {
      LookAtEveryElement(true);
      TRegistry& texts = *db.GetRegistry(rkText);
      for (std::int32_t m = 1; m <= texts.GetMemberCount(); ++m) {
        std::int32_t member = m;
        texts.GetMemberText(member);
      }
      {
        THistoryScope history(db);
        for (std::int32_t n = 1; n <= 7; ++n) {
          TElementHistory read;
          std::int32_t head = 0;
          ReadCheckedElementHistory(db, n, read, head);
        }
      }
      TQueue branch;
      db.CollectBranch(1, branch);
    }
  }

  bool Open() {
    std::string path = home.File("library/study.Kno");
    db.OpenCollection(path, false);
    return db.CollectionOpen();
  }
  std::string File(const std::string& relative) const { return home.File("library/study/" + relative); }
  std::string Kno() const { return home.File("library/study.Kno"); }
  fs::path Library() const { return home.File("library"); }
  void Restore() {
    fs::remove_all(Library());
    for (const auto& [name, bytes] : pristine) {
      const std::string path = (Library() / name).string();
      if (bytes == "<folder>")
        fs::create_directories(path);
      else
        test::WriteBytes(path, bytes);
    }
  }
  // The first half of a file's records.
  template <typename T>
  void KeepHalf(const std::string& path) {
    const std::string bytes = test::ReadBytes(path);
    test::WriteBytes(path, bytes.substr(0, bytes.size() / sizeof(T) / 2 * sizeof(T)));
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock_;
  test::TZeroRandom random_;
  TClock* previousClock_ = nullptr;
  TServices services;
  TDatabase db;
  std::map<std::string, std::string> pristine;
};

TEST_F(DamageChecksTest, DamageIsSaidOnceAndNothingIsWrittenUntilTheUserAgrees) {
  struct TCase {
    const char* name;
    std::function<void(DamageChecksTest&)> damage;
    std::string found;  // a part of the message that names what was found
  };
  std::mt19937 random(46);
  std::string noise(950, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  noise[12] = 7;     // a version an older collection could have
  noise[23] = '\xC8';  // a forgetting index of 200%
  const std::vector<TCase> cases = {
      {"half the tree", [](DamageChecksTest& t) { t.KeepHalf<TContentsNode>(t.File("info/contents.dat")); },
       "info/contents.dat holds 3 tree nodes for 7 element records"},
      {"element records cut to 100 bytes", [](DamageChecksTest& t) { fs::resize_file(t.File("info/elinfo.dat"), 100); },
       "info/elinfo.dat: 100 bytes are not a whole number of element records"},
      {"empty header", [](DamageChecksTest& t) { test::WriteBytes(t.Kno(), ""); }, "study.Kno is empty"},
      {"random header", [&noise](DamageChecksTest& t) { test::WriteBytes(t.Kno(), noise); },
       "the header holds values no collection has"},
      {"header of version 0", [](DamageChecksTest& t) {
         std::string header = test::ReadBytes(t.Kno());
         header[12] = 0;
         test::WriteBytes(t.Kno(), header);
       },
       "the header is of no known format (version 0)"},
      {"header counting 0x7FFFFFFF elements", [](DamageChecksTest& t) {
         std::string header = test::ReadBytes(t.Kno());
         header.replace(0, 4, "\xFF\xFF\xFF\x7F");
         test::WriteBytes(t.Kno(), header);
       },
       "the header counts 2147483647 elements; info/elinfo.dat holds 7 element records"},
      {"registry folder leading out", [](DamageChecksTest& t) {
         fs::copy(t.File("registry"), t.home.File("outregistry"), fs::copy_options::recursive);
         fs::remove_all(t.File("registry"));
         fs::create_directory_symlink(t.home.File("outregistry"), t.File("registry"));
       },
       "registry/text.mem leads outside the collection folder"},
      {"info folder leading out", [](DamageChecksTest& t) {
         fs::copy(t.File("info"), t.home.File("outinfo"), fs::copy_options::recursive);
         fs::remove_all(t.File("info"));
         fs::create_directory_symlink(t.home.File("outinfo"), t.File("info"));
       },
       "info/elinfo.dat leads outside the collection folder"},
      {"options not text", [&noise](DamageChecksTest& t) { test::WriteBytes(t.File("collection.ini"), noise); },
       "collection.ini is not a text file"},
      {"half the text members", [](DamageChecksTest& t) { t.KeepHalf<TRegistryMember>(t.File("registry/text.mem")); },
       "registry/text.mem holds "},
      {"text members cut inside a member", [](DamageChecksTest& t) { fs::resize_file(t.File("registry/text.mem"), 100); },
       "registry/text.mem: 100 bytes are not a whole number of members"},
      {"half the repetition history", [](DamageChecksTest& t) { t.KeepHalf<TRepetitionRecord>(t.File("info/RepetitionHist.dat")); },
       "info/RepetitionHist.dat ends at repetition record "},
      {"history cut inside a record", [](DamageChecksTest& t) { fs::resize_file(t.File("info/RepetitionHist.dat"), 260); },
       "info/RepetitionHist.dat: 260 bytes are not a whole number of repetition records"},
      {"history leading out", [](DamageChecksTest& t) {
         test::WriteBytes(t.home.File("outside.dat"), "not the program's");
         fs::remove(t.File("info/RepetitionHist.dat"));
         fs::create_symlink(t.home.File("outside.dat"), t.File("info/RepetitionHist.dat"));
       },
       "info/RepetitionHist.dat leads outside the collection folder"},
      {"queue leading nowhere outside", [](DamageChecksTest& t) {
         fs::remove(t.File("info/intact.dat"));
         fs::create_symlink(t.home.File("made-outside.dat"), t.File("info/intact.dat"));
       },
       "info/intact.dat leads outside the collection folder"},
      {"folder leading out", [](DamageChecksTest& t) {
         fs::create_directories(t.home.File("elsewhere"));
         fs::create_directory_symlink(t.home.File("elsewhere"), t.File("evil"));
       },
       "evil leads outside the collection folder"},
      {"store folder leading out", [](DamageChecksTest& t) {
         fs::create_directories(t.home.File("outstats"));
         test::WriteBytes(t.home.File("outstats/total.dat"), std::string(4, '\0'));
         fs::remove_all(t.File("stats"));
         fs::create_directory_symlink(t.home.File("outstats"), t.File("stats"));
       },
       "stats/total.dat leads outside the collection folder"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restore();
    c.damage(*this);
    const auto damaged = Snapshot(Library());
    boxes.shown.clear();
    boxes.answers = {idNo};
    ASSERT_TRUE(Open());
    ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
    EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNo");
    const std::string& text = boxes.shown[0].text;
    EXPECT_EQ(text.find("The collection is damaged: " + home.File("library/study")), 0u) << text;
    EXPECT_NE(text.find(c.found), std::string::npos) << text;
    EXPECT_NE(text.find("Do you want to repair it now? A copy of the collection is made first."), std::string::npos);
    EXPECT_FALSE(RepairAsked(db));
    EXPECT_EQ(AccessMode(), amRead);
    // Looking around the damaged collection writes nothing either.
    for (std::int32_t n = 1; n <= 7; ++n) {
      TItemInfo record{};
      db.ReadElementData(n, record);
      db.GetTitleText(n);
    }
    db.CloseCollection();
    EXPECT_LE(boxes.shown.size(), 2u);  // at most one more: an element that could not be read
    EXPECT_TRUE(Snapshot(Library()) == damaged) << "the damaged collection was written";

    // Yes: the open asks for the repair, still without writing anything.
    boxes.shown.clear();
    boxes.answers = {idYes};
    ASSERT_TRUE(Open());
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(RepairAsked(db));
    db.CloseCollection();
    {
      const auto now = Snapshot(Library());
      for (const auto& [name, bytes] : now)
        if (!damaged.count(name) || damaged.at(name) != bytes) ADD_FAILURE() << "written: " << name;
      for (const auto& [name, bytes] : damaged)
        if (!now.count(name)) ADD_FAILURE() << "removed: " << name;
    }
    // Nothing outside either.
    if (fs::exists(home.File("outside.dat"))) {
      EXPECT_EQ(test::ReadBytes(home.File("outside.dat")), "not the program's");
    }
    EXPECT_FALSE(fs::exists(home.File("made-outside.dat"))) << "a file was made through a link out";
    if (fs::exists(home.File("elsewhere"))) {
      EXPECT_TRUE(fs::is_empty(home.File("elsewhere")));
    }
  }

  // The sound collection opens without a word, in full access.
  Restore();
  boxes.shown.clear();
  ASSERT_TRUE(Open());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_TRUE(DamageFound(db).empty());
  EXPECT_EQ(AccessMode(), amFull);
}

// Each store file of a collection made by the program, damaged in each of four ways: cut
// to half its size, its first 64 bytes overwritten with random ones, filled with zeros at
// the same size, emptied. The open (or the first read of what the open does not read)
// says so once, in one question that names the file and offers the repair, and nothing
// changes before the answer nor after a No. (A header cut short is refused instead.)
TEST_F(DamageChecksTest, EachStoreFileDamagedInEachWayIsSaidOnceBeforeAnythingIsWritten) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"", "study.Kno"},  // the header, beside the folder
      {"info/elinfo.dat", "info/elinfo.dat"},
      {"info/contents.dat", "info/contents.dat"},
      {"registry/text.mem", "registry/text.mem"},
      {"collection.ini", "collection.ini"},
      {"info/RepetitionHist.dat", "info/RepetitionHist.dat"},
  };
  std::mt19937 random(63);
  std::string noise(64, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> damages = {
      {"half", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
      {"64 random bytes", [&noise](const std::string& b) { return noise + b.substr(std::min(b.size(), noise.size())); }},
      {"zero-filled", [](const std::string& b) { return std::string(b.size(), '\0'); }},
      {"empty", [](const std::string&) { return std::string(); }},
  };
  for (const auto& [relative, named] : files) {
    for (const auto& [how, damage] : damages) {
      SCOPED_TRACE(named + ", " + how);
      Restore();
      const std::string path = relative.empty() ? Kno() : File(relative);
      test::WriteBytes(path, damage(test::ReadBytes(path)));
      const auto damaged = Snapshot(Library());
      bool unchangedAtQuestion = true;
      boxes.onQuestion = [&] { unchangedAtQuestion = unchangedAtQuestion && Snapshot(Library()) == damaged; };
      boxes.shown.clear();
      boxes.answers = {idNo};
      if (relative.empty() && how == "half") {
        // A current header of another size is not read at all: the open is refused with
        // its size, and nothing is written.
        EXPECT_FALSE(Open());
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Wrong size of the DataRecord in the *.kno file\r\n"
                                                          "Expected=950\r\nFound=475"});
        EXPECT_TRUE(Snapshot(Library()) == damaged) << "written at a refused open";
        continue;
      }
      ASSERT_TRUE(Open());
      // Looking around the collection meets what the open did not read.
      LookAtEveryElement(false);
      db.CloseCollection();
      boxes.onQuestion = nullptr;
      ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
      EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNo");
      const std::string& text = boxes.shown[0].text;
      EXPECT_NE(text.find(named), std::string::npos) << text;
      EXPECT_NE(text.find("Do you want to repair it now? A copy of the collection is made first."), std::string::npos)
          << text;
      EXPECT_TRUE(unchangedAtQuestion) << "written before the answer";
      EXPECT_TRUE(Snapshot(Library()) == damaged) << "written after the answer No";
    }
  }
}

// Each part of the store check finds the damage of its own files, and no other part
// finds it; a registry's member file is checked alone by its name.
TEST_F(DamageChecksTest, EachPartOfTheStoreCheckFindsItsOwnFilesDamage) {
  struct TCase {
    unsigned part;
    std::function<void(DamageChecksTest&)> damage;
    std::string found;
  };
  const std::vector<TCase> cases = {
      {scRecordFiles, [](DamageChecksTest& t) { t.KeepHalf<TContentsNode>(t.File("info/contents.dat")); },
       "info/contents.dat holds 3 tree nodes"},
      {scHistory, [](DamageChecksTest& t) { t.KeepHalf<TRepetitionRecord>(t.File("info/RepetitionHist.dat")); },
       "info/RepetitionHist.dat ends at repetition record "},
      {scRegistries, [](DamageChecksTest& t) { fs::resize_file(t.File("registry/text.mem"), 100); },
       "registry/text.mem: 100 bytes are not a whole number of members"},
      {scOptions, [](DamageChecksTest& t) { test::WriteBytes(t.File("collection.ini"), std::string("a\0b", 3)); },
       "collection.ini is not a text file"},
      {scLinksOut, [](DamageChecksTest& t) {
         fs::remove(t.File("info/intact.dat"));
         fs::create_symlink(t.home.File("made-outside.dat"), t.File("info/intact.dat"));
       },
       "info/intact.dat leads outside the collection folder"},
  };
  const auto finds = [&](const std::string& text) {
    bool found = false;
    for (const std::string& line : DamageFound(db)) found = found || line.find(text) != std::string::npos;
    ClearDamage(db);
    return found;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.found);
    Restore();
    c.damage(*this);
    boxes.answers = {idNo};
    ASSERT_TRUE(Open());
    ClearDamage(db);
    FindStoreDamage(db, false, c.part);
    EXPECT_TRUE(finds(c.found));
    FindStoreDamage(db, false, scAllStores & ~c.part);
    EXPECT_FALSE(finds(c.found));
    if (c.part == scRegistries) {
      FindRegistryDamage(db, "text.mem");
      EXPECT_TRUE(finds(c.found));
      FindRegistryDamage(db, "category.mem");
      EXPECT_FALSE(finds(c.found));
    }
    db.CloseCollection();
  }
}

TEST_F(DamageChecksTest, ElementsThatCannotBeReadAreReportedOncePerOpen) {
  Restore();
  fs::resize_file(File("info/elinfo.dat"), 100);  // two records and a part of a third
  boxes.answers = {idNo};
  ASSERT_TRUE(Open());
  boxes.shown.clear();
  for (std::int32_t n = 3; n <= 40; ++n) {
    TItemInfo record{};
    EXPECT_FALSE(db.ReadElementData(n, record));
    EXPECT_EQ(record.Status, esDeleted);
  }
  // The open said the damage: the records it costs are not said again.
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
  db.CloseCollection();
  // A record that cannot be read where the open found nothing (the file cut while the
  // collection is open) is said once per open.
  Restore();
  ASSERT_TRUE(Open());
  fs::resize_file(File("info/elinfo.dat"), 100);
  boxes.shown.clear();
  for (std::int32_t n = 3; n <= 5; ++n) {
    TItemInfo record{};
    EXPECT_FALSE(db.ReadElementData(n, record));
  }
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("Cannot read data for element #3\r\nRecords accessible=2"), std::string::npos)
      << boxes.shown[0].text;
  db.CloseCollection();
}

TEST_F(DamageChecksTest, AStoreThatLeadsOutOfTheCollectionIsNeverWritten) {
  // The history file made a symlink to a file outside while the collection is open: the
  // grades go on, and the outside file stays as it was.
  Restore();
  ASSERT_TRUE(Open());
  const std::string outside = home.File("outside.dat");
  test::WriteBytes(outside, "not the program's");
  fs::remove(File("info/RepetitionHist.dat"));
  fs::create_symlink(outside, File("info/RepetitionHist.dat"));
  clock_.now = test::kDayOne + 30;
  db.ClearTodayCache();
  db.CollectTodaysOutstanding(true);
  CommitItemGrade(db, 2, 5);
  db.CloseCollection();
  EXPECT_EQ(test::ReadBytes(outside), "not the program's");
  EXPECT_FALSE(boxes.shown.empty());  // the refused write was reported
}

TEST_F(DamageChecksTest, AJournalNamingFilesOutsideIsRefusedAndKept) {
  // The journal of a killed operation names files in "plain", which then became a
  // symlink to a folder outside: undoing it would make pwned.txt there and delete
  // victim.txt.
  Restore();
  const std::string base = home.File("library/study");
  const std::string somewhere = home.File("somewhere");
  fs::create_directories(somewhere);
  test::WriteBytes(somewhere + "/victim.txt", "keep me");
  fs::create_directories(base + "/plain");
  const std::string journal = File("info/undo.jnl");
  ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
  std::string full;
  {
    TStoreOperation operation;
    const std::string made = base + "/plain/pwned.txt";
    const int fd = ::open(made.c_str(), O_RDWR | O_CREAT, 0666);
    EXPECT_TRUE(StoreWriteAt(made, fd, "x", 1, 0));
    ::close(fd);
    EXPECT_TRUE(JournalBeforeReplace(base + "/plain/victim.txt"));
    full = test::ReadBytes(journal);
  }
  UnbindStoreJournal();
  fs::remove_all(base + "/plain");
  fs::create_directory_symlink(somewhere, base + "/plain");
  test::WriteBytes(journal, full);
  const auto before = Snapshot(Library());

  boxes.answers = {idNo};
  ASSERT_TRUE(Open());
  ASSERT_GE(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogError");
  EXPECT_NE(boxes.shown[0].text.find("The journal names a file outside the collection: " + base + "/plain/"),
            std::string::npos)
      << boxes.shown[0].text;
  EXPECT_EQ(AccessMode(), amRead);  // the stores the journal would mend are not written
  db.CloseCollection();
  EXPECT_EQ(test::ReadBytes(journal), full);
  EXPECT_TRUE(Snapshot(Library()) == before);
  EXPECT_EQ(test::ReadBytes(somewhere + "/victim.txt"), "keep me");
  EXPECT_FALSE(fs::exists(somewhere + "/pwned.txt"));
}

// A collection opened for reading only, because its files cannot be written or because the
// user declined the repair of its damage, says so in the title; one that can be written
// does not. Nothing of it is written meanwhile.
// A collection part of which this user may not write (the header file, a store file, a
// folder of stores, or the whole folder made read-only) opens for reading only, says which
// file or folder in one message, shows it in the title and writes nothing.
TEST_F(DamageChecksTest, AReadOnlyCollectionSaysSoInTheTitle) {
  const auto endsReadOnly = [](const std::string& title) {
    const std::string note = " (read-only)";
    return title.size() > note.size() && title.compare(title.size() - note.size(), note.size(), note) == 0;
  };
  const auto unwritable = [](const std::string& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  };
  const auto writableAgain = [this] {
    fs::permissions(Library(), fs::perms::owner_write, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(Library()))
      if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  };
  struct TCase {
    const char* name;
    std::function<void(DamageChecksTest&)> make;
    bool readOnly;
    std::string said;  // "file <path>" or "folder <path>" the message names; "" for none
  };
  const std::vector<TCase> cases = {
      {"sound", [](DamageChecksTest&) {}, false, ""},
      {"header not writable", [&](DamageChecksTest& t) { unwritable(t.Kno()); }, true, "file " + Kno()},
      {"element records not writable", [&](DamageChecksTest& t) { unwritable(t.File("info/elinfo.dat")); }, true,
       "file " + File("info/elinfo.dat")},
      {"registry folder not writable", [&](DamageChecksTest& t) { unwritable(t.File("registry")); }, true,
       "folder " + File("registry")},
      {"options file not writable", [&](DamageChecksTest& t) { unwritable(t.File("collection.ini")); }, true,
       "file " + File("collection.ini")},
      {"the whole collection folder not writable",
       [&](DamageChecksTest& t) {
         for (const auto& entry : fs::recursive_directory_iterator(t.File("")))
           if (!entry.is_symlink()) unwritable(entry.path().string());
         unwritable(t.File(""));
       },
       true, "folder " + home.File("library/study")},
      {"damage declined", [](DamageChecksTest& t) { test::WriteBytes(t.File("collection.ini"), ""); }, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restore();
    c.make(*this);
    const auto before = Snapshot(Library());
    services.titles.clear();
    boxes.shown.clear();
    boxes.answers = {idNo};
    ASSERT_TRUE(Open());
    EXPECT_EQ(AccessMode() == amRead, c.readOnly);
    ASSERT_FALSE(services.titles.empty());
    EXPECT_EQ(endsReadOnly(services.titles.back()), c.readOnly) << services.titles.back();
    if (!c.said.empty()) {
      ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
      EXPECT_EQ(boxes.shown[0].text, "The collection " + home.File("library/study") + " opens for reading only: its " +
                                         c.said + " may not be written");
    }
    // Looking around changes nothing and says nothing more.
    LookAtEveryElement(true);
    if (!c.said.empty()) {
      EXPECT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
    }
    db.CloseCollection();
    if (c.readOnly) {
      EXPECT_TRUE(Snapshot(Library()) == before) << "a read-only collection was written";
    }
    writableAgain();
  }
}

// A journal entry is matched against the collection's own file names exactly: one naming
// another letter case of the header's extension, or of a file that is there, would make a
// second file beside it; one naming a file the collection does not have (that held bytes
// when the journal first changed it, and is not there) would make it of the journal's
// bytes alone. It is refused, the journal kept, and the refusal said.
TEST_F(DamageChecksTest, AJournalNamingAnotherLetterCaseIsRefusedAndKept) {
  const std::string base = home.File("library/study");
  const std::string journal = File("info/undo.jnl");
  for (const std::string name : {".kno", ".KNO", "/info/ELINFO.DAT", "/info/new.dat"}) {
    SCOPED_TRACE(name);
    Restore();
    // The entry is made while a file of that name is there, then the file goes: the
    // journal names a file the collection does not have.
    const std::string named = base + name;
    test::WriteBytes(named, "old bytes");
    ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
    std::string full;
    {
      TStoreOperation operation;
      const int fd = ::open(named.c_str(), O_RDWR);
      EXPECT_TRUE(StoreWriteAt(named, fd, "new", 3, 0));
      ::close(fd);
      full = test::ReadBytes(journal);
    }
    UnbindStoreJournal();
    fs::remove(named);
    test::WriteBytes(journal, full);
    const auto before = Snapshot(Library());

    boxes.shown.clear();
    boxes.answers = {idNo};
    ASSERT_TRUE(Open());
    ASSERT_GE(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("The journal names a file the collection does not have: " + named),
              std::string::npos)
        << boxes.shown[0].text;
    EXPECT_EQ(AccessMode(), amRead);
    db.CloseCollection();
    EXPECT_FALSE(fs::exists(named));
    EXPECT_EQ(test::ReadBytes(journal), full);
    EXPECT_TRUE(Snapshot(Library()) == before);
  }

  // A committed change of a file that is not there, empty or missing when the journal first
  // wrote to it: the name of a file an operation makes reaches the disk with its commit,
  // so the collection does not have that file. The replay would make it of the journal's
  // bytes alone: it is refused and said like the others. A change not committed (undone)
  // may name a file the operation made and a power loss took: the replay puts it back empty.
  for (const bool committed : {true, false}) {
    SCOPED_TRACE(committed ? "committed" : "not committed");
    Restore();
    const std::string made = File("info/new.dat");
    ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
    {
      TStoreOperation operation;
      const int fd = OpenCollectionFile(made, O_RDWR | O_CREAT, 0666);
      ASSERT_GE(fd, 0);
      EXPECT_TRUE(StoreWriteAt(made, fd, "new", 3, 0));
      ::close(fd);
      // Not committed: the journal as a power loss inside the operation leaves it.
      if (!committed) test::WriteBytes(home.File("journal.copy"), test::ReadBytes(journal));
    }
    if (committed) test::WriteBytes(home.File("journal.copy"), test::ReadBytes(journal));
    UnbindStoreJournal();
    fs::remove(made);
    fs::copy_file(home.File("journal.copy"), journal, fs::copy_options::overwrite_existing);
    const auto before = Snapshot(Library());
    boxes.shown.clear();
    boxes.answers = {idNo};
    ASSERT_TRUE(Open());
    if (committed) {
      ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
      EXPECT_NE(boxes.shown[0].text.find("The journal names a file the collection does not have: " + made),
                std::string::npos)
          << boxes.shown[0].text;
      EXPECT_EQ(AccessMode(), amRead);
      db.CloseCollection();
      EXPECT_FALSE(fs::exists(made)) << "made of the journal's bytes";
      EXPECT_TRUE(Snapshot(Library()) == before);
    } else {
      EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
      EXPECT_EQ(test::ReadBytes(made), "");
      db.CloseCollection();
    }
  }
}

// One fault, one message: a registry store that goes while the collection is open is said
// once by a command, however many of the command's accesses meet it, and once again by
// the next command.
TEST_F(DamageChecksTest, AStoreThatCannotBeReachedIsSaidOncePerCommand) {
  struct TCase {
    const char* name;
    const char* file;  // named in the message
    std::function<void(DamageChecksTest&)> take;
  };
  const std::vector<TCase> cases = {
      {"text members removed", "text.mem", [](DamageChecksTest& t) { fs::remove(t.File("registry/text.mem")); }},
      {"registry folder removed", "text.mem", [](DamageChecksTest& t) { fs::remove_all(t.File("registry")); }},
      {"text members made a folder", "text.mem",
       [](DamageChecksTest& t) {
         fs::remove(t.File("registry/text.mem"));
         fs::create_directory(t.File("registry/text.mem"));
       }},
      {"component file removed", "compon.dat", [](DamageChecksTest& t) { fs::remove(t.File("info/compon.dat")); }},
      {"component file made a folder", "compon.dat",
       [](DamageChecksTest& t) {
         fs::remove(t.File("info/compon.dat"));
         fs::create_directory(t.File("info/compon.dat"));
       }},
      {"component file leading out of the collection", "compon.dat",
       [](DamageChecksTest& t) {
         fs::rename(t.File("info/compon.dat"), t.home.File("compon.dat"));
         fs::create_symlink(t.home.File("compon.dat"), t.File("info/compon.dat"));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restore();
    ASSERT_TRUE(Open());
    c.take(*this);
    for (int command = 1; command <= 2; ++command) {
      SCOPED_TRACE("command " + std::to_string(command));
      boxes.shown.clear();
      // A command that reads every title and every element's components, and one that adds
      // an item, titles it and gives it a component.
      if (command == 1) {
        for (std::int32_t n = 1; n <= 7; ++n) {
          db.GetTitleText(n);
          TComponentData data(db);
          data.LoadElement(n);
        }
      } else {
        const std::int32_t n = db.AddElement(0, 1, etItem, 0);
        db.SetTitleText(n, u"A new title");
        db.GetTitleText(n);
        TComponentData data(db);
        data.LoadElement(n);
        ASSERT_TRUE(data.NewComponent(1, ctText));
        data.SetModified();
        data.Save(n);
        // What could not be stored stays to be stored.
        EXPECT_EQ(data.IsModified(), std::string(c.file) == "compon.dat");
        for (std::int32_t m = 1; m <= n; ++m) {
          TComponentData other(db);
          other.LoadElement(m);
        }
      }
      ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
      EXPECT_NE(boxes.shown[0].text.find(c.file), std::string::npos) << boxes.shown[0].text;
      EndOfCommand();
    }
    boxes.shown.clear();
    db.CloseCollection();
    EXPECT_LE(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
    EndOfCommand();
  }
}

// Damage that comes after the open (a record in the middle of its file, or a text of the
// pool, overwritten with random bytes while the collection is open) is found at the first
// read of the record or text: said once, in the question that names the file and what is
// wrong and offers the repair, with nothing written before the answer nor after a No; the
// collection is read-only from then on. Yes asks for the repair. The text is not shown.
TEST_F(DamageChecksTest, ARecordDamagedDeepInItsFileIsSaidAtItsFirstRead) {
  // The bytes of the record of element (or member) 4, from where the damage begins.
  struct TRecordBytes {
    std::size_t from;
    std::size_t to;
  };
  auto fixedSize = [](std::size_t size) {
    return [size](const DamageChecksTest&) { return TRecordBytes{3 * size, 4 * size}; };
  };
  // A component record: its marker, its length and its payload, or its payload only.
  auto componentRecord = [](std::size_t skip) {
    return [skip](const DamageChecksTest& t) {
      TItemInfo owner{};
      std::memcpy(&owner, test::ReadBytes(t.File("info/elinfo.dat")).data() + 3 * sizeof owner, sizeof owner);
      const auto at = static_cast<std::size_t>(owner.ComponentPosition);
      return TRecordBytes{at + skip, at + 4 + owner.ComponentLength};
    };
  };
  struct TCase {
    const char* name;
    const char* file;
    std::function<TRecordBytes(const DamageChecksTest&)> record;
    std::string found;
  };
  const std::vector<TCase> cases = {
      {"element record", "info/elinfo.dat", fixedSize(sizeof(TItemInfo)),
       "info/elinfo.dat: element record #4 holds values no element has"},
      {"member record", "registry/text.mem", fixedSize(sizeof(TRegistryMember)),
       "registry/text.mem: member #4 holds values no member has"},
      {"component record", "info/compon.dat", componentRecord(0),
       "info/compon.dat: the component record of element #4 holds values no component record has"},
      {"component record's payload", "info/compon.dat", componentRecord(4),
       "info/compon.dat: the component record of element #4 holds values no component record has"},
      {"text of the pool", "registry/text.reg",
       [](const DamageChecksTest& t) {
         TRegistryMember member{};
         std::memcpy(&member, test::ReadBytes(t.File("registry/text.mem")).data() + 3 * sizeof member, sizeof member);
         const auto at = static_cast<std::size_t>(member.TextPos - 1);
         return TRecordBytes{at, at + static_cast<std::size_t>(member.TextLen - kRegEntryOverhead)};
       },
       "registry/text.reg: the text of member #4 is damaged"},
  };
  std::mt19937 random(4);
  for (const TCase& c : cases) {
    for (const int answer : {idNo, idYes}) {
      SCOPED_TRACE(std::string(c.name) + (answer == idYes ? ", Yes" : ", No"));
      Restore();
      boxes.shown.clear();
      boxes.answers = {answer};
      services.repairsAgreed = services.turnedReadOnly = 0;
      ASSERT_TRUE(Open());
      EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
      const std::string path = File(c.file);
      std::string bytes = test::ReadBytes(path);
      const TRecordBytes record = c.record(*this);
      ASSERT_LT(record.from, record.to);
      ASSERT_LE(record.to, bytes.size());
      // Random bytes, the first one out of every range.
      for (std::size_t i = record.from; i < record.to; ++i) bytes[i] = static_cast<char>(random() & 0xFF);
      bytes[record.from] = '\xEE';
      test::WriteBytes(path, bytes);
      // What the open wrote (files it makes) is there; from here on nothing changes.
      const auto opened = Snapshot(Library());
      bool unchangedAtQuestion = true;
      boxes.onQuestion = [&] { unchangedAtQuestion = unchangedAtQuestion && Snapshot(Library()) == opened; };
      // Looking around: every element, its record, node, title and components, and the
      // text registry's members as its window lists them.
      for (int round = 0; round < 2; ++round) {
        LookAtEveryElement(true);
        TRegistry& texts = *db.GetRegistry(rkText);
        for (std::int32_t m = 1; m <= texts.GetMemberCount(); ++m) {
          std::int32_t member = m;
          texts.GetMemberText(member);
        }
      }
      ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
      EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNo");
      const std::string& text = boxes.shown[0].text;
      EXPECT_NE(text.find(c.found), std::string::npos) << text;
      EXPECT_NE(text.find("Do you want to repair it now? A copy of the collection is made first."), std::string::npos)
          << text;
      if (std::string(c.file) == "registry/text.reg") {
        // The damaged text is not shown as the member's text.
        std::int32_t member = 4;
        EXPECT_EQ(db.GetRegistry(rkText)->GetMemberText(member), u"");
      }
      EXPECT_EQ(RepairAsked(db), answer == idYes);
      EXPECT_EQ(AccessMode(), amRead);
      // The program is told once: to repair after the command, or that its windows are to
      // stop offering what would write.
      EXPECT_EQ(services.repairsAgreed, answer == idYes ? 1 : 0);
      EXPECT_EQ(services.turnedReadOnly, answer == idNo ? 1 : 0);
      db.CloseCollection();
      boxes.onQuestion = nullptr;
      EXPECT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
      EXPECT_TRUE(unchangedAtQuestion) << "written before the answer";
      ExpectNothingWrittenSince(opened, Library(), "the answer");
    }
  }
}

// A repetition the history import adds to an item's chain rewrites the chain in place:
// its first record may then point back at a later one. The next open finds no damage.
TEST_F(DamageChecksTest, AHistoryTheImportAddedToOpensUndamaged) {
  ASSERT_TRUE(Open());
  std::string text = "Repetition history backup\r\nCollection=" + db.CollectionPath() +
                     "\r\nDate=x\r\n\r\nItem #2: a later repetition\r\n"
                     "Rep=6 Date={D} Int=4 Grade=4 Laps=0 ElNo=2 AFactor=2.5 UFactor=0 FI=0\r\n";
  const std::string date = FormatDateTime("dd.mm.yy", db.DayToDate(10));
  text.replace(text.find("{D}"), 3, date);
  test::WriteBytes(home.File("backup.txt"), text);
  THistoryImportCounts counts;
  {
    test::TRecordingDesktop desktop;
    TStoreOperation operation;  // as the menu command runs it
    EXPECT_TRUE(ImportRepetitionHistory(db, home.File("backup.txt"), counts));
  }
  EXPECT_EQ(counts.imported, 1);
  db.CloseCollection();
  boxes.shown.clear();
  ASSERT_TRUE(Open());
  EXPECT_TRUE(DamageFound(db).empty()) << ::testing::PrintToString(DamageFound(db));
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(AccessMode(), amFull);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// 64 random bytes written over each store file at its start, in its middle and at its end:
// the open, or the first read of what the open does not read, says so once, in the one
// question that names the file and offers the repair; nothing is written from the question
// on, nor after the answer No. Looking around reads every element's record, node, title,
// components and repetition history, the text registry's members and the whole tree.
TEST_F(DamageChecksTest, SixtyFourRandomBytesAnywhereInAStoreFileAreSaidOnce) {
  const std::vector<std::string> files = {"", "info/elinfo.dat", "info/contents.dat", "registry/text.mem",
                                          "info/RepetitionHist.dat"};
  enum TPlace { kStart, kMiddle, kEnd };
  std::mt19937 random(78);
  for (const std::string& relative : files) {
    for (const TPlace place : {kStart, kMiddle, kEnd}) {
      const std::string named = relative.empty() ? "study.Kno" : relative;
      SCOPED_TRACE(named + (place == kStart ? ", start" : place == kMiddle ? ", middle" : ", end"));
      Restore();
      const std::string path = relative.empty() ? Kno() : File(relative);
      std::string bytes = test::ReadBytes(path);
      ASSERT_GE(bytes.size(), 64u);
      const std::size_t at = place == kStart ? 0 : place == kMiddle ? bytes.size() / 2 - 32 : bytes.size() - 64;
      for (std::size_t i = at; i < at + 64; ++i) bytes[i] = static_cast<char>(random() & 0xFF);
      test::WriteBytes(path, bytes);
      boxes.shown.clear();
      boxes.answers = {idNo};
      services.repairsAgreed = services.turnedReadOnly = 0;
      std::map<std::string, std::string> atQuestion;
      boxes.onQuestion = [&] { atQuestion = Snapshot(Library()); };
      ASSERT_TRUE(Open());
      LookAroundTheWholeCollection();
      db.CloseCollection();
      boxes.onQuestion = nullptr;
      ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
      EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNo");
      const std::string& text = boxes.shown[0].text;
      EXPECT_NE(text.find(named), std::string::npos) << text;
      EXPECT_NE(text.find("Do you want to repair it now? A copy of the collection is made first."), std::string::npos)
          << text;
      EXPECT_FALSE(RepairAsked(db));
      ExpectNothingWrittenSince(atQuestion, Library(), "the question");
    }
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Random bytes at several places in the middle of every file of the collection. A file
// whose bytes the open or a reader can tell from its own gives exactly one question, before
// anything is written (the open finds it) and nothing is written after the answer No; a
// file whose bytes any values may hold (see the reasons below) gives no message at all.
// Looking around reads every element's record, node, title, components and repetition
// history, the text registry's members and the whole tree.
TEST_F(DamageChecksTest, RandomBytesInTheMiddleOfEveryStoreFileAreSaidBeforeAnythingIsWritten) {
  // The files every byte of which the open checks: each cell gives the one question. In
  // the others a cell may hold values a reader takes as they are (a text, a count, bytes
  // kept unused, a list the program collects again): then nothing is said; or the open or a
  // reader finds it: then it is the one question. The schedule gives each element the day
  // its record does, and the workload counts them on their days (this collection's days
  // have no bytes the workload keeps unused in the middle of its file: the 16 bytes of a
  // cell always reach a count).
  const std::set<std::string> checkedWhole = {
      "study/info/elinfo.dat",   "study/info/contents.dat", "study/info/RepetitionHist.dat", "study/registry/text.mem",
      "study/registry/text.reg", "study/registry/template.mem", "study/registry/template.reg",
      "study/info/repetitions.dat", "study/info/workload.dat"};
  std::mt19937 random(91);
  std::map<std::string, std::string> outcomes;
  for (const auto& [name, content] : pristine) {
    if (content == "<folder>" || content.size() < 8) continue;
    for (const int quarter : {1, 2, 3}) {
      const std::string cell = name + " at " + std::to_string(quarter) + "/4";
      SCOPED_TRACE(cell);
      Restore();
      const fs::path path = Library() / name;
      std::string bytes = test::ReadBytes(path.string());
      const std::size_t length = std::min<std::size_t>(16, bytes.size() / 4);
      const std::size_t at = bytes.size() * quarter / 4 - length / 2;
      for (std::size_t i = at; i < at + length; ++i) bytes[i] = static_cast<char>(random() & 0xFF);
      test::WriteBytes(path.string(), bytes);
      const auto damaged = Snapshot(Library());
      boxes.shown.clear();
      boxes.answers = {idNo};
      std::map<std::string, std::string> atQuestion;
      bool asked = false;
      boxes.onQuestion = [&] {
        if (!asked) atQuestion = Snapshot(Library());
        asked = true;
      };
      Open();
      if (db.CollectionOpen()) {
        LookAroundTheWholeCollection();
      }
      db.CloseCollection();
      boxes.onQuestion = nullptr;
      std::string outcome = boxes.shown.empty() ? "nothing said" : boxes.shown.size() == 1 && asked ? "one question" : "";
      if (outcome.empty()) outcome = "said: " + ::testing::PrintToString(boxes.Texts());
      outcomes[cell] = outcome;
      if (checkedWhole.count(name) == 0 && boxes.shown.empty()) continue;
      if (boxes.shown.size() != 1u || !asked) {
        ADD_FAILURE() << ::testing::PrintToString(boxes.Texts());
        continue;
      }
      EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNo");
      EXPECT_NE(boxes.shown[0].text.find(name.substr(name.find('/') + 1)), std::string::npos) << boxes.shown[0].text;
      EXPECT_TRUE(atQuestion == damaged) << "written before the question";
      ExpectNothingWrittenSince(atQuestion, Library(), "the question");
    }
  }
  for (const auto& [cell, outcome] : outcomes) std::printf("%s: %s\n", cell.c_str(), outcome.c_str());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Random bytes in the learning data of a memorized item's record (element 4), field by
// field. A field the open can tell from the rest of the collection gives exactly one
// question, before anything is written, and nothing is written after the answer No: the
// status, repetitions, lapses and A-Factor against the header's distributions of the
// memorized elements, the interval and the last repetition day against the schedule and
// the workload, every field against its range. The others (the ordinal, the U-Factor of
// an item repeated more than once unless it is 0, the postpones, a forgetting index up to
// 100%) may hold any value: then nothing is said, neither at the open nor at the item's
// next grade, which reads and writes them all.
TEST_F(DamageChecksTest, RandomBytesInAnElementsLearningDataAreSaidBeforeAnythingIsWritten) {
  struct TField {
    const char* name;
    std::size_t offset;
    std::size_t width;
    bool told;  // every value is one the open tells from the rest of the collection
  };
  const std::vector<TField> fields = {
      {"status", offsetof(TItemInfo, Status), 1, true},
      {"repetitions", offsetof(TItemInfo, Repetitions), 1, true},
      {"lapses", offsetof(TItemInfo, Lapses), 1, true},
      {"interval", offsetof(TItemInfo, Interval), 2, true},
      {"last repetition day", offsetof(TItemInfo, LastRepetition), 2, true},
      {"A-Factor", offsetof(TItemInfo, AFactor), 2, true},
      {"every learning field", offsetof(TItemInfo, Repetitions), 16, true},
      {"ordinal", offsetof(TItemInfo, Ordinal), 6, false},
      {"U-Factor", offsetof(TItemInfo, UFactor), 2, false},
      {"postpones", offsetof(TItemInfo, Postpones), 1, false},
      {"forgetting index", offsetof(TItemInfo, ForgettingIndex), 1, false},
  };
  std::mt19937 random(2024);
  for (const TField& field : fields) {
    for (int draw = 1; draw <= 4; ++draw) {
      SCOPED_TRACE(std::string(field.name) + ", draw " + std::to_string(draw));
      Restore();
      std::string bytes = test::ReadBytes(File("info/elinfo.dat"));
      TItemInfo before{};
      std::memcpy(&before, bytes.data() + 3 * sizeof before, sizeof before);
      ASSERT_EQ(before.Status, esMemorized);
      std::string noise(field.width, '\0');
      do {
        for (char& c : noise) c = static_cast<char>(random() & 0xFF);
      } while (noise == bytes.substr(3 * sizeof before + field.offset, field.width));
      bytes.replace(3 * sizeof before + field.offset, field.width, noise);
      test::WriteBytes(File("info/elinfo.dat"), bytes);
      const auto damaged = Snapshot(Library());
      boxes.shown.clear();
      boxes.answers = {idNo};
      std::map<std::string, std::string> atQuestion;
      bool asked = false;
      boxes.onQuestion = [&] {
        if (!asked) atQuestion = Snapshot(Library());
        asked = true;
      };
      ASSERT_TRUE(Open());
      LookAroundTheWholeCollection();
      // The item's next grade, on a day every item is due.
      clock_.now = test::kDayOne + 200;
      db.ClearTodayCache();
      db.CollectTodaysOutstanding(true);
      if (!asked) CommitItemGrade(db, 4, 4);
      db.CloseCollection();
      clock_.now = test::kDayOne + 5;
      boxes.onQuestion = nullptr;
      if (!field.told && boxes.shown.empty()) continue;
      ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
      ASSERT_TRUE(asked) << boxes.shown[0].text;
      EXPECT_NE(boxes.shown[0].text.find("info/elinfo.dat"), std::string::npos) << boxes.shown[0].text;
      EXPECT_TRUE(atQuestion == damaged) << "written before the question";
      ExpectNothingWrittenSince(atQuestion, Library(), "the question");
    }
  }
}

}  // namespace
}  // namespace qv
