// Pictures, sounds and videos in an element on the screen, with the real Qt players: an
// element with a picture, a sound and a video is shown and its sound and video play (the
// playing state read from the player); damaged media get one clear message; the grade
// feedback plays its sound without complaint.
#include <QClipboard>
#include <QMediaPlayer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QSlider>
#include <QVideoFrame>
#include <QVideoSink>
#include <QToolButton>
#include <QtTest/QtTest>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "foundation/file_ops.h"
#include "element_window/component_commands.h"
#include "element_window/forms/media_menu.h"
#include "element_window/element_background.h"
#include "element_window/element_players.h"
#include "element_window/element_scripts.h"
#include "element_window/forms/media_components_fixture.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/extract_dialog.h"
#include "element_window/forms/player_panel_qt.h"
#include "element_window/player_panels.h"
#include "element_window/script_interpreter.h"
#include "element_window/text_commands.h"
#include "element_window/forms/media_player_qt.h"
#include "element_window/forms/picture_view.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/video_picture.h"
#include "registries/member_files.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "support/tone_wav.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST_F(MediaComponents, AnElementShowsItsPictureAndPlaysItsSoundAndVideo) {
  const std::int32_t picture = ImportFile(rkImage, PicturePng());
  const std::int32_t sound = Import(rkSound, "tone.wav", ToneWav());
  const std::int32_t video = ImportFile(rkVideo, VideoFixture());
  ASSERT_GT(picture, 0) << boxes.LastText();
  ASSERT_GT(sound, 0);
  ASSERT_GT(video, 0);
  const std::int32_t n = AddMediaElement({{ctImage, picture}, {ctSound, sound}, {ctVideo, video}});
  Core().GoToElement(n);
  Settle();

  auto* view = dynamic_cast<TPictureView*>(form->ComponentWidget(1));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->NaturalSize(), QSize(160, 120));
  EXPECT_EQ(view->Picture().pixelColor(5, 5), QColor(20, 120, 200));

  TElementPlayers& players = Core().Players();
  // Displaying the element opened both players on their files.
  ASSERT_TRUE(players.HasOpenPlayer(2));
  ASSERT_TRUE(players.HasOpenPlayer(3));
  EXPECT_EQ(fs::path(players.GetPlayer(2)->FileName()).extension(), ".wav");

  Core().PlayComponent(2, true);
  ASSERT_TRUE(WaitForState(players.GetPlayer(2), QMediaPlayer::PlayingState));
  EXPECT_TRUE(players.IsBusy(2));
  // Playing the video stops the sound.
  Core().PlayComponent(3, true);
  ASSERT_TRUE(WaitForState(players.GetPlayer(3), QMediaPlayer::PlayingState));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !players.IsBusy(2); }, 5000));
  // The video plays to its end (one second) and stops there.
  EXPECT_TRUE(WaitForState(players.GetPlayer(3), QMediaPlayer::StoppedState));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// A video's picture is painted by the element window's own widgets: its frames show, and no
// part of the window becomes a native window of its own (which the HTML views beside it
// and a display without OpenGL cannot live with).
TEST_F(MediaComponents, AVideoShowsItsFramesWithoutMakingNativeWindows) {
  const std::int32_t picture = ImportFile(rkImage, PicturePng());
  const std::int32_t video = ImportFile(rkVideo, VideoFixture());
  const std::int32_t n = AddMediaElement({{ctImage, picture}, {ctVideo, video}});
  Core().GoToElement(n);
  Settle();
  Core().PlayComponent(2, true);
  for (QWidget* widget : form->findChildren<QWidget*>())
    EXPECT_FALSE(widget->testAttribute(Qt::WA_NativeWindow) && !widget->isWindow())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
  auto* screen = form->ComponentWidget(2)->findChild<TVideoPicture*>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->Frame().isNull(); }, 5000));
  // The frame fills the picture's middle, kept in its proportions, as the clip shows it
  // (compared by the mean colour: the scaling blurs the edges of the clip's colour bars).
  const QImage frame = screen->Frame();
  const QImage shown = screen->grab().toImage();
  QRect target(QPoint(0, 0), frame.size().scaled(shown.size(), Qt::KeepAspectRatio));
  target.moveCenter(shown.rect().center());
  ASSERT_GE(target.width(), 100) << "the picture is " << shown.width() << " by " << shown.height();
  const auto mean = [](const QImage& image, const QRect& area) {
    double sum[3] = {0, 0, 0};
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        sum[0] += c.red();
        sum[1] += c.green();
        sum[2] += c.blue();
      }
    const double count = double(area.width()) * area.height();
    return std::array<double, 3>{sum[0] / count, sum[1] / count, sum[2] / count};
  };
  const auto want = mean(frame, frame.rect()), got = mean(shown, target);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 8) << "channel " << i;
  EXPECT_GT(want[0] + want[1] + want[2], 100) << "the clip is not black";
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// A video that does not play shows the frame at its position: once opened, after each
// Step, Back, Next and Previous, and after the slider's Stop, which leaves it at the start
// of its extract (stopped while it plays, or after its play has ended).
TEST_F(MediaComponents, AVideoThatDoesNotPlayShowsTheFrameAtItsPosition) {
  const std::int32_t video = ImportFile(rkVideo, NumberedVideo());
  const std::int32_t n = AddMediaElement({{ctVideo, video}});
  Core().GoToElement(n);
  Settle();
  QWidget* component = form->ComponentWidget(1);
  auto* picture = component->findChild<TVideoPicture*>();
  ASSERT_NE(picture, nullptr);
  TMediaPlayer* player = Core().Players().GetPlayer(1);
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(Shows(picture, [] { return 0; })) << ShownFrame(picture);
  // Step and Back move by a tenth of the clip (one of its frames).
  SetPlayerPanel(Core(), 1, kPanelButtons);
  const std::pair<const char*, int> steps[] = {{"Step", 1}, {"Step", 2}, {"Back", 1}, {"Next", 9}, {"Previous", 0}};
  for (const auto& [name, frame] : steps) {
    SCOPED_TRACE(name);
    QToolButton* button = component->findChild<QToolButton*>(name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 2000));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(Shows(picture, [frame = frame] { return frame; })) << ShownFrame(picture) << " at " << player->Position();
  }
  Core().Players().SetExtraction(1, 1200, 1800);
  SetPlayerPanel(Core(), 1, kPanelSlider);
  for (const bool toTheEnd : {false, true}) {
    SCOPED_TRACE(toTheEnd);
    PlayerPanelCommand(Core(), 1, TPanelCommand::SliderPlay);
    ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
    if (toTheEnd) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying(); }, 3000));
      // Stopped again (as another play stops every other player) it stays at its extract's end.
      const std::int64_t end = player->Position();
      Core().Players().StopOtherPlayers(0);
      EXPECT_EQ(player->Position(), end);
      EXPECT_TRUE(Shows(picture, [&] { return static_cast<int>(player->Position() / 200); })) << ShownFrame(picture);
    }
    PlayerPanelCommand(Core(), 1, TPanelCommand::SliderStop);
    EXPECT_TRUE(Shows(picture, [] { return 6; })) << ShownFrame(picture);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Position(), 1200);
  }
  // A video that stands stopped keeps its frame when it is stopped again.
  Core().Players().StopOtherPlayers(0);
  EXPECT_TRUE(Shows(picture, [] { return 6; })) << ShownFrame(picture);
  EXPECT_EQ(player->Position(), 1200);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// A video is its picture over its panel, with no row of its own between them, in every
