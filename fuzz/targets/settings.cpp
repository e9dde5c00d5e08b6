// The program's settings file (quelvaron.ini) read whole, written back and read again.
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"
#include "foundation/settings.h"

QV_FUZZ_TARGET(settings) {
  using namespace qv;
  using namespace qv::fuzz;
  const std::string path = (ScratchFolder() / "quelvaron.ini").string();
  WriteFile(path, Bytes(data, size));
  TIniFile file(path);
  TProgramSettings settings;
  ReadSettings(file, settings, TScreenMetrics{});
  WriteSettings(file, settings);
  TProgramSettings again;
  ReadSettings(file, again, TScreenMetrics{});
  return 0;
}
