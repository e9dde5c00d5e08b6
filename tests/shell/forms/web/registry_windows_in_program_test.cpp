// The registry windows inside the whole program: their member commands put members into
// the element window's elements through the program's own insert path, and closing them
// in any order, beside the lexicon window and the contents window, leaves the program
// and the registry's files whole.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QWebEngineView>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browsing/forms/contents_window.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/component_controls.h"
#include "element_window/component_windows.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/element_window.h"
#include "element_window/template_window.h"
#include "shell/main_menu.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/translation_dialog.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/forms/registry_form.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "registries/template_registry.h"
#include "foundation/cp1252.h"
#include "foundation/forms/msg_dialog.h"
#include "foundation/reporting.h"
#include "shell/forms/registry_windows.h"
#include "support/forms/whole_program.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct RegistryWindowsInProgramTest : ::testing::Test {
  RegistryWindowsInProgramTest() : savedLevel(Settings().level), savedAccess(AccessMode()) {}
  ~RegistryWindowsInProgramTest() override {
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The program past its start at the Professional level with full access.
  static bool Started(test::TWholeProgram& program) {
    Settings().level = 3;
    SetAccessMode(amFull);
    program.element->activateWindow();
    if (!QTest::qWaitForWindowActive(program.element)) return false;
    Settle();
    return program.element->Core().DisplayedElement() != 0;
  }
  // An item whose one component, of the given type, holds the text; shown, with that
  // component current.
  static std::int32_t ShowOneComponentItem(test::TWholeProgram& program, std::uint8_t type,
                                           const std::u16string& text) {
    TDatabase& db = program.main.Shell().Database();
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    {
      TComponentData data(db);
      data.SetElementNumber(n);
      data.NewComponent(1, type);
      SetComponentText(data, 1, text);
      SetComponentRect(data, 1, 10, 10, 500, 200);
      data.SetModified();
      data.Save(n);
      data.DisposeComponents();
    }
    TElWind& w = program.element->Core();
    w.GoToElement(n);
    Settle();
    w.StoreCurrentComponent(1);
    return n;
  }
  // An item whose one component is a rich text, the current component; shown.
  static std::int32_t ShowRichItem(test::TWholeProgram& program) { return ShowOneComponentItem(program, ctRTF, u"question"); }
  // The program on a new collection of its own, whose text registry holds the root's
  // title and the texts given: their member numbers.
  static std::vector<std::int32_t> FreshCollectionWithTexts(test::TTempHome& home, test::TWholeProgram& program,
                                                             std::initializer_list<const char16_t*> names) {
    std::string path = home.File("texts.Kno");
    {
      TDatabase made;
      made.SetSilentCreate(true);
      made.OpenCollection(path, true);
      TRegistry& texts = *made.GetRegistry(rkText);
      for (const char16_t* name : names) texts.AddText(name);
      made.CloseCollection();
    }
    program.main.Shell().SwitchCollection(path, false);
    Settle();
    TRegistry& texts = *program.main.Shell().Database().GetRegistry(rkText);
    std::vector<std::int32_t> members;
    for (const char16_t* name : names) {
      std::int32_t found = 0;
      texts.SetSubset(0);
      texts.SearchSubset(WideToCp1252(name), found);
      members.push_back(texts.GetSubsetMember(found));
    }
    return members;
  }
  static TRegistryForm* ActiveRegistryWindow(TRegistryKind kind) {
    TRegistryForm* window = OpenRegistryWindow(kind);
    if (!window) return nullptr;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return nullptr;
    Settle();
    return window;
  }
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
};

