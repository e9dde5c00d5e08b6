/*
 * Checks what the program tells about its machine and how it hands work to the desktop: language
 * and browser names, the system report, addresses, exported files, mail and wallpaper. Recording
 * objects install themselves as the desktop or the display, note what they are asked and restore
 * the former one when destroyed. For mail, wallpaper and file types, shell scripts in a temporary
 * folder act as the desktop's tools. Such a script has to be executable and its folder in PATH
 * before the call under test, and PATH is restored afterwards.
 */
#include "foundation/system_info.h"
#include "foundation/wallpaper.h"

#include <chrono>
#include <thread>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "foundation/desktop.h"
#include "foundation/message_boxes.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class SystemInfoTest : public ::testing::Test {
 protected:
  // BrowserData is shared by the whole process, so values set by one test must not reach the next.
  void TearDown() override { BrowserData() = TBrowserData{}; }
  test::TRecordingBoxes boxes;
};

TEST_F(SystemInfoTest, LanguageNames) {
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"en-au", "English (en-au)"}, {"en-us", "English (US)"}, {"en-gb", "English (UK)"},
      {"de", "de"},                 {"ar-sa", "Arabic (ar-sa)"}, {"pl", "Polish"},
      {"cs", "Czech"},              {"sr", "Serbian (Latin)"}, {"EN-US", "EN-US"},
  };
  // Codes match exactly, so EN-US is unknown and comes back as it is, like de; some known names
  // carry the code in brackets.
  for (const auto& c : cases) EXPECT_EQ(LanguageName(c.code), c.name) << c.code;
}

TEST_F(SystemInfoTest, BrowserVersionComesFromTheMsieNumber) {
  const struct {
    const char* appVersion;
    const char* text;
    double number;
  } cases[] = {
      {"4.0 (compatible; MSIE 6.0; Windows NT 5.1)", "6.0", 6},
      {"4.0 (compatible; msie 5.5; Windows 98)", "5.5", 5.5},
      {"5.0 (X11; Linux x86_64) AppleWebKit/537.36", "0.0", 0},
      {"0", "0.0", 0},
  };
  // Both functions read the number after MSIE, found without regard to case; a text without it
  // counts as version 0.
  for (const auto& c : cases) {
    BrowserData().appVersion = c.appVersion;
    EXPECT_EQ(IEVersionText(), c.text) << c.appVersion;
    EXPECT_EQ(BrowserVersion(), c.number) << c.appVersion;
  }
}

