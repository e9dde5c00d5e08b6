// The progress box: counts, the refresh throttle, errors, cancelling, the report file
// it writes (header, messages, errors, summary) and the report file routines.
#include "foundation/progress_box.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/current_path.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/report_file.h"
#include "foundation/version.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Drives a progress box and the report file routines against a hand-moved clock, a view that only
// records, and a recorder of message boxes, so times, labels and file bytes can be compared
// exactly. The fixture installs the clock and a collection path in a temporary home before each
// test and takes them out afterwards. A test typically advances the clock, calls the box or the
// free report functions, and then reads the view state, the recorded boxes or the report. The
// report is closed before its bytes are compared, because closing adds the final rule of
// underscores. The free functions reach a box only while it is the current one.
class TFakeClock final : public TClock {
 public:
  TDateTime now = EncodeDate(2006, 3, 6) + EncodeTime(14, 5, 9, 0);
  std::int64_t tick = 1'000'000;
  TDateTime Now() override { return now; }
  std::int64_t TickMs() override { return tick; }
  // Moves both clocks together, so elapsed time and time of day agree. A TDateTime counts days,
  // hence the division by the 86400000 milliseconds of a day: 65'000 ms adds 65 seconds to both.
  void Advance(std::int64_t ms) {
    tick += ms;
    now += static_cast<double>(ms) / 86400000.0;
  }
};

// What the box showed last, and a cancel request to hand out.
struct TViewState {
  int shownWith = 0;
  bool closed = false;
  bool cancelEnabled = false;
  bool cancelRequested = false;
  // Counts the questions, not the requests, so a test can show that a cancelled box no longer
  // asks.
  int polls = 0;
  // The defaults stand for labels the box has not set yet, so a check for "Searching" also holds
  // if SetTotal was never called.
  std::string caption, message, total = "Searching", passed = "0", toDo = "0";
  std::string timePassed, timeLeft, timeExpected, memory, countCaption = "Errors:", countValue;
  // Lies outside the 0 to 1 range of a fraction, which tells a bar never set from one set to 0.
  double bar = -1;
};

class TFakeView final : public TProgressView {
 public:
  // Keeps only a reference, because the box owns the view and the test still reads the state after
  // the box is gone. The state must be declared before the box, so that it is destroyed after it.
  explicit TFakeView(TViewState& state) : s_(state) {}
  void Show(int openBoxes) override { s_.shownWith = openBoxes; }
  void Close() override { s_.closed = true; }
  void SetCaption(const std::string& caption) override { s_.caption = caption; }
  void SetMessage(const std::string& text) override { s_.message = text; }
  void SetTotal(const std::string& total) override { s_.total = total; }
  void SetCounts(const std::string& passed, const std::string& toDo) override {
    s_.passed = passed;
    s_.toDo = toDo;
  }
  void SetTimes(const std::string& passed, const std::string& left, const std::string& expected) override {
    s_.timePassed = passed;
    s_.timeLeft = left;
    s_.timeExpected = expected;
  }
  void SetMemory(const std::string& memory) override { s_.memory = memory; }
  void SetCountCaption(const std::string& caption) override { s_.countCaption = caption; }
  void SetCountValue(const std::string& value) override { s_.countValue = value; }
  void SetBar(double fraction) override { s_.bar = fraction; }
  void EnableCancel() override { s_.cancelEnabled = true; }
  bool PollCancel() override {
    ++s_.polls;
    return s_.cancelRequested;
  }

 private:
  TViewState& s_;
};

class TFakeDesktop final : public TDesktop {
 public:
  std::vector<std::string> opened;
  // Records the path and answers success, so nothing is launched and the caller sees a document
  // that opened.
  int OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return kShellSuccess;
  }
};

