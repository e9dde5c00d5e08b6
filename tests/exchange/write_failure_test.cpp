// A write that fails (the disk full) in the middle of a command: every command that
// writes is run with every write failing from its Nth on, for each N over its writes. The
// command must not report success, one message must say the failure with its reason and
// that the collection is read-only, the collection opened again must be read-only and
// hold what the files hold, and once writes work again the next open must find the
// collection whole and as before the command (or, for a failure after the command's
// commit, as after it): nothing acknowledged is lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collection/commits.h"
#include "collection/damage_checks.h"
#include "collection/repair.h"
#include "exchange/mail_import.h"
#include "exchange/qa_text.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/report_file.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/contained_files.h"
#include "scheduling/mercy.h"
#include "scheduling/mercy_reschedule.h"
#include "scheduling/open_collection_fixture.h"
#include "scheduling/postpone.h"
#include "scheduling/postpone_dialog.h"
#include "support/collection_agreement.h"
#include "support/item_texts.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class WriteFailureTest : public test::OpenCollectionTest {
 protected:
  void SetUp() override {
    test::OpenCollectionTest::SetUp();
    // Topics with items, texts on every item; some memorized and due by the day the
    // commands run on, the rest pending.
    for (int i = 0; i < 3; ++i) {
      const std::int32_t topic = db.AddElement(0, 1, etTopic, 0);
      for (int j = 0; j < 4; ++j) {
        const std::int32_t item = db.AddElement(0, topic, etItem, 0);
        {
          TStoreOperation operation;
          test::StoreItemTexts(db, item, static_cast<unsigned>(10 * i + j));
        }
        if (j < 2)
          db.CommitElement(item, 1 + j, true);
        else if (TQueue* pending = db.PendingQueue())
          pending->AddElement(item, false);
      }
    }
    Later(4);
    db.CloseCollection();
    fs::create_directories(home.File("pristine"));
    fs::copy(home.File("study"), home.File("pristine/study"), fs::copy_options::recursive);
    fs::copy_file(home.File("study.Kno"), home.File("pristine/study.Kno"));
    std::ofstream(home.File("import.txt")) << "Q: Capital of France\nA: Paris\n\nQ: Capital of Spain\nA: Madrid\n";
    // The user's mailbox: a plain mail, then one with a picture attached.
    std::ofstream(home.File("inbox"), std::ios::binary) << "From a@example.org Mon Mar  3 10:00:00 2025\n"
                                                           "From: Ann <a@example.org>\nSubject: Brot\n\nDas Brot\n\n"
                                                        << kAttachedMail;
    std::string error;
    ASSERT_TRUE(ParseMailMessage(std::string(kAttachedMail).substr(std::string(kAttachedMail).find('\n') + 1), mail,
                                 error))
        << error;
    ASSERT_EQ(mail.attachments.size(), 1u);
  }
  static constexpr const char* kAttachedMail =
      "From b@example.org Wed Mar  5 10:00:00 2025\n"
      "From: Bob <b@example.org>\nSubject: Gurke\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
      "--b\nContent-Type: text/plain\n\nDie Gurke\n"
      "--b\nContent-Type: image/png\nContent-Disposition: attachment; filename=\"map.png\"\n"
      "Content-Transfer-Encoding: base64\n\niVBORw0KGgpQTkc=\n--b--\n";
  TMailMessage mail;
  void TearDown() override {
    FailWriteOpens(0);
    FailStoreWritesFrom(0, ENOSPC);
    ClearStoreWriteFailure();
    test::OpenCollectionTest::TearDown();
  }

  // The collection as it was before any command, opened.
  void Restore() {
    db.CloseCollection();
    ClearStoreWriteFailure();
    fs::remove_all(home.File("study"));
    fs::copy(home.File("pristine/study"), home.File("study"), fs::copy_options::recursive);
    fs::copy_file(home.File("pristine/study.Kno"), home.File("study.Kno"), fs::copy_options::overwrite_existing);
    SetAccessMode(amFull);
    Open();
  }

  // What every element holds that a user relies on: its record, its parent, its texts,
  // and the queues that hold it. Without the record and the queues, its type, parent and
  // texts: what the repair keeps (it lays the components out anew, counts the children
  // again, dismisses empty topics and puts the queues right, a phase at a time).
  std::map<std::int32_t, std::string> Facts(bool withRecord = true) {
    std::map<std::int32_t, std::string> facts;
    for (std::int32_t n = 1; n <= db.GetElementCount(); ++n) {
      TItemInfo record{};
      if (!db.ReadElementData(n, record)) {
        facts[n] = "unreadable";
        continue;
      }
      if (record.Status == esDeleted) {
        facts[n] = "deleted";
        continue;
      }
      std::string fact = withRecord ? std::string(reinterpret_cast<const char*>(&record), sizeof record)
                                    : "type " + std::to_string(record.Type);
      fact += " parent " + std::to_string(db.GetParent(n));
      if (record.Type == etItem) fact += " texts " + WideToUtf8(test::ItemTexts(db, n));
      if (!withRecord) {
        facts[n] = fact;
        continue;
      }
      fact += db.PendingQueue() && db.PendingQueue()->Contains(n) ? " pending" : "";
      fact += db.OutstandingQueue() && db.OutstandingQueue()->Contains(n) ? " outstanding" : "";
      facts[n] = fact;
    }
    return facts;
  }

  // Closes and opens the collection with writes working, and checks it whole.
  std::map<std::int32_t, std::string> ReopenChecked(const std::string& what, bool withRecord = true) {
    db.CloseCollection();
    SetAccessMode(amFull);
    Open();
    EXPECT_TRUE(DamageFound(db).empty()) << what;
    EXPECT_EQ(AccessMode(), amFull) << what;
    test::CheckCollectionAgreement(db, home.File("study/info"));
    return Facts(withRecord);
  }

  struct TCommand {
    const char* name;
    std::function<void()> run;
  };

  std::vector<TCommand> Commands() {
    return {
        {"add an item with texts",
         [this] {
           TStoreOperation operation;
           const std::int32_t n = db.AddElement(0, 2, etItem, 0);
           if (n > 0 && db.PendingQueue()) db.PendingQueue()->AddElement(n, false);
           if (n > 0) test::StoreItemTexts(db, n, 99);
         }},
        {"grade",
         [this] {
           const std::int32_t n = db.OutstandingItems() ? db.OutstandingItems()->PeekFirst() : 0;
           ASSERT_GT(n, 0);
           CommitItemGrade(db, n, 1);
         }},
        {"delete", [this] { db.DeleteElement(4); }},
        // Insert in the mail import: the topic, its attachment's member and its title.
        {"import a mail", [this] { ImportMail(db, 2, mail); }},
        {"import", [this] { ImportQAText(db, home.File("import.txt"), TQAImportChoices{}); }},
        {"postpone",
         [this] {
           TPostponeData d;
           d.ByPriority = false;
           ExecutePostpone(db, d);
         }},
        {"mercy",
         [this] {
           TMercyPlan p;
           p.driver = mdReschedulingPeriod;
           p.period = p.gather = 3;
           TMercyPlanner(db, nullptr).Plan(p);
           RunMercy(db, p, nullptr, TMercyWeights{5, 1, 10, 6, 8, 2});
         }},
    };
  }
};

