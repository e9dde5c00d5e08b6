// Member texts: reading and decoding by format, entry lengths, redirections, and moving
// an element's use from one text to another.
#include <gtest/gtest.h>

#include "foundation/cp1252.h"
#include "foundation/queue.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::Int32sBytes;
using test::ReadBytes;
using test::RegEntryBytes;
using test::TMemberBytes;
using test::TRegistryImage;
using test::WriteBytes;

// Checks how a registry turns a member number into text, and how a text given for an element finds
// or makes its member. Some tests write the registry's files byte by byte before constructing it,
// to control formats and lengths exactly; the others start empty and add texts by calls. Member
// numbers travel in variables that the calls may change: a followed redirection leaves the final
// member there, a missing text member leaves 0. Messages collect in boxes, where an empty list
// shows that a case passed silently.
class MemberTexts : public test::RegistryTest {};

TEST_F(MemberTexts, DecodingFollowsTheFormatByte) {
  TRegistryImage image;
  image.members = {{"\xC3\xA9", 0},  // valid UTF-8 in an ANSI member: not decoded
                   {"\xE9t\xE9", 3},  // a UTF-8 member whose bytes are not UTF-8: read as 8-bit
                   {"\xC3\xA9", 1},   // RTF and HTML names are decoded
                   {"\xC3\xA9", 2},
                   {"plain", 3}};
  image.index = {5, 1, 2, 3, 4};
  image.Write(RegFile("text"));
  TTextRegistry texts(rkText, nullptr, "text");
  const std::u16string expected[] = {u"\u00C3\u00A9", u"\u00E9t\u00E9", u"\u00E9", u"\u00E9", u"plain"};
  for (std::int32_t n = 1; n <= 5; ++n) {
    // A fresh copy goes into both reads, since a read may change the number it is given.
    std::int32_t m = n;
    EXPECT_EQ(texts.GetMemberText(m), expected[n - 1]) << n;
    m = n;
    std::u16string raw;
    texts.ReadMemberText(m, false, raw);
    EXPECT_EQ(raw, Cp1252ToWide(image.members[static_cast<std::size_t>(n - 1)].text)) << n;
  }
  std::int32_t m = 3;
  EXPECT_EQ(texts.GetMemberRawText(m), "\xC3\xA9");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MemberTexts, ShortTextIsOneLineOfAtMost90Characters) {
  TTextRegistry texts(rkText, nullptr, "text");
  std::int32_t m = texts.AddText(u"first line\r\nsecond  line");
  EXPECT_EQ(texts.GetMemberShortText(m), "first line second line");
  // Only the upper bound is checked, so the cut may fall anywhere up to 90 of the 120 letters.
  m = texts.AddText(std::u16string(120, u'x'));
  EXPECT_LE(texts.GetMemberShortText(m).size(), 90u);
}

TEST_F(MemberTexts, DeletedAndMissingTranslationsAndComments) {
  host.translation = "Dutch";
  std::filesystem::create_directories(host.folder + "/translat");
  TTranslationRegistry translations;
  translations.AddText(u"a");
  std::int32_t gone = translations.AddText(u"b");
  translations.DeleteMember(gone, false);
  std::int32_t m = gone;
  EXPECT_EQ(translations.GetMemberText(m), u"?");
  // Number 50 lies far beyond the last member. Translations and comments answer it with an empty
  // text and no message; the text registry below also reports it and sets the number to 0.
  m = 50;
  EXPECT_EQ(translations.GetMemberText(m), u"");
  TTextRegistry comments(rkComment, nullptr, "comment");
  m = 50;
  EXPECT_EQ(comments.GetMemberText(m), u"");
  EXPECT_TRUE(boxes.shown.empty());
  TTextRegistry texts(rkText, nullptr, "text");
  m = 50;
  EXPECT_EQ(texts.GetMemberText(m), u"");
  EXPECT_EQ(m, 0);
  EXPECT_NE(boxes.LastText().find("Accessing registry member that does not exist"), std::string::npos);
}

