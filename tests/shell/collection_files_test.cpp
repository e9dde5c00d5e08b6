// The File menu's operations on whole collections: what reaches the disk and the recent
// list after new, copy, backup, merge, move, rename and delete; the questions asked
// first; the targets refused; and a copy that fails part way.
#include "shell/collection_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <map>

#include "collection/collection_days.h"
#include "collection/commits.h"
#include "collection/history_text.h"
#include "exchange/element_clipboard.h"
#include "registries/member_files.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "shell/known_collections.h"
#include "shell/window_layouts.h"
#include "shell_fixture.h"
#include "support/fixed_sources.h"
#include "support/file_size_limit.h"
#include "support/recording_desktop.h"
#include "support/scripted_chooser.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

using test::TScriptedChooser;

// Every file under the folder with its bytes, for comparing a tree before and after.
std::map<std::string, std::string> Snapshot(const std::string& base) {
  std::map<std::string, std::string> files;
  files[".Kno"] = test::ReadBytes(base + ".Kno");
  for (const auto& e : fs::recursive_directory_iterator(base))
    if (e.is_regular_file()) files[fs::relative(e.path(), base).string()] = test::ReadBytes(e.path().string());
  return files;
}
// The names of the files (an open and a close rewrite some of them).
Strings Names(const std::map<std::string, std::string>& snapshot) {
  Strings names;
  for (const auto& [name, bytes] : snapshot) names.push_back(name);
  return names;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  test::WriteBytes(path, bytes);
}

class CollectionFilesTest : public test::ShellTestBase {
 protected:
  void SetUp() override {
    ShellTestBase::SetUp();
    shell.Create();
    SetStoredList({});
  }
  // Opens the collection (made first when missing) and gives it an item with a title.
  void Open(const std::string& name) {
    std::string base = home.File(name);
    if (!fs::exists(base + ".Kno")) base = MakeCollection(name);
    std::string path = base + ".Kno";
    shell.SwitchCollection(path, true);
    ASSERT_TRUE(db().CollectionOpen()) << boxes.LastText();
  }
  TDatabase& db() { return shell.Database(); }
  std::string OpenBase() { return db().CollectionOpen() ? db().CollectionPath() : ""; }
  // An item under the root with its title and a question text component.
  std::int32_t AddItem(const std::u16string& title, const std::u16string& question) {
    const std::int32_t n = db().AddElement(0, 1, etItem, 0);
    db().SetTitleText(n, title);
    TComponentData& data = db().ComponentData();
    TDisposeOnExit dispose(data);
    data.SetElementNumber(n);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, db().GetRegistry(rkText)->AddText(question), true);
    data.Save(n);
    return n;
  }
  TScriptedChooser chooser;
  TCollectionFiles files{shell};
};

TEST_F(CollectionFilesTest, NewCollectionIsMadeOpenedAndNamedWhileTheOldOneGoesToTheRecentList) {
  Open("Old");
  chooser.files = {home.File("New")};  // typed without its extension
  files.NewCollection();
  EXPECT_EQ(chooser.requests.at(0).kind, fkCollection);
  EXPECT_FALSE(chooser.requests.at(0).mustExist);
  EXPECT_EQ(OpenBase(), home.File("New"));
  EXPECT_TRUE(fs::is_regular_file(home.File("New.Kno")));
  EXPECT_TRUE(fs::is_directory(home.File("New/info")));
  EXPECT_EQ(db().GetTitleText(1), u"New");
  EXPECT_EQ(ReadPickList(), (Strings{home.File("New"), home.File("Old")}));
}

