/*
 * Gives the registries one place to reach the rest of the program, along with their shared
 * switches and the check on names that become file names. RegistryHost returns the installed host,
 * or else a default one built on first use that describes elements by number alone.
 */
#include "registries/registry_host.h"

#include "foundation/current_path.h"
#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

TRegistryHost* gInstalled = nullptr;

TRegistryHost& DefaultHost() {
  static TRegistryHost host;
  return host;
}

}  // namespace

bool TRegistryHost::CollectionExists() { return !OpenCollectionPath().empty(); }

std::string TRegistryHost::CollectionFolder() { return OpenCollectionFolder(); }

std::string TRegistryHost::DescribeElement(std::int32_t element) { return "Element #" + IntToStr(element); }

// The description is UTF-8 (titles keep letters beyond the code page).
std::u16string TRegistryHost::ElementTitle(std::int32_t element) { return Utf8ToWide(DescribeElement(element)); }

TRegistryHost& RegistryHost() { return gInstalled ? *gInstalled : DefaultHost(); }

// The caller keeps ownership, so the host must outlive its installation. The result is null when
// the default was in use, and passing it back restores that state.
TRegistryHost* InstallRegistryHost(TRegistryHost* host) {
  TRegistryHost* previous = gInstalled;
  gInstalled = host;
  return previous;
}

TRegistrySwitches& RegistrySwitches() {
  static TRegistrySwitches switches;
  return switches;
}

bool CheckRegistryName(const std::string& name, const std::string& purpose) {
  if (IsValidFileName(name)) return true;
  ReportError("Cannot open the " + purpose + " registry \"" + name + "\"\r\n" +
              "A registry name may not be empty nor contain path separators, \"..\" or control characters");
  return false;
}

}  // namespace qv

