// The single-instance rule on Qt: a visible program does not stop a second start; a
// hidden one takes the unhide request and the new start ends; leaving the tray removes
// the marker; a marker left by a program that died is no obstacle.
#include "platform/forms/single_instance_qt.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QLockFile>
#include <QTest>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace qv {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  test::TTempHome home;
};

TEST_F(SingleInstanceTest, VisibleProgramDoesNotStopASecondStart) {
  TQtSingleInstance first, second;
  ASSERT_TRUE(CheckSingleInstance(first));
  EXPECT_TRUE(std::filesystem::exists(home.File("bin/quelvaron.lock")));
  EXPECT_FALSE(second.HiddenInstanceRuns());
  EXPECT_TRUE(CheckSingleInstance(second));
}

TEST_F(SingleInstanceTest, HiddenProgramIsAskedBackAndTheNewStartEnds) {
  TQtSingleInstance hidden, later;
  int unhidden = 0;
  hidden.SetUnhideHandler([&] {
    ++unhidden;
    hidden.ClearHiddenMarker();  // the program leaves the tray
  });
  ASSERT_TRUE(CheckSingleInstance(hidden));
  ASSERT_TRUE(hidden.SetHiddenMarker());
  EXPECT_TRUE(hidden.HiddenMarkerSet());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(hidden.ServerName())));

  EXPECT_TRUE(later.HiddenInstanceRuns());
  EXPECT_FALSE(CheckSingleInstance(later));
  ASSERT_TRUE(QTest::qWaitFor([&] { return unhidden == 1; }, 5000));

  // Back from the tray: the marker and its socket are gone, and a later start starts.
  EXPECT_FALSE(hidden.HiddenMarkerSet());
  QTest::qWait(10);  // the request's connection goes once its handler returned
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(hidden.ServerName())));
  TQtSingleInstance third;
  EXPECT_FALSE(third.HiddenInstanceRuns());
  EXPECT_TRUE(CheckSingleInstance(third));
  EXPECT_EQ(unhidden, 1);

  // Hiding again works as the first time.
  ASSERT_TRUE(hidden.SetHiddenMarker());
  EXPECT_TRUE(third.HiddenInstanceRuns());
  hidden.ClearHiddenMarker();
}

TEST_F(SingleInstanceTest, MarkerOfAProgramThatDiedIsNoObstacle) {
  const std::string marker = home.File("bin/hidden.lock");
  std::filesystem::create_directories(home.File("bin"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QLockFile lock(QString::fromStdString(marker));
    lock.tryLock(0);
    ::_exit(0);  // the lock file stays behind
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(std::filesystem::exists(marker));

  TQtSingleInstance instance;
  EXPECT_FALSE(instance.HiddenInstanceRuns());
  EXPECT_TRUE(CheckSingleInstance(instance));
  EXPECT_TRUE(instance.SetHiddenMarker());  // and the marker can be taken over
  instance.ClearHiddenMarker();
}

TEST_F(SingleInstanceTest, UnreachableHiddenProgramDoesNotKeepTheProgramFromStarting) {
  // A marker held without a socket to reach its owner.
  QLockFile held(QString::fromStdString(home.File("bin/hidden.lock")));
  std::filesystem::create_directories(home.File("bin"));
  ASSERT_TRUE(held.tryLock(0));
  TQtSingleInstance instance;
  EXPECT_TRUE(instance.HiddenInstanceRuns());
  EXPECT_FALSE(instance.RequestUnhide());
  EXPECT_TRUE(CheckSingleInstance(instance));
}

}  // namespace
}  // namespace qv
