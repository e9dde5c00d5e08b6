// A browser's list under the branch operations (Mercy among them), its postpone with the
// "Current browser" scope, its advance, and the random tests over element sets.
#include "browsing/browser_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "browsing/branch_fixture.h"
#include "browsing/random_test.h"
#include "collection/collection_days.h"
#include "collection/subset_processing.h"
#include "foundation/queue.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_records.h"
#include "scheduling/postpone.h"
#include "scheduling/postpone_dialog.h"
#include "support/item_texts.h"

namespace qv {
namespace {

using test::Elements;

// Stands in for the real hooks: each call copies the queue it is handed, in queue order, into a
// new entry of lists. A test can then tell how often the form was asked for and with which
// elements. Queue positions start at 1, while the copy is an ordinary vector starting at 0.
class TMercyRecorder final : public TSubsetProcessingHooks {
 public:
  std::int32_t ShowMercyForm(TQueue& list) override {
    lists.emplace_back();
    for (int j = 1; j <= list.Count(); ++j) lists.back().push_back(list.GetElement(j));
    return list.Count();
  }
  std::vector<Elements> lists;
};

class BrowserOperationsTest : public test::BranchCollectionTest {
 protected:
  void SetUp() override {
    BranchCollectionTest::SetUp();
    // The install call hands back the hooks that were active before. They are kept because mercy
    // is a member of this fixture and must not stay installed once the fixture is gone.
    previous_ = InstallSubsetProcessingHooks(&mercy);
  }
  void TearDown() override {
    InstallSubsetProcessingHooks(previous_);
    // A test may have installed a lambda that captures its own locals by reference, so the dialog
    // is reset here before another test can call it.
    InstallPostponeDialog(nullptr);
    BranchCollectionTest::TearDown();
  }
  std::string Subsets() {
    std::string folder;
    EXPECT_TRUE(GetSubsetsFolder(db, folder));
    return folder;
  }
  TMercyRecorder mercy;
  TSubsetProcessingHooks* previous_ = nullptr;
};

TEST_F(BrowserOperationsTest, SpreadHandsTheWholeListToMercyAfterYes) {
  const Elements e = {AddMemorized(etItem), AddMemorized(etTopic), AddMemorized(etItem)};
  std::unique_ptr<TQueue> holder;
  TQueue* list = List(e, holder);
  boxes.answers = {idNo};
  EXPECT_FALSE(ProcessBrowserList(db, *list, eoReschedule));
  // Answering No must stop the run before the hook is reached, so not even an empty list has been
  // recorded.
  EXPECT_TRUE(mercy.lists.empty());
  EXPECT_EQ(boxes.LastText(), "Do you want to reschedule browser elements");
  boxes.answers = {idYes};
  EXPECT_TRUE(ProcessBrowserList(db, *list, eoReschedule));
  ASSERT_EQ(mercy.lists.size(), 1u);
  // Comparing whole vectors checks the order as well as the members, and that the topic in the
  // middle was not filtered out.
  EXPECT_EQ(mercy.lists[0], e);
  // Without full access nothing is asked and nothing runs.
  SetAccessMode(amLearn);
  // Emptied first, so that the check below speaks only of the call made under the restricted
  // access mode.
  boxes.shown.clear();
  EXPECT_FALSE(ProcessBrowserList(db, *list, eoReschedule));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(BrowserOperationsTest, PostponeOpensTheDialogOnTheBrowserScope) {
  const Elements e = {AddMemorized(etItem), AddMemorized(etItem)};
  std::unique_ptr<TQueue> holder;
  TQueue* list = List(e, holder);
  // Stays empty unless the dialog is really opened, which the ASSERT below relies on before
  // reading its fields.
  std::optional<TPostponeData> shown;
  InstallPostponeDialog([&](TDatabase&, const TPostponeData& data) { shown = data; });
  EXPECT_EQ(PostponeBrowserList(db, *list), 0);  // the dialog postponed nothing
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->ScopeKind, 2);
  EXPECT_FALSE(shown->Dilute);
  EXPECT_EQ(shown->ScopeFile, Subsets() + "/postponing.sub");
  // Reads the scope file back from disk, to show that the list was written there and not merely
  // named in the dialog's data.
  TQueue written(shown->ScopeFile, false);
  ASSERT_EQ(written.Count(), 2);
  EXPECT_EQ(written.GetElement(1), e[0]);
  EXPECT_EQ(PostponeBranchScopeText(db, *shown), "Current browser");
}

TEST_F(BrowserOperationsTest, AdvanceAsksTheRangeAndCancelWritesNothing) {
  const Elements e = {AddMemorized(etTopic)};
  std::unique_ptr<TQueue> holder;
  TQueue* list = List(e, holder);
  // The scripted input is the escape character, which the input box takes as a cancel.
  boxes.inputs = {"\x1b"};
  EXPECT_FALSE(AdvanceBrowserList(db, *list, 1));
  EXPECT_FALSE(std::filesystem::exists(Subsets() + "/advance.sub"));
}

TEST_F(BrowserOperationsTest, RandomTestHoldsTheSetOfItsKind) {
  const std::int32_t p1 = Add(etItem, esPending), p2 = Add(etTopic, esPending);
  // A memorized element beside the two pending ones: if the set ignored its kind, the count below
  // would be 3 instead of 2.
  AddMemorized(etItem);
  std::unique_ptr<TQueue> list = PrepareRandomTest(db, bkPending, DefaultBrowserParameters(), true);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_TRUE(list->Contains(p1));
  EXPECT_TRUE(list->Contains(p2));
  EXPECT_EQ(db.RandomTestSet().count, 2);
  ASSERT_NE(db.RandomTestSet().set, nullptr);
  EXPECT_EQ(db.RandomTestSet().set->Kind(), bkPending);
  // rfind with position 0 matches only at the start, so this checks the caption's beginning and
  // leaves the rest of it free.
  EXPECT_EQ(db.RandomTestSet().caption.rfind("Pending elements", 0), 0u) << db.RandomTestSet().caption;
  // Memorizing what is tested is refused for sets that hold no pending elements; the
  // earlier test stays.
  for (std::uint8_t kind : {bkDrill, bkOutstanding, bkDismissed, bkMemorized, bkLeeches, bkSemiLeeches}) {
    // Cleared for each kind, otherwise the refusal shown for the previous kind could satisfy the
    // check for this one.
    boxes.shown.clear();
    EXPECT_EQ(PrepareRandomTest(db, kind, DefaultBrowserParameters(), true), nullptr) << int(kind);
    EXPECT_EQ(boxes.LastText(), "Cannot memorize tested items in this test type");
  }
  EXPECT_EQ(db.RandomTestSet().count, 2);
  // Without memorizing a set of memorized elements is tested; an empty set gives an empty list.
  std::unique_ptr<TQueue> memorized = PrepareRandomTest(db, bkMemorized, DefaultBrowserParameters(), false);
  ASSERT_NE(memorized, nullptr);
  EXPECT_EQ(memorized->Count(), 1);
  std::unique_ptr<TQueue> drill = PrepareRandomTest(db, bkTasks, DefaultBrowserParameters(), false);
  ASSERT_NE(drill, nullptr);  // no tasks: an empty test
  EXPECT_EQ(drill->Count(), 0);
  // Unlike a refusal, which returns null and keeps the earlier test, an empty set is accepted and
  // replaces it, so the count drops to 0.
  EXPECT_EQ(db.RandomTestSet().count, 0);
  db.ClearRandomTest();
  EXPECT_EQ(db.RandomTestSet().set, nullptr);
}

TEST_F(BrowserOperationsTest, ABrowsersRandomTestHoldsExactlyItsListWithItsCaption) {
  const std::int32_t a = Add(etItem, esPending), c = AddMemorized(etItem);
  Add(etTopic, esPending);
  TQueue shown;
  // c goes in before a, the reverse of their creation, so a list rebuilt in element order would
  // not match. The pending topic added above is left out and must not turn up in the test.
  for (std::int32_t n : {c, a}) shown.AddElement(n, true);  // a browser's own list, not its kind's set
  std::unique_ptr<TQueue> list = PrepareListRandomTest(db, bkSubset, shown, "Subset (2 elements)", true);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(test::Entries(*list), (Elements{c, a}));
  ASSERT_NE(db.RandomTestSet().set, nullptr);
  EXPECT_EQ(db.RandomTestSet().set->Kind(), bkSubset);
  EXPECT_EQ(test::Entries(db.RandomTestSet().set->Elements()), (Elements{c, a}));
  EXPECT_EQ(db.RandomTestSet().caption, "Subset (2 elements)");
  EXPECT_EQ(db.RandomTestSet().count, 2);
  // Random learning of a browser whose elements are not pending is refused; the test
  // set stays.
  boxes.shown.clear();
  // The same list was accepted above as bkSubset, although it holds the memorized c. The refusal
  // therefore follows the kind passed in, not the status of the elements.
  EXPECT_EQ(PrepareListRandomTest(db, bkMemorized, shown, "Memorized", true), nullptr);
  EXPECT_EQ(boxes.LastText(), "Cannot memorize tested items in this test type");
  EXPECT_EQ(db.RandomTestSet().count, 2);
  EXPECT_NE(PrepareListRandomTest(db, bkMemorized, shown, "Memorized", false), nullptr);
}

TEST_F(BrowserOperationsTest, RandomizeRepetitionsKeepsTodaysRepetitionsOnToday) {
  RandomizeRepetitions(db);
  EXPECT_EQ(boxes.LastText(), "Nothing to randomize");
  const Elements e = {AddMemorized(etItem), AddMemorized(etItem), AddMemorized(etTopic)};
  // All three are made due today before the outstanding queue is collected; the run above, with
  // none due, had nothing to work on.
  for (std::int32_t n : e) db.RescheduleElement(n, db.Today());
  db.CollectTodaysOutstanding(true);
  ASSERT_EQ(db.OutstandingQueue()->Count(), 3);
  boxes.answers = {idYes, idYes, idYes};
  RandomizeRepetitions(db);
  for (std::int32_t n : e) {
    const TItemInfo r = Record(n);
    // The last repetition plus the interval gives the due day. The two parts may differ between
    // elements, but their sum must still be today: an interval of 5, for example, needs a last
    // repetition 5 days ago.
    EXPECT_EQ(r.LastRepetition + r.Interval, db.Today()) << n;
  }
  EXPECT_EQ(db.OutstandingQueue()->Count(), 3);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(BrowserOperationsTest, SwapQAExchangesQuestionAndAnswerAndATitleThatWasTheQuestion) {
  TRegistry* texts = db.GetRegistry(rkText);
  // An item with a question and an answer, titled with its question; a topic with one text.
  auto make = [&](TElementType type, std::initializer_list<const char16_t*> parts) {
    const std::int32_t n = Add(type, esPending);
    TComponentData data(db);
    // Releases the loaded components when the lambda returns.
    TDisposeOnExit dispose(data);
    data.SetElementNumber(n);
    int c = 0;
    for (const char16_t* part : parts) {
      // The counter is raised before use, so components are numbered from 1. For the item,
      // "Capital of Peru?" becomes component 1 and stays visible, and "Lima" becomes component 2,
      // the answer.
      EXPECT_TRUE(data.NewComponent(++c, ctText));
      EXPECT_TRUE(data.SetTextMember(c, texts->AddText(part), false));
      if (c == 1) data.SetDisplayAt(c, kShownAlways);
      else data.MakeAnswerComponent(c);
    }
    data.Save(n);
    return n;
  };
  const std::int32_t item = make(etItem, {u"Capital of Peru?", u"Lima"});
  const std::int32_t topic = make(etTopic, {u"Only a text"});
  auto members = [&](std::int32_t n) { return test::ComponentTexts(db, n); };
  TComponentData data(db);
  data.LoadElement(item);
  // The title is set from the text member of component 1, so it is the question's own text; this
  // must happen before the components are disposed.
  db.SetTitle(item, data.GetTextMember(1));
  data.DisposeComponents();
  std::unique_ptr<TQueue> holder;
  // The topic has no answer to exchange, so of the two elements listed only the item counts as
  // swapped.
  TQueue* list = List({item, topic}, holder);

  boxes.answers = {idNo};
  EXPECT_EQ(SwapQuestionsAndAnswers(db, *list), 0);
  EXPECT_EQ(members(item), (std::vector<std::u16string>{u"Capital of Peru?", u"Lima"}));

  boxes.answers = {idYes};
  EXPECT_EQ(SwapQuestionsAndAnswers(db, *list), 1);
  EXPECT_EQ(members(item), (std::vector<std::u16string>{u"Lima", u"Capital of Peru?"}));
  // The title followed the swap because it was the question's text: it now shows the new question.
  EXPECT_EQ(db.GetTitleText(item), u"Lima");
  EXPECT_EQ(members(topic), (std::vector<std::u16string>{u"Only a text"}));

  SetAccessMode(amLearn);
  EXPECT_EQ(SwapQuestionsAndAnswers(db, *list), 0);
  // A second swap would have put the question back first, so the unchanged order proves that
  // nothing ran.
  EXPECT_EQ(members(item), (std::vector<std::u16string>{u"Lima", u"Capital of Peru?"}));
}

}  // namespace
}  // namespace qv
