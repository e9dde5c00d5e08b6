// The pickers' rules: the interval picker's clamping, rounding and bad input, the
// checklist's letters, the remembered position, and the search tools.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/pickers.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class PickersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    InstallPickerToday([] { return std::optional<TDateTime>(EncodeDate(2024, 3, 15)); });
  }
  void TearDown() override {
    InstallPickerToday(nullptr);
    InstallClock(previousClock_);
  }
  test::TRecordingBoxes boxes;
  test::TTestClock clock_;  // the calendar's today is the picker's
  TClock* previousClock_ = nullptr;
};

TEST_F(PickersTest, IntervalIsClampedAtOnceAndKeptWhenCancelled) {
  std::int32_t interval = 50;
  std::int32_t shown = -1;
  boxes.pickInterval = [&](TIntervalPicker& p) {
    shown = p.Interval();
    return false;
  };
  EXPECT_FALSE(GetInterval(interval, 0, 30));
  EXPECT_EQ(interval, 30);
  EXPECT_EQ(shown, 30);
  EXPECT_EQ(boxes.LastText(), "Interval [0..30]");
  boxes.pickInterval = [](TIntervalPicker& p) { return p.TakeIntervalText("12"); };
  EXPECT_TRUE(GetInterval(interval, 1, 730));
  EXPECT_EQ(interval, 12);
}

TEST_F(PickersTest, TypedIntervalsAreRoundedHalfToEvenWithinTheLimits) {
  struct Case {
    const char* text;
    bool taken;
    std::int32_t interval;
  };
  for (const Case& c : {Case{"2.5", true, 2}, Case{"3.5", true, 4}, Case{"0", true, 1}, Case{"-7", true, 1},
                        Case{"99999", true, 730}, Case{"abc", false, 5}, Case{"", false, 5}, Case{"1e999", false, 5}}) {
    TIntervalPicker picker(5, 1, 730);
    EXPECT_EQ(picker.TakeIntervalText(c.text), c.taken) << c.text;
    EXPECT_EQ(picker.Interval(), c.interval) << c.text;
  }
}

TEST_F(PickersTest, DatesGiveTheIntervalFromTodayWithinTheCalendarRange) {
  TIntervalPicker picker(5, 1, 730);
  EXPECT_EQ(picker.DateText(), "Mar 20, 2024");
  picker.TakeDate(EncodeDate(2024, 4, 14));
  EXPECT_EQ(picker.Interval(), 30);
  // The date edit's own form reads back, edited or not, without a message.
  picker.TakeDateText(picker.DateText());
  EXPECT_EQ(picker.Interval(), 30);
  picker.TakeDateText("Apr 24, 2024");
  EXPECT_EQ(picker.Interval(), 40);
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
  // A date before the earliest allowed one (today + 1) gives the minimum.
  picker.TakeDateText("1.1.1990");
  EXPECT_EQ(picker.Interval(), 1);
  picker.TakeDateText("1.1.2099");
  EXPECT_EQ(picker.Interval(), 730);
  // A text that is no date is reported and read as today: the shortest interval.
  picker.TakeDateText("soon");
  EXPECT_NE(boxes.LastText().find("Cannot convert date: soon"), std::string::npos) << boxes.LastText();
  EXPECT_EQ(picker.Interval(), 1);
  // Limits beyond 10000 days are brought in; the caption keeps the caller's.
  TIntervalPicker wide(0, -20000, 20000);
  EXPECT_EQ(wide.Min(), -10000);
  EXPECT_EQ(wide.Max(), 10000);
  EXPECT_EQ(wide.Caption(), "Interval [-20000..20000]");
  TDateTime date = EncodeDate(2024, 3, 25);
  boxes.pickInterval = [](TIntervalPicker& p) {
    EXPECT_TRUE(p.DateActive());
    EXPECT_EQ(p.Interval(), 10);
    p.TakeDate(p.Today() + 3);
    return true;
  };
  EXPECT_TRUE(GetDate(date));
  EXPECT_EQ(date, EncodeDate(2024, 3, 18));
}

TEST_F(PickersTest, ChecklistLettersGoUpperWhenChecked) {
  std::vector<bool> shown;
  boxes.checklist = [&](std::vector<bool>& checked) {
    shown = checked;
    checked[0] = true;
    checked[1] = false;
    return true;
  };
  EXPECT_EQ(SelectFromChecklist("Options", "aBc", {"Apple", "Banana", "Cherry"}), "Abc");
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
  boxes.checklist = nullptr;
  EXPECT_EQ(SelectFromChecklist("Options", "aBc", {"Apple", "Banana", "Cherry"}), "");
  EXPECT_EQ(SelectFromChecklist("Options", "ab", {"Apple"}), "");
  EXPECT_EQ(boxes.Texts("MsgDialogError"), std::vector<std::string>{"Wrong selection parameters:\r\nab"});
  EXPECT_EQ(ChecklistKeyIndex({"Apple", "banana", "Berry"}, 'b'), 1);
  EXPECT_EQ(ChecklistKeyIndex({"Apple"}, 'z'), -1);
}

