// The imports and the filter as the menu runs them: each writes its whole report (the
// header, what it met element by element, its statistics) before the closing rule, and
// the text and XML imports offer their reports, clean ones too.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/history_text.h"
#include "collection/repetition_history.h"
#include "exchange/element_transfer.h"
#include "exchange/qa_text.h"
#include "exchange/registry_text_import.h"
#include "exchange/xml_exchange.h"
#include "foundation/access_mode.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/clock.h"
#include "foundation/random_source.h"
#include "foundation/store_journal.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "registries/category_registry.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "shell/forms/exchange_commands.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct ExchangeCommandsTest : ::testing::Test {
  ExchangeCommandsTest() {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    InstallRandomSource(&random);
    services.Install();
    db.SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db.OpenCollection(path, false);
    TQAItemTexts texts;
    texts.question = "Where do zebras live?";
    texts.answers[0] = "Africa";
    item = AddQAItem(db, 1, texts, TQAImportChoices{});
  }
  ~ExchangeCommandsTest() override {
    db.CloseCollection();
    services.Restore();
    InstallRandomSource(nullptr);
  }
  // The report file of that name written under the program folder, "" when none.
  std::string Report(const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(home.File("")))
      if (entry.path().filename() == name + ".txt" && entry.path().parent_path().filename() == "reports") {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
      }
    return "";
  }
  TChooseExchangeFile Choose(const std::string& file) {
    return [file](const std::string&, const std::string&, bool) { return file; };
  }
  // Makes collection A on the clock's day with `texts` remembered as its one item (its
  // number into `itemOfA` when asked), exports its learning process into `backup` and closes
  // it; gives A's first day.
  std::uint16_t MakeCollectionAAndItsBackup(const TQAItemTexts& texts, const std::string& backup,
                                            std::int32_t* itemOfA = nullptr) {
    db.CloseCollection();
    db.SetSilentCreate(true);
    std::string a = home.File("A.Kno");
    db.OpenCollection(a, false);
    EXPECT_TRUE(db.CollectionOpen());
    const std::uint16_t firstDay = db.Header().FirstDay;
    const std::int32_t remembered = AddQAItem(db, 1, texts, TQAImportChoices{});
    if (itemOfA) *itemOfA = remembered;
    {
      TStoreOperation operation;
      EXPECT_TRUE(db.CommitElement(remembered, -1, false));
    }
    boxes.choices = {'A'};
    RunLearningExport(db, 1, Choose(backup));
    EXPECT_TRUE(fs::is_regular_file(backup));
    db.CloseCollection();
    return firstDay;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  test::TZeroRandom random;
  TDatabase db;
  test::TCollectionServicesInstall services{db};
  std::int32_t item = 0;
};

// Every line in the report, in this order.
void ExpectLinesInOrder(const std::string& report, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = report.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing in:\n" << report;
    at = found + line.size();
  }
}

// File > Import > Learning process > Text into a collection without memorized elements
// takes the backup's first day, and today counts from it at once: an item remembered
// right after the import is dated today and due in the future, not ten days back.
TEST_F(ExchangeCommandsTest, ALearningImportThatMovesTheFirstDayMovesTodayWithIt) {
  test::TTestClock clock(test::kDayOne);
  TClock* previousClock = InstallClock(&clock);
  const std::string backup = home.File("backups/A.txt");
  fs::create_directories(home.File("backups"));
  // A, made ten days ago: an item remembered, the learning process exported.
  TQAItemTexts texts;
  texts.question = "Capital of Peru?";
  texts.answers[0] = "Lima";
  const std::uint16_t firstDayOfA = MakeCollectionAAndItsBackup(texts, backup);

  // B, made today.
  clock.now = test::kDayOne + 10;
  db.SetSilentCreate(true);
  std::string b = home.File("B.Kno");
  db.OpenCollection(b, false);
  ASSERT_TRUE(db.CollectionOpen());
  ASSERT_EQ(db.Header().Memorized, 0);
  ASSERT_EQ(db.Today(), 1);
  boxes.shown.clear();
  boxes.answers = {idYes, idNo};  // another collection's backup: go on; its user profile: not wanted
  RunLearningTextImport(db, Choose(backup));
  ASSERT_GE(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text.rfind("Warning! System and backup source differ:", 0), 0u) << boxes.shown[0].text;
  EXPECT_EQ(db.Header().FirstDay, firstDayOfA);
  EXPECT_EQ(db.Today(), 11);

  // An item added and remembered now.
  texts.question = "Capital of Chile?";
  texts.answers[0] = "Santiago";
  const std::int32_t fresh = AddQAItem(db, 1, texts, TQAImportChoices{});
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.CommitElement(fresh, -1, false));
  }
  TItemInfo record{};
  ASSERT_TRUE(db.ReadElementData(fresh, record));
  EXPECT_EQ(record.LastRepetition, 11);
  EXPECT_GT(record.LastRepetition + record.Interval, 11);
  // So it stays when the collection is opened again.
  db.CloseCollection();
  db.OpenCollection(b, false);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(db.Today(), 11);
  ASSERT_TRUE(db.ReadElementData(fresh, record));
  EXPECT_EQ(record.LastRepetition, 11);
  InstallClock(previousClock);
}

