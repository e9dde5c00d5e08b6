/*
 * Computes what the panels under a player show and carries out what their buttons ask. The first
 * functions are plain calculations on sizes, modes and samples, and touch no window or player. The
 * others take the window and a component number and reach the player through the element's player
 * set, so a component without a player is left alone. The panel choice is stored with the
 * component, while the user's recording is a file in the temp folder named after the displayed
 * element.
 */
#include "element_window/player_panels.h"

#include <algorithm>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/element_players.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"

namespace qv {

// The divisor in each branch matches the number of buttons shown. A width of 120 gives four
// buttons of 30, and a width of 100 gives three of 33 with the delete button but no original play.
// On a window 40 wide with an 80 wide panel, two buttons of 40 start at -20, so the row stays
// centred and overhangs both sides.
TRecorderLayout RecorderLayout(int width, int height, int panelWidth) {
  TRecorderLayout layout;
  layout.buttonHeight = std::min(26, height - 2);
  int total = 0;
  if (width > 104) {
    layout.originalPlay = layout.cancel = true;
    layout.buttonWidth = width / 4;
  } else if (width > 78) {
    layout.cancel = true;
    layout.buttonWidth = width / 3;
  } else if (width > 52) {
    layout.buttonWidth = width / 2;
  } else {
    // Too narrow: two buttons share the panel.
    layout.buttonWidth = panelWidth / 2;
    total = panelWidth;
  }
  if (total == 0) total = layout.buttonWidth * layout.Count();
  layout.left = (width - total) / 2;
  layout.panelHeight = layout.buttonHeight + 1;
  return layout;
}

std::uint8_t EnabledPlayerButtons(bool open, std::uint8_t mode) {
  if (!open || mode == pmNotReady) return 0;
  if (mode == pmPlaying || mode == pmSeeking) return pbPause | pbStop | pbNext | pbPrevious | pbStep | pbBack;
  // Every remaining mode, paused and recording included, gets this set, which has no pause or
  // stop.
  return pbPlay | pbNext | pbPrevious | pbStep | pbBack | pbRecord;
}

bool SliderPlayEnabled(std::uint8_t mode) { return mode != pmPlaying && mode != pmSeeking; }

// With start 1000, no end and a length of 10000 the range is 1000 to 10000 and the tick 1000. The
// division drops the remainder, so a range shorter than 9 gives a tick of 0.
TSliderRange SliderRange(std::int32_t start, std::int32_t end, std::int64_t length) {
  TSliderRange range;
  range.minimum = start;
  range.maximum = end != 0 ? end : length;
  range.tick = (range.maximum - range.minimum) / 9;
  return range;
}

std::string UserRecordingName(std::int32_t element) {
  std::string digits = std::to_string(element);
  // Element 1234567 gives "34567.wav", the same name as element 34567.
  if (digits.size() > 5) digits = digits.substr(digits.size() - 5);
  return digits + ".wav";
}

// Writes a 44-byte header, the whole frames and a pad byte when their size is odd. Ten bytes of
// 16-bit stereo have frames of 4 bytes, so 8 are kept and the file is 52 bytes long. A frame size
// of 0 yields a header without samples.
std::string WaveFileBytes(const std::string& pcm, std::uint32_t sampleRate, std::uint16_t channels,
                          std::uint16_t bitsPerSample, bool floatSamples) {
  const std::uint32_t blockAlign = std::uint32_t{channels} * (bitsPerSample / 8u);
  std::uint64_t dataSize = blockAlign > 0 ? pcm.size() - pcm.size() % blockAlign : 0;
  // The sizes are 32-bit: a longer recording keeps the frames that fit.
  const std::uint64_t most = 0xFFFFFFFFull - 36 - 1;
  if (dataSize > most) dataSize = blockAlign > 0 ? most - most % blockAlign : 0;
  const std::uint32_t pad = static_cast<std::uint32_t>(dataSize & 1);
  std::string bytes;
  bytes.reserve(44 + dataSize + pad);
  // Writes the lowest byte first, as the wave format requires, whatever the machine's own byte
  // order.
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  bytes += "RIFF";
  // The RIFF size covers everything after its own field, pad included, while the data size further
  // down leaves the pad out. Three data bytes give 40 here and 3 there.
  put(static_cast<std::uint32_t>(36 + dataSize + pad), 4);
  bytes += "WAVEfmt ";
  put(16, 4);
  put(floatSamples ? 3 : 1, 2);  // the format tag: PCM integers or IEEE floats
  put(channels, 2);
  put(sampleRate, 4);
  put(sampleRate * blockAlign, 4);
  put(blockAlign, 2);
  put(bitsPerSample, 2);
  bytes += "data";
  put(static_cast<std::uint32_t>(dataSize), 4);
  bytes.append(pcm, 0, static_cast<std::size_t>(dataSize));
  if (pad) bytes.push_back('\0');
  return bytes;
}

void SetPlayerPanel(TElWind& w, int n, std::uint8_t panel) {
  try {
    TComponentData& data = w.ComponentData();
    if (n < 1 || n > data.ComponentCount()) return;
    const std::uint8_t type = data.GetComponentType(n);
    if (type != ctSound && type != ctVideo) return;
    if (panel == kPanelRecorder && type != ctSound) return;
    if (data.GetPanel(n) != panel) {
      TCommandStore store(w);
      data.SetPanel(n, panel);
      w.SetModified(kModifiedOwn);
    }
    // Told also when the stored panel was already the same, so the shown panel always follows the
    // call.
    if (TComponentControl* control = w.Components().Control(n)) control->SetPlayerPanel(panel);
  } catch (const std::exception& e) {
    ReportException("Error setting player panel", &e);
  }
}


namespace {

// How far "Step" and "Back" move a sound's player; a video's moves by its frames per step.
constexpr std::int64_t kPlayerStepMs = 100;

std::int64_t StepLength(TElWind& w, int n) {
  if (w.ComponentData().GetComponentType(n) != ctVideo) return kPlayerStepMs;
  // A video set to 5 frames per step moves by 200 ms.
  return w.Players().FramesPerStep(n) * kVideoFrameMs;
}

}  // namespace

// Only Seek uses the value. Commands that set a position directly do so only on an open player,
// while the play commands go through the player set.
void PlayerPanelCommand(TElWind& w, int n, TPanelCommand command, std::int64_t value) {
  TElementPlayers& players = w.Players();
  TMediaPlayer* player = players.GetPlayer(n);
  if (player == nullptr) return;
  // A button of the panel is the user's own play: a file that failed before is tried (and
  // reported) again.
  ForgetUnplayableFiles();
  switch (command) {
    case TPanelCommand::Play:
      // The extract holds for one play only: it is applied before each.
      if (!players.PreparePlayer(n, false)) return;
      player->Play(false);
      break;
    case TPanelCommand::Pause:
    case TPanelCommand::SliderPause:
      players.PausePlayer(n);
      break;
    case TPanelCommand::Stop:
      // The device's own Stop: it stops where it is, and Play goes on from there.
      players.HoldPlayer(n);
      break;
    case TPanelCommand::Next:
      if (player->IsOpen()) player->SetPosition(player->Length());
      break;
    case TPanelCommand::Previous:
      // Back to the start of the extract (the extract holds for every seek to the start).
      if (!player->IsOpen()) break;
      player->SetPosition(0);
      players.SetPlayerExtraction(n);
      break;
    case TPanelCommand::Step:
      // Held at the length here, and at 0 for Back, so a step near either end stops there.
      if (player->IsOpen()) player->SetPosition(std::min(player->Position() + StepLength(w, n), player->Length()));
      break;
    case TPanelCommand::Back:
      if (player->IsOpen()) player->SetPosition(std::max<std::int64_t>(player->Position() - StepLength(w, n), 0));
      break;
    case TPanelCommand::SliderPlay:
      players.PlayComponent(n, false);
      break;
    case TPanelCommand::SliderStop:
      // The device ends stopped at the start of the extract (a stop keeps the place where
      // the play had got to, however short it ran).
      players.PlayComponent(n, true);
      players.StopPlayer(n);
      if (player->IsOpen()) player->SetPosition(0);
      players.SetPlayerExtraction(n);
      break;
    case TPanelCommand::Seek:
      if (player->IsOpen()) player->SetPosition(value);
      break;
    case TPanelCommand::OriginalPlay:
      players.PlayComponent(n, true);
      break;
  }
}

// Reports three of the modes only: a paused player counts as stopped, which keeps Play enabled on
// the panels.
std::uint8_t PlayerMode(TElWind& w, int n) {
  const TMediaPlayer* player = w.Players().GetPlayer(n);
  if (player == nullptr || !player->IsOpen()) return pmNotReady;
  return player->IsPlaying() ? pmPlaying : pmStopped;
}

std::string UserRecordingFile(TElWind& w) {
  std::string folder;
  if (!GetTempFolder(w.Database(), folder)) return {};
  return JoinPath(folder, UserRecordingName(w.DisplayedElement()));
}

void DeleteUserRecording(TElWind& w) {
  std::string folder;
  if (!GetTempFolder(w.Database(), folder)) return;
  const std::string file = UserRecordingFile(w);
  // A recording that was never made is no error: only a file still there after the attempt is
  // reported.
  if (!RemoveFile(file) && FileFound(file)) ReportError("Cannot delete " + file);
  DeleteIfEmpty(folder);
}

void FramesClick(TElWind& w, int n) {
  TElementPlayers& players = w.Players();
  if (w.ComponentData().GetComponentType(n) != ctVideo || !players.HasOpenPlayer(n)) return;
  const std::int64_t current = players.FramesPerStep(n);
  std::string text = std::to_string(current);
  while (MessageBoxes().InputQuery("Video frames per step", "New value", text, TTextForm::Utf8)) {
    std::int32_t frames = 0;
    // The upper limit grows with the current value, so a player already at 80 accepts 80 again,
    // though one at 10 stops at 50.
    if (ReadInteger(text, frames) == 0 && frames >= 1 && frames <= std::max<std::int64_t>(50, current)) {
      players.SetFramesPerStep(n, frames);
      return;
    }
  }
}

}  // namespace qv
