// The whole program as main() builds it (main window, element window, contents window,
// statistics window and every hook), with the default collection open at Professional:
// every item of the menu table that the menu bar carries is run from its menu, and every
// key of the table is pressed, without a crash or a hang. Modal windows that a command
// opens are closed by a watchdog; questions are answered Cancel.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "browsing/forms/contents_window.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "shell/forms/help_windows.h"
#include "shell/forms/program_services.h"
#include "shell/interface_translation.h"
#include "shell/main_menu.h"
#include "statistics/forms/stats_form.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"
#include "support/forms/whole_program.h"
#include "support/forms/menu_walk.h"
#include "support/forms/window_labels.h"

namespace qv {
namespace {

struct MenuWalkTest : ::testing::Test {
  MenuWalkTest() : savedLevel(Settings().level), savedAccess(AccessMode()), savedLanguage(Settings().interfaceLanguage) {}
  ~MenuWalkTest() override {
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
    Settings().interfaceLanguage = savedLanguage;
    InterfaceTranslation().ResetLocalizedCaptions(InterfaceTranslationWindows());
  }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  std::string savedLanguage;
};

TEST_F(MenuWalkTest, EveryItemAndKeyOfTheMenuTableRunsAtProfessional) {
  test::TWholeProgram program;
  ASSERT_TRUE(program.main.Shell().Database().CollectionOpen());
  Settings().level = 3;
  SetAccessMode(amFull);
  program.main.RefreshMenus();
  test::TWatchdog watchdog;
  const TMenuTable& table = MainMenuTable();
  // Every row of the table is offered, but for the eleventh recent item, which only keeps
  // the list's last place.
  for (const TMenuItem& item : table)
    if (!item.available) { EXPECT_EQ(item.command, TMenuCommand::Recent11) << item.name << " is left out"; }
  EXPECT_GT(test::RunEveryMenuItem(program, {}), 150);
  // Every key of the menu bar's menus reaches its item through the element window. (The
  // two hidden menus' items ran from their menus above.)
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    const TMenuItem& item = table[i];
    if (!ItemBuilt(table, i) || IsSubmenu(table, i) || test::LeftOut(item.command) || item.shortcut == scNone) continue;
    const TMenuCommand top = table[MenuPath(table, i).front()].command;
    if (top == TMenuCommand::MenuElementShortcuts || top == TMenuCommand::MenuGlobalShortcuts) continue;
    if (item.shortcut == (scAlt | (vkF1 + 3))) continue;  // Exit
    if (std::getenv("QV_WALK_TRACE")) std::fprintf(stderr, "key: %s\n", item.name.c_str());
    program.main.RouteKey(item.shortcut, program.element);
    QApplication::processEvents();
    if (!program.main.Shell().Database().CollectionOpen()) program.main.Shell().OpenMostRecentCollection();
    Settings().level = 3;
    SetAccessMode(amFull);
  }
  EXPECT_TRUE(program.main.Shell().Database().CollectionOpen());
}

// Every window the menus reach, modal or not, and the menus themselves: no "&" shown
// where a letter was to be underlined, none lost before a blank, nothing beyond a
// 1280 x 1024 screen.
TEST_F(MenuWalkTest, EveryWindowTheMenusReachShowsItsLabelsAndFitsTheScreen) {
  test::TWholeProgram program;
  ASSERT_TRUE(program.main.Shell().Database().CollectionOpen());
  Settings().level = 3;
  SetAccessMode(amFull);
  program.main.RefreshMenus();
  std::set<std::string> faults;
  std::set<std::string> seen;
  // With QV_WALK_SHOTS naming a folder, a picture of each window goes there to be looked at.
  const char* shots = std::getenv("QV_WALK_SHOTS");
  auto look = [&](QWidget* window) {
    if (seen.insert(test::Describe(window)).second && shots)
      window->grab().save(QString::fromLocal8Bit(shots) + "/" + QString::number(seen.size()) + "-" +
                          QString::fromLatin1(window->metaObject()->className()) + ".png");
    test::CheckWindowLooks(window, faults);
  };
  test::TWatchdog watchdog(look);
  test::RunEveryMenuItem(program, [&](const TMenuItem&) {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && !qobject_cast<QMenu*>(window)) look(window);
  });
  // The menus' own items.
  for (QMenu* menu : program.main.menuBar()->findChildren<QMenu*>())
    for (QAction* action : menu->actions()) {
      const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
      if (test::HidesAmpersand(text)) faults.insert("menu item \"" + text.toStdString() + "\" hides its \"&\"");
    }
  EXPECT_GT(seen.size(), 40u) << "windows looked at";
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(MenuWalkTest, HelpMenuOpensTheShippedPagesAndTheAboutBox) {
  test::TWholeProgram program;
  Settings().level = 3;
  Settings().helpMode = 3;
  program.main.RefreshMenus();
  ASSERT_TRUE(std::filesystem::exists(HtmlHelpFolder() + "index.htm")) << "the pages are installed at start";
  ASSERT_TRUE(std::filesystem::exists(HtmlHelpFolder() + "faq/index.htm"));
  program.main.ActionNamed("MIGuide")->trigger();
  program.main.ActionNamed("MIHelpFAQ")->trigger();
  ASSERT_GE(desktop.addresses.size(), 2u);
  EXPECT_EQ(desktop.addresses[desktop.addresses.size() - 2], "file://" + HtmlHelpFolder() + "guide.htm");
  EXPECT_EQ(desktop.addresses.back(), "file://" + HtmlHelpFolder() + "faq/index.htm");
  // The pages themselves link to each other inside the folder.
  EXPECT_NE(test::ReadBytes(HtmlHelpFolder() + "index.htm").find("href=\"guide.htm\""), std::string::npos);

  // About: the box shows the version and the built-in picture, without the name labels.
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_NE(box->findChild<QWidget*>("BottomPanel"), nullptr);
    EXPECT_FALSE(box->findChild<QWidget*>("Label1")->isVisible());
    EXPECT_TRUE(box->findChild<QWidget*>("ContributionsButton")->isVisible());
    box->close();
  });
  program.main.ActionNamed("MIAbout")->trigger();
  EXPECT_TRUE(seen);

  // Without a tips file the question of the day is not offered.
  program.main.Commands().Open(TMenuCommand::MenuHelp);
  program.main.RefreshMenus();
  EXPECT_FALSE(program.main.ActionNamed("MIQuestionOfTheDay")->isEnabled());
  test::WriteBytes(TipsFileName(), "Q: Capital of Peru?\r\nA: Lima\r\n");
  program.main.RefreshMenus();
  EXPECT_TRUE(program.main.ActionNamed("MIQuestionOfTheDay")->isEnabled());
  // Remember makes an item of it and takes it out of the file; the last question gone,
  // "No more questions" closes the dialog and the file goes.
  const std::int32_t before = program.main.Shell().Database().GetElementCount();
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TQODDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->RememberClick();
  });
  program.main.ActionNamed("MIQuestionOfTheDay")->trigger();
  EXPECT_EQ(program.main.Shell().Database().GetElementCount(), before + 1);
  EXPECT_EQ(boxes.Texts("MsgDialogInformation").back(), "No more questions");
  EXPECT_FALSE(std::filesystem::exists(TipsFileName()));
  EXPECT_FALSE(Settings().showTips);
  Settings().showTips = true;
}

