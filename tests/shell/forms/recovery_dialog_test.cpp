// The "Repair Options" dialog and File : Repair collection (Ctrl+F12) of the main window.
#include "shell/forms/recovery_dialog.h"

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collection/database.h"
#include "collection/repair.h"
#include "foundation/access_mode.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "registries/registry.h"
#include "shell/forms/main_form.h"
#include "shell/main_menu.h"
#include "shell/program_shell.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Checks the repair dialog by itself and then the repair started from the main window. Both sides
// meet in one shared record, RepairOptions(): PresetRepairOptions fills it, a dialog built
// afterwards takes its checks from it, and OK writes the boxes back, so the preset has to come
// before the constructor. The later tests put a lambda in the form's showRecoveryDialog, so the
// answer comes at once while the repair runs on a collection in a temporary folder. They also
// change the installed desktop and the level, which outlive a test and are put back at its end.
TEST(RecoveryDialogTest, OptionsFollowTheBoxesAndAnUpgradeCannotBeCancelled) {
  test::TRecordingBoxes boxes;
  PresetRepairOptions(true);
  TRecoveryDialog upgrade(nullptr, true);
  EXPECT_EQ(upgrade.windowTitle(), QString("Repair Options"));
  EXPECT_TRUE(upgrade.BasicRecoveryButton()->isChecked());
  EXPECT_TRUE(upgrade.VerifyRepHistButton()->isChecked());
  EXPECT_FALSE(upgrade.BackupButton()->isChecked());
  EXPECT_FALSE(upgrade.CancelBtn()->isEnabled());
  upgrade.show();
  upgrade.reject();  // Escape
  EXPECT_TRUE(upgrade.isVisible()) << "the upgrade's repair cannot be cancelled";
  upgrade.BackupButton()->setChecked(true);
  upgrade.OKBtn()->click();
  EXPECT_FALSE(upgrade.isVisible());
  EXPECT_TRUE(RepairOptions().basic);
  EXPECT_TRUE(RepairOptions().history);
  EXPECT_TRUE(RepairOptions().backup);

  // The first dialog's OK left history and backup set in the shared options. The new preset
  // replaces them, so both must read false after the second OK.
  PresetRepairOptions(false);
  TRecoveryDialog menu(nullptr, false);
  EXPECT_FALSE(menu.VerifyRepHistButton()->isChecked());
  EXPECT_TRUE(menu.CancelBtn()->isEnabled());
  menu.OKBtnClick();
  EXPECT_FALSE(RepairOptions().history);
  EXPECT_FALSE(RepairOptions().backup);
}

// The boxes in their order, each with its name, caption and hint; the buttons' hints; the
// help page of the dialog.
TEST(RecoveryDialogTest, BoxesComeInTheirOrderWithTheirCaptionsAndHints) {
  test::TRecordingBoxes boxes;
  PresetRepairOptions(false);
  // The third argument says that there is a translation registry; without one the translation box
  // would be disabled.
  TRecoveryDialog dialog(nullptr, false, true);
  struct TBox {
    const char* name;
    const char* caption;
    const char* hint;
  } const expected[] = {
      {"BasicRecoveryButton", "&Basic checkup", "Recover element parameters and the learning process"},
      {"RecoverRegistriesButton", "&Rebuild registries",
       "Rebuild registries and compare them with the old registries (long lasting!)"},
      {"VerifyTasklistsButton", "Verify &tasklists", "Verify all tasklists"},
      {"CheckFilespaceButton", "Verify &filespace", "Check the integrity of filespace and its registry references"},
      {"RebuildLexiconButton", "Rebuild &lexicon", "Build a new lexicon from all texts in the collection"},
      {"RebuildTranslationButton", "Verify tra&nslation",
       "Rebuild the entire translation registry and looks for missing entries"},
      {"VerifyRepHistButton", "Verify rep. &history", "Verify the history of repetitions"},
      {"Backup", "&Make a backup", "Create a quick collection backup before repair"},
  };
  // The order is the order of the layout, which is the order of the keyboard focus.
  std::vector<QCheckBox*> shown;
  // Buttons and items without a widget fail the cast and are skipped. Boxes placed in a nested
  // layout would not be found, since the direct items alone are visited.
  for (int k = 0; k < dialog.layout()->count(); ++k)
    if (auto* box = qobject_cast<QCheckBox*>(dialog.layout()->itemAt(k)->widget())) shown.push_back(box);
  // Stops the test on a difference, because the loop below indexes expected by the position in
  // shown and would run past its end if the dialog had more boxes.
  ASSERT_EQ(shown.size(), std::size(expected));
  for (std::size_t k = 0; k < shown.size(); ++k) {
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(shown[k]->objectName().toStdString(), expected[k].name);
    EXPECT_EQ(shown[k]->text().toStdString(), expected[k].caption);
    EXPECT_EQ(shown[k]->toolTip().toStdString(), expected[k].hint);
  }
  EXPECT_EQ(dialog.CheckAllBtn()->text(), QString("&Detailed"));
  EXPECT_EQ(dialog.CheckAllBtn()->toolTip(), QString("Check all recovery options (except building lexicon)"));
  EXPECT_EQ(dialog.OKBtn()->toolTip(), QString("Start check-up and recovery"));
  EXPECT_EQ(dialog.CancelBtn()->toolTip(), QString("Quit check-up and recovery"));
  EXPECT_TRUE(dialog.OKBtn()->isDefault());
  // The dialog carries its help page as a number in a dynamic property, and the next check maps
  // that number to the topic's name.
  EXPECT_EQ(dialog.property(kHelpContextProperty).toInt(), 9);
  EXPECT_EQ(HelpTopicForContext(dialog.property(kHelpContextProperty).toInt()), "recoveropt");
}

