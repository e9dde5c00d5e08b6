// The text commands on the components of the displayed element (memory controls): case,
// units, the spell check with the installed English dictionary, the spell pad's grading,
// the copied texts and the hyperlinks.
#include "element_window/text_commands.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "element_window/element_window_fixture.h"
#include "element_window/translation.h"
#include "foundation/cp1252.h"
#include "foundation/progress_box.h"
#include "foundation/strings.h"
#include "foundation/unit_conversion.h"
#include "registries/registry_kinds.h"
#include "collection/filespace.h"
#include "foundation/file_ops.h"
#include "registries/component_texts.h"
#include "registries/member_files.h"
#include "registries/rich_members.h"

namespace qv::test {
namespace {

class TextCommands : public ElementWindowTest {
 public:
  void SetUp() override {
    ElementWindowTest::SetUp();
    if (HasFatalFailure()) return;
    saved_ = TextCommandWindows();
    TextCommandWindows() = TTextCommandWindows{};
    TextCommandWindows().setClipboardText = [this](const std::u16string& text) { clipboard = text; };
    TextCommandWindows().clipboardText = [this] { return clipboard; };
  }
  void TearDown() override {
    TextCommandWindows() = saved_;
    ElementWindowTest::TearDown();
  }
  TMemoryControl* Control(int n) { return dynamic_cast<TMemoryControl*>(window->Components().Control(n)); }
  // The memo in which component n is edited (it goes into editing).
  TMemoryControl& EditedMemo(int n) {
    window->StoreCurrentComponent(static_cast<std::uint8_t>(n));
    window->SetComponentState(n, emEditing);
    auto* editor = dynamic_cast<TMemoryEditor*>(window->Components().Editor(n));
    EXPECT_TRUE(editor && editor->memo);
    return *editor->memo;
  }
  // The text component n holds once its editor is stored.
  std::u16string Stored(int n) {
    window->SaveEditors();
    return window->GetComponentText(n);
  }
  // Shows an item whose question is the text.
  void ShowItem(const std::u16string& question) {
    window->GoToElement(AddItem(question, u"answer"));
    ASSERT_NE(window->DisplayedElement(), 0);
  }

  // Shows a new item with components of the types holding the texts ("" no text).
  void ShowComponents(const std::vector<std::pair<std::uint8_t, std::u16string>>& components) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    int k = 0;
    for (const auto& [type, text] : components) {
      data.NewComponent(++k, type);
      if (!text.empty()) data.SetTextMember(k, Texts().AddText(text), false);
    }
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    window->NewElement(n, emPresentation, 0);
  }

  std::u16string clipboard;

