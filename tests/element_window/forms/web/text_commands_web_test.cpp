// The text commands on a real HTML component, checked in the texts that reach the
// collection: lists, case, Paste HTML, plain text, View source, Copy path, the spell
// check, and an internal link followed to the element it names.
#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QMimeData>
#include <memory>
#include <QMenu>
#include <QWebEnginePage>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "collection/collection_options.h"
#include "collection/filespace.h"
#include "element_window/forms/internal_link_page.h"
#include "element_window/forms/text_menu.h"
#include "element_window/forms/web/html_view_fixture.h"
#include "element_window/highlighting.h"
#include "element_window/text_commands.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/shell_hooks.h"
#include "foundation/strings.h"
#include "registries/rich_members.h"
#include "registries/component_texts.h"
#include "registries/component_geometry.h"

namespace qv::test {
namespace {

// Records the files the desktop is asked to edit.
class TRecordingDesktop final : public TDesktop {
 public:
  int OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return kShellSuccess;
  }
  int EditDocument(const std::string& path) override {
    edited.push_back(path);
    return kShellSuccess;
  }
  std::vector<std::string> opened, edited;
};

class TextCommandsWeb : public HtmlViewFixture {
 public:
  void SetUp() override {
    HtmlViewFixture::SetUp();
    previousDesktop_ = InstallDesktop(&desktop);
  }
  void TearDown() override {
    TextCommandWindows().askElementNumber = nullptr;
    InstallDesktop(previousDesktop_);
    HtmlViewFixture::TearDown();
  }
  // The question's text member after the element is saved: its file for an HTML member,
  // else its text.
  std::string StoredQuestion() {
    Core().SaveElement();
    std::int32_t member = Core().ComponentData().GetTextMember(1);
    if (member <= 0) return {};
    if (Texts().GetMemberFormat(member) == mfHtml) return GetTextMemberHTML(db, member);
    return WideToUtf8(Texts().GetMemberText(member));
  }
  void Select(int start, int length) {
    Core().StoreCurrentComponent(1);
    View(1)->SetHtmlSelection(start, length);
  }
  // A new item whose question "see gamma" links "gamma" to the address, shown, not edited.
  std::int32_t NewItemWithLink(const std::u16string& address) {
    const std::int32_t n = NewItemWithQuestion("see gamma");
    Select(4, 5);
    InsertHyperlink(Core(), 1, address);
    EXPECT_NE(StoredQuestion().find("\">gamma</a>"), std::string::npos);
    Core().SetComponentState(1, emPresentation);
    EXPECT_TRUE(View(1)->WaitForDocument());
    return n;
  }
  // Where the question's first anchor lies: its middle and the height of its bottom
  // edge; empty without an anchor.
  QVariantList AnchorBox() {
    return View(1)
        ->RunScript("(function () { var a = document.querySelector('a'); if (!a) return [];"
                    " var r = a.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2, r.bottom]; })()")
        .toList();
  }
  // A left click on the middle of the question's first anchor.
  void ClickAnchor() {
    const QVariantList centre = AnchorBox();
    ASSERT_EQ(centre.size(), 3);
    QTest::mouseClick(View(1)->View()->focusProxy(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(centre[0].toInt(), centre[1].toInt()));
  }
  // A page of the folder (the program folder unless named) that a link can lead to.
  std::u16string LinkedPage(const std::string& folder = {}) {
    const std::string page = (folder.empty() ? home.Path() : std::filesystem::path(folder)) / "linked.htm";
    EXPECT_TRUE(WriteStringToTextFile(page, "<html><body><p>the linked page</p></body></html>"));
    return QUrl::fromLocalFile(QString::fromStdString(page)).toString().toStdU16String();
  }

  TRecordingDesktop desktop;

 private:
  TDesktop* previousDesktop_ = nullptr;
};

// Paste over a shape: "Create new text component?" Yes makes an HTML component that
// holds the clipboard's text, also what looks like markup, and keeps it when stored.
TEST_F(TextCommandsWeb, PasteWithoutATextComponentBringsTheTextIntoANewOne) {
  const std::int32_t shape = AddTopic();
  {
    TComponentData data(db);
    data.SetElementNumber(shape);
    data.NewComponent(1, ctRect);
    SetComponentRect(data, 1, 20, 20, 100, 60);
    data.SetModified();
    data.Save(shape);
    data.DisposeComponents();
  }
  Core().GoToElement(shape);
  Settle();
  Core().StoreCurrentComponent(1);
  QApplication::clipboard()->setText(QStringLiteral("Capital <of> France"));
  boxes.answers = {idYes};
  PasteComponentText(Core());
  ASSERT_EQ(Core().ComponentData().ComponentCount(), 2);
  ASSERT_EQ(Core().ComponentData().GetComponentType(2), ctHTML);
  ASSERT_TRUE(View(2) && View(2)->WaitForDocument());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Plain(2).find(u"Capital <of> France") != std::u16string::npos; }, 20000))
      << QString::fromStdU16String(Plain(2)).toStdString();
  Core().SaveEditors();
  Core().SaveElement();
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(shape));
  ASSERT_EQ(stored.ComponentCount(), 2);
  const std::string html = GetComponentHTML(stored, 2);
  EXPECT_NE(html.find("Capital &lt;of&gt; France"), std::string::npos) << html;
}

