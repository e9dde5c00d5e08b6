// The element window inside the whole program: the menu's keys pressed while one of its
// components is being edited, in every layout the user reaches (each key reaches its
// command, whichever window shows the menu, and none of them types a character into the
// text); elements added in the contents window's tree shown with their layout.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTextEdit>
#include <QWebEngineView>
#include <QtTest/QtTest>
#include <functional>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/component_commands.h"
#include "element_window/element_window.h"
#include "element_window/component_controls.h"
#include "element_window/component_windows.h"
#include "element_window/forms/component_controls_qt.h"
#include "registries/component_data.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/text_commands.h"
#include "plan_sleep/forms/plan_dlg.h"
#include "scheduling/forms/workload_window.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/settings.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/registry_kinds.h"
#include "registries/forms/registry_form.h"
#include "shell/forms/registry_windows.h"
#include "shell/forms/toolbars.h"
#include "shell/main_menu.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"
#include "support/forms/whole_program.h"

namespace qv {
namespace {

const std::u16string kText = u"Alpha bravo charlie delta echo foxtrot.";
constexpr int kFoxtrot = 31;  // "foxtrot" starts here, 7 letters long

struct ElementWindowInProgramTest : ::testing::Test {
  ElementWindowInProgramTest() : savedLevel(Settings().level), savedAccess(AccessMode()) {}
  ~ElementWindowInProgramTest() override {
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  // A topic with one component of the type holding the text, over most of the window.
  static std::int32_t AddArticle(TDatabase& db, std::uint8_t type) {
    const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, type);
    SetComponentText(data, 1, kText);
    SetComponentRect(data, 1, 10, 10, 500, 200);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The program past its start: the element window active, the messages of the opening
  // handled (they show the collection's element of the last session).
  static bool Started(test::TWholeProgram& program) {
    program.element->activateWindow();
    if (!QTest::qWaitForWindowActive(program.element)) return false;
    Settle();
    return program.element->Core().DisplayedElement() != 0;
  }
  // The level and access the user of these cases works at.
  static void Professional() {
    Settings().level = 3;
    SetAccessMode(amFull);
  }
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
};

// The displayed element's first component, edited, with the focus and "foxtrot" selected.
struct TEditedText {
  TEditedText(TElWindForm& form) : form(form) {}
  bool Start() {
    TElWind& w = form.Core();
    w.StoreCurrentComponent(1);
    SetCurrentComponentState(w, emEditing);
    QCoreApplication::processEvents();
    html = dynamic_cast<TQtHtmlControl*>(AsQtControl(w.Components().Control(1)));
    if (html != nullptr) {
      if (!html->WaitForDocument()) return false;
      if (!QTest::qWaitFor([&] { return form.FocusComponent(1) && InView(); }, 20000)) return false;
      return QTest::qWaitFor([&] { return Text().find(kText) != std::u16string::npos; }, 20000);
    }
    return form.FocusComponent(1) && QApplication::focusWidget() != nullptr;
  }
  bool InView() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == html->View() || html->View()->isAncestorOf(focus)) &&
           html->RunScript("document.hasFocus()").toBool();
  }
  void SelectFoxtrot() {
    if (html != nullptr) {
      html->SetHtmlSelection(kFoxtrot, 7);
      return;
    }
    QWidget* focus = QApplication::focusWidget();
    auto select = [](auto* edit) {
      QTextCursor cursor = edit->textCursor();
      cursor.setPosition(kFoxtrot);
      cursor.setPosition(kFoxtrot + 7, QTextCursor::KeepAnchor);
      edit->setTextCursor(cursor);
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) select(plain);
    else if (auto* rich = qobject_cast<QTextEdit*>(focus)) select(rich);
  }
  std::u16string Text() const {
    if (html != nullptr) return html->HtmlPlainText();
    QWidget* focus = QApplication::focusWidget();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return plain->toPlainText().toStdU16String();
    if (auto* rich = qobject_cast<QTextEdit*>(focus)) return rich->toPlainText().toStdU16String();
    return {};
  }
  TElWindForm& form;
  TQtHtmlControl* html = nullptr;
};

enum class TLayout { FirstStart, AfterRegistryWindow, DockOn, Warrior };

TEST_F(ElementWindowInProgramTest, EveryMenuKeyReachesItsCommandFromAComponentBeingEditedInEveryLayout) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(db.CollectionOpen());
  Professional();
  program.main.RefreshMenus();
  struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } const keys[] = {{"Alt+X", Qt::Key_X, Qt::AltModifier},
                    {"Alt+Z", Qt::Key_Z, Qt::AltModifier},
                    {"Shift+Alt+X", Qt::Key_X, Qt::ShiftModifier | Qt::AltModifier},
                    {"Alt+A", Qt::Key_A, Qt::AltModifier},
                    {"Alt+T", Qt::Key_T, Qt::AltModifier},
                    {"Ctrl+P", Qt::Key_P, Qt::ControlModifier}};
  struct Kind {
    const char* name;
    std::uint8_t type;
    std::int32_t element = 0;
  } kinds[] = {{"plain", ctText}, {"RTF", ctRTF}, {"HTML", ctHTML}};
  for (Kind& kind : kinds) kind.element = AddArticle(db, kind.type);

  // Every item that carries one of the keys records its run instead of acting; the layouts
  // are set up by the program's own commands first, one after the other.
  const TMenuTable& table = MainMenuTable();
  std::vector<TMenuCommand> ran;
  auto record = [&] {
    const TMenuState state = program.main.CurrentMenuState();
    for (int i = 0; i < static_cast<int>(table.size()); ++i)
      for (const Key& k : keys)
        if (ItemBuilt(table, i) && !IsSubmenu(table, i) && ItemShortCut(table, i, state) == TextToShortCut(k.name)) {
          const TMenuCommand command = table[i].command;
          program.main.Commands().SetCommand(command, [&ran, command] { ran.push_back(command); });
        }
  };
  for (TLayout layout : {TLayout::FirstStart, TLayout::AfterRegistryWindow, TLayout::DockOn, TLayout::Warrior}) {
    const char* layoutName = layout == TLayout::FirstStart            ? "first start"
                             : layout == TLayout::AfterRegistryWindow ? "after a registry window"
                             : layout == TLayout::DockOn              ? "Dock on"
                                                                      : "Warrior";
    switch (layout) {
      case TLayout::FirstStart:
        EXPECT_EQ(program.main.MenuCarrier(), TMenuCarrier::ElementWindow);
        break;
      case TLayout::AfterRegistryWindow: {
        program.main.Commands().Run(TMenuCommand::RegTexts);
        QWidget* registry = RegistryWindow(rkText);
        ASSERT_NE(registry, nullptr);
        registry->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(registry));
        break;
      }
      case TLayout::DockOn:
        program.main.Commands().Run(TMenuCommand::ToolbarDock);
        EXPECT_EQ(program.main.MenuCarrier(), TMenuCarrier::MainForm);
        break;
      case TLayout::Warrior:
        program.main.Commands().Run(TMenuCommand::WarriorLayout);
        EXPECT_EQ(program.main.MenuCarrier(), TMenuCarrier::MainForm);
        break;
    }
    Settle();
    record();
    for (const Kind& kind : kinds) {
      const std::string where = std::string(layoutName) + ", " + kind.name;
      program.element->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(program.element)) << where;
      program.element->Core().GoToElement(kind.element);
      Settle();
      TEditedText edited(*program.element);
      ASSERT_TRUE(edited.Start()) << where;
      // The marks typed in the layouts before were saved with the text.
      const std::u16string before = edited.Text();
      std::u16string expected = kText + std::u16string(std::count(before.begin(), before.end(), u'#'), u'#');
      for (const Key& k : keys) {
        edited.SelectFoxtrot();
        ran.clear();
        QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
        Settle();
        ASSERT_EQ(ran.size(), 1u) << where << ": " << k.name << " ran no command";
        const int item = FindMenuItem(table, ran.front());
        EXPECT_EQ(ItemShortCut(table, item, program.main.CurrentMenuState()), TextToShortCut(k.name))
            << where << ": " << k.name;
        // Whatever the key typed shows before the mark typed after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_NumberSign);
        expected += u"#";
        const auto marks = static_cast<std::ptrdiff_t>(expected.size() - kText.size());
        EXPECT_TRUE(QTest::qWaitFor([&] {
          const std::u16string text = edited.Text();
          return std::count(text.begin(), text.end(), u'#') == marks;
        }, 20000)) << where;
        EXPECT_NE(edited.Text().find(expected), std::u16string::npos)
            << where << ": " << k.name << " typed into the text: " << QString::fromStdU16String(edited.Text()).toStdString();
      }
      SetCurrentComponentState(program.element->Core(), emPresentation);
      program.element->Core().SaveEditors();
    }
  }
  // The menu's own letters open its menus over the element window, which has no bar now.
  program.element->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element));
  QTest::keyClick(program.element, Qt::Key_F, Qt::AltModifier);
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->objectName(), QString("MIFile"));
  popup->close();
}

