/*
 * Checks lookups that turn stored numbers, file extensions and keywords into names or codes, then
 * the hyperlinks that lead into a collection, then helpers for colours, file ownership and item
 * texts. The name tables write into one shared string, so a value left alone shows as the text
 * from before the call. Link addresses go through ProcessInternalHyperlink to a recorder, which
 * notes the calls instead of opening anything, and the list of calls is compared with the expected
 * one.
 */
#include "registries/element_names.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/file_ops.h"
#include "registries/cell_colours.h"
#include "registries/element_data_utils.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

TEST(ElementNames, TablesNameTheirValuesAndLeaveOthersAlone) {
  std::string text = "kept";
  ElementTypeName(4, text);
  EXPECT_EQ(text, "kept");
  ElementTypeName(3, text);
  EXPECT_EQ(text, "Neutral");
  ElementStatusName(1, text);
  EXPECT_EQ(text, "Memorized");
  TriStateName(0, text);
  EXPECT_EQ(text, "-");
  // Here a number outside the table does write a name: 16 gives "Unknown", where
  // ElementTypeName(4) above wrote nothing.
  for (const auto& [version, name] : std::vector<std::pair<int, std::string>>{
           {0, "Ostrelin 1.0"}, {1, "Ostrelin 1.0"}, {6, "Ostrelin 2.0"}, {15, "Quelvaron 2006"}, {16, "Unknown"}}) {
    CollectionVersionName(static_cast<std::uint8_t>(version), text);
    EXPECT_EQ(text, name) << version;
  }
  // The meaning of a format depends on the kind: 3 is "UTF8 Text" for a text but plain "Template"
  // for a template.
  struct TFormat {
    int kind, format;
    std::string name;
  } formats[] = {{rkBinary, 44, "Safe"}, {rkBinary, 2, "-"}, {rkFont, 0, "none"}, {rkStyle, 0, "-"},
                 {rkText, 3, "UTF8 Text"}, {rkImage, 5, "PNG"}, {rkSound, 9, "Sound"}, {rkTemplate, 3, "Template"}};
  for (const TFormat& f : formats) {
    RegistryFormatName(static_cast<std::uint8_t>(f.kind), static_cast<std::uint8_t>(f.format), text);
    EXPECT_EQ(text, f.name) << f.kind << "/" << f.format;
  }
  // Case and a leading dot do not matter. An unknown extension gives format 0 and kind rkBinary,
  // so the kind alone does not tell ".JPEG" from "xyz".
  EXPECT_EQ(FormatFromExtension(".JPEG"), 2);
  EXPECT_EQ(RegistryKindFromExtension(".JPEG"), rkBinary);
  EXPECT_EQ(FormatFromExtension("txt"), 3);
  EXPECT_EQ(FormatFromExtension("xyz"), 0);
  EXPECT_EQ(RegistryKindFromExtension("mp3"), rkSound);
  EXPECT_EQ(RegistryKindFromExtension("xyz"), rkBinary);
  // Keyword codes are not the ElementTypeName numbers: "neutral" is 1 here, while "Neutral" is the
  // name of 3.
  EXPECT_EQ(ElementTypeFromKeyword("topic"), 0);
  EXPECT_EQ(ElementTypeFromKeyword("neutral"), 1);
  EXPECT_EQ(ElementStatusFromKeyword("Deleted"), 3);
  EXPECT_EQ(ElementStatusFromKeyword("gone"), 2);
  EXPECT_EQ(ElementImageIndex(0, 0), 5);
  EXPECT_EQ(ElementImageIndex(2, 1), 3);
  EXPECT_EQ(ElementImageIndex(1, 2), 7);
  EXPECT_EQ(ElementImageIndex(1, 3), 2);
}

class TRecordedLinks final : public TInternalLinkTargets {
 public:
  std::vector<std::string> calls;
  void GoToElement(std::int32_t element) override { calls.push_back("element " + std::to_string(element)); }
  void OpenRegistryMember(std::uint8_t kind, std::int32_t member) override {
    // to_string promotes the 8-bit kind to int, so kind 1 is recorded as the digit "1" and not as
    // a control character.
    calls.push_back("member " + std::to_string(kind) + " " + std::to_string(member));
  }
  void OpenSlotFile(std::int32_t slot) override { calls.push_back("slot " + std::to_string(slot)); }
};

class InternalLinks : public test::RegistryTest {};

