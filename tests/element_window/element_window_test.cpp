// The element window's display of an element: entering, leaving and saving it by the
// modified flags, deleted and out-of-range elements, access modes, the locks, the learning
// buttons, and the component windows it keeps in step with its modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "element_window/component_commands.h"
#include "element_window/component_controls.h"
#include "element_window/element_players.h"
#include "element_window/element_window_fixture.h"
#include "registries/templates.h"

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

// A change for every element that uses the template (a colour, AutoPlay, a stylesheet, a
// change that skips the source's extras) rewrites the template in the window's layout with
// the template's own contents: the element keeps its texts, another element made with the
// template shows none of them, and a component the template did not have is written
// without contents (or not at all when the source's extras are skipped).
TEST_F(ElWindTest, ATemplateChangeKeepsTheElementsTextsOutOfTheTemplate) {
  struct Case {
    const char* how;
    std::function<void()> change;
    int templateComponents;
    bool autoPlayOff;
  };
  auto colour = [&](std::uint8_t flags) {
    return [this, flags] {
      window->ComponentData().SetComponentColor(1, 0x00FF00);
      window->SetModified(flags);
    };
  };
  const Case cases[] = {
      {"colour for all elements", colour(kModifiedTemplate), 2, false},
      {"stylesheet", colour(kModifiedTemplate | kModifiedOwn), 2, false},
      {"source extras skipped", colour(kModifiedTemplateSkip), 1, false},
      {"AutoPlay", [this] { window->Players().SetAutoPlay(false); }, 2, true},
  };
  auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
  const std::int32_t other = AddItem(u"other");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The template's one Text holds a text of its own; the element brings a question
    // for it and an answer the template has no component for.
    const std::int32_t templateText = Texts().AddText(u"template question");
    TComponentData layout(db);
    layout.NewComponent(1, ctText);
    layout.SetTextMember(1, templateText, false);
    const std::int32_t member = templates.AddTemplate(c.how, 0, true, layout);
    layout.DisposeComponents();
    ASSERT_GT(member, 0);
    const int templateTextUses = Texts().GetReferenceCount(templateText);
    const std::int32_t a = AddItem(u"own question", u"own answer");
    db.SetTemplate(a, member);
    window->GoToElement(a);
    ASSERT_EQ(window->ComponentData().ComponentCount(), 2);
    c.change();
    window->GoToElement(other);

    const std::int32_t b = db.AddElement(0, 1, etItem, 0);
    db.SetTemplate(b, member);
    TComponentData own(db), stored(db), merged(db);
    TDisposeOnExit disposeOwn(own), disposeStored(stored), disposeMerged(merged);
    db.MergeComponentData(b, own, stored, merged);
    ASSERT_EQ(stored.ComponentCount(), c.templateComponents);
    EXPECT_EQ(stored.GetTextMember(1), templateText);
    if (c.templateComponents == 2) {
      EXPECT_EQ(stored.GetTextMember(2), 0);
    }
    EXPECT_EQ(Texts().GetReferenceCount(templateText), templateTextUses);
    // The layout went into the template.
    if (c.autoPlayOff)
      EXPECT_FALSE(stored.GetAutoPlay());
    else
      EXPECT_EQ(stored.GetComponentColor(1), 0x00FF00);

    window->GoToElement(b);
    auto shown = [&](int n) {
      std::int32_t text = window->ComponentData().GetTextMember(n);
      return text > 0 ? Texts().GetMemberText(text) : u"";
    };
    for (int n = 1; n <= window->ComponentData().ComponentCount(); ++n)
      EXPECT_EQ(shown(n), n == 1 ? u"template question" : u"") << n;
    // The element shows its own texts (its answer is one of the extras a template that
    // skips them leaves out) and keeps them stored.
    window->GoToElement(a);
    ASSERT_EQ(window->ComponentData().ComponentCount(), c.templateComponents);
    EXPECT_EQ(shown(1), u"own question");
    if (c.templateComponents == 2) {
      EXPECT_EQ(shown(2), u"own answer");
    }
    EXPECT_EQ(StoredText(a, 2), u"own answer");
    window->GoToElement(other);
  }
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
  // The element history, newest first.
  auto history = [&] {
    std::vector<std::int32_t> out;
    for (int i = 1; i <= window->History()->BackCount(); ++i) out.push_back(window->History()->BackAt(i));
    return out;
  };
  window->GoToElement(a);
  EXPECT_EQ(history(), std::vector<std::int32_t>{});  // nothing was shown before
  EXPECT_TRUE(view.Posted(UM_AUTOPLAY, a));
  window->GoToElement(1);
  EXPECT_EQ(history(), std::vector<std::int32_t>{a});
  view.posts.clear();
  window->GoToElement(1);
  EXPECT_EQ(history(), std::vector<std::int32_t>{a});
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