// The user's case: the warrior layout, an HTML article, "foxtrot" selected, Alt+X makes
// the extract and the article's text stays whole.
TEST_F(ElementWindowInProgramTest, AltXInTheWarriorLayoutExtractsFromAnEditedHtmlArticle) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  Professional();
  const std::int32_t article = AddArticle(db, ctHTML);
  program.main.Commands().Run(TMenuCommand::WarriorLayout);
  program.main.RefreshMenus();
  program.element->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element));
  program.element->Core().GoToElement(article);
  Settle();
  TEditedText edited(*program.element);
  ASSERT_TRUE(edited.Start());
  edited.SelectFoxtrot();
  const std::int32_t before = db.GetElementCount();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return db.GetElementCount() == before + 1; }, 20000)) << boxes.LastText();
  EXPECT_EQ(db.GetTitleText(before + 1), u"foxtrot");
  EXPECT_EQ(program.element->Core().DisplayedElement(), article);
  program.element->Core().SaveEditors();
  program.element->Core().SaveElement();
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(article));
  const std::string html = GetComponentHTML(stored, 1);
  EXPECT_NE(html.find("foxtrot"), std::string::npos) << html;
  EXPECT_NE(html.find("Alpha bravo"), std::string::npos) << html;
}

// Ctrl+O in an edited HTML article is the view's key before it is the menu's: the element
// is shown (the text leaves editing) before the collection is reopened, once.
TEST_F(ElementWindowInProgramTest, CtrlOInAnEditedHtmlArticleShowsTheElementBeforeReopening) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  Professional();
  const std::int32_t article = AddArticle(db, ctHTML);
  program.main.RefreshMenus();
  program.element->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element));
  program.element->Core().GoToElement(article);
  Settle();
  TEditedText edited(*program.element);
  ASSERT_TRUE(edited.Start());
  int runs = 0;
  int modeAtRun = -1;
  bool editingAtRun = true;
  program.main.Commands().SetCommand(TMenuCommand::ReopenCollection, [&] {
    ++runs;
    modeAtRun = program.element->Core().ElementMode();
    editingAtRun = edited.html->HtmlEditing();
  });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 20000));
  Settle();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(modeAtRun, emPresentation);
  EXPECT_FALSE(editingAtRun);
}

