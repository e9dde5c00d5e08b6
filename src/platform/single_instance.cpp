#include "platform/single_instance.h"

namespace qv {

TStartDecision CheckSingleInstance(TSingleInstance& instance, const std::vector<std::string>& arguments,
                                   int timeoutMs) {
  if (instance.TakeProgramLock()) {
    instance.Listen();
    return TStartDecision::Run;
  }
  if (!instance.LockFailure().empty()) return TStartDecision::CannotLock;
  if (instance.HandOver(arguments, timeoutMs)) return TStartDecision::HandedOver;
  // The running program may have ended meanwhile.
  if (instance.TakeProgramLock()) {
    instance.Listen();
    return TStartDecision::Run;
  }
  return TStartDecision::NoAnswer;
}

}  // namespace qv
