// The panel under a sound or video player: the device's buttons, a slider that follows
// and moves the position, or the recorder (play the original, record the user, play the
// recording, delete it). The element window answers the panel's commands.
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "element_window/media_player.h"
#include "element_window/player_panels.h"

class QAudioSource;
class QIODevice;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace qv {

// What the panels ask of the element window, for their component.
struct TPlayerPanelHooks {
  std::function<void(int n, TPanelCommand command, std::int64_t value)> command;
  std::function<TSliderRange(int n)> sliderRange;
  // The user's recording file of the displayed element ("" none), and its deletion.
  std::function<std::string()> recordingFile;
  std::function<void()> deleteRecording;
  // Stops every component player (before the user's recording plays).
  std::function<void()> stopPlayers;
  // Component n has no file to play (none linked, or the file is not on the disk).
  std::function<bool(int n)> fileMissing;
};

class TPlayerPanels final : public QWidget {
 public:
  // The panels of component `n`'s player; `video` has no recorder.
  TPlayerPanels(bool video, TMediaPlayer* player, const TPlayerPanelHooks* hooks, QWidget* parent);
  ~TPlayerPanels() override;

  void SetTag(int n) { tag_ = n; }
  // kPanelNone .. kPanelSlider; other values show no panel.
  void SetPanel(std::uint8_t panel);
  std::uint8_t Panel() const { return panel_; }
  // Enables the buttons for the device's mode.
  void UpdateButtons();
  // The recorder: record (down) or stop recording (up); play the recording; delete it.
  void RecordClick(bool down);
  void UserPlayClick();
  void CancelClick();
  void StopRecording();
  bool Recording() const;
  TMediaPlayer* UserSound() const { return userSound_.get(); }
  // The program plays one recording of the user at a time: playing an original through a
  // panel, recording, or playing a recording closes whichever recording plays.
  static void CloseUserSounds();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* Button(QWidget* parent, const char* name, const QString& hint);
  void Command(TPanelCommand command, std::int64_t value = 0);
  void LayOutRecorder(bool visible);
  void SetSliderRange();
  void TimerTick();
  // Takes what the sound input has recorded so far.
  void TakeRecorded();
  void RecordingFailed(const std::string& why);
  // Stops the sound input and lets it go.
  void DropSource();

  bool video_;
  TMediaPlayer* player_;
  const TPlayerPanelHooks* hooks_;
  int tag_ = 0;
  std::uint8_t panel_ = 0;
  bool lock_ = false;
  QWidget* buttonsPanel_ = nullptr;
  QLabel* fileNotFound_ = nullptr;
  QWidget* sliderPanel_ = nullptr;
  QWidget* recorderPanel_ = nullptr;
  QSlider* trackBar_ = nullptr;
  QTimer* timer_ = nullptr;
  QToolButton* originalPlay_ = nullptr;
  QToolButton* userPlay_ = nullptr;
  QToolButton* record_ = nullptr;
  QToolButton* cancel_ = nullptr;
  std::unique_ptr<TMediaPlayer> userSound_;
  // The recording: the sound input's samples gather here, and the wave file is written
  // whole when the recording stops.
  std::unique_ptr<QAudioSource> source_;
  QIODevice* sourceData_ = nullptr;
  QAudioFormat recordFormat_;
  QByteArray recorded_;
  std::string recordingFile_;
};

}  // namespace qv
