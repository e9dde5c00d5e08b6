// The registry users of an element and the copies of components. After registering,
// deleting, merging and copying, every member's use count and user list is compared
// with a recomputation from the components through their getters; the copies themselves
// change no user list; slots move whole when a component is deleted.
#include "registries/component_copies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/binary_records.h"
#include "foundation/queue.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"
#include "registries/registry.h"
#include "registry_test_support.h"

namespace qv {
namespace {

// The number given to data, to other and to the datas built inside tests that move users, so each
// list shows which entries the code under test made.
constexpr std::int32_t kElement = 7;
// Every member starts with one use by another element, so that no member is deleted
// when element 7 leaves it and every list shows who else uses it.
constexpr std::int32_t kOtherUser = 99;

// Stands in for the tasklists. AddTask makes no description, so tests fill the map beforehand, and
// it returns nextTask unchanged on every call. With fail set it throws before the call is
// recorded.
struct TFakeTasks : TTaskHooks {
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> descriptions;  // (tasklist, task) -> text
  std::vector<std::string> calls;
  std::int32_t nextTask = 40;
  bool fail = false;

  std::int32_t AddTask(TDatabase&, std::int32_t element, std::int32_t tasklist) override {
    if (fail) throw std::runtime_error("Disk full");
    calls.push_back("add " + std::to_string(element) + " to " + std::to_string(tasklist));
    return nextTask;
  }
  // Erasing the description forces an order on ClearTask: once the task is deleted the hook
  // answers 0 for its text, so the element can leave that text's users only if the member was
  // looked up before the deletion.
  void DeleteTask(TDatabase&, std::int32_t tasklist, std::int32_t task) override {
    calls.push_back("delete " + std::to_string(task) + " from " + std::to_string(tasklist));
    descriptions.erase({tasklist, task});
  }
  // An unknown task gives 0, the number that stands for no member, so it adds no use of a text.
  std::int32_t GetTaskDescriptionMember(TDatabase&, std::int32_t tasklist, std::int32_t task) override {
    const auto it = descriptions.find({tasklist, task});
    return it == descriptions.end() ? 0 : it->second;
  }
};

// A fixed box makes scaled coordinates computable by hand. They are ten-thousandths of the box: x
// 1000 is 1000 * 800 / 10000 = 80 pixels, y 2000 is 2000 * 600 / 10000 = 120 pixels.
struct TFixedMetrics : TScrollBoxMetrics {
  int ClientWidth() override { return 800; }
  int ClientHeight() override { return 600; }
};

using TUses = std::map<std::pair<TRegistryKind, std::int32_t>, int>;

class ComponentCopies : public test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    for (TRegistry* r : Counted()) host.registries[r->Kind()] = r;
    // The stylesheets are reachable through the host but left out of Counted: their use is
    // registered by SetStyleMember and not by RegisterUsers, so a recount would not match it.
    host.registries[rkStyle] = &styles;
    previousTasks_ = InstallTaskHooks(&tasks);
    previousMetrics_ = InstallScrollBoxMetrics(&metrics);
    savedOptions_ = CollectionOptions();
    data.SetElementNumber(kElement);
    other.SetElementNumber(kElement);
  }
  // The installed hooks point at members of this fixture, which are destroyed after TearDown, so
  // the previous ones go back here. The collection options are shared too and would otherwise
  // carry over into the next test.
  void TearDown() override {
    InstallScrollBoxMetrics(previousMetrics_);
    InstallTaskHooks(previousTasks_);
    CollectionOptions() = savedOptions_;
    RegistryTest::TearDown();
  }

  // The registries whose users the components' members count.
  std::vector<TRegistry*> Counted() {
    return {&texts, &fonts, &images, &sounds, &videos, &scripts, &binaries, &oles, &categories, &tasklists};
  }
  // ExpectUsers expects one use by 99 on each live member, so a test that calls it gets its
  // members here and not from a bare AddText. The check is an EXPECT because ASSERT needs a
  // function that returns void.
  std::int32_t Member(TRegistry& registry, const std::string& name) {
    const std::int32_t m = registry.FindOrAddText(test::W(name), kOtherUser);
    EXPECT_GT(m, 0) << name;
    return m;
  }
  // The queue counts from 1, the vector from 0. The registry's order is kept, so 99, who came
  // first through Member, stands before 7.
  std::vector<std::int32_t> Users(TRegistry& registry, std::int32_t member) {
    TQueue queue;
    registry.GetNoOfUser(member, queue, false);
    std::vector<std::int32_t> users;
    for (std::int32_t i = 1; i <= queue.Count(); ++i) users.push_back(queue.GetElement(i));
    return users;
  }

