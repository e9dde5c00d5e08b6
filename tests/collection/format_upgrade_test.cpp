// Collections of older formats. The fixtures turn a collection made and learned by the
// program into an older one: the 790-byte header and every older file the converters
// read are written byte by byte from the older record layouts. Opening one asks, offers
// the backup, converts, and the collection then opens and learns; refusing, quitting or
// a store that fails part way leaves nothing lost.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/store_journal.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/format_upgrade.h"
#include "collection/repetition_history.h"
#include "foundation/binary_records.h"
#include "foundation/message_boxes.h"
#include "foundation/real48.h"
#include "foundation/shell_hooks.h"
#include "registries/category_registry.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "foundation/queue.h"
#include "foundation/strings.h"
#include "foundation/version.h"
#include "support/file_size_limit.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

struct TQuit {};

// Quitting without saving ends the test's open instead of the process.
class TQuitHooks final : public TShellHooks {
 public:
  [[noreturn]] void QuitWithoutSaving() override {
    ++quits;
    throw TQuit{};
  }
  int quits = 0;
};

// Every file below a folder with its bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = test::ReadBytes(entry.path());
  return files;
}

// Cuts a file of fixed records into records of another layout: `make` builds the old
// record from the current one.
template <typename TMake>
std::string Relayout(const std::string& bytes, std::size_t size, TMake make) {
  std::string out;
  for (std::size_t i = 0; i + size <= bytes.size(); i += size) out += make(bytes.substr(i, size), i / size);
  return out;
}

// Two fonts of 58 bytes: name (a short string of 31), style, colour, size.
const std::string kFonts = ("\x05" "Arial"s + std::string(26, '\0') + "\x01" + "\x00\x00\xFF\x00"s + std::string(21, '\x0C')) +
                           ("\x04" "Mono"s + std::string(28, '\0') + "\x10\x20\x30\x00"s + std::string(21, '\x0A'));

class FormatUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    previousHooks_ = InstallShellHooks(&hooks);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
  }
  void TearDown() override {
    db.CloseCollection();
    InstallShellHooks(previousHooks_);
    InstallClock(previousClock_);
    SetAccessMode(amFull);
  }

  std::string Kno() const { return home.File("study.Kno"); }
  std::string File(const std::string& relative) const { return home.File("study/" + relative); }
  void GoToDay(int day) {
    clock.now = test::kDayOne + (day - 1);
    db.ClearTodayCache();
  }
  bool Open() {
    std::string path = Kno();
    db.OpenCollection(path, true);
    return db.CollectionOpen();
  }

  // A collection learned for a few days: three items, two memorized, one graded again,
  // so that it has a history, a schedule and a workload.
  void MakeStudy() {
    std::string path = Kno();
    db.SetSilentCreate(true);
    db.OpenCollection(path, true);
    db.SetSilentCreate(false);
    ASSERT_TRUE(db.CollectionOpen());
    ASSERT_GT(db.GetRegistry(1)->AddText(u"A title"), 0);
    for (int i = 0; i < 3; ++i) items.push_back(db.AddElement(0, 1, etItem, 0));
    ASSERT_TRUE(db.CommitElement(items[0], 0, false));
    ASSERT_TRUE(db.CommitElement(items[1], 0, false));
    TItemInfo r{};
    db.ReadElementData(items[0], r);
    GoToDay(r.LastRepetition + r.Interval);
    CommitItemGrade(db, items[0], 4);
    db.CloseCollection();
    current = Files(home.File("study"));
    currentHeader = test::ReadBytes(Kno());
    boxes.shown.clear();
  }

  // Turns the collection into one of format 8: every file whose layout changed since is
  // written in its older form, and the current one removed.
  void MakeFormat8() {
    std::string header = currentHeader.substr(0, kOldDataRecordSize);
    header[12] = 8;
    header.replace(13, 6, std::string(6, '\0'));  // no item burden: the upgrade sets 0.1
    test::WriteBytes(Kno(), header);

    const auto write = [this](const std::string& name, const std::string& bytes) { test::WriteBytes(File(name), bytes); };
    const auto remove = [this](const std::string& name) { fs::remove(File(name)); };
    const std::string elinfo = current.at("info/elinfo.dat");
    write("info/iteminfo.dat", Relayout(elinfo, 47, [](const std::string& r, std::size_t) {
            std::string old = r.substr(0, 39);
            old[37] = 3;  // a postpone count the upgrade resets
            return old;
          }));
    // One record short: the last element gets comment member 0.
    write("info/optional.dat", Relayout(elinfo.substr(0, elinfo.size() - 47), 47, [](const std::string& r, std::size_t i) {
            std::string extra(24, '\xEE');
            char comment[4];
            StoreLE<std::int32_t>(comment, static_cast<std::int32_t>(100 + i));
            return extra.replace(0, 4, comment, 4);
          }));
    write("info/hierarch.dat", Relayout(current.at("info/contents.dat"), 37, [](const std::string& r, std::size_t) {
            return r.substr(0, 29) + "\xCD\xCD\xCD\xCD"s;
          }));
    write("info/burden.dat", Relayout(current.at("info/workload.dat"), 8, [](const std::string& r, std::size_t) {
            return r.substr(0, 2) + r.substr(4, 4);
          }));
    write("info/reps.dat", Relayout(current.at("info/RepetitionHist.dat"), 25, [](const std::string& r, std::size_t) {
            return r.substr(0, 17);
          }));
    // Member records as the oldest registry files had them.
    for (const char* name : {"text", "template"}) {
      const std::string mem = current.at("registry/"s + name + ".mem");
      write("registry/"s + name + ".iti", Relayout(mem, 30, [](const std::string& r, std::size_t) {
              return r.substr(0, 5) + '\0' + r.substr(10, 4) + r.substr(18, 4) + r.substr(22, 4);
            }));
      remove("registry/"s + name + ".mem");
    }
    // The collection's fonts in their old file, beside a font registry without members.
    write("info/fonts.dat", kFonts);
    write("registry/font.iti", "");
    write("registry/font.reg", "");
    for (const char* name : {"info/elinfo.dat", "info/contents.dat", "info/workload.dat", "info/RepetitionHist.dat",
                             "info/repetitions.dat"})
      remove(name);
    old = Files(home.File("study"));
    oldHeader = test::ReadBytes(Kno());
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock;
  TQuitHooks hooks;
  TDatabase db;
  std::vector<std::int32_t> items;
  std::map<std::string, std::string> current, old;
  std::string currentHeader, oldHeader;

 private:
  TClock* previousClock_ = nullptr;
  TShellHooks* previousHooks_ = nullptr;
};

TEST_F(FormatUpgradeTest, RefusingOrQuittingLeavesEveryFileAsItWas) {
  MakeStudy();
  MakeFormat8();
  struct TCase {
    const char* name;
    std::deque<int> answers;
    std::deque<char> choices;
  };
  for (const TCase& c : std::vector<TCase>{{"No to the question", {idNo}, {}},
                                           {"Quit at the backup offer", {idYes}, {'Q'}}}) {
    SCOPED_TRACE(c.name);
    boxes.answers = c.answers;
    boxes.choices = c.choices;
    hooks.quits = 0;
    EXPECT_FALSE(Open());
    // The open fails and says why; ending the program is the program's own decision.
    EXPECT_TRUE(db.UpgradeRefused());
    EXPECT_EQ(hooks.quits, 0);
    EXPECT_EQ(Files(home.File("study")), old);
    EXPECT_EQ(test::ReadBytes(Kno()), oldHeader);
    EXPECT_FALSE(fs::exists(home.File("study-OldFormat.Kno")));
  }
  EXPECT_EQ(boxes.Texts("MsgDialogYesNo").at(0),
            "Old collection format detected!\r\nCollection: " + home.File("study") + "\r\nCurrent Quelvaron: " +
                GetVersionNumber() + " (" + GetReleaseDate() + ")" +
                "\r\nUpgrading from Quelvaron 8 to Quelvaron 2006\r\n"
                "The upgrade operation is irreversible!\r\nDo you want to continue?");
}

