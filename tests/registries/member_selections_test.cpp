// Member selections on a real collection: members picked by size into a registry
// subset, a cancelled scan keeping what it found, and the elements that use the members
// of a subset collected once each, members with too many users set aside.
#include "registries/member_selections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collection/collection_days.h"
#include "collection/element_data_fixture.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "registries/registry.h"

namespace qv {
namespace {

// A progress window that records its caption and every count it shows (as the count's
// caption, a blank and the value) and asks to cancel at the n-th poll (0 never).
class TRecordingView final : public TProgressView {
 public:
  TRecordingView(int cancelAtPoll, std::vector<std::string>* captions, std::vector<std::string>* counts)
      : cancelAtPoll_(cancelAtPoll), captions_(captions), counts_(counts) {}
  void SetCaption(const std::string& caption) override { captions_->push_back(caption); }
  void SetCountCaption(const std::string& caption) override { countCaption_ = caption; }
  void SetCountValue(const std::string& value) override { counts_->push_back(countCaption_ + " " + value); }
  bool PollCancel() override { return ++polls_ == cancelAtPoll_; }

 private:
  int cancelAtPoll_;
  int polls_ = 0;
  std::vector<std::string>* captions_;
  std::vector<std::string>* counts_;
  std::string countCaption_ = "Errors:";
};

class MemberSelections : public test::ElementDataTest {
 protected:
  void SetUp() override {
    ElementDataTest::SetUp();
    if (HasFatalFailure()) return;
    previousFactory_ = InstallProgressViewFactory([this] { return std::make_unique<TRecordingView>(cancelAt, &captions, &counts); });
  }
  void TearDown() override {
    InstallProgressViewFactory(previousFactory_);
    ElementDataTest::TearDown();
  }
  // The sound registry of a new collection is empty (its text registry holds the root's
  // title): sound members without a file stand in for members of any kind.
  TRegistry& Sounds() { return Registry(rkSound); }
  std::vector<std::int32_t> Members(const std::string& file) {
    TQueue queue(file);
    std::vector<std::int32_t> members;
    for (int i = 1; i <= queue.Count(); ++i) members.push_back(queue.GetElement(i));
    return members;
  }
  std::string ElementFile() { return home.File("users.sub"); }

  int cancelAt = 0;
  std::vector<std::string> captions;
  std::vector<std::string> counts;

