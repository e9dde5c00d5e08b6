// Files of a collection are opened beneath its folder: symlinks that stay inside are
// followed, anything that leads out (an absolute symlink, a relative one climbing past
// the folder, "..", a symlinked folder on the way) is refused, and nothing outside is
// read, made or changed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/contained_files.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// Builds a collection folder with links that stay inside and links that lead out, beside an
// outside folder whose contents must survive untouched. The first test passes the folder to
// ResolvesBeneath and OpenBeneath directly; the second binds it with AddContainedFolder, after
// which OpenCollectionFile finds the folder from the path alone. Bindings outlast a single call,
// so each one added has to be removed again.
class ContainedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = home.File("study");
    fs::create_directories(base + "/info/inner");
    fs::create_directories(home.File("outside"));
    WriteBytes(base + "/info/elinfo.dat", "records");
    WriteBytes(base + "/info/inner/file.dat", "inner");
    WriteBytes(home.File("outside/secret.txt"), "secret");
    fs::create_symlink("elinfo.dat", base + "/info/alias.dat");
    // This target climbs out of info but not out of the base, so a ".." in a link is no reason by
    // itself to refuse it.
    fs::create_symlink("../info/inner", base + "/info/innerlink");
    fs::create_symlink(home.File("outside/secret.txt"), base + "/info/absolute.dat");
    fs::create_symlink("../../outside/secret.txt", base + "/info/climbing.dat");
    // The target does not exist, so an open with O_CREAT that followed the link would make a file
    // outside.
    fs::create_symlink(home.File("outside/new.txt"), base + "/info/dangling.dat");
    fs::create_directory_symlink(home.File("outside"), base + "/evil");
  }

  test::TTempHome home;
  std::string base;
};

TEST_F(ContainedFilesTest, OnlyPathsThatStayInsideAreOpened) {
  struct TCase {
    const char* relative;
    bool inside;
  };
  const std::vector<TCase> cases = {
      {"/info/elinfo.dat", true},        {"/info/alias.dat", true},      {"/info/innerlink/file.dat", true},
      {"/info/new.dat", true},           {"/missing/folder/new.dat", true},
      {"/info/absolute.dat", false},     {"/info/climbing.dat", false},  {"/info/dangling.dat", false},
      {"/evil/secret.txt", false},       {"/evil/new.txt", false},       {"/info/../../outside/secret.txt", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.relative);
    const std::string path = base + c.relative;
    EXPECT_EQ(ResolvesBeneath(base, path), c.inside);
    const int fd = OpenBeneath(base, path, O_RDWR | O_CREAT | O_APPEND, 0666);
    // A path whose folders are missing still resolves as inside, but the result of opening it is
    // left unchecked.
    if (c.inside && std::string(c.relative).find("/missing/") == std::string::npos) {
      ASSERT_GE(fd, 0) << std::strerror(errno);
      ::close(fd);
    } else if (!c.inside) {
      EXPECT_LT(fd, 0);
      // A refusal may come as any of three errors, depending on whether the path left the base,
      // met a link that is not followed, or found a link where a folder was needed.
      EXPECT_TRUE(errno == EXDEV || errno == ELOOP || errno == ENOTDIR) << std::strerror(errno);
      if (fd >= 0) ::close(fd);
    }
  }
  EXPECT_FALSE(ResolvesBeneath(base, home.File("outside/secret.txt")));  // not beneath by name
  EXPECT_EQ(ReadBytes(home.File("outside/secret.txt")), "secret");
  EXPECT_FALSE(fs::exists(home.File("outside/new.txt")));
}

TEST_F(ContainedFilesTest, CollectionFilesAreContainedWhileTheirFolderIsBound) {
  const std::string link = base + "/info/absolute.dat";
  // Not bound: a path of no collection opens as the system opens it.
  EXPECT_TRUE(ContainingFolder(link).empty());
  // True here means only that no bound folder forbids the path, not that it lies inside one.
  EXPECT_TRUE(CollectionPathContained(link));
  int fd = OpenCollectionFile(link, O_RDONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);

  // The trailing slash makes no difference: both calls bind the same folder, and the binding is
  // counted.
  AddContainedFolder(base + "/");
  AddContainedFolder(base);
  EXPECT_EQ(ContainingFolder(link), base);
  EXPECT_EQ(ContainingFolder(base + "/info/inner/file.dat"), base);
  // A shared prefix is not enough; the folder's name must end where the path has a separator.
  EXPECT_TRUE(ContainingFolder(base + "x/info/elinfo.dat").empty());
  EXPECT_FALSE(CollectionPathContained(link));
  EXPECT_LT(OpenCollectionFile(link, O_WRONLY | O_APPEND), 0);
  EXPECT_LT(OpenCollectionFile(base + "/evil/pwned.txt", O_WRONLY | O_CREAT, 0666), 0);
  fd = OpenCollectionFile(base + "/info/alias.dat", O_RDONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // Added twice, removed twice.
  RemoveContainedFolder(base);
  // The first removal only lowers the count, so one user of a folder cannot unbind it for another.
  EXPECT_EQ(ContainingFolder(link), base);
  RemoveContainedFolder(base);
  EXPECT_TRUE(ContainingFolder(link).empty());
  EXPECT_EQ(ReadBytes(home.File("outside/secret.txt")), "secret");
  EXPECT_FALSE(fs::exists(home.File("outside/pwned.txt")));
}

}  // namespace
}  // namespace qv
