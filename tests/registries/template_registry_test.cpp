// The template registry: the standard templates of a new collection, templates stored,
// replaced and rewritten in compon.dat through their members' slots, the uses their
// components hold in the text registry, and deleting a template.
#include "registries/template_registry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/binary_records.h"
#include "foundation/message_boxes.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/registry_kinds.h"
#include "registries/templates.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::ReadBytes;

// The size is passed along with the pointer, so zero bytes inside a record stay part of the string
// and two records compare byte for byte over their full length.
std::string RecordBytes(const TComponentData& data, int n) {
  return std::string(reinterpret_cast<const char*>(data.GetComponentRecord(n)), data.GetRecordSize(n));
}

// One call to the template services: the arguments as passed, and whether the member still existed
// at that moment.
struct TEliminationCall {
  std::int32_t member;
  bool impose;
  bool liveAtCall;
};

// Only records; it takes no template from any element, so uses that elements hold on a template
// stay in place after the call. The registry pointer must follow the registry under test, which
// MakeTemplates sees to; while it is null, liveAtCall is recorded as false.
class TRecordingServices : public TTemplateServices {
 public:
  TTemplateRegistry* registry = nullptr;
  std::vector<TEliminationCall> calls;
  void EliminateTemplate(std::int32_t member, bool impose) override {
    // The state is read during the call because it cannot be recovered afterwards: true shows that
    // the elimination ran before the member was deleted.
    calls.push_back({member, impose, registry != nullptr && !registry->IsDeleted(member)});
  }
};

// A collection with its element file and compon.dat, a text registry for the contents of
// components, and recording template services.
class TemplateRegistry : public test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Saved before the next line changes the shared options, so that TearDown can put them back
    // for the tests that follow.
    savedOptions_ = CollectionOptions();
    CollectionOptions().textAlign = 0;
    db.SetCollectionPath(host.folder);
    db.CreateElementFile();
    db.CreateComponentFile();
    texts = std::make_unique<TTextRegistry>(rkText, nullptr, "text");
    // The host gets a plain pointer while the fixture keeps ownership. Components reach their
    // texts through this entry, so it is set before a template registry is made.
    host.registries[rkText] = texts.get();
    previousServices_ = InstallTemplateServices(&services);
  }
  void TearDown() override {
    // The fixture's own services object was installed, so the previous one goes back before the
    // fixture and its members are destroyed.
    InstallTemplateServices(previousServices_);
    templates.reset();
    texts.reset();
    CollectionOptions() = savedOptions_;
    RegistryTest::TearDown();
  }

  // Can be called again in a test to open the same files anew. The new registry is constructed
  // before the assignment destroys the old one, so a reference returned by an earlier call is then
  // dangling; use the templates pointer instead. The host and the recording services are pointed
  // at the new object each time.
  TTemplateRegistry& MakeTemplates() {
    templates = std::make_unique<TTemplateRegistry>(db);
    host.registries[rkTemplate] = templates.get();
    services.registry = templates.get();
    return *templates;
  }
  std::string Compon() const { return host.folder + "/info/compon.dat"; }
  std::int32_t AddElement(TElementType type) {
    TItemInfo record{};
    db.NewElementRecord(record, type);
    // Elements are numbered from 1, so count + 1 appends the record: the first call in an empty
    // collection writes element 1.
    const std::int32_t n = db.GetElementCount() + 1;
    EXPECT_TRUE(db.WriteElementData(n, record));
    return n;
  }
  // The template's record as stored.
  std::unique_ptr<TComponentData> Load(std::int32_t m) {
    auto data = std::make_unique<TComponentData>(db);
    // The slot is looked up on every call, since storing a template can move its record. Call this
    // for live members only; a deleted one has slot -1 and fails the check below.
    std::int32_t position = templates->GetFilespaceSlot(m);
    EXPECT_GE(position, 0);
    data->LoadComponentData(0, "", position);
    return data;
  }
  std::string Name(std::int32_t m) { return templates->GetMemberShortText(m); }
  int Uses(std::int32_t text) { return texts->GetReferenceCount(text); }
  // A Text component at the stored left edge holding the text member, written into the
  // record as loading does, without the data becoming one of the member's users.
  static int AddText(TComponentData& data, std::int16_t left, std::int32_t text) {
    // Components are numbered from 1, so this appends; the number returned is the one
    // GetTextMember and GetComponentRecord take.
    const int n = data.ComponentCount() + 1;
    EXPECT_TRUE(data.NewComponent(n, ctText));
    StoreLE<std::int16_t>(data.GetComponentRecord(n), left);
    StoreLE<std::int32_t>(data.GetComponentRecord(n) + offsetof(TTextComponent, TextMember), text);
    return n;
  }

  TDatabase db;
  std::unique_ptr<TTextRegistry> texts;
  std::unique_ptr<TTemplateRegistry> templates;
  TRecordingServices services;

 private:
  TCollectionOptions savedOptions_;
  TTemplateServices* previousServices_ = nullptr;
};

