// The options dialog on a real collection: every option set through its control reaches
// the collection's options file or the settings file on OK, and a new dialog after the
// collection was closed and opened again shows the same values.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/registry_kinds.h"
#include "registries/registry_records.h"
#include "shell/collection_password.h"
#include "shell/forms/options_dialog.h"
#include "shell/user_levels.h"
#include "foundation/help_topics.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class TRecordingOptionsWindows final : public TOptionsWindows {
 public:
  void SetLevel(std::uint8_t level) override {
    levels.push_back(level);
    StoreLevel(level);
  }
  void AccessModeChanged() override { ++accessChanges; }
  void HideNavigationChanged() override { ++navigationChanges; }
  void StatusBordersChanged() override { ++borderChanges; }
  std::vector<int> levels;
  int accessChanges = 0;
  int navigationChanges = 0;
  int borderChanges = 0;
};

struct OptionsDialogTest : ::testing::Test {
  OptionsDialogTest() : savedLevel(Settings().level), savedAccess(AccessMode()), savedDebug(DebuggingOption()) {
    Settings() = TProgramSettings{};
    CollectionOptions() = TCollectionOptions{};
    SetAccessMode(amFull);
    SkipPasswordOnce(false);
    Settings().level = 3;
    std::filesystem::create_directories(ProgramBinFolder());
    db.SetSilentCreate(true);
    path = home.File("study.Kno");
    db.OpenCollection(path, true);
  }
  ~OptionsDialogTest() override {
    if (db.CollectionOpen()) db.CloseCollection();
    Settings() = TProgramSettings{};
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
    SetDebuggingOption(savedDebug);
  }
  template <typename T>
  T* Find(TOptions& dialog, const char* name) {
    auto* widget = dialog.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  std::string CollectionKey(const std::string& section, const std::string& key) {
    return TIniFile(home.File("study/collection.ini")).ReadString(section, key, "<missing>");
  }
  std::string SettingsKey(const std::string& section, const std::string& key) {
    return TIniFile(SettingsFilePath()).ReadString(section, key, "<missing>");
  }

  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  bool savedDebug;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
  std::string path;
  TRecordingOptionsWindows windows;
};

// The check boxes, each flipped from its starting state, and where its value lands.
struct TBoxCase {
  const char* name;
  bool inSettings;
  const char* section;
  const char* key;
};
const TBoxCase kBoxes[] = {
    {"RandomizeDrillBtn", false, "Learning", "Randomize drill"},
    {"SkipDrillBtn", false, "Learning", "Skip drill"},
    {"HideNavigation", false, "Access", "Hide Navigation"},
    {"HideLevelBox", false, "Access", "Hide Level"},
    {"DebugBox", true, "System", "Debugging version"},
    {"CompileLexiconBox", false, "Access", "Compile Lexicon"},
    {"TranslateSoundsBox", false, "Language", "Translate sounds on mouse move"},
    {"RemoveFormattingBox", true, "Quelvaron", "Remove formatting"},
    {"StatusBordersBox", false, "Defaults", "Mark status borders"},
    {"EditTextsOnClick", false, "Access", "Edit On Click"},
    {"ActivateOnMouseMoveBox", false, "Access", "Activate on mouse move"},
    {"DefaultFontInHTML", false, "Defaults", "Use HTML font"},
};

TEST_F(OptionsDialogTest, EveryOptionReachesItsFileAndComesBack) {
  TOptionsValues chosen;
  std::vector<bool> flipped;
  {
    TOptions dialog(&db, windows);
    dialog.show();
    Find<QSlider>(dialog, "FI")->setValue(17);
    EXPECT_EQ(Find<QLabel>(dialog, "FILabel")->text(), "17 %");
    Find<QSlider>(dialog, "MidnightShiftBar")->setValue(4);
    Find<QRadioButton>(dialog, "smDefaultButton")->click();
    for (const TBoxCase& c : kBoxes) {
      QCheckBox* box = Find<QCheckBox>(dialog, c.name);
      flipped.push_back(!box->isChecked());
      box->click();
    }
    // The level and the access mode take effect at once.
    Find<QRadioButton>(dialog, "MiddleBtn")->click();
    EXPECT_EQ(windows.levels, std::vector<int>{2});
    Find<QRadioButton>(dialog, "LearnOnlyButton")->click();
    EXPECT_EQ(AccessMode(), amLearn);
    Find<QRadioButton>(dialog, "FullAccessButton")->click();
    EXPECT_EQ(AccessMode(), amFull);
    EXPECT_EQ(windows.accessChanges, 2);
    EXPECT_EQ(windows.navigationChanges, 1);
    EXPECT_EQ(windows.borderChanges, 1);
    Find<QLineEdit>(dialog, "SecondaryStorageEdit")->setText(QString::fromStdString(home.File("study")));
    Find<QComboBox>(dialog, "LocalizationCombo")->setCurrentText("English");
    Find<QSlider>(dialog, "ChildrenLimit")->setValue(250);
    Find<QComboBox>(dialog, "HelpSystem")->setCurrentIndex(1);
    Find<QComboBox>(dialog, "LeechChoices")->setCurrentIndex(0);
    Find<QCheckBox>(dialog, "TranslationOnMiddleClick")->click();
    // A new password: the old one (none) is not asked, the new one is typed again.
    boxes.inputs = {"secret"};
    QTest::keyClicks(Find<QLineEdit>(dialog, "PasswordEdit"), "secret");
    chosen = dialog.Values();
    Find<QPushButton>(dialog, "OKBtn")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // The collection's options file and the settings file hold the values now.
  EXPECT_EQ(CollectionKey("Learning", "Sound Mode"), "1");
  EXPECT_EQ(CollectionKey("Append", "Children Limit"), "250");
  EXPECT_EQ(CollectionKey("Learning", "Leech mode"), "0");
  EXPECT_EQ(CollectionKey("Language", "Translation on middle click"), "1");
  EXPECT_EQ(CollectionKey("Access", "Mode"), "2");
  EXPECT_EQ(SettingsKey("Learning", "Midnight shift"), "4");
  EXPECT_EQ(SettingsKey("Help", "Mode"), "1");
  EXPECT_EQ(SettingsKey("Language", "Localization"), "English");
  for (std::size_t i = 0; i < std::size(kBoxes); ++i) {
    const TBoxCase& c = kBoxes[i];
    const std::string stored = c.inSettings ? SettingsKey(c.section, c.key) : CollectionKey(c.section, c.key);
    EXPECT_EQ(stored, flipped[i] ? "1" : "0") << c.name;
  }
  EXPECT_EQ(db.Header().DefaultForgettingIndex, 17);
  EXPECT_EQ(CollectionPassword(db), "secret");

  // Closed and opened again (the header is written at close), a new dialog shows it all.
  db.CloseCollection();
  CollectionOptions() = TCollectionOptions{};
  SkipPasswordOnce(true);
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  TOptions again(&db, windows);
  TOptionsValues shown = again.Values();
  EXPECT_EQ(shown.forgettingIndex, 17);
  EXPECT_EQ(shown.password, "secret");
  // The secondary storage in the collection folder is shown empty.
  chosen.secondaryStorage.clear();
  EXPECT_EQ(shown, chosen);
}

// The day's work is done (nothing outstanding, the final drill empty): the status bar
// still shows the day's total, which OK in the options dialog keeps, in memory and in the
// options file. The close alone lets it go, as nothing is left outstanding.
TEST_F(OptionsDialogTest, OkKeepsTheDaysMaximumOutstandingCount) {
  ASSERT_EQ(db.GetOutstandingCount(false), 0);
  CollectionOptions().maxOutstanding = 25;
  {
    TOptions dialog(&db, windows);
    dialog.show();
    Find<QSlider>(dialog, "ChildrenLimit")->setValue(120);
    Find<QPushButton>(dialog, "OKBtn")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(CollectionKey("Append", "Children Limit"), "120");
  EXPECT_EQ(CollectionOptions().maxOutstanding, 25);
  EXPECT_EQ(CollectionKey("Stats", "Max outstanding"), "25");
  db.CloseCollection();
  EXPECT_EQ(CollectionKey("Stats", "Max outstanding"), "0");
}

TEST_F(OptionsDialogTest, CancelKeepsWhatOkWouldTakeOverButNotWhatActedAtOnce) {
  {
    TOptions dialog(&db, windows);
    const bool formatting = Settings().removeFormatting;
    Find<QSlider>(dialog, "FI")->setValue(5);
    Find<QCheckBox>(dialog, "RemoveFormattingBox")->click();
    EXPECT_NE(Settings().removeFormatting, formatting);
    // Clicked twice, the setting is as it was.
    Find<QCheckBox>(dialog, "RemoveFormattingBox")->click();
    EXPECT_EQ(Settings().removeFormatting, formatting);
    dialog.reject();
  }
  EXPECT_EQ(db.Header().DefaultForgettingIndex, 10);
}

TEST_F(OptionsDialogTest, AMistypedPasswordVerificationKeepsTheDialogOpenAndSavesNothing) {
  TOptions dialog(&db, windows);
  dialog.show();
  Find<QSlider>(dialog, "ChildrenLimit")->setValue(77);
  boxes.inputs = {"other", "\x1b"};
  QTest::keyClicks(Find<QLineEdit>(dialog, "PasswordEdit"), "secret");
  Find<QPushButton>(dialog, "OKBtn")->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(CollectionPassword(db), "");
  EXPECT_NE(CollectionOptions().childrenLimit, 77);
}

// Names of registry members and paths beyond the code page reach their places and come
// back as typed; a password (kept in the code page) with letters the code page lacks is
// refused with a message that names them, and nothing is stored.
TEST_F(OptionsDialogTest, NamesAndPathsBeyondTheCodePageComeBackAndAPasswordSaysWhatItCannotKeep) {
  const QString sound = QString::fromUtf8("D\u017awi\u0119k \u65e5\u672c");
  const QString picture = QString::fromUtf8("\u0141\u00f3d\u017a \u03a3\u03bf\u03c6\u03af\u03b1");
  const std::int32_t soundMember = db.GetRegistry(rkSound)->AddText(sound.toStdU16String());
  const std::int32_t pictureMember = db.GetRegistry(rkImage)->AddText(picture.toStdU16String());
  const std::string folder = home.File("\u041c\u043e\u0441\u043a\u0432\u0430");
  std::filesystem::create_directories(folder + "/elements");
  {
    TOptions dialog(&db, windows);
    dialog.show();
    Find<QRadioButton>(dialog, "smCustomButton")->click();
    Find<QLineEdit>(dialog, "SuccessSoundEdit")->setText(sound);
    Find<QLineEdit>(dialog, "BackgroundEdit")->setText(picture);
    Find<QLineEdit>(dialog, "SecondaryStorageEdit")->setText(QString::fromStdString(folder));
    QTest::keyClicks(Find<QLineEdit>(dialog, "PasswordEdit"), "has");
    Find<QLineEdit>(dialog, "PasswordEdit")->insert(QString::fromUtf8("\u0142o"));  // typed beyond the key table
    Find<QPushButton>(dialog, "OKBtn")->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
    EXPECT_NE(boxes.LastText().find("\u0142"), std::string::npos) << boxes.LastText();
    EXPECT_EQ(CollectionPassword(db), "");
    Find<QLineEdit>(dialog, "PasswordEdit")->clear();
    Find<QPushButton>(dialog, "OKBtn")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(CollectionOptions().successSound, soundMember);
  EXPECT_EQ(CollectionOptions().background, pictureMember);
  TOptions again(&db, windows);
  EXPECT_EQ(Find<QLineEdit>(again, "SuccessSoundEdit")->text(), sound);
  EXPECT_EQ(Find<QLineEdit>(again, "BackgroundEdit")->text(), picture);
  EXPECT_EQ(again.Values().secondaryStorage, folder);
}

TEST_F(OptionsDialogTest, ExclusiveSwitchesOfTheMouseAndLeechPages) {
  TOptions dialog(&db, windows);
  auto* move = Find<QCheckBox>(dialog, "TranslationOnMouseMove");
  auto* middle = Find<QCheckBox>(dialog, "TranslationOnMiddleClick");
  auto* phoneticMove = Find<QCheckBox>(dialog, "TranscriptionOnMouseMove");
  move->setChecked(true);
  phoneticMove->setChecked(true);
  EXPECT_FALSE(move->isChecked());
  middle->setChecked(true);
  EXPECT_FALSE(Find<QCheckBox>(dialog, "TranscriptionOnMiddleClick")->isChecked());
  EXPECT_TRUE(phoneticMove->isChecked());

  auto* leeches = Find<QComboBox>(dialog, "LeechChoices");
  auto* semi = Find<QCheckBox>(dialog, "UseSemiLeechesBox");
  semi->setChecked(true);
  leeches->setCurrentIndex(3);  // Auto-postpone
  EXPECT_FALSE(semi->isChecked());
  semi->setChecked(true);
  EXPECT_EQ(leeches->currentIndex(), 1);  // Wizard
}

TEST_F(OptionsDialogTest, HelpOpensTheOptionsPageAndKeepsTheDialog) {
  std::filesystem::create_directories(HtmlHelpFolder());
  test::WriteBytes(HtmlHelpFolder() + "index.htm", "<html></html>");
  test::TRecordingDesktop desktop;
  TOptions dialog(&db, windows);
  dialog.show();
  auto* help = Find<QPushButton>(dialog, "Help");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), "Help");
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_EQ(desktop.addresses, std::vector<std::string>{"file://" + HtmlHelpFolder() + "options.htm"});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
}

TEST_F(OptionsDialogTest, TheDialogShowsItsWholeTabRowAndEveryRow) {
  TOptions dialog(&db, windows);
  dialog.show();
  auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  // Every tab and every control of the first page lies inside the window.
  EXPECT_GE(pages->tabBar()->width(), pages->tabBar()->sizeHint().width());
  EXPECT_GE(dialog.width(), dialog.minimumSizeHint().width());
  EXPECT_GE(dialog.height(), dialog.minimumSizeHint().height());
  for (QWidget* control : pages->currentWidget()->findChildren<QWidget*>()) {
    if (!control->isVisible()) continue;
    const QRect inWindow(control->mapTo(&dialog, QPoint(0, 0)), control->size());
    EXPECT_TRUE(dialog.rect().contains(inWindow)) << control->objectName().toStdString();
  }
}

// What Options starts acts at once: a phonetic dictionary of the user's own, chosen under
// the name as typed, opens with the collection's pair; ticking the lexicon switch feeds
// the next text into the lexicon without a reopen.
TEST_F(OptionsDialogTest, ANewDictionaryAndTheLexiconSwitchActAtOnce) {
  const bool feeding = RegistrySwitches().FeedLexicon;
  {
    TOptions dialog(&db, windows);
    dialog.show();
    boxes.inputs = {"English"};
    Find<QPushButton>(dialog, "NewPhoneticDictionary")->click();
    EXPECT_EQ(Find<QComboBox>(dialog, "PhoneticCombo")->currentText(), QString("English"));
    Find<QCheckBox>(dialog, "CompileLexiconBox")->setChecked(true);
    Find<QPushButton>(dialog, "OKBtn")->click();
  }
  EXPECT_EQ(CollectionOptions().phoneticTranscription, "English");
  EXPECT_EQ(CollectionKey("Language", "Phonetic Transcription"), "English");
  ASSERT_NE(db.PhoneticPair(), nullptr);
  EXPECT_NE(db.GetRegistry(rkPhoneticSource), nullptr);
  EXPECT_TRUE(std::filesystem::exists(ProgramFolder() + "/phonetic/English1.reg"));
  // The lexicon fills from the next text on.
  TRegistry* lexicon = db.GetRegistry(rkLexicon);
  db.GetRegistry(rkText)->AddText(u"quick brown fox");
  std::int32_t found = 0;
  EXPECT_TRUE(lexicon->FindMember("brown", found));
  EXPECT_GT(found, 0);
  // The empty dictionary is still there after the collection was closed and opened.
  db.CloseCollection();
  CollectionOptions() = TCollectionOptions{};
  SkipPasswordOnce(true);
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_NE(db.PhoneticPair(), nullptr);
  RegistrySwitches().FeedLexicon = feeding;
}

// A collection that names a dictionary whose files are missing opens without a pair; the
// dictionary made under that name opens with the collection at once, whether the options
// are then taken (the name unchanged) or cancelled.
TEST_F(OptionsDialogTest, ADictionaryTheCollectionNamesOpensAsSoonAsItIsMade) {
  for (const char* button : {"OKBtn", "CancelBtn"}) {
    SCOPED_TRACE(button);
    CollectionOptions().phoneticTranscription = "NONE";
    db.CreatePhoneticRegistries();
    std::filesystem::remove_all(ProgramFolder() + "/phonetic");
    CollectionOptions().phoneticTranscription = "Vulcan";
    db.CreatePhoneticRegistries();
    ASSERT_EQ(db.PhoneticPair(), nullptr);
    TOptions dialog(&db, windows);
    dialog.show();
    boxes.inputs = {"Vulcan"};
    Find<QPushButton>(dialog, "NewPhoneticDictionary")->click();
    EXPECT_NE(db.PhoneticPair(), nullptr);
    Find<QPushButton>(dialog, button)->click();
    ASSERT_NE(db.PhoneticPair(), nullptr);
    EXPECT_NE(db.GetRegistry(rkPhoneticSource), nullptr);
    db.PhoneticPair()->AddPair("live", "lIv");
    EXPECT_EQ(db.PhoneticPair()->GetTranscription("live"), "lIv");
  }
}

TEST(OptionsValuesTest, RangesAreKept) {
  const std::pair<int, int> fi[] = {{0, 3}, {3, 3}, {12, 12}, {20, 20}, {99, 20}};
  for (const auto& [in, out] : fi) EXPECT_EQ(ClampForgettingIndex(in), out) << in;
  const std::pair<int, int> children[] = {{1, 5}, {5, 5}, {500, 500}, {900, 500}};
  for (const auto& [in, out] : children) EXPECT_EQ(ClampChildrenLimit(in), out) << in;
}

}  // namespace
}  // namespace qv