// Paste into an HTML text that is shown, not edited: the clipboard's text (or the HTML
// of a passage copied from a web page, which may come without a text) goes in, and is
// stored when the command returns.
TEST_F(TextCommandsWeb, PasteIntoAShownHtmlTextIsStoredWhenItReturns) {
  struct {
    const char* text;
    const char* html;
    const char* stored;
  } const cases[] = {
      {"XYZ words", nullptr, "alphaXYZ words"},
      {nullptr, "<b>bold</b> words", "<b>bold</b> words"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::int32_t n = NewItemWithQuestion("alpha");
    Core().SetComponentState(1, emPresentation);
    ASSERT_TRUE(View(1)->WaitForDocument());
    Core().StoreCurrentComponent(1);
    auto* data = new QMimeData;
    if (c.text) data->setText(QString::fromLatin1(c.text));
    if (c.html) data->setHtml(QString::fromLatin1(c.html));
    QApplication::clipboard()->setMimeData(data);
    PasteComponentText(Core());
    TComponentData stored(db);
    TDisposeOnExit dispose(stored);
    ASSERT_TRUE(stored.LoadElement(n));
    const std::string html = GetComponentHTML(stored, 1);
    EXPECT_NE(html.find(c.stored), std::string::npos) << html;
    EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  }
}

TEST_F(TextCommandsWeb, ListsCaseAndPasteHtmlReachTheStoredText) {
  NewItemWithQuestion("alpha beta gamma");
  Select(6, 4);
  ChangeCase(Core(), 0);
  Select(0, 5);
  ToggleBullets(Core(), 1);
  std::string stored = StoredQuestion();
  EXPECT_NE(stored.find("BETA"), std::string::npos) << stored;
  EXPECT_NE(stored.find("<ul>"), std::string::npos) << stored;
  ToggleBullets(Core(), 1);
  ToggleNumbering(Core(), 1);
  stored = StoredQuestion();
  EXPECT_NE(stored.find("<ol>"), std::string::npos) << stored;

  QApplication::clipboard()->setText(QStringLiteral("<i>pasted</i>"));
  Select(11, 5);  // gamma
  PasteHtml(Core());
  // On disk as the command returns, before the element is saved.
  const std::int32_t member = Core().ComponentData().GetTextMember(1);
  EXPECT_NE(GetTextMemberHTML(db, member).find("<i>pasted</i>"), std::string::npos) << GetTextMemberHTML(db, member);
  stored = StoredQuestion();
  EXPECT_NE(stored.find("<i>pasted</i>"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("gamma"), std::string::npos) << stored;
}

// Text > Alignment > "RTL text" is checked while the document runs right to left.
TEST_F(TextCommandsWeb, RtlTextIsCheckedWhileTheDocumentRunsRightToLeft) {
  NewItemWithQuestion("alpha");
  Core().StoreCurrentComponent(1);
  auto rtlChecked = [&] {
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
    auto* alignment = menu->findChild<QMenu*>("MIAlignmentMenu");
    auto* rtl = menu->findChild<QAction*>("MIRTLText");
    EXPECT_TRUE(alignment && rtl);
    if (!alignment || !rtl) return false;
    EXPECT_TRUE(rtl->isCheckable());
    emit alignment->aboutToShow();
    return rtl->isChecked();
  };
  EXPECT_FALSE(rtlChecked());
  RtlTextClick(Core());
  ASSERT_EQ(View(1)->HtmlTextDirection(), "rtl");
  EXPECT_TRUE(rtlChecked());
  RtlTextClick(Core());
  EXPECT_FALSE(rtlChecked());
}

// Text > Alignment on an HTML text that is only shown: the paragraph of the caret (not the
// last one, where editing would put it) is aligned and stored when the command returns, and
// the text is still shown, not edited; with "RTL alignments" on, Left and Right also set the
// document's direction.
TEST_F(TextCommandsWeb, AlignmentOfAShownHtmlTextLeavesItShown) {
  struct {
    std::uint8_t code;
    bool useRtl;
    const char* align;      // in the stored text
    const char* direction;  // in the stored text; nullptr: none set
  } const cases[] = {
      {2, false, "text-align: center", nullptr},
      {1, true, "text-align: right", "dir=\"rtl\""},
      {0, true, "text-align: left", "dir=\"ltr\""},
  };
  const std::int32_t n = NewItemWithQuestion("alpha");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClicks(QApplication::focusWidget(), "beta");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"beta") != std::u16string::npos; }, 20000));
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.code));
    Core().SetComponentState(1, emPresentation);
    ASSERT_TRUE(View(1)->WaitForDocument());
    Select(2, 0);  // in "alpha"
    CollectionOptions().useRtl = c.useRtl;
    SetAlignment(Core(), c.code);
    EXPECT_EQ(Core().Components().GetComponentState(1), emPresentation);
    EXPECT_FALSE(View(1)->HtmlEditing());
    TComponentData stored(db);
    TDisposeOnExit dispose(stored);
    ASSERT_TRUE(stored.LoadElement(n));
    const std::string html = GetComponentHTML(stored, 1);
    EXPECT_NE(html.find(std::string(c.align) + ";\">alpha"), std::string::npos) << html;
    EXPECT_EQ(html.find("dir=") != std::string::npos, c.direction != nullptr) << html;
    if (c.direction) { EXPECT_NE(html.find(c.direction), std::string::npos) << html; }
  }
}