class ProgressBoxTest : public ::testing::Test {
 protected:
  // The collection path decides where reports go: with study.Kno open, a report named Check is
  // written to study/reports/Check.txt.
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    SetOpenCollectionPath(home.File("study.Kno"));
  }
  // Runs even when an ASSERT has left a test early. An open report is closed first, the pointer to
  // a box that lived on the test's stack is cleared, and the clock is put back before the
  // fixture's own one is destroyed.
  void TearDown() override {
    CloseReportFile(false);
    SetCurrentProgressBox(nullptr);
    SetDebuggingOption(false);
    SetOpenCollectionPath("");
    InstallClock(previousClock_);
  }
  std::unique_ptr<TProgressBox> MakeBox(TViewState& state) {
    return std::make_unique<TProgressBox>(std::make_unique<TFakeView>(state));
  }
  std::string ReportPath(const std::string& name) const { return home.File("study/reports/" + name + ".txt"); }
  std::string Report(const std::string& name) const { return test::ReadBytes(ReportPath(name)); }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  // Installed by address in SetUp, so it has to stay alive until TearDown has put the previous
  // clock back.
  TFakeClock clock;

 private:
  TClock* previousClock_ = nullptr;
};

TEST_F(ProgressBoxTest, DoneBeyondTotalReportsTheInconsistencyAndRaisesTheTotal) {
  SetDebuggingOption(true);
  TViewState view;
  TProgressBox box(std::make_unique<TFakeView>(view));
  box.Start("Sorting", 100);
  // 150 of 100 is impossible, so the total is raised to 150. That leaves 0 to do and a bar of 1.0
  // instead of 1.5.
  box.ShowDone(150);
  EXPECT_EQ(box.Total(), 150);
  EXPECT_EQ(box.Done(), 150);
  ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
  EXPECT_NE(boxes.LastText().find("Problem: Done>TotalItems in TProgressBox.ShowDone: 150>100"), std::string::npos);
  // The number follows six fixed spaces and is not padded to a width: 90 gets the same six spaces
  // in the next test.
  EXPECT_EQ(view.toDo, "      0");
  EXPECT_DOUBLE_EQ(view.bar, 1.0);
}