  // The uses element 7 makes of each member, worked out from the data's getters.
  TUses Recount(const TComponentData& d) {
    // The tally does not ask the registries, which makes it an independent answer to compare them
    // with. An entry starts at 0 and grows by one for each field that names the member; member 0
    // means none and is skipped.
    TUses uses;
    auto use = [&](TRegistryKind kind, std::int32_t member) {
      if (member != 0) ++uses[{kind, member}];
    };
    const TElementParameters& p = d.Parameters();
    use(rkImage, p.BackgroundImage);
    use(rkTasklist, p.Tasklist);
    // The data stores no description, just the pair of tasklist and task that leads to it. The map
    // is read directly, so the recount does not depend on when the code under test calls the hook.
    if (const auto it = tasks.descriptions.find({p.Tasklist, p.Task}); it != tasks.descriptions.end())
      use(rkText, it->second);
    use(rkCategory, p.Category);
    for (int n = 1; n <= d.ComponentCount(); ++n) {
      switch (d.GetComponentType(n)) {
        case ctText:
        case ctSpell:
          use(rkText, d.GetTextMember(n));
          use(rkFont, d.GetFontMember(n));
          break;
        case ctSound:
          use(rkSound, d.GetSoundMember(n));
          use(rkText, d.GetTextMember(n));
          use(rkFont, d.GetFontMember(n));
          break;
        case ctImage:
          use(rkImage, d.GetImageMember(n));
          break;
        case ctVideo:
          use(rkVideo, d.GetVideoMember(n));
          break;
        case ctScript:
          use(rkScript, d.GetScriptMember(n));
          break;
        case ctBinary:
          use(rkBinary, d.GetBinaryMember(n));
          break;
        case ctRTF:
          use(rkText, d.GetTextMember(n));
          break;
        // The base font is counted although GetComponentMember reports no font for HTML. The
        // stylesheet is missing on purpose, because RegisterUsers leaves it to its setter.
        case ctHTML:
          use(rkText, d.GetTextMember(n));
          use(rkFont, d.GetFontMember(n));
          break;
        case ctOLE:
          use(rkOLE, d.GetOLEMember(n));
          break;
        default:
          break;
      }
    }
    return uses;
  }

  // Every member of every counted registry: its use count and user list are those of
  // the other user plus element 7's uses.
  void ExpectUsers(const TUses& uses) {
    // A user is listed once however many uses it makes, while the reference count adds them all. A
    // text named by two components of element 7 has the count 1 + 2 = 3 and the list 99, 7.
    for (TRegistry* r : Counted()) {
      for (std::int32_t m = 1; m <= r->GetMemberCount(); ++m) {
        if (r->IsDeleted(m)) continue;
        const auto it = uses.find({r->Kind(), m});
        const int count = it == uses.end() ? 0 : it->second;
        SCOPED_TRACE(r->BaseName() + " #" + std::to_string(m));
        EXPECT_EQ(r->GetReferenceCount(m), 1 + count);
        EXPECT_EQ(Users(*r, m), count > 0 ? std::vector<std::int32_t>({kOtherUser, kElement})
                                          : std::vector<std::int32_t>({kOtherUser}));
      }
    }
  }
  std::map<std::pair<TRegistryKind, std::int32_t>, std::int32_t> Counts() {
    // Deleted members are included here, unlike in ExpectUsers, so two snapshots are equal only if
    // no count changed and no member was added between them.
    std::map<std::pair<TRegistryKind, std::int32_t>, std::int32_t> counts;
    for (TRegistry* r : Counted())
      for (std::int32_t m = 1; m <= r->GetMemberCount(); ++m) counts[{r->Kind(), m}] = r->GetReferenceCount(m);
    return counts;
  }