// File > Import > Learning process > Text of a backup made in a collection begun ten days
// before this one, which keeps its own first day (it has memorized items): the
// repetitions made before this collection's first day read as the days before its day 1
// that they are, and none is reported as a wrong date.
TEST_F(ExchangeCommandsTest, ALearningImportReadsRepetitionsMadeBeforeTheFirstDay) {
  test::TTestClock clock(test::kDayOne);
  TClock* previousClock = InstallClock(&clock);
  const std::string backup = home.File("backups/A.txt");
  fs::create_directories(home.File("backups"));
  TQAItemTexts texts;
  texts.question = "Capital of Peru?";
  texts.answers[0] = "Lima";
  // A: the item remembered on its first day, the learning process exported.
  std::int32_t old = 0;
  MakeCollectionAAndItsBackup(texts, backup, &old);

  // B, begun ten days later, with the same item remembered there.
  clock.now = test::kDayOne + 10;
  db.SetSilentCreate(true);
  std::string b = home.File("B.Kno");
  db.OpenCollection(b, false);
  ASSERT_TRUE(db.CollectionOpen());
  ASSERT_EQ(AddQAItem(db, 1, texts, TQAImportChoices{}), old);
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.CommitElement(old, -1, false));
  }
  const std::uint16_t firstDayOfB = db.Header().FirstDay;
  boxes.shown.clear();
  boxes.answers = {idYes, idNo};  // another collection's backup: go on; its user profile: not wanted
  ASSERT_TRUE(RunLearningTextImport(db, Choose(backup)));
  EXPECT_EQ(db.Header().FirstDay, firstDayOfB);
  const std::string report = Report("Learning Import");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.find("Wrong date of"), std::string::npos) << report;
  // The repetition of A's first day is B's day -9, in the history as in the record.
  TElementHistory history;
  {
    THistoryScope scope(db);
    ReadElementHistory(db, old, history);
  }
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.front().Day, -9);
  TItemInfo record{};
  ASSERT_TRUE(db.ReadElementData(old, record));
  EXPECT_EQ(record.LastRepetition, -9);
  InstallClock(previousClock);
}

// File > Import > Learning process > Text of the collection's own backup offers its user
// profile naming the collection's optimization record file by the path it has here; Yes
// copies the profile over it.
TEST_F(ExchangeCommandsTest, TheUserProfileQuestionNamesTheCollectionsOwnFile) {
  const std::string backup = home.File("backups/study.txt");
  fs::create_directories(home.File("backups"));
  boxes.choices = {'A'};
  RunLearningExport(db, 1, Choose(backup));
  const std::string profile = home.File("backups/study.LR1");
  ASSERT_TRUE(fs::is_regular_file(profile));
  // The profile as another run left it: its last byte differs.
  std::string bytes = test::ReadBytes(profile);
  ASSERT_FALSE(bytes.empty());
  bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
  test::WriteBytes(profile, bytes);
  boxes.shown.clear();
  boxes.answers = {idYes};  // "Import user profile?"
  ASSERT_TRUE(RunLearningTextImport(db, Choose(backup)));
  const std::string target = db.CollectionPath() + "/info/qv8opt.dat";
  EXPECT_EQ(boxes.shown.front().text, "Import user profile?\r\n   Source=" + profile + "\r\n   Target=" + target);
  EXPECT_EQ(test::ReadBytes(target), bytes);
}

