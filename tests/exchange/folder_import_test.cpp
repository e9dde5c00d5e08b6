// The folder import: a tree mirrored by dismissed topics, files stored in the registry of
// their kind (by content when the extension lies), links to folders never followed,
// verified files deleted on request, and the question and options of the command.
#include "exchange/folder_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "exchange_collection.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class FolderImportTest : public ::testing::Test {
 protected:
  test::TExchangeCollection c;
  TDatabase& db = c.db;
  std::string root = c.home.File("source/Photos");

  void Write(const std::string& relative, const std::string& bytes) {
    const fs::path p = fs::path(root) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  std::vector<std::int32_t> Children(std::int32_t n) {
    std::vector<std::int32_t> list;
    if (!db.HasChildren(n)) return list;
    for (std::int32_t k = db.GetFirstChild(n); k > 0; k = db.GetNextSibling(k)) list.push_back(k);
    return list;
  }
  std::string Title(std::int32_t n) { return WideToCp1252(db.GetTitleText(n)); }
};

TEST_F(FolderImportTest, TheTreeIsMirroredAndEachFileKeepsItsKind) {
  Write("notes.txt", "hello");
  Write("a/b/c/deep.txt", "deep");
  Write("a/disguised.dat", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00 jpeg body", 20));
  Write(".hidden", "never");
  // A link back up the tree would make an endless walk.
  fs::create_directory_symlink(root, fs::path(root) / "a" / "loop");
  TFolderImportRun run{db};
  const std::int32_t top = ImportFolderTree(run, 1, root);
  ASSERT_GT(top, 0);
  // Counted are the files whose stored copy was verified: the picture. The text files
  // went into the text registry as texts, which have no stored file to compare.
  EXPECT_EQ(run.count, 1);
  EXPECT_TRUE(c.boxes.Texts().empty()) << c.boxes.LastText();
  EXPECT_EQ(Title(top).rfind("Photos (", 0), 0u) << Title(top);
  EXPECT_NE(Title(top).find(") from " + root), std::string::npos);
  EXPECT_EQ(db.GetElementStatus(top), esDismissed);
  // Photos: the folder "a" and the file; a: b and the disguised picture; three levels.
  const std::vector<std::int32_t> kids = Children(top);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(Title(kids[0]), "New: notes.txt");
  EXPECT_EQ(Title(kids[1]), "a");
  const std::vector<std::int32_t> inA = Children(kids[1]);
  ASSERT_EQ(inA.size(), 2u);
  EXPECT_EQ(Title(inA[0]), "New: disguised.dat");
  std::int32_t level = inA[1];
  for (const char* name : {"b", "c"}) {
    EXPECT_EQ(Title(level), name);
    EXPECT_EQ(db.GetElementStatus(level), esDismissed);
    ASSERT_FALSE(Children(level).empty());
    level = Children(level).back();
  }
  EXPECT_EQ(Title(level), "New: deep.txt");

  // The picture was recognised from its content and stored among images.
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(inA[0]));
  ASSERT_EQ(data.ComponentCount(), 2);
  EXPECT_EQ(data.GetComponentType(1), ctHTML);
  EXPECT_EQ(data.GetComponentType(2), ctImage);
  EXPECT_GT(data.GetImageMember(2), 0);
  EXPECT_FALSE(data.GetAutoPlay());
  const std::string html = GetComponentHTML(data, 1);
  EXPECT_EQ(html.rfind("<b>Disguised</b><p><p><b>Size</b>: ", 0), 0u) << html;
  EXPECT_NE(html.find("<font size=\"1\">" + root + "/a/disguised.dat</font>"), std::string::npos);
  // The user's file keeps its name.
  EXPECT_TRUE(FileFound(root + "/a/disguised.dat"));
  // The text file became a member of the text kind's registry, the file a new topic
  // scheduled a day ahead.
  ASSERT_TRUE(data.LoadElement(kids[0]));
  EXPECT_NE(data.GetComponentType(2), ctImage);
  EXPECT_EQ(db.GetElementStatus(kids[0]), esMemorized);
}

