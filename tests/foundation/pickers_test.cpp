// The pickers' rules: the interval picker's clamping, rounding and bad input, the
// checklist's letters, the remembered position, and the search tools.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/pickers.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Boxes whose pickers answer from the test.
class TPickerBoxes final : public TMessageBoxes {
 public:
  TPickerBoxes() { previous_ = InstallMessageBoxes(this); }
  ~TPickerBoxes() override { InstallMessageBoxes(previous_); }
  void MsgDialogInformation(const std::string&) override {}
  void MsgDialogInformationAt(int, int, const std::string&) override {}
  void MsgDialogInformationLink(const std::string&, const std::string&) override {}
  int MsgDialogYesNo(const std::string&) override { return idCancel; }
  int MsgDialogYesNoCancel(const std::string&) override { return idCancel; }
  int MsgDialogYesNoCancelDefaultNo(const std::string&) override { return idCancel; }
  void MsgDialogError(const std::string& msg) override { errors.push_back(msg); }
  void MsgDialogErrorLink(const std::string&, const std::string&) override {}
  int MsgDialogFatalError(const std::string&) override { return idCancel; }
  int ConfirmYesNoCancelAll(const std::string&) override { return idCancel; }
  void PlainMessageBox(const std::string&) override {}
  char Choices(const std::string& title, const std::vector<TChoice>& choices) override {
    choiceTitle = title;
    shownChoices = choices;
    positions.push_back(ChoicePosition());
    return choice;
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  bool Checklist(const std::string&, const std::vector<std::string>&, std::vector<bool>& checked) override {
    shownChecks = checked;
    if (!toggle) return false;
    toggle(checked);
    return true;
  }
  bool PickInterval(TIntervalPicker& picker) override {
    shownInterval = picker.Interval();
    caption = picker.Caption();
    return pick && pick(picker);
  }

  std::vector<std::string> errors;
  std::string choiceTitle;
  std::vector<TChoice> shownChoices;
  std::vector<TDialogPosition> positions;
  char choice = 0;
  std::vector<bool> shownChecks;
  std::function<void(std::vector<bool>&)> toggle;
  std::function<bool(TIntervalPicker&)> pick;
  std::int32_t shownInterval = -1;
  std::string caption;

 private:
  TMessageBoxes* previous_;
};

class PickersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPickerToday([] { return std::optional<TDateTime>(EncodeDate(2024, 3, 15)); });
  }
  void TearDown() override { InstallPickerToday(nullptr); }
  TPickerBoxes boxes;
};

TEST_F(PickersTest, IntervalIsClampedAtOnceAndKeptWhenCancelled) {
  std::int32_t interval = 50;
  EXPECT_FALSE(GetInterval(interval, 0, 30));
  EXPECT_EQ(interval, 30);
  EXPECT_EQ(boxes.shownInterval, 30);
  EXPECT_EQ(boxes.caption, "Interval [0..30]");
  boxes.pick = [](TIntervalPicker& p) { return p.TakeIntervalText("12"); };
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
  // A date before the earliest allowed one (today + 1) gives the minimum.
  picker.TakeDateText("1.1.1990");
  EXPECT_EQ(picker.Interval(), 1);
  picker.TakeDateText("1.1.2099");
  EXPECT_EQ(picker.Interval(), 730);
  // Limits beyond 10000 days are brought in; the caption keeps the caller's.
  TIntervalPicker wide(0, -20000, 20000);
  EXPECT_EQ(wide.Min(), -10000);
  EXPECT_EQ(wide.Max(), 10000);
  EXPECT_EQ(wide.Caption(), "Interval [-20000..20000]");
  TDateTime date = EncodeDate(2024, 3, 25);
  boxes.pick = [](TIntervalPicker& p) {
    EXPECT_TRUE(p.DateActive());
    EXPECT_EQ(p.Interval(), 10);
    p.TakeDate(p.Today() + 3);
    return true;
  };
  EXPECT_TRUE(GetDate(date));
  EXPECT_EQ(date, EncodeDate(2024, 3, 18));
}

TEST_F(PickersTest, ChecklistLettersGoUpperWhenChecked) {
  boxes.toggle = [](std::vector<bool>& checked) {
    checked[0] = true;
    checked[1] = false;
  };
  EXPECT_EQ(SelectFromChecklist("Options", "aBc", {"Apple", "Banana", "Cherry"}), "Abc");
  EXPECT_EQ(boxes.shownChecks, (std::vector<bool>{false, true, false}));
  boxes.toggle = nullptr;
  EXPECT_EQ(SelectFromChecklist("Options", "aBc", {"Apple", "Banana", "Cherry"}), "");
  EXPECT_EQ(SelectFromChecklist("Options", "ab", {"Apple"}), "");
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_EQ(boxes.errors[0], "Wrong selection parameters:\r\nab");
  EXPECT_EQ(ChecklistKeyIndex({"Apple", "banana", "Berry"}, 'b'), 1);
  EXPECT_EQ(ChecklistKeyIndex({"Apple"}, 'z'), -1);
}

TEST_F(PickersTest, CentredChoicesPutTheRememberedPositionBack) {
  int left = 120, top = 80;
  BindChoicePosition(&left, &top);
  boxes.choice = 'D';
  EXPECT_EQ(ChoicesCentered("How?", {{'I', "&Impose"}, {'D', "&Detach"}}), 'D');
  EXPECT_EQ(Choices("How?", {{'I', "&Impose"}}), 'D');
  ASSERT_EQ(boxes.positions.size(), 2u);
  EXPECT_EQ(boxes.positions[0].left, 0);
  EXPECT_EQ(boxes.positions[1].left, 120);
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
  boxes.choice = 'A';
  SearchSelectedText("line one\r\nline two");
  EXPECT_EQ(boxes.choiceTitle, "Searching for: \"line one|line two\"");
  ASSERT_EQ(boxes.shownChoices.size(), 3u);
  EXPECT_EQ(boxes.shownChoices[1].key, 'X');
  EXPECT_EQ(boxes.shownChoices[2].key, 'Z');
  EXPECT_EQ(searched, "line one\r\nline two");
  InstallCollectionSearch(nullptr);
}

}  // namespace
}  // namespace qv
