// The program's own XML export read back by its own XML import: a small collection of
// topics and items with HTML texts in several scripts, custom titles and learning data
// goes out as XML and into a new collection, and comes back with the same texts, titles,
// components and learning data; the file itself holds each text escaped once, so that any
// XML reader sees the letters.
#include "exchange/xml_exchange.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/repetition_history.h"
#include "exchange/qa_text.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/html_text.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "registries/templates.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Czech, Greek and an emoji (a character beyond the 16-bit range).
constexpr const char* kArticle =
    "<p>P\xC5\x99\xC3\xAD\x6C i\xC5\xA1 \xC5\xBE\x6C\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 &amp; "
    "<b>\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1</b> \xF0\x9F\x98\x80</p>";
constexpr const char* kQuestion = "<b>Co znamen\xC3\xA1 \xC5\x99\x65ka?</b> &lt;tag&gt;";
constexpr const char* kAnswer = "\xCF\x80\xCE\xBF\xCF\x84\xCE\xAC\xCE\xBC\xCE\xB9 <i>river</i> \xF0\x9F\x8C\x8A";
// The item's texts as the element window stores HTML: letters as character references.
constexpr const char* kQuestionStored = "<b>Co znamen&#225; &#345;eka?</b> &lt;tag&gt;";
constexpr const char* kAnswerStored = "&#960;&#959;&#964;&#940;&#956;&#953; <i>river</i> &#x1F30A;";
constexpr const char16_t* kTopicTitle = u"M\u016fj \u010dl\u00e1nek o \u0159ece";
constexpr const char16_t* kItemTitle = u"\u0158eka \u2013 \u03c0\u03bf\u03c4\u03ac\u03bc\u03b9";

class XmlRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    InstallRandomSource(&random_);
    InstallClock(&clock_);
  }
  void TearDown() override {
    if (!open_.empty()) {
      open_.back()->CloseCollection();
      services_.back()->Restore();
    }
    InstallRandomSource(nullptr);
    InstallClock(nullptr);
  }

  // Opens a new collection in a folder of its own, closing the one opened before.
  TDatabase& Open(const std::string& name) {
    if (!open_.empty()) {
      open_.back()->CloseCollection();
      services_.back()->Restore();
    }
    open_.push_back(std::make_unique<TDatabase>());
    TDatabase& db = *open_.back();
    services_.push_back(std::make_unique<test::TCollectionServicesInstall>(db));
    services_.back()->Install();
    fs::create_directories(home_.File(name));
    db.SetSilentCreate(true);
    clock_.now = test::kDayOne;
    std::string path = home_.File(name + "/study.Kno");
    db.OpenCollection(path, false);
    EXPECT_TRUE(db.CollectionOpen());
    clock_.now = test::kDayOne + 100;
    db.ClearTodayCache();
    return db;
  }

  // Learning data as a repetition made `ago` days before today.
  static void Learn(TDatabase& db, std::int32_t n, int repetitions, int interval, int ago, std::uint16_t uFactor) {
    TStoreOperation operation;
    EXPECT_TRUE(db.CommitElement(n, interval, true));
    TItemInfo r{};
    db.ReadElementData(n, r);
    const std::int32_t today = db.Today();
    {
      THistoryScope history(db);
      std::int32_t head = 0;
      for (int k = 1; k <= repetitions; ++k)
        AppendRepetitionRecord(db, n, static_cast<std::uint8_t>(k), 0, head, uFactor / 1000.0, 10, 3.5, 4, 0,
                               today - ago - (repetitions - k) * 10, 10);
      r.HistoryHead = head;
    }
    r.Repetitions = static_cast<std::uint8_t>(repetitions);
    r.Interval = static_cast<std::uint16_t>(interval);
    r.LastRepetition = static_cast<std::int16_t>(today - ago);
    r.UFactor = uFactor;
    db.WriteElementData(n, r);
  }

  // A topic whose text is one component of the given type holding the text.
  static std::int32_t AddTopic(TDatabase& db, std::int32_t parent, std::uint8_t type, const std::string& text) {
    const std::int32_t topic = db.AddElement(0, parent, etTopic, 0);
    TRegistry& texts = *db.GetRegistry(rkText);
    TComponentData& data = db.ComponentData();
    TDisposeOnExit dispose(data);
    data.DisposeComponents();
    data.SetElementNumber(topic);
    EXPECT_TRUE(data.NewComponent(1, type));
    data.SetTextMember(1,
                       type == ctHTML ? SaveHTMLAsMember(db, texts, u"article", "<html><body>" + text + "</body></html>")
                                      : texts.AddText(Utf8ToWide(text)),
                       false);
    data.Save(topic);
    return topic;
  }

  // The collection: an article (HTML) with a custom title, a plain-text topic (an
  // imported file) under it, and an item with HTML question and answer and a custom title.
  std::vector<std::int32_t> Build(TDatabase& db) {
    const std::int32_t article = AddTopic(db, 1, ctHTML, kArticle);
    db.SetTitleText(article, kTopicTitle);
    Learn(db, article, 1, 5, 3, 5000);
    const std::int32_t file = AddTopic(db, article, ctText, "Soubor: \xC3\xA9t\xC3\xA9 & <ne\xC3\xBA>\r\ndal\xC5\xA1\xC3\xAD");
    TQAItemTexts texts;
    texts.question = kQuestionStored;
    texts.answers[0] = kAnswerStored;
    TQAImportChoices choices;
    choices.utf8Texts = true;
    const std::int32_t item = AddQAItem(db, article, texts, choices);
    EXPECT_GT(item, 0);
    db.SetTitleText(item, kItemTitle);
    Learn(db, item, 2, 18, 8, 1500);
    return {article, file, item};
  }

  struct TSeen {
    std::string title;
    std::vector<std::uint8_t> components;
    std::string question, answer;
    bool item = false;
    int repetitions = 0, lapses = 0, interval = 0, lastRepetition = 0, aFactor = 0;
    bool operator==(const TSeen&) const = default;
  };
  static TSeen Seen(TDatabase& db, std::int32_t n) {
    TSeen seen;
    seen.title = WideToUtf8(db.GetTitleText(n));
    TComponentData own(db), templ(db), merged(db);
    TDisposeOnExit a(own), b(templ), c(merged);
    db.MergeComponentData(n, own, templ, merged);
    for (int k = 1; k <= merged.ComponentCount(); ++k) seen.components.push_back(merged.GetComponentType(k));
    if (merged.ComponentCount() > 0) QuestionAndAnswerOf(db, merged, true, true, seen.question, seen.answer);
    // The same text whether its letters are stored as references or as letters.
    seen.question = DecodeLetterReferencesUtf8(seen.question);
    seen.answer = DecodeLetterReferencesUtf8(seen.answer);
    TItemInfo r{};
    db.ReadElementData(n, r);
    seen.item = r.Type == etItem;
    seen.repetitions = r.Repetitions;
    seen.lapses = r.Lapses;
    seen.interval = r.Interval;
    seen.lastRepetition = r.LastRepetition;
    seen.aFactor = r.AFactor;
    return seen;
  }

  test::TTempHome home_;
  test::TRecordingBoxes boxes_;
  test::TZeroRandom random_;
  test::TTestClock clock_;
  std::vector<std::unique_ptr<TDatabase>> open_;
  std::vector<std::unique_ptr<test::TCollectionServicesInstall>> services_;
};

// The element nodes of a document as lines of their fields, nested by depth (IDs left out).
std::vector<std::string> Shape(const std::string& file, int skipLevels) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file(file.c_str()));
  std::vector<std::string> lines;
  std::function<void(pugi::xml_node, int)> walk = [&](pugi::xml_node node, int depth) {
    for (pugi::xml_node child : node.children("QuelvaronElement")) {
      if (depth >= skipLevels) {
        std::string line = std::to_string(depth - skipLevels);
        for (pugi::xml_node field : child.children())
          if (std::string(field.name()) != "ID" && std::string(field.name()) != "QuelvaronElement") {
            std::ostringstream text;
            field.print(text, "", pugi::format_raw);
            line += " " + text.str();
          }
        lines.push_back(line);
      }
      walk(child, depth + 1);
    }
  };
  walk(doc.child("QuelvaronCollection"), 0);
  return lines;
}

