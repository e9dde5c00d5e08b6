/*
 * Keeps one pending point in a function-local static, so a second request made before a take
 * replaces the first.
 */
#include "registries/forms/registry_position.h"

namespace qv {

namespace {

QPoint& RequestedPosition() {
  static QPoint at;
  return at;
}

}  // namespace

void RequestNextRegistryPosition(const QPoint& at) { RequestedPosition() = at; }

QPoint TakeRequestedRegistryPosition() {
  const QPoint at = RequestedPosition();
  RequestedPosition() = QPoint();
  return at;
}

}  // namespace qv
