// Arithmetic on subset files: sort by a key file, subtract, intersect, add, intersperse.
#include "foundation/subset_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using TList = std::vector<std::int32_t>;

// Absent file: no list at all (as opposed to an empty file).
const TList kNoFile = {INT32_MIN};

// Stores the list as raw 32-bit integers in the machine's byte order, so {1, 2} becomes 8 bytes.
// The kNoFile marker removes the file instead, which lets a table row ask for a missing input.
void WriteSub(const std::string& path, const TList& list) {
  if (list == kNoFile) {
    std::filesystem::remove(path);
    return;
  }
  std::string bytes(list.size() * 4, '\0');
  if (!list.empty()) std::memcpy(bytes.data(), list.data(), bytes.size());
  test::WriteBytes(path, bytes);
}

// Gives kNoFile back for an absent file, so a comparison can tell it from an empty one, which
// reads as {}.
TList ReadSub(const std::string& path) {
  if (!std::filesystem::exists(path)) return kNoFile;
  const std::string bytes = test::ReadBytes(path);
  TList list(bytes.size() / 4);
  if (!list.empty()) std::memcpy(list.data(), bytes.data(), list.size() * 4);
  return list;
}

// Replaces chance with a fixed list of draws, handed out from the front. The list must hold at
// least as many draws as the routine asks for, since front() on an empty deque is undefined.
struct TScriptedReals final : TRandomSource {
  std::deque<double> reals;
  int Random(int) override { return 0; }
  double RandomReal() override {
    const double v = reals.front();
    reals.pop_front();
    return v;
  }
};

// The paths are built from home, which therefore has to be declared before them. TearDown resets
// process-wide settings; the random source must be uninstalled there because a test keeps it as a
// local, already destroyed by then.
class SubsetFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAccessMode(amFull); }
  void TearDown() override {
    InstallRandomSource(nullptr);
    SetDebuggingOption(false);
    SetAccessMode(amFull);
  }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::string first = home.File("first.sub");
  std::string second = home.File("second.sub");
  std::string result = home.File("result.sub");
};

