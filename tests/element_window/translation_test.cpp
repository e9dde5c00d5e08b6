// Translations and transcriptions shown in place of texts: the word batches of a
// transcription, the translation editor's place, and on a displayed element the mouse
// move, the middle click, Translate all, the untranslate check and the editor's save.
#include "element_window/translation.h"

#include <gtest/gtest.h>

#include "element_window/component_windows.h"
#include "element_window/element_scripts.h"
#include "element_window/element_window_fixture.h"
#include "element_window/script_interpreter.h"
#include "foundation/cp1252.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "registries/component_geometry.h"
#include "registries/font_registry.h"
#include "registries/registry_kinds.h"

namespace qv::test {
namespace {

std::string Bracketed(const std::string& word) { return word == "zzz" ? "?" : "[" + word + "]"; }

TEST(Transcription, WordsAreTranscribedAndTheRestKeptInPlace) {
  struct {
    const char* text;
    const char* built;
  } const cases[] = {
      {"e.g. cat", "[e.g.]: [cat]"},
      {"it's 12 well-known, (x)!", "[it's] 12 [well-known], ([x])!"},
      {"zzz dog", "? [dog]"},
      {"caf\xe9 _a_", "[caf\xe9] [_a_]"},
      {"  ", "  "},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string rest = c.text, built;
    EXPECT_FALSE(TranscribeWords(rest, built, 25, Bracketed));
    EXPECT_EQ(built, c.built);
    EXPECT_EQ(rest, "");
  }
  // Sixty words take three batches of 25, 25 and 10.
  std::string rest, built;
  for (int k = 0; k < 60; ++k) rest += "w ";
  int batches = 0;
  while (TranscribeWords(rest, built, 25, [](const std::string&) { return std::string("v"); })) {
    ++batches;
    EXPECT_EQ(built.size(), static_cast<std::size_t>(batches * 25 * 2 - 1));
  }
  EXPECT_EQ(batches + 1, 3);
  EXPECT_EQ(built.size(), 120u);  // the last blank kept
}

TEST(TranslationEditor, PlacedBesideOrBelowByTheComponentsShape) {
  // 20 wide and 100 high: memos side by side, about 2.11 times the width.
  TTranslationWindowPlace tall = PlaceTranslationWindow(300, 200, 20, 100, 4, 4, 20, 1280, 1024);
  EXPECT_EQ(tall.width, 52);    // round(20 x 2.11 + 8 + 2)
  EXPECT_EQ(tall.height, 131);  // round(100 x 1.01 + 20 + 8 + 2)
  EXPECT_EQ(tall.left, 295);
  EXPECT_EQ(tall.top, 175);
  // 200 wide and 30 high: memos one above the other.
  TTranslationWindowPlace wide = PlaceTranslationWindow(300, 200, 200, 30, 4, 4, 20, 1280, 1024);
  EXPECT_EQ(wide.width, 230);   // round(200 x 1.1 + 8 + 2)
  EXPECT_EQ(wide.height, 93);   // round(30 x 2.11 + 20 + 8 + 2)
  // Kept on the screen.
  TTranslationWindowPlace edge = PlaceTranslationWindow(1200, 1000, 200, 30, 4, 4, 20, 1280, 1024);
  EXPECT_EQ(edge.left + edge.width, 1280);
  EXPECT_EQ(edge.top + edge.height, 1024);
  TTranslationWindowPlace huge = PlaceTranslationWindow(0, 0, 5000, 3000, 4, 4, 20, 1280, 1024);
  EXPECT_EQ(huge.width, 1280);
  EXPECT_EQ(huge.height, 1024);

  const TTranslationMemoPlaces below = ArrangeTranslationMemos(220, 63, 200, 30);
  EXPECT_EQ(below.translationLeft, 0);
  EXPECT_GT(below.translationTop, 0);
  const TTranslationMemoPlaces beside = ArrangeTranslationMemos(42, 101, 20, 100);
  EXPECT_EQ(beside.translationTop, 0);
  EXPECT_GT(beside.translationLeft, 0);
}

class Translations : public ElementWindowTest {
 public:
  void SetUp() override {
    ElementWindowTest::SetUp();
    if (HasFatalFailure()) return;
    saved_ = TranslationWindows();
    TranslationWindows() = TTranslationWindows{};
    TranslationWindows().mouseOverComponent = [this](int n) { return n == mouseOver; };
    TranslationWindows().showEditor = [this](const TTranslationEditorRequest& r) { editorRequests.push_back(r); };
    CollectionOptions().systemTranslation = "French";
    db.CreateTranslationRegistry();
    ASSERT_NE(db.GetRegistry(rkTranslation), nullptr);
  }
  void TearDown() override {
    TranslationWindows() = saved_;
    ElementWindowTest::TearDown();
  }
  TMemoryControl* Control(int n) { return dynamic_cast<TMemoryControl*>(window->Components().Control(n)); }
  std::int32_t ShowItem(const std::u16string& question, const std::u16string& answer) {
    const std::int32_t n = AddItem(question, answer);
    window->GoToElement(n);
    EXPECT_EQ(window->DisplayedElement(), n);
    return n;
  }
  void Translate(const std::u16string& text, const std::u16string& translation) {
    ASSERT_NE(ReplaceTranslation(Texts(), text, WideToUtf8(translation)), 0);
  }
  // Delivers the posted messages of the kind for component n to the window, as the
  // platform would; how many there were.
  int Deliver(TElWindMessage message, int n) {
    int delivered = 0;
    for (bool found = true; found;) {
      found = false;
      for (auto it = view.posts.begin(); it != view.posts.end(); ++it)
        if (it->first == message) {
          const std::int32_t lParam = it->second;
          view.posts.erase(it);
          window->HandleMessage(message, n, lParam);
          ++delivered;
          found = true;
          break;
        }
    }
    return delivered;
  }

