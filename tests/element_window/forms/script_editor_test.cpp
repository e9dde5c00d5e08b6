// The script editor and the hit-area editor: a script saved for every component that
// shares it or cloned for one, the command templates, a component without a script, and
// the points of hit areas and rectangles.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>
#include <QSet>
#include <gtest/gtest.h>

#include <QMainWindow>
#include "foundation/forms/fonts_qt.h"
#include "element_window/element_scripts.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "element_window/forms/hit_editor.h"
#include "element_window/forms/script_editor.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "registries/registry.h"
#include "registries/templates.h"

namespace qv::test {
namespace {

class ScriptEditorTest : public ElementWindowFormTest {
 public:
  TRegistry& Scripts() { return *db.GetRegistry(rkScript); }
  // A script member with the text, used by `users` elements.
  std::int32_t AddScript(const std::string& name, const std::string& text, int users) {
    const std::int32_t member = AddScriptMember(db, name);
    EXPECT_GT(member, 0);
    EXPECT_TRUE(SaveScriptMember(db, member, text));
    for (int u = 0; u < users; ++u) {
      std::int32_t m = member;
      Scripts().AddMemberUser(m, AddTopic());
    }
    return member;
  }
  // An item laid out as a multiple-choice test of two answers.
  std::int32_t AddMultipleChoiceItem() {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    MakeMultipleChoiceLayout(data, 2);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  std::string File(std::int32_t member) {
    return ReadTextFile(db.GetSlotPath(Scripts().GetFilespaceSlot(member), "scr", 0));
  }
  // Shows an item whose one component is a script on the member (0: none yet).
  std::int32_t ShowScript(std::int32_t member) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctScript);
    if (member != 0) data.SetScriptMember(1, member);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    Core().GoToElement(n);
    return n;
  }
  // The script member of element n's component c as stored.
  std::int32_t StoredScript(std::int32_t n, int c) {
    TComponentData data(db);
    data.LoadElement(n);
    const std::int32_t member = data.GetScriptMember(c);
    data.DisposeComponents();
    return member;
  }
};

TEST_F(ScriptEditorTest, SavedLinesLoseTheirLeadingBlanksAndASharedScriptAsksWhetherTheChangeIsGlobal) {
  // Used by one component: saved without a question.
  const std::int32_t own = AddScript("Own", "HIDE 1\r\n", 1);
  {
    TScriptEditor editor(db, own, form.get());
    editor.show();
    EXPECT_EQ(editor.Memo()->toPlainText(), QStringLiteral("HIDE 1\r\n").replace("\r", ""));
    editor.Memo()->setPlainText(QStringLiteral("   SHOW 2\n\n  WAIT 100\n"));
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 0);
    EXPECT_EQ(editor.Member(), own);
  }
  EXPECT_EQ(File(own), "SHOW 2\r\nWAIT 100\r\n");
  // Every letter typed is kept (UTF-8); a script written in the code page before reads
  // with its letters too.
  {
    TScriptEditor editor(db, own, form.get());
    editor.show();
    editor.Memo()->setPlainText(QString::fromUtf8("MESSAGE Za\xC3\xB3\xC5\x82\xC4\x87 \xD0\x9F"));
    ASSERT_TRUE(editor.Save());
  }
  EXPECT_EQ(File(own), "MESSAGE Za\xC3\xB3\xC5\x82\xC4\x87 \xD0\x9F\r\n");
  const std::int32_t old = AddScript("Old", "TEXTOUT 1 caf\xE9\r\n", 1);
  {
    TScriptEditor editor(db, old, form.get());
    editor.show();
    EXPECT_EQ(editor.Memo()->toPlainText(), QString::fromUtf8("TEXTOUT 1 caf\xC3\xA9\n"));
  }