// On a desktop with no program for pages, addresses or mail, every Help item that hands
// something to the desktop says once, in a user's words, what is missing.
TEST_F(MenuWalkTest, EveryHelpItemSaysOnceWhatIsMissingOnADesktopWithoutHandlers) {
  test::TWholeProgram program;
  Settings().level = 3;
  Settings().helpMode = 3;
  SetAccessMode(amFull);
  desktop.code = kShellNoAssociation;
  desktop.hasHandler = false;
  const TMenuTable& table = MainMenuTable();
  int asked = 0;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    const TMenuItem& item = table[i];
    if (!ItemBuilt(table, i) || IsSubmenu(table, i) || table[MenuPath(table, i).front()].command != TMenuCommand::MenuHelp)
      continue;
    // The items that open windows of the program's own.
    if (item.command == TMenuCommand::About || item.command == TMenuCommand::MailQuestionnaire ||
        item.command == TMenuCommand::QuestionOfTheDay)
      continue;
    SCOPED_TRACE(item.name);
    for (int menu : MenuPath(table, i)) program.main.Commands().Open(table[menu].command);
    program.main.RefreshMenus();
    boxes.shown.clear();
    boxes.inputs.assign(1, "spaced repetition");
    const std::size_t requests = desktop.addresses.size() + desktop.documents.size() + desktop.programs.size();
    program.main.ActionOf(item.command)->trigger();
    QApplication::processEvents();
    if (desktop.addresses.size() + desktop.documents.size() + desktop.programs.size() == requests) continue;
    ++asked;
    std::vector<std::string> said;
    for (const test::TShownBox& box : boxes.shown)
      if (box.kind != "InputQuery") said.push_back(box.text);
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    const std::string& text = said.front();
    EXPECT_EQ(boxes.shown.back().kind, "MsgDialogError");
    EXPECT_TRUE(text.rfind("No association: ", 0) == 0 ||
                text.rfind("No mail program is set up on this computer", 0) == 0)
        << text;
    for (const char* jargon : {"xdg-", "Shell Execute"})
      EXPECT_EQ(text.find(jargon), std::string::npos) << text;
  }
  // The local pages, the addresses, the web searches and the bug report.
  EXPECT_GE(asked, 15);
}

