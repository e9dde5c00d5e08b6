// The check that a collection's stores agree with its element records: the header's
// counters, the knowledge tree, the schedule, the workload, today's outstanding queues,
// the priority, pending and drill queues and the repetition history chains. Each
// disagreement is a test failure.
#pragma once

#include <string>

namespace qv {
class TDatabase;
}

namespace qv::test {

// The collection is open; `info` is its info folder.
void CheckCollectionAgreement(TDatabase& db, const std::string& info);

}  // namespace qv::test