TEST_F(WriteFailureTest, EachCommandFailingAtEachWriteIsUndoneSaidOnceAndLeavesTheCollectionWhole) {
  for (const TCommand& command : Commands()) {
    // The command with every write working: how many it makes, and what it leaves.
    Restore();
    const std::map<std::int32_t, std::string> before = ReopenChecked(std::string(command.name) + ", before");
    FailStoreWritesFrom(0, ENOSPC);
    command.run();
    const std::int64_t writes = StoreWritesCounted();
    ASSERT_GT(writes, 0) << command.name;
    ASSERT_EQ(StoreWriteFailure().error, 0) << command.name;
    const std::map<std::int32_t, std::string> after = ReopenChecked(std::string(command.name) + ", done");
    ASSERT_NE(before, after) << command.name << " changed nothing";

    for (std::int64_t from = 1; from <= writes; ++from) {
      const std::string what = std::string(command.name) + ", failing from write " + std::to_string(from) + " of " +
                               std::to_string(writes);
      SCOPED_TRACE(what);
      Restore();
      boxes.shown.clear();
      FailStoreWritesFrom(from, ENOSPC);
      command.run();
      FailStoreWritesFrom(0, ENOSPC);
      const TStoreWriteFailure failure = StoreWriteFailure();
      ASSERT_EQ(failure.error, ENOSPC);
      // The program opens the collection again once the command has returned.
      db.ReopenAfterWriteFailure();
      ASSERT_TRUE(db.CollectionOpen());
      EXPECT_EQ(AccessMode(), amRead);
      EXPECT_TRUE(db.RecordFilesReadOnly());
      // One message, with the reason, and no word of success.
      ASSERT_EQ(boxes.shown.size(), 1u) << boxes.LastText();
      EXPECT_EQ(boxes.shown[0].kind, "MsgDialogError");
      EXPECT_EQ(boxes.shown[0].text.rfind("The disk holding " + home.File("study") + " is full: ", 0), 0u)
          << boxes.shown[0].text;
      EXPECT_NE(boxes.shown[0].text.find("No space left on device"), std::string::npos);
      EXPECT_NE(boxes.shown[0].text.find("The collection is now read-only."), std::string::npos);
      // What the reopened collection holds is what its files hold.
      const std::map<std::int32_t, std::string> shown = Facts();
      const std::map<std::int32_t, std::string> stored = ReopenChecked(what);
      EXPECT_EQ(shown, stored);
      // Undone as a whole, or (failing after its commit) stored as a whole.
      EXPECT_EQ(stored, failure.commandUndone ? before : after);
    }
  }
}