// Generate elements puts every text into an element of its own, appended one after the
// other: each element's component holds its own text and the element takes its title
// from it. The window's list shows the members' new users at once.
TEST_F(RegistryWindowsInProgramTest, GenerateElementsPutsEveryTextIntoAnElementOfItsOwn) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  const std::vector<std::int32_t> members =
      FreshCollectionWithTexts(home, program, {u"apple pie", u"banana split", u"cherry tart"});
  TDatabase& db = program.main.Shell().Database();
  ShowRichItem(program);
  TRegistry& texts = *db.GetRegistry(rkText);
  TRegistryForm* window = ActiveRegistryWindow(rkText);
  ASSERT_NE(window, nullptr);
  window->GoToMember(members[1]);
  // Every undeleted text, the item's title among them, in member order.
  std::vector<std::int32_t> expected;
  for (std::int32_t m = 1; m <= texts.GetMemberCount(); ++m)
    if (!texts.IsDeleted(m)) expected.push_back(m);
  const std::int32_t before = db.GetElementCount();
  window->findChild<QAction*>("MIGenerateCollection")->trigger();
  Settle();
  ASSERT_EQ(db.GetElementCount(), before + static_cast<std::int32_t>(expected.size()))
      << ::testing::PrintToString(boxes.Texts());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::int32_t n = before + 1 + static_cast<std::int32_t>(i);
    std::int32_t member = expected[i];
    const std::u16string text = texts.GetMemberText(member);
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(n)) << n;
    EXPECT_EQ(data.GetComponentMember(1, rkText), expected[i]) << n;
    EXPECT_EQ(db.GetTitleText(n), text) << n;
  }
  // The list stays at the highlighted member, whose status line counts its new users.
  EXPECT_EQ(window->CurrentMember(), members[1]);
  std::int32_t banana = members[1];
  ASSERT_GE(texts.GetReferenceCount(banana), 1);
  EXPECT_EQ(window->StatusText("UserLabel"), QString("Use=%1").arg(texts.GetReferenceCount(banana)));
}

// Search > Search and replace over the texts: the element window shows the replaced text
// and its caption the replaced title at once, as does the contents window's tree for a
// title, without showing the element again.
TEST_F(RegistryWindowsInProgramTest, SearchAndReplaceShowsTheReplacedTextInTheElementWindowAtOnce) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  FreshCollectionWithTexts(home, program, {});
  const std::int32_t n = ShowOneComponentItem(program, ctText, u"Capital of France");
  TElWind& w = program.element->Core();
  ASSERT_NE(w.Components().Control(1), nullptr);
  ASSERT_EQ(w.Components().Control(1)->Text(), u"Capital of France");
  // The element is titled by its text: one member holds both.
  w.SetElementTitle(u"Capital of France");
  ASSERT_EQ(w.Caption(), u"Capital of France");
  program.main.ActionOf(TMenuCommand::SearchAndReplace)->trigger();
  Settle();
  TRegistryForm* window = RegistryWindow(rkText);
  ASSERT_NE(window, nullptr);
  QDialog* dialog = window->ReplaceDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>("FindText")->setText("France");
  dialog->findChild<QLineEdit*>("ReplaceText")->setText("Poland");
  dialog->findChild<QPushButton*>("ReplaceAllButton")->click();
  Settle();
  EXPECT_EQ(w.DisplayedElement(), n);
  ASSERT_NE(w.Components().Control(1), nullptr);
  EXPECT_EQ(w.Components().Control(1)->Text(), u"Capital of Poland") << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(program.main.Shell().Database().GetTitleText(n), u"Capital of Poland");
  EXPECT_EQ(w.Caption(), u"Capital of Poland");
}