// deHTML-ize while typing, the engine answering later than the program waits: "sp" typed
// before the caret becomes the split mark, other letters stay, a selection's text becomes
// HTML, and the typing goes on after it, never over letters the command looked at.
TEST_F(TextCommandsWeb, DeHtmlizeWhileTheEngineIsLateKeepsTheTyping) {
  struct {
    const char* typed;
    bool selectLine;
    const char16_t* plain;
    const char* stored;
  } const cases[] = {
      {"one sp", false, u"one ###SplitMark### two", "one ###SplitMark### two"},
      {"one ab", false, u"one ab two", "one ab two"},
      {"<i>in</i>", true, u"in two", "<i>in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    NewItemWithQuestion(QString::fromLatin1(c.typed));
    if (c.selectLine) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ShiftModifier);
      ASSERT_TRUE(QTest::qWaitFor([&] {
        int start = -1, length = 0;
        return View(1)->HtmlSelection(start, length) && length > 0;
      }, 20000));
    }
    const int wait = std::exchange(TQtHtmlControl::ScriptWaitMs(), 0);
    DeHtmlize(Core());
    QTest::keyClicks(QApplication::focusWidget(), " two");
    TQtHtmlControl::ScriptWaitMs() = wait;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Plain(1) == c.plain; }, 20000)) << WideToUtf8(Plain(1));
    const std::string stored = StoredQuestion();
    EXPECT_NE(stored.find(c.stored), std::string::npos) << stored;
    EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  }
}

