// The raw block of element numbers (THugeArray): growing, inserting and deleting slots, its
// reports of misuse, and saving and loading its file.
#include "foundation/queue_test_fixture.h"

namespace qv {
namespace {

// ---- THugeArray ----------------------------------------------------------------------

TEST_F(QueueTest, HugeArrayGrowKeepsSlotsAndZeroesNewOnes) {
  THugeArray array(3);
  for (int i = 1; i <= 3; ++i) array.SetItem(i, 10 * i);
  array.SetModified(false);
  array.Grow(5, false);
  EXPECT_EQ(array.Capacity(), 8);
  EXPECT_FALSE(array.Modified());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(array.GetItem(i), 10 * i);
  for (int i = 4; i <= 8; ++i) EXPECT_EQ(array.GetItem(i), 0);
  array.Grow(1, true);
  EXPECT_TRUE(array.Modified());
  EXPECT_EQ(THugeArray(0).Capacity(), 1);
}

TEST_F(QueueTest, HugeArrayDeleteMovesOnlyTheCountedSlots) {
  // Slots above the count keep what they hold, also when the first slot is deleted.
  for (int index : {1, 2}) {
    THugeArray array(6);
    for (int i = 1; i <= 5; ++i) array.SetItem(i, i);
    int count = 3;
    array.DeleteItem(index, count);
    EXPECT_EQ(count, 2);
    const TList expected = index == 1 ? TList{2, 3, 0, 4, 5, 0} : TList{1, 3, 0, 4, 5, 0};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(array.GetItem(i), expected[i - 1]) << "index " << index << " slot " << i;
  }
  // Taking the first slot again and again keeps the capacity and the values in order.
  THugeArray array(4);
  int count = 0;
  int next = 1;
  for (int taken = 1; taken <= 50; ++taken) {
    while (count < 4) array.SetItem(++count, next++);
    array.DeleteItem(1, count);
    ASSERT_EQ(array.Capacity(), 4);
    ASSERT_EQ(array.GetItem(1), taken + 1);
    ASSERT_EQ(array.GetItem(3), taken + 3);
    ASSERT_EQ(array.GetItem(4), 0);
  }
  array.Grow(2, false);
  EXPECT_EQ((TList{array.GetItem(1), array.GetItem(3), array.GetItem(4), array.GetItem(6)}), (TList{51, 53, 0, 0}));
}

// Learning takes the head of a queue of a large collection at every grade: the block is
// neither copied into a larger one nor moved whole at each removal, however many go (made
// by the constructor or grown by Enlarge, as a queue collected at the open is).
TEST_F(QueueTest, HugeArrayTakingTheFrontOfALargeBlockNeverCopiesItAway) {
  constexpr int kSlots = 1 << 20;
  for (const bool grown : {false, true}) {
    SCOPED_TRACE(grown ? "grown" : "made");
    THugeArray array(grown ? 1 : kSlots);
    if (grown) { ASSERT_TRUE(array.Enlarge(kSlots, false)); }
    int count = kSlots;
    for (int i = 1; i <= count; ++i) array.SetItem(i, i);
    const auto first = reinterpret_cast<std::uintptr_t>(array.Slots());
    const auto end = first + sizeof(std::int32_t) * kSlots;
    int moved = 0;
    int outside = 0;
    for (int taken = 1; taken <= 100000; ++taken) {
      const auto before = reinterpret_cast<std::uintptr_t>(array.Slots());
      array.DeleteItem(1, count);
      const auto now = reinterpret_cast<std::uintptr_t>(array.Slots());
      if (now < first || now >= end) ++outside;
      if (now != before + sizeof(std::int32_t)) ++moved;
      if (array.GetItem(1) != taken + 1) FAIL() << "taken " << taken;
    }
    EXPECT_EQ(outside, 0);
    // The room past the end is made again from the front now and then, never at each.
    EXPECT_LE(moved, 100);
    EXPECT_EQ(count, kSlots - 100000);
    EXPECT_EQ(array.Capacity(), kSlots);
    EXPECT_EQ(array.GetItem(count), kSlots);
    EXPECT_EQ(array.GetItem(count + 1), 0);
  }
}

// A list whose head was taken gets entries back at its head (an element due today again
// goes first): the room the takings left at the front takes them, the block moving down a
// slot each time rather than its entries up, unless values stand above the count, which
// must stay where they are.
TEST_F(QueueTest, HugeArrayInsertionAtTheFrontTakesTheRoomLeftThere) {
  constexpr int kSlots = 1 << 16;
  for (const bool valuesAbove : {false, true}) {
    SCOPED_TRACE(valuesAbove ? "values above the count" : "zeros above the count");
    THugeArray array(kSlots);
    int count = kSlots - 1000;
    for (int i = 1; i <= count; ++i) array.SetItem(i, i);
    for (int taken = 0; taken < 500; ++taken) array.DeleteItem(1, count);
    if (valuesAbove) array.SetItem(kSlots - 10, 99);
    TList expected;
    for (int i = 1; i <= kSlots; ++i) expected.push_back(array.GetItem(i));
    int moved = 0;
    for (int k = 1; k <= 800; ++k) {
      const auto before = reinterpret_cast<std::uintptr_t>(array.Slots());
      array.InsertBlock(1, 1, count);
      if (reinterpret_cast<std::uintptr_t>(array.Slots()) != before - sizeof(std::int32_t)) ++moved;
      ASSERT_EQ(array.GetItem(1), array.GetItem(2)) << "the new slot keeps what the first held";
      array.SetItem(1, -k);
      // The entries move up over the slot above the old count; the slots above stay.
      expected.insert(expected.begin(), -k);
      expected.erase(expected.begin() + count);
    }
    ASSERT_EQ(count, kSlots - 1000 - 500 + 800);
    ASSERT_EQ(array.Capacity(), kSlots);
    TList now;
    for (int i = 1; i <= kSlots; ++i) now.push_back(array.GetItem(i));
    EXPECT_EQ(now, expected);
    // The first 500 found room at the front; the rest, and all with values above the
    // count, moved the entries.
    EXPECT_EQ(moved, valuesAbove ? 800 : 300);
  }
}

// A block whose list shrank may hold values above its count (they stay where they are):
// a removal near the front still takes the short way, moving the few slots before the
// index and those values, and leaves the block as a removal that moves the rest would.
TEST_F(QueueTest, HugeArrayRemovalNearTheFrontKeepsTheValuesAboveTheCount) {
  constexpr int kSlots = 4000;
  constexpr int kValues = 3000;
  for (const int index : {1, 2, 40, 1000, 1500}) {
    SCOPED_TRACE("index " + std::to_string(index));
    THugeArray array(kSlots);
    for (int i = 1; i <= kValues; ++i) array.SetItem(i, i);
    int count = 2000;
    TList expected;
    for (int i = 1; i <= kSlots; ++i) expected.push_back(array.GetItem(i));
    expected.erase(expected.begin() + (index - 1));
    expected.insert(expected.begin() + (count - 1), 0);
    const auto before = reinterpret_cast<std::uintptr_t>(array.Slots());
    array.DeleteItem(index, count);
    EXPECT_EQ(count, 1999);
    TList now;
    for (int i = 1; i <= kSlots; ++i) now.push_back(array.GetItem(i));
    EXPECT_EQ(now, expected);
    // Near the front the block itself moves by one slot; far from it the tail moves.
    const bool front = index - 1 + (kValues - 2000) < 2000 - index;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.Slots()), front ? before + sizeof(std::int32_t) : before);
  }
}