 private:
  TTextCommandWindows saved_;
};

TEST_F(TextCommands, CaseChangesOnlyTheLettersAToZ) {
  struct Case {
    const char16_t* text;
    int mode;
    const char16_t* result;
  } cases[] = {
      {u"\u00e4rger", 0, u"\u00e4RGER"},       // upper: the umlaut stays
      {u"ABC \u00c4", 1, u"abc \u00c4"},       // lower
      {u"the BIG cat", 2, u"The big cat"},     // capitalised: the first letter only
      {u"<B>Bold</B>", 1, u"<b>bold</b>"},     // tags of an HTML selection too
      {u"", 2, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertCase(c.text, c.mode), c.result) << int(c.mode);
}

// Decode UTF-8 reads the text's bytes as UTF-8: a text with letters outside the 8-bit set
// is no such byte string and stays as it is, its letters shown whole.
TEST_F(TextCommands, DecodeUtf8ChangesOnlyATextOfMisreadBytes) {
  struct Case {
    const char16_t* text;
    const char16_t* stored;
    const char* message;  // the start of the last message
  } const cases[] = {
      {u"caf\u00c3\u00a9", u"caf\u00e9", "Do you want to convert?\r\nFrom: caf\u00c3\u00a9\r\nTo: caf\u00e9"},
      {u"cat \u041f\u0440\u0438", u"cat \u041f\u0440\u0438", "UTF-8 decoding yields no change\r\nText: cat \u041f\u0440\u0438"},
      {u"plain", u"plain", "UTF-8 decoding yields no change\r\nText: plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    ShowItem(c.text);
    window->StoreCurrentComponent(1);
    boxes.answers = {idYes};
    DecodeUtf8Click(*window);
    EXPECT_EQ(boxes.LastText().rfind(c.message, 0), 0u) << boxes.LastText();
    EXPECT_EQ(Stored(1), c.stored);
  }
}

TEST_F(TextCommands, UppercaseReplacesTheSelectionInTheStoredText) {
  ShowItem(u"the big cat");
  TMemoryControl& memo = EditedMemo(1);
  memo.SetTextSelection(4, 3);
  ChangeCase(*window, 0);
  EXPECT_EQ(Stored(1), u"the BIG cat");
  // Nothing selected: a message, no change.
  memo.SetTextSelection(0, 0);
  ChangeCase(*window, 1);
  EXPECT_EQ(boxes.LastText(), "Selection is empty");
  EXPECT_EQ(Stored(1), u"the BIG cat");
}

// A search text not found is named with every letter, and so is the text searched.
TEST_F(TextCommands, SearchStringNotFoundNamesEveryLetter) {
  ShowItem(u"Caf\u00e9 \u0436\u0443\u043a colour");
  window->StoreCurrentComponent(1);
  TextSearchFind(*window, 1, u"\u0436\u00e9", 0);
  EXPECT_EQ(boxes.LastText().rfind("Search string not found: \"\u0436\u00e9\"\r\n\r\n"
                                   "Component #1 (Text): \"Caf\u00e9 \u0436\u0443\u043a colour\" \r\n",
                                   0),
            0u)
      << boxes.LastText();
}

TEST_F(TextCommands, UnitsReplaceTheSelectedNumberAndBadInputIsReported) {
  ShowItem(u"It is 5:4 tall");
  TMemoryControl& memo = EditedMemo(1);
  memo.SetTextSelection(6, 3);
  ConvertUnits(*window, ucFeet);
  EXPECT_EQ(Stored(1), u"It is 1.626 m tall");
  // The converted text stays selected.
  int start = 0, length = 0;
  memo.TextSelection(start, length);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(length, 7);

  memo.SetTextSelection(0, 2);  // "It"
  ConvertUnits(*window, ucInch);
  EXPECT_EQ(boxes.LastText(), "Wrong unit number\r\nIt");
  EXPECT_EQ(Stored(1), u"It is 1.626 m tall");
}

TEST_F(TextCommands, TimeToSpeedPutsTheSpeedAfterTheTime) {
  ShowItem(u"Done in 1:30:00 flat");
  TMemoryControl& memo = EditedMemo(1);
  memo.SetTextSelection(8, 7);
  boxes.inputs.push_back("3");
  TimeToSpeed(*window);
  // Outside HTML the selection stays: the speed takes the place of the time.
  EXPECT_EQ(Stored(1), u"Done in    (2 km/h to cover 3 km in 1.5 hours) flat");
  memo.SetTextSelection(0, 4);  // "Done"
  TimeToSpeed(*window);
  EXPECT_EQ(boxes.LastText(), "Wrong time: \"+Done\"\r\nUse the following format: h:min:sec.ms");
}

TEST_F(TextCommands, TextSelectionsAreClearedInRichTexts) {
  ShowComponents({{ctText, u"plain"}, {ctRTF, u"rich text"}});
  TMemoryControl& rich = *Control(2);
  rich.SetText(u"rich text");
  rich.SetTextSelection(2, 3);
  EXPECT_TRUE(ClearTextSelections(*window));
  int start = -1, length = -1;
  rich.TextSelection(start, length);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(ClearTextSelections(*window));
}

TEST_F(TextCommands, ConvertedUnitsAndSpeedsGoInAsProcessedText) {
  // In a rich text component the result is processed text: Arial, italic, 10 points.
  for (const bool speed : {false, true}) {
    ShowComponents({{ctRTF, u"rich"}});
    window->StoreCurrentComponent(1);
    window->SetComponentState(1, emEditing);
    TMemoryControl& memo = *Control(1);
    memo.SetText(speed ? u"in 0:30:00 we" : u"It is 5:4 tall");  // what the rich text shows
    memo.SetTextSelection(speed ? 3 : 6, speed ? 7 : 3);
    memo.richFontApplied = 0;
    memo.font.SetColor(0x123456);
    if (speed) {
      boxes.inputs.push_back("4");
      TimeToSpeed(*window);
    } else {
      ConvertUnits(*window, ucFeet);
    }
    const std::u16string result = speed ? u"   (8 km/h to cover 4 km in 0.5 hours)" : u"1.626 m";
    EXPECT_EQ(memo.Text(), speed ? u"in    (8 km/h to cover 4 km in 0.5 hours) we" : u"It is 1.626 m tall");
    // The inserted characters themselves take the font, not only what is typed after them.
    ASSERT_EQ(memo.richFontApplied, 1) << "speed " << speed << ": " << boxes.LastText();
    EXPECT_EQ(memo.richFontStart, speed ? 3 : 6);
    EXPECT_EQ(memo.richFontLength, static_cast<int>(result.size()));
    EXPECT_EQ(memo.richFontKind, 0);
    EXPECT_EQ(memo.richFont.name, "Arial");
    EXPECT_EQ(memo.richFont.style, fsItalic);
    EXPECT_EQ(memo.richFont.Size(), 10);
    EXPECT_EQ(memo.richFont.Color(), 0x123456) << "the result keeps the colour of the text";
  }
}

TEST_F(TextCommands, SpellCheckFindsTheMisspellingsAndAppliesTheChosenSuggestion) {
  ShowItem(u"Ths is a simple sentense, 42 times.");
  std::vector<std::u16string> asked;
  bool suggested = false;
  TextCommandWindows().spellDialog = [&](TSpellQuery& query) {
    asked.push_back(query.word);
    if (query.word == u"Ths") return TSpellAnswer::Ignore;
    for (const std::u16string& s : query.suggestions)
      if (s == u"sentence") suggested = true;
    query.replacement = u"sentence";
    return TSpellAnswer::Change;
  };
  SpellCheckComponent(*window, 1);
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"Ths", u"sentense"}));
  EXPECT_TRUE(suggested);
  EXPECT_EQ(Stored(1), u"Ths is a simple sentence, 42 times.");
  EXPECT_EQ(boxes.LastText(), "Spelling check complete");
  EXPECT_EQ(window->Components().GetComponentState(1), emPresentation);
}