TEST_F(TemplateRegistry, ANewRegistryHoldsTheThirteenStandardTemplates) {
  TTemplateRegistry& registry = MakeTemplates();
  ASSERT_EQ(registry.GetMemberCount(), kStandardTemplateCount);
  EXPECT_EQ(registry.SubsetSize(0), kStandardTemplateCount);
  // In a fresh registry the standard templates are added in order, so the number of the template
  // and the number of its member agree.
  for (int number = 1; number <= kStandardTemplateCount; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(Name(number), StandardTemplateName(number));
    EXPECT_EQ(registry.GetMemberFormat(number), kStandardTemplateFormat);
    EXPECT_EQ(registry.GetSlotData(number), 0);
    const auto stored = Load(number);
    TComponentData layout(db);
    SetStandardLayout(layout, number);
    ASSERT_EQ(stored->ComponentCount(), layout.ComponentCount());
    // Only the component records are compared with the fresh layout. The element colour is left
    // out because it can carry over from an earlier layout, as checked further down.
    for (int n = 1; n <= layout.ComponentCount(); ++n) EXPECT_EQ(RecordBytes(*stored, n), RecordBytes(layout, n)) << n;
    EXPECT_EQ(stored->Parameters().Scaled, 1);
  }
  // The categories' default templates.
  EXPECT_EQ(Name(kStandardItemTemplate), "Item");
  EXPECT_EQ(Name(kStandardTopicTemplate), "Article");
  EXPECT_EQ(Name(kStandardTaskTemplate), "Task");
  // One data serves all layouts in turn, so a layout that leaves the element colour as
  // it is keeps the one before it: "RTF Item" the default, "Sound" Multiple Choice's.
  EXPECT_EQ(Load(1)->GetElementColor(), kComponentNoColor);
  EXPECT_EQ(Load(8)->GetElementColor(), kSystemButtonShadow);
  EXPECT_EQ(Load(13)->GetElementColor(), kSystemWindow);
  EXPECT_TRUE(boxes.shown.empty());

  // Constructed again over the same files, it adds nothing.
  const std::string compon = ReadBytes(Compon());
  // This destroys the registry that the local reference names, so the checks after it go through
  // templates.
  MakeTemplates();
  EXPECT_EQ(templates->GetMemberCount(), kStandardTemplateCount);
  EXPECT_EQ(ReadBytes(Compon()), compon);
}