 private:
  TProgressViewFactory previousFactory_;
};

TEST_F(MemberSelections, SizesCountTheFileElseTheTextsLetters) {
  // Member texts of 1, 3 and 5 letters, none with a file: their sizes are their lengths.
  const std::int32_t a = Sounds().AddText(u"a");
  const std::int32_t abc = Sounds().AddText(u"abc");
  const std::int32_t abcde = Sounds().AddText(u"\u00e4bcd\u00e9");
  struct TCase {
    std::uint32_t lowest, highest;
    std::vector<std::int32_t> members;
  };
  const std::vector<TCase> cases = {
      {0, 0, {}}, {1, 1, {a}}, {1, 3, {a, abc}}, {3, 5, {abc, abcde}}, {6, 100, {}}, {0, 4294967295u, {a, abc, abcde}}};
  for (const TCase& c : cases) {
    SelectMembersBySize(db, Sounds(), c.lowest, c.highest, 3);
    std::vector<std::int32_t> found = Members(Sounds().SubsetFileName(3));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.members) << c.lowest << ".." << c.highest;
  }
  EXPECT_EQ(captions.back(), "Selecting member of the selected size");
}

TEST_F(MemberSelections, ACancelledScanKeepsWhatItFound) {
  // 120 members of one format: a scan of format members polls every 500, so it never
  // stops; a scan by size polls every 50 and stops at the second poll, after 99 members.
  ASSERT_EQ(Sounds().SubsetSize(0), 0);
  for (int i = 0; i < 120; ++i) Sounds().AddText(u"text " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
  cancelAt = 2;
  SelectFormatMembers(Sounds(), 2, Sounds().GetMemberFormat(1));
  EXPECT_EQ(Members(Sounds().SubsetFileName(2)).size(), 120u);
  SelectMembersBySize(db, Sounds(), 0, 1000, 4);
  EXPECT_EQ(Members(Sounds().SubsetFileName(4)).size(), 99u);
}

TEST_F(MemberSelections, TheFoundCountIsShownAtEachIntervalOrAtEachFind) {
  // 500 members of seven letters and one of twelve. The format scan shows "Found:" with
  // the members found before the 500th; the size scan shows "Found" at each member it
  // takes, never for one it passes over.
  for (int i = 0; i < 500; ++i) Sounds().AddText(u"text " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
  Sounds().AddText(u"a longer one");
  std::vector<std::string> eachFind;
  for (int n = 1; n <= 500; ++n) eachFind.push_back("Found " + std::to_string(n));
  struct TCase {
    const char* scan;
    std::function<void()> run;
    std::vector<std::string> counts;
  };
  const std::vector<TCase> cases = {
      {"format", [&] { SelectFormatMembers(Sounds(), 2, Sounds().GetMemberFormat(1)); }, {"Found: 499"}},
      {"size 0..7", [&] { SelectMembersBySize(db, Sounds(), 0, 7, 3); }, eachFind},
      {"size 12..12", [&] { SelectMembersBySize(db, Sounds(), 12, 12, 4); }, {"Found 1"}},
      {"size 0..0", [&] { SelectMembersBySize(db, Sounds(), 0, 0, 5); }, {}},
  };
  for (const TCase& c : cases) {
    counts.clear();
    c.run();
    EXPECT_EQ(counts, c.counts) << c.scan;
  }
}

TEST_F(MemberSelections, EveryElementUsingASubsetIsCollectedOnceInTheOrderOfFirstUse) {
  std::vector<std::int32_t> elements;
  for (int i = 0; i < 4; ++i) elements.push_back(Add());
  std::int32_t first = Sounds().AddText(u"first");
  std::int32_t second = Sounds().AddText(u"second");
  std::int32_t unused = Sounds().AddText(u"unused");
  Sounds().AddMemberUser(second, elements[2]);
  Sounds().AddMemberUser(second, elements[0]);
  Sounds().AddMemberUser(first, elements[3]);
  Sounds().AddMemberUser(first, elements[2]);
  ASSERT_GT(unused, 0);
  CollectUsersOfMembers(db, Sounds(), ElementFile(), "Sound");
  // "first" comes before "second" in the name index.
  EXPECT_EQ(Members(ElementFile()), (std::vector<std::int32_t>{elements[3], elements[2], elements[0]}));
  // Below 301 members there is no progress box; no member was crowded, so no subset and no
  // warning, and the working file is gone.
  EXPECT_TRUE(captions.empty());
  EXPECT_TRUE(boxes.shown.empty());
  for (int k = 1; k <= 5; ++k) EXPECT_FALSE(std::filesystem::exists(Sounds().SubsetFileName(k))) << k;
  std::string temp;
  ASSERT_TRUE(GetTempFolder(db, temp));
  EXPECT_FALSE(std::filesystem::exists(temp + "/BrowseAll.tmp"));
}

TEST_F(MemberSelections, MembersWithTheMostUsersAreSetAsideAsARegistrySubset) {
  // 500 elements: all of them use "crowded", whose list records only 499 of them; 499 use
  // "busy", all recorded; one uses "single".
  std::vector<std::int32_t> elements;
  for (int i = 0; i < 500; ++i) elements.push_back(Add());
  std::int32_t busy = Sounds().AddText(u"busy");
  std::int32_t crowded = Sounds().AddText(u"crowded");
  std::int32_t single = Sounds().AddText(u"single");
  for (int i = 0; i < 500; ++i) Sounds().AddMemberUser(crowded, elements[static_cast<std::size_t>(i)]);
  for (int i = 1; i < 500; ++i) Sounds().AddMemberUser(busy, elements[static_cast<std::size_t>(i)]);
  Sounds().AddMemberUser(single, elements[0]);
  CollectUsersOfMembers(db, Sounds(), ElementFile(), "Sound");
  // "busy" brings its 499 users, "crowded" none, "single" the element "busy" lacked.
  std::vector<std::int32_t> expected(elements.begin() + 1, elements.end());
  expected.push_back(elements[0]);
  EXPECT_EQ(Members(ElementFile()), expected);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown.front().text.find("Some of members have more than 500 users\r\n"
                                     "These members are listed in the new registry subset"),
            std::string::npos);
  EXPECT_EQ(Members(Sounds().SubsetFileName(1)), std::vector<std::int32_t>{crowded});
}

TEST_F(MemberSelections, ManyMembersAreCollectedUnderAProgressBox) {
  const std::int32_t element = Add();
  // 300 members: no box; one more: a box with the description.
  for (int i = 0; i < 300; ++i) {
    std::int32_t m = Sounds().AddText(u"member " + std::u16string(1, static_cast<char16_t>(0x4e00 + i)));
    Sounds().AddMemberUser(m, element);
  }
  CollectUsersOfMembers(db, Sounds(), ElementFile(), "Sound");
  EXPECT_TRUE(captions.empty());
  EXPECT_EQ(Members(ElementFile()), std::vector<std::int32_t>{element});
  Sounds().AddText(u"one more");
  CollectUsersOfMembers(db, Sounds(), ElementFile(), "Sound");
  EXPECT_EQ(captions, std::vector<std::string>{"Collecting elements using members (Sound)"});
  EXPECT_EQ(Members(ElementFile()), std::vector<std::int32_t>{element});
}

}  // namespace
}  // namespace qv