// A sync that fails (an error of the device) in a command: each sync of each command
// failing, with every later one failing too or all of them succeeding (as a system's may
// once it gave up the pages it could not write). One message says it with its reason;
// nothing the command reported done is missing at the next open, and nothing it said was
// undone is found there. A failure after the command's commit leaves it stored.
TEST_F(WriteFailureTest, EachCommandWithASyncFailingIsSaidOnceAndStoredAsSaid) {
  for (const TCommand& command : Commands()) {
    Restore();
    const std::map<std::int32_t, std::string> before = ReopenChecked(std::string(command.name) + ", before");
    // The syncs are counted from the state every failing run starts from.
    Restore();
    FailStoreSyncsFrom(0, EIO);
    command.run();
    const std::int64_t syncs = StoreSyncsCounted();
    ASSERT_GT(syncs, 0) << command.name;
    ASSERT_EQ(StoreWriteFailure().error, 0) << command.name;
    const std::map<std::int32_t, std::string> after = ReopenChecked(std::string(command.name) + ", done");
    for (const bool once : {false, true})
      for (std::int64_t from = 1; from <= syncs; ++from) {
        const std::string what = std::string(command.name) + ", sync " + std::to_string(from) + " of " +
                                 std::to_string(syncs) + (once ? " failing once" : " and every later one failing");
        SCOPED_TRACE(what);
        Restore();
        boxes.shown.clear();
        FailStoreSyncsFrom(from, EIO, once);
        command.run();
        const bool reached = StoreSyncsCounted() >= from;
        FailStoreSyncsFrom(0, EIO);
        const TStoreWriteFailure failure = StoreWriteFailure();
        if (!reached) {
          // A sync the counting run made for a file it had to make first (a folder's): the
          // command that needed none is done, silently, and stored.
          EXPECT_EQ(failure.error, 0);
          EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
          EXPECT_EQ(ReopenChecked(what), after);
          continue;
        }
        ASSERT_EQ(failure.error, EIO);
        db.ReopenAfterWriteFailure();
        ASSERT_TRUE(db.CollectionOpen());
        EXPECT_EQ(AccessMode(), amRead);
        ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
        const std::string& text = boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].kind, "MsgDialogError");
        EXPECT_EQ(text.rfind("Cannot write " + home.File("study"), 0), 0u) << text;
        EXPECT_NE(text.find(": Input/output error\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("The collection is now read-only."), std::string::npos) << text;
        EXPECT_EQ(text.find("is undone") != std::string::npos, failure.commandUndone && !failure.commitUnknown)
            << text;
        // Only when no sync works any more can the commit record whose sync failed not be
        // made void.
        if (once) {
          EXPECT_FALSE(failure.commitUnknown);
        }
        const std::map<std::int32_t, std::string> stored = ReopenChecked(what);
        if (failure.commitUnknown) {
          EXPECT_TRUE(stored == before || stored == after);
        } else {
          EXPECT_EQ(stored, failure.commandUndone ? before : after);
        }
      }
  }
}

