/*
 * Decides whether a fault is still to be said, from one damaged flag and a set of paths already
 * said; a new collection state or a command's end empties the set.
 */
#include "foundation/damage_reports.h"

#include <set>

namespace qv {

namespace {
bool gCollectionDamaged = false;
std::set<std::string> gFaultsSaid;
}  // namespace

void SetCollectionDamaged(bool damaged) {
  gCollectionDamaged = damaged;
  gFaultsSaid.clear();
}

bool FirstDamageReport() { return !gCollectionDamaged; }

bool FirstStoreFault(const std::string& path) {
  const bool first = gFaultsSaid.insert(path).second;
  return first && !gCollectionDamaged;
}

bool StoreFaultSaid(const std::string& path) { return gCollectionDamaged || gFaultsSaid.count(path) != 0; }

void EndOfCommand() { gFaultsSaid.clear(); }

}  // namespace qv
