// Registry window commands about member files: where a member's file lies (and the link
// it comes through), and internalizing, whose report file in the collection's reports
// folder holds the program's header, the command's own lines and the closing summary
// and is opened with the desktop's handler when the command ends; several files import
// under a progress box.
#include <QAction>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/current_path.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "registries/forms/registry_form.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/registry_kinds.h"
#include "shell/forms/main_form.h"
#include "shell/forms/registry_windows.h"
#include "shell/main_menu.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct RegistryMemberFilesTest : ::testing::Test {
  RegistryMemberFilesTest() {
    SetAccessMode(amFull);
    db().SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db().OpenCollection(path, true);
    InstallRegistryWindows(form);
  }
  ~RegistryMemberFilesTest() override {
    RemoveRegistryWindows();
    db().CloseCollection();
  }
  TDatabase& db() { return form.Shell().Database(); }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  TQVMain form;
};

TEST_F(RegistryMemberFilesTest, InternalizingWritesAReportWithTheCountOfFilesMoved) {
  form.Commands().Run(TMenuCommand::RegImages);
  TRegistryForm* window = RegistryWindow(rkImage);
  ASSERT_NE(window, nullptr);
  auto* internalize = window->findChild<QAction*>("MIInternalize");
  ASSERT_NE(internalize, nullptr);
  const std::string report = OpenCollectionFolder() + "/reports/internalize.txt";
  boxes.answers = {idNo};  // no secondary storage
  internalize->trigger();
  const std::string text = test::ReadBytes(report);
  for (const char* line : {"Quelvaron Report\r\n", "   Activity: Internalizing files\r\n", "Internalized files: 0\r\n",
                           "NO ERRORS\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_NE(text.find(std::string(60, '_')), std::string::npos);
  ASSERT_FALSE(desktop.documents.empty());
  EXPECT_EQ(desktop.documents.back(), report);
}

// A linked member's path names the outside file and the link file it comes through.
TEST_F(RegistryMemberFilesTest, ThePathOfALinkedMemberNamesTheFileAndItsLink) {
  const std::string picture = home.File("outside/photo.png");
  std::filesystem::create_directories(std::filesystem::path(picture).parent_path());
  std::ofstream(picture, std::ios::binary) << "\x89PNG....";
  TRegistry& images = *db().GetRegistry(rkImage);
  RegistrySwitches().Quiet = true;
  const std::int32_t member = LinkExternalFile(db(), images, picture);
  RegistrySwitches().Quiet = false;
  ASSERT_GT(member, 0);
  std::int32_t own = member;
  std::string link;
  ASSERT_EQ(FindMemberFile(db(), images, own, fmPrimary, link, false), mfsFound);
  form.Commands().Run(TMenuCommand::RegImages);
  TRegistryForm* window = RegistryWindow(rkImage);
  ASSERT_NE(window, nullptr);
  window->findChild<QAction*>("Path1")->trigger();
  EXPECT_EQ(boxes.LastText(), "Object file: \r\n" + picture + "\r\nSize: 8 bytes\r\nLinking Object file: \r\n" + link +
                                  "\r\nSize: " + std::to_string(std::filesystem::file_size(link)) + " bytes");
}

// Several files import under a progress box "Importing files" that counts them; its
// Cancel stops before the next file, and the members imported so far stay.
TEST_F(RegistryMemberFilesTest, ImportingSeveralFilesCountsThemInABoxWhoseCancelStopsTheRest) {
  struct TCancellingView final : TProgressView {
    std::string* caption;
    int* polls;
    explicit TCancellingView(std::string* c, int* p) : caption(c), polls(p) {}
    void SetCaption(const std::string& text) override { *caption = text; }
    bool PollCancel() override { return ++*polls >= 2; }
  };
  std::string caption;
  int polls = 0;
  const TProgressViewFactory previous =
      InstallProgressViewFactory([&] { return std::make_unique<TCancellingView>(&caption, &polls); });
  std::vector<std::string> files;
  for (const char* name : {"one.png", "two.png", "three.png"}) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    files.push_back(home.File(name));
    ASSERT_TRUE(picture.save(QString::fromStdString(files.back())));
  }
  form.Commands().Run(TMenuCommand::RegImages);
  TRegistryForm* window = RegistryWindow(rkImage);
  ASSERT_NE(window, nullptr);
  TRegistry& images = *db().GetRegistry(rkImage);
  const std::int32_t before = images.SubsetSize(0);
  window->Services().chooseImportFiles = [&](const std::string&, TRegistryKind) { return files; };
  boxes.inputs = {"one", "two", "three"};  // each member's unique name
  window->findChild<QAction*>("MIImportFile")->trigger();
  InstallProgressViewFactory(previous);
  EXPECT_EQ(caption, "Importing files");
  EXPECT_EQ(images.SubsetSize(0), before + 2) << boxes.LastText();
  // One file imports without a box.
  caption.clear();
  polls = 0;
  InstallProgressViewFactory([&] { return std::make_unique<TCancellingView>(&caption, &polls); });
  files = {home.File("three.png")};
  boxes.inputs = {"three"};
  window->findChild<QAction*>("MIImportFile")->trigger();
  InstallProgressViewFactory(previous);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(images.SubsetSize(0), before + 3);
}

}  // namespace
}  // namespace qv