// Postpone as the user runs it (its settings kept as "Last used", then the run), the disk
// full or the device failing from the file of its settings on, or from its list of the
// postponed elements on: one message with the reason, no count of postponed elements, and
// the collection opened again holds nothing of it. The program here says the failure as
// soon as the command's operation has ended, before the command returns: the command
// itself reports nothing as done.
TEST_F(WriteFailureTest, PostponeFailingAtItsSettingsOrItsListIsSaidOnceAndReportsNothingDone) {
  struct TSayingServices final : TDatabaseServices {
    std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
    void WriteFailed(TDatabase& failing) override { failing.SayWriteFailure(); }
  } services;
  const struct {
    const char* file;
    int error;
    const char* reason;
  } rows[] = {{"postpone.ini", ENOSPC, "No space left on device"},
              {"postpone.ini", EIO, "Input/output error"},
              {"subsets/postponed.sub", ENOSPC, "No space left on device"},
              {"subsets/postponed.sub", EIO, "Input/output error"}};
  for (const auto& row : rows) {
    const std::string file = home.File("study/") + row.file;
    SCOPED_TRACE(file + ": " + row.reason);
    Restore();
    const std::map<std::int32_t, std::string> before = Facts();
    const std::string settings = ReadTextFile(home.File("study/postpone.ini"));
    TDatabaseServices* previous = db.InstalledServices();
    db.InstallServices(&services);
    boxes.shown.clear();
    boxes.answers = {idYes};
    FailStoreWritesAt(file, row.error);
    TPostponeData d;
    d.ByPriority = false;
    EXPECT_TRUE(RunPostponeCommand(db, d, false));
    FailStoreWritesFrom(0, ENOSPC);
    db.InstallServices(previous);
    const TStoreWriteFailure failure = StoreWriteFailure();
    ASSERT_EQ(failure.error, row.error);
    EXPECT_EQ(failure.path, file);
    EXPECT_TRUE(failure.commandUndone);
    // The question, then the failure: nothing else.
    ASSERT_EQ(boxes.shown.size(), 2u) << ::testing::PrintToString(boxes.Texts());
    const std::string& text = boxes.shown[1].text;
    EXPECT_EQ(boxes.shown[1].kind, "MsgDialogError");
    EXPECT_NE(text.find(file + ": " + row.reason + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("what it had changed is undone"), std::string::npos) << text;
    EXPECT_EQ(AccessMode(), amRead);
    // Nothing of the run is stored; a settings file whose write failed is as it was (the
    // settings kept before a run that failed stay: they are what the user asked for).
    ClearStoreWriteFailure();
    EXPECT_EQ(ReopenChecked(row.file), before);
    if (file == home.File("study/postpone.ini")) {
      EXPECT_EQ(ReadTextFile(file), settings);
    }
  }
}

// The close after a command (as at Exit): each of its syncs failing, with the later ones
// or alone, is said once with its reason, whichever file's it is (the lists collected from
// the schedule, the folders, the header, the records, the journal), and the command,
// reported done before the close, is stored.
TEST_F(WriteFailureTest, ASyncFailingAtTheCloseIsSaidOnceAndTheCommandStaysStored) {
  for (const TCommand& command : Commands()) {
    Restore();
    command.run();
    ASSERT_EQ(StoreWriteFailure().error, 0) << command.name;
    FailStoreSyncsFrom(0, EIO);
    db.CloseCollection();
    const std::int64_t syncs = StoreSyncsCounted();
    ASSERT_GT(syncs, 2) << command.name;
    SetAccessMode(amFull);
    Open();
    const std::map<std::int32_t, std::string> after = ReopenChecked(std::string(command.name) + ", closed");
    for (const bool once : {false, true})
      for (std::int64_t from = 1; from <= syncs; ++from) {
        const std::string what = std::string(command.name) + ", the close's sync " + std::to_string(from) + " of " +
                                 std::to_string(syncs) + (once ? " failing once" : " and every later one failing");
        SCOPED_TRACE(what);
        Restore();
        command.run();
        boxes.shown.clear();
        FailStoreSyncsFrom(from, EIO, once);
        db.CloseCollection();
        FailStoreSyncsFrom(0, EIO);
        EXPECT_EQ(StoreWriteFailure().error, EIO);
        // As the program says it before it ends.
        db.SayWriteFailure();
        ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
        const std::string& text = boxes.shown[0].text;
        EXPECT_EQ(text.rfind("Cannot write " + home.File("study"), 0), 0u) << text;
        EXPECT_NE(text.find(": Input/output error\r\n"), std::string::npos) << text;
        // (What the close itself writes, the use statistics and the like, may be undone.)
        SetAccessMode(amFull);
        Open();
        EXPECT_EQ(ReopenChecked(what), after);
      }
  }
}

// Import All meeting a failed write at any write of a mail: the import ends there, the
// mails before it stay whole, and that mail is not in (or, failing after its commit, is
// stored whole) and counts as it is; the failure is said once, and moving the mail out of
// the user's mailbox is not offered.
TEST_F(WriteFailureTest, ImportAllMailEndsAtAFailedWriteWithEachMailWholeOrNotIn) {
  Restore();
  TMailFolder inbox(home.File("inbox"));
  std::string error;
  ASSERT_TRUE(inbox.Load(error)) << error;
  ASSERT_EQ(inbox.Count(), 2);
  const std::string mailbox = ReadTextFile(home.File("inbox"));
  TMailFolder archive(home.File("archive"));
  // With every write working: the writes up to the first mail's topic, and to the second's.
  std::vector<std::int64_t> done;
  std::vector<std::map<std::int32_t, std::string>> after;
  boxes.answers = {idYes};
  FailStoreWritesFrom(0, ENOSPC);
  ASSERT_EQ(ImportAllMail(db, inbox, [&](std::int32_t) {
              done.push_back(StoreWritesCounted());
              after.push_back(Facts());
            }),
            2);
  ASSERT_EQ(done.size(), 2u);
  const std::int64_t firstDone = done[0];
  ASSERT_NE(after[0], after[1]);
  const std::int64_t writes = done[1];
  ASSERT_GT(writes, firstDone);
  ASSERT_EQ(ReopenChecked("import all, done"), after[1]);

  for (std::int64_t from = firstDone + 1; from <= writes; ++from) {
    const std::string what = "failing from write " + std::to_string(from) + " of " + std::to_string(writes);
    SCOPED_TRACE(what);
    Restore();
    boxes.shown.clear();
    boxes.answers = {idYes};
    std::vector<std::int32_t> made;
    FailStoreWritesFrom(from, ENOSPC);
    const int imported = ImportAllMail(db, inbox, [&](std::int32_t n) { made.push_back(n); });
    EXPECT_EQ(ArchiveImportedMail(inbox, archive, imported), 0);
    FailStoreWritesFrom(0, ENOSPC);
    const TStoreWriteFailure failure = StoreWriteFailure();
    ASSERT_EQ(failure.error, ENOSPC);
    // Failing before the mail's commit the mail is not in; after it, it is stored.
    const int expected = failure.commandUndone ? 1 : 2;
    EXPECT_EQ(imported, expected);
    EXPECT_EQ(made.size(), static_cast<std::size_t>(expected));
    db.ReopenAfterWriteFailure();
    // The question before the import, and the failure: nothing else.
    ASSERT_EQ(boxes.shown.size(), 2u) << ::testing::PrintToString(boxes.Texts());
    EXPECT_EQ(boxes.shown[1].kind, "MsgDialogError");
    EXPECT_NE(boxes.shown[1].text.find("The collection is now read-only."), std::string::npos);
    EXPECT_EQ(ReadTextFile(home.File("inbox")), mailbox);
    EXPECT_EQ(ReopenChecked(what), after[static_cast<std::size_t>(expected - 1)]);
  }
}

// File > Repair collection on the closed collection, every phase asked for (the element
// records, the tree, the queues and schedule, the registries rebuilt, the filespace, the
// lexicon, the repetition history): true when it completed.
bool RepairCollection(const std::string& knoPath) {
  const TRepairOptions saved = RepairOptions();
  TRepairOptions& options = RepairOptions();
  options = TRepairOptions{};
  options.registries = options.tasklists = options.filespace = options.lexicon = options.history = true;
  SetRepairRunning(true);
  bool completed = false;
  {
    TRDatabase repair;
    std::string path = knoPath;
    repair.OpenCollection(path, false);
    EXPECT_TRUE(repair.CollectionOpen());
    if (repair.CollectionOpen() && OpenReportFile("Recover", false)) {
      TProgressBox box(std::make_unique<TProgressView>());
      completed = repair.RunPhases(box);
      box.Finish();
      CloseReportFile(false);
    }
    repair.CloseCollection();
  }
  // As the program's repair: a write that failed, to the end of the close, leaves it not
  // completed.
  if (StoreWriteFailure().error != 0) completed = false;
  SetRepairRunning(false);
  RepairOptions() = saved;
  return completed;
}

// The repair is several store operations, one a phase: a failed write ends it there, the
// phases before it stay stored whole, the one under way is undone, and none after it runs.
// It does not say it completed, the failure is said once, and the collection opens whole.
TEST_F(WriteFailureTest, ARepairFailingAtEachWriteStopsSaysItOnceAndLeavesTheCollectionWhole) {
  Restore();
  const std::map<std::int32_t, std::string> before = ReopenChecked("repair, before", false);
  db.CloseCollection();
  FailStoreWritesFrom(0, ENOSPC);
  ASSERT_TRUE(RepairCollection(home.File("study.Kno")));
  const std::int64_t writes = StoreWritesCounted();
  ASSERT_GT(writes, 0);
  ASSERT_EQ(StoreWriteFailure().error, 0);
  Open();
  // A whole collection keeps what every element holds through its repair.
  ASSERT_EQ(ReopenChecked("repair, done", false), before);

  for (std::int64_t from = 1; from <= writes; ++from) {
    const std::string what = "repair failing from write " + std::to_string(from) + " of " + std::to_string(writes);
    SCOPED_TRACE(what);
    Restore();
    db.CloseCollection();
    boxes.shown.clear();
    FailStoreWritesFrom(from, ENOSPC);
    EXPECT_FALSE(RepairCollection(home.File("study.Kno")));
    FailStoreWritesFrom(0, ENOSPC);
    ASSERT_EQ(StoreWriteFailure().error, ENOSPC);
    // The program opens the collection again after the repair, and says the failure there.
    Open();
    db.ReopenAfterWriteFailure();
    ASSERT_TRUE(db.CollectionOpen());
    EXPECT_EQ(AccessMode(), amRead);
    ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
    EXPECT_EQ(boxes.shown[0].text.rfind("The disk holding " + home.File("study") + " is full: ", 0), 0u)
        << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("The collection is now read-only."), std::string::npos);
    const std::map<std::int32_t, std::string> shown = Facts(false);
    EXPECT_EQ(shown, ReopenChecked(what, false));
    EXPECT_EQ(shown, before);
  }
}