TEST_F(TextCommandsWeb, PlainTextDropsTheFormattingAfterTheQuestion) {
  NewItemWithQuestion("bold words");
  Select(0, 4);
  View(1)->HtmlCommand(THtmlCommand::PasteHtml, u"<b>bold</b>");
  ASSERT_NE(StoredQuestion().find("<b>bold</b>"), std::string::npos);
  const std::int32_t formatted = Core().ComponentData().GetTextMember(1);
  // A read-point in the formatted text.
  TElementParameters p = Core().ComponentData().Parameters();
  p.ReadPointComponent = 1;
  p.ReadPointStart = 5;
  p.ReadPointLength = 5;
  Core().ComponentData().SetParameters(p);
  // No: nothing changes.
  boxes.answers = {idNo, idYes};
  PlainTextClick(Core());
  EXPECT_EQ(Texts().GetMemberFormat(Core().ComponentData().GetTextMember(1)), mfHtml);
  EXPECT_EQ(Core().ComponentData().Parameters().ReadPointComponent, 1);
  PlainTextClick(Core());
  // The read-point of the formatted text goes with its formatting.
  EXPECT_EQ(Core().ComponentData().Parameters().ReadPointComponent, 0);
  EXPECT_EQ(Core().ComponentData().Parameters().ReadPointStart, 0);
  EXPECT_NE(boxes.Texts("MsgDialogYesNo").back().find("Convert formatted text to plain text?\r\n"), std::string::npos);
  std::int32_t member = Core().ComponentData().GetTextMember(1);
  ASSERT_GT(member, 0);
  EXPECT_EQ(Texts().GetMemberFormat(member), mfUtf8Text);
  std::u16string plain = Texts().GetMemberText(member);
  std::replace(plain.begin(), plain.end(), u'\u00a0', u' ');  // the engine types some blanks as no-break ones
  EXPECT_EQ(plain, u"bold words");
  EXPECT_EQ(member, formatted);
  // A plain text has nothing to convert.
  PlainTextClick(Core());
  EXPECT_EQ(boxes.LastText(), "This text contains no formatting");
}

TEST_F(TextCommandsWeb, ViewSourceAndCopyPathNameTheMembersFile) {
  NewItemWithQuestion("source text");
  StoredQuestion();
  Core().StoreCurrentComponent(1);
  CopyPath(Core());
  const std::string path = QApplication::clipboard()->text().toStdString();
  ASSERT_FALSE(path.empty());
  EXPECT_NE(ReadTextFile(path).find("source text"), std::string::npos) << path;
  ViewSource(Core());
  ASSERT_EQ(desktop.edited.size(), 1u);
  EXPECT_EQ(desktop.edited[0], path);
  EXPECT_EQ(Core().Components().GetComponentState(1), emPresentation);

  // A plain text member is written to the temp folder to be edited there and taken back.
  Core().StoreCurrentComponent(2);
  const std::int32_t n = Core().DisplayedElement();
  Core().ComponentData().SetTextMember(2, Texts().AddText(u"plain answer"), false);
  ViewSource(Core());
  ASSERT_EQ(desktop.edited.size(), 2u);
  EXPECT_EQ(ReadTextFile(desktop.edited[1]), "plain answer");
  EXPECT_NE(desktop.edited[1].find(std::to_string(n) + "-2.txt"), std::string::npos);
  // Copy path writes nothing: such a member has no file of its own, so no path either.
  ASSERT_EQ(Core().ComponentData().GetComponentType(2), ctHTML);
  std::filesystem::remove(std::filesystem::path(desktop.edited[1]));
  QApplication::clipboard()->setText(QStringLiteral("before"));
  CopyPath(Core());
  EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(desktop.edited[1])));
}

