#include "browsing/random_test.h"

#include <algorithm>

#include "browsing/browser_grid.h"
#include "collection/database.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"

namespace qv {

std::uint16_t FirstOutstandingDay(TDatabase& db) {
  std::int32_t day = db.Header().LastDayOfRepetitions;
  const std::int32_t today = db.Today();
  std::int32_t items = 0, topics = 0;
  while (day < today && db.GetWorkload(day, items, topics) <= 0) ++day;
  return static_cast<std::uint16_t>(std::max(day, 1));
}

namespace {

// Sets of elements that are not pending cannot be memorized by the test.
bool CanMemorize(std::uint8_t kind, bool memorize) {
  if (memorize && (kind == bkDrill || kind == bkOutstanding || kind == bkDismissed || kind == bkMemorized ||
                   kind == bkLeeches || kind == bkSemiLeeches)) {
    ReportError("Cannot memorize tested items in this test type");
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<TQueue> PrepareRandomTest(TDatabase& db, std::uint8_t kind, TBrowserParameters parameters,
                                          bool memorize) {
  if (!CanMemorize(kind, memorize)) return nullptr;
  db.ClearRandomTest();
  TRandomTest& test = db.RandomTestSet();
  test.set = std::make_unique<TItems>(db, kind);
  parameters.dayFrom = FirstOutstandingDay(db);
  parameters.dayTo = static_cast<std::uint16_t>(db.Today());
  test.set->FillOut(parameters);
  test.caption = BrowserKindCaption(db, kind, parameters, false);
  test.count = test.set->Count();
  db.RefreshStatisticsWindow();
  auto list = std::make_unique<TQueue>();
  list->AddQueue(test.set->Elements(), true);
  return list;
}

std::unique_ptr<TQueue> PrepareListRandomTest(TDatabase& db, std::uint8_t kind, const TQueue& elements,
                                              const std::string& caption, bool memorize) {
  if (!CanMemorize(kind, memorize)) return nullptr;
  db.FreeBranchLearning();
  db.ClearRandomTest();
  TRandomTest& test = db.RandomTestSet();
  test.set = std::make_unique<TItems>(db, kind);
  test.set->Elements().AddQueue(elements, true);
  test.caption = caption;
  test.count = test.set->Count();
  db.RefreshStatisticsWindow();
  auto list = std::make_unique<TQueue>();
  list->AddQueue(elements, true);
  return list;
}

void RandomizeRepetitions(TDatabase& db) {
  const TQueue* outstanding = db.OutstandingQueue();
  if (!outstanding || outstanding->Count() == 0) {
    MessageBoxes().MsgDialogInformation("Nothing to randomize");
    return;
  }
  TItems set(db, bkOutstanding);
  TBrowserParameters parameters = DefaultBrowserParameters();
  parameters.dayFrom = FirstOutstandingDay(db);
  parameters.dayTo = static_cast<std::uint16_t>(db.Today());
  parameters.outstandingKind = 0;
  set.FillOut(parameters);
  set.Elements().Shuffle();
  set.Reschedule(parameters.dayFrom, parameters.dayTo, parameters.dayTo, parameters.dayTo);
}

}  // namespace qv
