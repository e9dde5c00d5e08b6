/*
 * Checks how the program registers itself with a Linux desktop: its desktop entry, its MIME type,
 * launchers with their icon, and a one-time start at the next logon. The fixture points
 * XDG_DATA_HOME into a temporary home, so the paths under test resolve there, and a recording
 * desktop and recording boxes catch the programs started and the questions asked. Most tests put
 * files in place, call the registering functions and then read back the files, the recorded runs
 * and the boxes. A last table test feeds single Exec lines to the parser that the others use for
 * reading entries back.
 */
#include "foundation/program_registration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/desktop.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Records the programs started instead of starting them.
class TRecordingDesktop final : public TDesktop {
 public:
  // Installs itself for its own lifetime and keeps the desktop it displaced, which the destructor
  // puts back. Such objects must therefore be destroyed in the reverse order of their creation.
  TRecordingDesktop() { previous_ = InstallDesktop(this); }
  ~TRecordingDesktop() override { InstallDesktop(previous_); }
  int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string&) override {
    // Keeps the program and its first argument only, with a trailing space when there is none.
    // Reporting success lets the caller go on as if the program had started.
    runs.push_back(program + " " + (arguments.empty() ? "" : arguments[0]));
    return kShellSuccess;
  }
  std::vector<std::string> runs;

 private:
  TDesktop* previous_;
};

// Modification time in nanoseconds, so that a second write within the same second still shows. A
// file that cannot be read by stat gives -1, and two missing files would compare equal, so callers
// must know that the file exists.
std::int64_t MtimeNs(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

class ProgramRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The text is copied because the setenv below may invalidate the pointer from getenv. The flag
    // tells a variable that was unset from one that was empty, so TearDown can restore either
    // state.
    if (old) savedDataHome_ = old;
    hadDataHome_ = old != nullptr;
    setenv("XDG_DATA_HOME", (home.Path() / "data").c_str(), 1);
  }
  void TearDown() override {
    if (hadDataHome_) setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }
  // A desktop entry of ours that names another program.
  void WriteOurEntryFor(const std::string& program) {
    // The program goes between the quotes unescaped, so callers must pass a path without quotes,
    // backslashes, dollar or percent signs.
    fs::create_directories(fs::path(DesktopEntryPath()).parent_path());
    test::WriteBytes(DesktopEntryPath(), "[Desktop Entry]\nType=Application\nName=Quelvaron\nExec=\"" + program +
                                             "\" %f\nX-Quelvaron-Registration=1\n");
  }

  // Members are destroyed from the bottom up: the desktop is put back first and the temporary home
  // goes last, after TearDown has restored the variable.
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TRecordingDesktop desktop;

 private:
  std::string savedDataHome_;
  bool hadDataHome_ = false;
};

TEST_F(ProgramRegistrationTest, WritesTheEntryAndTypeOnceAndOnlyWhenChanged) {
  const std::string data = (home.Path() / "data").string();
  EXPECT_EQ(DesktopEntryPath(), data + "/applications/quelvaron.desktop");
  EXPECT_EQ(MimePackagePath(), data + "/mime/packages/quelvaron.xml");

  RegisterAsDefaultProgram();
  const std::string entry = test::ReadBytes(DesktopEntryPath());
  const std::string mime = test::ReadBytes(MimePackagePath());
  EXPECT_EQ(ExecProgramOfDesktopEntry(entry), ProgramExecutablePath());
  EXPECT_NE(entry.find("MimeType=application/x-quelvaron-collection;"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.kno\"/>"), std::string::npos);
  EXPECT_NE(mime.find("type=\"application/x-quelvaron-collection\""), std::string::npos);
  // Two files were written but the database is refreshed once, and its argument is the mime
  // folder, not the packages folder below it.
  ASSERT_EQ(desktop.runs.size(), 1u);
  EXPECT_EQ(desktop.runs[0], "update-mime-database " + data + "/mime");

  // Nothing changed: neither file is written again and the database is not refreshed.
  const auto entryTime = MtimeNs(DesktopEntryPath()), mimeTime = MtimeNs(MimePackagePath());
  RegisterAsDefaultProgram();
  // Comparing times also catches a rewrite with the same bytes, which comparing contents would
  // miss.
  EXPECT_EQ(MtimeNs(DesktopEntryPath()), entryTime);
  EXPECT_EQ(MtimeNs(MimePackagePath()), mimeTime);
  EXPECT_EQ(desktop.runs.size(), 1u);
  EXPECT_TRUE(boxes.shown.empty());
}

