// Registry texts and translations read back from the record form: headers, merged
// translations, records that change nothing, and member texts replaced.
#include "exchange/registry_text_import.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/random_source.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"
#include "exchange_collection.h"

namespace qv {
namespace {

TEST(RegistryTextImport, HeadersAndMergedTranslations) {
  std::int32_t member = 0;
  EXPECT_TRUE(IsSectionHeader("***** 1. Text (Pos=12)", "Text"));
  EXPECT_FALSE(IsSectionHeader("**** 1. Text (Pos=12)", "Text"));
  EXPECT_FALSE(IsSectionHeader("***** 1. Transl (Pos=12)", "Text"));
  EXPECT_TRUE(ParsePosHeader("***** 1. Text (Pos=12)", member));
  EXPECT_EQ(member, 12);
  EXPECT_FALSE(ParsePosHeader("***** 1. Text (El=12)", member));
  EXPECT_FALSE(ParsePosHeader("***** 1. Text (Pos=x)", member));
  const struct {
    const char* old;
    const char* fresh;
    const char* merged;
  } cases[] = {
      {"b / c", "a / b", "c / a / b"},
      {"house", "home", "house / home"},
      {"a", "a", "a"},
      {" / x /", "", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MergeTranslation(c.old, c.fresh), c.merged) << c.old;
    // The same translation imported again changes nothing.
    EXPECT_EQ(MergeTranslation(c.merged, c.fresh), c.merged) << c.old;
  }
}

TEST(RegistryTextImport, ReadersHandOverClosedRecordsOnly) {
  test::TTempHome home;
  const std::string end = std::string(40, '*') + "\r\n";
  const std::string partners = home.File("partners.txt");
  test::WriteBytes(partners, "stray\r\n***** 1. Text (Pos=7)\r\nfirst\r\nsecond\r\n***** 2. Transl (Pos=7)\r\nerste\r\n" +
                                 end + end + "***** 3. Text (Pos=8)\r\nunclosed\r\n");
  std::vector<std::pair<std::string, std::string>> records;
  EXPECT_TRUE(ReadPartnerRecords(partners, nullptr, "", "Transl", [&](const std::string& text, const std::string& partner) {
    records.emplace_back(text, partner);
  }));
  EXPECT_EQ(records, (std::vector<std::pair<std::string, std::string>>{{"first\r\nsecond", "erste"}}));

  const std::string members = home.File("members.txt");
  test::WriteBytes(members, "***** 1. Text (Pos=7)\r\nseven\r\n" + end + "***** 2. Text (Pos=0)\r\nnone\r\n" + end +
                                "***** 3. Text (Pos=9)\r\n" + end + "***** 4. Text (Pos=8)\r\nunclosed\r\n");
  std::vector<std::pair<std::int32_t, std::string>> texts;
  EXPECT_TRUE(ReadMemberRecords(members, nullptr, [&](std::int32_t member, const std::string& text) {
    texts.emplace_back(member, text);
  }));
  EXPECT_EQ(texts, (std::vector<std::pair<std::int32_t, std::string>>{{7, "seven"}, {9, ""}}));
}

TEST(RegistryTextImport, RecordsReplaceMemberTextsAndUntranslatedTextsChangeNothing) {
  test::TExchangeCollection collection;
  TDatabase& db = collection.db;
  test::TTempHome& home = collection.home;
  ASSERT_TRUE(db.CollectionOpen());
  TRegistry& texts = *db.GetRegistry(rkText);
  const std::int32_t dog = texts.AddText(u"dog");
  const std::int32_t cat = texts.AddText(u"cat");
  const std::string file = home.File("texts.txt");
  test::WriteBytes(file, "***** 1. Text (Pos=" + IntToStr(dog) + ")\r\nhound\r\n" + std::string(40, '*') +
                             "\r\n***** 2. Text (Pos=" + IntToStr(cat) + ")\r\ncat\r\n" + std::string(40, '*') +
                             "\r\n***** 3. Text (Pos=99999)\r\nnobody\r\n" + std::string(40, '*') + "\r\n");
  TRegistryTextCounts counts;
  ASSERT_TRUE(ImportRegistryTexts(texts, file, counts));
  EXPECT_EQ(counts.imported, 3);
  EXPECT_EQ(counts.replaced, 1);
  std::int32_t m = dog;
  EXPECT_EQ(texts.GetMemberText(m), u"hound");
  m = cat;
  EXPECT_EQ(texts.GetMemberText(m), u"cat");

  test::WriteBytes(file, "***** 1. Text (Pos=1)\r\nhound\r\n***** 1. Transl (Pos=1)\r\n???\r\n" + std::string(40, '*') +
                             "\r\n***** 2. Text (Pos=2)\r\nwolf\r\n***** 2. Transl (Pos=2)\r\nLoup\r\n" +
                             std::string(40, '*') + "\r\n");
  TTranslationCounts translations;
  EXPECT_FALSE(ImportTranslationText(db, file, translations));  // the collection has no translation registry
  CollectionOptions().systemTranslation = "French";
  db.CreateTranslationRegistry();
  ASSERT_TRUE(ImportTranslationText(db, file, translations));
  EXPECT_EQ(translations.untranslated, 1);
  EXPECT_EQ(translations.notFound, 1);
  EXPECT_EQ(translations.imported + translations.merged, 0);
  // A translation, then another one merged with it.
  test::WriteBytes(file, "***** 1. Text (Pos=1)\r\nhound\r\n***** 1. Transl (Pos=1)\r\nchien / limier\r\n" +
                             std::string(40, '*') + "\r\n");
  ASSERT_TRUE(ImportTranslationText(db, file, translations));
  EXPECT_EQ(translations.imported, 1);
  test::WriteBytes(file, "***** 1. Text (Pos=1)\r\nhound\r\n***** 1. Transl (Pos=1)\r\nchien de chasse / chien\r\n" +
                             std::string(40, '*') + "\r\n");
  ASSERT_TRUE(ImportTranslationText(db, file, translations));
  EXPECT_EQ(translations.merged, 1);
  EXPECT_EQ(GetTranslationText(dog), "limier / chien de chasse / chien");
}

// The registry's text export keeps every letter, and reading that file back changes no
// member: each keeps its stored bytes and its format. A text edited in the file comes
// back in the member's own form, and an older export in the Windows code page still reads.
TEST(RegistryTextImport, TheTextExportReadsBackByteExact) {
  test::TExchangeCollection collection;
  ASSERT_TRUE(collection.db.CollectionOpen());
  TRegistry& texts = *collection.db.GetRegistry(rkText);
  const char* const letters[] = {"p\xc5\x99" "eklad \xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88",
                                 "\xce\xba\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1",
                                 "\xd1\x97\xd0\xb6\xd0\xb0\xd0\xba \xd0\x84\xd0\xb2\xd0\xb3\xd0\xb5\xd0\xbd",
                                 "Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t",
                                 "smile \xf0\x9f\x98\x80",
                                 "two\r\nlines"};
  std::vector<std::int32_t> members;
  for (const char* text : letters) members.push_back(texts.AddText(Utf8ToWide(text)));
  // An ANSI member keeps its text in the code page.
  const std::int32_t ansi = texts.AddText(u"cafe");
  texts.SetMemberFormat(ansi, mfAnsiText);
  ASSERT_GT(texts.RenameMember(ansi, "caf\xe9", false), 0);
  members.push_back(ansi);
  const auto stored = [&] {
    std::vector<std::pair<std::string, int>> raw;
    for (std::int32_t m : members) {
      std::int32_t n = m;
      raw.emplace_back(texts.GetMemberRawText(n), texts.GetMemberFormat(m));
    }
    return raw;
  };
  const auto before = stored();
  const std::string file = collection.home.File("texts.txt");
  ASSERT_TRUE(texts.WriteTextFile(file));
  std::string exported = test::ReadBytes(file);
  EXPECT_EQ(exported.rfind("\xef\xbb\xbf***** #", 0), 0u) << "the file says it is UTF-8";
  for (const char* text : letters) EXPECT_NE(exported.find(text), std::string::npos) << text;
  EXPECT_NE(exported.find("caf\xc3\xa9"), std::string::npos);
  TRegistryTextCounts counts;
  ASSERT_TRUE(ImportRegistryTexts(texts, file, counts));
  EXPECT_GE(counts.imported, static_cast<std::int32_t>(members.size()));
  EXPECT_EQ(counts.replaced, 0);
  EXPECT_EQ(stored(), before);

  // An edit in the file: the ANSI member takes a letter the code page lacks and becomes UTF-8.
  const std::size_t at = exported.find("caf\xc3\xa9");
  exported.replace(at, 5, "kav\xc3\xa1rna \xc5\x99");
  test::WriteBytes(file, exported);
  ASSERT_TRUE(ImportRegistryTexts(texts, file, counts));
  EXPECT_EQ(counts.replaced, 1);
  std::int32_t m = ansi;
  EXPECT_EQ(WideToUtf8(texts.GetMemberText(m)), "kav\xc3\xa1rna \xc5\x99");
  EXPECT_EQ(texts.GetMemberFormat(ansi), mfUtf8Text);

  // A file without the mark, in the code page, as older exports were written.
  test::WriteBytes(file, "***** #1 Text (Pos=" + IntToStr(ansi) + ")\r\nna\xefve\r\n*********************\r\n");
  ASSERT_TRUE(ImportRegistryTexts(texts, file, counts));
  m = ansi;
  EXPECT_EQ(WideToUtf8(texts.GetMemberText(m)), "na\xc3\xafve");
}

// The phonetic pair's words come back from a transcription text: a changed transcription
// is merged with the one there ("?" never is), an unknown word becomes a new pair and
// "???" changes nothing. The registry window's Import text reads such a file into the
// phonetic source window and reports into "Import registry text", which it offers.
TEST(RegistryTextImport, TranscriptionsComeBackIntoThePhoneticPair) {
  test::TExchangeCollection collection;
  test::TTempHome& home = collection.home;
  ASSERT_TRUE(collection.db.CollectionOpen());
  TTwinRegistries pair("pron");
  ASSERT_NE(pair.Source(), nullptr);
  pair.AddPair("well", "wel");
  pair.AddPair("same", "seim");
  pair.AddPair("odd", "od");
  // The text export of the source half is the form read back.
  const std::string file = home.File("pron.txt");
  ASSERT_TRUE(pair.Source()->WriteTextFile(file, true, 3));
  std::string text = test::ReadBytes(file);
  ASSERT_NE(text.find("Transcr (Pos="), std::string::npos) << text;
  const auto replace = [&text](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("\r\nseim\r\n", "\r\nsejm\r\n");
  replace("\r\nod\r\n", "\r\n???\r\n");
  text += "***** #9 Text (Pos=0)\r\nnew\r\n***** #9 Transcr (Pos=0)\r\nnju:\r\n*********************\r\n\r\n"
          "***** #10 Text (Pos=0)\r\nwell\r\n***** #10 Transcr (Pos=0)\r\n?\r\n*********************\r\n";
  test::WriteBytes(file, text);
  TTranslationCounts counts;
  ASSERT_TRUE(ImportTranscriptionText(pair, file, counts));
  EXPECT_EQ(counts.unchanged, 1);     // well
  EXPECT_EQ(counts.merged, 1);        // same
  EXPECT_EQ(counts.imported, 2);      // new, and "?" over "wel"
  EXPECT_EQ(counts.untranslated, 1);  // odd
  EXPECT_EQ(counts.notFound, 0);
  EXPECT_EQ(pair.GetTranscription("same"), "seim / sejm");
  EXPECT_EQ(pair.GetTranscription("new"), "nju:");
  EXPECT_EQ(pair.GetTranscription("odd"), "od");
  EXPECT_EQ(pair.GetTranscription("well"), "?");

  test::WriteBytes(file, "***** #1 Text (Pos=0)\r\nlater\r\n***** #1 Transcr (Pos=0)\r\nleit@\r\n**********\r\n");
  collection.desktop.opened.clear();
  ASSERT_TRUE(ImportRegistryText(*pair.Source(), file));
  EXPECT_EQ(pair.GetTranscription("later"), "leit@");
  ASSERT_EQ(collection.desktop.opened.size(), 1u);
  const std::string report = test::ReadBytes(collection.desktop.opened[0]);
  EXPECT_NE(report.find("Imported transcriptions: 1"), std::string::npos);
  // The report has one header, naming the import.
  const std::size_t header = report.find("Quelvaron Report");
  ASSERT_NE(header, std::string::npos) << report;
  EXPECT_EQ(report.find("Quelvaron Report", header + 1), std::string::npos) << report;
  EXPECT_NE(report.find("   Activity: Importing registry text"), std::string::npos) << report;
  // Any other registry takes the texts of the members the records name.
  TRegistry& texts = *collection.db.GetRegistry(rkText);
  const std::int32_t dog = texts.AddText(u"dog");
  test::WriteBytes(file, "***** #1 Text (Pos=" + IntToStr(dog) + ")\r\nhound\r\n**********\r\n");
  ASSERT_TRUE(ImportRegistryText(texts, file));
  std::int32_t m = dog;
  EXPECT_EQ(texts.GetMemberText(m), u"hound");
}

}  // namespace
}  // namespace qv