// Folders and files named in any script give titles with every letter of their names.
TEST_F(FolderImportTest, TitlesKeepEveryLetterOfTheNames) {
  const std::vector<std::u16string> names = {
      u"\u0158eck\u00e1 abeceda", u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", u"\u041a\u0438\u0457\u0432",
      u"Ti\u1ebfng Vi\u1ec7t", u"\U0001F600 smile"};
  for (const std::u16string& name : names) Write(WideToUtf8(name) + "/" + WideToUtf8(name) + ".txt", "text");
  TFolderImportRun run{db};
  const std::int32_t top = ImportFolderTree(run, 1, root);
  ASSERT_GT(top, 0);
  std::vector<std::u16string> folders, files;
  for (const std::int32_t folder : Children(top)) {
    folders.push_back(db.GetTitleText(folder));
    for (const std::int32_t file : Children(folder)) files.push_back(db.GetTitleText(file));
  }
  std::vector<std::u16string> sorted = names, newFiles;
  std::sort(sorted.begin(), sorted.end());
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  for (const std::u16string& name : sorted) newFiles.push_back(u"New: " + name + u".txt");
  std::sort(newFiles.begin(), newFiles.end());
  EXPECT_EQ(folders, sorted);
  EXPECT_EQ(files, newFiles);
}

// The listing takes each entry's type from the folder itself; links are looked through
// only to bring a file.
TEST_F(FolderImportTest, TheListingTakesFilesFoldersAndLinksToFiles) {
  Write("b.txt", "b");
  Write("sub/inner.txt", "inner");
  Write(".hidden", "never");
  fs::create_directory(fs::path(root) / ".hidden folder");
  fs::create_symlink(fs::path(root) / "b.txt", fs::path(root) / "a link to b.txt");
  fs::create_symlink(fs::path(root) / "missing", fs::path(root) / "dangling");
  fs::create_directory_symlink(fs::path(root) / "sub", fs::path(root) / "link to sub");
  std::vector<std::string> files{"left over"}, folders{"left over"};
  ListFolder(root, files, folders);
  EXPECT_EQ(files, (std::vector<std::string>{root + "/a link to b.txt", root + "/b.txt"}));
  EXPECT_EQ(folders, std::vector<std::string>{root + "/sub"});
  std::int64_t count = 0;
  std::uint64_t bytes = 0;
  CountFolderTree(root, count, bytes);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(bytes, 7u);
}

TEST_F(FolderImportTest, TheCommandAsksAndDeletesOnlyVerifiedFiles) {
  Write("one.txt", "1");
  Write("sub/two.txt", "22");
  // Empty folder: the question shows no files and nothing but the top folder comes.
  const std::string empty = c.home.File("source/Empty");
  fs::create_directories(empty);
  c.boxes.answers = {idYes};
  c.boxes.checklists = {{false, false}};
  const std::int32_t before = db.GetElementCount();
  const std::int32_t top = ImportFolder(db, empty);
  ASSERT_GT(top, 0);
  EXPECT_NE(c.boxes.Texts().front().find("\r\nFiles: 0\r\n"), std::string::npos);
  EXPECT_EQ(db.GetElementCount(), before + 1);

  // No at the question imports nothing.
  c.boxes.answers = {idNo};
  EXPECT_EQ(ImportFolder(db, root), 0);
  EXPECT_EQ(db.GetElementCount(), before + 1);

  // With "Delete files after importing" the verified files go; the folders only after
  // the user agrees (here: after the files, each folder confirmed).
  c.boxes.answers = {idYes, idYes, idYes, idYes, idYes};
  c.boxes.checklists = {{false, true}};
  ASSERT_GT(ImportFolder(db, root), 0);
  EXPECT_FALSE(FileFound(root + "/one.txt"));
  EXPECT_FALSE(FileFound(root + "/sub/two.txt"));
  EXPECT_EQ(LastImportedFolder(), root);
}

}  // namespace
}  // namespace qv
