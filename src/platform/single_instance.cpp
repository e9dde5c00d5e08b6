#include "platform/single_instance.h"

namespace qv {

TStartDecision CheckSingleInstance(TSingleInstance& instance, int timeoutMs) {
  if (!instance.HiddenInstanceRuns()) return TStartDecision::Run;
  // The call is made and this start ends, whether or not the hidden program answers: it
  // may be busy, and it comes back once it is done.
  instance.WakeHidden(timeoutMs);
  return TStartDecision::HandedOver;
}

}  // namespace qv
