// The registry window's panels and keys on a small collection: the speed bar, the
// buttons and the status line follow the user level and the access mode; a new window
// takes the element window's size when none is stored, and the element list its stored
// height whatever the viewer; Esc walks from the members to the name box before it
// closes; the lexicon browses a word's elements through a subset of the text registry.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "registries/forms/registry_form.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/registry_kinds.h"
#include "shell/forms/main_form.h"
#include "shell/forms/registry_windows.h"
#include "shell/main_menu.h"
#include "support/forms/text_edit_web_view.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct RegistryWindowPanelsTest : ::testing::Test {
  RegistryWindowPanelsTest() : savedLevel(Settings().level), savedPlace(CollectionOptions().registryWindow) {
    previousMaker = InstallRegistryWebViewMaker(
        [](QWidget* parent) -> std::unique_ptr<TRegistryWebView> { return std::make_unique<test::TTextEditWebView>(parent); });
    SetAccessMode(amFull);
    Settings().level = 3;
    db().SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db().OpenCollection(path, true);
    InstallRegistryWindows(form);
  }
  ~RegistryWindowPanelsTest() override {
    RemoveRegistryWindows();
    db().CloseCollection();
    SetAccessMode(amFull);
    Settings().level = savedLevel;
    CollectionOptions().registryWindow = savedPlace;
    InstallRegistryWebViewMaker(std::move(previousMaker));
  }
  TDatabase& db() { return form.Shell().Database(); }
  TRegistry& texts() { return *db().GetRegistry(rkText); }
  TRegistryForm* Open(TMenuCommand command, TRegistryKind kind) {
    form.ActionOf(command)->trigger();
    TRegistryForm* window = RegistryWindow(kind);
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
  TRegistryWindowPlacement savedPlace;
  TRegistryWebViewMaker previousMaker;
  TQVMain form;
};

TEST_F(RegistryWindowPanelsTest, SpeedBarButtonsAndStatusLineFollowTheLevelAndTheAccess) {
  struct Case {
    std::uint8_t level;
    TAccessMode access;
    bool bars;  // the speed bar and the buttons
    bool path;  // the status line
  } cases[] = {
      {0, amFull, false, false}, {1, amFull, false, false}, {2, amFull, true, true},
      {3, amFull, true, true},   {3, amRead, false, true},
  };
  for (const Case& c : cases) {
    Settings().level = c.level;
    SetAccessMode(c.access);
    TRegistryForm* window = Open(TMenuCommand::RegTexts, rkText);
    ASSERT_NE(window, nullptr);
    for (const char* name : {"SpeedBar", "ButtonPanel", "PathPanel"}) {
      auto* panel = window->findChild<QWidget*>(name);
      ASSERT_NE(panel, nullptr) << name;
      const bool shown = std::strcmp(name, "PathPanel") == 0 ? c.path : c.bars;
      EXPECT_EQ(!panel->isHidden(), shown) << name << " level " << int(c.level) << " access " << int(c.access);
    }
    QPointer<TRegistryForm> closing = window;
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closing.isNull());
  }
}

TEST_F(RegistryWindowPanelsTest, ANewWindowTakesTheElementWindowsSizeAndTheElementListItsHeight) {
  QWidget elementWindow;
  elementWindow.resize(900, 640);
  form.SetElementWindow(nullptr, &elementWindow);
  CollectionOptions().registryWindow = TRegistryWindowPlacement{40, 30, 0, 0, false, 150, 120};
  // A picture, whose pane asks for no room of its own.
  TRegistry& images = *db().GetRegistry(rkImage);
  const std::string file = home.File("blue.png");
  QImage blue(200, 150, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(QString::fromStdString(file)));
  boxes.inputs = {"blue"};
  const std::int32_t member = ImportRegistryFile(db(), images, file, "blue", false, true, 0);
  ASSERT_GT(member, 0) << boxes.LastText();

  TRegistryForm* window = Open(TMenuCommand::RegImages, rkImage);
  ASSERT_NE(window, nullptr);
  form.SetElementWindow(nullptr, nullptr);
  EXPECT_EQ(window->size(), QSize(900, 640));
  EXPECT_EQ(CollectionOptions().registryWindow.w, 900);
  EXPECT_EQ(CollectionOptions().registryWindow.h, 640);
  window->GoToMember(member);
  auto* users = window->findChild<QListWidget*>("ElementListBox");
  ASSERT_NE(users, nullptr);
  EXPECT_NEAR(users->height(), 120, 4);
  // The picture's pane takes what is left, and the picture is stretched to it.
  ASSERT_NE(window->ImageView(), nullptr);
  EXPECT_GE(window->ImageView()->height(), 300);
  EXPECT_GE(window->ImageView()->pixmap().height(), 300);
}

