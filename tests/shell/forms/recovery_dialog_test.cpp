// The "Repair Options" dialog and File : Repair collection (Ctrl+F12) of the main window.
#include "shell/forms/recovery_dialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "collection/database.h"
#include "collection/repair.h"
#include "foundation/access_mode.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/settings.h"
#include "registries/registry.h"
#include "shell/forms/main_form.h"
#include "shell/program_shell.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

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

  PresetRepairOptions(false);
  TRecoveryDialog menu(nullptr, false);
  EXPECT_FALSE(menu.VerifyRepHistButton()->isChecked());
  EXPECT_TRUE(menu.CancelBtn()->isEnabled());
  menu.OKBtnClick();
  EXPECT_FALSE(RepairOptions().history);
  EXPECT_FALSE(RepairOptions().backup);
}

TEST(RecoveryDialogTest, DetailedAndTheTranslationBoxFollowTheirRules) {
  test::TRecordingBoxes boxes;
  // Without a translation registry the translation box stays off, whatever the preset.
  PresetRepairOptions(true);
  TRecoveryDialog without(nullptr, false, false);
  EXPECT_FALSE(without.RebuildTranslationButton()->isEnabled());
  EXPECT_FALSE(without.RebuildTranslationButton()->isChecked());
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
  menu.RebuildTranslationButton()->setChecked(true);
  menu.RecoverRegistriesButton()->setChecked(false);
  EXPECT_FALSE(menu.RebuildTranslationButton()->isEnabled());
  EXPECT_FALSE(menu.RebuildTranslationButton()->isChecked());
  menu.RecoverRegistriesButton()->setChecked(true);
  menu.RebuildTranslationButton()->setChecked(true);
  menu.OKBtnClick();
  const TRepairOptions& o = RepairOptions();
  EXPECT_TRUE(o.registries && o.tasklists && o.filespace && o.translation);
  EXPECT_FALSE(o.lexicon || o.history);
}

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
  TDesktop* previousDesktop = InstallDesktop(&desktop);
  const std::uint8_t savedLevel = Settings().level;
  SetAccessMode(amFull);
  Settings().level = 3;
  {
    TQVMain form;
    std::string path = home.File("study.Kno");
    {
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
      return 1;
    };
    form.RefreshMenus();
    ASSERT_NE(form.ActionNamed("MIRecover"), nullptr);
    EXPECT_TRUE(form.ActionNamed("MIRecover")->isVisible());
    EXPECT_EQ(form.RouteKey(TextToShortCut("Ctrl+F12"), nullptr).outcome, TKeyOutcome::Ran);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(form.Shell().Database().CollectionOpen());
    EXPECT_EQ(desktop.opened, home.File("study/reports/Recover.txt"));
    EXPECT_TRUE(FileFound(home.File("study/reports/Recover.txt")));
    form.Shell().Database().CloseCollection();
  }
  Settings().level = savedLevel;
  InstallDesktop(previousDesktop);
}

// The repair needs full access: a collection in learn access is switched to full for the
// repair and back after it; a header the user may not write stops it with its message
// before the dialog, its access mode untouched.
TEST(RecoveryDialogTest, RepairRunsInFullAccessAndRefusesAReadOnlyHeader) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  const std::uint8_t savedLevel = Settings().level;
  Settings().level = 3;
  struct Case {
    bool readOnly;
    TAccessMode access;
    int dialogs;                     // the repair dialog shown
    TAccessMode accessInTheDialog;
  } cases[] = {
      {false, amLearn, 1, amFull},
      {false, amFull, 1, amFull},
      {true, amFull, 0, amFull},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(k);
    TQVMain form;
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
    if (c.readOnly)
      std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    SetAccessMode(c.access);
    int shown = 0;
    TAccessMode during = amRead;
    form.showRecoveryDialog = [&](bool) {
      ++shown;
      during = AccessMode();
      return 0;  // Cancel
    };
    boxes.shown.clear();
    EXPECT_FALSE(form.RepairFromMenu(false));
    EXPECT_EQ(shown, c.dialogs);
    if (shown != 0) {
      EXPECT_EQ(during, c.accessInTheDialog);
    }
    EXPECT_EQ(AccessMode(), c.access);
    if (c.readOnly) {
      EXPECT_EQ(boxes.LastText(),
                "Cannot turn on full access mode!\r\nRecovery, integrity checks and upgrades are not possible!");
      std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
    form.Shell().Database().CloseCollection();
  }
  SetAccessMode(amFull);
  Settings().level = savedLevel;
}

}  // namespace
}  // namespace qv
