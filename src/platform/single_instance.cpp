#include "platform/single_instance.h"

namespace qv {

bool CheckSingleInstance(TSingleInstance& instance) {
  if (instance.HiddenInstanceRuns() && instance.RequestUnhide()) return false;
  instance.TakeProgramLock();
  return true;
}

}  // namespace qv