// Search > Search and replace, Replace All with a replacement that holds its search text:
// each match is replaced once, left to right, and never again in what was written, also
// in a member that the rename moved further down the name order.
TEST_F(RegistryWindowsInProgramTest, ReplaceAllWithAReplacementHoldingTheTextReplacesEachMatchOnce) {
  struct Case {
    const char* find;
    const char* replacement;
    bool matchCase;
    std::initializer_list<const char16_t*> members;
    std::string said;
    std::vector<std::u16string> texts;  // the members' texts afterwards
  };
  // Every text of the registry, sorted.
  const auto allTexts = [](TRegistry& texts) {
    std::vector<std::u16string> all;
    texts.SetSubset(0);
    for (std::int32_t i = 1; i <= texts.SubsetSize(0); ++i) {
      std::int32_t member = texts.GetSubsetMember(i);
      all.push_back(texts.GetMemberText(member));
    }
    std::sort(all.begin(), all.end());
    return all;
  };
  const Case cases[] = {
      {"cress", "watercress", false, {u"cress soup", u"garden cress", u"Cress and cress", u"bird", u"watercress"},
       "5 substitutions done",
       {u"watercress soup", u"garden watercress", u"watercress and watercress", u"bird", u"waterwatercress"}},
      {"cat", "Cats", false, {u"cat one", u"two cat"}, "2 substitutions done", {u"Cats one", u"two Cats"}},
      // Matches side by side.
      {"q", "qq", true, {u"qqq", u"bqb"}, "4 substitutions done", {u"qqqqqq", u"bqqb"}},
      // Letters beyond the code page, in the text and in the replacement.
      {"\xCF\x89", "\xCE\xA9\xCF\x89", false, {u"\u03c9\u03bc\u03ad\u03b3\u03b1", u"zeta"}, "1 substitution done",
       {u"\u03a9\u03c9\u03bc\u03ad\u03b3\u03b1", u"zeta"}},
  };
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  // The members of all cases at once: no case's text holds another case's search text.
  FreshCollectionWithTexts(home, program,
                           {u"cress soup", u"garden cress", u"Cress and cress", u"bird", u"watercress", u"cat one",
                            u"two cat", u"qqq", u"bqb", u"\u03c9\u03bc\u03ad\u03b3\u03b1", u"zeta"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.find);
    // The texts the collection holds of its own (the root's title) stay as they are.
    std::vector<std::u16string> expected = allTexts(*program.main.Shell().Database().GetRegistry(rkText));
    for (const char16_t* member : c.members) std::erase(expected, std::u16string(member));
    expected.insert(expected.end(), c.texts.begin(), c.texts.end());
    std::sort(expected.begin(), expected.end());
    program.main.ActionOf(TMenuCommand::SearchAndReplace)->trigger();
    Settle();
    // Search and replace opened the window for the dialog alone: it closes with it.
    QPointer<TRegistryForm> window = RegistryWindow(rkText);
    ASSERT_NE(window, nullptr);
    window->ShowIndex(1);
    QDialog* dialog = window->ReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("FindText")->setText(QString::fromUtf8(c.find));
    dialog->findChild<QLineEdit*>("ReplaceText")->setText(QString::fromUtf8(c.replacement));
    dialog->findChild<QCheckBox*>("MatchCase")->setChecked(c.matchCase);
    dialog->findChild<QPushButton*>("ReplaceAllButton")->click();
    Settle();
    EXPECT_EQ(boxes.LastText(), c.said);
    EXPECT_EQ(allTexts(*program.main.Shell().Database().GetRegistry(rkText)), expected);
    if (window) window->close();
    Settle();
  }
}

// With the lexicon window open, Insert and Generate elements in the text window, a click
// in the tree and Ctrl+F4 on the text window: the window closes while the others take
// the activation, and the program goes on with the registry's user lists whole.
TEST_F(RegistryWindowsInProgramTest, ClosingTheTextWindowAfterInsertAndGenerateLeavesTheOthersWorking) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  const std::vector<std::int32_t> members = FreshCollectionWithTexts(home, program, {u"red sky", u"green sea"});
  TDatabase& db = program.main.Shell().Database();
  ShowRichItem(program);
  TRegistry& texts = *db.GetRegistry(rkText);
  QPointer<TRegistryForm> lexicon = ActiveRegistryWindow(rkLexicon);
  ASSERT_NE(lexicon, nullptr);
  QPointer<TRegistryForm> window = ActiveRegistryWindow(rkText);
  ASSERT_NE(window, nullptr);
  window->GoToMember(members[0]);
  window->findChild<QPushButton*>("Insert")->click();
  Settle();
  EXPECT_EQ(boxes.LastText().rfind("Member inserted:", 0), 0u) << boxes.LastText();
  window->findChild<QAction*>("MIGenerateCollection")->trigger();
  Settle();
  // A click in the tree.
  program.contents->RestoreToFront(true);
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.contents.get()));
  QTreeView* tree = program.contents->TreeView();
  const QRect row = tree->visualRect(tree->model()->index(0, 0));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
  Settle();
  // Ctrl+F4 on the text window.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::keyClick(window->MemberList(), Qt::Key_F4, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
  Settle();
  ASSERT_FALSE(lexicon.isNull());
  lexicon->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(lexicon));
  Settle();
  // The members' users are listed from the registry's files without a fault.
  const std::size_t shown = boxes.shown.size();
  for (std::int32_t member : members) {
    std::vector<TUserLine> lines;
    texts.ListUsers(member, lines, false);
    EXPECT_FALSE(lines.empty()) << member;
  }
  EXPECT_EQ(boxes.shown.size(), shown) << ::testing::PrintToString(boxes.Texts());
}

