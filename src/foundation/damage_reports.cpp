#include "foundation/damage_reports.h"

namespace qv {

namespace {
bool gCollectionDamaged = false;
bool gDamageReported = false;
}  // namespace

void SetCollectionDamaged(bool damaged) {
  gCollectionDamaged = damaged;
  gDamageReported = false;
}

bool FirstDamageReport() {
  if (!gCollectionDamaged) return true;
  const bool first = !gDamageReported;
  gDamageReported = true;
  return first;
}

}  // namespace qv
