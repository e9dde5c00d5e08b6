// The element script language: a script component's program, one command per line,
// executed one line per tick of the element window's script timer. The interpreter knows
// the language (tokens, argument kinds, checks and messages, jumps and waits); what a
// command does to the element window and the program goes through TScriptHost, which the
// element window implements and the tests replace with a recorder.
//
// Nothing a script says reaches beyond the program: there is no command that runs a
// program or names a file, and addresses open only as web or mail addresses. One line
// runs per tick, so a script that never waits keeps the program responsive until it is
// stopped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/string_lists.h"

namespace qv {

// The state of the exercises a script sets up: the hit test and drag-and-match. The
// element window keeps it; displaying another element clears it (ClearForNewElement).
struct TExerciseState {
  static constexpr int kMaxPoints = 20;
  static constexpr int kMaxLabels = 10;
  std::uint8_t hitTestComponent = 0;
  std::uint8_t pointCount = 0;
  std::array<TPoint, kMaxPoints> points{};
  std::uint8_t dragMatchMode = 0;  // 0 off, 1 one picture with rectangles, 2 several pictures
  std::uint8_t labelCount = 0;
  std::array<int, kMaxLabels> labels{};
  std::array<int, kMaxLabels> pictures{};
  std::array<bool, kMaxLabels> matched{};
  bool dragTextMode = true;  // a dragged label turns transparent
  std::uint8_t waitGradeComponent = 0;

  // What displaying another element clears (the drag text mode stays).
  void ClearForNewElement();
};

// Grades of the exercises: Good, Fail, and no grade yet.
constexpr std::uint8_t kExerciseGood = 4;
constexpr std::uint8_t kExerciseFail = 2;
constexpr std::uint8_t kExerciseNoGrade = 255;

// The hit test: Good when the point lies in the hit area (the convex hull of the points,
// bounds included), else Fail. A hit area of more than 5 points cannot be tested: it
// throws.
std::uint8_t TestHitArea(const TExerciseState& state, int x, int y);
// One picture (mode 1): the drop point (x, y) of `label` against its rectangles, which
// lie on the picture whose control stands at (pictureLeft, pictureTop).
std::uint8_t MatchLabelOnPicture(TExerciseState& state, int x, int y, int label, int pictureLeft, int pictureTop);
// Several pictures (mode 2): `onPicture` tells whether the drop point lies on picture i
// (an index into the picture list).
template <class TOnPicture>
std::uint8_t MatchLabelOnPictures(TExerciseState& state, int label, TOnPicture onPicture) {
  int entry = -1;
  for (int i = 0; i < state.labelCount && i < TExerciseState::kMaxLabels; ++i)
    if (state.labels[i] == label) {
      entry = i;
      break;
    }
  if (entry < 0) return kExerciseFail;
  state.matched[entry] = false;
  if (!onPicture(entry)) return kExerciseFail;
  state.matched[entry] = true;
  for (int i = 0; i < state.labelCount; ++i)
    if (!state.matched[i]) return kExerciseNoGrade;
  return kExerciseGood;
}

// What the commands do. Every effect does nothing unless the element window implements
// it; component numbers given are 1..ComponentCount().
class TScriptHost {
 public:
  virtual ~TScriptHost() = default;

  // The displayed element.
  virtual int ComponentCount() = 0;
  virtual std::uint8_t ComponentType(int n) = 0;
  // The name of the registry member component n shows ("" none).
  virtual std::string RegisteredName(int n) { return {}; }
  virtual std::int32_t ElementCount() = 0;
  // The element window's current component (0 none).
  virtual int CurrentComponent() { return 0; }

  // The script timer: the next line runs after `ms` milliseconds; Disarm stops it.
  virtual void ArmTimer(int ms) = 0;
  virtual void DisarmTimer() = 0;
  // The button of the script's component takes its running or idle look.
  virtual void SetButtonRunning(int component, bool running) {}
  // The status bar's hint area is emptied when a script starts.
  virtual void ClearStatusHint() {}
  // The players and scripts are blocked (the collection's "Block players").
  virtual bool PlayersBlocked() { return false; }
  // A script error: the dialog with OK and Cancel; true to go on (OK).
  virtual bool ScriptErrorBox(const std::string& text) = 0;
  // A failure outside the script's own errors.
  virtual void ReportFailure(const std::string& text) = 0;

