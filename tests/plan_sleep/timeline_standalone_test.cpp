// The sleep-log program: its name, its settings file, and what it keeps between runs.
#include "plan_sleep/timeline_standalone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plan_sleep/activity_timeline.h"
#include "foundation/program_registration.h"
#include "platform/ini_file.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(SleepLog, OnlyAProgramNamedNoctilogRunsAsTheSleepLog) {
  struct Case {
    const char* path;
    bool sleepLog;
  } cases[] = {{"/usr/bin/noctilog", true},      {"./NoctiLog-2", true},   {"/opt/noctilog/quelvaron", false},
               {"/usr/bin/quelvaron", false},    {"noctilo", false}};
  for (const Case& c : cases) EXPECT_EQ(IsSleepLogProgram(c.path), c.sleepLog) << c.path;
}

TEST(SleepLog, SettingsComeBackFromTheProgramsIniFile) {
  test::TTempHome home;
  // The desktop's registrations go into the test's folder.
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string previous = before ? before : "";
  const std::string xdg = home.File("xdg");
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  StartSleepLog("/usr/bin/noctilog");
  EXPECT_TRUE(SleepLogMode());
  EXPECT_TRUE(std::filesystem::is_directory(home.File("sleep")));
  const std::string ini = home.File("noctilog.ini");
  EXPECT_EQ(SleepLogSettings().iniPath, ini);
  // Nothing stored yet: the user's own file in the sleep folder.
  const std::string user = Timeline().SleepUserName;
  EXPECT_EQ(Timeline().SleepDataPath, home.File("sleep/" + user + ".tim"));
  EXPECT_EQ(SleepLogSettings().topDay, 0);
  // Timeline files open in it from the desktop.
  const std::string entry = test::ReadBytes(SleepLogDesktopEntryPath());
  EXPECT_NE(entry.find("Exec=\"/usr/bin/noctilog\" %f"), std::string::npos) << entry;
  EXPECT_NE(test::ReadBytes(xdg + "/mime/packages/noctilog.xml").find("<glob pattern=\"*.tim\"/>"), std::string::npos);

  SleepLogSettings().width = 700;
  SleepLogSettings().height = 500;
  SleepLogSettings().topDay = 9000;
  Timeline().SleepDataPath = home.File("sleep/other.tim");
  Timeline().SleepUserName = "Ann";
  SaveSleepLogSettings();
  EndSleepLog();
  EXPECT_FALSE(SleepLogMode());

  // Sizes beyond the screen's reach are held to 2000 x 1600.
  TIniFile(ini).WriteInteger("State", "Width", 5000);
  StartSleepLog("/usr/bin/noctilog");
  EXPECT_EQ(SleepLogSettings().width, 2000);
  EXPECT_EQ(SleepLogSettings().height, 500);
  EXPECT_EQ(SleepLogSettings().topDay, 9000);
  EXPECT_FALSE(SleepLogSettings().maximized);
  EXPECT_EQ(Timeline().SleepDataPath, home.File("sleep/other.tim"));
  EXPECT_EQ(Timeline().SleepUserName, "Ann");
  EndSleepLog();
  if (before) setenv("XDG_DATA_HOME", previous.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace qv