TEST_F(ElWindTest, TranslationButtonsFollowTheRegistriesAndOptions) {
  const std::int32_t a = AddItem(u"a");
  const int translation = static_cast<int>(TElWindButton::InstantTranslation);
  const int transcription = static_cast<int>(TElWindButton::InstantTranscription);
  view.enabled[translation] = view.enabled[transcription] = true;
  CollectionOptions().translationOnMouseMove = true;
  window->GoToElement(a);
  // A fresh collection has neither a translation nor a phonetic registry.
  EXPECT_EQ(view.enabled[translation], db.GetRegistry(rkTranslation) != nullptr);
  EXPECT_EQ(view.enabled[transcription], db.GetRegistry(rkPhoneticSource) != nullptr);
  EXPECT_TRUE(view.buttonsDown[translation]);
  EXPECT_FALSE(view.buttonsDown[transcription]);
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

// A component dragged on its own while the question is shown goes back at Esc, and the
// element with it: the repetition is dropped as Cancel drops it, learning goes on.
TEST_F(ElWindTest, EscAfterAComponentAloneWasDraggedDropsOnlyAnUngradedRepetition) {
  const std::int32_t a = AddItem(u"q");
  Memorize(a);
  GoToDay(2);
  window->LearnClick();
  ASSERT_EQ(window->ElementMode(), emQuestion);
  window->SetComponentState(1, emDragging);
  window->ExecuteEscProcedure();
  EXPECT_EQ(window->ComponentData().GetDisplayState(1), emPresentation);
  EXPECT_EQ(window->ElementMode(), emPresentation);
  EXPECT_NE(window->LearningMode(), 0);
  // With a grade given, the same Esc returns the component and keeps the grade.
  window->LearnClick();
  ASSERT_EQ(window->ElementMode(), emQuestion);
  window->SetElementMode(emGraded);
  window->SetComponentState(1, emDragging);
  window->ExecuteEscProcedure();
  EXPECT_EQ(window->ComponentData().GetDisplayState(1), emPresentation);
  EXPECT_EQ(window->ElementMode(), emGraded);
}

// A step of Esc that fails says so in its own words and ends the procedure there: the
// registry windows (a later step) stay open.
TEST_F(ElWindTest, EscStepThatFailsIsReportedInItsOwnWords) {
  const std::int32_t a = AddItem(u"q");
  window->GoToElement(a);
  int registryCloses = 0;
  window->Services().closeRegistryWindows = [&] {
    ++registryCloses;
    return false;
  };
  auto fails = []() -> bool { throw std::runtime_error("view gone"); };
  struct Case {
    std::function<bool()> TElWindServices::*step;
    const char* words;
  };
  for (const Case& c : {Case{&TElWindServices::backtrackWebPage, "Error backtracking web pages"},
                        Case{&TElWindServices::removeTextSelections, "Error removing text selections"}}) {
    window->Services().*c.step = fails;
    boxes.shown.clear();
    registryCloses = 0;
    window->ExecuteEscProcedure();
    EXPECT_EQ(boxes.Texts("MsgDialogError"), std::vector<std::string>{std::string(c.words) + "\r\nview gone"});
    if (c.step == &TElWindServices::backtrackWebPage) {
      EXPECT_EQ(registryCloses, 0) << c.words;
    }
    window->Services().*c.step = nullptr;
  }
}

// ---- The component windows -----------------------------------------------------------------------

class ElWindComponentsTest : public ElWindTest {
 public:
  TMemoryControl* Control(int n) { return dynamic_cast<TMemoryControl*>(window->Components().Control(n)); }
  TMemoryEditor* Editor(int n) { return dynamic_cast<TMemoryEditor*>(window->Components().Editor(n)); }
};

TEST_F(ElWindComponentsTest, ControlsShowTheQuestionFirstAndTheAnswerAfterIt) {
  const std::int32_t a = AddItem(u"question", u"answer");
  Memorize(a);
  GoToDay(2);
  window->LearnClick();
  ASSERT_EQ(window->DisplayedElement(), a);
  ASSERT_NE(Control(1), nullptr);
  ASSERT_NE(Control(2), nullptr);
  EXPECT_EQ(Control(1)->text, u"question");
  EXPECT_TRUE(Control(1)->visible);
  EXPECT_FALSE(Control(2)->visible);
  window->ShowAnswerClick();
  EXPECT_TRUE(Control(1)->visible);
  EXPECT_TRUE(Control(2)->visible);
  EXPECT_EQ(window->Components().GetComponentState(2), emAnswer);
  // Another element replaces every control.
  const std::int32_t b = AddItem(u"other", u"");
  window->GoToElement(b);
  EXPECT_EQ(window->LastLoadedElement(), b);
  EXPECT_EQ(Control(1)->text, u"other");
  EXPECT_EQ(window->Components().Control(2), nullptr);
}

TEST_F(ElWindComponentsTest, WhatAnEditorHoldsIsSavedWhenTheElementIsLeft) {
  const std::int32_t a = AddItem(u"before");
  window->GoToElement(a);
  window->MIEditingmodeClick();
  TMemoryEditor* editor = Editor(1);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->visible);
  ASSERT_NE(editor->memo, nullptr);
  editor->memo->text = u"typed";
  editor->memo->modified = true;
  window->GoToElement(1);
  EXPECT_EQ(StoredText(a, 1), u"typed");
  EXPECT_EQ(StoredText(a, 2), u"answer");
}