TEST_F(TextCommands, CancelStopsTheSpellCheckWithoutTheFinalMessage) {
  ShowItem(u"Frist wrod");
  int asked = 0;
  TextCommandWindows().spellDialog = [&](TSpellQuery& query) {
    ++asked;
    query.replacement.clear();
    return TSpellAnswer::Cancel;
  };
  SpellCheckComponent(*window, 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(boxes.Count("MsgDialogInformation"), 0);
  EXPECT_EQ(Stored(1), u"Frist wrod");
}

// The progress box shows the check under way and makes way for each question about a
// word; a cancel there stops the check with the final message and no further questions.
TEST_F(TextCommands, CancelInTheProgressBoxStopsTheSpellCheckWithTheFinalMessage) {
  struct TView final : TProgressView {
    std::vector<std::string>* texts;
    int* polls;
    explicit TView(std::vector<std::string>* t, int* p) : texts(t), polls(p) {}
    void SetCaption(const std::string& caption) override { texts->push_back("caption " + caption); }
    void SetMessage(const std::string& text) override { texts->push_back(text); }
    void SetHidden(bool hidden) override { texts->push_back(hidden ? "hidden" : "shown"); }
    bool PollCancel() override { return ++*polls > 2; }
  };
  std::vector<std::string> shown;
  int polls = 0;
  const TProgressViewFactory previous =
      InstallProgressViewFactory([&] { return std::make_unique<TView>(&shown, &polls); });
  ShowItem(u"Frist wrod thrid fourht");
  int asked = 0;
  TextCommandWindows().spellDialog = [&](TSpellQuery&) {
    ++asked;
    EXPECT_EQ(shown.back(), "hidden") << "the box stays over the question " << asked;
    return TSpellAnswer::Ignore;
  };
  SpellCheckComponent(*window, 1);
  InstallProgressViewFactory(previous);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "shown"), 2) << "the box comes back after each question";
  EXPECT_EQ(boxes.LastText(), "Spelling check complete");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "caption Spell-checking");
  EXPECT_NE(std::find(shown.begin(), shown.end(), " wrod"), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), " thrid"), shown.end());
}

// The progress box is up while the engine is opened; an engine that cannot be opened is
// reported as the failure to connect, with what is missing, and the box closes.
TEST_F(TextCommands, AMissingDictionaryGetsAClearMessage) {
  struct TView final : TProgressView {
    std::vector<std::string>* texts;
    explicit TView(std::vector<std::string>* t) : texts(t) {}
    void SetCaption(const std::string& caption) override { texts->push_back("caption " + caption); }
    void SetMessage(const std::string& text) override { texts->push_back(text); }
  };
  std::vector<std::string> shown;
  const TProgressViewFactory previous = InstallProgressViewFactory([&] { return std::make_unique<TView>(&shown); });
  ShowItem(u"Some text");
  CollectionOptions().spellingLanguage = "xx_XX";
  TextCommandWindows().spellDialog = [](TSpellQuery&) -> TSpellAnswer {
    ADD_FAILURE() << "no dialog without a dictionary";
    return TSpellAnswer::Cancel;
  };
  SpellCheckComponent(*window, 1);
  InstallProgressViewFactory(previous);
  EXPECT_EQ(shown, (std::vector<std::string>{"caption Spell-checking", "Spell-checking",
                                             " Connecting to MS Office Spellchecker"}));
  EXPECT_EQ(OpenProgressBoxes(), 0);
  ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
  EXPECT_EQ(boxes.LastText().rfind("Cannot connected to MS Word\r\n", 0), 0u) << boxes.LastText();
  EXPECT_NE(boxes.LastText().find("No spelling dictionary for the language \"xx_XX\""), std::string::npos);
  // A language that would name a path is no dictionary either.
  std::string error;
  EXPECT_EQ(OpenHunspell("../../en_US", error), nullptr);
  EXPECT_NE(OpenHunspell("en_US", error), nullptr);
}

TEST_F(TextCommands, SpellingWordsAreRunsOfLettersDigitsAndUnderscores) {
  EXPECT_EQ(SpellingWords(u"a1_b well-known  \u00e9t\u00e9!"),
            (std::vector<std::pair<int, int>>{{0, 4}, {5, 4}, {10, 5}, {17, 3}}));
  EXPECT_TRUE(SpellingWords(u" ,.;- !").empty());
  // A word ends where a paragraph or a line begins.
  EXPECT_EQ(SpellingWords(u"seasonsseaso x_y", {7, 14}),
            (std::vector<std::pair<int, int>>{{0, 7}, {7, 5}, {13, 1}, {14, 2}}));
}

TEST_F(TextCommands, TheSpellPadGradesTheTypedAnswer) {
  struct Case {
    const char16_t* typed;
    const char16_t* stored;
    bool caseSensitive;
    bool match;
  } cases[] = {
      {u"colour", u"colour", false, true},             // exact
      {u"COLOUR", u"colour", false, true},             // case ignored
      {u"COLOUR", u"colour", true, false},             // unless case sensitive
      {u"cafe", u"caf\u00e9", false, false},           // accents count
      {u"CAF\u00c9", u"caf\u00e9", false, false},      // only a to z change case
      {u"color", u"colour/color", false, true},        // one of the stored alternatives
      {u"col", u"colour", false, false},               // part of the answer
      {u"the colour", u"colour", false, false},        // more than the answer
      {u"colour .", u"colour.", false, true},          // blanks next to punctuation
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpellPadMatches(c.typed, c.stored, c.caseSensitive), c.match)
        << WideToUtf8(c.typed) << " / " << WideToUtf8(c.stored) << (c.caseSensitive ? " (case sensitive)" : "");
}

