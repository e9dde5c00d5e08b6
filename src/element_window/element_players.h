// The players of an element's sound and video components: opening the files (one file is
// never held by two players at once), playing, pausing and stopping, the stored extract
// of a component (start and end in milliseconds; 0 and 0 the whole file), continuous
// play, the element's autoplay, the start of components by a click or a script, and the
// program's own player of sound members (the grade feedback's success and failure
// sounds). Nothing opens or plays while the collection's "Block players" is on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "element_window/media_player.h"

namespace qv {

class TElWind;

class TElementPlayers {
 public:
  // Installs itself on the window's services (open, stop and close the players, start a
  // component, autoplay, play a sound member).
  explicit TElementPlayers(TElWind& window);
  ~TElementPlayers();

  // The player of a sound or video component whose control exists, else nullptr.
  TMediaPlayer* GetPlayer(int n) const;
  bool HasOpenPlayer(int n) const;
  bool IsBusy(int n) const;

  // Opens the component's player when closed, stops the others and applies the extract;
  // false when it cannot play.
  bool PreparePlayer(int n, bool rewind);
  void PlayComponent(int n, bool rewind);
  // A playing player pauses, a paused one resumes.
  void PausePlayer(int n);
  void StopPlayer(int n);
  // Stops a playing player where it is (the buttons panel's Stop): the next play goes on
  // from there.
  void HoldPlayer(int n);
  // Stops every sound and video player but `except` (0 stops all).
  void StopOtherPlayers(int except);
  void ClosePlayer(int n);
  void ClosePlayers();
  // Opens every sound and video component that has a member, with its extract.
  void OpenPlayers();
  // Closes the other players of the element that hold the file.
  void CloseSameFilePlayers(const TMediaPlayer* player, const std::string& file);
  void SetPlayerExtraction(int n);

  // Sound and video play, scripts run, program files open; with `rewind` from the start.
  void StartComponent(int n);
  void RestartComponent(int n);
  // The element's autoplay: without `repeat` only when the element's AutoPlay is on.
  void Autoplay(bool repeat);
  // A play of component n reached its end (or its extract's end).
  void PlayerEnded(int n);

  // The extract of a component and "Reset extract".
  void GetExtraction(int n, std::int32_t& start, std::int32_t& end) const;
  void SetExtraction(int n, std::int32_t start, std::int32_t end);
  void ResetExtract(int n);
  // "Continuous": replays the component at each end while on.
  void ToggleContinuous(int n);
  bool ContinuousPlay() const { return continuousPlay_; }
  // The element's "A&utoPlay".
  void SetAutoPlay(bool on);
  // The video frames that "Step" and "Back" move component n's player: a tenth of the
  // length (at least one frame) until "&Frames" sets it; it lasts while the player is open.
  std::int64_t FramesPerStep(int n) const;
  void SetFramesPerStep(int n, std::int64_t frames);

  // The program's own player (the grade feedback, test sounds): plays the sound
  // member's file. Member 0 does nothing; a member that cannot play (none such, its file
  // gone, the player cannot open it) says "Cannot play sound #" and the number: false.
  bool PlaySoundMember(std::int32_t member);
  TMediaPlayer* ProgramPlayer() const { return programPlayer_.get(); }
  void CloseProgramPlayer();

 private:
  bool IsPlayerComponent(int n) const;
  std::string ComponentFile(int n) const;
  bool OpenPlayer(int n, TMediaPlayer& player);
  void WatchEnd(int n, TMediaPlayer& player);

  TElWind& window_;
  std::unique_ptr<TMediaPlayer> programPlayer_;
  bool continuousPlay_ = false;
  std::map<int, std::int64_t> framesPerStep_;
};

}  // namespace qv
