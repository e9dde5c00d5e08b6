// String lists, numbered ini lists, term lists and the bracketed array texts.
#include "foundation/string_lists.h"

#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Checks list and array conversions by comparing exact results, in both directions where a text
// form can be read back. The array parsers report input that does not fit through a message box,
// so the fixture's recorder lets a test read that text after the call. Each test gets a fresh
// fixture, so recorded texts carry over only within one test.
class StringListsTest : public ::testing::Test {
 protected:
  test::TRecordingBoxes boxes;
};

TEST_F(StringListsTest, IntArrayTexts) {
  struct TCase {
    const char* text;
    int size;  // highest index + 1
    std::vector<int> expected;
    bool reported;
  } cases[] = {
      {"[10,20,30]", 10, {10, 20, 30}, false},
      {"[10,20,30]", 2, {10, 20}, true},   // full array: what fits, and a report
      {"[1.6,-2]", 5, {2, -2}, false},     // rounded; the last token is cut at "]"
      {"[2.5,3.5]", 5, {2, 4}, false},     // halves to the even neighbour
      {"xx[-4,a,5]", 5, {-4, 5}, false},   // leading junk dropped, a bad token skipped
      {"", 5, {}, false},
  };
  for (const auto& c : cases) {
    // The recorder outlives each case, so without clearing it the report from the size 2 case
    // would still be the last text when the next case expects none.
    boxes.shown.clear();
    // The vector's size is the parser's capacity; the returned count then trims unused zeros
    // before the comparison.
    std::vector<int> values(static_cast<std::size_t>(c.size), 0);
    const int count = TextToIntArray(c.text, values);
    values.resize(static_cast<std::size_t>(count));
    EXPECT_EQ(values, c.expected) << c.text;
    EXPECT_EQ(boxes.LastText() == "Cannot convert list to an array", c.reported) << c.text;
  }
  const int written[] = {10, -20, 30};
  EXPECT_EQ(IntArrayToText(written), "[10,-20,30]");
}

TEST_F(StringListsTest, PointAndRectangleTexts) {
  const std::string text = "[(10,20)(30,40)]";
  std::vector<TPoint> points(4);
  ASSERT_EQ(TextToPointArray(text, points), 2);
  EXPECT_EQ(points[0], (TPoint{10, 20}));
  EXPECT_EQ(points[1], (TPoint{30, 40}));
  EXPECT_EQ(PointArrayToText(std::span(points).first(2)), text);
  EXPECT_EQ(PointArrayToText({}), "[]");

  ASSERT_EQ(TextToPointArray("[(123456,7)]", points), 1);
  EXPECT_EQ(points[0], (TPoint{12345, 7}));  // only 5 characters of a coordinate count

  std::vector<TPoint> small(1);
  EXPECT_EQ(TextToPointArray(text, small), 1);
  EXPECT_EQ(boxes.LastText(), "Cannot convert point list to an array");

  // A rectangle fills two consecutive points and the count is in points, so two rectangles give 4.
  ASSERT_EQ(TextToRectArray("[(0,0,100,50)(1,2,3,4)]", points), 4);
  EXPECT_EQ(points[1], (TPoint{100, 50}));
  EXPECT_EQ(points[3], (TPoint{3, 4}));
  EXPECT_EQ(RectArrayToText(points), "[(0,0,100,50)(1,2,3,4)]");
  EXPECT_EQ(RectArrayToText(std::span(points).first(3)), "[(0,0,100,50)]");  // odd last point left out

  // The first rectangle takes two of the three slots; the single slot left cannot hold half of the
  // second, so the count is 2, not 3.
  std::vector<TPoint> three(3);
  EXPECT_EQ(TextToRectArray("[(0,0,100,50)(1,2,3,4)]", three), 2);  // the second rectangle does not fit whole
  EXPECT_EQ(boxes.LastText(), "Cannot convert rectangle list to an array");
}