TEST_F(CollectionFilesTest, CopyBackupAndDeleteLeaveTheFilesAndTheRecentListAsTheySay) {
  Open("Source");
  AddItem(u"Capital of France", u"Paris");
  const std::int32_t total = db().Header().Total;
  fs::create_directories(home.File("Source/temp"));
  WriteFile(home.File("Source/temp/scratch.txt"), "scratch");

  // Copy: the source is reopened and heads the recent list, the copy follows it and holds
  // the item.
  chooser.files = {home.File("Copy.Kno")};
  files.MoveCopyCollection(false, false);
  EXPECT_EQ(OpenBase(), home.File("Source"));
  EXPECT_TRUE(fs::is_regular_file(home.File("Copy.Kno")));
  EXPECT_TRUE(fs::is_regular_file(home.File("Copy/temp/scratch.txt")));
  EXPECT_EQ(ReadPickList(), (Strings{home.File("Source"), home.File("Copy")}));
  {
    TDatabase copy;
    std::string path = home.File("Copy.Kno");
    copy.OpenCollection(path, true);
    ASSERT_TRUE(copy.CollectionOpen());
    EXPECT_EQ(copy.Header().Total, total);
    copy.CloseCollection();
  }

  // Quick backup: dated, in "backup" beside the collection's folder, scratch folders left out.
  boxes.choices = {'B'};
  files.QuickBackup();
  EXPECT_EQ(OpenBase(), home.File("Source"));
  const Strings list = ReadPickList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], home.File("Source"));
  EXPECT_EQ(list[2], home.File("Copy"));
  const std::string backup = list[1];
  EXPECT_EQ(ParentDirectory(backup), home.File("backup"));
  EXPECT_EQ(FileNameWithoutExtension(backup).rfind("Source (", 0), 0u) << backup;
  EXPECT_TRUE(fs::is_regular_file(backup + ".Kno"));
  EXPECT_TRUE(fs::is_directory(backup + "/info"));
  EXPECT_FALSE(fs::exists(backup + "/temp")) << "the scratch folder was copied";
  EXPECT_EQ(CollectionOptions().pathBackup, ParentDirectory(backup));

  // Delete of the open collection: two questions, then the files go and the most recent
  // other collection opens.
  boxes.answers = {idYes, idNo};
  files.DeleteOpenCollection();
  EXPECT_TRUE(fs::exists(home.File("Source.Kno"))) << "deleted without the second Yes";
  EXPECT_EQ(OpenBase(), home.File("Source"));
  boxes.answers = {idYes, idYes};
  files.DeleteOpenCollection();
  EXPECT_FALSE(fs::exists(home.File("Source.Kno")));
  EXPECT_FALSE(fs::exists(home.File("Source")));
  EXPECT_EQ(OpenBase(), backup);
  for (const auto& entry : ReadPickList()) EXPECT_NE(entry, home.File("Source"));
}

TEST_F(CollectionFilesTest, TargetsThatWouldDestroyOrNestCollectionsAreRefusedBeforeAnythingCloses) {
  Open("Home");
  MakeCollection("Other");
  fs::create_directories(home.File("Nest"));
  MakeCollection("Nest/Inner");
  test::WriteBytes(home.File("plainfile"), "x");
  const auto before = Snapshot(home.File("Home"));
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      {home.File("Home.Kno"), "Cannot use current collection"},
      {home.File("Home/sub/Inside.Kno"), "inside its own folder"},
      {home.File("Other/Inside.Kno"), "inside the folder of another collection"},
      {home.File("Nest.Kno"), "holds other collections"},
      {home.File("plainfile/Below.Kno"), "Cannot write to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    boxes.shown.clear();
    chooser.files = {c.target};
    boxes.answers = {idYes, idYes};  // agreement to overwrite, where asked
    files.MoveCopyCollection(false, false);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_NE(boxes.LastText().find(c.message), std::string::npos) << boxes.LastText();
    EXPECT_EQ(OpenBase(), home.File("Home"));
  }
  EXPECT_EQ(Snapshot(home.File("Home")), before);
  EXPECT_TRUE(fs::exists(home.File("Nest/Inner.Kno")));
  EXPECT_TRUE(fs::is_regular_file(home.File("plainfile")));

  // An existing collection as the target: both questions must be answered Yes.
  chooser.files = {home.File("Other.Kno")};
  boxes.answers = {idYes, idNo};
  files.MoveCopyCollection(false, false);
  EXPECT_EQ(ReadPickList(), Strings{home.File("Home")}) << "copied over a collection without the second Yes";
  // Renaming and merging are refused into the collection's own folder as well.
  chooser.files = {home.File("Home/Renamed.Kno")};
  files.RenameCollection();
  EXPECT_NE(boxes.LastText().find("inside its own folder"), std::string::npos) << boxes.LastText();
  chooser.files = {home.File("Home.Kno")};
  files.TransferElements(0, 1);
  EXPECT_NE(boxes.LastText().find("Transfer source is the same as the destination"), std::string::npos);
  EXPECT_EQ(OpenBase(), home.File("Home"));
}

TEST_F(CollectionFilesTest, CopyThatFailsPartWayLeavesTheSourceWholeAndNoHalfCopy) {
  Open("Big");
  // A file larger than the writes allowed below: the tree copy fails on it.
  const std::string big(256 * 1024, 'x');
  WriteFile(home.File("Big/elements/big.bin"), big);
  shell.CloseCurrentCollection();
  const auto before = Snapshot(home.File("Big"));
  std::string path = home.File("Big.Kno");
  shell.SwitchCollection(path, true);
  ASSERT_TRUE(db().CollectionOpen());
  chooser.files = {home.File("Half.Kno")};
  {
    test::TFileSizeLimit limit(64 * 1024);
    files.MoveCopyCollection(false, false);
  }
  EXPECT_FALSE(fs::exists(home.File("Half.Kno")));
  EXPECT_FALSE(fs::exists(home.File("Half")));
  EXPECT_EQ(OpenBase(), home.File("Big"));
  EXPECT_EQ(ReadPickList(), Strings{home.File("Big")});
  shell.CloseCurrentCollection();
  EXPECT_EQ(Names(Snapshot(home.File("Big"))), Names(before));
  EXPECT_EQ(test::ReadBytes(home.File("Big/elements/big.bin")), big);

  // A move that fails the same way keeps the source too.
  shell.SwitchCollection(path, true);
  chooser.files = {home.File("Moved.Kno")};
  {
    test::TFileSizeLimit limit(64 * 1024);
    files.MoveCopyCollection(false, true);
  }
  EXPECT_EQ(OpenBase(), home.File("Big"));
  shell.CloseCurrentCollection();
  EXPECT_EQ(Names(Snapshot(home.File("Big"))), Names(before));
  EXPECT_EQ(test::ReadBytes(home.File("Big/elements/big.bin")), big);
  EXPECT_FALSE(fs::exists(home.File("Moved.Kno")));
}