TEST_F(TemplateRegistry, MissingStandardTemplatesAreCreatedAgainByName) {
  TTemplateRegistry& registry = MakeTemplates();
  registry.DeleteMember(8, false);  // "Sound"
  registry.DeleteMember(13, false);  // "Item"
  ASSERT_TRUE(registry.IsDeleted(8));
  EXPECT_EQ(registry.GetFilespaceSlot(8), -1);

  // The member of a standard template by its number, not its place in the name order.
  EXPECT_EQ(registry.StandardTemplate(11), 11);
  EXPECT_NE(registry.GetSubsetIndex(11), 11);
  // Valid numbers run from 1 to 13; on either side the result is 0, meaning no member.
  EXPECT_EQ(registry.StandardTemplate(0), 0);
  EXPECT_EQ(registry.StandardTemplate(14), 0);
  // Member 13 was deleted above, so the request itself creates "Item" again. The second request
  // below must find that member rather than add another.
  const std::int32_t item = registry.StandardTemplate(13);
  ASSERT_NE(item, 0);
  EXPECT_EQ(Name(item), "Item");
  EXPECT_EQ(registry.GetMemberFormat(item), kStandardTemplateFormat);
  EXPECT_EQ(registry.StandardTemplate(13), item);

  // "Item" is back already, so only "Sound" is missing; the count returns to 13 without
  // duplicates.
  registry.CreateStandardTemplates();
  EXPECT_EQ(registry.SubsetSize(0), kStandardTemplateCount);
  std::int32_t sound = 0;
  ASSERT_TRUE(registry.FindMember("Sound", sound));
  EXPECT_FALSE(registry.IsDeleted(sound));
  EXPECT_EQ(Load(sound)->GetComponentType(1), ctSound);
  for (int number = 1; number <= 7; ++number) EXPECT_EQ(registry.StandardTemplate(number), number);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TemplateRegistry, NoStandardTemplatesWhileRebuildingOrWithoutACollection) {
  // Must be set before the constructor runs, as that is where standard templates would be added.
  // The switch is shared, so it is cleared again below.
  RegistrySwitches().Rebuilding = true;
  {
    TTemplateRegistry rebuilt(db);
    EXPECT_EQ(rebuilt.GetMemberCount(), 0);
    EXPECT_EQ(rebuilt.StandardTemplate(1), 0);
  }
  RegistrySwitches().Rebuilding = false;
  TTemplateRegistry names;
  EXPECT_EQ(names.GetMemberCount(), 0);
  EXPECT_EQ(names.StandardTemplate(1), 0);
  // Four bytes is the size of compon.dat with no template stored, so neither registry wrote to it.
  EXPECT_EQ(ReadBytes(Compon()).size(), 4u);
}

