// Wave audio pasted under each name desktops give it, and a sound file the player cannot
// play: said at each display and each play the user starts, never twice for one of them.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QToolButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "element_window/element_players.h"
#include "element_window/forms/media_components_fixture.h"
#include "element_window/player_panels.h"
#include "support/tone_wav.h"

namespace qv::test {
namespace {

TEST_F(MediaComponents, WaveAudioIsPastedUnderEveryNameItGoesBy) {
  for (const char* format : {"audio/wav", "audio/x-wav", "audio/wave", "audio/vnd.wave"}) {
    SCOPED_TRACE(format);
    const std::int32_t n = AddMediaElement({});
    Core().GoToElement(n);
    Settle();
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(format), QByteArray::fromStdString(ToneWav()));
    QApplication::clipboard()->setMimeData(mime);
    boxes.inputs = {"pasted sound"};
    Core().Services().pasteFromClipboard();
    Settle();
    TComponentData& data = Core().ComponentData();
    ASSERT_EQ(data.ComponentCount(), 1) << boxes.LastText();
    EXPECT_EQ(data.GetComponentType(1), ctSound);
    EXPECT_GT(data.GetSoundMember(1), 0);
  }
}

TEST_F(MediaComponents, AnUnplayableSoundIsReportedAtEachDisplayAndEachPlayOfTheUser) {
  const std::int32_t song = Import(rkSound, "song.mp3", "these are words, not a song\r\n");
  const std::int32_t n = AddMediaElement({{ctSound, song}});
  const std::int32_t other = AddMediaElement({});
  const auto reports = [&] { return boxes.Count("MsgDialogError"); };
  // Waits for the next report, then a while for any that should not come.
  const auto reported = [&](int count) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports() >= count; }, 5000)) << "report " << count;
    QTest::qWait(300);
    return reports();
  };

  Core().GoToElement(n);
  EXPECT_EQ(reported(1), 1);
  EXPECT_EQ(boxes.LastText().rfind("Cannot open player device\r\n", 0), 0u) << boxes.LastText();
  EXPECT_FALSE(Core().Players().HasOpenPlayer(1));
  // What the display itself goes on to play (autoplay, Play At) does not say it again.
  Core().PlayComponent(1, true);
  QTest::qWait(300);
  EXPECT_EQ(reports(), 1);

  // Each display opens the file again, and says again that it cannot be played.
  Core().GoToElement(other);
  Settle();
  Core().GoToElement(n);
  EXPECT_EQ(reported(2), 2);

  // So does each play the user starts: a button of the panel, the caption's play button.
  PlayerPanelCommand(Core(), 1, TPanelCommand::SliderPlay);
  EXPECT_EQ(reported(3), 3);
  auto* button = form->ComponentWidget(1)->findChild<QToolButton*>();
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(reported(4), 4);
  EXPECT_FALSE(Core().Players().HasOpenPlayer(1));
}

}  // namespace
}  // namespace qv::test