  // Members stored straight into the records (no user is registered).
  void Put(TComponentData& d, int n, std::size_t offset, std::int32_t member) {
    // The component must have a record, since the offset is added to its address. Going past the
    // setters also leaves the modified flag alone, which the redirection test relies on.
    StoreLE<std::int32_t>(d.GetComponentRecord(n) + offset, member);
  }
  // NewComponent accepts no number but the next free one, so count + 1 is passed and handed back.
  int Add(TComponentData& d, std::uint8_t type) {
    const int n = d.ComponentCount() + 1;
    EXPECT_TRUE(d.NewComponent(n, type));
    return n;
  }

  // A data with a component of every type and every parameter that names a member; two
  // components share the text "Shared" and two the font "Arial". Nothing is registered.
  void FillEveryKind(TComponentData& d) {
    // The order below fixes the numbers that tests use: Text 1, Spell 2, Image 3, Sound 4, Video
    // 5, Script 6, Binary 7, RTF 8, HTML 9, OLE 10, Rect 11 and UpLine 12.
    const std::int32_t shared = Member(texts, "Shared");
    const std::int32_t arial = Member(fonts, "Arial");
    int n = Add(d, ctText);
    Put(d, n, 17, shared);
    Put(d, n, 26, arial);
    n = Add(d, ctSpell);
    Put(d, n, 17, Member(texts, "answer"));
    Put(d, n, 27, Member(fonts, "Courier"));
    n = Add(d, ctImage);
    Put(d, n, 17, Member(images, "a.jpg"));
    n = Add(d, ctSound);
    // A Sound keeps the sound itself at 17, where a Text keeps its text; the caption's text and
    // font follow at 21 and 25.
    Put(d, n, 17, Member(sounds, "a.mp3"));
    Put(d, n, 21, Member(texts, "caption"));
    Put(d, n, 25, arial);
    n = Add(d, ctVideo);
    Put(d, n, 17, Member(videos, "a.avi"));
    n = Add(d, ctScript);
    Put(d, n, 9, Member(scripts, "run.sc"));
    n = Add(d, ctBinary);
    Put(d, n, 9, Member(binaries, "a.exe"));
    n = Add(d, ctRTF);
    Put(d, n, 17, shared);
    n = Add(d, ctHTML);
    Put(d, n, 17, Member(texts, "<p>html</p>"));
    // This field has two bytes and ends where the text member begins at 17. Put would write four
    // bytes and destroy the first half of the text number stored just above.
    StoreLE<std::uint16_t>(d.GetComponentRecord(n) + 15, static_cast<std::uint16_t>(Member(fonts, "Verdana")));
    n = Add(d, ctOLE);
    Put(d, n, 17, Member(oles, "sheet"));
    Add(d, ctRect);
    Add(d, ctUpLine);
    TElementParameters p = d.Parameters();
    p.BackgroundImage = Member(images, "back.png");
    p.Tasklist = Member(tasklists, "Reading");
    p.Task = 3;
    p.Category = Member(categories, "Biology");
    d.SetParameters(p);
    // The description is one more use of a text, reached through the parameters and named by no
    // component.
    tasks.descriptions[{p.Tasklist, 3}] = Member(texts, "Read chapter 3");
  }

  TFakeTasks tasks;
  TFixedMetrics metrics;
  TRegistry texts{rkText, "text"};
  TRegistry fonts{rkFont, "font"};
  TRegistry images{rkImage, "image"};
  TRegistry sounds{rkSound, "sound"};
  TRegistry videos{rkVideo, "video"};
  TRegistry scripts{rkScript, "script"};
  TRegistry binaries{rkBinary, "binary"};
  TRegistry oles{rkOLE, "ole"};
  TRegistry styles{rkStyle, "style"};
  TRegistry categories{rkCategory, "category"};
  TRegistry tasklists{rkTasklist, "tasklist"};
  // Declared before the datas that are built on it, so it is destroyed after them.
  TDatabase db;
  TComponentData data{db};
  TComponentData other{db};

 private:
  TTaskHooks* previousTasks_ = nullptr;
  TScrollBoxMetrics* previousMetrics_ = nullptr;
  TCollectionOptions savedOptions_;
};

// ---- Users ---------------------------------------------------------------------------------------

