// A collection opened after a long break, inside the whole program: the date question
// comes first and alone, and only after its Yes does the open go on (the first element,
// auto-postpone, the alarm); auto-postpone then sees the same break the question saw,
// counted in time passed, not in dates.
#include <QAction>
#include <QCoreApplication>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "platform/ini_file.h"
#include "shell/forms/main_form.h"
#include "shell/main_menu.h"
#include "support/fixed_sources.h"
#include "support/forms/whole_program.h"
#include "support/recording_boxes.h"
#include "support/saved_level.h"
#include "support/scripted_chooser.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// The header file's date is the collection's last use.
void SetLastUse(const std::string& kno, TDateTime when) {
  const std::time_t t = static_cast<std::time_t>(std::llround((when - 25569.0) * 86400.0));
  std::tm local{};
  localtime_r(&t, &local);
  const auto sys = std::chrono::system_clock::from_time_t(t - local.tm_gmtoff);
  std::filesystem::last_write_time(kno, std::chrono::file_clock::from_sys(sys));
}

struct LongBreakInProgramTest : ::testing::Test {
  test::TSavedLevelAndAccess saved;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

// Last used at 03:08 and opened at 16:08 ten dates later: 10 days and 13 hours. The
// question says 11 days; while it waits (its own event loop delivers whatever is posted),
// no element is shown, nothing is postponed and no other box opens. After Yes the
// after-open runs, and auto-postpone warns of the same break and turns itself off,
// postponing nothing.
TEST_F(LongBreakInProgramTest, TheDateQuestionIsAnsweredBeforeAutoPostponeSeesTheSameBreak) {
  test::TWholeProgram program;
  Settings().level = 3;
  SetAccessMode(amFull);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.element->Core().DisplayedElement() != 0; }));
  TDatabase& db = program.main.Shell().Database();
  const std::string kno = db.KnoPath();

  // In use: twelve items remembered on the first day, auto-postpone on.
  std::vector<std::int32_t> items;
  {
    TStoreOperation operation;
    for (int i = 0; i < 12; ++i) {
      const std::int32_t n = db.AddElement(0, 1, etItem, 0);
      ASSERT_TRUE(db.CommitElement(n, -1, false));
      items.push_back(n);
    }
  }
  auto intervals = [&] {
    std::vector<int> result;
    for (std::int32_t n : items) {
      TItemInfo r{};
      db.ReadElementData(n, r);
      result.push_back(r.Interval);
    }
    return result;
  };
  const std::vector<int> before = intervals();
  CollectionOptions().autoPostpone = true;
  program.main.Shell().CloseCurrentCollection();
  ASSERT_FALSE(db.CollectionOpen());
  ASSERT_TRUE(TIniFile(db.CollectionPath() + "/collection.ini").ReadBool("Learning", "Auto-postpone", false));

  // The last use the day after the first day at 03:08; the clock ten dates later at 16:08.
  const TDateTime lastUse = std::floor(Now()) + 1 + (3 + 8 / 60.0) / 24;
  SetLastUse(kno, lastUse);
  test::TTestClock clock(lastUse + 10 + 13.0 / 24);
  TClock* previousClock = InstallClock(&clock);

  struct TAtQuestion {
    bool asked = false;
    std::size_t boxes = 0;
    std::int32_t displayed = -1;
    std::uint16_t lastAutoPostpone = 0;
    bool autoPostpone = false;
  } atQuestion;
  boxes.onQuestion = [&] {
    if (boxes.LastText().rfind("Warning! This collection has not been used for ", 0) != 0) return;
    // What a modal box's own loop delivers while the user reads it.
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    atQuestion.asked = true;
    atQuestion.boxes = boxes.shown.size();
    atQuestion.displayed = program.element->Core().DisplayedElement();
    atQuestion.lastAutoPostpone = CollectionOptions().lastAutoPostpone;
    atQuestion.autoPostpone = CollectionOptions().autoPostpone;
  };
  boxes.answers = {idYes};
  test::TScriptedChooser chooser;
  chooser.files = {kno};
  program.main.ActionOf(TMenuCommand::OpenCollection)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return atQuestion.asked; })) << boxes.LastText();
  boxes.onQuestion = nullptr;

  EXPECT_EQ(atQuestion.boxes, 1u);
  EXPECT_EQ(atQuestion.displayed, 0);
  EXPECT_TRUE(atQuestion.autoPostpone);
  EXPECT_EQ(atQuestion.lastAutoPostpone, 0);
  ASSERT_TRUE(db.CollectionOpen());
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.shown[0].text.rfind("Warning! This collection has not been used for 11 days!\r\n", 0), 0u)
      << boxes.shown[0].text;

  // After Yes: the element shows, and auto-postpone says why it does nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() >= 2; })) << boxes.LastText();
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.element->Core().DisplayedElement() != 0; }));
  ASSERT_EQ(boxes.shown.size(), 2u) << boxes.LastText();
  EXPECT_EQ(boxes.shown[1].kind, "MsgDialogInformation");
  EXPECT_EQ(boxes.shown[1].text.rfind("Your last used this collection 11 days ago\r\n", 0), 0u) << boxes.shown[1].text;
  EXPECT_NE(boxes.shown[1].text.find("Auto-postpone has been turned off to protect your data"), std::string::npos);
  EXPECT_FALSE(CollectionOptions().autoPostpone);
  EXPECT_FALSE(TIniFile(db.CollectionPath() + "/collection.ini").ReadBool("Learning", "Auto-postpone", true));
  EXPECT_EQ(intervals(), before);
  InstallClock(previousClock);
}

}  // namespace
}  // namespace qv