TEST_F(SystemInfoTest, SystemReportLinesAndLanguagesOnlyForNewerBrowsers) {
  test::TTempHome home;
  BrowserData().appMinorVersion = ";SP2;";
  BrowserData().userAgent = "Agent/1.0";
  BrowserData().userLanguage = "en-us";
  BrowserData().systemLanguage = "pl";
  BrowserData().browserLanguage = "de";

  // Version 3.0 is too old for the language lines, though all three languages are set above;
  // version 6.0 further down brings them.
  BrowserData().appVersion = "4.0 (compatible; MSIE 3.0; Windows 95)";
  std::string report = SystemReport();
  // Nothing that means nothing here: no other system's browser or code pages.
  for (const char* absent : {"Internet Explorer", "Code Page", "language"})
    EXPECT_EQ(report.find(absent), std::string::npos) << absent << " in " << report;
  EXPECT_NE(report.find("\r\nWeb engine: Agent/1.0\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\nUser: " + GetUserNameText() + "\r\nComputer: " + GetComputerNameText() + "\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("\r\nMemory Used: "), std::string::npos);
  EXPECT_NE(report.find("\r\nText encoding: UTF-8 (stored texts and paths), "), std::string::npos);
  EXPECT_FALSE(FileSystemTypeOf(home.Path().string()).empty());
  EXPECT_NE(report.find("\r\nFile system: " + FileSystemTypeOf(home.Path().string()) + "\r\n"), std::string::npos);
  EXPECT_TRUE(report.ends_with("Network installed") || report.ends_with("Network not installed"));
  // The disk that holds the program, between the host's name and its address.
  std::string host, address;
  GetHostAndIP(host, address);
  EXPECT_NE(report.find("\r\nHost: " + host + "\r\nHost HD: " + VolumeSerialText(home.Path().string()) +
                        "\r\nIP Address: "),
            std::string::npos)
      << report;

  BrowserData().appVersion = "4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
  report = SystemReport();
  // One search string over adjoining lines checks their order as well as their text.
  EXPECT_NE(report.find("\r\nWeb engine: Agent/1.0\r\nUser language: English (US)\r\nSystem language: Polish\r\n"
                        "Browser language: de\r\nUser: "),
            std::string::npos);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SystemInfoTest, NamesMemoryAndVolume) {
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(GetUserNameText(), entry->pw_name);
  EXPECT_FALSE(GetComputerNameText().empty());

  std::uint64_t freeBytes = 0, allocated = 0;
  GetHeapUsage(freeBytes, allocated);
  EXPECT_GT(freeBytes, 0u);
  EXPECT_GT(allocated, 0u);
  EXPECT_GT(AllocatedMemory(), 0u);

  EXPECT_TRUE(std::regex_match(VolumeSerialText("/"), std::regex("[0-9A-F]{4}-[0-9A-F]{4}")));
  EXPECT_TRUE(boxes.shown.empty());
  // A folder that does not exist gives "-" and a message box, not an empty text.
  EXPECT_EQ(VolumeSerialText("/no/such/folder/here"), "-");
  EXPECT_EQ(boxes.LastText().rfind("HD ID Error", 0), 0u);

  std::string host, address;
  GetHostAndIP(host, address);
  // Host name and address come as a pair: both are filled or both stay empty, so the test also
  // holds without a network.
  EXPECT_EQ(host.empty(), address.empty());
}

// Records what the desktop is asked to open.
class TRecordingDesktop final : public TDesktop {
 public:
  // Keeps the former desktop for the destructor to put back, so nested objects have to be
  // destroyed in reverse order of their creation.
  TRecordingDesktop() { previous_ = InstallDesktop(this); }
  ~TRecordingDesktop() override { InstallDesktop(previous_); }
  int OpenAddress(const std::string& url) override {
    opened.push_back(url);
    return result;
  }
  std::vector<std::string> opened;
  int result = kShellSuccess;

 private:
  TDesktop* previous_;
};

TEST_F(SystemInfoTest, ShellOpenSendsAddressesToTheDesktopAndReportsFailures) {
  TRecordingDesktop desktop;
  ShellOpen("https://example.org/page");
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0], "https://example.org/page");
  EXPECT_TRUE(boxes.shown.empty());

  // The address is still handed over, and the failing answer is what brings up the one message
  // box.
  desktop.result = kShellNoAssociation;
  ShellOpen("mailto:someone@example.org");
  EXPECT_EQ(desktop.opened.size(), 2u);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

// Services that record what the core asks of the display.
class TRecordingServices final : public TSystemServices {
 public:
  TRecordingServices() { previous_ = InstallSystemServices(this); }
  ~TRecordingServices() override { InstallSystemServices(previous_); }
  void WaitMilliseconds(std::int64_t ms) override { waits.push_back(ms); }
  void SetHourglassCursor() override { ++hourglass; }
  std::vector<std::int64_t> waits;
  int hourglass = 0;

 private:
  TSystemServices* previous_;
};

TEST_F(SystemInfoTest, ServicesGoThroughTheInstalledDisplay) {
  TRecordingServices services;
  WaitSeconds(0.5);
  WaitSeconds(0.0025);  // 2.5 ms: half to even
  WaitSeconds(-1);
  // 0.5 s is 500 ms and 2.5 ms rounds to 2; the negative time makes no call at all, so only two
  // waits are recorded.
  EXPECT_EQ(services.waits, (std::vector<std::int64_t>{500, 2}));
  SetHourglassCursor();
  EXPECT_EQ(services.hourglass, 1);
  // Without a display: no Esc, no wave audio on the clipboard.
  EXPECT_FALSE(EscapePressed());
  EXPECT_FALSE(SaveClipboardWave("/tmp/never-written.wav"));
}

// The end of an export: what was written is told; opening is offered only when the
// desktop has a program for the file, and never attempted otherwise.
TEST_F(SystemInfoTest, AFinishedExportSaysWhatItWroteAndOffersToOpenIt) {
  test::TTempHome home;
  const std::string file = home.File("export_qa.txt");
  test::WriteBytes(file, std::string(2048, 'x'));
  test::TRecordingDesktop desktop;
  desktop.hasHandler = false;
  ReportExportWritten(file, "2 elements exported");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogInformation");
  // rfind with position 0 tests for a prefix, so whatever follows the opening bracket is not
  // compared.
  EXPECT_EQ(boxes.shown[0].text.rfind("2 elements exported\r\nFile: " + file + " (", 0), 0u) << boxes.shown[0].text;
  EXPECT_TRUE(desktop.documents.empty());

  desktop.hasHandler = true;
  // The answers are used in order: the first export is declined and opens nothing, the second is
  // accepted and opens the file.
  boxes.answers = {idNo, idYes};
  ReportExportWritten(file, "2 elements exported");
  EXPECT_EQ(boxes.shown.back().kind, "MsgDialogYesNo");
  EXPECT_NE(boxes.shown.back().text.find("Open the file?"), std::string::npos);
  EXPECT_TRUE(desktop.documents.empty());
  ReportExportWritten(file, "2 elements exported");
  EXPECT_EQ(desktop.documents, std::vector<std::string>{file});
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0);
}