// The word changed is the one the scan found, also when its letters stand earlier in
// another word.
TEST_F(TextCommandsWeb, SpellCheckOfAnHtmlTextAppliesTheChosenSuggestion) {
  const struct {
    const char* typed;
    const char16_t* misspelled;
    const char16_t* replacement;
    const char* stored;
  } cases[] = {
      {"A wrod in a sentence", u"wrod", u"word", "A word in a sentence"},
      {"seasons seaso", u"seaso", u"season", "seasons season"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    NewItemWithQuestion(c.typed);
    std::vector<std::u16string> asked;
    std::u16string selected;
    TextCommandWindows().spellDialog = [&](TSpellQuery& query) {
      asked.push_back(query.word);
      selected = View(1)->HtmlSelectedText();
      query.replacement = c.replacement;
      return TSpellAnswer::Change;
    };
    SpellCheckComponent(Core(), 1);
    EXPECT_EQ(asked, std::vector<std::u16string>{c.misspelled});
    EXPECT_EQ(selected, c.misspelled);
    const std::string stored = StoredQuestion();
    EXPECT_NE(stored.find(c.stored), std::string::npos) << stored;
  }
  // The words of a document end with its paragraphs and lines; a style sheet has none.
  ASSERT_TRUE(View(1)->RunScript("(function () { document.body.innerHTML = '<p>seasons</p><p>sea<b>so</b>n<br>x</p>"
                                 "<style>p { color: red }</style>'; return true; })()")
                  .toBool());
  std::u16string text;
  std::vector<int> breaks;
  ASSERT_TRUE(View(1)->HtmlWordText(text, breaks));
  EXPECT_EQ(text, u"seasonsseasonx                ");
  EXPECT_EQ(breaks, (std::vector<int>{7, 13}));
}

// A highlight is the Highlight class around the selection, whose font tags no longer act:
// the stylesheet's rule draws it, and no style of its own is stored with it.
TEST_F(TextCommandsWeb, AHighlightIsDrawnByTheStylesheetsRule) {
  NewItemWithQuestion("text");
  ASSERT_EQ(Core().Components().GetComponentState(1), emEditing);
  ASSERT_TRUE(View(1)->RunScript("(function () { document.body.innerHTML ="
                                 " '<p>Before <font color=\"red\">red words</font> after</p>'; return true; })()")
                  .toBool());
  Select(0, 10);
  HighlightText(Core());
  const std::string stored = StoredQuestion();
  EXPECT_NE(stored.find("<span class=\"Highlight\">Before <fontzzz color=\"red\">red</fontzzz></span>"), std::string::npos)
      << stored;
  EXPECT_EQ(stored.find("style="), std::string::npos) << stored;
  EXPECT_EQ(View(1)->RunScript("getComputedStyle(document.querySelector('span.Highlight')).fontWeight").toString(),
            QStringLiteral("700"));
  // With nothing selected, the whole text.
  ASSERT_TRUE(View(1)->RunScript("(function () { document.body.innerHTML = '<p>all of it</p>'; return true; })()")
                  .toBool());
  Select(0, 0);
  HighlightText(Core());
  EXPECT_NE(StoredQuestion().find("<span class=\"Highlight\">"), std::string::npos) << StoredQuestion();
  EXPECT_NE(StoredQuestion().find("all of it"), std::string::npos) << StoredQuestion();
}

// Copy puts the selection's HTML and text on the clipboard, without the search's
// highlights; with nothing selected the whole text, and the caret goes to its start. The
// engine's own Copy (its key, its menu) takes the same.
TEST_F(TextCommandsWeb, CopyTakesTheSelectionWithoutHighlightsOrElseTheWholeText) {
  NewItemWithQuestion("alpha gamma beta");
  ASSERT_TRUE(View(1)->HighlightHtmlText(u"gamma", false));
  QClipboard* clipboard = QGuiApplication::clipboard();
  const auto copied = [clipboard](const QString& text) {
    return QTest::qWaitFor([&] { return clipboard->text() == text; }, 10000);
  };
  const auto highlighted = [clipboard] {
    const QMimeData* data = clipboard->mimeData();
    return !data || !data->hasHtml() || data->html().contains(QStringLiteral("SearchHighlight")) ||
           data->html().contains(QStringLiteral("EndHighlight"));
  };
  const std::function<void()> menuCopy = [this] { CopyComponentText(Core()); };
  const std::function<void()> engineCopy = [this] { View(1)->View()->page()->triggerAction(QWebEnginePage::Copy); };
  for (const auto& copy : {menuCopy, engineCopy}) {
    clipboard->setText(QStringLiteral("before"));
    Select(0, 11);
    copy();
    EXPECT_TRUE(copied(QStringLiteral("alpha gamma"))) << clipboard->text().toStdString();
    EXPECT_FALSE(highlighted()) << clipboard->mimeData()->html().toStdString();
    clipboard->setText(QStringLiteral("before"));
    Select(8, 0);
    copy();
    EXPECT_TRUE(copied(QStringLiteral("alpha gamma beta"))) << clipboard->text().toStdString();
    EXPECT_FALSE(highlighted()) << clipboard->mimeData()->html().toStdString();
    int start = -1, length = -1;
    ASSERT_TRUE(View(1)->HtmlSelection(start, length));
    EXPECT_EQ(std::pair(start, length), std::pair(0, 0));
  }
}

TEST_F(TextCommandsWeb, TheSpellingDialogTakesTheClickedSuggestion) {
  TSpellDlg dialog(form.get());
  TSpellQuery query;
  query.word = u"wrod";
  query.suggestions = {u"word", u"rod", u"wood"};
  QTimer::singleShot(0, &dialog, [&] {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbSuggestions"));
    auto* replace = dialog.findChild<QLineEdit*>(QStringLiteral("ReplaceEdit"));
    ASSERT_TRUE(list && replace);
    EXPECT_EQ(replace->text(), QStringLiteral("word"));  // the first, to start
    list->setCurrentRow(2);
    EXPECT_EQ(replace->text(), QStringLiteral("wood"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ChangeButton")), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.Ask(query), QDialog::Accepted);
  EXPECT_EQ(query.replacement, u"wood");
  QTimer::singleShot(0, &dialog, [&] {
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IgnoreButton")), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.Ask(query), 2);
  EXPECT_TRUE(query.replacement.empty());
}

TEST_F(TextCommandsWeb, AnInternalLinkInTheTextShowsTheLinkedElement) {
  const std::int32_t target = AddItem(u"Linked question", u"Linked answer");
  const std::int32_t n = NewItemWithQuestion("see gamma");
  Select(4, 5);
  InsertHyperlink(Core(), 1, ElementLinkAddress(target));
  const std::string stored = StoredQuestion();
  EXPECT_NE(stored.find("<a href=\"QuelvaronElementNo=(" + std::to_string(target) + ")\">gamma</a>"),
            std::string::npos)
      << stored;
  // Shown only, the anchor's address, as the view resolves it, goes to the window, which
  // displays the element it names.
  Core().SetComponentState(1, emPresentation);
  ASSERT_TRUE(View(1)->WaitForDocument());
  const std::string href =
      View(1)->RunScript("(function () { return document.querySelector('a').href; })()").toString().toStdString();
  ASSERT_NE(href.find("QuelvaronElementNo=(" + std::to_string(target) + ")"), std::string::npos) << href;
  EXPECT_TRUE(Core().FollowInternalLink(href));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Core().DisplayedElement() == target; }, 20000))
      << "still showing " << Core().DisplayedElement() << " of " << n;
}

// A left click on an anchor of a shown text follows it (the window neither edits nor
// selects the component): an element's link shows the element, also one named by a title
// with a "%" and a blank, which the engine escapes, or one stored behind "http://"; a
// page's link the page, also a page
// outside the collection's and the program's folders.
TEST_F(TextCommandsWeb, AClickOnAnAnchorOfAShownTextFollowsIt) {
  const std::int32_t target = AddItem(u"Linked question", u"Linked answer");
  const std::int32_t titled = AddItem(u"100% sure", u"Titled answer");
  struct TElsewhere {
    TElsewhere() {
      char name[] = "/tmp/qv-elsewhere-XXXXXX";
      path = ::mkdtemp(name);
    }
    ~TElsewhere() { std::filesystem::remove_all(path); }
    std::string path;
  } const elsewhere;
  struct {
    const char* name;
    std::u16string address;
    std::int32_t element;  // the element the link shows; 0 for a page
  } const cases[] = {
      {"an element", ElementLinkAddress(target), target},
      {"an element by its title", u"QuelvaronElementTitle=(100% sure)", titled},
      // Texts of earlier versions keep internal links typed behind "http://"; the engine
      // would take the key for a web host and show its error page.
      {"an element behind http://", u"http://" + ElementLinkAddress(target), target},
      {"an element behind http:// in small letters", u"http://quelvaronelementno=(" + Utf8ToWide(std::to_string(target)) + u")/", target},
      {"a page", LinkedPage(), 0},
      {"a page elsewhere", LinkedPage(elsewhere.path), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = NewItemWithLink(c.address);
    ClickAnchor();
    if (c.element != 0) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return Core().DisplayedElement() == c.element; }, 20000))
          << "still showing " << Core().DisplayedElement() << " of " << n;
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"the linked page") != std::u16string::npos; }, 20000))
          << WideToUtf8(Plain(1));
      EXPECT_TRUE(View(1)->Navigated());
      EXPECT_EQ(Core().DisplayedElement(), n);
      EXPECT_NE(Core().Components().GetComponentState(1), emEditing);
    }
  }
}

