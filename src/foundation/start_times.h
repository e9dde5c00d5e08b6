// Times through the program's start-up, for measuring where it goes: with the environment
// variable QUELVARON_START_TIMES set (to anything not empty) each step of the start writes
// a line "start-up <milliseconds since the program began> ms: <step>" to the standard
// error. The line of the step "shown" says that the first windows of the collection are
// on the screen and painted. Without the variable nothing is written.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The fields of a process's status line ("/proc/<process>/stat", "self" for this one)
// after its name, so that the first is field 3 (the state); empty when it cannot be read.
std::vector<std::string> ProcessStatusFields(const std::string& process);

// Starts the clock of the start-up (the program's first step); later calls do nothing.
void BeginStartTimes();
// Writes the step's line when the start-up is being timed.
void MarkStartTime(const char* step);
// Whether the start-up is being timed.
bool StartTimesWanted();

}  // namespace qv
