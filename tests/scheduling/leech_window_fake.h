// An element window for the leech manager's tests: every action it is asked for is
// noted by name ("answer", "grade4", "postpone", ...) in the test's list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scheduling/leech_manager.h"

namespace qv::test {

// `commit` answers whether a grade was still held when the dialog commits it.
inline TLeechWindow RecordingLeechWindow(std::vector<std::string>& calls, std::function<bool()> commit) {
  TLeechWindow w;
  auto note = [&calls](const char* name) { return [&calls, name] { calls.push_back(name); }; };
  w.showAnswer = note("answer");
  w.grade = [&calls](std::uint8_t g) { calls.push_back("grade" + std::to_string(g)); };
  w.commitPendingRepetition = std::move(commit);
  w.startLearning = note("learn");
  w.postpone = note("postpone");
  w.forget = note("forget");
  w.dismiss = note("dismiss");
  w.deleteElement = note("delete");
  w.edit = note("edit");
  w.reschedule = note("reschedule");
  w.editParameters = note("parameters");
  return w;
}

}  // namespace qv::test