TEST_F(CollectionFilesTest, MergeCarriesTheTreeTitlesTextsMediaLearningDataAndHistoryIntoTheDestination) {
  Open("Target");
  shell.CloseCurrentCollection();
  Open("Merged");
  const std::int32_t topic = db().AddElement(0, 1, etTopic, 0);
  db().SetTitleText(topic, u"Geography");
  const std::int32_t item = db().AddElement(0, topic, etItem, 0);
  db().SetTitleText(item, u"Capital of France");
  {
    TComponentData& data = db().ComponentData();
    TDisposeOnExit dispose(data);
    data.SetElementNumber(item);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, db().GetRegistry(rkText)->AddText(u"Capital of France?\r\nIn one word"), true);
    data.NewComponent(2, ctText);
    data.SetTextMember(2, db().GetRegistry(rkText)->AddText(u"Paris"), true);
    // A sound, whose file lives in the source collection.
    WriteFile(home.File("bell.wav"), std::string(300, 'w'));
    boxes.inputs = {"bell"};  // the member's name
    const std::int32_t sound = ImportObject(db(), *db().GetRegistry(rkSound), home.File("bell.wav"), "bell", true);
    ASSERT_GT(sound, 0) << boxes.LastText();
    data.NewComponent(3, ctSound);
    data.SetSoundMember(3, sound);
    data.Save(item);
  }
  fs::remove(home.File("bell.wav"));
  ASSERT_TRUE(db().CommitElement(item, 7, false));
  TItemInfo memorized{};
  db().ReadElementData(item, memorized);
  TStringList sourceHistory;
  ElementHistoryToStrings(db(), item, sourceHistory);
  ASSERT_GT(sourceHistory.Count(), 0);

  chooser.files = {home.File("Target.Kno")};
  // Transfer: Yes; integrate the files into the destination: Yes.
  boxes.answers = {idYes, idYes};
  files.TransferElements(0, 1);
  ASSERT_EQ(OpenBase(), home.File("Target"));
  files.AfterTransfer();
  // The source's root came as a topic under the destination's root, its branch below it.
  TQueue children;
  db().CollectChildren(1, children);
  ASSERT_EQ(children.Count(), 1);
  const std::int32_t root = children.GetElement(1);
  EXPECT_EQ(db().GetTitleText(root), u"Merged");
  TQueue below;
  db().CollectChildren(root, below);
  ASSERT_EQ(below.Count(), 1);
  const std::int32_t geography = below.GetElement(1);
  EXPECT_EQ(db().GetTitleText(geography), u"Geography");
  TQueue items;
  db().CollectChildren(geography, items);
  ASSERT_EQ(items.Count(), 1);
  const std::int32_t n = items.GetElement(1);
  EXPECT_EQ(db().GetTitleText(n), u"Capital of France");
  TItemInfo record{};
  ASSERT_TRUE(db().ReadElementData(n, record));
  EXPECT_EQ(record.Type, etItem);
  EXPECT_EQ(record.Status, esMemorized);
  EXPECT_EQ(record.Interval, memorized.Interval);
  EXPECT_EQ(record.Repetitions, memorized.Repetitions);
  EXPECT_EQ(record.AFactor, memorized.AFactor);
  EXPECT_EQ(db().Schedule()->GetElement(n), record.LastRepetition + record.Interval);
  TComponentData data(db());
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(n));
  ASSERT_EQ(data.ComponentCount(), 3);
  std::int32_t q = data.GetTextMember(1), a = data.GetTextMember(2);
  EXPECT_EQ(db().GetRegistry(rkText)->GetMemberText(q), u"Capital of France?\r\nIn one word");
  EXPECT_EQ(db().GetRegistry(rkText)->GetMemberText(a), u"Paris");
  EXPECT_EQ(db().Header().Memorized, 1);
  // The sound's file was copied into the destination's own files.
  std::string soundFile;
  std::int32_t soundMember = data.GetSoundMember(3);
  ASSERT_EQ(GetMemberFile(db(), *db().GetRegistry(rkSound), soundMember, fmSearch, soundFile, false), mfsFound);
  EXPECT_EQ(soundFile.rfind(home.File("Target") + "/", 0), 0u) << soundFile;
  EXPECT_EQ(fs::file_size(soundFile), 300u);
  // And the repetition history came along, line for line.
  TStringList history;
  ElementHistoryToStrings(db(), n, history);
  EXPECT_EQ(history.Count(), sourceHistory.Count());
}