TEST_F(TextCommands, EnterInTheSpellPadGradesAndShowsTheAnswer) {
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, Texts().AddText(u"Colour in British spelling?"), false);
    data.NewComponent(2, ctSpell);
    data.SetTextMember(2, Texts().AddText(u"colour"), false);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  window->GoToElement(n);
  struct Shown {
    std::u16string text;
    std::int32_t color, background;
  };
  std::vector<Shown> shown;
  bool visible = false;
  TextCommandWindows().showSpellResult = [&](int, const std::u16string& text, std::int32_t c, std::int32_t b) {
    shown.push_back({text, c, b});
    visible = true;
  };
  TextCommandWindows().spellResultShown = [&] { return visible; };
  TextCommandWindows().hideSpellResult = [&] { visible = false; };
  TMemoryControl* pad = Control(2);
  ASSERT_NE(pad, nullptr);
  pad->font.SetColor(0x0000FF);
  pad->color = 0xFFFFFF;

  pad->text = u"  COLOUR ";
  EXPECT_TRUE(SpellPadEnter(*window, 2));
  EXPECT_EQ(window->Grade(), 4);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"colour");
  EXPECT_EQ(shown[0].color, 0x0000FF);
  EXPECT_EQ(shown[0].background, 0xFFFFFF);
  EXPECT_EQ(pad->text, u"COLOUR");  // trimmed
  // A second Enter hides the answer and grades nothing.
  EXPECT_TRUE(SpellPadEnter(*window, 2));
  EXPECT_FALSE(visible);
  EXPECT_EQ(shown.size(), 1u);

  pad->text = u"color";
  EXPECT_TRUE(SpellPadEnter(*window, 2));
  EXPECT_EQ(window->Grade(), 2);
  ASSERT_EQ(shown.size(), 2u);
  // The colours are swapped for a wrong answer.
  EXPECT_EQ(shown[1].color, 0xFFFFFF);
  EXPECT_EQ(shown[1].background, 0x0000FF);
  // Nothing typed: nothing happens.
  visible = false;
  pad->text.clear();
  EXPECT_TRUE(SpellPadEnter(*window, 2));
  EXPECT_EQ(shown.size(), 2u);
  // Not a spell pad: the key is not taken.
  EXPECT_FALSE(SpellPadEnter(*window, 1));
}

// Default colours are what the pad shows for them, the window's text on the window, and
// are taken so before a wrong answer swaps them.
TEST_F(TextCommands, TheSpellPadsDefaultColoursAreShownColours) {
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctSpell);
    data.SetTextMember(1, Texts().AddText(u"Paris"), false);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  window->GoToElement(n);
  std::vector<std::pair<std::int32_t, std::int32_t>> shown;
  TextCommandWindows().showSpellResult = [&](int, const std::u16string&, std::int32_t c, std::int32_t b) {
    shown.emplace_back(c, b);
  };
  TextCommandWindows().spellResultShown = [] { return false; };
  TMemoryControl* pad = Control(1);
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(pad->font.SetColor(kColorDefault));
  pad->color = kComponentNoColor;
  struct Case {
    const char16_t* typed;
    std::int32_t color, background;
  } const cases[] = {{u"paris", kSystemWindowText, kSystemWindow}, {u"rome", kSystemWindow, kSystemWindowText}};
  for (const Case& c : cases) {
    pad->text = c.typed;
    ASSERT_TRUE(SpellPadEnter(*window, 1));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::make_pair(c.color, c.background)) << WideToUtf8(c.typed);
  }
}

// Alignment, bullets and numbering put an RTF component into editing and reach its
// control; a plain text component refuses bullets with a message.
TEST_F(TextCommands, ParagraphCommandsReachAnRtfComponent) {
  ShowComponents({{ctRTF, u"rich"}, {ctText, u"plain"}});
  window->StoreCurrentComponent(1);
  // The document the commands format, as the rich edit holds it.
  window->SetComponentState(1, emEditing);
  Control(1)->SetText(u"rich aligned");
  Control(1)->SetModified(true);
  SetAlignment(*window, 2);
  ToggleBullets(*window, 1);
  ToggleNumbering(*window, 1);
  EXPECT_EQ(window->Components().GetComponentState(1), emEditing);
  EXPECT_EQ(Control(1)->htmlCommands,
            (std::vector<std::pair<THtmlCommand, std::u16string>>{
                {THtmlCommand::AlignCenter, u""}, {THtmlCommand::Bullets, u""}, {THtmlCommand::Numbering, u""}}));
  // The formatted document is stored as the command returns.
  EXPECT_EQ(window->ModifiedFlags(), 0);
  std::int32_t member = window->ComponentData().GetTextMember(1);
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(window->DisplayedElement()));
  EXPECT_EQ(stored.GetTextMember(1), member);
  EXPECT_EQ(Texts().GetMemberText(member), u"rich aligned");
  ToggleBullets(*window, 2);
  EXPECT_EQ(boxes.LastText(), "This component type does not support bulleted text");
  EXPECT_TRUE(Control(2)->htmlCommands.empty());
}

// Bullets, numbering, indent, outdent, superscript and subscript: the formatted text is
// stored as the command returns, the component staying in editing.
TEST_F(TextCommands, FormattingCommandsStoreTheFormattedText) {
  const struct {
    const char* name;
    std::uint8_t type;
    void (*run)(TElWind&);
    THtmlCommand command;
  } rows[] = {
      {"rich bullets", ctRTF, [](TElWind& w) { ToggleBullets(w, 1); }, THtmlCommand::Bullets},
      {"rich numbering", ctRTF, [](TElWind& w) { ToggleNumbering(w, 1); }, THtmlCommand::Numbering},
      {"html bullets", ctHTML, [](TElWind& w) { ToggleBullets(w, 1); }, THtmlCommand::Bullets},
      {"html numbering", ctHTML, [](TElWind& w) { ToggleNumbering(w, 1); }, THtmlCommand::Numbering},
      {"indent", ctHTML, [](TElWind& w) { IndentText(w, 1, true); }, THtmlCommand::Indent},
      {"outdent", ctHTML, [](TElWind& w) { IndentText(w, 1, false); }, THtmlCommand::Outdent},
      {"superscript", ctHTML, [](TElWind& w) { SetScript(w, true); }, THtmlCommand::Superscript},
      {"subscript", ctHTML, [](TElWind& w) { SetScript(w, false); }, THtmlCommand::Subscript},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ShowComponents({{row.type, u"before"}});
    window->StoreCurrentComponent(1);
    window->SetComponentState(1, emEditing);
    // The document as the command leaves it, not yet marked changed.
    Control(1)->SetText(u"formatted " + Utf8ToWide(row.name));
    Control(1)->plainText = Control(1)->Text();
    Control(1)->SetModified(false);
    row.run(*window);
    ASSERT_FALSE(Control(1)->htmlCommands.empty());
    EXPECT_EQ(Control(1)->htmlCommands.back().first, row.command);
    EXPECT_EQ(window->Components().GetComponentState(1), emEditing);
    EXPECT_EQ(window->ModifiedFlags(), 0);
    TComponentData stored(db);
    TDisposeOnExit dispose(stored);
    ASSERT_TRUE(stored.LoadElement(window->DisplayedElement()));
    std::int32_t member = stored.GetTextMember(1);
    EXPECT_EQ(Texts().GetMemberText(member), u"formatted " + Utf8ToWide(row.name));
  }
}