// What was typed into the editors and left with Esc is on the disk at once: a process
// that ends right after (no close, nothing written back) leaves the item added with
// Add new (Alt+A) with both its texts and its place in the final drill, and an edited
// item with both its new texts.
TEST_F(ElWindComponentsTest, TextsLeftWithEscSurviveAnImmediateEndOfTheProcess) {
  const std::int32_t existing = AddItem(u"old question", u"old answer");
  window.reset();
  db.CloseCollection();
  std::string path = home.File("study.Kno");
  const pid_t pid = ::fork();
  if (pid == 0) {
    db.OpenCollection(path, false);
    if (!db.CollectionOpen()) ::_exit(2);
    window = std::make_unique<TElWind>(db, view);
    // Types into the first two components in the editing mode, and leaves with Esc.
    const auto typeAndLeave = [&](const std::u16string& question, const std::u16string& answer) {
      window->MIEditingmodeClick();
      if (window->ComponentData().ComponentCount() < 2) ::_exit(3);
      for (int n = 1; n <= 2; ++n) {
        const std::u16string& text = n == 1 ? question : answer;
        TMemoryEditor* editor = Editor(n);
        if (editor && editor->memo) {
          editor->memo->text = text;
          editor->memo->modified = true;
        } else if (TMemoryControl* control = Control(n)) {
          control->text = u"<p>" + text + u"</p>";
          control->plainText = text;
          control->SetModified(true);
        }
      }
      window->ExecuteEscProcedure();
    };
    window->GoToElement(existing);
    window->AddNewClick();
    if (window->DisplayedElement() == existing) ::_exit(4);
    typeAndLeave(u"new question", u"new answer");
    window->GoToElement(existing);
    typeAndLeave(u"edited question", u"edited answer");
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  window = std::make_unique<TElWind>(db, view);
  EXPECT_EQ(StoredText(existing, 1), u"edited question");
  EXPECT_EQ(StoredText(existing, 2), u"edited answer");
  std::int32_t added = 0;
  for (std::int32_t n = 1; n <= db.GetElementCount(); ++n)
    if (n != existing && db.GetElementType(n) == etItem && StoredText(n, 1) == u"new question") added = n;
  ASSERT_GT(added, 0) << "the added item lost its question";
  EXPECT_EQ(StoredText(added, 2), u"new answer");
  // Add new memorizes the item: it is in the final drill, and no longer pending.
  EXPECT_EQ(Record(added).Status, esMemorized);
  ASSERT_NE(db.DrillQueue(), nullptr);
  EXPECT_TRUE(db.DrillQueue()->Contains(added));
  EXPECT_FALSE(db.PendingQueue() && db.PendingQueue()->Contains(added));
}

TEST_F(ElWindComponentsTest, EscPutsEditedComponentsBackIntoPresentation) {
  const std::int32_t a = AddItem(u"q");
  window->GoToElement(a);
  window->MIEditingmodeClick();
  ASSERT_TRUE(Editor(2)->visible);
  window->ExecuteEscProcedure();
  EXPECT_EQ(window->ElementMode(), emPresentation);
  for (int n = 1; n <= 2; ++n) {
    EXPECT_EQ(window->Components().GetComponentState(n), emPresentation) << n;
    EXPECT_FALSE(Editor(n)->visible) << n;
    EXPECT_TRUE(Control(n)->visible) << n;
  }
}

// Esc first takes the component being edited out of editing and stops there; what else is
// edited or dragged goes at the next Esc. The text typed is stored at the first.
TEST_F(ElWindComponentsTest, EscLeavesTheEditedComponentFirstAndTheRestAtTheNext) {
  const std::int32_t a = AddItem(u"q", u"a");
  window->GoToElement(a);
  ASSERT_EQ(window->ElementMode(), emPresentation);
  window->Components().SetComponentState(2, emDragging);
  window->Components().SetComponentState(1, emEditing);
  window->Components().SetCurrentComponent(1);
  ASSERT_EQ(window->CurrentComponent(), 1);
  Editor(1)->memo->text = u"typed";
  Editor(1)->memo->modified = true;
  window->ExecuteEscProcedure();
  EXPECT_EQ(window->Components().GetComponentState(1), emPresentation);
  EXPECT_EQ(window->Components().GetComponentState(2), emDragging);
  EXPECT_EQ(window->ElementMode(), emPresentation);
  EXPECT_EQ(StoredText(a, 1), u"typed");
  window->ExecuteEscProcedure();
  EXPECT_EQ(window->Components().GetComponentState(2), emPresentation);
  EXPECT_FALSE(Editor(2)->visible);
}

// An element shown with a template ("Spelling": a question text and a spell pad) that has
// fewer components of its own than the template: what is typed into the template's
// components and left with Esc is the element's own, on the disk at once, and shown again
// when the element comes back after another one.
TEST_F(ElWindComponentsTest, TextsTypedIntoATemplatesComponentsAreStoredWithTheElement) {
  TComponentData layout(db);
  SetStandardLayout(layout, 9);
  auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
  const std::int32_t spelling = templates.AddTemplate("Spelling", 0, false, layout);
  layout.DisposeComponents();
  ASSERT_GT(spelling, 0);
  const std::int32_t other = AddItem(u"other");
  // The element's own components before the template: none, or the question alone.
  for (const bool ownQuestion : {false, true}) {
    SCOPED_TRACE(ownQuestion ? "own question" : "no own components");
    const std::int32_t a = ownQuestion ? AddItem(u"own question", u"") : db.AddElement(0, 1, etItem, 0);
    window->GoToElement(a);
    LoadTemplate(*window, spelling, 1);
    ASSERT_EQ(window->ComponentData().ComponentCount(), 2);
    ASSERT_EQ(window->ComponentData().GetComponentType(2), ctSpell);
    window->MIEditingmodeClick();
    const std::u16string typed[] = {u"Capital of France", u"Paris"};
    for (int n = 1; n <= 2; ++n) {
      ASSERT_TRUE(Editor(n) && Editor(n)->memo) << n;
      Editor(n)->memo->text = typed[n - 1];
      Editor(n)->memo->modified = true;
    }
    window->ExecuteEscProcedure();
    // On the disk as the editor is left: the element's data as it is shown from the store.
    {
      TComponentData own(db), templateData(db), merged(db);
      TDisposeOnExit disposeOwn(own), disposeTemplate(templateData), disposeMerged(merged);
      db.MergeComponentData(a, own, templateData, merged);
      ASSERT_EQ(merged.ComponentCount(), 2);
      for (int n = 1; n <= 2; ++n) {
        std::int32_t member = merged.GetTextMember(n);
        EXPECT_EQ(Texts().GetMemberText(member), typed[n - 1]) << n;
      }
    }
    window->GoToElement(other);
    window->GoToElement(a);
    ASSERT_EQ(window->ComponentData().ComponentCount(), 2);
    EXPECT_EQ(window->ComponentData().GetComponentType(2), ctSpell);
    EXPECT_EQ(Control(1)->text, typed[0]);
    std::int32_t answer = window->ComponentData().GetTextMember(2);
    EXPECT_EQ(Texts().GetMemberText(answer), typed[1]);
  }
}

TEST_F(ElWindComponentsTest, MouseAndKeyboardReachTheComponents) {
  const std::int32_t a = AddItem(u"q", u"a");
  Memorize(a);
  GoToDay(2);
  window->LearnClick();
  ASSERT_EQ(view.page, TLearningBarPage::ShowAnswer);
  // A click on the question shows the answer.
  window->FormMouseDown(0, mbLeft, 5, 5, 0);
  EXPECT_EQ(view.page, TLearningBarPage::Grade);
  EXPECT_TRUE(Control(2)->visible);
  window->StopLearning(false);
  window->SetElementMode(emPresentation);

  // Alt+click on the canvas: presentation, editing, dragging.
  window->FormMouseDown(0, mbLeft, 5, 5, skAlt);
  EXPECT_EQ(window->ElementMode(), emEditing);
  window->FormMouseDown(0, mbLeft, 5, 5, skAlt);
  EXPECT_EQ(window->ElementMode(), emDragging);
  // Dragged components move a pixel at a time; the stored place follows as each key press
  // returns.
  const TComponentRect before = Editor(1)->bounds;
  const TComponentRect stored = GetComponentRect(window->ComponentData(), 1);
  window->DragDownClick();
  window->DragRightClick();
  EXPECT_EQ(Editor(1)->bounds, (TComponentRect{before.Left + 1, before.Top + 1, before.Width, before.Height}));
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(a));
  EXPECT_EQ(GetComponentRect(data, 1), (TComponentRect{stored.Left + 1, stored.Top + 1, stored.Width, stored.Height}));
}