TEST_F(InternalLinks, EachKeyLeadsWhereItSays) {
  TTextRegistry texts(rkText, nullptr, "text");
  const std::int32_t title = texts.AddText(u"Odd (title)");
  std::int32_t member = title;
  // The title link can name an element only through the text's user, hence "element 42" below.
  texts.AddMemberUser(member, 42);
  // True with no calls means the address was recognised but led nowhere. A malformed element
  // number ends the search, a malformed slot number does not, and a title with parentheses of its
  // own needs the quotes.
  struct TCase {
    std::string target;
    bool internal;
    std::vector<std::string> calls;
  } cases[] = {
      {"file:///base/QuelvaronElementNo=(123)", true, {"element 123"}},
      {"QuelvaronElementNo=(12x)QuelvaronSlotFile=(5)", true, {}},
      {"QuelvaronRegistryMember=(17,text)", true, {"member 1 17"}},
      {"QuelvaronSlotFile=(x)QuelvaronRegistryMember=(3,image)", true, {"member 4 3"}},
      {"QuelvaronElementTitle=('Odd (title)')", true, {"element 42"}},
      {"QuelvaronElementTitle=(Odd (title))", true, {}},
      {"QuelvaronSlotFile=(9)\r\n ", true, {"slot 9"}},
      {"http://example.org/page.htm", false, {}},
      // An internal address typed as a web address: the web engine lower-cases the host.
      {"http://quelvaronelementno=(2)/", true, {"element 2"}},
      {"http://QuelvaronElementNo=(2)", true, {"element 2"}},
      {"http://quelvaronslotfile=(7)/", true, {"slot 7"}},
      {"http://quelvaronregistrymember=(17,text)/", true, {"member 1 17"}},
  };
  for (const TCase& c : cases) {
    TRecordedLinks links;
    EXPECT_EQ(ProcessInternalHyperlink(c.target, &texts, links), c.internal) << c.target;
    EXPECT_EQ(links.calls, c.calls) << c.target;
  }
}

TEST_F(InternalLinks, FilesWithSlotOrElementAnchorsAreFound) {
  const std::string path = home.File("page.htm");
  // Tag and key match in either case, but a second space after "a" defeats the match, and an
  // anchor to a registry member does not count.
  for (const auto& [html, expected] : std::vector<std::pair<std::string, bool>>{
           {"<A HREF=\"quelvaronslotfile=(4)\">x</a>", true},
           {"<a href=\"QuelvaronElementNo=(4)\">x</a>", true},
           {"<a  href=\"QuelvaronElementNo=(4)\">x</a>", false},
           {"<a href=\"QuelvaronRegistryMember=(4,text)\">x</a>", false}}) {
    ASSERT_TRUE(WriteStringToTextFile(path, html));
    EXPECT_EQ(FileHasInternalLinks(path), expected) << html;
  }
}

TEST(ElementDataUtils, ColoursIntrusiveFilesAndItemTexts) {
  EXPECT_EQ(PercentTextColor("55%"), 0xFF4BBFu);
  EXPECT_EQ(PercentColor(0), 0xFF6C6Cu);
  EXPECT_EQ(PercentColor(30), 0xFFFFFFu);
  const std::string kno = "/home/u/systems/study.kno";
  // The folder belonging to study.kno is the path without its extension. A file under it counts,
  // except inside a "_Files" folder.
  EXPECT_TRUE(IsIntrusiveFile(kno, "/home/u/systems/study/elements/1/12.jpg"));
  EXPECT_FALSE(IsIntrusiveFile(kno, "/home/u/systems/study/elements/1/12_Files/pic.jpg"));
  EXPECT_FALSE(IsIntrusiveFile(kno, "/home/u/pictures/12.jpg"));
  TItemTexts texts;
  texts.question = u"\r\nQ?\r\n";
  // Outer line breaks go first, then blank answers are dropped and the rest close up: seven
  // entries become "a" and "b".
  texts.answers = {u"", u"a", u"\n", u"b\r\n", u"", u"", u""};
  NormalizeItemTexts(texts);
  EXPECT_EQ(texts.count, 2);
  EXPECT_EQ(texts.question, u"Q?");
  EXPECT_EQ(texts.answers[0], u"a");
  EXPECT_EQ(texts.answers[1], u"b");
  SetItemTexts(texts, u"q", u"x");
  EXPECT_EQ(texts.count, 1);
  ClearItemTexts(texts);
  EXPECT_TRUE(texts.question.empty() && texts.answers[0].empty() && texts.count == 0);
}

}  // namespace
}  // namespace qv
