// The Mercy command of the running program: Tools > Mercy (Ctrl+Y) over the outstanding
// repetitions, and the Mercy window for a given list from the processing of a subset.
#pragma once

#include <cstdint>

namespace qv {

class TProgramMainForm;
class TQueue;

void InstallMercyWindows(TProgramMainForm& main);
// Opens the Mercy window (over `list`, or the outstanding repetitions when nullptr); the
// number of elements rescheduled. Nothing happens in read access.
std::int32_t ShowMercyForm(TProgramMainForm& main, const TQueue* list);

}  // namespace qv
