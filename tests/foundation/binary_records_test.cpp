/*
 * Holds the fixed-layout record helpers to exact bytes. A sample record is appended to a byte
 * string, compared byte for byte, then read back from an offset and through a stream; a read that
 * finds too few bytes must fail without touching its target. The short string type used in that
 * record is also tried alone.
 */
#include "foundation/binary_records.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/real48.h"

namespace qv {
namespace {

#pragma pack(push, 1)
struct TSampleRecord {
  std::uint8_t kind;
  std::int32_t number;
  Real48 factor;
  ShortString<5> name;
  std::uint16_t day;
};
#pragma pack(pop)
// The string takes 6 bytes, a length and five characters. Padding would push the sum past 19 and
// shift the offsets used below.
static_assert(sizeof(TSampleRecord) == 1 + 4 + 6 + 6 + 2);

TEST(BinaryRecords, RecordBytesAreLittleEndianAndPacked) {
  TSampleRecord r{};
  r.kind = 7;
  r.number = -2;
  r.factor = *Real48FromDouble(5.0);
  r.name.Assign("abc");
  r.day = 0x1234;
  std::string buffer = "XY";
  AppendRecord(buffer, r);
  // The record starts at 2, after XY: kind at 2, number at 3, factor at 7, name at 13, day at 19.
  // The explicit length keeps the zero bytes from ending the text early.
  const std::string expected("XY\x07\xFE\xFF\xFF\xFF\x83\0\0\0\0\x20\x03" "abc\0\0\x34\x12", 2 + 19);
  EXPECT_EQ(buffer, expected);

  TSampleRecord back{};
  ASSERT_TRUE(ReadRecord(std::string_view(buffer), 2, back));
  EXPECT_EQ(back.number, -2);
  EXPECT_EQ(Real48ToDouble(back.factor), 5.0);
  EXPECT_EQ(back.name.Str(), "abc");
  EXPECT_EQ(back.day, 0x1234);
  EXPECT_EQ(LoadLE<std::int32_t>(buffer.data() + 3), -2);
  EXPECT_EQ(LoadLE<std::uint16_t>(buffer.data() + 19), 0x1234);
}

TEST(BinaryRecords, ShortReadsFailAndLeaveTheRecord) {
  TSampleRecord r{};
  r.number = 99;
  // One byte short, and filled with 0x55 so that even a partial copy would change the 99.
  const std::string shortBuffer(sizeof(TSampleRecord) - 1, '\x55');
  EXPECT_FALSE(ReadRecord(std::string_view(shortBuffer), 0, r));
  EXPECT_FALSE(ReadRecord(std::string_view(shortBuffer), 1000, r));  // offset past the end
  std::istringstream in(shortBuffer);
  EXPECT_FALSE(ReadRecord(in, r));
  EXPECT_EQ(r.number, 99);

  // Writing at an offset past the end grows the buffer with zeros; a stream round trip.
  std::string buffer;
  WriteRecord(buffer, 3, r);
  EXPECT_EQ(buffer.size(), 3 + sizeof(TSampleRecord));
  EXPECT_EQ(buffer.substr(0, 3), std::string(3, '\0'));
  std::stringstream stream;
  ASSERT_TRUE(WriteRecord(stream, r));
  TSampleRecord back{};
  ASSERT_TRUE(ReadRecord(stream, back));
  EXPECT_EQ(back.number, 99);
}

TEST(BinaryRecords, ShortStringsCutLongTextsAndDistrustDamagedLengths) {
  struct Case {
    std::string text;
    std::string stored;  // the 6 bytes of a string[5]
    std::string read;
  };
  const Case cases[] = {
      {"", std::string("\0\0\0\0\0\0", 6), ""},
      {"abcde", "\x05" "abcde", "abcde"},
      {"abcdefgh", "\x05" "abcde", "abcde"},       // cut to the capacity
      {std::string("a\0b", 3), std::string("\x03" "a\0b\0\0", 6), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    const auto s = ShortString<5>::From(c.text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s), sizeof s), c.stored);
    EXPECT_EQ(s.Str(), c.read);
  }
  // A length byte above the capacity reads only the field's own bytes.
  const std::string damaged = "\xC8" "vwxyzTAIL";
  // 0xC8 claims 200 characters; the capacity of 5 wins, so TAIL is not read.
  EXPECT_EQ(ShortStringText(damaged.data(), 5), "vwxyz");
}

}  // namespace
}  // namespace qv