TEST_F(ElWindComponentsTest, TheComponentMenuIsAFullAccessTool) {
  const std::int32_t a = AddItem(u"q", u"a");
  window->GoToElement(a);
  const TComponentRect second = GetComponentRect(window->ComponentData(), 2);
  // A right click pops it up at the click; a key (no point) at the component's corner.
  window->FormMouseDown(1, mbRight, 4, 6, 0);
  window->ShowComponentMenu(2, 0, 0);
  const TComponentRect first = GetComponentRect(window->ComponentData(), 1);
  EXPECT_EQ(view.componentMenus, (std::vector<std::vector<int>>{{1, first.Left + 4, first.Top + 6},
                                                                 {2, second.Left, second.Top}}));
  EXPECT_EQ(window->CurrentComponent(), 2);
  // Not in read access, nor in the translated interface of the first two levels.
  view.componentMenus.clear();
  SetAccessMode(amRead);
  window->ShowComponentMenu(1, 0, 0);
  SetAccessMode(amFull);
  Settings().interfaceLanguage = "German";
  Settings().level = 1;
  window->ShowComponentMenu(1, 0, 0);
  Settings().level = 2;
  window->ShowComponentMenu(1, 0, 0);
  Settings().interfaceLanguage = "None";
  ASSERT_EQ(view.componentMenus.size(), 1u) << "only at the Middle level";
  // Without components there is nothing to pop up: the user is told how to add one.
  window->GoToElement(AddTopic());
  window->ShowComponentMenu(0, 0, 0);
  EXPECT_EQ(boxes.LastText(), "To add new compontents use Edit : Component");
  EXPECT_EQ(view.componentMenus.size(), 1u);
}