// A subset transferred into a collection made days earlier and not used yet: the
// destination keeps its first day (the transfer opens it, and an unused collection opened
// otherwise starts on the day it is opened), the learning data keep their dates, and the
// sound that the destination holds already under the name, of the same size but of
// another time stamp, is reused with one warning for all the elements that name it.
TEST_F(CollectionFilesTest, ASubsetTransferKeepsTheDestinationsDaysAndWarnsOnceOfReusedFiles) {
  test::TTestClock clock;
  TClock* previousClock = InstallClock(&clock);
  struct TRestoreClock {
    TClock* clock;
    ~TRestoreClock() { InstallClock(clock); }
  } restore{previousClock};
  const auto sound = [&](const std::string& file) {
    WriteFile(home.File(file), std::string(300, 'w'));
    boxes.inputs = {"bell"};
    const std::int32_t m = ImportObject(db(), *db().GetRegistry(rkSound), home.File(file), "bell", true);
    fs::remove(home.File(file));
    return m;
  };

  // Day one: the destination, holding a "bell" of its own, then left unused.
  Open("Target");
  std::string ownBell;
  {
    std::int32_t bell = sound("own.wav");
    ASSERT_GT(bell, 0) << boxes.LastText();
    ASSERT_EQ(GetMemberFile(db(), *db().GetRegistry(rkSound), bell, fmSearch, ownBell, false), mfsFound);
  }
  const std::uint16_t firstDay = db().Header().FirstDay;
  ASSERT_EQ(db().Header().Memorized, 0);
  shell.CloseCurrentCollection();
  fs::last_write_time(ownBell, fs::last_write_time(ownBell) - std::chrono::hours(24 * 30));

  // Two days later: five items that ring the bell, memorized in the source.
  clock.now = test::kDayOne + 2;
  Open("Source");
  std::int32_t bell = sound("bell.wav");
  ASSERT_GT(bell, 0) << boxes.LastText();
  TQueue subset;
  for (int i = 0; i < 5; ++i) {
    const std::int32_t item = AddItem(u"Bell " + Utf8ToWide(std::to_string(i)), u"Which sound?");
    TComponentData& data = db().ComponentData();
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(item));
    data.NewComponent(2, ctSound);
    data.SetSoundMember(2, bell);
    data.Save(item);
    ASSERT_TRUE(db().CommitElement(item, 3, false));
    subset.AddElement(item, false);
  }
  std::string subsets;
  ASSERT_TRUE(GetSubsetsFolder(db(), subsets));
  const std::string subsetFile = JoinPath(subsets, "bells.sub");
  subset.SaveToFile(subsetFile);

  // Two days later again, the subset goes to the destination.
  clock.now = test::kDayOne + 4;
  db().ClearTodayCache();
  const std::size_t shownBefore = boxes.shown.size();
  chooser.files = {subsetFile, home.File("Target.Kno")};
  boxes.answers = {idYes, idYes};  // transfer; integrate the files
  files.TransferElements(1);
  ASSERT_EQ(OpenBase(), home.File("Target")) << boxes.LastText();
  EXPECT_EQ(db().Header().FirstDay, firstDay);
  test::TRecordingDesktop desktop;
  ASSERT_TRUE(files.AfterTransfer()) << boxes.LastText();
  // The import's report is written into the destination and shown.
  ASSERT_EQ(desktop.documents.size(), 1u);
  EXPECT_EQ(fs::path(desktop.documents[0]).filename(), "Text Import.txt");
  const std::string report = test::ReadBytes(desktop.documents[0]);
  EXPECT_NE(report.find("   Activity: Importing from "), std::string::npos) << report;
  EXPECT_NE(report.find("Process completed at"), std::string::npos) << report;
  EXPECT_EQ(db().Header().FirstDay, firstDay);
  EXPECT_EQ(db().Header().Memorized, 5);
  EXPECT_EQ(db().Today(), 5);
  for (std::int32_t n = 1; n <= db().GetElementCount(); ++n) {
    TItemInfo record{};
    ASSERT_TRUE(db().ReadElementData(n, record));
    if (record.Status != esMemorized) continue;
    // Memorized on day 3 of the destination, the date it was memorized on.
    EXPECT_EQ(record.LastRepetition, 3) << n;
  }
  // The reused files are warned of once, in the report, and no box interrupts the import.
  for (std::size_t k = shownBefore; k < boxes.shown.size(); ++k)
    EXPECT_EQ(boxes.shown[k].text.find("Reusing an existing registry member"), std::string::npos);
  const std::size_t reused = report.find("Reusing an existing registry member");
  ASSERT_NE(reused, std::string::npos) << report;
  EXPECT_EQ(report.find("Reusing an existing registry member", reused + 1), std::string::npos) << report;
  EXPECT_NE(report.find("File time stamping mismatch", reused), std::string::npos) << report;
  EXPECT_NE(report.find("The same warning was given 4 more times", reused), std::string::npos) << report;
  for (const std::string& text : boxes.Texts())
    EXPECT_EQ(text.find("Wrong repetition day"), std::string::npos) << text;
  // The collection opens on another day as it is.
  shell.CloseCurrentCollection();
  clock.now = test::kDayOne + 5;
  Open("Target");
  EXPECT_EQ(db().Header().FirstDay, firstDay);
  EXPECT_EQ(db().Today(), 6);
}