TEST(RecoveryDialogTest, DetailedAndTheTranslationBoxFollowTheirRules) {
  test::TRecordingBoxes boxes;
  // Without a translation registry the translation box stays off, whatever the preset.
  PresetRepairOptions(true);
  TRecoveryDialog without(nullptr, false, false);
  EXPECT_FALSE(without.RebuildTranslationButton()->isEnabled());
  EXPECT_FALSE(without.RebuildTranslationButton()->isChecked());
  // These checks come from the preset, not from the constructor's second argument, which is false
  // here although the preset was made for an upgrade.
  EXPECT_TRUE(without.RebuildLexiconButton()->isChecked());
  EXPECT_TRUE(without.RecoverRegistriesButton()->isChecked());
  EXPECT_FALSE(without.CheckFilespaceButton()->isChecked());
  EXPECT_FALSE(without.VerifyTasklistsButton()->isChecked());

  PresetRepairOptions(false);
  TRecoveryDialog menu(nullptr, false, true);
  EXPECT_FALSE(menu.RebuildLexiconButton()->isChecked());
  EXPECT_FALSE(menu.RecoverRegistriesButton()->isChecked());
  // "&Detailed" checks the registry, tasklist and filespace boxes and leaves the others.
  menu.CheckAllBtn()->click();
  EXPECT_TRUE(menu.RecoverRegistriesButton()->isChecked());
  EXPECT_TRUE(menu.VerifyTasklistsButton()->isChecked());
  EXPECT_TRUE(menu.CheckFilespaceButton()->isChecked());
  EXPECT_FALSE(menu.RebuildLexiconButton()->isChecked());
  EXPECT_FALSE(menu.VerifyRepHistButton()->isChecked());
  EXPECT_FALSE(menu.RebuildTranslationButton()->isChecked());
  // The translation is verified only while the registries are rebuilt.
  EXPECT_TRUE(menu.RebuildTranslationButton()->isEnabled());
  // Checked first, so that the next step shows both effects of unchecking the registries: the
  // translation box is disabled and also loses its check.
  menu.RebuildTranslationButton()->setChecked(true);
  menu.RecoverRegistriesButton()->setChecked(false);
  EXPECT_FALSE(menu.RebuildTranslationButton()->isEnabled());
  EXPECT_FALSE(menu.RebuildTranslationButton()->isChecked());
  // Order matters: the registries box enables the translation box again, whose check was lost and
  // has to be set anew before OK stores it.
  menu.RecoverRegistriesButton()->setChecked(true);
  menu.RebuildTranslationButton()->setChecked(true);
  menu.OKBtnClick();
  const TRepairOptions& o = RepairOptions();
  EXPECT_TRUE(o.registries && o.tasklists && o.filespace && o.translation);
  EXPECT_FALSE(o.lexicon || o.history);
}

// Stands in for the desktop so that opening a report starts no outside program. It reports success
// to the caller and keeps the last path alone, a later one overwriting it.
class TQuietDesktop final : public TDesktop {
 public:
  int OpenDocument(const std::string& path) override {
    opened = path;
    return kShellSuccess;
  }
  std::string opened;
};