TEST_F(ComponentCopies, RegisteringCountsEveryMemberAndUnregisteringTakesItBack) {
  FillEveryKind(data);
  const std::int32_t style = Member(styles, "plain.css");
  ASSERT_TRUE(data.SetStyleMember(9, style));  // registers the element with the stylesheet
  const auto before = Counts();
  // Confirms that filling the data registered nothing, so the uses seen after RegisterUsers are
  // its own work.
  ExpectUsers({});

  RegisterUsers(data);
  const TUses uses = Recount(data);
  EXPECT_EQ(uses.at({rkText, data.GetTextMember(1)}), 2);  // Text and RTF share it
  EXPECT_EQ(uses.at({rkFont, data.GetFontMember(1)}), 2);  // Text and Sound share it
  ExpectUsers(uses);
  // The HTML text's base font counts as a use too.
  EXPECT_EQ(fonts.GetReferenceCount(data.GetFontMember(9)), 2);

  UnregisterUsers(data);
  ExpectUsers({});
  EXPECT_EQ(Counts(), before);
  // The stylesheet keeps the use its own setter registered.
  EXPECT_EQ(styles.GetReferenceCount(style), 2);
  EXPECT_EQ(Users(styles, style), std::vector<std::int32_t>({kOtherUser, kElement}));
  // No dialog comes up, because 99 still uses each member and none is left unused.
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentCopies, RegisteringStoresTheFinalMemberOfARedirection) {
  const std::int32_t old = Member(texts, "old");
  const std::int32_t final = Member(texts, "final");
  texts.SetRedirection(old, final, 1);
  Add(data, ctText);
  Put(data, 1, 17, old);
  ASSERT_FALSE(data.IsModified());
  RegisterUsers(data);
  // RegisterUsers follows the redirection and writes the final number back into the record. That
  // write sets the modified flag, which Add and Put had left clear.
  EXPECT_EQ(data.GetTextMember(1), final);
  EXPECT_TRUE(data.IsModified());
  ExpectUsers(Recount(data));
  EXPECT_EQ(texts.GetReferenceCount(final), 2);
}

TEST_F(ComponentCopies, DeletingComponentsTakesTheElementOffTheirMembers) {
  FillEveryKind(data);
  RegisterUsers(data);
  // The Sound (its caption and the font it shares with the Text go with it) ...
  const std::int32_t sound = data.GetSoundMember(4);
  DeleteComponent(data, 4);
  // Twelve components less one; the Video moves from number 5 to 4.
  EXPECT_EQ(data.ComponentCount(), 11);
  EXPECT_EQ(data.GetComponentType(4), ctVideo);
  EXPECT_EQ(sounds.GetReferenceCount(sound), 1);
  ExpectUsers(Recount(data));
  // ... then the first and the last components.
  DeleteComponent(data, 1);
  // The count is read after the second deletion: 12 - 2 = 10, which is now the UpLine.
  DeleteComponent(data, data.ComponentCount());
  ExpectUsers(Recount(data));
  EXPECT_TRUE(data.IsModified());
  // What is left goes with the element.
  UnregisterUsers(data);
  ExpectUsers({});
}

TEST_F(ComponentCopies, AMergedDataRegisteredByItsCallerHasExactlyItsUses) {
  FillEveryKind(data);
  RegisterUsers(data);
  const std::int32_t picture = Member(images, "picture.png");
  const int i = Add(other, ctImage);
  Put(other, i, 17, picture);
  const int t = Add(other, ctText);
  Put(other, t, 17, data.GetTextMember(2));  // a text the element keeps
  TElementParameters p = other.Parameters();
  p.BackgroundImage = picture;
  other.SetParameters(p);
  TComponentData previous{db};
  previous.SetElementNumber(kElement);
  // A snapshot of the old contents. After the next merge data no longer names the members that the
  // element has to leave.
  Merge(previous, data, true);

  // The merge itself changes no user list ...
  const auto registered = Counts();
  Merge(data, other, false);
  EXPECT_EQ(Counts(), registered);
  // ... the caller moves the element from the old contents to the new.
  UnregisterUsers(previous);
  // Both steps are needed. The text kept from component 2 loses its use with the old contents and
  // regains it with the new, ending at one; without the first step it would be counted twice.
  RegisterUsers(data);
  ExpectUsers(Recount(data));
  EXPECT_EQ(images.GetReferenceCount(picture), 3);  // the image and the background
  EXPECT_NE(data.Parameters().Category, 0);          // kept by the merge without all parameters
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentCopies, CopiesSwapsAndClearingChangeNoUserList) {
  FillEveryKind(data);
  FillEveryKind(other);
  RegisterUsers(data);
  const auto registered = Counts();
  AppendComponents(data, other);
  // Each data had twelve components, well below the limit of 100.
  EXPECT_EQ(data.ComponentCount(), 24);
  CopyComponent(data, other, 3, 1);
  SwapTextMembers(data, 1, 4);
  SwapFontMembers(data, 2, 4);
  // Twenty-five zero bytes are a whole Image record that names no member.
  AddComponentFromRecord(data, ctImage, std::string(25, '\0'));
  ClearMembers(other);
  EXPECT_EQ(Counts(), registered);
}

