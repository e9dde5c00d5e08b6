// The translation export: entries by occurrence with and without repeated texts, the
// untranslated texts with their context, a range typed backwards, and the registry
// orders; "?" reads as no translation.
#include "exchange/translation_export.h"

#include <gtest/gtest.h>

#include "exchange_collection.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

namespace qv {
namespace {

class TranslationExportTest : public ::testing::Test {
 protected:
  test::TExchangeCollection c;
  TDatabase& db = c.db;
  std::int32_t e1 = 0, e2 = 0, e3 = 0;
  std::int32_t a = 0, b = 0, t = 0;

  std::int32_t Add(const std::vector<std::int32_t>& members) {
    const std::int32_t e = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(e);
    for (std::size_t k = 0; k < members.size(); ++k) {
      data.NewComponent(static_cast<int>(k) + 1, ctText);
      data.SetTextMember(static_cast<int>(k) + 1, members[k], false);
    }
    data.Save(e);
    return e;
  }

  void SetUp() override {
    CollectionOptions().systemTranslation = "German";
    db.CreateTranslationRegistry();
    TRegistry& texts = *db.GetRegistry(rkText);
    a = ReplaceTranslation(texts, u"apple", "Apfel");
    b = texts.AddText(u"bread");
    // A translation that holds "?" is no translation.
    t = texts.AddText(u"tea");
    TRegistry& translations = *db.GetRegistry(rkTranslation);
    translations.FillOut(t);
    translations.RenameMember(t, "?", false);
    e1 = Add({a, b});
    e2 = Add({a});
    e3 = Add({t});
  }

  std::string Export(TTranslationExportOptions o) {
    const std::string file = c.home.File("translat.txt");
    EXPECT_TRUE(ExportTranslation(db, o, file));
    return ReadTextFile(file);
  }
  static int Entries(const std::string& text) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(" Transl (Pos=", at)) != std::string::npos; ++at) ++n;
    return n;
  }
};

TEST_F(TranslationExportTest, EntriesByOccurrence) {
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  TTranslationExportOptions o;
  o.sorting = tsByOccurrence;
  o.selection = tsAll;
  o.notDuplicated = false;
  const std::string all = Export(o);
  EXPECT_EQ(Entries(all), 4);
  EXPECT_NE(all.find("***** #1 Text (El=" + std::to_string(e1) + ")\r\napple\r\n***** #1 Transl (Pos=" +
                     std::to_string(a) + ")\r\nApfel\r\n*********************\r\n\r\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("***** #3 Text (El=" + std::to_string(e2) + ")\r\napple"), std::string::npos);
  // "?" is no translation.
  EXPECT_NE(all.find("tea\r\n***** #4 Transl (Pos=" + std::to_string(t) + ")\r\n???"), std::string::npos);

  o.notDuplicated = true;
  EXPECT_EQ(Entries(Export(o)), 3);

  // Not translated, with context: every text of e1 (which has "bread"), e3; nothing of
  // the fully translated e2.
  o.selection = tsUntranslated;
  o.context = true;
  o.notDuplicated = false;
  const std::string context = Export(o);
  EXPECT_EQ(Entries(context), 3);
  EXPECT_EQ(context.find("(El=" + std::to_string(e2) + ")"), std::string::npos);

  // A range typed backwards exports what the forward range does.
  o.elements = teRange;
  o.range = std::to_string(e3) + "-" + std::to_string(e1);
  const std::string backwards = Export(o);
  o.range = std::to_string(e1) + "-" + std::to_string(e3);
  EXPECT_EQ(backwards, Export(o));
}

TEST_F(TranslationExportTest, RegistryOrders) {
  TTranslationExportOptions o;
  o.sorting = tsByTranslation;
  o.selection = tsAll;  // sorting by translation writes translated texts only
  const std::string byTranslation = Export(o);
  EXPECT_EQ(Entries(byTranslation), 1);
  EXPECT_NE(byTranslation.find("(Pos=" + std::to_string(a) + ")\r\napple"), std::string::npos);
  o.sorting = tsByOriginal;
  o.selection = tsUntranslated;
  const std::string untranslated = Export(o);
  EXPECT_NE(untranslated.find("\r\nbread\r\n"), std::string::npos);
  EXPECT_EQ(untranslated.find("\r\napple\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qv
