// The Qt Multimedia players, and the maker that the component controls use.
#include "element_window/forms/media_player_qt.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

namespace qv {

namespace {

TMediaPlayerMaker& Maker() {
  static TMediaPlayerMaker maker;
  return maker;
}

}  // namespace

std::unique_ptr<TMediaPlayer> MakeMediaPlayer(bool video) {
  if (!Maker()) return nullptr;
  return Maker()(video);
}

TMediaPlayerMaker SetMediaPlayerMaker(TMediaPlayerMaker maker) {
  TMediaPlayerMaker previous = std::move(Maker());
  Maker() = std::move(maker);
  return previous;
}

TQtMediaPlayer::TQtMediaPlayer(bool video)
    : player_(std::make_unique<QMediaPlayer>()), audio_(std::make_unique<QAudioOutput>()) {
  player_->setAudioOutput(audio_.get());
  if (video) {
    video_ = new QVideoWidget;
    player_->setVideoOutput(video_.data());
  }
  connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia && onEnd_) onEnd_();
  });
}

TQtMediaPlayer::~TQtMediaPlayer() {
  player_->stop();
  player_->setVideoOutput(static_cast<QObject*>(nullptr));
  // A video widget nobody took over is ours to free.
  if (video_ && !video_->parent()) delete video_.data();
}

bool TQtMediaPlayer::Open(const std::string& path) {
  const QString file = QString::fromStdString(path);
  if (!QFileInfo(file).isFile()) {
    Close();
    return false;
  }
  player_->setSource(QUrl::fromLocalFile(file));
  open_ = player_->error() == QMediaPlayer::NoError;
  return open_;
}

void TQtMediaPlayer::Close() {
  player_->stop();
  player_->setSource(QUrl());
  open_ = false;
}

bool TQtMediaPlayer::IsOpen() const { return open_; }

void TQtMediaPlayer::Play(bool rewind) {
  if (!open_) return;
  if (rewind) player_->setPosition(0);
  player_->play();
}

void TQtMediaPlayer::Pause() { player_->pause(); }

void TQtMediaPlayer::Stop() { player_->stop(); }

bool TQtMediaPlayer::IsPlaying() const { return player_->playbackState() == QMediaPlayer::PlayingState; }

std::int64_t TQtMediaPlayer::Position() const { return player_->position(); }

void TQtMediaPlayer::SetPosition(std::int64_t ms) { player_->setPosition(ms); }

std::int64_t TQtMediaPlayer::Length() const { return player_->duration(); }

QWidget* TQtMediaPlayer::VideoWidget() const { return video_.data(); }

void InstallQtMediaPlayers() {
  SetMediaPlayerMaker([](bool video) -> std::unique_ptr<TMediaPlayer> { return std::make_unique<TQtMediaPlayer>(video); });
}

}  // namespace qv
