// The registry window's button panel in a large interface font: every button is wide and
// tall enough for its caption; its Edit menu offers Copy path only with a current member.
// (The text registry's window shows its member in the HTML engine.)
#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "registries/forms/registry_form.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "shell/forms/main_form.h"
#include "shell/forms/registry_windows.h"
#include "shell/main_menu.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct RegistryWindowButtonsTest : ::testing::Test {
  RegistryWindowButtonsTest() : savedLevel(Settings().level) {
    // The button panel is shown at the levels Middle and Professional.
    Settings().level = 3;
    SetAccessMode(amFull);
    db().SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db().OpenCollection(path, true);
    InstallRegistryWindows(form);
  }
  ~RegistryWindowButtonsTest() override {
    RemoveRegistryWindows();
    db().CloseCollection();
    Settings().level = savedLevel;
  }
  TDatabase& db() { return form.Shell().Database(); }

  std::uint8_t savedLevel;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TQVMain form;
};

TEST_F(RegistryWindowButtonsTest, ALargeFontWidensTheButtonsToTheirCaptions) {
  form.Commands().Run(TMenuCommand::RegTexts);
  TRegistryForm* window = RegistryWindow(rkText);
  ASSERT_NE(window, nullptr);
  QPushButton* browse = window->findChild<QPushButton*>("Browse");
  ASSERT_NE(browse, nullptr);
  // In the ordinary font the buttons keep their 80 x 27 pixels.
  QFont ordinary = window->font();
  ordinary.setPixelSize(12);
  window->setFont(ordinary);
  window->show();
  window->layout()->activate();
  EXPECT_EQ(browse->size(), QSize(80, 27));
  QFont large = window->font();
  large.setPixelSize(28);
  window->setFont(large);
  window->layout()->activate();
  for (const char* name : {"List", "Go", "Browse", "Accept", "Add", "Rename", "Insert"}) {
    QPushButton* button = window->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    const QFontMetrics metrics(button->font());
    const QString caption = button->text().remove('&');
    EXPECT_GT(button->width(), metrics.horizontalAdvance(caption)) << name;
    EXPECT_GT(button->height(), metrics.height()) << name;
  }
}

// Copy path copies the current member's path: in a registry without members it is
// disabled; with a member it is enabled.
TEST_F(RegistryWindowButtonsTest, CopyPathNeedsACurrentMember) {
  form.Commands().Run(TMenuCommand::RegSounds);
  TRegistryForm* window = RegistryWindow(rkSound);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(db().GetRegistry(rkSound)->SubsetSize(0), 0);
  QAction* copyPath = window->findChild<QAction*>("MICopyPath");
  auto* edit = window->findChild<QMenu*>("MIEditMenu");
  ASSERT_NE(copyPath, nullptr);
  ASSERT_NE(edit, nullptr);
  emit edit->aboutToShow();
  EXPECT_FALSE(copyPath->isEnabled());
  form.Commands().Run(TMenuCommand::RegTexts);
  TRegistryForm* texts = RegistryWindow(rkText);
  ASSERT_NE(texts, nullptr);
  ASSERT_GT(db().GetRegistry(rkText)->SubsetSize(0), 0);
  QAction* textCopyPath = texts->findChild<QAction*>("MICopyPath");
  emit texts->findChild<QMenu*>("MIEditMenu")->aboutToShow();
  EXPECT_TRUE(textCopyPath->isEnabled());
}

}  // namespace
}  // namespace qv
