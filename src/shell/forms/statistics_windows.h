// The statistics windows of the running program beside the statistics window itself: the
// element data window (made once at start-up, hidden when closed), the analysis window
// (made on demand, destroyed when closed) and the statistics report. Installed by the
// program's services once the main windows exist.
#pragma once

#include <cstdint>

namespace qv {

class TParams;
class TProgramMainForm;
struct TItemOptimizationData;

void InstallStatisticsWindows(TProgramMainForm& main);
void RemoveStatisticsWindows();

// The element data window; nullptr before installation.
TParams* ElementDataWindow();
// The element data window shows the element (when it exists); `restore` also brings it
// back from a minimised state.
void ShowElementDataWindow(std::int32_t n, bool restore);
void ShowItemRepetitionDataWindow(const TItemOptimizationData& data);
void ClearRepetitionDataWindow();

}  // namespace qv
