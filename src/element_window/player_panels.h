// The panels under a sound or video component's player: none, the device's buttons, a
// slider, or (sound only) a recorder that lets the user record their own pronunciation and
// compare it with the original. What the panels show is computed here; the windows draw it.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TElWind;

// Where the recorder's buttons stand on a player window of W x H whose recorder panel is
// `panelWidth` wide. "Play original" and "Delete recording" show only on wide windows.
struct TRecorderLayout {
  bool originalPlay = false;  // OPlay
  bool userPlay = true;       // UPlay
  bool record = true;         // URecord
  bool cancel = false;        // UCancel
  int buttonWidth = 0;
  int buttonHeight = 0;
  int left = 0;
  int panelHeight = 0;
  int Count() const { return int(originalPlay) + int(userPlay) + int(record) + int(cancel); }
};
TRecorderLayout RecorderLayout(int width, int height, int panelWidth);

// The modes of a player device.
enum TPlayerMode : std::uint8_t {
  pmNotReady = 0,
  pmStopped = 1,
  pmPlaying = 2,
  pmRecording = 3,
  pmSeeking = 4,
  pmPaused = 5,
  pmOpen = 6
};

// The device buttons of the buttons panel, as bits.
enum TPlayerButton : std::uint8_t {
  pbPlay = 1,
  pbPause = 2,
  pbStop = 4,
  pbNext = 8,
  pbPrevious = 16,
  pbStep = 32,
  pbBack = 64,
  pbRecord = 128
};
// The buttons enabled in the mode on an open (or closed: none) device.
std::uint8_t EnabledPlayerButtons(bool open, std::uint8_t mode);
// The slider panel: Play is enabled unless the device plays or seeks; Pause and Stop
// exactly when Play is not.
bool SliderPlayEnabled(std::uint8_t mode);

// The slider's range: the extract, or up to the length when the extract has no end; its
// tick every ninth of the range.
struct TSliderRange {
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;
  std::int64_t tick = 0;
};
TSliderRange SliderRange(std::int32_t start, std::int32_t end, std::int64_t length);

// The file of the user's recording for the element: the last five digits of its number
// (all of them when it has fewer) with ".wav", in the temp folder.
std::string UserRecordingName(std::int32_t element);

// The bytes of the wave file that holds recorded samples: `pcm` interleaves the channels'
// samples, little-endian, `bitsPerSample` wide; integer samples (8 bits unsigned, 16 or 32
// signed) unless `floatSamples` (32-bit floating point). A partial frame at the end is
// left out.
std::string WaveFileBytes(const std::string& pcm, std::uint32_t sampleRate, std::uint16_t channels,
                          std::uint16_t bitsPerSample, bool floatSamples = false);

// "&None", "&Buttons", "&Slider", "&Recorder": stores the panel of sound or video
// component n (the element is modified only when it changes) and shows it. The recorder
// is for sounds only.
void SetPlayerPanel(TElWind& w, int n, std::uint8_t panel);


// What a button or the slider of a player's panel asks of component n.
enum class TPanelCommand : std::uint8_t {
  Play,      // the device's own buttons
  Pause,
  Stop,
  Next,
  Previous,
  Step,
  Back,
  SliderPlay,
  SliderPause,
  SliderStop,
  Seek,          // the slider moved by the user to `value`
  OriginalPlay,  // the recorder's "play the original"
};
void PlayerPanelCommand(TElWind& w, int n, TPanelCommand command, std::int64_t value = 0);
// A video frame as the players count it: 25 frames a second.
constexpr std::int64_t kVideoFrameMs = 40;
// "&Frames" on video component n: asks for the player's frames per step ("Video frames per
// step", "New value"); 1 to the larger of 50 and the current value is taken, anything else
// asks again, cancel leaves it.
void FramesClick(TElWind& w, int n);
// The device mode of component n's player as the panels show it.
std::uint8_t PlayerMode(TElWind& w, int n);
// The path of the user's recording for the displayed element (the temp folder is made
// when missing); "" without a collection.
std::string UserRecordingFile(TElWind& w);
// "Delete recorded file": deletes the recording, reports a file that stays, and removes
// the temp folder when it is left empty.
void DeleteUserRecording(TElWind& w);

}  // namespace qv
