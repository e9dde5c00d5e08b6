// The rules of the "Modify Priorities" dialog, which asks once how the priorities of a
// whole subset change: raised or lowered by a percentage within limits, or spread evenly
// over a range of the priority queue. Its values are kept from one use to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

struct TModifyPrioritiesValues {
  double change = 100.0;  // percent applied by Increase and Decrease
  double minimum = 0.0;
  double maximum = 100.0;
};
// The program-wide values.
TModifyPrioritiesValues& ModifyPrioritiesValues();

// The methods in the order of the radio group.
enum TPriorityMethod : int { pmNone = -1, pmIncrease = 0, pmDecrease = 1, pmSpread = 2 };
// The method preselected for an operation code (9 spread, 10 increase, 11 decrease).
TPriorityMethod MethodOfOperation(std::uint8_t operation);

// What the controls show for the method.
struct TPriorityMethodControls {
  bool changeEnabled = true;  // and the bar with its labels visible
  int barMin = 0, barMax = 100, barPosition = 90;
  std::string minLabel, maxLabel, changeText;
  bool limitsVisible = true;
};
TPriorityMethodControls ControlsForMethod(TPriorityMethod method);

// The queue position of a percent (0..100; nothing otherwise) with a queue of the length,
// and the percent of a position (1..length; nothing otherwise) over the element total.
std::optional<std::int32_t> PriorityPercentToPosition(const std::string& percent, std::int32_t queueLength);
std::optional<std::string> PriorityPositionToPercent(const std::string& position, std::int32_t queueLength,
                                                     std::int32_t elementTotal);

// OK: the values read and limited (minimum 0..99, maximum 0.0001..100, change 0..1000),
// the operation code of the method (unchanged with none), and with Increase or Decrease
// without limits the range 0..100 for this run. The program-wide values keep what was
// typed (limited); `minimum` and `maximum` get what the run uses.
void AcceptModifyPriorities(const std::string& change, const std::string& minimum, const std::string& maximum,
                            TPriorityMethod method, bool limits, std::uint8_t& operation, double& runChange,
                            double& runMinimum, double& runMaximum);

}  // namespace qv