// ---- Task, category, read point ----------------------------------------------------------------

TEST_F(ComponentCopies, TasksMoveTheElementBetweenTasklistsAndDescriptions) {
  const std::int32_t reading = Member(tasklists, "Reading");
  const std::int32_t writing = Member(tasklists, "Writing");
  tasks.descriptions[{reading, 3}] = Member(texts, "Read chapter 3");
  // The fake numbers every new task 40, so the text of that task must be in place before AddTask
  // runs, or no description would be found for it.
  tasks.descriptions[{writing, 40}] = Member(texts, "Write a summary");
  tasks.descriptions[{writing, 41}] = Member(texts, "Write a review");
  SetTask(data, 3, reading, true);
  ExpectUsers(Recount(data));

  // A new task in another tasklist: the element follows it.
  EXPECT_EQ(AddTask(data, writing, true), 40);
  EXPECT_EQ(data.Parameters().Task, 40);
  EXPECT_EQ(data.Parameters().Tasklist, writing);
  ExpectUsers(Recount(data));
  // Another task of the same tasklist changes only the description's users.
  SetTask(data, 41, writing, true);
  ExpectUsers(Recount(data));

  // Clearing deletes the task from its tasklist and leaves both members.
  ClearTask(data, true);
  EXPECT_EQ(tasks.calls.back(), "delete 41 from " + std::to_string(writing));
  EXPECT_EQ(data.Parameters().Task, 0);
  EXPECT_EQ(data.Parameters().Tasklist, 0);
  ExpectUsers({});

  // Without moving users only the parameters change.
  SetTask(data, 3, reading, false);
  EXPECT_EQ(tasklists.GetReferenceCount(reading), 1);
  EXPECT_EQ(data.Parameters().Tasklist, reading);
}