// A progress window whose Cancel is clicked at the given poll.
class TCancelAtPoll final : public TProgressView {
 public:
  explicit TCancelAtPoll(int& polls, int at) : polls_(polls), at_(at) {}
  bool PollCancel() override { return ++polls_ == at_; }

 private:
  int& polls_;
  int at_;
};

TEST_F(CollectionFilesTest, ATransferCancelledPartWayLeavesTheDestinationAsItWasAndTheSourceWhole) {
  Open("Target");
  AddItem(u"Kept", u"Kept question");
  shell.CloseCurrentCollection();
  // What an open and a close by themselves change (the header's dates, the statistics)
  // is left out of the comparison.
  const auto before = Snapshot(home.File("Target"));
  Open("Target");
  shell.CloseCurrentCollection();
  const auto reopened = Snapshot(home.File("Target"));
  Open("Source");
  for (int i = 0; i < 40; ++i) AddItem(u"Item " + Utf8ToWide(std::to_string(i)), u"Question " + Utf8ToWide(std::to_string(i)));
  const std::int32_t sourceCount = db().GetElementCount();

  for (const int cancelAt : {1, 3}) {  // while the elements are added; while their texts are
    SCOPED_TRACE(cancelAt);
    chooser.files = {home.File("Target.Kno")};
    boxes.answers = {idYes, idYes};
    files.TransferElements(0, 1);
    ASSERT_EQ(OpenBase(), home.File("Target"));
    int polls = 0;
    auto previous = InstallProgressViewFactory([&polls, cancelAt] { return std::make_unique<TCancelAtPoll>(polls, cancelAt); });
    EXPECT_FALSE(files.AfterTransfer());
    InstallProgressViewFactory(previous);
    EXPECT_EQ(polls, cancelAt) << "the import was cancelled part way";
    EXPECT_NE(boxes.LastText().find("The transfer was not completed"), std::string::npos) << boxes.LastText();
    // The destination is open again, with only its own element besides the root.
    ASSERT_EQ(OpenBase(), home.File("Target"));
    EXPECT_EQ(db().GetElementCount(), 2);
    TQueue children;
    db().CollectChildren(1, children);
    ASSERT_EQ(children.Count(), 1);
    EXPECT_EQ(db().GetTitleText(children.GetElement(1)), u"Kept");
    shell.CloseCurrentCollection();
    const auto after = Snapshot(home.File("Target"));
    for (const auto& [name, bytes] : before) {
      if (reopened.at(name) != bytes || name.find("undo.jnl") != std::string::npos) continue;
      ASSERT_TRUE(after.count(name)) << name;
      EXPECT_EQ(after.at(name), bytes) << name;
    }
    // A file the import made is at most left empty; its report tells what it met.
    for (const auto& [name, bytes] : after)
      if (!before.count(name) && name.find("temp") == std::string::npos && name != "reports/Text Import.txt") {
        EXPECT_EQ(bytes, "") << name;
      }
    ASSERT_TRUE(after.count("reports/Text Import.txt"));
    EXPECT_NE(after.at("reports/Text Import.txt").find("PROCESS INTERRUPTED AT"), std::string::npos);
    Open("Source");
    EXPECT_EQ(db().GetElementCount(), sourceCount);
    EXPECT_EQ(db().GetTitleText(sourceCount), u"Item 39");
  }
}