TEST_F(RegistryWindowPanelsTest, EscGoesFromTheMembersToTheEmptiedNameBoxAndClosesFromThere) {
  texts().AddText(u"alpha");
  texts().AddText(u"beta");
  TRegistryForm* window = Open(TMenuCommand::RegTexts, rkText);
  ASSERT_NE(window, nullptr);
  QPointer<TRegistryForm> open = window;
  auto* list = window->findChild<QTableView*>("MemberListBox");
  auto* combo = window->findChild<QComboBox*>("ComboBox1");
  const auto esc = [&](QWidget* at) {
    QTest::keyClick(at, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  // The member's name in the box, the list focused; once more with the box already empty.
  for (bool emptyBox : {false, true}) {
    window->ShowIndex(2);
    if (emptyBox) combo->setEditText(QString());
    else EXPECT_FALSE(combo->currentText().isEmpty());
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    esc(list);
    ASSERT_FALSE(open.isNull()) << "empty box " << emptyBox;
    EXPECT_TRUE(combo->currentText().isEmpty());
    EXPECT_TRUE(combo->hasFocus() || combo->lineEdit()->hasFocus());
  }
  // A typed text goes first; then the empty box closes the window.
  QTest::keyClicks(combo->lineEdit(), "al");
  ASSERT_EQ(combo->currentText(), QString("al"));
  esc(combo->lineEdit());
  ASSERT_FALSE(open.isNull());
  EXPECT_TRUE(combo->currentText().isEmpty());
  esc(combo->lineEdit());
  EXPECT_TRUE(open.isNull());
}

TEST_F(RegistryWindowPanelsTest, TheLexiconBrowsesAWordThroughASubsetOfTheTextsAndLeavesTheWholeRegistryCurrent) {
  const std::int32_t a = db().AddElement(0, 1, etTopic, 0);
  const std::int32_t b = db().AddElement(0, 1, etTopic, 0);
  RegistrySwitches().FeedLexicon = true;
  const std::int32_t green = texts().FindOrAddText(u"green apples", a);
  const std::int32_t red = texts().FindOrAddText(u"red apples", b);
  texts().FindOrAddText(u"red pears", b);
  RegistrySwitches().FeedLexicon = false;
  TRegistryForm* window = Open(TMenuCommand::RegLexicon, rkLexicon);
  ASSERT_NE(window, nullptr);
  window->LocateName("apples");
  std::string browsed;
  window->Services().browseFile = [&](const std::string& file, const std::string&) {
    browsed = test::ReadBytes(file);
    EXPECT_EQ(std::filesystem::path(file).filename(), "lexicon.sub");
    return false;
  };
  window->findChild<QAction*>("MIBrowseCurrent")->trigger();
  // The elements, each once.
  std::vector<std::int32_t> elements(browsed.size() / 4);
  std::memcpy(elements.data(), browsed.data(), elements.size() * 4);
  std::sort(elements.begin(), elements.end());
  EXPECT_EQ(elements, (std::vector<std::int32_t>{std::min(a, b), std::max(a, b)}));
  // The word's texts were the text registry's next subset; the whole registry is current again.
  const std::string subset = test::ReadBytes(texts().SubsetFileName(1));
  std::vector<std::int32_t> words(subset.size() / 4);
  std::memcpy(words.data(), subset.data(), words.size() * 4);
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::int32_t>{std::min(green, red), std::max(green, red)}));
  EXPECT_EQ(texts().CurrentSubsetNo(), 0);
}

}  // namespace
}  // namespace qv