TEST_F(SubsetFilesTest, SubtractIntersectAndAdd) {
  using TRoutine = void (*)(const std::string&, const std::string&, const std::string&);
  struct TCase {
    const char* name;
    TRoutine routine;
    TList a, b, expected;
  };
  // Subtract removes one occurrence, the first, for each element of the second list: {1, 2, 3, 2,
  // 4} loses its first 2 and the 4. Intersect follows the second list's order and gives a repeated
  // element once. Add appends only elements not yet present. An expected {} asks for an empty
  // file, not an absent one.
  const std::vector<TCase> cases = {
      {"subtract", SubtractSubsetFiles, {1, 2, 3, 2, 4}, {2, 9, 4}, {1, 3, 2}},
      {"subtract duplicates one by one", SubtractSubsetFiles, {5, 5, 5, 6}, {5, 5}, {5, 6}},
      {"subtract from nothing", SubtractSubsetFiles, kNoFile, {1}, {}},
      {"subtract nothing", SubtractSubsetFiles, {3, 1}, kNoFile, {3, 1}},
      {"intersect", IntersectSubsetFiles, {1, 2, 3}, {3, 3, 9, 1}, {3, 1}},
      {"intersect with nothing", IntersectSubsetFiles, {1, 2}, kNoFile, {}},
      {"add", AddSubsetFiles, {1, 2}, {2, 3, 3}, {1, 2, 3}},
      {"add keeps the first's duplicates", AddSubsetFiles, {4, 4}, {5, 4}, {4, 4, 5}},
      {"add to nothing", AddSubsetFiles, kNoFile, {7, 7, 8}, {7, 8}},
  };
  for (const auto& c : cases) {
    WriteSub(first, c.a);
    WriteSub(second, c.b);
    // A result left from the previous row could otherwise pass for this one.
    std::filesystem::remove(result);
    c.routine(first, second, result);
    EXPECT_EQ(ReadSub(result), c.expected) << c.name;
    EXPECT_EQ(ReadSub(first), c.a) << c.name << ": the inputs stay";
    EXPECT_EQ(ReadSub(second), c.b) << c.name << ": the inputs stay";
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

TEST_F(SubsetFilesTest, EmptyResultDeletesTheResultFile) {
  WriteSub(first, {1, 2, 2});
  WriteSub(result, {8});
  SubtractSubsetFiles(first, first, result);
  EXPECT_FALSE(std::filesystem::exists(result));
  // The result may be one of the inputs.
  WriteSub(second, {3, 1});
  // 1 is already present, so only 3 is appended.
  AddSubsetFiles(first, second, first);
  EXPECT_EQ(ReadSub(first), (TList{1, 2, 2, 3}));
}

TEST_F(SubsetFilesTest, IntersperseKeepsEachListsOrder) {
  TScriptedReals random;
  InstallRandomSource(&random);
  struct TCase {
    const char* name;
    double ratio;
    // With ratio 3 the limit is 1 - 3/4 = 0.25: 0.3 takes 1 from the first list, 0.2 takes 9 from
    // the second, and the rest of the first follows, giving {1, 9, 2}. A draw equal to the limit
    // goes to the second list, as 0.5 does with ratio 1.
    std::deque<double> draws;
    TList a, b, expected;
  };
  // The first list gives the next element when the draw is above 1 - ratio / (ratio + 1).
  const std::vector<TCase> cases = {
      {"ratio 0: the second first", 0, {0.99, 0.99, 0.99}, {1, 2}, {3, 2, 4}, {3, 2, 4, 1}},
      {"ratio 1", 1, {0.6, 0.4, 0.5, 0.7}, {1, 2, 3}, {7, 8}, {1, 7, 8, 2, 3}},
      {"ratio 3", 3, {0.3, 0.2, 0.26}, {1, 2}, {9}, {1, 9, 2}},
      {"no duplicates", 1, {0.9, 0.1, 0.9}, {5, 6}, {5, 6, 7}, {5, 6, 7}},
  };
  for (const auto& c : cases) {
    random.reals = c.draws;
    WriteSub(first, c.a);
    WriteSub(second, c.b);
    IntersperseSubsetFiles(first, second, result, c.ratio);
    EXPECT_EQ(ReadSub(result), c.expected) << c.name;
  }
}

TEST_F(SubsetFilesTest, SortSubsetFileByKeyFile) {
  const std::string keys = home.File("keys.dat");
  WriteSub(first, {1, 2, 3, 4, 5});
  WriteSub(keys, {3, 1, 4, 1, 5});
  SortSubsetFile(first, keys);
  const TList sorted = ReadSub(first);
  ASSERT_EQ(sorted.size(), 5u);
  // Larger keys come first: 5 has key 5, 3 has key 4 and 1 has key 3. Elements 2 and 4 tie at key
  // 1, so their order is not checked.
  EXPECT_EQ(TList(sorted.begin(), sorted.begin() + 3), (TList{5, 3, 1}));
  EXPECT_EQ(ReadSub(keys), (TList{3, 1, 4, 1, 5}));
  EXPECT_TRUE(boxes.shown.empty());

  // A shorter key file is reported as a bug (debugging option on) and reads key 0 beyond.
  SetDebuggingOption(true);
  WriteSub(first, {1, 2, 3});
  WriteSub(keys, {-5});
  SortSubsetFile(first, keys);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.LastText().find("Ordinal and Subset filesize mismatch in SortSubsetFile"), std::string::npos);
  // Element 1 has key -5 and the others read as 0, so 1 comes last.
  EXPECT_EQ(ReadSub(first)[2], 1);
}

TEST_F(SubsetFilesTest, UnwritableResultIsReportedAndNothingChanges) {
  // The parent folder does not exist, so the result cannot be written, and the routine must not
  // create it.
  const std::string nowhere = home.File("missing/result.sub");
  WriteSub(first, {1, 2});
  WriteSub(second, {2, 3});
  AddSubsetFiles(first, second, nowhere);
  EXPECT_TRUE(boxes.Count("MsgDialogFatalError") == 1);
  EXPECT_NE(boxes.LastText().find("Cannot swap HugeArray memory to disk\r\n" + nowhere), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(home.File("missing")));
  EXPECT_EQ(ReadSub(first), (TList{1, 2}));
  EXPECT_EQ(ReadSub(second), (TList{2, 3}));
  // The only files are the two inputs: no temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.Path())) ++files;
  EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace qv