// A collection that a transfer creates takes the source's default window layout at its
// first open; a destination the user declines to create leaves no layout waiting for the
// next new collection.
TEST_F(CollectionFilesTest, ACollectionMadeByATransferIsOfferedTheSourcesDefaultLayout) {
  // What each first open (one without options file) finds waiting.
  struct TFirstOpens final : TDatabaseServices {
    std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
    void AdoptLayoutForNewCollection(TDatabase& db) override {
      seen.push_back(db.CollectionName() + ": " + PendingDefaultLayout());
    }
    Strings seen;
  } firstOpens;
  db().InstallServices(&firstOpens);
  Open("Source");
  {
    TIniFile layouts(LayoutsFilePath());
    layouts.WriteInteger("Layouts", "Number", 2);
    layouts.WriteString("Layouts", "Layout1", "Reading");
    layouts.WriteString("Layouts", "Layout2", "Writing");
  }
  db().CollectionIni()->WriteInteger("Layouts", "Default", 2);
  AddItem(u"Capital of France", u"Paris");
  ASSERT_EQ(firstOpens.seen, Strings{});

  // Not created: nothing stays pending.
  chooser.files = {home.File("Declined.Kno")};
  boxes.answers = {idNo};
  files.TransferElements(0, 1);
  EXPECT_EQ(OpenBase(), home.File("Source"));
  EXPECT_FALSE(fs::exists(home.File("Declined.Kno")));
  EXPECT_EQ(PendingDefaultLayout(), "");

  // Created, then opened for the transfer with the source's layout waiting.
  chooser.files = {home.File("Target.Kno")};
  boxes.answers = {idYes, idYes, idYes};  // create it; transfer; integrate the files
  files.TransferElements(0, 1);
  ASSERT_EQ(OpenBase(), home.File("Target")) << boxes.LastText();
  EXPECT_EQ(firstOpens.seen, Strings{"Target: Writing"});
  EXPECT_EQ(PendingDefaultLayout(), "");
  EXPECT_TRUE(files.AfterTransfer());

  // Into a collection that exists no layout is carried.
  shell.CloseCurrentCollection();
  Open("Source");
  chooser.files = {home.File("Target.Kno")};
  boxes.answers = {idYes, idYes};
  files.TransferElements(0, 1);
  ASSERT_EQ(OpenBase(), home.File("Target"));
  EXPECT_EQ(firstOpens.seen, Strings{"Target: Writing"});
  shell.CloseCurrentCollection();
  db().InstallServices(nullptr);
}

// A branch transferred with its files left at secondary storage: an HTML text, whose file
// and parts folder lie in the source's filespace, arrives whole and is found where it
// lies; the category the items share and the members they take list them as users.
TEST_F(CollectionFilesTest, ABranchTransferLeavingFilesAtSecondaryStorageKeepsHtmlFilesAndUsers) {
  Open("Pages");
  const std::string page = home.File("import/page.htm");
  WriteFile(page, "<html><body>Sheet with picture<img src=\"page_files/pic.png\"></body></html>");
  WriteFile(home.File("import/page_files/pic.png"), "\x89PNG\r\n\x1a\npicture");
  auto* categories = dynamic_cast<TCategoryRegistry*>(db().GetRegistry(rkCategory));
  ASSERT_NE(categories, nullptr);
  TCategoryRecord record{};
  InitCategoryRecord(record);
  record.Root = record.Hook = 1;
  const std::int32_t category = categories->AddCategory(record, "Pictures", false);
  ASSERT_GT(category, 0);
  for (const std::u16string title : {u"Sheet", u"Second", u"Third"}) {
    const std::int32_t n = AddItem(title, title + u" question");
    TComponentData& data = db().ComponentData();
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(n));
    SetCategory(data, category, true);
    if (title == u"Sheet") {
      const std::int32_t html = AddObject(db(), *db().GetRegistry(rkText), page, "", true, 0);
      ASSERT_GT(html, 0) << boxes.LastText();
      data.NewComponent(2, ctHTML);
      data.SetTextMember(2, html, true);
    }
    data.Save(n);
  }

  chooser.files = {home.File("T2.Kno")};
  boxes.answers = {idYes, idYes, idNo};  // create it; transfer; leave the files at secondary storage
  files.TransferElements(0, 1);
  ASSERT_EQ(OpenBase(), home.File("T2")) << boxes.LastText();
  ASSERT_TRUE(files.AfterTransfer()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(db().SecondaryStorageFolder(), home.File("Pages"));

  // The branch came under the root: its topic, with the three items below it.
  TQueue top, items;
  db().CollectChildren(1, top);
  ASSERT_EQ(top.Count(), 1);
  db().CollectChildren(top.GetElement(1), items);
  ASSERT_EQ(items.Count(), 3);
  TRegistry& texts = *db().GetRegistry(rkText);
  std::int32_t htmlItems = 0;
  for (std::int32_t i = 1; i <= items.Count(); ++i) {
    const std::int32_t n = items.GetElement(i);
    TComponentData data(db());
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(n));
    for (int k = 1; k <= data.ComponentCount(); ++k) {
      std::int32_t member = data.GetTextMember(k);
      TQueue memberUsers;
      texts.GetNoOfUser(member, memberUsers, false);
      EXPECT_EQ(memberUsers.Count(), 1) << "component " << k << " of element " << n;
      if (data.GetComponentType(k) != ctHTML) continue;
      ++htmlItems;
      EXPECT_EQ(texts.GetMemberFormat(member), 2);
      std::string path;
      ASSERT_EQ(GetMemberFile(db(), texts, member, fmSearch, path, false), mfsFound);
      EXPECT_NE(test::ReadBytes(path).find("Sheet with picture"), std::string::npos);
      EXPECT_EQ(test::ReadBytes(path.substr(0, path.size() - 4) + "_files/pic.png"), "\x89PNG\r\n\x1a\npicture");
    }
  }
  EXPECT_EQ(htmlItems, 1);
  // The category the items share lists each of them.
  TRegistry& arrived = *db().GetRegistry(rkCategory);
  std::int32_t pictures = 0;
  ASSERT_TRUE(arrived.FindMember("Pictures", pictures));
  TQueue users;
  arrived.GetNoOfUser(pictures, users, false);
  EXPECT_EQ(users.Count(), 3);
  EXPECT_EQ(arrived.GetReferenceCount(pictures), 3);
}