TEST_F(ElWindComponentsTest, ScaledComponentsArePlacedInTheViewsPaintBox) {
  const std::int32_t a = db.AddElement(0, 1, etTopic, 0);
  TComponentData data(db);
  data.SetElementNumber(a);
  data.ResetParameters(true);
  TElementParameters parameters = data.Parameters();
  parameters.Scaled = 1;
  data.SetParameters(parameters);
  data.NewComponent(1, ctRect);
  PlaceComponentPercent(data, 1, 10, 10, 50, 50);
  data.SetModified();
  data.Save(a);
  data.DisposeComponents();
  window->GoToElement(a);
  ASSERT_NE(Control(1), nullptr);
  // The recording view's paint box is 600 x 400 pixels.
  EXPECT_EQ(Control(1)->bounds, (TComponentRect{60, 40, 300, 200}));
}

TEST_F(ElWindComponentsTest, NoElementLeftShowsNoComponents) {
  const std::int32_t a = AddItem(u"a");
  const std::int32_t b = AddItem(u"b");
  window->GoToElement(a);
  const auto on = [&](TElWindButton button) { return view.enabled[static_cast<int>(button)]; };
  ASSERT_TRUE(on(TElWindButton::Commit) && on(TElWindButton::Dismiss));
  db.DeleteElement(b);
  window->GoToElement(b);
  EXPECT_EQ(window->DisplayedElement(), 0);
  EXPECT_EQ(window->ComponentData().ComponentCount(), 0);
  EXPECT_EQ(window->Components().Control(1), nullptr);
  EXPECT_EQ(view.caption, u"");
  // The element's commands are off; learning can still start.
  EXPECT_TRUE(on(TElWindButton::Learn));
  for (TElWindButton button : {TElWindButton::Commit, TElWindButton::ResetButton, TElWindButton::Dismiss})
    EXPECT_FALSE(on(button)) << static_cast<int>(button);
  // A right click on the window opens the element menu (above Beginner); a left click
  // answers nothing.
  Settings().level = 2;
  window->FormMouseDown(0, mbLeft, 5, 6, 0);
  window->FormMouseDown(0, mbRight, 10, 20, 0);
  EXPECT_EQ(view.elementMenus, (std::vector<std::vector<int>>{{10, 20}}));
}

