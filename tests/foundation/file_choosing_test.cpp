// The file kinds: extensions, titles, filters and the names of collection files.
#include "foundation/file_choosing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <utility>
#include <vector>

#include "support/scripted_chooser.h"
#include "support/temp_home.h"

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

// The exchange commands ask for a file like the name they propose: its kind, and so the
// browser's caption, follows the name's extension.
TEST(FileKindsTest, AFileLikeTheProposedNameIsAskedForWithItsKind) {
  struct TRecordingChooser final : TFileChooser {
    std::vector<TFileRequest> requests;
    std::string ChooseFile(const TFileRequest& request, std::vector<std::string>*) override {
      requests.push_back(request);
      return "/chosen";
    }
  } chooser;
  TFileChooser* previous = InstallFileChooser(&chooser);
  EXPECT_EQ(ChooseFileLike("/in", "*.xml", false), "/chosen");
  EXPECT_EQ(ChooseFileLike("/in", "*.flt", false), "/chosen");
  EXPECT_EQ(ChooseFileLike("/out", "Study.xml", true), "/chosen");
  InstallFileChooser(previous);
  ASSERT_EQ(chooser.requests.size(), 3u);
  for (const TFileRequest& r : chooser.requests) {
    EXPECT_EQ(r.kind, fkText) << r.name;
    EXPECT_EQ(FileKindTitle(r.kind), "Text files");
  }
  EXPECT_TRUE(chooser.requests[0].mustExist);
  EXPECT_FALSE(chooser.requests[2].mustExist);
}

// Save to file of a template: a name to write, under its own caption, in the files
// folder made for it.
TEST(FileKindsTest, ATemplateFileNameIsAskedForInTheFilesFolderMadeForIt) {
  test::TTempHome home;
  test::TScriptedChooser chooser;
  chooser.files = {""};
  const std::string folder = home.File("files");
  EXPECT_EQ(ChooseTemplateFileName(folder), "");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  ASSERT_EQ(chooser.requests.size(), 1u);
  const TFileRequest& r = chooser.requests[0];
  EXPECT_EQ(r.title, "Name for a template file");
  EXPECT_EQ(r.name, "Noname.tpl");
  EXPECT_EQ(r.startFolder, folder);
  EXPECT_FALSE(r.mustExist);
  // Written, the file is an item template; read, a template file.
  EXPECT_EQ(r.filter, "Item Template (*.tpl)|*.tpl;*.TPL");
  EXPECT_EQ(FileFilterForKind(fkTemplate).rfind("Template file (*.tpl)|", 0), 0u);
}

}  // namespace
}  // namespace qv
