// Faults of the collection's statistics (a count that cannot go down, a day that cannot
// be updated) meet a bulk command element after element: each is reported once in an
// outermost store operation (the same text a second time there is left out), and every
// time outside one.
#pragma once

#include <string>

namespace qv {

void ReportStatisticsFault(const std::string& msg);

}  // namespace qv
