// A fresh collection "study" in a temporary program folder with an element window on it:
// a recording view, a clock that the test moves day by day, a random source that always
// draws 0, and helpers that add items with a question and an answer component, memorize
// them and read back what reached the disk.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collection/subset_learn_rec.h"
#include "foundation/access_mode.h"
#include "collection/categories.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection/pending_repetition.h"
#include "collection/titles.h"
#include "element_window/element_history.h"
#include "element_window/element_window.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/fonts.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/font_registry.h"
#include "registries/registry.h"
#include "registries/template_registry.h"
#include "foundation/settings.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

// The window as the core shows it: the last state of every part, and the posted messages.
class TRecordingView final : public TElementWindowView {
 public:
  void ShowPage(TLearningBarPage p) override { page = p; }
  void SetPartVisible(TElWindPart part, bool visible) override { parts[static_cast<int>(part)] = visible; }
  void SetButtonEnabled(TElWindButton b, bool on) override { enabled[static_cast<int>(b)] = on; }
  void SetButtonVisible(TElWindButton b, bool on) override { visibleButtons[static_cast<int>(b)] = on; }
  void SetButtonHint(TElWindButton b, const std::string& hint) override { hints[static_cast<int>(b)] = hint; }
  void SetDefaultButton(TElWindButton b) override { defaultButton = b; }
  bool CanFocusButton(TElWindButton) override { return true; }
  void FocusButton(TElWindButton b) override { focused = b; }
  void SetRepetitionCancelCaption(const std::string& caption, const std::string&) override { cancelCaption = caption; }
  void SetGradeComboIndex(int index) override { comboIndex = index; }
  void SetTopicStatus(const std::string& text) override { topicStatus = text; }
  bool TopicStatusIsRed() override { return false; }
  void Flash(int times, double) override { flashes += times; }
  void Beep(bool error) override { beeps.push_back(error); }
  void FreezeDrawing(bool frozen) override { frozenNow = frozen; }
  void SetHourglass(bool) override {}
  void SetCaption(const std::u16string& text) override { caption = text; }
  bool IsActiveAndVisible() override { return true; }
  void RestoreIfMinimized() override {}
  void BringToFront() override { ++broughtToFront; }
  bool FocusComponent(int n) override { return focus ? focus(n) : false; }
  void Post(TElWindMessage message, std::int32_t element) override { posts.push_back({message, element}); }
  void PostMessage(TElWindMessage message, std::int32_t wParam, std::int32_t lParam) override {
    posts.push_back({message, lParam});
    wParams.push_back(wParam);
  }
  void ProcessPendingMessages() override {
    ++pumps;
    if (onPump) std::exchange(onPump, nullptr)();  // a waiting message, handled once
  }
  // Takes the waiting messages of the kind off `posts`.
  int RemovePendingMessages(TElWindMessage message) override {
    int removed = 0;
    for (auto it = posts.begin(); it != posts.end();)
      if (it->first == message) {
        it = posts.erase(it);
        ++removed;
      } else {
        ++it;
      }
    return removed;
  }
  void SetButtonDown(TElWindButton b, bool down) override { buttonsDown[static_cast<int>(b)] = down; }
  void SetSearchDropDown(bool on) override { searchDropDown = on; }
  void SetCaptionBarShown(bool on) override { captionBar = on; }
  void SetMainMenuShown(bool on) override { mainMenu = on; }
  bool MessageBoxOpen() override { return messageBoxOpen; }
  void BringMessageBoxToFront() override { ++messageBoxRaised; }
  int ScrollX() override { return 0; }
  int ScrollY() override { return 0; }
  int PaintBoxWidth() override { return 600; }
  int PaintBoxHeight() override { return 400; }
  int ClientWidth() override { return 600; }
  int ClientHeight() override { return 460; }
  std::int32_t ScrollBoxColor() override { return 0; }
  void SetScrollBoxColor(std::int32_t) override {}
  void RepaintScrollBox() override {}
  void SetShadow(const TComponentRect&, bool) override {}
  void SetComponentMenuOn(bool) override {}
  int BarHeight(TElWindBar bar) override { return barHeights[static_cast<int>(bar)]; }
  void PopupComponentMenu(int n, int x, int y) override { componentMenus.push_back({n, x, y}); }
  void ShowElementMenu(int x, int y) override { elementMenus.push_back({x, y}); }

  bool Part(TElWindPart part) const { return parts[static_cast<int>(part)]; }
  bool Enabled(TElWindButton b) const { return enabled[static_cast<int>(b)]; }
  bool Visible(TElWindButton b) const { return visibleButtons[static_cast<int>(b)]; }
  bool Posted(TElWindMessage message, std::int32_t element) const {
    for (const auto& p : posts)
      if (p.first == message && p.second == element) return true;
    return false;
  }

