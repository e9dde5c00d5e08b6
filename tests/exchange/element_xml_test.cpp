// The XML element format on real collections: a branch goes to XML, into a new collection
// and out again unchanged; learning done elsewhere and repetitions made elsewhere come back
// into the element; text updates reach the element; damaged XML leaves the collection alone.
#include "exchange/element_text_fixture.h"

namespace qv {
namespace {

// The element nodes of a document as lines of their texts (IDs left out), nested by depth.
std::vector<std::string> XmlShape(const std::string& file, int skipLevels) {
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

TEST_F(ElementTextTest, XmlDocumentsAreReadForTheirElementNodes) {
  test::TRecordingBoxes boxes;
  const struct {
    const char* document;
    std::int64_t nodes;
  } cases[] = {
      {"<QuelvaronCollection><QuelvaronElement><ID>1</ID><QuelvaronElement/></QuelvaronElement>"
       "<QuelvaronElement/></QuelvaronCollection>",
       3},
      {"<QuelvaronCollection><Count>0</Count></QuelvaronCollection>", -1},
      {"<QuelvaronCollection><QuelvaronElement>", -1},
      {"<!DOCTYPE d [<!ENTITY e \"<QuelvaronElement/>\">]><d>&e;</d>", -1},
  };
  for (const auto& c : cases) {
    const std::string file = home_.File("nodes.xml");
    test::WriteBytes(file, c.document);
    boxes.shown.clear();
    EXPECT_EQ(CountXmlElementNodes(file), c.nodes) << c.document;
    // A document the import cannot take is reported as the import reports it.
    EXPECT_EQ(boxes.shown.size(), c.nodes < 0 ? 1u : 0u) << c.document;
  }
}

TEST_F(ElementTextTest, XmlGoesIntoANewCollectionAndComesOutTheSame) {
  TDatabase& a = Open("a");
  const std::int32_t branch = BuildBranch(a);
  // A plain item beside the rich one, with its question and answer only.
  const std::int32_t second = a.AddElement(0, branch, etItem, 0);
  {
    TComponentData& data = a.ComponentData();
    TDisposeOnExit dispose(data);
    data.DisposeComponents();
    data.SetElementNumber(second);
    data.NewComponent(1, ctText);
    data.SetDisplayAt(1, kShownAlways);
    data.SetTextMember(1, a.GetRegistry(rkText)->AddText(u"\u00bfD\u00f3nde? & <why>"), false);
    data.NewComponent(2, ctText);
    data.MakeAnswerComponent(2);
    data.SetTextMember(2, a.GetRegistry(rkText)->AddText(u"\u0417\u0434\u0435\u0441\u044c"), false);
    data.Save(second);
  }
  TQueue list;
  list.AddElement(second, false);
  list.AddElement(branch + 1, false);
  const std::string first = home_.File("first.xml");
  ASSERT_TRUE(WriteXmlCollection(a, list, first));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(first.c_str()));
  // The root, the topic and the two items, each once.
  EXPECT_EQ(std::stoi(Trim(doc.child("QuelvaronCollection").child("Count").child_value())), 4);

  TDatabase& b = Open("b");
  Use(b);
  TXmlImportCounts counts;
  ASSERT_TRUE(ImportXmlCollection(b, first, false, xtuAll, 1, counts));
  EXPECT_EQ(counts.added, 4);
  EXPECT_EQ(counts.learning, 1);  // the memorized item
  TQueue all;
  for (std::int32_t n = 2; n <= b.GetElementCount(); ++n) all.AddElement(n, false);
  const std::string again = home_.File("again.xml");
  ASSERT_TRUE(WriteXmlCollection(b, all, again));
  // The collection's root came as a topic under this collection's root.
  EXPECT_EQ(XmlShape(again, 1), XmlShape(first, 0));
}

TEST_F(ElementTextTest, LearningDoneElsewhereIsMergedIntoTheElement) {
  TDatabase& a = Open("a");
  const std::int32_t branch = BuildBranch(a);
  const std::int32_t item = branch + 1;
  const std::string file = WriteItemXml(a, item);
  TItemInfo before{};
  a.ReadElementData(item, before);

  // The same data changes nothing.
  TXmlImportCounts counts;
  ASSERT_TRUE(ImportXmlCollection(a, file, true, xtuRecent, 1, counts));
  EXPECT_EQ(counts.added + counts.learning + counts.texts, 0);

  // One more repetition, six days after the last (two days ago), with a close interval.
  LearnElsewhere(a, file, 3, 20, before.LastRepetition + 6);
  ASSERT_TRUE(ImportXmlCollection(a, file, true, xtuRecent, 1, counts));
  EXPECT_EQ(counts.learning, 1);
  TItemInfo after{};
  a.ReadElementData(item, after);
  EXPECT_EQ(after.Repetitions, 3);
  EXPECT_EQ(after.LastRepetition, before.LastRepetition + 6);
  EXPECT_EQ(after.Status, esMemorized);
  TStringList history;
  ElementHistoryToStrings(a, item, history);
  EXPECT_EQ(history.Count(), 3);
}

// Two repetitions made elsewhere in the eight days since the element's last one: each is
// recorded in the history, the last on the node's day, and the element takes the node's
// count with an interval the history allows.
TEST_F(ElementTextTest, RepetitionsMadeElsewhereAreRebuiltInTheHistory) {
  TDatabase& a = Open("a");
  const std::int32_t item = BuildBranch(a) + 1;
  const std::string file = WriteItemXml(a, item);
  TItemInfo before{};
  a.ReadElementData(item, before);
  LearnElsewhere(a, file, 4, 6, a.Today());
  TXmlImportCounts counts;
  ASSERT_TRUE(ImportXmlCollection(a, file, true, xtuRecent, 1, counts));
  EXPECT_EQ(counts.learning, 1);
  TItemInfo after{};
  a.ReadElementData(item, after);
  EXPECT_EQ(after.Repetitions, 4);
  EXPECT_EQ(after.LastRepetition, a.Today());
  // An interval shorter than the element's own (18) becomes the mean of both.
  EXPECT_EQ(after.Interval, (6 + before.Interval) / 2);
  TElementHistory history;
  {
    THistoryScope scope(a);
    ReadElementHistory(a, item, history);
  }
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[2].Rep, 3);
  EXPECT_GT(history[2].Day, before.LastRepetition);
  EXPECT_LT(history[2].Day, a.Today());
  EXPECT_EQ(history[3].Rep, 4);
  EXPECT_EQ(history[3].Day, a.Today());
  EXPECT_EQ(history[3].Int, a.Today() - history[2].Day);
}

// The code page and the filter of the XML export work on each text.
TEST(XmlExportTexts, CodePageAndFilter) {
  TXmlExportOptions options;
  options.codePage = 866;
  EXPECT_EQ(XmlExportText("abc", options), "abc");
  // "à" is byte 224 in the program's code page, which code page 866 reads as U+0440.
  EXPECT_EQ(XmlExportText("<p> x\xC3\xA0 </p>", options), "x&#1088;");
  TReplaceFilter filter;
  filter.replacements.push_back({"colour", "color", false});
  TXmlExportOptions filtered;
  filtered.filter = &filter;
  EXPECT_EQ(XmlExportText("the colour of <b>colour</b>", filtered), "the color of <b>color</b>");
  EXPECT_EQ(filtered.replaced, 1);
}

TEST_F(ElementTextTest, AnXmlTextUpdateReachesTheElementsQuestionAndAnswer) {
  TDatabase& a = Open("a");
  const std::int32_t branch = BuildBranch(a);
  const std::int32_t item = branch + 1;
  std::u16string question, answer;
  a.GetQuestionAndAnswer(item, question, answer);
  ASSERT_FALSE(question.empty());
  TQueue list;
  list.AddElement(item, false);
  const std::string file = home_.File("texts.xml");
  ASSERT_TRUE(WriteXmlCollection(a, list, file));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  pugi::xml_node node = doc.select_node("//Answer").node();
  // A letter outside the code page survives the way in and out.
  const std::string changed = std::string(node.child_value()) + " \xC5\x81\xC3\xB3" "d\xC5\xBA";
  node.text().set(changed.c_str());
  ASSERT_TRUE(doc.save_file(file.c_str()));
  TXmlImportCounts counts;
  ASSERT_TRUE(ImportXmlCollection(a, file, true, xtuAll, 1, counts));
  EXPECT_EQ(counts.texts, 1);
  std::u16string newQuestion, newAnswer;
  a.GetQuestionAndAnswer(item, newQuestion, newAnswer);
  // The question, an HTML text now, keeps every letter (those the code page lacks as
  // character references).
  EXPECT_EQ(newQuestion.find(u'?'), std::u16string::npos) << WideToUtf8(newQuestion);
  EXPECT_NE(newQuestion.find(u"second line"), std::u16string::npos);
  EXPECT_EQ(WideToUtf8(newAnswer), changed);
  // Nothing for an element beyond the collection.
  a.GetQuestionAndAnswer(a.GetElementCount() + 1, newQuestion, newAnswer);
  EXPECT_TRUE(newQuestion.empty() && newAnswer.empty());
}

TEST_F(ElementTextTest, DamagedXmlLeavesTheCollectionAlone) {
  TDatabase& db = Open("x");
  Use(db);
  const std::int32_t before = db.GetElementCount();
  const std::string laughs =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
      "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>\n"
      "<QuelvaronCollection><QuelvaronElement><ID>1</ID><Title>&lol3;&ext;</Title><Type>Topic</Type>"
      "</QuelvaronElement></QuelvaronCollection>";
  struct TCase {
    const char* name;
    std::string bytes;
    bool read;
    int added;
  };
  const std::vector<TCase> cases = {
      {"invalid.xml", "<QuelvaronCollection><QuelvaronElement><ID>1</ID><Title>x</Titel>", false, 0},
      {"cut.xml", "<QuelvaronCollection><QuelvaronElement><ID>1</ID><Type>Topic</Type>", false, 0},
      {"other.xml", "<Something><Else/></Something>", false, 0},
      {"utf16.xml", std::string("\xff\xfe<\0Q\0", 6), false, 0},
      {"laughs.xml", laughs, true, 1},
  };
  for (const TCase& c : cases) {
    WriteBytes(home_.File(c.name), c.bytes);
    TXmlImportCounts counts;
    EXPECT_EQ(ImportXmlCollection(db, home_.File(c.name), false, xtuAll, 1, counts), c.read) << c.name;
    EXPECT_EQ(counts.added, c.added) << c.name;
  }
  // A text file taken for one: said in an error box even while the import's progress
  // box waits to start, and nothing is added.
  WriteBytes(home_.File("words.txt"), "Q: dog\r\nA: Hund\r\n");
  boxes_.shown.clear();
  {
    TCurrentProgress waiting;
    TXmlImportCounts counts;
    EXPECT_FALSE(ImportXmlCollection(db, home_.File("words.txt"), false, xtuAll, 1, counts, &waiting.Box()));
  }
  ASSERT_EQ(boxes_.Count("MsgDialogError"), 1);
  EXPECT_EQ(boxes_.LastText().rfind("This file does not form a correct QuelvaronElement tree structure\r\n"
                                    "Please inspect the file for damaged content",
                                    0),
            0u)
      << boxes_.LastText();
  EXPECT_EQ(db.GetElementCount(), before + 1);
  // The entities were not expanded and the outside file was not read.
  const std::u16string title = db.GetTitleText(before + 1);
  EXPECT_LT(title.size(), 100u);
  EXPECT_EQ(WideToUtf8(title).find("root:"), std::string::npos);
}

}  // namespace
}  // namespace qv