// The layout without a menu: Options > Access "Hide element toolbar" on and the dock
// off. No window carries the main menu; the element window's own pop-up menus answer
// Alt+X, Alt+Z and Alt+T over an edited HTML article, and none of them types a letter.
TEST_F(ElementWindowInProgramTest, AltKeysWorkInTheLayoutWithoutAMenu) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  Professional();
  const std::int32_t article = AddArticle(db, ctHTML);
  CollectionOptions().hideNavigation = true;
  program.element->Core().HideNavigation();
  program.main.Commands().Run(TMenuCommand::ToolbarDock);
  program.main.Commands().Run(TMenuCommand::ToolbarDock);
  ASSERT_EQ(program.main.MenuCarrier(), TMenuCarrier::None);
  program.main.RefreshMenus();
  program.element->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element));
  program.element->Core().GoToElement(article);
  Settle();
  TEditedText edited(*program.element);
  ASSERT_TRUE(edited.Start());
  struct Step {
    const char* name;
    Qt::Key key;
    std::int32_t added;  // elements the key adds
  } const steps[] = {{"Alt+X", Qt::Key_X, 1}, {"Alt+Z", Qt::Key_Z, 1}};
  for (const Step& step : steps) {
    edited.SelectFoxtrot();
    const std::int32_t before = db.GetElementCount();
    QTest::keyClick(QApplication::focusWidget(), step.key, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return db.GetElementCount() == before + step.added; }, 20000))
        << step.name << ": " << boxes.LastText();
    EXPECT_EQ(program.element->Core().DisplayedElement(), article) << step.name;
    EXPECT_NE(edited.Text().find(kText), std::u16string::npos)
        << step.name << " typed into the text: " << QString::fromStdU16String(edited.Text()).toStdString();
  }
  // Alt+T with words selected makes them the title.
  edited.SelectFoxtrot();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return db.GetTitleText(article) == u"foxtrot"; }, 20000))
      << QString::fromStdU16String(db.GetTitleText(article)).toStdString() << " " << boxes.LastText();
  EXPECT_EQ(edited.Text().find(u"foxtrott"), std::u16string::npos);
  CollectionOptions().hideNavigation = false;
}

