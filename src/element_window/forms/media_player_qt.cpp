// The Qt Multimedia players, and the maker that the component controls use.
#include "element_window/forms/media_player_qt.h"

#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "foundation/forms/qt_text.h"
#include "foundation/forms/sound_output.h"
#include "foundation/forms/video_picture.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

bool AsciiOnly(const std::string& path) {
  return std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

TQtMediaPlayer::TQtMediaPlayer(bool video)
    : player_(std::make_unique<QMediaPlayer>()) {
  // Without a sound device the player runs without an audio output: it still opens,
  // plays and ends its files (silently), where an output with no device under it would
  // bring the program down.
  isVideo_ = video;
  UpdateAudioOutput();
  // A device that goes away takes the output with it; one that comes gives the player one.
  connect(&devices_, &QMediaDevices::audioOutputsChanged, this, &TQtMediaPlayer::UpdateAudioOutput);
  if (video) {
    // The frames go to a picture that paints them itself (no native window, no GL).
    video_ = new TVideoPicture;
    player_->setVideoSink(video_->Sink());
  }
  silentClock_.setSingleShot(true);
  connect(&silentClock_, &QTimer::timeout, this, [this] {
    if (player_->playbackState() != QMediaPlayer::PlayingState) return;
    if (endPosition_ > 0) {
      player_->pause();
      player_->setPosition(endPosition_);
      silentAt_ = endPosition_;
    } else {
      player_->stop();
      silentAt_ = 0;
      atEnd_ = true;
    }
    Ended();
  });
  // The length becomes known only once the file is read: a play started before waits
  // for it.
  connect(player_.get(), &QMediaPlayer::durationChanged, this, [this](qint64) {
    if (silent_ && player_->playbackState() == QMediaPlayer::PlayingState && !silentClock_.isActive()) StartSilentClock();
  });
  connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia) {
      atEnd_ = true;
      Ended();
    }
    if (status == QMediaPlayer::InvalidMedia) Failed(player_->errorString());
  });
  connect(player_.get(), &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error error, const QString& text) {
            if (error != QMediaPlayer::NoError) Failed(text);
          });
  // The end of an extract: the player stops there as at the end of the file.
  connect(player_.get(), &QMediaPlayer::positionChanged, this, [this](qint64 position) {
    if (endPosition_ > 0 && position >= endPosition_ && player_->playbackState() == QMediaPlayer::PlayingState) {
      player_->pause();
      // The play ends there: a video stands stopped at the end of its extract (its device
      // is only paused to go on showing that frame).
      if (isVideo_) stopped_ = true;
      Ended();
    }
  });
}

void TQtMediaPlayer::UpdateAudioOutput() {
  // The player's sound goes to the default device while there is one. Qt's audio renderer
  // writes to whatever the output's device opens to, and with no device that is nothing:
  // an output is handed to the player only while its device exists.
  const QAudioDevice device = PresentSoundDevice();
  const bool present = !device.isNull();
  if (audio_ && present && audio_->device() == device) return;
  if (!audio_ && !present) {
    silent_ = !isVideo_;
    return;
  }
  // The place of the play carries over between the device's clock and the silent one.
  const std::int64_t at = Position();
  const bool playing = IsPlaying();
  silentClock_.stop();
  player_->setAudioOutput(nullptr);
  audio_.reset();
  if (present) {
    audio_ = std::make_unique<QAudioOutput>(device);
    player_->setAudioOutput(audio_.get());
  }
  silent_ = !audio_ && !isVideo_;
  if (!open_) return;
  if (silent_) {
    silentAt_ = at;
    if (playing) StartSilentClock();
  } else if (!atEnd_) {
    SetPosition(at);
  }
}

void TQtMediaPlayer::StartSilentClock() {
  if (!silent_) return;
  const std::int64_t end = endPosition_ > 0 ? endPosition_ : player_->duration();
  if (end <= 0) return;  // the length is not known yet: durationChanged starts it
  silentRun_.start();
  silentClock_.start(static_cast<int>(std::clamp<std::int64_t>(end - silentAt_, 0, 24 * 3600 * 1000)));
}

void TQtMediaPlayer::Ended() {
  silentClock_.stop();
  endPosition_ = 0;
  if (onEnd_) onEnd_();
}

void TQtMediaPlayer::Failed(const QString& text) {
  // Reported once per open (the player may tell of one failure twice); the file is not
  // tried again before the user acts anew (see NoteUnplayableFile).
  if (!open_) return;
  const std::string file = file_;
  open_ = false;
  NoteUnplayableFile(file);
  ReportError("Cannot open player device\r\n" + (text.isEmpty() ? std::string("The file cannot be played") : ScreenTextFromQString(text)) +
              "\r\nFile: " + file);
}

TQtMediaPlayer::~TQtMediaPlayer() {
  player_->stop();
  player_->setSource(QUrl());
  player_->setVideoSink(nullptr);
  // A video picture nobody took over is ours to free.
  if (video_ && !video_->parent()) delete video_.data();
}

bool TQtMediaPlayer::Open(const std::string& path) {
  const QString file = PathToQString(path);
  if (!QFileInfo(file).isFile()) {
    Close();
    return false;
  }
  // Reopening the file that is open keeps the player as it is; a file found unplayable
  // since the user's last action is not tried (nor reported) again.
  if (open_ && file_ == path) return true;
  if (IsNotedUnplayable(path)) return false;
  file_ = path;
  open_ = true;
  atEnd_ = false;
  player_->setSource(QUrl());
  source_.reset();
  if (AsciiOnly(path)) {
    player_->setSource(QUrl::fromLocalFile(file));
  } else {
    // The FFmpeg backend hands the address percent-encoded to its file reader, which
    // then finds no file for a name with letters beyond ASCII: such a file is read
    // through a device the program opens itself.
    source_ = std::make_unique<QFile>(file);
    if (!source_->open(QIODevice::ReadOnly)) {
      Failed(source_->errorString());
      source_.reset();
      return false;
    }
    player_->setSourceDevice(source_.get(), QUrl::fromLocalFile(file));
  }
  if (player_->error() != QMediaPlayer::NoError) Failed(player_->errorString());
  // An open video shows its first frame before it plays.
  if (open_) ShowFrame(0);
  return open_;
}