// Paste into a rich text shown only: it goes into editing and stays there, the caret at
// the beginning of the text; the pasted text is stored.
TEST_F(TextCommands, PasteIntoARichTextLeavesItInEditingWithTheCaretAtTheStart) {
  ShowComponents({{ctRTF, u"rich"}});
  window->StoreCurrentComponent(1);
  ASSERT_EQ(window->Components().GetComponentState(1), emPresentation);
  clipboard = u"PASTE1 ";
  PasteComponentText(*window);
  EXPECT_EQ(window->Components().GetComponentState(1), emEditing);
  int start = -1, length = -1;
  Control(1)->TextSelection(start, length);
  EXPECT_EQ(std::make_pair(start, length), std::make_pair(0, 0));
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(window->DisplayedElement()));
  std::int32_t member = stored.GetTextMember(1);
  EXPECT_EQ(Texts().GetMemberText(member), u"PASTE1 rich");
}

// Links to a text member and to a registry script: the registry window asks for the
// member (here a fake), and the anchor goes into the HTML text.
TEST_F(TextCommands, RegistryLinksPointAtTheMemberOrTheScriptsFile) {
  ShowComponents({{ctHTML, u""}});
  window->StoreCurrentComponent(1);
  TRegistry& scripts = *db.GetRegistry(rkScript);
  const std::int32_t script = scripts.AddMemberWithSlot("my script", 7);
  ASSERT_GT(script, 0);
  std::vector<std::uint8_t> kinds;
  TextCommandWindows().requestMember = [&](std::uint8_t kind, std::function<void(std::int32_t)> accepted) {
    kinds.push_back(kind);
    // The registry window takes the activation while the member is chosen.
    window->StoreElement();
    accepted(kind == rkScript ? script : 42);
  };
  // Back in the element window the selection stays at the new anchor: no jump to the
  // read-point on that return (a later activation jumps again).
  for (auto click : {LinkToTextRegistryClick, LinkToRegistryScriptClick}) {
    click(*window);
    view.posts.clear();
    window->ActivateElement(false);
    EXPECT_FALSE(view.Posted(UM_GOTOREADPOINT, window->DisplayedElement()));
  }
  window->StoreElement();
  window->ActivateElement(false);
  EXPECT_TRUE(view.Posted(UM_GOTOREADPOINT, window->DisplayedElement()));
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{rkText, rkScript}));
  const auto& commands = Control(1)->htmlCommands;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_NE(commands[0].second.find(u"QuelvaronRegistryMember=(42,text)"), std::u16string::npos);
  EXPECT_NE(commands[1].second.find(u"QuelvaronSlotFile=(7)"), std::u16string::npos);
}

// A registry image goes into an HTML text as an image tag: the marker pasted at the caret
// is replaced in the text's file by the picture's path relative to that file.
TEST_F(TextCommands, ARegistryImageIsLinkedIntoTheHtmlFile) {
  ShowComponents({{ctHTML, u"page"}});
  window->StoreCurrentComponent(1);
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>before</p>", window->ComponentData().GetTextMember(1)));
  Control(1)->SetText(u"<p>before</p>");
  TRegistry& images = *db.GetRegistry(rkImage);
  const std::int32_t picture = images.AddMemberWithSlot("photo", db.AllocateSlot(true));
  images.SetMemberFormat(picture, 5);  // PNG
  TextCommandWindows().requestMember = [&](std::uint8_t kind, std::function<void(std::int32_t)> accepted) {
    EXPECT_EQ(kind, rkImage);
    accepted(picture);
  };
  LinkToRegistryImageClick(*window);
  const auto& commands = Control(1)->htmlCommands;
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands[0], std::make_pair(THtmlCommand::PasteHtml, std::u16string(u"<b>QuelvaronInsertHTMLImageLink</b>")));
  // The stored text: the marker became the picture's tag.
  std::int32_t text = window->ComponentData().GetTextMember(1);
  std::string file;
  ASSERT_EQ(GetMemberFile(db, Texts(), text, fmSearch, file, false), mfsFound);
  const std::string source =
      FileSpaceRelativePath(Texts().GetFilespaceSlot(text), images.GetFilespaceSlot(picture)) + ".png";
  const std::string html = ReadTextFile(file);
  EXPECT_NE(html.find("<img src=\"" + source + "\">"), std::string::npos) << html;
  EXPECT_EQ(UpperCase(html).find("QUELVARONINSERTHTMLIMAGELINK"), std::string::npos) << html;
  EXPECT_NE(html.find("before"), std::string::npos) << html;
}