TEST_F(MemberTexts, EntryLengthsOutsideTheRuleAreEmpty) {
  std::string mem;
  // Positions count from 1 and an entry takes 6 bytes besides its text. The empty entry fills
  // bytes 1 to 6, so "abc" starts at 7 with length 6 + 3 = 9, and a length of 99 runs past the 15
  // bytes of the pool.
  mem += TMemberBytes{.format = 3, .textPos = 1, .textLen = 6}.Bytes();   // empty text
  mem += TMemberBytes{.format = 3, .textPos = 7, .textLen = 3}.Bytes();   // too short
  mem += TMemberBytes{.format = 3, .textPos = 7, .textLen = 99}.Bytes();  // beyond the pool
  mem += TMemberBytes{.format = 3, .textPos = 7, .textLen = 9}.Bytes();
  WriteBytes(RegFile("comment.mem"), mem);
  WriteBytes(RegFile("comment.reg"), RegEntryBytes("", 1) + RegEntryBytes("abc", 4));
  // Only members 1 and 4 are in the index; 2 and 3 are reached by number alone.
  WriteBytes(RegFile("comment.ptr"), Int32sBytes({1, 4}));
  TTextRegistry comments(rkComment, nullptr, "comment");
  std::int32_t m = 1;
  EXPECT_EQ(comments.GetMemberText(m), u"");
  EXPECT_TRUE(boxes.shown.empty());
  m = 2;
  EXPECT_EQ(comments.GetMemberText(m), u"");
  // A length of exactly 6 passed silently as an empty text, though the message speaks of less than
  // 7; a length of 3 is reported.
  EXPECT_EQ(boxes.LastText(), "TextLen<7 in ExtractTextFromFile: 3");
  m = 3;
  EXPECT_EQ(comments.GetMemberText(m), u"");
  EXPECT_EQ(boxes.LastText().rfind("Error reading from a text file", 0), 0u);
  m = 4;
  EXPECT_EQ(comments.GetMemberText(m), u"abc");
}

TEST_F(MemberTexts, RedirectionsAreFollowedAndCirclesRefused) {
  TRegistry images(rkImage, "image");
  images.AddText(u"final");
  images.AddText(u"middle");
  images.AddText(u"first");
  // The chain is 3 -> 2 -> 1, so one read has to follow two steps.
  images.SetRedirection(3, 2, rdMerged);
  images.SetRedirection(2, 1, rdMerged);
  std::int32_t m = 3;
  EXPECT_EQ(images.GetMemberText(m), u"final");
  EXPECT_EQ(m, 1);
  EXPECT_TRUE(boxes.shown.empty());  // shown only in the debugging mode
  SetDebuggingOption(true);
  m = 2;
  // The use is counted at the member the redirection ends at, not at the one asked for.
  images.AddMemberUser(m, 8);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(images.GetReferenceCount(1), 1);
  EXPECT_EQ(boxes.LastText(), "Redirected registry reference:\r\nFrom Member #2\r\nTo Member #1\r\nAt: Element #8");
  SetDebuggingOption(false);
  boxes.shown.clear();

  images.SetRedirection(1, 3, rdMerged);  // 3 -> 2 -> 1 -> 3
  m = 3;
  EXPECT_EQ(images.GetMemberText(m), u"");
  // Unlike a followed redirection, a refused circle leaves the number as it was.
  EXPECT_EQ(m, 3);
  EXPECT_EQ(boxes.LastText(), "Image registry access error!\r\n   Circular registry redirection\r\nPosition: 3\r\nRedirection: 3");
  // The registry has three members, so 9 is a target that does not exist.
  images.SetRedirection(1, 9, rdMerged);
  m = 1;
  EXPECT_EQ(images.GetMemberText(m), u"");
  EXPECT_EQ(boxes.LastText(), "Image registry access error!\r\n   Wrong redirection found");
}

