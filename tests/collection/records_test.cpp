// The stored layout of the collection's records: each record read from hand-written
// bytes gives the expected fields and writes back the same bytes.
#include "collection/records.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/binary_records.h"

namespace qv {
namespace {

using namespace std::string_literals;

// Bytes from a list of (offset, bytes) patches over `size` zero bytes.
std::string Bytes(std::size_t size, std::initializer_list<std::pair<std::size_t, std::string>> patches) {
  // Starting from zeros means a byte no patch names reads as zero, so a field that strays from its
  // offset usually shows up as a wrong value.
  std::string bytes(size, '\0');
  // Each patch replaces as many bytes as it holds, so the length stays at `size` as long as the
  // patch ends inside it; one running past the end would lengthen the string, and an offset beyond
  // the end throws. The patches need the s suffix, since a plain literal would be cut at its first
  // zero byte.
  for (const auto& [offset, patch] : patches) bytes.replace(offset, patch.size(), patch);
  return bytes;
}

// The reverse of ReadRecord. Comparing the result with the stored string checks the record's
// length as well as its bytes, so padding added by the compiler would fail the test.
template <class T>
std::string BytesOf(const T& record) {
  std::string out;
  AppendRecord(out, record);
  return out;
}

TEST(RecordsTest, ElementRecordFieldsSitAtTheirOffsets) {
  // Integers are stored low byte first: 2A 01 00 00 is 0x12A, or 298. The ordinal is a six-byte
  // real with its exponent first, biased by 129: 0x83 gives 2^2, and 0x20 in the last byte adds a
  // quarter to the mantissa, so 1.25 * 4 = 5.0.
  const std::string stored = Bytes(47, {
                                           {0, "\x01\x01\x04"s},       // item, memorized, grade 4
                                           {3, "\x83\0\0\0\0\x20"s},   // ordinal 5.0
                                           {9, "\x2A\x01\x00\x00"s},   // title 298
                                           {13, "\xFF\xFF\xFF\xFF"s},  // no components
                                           {17, "\x10\x02"s},          // length 528
                                           {19, "\xDE\xAD\xBE\xEF"s},  // unused, kept
                                           {23, "\x07\x02"s},          // 7 repetitions, 2 lapses
                                           {25, "\x2C\x01"s},          // interval 300
                                           {27, "\xFE\xFF"s},          // last repetition -2
                                           {29, "\xB8\x0B"s},          // A-Factor 3000
                                           {31, "\xD0\x07"s},          // U-Factor 2000
                                           {33, "\x40\x42\x0F\x00"s},  // history head 1000000
                                           {37, "\x03\x0C"s},          // 3 postpones, FI 12
                                           {39, "\x05\x00\x00\x00"s},  // comment 5
                                           {43, "\x0D\x00\x00\x00"s},  // template 13
                                       });
  TItemInfo r{};
  // An assertion, not an expectation: after a failed read the field checks below would say nothing
  // about the layout.
  ASSERT_TRUE(ReadRecord(stored, 0, r));
  // The unary plus makes a temporary of the value. EXPECT_EQ takes its arguments by reference,
  // which can't be bound to a misaligned field of a packed record, and a one-byte field is then
  // printed as a number.
  EXPECT_EQ(+r.Type, etItem);
  EXPECT_EQ(+r.Status, esMemorized);
  EXPECT_EQ(+r.FirstGrade, 4);
  EXPECT_EQ(Real48ToDouble(r.Ordinal), 5.0);
  EXPECT_EQ(+r.Title, 298);
  // Four FF bytes must read as -1, so the position has to be a signed type.
  EXPECT_EQ(+r.ComponentPosition, -1);
  EXPECT_EQ(+r.ComponentLength, 528);
  EXPECT_EQ(+r.Repetitions, 7);
  EXPECT_EQ(+r.Lapses, 2);
  EXPECT_EQ(+r.Interval, 300);
  // FE FF is -2 as a signed 16-bit number; read unsigned it would be 65534.
  EXPECT_EQ(+r.LastRepetition, -2);
  EXPECT_EQ(+r.AFactor, 3000);
  EXPECT_EQ(+r.UFactor, 2000);
  EXPECT_EQ(+r.HistoryHead, 1000000);
  EXPECT_EQ(+r.Postpones, 3);
  EXPECT_EQ(+r.ForgettingIndex, 12);
  EXPECT_EQ(+r.Comment, 5);
  EXPECT_EQ(+r.Template, 13);
  // This also covers the four bytes at offset 19, which no field check above looks at.
  EXPECT_EQ(BytesOf(r), stored);
}

TEST(RecordsTest, TreeNodeAndWorkloadRecordFieldsSitAtTheirOffsets) {
  // The links hold different values, so two fields swapped in the record can't pass. The size is
  // one flag byte, seven 4-byte numbers and 8 trailing bytes: 1 + 28 + 8 = 37.
  const std::string node = Bytes(37, {
                                         {0, "\x01"s},
                                         {1, "\x02\x00\x00\x00"s},
                                         {5, "\x03\x00\x00\x00"s},
                                         {9, "\x04\x00\x00\x00"s},
                                         {13, "\x05\x00\x00\x00"s},
                                         {17, "\x06\x00\x00\x00"s},
                                         {21, "\x00\x01\x00\x00"s},
                                         {25, "\x08\x00\x00\x00"s},
                                         {29, "\x11\x22\x33\x44\x55\x66\x77\x88"s},
                                     });
  TContentsNode n{};
  ASSERT_TRUE(ReadRecord(node, 0, n));
  EXPECT_EQ(+n.Deleted, 1);
  EXPECT_EQ(+n.Parent, 2);
  EXPECT_EQ(+n.FirstChild, 3);
  EXPECT_EQ(+n.LastChild, 4);
  EXPECT_EQ(+n.PreviousSibling, 5);
  EXPECT_EQ(+n.NextSibling, 6);
  // The 1 sits in the second byte, so 256 also proves the byte order.
  EXPECT_EQ(+n.Descendants, 256);
  EXPECT_EQ(+n.Children, 8);
  // The eight bytes from offset 29 are checked here alone.
  EXPECT_EQ(BytesOf(n), node);

  // Two 16-bit counts, then four bytes that just the write back below checks.
  const std::string day = "\x34\x12\xFF\xFF\x01\x02\x03\x04"s;
  TWorkloadRecord w{};
  ASSERT_TRUE(ReadRecord(day, 0, w));
  EXPECT_EQ(+w.Items, 0x1234);
  // FF FF must give 65535, not -1: the count is unsigned.
  EXPECT_EQ(+w.Topics, 65535);
  EXPECT_EQ(BytesOf(w), day);
}

TEST(RecordsTest, HeaderFieldsSitAtTheirOffsetsAndUnusedBytesAreKept) {
  // The priority table starts at 790 with 8 bytes a level, a 2-byte count and a six-byte real, so
  // 20 levels end at 790 + 160 = 950.
  const std::string stored = Bytes(950, {
                                            {0, "\x64\x00\x00\x00"s},            // Total 100
                                            {4, "\x28\x00\x00\x00"s},            // Memorized 40
                                            {8, "\x09\x00\x00\x00"s},            // slot counter 9
                                            {12, "\x0F"s},                       // version 15
                                            {13, "\x83\0\0\0\0\0"s},             // item burden 4.0
                                            {19, "\x11\x3F"s},                   // first day 16145
                                            {21, "\x05\x00"s},                   // last day of repetitions 5
                                            {23, "\x0A"s},                       // default FI 10
                                            {30, "\xE8\x03"s},                   // measured FI count 1000
                                            {34, "\x5A"s},                       // unused, kept
                                            {74, "\x83\0\0\0\0\x20"s},           // 5.0 s per repetition
                                            {86, "\x01\x00"s},                   // item A-Factor distribution[0]
                                            {220, "\x02\x00"s},                  // item repetitions distribution[19]
                                            {300, "\x77"s},                      // unused, kept
                                            {499, "\0\0\0\0\0\0\xF8\x3F"s},      // time estimate 1.5 days
                                            {507, "\x20\x21\x00\x00"s},          // repetitions estimate 8480
                                            {511, "\x05\x00\x09\x00"s},          // repetition counter
                                            {582, "\x03\x61\x62\x63"s},          // password "abc"
                                            {608, "\x3C\x00\x00\x00"s},          // items 60
                                            {612, "\x1E\x00\x00\x00"s},          // memorized items 30
                                            {734, "\x03\x00"s},                  // topic interval distribution[12]
                                            {790, "\x04\x00\x83\0\0\0\0\x20"s},  // level 1: 4 repetitions, sum 5.0
                                            {942, "\x01\x00\x83\0\0\0\0\0"s},    // level 20: 1 repetition, sum 4.0
                                        });
  DataRecord h{};
  ASSERT_TRUE(ReadRecord(stored, 0, h));
  EXPECT_EQ(+h.Total, 100);
  EXPECT_EQ(+h.Memorized, 40);
  EXPECT_EQ(+h.SlotCounter, 9);
  EXPECT_EQ(+h.FormatVersion, 15);
  EXPECT_EQ(Real48ToDouble(h.ItemBurden), 4.0);
  EXPECT_EQ(+h.FirstDay, 16145);
  EXPECT_EQ(+h.LastDayOfRepetitions, 5);
  EXPECT_EQ(+h.DefaultForgettingIndex, 10);
  EXPECT_EQ(+h.MeasuredForgettingIndexCount, 1000);
  EXPECT_EQ(Real48ToDouble(h.AverageRepetitionTime), 5.0);
  EXPECT_EQ(+h.ItemAFactorDistribution[0], 1);
  // The entries are two bytes each, so entry 19 at offset 220 puts the start of this table at 182.
  EXPECT_EQ(+h.ItemRepetitionsDistribution[19], 2);
  EXPECT_EQ(+h.TimeEstimate, 1.5);
  EXPECT_EQ(+h.RepetitionsEstimate, 8480);
  // The mask keeps the low 16 bits, the 5; the 9 stored in the next two bytes is left to the
  // comparison of the whole record.
  EXPECT_EQ(h.RepetitionCounter & 0xFFFF, 5u);
  // The password is stored as a length byte, here 3, followed by its characters.
  EXPECT_EQ(h.Password.Str(), "abc");
  EXPECT_EQ(+h.Items, 60);
  EXPECT_EQ(+h.MemorizedItems, 30);
  // Entry 12 at offset 734 puts the start of this table at 734 - 24 = 710.
  EXPECT_EQ(+h.TopicIntervalDistribution[12], 3);
  EXPECT_EQ(+h.PriorityForgettingIndex[0].Count, 4);
  EXPECT_EQ(Real48ToDouble(h.PriorityForgettingIndex[0].Sum), 5.0);
  // Level 20 is index 19, at 790 + 19 * 8 = 942. Checking both ends of the table proves the size
  // of an entry.
  EXPECT_EQ(+h.PriorityForgettingIndex[19].Count, 1);
  EXPECT_EQ(Real48ToDouble(h.PriorityForgettingIndex[19].Sum), 4.0);
  EXPECT_EQ(BytesOf(h), stored);
}

TEST(RecordsTest, OlderHeaderIsTheFirst790BytesWithoutThePriorityTable) {
  std::string old(kOldDataRecordSize, '\0');
  old[0] = 7;      // Total
  old[12] = 12;    // format version 12
  old[789] = 'x';  // last unused byte of the old layout
  DataRecord h{};
  // The old bytes are filled up with zeros to the size of the present record, so the priority
  // table reads as zeros. The subtraction is unsigned and relies on DataRecord being no smaller
  // than the old layout.
  ASSERT_TRUE(ReadRecord(old + std::string(sizeof(DataRecord) - old.size(), '\0'), 0, h));
  EXPECT_EQ(+h.Total, 7);
  EXPECT_EQ(+h.FormatVersion, 12);
  // Index 13 of the bytes that start at 776 is offset 789, the last one before the priority table.
  EXPECT_EQ(h.Unused776[13], 'x');
  // The written record has the present size, so its first part alone is compared with the old
  // header.
  EXPECT_EQ(BytesOf(h).substr(0, kOldDataRecordSize), old);
}

}  // namespace
}  // namespace qv