  // Used by three: Yes changes the shared member; No makes a new member for this one.
  const std::int32_t shared = AddScript("Blink", "HIDE 1\r\n", 3);
  TScriptEditor editor(db, shared, form.get());
  editor.show();
  editor.Memo()->setPlainText(QStringLiteral("HIDE 2"));
  boxes.answers = {idYes};
  ASSERT_TRUE(editor.Save());
  EXPECT_EQ(boxes.LastText(), "Warning! This script is used by 2 other components\r\nDo you want the changes to be global?");
  EXPECT_EQ(File(shared), "HIDE 2\r\n");
  // Cancel saves nothing.
  editor.Memo()->setPlainText(QStringLiteral("HIDE 4"));
  boxes.answers = {idCancel};
  EXPECT_FALSE(editor.Save());
  EXPECT_EQ(File(shared), "HIDE 2\r\n");
  editor.Memo()->setPlainText(QStringLiteral("HIDE 3"));
  boxes.answers = {idNo};
  boxes.inputs = {"Blink for one"};
  ASSERT_TRUE(editor.Save());
  EXPECT_NE(editor.Member(), shared);
  EXPECT_EQ(File(shared), "HIDE 2\r\n");
  EXPECT_EQ(File(editor.Member()), "HIDE 3\r\n");
  std::int32_t clone = editor.Member();
  EXPECT_EQ(WideToCp1252(Scripts().GetMemberText(clone)), "Blink for one");
}

TEST_F(ScriptEditorTest, TemplatesInsertTheirCommandsAndAComponentWithoutAScriptGetsOne) {
  const std::int32_t member = AddScript("Templates", "", 1);
  TScriptEditor editor(db, member, form.get());
  editor.show();
  editor.Memo()->clear();
  QAction* hitTest = nullptr;
  for (QAction* action : editor.CommandMenu()->findChildren<QAction*>())
    if (action->text() == QStringLiteral("&HitTest")) hitTest = action;
  ASSERT_NE(hitTest, nullptr);
  hitTest->trigger();
  EXPECT_EQ(editor.Memo()->toPlainText(), QStringLiteral("HITTEST <Component> [<list of points: (x1,y1)(x2,y2), etc.>]"));

  // A script component without a member: the name is asked first, proposed from the
  // element's title, its number and the component's; cancelled, no editor opens.
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctScript);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  Core().GoToElement(n);
  boxes.inputs = {"\x1b"};
  EditScript(*form, 1);
  EXPECT_EQ(Core().ComponentData().GetScriptMember(1), 0);
  EXPECT_EQ(boxes.Texts("InputQuery").back(), "Input name:");
  // Given a name, the editor opens on the new member (closed here at once).
  boxes.inputs = {"Mine"};
  QTimer::singleShot(0, [] {
    if (QWidget* editor = QApplication::activeModalWidget()) editor->close();
  });
  EditScript(*form, 1);
  const std::int32_t made = Core().ComponentData().GetScriptMember(1);
  ASSERT_GT(made, 0);
  std::int32_t m = made;
  EXPECT_EQ(WideToCp1252(Scripts().GetMemberText(m)), "Mine");
}

