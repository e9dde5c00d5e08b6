// The font registry: font.dat byte for byte, members named after their fonts, finding a
// member by its font's description, the collection's default font, field-wise edits,
// and the font associated with a text member.
#include "registries/font_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "collection/collection_options.h"
#include "registries/member_edits.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"
#include "support/fixed_sources.h"

namespace qv {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Red is in the lowest byte and blue in the third, so kRed is stored as the bytes FF 00 00 00.
constexpr std::int32_t kNavy = 0x800000;
constexpr std::int32_t kRed = 0x0000FF;

// A font record as another program writes it: length byte, 50 name bytes (zero beyond
// the name), style, colour, size, character set.
std::string FontBytes(const std::string& name, std::uint8_t style, std::int32_t color, std::int16_t size,
                      std::uint8_t charset) {
  // The parts add up to 1 + 50 + 1 + 4 + 2 + 1 = 59 bytes, the record length used throughout these
  // tests. A name over 50 characters would make the padding length wrap round, so callers must
  // stay within it.
  std::string b(1, static_cast<char>(name.size()));
  b += name + std::string(50 - name.size(), '\0');
  b += static_cast<char>(style);
  test::PutLE32(b, color);
  // The size goes low byte first, like the colour.
  b += static_cast<char>(size & 0xFF);
  b += static_cast<char>((size >> 8) & 0xFF);
  b += static_cast<char>(charset);
  return b;
}

TFontRecord Record(const std::string& name, std::uint8_t style, std::int32_t color, std::int16_t size,
                   std::uint8_t charset) {
  // Bytes compares the unused end of the name too, so the record must not start with indeterminate
  // contents.
  TFontRecord record{};
  record.Name.Assign(name);
  record.Style = style;
  record.Color = color;
  record.Size = size;
  record.Charset = charset;
  return record;
}

// Copies the record's memory as it lies, which matches the file only while the fields have no
// gaps: style at offset 51, colour at 52, size at 56, character set at 58.
std::string Bytes(const TFontRecord& record) { return std::string(reinterpret_cast<const char*>(&record), 59); }

// The main window's font dialog: confirms with a scripted font, or cancels.
struct TScriptedFontDialog : TFontServices {
  bool confirm = false;
  TFont chosen;
  std::vector<TFont> shownWith;
  // The incoming font is noted before it is overwritten, so shownWith tells what the dialog
  // started from. On cancel the caller's font stays as it was.
  bool ChooseFont(TFont& font) override {
    shownWith.push_back(font);
    if (confirm) font = chosen;
    return confirm;
  }
};

// Runs a real TFontRegistry on the test's files, with the dialog and the random source replaced.
// Both replacements are members of the fixture, so they outlive the registry's use of them.
class FontRegistry : public test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The options and the default font are shared by the whole program, so values left by an
    // earlier test must go first.
    CollectionOptions() = TCollectionOptions{};
    CollectionDefaultFont().name = "Tahoma";
    CollectionDefaultFont().SetSize(11);
    previousServices_ = InstallFontServices(&dialog);
    previousRandom_ = InstallRandomSource(&random);
    fonts = std::make_unique<TFontRegistry>();
    // The host gets a plain pointer; the fixture keeps ownership and has to withdraw it before the
    // registry is destroyed.
    host.registries[rkFont] = fonts.get();
  }
  // Undoes SetUp: the host forgets the registry before it is freed, and the previous services come
  // back before the fixture's own dialog and random source disappear.
  void TearDown() override {
    host.registries.clear();
    fonts.reset();
    InstallRandomSource(previousRandom_);
    InstallFontServices(previousServices_);
    CollectionOptions() = TCollectionOptions{};
    RegistryTest::TearDown();
  }

  std::string Name(std::int32_t n) { return fonts->GetMemberRawText(n); }
  std::string FontDat() const { return ReadBytes(RegFile("font.dat")); }
  // The number is a copy, so nothing the call does to it reaches the test. The record is not
  // filled here; the tests rely on ReadFontRecord to fill it, even for a member that has no
  // record.
  TFontRecord Read(std::int32_t member) {
    TFontRecord record;
    fonts->ReadFontRecord(member, record);
    return record;
  }

  TScriptedFontDialog dialog;
  test::TZeroRandom random;
  std::unique_ptr<TFontRegistry> fonts;

 private:
  TFontServices* previousServices_ = nullptr;
  TRandomSource* previousRandom_ = nullptr;
};

