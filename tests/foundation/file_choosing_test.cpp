// The file kinds: extensions, titles, filters and the names of collection files.
#include "foundation/file_choosing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

TEST(FileKindsTest, ExtensionsTitlesAndCollectionNames) {
  const struct {
    const char* path;
    TFileKind kind;
  } cases[] = {{"a.KNO", fkCollection}, {"b.tif", fkGraphic}, {"c.Htm", fkText}, {"d.sub", fkSubset},
               {"e.exe", fkBinary},     {"noext", fkBinary},  {"f.wma", fkSound}, {"g.mpeg", fkVideo},
               {"h.t", fkBinary}};
  for (const auto& c : cases) EXPECT_EQ(FileKindFromExtension(c.path), c.kind) << c.path;
  EXPECT_EQ(FileKindTitle(200), "Unknown type");
  EXPECT_EQ(FileFilterForKind(9), "Any file (*.*)|*.*");
  EXPECT_EQ(FileKindForRegistry(4), fkGraphic);
  EXPECT_EQ(FileKindForRegistry(11), fkText);
  EXPECT_EQ(FileKindForRegistry(15), fkBinary);
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"notes.txt", "notes.Kno"}, {"notes", "notes.Kno"}, {"", ""}, {"/a.b/c", "/a.b/c.Kno"}}) {
    std::string name = in;
    ForceCollectionExtension(name);
    EXPECT_EQ(name, out) << in;
  }
}

}  // namespace
}  // namespace qv