// panel mode; on a narrow component the Buttons panel's buttons share its width rather than
// lie over each other.
TEST_F(MediaComponents, AVideoIsItsPictureOverItsPanel) {
  const std::int32_t video = ImportFile(rkVideo, NumberedVideo());
  const std::int32_t n = AddMediaElement({{ctVideo, video}}, 85);
  Core().GoToElement(n);
  Settle();
  auto* picture = form->ComponentWidget(1)->findChild<TVideoPicture*>();
  ASSERT_NE(picture, nullptr);
  QWidget* box = picture->parentWidget();
  QWidget* panels = box->findChild<QWidget*>("PlayerPanels");
  ASSERT_NE(panels, nullptr);
  for (const std::uint8_t panel : {kPanelNone, kPanelButtons, kPanelSlider}) {
    SCOPED_TRACE(int(panel));
    SetPlayerPanel(Core(), 1, panel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->height() + panels->height() == box->height(); }, 2000))
        << picture->height() << " + " << panels->height() << " in " << box->height();
  }
  SetPlayerPanel(Core(), 1, kPanelButtons);
  QWidget* buttonsPanel = box->findChild<QWidget*>("ButtonsPanel");
  std::vector<QRect> shown;
  for (QToolButton* button : buttonsPanel->findChildren<QToolButton*>())
    if (button->isVisible()) shown.push_back(button->geometry());
  ASSERT_EQ(shown.size(), 6u);
  std::sort(shown.begin(), shown.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) EXPECT_LT(shown[i].right(), shown[i + 1].left()) << i;
  EXPECT_LE(shown.back().right(), buttonsPanel->width() - 1);
}

// The extract dialog's picture shows the frame at the dialog's position: after the test
// play of the section that showing the dialog starts, and after each Back and Step.
TEST_F(MediaComponents, TheExtractDialogShowsTheFrameAtItsPosition) {
  TExtracter dialog(NumberedVideo(), true, 1200, 1600);
  dialog.show();
  auto* picture = dialog.findChild<TVideoPicture*>();
  ASSERT_NE(picture, nullptr);
  TMediaPlayer* player = dialog.Player();
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying(); }, 3000));
  const auto atPosition = [&] { return static_cast<int>(player->Position() / 200); };
  EXPECT_TRUE(Shows(picture, atPosition)) << ShownFrame(picture) << " at " << player->Position();
  for (const char* name : {"Back", "Back", "Back", "Step"}) {
    SCOPED_TRACE(name);
    const std::int64_t before = player->Position();
    QTest::mouseClick(dialog.findChild<QToolButton*>(name), Qt::LeftButton);
    EXPECT_NE(player->Position(), before);
    EXPECT_TRUE(Shows(picture, atPosition)) << ShownFrame(picture) << " at " << player->Position();
  }
  dialog.reject();
}

// The extract dialog takes the main window's font, not that of the window in front.
TEST_F(MediaComponents, TheExtractDialogTakesTheMainWindowsFont) {
  QMainWindow main;
  QFont big = main.font();
  big.setPointSize(big.pointSize() + 7);
  main.setFont(big);
  ASSERT_EQ(MainWindowQFont().pointSize(), big.pointSize());
  QFont small = form->font();
  small.setPointSize(5);
  form->setFont(small);
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  TExtracter dialog(VideoFixture(), true, 0, 0);
  EXPECT_EQ(dialog.font().pointSize(), big.pointSize());
}

TEST_F(MediaComponents, AnExtractEndBeyondTheFileIsCutToItsLength) {
  const std::int32_t sound = Import(rkSound, "tone.wav", ToneWav());
  const std::int32_t n = AddMediaElement({{ctSound, sound}});
  Core().GoToElement(n);
  Settle();
  TElementPlayers& players = Core().Players();
  // An end beyond the file is cut to the file's length once that is known.
  players.SetExtraction(1, 200, 60000);
  Core().PlayComponent(1, true);
  ASSERT_TRUE(WaitForState(players.GetPlayer(1), QMediaPlayer::PlayingState));
  QMediaPlayer* qt = QtPlayer(players.GetPlayer(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return qt->duration() > 0; }, 3000));
  players.SetPlayerExtraction(1);
  std::int32_t start = 0, end = 0;
  players.GetExtraction(1, start, end);
  EXPECT_EQ(start, 200);
  EXPECT_EQ(end, qt->duration());
  players.StopPlayer(1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !players.IsBusy(1); }, 5000));
}

TEST_F(MediaComponents, TheBackgroundPictureIsPaintedInItsArrangement) {
  const std::int32_t picture = ImportFile(rkImage, PicturePng());  // 160 x 120, sky blue
  const std::int32_t n = AddMediaElement({});
  Core().GoToElement(n);
  Settle();
  SetBackgroundImage(Core(), 0, picture);
  SetBackgroundStyle(Core(), kBackgroundTopLeft);
  QImage shot = form->PaintBox()->grab().toImage();
  const QColor sky(20, 120, 200);
  EXPECT_EQ(shot.pixelColor(80, 60), sky);
  EXPECT_NE(shot.pixelColor(shot.width() - 5, shot.height() - 5), sky);
  SetBackgroundStyle(Core(), kBackgroundStretch);
  shot = form->PaintBox()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() - 5, shot.height() - 5), sky);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// "Link from registry" opens the image registry on the background the element shows, and