TEST_F(PickersTest, CentredChoicesPutTheRememberedPositionBack) {
  int left = 120, top = 80;
  BindChoicePosition(&left, &top);
  std::vector<TDialogPosition> positions;
  boxes.onChoices = [&] { positions.push_back(ChoicePosition()); };
  boxes.choices = {'D', 'I'};
  EXPECT_EQ(ChoicesCentered("How?", {{'I', "&Impose"}, {'D', "&Detach"}}), 'D');
  EXPECT_EQ(Choices("How?", {{'I', "&Impose"}}), 'I');
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0].left, 0);
  EXPECT_EQ(positions[1].left, 120);
  EXPECT_EQ(left, 120);
  EXPECT_EQ(top, 80);
  BindChoicePosition(nullptr, nullptr);
}

TEST_F(PickersTest, SearchToolsComeFromTheFileOrTheDefaults) {
  test::TTempHome home;
  const std::string file = SearchToolsFile();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::string failure;
  ASSERT_TRUE(ReplaceWholeFile(file, "short", failure));
  std::vector<TSearchTool> tools = LoadSearchTools();
  ASSERT_EQ(tools.size(), 11u);
  EXPECT_EQ(tools.back().caption, "&Collection");
  EXPECT_EQ(tools.back().address, "SearchQuelvaron+%TheText%");
  ASSERT_TRUE(ReplaceWholeFile(file, "&Mine, https://example.org/?q=%TheText%, \r\n", failure));
  tools = LoadSearchTools();
  ASSERT_EQ(tools.size(), 1u);
  EXPECT_EQ(tools[0].caption, "&Mine");
  EXPECT_EQ(tools[0].address, "https://example.org/?q=%TheText%");
  EXPECT_EQ(EscapeSearchText("a \"b\",c"), "a%20%22b%22%2Cc");
  // The offered list: the tools, then "Define your own tools" (X) and "Cancel" (Z).
  std::string searched;
  InstallCollectionSearch([&](const std::string& text) { searched = text; });
  ASSERT_TRUE(ReplaceWholeFile(file, "&Collection, SearchQuelvaron+%TheText%\r\n", failure));
  boxes.choices = {'A'};
  SearchSelectedText("line one\r\nline two");
  EXPECT_EQ(boxes.LastText(), "Searching for: \"line one|line two\"");
  ASSERT_EQ(boxes.lastChoices.size(), 3u);
  EXPECT_EQ(boxes.lastChoices[1].key, 'X');
  EXPECT_EQ(boxes.lastChoices[2].key, 'Z');
  EXPECT_EQ(searched, "line one\r\nline two");
  // A long text is shortened in letters, never inside one: a word of 60 "é" shows 25 whole.
  std::string word;
  std::string half;
  for (int i = 0; i < 60; ++i) word += "\xC3\xA9";
  for (int i = 0; i < 25; ++i) half += "\xC3\xA9";
  boxes.choices = {'Z'};
  SearchSelectedText(word);
  EXPECT_EQ(boxes.LastText(), "Searching for: \"" + half + " ...\"");
  InstallCollectionSearch(nullptr);
}

// A web tool's address goes to the desktop's browser; when the desktop cannot open it the
// user is told so, with the address, and a tool that opens says nothing.
TEST_F(PickersTest, AWebToolsAddressThatCannotBeOpenedIsReported) {
  struct TDeskOpening final : TDesktop {
    int answer = kShellSuccess;
    std::vector<std::string> opened;
    int OpenAddress(const std::string& url) override {
      opened.push_back(url);
      return answer;
    }
  } desk;
  TDesktop* previous = InstallDesktop(&desk);
  test::TTempHome home;
  const std::string file = SearchToolsFile();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::string failure;
  ASSERT_TRUE(ReplaceWholeFile(file, "&Web, https://example.org/?q=%TheText%\r\n", failure));
  const std::string address = "https://example.org/?q=two%20words";
  for (const int answer : {kShellSuccess, kShellNoAssociation}) {
    SCOPED_TRACE(answer);
    desk.answer = answer;
    boxes.shown.clear();
    boxes.choices = {'A'};
    SearchSelectedText("two words");
    EXPECT_EQ(desk.opened.back(), address);
    EXPECT_EQ(boxes.shown.size(), answer == kShellSuccess ? 1u : 2u);  // the tools' choice, then the failure
    if (answer != kShellSuccess) {
      EXPECT_EQ(boxes.LastText(), "No association: " + address);
    }
  }
  InstallDesktop(previous);
}

}  // namespace
}  // namespace qv
