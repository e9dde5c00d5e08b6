// The HTML view's fonts and borders on the HTML engine: a font goes onto the selection part
// by part and is read back; the font commands of the element window reach the stored text;
// the border shows the component's state; Ctrl+Shift+F links a registry font and Ctrl+F
// keeps the search's selection from the read-point.
#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtTest/QtTest>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

#include "collection/collection_options.h"
#include "element_window/component_commands.h"
#include "element_window/forms/web/html_view_fixture.h"
#include "element_window/reading.h"
#include "element_window/text_commands.h"
#include "foundation/strings.h"
#include "registries/font_registry.h"
#include "registries/rich_members.h"

namespace qv::test {
namespace {

class HtmlViewStates : public HtmlViewFixture {
 public:
  void SetUp() override {
    HtmlViewFixture::SetUp();
    saved_ = ComponentCommandWindows();
  }
  void TearDown() override {
    TextCommandWindows().requestMember = nullptr;
    ComponentCommandWindows() = saved_;
    HtmlViewFixture::TearDown();
  }
  void Select(int start, int length) {
    Core().StoreCurrentComponent(1);
    View(1)->SetHtmlSelection(start, length);
  }
  std::string StoredQuestion() {
    Core().SaveElement();
    std::int32_t member = Core().ComponentData().GetTextMember(1);
    return member > 0 ? GetTextMemberHTML(db, member) : std::string();
  }
  std::string BodyStyle(const char* property) {
    return View(1)
        ->RunScript(QStringLiteral("getComputedStyle(document.body)['%1']").arg(QLatin1String(property)))
        .toString()
        .toStdString();
  }

 private:
  TComponentCommandWindows saved_;
};

TEST_F(HtmlViewStates, AFontGoesOntoTheSelectionPartByPartAndIsReadBack) {
  NewItemWithQuestion("alpha beta gamma");
  TFont font;
  font.name = "Courier New";
  font.SetSize(12);  // the HTML size 4
  font.SetColor(0x0000FF);  // red
  font.style = fsBold;
  struct {
    std::uint8_t part;
    const char* expected;
  } const cases[] = {{1, "size=\"4\""}, {3, "color=\"#ff0000\""}, {4, "face=\"Courier New\""}, {2, "<b>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    Select(6, 4);
    View(1)->SetHtmlFont(font, c.part);
    const std::string html = View(1)->HtmlText(false);
    EXPECT_NE(html.find(c.expected), std::string::npos) << html;
  }
  EXPECT_TRUE(View(1)->IsModified());
  // Read back inside the formatted word.
  Select(7, 1);
  TFont read;
  ASSERT_TRUE(View(1)->HtmlFont(read));
  EXPECT_EQ(read.name, "Courier New");
  EXPECT_EQ(read.Size(), 12);
  EXPECT_EQ(read.Color(), 0x0000FF);
  EXPECT_EQ(read.style & (fsBold | fsItalic | fsUnderline), fsBold);
  // Styles the selection has and the font lacks go: bold switched off again.
  font.style = 0;
  Select(6, 4);
  View(1)->SetHtmlFont(font, 2);
  Select(7, 1);
  ASSERT_TRUE(View(1)->HtmlFont(read));
  EXPECT_EQ(read.style & fsBold, 0);
}

TEST_F(HtmlViewStates, FontCommandsOfTheWindowReachTheStoredText) {
  NewItemWithQuestion("alpha beta gamma");
  // Bold needs an edited component: in presentation nothing changes.
  Core().SetComponentState(1, emPresentation);
  ChangeFontStyle(Core(), 0);
  EXPECT_EQ(StoredQuestion().find("<b>"), std::string::npos);
  Core().SetComponentState(1, emEditing);
  ASSERT_TRUE(View(1)->WaitForDocument());
  Select(6, 4);
  ChangeFontStyle(Core(), 0);
  std::string stored = StoredQuestion();
  EXPECT_NE(stored.find("<b>beta</b>"), std::string::npos) << stored;
  // A size step of the engine's size 3 (9 points) gives 12 points, the HTML size 4.
  Select(0, 5);
  SetFontSize(Core(), 1);
  stored = StoredQuestion();
  EXPECT_NE(stored.find("size=\"4\""), std::string::npos) << stored;
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// Typing in an HTML text, Ctrl+B and Ctrl+] format the text typed in and the typing goes
// on where it was: no key typed after them is lost or goes over the text.
TEST_F(HtmlViewStates, FontKeysWhileTypingKeepTheTyping) {
  NewItemWithQuestion("alpha");
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), " beta");
  // The engine has the keys typed before the next command, as a user's typing has reached
  // it before the next key combination.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1) == u"alpha beta"; }, 20000)) << WideToUtf8(Plain(1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_BracketRight, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), " gamma");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Plain(1) == u"alpha beta gamma"; }, 20000)) << WideToUtf8(Plain(1));
  EXPECT_NE(View(1)->HtmlText(false).find("<b>"), std::string::npos) << View(1)->HtmlText(false);
  // On a busy machine the engine answers the command's scripts later than the program
  // waits for them: what is typed next still goes where the caret was, here at the start.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    int start = -1, length = 0;
    return View(1)->HtmlSelection(start, length) && start == 0;
  }, 20000));
  const int wait = std::exchange(TQtHtmlControl::ScriptWaitMs(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), "delta ");
  TQtHtmlControl::ScriptWaitMs() = wait;
  EXPECT_TRUE(QTest::qWaitFor([&] { return Plain(1) == u"delta alpha beta gamma"; }, 20000)) << WideToUtf8(Plain(1));
  EXPECT_TRUE(FocusIn(1));
  const std::string stored = StoredQuestion();
  // The key switched the bold of the text typed before it (bold since the first Ctrl+B)
  // off: the engine's late answer did not leave the switch to a guessed font.
  EXPECT_EQ(stored.find("<b>"), std::string::npos) << stored;
  EXPECT_NE(stored.find("size=\"4\""), std::string::npos) << stored;
}