// A new script typed under the name of another takes a name of its own: the other keeps
// its file. The component takes the new script at once, stored while the editor is open.
TEST_F(ScriptEditorTest, ANewScriptNamedAsAnotherGetsItsOwnNameAndTheComponentStoresItAtOnce) {
  const std::int32_t blink = AddScript("Blink", "HIDE 1\r\n", 2);
  const std::int32_t slot = Scripts().GetFilespaceSlot(blink);
  const struct {
    const char* path;
    bool shared;    // the component is on "Blink", else it has no script yet
    int answer;     // to "...changes to be global?", 0 for Clone
  } cases[] = {{"no script yet", false, 0}, {"not global", true, idNo}, {"cloned", true, 0}};
  for (const auto& c : cases) {
    const std::int32_t n = ShowScript(c.shared ? blink : 0);
    boxes.inputs = {"Blink"};
    std::int32_t storedWhileOpen = -1;
    QTimer::singleShot(0, [&] {
      auto* editor = form->findChild<TScriptEditor*>();
      ASSERT_NE(editor, nullptr) << c.path;
      if (c.shared) {
        editor->Memo()->setPlainText(QStringLiteral("SHOW 1"));
        if (c.answer != 0) {
          boxes.answers = {c.answer};
          QTest::mouseClick(editor->findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);
        } else {
          QTest::mouseClick(editor->findChild<QPushButton*>("Clone"), Qt::LeftButton);
        }
      }
      storedWhileOpen = StoredScript(n, 1);
      editor->reject();
    });
    EditScript(*form, 1);
    const std::int32_t made = Core().ComponentData().GetScriptMember(1);
    EXPECT_GT(made, 0) << c.path;
    EXPECT_NE(made, blink) << c.path;
    EXPECT_EQ(storedWhileOpen, made) << c.path;
    EXPECT_EQ(StoredScript(n, 1), made) << c.path;
    std::int32_t m = made;
    const std::string name = WideToUtf8(Scripts().GetMemberText(m));
    EXPECT_TRUE(name.size() > 5 && name.starts_with("Blink")) << c.path << ": " << name;
    EXPECT_EQ(Scripts().GetFilespaceSlot(blink), slot) << c.path;
    EXPECT_EQ(File(blink), "HIDE 1\r\n") << c.path;
    if (c.shared) {
      EXPECT_EQ(File(made), "SHOW 1\r\n") << c.path;
    }
  }
}

