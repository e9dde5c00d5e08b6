// A check by hand of a collection on the disk (not one of the suite's tests): opens the
// collection that QV_CHECK_COLLECTION names (its header file) with the program's open and
// damage checks, then checks that its stores agree with its element records. Every
// finding is a failure, printed; none leaves the collection whole.
//
//   QV_CHECK_COLLECTION=/path/to/collection.Kno build/tests/check_collection
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "collection/damage_checks.h"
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

}  // namespace
}  // namespace qv
