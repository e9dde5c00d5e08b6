// Imported element records written in place of an element's record, and items appended
// for imported texts: what the element keeps, where the imported status puts it, and the
// header's counts that must still agree with the records (the whole collection checked
// where no memorized element lacks the history an importer writes first).
#include <gtest/gtest.h>

#include "foundation/store_journal.h"
#include "collection/database.h"
#include "exchange/element_transfer.h"
#include "exchange/exchange_collection.h"
#include "exchange/qa_text.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "support/collection_agreement.h"

namespace qv {
namespace {

struct ImportedElementDataTest : ::testing::Test, test::TExchangeCollection {
  std::int32_t Pending(TElementType type) {
    const std::int32_t n = db.AddElement(0, 1, type, 0);
    db.PendingQueue()->AddElement(n, false);
    return n;
  }
  TItemInfo Record(std::int32_t n) {
    TItemInfo r{};
    EXPECT_TRUE(db.ReadElementData(n, r));
    return r;
  }
  static TItemInfo Imported(TElementType type, TElementStatus status, std::uint16_t interval = 0,
                            std::uint16_t uFactor = 0) {
    TItemInfo r{};
    r.Type = type;
    r.Status = status;
    r.Repetitions = 3;
    r.Lapses = 1;
    r.Interval = interval;
    r.AFactor = 3500;
    r.UFactor = uFactor;
    r.Title = 77777;
    r.Comment = 88888;
    r.Template = 99999;
    r.HistoryHead = 55555;
    return r;
  }
  void CheckAgreement() {
    {
      TStoreOperation operation;
      db.SaveQueues();
      db.WriteDataRecord(false);
    }
    test::CheckCollectionAgreement(db, home.File("study/info"));
  }
  // The element takes the imported record, in one store operation as an import's step is.
  bool Integrate(std::int32_t n, const TItemInfo& r, std::int32_t lastDay) {
    TStoreOperation operation;
    return IntegrateElementData(db, n, r, lastDay);
  }
};

TEST_F(ImportedElementDataTest, AMemorizedRecordFromEarlierDaysComesOnDayOneWithItsFactorsScaled) {
  const std::int32_t n = Pending(etItem);
  db.SetTitleText(n, u"Mine");
  const TItemInfo before = Record(n);
  db.Header().LastDayOfRepetitions = 40;
  // Last repetition on day -20 with an interval of 10: due on day -10, before the first day.
  EXPECT_TRUE(Integrate(n, Imported(etItem, esMemorized, 10, 2000), -20));
  const TItemInfo r = Record(n);
  EXPECT_EQ(r.Status, esMemorized);
  EXPECT_EQ(r.LastRepetition, -20);
  EXPECT_EQ(r.Interval, 21);
  EXPECT_EQ(r.UFactor, 4200);  // 2000 x 21 / 10
  EXPECT_EQ(r.AFactor, 3500);
  EXPECT_EQ(r.Repetitions, 3);
  // What is the element's own stays.
  EXPECT_EQ(r.Title, before.Title);
  EXPECT_EQ(r.Comment, before.Comment);
  EXPECT_EQ(r.Template, before.Template);
  EXPECT_EQ(r.ComponentPosition, before.ComponentPosition);
  EXPECT_EQ(r.HistoryHead, before.HistoryHead);
  EXPECT_EQ(db.GetTitleText(n), u"Mine");
  EXPECT_EQ(db.Schedule()->GetElement(n), 1);
  EXPECT_FALSE(db.PendingQueue()->Contains(n));
  EXPECT_EQ(db.Header().LastDayOfRepetitions, 1);
  EXPECT_EQ(db.Header().Memorized, 1);
  EXPECT_EQ(db.Header().MemorizedItems, 1);
  // Stretched a hundredfold, the U-Factor stops at its upper limit.
  EXPECT_TRUE(Integrate(n, Imported(etItem, esMemorized, 1, 2000), -100));
  EXPECT_EQ(Record(n).Interval, 101);
  EXPECT_EQ(Record(n).UFactor, 60000);
  EXPECT_EQ(db.Header().Memorized, 1);
  EXPECT_EQ(db.Schedule()->GetElement(n), 1);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// The last repetition's date as an import reads it: a date before the collection's first
// day is a day before day 1 (the integration above brings it to day 1), not a wrong date.
TEST_F(ImportedElementDataTest, ALastRepetitionBeforeTheFirstDayIsADayBeforeDayOne) {
  const std::int32_t n = Pending(etItem);
  const struct {
    std::string text;
    std::int32_t day;
  } cases[] = {{FormatDateTime("dd.mm.yyyy", db.DayToDate(1) - 20), -19},
               {FormatDateTime("dd.mm.yyyy", db.DayToDate(5)), 5},
               {"0", 0},
               {"31.02.2000", 0}};
  for (const auto& c : cases) {
    TTransferredElement e;
    e.lastRepetitionText = c.text;
    TItemInfo r{};
    EXPECT_EQ(ImportedLastDay(db, e, r, n), c.day) << c.text;
  }
}

TEST_F(ImportedElementDataTest, EachImportedStatusTakesTheElementWhereItLeads) {
  const std::int32_t n = Pending(etItem);
  // Memorized onto a pending item.
  ASSERT_TRUE(Integrate(n, Imported(etItem, esMemorized, 5, 1500), db.Today()));
  EXPECT_EQ(db.Schedule()->GetElement(n), db.Today() + 5);
  EXPECT_EQ(db.Header().Memorized, 1);
  EXPECT_EQ(db.Header().MemorizedItems, 1);
  // Pending onto the memorized item: out of the schedule and into the pending queue.
  ASSERT_TRUE(Integrate(n, Imported(etItem, esPending), 0));
  EXPECT_EQ(Record(n).Status, esPending);
  EXPECT_EQ(db.Schedule()->GetElement(n), 0);
  EXPECT_TRUE(db.PendingQueue()->Contains(n));
  EXPECT_EQ(db.Header().Memorized, 0);
  EXPECT_EQ(db.Header().MemorizedItems, 0);
  CheckAgreement();
  // A dismissed topic onto the pending item: out of the queue, and one item fewer.
  const std::int32_t items = db.Header().Items;
  ASSERT_TRUE(Integrate(n, Imported(etTopic, esDismissed), 0));
  EXPECT_EQ(Record(n).Type, etTopic);
  EXPECT_EQ(Record(n).Status, esDismissed);
  EXPECT_FALSE(db.PendingQueue()->Contains(n));
  EXPECT_EQ(db.Header().Items, items - 1);
  // And an item again: one item more.
  ASSERT_TRUE(Integrate(n, Imported(etItem, esDismissed), 0));
  EXPECT_EQ(db.Header().Items, items);
  CheckAgreement();
  // A deleted record changes nothing.
  const TItemInfo kept = Record(n);
  EXPECT_FALSE(Integrate(n, Imported(etTopic, esDeleted), 0));
  EXPECT_EQ(Record(n).Type, kept.Type);
  EXPECT_EQ(Record(n).Status, kept.Status);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  // An element that is not there is reported.
  EXPECT_FALSE(Integrate(db.GetElementCount() + 5, Imported(etItem, esPending), 0));
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.LastText().rfind("Cannot integrate ", 0), 0u) << boxes.LastText();
}

TEST_F(ImportedElementDataTest, AnItemFromTextsGoesUnderItsHookInNoCategoryAndAGoneHookTakesNothing) {
  const std::int32_t hook = db.AddElement(0, 1, etTopic, 0);
  CollectionOptions().currentCategory = 1;
  TQAItemTexts texts;
  texts.question = "Capital of Peru?";
  texts.answers[0] = "Lima";
  const std::int32_t n = AddQAItem(db, hook, texts, TQAImportChoices{});
  ASSERT_GT(n, 0);
  EXPECT_EQ(db.GetParent(n), hook);
  EXPECT_EQ(db.GetCategory(n), 0);
  EXPECT_TRUE(db.PendingQueue()->Contains(n));
  // The hook deleted: reported, and nothing added.
  db.DeleteElementRecord(hook);
  const std::int32_t count = db.GetElementCount();
  EXPECT_EQ(AddQAItem(db, hook, texts, TQAImportChoices{}), 0);
  EXPECT_EQ(db.GetElementCount(), count);
  EXPECT_EQ(boxes.LastText(), "Import append hook does not exists\r\n" + std::to_string(hook));
}

}  // namespace
}  // namespace qv