  int mouseOver = 0;
  std::vector<TTranslationEditorRequest> editorRequests;

 private:
  TTranslationWindows saved_;
};

TEST_F(Translations, MouseMoveShowsTheTranslationUntilTheMouseLeaves) {
  Translate(u"dog", u"chien");
  ShowItem(u"dog", u"cat");  // "cat" has no translation
  TElementTranslation& t = window->Translation();
  // Off by default: nothing.
  t.MouseMove(1);
  EXPECT_EQ(Control(1)->text, u"dog");
  CollectionOptions().translationOnMouseMove = true;
  t.MouseMove(2);
  EXPECT_EQ(Control(2)->text, u"cat");
  EXPECT_FALSE(window->IsShowingAlternative(2));
  CollectionOptions().translationFont = "Tahoma";
  mouseOver = 1;
  t.MouseMove(1);
  EXPECT_EQ(Control(1)->text, u"chien");
  EXPECT_EQ(Control(1)->font.name, "Tahoma");
  EXPECT_TRUE(window->IsShowingAlternative(1));
  EXPECT_TRUE(view.Posted(UM_UNTRANSLATE, window->DisplayedElement()));
  // The timer's check while the mouse is still over it: asked again later.
  view.posts.clear();
  view.wParams.clear();
  t.UntranslateAll(false);
  EXPECT_EQ(Control(1)->text, u"chien");
  EXPECT_TRUE(view.Posted(UM_UNTRANSLATE, window->DisplayedElement()));
  // The mouse left: the text and its font come back.
  mouseOver = 0;
  t.UntranslateAll(false);
  EXPECT_EQ(Control(1)->text, u"dog");
  EXPECT_NE(Control(1)->font.name, "Tahoma");
  EXPECT_FALSE(window->IsShowingAlternative(1));
  // A translation "?" is none.
  Translate(u"dog", u"?");
  t.MouseMove(1);
  EXPECT_EQ(Control(1)->text, u"dog");
}

// The navigation bar's two switches are collection options: each click is in
// collection.ini when it returns, the other switch turned off with it.
TEST_F(Translations, TheSwitchesAreOnDiskWhenTheClickReturns) {
  struct Row {
    bool translation;
    bool down;
    bool translationStored;
    bool transcriptionStored;
  };
  const Row rows[] = {{true, true, true, false},
                      {false, true, false, true},
                      {true, true, true, false},
                      {true, false, false, false}};
  ShowItem(u"dog", u"cat");
  for (const Row& row : rows) {
    if (row.translation) window->Translation().InstantTranslationClick(row.down);
    else window->Translation().InstantTranscriptionClick(row.down);
    TIniFile options(db.CollectionFile("collection.ini"));
    EXPECT_EQ(options.ReadBool("Language", "Translation on mouse move", !row.translationStored),
              row.translationStored);
    EXPECT_EQ(options.ReadBool("Language", "Phonetic transcription on mouse move", !row.transcriptionStored),
              row.transcriptionStored);
  }
}

// A component whose text is reloaded from its member (as when the member is renamed)
// shows its own text and is translated again on the next mouse move.
TEST_F(Translations, AReloadedTextIsNoLongerShownTranslated) {
  Translate(u"dog", u"chien");
  ShowItem(u"dog", u"cat");
  TElementTranslation& t = window->Translation();
  t.TranslateAll();
  ASSERT_EQ(Control(1)->text, u"chien");
  window->Components().ReloadComponent(1);
  EXPECT_EQ(Control(1)->text, u"dog");
  EXPECT_FALSE(window->IsShowingAlternative(1));
  CollectionOptions().translationOnMouseMove = true;
  mouseOver = 1;
  t.MouseMove(1);
  EXPECT_EQ(Control(1)->text, u"chien");
  // Translate all takes it back at the first press.
  window->Components().ReloadComponent(1);
  t.TranslateAll();
  EXPECT_EQ(Control(1)->text, u"chien");
}

// Esc gives every component its own text back, even under the mouse.
TEST_F(Translations, EscTurnsTranslatedComponentsBack) {
  Translate(u"dog", u"chien");
  Translate(u"cat", u"chat");
  ShowItem(u"dog", u"cat");
  window->Translation().TranslateAll();
  ASSERT_EQ(Control(1)->text, u"chien");
  mouseOver = 1;
  window->ExecuteEscProcedure();
  EXPECT_EQ(Control(1)->text, u"dog");
  EXPECT_FALSE(window->IsShowingAlternative(1));
}

TEST_F(Translations, MiddleClickAndTranslateAllSwitchBetweenTextAndTranslation) {
  Translate(u"one", u"un");
  Translate(u"two", u"deux");
  ShowItem(u"one", u"two");
  TElementTranslation& t = window->Translation();
  // Without the middle-click option the middle click is taken but shows nothing; other
  // buttons are not taken.
  EXPECT_FALSE(t.MiddleClickTranslate(mbLeft, 1));
  EXPECT_TRUE(t.MiddleClickTranslate(mbMiddle, 1));
  EXPECT_EQ(Control(1)->text, u"one");
  CollectionOptions().translationOnMiddleClick = true;
  EXPECT_TRUE(window->TakeComponentClick(1, mbMiddle, 0, 0, 0));
  EXPECT_EQ(Control(1)->text, u"un");
  // A left click on a translated text puts the text back.
  window->TakeComponentClick(1, mbLeft, 0, 0, 0);
  EXPECT_EQ(Control(1)->text, u"one");
  // Translate all: every Text component translated, then all back.
  t.TranslateAll();
  EXPECT_EQ(Control(1)->text, u"un");
  EXPECT_EQ(Control(2)->text, u"deux");
  t.TranslateAll();
  EXPECT_EQ(Control(1)->text, u"one");
  EXPECT_EQ(Control(2)->text, u"two");
  // Editing state is no display state.
  window->SetComponentState(1, emEditing);
  EXPECT_FALSE(t.TranslateComponent(1, true));
}

// A multiple-choice component keeps its text on mouse move; the script's TRANSLATE
// shows the translation all the same.
TEST_F(Translations, AScriptTranslatesWhatTheMouseMoveLeavesAlone) {
  Translate(u"yes", u"oui");
  ShowItem(u"yes", u"");
  window->ComponentData().SetMCTMark(1, 2);
  CollectionOptions().translationOnMouseMove = true;
  window->Translation().MouseMove(1);
  EXPECT_EQ(Control(1)->text, u"yes");
  window->Scripts().Translate(1);
  EXPECT_EQ(Control(1)->text, u"oui");
}

// A script's TEXTOUT stands in for the text as a translation does: the component's own
// text comes back and is what editing starts from.
TEST_F(Translations, AScriptsTextIsShownAsATranslationIs) {
  ShowItem(u"dog", u"cat");
  TScriptInterpreter& script = window->Scripts().Interpreter();
  script.ExecuteCommand("TEXTOUT 1 'It`s a dog'");
  EXPECT_EQ(Control(1)->text, u"It's a dog");
  // A script's text is UTF-8: every letter shows.
  script.ExecuteCommand("TEXTOUT 1 'Za\xC5\x82\xC3\xB3\xC5\xBC'");
  EXPECT_EQ(Control(1)->text, u"Za\u0142\u00F3\u017C");
  EXPECT_TRUE(window->IsShowingAlternative(1));
  window->TakeComponentClick(1, mbLeft, 0, 0, 0);
  EXPECT_EQ(Control(1)->text, u"dog");
  script.ExecuteCommand("TEXTOUT 2 'Other'");
  window->SetComponentState(2, emEditing);
  EXPECT_FALSE(window->IsShowingAlternative(2));
  EXPECT_EQ(window->GetComponentText(2), u"cat");
  // Not while the component is edited.
  script.ExecuteCommand("TEXTOUT 2 'Later'");
  EXPECT_FALSE(window->IsShowingAlternative(2));
  EXPECT_EQ(window->GetComponentText(2), u"cat");
  window->SetComponentState(2, emPresentation);
  EXPECT_EQ(Control(2)->text, u"cat");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// A script's FONT shows a registry font on the component as an alternative: the next
// restore of the component's own text (here Esc's) gives it its own font back.
TEST_F(Translations, AScriptsFontIsTakenBackWithTheOwnText) {
  auto* fonts = dynamic_cast<TFontRegistry*>(db.GetRegistry(rkFont));
  ASSERT_NE(fonts, nullptr);
  TFont big;
  big.name = "Courier New";
  big.height = -30;
  TFontRecord record{};
  FontToRecord(big, record);
  ASSERT_GT(fonts->AddFont(record, "Big", false), 0);
  ShowItem(u"dog", u"cat");
  const std::string own = Control(1)->font.name;
  ASSERT_NE(own, "Courier New");
  window->Scripts().Interpreter().ExecuteCommand("FONT 1 Big");
  EXPECT_EQ(Control(1)->font.name, "Courier New");
  EXPECT_TRUE(window->IsShowingAlternative(1));
  window->ExecuteEscProcedure();
  EXPECT_FALSE(window->IsShowingAlternative(1));
  EXPECT_EQ(Control(1)->font.name, own);
  EXPECT_EQ(Control(1)->text, u"dog");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  // A spell pad shows nothing of the font.
  const std::int32_t pad = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    data.SetElementNumber(pad);
    data.NewComponent(1, ctSpell);
    SetComponentRect(data, 1, 10, 10, 200, 40);
    data.SetModified();
    data.Save(pad);
    data.DisposeComponents();
  }
  window->GoToElement(pad);
  ASSERT_NE(Control(1), nullptr);
  const TFont padFont = Control(1)->font;
  window->Scripts().Interpreter().ExecuteCommand("FONT 1 Big");
  EXPECT_EQ(Control(1)->font, padFont);
  EXPECT_FALSE(window->IsShowingAlternative(1));
}

TEST_F(Translations, TranscriptionRunsInBatchesAndStopsAtAnotherElement) {
  {
    TTwinRegistries pair("pron");
    pair.AddPair("cat", "kat");
  }
  CollectionOptions().phoneticTranscription = "pron";
  db.CreatePhoneticRegistries();
  std::u16string text = u"cat";
  for (int k = 1; k < 60; ++k) text += u" cat";
  const std::int32_t first = ShowItem(u"e.g. cat, 2 dogs", text);
  TTwinRegistries* pair = db.PhoneticPair();
  ASSERT_NE(pair, nullptr);
  TElementTranslation& t = window->Translation();
  ASSERT_TRUE(t.TransliterateComponent(1));
  EXPECT_EQ(Control(1)->text, Cp1252ToWide(pair->GetTranscription("e.g.") + ": kat, 2 " + pair->GetTranscription("dogs")));
  EXPECT_EQ(Control(1)->font.name, CollectionOptions().phoneticTranscriptionFont);
  // The long text: one batch of 25 words now, the others when their messages arrive.
  view.posts.clear();
  ASSERT_TRUE(t.TransliterateComponent(2));
  EXPECT_EQ(Control(2)->text.size(), 25u * 4 - 1);
  EXPECT_EQ(Deliver(UM_TRANSLITERATEWORD, 2), 2);
  EXPECT_EQ(Control(2)->text.size(), 60u * 4 - 1);
  // Started again and the element changes between batches: the transcription ends.
  t.RestoreComponentText(2, true);
  EXPECT_EQ(Control(2)->text, text);
  ASSERT_TRUE(t.TransliterateComponent(2));
  ShowItem(u"other", u"more");
  ASSERT_NE(window->DisplayedElement(), first);
  EXPECT_EQ(Deliver(UM_TRANSLITERATEWORD, 2), 1);
  EXPECT_EQ(Control(2)->text, u"more");
}

TEST_F(Translations, TheEditorStoresTheTranslationAndTheEditedText) {
  Translate(u"house", u"maison");
  ShowItem(u"house", u"");
  TElementTranslation& t = window->Translation();
  window->CtrlClickComponent(1);
  ASSERT_EQ(editorRequests.size(), 1u);
  EXPECT_EQ(editorRequests[0].text, u"house");
  EXPECT_EQ(editorRequests[0].translation, u"maison");
  // Only the translation edited.
  t.SaveTranslation(1, false, true, u"house", u"la maison");
  std::int32_t member = window->ComponentData().GetTextMember(1);
  EXPECT_EQ(GetTranslationText(member), "la maison");
  // The text edited: the component takes the edited text's member.
  t.SaveTranslation(1, true, false, u"home", u"la maison");
  member = window->ComponentData().GetTextMember(1);
  EXPECT_EQ(Texts().GetMemberText(member), u"home");
  EXPECT_EQ(GetTranslationText(member), "la maison");
  // "?" deletes the translation.
  t.SaveTranslation(1, false, true, u"home", u"?");
  EXPECT_EQ(GetTranslationText(member), "???");
  // Nothing modified: nothing stored.
  t.SaveTranslation(1, false, false, u"other", u"autre");
  EXPECT_EQ(window->ComponentData().GetTextMember(1), member);
  // An empty text cannot be translated.
  ShowItem(u"", u"");
  window->CtrlClickComponent(1);
  EXPECT_EQ(boxes.LastText(), "Cannot translate empty strings");
}

// A text edited in the translation editor is what the component shows once the editor is
// closed, and what editing the component then starts from; a component being edited
// meanwhile keeps what its memo holds.
TEST_F(Translations, TheComponentShowsTheTextEditedInTheEditor) {
  Translate(u"house", u"maison");
  ShowItem(u"house", u"tree");
  TElementTranslation& t = window->Translation();
  window->CtrlClickComponent(1);
  ASSERT_EQ(editorRequests.size(), 1u);
  t.SaveTranslation(1, true, false, u"home", u"maison");
  EXPECT_EQ(Control(1)->text, u"home");
  window->SetComponentState(1, emEditing);
  TComponentControl* memo = window->Components().Editor(1)->Memo();
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text(), u"home");
  window->SetComponentState(1, emPresentation);
  std::int32_t member = window->ComponentData().GetTextMember(1);
  EXPECT_EQ(Texts().GetMemberText(member), u"home");