// The element menu's Go to keys move one step in the layout with the menu (where the
// main menu's items hear them first) and in the layout without one (where the window
// hears them itself).
TEST_F(ElementWindowInProgramTest, GoToKeysMoveOnceWithTheMenuAndWithoutIt) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  Professional();
  ASSERT_TRUE(Started(program));
  if (program.main.isVisible()) program.main.Commands().Run(TMenuCommand::ToolbarDock);
  const std::int32_t a = db.AddElement(0, 1, etTopic, 0);
  const std::int32_t b = db.AddElement(0, 1, etTopic, 0);
  const std::int32_t c = db.AddElement(0, 1, etTopic, 0);
  for (const bool hidden : {false, true}) {
    if (hidden) program.element->Core().HideNavigation();
    ASSERT_EQ(program.main.MenuCarrier(), hidden ? TMenuCarrier::None : TMenuCarrier::ElementWindow);
    program.element->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.element));
    TElWind& w = program.element->Core();
    w.GoToElement(a);
    Settle();
    const struct {
      const char* name;
      Qt::Key key;
      std::int32_t to;
    } steps[] = {{"Alt+PgDn", Qt::Key_PageDown, b}, {"Alt+PgDn", Qt::Key_PageDown, c},
                 {"Alt+Left", Qt::Key_Left, b},     {"Alt+Right", Qt::Key_Right, c},
                 {"Alt+PgUp", Qt::Key_PageUp, b},   {"Alt+Home", Qt::Key_Home, 1}};
    for (const auto& step : steps) {
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus ? focus : program.element, step.key, Qt::AltModifier);
      EXPECT_TRUE(QTest::qWaitFor([&] { return w.DisplayedElement() == step.to; }, 5000))
          << step.name << (hidden ? " without the menu: " : " with the menu: ") << w.DisplayedElement();
    }
    if (hidden) program.element->Core().RestoreCaptionAndMenu();
  }
}