// A file the transfer cannot integrate (gone from the source between the export and the
// import) is an error of the transfer: it is undone and said to be not completed.
TEST_F(CollectionFilesTest, ATransferThatCannotIntegrateAFileIsNotReportedCompleted) {
  Open("Source");
  const std::int32_t item = AddItem(u"Bell", u"Bell question");
  WriteFile(home.File("bell.wav"), std::string(300, 'w'));
  boxes.inputs = {"bell"};
  const std::int32_t sound = ImportObject(db(), *db().GetRegistry(rkSound), home.File("bell.wav"), "bell", true);
  ASSERT_GT(sound, 0) << boxes.LastText();
  std::string soundFile;
  std::int32_t m = sound;
  ASSERT_EQ(GetMemberFile(db(), *db().GetRegistry(rkSound), m, fmSearch, soundFile, false), mfsFound);
  {
    TComponentData& data = db().ComponentData();
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(item));
    data.NewComponent(2, ctSound);
    data.SetSoundMember(2, sound);
    data.Save(item);
  }
  for (const bool leaveFiles : {false, true}) {
    SCOPED_TRACE(leaveFiles);
    WriteFile(soundFile, std::string(300, 'w'));
    chooser.files = {home.File("Target.Kno")};
    boxes.answers = {idYes, idYes, leaveFiles ? idNo : idYes};
    if (leaveFiles) boxes.answers.pop_front();  // the destination exists by now
    files.TransferElements(0, 1);
    ASSERT_EQ(OpenBase(), home.File("Target")) << boxes.LastText();
    fs::remove(soundFile);
    EXPECT_FALSE(files.AfterTransfer());
    EXPECT_NE(boxes.LastText().find("The transfer was not completed"), std::string::npos) << boxes.LastText();
    EXPECT_EQ(db().GetElementCount(), 1);
    shell.CloseCurrentCollection();
    Open("Source");
  }
}

// What the element window is asked during a transfer, and in which collection.
struct TTransferWindows final : TCollectionFileWindows {
  explicit TTransferWindows(TDatabase& db) : db(db) {}
  void SetElementMode(std::uint8_t mode) override { calls.push_back("mode " + std::to_string(mode)); }
  std::int32_t AppendElementFromText(const std::string& text) override {
    calls.push_back("append in " + db.CollectionPath());
    texts.push_back(text);
    return 0;
  }
  TDatabase& db;
  Strings calls;
  Strings texts;
};

TEST_F(CollectionFilesTest, TransferOfOneElementHandsItsTextToTheChosenCollectionAndMayReturn) {
  Open("Target");
  shell.CloseCurrentCollection();
  Open("Source");
  const std::int32_t item = AddItem(u"Capital of Italy", u"Rome?");
  ASSERT_TRUE(db().CommitElement(item, 5, false));
  const std::string expected = ElementClipboardText(db(), item);
  TTransferWindows windows(db());
  TCollectionFiles transfer(shell, &windows);
  // Into another collection; No stays there.
  chooser.files = {home.File("Target.Kno")};
  boxes.answers = {idNo};
  transfer.TransferElement(item);
  ASSERT_EQ(OpenBase(), home.File("Target"));
  EXPECT_EQ(windows.calls, (Strings{"mode 2", "append in " + home.File("Target")}));
  EXPECT_EQ(windows.texts, Strings{expected});
  EXPECT_EQ(boxes.LastText(), "Return to the source collection\r\n" + home.File("Source"));
  // The collection browsed for joins the source collection's own list of targets.
  shell.CloseCurrentCollection();
  Open("Source");
  const auto listed = [](TIniFile& ini, const std::string& path) {
    for (const std::string& known : ReadKnownCollections(ini))
      if (SameCollectionPath(known, path)) return true;
    return false;
  };
  ASSERT_NE(db().CollectionIni(), nullptr);
  EXPECT_TRUE(listed(*db().CollectionIni(), home.File("Target.Kno")));
  EXPECT_FALSE(listed(SettingsFile(), home.File("Target.Kno")));
  // The source chosen itself gets the copy too and is still offered the way back; Yes
  // from the target returns to the source.
  for (const char* chosen : {"Source.Kno", "Target.Kno"}) {
    windows.calls.clear();
    boxes.shown.clear();
    chooser.files = {home.File(chosen)};
    boxes.answers = {idYes};
    transfer.TransferElement(item);
    ASSERT_FALSE(windows.calls.empty()) << chosen;
    EXPECT_EQ(windows.calls.back(), "append in " + home.File(std::string(chosen).substr(0, 6))) << chosen;
    EXPECT_EQ(boxes.LastText(), "Return to the source collection\r\n" + home.File("Source")) << chosen;
    EXPECT_EQ(OpenBase(), home.File("Source")) << chosen;
  }
}

