// What an element's component data holds in other files, released when the element is
// deleted or emptied.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;

// The element's task leaves its tasklist, and the element leaves the user lists of every
// registry member its component data names (background image, task description,
// category, tasklist and every component's members); a member left without users goes
// as its registry's rule says. The data itself stays as it was; nothing for an element
// without component data. This is what deleting an element asks of the services
// (TDatabaseServices::ReleaseComponents) unless they answer otherwise.
void ReleaseElementComponents(TDatabase& db, std::int32_t n);

}  // namespace qv