// A mail goes to xdg-email with each recipient of "a, b; c" as an argument of its own,
// after the options, and a recipient that reads like an option never reaches it.
TEST_F(SystemInfoTest, TheMailProgramGetsEachRecipientAsOneArgument) {
  test::TTempHome home;
  const std::string bin = home.File("bin");
  std::filesystem::create_directories(bin);
  const std::string heard = home.File("arguments.txt");
  // The script writes each argument on a line of its own, so addresses split or joined wrongly
  // would show.
  test::WriteBytes(bin + "/xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + heard + "'\n");
  std::filesystem::permissions(bin + "/xdg-email", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  // The script's folder goes in front, so it is found before an installed xdg-email, while other
  // tools stay reachable.
  setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  TDesktop desktop;
  EXPECT_GT(desktop.SendMail("ann@x.org, bob@y.org; -x;  cy@z.org ", "Hi", "Text", {"/tmp/p.jpg"}), 32);
  setenv("PATH", savedPath.c_str(), 1);
  // The program may still be writing when the desktop stops waiting for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waiting for the last address together with its newline makes sure the list is complete before
  // the comparison.
  while (test::ReadBytes(heard).find("cy@z.org\n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The recipients are split at commas and semicolons and trimmed, and "-x" is left out.
  EXPECT_EQ(test::ReadBytes(heard),
            "--utf8\n--subject\nHi\n--body\nText\n--attach\n/tmp/p.jpg\nann@x.org\nbob@y.org\ncy@z.org\n");
}

// The wallpaper goes through the desktop portal, else through the desktop's background
// setting, as a file address; a desktop with neither says so.
TEST_F(SystemInfoTest, TheWallpaperGoesThroughThePortalOrTheBackgroundSetting) {
  test::TTempHome home;
  const std::string bin = home.File("bin");
  std::filesystem::create_directories(bin);
  const std::string heard = home.File("heard.txt");
  const auto tool = [&](const char* name, const std::string& script) {
    test::WriteBytes(bin + "/" + name, "#!/bin/sh\n" + script);
    std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
  };
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  // PATH holds this folder alone, so the machine's own gdbus and gsettings cannot be found. The
  // scripts still run, because they name /bin/sh in full and use only printf and echo, which
  // common shells have built in.
  setenv("PATH", bin.c_str(), 1);
  const std::string picture = "/tmp/My pictures/d\xC3\xA9sk.bmp";
  // The address is escaped byte by byte: the space becomes %20 and the two UTF-8 bytes of é become
  // %C3%A9, while the slashes stay.
  const std::string uri = "file:///tmp/My%20pictures/d%C3%A9sk.bmp";
  // Neither a portal nor a setting.
  EXPECT_EQ(SetDesktopWallpaper(picture), kShellNoAssociation);
  // The setting.
  tool("gsettings", "printf '%s ' \"$@\" >> '" + heard + "'\n");
  // The script appends, so several calls would all be kept. It puts a space after each argument,
  // hence the one after the address in the search.
  EXPECT_EQ(SetDesktopWallpaper(picture), kShellSuccess);
  EXPECT_NE(test::ReadBytes(heard).find("set org.gnome.desktop.background picture-uri " + uri + " "), std::string::npos)
      << test::ReadBytes(heard);
  // The portal first, when it answers with its request.
  std::filesystem::remove(heard);
  // This script puts every argument on its own line, so the blank line in the search below is an
  // empty argument before the address. It prints the path of a portal request, which the call
  // takes as acceptance.
  tool("gdbus", "printf '%s\\n' \"$@\" > '" + heard + "'\necho \"(objectpath '/org/freedesktop/portal/desktop/request/1_2/t',)\"\n");
  EXPECT_EQ(SetDesktopWallpaper(picture), kShellSuccess);
  setenv("PATH", savedPath.c_str(), 1);
  const std::string asked = test::ReadBytes(heard);
  EXPECT_NE(asked.find("org.freedesktop.portal.Wallpaper.SetWallpaperURI\n\n" + uri + "\n"), std::string::npos) << asked;
  // gsettings appends to the same file, so a call made after the portal's would show here.
  EXPECT_EQ(asked.find("picture-uri"), std::string::npos) << "the setting is left alone";
}

// The desktop's own answer comes from xdg-mime: the file's type, then its default program.
TEST_F(SystemInfoTest, TheDesktopKnowsAProgramOnlyWhenXdgMimeNamesOne) {
  test::TTempHome home;
  const std::string bin = home.File("bin");
  std::filesystem::create_directories(bin);
  const std::string file = home.File("notes.txt");
  test::WriteBytes(file, "x");
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  TDesktop desktop;
  struct {
    // The first two scripts answer two questions: with filetype as second argument they print the
    // type, otherwise the default program, if there is one.
    const char* script;
    bool known;
  } const cases[] = {
      {"#!/bin/sh\n[ \"$2\" = filetype ] && echo text/plain && exit 0\necho editor.desktop\n", true},
      {"#!/bin/sh\n[ \"$2\" = filetype ] && echo text/plain && exit 0\nexit 0\n", false},  // no default program
      {"#!/bin/sh\nexit 4\n", false},
  };
  for (const auto& c : cases) {
    test::WriteBytes(bin + "/xdg-mime", c.script);
    std::filesystem::permissions(bin + "/xdg-mime", std::filesystem::perms::owner_all);
    EXPECT_EQ(desktop.HasHandlerFor(file), c.known) << c.script;
  }
  std::filesystem::remove(bin + "/xdg-mime");
  // Without the former folders in PATH, an installed xdg-mime cannot answer instead.
  setenv("PATH", bin.c_str(), 1);
  EXPECT_FALSE(desktop.HasHandlerFor(file));  // no xdg-mime at all
  setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace qv