TEST_F(CollectionFilesTest, RenameMovesTheFilesAfterTwoQuestionsAndOpensTheNewName) {
  Open("Before");
  shell.CloseCurrentCollection();
  const auto before = Snapshot(home.File("Before"));
  Open("Before");
  chooser.files = {home.File("moved/After.Kno")};
  boxes.answers = {idYes, idNo};
  files.RenameCollection();
  EXPECT_EQ(OpenBase(), home.File("Before"));
  EXPECT_FALSE(fs::exists(home.File("moved/After.Kno")));
  chooser.files = {home.File("moved/After.Kno")};
  boxes.answers = {idYes, idYes};
  files.RenameCollection();
  EXPECT_EQ(OpenBase(), home.File("moved/After"));
  EXPECT_FALSE(fs::exists(home.File("Before.Kno")));
  EXPECT_FALSE(fs::exists(home.File("Before")));
  shell.CloseCurrentCollection();
  // The collection's own files moved with it.
  for (const char* name : {"info/elinfo.dat", "info/compon.dat", "info/contents.dat", "registry/text.reg"})
    EXPECT_EQ(test::ReadBytes(home.File(std::string("moved/After/") + name)), before.at(name)) << name;
}

TEST_F(CollectionFilesTest, GarbageDeletesOnlyTheTickedScratchFoldersAfterAsking) {
  Open("Scratch");
  WriteFile(home.File("Scratch/temp/a.txt"), std::string(100, 'a'));
  WriteFile(home.File("Scratch/reports/r.txt"), std::string(50, 'r'));
  boxes.checklist = [](std::vector<bool>& checked) {
    checked = {true, false, false, false};
    return true;
  };
  boxes.answers = {idYes};
  files.Garbage();
  EXPECT_FALSE(fs::exists(home.File("Scratch/temp/a.txt")));
  EXPECT_TRUE(fs::exists(home.File("Scratch/reports/r.txt")));
  EXPECT_NE(boxes.LastText().find("Files deleted: "), std::string::npos) << boxes.LastText();
}

TEST_F(CollectionFilesTest, PropertiesCountOnlyTheMembersFilesKeptInSecondaryStorage) {
  Open("Stored");
  // The line of the sizes in what the properties show, after "Do you want to collect
  // data sizes?" was answered Yes.
  const auto secondaryLine = [&] {
    boxes.answers = {idYes};
    files.Properties();
    const std::string text = boxes.LastText();
    const std::size_t at = text.find("Secondary storage: ");
    return at == std::string::npos ? text : text.substr(at, text.find('\r', at) - at);
  };
  // An image whose file is kept in a secondary storage folder, beside a file of that
  // folder that belongs to no member.
  WriteFile(home.File("photo.gif"), "GIF89a");
  RegistrySwitches().Quiet = true;
  TRegistry& images = *db().GetRegistry(rkImage);
  const std::int32_t image = ImportObject(db(), images, home.File("photo.gif"), "photo", true);
  RegistrySwitches().Quiet = false;
  ASSERT_GT(image, 0) << boxes.LastText();
  images.SetMemberFormat(image, 1);  // a GIF picture
  EXPECT_EQ(secondaryLine(), "Secondary storage: 0 bytes");  // none set

  const std::string primary = db().GetSlotPath(images.GetFilespaceSlot(image), "gif", 0);
  const std::string kept = home.File("second/elements/") + fs::path(primary).filename().string();
  WriteFile(kept, "GIF89a");
  fs::remove(primary);
  WriteFile(home.File("second/notes.txt"), std::string(1000, 'n'));
  CollectionOptions().secondaryStorage = home.File("second");
  EXPECT_EQ(secondaryLine(), "Secondary storage: 6 bytes");
}

TEST(KnownCollectionsTest, KeysSplitsAndTheListFollowTheirRules) {
  EXPECT_EQ(ChooserKeys({"Alpha", "Archive", "Beta"}), "arb");
  EXPECT_EQ(ChooserKeys({"A", "A", "A"}), "abc");
  EXPECT_EQ(ChooserKeys({"---", "+"}), "ab");
  int s1 = 90, s2 = 50;
  ClampChooserSplits(s1, s2);
  EXPECT_EQ(s1, 46);
  EXPECT_EQ(s2, 29);
  s1 = 5, s2 = 20;
  ClampChooserSplits(s1, s2);
  EXPECT_EQ(s1, 10);
  EXPECT_EQ(s2, 20);
  std::vector<std::string> list;
  AddKnownCollection(list, "/data/Beta.Kno");
  AddKnownCollection(list, "/data/alpha.kno");
  AddKnownCollection(list, "/DATA/BETA.KNO");
  EXPECT_EQ(list, (Strings{"/data/alpha.kno", "/data/Beta.Kno"}));
  EXPECT_EQ(ChooserName("/data/bETA.Kno"), "Beta");
}

}  // namespace
}  // namespace qv