TEST_F(FormatUpgradeTest, UpgradedCollectionHasItsFilesBackedUpConvertedAndLearns) {
  MakeStudy();
  MakeFormat8();
  boxes.answers = {idYes};
  boxes.choices = {'B'};
  ASSERT_TRUE(Open()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_TRUE(db.OldFormat());
  EXPECT_FALSE(db.UpgradeRefused());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&db.Header().ItemBurden), 6), "\x7D\xCD\xCC\xCC\xCC\x4C"s);

  // The backup is the older collection as it was.
  EXPECT_EQ(Files(home.File("study-OldFormat")), old);
  EXPECT_EQ(test::ReadBytes(home.File("study-OldFormat.Kno")), oldHeader);

  // Every file converted, the older ones gone.
  const std::map<std::string, std::string> now = Files(home.File("study"));
  for (const char* gone : {"info/iteminfo.dat", "info/optional.dat", "info/hierarch.dat", "info/burden.dat",
                           "info/reps.dat", "info/RepHist.dat", "registry/text.iti", "registry/text.inf",
                           "registry/font.iti", "registry/font.inf", "info/fonts.dat", "registry/template.iti"})
    EXPECT_EQ(now.count(gone), 0u) << gone;
  const std::string elinfo = current.at("info/elinfo.dat");
  const std::size_t elements = elinfo.size() / 47;
  std::string expected;
  for (std::size_t i = 0; i < elements; ++i) {
    std::string r = elinfo.substr(i * 47, 47);
    r[37] = 0;
    char comment[4] = {};
    if (i + 1 < elements) StoreLE<std::int32_t>(comment, static_cast<std::int32_t>(100 + i));
    r.replace(39, 4, comment, 4);
    r.replace(43, 4, std::string(4, '\0'));
    expected += r;
  }
  EXPECT_EQ(now.at("info/elinfo.dat").substr(0, expected.size()), expected);
  EXPECT_EQ(now.at("info/contents.dat").substr(0, current.at("info/contents.dat").size()),
            current.at("info/contents.dat"));
  EXPECT_EQ(now.at("info/workload.dat"), Relayout(current.at("info/workload.dat"), 8, [](const std::string& r, std::size_t) {
              return r.substr(0, 2) + "\0\0"s + r.substr(4, 4);
            }));
  EXPECT_EQ(now.at("info/RepetitionHist.dat"),
            Relayout(current.at("info/RepetitionHist.dat"), 25,
                     [](const std::string& r, std::size_t) { return r.substr(0, 17) + std::string(8, '\0'); }));
  EXPECT_EQ(now.at("temp/OldRepHist.dat"),
            Relayout(current.at("info/RepetitionHist.dat"), 25,
                     [](const std::string& r, std::size_t) { return r.substr(0, 17) + std::string(3, '\0'); }));
  EXPECT_EQ(now.at("registry/text.mem").substr(0, current.at("registry/text.mem").size()),
            current.at("registry/text.mem"));
  EXPECT_EQ(now.at("registry/template.mem"), current.at("registry/template.mem"));
  EXPECT_EQ(now.at("registry/font.dat"), kFonts.substr(0, 58) + "\x01" + kFonts.substr(58) + "\x01");
  EXPECT_EQ(now.at("info/repetitions.dat"), current.at("info/repetitions.dat"));
  EXPECT_FALSE(CollectionOptions().autoSort);
  EXPECT_FALSE(CollectionOptions().autoPostpone);

  // It learns: the graded item's history grows by the new repetition.
  TItemInfo r{};
  db.ReadElementData(items[0], r);
  TElementHistory before;
  {
    THistoryScope scope(db);
    ReadElementHistory(db, items[0], before);
  }
  GoToDay(r.LastRepetition + r.Interval);
  CommitItemGrade(db, items[0], 5);
  TElementHistory after;
  {
    THistoryScope scope(db);
    ReadElementHistory(db, items[0], after);
  }
  EXPECT_EQ(after.size(), before.size() + 1);
  db.CloseCollection();

  // Written back in the current format, it opens without a question.
  EXPECT_EQ(fs::file_size(Kno()), kDataRecordSize);
  EXPECT_EQ(test::ReadBytes(Kno())[12], 15);
  boxes.shown.clear();
  ASSERT_TRUE(Open());
  EXPECT_FALSE(db.OldFormat());
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 0);
}

