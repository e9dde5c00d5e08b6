// An element pasted over another replaces its components: the element leaves the users
// of what it held before (a text left without users goes) and becomes a user of what it
// holds now, so that the registries' rebuild finds nothing to mend.
#include <gtest/gtest.h>

#include <string>

#include "exchange/element_clipboard.h"
#include "exchange/element_transfer.h"
#include "exchange/exchange_collection.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/templates.h"
#include "support/registry_rebuild.h"

namespace qv {
namespace {

struct ElementReplaceTest : ::testing::Test, test::TExchangeCollection {
  // An item of the current category whose question and answer are the texts.
  std::int32_t AddItem(const std::u16string& question, const std::u16string& answer) {
    const std::int32_t n = db.AddElement(CollectionOptions().currentCategory, 1, etItem, 0);
    TRegistry& texts = *db.GetRegistry(rkText);
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(n);
    SetStandardLayout(data, 13);
    data.SetElementNumber(n);
    data.SetTextMember(1, texts.AddText(question), false);
    data.SetTextMember(2, texts.AddText(answer), false);
    data.SetModified();
    data.Save(n);
    db.SetTitleText(n, question);
    return n;
  }
};

TEST_F(ElementReplaceTest, APastedElementLeavesTheUsesOfWhatItReplaced) {
  const std::int32_t source = AddItem(u"alpha question", u"alpha answer");
  const std::int32_t target = AddItem(u"beta question", u"beta answer");
  TRegistry& texts = *db.GetRegistry(rkText);
  std::int32_t beta = 0;
  ASSERT_TRUE(texts.FindMember("beta question", beta) && beta > 0);
  ASSERT_EQ(test::RegistryRebuildFindings(db), "");

  TTransferredElement element;
  ASSERT_TRUE(ReadElementText(ElementClipboardText(db, source), element));
  ASSERT_TRUE(FillElementFromText(db, target, element));
  EXPECT_EQ(db.GetTitleText(target), u"alpha question");
  EXPECT_TRUE(db.GetRegistry(rkText)->IsDeleted(beta)) << "the replaced text has no user left";
  EXPECT_EQ(test::RegistryRebuildFindings(db), "");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

}  // namespace
}  // namespace qv
