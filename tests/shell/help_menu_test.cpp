// The Help menu's cores: choosing the help that opens a page, the report mail, the
// question of the day's tips file, the questionnaire and the web searches.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/help_topics.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "shell/distributor_data.h"
#include "shell/help_addresses.h"
#include "shell/mail_sending.h"
#include "shell/question_of_the_day.h"
#include "shell/questionnaire.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Each test calls one helper behind the Help menu directly and checks the text, address or file it
// yields. Message boxes and the desktop are replaced by recording objects, so nothing is really
// shown, opened or mailed, and the assertions read what was recorded. Tests that touch files work
// under a TTempHome. Settings and the installed clock are shared by the whole process, so a test
// that changes them first saves the old value and puts it back at the end.
TEST(HelpTopics, AutomaticModeChoosesByAge) {
  struct Case {
    int mode;
    // An age of -1 stands for a help that is not there. The rows place the age limit between 100
    // and 250 for the compiled help and between 100 and 400 for the HTML help, without fixing it
    // exactly.
    double chmAge, htmlAge;
    // 0 is the compiled help, 1 the HTML help and 2 the on-line page; 3 occurs only as an input,
    // the automatic mode.
    int expected;
  } cases[] = {
      {3, 100, 100, 0},  // a recent compiled help wins
      {3, -1, 100, 1},   // only the HTML help, recent
      {3, -1, 400, 2},   // only an old HTML help: on-line
      {3, 250, 400, 2},  // both too old
      {3, 250, 100, 1},
      {3, -1, -1, 2},    // none at all
      {1, -1, -1, 1},    // a chosen mode stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(HelpModeForPage(c.mode, c.chmAge, c.htmlAge), c.expected) << c.mode << " " << c.chmAge << " " << c.htmlAge;
}

struct HelpTopicTest : ::testing::Test {
  HelpTopicTest() : previousClock(InstallClock(&clock)), savedMode(Settings().helpMode) {
    std::filesystem::create_directories(ProgramBinFolder());
  }
  ~HelpTopicTest() override {
    // The destructor body runs before the members are destroyed, so the installed clock never
    // points to a dead object.
    InstallClock(previousClock);
    Settings().helpMode = savedMode;
  }
  // Makes the HTML help present for a test. Names are appended straight to HtmlHelpFolder(), which
  // therefore has to end with a separator.
  void WriteIndex() {
    std::filesystem::create_directories(HtmlHelpFolder());
    test::WriteBytes(HtmlHelpFolder() + "index.htm", "<html></html>");
  }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  // Must stay declared before previousClock: members are initialized in declaration order, so
  // Now() still reads the earlier clock and this object exists when InstallClock gets its address.
  test::TTestClock clock{Now()};
  TClock* previousClock;
  std::uint8_t savedMode;
};

TEST_F(HelpTopicTest, WithoutLocalHelpTheOnlinePageIsOfferedOnceInThirtyDays) {
  Settings().helpMode = 3;
  // Queued before the call, because the question is asked and answered inside OpenHelpTopic.
  boxes.answers.push_back(idNo);
  OpenHelpTopic("guide");
  EXPECT_EQ(boxes.Count("MsgDialogInformationLink"), 1);
  EXPECT_EQ(boxes.Texts("MsgDialogYesNo").back(), "Do you want to view the requested help page on-line?");
  EXPECT_TRUE(desktop.addresses.empty());
  // Within 30 days the automatic mode finds no local help and goes on-line at once.
  clock.now += 10;
  // Clock values count days, so this call comes 10 days after the first. The earlier refusal does
  // not block it: the page opens and the information box is not shown again.
  OpenHelpTopic("guide");
  EXPECT_EQ(boxes.Count("MsgDialogInformationLink"), 1);
  ASSERT_EQ(desktop.addresses.size(), 1u);
  EXPECT_EQ(desktop.addresses[0], HelpPageAddress("guide"));
}

TEST_F(HelpTopicTest, LocalPagesOpenAndAMissingCompiledHelpIsReportedOnce) {
  // With the index in place, the fallback from the compiled help ends at a local page instead of
  // the on-line one.
  WriteIndex();
  Settings().helpMode = 0;
  OpenHelpTopic("faq/index");
  EXPECT_EQ(boxes.Texts("MsgDialogInformation").front(), "Help file not found\r\n" + CompiledHelpPath());
  // The failed mode 0 is replaced by the automatic mode in the settings, which is why the next
  // call reports nothing.
  EXPECT_EQ(Settings().helpMode, 3);
  OpenHelpTopic("hints");
  EXPECT_EQ(boxes.Count("MsgDialogInformation"), 1);
  ASSERT_EQ(desktop.addresses.size(), 2u);
  EXPECT_EQ(desktop.addresses[0], "file://" + HtmlHelpFolder() + "faq/index.htm");
  // Only index.htm was written, so the address is built from the topic name without requiring that
  // the page itself exists.
  EXPECT_EQ(desktop.addresses[1], "file://" + HtmlHelpFolder() + "hints.htm");
}

TEST(MailSending, RecipientsAndTheMailProgram) {
  // Commas and semicolons both separate, blanks around an address are trimmed, and the empty
  // pieces left by ";;" are dropped.
  EXPECT_EQ(MailRecipients(" a@x.org , b@y.org;c@z.org ;; "),
            (std::vector<std::string>{"a@x.org", "b@y.org", "c@z.org"}));
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  const std::string saved = Settings().addressee;
  // A name that holds the address stands for an empty address.
  ASSERT_TRUE(SendMailWithFiles("me@x.org", "", "Subject", "Body", {"/tmp/a.txt"}));
  EXPECT_EQ(desktop.programs.back(), "xdg-email");
  EXPECT_EQ(desktop.programArguments, (std::vector<std::string>{"--utf8", "--subject", "Subject", "--body", "Body",
                                                                "--attach", "/tmp/a.txt", "me@x.org"}));
  EXPECT_EQ(Settings().addressee, "me@x.org");
  // A recipient that reads like an option never reaches the program; a refused mail
  // keeps the last addressee.
  desktop.code = kShellFileNotFound;
  // The text splits into two entries. The program is still started for the remaining one, and the
  // failure code it returns makes SendMail return false.
  EXPECT_FALSE(SendMail("", "--exec=x; other@x.org", "s", "b"));
  EXPECT_EQ(desktop.programArguments.back(), "other@x.org");
  EXPECT_EQ(Settings().addressee, "me@x.org");
  Settings().addressee = saved;
}

TEST(MailSending, ReportMailWithAndWithoutAMessage) {
  std::string subject, body;
  // The details are appended as they are, so the caller supplies the line break that parts them
  // from the quoted message.
  BuildBugReport("Disk full", "\r\nDETAILS", subject, body);
  EXPECT_EQ(subject, "Quelvaron error: Disk full");
  EXPECT_EQ(body, "Quelvaron displayed this error while I was trying to ... [please explain]\r\n\r\n\"Disk full\"\r\nDETAILS");
  BuildBugReport("", "DETAILS", subject, body);
  EXPECT_EQ(subject, "Quelvaron Report");
  EXPECT_EQ(body, "\r\n\r\n\r\nDETAILS");
}

TEST(QuestionOfTheDay, TakingMovingAndDeletingQuestions) {
  // Prefixes count in either case, and lines without one are skipped.
  TTipsList tips({"intro", "Q: First?", "noise", "a: One", "q: Second?", "Q: Third?", "A: Three"});
  TTip tip = tips.Take(false);
  EXPECT_EQ(tip.question, "First?");
  EXPECT_EQ(tip.answer, "One");
  EXPECT_EQ(tips.Lines().size(), 7u) << "taking without removing changes nothing";
  // Next question: the lines before it go, it moves to the end.
  tips.Append(tips.Take(true));
  EXPECT_EQ(tips.Lines().front(), "q: Second?");
  // A question whose answer line comes after another question takes that answer.
  tip = tips.Take(true);
  EXPECT_EQ(tip.question, "Second?");
  // This take also removes "Q: Third?", which lay between the question and the answer, so the next
  // one found is "First?".
  EXPECT_EQ(tip.answer, "Three");
  tip = tips.Take(true);
  EXPECT_EQ(tip.question, "First?");
  EXPECT_EQ(tip.answer, "One");
  // The blank line added by Append holds no question, and it does not stay behind in the list.
  EXPECT_TRUE(tips.Take(true).Empty());
  EXPECT_TRUE(tips.Lines().empty());

  // A question without an answer is appended with an empty answer line.
  TTipsList lone({"Q: Alone"});
  lone.Append(lone.Take(true));
  EXPECT_EQ(lone.Lines(), (std::vector<std::string>{"q: Alone", "a: ", " "}));
}

TEST(QuestionOfTheDay, TipsFileIsWrittenBackOrDeletedWhenEmpty) {
  test::TTempHome home;
  const std::string path = home.File("tips.txt");
  test::WriteBytes(path, "Q: A?\r\nA: B\r\n");
  TTipsList tips = TTipsList::ReadFile(path);
  EXPECT_EQ(tips.Take(false).answer, "B");
  tips.Append({"C?", "D"});
  ASSERT_TRUE(tips.WriteFile(path));
  // Lines that were read keep their capital prefixes, while appended ones get small letters; each
  // line, even the blank one, ends with CR LF.
  EXPECT_EQ(test::ReadBytes(path), "Q: A?\r\nA: B\r\nq: C?\r\na: D\r\n \r\n");
  tips.Clear();
  ASSERT_TRUE(tips.WriteFile(path));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The tips of the first start: written where no tips file is, never over the user's own;
// every one is a question with its answer, the first how to add an item.
TEST(QuestionOfTheDay, FirstStartTipsAreWrittenOnceAndReadAsQuestionsWithAnswers) {
  test::TTempHome home;
  const std::string path = home.File("tips.txt");
  ASSERT_TRUE(CreateFirstStartTips(path));
  EXPECT_EQ(test::ReadBytes(path), FirstStartTipsText());
  TTipsList tips = TTipsList::ReadFile(path);
  EXPECT_EQ(tips.Take(false).question, "How do I add my first item to the collection?");
  int count = 0;
  // Each take removes what it returns, so the list shrinks until an empty tip ends the loop. The
  // earlier Take(false) left the first tip in place to be counted here.
  for (TTip tip = tips.Take(true); !tip.Empty(); tip = tips.Take(true), ++count) {
    EXPECT_FALSE(tip.question.empty());
    EXPECT_FALSE(tip.answer.empty()) << tip.question;
  }
  EXPECT_GE(count, 5);
  test::WriteBytes(path, "Q: Mine?\r\nA: Yes\r\n");
  // An existing file counts as success, so only the bytes below show that it was left alone.
  ASSERT_TRUE(CreateFirstStartTips(path));
  EXPECT_EQ(test::ReadBytes(path), "Q: Mine?\r\nA: Yes\r\n");
}

TEST(Questionnaire, MultiLineAnswersSurviveAndUseQuestionsNeedAnEdition) {
  test::TTempHome home;
  TIniFile file(home.File("questionnaire.ini"));
  TQuestionnaireAnswers a;
  a.country = "Norway";
  a.like = "Speed\r\nThe statistics";
  a.use = "3";
  a.method = "Useful idea";
  ASSERT_TRUE(WriteQuestionnaire(file, a));
  // An INI value has to fit on one line, so the line break is stored as the single byte A9 and
  // turned back on reading. In this literal the escape ends at "T" only because that is no hex
  // digit; a letter from A to F would be taken into it.
  EXPECT_EQ(file.ReadString("Q", "Like", ""), "Speed\xA9The statistics");
  EXPECT_TRUE(file.ValueExists("Q", "Version"));
  EXPECT_FALSE(file.ValueExists("Q", "Age"));
  const TQuestionnaireAnswers read = ReadQuestionnaire(file);
  EXPECT_EQ(read.like, "Speed\r\nThe statistics");
  EXPECT_EQ(read.method, "Useful idea");

  std::string text = QuestionnaireMailText(read);
  EXPECT_NE(text.find("________COUNTRY:\r\nNorway\r\n"), std::string::npos);
  EXPECT_NE(text.find("________LIKE:\r\nSpeed\r\nThe statistics\r\n"), std::string::npos);
  EXPECT_EQ(text.find("________USE:"), std::string::npos) << "no edition checked";
  // The method answer was read back, yet it is left out: like the use answer, it depends on
  // versions being filled in.
  EXPECT_EQ(text.find("________METHOD GRADE:"), std::string::npos);
  a.versions = " QV2004";
  text = QuestionnaireMailText(a);
  EXPECT_NE(text.find("________VERSION:\r\n QV2004\r\n________USE:\r\n3\r\n"), std::string::npos);
  EXPECT_NE(text.find("________METHOD GRADE:\r\nUseful idea"), std::string::npos);
}

TEST(HelpAddresses, SiteSearchesEncodeTheTextButNotTheSite) {
  const std::string address = WebSearchAddress(TWebSearch::Help, "a/b: c");
  // The colon after "site" is encoded but the slash before "help" is not, while both are encoded
  // within the quoted text.
  EXPECT_NE(address.find("q=+site%3A" + MakerSite() + "/help %22a%2Fb%3A%20c%22"), std::string::npos) << address;
  // Searching for an empty text gives the fixed part of the address, so cutting off that length
  // leaves just the encoded text. An unencoded "&" would start a new parameter.
  EXPECT_EQ(WebSearchAddress(TWebSearch::Web, "a b&c").substr(WebSearchAddress(TWebSearch::Web, "").size()),
            "a%20b%26c");
  EXPECT_NE(WebSearchAddress(TWebSearch::Groups, "x").find("hl=en&lr=&ie=UTF-8&edition=us&q=quelvaron+x"),
            std::string::npos);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(DistributorTest, ContactTextLeavesOutWhatIsMissingButAlwaysHasTheMailLine) {
  TDistributorData full;
  full.name = "Learning Ltd";
  // Empty entries leave no blank lines: these four print as two.
  full.address = {"1 Main St", "", "Springfield", ""};
  full.tel = "555 0100";
  full.web = "learning.example";
  full.email = "sales@learning.example";
  const struct {
    // A pointer lets a row refer to the program's own data as well as to the local one.
    const TDistributorData* data;
    const char* text;
  } cases[] = {
      {&DistributorData(), "E-mail: \n"},  // this copy has no distributor
      {&full, "Learning Ltd\n1 Main St\nSpringfield\nTel: 555 0100\nWeb: learning.example\nE-mail: sales@learning.example\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(DistributorContactText(*c.data), c.text);
}

}  // namespace
}  // namespace qv
