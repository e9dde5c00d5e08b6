// Pictures, sounds and videos in an element on the screen, with the real Qt players: an
// element with a picture, a sound and a video is shown and its sound and video play (the
// playing state read from the player); damaged media get one clear message; the grade
// feedback plays its sound without complaint.
#include <QMediaPlayer>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "collection/collection_options.h"
#include "element_window/element_background.h"
#include "element_window/element_players.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "element_window/forms/media_player_qt.h"
#include "element_window/forms/picture_view.h"
#include "registries/member_files.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A second of a 440 Hz tone: 8 kHz, mono, 16-bit PCM.
std::string ToneWav() {
  const std::uint32_t rate = 8000, samples = 8000, bytes = samples * 2;
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string wav = "RIFF" + le32(36 + bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
                    le32(rate * 2) + le16(2) + le16(16) + "data" + le32(bytes);
  for (std::uint32_t i = 0; i < samples; ++i)
    wav += le16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate))));
  return wav;
}

QMediaPlayer* QtPlayer(TMediaPlayer* player) {
  auto* qt = dynamic_cast<TQtMediaPlayer*>(player);
  return qt ? qt->Player() : nullptr;
}

class MediaComponents : public ElementWindowFormTest {
 public:
  void SetUp() override {
    previousMaker_ = SetMediaPlayerMaker({});
    InstallQtMediaPlayers();
    ElementWindowFormTest::SetUp();
  }
  void TearDown() override {
    ElementWindowFormTest::TearDown();
    SetMediaPlayerMaker(previousMaker_);
  }

  std::int32_t Import(TRegistryKind kind, const std::string& name, const std::string& bytes) {
    const std::string file = home.File(name);
    WriteBytes(file, bytes);
    return ImportFile(kind, file);
  }
  // The member is named after the file (the import asks for the name).
  std::int32_t ImportFile(TRegistryKind kind, const std::string& file) {
    boxes.inputs.push_back(fs::path(file).stem().string());
    const std::int32_t member = ImportRegistryFile(db, *db.GetRegistry(kind), file, "", false, true, 0);
    boxes.shown.clear();
    return member;
  }
  // An element with the components given as (type, member), side by side.
  std::int32_t AddMediaElement(const std::vector<std::pair<std::uint8_t, std::int32_t>>& parts) {
    const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    int k = 0;
    for (const auto& [type, member] : parts) {
      ++k;
      data.NewComponent(k, type);
      if (type == ctImage) data.SetImageMember(k, member);
      if (type == ctSound) data.SetSoundMember(k, member);
      if (type == ctVideo) data.SetVideoMember(k, member);
      SetComponentRect(data, k, 10 + 190 * (k - 1), 10, 180, 140);
    }
    data.SetAutoPlay(false);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  static bool WaitForState(TMediaPlayer* player, QMediaPlayer::PlaybackState state) {
    QMediaPlayer* qt = QtPlayer(player);
    return qt && QTest::qWaitFor([&] { return qt->playbackState() == state; }, 5000);
  }
  std::string PicturePng() {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    const std::string path = home.File("sky.png");
    image.save(QString::fromStdString(path));
    return path;
  }
  static std::string VideoFixture() {
    return (fs::path(__FILE__).parent_path() / "fixtures" / "clip.avi").string();
  }

 private:
  TMediaPlayerMaker previousMaker_;
};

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
  EXPECT_TRUE(WaitForState(players.GetPlayer(2), QMediaPlayer::StoppedState));
  // The video plays to its end (one second) and stops there.
  EXPECT_TRUE(WaitForState(players.GetPlayer(3), QMediaPlayer::StoppedState));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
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
  EXPECT_TRUE(WaitForState(players.GetPlayer(1), QMediaPlayer::StoppedState));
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

}  // namespace
}  // namespace qv::test