// With the dock hidden the element window carries the main menu: hiding its navigation
// takes the menu's bar away and leaves no window showing the menu (its keys still reach it
// in the element window); showing the navigation gives both back.
TEST_F(ElementWindowInProgramTest, HidingTheNavigationTakesTheMenuAndShowingItGivesItBack) {
  test::TWholeProgram program;
  Professional();
  ASSERT_TRUE(Started(program));
  if (program.main.isVisible()) program.main.Commands().Run(TMenuCommand::ToolbarDock);
  ASSERT_FALSE(program.main.isVisible());
  ASSERT_EQ(program.main.MenuCarrier(), TMenuCarrier::ElementWindow);
  auto* bar = program.element->findChild<QMenuBar*>("ElementMainMenu");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  for (int round = 0; round < 2; ++round) {
    program.element->Core().HideNavigation();
    EXPECT_FALSE(bar->isVisible()) << round;
    EXPECT_EQ(program.main.MenuCarrier(), TMenuCarrier::None) << round;
    program.element->Core().RestoreCaptionAndMenu();
    EXPECT_TRUE(bar->isVisible()) << round;
    EXPECT_EQ(program.main.MenuCarrier(), TMenuCarrier::ElementWindow) << round;
  }
  // From the dock shown: whatever the default layout then applied does with the dock, the
  // menu shows in one window only, the one that carries it, and in none while the
  // navigation is hidden with the dock.
  program.main.Commands().Run(TMenuCommand::ToolbarDock);
  ASSERT_TRUE(program.main.isVisible());
  const auto oneCarrier = [&](const char* step) {
    if (program.main.isVisible()) {
      EXPECT_EQ(program.main.MenuCarrier(), TMenuCarrier::MainForm) << step;
      EXPECT_FALSE(bar->isVisible()) << step;
    } else {
      EXPECT_EQ(bar->isVisible(), program.main.MenuCarrier() == TMenuCarrier::ElementWindow) << step;
    }
  };
  program.element->Core().HideNavigation();
  oneCarrier("hidden");
  EXPECT_FALSE(bar->isVisible());
  program.element->Core().RestoreCaptionAndMenu();
  oneCarrier("given back");
}