// Ctrl+X in the memo inserts the TextOut template, as its menu item says; the editor
// opens in the middle of the screen; the component menu's items show their hints in the
// status bar's hint area.
TEST_F(ScriptEditorTest, CtrlXInsertsTextOutTheEditorOpensMidScreenAndMenuHintsReachTheStatusBar) {
  form->setGeometry(0, 0, 320, 240);
  const QPoint middle = form->screen()->availableGeometry().center();
  const std::int32_t member = AddScript("Keys", "", 1);
  // The editor writes in the main window's font.
  QMainWindow main;
  QFont big = main.font();
  big.setPointSize(big.pointSize() + 7);
  main.setFont(big);
  ASSERT_EQ(MainWindowQFont().pointSize(), big.pointSize());
  TScriptEditor editor(db, member, form.get());
  EXPECT_EQ(editor.Memo()->font().pointSize(), big.pointSize());
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  EXPECT_LT((editor.geometry().center() - middle).manhattanLength(), 40);
  editor.Memo()->setPlainText(QStringLiteral("gone?"));
  editor.Memo()->selectAll();
  QTest::keyClick(editor.Memo(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(editor.Memo()->toPlainText(), QStringLiteral("TEXTOUT <Component> '<Text>'"));

  ShowScript(member);
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  const struct {
    const char* name;
    const char* hint;
  } items[] = {{"MIScript", "Edit a script file with an interpreted program script"},
               {"MITestWrong", "Component makes up a wrong response in a multiple choice test"}};
  for (const auto& item : items) {
    auto* action = menu->findChild<QAction*>(item.name);
    ASSERT_NE(action, nullptr) << item.name;
    EXPECT_EQ(action->statusTip(), QString::fromLatin1(item.hint)) << item.name;
  }
  EXPECT_EQ(menu->findChild<QMenu*>("MITest")->menuAction()->statusTip(),
            QStringLiteral("Determine if the component takes part in multiple choice test evaluation"));
}

TEST_F(ScriptEditorTest, HitAreaEditorKeepsItsNewestPointsAndWritesTheirText) {
  THitEditor editor(form.get());
  editor.show();
  // HitTest keeps the five newest points; a click on a point already there is ignored.
  for (int i = 1; i <= 6; ++i) editor.ClickAt(QPoint(10 * i, 5));
  editor.ClickAt(QPoint(60, 5));
  EXPECT_EQ(editor.CoordinatesText(), QStringLiteral("[(20,5)(30,5)(40,5)(50,5)(60,5)]"));
  EXPECT_EQ(editor.Memo()->text(), editor.CoordinatesText());
  // DragMatch: rectangles of complete pairs only; the 21st point drops the two oldest.
  editor.SetHitTestMode(false);
  EXPECT_TRUE(editor.Points().empty());
  for (int i = 1; i <= 3; ++i) editor.ClickAt(QPoint(i, i));
  EXPECT_EQ(editor.CoordinatesText(), QStringLiteral("[(1,1,2,2)]"));
  for (int i = 4; i <= 21; ++i) editor.ClickAt(QPoint(i, i));
  EXPECT_EQ(editor.Points().size(), 19u);
  EXPECT_EQ(editor.Points().front().x, 3);
  // Clone reads the text back into points.
  editor.Memo()->setText(QStringLiteral("[(0,0,10,10)(20,20,30,30)]"));
  editor.ClonePoints();
  EXPECT_EQ(editor.Points().size(), 4u);
  EXPECT_EQ(editor.CoordinatesText(), QStringLiteral("[(0,0,10,10)(20,20,30,30)]"));
}

// The hit-area editor's memo, instructions, buttons and mode box are in the main window's font.
TEST_F(ScriptEditorTest, TheHitAreaEditorTakesTheMainWindowsFont) {
  QMainWindow main;
  QFont big = main.font();
  big.setPointSize(big.pointSize() + 7);
  main.setFont(big);
  ASSERT_EQ(MainWindowQFont().pointSize(), big.pointSize());
  THitEditor editor(form.get());
  EXPECT_EQ(editor.Memo()->font().pointSize(), big.pointSize());
  const auto* label = editor.findChild<QLabel*>("Label1");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->font().pointSize(), big.pointSize());
  for (const auto* button : editor.findChildren<QPushButton*>()) EXPECT_EQ(button->font().pointSize(), big.pointSize());
}

// Each button of the hit-area editor has an Alt key of its own, so that the key presses it.
TEST_F(ScriptEditorTest, TheHitAreaEditorsButtonsHaveTheirOwnAltKeys) {
  THitEditor editor(form.get());
  QSet<QChar> keys;
  for (const auto* button : editor.findChildren<QPushButton*>()) {
    const QString text = button->text();
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    ASSERT_GE(at, 0) << button->objectName().toStdString();
    const QChar key = text.at(at + 1).toLower();
    EXPECT_FALSE(keys.contains(key)) << text.toStdString();
    keys.insert(key);
  }
}

// The outline is drawn not-XOR with the picture, so it shows on any colour and goes
// without a trace; the form's Help button is never shown.
TEST_F(ScriptEditorTest, HitAreaOutlineIsDrawnNotXorWithThePicture) {
  QImage picture(120, 90, QImage::Format_RGB32);
  picture.fill(QColor(10, 200, 30));
  const QString file = QString::fromStdString(home.File("field.png"));
  ASSERT_TRUE(picture.save(file));
  THitEditor editor(form.get());
  editor.LoadPicture(file);
  editor.show();
  for (QPoint p : {QPoint(10, 10), QPoint(90, 10), QPoint(10, 70)}) editor.ClickAt(p);
  // Teal (0, 128, 128) not-XOR the green gives (255 - 0 ^ 10, 255 - 128 ^ 200, 255 - 128 ^ 30).
  EXPECT_EQ(editor.Shown().pixelColor(50, 10), QColor(245, 183, 97));
  EXPECT_EQ(editor.Shown().pixelColor(30, 30), QColor(10, 200, 30));
  editor.Clear();
  EXPECT_EQ(editor.Shown().pixelColor(50, 10), QColor(10, 200, 30));
  auto* help = editor.findChild<QPushButton*>("Help");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), QStringLiteral("&Help"));
  EXPECT_TRUE(help->isHidden());
}