// Unicode conversion of an HTML text: the user picks one of the four readings and it is
// pasted over the whole document; other component types are refused with a message.
TEST_F(TextCommands, UnicodeConversionPastesTheChosenReading) {
  struct {
    char choice;
    int answer;
    std::u16string pasted;  // "" nothing pasted
  } const cases[] = {
      {'U', idYes, u"\u041f\u0440\u0438"},
      {'N', idYes, u"\u00cf\u00f0\u00e8"},
      {'U', idNo, u""},
      {0, idYes, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.choice));
    // Windows-1251 bytes taken for Windows-1252 ("Pri" in Cyrillic letters).
    ShowComponents({{ctHTML, u"\u00cf\u00f0\u00e8"}, {ctText, u"plain"}});
    window->StoreCurrentComponent(1);
    boxes.inputs = {"1251"};
    boxes.choices = {c.choice};
    boxes.answers = {c.answer};
    UnicodeConversionClick(*window);
    const auto& commands = Control(1)->htmlCommands;
    if (c.pasted.empty()) {
      EXPECT_TRUE(commands.empty());
    } else {
      ASSERT_EQ(commands.size(), 2u);
      EXPECT_EQ(commands[0].first, THtmlCommand::SelectAll);
      EXPECT_EQ(commands[1], std::make_pair(THtmlCommand::PasteHtml, c.pasted));
    }
  }
  window->StoreCurrentComponent(2);
  UnicodeConversionClick(*window);
  EXPECT_EQ(boxes.LastText(), "Unicode conversions are only possible in HTML components");
}

