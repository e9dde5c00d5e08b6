// The records of the registry files against bytes written by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "registries/registry_records.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::PutLE32;
using test::TMemberBytes;

// Checks the registry's record structs, pool entries, text cleaning and kind names against values
// worked out by hand. The struct tests copy little-endian bytes into a record, compare the fields,
// then copy the record out again, so a moved field or a changed size shows in one direction or the
// other.
TEST(RegistryRecords, MemberRecordReadsAndWritesEveryFieldAtItsOffset) {
  TMemberBytes hand;
  hand.useCount = -7;
  hand.format = 3;
  hand.redirected = 2;
  hand.target = 0x01020304;
  hand.textPos = 123456;
  hand.textLen = 17;
  hand.firstUser = 0x7FFFFFFF;
  hand.slot = -1;
  hand.slotData = 655360;
  const std::string bytes = hand.Bytes();
  // 4 + 1 + 1 + 6 * 4 = 30 leaves no room for padding, and puts RedirectTo at byte 6.
  ASSERT_EQ(bytes.size(), 30u);

  TRegistryMember record;
  std::memcpy(&record, bytes.data(), sizeof record);
  // Unary plus makes a temporary int of each field, so the macro binds no reference to an
  // unaligned one and byte fields print as numbers.
  EXPECT_EQ(+record.UseCount, -7);
  EXPECT_EQ(+record.Format, 3);
  EXPECT_EQ(+record.Redirected, 2);
  EXPECT_EQ(+record.RedirectTo, 0x01020304);
  EXPECT_EQ(+record.TextPos, 123456);
  EXPECT_EQ(+record.TextLen, 17);
  EXPECT_EQ(+record.FirstUser, 0x7FFFFFFF);
  EXPECT_EQ(+record.Slot, -1);
  EXPECT_EQ(+record.SlotData, 655360);

  std::string back(sizeof record, '\0');
  std::memcpy(back.data(), &record, sizeof record);
  EXPECT_EQ(back, bytes);

  ClearMemberRecord(record);
  std::memcpy(back.data(), &record, sizeof record);
  EXPECT_EQ(back, std::string(30, '\0'));
}

TEST(RegistryRecords, UserNodeReadsAndWritesBothFields) {
  std::string bytes;
  PutLE32(bytes, 4711);
  PutLE32(bytes, 12);
  TUserNode node;
  // Has to hold before the memcpy, which takes sizeof node bytes from the string.
  ASSERT_EQ(bytes.size(), sizeof node);
  std::memcpy(&node, bytes.data(), sizeof node);
  EXPECT_EQ(+node.User, 4711);
  EXPECT_EQ(+node.Next, 12);
  std::string back(sizeof node, '\0');
  std::memcpy(back.data(), &node, sizeof node);
  EXPECT_EQ(back, bytes);
}

TEST(RegistryRecords, PoolEntryIsTextZeroNumberAndOne) {
  // The length is passed because the literal contains zeros: 3 + 1 + 4 + 1 = 9.
  EXPECT_EQ(BuildRegEntry("Abc", 0x0A0B0C0D), std::string("Abc\0\x0D\x0C\x0B\x0A\x01", 9));
  EXPECT_EQ(BuildRegEntry("", 1), std::string("\0\x01\0\0\0\x01", 6));
  // Bytes 0, 1 and 26 become blanks; blanks and line breaks at the end go.
  EXPECT_EQ(CleanRegText(std::string("a\0b\x01" "c\x1a" "d \r\n ", 11)), "a b c d");
}

TEST(RegistryRecords, KindNames) {
  // 18 and -1 try the fallback on both sides of the listed kinds.
  const std::pair<int, const char*> cases[] = {
      {0, "none"},   {1, "text"},      {2, "font"},  {3, "lexicon"}, {9, "binary"},
      {11, "translation"}, {12, "phonetic source"}, {13, "phonetic transcription"},
      {15, "OLE"},   {17, "tasklist"}, {18, "wrong name"}, {-1, "wrong name"}};
  for (const auto& [kind, name] : cases) EXPECT_EQ(RegistryKindName(kind), name) << kind;
}

}  // namespace
}  // namespace qv
