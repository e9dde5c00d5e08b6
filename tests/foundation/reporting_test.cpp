// Routing of reports between the progress box, the report file and the message box;
// the questions, the termination record and the number inputs.
#include "foundation/reporting.h"

#include <gtest/gtest.h>

#include "foundation/current_path.h"
#include "foundation/report_file.h"
#include "foundation/shell_hooks.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Keeps the messages in order of arrival; the flag is true for an error and false for a warning.
struct TFakeProgress : TProgressReceiver {
  std::vector<std::pair<std::string, bool>> messages;
  void ReportMessage(const std::string& text, bool isError) override { messages.emplace_back(text, isError); }
};

struct TQuitCalled {};
// QuitWithoutSaving may not return, so throwing is how a test sees the call and gets control back
// without ending the process.
struct TThrowingQuit : TShellHooks {
  [[noreturn]] void QuitWithoutSaving() override { throw TQuitCalled{}; }
};

class ReportingTest : public ::testing::Test {
 protected:
  // The collection path decides where the reports go (study/reports beside study.Kno) and which
  // collection a termination record names.
  void SetUp() override {
    SetOpenCollectionPath(home.File("study.Kno"));
    std::filesystem::create_directories(home.Path() / "bin");  // made at every start
  }
  // Undoes process-wide state that a test may have left, even after a failed ASSERT. The progress
  // box is a local of its test and is already destroyed here, so the pointer to it must not stay.
  void TearDown() override {
    CloseReportFile(false);
    SetCurrentProgressBox(nullptr);
    SetDebuggingOption(false);
    SetOpenCollectionPath("");
  }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

TEST_F(ReportingTest, ProgressBoxTakesErrorsAndWarningsButNotFatalErrors) {
  TFakeProgress box;
  SetCurrentProgressBox(&box);
  ReportError("disk full");
  ReportWarning("half done");
  // Stops the test on a wrong count, because the next lines index into the messages.
  ASSERT_EQ(box.messages.size(), 2u);
  EXPECT_EQ(box.messages[0], std::make_pair(std::string("disk full"), true));
  EXPECT_EQ(box.messages[1], std::make_pair(std::string("half done"), false));
  EXPECT_TRUE(boxes.shown.empty());

  // The answer has to be queued before the call. With Continue, FatalError returns and the checks
  // below can run.
  boxes.answers.push_back(idYes);  // Continue
  FatalError("broken tree");
  ASSERT_EQ(boxes.Count("MsgDialogFatalError"), 1);
  // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
  // rest of the text free.
  EXPECT_EQ(boxes.LastText().rfind("Fatal error!\r\n\r\nbroken tree\r\n\r\nChoose Abort to halt Quelvaron", 0), 0u);
  EXPECT_NE(boxes.LastText().find("2. Run File : Repair collection (Ctrl+F12)!!!"), std::string::npos);
}

TEST_F(ReportingTest, ReportModeWritesPlainLinesAndFatalErrorNeverQuits) {
  // Any attempt to quit would throw, which EXPECT_NO_THROW below would catch. No answer is queued
  // either, as an open report file keeps the message box away.
  TThrowingQuit hooks;
  TShellHooks* previous = InstallShellHooks(&hooks);
  ASSERT_TRUE(OpenReportFile("Check", false));
  ReportError("Wrong element count");
  ReportWarning("Checked 10 elements");
  EXPECT_NO_THROW(FatalError("Cannot read node"));
  // Without this option ReportBug stays silent, and the bug line would be absent from the file.
  SetDebuggingOption(true);
  ReportBug("odd value");
  CloseReportFile(false);
  // Puts the old hooks back before the local ones go out of scope.
  InstallShellHooks(previous);

  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(test::ReadBytes(home.File("study/reports/Check.txt")),
            "Wrong element count\r\nChecked 10 elements\r\nCannot read node\r\nBug: odd value\r\n" +
                std::string(60, '_') + "\r\n");
}

TEST_F(ReportingTest, MessageBoxesWhenNothingElseListens) {
  ReportError("Cannot open file");
  ReportWarning("Done");
  ReportException("Error creating queue:\r\nx.sub", std::string("no such file"));
  ReportBug("invisible without debugging");
  ReportWrongCount("element", 5, 4);
  ReportShellError(2, "a.txt");
  ReportShellError(99, "b.txt");
  // Seven reports give six boxes, because ReportBug shows nothing while debugging is off.
  ASSERT_EQ(boxes.shown.size(), 6u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogError");
  EXPECT_EQ(boxes.shown[1].kind, "MsgDialogInformation");
  EXPECT_EQ(boxes.shown[2].text, "Error creating queue:\r\nx.sub\r\nno such file");
  EXPECT_EQ(boxes.shown[3].text, "Wrong element count\r\nExpected=5\r\nFound=4");
  EXPECT_EQ(boxes.shown[4].text, "File not found: a.txt");
  EXPECT_EQ(boxes.shown[5].text, "Shell Execute Error #99\r\nFile: b.txt");

  SetDebuggingOption(true);
  ReportBug("queue out of order");
  EXPECT_EQ(boxes.LastText(), "Bug in Quelvaron! Please report to " + BugReportAddress() +
                                  "!\r\n   Problem: queue out of order");
  ReportDataLossRisk("Schedule mismatch");
  EXPECT_EQ(boxes.shown.back().kind, "MsgDialogErrorLink");
  EXPECT_EQ(boxes.shown.back().link, RecoveryHelpAddress());
}

TEST_F(ReportingTest, QuestionsAnswerAsScriptedAndCancelWhenClosed) {
  // No answer is queued yet, so the box counts as closed.
  EXPECT_EQ(AskYesNo("Delete?"), idCancel);  // closed without a button
  boxes.answers = {idYes, idNo, idCancel, idAll};
  EXPECT_EQ(AskYesNo("a"), idYes);
  EXPECT_EQ(AskYesNoCancel("b"), idNo);
  EXPECT_EQ(AskYesNoCancelDefaultNo("c"), idCancel);
  EXPECT_EQ(AskYesNoCancelAll("d"), idAll);

  EXPECT_EQ(ChooseTemplateElimination(), 0);  // cancelled: nothing
  // The choices have a queue of their own, separate from the button answers above.
  boxes.choices = {'I', 'D'};
  EXPECT_EQ(ChooseTemplateElimination(), 'I');
  EXPECT_EQ(ChooseTemplateElimination(), 'D');
}

TEST_F(ReportingTest, FatalAbortRecordsTerminationAndNextStartReadsItOnce) {
  std::string collection, msg;
  // With no record the result is false, yet the collection name is still overwritten with a
  // placeholder.
  EXPECT_FALSE(ReadTermination(collection, msg));
  EXPECT_EQ(collection, "Not identified");

  TThrowingQuit hooks;
  TShellHooks* previous = InstallShellHooks(&hooks);
  boxes.answers.push_back(idNo);  // Abort
  // The exception leaves FatalError at the moment of quitting. The record read below must
  // therefore be written before the quit hook is called.
  EXPECT_THROW(FatalError("Cannot write header\r\nDisk full"), TQuitCalled);
  InstallShellHooks(previous);

  EXPECT_TRUE(ReadTermination(collection, msg));
  // The line break in the message becomes a bar, so the recorded message stays on one line.
  EXPECT_EQ(msg, "Cannot write header | Disk full");
  EXPECT_EQ(collection, home.File("study.Kno"));
  EXPECT_FALSE(ReadTermination(collection, msg));  // cleared after reading
  EXPECT_EQ(collection, "Not identified");
}

TEST_F(ReportingTest, GetValueRepeatsUntilInRangeAndAcceptsComma) {
  double value = 3;
  // 12 is above the maximum of 10 and abc is no number, so both are asked again; 2,5 is read as
  // 2.5. That makes three input boxes.
  boxes.inputs = {"12", "abc", "2,5"};
  EXPECT_TRUE(GetValue("Interval", value, 1, 1, 10));
  EXPECT_DOUBLE_EQ(value, 2.5);
  EXPECT_EQ(boxes.Count("InputQuery"), 3);
  EXPECT_EQ(boxes.shown[0].text, "Interval\r\n(from 1.0 to 10.0)");

  int whole = 4;
  boxes.inputs = {"2.5"};
  EXPECT_TRUE(GetIntValue("Days", whole, 0, 9));
  EXPECT_EQ(whole, 2);  // a half goes to the even neighbour
  // The escape character plays the part of a cancelled box: the result is false and the value
  // keeps its 2.
  boxes.inputs = {"\x1b"};
  EXPECT_FALSE(GetIntValue("Days", whole, 0, 9));
  EXPECT_EQ(whole, 2);

  // A minimum of 5 above a maximum of 1 is refused with a message.
  EXPECT_FALSE(GetValue("x", value, 0, 5, 1));
  EXPECT_EQ(boxes.LastText(), "min>max in GetValue");
}

TEST_F(ReportingTest, ParseRangeCases) {
  struct Case {
    const char* text;
    double min, max;
    double low, high;
    bool ok;
    int warnings;
  };
  // Reversed ends are swapped: 7-3 gives 3 to 7. A leading minus is a sign, so -2-5 runs from -2
  // to 5. An unreadable low end falls back to the minimum and 15 is cut to the maximum 10, each
  // with one warning and a false result. The comma in 2,5-3 is not taken as a decimal point,
  // unlike in GetValue.
  const Case cases[] = {
      {"7-3", 0, 10, 3, 7, true, 0},     {"x-5", 0, 10, 0, 5, false, 1},   {"-2-5", -5, 10, -2, 5, true, 0},
      {" 2-4, ", 0, 10, 2, 4, true, 0},  {"3-15", 0, 10, 3, 10, false, 1}, {"1.5-2.25", 0, 10, 1.5, 2.25, true, 0},
      {"2,5-3", 0, 10, 0, 3, false, 1},
  };
  for (const auto& c : cases) {
    boxes.shown.clear();
    // -99 lies outside every range in the table, so an output left unset would fail the checks.
    double low = -99, high = -99;
    EXPECT_EQ(ParseRange(c.text, low, high, c.min, c.max), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(low, c.low) << c.text;
    EXPECT_DOUBLE_EQ(high, c.high) << c.text;
    EXPECT_EQ(static_cast<int>(boxes.shown.size()), c.warnings) << c.text;
  }
}

TEST_F(ReportingTest, InputRangeProposesCurrentRangeAndRetriesBadInput) {
  double low = 1, high = 2.5;
  // The first text has no readable low end and is asked again; the second gives the range.
  boxes.inputs = {"x-4", "2-4"};
  EXPECT_TRUE(InputRange(low, high, 1, 0, 10));
  EXPECT_DOUBLE_EQ(low, 2);
  EXPECT_DOUBLE_EQ(high, 4);
  EXPECT_EQ(boxes.shown[0].link, "Range [0..10]");  // the caption
}

TEST_F(ReportingTest, GuessEmailAddressOnlyFillsAnEmptySender) {
  std::string sender;
  GuessEmailAddress(sender, "John Smith");
  EXPECT_EQ(sender, "John Smith");
  std::string other;
  // Both senders start empty. A text without an at sign was copied above, while this address
  // leaves the sender empty.
  GuessEmailAddress(other, "john@example.com");
  EXPECT_EQ(other, "");
}

}  // namespace
}  // namespace qv