TEST_F(FontRegistry, AddedFontsGetTheirOwnRecordsAndDescriptiveNames) {
  const TFontRecord arial = Record("Arial", fsBold, kNavy, 12, 0);
  EXPECT_EQ(Bytes(arial), FontBytes("Arial", 1, kNavy, 12, 0));
  const std::int32_t first = fonts->AddFont(arial, "", false);
  ASSERT_EQ(first, 1);
  EXPECT_EQ(Name(first), "Arial 12, Navy");
  // A font member's filespace slot is the number of its record in font.dat, counted from 1.
  EXPECT_EQ(fonts->GetFilespaceSlot(first), 1);
  EXPECT_EQ(FontDat(), FontBytes("Arial", 1, kNavy, 12, 0));

  // The same font added again is a new member with a new record.
  const std::int32_t second = fonts->AddFont(arial, "", false);
  // Member names have to differ, so the description that is already taken gets an exclamation
  // mark.
  EXPECT_EQ(Name(second), "Arial 12, Navy!");
  EXPECT_EQ(fonts->GetFilespaceSlot(second), 2);
  const std::int32_t named = fonts->AddFont(Record("Courier New", 0, kRed, 9, 238), "Code", false);
  EXPECT_EQ(Name(named), "Code");
  EXPECT_EQ(FontDat(), FontBytes("Arial", 1, kNavy, 12, 0) + FontBytes("Arial", 1, kNavy, 12, 0) +
                           FontBytes("Courier New", 0, kRed, 9, 238));

  // Deleting a member leaves its record; the others keep theirs.
  fonts->DeleteMember(first, false);
  // Record numbers are positions in the file. Removing the first record would shift the others and
  // make the remaining slots point at the wrong fonts.
  EXPECT_EQ(FontDat().size(), 3u * 59);
  EXPECT_EQ(Bytes(Read(named)), FontBytes("Courier New", 0, kRed, 9, 238));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FontRegistry, TheSampleRowShowsOnlyTheCodePagesLetters) {
  const std::int32_t arial = fonts->AddFont(Record("Arial", 0, kNavy, 12, 0), "", false);
  const std::u16string sample = FontSampleText(*fonts, arial);
  // The row of characters is the last line of the sample, after the final line feed.
  const std::u16string row = sample.substr(sample.rfind(u'\n') + 1);
  EXPECT_EQ(row.substr(0, 3), u"!\"#");
  EXPECT_NE(row.find(u'\u20AC'), std::u16string::npos) << "the euro sign of code 128";
  EXPECT_EQ(row.back(), u'\u00FF');
  // Code 127 and the codes among 128 to 159 that name no letter leave no empty boxes.
  for (const char16_t c : row) EXPECT_FALSE((c >= 0x7F && c <= 0x9F) || c == 0xFFFD) << int(c);
  // Codes 33 to 255 are 223 characters. Code 127 and the five codes that Windows-1252 leaves
  // undefined between 128 and 159 take away 6, leaving 217.
  EXPECT_EQ(row.size(), 255u - 33 + 1 - 6);
}

TEST_F(FontRegistry, FindingAFontByItsDescriptionGivesTheSameMemberForTheSameFont) {
  const TFontRecord arial = Record("Arial", 0, kNavy, 12, 0);
  const std::int32_t m = fonts->FindOrAddFont(arial);
  ASSERT_EQ(m, 1);
  EXPECT_EQ(fonts->FindOrAddFont(arial), m);
  EXPECT_EQ(FontDat().size(), 59u);
  // A member whose font no longer matches its name is not taken for the font.
  TFont bigger;
  RecordToFont(bigger, arial);
  bigger.SetSize(14);
  // Changes the stored size to 14 but not the member's name, which still says "Arial 12, Navy".
  fonts->StoreFont(m, bigger, ffSize);
  const std::int32_t other = fonts->FindOrAddFont(arial);
  EXPECT_NE(other, m);
  // The old description is still in use by the changed member, so the new one gets the mark.
  EXPECT_EQ(Name(other), "Arial 12, Navy!");
  EXPECT_EQ(Bytes(Read(other)), Bytes(arial));
  // Whichever call runs first may add the member; the other has to find it, so the order of
  // evaluation does not matter.
  EXPECT_EQ(fonts->FindOrAddFont(Record("Arial", 0, kNavy, 14, 0)),
            fonts->FindOrAddFont(Record("Arial", 0, kNavy, 14, 0)));
  // A member named as earlier builds named new fonts is still found for its font.
  const TFontRecord serif = Record("Serif", 0, kNavy, 10, 0);
  // This form has a comma after the font name as well, unlike "Arial 12, Navy", so a search for
  // the present description alone would miss it.
  const std::int32_t earlier = fonts->AddFont(serif, "Serif, 10, Navy", false);
  ASSERT_NE(earlier, 0);
  EXPECT_EQ(fonts->FindOrAddFont(serif), earlier);
}