// A date of a repetition that cannot be read is named as the repetition's date, not as
// the last repetition's.
TEST(LearningImportDates, AnUnreadableRepetitionDateIsNamedAsSuch) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
  db.SetSilentCreate(true);
  std::string path = home.File("study.Kno");
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  std::vector<std::string> lines;
  struct TLines final : TProgressReceiver {
    explicit TLines(std::vector<std::string>& lines) : lines_(lines) {}
    void ReportMessage(const std::string& text, bool) override { lines_.push_back(text); }
    std::vector<std::string>& lines_;
  } box(lines);
  TProgressReceiver* previous = CurrentProgressBox();
  SetCurrentProgressBox(&box);
  TRepetitionRecord record{};
  TextToHistoryRecord(db, "Rep=1 Date=31.02.25 Int=0 Grade=4 Laps=0 ElNo=7 AFactor=3.5 UFactor=3 FI=10", record);
  SetCurrentProgressBox(previous);
  EXPECT_EQ(record.Day, 0);
  EXPECT_EQ(lines, std::vector<std::string>{"Wrong date of the repetition: 31.02.25 (El=7)"});
  db.CloseCollection();
}

// The XML export of a list: the summary counts the elements written (an element without
// components has no node of its own), and the document's count of element nodes is the
// bare number.
TEST_F(ExchangeCommandsTest, TheXmlExportCountsTheElementsItWrote) {
  desktop.hasHandler = false;
  TQueue list;
  list.AddElement(item, false);
  for (int i = 0; i < 3; ++i) list.AddElement(db.AddElement(0, 1, etTopic, 0), false);
  const std::string xml = home.File("list.xml");
  boxes.checklists = {{false, false}};
  RunXmlExport(db, list, "list", Choose(xml));
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_EQ(boxes.LastText().rfind("1 element exported as XML\r\n", 0), 0u) << boxes.LastText();
  const std::string written = test::ReadBytes(xml);
  EXPECT_NE(written.find("<Count>2</Count>"), std::string::npos) << written.substr(0, 200);
}

TEST_F(ExchangeCommandsTest, TheImportsWriteTheirWholeReports) {
  desktop.hasHandler = false;
  const std::string text = home.File("branch.txt");
  ASSERT_TRUE(ExportBranchAsText(db, item, text, TTextExportOptions{1, 1, 0, 0}));
  desktop.documents.clear();
  // The text import offers the text files; a cancelled choice imports nothing.
  std::string offered;
  EXPECT_FALSE(RunElementTextImport(db, 1, [&offered](const std::string&, const std::string& filter, bool) {
    offered = filter;
    return std::string();
  }));
  EXPECT_EQ(offered, "*.txt");
  EXPECT_TRUE(desktop.documents.empty());
  ASSERT_TRUE(RunElementTextImport(db, 1, Choose(text)));
  ExpectLinesInOrder(Report("Text Import"),
                     {"Quelvaron Report", "   Activity: Importing from " + text, "   Collection: ", "   Date: ",
                      "Process completed at", "NO ERRORS", std::string(60, '_')});
  ASSERT_EQ(desktop.documents.size(), 1u) << "a clean text import does not offer its report";
  EXPECT_EQ(fs::path(desktop.documents[0]).filename(), "Text Import.txt");

  TQueue list;
  list.AddElement(item, false);
  const std::string xml = home.File("branch.xml");
  ASSERT_TRUE(WriteXmlCollection(db, list, xml));
  desktop.documents.clear();
  ASSERT_TRUE(RunXmlImport(db, 1, false, Choose(xml)));
  const std::string xmlReport = Report("XML Import");
  ExpectLinesInOrder(xmlReport, {"Quelvaron Report", "   Activity: Importing from " + xml, "XML UPDATE STATISTICS:",
                                 "   New elements added: ", "   Learning updated: 0", "   Texts updated: 0",
                                 "Process completed at", "NO ERRORS", std::string(60, '_')});
  ASSERT_EQ(desktop.documents.size(), 1u) << "the XML import's report is not offered";
  EXPECT_EQ(fs::path(desktop.documents[0]).filename(), "XML Import.txt");

  const std::string translation = home.File("translation.txt");
  test::WriteBytes(translation, "***** 1. Text (Pos=1)\r\nno such text\r\n***** 1. Transl (Pos=1)\r\nrien\r\n" +
                                    std::string(40, '*') + "\r\n");
  boxes.inputs = {"French"};
  RunTranslationImport(db, Choose(translation));
  // The import ends with "OK" in its report, before the box's summary.
  ExpectLinesInOrder(Report("imptrans"), {"Quelvaron Report", "   Activity: Importing text registry", "ERROR #",
                                          "Text not found: ", "STATISTICS", "OK", "Process completed at",
                                          "ONE ERROR", std::string(60, '_')});
}