// "Hide element toolbar" ticked in Tools > Options (Ctrl+Alt+O) with the dock hidden: no
// window shows the main menu, and a Beginner still reaches every command and the option
// itself. The menu's keys work in the element window (Ctrl+Alt+O opens the options again),
// F10 opens the whole menu there and Alt with a menu's letter that menu, and a right
// click on the window's background offers the element menu with the main menu's menus in
// it, in full access and in learn-only access alike.
TEST_F(ElementWindowInProgramTest, WithTheToolbarHiddenEveryCommandStaysWithinReach) {
  test::TWholeProgram program;
  Professional();
  ASSERT_TRUE(Started(program));
  if (program.main.isVisible()) program.main.Commands().Run(TMenuCommand::ToolbarDock);
  ASSERT_FALSE(program.main.isVisible());
  Settings().level = 0;
  program.main.RefreshMenus();
  TDatabase& db = program.main.Shell().Database();
  const std::int32_t empty = db.AddElement(0, 1, etTopic, 0);
  program.element->Core().GoToElement(empty);
  Settle();
  auto* bar = program.element->findChild<QMenuBar*>("ElementMainMenu");
  ASSERT_NE(bar, nullptr);
  // Ctrl+Alt+O in the element window; the options, once they run, get `answer`.
  const auto options = [&](const std::function<void(QDialog&)>& answer) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 20000));
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shown = dialog->objectName() == "TOptions";
      answer(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    program.element->activateWindow();
    if (!QTest::qWaitForWindowActive(program.element)) return false;
    QTest::keyClick(program.element, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    Settle();
    return shown;
  };
  const auto tick = [](bool on) {
    return [on](QDialog& dialog) {
      auto* box = dialog.findChild<QCheckBox*>("HideNavigation");
      ASSERT_NE(box, nullptr);
      if (box->isChecked() != on) box->click();
      dialog.findChild<QPushButton*>("OKBtn")->click();
    };
  };
  ASSERT_TRUE(options(tick(true))) << "Ctrl+Alt+O opened no options";
  ASSERT_TRUE(CollectionOptions().hideNavigation);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(program.main.MenuCarrier(), TMenuCarrier::None);
  // The option itself, by its key.
  EXPECT_TRUE(options([](QDialog&) {})) << "Ctrl+Alt+O opened no options with the toolbar hidden";
  // F10: the whole menu over the element window, as the level shows it.
  const auto shownMenu = [](const char* name) -> QMenu* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->objectName() == name && menu->isVisible()) return menu;
    return nullptr;
  };
  program.element->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element));
  QTest::keyClick(program.element, Qt::Key_F10);
  QMenu* whole = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (whole = shownMenu("MainMenuPopup")) != nullptr; }, 5000));
  // Every menu the bar would show at the level.
  const auto holdsTheMenu = [&](QMenu* menu) {
    int held = 0;
    for (QAction* top : program.main.menuBar()->actions())
      if (top->isVisible() && top->menu()) {
        EXPECT_TRUE(menu->actions().contains(top)) << top->text().toStdString();
        ++held;
      }
    EXPECT_TRUE(menu->actions().contains(program.main.ActionNamed("MIFile")));
    return held;
  };
  EXPECT_GE(holdsTheMenu(whole), 2);
  whole->close();
  // Alt+F: the File menu there.
  program.element->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element));
  QAction* file = program.main.ActionNamed("MIFile");
  QTest::keyClick(program.element, Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return file->menu()->isVisible(); }, 5000)) << "Alt+F opened no File menu";
  file->menu()->close();
  // A right click on the background, with full access and with learn-only access.
  for (const TAccessMode mode : {amFull, amLearn}) {
    SetAccessMode(mode);
    program.main.RefreshMenus();
    QWidget* paintBox = program.element->PaintBox();
    ASSERT_NE(paintBox, nullptr);
    QTest::mouseClick(paintBox, Qt::RightButton, Qt::NoModifier, paintBox->rect().center());
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = shownMenu("ElementMenu")) != nullptr; }, 5000))
        << "a right click offered no menu, access " << int(mode);
    SCOPED_TRACE(int(mode));
    EXPECT_GE(holdsTheMenu(menu), 2);
    menu->close();
  }
  SetAccessMode(amFull);
  program.main.RefreshMenus();
  // Cleared again in the options reached by key: the bar comes back and carries the menu.
  ASSERT_TRUE(options(tick(false)));
  EXPECT_FALSE(CollectionOptions().hideNavigation);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(program.main.MenuCarrier(), TMenuCarrier::ElementWindow);
}

// The warrior layout shows the ancestors window among the others. Going down to Beginner
// from it hides the dock and its floating toolbars, gives the menu back to the element
// window's bar and puts the side windows down to the task bar.
TEST_F(ElementWindowInProgramTest, TheWarriorLayoutShowsTheAncestorsAndBeginnerPutsTheWindowsAway) {
  test::TWholeProgram program;
  Professional();
  ASSERT_TRUE(Started(program));
  QWidget* ancestors = program.main.ancestorsWindow ? program.main.ancestorsWindow() : nullptr;
  ASSERT_NE(ancestors, nullptr);
  program.main.Commands().Run(TMenuCommand::WarriorLayout);
  Settle();
  ASSERT_TRUE(program.main.isVisible());
  EXPECT_TRUE(ancestors->isVisible());
  // A toolbar floating beside the dock (the warrior rows may stay docked on a small screen).
  QToolBar* read = program.main.Toolbars()->ToolbarByName("Read");
  ASSERT_NE(read, nullptr);
  program.main.Toolbars()->FloatToolbar(read, 10, 10);
  read->show();
  ASSERT_TRUE(read->isVisible());
  ASSERT_FALSE(program.main.Toolbars()->IsDocked(read));
  ASSERT_TRUE(program.stats->isVisible());

  program.main.Commands().Run(TMenuCommand::LevelBeginner);
  Settle();
  ASSERT_EQ(Settings().level, 0);
  EXPECT_FALSE(program.main.isVisible());
  EXPECT_EQ(program.main.MenuCarrier(), TMenuCarrier::ElementWindow);
  auto* bar = program.element->findChild<QMenuBar*>("ElementMainMenu");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_FALSE(read->isVisible());
  EXPECT_TRUE(program.stats->isMinimized());
  EXPECT_TRUE(ancestors->isMinimized());
}