TEST_F(MenuWalkTest, TranslatedInterfaceRelabelsMenusAndButtonsAndADamagedFileFallsBack) {
  std::filesystem::create_directories(ProgramFolder() + "/translat");
  {
    TIniFile tra(ProgramFolder() + "/translat/Test.tra");
    tra.WriteString("Translation", "File", "&Plik");
    tra.WriteString("Translation", "Exit", "Wyj&scie");
    tra.WriteString("Translation", "Learn", "Ucz");
    tra.WriteString("Translation", "Show answer", "Odpowiedz");
    tra.WriteString("Translation", "Bright", "Super");
    tra.WriteString("Translation", "View", "Pokaz");
  }
  // The language chosen at the last run.
  std::filesystem::create_directories(ProgramBinFolder());
  TIniFile(SettingsFilePath()).WriteString("Language", "Localization", "Test");
  test::TWholeProgram program;
  ASSERT_EQ(Settings().interfaceLanguage, "Test");
  EXPECT_EQ(program.main.ActionNamed("MIFile")->text(), QString("&Plik"));
  EXPECT_TRUE(program.main.ActionNamed("MIExit")->text().startsWith("Wyj&scie\t"));
  // An entry the file leaves out falls back to its English caption.
  EXPECT_EQ(program.main.ActionOf(TMenuCommand::NewCollection)->text(), QString("&New"));
  EXPECT_EQ(program.element->findChild<QPushButton*>("Learn")->text(), QString("Ucz"));
  EXPECT_EQ(program.element->findChild<QPushButton*>("ShowAnswer")->text(), QString("Odpowiedz"));
  EXPECT_EQ(program.element->findChild<QComboBox*>("GradeCombo")->itemText(0), QString("Super"));
  EXPECT_EQ(program.element->findChild<QPushButton*>("Dismiss")->text(), QString("Dismiss"));
  QWidget* bottom = program.contents->findChild<QWidget*>("BottomBar");
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->findChild<QAbstractButton*>("View")->text(), QString("Pokaz"));

  // A damaged file: the program says so and speaks English.
  test::WriteBytes(ProgramFolder() + "/translat/Test.tra", std::string("\x7f" "ELF\x00\x01garbage", 12));
  SetInterfaceLanguage("Test", true, false, InterfaceTranslationWindows());
  EXPECT_EQ(boxes.Texts("MsgDialogError").back(),
            "Cannot read the translation table from:\r\n" + ProgramFolder() + "/translat/Test.tra");
  EXPECT_EQ(program.main.ActionNamed("MIFile")->text(), QString("&File"));
  EXPECT_EQ(program.element->findChild<QPushButton*>("Learn")->text(), QString("Learn"));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(MenuWalkTest, AltRightOnTheShowAnswerPageShowsTheAnswer) {
  test::TWholeProgram program;
  Settings().level = 3;
  SetAccessMode(amFull);
  TElWind& w = program.element->Core();
  program.main.Commands().Run(TMenuCommand::AllStages);
  if (w.ElementMode() != emQuestion) {
    // Nothing to learn in the new collection: an item of its own first.
    program.main.Commands().Run(TMenuCommand::AddNewItem);
    program.main.Commands().Run(TMenuCommand::NewMaterial);
  }
  ASSERT_EQ(w.ElementMode(), emQuestion);
  const std::int32_t shown = w.DisplayedElement();
  program.main.Commands().Run(TMenuCommand::JumpAhead);
  EXPECT_EQ(w.ElementMode(), emAnswer);
  EXPECT_EQ(w.DisplayedElement(), shown);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(MenuWalkTest, AGradeShowsTheNextRepetitionsDateInTheDatePanelAndCancellingItClearsIt) {
  test::TWholeProgram program;
  Settings().level = 3;
  SetAccessMode(amFull);
  TElWind& w = program.element->Core();
  // A memorized item due today: its grade is a counted repetition with a preview.
  program.main.Commands().Run(TMenuCommand::AddNewItem);
  const std::int32_t n = w.DisplayedElement();
  ASSERT_TRUE(w.MemorizeElement(false));
  TDatabase& db = program.main.Shell().Database();
  db.RescheduleElement(n, db.Today());
  program.main.Commands().Run(TMenuCommand::OutstandingMaterial);
  ASSERT_EQ(w.ElementMode(), emQuestion);
  auto* panel = program.element->findChild<QLabel*>("DatePanel");
  ASSERT_NE(panel, nullptr);
  w.ShowAnswerClick();
  w.GradeClick(4);
  ASSERT_EQ(w.ElementMode(), emGraded);
  EXPECT_FALSE(panel->text().isEmpty());
  EXPECT_TRUE(panel->text().contains(QRegularExpression("\\d"))) << panel->text().toStdString();
  w.CancelGrade();
  EXPECT_TRUE(panel->text().isEmpty()) << panel->text().toStdString();
}

}  // namespace
}  // namespace qv