TEST_F(FormatUpgradeTest, AStoreThatFailsPartWayLosesNothing) {
  MakeStudy();
  MakeFormat8();
  const std::size_t records = current.at("info/RepetitionHist.dat").size() / 25;
  ASSERT_GT(records, 1u);
  boxes.answers = {idYes};
  boxes.choices = {'C'};
  {
    // Room for the history in its 20-byte form, not in its 25-byte form.
    test::TFileSizeLimit limit(20 * records + 5);
    EXPECT_FALSE(Open());
  }
  bool reported = false;
  for (const std::string& t : boxes.Texts()) reported = reported || t.rfind("Cannot upgrade collection", 0) == 0;
  EXPECT_TRUE(reported) << ::testing::PrintToString(boxes.Texts());
  // The header is the older one still; the history is whole in its intermediate form.
  EXPECT_EQ(test::ReadBytes(Kno()), oldHeader);
  std::map<std::string, std::string> now = Files(home.File("study"));
  EXPECT_EQ(now.count("info/reps.dat"), 0u);
  EXPECT_EQ(now.at("info/RepHist.dat"), Relayout(old.at("info/reps.dat"), 17, [](const std::string& r, std::size_t) {
              return r + std::string(3, '\0');
            }));
  EXPECT_EQ(now.count("info/RepetitionHist.dat"), 0u);
  now.erase("info/RepHist.dat");
  now.erase("temp/OldRepHist.dat");
  std::map<std::string, std::string> rest = old;
  rest.erase("info/reps.dat");
  EXPECT_EQ(now, rest);

  // The next open finishes the upgrade.
  boxes.answers = {idYes};
  boxes.choices = {'C'};
  ASSERT_TRUE(Open()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(test::ReadBytes(File("info/RepetitionHist.dat")),
            Relayout(current.at("info/RepetitionHist.dat"), 25,
                     [](const std::string& r, std::size_t) { return r.substr(0, 17) + std::string(8, '\0'); }));
}

TEST_F(FormatUpgradeTest, ReadOnlyOlderCollectionIsRefusedUnchanged) {
  MakeStudy();
  MakeFormat8();
  fs::permissions(Kno(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(Open());
  EXPECT_EQ(boxes.LastText(), "Old system structure detected\r\nUpgrade is impossible due to ReadOnly status");
  EXPECT_EQ(Files(home.File("study")), old);
}

TEST_F(FormatUpgradeTest, TitlesAndAppendNodesOfTheOldestCollectionsMoveIntoTheirRegistries) {
  MakeStudy();
  // Titles kept in a registry of their own, as the oldest collections did.
  ASSERT_TRUE(Open());
  std::int32_t lines = 0, other = 0;
  {
    TTextRegistry titles(rkText, nullptr, "title");
    lines = titles.AddText(u"Line one.\r\nLine two.\r\nLine three");
    other = titles.AddText(u"Other");
  }
  const std::int32_t elements = db.GetElementCount();
  for (std::int32_t n = 1; n <= elements; ++n) {
    TStoreOperation operation;
    TItemInfo r{};
    db.ReadElementData(n, r);
    r.Title = n == items[0] ? lines : n == items[2] ? 9999 : other;
    db.WriteElementData(n, r);
  }
  db.CloseCollection();
  ASSERT_TRUE(fs::exists(File("registry/title.reg")));
  // One category whose branch is the first item's: name, item template, root, hook.
  std::string node(93, '\0');
  StoreShortString(node.data(), 80, "Old category");
  StoreLE<std::int32_t>(node.data() + 81, 0);
  StoreLE<std::int32_t>(node.data() + 85, items[0]);
  StoreLE<std::int32_t>(node.data() + 89, items[0]);
  test::WriteBytes(File("info/appnodes.dat"), node);

  ASSERT_TRUE(Open()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_FALSE(fs::exists(File("registry/title.reg")));
  EXPECT_FALSE(fs::exists(File("registry/title.mem")));
  EXPECT_FALSE(fs::exists(File("info/appnodes.dat")));
  TRegistry* texts = db.GetRegistry(rkText);
  TItemInfo r{};
  db.ReadElementData(items[0], r);
  std::int32_t member = r.Title;
  EXPECT_EQ(texts->GetMemberText(member), u"Line one. Line two. Line three");
  db.ReadElementData(items[1], r);
  member = r.Title;
  EXPECT_EQ(texts->GetMemberText(member), u"Other");
  db.ReadElementData(items[2], r);
  EXPECT_EQ(r.Title, 0);  // beyond both registries

  auto* categories = static_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
  std::int32_t found = 0;
  ASSERT_TRUE(categories->FindMember("Old category", found));
  TCategoryRecord record{};
  categories->ReadCategory(found, record);
  EXPECT_EQ(record.Root, items[0]);
  EXPECT_EQ(record.Hook, items[0]);
  TQueue users;
  categories->GetNoOfUser(found, users, false);
  ASSERT_EQ(users.Count(), 1);  // the branch of a leaf is the leaf
  EXPECT_EQ(users.GetElement(1), items[0]);
}

TEST(OlderFilesTest, SupersededGenerationsAndPoolEntries) {
  test::TTempHome home;
  const std::string c = home.File("c");
  fs::create_directories(c + "/info");
  fs::create_directories(c + "/registry");
  for (const char* f : {"info/contents.dat", "info/hierarch.dat", "info/elinfo.dat", "info/iteminfo.dat",
                        "registry/a.inf", "registry/a.iti", "registry/b.mem"})
    test::WriteBytes(c + "/" + f, "x");
  DeleteSupersededFiles(c, 8);
  EXPECT_FALSE(fs::exists(c + "/info/contents.dat"));
  EXPECT_TRUE(fs::exists(c + "/info/hierarch.dat"));
  EXPECT_FALSE(fs::exists(c + "/info/elinfo.dat"));
  EXPECT_FALSE(fs::exists(c + "/registry/a.inf"));
  EXPECT_TRUE(fs::exists(c + "/registry/a.iti"));
  EXPECT_TRUE(fs::exists(c + "/registry/b.mem"));  // no .inf left beside it
  test::WriteBytes(c + "/info/contents.dat", "x");
  test::WriteBytes(c + "/registry/a.inf", "x");
  DeleteSupersededFiles(c, 12);
  EXPECT_TRUE(fs::exists(c + "/info/contents.dat"));
  EXPECT_FALSE(fs::exists(c + "/info/hierarch.dat"));
  EXPECT_FALSE(fs::exists(c + "/registry/a.iti"));
  EXPECT_FALSE(fs::exists(c + "/registry/a.inf"));  // format 10 and later: .mem is current

  const std::string pool = "\x01" "twelve bytes" "\0\x05\0\0\0\x01" "\x7F"s;
  EXPECT_EQ(PoolEntryLength(pool, 0), 0);
  EXPECT_EQ(PoolEntryLength(pool, 2), 18);
  EXPECT_EQ(PoolEntryLength(std::string(300, 'a'), 1), 255);
  EXPECT_EQ(PoolEntryLength("abc", 2), 2);
  EXPECT_EQ(PoolEntryLength("abc", 4), 0);  // at the end: nothing to count
  test::TRecordingBoxes boxes;
  EXPECT_EQ(PoolEntryLength("abc", 9), 0);
  EXPECT_EQ(boxes.LastText(), "Cannot get text length");
}

}  // namespace
}  // namespace qv
