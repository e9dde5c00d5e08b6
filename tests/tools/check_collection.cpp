// Checks by hand of a collection on the disk (not among the suite's tests).
//
// QV_CHECK_COLLECTION names a collection (its header file): it is opened with the
// program's open and damage checks, then its stores are checked against its element
// records. Every finding is a failure, printed; none leaves the collection whole.
//
// QV_DRIVE_COLLECTION names a collection to work on as a user does, on a disk that may be
// full: items added with texts, outstanding items graded, a postpone, a delete; after each
// command a failed write is met as the program meets it (the collection opened again
// read-only, the failure said), and the commands that write are no longer given, as the
// program's windows no longer offer them. Each box shown is printed.
//
//   QV_CHECK_COLLECTION=/path/to/collection.Kno build/tests/check_collection
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "collection/commits.h"
#include "collection/damage_checks.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"
#include "scheduling/postpone.h"
#include "support/item_texts.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "support/collection_agreement.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

TEST(CheckCollection, TheNamedCollectionOpensUndamagedAndItsStoresAgree) {
  const char* named = std::getenv("QV_CHECK_COLLECTION");
  if (!named || !*named) GTEST_SKIP() << "QV_CHECK_COLLECTION names no collection";
  test::TRecordingBoxes boxes;
  SetAccessMode(amFull);
  TDatabase db;
  std::string path = named;
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen()) << path;
  for (const std::string& found : DamageFound(db)) ADD_FAILURE() << "damage: " << found;
  for (const test::TShownBox& box : boxes.shown) ADD_FAILURE() << "box at the open: " << box.kind << ": " << box.text;
  test::CheckCollectionAgreement(db, RemoveExtension(path) + "/info");
  db.CloseCollection();
}

TEST(CheckCollection, TheNamedCollectionIsWorkedOnAsAUserWould) {
  const char* named = std::getenv("QV_DRIVE_COLLECTION");
  if (!named || !*named) GTEST_SKIP() << "QV_DRIVE_COLLECTION names no collection";
  test::TRecordingBoxes boxes;
  SetAccessMode(amFull);
  TDatabase db;
  std::string path = named;
  db.SetSilentCreate(true);
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen()) << path;
  // What the program does once a command has returned.
  const auto afterCommand = [&](const char* command) {
    if (StoreWriteFailure().error != 0 && !StoreWriteFailure().said) db.ReopenAfterWriteFailure();
    std::printf("%-10s boxes so far %zu, %s\n", command, boxes.shown.size(),
                AccessMode() == amRead ? "read-only" : "writable");
  };
  const auto writable = [] { return AccessMode() != amRead; };
  for (int i = 0; i < 20 && writable(); ++i) {
    {
      TStoreOperation operation;
      const std::int32_t n = db.AddElement(0, 1, etItem, 0);
      if (n > 0 && db.PendingQueue()) db.PendingQueue()->AddElement(n, false);
      if (n > 0) test::StoreItemTexts(db, n, static_cast<unsigned>(1000 + i));
      if (n > 0) db.CommitElement(n, -1, false);
    }
    afterCommand("add");
  }
  for (int i = 0; i < 5 && writable() && db.OutstandingItems() && db.OutstandingItems()->Count() > 0; ++i) {
    CommitItemGrade(db, db.OutstandingItems()->PeekFirst(), 4);
    afterCommand("grade");
  }
  if (writable()) {
    TPostponeData postpone;
    postpone.ByPriority = false;
    ExecutePostpone(db, postpone);
    afterCommand("postpone");
  }
  if (writable() && db.GetElementCount() > 3) {
    db.DeleteElement(db.GetElementCount());
    afterCommand("delete");
  }
  for (const test::TShownBox& box : boxes.shown) std::printf("box %s: %s\n", box.kind.c_str(), box.text.c_str());
  db.CloseCollection();
  std::printf("closed\n");
}

}  // namespace
}  // namespace qv
