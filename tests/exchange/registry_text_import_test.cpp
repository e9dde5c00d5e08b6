// Registry texts and translations read back from the record form: headers, merged
// translations, records that change nothing, and member texts replaced.
#include "exchange/registry_text_import.h"

#include <gtest/gtest.h>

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
  for (const auto& c : cases) EXPECT_EQ(MergeTranslation(c.old, c.fresh), c.merged) << c.old;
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

}  // namespace
}  // namespace qv