TEST_F(HtmlViewStates, TheBorderShowsTheComponentsState) {
  NewItemWithQuestion("alpha");
  struct {
    bool mark;
    std::uint8_t state;
    bool editing;
    const char* style;
    const char* color;
  } const cases[] = {
      {false, 1, false, "none", nullptr},                   // no status borders: only editing shows
      {true, 0, false, "none", nullptr},                    // state 0: none
      {true, 1, false, "solid", "rgb(192, 192, 192)"},      // silver
      {true, 2, false, "solid", "rgb(255, 255, 0)"},        // yellow
      {false, 1, true, "solid", "rgb(0, 0, 255)"},          // editing: always blue
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mark << " " << int(c.state) << " " << c.editing);
    CollectionOptions().markStatusBorders = c.mark;
    THtmlViewSettings settings = View(1)->Settings();
    settings.borderState = c.state;
    View(1)->ConfigureHtmlView(settings);
    View(1)->SetHtmlEditing(!c.editing);
    View(1)->SetHtmlEditing(c.editing);
    EXPECT_EQ(BodyStyle("borderTopStyle"), c.style);
    EXPECT_EQ(BodyStyle("borderBottomStyle"), "none");
    if (c.color) { EXPECT_EQ(BodyStyle("borderTopColor"), c.color); }
  }
  // The border is the program's: it never reaches the stored text.
  const std::string whole = View(1)->HtmlText(true);
  EXPECT_EQ(whole.find("QuelvaronBorder"), std::string::npos) << whole;
  EXPECT_EQ(whole.find("border"), std::string::npos) << whole;
}

