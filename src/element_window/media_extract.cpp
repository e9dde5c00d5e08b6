/*
 * Lets a dialog choose the section of a media file that a component plays, and supplies the number
 * parsing, time text and scroll range for it. The section travels as a start and end pair from the
 * players to the dialog and back, and is stored only on OK.
 */
#include "element_window/media_extract.h"

#include <algorithm>

#include "element_window/element_players.h"
#include "element_window/element_scripts.h"
#include "element_window/element_window.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"

namespace qv {

bool ReadPositionField(const std::string& text, std::int32_t& value) {
  // The result is the 1-based place of the first wrong character, or 0 for success: "12x4" gives
  // 3, so "12" is read again and the value is 12.
  const std::int32_t wrong = ReadInteger(text, value);
  if (wrong == 0) return true;
  // What stands before the wrong character still counts.
  if (ReadInteger(text.substr(0, static_cast<std::size_t>(wrong - 1)), value) != 0) value = 0;
  return false;
}

std::string ExtractTimeText(std::int64_t position) {
  return "Time: " + FormatFloat("###0.###", static_cast<double>(position) / 1000.0) + " sec.";
}

int ExtractScrollMaximum(std::int64_t length) {
  // Clamped before narrowing to int: a length of 0 gives 1, and 50000 gives 32000.
  return static_cast<int>(std::clamp<std::int64_t>(length, 1, 32000));
}

void ExtractSection(TElWind& w, int n, const TExtractDialog& dialog) {
  TElementPlayers& players = w.Players();
  if (!dialog || !players.HasOpenPlayer(n)) return;
  try {
    // Read before the players close, since a closed player has no file name.
    const std::string file = players.GetPlayer(n)->FileName();
    const bool video = w.ComponentData().GetComponentType(n) == ctVideo;
    // The dialog's own player holds the file while it is open.
    players.ClosePlayers();
    w.Scripts().StopAllScripts();
    std::int32_t start = 0, end = 0;
    players.GetExtraction(n, start, end);
    bool changed = false;
    w.LockDeactivation(true, changed);
    const bool ok = dialog(file, video, start, end);
    w.UnlockDeactivation(changed);
    players.OpenPlayers();
    if (ok) players.SetExtraction(n, start, end);
    // Applied after a cancel too, because the players have just been reopened.
    players.SetPlayerExtraction(n);
  } catch (const std::exception& e) {
    ReportException("Error extracting a section", &e);
  }
}

}  // namespace qv
