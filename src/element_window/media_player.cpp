/*
 * Keeps program-wide lists of live players and of files noted as unplayable, plus the installed
 * maker. Players enter and leave the first list through their constructor and destructor, which
 * lets a file be released by whichever players hold it.
 */
#include "element_window/media_player.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace qv {

namespace {

// The players alive in the program, in the order they were made (GUI thread only).
std::vector<TMediaPlayer*>& LivePlayers() {
  static std::vector<TMediaPlayer*> players;
  return players;
}

bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  // Compares the spelling only, without asking the disk: "a/./b.wav" matches "a/b.wav", but a link
  // and its target differ.
  return a == b || fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

std::vector<std::string>& UnplayableFiles() {
  static std::vector<std::string> files;
  return files;
}

TMediaPlayerMaker& Maker() {
  static TMediaPlayerMaker maker;
  return maker;
}

}  // namespace

TMediaPlayer::TMediaPlayer() { LivePlayers().push_back(this); }

TMediaPlayer::~TMediaPlayer() {
  auto& players = LivePlayers();
  players.erase(std::remove(players.begin(), players.end(), this), players.end());
}

void CloseOtherPlayersOf(const std::string& file, const TMediaPlayer* except) {
  std::error_code error;
  // With the error code, a failed lookup returns here instead of throwing.
  if (file.empty() || !std::filesystem::is_regular_file(file, error)) return;
  // A copy: closing a player may make or free others.
  const std::vector<TMediaPlayer*> players = LivePlayers();
  for (TMediaPlayer* player : players) {
    if (player == except) continue;
    const auto& live = LivePlayers();
    // An earlier Close may have freed this player, so its pointer is looked up in the current list
    // before it is used.
    if (std::find(live.begin(), live.end(), player) == live.end()) continue;
    if (player->IsOpen() && SameFile(player->FileName(), file)) player->Close();
  }
}

void NoteUnplayableFile(const std::string& file) {
  // Another spelling of a noted path adds no second entry.
  if (!IsNotedUnplayable(file)) UnplayableFiles().push_back(file);
}

bool IsNotedUnplayable(const std::string& file) {
  const auto& files = UnplayableFiles();
  return std::any_of(files.begin(), files.end(), [&](const std::string& noted) { return SameFile(noted, file); });
}

void ForgetUnplayableFiles() { UnplayableFiles().clear(); }

std::unique_ptr<TMediaPlayer> MakeMediaPlayer(bool video) {
  if (!Maker()) return nullptr;
  return Maker()(video);
}

TMediaPlayerMaker SetMediaPlayerMaker(TMediaPlayerMaker maker) {
  TMediaPlayerMaker previous = std::move(Maker());
  Maker() = std::move(maker);
  // Handing back the old maker lets a caller put it back later.
  return previous;
}

}  // namespace qv