// A followed link's address reaches the program as its author wrote it, whether the
// engine left a "%" as it stood or the author escaped it.
TEST(InternalLinkTarget, UndoesTheEscapesOfTheEngineAndOfQt) {
  struct {
    const char* address;  // as the engine gives it
    const char* target;
  } const cases[] = {
      {"file:///c/QuelvaronElementTitle=(100%%20sure)", "file:///c/QuelvaronElementTitle=(100% sure)"},
      {"file:///c/QuelvaronElementTitle=(100%25%20sure)", "file:///c/QuelvaronElementTitle=(100% sure)"},
      {"file:///c/QuelvaronElementTitle=(caf%C3%A9%20%)", "file:///c/QuelvaronElementTitle=(caf\xC3\xA9 %)"},
      {"file:///c/QuelvaronElementNo=(12)", "file:///c/QuelvaronElementNo=(12)"},
  };
  for (const auto& c : cases) EXPECT_EQ(InternalLinkTarget(QUrl(QString::fromLatin1(c.address))), c.target) << c.address;
}

// The address of the link under the mouse shows in the status bar's hint area while the
// mouse is over it and its text is shown.
TEST_F(TextCommandsWeb, TheLinkUnderTheMouseShowsItsAddressInTheHintArea) {
  class TRecordingHints final : public TShellHooks {
   public:
    void ShowHint(const std::string& text) override { hint = text; }
    std::string hint = "none";
  } hints;
  TShellHooks* const previous = InstallShellHooks(&hints);
  const std::u16string page = LinkedPage();
  NewItemWithLink(page);
  const QVariantList box = AnchorBox();
  ASSERT_EQ(box.size(), 3);
  QWidget* surface = View(1)->View()->focusProxy();
  // The page may take a mouse move before it can tell what lies under it (a busy machine,
  // a move just like the last one): the mouse is moved again, a pixel apart, until the
  // hint shows what is expected.
  const auto hoverUntil = [&](int x, int y, const std::string& expected) {
    for (int i = 0; i < 100; ++i) {
      QTest::mouseMove(surface, QPoint(x + i % 2, y));
      if (QTest::qWaitFor([&] { return hints.hint == expected; }, 200)) return true;
    }
    return false;
  };
  EXPECT_TRUE(hoverUntil(box[0].toInt(), box[1].toInt(), WideToUtf8(page))) << hints.hint;
  EXPECT_TRUE(hoverUntil(box[0].toInt(), box[2].toInt() + 40, std::string())) << hints.hint;
  // Another element shown while the mouse is on the link: its address goes.
  ASSERT_TRUE(hoverUntil(box[0].toInt(), box[1].toInt(), WideToUtf8(page))) << hints.hint;
  Core().GoToElement(1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return hints.hint.empty(); }, 20000)) << hints.hint;
  InstallShellHooks(previous);
}

