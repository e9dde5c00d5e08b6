// The single-instance rule on Qt: beside a visible program a later start runs; a program
// hidden in the tray is called back by a later start, which ends; a marker or a socket
// left by a program that died is no obstacle; the marker comes and goes with the tray.
#include "platform/forms/single_instance_qt.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace qv {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  test::TTempHome home;
};

// A later start, in its own thread, while this thread runs the first program's loop.
TStartDecision StartLater(int timeoutMs = kWakeTimeoutMs) {
  std::atomic<bool> done = false;
  TStartDecision decision = TStartDecision::Run;
  std::thread later([&] {
    TQtSingleInstance instance;
    decision = CheckSingleInstance(instance, timeoutMs);
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  later.join();
  return decision;
}

TEST_F(SingleInstanceTest, ALaterStartRunsBesideAVisibleProgramAndCallsAHiddenOneBack) {
  TQtSingleInstance first;
  int calls = 0;
  first.SetWakeHandler([&] { ++calls; });
  ASSERT_EQ(CheckSingleInstance(first), TStartDecision::Run);
  // Visible: the later start runs as any start does.
  EXPECT_EQ(StartLater(), TStartDecision::Run);
  EXPECT_EQ(calls, 0);

  // Hidden in the tray: the later start calls it back and ends.
  ASSERT_TRUE(first.SetHiddenMarker());
  EXPECT_EQ(StartLater(), TStartDecision::HandedOver);
  EXPECT_EQ(calls, 1);

  // Back from the tray: the marker is gone, and so is the listening.
  first.ClearHiddenMarker();
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(first.ServerName())));
  EXPECT_EQ(StartLater(), TStartDecision::Run);
  EXPECT_EQ(calls, 1);
}

TEST_F(SingleInstanceTest, AHiddenProgramThatDoesNotAnswerStillEndsTheLaterStart) {
  TQtSingleInstance first;
  ASSERT_TRUE(first.SetHiddenMarker());
  // This thread runs no loop while the later start calls: nobody answers, and the later
  // start ends all the same.
  TQtSingleInstance later;
  EXPECT_EQ(CheckSingleInstance(later, 300), TStartDecision::HandedOver);
}

TEST_F(SingleInstanceTest, AMarkerAndSocketOfAProgramThatDiedAreNoObstacle) {
  std::filesystem::create_directories(home.File("bin"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The marker and the socket file stay behind.
    TQtSingleInstance died;
    died.SetHiddenMarker();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(std::filesystem::exists(home.File("bin/hidden.lock")));

  TQtSingleInstance instance;
  EXPECT_FALSE(instance.HiddenInstanceRuns());
  EXPECT_EQ(CheckSingleInstance(instance), TStartDecision::Run);
  // And the tray's marker can be taken over, and goes when the program leaves the tray.
  int calls = 0;
  instance.SetWakeHandler([&] { ++calls; });
  EXPECT_TRUE(instance.SetHiddenMarker());
  EXPECT_TRUE(instance.HiddenMarkerSet());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(instance.ServerName())));
  TQtSingleInstance other;
  EXPECT_TRUE(other.HiddenInstanceRuns());
  EXPECT_EQ(StartLater(), TStartDecision::HandedOver);
  EXPECT_EQ(calls, 1) << "the new marker's holder does not listen";
  instance.ClearHiddenMarker();
  EXPECT_FALSE(other.HiddenInstanceRuns());
}

}  // namespace
}  // namespace qv