// Learning takes the head of today's queue, read from a file with holes, at every grade:
// the holes the read drops leave no values behind the list, so the block never moves the
// list's entries at a removal from the front.
TEST_F(QueueTest, TakingTheHeadOfAListReadWithHolesMovesNoEntries) {
  const std::string path = home.File("holes.sub");
  TList list;
  for (std::int32_t e = 1; e <= 200000; ++e) list.push_back(e);
  WriteSub(path, TListFileSlots::SpreadHoles(list.data(), static_cast<int>(list.size())));
  TQueue queue(path, false, true);
  ASSERT_EQ(queue.Count(), 200000);
  int moved = 0;
  for (std::int32_t taken = 1; taken <= 1000; ++taken) {
    const auto before = reinterpret_cast<std::uintptr_t>(queue.Array().Slots());
    ASSERT_EQ(queue.TakeFirst(), taken);
    if (reinterpret_cast<std::uintptr_t>(queue.Array().Slots()) != before + sizeof(std::int32_t)) ++moved;
  }
  EXPECT_EQ(moved, 0);
  queue.Save();
  TList saved = ReadSub(path);
  saved.erase(std::remove(saved.begin(), saved.end(), 0), saved.end());
  EXPECT_EQ(saved, TList(list.begin() + 1000, list.end()));
}