TEST_F(ProgressBoxTest, DisplayRefreshesAtMostEveryHalfSecond) {
  TViewState view;
  TProgressBox box(std::make_unique<TFakeView>(view));
  box.Start("Counting", 100);
  // 10 of 100 items in 10 seconds gives 100 seconds for the whole, shown as 00:01:40, of which 90
  // seconds are left.
  clock.Advance(10'000);
  box.ShowDone(10);  // the first report after the start refreshes at once
  EXPECT_EQ(view.passed, "10");
  EXPECT_EQ(view.toDo, "      90");
  EXPECT_EQ(view.timePassed, "00:00:10");
  EXPECT_EQ(view.timeExpected, "00:01:40");
  EXPECT_EQ(view.timeLeft, "00:01:30");
  EXPECT_DOUBLE_EQ(view.bar, 0.1);

  // 200 + 299 = 499 ms since the last refresh, one short of the half second. Both additions count,
  // so Done is 20, while the view keeps showing 10.
  clock.Advance(200);
  box.AddDone(5);
  clock.Advance(299);
  box.AddDone(5);
  EXPECT_EQ(box.Done(), 20);
  EXPECT_EQ(view.passed, "10");

  clock.Advance(1);
  // Adding nothing still gives the box a chance to refresh: exactly 500 ms have passed, so the 20
  // items counted meanwhile appear.
  box.AddDone(0);
  EXPECT_EQ(view.passed, "20");
  EXPECT_EQ(view.toDo, "      80");
  EXPECT_DOUBLE_EQ(view.bar, 0.2);
}

TEST_F(ProgressBoxTest, UnknownTotalShowsSearchingAndNoExpectedTime) {
  TViewState view;
  TProgressBox box(std::make_unique<TFakeView>(view));
  // A total of 0 means it is not known yet. The bar and the expected time must then come out as 0
  // and not from a division by the total.
  box.Start("Searching files", 0);
  EXPECT_EQ(view.total, "Searching");
  EXPECT_EQ(view.caption, "Searching files");
  EXPECT_EQ(view.message, "Searching files");
  EXPECT_EQ(view.shownWith, 1);
  clock.Advance(3000);
  box.ShowDone(0);
  EXPECT_DOUBLE_EQ(view.bar, 0.0);
  EXPECT_EQ(view.timeExpected, "00:00:00");
  EXPECT_EQ(view.timeLeft, "00:00:00");
  // Needs more than 32 bits, and appears at once although the clock has not moved since the last
  // refresh.
  box.SetTotal(1234567890123);
  EXPECT_EQ(view.total, "1234567890123");
}

TEST_F(ProgressBoxTest, TheCaptionGoesToTheMessageLineInItsOwnForm) {
  TViewState view;
  TProgressBox box(std::make_unique<TFakeView>(view));
  box.Start("Import \xD0\x9C\xC3\xA9", 1);  // UTF-8: the window shows it as such
  EXPECT_EQ(view.caption, "Import \xD0\x9C\xC3\xA9");
  EXPECT_EQ(view.message, "Import \xD0\x9C\xC3\xA9");
  // These bytes are not valid UTF-8. They must arrive unchanged, without conversion or rejection.
  box.Start("Import \xE9t\xE9", 1);  // Windows-1252
  EXPECT_EQ(view.message, "Import \xE9t\xE9");
}

TEST_F(ProgressBoxTest, ErrorsAreCountedUpTo65535AndShownOnTheMessageLine) {
  TViewState view;
  TProgressBox box(std::make_unique<TFakeView>(view));
  // Makes the free functions ReportError and ReportWarning go to this box, which is why no message
  // box appears.
  SetCurrentProgressBox(&box);
  box.Start("Checking", 10);
  // The message line has a single row, so the line break is shown as "|" and the text gets a
  // leading space.
  ReportError("Bad node\r\nin branch 7");
  EXPECT_EQ(box.Errors(), 1);
  EXPECT_EQ(view.countValue, "1");
  EXPECT_EQ(view.message, " Bad node|in branch 7");
  EXPECT_TRUE(boxes.shown.empty());

  // Adds 65535 errors to the one already counted. The sum of 65536 would wrap to 0 in 16 bits, but
  // the count stops at 65535.
  for (int i = 1; i < 65536; ++i) box.ReportMessage("again", true);
  EXPECT_EQ(box.Errors(), 65535);
  EXPECT_EQ(view.countValue, "65535");

  std::string longText, shown;
  // Twenty words of nine letters make 200 characters with their spaces. The line keeps the first
  // eleven words, 11 * 9 + 10 = 109 characters, and marks the cut with " ...".
  for (int i = 0; i < 20; ++i) longText += "abcdefghi ";
  for (int i = 0; i < 11; ++i) shown += i == 0 ? "abcdefghi" : " abcdefghi";
  ReportWarning(longText);
  EXPECT_EQ(view.message, " " + shown + " ...");
  EXPECT_EQ(box.Errors(), 65535);
}

TEST_F(ProgressBoxTest, CountLabelShowsErrorsOnlyWhileItsCaptionNamesThem) {
  TViewState view;
  TProgressBox box(std::make_unique<TFakeView>(view));
  box.ShowCount("Repaired:", 3);
  EXPECT_EQ(view.countCaption, "Repaired:");
  EXPECT_EQ(view.countValue, "3");
  // The caption does not speak of errors, so the caller's 3 stays on display, yet the box counts
  // this error internally.
  box.ReportMessage("broken", true);
  EXPECT_EQ(view.countValue, "3");
  box.ShowCount("Errors found:", 0);
  // The caption now names errors, so the label shows the box's own count: this one and the earlier
  // hidden one make 2, not the caller's 0 plus 1.
  box.ReportMessage("broken", true);
  EXPECT_EQ(view.countValue, "2");
}

TEST_F(ProgressBoxTest, BreakCancelsOnRequestAndStaysCancelled) {
  TViewState view;
  TProgressBox box(std::make_unique<TFakeView>(view));
  box.Start("Copying", 10);
  EXPECT_FALSE(box.Break());
  EXPECT_TRUE(view.cancelEnabled);
  view.cancelRequested = true;
  EXPECT_TRUE(box.Break());
  view.cancelRequested = false;
  // Taken after the request was granted. The next Break must answer from the remembered state,
  // without polling again, even though the view has withdrawn its request.
  const int polls = view.polls;
  EXPECT_TRUE(box.Break());
  EXPECT_EQ(view.polls, polls);
  EXPECT_TRUE(box.Cancelled());
}

TEST_F(ProgressBoxTest, ReportHoldsHeaderMessagesErrorBannersAndSummary) {
  ASSERT_TRUE(OpenReportFile("Check", false));
  const TDateTime start = clock.now;
  TViewState view;
  // Held by pointer so that the destructor can be run after an explicit Finish.
  auto box = MakeBox(view);
  SetCurrentProgressBox(box.get());
  box->Start("Checking", 3);
  // A warning is written as a plain line and leaves the error count alone. Errors get a numbered
  // banner and a text indented by three spaces.
  ReportWarning("first");
  ReportError("bad one");
  box->FlushReport();
  ReportError("bad two");
  clock.Advance(65'000);
  const TDateTime end = clock.now;
  // Writes the summary, closes the view, and gives up the box's place as the current one, so it
  // must come before the report is closed.
  box->Finish();
  EXPECT_EQ(CurrentProgressBox(), nullptr);
  EXPECT_EQ(OpenProgressBoxes(), 0);
  EXPECT_TRUE(view.closed);
  box.reset();  // finished once only
  EXPECT_EQ(OpenProgressBoxes(), 0);
  CloseReportFile(false);

  // The expected text is compared as a whole, so a second summary from the destructor or a header
  // written twice would also fail here.
  const std::string plus(22, '+');
  const std::string expected =
      "Quelvaron Report\r\n"
      "   Activity: Checking\r\n"
      "   Collection: " + home.File("study") + "\r\n"
      "   Date: " + FormatDateTime("dddddd", start) + ", " + FormatDateTime("tt", start) + "\r\n"
      "   " + GetVersionText() + "\r\n"
      "\r\n"
      "first\r\n" +
      plus + "    ERROR #1   " + plus + "\r\n   bad one\r\n" +
      plus + "    ERROR #2   " + plus + "\r\n   bad two\r\n"
      "\r\n"
      "Process completed at " + FormatDateTime("tt", end) + " in 00:01:05 sec (" + FormatDateTime("dddddd", end) + ")\r\n"
      "\r\n"
      "2 ERRORS\r\n"
      "\r\n" +
      std::string(60, '_') + "\r\n";
  EXPECT_EQ(Report("Check"), expected);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProgressBoxTest, SummaryNamesTheErrorsAndAnInterruption) {
  struct TCase {
    int errors;
    bool cancel;
    const char* completion;  // the completion line up to the elapsed time
    const char* errorLine;
  };
  const TCase cases[] = {
      {0, false, "Process completed at ", "NO ERRORS"},
      {1, false, "Process completed at ", "ONE ERROR"},
      {3, true, "PROCESS INTERRUPTED AT ", "3 ERRORS PRIOR TO INTERRUPTION"},
      {0, true, "PROCESS INTERRUPTED AT ", "NO ERRORS PRIOR TO INTERRUPTION"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.errorLine);
    ASSERT_TRUE(OpenReportFile("Run", false));
    TViewState view;
    {
      // Leaving this scope finishes the box, which writes the summary. The scope therefore ends
      // before CloseReportFile, and the clock is not moved in between, so the end time read
      // afterwards matches.
      TProgressBox box(std::make_unique<TFakeView>(view));
      SetCurrentProgressBox(&box);
      box.Start("Running", 5);
      for (int i = 0; i < c.errors; ++i) ReportError("wrong");
      clock.Advance(2000);
      view.cancelRequested = c.cancel;
      // Asking is what turns the request into a cancellation. The summary wording depends on that
      // state and not on the number of items done.
      EXPECT_EQ(box.Break(), c.cancel);
    }
    const TDateTime end = clock.now;
    CloseReportFile(false);
    const std::string summary = std::string("\r\n\r\n") + c.completion + FormatDateTime("tt", end) +
                                (c.cancel ? " AFTER " : " in ") + "00:00:02 sec (" + FormatDateTime("dddddd", end) +
                                ")\r\n\r\n" + c.errorLine + "\r\n\r\n" + std::string(60, '_') + "\r\n";
    const std::string report = Report("Run");
    // Stops the test on a short report, where the unsigned subtraction below would wrap around.
    ASSERT_GE(report.size(), summary.size());
    // Only the tail is compared, so the header, the error banners and anything from earlier rounds
    // do not matter.
    EXPECT_EQ(report.substr(report.size() - summary.size()), summary);
  }
}

TEST_F(ProgressBoxTest, OnlyTheCurrentBoxOrOneThatWritesAlwaysReports) {
  ASSERT_TRUE(OpenReportFile("Nested", false));
  TViewState outerView, innerView;
  TProgressBox outer(std::make_unique<TFakeView>(outerView));
  SetCurrentProgressBox(&outer);
  outer.Start("Outer", 2);
  {
    // Constructing a box does not make it the current one, so this one stays silent in the report
    // while outer keeps that role.
    TProgressBox inner(std::make_unique<TFakeView>(innerView));
    EXPECT_FALSE(inner.IsReporting());
    inner.Start("Inner", 1);
    EXPECT_EQ(innerView.shownWith, 2);
    inner.ReportMessage("not written", false);
    // Overrides the rule for a box that is not current. Its header stays absent, because Start ran
    // before the switch.
    inner.SetReportAlways(true);
    EXPECT_TRUE(inner.IsReporting());
    inner.ReportMessage("written", false);
    inner.SetReportAlways(false);
  }
  EXPECT_EQ(CurrentProgressBox(), &outer);
  EXPECT_EQ(OpenProgressBoxes(), 1);
  outer.Finish();
  CloseReportFile(false);
  const std::string report = Report("Nested");
  EXPECT_EQ(report.find("   Activity: Inner"), std::string::npos);
  EXPECT_EQ(report.find("not written"), std::string::npos);
  // Searched with its line breaks, since the bare word would also be found inside "not written".
  EXPECT_NE(report.find("\r\nwritten\r\n"), std::string::npos);
  EXPECT_NE(report.find("   Activity: Outer"), std::string::npos);
}

TEST_F(ProgressBoxTest, WindowsOfNestedBoxesAreStackedBesideEachOther) {
  // A single box is centred: (800 - 300) / 2 = 250 and (600 - 200) / 2 = 200. The second one is
  // shifted 15 to the right and 83 down from there.
  const TWindowPos first = ProgressWindowPosition(800, 600, 300, 200, 1);
  EXPECT_EQ(first.left, 250);
  EXPECT_EQ(first.top, 200);
  const TWindowPos second = ProgressWindowPosition(800, 600, 300, 200, 2);
  EXPECT_EQ(second.left, 265);
  EXPECT_EQ(second.top, 283);
}

TEST_F(ProgressBoxTest, AReportThatCannotBeWrittenIsShownInsteadWithoutEndlessReports) {
  std::filesystem::create_directories(home.File("study/reports"));
  // On Linux /dev/full can be opened but every write to it fails for lack of space, so opening the
  // report succeeds and storing a line does not.
  std::filesystem::create_symlink("/dev/full", ReportPath("Full"));
  ASSERT_TRUE(OpenReportFile("Full", false));

  // No box is current yet, so the lost text and the warning go to an error dialog.
  WriteReportLine("lost line");
  ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
  EXPECT_EQ(boxes.LastText(), "lost line\r\nWarning! Error not stored in report file");

  TViewState view;
  TProgressBox box(std::make_unique<TFakeView>(view));
  SetCurrentProgressBox(&box);
  // The failed write raises one further error, which brings the count to 2. That error must not
  // report its own failure in turn, or the reports would never end.
  ReportError("disk trouble");
  // The error and the note that it was not stored, both in the box.
  EXPECT_EQ(box.Errors(), 2);
  EXPECT_EQ(view.message, " disk trouble");
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
}

TEST_F(ProgressBoxTest, OpenReportFileWithTheOfferAsksAboutAnEarlierReport) {
  struct TCase {
    int answer;
    bool opened;
    const char* contents;  // after writing "new" and closing
  };
  const std::string rule = std::string(60, '_') + "\r\n";
  const TCase cases[] = {
      {idNo, true, "old\r\n"},   // appended after a line of "="
      {idYes, true, ""},         // rewritten
      {idCancel, false, "old\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.answer);
    std::filesystem::create_directories(home.File("study/reports"));
    // Written anew in each round, because the previous answer may have changed or emptied the
    // file.
    test::WriteBytes(ReportPath("Recover"), "old\r\n");
    // Queued before the call, since the question is asked and answered inside OpenReportFile.
    boxes.answers.push_back(c.answer);
    EXPECT_EQ(OpenReportFile("Recover", true), c.opened);
    EXPECT_EQ(ReportMode(), c.opened);
    EXPECT_EQ(boxes.shown.back().kind, "MsgDialogYesNoCancel");
    EXPECT_EQ(boxes.LastText(), "Delete the previous report?\r\nFile=" + ReportPath("Recover"));
    // Cancelling leaves the old report untouched and report mode off, so there is nothing to write
    // or close.
    if (!c.opened) {
      EXPECT_EQ(Report("Recover"), c.contents);
      continue;
    }
    WriteReportLine("new");
    CloseReportFile(false);
    const std::string separator = c.answer == idNo ? std::string(60, '=') + "\r\n" : "";
    EXPECT_EQ(Report("Recover"), c.contents + separator + "new\r\n" + rule);
  }
}

TEST_F(ProgressBoxTest, OpenReportFileRefusesASecondReportAndAMissingCollection) {
  ASSERT_TRUE(OpenReportFile("One", false));
  // The refusal leaves the first report open and writes the complaint into it as an ordinary line,
  // so no file Two appears.
  EXPECT_FALSE(OpenReportFile("Two", false));
  EXPECT_EQ(ReportFilePath(), ReportPath("One"));
  CloseReportFile(false);
  EXPECT_EQ(Report("One"), "ReportToFile is true at OpenReportFile\r\n" + std::string(60, '_') + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(ReportPath("Two")));

  // Without a collection the folder shrinks to "/reports". Opening is refused with a message and
  // report mode stays off.
  SetOpenCollectionPath("");
  EXPECT_FALSE(OpenReportFile("Loose", false));
  EXPECT_FALSE(ReportMode());
  EXPECT_EQ(boxes.LastText(), "Cannot set up report file: /reports");
}

TEST_F(ProgressBoxTest, CloseReportFileOpensTheReportOnRequestAndDoesNothingOutsideReportMode) {
  TFakeDesktop desktop;
  TDesktop* previous = InstallDesktop(&desktop);
  std::filesystem::create_directories(home.File("study/reports"));
  test::WriteBytes(ReportPath("Kept"), "kept\r\n");
  // No report is open, so even the request to show one has no effect: the existing file gains no
  // rule and the desktop is not called.
  CloseReportFile(true);
  EXPECT_EQ(Report("Kept"), "kept\r\n");
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_TRUE(boxes.shown.empty());

  ASSERT_TRUE(OpenReportFile("Shown", false));
  CloseReportFile(true);
  // The previous desktop goes back before the local one leaves scope. Its record of opened paths
  // can still be read below.
  InstallDesktop(previous);
  EXPECT_FALSE(ReportMode());
  EXPECT_EQ(ReportFilePath(), "");
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0], ReportPath("Shown"));
  // Nothing was reported, so the file holds only the rule that closing adds.
  EXPECT_EQ(Report("Shown"), std::string(60, '_') + "\r\n");
}

}  // namespace
}  // namespace qv