TEST_F(MemberTexts, ChangeUserTextMovesTheUser) {
  TTextRegistry texts(rkText, nullptr, "text");
  EXPECT_EQ(texts.ChangeUserText(0, u"", 5), 0);
  const std::int32_t a = texts.ChangeUserText(0, u"alpha", 5);
  EXPECT_EQ(a, 1);
  // A second user keeps "alpha" alive when element 5 moves away below.
  texts.FindOrAddText(u"alpha", 6);
  // The same text (its trailing blanks cut) changes nothing.
  EXPECT_EQ(texts.ChangeUserText(a, u"alpha \r\n", 5), a);
  EXPECT_EQ(texts.GetReferenceCount(a), 2);
  // A text differing in case moves the user to another member.
  const std::int32_t b = texts.ChangeUserText(a, u"Alpha", 5);
  EXPECT_NE(b, a);
  EXPECT_EQ(texts.GetReferenceCount(a), 1);
  EXPECT_EQ(texts.GetReferenceCount(b), 1);
  // The only user leaving deletes the old member before the new one is found or added.
  const std::int32_t c = texts.ChangeUserText(b, u"gamma", 5);
  std::int32_t found = 0;
  EXPECT_FALSE(texts.FindMember("Alpha", found));
  // "alpha", still used by element 6, and "gamma" remain; "Alpha" went with its only user.
  EXPECT_EQ(texts.SubsetSize(0), 2);
  EXPECT_EQ(texts.GetReferenceCount(c), 1);
  // An empty text just takes the user away: no member is made for it and the result is 0.
  EXPECT_EQ(texts.ChangeUserText(c, u"", 5), 0);
  EXPECT_TRUE(texts.IsDeleted(c));
  EXPECT_EQ(texts.CurrentSubsetNo(), 0);
}

TEST_F(MemberTexts, ChangeUserTextRestoresTheCurrentSubset) {
  TRegistry images(rkImage, "image");
  images.AddText(u"a");
  images.SetSubset(2);
  const std::int32_t m = images.ChangeUserText(0, u"b", 3);
  EXPECT_GT(m, 0);
  EXPECT_EQ(images.CurrentSubsetNo(), 2);
  // The new text must be in the index of the whole registry, subset 0, although the call was made
  // while subset 2 was current.
  images.SetSubset(0);
  std::int32_t found = 0;
  EXPECT_TRUE(images.FindMember("b", found));
  EXPECT_EQ(found, m);
}

TEST_F(MemberTexts, ImportedPoolEntriesAreFoundOrAdded) {
  const std::string pool = home.File("other.reg");
  WriteBytes(pool, RegEntryBytes("caf\xC3\xA9", 1) + RegEntryBytes("old\xE9", 2));
  TTextRegistry texts(rkText, nullptr, "text");
  // An entry is named by its position and its whole length: 6 + 5 bytes put the first at 1 to 11,
  // and the second follows at 12 with 6 + 4 = 10.
  const std::int32_t m = texts.ImportTextEntry(pool, 1, 11);
  std::int32_t n = m;
  EXPECT_EQ(texts.GetMemberText(n), u"caf\u00E9");
  // Importing the same entry again gives the member already there instead of a second one.
  EXPECT_EQ(texts.ImportTextEntry(pool, 1, 11), m);
  n = texts.ImportTextEntry(pool, 12, 10);
  // The lone byte E9 is not valid UTF-8 and is read as an 8-bit letter, while the two bytes of the
  // first entry became one.
  EXPECT_EQ(texts.GetMemberText(n), u"old\u00E9");
  EXPECT_EQ(texts.ImportTextEntry(home.File("missing.reg"), 1, 11), 0);
  EXPECT_EQ(boxes.LastText(), "Cannot import from text file: " + home.File("missing.reg"));
}

}  // namespace
}  // namespace qv