TEST_F(XmlRoundTripTest, TheExportComesBackThroughTheImportWhole) {
  TDatabase& a = Open("a");
  const std::vector<std::int32_t> elements = Build(a);
  std::vector<TSeen> before;
  TQueue list;
  for (const std::int32_t n : elements) {
    before.push_back(Seen(a, n));
    list.AddElement(n, false);
  }
  const std::string first = home_.File("first.xml");
  ASSERT_TRUE(WriteXmlCollection(a, list, first));
  if (const char* keep = std::getenv("QV_KEEP_XML")) fs::copy_file(first, keep, fs::copy_options::overwrite_existing);

  // Any XML reader sees the letters and the HTML of each text: it is escaped once.
  {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(first.c_str()));
    std::vector<std::string> questions;
    for (pugi::xpath_node q : doc.select_nodes("//Question")) questions.push_back(q.node().child_value());
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0], kArticle);
    EXPECT_NE(questions[1].find("\xC3\xA9t\xC3\xA9"), std::string::npos) << questions[1];
    EXPECT_EQ(questions[2], kQuestion);
    EXPECT_EQ(std::string(doc.select_node("//Answer[contains(., 'river')]").node().child_value()), kAnswer);
    for (const std::string& q : questions) EXPECT_EQ(q.find("&#"), std::string::npos) << q;
  }

  TDatabase& b = Open("b");
  TXmlImportCounts counts;
  ASSERT_TRUE(ImportXmlCollection(b, first, false, xtuAll, 1, counts));
  // The exporting collection's root comes as a topic, then the three elements.
  EXPECT_EQ(counts.added, 4);
  EXPECT_EQ(counts.learning, 2);  // the two elements last repeated within two months
  ASSERT_EQ(b.GetElementCount(), 5);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const TSeen after = Seen(b, static_cast<std::int32_t>(i) + 3);
    EXPECT_EQ(after.title, before[i].title) << i;
    // A plain text goes out as HTML (its line breaks as "<br>") and comes back an HTML
    // document with the same text.
    if (i == 1) EXPECT_EQ(after.components, std::vector<std::uint8_t>{ctHTML});
    else EXPECT_EQ(after.components, before[i].components) << i;
    EXPECT_EQ(after.question, before[i].question) << i;
    EXPECT_EQ(after.answer, before[i].answer) << i;
    EXPECT_EQ(after.item, before[i].item) << i;
    if (i != 1) {
      EXPECT_EQ(after.repetitions, before[i].repetitions) << i;
      EXPECT_EQ(after.lapses, before[i].lapses) << i;
      EXPECT_EQ(after.interval, before[i].interval) << i;
      EXPECT_EQ(after.lastRepetition, before[i].lastRepetition) << i;
      EXPECT_EQ(after.aFactor, before[i].aFactor) << i;
    }
  }

  // The plain text's "&" and "<" are letters of it, not markup, in the document it became.
  EXPECT_EQ(HtmlToTextUtf8(Seen(b, 4).question), "Soubor: \xC3\xA9t\xC3\xA9 & <ne\xC3\xBA>\r\ndal\xC5\xA1\xC3\xAD");

  // Exported again, the collection gives the same document.
  TQueue all;
  for (std::int32_t n = 3; n <= b.GetElementCount(); ++n) all.AddElement(n, false);
  const std::string again = home_.File("again.xml");
  ASSERT_TRUE(WriteXmlCollection(b, all, again));
  EXPECT_EQ(Shape(again, 1), Shape(first, 0));
}

// Read back as learning data into the collection that wrote it, the export finds every
// text and every repetition the same: nothing is added, updated or reported as changed,
// whether the letters are stored as references or as letters.
TEST_F(XmlRoundTripTest, TheCollectionsOwnExportChangesNothingAsLearningData) {
  TDatabase& a = Open("a");
  const std::vector<std::int32_t> elements = Build(a);
  TQueue list;
  for (const std::int32_t n : elements) list.AddElement(n, false);
  const std::string file = home_.File("own.xml");
  ASSERT_TRUE(WriteXmlCollection(a, list, file));
  for (const TXmlTextUpdate mode : {xtuRecent, xtuSuggest}) {
    boxes_.shown.clear();
    TXmlImportCounts counts;
    ASSERT_TRUE(ImportXmlCollection(a, file, true, mode, 1, counts));
    EXPECT_EQ(counts.added + counts.learning + counts.texts, 0) << int(mode);
    EXPECT_EQ(a.GetElementCount(), 4);
    // The import's report tells of no changed text.
    std::string report;
    for (const auto& entry : fs::recursive_directory_iterator(home_.File("a")))
      if (entry.path().filename() == "XML Import.txt") report += test::ReadBytes(entry.path().string());
    EXPECT_NE(report.find("XML UPDATE STATISTICS"), std::string::npos);
    EXPECT_EQ(report.find("Element #"), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace qv