// Add item in the tree's menu shows the new item as Edit > Add a new item does: with
// its question and answer.
TEST_F(ElementWindowInProgramTest, TreeAddItemShowsTheQuestionAndAnswerLayout) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  Professional();
  ASSERT_TRUE(Started(program));
  struct Row {
    const char* name;
    TElementType type;
  } const rows[] = {{"MIAddItem", etItem}, {"MIAddTopic", etTopic}};
  for (const Row& row : rows) {
    const std::int32_t before = db.GetElementCount();
    auto* add = program.contents->findChild<QAction*>(row.name);
    ASSERT_NE(add, nullptr) << row.name;
    add->trigger();
    Settle();
    const std::int32_t n = before + 1;
    ASSERT_EQ(db.GetElementCount(), n) << row.name;
    EXPECT_EQ(db.GetElementType(n), row.type);
    TElWind& w = program.element->Core();
    ASSERT_EQ(w.DisplayedElement(), n) << row.name;
    TComponentData& data = w.ComponentData();
    ASSERT_GE(data.ComponentCount(), 1) << row.name << " shows no component";
    EXPECT_EQ(data.GetComponentType(1), ctHTML);
    if (row.type == etItem) {
      ASSERT_EQ(data.ComponentCount(), 2);
      EXPECT_TRUE(data.IsAnswerComponent(2));
    }
    // The layout was stored with the element.
    TComponentData stored(db);
    TDisposeOnExit dispose(stored);
    ASSERT_TRUE(stored.LoadElement(n));
    EXPECT_EQ(stored.ComponentCount(), data.ComponentCount());
  }
}

// Esc in the element window ends what is open in the other windows, one step at a time:
// the text search, the registry windows, the workload window; then the selection.
TEST_F(ElementWindowInProgramTest, EscClosesTheOtherWindowsOneStepAtATime) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  Professional();
  ASSERT_TRUE(Started(program));
  const std::int32_t article = AddArticle(db, ctRTF);
  TElWind& w = program.element->Core();
  w.GoToElement(article);
  Settle();
  FindTextInArticle(w);
  Settle();
  auto* search = program.element->findChild<QWidget*>("TextSearchDlg");
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(search->isVisible());
  program.main.Commands().Run(TMenuCommand::RegTexts);
  QWidget* registry = RegistryWindow(rkText);
  ASSERT_NE(registry, nullptr);
  program.main.Commands().Run(TMenuCommand::ToolsWorkload);
  ASSERT_NE(TWorkload::Instance(), nullptr);

  w.ExecuteEscProcedure();
  Settle();
  EXPECT_FALSE(search->isVisible()) << "the text search goes first";
  EXPECT_NE(RegistryWindow(rkText), nullptr);
  // The search left the text being edited: the next step ends the editing.
  ASSERT_EQ(w.Components().GetComponentState(1), emEditing);
  w.ExecuteEscProcedure();
  Settle();
  EXPECT_EQ(w.Components().GetComponentState(1), emPresentation);
  EXPECT_NE(RegistryWindow(rkText), nullptr);
  TComponentControl* text = w.Components().Control(1);
  ASSERT_NE(text, nullptr);
  text->SetTextSelection(6, 5);
  w.ExecuteEscProcedure();
  Settle();
  EXPECT_TRUE(QTest::qWaitFor([] { return RegistryWindow(rkText) == nullptr; }, 20000)) << "then the registry windows";
  // The workload window goes with the same step as the selection check.
  w.ExecuteEscProcedure();
  Settle();
  EXPECT_TRUE(QTest::qWaitFor([] { return TWorkload::Instance() == nullptr; }, 20000));
  int start = 0, length = 0;
  text->TextSelection(start, length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(w.DisplayedElement(), article);
}

