// An element pasted over another replaces its components: the element leaves the users
// of what it held before (a text left without users goes) and becomes a user of what it
// holds now, so that the registries' rebuild finds nothing to mend.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "exchange/element_clipboard.h"
#include "exchange/element_text.h"
#include "exchange/element_transfer.h"
#include "exchange/exchange_collection.h"
#include "foundation/binary_records.h"
#include "collection/filespace.h"
#include "foundation/strings.h"
#include "registries/component_geometry.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "registries/template_registry.h"
#include "registries/templates.h"
#include "support/item_texts.h"
#include "support/registry_rebuild.h"
#include "support/temp_home.h"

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

// Texts that speak of the element text's own marker lines are values like any other: the
// copy comes in whole, title, components and all.
TEST_F(ElementReplaceTest, TextsThatNameTheMarkerLinesArePastedWhole) {
  const std::int32_t source =
      AddItem(u"ends at End Element #5 and Begin RepHist #5", u"Begin Component #2 then End Element #5");
  const std::int32_t target = AddItem(u"", u"");
  TTransferredElement element;
  ASSERT_TRUE(ReadElementText(ElementClipboardText(db, source), element));
  ASSERT_TRUE(FillElementFromText(db, target, element));
  EXPECT_EQ(db.GetTitleText(target), u"ends at End Element #5 and Begin RepHist #5");
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(target));
  ASSERT_EQ(data.ComponentCount(), 2);
  TRegistry& texts = *db.GetRegistry(rkText);
  std::int32_t answer = data.GetTextMember(2);
  EXPECT_EQ(texts.GetMemberText(answer), u"Begin Component #2 then End Element #5");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// An element given a template when it was added (as a new item is) takes the pasted
// components as they were copied, with their own rectangles, and leaves the template.
TEST_F(ElementReplaceTest, APastedElementKeepsItsRectanglesOverATemplate) {
  const auto cors = [&](std::int32_t n) {
    TComponentData own(db), templateData(db), merged(db);
    TDisposeOnExit d1(own), d2(templateData), d3(merged);
    db.MergeComponentData(n, own, templateData, merged);
    std::vector<std::array<std::int16_t, 4>> out;
    for (int c = 1; c <= merged.ComponentCount(); ++c) {
      const std::uint8_t* record = merged.GetComponentRecord(c);
      out.push_back({LoadLE<std::int16_t>(record), LoadLE<std::int16_t>(record + 2), LoadLE<std::int16_t>(record + 4),
                     LoadLE<std::int16_t>(record + 6)});
    }
    return out;
  };
  TComponentData layout(db);
  TDisposeOnExit disposeLayout(layout);
  SetStandardLayout(layout, 13);
  auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
  const std::int32_t member = templates.AddTemplate("new item", 0, true, layout);
  ASSERT_GT(member, 0);
  const std::int32_t source = AddItem(u"delta question", u"delta answer");
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(source);
    PlaceComponentPercent(data, 1, 1, 2, 97, 78);
    PlaceComponentPercent(data, 2, 1, 80, 50, 15);
    data.Save(source);
  }
  const std::int32_t target = AddItem(u"", u"");
  db.SetTemplate(target, member);
  ASSERT_NE(cors(target), cors(source));

  TTransferredElement element;
  ASSERT_TRUE(ReadElementText(ElementClipboardText(db, source), element));
  ASSERT_TRUE(FillElementFromText(db, target, element));
  EXPECT_EQ(cors(target), cors(source));
  EXPECT_EQ(db.GetTemplate(target), 0);
}

// An element's own look loaded back from a template file, or its own copy pasted back as
// its template, names the element's own files: the replacement finds them there, keeps
// the texts, and leaves the registries' use counts as they should be.
TEST_F(ElementReplaceTest, AnElementsOwnComponentsComeBackOverItWithTheirFiles) {
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  TRegistry& texts = *db.GetRegistry(rkText);
  const std::string page = home.File("answer.htm");
  test::WriteBytes(page, "<html><body><b>First answer line</b><br>second line</body></html>");
  const std::int32_t member = ImportHTMLFile(db, texts, page, true);
  ASSERT_GT(member, 0);
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(n);
    ASSERT_TRUE(data.NewComponent(1, ctText));
    data.SetTextMember(1, texts.AddText(u"own question"), false);
    ASSERT_TRUE(data.NewComponent(2, ctHTML));
    data.SetTextMember(2, member, false);
    data.SetModified();
    data.Save(n);
  }
  const auto fileOf = [&](std::int32_t m) { return db.GetSlotPath(texts.GetFilespaceSlot(m), "htm", stPrimary); };
  const std::string file = fileOf(member);
  const std::string body = test::ReadBytes(file);
  ASSERT_FALSE(body.empty());
  const auto answerMember = [&] {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    EXPECT_TRUE(data.LoadElement(n));
    return data.GetTextMember(2);
  };
  const std::vector<std::u16string> before = test::ComponentTexts(db, n);
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "template file" : "pasted template");
    std::string fault;
    if (fromFile) {
      TComponentData own(db);
      TDisposeOnExit dispose(own);
      ASSERT_TRUE(own.LoadElement(n));
      const std::string tpl = home.File("own.tpl");
      ASSERT_TRUE(SaveComponentsToTextFile(own, tpl));
      EXPECT_TRUE(ReplaceComponentsFromTemplateFile(db, n, tpl, fault)) << fault;
    } else {
      TTransferredElement element;
      ASSERT_TRUE(ReadElementText(ElementClipboardText(db, n), element));
      EXPECT_TRUE(ReplaceComponentsFromText(db, n, element, true, &fault)) << fault;
    }
    EXPECT_EQ(fault, "");
    EXPECT_EQ(test::ComponentTexts(db, n), before);
    const std::int32_t now = answerMember();
    ASSERT_GT(now, 0);
    EXPECT_FALSE(texts.IsDeleted(now));
    EXPECT_EQ(test::ReadBytes(fileOf(now)), body);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  }
  EXPECT_EQ(test::RegistryRebuildFindings(db), "");
}

}  // namespace
}  // namespace qv