// Any other failure of a write (a file or folder that may not be written, a device that
// fails, a file system made read-only) is said with the system's reason, and the
// collection turns read-only as for a full disk.
TEST_F(WriteFailureTest, EveryReasonOfAFailedWriteIsSaidOnceWithTheSystemsText) {
  const struct {
    int error;
    const char* reason;
  } cases[] = {{EACCES, "Permission denied"}, {EROFS, "Read-only file system"}, {EIO, "Input/output error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Restore();
    const std::map<std::int32_t, std::string> before = Facts();
    const std::int32_t n = db.OutstandingItems() ? db.OutstandingItems()->PeekFirst() : 0;
    ASSERT_GT(n, 0);
    boxes.shown.clear();
    FailStoreWritesFrom(1, c.error);
    CommitItemGrade(db, n, 1);
    // A later command writes nothing and has the failure as its one message; the program's
    // open that follows says nothing more.
    BeginStoreCommand();
    db.DeleteElement(n);
    FailStoreWritesFrom(0, ENOSPC);
    EXPECT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
    db.ReopenAfterWriteFailure();
    ASSERT_EQ(boxes.shown.size(), 1u) << boxes.LastText();
    const std::string& text = boxes.shown[0].text;
    EXPECT_EQ(text.rfind("Cannot write " + home.File("study"), 0), 0u) << text;
    EXPECT_NE(text.find(std::string(": ") + c.reason + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("The collection is now read-only."), std::string::npos) << text;
    EXPECT_EQ(AccessMode(), amRead);
    EXPECT_EQ(Facts(), before);
    EXPECT_EQ(ReopenChecked(c.reason), before);
  }
}

// After a failed write every later command that would write has exactly one message, the
// failure with its reason, whether or not the program has opened the collection again
// since; none reports success, and the collection stays as it was.
TEST_F(WriteFailureTest, EveryLaterCommandHasTheFailureAsItsOneMessage) {
  const std::vector<TCommand> commands = Commands();
  const TCommand& deletion = commands[2];
  ASSERT_EQ(std::string(deletion.name), "delete");
  for (const bool reopened : {false, true})
    for (const TCommand& command : commands) {
      SCOPED_TRACE(std::string(command.name) + (reopened ? ", opened again after the failure" : ", not opened again"));
      Restore();
      const std::map<std::int32_t, std::string> before = Facts();
      const std::int32_t n = db.OutstandingItems() ? db.OutstandingItems()->PeekFirst() : 0;
      ASSERT_GT(n, 0);
      boxes.shown.clear();
      BeginStoreCommand();
      FailStoreWritesFrom(1, ENOSPC);
      CommitItemGrade(db, n, 1);
      FailStoreWritesFrom(0, ENOSPC);
      ASSERT_EQ(StoreWriteFailure().error, ENOSPC);
      if (reopened) {
        db.ReopenAfterWriteFailure();
        ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
      }
      // The command, then another: the first one's message does not use up the next one's.
      for (const TCommand* later : {&command, &deletion}) {
        SCOPED_TRACE(later->name);
        boxes.shown.clear();
        BeginStoreCommand();
        later->run();
        EXPECT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
        if (boxes.shown.empty()) continue;
        const std::string& text = boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].kind, "MsgDialogError");
        EXPECT_EQ(text.rfind("The disk holding " + home.File("study") + " is full: ", 0), 0u) << text;
        EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
        EXPECT_NE(text.find("The collection is now read-only."), std::string::npos) << text;
      }
      // The program's open after the failing command says nothing more: a later command
      // has said it.
      boxes.shown.clear();
      db.ReopenAfterWriteFailure();
      EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
      EXPECT_EQ(AccessMode(), amRead);
      // Nothing of the refused commands was stored.
      EXPECT_EQ(ReopenChecked(command.name), before);
    }
}