TEST_F(ComponentCopies, ATaskWhoseDescriptionTheOldOneWasMergedIntoKeepsIt) {
  const std::int32_t reading = Member(tasklists, "Reading");
  // Descriptions that only this element uses.
  const std::int32_t old = texts.AddText(u"Read chapter 3");
  const std::int32_t target = texts.AddText(u"Read chapter three");
  tasks.descriptions[{reading, 3}] = old;
  tasks.descriptions[{reading, 4}] = target;
  SetTask(data, 3, reading, true);
  // The redirection moves the element's use from old to target, while task 3 still names old. The
  // next SetTask therefore leaves and enters the same member: dropping the old use first would
  // take target through 0 uses, where it could be removed or offered for removal.
  ASSERT_EQ(texts.RedirectMember(old, target), target);
  ASSERT_EQ(texts.GetReferenceCount(target), 1);
  SetTask(data, 4, reading, true);
  EXPECT_FALSE(texts.IsDeleted(target));
  EXPECT_EQ(texts.GetReferenceCount(target), 1);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(ComponentCopies, AFailedTaskIsReportedAndLeavesTheData) {
  const std::int32_t reading = Member(tasklists, "Reading");
  tasks.fail = true;
  // The exception from the hook does not reach the caller: it becomes one dialog and the result 0,
  // with parameters and users as they were.
  EXPECT_EQ(AddTask(data, reading, true), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("Error adding new task to tasklist #" + std::to_string(reading)),
            std::string::npos);
  EXPECT_EQ(data.Parameters().Tasklist, 0);
  ExpectUsers({});
  // A tasklist that adds no task leaves the element out of its users.
  tasks.fail = false;
  tasks.nextTask = 0;
  // A task number of 0 counts as no task, so neither the parameters nor the tasklist's users take
  // it up, even though nothing was thrown.
  EXPECT_EQ(AddTask(data, reading, true), 0);
  EXPECT_EQ(data.Parameters().Tasklist, 0);
  ExpectUsers({});
}

TEST_F(ComponentCopies, CategoriesMoveTheElementOnlyWhenTheyChange) {
  const std::int32_t biology = Member(categories, "Biology");
  const std::int32_t physics = Member(categories, "Physics");
  SetCategory(data, biology, true);
  ExpectUsers(Recount(data));
  SetCategory(data, physics, true);
  ExpectUsers(Recount(data));
  EXPECT_EQ(data.Parameters().Category, physics);

  TComponentData fresh{db};
  fresh.SetElementNumber(kElement);
  // Setting 0 over 0 is no change and leaves the flag clear. Biology then sets the flag without
  // moving users: the one use checked below is that of 99.
  SetCategory(fresh, 0, true);
  EXPECT_FALSE(fresh.IsModified());
  SetCategory(fresh, biology, false);
  EXPECT_TRUE(fresh.IsModified());
  EXPECT_EQ(categories.GetReferenceCount(biology), 1);
}

TEST_F(ComponentCopies, ClearingTheReadPointLeavesItsScrollPosition) {
  TElementParameters p = data.Parameters();
  p.ReadPointComponent = 2;
  p.ReadPointStart = 120;
  p.ReadPointLength = 7;
  p.ReadPointScrollTop = 55;
  data.SetParameters(p);
  ClearReadPoint(data);
  EXPECT_EQ(data.Parameters().ReadPointComponent, 0);
  EXPECT_EQ(data.Parameters().ReadPointStart, 0);
  EXPECT_EQ(data.Parameters().ReadPointLength, 0);
  EXPECT_EQ(data.Parameters().ReadPointScrollTop, 55);
}

// ---- Copies ----------------------------------------------------------------------------------------

TEST_F(ComponentCopies, CopyingBetweenScaledAndUnscaledKeepsThePlaceOnScreen) {
  TElementParameters p = other.Parameters();
  p.Scaled = 1;
  other.SetParameters(p);
  Add(other, ctText);
  // (1000, 2000, 5000, 2500) of an 800 x 600 box: (80, 120, 400, 150) pixels.
  SetComponentRect(other, 1, 80, 120, 400, 150);
  other.SetComponentColor(1, 0x123456);

  p = data.Parameters();
  p.Scaled = 0;
  data.SetParameters(p);
  // Number 2 exists already, so the copy replaces this Image instead of adding a component. Type,
  // colour and place come from the source, while the editor flag set below must not survive.
  Add(data, ctImage);
  Add(data, ctImage);
  data.SetHasEditor(2, true);
  ASSERT_TRUE(CopyComponent(data, other, 1, 2));
  EXPECT_EQ(data.ComponentCount(), 2);
  EXPECT_EQ(data.GetComponentType(2), ctText);
  EXPECT_EQ(data.GetComponentColor(2), 0x123456);
  EXPECT_EQ(GetComponentRect(data, 2), (TComponentRect{80, 120, 400, 150}));
  EXPECT_FALSE(data.HasEditor(2));  // a fresh slot

  // Between two scaled datas the stored values are copied as they are.
  TComponentData scaled{db};
  // Number 1 is the next free one in an empty data, so here the copy adds a component. The 34
  // bytes compared are the whole Text record, place included.
  ASSERT_TRUE(CopyComponent(scaled, other, 1, 1));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(scaled.GetComponentRecord(1)), 34),
            std::string(reinterpret_cast<const char*>(other.GetComponentRecord(1)), 34));

  EXPECT_FALSE(CopyComponent(data, other, 2, 3));
  EXPECT_EQ(boxes.LastText(), "Cannot find component to copy");
  EXPECT_EQ(data.ComponentCount(), 2);
}