// Full HTML, the RTL alignments and Unicode set the border of a text that is shown (where
// status borders are marked): none for a whole document, silver for an HTML text without
// the option.
TEST_F(HtmlViewStates, FullHtmlSetsTheBorderOfAShownText) {
  NewItemWithQuestion("alpha");
  CollectionOptions().markStatusBorders = true;
  CollectionOptions().useRtl = true;
  Core().SetComponentState(1, emPresentation);
  ASSERT_TRUE(View(1)->WaitForDocument());
  Core().StoreCurrentComponent(1);
  ASSERT_TRUE(Core().ComponentData().IsFullHTML(1));
  ASSERT_EQ(BodyStyle("borderTopStyle"), "none");
  struct {
    const char* name;
    std::function<void()> command;
    const char* style;
  } const cases[] = {
      {"Full HTML off", [&] { ToggleFullHtml(Core()); }, "solid"},
      {"Full HTML on", [&] { ToggleFullHtml(Core()); }, "none"},
      {"Full HTML off", [&] { ToggleFullHtml(Core()); }, "solid"},
      {"Right with RTL alignments", [&] { SetAlignment(Core(), 1); }, "none"},
      {"Full HTML off again", [&] { ToggleFullHtml(Core()); }, "solid"},
      {"Unicode", [&] {
         boxes.inputs = {"1252"};
         boxes.choices = {'N'};
         boxes.answers = {idYes};
         UnicodeConversionClick(Core());
       }, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.command();
    EXPECT_FALSE(View(1)->HtmlEditing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return BodyStyle("borderTopStyle") == c.style; }, 20000)) << BodyStyle("borderTopStyle");
  }
}

