// The template menu's commands on the displayed element: what replacing, adding and
// applying a template make of the element's own stored data, the template flags the menu
// checks and toggles, and detaching a template.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "element_window/component_commands.h"
#include "element_window/element_window_fixture.h"
#include "foundation/store_journal.h"
#include "registries/templates.h"

namespace qv {
namespace {

using test::ElementWindowTest;

class TemplateCommands : public ElementWindowTest {
 public:
  TTemplateRegistry& Templates() { return static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate)); }
  // A template of the "Spelling" layout (a question text and a spell pad) with the flags,
  // of the type of `typeOf` (element 0: "any").
  std::int32_t SpellingTemplate(const std::string& name, std::int32_t typeOf, std::uint8_t flags = 0) {
    TComponentData layout(db);
    TDisposeOnExit dispose(layout);
    SetStandardLayout(layout, 9);
    TElementParameters p = layout.Parameters();
    p.ChangeMark = flags;
    layout.SetParameters(p);
    return Templates().AddTemplate(name, typeOf, false, layout);
  }
  // The element's own stored data: its component types and texts, and its flags.
  struct TOwn {
    std::vector<std::uint8_t> types;
    std::vector<std::u16string> texts;
    std::uint8_t flags = 0;
  };
  TOwn Own(std::int32_t n) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(n);
    TOwn own;
    for (int c = 1; c <= data.ComponentCount(); ++c) {
      own.types.push_back(data.GetComponentType(c));
      std::int32_t member = data.GetTextMember(c);
      own.texts.push_back(member > 0 ? Texts().GetMemberText(member) : u"");
    }
    own.flags = data.Parameters().ChangeMark;
    return own;
  }
  std::uint8_t TemplateFlags(std::int32_t member) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    TRegistryFilesScope scope(&Templates());
    std::int32_t position = Templates().GetFilespaceSlot(member);
    data.LoadComponentData(0, "", position);
    return data.Parameters().ChangeMark;
  }
};

// Replace with template (0) and Add template (3) make the item's own data anew whether the
// template is of the type "any" or of another type the user keeps the element's type for;
// each is one store operation.
TEST_F(TemplateCommands, ReplaceAndAddMakeTheOwnDataForTemplatesOfAnyType) {
  const std::int32_t any = SpellingTemplate("Spelling", 0, kTemplateSkipSourceExtras);
  const std::int32_t topical = SpellingTemplate("Topical spelling", AddTopic());
  ASSERT_GT(any, 0);
  ASSERT_GT(topical, 0);
  const struct {
    const char* name;
    std::int32_t member;
    int mode;
    std::vector<std::uint8_t> types;
    std::vector<std::u16string> texts;
    bool recorded;
    std::vector<std::string> asked;
  } rows[] = {
      {"replace, any", any, 0, {ctText, ctSpell}, {u"Capital of France?", u"Paris"}, true, {}},
      {"add, any", any, 3, {ctText, ctText, ctText, ctSpell}, {u"Capital of France?", u"Paris", u"", u""}, false, {}},
      {"replace, topic", topical, 0, {ctText, ctSpell}, {u"Capital of France?", u"Paris"}, true,
       {"Template type differs from the element type"}},
      {"add, topic", topical, 3, {ctText, ctText, ctText, ctSpell}, {u"Capital of France?", u"Paris", u"", u""},
       false, {"Template type differs from the element type"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::int32_t n = AddItem(u"Capital of France?", u"Paris");
    window->GoToElement(n);
    boxes.shown.clear();
    boxes.choices = {'E'};
    std::set<std::uint64_t> operations;
    InstallStoreWriteProbe([&](std::int64_t) {
      if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
    });
    LoadTemplate(*window, row.member, row.mode);
    InstallStoreWriteProbe(nullptr);
    EXPECT_EQ(operations.size(), 1u);
    std::vector<std::string> asked;
    for (const std::string& text : boxes.Texts()) asked.push_back(text.substr(0, text.find("\r\n")));
    EXPECT_EQ(asked, row.asked);
    const TOwn own = Own(n);
    EXPECT_EQ(own.types, row.types);
    EXPECT_EQ(own.texts, row.texts);
    // The merge made the element's own: it answers to no template flags.
    EXPECT_EQ(own.flags, 0);
    EXPECT_EQ(db.GetTemplate(n), row.recorded ? row.member : 0);
    EXPECT_EQ(window->DisplayedElement(), n);
    EXPECT_EQ(db.GetElementType(n), etItem);
  }
}

// Loading a template stops the running scripts and players first; a template applied is
// recorded and shown.
TEST_F(TemplateCommands, LoadingATemplateStopsScriptsAndPlayersFirst) {
  const std::int32_t member = SpellingTemplate("Spelling", 0);
  const std::int32_t n = AddItem(u"Capital of Peru?", u"Lima");
  window->GoToElement(n);
  std::vector<std::string> calls;
  window->Services().stopPlayers = [&] { calls.push_back("players"); };
  window->Services().terminateScripts = [&] { calls.push_back("scripts"); };
  LoadTemplate(*window, member, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"scripts", "players"}));
  EXPECT_EQ(db.GetTemplate(n), member);
  EXPECT_EQ(window->ComponentData().GetComponentType(2), ctSpell);
}

