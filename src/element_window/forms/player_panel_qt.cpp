/*
 * Builds the controls under a sound or video player and passes their clicks to the element window
 * through hooks. A click goes to Command, which calls the window's hook with the component's tag
 * and then refreshes the slider range and the buttons from the player's state; a timer repeats
 * that refresh while the button or slider panel is chosen. The recorder works apart from this:
 * samples gather in memory from the sound input, and stopping writes them out as one wave file. A
 * set of the live panels lets one of them close a user's recording that plays in another.
 */
#include "element_window/forms/player_panel_qt.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <set>

#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"

namespace qv {

namespace {

// The panels that exist, each with the player of its user's recording.
std::set<TPlayerPanels*>& LivePanels() {
  // Being local to the function, the set is built on first use, whichever panel comes first. It
  // holds plain pointers and owns nothing: the constructor inserts a panel and the destructor
  // erases it.
  static std::set<TPlayerPanels*> panels;
  return panels;
}

}  // namespace

void TPlayerPanels::CloseUserSounds() {
  // Closing a sound must not destroy a panel, because the panel's destructor erases from the set
  // this loop is walking.
  for (TPlayerPanels* panels : LivePanels())
    if (panels->userSound_ && panels->userSound_->IsOpen()) panels->userSound_->Close();
}

TPlayerPanels::TPlayerPanels(bool video, TMediaPlayer* player, const TPlayerPanelHooks* hooks, QWidget* parent)
    : QWidget(parent), video_(video), player_(player), hooks_(hooks) {
  setObjectName("PlayerPanels");
  LivePanels().insert(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  buttonsPanel_ = new QWidget(this);
  buttonsPanel_->setObjectName("ButtonsPanel");
  auto* buttons = new QHBoxLayout(buttonsPanel_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  // One row gives a button its object name, which is also its hint, its command, its icon and the
  // panels it appears on. UpdateButtons looks the buttons up by these names, so a name changed
  // here must change there too.
  struct TDeviceButton {
    const char* name;
    TPanelCommand command;
    QStyle::StandardPixmap icon;
    bool sound;  // shown on a sound's panel
    bool video;  // shown on a video's panel
  };
  // Stop holds the device where it is (Play goes on from there) and Previous goes back to
  // the start: neither panel shows Pause.
  const TDeviceButton deviceButtons[] = {
      {"Play", TPanelCommand::Play, QStyle::SP_MediaPlay, true, true},
      {"Pause", TPanelCommand::Pause, QStyle::SP_MediaPause, false, false},
      {"Stop", TPanelCommand::Stop, QStyle::SP_MediaStop, true, true},
      {"Next", TPanelCommand::Next, QStyle::SP_MediaSkipForward, false, true},
      {"Previous", TPanelCommand::Previous, QStyle::SP_MediaSkipBackward, true, true},
      {"Step", TPanelCommand::Step, QStyle::SP_MediaSeekForward, false, true},
      {"Back", TPanelCommand::Back, QStyle::SP_MediaSeekBackward, false, true}};
  for (const TDeviceButton& d : deviceButtons) {
    QToolButton* b = Button(buttonsPanel_, d.name, QString::fromLatin1(d.name));
    b->setIcon(style()->standardIcon(d.icon));
    // On a narrow component the buttons share its width rather than lie over each other.
    b->setMinimumWidth(1);
    // A button with both flags false, such as Pause, is still created and connected; it is only
    // hidden, and UpdateButtons goes on setting its enabled state.
    b->setVisible(video_ ? d.video : d.sound);
    const TPanelCommand command = d.command;
    connect(b, &QToolButton::clicked, this, [this, command] { Command(command); });
    buttons->addWidget(b);
  }
  // Beside the disabled buttons of a component whose file is missing.
  fileNotFound_ = new QLabel(QStringLiteral("File not found"), buttonsPanel_);
  fileNotFound_->setObjectName("FileNotFound");
  fileNotFound_->hide();
  buttons->addWidget(fileNotFound_);
  buttons->addStretch(1);
  layout->addWidget(buttonsPanel_);

  sliderPanel_ = new QWidget(this);
  sliderPanel_->setObjectName("SliderPanel");
  auto* slider = new QHBoxLayout(sliderPanel_);
  slider->setContentsMargins(0, 0, 0, 0);
  slider->setSpacing(0);
  QToolButton* play = Button(sliderPanel_, "SliderPlay", QStringLiteral("Play the sound or video"));
  play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  connect(play, &QToolButton::clicked, this, [this] { Command(TPanelCommand::SliderPlay); });
  QToolButton* pause = Button(sliderPanel_, "SliderPause", QStringLiteral("Pause playing sound or video"));
  pause->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
  connect(pause, &QToolButton::clicked, this, [this] { Command(TPanelCommand::SliderPause); });
  QToolButton* stop = Button(sliderPanel_, "SliderStop", QStringLiteral("Stop playing and rewind to the beginning"));
  stop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  connect(stop, &QToolButton::clicked, this, [this] { Command(TPanelCommand::SliderStop); });
  for (QToolButton* b : {play, pause, stop}) slider->addWidget(b);
  trackBar_ = new QSlider(Qt::Horizontal, sliderPanel_);
  trackBar_->setObjectName("TrackBar");
  trackBar_->setTickPosition(QSlider::TicksBelow);
  // valueChanged fires for moves made in code as well as by the user. Code that sets the range or
  // value must therefore raise lock_ first, or the player would be sent a Seek to the position it
  // has just reported.
  connect(trackBar_, &QSlider::valueChanged, this, [this](int value) {
    // Only a move by the user seeks; the timer's own moves are locked out.
    if (!lock_ && player_ && player_->IsOpen()) Command(TPanelCommand::Seek, value);
  });
  slider->addWidget(trackBar_, 1);
  layout->addWidget(sliderPanel_);

  // For a video the recorder's pointers stay null, and the other methods test recorderPanel_ to
  // learn whether there is a recorder. The panel gets no layout object: LayOutRecorder places its
  // buttons by hand.
  if (!video_) {
    recorderPanel_ = new QWidget(this);
    recorderPanel_->setObjectName("RecorderPanel");
    originalPlay_ = Button(recorderPanel_, "OPlay", QStringLiteral("Play the original sound associated with the sound component"));
    originalPlay_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    userPlay_ = Button(recorderPanel_, "UPlay", QStringLiteral("Play the sound recorded by the user (for comparison with the original sound)"));
    userPlay_->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    record_ = Button(recorderPanel_, "URecord", QStringLiteral("Record sound for comparison with the original recording"));
    record_->setText(QStringLiteral("\u25CF"));
    // Being checkable, the button flips before clicked is emitted, so RecordClick receives the new
    // state: true to start, false to stop.
    record_->setCheckable(true);
    cancel_ = Button(recorderPanel_, "UCancel", QStringLiteral("Delete recorded file (if any)"));
    cancel_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    connect(originalPlay_, &QToolButton::clicked, this, [this] {
      // Stopping first writes the user's recording to its file, and closing the user sounds keeps
      // them from playing over the original.
      if (Recording()) StopRecording();
      CloseUserSounds();
      Command(TPanelCommand::OriginalPlay);
    });
    connect(userPlay_, &QToolButton::clicked, this, &TPlayerPanels::UserPlayClick);
    connect(record_, &QToolButton::clicked, this, &TPlayerPanels::RecordClick);
    connect(cancel_, &QToolButton::clicked, this, &TPlayerPanels::CancelClick);
    layout->addWidget(recorderPanel_);
  }

  timer_ = new QTimer(this);
  // In milliseconds, so the slider and the buttons follow the player about three times a second.
  timer_->setInterval(300);
  connect(timer_, &QTimer::timeout, this, &TPlayerPanels::TimerTick);
  // This comes last because SetPanel uses the timer, the track bar and the panels built above.
  SetPanel(0);
}

TPlayerPanels::~TPlayerPanels() {
  // Without this, CloseUserSounds would follow a pointer to a destroyed panel. Once it is out of
  // the set, the panel has to close its own sound itself.
  LivePanels().erase(this);
  // A recording still running when its component goes is kept like one stopped by hand.
  if (source_) StopRecording();
  if (userSound_) userSound_->Close();
}

// The button takes no focus, so a click leaves the keyboard where it was. The 28 by 28 size is
// only a start: the device buttons get a minimum width of 1 and so can shrink between 28 and 1,
// and LayOutRecorder sets new sizes for the recorder's buttons.
QToolButton* TPlayerPanels::Button(QWidget* parent, const char* name, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(28, 28);
  return b;
}

void TPlayerPanels::Command(TPanelCommand command, std::int64_t value) {
  if (command == TPanelCommand::SliderPlay || command == TPanelCommand::SliderPause) CloseUserSounds();
  // The tag is read when the command runs, so a SetTag made after construction is followed. The
  // hook must leave this panel alive, since its members are used again below.
  if (hooks_ && hooks_->command) hooks_->command(tag_, command, value);
  // The range is asked for after the hook, because SetSliderRange does nothing while the player is
  // closed and the command may be what opens it.
  if (command == TPanelCommand::SliderPlay || command == TPanelCommand::Play || command == TPanelCommand::SliderStop)
    SetSliderRange();
  UpdateButtons();
}

void TPlayerPanels::SetPanel(std::uint8_t panel) {
  panel_ = panel;
  LayOutRecorder(panel == kPanelRecorder && recorderPanel_ != nullptr);
  buttonsPanel_->setVisible(panel == kPanelButtons);
  sliderPanel_->setVisible(panel == kPanelSlider);
  const bool anyPanel = panel == kPanelButtons || panel == kPanelSlider || (panel == kPanelRecorder && recorderPanel_);
  setVisible(anyPanel);
  // The timer runs only for the two panels that show the player's state; with the recorder or no
  // panel it stops.
  if (panel == kPanelSlider || panel == kPanelButtons) {
    SetSliderRange();
    timer_->start();
  } else {
    timer_->stop();
  }
  UpdateButtons();
}

void TPlayerPanels::UpdateButtons() {
  const bool open = player_ && player_->IsOpen();
  // Three modes are told apart: a closed or absent player is not ready, a playing one is playing,
  // and an open one that does not play counts as stopped, wherever its position is.
  const std::uint8_t mode = !open ? pmNotReady : player_->IsPlaying() ? pmPlaying : pmStopped;
  const std::uint8_t enabled = EnabledPlayerButtons(open, mode);
  const std::pair<const char*, std::uint8_t> bits[] = {{"Play", pbPlay}, {"Pause", pbPause},       {"Stop", pbStop},
                                                       {"Next", pbNext}, {"Previous", pbPrevious}, {"Step", pbStep},
                                                       {"Back", pbBack}};
  for (const auto& [name, bit] : bits)
    if (auto* b = buttonsPanel_->findChild<QToolButton*>(QString::fromLatin1(name))) b->setEnabled((enabled & bit) != 0);
  // The hook is asked only when the player is closed and the button panel is chosen. In that state
  // each timer tick asks again, so the answer should be cheap to give.
  fileNotFound_->setVisible(!open && panel_ == kPanelButtons && hooks_ && hooks_->fileMissing && hooks_->fileMissing(tag_));
  const bool play = SliderPlayEnabled(mode);
  sliderPanel_->findChild<QToolButton*>("SliderPlay")->setEnabled(play);
  sliderPanel_->findChild<QToolButton*>("SliderPause")->setEnabled(!play);
  sliderPanel_->findChild<QToolButton*>("SliderStop")->setEnabled(!play);
}

void TPlayerPanels::SetSliderRange() {
  if (!hooks_ || !hooks_->sliderRange || !player_ || !player_->IsOpen()) return;
  const TSliderRange range = hooks_->sliderRange(tag_);
  // Changing the range can push the slider's value to a new limit and emit valueChanged; the lock
  // keeps that from becoming a Seek.
  lock_ = true;
  // A maximum below the minimum is raised to it: 500 and 200 give the range 500 to 500. The tick
  // is likewise kept at 1 or more.
  trackBar_->setRange(static_cast<int>(range.minimum), static_cast<int>(std::max(range.minimum, range.maximum)));
  trackBar_->setTickInterval(static_cast<int>(std::max<std::int64_t>(range.tick, 1)));
  lock_ = false;
}

void TPlayerPanels::TimerTick() {
  UpdateButtons();
  if (panel_ != kPanelSlider || !player_ || !player_->IsOpen()) return;
  // The length is known only once the device has read the file, and a play may have been
  // started by other means than the panel (Play at, autoplay, a click, a script), or the
  // extract changed: the range follows.
  SetSliderRange();
  lock_ = true;
  trackBar_->setValue(static_cast<int>(player_->Position()));
  lock_ = false;
}

void TPlayerPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // isVisibleTo asks whether the recorder would show if this widget did, so the layout is kept up
  // even while the window around it is hidden.
  if (recorderPanel_) LayOutRecorder(recorderPanel_->isVisibleTo(this) || panel_ == kPanelRecorder);
}

void TPlayerPanels::LayOutRecorder(bool visible) {
  if (recorderPanel_ == nullptr) return;
  originalPlay_->hide();
  cancel_->hide();
  if (!visible) {
    recorderPanel_->hide();
    return;
  }
  const QWidget* form = parentWidget() ? parentWidget() : this;
  const TRecorderLayout r = RecorderLayout(form->width(), form->height(), recorderPanel_->width());
  // Only the buttons that are shown take up room. With left 4 and width 28, three shown buttons
  // stand at 4, 32 and 60; if the first is not shown, the second moves to 4.
  int x = r.left;
  for (const auto& [button, shown] : {std::pair{originalPlay_, r.originalPlay}, std::pair{userPlay_, r.userPlay},
                                      std::pair{record_, r.record}, std::pair{cancel_, r.cancel}}) {
    if (!shown) continue;
    button->setFixedSize(std::max(r.buttonWidth, 1), std::max(r.buttonHeight, 1));
    button->move(x, 0);
    button->show();
    x += r.buttonWidth;
  }
  recorderPanel_->setFixedHeight(std::max(r.panelHeight, 1));
  recorderPanel_->show();
}

bool TPlayerPanels::Recording() const { return source_ != nullptr; }

namespace {

// The format the recording asks of the sound input: 16-bit mono at 44.1 kHz, which a wave
// file holds everywhere, else whatever the device prefers when a wave file can hold it.
QAudioFormat RecordingFormat(const QAudioDevice& device) {
  QAudioFormat format;
  format.setSampleRate(44100);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (device.isFormatSupported(format)) return format;
  format = device.preferredFormat();
  // The default-constructed format is not valid, which is how RecordClick learns that there is
  // nothing it can record with.
  return format.sampleFormat() == QAudioFormat::Unknown ? QAudioFormat() : format;
}

}  // namespace

void TPlayerPanels::RecordClick(bool down) {
  // An exception must not travel back through Qt's signal delivery, so it is caught and reported
  // here.
  try {
    if (AccessMode() == amRead) {
      // The click has already pressed the button in, so each exit without a recording has to
      // release it. setChecked does not emit clicked, so this handler is not entered again.
      record_->setChecked(false);
      return;
    }
    if (!down) {
      StopRecording();
      return;
    }
    CloseUserSounds();
    const std::string file = hooks_ && hooks_->recordingFile ? hooks_->recordingFile() : std::string();
    if (file.empty()) {
      record_->setChecked(false);
      return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    const QAudioFormat format = device.isNull() ? QAudioFormat() : RecordingFormat(device);
    if (!format.isValid()) {
      RecordingFailed("No sound input device");
      return;
    }
    // The samples are taken as they come and written as a wave file of our own when the
    // recording stops: the media backend's own recorder fails on wave files.
    source_ = std::make_unique<QAudioSource>(device, format);
    recordFormat_ = format;
    recorded_.clear();
    // The path is kept from the start of the recording. StopRecording writes there without asking
    // the hook again, so showing another element meanwhile does not redirect the sound.
    recordingFile_ = file;
    // The returned device belongs to the audio source and must not be deleted here; DropSource
    // forgets it when the source goes.
    sourceData_ = source_->start();
    if (!sourceData_ || source_->error() != QAudio::NoError) {
      RecordingFailed("The sound input device cannot be opened");
      return;
    }
    connect(sourceData_, &QIODevice::readyRead, this, &TPlayerPanels::TakeRecorded);
    // Only a stop with an error counts as a failure. An ordinary stop does not get here, because
    // DropSource disconnects this handler before it stops the source.
    connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
      if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError)
        RecordingFailed("The sound input device failed");
    });
  } catch (const std::exception& e) {
    DropSource();
    record_->setChecked(false);
    ReportException("Error recording user sound", &e);
  }
}