// Import > Translation names the registry, asks before it merges into or deletes one that
// exists, stores the choice in the collection's options file and takes the text from the
// collection's translation folder.
TEST_F(ExchangeCommandsTest, TranslationImportAsksBeforeTouchingAnExistingRegistry) {
  const std::string folder = db.CollectionPath() + "/translat";
  std::vector<std::string> asked;
  std::string text;
  auto choose = [&](const std::string& in, const std::string&, bool) {
    asked.push_back(in);
    if (text.empty()) return std::string();
    const std::string file = folder + "/french.txt";
    test::WriteBytes(file, "***** 1. Text (Pos=1)\r\nWhere do zebras live?\r\n***** 1. Transl (Pos=1)\r\n" + text +
                               "\r\n" + std::string(40, '*') + "\r\n");
    return file;
  };
  auto translation = [&] {
    std::int32_t member = 0;
    if (!db.GetRegistry(rkText)->FindMember("Where do zebras live?", member)) return std::string("no text");
    return GetTranslationText(member);
  };
  boxes.inputs = {"\x1b"};
  RunTranslationImport(db, choose);
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].link, "Translation Language");

  text = "En Afrique";
  boxes.inputs = {"French"};
  RunTranslationImport(db, choose);
  ASSERT_EQ(asked, std::vector<std::string>{folder});
  EXPECT_TRUE(fs::exists(folder + "/French.reg"));
  EXPECT_EQ(translation(), "En Afrique");
  TIniFile ini(db.CollectionPath() + "/collection.ini");
  EXPECT_EQ(ini.ReadString("Language", "System Translation", ""), "French");
  EXPECT_TRUE(ini.ValueExists("Language", "Translation Font Charset"));

  const std::string merge = "Registry French already exists\r\nDo you want to merge the new data with the old registry";
  const std::string drop = "Do you want to delete original French registry";
  struct TCase {
    std::deque<int> answers;
    std::vector<std::string> questions;
    bool chosen;
    const char* text;
    std::string after;
  } cases[] = {
      {{idCancel}, {"Filename:", merge}, false, "Dans la savane", "En Afrique"},
      {{idNo, idNo}, {"Filename:", merge, drop}, false, "Dans la savane", "En Afrique"},
      {{idYes}, {"Filename:", merge}, true, "Dans la savane", MergeTranslation("En Afrique", "Dans la savane")},
      {{idNo, idYes}, {"Filename:", merge, drop}, true, "", "???"},
  };
  for (const TCase& c : cases) {
    asked.clear();
    boxes.shown.clear();
    boxes.inputs = {"French"};
    boxes.answers = c.answers;
    text = c.text;
    RunTranslationImport(db, choose);
    EXPECT_EQ(boxes.Texts(), c.questions) << c.after;
    EXPECT_EQ(asked.size(), c.chosen ? 1u : 0u) << c.after;
    EXPECT_EQ(translation(), c.after);
  }
}

// The progress window of an import as the user sees it: whether it is on the screen.
class TVisibilityView final : public TProgressView {
 public:
  explicit TVisibilityView(bool* hidden) : hidden_(hidden) {}
  void SetHidden(bool hidden) override { *hidden_ = hidden; }

 private:
  bool* hidden_;
};

