// The single-instance rule on Qt: a later start hands its command line (bytes as given)
// to the running program and ends; a running program that does not answer is reported
// by the later start; a lock or a socket left by a program that died is no obstacle; the
// tray's marker comes and goes.
#include "platform/forms/single_instance_qt.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  test::TTempHome home;
};

// A later start, in its own thread, while this thread runs the first program's loop.
TStartDecision StartLater(const std::vector<std::string>& arguments) {
  std::atomic<bool> done = false;
  TStartDecision decision = TStartDecision::Run;
  std::thread later([&] {
    TQtSingleInstance instance;
    decision = CheckSingleInstance(instance, arguments);
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  later.join();
  return decision;
}

TEST_F(SingleInstanceTest, ALaterStartHandsItsCommandLineToTheRunningProgramAndEnds) {
  TQtSingleInstance first;
  std::vector<std::vector<std::string>> taken;
  first.SetCommandLineHandler([&](const std::vector<std::string>& line) { taken.push_back(line); });
  ASSERT_EQ(CheckSingleInstance(first, {}), TStartDecision::Run);
  EXPECT_TRUE(std::filesystem::exists(home.File("bin/quelvaron.lock")));

  // No argument, then a path with spaces, non-ASCII letters, a percent sign and a
  // line break, and a second argument.
  const std::string path = "/tmp/Sprachen übung/łódź 100%\n.Kno";
  EXPECT_EQ(StartLater({}), TStartDecision::HandedOver);
  EXPECT_EQ(StartLater({path, "x y"}), TStartDecision::HandedOver);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_TRUE(taken[0].empty());
  EXPECT_EQ(taken[1], (std::vector<std::string>{path, "x y"}));

  // Once the first program has ended, the next start runs.
  first.ReleaseProgramLock();
  TQtSingleInstance next;
  EXPECT_EQ(CheckSingleInstance(next, {}), TStartDecision::Run);
}

TEST_F(SingleInstanceTest, ARunningProgramThatDoesNotAnswerIsReportedByTheLaterStart) {
  TQtSingleInstance first;
  ASSERT_EQ(CheckSingleInstance(first, {}), TStartDecision::Run);
  // This thread runs no loop while the later start waits: nobody answers.
  TQtSingleInstance later;
  EXPECT_EQ(CheckSingleInstance(later, {"/tmp/a.Kno"}, 300), TStartDecision::NoAnswer);
  // A program that holds the lock but cannot be reached at all is no different.
  first.ReleaseProgramLock();
  QLockFile held(QString::fromStdString(home.File("bin/quelvaron.lock")));
  ASSERT_TRUE(held.tryLock(0));
  TQtSingleInstance third;
  EXPECT_EQ(CheckSingleInstance(third, {}, 300), TStartDecision::NoAnswer);
}

// A lock file that cannot be written (here: no file of this process may grow, as on a full
// disk) is said as such, not as a program that runs and does not answer.
TEST_F(SingleInstanceTest, ALockThatCannotBeWrittenIsNotTakenForARunningProgram) {
  TStartDecision decision = TStartDecision::Run;
  std::string why;
  {
    const test::TFileSizeLimit none(0);
    TQtSingleInstance instance;
    decision = CheckSingleInstance(instance, {}, 300);
    why = instance.LockFailure();
  }
  EXPECT_EQ(decision, TStartDecision::CannotLock);
  EXPECT_NE(why.find("quelvaron.lock cannot be written"), std::string::npos) << why;
}

TEST_F(SingleInstanceTest, LocksAndSocketOfAProgramThatDiedAreNoObstacle) {
  std::filesystem::create_directories(home.File("bin"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The lock files and the socket file stay behind.
    TQtSingleInstance died;
    CheckSingleInstance(died, {});
    died.SetHiddenMarker();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(std::filesystem::exists(home.File("bin/quelvaron.lock")));
  ASSERT_TRUE(std::filesystem::exists(home.File("bin/hidden.lock")));

  TQtSingleInstance instance;
  EXPECT_FALSE(instance.HiddenInstanceRuns());
  EXPECT_EQ(CheckSingleInstance(instance, {}), TStartDecision::Run);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(instance.ServerName())));
  std::vector<std::string> taken = {"none"};
  instance.SetCommandLineHandler([&](const std::vector<std::string>& line) { taken = line; });
  EXPECT_EQ(StartLater({}), TStartDecision::HandedOver) << "the new program does not listen";
  EXPECT_TRUE(taken.empty());
  // And the tray's marker can be taken over, and goes when the program leaves the tray.
  EXPECT_TRUE(instance.SetHiddenMarker());
  EXPECT_TRUE(instance.HiddenMarkerSet());
  TQtSingleInstance other;
  EXPECT_TRUE(other.HiddenInstanceRuns());
  instance.ClearHiddenMarker();
  EXPECT_FALSE(other.HiddenInstanceRuns());
}

}  // namespace
}  // namespace qv
