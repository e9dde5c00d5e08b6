// The element window's display of an element: entering, leaving and saving it by the
// modified flags, deleted and out-of-range elements, access modes, the locks and the
// learning buttons.
#include <gtest/gtest.h>

#include "element_window/element_window_fixture.h"

namespace qv {
namespace {

using test::ElementWindowTest;

class ElWindTest : public ElementWindowTest {
 public:
  std::string ComponentFile() const { return test::ReadBytes(Info("compon.dat")); }
  // The element's own stored component data, loaded afresh from the disk.
  std::u16string StoredText(std::int32_t n, int component) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    if (!data.LoadElement(n)) return u"<none>";
    std::int32_t member = data.GetTextMember(component);
    return member > 0 ? Texts().GetMemberText(member) : u"";
  }
  std::int32_t StoredMember(std::int32_t n, int component) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    return data.LoadElement(n) ? data.GetTextMember(component) : -1;
  }
  TElementParameters StoredParameters(std::int32_t n) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(n);
    return data.Parameters();
  }
};

TEST_F(ElWindTest, ElementIsSavedWhenLeftOnlyWhenModified) {
  const std::int32_t a = AddItem(u"first");
  const std::int32_t b = AddItem(u"second");
  window->GoToElement(a);
  ASSERT_EQ(window->DisplayedElement(), a);
  EXPECT_EQ(window->ModifiedFlags(), 0);
  const std::string untouched = ComponentFile();
  window->GoToElement(b);
  EXPECT_EQ(ComponentFile(), untouched);

  window->GoToElement(a);
  window->ComponentData().SetTextMember(1, Texts().AddText(u"edited"), false);
  window->SetModified(kModifiedOwn);
  EXPECT_EQ(window->ModifiedFlags(), kModifiedOwn);
  window->GoToElement(b);
  EXPECT_EQ(StoredText(a, 1), u"edited");
  EXPECT_EQ(StoredText(a, 2), u"answer");

  // A modified component data without a flag is saved as an own change.
  window->GoToElement(a);
  window->ComponentData().SetTextMember(1, Texts().AddText(u"again"), false);
  EXPECT_EQ(window->ModifiedFlags(), 0);
  window->StoreElement();
  EXPECT_EQ(StoredText(a, 1), u"again");
  EXPECT_EQ(window->ModifiedFlags(), 0);
}

TEST_F(ElWindTest, BackgroundChangeOfAnElementWithATemplateIsSaved) {
  TComponentData layout(db);
  layout.NewComponent(1, ctText);
  layout.SetTextMember(1, Texts().AddText(u"template text"), false);
  auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
  const std::int32_t member = templates.AddTemplate("layout", 0, true, layout);
  layout.DisposeComponents();
  ASSERT_GT(member, 0);
  const std::int32_t a = AddItem(u"own");
  db.SetTemplate(a, member);

  window->GoToElement(a);
  ASSERT_EQ(window->TemplateUsed(), member);
  TElementParameters parameters = window->ComponentData().Parameters();
  parameters.BackgroundStyle = 3;  // the arrangement "Stretch"
  window->ComponentData().SetParameters(parameters);
  window->SetModified(kModifiedParameters);
  EXPECT_TRUE(window->ModifiedFlags() & kModifiedOwn);
  window->GoToElement(1);
  EXPECT_EQ(StoredParameters(a).BackgroundStyle, 3);
  EXPECT_EQ(db.GetTemplate(a), member);
}

TEST_F(ElWindTest, ModifiedFlagRules) {
  const std::int32_t a = AddItem(u"q");
  window->GoToElement(a);
  window->SetModified(kModifiedTemplate);
  // Without a template every change is an own change.
  EXPECT_EQ(window->ModifiedFlags(), kModifiedTemplate | kModifiedOwn);
  window->SetModified(kModifiedTemplateSkip);
  EXPECT_EQ(window->ComponentData().Parameters().ChangeMark, kTemplateSkipSourceExtras);
  window->SetModified(kModifiedOwnDetach);
  EXPECT_EQ(window->ComponentData().Parameters().ChangeMark, kTemplateDeleteExtras);
  window->SetModified(0);
  EXPECT_EQ(window->ModifiedFlags(), 0);
  EXPECT_FALSE(window->ComponentData().IsModified());
}

TEST_F(ElWindTest, DeletedElementsGiveWayToTheNextInTreeOrder) {
  const std::int32_t a = AddItem(u"a");
  const std::int32_t b = AddItem(u"b");
  const std::int32_t c = AddItem(u"c");
  db.DeleteElement(b);
  window->GoToElement(b);
  EXPECT_EQ(window->DisplayedElement(), c);
  db.DeleteElement(c);
  window->GoToElement(a);
  window->GoToElement(c);
  EXPECT_EQ(window->DisplayedElement(), 0);
}