// Unicode pastes the chosen reading over the whole document of a shown text (which the
// command puts into editing first): the text is there once.
TEST_F(HtmlViewStates, UnicodeReplacesTheWholeDocument) {
  NewItemWithQuestion("alpha beta");
  ASSERT_NE(StoredQuestion().find("alpha beta"), std::string::npos);
  Core().SetComponentState(1, emPresentation);
  ASSERT_TRUE(View(1)->WaitForDocument());
  boxes.inputs = {"1252"};
  boxes.choices = {'N'};
  boxes.answers = {idYes};
  UnicodeConversionClick(Core());
  const std::string stored = StoredQuestion();
  EXPECT_NE(stored.find("alpha beta"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("alpha beta"), stored.rfind("alpha beta")) << stored;
}

// An operation whose script the engine cannot carry out (here the document's own calls
// are broken in the program's script world) says what failed.
TEST_F(HtmlViewStates, AnOperationTheEngineCannotCarryOutSaysWhatFailed) {
  NewItemWithQuestion("alpha beta");
  const char* const brokenSelection = "window.getSelection = function () { throw new Error('broken'); };";
  const char* const brokenScrolling =
      "Object.defineProperty(document, 'scrollingElement', { get: function () { throw new Error('broken'); } });";
  const char* const brokenStyles = "document.queryCommandState = function () { throw new Error('broken'); };";
  TFont font;
  font.style = fsBold;
  struct {
    const char* name;
    const char* breaking;
    std::function<void()> operation;
    std::string message;
  } const cases[] = {
      {"selected text", brokenSelection, [&] { View(1)->HtmlSelectedText(); }, "This type of selection cannot be processed"},
      {"selection", brokenSelection, [&] { View(1)->SetHtmlSelection(5, 0); },
       "Error setting HTML selection\r\nStart=5\r\nLength=0"},
      {"paste refused", "document.execCommand = function () { return false; };",
       [&] { View(1)->HtmlCommand(THtmlCommand::PasteHtml, u"<b>bold</b>"); },
       "Error pasting HTML\r\nMicrosoft's mshtml.dll refuses to paste:\r\n\"<b>bold</b>\""},
      {"scroll position", brokenScrolling, [&] { View(1)->HtmlScrollTop(); }, "Cannot get scroll top position"},
      {"scrolling", brokenScrolling, [&] { View(1)->SetHtmlScrollTop(10); }, "Cannot scroll text"},
      {"font read", brokenStyles, [&] { TFont f; View(1)->HtmlFont(f); }, "Error detecing HTML font"},
      {"font set", brokenStyles, [&] { View(1)->SetHtmlFont(font, 2); }, "Error setting HTML font"},
      {"plain text", "Object.defineProperty(document, 'body', { get: function () { throw new Error('broken'); } });",
       [&] { View(1)->HtmlPlainText(); }, "Error extracting text from HTML component"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document with a selection, then its calls broken.
    View(1)->LoadHtmlText(u"<p>alpha beta</p>");
    ASSERT_TRUE(View(1)->WaitForDocument());
    View(1)->SetHtmlSelection(0, 5);
    ASSERT_TRUE(View(1)->RunScript(QString::fromLatin1(c.breaking) + " true;").toBool());
    boxes.shown.clear();
    c.operation();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.LastText().rfind(c.message, 0), 0u) << boxes.LastText();
  }
}

// On a busy machine the engine answers a font command later than the program waits: the
// answer decides when it comes. A text the command formatted is no failure; a script the
// engine could not carry out is reported then, once.
TEST_F(HtmlViewStates, ALateAnswerDecidesWhetherAFontCommandFailed) {
  NewItemWithQuestion("alpha beta");
  TFont font;
  font.style = fsBold;
  const char* const broken = "document.queryCommandState = function () { throw new Error('broken'); };";
  const char* const brokenValue = "document.queryCommandValue = function () { throw new Error('broken'); };";
  // The colour dialog adds a colour to the one it starts with.
  const auto addColour = [&](std::int32_t added) {
    ComponentCommandWindows().chooseColor = [added](std::int32_t& color) {
      color |= added;
      return true;
    };
    ChangeFontColor(Core());
  };
  struct {
    const char* name;
    const char* breaking;
    std::function<void()> command;
    const char* message;
    const char* shown;  // a piece of the text afterwards, when no message
    bool holds = true;  // whether the text holds it
  } const cases[] = {
      {"formatted", "", [&] { ChangeFontStyle(Core(), 0); }, nullptr, "<b>beta</b>"},
      // The bold word is told from the text itself, not from a font guessed while the
      // engine was late: the switch takes the bold off.
      {"switched back", "", [&] { ChangeFontStyle(Core(), 0); }, nullptr, "<b>beta</b>", false},
      // Each size step starts from the word's own size: 3 (9 points) to 4, then to 5.
      {"size stepped", "", [&] { SetFontSize(Core(), 1); }, nullptr, "size=\"4\""},
      {"size stepped again", "", [&] { SetFontSize(Core(), 1); }, nullptr, "size=\"5\""},
      // The colour dialog starts on the word's own colour: black and red, then red and green.
      {"coloured", "", [&] { addColour(0x0000FF); }, nullptr, "color=\"#ff0000\""},
      {"coloured again", "", [&] { addColour(0x00FF00); }, nullptr, "color=\"#ffff00\""},
      {"failed", broken, [&] { View(1)->SetHtmlFont(font, 2); }, "Error setting HTML font", nullptr},
      {"style failed", broken, [&] { ChangeFontStyle(Core(), 0); }, "Error setting HTML font", nullptr},
      {"size failed", brokenValue, [&] { SetFontSize(Core(), 1); }, "Error setting HTML font", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select(6, 4);
    ASSERT_TRUE(View(1)->RunScript(QString::fromLatin1(c.breaking) + " true;").toBool());
    boxes.shown.clear();
    const int wait = std::exchange(TQtHtmlControl::ScriptWaitMs(), 0);
    c.command();
    TQtHtmlControl::ScriptWaitMs() = wait;
    EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
    if (c.message) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 20000));
      Settle();
      EXPECT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.LastText().rfind(c.message, 0), 0u) << boxes.LastText();
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] {
        return (View(1)->HtmlText(false).find(c.shown) != std::string::npos) == c.holds;
      }, 20000)) << View(1)->HtmlText(false);
      Settle();
      EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
    }
  }
}