TEST_F(TemplateRegistry, AddedTemplatesAreBareLayoutsUnlessMembersAreKept) {
  TTemplateRegistry& registry = MakeTemplates();
  // FindOrAddText leaves the text with one use of its own. The counts below start from that 1, and
  // the text survives when a template lets go of it.
  const std::int32_t question = texts->FindOrAddText(u"question", 5);
  const std::int32_t answer = texts->FindOrAddText(u"answer", 5);
  const std::int32_t element = AddElement(etItem);
  TComponentData data(db);
  data.SetElementNumber(element);
  AddText(data, 100, question);
  AddText(data, 200, answer);

  // Passing false clears the text members in the stored copy only: positions such as the left edge
  // 200 remain, and the texts gain no use.
  const std::int32_t bare = registry.AddTemplate("Bare", element, false, data);
  ASSERT_GT(bare, kStandardTemplateCount);
  EXPECT_EQ(registry.GetMemberFormat(bare), kTemplateFromItem);
  EXPECT_EQ(registry.GetSlotData(bare), 0);
  auto stored = Load(bare);
  ASSERT_EQ(stored->ComponentCount(), 2);
  EXPECT_EQ(stored->ElementNumber(), 0);
  EXPECT_EQ(stored->GetTextMember(1), 0);
  EXPECT_EQ(stored->GetTextMember(2), 0);
  EXPECT_EQ(LoadLE<std::int16_t>(stored->GetComponentRecord(2)), 200);
  EXPECT_EQ(Uses(question), 1);
  EXPECT_EQ(data.GetTextMember(1), question);  // the element's data is left as it was

  const std::int32_t full = registry.AddTemplate("Full", AddElement(etTopic), true, data);
  // The format follows the type of the element given: an item, a topic, or the standard format
  // when the element is 0.
  EXPECT_EQ(registry.GetMemberFormat(full), kTemplateFromTopic);
  stored = Load(full);
  EXPECT_EQ(stored->GetTextMember(1), question);
  EXPECT_EQ(stored->GetTextMember(2), answer);
  // The template uses them as a user without a node.
  EXPECT_EQ(Uses(question), 2);
  EXPECT_EQ(Uses(answer), 2);
  std::vector<TUserLine> users;
  texts->ListUsers(question, users, false);
  EXPECT_EQ(users.size(), 1u);

  EXPECT_EQ(registry.GetMemberFormat(registry.AddTemplate("Neutral", 0, false, data)), kStandardTemplateFormat);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TemplateRegistry, SavingUnderAnExistingNameReplacesTheDataAndKeepsTheMember) {
  TTemplateRegistry& registry = MakeTemplates();
  // AddText, unlike FindOrAddText, adds no use, so the template becomes the only user and the text
  // is deleted once the template drops it.
  const std::int32_t old = texts->AddText(u"old");
  const std::int32_t kept = texts->FindOrAddText(u"kept", 5);
  TComponentData small(db);
  AddText(small, 1, old);
  const std::int32_t m = registry.AddTemplate("Mine", 0, true, small);
  ASSERT_NE(m, 0);
  EXPECT_EQ(Uses(old), 1);

  // More bytes than the record was given: appended, and the member follows it.
  const std::int32_t newer = texts->AddText(u"new");
  TComponentData large(db);
  AddText(large, 1, newer);
  AddText(large, 2, kept);
  // A component without a text; it is there to make the record longer.
  AddText(large, 3, 0);
  const std::int32_t firstPosition = registry.GetFilespaceSlot(m);
  EXPECT_EQ(registry.AddTemplate("Mine", 0, true, large), m);
  EXPECT_EQ(registry.SubsetSize(0), kStandardTemplateCount + 1);
  const std::int32_t position = registry.GetFilespaceSlot(m);
  EXPECT_GT(position, firstPosition);
  // Three components of 37 bytes and 46 bytes besides give 157, more than the 83 of the
  // one-component record, hence the move to the end. The slot data now holds 157 as the room
  // available.
  EXPECT_EQ(registry.GetSlotData(m), 46 + 3 * 37);
  ASSERT_EQ(Load(m)->ComponentCount(), 3);
  EXPECT_EQ(Load(m)->GetTextMember(1), newer);
  // The old data's text lost its last use and went; the new data's are used.
  EXPECT_TRUE(texts->IsDeleted(old));
  EXPECT_EQ(Uses(newer), 1);
  EXPECT_EQ(Uses(kept), 2);

  // Fewer bytes: rewritten in place, keeping the larger allotment.
  TComponentData tiny(db);
  AddText(tiny, 1, kept);
  EXPECT_EQ(registry.AddTemplate("Mine", 0, true, tiny), m);
  // One component needs 46 + 37 = 83 bytes, which fits in the 157 allotted, so the position must
  // not change.
  EXPECT_EQ(registry.GetFilespaceSlot(m), position);
  EXPECT_EQ(registry.GetSlotData(m), 46 + 3 * 37);
  ASSERT_EQ(Load(m)->ComponentCount(), 1);
  EXPECT_EQ(Load(m)->GetTextMember(1), kept);
  EXPECT_TRUE(texts->IsDeleted(newer));
  // One use from FindOrAddText and one from the template: the large data's use was released and
  // the tiny data's taken.
  EXPECT_EQ(Uses(kept), 2);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TemplateRegistry, NothingIsStoredBelowFullAccess) {
  TTemplateRegistry& registry = MakeTemplates();
  const std::string compon = ReadBytes(Compon());
  const std::int32_t text = texts->FindOrAddText(u"text", 5);
  TComponentData data(db);
  AddText(data, 1, text);
  SetAccessMode(amLearn);
  // Each refusal has its own sign: AddTemplate returns 0, ReplaceTemplateData -1, and DeleteMember
  // leaves the member alive.
  EXPECT_EQ(registry.AddTemplate("Mine", 0, true, data), 0);
  TComponentData old(db);
  EXPECT_EQ(registry.ReplaceTemplateData(1, data, false, old), -1);
  registry.DeleteMember(1, false);
  SetAccessMode(amFull);
  EXPECT_EQ(ReadBytes(Compon()), compon);
  EXPECT_EQ(Uses(text), 1);
  EXPECT_FALSE(registry.IsDeleted(1));
  // Deletion is refused before the services are called, so no element would lose its template
  // either.
  EXPECT_TRUE(services.calls.empty());
}