// A collection whose header file may not be written opens read-only and says why, once.
TEST_F(WriteFailureTest, ACollectionOpenedReadOnlySaysWhichFileMayNotBeWritten) {
  db.CloseCollection();
  fs::permissions(home.File("study.Kno"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  boxes.shown.clear();
  Open();
  EXPECT_EQ(AccessMode(), amRead);
  ASSERT_EQ(boxes.shown.size(), 1u) << boxes.LastText();
  EXPECT_EQ(boxes.shown[0].text, "The collection " + home.File("study") + " opens for reading only: its file " +
                                     home.File("study.Kno") + " may not be written");
  db.CloseCollection();
  fs::permissions(home.File("study.Kno"), fs::perms::owner_write, fs::perm_options::add);
}

// The collection's files made read-only while it is open (no file may be opened for
// writing any more): each command says so once, with the reason, and the collection turns
// read-only; reading it afterwards says nothing more, and once it may be written again it
// opens whole and as before the command.
TEST_F(WriteFailureTest, FilesMadeReadOnlyWhileOpenAreSaidOnceAndTurnTheCollectionReadOnly) {
  for (const TCommand& command : Commands()) {
    SCOPED_TRACE(command.name);
    Restore();
    const std::map<std::int32_t, std::string> before = Facts();
    boxes.shown.clear();
    FailWriteOpens(EACCES);
    BeginStoreCommand();
    command.run();
    // The program opens the collection again after the command, its files still read-only.
    db.ReopenAfterWriteFailure();
    ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
    const std::string& text = boxes.shown[0].text;
    EXPECT_EQ(boxes.shown[0].kind, "MsgDialogError");
    EXPECT_EQ(text.rfind("Cannot write " + home.File("study/"), 0), 0u) << text;
    EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
    EXPECT_NE(text.find("The collection is now read-only."), std::string::npos) << text;
    EXPECT_EQ(AccessMode(), amRead);
    // Browsing the read-only collection reads every element and says nothing.
    BeginStoreCommand();
    Facts();
    EXPECT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
    FailWriteOpens(0);
    EXPECT_EQ(ReopenChecked(command.name), before);
  }
}

}  // namespace
}  // namespace qv