// The learning-process XML import takes the file first (from the collection's XML
// folder, which it then remembers) and only then asks how texts are updated; deciding
// one by one shows the element in question with the progress box out of the way.
TEST_F(ExchangeCommandsTest, TheLearningXmlImportAsksForTheFileFirstAndShowsEachTextUpdate) {
  desktop.hasHandler = false;
  TQueue list;
  list.AddElement(item, false);
  const std::string folder = home.File("elsewhere");
  fs::create_directories(folder);
  const std::string xml = folder + "/learn.xml";
  ASSERT_TRUE(WriteXmlCollection(db, list, xml));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(xml.c_str()));
  doc.select_node("//Answer").node().text().set("Africa, in the savanna");
  ASSERT_TRUE(doc.save_file(xml.c_str()));

  std::string offeredFolder;
  const TChooseExchangeFile cancelled = [&](const std::string& start, const std::string&, bool) {
    offeredFolder = start;
    return std::string();
  };
  EXPECT_FALSE(RunXmlImport(db, 1, true, cancelled));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_EQ(fs::path(offeredFolder), fs::path(db.CollectionPath()).parent_path());

  bool hidden = false;
  const TProgressViewFactory previous =
      InstallProgressViewFactory([&hidden] { return std::make_unique<TVisibilityView>(&hidden); });
  std::vector<std::int32_t> shownElements;
  bool hiddenAtQuestion = false;
  boxes.onQuestion = [&] { hiddenAtQuestion = hidden; };
  boxes.choices = {'D'};
  boxes.answers = {idNo};
  RunXmlImport(db, 1, true, Choose(xml), [&](std::int32_t n) { shownElements.push_back(n); });
  InstallProgressViewFactory(previous);
  EXPECT_EQ(CollectionOptions().pathXML, folder);
  ASSERT_EQ(boxes.Count("Choices"), 1);
  ASSERT_GE(boxes.Texts().size(), 2u);
  EXPECT_EQ(boxes.Texts()[0], "How do you want to introduce text updates?");
  EXPECT_EQ(boxes.Texts()[1].rfind("Do you want to update element texts?", 0), 0u) << boxes.Texts()[1];
  EXPECT_EQ(shownElements, std::vector<std::int32_t>{item});
  EXPECT_TRUE(hiddenAtQuestion);
  EXPECT_FALSE(hidden) << "the progress box stays hidden after the answer";
  // The next choice starts in the remembered folder.
  EXPECT_FALSE(RunXmlImport(db, 1, true, cancelled));
  EXPECT_EQ(offeredFolder, folder);
}

// A node of no element of this collection, learned elsewhere, is added where the current
// category adds new material, not under the element on the screen.
TEST_F(ExchangeCommandsTest, TheLearningXmlImportAddsNewElementsAtTheCurrentCategorysHook) {
  desktop.hasHandler = false;
  const std::int32_t shown = db.AddElement(0, 1, etTopic, 0);
  const std::int32_t hook = db.AddElement(0, 1, etTopic, 0);
  auto* categories = dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
  TCategoryRecord record{};
  InitCategoryRecord(record);
  record.Root = hook;
  record.Hook = hook;
  CollectionOptions().currentCategory = categories->AddCategory(record, "Reading", false);
  ASSERT_GT(CollectionOptions().currentCategory, 0);
  CategoryCache().currentCategory = record;
  const std::string xml = home.File("new.xml");
  test::WriteBytes(xml, "<QuelvaronCollection><QuelvaronElement><ID>90000</ID><Type>Item</Type><Content>"
                        "<Question>Capital of Peru?</Question><Answer>Lima</Answer></Content>"
                        "</QuelvaronElement></QuelvaronCollection>");
  boxes.choices = {'N'};
  const std::int32_t before = db.GetElementCount();
  const bool imported = RunXmlImport(db, shown, true, Choose(xml));
  // The current category is the program's own: later tests start without it.
  CollectionOptions().currentCategory = 0;
  CategoryCache() = TCategoryCache{};
  ASSERT_TRUE(imported);
  ASSERT_EQ(db.GetElementCount(), before + 1);
  EXPECT_EQ(db.GetParent(before + 1), hook);
}

TEST_F(ExchangeCommandsTest, ApplyFilterReportsEveryReplacementUnderItsHeaderAndSummary) {
  desktop.hasHandler = false;
  const std::string filters = (fs::path(ProgramFolder()) / "filters").string();
  fs::create_directories(filters);
  const std::string filter = filters + "/zoo.flt";
  test::WriteBytes(filter, "[REPLACE]\r\nzebras giraffes\r\n");
  ASSERT_TRUE(RunApplyFilter(db, Choose(filter)));
  ExpectLinesInOrder(Report("filter"), {"Quelvaron Report", "   Activity: Filtering collection with ",
                                        "Replacing: Where do zebras live?", "   with: Where do giraffes live?",
                                        "registry member", "Process completed at", std::string(60, '_')});
}

}  // namespace
}  // namespace qv