// the member accepted there becomes the element's background.
TEST_F(MediaComponents, LinkFromRegistryStartsOnTheCurrentBackground) {
  const std::string png = ReadBytes(PicturePng());
  const std::int32_t picture = Import(rkImage, "cloud.png", png);
  const std::int32_t other = Import(rkImage, "sea.png", png);
  ASSERT_GT(picture, 0);
  ASSERT_GT(other, 0);
  ASSERT_NE(other, picture);
  const std::int32_t n = AddMediaElement({});
  Core().GoToElement(n);
  Settle();
  SetBackgroundImage(Core(), 0, picture);
  auto& request = TextCommandWindows().requestLinkedMember;
  const auto previous = request;
  std::uint8_t kind = 0;
  std::int32_t initial = -1;
  std::function<void(std::int32_t)> accept;
  request = [&](std::uint8_t k, std::int32_t m, std::function<void(std::int32_t)> accepted) {
    kind = k, initial = m, accept = std::move(accepted);
  };
  LinkBackgroundImage(Core());
  request = previous;
  EXPECT_EQ(kind, rkImage);
  EXPECT_EQ(initial, picture);
  ASSERT_TRUE(accept);
  accept(other);
  EXPECT_EQ(OwnBackground(Core()), other);
}

// A background picture that cannot be read is said once, with the reader's reason, however
// often the element is painted.
TEST_F(MediaComponents, ABackgroundPictureThatCannotBeReadIsReportedOnce) {
  const std::int32_t picture = ImportFile(rkImage, PicturePng());
  ASSERT_GT(picture, 0);
  // The stored picture is damaged afterwards.
  std::int32_t m = picture;
  std::string stored;
  ASSERT_EQ(GetMemberFile(db, *db.GetRegistry(rkImage), m, fmSearch, stored, false), mfsFound);
  WriteBytes(stored, "these are words, not a picture\r\n");
  const std::int32_t n = AddMediaElement({});
  Core().GoToElement(n);
  Settle();
  SetBackgroundImage(Core(), OwnBackground(Core()), picture);
  const auto paint = [&] {
    for (int i = 0; i < 3; ++i) {
      form->PaintBox()->grab();
      QCoreApplication::processEvents();
    }
  };
  paint();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 5000));
  paint();
  ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
  const std::string& text = boxes.shown[0].text;
  EXPECT_EQ(text.find("Cannot load background image"), 0u) << text;
  EXPECT_GT(text.size(), std::string("Cannot load background image").size() + 2) << text;
}

TEST_F(MediaComponents, DamagedMediaGetOneClearMessage) {
  const std::int32_t text = Import(rkSound, "song.mp3", "these are words, not a song\r\n");
  const std::int32_t n = AddMediaElement({{ctSound, text}});
  Core().GoToElement(n);
  Settle();
  TElementPlayers& players = Core().Players();
  Core().PlayComponent(1, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 5000));
  EXPECT_EQ(boxes.shown[0].text.find("Cannot open player device\r\n"), 0u) << boxes.shown[0].text;
  EXPECT_NE(boxes.shown[0].text.find(".mp3"), std::string::npos) << boxes.shown[0].text;
  EXPECT_FALSE(players.HasOpenPlayer(1));
  EXPECT_FALSE(players.IsBusy(1));
  QTest::qWait(300);
  EXPECT_EQ(boxes.shown.size(), 1u) << boxes.shown.back().text;
}

TEST_F(MediaComponents, GradeFeedbackPlaysTheSuccessAndFailureSounds) {
  const std::int32_t sound = Import(rkSound, "yes.wav", ToneWav());
  CollectionOptions().soundMode = 2;
  CollectionOptions().successSound = sound;
  CollectionOptions().failureSound = 0;  // none chosen: nothing plays, nothing is said
  const std::int32_t n = AddPlacedItem(u"Q", u"A");
  Core().GoToElement(n);
  Settle();
  for (int grade : {4, 1, 5}) {
    SCOPED_TRACE(grade);
    Core().GradeTypedAnswer(static_cast<std::uint8_t>(grade));
    Settle();
  }
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
  TMediaPlayer* player = Core().Players().ProgramPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->IsOpen());
  EXPECT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  CollectionOptions() = TCollectionOptions{};
}

// A sound plays to its end and says so once, also where no sound device takes it (the
// player's clock then stands still).
TEST_F(MediaComponents, ASoundPlaysToItsEndWithOrWithoutASoundDevice) {
  const std::string file = home.File("tone.wav");
  WriteBytes(file, ToneWav());
  TQtMediaPlayer player(false);
  int ended = 0;
  player.SetOnEnd([&] { ++ended; });
  ASSERT_TRUE(player.Open(file));
  player.Play(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended > 0; }, 15000)) << "a 1 s sound still plays";
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(ended, 1);
  // Played again, it ends again.
  player.Play(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended == 2; }, 15000));
}