  // Shown translated when the editor stores: the component's own (new) text comes back.
  t.TranslateAll();
  ASSERT_TRUE(window->IsShowingAlternative(1));
  t.SaveTranslation(1, true, true, u"my home", u"ma maison");
  EXPECT_FALSE(window->IsShowingAlternative(1));
  EXPECT_EQ(Control(1)->text, u"my home");

  // Being edited: the memo's own typing stays.
  window->SetComponentState(2, emEditing);
  TComponentControl* answer = window->Components().Editor(2)->Memo();
  ASSERT_NE(answer, nullptr);
  answer->SetText(u"trees");
  answer->SetModified(true);
  t.SaveTranslation(2, true, false, u"forest", u"");
  EXPECT_EQ(answer->Text(), u"trees");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// The editor stores the component's text as its text member when it opens: a member
// merged into another gives way to the one holding the text, whose translation is shown
// (and is the one the editor stores to).
TEST_F(Translations, TheEditorOpensOnTheMemberThatHoldsTheText) {
  AddItem(u"hound", u"");  // a member in use
  Translate(u"hound", u"chien");
  ShowItem(u"dog", u"");
  const std::int32_t dog = window->ComponentData().GetTextMember(1);
  std::int32_t hound = 0;
  ASSERT_TRUE(Texts().FindMember("hound", hound));
  ASSERT_EQ(Texts().RedirectMember(dog, hound), hound);
  window->CtrlClickComponent(1);
  ASSERT_EQ(editorRequests.size(), 1u);
  EXPECT_EQ(editorRequests[0].text, u"hound");
  EXPECT_EQ(editorRequests[0].translation, u"chien");
  EXPECT_EQ(window->ComponentData().GetTextMember(1), hound);
}

}  // namespace
}  // namespace qv::test
