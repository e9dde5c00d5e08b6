// Reports of damage and of stores that cannot be reached. In a collection found damaged at
// its open (and opened for reading only), the open said what is damaged, once: what cannot
// be read in it afterwards is that damage again, and is not said once more for each
// element or registry member. A store file that cannot be reached (missing, or leading out
// of the collection) is said once per command, not once per access.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// Set while the open collection is one found damaged; cleared at every open and close.
void SetCollectionDamaged(bool damaged);
// Whether a failure to read may be reported: not in a collection found damaged.
bool FirstDamageReport();

// True the first time the file's fault comes in the current command (never in a
// collection found damaged); the fault is then noted as said.
bool FirstStoreFault(const std::string& path);
// Whether the file's fault was said in the current command.
bool StoreFaultSaid(const std::string& path);
// The program waits for the user again: the next command says its faults anew.
void EndOfCommand();

// The failure of an access to a file whose fault was said already: the reports of the
// failure (ReportException, FatalError) say nothing.
class TFaultAlreadySaid : public std::runtime_error {
 public:
  explicit TFaultAlreadySaid(const std::string& path) : std::runtime_error("Cannot reach " + path) {}
};

}  // namespace qv
