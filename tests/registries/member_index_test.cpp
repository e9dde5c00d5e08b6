// The in-memory subset list against a plain vector, its file form, and the buffers and
// remembered names behind the registry's name search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "registries/large_buffer.h"
#include "registries/member_index.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::Int32sBytes;
using test::ReadBytes;
using test::WriteBytes;

TEST(MemberIndex, BehavesAsAPlainListThroughInsertionsAndDeletions) {
  std::mt19937 random(11);
  TMemberIndex index(10);
  std::vector<std::int32_t> model;
  for (int step = 0; step < 60000; ++step) {
    const bool insert = model.empty() || random() % 3 != 0;
    if (insert) {
      const int at = 1 + static_cast<int>(random() % (model.size() + 1));
      const auto value = static_cast<std::int32_t>(random() % 100000) + 1;
      index.InsertBlock(at, 1);
      index.SetItem(at, value);
      model.insert(model.begin() + (at - 1), value);
    } else {
      const int at = 1 + static_cast<int>(random() % model.size());
      index.DeleteItem(at);
      model.erase(model.begin() + (at - 1));
    }
    if (step % 5000 == 0) {
      ASSERT_EQ(index.Entries(), model) << step;
      // A run of reads switches to the flat copy; both give the same entries.
      for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < model.size(); i += 7) ASSERT_EQ(index.GetItem(static_cast<int>(i + 1)), model[i]);
      }
    }
  }
  ASSERT_EQ(index.Count(), static_cast<int>(model.size()));
  EXPECT_GE(index.Capacity(), index.Count());
  for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(index.PeekItem(static_cast<int>(i + 1)), model[i]);
  const std::int32_t probe = model[model.size() / 2];
  const auto first = std::find(model.begin(), model.end(), probe) - model.begin() + 1;
  EXPECT_EQ(index.Locate(probe, -1), first);
  EXPECT_EQ(index.Locate(probe, static_cast<int>(first) - 1), 0);
}

TEST(MemberIndex, ReadsPastTheCountAndTheCapacity) {
  test::TRecordingBoxes boxes;
  TMemberIndex index(3);
  index.InsertBlock(1, 2);
  index.SetItem(1, 7);
  index.SetItem(2, 8);
  EXPECT_EQ(index.GetItem(0), 0);
  EXPECT_EQ(index.GetItem(3), 0);  // a spare entry
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(index.GetItem(4), 0);
  ASSERT_EQ(boxes.Count("MsgDialogFatalError"), 1);
  EXPECT_NE(boxes.LastText().find("Reading from beyond HugeArray allocation"), std::string::npos);
  EXPECT_EQ(index.Locate(0, -1), 3);  // the spare entries hold 0
  index.InsertBlock(5, 1);            // past the count: padded with zeros first
  EXPECT_EQ(index.Entries(), (std::vector<std::int32_t>{7, 8, 0, 0, 0}));
  EXPECT_GE(index.Capacity(), 10003);
}

TEST(MemberIndex, FileRoundTripWritesOnlyTheCount) {
  test::TTempHome home;
  const std::string file = home.File("x.ptr");
  WriteBytes(file, Int32sBytes({3, 1, 2}));
  TMemberIndex index(10);
  index.LoadFile(file, index.Capacity());
  EXPECT_FALSE(index.Modified());
  EXPECT_EQ(index.Entries(), (std::vector<std::int32_t>{3, 1, 2}));
  index.InsertBlock(2, 1);
  index.SetItem(2, 9);
  EXPECT_TRUE(index.Modified());
  index.SaveFile(file, 3);
  EXPECT_FALSE(index.Modified());
  EXPECT_EQ(ReadBytes(file), Int32sBytes({3, 9, 1}));
  index.LoadFile(home.File("missing.ptr"), 10);
  EXPECT_EQ(index.Count(), 0);
}

TEST(LargeBuffer, GrowsKeepingItsBytesAndZeroesWhatItAdds) {
  TLargeBuffer buffer;
  buffer.Resize(10);
  std::memcpy(buffer.Data(), "0123456789", 10);
  buffer.Resize(8 << 20);  // moves to a large block
  EXPECT_EQ(std::string(buffer.Data(), 10), "0123456789");
  EXPECT_EQ(buffer.Data()[(8 << 20) - 1], 0);
  buffer.Resize(4);
  buffer.Resize(10);
  EXPECT_EQ(std::string(buffer.Data(), 10), std::string("0123\0\0\0\0\0\0", 10));
  TLargeBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.Size(), 10u);
  EXPECT_EQ(buffer.Size(), 0u);
}

// The name search remembers names; every way of changing what a member's name reads as
// must show in the next search.
class RememberedNames : public test::RegistryTest {};

TEST_F(RememberedNames, SearchesSeeFormatRedirectionAndDeletion) {
  TTextRegistry texts(rkText, nullptr, "text");
  const std::int32_t e = texts.AddText(u"\u00E9");  // stored as UTF-8 C3 A9, format 3
  const std::int32_t z = texts.AddText(u"z");
  std::int32_t found = 0;
  ASSERT_TRUE(texts.FindMember("\xC3\xA9", found));
  EXPECT_EQ(found, e);
  // As ANSI text the same bytes read as "Ã©".
  texts.SetMemberFormat(e, mfAnsiText);
  std::int32_t index = 0;
  EXPECT_FALSE(texts.SearchSubset("\xC3\xA9", index));
  EXPECT_TRUE(texts.FindMember("\xC3\x83\xC2\xA9", found));
  texts.SetMemberFormat(e, mfUtf8Text);
  // A redirected member reads as its target.
  texts.SetRedirection(e, z, rdMerged);
  EXPECT_FALSE(texts.SearchSubset("\xC3\xA9", index));
  texts.SetRedirection(e, 0, rdNone);
  EXPECT_TRUE(texts.SearchSubset("\xC3\xA9", index));
  texts.DeleteMember(z, false);
  EXPECT_FALSE(texts.SearchSubset("z", index));
}

TEST_F(RememberedNames, SearchesSeeFilesWrittenByAnotherObject) {
  test::TRegistryImage image;
  image.members = {{"alpha"}, {"beta"}};
  image.index = {1, 2};
  image.Write(RegFile("image"));
  TImageRegistry images;
  std::int32_t index = 0;
  ASSERT_TRUE(images.SearchSubset("beta", index));
  // Files written anew with member 2 named otherwise and a member added.
  image.members = {{"alpha"}, {"gamma"}, {"delta"}};
  image.index = {1, 3, 2};
  image.Write(RegFile("image"));
  images.ReloadSubset(0);
  EXPECT_FALSE(images.SearchSubset("beta", index));
  EXPECT_TRUE(images.SearchSubset("gamma", index));
}

}  // namespace
}  // namespace qv
