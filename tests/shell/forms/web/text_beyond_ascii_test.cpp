// Names and texts beyond ASCII in the whole program: collections named in several
// scripts show their names in the window titles as typed, the sound component of such a
// collection plays from its real path, and a search typed in the other letter case finds
// the element, with the phrase searched for (in capitals) in the browser's caption and
// correctly in the not-found message.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "browsing/element_search.h"
#include "browsing/forms/browser_window.h"
#include "browsing/forms/contents_window.h"
#include "browsing/forms/find_dialog.h"
#include "collection/database.h"
#include "element_window/element_players.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/media_player_qt.h"
#include "element_window/media_player.h"
#include "foundation/access_mode.h"
#include "foundation/forms/msg_dialog.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/forms/registry_form.h"
#include "shell/forms/browser_windows.h"
#include "shell/forms/registry_windows.h"
#include "shell/main_menu.h"
#include "statistics/forms/stats_form.h"
#include "support/forms/whole_program.h"
#include "support/recording_boxes.h"
#include "support/saved_level.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"
#include "support/forms/window_labels.h"

namespace qv {
namespace {

// A short, valid PCM sound: 0.1 s of a square wave, 8 kHz, 16 bits, mono.
void WriteWave(const std::string& path) {
  const std::uint32_t samples = 800;
  std::string data;
  for (std::uint32_t i = 0; i < samples; ++i) {
    const std::int16_t v = (i / 10) % 2 ? 3000 : -3000;
    data.append(reinterpret_cast<const char*>(&v), 2);
  }
  const auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::string wav = "RIFF" + u32(36 + static_cast<std::uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                    u32(8000) + u32(16000) + u16(2) + u16(16) + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
  std::ofstream(path, std::ios::binary) << wav;
}

struct TextBeyondAsciiTest : ::testing::Test {
  TextBeyondAsciiTest() {
    InstallQtMediaPlayers();
  }
  ~TextBeyondAsciiTest() override {
    SetMediaPlayerMaker(nullptr);
  }
  test::TSavedLevelAndAccess saved;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
};

TEST_F(TextBeyondAsciiTest, TitlesThePlayerAndSearchesKeepWhatTheUserTyped) {
  test::TWholeProgram program;
  Settings().level = 3;
  SetAccessMode(amFull);
  struct {
    const char* name;    // the collection's name (no search word in it: the searches would find it too)
    const char* text;    // an element's text
    const char* typed;   // the search, typed in another letter case
    const char* absent;  // a search that finds nothing
  } const cases[] = {
      {"Sprachen \u00fcbung", "\u00dcbung macht den Meister", "\u00fcBUNG MACHT", "\u00e4rger"},
      {"J\u0119zyk polski", "\u0141\u00f3d\u017a is a city in Poland", "\u0142\u00f3d\u017a", "\u017c\u00f3\u0142w"},
      {"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", "\u0391\u03b8\u03ae\u03bd\u03b1 \u03b5\u03af\u03bd\u03b1\u03b9",
       "\u03b1\u03b8\u03ae\u03bd\u03b1", "\u03c3\u03c0\u03af\u03c4\u03b9"},
      {"\u0420\u0443\u0441\u0441\u043a\u0438\u0439 \u044f\u0437\u044b\u043a", "\u041c\u043e\u0441\u043a\u0432\u0430 \u0441\u0442\u043e\u043b\u0438\u0446\u0430",
       "\u043c\u043e\u0441\u043a\u0432\u0410", "\u0434\u043e\u043c"},
      {"\u65e5\u672c\u8a9e", "\u6771\u4eac\u30bf\u30ef\u30fc", "\u6771\u4eac", "\u5927\u962a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromUtf8(c.name);
    std::string path = home.File(std::string(c.name) + "/" + c.name + ".Kno");
    {
      TDatabase made;
      made.SetSilentCreate(true);
      std::filesystem::create_directories(home.File(c.name));
      made.OpenCollection(path, false);
      ASSERT_TRUE(made.CollectionOpen());
      made.CloseCollection();
    }
    program.main.Shell().SwitchCollection(path, false);
    TDatabase& db = program.main.Shell().Database();
    ASSERT_TRUE(db.CollectionOpen());
    // The titles show the name as typed.
    EXPECT_TRUE(program.main.windowTitle().contains(name)) << program.main.windowTitle().toStdString();
    EXPECT_TRUE(program.contents->windowTitle().contains(name)) << program.contents->windowTitle().toStdString();
    EXPECT_TRUE(program.stats->windowTitle().contains(name)) << program.stats->windowTitle().toStdString();

    // An item with the text and a sound, both found in the collection's own folder.
    const std::string wave = home.File(std::string("say ") + c.name + ".wav");
    WriteWave(wave);
    std::int32_t sound = 0;
    {
      TQuietRegistries quiet;
      sound = ImportRegistryFile(db, *db.GetRegistry(rkSound), wave, c.name, false, true, 0);
    }
    ASSERT_GT(sound, 0) << boxes.LastText();
    const std::int32_t item = db.AddElement(0, 1, etItem, 0);
    {
      TComponentData& data = db.ComponentData();
      TDisposeOnExit dispose(data);
      data.DisposeComponents();
      data.SetElementNumber(item);
      data.NewComponent(1, ctText);
      data.SetTextMember(1, db.GetRegistry(rkText)->AddText(Utf8ToWide(c.text)), false);
      data.NewComponent(2, ctSound);
      data.SetSoundMember(2, sound);
      data.SetModified();
      data.Save(item);
    }
    // The sound plays from its path in the collection's folder (a machine without a
    // sound device plays it silently).
    TElWind& w = program.element->Core();
    w.GoToElement(item);
    boxes.shown.clear();
    EXPECT_TRUE(w.Players().PreparePlayer(2, true)) << boxes.LastText();
    EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();

    // Find elements in the other letter case: the item, and the phrase in capitals, as
    // the texts were scanned for it.
    program.main.ActionNamed("MIFindelements")->trigger();
    auto* dialog = program.main.findChild<TFindDlg*>("FindDlg");
    ASSERT_NE(dialog, nullptr);
    dialog->FindText()->setText(QString::fromUtf8(c.typed));
    dialog->MatchCase()->setChecked(false);
    dialog->findChild<QPushButton*>("FindNextBtn")->click();
    TBrowser* browser = CurrentBrowser();
    ASSERT_NE(browser, nullptr) << boxes.LastText();
    EXPECT_EQ(browser->GetCount(), 1);
    EXPECT_EQ(browser->windowTitle(), "1 users of \"" + QString::fromUtf8(c.typed).toUpper() + "\"");
    browser->close();
    // Nothing found: the message shows the phrase's letters, not their bytes.
    OpenSearchDialog(skElements);
    dialog->FindText()->setText(QString::fromUtf8(c.absent));
    dialog->findChild<QPushButton*>("FindNextBtn")->click();
    const QString shown = MessageText(boxes.LastText());
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.absent).toUpper()) || shown.contains(QString::fromUtf8(c.absent)))
        << shown.toStdString();
    dialog->close();
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A collection named in three scripts whose members are named in Polish, one of them an
// HTML document: the registry windows (texts, pictures, binary files), Search and
// replace and File > Properties show every name as typed, never as bytes of another code
// page, and the HTML member as its text.
TEST_F(TextBeyondAsciiTest, RegistryWindowsAndPropertiesShowNamesBeyondAsciiAsTyped) {
  test::TWholeProgram program;
  Settings().level = 3;
  SetAccessMode(amFull);
  const std::string name = "Fran\u00e7ais \u2013 le\u00e7ons \u65e5\u672c";
  const std::string sound = "d\u017awi\u0119k WAV";
  const std::string who = "Kto to jest? (zdj\u0119cie)";
  std::string path = home.File(name + "/" + name + ".Kno");
  {
    TDatabase made;
    made.SetSilentCreate(true);
    std::filesystem::create_directories(home.File(name));
    made.OpenCollection(path, false);
    ASSERT_TRUE(made.CollectionOpen());
    made.CloseCollection();
  }
  ASSERT_TRUE(program.main.Shell().SwitchCollection(path, false));
  TDatabase& db = program.main.Shell().Database();
  TRegistry& texts = *db.GetRegistry(rkText);
  for (const std::string& text : {sound, who, std::string("<html><head></head><body>\u0141\u00f3d\u017a <b>miasto</b></body></html>")})
    ASSERT_GT(texts.AddText(Utf8ToWide(text)), 0);
  {
    TQuietRegistries quiet;
    const std::string picture = home.File(who + ".png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(picture)));
    ASSERT_GT(ImportRegistryFile(db, *db.GetRegistry(rkImage), picture, who, false, true, 0), 0) << boxes.LastText();
    const std::string binary = home.File(sound + ".bin");
    std::ofstream(binary, std::ios::binary) << std::string("\x01\x02\x03 binary", 10);
    ASSERT_GT(ImportRegistryFile(db, *db.GetRegistry(rkBinary), binary, sound, false, true, 0), 0) << boxes.LastText();
  }

  auto check = [&](QWidget* window, const std::string& expected) {
    ASSERT_NE(window, nullptr);
    SCOPED_TRACE(test::Describe(window));
    bool found = expected.empty();
    for (const auto& [control, text] : test::ShownTexts(window)) {
      EXPECT_FALSE(test::LooksGarbled(text)) << control << ": " << text.toStdString();
      if (text.contains(QString::fromStdString(expected))) found = true;
    }
    EXPECT_TRUE(found) << expected << " is not shown";
  };
  struct {
    TMenuCommand command;
    TRegistryKind kind;
    std::string shown;  // a name the window shows
  } const windows[] = {
      {TMenuCommand::RegTexts, rkText, sound},
      {TMenuCommand::RegImages, rkImage, who},
      {TMenuCommand::RegBinary, rkBinary, sound},
      {TMenuCommand::SearchAndReplace, rkText, who},
  };
  for (const auto& w : windows) {
    program.main.Commands().Run(w.command);
    QApplication::processEvents();
    TRegistryForm* window = RegistryWindow(w.kind);
    ASSERT_NE(window, nullptr);
    // Each member in turn, the HTML one among them.
    for (int row = 0; row < window->MemberList()->model()->rowCount(); ++row) {
      window->MemberList()->setCurrentIndex(window->MemberList()->model()->index(row, 0));
      QApplication::processEvents();
      check(window, "");
    }
    check(window, w.shown);
    if (QWidget* replace = window->findChild<QWidget*>("ReplaceDialog1"); replace && replace->isVisible())
      check(replace, "");
    window->close();
    QApplication::processEvents();
  }
  // The HTML member's text, not its code.
  TRegistryForm* list = OpenRegistryWindow(rkText);
  ASSERT_NE(list, nullptr);
  bool city = false;
  for (const auto& shown : test::ShownTexts(list)) city = city || shown.text.contains(QString::fromUtf8("\u0141\u00f3d\u017a miasto"));
  EXPECT_TRUE(city);
  list->close();

  // File > Properties: the collection's name and folder as typed, the texts' encoding as
  // it is.
  boxes.answers.assign(1, idNo);
  program.main.Commands().Run(TMenuCommand::Properties);
  ASSERT_FALSE(boxes.shown.empty());
  const QString properties = MessageText(boxes.shown.back().text);
  EXPECT_TRUE(properties.contains(QString::fromStdString("Collection name: " + name))) << properties.toStdString();
  EXPECT_FALSE(test::LooksGarbled(properties)) << properties.toStdString();
  EXPECT_FALSE(properties.contains("Windows-1252")) << properties.toStdString();
}

}  // namespace
}  // namespace qv