// A registry switched to a subset (a find, an extract, a ranking) hides the translation
// editor, which stores the translation typed into it.
TEST_F(RegistryWindowsInProgramTest, ARegistrySwitchedToASubsetHidesTheTranslationEditor) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  FreshCollectionWithTexts(home, program, {});
  TDatabase& db = program.main.Shell().Database();
  CollectionOptions().systemTranslation = "FRENCH";
  db.CreateTranslationRegistry();
  ASSERT_NE(db.GetRegistry(rkTranslation), nullptr);
  ShowOneComponentItem(program, ctText, u"house");
  TElWind& w = program.element->Core();
  w.CtrlClickComponent(1);
  Settle();
  QWidget* editor = TranslationEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  auto* translation = editor->findChild<QPlainTextEdit*>("TranslationMemo");
  ASSERT_NE(translation, nullptr);
  translation->selectAll();
  QTest::keyClicks(translation, "maison");
  std::int32_t member = w.ComponentData().GetTextMember(1);
  ASSERT_GT(member, 0);
  // The text window's Extract makes the checked member its next subset.
  TRegistryForm* window = OpenRegistryWindow(rkText);
  ASSERT_NE(window, nullptr);
  Settle();
  EXPECT_TRUE(editor->isVisible()) << "the whole registry is no subset";
  window->Selection()[static_cast<std::size_t>(member)] = 1;
  window->ExtractClick();
  Settle();
  EXPECT_EQ(db.GetRegistry(rkText)->CurrentSubsetNo(), 1);
  EXPECT_FALSE(editor->isVisible());
  member = w.ComponentData().GetTextMember(1);
  EXPECT_EQ(db.GetRegistry(rkTranslation)->GetMemberText(member), u"maison");
}


// A registry that meets a reference to a member it does not have replaces it by 0 and
// marks the element the element window displays modified, so that the element is stored
// without it.
TEST_F(RegistryWindowsInProgramTest, ABrokenMemberReferenceMarksTheDisplayedElementModified) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  FreshCollectionWithTexts(home, program, {u"house"});
  TDatabase& db = program.main.Shell().Database();
  ShowOneComponentItem(program, ctText, u"house");
  TElWind& w = program.element->Core();
  ASSERT_EQ(w.ModifiedFlags() & kModifiedOwn, 0);
  TRegistry& texts = *db.GetRegistry(rkText);
  std::int32_t broken = texts.GetMemberCount() + 5;
  texts.GetMemberText(broken);
  EXPECT_EQ(broken, 0);
  EXPECT_NE(w.ModifiedFlags() & kModifiedOwn, 0);
}