// Back from the page a link led to (Esc, or the navigation bar's "<"), the question shows
// its own text again, and that is what it keeps.
TEST_F(TextCommandsWeb, BackFromAFollowedLinkTheTextIsShownAgain) {
  const std::u16string page = LinkedPage();
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc ? "Esc" : "<");
    const std::int32_t n = NewItemWithLink(page);
    const std::string stored = StoredQuestion();
    ClickAnchor();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return View(1)->Navigated() && Plain(1).find(u"linked page") != std::u16string::npos; }, 20000));
    if (esc)
      Core().ExecuteEscProcedure();
    else
      Core().BackButtonClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"gamma") != std::u16string::npos; }, 20000))
        << WideToUtf8(Plain(1));
    EXPECT_FALSE(View(1)->Navigated());
    EXPECT_EQ(Core().DisplayedElement(), n);
    EXPECT_EQ(StoredQuestion(), stored);
  }
}

// The page a link led to is not the question's text: a click and keys on it neither edit
// the component nor store that page over the text when the element is left.
TEST_F(TextCommandsWeb, AClickAndKeysOnAFollowedLinksPageStoreNothing) {
  const std::int32_t n = NewItemWithLink(LinkedPage());
  const std::string stored = StoredQuestion();
  ClickAnchor();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return View(1)->Navigated() && Plain(1).find(u"linked page") != std::u16string::npos; }, 20000));
  QWidget* surface = View(1)->View()->focusProxy();
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(surface->width() / 2, surface->height() / 2));
  EXPECT_NE(Core().Components().GetComponentState(1), emEditing);
  QTest::keyClicks(surface, "xyz");
  Settle();
  Core().GoToElement(1);
  Core().GoToElement(n);
  EXPECT_EQ(StoredQuestion(), stored);
}