TEST(RecoveryDialogTest, CtrlF12RepairsTheOpenCollection) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TQuietDesktop desktop;
  // The desktop is installed by pointer to a local object, so the previous one must be put back
  // before this function ends, or the pointer would dangle.
  TDesktop* previousDesktop = InstallDesktop(&desktop);
  const std::uint8_t savedLevel = Settings().level;
  SetAccessMode(amFull);
  Settings().level = 3;
  {
    // The inner block destroys the form while the quiet desktop is still installed.
    TQVMain form;
    std::string path = home.File("study.Kno");
    {
      // A separate database makes the collection and closes it, so the form then opens an existing
      // file with one text in it.
      TDatabase made;
      made.SetSilentCreate(true);
      made.OpenCollection(path, false);
      ASSERT_TRUE(made.CollectionOpen());
      made.GetRegistry(1)->AddText(u"A title");
      made.CloseCollection();
    }
    form.Shell().SwitchCollection(path, false);
    ASSERT_TRUE(form.Shell().Database().CollectionOpen());
    int shown = 0;
    form.showRecoveryDialog = [&](bool afterUpgrade) {
      ++shown;
      EXPECT_FALSE(afterUpgrade);
      // 1 stands for OK, so the repair goes on without a dialog waiting for input.
      return 1;
    };
    form.RefreshMenus();
    ASSERT_NE(form.ActionNamed("MIRecover"), nullptr);
    EXPECT_TRUE(form.ActionNamed("MIRecover")->isVisible());
    // The repair has finished when RouteKey returns, which is why its report and the open
    // collection can be checked right after it.
    EXPECT_EQ(form.RouteKey(TextToShortCut("Ctrl+F12"), nullptr).outcome, TKeyOutcome::Ran);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(form.Shell().Database().CollectionOpen());
    // The reports lie in the folder named after the collection: study.Kno gives study/reports.
    EXPECT_EQ(desktop.opened, home.File("study/reports/Recover.txt"));
    EXPECT_TRUE(FileFound(home.File("study/reports/Recover.txt")));
    form.Shell().Database().CloseCollection();
  }
  Settings().level = savedLevel;
  InstallDesktop(previousDesktop);
}

// The repair needs full access: a collection in learn access is switched to full for the
// repair and back after it; a header the user may not write stops it with its message
// before the dialog, its access mode untouched. A collection read only for the damage the
// open found stays so when the user cancels, and is written again once it was repaired.
TEST(RecoveryDialogTest, RepairRunsInFullAccessAndRefusesAReadOnlyHeader) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TQuietDesktop desktop;
  TDesktop* previousDesktop = InstallDesktop(&desktop);
  const std::uint8_t savedLevel = Settings().level;
  Settings().level = 3;
  struct Case {
    bool readOnly;
    TAccessMode access;
    int dialogs;                     // the repair dialog shown
    // Compared only when the dialog was shown, so its value in the read-only row has no effect.
    TAccessMode accessInTheDialog;
    int answer;                      // 1: OK, the repair runs
    TAccessMode accessAfter;
  } cases[] = {
      {false, amLearn, 1, amFull, 0, amLearn},
      {false, amFull, 1, amFull, 0, amFull},
      {true, amFull, 0, amFull, 0, amFull},
      {false, amLearn, 1, amFull, 1, amLearn},
      {false, amRead, 1, amFull, 0, amRead},
      {false, amRead, 1, amFull, 1, amFull},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(k);
    SetAccessMode(amFull);  // a new collection is made in full access
    TQVMain form;
    // Each row gets its own file, repair0.Kno, repair1.Kno and so on. The increment comes after
    // SCOPED_TRACE has stored k, so the traced number and the file's number agree.
    std::string path = home.File("repair" + std::to_string(k++) + ".Kno");
    {
      TDatabase made;
      made.SetSilentCreate(true);
      made.OpenCollection(path, false);
      ASSERT_TRUE(made.CollectionOpen());
      made.CloseCollection();
    }
    form.Shell().SwitchCollection(path, false);
    ASSERT_TRUE(form.Shell().Database().CollectionOpen());
    // The write permission goes only after the collection was made and opened, as both steps come
    // before the refusal under test.
    if (c.readOnly)
      std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    // Set after opening, so the row's mode is the one the repair finds and has to return to. In
    // the amRead rows, Cancel leaves amRead, while OK ends in amFull.
    SetAccessMode(c.access);
    int shown = 0;
    TAccessMode during = amRead;
    form.showRecoveryDialog = [&](bool) {
      ++shown;
      during = AccessMode();
      // Clears choices left by an earlier test or by the preset, so the rows answered with 1 run
      // the repair with default options.
      RepairOptions() = TRepairOptions{};
      return c.answer;
    };
    // Emptied so that the text checked below must come from this repair and not from making or
    // opening the collection.
    boxes.shown.clear();
    // True means that the repair ran: both a cancelled dialog and a refused header give false.
    EXPECT_EQ(form.RepairFromMenu(false), c.answer == 1);
    EXPECT_EQ(shown, c.dialogs);
    if (shown != 0) {
      EXPECT_EQ(during, c.accessInTheDialog);
    }
    EXPECT_EQ(AccessMode(), c.accessAfter);
    EXPECT_TRUE(form.Shell().Database().CollectionOpen());
    if (c.readOnly) {
      EXPECT_EQ(boxes.LastText(),
                "Cannot turn on full access mode!\r\nRecovery, integrity checks and upgrades are not possible!");
      // Writing is allowed again before the collection is closed, so the close meets a writable
      // file.
      std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
    form.Shell().Database().CloseCollection();
  }
  // The rows end in different modes, so the test leaves full access behind whichever row comes
  // last.
  SetAccessMode(amFull);
  Settings().level = savedLevel;
  InstallDesktop(previousDesktop);
}

}  // namespace
}  // namespace qv