TEST_F(ScriptEditorTest, TheComponentMenuShowsAndSetsTheMultipleChoiceMark) {
  const std::int32_t n = AddMultipleChoiceItem();
  Core().GoToElement(n);
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(2));
  auto* test = menu->findChild<QMenu*>("MITest");
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->title(), QStringLiteral("MC&T (Wrong)"));
  auto* correct = menu->findChild<QAction*>("MITestCorrect");
  ASSERT_NE(correct, nullptr);
  correct->trigger();
  // Marked correct, the response is evaluated at once: revealed, and the only correct one.
  EXPECT_EQ(Core().GetMCTestMark(2), kMctCorrect);
  EXPECT_EQ(Core().Components().FrameMarker(2), kFrameMarkerBlue);
  EXPECT_EQ(Core().Grade(), 4);
  std::unique_ptr<QMenu> again(form->BuildComponentMenu(2));
  EXPECT_EQ(again->findChild<QMenu*>("MITest")->title(), QStringLiteral("MC&T (Correct)"));
  // Other types take no part.
  std::unique_ptr<QMenu> none(form->BuildComponentMenu(0));
  EXPECT_FALSE(none->findChild<QMenu*>("MITest")->isEnabled());
}

// The mark chosen in the component menu that popped up, with the mouse, as a user does:
// the grade it gives flashes the window while the menu closes, and the program lives on.
TEST_F(ScriptEditorTest, AMarkChosenInThePoppedUpMenuGradesAndTheProgramGoesOn) {
  const std::int32_t n = AddMultipleChoiceItem();
  const auto popup = [](const char* name) {
    QMenu* menu = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr && menu->objectName() == QLatin1String(name) && menu->isVisible();
    }));
    return menu;
  };
  const struct {
    const char* item;
    std::uint8_t mark;
    int grade;
  } cases[] = {{"MITestWrong", kMctWrong, 2}, {"MITestCorrect", kMctCorrect, 4}};
  QPointer<QMenu> before;
  for (const auto& c : cases) {
    Core().GoToElement(n);
    form->PopupComponentMenu(3, 10, 10);
    QMenu* menu = popup("ComponentMenu");
    ASSERT_NE(menu, nullptr) << c.item;
    // The menu that closed before is freed once another one is built.
    EXPECT_TRUE(QTest::qWaitFor([&] { return before.isNull(); })) << c.item;
    before = menu;
    auto* test = menu->findChild<QMenu*>("MITest");
    ASSERT_NE(test, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(test->menuAction()).center());
    QMenu* sub = popup("MITest");
    ASSERT_NE(sub, nullptr) << c.item;
    auto* item = sub->findChild<QAction*>(c.item);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(item).center());
    EXPECT_EQ(Core().GetMCTestMark(3), c.mark) << c.item;
    {
      // Stored at once, without leaving the element.
      TComponentData stored(db);
      stored.LoadElement(n);
      EXPECT_EQ(stored.GetMCTMark(3), c.mark) << c.item;
      stored.DisposeComponents();
    }
    EXPECT_EQ(Core().Grade(), c.grade) << c.item;
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; })) << c.item;
  }
}

// The element menu's "Add to drill" flashes the window too, chosen in the menu that
// popped up: the item goes to the drill queue and the program lives on.
TEST_F(ScriptEditorTest, AddToDrillChosenInThePoppedUpElementMenuFlashesAndTheProgramGoesOn) {
  const std::int32_t n = AddTopic();
  Core().GoToElement(n);
  QPointer<QMenu> before;
  for (int round = 1; round <= 2; ++round) {
    form->ShowElementMenu(10, 10);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr && menu->objectName() == QLatin1String("ElementMenu");
    }));
    // The menu that closed before is freed once another one is built.
    EXPECT_TRUE(QTest::qWaitFor([&] { return before.isNull(); }));
    before = menu;
    auto* learning = menu->findChild<QMenu*>("MILearning");
    ASSERT_NE(learning, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(learning->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return learning->isVisible(); }));
    auto* drill = learning->findChild<QAction*>("MIDrill");
    ASSERT_NE(drill, nullptr);
    QTest::mouseClick(learning, Qt::LeftButton, {}, learning->actionGeometry(drill).center());
    EXPECT_TRUE(db.DrillQueue()->Contains(n));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
  }
}

}  // namespace
}  // namespace qv::test
