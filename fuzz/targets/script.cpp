// Fuzz target of the element script language: any bytes as a script file, run line by
// line on an element of a few components until it ends, waits or has run a bounded
// number of ticks. Nothing crashes and the exercise lists stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "element_window/script_interpreter.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "registries/component_data.h"

namespace {

// An element of five components whose effects do nothing; the timer is a flag.
class TQuietHost final : public qv::TScriptHost {
 public:
  bool armed = false;
  int ComponentCount() override { return 5; }
  std::uint8_t ComponentType(int n) override {
    static const std::uint8_t kTypes[] = {qv::ctText, qv::ctImage, qv::ctSound, qv::ctHTML, qv::ctScript};
    return n >= 1 && n <= 5 ? kTypes[n - 1] : qv::ctNone;
  }
  std::string RegisteredName(int n) override { return "c" + std::to_string(n); }
  std::int32_t ElementCount() override { return 100; }
  void ArmTimer(int) override { armed = true; }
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
  while (script.Running() && host.armed && ticks < qv::TScriptInterpreter::kStepLimit + 2) {
    script.Tick();
    ++ticks;
  }
  QV_FUZZ_CHECK(exercise.pointCount <= qv::TExerciseState::kMaxPoints, "too many points");
  QV_FUZZ_CHECK(exercise.labelCount <= qv::TExerciseState::kMaxLabels, "too many labels");
  return 0;
}
