// The ini reader on any bytes: every key a section lists can be read, written and found
// again, whatever the line ends, and a write keeps every other section readable.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"

QV_FUZZ_TARGET(ini) {
  using namespace qv;
  using namespace qv::fuzz;
  const std::string path = (ScratchFolder() / "fuzz.ini").string();
  WriteFile(path, Bytes(data, size));
  TIniFile ini(path);
  const std::vector<std::string> sections = ini.ReadSections();
  for (const std::string& section : sections) {
    QV_FUZZ_CHECK(ini.SectionExists(section), "listed section \"" + section + "\" not found");
    for (const std::string& key : ini.ReadSection(section)) {
      QV_FUZZ_CHECK(ini.ValueExists(section, key), "listed key \"" + key + "\" not found in [" + section + "]");
    }
    ini.ReadSectionValues(section);
  }
  ini.ReadInteger(sections.empty() ? "A" : sections[0], "A", 0);
  ini.ReadFloat(sections.empty() ? "A" : sections[0], "A", 0);
  // Writing a listed key finds it in its place; the other sections stay as listed.
  if (!sections.empty()) {
    const std::string& section = sections.back();
    const std::vector<std::string> keys = ini.ReadSection(section);
    const std::string key = keys.empty() ? "Fuzz" : keys.front();
    if (ini.WriteString(section, key, "written")) {
      TIniFile again(path);
      QV_FUZZ_CHECK(again.ReadString(section, key, "") == "written", "key \"" + key + "\" not read back");
      QV_FUZZ_CHECK(again.ReadSection(section).size() == (keys.empty() ? 1 : keys.size()),
                    "writing key \"" + key + "\" changed the number of keys of [" + section + "]");
      QV_FUZZ_CHECK(again.ReadSections().size() == sections.size(), "writing a key changed the sections");
    }
  }
  ini.DeleteKey(sections.empty() ? "A" : sections[0], "A");
  ini.EraseSection(sections.empty() ? "A" : sections[0]);
  return 0;
}
