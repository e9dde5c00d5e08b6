// A plan written as a plan file from its rows and loaded, as the plan window opens one.
#pragma once

#include <string>
#include <vector>

#include "plan_sleep/plan.h"
#include "support/temp_home.h"

namespace qv::test {

inline TPlan LoadPlanRows(const std::string& path, const std::string& hours, const std::vector<std::string>& rows) {
  std::string text = "[Length]\r\nHours=" + hours + "\r\n[Schedule]\r\n";
  for (std::size_t i = 0; i < rows.size(); ++i) text += "Activity" + std::to_string(i + 1) + "=" + rows[i] + "\r\n";
  WriteBytes(path, text);
  TPlan plan;
  plan.LoadPlan(path);
  return plan;
}

}  // namespace qv::test
