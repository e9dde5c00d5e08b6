// Pictures, sounds and videos in an element on the screen with the real Qt players: a
// fresh collection with the Qt players installed, members imported from files and
// elements made of media components side by side.
#pragma once

#include <QCoreApplication>
#include <QColor>
#include <QImage>
#include <QMediaPlayer>
#include <QtTest/QtTest>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "element_window/forms/element_window_form_fixture.h"
#include "element_window/forms/media_player_qt.h"
#include "foundation/forms/video_picture.h"
#include "registries/component_data.h"
#include "registries/member_files.h"

namespace qv::test {

inline QMediaPlayer* QtPlayer(TMediaPlayer* player) {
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
    boxes.inputs.push_back(std::filesystem::path(file).stem().string());
    const std::int32_t member = ImportRegistryFile(db, *db.GetRegistry(kind), file, "", false, true, 0);
    boxes.shown.clear();
    return member;
  }
  // An element with the components given as (type, member), side by side.
  std::int32_t AddMediaElement(const std::vector<std::pair<std::uint8_t, std::int32_t>>& parts, int width = 180) {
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
      SetComponentRect(data, k, 10 + (width + 10) * (k - 1), 10, width, 140);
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
    return (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "fixtures" / "clip.avi").string();
  }
  // Ten frames, five a second (scripts/make-numbered-clip.py): frame k has colour k.
  static std::string NumberedVideo() {
    return (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "fixtures" / "numbered.avi").string();
  }
  // The number of the numbered video's frame that the picture paints (-1: none of them).
  static int ShownFrame(const TVideoPicture* picture) {
    static const QColor kColours[] = {{200, 30, 30},  {30, 160, 30},  {30, 30, 200},  {200, 200, 30},  {200, 30, 200},
                                      {30, 200, 200}, {120, 60, 0},   {0, 90, 120},   {110, 110, 110}, {240, 140, 20}};
    const QImage frame = picture->Frame();
    if (frame.isNull()) return -1;
    const QColor c = frame.pixelColor(3, 3);
    for (int k = 0; k < 10; ++k)
      if (std::abs(c.red() - kColours[k].red()) + std::abs(c.green() - kColours[k].green()) +
              std::abs(c.blue() - kColours[k].blue()) < 60)
        return k;
    return -1;
  }
  static bool Shows(const TVideoPicture* picture, const std::function<int()>& frame) {
    return QTest::qWaitFor([&] { return ShownFrame(picture) == frame(); }, 3000);
  }

 private:
  TMediaPlayerMaker previousMaker_;
};

}  // namespace qv::test