TEST_F(QueueTest, HugeArrayInsertOpensGapAndGrowsOnce) {
  THugeArray array(3);
  int count = 3;
  for (int i = 1; i <= 3; ++i) array.SetItem(i, i);
  array.InsertBlock(0, 1, count);  // index 0 is taken as 1
  EXPECT_EQ(count, 4);
  EXPECT_EQ(array.Capacity(), 10003);
  EXPECT_EQ((TList{array.GetItem(1), array.GetItem(2), array.GetItem(3), array.GetItem(4)}), (TList{1, 1, 2, 3}));
  EXPECT_EQ(array.Locate(3, count), 4);
  EXPECT_EQ(array.Locate(3, 3), 0);
  EXPECT_EQ(array.Locate(3, 0), 0);
  EXPECT_EQ(array.Locate(0, -1), 5);
  array.Reset();
  EXPECT_EQ(array.Locate(1, -1), 0);
  array.Clear(count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(array.Capacity(), 1);
  EXPECT_TRUE(array.Modified());
}

TEST_F(QueueTest, HugeArrayReportsMisuseWithItsTexts) {
  struct TCase {
    const char* kind;
    std::function<void(THugeArray&)> run;
    const char* text;
  };
  const std::vector<TCase> cases = {
      {"MsgDialogFatalError", [](THugeArray& a) { EXPECT_EQ(a.GetItem(5), 0); }, "Reading from beyond HugeArray allocation"},
      {"MsgDialogFatalError", [](THugeArray& a) { a.SetItem(5, 7); }, "Writing beyond HugeArray allocation\r\nIndex=5\r\nValue=7"},
      {"MsgDialogFatalError", [](THugeArray& a) { a.SetItem(0, -2); }, "Writing below HugeArray allocation\r\nIndex=0\r\nValue=-2"},
      {"MsgDialogError", [](THugeArray& a) { int c = 2; a.DeleteItem(0, c); }, "Deleting at Index=0 from HugeArray"},
      {"MsgDialogError", [](THugeArray& a) { int c = 2; a.DeleteItem(3, c); }, "Cannot delete HugeArray item at index 3"},
      {"MsgDialogError", [](THugeArray& a) { EXPECT_EQ(a.Locate(1, 9), 0); },
       "Cannot locate a value in huge array block\r\nItemNo=1\r\nSize=9"},
  };
  for (const auto& c : cases) {
    THugeArray array(4);
    array.SetItem(1, 1);
    array.SetItem(2, 2);
    array.SetModified(false);
    boxes.shown.clear();
    c.run(array);
    EXPECT_TRUE(Shown(c.kind, c.text)) << c.text;
    // Nothing stored or moved.
    EXPECT_EQ((TList{array.GetItem(1), array.GetItem(2), array.GetItem(3), array.GetItem(4)}), (TList{1, 2, 0, 0}));
    EXPECT_FALSE(array.Modified()) << c.text;
  }
}

TEST_F(QueueTest, HugeArraySavesOnlyWhenModifiedAndLoadsWhatFits) {
  const std::string file = home.File("a.sub");
  THugeArray array(3);
  EXPECT_TRUE(array.SaveArray(file, 3));
  EXPECT_FALSE(Exists(file));  // not modified: nothing written
  array.SetItem(1, 5);
  array.SetItem(3, -7);
  array.SaveArray(file, 5);  // beyond the allocation: the capacity is written
  EXPECT_EQ(boxes.LastText(), "Saving request beyond memory allocation at THugeArray.SaveArray\r\nFile=" + file);
  EXPECT_EQ(ReadSub(file), (TList{5, 0, -7}));
  EXPECT_FALSE(array.Modified());

  WriteSub(file, {1, 2, 3, 4});
  THugeArray small(2);
  small.SetItem(2, 99);
  EXPECT_TRUE(small.LoadArray(file));
  EXPECT_EQ(boxes.LastText(), "Size of memory image does not match the allocation\r\nFile: " + file);
  EXPECT_EQ(small.GetItem(1), 1);
  EXPECT_EQ(small.GetItem(2), 2);

  THugeArray large(4);
  large.SetItem(3, 33);
  test::WriteBytes(file, Bytes({8, 9}) + "xy");  // the 2 trailing bytes are no value
  large.LoadArray(file);
  EXPECT_EQ((TList{large.GetItem(1), large.GetItem(2), large.GetItem(3), large.GetItem(4)}), (TList{8, 9, 33, 0}));
}

TEST_F(QueueTest, HugeArrayLoadOfMissingFileCreatesItOnlyOutsideReadMode) {
  const std::string file = home.File("missing.sub");
  THugeArray array(2);
  SetAccessMode(amRead);
  EXPECT_TRUE(array.LoadArray(file));
  EXPECT_FALSE(Exists(file));
  SetAccessMode(amLearn);
  EXPECT_TRUE(array.LoadArray(file));
  EXPECT_TRUE(Exists(file));
  EXPECT_EQ(test::ReadBytes(file), "");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(QueueTest, HugeArrayFileErrorsAreFatalReportsAndTouchNothing) {
  const std::string nowhere = home.File("no/such/folder/a.sub");
  THugeArray array(2);
  array.SetItem(1, 4);
  EXPECT_FALSE(array.SaveArray(nowhere, 1));
  EXPECT_TRUE(Shown("MsgDialogFatalError", "Cannot swap HugeArray memory to disk\r\n" + nowhere + "\r\n"));
  EXPECT_TRUE(array.Modified());
  EXPECT_FALSE(Exists(home.File("no")));

  std::filesystem::create_directory(home.File("folder.sub"));
  EXPECT_FALSE(array.LoadArray(home.File("folder.sub")));
  EXPECT_TRUE(Shown("MsgDialogFatalError", "Cannot reload HugeArray from " + home.File("folder.sub") + "\r\n"));
  EXPECT_EQ(array.GetItem(1), 4);
}
}  // namespace
}  // namespace qv
