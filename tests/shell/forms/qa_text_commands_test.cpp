// File > Export > Q&A text and File > Import > Q&A text as the menu runs them: the options
// read "Question&Answer" (the caption's doubled ampersand shows one), the finished export
// says what it wrote without trying a desktop that has no program for the file, and the
// file comes back through "Import Text" as items with the same texts.
#include <QApplication>
#include <filesystem>
#include <QKeySequence>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "exchange/forms/qa_import_dialog.h"
#include "exchange/qa_text.h"
#include "foundation/access_mode.h"
#include "foundation/random_source.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "shell/forms/qa_text_commands.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct QATextCommandsTest : ::testing::Test {
  QATextCommandsTest() {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    InstallRandomSource(&random);
    services.Install();
    db.SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db.OpenCollection(path, false);
  }
  ~QATextCommandsTest() override {
    db.CloseCollection();
    services.Restore();
    InstallRandomSource(nullptr);
  }
  // The item's question and answer as its text members hold them.
  std::pair<std::u16string, std::u16string> Texts(std::int32_t n) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(n);
    TRegistry* texts = db.GetRegistry(rkText);
    std::int32_t question = data.GetTextMember(1), answer = data.GetTextMember(2);
    return {texts->GetMemberText(question), texts->GetMemberText(answer)};
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  test::TZeroRandom random;
  TDatabase db;
  test::TCollectionServicesInstall services{db};
};

TEST_F(QATextCommandsTest, ExportSaysWhatItWroteAndImportBringsTheTextsBack) {
  TQAItemTexts texts;
  texts.question = "&#321;&#243;d&#378;?";
  texts.answers[0] = "&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;";
  const std::int32_t item = AddQAItem(db, 1, texts, TQAImportChoices{});
  ASSERT_GT(item, 0);
  const std::string file = home.File("export_qa.txt");
  const auto chooseFile = [&](const std::string&, const std::string&, bool) { return file; };
  desktop.hasHandler = false;
  boxes.checklists = {{true, false, false, false}};
  RunQATextExport(db, chooseFile);
  // The caption of the list, whose marked letter would take the keyboard to the list: a
  // doubled "&" shows one "&" and marks no letter.
  ASSERT_EQ(boxes.Texts("Checklist"), std::vector<std::string>{"Question&&Answer export options:"});
  EXPECT_TRUE(QKeySequence::mnemonic(QString::fromStdString(boxes.Texts("Checklist")[0])).isEmpty());
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
  ASSERT_EQ(boxes.Count("MsgDialogInformation"), 1);
  EXPECT_EQ(boxes.LastText().rfind("Questions and answers of 1 element exported\r\nFile: " + file, 0), 0u)
      << boxes.LastText();
  EXPECT_TRUE(desktop.documents.empty());

  // Import Text with its defaults: OK.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TImportTXTDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  const std::int32_t before = db.GetElementCount();
  RunQATextImport(db, 0, chooseFile, nullptr);
  ASSERT_EQ(db.GetElementCount(), before + 1) << boxes.LastText();
  EXPECT_EQ(Texts(before + 1), Texts(item));
  EXPECT_EQ(db.GetTitleText(before + 1), u"\u0141\u00f3d\u017a?");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// With a program for text files on the desktop, the finished export opens the file in it
// without a question; without one, the summary says where the file is (above).
TEST_F(QATextCommandsTest, TheFinishedExportOpensTheFileInTheDesktopsProgram) {
  TQAItemTexts texts;
  texts.question = "Capital of Peru?";
  texts.answers[0] = "Lima";
  ASSERT_GT(AddQAItem(db, 1, texts, TQAImportChoices{}), 0);
  const std::string file = home.File("opened_qa.txt");
  boxes.checklists = {{true, false, false, false}};
  RunQATextExport(db, [&](const std::string&, const std::string&, bool) { return file; });
  EXPECT_EQ(desktop.documents, std::vector<std::string>{file});
  // The options were all that was shown.
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Question&&Answer export options:"});
  EXPECT_EQ(test::ReadBytes(file), "\xEF\xBB\xBFQ: Capital of Peru?\r\nA: Lima\r\n\r\n");
}

// The filter of an export is the collection's default filter while the user keeps it; No
// forgets it, and a filter chosen instead becomes the default; Cancel changes nothing.
TEST_F(QATextCommandsTest, TheExportFilterIsTheCollectionsDefaultUntilTheUserChoosesAnother) {
  const std::string first = home.File("first.flt");
  const std::string second = home.File("second.flt");
  test::WriteBytes(first, "[REPLACE]\r\ncolour color\r\n");
  test::WriteBytes(second, "[REPLACE]\r\ncentre center\r\n");
  struct {
    const char* kept;   // the default before
    int answer;         // to "Use the default filter" (0: not asked)
    const char* chosen;  // what the file choice returns ("-": not offered)
    bool loaded;
    const char* keptAfter;
  } const cases[] = {
      {"", 0, "first", true, "first"},
      {"first", idYes, "-", true, "first"},
      {"first", idNo, "second", true, "second"},
      {"first", idNo, "", false, ""},
      {"first", idCancel, "-", false, "first"},
  };
  const auto path = [&](const std::string& name) { return name.empty() ? name : home.File(name + ".flt"); };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kept) + "/" + std::to_string(c.answer));
    CollectionOptions().replaceFilter = path(c.kept);
    boxes.shown.clear();
    if (c.answer != 0) boxes.answers = {c.answer};
    bool offered = false;
    const bool loaded = PrepareExportFilter([&](const std::string&, const std::string&, bool) {
      offered = true;
      return path(c.chosen);
    });
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(offered, std::string(c.chosen) != "-");
    EXPECT_EQ(boxes.shown.size(), c.answer != 0 ? 1u : 0u);
    EXPECT_EQ(CollectionOptions().replaceFilter, path(c.keptAfter));
  }
}

// The export starts in the collection's export (transfer) folder and the import in its
// import folder, the collection's own while none was chosen; each keeps the folder of the
// file chosen, so that the next choice starts there.
TEST_F(QATextCommandsTest, ExportAndImportStartInTheCollectionsFoldersAndKeepTheChosenOnes) {
  AddQAItem(db, 1, [] {
    TQAItemTexts texts;
    texts.question = "Capital of France";
    texts.answers[0] = "Paris";
    return texts;
  }(), TQAImportChoices{});
  const std::string out = home.File("out");
  const std::string in = home.File("in");
  std::filesystem::create_directories(out);
  std::filesystem::create_directories(in);
  std::vector<std::string> asked;
  const auto choose = [&](const std::string& file) {
    return [&asked, file](const std::string& folder, const std::string&, bool) {
      asked.push_back(folder);
      return file;
    };
  };
  desktop.hasHandler = false;
  for (int run = 0; run < 2; ++run) {
    boxes.checklists = {{true, false, false, false}};
    RunQATextExport(db, choose(out + "/qa.txt"));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{db.CollectionPath(), out}));
  EXPECT_EQ(CollectionOptions().pathTransfer, out);
  std::filesystem::copy_file(out + "/qa.txt", in + "/qa.txt");
  asked.clear();
  for (int run = 0; run < 2; ++run) {
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<TImportTXTDlg*>(QApplication::activeModalWidget())) dialog->reject();
    });
    RunQATextImport(db, 0, choose(in + "/qa.txt"), nullptr);
  }
  EXPECT_EQ(asked, (std::vector<std::string>{db.CollectionPath(), in}));
  EXPECT_EQ(CollectionOptions().pathImports, in);
  EXPECT_EQ(CollectionOptions().pathTransfer, out);
}

}  // namespace
}  // namespace qv