void TQtMediaPlayer::Close() {
  silentClock_.stop();
  silentAt_ = 0;
  atEnd_ = false;
  stopped_ = false;
  heldAt_ = -1;
  open_ = false;
  endPosition_ = 0;
  file_.clear();
  player_->stop();
  player_->setSource(QUrl());
  source_.reset();
}

bool TQtMediaPlayer::IsOpen() const { return open_; }

void TQtMediaPlayer::Play(bool rewind) {
  if (!open_) return;
  // A play that had reached the end starts again from the start.
  if (rewind || atEnd_) SetPosition(0);
  StartPlaying();
}

void TQtMediaPlayer::StartPlaying() {
  if (heldAt_ >= 0) player_->setPosition(heldAt_);
  heldAt_ = -1;
  stopped_ = false;
  player_->play();
  // A silent sound played again while it plays goes on where it is.
  if (!silentClock_.isActive()) StartSilentClock();
}

void TQtMediaPlayer::Pause() {
  if (stopped_) return;
  if (player_->playbackState() == QMediaPlayer::PlayingState) {
    if (silent_) silentAt_ = Position();
    player_->pause();
    silentClock_.stop();
  } else if (player_->playbackState() == QMediaPlayer::PausedState) {
    StartPlaying();
  }
}

void TQtMediaPlayer::Stop() {
  // A video that already stands stopped (shown at a position, or at the end of its extract)
  // stays where it is: stopping it again, as one of the players another play stops, moves
  // neither its position nor its frame.
  if (isVideo_ && open_ && stopped_ && !IsPlaying()) return;
  if (!isVideo_ && open_) {
    // A sound stops where it is (the back end's own stop would take it back to the start):
    // its next play without a rewind goes on from there. Its device is only paused, and
    // stands stopped, which a pause does not resume.
    if (silent_) silentAt_ = Position();
    silentClock_.stop();
    if (player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
    stopped_ = player_->playbackState() == QMediaPlayer::PausedState;
    return;
  }
  silentClock_.stop();
  silentAt_ = 0;
  atEnd_ = false;
  // A stopped video shows its first frame (the back end's own stop would leave it black).
  if (isVideo_ && open_) {
    if (IsPlaying()) player_->pause();
    stopped_ = true;
    ShowFrame(0);
    return;
  }
  player_->stop();
}

bool TQtMediaPlayer::IsPlaying() const { return player_->playbackState() == QMediaPlayer::PlayingState; }

std::int64_t TQtMediaPlayer::Position() const {
  // A play that reached the end of the file stays there (the slider at its end) until the
  // next play, seek or stop.
  if (atEnd_ && !IsPlaying()) return player_->duration();
  if (heldAt_ >= 0 && !IsPlaying()) return heldAt_;
  if (!silent_) return player_->position();
  if (!silentClock_.isActive()) return silentAt_;
  const std::int64_t end = endPosition_ > 0 ? endPosition_ : player_->duration();
  const std::int64_t at = silentAt_ + silentRun_.elapsed();
  return end > 0 ? std::min(at, end) : at;
}

void TQtMediaPlayer::SetPosition(std::int64_t ms) {
  atEnd_ = false;
  if (isVideo_ && open_ && !IsPlaying()) {
    ShowFrame(ms);
    return;
  }
  player_->setPosition(ms);
  if (!silent_) return;
  silentAt_ = ms;
  // A seek during a silent play goes on from there.
  if (silentClock_.isActive()) StartSilentClock();
}

void TQtMediaPlayer::ShowFrame(std::int64_t ms) {
  if (!isVideo_ || !open_ || IsPlaying()) return;
  const std::int64_t length = player_->duration();
  heldAt_ = std::max<std::int64_t>(ms, 0);
  if (length > 0) heldAt_ = std::min(heldAt_, length);
  // The end of the file holds no frame of its own: the last one is shown.
  std::int64_t at = length > 0 ? std::min(heldAt_, length - 1) : heldAt_;
  if (const double frameMs = FrameLength(); frameMs > 0) {
    // Rounded down: a seek a little before a frame's start shows that frame.
    at = static_cast<std::int64_t>(std::floor(std::floor(static_cast<double>(at) / frameMs) * frameMs));
  }
  if (player_->playbackState() == QMediaPlayer::StoppedState) {
    stopped_ = true;
    player_->pause();
  }
  player_->setPosition(at);
}

std::int64_t TQtMediaPlayer::Length() const { return player_->duration(); }

double TQtMediaPlayer::FrameLength() const {
  if (!isVideo_) return 0;
  const double rate = player_->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
  return rate > 0 ? 1000.0 / rate : 0;
}

QWidget* TQtMediaPlayer::VideoWidget() const { return video_.data(); }

void InstallQtMediaPlayers() {
  // The FFmpeg backend reads every format FFmpeg knows with no further plugins to
  // install; the environment may still choose another.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  SetMediaPlayerMaker([](bool video) -> std::unique_ptr<TMediaPlayer> { return std::make_unique<TQtMediaPlayer>(video); });
}

}  // namespace qv
