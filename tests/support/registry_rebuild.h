// The repair's "Rebuild registries" run on a collection, for tests that check that a
// command leaves the registries' use counts as the components make them.
#pragma once

#include <string>

namespace qv {
class TDatabase;
}

namespace qv::test {

// Closes the open collection `db`, runs the repair with the registry rebuild on it and
// opens it again. The lines the repair reported about the registries come back ("" when
// it found nothing to mend).
std::string RegistryRebuildFindings(TDatabase& db);

}  // namespace qv::test