TEST_F(MediaComponents, TheExtractDialogTestsResetsAndReadsItsSection) {
  const std::string file = home.File("tone.wav");
  WriteBytes(file, ToneWav());
  {
    // No stored section: showing the dialog plays nothing. (A video: its clock runs
    // without a sound device.)
    TExtracter dialog(VideoFixture(), true, 0, 0);
    dialog.show();
    QTest::qWait(300);
    EXPECT_FALSE(dialog.Player()->IsPlaying());
    QMediaPlayer* qt = QtPlayer(dialog.Player());
    ASSERT_TRUE(QTest::qWaitFor([&] { return qt->duration() > 0; }, 3000));
    // Reset shows the length in the end field; Test then plays the whole file.
    QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("End_")->text().toLongLong(), qt->duration());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Start")->text(), "0");
    EXPECT_LE(dialog.findChild<QScrollBar*>("ScrollBar1")->maximum(), 32000);
    dialog.findChild<QLineEdit*>("Start")->setText("200");
    dialog.findChild<QLineEdit*>("End_")->setText("500");
    QTest::mouseClick(dialog.findChild<QPushButton*>("TestButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitForState(dialog.Player(), QMediaPlayer::PlayingState));
    // The section ends the play at its end, long before the file's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Player()->IsPlaying(); }, 3000));
    EXPECT_LT(dialog.Player()->Position(), 900);
    EXPECT_EQ(std::pair(dialog.StartPosition(), dialog.EndPosition()), std::pair(200, 500));
    // A wrong number is reported; OK keeps what was read before the wrong character.
    dialog.findChild<QLineEdit*>("Start")->setText("12x4");
    QTest::mouseClick(dialog.findChild<QPushButton*>("OK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Wrong starting position"}));
    EXPECT_EQ(dialog.StartPosition(), 12);
  }
  boxes.shown.clear();
  // The command on a sound of an element: the section given with OK is stored.
  const std::int32_t sound = ImportFile(rkSound, file);
  const std::int32_t n = AddMediaElement({{ctSound, sound}});
  Core().GoToElement(n);
  Settle();
  ASSERT_TRUE(Core().Players().HasOpenPlayer(1));
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  QAction* extract = menu->findChild<QAction*>("MIExtract");
  ASSERT_NE(extract, nullptr);
  EXPECT_TRUE(extract->isEnabled());
  bool shown = false;
  QTimer::singleShot(200, [&] {
    auto* dialog = dynamic_cast<TExtracter*>(QApplication::activeModalWidget());
    if (!dialog) return;
    shown = true;
    dialog->findChild<QLineEdit*>("Start")->setText("100");
    dialog->findChild<QLineEdit*>("End_")->setText("700");
    QTest::mouseClick(dialog->findChild<QPushButton*>("OK"), Qt::LeftButton);
  });
  extract->trigger();
  EXPECT_TRUE(shown);
  std::int32_t start = 0, end = 0;
  Core().Players().GetExtraction(1, start, end);
  EXPECT_EQ(std::pair(start, end), std::pair(100, 700));
  EXPECT_TRUE(Core().Players().HasOpenPlayer(1));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// Opened over a window in a corner, the dialog still stands in the middle of the screen.
TEST_F(MediaComponents, TheExtractDialogOpensCentredOnTheScreen) {
  QWidget owner;
  owner.setGeometry(0, 0, 300, 200);
  owner.show();
  TExtracter dialog(VideoFixture(), true, 0, 0, &owner);
  dialog.show();
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((dialog.frameGeometry().center() - centre).manhattanLength(), 8);
  dialog.reject();
}

TEST_F(MediaComponents, ThePanelsUnderASoundPlayPauseAndStopIt) {
  const std::int32_t sound = Import(rkSound, "tone.wav", ToneWav());
  const std::int32_t n = AddMediaElement({{ctSound, sound}});
  Core().GoToElement(n);
  Settle();
  QWidget* component = form->ComponentWidget(1);
  ASSERT_NE(component, nullptr);
  auto panel = [&](const char* name) { return component->findChild<QWidget*>(name); };
  auto button = [&](const char* name) { return component->findChild<QToolButton*>(name); };
  // Each choice of the sound menu shows its panel alone.
  const std::pair<const char*, const char*> choices[] = {
      {"MISliderPanel", "SliderPanel"}, {"MIButtonsPanel", "ButtonsPanel"}, {"MIRecorderPanel", "RecorderPanel"}};
  for (const auto& [item, shownPanel] : choices) {
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
    QAction* action = menu->findChild<QAction*>(item);
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
    for (const char* name : {"SliderPanel", "ButtonsPanel", "RecorderPanel"})
      EXPECT_EQ(panel(name)->isVisible(), std::string(name) == shownPanel) << item << " " << name;
  }
  EXPECT_EQ(Core().ComponentData().GetPanel(1), kPanelRecorder);
  // The recorder on a component 180 wide shows all four buttons.
  EXPECT_TRUE(button("OPlay")->isVisible());
  EXPECT_TRUE(button("UCancel")->isVisible());
  // The user's recording plays beside the original and is deleted on request.
  const std::string recording = UserRecordingFile(Core());
  EXPECT_EQ(fs::path(recording).filename().string(), std::to_string(n) + ".wav");
  WriteBytes(recording, ToneWav());
  QTest::mouseClick(button("UPlay"), Qt::LeftButton);
  auto* panels = dynamic_cast<TPlayerPanels*>(panel("PlayerPanels"));
  ASSERT_NE(panels, nullptr);
  ASSERT_NE(panels->UserSound(), nullptr);
  EXPECT_TRUE(panels->UserSound()->IsOpen());
  QTest::mouseClick(button("UCancel"), Qt::LeftButton);
  EXPECT_FALSE(fs::exists(recording));

  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  menu->findChild<QAction*>("MISliderPanel")->trigger();
  Core().Players().SetExtraction(1, 300, 0);
  QTest::mouseClick(button("SliderPlay"), Qt::LeftButton);
  TMediaPlayer* player = Core().Players().GetPlayer(1);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  // A press on the panel is the panel's: it does not start the component again.
  EXPECT_FALSE(button("SliderPlay")->isEnabled());
  QTest::mouseClick(button("SliderPause"), Qt::LeftButton);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PausedState));
  QTest::mouseClick(button("SliderStop"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying(); }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->Position() == 300; }, 2000)) << player->Position();
  EXPECT_TRUE(button("SliderPlay")->isEnabled());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

