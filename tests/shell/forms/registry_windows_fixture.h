// The fixture of the registry window tests: the main window on a small collection in a
// temporary program folder, with message boxes and the desktop recorded, the HTML view
// replaced by a text editor and a fake sound player.
#pragma once

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <filesystem>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "registries/font_registry.h"
#include "collection/registry_file_choice.h"
#include "foundation/access_mode.h"
#include "foundation/dates.h"
#include "foundation/file_choosing.h"
#include "foundation/settings.h"
#include "registries/category_registry.h"
#include "registries/forms/category_editor.h"
#include "registries/forms/tasklist_editor.h"
#include "registries/forms/registry_form.h"
#include "registries/forms/pronunciation_dialogs.h"
#include "browsing/element_search.h"
#include "browsing/forms/find_dialog.h"
#include "foundation/forms/file_browser.h"
#include "foundation/forms/shortcut_check.h"
#include "shell/forms/options_dialog.h"
#include "registries/partner_text.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/registry_kinds.h"
#include "shell/forms/browser_windows.h"
#include "shell/forms/main_form.h"
#include "shell/forms/registry_windows.h"
#include "shell/forms/toolbars.h"
#include "shell/main_menu.h"
#include "element_window/text_commands.h"
#include "registries/member_commands.h"
#include "registries/member_files.h"
#include "registries/registry_kinds.h"
#include <QPlainTextEdit>
#include <QLabel>
#include <QTextCursor>
#include <QTextCharFormat>
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/rtf.h"
#include "registries/rich_members.h"
#include "support/recording_boxes.h"
#include "support/scripted_chooser.h"
#include "support/forms/text_edit_web_view.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"


namespace qv {

// Raw little-endian 32-bit numbers, as subset files hold them.
inline std::string Int32s(std::initializer_list<std::int32_t> values) {
  std::string bytes;
  for (std::int32_t v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
  return bytes;
}

// The sound window's player: what it was asked to do, in its log.
struct TFakePlayer final : TRegistryPlayer {
  std::vector<std::string>* log;
  bool open = false;
  bool Open(const std::string& path, QWidget*) override {
    log->push_back("open " + std::filesystem::path(path).extension().string());
    return open = true;
  }
  void Play() override { log->push_back("play"); }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
};

struct RegistryWindowsTest : ::testing::Test {
  RegistryWindowsTest() : savedLevel(Settings().level) {
    previousMaker = InstallRegistryWebViewMaker(
        [](QWidget* parent) -> std::unique_ptr<TRegistryWebView> { return std::make_unique<test::TTextEditWebView>(parent); });
    SetAccessMode(amFull);
    Settings().level = 3;
    db().SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db().OpenCollection(path, true);
    // A new collection's texts (its title) are taken out, so the lists show the test's own.
    texts().SetSubset(0);
    while (texts().SubsetSize(0) > 0) texts().DeleteMember(texts().GetSubsetMember(1), false);
    // The template window opens on this empty template, first in name order, not on a
    // standard one whose HTML components would start the HTML engine.
    emptyTemplate = db().GetRegistry(rkTemplate)->AddText(u"(empty template)");
    InstallRegistryWindows(form);
  }
  ~RegistryWindowsTest() override {
    RemoveRegistryWindows();
    db().CloseCollection();
    Settings().level = savedLevel;
    InstallRegistryWebViewMaker(std::move(previousMaker));
  }
  TDatabase& db() { return form.Shell().Database(); }
  TRegistry& texts() { return *db().GetRegistry(rkText); }
  // Adds the texts to the text registry; their member numbers.
  std::vector<std::int32_t> AddTexts(std::initializer_list<const char16_t*> names) {
    std::vector<std::int32_t> members;
    for (const char16_t* name : names) members.push_back(texts().AddText(name));
    return members;
  }
  std::vector<std::string> Rows(TRegistryForm* window) {
    std::vector<std::string> rows;
    for (int r = 0; r < window->Model().rowCount(); ++r)
      rows.push_back(window->Model().index(r, 0).data().toString().toStdString());
    return rows;
  }
  std::string Name(std::int32_t member) {
    std::int32_t m = member;
    return texts().GetMemberShortText(m);
  }
  QAction* Item(TRegistryForm* window, const char* name) { return window->findChild<QAction*>(name); }
  // Each text typed into the panel's edit and the edit left: what the edit shows then.
  struct TTyped {
    const char* edit;
    const char* typed;
    const char* shown;
  };
  static void ExpectTyped(QWidget* panel, std::initializer_list<TTyped> cases) {
    for (const TTyped& c : cases) {
      auto* edit = panel->findChild<QLineEdit*>(c.edit);
      ASSERT_NE(edit, nullptr) << c.edit;
      edit->setText(c.typed);
      QFocusEvent out(QEvent::FocusOut);
      QApplication::sendEvent(edit, &out);
      EXPECT_EQ(edit->text().toStdString(), c.shown) << c.edit << " " << c.typed;
    }
  }
  // The text registry window, active as the user works in it.
  TRegistryForm* OpenTexts() {
    form.Commands().Run(TMenuCommand::RegTexts);
    TRegistryForm* window = RegistryWindow(rkText);
    EXPECT_NE(window, nullptr);
    if (window != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return window;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  std::uint8_t savedLevel;
  TRegistryWebViewMaker previousMaker;
  TQVMain form;
  std::int32_t emptyTemplate = 0;
};

}  // namespace qv
