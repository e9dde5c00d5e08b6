// The element window's scripts: the interpreter (script_interpreter.h) running on the
// displayed element. Script components launch and stop their scripts here, internal
// links to a script's filespace slot run it, and the commands act on the components and
// the program. The windows install the script timer and the few program-wide commands
// (level, access mode, status bar, tips); each left empty does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "element_window/script_interpreter.h"

namespace qv {

class TElWind;
class TElementWindowView;

class TElementScripts final : public TScriptHost {
 public:
  TElementScripts(TElWind& window, TElementWindowView& view);

  TScriptInterpreter& Interpreter() { return interpreter_; }
  TExerciseState& Exercise() { return exercise_; }

  // ---- Ports the windows install -------------------------------------------------------
  // Arms the script timer for the milliseconds; 0 stops it. Its tick calls Tick().
  std::function<void(int)> armTimer;
  // The script error dialog with OK and Cancel; true for OK. Without it the error is
  // reported and the script goes on.
  std::function<bool(const std::string&)> errorBox;
  std::function<void(int)> setLevel;
  std::function<void(int)> setAccessMode;
  std::function<void(bool)> showStatusBar;
  std::function<void()> showTips;
  // FRAME BACKGROUND: draws the picture file onto the element window's background.
  std::function<void(const std::string& path)> drawBackgroundFrame;

  // ---- Operations ------------------------------------------------------------------------
  // Loads the script of the filespace slot for the component (0: from a link); false
  // when its file is missing.
  bool LoadScript(std::int32_t slot, int component);
  // Runs the script of component n (a click on it, PLAY, START).
  void LaunchScript(int n);
  // A click on script component n: stops its running script, or launches it.
  void ToggleScript(int n);
  void StopAllScripts();
  // A link to a script's slot.
  bool RunSlot(std::int32_t slot);
  void Tick() { interpreter_.Tick(); }
  // Displaying another element: the exercises end and no script control remains.
  void ElementChanged();

  // ---- TScriptHost -----------------------------------------------------------------------
  int ComponentCount() override;
  std::uint8_t ComponentType(int n) override;
  std::string RegisteredName(int n) override;
  std::int32_t ElementCount() override;
  int CurrentComponent() override;
  void ArmTimer(int ms) override;
  void DisarmTimer() override;
  void SetButtonRunning(int component, bool running) override;
  // The status bar's hint area: a hint left by the window the script was started from
  // (the script editor's buttons) goes.
  void ClearStatusHint() override;
  bool PlayersBlocked() override;
  bool ScriptErrorBox(const std::string& text) override;
  void ReportFailure(const std::string& text) override;
  void Dismiss() override;
  bool DisplayImage(int n, const std::string& member) override;
  bool ShowFont(int n, const std::string& member) override;
  std::string DrawFrame(int n, const std::string& member) override;
  void GoToElement(std::int32_t element) override;
  void HideComponent(int n) override;
  void ShowComponent(int n) override;
  void ToggleComponent(int n) override;
  // TRANSLATE: the component's translation in place of its text (forced).
  void Translate(int n) override;
  void MoveComponent(int n, int x, int y) override;
  void StartLearning() override;
  void SetLevel(int level) override;
  void SetAccessMode(int mode) override;
  void SendMail(const std::string& address, const std::string& subject, const std::string& text,
                const std::string& name) override;
  void Message(const std::string& text) override;
  void ShowNavigation(bool on) override;
  void ShowStatusBar(bool on) override;
  void StartComponent(int n) override;
  void StopPlayers() override;
  void TextOut(int n, const std::string& text) override;
  void ShowTips() override;
  void OpenAddress(const std::string& address) override;
  bool PlayerOpen(int n) override;
  std::int64_t PlayerPosition(int n) override;

 private:
  // The member of the registry whose name is `name` in its current subset; 0 none.
  std::int32_t FindMember(std::uint8_t kind, const std::string& name);

  TElWind& window_;
  TElementWindowView& view_;
  TExerciseState exercise_;
  TScriptInterpreter interpreter_{*this, exercise_};
};

// The largest script file read; a longer one is reported and not run.
constexpr std::size_t kMaxScriptFileSize = 1 << 20;

}  // namespace qv

namespace qv {

class TDatabase;

// The script text as it is stored: every line without its leading blanks, empty lines
// left out, each line ending with CR LF.
std::string ScriptFileText(const std::string& memo);
// Writes the memo's lines into the script member's file (its slot is made when it has
// none); false, reported ("Cannot save the script"), when nothing was written.
bool SaveScriptMember(TDatabase& db, std::int32_t member, const std::string& memo);
// A new member of the script registry with the name (made unique when another member has
// it) and a slot of its own; 0 when none.
std::int32_t AddScriptMember(TDatabase& db, const std::string& name);

}  // namespace qv