TEST_F(MediaComponents, TheUsersRecordingStopsWhenAnOriginalSoundPlays) {
  const std::int32_t first = Import(rkSound, "first.wav", ToneWav(3));
  const std::int32_t second = Import(rkSound, "second.wav", ToneWav(3));
  const std::int32_t n = AddMediaElement({{ctSound, first}, {ctSound, second}});
  Core().GoToElement(n);
  Settle();
  SetPlayerPanel(Core(), 1, kPanelRecorder);
  SetPlayerPanel(Core(), 2, kPanelSlider);
  WriteBytes(UserRecordingFile(Core()), ToneWav(3));
  QWidget* recorder = form->ComponentWidget(1);
  QWidget* slider = form->ComponentWidget(2);
  ASSERT_NE(recorder, nullptr);
  ASSERT_NE(slider, nullptr);
  auto* panels = dynamic_cast<TPlayerPanels*>(recorder->findChild<QWidget*>("PlayerPanels"));
  ASSERT_NE(panels, nullptr);
  // What plays an original closes the recording, wherever the recording was started.
  const std::pair<QWidget*, const char*> originals[] = {{slider, "SliderPlay"}, {recorder, "OPlay"}};
  for (const auto& [component, name] : originals) {
    SCOPED_TRACE(name);
    QTest::mouseClick(recorder->findChild<QToolButton*>("UPlay"), Qt::LeftButton);
    ASSERT_NE(panels->UserSound(), nullptr);
    ASSERT_TRUE(panels->UserSound()->IsOpen());
    QTest::mouseClick(component->findChild<QToolButton*>(name), Qt::LeftButton);
    EXPECT_FALSE(panels->UserSound()->IsOpen());
    Core().Players().StopOtherPlayers(0);
  }
  QTest::mouseClick(recorder->findChild<QToolButton*>("UCancel"), Qt::LeftButton);
}

// The wave file that the recorder writes from the sound input's samples plays as the user's
// recording, as long as was recorded, in each sample format the input may give.
TEST_F(MediaComponents, TheRecordersWaveFilePlaysAsTheUsersRecording) {
  const std::int32_t sound = Import(rkSound, "tone.wav", ToneWav());
  const std::int32_t n = AddMediaElement({{ctSound, sound}});
  Core().GoToElement(n);
  Settle();
  SetPlayerPanel(Core(), 1, kPanelRecorder);
  QWidget* component = form->ComponentWidget(1);
  ASSERT_NE(component, nullptr);
  auto* panels = dynamic_cast<TPlayerPanels*>(component->findChild<QWidget*>("PlayerPanels"));
  ASSERT_NE(panels, nullptr);
  struct {
    std::uint32_t rate;
    std::uint16_t channels, bits;
    bool floats;
  } const formats[] = {{44100, 1, 16, false}, {48000, 2, 32, true}, {8000, 1, 8, false}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.rate);
    // Two seconds of a tone.
    const std::uint32_t frames = f.rate * 2;
    std::string pcm;
    for (std::uint32_t i = 0; i < frames; ++i) {
      const double v = 0.25 * std::sin(i * 2 * M_PI * 440 / f.rate);
      for (std::uint16_t c = 0; c < f.channels; ++c) {
        if (f.floats) {
          const float sample = static_cast<float>(v);
          pcm.append(reinterpret_cast<const char*>(&sample), sizeof sample);
        } else if (f.bits == 8) {
          pcm.push_back(static_cast<char>(128 + static_cast<int>(v * 127)));
        } else {
          const auto sample = static_cast<std::int16_t>(v * 32767);
          pcm.append(reinterpret_cast<const char*>(&sample), sizeof sample);
        }
      }
    }
    WriteBytes(UserRecordingFile(Core()), WaveFileBytes(pcm, f.rate, f.channels, f.bits, f.floats));
    QTest::mouseClick(component->findChild<QToolButton*>("UPlay"), Qt::LeftButton);
    ASSERT_NE(panels->UserSound(), nullptr);
    ASSERT_TRUE(panels->UserSound()->IsOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(panels->UserSound()->Length() - 2000) <= 50; }, 5000))
        << panels->UserSound()->Length();
  }
  QTest::mouseClick(component->findChild<QToolButton*>("UCancel"), Qt::LeftButton);
  EXPECT_FALSE(fs::exists(UserRecordingFile(Core())));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

TEST_F(MediaComponents, TheButtonsPanelsStopHoldsItsPlaceAndPreviousGoesBackToTheStart) {
  const std::int32_t sound = Import(rkSound, "tone.wav", ToneWav(3));
  const std::int32_t video = ImportFile(rkVideo, VideoFixture());
  const std::int32_t n = AddMediaElement({{ctSound, sound}, {ctVideo, video}});
  Core().GoToElement(n);
  Settle();
  // A sound's panel shows Play, Stop and Previous; a video's adds Next, Step and Back.
  struct TCase {
    int component;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  } const cases[] = {{1, {"Play", "Stop", "Previous"}, {"Pause", "Next", "Step", "Back"}},
                     {2, {"Play", "Stop", "Next", "Previous", "Step", "Back"}, {"Pause"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.component);
    SetPlayerPanel(Core(), c.component, kPanelButtons);
    QWidget* component = form->ComponentWidget(c.component);
    ASSERT_NE(component, nullptr);
    for (const char* name : c.shown) EXPECT_TRUE(component->findChild<QToolButton*>(name)->isVisible()) << name;
    for (const char* name : c.hidden) EXPECT_FALSE(component->findChild<QToolButton*>(name)->isVisible()) << name;
  }
  QWidget* component = form->ComponentWidget(1);
  auto button = [&](const char* name) { return component->findChild<QToolButton*>(name); };
  TMediaPlayer* player = Core().Players().GetPlayer(1);
  ASSERT_NE(player, nullptr);
  QTest::mouseClick(button("Play"), Qt::LeftButton);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->Position() >= 300; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return button("Stop")->isEnabled(); }, 2000));
  QTest::mouseClick(button("Stop"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying(); }, 2000));
  const std::int64_t held = player->Position();
  EXPECT_GE(held, 300);
  EXPECT_LT(held, 3000);
  // Play goes on from where Stop held it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return button("Play")->isEnabled(); }, 2000));
  QTest::mouseClick(button("Play"), Qt::LeftButton);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  EXPECT_GE(player->Position(), held);
  ASSERT_TRUE(QTest::qWaitFor([&] { return button("Stop")->isEnabled(); }, 2000));
  QTest::mouseClick(button("Stop"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying(); }, 2000));
  EXPECT_GE(player->Position(), held);
  // Previous goes back to the start.
  ASSERT_TRUE(QTest::qWaitFor([&] { return button("Previous")->isEnabled(); }, 2000));
  QTest::mouseClick(button("Previous"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->Position() == 0; }, 2000)) << player->Position();
  // ...to the start of the extract when the sound has one.
  Core().Players().SetExtraction(1, 400, 0);
  QTest::mouseClick(button("Previous"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->Position() == 400; }, 2000)) << player->Position();
}