// The template flags the menu checks and toggles are the element's own, also while the
// element is shown merged with a template that has flags of its own; the template keeps
// its flags when the element changes it. Detaching the template clears the element's.
TEST_F(TemplateCommands, TemplateFlagsAreTheElementsOwnAndDetachClearsThem) {
  const std::int32_t member = SpellingTemplate("Spelling", 0, kTemplateCheckTemplate);
  const std::int32_t n = AddItem(u"Capital of Chile?", u"Santiago");
  db.SetTemplate(n, member);
  window->GoToElement(n);
  ASSERT_EQ(window->TemplateUsed(), member);
  EXPECT_EQ(window->ComponentData().Parameters().ChangeMark, 0);
  for (const std::uint8_t expected : {kTemplateSkipSourceExtras, std::uint8_t{0}, kTemplateSkipSourceExtras}) {
    ToggleTemplateFlag(*window, kTemplateSkipSourceExtras);
    EXPECT_EQ(Own(n).flags, expected);
    EXPECT_EQ(window->ComponentData().Parameters().ChangeMark, expected);
    EXPECT_EQ(TemplateFlags(member), kTemplateCheckTemplate);
  }
  // A change for every element that uses the template leaves the template its flags.
  window->ComponentData().SetComponentColor(1, 0x00FF00);
  window->SetModified(kModifiedTemplate);
  window->SaveElement();
  EXPECT_EQ(TemplateFlags(member), kTemplateCheckTemplate);
  EXPECT_EQ(Own(n).flags, kTemplateSkipSourceExtras);

  DetachTemplate(*window);
  EXPECT_EQ(db.GetTemplate(n), 0);
  EXPECT_EQ(Own(n).flags, 0);
  EXPECT_EQ(window->ComponentData().Parameters().ChangeMark, 0);
}

// Save as template, Save with objects and Impose template (with either answer to Detach)
// are each one store operation: a program killed half-way leaves neither a template member
// no element uses nor imposed data with the template still recorded.
TEST_F(TemplateCommands, SavingAndImposingTemplatesAreEachOneStoreOperation) {
  const std::int32_t spelling = SpellingTemplate("Spelling", 0);
  ASSERT_GT(spelling, 0);
  const struct {
    const char* name;
    std::function<void(TElWind&)> command;
    std::deque<std::string> inputs;
    std::deque<int> answers;
    bool newTemplate;  // the element uses a new template member; else it was imposed on
    bool kept;         // the imposed template stays recorded
  } rows[] = {
      {"save as template", [](TElWind& w) { SaveAsTemplateClick(w); }, {"Plain layout"}, {}, true, false},
      {"save with objects", [](TElWind& w) { SaveAsTemplateClick(w, true); }, {"Object layout"}, {}, true, false},
      {"impose, detach", [](TElWind& w) { ImposeTemplate(w, true, true); }, {}, {idYes, idYes}, false, false},
      {"impose, keep", [](TElWind& w) { ImposeTemplate(w, true, true); }, {}, {idYes, idNo}, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::int32_t n = AddItem(u"Capital of Chile?", u"Santiago");
    if (!row.newTemplate) db.SetTemplate(n, spelling);
    window->GoToElement(n);
    boxes.inputs = row.inputs;
    boxes.answers = row.answers;
    std::set<std::uint64_t> operations;
    InstallStoreWriteProbe([&](std::int64_t) {
      if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
    });
    row.command(*window);
    InstallStoreWriteProbe(nullptr);
    EXPECT_EQ(operations.size(), 1u);
    if (row.newTemplate) {
      std::int32_t member = 0;
      {
        TRegistryFilesScope scope(&Templates());
        member = Templates().TemplateNamed(row.inputs.front());
      }
      ASSERT_GT(member, 0);
      EXPECT_EQ(db.GetTemplate(n), member);
    } else {
      // The spell pad the template brought is the element's own now.
      EXPECT_EQ(Own(n).types, (std::vector<std::uint8_t>{ctText, ctSpell}));
      EXPECT_EQ(db.GetTemplate(n), row.kept ? spelling : 0);
    }
  }
}

// Save as default: the element saved as a template becomes the template of the current
// category for items, in one store operation; without a current category the failure is
// said.
TEST_F(TemplateCommands, SaveAsDefaultGivesTheCurrentCategoryTheTemplate) {
  auto& categories = static_cast<TCategoryRegistry&>(*db.GetRegistry(rkCategory));
  const std::int32_t category = CollectionOptions().currentCategory;
  ASSERT_GT(category, 0);
  const std::int32_t n = AddItem(u"Capital of Chile?", u"Santiago");
  window->GoToElement(n);
  boxes.inputs = {"Chile layout"};
  std::set<std::uint64_t> operations;
  InstallStoreWriteProbe([&](std::int64_t) {
    if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
  });
  SaveAsDefaultTemplate(*window);
  InstallStoreWriteProbe(nullptr);
  EXPECT_EQ(operations.size(), 1u);
  std::int32_t member = 0;
  {
    TRegistryFilesScope scope(&Templates());
    member = Templates().TemplateNamed("Chile layout");
  }
  ASSERT_GT(member, 0);
  TCategoryRecord record{};
  std::int32_t read = category;
  categories.ReadCategory(read, record);
  EXPECT_EQ(record.ItemTemplate, member);

  CollectionOptions().currentCategory = 0;
  boxes.inputs = {"Other layout"};
  SaveAsDefaultTemplate(*window);
  EXPECT_EQ(boxes.LastText().rfind("Error saving named template", 0), 0u) << boxes.LastText();
  CollectionOptions().currentCategory = category;
}

}  // namespace
}  // namespace qv