// The readings offered are texts: an "&" in them shows as typed, not as a key letter.
TEST_F(TextCommands, UnicodeConversionOffersTheReadingsAmpersandsAsTyped) {
  ShowComponents({{ctHTML, u"CAT & DOG"}});
  window->StoreCurrentComponent(1);
  boxes.inputs = {"1250"};
  UnicodeConversionClick(*window);
  const char* const labels[] = {"No change: ", "Unicode: ", "Decoded UTF-8: ", "Both conversions: "};
  ASSERT_EQ(boxes.lastChoices.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(boxes.lastChoices[k].caption, labels[k] + std::string("CAT && DOG"));
}

// The text search of Text and RTF components: from the selection down or up, with match
// case and whole word.
TEST(TextSearch, FindNextFollowsTheDialogsOptions) {
  const std::u16string text = u"Cat concat cat CAT";
  struct {
    std::uint16_t options;
    int selStart, selLength;
    int found;  // -1 none
  } const cases[] = {
      {frDown, 0, 0, 0},
      {frDown, 0, 3, 7},
      {frDown | frWholeWord, 0, 3, 11},
      {frDown | frMatchCase, 0, 3, 7},
      {frDown | frMatchCase | frWholeWord, 0, 3, 11},
      {frDown | frMatchCase | frWholeWord, 11, 3, -1},
      {0, 15, 3, 11},
      {frWholeWord, 11, 3, 0},
      {frMatchCase, 11, 0, 7},
      {0, 0, 3, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options << " " << c.selStart);
    int start = c.selStart, length = c.selLength;
    EXPECT_EQ(FindNextInText(text, u"cat", c.options, start, length), c.found >= 0);
    if (c.found >= 0) {
      EXPECT_EQ(start, c.found);
      EXPECT_EQ(length, 3);
    }
  }
}

// With whole word a search down passes over the word that begins at the caret and finds
// the next whole word; up, the word that ends at the caret is found.
TEST(TextSearch, FindNextWithWholeWordPassesOverTheWordAtTheCaret) {
  struct {
    std::u16string text, find;
    std::uint16_t options;
    int caret;
    int found;  // -1 none
  } const cases[] = {
      {u"aaaa", u"aaaa", frDown | frWholeWord, 0, -1},
      {u"aaaa", u"aaaa", frDown, 0, 0},
      {u"cat cat", u"cat", frDown | frWholeWord, 0, 4},
      {u"x cat", u"cat", frDown | frWholeWord, 1, 2},
      {u"cat cat", u"cat", frWholeWord, 7, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options << " " << c.caret << " in \"" << WideToUtf8(c.text) << "\"");
    int start = c.caret, length = 0;
    EXPECT_EQ(FindNextInText(c.text, c.find, c.options, start, length), c.found >= 0);
    if (c.found >= 0) { EXPECT_EQ(start, c.found); }
  }
}

// Hits that overlap one another are found like any other, never one overlapping the
// selection, in either direction.
TEST(TextSearch, FindNextFindsOverlappingHits) {
  const std::u16string text = u"aaa";
  struct {
    std::uint16_t options;
    int selStart, selLength;
    int found;  // -1 none
  } const cases[] = {
      {frDown, 1, 0, 1}, {frDown, 0, 1, 1}, {frDown, 0, 2, -1}, {frDown, 2, 0, -1},
      {0, 3, 0, 1},      {0, 1, 2, -1},     {0, 2, 1, 0},       {0, 1, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options << " " << c.selStart << "+" << c.selLength);
    int start = c.selStart, length = c.selLength;
    EXPECT_EQ(FindNextInText(text, u"aa", c.options, start, length), c.found >= 0);
    if (c.found >= 0) { EXPECT_EQ(start, c.found); }
  }
  // Find Next up from a caret after the fourth "a": each hit ends where the one before began.
  const std::u16string line = u"aaaa cat concatenate Cat cat food";
  int start = 4, length = 0;
  std::vector<int> hits;
  while (FindNextInText(line, u"aa", 0, start, length)) hits.push_back(start);
  EXPECT_EQ(hits, (std::vector<int>{2, 0}));
}

TEST_F(TextCommands, CopiedTextsEndWithTheElementLine) {
  ShowItem(u"What?");
  const std::int32_t n = window->DisplayedElement();
  const std::string line = std::string(25, '=') + "ElNo=" + std::to_string(n) + std::string(25, '=') + "\r\n";
  CopyTextsToClipboard(*window, true);
  EXPECT_EQ(clipboard, Cp1252ToWide("Q: What?\r\nA: answer\r\n" + line));
  CopyTextsToClipboard(*window, false);
  EXPECT_EQ(clipboard, Cp1252ToWide("What?\r\n" + std::string(30, '_') + "\r\nanswer\r\n" + line));
}

TEST_F(TextCommands, CopyWithoutASelectionTakesTheWholeText) {
  ShowItem(u"whole text");
  window->StoreCurrentComponent(1);
  CopyComponentText(*window);
  EXPECT_EQ(clipboard, u"whole text");
  EXPECT_EQ(window->Components().GetComponentState(1), emPresentation);  // the state is set back
  TMemoryControl& memo = EditedMemo(1);
  memo.SetTextSelection(6, 4);
  CopyComponentText(*window);
  EXPECT_EQ(clipboard, u"text");
}

// Right after typing, with nothing selected, Copy takes the text as the editor shows it.
TEST_F(TextCommands, CopyRightAfterTypingTakesTheEditorsText) {
  ShowItem(u"whole text");
  TMemoryControl& memo = EditedMemo(1);
  memo.SetText(u"whole text typed");
  memo.SetModified(true);
  memo.SetTextSelection(16, 0);
  CopyComponentText(*window);
  EXPECT_EQ(clipboard, u"whole text typed");
}

// Copy > Q&A and Copy > Texts carry letters outside the code page whole, from a plain
// member and from an HTML document, which keeps them as character references.
TEST_F(TextCommands, CopiedTextsKeepLettersOutsideTheCodePage) {
  const auto line = [this] {
    return Utf8ToWide(std::string(25, '=') + "ElNo=" + std::to_string(window->DisplayedElement()) +
                      std::string(25, '=') + "\r\n");
  };
  ShowItem(u"Привет");
  CopyTextsToClipboard(*window, true);
  EXPECT_EQ(clipboard, u"Q: Привет\r\nA: answer\r\n" + line());
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  TComponentData data(db);
  data.SetElementNumber(n);
  data.NewComponent(1, ctHTML);
  SetComponentHtml(data, 1, u"<p>\u0434rger &amp; co</p>");
  data.NewComponent(2, ctText);
  data.SetTextMember(2, Texts().AddText(u"ωmega"), false);
  data.SetModified();
  data.Save(n);
  data.DisposeComponents();
  window->NewElement(n, emPresentation, 0);
  CopyTextsToClipboard(*window, false);
  EXPECT_EQ(clipboard, u"\u0434rger & co\r\n" + std::u16string(30, u'_') + u"\r\nωmega\r\n" + line());
}

// Undo from the menu reaches the rich edit and the HTML view from the presentation state
// (edited for it, the state set back afterwards).
TEST_F(TextCommands, UndoReachesTheRichEditAndTheHtmlView) {
  ShowComponents({{ctText, u"text"}, {ctRTF, u"rich"}, {ctHTML, u"<p>page</p>"}});
  const auto undone = [](const TMemoryControl& control) {
    return !control.htmlCommands.empty() && control.htmlCommands.back().first == THtmlCommand::Undo;
  };
  for (int n = 2; n <= 3; ++n) {
    SCOPED_TRACE(n);
    window->SetComponentState(n, emPresentation);
    window->StoreCurrentComponent(static_cast<std::uint8_t>(n));
    UndoComponentText(*window);
    ASSERT_NE(Control(n), nullptr);
    EXPECT_TRUE(undone(*Control(n)));
    EXPECT_EQ(window->Components().GetComponentState(n), emPresentation);
  }
}

// The text's memo undoes from the menu too; the main window's Undo reaches a text only
// while it is being edited.
TEST_F(TextCommands, UndoReachesTheTextMemoFromTheMenuAndFromTheMainWindowOnlyWhileEdited) {
  ShowItem(u"text");
  window->StoreCurrentComponent(1);
  TMemoryControl& memo = EditedMemo(1);
  const auto undos = [&memo] {
    return std::count_if(memo.htmlCommands.begin(), memo.htmlCommands.end(),
                         [](const auto& c) { return c.first == THtmlCommand::Undo; });
  };
  UndoComponentText(*window);
  EXPECT_EQ(undos(), 1);
  UndoFromMainForm(*window);
  EXPECT_EQ(undos(), 2);
  window->SetComponentState(1, emPresentation);
  UndoFromMainForm(*window);
  EXPECT_EQ(undos(), 2);
}

TEST_F(TextCommands, HyperlinkNumbersAreAskedAgainForDeletedElementsAndDeletedOnYes) {
  ShowItem(u"linked");
  const std::int32_t target = AddTopic();
  const std::int32_t gone = AddTopic();
  db.DeleteElement(gone);
  window->StoreCurrentComponent(1);
  boxes.inputs = {std::to_string(gone), std::to_string(target)};
  HyperlinkNumberClick(*window);
  EXPECT_EQ(boxes.Texts("MsgDialogInformation").front(), "Element #" + std::to_string(gone) + " has been deleted");
  EXPECT_EQ(window->ComponentData().GetHyperlink(1), target);
  // Delete asks; No keeps it, Yes removes it.
  boxes.answers = {idNo, idYes};
  DeleteHyperlinkClick(*window);
  EXPECT_EQ(window->ComponentData().GetHyperlink(1), target);
  DeleteHyperlinkClick(*window);
  EXPECT_EQ(window->ComponentData().GetHyperlink(1), 0);
  // Without a hyperlink nothing is asked.
  const std::size_t asked = boxes.shown.size();
  DeleteHyperlinkClick(*window);
  EXPECT_EQ(boxes.shown.size(), asked);
}

// Ctrl+K picks the linked element in the contents window, the layout history noting
// "Contents" first (leaving that window goes back to the layout before it); the pick
// lands on the element that asked for it.
TEST_F(TextCommands, HyperlinkPicksTheElementInTheContentsWindow) {
  ShowItem(u"linked");
  const std::int32_t item = window->DisplayedElement();
  const std::int32_t target = AddTopic();
  std::vector<std::string> pushed;
  window->Services().pushLayoutName = [&pushed](const std::string& name) { pushed.push_back(name); };
  int kind = 0;
  std::int32_t start = -1;
  std::function<void(std::int32_t)> accept;
  auto& pick = TextCommandWindows().pickElement;
  const auto saved = pick;
  pick = [&](int k, std::int32_t s, std::function<void(std::int32_t)> a) {
    kind = k;
    start = s;
    accept = std::move(a);
  };
  window->StoreCurrentComponent(1);
  HyperlinkClick(*window);
  pick = saved;
  EXPECT_EQ(pushed, std::vector<std::string>{"Contents"});
  EXPECT_EQ(kind, 6);
  EXPECT_EQ(start, 0);
  ASSERT_TRUE(accept);
  window->GoToElement(target);
  accept(target);
  EXPECT_EQ(window->DisplayedElement(), item);
  EXPECT_EQ(window->ComponentData().GetHyperlink(1), target);
}

TEST_F(TextCommands, CopyTranscriptionPutsThePhoneticTextOnTheClipboard) {
  ShowItem(u"well, known!");
  window->StoreCurrentComponent(1);
  EXPECT_FALSE(HasPhoneticWords(*window));
  CopyTranscription(*window);
  EXPECT_EQ(boxes.LastText(), "MICopyTranscriptionClick called with PhoneticRegistry=nil");
  {
    TTwinRegistries pair("pron");
    pair.AddPair("well", "wel");
    pair.AddPair("known", "noun");
  }
  CollectionOptions().phoneticTranscription = "pron";
  db.CreatePhoneticRegistries();
  ASSERT_TRUE(HasPhoneticWords(*window));
  CopyTranscription(*window);
  EXPECT_EQ(clipboard, u"wel noun");
  // A component showing its transcription in place of its text gets its text back.
  clipboard.clear();
  ASSERT_TRUE(window->Translation().TransliterateComponent(1));
  ASSERT_TRUE(window->IsShowingAlternative(1));
  CopyTranscription(*window);
  EXPECT_EQ(clipboard, u"wel noun");
  EXPECT_FALSE(window->IsShowingAlternative(1));
  auto* control = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->text, u"well, known!");
}