// A sound stopped because another one plays keeps its place: a pause does not start it
// again, and a play without a rewind goes on from where it stopped.
TEST_F(MediaComponents, ASoundStoppedByAnothersPlayGoesOnFromWhereItStopped) {
  const std::int32_t first = Import(rkSound, "first.wav", ToneWav(3));
  const std::int32_t second = Import(rkSound, "second.wav", ToneWav(3));
  const std::int32_t n = AddMediaElement({{ctSound, first}, {ctSound, second}});
  Core().GoToElement(n);
  Settle();
  TElementPlayers& players = Core().Players();
  TMediaPlayer* player = players.GetPlayer(1);
  ASSERT_NE(player, nullptr);
  players.PlayComponent(1, false);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->Position() >= 400; }, 5000));
  players.PlayComponent(2, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying(); }, 2000));
  const std::int64_t held = player->Position();
  EXPECT_GE(held, 400);
  EXPECT_LT(held, 3000);
  players.PausePlayer(1);
  EXPECT_FALSE(player->IsPlaying());
  players.PlayComponent(1, false);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  EXPECT_GE(player->Position(), held);
  // Played again while it plays, it goes on where it is.
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->Position() >= held + 300; }, 5000));
  const std::int64_t before = player->Position();
  players.PlayComponent(1, false);
  EXPECT_GE(player->Position(), before);
  EXPECT_TRUE(player->IsPlaying());
  players.StopOtherPlayers(0);
}

TEST_F(MediaComponents, TheButtonsPanelSaysWhenTheSoundsFileIsMissing) {
  const std::int32_t kept = Import(rkSound, "kept.wav", ToneWav());
  const std::int32_t lost = Import(rkSound, "lost.wav", ToneWav());
  const std::int32_t n = AddMediaElement({{ctSound, kept}, {ctSound, lost}, {ctSound, 0}});
  std::string lostFile;
  std::int32_t member = lost;
  ASSERT_EQ(GetMemberFile(db, *db.GetRegistry(rkSound), member, fmSearch, lostFile, false), mfsFound);
  ASSERT_TRUE(fs::remove(lostFile));
  struct TCase {
    const char* what;
    bool blocked;
    bool notFound[3];  // components 1 (file there), 2 (file gone), 3 (no member)
  } const cases[] = {{"players free", false, {false, true, true}}, {"players blocked", true, {false, true, true}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    CollectionOptions().blockPlayers = c.blocked;
    Core().GoToElement(n);
    Settle();
    for (int k = 1; k <= 3; ++k) {
      SCOPED_TRACE(k);
      SetPlayerPanel(Core(), k, kPanelButtons);
      QWidget* component = form->ComponentWidget(k);
      ASSERT_NE(component, nullptr);
      auto* label = component->findChild<QLabel*>("FileNotFound");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->isVisible(), c.notFound[k - 1]);
      EXPECT_EQ(label->text(), QStringLiteral("File not found"));
      EXPECT_EQ(component->findChild<QToolButton*>("Play")->isEnabled(), !c.blocked && !c.notFound[k - 1]);
      // Other panels do not say it.
      SetPlayerPanel(Core(), k, kPanelSlider);
      EXPECT_FALSE(label->isVisible());
    }
    Core().GoToElement(1);
  }
  CollectionOptions().blockPlayers = false;
}

TEST_F(MediaComponents, TheSliderSpansTheSoundWhateverStartsItsPlay) {
  const std::int32_t sound = Import(rkSound, "tone.wav", ToneWav(3));
  const std::int32_t n = AddMediaElement({{ctSound, sound}});
  struct TCase {
    const char* what;
    std::function<void()> start;
  } const cases[] = {
      {"Play at the state shown", [&] { SetPlayAt(Core(), 1, 0xFF); }},
      {"autoplay", [&] { Core().Players().Autoplay(true); }},
  };
  // The slider is the component's stored panel: it is there before the sound is opened.
  Core().GoToElement(n);
  Settle();
  SetPlayerPanel(Core(), 1, kPanelSlider);
  SetPlayAt(Core(), 1, 0);
  Core().GoToElement(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Core().GoToElement(n);
    Settle();
    QWidget* component = form->ComponentWidget(1);
    ASSERT_NE(component, nullptr);
    auto* trackBar = component->findChild<QSlider*>("TrackBar");
    ASSERT_NE(trackBar, nullptr);
    TMediaPlayer* player = Core().Players().GetPlayer(1);
    ASSERT_NE(player, nullptr);
    c.start();
    ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
    // The slider's range is the sound's length, and its thumb stands inside it, not at the end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->Length() > 2000 && trackBar->maximum() == player->Length(); }, 5000))
        << trackBar->maximum() << " " << player->Length();
    EXPECT_TRUE(QTest::qWaitFor([&] { return trackBar->value() >= 200; }, 5000)) << trackBar->value();
    EXPECT_LT(trackBar->value(), trackBar->maximum());
    Core().Players().StopOtherPlayers(0);
    SetPlayAt(Core(), 1, 0);
    Core().GoToElement(1);
  }
}

