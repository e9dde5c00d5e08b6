/*
 * Supplies the rules behind a dialog that changes many priorities at once. An operation code
 * selects the method, the method decides what the controls show, and accepting turns the typed
 * texts into limited numbers and an operation code for the run. The last accepted numbers stay in
 * one static object, which the next accept starts from.
 */
#include "scheduling/modify_priorities.h"

#include <algorithm>

#include "foundation/strings.h"

namespace qv {

TModifyPrioritiesValues& ModifyPrioritiesValues() {
  static TModifyPrioritiesValues values;
  return values;
}

TPriorityMethod MethodOfOperation(std::uint8_t operation) {
  switch (operation) {
    case 9: return pmSpread;
    case 10: return pmIncrease;
    case 11: return pmDecrease;
    default: return pmNone;
  }
}

TPriorityMethodControls ControlsForMethod(TPriorityMethod method) {
  TPriorityMethodControls c;
  switch (method) {
    case pmIncrease:
      c = {true, 0, 100, 90, "0%", "100%", "90", true};
      break;
    case pmDecrease:
      c = {true, 100, 1000, 110, "100%", "10x", "110", true};
      break;
    case pmSpread:
      c.changeEnabled = false;
      c.limitsVisible = false;
      c.changeText.clear();
      break;
    default: break;
  }
  return c;
}

std::optional<std::int32_t> PriorityPercentToPosition(const std::string& percent, std::int32_t queueLength) {
  const std::optional<double> p = NumberOf(percent);
  if (!p || *p < 0 || *p > 100) return std::nullopt;
  // Position 1 is 0 percent and the last position 100 percent, so length - 1 steps lie between
  // them: 25 percent of a queue of 101 gives 25 + 1 = 26.
  return static_cast<std::int32_t>(RoundHalfEven(*p / 100 * (queueLength - 1))) + 1;
}

std::optional<std::string> PriorityPositionToPercent(const std::string& position, std::int32_t queueLength,
                                                     std::int32_t elementTotal) {
  const std::optional<std::int32_t> k = WholeNumberOf(position);
  if (!k || *k < 1 || *k > queueLength) return std::nullopt;
  // A total of 0 or 1 would give a divisor below 1, so 1 is used and position 1 comes out as 0
  // percent.
  const double total = elementTotal > 1 ? elementTotal - 1 : 1;
  return FormatFloat("0.####", (*k - 1) / total * 100);
}

void AcceptModifyPriorities(const std::string& change, const std::string& minimum, const std::string& maximum,
                            TPriorityMethod method, bool limits, std::uint8_t& operation, double& runChange,
                            double& runMinimum, double& runMaximum) {
  TModifyPrioritiesValues& v = ModifyPrioritiesValues();
  // Text that does not read as a number leaves the value of the previous accept in place.
  if (const auto x = NumberOf(change)) v.change = *x;
  if (const auto x = NumberOf(minimum)) v.minimum = *x;
  if (const auto x = NumberOf(maximum)) v.maximum = *x;
  v.minimum = std::clamp(v.minimum, 0.0, 99.0);
  v.maximum = std::clamp(v.maximum, 0.0001, 100.0);
  v.change = std::clamp(v.change, 0.0, 1000.0);
  if (method == pmIncrease) operation = 10;
  if (method == pmDecrease) operation = 11;
  if (method == pmSpread) operation = 9;
  runChange = v.change;
  runMinimum = v.minimum;
  runMaximum = v.maximum;
  if ((method == pmIncrease || method == pmDecrease) && !limits) {
    // Just the run gets the full range; the stored limits stay for a later use.
    runMinimum = 0;
    runMaximum = 100;
  }
}

}  // namespace qv