  // ---- Effects ------------------------------------------------------------------------
  virtual void Dismiss() {}
  // False when the image member is not found.
  virtual bool DisplayImage(int n, const std::string& member) { return false; }
  virtual bool ShowFont(int n, const std::string& member) { return false; }
  // Draws a frame of an image member on component n (0: the background); "" or the
  // message of what failed.
  virtual std::string DrawFrame(int n, const std::string& member) { return "Image not in registry in FRAME"; }
  virtual void GoToElement(std::int32_t element) {}
  virtual void HideComponent(int n) {}
  virtual void ShowComponent(int n) {}
  virtual void ToggleComponent(int n) {}
  virtual void MoveComponent(int n, int x, int y) {}
  virtual void StartLearning() {}
  virtual void SetLevel(int level) {}
  virtual void SetAccessMode(int mode) {}
  virtual void SendMail(const std::string& address, const std::string& subject, const std::string& text,
                        const std::string& name) {}
  virtual void Message(const std::string& text) {}
  virtual void ShowNavigation(bool on) {}
  virtual void ShowStatusBar(bool on) {}
  // Posts the start of component n (plays, runs or opens it).
  virtual void StartComponent(int n) {}
  virtual void StopPlayers() {}
  virtual void TextOut(int n, const std::string& text) {}
  virtual void ShowTips() {}
  virtual void Translate(int n) {}
  virtual void OpenAddress(const std::string& address) {}
  // The player of component n: open, and its position.
  virtual bool PlayerOpen(int n) { return false; }
  virtual std::int64_t PlayerPosition(int n) { return 0; }
};

class TScriptInterpreter {
 public:
  // Scripts longer than this cannot be searched for a GOTO label.
  static constexpr int kLabelSearchLines = 256;

  TScriptInterpreter(TScriptHost& host, TExerciseState& exercise) : host_(host), exercise_(exercise) {}

  // Loads the lines of a script (8-bit text, one command per line) for `component` (0 a
  // script started from a link); the line number goes back to 1.
  void Load(const std::string& text, int component);
  // Starts the loaded script: its first line runs at once.
  void Run();
  // A tick of the script timer: the next line runs.
  void Tick();
  void Stop();
  // The player's play ended; a script waiting at PLAY goes on.
  void PlayerEnded();
  // The grade's feedback is shown; a script waiting at WAITGRADE goes on.
  void GradeShown();
  // Arms the timer for the next line at once.
  void Continue() { host_.ArmTimer(1); }

  bool Running() const { return running_; }
  int LineNo() const { return lineNo_; }
  // The component whose script runs; 0 when none runs or it came from a link.
  int ScriptComponent() const { return running_ ? component_ : 0; }
  bool WaitingForPlayer() const { return waitForPlayer_; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // Runs one line as the step does (the timer is armed as the command decides).
  void ExecuteCommand(const std::string& line);

 private:
  void ExecuteLine();
  void Error(const std::string& message);
  // The argument kinds; each reports its own errors and gives its fallback.
  int ComponentArg(const std::string& command, const std::string& token);
  int CoordinateArg(const std::string& command, const std::string& token);
  std::int32_t ElementArg(const std::string& command, const std::string& token);
  // After the last argument only a trailing comment may follow.
  void CheckNoMore(const std::string& command, std::string& rest);
  void GoTo(const std::string& argument);
  void DragMatch(std::string& rest);
  bool Playable(int n);

  TScriptHost& host_;
  TExerciseState& exercise_;
  std::vector<std::string> lines_;
  std::string current_;  // the line being executed
  int lineNo_ = 1;
  int component_ = 0;
  bool running_ = false;
  bool waitForPlayer_ = false;
  bool rearm_ = false;
};

}  // namespace qv