TEST_F(FontRegistry, MembersWithoutARecordShowTheCollectionsDefaultFont) {
  TFontRecord defaults;
  FontToRecord(CollectionDefaultFont(), defaults);
  // AddText makes a member with a name but no record in font.dat.
  const std::int32_t bare = fonts->AddText(u"No record");
  CollectionOptions().textFont = bare;
  // Reading has a side effect here: besides returning the default font, it clears the option that
  // pointed to this member. The check below therefore has to come after it.
  EXPECT_EQ(Bytes(Read(bare)), Bytes(defaults));
  EXPECT_EQ(CollectionOptions().textFont, 0);  // no longer the default text font

  TFont font;
  std::int32_t none = 0;
  // Member 0 means no member, and gives the default font without a message.
  fonts->GetFont(none, font);
  EXPECT_EQ(font, CollectionDefaultFont());
  std::int32_t m = fonts->AddFont(Record("Arial", fsItalic, kRed, 20, 0), "", false);
  fonts->GetFont(m, font);
  EXPECT_EQ(font.name, "Arial");
  EXPECT_EQ(font.style, fsItalic);
  EXPECT_EQ(font.Color(), kRed);
  EXPECT_EQ(font.Size(), 20);

  // A number that was never given out also yields the default font, but with a message. The count
  // of one shows that the reads above were silent.
  std::int32_t wrong = 99;
  EXPECT_EQ(Bytes(Read(wrong)), Bytes(defaults));
  EXPECT_TRUE(AnyShownContains("Accessing registry member that does not exist"));
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(FontRegistry, WritingOneFieldKeepsTheRestOfTheRecord) {
  // Every field differs between the stored and the given font, so a field written by mistake would
  // show.
  const std::string stored = FontBytes("Arial", fsBold, kNavy, 12, 0);
  const TFontRecord given = Record("Times New Roman", fsItalic | fsUnderline, kRed, 30, 161);
  struct TCase {
    std::uint8_t selector;
    std::string expected;
  };
  const TCase cases[] = {
      {ffWhole, FontBytes("Times New Roman", fsItalic | fsUnderline, kRed, 30, 161)},
      {ffSize, FontBytes("Arial", fsBold, kNavy, 30, 0)},
      {ffStyle, FontBytes("Arial", fsItalic | fsUnderline, kNavy, 12, 0)},
      {ffColor, FontBytes("Arial", fsBold, kRed, 12, 0)},
      {ffName, FontBytes("Times New Roman", fsBold, kNavy, 12, 0)},
      {ffCharset, FontBytes("Arial", fsBold, kNavy, 12, 161)},
  };
  for (const auto& c : cases) {
    // Each case starts from two fresh records and writes the second, so damage to the neighbouring
    // record would show as well. The last case leaves two records, which is why the append below
    // returns 3.
    WriteBytes(RegFile("font.dat"), stored + stored);
    EXPECT_EQ(fonts->WriteFontField(2, given, c.selector), 2);
    EXPECT_EQ(FontDat(), stored + c.expected) << int{c.selector};
  }
  // -1 appends; a record number past the end fills the gap with default records.
  EXPECT_EQ(fonts->WriteFontField(-1, given, ffWhole), 3);
  EXPECT_EQ(fonts->WriteFontRecord(5, given), 5);
  TFontRecord filler;
  DefaultFontRecord(filler);
  // The file had three records when number 5 was written, so number 4 is the gap. It starts at
  // byte 3 * 59 = 177.
  EXPECT_EQ(FontDat().substr(3 * 59, 59), Bytes(filler));
  EXPECT_EQ(FontDat().size(), 5u * 59);
  SetAccessMode(amRead);
  // Read access refuses the write with 0, quietly and without lengthening the file.
  EXPECT_EQ(fonts->WriteFontRecord(-1, given), 0);
  EXPECT_EQ(FontDat().size(), 5u * 59);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FontRegistry, EditingTheColourKeepsNameSizeStyleAndCharset) {
  const std::int32_t m = fonts->AddFont(Record("Arial", fsBold, kNavy, 12, 238), "Heading", false);
  dialog.confirm = true;
  // The scripted answer changes name, size and colour together, so the test can tell that ffColor
  // lets the colour alone through.
  dialog.chosen.name = "Verdana";
  dialog.chosen.SetSize(40);
  ASSERT_TRUE(dialog.chosen.SetColor(kRed));
  fonts->EditFontField(m, ffColor);
  ASSERT_EQ(dialog.shownWith.size(), 1u);
  EXPECT_EQ(dialog.shownWith[0].name, "Arial");  // the dialog starts with the member's font
  EXPECT_EQ(FontDat(), FontBytes("Arial", fsBold, kRed, 12, 238));
  EXPECT_EQ(Name(m), "Heading");

  // Member 0 stands for the collection's default font.
  fonts->EditFont(0);
  // Through member 0 the whole chosen font is taken, and it goes to the default font instead of
  // font.dat.
  EXPECT_EQ(CollectionDefaultFont().name, "Verdana");
  EXPECT_EQ(FontDat(), FontBytes("Arial", fsBold, kRed, 12, 238));
  // A cancelled dialog changes nothing.
  dialog.confirm = false;
  fonts->EditFont(m);
  EXPECT_EQ(FontDat(), FontBytes("Arial", fsBold, kRed, 12, 238));
}

TEST_F(FontRegistry, StoringAFontGivesAMemberWithoutARecordANewOne) {
  // Occupies record 1, so the record made later for the bare member has to be number 2.
  fonts->AddFont(Record("Arial", 0, kNavy, 12, 0), "", false);
  const std::int32_t bare = fonts->AddText(u"Plain");
  TFont font;
  font.name = "Georgia";
  SetAccessMode(amLearn);
  fonts->StoreFont(bare, font, ffWhole);  // the slot cannot be set below full access
  // Slot 0 means no record. The unchanged length shows that the refused call did not leave behind
  // a record that no member points to.
  EXPECT_EQ(fonts->GetFilespaceSlot(bare), 0);
  EXPECT_EQ(FontDat().size(), 59u);
  SetAccessMode(amFull);
  fonts->StoreFont(bare, font, ffWhole);
  EXPECT_EQ(fonts->GetFilespaceSlot(bare), 2);
  TFontRecord expected;
  FontToRecord(font, expected);
  EXPECT_EQ(FontDat().substr(59), Bytes(expected));
}

TEST_F(FontRegistry, ChoosingAndAddingAFont) {
  // The scripted dialog cancels until told otherwise, so this call ends there with 0. A null start
  // font is allowed.
  EXPECT_EQ(ChooseAndAddFont(nullptr), 0);
  EXPECT_EQ(fonts->GetMemberCount(), 0);
  dialog.confirm = true;
  dialog.chosen.name = "Garamond";
  TFont start;
  start.name = "Arial";
  // Answers the question for the new member's name, which comes after the font dialog.
  boxes.inputs = {"Body text"};
  const std::int32_t m = ChooseAndAddFont(&start);
  EXPECT_EQ(dialog.shownWith.back().name, "Arial");
  ASSERT_EQ(m, 1);
  EXPECT_EQ(Name(m), "Body text");
  TFontRecord expected;
  FontToRecord(dialog.chosen, expected);
  EXPECT_EQ(FontDat(), Bytes(expected));
  // Cancelling the name adds nothing, not even a record.
  boxes.inputs = {"\x1b"};
  // The escape character plays a cancelled input box. The record may be written only once the name
  // is confirmed, or each cancel would lengthen font.dat by 59 bytes.
  EXPECT_EQ(ChooseAndAddFont(&start), 0);
  EXPECT_EQ(FontDat().size(), 59u);
}

TEST_F(FontRegistry, ALostFontDatIsMadeAgainWhenTheFilesOpen) {
  std::filesystem::remove(RegFile("font.dat"));
  // The missing file is created again without a message, and numbering starts at 1.
  EXPECT_EQ(fonts->AddFont(Record("Arial", 0, kNavy, 12, 0), "", false), 1);
  EXPECT_EQ(FontDat(), FontBytes("Arial", 0, kNavy, 12, 0));
  EXPECT_TRUE(boxes.shown.empty());
}

// Adds a text registry beside the fonts. For a text member the filespace slot holds the number of
// its font member, and 0 means no font.
class AssociatedFont : public FontRegistry {
 protected:
  void SetUp() override {
    FontRegistry::SetUp();
    texts = std::make_unique<TTextRegistry>(rkText, nullptr, "text");
    host.registries[rkText] = texts.get();
    oldFont = fonts->AddFont(Record("Arial", 0, kNavy, 12, 0), "Old", false);
    newFont = fonts->AddFont(Record("Arial", 0, kRed, 12, 0), "New", false);
  }
  void TearDown() override {
    // The same order as in the base: the host lets go of the texts before they are freed, and the
    // fonts go last.
    host.registries.erase(rkText);
    texts.reset();
    FontRegistry::TearDown();
  }
  std::int32_t Text(const std::u16string& text, std::uint8_t format, std::int32_t users) {
    std::int32_t t = texts->AddText(text);
    texts->SetMemberFormat(t, format);
    // Users get distinct numbers from 101 on, so two users really count as two and make the text
    // shared.
    for (std::int32_t u = 1; u <= users; ++u) texts->AddMemberUser(t, 100 + u);
    return t;
  }
  std::unique_ptr<TTextRegistry> texts;
  std::int32_t oldFont = 0;
  std::int32_t newFont = 0;
};

TEST_F(AssociatedFont, OnlyPlainTextsGetAFont) {
  struct TCase {
    std::uint8_t format;
    std::int32_t slotAfter;
  };
  // The slots start at 0, so plain texts take the font without ask or force, while RTF and HTML
  // texts stay at 0.
  const TCase cases[] = {{mfAnsiText, newFont}, {mfUtf8Text, newFont}, {mfRtf, 0}, {mfHtml, 0}};
  int i = 0;
  for (const auto& c : cases) {
    // A different last letter each time, "text a", "text b" and so on, keeps the cases from using
    // the same text.
    const std::int32_t t = Text(u"text " + std::u16string(1, static_cast<char16_t>(u'a' + i++)), c.format, 0);
    SetAssociatedFont(*texts, t, newFont, false, false);
    EXPECT_EQ(texts->GetFilespaceSlot(t), c.slotAfter) << int{c.format};
  }
}

TEST_F(AssociatedFont, ASharedTextChangesItsFontOnlyWithConsent) {
  const std::int32_t shared = Text(u"shared", mfUtf8Text, 2);
  // An association must exist already, because a text with none takes the new font without any
  // question.
  texts->SetFilespaceSlot(shared, oldFont);
  // Without ask and force an existing association stays.
  SetAssociatedFont(*texts, shared, newFont, false, false);
  EXPECT_EQ(texts->GetFilespaceSlot(shared), oldFont);

  boxes.answers = {idNo};
  // The last two arguments are ask and force, in that order.
  SetAssociatedFont(*texts, shared, newFont, true, false);
  ASSERT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  // The question shows the fonts by their member names, "Old" and "New", not by their
  // descriptions.
  EXPECT_EQ(boxes.LastText(), "Change associated font?\r\nText=shared\r\nOld font=Old\r\nNew font=New");
  EXPECT_EQ(texts->GetFilespaceSlot(shared), oldFont);
  boxes.answers = {idYes};
  SetAssociatedFont(*texts, shared, newFont, true, false);
  EXPECT_EQ(texts->GetFilespaceSlot(shared), newFont);

  // Force changes without a question; a text with one user is not asked about.
  SetAssociatedFont(*texts, shared, oldFont, false, true);
  EXPECT_EQ(texts->GetFilespaceSlot(shared), oldFont);
  const std::int32_t single = Text(u"single", mfUtf8Text, 1);
  texts->SetFilespaceSlot(single, oldFont);
  SetAssociatedFont(*texts, single, newFont, true, false);
  EXPECT_EQ(texts->GetFilespaceSlot(single), newFont);
  // The two questions are the refused and the accepted one above; neither the forced change nor
  // the text with one user added a third.
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 2);
}

TEST_F(AssociatedFont, TheQuestionShowsAtMostEightyCharactersOfTheText) {
  // At 120 characters the text is longer than the limit, so the expected message holds the first
  // 80 and no mark for the cut.
  const std::u16string longText(120, u'w');
  const std::int32_t shared = Text(longText, mfUtf8Text, 2);
  texts->SetFilespaceSlot(shared, oldFont);
  boxes.answers = {idNo};
  SetAssociatedFont(*texts, shared, newFont, true, false);
  EXPECT_EQ(boxes.LastText(),
            "Change associated font?\r\nText=" + std::string(80, 'w') + "\r\nOld font=Old\r\nNew font=New");
}

}  // namespace
}  // namespace qv