TEST_F(MediaComponents, TheSliderFollowsAPlayingSoundAndAPauseHoldsItsPlace) {
  // With or without a sound device the play moves on, and the slider with it.
  const std::int32_t sound = Import(rkSound, "tone.wav", ToneWav(3));
  const std::int32_t n = AddMediaElement({{ctSound, sound}});
  Core().GoToElement(n);
  Settle();
  QWidget* component = form->ComponentWidget(1);
  ASSERT_NE(component, nullptr);
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  menu->findChild<QAction*>("MISliderPanel")->trigger();
  auto button = [&](const char* name) { return component->findChild<QToolButton*>(name); };
  auto* trackBar = component->findChild<QSlider*>("TrackBar");
  ASSERT_NE(trackBar, nullptr);
  QTest::mouseClick(button("SliderPlay"), Qt::LeftButton);
  TMediaPlayer* player = Core().Players().GetPlayer(1);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->Position() >= 200 && trackBar->value() >= 200; }, 5000))
      << player->Position() << " " << trackBar->value();
  QTest::mouseClick(button("SliderPause"), Qt::LeftButton);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PausedState));
  const std::int64_t paused = player->Position();
  EXPECT_GT(paused, 0);
  EXPECT_LT(paused, 3000);
  // Played on, it goes on from where it was paused and ends.
  EXPECT_TRUE(button("SliderPlay")->isEnabled());
  QTest::mouseClick(button("SliderPlay"), Qt::LeftButton);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  EXPECT_GE(player->Position(), paused);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return button("SliderPlay")->isEnabled(); }, 2000));
  // A play that reached the end stays there, the slider at its right end, until the next
  // play, which starts again from the beginning.
  EXPECT_EQ(player->Position(), player->Length());
  EXPECT_TRUE(QTest::qWaitFor([&] { return trackBar->value() == trackBar->maximum(); }, 2000))
      << trackBar->value() << " of " << trackBar->maximum();
  EXPECT_GT(trackBar->maximum(), 2000);
  QTest::mouseClick(button("SliderPlay"), Qt::LeftButton);
  ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
  EXPECT_LT(player->Position(), 1500);
  EXPECT_TRUE(QTest::qWaitFor([&] { return trackBar->value() < 1500; }, 2000)) << trackBar->value();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying(); }, 10000));
}

TEST_F(MediaComponents, AScriptFrameIsDrawnAtItsOwnSizeInTheMiddleOfItsTarget) {
  const QColor red(200, 30, 40), blue(20, 40, 220);
  QImage frame(40, 30, QImage::Format_RGB32);
  frame.fill(red);
  const std::string bmp = home.File("flame.bmp");
  ASSERT_TRUE(frame.save(QString::fromStdString(bmp)));
  ASSERT_GT(ImportFile(rkImage, bmp), 0);
  QImage sky(20, 20, QImage::Format_RGB32);
  sky.fill(blue);
  const std::string png = home.File("sky.png");
  ASSERT_TRUE(sky.save(QString::fromStdString(png)));
  const std::int32_t picture = ImportFile(rkImage, png);
  const std::int32_t n = AddMediaElement({{ctImage, picture}});
  Core().GoToElement(n);
  Settle();
  SetImageSizeMode(Core(), 1, kStretch);
  Core().Scripts().Interpreter().ExecuteCommand("FRAME BACKGROUND flame");
  Core().Scripts().Interpreter().ExecuteCommand("FRAME 1 flame");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  // On the background and on the image component alike: centred, never stretched.
  const QImage box = form->PaintBox()->grab().toImage();
  auto* image = dynamic_cast<TQtImageControl*>(Core().Components().Control(1));
  ASSERT_NE(image, nullptr);
  const QImage component = image->View()->grab().toImage();
  ASSERT_GT(component.width(), 60);
  ASSERT_GT(component.height(), 50);
  for (const QImage* shot : {&box, &component}) {
    const QPoint middle(shot->width() / 2, shot->height() / 2);
    EXPECT_EQ(shot->pixelColor(middle), red);
    EXPECT_EQ(shot->pixelColor(middle + QPoint(18, 13)), red);
    EXPECT_NE(shot->pixelColor(middle + QPoint(22, 0)), red);
    EXPECT_NE(shot->pixelColor(middle - QPoint(0, 17)), red);
    EXPECT_NE(shot->pixelColor(2, 2), red);
  }
  // Around the frame the component's own picture stays.
  EXPECT_EQ(component.pixelColor(2, 2), blue);
}

TEST_F(MediaComponents, APastedPictureAndSoundBecomeComponentsOfTheElement) {
  const std::int32_t n = AddMediaElement({});
  Core().GoToElement(n);
  Settle();
  ASSERT_TRUE(Core().Services().pasteFromClipboard);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(20, 120, 200));
  QApplication::clipboard()->setImage(picture);
  // A topic's category template is "Article": its picture template is offered first.
  boxes.answers = {idNo};
  boxes.inputs = {"pasted picture"};
  Core().Services().pasteFromClipboard();
  Settle();
  EXPECT_EQ(boxes.Texts("MsgDialogYesNoCancel"),
            std::vector<std::string>{"Do you want to use a picture template?\r\nTemplate: Article Picture"});
  TComponentData& data = Core().ComponentData();
  ASSERT_EQ(data.ComponentCount(), 1);
  EXPECT_EQ(data.GetComponentType(1), ctImage);
  const std::int32_t image = data.GetImageMember(1);
  ASSERT_GT(image, 0) << boxes.LastText();
  const int pictureWidth = Core().Components().GetComponentWidth(1);
  auto* mime = new QMimeData;
  mime->setData("audio/wav", QByteArray::fromStdString(ToneWav()));
  QApplication::clipboard()->setMimeData(mime);
  boxes.inputs = {"pasted sound"};
  Core().Services().pasteFromClipboard();
  Settle();
  ASSERT_EQ(data.ComponentCount(), 2);
  EXPECT_EQ(data.GetComponentType(2), ctSound);
  EXPECT_GT(data.GetSoundMember(2), 0);
  // The new sound component takes a quarter of the width beside the picture; then every
  // component is made half as wide (stored in percentages of the window: a few pixels off).
  EXPECT_NEAR(Core().Components().GetComponentWidth(1), pictureWidth * 0.75 / 2, 6);
  // The pasted files do not stay in the temp folder.
  std::string folder;
  ASSERT_TRUE(GetTempFolder(db, folder));
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().rfind("pasted-", 0), std::string::npos) << entry.path();
  Core().SaveElement();
  TComponentData stored(db);
  ASSERT_TRUE(stored.LoadElement(n));
  EXPECT_EQ(stored.GetImageMember(1), image);
  stored.DisposeComponents();
}