TEST_F(ComponentCopies, MergingTakesTheComponentsAndAllOrPartOfTheParameters) {
  Add(data, ctRect);
  Add(data, ctRect);
  Add(data, ctRect);
  // Each field kept by the partial merge differs between the two sides, for example task 5 against
  // 50, so the checks tell which side a value came from. The member numbers need no registry,
  // since Merge moves no users.
  TElementParameters own = data.Parameters();
  own.Task = 5;
  own.Tasklist = 6;
  own.Category = 8;
  own.Hyperlink = 77;
  own.ReadPointStart = 12;
  data.SetParameters(own);

  Add(other, ctHTML);
  Add(other, ctSound);
  TElementParameters theirs = other.Parameters();
  theirs.ElementColor = 0x00FF00;
  theirs.AutoPlay = 0;
  theirs.ChangeMark = 2;
  theirs.BackgroundImage = 4;
  theirs.BackgroundStyle = 3;
  theirs.Scaled = 0;
  theirs.Task = 50;
  theirs.Tasklist = 60;
  theirs.Category = 80;
  theirs.Hyperlink = 700;
  theirs.ReadPointStart = 120;
  other.SetParameters(theirs);

  Merge(data, other, false);
  EXPECT_EQ(data.ComponentCount(), 2);
  EXPECT_EQ(data.GetComponentType(1), ctHTML);
  EXPECT_EQ(data.GetComponentType(2), ctSound);
  EXPECT_EQ(data.GetComponentRecord(3), nullptr);
  const TElementParameters& got = data.Parameters();
  EXPECT_EQ(got.ElementColor, 0x00FF00);
  EXPECT_EQ(got.AutoPlay, 0);
  EXPECT_EQ(got.ChangeMark, 2);
  EXPECT_EQ(got.BackgroundImage, 4);
  EXPECT_EQ(got.BackgroundStyle, 3);
  EXPECT_EQ(got.Scaled, 0);
  EXPECT_EQ(got.Task, 5);
  EXPECT_EQ(got.Tasklist, 6);
  EXPECT_EQ(got.Category, 8);
  EXPECT_EQ(got.Hyperlink, 77);
  EXPECT_EQ(got.ReadPointStart, 12);

  Merge(data, other, true);
  // Compares the parameters byte by byte, which also covers fields without a check of their own.
  EXPECT_EQ(std::memcmp(&data.Parameters(), &other.Parameters(), sizeof(TElementParameters)), 0);
  EXPECT_EQ(data.ComponentCount(), 2);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentCopies, AppendingStopsAtOneHundredComponents) {
  // 98 + 2 = 100, so the Text and the Image still fit and the Sound is refused with a report. What
  // was appended before the refusal stays.
  for (int i = 0; i < 98; ++i) Add(data, ctRect);
  Add(other, ctText);
  Add(other, ctImage);
  Add(other, ctSound);
  AppendComponents(data, other);
  EXPECT_EQ(data.ComponentCount(), 100);
  EXPECT_EQ(data.GetComponentType(99), ctText);
  EXPECT_EQ(data.GetComponentType(100), ctImage);
  EXPECT_NE(boxes.LastText().find("Error adding component data"), std::string::npos);
  // A data appended to itself doubles.
  TComponentData twice{db};
  Add(twice, ctText);
  Add(twice, ctImage);
  // Source and target are the same and grow together. The result is 4 only if the number to copy
  // is fixed before the first append; reading the count anew each time would run on to 100.
  AppendComponents(twice, twice);
  ASSERT_EQ(twice.ComponentCount(), 4);
  EXPECT_EQ(twice.GetComponentType(3), ctText);
  EXPECT_EQ(twice.GetComponentType(4), ctImage);
}

TEST_F(ComponentCopies, APastedRecordTakesOnlyTheBytesOfItsType) {
  std::string bytes(40, '\x11');
  const int n = AddComponentFromRecord(data, ctImage, bytes);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(data.GetRecordSize(1), 25);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetComponentRecord(1)), 25), std::string(25, '\x11'));
  // A short record leaves the rest of a zeroed record, not the type's defaults.
  EXPECT_EQ(AddComponentFromRecord(data, ctSound, std::string(9, '\x22')), 2);
  // Nine bytes reach just as far as the display mask at offset 8. The play mask at 46 and the
  // panel at 47 therefore read 0, where a new Sound has 0xD0 and 4.
  EXPECT_EQ(data.GetDisplayAt(2), 0x22);
  EXPECT_EQ(data.GetPlayAt(2), 0);
  EXPECT_EQ(data.GetPanel(2), 0);
  EXPECT_TRUE(data.IsModified());
}