  TLearningBarPage page = TLearningBarPage::Display;
  bool parts[8] = {true, true, true, true, true, true, true, true};
  // Caption, menu, navigation bar, learning bar.
  int barHeights[4] = {};
  bool enabled[64] = {};
  bool visibleButtons[64] = {};
  std::string hints[64];
  bool buttonsDown[64] = {};
  bool searchDropDown = false;
  bool captionBar = true;
  bool mainMenu = false;
  bool messageBoxOpen = false;
  int messageBoxRaised = 0;
  int broughtToFront = 0;
  int pumps = 0;
  std::function<void()> onPump;
  std::vector<std::int32_t> wParams;
  TElWindButton defaultButton = TElWindButton::Learn;
  TElWindButton focused = TElWindButton::Learn;
  std::string cancelCaption;
  int comboIndex = -1;
  std::string topicStatus;
  int flashes = 0;
  std::vector<bool> beeps;
  bool frozenNow = false;
  std::u16string caption;
  // How focusing a component goes (none: it is not focused).
  std::function<bool(int)> focus;
  std::vector<std::pair<TElWindMessage, std::int32_t>> posts;
  // The component menus popped up: component, x, y.
  std::vector<std::vector<int>> componentMenus;
  // The element menus popped up: x, y.
  std::vector<std::vector<int>> elementMenus;
};

class ElementWindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    InstallRandomSource(&random_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    Settings().level = 0;
    SubsetLearnRec() = TSubsetLearnRec{};
    collectionServices_.Install();
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    window = std::make_unique<TElWind>(db, view);
    boxes.shown.clear();
  }
  void TearDown() override {
    window.reset();
    SubsetLearnRec() = TSubsetLearnRec{};
    db.FreeCurrentTasklist();
    db.CloseCollection();
    collectionServices_.Restore();
    InstallClock(previousClock_);
    InstallRandomSource(nullptr);
    SetAccessMode(amFull);
    SetLearningMode(0);
    SetLearningStage(lsNone);
  }

  TRegistry& Texts() { return *db.GetRegistry(rkText); }
  // A font member of the collection's font registry, in the collection's question font.
  std::int32_t AddFontMember(const std::string& name) {
    TFontRecord record;
    FontToRecord(CollectionOptions().questionFont, record);
    auto* fonts = dynamic_cast<TFontRegistry*>(db.GetRegistry(rkFont));
    EXPECT_NE(fonts, nullptr);
    return fonts ? fonts->AddFont(record, name, false) : 0;
  }

  // An item under the root whose first Text component holds the question (shown always)
  // and whose second holds the answer (an answer component); no answer: one component.
  std::int32_t AddItem(const std::u16string& question, const std::u16string& answer = u"answer") {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    EXPECT_GT(n, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, Texts().AddText(question), false);
    if (!answer.empty()) {
      data.NewComponent(2, ctText);
      data.SetTextMember(2, Texts().AddText(answer), false);
      data.MakeAnswerComponent(2);
    }
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  std::int32_t AddTopic() { return db.AddElement(0, 1, etTopic, 0); }
  // A topic "Article" under the root with one component of the type holding the text.
  std::int32_t AddArticle(const std::u16string& text, std::uint8_t type = ctText) {
    const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
    EXPECT_GT(n, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, type);
    SetComponentText(data, 1, text);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    db.SetTitleText(n, u"Article");
    return n;
  }

  // Memorizes the element with a first interval of one day; the final drill is left
  // empty.
  void Memorize(std::int32_t n) {
    ASSERT_TRUE(db.CommitElement(n, 1, false));
    db.CutDrills();
  }
  void GoToDay(int day) {
    clock.now = kDayOne + (day - 1);
    db.ClearTodayCache();
    db.CollectTodaysOutstanding(true);
  }
  TItemInfo Record(std::int32_t n) {
    TItemInfo record{};
    db.ReadElementData(n, record);
    return record;
  }
  std::string Info(const std::string& name) const { return home.File("study/info/" + name); }
  std::size_t HistoryRecords() const { return ReadBytes(Info("RepetitionHist.dat")).size() / 25; }
  // The elements of a subset file on disk.
  std::set<std::int32_t> OnDisk(const std::string& name) const {
    TQueue queue;
    queue.LoadFromFile(Info(name));
    std::set<std::int32_t> out;
    for (int i = 1; i <= queue.Count(); ++i) out.insert(queue.GetElement(i));
    return out;
  }
  // The elements a queue holds in memory. Today's outstanding queues reach their files at
  // the close (a use cut short collects them again), not at every grade.
  static std::set<std::int32_t> Held(TQueue* queue) {
    std::set<std::int32_t> out;
    if (queue)
      for (int i = 1; i <= queue->Count(); ++i) out.insert(queue->GetElement(i));
    return out;
  }
  // The numbers of the window's components that are visible in their display state.
  std::vector<int> VisibleComponents() {
    std::vector<int> out;
    TComponentData& data = window->ComponentData();
    for (int i = 1; i <= data.ComponentCount(); ++i)
      if (data.IsComponentVisible(i)) out.push_back(i);
    return out;
  }

  TTempHome home;
  TRecordingBoxes boxes;
  TTestClock clock;
  TRecordingView view;
  TDatabase db;
  std::unique_ptr<TElWind> window;

 private:
  TZeroRandom random_;
  TClock* previousClock_ = nullptr;
  TCollectionServicesInstall collectionServices_{db};
};

}  // namespace qv::test