// A picture pasted beside a text is imported under its proposed name without a question;
// the user names it afterwards, and cancelling that keeps the picture where the paste put it.
TEST_F(MediaComponents, APastedPictureIsNamedAfterItIsInTheElementAndACancelKeepsIt) {
  const std::int32_t n = AddMediaElement({});
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(n));
    data.NewComponent(1, ctText);
    SetComponentRect(data, 1, 10, 10, 400, 100);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  Core().GoToElement(n);
  Settle();
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(200, 120, 20));
  QApplication::clipboard()->setImage(picture);
  boxes.answers = {idNo};  // no picture template
  Core().Services().pasteFromClipboard();
  Settle();
  // The one name question comes after the import, and it was cancelled.
  EXPECT_EQ(boxes.Count("InputQuery"), 0) << boxes.LastText();
  EXPECT_EQ(boxes.textEditors, std::vector<std::string>{"Name Image registry member"});
  TComponentData& data = Core().ComponentData();
  ASSERT_EQ(data.ComponentCount(), 2);
  EXPECT_EQ(data.GetComponentType(2), ctImage);
  const std::int32_t image = data.GetImageMember(2);
  EXPECT_GT(image, 0) << boxes.LastText();
}

// A paste that adds a component leaves the new component the current one, also when the
// element already had a component of the pasted kind (the user chose a new one).
TEST_F(MediaComponents, APasteThatAddsAComponentMakesItCurrent) {
  const std::int32_t filled = ImportFile(rkImage, PicturePng());
  struct Case {
    const char* what;
    std::uint8_t existing;  // the type of the component the element has
    std::int32_t member;    // its registry member
    bool sound;             // wave audio on the clipboard, else a picture
    std::uint8_t pasted;
  } const cases[] = {
      {"a picture beside a text", ctText, 0, false, ctImage},
      {"a sound beside a text", ctText, 0, true, ctSound},
      {"a picture beside a picture", ctImage, filled, false, ctImage},
  };
  for (const Case& c : cases) {
    const std::int32_t n = AddMediaElement({{c.existing, c.member}});
    Core().GoToElement(n);
    Settle();
    ASSERT_EQ(Core().CurrentComponent(), 1) << c.what;
    auto* mime = new QMimeData;
    if (c.sound) {
      mime->setData("audio/wav", QByteArray::fromStdString(ToneWav()));
    } else {
      QImage picture(64, 48, QImage::Format_RGB32);
      picture.fill(QColor(200, 120, 20));
      mime->setImageData(picture);
    }
    QApplication::clipboard()->setMimeData(mime);
    boxes.shown.clear();
    boxes.answers = {idNo, idNo};  // no picture template, no tiling
    boxes.choices = {'N'};         // "Create a new component" beside the filled picture
    Core().Services().pasteFromClipboard();
    Settle();
    TComponentData& data = Core().ComponentData();
    ASSERT_EQ(data.ComponentCount(), 2) << c.what << ": " << boxes.LastText();
    EXPECT_EQ(data.GetComponentType(2), c.pasted) << c.what;
    EXPECT_GT(data.GetComponentMember(2, c.sound ? rkSound : rkImage), 0) << c.what;
    EXPECT_EQ(Core().CurrentComponent(), 2) << c.what;
  }
}

// A picture pasted over the one an image component shows is stretched to the component
// with its proportions kept, whatever size mode the old one had.
TEST_F(MediaComponents, APicturePastedOverAnotherIsStretched) {
  const std::int32_t n = AddMediaElement({{ctImage, ImportFile(rkImage, PicturePng())}});
  Core().GoToElement(n);
  Settle();
  Core().ComponentData().SetStretch(1, kStretchNone);
  Core().StoreCurrentComponent(1);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(200, 120, 20));
  QApplication::clipboard()->setImage(picture);
  const std::int32_t before = Core().ComponentData().GetImageMember(1);
  boxes.answers = {idNo};  // no picture template
  boxes.choices = {'O'};   // overwrite the picture
  boxes.inputs = {"pasted over"};
  Core().Services().pasteFromClipboard();
  Settle();
  TComponentData& data = Core().ComponentData();
  ASSERT_EQ(data.ComponentCount(), 1) << boxes.LastText();
  EXPECT_NE(data.GetImageMember(1), before);
  EXPECT_EQ(data.GetStretch(1), kStretchProportional);
}

// Clipboard formats are tried in a fixed order: wave audio wins over text. (Text over a
// picture makes an HTML text, which needs the HTML engine's test program.)
TEST_F(MediaComponents, PasteTakesSoundBeforeText) {
  struct Case {
    bool wave;
    std::uint8_t pasted;  // the type of the component the paste adds
  };
  for (const Case& c : {Case{true, ctSound}}) {
    const std::int32_t n = AddMediaElement({});
    Core().GoToElement(n);
    Settle();
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("plain words"));
    if (c.wave) {
      mime->setData("audio/wav", QByteArray::fromStdString(ToneWav()));
    } else {
      QImage picture(32, 24, QImage::Format_RGB32);
      picture.fill(QColor(200, 20, 20));
      mime->setImageData(picture);
    }
    QApplication::clipboard()->setMimeData(mime);
    boxes.shown.clear();
    boxes.answers = {idYes};  // "Create new text component?"
    boxes.inputs = {"pasted sound"};
    Core().Services().pasteFromClipboard();
    Settle();
    TComponentData& data = Core().ComponentData();
    ASSERT_EQ(data.ComponentCount(), 1) << c.wave << " " << boxes.LastText();
    EXPECT_EQ(data.GetComponentType(1), c.pasted) << c.wave;
    EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), c.wave ? 0 : 1) << boxes.LastText();
    if (!c.wave) {
      EXPECT_NE(GetComponentHTML(data, 1).find("plain words"), std::string::npos);
    }
  }
}

// A video frame that cannot be made a picture is said once, however often it is painted.
TEST_F(MediaComponents, AVideoFrameThatCannotBeShownIsReportedOnce) {
  TVideoPicture picture;
  picture.resize(80, 60);
  picture.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picture));
  // A compressed frame without any data in it.
  const QVideoFrame broken(QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_Jpeg));
  ASSERT_TRUE(broken.isValid());
  picture.Sink()->setVideoFrame(broken);
  EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.Count("MsgDialogError") > 0; }, 2000));
  EXPECT_EQ(boxes.Texts("MsgDialogError"), std::vector<std::string>{"Cannot show video image"});
  picture.repaint();
  picture.Sink()->setVideoFrame(broken);
  QApplication::processEvents();
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
}

}  // namespace
}  // namespace qv::test