TEST_F(ComponentCopies, SwappingTextMembersUsesTheSoundCaption) {
  Add(data, ctText);
  Add(data, ctSound);
  Add(data, ctImage);
  Put(data, 1, 17, 5);
  Put(data, 1, 26, 8);
  Put(data, 2, 17, 6);  // the sound itself
  Put(data, 2, 21, 9);  // its caption
  Put(data, 2, 25, 10);
  Put(data, 3, 17, 11);
  // 5 and 9 change places and the sound number 6 stays at 17. Using offset 17 for both types would
  // put the sound's number into the Text.
  SwapTextMembers(data, 1, 2);
  EXPECT_EQ(data.GetTextMember(1), 9);
  EXPECT_EQ(data.GetTextMember(2), 5);
  EXPECT_EQ(data.GetSoundMember(2), 6);
  SwapFontMembers(data, 1, 2);
  EXPECT_EQ(data.GetFontMember(1), 10);
  EXPECT_EQ(data.GetFontMember(2), 8);
  // An Image has no text: nothing is exchanged.
  SwapTextMembers(data, 1, 3);
  EXPECT_EQ(data.GetTextMember(1), 9);
  EXPECT_EQ(data.GetImageMember(3), 11);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentCopies, ClearingMembersLeavesABareLayout) {
  FillEveryKind(data);
  const std::int32_t style = Member(styles, "plain.css");
  data.SetStyleMember(9, style);
  ClearMembers(data);
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    // A kind that a type does not hold gives 0 as well, so all seven kinds can be asked of each
    // component.
    for (std::uint8_t kind : {rkText, rkImage, rkSound, rkVideo, rkScript, rkBinary, rkOLE})
      EXPECT_EQ(data.GetComponentMember(n, kind), 0) << n;
  }
  EXPECT_NE(data.GetFontMember(1), 0);
  EXPECT_NE(data.GetFontMember(4), 0);  // the caption's font
  EXPECT_NE(data.GetFontMember(9), 0);  // the HTML view's font
  EXPECT_EQ(data.GetStyleMember(9), style);
  EXPECT_NE(data.Parameters().BackgroundImage, 0);
}

// ---- Deleting ----------------------------------------------------------------------------------------

TEST_F(ComponentCopies, EmptyImagesGoAndTheRestMoveDownWithTheirState) {
  const std::int32_t question = Member(texts, "question");
  const std::int32_t picture = Member(images, "a.jpg");
  Add(data, ctImage);
  Add(data, ctImage);
  Add(data, ctImage);
  Add(data, ctText);
  Put(data, 1, 17, picture);
  Put(data, 4, 17, question);
  data.SetHasEditor(4, true);
  data.SetDisplayState(4, 5);
  RegisterUsers(data);

  // Images 2 and 3 are both empty. When 2 goes, 3 takes its number, so a pass that steps on after
  // a deletion would miss it. The Text ends up as 4 - 2 = 2.
  DeleteEmptyComponents(data, ctImage);
  ASSERT_EQ(data.ComponentCount(), 2);
  EXPECT_EQ(data.GetImageMember(1), picture);
  EXPECT_EQ(data.GetComponentType(2), ctText);
  EXPECT_EQ(data.GetTextMember(2), question);
  EXPECT_TRUE(data.HasEditor(2));
  EXPECT_EQ(data.GetDisplayState(2), 5);
  // The source number still says 4 although the component is now number 2, which shows that the
  // slot was moved whole and not built anew.
  EXPECT_EQ(data.GetSlot(2)->sourceNumber, 4);
  EXPECT_EQ(data.GetComponentRecord(3), nullptr);
  EXPECT_EQ(data.GetComponentRecord(4), nullptr);
  ExpectUsers(Recount(data));

  // A number without a component is reported and changes nothing.
  DeleteComponent(data, 3);
  EXPECT_EQ(data.ComponentCount(), 2);
  EXPECT_EQ(boxes.LastText(), "Cannot dispose component #3 of element #7");
  ExpectUsers(Recount(data));
}

}  // namespace
}  // namespace qv
