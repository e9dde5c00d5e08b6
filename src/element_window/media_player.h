// The player behind a sound or video component: open a file, play, pause, stop, seek,
// and tell when a play has ended. The windows install the Qt Multimedia player
// (forms/media_player_qt.h); tests may install a fake through SetMediaPlayerMaker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

class TMediaPlayer {
 public:
  // Every player of the program is known while it lives (see CloseOtherPlayersOf).
  TMediaPlayer();
  TMediaPlayer(const TMediaPlayer&) = delete;
  TMediaPlayer& operator=(const TMediaPlayer&) = delete;
  virtual ~TMediaPlayer();

  // Opens the file (a path on the disk); false when it cannot be opened. A file that
  // turns out to be no media the player knows is reported when the player finds out
  // ("Cannot open player device") and leaves the player closed.
  virtual bool Open(const std::string& path) = 0;
  // The file last opened ("" when closed).
  virtual std::string FileName() const = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Plays from the position, or from the start with `rewind`.
  virtual void Play(bool rewind) = 0;
  virtual void Pause() = 0;
  // Stops: a sound stays where it stopped (the next play without a rewind goes on from
  // there); a video goes back to the start, unless it already stands stopped.
  virtual void Stop() = 0;
  virtual bool IsPlaying() const = 0;
  // Position and length in milliseconds.
  virtual std::int64_t Position() const = 0;
  virtual void SetPosition(std::int64_t ms) = 0;
  virtual std::int64_t Length() const = 0;
  // The length of one frame of a video in milliseconds (0: a sound, or not known).
  virtual double FrameLength() const { return 0; }
  // Called once each time a play reaches its end (or the end position of the extract).
  virtual void SetOnEnd(std::function<void()> onEnd) = 0;
  // The next play stops at this position (0: at the end of the file).
  virtual void SetEndPosition(std::int64_t ms) = 0;
};

// One file is held by one player of the whole program: before a player opens the file,
// every other open player that holds it (the element window's, the template window's, the
// registry window's, the program's own sounds) is closed. Nothing when the file does not
// exist (the player will not open it either).
void CloseOtherPlayersOf(const std::string& file, const TMediaPlayer* except);

// A file a player found it cannot play is noted, and not tried again (nor reported again)
// until the user's next action on the players forgets the notes: a display of an element,
// a play the user starts. What the program does on its own in between (autoplay, a retry)
// so brings no second message for the same file.
void NoteUnplayableFile(const std::string& file);
bool IsNotedUnplayable(const std::string& file);
void ForgetUnplayableFiles();

// What makes the players: `video` asks for a player that shows pictures.
using TMediaPlayerMaker = std::function<std::unique_ptr<TMediaPlayer>(bool video)>;

// Makes a player with the installed maker; nullptr when none is installed.
std::unique_ptr<TMediaPlayer> MakeMediaPlayer(bool video);
// Installs the maker (an empty one removes it); returns the previous one.
TMediaPlayerMaker SetMediaPlayerMaker(TMediaPlayerMaker maker);

}  // namespace qv
