/*
 * Plays the sound and video of the displayed element's components, and single sounds by member
 * number through one player of its own. The constructor hooks this into the window's services. A
 * component play goes through PreparePlayer, which opens the file, stops the other components and
 * applies the extract; PlayComponent then starts it, and the end callback leads to PlayerEnded.
 * The flag continuousPlay_ is shared by the components: stopping an open player clears it, so
 * PlayComponent sets it last. Component numbers count from 1, and players are looked up through
 * GetPlayer, not stored here.
 */
#include "element_window/element_players.h"

#include <algorithm>
#include <exception>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/component_controls.h"
#include "element_window/component_windows.h"
#include "element_window/element_scripts.h"
#include "element_window/player_panels.h"
#include "element_window/element_window.h"
#include "element_window/script_interpreter.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"

namespace qv {

namespace {

// Consulted before component players are opened or played. PlaySoundMember doesn't ask it, so
// sounds played by member number are not held back by this option.
bool Blocked() { return CollectionOptions().blockPlayers; }

}  // namespace

// The handlers capture this, so they may be called only while this object lives. stopPlayers
// passes 0, which matches no component number, so no component is spared. The startComponent
// handler takes a copy of the previous one before replacing it and hands it the components that
// are neither sound, video nor binary.
TElementPlayers::TElementPlayers(TElWind& window) : window_(window) {
  TElWindServices& services = window_.Services();
  services.openPlayers = [this] { OpenPlayers(); };
  services.stopPlayers = [this] { StopOtherPlayers(0); };
  services.closePlayers = [this] {
    ClosePlayers();
    CloseProgramPlayer();
  };
  services.playSoundMember = [this](std::int32_t member) { return PlaySoundMember(member); };
  services.enableAutoplay = [this] { Autoplay(false); };
  // Scripts start as before; sound, video and program files start here.
  services.startComponent = [this, scripts = services.startComponent](int n) {
    TComponentData& data = window_.ComponentData();
    if (n < 1 || n > data.ComponentCount()) return;
    const std::uint8_t type = data.GetComponentType(n);
    if (type == ctSound || type == ctVideo) {
      PlayComponent(n, false);
    } else if (type == ctBinary) {
      TRegistry* binaries = window_.Database().GetRegistry(rkBinary);
      if (binaries != nullptr && data.GetBinaryMember(n) > 0) RunBinaryMember(window_.Database(), *binaries, data.GetBinaryMember(n));
    } else if (scripts) {
      scripts(n);
    }
  };
}

TElementPlayers::~TElementPlayers() = default;

bool TElementPlayers::IsPlayerComponent(int n) const {
  const TComponentData& data = window_.ComponentData();
  if (n < 1 || n > data.ComponentCount()) return false;
  const std::uint8_t type = data.GetComponentType(n);
  return type == ctSound || type == ctVideo;
}

// Null covers a number out of range, a component that is neither sound nor video, one without a
// control, and a lookup that threw. Callers therefore test for null and need no range check of
// their own.
TMediaPlayer* TElementPlayers::GetPlayer(int n) const {
  try {
    if (!IsPlayerComponent(n)) return nullptr;
    TComponentControl* control = window_.Components().Control(n);
    return control != nullptr ? control->MediaPlayer() : nullptr;
  } catch (const std::exception& e) {
    ReportException("Cannot get player #" + std::to_string(n), &e);
    return nullptr;
  }
}

bool TElementPlayers::HasOpenPlayer(int n) const {
  const TMediaPlayer* player = GetPlayer(n);
  return player != nullptr && player->IsOpen();
}

// Asking about a component that is not sound or video counts as a caller's mistake and is
// reported, unlike in HasOpenPlayer, which just answers false.
bool TElementPlayers::IsBusy(int n) const {
  if (!IsPlayerComponent(n)) {
    ReportBug("IsBusy called on non-player device");
    return false;
  }
  const TMediaPlayer* player = GetPlayer(n);
  return player != nullptr && player->IsOpen() && player->IsPlaying();
}

std::string TElementPlayers::ComponentFile(int n) const {
  std::string path, name;
  window_.Components().GetComponentFile(n, false, path, name);
  return path;
}

void TElementPlayers::WatchEnd(int n, TMediaPlayer& player) {
  player.SetOnEnd([this, n] { PlayerEnded(n); });
}

// Returns false when the component has no file or the opening threw; otherwise the player's own
// answer. Other holders of the file are closed only if this player is still closed, and the end
// callback is set before the file opens.
bool TElementPlayers::OpenPlayer(int n, TMediaPlayer& player) {
  try {
    const std::string file = ComponentFile(n);
    if (file.empty()) return false;
    if (!player.IsOpen()) {
      CloseSameFilePlayers(&player, file);
      // ...and any other player of the program that holds the file.
      CloseOtherPlayersOf(file, &player);
    }
    WatchEnd(n, player);
    return player.Open(file);
  } catch (const std::exception& e) {
    ReportException("Cannot open player device", &e);
    return false;
  }
}

// Compares file names exactly as the players give them. The player passed in is skipped, so it
// never closes itself.
void TElementPlayers::CloseSameFilePlayers(const TMediaPlayer* player, const std::string& file) {
  try {
    for (int k = 1; k <= window_.ComponentData().ComponentCount(); ++k) {
      TMediaPlayer* other = GetPlayer(k);
      if (other != nullptr && other != player && other->IsOpen() && other->FileName() == file) other->Close();
    }
  } catch (const std::exception& e) {
    ReportException("Error closing same-file players for: " + file, &e);
  }
}

// Brings the player to the point where Play can follow; false means nothing may be played. The
// others are stopped only once this one is open, so a file that fails to open leaves a running
// play alone. The rewind comes before the extract is applied: with a range of 2000 to 5000,
// position 0 lies before the start and is moved on to 2000.
bool TElementPlayers::PreparePlayer(int n, bool rewind) {
  if (Blocked()) return false;
  try {
    TMediaPlayer* player = GetPlayer(n);
    if (player == nullptr) return false;
    if (!player->IsOpen() && !OpenPlayer(n, *player)) return false;
    if (!player->IsOpen()) return false;
    StopOtherPlayers(n);
    if (rewind) player->SetPosition(0);
    SetPlayerExtraction(n);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error preparing player #" + std::to_string(n), &e);
    return false;
  }
}

// Carries the stored range over to the open player. An end of 0 means no end limit, so 0 to 0, or
// 0 to the full length, is the whole file: the limit is lifted and the position stays where it is.
void TElementPlayers::SetPlayerExtraction(int n) {
  try {
    TMediaPlayer* player = GetPlayer(n);
    if (player == nullptr || !player->IsOpen()) return;
    std::int32_t start = 0, end = 0;
    window_.ComponentData().GetPlayRange(n, start, end);
    const std::int64_t length = player->Length();
    if (start == 0 && (end == 0 || end == length)) {
      player->SetEndPosition(0);
      return;
    }
    // The length is known once the player has read the file: an end beyond it is cut.
    if (length > 0 && length < end) {
      // The cut is written back to the component's data and marks the element modified, so merely
      // preparing a play can change the element. With a length of 8000, a range of 2000 to 9000
      // becomes 2000 to 8000. A length of 0 never gets here, or it would wipe out the end.
      TCommandStore store(window_);
      end = static_cast<std::int32_t>(length);
      window_.ComponentData().SetPlayRange(n, start, end);
      window_.SetModified(kModifiedOwn);
    }
    player->SetEndPosition(end);
    // A play that stands inside the extract goes on from there; any other (one that had
    // reached the end of the file too) starts it.
    const std::int64_t at = player->Position();
    // For a range of 2000 to 5000 a position of 3000 is kept, while 1000 and 5000 both go to 2000:
    // the end itself already counts as outside.
    if (at < start || (end > 0 && at >= end) || (length > 0 && at >= length)) player->SetPosition(start);
  } catch (const std::exception& e) {
    ReportException("Cannot set player extraction", &e);
  }
}

void TElementPlayers::PlayComponent(int n, bool rewind) {
  if (Blocked() || !PreparePlayer(n, rewind)) return;
  CloseProgramPlayer();
  TMediaPlayer* player = GetPlayer(n);
  if (player == nullptr) return;
  // Set again here because PreparePlayer skips OpenPlayer, and with it the callback, when the
  // player was already open.
  WatchEnd(n, *player);
  player->Play(false);
  // Must follow PreparePlayer: stopping the other open players there clears the flag.
  continuousPlay_ = window_.ComponentData().GetContinuous(n);
}

void TElementPlayers::PausePlayer(int n) {
  if (TMediaPlayer* player = GetPlayer(n); player != nullptr && player->IsOpen()) player->Pause();
}

// Drops the continuous play before stopping, so an end reported from then on doesn't start the
// extract again.
void TElementPlayers::StopPlayer(int n) {
  TMediaPlayer* player = GetPlayer(n);
  if (player == nullptr || !player->IsOpen()) return;
  continuousPlay_ = false;
  player->Stop();
}

// Unlike PausePlayer this also ends continuous play, and it leaves a player that isn't playing
// untouched.
void TElementPlayers::HoldPlayer(int n) {
  TMediaPlayer* player = GetPlayer(n);
  if (player == nullptr || !player->IsOpen()) return;
  continuousPlay_ = false;
  if (player->IsPlaying()) player->Pause();
}

void TElementPlayers::StopOtherPlayers(int except) {
  try {
    for (int k = 1; k <= window_.ComponentData().ComponentCount(); ++k)
      if (k != except) StopPlayer(k);
  } catch (const std::exception& e) {
    ReportException("Error closing player devices", &e);
  }
}

// The step set for the component is forgotten even if its player is not open.
void TElementPlayers::ClosePlayer(int n) {
  framesPerStep_.erase(n);
  if (TMediaPlayer* player = GetPlayer(n); player != nullptr && player->IsOpen()) player->Close();
}

// A step set by SetFramesPerStep wins. Otherwise it is a tenth of the file's frames, rounded down
// and at least 1: 250 frames give 25, while 5 frames, or no open player, give 1. The computed
// value is not stored, so it follows the length.
std::int64_t TElementPlayers::FramesPerStep(int n) const {
  if (const auto it = framesPerStep_.find(n); it != framesPerStep_.end()) return it->second;
  const TMediaPlayer* player = GetPlayer(n);
  const std::int64_t length = player != nullptr && player->IsOpen() ? player->Length() : 0;
  return std::max<std::int64_t>(1, length / kVideoFrameMs / 10);
}

void TElementPlayers::SetFramesPerStep(int n, std::int64_t frames) { framesPerStep_[n] = std::max<std::int64_t>(1, frames); }

void TElementPlayers::ClosePlayers() {
  try {
    continuousPlay_ = false;
    for (int k = 1; k <= window_.ComponentData().ComponentCount(); ++k) ClosePlayer(k);
  } catch (const std::exception& e) {
    ReportException("Error closing player devices", &e);
  }
}

// Opens the files and sets their extracts without playing anything. Components without a member
// are passed over; where opening fails, SetPlayerExtraction finds the player closed and does
// nothing.
void TElementPlayers::OpenPlayers() {
  if (Blocked()) return;
  // Each display tries every file again: one that failed is reported once more.
  ForgetUnplayableFiles();
  try {
    TComponentData& data = window_.ComponentData();
    for (int k = 1; k <= data.ComponentCount(); ++k) {
      const std::uint8_t type = data.GetComponentType(k);
      const std::int32_t member = type == ctSound ? data.GetSoundMember(k) : type == ctVideo ? data.GetVideoMember(k) : 0;
      TMediaPlayer* player = member > 0 ? GetPlayer(k) : nullptr;
      if (player == nullptr) continue;
      if (!player->IsOpen()) OpenPlayer(k, *player);
      SetPlayerExtraction(k);
    }
  } catch (const std::exception& e) {
    ReportException("Error opening player devices", &e);
  }
}

// Goes through the service rather than straight to PlayComponent, so that scripts and program
// files are started by the same call.
void TElementPlayers::StartComponent(int n) {
  if (window_.Services().startComponent) window_.Services().startComponent(n);
}

void TElementPlayers::RestartComponent(int n) {
  if (IsPlayerComponent(n)) PlayComponent(n, true);
  else StartComponent(n);
}

// Starts at most one component. With repeat the element's autoplay setting is ignored, but an
// element must still be displayed.
void TElementPlayers::Autoplay(bool repeat) {
  try {
    TComponentData& data = window_.ComponentData();
    if (window_.DisplayedElement() == 0 || (!repeat && !data.GetAutoPlay())) return;
    // Repeat Autoplay is the user's own play (the automatic one belongs to the display).
    if (repeat) ForgetUnplayableFiles();
    const int count = data.ComponentCount();
    for (int k = 1; k <= count; ++k) {
      const std::uint8_t state = data.GetDisplayState(k);
      // The mask holds one bit per display state: for state 2 a mask of 4 (binary 100) shifted
      // right by 2 gives 1, a match. One such sound is enough for nothing to be started here.
      if (data.GetComponentType(k) == ctSound && state <= 7 && ((data.GetPlayAt(k) >> state) & 1)) return;
    }
    for (int k = 1; k <= count; ++k) {
      const std::uint8_t type = data.GetComponentType(k);
      const std::uint8_t state = data.GetDisplayState(k);
      // The first match in component order wins, tested the same way but on the display mask.
      if ((type == ctSound || type == ctVideo || type == ctScript || type == ctBinary) && state <= 7 &&
          ((data.GetDisplayAt(k) >> state) & 1)) {
        StartComponent(k);
        return;
      }
    }
    for (int k = 1; k <= count; ++k)
      if (data.GetComponentType(k) == ctScript) {
        // Reached when no component matched its display mask: the first script runs whatever its
        // state.
        window_.Scripts().LaunchScript(k);
        return;
      }
  } catch (const std::exception& e) {
    ReportException("Error in autoplay", &e);
  }
}

// The script interpreter is told of the end even when the extract is started again, so a waiting
// script isn't held up by continuous play.
void TElementPlayers::PlayerEnded(int n) {
  TMediaPlayer* player = GetPlayer(n);
  if (player != nullptr && continuousPlay_ && player->IsOpen()) {
    // Continuous play: the extract again from its start.
    std::int32_t start = 0, end = 0;
    window_.ComponentData().GetPlayRange(n, start, end);
    // Needed for a whole-file range, where SetPlayerExtraction returns without moving the position
    // and the play would stay at its end.
    player->SetPosition(start);
    SetPlayerExtraction(n);
    player->Play(false);
  }
  // A script waiting at PLAY goes on.
  window_.Scripts().Interpreter().PlayerEnded();
}

void TElementPlayers::GetExtraction(int n, std::int32_t& start, std::int32_t& end) const {
  window_.ComponentData().GetPlayRange(n, start, end);
}

// Changes the stored range only. An open player keeps its old limits until SetPlayerExtraction
// runs, which is why ResetExtract calls it afterwards.
void TElementPlayers::SetExtraction(int n, std::int32_t start, std::int32_t end) {
  if (!IsPlayerComponent(n)) return;
  TCommandStore store(window_);
  window_.ComponentData().SetPlayRange(n, start, end);
  window_.SetModified(kModifiedOwn);
}

void TElementPlayers::ResetExtract(int n) {
  if (!IsPlayerComponent(n)) return;
  if (AskYesNoCancel("Reset extract?") != idYes) return;
  SetExtraction(n, 0, 0);
  SetPlayerExtraction(n);
}

void TElementPlayers::ToggleContinuous(int n) {
  if (!IsPlayerComponent(n)) return;
  TCommandStore store(window_);
  TComponentData& data = window_.ComponentData();
  const bool on = !data.GetContinuous(n);
  data.SetContinuous(n, on);
  window_.SetModified(kModifiedOwn);
  // The shared flag belongs to the component now playing, so toggling one that isn't playing
  // changes just its stored setting, read at its next play.
  if (const TMediaPlayer* player = GetPlayer(n); player != nullptr && player->IsPlaying()) continuousPlay_ = on;
}

void TElementPlayers::SetAutoPlay(bool on) {
  TCommandStore store(window_);
  window_.ComponentData().SetAutoPlay(on);
  // AutoPlay is part of the layout an element takes from its template (as its colour and
  // scaling are): with a template it is stored there, else with the element's own data.
  window_.SetModified(kModifiedTemplate);
}

// False means a failure that has been reported. True also covers having nothing to play with:
// member 0, no sound registry, or no player available.
bool TElementPlayers::PlaySoundMember(std::int32_t member) {
  if (member == 0) return true;
  const std::string failure = "Cannot play sound #" + std::to_string(member);
  try {
    TRegistry* sounds = window_.Database().GetRegistry(rkSound);
    if (sounds == nullptr) return true;
    // A member the registry has not, or whose file is gone, is a sound that cannot play:
    // said in these words (the registry's own report would not name the sound).
    std::string path;
    std::int32_t found = member;
    if (member < 0 || member > sounds->GetMemberCount() ||
        GetMemberFile(window_.Database(), *sounds, found, fmSearch, path, false) != mfsFound) {
      ReportError(failure);
      return false;
    }
    // Created at the first sound and kept for later ones.
    if (!programPlayer_) programPlayer_ = MakeMediaPlayer(false);
    if (!programPlayer_) return true;  // no sound output in this program
    // Closed first, since the player may still hold the file of the previous sound; then other
    // holders of the new file are closed before it is opened.
    programPlayer_->Close();
    CloseOtherPlayersOf(path, programPlayer_.get());
    if (!programPlayer_->Open(path)) {
      ReportError(failure);
      return false;
    }
    programPlayer_->Play(true);
    return true;
  } catch (const std::exception& e) {
    ReportException(failure, &e);
    return false;
  }
}

void TElementPlayers::CloseProgramPlayer() {
  if (programPlayer_ && programPlayer_->IsOpen()) programPlayer_->Close();
}

}  // namespace qv