// Install icons: the desktop launcher goes to the desktop folder the user's folder
// settings name (a localized one), the menu keeps one entry for the program (the one
// start-up registers), and the icon both name is installed.
TEST_F(ProgramRegistrationTest, InstalledIconsUseTheLocalizedDesktopOneMenuEntryAndAnInstalledIcon) {
  const std::string homeFolder = home.Path().string();
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "";
  // HOME is changed for this test alone, and the fixture restores just XDG_DATA_HOME, so the test
  // puts HOME back itself at its end. With XDG_CONFIG_HOME unset, the settings are looked for in
  // .config under HOME.
  setenv("HOME", homeFolder.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DESKTOP_DIR");
  fs::create_directories(home.Path() / ".config");
  // The documents line stands first, so the reader must choose by key and not take the first
  // folder, and it must expand $HOME.
  test::WriteBytes(homeFolder + "/.config/user-dirs.dirs",
                   "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                   "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(DesktopFolder(), homeFolder + "/Schreibtisch");

  RegisterAsDefaultProgram();
  InstallProgramShortcuts();
  EXPECT_TRUE(fs::is_regular_file(homeFolder + "/Schreibtisch/QV2006.desktop"));
  EXPECT_EQ(MenuShortcutPath(), DesktopEntryPath());
  std::vector<std::string> entries;
  // Counting by the Name line finds a second menu entry whatever its file is called.
  for (const auto& e : fs::directory_iterator(fs::path(DesktopEntryPath()).parent_path()))
    if (test::ReadBytes(e.path().string()).find("Name=Quelvaron\n") != std::string::npos) entries.push_back(e.path());
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_EQ(ExecProgramOfDesktopEntry(test::ReadBytes(DesktopEntryPath())), ProgramExecutablePath());
  const std::string icon = test::ReadBytes(ProgramIconPath());
  EXPECT_NE(icon.find("<svg"), std::string::npos);
  EXPECT_EQ(ProgramIconPath(), (home.Path() / "data/icons/hicolor/scalable/apps/quelvaron.svg").string());
  for (const std::string& launcher : {homeFolder + "/Schreibtisch/QV2006.desktop", DesktopEntryPath()})
    EXPECT_NE(test::ReadBytes(launcher).find("\nIcon=quelvaron\n"), std::string::npos) << launcher;

  // Without a desktop in the settings: ~/Desktop.
  test::WriteBytes(homeFolder + "/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  EXPECT_EQ(DesktopFolder(), homeFolder + "/Desktop");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
  if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

TEST_F(ProgramRegistrationTest, FilesThatAreNotOursAreLeftAlone) {
  fs::create_directories(fs::path(DesktopEntryPath()).parent_path());
  fs::create_directories(fs::path(MimePackagePath()).parent_path());
  const std::string foreignEntry = "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other %f\n";
  const std::string foreignMime = "<?xml version=\"1.0\"?>\n<mime-info/>\n";
  test::WriteBytes(DesktopEntryPath(), foreignEntry);
  test::WriteBytes(MimePackagePath(), foreignMime);

  // The foreign entry names another program, yet no question is asked, and with nothing written
  // there is no database refresh either.
  RegisterAsDefaultProgram();
  EXPECT_EQ(test::ReadBytes(DesktopEntryPath()), foreignEntry);
  EXPECT_EQ(test::ReadBytes(MimePackagePath()), foreignMime);
  EXPECT_TRUE(desktop.runs.empty());
  EXPECT_TRUE(boxes.shown.empty());
}

// The end of the session arranges one start at the next logon: an autostart entry that
// runs this executable, which the next start removes. A file of that name that is not
// ours is neither replaced nor removed.
TEST_F(ProgramRegistrationTest, TheNextLogonStartsTheProgramOnce) {
  const std::string entry = NextLogonEntryPath();
  EXPECT_EQ(entry, home.File("xdg-config/autostart/quelvaron-next-logon.desktop"));
  ASSERT_TRUE(ArrangeStartAtNextLogon());
  const std::string text = test::ReadBytes(entry);
  EXPECT_EQ(ExecProgramOfDesktopEntry(text), ProgramExecutablePath());
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
  // The entry from the first call is recognised as ours, so the second call succeeds too.
  EXPECT_TRUE(ArrangeStartAtNextLogon()) << "arranged twice in one session";
  CancelStartAtNextLogon();
  EXPECT_FALSE(fs::exists(entry));

  const std::string foreign = "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n";
  test::WriteBytes(entry, foreign);
  EXPECT_FALSE(ArrangeStartAtNextLogon());
  CancelStartAtNextLogon();
  EXPECT_EQ(test::ReadBytes(entry), foreign);
}

TEST_F(ProgramRegistrationTest, AnotherRegisteredProgramIsReplacedOnlyWhenTheUserAgrees) {
  // The file has to exist, since a registered program that is gone is replaced without a question.
  // The space in its name also needs the quoted form of Exec.
  const std::string other = home.File("older quelvaron");
  test::WriteBytes(other, "program");
  WriteOurEntryFor(other);

  boxes.answers = {idNo};
  RegisterAsDefaultProgram();
  ASSERT_EQ(boxes.shown.size(), 1u);
  // Searching backwards from position 0 tests for a prefix, which leaves the version text at the
  // end unchecked.
  EXPECT_EQ(boxes.shown[0].text.rfind("Do you want to change your default Quelvaron?\r\n   From: " + other +
                                          "\r\n   To: " + ProgramExecutablePath() + "\r\n   Version: ",
                                      0),
            0u);
  EXPECT_EQ(ExecProgramOfDesktopEntry(test::ReadBytes(DesktopEntryPath())), other);
  EXPECT_TRUE(fs::exists(other));  // kept while it stays the default

  // Agreed: this program becomes the default, and the other one goes out of the way as
  // ".old", with a warning.
  boxes.answers = {idYes};
  RegisterAsDefaultProgram();
  EXPECT_EQ(ExecProgramOfDesktopEntry(test::ReadBytes(DesktopEntryPath())), ProgramExecutablePath());
  const std::string old = other + ".old";
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(test::ReadBytes(old), "program");
  // The boxes add up over the test: the refused question, the question asked again, then the
  // warning.
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[2].text, "Old Quelvaron renamed\r\nFrom: " + other + "\r\nTo: " + old +
                                     "\r\nDo not restore old Quelvaron!\r\nVersion conflict can lead to loss of data!");

  // A ".old" file already there is never replaced: the other program then stays.
  const std::string another = home.File("another.bin");
  test::WriteBytes(another, "another");
  test::WriteBytes(home.File("another.old"), "kept");
  WriteOurEntryFor(another);
  boxes.answers = {idYes};
  RegisterAsDefaultProgram();
  EXPECT_EQ(test::ReadBytes(another), "another");
  EXPECT_EQ(test::ReadBytes(home.File("another.old")), "kept");
  // One more box than before: the question, with no warning, as nothing was renamed.
  EXPECT_EQ(boxes.shown.size(), 4u);
}

TEST_F(ProgramRegistrationTest, ConfirmationCases) {
  const std::string exe = ProgramExecutablePath();
  std::string otherCase = exe;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes of a non-ASCII path can be.
  for (char& c : otherCase) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(ConfirmChangeDefaultProgram(""));
  EXPECT_FALSE(ConfirmChangeDefaultProgram(exe));
  EXPECT_FALSE(ConfirmChangeDefaultProgram(otherCase));
  // No such file was created, so there is no other program to protect and the answer is yes
  // without a question.
  EXPECT_TRUE(ConfirmChangeDefaultProgram(home.File("gone")));
  EXPECT_TRUE(boxes.shown.empty());

  // The entry names this program in another letter case: no question, no new program.
  WriteOurEntryFor(otherCase);
  RegisterAsDefaultProgram();
  EXPECT_TRUE(boxes.shown.empty());
  // The upper-case spelling is still there, which shows that the entry was not rewritten.
  EXPECT_EQ(ExecProgramOfDesktopEntry(test::ReadBytes(DesktopEntryPath())), otherCase);
}

// The second case passes through two layers of escaping: in the file, a\\"b\\$c%%d first becomes
// a\"b\$c%%d, then the quoting rules give a"b$c and the doubled percent sign gives one. The %f
// field is dropped, spaces around the equals sign are allowed, and ExecX must not pass for Exec.
TEST(DesktopEntryExecTest, QuotedProgramsReadBack) {
  const struct {
    const char* line;
    const char* program;
  } cases[] = {
      {"Exec=\"/opt/q v/quelvaron\" %f", "/opt/q v/quelvaron"},
      {"Exec=\"/opt/a\\\\\"b\\\\$c%%d\" %f", "/opt/a\"b$c%d"},
      {"Exec=/usr/bin/quelvaron %f", "/usr/bin/quelvaron"},
      {"Exec = \"/x\"", "/x"},
      {"ExecX=/nope", ""},
      {"Name=none", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExecProgramOfDesktopEntry(std::string("[Desktop Entry]\n") + c.line + "\n"), c.program) << c.line;
}

}  // namespace
}  // namespace qv