// In full access a right click on the background of a shown element opens the element
// menu at every level above Beginner.
TEST_F(ElWindComponentsTest, TheElementMenuOpensAboveBeginner) {
  window->GoToElement(AddItem(u"q", u"a"));
  for (std::uint8_t level : {0, 1, 2, 3}) {
    view.elementMenus.clear();
    Settings().level = level;
    window->FormMouseDown(0, mbRight, 10, 20, 0);
    EXPECT_EQ(view.elementMenus.size(), level > 0 ? 1u : 0u) << int(level);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The window and its component windows share one update lock: an inner lock or unlock
// of either gives back the state it found, so the drawing stays frozen until the outer
// lock ends.
TEST_F(ElWindTest, OneUpdateLockForTheWindowAndItsComponents) {
  bool outer = false;
  window->LockWindowUpdates(true, outer);
  ASSERT_TRUE(outer);
  EXPECT_TRUE(view.frozenNow);
  {
    TUpdateLockScope components(window->Components());
    EXPECT_TRUE(view.frozenNow);
  }
  EXPECT_TRUE(view.frozenNow);
  EXPECT_TRUE(window->WindowUpdatesLocked());
  {
    TUpdateLockScope unfrozen(*window, false);  // a dialog in between
    EXPECT_FALSE(view.frozenNow);
    TUpdateLockScope components(window->Components());
    EXPECT_TRUE(view.frozenNow);
  }
  EXPECT_TRUE(view.frozenNow);
  window->RestoreWindowUpdates(outer);
  EXPECT_FALSE(view.frozenNow);
  EXPECT_FALSE(window->WindowUpdatesLocked());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The rectangle a layout keeps is the window's without the bars above and below the
// scroll box; converting there and back gives the window's rectangle again.
TEST_F(ElWindTest, WindowCoordinatesLeaveOutTheBarsThatShow) {
  struct Case {
    int caption, menu, navigation, learning;
    bool hideNavigation;
    int top, height;  // after +1 from top 100, height 500
  } cases[] = {
      {0, 0, 0, 0, false, 100, 500},
      {20, 24, 30, 40, false, 174, 386},
      {20, 24, 30, 40, true, 154, 406},  // no caption without navigation
      {0, 0, 30, 0, false, 130, 470},
      {0, 0, 0, 40, false, 100, 460},
  };
  for (const Case& c : cases) {
    view.barHeights[0] = c.caption;
    view.barHeights[1] = c.menu;
    view.barHeights[2] = c.navigation;
    view.barHeights[3] = c.learning;
    CollectionOptions().hideNavigation = c.hideNavigation;
    int top = 100, height = 500;
    window->AdjustWindowCoordinates(+1, top, height);
    EXPECT_EQ(top, c.top) << c.navigation << c.hideNavigation;
    EXPECT_EQ(height, c.height) << c.navigation << c.hideNavigation;
    window->AdjustWindowCoordinates(-1, top, height);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(height, 500);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Bringing the element window to front leaves an open dialog of the program in front:
// the first rule that applies either does nothing, brings that dialog up instead, or
// (with none open) raises the element window.
TEST_F(ElWindTest, AnOpenDialogKeepsTheFrontFromTheElementWindow) {
  using W = TProgramWindow;
  constexpr int kElementWindow = -1, kNothing = -2;
  struct Case {
    std::vector<W> open;
    int front;  // the dialog brought to front, or the element window, or nothing
  } cases[] = {
      {{}, kElementWindow},
      {{W::SpellCheck}, kNothing},
      {{W::Password, W::MessageBox}, kNothing},
      {{W::TaskManager, W::Options}, kNothing},
      {{W::RepetitionSort, W::TextImport}, static_cast<int>(W::RepetitionSort)},
      {{W::TextImport, W::Options}, static_cast<int>(W::TextImport)},
      {{W::Options, W::Plan}, static_cast<int>(W::Options)},
      {{W::Plan, W::MessageBox}, kNothing},
      {{W::MessageBox, W::CategoryWizard}, static_cast<int>(W::MessageBox)},
      {{W::CategoryWizard}, static_cast<int>(W::CategoryWizard)},
  };
  for (const Case& c : cases) {
    std::vector<W> raised;
    window->Services().programWindowOpen = [&c](W w) {
      return std::find(c.open.begin(), c.open.end(), w) != c.open.end();
    };
    window->Services().programWindowToFront = [&raised](W w) { raised.push_back(w); };
    view.broughtToFront = 0;
    window->BringWindowToFront();
    const std::string label = "case with " + std::to_string(c.open.size()) + " open, front " + std::to_string(c.front);
    EXPECT_EQ(view.broughtToFront, c.front == kElementWindow ? 1 : 0) << label;
    if (c.front >= 0) {
      ASSERT_EQ(raised.size(), 1u) << label;
      EXPECT_EQ(static_cast<int>(raised[0]), c.front) << label;
    } else {
      EXPECT_TRUE(raised.empty()) << label;
    }
    EXPECT_FALSE(window->DeactivationLocked()) << label;
  }
}

}  // namespace
}  // namespace qv