// Web address over a selected word: the address the box proposes, taken as it stands,
// is the anchor's address as it stands.
TEST_F(TextCommands, TheProposedWebAddressIsLinkedAsItStands) {
  ShowComponents({{ctHTML, u""}});
  window->StoreCurrentComponent(1);
  window->SetComponentState(1, emEditing);
  TMemoryControl* view = Control(1);
  ASSERT_NE(view, nullptr);
  view->selectedText = u"home page";
  view->selectedHtml = u"home page";
  view->text = u"our home page";
  // Cancelled: nothing is linked.
  LinkToUrlClick(*window);
  ASSERT_EQ(boxes.proposals.size(), 1u);
  const std::string proposal = boxes.proposals[0];
  ASSERT_FALSE(proposal.empty());
  EXPECT_EQ(view->text, u"our home page");
  boxes.inputs.push_back(proposal);
  LinkToUrlClick(*window);
  EXPECT_EQ(view->text, u"our " + HyperlinkAnchor(Utf8ToWide(proposal), u"home page"));
}

TEST_F(TextCommands, WebAddressesGetTheirSchemeAndAnchorsTheirText) {
  struct Case {
    const char16_t* typed;
    const char16_t* address;
  } cases[] = {
      {u"example.org", u"http://example.org"},
      {u"HtTp://example.org", u"HtTp://example.org"},
      {u"see http://x", u"see http://x"},
      // An address with a scheme of its own keeps it.
      {u"https://example.org", u"https://example.org"},
      {u"ftp://x", u"ftp://x"},
      {u"mailto:me@example.org", u"mailto:me@example.org"},
      {u"localhost:8080/page", u"http://localhost:8080/page"},
      // The program's own addresses keep the form its links have, in any letter case typed,
      // also behind "http://".
      {u"QuelvaronElementNo=(2)", u"QuelvaronElementNo=(2)"},
      {u" quelvaronelementno=(2)", u"QuelvaronElementNo=(2)"},
      {u"http://QuelvaronElementNo=(2)", u"QuelvaronElementNo=(2)"},
      {u"QUELVARONREGISTRYMEMBER=(5,text)", u"QuelvaronRegistryMember=(5,text)"},
      {u"QuelvaronSlotFile=(3)", u"QuelvaronSlotFile=(3)"},
      {u"QuelvaronElementTitle=(Mice)", u"QuelvaronElementTitle=(Mice)"},
      {u"example.org/QuelvaronElementNo=(2)", u"http://example.org/QuelvaronElementNo=(2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(WebAddressOf(c.typed), c.address);
  EXPECT_EQ(HyperlinkAnchor(ElementLinkAddress(12), u"Link"), u"<a href=\"QuelvaronElementNo=(12)\">Link</a>");
  // The selected text keeps its letters; a quote does not end the address.
  EXPECT_EQ(HyperlinkAnchor(u"http://e.org/?q=\"x\"&y=1", u"a<b & c>"),
            u"<a href=\"http://e.org/?q=%22x%22&y=1\">a&lt;b &amp; c&gt;</a>");
}

}  // namespace
}  // namespace qv::test