TEST_F(ElWindTest, ElementBeyondTheEndIsReportedAndNothingChanges) {
  const std::int32_t a = AddItem(u"a");
  window->GoToElement(a);
  const std::int32_t count = db.GetElementCount();
  window->GoToElement(count + 5);
  EXPECT_EQ(boxes.LastText(), "Element beyond the end of the collection\r\nElement: " + std::to_string(count + 5) +
                                  "\r\nLast element: " + std::to_string(count));
  EXPECT_EQ(window->DisplayedElement(), a);
}

TEST_F(ElWindTest, EnteringTheDisplayedElementAgainOnlyReappliesTheMode) {
  const std::int32_t a = AddItem(u"a");
  std::vector<std::int32_t> history;
  window->Services().addToHistory = [&](std::int32_t n) { history.push_back(n); };
  window->GoToElement(a);
  EXPECT_EQ(history, std::vector<std::int32_t>{});  // nothing was shown before
  EXPECT_TRUE(view.Posted(UM_AUTOPLAY, a));
  window->GoToElement(1);
  EXPECT_EQ(history, std::vector<std::int32_t>{a});
  view.posts.clear();
  window->GoToElement(1);
  EXPECT_EQ(history, std::vector<std::int32_t>{a});
  EXPECT_TRUE(view.Posted(UM_AUTOPLAY, 1));
  EXPECT_FALSE(view.Posted(UM_SETDEFAULTFOCUS, 1));  // no activation: nothing reloaded
}

TEST_F(ElWindTest, ReadAccessSavesNothingAndKeepsPresentation) {
  const std::int32_t a = AddItem(u"a");
  SetAccessMode(amRead);
  window->ApplyAccessMode();
  EXPECT_FALSE(view.Part(TElWindPart::LearningBar));
  EXPECT_FALSE(view.Enabled(TElWindButton::Learn));
  window->GoToElement(a);
  const std::string before = ComponentFile();
  window->ComponentData().SetTextMember(1, Texts().AddText(u"edited"), false);
  window->SetModified(kModifiedOwn);
  window->SetElementMode(emQuestion);
  EXPECT_EQ(window->ElementMode(), emPresentation);
  window->GoToElement(1);
  EXPECT_EQ(ComponentFile(), before);
}

TEST_F(ElWindTest, DeactivationLockKeepsTheElementFromBeingStored) {
  const std::int32_t a = AddItem(u"a");
  window->GoToElement(a);
  const std::int32_t original = StoredMember(a, 1);
  bool changed = false;
  EXPECT_FALSE(window->LockDeactivation(true, changed));
  EXPECT_TRUE(changed);
  window->ComponentData().SetTextMember(1, Texts().AddText(u"edited"), false);
  window->SetModified(kModifiedOwn);
  window->StoreElement();
  EXPECT_EQ(StoredMember(a, 1), original);
  window->UnlockDeactivation(changed);
  EXPECT_FALSE(window->DeactivationLocked());
  window->StoreElement();
  EXPECT_EQ(StoredText(a, 1), u"edited");
}

TEST_F(ElWindTest, RefreshKeepsTheLearningStateAndTheMode) {
  const std::int32_t a = AddItem(u"q");
  Memorize(a);
  GoToDay(2);
  window->LearnClick();
  window->ShowAnswerClick();
  window->GradeClick(3);
  window->RefreshElement();
  EXPECT_EQ(window->DisplayedElement(), a);
  EXPECT_EQ(window->ElementMode(), emGraded);
  EXPECT_EQ(window->Grade(), 3);
  EXPECT_EQ(window->LearningMode(), 1);
  EXPECT_EQ(Record(a).LastRepetition, 1);  // the refresh commits nothing
}

TEST_F(ElWindTest, LearningButtonsFollowTheElementsStatus) {
  const std::int32_t pending = AddItem(u"p");
  const std::int32_t memorized = AddItem(u"m");
  Memorize(memorized);
  struct Case {
    std::int32_t element;
    bool commit;
    bool reset;
    bool dismiss;
  } cases[] = {{pending, true, false, true},
               {memorized, false, true, true},
               {1, false, false, Record(1).Status != esDismissed}};
  for (const Case& c : cases) {
    window->GoToElement(c.element);
    EXPECT_TRUE(view.Enabled(TElWindButton::Learn)) << c.element;
    EXPECT_EQ(view.Enabled(TElWindButton::Commit), c.commit) << c.element;
    EXPECT_EQ(view.Enabled(TElWindButton::ResetButton), c.reset) << c.element;
    EXPECT_EQ(view.Enabled(TElWindButton::Dismiss), c.dismiss) << c.element;
  }
}

TEST_F(ElWindTest, EscOnTheAnswerPageStopsLearning) {
  const std::int32_t a = AddItem(u"q");
  Memorize(a);
  GoToDay(2);
  window->LearnClick();
  ASSERT_EQ(view.page, TLearningBarPage::ShowAnswer);
  window->ExecuteEscProcedure();
  EXPECT_EQ(window->LearningMode(), 0);
  EXPECT_EQ(window->ElementMode(), emPresentation);
  EXPECT_EQ(view.page, TLearningBarPage::Display);
}

}  // namespace
}  // namespace qv