TEST_F(TemplateRegistry, ReplacingTemplateDataKeepsItsContentsInTheEditedLayout) {
  TTemplateRegistry& registry = MakeTemplates();
  const std::int32_t content = texts->FindOrAddText(u"template text", 5);
  const std::int32_t edited = texts->FindOrAddText(u"edited", 5);
  for (const bool keepUnmatched : {false, true}) {
    SCOPED_TRACE(keepUnmatched);
    TComponentData layout(db);
    AddText(layout, 100, content);
    const std::int32_t m = registry.AddTemplate(keepUnmatched ? "Four" : "Three", 0, true, layout);
    ASSERT_NE(m, 0);
    // Read before the replacement, because the old components are what the shown ones are matched
    // against and where their contents come from.
    const auto old = Load(m);

    // The data shown for an element: the template's text moved and edited, a shape added,
    // the element's own category and task.
    TComponentData shown(db);
    shown.SetElementNumber(AddElement(etItem));
    AddText(shown, 500, edited);
    // The old template has no counterpart for this shape, so it is the component that
    // keepUnmatched decides about.
    ASSERT_TRUE(shown.NewComponent(2, ctRect));
    TElementParameters p = shown.Parameters();
    p.Category = 4;
    p.Task = 2;
    p.Tasklist = 3;
    p.ChangeMark = 2;
    shown.SetParameters(p);

    const int contentUses = Uses(content);
    // The call also changes the shown data: the element number and the element's own parameters
    // are cleared, and the old contents put back, which the checks below read from it.
    const std::int32_t position = registry.ReplaceTemplateData(m, shown, keepUnmatched, *old);
    ASSERT_GE(position, 0);
    EXPECT_EQ(registry.GetFilespaceSlot(m), position);
    EXPECT_EQ(shown.ElementNumber(), 0);
    EXPECT_EQ(shown.Parameters().Category, 0);
    EXPECT_EQ(shown.Parameters().Task, 0);
    EXPECT_EQ(shown.Parameters().Tasklist, 0);
    EXPECT_EQ(shown.Parameters().ChangeMark, 0);
    ASSERT_EQ(shown.ComponentCount(), keepUnmatched ? 2 : 1);
    // Layout and content come from different sides: the text is the old template's, while the left
    // edge is the edited 500 rather than 100.
    EXPECT_EQ(shown.GetTextMember(1), content);
    EXPECT_EQ(LoadLE<std::int16_t>(shown.GetComponentRecord(1)), 500);
    EXPECT_FALSE(shown.GetTExtMark(1));
    if (keepUnmatched) {
      EXPECT_FALSE(shown.GetTExtMark(2));
    }

    const auto stored = Load(m);
    ASSERT_EQ(stored->ComponentCount(), shown.ComponentCount());
    EXPECT_EQ(RecordBytes(*stored, 1), RecordBytes(shown, 1));
    EXPECT_EQ(stored->Parameters().Category, 0);
    // The template still uses its own text, once; the edited text is the element's.
    EXPECT_EQ(Uses(content), contentUses);
    EXPECT_EQ(Uses(edited), 1);
    // The record is the last in the file, so its allotment is what follows the position, less four
    // bytes.
    EXPECT_EQ(registry.GetSlotData(m), static_cast<std::int32_t>(ReadBytes(Compon()).size()) - position - 4);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TemplateRegistry, UnregisteringReleasesTheUsesOfTheComponents) {
  TTemplateRegistry& registry = MakeTemplates();
  const std::int32_t text = texts->FindOrAddText(u"text", 5);
  TComponentData data(db);
  AddText(data, 1, text);
  AddText(data, 2, text);
  const std::int32_t m = registry.AddTemplate("Twice", 0, true, data);
  // Uses count per component, not per template: 1 from FindOrAddText plus 2 for the same text held
  // twice. Unregistering must release both.
  EXPECT_EQ(Uses(text), 3);
  registry.UnregisterTemplate(m);
  EXPECT_EQ(Uses(text), 1);
}

TEST_F(TemplateRegistry, DeletingATemplateFirstTakesItFromItsElements) {
  TTemplateRegistry& registry = MakeTemplates();
  const std::int32_t text = texts->FindOrAddText(u"text", 5);
  TComponentData data(db);
  AddText(data, 1, text);
  const std::int32_t a = registry.AddTemplate("A", 0, true, data);
  const std::int32_t b = registry.AddTemplate("B", 0, true, data);
  ASSERT_EQ(Uses(text), 3);

  registry.DeleteMember(a, false);  // without asking: imposed
  // No choice has been queued yet, so the question counts as cancelled, and the services must not
  // be called at all.
  registry.DeleteMember(b, true);   // the question cancelled: nothing happens
  EXPECT_FALSE(registry.IsDeleted(b));
  ASSERT_EQ(services.calls.size(), 1u);
  // With this choice the deletion goes ahead without being imposed, as the false recorded for the
  // second call shows.
  boxes.choices = {'D'};
  registry.DeleteMember(b, true);
  ASSERT_EQ(services.calls.size(), 2u);
  EXPECT_EQ(services.calls[0].member, a);
  EXPECT_TRUE(services.calls[0].impose);
  EXPECT_TRUE(services.calls[0].liveAtCall);
  EXPECT_EQ(services.calls[1].member, b);
  EXPECT_FALSE(services.calls[1].impose);
  EXPECT_TRUE(registry.IsDeleted(a));
  EXPECT_TRUE(registry.IsDeleted(b));
  EXPECT_EQ(registry.GetFilespaceSlot(a), -1);
  EXPECT_EQ(Uses(text), 1);
  // Neither template has a user left, so the further yes/no question is not asked.
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 0);
}

TEST_F(TemplateRegistry, ARefusedDeletionKeepsTheTemplatesUses) {
  TTemplateRegistry& registry = MakeTemplates();
  const std::int32_t text = texts->FindOrAddText(u"text", 5);
  TComponentData data(db);
  AddText(data, 1, text);
  std::int32_t m = registry.AddTemplate("Used", 0, true, data);
  // The recording services remove nothing, so this user is still there after the elimination and
  // leads to the yes/no question.
  registry.AddMemberUser(m, 7);  // an element the elimination did not reach
  boxes.choices = {'I'};
  boxes.answers = {idNo};
  registry.DeleteMember(m, true);
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_FALSE(registry.IsDeleted(m));
  // One use from FindOrAddText and one from the template. Releasing the template's use before the
  // answer is known would leave a live template whose text is no longer counted.
  EXPECT_EQ(Uses(text), 2);
  EXPECT_EQ(Load(m)->GetTextMember(1), text);
}

}  // namespace
}  // namespace qv