// Insert HTML link > Element number asks through the main window's element number prompt,
// proposing the number in the selection (blanks, "#" and "." around it dropped), else the
// one on the clipboard, else the element visited last; a cancelled prompt inserts nothing.
TEST_F(TextCommandsWeb, ElementNumberLinkProposesTheSelectedNumberThroughThePrompt) {
  const std::int32_t target = AddItem(u"Linked question", u"Linked answer");
  const std::int32_t earlier = AddItem(u"Earlier question");
  const std::int32_t visited = AddItem(u"Visited question");
  Core().GoToElement(earlier);
  Core().GoToElement(visited);
  const std::string number = std::to_string(target);
  std::vector<std::int32_t> proposals;
  std::int32_t answer = 0;
  TextCommandWindows().askElementNumber = [&](std::int32_t proposed) {
    proposals.push_back(proposed);
    return answer;
  };
  NewItemWithQuestion(QString::fromStdString("see #" + number + ". and more"));
  QApplication::clipboard()->setText(QStringLiteral("x7"));
  // Cancelled: nothing is inserted.
  Select(4, static_cast<int>(number.size()) + 3);
  LinkToElementNoClick(Core());
  ASSERT_EQ(proposals, std::vector<std::int32_t>{target});
  EXPECT_EQ(StoredQuestion().find("<a href"), std::string::npos);
  // A selection without a number proposes the clipboard's; the answer is linked.
  answer = target;
  Select(0, 3);
  LinkToElementNoClick(Core());
  ASSERT_EQ(proposals.size(), 2u);
  EXPECT_EQ(proposals[1], 7);
  const std::string stored = StoredQuestion();
  EXPECT_NE(stored.find("<a href=\"QuelvaronElementNo=(" + number + ")\">see</a>"), std::string::npos) << stored;
  // No number in the selection nor on the clipboard: the element visited last, the newest
  // entry of the history (the oldest is the one visited before it).
  answer = 0;
  QApplication::clipboard()->setText(QStringLiteral("none"));
  Select(0, 3);
  LinkToElementNoClick(Core());
  ASSERT_EQ(proposals.size(), 3u);
  EXPECT_EQ(proposals[2], visited);
}

}  // namespace
}  // namespace qv::test
