// The players of sound and video components on Qt Multimedia.
#pragma once

#include <QElapsedTimer>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "element_window/media_player.h"

class QAudioOutput;
class QFile;
class QMediaPlayer;
class QWidget;

namespace qv {

class TVideoPicture;

class TQtMediaPlayer final : public QObject, public TMediaPlayer {
  Q_OBJECT
 public:
  explicit TQtMediaPlayer(bool video);
  ~TQtMediaPlayer() override;

  bool Open(const std::string& path) override;
  std::string FileName() const override { return file_; }
  void SetEndPosition(std::int64_t ms) override { endPosition_ = ms; }
  void Close() override;
  bool IsOpen() const override;
  void Play(bool rewind) override;
  void Pause() override;
  void Stop() override;
  bool IsPlaying() const override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t ms) override;
  std::int64_t Length() const override;
  double FrameLength() const override;
  void SetOnEnd(std::function<void()> onEnd) override { onEnd_ = std::move(onEnd); }

  // The picture of a video player (nullptr for sound); the caller places it in its own
  // widget and then owns it.
  QWidget* VideoWidget() const;
  QMediaPlayer* Player() const { return player_.get(); }

 private:
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> audio_;
  QPointer<TVideoPicture> video_;
  void Ended();
  void Failed(const QString& text);
  void StartSilentClock();
  // Gives the player an output on the default sound device while there is one, and takes
  // it away when the device goes (the play goes on silently).
  void UpdateAudioOutput();
  // Shows the frame at `ms` on a video that does not play. The back end draws frames only
  // while its device plays or is paused, so a stopped device is paused first (it still
  // counts as stopped, see stopped_); the seek goes to the start of the frame that holds
  // the position (the back end shows the first frame that starts at or after it).
  void ShowFrame(std::int64_t ms);
  // Plays on from the position (the one a video was held at while it did not play).
  void StartPlaying();

  QMediaDevices devices_;
  bool isVideo_ = false;

  // A sound played without a sound device has no clock that brings it to its end: this
  // timer stands in for it (see StartSilentClock).
  bool silent_ = false;
  QTimer silentClock_;
  // Nor does its position move: a silent player keeps its own, from where the play started
  // (silentAt_) and the time it has run since (silentRun_, while the clock runs).
  std::int64_t silentAt_ = 0;
  QElapsedTimer silentRun_;

  // The last play reached the end of the file (not of an extract) and nothing moved since.
  bool atEnd_ = false;
  // A player that stands stopped: its device is paused only so that a video shows its
  // frame and a sound keeps its place, and Pause neither resumes nor pauses it.
  bool stopped_ = false;
  // The position of a video that does not play, as it was set (its device stands at the
  // start of the frame that holds it); -1 while the device's own position counts.
  std::int64_t heldAt_ = -1;
  bool open_ = false;
  std::string file_;
  // The open file when the player reads it through a device (see Open).
  std::unique_ptr<QFile> source_;
  std::int64_t endPosition_ = 0;
  std::function<void()> onEnd_;
};

// Installs the Qt players as the program's media players.
void InstallQtMediaPlayers();

}  // namespace qv