// While the program's message box is shown, a registry says nothing more: a redirected
// reference is reported (in the debugging mode) only once no box is open.
TEST_F(RegistryWindowsInProgramTest, ARedirectedReferenceIsNotReportedWhileTheMessageBoxShows) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  const std::vector<std::int32_t> members = FreshCollectionWithTexts(home, program, {u"old name", u"new name"});
  TRegistry& texts = *program.main.Shell().Database().GetRegistry(rkText);
  ASSERT_EQ(texts.RedirectMember(members[0], members[1]), members[1]);
  const bool debugging = DebuggingOption();
  SetDebuggingOption(true);
  const auto reported = [&] {
    boxes.shown.clear();
    std::int32_t member = members[0];
    EXPECT_EQ(texts.GetMemberText(member), u"new name");
    EXPECT_EQ(member, members[1]);
    return !boxes.shown.empty() && boxes.LastText().rfind("Redirected registry reference:", 0) == 0;
  };
  {
    TMsgDialog box;
    box.SetMessage("A question");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_FALSE(reported());
  }
  EXPECT_TRUE(reported());
  SetDebuggingOption(debugging);
}

// A template edited in the template registry window: text typed into one HTML component,
// the other deleted from its menu while the registry window takes the activation back
// (the question box gave it away) as the command reads the typed text from its editor.
// The command works on components that stay: the template is stored with the text typed
// and without the deleted component, and the window stays in editing mode.
TEST_F(RegistryWindowsInProgramTest, ATemplateComponentIsDeletedWhileTheRegistryWindowIsActivatedAgain) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  TDatabase& db = program.main.Shell().Database();
  std::int32_t member = 0;
  {
    TComponentData layout(db);
    TDisposeOnExit dispose(layout);
    for (int n = 1; n <= 2; ++n) {
      layout.NewComponent(n, ctHTML);
      SetComponentRect(layout, n, 10, 10 + 120 * (n - 1), 300, 100);
    }
    // First in name order: the window opens on it.
    member = dynamic_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate)).AddTemplate("Aardvark", 0, false, layout);
  }
  ASSERT_GT(member, 0);
  TRegistryForm* window = ActiveRegistryWindow(rkTemplate);
  ASSERT_NE(window, nullptr);
  window->GoToMember(member);
  auto* form = window->findChild<TElWindForm*>("TemplateElWind");
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->TemplateCore()->EditedTemplate(), member);
  TElWind& core = form->Core();
  core.MIEditingmodeClick();
  Settle();
  ASSERT_EQ(core.ElementMode(), emEditing);
  auto* kept = dynamic_cast<TQtHtmlControl*>(AsQtControl(core.Components().Control(1)));
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(kept->WaitForDocument());
  core.StoreCurrentComponent(1);
  kept->View()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return kept->View()->isAncestorOf(QApplication::focusWidget()); }, 20000));
  QTest::keyClicks(QApplication::focusWidget(), "typed");
  ASSERT_TRUE(QTest::qWaitFor([&] { return kept->HtmlPlainText().find(u"typed") != std::u16string::npos; }, 20000));

  boxes.answers.push_back(idYes);
  boxes.onQuestion = [&] {
    // The question box takes the activation while it asks; once answered, it gives the
    // activation back to the registry window while the command goes on.
    QDialog box;
    box.setModal(true);
    box.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
    box.hide();
    window->activateWindow();
  };
  core.StoreCurrentComponent(2);
  {
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(2));
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* item = menu->findChild<QAction*>("MIDeleteComponent");
    ASSERT_NE(item, nullptr);
    item->trigger();
  }
  boxes.onQuestion = nullptr;
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  Settle();
  // The question alone: no failure was reported.
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 1);
  EXPECT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(core.ComponentData().ComponentCount(), 1);
  EXPECT_EQ(core.ElementMode(), emEditing);
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  std::int32_t position = db.GetRegistry(rkTemplate)->GetFilespaceSlot(member);
  stored.LoadComponentData(0, "", position);
  ASSERT_EQ(stored.ComponentCount(), 1);
  std::int32_t text = stored.GetTextMember(1);
  ASSERT_GT(text, 0);
  EXPECT_NE(db.GetRegistry(rkText)->GetMemberText(text).find(u"typed"), std::u16string::npos);
}

}  // namespace
}  // namespace qv