TEST_F(StringListsTest, PopLinesAndKeyValues) {
  // The key loses its surrounding spaces, while the value loses only trailing spaces and the line
  // break. "Url=a=b" splits at the first equals sign.
  TStringList list{"Name=Big cat", "Name = Big cat  \r\n", "NoEquals", "Url=a=b"};
  struct TCase {
    const char *key, *value;
  } expected[] = {{"Name", "Big cat"}, {"Name", " Big cat"}, {"NoEquals", ""}, {"Url", "a=b"}};
  // Each call removes the first line, so the expected pairs must stay in list order.
  for (const auto& e : expected) {
    std::string key, value;
    PopKeyValue(list, key, value);
    EXPECT_EQ(key, e.key);
    EXPECT_EQ(value, e.value);
  }
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(PopFirstLine(list), "");
}

TEST_F(StringListsTest, IniListsStopAtTheFirstEmptyKey) {
  test::TTempHome home;
  TIniFile ini(home.File("lists.ini"));
  ASSERT_TRUE(WriteIniList(ini, "Search", "Term", true, TStringList{"cat", "dog", "eel"}));
  EXPECT_EQ(ini.ReadSection("Search"), (std::vector<std::string>{"Term 1", "Term 2", "Term 3"}));

  // Without erasing, keys above the new count stay.
  ASSERT_TRUE(WriteIniList(ini, "Search", "Term", false, TStringList{"ant"}));
  // Reading appends, so "kept" stays in front; "dog" and "eel" are left from the first write.
  TStringList read{"kept"};
  ReadIniList(ini, "Search", "Term", read);
  EXPECT_EQ(read.Lines(), (std::vector<std::string>{"kept", "ant", "dog", "eel"}));

  // Reading stops at the first empty key even when later keys hold values.
  ASSERT_TRUE(ini.WriteString("Search", "Term 2", ""));
  // "Term 3" still holds "eel" here, yet only "ant" is read.
  TStringList cut;
  ReadIniList(ini, "Search", "Term", cut);
  EXPECT_EQ(cut.Lines(), (std::vector<std::string>{"ant"}));

  ASSERT_TRUE(WriteIniList(ini, "Search", "Term", true, TStringList{"x"}));
  EXPECT_EQ(ini.ReadSection("Search"), (std::vector<std::string>{"Term 1"}));
}

TEST_F(StringListsTest, TermListsUseTheTargetsComparison) {
  // Case is ignored and the spelling already present wins. "Eel" counts as present once added, so
  // the later "eel" is dropped; the empty string is skipped.
  TStringList target{"Cat", "dog"};
  AddNewStrings({"cat", "", "Eel", "DOG", "eel"}, target);
  EXPECT_EQ(target.Lines(), (std::vector<std::string>{"Cat", "dog", "Eel"}));

  TStringList abc{"a", "b", "c"};
  RemoveListedStrings(abc, {"c", "x"});
  EXPECT_EQ(abc.Lines(), (std::vector<std::string>{"a", "b"}));

  // Sorted mode also drops duplicates on Add: "apple" matches the earlier "Apple".
  TStringList sorted;
  sorted.SetSorted(true);
  for (const char* s : {"pear", "Apple", "apple", "fig"}) sorted.Add(s);
  EXPECT_EQ(sorted.Lines(), (std::vector<std::string>{"Apple", "fig", "pear"}));

  // These are Windows-1252 bytes, where upper case is no fixed offset: E9 becomes C9, but FF
  // becomes 9F. DF has no single-byte capital and stays.
  TStringList words{"caf\xE9 \x9C" "uvre \xFF", "\xDF"};
  UpperCaseList(words);
  EXPECT_EQ(words.Lines(), (std::vector<std::string>{"CAF\xC9 \x8C" "UVRE \x9F", "\xDF"}));

  // Outer spaces and the final break vanish; only the inner break becomes the separator.
  TStringList multi{"  one\r\ntwo\r\n"};
  ReplaceLineBreaksInList(multi, " | ");
  EXPECT_EQ(multi[0], "one | two");
}

}  // namespace
}  // namespace qv