// Esc answers the engine's menu of a page a link led to as Cancel: the menu closes and the
// key goes no further (the view stays on the page); the next Esc takes the view back.
TEST_F(ElementWindowInProgramTest, EscClosesTheEnginesMenuOfAFollowedLinkAndGoesNoFurther) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  Professional();
  ASSERT_TRUE(Started(program));
  const std::int32_t article = AddArticle(db, ctHTML);
  TElWind& w = program.element->Core();
  w.GoToElement(article);
  Settle();
  auto* view = dynamic_cast<TQtHtmlControl*>(AsQtControl(w.Components().Control(1)));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->WaitForDocument());
  ASSERT_FALSE(view->HtmlEditing());
  const std::string page = home.File("linked.htm");
  ASSERT_TRUE(WriteStringToTextFile(page, "<html><body><p>the linked page</p></body></html>"));
  ASSERT_TRUE(view->FollowLink());
  view->View()->load(QUrl::fromLocalFile(QString::fromStdString(page)));
  const auto onPage = [view] { return view->HtmlPlainText().find(u"the linked page") != std::u16string::npos; };
  ASSERT_TRUE(QTest::qWaitFor(onPage, 20000));
  ASSERT_TRUE(view->Navigated());
  QWidget* input = view->View()->focusProxy() ? view->View()->focusProxy() : view->View();
  QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, QPoint(30, 12));
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 20000));
  QPointer<QWidget> menu = QApplication::activePopupWidget();
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, 20000));
  Settle();
  EXPECT_TRUE(view->Navigated());
  EXPECT_TRUE(onPage());
  QTest::keyClick(program.element, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view->Navigated(); }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->HtmlPlainText().find(u"Alpha bravo") != std::u16string::npos; }, 20000));
  EXPECT_EQ(w.DisplayedElement(), article);
}

// With the toolbar dock shown as well, closing the element window asks first: No keeps
// the program and its collection as they were.
TEST_F(ElementWindowInProgramTest, ClosingTheElementWindowWithTheDockShownAsksFirst) {
  test::TWholeProgram program;
  Professional();
  ASSERT_TRUE(Started(program));
  program.main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.main));
  boxes.answers = {idNo};
  EXPECT_FALSE(program.element->close());
  Settle();
  EXPECT_EQ(boxes.Texts("MsgDialogYesNo"), std::vector<std::string>{"Quit Quelvaron?"});
  EXPECT_TRUE(program.main.isVisible());
  EXPECT_TRUE(program.element->isVisible());
  EXPECT_TRUE(program.main.Shell().Database().CollectionOpen());
}

// The plan message of the element window (and Ctrl+P of an HTML view, which calls the
// same hook) opens the main form's plan window.
TEST_F(ElementWindowInProgramTest, PlanMessageOpensThePlanWindow) {
  test::TWholeProgram program;
  Professional();
  ASSERT_TRUE(Started(program));
  TElWind& w = program.element->Core();
  ASSERT_EQ(TPlanDlg::Instance(), nullptr);
  EXPECT_TRUE(w.HandleMessage(UM_PLAN, 0, 0));
  TPlanDlg* plan = TPlanDlg::Instance();
  ASSERT_NE(plan, nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(plan));
  plan->close();
  Settle();
  delete TPlanDlg::Instance();
}

}  // namespace
}  // namespace qv