void TPlayerPanels::TakeRecorded() {
  if (sourceData_) recorded_.append(sourceData_->readAll());
}

void TPlayerPanels::DropSource() {
  if (!source_) return;
  // Both disconnects come before stop, which could otherwise call this panel's handlers in the
  // middle of the clean-up. Releasing the pointer makes Recording() false at once, although the
  // object itself is deleted later.
  if (sourceData_) sourceData_->disconnect(this);
  source_->disconnect(this);
  source_->stop();
  // It may be the sender of the signal being handled.
  source_.release()->deleteLater();
  sourceData_ = nullptr;
}

void TPlayerPanels::RecordingFailed(const std::string& why) {
  // Nothing is written after a failure: the samples taken so far are thrown away. DropSource does
  // nothing if the source was not yet made, as when there is no input device.
  DropSource();
  recorded_.clear();
  if (record_) record_->setChecked(false);
  ReportError("Error recording user sound\r\n" + why);
}

void TPlayerPanels::StopRecording() {
  if (record_) record_->setChecked(false);
  if (!source_) return;
  // The last samples must be read before DropSource, which clears the device pointer. With no
  // recording running the method has already returned, having only released the button.
  TakeRecorded();
  DropSource();
  const QAudioFormat f = recordFormat_;
  const std::string pcm(recorded_.constData(), static_cast<std::size_t>(recorded_.size()));
  recorded_.clear();
  // 8-bit wave samples are unsigned; 16 and 32 bits signed integers, or 32-bit floats.
  if (f.sampleFormat() == QAudioFormat::Unknown) return;
  // The bit depth is the sample size times 8: 16-bit mono has 2 bytes a sample, giving 16, and one
  // second at 44100 Hz is 88200 bytes of samples.
  const std::string bytes =
      WaveFileBytes(pcm, static_cast<std::uint32_t>(f.sampleRate()), static_cast<std::uint16_t>(f.channelCount()),
                    static_cast<std::uint16_t>(f.bytesPerSample() * 8), f.sampleFormat() == QAudioFormat::Float);
  std::string failure;
  if (!ReplaceWholeFile(recordingFile_, bytes, failure)) {
    ReportError("Error recording user sound\r\n" + failure);
    return;
  }
  // The user's play button now has a recording to play: it takes the sound cursor (the
  // pointing hand, as the sound components' own).
  if (userPlay_) userPlay_->setCursor(Qt::PointingHandCursor);
}

void TPlayerPanels::UserPlayClick() {
  // Stopping writes the file, so a recording still under way can be found and played by the lines
  // below.
  if (Recording()) StopRecording();
  const std::string file = hooks_ && hooks_->recordingFile ? hooks_->recordingFile() : std::string();
  if (file.empty() || !FileFound(file)) return;
  // hooks_ needs no test here, since a file name that is not empty can only have come from it.
  if (hooks_->stopPlayers) hooks_->stopPlayers();
  if (!userSound_) userSound_ = MakeMediaPlayer(false);
  if (!userSound_) return;
  // This also closes this panel's own sound, so a second click starts the recording afresh.
  CloseUserSounds();
  if (userSound_->Open(file)) userSound_->Play(true);
}

void TPlayerPanels::CancelClick() {
  // Stopping writes the file, and the deletion below then removes it. The players are closed in
  // between so that none of them holds the file when it is deleted.
  if (Recording()) StopRecording();
  CloseUserSounds();
  if (hooks_ && hooks_->deleteRecording) hooks_->deleteRecording();
}

}  // namespace qv