// A multiple-choice mark set back to none gives an HTML text the colour its view shows,
// the background of its document (the window's colour when the document names none), not
// the colour of the element's background that a component without a colour of its own
// stands for.
TEST_F(HtmlViewStates, AMarkSetBackToNoneGivesAnHtmlTextTheBackgroundOfItsView) {
  NewItemWithQuestion("alpha");
  const struct {
    const char* background;
    std::int32_t color;
  } cases[] = {{"rgb(255, 255, 0)", 0x00FFFF}, {"", kColorSystem + 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background);
    ASSERT_TRUE(View(1)->RunScript(QStringLiteral("document.body.style.backgroundColor = '%1'; true;")
                                       .arg(QLatin1String(c.background)))
                    .toBool());
    Core().SetMCTestMark(1, kMctCorrect);
    EXPECT_EQ(Core().Components().FrameMarker(1), kFrameMarkerBlue);
    Core().SetMCTestMark(1, 0);
    EXPECT_EQ(Core().Components().FrameMarker(1), 0);
    EXPECT_EQ(View(1)->Color(), c.color);
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

TEST_F(HtmlViewStates, CtrlShiftFLinksARegistryFontAndCtrlFKeepsTheSearchSelection) {
  auto* fonts = dynamic_cast<TFontRegistry*>(db.GetRegistry(rkFont));
  ASSERT_NE(fonts, nullptr);
  TFontRecord record{};
  DefaultFontRecord(record);
  const std::int32_t member = fonts->AddFont(record, "Big", false);
  ASSERT_GT(member, 0);
  std::vector<std::uint8_t> asked;
  TextCommandWindows().requestMember = [&](std::uint8_t kind, std::function<void(std::int32_t)> accepted) {
    asked.push_back(kind);
    accepted(member);
  };
  NewItemWithQuestion("alpha");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  Settle();
  EXPECT_EQ(asked, std::vector<std::uint8_t>{rkFont});
  EXPECT_EQ(Core().ComponentData().GetFontMember(1), member);
  EXPECT_EQ(Plain(1).find(u"F"), std::u16string::npos) << "the key went into the document";

  // Ctrl+F: the search flag keeps the search's selection when the read-point is restored
  // once; the next restore selects the read-point again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  Select(0, 2);
  SetReadPoint(Core());
  Select(3, 2);
  EXPECT_FALSE(Core().TextSearchFlag());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(Core().TextSearchFlag());
  const auto selection = [&] {
    int start = -1, length = -1;
    View(1)->HtmlSelection(start, length);
    return std::make_pair(start, length);
  };
  GoToReadPoint(Core());
  EXPECT_EQ(selection(), std::make_pair(3, 2));
  EXPECT_FALSE(Core().TextSearchFlag());
  GoToReadPoint(Core());
  EXPECT_EQ(selection(), std::make_pair(0, 2));
}

// A font linked to an HTML text becomes its view's base font at once; what was typed stays.
TEST_F(HtmlViewStates, ALinkedFontBecomesTheViewsBaseFont) {
  auto* fonts = dynamic_cast<TFontRegistry*>(db.GetRegistry(rkFont));
  ASSERT_NE(fonts, nullptr);
  TFont serif;
  serif.name = "DejaVu Serif";
  serif.SetSize(20);
  TFontRecord record{};
  FontToRecord(serif, record);
  const std::int32_t member = fonts->AddFont(record, "Serif", false);
  ASSERT_GT(member, 0);
  NewItemWithQuestion("alpha");
  const auto family = [&] { return View(1)->RunScript("getComputedStyle(document.body).fontFamily").toString(); };
  ASSERT_FALSE(family().contains("DejaVu Serif"));
  Core().Components().LinkMemberToComponent(1, rkFont, member);
  Settle();
  EXPECT_EQ(Core().ComponentData().GetFontMember(1), member);
  EXPECT_TRUE(QTest::qWaitFor([&] { return View(1)->WaitForDocument() && family().contains("DejaVu Serif"); }, 20000))
      << family().toStdString();
  EXPECT_EQ(Plain(1), u"alpha");
}

// A font chosen with its foundry goes onto the selection as its family, which the view
// then draws the selection in.
TEST_F(HtmlViewStates, AFontChosenWithItsFoundryGoesOntoTheSelectionAsItsFamily) {
  NewItemWithQuestion("alpha beta gamma");
  TFont font;
  font.name = "DejaVu Serif [PfEd]";
  Select(6, 4);
  View(1)->SetHtmlFont(font, 4);
  const std::string html = View(1)->HtmlText(false);
  EXPECT_NE(html.find("face=\"DejaVu Serif\""), std::string::npos) << html;
  EXPECT_EQ(View(1)
                ->RunScript("getComputedStyle(document.querySelector('font')).fontFamily")
                .toString()
                .remove(QLatin1Char('"'))
                .toStdString(),
            "DejaVu Serif");
}

// A family named with its foundry, as the font dialog may give it, reaches the view as the
// family itself, also where the font system would name what it matches otherwise (a family
// two foundries give keeps its foundry there; one it lacks becomes another).
TEST_F(HtmlViewStates, ALinkedFontNamedWithItsFoundryIsItsFamily) {
  auto* fonts = dynamic_cast<TFontRegistry*>(db.GetRegistry(rkFont));
  ASSERT_NE(fonts, nullptr);
  struct {
    const char* name;
    const char* family;
  } const cases[] = {{"DejaVu Serif [PfEd]", "DejaVu Serif"}, {"Quelvaron Test Face [acme]", "Quelvaron Test Face"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFont linked;
    linked.name = c.name;
    TFontRecord record{};
    FontToRecord(linked, record);
    const std::int32_t member = fonts->AddFont(record, c.family, false);
    ASSERT_GT(member, 0);
    NewItemWithQuestion("alpha");
    Core().Components().LinkMemberToComponent(1, rkFont, member);
    Settle();
    EXPECT_EQ(View(1)->View()->settings()->fontFamily(QWebEngineSettings::StandardFont).toStdString(), c.family);
  }
}

// The style of a font linked to an HTML text reaches its view too, as the view's own: the
// stored text does not take it.
TEST_F(HtmlViewStates, ALinkedFontsStyleReachesTheViewButNotTheText) {
  auto* fonts = dynamic_cast<TFontRegistry*>(db.GetRegistry(rkFont));
  ASSERT_NE(fonts, nullptr);
  TFont font;
  font.name = "DejaVu Serif";
  font.style = fsItalic | fsBold;
  TFontRecord record{};
  FontToRecord(font, record);
  const std::int32_t member = fonts->AddFont(record, "Slanted", false);
  ASSERT_GT(member, 0);
  NewItemWithQuestion("alpha");
  const auto styled = [&] { return BodyStyle("fontStyle") == "italic" && BodyStyle("fontWeight") == "700"; };
  ASSERT_FALSE(styled());
  Core().Components().LinkMemberToComponent(1, rkFont, member);
  Settle();
  EXPECT_TRUE(QTest::qWaitFor([&] { return View(1)->WaitForDocument() && styled(); }, 20000))
      << BodyStyle("fontStyle") << " " << BodyStyle("fontWeight");
  const std::string stored = StoredQuestion();
  EXPECT_NE(stored.find("alpha"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("italic"), std::string::npos) << stored;
  // Shown again, the text keeps its view's style.
  Core().SetComponentState(1, emPresentation);
  EXPECT_TRUE(QTest::qWaitFor([&] { return View(1)->WaitForDocument() && styled(); }, 20000));
}

}  // namespace
}  // namespace qv::test
