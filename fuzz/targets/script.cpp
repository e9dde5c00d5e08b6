// Fuzz target of the element script language: any bytes as a script file, run line by
// line on an element of a few components until it ends, has run a bounded number of ticks
// (a loop that never waits runs one line per tick until it is stopped) or has waited 1000 times (a script that
// waits in a loop, for a time or for a frame, runs as long as its element is shown).
// Nothing crashes and the exercise lists stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "element_window/script_interpreter.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "registries/component_data.h"

namespace {

// The ticks a run is given: a loop without a wait goes on until it is stopped.
constexpr int kTickLimit = 100002;

// An element of five components whose effects do nothing; the timer is a flag.
class TQuietHost final : public qv::TScriptHost {
 public:
  bool armed = false;
  int ComponentCount() override { return 5; }
  std::uint8_t ComponentType(int n) override {
    static const std::uint8_t kTypes[] = {qv::ctText, qv::ctImage, qv::ctSound, qv::ctHTML, qv::ctScript};
    return n >= 1 && n <= 5 ? kTypes[n - 1] : std::uint8_t{qv::ctNone};
  }
  std::string RegisteredName(int n) override { return "c" + std::to_string(n); }
  std::int32_t ElementCount() override { return 100; }
  // A timer of more than the next line's millisecond is a WAIT.
  int waits = 0;
  void ArmTimer(int ms) override {
    armed = true;
    if (ms > 1) ++waits;
  }
  void DisarmTimer() override { armed = false; }
  bool ScriptErrorBox(const std::string&) override { return true; }
  void ReportFailure(const std::string&) override {}
  bool PlayerOpen(int) override { return true; }
};

}  // namespace

QV_FUZZ_TARGET(script) {
  qv::fuzz::FuzzHome();  // silent message boxes
  const std::string text(reinterpret_cast<const char*>(data), size);
  TQuietHost host;
  qv::TExerciseState exercise;
  qv::TScriptInterpreter script(host, exercise);
  script.Load(text, 5);
  script.Run();
  int ticks = 0;
  while (script.Running() && host.armed && ticks < kTickLimit && host.waits < 1000) {
    const int line = script.LineNo();
    script.Tick();
    ++ticks;
    // The same line again: a WAITFRAME waiting for its frame.
    if (script.LineNo() == line) ++host.waits;
  }
  QV_FUZZ_CHECK(exercise.pointCount <= qv::TExerciseState::kMaxPoints, "too many points");
  QV_FUZZ_CHECK(exercise.labelCount <= qv::TExerciseState::kMaxLabels, "too many labels");
  return 0;
}
